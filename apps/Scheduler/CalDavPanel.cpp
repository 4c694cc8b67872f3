/*
 * Syncs linked resources from the scheduler's window and lets the user link resources and settle
 * conflicts. SyncNow saves the view, copies links and passwords into jobs on the window's thread
 * and starts a worker. The worker runs the jobs one by one, posts progress to the status label and
 * finally posts a TOutcome to Finished, which reloads the view, plans a retry or asks for a
 * password. The worker leaves FApp and FTyped alone and uses its copies instead. FStop and
 * FCurrent are shared with it so that the destructor can reach a sync under way.
 */
#include "apps/Scheduler/CalDavPanel.h"
#include "apps/Scheduler/Translations.h"

#if defined(KIRVA_SCHEDULER_WITH_QT) && defined(KIRVA_WITH_CALDAV)

#include <QCoreApplication>
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDateTime>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>

#include "apps/CalDav/CalDavSync.h"
#include "apps/CalDav/Credentials.h"
#include "apps/Store/OpenStore.h"

namespace kirva {

namespace {

std::int64_t UnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

// What one run hands from the worker to Finished. The worker fills it before posting it and does
// not touch it afterwards, so it needs no lock.
struct TCalDavPanel::TOutcome {
  bool Changed = false;
  std::vector<std::string> Failures;
  std::vector<std::pair<std::string, std::string>> Unauthorized;  // url, user
  int Conflicts = 0;
};

TCalDavPanel::TCalDavPanel(TSchedulerApp& App, QMainWindow* Window)
    : QObject(Window), FApp(App), FWindow(Window) {
  FAction = new QAction(QCoreApplication::translate("Scheduler", "Sync"), this);
  FAction->setToolTip(QCoreApplication::translate("Scheduler", "Sync the linked resources with their calendar servers now"));
  connect(FAction, &QAction::triggered, this, [this] { SyncNow(); });
  if (auto Bars = Window->findChildren<QToolBar*>(); !Bars.isEmpty()) Bars.front()->addAction(FAction);
  for (QMenu* Menu : Window->menuBar()->findChildren<QMenu*>())
    if (Menu->objectName() == "file-menu") {
      // The last entry of the menu is taken as the place to insert before, so the three new
      // entries end up above it in the order link, sync, conflicts. In an empty menu the pointer
      // is null, and insertAction then appends.
      QAction* Quit = Menu->actions().isEmpty() ? nullptr : Menu->actions().last();
      QAction* Link = new QAction(QCoreApplication::translate("Scheduler", "&Link resource to calendar server..."), this);
      connect(Link, &QAction::triggered, this, [this] { LinkDialog(); });
      QAction* Conflicts = new QAction(QCoreApplication::translate("Scheduler", "Calendar &conflicts..."), this);
      connect(Conflicts, &QAction::triggered, this, [this] { ConflictsDialog(); });
      Menu->insertAction(Quit, Link);
      Menu->insertAction(Quit, FAction);
      Menu->insertAction(Quit, Conflicts);
      break;
    }
  FLabel = new QLabel(Window);
  FLabel->setAccessibleName(QCoreApplication::translate("Scheduler", "Calendar sync"));
  Window->statusBar()->addPermanentWidget(FLabel);
  FTimer = new QTimer(this);
  connect(FTimer, &QTimer::timeout, this, [this] { SyncNow(); });
  // The timer runs even without links, as one may be added later; SyncNow returns false on a tick
  // that finds no link or a sync still running.
  FTimer->start(IntervalMs);
  if (!FApp.Store().CalDavLinks().empty()) {
    FLast = QCoreApplication::translate("Scheduler", "Not synced yet");
    // A zero delay puts the first sync off until the event loop runs, after the constructor has
    // returned. Without links FLast stays empty and the label blank.
    QTimer::singleShot(0, this, [this] { SyncNow(); });
  }
  FLabel->setText(FLast);
}

TCalDavPanel::~TCalDavPanel() {
  // Both pointers are null until a first sync has started. The stop flag is raised before the
  // session is cancelled, because the worker checks it before each link and would otherwise go on
  // to the next one. The join comes last: destroying a std::thread that is still joinable ends the
  // program.
  if (FStop) *FStop = true;
  if (FCurrent)
    if (THttpSession* S = FCurrent->load()) S->Cancel();
  if (FThread.joinable()) FThread.join();
}

QString TCalDavPanel::Status() const { return FLabel->text(); }

void TCalDavPanel::Show(const QString& Text) { FLabel->setText(Text); }

std::string TCalDavPanel::PasswordFor(const std::string& Url, const std::string& User) {
  std::string Source;
  std::string P = CalDavPassword(Url, User, Source);
  // A password typed in this run counts only when CalDavPassword finds none. The line break in the
  // key keeps its parts apart: origin "ab" with user "c" and origin "a" with user "bc" would
  // otherwise share an entry. Finished and LinkDialog must build the key the same way.
  if (P.empty())
    if (const auto It = FTyped.find(OriginOf(Url) + "\n" + User); It != FTyped.end()) P = It->second;
  return P;
}

bool TCalDavPanel::SyncNow() {
  if (Syncing()) return false;
  // A std::thread stays joinable after its function has ended, and assigning a new thread to a
  // joinable one ends the program.
  if (FThread.joinable()) FThread.join();
  std::vector<TCalDavLink> Links = FApp.Store().CalDavLinks();
  if (Links.empty()) return false;
  FApp.SaveAll();  // what the view holds goes with the sync
  struct TJob {
    TCalDavLink Link;
    THttpSettings Settings;
  };
  std::vector<TJob> Jobs;
  // Passwords are looked up here, before the thread starts, because PasswordFor reads FTyped,
  // which belongs to the window's thread.
  for (const TCalDavLink& L : Links) Jobs.push_back({L, {L.User, PasswordFor(L.Url, L.User), L.CaFile}});
  const std::string Location = FApp.Store().Location();
  FAction->setEnabled(false);
  Show(QCoreApplication::translate("Scheduler", "Syncing..."));
  FDone = false;
  // Each run gets a fresh flag and session slot, and the thread holds its own shared pointers to
  // them.
  FStop = std::make_shared<std::atomic<bool>>(false);
  FCurrent = std::make_shared<std::atomic<THttpSession*>>(nullptr);
  QPointer<TCalDavPanel> Self(this);
  auto Stop = FStop;
  auto Current = FCurrent;
  FThread = std::thread([this, Self, Jobs = std::move(Jobs), Location, Stop, Current]() mutable {
    auto Outcome = std::make_shared<TOutcome>();
    // Widgets may be touched only on the window's thread, so the text is queued to the panel
    // instead of being set from the worker.
    auto Say = [&](const QString& Text) {
      QMetaObject::invokeMethod(this, [Self, Text] { if (Self) Self->Show(Text); }, Qt::QueuedConnection);
    };
    // An exception leaving a thread's function would end the program. One caught here becomes a
    // failure, the remaining links wait for a later sync, and Finished is still posted, which
    // enables the action again.
    try {
      auto Store = OpenSchedulerStore(Location);
      for (TJob& J : Jobs) {
        if (*Stop) break;
        THttpSession Http(J.Settings);
        *Current = &Http;
        const std::string Name = J.Link.Resource;
        const TCalDavSyncResult R = SyncCalDavLink(*Store, J.Link, Http, UnixMs(), [&](const std::string& Step) {
          Say(Q("Syncing " + Name + ": " + Step));
        });
        *Current = nullptr;
        // Changes that were only sent came from this store and need no reload: 3 sent and nothing
        // else leaves Changed as it was, while 1 deleted here sets it. This comes before the check
        // for failure, so a link that failed after receiving something still causes a reload.
        Outcome->Changed = Outcome->Changed || R.Received + R.Gone + R.Conflicts > 0;
        Outcome->Conflicts += R.Conflicts;
        if (!R.Ok()) {
          Outcome->Failures.push_back(Name + ": " + R.Error);
          // A refused password is recognised by the status in the error text. If that wording
          // changes, Finished takes the refusal for an ordinary failure and retries instead of
          // asking for a password.
          if (R.Error.find("(401 ") != std::string::npos) Outcome->Unauthorized.emplace_back(J.Link.Url, J.Link.User);
        }
      }
    } catch (const std::exception& E) {
      Outcome->Failures.push_back(E.what());
    }
    FDone = true;
    QMetaObject::invokeMethod(this, [Self, Outcome] { if (Self) Self->Finished(Outcome); }, Qt::QueuedConnection);
  });
  return true;
}

void TCalDavPanel::Finished(const std::shared_ptr<TOutcome>& Outcome) {
  if (FThread.joinable()) FThread.join();
  FAction->setEnabled(true);
  if (Outcome->Changed) FApp.ReloadFromStore();
  const QString When = QDateTime::currentDateTime().toString("HH:mm");
  if (Outcome->Failures.empty()) {
    FLast = QCoreApplication::translate("Scheduler", "Synced %1").arg(When);
  } else {
    FLast = QCoreApplication::translate("Scheduler", "Sync failed %1: %2").arg(When, ShownMessage(Outcome->Failures.front()));
    // What waits to be sent goes as soon as the server is back: tried again after the
    // store adapter's growing wait, not only at the next round.
    int Failures = 1;
    // The link with the most failures in a row sets the delay: stored counts of 0 and 3 give the
    // wait for 3. Starting at 1 covers a run that failed without any link counting it.
    for (const TCalDavLink& L : FApp.Store().CalDavLinks()) Failures = std::max(Failures, L.Failures);
    // After a refused password a timed retry would only send the same one again, so the question
    // below decides whether to go on.
    if (Outcome->Unauthorized.empty())
      QTimer::singleShot(static_cast<int>(SyncRetryDelayMs(Failures)), this, [this] { SyncNow(); });
  }
  // Conflicts wait for the user, however many syncs ago they were kept.
  if (const auto Kept = FApp.Store().CalDavConflicts("").size())
    FLast += Kept == 1 ? QCoreApplication::translate("Scheduler", " (1 conflict kept: File > Calendar conflicts)")
                     : QCoreApplication::translate("Scheduler", " (%1 conflicts kept: File > Calendar conflicts)").arg(Kept);
  // Shown before the password is asked, because that dialog blocks here until it is answered.
  Show(FLast);
  // A server that refused the password: asked once, then synced again.
  for (const auto& [Url, User] : Outcome->Unauthorized) {
    bool Ok = false;
    const QString P = QInputDialog::getText(FWindow, QCoreApplication::translate("Scheduler", "Calendar server password"),
                                            Q("Password of " + (User.empty() ? std::string("the account") : User) +
                                              " at " + OriginOf(Url) + ":"),
                                            QLineEdit::Password, QString(), &Ok);
    // Every path through the loop returns on its first pass, so one run asks for one password at
    // most; another refused link comes up after the next sync. Cancelling or an empty answer
    // starts no new sync, which leaves it to the timer or the user.
    if (!Ok || P.isEmpty()) return;
    std::string Why;
    if (!KeepCalDavPassword(Url, User, P.toStdString(), Why)) FTyped[OriginOf(Url) + "\n" + User] = P.toStdString();
    QTimer::singleShot(0, this, [this] { SyncNow(); });
    return;
  }
}

void TCalDavPanel::ConflictsDialog() {
  QDialog Dialog(FWindow);
  Dialog.setWindowTitle(QCoreApplication::translate("Scheduler", "Calendar conflicts"));
  auto* Layout = new QVBoxLayout(&Dialog);
  Layout->addWidget(new QLabel(QCoreApplication::translate("Scheduler", "Changes a calendar server refused because the event was changed there meanwhile.\n"
                                                         "The server's version is shown; yours is kept here."), &Dialog));
  auto* List = new QListWidget(&Dialog);
  List->setAccessibleName(QCoreApplication::translate("Scheduler", "Conflicts"));
  List->setWordWrap(true);
  Dialog.resize(720, 360);
  Layout->addWidget(List);
  // Each item carries resource and Uid as data, since its visible text is not meant to be taken
  // apart again. Capturing locals by reference works because exec() below does not return before
  // the dialog closes.
  auto Fill = [&] {
    List->clear();
    for (const TCalDavConflict& K : FApp.Store().CalDavConflicts("")) {
      auto* Item = new QListWidgetItem(Q(K.Resource + ": " + K.Message), List);
      Item->setData(Qt::UserRole, Q(K.Resource));
      Item->setData(Qt::UserRole + 1, Q(K.Uid));
    }
  };
  Fill();
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, &Dialog);
  // Buttons with the action role do not close the dialog, so several conflicts can be settled in
  // one visit; Close has the reject role and ends it.
  QPushButton* Mine = Buttons->addButton(QCoreApplication::translate("Scheduler", "Use my version"), QDialogButtonBox::ActionRole);
  QPushButton* Theirs = Buttons->addButton(QCoreApplication::translate("Scheduler", "Keep the server's"), QDialogButtonBox::ActionRole);
  Layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  // Resource and Uid are copied out first because Fill clears the list and deletes the item they
  // came from. View and list are read again even after an error, so they show what the store
  // holds.
  auto Settle = [&](bool Reapply) {
    QListWidgetItem* Item = List->currentItem();
    if (!Item) return;
    const std::string Resource = Item->data(Qt::UserRole).toString().toStdString();
    const std::string Uid = Item->data(Qt::UserRole + 1).toString().toStdString();
    try {
      if (Reapply) ReapplyCalDavConflict(FApp.Store(), Resource, Uid);
      else DismissCalDavConflict(FApp.Store(), Resource, Uid);
    } catch (const Exception& E) {
      QMessageBox::warning(&Dialog, QCoreApplication::translate("Scheduler", "Calendar conflicts"), ShownMessage(E.Message()));
    }
    FApp.ReloadFromStore();
    Fill();
  };
  connect(Mine, &QPushButton::clicked, &Dialog, [&] { Settle(true); });
  connect(Theirs, &QPushButton::clicked, &Dialog, [&] { Settle(false); });
  Dialog.exec();
  SyncNow();  // what was chosen goes to the server
}

// Asks step by step and stores nothing until SetCalDavLink near the end, so cancelling any
// question leaves the links as they were.
void TCalDavPanel::LinkDialog() {
  bool Ok = false;
  QStringList Resources;
  for (const TStoredResource& R : FApp.Resources()) Resources << Q(R.Name);
  // The list is editable, so a name that is not among the known resources can be typed too.
  const QString Resource = QInputDialog::getItem(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), QCoreApplication::translate("Scheduler", "Resource:"), Resources, 0, true, &Ok);
  if (!Ok || Resource.trimmed().isEmpty()) return;
  const QString Url = QInputDialog::getText(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"),
                                            QCoreApplication::translate("Scheduler", "Address of the server or the calendar (https://...):"), QLineEdit::Normal,
                                            "https://", &Ok);
  if (!Ok) return;
  if (const std::string Why = UrlProblem(Url.toStdString()); !Why.empty()) {
    QMessageBox::warning(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), Q("The address cannot be used: " + Why + "."));
    return;
  }
  const QString User = QInputDialog::getText(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), QCoreApplication::translate("Scheduler", "User name:"), QLineEdit::Normal, "", &Ok);
  if (!Ok) return;
  std::string Password = PasswordFor(Url.toStdString(), User.toStdString());
  if (Password.empty()) {
    const QString P = QInputDialog::getText(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), QCoreApplication::translate("Scheduler", "Password:"), QLineEdit::Password, "", &Ok);
    if (!Ok) return;
    Password = P.toStdString();
  }
  std::vector<TCalendarInfo> Found;
  try {
    THttpSession Http({User.toStdString(), Password, {}});
    Found = DiscoverCalendars(Http, Url.toStdString());
  } catch (const ECalDavError& E) {
    QMessageBox::warning(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), Q(E.Message() + "; nothing was linked."));
    return;
  }
  if (Found.empty()) {
    QMessageBox::warning(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), QCoreApplication::translate("Scheduler", "No calendar of events was found there; nothing was linked."));
    return;
  }
  QStringList Choices;
  for (const TCalendarInfo& C : Found) Choices << Q((C.Name.empty() ? C.Url : C.Name + "  (" + C.Url + ")"));
  int Index = 0;
  if (Found.size() > 1) {
    const QString Chosen = QInputDialog::getItem(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), QCoreApplication::translate("Scheduler", "Calendar:"), Choices, 0, false, &Ok);
    if (!Ok) return;
    Index = static_cast<int>(Choices.indexOf(Chosen));
  }
  TCalDavLink Link;
  Link.Resource = Resource.trimmed().toStdString();
  // With a single calendar Index is still 0 and no question was asked. A choice that is not in the
  // list gives -1, which max turns into the first calendar.
  Link.Url = Found[static_cast<std::size_t>(std::max(0, Index))].Url;
  Link.User = User.toStdString();
  try {
    FApp.Store().SetCalDavLink(Link);
  } catch (const EStoreError& E) {
    QMessageBox::warning(FWindow, QCoreApplication::translate("Scheduler", "Link to calendar server"), Q(E.Message()));
    return;
  }
  std::string Why;
  // Kept only now, after discovery has worked with it and the link is stored, so a mistyped
  // password that the server refused is not remembered.
  if (!Password.empty() && !KeepCalDavPassword(Link.Url, Link.User, Password, Why))
    FTyped[OriginOf(Link.Url) + "\n" + Link.User] = Password;
  FApp.ReloadFromStore();
  SyncNow();
}

}  // namespace kirva

#endif
