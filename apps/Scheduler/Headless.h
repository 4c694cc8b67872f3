// Rendering the scheduler to files, for machines without a display (CI, containers): the
// current week of the first shown resource, as the day view shows it and as it prints.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// What a backend adds to the files written: the view as PNG, the pages printed to PDF.
struct THeadlessExtras {
  // Writes the view's control as PNG; false when it could not.
  std::function<bool(TWinControl* Control, const std::string& FileName)> SavePng;
  // Prints the prepared document to a PDF file (on the printer current for the pages).
  std::function<void(TSchedulerApp& App, const std::string& FileName)> PrintPdf;
};

// The size the view is rendered at.
inline constexpr int HeadlessViewWidth = 1100;
inline constexpr int HeadlessViewHeight = 760;

// Writes scheduler.png (with SavePng), week_N.emf and week.pdf (with PrintPdf) into the
// output folder, prints where they are to Out and returns the exit code.
int RenderToFiles(TSchedulerApp& App, const THeadlessExtras& Extras, std::ostream& Out);

}  // namespace kirva
