// The day view's geometry: row and time rules, rectangles and lanes, the hit test, the
// visible ranges, scrolling into view, date navigation and grouping.
#include <gtest/gtest.h>

#include <climits>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

class DaysGeometryTest : public DaysTest {};

TEST_F(DaysGeometryTest, RowAndTimeRulesAtThirtyMinutes) {
  EXPECT_EQ(Days->RowsPerHour(), 2);
  EXPECT_EQ(Days->RowCount(), 48);
  EXPECT_EQ(Days->TimeToRow(T(9, 45)), 19);
  EXPECT_EQ(Days->TimeToRow(T(9, 59, 59)), 19);
  EXPECT_EQ(Days->TimeToRow(T(10, 0)), 20);
  EXPECT_EQ(Days->TimeToRow(Day(5) + T(10, 0)), 20);  // the date part is ignored
  EXPECT_EQ(Days->TimeToRow(Days->AdjustEndTime(0)), 0);
  EXPECT_EQ(Days->RowToTime(19), T(9, 30));
  EXPECT_EQ(Days->RowToTime(48), T(23, 59, 59, 999));
  EXPECT_NEAR(Days->RowEndTime(19), T(9, 59, 59), 1e-9);
  EXPECT_TRUE(Days->RowEndsHour(19));
  EXPECT_FALSE(Days->RowEndsHour(18));
  EXPECT_TRUE(Days->RowStartsHour(18));
  EXPECT_EQ(Days->RowToHour(19), 9);
  ExpectDaysError([&] { Days->RowStartsHour(48); }, "Row index out of bounds");
  ExpectDaysError([&] { Days->RowEndsHour(-1); }, "Row index out of bounds");
}

TEST_F(DaysGeometryTest, HourRowsAtOtherGranularities) {
  struct TCase {
    int Granularity;
    int Start9;
    int End9;
  };
  for (const TCase& C : {TCase{15, 36, 39}, TCase{60, 9, 9}, TCase{1, 540, 599}}) {
    Days->SetGranularity(C.Granularity);
    EXPECT_EQ(Days->HourStartRow(9), C.Start9) << C.Granularity;
    EXPECT_EQ(Days->HourEndRow(9), C.End9) << C.Granularity;
  }
  EXPECT_THROW(Days->HourStartRow(24), EConvertError);
}

TEST_F(DaysGeometryTest, AnAppointmentsRowsInAColumn) {
  struct TCase {
    int StartDay;
    TDateTime Start;
    int EndDay;
    TDateTime End;
    int S, E;
  };
  const TCase Cases[] = {
      {0, T(9, 0), 0, T(10, 0), 18, 19},
      {-1, T(22, 0), 0, T(1, 0), 0, 1},
      {0, T(23, 0), 1, T(2, 0), 46, 47},
  };
  for (const TCase& C : Cases) {
    TKIRVAAppt A(Server.get(), "");
    A.SetStartEnd(Day(C.StartDay), C.Start, Day(C.EndDay), C.End);
    int S = -9, E = -9;
    Days->CalcStartEndRows(&A, S, E, Day(0) + 0.3);
    EXPECT_EQ(S, C.S);
    EXPECT_EQ(E, C.E);
  }
}

TEST_F(DaysGeometryTest, LanesSplitTheColumnWithTheWiderOnesFirst) {
  // One 100-pixel column with three lanes of 34, 33 and 33 pixels.
  Days->SetAutoSizeCols(false);
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Serve("Room", 0, 9, 0, 10, 0, "b");
  Serve("Room", 0, 9, 0, 10, 0, "c");
  Connect();
  AddCol("Room", Day(0))->SetWidth(100);
  Days->SetTopRow(18);
  const int Left = kRowHdrWidth, Top = kColHdrHeight;
  EXPECT_EQ(Days->GetApptRect(0, Appt("a")), (TRect{Left, Top, Left + 34 - 5, Top + 50}));
  EXPECT_EQ(Days->GetApptRect(0, Appt("b")), (TRect{Left + 34, Top, Left + 62, Top + 50}));
  EXPECT_EQ(Days->GetApptRect(0, Appt("c")), (TRect{Left + 67, Top, Left + 95, Top + 50}));
  EXPECT_EQ(Days->LocateDivCol(66, 100, 3), 2);
  EXPECT_EQ(Days->LocateDivCol(67, 100, 3), 3);
  EXPECT_EQ(Days->LocateDivCol(-4, 100, 3), 1);
  EXPECT_EQ(Days->LocateDivCol(100, 100, 3), 3);
  EXPECT_EQ(Days->GetApptRect(0, nullptr), EmptyRect());
  // An appointment the column does not show.
  TKIRVAAppt Stray(Server.get(), "stray");
  ExpectDaysError([&] { Days->GetApptRect(0, &Stray); }, "Map col not found for appointment");
  ExpectDaysError([&] { Days->GetApptRect(1, Appt("a")); }, "Column index out of bounds");
}

TEST_F(DaysGeometryTest, LocateDivColIsTheExactInverseOfTheLanes) {
  // Narrow lanes (remainder not below the quotient) included: a wide lane's last pixel
  // is in that lane, never in the next.
  for (int Width = 1; Width <= 64; ++Width) {
    for (int Count = 1; Count <= 24; ++Count) {
      for (int Lane = 1; Lane <= Count; ++Lane) {
        int Offset, LaneWidth;
        TDaysGridLayout::LaneSpan(Width, Count, Lane, Offset, LaneWidth);
        for (int X = Offset; X < Offset + LaneWidth; ++X)
          ASSERT_EQ(TDaysGridLayout::LocateDivCol(X, Width, Count), Lane)
              << "width " << Width << " count " << Count << " x " << X;
      }
    }
  }
  // The case an estimate from X div Q gets wrong: 10 pixels in 4 lanes (3, 3, 2, 2).
  EXPECT_EQ(TDaysGridLayout::LocateDivCol(5, 10, 4), 2);
}

TEST_F(DaysGeometryTest, LanesOfTheWidestColumnsStayExact) {
  // One lane as wide as the largest width once overflowed computing a wide lane's width.
  struct TCase {
    int Width, Count, Lane, Offset, LaneWidth;
  } Cases[] = {
      {INT_MAX, 1, 1, 0, INT_MAX},
      {INT_MAX, 2, 1, 0, INT_MAX / 2 + 1},
      {INT_MAX, 2, 2, INT_MAX / 2 + 1, INT_MAX / 2},
      {INT_MAX - 1, 2, 2, INT_MAX / 2, INT_MAX / 2},
  };
  for (const TCase& C : Cases) {
    int Offset = -1, LaneWidth = -1;
    TDaysGridLayout::LaneSpan(C.Width, C.Count, C.Lane, Offset, LaneWidth);
    EXPECT_EQ(Offset, C.Offset) << C.Width << " / " << C.Count << " lane " << C.Lane;
    EXPECT_EQ(LaneWidth, C.LaneWidth) << C.Width << " / " << C.Count << " lane " << C.Lane;
    EXPECT_EQ(TDaysGridLayout::LocateDivCol(C.Offset, C.Width, C.Count), C.Lane);
    EXPECT_EQ(TDaysGridLayout::LocateDivCol(C.Offset + C.LaneWidth - 1, C.Width, C.Count), C.Lane);
  }
}

TEST_F(DaysGeometryTest, PtToCellClassifiesBandsAndColumns) {
  Days->SetAutoSizeCols(false);
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Connect();
  AddCol("Room", Day(0))->SetWidth(100);
  AddCol("Hall", Day(0))->SetWidth(100);
  Days->SetTopRow(18);
  struct TCase {
    int X, Y;
    int Col, Row, CellX, CellY;
    const char* Appt;
  };
  const int L = kRowHdrWidth, H = kColHdrHeight;
  const TCase Cases[] = {
      {10, 10, -1, -1, 10, 10, nullptr},          // top-left corner
      {10, H + 30, -1, 19, 10, 5, nullptr},       // row header
      {L + 3, 10, 0, -1, 3, 10, nullptr},         // column header
      {L + 3, H + 3, 0, 18, 3, 3, "a"},           // on the appointment
      {L + 96, H + 3, 0, 18, 96, 3, nullptr},     // the buffer right of it
      {L + 103, H + 3, 1, 18, 3, 3, nullptr},     // the next column: no appointments
      {L + 250, H + 3, -3, 18, -100, 3, nullptr}, // past the last column
      {L + 3, H + 60, 0, 20, 3, 10, nullptr},     // below the appointment
      {L + 3, -1, 0, -3, 3, -100, nullptr},       // above the control
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.X << "," << C.Y);
    TKIRVADaysCoord Coord;
    const bool Valid = Days->PtToCell(C.X, C.Y, Coord);
    EXPECT_EQ(Coord.Col, C.Col);
    EXPECT_EQ(Coord.Row, C.Row);
    EXPECT_EQ(Coord.CellX, C.CellX);
    EXPECT_EQ(Coord.CellY, C.CellY);
    EXPECT_EQ(Coord.X, C.X);
    EXPECT_EQ(Coord.Appt, C.Appt ? Appt(C.Appt) : nullptr);
    EXPECT_EQ(Valid, C.Col >= 0 && C.Row >= 0);
    EXPECT_EQ(Coord.Valid, Valid);
    EXPECT_EQ(Coord.Sched, C.Col >= 0 ? Col(C.Col)->Schedule() : nullptr);
  }
}

TEST_F(DaysGeometryTest, PtToCellInTheGroupBand) {
  AddCol("Room", Day(0));
  TKIRVADaysCoord Coord;
  // Without grouping there is no band: the top of the control is the column header.
  Days->PtToCell(kRowHdrWidth + 1, 0, Coord);
  EXPECT_EQ(Coord.Row, -1);
  Days->SetGrouping(grResource);
  Days->PtToCell(kRowHdrWidth + 1, 4, Coord);
  EXPECT_EQ(Coord.Row, -2);
  EXPECT_EQ(Coord.CellY, 4);
  Days->PtToCell(kRowHdrWidth + 1, 25 + 4, Coord);
  EXPECT_EQ(Coord.Row, -1);
  EXPECT_EQ(Coord.CellY, 4);
  // Above the control is no row under any grouping.
  for (TKIRVADaysGrouping G : {grNone, grDate, grResource, grCustom}) {
    Days->SetGrouping(G);
    Days->PtToCell(kRowHdrWidth + 1, -3, Coord);
    EXPECT_EQ(Coord.Row, -3) << static_cast<int>(G);
  }
}

TEST_F(DaysGeometryTest, CellRectsOnAndOffScreen) {
  Days->SetAutoSizeCols(false);
  for (const char* N : {"A", "B", "C", "D", "E"}) AddCol(N, Day(0))->SetWidth(100);
  Days->SetLeftCol(1);
  Days->SetTopRow(10);
  const int L = kRowHdrWidth, H = kColHdrHeight;
  EXPECT_EQ(Days->CellRect(-1, -1), (TRect{0, 0, L, H}));
  EXPECT_EQ(Days->CellRect(-1, 10), (TRect{0, H, L, H + 25}));
  EXPECT_EQ(Days->CellRect(1, -1), (TRect{L, 0, L + 100, H}));
  EXPECT_EQ(Days->CellRect(2, 11), (TRect{L + 100, H + 25, L + 200, H + 50}));
  // Off screen: left of LeftCol, right of RightCol, above TopRow, below BottomRow.
  EXPECT_EQ(Days->RightCol(), 4);
  EXPECT_EQ(Days->BottomRow(), 21);
  for (TPoint P : {TPoint{0, 10}, TPoint{1, 9}, TPoint{1, 22}, TPoint{-1, 22}})
    EXPECT_EQ(Days->CellRect(P.X, P.Y), EmptyRect()) << P.X << "," << P.Y;
  // The virtual rectangles go on past the edges.
  EXPECT_EQ(Days->VirtualCellRect(0, 9), (TRect{L - 100, H - 25, L, H}));
  EXPECT_EQ(Days->VirtualCellRect(0, -1), (TRect{L - 100, 0, L, H}));
}

TEST_F(DaysGeometryTest, GroupsAreRunsOfEqualTitles) {
  Days->SetAutoSizeCols(false);
  Days->SetGrouping(grCustom);
  const char* Titles[] = {"A", "A", "B", "A"};
  // Four rooms, so that selecting a cell selects one column.
  for (const char* T : Titles) {
    TKIRVADaysCol* C = AddCol("Room " + std::to_string(Days->Cols()->Count()), Day(0));
    C->SetWidth(110);
    C->SetGroupTitle(T);
  }
  struct TCase {
    int Col, Start, End;
  };
  for (const TCase& C : {TCase{0, 0, 1}, TCase{1, 0, 1}, TCase{2, 2, 2}, TCase{3, 3, 3}}) {
    int S = -1, E = -1;
    Days->GetGroupStartEndCols(C.Col, S, E);
    EXPECT_EQ(S, C.Start) << C.Col;
    EXPECT_EQ(E, C.End) << C.Col;
  }
  EXPECT_EQ(Days->VirtualGroupHdrRect(1), (TRect{kRowHdrWidth, 0, kRowHdrWidth + 220, 25}));
  // On screen, clipped to the band: the last group is cut at the data area's right edge.
  EXPECT_EQ(Days->CellRect(3, -2), (TRect{kRowHdrWidth + 330, 0, kRowHdrWidth + 400, 25}));
  ExpectDaysError([&] { Days->VirtualGroupHdrRect(4); }, "Column index out of bounds");
  EXPECT_FALSE(Days->GroupHdrIsSelected(0));
  Days->SetSelStart(TPoint{1, 5});
  EXPECT_TRUE(Days->GroupHdrIsSelected(0));
  EXPECT_FALSE(Days->GroupHdrIsSelected(2));
}

TEST_F(DaysGeometryTest, VisibleRowsAndColumns) {
  Days->SetAutoSizeCols(false);
  for (const char* N : {"A", "B", "C", "D"}) AddCol(N, Day(0))->SetWidth(100);
  // A data area 250 wide and 260 high, with both bars.
  SetClientSize(kRowHdrWidth + 250 + kScrollBarSize, kColHdrHeight + 260 + kScrollBarSize);
  ASSERT_EQ(Days->GetDataWidth(), 250);
  ASSERT_EQ(Days->GetDataHeight(), 260);
  EXPECT_EQ(Days->VisibleCols(), 3);
  EXPECT_EQ(Days->FullVisibleCols(), 2);
  EXPECT_EQ(Days->PossVisibleRows(), 11);
  EXPECT_EQ(Days->VisibleRows(), 11);
  EXPECT_EQ(Days->FullVisibleRows(), 10);
  Days->SetTopRow(40);
  EXPECT_EQ(Days->VisibleRows(), 8);
  EXPECT_EQ(Days->FullVisibleRows(), 8);
  EXPECT_EQ(Days->BottomRow(), 47);
}

TEST_F(DaysGeometryTest, AWindowNarrowerThanTheRowHeaderShowsNoColumn) {
  Days->SetAutoSizeCols(false);
  for (const char* N : {"A", "B"}) AddCol(N, Day(0))->SetWidth(100);
  // The row header keeps its width when the window shrinks below it.
  SetClientSize(40, kClientHeight);
  ASSERT_LT(Days->GetDataWidth(), 0);
  EXPECT_EQ(Days->VisibleCols(), 0);
  EXPECT_EQ(Days->FullVisibleCols(), 0);
  EXPECT_EQ(Days->RightCol(), Days->LeftCol() - 1);
}

TEST_F(DaysGeometryTest, TheLargestWindowKeepsItsBandsWithinRange) {
  // A control is at most as large as a window can be, so the header bands, each as high as
  // the window, still add up.
  Days->SetBounds(0, 0, INT_MAX, INT_MAX);
  EXPECT_EQ(Days->Width(), TControl::MaxExtent);
  EXPECT_EQ(Days->Height(), TControl::MaxExtent);
  Days->SetGrouping(grResource);
  Days->SetColHdrHeight(INT_MAX);
  Days->SetGroupHdrHeight(INT_MAX);
  const int Band = Days->GetAdjClientRect().Height();
  EXPECT_EQ(Days->ColHdrHeight(), Band);
  EXPECT_EQ(Days->GroupHdrHeight(), Band);
  EXPECT_EQ(Days->CalcGroupColHdrsHeight(), 2 * Band);
  EXPECT_EQ(Days->PossVisibleRows(), 0);
  TKIRVADaysCoord Hit;
  EXPECT_FALSE(Days->PtToCell(INT_MAX, INT_MAX, Hit));
  EXPECT_EQ(Hit.Row, -3);
}

TEST_F(DaysGeometryTest, ScrollingIntoView) {
  Days->SetAutoSizeCols(false);
  for (const char* N : {"A", "B"}) AddCol(N, Day(0))->SetWidth(400);
  // Two columns as wide as the data area.
  ASSERT_EQ(Days->GetDataWidth(), 400);
  Days->ColInView(1);
  EXPECT_EQ(Days->LeftCol(), 1);
  Days->ColInView(0);
  EXPECT_EQ(Days->LeftCol(), 0);
  ExpectDaysError([&] { Days->ColInView(2); }, "Column index out of bounds");
  // Rows: 12 fit entirely in 300 pixels minus the horizontal bar (284).
  const int Full = Days->FullVisibleRows();
  Days->RowInView(30);
  EXPECT_EQ(Days->TopRow(), 30 - Full + 1);
  Days->RowInView(2);
  EXPECT_EQ(Days->TopRow(), 2);
  Days->RowInView(5);
  EXPECT_EQ(Days->TopRow(), 2);
  ExpectDaysError([&] { Days->RowInView(48); }, "Row index out of bounds");
  Days->TimeToTop(T(9, 10));
  EXPECT_EQ(Days->TopRow(), 18);
}

TEST_F(DaysGeometryTest, MonthsAndYearsStopAtTheEndOfTheMonth) {
  struct TCase {
    TDate From;
    int Months, Years;
    TDate To;
  };
  const TCase Cases[] = {
      {EncodeDate(2000, 3, 31), -1, 0, EncodeDate(2000, 2, 29)},
      {EncodeDate(2000, 1, 15), -2, 0, EncodeDate(1999, 11, 15)},
      {EncodeDate(2000, 1, 31), 13, 0, EncodeDate(2001, 2, 28)},
      {EncodeDate(2000, 12, 31), 1, 0, EncodeDate(2001, 1, 31)},
      {EncodeDate(2000, 5, 31), -17, 0, EncodeDate(1998, 12, 31)},
      {EncodeDate(2000, 2, 29), 0, 1, EncodeDate(2001, 2, 28)},
      {EncodeDate(2000, 2, 29), 0, -4, EncodeDate(1996, 2, 29)},
  };
  Comparative({"A"}, Day(0));
  for (const TCase& C : Cases) {
    Days->GotoDate(C.From);
    if (C.Months) Days->ScrollMonths(C.Months);
    if (C.Years) Days->ScrollYears(C.Years);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", Days->Template()->CompDate()),
              FormatDateTime("yyyy-mm-dd", C.To))
        << FormatDateTime("yyyy-mm-dd", C.From) << " " << C.Months << " " << C.Years;
    EXPECT_EQ(Col(0)->SchedDate(), Days->Template()->CompDate());
  }
}

TEST_F(DaysGeometryTest, DaysMoveTheBaseDateOfTheActiveTemplate) {
  // The start's time of day goes along.
  Linear("Room", Day(1) + 0.25, 2);
  Days->NextDate();
  EXPECT_EQ(Days->Template()->LinearStartDate(), Day(2) + 0.25);
  Days->ScrollDays(-3);
  EXPECT_EQ(Days->Template()->LinearStartDate(), Day(-1) + 0.25);
  Days->PrevDate();
  EXPECT_EQ(Col(0)->SchedDate(), Day(-2) + 0.25);
  EXPECT_EQ(Col(1)->SchedDate(), Day(-1) + 0.25);
  // An OnDateChanging handler can redirect navigation too.
  Days->OnDateChanging = [](TObject*, TDate& D) { D = Day(20); };
  Days->NextDate();
  EXPECT_EQ(Col(0)->SchedDate(), Day(20));
}

TEST_F(DaysGeometryTest, GroupingBringsTheBandAndMovesTheVerticalBar) {
  AddCol("Room", Day(0));
  EXPECT_EQ(Days->CalcGroupHdrHeight(), 0);
  EXPECT_EQ(Days->VertScrollBar()->Top(), kColHdrHeight);
  Days->SetGrouping(grDate);
  EXPECT_EQ(Days->CalcGroupHdrHeight(), 25);
  EXPECT_EQ(Days->CalcGroupColHdrsHeight(), 55);
  EXPECT_EQ(Days->VertScrollBar()->Top(), 55);
  EXPECT_EQ(Days->GetDataHeight(), 300 - 25);
  EXPECT_EQ(Col(0)->GroupTitle(), FormatDateTime("ddddd", Day(0)));
  Days->SetGroupHdrHeight(-5);
  EXPECT_EQ(Days->GroupHdrHeight(), 0);
  Days->SetGroupHdrHeight(1000);
  EXPECT_EQ(Days->GroupHdrHeight(), kClientHeight);
}

}  // namespace
}  // namespace kirva::test
