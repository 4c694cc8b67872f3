// The calendar's data through the adapter: series shown as plain appointments on the days
// asked for, times in the display zone, and changes to one occurrence, the following ones or
// all of them written back as the series' overrides, exceptions and rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Framework/Forms.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreAdapter.h"
#include "apps/Store/StoreSeries.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

class TClient : public TKIRVAComponent {};

TDate Day(int Y, int M, int D) { return EncodeDate(Y, M, D); }

// "YYYY-MM-DD HH:MM" as a moment.
TMoment At(const char* Text) {
  TCivil C;
  std::sscanf(Text, "%d-%d-%d %d:%d", &C.Year, &C.Month, &C.Day, &C.Hour, &C.Minute);
  TMoment M = 0;
  EXPECT_TRUE(MomentFromCivil(C, M)) << Text;
  return M;
}

std::string Hm(TTime T) { return FormatDateTime("hh:nn", T); }

class StoreSeriesTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-series-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    FStore = std::make_unique<TSqliteStore>((FDir / "test.db").string());
    Open("Europe/Berlin");
  }
  void TearDown() override {
    Close();
    FStore.reset();
    fs::remove_all(FDir);
  }
  // A desk showing the store in Zone, as a program started anew shows it.
  void Open(const char* Zone) {
    Close();
    FServer = std::make_unique<TKIRVAServer>();
    FAdapter = std::make_unique<TStoreAdapter>(*FStore);
    ASSERT_TRUE(FAdapter->SetDisplayZone(Zone));
    FAdapter->AttachServer(FServer.get());
    FAdapter->OnError = [this](const std::string& M) { FErrors.push_back(M); };
    FClient = std::make_unique<TClient>();
    FClient->SetServer(FServer.get());
  }
  void Close() {
    Application().ProcessMessages();
    FClient.reset();
    FServer.reset();
    FAdapter.reset();
  }
  TKIRVASched* Show(const std::string& Name, TDate Date) { return FClient->RetrieveSchedule(Name, Date); }
  // The schedule's appointments as "HH:MM-HH:MM text".
  std::vector<std::string> Shown(const std::string& Name, TDate Date) {
    TKIRVASched* S = Show(Name, Date);
    std::vector<std::string> Out;
    for (int I = 0; I < S->ApptCount(); ++I) {
      const TKIRVAAppt* A = S->GetAppt(I);
      Out.push_back(Hm(A->StartTime()) + "-" + Hm(A->EndTime()) + " " + A->Description());
    }
    return Out;
  }
  // A series in Zone from LocalStart (wall time there), Minutes long.
  TStoredAppt Series(const std::string& ID, const char* Zone, const char* LocalStart, int Minutes,
                     const std::string& Rule, const std::string& Room = "Room") {
    TStoredAppt A;
    A.ID = ID;
    A.Schedules = {Room};
    A.Description = ID;
    A.TZID = Zone;
    A.RRule = Rule;
    const TMoment Start = TTimeZone::Find(Zone)->ToUtc(At(LocalStart));
    SetStoredTimes(A, Start, Start + Minutes * MsPerMinute);
    return A;
  }
  TKIRVAAppt* Find(const std::string& Name, TDate Date, const std::string& Description) {
    TKIRVASched* S = Show(Name, Date);
    for (int I = 0; I < S->ApptCount(); ++I)
      if (S->GetAppt(I)->Description() == Description) return S->GetAppt(I);
    return nullptr;
  }

  fs::path FDir;
  std::unique_ptr<TSqliteStore> FStore;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TStoreAdapter> FAdapter;
  std::unique_ptr<TClient> FClient;
  std::vector<std::string> FErrors;
};

// 09:00 in New York is 15:00 in Berlin, but 14:00 in the weeks when only America has moved
// its clocks (10 to 31 March 2024), and back to 15:00 after both have.
TEST_F(StoreSeriesTest, ASeriesInItsZoneShowsInTheDisplayZone) {
  FStore->SaveAppt(Series("Standup", "America/New_York", "2024-03-04 09:00", 30, "FREQ=WEEKLY;BYDAY=MO"));
  const struct {
    TDate Date;
    const char* Berlin;
    const char* Utc;
  } Cases[] = {
      {Day(2024, 3, 4), "15:00-15:30 Standup", "14:00-14:30 Standup"},
      {Day(2024, 3, 11), "14:00-14:30 Standup", "13:00-13:30 Standup"},
      {Day(2024, 3, 25), "14:00-14:30 Standup", "13:00-13:30 Standup"},
      {Day(2024, 4, 1), "15:00-15:30 Standup", "13:00-13:30 Standup"},
      {Day(2024, 11, 4), "15:00-15:30 Standup", "14:00-14:30 Standup"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Shown("Room", C.Date), std::vector<std::string>{C.Berlin}) << FormatDateTime("yyyy-mm-dd", C.Date);
  EXPECT_TRUE(Shown("Room", Day(2024, 3, 5)).empty());
  EXPECT_TRUE(Shown("Room", Day(2024, 3, 3)).empty());  // before the series begins
  Open("UTC");
  for (const auto& C : Cases) EXPECT_EQ(Shown("Room", C.Date), std::vector<std::string>{C.Utc});
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(StoreSeriesTest, AnEndlessSeriesCostsOnlyTheDaysShown) {
  FStore->SaveAppt(Series("Daily", "Europe/Berlin", "2000-01-01 08:00", 60, "FREQ=DAILY"));
  for (int I = 0; I < 7; ++I) EXPECT_EQ(Shown("Room", Day(2030, 6, 3) + I).size(), 1u);
  EXPECT_EQ(FServer->ApptCount(), 7);
  // An occurrence is an appointment named by its series and recurrence.
  TKIRVAAppt* A = Show("Room", Day(2030, 6, 3))->GetAppt(0);
  EXPECT_EQ(A->ID(), "Daily#20300603T060000Z");
  EXPECT_EQ(Hm(A->StartTime()), "08:00");
}

TEST_F(StoreSeriesTest, FloatingAndWholeDayAppointmentsKeepTheirWallTimesInAnyZone) {
  TStoredAppt Old;  // as every appointment of an earlier layout
  Old.ID = "Old";
  Old.Schedules = {"Room"};
  Old.Description = "Old";
  Old.StartDay = static_cast<std::int64_t>(Day(2024, 7, 1));
  Old.EndDay = Old.StartDay;
  Old.StartTime = EncodeTime(9, 0, 0, 0);
  Old.EndTime = EncodeTime(10, 0, 0, 0);
  FStore->SaveAppt(Old);
  TStoredAppt Holiday = Old;
  Holiday.ID = Holiday.Description = "Holiday";
  Holiday.AllDay = true;
  Holiday.StartTime = 0;
  Holiday.EndDay = Holiday.StartDay + 1;
  Holiday.EndTime = 0;
  FStore->SaveAppt(Holiday);
  for (const char* Zone : {"Europe/Berlin", "America/Los_Angeles", "Asia/Tokyo"}) {
    Open(Zone);
    EXPECT_EQ(Shown("Room", Day(2024, 7, 1)), (std::vector<std::string>{"00:00-23:59 Holiday", "09:00-10:00 Old"}))
        << Zone;
    EXPECT_EQ(Shown("Room", Day(2024, 7, 2)), (std::vector<std::string>{"00:00-23:59 Holiday"})) << Zone;
    EXPECT_TRUE(Shown("Room", Day(2024, 7, 3)).empty()) << Zone;
  }
}

TEST_F(StoreSeriesTest, AnAppointmentMadeHereLivesInTheDisplayZoneAndKeepsItsInstants) {
  TKIRVAAppt* A = FServer->dbNewAppt("");
  A->SetStartEnd(Day(2024, 10, 27), EncodeTime(2, 30, 0, 0), Day(2024, 10, 27), EncodeTime(3, 30, 0, 0));
  A->SetDescription("Night shift");
  A->AddSchedule("Room");  // posts
  const std::string ID = A->ID();
  TStoredAppt Row;
  ASSERT_TRUE(FStore->LoadAppt(ID, Row));
  EXPECT_EQ(Row.TZID, "Europe/Berlin");
  // 02:30 comes twice that night: the first, still in summer time.
  EXPECT_EQ(StoredStart(Row), At("2024-10-27 00:30"));
  EXPECT_EQ(StoredEnd(Row), At("2024-10-27 02:30"));

  // Stored at the second 02:30 (by another program), shown and posted unchanged: the instant
  // stays, though the wall time shown reads back as the first one.
  SetStoredTimes(Row, At("2024-10-27 01:30"), At("2024-10-27 02:30"));
  FStore->SaveAppt(Row);
  Open("Europe/Berlin");
  TKIRVAAppt* B = Find("Room", Day(2024, 10, 27), "Night shift");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(Hm(B->StartTime()), "02:30");
  B->SetDescription("Night shift, checked");
  FServer->dbPostAppt(B);
  ASSERT_TRUE(FStore->LoadAppt(ID, Row));
  EXPECT_EQ(Row.Description, "Night shift, checked");
  EXPECT_EQ(StoredStart(Row), At("2024-10-27 01:30"));
}

TEST_F(StoreSeriesTest, MovingOneOccurrenceWritesAnOverrideThatOutlivesTheProgram) {
  FStore->SaveAppt(Series("Yoga", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WEEKLY;COUNT=4"));
  TKIRVAAppt* A = Find("Room", Day(2024, 5, 13), "Yoga");
  ASSERT_NE(A, nullptr);
  int Asked = 0;
  FAdapter->OnSeriesScope = [&](const TKIRVAAppt&, bool Deleting) {
    ++Asked;
    EXPECT_FALSE(Deleting);
    return TStoreAdapter::ssThisOne;
  };
  // A drop moves, then posts twice: asked once.
  A->SetStartEnd(Day(2024, 5, 14), EncodeTime(19, 0, 0, 0), Day(2024, 5, 14), EncodeTime(20, 0, 0, 0));
  FServer->dbPostAppt(A);
  A->SetDescription("Yoga (moved)");
  FServer->dbPostAppt(A);
  EXPECT_EQ(Asked, 1);
  const auto Overrides = FStore->LoadOverrides("Yoga");
  ASSERT_EQ(Overrides.size(), 1u);
  EXPECT_EQ(Overrides[0].ID, "Yoga#20240513T160000Z");
  EXPECT_EQ(Overrides[0].RecurrenceID, "20240513T160000Z");
  EXPECT_EQ(Overrides[0].Description, "Yoga (moved)");

  Open("Europe/Berlin");
  EXPECT_TRUE(Shown("Room", Day(2024, 5, 13)).empty());
  EXPECT_EQ(Shown("Room", Day(2024, 5, 14)), std::vector<std::string>{"19:00-20:00 Yoga (moved)"});
  EXPECT_EQ(Shown("Room", Day(2024, 5, 20)), std::vector<std::string>{"18:00-19:00 Yoga"});
  // The override is an appointment like any: changed again, it is the same row.
  TKIRVAAppt* B = Find("Room", Day(2024, 5, 14), "Yoga (moved)");
  B->SetDescription("Yoga (twice moved)");
  FServer->dbPostAppt(B);
  EXPECT_EQ(FStore->LoadOverrides("Yoga").size(), 1u);
  EXPECT_EQ(FStore->LoadOverrides("Yoga")[0].Description, "Yoga (twice moved)");
}

TEST_F(StoreSeriesTest, DeletingOccurrencesLeavesExceptionsOrCutsOrRemovesTheSeries) {
  const struct {
    TStoreAdapter::TSeriesScope Scope;
    std::vector<std::size_t> Left;  // per week, how many show
  } Cases[] = {
      {TStoreAdapter::ssThisOne, {1, 0, 1, 1}},
      {TStoreAdapter::ssThisAndFollowing, {1, 0, 0, 0}},
      {TStoreAdapter::ssAll, {0, 0, 0, 0}},
  };
  for (const auto& C : Cases) {
    FStore->DeleteAppt("Yoga");
    FStore->SaveAppt(Series("Yoga", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WEEKLY;COUNT=4"));
    Open("Europe/Berlin");
    // The second occurrence has an override, which goes with it.
    TKIRVAAppt* A = Find("Room", Day(2024, 5, 13), "Yoga");
    ASSERT_NE(A, nullptr);
    A->SetDescription("Yoga, own");
    FServer->dbPostAppt(A);
    Application().ProcessMessages();
    FAdapter->OnSeriesScope = [&](const TKIRVAAppt&, bool Deleting) {
      EXPECT_TRUE(Deleting);
      return C.Scope;
    };
    FServer->dbDeleteAppt(Find("Room", Day(2024, 5, 13), "Yoga, own"));
    Application().ProcessMessages();
    for (std::size_t Week = 0; Week < 4; ++Week)
      EXPECT_EQ(Shown("Room", Day(2024, 5, 6) + 7 * Week).size(), C.Left[Week]) << C.Scope << " week " << Week;
    Open("Europe/Berlin");
    for (std::size_t Week = 0; Week < 4; ++Week)
      EXPECT_EQ(Shown("Room", Day(2024, 5, 6) + 7 * Week).size(), C.Left[Week]) << C.Scope << " week " << Week;
    EXPECT_TRUE(FStore->LoadOverrides("Yoga").empty()) << C.Scope;
  }
  EXPECT_EQ(FStore->ApptCount(), 0);
}

TEST_F(StoreSeriesTest, MovingAllOccurrencesMovesTheSeriesWithItsOverrides) {
  FStore->SaveAppt(Series("Yoga", "Europe/Berlin", "2024-03-18 18:00", 60, "FREQ=WEEKLY;BYDAY=MO;COUNT=4"));
  TKIRVAAppt* Third = Find("Room", Day(2024, 4, 1), "Yoga");
  Third->SetDescription("Yoga, own");
  FServer->dbPostAppt(Third);  // this one: an override
  Application().ProcessMessages();
  FAdapter->OnSeriesScope = [](const TKIRVAAppt&, bool) { return TStoreAdapter::ssAll; };
  // The second, an hour later and a day on: every one moves so, in Berlin's wall time
  // across the change to summer time, weekdays in step.
  TKIRVAAppt* Second = Find("Room", Day(2024, 3, 25), "Yoga");
  Second->SetStartEnd(Day(2024, 3, 26), EncodeTime(19, 0, 0, 0), Day(2024, 3, 26), EncodeTime(20, 30, 0, 0));
  FServer->dbPostAppt(Second);
  Application().ProcessMessages();
  Open("Europe/Berlin");
  for (TDate D : {Day(2024, 3, 18), Day(2024, 3, 25), Day(2024, 4, 8)})
    EXPECT_TRUE(Shown("Room", D).empty()) << FormatDateTime("yyyy-mm-dd", D);
  EXPECT_EQ(Shown("Room", Day(2024, 3, 19)), std::vector<std::string>{"19:00-20:30 Yoga"});
  EXPECT_EQ(Shown("Room", Day(2024, 3, 26)), std::vector<std::string>{"19:00-20:30 Yoga"});
  // The override keeps its own times, in place of the moved occurrence it belongs to now.
  EXPECT_EQ(Shown("Room", Day(2024, 4, 1)), std::vector<std::string>{"18:00-19:00 Yoga, own"});
  EXPECT_TRUE(Shown("Room", Day(2024, 4, 2)).empty());
  EXPECT_EQ(Shown("Room", Day(2024, 4, 9)), std::vector<std::string>{"19:00-20:30 Yoga"});
  TStoredAppt Master;
  ASSERT_TRUE(FStore->LoadAppt("Yoga", Master));
  EXPECT_EQ(Master.RRule, "FREQ=WEEKLY;COUNT=4;BYDAY=TU");
  ASSERT_EQ(FStore->LoadOverrides("Yoga").size(), 1u);
  EXPECT_EQ(FStore->LoadOverrides("Yoga")[0].RecurrenceID, "20240402T170000Z");
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(StoreSeriesTest, MovingThisAndTheFollowingOccurrencesSplitsTheSeries) {
  FStore->SaveAppt(Series("Yoga", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WEEKLY;COUNT=4"));
  FAdapter->OnSeriesScope = [](const TKIRVAAppt&, bool) { return TStoreAdapter::ssThisAndFollowing; };
  TKIRVAAppt* Third = Find("Room", Day(2024, 5, 20), "Yoga");
  Third->SetStartEnd(Day(2024, 5, 20), EncodeTime(17, 0, 0, 0), Day(2024, 5, 20), EncodeTime(18, 0, 0, 0));
  FServer->dbPostAppt(Third);
  Third->SetDescription("Yoga, earlier");  // the same gesture goes on in the new series
  FServer->dbPostAppt(Third);
  Application().ProcessMessages();
  Open("Europe/Berlin");
  const std::vector<std::vector<std::string>> Want = {{"18:00-19:00 Yoga"},
                                                      {"18:00-19:00 Yoga"},
                                                      {"17:00-18:00 Yoga, earlier"},
                                                      {"17:00-18:00 Yoga, earlier"},
                                                      {}};
  for (std::size_t Week = 0; Week < Want.size(); ++Week)
    EXPECT_EQ(Shown("Room", Day(2024, 5, 6) + 7 * Week), Want[Week]) << "week " << Week;
  TStoredAppt First, Rest;
  ASSERT_TRUE(FStore->LoadAppt("Yoga", First));
  ASSERT_TRUE(FStore->LoadAppt("Yoga_R20240520T160000Z", Rest));
  EXPECT_EQ(First.RRule, "FREQ=WEEKLY;COUNT=2");
  EXPECT_EQ(Rest.RRule, "FREQ=WEEKLY;COUNT=2");
  EXPECT_TRUE(FErrors.empty());
}

// A window asks once the gesture is over: the change was written as "this one", and the
// answer makes it reach the following occurrences or all of them afterwards.
TEST_F(StoreSeriesTest, AChangeWrittenForOneOccurrenceReachesFurtherWhenAskedAfterwards) {
  FStore->SaveAppt(Series("Yoga", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WEEKLY;COUNT=4"));
  TKIRVAAppt* Second = Find("Room", Day(2024, 5, 13), "Yoga");
  Second->SetStartEnd(Day(2024, 5, 13), EncodeTime(19, 0, 0, 0), Day(2024, 5, 13), EncodeTime(20, 0, 0, 0));
  FServer->dbPostAppt(Second);
  EXPECT_EQ(FStore->LoadOverrides("Yoga").size(), 1u);
  EXPECT_FALSE(FAdapter->ExtendSeriesChange("Nobody#20240513T160000Z", TStoreAdapter::ssAll, false));
  ASSERT_TRUE(FAdapter->ExtendSeriesChange("Yoga#20240513T160000Z", TStoreAdapter::ssThisAndFollowing, false));
  Application().ProcessMessages();
  EXPECT_TRUE(FStore->LoadOverrides("Yoga").empty());
  Open("Europe/Berlin");
  for (int Week = 0; Week < 4; ++Week)
    EXPECT_EQ(Shown("Room", Day(2024, 5, 6) + 7 * Week),
              std::vector<std::string>{Week == 0 ? "18:00-19:00 Yoga" : "19:00-20:00 Yoga"})
        << Week;

  // Deleted as "this one", then all of them.
  TKIRVAAppt* Third = Find("Room", Day(2024, 5, 20), "Yoga");
  const std::string ID = Third->ID();
  FServer->dbDeleteAppt(Third);
  EXPECT_TRUE(Shown("Room", Day(2024, 5, 20)).empty());
  EXPECT_EQ(Shown("Room", Day(2024, 5, 27)).size(), 1u);
  ASSERT_TRUE(FAdapter->ExtendSeriesChange(ID, TStoreAdapter::ssAll, true));
  Application().ProcessMessages();
  Open("Europe/Berlin");
  EXPECT_TRUE(Shown("Room", Day(2024, 5, 27)).empty());
  EXPECT_EQ(Shown("Room", Day(2024, 5, 6)).size(), 1u);  // the first series is another one
  EXPECT_TRUE(FErrors.empty()) << FErrors[0];
}

// An override that reaches the following occurrences (RANGE=THISANDFUTURE) shows its
// changes on each later one, moved as far, and such an occurrence is found by its ID and
// changed like any other.
TEST_F(StoreSeriesTest, AnOverrideOfTheFollowingOccurrencesShowsOnEachLaterOne) {
  FStore->SaveAppt(Series("Yoga", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WEEKLY;COUNT=4"));
  TStoredAppt O = Series("Yoga", "Europe/Berlin", "2024-05-14 19:00", 90, "");
  O.SeriesID = "Yoga";
  O.RecurrenceID = "20240513T160000Z";
  O.ID = OccurrenceID("Yoga", O.RecurrenceID);
  O.Description = "Yoga, Tuesdays";
  O.Extra = "X-KIRVA-RANGE:THISANDFUTURE";
  FStore->SaveAppt(O);
  const std::vector<std::vector<std::string>> Want = {
      {"18:00-19:00 Yoga"}, {}, {"19:00-20:30 Yoga, Tuesdays"}, {}, {}, {"19:00-20:30 Yoga, Tuesdays"}, {},
      {"19:00-20:30 Yoga, Tuesdays"}};
  const TDate Days[] = {Day(2024, 5, 6), Day(2024, 5, 13), Day(2024, 5, 14), Day(2024, 5, 20),
                        Day(2024, 5, 22), Day(2024, 5, 21), Day(2024, 5, 27), Day(2024, 5, 28)};
  for (std::size_t I = 0; I < std::size(Days); ++I)
    EXPECT_EQ(Shown("Room", Days[I]), Want[I]) << FormatDateTime("yyyy-mm-dd", Days[I]);
  TKIRVAAppt* Third = Find("Room", Day(2024, 5, 21), "Yoga, Tuesdays");
  ASSERT_NE(Third, nullptr);
  EXPECT_EQ(Third->ID(), "Yoga#20240520T160000Z");
  TStoredAppt Again;
  ASSERT_TRUE(FAdapter->LoadAsShown(Third->ID(), Again));
  EXPECT_EQ(Again.Description, "Yoga, Tuesdays");
  // Changed as "this one": an override of its own, in place of what the range gave it.
  Third->SetDescription("Yoga, once");
  FServer->dbPostAppt(Third);
  Application().ProcessMessages();
  Open("Europe/Berlin");
  EXPECT_EQ(Shown("Room", Day(2024, 5, 21)), std::vector<std::string>{"19:00-20:30 Yoga, once"});
  EXPECT_EQ(Shown("Room", Day(2024, 5, 28)), std::vector<std::string>{"19:00-20:30 Yoga, Tuesdays"});
  EXPECT_TRUE(FErrors.empty());
}

// An RDATE period keeps its own length on the day it shows, and moves with the part of the
// series it belongs to.
TEST_F(StoreSeriesTest, AnRdatePeriodShowsItsOwnLengthAndMovesWithItsPart) {
  TStoredAppt S = Series("Yoga", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WEEKLY;COUNT=3");
  S.RDates = "20240522T100000Z/20240522T120000Z";
  FStore->SaveAppt(S);
  EXPECT_EQ(Shown("Room", Day(2024, 5, 22)), std::vector<std::string>{"12:00-14:00 Yoga"});
  FAdapter->OnSeriesScope = [](const TKIRVAAppt&, bool) { return TStoreAdapter::ssThisAndFollowing; };
  TKIRVAAppt* Second = Find("Room", Day(2024, 5, 13), "Yoga");
  ASSERT_NE(Second, nullptr);
  Second->SetStartEnd(Day(2024, 5, 13), EncodeTime(19, 0, 0, 0), Day(2024, 5, 13), EncodeTime(20, 0, 0, 0));
  FServer->dbPostAppt(Second);
  Application().ProcessMessages();
  TStoredAppt First, Rest;
  ASSERT_TRUE(FStore->LoadAppt("Yoga", First));
  ASSERT_TRUE(FStore->LoadAppt("Yoga_R20240513T160000Z", Rest));
  EXPECT_EQ(First.RDates, "");
  EXPECT_EQ(Rest.RDates, "20240522T110000Z/20240522T130000Z");
  Open("Europe/Berlin");
  EXPECT_EQ(Shown("Room", Day(2024, 5, 22)), std::vector<std::string>{"13:00-15:00 Yoga"});
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(StoreSeriesTest, ARuleThatCannotBeReadIsNamedOnceAndTheRestShows) {
  FStore->SaveAppt(Series("Broken", "Europe/Berlin", "2024-05-06 18:00", 60, "FREQ=WHENEVER"));
  FStore->SaveAppt(Series("Fine", "Europe/Berlin", "2024-05-06 09:00", 60, "FREQ=DAILY"));
  EXPECT_EQ(Shown("Room", Day(2024, 5, 6)), std::vector<std::string>{"09:00-10:00 Fine"});
  EXPECT_EQ(Shown("Room", Day(2024, 5, 7)), std::vector<std::string>{"09:00-10:00 Fine"});
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_NE(FErrors[0].find("appointment \"Broken\" is not shown: its RRULE \"FREQ=WHENEVER\" cannot be read"),
            std::string::npos)
      << FErrors[0];
}

}  // namespace
}  // namespace kirva
