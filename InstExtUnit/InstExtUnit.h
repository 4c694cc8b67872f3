// KIRVAInstallExt: the functions a setup program calls to register the KIRVA packages and
// their help files with the host IDE (versions 3, 4 and 5). The exports take 8-bit strings,
// use the standard Windows calling convention and never throw; Boolean results are one byte,
// nonzero for success.
#pragma once

#include "InstExtUnit/InstExtCore.h"

#include <cstdint>

#if defined(_WIN32)
#define KIRVA_INSTEXT_STDCALL __stdcall
#define KIRVA_INSTEXT_API
#else
#define KIRVA_INSTEXT_STDCALL
#define KIRVA_INSTEXT_API __attribute__((visibility("default")))
#endif

extern "C" {
KIRVA_INSTEXT_API unsigned char KIRVA_INSTEXT_STDCALL InstallPkgs(const char* Path, std::int32_t Version);
/// The directory of the registered server package, or "". The buffer belongs to the library
/// and stays valid until the next call.
KIRVA_INSTEXT_API const char* KIRVA_INSTEXT_STDCALL GetIDEPkgPath(std::int32_t Version);
KIRVA_INSTEXT_API unsigned char KIRVA_INSTEXT_STDCALL CheckPathConflict(std::int32_t Version);
KIRVA_INSTEXT_API unsigned char KIRVA_INSTEXT_STDCALL InstallHelp(std::int32_t Version);
}

namespace kirva {

/// The registry and file system behind the exports. On Windows the defaults are the real
/// ones. Elsewhere there is no registry to speak of: the default is an empty in-memory
/// registry (every export then reports failure) over the real file system, and a host —
/// the native tests — installs its own. Passing nullptr restores a default. Not exported
/// from the Windows DLL.
KIRVA_INSTEXT_API void SetInstallEnvironment(TInstRegistry* Registry, TInstFileSystem* Files);

}  // namespace kirva
