// Columns and the column collection: titles by grouping, widths and auto-sizing, moving
// columns with the focus and the comparative names, and sharing schedules between columns.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

class ColsTest : public DaysTest {};

TEST_F(ColsTest, TitlesFollowTheGrouping) {
  struct TCase {
    TKIRVADaysGrouping Grouping;
    std::string GroupTitle;
    std::string Title;
  };
  const std::string Date = FormatDateTime("ddddd", Day(0));
  TKIRVADaysCol* C = AddCol("Room", Day(0));
  const TCase Cases[] = {
      {grDate, Date, "Room"},
      {grResource, "Room", Date},
      // A custom grouping keeps whatever group title the column has (here the last one).
      {grCustom, "Room", Date + " - Room"},
      {grNone, "", Date + " - Room"},
  };
  for (const TCase& Case : Cases) {
    Days->SetGrouping(Case.Grouping);
    SCOPED_TRACE(static_cast<int>(Case.Grouping));
    EXPECT_EQ(C->GroupTitle(), Case.GroupTitle);
    EXPECT_EQ(C->Title(), Case.Title);
  }
  // The control's date format, and a handler that has the last word.
  Days->SetDateFormat("yyyy-mm-dd");
  EXPECT_EQ(C->Title(), "2000-01-03 - Room");
  Days->OnUpdateColTitles = [](TObject*, TKIRVADaysCol*, std::string& G, std::string& T) {
    G = "g";
    T = "t";
  };
  C->UpdateTitles();
  EXPECT_EQ(C->GroupTitle(), "g");
  EXPECT_EQ(C->Title(), "t");
}

TEST_F(ColsTest, AColumnWithoutDateHasNoDateText) {
  TKIRVADaysCol* C = Days->Cols()->Add();
  C->SetSchedName("Room");
  EXPECT_TRUE(C->NoDate());
  EXPECT_EQ(C->Title(), " - Room");
  EXPECT_EQ(C->GetDisplayName(), "Room []");
  // Date 0 is what a new column holds: setting it gives no date.
  C->SetSchedDate(0);
  EXPECT_TRUE(C->NoDate());
  C->SetSchedDate(Day(0));
  EXPECT_EQ(C->GetDisplayName(), "Room [" + FormatDateTime("ddddd", Day(0)) + "]");
}

TEST_F(ColsTest, WidthsAreClampedToFiveAndTheDataWidth) {
  Days->SetAutoSizeCols(false);
  SetClientSize(kRowHdrWidth + 200 + kScrollBarSize, kClientHeight);
  TKIRVADaysCol* C = AddCol("Room", Day(0));
  C->SetWidth(3);
  EXPECT_EQ(C->Width(), 5);
  C->SetWidth(500);
  EXPECT_EQ(C->Width(), 200);
  // A printer's column (no control) is clamped below only.
  TKIRVADaysCols Loose(static_cast<TKIRVADaysColsOwner*>(nullptr));
  TKIRVADaysCol* L = Loose.Add();
  L->SetWidth(5000);
  EXPECT_EQ(L->Width(), 5000);
}

TEST_F(ColsTest, AutoSizingDividesTheDataWidth) {
  SetClientSize(kRowHdrWidth + 402 + kScrollBarSize, kClientHeight);
  ASSERT_EQ(Days->GetDataWidth(), 402);
  for (int I = 0; I < 4; ++I) AddCol("R" + std::to_string(I), Day(0));
  std::vector<int> Widths;
  for (int I = 0; I < 4; ++I) Widths.push_back(Col(I)->Width());
  EXPECT_EQ(Widths, (std::vector<int>{101, 101, 100, 100}));
  // Too narrow for the minimum: the widths stay, the horizontal bar takes over.
  Days->SetMinColWidth(120);
  for (int I = 0; I < 4; ++I) EXPECT_GE(Col(I)->Width(), 120);
  Days->Cols()->ResizeCols();
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Col(I)->Width(), 120);
}

TEST_F(ColsTest, MoveColKeepsTheFocusOnTheMovedColumn) {
  for (const char* N : {"A", "B", "C"}) AddCol(N, Day(0));
  Days->SetFocusedCol(0);
  Days->Cols()->MoveCol(0, 2);
  EXPECT_EQ(Col(2)->SchedName(), "A");
  EXPECT_EQ(Days->FocusedCol(), 2);
  // The focused column stays the same column when another one moves past it.
  Days->Cols()->MoveCol(0, 2);
  EXPECT_EQ(Col(1)->SchedName(), "A");
  EXPECT_EQ(Days->FocusedCol(), 1);
}

TEST_F(ColsTest, MoveColChecksBothIndexesUnlessEqual) {
  for (const char* N : {"A", "B", "C"}) AddCol(N, Day(0));
  EXPECT_EQ(DaysErrorOf([&] { Days->Cols()->MoveCol(2, 2); }), "no error");
  EXPECT_EQ(DaysErrorOf([&] { Days->Cols()->MoveCol(9, 9); }), "no error");
  ExpectDaysError([&] { Days->Cols()->MoveCol(0, 9); }, "Column index out of bounds");
  ExpectDaysError([&] { Days->Cols()->MoveCol(-1, 0); }, "Column index out of bounds");
  ExpectDaysError([&] { Days->Cols()->EnsureCol(3); }, "Column index out of bounds");
}

TEST_F(ColsTest, ALinearTemplatesColumnsKeepTheirOrder) {
  Linear("Room", Day(0), 3);
  Col(0)->SetIndex(2);
  Days->Cols()->MoveCol(0, 2);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Col(I)->SchedDate(), Day(I));
  EXPECT_EQ(Days->Template()->ActiveTemplate(), agtLinear);
}

TEST_F(ColsTest, ComparativeNamesAndColumnsMoveTogetherOnce) {
  Comparative({"A", "B", "C"}, Day(0));
  TCompNamesList* Names = Days->Template()->CompNames();
  const auto Order = [&] {
    std::string Cols, Lines;
    for (int I = 0; I < Days->Cols()->Count(); ++I) Cols += Col(I)->SchedName();
    for (int I = 0; I < Names->Count(); ++I) Lines += Names->Strings(I);
    return Cols + "/" + Lines;
  };
  // A line moved: its column follows, and the line is not moved a second time.
  Names->Move(0, 2);
  EXPECT_EQ(Order(), "BCA/BCA");
  // A column moved: its line follows once.
  Days->Cols()->MoveCol(2, 0);
  EXPECT_EQ(Order(), "ABC/ABC");
  Days->Cols()->MoveCol(0, 1);
  EXPECT_EQ(Order(), "BAC/BAC");
}

TEST_F(ColsTest, MoveColLeavesANameListThatIsNotTheColumns) {
  Comparative({"A", "B", "C"}, Day(0));
  // Columns whose names the list does not hold in their order (a column added by hand
  // would end the template, so reorder the lines quietly instead).
  TCompNamesList* Names = Days->Template()->CompNames();
  Names->OnMove = nullptr;
  Names->Move(0, 2);  // lines B C A, columns A B C
  Days->Cols()->MoveCol(0, 1);
  EXPECT_EQ(Col(0)->SchedName(), "B");
  EXPECT_EQ(Col(1)->SchedName(), "A");
  // Line 0 (B) is not the moved column's (A): the list is left alone.
  EXPECT_EQ(Names->Strings(0), "B");
  EXPECT_EQ(Names->Strings(1), "C");
}

TEST_F(ColsTest, RemovingColumnsClampsLeftColAndFocus) {
  Days->SetAutoSizeCols(false);
  for (const char* N : {"A", "B", "C", "D"}) AddCol(N, Day(0));
  Days->SetLeftCol(3);
  Days->SetFocusedCol(3);
  Days->Cols()->Delete(3);
  EXPECT_EQ(Days->LeftCol(), 2);
  EXPECT_EQ(Days->FocusedCol(), 2);
  Days->Cols()->Clear();
  EXPECT_EQ(Days->LeftCol(), -1);
  EXPECT_EQ(Days->StoredFocusedCol(), -1);
  // Nothing refers to a column that is gone.
  EXPECT_EQ(Days->VisibleCols(), 0);
  EXPECT_NO_THROW(Days->CheckSBParams());
}

TEST_F(ColsTest, AddingTheFirstColumnShowsItAtTheLeft) {
  EXPECT_EQ(Days->LeftCol(), -1);
  AddCol("A", Day(0));
  EXPECT_EQ(Days->LeftCol(), 0);
  // Without auto-sizing a new column gets the default width.
  Days->SetAutoSizeCols(false);
  Days->SetDefColWidth(77);
  EXPECT_EQ(AddCol("B", Day(0))->Width(), 77);
}

TEST_F(ColsTest, AssignCopiesNameAndDateButNotTheGroupTitle) {
  Days->SetAutoSizeCols(false);
  TKIRVADaysCols Source(static_cast<TKIRVADaysColsOwner*>(nullptr));
  TKIRVADaysCol* S = Source.Add();
  S->SetSchedule("Room", Day(2));
  S->SetTitle("Shown");
  S->SetGroupTitle("Group");
  S->SetWidth(60);
  Days->SetCols(&Source);
  ASSERT_EQ(Days->Cols()->Count(), 1);
  EXPECT_EQ(Col(0)->SchedName(), "Room");
  EXPECT_EQ(Col(0)->SchedDate(), Day(2));
  // The title is copied first, then the name and date bring the control's own titles.
  EXPECT_EQ(Col(0)->Title(), FormatDateTime("ddddd", Day(2)) + " - Room");
  EXPECT_EQ(Col(0)->GroupTitle(), "");
  TStringList NotACol;
  EXPECT_THROW(Col(0)->Assign(&NotACol), EConvertError);
}

TEST_F(ColsTest, ASchedulesShownByTwoColumnsStaysHeldUntilBothLetGo) {
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Connect();
  TKIRVADaysCol* First = AddCol("Room", Day(0));
  // Spelled differently: the server's keys fold case, so it is the same schedule.
  TKIRVADaysCol* Second = AddCol("ROOM", Day(0) + 0.5);
  ASSERT_EQ(First->Schedule(), Second->Schedule());
  TKIRVASched* S = First->Schedule();
  EXPECT_EQ(Days->ScheduleCount(), 1);
  First->SetSchedDate(Day(1));
  // Still held for the second column, which still shows its appointment.
  EXPECT_EQ(Days->FindSchedule("Room", Day(0)), S);
  EXPECT_EQ(Second->Schedule(), S);
  EXPECT_EQ(Second->LocateMapCol(Appt("a"), 18), 1);
  Second->SetSchedDate(Day(1));
  EXPECT_EQ(Days->FindSchedule("Room", Day(0)), nullptr);
}

TEST_F(ColsTest, ColumnsConnectOnceTheServerArrivesAndLetGoWhenItChanges) {
  Serve("Room", 0, 9, 0, 10, 0, "a");
  TKIRVADaysCol* A = AddCol("Room", Day(0));
  TKIRVADaysCol* B = AddCol("Room", Day(0));
  EXPECT_FALSE(A->Connected());
  Connect();
  EXPECT_TRUE(A->Connected());
  EXPECT_TRUE(B->Connected());
  EXPECT_EQ(A->LocateMapCol(Appt("a"), 18), 1);
  // Another server: everything of the old one is let go (and the call ends).
  TKIRVAServer Other;
  Days->SetServer(&Other);
  EXPECT_EQ(Server->FindSchedule("Room", Day(0))->ConControlCount(), 0);
  EXPECT_TRUE(A->Connected());
  EXPECT_EQ(A->Schedule(), Other.FindSchedule("Room", Day(0)));
  Days->SetServer(nullptr);
  EXPECT_FALSE(A->Connected());
  EXPECT_FALSE(B->Connected());
  EXPECT_EQ(Days->ScheduleCount(), 0);
  EXPECT_EQ(Other.FindSchedule("Room", Day(0))->ConControlCount(), 0);
}

TEST_F(ColsTest, AColumnConnectsToAScheduleAnnouncedUnderAnotherSpelling) {
  Connect();
  TKIRVADaysCol* C = Days->Cols()->Add();
  C->SetSchedName("ROOM");
  // Not connected while it has no date.
  EXPECT_FALSE(C->Connected());
  C->SetSchedDate(Day(0));
  ASSERT_TRUE(C->Connected());
  // The schedule goes: the column lets go.
  delete C->Schedule();
  EXPECT_FALSE(C->Connected());
  // A schedule of that name and day is announced: the column takes it.
  TKIRVAControl Other;
  Other.SetServer(Server.get());
  TKIRVASched* S = Other.RetrieveSchedule("room", Day(0) + 0.25);
  Days->ReqSchedNotification(S);
  EXPECT_EQ(C->Schedule(), S);
  // Another day is not the column's.
  TKIRVADaysCol* D = AddCol("Other", Day(1));
  D->Disconnect();
  Days->ReqSchedNotification(Other.RetrieveSchedule("Other", Day(0)));
  EXPECT_FALSE(D->Connected());
}

// Each connection refreshes the view, which once laid out every column again: adding N
// columns cost N² layouts, inside BeginUpdate / EndUpdate too. Now a refresh only makes
// the maps stale, and each is laid out when it is asked.
TEST_F(ColsTest, AddingColumnsLaysEachOutAboutOnce) {
  constexpr int N = 300;
  for (int R = 0; R < N; ++R)
    for (int D = 0; D < 2; ++D) {
      Serve("R" + std::to_string(R), D, 9, 0, 10, 0, "a" + std::to_string(R) + "-" + std::to_string(D));
      Serve("R" + std::to_string(R), D, 9, 30, 10, 30, "b" + std::to_string(R) + "-" + std::to_string(D));
    }
  Connect();
  for (int D = 0; D < 2; ++D) {
    const bool InUpdate = D == 0;
    SCOPED_TRACE(InUpdate ? "inside BeginUpdate" : "one by one");
    Days->Cols()->Clear();
    Days->EndTimesAsked = 0;
    if (InUpdate) Days->Cols()->BeginUpdate();
    for (int R = 0; R < N; ++R) AddCol("R" + std::to_string(R), Day(D));
    if (InUpdate) Days->Cols()->EndUpdate();
    // Every column shows its two appointments side by side.
    for (int R = 0; R < N; ++R) {
      ASSERT_EQ(Col(R)->LocateMapCol(Appt("b" + std::to_string(R) + "-" + std::to_string(D)), 19), 2);
      ASSERT_EQ(Col(R)->MapColCount(18), 2);
    }
    // 2 N appointments: laid out when connected and once more when asked, not N times.
    EXPECT_LE(Days->EndTimesAsked, 4 * 2 * N);
    // Asked again without a change: nothing is laid out again.
    const int Asked = Days->EndTimesAsked;
    for (int R = 0; R < N; ++R) ASSERT_EQ(Col(R)->MapColCount(18), 2);
    EXPECT_EQ(Days->EndTimesAsked, Asked);
  }
}

}  // namespace
}  // namespace kirva::test
