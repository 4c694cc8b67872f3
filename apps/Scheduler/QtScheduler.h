// The scheduler on the Qt backend: the main window, or without a display the rendering of
// the day view to PNG and of the printed week to PDF.
#pragma once

#include <string>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// Makes the QApplication (offscreen when Headless and no platform is chosen), installs the
// backend, runs the program in a window or renders it to files, and returns the exit code.
int RunSchedulerQt(int Argc, char** Argv, const TSchedulerOptions& Options, bool Headless);

}  // namespace kirva
