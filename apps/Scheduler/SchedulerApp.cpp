#include "apps/Scheduler/SchedulerApp.h"

#include <filesystem>
#include <system_error>

#include "Framework/Metafile.h"
#include "apps/Scheduler/AgendaPrint.h"
#include "apps/Scheduler/AgendaView.h"
#include "apps/Scheduler/Seed.h"
#include "apps/Store/OpenStore.h"

namespace kirva {

// ---- options ----------------------------------------------------------------------------

std::string SchedulerUsage() {
  return "Usage: kirva-scheduler [options]\n"
         "\n"
         "Shows the appointments of a day per resource. With a display it opens a window;\n"
         "without one (no DISPLAY and no WAYLAND_DISPLAY), or with --headless, it renders\n"
         "the view and the printed pages to files and exits.\n"
         "\n"
         "Options:\n"
         "  --date YYYY-MM-DD  the day to show (default: today)\n"
         "  --out DIR          folder of the files written (default: out)\n"
         "  --db PATH          the appointment database (default: the user's own,\n"
         "                     $XDG_DATA_HOME/kirva-scheduler/scheduler.db); made and\n"
         "                     filled with sample appointments when it does not exist\n"
         "  --headless         render to files even when a display is there\n"
         "  --help             this text\n"
         "\n"
         "Files written without a display: DIR/scheduler.png (with Qt), DIR/scheduler.emf,\n"
         "DIR/agenda_1.emf, ... (one printed page per resource) and, with Qt, DIR/agenda.pdf.\n";
}

TDate ParseIsoDate(const std::string& Text) {
  auto Bad = [&]() -> EUsageError {
    return EUsageError("Invalid date \"" + Text + "\": expected YYYY-MM-DD");
  };
  if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-') throw Bad();
  for (std::size_t I : {0, 1, 2, 3, 5, 6, 8, 9})
    if (Text[I] < '0' || Text[I] > '9') throw Bad();
  const int Year = std::stoi(Text.substr(0, 4));
  const int Month = std::stoi(Text.substr(5, 2));
  const int Day = std::stoi(Text.substr(8, 2));
  TDateTime Value = 0;
  if (!TryEncodeDate(Year, Month, Day, Value)) throw Bad();
  return Value;
}

TSchedulerOptions TSchedulerOptions::Parse(const std::vector<std::string>& Args) {
  TSchedulerOptions O;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    // Both "--opt VALUE" and "--opt=VALUE".
    std::string Name = A, Value;
    bool HasValue = false;
    if (const auto Eq = A.find('='); A.rfind("--", 0) == 0 && Eq != std::string::npos) {
      Name = A.substr(0, Eq);
      Value = A.substr(Eq + 1);
      HasValue = true;
    }
    auto TakeValue = [&]() {
      if (HasValue) return Value;
      if (I + 1 >= Args.size()) throw EUsageError("Option " + Name + " needs a value");
      return Args[++I];
    };
    if (Name == "--help" || Name == "-h") {
      O.Help = true;
    } else if (Name == "--headless") {
      O.Headless = true;
    } else if (Name == "--date") {
      O.Date = ParseIsoDate(TakeValue());
      O.HasDate = true;
    } else if (Name == "--out") {
      O.OutDir = TakeValue();
      if (O.OutDir.empty()) throw EUsageError("Option --out needs a folder");
    } else if (Name == "--db") {
      O.DbPath = TakeValue();
      if (O.DbPath.empty()) throw EUsageError("Option --db needs a file name");
    } else {
      throw EUsageError("Unknown option \"" + A + "\"");
    }
    if (HasValue && (Name == "--help" || Name == "-h" || Name == "--headless"))
      throw EUsageError("Option " + Name + " takes no value");
  }
  return O;
}

std::string TSchedulerOptions::DatabasePath() const {
  return DbPath.empty() ? DefaultStorePath() : DbPath;
}

// ---- the agenda as the program's view ---------------------------------------------------

namespace {

class TAgendaScheduleView : public TScheduleView {
public:
  explicit TAgendaScheduleView(TKIRVAServer* Server) : FView(std::make_unique<TAgendaView>()) {
    FView->SetServer(Server);
    FView->SetBounds(0, 0, 960, 640);
  }
  TWinControl* Control() override { return FView.get(); }
  TDate Date() const override { return FView->Date(); }
  void SetDate(TDate Value) override { FView->SetDate(Value); }
  void SetResources(const std::vector<std::string>& Value) override { FView->SetResources(Value); }
  void PaintTo(TCanvas& Canvas, const TRect& Area) override { FView->PaintTo(Canvas, Area); }
  TAgendaView& Agenda() { return *FView; }

private:
  std::unique_ptr<TAgendaView> FView;
};

class TAgendaSchedulePrint : public TSchedulePrint {
public:
  TAgendaSchedulePrint(TKIRVAServer* Server, TAgendaView& View) : FPrint(Server), FView(View) {}
  void Prepare(const std::vector<std::string>& Resources, TDate Date) override {
    TAgendaStyle Style = FView.Style();
    Style.DateFormat = FView.DateFormat();
    Style.TimeFormat = FView.TimeFormat();
    FPrint.Prepare(Resources, Date, Style);
  }
  int PageCount() const override { return FPrint.PageCount(); }
  std::vector<std::string> SaveToFiles(const std::string& Stem) override {
    return FPrint.SaveToFiles(Stem);
  }
  void Print(const std::string& Title) override { FPrint.Print(Title); }

private:
  TAgendaPrint FPrint;
  TAgendaView& FView;
};

}  // namespace

std::unique_ptr<TScheduleView> CreateScheduleView(TKIRVAServer* Server) {
  return std::make_unique<TAgendaScheduleView>(Server);
}

std::unique_ptr<TSchedulePrint> CreateSchedulePrint(TKIRVAServer* Server, TScheduleView& View) {
  return std::make_unique<TAgendaSchedulePrint>(Server,
                                                static_cast<TAgendaScheduleView&>(View).Agenda());
}

// ---- application ------------------------------------------------------------------------

TSchedulerApp::TSchedulerApp(const TSchedulerOptions& Options) : FOptions(Options) {
  FStore = OpenSchedulerStore(Options.DatabasePath());
  if (FStore->Created()) FSeededNow = FStore->Seed(SampleResources(), SampleAppts(kirva::Date()));
  FServer = std::make_unique<TKIRVAServer>();
  FAdapter = std::make_unique<TStoreAdapter>(*FStore);
  FAdapter->AttachServer(FServer.get());
  for (const TStoredResource& R : FStore->Resources())
    if (R.Shown) FResources.push_back(R.Name);
  FView = CreateScheduleView(FServer.get());
  FView->SetDate(Options.HasDate ? Options.Date : kirva::Date());
  FView->SetResources(FResources);
}

TSchedulerApp::~TSchedulerApp() {
  // Clients first: they give their schedules back to the server; then the server, whose
  // events still point at the store.
  FPrint.reset();
  FView.reset();
  FServer.reset();
  FAdapter.reset();
  FStore.reset();
}

void TSchedulerApp::ReleaseView() {
  FPrint.reset();
  FView.reset();
}

std::string TSchedulerApp::OutFile(const std::string& Name) const {
  std::error_code Ec;
  std::filesystem::create_directories(FOptions.OutDir, Ec);
  if (Ec)
    throw Exception("Cannot create the output folder \"" + FOptions.OutDir + "\": " + Ec.message());
  return (std::filesystem::path(FOptions.OutDir) / Name).string();
}

void TSchedulerApp::SaveViewEmf(const std::string& FileName, int Width, int Height) {
  TMetafile Picture;
  Picture.SetSize(Width, Height);
  {
    TMetafileCanvas Canvas(&Picture, &GraphicsBackend().ScreenMetrics());
    FView->PaintTo(Canvas, Rect(0, 0, Width, Height));
  }
  Picture.SaveToFile(FileName);
}

int TSchedulerApp::PreparePages() {
  if (!FPrint) FPrint = CreateSchedulePrint(FServer.get(), *FView);
  FPrint->Prepare(FResources, FView->Date());
  return FPrint->PageCount();
}

std::vector<std::string> TSchedulerApp::SavePages(const std::string& Stem) {
  if (!FPrint) PreparePages();
  return FPrint->SaveToFiles(Stem);
}

void TSchedulerApp::PrintPages(const std::string& Title) {
  if (!FPrint) PreparePages();
  FPrint->Print(Title);
}

}  // namespace kirva
