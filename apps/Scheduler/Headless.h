// Rendering the scheduler to files, for machines without a display (CI, containers).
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
  // The printed document's file (a printer current for the pages); empty: none.
  std::string PdfFile;
};

// The size the view is rendered at.
inline constexpr int HeadlessViewWidth = 960;
inline constexpr int HeadlessViewHeight = 640;

// Writes scheduler.png (with SavePng), scheduler.emf, agenda_N.emf and the PDF, prints the
// summary of what was written to Out and returns the exit code.
int RenderToFiles(TSchedulerApp& App, const THeadlessExtras& Extras, std::ostream& Out);

}  // namespace kirva
