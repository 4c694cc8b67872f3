// The appointment map of a column: lanes, map groups, the ordered appointment list, and
// the dump. Granularity 30 (48 rows) throughout unless a test changes it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

class ApptMapTest : public DaysTest {
protected:
  // Serves the appointments of one case to "Room" on Monday and shows them in one column.
  TKIRVADaysCol* Show() {
    Connect();
    return AddCol("Room", Day(0));
  }
  // The lane count of every row from First to Last.
  static std::vector<int> LaneCounts(const TKIRVADaysCol* C, int First, int Last) {
    std::vector<int> R;
    for (int Row = First; Row <= Last; ++Row) R.push_back(C->MapColCount(Row));
    return R;
  }
};

TEST_F(ApptMapTest, AColumnWithoutScheduleHasAnEmptyMap) {
  TKIRVADaysCol* C = AddCol("Room", Day(0));  // no server: never connects
  ASSERT_FALSE(C->Connected());
  for (int Row : {0, 18, 47}) EXPECT_EQ(C->MapColCount(Row), 0);
  TStringList List;
  List.Add("stale");
  C->Map()->GetAppts(0, 47, List);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(C->GetFirstAppt(), nullptr);
}

// Each case: appointments served in this order, then the lane of each and the lane count
// of rows 17 to 23.
struct TLaneCase {
  const char* Name;
  std::vector<TServedAppt> Appts;
  std::vector<int> Lanes;
  std::vector<int> Counts;  // rows 17..23
};

void PrintTo(const TLaneCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ApptMapLanes : public ApptMapTest, public ::testing::WithParamInterface<TLaneCase> {};

TEST_P(ApptMapLanes, LanesAndGroups) {
  const TLaneCase& Case = GetParam();
  Served = Case.Appts;
  TKIRVADaysCol* C = Show();
  ASSERT_TRUE(C->Connected());
  // The schedule lists them as served: the order the placement has to cope with.
  ASSERT_EQ(C->Schedule()->ApptCount(), static_cast<int>(Case.Appts.size()));
  for (std::size_t I = 0; I < Case.Appts.size(); ++I)
    ASSERT_EQ(C->Schedule()->GetAppt(static_cast<int>(I))->ID(), Case.Appts[I].ID);
  for (std::size_t I = 0; I < Case.Appts.size(); ++I) {
    TKIRVAAppt* A = Appt(Case.Appts[I].ID);
    int S = -1, E = -1;
    C->CalcStartEndRows(A, S, E);
    SCOPED_TRACE(Case.Appts[I].ID);
    for (int Row = S; Row <= E; ++Row) {
      EXPECT_EQ(C->LocateMapCol(A, Row), Case.Lanes[I]) << "row " << Row;
      EXPECT_EQ(C->MapLocation(Case.Lanes[I], Row), A) << "row " << Row;
    }
    // Every appointment that holds cells has its rectangle.
    if (Case.Lanes[I] >= 1) {
      EXPECT_NO_THROW(Days->GetApptRect(0, A));
    }
  }
  EXPECT_EQ(LaneCounts(C, 17, 23), Case.Counts);
}

TServedAppt At(const char* ID, int H1, int M1, int H2, int M2) {
  return {"Room", 0, T(H1, M1), 0, T(H2, M2), ID};
}

INSTANTIATE_TEST_SUITE_P(
    Grid30, ApptMapLanes,
    ::testing::Values(
        // 09:00-10:00 holds rows 18 and 19 (10:00 less a second is in row 19); rows 0-19
        // are its group, the rows after it have none.
        TLaneCase{"Single", {At("a", 9, 0, 10, 0)}, {1}, {1, 1, 1, 0, 0, 0, 0}},
        // B finds lane 2 free on row 19 and keeps it on rows 20-21: one group, drawn at
        // half width also where B is alone.
        TLaneCase{"Overlap",
                  {At("a", 9, 0, 10, 0), At("b", 9, 30, 11, 0)},
                  {1, 2},
                  {2, 2, 2, 2, 2, 0, 0}},
        // Touching ends do not overlap: one lane each, two groups (0-19 and 20-21).
        TLaneCase{"BackToBack",
                  {At("a", 9, 0, 10, 0), At("b", 10, 0, 11, 0)},
                  {1, 1},
                  {1, 1, 1, 1, 1, 0, 0}},
        // A chain of pairwise overlaps is one group; C takes lane 1 again after A ends.
        TLaneCase{"Chain",
                  {At("a", 9, 0, 10, 0), At("b", 9, 30, 10, 30), At("c", 10, 15, 11, 0)},
                  {1, 2, 1},
                  {2, 2, 2, 2, 2, 0, 0}},
        // Listed later but starting earlier: placed by start row, D never takes C's cell
        // on row 19, so every appointment is found where it starts. (In list order, D
        // would take lane 2 on rows 18-19 over C, and C would have no rectangle.)
        TLaneCase{"ListedOutOfStartOrder",
                  {At("a", 9, 0, 9, 30), At("b", 10, 0, 10, 30), At("c", 9, 30, 10, 30),
                   At("d", 9, 0, 10, 0)},
                  {1, 2, 1, 2},
                  {2, 2, 2, 2, 0, 0, 0}},
        // Shorter than a second on a row boundary: its end falls in the row before its
        // start, so it gets no cells; the other appointment is unaffected.
        TLaneCase{"SubSecond",
                  {At("a", 10, 0, 10, 30), {"Room", 0, T(9, 0), 0, T(9, 0, 0, 500), "tiny"}},
                  {1, -2},
                  {1, 1, 1, 1, 0, 0, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ApptMapTest, SubSecondAppointmentIsSkippedByEveryLookUp) {
  Serve("Room", 0, T(9, 0), 0, T(9, 0, 0, 500), "tiny");
  TKIRVADaysCol* C = Show();
  TKIRVAAppt* Tiny = Appt("tiny");
  for (int Row = 0; Row < 48; ++Row) EXPECT_EQ(C->LocateMapCol(Tiny, Row), -2);
  EXPECT_EQ(C->GetFirstAppt(), nullptr);
  // The hit test over its row finds nothing and raises nothing.
  TKIRVADaysCoord Coord;
  Days->SetTopRow(18);
  EXPECT_TRUE(Days->PtToCell(kRowHdrWidth + 10, kColHdrHeight + 2, Coord));
  EXPECT_EQ(Coord.Row, 18);
  EXPECT_EQ(Coord.Appt, nullptr);
}

TEST_F(ApptMapTest, AppointmentsOfOtherDaysReachTheEdgesOfTheDay) {
  Serve("Room", -1, T(22, 0), 0, T(1, 0), "overnight-in");
  Serve("Room", 0, T(23, 0), 1, T(2, 0), "overnight-out");
  Serve("Room", -1, T(8, 0), 1, T(8, 0), "all-day");
  TKIRVADaysCol* C = Show();
  int S, E;
  C->CalcStartEndRows(Appt("overnight-in"), S, E);
  EXPECT_EQ(S, 0);
  EXPECT_EQ(E, 1);
  C->CalcStartEndRows(Appt("overnight-out"), S, E);
  EXPECT_EQ(S, 46);
  EXPECT_EQ(E, 47);
  C->CalcStartEndRows(Appt("all-day"), S, E);
  EXPECT_EQ(S, 0);
  EXPECT_EQ(E, 47);
  // The all-day one ties the whole day into one group of two lanes.
  EXPECT_EQ(LaneCounts(C, 0, 47), std::vector<int>(48, 2));
}

TEST_F(ApptMapTest, ARowWithMoreThanSixtyAppointmentsStillFormsOneGroup) {
  // Sixty 09:00-09:30 and, on lane 61, one that goes on to 10:30. A look at only sixty
  // lanes would end the group on row 18 and give rows 19-20 a lane count of 1, below the
  // lane the long one holds there.
  for (int I = 0; I < 60; ++I) Serve("Room", 0, 9, 0, 9, 30, "short" + std::to_string(I));
  Serve("Room", 0, 9, 0, 10, 30, "long");
  TKIRVADaysCol* C = Show();
  TKIRVAAppt* Long = Appt("long");
  for (int Row : {18, 19, 20}) {
    EXPECT_EQ(C->MapColCount(Row), 61) << Row;
    EXPECT_EQ(C->LocateMapCol(Long, Row), 61) << Row;
  }
  EXPECT_EQ(C->MapColCount(21), 0);
  EXPECT_NO_THROW(Days->GetApptRect(0, Long));
}

TEST_F(ApptMapTest, GetApptsListsByFirstRowMetThenLane) {
  Served = {At("late", 11, 0, 12, 0), At("b", 9, 30, 11, 0), At("a", 9, 0, 10, 0),
            At("early", 8, 0, 9, 0)};
  TKIRVADaysCol* C = Show();
  const auto IDs = [&](int From, int To) {
    TStringList List;
    C->Map()->GetAppts(From, To, List);
    std::string R;
    for (int I = 0; I < List.Count(); ++I) {
      EXPECT_EQ(static_cast<TKIRVAAppt*>(List.Objects(I))->ID(), List.Strings(I));
      R += List.Strings(I) + " ";
    }
    return R;
  };
  EXPECT_EQ(IDs(0, 47), "early a b late ");
  // One that began before the range is met on its first row.
  EXPECT_EQ(IDs(20, 47), "b late ");
  EXPECT_EQ(IDs(24, 30), "");
  // Navigation in that order.
  EXPECT_EQ(C->GetFirstAppt(), Appt("early"));
  EXPECT_EQ(C->GetLastAppt(), Appt("late"));
  EXPECT_EQ(C->GetNextAppt(Appt("a")), Appt("b"));
  EXPECT_EQ(C->GetNextAppt(Appt("late")), nullptr);
  EXPECT_EQ(C->GetNextAppt(nullptr), Appt("early"));
  EXPECT_EQ(C->GetPrevAppt(Appt("early")), nullptr);
  EXPECT_EQ(C->GetPrevAppt(nullptr), Appt("late"));
}

TEST_F(ApptMapTest, NavigationFromAnAppointmentNoLongerInTheMap) {
  Served = {At("a", 9, 0, 10, 0), At("b", 11, 0, 12, 0)};
  Serve("Other", 0, 9, 0, 10, 0, "elsewhere");
  TKIRVADaysCol* C = Show();
  AddCol("Other", Day(0));
  TKIRVAAppt* Foreign = Appt("elsewhere");
  EXPECT_EQ(C->GetNextAppt(Foreign), Appt("a"));
  EXPECT_EQ(C->GetPrevAppt(Foreign), Appt("b"));
}

TEST_F(ApptMapTest, GetLocationOutsideTheMapIsNull) {
  Served = {At("a", 9, 0, 10, 0)};
  TKIRVADaysCol* C = Show();
  EXPECT_EQ(C->MapLocation(1, -1), nullptr);
  EXPECT_EQ(C->MapLocation(0, 18), nullptr);
  EXPECT_EQ(C->MapLocation(-1, 18), nullptr);
  EXPECT_EQ(C->MapLocation(2, 18), nullptr);
  EXPECT_EQ(C->MapLocation(1, 48), nullptr);
  EXPECT_EQ(C->MapColCount(-1), 0);
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 20), -2);
  EXPECT_EQ(C->LocateMapCol(nullptr, 18), -2);
}

TEST_F(ApptMapTest, TheMapFollowsRefreshesGranularityAndDisconnection) {
  Served = {At("a", 9, 0, 10, 0)};
  TKIRVADaysCol* C = Show();
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 18), 1);
  // A second appointment joins the schedule: the refresh the server sends rebuilds.
  TKIRVAAppt* B = Server->dbNewAppt("b");
  B->SetStartEnd(Day(0), T(9, 15), Day(0), T(9, 45));
  B->AddSchedule("Room");
  EXPECT_EQ(C->LocateMapCol(B, 18), 2);
  EXPECT_EQ(C->MapColCount(18), 2);
  // Rows of another granularity.
  Days->SetGranularity(15);
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 36), 1);
  EXPECT_EQ(C->LocateMapCol(B, 37), 2);
  EXPECT_EQ(C->MapColCount(39), 2);
  EXPECT_EQ(C->MapColCount(40), 0);
  // Showing another date clears and rebuilds from the new schedule.
  C->SetSchedDate(Day(1));
  EXPECT_EQ(C->MapColCount(36), 0);
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 36), -2);
}

TEST_F(ApptMapTest, DumpWritesOneLinePerStoredCell) {
  Served = {At("a", 9, 0, 9, 30)};
  TKIRVADaysCol* C = Show();
  const std::string File = ::testing::TempDir() + "/kirva_map_dump.txt";
  C->Map()->Dump(File);
  std::ifstream In(File);
  std::stringstream Text;
  Text << In.rdbuf();
  const std::string A = std::to_string(reinterpret_cast<TSMValue>(Appt("a")));
  // Rows 0-18 carry the group's lane count; row 18 its one appointment on lane 1.
  std::string Expected;
  for (int Row = 0; Row < 18; ++Row) Expected += "(" + std::to_string(Row) + ", 0) 1\r\n";
  Expected += "(18, -1) 1\r\n(18, 0) 1\r\n(18, 1) " + A + "\r\n";
  EXPECT_EQ(Text.str(), Expected);
}

}  // namespace
}  // namespace kirva::test
