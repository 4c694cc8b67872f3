// The window's side of the CalDAV sync: a Sync button and File > Link to calendar server,
// a sync at start and every few minutes, progress and the last sync time in the status bar.
// Each sync runs on a thread of its own with its own connection to the store and to the
// server, so that a slow or silent server never holds the window; the view is read again
// from the store when a sync changed it. A password the server asks for is asked once and
// kept in the secret service, or for the running program only when there is none. Only
// built with Qt and the CalDAV library.
#pragma once

#if defined(KIRVA_SCHEDULER_WITH_QT) && defined(KIRVA_WITH_CALDAV)

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "apps/Scheduler/SchedulerApp.h"

class QAction;
class QLabel;
class QMainWindow;
class QTimer;

namespace kirva {

class THttpSession;

class TCalDavPanel : public QObject {
public:
  // Every few minutes.
  static constexpr int IntervalMs = 5 * 60 * 1000;

  TCalDavPanel(TSchedulerApp& App, QMainWindow* Window);
  ~TCalDavPanel() override;

  // Starts a sync of every link unless one runs; false when one runs (or there is none).
  bool SyncNow();
  bool Syncing() const { return FThread.joinable() && !FDone; }
  // The status bar's text of the sync ("Synced 11:05", "Syncing Room 1: ...").
  QString Status() const;
  QAction* SyncAction() const { return FAction; }
  // Links a resource after discovery from a server's address, asking for the calendar
  // when there are several.
  void LinkDialog();
  // The kept conflicts, each applied again (the user's version) or dismissed.
  void ConflictsDialog();

private:
  struct TOutcome;
  void Finished(const std::shared_ptr<TOutcome>& Outcome);
  void Show(const QString& Text);
  std::string PasswordFor(const std::string& Url, const std::string& User);

  TSchedulerApp& FApp;
  QMainWindow* FWindow;
  QAction* FAction = nullptr;
  QLabel* FLabel = nullptr;
  QTimer* FTimer = nullptr;
  std::thread FThread;
  std::atomic<bool> FDone{true};
  std::shared_ptr<std::atomic<THttpSession*>> FCurrent;
  std::shared_ptr<std::atomic<bool>> FStop;
  // Passwords typed in this run, for servers without a secret service: origin + user.
  std::map<std::string, std::string> FTyped;
  QString FLast;
};

}  // namespace kirva

#endif
