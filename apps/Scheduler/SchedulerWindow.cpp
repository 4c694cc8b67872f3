// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/SchedulerWindow.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "Qt/KIRVAQt.h"
#include "apps/Scheduler/CalendarFiles.h"
#include "apps/Scheduler/LocaleFormats.h"
#include "apps/Scheduler/MonthPane.h"
#include "apps/Scheduler/ReminderPanel.h"
#include "apps/Scheduler/SeriesQuestion.h"

namespace kirva {

namespace {

// One step of the user's, as the history recorded it: undone and redone through the
// history (QUndoStack's first redo is the step itself, already done).
class TStepCommand : public QUndoCommand {
public:
  TStepCommand(TChangeHistory& History, TChangeHistory::TStep Step, const QString& Text)
      : QUndoCommand(Text), FHistory(History), FStep(std::move(Step)) {}
  const TChangeHistory::TStep& Step() const { return FStep; }
  void undo() override { FHistory.Apply(FStep, true); }
  void redo() override {
    if (std::exchange(FFirst, false)) return;
    FHistory.Apply(FStep, false);
  }

private:
  TChangeHistory& FHistory;
  TChangeHistory::TStep FStep;
  bool FFirst = true;
};

QString StepText(const TChangeHistory::TStep& Step) {
  const TChangeHistory::TChange& C = Step.front();
  const std::string Name = C.After ? C.After->Description : C.Before ? C.Before->Description : "";
  const std::string What = !C.Before ? "New" : !C.After ? "Delete" : "Change";
  return QString::fromStdString(What + " \"" + Name + "\"" +
                                (Step.size() > 1 ? " and " + IntToStr(static_cast<int>(Step.size()) - 1) + " more" : ""));
}

QDate ToQDate(TDate D) {
  int Y, M, Dd;
  DecodeDate(D, Y, M, Dd);
  return QDate(Y, M, Dd);
}
TDate FromQDate(const QDate& D) { return EncodeDate(D.year(), D.month(), D.day()); }
QDateTime ToQDateTime(TDateTime T) {
  int H, N, S, Ms;
  DecodeTime(T, H, N, S, Ms);
  return QDateTime(ToQDate(Trunc(T)), QTime(H, N, S));
}
// Day and time apart: their sum would no longer give the exact time of day back.
TTime FromQTime(const QTime& T) { return EncodeTime(T.hour(), T.minute(), T.second(), 0); }

// The state pictures, drawn here and handed to the server's image list as a PNG strip:
// alarm on, alarm off, shared, modified.
void InstallStateImages(TKIRVAServer& Server, TImageList& List, const QString& Folder) {
  constexpr int S = 16;
  QImage Strip(S * 4, S, QImage::Format_ARGB32);
  Strip.fill(Qt::transparent);
  QPainter P(&Strip);
  P.setRenderHint(QPainter::Antialiasing);
  auto Bell = [&](int X, const QColor& C) {
    P.setPen(QPen(C.darker(160), 1));
    P.setBrush(C);
    QPainterPath Path;
    Path.moveTo(X + 3, 12);
    Path.cubicTo(X + 4, 9, X + 3, 3, X + 8, 3);
    Path.cubicTo(X + 13, 3, X + 12, 9, X + 13, 12);
    Path.closeSubpath();
    P.drawPath(Path);
    P.drawEllipse(QPointF(X + 8, 13.5), 1.5, 1.5);
  };
  Bell(0, QColor(230, 170, 20));
  Bell(S, QColor(170, 170, 170));
  P.setPen(QPen(QColor(150, 150, 150), 1.5));
  P.drawLine(S + 2, 14, S + 14, 2);
  P.setPen(QPen(QColor(40, 90, 170), 1));
  P.setBrush(QColor(120, 160, 230));
  P.drawEllipse(QRectF(2 * S + 1, 4, 8, 8));
  P.setBrush(QColor(90, 190, 120));
  P.drawEllipse(QRectF(2 * S + 7, 4, 8, 8));
  P.setPen(QPen(QColor(150, 40, 30), 1));
  P.setBrush(QColor(220, 70, 50));
  P.drawEllipse(QRectF(3 * S + 4, 4, 8, 8));
  P.end();
  const QString File = Folder + "/state-pictures.png";
  if (!Strip.save(File)) return;
  List.SetWidth(S);
  List.SetHeight(S);
  if (AddImagesFromFile(&List, File.toStdString()) != 4) return;
  Server.SetStateImages(&List);
  TStateImageMap* Map = Server.StateImageMap();
  Map->BeginUpdate();
  Map->SetAlarmEnabled(0);
  Map->SetAlarmDisabled(-1);  // only an alarm that is set is worth a picture
  Map->SetShared(2);
  Map->SetModified(3);
  Map->EndUpdate();
}

// The store as the user knows it: a file in the home folder from "~", as file dialogs and
// shells show it.
std::string ShownLocation(const std::string& Location) {
  const std::string Home = QDir::homePath().toStdString();
  if (Home.size() > 1 && Location.rfind(Home + "/", 0) == 0)
    return "~" + Location.substr(Home.size());
  return Location;
}

}  // namespace

TSchedulerWindow::TSchedulerWindow(TSchedulerApp& App) : FApp(App) {
  setWindowTitle(QString::fromStdString(
      "KIRVA Scheduler - " + ShownLocation(App.Store().Location()) +
      (App.Store().ReadOnly() ? " (read-only: " + App.Store().ReadOnlyReason() + ")" : "")));
  FUndo = new QUndoStack(this);
  FStateImages = std::make_unique<TImageList>();
  FPictureFolder = std::make_unique<QTemporaryDir>();
  InstallStateImages(App.Server(), *FStateImages, FPictureFolder->path());

  auto* Central = new QWidget(this);
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  FDaysHost = PlaceControl(&App.Days(), Layout, 1);
  FDaysHost->setAccessibleName("Day view");
  // The platform's colours (a dark theme, high contrast), text kept legible on them.
  App.Days().SetSystemColors(true);
  FDaysHost->installEventFilter(this);
  FMonth = std::make_unique<TMonthPane>(App, Layout, FDaysHost);
  FMonth->OnOpenDay = [this](TDate Day) {
    FApp.GotoDate(Day);
    SetMonthView(false);
  };
  FMonth->OnDateChanged = [this] {
    FApp.GotoDate(FMonth->Month().Date());
    SyncControls();
  };
  setCentralWidget(Central);
  BuildToolBar();
  BuildResources();
  BuildLists();
  BuildMenus();
  FStoreLabel = new QLabel(this);
  FStoreLabel->setAccessibleName("Shown range and store");
  statusBar()->addPermanentWidget(FStoreLabel);
  statusBar()->setAccessibleName("Status");
  menuBar()->setAccessibleName("Menu bar");

  TKIRVADays& Days = App.Days();
  ApplyQtLocale();
  FHistory = std::make_unique<TChangeHistory>(App.Server(), App.Adapter());
  InstallSeriesQuestion(this, App.Adapter());
  new TReminderPanel(App, this);  // reminders fire while the window is open; a child, it goes with it
  FHistory->OnStep = [this](const TChangeHistory::TStep& Step) { StepDone(Step); };
  Days.OnDeleteAppt = [this](TObject*) { DeleteSelected(); };
  Days.OnInsertAppt = [this](TObject*) { InsertAppt(); };
  // Not inside the press: the dialog's own event loop must not run in the middle of the
  // view's gesture (the press's release would reach the dialog, the capture stay behind).
  Days.OnDblClick = [this](TObject*) {
    if (TKIRVAAppt* Appt = FApp.Days().SelAppt())
      QTimer::singleShot(0, this, [this, ID = Appt->ID()] {
        if (TKIRVAAppt* Still = FApp.Server().FindAppt(ID)) EditDetails(Still);
      });
  };
  Days.OnDateChanged = [this](TObject*) {
    FApp.ViewDateChanged();
    SyncControls();
  };
  Days.OnGranularityChanged = [this](TObject*) { SyncControls(); };
  // A box of one row is too low for the editor: it opens over the rows below (or above, at
  // the day's end), so that every typed character is kept.
  Days.OnFailEditor = [this](TObject*, int, TKIRVAAppt*, TRect& Bounds, bool& Fail) {
    TKIRVADays& D = FApp.Days();
    TCanvas* Canvas = D.Canvas();
    Canvas->SetFont(D.SelApptAttr()->Font());
    const int Height = Canvas->TextHeight("Ay") * std::max(2, D.Thresholds()->EditHeight()) + 6;
    const int Width = (Canvas->TextWidth("Bi") / 2) * std::max(8, D.Thresholds()->EditWidth()) + 6;
    const TRect Area = D.GetDataAreaRect();
    if (Bounds.Right - Bounds.Left < Width) Bounds.Right = Bounds.Left + Width;
    if (Bounds.Bottom - Bounds.Top < Height) Bounds.Bottom = Bounds.Top + Height;
    if (Bounds.Right > Area.Right) OffsetRect(Bounds, std::max(Area.Left, Area.Right - (Bounds.Right - Bounds.Left)) - Bounds.Left, 0);
    if (Bounds.Bottom > Area.Bottom) OffsetRect(Bounds, 0, std::max(Area.Top, Area.Bottom - (Bounds.Bottom - Bounds.Top)) - Bounds.Top);
    Fail = false;
  };
  Days.OnQuickEntry = [this](TObject*) { QuickEntryStarted(); };
  // Return ends the typing; Shift+Return breaks the line.
  auto ReturnTaken = std::make_shared<bool>(false);
  Days.Editor()->OnKeyDown = [this, ReturnTaken](TObject*, TKey& Key, TShiftState Shift) {
    *ReturnTaken = false;
    if (Key == VK_ESCAPE) {
      QTimer::singleShot(0, this, [this] { EditorClosed(true); });
    } else if ((Key == VK_RETURN) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) &&
               !Shift.Contains(ssCtrl)) {
      *ReturnTaken = true;
      Key = 0;
      FApp.Days().FinishEditAppt();
      QTimer::singleShot(0, this, [this] { EditorClosed(false); });
    }
  };
  Days.Editor()->OnKeyPress = [ReturnTaken](TObject*, char32_t& Key) {
    if (Key == U'\r' && std::exchange(*ReturnTaken, false)) Key = 0;
  };
  // Boxes the last step left overlapping another of their resource are framed in red.
  Days.OnDrawAppt = [this](TObject*, TCanvas* Canvas, TRect Rect, TKIRVAAppt* Appt, bool) {
    if (!Appt || std::none_of(FDoubleBooked.begin(), FDoubleBooked.end(),
                              [&](const std::string& ID) { return SameText(ID, Appt->ID()); }))
      return;
    Canvas->Brush()->SetColor(RGB(210, 30, 30));
    Canvas->Brush()->SetStyle(bsSolid);
    for (int I = 0; I < 2; ++I) {
      Canvas->FrameRect(Rect);
      InflateRect(Rect, -1, -1);
    }
  };
  // A write the store refuses is said in the status bar (it is kept and retried); a dialog
  // only comes when closing with changes unsaved.
  App.Adapter().OnError = [this](const std::string& M) { ShowMessage(M, false); };
  // A refusal inside a gesture (a drop on times the appointment rejects) is said, and the
  // window stays open with everything in it.
  Application().OnException = [this](TObject*, const std::exception& E) { ShowMessage(E.what(), true); };
  for (const TStoreProblem& Problem : App.Adapter().Problems()) ShowMessage(Problem.Message, true);
  if (App.Store().ReadOnly())
    ShowMessage("The database " + App.Store().Location() + " is opened read-only (" +
                    App.Store().ReadOnlyReason() + "): changes cannot be made.",
                false);
  // Tab goes round the panes: the resources, the tool bar's fields, the day view.
  QWidget::setTabOrder(FResources, FDate);
  QWidget::setTabOrder(FDate, FLayout);
  QWidget::setTabOrder(FLayout, FGranularity);
  QWidget::setTabOrder(FGranularity, FDaysHost);
  // The adapter writes refused changes again at growing intervals; the status bar follows
  // (in a zero timer: not inside the store call that changed the count).
  App.Adapter().OnPendingChanged = [this] { QTimer::singleShot(0, this, [this] { StoreStateChanged(); }); };
  App.Adapter().OnAllWritten = [this] {
    QTimer::singleShot(0, this, [this] {
      // What was changed meanwhile waited behind the kept changes: it follows them.
      FApp.Server().PostAppts();
      statusBar()->showMessage(QString::fromStdString(
                                   "Everything is saved: the kept changes are written to " +
                                   StoreDisplayName(FApp.Store()) + "."),
                               8000);
      StoreStateChanged();
    });
  };
  resize(1200, 800);
  RestoreView();
  SyncControls();
}

TSchedulerWindow::~TSchedulerWindow() {
  SaveView();
  FMonth.reset();
  FApp.Days().OnFailEditor = nullptr;
  FApp.Days().OnQuickEntry = nullptr;
  FApp.Days().OnDrawAppt = nullptr;
  FApp.Days().OnDblClick = nullptr;
  FApp.Days().Editor()->OnKeyDown = nullptr;
  FApp.Days().Editor()->OnKeyPress = nullptr;
  if (FUndo) FUndo->clear();
  FHistory.reset();
  FApp.Adapter().OnSeriesScope = nullptr;
  FApp.Adapter().OnError = nullptr;
  FApp.Adapter().OnPendingChanged = nullptr;
  FApp.Adapter().OnAllWritten = nullptr;
  Application().OnException = nullptr;
  // The day view outlives the window: its host widget leaves first.
  if (FDaysHost) {
    FDaysHost->removeEventFilter(this);
    FDaysHost->hide();
    FDaysHost->setParent(nullptr);
  }
  FApp.Server().SetStateImages(nullptr);
}

void TSchedulerWindow::BuildToolBar() {
  QToolBar* Bar = addToolBar("Navigation");
  Bar->setObjectName("navigation");
  Bar->setAccessibleName("Navigation");
  Bar->addAction("Today", [this] { ShowToday(); })->setToolTip("Today (Ctrl+T)");
  Bar->addAction("< Previous", [this] { Step(-1); })->setToolTip("Previous (Ctrl+Left)");
  Bar->addAction("Next >", [this] { Step(1); })->setToolTip("Next (Ctrl+Right)");
  FDate = new QDateEdit(this);
  FDate->setObjectName("date");
  FDate->setAccessibleName("Date shown");
  FDate->setCalendarPopup(true);
  FDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  connect(FDate, &QDateEdit::dateChanged, this, [this](const QDate& D) {
    if (!FSyncing) {
      FApp.GotoDate(FromQDate(D));
      SyncControls();
    }
  });
  Bar->addWidget(FDate);
  Bar->addSeparator();
  FLayout = new QComboBox(this);
  FLayout->setObjectName("layout");
  FLayout->setAccessibleName("Layout");
  FLayout->addItem("Resources side by side");
  FLayout->addItem("One resource across a week");
  connect(FLayout, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FSyncing) SetWeekLayout(I == 1);
  });
  Bar->addWidget(FLayout);
  FGranularity = new QComboBox(this);
  FGranularity->setObjectName("granularity");
  FGranularity->setAccessibleName("Minutes per row");
  for (int G : TSchedulerApp::Granularities) FGranularity->addItem(QString("%1 min").arg(G), G);
  connect(FGranularity, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FSyncing) SetGranularity(FGranularity->itemData(I).toInt());
  });
  Bar->addWidget(FGranularity);
  Bar->addSeparator();
  auto* Views = new QActionGroup(this);
  FDayAction = Bar->addAction("Day", [this] { SetMonthView(false); });
  FMonthAction = Bar->addAction("Month", [this] { SetMonthView(true); });
  for (QAction* A : {FDayAction, FMonthAction}) {
    A->setCheckable(true);
    Views->addAction(A);
  }
  FDayAction->setChecked(true);
  FDayAction->setToolTip("The day view (Ctrl+1, Ctrl+2)");
  FMonthAction->setToolTip("The month of the chosen day (Ctrl+4)");
}

void TSchedulerWindow::BuildResources() {
  auto* Dock = new QDockWidget("Resources", this);
  Dock->setObjectName("resources");
  Dock->setFeatures(QDockWidget::DockWidgetMovable);
  FResources = new QListWidget(Dock);
  FResources->setObjectName("resource-list");
  FResources->setAccessibleName("Resources");
  for (const TStoredResource& R : FApp.Resources()) {
    auto* Item = new QListWidgetItem(QString::fromStdString(R.Name), FResources);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(R.Shown ? Qt::Checked : Qt::Unchecked);
  }
  connect(FResources, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    if (FSyncing) return;
    FApp.SetResourceShown(Item->text().toStdString(), Item->checkState() == Qt::Checked);
    FollowResources();
    SyncControls();
  });
  connect(FResources, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* Item) {
    if (!FSyncing && Item && FApp.ShowingWeek()) {
      FApp.ShowWeek(Item->text().toStdString(), FApp.ChosenDate());
      SyncControls();
    }
  });
  // A resource's own rule: no overlapping appointments (kept in the store, for every desk).
  FResources->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FResources, &QListWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    QListWidgetItem* Item = FResources->itemAt(At);
    if (!Item) return;
    QMenu Menu(this);
    Menu.setObjectName("resource-menu");
    QAction* Rule = Menu.addAction("No overlapping appointments");
    Rule->setCheckable(true);
    const std::string Name = Item->text().toStdString();
    Rule->setChecked(FApp.Store().ForbidsOverlaps(Name));
    Rule->setEnabled(!FApp.Store().ReadOnly());
    QAction* Colour = Menu.addAction("Colour...");
    QAction* NoColour = Menu.addAction("No colour");
    NoColour->setEnabled(FApp.ResourceColor(Name) != clDefault);
    QAction* Chosen = Menu.exec(FResources->viewport()->mapToGlobal(At));
    if (Chosen == Rule) SetOverlapRule(Name, Rule->isChecked());
    else if (Chosen == Colour) ChooseResourceColor(Name);
    else if (Chosen == NoColour) SetResourceColor(Name, clDefault);
  });
  Dock->setWidget(FResources);
  addDockWidget(Qt::LeftDockWidgetArea, Dock);
  PaintResourceSwatches();
}

void TSchedulerWindow::SetOverlapRule(const std::string& Resource, bool Forbid) {
  try {
    FApp.Store().SetForbidsOverlaps(Resource, Forbid);
    statusBar()->showMessage(QString::fromStdString(
                                 Resource + (Forbid ? " takes no overlapping appointments from now on."
                                                    : " takes overlapping appointments again.")),
                             6000);
  } catch (const std::exception& E) {
    ShowMessage(E.what(), false);
  }
}

QString TSchedulerWindow::KeyList() {
  return "<table>"
         "<tr><td colspan=2><b>In the day view</b></td></tr>"
         "<tr><td>Arrow keys</td><td>move the focused cell; with Shift, extend the selection</td></tr>"
         "<tr><td>Page Up, Page Down, Home, End</td><td>scroll by a page, to the day's start or end</td></tr>"
         "<tr><td>Ctrl+Left, Ctrl+Right</td><td>previous, next day (week across a week)</td></tr>"
         "<tr><td>Typing a letter</td><td>a new appointment over the selected cells, its text typed in place</td></tr>"
         "<tr><td>Return</td><td>ends the typing (Shift+Return breaks the line)</td></tr>"
         "<tr><td>Escape</td><td>cancels the typing; a new appointment is not made</td></tr>"
         "<tr><td>Alt+Return</td><td>edits the selected appointment's text in place</td></tr>"
         "<tr><td>Insert</td><td>a new appointment over the selection, with its details</td></tr>"
         "<tr><td>Delete</td><td>deletes the selected appointment (after asking)</td></tr>"
         "<tr><td>Ctrl+Insert, Ctrl+Delete</td><td>finer, coarser rows</td></tr>"
         "<tr><td>Double click</td><td>the appointment's details</td></tr>"
         "<tr><td>Drag by the top edge</td><td>move (with Ctrl: share with another resource)</td></tr>"
         "<tr><td>Drag by the bottom edge</td><td>change the end</td></tr>"
         "<tr><td colspan=2><b>In the month view</b></td></tr>"
         "<tr><td>Arrow keys</td><td>the day before, after, a week before, after</td></tr>"
         "<tr><td>Page Up, Page Down</td><td>the month before, after (with Ctrl: the year)</td></tr>"
         "<tr><td>Home, End</td><td>the week's first, last day (with Ctrl: the month's)</td></tr>"
         "<tr><td>Return, double click</td><td>the day in the day view</td></tr>"
         "<tr><td>Drag an appointment</td><td>move it to another day at the same times (with Ctrl: copy it)</td></tr>"
         "<tr><td colspan=2><b>Everywhere</b></td></tr>"
         "<tr><td>Tab, Shift+Tab</td><td>the next, previous pane: resources, tool bar, day view</td></tr>"
         "<tr><td>Ctrl+Z, Ctrl+Shift+Z</td><td>undo, redo</td></tr>"
         "<tr><td>Ctrl+T</td><td>today</td></tr>"
         "<tr><td>Ctrl+F</td><td>find appointments across the store</td></tr>"
         "<tr><td>Ctrl+G</td><td>the agenda: the coming days as a list</td></tr>"
         "<tr><td>Ctrl+1, Ctrl+2</td><td>resources side by side, one resource across a week</td></tr>"
         "<tr><td>Ctrl+4</td><td>the month view</td></tr>"
         "<tr><td>Ctrl+D</td><td>details of the selected appointment</td></tr>"
         "<tr><td>Ctrl+S</td><td>save now</td></tr>"
         "<tr><td>Ctrl+P</td><td>print</td></tr>"
         "<tr><td>Ctrl+Q</td><td>quit</td></tr>"
         "<tr><td>F1</td><td>this list</td></tr>"
         "</table>";
}

void TSchedulerWindow::BuildMenus() {
  // Keys the day view handles itself are shown in the menu, not taken by it: a shortcut
  // would take Delete or Escape from the in-place editor and the view's own key table.
  auto ViewKey = [](const QString& Text, const QString& Key) { return Text + "\t" + Key; };
  QMenu* File = menuBar()->addMenu("&File");
  File->addAction("&Print...", QKeySequence::Print, [this] { Print(); });
  File->addAction("Print pre&view...", [this] { PrintPreview(); });
  File->addSeparator();
  File->addAction("Export as &PDF...", [this] {
    const QString Name = QFileDialog::getSaveFileName(this, "Export as PDF", "schedule.pdf",
                                                      "PDF files (*.pdf)");
    if (!Name.isEmpty()) ExportPdf(Name.toStdString());
  });
  File->addAction("Export as &EMF pages...", [this] {
    const QString Name = QFileDialog::getSaveFileName(this, "Export as EMF pages", "schedule.emf",
                                                      "Enhanced metafiles (*.emf)");
    if (Name.isEmpty()) return;
    std::string Stem = Name.toStdString();
    if (Stem.size() > 4 && Stem.substr(Stem.size() - 4) == ".emf") Stem.resize(Stem.size() - 4);
    ExportEmf(Stem);
  });
  File->addSeparator();
  File->addSeparator();
  File->addAction("&Import calendar...", [this] {
    const QString Name = QFileDialog::getOpenFileName(this, "Import calendar", QString(),
                                                      "iCalendar files (*.ics);;All files (*)");
    if (!Name.isEmpty()) ImportCalendar(Name.toStdString());
  });
  File->addAction("Export &calendar...", [this] {
    const QString Name = QFileDialog::getSaveFileName(this, "Export calendar", "schedule.ics",
                                                      "iCalendar files (*.ics)");
    if (Name.isEmpty()) return;
    const auto Answer = QMessageBox::question(this, "Export calendar", "Export only the days shown?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::No);
    if (Answer != QMessageBox::Cancel) ExportCalendar(Name.toStdString(), Answer == QMessageBox::Yes);
  });
  File->addSeparator();
  File->addAction("&Save now", QKeySequence::Save, [this] {
    FApp.SaveAll();
    StoreStateChanged();
  });
  File->addAction("&Quit", QKeySequence::Quit, [this] { close(); });

  QMenu* Edit = menuBar()->addMenu("&Edit");
  QAction* UndoAction = Edit->addAction("&Undo", QKeySequence::Undo, [this] { Undo(); });
  QAction* RedoAction = Edit->addAction("&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { Redo(); });
  UndoAction->setEnabled(false);
  RedoAction->setEnabled(false);
  connect(FUndo, &QUndoStack::canUndoChanged, UndoAction, &QAction::setEnabled);
  connect(FUndo, &QUndoStack::canRedoChanged, RedoAction, &QAction::setEnabled);
  connect(FUndo, &QUndoStack::undoTextChanged, UndoAction, [UndoAction](const QString& T) {
    UndoAction->setText(T.isEmpty() ? "&Undo" : "&Undo " + T);
  });
  connect(FUndo, &QUndoStack::redoTextChanged, RedoAction, [RedoAction](const QString& T) {
    RedoAction->setText(T.isEmpty() ? "&Redo" : "&Redo " + T);
  });
  Edit->addSeparator();
  Edit->addAction(ViewKey("&New appointment...", "Ins"), [this] { InsertAppt(); });
  Edit->addAction("&Details...", QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
    if (TKIRVAAppt* Appt = FApp.Days().SelAppt()) EditDetails(Appt);
  });
  Edit->addAction(ViewKey("Edit &text", "Alt+Return"), [this] {
    TKIRVADays& D = FApp.Days();
    if (D.SelAppt() && D.FocusedCol() >= 0) D.EditAppt(D.FocusedCol(), D.SelAppt());
  });
  Edit->addAction(ViewKey("De&lete", "Del"), [this] { DeleteSelected(); });
  Edit->addAction(ViewKey("&Cancel typing", "Esc"), [this] {
    if (FApp.Days().Editing()) {
      FApp.Days().Editor()->SetCancelled(true);
      FApp.Days().Editor()->SetVisible(false);
      EditorClosed(true);
    }
  });

  QMenu* View = menuBar()->addMenu("&View");
  View->addAction("&Today", QKeySequence(Qt::CTRL | Qt::Key_T), [this] { ShowToday(); });
  View->addAction("&Find...", QKeySequence::Find, [this] { StartSearch(); });
  View->addAction("&Agenda", QKeySequence(Qt::CTRL | Qt::Key_G), [this] { ShowAgenda(); });
  View->addAction(ViewKey("&Previous", "Ctrl+Left"), [this] { Step(-1); });
  View->addAction(ViewKey("&Next", "Ctrl+Right"), [this] { Step(1); });
  View->addSeparator();
  View->addAction("Resources &side by side", QKeySequence(Qt::CTRL | Qt::Key_1), [this] { SetWeekLayout(false); });
  View->addAction("One resource across a &week", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { SetWeekLayout(true); });
  View->addAction("&Month", QKeySequence(Qt::CTRL | Qt::Key_4), [this] { SetMonthView(true); });
  QMenu* Rows = View->addMenu("&Minutes per row");
  for (int G : TSchedulerApp::Granularities)
    Rows->addAction(QString("%1 minutes").arg(G), [this, G] { SetGranularity(G); });
  View->addAction(ViewKey("&Finer rows", "Ctrl+Ins"), [this] {
    const int G = FApp.Days().Granularity();
    for (auto It = std::rbegin(TSchedulerApp::Granularities); It != std::rend(TSchedulerApp::Granularities); ++It)
      if (*It < G) return SetGranularity(*It);
  });
  View->addAction(ViewKey("&Coarser rows", "Ctrl+Del"), [this] {
    const int G = FApp.Days().Granularity();
    for (int Each : TSchedulerApp::Granularities)
      if (Each > G) return SetGranularity(Each);
  });

  QMenu* Help = menuBar()->addMenu("&Help");
  Help->addAction("&Keys", QKeySequence::HelpContents, [this] {
    QMessageBox Box(QMessageBox::NoIcon, "Keys", KeyList(), QMessageBox::Close, this);
    Box.setObjectName("keys");
    Box.exec();
  });
  Help->addAction("&About KIRVA Scheduler", [this] {
    QMessageBox::about(
        this, "About KIRVA Scheduler",
        QString::fromStdString("<b>KIRVA Scheduler " + TKIRVADays::VerStr() +
                               "</b><p>A front desk's appointments per resource, on the KIRVA "
                               "scheduling components.</p><p>MIT licence. Store: " +
                               StoreDisplayName(FApp.Store()) + "</p>"));
  });
}

QString TSchedulerWindow::StoreStatus() const {
  TDate First = 0, Last = 0;
  FApp.ShownRange(First, Last);
  std::string Range = FormatDateTime("dddddd", First);
  if (Last != First) Range += " - " + FormatDateTime("ddddd", Last);
  const int Pending = FApp.Adapter().PendingCount();
  std::string Saved;
  if (Pending) {
    const TStoreAdapter& A = FApp.Adapter();
    const unsigned Wait = A.Connected() ? A.RetryDelayMs() : A.ReconnectDelayMs();
    Saved = "   |   " + IntToStr(Pending) + " unsaved" +
            (Wait ? ", trying again within " + IntToStr(static_cast<int>((Wait + 999) / 1000)) + " s" : "");
    if (const std::string Cause = A.PendingCause(); !Cause.empty()) Saved += " (" + Cause + ")";
  }
  return QString::fromStdString(Range + "   |   " + ShownLocation(FApp.Store().Location()) +
                                (FApp.Store().ReadOnly() ? " (read-only)" : "") + Saved);
}

void TSchedulerWindow::SyncControls() {
  FSyncing = true;
  if (FMonth) {
    FMonth->Sync();
    FDayAction->setChecked(!FMonth->Showing());
    FMonthAction->setChecked(FMonth->Showing());
  }
  FDate->setDate(ToQDate(FApp.ChosenDate()));
  FLayout->setCurrentIndex(FApp.ShowingWeek() ? 1 : 0);
  const int G = FApp.Days().Granularity();
  for (int I = 0; I < FGranularity->count(); ++I)
    if (FGranularity->itemData(I).toInt() == G) FGranularity->setCurrentIndex(I);
  FStoreLabel->setText(StoreStatus());
  FSyncing = false;
}

void TSchedulerWindow::StoreStateChanged() { SyncControls(); }

void TSchedulerWindow::BackToView() {
  // Without a window manager nothing gives the window back its activation after a dialog.
  if (!isActiveWindow()) activateWindow();
  if (FDaysHost && FApp.Days().CanFocus() && !FApp.Days().Editing()) FApp.Days().SetFocus();
}

void TSchedulerWindow::ShowToday() {
  FApp.GotoDate(kirva::Date());
  SyncControls();
}

void TSchedulerWindow::Step(int Days) {
  if (ShowingMonth()) {
    int Y = 0, M = 0, D = 0;
    DecodeDate(FApp.ChosenDate(), Y, M, D);
    const int Index = Y * 12 + M - 1 + Days;
    Y = Index / 12;
    M = Index % 12 + 1;
    FApp.GotoDate(EncodeDate(Y, M, std::min(D, DaysInAMonth(Y, M))));
    SyncControls();
    return;
  }
  FApp.GotoDate(FApp.ChosenDate() + (FApp.ShowingWeek() ? 7 * Days : Days));
  SyncControls();
}

bool TSchedulerWindow::ShowingMonth() const { return FMonth && FMonth->Showing(); }

void TSchedulerWindow::SetMonthView(bool Month) {
  FMonth->Show(Month);
  SyncControls();
}

void TSchedulerWindow::SetWeekLayout(bool Week) {
  if (ShowingMonth()) FMonth->Show(false);
  if (Week) {
    std::string Name;
    if (QListWidgetItem* Item = FResources->currentItem()) Name = Item->text().toStdString();
    if (Name.empty() && !FApp.ShownResources().empty()) Name = FApp.ShownResources().front();
    if (Name.empty()) return;
    FApp.ShowWeek(Name, FApp.ChosenDate());
  } else {
    FApp.ShowDay(FApp.ChosenDate());
  }
  SyncControls();
}

void TSchedulerWindow::SetGranularity(int Minutes) {
  FApp.Days().SetGranularity(Minutes);
  SyncControls();
}

void TSchedulerWindow::ApplyQtLocale() { FApp.ApplyLocale(LocaleChoiceOf(QLocale())); }

void TSchedulerWindow::SaveView() {
  QSettings S;
  S.setValue("view/week", FApp.ShowingWeek());
  if (FApp.ShowingWeek()) S.setValue("view/weekResource", QString::fromStdString(FApp.Days().Template()->LinearName()));
  S.setValue("view/minutesPerRow", FApp.Days().Granularity());
  S.setValue("window/geometry", saveGeometry());
  S.setValue("window/state", saveState());
}

void TSchedulerWindow::RestoreView() {
  QSettings S;
  if (S.contains("window/geometry")) restoreGeometry(S.value("window/geometry").toByteArray());
  if (S.contains("window/state")) restoreState(S.value("window/state").toByteArray());
  const int G = S.value("view/minutesPerRow", 0).toInt();
  if (std::find(std::begin(TSchedulerApp::Granularities), std::end(TSchedulerApp::Granularities), G) !=
      std::end(TSchedulerApp::Granularities))
    FApp.Days().SetGranularity(G);
  if (S.value("view/week", false).toBool()) {
    const std::string Name = S.value("view/weekResource").toString().toStdString();
    const auto& All = FApp.Resources();
    const bool Known = std::any_of(All.begin(), All.end(), [&](const TStoredResource& R) { return SameText(R.Name, Name); });
    if (Known) {
      FApp.ShowWeek(Name, FApp.ChosenDate());
      for (int I = 0; I < FResources->count(); ++I)
        if (SameText(FResources->item(I)->text().toStdString(), Name)) {
          FSyncing = true;
          FResources->setCurrentRow(I);
          FSyncing = false;
        }
    } else {
      SetWeekLayout(true);
    }
  }
}

// ---- undo, redo, double booking ---------------------------------------------------------

void TSchedulerWindow::StepDone(const TChangeHistory::TStep& Step) {
  if (const std::string Forbidden = CheckDoubleBooking(Step); !Forbidden.empty()) {
    // The resource takes no overlaps: the step is taken back at once (no step to undo or
    // redo), and said.
    try {
      FHistory->Apply(Step, true);
    } catch (const std::exception& E) {
      ShowMessage(std::string("Not taken back: ") + E.what(), false);
    }
    FDoubleBooked.clear();
    FApp.Days().Invalidate();
    statusBar()->showMessage(QString::fromStdString(Forbidden), 15000);
    StoreStateChanged();
    return;
  }
  FUndo->push(new TStepCommand(*FHistory, Step, StepText(Step)));
  StoreStateChanged();
}

void TSchedulerWindow::Undo() { UndoOrRedo(true); }
void TSchedulerWindow::Redo() { UndoOrRedo(false); }

void TSchedulerWindow::UndoOrRedo(bool Undo) {
  FHistory->Close();
  if (Undo ? !FUndo->canUndo() : !FUndo->canRedo()) return;
  const auto* Cmd =
      static_cast<const TStepCommand*>(FUndo->command(FUndo->index() - (Undo ? 1 : 0)));
  const std::string Not = Undo ? "Not undone: " : "Not redone: ";
  // A step over a change made since (here or on another desk) would overwrite it.
  if (const std::string Why = FHistory->Check(Cmd->Step(), Undo); !Why.empty()) {
    ShowMessage(Not + Why + ".", false);
    return;
  }
  const QString Text = Cmd->text();
  try {
    Undo ? FUndo->undo() : FUndo->redo();
    statusBar()->showMessage((Undo ? "Undone: " : "Redone: ") + Text, 6000);
  } catch (const std::exception& E) {
    ShowMessage(Not + E.what(), false);
  }
  if (Undo) {
    FDoubleBooked.clear();
    FApp.Days().Invalidate();
  } else {
    CheckDoubleBooking(Cmd->Step());
  }
  StoreStateChanged();
}

std::string TSchedulerWindow::CheckDoubleBooking(const TChangeHistory::TStep& Step) {
  FDoubleBooked.clear();
  std::string Said, Forbidden;
  for (const TChangeHistory::TChange& C : Step) {
    if (!C.After) continue;
    TKIRVAAppt* Appt = FApp.Server().FindAppt(C.ID);
    if (!Appt) continue;
    for (int N = 0; N < Appt->ScheduleCount(); ++N) {
      const std::string Name = Appt->GetSchedule(N);
      for (TDate Day = Trunc(Appt->StartDate()); Day <= Trunc(Appt->EndDate()); Day += 1) {
        TKIRVASched* Sched = FApp.Server().FindSchedule(Name, Day);
        if (!Sched || !Sched->ApptHasConflicts(Appt)) continue;
        for (TKIRVAAppt* Other : Sched->EnumConflicts(Appt)) {
          if (Other == Appt) continue;
          for (const std::string& ID : {Appt->ID(), Other->ID()})
            if (std::none_of(FDoubleBooked.begin(), FDoubleBooked.end(),
                             [&](const std::string& Each) { return SameText(Each, ID); }))
              FDoubleBooked.push_back(ID);
          if (Said.empty())
            Said = "Double booking: \"" + Appt->Description() + "\" overlaps \"" +
                   Other->Description() + "\" in " + Name + " (" +
                   FormatDateTime("ddddd t", std::max(Appt->StartDateTime(), Other->StartDateTime())) +
                   "). Ctrl+Z undoes it.";
          if (Forbidden.empty() && FApp.Store().ForbidsOverlaps(Name))
            Forbidden = Name + " takes no overlapping appointments: \"" + Appt->Description() +
                        "\" would overlap \"" + Other->Description() + "\", so the change is taken back.";
        }
      }
    }
  }
  // A warning, not an error: the status bar says it, the boxes show it.
  if (!Said.empty()) statusBar()->showMessage(QString::fromStdString(Said), 15000);
  FApp.Days().Invalidate();
  return Forbidden;
}

// ---- quick entry ------------------------------------------------------------------------

void TSchedulerWindow::QuickEntryStarted() {
  TKIRVAAppt* Appt = FApp.Days().SelAppt();
  if (!Appt) return;
  FNewApptID = Appt->ID();
  // Its making and its text are one step.
  FHistory->Hold(true);
}

void TSchedulerWindow::EditorClosed(bool Cancelled) {
  if (FApp.Days().Editing()) return;  // another edit opened meanwhile
  const std::string ID = std::exchange(FNewApptID, std::string());
  if (Cancelled && !ID.empty()) RemoveNewAppt(ID);
  FHistory->Hold(false);
  if (!FApp.Days().Editing() && FApp.Adapter().PendingCount() == 0) FApp.Server().PostAppts();
  StoreStateChanged();
}

void TSchedulerWindow::RemoveNewAppt(const std::string& ID) {
  if (TKIRVAAppt* Appt = FApp.Server().FindAppt(ID)) {
    if (FApp.Days().SelAppt() == Appt) FApp.Days().SetSelAppt(nullptr);
    FApp.Server().dbDeleteAppt(Appt);
    if (TKIRVAAppt* Still = FApp.Server().FindAppt(ID)) delete Still;
  }
  FHistory->Forget(ID);
  statusBar()->showMessage("Cancelled: the new appointment is not made.", 4000);
}

void TSchedulerWindow::ShowMessage(const std::string& Message, bool Dialog) {
  FShownMessages.push_back(Message);
  statusBar()->showMessage(QString::fromStdString(Message), 15000);
  SyncControls();
  if (!Dialog || FQuiet) return;
  // Not from inside the event that failed (a drop, a key): the dialog's own event loop
  // must not run in the middle of the view's gesture.
  QTimer::singleShot(0, this, [this, Message] {
    if (FDialogOpen) return;  // one at a time; the status bar keeps the rest
    FDialogOpen = true;
    QMessageBox::warning(this, "KIRVA Scheduler", QString::fromStdString(Message));
    FDialogOpen = false;
  });
}

void TSchedulerWindow::DeleteSelected() {
  TKIRVAAppt* Appt = FApp.Days().SelAppt();
  if (!Appt || FApp.Store().ReadOnly()) return;
  const std::string ID = Appt->ID();
  const QString Text = QString::fromStdString(
      "Delete the appointment \"" + Appt->Description() + "\" (" +
      FormatDateTime("ddddd t", Appt->StartDateTime()) + ")?");
  const bool Yes = QMessageBox::question(this, "Delete appointment", Text) == QMessageBox::Yes;
  BackToView();
  if (!Yes) return;
  // The question's event loop may have let the appointment go.
  if (TKIRVAAppt* Still = FApp.Server().FindAppt(ID)) {
    FApp.Days().SetSelAppt(nullptr);
    FApp.Server().dbDeleteAppt(Still);
  }
  StoreStateChanged();
}

void TSchedulerWindow::InsertAppt() {
  TKIRVADays& D = FApp.Days();
  if (FApp.Store().ReadOnly() || !D.ValidSelection()) return;
  const TPoint S = D.GetSelStart(), E = D.GetSelEnd();
  const TKIRVADaysCol* First = D.Cols()->Items(S.X);
  const TKIRVADaysCol* Last = D.Cols()->Items(E.X);
  // Side by side the selection is one time on several resources; across a week it runs
  // from the first selected day and row to the last.
  const bool Week = FApp.ShowingWeek();
  const TDate StartDate = Trunc(First->SchedDate());
  const TDate EndDate = Week ? Trunc(Last->SchedDate()) : StartDate;
  const TTime StartTime = D.RowToTime(S.Y);
  const TTime EndTime = E.Y + 1 < D.RowCount() ? D.RowToTime(E.Y + 1) : 0;  // 0: the day's end
  std::vector<std::string> Names;
  for (int C = S.X; C <= (Week ? S.X : E.X); ++C) {
    const std::string& Name = D.Cols()->Items(C)->SchedName();
    if (std::none_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, Name); }))
      Names.push_back(Name);
  }
  // The making and the details are one step; a cancelled one is none.
  FHistory->Close();
  FHistory->Hold(true);
  TKIRVAAppt* Appt = FApp.Server().dbNewAppt("");
  const std::string ID = Appt->ID();
  try {
    Appt->SetStartEnd(StartDate, StartTime, EndDate, EndTime);
  } catch (const Exception& Error) {
    FApp.Server().dbDeleteAppt(Appt);
    FHistory->Forget(ID);
    FHistory->Hold(false);
    ShowMessage(Error.Message(), true);
    return;
  }
  // Belonging to no schedule yet, it would be the cache's to free while the dialog is open.
  Appt->SetPersistent(true);
  const bool Made = EditDetails(Appt, Names);
  if (TKIRVAAppt* Left = FApp.Server().FindAppt(ID)) {
    Left->SetPersistent(false);
    // Cancelled: gone from the store, whatever was written of it, and from the server.
    if (!Made) {
      FApp.Server().dbDeleteAppt(Left);
      if (TKIRVAAppt* Still = FApp.Server().FindAppt(ID)) delete Still;
    }
  }
  if (!Made) FHistory->Forget(ID);
  FHistory->Hold(false);
}

bool TSchedulerWindow::EditDetails(TKIRVAAppt* Appt, const std::vector<std::string>& Preset) {
  if (!Appt) return false;
  const std::string ID = Appt->ID();
  QDialog Dialog(this);
  Dialog.setWindowTitle("Appointment");
  auto* Form = new QFormLayout(&Dialog);
  auto* Start = new QDateTimeEdit(ToQDateTime(Appt->StartDateTime()), &Dialog);
  auto* End = new QDateTimeEdit(ToQDateTime(Appt->EndDateTime()), &Dialog);
  for (auto* E : {Start, End}) {
    E->setCalendarPopup(true);
    E->setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
  }
  auto* Description = new QPlainTextEdit(QString::fromStdString(Appt->Description()), &Dialog);
  auto* Resources = new QListWidget(&Dialog);
  for (const TStoredResource& R : FApp.Resources()) {
    auto* Item = new QListWidgetItem(QString::fromStdString(R.Name), Resources);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    const bool Checked =
        Preset.empty() ? Appt->IndexOfSchedule(R.Name) >= 0
                       : std::any_of(Preset.begin(), Preset.end(),
                                     [&](const std::string& N) { return SameText(N, R.Name); });
    Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  }
  auto* Alarm = new QCheckBox("Remind me", &Dialog);
  Alarm->setChecked(Appt->AlarmEnabled());
  auto* Advance = new QSpinBox(&Dialog);
  Advance->setRange(0, 24 * 60);
  Advance->setSuffix(" min before");
  Advance->setValue(Appt->AlarmAdvance());
  Advance->setAccessibleName("Reminder time");
  Start->setAccessibleName("Start");
  End->setAccessibleName("End");
  Description->setAccessibleName("Description");
  Resources->setAccessibleName("Resources");
  Form->addRow("Start", Start);
  Form->addRow("End", End);
  Form->addRow("Description", Description);
  Form->addRow("Resources", Resources);
  Form->addRow(Alarm, Advance);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(!FApp.Store().ReadOnly());
  Form->addRow(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  bool Done = false;
  // However the dialog ends, the keys go to the view again.
  struct TBack {
    TSchedulerWindow* W;
    ~TBack() { W->BackToView(); }
  } Back{this};
  while (!Done && Dialog.exec() == QDialog::Accepted) {
    Appt = FApp.Server().FindAppt(ID);
    if (!Appt) return false;  // gone meanwhile (another view deleted it)
    const QDateTime S = Start->dateTime(), E = End->dateTime();
    TStringList Names;
    for (int I = 0; I < Resources->count(); ++I)
      if (Resources->item(I)->checkState() == Qt::Checked)
        Names.Add(Resources->item(I)->text().toStdString());
    if (Names.Count() == 0) {
      QMessageBox::warning(&Dialog, "Appointment", "Choose at least one resource.");
      continue;
    }
    try {
      Appt->SetStartEnd(FromQDate(S.date()), FromQTime(S.time()), FromQDate(E.date()),
                        FromQTime(E.time()));
    } catch (const Exception& Error) {
      QMessageBox::warning(&Dialog, "Appointment",
                           "The end must come after the start (" +
                               QString::fromStdString(Error.Message()) + ").");
      continue;
    }
    Appt->SetDescription(Description->toPlainText().toStdString());
    Appt->SetAlarmEnabled(Alarm->isChecked());
    Appt->SetAlarmAdvance(Advance->value());
    Appt->AssignSchedules(Names);  // posts
    Appt->Post();
    Done = true;
  }
  SyncControls();
  return Done;
}

bool TSchedulerWindow::eventFilter(QObject* Watched, QEvent* Event) {
  // Typing into an appointment and the value setters only mark it modified: once the
  // gesture is over, whatever it changed is written.
  const auto T = Event->type();
  if (Watched == FDaysHost &&
      (T == QEvent::MouseButtonRelease || T == QEvent::KeyRelease || T == QEvent::FocusOut))
    QTimer::singleShot(0, this, [this] {
      if (!FApp.Days().Editing() && !FNewApptID.empty()) EditorClosed(false);
      if (!FApp.Days().Editing() && FApp.Adapter().PendingCount() == 0) FApp.Server().PostAppts();
      SyncControls();
    });
  return QMainWindow::eventFilter(Watched, Event);
}

void TSchedulerWindow::closeEvent(QCloseEvent* Event) {
  while (!FApp.SaveAll()) {
    const int Pending = FApp.Adapter().PendingCount();
    if (FQuiet) break;
    QMessageBox Box(QMessageBox::Warning, "KIRVA Scheduler",
                    QString::fromStdString(
                        IntToStr(Pending) + (Pending == 1 ? " change" : " changes") +
                        " could not be saved:\n" +
                        (FApp.Adapter().Messages().empty() ? std::string()
                                                           : FApp.Adapter().Messages().back())),
                    QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, this);
    const int Answer = Box.exec();
    if (Answer == QMessageBox::Cancel) {
      Event->ignore();
      return;
    }
    if (Answer == QMessageBox::Discard) {
      FApp.Adapter().DiscardPending();
      break;
    }
  }
  SaveView();
  Event->accept();
}

// ---- printing ---------------------------------------------------------------------------

bool TSchedulerWindow::WithPrinter(TPrinter& Printer, const std::function<void()>& Work,
                                   const QString& What) {
  TPrinter* Previous = SetPrinter(&Printer);
  QProgressDialog Progress(What, "Cancel", 0, 1, this);
  Progress.setWindowModality(Qt::WindowModal);
  Progress.setMinimumDuration(300);
  bool Cancelled = false;
  // The month's printer is made for the printer in force now.
  TKIRVAPrinter& P = ShowingMonth() ? FMonth->NewPrinter() : static_cast<TKIRVAPrinter&>(FApp.Printer());
  auto OnProgress = [&](TObject*, int Current, int Total) {
    Progress.setMaximum(std::max(Total, 1));
    Progress.setValue(std::min(Current, std::max(Total, 1)));
    if (Progress.wasCanceled() && !Cancelled) {
      Cancelled = true;
      P.AbortPrint();
    }
  };
  P.OnAssembleProgress = OnProgress;
  P.OnPrintProgress = OnProgress;
  bool Ok = false;
  try {
    TDate First = 0, Last = 0;
    FApp.ShownRange(First, Last);
    if (ShowingMonth())
      FMonth->PreparePages("KIRVA Scheduler " + FormatDateTime("mmmm yyyy", FMonth->Month().Date()));
    else
      FApp.PreparePages("KIRVA Scheduler " + FormatDateTime("ddddd", First) +
                        (Last != First ? " - " + FormatDateTime("ddddd", Last) : ""));
    if (!Cancelled && !Progress.wasCanceled()) Work();
    Ok = !Cancelled && !Progress.wasCanceled();
  } catch (const std::exception& E) {
    ShowMessage(std::string("Printing failed: ") + E.what(), true);
  }
  P.OnAssembleProgress = nullptr;
  P.OnPrintProgress = nullptr;
  SetPrinter(Previous);
  if (!Ok && Cancelled) statusBar()->showMessage("Cancelled.", 4000);
  return Ok;
}

bool TSchedulerWindow::ExportPdf(const std::string& FileName) {
  static int Exports = 0;  // a device's name is the process's, and windows come and go
  if (!FPdfDevice)
    FPdfDevice = QtPrinters().AddPdfPrinter("KIRVA Scheduler export " + std::to_string(++Exports), FileName);
  TPrinter Pdf(FPdfDevice);
  bool Ok = false;
  try {
    WriteReplacing(FileName, [&](const std::string& Temp) {
      FPdfDevice->SetPdfFile(Temp);
      Ok = WithPrinter(Pdf, [this] { ShownPrinter().Print(); }, "Exporting to PDF...");
      if (!Ok) throw Exception("cancelled");
    });
  } catch (const std::exception& E) {
    if (Ok) ShowMessage(E.what(), true);
    return false;
  }
  statusBar()->showMessage(QString::fromStdString("Exported " + FileName), 6000);
  return true;
}

bool TSchedulerWindow::ExportEmf(const std::string& Stem) {
  TPrinter Current(&kirva::Printer()->Device());
  std::vector<std::string> Written;
  const bool Ok = WithPrinter(Current, [&] { Written = FApp.SavePages(Stem, ShownPrinter()); },
                              "Exporting pages...");
  if (Ok)
    statusBar()->showMessage(
        QString::fromStdString("Exported " + IntToStr(static_cast<int>(Written.size())) +
                               " pages to " + Stem + "_N.emf"),
        6000);
  return Ok;
}

bool TSchedulerWindow::ImportCalendar(const std::string& FileName) {
  TCalendarFileResult R = ImportCalendarFile(FApp, FileName);
  if (R.NeedsResource && !FApp.Resources().empty()) {
    QStringList Names;
    for (const TStoredResource& Res : FApp.Resources()) Names << QString::fromStdString(Res.Name);
    bool Chosen = false;
    const QString Name = QInputDialog::getItem(this, "Import calendar",
                                               "Some events name no resource. Put them on:", Names, 0,
                                               false, &Chosen);
    if (Chosen) R = ImportCalendarFile(FApp, FileName, Name.toStdString());
  }
  ShowMessage(R.Message, !R.Ok);
  if (R.Ok) {
    BuildResources();
    SyncControls();
  }
  return R.Ok;
}

bool TSchedulerWindow::ExportCalendar(const std::string& FileName, bool ShownDaysOnly) {
  const TCalendarFileResult R = ExportCalendarFile(FApp, FileName, ShownDaysOnly);
  ShowMessage(R.Message, !R.Ok);
  return R.Ok;
}

TKIRVAPrinter& TSchedulerWindow::ShownPrinter() {
  if (ShowingMonth() && FMonth->Printer()) return *FMonth->Printer();
  return FApp.Printer();
}

void TSchedulerWindow::RenderPreview(QPrinter* Target) {
  TKIRVAPrinter& P = ShownPrinter();
  QTemporaryDir Pages;
  QPainter Painter(Target);
  for (int I = 0; I < P.GetPageCount(); ++I) {
    if (I > 0) Target->newPage();
    const TMetafile* Page = P.GetPage(I);
    const QString File = Pages.path() + QString("/page_%1.png").arg(I + 1);
    const double Scale = std::min(1.0, 1600.0 / std::max(1, Page->Width()));
    if (!RenderMetafileToPng(*Page, File.toStdString(), Scale)) continue;
    const QImage Image(File);
    const QRect Area = Painter.viewport();
    const QSize Size = Image.size().scaled(Area.size(), Qt::KeepAspectRatio);
    Painter.drawImage(QRect(Area.topLeft(), Size), Image);
  }
}

void TSchedulerWindow::PrintPreview() {
  // The pages are laid out on the printer they would print on.
  TPrinter Current(&kirva::Printer()->Device());
  if (!WithPrinter(Current, [] {}, "Laying out the pages...")) return;
  QPrintPreviewDialog Preview(this);
  Preview.setObjectName("print-preview");
  connect(&Preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* Target) { RenderPreview(Target); });
  Preview.exec();
}

void TSchedulerWindow::Print() {
  QPrinter Chosen;
  QPrintDialog Dialog(&Chosen, this);
  if (Dialog.exec() != QDialog::Accepted) return;
  TPrinterDevice* Device = nullptr;
  if (!Chosen.outputFileName().isEmpty()) {
    static int Files = 0;
    Device = QtPrinters().AddPdfPrinter("KIRVA Scheduler file " + std::to_string(++Files),
                                        Chosen.outputFileName().toStdString());
  } else {
    Device = QtPrinters().Queue(Chosen.printerName().toStdString());
  }
  if (!Device) {
    ShowMessage("The printer \"" + Chosen.printerName().toStdString() + "\" is not available.", true);
    return;
  }
  TPrinter Printer(Device);
  WithPrinter(Printer, [this] { ShownPrinter().Print(); }, "Printing...");
}

}  // namespace kirva

#endif
