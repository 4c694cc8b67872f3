/*
 * Relays control announcements to the windows backend in force.
 */
#include "Framework/Accessible.h"

#include "Framework/Controls.h"

namespace kirva {

void NotifyAccessible(TWinControl* Control, const TAccessibleEvent& Event) {
  // Null is tested first: HandleAllocated needs a control.
  if (!Control || !Control->HandleAllocated()) return;
  WindowBackend().AccessibilityEvent(Control->Handle(), Event);
}

}  // namespace kirva
