// The scheduler's calendar-server commands: --caldav-add, --caldav-list, --caldav-remove and
// --sync, run on the store without a window.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// Runs the command Options name (CalDavCommand()); results to Out, failures to Err. Returns
// the exit code: 0 done, 1 failed (named). NowMs: Unix time in ms.
int RunCalDavCommand(const TSchedulerOptions& Options, std::ostream& Out, std::ostream& Err, std::int64_t NowMs);

}  // namespace kirva
