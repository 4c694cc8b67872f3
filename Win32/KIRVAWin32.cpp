#include "Win32/KIRVAWin32.h"

namespace kirva {

TWin32GraphicsBackend& Win32Graphics() {
  static TWin32GraphicsBackend Instance;
  return Instance;
}

}  // namespace kirva
