// The scheduler's calendar commands: --import, --export, --agenda and --search, run on the store
// without a window, for users and their scripts.
#pragma once

#include <iosfwd>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// Runs the command Options name (CalendarCommand()); results to Out, failures to Err.
// Returns the exit code: 0 done, 1 refused (the file, the store), as main returns it.
// NowUtc stamps exported events that carry no LAST-MODIFIED.
int RunCalendarCommand(const TSchedulerOptions& Options, std::ostream& Out, std::ostream& Err, TMoment NowUtc);

}  // namespace kirva
