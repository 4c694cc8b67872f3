// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/SchedulerWindow.h"

#include <QActionGroup>
#include <QApplication>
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
#include <QShortcut>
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
#include "apps/Scheduler/CalDavPanel.h"
#include "apps/Scheduler/MonthPane.h"
#include "apps/Scheduler/ReminderPanel.h"
#include "apps/Scheduler/SeriesQuestion.h"
#include "apps/Scheduler/Translations.h"

namespace kirva {

namespace {

// One step of the user's, as the history recorded it: undone and redone through the
// history (QUndoStack's first redo is the step itself, already done).
class TStepCommand : public QUndoCommand {
public:
  // The command keeps a reference to the history and a step of its own. The history must therefore
  // outlive the commands, which is why the window's destructor clears the undo stack before it
  // lets FHistory go.
  TStepCommand(TChangeHistory& History, TChangeHistory::TStep Step, const QString& Text)
      : QUndoCommand(Text), FHistory(History), FStep(std::move(Step)) {}
  const TChangeHistory::TStep& Step() const { return FStep; }
  // The flag of Apply gives the direction: true takes the step back, false makes it again. What
  // Apply throws passes through QUndoStack to UndoOrRedo, which catches it and says that the step
  // was not undone or redone.
  void undo() override { FHistory.Apply(FStep, true); }
  void redo() override {
    if (std::exchange(FFirst, false)) return;
    FHistory.Apply(FStep, false);
  }

private:
  TChangeHistory& FHistory;
  TChangeHistory::TStep FStep;
  // This must start as true in a new command. QUndoStack::push calls redo at once, and a command
  // starting with false would write the step into the store a second time.
  bool FFirst = true;
};

// Builds the text for the Undo and Redo menu entries from the change that represents the step. The
// step must hold at least one change, because Told.front() is read when nothing else was picked.
QString StepText(const TChangeHistory::TStep& Step) {
  // What the user changed: an appointment shown, or a series once however many of its rows
  // the change wrote (the appointment shown of it first: a series gone is one deleted).
  std::vector<const TChangeHistory::TChange*> Told;
  bool Series = false;
  for (const TChangeHistory::TChange& C : Step)
    if (!C.Row) Told.push_back(&C);
    else Series = true;
  // The appointments that belong to the changed series leave the list, so that the series counts
  // once. For example, one series row, five covered appointments and one other appointment leave
  // one entry in Told; with the series itself Count is 2, and the text ends in "and 1 more".
  if (Series) std::erase_if(Told, [&](const TChangeHistory::TChange* C) { return TChangeHistory::Covered(Step, *C); });
  const TChangeHistory::TChange* First = nullptr;
  if (Series)
    for (const TChangeHistory::TChange& C : Step)
      if (!C.Row && TChangeHistory::Covered(Step, C)) {
        First = &C;
        break;
      }
  // No covered appointment was found, so the series row itself gives the name. Series is true
  // here, so this loop does find a row and the fallback to Told.front() below is left to steps
  // without a series.
  if (!First && Series)
    for (const TChangeHistory::TChange& C : Step)
      if (C.Row) {
        First = &C;
        break;
      }
  if (!First) First = Told.front();
  const std::size_t Count = Told.size() + (Series ? 1 : 0);
  const TChangeHistory::TChange& C = *First;
  // The name after the change is preferred, so a renamed appointment appears under its new name. A
  // deletion has no After, and the name then comes from Before.
  const std::string Name = C.After ? C.After->Description : C.Before ? C.Before->Description : "";
  const QString Quoted = QString::fromStdString(Name);
  // The verb follows from which side exists: without Before the step made the appointment, without
  // After it deleted it, and with both it changed it.
  const QString What = !C.Before   ? QCoreApplication::translate("Scheduler", "New \"%1\"").arg(Quoted)
                       : !C.After ? QCoreApplication::translate("Scheduler", "Delete \"%1\"").arg(Quoted)
                                  : QCoreApplication::translate("Scheduler", "Change \"%1\"").arg(Quoted);
  if (Count <= 1) return What;
  // Qt replaces %n with the number and picks the plural form of the language by it, which is why
  // the count goes in as an argument of translate and not through arg.
  return QCoreApplication::translate("Scheduler", "%1 and %n more", nullptr, static_cast<int>(Count) - 1)
      .arg(What);
}

// The conversion goes by year, month and day, so it does not depend on how either type numbers its
// days.
QDate ToQDate(TDate D) {
  int Y, M, Dd;
  DecodeDate(D, Y, M, Dd);
  return QDate(Y, M, Dd);
}
TDate FromQDate(const QDate& D) { return EncodeDate(D.year(), D.month(), D.day()); }
// Milliseconds are dropped on the way: 09:30:15.250 becomes 09:30:15. A time read back from an
// editor filled by this function is therefore exact to the second at best.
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
  // The side of one picture. The strip is four of them wide, 64 by 16 pixels, and picture N starts
  // at X = N * S, so a picture added here needs a wider strip and a new count in the check below.
  constexpr int S = 16;
  QImage Strip(S * 4, S, QImage::Format_ARGB32);
  Strip.fill(Qt::transparent);
  QPainter P(&Strip);
  P.setRenderHint(QPainter::Antialiasing);
  // Draws a bell into the cell that starts at X: the curved body first, then the small clapper
  // under it. The outline is a darker shade of the fill.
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
  // A diagonal line across the grey bell turns it into the picture for an alarm that is off. It is
  // drawn after the bell because it has to lie on top.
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
  // The painter has to finish with the image before the image is saved; the strip is complete from
  // here on.
  P.end();
  const QString File = Folder + "/state-pictures.png";
  // Failing to write the file is not reported. The server then simply gets no state pictures, and
  // the window goes on without them.
  if (!Strip.save(File)) return;
  // The size of a picture is set before the strip is added, so that the 64 pixel wide file is cut
  // into four pictures. If the count differs, the positions used below would point to wrong
  // pictures, so nothing is installed.
  List.SetWidth(S);
  List.SetHeight(S);
  if (AddImagesFromFile(&List, File.toStdString()) != 4) return;
  Server.SetStateImages(&List);
  TStateImageMap* Map = Server.StateImageMap();
  Map->BeginUpdate();
  // The numbers are positions in the strip drawn above: 0 is the coloured bell, 2 the two
  // overlapping circles, 3 the red dot. Position 1, the struck bell, is in the strip but not
  // mapped.
  Map->SetAlarmEnabled(0);
  Map->SetAlarmDisabled(-1);  // only an alarm that is set is worth a picture
  Map->SetShared(2);
  Map->SetModified(3);
  Map->EndUpdate();
}

// The store as the user knows it: a file in the home folder from "~", as file dialogs and
// shells show it.
std::string ShownLocation(const std::string& Location) {
  // The slash added to the home folder keeps a neighbour with a longer name apart: with a home of
  // /home/ann, /home/ann/desk.db becomes ~/desk.db, while /home/anna/desk.db stays as it is. A
  // home folder of "/" alone is left out by the size check, as it would match nearly every path.
  const std::string Home = QDir::homePath().toStdString();
  if (Home.size() > 1 && Location.rfind(Home + "/", 0) == 0)
    return "~" + Location.substr(Home.size());
  return Location;
}

}  // namespace

// The order of the construction matters. The undo stack must exist before BuildMenus connects to
// its signals, and the tool bar, the resource list and the store label must exist before the first
// ShowMessage, because that calls SyncControls, which writes into them. Restoring the saved view
// comes last, when there are widgets to restore.
TSchedulerWindow::TSchedulerWindow(TSchedulerApp& App) : FApp(App) {
  const QString Where = QString::fromStdString(ShownLocation(App.Store().Location()));
  setWindowTitle(App.Store().ReadOnly()
                     ? tr("KIRVA Scheduler - %1 (read-only: %2)")
                           .arg(Where, ShownMessage(App.Store().ReadOnlyReason()))
                     : tr("KIRVA Scheduler - %1").arg(Where));
  FUndo = new QUndoStack(this);
  FStateImages = std::make_unique<TImageList>();
  // The folder is a member, not a local, so the picture file in it stays on disk for as long as
  // the window lives; QTemporaryDir removes the folder when it is destroyed.
  FPictureFolder = std::make_unique<QTemporaryDir>();
  InstallStateImages(App.Server(), *FStateImages, FPictureFolder->path());

  auto* Central = new QWidget(this);
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  FDaysHost = PlaceControl(&App.Days(), Layout, 1);
  FDaysHost->setAccessibleName(tr("Day view"));
  App.Days().OnAccessibleText = [](TObject*, std::string& Text) { Text = DayViewText(Text); };
  // The platform's colours (a dark theme, high contrast), text kept legible on them.
  App.Days().SetSystemColors(true);
  // This leads the host widget's mouse, key and focus events through eventFilter below, where
  // changes are posted once a gesture has ended.
  FDaysHost->installEventFilter(this);
  FMonth = std::make_unique<TMonthPane>(App, Layout, FDaysHost);
  // The date is set before the month is left, so that the day view already stands on the chosen
  // day when it appears. SetMonthView brings the controls up to date as well.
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
  FStoreLabel->setAccessibleName(tr("Shown range and store"));
  statusBar()->addPermanentWidget(FStoreLabel);
  statusBar()->setAccessibleName(tr("Status"));
  menuBar()->setAccessibleName(tr("Menu bar"));

  TKIRVADays& Days = App.Days();
  ApplyQtLocale();
  FHistory = std::make_unique<TChangeHistory>(App.Server(), App.Adapter());
  InstallSeriesQuestion(this, App.Adapter(), FHistory.get());
  new TReminderPanel(App, this);  // reminders fire while the window is open; a child, it goes with it
#ifdef KIRVA_WITH_CALDAV
  new TCalDavPanel(App, this);  // the linked resources sync while the window is open
#endif
  FHistory->OnStep = [this](const TChangeHistory::TStep& Step) { StepDone(Step); };
  Days.OnDeleteAppt = [this](TObject*) { DeleteSelected(); };
  Days.OnInsertAppt = [this](TObject*) { InsertAppt(); };
  // Not inside the press: the dialog's own event loop must not run in the middle of the
  // view's gesture (the press's release would reach the dialog, the capture stay behind).
  Days.OnDblClick = [this](TObject*) {
    // The timer carries the ID and not the pointer: the appointment may be gone by the time the
    // timer fires, and FindAppt then returns null and no dialog opens.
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
    // The font of a selected appointment is put on the canvas first, because the two measurements
    // below depend on it.
    Canvas->SetFont(D.SelApptAttr()->Font());
    // Room for at least two lines and about eight characters, plus 6 pixels for the edges. With a
    // text height of 15 and a threshold of 1 line the height is 15 * 2 + 6 = 36; with "Bi" 14
    // pixels wide and a threshold below 8 the width is 7 * 8 + 6 = 62.
    const int Height = Canvas->TextHeight("Ay") * std::max(2, D.Thresholds()->EditHeight()) + 6;
    const int Width = (Canvas->TextWidth("Bi") / 2) * std::max(8, D.Thresholds()->EditWidth()) + 6;
    const TRect Area = D.GetDataAreaRect();
    // The box is only enlarged here, never made smaller, and it grows to the right and downwards.
    // The two lines after this push it back into the data area if it has grown beyond it.
    if (Bounds.Right - Bounds.Left < Width) Bounds.Right = Bounds.Left + Width;
    if (Bounds.Bottom - Bounds.Top < Height) Bounds.Bottom = Bounds.Top + Height;
    // Moves the box left until its right edge meets the area's, but not past the area's left edge.
    // With an area from 50 to 400 and a box from 360 to 440, the offset is max(50, 320) - 360 =
    // -40, and the box ends up at 320 to 400.
    if (Bounds.Right > Area.Right) OffsetRect(Bounds, std::max(Area.Left, Area.Right - (Bounds.Right - Bounds.Left)) - Bounds.Left, 0);
    if (Bounds.Bottom > Area.Bottom) OffsetRect(Bounds, 0, std::max(Area.Top, Area.Bottom - (Bounds.Bottom - Bounds.Top)) - Bounds.Top);
    // Both Bounds and Fail are references: clearing Fail tells the view to open the editor after
    // all, with the enlarged bounds.
    Fail = false;
  };
  Days.OnQuickEntry = [this](TObject*) { QuickEntryStarted(); };
  // Moving and sizing by keys (Ctrl+M, Ctrl+R), each step said in the status bar; the view
  // tells a screen reader the same.
  Days.SetKeyGestures(true);
  Days.OnKeyGesture = [this](TObject*, TKeyGestureStep Step, TKIRVAAppt* Appt) {
    KeyGestureStep(Step, Appt);
  };
  Days.OnKeyDown = [this](TObject*, TKey& Key, TShiftState Shift) {
    TKIRVADays& D = FApp.Days();
    // This only explains why nothing starts. Key is left unchanged, so the view still handles it,
    // and the shift state must be Ctrl alone: Ctrl+Shift+M brings no hint.
    if ((Key == TKey('M') || Key == TKey('R')) && Shift == TShiftState{ssCtrl} &&
        D.KeyGesture() == agsNormal && !D.SelAppt())
      statusBar()->showMessage(
          tr("Select an appointment first: Alt+Down and Alt+Up go from one to the next."), 8000);
  };
  // Return ends the typing; Shift+Return breaks the line.
  auto ReturnTaken = std::make_shared<bool>(false);
  // One Return arrives twice, as a key down and as a typed character, in two separate handlers.
  // They share ReturnTaken through a shared pointer, which also keeps the flag alive after the
  // constructor has returned. Each new key down clears it, so a leftover mark cannot swallow a
  // later Return.
  Days.Editor()->OnKeyDown = [this, ReturnTaken](TObject*, TKey& Key, TShiftState Shift) {
    *ReturnTaken = false;
    if (Key == VK_ESCAPE) {
      // Escape is not consumed, so the editor still gets it and closes itself. EditorClosed waits
      // for a zero timer, because it does nothing while the view still reports that it is editing.
      QTimer::singleShot(0, this, [this] { EditorClosed(true); });
    } else if ((Key == VK_RETURN) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) &&
               !Shift.Contains(ssCtrl)) {
      *ReturnTaken = true;
      // Return is consumed before the editing is finished, so that it does not also become a line
      // break in the text.
      Key = 0;
      FApp.Days().FinishEditAppt();
      QTimer::singleShot(0, this, [this] { EditorClosed(false); });
    }
  };
  Days.Editor()->OnKeyPress = [ReturnTaken](TObject*, char32_t& Key) {
    // Swallows the carriage return belonging to a Return that the key down handler already took.
    // One from Shift+Return finds the flag false and passes into the text.
    if (Key == U'\r' && std::exchange(*ReturnTaken, false)) Key = 0;
  };
  // Boxes the last step left overlapping another of their resource are framed in red.
  Days.OnDrawAppt = [this](TObject*, TCanvas* Canvas, TRect Rect, TKIRVAAppt* Appt, bool) {
    // Appointments are compared by ID and not by pointer, so the marks still hold if the server
    // has replaced the object since the check. A null appointment gets no frame.
    if (!Appt || std::none_of(FDoubleBooked.begin(), FDoubleBooked.end(),
                              [&](const std::string& ID) { return SameText(ID, Appt->ID()); }))
      return;
    Canvas->Brush()->SetColor(RGB(210, 30, 30));
    Canvas->Brush()->SetStyle(bsSolid);
    // Two frames, the second one pixel further in, make a border two pixels thick. Rect was passed
    // by value, so shrinking it does not affect the view's own rectangle.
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
  // The adapter existed before this window set OnError, so the problems it has already listed are
  // told here.
  for (const TStoreProblem& Problem : App.Adapter().Problems()) ShowMessage(Problem.Message, true);
  if (App.Store().ReadOnly())
    ShowMessage(tr("The database %1 is opened read-only (%2): changes cannot be made.")
                    .arg(QString::fromStdString(App.Store().Location()),
                         ShownMessage(App.Store().ReadOnlyReason())),
                false);
  // Tab goes round the panes: the resources, the tool bar's fields, the day view.
  QWidget::setTabOrder(FResources, FDate);
  QWidget::setTabOrder(FDate, FLayout);
  QWidget::setTabOrder(FLayout, FGranularity);
  QWidget::setTabOrder(FGranularity, FDaysHost);
  // F6 goes from pane to pane (the resources, the tool bar, the day view and any other
  // pane shown), Shift+F6 back.
  auto* NextPane = new QShortcut(QKeySequence(Qt::Key_F6), this);
  connect(NextPane, &QShortcut::activated, this, [this] { CyclePanes(1); });
  auto* PreviousPane = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
  connect(PreviousPane, &QShortcut::activated, this, [this] { CyclePanes(-1); });
  // The adapter writes refused changes again at growing intervals; the status bar follows
  // (in a zero timer: not inside the store call that changed the count).
  App.Adapter().OnPendingChanged = [this] { QTimer::singleShot(0, this, [this] { StoreStateChanged(); }); };
  App.Adapter().OnAllWritten = [this] {
    QTimer::singleShot(0, this, [this] {
      // What was changed meanwhile waited behind the kept changes: it follows them.
      FApp.Server().PostAppts();
      statusBar()->showMessage(tr("Everything is saved: the kept changes are written to %1.")
                                   .arg(QString::fromStdString(StoreDisplayName(FApp.Store()))),
                               8000);
      StoreStateChanged();
    });
  };
  // A size for the first start; RestoreView replaces it if a geometry was saved earlier.
  resize(1200, 800);
  RestoreView();
  SyncControls();
}

TSchedulerWindow::~TSchedulerWindow() {
  // The view is saved while the controls and the day view are still as the user left them; below
  // this the window is taken apart.
  SaveView();
  FMonth.reset();
  FApp.Days().OnFailEditor = nullptr;
  FApp.Days().OnQuickEntry = nullptr;
  FApp.Days().OnDrawAppt = nullptr;
  FApp.Days().OnDblClick = nullptr;
  FApp.Days().OnKeyGesture = nullptr;
  FApp.Days().OnAccessibleText = nullptr;
  FApp.Days().OnKeyDown = nullptr;
  FApp.Days().SetKeyGestures(false);
  FApp.Days().Editor()->OnKeyDown = nullptr;
  FApp.Days().Editor()->OnKeyPress = nullptr;
  // The commands refer to the history, so they go first. Swapping these two lines would leave
  // commands with a dangling reference.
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
    // Qt deletes child widgets together with their parent. Without a parent the host widget is
    // left out of that and stays with the day view it belongs to.
    FDaysHost->setParent(nullptr);
  }
  // The image list is a member and is destroyed after this body has run, so the server has to drop
  // its pointer to it now.
  FApp.Server().SetStateImages(nullptr);
}

void TSchedulerWindow::BuildToolBar() {
  QToolBar* Bar = addToolBar(tr("Navigation"));
  // saveState and restoreState recognise a tool bar by its object name. The name is therefore not
  // translated, and changing it would lose the position users have saved.
  Bar->setObjectName("navigation");
  Bar->setAccessibleName(tr("Navigation"));
  Bar->addAction(tr("Today"), [this] { ShowToday(); })->setToolTip(tr("Today (Ctrl+T)"));
  Bar->addAction(tr("< Previous"), [this] { Step(-1); })->setToolTip(tr("Previous (Ctrl+Left)"));
  Bar->addAction(tr("Next >"), [this] { Step(1); })->setToolTip(tr("Next (Ctrl+Right)"));
  FDate = new QDateEdit(this);
  FDate->setObjectName("date");
  FDate->setAccessibleName(tr("Date shown"));
  FDate->setCalendarPopup(true);
  FDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  connect(FDate, &QDateEdit::dateChanged, this, [this](const QDate& D) {
    // SyncControls sets the date itself, which emits dateChanged as well. Without the flag that
    // would call GotoDate and SyncControls again from within the synchronising.
    if (!FSyncing) {
      FApp.GotoDate(FromQDate(D));
      SyncControls();
    }
  });
  Bar->addWidget(FDate);
  Bar->addSeparator();
  FLayout = new QComboBox(this);
  FLayout->setObjectName("layout");
  FLayout->setAccessibleName(tr("Layout"));
  // The order of the two entries is a rule: index 0 is side by side and 1 is the week, both in the
  // handler below and in SyncControls.
  FLayout->addItem(tr("Resources side by side"));
  FLayout->addItem(tr("One resource across a week"));
  connect(FLayout, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FSyncing) SetWeekLayout(I == 1);
  });
  Bar->addWidget(FLayout);
  FGranularity = new QComboBox(this);
  FGranularity->setObjectName("granularity");
  FGranularity->setAccessibleName(tr("Minutes per row"));
  // The minutes travel as item data beside the translated text, so that neither the handler nor
  // SyncControls has to read a number out of the text.
  for (int G : TSchedulerApp::Granularities) FGranularity->addItem(tr("%1 min").arg(G), G);
  connect(FGranularity, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FSyncing) SetGranularity(FGranularity->itemData(I).toInt());
  });
  Bar->addWidget(FGranularity);
  Bar->addSeparator();
  // An action group is exclusive by default: checking Day unchecks Month, and the other way round.
  auto* Views = new QActionGroup(this);
  FDayAction = Bar->addAction(tr("Day"), [this] { SetMonthView(false); });
  FMonthAction = Bar->addAction(tr("Month"), [this] { SetMonthView(true); });
  for (QAction* A : {FDayAction, FMonthAction}) {
    A->setCheckable(true);
    Views->addAction(A);
  }
  FDayAction->setChecked(true);
  FDayAction->setToolTip(tr("The day view (Ctrl+1, Ctrl+2)"));
  FMonthAction->setToolTip(tr("The month of the chosen day (Ctrl+4)"));
}

void TSchedulerWindow::BuildResources() {
  auto* Dock = new QDockWidget(tr("Resources"), this);
  Dock->setObjectName("resources");
  // Movable is the only feature given, so the dock can be neither closed nor floated, and the
  // resource list stays within reach.
  Dock->setFeatures(QDockWidget::DockWidgetMovable);
  FResources = new QListWidget(Dock);
  FResources->setObjectName("resource-list");
  FResources->setAccessibleName(tr("Resources"));
  for (const TStoredResource& R : FApp.Resources()) {
    auto* Item = new QListWidgetItem(QString::fromStdString(R.Name), FResources);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    // The boxes are ticked before itemChanged is connected, so filling the list does not report
    // the resources to the app as changed by the user.
    Item->setCheckState(R.Shown ? Qt::Checked : Qt::Unchecked);
  }
  connect(FResources, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    // itemChanged is emitted for changes of an item's text or icon too, not only of its check
    // mark. Code that changes items itself sets FSyncing so that it is not taken for a click.
    if (FSyncing) return;
    FApp.SetResourceShown(Item->text().toStdString(), Item->checkState() == Qt::Checked);
    FollowResources();
    SyncControls();
  });
  connect(FResources, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* Item) {
    // Choosing a resource matters in the week layout, which shows one resource at a time. Side by
    // side, the current item changes nothing in the view.
    if (!FSyncing && Item && FApp.ShowingWeek()) {
      FApp.ShowWeek(Item->text().toStdString(), FApp.ChosenDate());
      SyncControls();
    }
  });
  // A resource's own rule: no overlapping appointments (kept in the store, for every desk).
  FResources->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FResources, &QListWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    QListWidgetItem* Item = FResources->itemAt(At);
    // A right click below the last item hits no item, and there is then no resource the menu could
    // be about.
    if (!Item) return;
    QMenu Menu(this);
    Menu.setObjectName("resource-menu");
    QAction* Rule = Menu.addAction(tr("No overlapping appointments"));
    Rule->setCheckable(true);
    const std::string Name = Item->text().toStdString();
    Rule->setChecked(FApp.Store().ForbidsOverlaps(Name));
    Rule->setEnabled(!FApp.Store().ReadOnly());
    QAction* Colour = Menu.addAction("Colour...");
    QAction* NoColour = Menu.addAction("No colour");
    // clDefault stands for a resource without a colour of its own, both here and when "No colour"
    // is chosen below.
    NoColour->setEnabled(FApp.ResourceColor(Name) != clDefault);
    QAction* Chosen = Menu.exec(FResources->viewport()->mapToGlobal(At));
    // exec returns null when the menu is dismissed, which equals none of the three actions, so
    // nothing happens. Rule is checkable and has already been toggled when exec returns, so
    // isChecked gives the new state, not the old one.
    if (Chosen == Rule) SetOverlapRule(Name, Rule->isChecked());
    else if (Chosen == Colour) ChooseResourceColor(Name);
    else if (Chosen == NoColour) SetResourceColor(Name, clDefault);
  });
  Dock->setWidget(FResources);
  addDockWidget(Qt::LeftDockWidgetArea, Dock);
  PaintResourceSwatches();
}

// Sets the rule that CheckDoubleBooking later reads through ForbidsOverlaps. Appointments that
// overlap already are not looked at here; the rule takes effect on the next step that touches the
// resource. A store that refuses throws, and the message goes to the status bar without a dialog.
void TSchedulerWindow::SetOverlapRule(const std::string& Resource, bool Forbid) {
  try {
    FApp.Store().SetForbidsOverlaps(Resource, Forbid);
    const QString Name = QString::fromStdString(Resource);
    statusBar()->showMessage(Forbid ? tr("%1 takes no overlapping appointments from now on.").arg(Name)
                                    : tr("%1 takes overlapping appointments again.").arg(Name),
                             6000);
  } catch (const std::exception& E) {
    ShowMessage(E.what(), false);
  }
}

// The table is text only and binds nothing. The keys themselves are set in BuildMenus, in the
// constructor's shortcuts and handlers and in the view, so a key changed there has to be changed
// here as well.
QString TSchedulerWindow::KeyList() {
  // Key names stay as the keyboard writes them; what they do is translated.
  const auto Head = [](const QString& Text) { return "<tr><td colspan=2><b>" + Text + "</b></td></tr>"; };
  const auto Row = [](const QString& Keys, const QString& What) {
    return "<tr><td>" + Keys + "</td><td>" + What + "</td></tr>";
  };
  return "<table>" +
         Head(tr("In the day view")) +
         Row(tr("Arrow keys"), tr("move the focused cell; with Shift, extend the selection")) +
         Row("Page Up, Page Down, Home, End", tr("scroll by a page, to the day's start or end")) +
         Row("Ctrl+Left, Ctrl+Right", tr("previous, next day (week across a week)")) +
         Row(tr("Typing a letter"), tr("a new appointment over the selected cells, its text typed in place")) +
         Row("Return", tr("ends the typing (Shift+Return breaks the line)")) +
         Row("Escape", tr("cancels the typing; a new appointment is not made")) +
         Row("Alt+Return", tr("edits the selected appointment's text in place")) +
         Row("Insert", tr("a new appointment over the selection, with its details")) +
         Row("Delete", tr("deletes the selected appointment (after asking)")) +
         Row("Ctrl+Insert, Ctrl+Delete", tr("finer, coarser rows")) +
         Row("Alt+Down, Alt+Up", tr("selects the next, previous appointment")) +
         Row("Alt+Left, Alt+Right", tr("selects the first appointment of the previous, next column")) +
         Row("Ctrl+M", tr("moves the selected appointment: arrow keys by a row or a column, Return drops it, Ctrl+Return shares it with the resource, Escape cancels")) +
         Row("Ctrl+R", tr("changes its end: Up, Down by a row, Return keeps it, Escape cancels")) +
         Row(tr("Double click"), tr("the appointment's details")) +
         Row(tr("Drag by the top edge"), tr("move (with Ctrl: share with another resource)")) +
         Row(tr("Drag by the bottom edge"), tr("change the end")) +
         Head(tr("In the month view")) +
         Row(tr("Arrow keys"), tr("the day before, after, a week before, after")) +
         Row("Page Up, Page Down", tr("the month before, after (with Ctrl: the year)")) +
         Row("Home, End", tr("the week's first, last day (with Ctrl: the month's)")) +
         Row(tr("Return, double click"), tr("the day in the day view")) +
         Row(tr("Drag an appointment"), tr("move it to another day at the same times (with Ctrl: copy it)")) +
         Head(tr("Everywhere")) +
         Row("Tab, Shift+Tab", tr("the next, previous field: resources, tool bar, day view")) +
         Row("F6, Shift+F6", tr("the next, previous pane")) +
         Row("Ctrl+Z, Ctrl+Shift+Z", tr("undo, redo")) +
         Row("Ctrl+T", tr("today")) +
         Row("Ctrl+F", tr("find appointments across the store")) +
         Row("Ctrl+G", tr("the agenda: the coming days as a list")) +
         Row("Ctrl+1, Ctrl+2", tr("resources side by side, one resource across a week")) +
         Row("Ctrl+4", tr("the month view")) +
         Row("Ctrl+D", tr("details of the selected appointment")) +
         Row("Ctrl+S", tr("save now")) +
         Row("Ctrl+P", tr("print")) +
         Row("Ctrl+Q", tr("quit")) +
         Row("F1", tr("this list")) +
         "</table>";
}

void TSchedulerWindow::BuildMenus() {
  // Keys the day view handles itself are shown in the menu, not taken by it: a shortcut
  // would take Delete or Escape from the in-place editor and the view's own key table.
  // The key as the platform writes it in the user's language ("Strg+M").
  auto ViewKey = [](const QString& Text, const QKeySequence& Key) {
    // Qt shows what follows a tab in an action's text in the shortcut column of the menu, without
    // registering a shortcut for it.
    return Text + "\t" + Key.toString(QKeySequence::NativeText);
  };
  QMenu* File = menuBar()->addMenu(tr("&File"));
  File->setObjectName("file-menu");  // found by the parts that add to it, whatever the language
  File->addAction(tr("&Print..."), QKeySequence::Print, [this] { Print(); });
  File->addAction(tr("Print pre&view..."), [this] { PrintPreview(); });
  File->addSeparator();
  File->addAction(tr("Export as &PDF..."), [this] {
    const QString Name = QFileDialog::getSaveFileName(this, tr("Export as PDF"), "schedule.pdf",
                                                      tr("PDF files (*.pdf)"));
    // The file dialogs return an empty name when cancelled, and then nothing is exported.
    if (!Name.isEmpty()) ExportPdf(Name.toStdString());
  });
  File->addAction(tr("Export as &EMF pages..."), [this] {
    const QString Name = QFileDialog::getSaveFileName(this, tr("Export as EMF pages"), "schedule.emf",
                                                      tr("Enhanced metafiles (*.emf)"));
    if (Name.isEmpty()) return;
    std::string Stem = Name.toStdString();
    // The ending comes off because the pages get an ending of their own behind a number:
    // "schedule.emf" becomes the stem "schedule". A name that is nothing but ".emf" keeps it, so
    // the stem is never empty.
    if (Stem.size() > 4 && Stem.substr(Stem.size() - 4) == ".emf") Stem.resize(Stem.size() - 4);
    ExportEmf(Stem);
  });
  File->addSeparator();
  File->addSeparator();
  File->addAction(tr("&Import calendar..."), [this] {
    const QString Name = QFileDialog::getOpenFileName(this, tr("Import calendar"), QString(),
                                                      tr("iCalendar files (*.ics);;All files (*)"));
    if (!Name.isEmpty()) ImportCalendar(Name.toStdString());
  });
  File->addAction(tr("Export &calendar..."), [this] {
    const QString Name = QFileDialog::getSaveFileName(this, tr("Export calendar"), "schedule.ics",
                                                      tr("iCalendar files (*.ics)"));
    if (Name.isEmpty()) return;
    // Yes exports the days shown, No everything, and Cancel writes no file. No is the default
    // button, so pressing Return exports the whole calendar.
    const auto Answer = QMessageBox::question(this, tr("Export calendar"), tr("Export only the days shown?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::No);
    if (Answer != QMessageBox::Cancel) ExportCalendar(Name.toStdString(), Answer == QMessageBox::Yes);
  });
  File->addSeparator();
  File->addAction(tr("&Save now"), QKeySequence::Save, [this] {
    // Changes that the store still refuses after this remain pending, and the status text written
    // next shows their number.
    FApp.SaveAll();
    StoreStateChanged();
  });
  File->addAction(tr("&Quit"), QKeySequence::Quit, [this] { close(); });

  QMenu* Edit = menuBar()->addMenu(tr("&Edit"));
  QAction* UndoAction = Edit->addAction(tr("&Undo"), QKeySequence::Undo, [this] { Undo(); });
  QAction* RedoAction = Edit->addAction(tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { Redo(); });
  // QUndoStack signals only when the state changes. The stack is empty now and would send nothing,
  // so both actions are disabled by hand at the start.
  UndoAction->setEnabled(false);
  RedoAction->setEnabled(false);
  connect(FUndo, &QUndoStack::canUndoChanged, UndoAction, &QAction::setEnabled);
  connect(FUndo, &QUndoStack::canRedoChanged, RedoAction, &QAction::setEnabled);
  connect(FUndo, &QUndoStack::undoTextChanged, UndoAction, [UndoAction](const QString& T) {
    UndoAction->setText(T.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(T));
  });
  connect(FUndo, &QUndoStack::redoTextChanged, RedoAction, [RedoAction](const QString& T) {
    RedoAction->setText(T.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(T));
  });
  Edit->addSeparator();
  Edit->addAction(ViewKey(tr("&New appointment..."), QKeySequence(Qt::Key_Insert)), [this] { InsertAppt(); });
  Edit->addAction(tr("&Details..."), QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
    if (TKIRVAAppt* Appt = FApp.Days().SelAppt()) EditDetails(Appt);
  });
  Edit->addAction(ViewKey(tr("Edit &text"), QKeySequence(Qt::ALT | Qt::Key_Return)), [this] {
    TKIRVADays& D = FApp.Days();
    // Editing in place needs a column to put the editor in, and a negative FocusedCol means that
    // there is none.
    if (D.SelAppt() && D.FocusedCol() >= 0) D.EditAppt(D.FocusedCol(), D.SelAppt());
  });
  Edit->addAction(ViewKey(tr("&Move by keys"), QKeySequence(Qt::CTRL | Qt::Key_M)), [this] { StartKeyGesture(agsMoveAppt); });
  Edit->addAction(ViewKey(tr("Change the &end by keys"), QKeySequence(Qt::CTRL | Qt::Key_R)), [this] { StartKeyGesture(agsSizeAppt); });
  Edit->addAction(ViewKey(tr("De&lete"), QKeySequence(Qt::Key_Delete)), [this] { DeleteSelected(); });
  Edit->addAction(ViewKey(tr("&Cancel typing"), QKeySequence(Qt::Key_Escape)), [this] {
    if (FApp.Days().Editing()) {
      // The editor is marked as cancelled before it is hidden, so the mark is already there when
      // the closing happens. EditorClosed then removes the appointment if it was only just being
      // made.
      FApp.Days().Editor()->SetCancelled(true);
      FApp.Days().Editor()->SetVisible(false);
      EditorClosed(true);
    }
  });

  QMenu* View = menuBar()->addMenu(tr("&View"));
  View->addAction(tr("&Today"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { ShowToday(); });
  View->addAction(tr("&Find..."), QKeySequence::Find, [this] { StartSearch(); });
  View->addAction(tr("&Agenda"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { ShowAgenda(); });
  View->addAction(ViewKey(tr("&Previous"), QKeySequence(Qt::CTRL | Qt::Key_Left)), [this] { Step(-1); });
  View->addAction(ViewKey(tr("&Next"), QKeySequence(Qt::CTRL | Qt::Key_Right)), [this] { Step(1); });
  View->addSeparator();
  View->addAction(tr("Resources &side by side"), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { SetWeekLayout(false); });
  View->addAction(tr("One resource across a &week"), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { SetWeekLayout(true); });
  View->addAction(tr("&Month"), QKeySequence(Qt::CTRL | Qt::Key_4), [this] { SetMonthView(true); });
  QMenu* Rows = View->addMenu(tr("&Minutes per row"));
  for (int G : TSchedulerApp::Granularities)
    Rows->addAction(tr("%n minutes", nullptr, G), [this, G] { SetGranularity(G); });
  View->addAction(ViewKey(tr("&Finer rows"), QKeySequence(Qt::CTRL | Qt::Key_Insert)), [this] {
    const int G = FApp.Days().Granularity();
    // The list is walked backwards to find the largest step below the present one, which relies on
    // Granularities being in ascending order. With entries of 10, 15 and 30 and rows of 30
    // minutes, this finds 15. At the finest step nothing happens.
    for (auto It = std::rbegin(TSchedulerApp::Granularities); It != std::rend(TSchedulerApp::Granularities); ++It)
      if (*It < G) return SetGranularity(*It);
  });
  View->addAction(ViewKey(tr("&Coarser rows"), QKeySequence(Qt::CTRL | Qt::Key_Delete)), [this] {
    const int G = FApp.Days().Granularity();
    // The counterpart going forwards: the first entry greater than the present one is the next
    // coarser step, and at the coarsest nothing happens.
    for (int Each : TSchedulerApp::Granularities)
      if (Each > G) return SetGranularity(Each);
  });

  QMenu* Help = menuBar()->addMenu(tr("&Help"));
  Help->addAction(tr("&Keys"), QKeySequence::HelpContents, [this] {
    QMessageBox Box(QMessageBox::NoIcon, tr("Keys"), KeyList(), QMessageBox::Close, this);
    Box.setObjectName("keys");
    Box.exec();
  });
  Help->addAction(tr("&About KIRVA Scheduler"), [this] {
    QMessageBox::about(
        this, tr("About KIRVA Scheduler"),
        tr("<b>KIRVA Scheduler %1</b><p>A front desk's appointments per resource, on the KIRVA "
           "scheduling components.</p><p>MIT licence. Store: %2</p>")
            .arg(QString::fromStdString(TKIRVADays::VerStr()),
                 QString::fromStdString(StoreDisplayName(FApp.Store()))));
  });
}

// Puts the status text together from the range of days shown, the store's location and, if there
// are pending changes, their number, the time to the next attempt and the cause.
QString TSchedulerWindow::StoreStatus() const {
  TDate First = 0, Last = 0;
  FApp.ShownRange(First, Last);
  std::string Range = FormatDateTime("dddddd", First);
  if (Last != First) Range += " - " + FormatDateTime("ddddd", Last);
  const int Pending = FApp.Adapter().PendingCount();
  QString Saved;
  if (Pending) {
    const TStoreAdapter& A = FApp.Adapter();
    // Which delay counts depends on the connection: with one, the next attempt to write is
    // awaited, without one, the next attempt to connect. A delay of 0 means no time can be named,
    // and the text then gives the number alone.
    const unsigned Wait = A.Connected() ? A.RetryDelayMs() : A.ReconnectDelayMs();
    // Milliseconds are rounded up to whole seconds, so the promise is never too short: 1500 ms
    // gives 2499 / 1000 = 2 s, and 1000 ms gives exactly 1 s.
    Saved = "   |   " + (Wait ? tr("%1 unsaved, trying again within %2 s")
                                    .arg(Pending)
                                    .arg(static_cast<int>((Wait + 999) / 1000))
                              : tr("%1 unsaved").arg(Pending));
    if (const std::string Cause = A.PendingCause(); !Cause.empty()) Saved += " (" + ShownMessage(Cause) + ")";
  }
  const QString Where = QString::fromStdString(ShownLocation(FApp.Store().Location()));
  return QString::fromStdString(Range) + "   |   " +
         (FApp.Store().ReadOnly() ? tr("%1 (read-only)").arg(Where) : Where) + Saved;
}

// Carries the state in one direction, from the app and the day view into the controls. FSyncing is
// true meanwhile, so that the controls' change signals are not taken for the user's input and sent
// back. Whatever changes the date, the layout, the rows or the store's state should end with a
// call of this.
void TSchedulerWindow::SyncControls() {
  FSyncing = true;
  if (FMonth) {
    FMonth->Sync();
    // setChecked emits toggled but not triggered, and the actions' handlers hang on triggered, so
    // SetMonthView is not called from here.
    FDayAction->setChecked(!FMonth->Showing());
    FMonthAction->setChecked(FMonth->Showing());
  }
  FDate->setDate(ToQDate(FApp.ChosenDate()));
  FLayout->setCurrentIndex(FApp.ShowingWeek() ? 1 : 0);
  const int G = FApp.Days().Granularity();
  // Looks for the entry by its minutes. A row height that is not in the list leaves the box at its
  // previous entry.
  for (int I = 0; I < FGranularity->count(); ++I)
    if (FGranularity->itemData(I).toInt() == G) FGranularity->setCurrentIndex(I);
  FStoreLabel->setText(StoreStatus());
  FSyncing = false;
}

void TSchedulerWindow::StoreStateChanged() { SyncControls(); }

void TSchedulerWindow::BackToView() {
  // Without a window manager nothing gives the window back its activation after a dialog.
  if (!isActiveWindow()) activateWindow();
  // The focus is not moved while an appointment is being edited, as that would take it away from
  // the in-place editor.
  if (FDaysHost && FApp.Days().CanFocus() && !FApp.Days().Editing()) FApp.Days().SetFocus();
}

void TSchedulerWindow::ShowToday() {
  FApp.GotoDate(kirva::Date());
  SyncControls();
}

// Days counts steps, not always days: one step is a month in the month view, a week across a week,
// and a day side by side.
void TSchedulerWindow::Step(int Days) {
  if (ShowingMonth()) {
    int Y = 0, M = 0, D = 0;
    DecodeDate(FApp.ChosenDate(), Y, M, D);
    // Months are numbered through from year 0 so that the change of year comes out by itself. From
    // January 2024 one step forward is 2024 * 12 + 1 - 1 + 1 = 24289, which gives 2024 with
    // remainder 1, so February; one step back is 24287, which gives 2023 with remainder 11, so
    // December.
    const int Index = Y * 12 + M - 1 + Days;
    Y = Index / 12;
    M = Index % 12 + 1;
    // The day is cut to the length of the new month: from 31 January 2024 a step forward lands on
    // 29 February. The cut day becomes the chosen one, so a step back then goes to 29 January.
    FApp.GotoDate(EncodeDate(Y, M, std::min(D, DaysInAMonth(Y, M))));
    SyncControls();
    return;
  }
  FApp.GotoDate(FApp.ChosenDate() + (FApp.ShowingWeek() ? 7 * Days : Days));
  SyncControls();
}

// Also usable while there is no month pane, before the constructor has made it or after the
// destructor has released it; the answer is then false.
bool TSchedulerWindow::ShowingMonth() const { return FMonth && FMonth->Showing(); }

void TSchedulerWindow::SetMonthView(bool Month) {
  FMonth->Show(Month);
  SyncControls();
}

void TSchedulerWindow::SetWeekLayout(bool Week) {
  if (ShowingMonth()) FMonth->Show(false);
  if (Week) {
    std::string Name;
    // A week belongs to a single resource: the current one of the list is taken, otherwise the
    // first one shown. If neither exists there is no week to show, and the method ends here.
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

// Runs when the window closes and again in the destructor; the second run just overwrites the same
// keys. The keys and their types must match what RestoreView reads.
void TSchedulerWindow::SaveView() {
  QSettings S;
  S.setValue("view/week", FApp.ShowingWeek());
  // The resource is written only in the week layout. An older name may remain in the settings
  // otherwise, but RestoreView reads it only when view/week is true.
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
  // A number that is not among the offered steps, for instance from settings edited by hand, is
  // passed over and the view keeps its row height.
  if (std::find(std::begin(TSchedulerApp::Granularities), std::end(TSchedulerApp::Granularities), G) !=
      std::end(TSchedulerApp::Granularities))
    FApp.Days().SetGranularity(G);
  if (S.value("view/week", false).toBool()) {
    const std::string Name = S.value("view/weekResource").toString().toStdString();
    const auto& All = FApp.Resources();
    // The saved resource may have been removed or renamed since. It is then not shown by name, and
    // SetWeekLayout chooses a resource that exists.
    const bool Known = std::any_of(All.begin(), All.end(), [&](const TStoredResource& R) { return SameText(R.Name, Name); });
    if (Known) {
      FApp.ShowWeek(Name, FApp.ChosenDate());
      for (int I = 0; I < FResources->count(); ++I)
        if (SameText(FResources->item(I)->text().toStdString(), Name)) {
          // Selecting the row emits currentItemChanged, whose handler would call ShowWeek a second
          // time for the week that has just been shown.
          FSyncing = true;
          FResources->setCurrentRow(I);
          FSyncing = false;
        }
    } else {
      SetWeekLayout(true);
    }
  }
}

// ---- the keyboard -------------------------------------------------------------------------

void TSchedulerWindow::StartKeyGesture(TKIRVADaysState What) {
  TKIRVADays& D = FApp.Days();
  // The view needs the keyboard focus, since the arrow keys, Return and Escape that steer the
  // gesture have to arrive there. Coming from the menu, it may not have it.
  if (D.CanFocus() && !D.Focused()) D.SetFocus();
  if (!D.SelAppt()) {
    statusBar()->showMessage(
        tr("Select an appointment first: Alt+Down and Alt+Up go from one to the next."), 8000);
    return;
  }
  D.BeginKeyGesture(What);
}

// Turns the stages of a keyboard gesture into status texts. The text last shown is kept in
// FGestureMessage, so that the drop can recognise it.
void TSchedulerWindow::KeyGestureStep(TKeyGestureStep Step, TKIRVAAppt* Appt) {
  TKIRVADays& D = FApp.Days();
  const QString Name = QString::fromStdString(Appt ? Appt->Description() : std::string());
  QString Text;
  switch (Step) {
    case kgsBegin:
      Text = D.KeyGesture() == agsMoveAppt
                 ? tr("Moving \"%1\": the arrow keys move it, Return drops it, Ctrl+Return "
                      "shares it with the resource, Escape cancels.").arg(Name)
                 : tr("Changing the end of \"%1\": Up and Down move it by a row, Return "
                      "keeps it, Escape cancels.").arg(Name);
      break;
    case kgsStep:
    case kgsEdge: {
      TDateTime Start = 0, End = 0;
      std::string Resource;
      // Without a span from the view there is nothing to report, and the previous message stays.
      if (!D.KeyGestureSpan(Start, End, Resource)) return;
      // The weekday of the end appears only if it differs from that of the start, as in "Mon 09:00
      // - 10:00" against "Mon 22:00 - Tue 01:00".
      const QString When = QString::fromStdString(
          FormatDateTime("ddd t", Start) + " - " +
          (Trunc(End) == Trunc(Start) ? FormatDateTime("t", End) : FormatDateTime("ddd t", End)));
      const QString Place = QString::fromStdString(Resource);
      if (D.KeyGesture() == agsMoveAppt)
        Text = Step == kgsEdge ? tr("Move \"%1\" to %2, %3 (no further).").arg(Name, When, Place)
                               : tr("Move \"%1\" to %2, %3.").arg(Name, When, Place);
      else
        Text = Step == kgsEdge ? tr("\"%1\" from %2 (no further).").arg(Name, When)
                               : tr("\"%1\" from %2.").arg(Name, When);
      break;
    }
    case kgsCancel:
      Text = tr("Cancelled: \"%1\" stays as it was.").arg(Name);
      break;
    case kgsDrop:
      // What the drop made of it (a double booking, a refusal) is said by the step itself.
      if (statusBar()->currentMessage() == FGestureMessage) statusBar()->clearMessage();
      FGestureMessage.clear();
      return;
  }
  FGestureMessage = Text;
  statusBar()->showMessage(FGestureMessage);
}

void TSchedulerWindow::CyclePanes(int Direction) {
  // The panes in their order on the screen: the docks (the resources first), the tool bar,
  // the day view; only those shown.
  std::vector<QWidget*> Panes;
  for (QDockWidget* Dock : findChildren<QDockWidget*>())
    if (Dock->isVisible() && Dock->widget()) Panes.push_back(Dock->widget());
  for (QToolBar* Bar : findChildren<QToolBar*>())
    if (Bar->isVisible()) Panes.push_back(Bar);
  Panes.push_back(FDaysHost);
  const QWidget* Focus = QApplication::focusWidget();
  int Current = -1;
  // The focus usually lies in a field inside the pane and not on the pane itself, hence the test
  // for an ancestor. Current stays -1 if the focus is in none of the panes.
  for (int I = 0; I < static_cast<int>(Panes.size()); ++I)
    if (Focus && (Panes[I] == Focus || Panes[I]->isAncestorOf(Focus))) Current = I;
  const int Count = static_cast<int>(Panes.size());
  // Count is added before the remainder is taken, because % keeps the sign in C++: with three
  // panes, going back from pane 0 gives (0 - 1 + 3) % 3 = 2. If no pane has the focus, F6 starts
  // at the first and Shift+F6 at the last.
  const int Next = Current < 0 ? (Direction > 0 ? 0 : Count - 1) : (Current + Direction + Count) % Count;
  QWidget* Pane = Panes[static_cast<std::size_t>(Next)];
  if (Pane == FDaysHost) {
    BackToView();
    return;
  }
  // A tool bar takes no focus itself: its first field that does.
  QWidget* Target = Pane;
  // Looks for the first visible, enabled child that Tab can reach. If there is none, Target
  // remains the pane itself.
  if (Pane->focusPolicy() == Qt::NoFocus || qobject_cast<QToolBar*>(Pane))
    for (QWidget* Child : Pane->findChildren<QWidget*>())
      if (Child->isVisible() && Child->isEnabled() && Child->focusPolicy() & Qt::TabFocus) {
        Target = Child;
        break;
      }
  Target->setFocus(Qt::ShortcutFocusReason);
}

// ---- undo, redo, double booking ---------------------------------------------------------

void TSchedulerWindow::StepDone(const TChangeHistory::TStep& Step) {
  // The history reports a step after it was made, so the appointments already stand at their new
  // times when the overlaps are looked up. An empty text means that the step is allowed; otherwise
  // it names the conflict, and the step has to be applied backwards.
  if (const std::string Forbidden = CheckDoubleBooking(Step); !Forbidden.empty()) {
    // The resource takes no overlaps: the step is taken back at once (no step to undo or
    // redo), and said.
    try {
      FHistory->Apply(Step, true);
    } catch (const std::exception& E) {
      ShowMessage(tr("Not taken back: %1").arg(ShownMessage(E.what())), false);
    }
    // The boxes that overlapped have been moved back, so their red frames go as well.
    FDoubleBooked.clear();
    FApp.Days().Invalidate();
    // Shown after the check, this replaces the general double booking warning that
    // CheckDoubleBooking put in the bar. That one offers Ctrl+Z, and this step never reached the
    // undo stack.
    statusBar()->showMessage(QString::fromStdString(Forbidden), 15000);
    StoreStateChanged();
    return;
  }
  // The stack takes ownership of the command. Pushing also drops the steps that could have been
  // redone, as QUndoStack always does.
  FUndo->push(new TStepCommand(*FHistory, Step, StepText(Step)));
  StoreStateChanged();
}

void TSchedulerWindow::Undo() { UndoOrRedo(true); }
void TSchedulerWindow::Redo() { UndoOrRedo(false); }

void TSchedulerWindow::UndoOrRedo(bool Undo) {
  // The history is closed before the stack is asked. Should closing report a step through OnStep,
  // StepDone pushes it first, and it is then the one to be undone.
  FHistory->Close();
  if (Undo ? !FUndo->canUndo() : !FUndo->canRedo()) return;
  // index() is the position of the next command to redo. With three commands and an index of 2,
  // undo takes command 1 and redo takes command 2. The cast relies on the stack holding nothing
  // but TStepCommand.
  const auto* Cmd =
      static_cast<const TStepCommand*>(FUndo->command(FUndo->index() - (Undo ? 1 : 0)));
  const QString Not = Undo ? tr("Not undone: %1") : tr("Not redone: %1");
  // A step over a change made since (here or on another desk) would overwrite it.
  if (const std::string Why = FHistory->Check(Cmd->Step(), Undo); !Why.empty()) {
    ShowMessage(Not.arg(ShownMessage(Why) + "."), false);
    return;
  }
  const QString Text = Cmd->text();
  try {
    // A failing step throws out of the stack and ends in the message below; the "Undone" text is
    // shown only when the call has come back normally.
    Undo ? FUndo->undo() : FUndo->redo();
    statusBar()->showMessage((Undo ? tr("Undone: %1") : tr("Redone: %1")).arg(Text), 6000);
  } catch (const std::exception& E) {
    ShowMessage(Not.arg(ShownMessage(E.what())), false);
  }
  // After an undo the frames of the last step no longer apply. A redo can bring an overlap back,
  // so the step is checked afresh and the boxes are marked again.
  if (Undo) {
    FDoubleBooked.clear();
    FApp.Days().Invalidate();
  } else {
    CheckDoubleBooking(Cmd->Step());
  }
  StoreStateChanged();
}

// Goes through each changed appointment, the resources it is on and the days it touches, and asks
// the schedule for conflicts. IDs of overlapping boxes are collected in FDoubleBooked for the
// drawing, and the first overlap is said as a warning. The result is empty unless a resource that
// forbids overlaps is hit.
std::string TSchedulerWindow::CheckDoubleBooking(const TChangeHistory::TStep& Step) {
  FDoubleBooked.clear();
  std::string Said, Forbidden;
  for (const TChangeHistory::TChange& C : Step) {
    // A deleted appointment has no After and cannot overlap anything.
    if (!C.After) continue;
    TKIRVAAppt* Appt = FApp.Server().FindAppt(C.ID);
    if (!Appt) continue;
    for (int N = 0; N < Appt->ScheduleCount(); ++N) {
      const std::string Name = Appt->GetSchedule(N);
      // Both ends are included: an appointment from Monday 22:00 to Tuesday 01:00 is checked in
      // Monday's schedule and in Tuesday's.
      for (TDate Day = Trunc(Appt->StartDate()); Day <= Trunc(Appt->EndDate()); Day += 1) {
        TKIRVASched* Sched = FApp.Server().FindSchedule(Name, Day);
        if (!Sched || !Sched->ApptHasConflicts(Appt)) continue;
        for (TKIRVAAppt* Other : Sched->EnumConflicts(Appt)) {
          if (Other == Appt) continue;
          // Both sides of the overlap are marked. The search beforehand keeps an ID from being
          // added again when two appointments meet on several resources or days.
          for (const std::string& ID : {Appt->ID(), Other->ID()})
            if (std::none_of(FDoubleBooked.begin(), FDoubleBooked.end(),
                             [&](const std::string& Each) { return SameText(Each, ID); }))
              FDoubleBooked.push_back(ID);
          // Only the first overlap is put into words, the rest show by their frames. The time
          // named is the later of the two starts, where the overlap begins: for 9:00 to 10:00 and
          // 9:30 to 11:00 it is 9:30.
          if (Said.empty())
            Said = tr("Double booking: \"%1\" overlaps \"%2\" in %3 (%4). Ctrl+Z undoes it.")
                       .arg(QString::fromStdString(Appt->Description()),
                            QString::fromStdString(Other->Description()), QString::fromStdString(Name),
                            QString::fromStdString(FormatDateTime(
                                "ddddd t", std::max(Appt->StartDateTime(), Other->StartDateTime()))))
                       .toStdString();
          if (Forbidden.empty() && FApp.Store().ForbidsOverlaps(Name))
            Forbidden = tr("%1 takes no overlapping appointments: \"%2\" would overlap \"%3\", so "
                           "the change is taken back.")
                            .arg(QString::fromStdString(Name), QString::fromStdString(Appt->Description()),
                                 QString::fromStdString(Other->Description()))
                            .toStdString();
        }
      }
    }
  }
  // A warning, not an error: the status bar says it, the boxes show it.
  if (!Said.empty()) statusBar()->showMessage(QString::fromStdString(Said), 15000);
  // Repainted even without a conflict, because frames of an earlier step may have to disappear.
  FApp.Days().Invalidate();
  return Forbidden;
}

// ---- quick entry ------------------------------------------------------------------------

void TSchedulerWindow::QuickEntryStarted() {
  TKIRVAAppt* Appt = FApp.Days().SelAppt();
  if (!Appt) return;
  // A remembered ID means that a new appointment is being typed. EditorClosed takes it out again
  // and also releases the history, which is held from here on.
  FNewApptID = Appt->ID();
  // Its making and its text are one step.
  FHistory->Hold(true);
}

void TSchedulerWindow::EditorClosed(bool Cancelled) {
  if (FApp.Days().Editing()) return;  // another edit opened meanwhile
  // The ID is taken and cleared in one go. The end of the typing can be reported twice, by the
  // editor's key handler and by eventFilter, and the second call must not find the appointment
  // again.
  const std::string ID = std::exchange(FNewApptID, std::string());
  // Escape removes only an appointment made by this typing. In one that existed before, it ends
  // the edit and the appointment stays.
  if (Cancelled && !ID.empty()) RemoveNewAppt(ID);
  // Released after the removal, so that an abandoned appointment has already been forgotten when
  // the history goes on.
  FHistory->Hold(false);
  // While refused changes are waiting, nothing new is posted; the handler of OnAllWritten does
  // that once they have gone through.
  if (!FApp.Days().Editing() && FApp.Adapter().PendingCount() == 0) FApp.Server().PostAppts();
  StoreStateChanged();
}

void TSchedulerWindow::RemoveNewAppt(const std::string& ID) {
  if (TKIRVAAppt* Appt = FApp.Server().FindAppt(ID)) {
    // The selection is dropped first, so that the view does not point to an appointment about to
    // be deleted.
    if (FApp.Days().SelAppt() == Appt) FApp.Days().SetSelAppt(nullptr);
    FApp.Server().dbDeleteAppt(Appt);
    // The object may or may not still be in the server after the deletion. It is looked up again
    // by its ID, since the old pointer can no longer be relied on.
    if (TKIRVAAppt* Still = FApp.Server().FindAppt(ID)) delete Still;
  }
  FHistory->Forget(ID);
  statusBar()->showMessage(tr("Cancelled: the new appointment is not made."), 4000);
}

void TSchedulerWindow::ShowMessage(const std::string& Message, bool Dialog) {
  ShowMessage(ShownMessage(Message), Dialog);
}

// This overload is needed for E.what(): a const char* converts to std::string and to QString
// equally well, and the call would be ambiguous without it.
void TSchedulerWindow::ShowMessage(const char* Message, bool Dialog) {
  ShowMessage(ShownMessage(Message), Dialog);
}

void TSchedulerWindow::ShowMessage(const QString& Message, bool Dialog) {
  // The message is kept here as well, whether or not a dialog follows.
  FShownMessages.push_back(Message.toStdString());
  statusBar()->showMessage(Message, 15000);
  SyncControls();
  // With FQuiet set no dialog is opened, and the status bar and the list of messages are all that
  // is left of it.
  if (!Dialog || FQuiet) return;
  // Not from inside the event that failed (a drop, a key): the dialog's own event loop
  // must not run in the middle of the view's gesture.
  QTimer::singleShot(0, this, [this, Message] {
    if (FDialogOpen) return;  // one at a time; the status bar keeps the rest
    // The flag is needed because the message box runs an event loop of its own, in which the
    // timers of further messages fire while it is still open.
    FDialogOpen = true;
    QMessageBox::warning(this, tr("KIRVA Scheduler"), Message);
    FDialogOpen = false;
  });
}

void TSchedulerWindow::DeleteSelected() {
  TKIRVAAppt* Appt = FApp.Days().SelAppt();
  if (!Appt || FApp.Store().ReadOnly()) return;
  const std::string ID = Appt->ID();
  const QString Text = tr("Delete the appointment \"%1\" (%2)?")
                           .arg(QString::fromStdString(Appt->Description()),
                                QString::fromStdString(FormatDateTime("ddddd t", Appt->StartDateTime())));
  const bool Yes = QMessageBox::question(this, tr("Delete appointment"), Text) == QMessageBox::Yes;
  // Comes before the answer is looked at, so that the day view has the keyboard again after a No
  // as well.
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
  // X is the column and Y the row. Both corners belong to the selection, which is why the loops
  // and the end time below include the last one.
  const TPoint S = D.GetSelStart(), E = D.GetSelEnd();
  const TKIRVADaysCol* First = D.Cols()->Items(S.X);
  const TKIRVADaysCol* Last = D.Cols()->Items(E.X);
  // Side by side the selection is one time on several resources; across a week it runs
  // from the first selected day and row to the last.
  const bool Week = FApp.ShowingWeek();
  const TDate StartDate = Trunc(First->SchedDate());
  const TDate EndDate = Week ? Trunc(Last->SchedDate()) : StartDate;
  const TTime StartTime = D.RowToTime(S.Y);
  // The end is where the row after the last selected one begins. With 30 minute rows starting at
  // midnight, rows 4 and 5 give 02:00 to 03:00.
  const TTime EndTime = E.Y + 1 < D.RowCount() ? D.RowToTime(E.Y + 1) : 0;  // 0: the day's end
  std::vector<std::string> Names;
  // Across a week the columns are days of the same resource, so the first is enough. Side by side,
  // each selected column contributes its resource, and one that appears in two columns is taken
  // once.
  for (int C = S.X; C <= (Week ? S.X : E.X); ++C) {
    const std::string& Name = D.Cols()->Items(C)->SchedName();
    if (std::none_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, Name); }))
      Names.push_back(Name);
  }
  // The making and the details are one step; a cancelled one is none.
  FHistory->Close();
  FHistory->Hold(true);
  TKIRVAAppt* Appt = FApp.Server().dbNewAppt("");
  // From here on the appointment is found again by this ID, because the dialog runs an event loop
  // in which the object may disappear.
  const std::string ID = Appt->ID();
  try {
    Appt->SetStartEnd(StartDate, StartTime, EndDate, EndTime);
  } catch (const Exception& Error) {
    // The same clearing up as after a cancelled dialog: the appointment goes, the history forgets
    // it, and only then is the hold released. A hold left in place would stay on for the steps
    // that follow.
    FApp.Server().dbDeleteAppt(Appt);
    FHistory->Forget(ID);
    FHistory->Hold(false);
    ShowMessage(Error.Message(), true);
    return;
  }
  // Belonging to no schedule yet, it would be the cache's to free while the dialog is open.
  Appt->SetPersistent(true);
  // The appointment has no resources yet, so the names from the selection go along and are ticked
  // in the dialog.
  const bool Made = EditDetails(Appt, Names);
  if (TKIRVAAppt* Left = FApp.Server().FindAppt(ID)) {
    // The mark was only meant for the time of the dialog, so it is taken off whether the
    // appointment was made or not.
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

// Shows the details and writes them on OK. The result is true only if they were written; Cancel, a
// null pointer or an appointment that has vanished give false. Preset names the resources to tick
// in place of the appointment's own, as InsertAppt needs for a new one.
bool TSchedulerWindow::EditDetails(TKIRVAAppt* Appt, const std::vector<std::string>& Preset) {
  if (!Appt) return false;
  const std::string ID = Appt->ID();
  QDialog Dialog(this);
  Dialog.setWindowTitle(tr("Appointment"));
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
  // All day: the start and end are days, the times are the whole of them.
  auto* AllDay = new QCheckBox(tr("All day"), &Dialog);
  AllDay->setChecked(Appt->AllDay());
  // Changes only how the fields look. The times stay in the editors, so ticking "All day" and
  // unticking it again brings them back unchanged.
  const auto ShowAllDay = [Start, End](bool On) {
    for (auto* E : {Start, End})
      E->setDisplayFormat(On ? QLocale().dateFormat(QLocale::ShortFormat)
                             : QLocale().dateTimeFormat(QLocale::ShortFormat));
  };
  // Called once by hand, because toggled was not yet connected when the box got its first state.
  ShowAllDay(Appt->AllDay());
  connect(AllDay, &QCheckBox::toggled, &Dialog, ShowAllDay);
  auto* Alarm = new QCheckBox(tr("Remind me"), &Dialog);
  Alarm->setChecked(Appt->AlarmEnabled());
  auto* Advance = new QSpinBox(&Dialog);
  Advance->setRange(0, 24 * 60);
  Advance->setSuffix(tr(" min before"));
  Advance->setValue(Appt->AlarmAdvance());
  Advance->setAccessibleName(tr("Reminder time"));
  Start->setAccessibleName(tr("Start"));
  End->setAccessibleName(tr("End"));
  Description->setAccessibleName(tr("Description"));
  Resources->setAccessibleName(tr("Resources"));
  Form->addRow(tr("Start"), Start);
  Form->addRow(tr("End"), End);
  Form->addRow("", AllDay);
  Form->addRow(tr("Description"), Description);
  Form->addRow(tr("Resources"), Resources);
  Form->addRow(Alarm, Advance);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
  // With a read-only store the dialog can still be opened to look at the details, but not
  // confirmed.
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
  // Input that is not accepted leads back here with continue, and the same dialog opens again with
  // everything the user had entered.
  while (!Done && Dialog.exec() == QDialog::Accepted) {
    Appt = FApp.Server().FindAppt(ID);
    if (!Appt) return false;  // gone meanwhile (another view deleted it)
    const QDateTime S = Start->dateTime(), E = End->dateTime();
    TStringList Names;
    for (int I = 0; I < Resources->count(); ++I)
      if (Resources->item(I)->checkState() == Qt::Checked)
        Names.Add(Resources->item(I)->text().toStdString());
    if (Names.Count() == 0) {
      QMessageBox::warning(&Dialog, tr("Appointment"), tr("Choose at least one resource."));
      continue;
    }
    try {
      // The flag first: the post the new times make writes it with them.
      const bool WholeDays = AllDay->isChecked();
      Appt->SetAllDay(WholeDays);
      // A whole day runs from 00:00:00 to 23:59:59 on the last day, so the same date in both
      // fields makes a valid appointment of one day. The times still held in the editors are
      // ignored.
      if (WholeDays)
        Appt->SetStartEnd(FromQDate(S.date()), 0, FromQDate(E.date()), EncodeTime(23, 59, 59, 0));
      else
        Appt->SetStartEnd(FromQDate(S.date()), FromQTime(S.time()), FromQDate(E.date()),
                          FromQTime(E.time()));
    } catch (const Exception& Error) {
      QMessageBox::warning(&Dialog, tr("Appointment"),
                           tr("The end must come after the start (%1).").arg(ShownMessage(Error.Message())));
      continue;
    }
    // Text and reminder are set before the resources are assigned, so that the post made there
    // already contains them.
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
  // The work waits for a zero timer because the view has not yet handled the event itself at this
  // point. The event is passed on unchanged at the end.
  if (Watched == FDaysHost &&
      (T == QEvent::MouseButtonRelease || T == QEvent::KeyRelease || T == QEvent::FocusOut))
    QTimer::singleShot(0, this, [this] {
      // The typing can also end by a click beside the editor, without Return or Escape. The
      // remembered ID gives that away, and the new appointment is then kept.
      if (!FApp.Days().Editing() && !FNewApptID.empty()) EditorClosed(false);
      if (!FApp.Days().Editing() && FApp.Adapter().PendingCount() == 0) FApp.Server().PostAppts();
      SyncControls();
    });
  return QMainWindow::eventFilter(Watched, Event);
}

void TSchedulerWindow::closeEvent(QCloseEvent* Event) {
  // Each round tries to save again, so Retry needs no branch of its own. The loop ends when
  // everything is written, when the user discards or cancels, or at once with FQuiet, where no
  // question may be asked and the window closes with the changes still pending.
  while (!FApp.SaveAll()) {
    const int Pending = FApp.Adapter().PendingCount();
    if (FQuiet) break;
    QMessageBox Box(QMessageBox::Warning, tr("KIRVA Scheduler"),
                    tr("%n change(s) could not be saved:", nullptr, Pending) + "\n" +
                        (FApp.Adapter().Messages().empty() ? QString()
                                                           : ShownMessage(FApp.Adapter().Messages().back())),
                    QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, this);
    const int Answer = Box.exec();
    if (Answer == QMessageBox::Cancel) {
      // An ignored close event keeps the window open, with the unsaved changes still held by the
      // adapter.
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
  // The given printer becomes the current one for as long as the pages are laid out and printed.
  // Standard exceptions are caught inside, so the line that puts the previous one back is reached
  // after a failure too.
  TPrinter* Previous = SetPrinter(&Printer);
  QProgressDialog Progress(What, tr("Cancel"), 0, 1, this);
  Progress.setWindowModality(Qt::WindowModal);
  Progress.setMinimumDuration(300);
  bool Cancelled = false;
  // The month's printer is made for the printer in force now.
  TKIRVAPrinter& P = ShowingMonth() ? FMonth->NewPrinter() : static_cast<TKIRVAPrinter&>(FApp.Printer());
  auto OnProgress = [&](TObject*, int Current, int Total) {
    // The total can be 0 at first, and a range from 0 to 0 would turn Qt's bar into a busy
    // indicator, so it is at least 1. For a modal progress dialog setValue also processes events,
    // which is how a click on Cancel is noticed during the work.
    Progress.setMaximum(std::max(Total, 1));
    Progress.setValue(std::min(Current, std::max(Total, 1)));
    // The own flag makes sure that AbortPrint is called once, although further progress calls may
    // follow until the printer stops.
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
    // Work finds the pages already prepared. It is skipped if the user cancelled during the
    // layout.
    if (!Cancelled && !Progress.wasCanceled()) Work();
    Ok = !Cancelled && !Progress.wasCanceled();
  } catch (const std::exception& E) {
    ShowMessage(tr("Printing failed: %1").arg(ShownMessage(E.what())), true);
  }
  // Both handlers refer to local variables of this call and must not remain on a printer that
  // lives longer.
  P.OnAssembleProgress = nullptr;
  P.OnPrintProgress = nullptr;
  SetPrinter(Previous);
  if (!Ok && Cancelled) statusBar()->showMessage(tr("Cancelled."), 4000);
  return Ok;
}

bool TSchedulerWindow::ExportPdf(const std::string& FileName) {
  static int Exports = 0;  // a device's name is the process's, and windows come and go
  // The device is made at the first export and then used again by this window; the file it writes
  // to is set anew for each export.
  if (!FPdfDevice)
    FPdfDevice = QtPrinters().AddPdfPrinter("KIRVA Scheduler export " + std::to_string(++Exports), FileName);
  TPrinter Pdf(FPdfDevice);
  bool Ok = false;
  try {
    WriteReplacing(FileName, [&](const std::string& Temp) {
      FPdfDevice->SetPdfFile(Temp);
      Ok = WithPrinter(Pdf, [this] { ShownPrinter().Print(); }, tr("Exporting to PDF..."));
      // The throw leaves WriteReplacing by way of an error, so that a half-written temporary file
      // does not count as the finished export. The text is never shown, because the handler below
      // stays silent while Ok is false.
      if (!Ok) throw Exception("cancelled");
    });
  } catch (const std::exception& E) {
    // If Ok is true, the printing succeeded and the failure came afterwards, so it still has to be
    // told. Otherwise WithPrinter has already reported the error or the cancelling.
    if (Ok) ShowMessage(E.what(), true);
    return false;
  }
  statusBar()->showMessage(tr("Exported %1").arg(QString::fromStdString(FileName)), 6000);
  return true;
}

bool TSchedulerWindow::ExportEmf(const std::string& Stem) {
  // A printer object of its own on the current printer's device, so the pages are laid out as that
  // printer would have them.
  TPrinter Current(&kirva::Printer()->Device());
  std::vector<std::string> Written;
  const bool Ok = WithPrinter(Current, [&] { Written = FApp.SavePages(Stem, ShownPrinter()); },
                              tr("Exporting pages..."));
  if (Ok)
    statusBar()->showMessage(
        tr("Exported %n page(s) to %1", nullptr, static_cast<int>(Written.size()))
            .arg(QString::fromStdString(Stem + "_N.emf")),
        6000);
  return Ok;
}

bool TSchedulerWindow::ImportCalendar(const std::string& FileName) {
  // The first attempt goes without a resource. If the result says that one is needed, the user is
  // asked and the file is read again with the chosen name; if the question is cancelled, the first
  // result stands and is reported.
  TCalendarFileResult R = ImportCalendarFile(FApp, FileName);
  if (R.NeedsResource && !FApp.Resources().empty()) {
    QStringList Names;
    for (const TStoredResource& Res : FApp.Resources()) Names << QString::fromStdString(Res.Name);
    bool Chosen = false;
    const QString Name = QInputDialog::getItem(this, tr("Import calendar"),
                                               tr("Some events name no resource. Put them on:"), Names, 0,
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
  // The month has a printer only after NewPrinter has been called for it. Until then, and in the
  // day views, the app's printer is the one to use.
  if (ShowingMonth() && FMonth->Printer()) return *FMonth->Printer();
  return FApp.Printer();
}

// Paints the pages already laid out by WithPrinter into the preview, each by way of a PNG file in
// a temporary folder that goes away with this call.
void TSchedulerWindow::RenderPreview(QPrinter* Target) {
  TKIRVAPrinter& P = ShownPrinter();
  QTemporaryDir Pages;
  QPainter Painter(Target);
  for (int I = 0; I < P.GetPageCount(); ++I) {
    // A QPrinter starts with its first page open, so a new one is begun only from the second page
    // on.
    if (I > 0) Target->newPage();
    const TMetafile* Page = P.GetPage(I);
    const QString File = Pages.path() + QString("/page_%1.png").arg(I + 1);
    // Wide pages are reduced to 1600 pixels, smaller ones are not enlarged: a width of 3200 gives
    // 0.5, a width of 800 gives 1.0. The inner max avoids a division by 0.
    const double Scale = std::min(1.0, 1600.0 / std::max(1, Page->Width()));
    // A page that cannot be rendered stays blank; the ones after it keep their places, because the
    // page break has already been made.
    if (!RenderMetafileToPng(*Page, File.toStdString(), Scale)) continue;
    const QImage Image(File);
    const QRect Area = Painter.viewport();
    // The picture is fitted into the page with its proportions kept and placed at the top left, so
    // space may remain at the right or at the bottom.
    const QSize Size = Image.size().scaled(Area.size(), Qt::KeepAspectRatio);
    Painter.drawImage(QRect(Area.topLeft(), Size), Image);
  }
}

void TSchedulerWindow::PrintPreview() {
  // The pages are laid out on the printer they would print on.
  TPrinter Current(&kirva::Printer()->Device());
  // The work is empty because only the preparing of the pages is wanted here. They stay with
  // ShownPrinter, where RenderPreview fetches them whenever the preview dialog asks to be painted.
  if (!WithPrinter(Current, [] {}, tr("Laying out the pages..."))) return;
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
  // An output file name is set when the user chose to print to a file. A PDF device is then
  // registered for it, with a running number so that its name is new in the process. Otherwise the
  // device is the queue of the chosen printer, and a null result is reported below.
  if (!Chosen.outputFileName().isEmpty()) {
    static int Files = 0;
    Device = QtPrinters().AddPdfPrinter("KIRVA Scheduler file " + std::to_string(++Files),
                                        Chosen.outputFileName().toStdString());
  } else {
    Device = QtPrinters().Queue(Chosen.printerName().toStdString());
  }
  if (!Device) {
    ShowMessage(tr("The printer \"%1\" is not available.").arg(Chosen.printerName()), true);
    return;
  }
  TPrinter Printer(Device);
  WithPrinter(Printer, [this] { ShownPrinter().Print(); }, tr("Printing..."));
}

}  // namespace kirva

#endif
