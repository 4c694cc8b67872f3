// Rendering the scheduler to files, for machines without a display (CI, containers): the
// current week of the first shown resource, as the day view shows it and as it prints; and
// the reminders that are due, said once as the window would fire them.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "apps/Scheduler/Reminders.h"
#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// What a backend adds to the files written: the view as PNG, the pages printed to PDF.
struct THeadlessExtras {
  // Writes the view's control as PNG; false when it could not.
  std::function<bool(TWinControl* Control, const std::string& FileName)> SavePng;
  // Prints the prepared document to a PDF file (on the printer current for the pages).
  std::function<void(TSchedulerApp& App, const std::string& FileName)> PrintPdf;
  // Shows a reminder as a desktop notification; false when none is shown (no session bus,
  // no notification service), and the reminder is said on the error stream instead.
  std::function<bool(const TReminder& R)> Notify;
};

// Fires the reminders of the shown resources that are due now, and those that came due
// while the program was closed (as the window does at its start; its state is shared, so
// each is said once): through Notify, else as a line on Err
// ("Reminder: 2024-06-10 10:00 Check-up (Room A)"). Returns how many fired.
int SayDueReminders(TSchedulerApp& App, const std::function<bool(const TReminder&)>& Notify, std::ostream& Err);

// The size the view is rendered at.
inline constexpr int HeadlessViewWidth = 1100;
inline constexpr int HeadlessViewHeight = 760;

// Writes scheduler.png (with SavePng), week_N.emf and week.pdf (with PrintPdf) into the
// output folder, prints where they are to Out, says the reminders due (SayDueReminders, on
// Err) and returns the exit code.
int RenderToFiles(TSchedulerApp& App, const THeadlessExtras& Extras, std::ostream& Out, std::ostream& Err);

}  // namespace kirva
