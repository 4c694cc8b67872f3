/*
 * Drives timers, posted work and watched descriptors through a simulated clock that moves only
 * when a test advances it, so firing times can be checked to the millisecond. Advancing goes from
 * one due moment to the next, runs the handlers there and then the work they posted, before time
 * moves on. TTimer and the application object reach that clock through a replaceable backend,
 * which one test swaps for a stub. The clock and the application are shared by the whole process,
 * so the fixture clears them before and after each of its cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"

using namespace kirva;
using ::testing::ElementsAre;

namespace {

constexpr TDateTime DefaultNow = 46027.375;  // 2026-01-05 09:00

// Every case starts from the same clock: the default morning, ticks at 0, nothing running.
class ClockTest : public ::testing::Test {
protected:
  // Reset drops timers, posted work and watches that an earlier test may have left; the time and
  // the tick count are then set separately, as they are independent of each other.
  void SetUp() override {
    Clock().Reset();
    Clock().SetNow(DefaultNow);
    Clock().SetTickCount(0);
  }
  // Handlers set by a test capture its local variables by reference, so they must be gone before
  // anything can call them again.
  void TearDown() override {
    Application().OnException = nullptr;
    Clock().Reset();
    Clock().SetNow(DefaultNow);
  }
  static THeadlessClock& Clock() { return HeadlessClock(); }
  // Milliseconds since the case began, read from the application's clock.
  static long Elapsed() {
    // The difference of two day values is only near a whole number of milliseconds, so it is
    // rounded. It follows the date, not the ticks, and a SetNow during a test shifts it.
    return std::lround((Application().Now() - DefaultNow) * MSecsPerDay);
  }
};

TEST(HeadlessClockTest, AFreshClockStandsOnAMondayMorningAtTickZero) {
  // A separate instance, untouched by what other tests did to the shared clock.
  THeadlessClock C;
  EXPECT_EQ(C.Now(), DefaultNow);
  EXPECT_EQ(C.Now(), EncodeDateTime(2026, 1, 5, 9, 0, 0, 0));
  EXPECT_EQ(DayOfWeek(C.Now()), 2);
  EXPECT_EQ(C.TickCount(), 0u);
  EXPECT_EQ(C.TimerCount(), 0);
}

TEST_F(ClockTest, NowAndTicksMoveTogetherInExactMilliseconds) {
  // One millisecond is not an exact fraction of a day, so adding it to the date a thousand times
  // would pile up rounding errors and miss the exact comparison below.
  for (int I = 0; I < 1000; ++I) Clock().Advance(1);
  THeadlessClock Other;
  Other.Advance(1000);
  EXPECT_EQ(Application().Now(), Other.Now()) << "a thousand steps land where one does";
  EXPECT_EQ(Application().GetTickCount(), 1000u);
  Clock().SetNow(EncodeDate(2024, 2, 29));
  EXPECT_EQ(Application().GetTickCount(), 1000u) << "setting the time leaves the ticks";
  // 36 hours from midnight on 29 February end at noon on 1 March.
  Clock().Advance(36 * 3600 * 1000);
  int Y, M, D, H, N, S, Ms;
  DecodeDateTime(Application().Now(), Y, M, D, H, N, S, Ms);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N, S, Ms}),
            (std::vector<int>{2024, 3, 1, 12, 0, 0, 0}));
}

TEST_F(ClockTest, TheClockRunsForwardAcrossTheEpochFromANegativeDate) {
  Clock().SetNow(EncodeDateTime(1899, 12, 29, 23, 30, 0, 0));
  // Before the epoch a later time of day means a larger negative fraction: 23:30 is about -1.9792
  // and 23:45 about -1.9896. Simply adding 15 minutes to the double would give -1.96875, which
  // reads as 23:15.
  Clock().Advance(15 * 60 * 1000);
  int Y, M, D, H, N, S, Ms;
  DecodeDateTime(Application().Now(), Y, M, D, H, N, S, Ms);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N}), (std::vector<int>{1899, 12, 29, 23, 45}));
  // Crossing midnight here jumps from about -1.99 to 0.0104, skipping the values between -1 and 0.
  Clock().Advance(30 * 60 * 1000);
  DecodeDateTime(Application().Now(), Y, M, D, H, N, S, Ms);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N}), (std::vector<int>{1899, 12, 30, 0, 15}));
}

TEST_F(ClockTest, TheTickCounterWrapsAndTimersKeepTheirPace) {
  // 256 ms before the 32-bit counter wraps, so the first two ticks fall before the wrap and the
  // other three after it.
  Clock().SetTickCount(0xFFFFFF00u);
  std::vector<std::uint32_t> Ticks;
  TTimer T;
  T.SetInterval(100);
  T.SetOnTimer([&](TObject*) { Ticks.push_back(Application().GetTickCount()); });
  const std::uint32_t Since = Application().GetTickCount();
  // 512 ms hold five intervals of 100. The third is due 300 ms, or 0x12C, after the start, and
  // 0xFFFFFF00 + 0x12C wraps to 0x2C.
  Clock().Advance(0x200);
  EXPECT_EQ(Application().GetTickCount(), 0x100u);
  EXPECT_THAT(Ticks, ElementsAre(0xFFFFFF64u, 0xFFFFFFC8u, 0x2Cu, 0x90u, 0xF4u));
  // Unsigned subtraction works modulo 2^32, so 0x100 - 0xFFFFFF00 is 0x200 although the later
  // reading is the smaller number.
  EXPECT_EQ(Application().GetTickCount() - Since, 0x200u) << "elapsed time across the wrap";
}

TEST_F(ClockTest, DueTimersFireInDueOrderTiesInStartingOrder) {
  std::vector<std::string> Log;
  auto Start = [&](const std::string& Name, std::uint32_t Interval) {
    // The name is captured by copy because the parameter refers to a temporary that is gone once
    // Start returns, while the handler runs later.
    return Clock().StartTimer(Interval, [&, Name] {
      Log.push_back(Name + "@" + std::to_string(Elapsed()));
    });
  };
  Start("a", 30);
  Start("b", 20);
  Start("c", 20);
  // At 60 all three are due together, and a goes first because it was started first. A timer due
  // exactly at the end of the advance still fires.
  Clock().Advance(60);
  EXPECT_THAT(Log, ElementsAre("b@20", "c@20", "a@30", "b@40", "c@40", "a@60", "b@60", "c@60"));
  EXPECT_EQ(Elapsed(), 60);
  Log.clear();
  // This stops at 79, one millisecond before b and c are due again.
  Clock().Advance(19);
  EXPECT_TRUE(Log.empty());
  Clock().Advance(1);
  EXPECT_THAT(Log, ElementsAre("b@80", "c@80"));
}

TEST_F(ClockTest, HandlersMayStopAndStartTimersWhileTheyRun) {
  std::vector<std::string> Log;
  // The ids are declared first and captured by reference, since a handler needs its own id and
  // StartTimer returns it only after the handler has been made.
  TClockBackend::TTimerId A = 0, B = 0, C = 0;
  A = Clock().StartTimer(10, [&] {
    Log.push_back("a@" + std::to_string(Elapsed()));
    Clock().StopTimer(A);  // a one-shot
    Clock().StopTimer(C);  // due at the same moment, and now never fires
    // Started at 10, so it fires at 15 and 20. It refers to Log in the test body, not to anything
    // in the enclosing handler, and so stays valid after that timer is stopped.
    Clock().StartTimer(5, [&] { Log.push_back("d@" + std::to_string(Elapsed())); });
  });
  B = Clock().StartTimer(12, [&] {
    Log.push_back("b@" + std::to_string(Elapsed()));
    Clock().StopTimer(B);
    Clock().StopTimer(B);  // twice is harmless
    Clock().StopTimer(12345);
  });
  C = Clock().StartTimer(10, [&] { Log.push_back("c@" + std::to_string(Elapsed())); });
  Clock().Advance(21);
  EXPECT_THAT(Log, ElementsAre("a@10", "b@12", "d@15", "d@20"));
  // Only d is left: a and b stopped themselves, and a stopped c.
  EXPECT_EQ(Clock().TimerCount(), 1);
  EXPECT_NE(A, B);
  // No running timer has the id 0, which leaves that value free to mean "no timer".
  EXPECT_NE(A, 0u);
}

TEST_F(ClockTest, AHandlerThatAdvancesTheClockItselfNeverTurnsItBack) {
  std::vector<std::string> Log;
  bool Nested = false;
  Clock().StartTimer(10, [&] {
    Log.push_back("t@" + std::to_string(Elapsed()));
    if (!Nested) {
      Nested = true;
      // Called at 10, this runs to 35 and fires the ticks at 20 and 30 from inside the handler.
      // The outer advance was aiming for 20 and must then leave the clock at 35. The flag keeps
      // those inner ticks from advancing again.
      Clock().Advance(25);  // a handler waiting on something
    }
  });
  Clock().Advance(20);
  EXPECT_THAT(Log, ElementsAre("t@10", "t@20", "t@30"));
  EXPECT_EQ(Elapsed(), 35);
  EXPECT_EQ(Application().GetTickCount(), 35u);
  Clock().Advance(5);
  EXPECT_THAT(Log, ElementsAre("t@10", "t@20", "t@30", "t@40"));
}

TEST_F(ClockTest, PostedWorkRunsInOrderBeforeTheNextTick) {
  std::vector<std::string> Log;
  Application().Post([&] {
    Log.push_back("first");
    // Work posted from running work joins the end of the queue, behind "second", yet is still run
    // by the same ProcessMessages call.
    Application().Post([&] { Log.push_back("posted while running"); });
  });
  Application().Post([&] { Log.push_back("second"); });
  EXPECT_EQ(Clock().PendingCount(), 2);
  Application().ProcessMessages();
  EXPECT_THAT(Log, ElementsAre("first", "second", "posted while running"));
  EXPECT_EQ(Clock().PendingCount(), 0);

  Log.clear();
  Clock().StartTimer(10, [&] {
    Log.push_back("tick@" + std::to_string(Elapsed()));
    Application().Post([&] { Log.push_back("work@" + std::to_string(Elapsed())); });
  });
  // The work posted by the tick at 10 also reads 10, which shows that the queue is emptied before
  // the clock moves on to 20.
  Clock().Advance(20);
  EXPECT_THAT(Log, ElementsAre("tick@10", "work@10", "tick@20", "work@20"));

  Application().Post([&] { Log.push_back("dropped"); });
  // Reset discards the queue without running it, so the log still ends with the work from 20.
  Clock().Reset();
  Application().ProcessMessages();
  EXPECT_EQ(Log.back(), "work@20");
  EXPECT_EQ(Clock().TimerCount(), 0);
}

TEST_F(ClockTest, FailingWorkGoesToTheApplicationsHandlerOrToTheCaller) {
  std::vector<std::string> Log;
  Application().Post([] { throw std::runtime_error("posted"); });
  Application().Post([&] { Log.push_back("after"); });
  // With no handler installed the exception leaves ProcessMessages. The failing item is already
  // off the queue, so the next call goes on with the one behind it.
  EXPECT_THROW(Application().ProcessMessages(), std::runtime_error);
  EXPECT_EQ(Clock().PendingCount(), 1) << "the work behind the failure waits";
  Application().ProcessMessages();
  EXPECT_THAT(Log, ElementsAre("after"));

  Application().OnException = [&](TObject* Sender, const std::exception& E) {
    EXPECT_EQ(Sender, nullptr);
    Log.push_back(std::string("handled ") + E.what());
  };
  Clock().StartTimer(10, [] { throw std::runtime_error("tick"); });
  Application().Post([] { throw std::runtime_error("work"); });
  // The posted work fails first, before time moves, then the ticks at 10 and 20. The handler takes
  // all three exceptions, and a failing timer stays active.
  Clock().Advance(25);
  EXPECT_THAT(Log, ElementsAre("after", "handled work", "handled tick", "handled tick"));
  EXPECT_EQ(Elapsed(), 25) << "the run went on to its end";

  Application().OnException = nullptr;
  // The advance aims for 35, but the tick at 30 throws and ends it there.
  EXPECT_THROW(Clock().Advance(10), std::runtime_error);
  EXPECT_EQ(Elapsed(), 30) << "the clock stands at the failing tick";
}

// ---- TTimer ---------------------------------------------------------------------------------

TEST_F(ClockTest, ATimerFiresEveryIntervalWhileEnabledWithAHandler) {
  TTimer T;
  EXPECT_TRUE(T.Enabled());
  EXPECT_EQ(T.Interval(), 1000u);
  // A timer runs only when it is enabled, has a handler and has an interval above 0; changing any
  // of the three starts or stops it at once.
  EXPECT_FALSE(T.Running()) << "nothing to call yet";
  std::vector<long> Fired;
  T.SetOnTimer([&](TObject* Sender) {
    EXPECT_EQ(Sender, &T);
    Fired.push_back(Elapsed());
  });
  EXPECT_TRUE(T.Running());
  Clock().Advance(999);
  EXPECT_TRUE(Fired.empty());
  // Together with the 999 this reaches 3000, and the tick due exactly then is included.
  Clock().Advance(2001);
  EXPECT_THAT(Fired, ElementsAre(1000, 2000, 3000));

  T.SetEnabled(false);
  EXPECT_FALSE(T.Running());
  Clock().Advance(5000);
  EXPECT_EQ(Fired.size(), 3u);
  T.SetEnabled(true);  // counts afresh from now (8000)
  Clock().Advance(1500);
  T.SetInterval(300);  // restarts at 9500
  // Counting from 9500 gives ticks at 9800 and 10100 by the time 10200 is reached. The tick that
  // the old interval had due at 10000 is dropped.
  Clock().Advance(700);
  EXPECT_THAT(Fired, ElementsAre(1000, 2000, 3000, 9000, 9800, 10100));

  T.SetInterval(0);
  EXPECT_FALSE(T.Running()) << "interval 0 stops the timer";
  T.SetInterval(100);
  T.SetOnTimer(nullptr);
  EXPECT_FALSE(T.Running());
  EXPECT_EQ(Clock().TimerCount(), 0);
}

TEST_F(ClockTest, ATimerHandlerMayStopRestartOrDeleteItsTimer) {
  std::vector<std::string> Log;
  TTimer Once;
  Once.SetInterval(10);
  Once.SetOnTimer([&](TObject*) {
    Log.push_back("once@" + std::to_string(Elapsed()));
    Once.SetEnabled(false);
  });
  TTimer Restarting;
  Restarting.SetInterval(25);
  Restarting.SetOnTimer([&](TObject*) {
    Log.push_back("restart@" + std::to_string(Elapsed()));
    // Restarting from inside the handler counts from the moment of the tick, so after 25 the next
    // ones come at 30 and 35.
    Restarting.SetEnabled(false);
    Restarting.SetInterval(5);
    Restarting.SetEnabled(true);
  });
  auto* Doomed = new TTimer;
  Doomed->SetInterval(15);
  Doomed->SetOnTimer([&](TObject* Sender) {
    Log.push_back("doomed@" + std::to_string(Elapsed()));
    // The handler belongs to the timer being deleted, so this must be its last statement, and
    // neither the timer nor the clock may touch the object after the call returns.
    delete Sender;
  });
  Clock().Advance(36);
  EXPECT_THAT(Log, ElementsAre("once@10", "doomed@15", "restart@25", "restart@30",
                               "restart@35"));
  // Only Restarting is still active: Once disabled itself and Doomed is gone.
  EXPECT_EQ(Clock().TimerCount(), 1);
}

// A timer class that does its work in the overridable hook, owned by a component.
class TCountingTimer : public TTimer {
public:
  using TTimer::TTimer;
  int Count = 0;

protected:
  void Timer() override {
    ++Count;
    // The base version calls the assigned handler; without this call Handled would stay at 0.
    TTimer::Timer();
  }
};

TEST_F(ClockTest, TimersDieWithTheirOwnerAndStopWithThem) {
  auto* Owner = new TComponent;
  auto* T = new TCountingTimer(Owner);
  T->SetInterval(10);
  int Handled = 0;
  T->SetOnTimer([&](TObject*) { ++Handled; });
  Clock().Advance(30);
  EXPECT_EQ(T->Count, 3);
  EXPECT_EQ(Handled, 3);
  EXPECT_EQ(Clock().TimerCount(), 1);
  // The owner deletes the timer with itself, so T must not be used or deleted after this line.
  delete Owner;
  EXPECT_EQ(Clock().TimerCount(), 0);
  Clock().Advance(30);
  EXPECT_EQ(Handled, 3);
}

// ---- watched descriptors ---------------------------------------------------------------------

TEST_F(ClockTest, AWatchedDescriptorRunsItsHandlerWhenReadableAndOnlyThen) {
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  int Runs = 0;
  std::string Read;
  const auto Id = HeadlessClock().WatchReadable(Pipe[0], [&] {
    ++Runs;
    char Buf[16];
    // A read from an empty pipe would block, so this relies on being called only when there is
    // data.
    const auto N = ::read(Pipe[0], Buf, sizeof Buf);
    if (N > 0) Read.append(Buf, static_cast<std::size_t>(N));
  });
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Runs, 0);
  EXPECT_FALSE(HeadlessClock().WaitReadable(20));  // nothing written: waits, then gives up
  ASSERT_EQ(::write(Pipe[1], "ab", 2), 2);
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Read, "ab");

  // A handler that leaves its data unread runs once per call instead of holding the loop.
  HeadlessClock().StopWatch(Id);
  int Lazy = 0;
  HeadlessClock().WatchReadable(Pipe[0], [&] { ++Lazy; });
  ASSERT_EQ(::write(Pipe[1], "c", 1), 1);
  EXPECT_TRUE(HeadlessClock().WaitReadable(1000));
  HeadlessClock().ProcessMessages();
  // One run came from WaitReadable and one from ProcessMessages: the byte is never read, so the
  // descriptor stays readable for both.
  EXPECT_EQ(Lazy, 2);
  EXPECT_EQ(Runs, 1);  // the stopped watch stays quiet
  // The watches are dropped before the descriptors are closed, because the system may give the
  // same numbers to other files.
  HeadlessClock().Reset();
  EXPECT_EQ(HeadlessClock().WatchCount(), 0);
  ::close(Pipe[0]);
  ::close(Pipe[1]);
}

// ---- the application object ----------------------------------------------------------------

class TFixedClock : public TClockBackend {
public:
  // Fixed answers that cannot be confused with the headless clock's, and counters that show which
  // calls arrived.
  TDateTime Now() override { return 1.5; }
  std::uint32_t TickCount() override { return 77; }
  // The counter doubles as the id, so ids start at 1 and are never 0 here.
  TTimerId StartTimer(std::uint32_t, std::function<void()>) override { return ++Started; }
  void StopTimer(TTimerId) override { ++Stopped; }
  // Runs the work at once instead of queueing it, so Ran is true before ProcessMessages is called.
  void Post(std::function<void()> Work) override { Work(); }
  void ProcessMessages() override { ++Processed; }
  TWatchId WatchReadable(int, std::function<void()>) override { return 1; }
  void StopWatch(TWatchId) override {}
  TTimerId Started = 0;
  int Stopped = 0;
  int Processed = 0;
};

TEST_F(ClockTest, TheApplicationReadsWhicheverClockIsInstalled) {
  TFixedClock Fixed;
  // The backend is installed as a pointer to a local object, so it must be taken out again before
  // the test returns.
  SetClockBackend(&Fixed);
  EXPECT_EQ(Application().Now(), 1.5);
  EXPECT_EQ(Now(), 1.5);
  EXPECT_EQ(Application().GetTickCount(), 77u);
  bool Ran = false;
  Application().Post([&] { Ran = true; });
  EXPECT_TRUE(Ran);
  Application().ProcessMessages();
  EXPECT_EQ(Fixed.Processed, 1);
  {
    // The inner block ends the timer's life while the stub is still installed, so the stop call
    // reaches it and is counted.
    TTimer T;
    T.SetOnTimer([](TObject*) {});
    EXPECT_EQ(Fixed.Started, 1u);
  }
  EXPECT_EQ(Fixed.Stopped, 1);
  SetClockBackend(nullptr);
  EXPECT_EQ(Application().Now(), DefaultNow) << "back on the headless clock";
}

TEST(ApplicationTest, ATimerOwnedByTheApplicationOutlivesTheTest) {
  // Freed with the application object at exit, after the clock may have been used last;
  // the sanitizer run shows that stopping it then is safe.
  auto* T = new TTimer(&Application());
  T->SetInterval(1000);
  T->SetOnTimer([](TObject*) {});
  EXPECT_TRUE(T->Running());
  // Off the clock for the tests that follow in this process; the component still holds its
  // id and stops it at exit.
  HeadlessClock().Reset();
}

TEST(ApplicationTest, HintSettingsHaveTheirDefaultsAndRefuseNegativeTimes) {
  // A separate object, so the shared application keeps its own hint settings.
  TApplication App;
  EXPECT_EQ(App.HintColor(), static_cast<TColor>(0x80000018));
  EXPECT_EQ(App.HintPause(), 500);
  EXPECT_EQ(App.HintHidePause(), 2500);
  EXPECT_EQ(App.HintShortPause(), 50);
  EXPECT_TRUE(App.ShowHint());
  App.SetHintColor(0x00FFFF);
  // A negative time becomes 0; it is neither ignored nor replaced by the default, so -5 does not
  // leave 500.
  App.SetHintPause(-5);
  App.SetHintHidePause(-1);
  App.SetHintShortPause(-1);
  EXPECT_EQ(App.HintColor(), 0x00FFFF);
  EXPECT_EQ(App.HintPause(), 0);
  EXPECT_EQ(App.HintHidePause(), 0);
  EXPECT_EQ(App.HintShortPause(), 0);
  EXPECT_EQ(&Application(), &Application()) << "one application object";
}

}  // namespace
