#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <stdexcept>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/Forms.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

class QtClockTest : public ::testing::Test {
protected:
  void SetUp() override { test::App(); }
  TQtClock& Clock() { return QtClock(); }
};

TEST_F(QtClockTest, IsTheClockInForceAndTellsLocalTime) {
  // Compares addresses: Application must be running on this very clock object, or the checks made
  // through it would test another backend.
  ASSERT_EQ(&ClockBackend(), static_cast<TClockBackend*>(&Clock()));
  const QDateTime Q = QDateTime::currentDateTime();
  const TDateTime N = Application().Now();
  // Whole days since 30 December 1899 plus the elapsed fraction of the day: 1 January 1900 at
  // 06:00 gives 2 + 21600000 / 86400000 = 2.25.
  const double Expected = QDate(1899, 12, 30).daysTo(Q.date()) + Q.time().msecsSinceStartOfDay() / 86400000.0;
  EXPECT_NEAR(N, Expected, 2.0 / 86400);  // within two seconds
  const std::uint32_t T0 = Application().GetTickCount();
  ASSERT_TRUE(test::WaitUntil([&] { return Application().GetTickCount() - T0 >= 30; }, 2000));
}

// The zone's offset is kept for a second at a time (every new appointment asks for the
// time); a change of the system's zone still counts within the next second.
TEST_F(QtClockTest, LocalTimeFollowsAChangeOfTheZone) {
  const char* Old = std::getenv("TZ");
  const std::string Saved = Old ? Old : "";
  const auto UtcNow = [] {
    const QDateTime U = QDateTime::currentDateTimeUtc();
    return QDate(1899, 12, 30).daysTo(U.date()) + U.time().msecsSinceStartOfDay() / 86400000.0;
  };
  const auto OffsetHours = [&] { return (Application().Now() - UtcNow()) * 24; };
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_TRUE(test::WaitUntil([&] { return std::abs(OffsetHours()) < 0.01; }, 3000));
  // Five and a half hours east, a zone without daylight saving time.
  setenv("TZ", "IST-5:30", 1);
  tzset();
  EXPECT_TRUE(test::WaitUntil([&] { return std::abs(OffsetHours() - 5.5) < 0.01; }, 3000))
      << OffsetHours();
  // Many readings in a row agree with the zone too.
  for (int I = 0; I < 1000; ++I) ASSERT_NEAR(OffsetHours(), 5.5, 0.01);
  if (Old) {
    setenv("TZ", Saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(QtClockTest, TimersRepeatAndMayStopThemselves) {
  int Ticks = 0;
  TClockBackend::TTimerId Id = 0;
  // Id is captured by reference because its value arrives only when StartTimer returns; the ticks
  // come later, from the event loop.
  Id = Clock().StartTimer(5, [&] {
    if (++Ticks == 3) Clock().StopTimer(Id);
  });
  EXPECT_NE(Id, 0u);
  ASSERT_TRUE(test::WaitUntil([&] { return Ticks >= 3; }));
  // Stopped from its own tick: no further ticks, and the stopped timer is gone.
  test::WaitUntil([] { return false; }, 50);
  EXPECT_EQ(Ticks, 3);
  EXPECT_EQ(Clock().TimerCount(), 0);
  Clock().StopTimer(Id);  // already stopped: ignored
  Clock().StopTimer(987654);
}

TEST_F(QtClockTest, AWatchedDescriptorWakesTheEventLoop) {
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  std::string Read;
  TClockBackend::TWatchId Id = 0;
  Id = Clock().WatchReadable(Pipe[0], [&] {
    char Buf[8];
    const auto N = ::read(Pipe[0], Buf, sizeof Buf);
    if (N > 0) Read.append(Buf, static_cast<std::size_t>(N));
    Clock().StopWatch(Id);  // from its own handler
  });
  EXPECT_NE(Id, 0u);
  ASSERT_EQ(::write(Pipe[1], "xy", 2), 2);
  ASSERT_TRUE(test::WaitUntil([&] { return Read == "xy"; }, 2000));
  // The read end is still open, so this write succeeds although nobody is watching.
  ASSERT_EQ(::write(Pipe[1], "z", 1), 1);
  test::WaitUntil([] { return false; }, 50);
  EXPECT_EQ(Read, "xy");  // stopped: the second write is left unread
  ::close(Pipe[0]);
  ::close(Pipe[1]);
}

TEST_F(QtClockTest, TimerComponentTicksThroughQt) {
  TTimer Timer;
  int Ticks = 0;
  Timer.SetInterval(10);
  Timer.SetOnTimer([&](TObject* Sender) {
    EXPECT_EQ(Sender, &Timer);
    ++Ticks;
  });
  EXPECT_TRUE(Timer.Running());
  ASSERT_TRUE(test::WaitUntil([&] { return Ticks >= 2; }));
  Timer.SetEnabled(false);
  // Taken after disabling, so ticks beyond the second that came earlier do not count against the
  // timer.
  const int Seen = Ticks;
  test::WaitUntil([] { return false; }, 40);
  EXPECT_EQ(Ticks, Seen);
}

TEST_F(QtClockTest, PostedWorkRunsInOrderIncludingWorkPostedMeanwhile) {
  std::vector<int> Order;
  Application().Post([&] {
    Order.push_back(1);
    // Posted while 1 runs, this goes behind 2, which is already queued, and the same
    // ProcessMessages call must still reach it.
    Application().Post([&] { Order.push_back(3); });
  });
  Application().Post([&] { Order.push_back(2); });
  EXPECT_TRUE(Order.empty());  // nothing runs at posting time
  Application().ProcessMessages();
  EXPECT_EQ(Order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Clock().PendingCount(), 0);
}

TEST_F(QtClockTest, PostedWorkAlsoRunsFromQtsOwnLoop) {
  bool Ran = false;
  Application().Post([&] { Ran = true; });
  EXPECT_TRUE(test::WaitUntil([&] { return Ran; }));
}

TEST_F(QtClockTest, ProcessMessagesDeliversQtEvents) {
  // A queued call of Qt's own stands for a paint or input event waiting in the queue.
  bool Delivered = false;
  // A queued connection defers the call even on the same thread, so Delivered can only turn true
  // once events are dispatched.
  QMetaObject::invokeMethod(&test::App(), [&] { Delivered = true; }, Qt::QueuedConnection);
  Application().ProcessMessages();
  EXPECT_TRUE(Delivered);
}

TEST_F(QtClockTest, AnEscapingExceptionReachesTheHandlerOrTheCallerOfTheLoop) {
  Application().Post([] { throw std::runtime_error("from posted work"); });
  bool After = false;
  Application().Post([&] { After = true; });
  EXPECT_THROW(
      {
        try {
          Application().ProcessMessages();
        } catch (const std::runtime_error& E) {
          EXPECT_STREQ(E.what(), "from posted work");
          // Rethrown so that EXPECT_THROW still sees the exception after its text is checked.
          throw;
        }
      },
      std::runtime_error);
  // The work behind the failing one is not lost.
  Application().ProcessMessages();
  EXPECT_TRUE(After);

  std::string Seen;
  Application().OnException = [&](TObject*, const std::exception& E) { Seen = E.what(); };
  Application().Post([] { throw std::runtime_error("handled"); });
  EXPECT_NO_THROW(Application().ProcessMessages());
  // The handler refers to the local Seen, so it must be removed before the test returns.
  Application().OnException = nullptr;
  EXPECT_EQ(Seen, "handled");
}

}  // namespace
}  // namespace kirva
