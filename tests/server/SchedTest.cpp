/*
 * Exercises a schedule, the view of one name on one day, and how it derives free and used time,
 * conflicts and its first and last entry from the appointments connected to it. The fixture
 * retrieves the schedule "R" of Day(0) before the tests make appointments; helpers then create
 * these on the server and connect them by name, which fills the schedule. Time ranges are compared
 * as text, so expected values stay readable in tables. A derived fixture adds further days for
 * appointments that cross midnight, and the last tests cover posting, notification errors and the
 * idle state.
 */
#include <gtest/gtest.h>
#include <array>

#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

class SchedTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    bool Created = false;
    Server->RetrieveSchedule("R", Day(0), S, Created);
  }
  // The times are set before the name is added, so the appointment already lies on Day(0) when it
  // gets connected to S.
  TKIRVAAppt* At(int H1, int M1, int S1, int H2, int M2, int S2) {
    TKIRVAAppt* A = Server->dbNewAppt("");
    A->SetStartEnd(Day(0), T(H1, M1, S1), Day(0), T(H2, M2, S2));
    A->AddSchedule("R");
    return A;
  }
  static std::string Ranges(const TDynTimeRangeArray& R) {
    std::string Out;
    for (const TTimeRange& X : R)
      Out += "[" + FormatDateTime("hh:nn:ss", X.StartTime) + "-" +
             FormatDateTime("hh:nn:ss", X.EndTime) + "]";
    return Out;
  }
  TKIRVASched* S = nullptr;
};

TEST_F(SchedTest, FreeAndUsedTimeOfAnEmptySchedule) {
  // Without appointments the free range runs to 23:59:59. Once one is connected, the ranges end at
  // 23:59:00 at the latest, as the table below shows.
  EXPECT_EQ(Ranges(S->GetFreeTime()), "[00:00:00-23:59:59]");
  EXPECT_EQ(Ranges(S->GetUsedTime()), "");
}

struct TMinuteCase {
  // A row holds hour, minute and second of the start, then of the end, in the order of At's
  // parameters.
  std::vector<std::array<int, 6>> Appts;
  const char* Free;
  const char* Used;
};

class SchedMinuteMapTest : public SchedTest, public ::testing::WithParamInterface<TMinuteCase> {};

TEST_P(SchedMinuteMapTest, MergesAppointmentsIntoMinuteRanges) {
  for (const auto& A : GetParam().Appts) At(A[0], A[1], A[2], A[3], A[4], A[5]);
  EXPECT_EQ(Ranges(S->GetFreeTime()), GetParam().Free);
  EXPECT_EQ(Ranges(S->GetUsedTime()), GetParam().Used);
}

// Ranges are widened to whole minutes, the start rounded down and the end up: 10:20:40 to 10:21:10
// uses 10:20 to 10:22. Touching spans such as 10-11 and 11-12 merge into one used range. An end of
// 00:00:00 on the start's own day counts as the end of the day, so 23:00 to 00:00 uses 23:00 to
// 23:59.
INSTANTIATE_TEST_SUITE_P(
    Table, SchedMinuteMapTest,
    ::testing::Values(
        TMinuteCase{{{10, 0, 0, 11, 0, 0}}, "[00:00:00-10:00:00][11:00:00-23:59:00]",
                    "[10:00:00-11:00:00]"},
        TMinuteCase{{{10, 0, 0, 11, 0, 0}, {11, 0, 0, 12, 0, 0}},
                    "[00:00:00-10:00:00][12:00:00-23:59:00]", "[10:00:00-12:00:00]"},
        TMinuteCase{{{10, 20, 40, 10, 21, 10}}, "[00:00:00-10:20:00][10:22:00-23:59:00]",
                    "[10:20:00-10:22:00]"},
        TMinuteCase{{{0, 0, 0, 23, 59, 59}}, "", "[00:00:00-23:59:00]"},
        TMinuteCase{{{0, 0, 0, 1, 0, 0}, {23, 0, 0, 0, 0, 0}}, "[01:00:00-23:00:00]",
                    "[00:00:00-01:00:00][23:00:00-23:59:00]"}));

// Appointments over several days count on each schedule's day with the part that lies on
// it; comparing times of day alone left the days in between free.
class SchedAcrossDaysTest : public SchedTest {
protected:
  TKIRVASched* On(int Offset) {
    TKIRVASched* Result = nullptr;
    bool Created;
    Server->RetrieveSchedule("R", Day(Offset), Result, Created);
    return Result;
  }
  TKIRVAAppt* Span(int D1, int H1, int M1, int D2, int H2, int M2) {
    TKIRVAAppt* A = Server->dbNewAppt("");
    A->SetStartEnd(Day(D1), T(H1, M1), Day(D2), T(H2, M2));
    A->AddSchedule("R");
    return A;
  }
};

TEST_F(SchedAcrossDaysTest, EachDayCountsThePartOfTheAppointmentOnIt) {
  TKIRVAAppt* Long = Span(0, 22, 13, 3, 5, 12);  // Monday 22:13 to Thursday 05:12
  struct TCase {
    int Offset;
    const char* Used;
    const char* Free;
    bool FreeAtNine;
    bool FreeAt22;  // 22:00-22:13 on Monday only touches the appointment
  };
  for (const TCase& C : {TCase{0, "[22:13:00-23:59:00]", "[00:00:00-22:13:00]", true, true},
                         TCase{1, "[00:00:00-23:59:00]", "", false, false},
                         TCase{2, "[00:00:00-23:59:00]", "", false, false},
                         TCase{3, "[00:00:00-05:12:00]", "[05:12:00-23:59:00]", true, true}}) {
    SCOPED_TRACE(C.Offset);
    TKIRVASched* Sched = On(C.Offset);
    // The schedules of offsets 1 to 3 are created after Long, so this also shows that a new
    // schedule picks up existing appointments reaching into its day.
    ASSERT_TRUE(Sched->HasAppt(Long));
    EXPECT_EQ(Ranges(Sched->GetUsedTime()), C.Used);
    EXPECT_EQ(Ranges(Sched->GetFreeTime()), C.Free);
    EXPECT_EQ(Sched->TimeIsFree(T(9, 0), T(10, 0)), C.FreeAtNine);
    EXPECT_EQ(Sched->TimeIsFree(T(22, 0), T(22, 13)), C.FreeAt22);
    EXPECT_EQ(Sched->EnumConflicts(T(9, 0), T(10, 0)).empty(), C.FreeAtNine);
  }
  // The whole-day part still ends at 23:59:59 of the last second it holds.
  EXPECT_FALSE(On(2)->TimeIsFree(T(23, 59, 58), T(23, 59, 59)));
  EXPECT_FALSE(On(0)->TimeIsFree(T(22, 13), T(22, 14)));
  EXPECT_TRUE(On(3)->TimeIsFree(T(5, 12), T(6, 0)));
}

TEST_F(SchedAcrossDaysTest, AppointmentsConflictOnlyWhereTheyShareADay) {
  TKIRVAAppt* Night = Span(0, 22, 0, 1, 2, 0);
  TKIRVAAppt* Early = Span(1, 1, 0, 1, 1, 30);      // inside Night's part of Tuesday
  TKIRVAAppt* MondayEarly = Span(0, 1, 0, 0, 1, 30);  // same times of day, other day
  TKIRVAAppt* After = Span(1, 2, 0, 1, 3, 0);       // touches Night's end
  TKIRVASched* Monday = S;
  TKIRVASched* Tuesday = On(1);
  ASSERT_TRUE(Tuesday->HasAppt(Night));
  // Night's part 00:00-02:00 holds Early and touches After at 02:00, so the three give a single
  // range up to 03:00.
  EXPECT_EQ(Ranges(Tuesday->GetUsedTime()), "[00:00:00-03:00:00]");
  EXPECT_EQ(Ranges(Monday->GetUsedTime()), "[01:00:00-01:30:00][22:00:00-23:59:00]");
  EXPECT_TRUE(Tuesday->ApptHasConflicts(Early));
  // The appointment asked about is left out of its own result, and After is missing because
  // touching is no overlap.
  EXPECT_EQ(Tuesday->EnumConflicts(Night), (TDynApptArray{Early}));
  EXPECT_FALSE(Tuesday->ApptHasConflicts(After));
  EXPECT_FALSE(Monday->ApptHasConflicts(Night));
  EXPECT_FALSE(Monday->ApptHasConflicts(MondayEarly));
  // An appointment is clipped to the asking schedule's day as well: Tuesday's Early does
  // not touch Monday, whatever Monday holds at 01:00.
  EXPECT_FALSE(Monday->ApptHasConflicts(Early));
  EXPECT_TRUE(Monday->EnumConflicts(Early).empty());
  EXPECT_EQ(Monday->EnumConflicts(T(1, 15), T(1, 20)), (TDynApptArray{MondayEarly}));
}

TEST_F(SchedTest, TouchingSpansDoNotOverlap) {
  TKIRVAAppt* A = At(9, 0, 0, 10, 0, 0);
  EXPECT_TRUE(S->TimeIsFree(T(10, 0), T(11, 0)));
  EXPECT_FALSE(S->TimeIsFree(T(9, 59), T(11, 0)));
  EXPECT_TRUE(S->TimeIsFree(T(8, 0), 0.0));  // an end at 00:00:00 overlaps nothing
  EXPECT_FALSE(S->ApptHasConflicts(A));      // alone with itself
  // Conflicts are judged to the second, unlike the minute ranges above: one second past 10:00 is
  // enough to take the slot that was free before.
  A->SetStartEnd(Day(0), T(9, 0), Day(0), T(10, 0, 1));
  EXPECT_FALSE(S->TimeIsFree(TTimeRange{T(10, 0), T(11, 0)}));
}

TEST_F(SchedTest, EnumConflictsListsOverlapsInListOrder) {
  TKIRVAAppt* A = At(9, 0, 0, 10, 0, 0);
  TKIRVAAppt* B = At(9, 30, 0, 11, 0, 0);
  TKIRVAAppt* C = At(10, 30, 0, 12, 0, 0);
  EXPECT_EQ(S->EnumConflicts(T(9, 45), T(10, 45)), (TDynApptArray{A, B, C}));
  // B runs 9:30-11:00 and meets both others. A ends at 10:00, before C starts at 10:30, which is
  // why A's own list holds just B.
  EXPECT_EQ(S->EnumConflicts(B), (TDynApptArray{A, C}));
  EXPECT_EQ(S->EnumConflicts(A), (TDynApptArray{B}));
  EXPECT_TRUE(S->ApptHasConflicts(C));
  EXPECT_TRUE(S->EnumConflicts(T(12, 0), T(13, 0)).empty());
}

TEST_F(SchedTest, FirstAndLastAppointment) {
  EXPECT_EQ(S->GetFirstAppt(), nullptr);
  EXPECT_EQ(S->GetLastAppt(), nullptr);
  TKIRVAAppt* Late = At(14, 0, 0, 15, 0, 0);
  TKIRVAAppt* Early = At(8, 0, 0, 9, 0, 0);
  TKIRVAAppt* Tie = At(8, 0, 0, 15, 0, 0);
  EXPECT_EQ(S->GetFirstAppt(), Early);  // a tie keeps the earlier one
  EXPECT_EQ(S->GetLastAppt(), Late);
  (void)Tie;
  TKIRVAAppt* Before = Server->dbNewAppt("");
  Before->SetStartEnd(Day(-1), T(20, 0), Day(1), T(1, 0));
  Before->AddSchedule("R");
  // Dates count as well as times: Before starts the previous day at 20:00 and ends the next day at
  // 01:00, so it is both first and last. Last therefore goes by the end, since Late has the later
  // start.
  EXPECT_EQ(S->GetFirstAppt(), Before);
  EXPECT_EQ(S->GetLastAppt(), Before);
}

TEST_F(SchedTest, AddAndRemoveApptGoThroughTheAppointmentsNames) {
  TKIRVAAppt* A = Server->dbNewAppt("");
  A->SetStartEnd(Day(0), T(9, 0), Day(0), T(10, 0));
  // AddAppt puts the schedule's name on the appointment, and RemoveAppt takes it off, so both
  // sides change together. A null appointment is ignored by both.
  S->AddAppt(A);
  EXPECT_EQ(A->GetSchedule(0), "R");
  EXPECT_EQ(S->GetAppt(0), A);
  S->RemoveAppt(A);
  EXPECT_EQ(A->ScheduleCount(), 0);
  EXPECT_EQ(S->ApptCount(), 0);
  S->AddAppt(nullptr);
  S->RemoveAppt(nullptr);
}

TEST_F(SchedTest, PostApptsPostsModifiedAppointmentsInListOrder) {
  TKIRVAAppt* A = At(9, 0, 0, 10, 0, 0);
  TKIRVAAppt* B = At(11, 0, 0, 12, 0, 0);
  A->SetDescription("a");
  B->SetDescription("b");
  std::vector<TKIRVAAppt*> Posted;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt* P) { Posted.push_back(P); };
  S->PostAppts();
  EXPECT_EQ(Posted, (std::vector<TKIRVAAppt*>{A, B}));
  EXPECT_FALSE(A->Modified());
}

TEST_F(SchedTest, NotifyHelpersRaiseWithoutReceiver) {
  ExpectServerError([&] { S->NotifyAppt(nullptr, S, sncRefresh); },
                    "Appointment notification failed.  Appointment not assigned");
  ExpectServerError([&] { S->NotifyServer(nullptr, S, sncRefresh); },
                    "Server notification failed.  Server not assigned");
}

TEST_F(SchedTest, IdleOnlyAfterAClientLetItGo) {
  EXPECT_FALSE(S->Idle());
  // Idle needs a client that held the schedule and released it; the retrieval in SetUp attached
  // none. The release ignores the case of the name and records the tick count of that moment, here
  // 7777.
  TRecComponent C;
  C.SetServer(Server.get());
  C.RetrieveSchedule("R", Day(0));
  EXPECT_EQ(S->ConComponentCount(), 1);
  EXPECT_FALSE(S->Idle());
  HeadlessClock().SetTickCount(7777);
  C.ReleaseSchedule("r", Day(0));
  EXPECT_TRUE(S->Idle());
  EXPECT_EQ(S->IdleSince(), 7777u);
  C.RetrieveSchedule("R", Day(0));
  EXPECT_FALSE(S->Idle());
}

}  // namespace
}  // namespace kirva::test
