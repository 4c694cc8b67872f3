// kirva-scheduler: the appointments of a day per resource, from a small SQLite store, in a
// window or, without a display, rendered to files.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "apps/Scheduler/Headless.h"
#include "apps/Scheduler/QtScheduler.h"
#include "apps/Scheduler/SchedulerApp.h"

namespace {

bool HasDisplay() {
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* Value = std::getenv(Name); Value && *Value) return true;
  return false;
}

}  // namespace

int main(int Argc, char** Argv) {
  using namespace kirva;
  try {
    const TSchedulerOptions Options =
        TSchedulerOptions::Parse(std::vector<std::string>(Argv + 1, Argv + Argc));
    if (Options.Help) {
      std::cout << SchedulerUsage();
      return 0;
    }
    const bool Headless = Options.Headless || !HasDisplay();
#ifdef KIRVA_SCHEDULER_WITH_QT
    return RunSchedulerQt(Argc, Argv, Options, Headless);
#else
    if (!Headless) std::cout << "Built without Qt: rendering to files instead of a window\n";
    TSchedulerApp App(Options);
    return RenderToFiles(App, THeadlessExtras{}, std::cout);
#endif
  } catch (const EUsageError& E) {
    std::cerr << "kirva-scheduler: " << E.what() << "\n\n" << SchedulerUsage();
    return 2;
  } catch (const std::exception& E) {
    std::cerr << "kirva-scheduler: " << E.what() << "\n";
    return 1;
  }
}
