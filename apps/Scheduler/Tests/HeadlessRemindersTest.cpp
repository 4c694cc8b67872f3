// The headless run's reminders: the same engine as the window's, one look at each run, each
// alarm said once (through the notifier when it shows it, else on the error stream), and
// the state shared with the window's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Framework/Headless/HeadlessClock.h"
#include "apps/Scheduler/Headless.h"
#include "apps/Store/StoreSeries.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

class HeadlessReminders : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-headless-rem-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    HeadlessClock().SetNow(EncodeDateTime(2024, 6, 10, 9, 0, 0, 0));
  }
  void TearDown() override {
    HeadlessClock().Reset();
    fs::remove_all(FDir);
  }
  // One run of the program on the store, at the clock's time.
  std::unique_ptr<TSchedulerApp> Open() {
    return std::make_unique<TSchedulerApp>(
        TSchedulerOptions::Parse({"--db", (FDir / "store.db").string(), "--out", (FDir / "out").string()}));
  }
  fs::path FDir;
};

TEST_F(HeadlessReminders, AnAlarmDueSinceTheLastRunIsSaidOnceOnTheErrorStreamOrByTheNotifier) {
  std::string Room;
  {
    auto App = Open();
    Room = App->ShownResources().front();
    // Floating: at 10:00 wherever it is shown.
    TStoredAppt A;
    A.ID = "headless-check";
    A.Description = "Check-up, Mrs Novak";
    A.Schedules = {Room};
    A.AlarmEnabled = true;
    A.AlarmAdvance = 15;
    SetStoredTimes(A, MomentOf(static_cast<std::int64_t>(EncodeDate(2024, 6, 10)), EncodeTime(10, 0, 0, 0)),
                   MomentOf(static_cast<std::int64_t>(EncodeDate(2024, 6, 10)), EncodeTime(10, 30, 0, 0)));
    App->Store().SaveAppt(A);
    std::ostringstream Err;
    SayDueReminders(*App, nullptr, Err);  // the first run begins now: not due yet
    EXPECT_EQ(Err.str().find("Mrs Novak"), std::string::npos);
  }
  HeadlessClock().SetNow(EncodeDateTime(2024, 6, 10, 11, 0, 0, 0));
  {
    auto App = Open();
    std::ostringstream Err;
    EXPECT_GE(SayDueReminders(*App, nullptr, Err), 1);
    EXPECT_NE(Err.str().find("Reminder: 2024-06-10 10:00 Check-up, Mrs Novak (" + Room + ")\n"), std::string::npos)
        << Err.str();
  }
  {
    auto App = Open();
    std::ostringstream Err;
    SayDueReminders(*App, nullptr, Err);
    EXPECT_EQ(Err.str(), "") << "said twice";
  }
  // Shown by the notifier: nothing on the error stream.
  HeadlessClock().SetNow(EncodeDateTime(2024, 6, 11, 11, 0, 0, 0));
  {
    auto App = Open();
    TStoredAppt A;
    ASSERT_TRUE(App->Store().LoadAppt("headless-check", A));
    A.StartDay = A.EndDay = static_cast<std::int64_t>(EncodeDate(2024, 6, 11));
    App->Store().SaveAppt(A);
    HeadlessClock().SetNow(EncodeDateTime(2024, 6, 11, 9, 50, 0, 0));
    std::vector<std::string> Notified;
    std::ostringstream Err;
    SayDueReminders(
        *App,
        [&](const TReminder& R) {
          Notified.push_back(R.Description);
          return true;
        },
        Err);
    EXPECT_EQ(std::count(Notified.begin(), Notified.end(), "Check-up, Mrs Novak"), 1);
    EXPECT_EQ(Err.str().find("Mrs Novak"), std::string::npos) << Err.str();
  }
}

}  // namespace
}  // namespace kirva
