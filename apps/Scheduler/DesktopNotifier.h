// Reminders as desktop notifications: org.freedesktop.Notifications on the session bus
// (QtDBus), each with the actions to snooze it 5, 10 or 15 minutes or to dismiss it. When
// no notification service answers, the reminder is handed back (OnNotShown) for the window
// to show in its own list. Only built with Qt and its D-Bus module.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_DBUS

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <map>
#include <string>

#include "apps/Scheduler/Reminders.h"

namespace kirva {

class TDesktopNotifier : public QObject {
  Q_OBJECT

public:
  static constexpr const char* Service = "org.freedesktop.Notifications";
  static constexpr const char* Path = "/org/freedesktop/Notifications";

  TDesktopNotifier(TReminders& Reminders, const QDBusConnection& Bus, QObject* Parent = nullptr);

  // Asks the service to show R; without one, OnNotShown gets it (at once, or when the call
  // has failed).
  void Show(const TReminder& R);
  // Shows R and waits for the service's answer (at most WaitMs), for a run that ends soon
  // after (the headless one): no actions to answer, it closes as the service decides. False
  // when nothing was shown (no bus, no service, no answer in time).
  static bool NotifyNow(const QDBusConnection& Bus, const TReminder& R, int WaitMs = 3000);
  std::function<void(const TReminder&)> OnNotShown;
  // Reminders the service shows now, by its notification id.
  const std::map<unsigned, std::string>& Shown() const { return FKeys; }

private slots:
  void ActionInvoked(uint Id, const QString& Action);
  void NotificationClosed(uint Id, uint Reason);

private:
  TReminders& FReminders;
  QDBusConnection FBus;
  std::map<unsigned, std::string> FKeys;  // notification id: reminder key
};

}  // namespace kirva

#endif
