#include "apps/Scheduler/Headless.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace kirva {

namespace {

std::string Described(const std::string& FileName) {
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(FileName, Ec);
  if (Ec) throw Exception("The file \"" + FileName + "\" was not written");
  if (Size == 0) throw Exception("The file \"" + FileName + "\" was written empty");
  return FileName + " (" + IntToStr(static_cast<std::int64_t>(Size)) + " bytes)";
}

}  // namespace

int RenderToFiles(TSchedulerApp& App, const THeadlessExtras& Extras, std::ostream& Out) {
  TScheduleView& View = App.View();
  Out << "Day " << FormatDateTime("yyyy-mm-dd", View.Date()) << ", " << App.Resources().size()
      << " resources:";
  for (std::size_t I = 0; I < App.Resources().size(); ++I)
    Out << (I ? ", " : " ") << App.Resources()[I];
  Out << "\n";
  Out << "Store " << App.Store().Location() << ": " << App.Store().ApptCount() << " appointments, "
      << (App.SeededNow() ? "seeded now" : "reused") << "\n";

  TWinControl* Control = View.Control();
  Control->SetBounds(0, 0, HeadlessViewWidth, HeadlessViewHeight);
  if (Extras.SavePng) {
    const std::string Png = App.OutFile("scheduler.png");
    if (!Extras.SavePng(Control, Png)) throw Exception("Cannot write \"" + Png + "\"");
    Out << "Wrote " << Described(Png) << ": the view, " << HeadlessViewWidth << " x "
        << HeadlessViewHeight << "\n";
  }
  const std::string Emf = App.OutFile("scheduler.emf");
  App.SaveViewEmf(Emf, HeadlessViewWidth, HeadlessViewHeight);
  Out << "Wrote " << Described(Emf) << ": the view's recorded drawing\n";

  const int Pages = App.PreparePages();
  for (const std::string& Page : App.SavePages(App.OutFile("agenda")))
    Out << "Wrote " << Described(Page) << ": printed page\n";
  if (!Extras.PdfFile.empty()) {
    // An earlier run's file must not pass for this one's.
    std::error_code Ec;
    std::filesystem::remove(Extras.PdfFile, Ec);
    App.PrintPages("KIRVA Scheduler agenda");
    Out << "Wrote " << Described(Extras.PdfFile) << ": " << Pages << " printed pages\n";
  }
  return 0;
}

}  // namespace kirva
