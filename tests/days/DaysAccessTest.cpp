// What the day view tells a screen reader: the table of visible time rows by columns, its
// headers and cells, the appointments that show with their times, resources, alarm and
// sharing and their actions, and what is announced when the focus, the selection, a name or
// the children change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaysTestSupport.h"
#include "KRVADays/DaysAccess.h"

namespace kirva::test {
namespace {

class DaysAccessTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    Serve("Room A", 0, 9, 0, 10, 0, "Checkup");
    Serve("Room A", 0, 11, 30, 12, 0, "Lunch");
    Serve("Room B", 0, 9, 30, 10, 30, "Team meeting");
    Serve("Room A", 0, 9, 30, 10, 30, "Team meeting");
    Serve("Room B", 0, 20, 0, 21, 0, "Evening");  // below the rows shown
    Connect();
    Comparative({"Room A", "Room B"}, kMonday);
    Days->SetTopRow(Days->TimeToRow(T(8, 0)));  // 8:00 .. 13:30 shown
    Days->HandleNeeded();  // announcements go to the window
    A = Days->Accessible();
    Application().ProcessMessages();
    HeadlessWindows().ClearAccessibleEvents(Days.get());
  }

  std::string Time(int H, int M) const { return FormatDateTime(Days->TimeFormat(), T(H, M)); }
  std::string Title(int Index) const { return Col(Index)->Title(); }

  // The appointment children by name.
  std::vector<std::string> Appointments() {
    std::vector<std::string> Names;
    for (int I = 0; I < A->ChildCount(); ++I)
      if (A->Child(I).Role == arItem) Names.push_back(A->Child(I).Name);
    return Names;
  }
  int ItemIndex(const std::string& Name, int Col) {
    for (int I = 0; I < A->ChildCount(); ++I) {
      const TAccessibleNode N = A->Child(I);
      if (N.Role == arItem && N.Name == Name &&
          PtInRect(Days->CellRect(Col, -1), TPoint{N.Bounds.Left + 1, Days->CellRect(Col, -1).Top}))
        return I;
    }
    return -1;
  }
  std::vector<TAccessibleEvent> Announced() {
    Application().ProcessMessages();
    std::vector<TAccessibleEvent> E = HeadlessWindows().AccessibleEvents(Days.get());
    HeadlessWindows().ClearAccessibleEvents(Days.get());
    return E;
  }
  static std::vector<TAccessibleEventKind> Kinds(const std::vector<TAccessibleEvent>& E) {
    std::vector<TAccessibleEventKind> K;
    for (const auto& X : E) K.push_back(X.Kind);
    return K;
  }

  TAccessible* A = nullptr;
  THeadlessInput Input;
};

TEST_F(DaysAccessTest, TheViewIsATableOfTheRowsAndColumnsShown) {
  const TAccessibleNode Self = A->Self();
  EXPECT_EQ(Self.Role, arTable);
  EXPECT_EQ(Self.Name, "Day view");
  EXPECT_EQ(Self.Description, Title(0) + ", " + Title(1));
  EXPECT_NE(Title(1).find("Room B"), std::string::npos);
  ASSERT_EQ(A->ColCount(), 2);
  ASSERT_EQ(A->RowCount(), 12);
  const TAccessibleNode ColHdr = A->Child(A->ColHeaderIndex(1));
  EXPECT_EQ(ColHdr.Role, arColumnHeader);
  EXPECT_EQ(ColHdr.Name, Title(1));
  EXPECT_EQ(ColHdr.Bounds, Days->CellRect(1, -1));
  const TAccessibleNode RowHdr = A->Child(A->RowHeaderIndex(3));
  EXPECT_EQ(RowHdr.Role, arRowHeader);
  EXPECT_EQ(RowHdr.Name, Time(9, 30));
  const TAccessibleNode Cell = A->Child(A->CellIndex(3, 0));
  EXPECT_EQ(Cell.Role, arCell);
  EXPECT_EQ(Cell.Name, Time(9, 30) + ", " + Title(0));
  EXPECT_EQ(Cell.Description, "Checkup; Team meeting");
  EXPECT_EQ(Cell.Bounds, Days->CellRect(0, Days->TimeToRow(T(9, 30))));
  EXPECT_EQ((TPoint{Cell.Col, Cell.Row}), TPoint(0, 3));
  EXPECT_EQ(A->Child(A->CellIndex(0, 1)).Description, "free");
  // Outside the table there is nothing.
  EXPECT_EQ(A->CellIndex(12, 0), -1);
  EXPECT_EQ(A->CellIndex(0, 2), -1);
  EXPECT_EQ(A->ChildAt(TPoint{Cell.Bounds.Left + 1, Cell.Bounds.Top + 1}) >= 0, true);
}

TEST_F(DaysAccessTest, TheAppointmentsShownAreItemsWithTheirTimesAndActions) {
  EXPECT_EQ(Appointments(),
            (std::vector<std::string>{"Checkup", "Lunch", "Team meeting", "Team meeting"}));
  const int Shared = ItemIndex("Team meeting", 1);
  ASSERT_GE(Shared, 0);
  const TAccessibleNode N = A->Child(Shared);
  EXPECT_EQ(N.Description, Time(9, 30) + "\xE2\x80\x93" + Time(10, 30) + ", Room A, Room B, shared");
  EXPECT_EQ(N.Actions, (std::vector<std::string>{"open details", "edit", "move by keyboard"}));
  EXPECT_TRUE(N.States.Contains(asSelectable));
  EXPECT_FALSE(N.States.Contains(asOffscreen));
  TRect Box;
  IntersectRect(Box, Days->GetApptRect(1, Appt("Team meeting")),
                TRect{kRowHdrWidth, kColHdrHeight, kClientWidth, kClientHeight});
  EXPECT_EQ(N.Bounds, Box);
  // An alarm and a description over several lines read as one line; a span from another
  // day carries its dates.
  Appt("Checkup")->SetAlarmEnabled(true);
  Appt("Checkup")->SetDescription("Checkup\r\nbring the file");
  Appt("Lunch")->SetStartEnd(Day(-1), T(23, 0), Day(0), T(12, 0));
  Days->Invalidate();
  const TAccessibleNode C = A->Child(ItemIndex("Checkup bring the file", 0));
  EXPECT_EQ(C.Description, Time(9, 0) + "\xE2\x80\x93" + Time(10, 0) + ", Room A, alarm");
  const int L = ItemIndex("Lunch", 0);
  ASSERT_GE(L, 0);
  EXPECT_EQ(A->Child(L).Description, FormatDateTime(Days->DateFormat(), Day(-1)) + " " +
                                         Time(23, 0) + "\xE2\x80\x93" + Time(12, 0) + ", Room A");
}

// A bar of the all-day band is an item like a box: where the bar is, read by its days, and
// only opened, since it has no text box and no rows.
TEST_F(DaysAccessTest, AllDayBarsAreItemsReadByTheirDays) {
  Days->SetAllDayBand(true);
  TKIRVAAppt* Holiday = Server->dbNewAppt("Holiday");
  Holiday->SetStartEnd(Day(0), T(0, 0), Day(1), T(23, 59, 59));
  Holiday->SetAllDay(true);
  Holiday->SetDescription("Holiday");
  Holiday->AddSchedule("Room B");
  Server->RefreshConnections(Holiday);
  Days->Invalidate();
  const int I = ItemIndex("Holiday", 1);
  ASSERT_GE(I, 0);
  const TAccessibleNode N = A->Child(I);
  EXPECT_EQ(N.Description, "all day, " + FormatDateTime(Days->DateFormat(), Day(0)) + "\xE2\x80\x93" +
                               FormatDateTime(Days->DateFormat(), Day(1)) + ", Room B");
  EXPECT_EQ(N.Actions, std::vector<std::string>{"open details"});
  EXPECT_EQ(N.Bounds, Days->GetBandBarRect(1, Holiday));
  EXPECT_FALSE(N.States.Contains(asOffscreen));
}

TEST_F(DaysAccessTest, TheFocusIsAnnouncedAsTheKeysMoveIt) {
  Days->SetFocus();
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(Days->TimeToRow(T(8, 0)));
  auto E = Announced();
  ASSERT_FALSE(E.empty());
  EXPECT_EQ(E.back().Kind, aeFocus);
  EXPECT_EQ(A->Child(E.back().Child).Name, Time(8, 0) + ", " + Title(0));
  EXPECT_TRUE(A->Child(A->FocusedChild()).States.Contains(asFocused));

  Input.KeyDown(VK_DOWN);
  E = Announced();
  ASSERT_FALSE(E.empty());
  EXPECT_EQ(E.back().Kind, aeFocus);
  EXPECT_EQ(A->Child(E.back().Child).Name, Time(8, 30) + ", " + Title(0));
  EXPECT_NE(std::find(Kinds(E).begin(), Kinds(E).end(), aeSelection), Kinds(E).end());
  Input.KeyDown(VK_RIGHT);
  E = Announced();
  ASSERT_FALSE(E.empty());
  EXPECT_EQ(A->Child(E.back().Child).Name, Time(8, 30) + ", " + Title(1));
  // Nothing changed, nothing is said.
  Days->Invalidate();
  EXPECT_TRUE(Announced().empty());

  // A selected appointment takes the focus while the focused cell lies in it.
  Days->SelApptCell(Appt("Team meeting"), 1);
  Days->SetSelAppt(Appt("Team meeting"));
  E = Announced();
  ASSERT_FALSE(E.empty());
  EXPECT_EQ(E.back().Kind, aeFocus);
  const TAccessibleNode Item = A->Child(E.back().Child);
  EXPECT_EQ(Item.Name, "Team meeting");
  EXPECT_TRUE(Item.States.Contains(asFocused));
  EXPECT_TRUE(Item.States.Contains(asSelected));
}

TEST_F(DaysAccessTest, ScrollingResetsTheChildrenAndKeepsEachCellsKey) {
  const std::uint64_t Key = A->Child(A->CellIndex(4, 1)).Key;  // 10:00, Room B
  Days->SetTopRow(Days->TimeToRow(T(9, 0)));
  EXPECT_EQ(Kinds(Announced()), std::vector<TAccessibleEventKind>{aeReset});
  const int Now = A->IndexOfKey(Key);
  ASSERT_EQ(Now, A->CellIndex(2, 1));
  EXPECT_EQ(A->Child(Now).Name, Time(10, 0) + ", " + Title(1));
  // Rows that left the view leave no child behind.
  Days->SetTopRow(Days->TimeToRow(T(15, 0)));
  Announced();
  EXPECT_EQ(A->IndexOfKey(Key), -1);
  EXPECT_EQ(Appointments(), std::vector<std::string>{"Evening"});
}

TEST_F(DaysAccessTest, ANewDescriptionIsAnnouncedAsANameChange) {
  const int I = ItemIndex("Lunch", 0);
  Appt("Lunch")->SetDescription("Lunch with the team");
  Server->RefreshConnections(Appt("Lunch"));
  // The appointment's name, and the description of the cell it covers.
  const auto E = Announced();
  ASSERT_EQ(Kinds(E), (std::vector<TAccessibleEventKind>{aeNameChanged, aeNameChanged}));
  EXPECT_EQ(E[0].Child, A->CellIndex(7, 0));
  EXPECT_EQ(E[1].Child, I);
  EXPECT_EQ(A->Child(I).Name, "Lunch with the team");
  EXPECT_EQ(A->Child(A->CellIndex(7, 0)).Description, "Lunch with the team");
}

TEST_F(DaysAccessTest, ActionsDoWhatTheUserWouldDo) {
  std::vector<std::string> Did;
  Days->OnDblClick = [&](TObject*) { Did.push_back("details of " + Days->SelAppt()->ID()); };
  Days->OnKeyDown = [&](TObject*, TKey& Key, TShiftState Shift) {
    if (Key == 'M' && Shift.Contains(ssCtrl)) Did.push_back("move " + Days->SelAppt()->ID());
  };
  const int Item = ItemIndex("Checkup", 0);
  EXPECT_TRUE(A->DoAction(Item, "open details"));
  EXPECT_TRUE(A->DoAction(Item, "move by keyboard"));
  EXPECT_TRUE(Did.empty());  // the reader's request is answered first
  Application().ProcessMessages();
  EXPECT_EQ(Did, (std::vector<std::string>{"details of Checkup", "move Checkup"}));
  EXPECT_TRUE(Days->Focused());
  EXPECT_EQ(Days->FocusedRow(), Days->TimeToRow(T(9, 0)));
  EXPECT_TRUE(A->DoAction(Item, "edit"));
  Application().ProcessMessages();
  EXPECT_TRUE(Days->Editing());
  Days->FinishEditAppt();
  // Cells have no actions; names of no action do nothing.
  EXPECT_FALSE(A->DoAction(A->CellIndex(0, 0), "open details"));
  EXPECT_FALSE(A->DoAction(Item, "delete"));
  // A cell takes the focus as a click would put it there.
  EXPECT_TRUE(A->FocusChild(A->CellIndex(5, 1)));
  EXPECT_EQ((TPoint{Days->FocusedCol(), Days->FocusedRow()}), TPoint(1, Days->TimeToRow(T(10, 30))));
  EXPECT_TRUE(Days->CellIsSelected(TPoint{1, Days->TimeToRow(T(10, 30))}));
}

TEST_F(DaysAccessTest, TheWordsCanBeTheUsersOwn) {
  Days->OnAccessibleText = [](TObject*, std::string& Text) {
    if (Text == "free") Text = "frei";
    if (Text == "Day view") Text = "Tagesansicht";
  };
  Days->Invalidate();
  EXPECT_EQ(A->Self().Name, "Tagesansicht");
  EXPECT_EQ(A->Child(A->CellIndex(0, 1)).Description, "frei");
  Days->SetText("Front desk");
  EXPECT_EQ(A->Self().Name, "Front desk");
}

}  // namespace
}  // namespace kirva::test
