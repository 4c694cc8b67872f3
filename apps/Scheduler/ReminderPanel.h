// The window's reminders: they fire as desktop notifications when a notification service is
// there, and in the window's own small list otherwise (a tool window beside the main one,
// which takes neither the focus nor any of its room), with Snooze and Dismiss. Only built
// with Qt.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QWidget>

#include <memory>

#include "apps/Scheduler/Reminders.h"
#include "apps/Scheduler/SchedulerApp.h"

class QListWidget;

namespace kirva {

class TDesktopNotifier;

class TReminderPanel : public QWidget {
public:
  // Starts the reminders of App's shown resources; the list shows itself beside Window.
  TReminderPanel(TSchedulerApp& App, QWidget* Window);
  ~TReminderPanel() override;

  TReminders& Reminders() { return *FReminders; }
  // Where a desk keeps its reminders' state: beside an SQLite file, else in the user's
  // state folder.
  static std::string StateFile(const TSchedulerStore& Store);

private:
  void Refresh();
  void Place();

  TSchedulerApp& FApp;
  QWidget* FWindow;
  std::unique_ptr<TReminders> FReminders;
  TDesktopNotifier* FNotifier = nullptr;
  QListWidget* FList = nullptr;
};

}  // namespace kirva

#endif
