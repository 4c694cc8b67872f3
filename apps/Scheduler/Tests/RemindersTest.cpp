// Reminders on the application's clock, which the test sets and moves on: on time, once,
// for each occurrence of a series, following a change, snoozed and dismissed, and those
// that came due while the program was closed shown once at the next start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "apps/Scheduler/Reminders.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreAdapter.h"
#include "apps/Store/StoreSeries.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

TMoment At(int Y, int Mo, int D, int H, int Mi) {
  TMoment M = 0;
  MomentFromCivil({Y, Mo, D, H, Mi, 0, 0}, M);
  return M;
}

class RemindersTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-reminders-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    FStore = std::make_unique<TSqliteStore>((FDir / "store.db").string());
    HeadlessClock().SetNow(DateTimeOf(At(2024, 6, 10, 9, 40)));  // the display zone is UTC here
  }
  void TearDown() override {
    FReminders.reset();
    FStore.reset();
    HeadlessClock().Reset();
    fs::remove_all(FDir);
  }
  // A desk's reminders, showing Room A, with its state in the test's folder.
  void Open() {
    FReminders = std::make_unique<TReminders>(*FStore, TTimeZone::Utc(), (FDir / "state.txt").string());
    FReminders->Resources = [] { return std::vector<std::string>{"Room A"}; };
    FReminders->OnFire = [this](const TReminder& R) {
      Fired.push_back(R.Description + " " + IcalDateTime(MomentOfDateTime(Now()), true));
    };
    FReminders->Start();
  }
  TStoredAppt Appt(const std::string& ID, const std::string& Room, TMoment Start, int Advance) {
    TStoredAppt A;
    A.ID = A.Description = ID;
    A.Schedules = {Room};
    A.TZID = "UTC";
    A.AlarmEnabled = true;
    A.AlarmAdvance = Advance;
    SetStoredTimes(A, Start, Start + 30 * MsPerMinute);
    return A;
  }
  void Minutes(int N) { HeadlessClock().Advance(static_cast<unsigned>(N) * 60000u); }

  fs::path FDir;
  std::unique_ptr<TSqliteStore> FStore;
  std::unique_ptr<TReminders> FReminders;
  std::vector<std::string> Fired;
};

TEST_F(RemindersTest, AnAlarmFiresOnTimeOnceAndFollowsAChange) {
  FStore->SaveAppt(Appt("Check-up", "Room A", At(2024, 6, 10, 10, 0), 15));
  FStore->SaveAppt(Appt("Moved", "Room A", At(2024, 6, 10, 10, 0), 10));
  FStore->SaveAppt(Appt("Deleted", "Room A", At(2024, 6, 10, 10, 0), 5));
  FStore->SaveAppt(Appt("Elsewhere", "Room B", At(2024, 6, 10, 9, 50), 5));  // a room not shown
  TStoredAppt Quiet = Appt("Quiet", "Room A", At(2024, 6, 10, 9, 50), 5);
  Quiet.AlarmEnabled = false;
  FStore->SaveAppt(Quiet);
  Open();
  EXPECT_TRUE(Fired.empty());
  Minutes(4);
  EXPECT_TRUE(Fired.empty());
  // Before they come due, one moves on by an hour and one goes.
  TStoredAppt Later = Appt("Moved", "Room A", At(2024, 6, 10, 11, 0), 10);
  FStore->SaveAppt(Later);
  FStore->DeleteAppt("Deleted");
  Minutes(1);
  EXPECT_EQ(Fired, std::vector<std::string>{"Check-up 20240610T094500Z"});
  Minutes(30);
  EXPECT_EQ(Fired.size(), 1u) << "fired twice, or the moved one at its old time";
  Minutes(35);  // 10:50
  EXPECT_EQ(Fired, (std::vector<std::string>{"Check-up 20240610T094500Z", "Moved 20240610T105000Z"}));
  ASSERT_EQ(FReminders->Active().size(), 2u);
}

TEST_F(RemindersTest, ASeriesFiresForEachOccurrenceAndASnoozeComesBack) {
  TStoredAppt Daily = Appt("Standup", "Room A", At(2024, 6, 10, 10, 0), 18);
  Daily.TZID = "Europe/Berlin";  // 12:00 in Berlin, daily there
  Daily.RRule = "FREQ=DAILY;COUNT=3";
  FStore->SaveAppt(Daily);
  Open();
  Minutes(1);  // 09:41
  EXPECT_TRUE(Fired.empty());
  Minutes(1);  // 09:42: 18 minutes before
  ASSERT_EQ(Fired.size(), 1u);
  const std::string Key = FReminders->Active().at(0).Key;
  EXPECT_EQ(Key, "Standup#20240610T100000Z@20240610T094200Z");
  EXPECT_TRUE(FReminders->Snooze(Key, 5));
  EXPECT_TRUE(FReminders->Active().empty());
  Minutes(4);
  EXPECT_EQ(Fired.size(), 1u);
  Minutes(1);
  ASSERT_EQ(Fired.size(), 2u);
  EXPECT_EQ(FReminders->Active().at(0).Key, Key);
  EXPECT_TRUE(FReminders->Dismiss(Key));
  EXPECT_TRUE(FReminders->Active().empty());
  // The next day's occurrence has its own alarm; the third the day after.
  for (int Day = 11; Day <= 13; ++Day) {
    HeadlessClock().SetNow(DateTimeOf(At(2024, 6, Day, 9, 41)));
    Minutes(1);
  }
  EXPECT_EQ(Fired, (std::vector<std::string>{"Standup 20240610T094200Z", "Standup 20240610T094700Z",
                                             "Standup 20240611T094200Z", "Standup 20240612T094200Z"}));
}

TEST_F(RemindersTest, AlarmsDueWhileClosedShowOnceAtTheNextStartAndDismissedOnesNever) {
  FStore->SaveAppt(Appt("Missed", "Room A", At(2024, 6, 10, 12, 0), 15));
  FStore->SaveAppt(Appt("Dismissed", "Room A", At(2024, 6, 10, 9, 45), 0));
  FStore->SaveAppt(Appt("Old", "Room A", At(2024, 5, 1, 12, 0), 15));  // a week past
  Open();
  Minutes(5);  // 09:45: "Dismissed" fires and is dismissed
  ASSERT_EQ(Fired.size(), 1u);
  FReminders->Dismiss(FReminders->Active().at(0).Key);
  FReminders.reset();  // the program closes
  HeadlessClock().SetNow(DateTimeOf(At(2024, 6, 11, 8, 0)));
  Fired.clear();
  Open();
  EXPECT_EQ(Fired, std::vector<std::string>{"Missed 20240611T080000Z"});
  FReminders.reset();
  Fired.clear();
  Open();  // and once only
  EXPECT_TRUE(Fired.empty());
}

// Every alarm an event came with fires, each at its own time: before the start, at the end,
// at an instant of its own; the appointment's own alarm (kept whole among them) once.
TEST_F(RemindersTest, EveryAlarmOfAnAppointmentFiresAtItsOwnTime) {
  TStoredAppt A = Appt("Surgery", "Room A", At(2024, 6, 10, 12, 0), 15);
  A.Extra =
      "LOCATION:Room A\r\n"
      "BEGIN:VALARM\r\nX-KIRVA-ALARM:OWN\r\nACTION:AUDIO\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Prepare\r\nTRIGGER:-PT2H\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Over\r\nTRIGGER;RELATED=END:PT0S\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Call\r\nTRIGGER;VALUE=DATE-TIME:20240610T095000Z\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:soon\r\nEND:VALARM";
  FStore->SaveAppt(A);
  Open();
  Minutes(175);  // 12:35
  EXPECT_EQ(Fired, (std::vector<std::string>{"Surgery 20240610T095000Z", "Surgery 20240610T100000Z",
                                             "Surgery 20240610T114500Z", "Surgery 20240610T123000Z"}));
}

// An advance longer than a week is looked for in time: the look reaches as far ahead as the
// largest advance stored.
TEST_F(RemindersTest, AnAlarmWithALongAdvanceFiresOnTime) {
  FStore->SaveAppt(Appt("Yearly", "Room A", At(2024, 6, 30, 10, 0), 20 * 24 * 60));  // 20 days before
  Open();
  EXPECT_EQ(FStore->MaxAlarmAdvance(), 20 * 24 * 60);
  Minutes(19);
  EXPECT_TRUE(Fired.empty());
  Minutes(1);
  EXPECT_EQ(Fired, std::vector<std::string>{"Yearly 20240610T100000Z"});
}

// A change through the adapter is looked at when it reaches the store, not at the next tick.
TEST_F(RemindersTest, AChangeInTheStoreIsLookedAtAtOnce) {
  TKIRVAServer Server;
  TStoreAdapter Adapter(*FStore);
  ASSERT_TRUE(Adapter.SetDisplayZone("UTC"));
  Adapter.AttachServer(&Server);
  Open();
  Adapter.OnStoreChanged = [this] { FReminders->StoreChanged(); };
  const TMoment Idle = FReminders->NextLook();
  EXPECT_EQ(Idle, At(2024, 6, 10, 9, 40) + TReminders::LookEveryMs);
  // Due ten seconds from now.
  TKIRVAAppt* New = Server.dbNewAppt("");
  New->SetStartEnd(EncodeDate(2024, 6, 10), EncodeTime(9, 50, 10, 0), EncodeDate(2024, 6, 10), EncodeTime(10, 30, 0, 0));
  New->SetDescription("Walk-in");
  New->SetAlarmAdvance(10);
  New->SetAlarmEnabled(true);
  New->AddSchedule("Room A");  // posts
  Application().ProcessMessages();
  EXPECT_EQ(FReminders->NextLook(), At(2024, 6, 10, 9, 40) + 10000);
  HeadlessClock().Advance(10000);
  EXPECT_EQ(Fired, std::vector<std::string>{"Walk-in 20240610T094010Z"});
  Adapter.OnStoreChanged = nullptr;
  Adapter.DetachServer();
}

}  // namespace
}  // namespace kirva
