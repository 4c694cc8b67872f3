// The scheduler on the Qt backend: a window with the view and a few buttons, the rendering
// of the view to PNG, and the PDF printer that the printed agenda goes to.
#pragma once

#include <string>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// Makes the QApplication (offscreen when Headless and no platform is chosen), installs the
// backend, runs the program in a window or renders it to files, and returns the exit code.
int RunSchedulerQt(int Argc, char** Argv, const TSchedulerOptions& Options, bool Headless);

}  // namespace kirva
