// kirva-scheduler: a front desk's appointments per resource, from a small SQLite store, in a
// window or, without a display, rendered to files.
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "apps/Scheduler/CalendarCommands.h"
#include "apps/Scheduler/Headless.h"
#include "apps/Scheduler/QtScheduler.h"
#include "apps/Scheduler/SchedulerApp.h"

#ifndef KIRVA_SCHEDULER_WITH_QT
#include "Framework/Headless/HeadlessClock.h"
#endif

namespace {

bool HasDisplay() {
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* Value = std::getenv(Name); Value && *Value) return true;
  return false;
}

}  // namespace

int main(int Argc, char** Argv) {
  using namespace kirva;
  // Dates and times read and written in the user's own way, also without Qt.
  std::setlocale(LC_ALL, "");
  try {
    const TSchedulerOptions Options =
        TSchedulerOptions::Parse(std::vector<std::string>(Argv + 1, Argv + Argc));
    if (Options.Help) {
      std::cout << SchedulerUsage();
      return 0;
    }
    if (Options.Version) {
      std::cout << "kirva-scheduler " KIRVA_VERSION_STRING "\n";
      return 0;
    }
    // The display zone is the process's local time: the clock, "today" and Qt all follow it.
    if (!Options.TimeZone.empty()) {
      setenv("TZ", Options.TimeZone.c_str(), 1);
      tzset();
    }
    if (Options.CalendarCommand()) {
      using namespace std::chrono;
      const auto Ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
      return RunCalendarCommand(Options, std::cout, std::cerr, 25569 * MsPerDay + Ms);
    }
    const bool Headless = Options.Headless || !HasDisplay();
#ifdef KIRVA_SCHEDULER_WITH_QT
    return RunSchedulerQt(Argc, Argv, Options, Headless);
#else
    if (!Headless) std::cout << "Built without Qt: rendering to files instead of a window\n";
    // The headless clock stands still at a fixed day until told otherwise; "today" is the
    // machine's local date and time.
    {
      using namespace std::chrono;
      const auto Now = system_clock::now();
      const std::time_t T = system_clock::to_time_t(Now);
      std::tm Local{};
      localtime_r(&T, &Local);
      const int Ms = static_cast<int>(duration_cast<milliseconds>(Now.time_since_epoch()).count() % 1000);
      HeadlessClock().SetNow(EncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday,
                                            Local.tm_hour, Local.tm_min, Local.tm_sec, Ms));
    }
    TSchedulerApp App(Options);
    return RenderToFiles(App, THeadlessExtras{}, std::cout, std::cerr);
#endif
  } catch (const EUsageError& E) {
    std::cerr << "kirva-scheduler: " << E.what() << "\n\n" << SchedulerUsage();
    return 2;
  } catch (const std::exception& E) {
    std::cerr << "kirva-scheduler: " << E.what() << "\n";
    return 1;
  }
}
