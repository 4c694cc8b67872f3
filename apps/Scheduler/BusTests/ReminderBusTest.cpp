// Reminders reaching a desktop's notification service: a private session bus
// (dbus-daemon --session, in a folder of the test's own, ended by its process id) with a
// small notification service of the test's making. The reminder arrives when the clock the
// test sets says it is due, is snoozed through the service's action, and comes again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Framework/Headless/HeadlessClock.h"
#include "apps/Scheduler/DesktopNotifier.h"
#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreSeries.h"
#include "external/Processes.h"

namespace kirva {

// What a desktop's notification daemon answers, and what it was asked.
class TFakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
  struct TCall {
    QString Summary, Body;
    QStringList Actions;
    uint Id;
  };
  std::vector<TCall> Calls;

public slots:
  uint Notify(const QString&, uint, const QString&, const QString& Summary, const QString& Body,
              const QStringList& Actions, const QVariantMap&, int) {
    // The id is worked out before the call is added, so the ids run 1, 2 and so on; 0 is not a
    // valid id for a notification service.
    Calls.push_back({Summary, Body, Actions, static_cast<uint>(Calls.size() + 1)});
    return Calls.back().Id;
  }
  QStringList GetCapabilities() { return {"actions", "body"}; }
  void CloseNotification(uint) {}
};

namespace {

namespace fs = std::filesystem;

// Notifier and fake service live in this one thread, so the event loop must keep running for their
// messages to arrive; a plain sleep would block both. Done is asked once more at the end, so a
// condition met just at the deadline still counts.
bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
  QElapsedTimer T;
  T.start();
  while (!Done() && T.elapsed() < Ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Done();
}

// Every time in these tests lies on 10 June 2024, and the appointments and reminders use UTC, so
// 10:00 here is also 10:00 in the texts and keys.
TMoment At(int H, int Mi) {
  TMoment M = 0;
  MomentFromCivil({2024, 6, 10, H, Mi, 0, 0}, M);
  return M;
}

class ReminderBusTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string Daemon = test::FindProgram("dbus-daemon");
    if (Daemon.empty()) {
      // Without the daemon the tests are skipped, unless the environment asks for the external
      // programs; then a missing one is a failure.
      if (std::getenv("KIRVA_REQUIRE_EXTERNAL")) FAIL() << "dbus-daemon is not installed (Debian: dbus-daemon)";
      GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // Process id and test name keep runs side by side from sharing a socket or a store.
    FDir = fs::temp_directory_path() / ("kirva-bus-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    const std::string Socket = (FDir / "bus").string();
    ASSERT_TRUE(FBus.Start(Daemon, {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + Socket}));
    // Starting the process does not mean it is listening yet; the socket file appearing is the
    // sign to go on.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Socket); })) << "the bus did not start";
    FAddress = QString::fromStdString("unix:path=" + Socket);
    FStore = std::make_unique<TSqliteStore>((FDir / "store.db").string());
    // Set before Open creates the reminders, so they never see the real time.
    HeadlessClock().SetNow(DateTimeOf(At(9, 40)));
  }
  // Taken down from the user to the used: the notifier refers to the reminders and these to the
  // store. The connections are closed before the bus ends, and the folder goes last because the
  // socket and the database lie in it.
  void TearDown() override {
    FNotifier.reset();
    FReminders.reset();
    FStore.reset();
    QDBusConnection::disconnectFromBus("desk");
    QDBusConnection::disconnectFromBus("service");
    FBus.Stop();
    HeadlessClock().Reset();
    fs::remove_all(FDir);
  }
  // Called by a test once its appointment is saved and its service, if it wants one, is
  // registered. OnFire is set before Start, so a reminder already due at the start would also
  // reach the notifier.
  void Open() {
    FReminders = std::make_unique<TReminders>(*FStore, TTimeZone::Utc(), std::string());
    FReminders->Resources = [] { return std::vector<std::string>{"Room A"}; };
    FNotifier = std::make_unique<TDesktopNotifier>(*FReminders, QDBusConnection::connectToBus(FAddress, "desk"));
    FNotifier->OnNotShown = [this](const TReminder& R) { NotShown.push_back(R.Key); };
    FReminders->OnFire = [this](const TReminder& R) { FNotifier->Show(R); };
    FReminders->Start();
  }
  void Minutes(int N) { HeadlessClock().Advance(static_cast<std::uint32_t>(N) * 60000u); }

  fs::path FDir;
  test::TChildProcess FBus;
  QString FAddress;
  std::unique_ptr<TSqliteStore> FStore;
  std::unique_ptr<TReminders> FReminders;
  std::unique_ptr<TDesktopNotifier> FNotifier;
  std::vector<std::string> NotShown;
};

TEST_F(ReminderBusTest, TheReminderArrivesOnTimeIsSnoozedAndComesAgain) {
  TStoredAppt A;
  A.ID = "Check-up";
  A.Description = "Check-up, Mrs Novak";
  A.Schedules = {"Room A"};
  A.TZID = "UTC";
  A.AlarmEnabled = true;
  A.AlarmAdvance = 15;
  // With an advance of 15 minutes the 10:00 start is due at 09:45, five minutes after the clock's
  // starting time.
  SetStoredTimes(A, At(10, 0), At(10, 30));
  FStore->SaveAppt(A);

  // A second connection beside the notifier's "desk", so that calls and signals really travel over
  // the bus.
  QDBusConnection Service = QDBusConnection::connectToBus(FAddress, "service");
  ASSERT_TRUE(Service.isConnected());
  TFakeNotifications Fake;
  ASSERT_TRUE(Service.registerObject(TDesktopNotifier::Path, &Fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(Service.registerService(TDesktopNotifier::Service));
  Open();

  Minutes(4);  // 09:44
  QCoreApplication::processEvents();
  EXPECT_TRUE(Fake.Calls.empty()) << "early";
  Minutes(1);  // 09:45
  ASSERT_TRUE(WaitFor([&] { return Fake.Calls.size() == 1; })) << "the reminder did not arrive";
  EXPECT_EQ(Fake.Calls[0].Summary, "Check-up, Mrs Novak");
  EXPECT_EQ(Fake.Calls[0].Body, "10:00, Room A");
  EXPECT_TRUE(Fake.Calls[0].Actions.contains("snooze-5") && Fake.Calls[0].Actions.contains("dismiss"));
  // The fake records a call before its answer, with the id, is back at the notifier. The action
  // below names that id, so the test waits until the notifier lists the reminder as shown.
  ASSERT_TRUE(WaitFor([&] { return FNotifier->Shown().size() == 1; }));

  // The user snoozes it in the notification.
  QDBusMessage Snoozed = QDBusMessage::createSignal(TDesktopNotifier::Path, TDesktopNotifier::Service, "ActionInvoked");
  // The signal carries the notification's id and the key of the chosen action, as a desktop sends
  // it when a button is pressed.
  Snoozed << Fake.Calls[0].Id << QString("snooze-5");
  ASSERT_TRUE(Service.send(Snoozed));
  ASSERT_TRUE(WaitFor([&] { return FReminders->Active().empty(); })) << "not snoozed";
  // Snoozed at 09:45 for five minutes, it is due at 09:50; at 09:49 there must still be only the
  // first call.
  Minutes(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(Fake.Calls.size(), 1u);
  Minutes(1);  // 09:50
  ASSERT_TRUE(WaitFor([&] { return Fake.Calls.size() == 2; })) << "the snoozed reminder did not come again";
  EXPECT_EQ(Fake.Calls[1].Summary, "Check-up, Mrs Novak");

  // Dismissed there, it is gone from this desk.
  QDBusMessage Dismissed = QDBusMessage::createSignal(TDesktopNotifier::Path, TDesktopNotifier::Service, "ActionInvoked");
  // The second showing has an id of its own, so the answer must name that one and not the first.
  Dismissed << Fake.Calls[1].Id << QString("dismiss");
  ASSERT_TRUE(Service.send(Dismissed));
  ASSERT_TRUE(WaitFor([&] { return FReminders->Active().empty(); }));
  // Nothing fell back to the window while a service was there.
  EXPECT_TRUE(NotShown.empty());
}

TEST_F(ReminderBusTest, WithoutANotificationServiceTheWindowShowsTheReminder) {
  TStoredAppt A;
  A.ID = A.Description = "Lonely";
  A.Schedules = {"Room A"};
  A.TZID = "UTC";
  A.AlarmEnabled = true;
  // The start is one minute after the clock's 09:40, so one step of Minutes reaches it. No service
  // is registered in this test, which is what leads to OnNotShown.
  SetStoredTimes(A, At(9, 41), At(10, 0));
  FStore->SaveAppt(A);
  Open();
  Minutes(1);
  ASSERT_TRUE(WaitFor([&] { return NotShown.size() == 1; })) << "no fallback";
  // The key joins the appointment's ID and its start in UTC, which tells the occurrences of a
  // series apart.
  EXPECT_EQ(NotShown[0], "Lonely@20240610T094100Z");
  EXPECT_EQ(FReminders->Active().size(), 1u);  // in the window's list until answered there
}

// The headless run shows a reminder and waits for the answer before it ends; with no
// service on the bus it hears so, and says the reminder on its error stream instead.
TEST_F(ReminderBusTest, TheHeadlessRunShowsAReminderAndKnowsWhenNoServiceDoes) {
  TReminder R;
  R.Key = "Check-up@20240610T094500Z";
  R.Description = "Check-up, Mrs Novak";
  R.Resources = {"Room A"};
  R.LocalStart = At(10, 0);
  QDBusConnection Desk = QDBusConnection::connectToBus(FAddress, "desk");
  ASSERT_TRUE(Desk.isConnected());
  // Asked before the service is registered; the same connection succeeds below, so the result
  // depends on the service alone.
  EXPECT_FALSE(TDesktopNotifier::NotifyNow(Desk, R, 2000)) << "no service on the bus";

  QDBusConnection Service = QDBusConnection::connectToBus(FAddress, "service");
  TFakeNotifications Fake;
  ASSERT_TRUE(Service.registerObject(TDesktopNotifier::Path, &Fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(Service.registerService(TDesktopNotifier::Service));
  EXPECT_TRUE(TDesktopNotifier::NotifyNow(Desk, R, 2000));
  ASSERT_EQ(Fake.Calls.size(), 1u);
  EXPECT_EQ(Fake.Calls[0].Summary, "Check-up, Mrs Novak");
  EXPECT_EQ(Fake.Calls[0].Body, "10:00, Room A");
  EXPECT_TRUE(Fake.Calls[0].Actions.isEmpty()) << "nobody is left to answer an action";
}

}  // namespace
}  // namespace kirva

// The tests need a main of their own because the event loop and the bus connections rely on a
// QCoreApplication that exists before the first test and outlives the last.
int main(int Argc, char** Argv) {
  QCoreApplication App(Argc, Argv);
  ::testing::InitGoogleTest(&Argc, Argv);
  return RUN_ALL_TESTS();
}

#include "ReminderBusTest.moc"
