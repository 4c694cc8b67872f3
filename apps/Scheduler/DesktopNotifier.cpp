// Only built with Qt and its D-Bus module.
#ifdef KIRVA_SCHEDULER_WITH_DBUS

#include "apps/Scheduler/DesktopNotifier.h"

#include <QCoreApplication>

#include <QDBusMessage>
#include <QEventLoop>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "Framework/DateUtils.h"

namespace kirva {

// Both signals carry the service's notification id, which the slots look up in FKeys; ids not
// found there, such as those of other programs, are ignored.
TDesktopNotifier::TDesktopNotifier(TReminders& Reminders, const QDBusConnection& Bus, QObject* Parent)
    : QObject(Parent), FReminders(Reminders), FBus(Bus) {
  // From whichever connection owns the service name now.
  FBus.connect(QString(), Path, Service, "ActionInvoked", this, SLOT(ActionInvoked(uint, QString)));
  FBus.connect(QString(), Path, Service, "NotificationClosed", this, SLOT(NotificationClosed(uint, uint)));
}

namespace {

// The Notify call for R: with the actions to snooze and dismiss it, staying until answered;
// or, without them, closing as the service decides.
QDBusMessage NotifyCall(const TReminder& R, bool WithActions) {
  QDBusMessage Call =
      QDBusMessage::createMethodCall(TDesktopNotifier::Service, TDesktopNotifier::Path, TDesktopNotifier::Service, "Notify");
  // Builds the body from the local start and the resources, for example "14:00, Room A, Room B",
  // or just "14:00" when there are none.
  std::string Resources;
  for (const std::string& N : R.Resources) Resources += (Resources.empty() ? "" : ", ") + N;
  const QString Body = QString::fromStdString(FormatDateTime("hh:nn", DateTimeOf(R.LocalStart)) +
                                              (Resources.empty() ? std::string() : ", " + Resources));
  QVariantMap Hints;
  Hints["category"] = "x-kirva.reminder";
  // The urgency hint must travel as a D-Bus byte; a plain 1 would be sent as a 32-bit integer.
  Hints["urgency"] = QVariant::fromValue(static_cast<uchar>(1));
  // Argument order and types form the call's signature, hence the explicit uint and int. Actions
  // are pairs of key and label, and ActionInvoked() reads the minutes back from the key.
  Call << QString("KIRVA Scheduler") << uint(0) << QString("appointment-soon")
       << (R.Description.empty() ? QCoreApplication::translate("Scheduler", "Appointment")
                                 : QString::fromStdString(R.Description))
       << Body
       << (WithActions ? QStringList{"snooze-5",  QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(5),
                                     "snooze-10", QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(10),
                                     "snooze-15", QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(15),
                                     "dismiss",   QCoreApplication::translate("Scheduler", "Dismiss")}
                       : QStringList{})
       << Hints << int(WithActions ? 0 : -1);  // 0: stays until answered
  return Call;
}

}  // namespace

bool TDesktopNotifier::NotifyNow(const QDBusConnection& Bus, const TReminder& R, int WaitMs) {
  if (!Bus.isConnected()) return false;
  QDBusConnection Connection = Bus;
  QDBusPendingCallWatcher Watcher(Connection.asyncCall(NotifyCall(R, false), WaitMs));
  // Events go on meanwhile: the service may live in this very process.
  QEventLoop Loop;
  QObject::connect(&Watcher, &QDBusPendingCallWatcher::finished, &Loop, &QEventLoop::quit);
  // Running out of WaitMs also finishes the call, as an error, so the loop ends and the result is
  // false.
  if (!Watcher.isFinished()) Loop.exec();
  return !Watcher.isError();
}

void TDesktopNotifier::Show(const TReminder& R) {
  if (!FBus.isConnected()) {
    if (OnNotShown) OnNotShown(R);
    return;
  }
  const QDBusMessage Call = NotifyCall(R, true);
  // The call does not block. The watcher belongs to this object, and the lambda keeps its own copy
  // of R for OnNotShown, since the reply comes after Show() has returned.
  auto* Watcher = new QDBusPendingCallWatcher(FBus.asyncCall(Call), this);
  connect(Watcher, &QDBusPendingCallWatcher::finished, this, [this, Watcher, R] {
    const QDBusPendingReply<uint> Reply = *Watcher;
    // Deleted later because its own signal is still being delivered.
    Watcher->deleteLater();
    if (Reply.isError()) {
      if (OnNotShown) OnNotShown(R);
      return;
    }
    // The id is known only from the reply, so the reminder can be answered from here on.
    FKeys[Reply.value()] = R.Key;
  });
}

void TDesktopNotifier::ActionInvoked(uint Id, const QString& Action) {
  const auto It = FKeys.find(Id);
  if (It == FKeys.end()) return;
  // Copied because erasing the entry invalidates the iterator. The entry goes before the reminder
  // is changed, so the close signal that follows finds nothing and cannot dismiss a snoozed
  // reminder.
  const std::string Key = It->second;
  if (Action.startsWith("snooze-")) {
    FKeys.erase(It);
    // "snooze-" has seven characters, so "snooze-10" gives 10.
    FReminders.Snooze(Key, Action.mid(7).toInt());
  } else if (Action == "dismiss") {
    FKeys.erase(It);
    FReminders.Dismiss(Key);
  }
}

// Whatever the reason, the id is forgotten, since the service may no longer report on it.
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
