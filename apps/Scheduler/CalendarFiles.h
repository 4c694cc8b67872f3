// iCalendar files from the scheduler's window: an import that the view shows at once, and
// an export of the store or of the days shown. Qt-free, so that the window's File menu and
// the tests share it.
#pragma once

#include <string>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

struct TCalendarFileResult {
  bool Ok = false;
  // Refused only because events name no resource: the user may choose one and try again.
  bool NeedsResource = false;
  std::string Message;  // for the user, either way
};

// Imports FileName into the app's store (Resource: for events whose categories name none)
// and shows what it holds now.
TCalendarFileResult ImportCalendarFile(TSchedulerApp& App, const std::string& FileName,
                                       const std::string& Resource = {});
// Writes the store's appointments to FileName, or only what shows on the days shown.
TCalendarFileResult ExportCalendarFile(TSchedulerApp& App, const std::string& FileName, bool ShownDaysOnly);

}  // namespace kirva
