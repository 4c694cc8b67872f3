#include "apps/Scheduler/MonthPane.h"

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QBoxLayout>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "Qt/KIRVAQt.h"

namespace kirva {

namespace {
// The locale's short time without its seconds: a day's line has room for little else.
std::string EntryTimeFormat() {
  std::string F = FormatSettings().ShortTimeFormat;
  for (const char* Seconds : {":ss", ":s", ".ss", ".s"})
    if (const auto At = F.find(Seconds); At != std::string::npos) {
      F.erase(At, std::string(Seconds).size());
      break;
    }
  return F.empty() ? std::string("t") : F;
}
}  // namespace

TMonthPane::TMonthPane(TSchedulerApp& App, QBoxLayout* Layout, QWidget* DaysHost)
    : FApp(App), FMonth(std::make_unique<TKIRVAMonth>()), FDaysHost(DaysHost) {
  FMonth->SetSystemColors(true);
  FHost = PlaceControl(FMonth.get(), Layout, 1);
  FHost->setAccessibleName(QCoreApplication::translate("Scheduler", "Month view"));
  FHost->hide();
  Sync();
  App.ConnectMonth(*FMonth);
  // Not inside the press or the key: the day view's change of layout must not run in the
  // middle of the month view's gesture.
  const auto Open = [this](TObject*, TDate Day) {
    QTimer::singleShot(0, FHost, [this, Day] {
      if (OnOpenDay) OnOpenDay(Day);
    });
  };
  FMonth->OnOpenDay = Open;
  FMonth->OnMoreClick = Open;
  // At once: a refresh of the window's controls in between would take the view back to
  // the day chosen before.
  FMonth->OnDateChanged = [this](TObject*) {
    if (!FSyncing && OnDateChanged) OnDateChanged();
  };
}

TKIRVAMonthPrinter& TMonthPane::NewPrinter() {
  FPrinter.reset();
  FPrinter = std::make_unique<TKIRVAMonthPrinter>();
  FPrinter->SetServer(&FApp.Server());
  FPrinter->OnScheduleColor = FMonth->OnScheduleColor;
  return *FPrinter;
}

int TMonthPane::PreparePages(const std::string& Title) {
  if (!FPrinter) NewPrinter();
  FPrinter->FreeDoc();
  FPrinter->SetProperties(FMonth.get());
  FPrinter->SetResources(FApp.ShownResources());
  FPrinter->SetStartDate(FMonth->Date());
  FPrinter->SetEndDate(FMonth->Date());
  FPrinter->SetTitle(Title);
  FPrinter->Prepare();
  return FPrinter->GetPageCount();
}

TMonthPane::~TMonthPane() {
  FPrinter.reset();
  FMonth->OnOpenDay = nullptr;
  FMonth->OnMoreClick = nullptr;
  FMonth->OnDateChanged = nullptr;
  FMonth.reset();
}

void TMonthPane::Show(bool Month) {
  FShowing = Month;
  if (Month) Sync();
  FDaysHost->setVisible(!Month);
  FHost->setVisible(Month);
  QWidget* Shown = Month ? FHost : FDaysHost;
  Shown->setFocus();
  if (Month && FMonth->CanFocus()) FMonth->SetFocus();
  if (!Month && FApp.Days().CanFocus()) FApp.Days().SetFocus();
}

void TMonthPane::Sync() {
  FSyncing = true;
  FMonth->SetFirstDayOfWeek(FApp.FirstDayOfWeek() >= 1 && FApp.FirstDayOfWeek() <= 7 ? FApp.FirstDayOfWeek() : 1);
  FMonth->SetTimeFormat(EntryTimeFormat());
  // Hidden, it holds no schedules: only the view the user looks at asks the store.
  FMonth->SetResources(FShowing ? FApp.ShownResources() : std::vector<std::string>{});
  FMonth->SetDate(FApp.ChosenDate());
  FSyncing = false;
}

}  // namespace kirva

#endif
