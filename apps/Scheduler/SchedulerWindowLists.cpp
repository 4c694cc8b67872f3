// The window's lists beside the day view: the search (Ctrl+F) and the agenda (Ctrl+G), and
// the resources' colours they and the day view show.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QColorDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTreeView>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Scheduler/AgendaView.h"
#include "apps/Scheduler/SchedulerWindow.h"

#include "apps/Scheduler/MonthPane.h"
#include "apps/Scheduler/SearchPanel.h"

namespace kirva {

namespace {

// TColor keeps red in its lowest byte, then green, then blue, so 0x0000FF turns into pure red.
// clDefault (0x20000000) has three zero low bytes and would come out black, so callers test for it
// before converting.
QColor ToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }
TColor FromQColor(const QColor& C) { return RGB(C.red(), C.green(), C.blue()); }

}  // namespace

// Each dock is the direct parent of its list. StartSearch, ShowAgenda and FollowResources cast
// parentWidget() back to the dock without a check, so putting another widget in between would
// break them.
void TSchedulerWindow::BuildLists() {
  auto* SearchDock = new QDockWidget(tr("Find"), this);
  SearchDock->setObjectName("search-dock");
  SearchDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
  FSearch = new TSearchPanel(FApp, SearchDock);
  FSearch->OnChoose = [this](const TSearchHit& Hit) { ShowHit(Hit); };
  SearchDock->setWidget(FSearch);
  SearchDock->setMinimumWidth(340);
  addDockWidget(Qt::RightDockWidgetArea, SearchDock);

  auto* AgendaDock = new QDockWidget(tr("Agenda"), this);
  AgendaDock->setObjectName("agenda-dock");
  AgendaDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
  FAgenda = new TAgendaView(FApp, AgendaDock);
  FAgenda->Model().OnRefused = [this](const std::string& Why) { ShowMessage(Why, false); };
  AgendaDock->setWidget(FAgenda);
  AgendaDock->setMinimumWidth(340);
  addDockWidget(Qt::RightDockWidgetArea, AgendaDock);
  tabifyDockWidget(SearchDock, AgendaDock);
  // Neither takes room until asked for; the agenda holds its schedules only while shown.
  SearchDock->hide();
  AgendaDock->hide();
  // Qt sends this also when a tabbed dock's tab is picked, so the agenda catches up when it comes
  // to the front and not only when it is opened.
  connect(AgendaDock, &QDockWidget::visibilityChanged, this, [this](bool Visible) {
    if (Visible) FAgenda->Follow();
  });
}

void TSchedulerWindow::StartSearch() {
  auto* Dock = static_cast<QDockWidget*>(FSearch->parentWidget());
  Dock->show();
  Dock->raise();
  FSearch->Field()->setFocus(Qt::ShortcutFocusReason);
  // The old query stays but is selected, so typing replaces it.
  FSearch->Field()->selectAll();
}

void TSchedulerWindow::ShowAgenda() {
  auto* Dock = static_cast<QDockWidget*>(FAgenda->parentWidget());
  Dock->show();
  Dock->raise();
  // Needed besides the visibilityChanged handler: when the agenda is already in front, showing it
  // again sends no signal.
  FAgenda->Follow();
  FAgenda->Tree()->setFocus(Qt::ShortcutFocusReason);
}

// A hidden agenda is skipped, since it follows anyway when it is next shown.
void TSchedulerWindow::FollowResources() {
  if (FAgenda && FAgenda->parentWidget()->isVisible()) FAgenda->Follow();
}

// The view must first show the right resource and day; only then is the appointment looked up and
// selected. The hit is a copy from the time of the search, so the lookup goes by ID and may find
// nothing.
void TSchedulerWindow::ShowHit(const TSearchHit& Hit) {
  const TDate Day = static_cast<double>(DayOf(Hit.Start));
  const std::vector<std::string>& Names = Hit.Occurrence.Schedules;
  if (Names.empty()) return;
  // A match is shown where it can be selected: in the day view.
  if (ShowingMonth()) SetMonthView(false);
  if (FApp.ShowingWeek()) {
    // The week of the resource shown, when the match is one of its; else the match's first.
    const std::string Shown = FApp.Days().Template()->LinearName();
    const bool Ours = std::any_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, Shown); });
    // For a match in "Room A" and "Van 1" while the week of "Van 1" is shown, the week stays with
    // "Van 1"; for any other resource's week it changes to "Room A".
    FApp.ShowWeek(Ours ? Shown : Names[0], Day);
  } else {
    const std::vector<std::string> Shown = FApp.ShownResources();
    const bool Any = std::any_of(Names.begin(), Names.end(), [&](const std::string& N) {
      return std::any_of(Shown.begin(), Shown.end(), [&](const std::string& S) { return SameText(S, N); });
    });
    if (!Any) {
      // Its resource is hidden: shown again, in the list too.
      FApp.SetResourceShown(Names[0], true);
      // The ticks set below only repeat what the application was just told, so they must not count
      // as the user's.
      FSyncing = true;
      for (int I = 0; I < FResources->count(); ++I)
        if (SameText(FResources->item(I)->text().toStdString(), Names[0]))
          FResources->item(I)->setCheckState(Qt::Checked);
      FSyncing = false;
      FollowResources();
    }
    FApp.GotoDate(Day);
  }
  Application().ProcessMessages();
  TKIRVADays& Days = FApp.Days();
  TKIRVAAppt* Appt = FApp.Server().FindAppt(Hit.Occurrence.ID);
  if (Appt) {
    Days.SetSelAppt(Appt);
    // Times are fractions of a day, so 1.0 / 24 leaves an hour visible above the start: 09:00 puts
    // 08:00 at the top, and 00:30 is held at midnight.
    Days.TimeToTop(std::max(0.0, static_cast<double>(Appt->StartTime()) - 1.0 / 24));
  } else {
    statusBar()->showMessage(tr("The appointment found is no longer there."), 6000);
  }
  SyncControls();
  BackToView();
}

void TSchedulerWindow::PaintResourceSwatches() {
  // An item's new icon is a change of the item: not one the user made.
  TScopedValue<bool> Syncing(FSyncing, true);
  for (int I = 0; I < FResources->count(); ++I) {
    QListWidgetItem* Item = FResources->item(I);
    const TColor C = FApp.ResourceColor(Item->text().toStdString());
    if (C == clDefault) {
      // An empty icon takes away the swatch of a resource that no longer has a colour.
      Item->setIcon({});
      continue;
    }
    QPixmap Swatch(14, 14);
    Swatch.fill(Qt::transparent);
    QPainter P(&Swatch);
    P.setPen(QColor(80, 80, 80));
    P.setBrush(ToQColor(C));
    // The outline adds a pixel to each dimension, so 13 by 13 fills the 14 by 14 pixmap.
    P.drawRect(0, 0, 13, 13);
    // The painter must let go of the pixmap before the icon takes it.
    P.end();
    Item->setIcon(QIcon(Swatch));
  }
}

void TSchedulerWindow::ChooseResourceColor(const std::string& Resource) {
  const TColor Now = FApp.ResourceColor(Resource);
  const QColor Chosen = QColorDialog::getColor(Now == clDefault ? QColor(255, 250, 215) : ToQColor(Now), this,
                                               tr("Colour of %1").arg(QString::fromStdString(Resource)));
  BackToView();
  // A cancelled dialog returns an invalid colour, which leaves the resource as it was.
  if (Chosen.isValid()) SetResourceColor(Resource, FromQColor(Chosen));
}

// The application gets the colour first, because the swatches are painted from what it reports.
// The month is repainted only if it has been made.
void TSchedulerWindow::SetResourceColor(const std::string& Resource, TColor Color) {
  FApp.SetResourceColor(Resource, Color);
  PaintResourceSwatches();
  FApp.Days().Invalidate();
  if (FMonth) FMonth->Month().Invalidate();
}

}  // namespace kirva

#endif
