// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/SchedulerWindow.h"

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
#include <QLabel>
#include <QListWidget>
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
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "Qt/KIRVAQt.h"

namespace kirva {

namespace {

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
  // The strip holds four cells of 16 by 16, and cell N starts at x = 16 * N. The map at the end
  // refers to the pictures by these cell numbers, so the drawing order is fixed.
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
  // Failing to save or load the strip leaves the server without state pictures; the program runs
  // on.
  if (!Strip.save(File)) return;
  List.SetWidth(S);
  List.SetHeight(S);
  // All four must have arrived, because the map uses numbers up to 3.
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
  // The slash is part of the comparison, so with the home "/home/desk" the file "/home/desk/a.db"
  // becomes "~/a.db" while "/home/desk2/a.db" stays as it is. The length test keeps a home of "/"
  // from matching.
  if (Home.size() > 1 && Location.rfind(Home + "/", 0) == 0)
    return "~" + Location.substr(Home.size());
  return Location;
}

}  // namespace

// Builds the controls first, connects the handlers next and reports the store's problems last,
// because ShowMessage calls SyncControls, which uses the date field, both boxes and the store
// label.
TSchedulerWindow::TSchedulerWindow(TSchedulerApp& App) : FApp(App) {
  setWindowTitle(QString::fromStdString(
      "KIRVA Scheduler - " + ShownLocation(App.Store().Location()) +
      (App.Store().ReadOnly() ? " (read-only: " + App.Store().ReadOnlyReason() + ")" : "")));
  FStateImages = std::make_unique<TImageList>();
  FPictureFolder = std::make_unique<QTemporaryDir>();
  InstallStateImages(App.Server(), *FStateImages, FPictureFolder->path());

  auto* Central = new QWidget(this);
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  FDaysHost = PlaceControl(&App.Days(), Layout, 1);
  // Lets eventFilter see when a gesture in the day view ends.
  FDaysHost->installEventFilter(this);
  setCentralWidget(Central);
  BuildToolBar();
  BuildResources();
  BuildMenus();
  FStoreLabel = new QLabel(this);
  statusBar()->addPermanentWidget(FStoreLabel);

  TKIRVADays& Days = App.Days();
  Days.OnDeleteAppt = [this](TObject*) { DeleteSelected(); };
  Days.OnInsertAppt = [this](TObject*) { InsertAppt(); };
  Days.OnDblClick = [this](TObject*) {
    if (TKIRVAAppt* Appt = FApp.Days().SelAppt()) EditDetails(Appt);
  };
  Days.OnDateChanged = [this](TObject*) { SyncControls(); };
  Days.OnGranularityChanged = [this](TObject*) { SyncControls(); };
  App.Adapter().OnError = [this](const std::string& M) { ShowMessage(M, true); };
  // A refusal inside a gesture (a drop on times the appointment rejects) is said, and the
  // window stays open with everything in it.
  Application().OnException = [this](TObject*, const std::exception& E) { ShowMessage(E.what(), true); };
  // Each problem goes to the status bar and asks for a dialog, but the dialogs wait for the event
  // loop and only one is open at a time, so the first one is the one seen.
  for (const TStoreProblem& Problem : App.Adapter().Problems()) ShowMessage(Problem.Message, true);
  if (App.Store().ReadOnly())
    ShowMessage("The database " + App.Store().Location() + " is opened read-only (" +
                    App.Store().ReadOnlyReason() + "): changes cannot be made.",
                false);
  SyncControls();
  resize(1200, 800);
}

TSchedulerWindow::~TSchedulerWindow() {
  // The application object outlives the window, so handlers that capture the window are taken back
  // here.
  FApp.Adapter().OnError = nullptr;
  Application().OnException = nullptr;
  // The day view outlives the window: its host widget leaves first.
  if (FDaysHost) {
    FDaysHost->removeEventFilter(this);
    FDaysHost->hide();
    // Without a parent the host is no longer deleted together with the window's child widgets.
    FDaysHost->setParent(nullptr);
  }
  // The server holds a pointer to the image list, which this window owns and is about to free.
  FApp.Server().SetStateImages(nullptr);
}

void TSchedulerWindow::BuildToolBar() {
  QToolBar* Bar = addToolBar("Navigation");
  Bar->setObjectName("navigation");
  Bar->addAction("Today", [this] { ShowToday(); });
  Bar->addAction("< Previous", [this] { Step(-1); });
  Bar->addAction("Next >", [this] { Step(1); });
  FDate = new QDateEdit(this);
  FDate->setCalendarPopup(true);
  FDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  connect(FDate, &QDateEdit::dateChanged, this, [this](const QDate& D) {
    // SyncControls also sets this field; the flag keeps that from being taken for a choice by the
    // user. In the week layout a chosen Thursday shows its week, and the sync then puts the field
    // back on Monday.
    if (!FSyncing) {
      FApp.GotoDate(FromQDate(D));
      SyncControls();
    }
  });
  Bar->addWidget(FDate);
  Bar->addSeparator();
  FLayout = new QComboBox(this);
  FLayout->addItem("Resources side by side");
  FLayout->addItem("One resource across a week");
  // Connected after the entries are added, since adding the first one already changes the index,
  // and SetWeekLayout needs the resource list, which is built later.
  connect(FLayout, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FSyncing) SetWeekLayout(I == 1);
  });
  Bar->addWidget(FLayout);
  FGranularity = new QComboBox(this);
  // The minutes are kept as item data, so the handler and SyncControls work with the number rather
  // than the label.
  for (int G : TSchedulerApp::Granularities) FGranularity->addItem(QString("%1 min").arg(G), G);
  connect(FGranularity, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FSyncing) SetGranularity(FGranularity->itemData(I).toInt());
  });
  Bar->addWidget(FGranularity);
}

void TSchedulerWindow::BuildResources() {
  auto* Dock = new QDockWidget("Resources", this);
  Dock->setObjectName("resources");
  // The panel can be moved to another side, but not closed or floated.
  Dock->setFeatures(QDockWidget::DockWidgetMovable);
  FResources = new QListWidget(Dock);
  for (const TStoredResource& R : FApp.Resources()) {
    auto* Item = new QListWidgetItem(QString::fromStdString(R.Name), FResources);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    // Set before the signal is connected, so filling the list writes nothing to the store.
    Item->setCheckState(R.Shown ? Qt::Checked : Qt::Unchecked);
  }
  connect(FResources, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    // A tick changes which columns the day layout has, and it is remembered in the store unless
    // that is read-only.
    if (FSyncing) return;
    FApp.SetResourceShown(Item->text().toStdString(), Item->checkState() == Qt::Checked);
  });
  connect(FResources, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* Item) {
    // In the week layout the current row picks the resource, and the week stays the same. In the
    // day layout the row has no effect yet; SetWeekLayout reads it later.
    if (!FSyncing && Item && FApp.ShowingWeek()) {
      FApp.ShowWeek(Item->text().toStdString(), FApp.Date());
      SyncControls();
    }
  });
  Dock->setWidget(FResources);
  addDockWidget(Qt::LeftDockWidgetArea, Dock);
}

void TSchedulerWindow::BuildMenus() {
  QMenu* File = menuBar()->addMenu("&File");
  File->addAction("&Print...", QKeySequence::Print, [this] { Print(); });
  File->addAction("Print pre&view...", [this] { PrintPreview(); });
  File->addSeparator();
  File->addAction("Export as &PDF...", [this] {
    const QString Name = QFileDialog::getSaveFileName(this, "Export as PDF", "schedule.pdf",
                                                      "PDF files (*.pdf)");
    // An empty name means that the file dialog was cancelled.
    if (!Name.isEmpty()) ExportPdf(Name.toStdString());
  });
  File->addAction("Export as &EMF pages...", [this] {
    const QString Name = QFileDialog::getSaveFileName(this, "Export as EMF pages", "schedule.emf",
                                                      "Enhanced metafiles (*.emf)");
    if (Name.isEmpty()) return;
    std::string Stem = Name.toStdString();
    // SavePages adds the number and the ending itself: "plan.emf" becomes the stem "plan" and
    // gives "plan_1.emf", "plan_2.emf" and so on.
    if (Stem.size() > 4 && Stem.substr(Stem.size() - 4) == ".emf") Stem.resize(Stem.size() - 4);
    ExportEmf(Stem);
  });
  File->addSeparator();
  File->addAction("&Save now", [this] {
    if (FApp.SaveAll()) statusBar()->showMessage("Everything is saved.", 4000);
  });
  File->addAction("&Quit", QKeySequence::Quit, [this] { close(); });
  QMenu* Edit = menuBar()->addMenu("&Edit");
  Edit->addAction("&New appointment...", [this] { InsertAppt(); });
  Edit->addAction("&Details...", [this] {
    if (TKIRVAAppt* Appt = FApp.Days().SelAppt()) EditDetails(Appt);
  });
  Edit->addAction("De&lete", [this] { DeleteSelected(); });
}

// Brings every control in line with what the application shows; the handlers call it after each
// change instead of setting single controls.
void TSchedulerWindow::SyncControls() {
  // The setters below emit their change signals before they return, so the flag has to stay set
  // until the last one is done.
  FSyncing = true;
  FDate->setDate(ToQDate(FApp.Date()));
  FLayout->setCurrentIndex(FApp.ShowingWeek() ? 1 : 0);
  const int G = FApp.Days().Granularity();
  // A granularity that is not in the list leaves the box as it was.
  for (int I = 0; I < FGranularity->count(); ++I)
    if (FGranularity->itemData(I).toInt() == G) FGranularity->setCurrentIndex(I);
  TDate First = 0, Last = 0;
  FApp.ShownRange(First, Last);
  std::string Range = FormatDateTime("dddddd", First);
  if (Last != First) Range += " - " + FormatDateTime("ddddd", Last);
  // Counts the changes the adapter still holds unwritten; zero leaves that part of the label out.
  const int Pending = FApp.Adapter().PendingCount();
  FStoreLabel->setText(QString::fromStdString(
      Range + "   |   " + ShownLocation(FApp.Store().Location()) +
      (FApp.Store().ReadOnly() ? " (read-only)" : "") +
      (Pending ? "   |   " + IntToStr(Pending) + " unsaved" : "")));
  FSyncing = false;
}

void TSchedulerWindow::ShowToday() {
  FApp.GotoDate(kirva::Date());
  SyncControls();
}

void TSchedulerWindow::Step(int Days) {
  // One step is a day or a whole week: from Monday the 15th, the week layout goes back to Monday
  // the 8th.
  FApp.GotoDate(FApp.Date() + (FApp.ShowingWeek() ? 7 * Days : Days));
  SyncControls();
}

void TSchedulerWindow::SetWeekLayout(bool Week) {
  if (Week) {
    std::string Name;
    // The list's current row comes first, even if that resource is hidden in the day layout;
    // without one, the first shown resource is taken.
    if (QListWidgetItem* Item = FResources->currentItem()) Name = Item->text().toStdString();
    if (Name.empty() && !FApp.ShownResources().empty()) Name = FApp.ShownResources().front();
    if (Name.empty()) return;
    FApp.ShowWeek(Name, FApp.Date());
  } else {
    FApp.ShowDay(FApp.Date());
  }
  SyncControls();
}

void TSchedulerWindow::SetGranularity(int Minutes) {
  FApp.Days().SetGranularity(Minutes);
  SyncControls();
}

void TSchedulerWindow::ShowMessage(const std::string& Message, bool Dialog) {
  // Kept for every message, including those for which no dialog appears.
  FShownMessages.push_back(Message);
  statusBar()->showMessage(QString::fromStdString(Message), 15000);
  SyncControls();
  // A quiet window still updates the status bar but never opens a dialog that would wait for an
  // answer.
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
  // The ID is kept because the pointer may no longer be valid once the question is answered.
  const std::string ID = Appt->ID();
  const QString Text = QString::fromStdString(
      "Delete the appointment \"" + Appt->Description() + "\" (" +
      FormatDateTime("ddddd t", Appt->StartDateTime()) + ")?");
  if (QMessageBox::question(this, "Delete appointment", Text) != QMessageBox::Yes) return;
  // The question's event loop may have let the appointment go.
  if (TKIRVAAppt* Still = FApp.Server().FindAppt(ID)) {
    // The selection is dropped first, so that the view does not keep pointing at an appointment
    // that is being deleted.
    FApp.Days().SetSelAppt(nullptr);
    FApp.Server().dbDeleteAppt(Still);
  }
  SyncControls();
}

// Makes an appointment from the selected cells and opens the details for it. It is stored only
// when the user accepts; otherwise it is deleted again.
void TSchedulerWindow::InsertAppt() {
  TKIRVADays& D = FApp.Days();
  if (FApp.Store().ReadOnly() || !D.ValidSelection()) return;
  // In these points X is the column and Y the row.
  const TPoint S = D.GetSelStart(), E = D.GetSelEnd();
  const TKIRVADaysCol* First = D.Cols()->Items(S.X);
  const TKIRVADaysCol* Last = D.Cols()->Items(E.X);
  // Side by side the selection is one time on several resources; across a week it runs
  // from the first selected day and row to the last.
  const bool Week = FApp.ShowingWeek();
  const TDate StartDate = Trunc(First->SchedDate());
  const TDate EndDate = Week ? Trunc(Last->SchedDate()) : StartDate;
  const TTime StartTime = D.RowToTime(S.Y);
  // The last selected row is included, so the end is the start of the row after it: rows starting
  // at 8:00 and 8:30 give 8:00 to 9:00.
  const TTime EndTime = E.Y + 1 < D.RowCount() ? D.RowToTime(E.Y + 1) : 0;  // 0: the day's end
  std::vector<std::string> Names;
  // Across a week all columns belong to one resource, so the first is enough. Side by side, each
  // selected column adds its resource, and the same name is taken only once.
  for (int C = S.X; C <= (Week ? S.X : E.X); ++C) {
    const std::string& Name = D.Cols()->Items(C)->SchedName();
    if (std::none_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, Name); }))
      Names.push_back(Name);
  }
  TKIRVAAppt* Appt = FApp.Server().dbNewAppt("");
  // The dialog runs its own event loop, so afterwards the appointment is looked up again by this
  // ID.
  const std::string ID = Appt->ID();
  try {
    Appt->SetStartEnd(StartDate, StartTime, EndDate, EndTime);
  } catch (const Exception& Error) {
    delete Appt;  // nothing was stored of it yet
    ShowMessage(Error.Message(), true);
    return;
  }
  // Belonging to no schedule yet, it would be the cache's to free while the dialog is open.
  Appt->SetPersistent(true);
  // The names go along separately, because the new appointment has no schedule of its own to tick
  // them from.
  const bool Made = EditDetails(Appt, Names);
  if (TKIRVAAppt* Left = FApp.Server().FindAppt(ID)) {
    if (Made)
      Left->SetPersistent(false);
    else
      delete Left;  // never given a resource: never stored
  }
}

// Edits a copy of the values in a dialog and writes them back only on OK. Returns true only when
// the appointment was changed and posted; cancelling, or the appointment disappearing meanwhile,
// gives false.
bool TSchedulerWindow::EditDetails(TKIRVAAppt* Appt, const std::vector<std::string>& Preset) {
  if (!Appt) return false;
  const std::string ID = Appt->ID();
  QDialog Dialog(this);
  Dialog.setWindowTitle("Appointment");
  auto* Form = new QFormLayout(&Dialog);
  // The widgets belong to the dialog, which lives on the stack, so they go with it on every
  // return.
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
  // A reminder can come at most one day, 1440 minutes, before the start.
  Advance->setRange(0, 24 * 60);
  Advance->setSuffix(" min before");
  Advance->setValue(Appt->AlarmAdvance());
  Form->addRow("Start", Start);
  Form->addRow("End", End);
  Form->addRow("Description", Description);
  Form->addRow("Resources", Resources);
  Form->addRow(Alarm, Advance);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
  // With a read-only store the dialog can still be opened to look at the details, but not
  // accepted.
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(!FApp.Store().ReadOnly());
  Form->addRow(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  bool Done = false;
  // Input that is refused opens the same dialog again with everything still filled in. Only
  // cancelling or a successful post ends the loop.
  while (!Done && Dialog.exec() == QDialog::Accepted) {
    // Looked up afresh on each pass, since the dialog's event loop may have removed it.
    Appt = FApp.Server().FindAppt(ID);
    if (!Appt) return false;  // gone meanwhile (another view deleted it)
    const QDateTime S = Start->dateTime(), E = End->dateTime();
    TStringList Names;
    for (int I = 0; I < Resources->count(); ++I)
      if (Resources->item(I)->checkState() == Qt::Checked)
        Names.Add(Resources->item(I)->text().toStdString());
    // Without a resource the appointment would belong to no schedule, so this is refused before
    // anything is changed.
    if (Names.Count() == 0) {
      QMessageBox::warning(&Dialog, "Appointment", "Choose at least one resource.");
      continue;
    }
    try {
      // Comes first among the setters because it is the one expected to refuse; the description
      // and the alarm are then still untouched.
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
    // Assigned after the other values are set, so that what it posts already contains them.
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
      // While text is being typed each key release comes through here, and posting waits until the
      // editing ends. With changes already pending nothing is posted, so a store that refuses them
      // is not asked again at every click.
      if (!FApp.Days().Editing() && FApp.Adapter().PendingCount() == 0) FApp.Server().PostAppts();
      SyncControls();
    });
  // The event is only observed and goes on to the view as usual.
  return QMainWindow::eventFilter(Watched, Event);
}

void TSchedulerWindow::closeEvent(QCloseEvent* Event) {
  // Retry simply runs the loop again, Discard drops what is pending and closes, and Cancel keeps
  // the window open with the changes still pending.
  while (!FApp.SaveAll()) {
    const int Pending = FApp.Adapter().PendingCount();
    // In quiet mode nobody can answer, so the window closes after one failed attempt.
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
  Event->accept();
}

// ---- printing ---------------------------------------------------------------------------

bool TSchedulerWindow::WithPrinter(TPrinter& Printer, const std::function<void()>& Work,
                                   const QString& What) {
  // The printer has to be current before PreparePages, which lays the pages out for it. Exceptions
  // from std::exception are caught below, so these reach the lines that restore the previous
  // printer.
  TPrinter* Previous = SetPrinter(&Printer);
  QProgressDialog Progress(What, "Cancel", 0, 1, this);
  Progress.setWindowModality(Qt::WindowModal);
  Progress.setMinimumDuration(300);
  bool Cancelled = false;
  auto OnProgress = [&](TObject*, int Current, int Total) {
    // A maximum of 0 would turn the bar into a busy indicator, so it is at least 1, and the value
    // is kept within it: 7 of 5 shows as 5.
    Progress.setMaximum(std::max(Total, 1));
    Progress.setValue(std::min(Current, std::max(Total, 1)));
    // Setting the value of a modal progress dialog processes events, so a click on Cancel is
    // noticed here. The flag makes sure the print is aborted only once.
    if (Progress.wasCanceled() && !Cancelled) {
      Cancelled = true;
      FApp.Printer().AbortPrint();
    }
  };
  TKIRVADaysPrinter& P = FApp.Printer();
  P.OnAssembleProgress = OnProgress;
  P.OnPrintProgress = OnProgress;
  bool Ok = false;
  try {
    TDate First = 0, Last = 0;
    FApp.ShownRange(First, Last);
    FApp.PreparePages("KIRVA Scheduler " + FormatDateTime("ddddd", First) +
                      (Last != First ? " - " + FormatDateTime("ddddd", Last) : ""));
    // Cancelling during the layout skips the work; cancelling during the work still makes the
    // result false.
    if (!Cancelled && !Progress.wasCanceled()) Work();
    Ok = !Cancelled && !Progress.wasCanceled();
  } catch (const std::exception& E) {
    ShowMessage(std::string("Printing failed: ") + E.what(), true);
  }
  // The handlers refer to this function's local variables, so they must be gone before it returns.
  P.OnAssembleProgress = nullptr;
  P.OnPrintProgress = nullptr;
  SetPrinter(Previous);
  if (!Ok && Cancelled) statusBar()->showMessage("Cancelled.", 4000);
  return Ok;
}

bool TSchedulerWindow::ExportPdf(const std::string& FileName) {
  // The device is added once and reused; each later export only points it at another file.
  if (!FPdfDevice) FPdfDevice = QtPrinters().AddPdfPrinter("KIRVA Scheduler export", FileName);
  TPrinter Pdf(FPdfDevice);
  bool Ok = false;
  try {
    WriteReplacing(FileName, [&](const std::string& Temp) {
      FPdfDevice->SetPdfFile(Temp);
      Ok = WithPrinter(Pdf, [this] { FApp.Printer().Print(); }, "Exporting to PDF...");
      // The exception is the way to make WriteReplacing remove the temporary file and keep an
      // earlier PDF.
      if (!Ok) throw Exception("cancelled");
    });
  } catch (const std::exception& E) {
    // If printing itself failed or was cancelled, WithPrinter has dealt with the message. Only a
    // failure after it, such as putting the finished file in place, is still unsaid.
    if (Ok) ShowMessage(E.what(), true);
    return false;
  }
  statusBar()->showMessage(QString::fromStdString("Exported " + FileName), 6000);
  return true;
}

bool TSchedulerWindow::ExportEmf(const std::string& Stem) {
  // The metafile pages are laid out for the printer that is current now, through an object of its
  // own on the same device.
  TPrinter Current(&kirva::Printer()->Device());
  std::vector<std::string> Written;
  const bool Ok = WithPrinter(Current, [&] { Written = FApp.SavePages(Stem); },
                              "Exporting pages...");
  if (Ok)
    statusBar()->showMessage(
        QString::fromStdString("Exported " + IntToStr(static_cast<int>(Written.size())) +
                               " pages to " + Stem + "_N.emf"),
        6000);
  return Ok;
}

// Draws the pages already prepared without laying them out again, so the preview may ask for it as
// often as it repaints.
void TSchedulerWindow::RenderPreview(QPrinter* Target) {
  TKIRVADaysPrinter& P = FApp.Printer();
  QTemporaryDir Pages;
  QPainter Painter(Target);
  for (int I = 0; I < P.GetPageCount(); ++I) {
    // The painter has already started the first page, so only the later ones need a new one.
    if (I > 0) Target->newPage();
    const TMetafile* Page = P.GetPage(I);
    const QString File = Pages.path() + QString("/page_%1.png").arg(I + 1);
    // Pages wider than 1600 are reduced and smaller ones are not enlarged: a width of 3200 gives
    // 0.5, one of 1000 gives 1.0. The inner maximum avoids dividing by zero.
    const double Scale = std::min(1.0, 1600.0 / std::max(1, Page->Width()));
    if (!RenderMetafileToPng(*Page, File.toStdString(), Scale)) continue;
    const QImage Image(File);
    const QRect Area = Painter.viewport();
    // Fits the picture into the page from the top left without distorting it: 1600 by 2000 in an
    // area of 800 by 1100 becomes 800 by 1000.
    const QSize Size = Image.size().scaled(Area.size(), Qt::KeepAspectRatio);
    Painter.drawImage(QRect(Area.topLeft(), Size), Image);
  }
}

void TSchedulerWindow::PrintPreview() {
  // The pages are laid out on the printer they would print on.
  TPrinter Current(&kirva::Printer()->Device());
  // The work is empty because only the layout is wanted; the prepared pages stay in the
  // application's printer for RenderPreview.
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
  // A file name is set when the user chose to print to a file, and such a job goes to a PDF
  // printer instead of a queue.
  if (!Chosen.outputFileName().isEmpty()) {
    static int Files = 0;
    // The counter gives each of these printers a name of its own.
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
  // The result is not needed, since WithPrinter shows a failure itself.
  WithPrinter(Printer, [this] { FApp.Printer().Print(); }, "Printing...");
}

}  // namespace kirva

#endif
