// Only built with Qt and its D-Bus module.
#ifdef KIRVA_SCHEDULER_WITH_DBUS

#include "apps/Scheduler/DesktopNotifier.h"

#include <QCoreApplication>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "Framework/DateUtils.h"

namespace kirva {

TDesktopNotifier::TDesktopNotifier(TReminders& Reminders, const QDBusConnection& Bus, QObject* Parent)
    : QObject(Parent), FReminders(Reminders), FBus(Bus) {
  // From whichever connection owns the service name now.
  FBus.connect(QString(), Path, Service, "ActionInvoked", this, SLOT(ActionInvoked(uint, QString)));
  FBus.connect(QString(), Path, Service, "NotificationClosed", this, SLOT(NotificationClosed(uint, uint)));
}

void TDesktopNotifier::Show(const TReminder& R) {
  if (!FBus.isConnected()) {
    if (OnNotShown) OnNotShown(R);
    return;
  }
  QDBusMessage Call = QDBusMessage::createMethodCall(Service, Path, Service, "Notify");
  std::string Resources;
  for (const std::string& N : R.Resources) Resources += (Resources.empty() ? "" : ", ") + N;
  const QString Body = QString::fromStdString(FormatDateTime("hh:nn", DateTimeOf(R.LocalStart)) +
                                              (Resources.empty() ? std::string() : ", " + Resources));
  QVariantMap Hints;
  Hints["category"] = "x-kirva.reminder";
  Hints["urgency"] = QVariant::fromValue(static_cast<uchar>(1));
  Call << QString("KIRVA Scheduler") << uint(0) << QString("appointment-soon")
       << (R.Description.empty() ? QCoreApplication::translate("Scheduler", "Appointment")
                                 : QString::fromStdString(R.Description))
       << Body
       << QStringList{"snooze-5",  QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(5),
                      "snooze-10", QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(10),
                      "snooze-15", QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(15),
                      "dismiss",   QCoreApplication::translate("Scheduler", "Dismiss")}
       << Hints << int(0);  // stays until answered
  auto* Watcher = new QDBusPendingCallWatcher(FBus.asyncCall(Call), this);
  connect(Watcher, &QDBusPendingCallWatcher::finished, this, [this, Watcher, R] {
    const QDBusPendingReply<uint> Reply = *Watcher;
    Watcher->deleteLater();
    if (Reply.isError()) {
      if (OnNotShown) OnNotShown(R);
      return;
    }
    FKeys[Reply.value()] = R.Key;
  });
}

void TDesktopNotifier::ActionInvoked(uint Id, const QString& Action) {
  const auto It = FKeys.find(Id);
  if (It == FKeys.end()) return;
  const std::string Key = It->second;
  if (Action.startsWith("snooze-")) {
    FKeys.erase(It);
    FReminders.Snooze(Key, Action.mid(7).toInt());
  } else if (Action == "dismiss") {
    FKeys.erase(It);
    FReminders.Dismiss(Key);
  }
}

void TDesktopNotifier::NotificationClosed(uint Id, uint Reason) {
  const auto It = FKeys.find(Id);
  if (It == FKeys.end()) return;
  const std::string Key = It->second;
  FKeys.erase(It);
  // Closed by the user: dismissed. Expired or closed by the program: it stays in the list.
  if (Reason == 2) FReminders.Dismiss(Key);
}

}  // namespace kirva

#endif
