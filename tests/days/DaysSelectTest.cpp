// The day view's cell selection across schedules and days, its queries and enumerations,
// appointment navigation, the key table, the wheel and the focus.
#include <memory>
#include <string>
#include <vector>

#include "DaysTestSupport.h"

namespace kirva {
namespace {

using test::Day;
using test::DaysErrorOf;
using test::kMonday;

// The shared day view, a second control to move the focus to, and the user's keys.
class DaysSelectTest : public test::DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    Other = std::make_unique<TCustomControl>();
    Other->SetParent(Form.get());
    Other->SetBounds(600, 0, 50, 50);
  }
  void TearDown() override {
    Other.reset();
    DaysTest::TearDown();
  }

  // Every selected cell, as "col:row" ranges per column ("0:18-47 1:0-22").
  std::string Cells() const {
    std::string S;
    const TDynPointArray Points = Days->EnumSelCells();
    for (std::size_t I = 0; I < Points.size();) {
      std::size_t J = I;
      while (J + 1 < Points.size() && Points[J + 1].X == Points[I].X &&
             Points[J + 1].Y == Points[J].Y + 1)
        ++J;
      if (!S.empty()) S += " ";
      S += std::to_string(Points[I].X) + ":" + std::to_string(Points[I].Y);
      if (J > I) S += "-" + std::to_string(Points[J].Y);
      I = J + 1;
    }
    return S;
  }
  // The same read cell by cell through CellIsSelected, to check the two agree.
  std::string CellsByQuery() const {
    TDynPointArray Points;
    for (int C = 0; C < Days->Cols()->Count(); ++C)
      for (int R = 0; R < Days->RowCount(); ++R)
        if (Days->CellIsSelected(TPoint{C, R})) Points.push_back(TPoint{C, R});
    std::string S;
    for (std::size_t I = 0; I < Points.size();) {
      std::size_t J = I;
      while (J + 1 < Points.size() && Points[J + 1].X == Points[I].X &&
             Points[J + 1].Y == Points[J].Y + 1)
        ++J;
      if (!S.empty()) S += " ";
      S += std::to_string(Points[I].X) + ":" + std::to_string(Points[I].Y);
      if (J > I) S += "-" + std::to_string(Points[J].Y);
      I = J + 1;
    }
    return S;
  }
  std::vector<int> SelectedColsByQuery() const {
    std::vector<int> R;
    for (int C = 0; C < Days->Cols()->Count(); ++C)
      if (Days->ColIsSelected(C)) R.push_back(C);
    return R;
  }
  static std::vector<int> Range(int From, int To) {
    std::vector<int> R;
    for (int I = From; I <= To; ++I) R.push_back(I);
    return R;
  }
  void Select(TPoint From, TPoint To) {
    Days->SetSelStart(From);
    Days->SetSelEnd(To);
  }
  TKey Key(TKey K, TShiftState Shift = {}) { return Input.KeyDown(K, Shift); }

  std::unique_ptr<TCustomControl> Other;
  THeadlessInput Input;
};

// ---- the four kinds of selection ---------------------------------------------------------

TEST_F(DaysSelectTest, LinearSelectionRunsFromTheStartRowOverTheDaysBetweenToTheEndRow) {
  Linear("Ann", kMonday, 5);
  // Monday 9:00 to Tuesday 11:00 at 30-minute rows.
  Select(TPoint{0, 18}, TPoint{1, 22});
  EXPECT_TRUE(Days->SelLinear());
  EXPECT_EQ(Cells(), "0:18-47 1:0-22");
  EXPECT_EQ(CellsByQuery(), Cells());
  EXPECT_EQ(Days->EnumSelCols(), (TDynIntArray{0, 1}));
  EXPECT_EQ(SelectedColsByQuery(), (std::vector<int>{0, 1}));
  // Every row is at or after 9:00 or at or before 11:00.
  EXPECT_EQ(Days->EnumSelRows(), Range(0, 47));

  // Straight from Monday to Wednesday: the columns between are consecutive days.
  Select(TPoint{0, 18}, TPoint{2, 4});
  EXPECT_TRUE(Days->SelLinear());
  EXPECT_EQ(Cells(), "0:18-47 1:0-47 2:0-4");
  EXPECT_EQ(CellsByQuery(), Cells());
  // A whole day lies between the ends, so every row is selected somewhere.
  EXPECT_EQ(Days->EnumSelRows(), Range(0, 47));
  EXPECT_TRUE(Days->RowIsSelected(10));

  // Backwards from Wednesday to Tuesday: the start is the earlier end.
  Select(TPoint{2, 10}, TPoint{1, 40});
  EXPECT_EQ(Days->GetSelStart(), (TPoint{1, 40}));
  EXPECT_EQ(Days->GetSelEnd(), (TPoint{2, 10}));
  EXPECT_EQ(Cells(), "1:40-47 2:0-10");
  EXPECT_FALSE(Days->RowIsSelected(20));
  EXPECT_TRUE(Days->RowIsSelected(10));
  EXPECT_TRUE(Days->RowIsSelected(40));
}

TEST_F(DaysSelectTest, LinearEndsAreOrderedByDayNotByColumn) {
  // Tuesday's column left of Monday's.
  AddCol("Ann", Day(1));
  AddCol("Ann", Day(0));
  Select(TPoint{0, 4}, TPoint{1, 40});  // Tuesday 2:00, then Monday 20:00
  EXPECT_TRUE(Days->SelLinear());
  EXPECT_EQ(Days->GetSelStart(), (TPoint{1, 40}));
  EXPECT_EQ(Days->GetSelEnd(), (TPoint{0, 4}));
  EXPECT_EQ(Cells(), "0:0-4 1:40-47");
  EXPECT_EQ(CellsByQuery(), Cells());
  EXPECT_EQ(Days->EnumSelCols(), (TDynIntArray{0, 1}));
}

TEST_F(DaysSelectTest, ExtensionOverColumnsThatAreNotConsecutiveDaysIsRefused) {
  AddCol("Ann", Day(0));
  AddCol("Ann", Day(2));
  AddCol("Ann", Day(3));
  Days->SetSelStart(TPoint{0, 5});
  Days->SetSelEnd(TPoint{0, 7});
  Days->SetSelEnd(TPoint{2, 9});  // Monday to Thursday, Wednesday between: refused
  EXPECT_EQ(Days->SelExtent(), (TPoint{0, 7}));
  EXPECT_FALSE(Days->SelLinear());
  EXPECT_EQ(Cells(), "0:5-7");
  // Wednesday to Thursday is a step to the neighbouring day.
  Days->SetSelStart(TPoint{1, 5});
  Days->SetSelEnd(TPoint{2, 9});
  EXPECT_TRUE(Days->SelLinear());
  EXPECT_EQ(Cells(), "1:5-47 2:0-9");
}

TEST_F(DaysSelectTest, ComparativeSelectionTakesTheSameRowsOfEveryScheduleBetween) {
  Comparative({"A", "B", "C", "D"}, kMonday);
  Select(TPoint{0, 12}, TPoint{2, 10});
  EXPECT_FALSE(Days->SelLinear());
  EXPECT_EQ(Days->GetSelStart(), (TPoint{0, 10}));
  EXPECT_EQ(Days->GetSelEnd(), (TPoint{2, 12}));
  EXPECT_EQ(Cells(), "0:10-12 1:10-12 2:10-12");
  EXPECT_EQ(Days->EnumSelCols(), (TDynIntArray{0, 1, 2}));
  EXPECT_EQ(Days->EnumSelRows(), Range(10, 12));
  EXPECT_FALSE(Days->ColIsSelected(3));
  EXPECT_FALSE(Days->RowIsSelected(13));
}

TEST_F(DaysSelectTest, EveryColumnShowingASelectedScheduleDayShowsTheSelection) {
  AddCol("A", Day(0));   // 0
  AddCol("B", Day(0));   // 1
  AddCol("C", Day(0));   // 2
  AddCol("A", Day(0));   // 3: A again
  AddCol("b", Day(0));   // 4: B in other letters
  AddCol("B", Day(1));   // 5: another day
  // Single day: both columns of A on Monday.
  Select(TPoint{3, 4}, TPoint{3, 6});
  EXPECT_EQ(Cells(), "0:4-6 3:4-6");
  EXPECT_EQ(Days->EnumSelCols(), (TDynIntArray{0, 3}));
  // Back to the anchor: one cell, in each column showing that schedule-day.
  Days->SetSelEnd(TPoint{3, 4});
  EXPECT_EQ(Cells(), "0:4 3:4");

  // Comparative over A and B: the schedules' names are looked up without regard to case,
  // the columns' (an exact match of the name) with it.
  Select(TPoint{0, 8}, TPoint{1, 9});
  EXPECT_EQ(Cells(), "0:8-9 1:8-9 3:8-9 4:8-9");
  EXPECT_EQ(CellsByQuery(), Cells());
  EXPECT_EQ(Days->EnumSelCols(), (TDynIntArray{0, 1, 3, 4}));
  EXPECT_EQ(SelectedColsByQuery(), (std::vector<int>{0, 1, 3}));
  EXPECT_FALSE(Days->CellIsSelected(TPoint{5, 8}));
}

TEST_F(DaysSelectTest, ExtensionToAnotherScheduleOnAnotherDaySelectsNothing) {
  AddCol("A", Day(0));
  AddCol("B", Day(1));
  Select(TPoint{0, 5}, TPoint{1, 7});  // accepted: the columns are consecutive days
  EXPECT_EQ(Days->SelExtent(), (TPoint{1, 7}));
  EXPECT_TRUE(Days->ValidSelection());
  EXPECT_EQ(Cells(), "");
  EXPECT_EQ(CellsByQuery(), "");
  EXPECT_TRUE(Days->EnumSelCols().empty());
  EXPECT_TRUE(Days->EnumSelRows().empty());
  EXPECT_TRUE(SelectedColsByQuery().empty());
  EXPECT_FALSE(Days->RowIsSelected(6));
}

TEST_F(DaysSelectTest, PointsOutsideTheGridLeaveTheSelectionAlone) {
  AddCol("A", Day(0));
  AddCol("A", Day(1));
  Select(TPoint{0, 3}, TPoint{0, 5});
  for (const TPoint& P : {TPoint{2, 0}, TPoint{0, 48}, TPoint{-1, 4}, TPoint{1, -1}}) {
    SCOPED_TRACE(std::to_string(P.X) + "," + std::to_string(P.Y));
    Days->SetSelStart(P);
    Days->SetSelEnd(P);
    EXPECT_EQ(Days->SelAnchor(), (TPoint{0, 3}));
    EXPECT_EQ(Days->SelExtent(), (TPoint{0, 5}));
    EXPECT_FALSE(Days->CellIsSelected(P));
  }
  Days->ClearSelection();
  EXPECT_FALSE(Days->ValidSelection());
  EXPECT_EQ(Cells(), "");
  EXPECT_FALSE(Days->ColIsSelected(0));
  EXPECT_FALSE(Days->RowIsSelected(3));
  // Without a start, an end goes nowhere.
  Days->SetSelEnd(TPoint{0, 5});
  EXPECT_FALSE(Days->ValidSelection());
}

TEST_F(DaysSelectTest, ChangingTheGranularityOrTheColumnsClearsTheSelection) {
  Linear("Ann", kMonday, 3);
  Select(TPoint{0, 3}, TPoint{1, 5});
  Days->SetGranularity(15);
  EXPECT_FALSE(Days->ValidSelection());
  Select(TPoint{0, 3}, TPoint{1, 5});
  Days->Template()->SetLinearDayCount(1);
  EXPECT_FALSE(Days->ValidSelection());
  EXPECT_EQ(Cells(), "");
}

// ---- keys ----------------------------------------------------------------------------------

TEST_F(DaysSelectTest, ArrowsMoveTheFocusAndShiftExtendsTheSelection) {
  Linear("Ann", kMonday, 3);
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(10);
  EXPECT_EQ(Key(VK_DOWN), 0);
  EXPECT_EQ(Days->FocusedRow(), 11);
  EXPECT_EQ(Cells(), "0:11");
  EXPECT_EQ(Key(VK_DOWN, {ssShift}), 0);
  EXPECT_EQ(Cells(), "0:11-12");
  EXPECT_EQ(Key(VK_RIGHT, {ssShift}), 0);  // on to Tuesday: linear
  EXPECT_EQ(Cells(), "0:11-47 1:0-12");
  Key(VK_DOWN);  // collapses to the new focused cell
  EXPECT_EQ(Days->FocusedCol(), 1);
  EXPECT_EQ(Cells(), "1:13");
  Key(VK_UP);
  Key(VK_LEFT);
  Key(VK_LEFT);  // stays in the first column
  EXPECT_EQ(Days->FocusedCol(), 0);
  EXPECT_EQ(Days->FocusedRow(), 12);
  EXPECT_EQ(Cells(), "0:12");
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // stays in the last
  EXPECT_EQ(Days->FocusedCol(), 2);
  // Down off the end of the day stays on the last row and scrolls it into view.
  Days->SetFocusedRow(47);
  Key(VK_DOWN);
  EXPECT_EQ(Days->FocusedRow(), 47);
  EXPECT_EQ(Days->TopRow(), 36);
  Days->SetFocusedRow(0);
  Key(VK_UP);
  EXPECT_EQ(Days->FocusedRow(), 0);
  EXPECT_EQ(Days->TopRow(), 0);
}

TEST_F(DaysSelectTest, ArrowsWithoutAFocusedColumnDoNotRaise) {
  // Just focused, no cell chosen yet.
  Linear("Ann", kMonday, 2);
  Days->SetFocus();
  EXPECT_EQ(Days->FocusedCol(), -1);
  for (TKey K : {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_NEXT, VK_PRIOR}) {
    SCOPED_TRACE(K);
    EXPECT_EQ(DaysErrorOf([&] { Key(K); }), "no error");
    EXPECT_EQ(DaysErrorOf([&] { Key(K, {ssShift}); }), "no error");
  }
  EXPECT_FALSE(Days->ValidSelection());
  // Right from no column goes to the first one.
  Key(VK_RIGHT);
  EXPECT_EQ(Days->FocusedCol(), 0);

  // No columns at all.
  Days->Template()->SetActiveTemplate(agtNone);
  Days->Cols()->Clear();
  Days->SetFocus();
  for (TKey K : {VK_LEFT, VK_RIGHT, VK_DOWN, VK_UP}) {
    SCOPED_TRACE(K);
    EXPECT_EQ(DaysErrorOf([&] { Key(K); }), "no error");
  }
  EXPECT_EQ(Days->FocusedCol(), -1);
}

TEST_F(DaysSelectTest, PagingHomeAndEndMoveByTheFullyVisibleRows) {
  Linear("Ann", kMonday, 1);
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(5);
  ASSERT_EQ(Days->FullVisibleRows(), 12);
  Key(VK_NEXT);
  EXPECT_EQ(Days->TopRow(), 12);
  EXPECT_EQ(Days->FocusedRow(), 17);
  EXPECT_EQ(Cells(), "0:17");
  Key(VK_NEXT, {ssShift});
  EXPECT_EQ(Days->TopRow(), 24);
  EXPECT_EQ(Cells(), "0:17-29");
  Key(VK_NEXT);
  Key(VK_NEXT);  // the last page: the day's last 12 rows
  EXPECT_EQ(Days->TopRow(), 36);
  EXPECT_EQ(Days->FocusedRow(), 47);
  Key(VK_PRIOR);
  EXPECT_EQ(Days->TopRow(), 24);
  EXPECT_EQ(Days->FocusedRow(), 35);
  Days->SetFocusedRow(26);
  Key(VK_PRIOR);  // the focus stays on the page
  EXPECT_EQ(Days->TopRow(), 12);
  EXPECT_EQ(Days->FocusedRow(), 14);
  Key(VK_HOME);
  EXPECT_EQ(Days->TopRow(), 0);
  EXPECT_EQ(Days->FocusedRow(), 0);
  Key(VK_END, {ssShift});
  EXPECT_EQ(Days->TopRow(), 36);
  EXPECT_EQ(Days->FocusedRow(), 47);
  EXPECT_EQ(Cells(), "0:0-47");

  // With Ctrl: prime time (8:00 to 17:00).
  Key(VK_HOME, {ssCtrl});
  EXPECT_EQ(Days->TopRow(), 16);
  Days->SetTopRow(0);
  Key(VK_END, {ssCtrl});  // the row of 16:59:59 scrolled into view
  EXPECT_EQ(Days->TopRow(), 33 - 12 + 1);
  EXPECT_EQ(Days->FocusedRow(), 47);
}

TEST_F(DaysSelectTest, CtrlKeysMoveTheDates) {
  Linear("Ann", EncodeDate(2000, 3, 31), 2);
  const struct {
    TKey Key;
    TShiftState Shift;
    TDateTime Expected;
  } Cases[] = {
      {VK_PRIOR, {ssCtrl}, EncodeDate(2000, 2, 29)},
      {VK_NEXT, {ssCtrl}, EncodeDate(2000, 3, 29)},
      {VK_LEFT, {ssCtrl}, EncodeDate(2000, 3, 28)},
      {VK_RIGHT, {ssCtrl}, EncodeDate(2000, 3, 29)},
      {VK_UP, {ssCtrl}, EncodeDate(2000, 3, 22)},
      {VK_DOWN, {ssCtrl}, EncodeDate(2000, 3, 29)},
      {VK_DOWN, {ssCtrl, ssShift}, EncodeDate(2000, 4, 5)},
  };
  Days->SetFocus();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    EXPECT_EQ(Key(C.Key, C.Shift), 0);
    EXPECT_EQ(Days->Template()->LinearStartDate(), C.Expected);
  }
}

TEST_F(DaysSelectTest, CtrlFunctionKeysScrollAnHourIntoView) {
  Linear("Ann", kMonday, 1);
  Days->SetFocus();
  const struct {
    TKey Key;
    TShiftState Shift;
    int Top;  // from a view of rows 36 to 47
  } Cases[] = {
      {VK_F12, {ssCtrl}, 0},              // midnight
      {VK_F1, {ssCtrl}, 2},               // 1:00
      {VK_F9, {ssCtrl}, 18},              // 9:00
      {VK_F12, {ssCtrl, ssShift}, 24},    // noon
      {VK_F1, {ssCtrl, ssShift}, 26},     // 13:00
      {VK_F11, {ssCtrl, ssShift}, 36},    // 23:00 is in view already
      {VK_F9, {}, 36},                    // no Ctrl: nothing, but the key is taken
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    Days->SetTopRow(36);
    EXPECT_EQ(Key(C.Key, C.Shift), 0);
    EXPECT_EQ(Days->TopRow(), C.Top);
  }
}

TEST_F(DaysSelectTest, CtrlInsertAndDeleteStepTheGranularity) {
  Linear("Ann", kMonday, 1);
  Days->SetFocus();
  const struct {
    int From;
    TKey Key;
    int To;
  } Cases[] = {
      {30, VK_INSERT, 20}, {20, VK_INSERT, 15}, {10, VK_INSERT, 6}, {2, VK_INSERT, 1},
      {1, VK_INSERT, 1},   {1, VK_DELETE, 2},   {6, VK_DELETE, 10}, {20, VK_DELETE, 30},
      {30, VK_DELETE, 60}, {60, VK_DELETE, 60},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.From) + (C.Key == VK_INSERT ? " finer" : " coarser"));
    Days->SetGranularity(C.From);
    EXPECT_EQ(Key(C.Key, {ssCtrl}), 0);
    EXPECT_EQ(Days->Granularity(), C.To);
  }
}

TEST_F(DaysSelectTest, InsertAndDeleteAskTheApplicationOnlyForExactModifiers) {
  Linear("Ann", kMonday, 1);
  std::vector<std::string> Log;
  Days->OnInsertAppt = [&](TObject*) { Log.push_back("insert appt"); };
  Days->OnInsertSchedule = [&](TObject*) { Log.push_back("insert schedule"); };
  Days->OnDeleteAppt = [&](TObject*) { Log.push_back("delete appt"); };
  Days->OnDeleteSchedule = [&](TObject*) { Log.push_back("delete schedule"); };
  Days->SetFocus();
  const int Gran = Days->Granularity();
  for (TKey K : {VK_INSERT, VK_DELETE}) {
    for (TShiftState S : {TShiftState{}, TShiftState{ssShift}, TShiftState{ssCtrl, ssShift},
                          TShiftState{ssAlt}, TShiftState{ssShift, ssLeft}}) {
      EXPECT_EQ(Key(K, S), 0);
    }
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"insert appt", "insert schedule", "delete appt",
                                           "delete schedule"}));
  EXPECT_EQ(Days->Granularity(), Gran);
}

TEST_F(DaysSelectTest, KeysOfTheTableAreTakenAndOthersPassThrough) {
  Linear("Ann", kMonday, 1);
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(3);
  int Seen = 0;
  Days->OnKeyDown = [&](TObject*, TKey&, TShiftState) { ++Seen; };
  for (TKey K : {VK_RETURN, VK_F5, VK_F12})
    EXPECT_EQ(Key(K), 0) << K;
  for (TKey K : {TKey('A'), VK_SPACE, VK_ESCAPE, VK_BACK, TKey(VK_F1 + 12)})
    EXPECT_EQ(Key(K), K) << K;
  EXPECT_EQ(Seen, 8);
  // A key the handler changed is what the table sees.
  Days->OnKeyDown = [&](TObject*, TKey& K, TShiftState) {
    if (K == TKey('J')) K = VK_DOWN;
  };
  EXPECT_EQ(Key(TKey('J')), 0);
  EXPECT_EQ(Days->FocusedRow(), 4);
}

// ---- appointment navigation ----------------------------------------------------------------

class DaysNavigationTest : public DaysSelectTest {
protected:
  void SetUp() override {
    DaysSelectTest::SetUp();
    // Monday has nothing; Tuesday two, Wednesday one late in the day.
    Serve("Ann", 1, 9, 0, 10, 0, "tue-9");
    Serve("Ann", 1, 14, 0, 15, 0, "tue-14");
    Serve("Ann", 2, 21, 0, 22, 0, "wed-21");
    Linear("Ann", kMonday, 3);
    Connect();
  }
};

TEST_F(DaysNavigationTest, AltArrowsWalkTheAppointments) {
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(0);
  // Nothing selected: the first appointment of the focused column or the next one with one.
  EXPECT_EQ(Key(VK_DOWN, {ssAlt}), 0);
  EXPECT_EQ(Days->SelAppt(), Appt("tue-9"));
  EXPECT_EQ(Days->FocusedCol(), 1);
  EXPECT_EQ(Days->FocusedRow(), 18);
  EXPECT_EQ(Cells(), "1:18");
  Key(VK_DOWN, {ssAlt});
  EXPECT_EQ(Days->SelAppt(), Appt("tue-14"));
  EXPECT_EQ(Cells(), "1:28");
  // Past the column's last: the next column's first, scrolled into view.
  Key(VK_DOWN, {ssAlt});
  EXPECT_EQ(Days->SelAppt(), Appt("wed-21"));
  EXPECT_EQ(Days->FocusedCol(), 2);
  EXPECT_EQ(Days->FocusedRow(), 42);
  EXPECT_LE(Days->TopRow(), 42);
  EXPECT_GE(Days->TopRow() + Days->FullVisibleRows() - 1, 42);
  Key(VK_DOWN, {ssAlt});  // none after it: nothing changes
  EXPECT_EQ(Days->SelAppt(), Appt("wed-21"));
  Key(VK_UP, {ssAlt});
  EXPECT_EQ(Days->SelAppt(), Appt("tue-14"));
  EXPECT_EQ(Days->FocusedCol(), 1);
  Key(VK_UP, {ssAlt});
  EXPECT_EQ(Days->SelAppt(), Appt("tue-9"));
  Key(VK_UP, {ssAlt});
  EXPECT_EQ(Days->SelAppt(), Appt("tue-9"));

  Key(VK_RIGHT, {ssAlt});  // the first of the next column
  EXPECT_EQ(Days->SelAppt(), Appt("wed-21"));
  Key(VK_LEFT, {ssAlt});   // the first of the column before
  EXPECT_EQ(Days->SelAppt(), Appt("tue-9"));
  Key(VK_LEFT, {ssAlt});   // Monday has none, and there is nothing before it
  EXPECT_EQ(Days->SelAppt(), Appt("tue-9"));
  EXPECT_EQ(Days->FocusedCol(), 1);
}

TEST_F(DaysNavigationTest, FirstAndLastAppointmentOfTheView) {
  Days->SelLastAppt();
  EXPECT_EQ(Days->SelAppt(), Appt("wed-21"));
  EXPECT_EQ(Days->StoredFocusedCol(), 2);
  Days->SelFirstAppt();
  EXPECT_EQ(Days->SelAppt(), Appt("tue-9"));
  EXPECT_EQ(Days->StoredFocusedCol(), 1);
  EXPECT_EQ(Days->StoredFocusedRow(), 18);
  // A column that does not hold the appointment gets no selection from it.
  Days->ClearSelection();
  Days->SelApptCell(Appt("tue-9"), 0);
  EXPECT_FALSE(Days->ValidSelection());
  Days->ApptInView(nullptr, 0);
  Days->SelApptCell(nullptr, 1);
  EXPECT_FALSE(Days->ValidSelection());
}

TEST_F(DaysNavigationTest, AltEnterEditsTheSelectedAppointmentInTheFocusedColumn) {
  Days->SelFirstAppt();
  EXPECT_EQ(Key(VK_RETURN, {ssAlt}), 0);
  EXPECT_TRUE(Days->Editing());
  Days->FinishEditAppt();
  // The focus moved to a column that does not show it: nothing opens, nothing raises.
  Days->SetFocusedCol(0);
  EXPECT_EQ(DaysErrorOf([&] { Key(VK_RETURN, {ssAlt}); }), "no error");
  EXPECT_FALSE(Days->Editing());
  // No focused column.
  Other->SetFocus();
  Days->SetFocus();
  Days->SetFocusedCol(-1);
  EXPECT_EQ(DaysErrorOf([&] { Key(VK_RETURN, {ssAlt}); }), "Column index out of bounds");
}

// ---- wheel and focus -----------------------------------------------------------------------

TEST_F(DaysSelectTest, WheelScrollsOneRowPerNotchAndLeavesFocusAndSelection) {
  Linear("Ann", kMonday, 1);
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(4);
  Select(TPoint{0, 4}, TPoint{0, 6});
  Input.Wheel(Days.get(), -3);
  EXPECT_EQ(Days->TopRow(), 3);
  Input.Wheel(Days.get(), 1);
  EXPECT_EQ(Days->TopRow(), 2);
  Input.Wheel(Days.get(), 5);
  EXPECT_EQ(Days->TopRow(), 0);
  Days->SetTopRow(35);
  Input.Wheel(Days.get(), -3);
  EXPECT_EQ(Days->TopRow(), 36);  // the last page
  EXPECT_EQ(Days->FocusedRow(), 4);
  EXPECT_EQ(Cells(), "0:4-6");
  // A handler that takes the notch.
  Days->OnMouseWheelUp = [](TObject*, TShiftState, TPoint, bool& Handled) { Handled = true; };
  Input.Wheel(Days.get(), 1);
  EXPECT_EQ(Days->TopRow(), 36);
}

TEST_F(DaysSelectTest, FocusedCellReadsOnlyWhileFocusedAndItsEventsFollowTheFocus) {
  Linear("Ann", kMonday, 3);
  Days->SetFocusedCol(2);
  Days->SetFocusedRow(7);
  std::vector<std::string> Log;
  Days->OnFocusedColChanged = [&](TObject*) { Log.push_back("col " + std::to_string(Days->FocusedCol())); };
  Days->OnFocusedRowChanged = [&](TObject*) { Log.push_back("row " + std::to_string(Days->FocusedRow())); };
  Other->SetFocus();
  EXPECT_EQ(Days->FocusedCol(), -1);
  EXPECT_EQ(Days->FocusedRow(), -1);
  EXPECT_EQ(Days->GetFocusedSchedule(), nullptr);
  Days->SetFocus();
  EXPECT_EQ(Days->FocusedCol(), 2);
  EXPECT_EQ(Days->GetFocusedRow(), 7);
  EXPECT_EQ(Log, (std::vector<std::string>{"col -1", "row -1", "col 2", "row 7"}));
}

TEST_F(DaysSelectTest, LeavingTheViewHidesItsHint) {
  Linear("Ann", kMonday, 1);
  Input.MouseMove(Days.get(), 200, 100);
  Days->HintWindow()->StartEndHint(Day(0), Day(0), test::T(9, 0), test::T(10, 0), 200, 100);
  ASSERT_TRUE(Days->HintWindow()->IsVisible());
  Input.MouseMove(Other.get(), 10, 10);
  EXPECT_FALSE(Days->HintWindow()->IsVisible());
}

}  // namespace
}  // namespace kirva
