/*
 * Renders the week of the first shown resource: the app is put on that week, its view is sized,
 * and the results go to the output folder, with progress on Out. The page files are written on
 * each run, the PNG and the PDF only when the caller supplied the callback for it. Due reminders
 * come last, so that a store error there cannot cost the files.
 */
#include "apps/Scheduler/Headless.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <system_error>

namespace kirva {

namespace {

// Doubles as the check that a write worked: when the size cannot be read, it throws instead of
// reporting the file.
std::string Described(const std::string& FileName) {
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(FileName, Ec);
  if (Ec) throw Exception("The file \"" + FileName + "\" was not written");
  return std::filesystem::absolute(FileName).string() + " (" +
         IntToStr(static_cast<std::int64_t>(Size)) + " bytes)";
}

// Creates the folder on each call; one that already exists is no error.
std::string OutFile(const TSchedulerApp& App, const std::string& Name) {
  std::error_code Ec;
  std::filesystem::create_directories(App.Options().OutDir, Ec);
  if (Ec)
    throw Exception("Cannot create the output folder \"" + App.Options().OutDir + "\": " +
                    Ec.message());
  return (std::filesystem::path(App.Options().OutDir) / Name).string();
}

}  // namespace

// The count rises before the reminder is delivered, so it covers both ways out: Notify returning
// true ends it there, while false or an empty Notify leads to the line on Err.
int SayDueReminders(TSchedulerApp& App, const std::function<bool(const TReminder&)>& Notify, std::ostream& Err) {
  TReminders Reminders(App.Store(), App.Adapter().DisplayZone(), TReminders::StateFileFor(App.Store()));
  Reminders.Resources = [&App] { return App.ShownResources(); };
  int Fired = 0;
  Reminders.OnFire = [&](const TReminder& R) {
    ++Fired;
    if (Notify && Notify(R)) return;
    std::string Resources;
    for (const std::string& N : R.Resources) Resources += (Resources.empty() ? "" : ", ") + N;
    Err << "Reminder: " << FormatDateTime("yyyy-mm-dd hh:nn", DateTimeOf(R.LocalStart)) << " "
        << (R.Description.empty() ? std::string("Appointment") : R.Description)
        << (Resources.empty() ? std::string() : " (" + Resources + ")") << "\n";
  };
  // One look, without the timer: the run ends when the files are written.
  Reminders.Check();
  return Fired;
}

int RenderToFiles(TSchedulerApp& App, const THeadlessExtras& Extras, std::ostream& Out, std::ostream& Err) {
  const std::vector<std::string> Shown = App.ShownResources();
  // Must come before the calls to front(), which is undefined on an empty vector.
  if (Shown.empty()) throw Exception("The store shows no resource: nothing to render");
  App.ShowWeek(Shown.front(), App.Date());
  TDate First = 0, Last = 0;
  App.ShownRange(First, Last);
  Out << "Week " << FormatDateTime("yyyy-mm-dd", First) << " to "
      << FormatDateTime("yyyy-mm-dd", Last) << " of " << Shown.front() << "\n";
  Out << "Store " << App.Store().Location() << ": " << App.Store().ApptCount()
      << " appointments, " << (App.SeededNow() ? "seeded now" : "reused")
      << (App.Store().ReadOnly() ? ", read-only (" + App.Store().ReadOnlyReason() + ")" : "")
      << "\n";

  // The bounds must be set before SavePng runs, as the line on Out reports these constants and not
  // a measured size.
  App.Days().SetBounds(0, 0, HeadlessViewWidth, HeadlessViewHeight);
  if (Extras.SavePng) {
    const std::string Png = OutFile(App, "scheduler.png");
    WriteReplacing(Png, [&](const std::string& Temp) {
      if (!Extras.SavePng(&App.Days(), Temp)) throw Exception("Cannot write \"" + Png + "\"");
    });
    Out << "Wrote " << Described(Png) << ": the day view, " << HeadlessViewWidth << " x "
        << HeadlessViewHeight << "\n";
  }
  // Pages are prepared once, ahead of both SavePages and PrintPdf; the count reported for the PDF
  // is this one, not read back from the file.
  const int Pages = App.PreparePages("KIRVA Scheduler: " + Shown.front());
  for (const std::string& Page : App.SavePages(OutFile(App, "week")))
    Out << "Wrote " << Described(Page) << ": printed page\n";
  if (Extras.PrintPdf) {
    const std::string Pdf = OutFile(App, "week.pdf");
    WriteReplacing(Pdf, [&](const std::string& Temp) { Extras.PrintPdf(App, Temp); });
    Out << "Wrote " << Described(Pdf) << ": " << Pages << " printed pages\n";
  }
  // Only EStoreError is caught; other exceptions still reach the caller.
  try {
    SayDueReminders(App, Extras.Notify, Err);
  } catch (const EStoreError& E) {
    Err << "Reminders: " << E.Message() << "\n";  // the files are written all the same
  }
  for (const std::string& M : App.Adapter().Messages()) Out << "Note: " << M << "\n";
  return 0;
}

}  // namespace kirva
