// The day view on crowded days: boxes at their exact minutes, "+N" markers where lanes
// would be too narrow (their hint, their list, the keyboard), titles that fit, and the now
// line with its minute timer.
#include <gmock/gmock.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The texts of a whole paint, as drawn into the view's buffer.
std::vector<std::string> PaintedTexts(TKIRVADays* Days) {
  HeadlessWindows().PaintNow(Days);
  std::vector<std::string> R;
  const auto& Buffer = static_cast<const THeadlessSurface&>(Days->PaintBuffer()->Surface());
  for (const TMetaRecord& M : Buffer.Picture().Records())
    if (M.Kind == mrText && !M.Text.empty()) R.push_back(M.Text);
  return R;
}

bool AnyStartsWith(const std::vector<std::string>& Lines, const std::string& Prefix) {
  return std::any_of(Lines.begin(), Lines.end(),
                     [&](const std::string& L) { return L.rfind(Prefix, 0) == 0; });
}

// One column "A" on Monday, 400 pixels wide, rows of 25 pixels at 30 minutes.
class DaysDensityTest : public DaysTest {
protected:
  void Show(int TopRow = 0) {
    Connect();
    AddCol("A", Day(0));
    Days->SetTopRow(TopRow);
  }
  TRect Box(const std::string& ID) { return Days->GetApptRect(0, Appt(ID)); }
  void Include(std::initializer_list<TKIRVADaysOption> Options) {
    TKIRVADaysOptions O = Days->Options();
    for (TKIRVADaysOption X : Options) O.Include(X);
    Days->SetOptions(O);
  }
  THeadlessInput Input;
};

// ---- exact times ---------------------------------------------------------------------------

TEST_F(DaysDensityTest, BoxesBeginAndEndAtTheirMinuteWithinTheirRows) {
  struct TCase {
    int H1, M1, H2, M2;
    int Top, Bottom;  // rows of 25 pixels from y 30 at 00:00; 30 minutes a row
  };
  const std::vector<TCase> Cases = {
      {6, 19, 6, 49, 346, 371},    // 19 of 30 minutes into row 12 is 15.8 pixels
      {8, 10, 8, 20, 438, 447},    // 8.3 and 16.7 pixels into row 16
      {9, 0, 10, 0, 480, 530},     // whole rows stay whole rows
      {12, 0, 12, 1, 630, 633},    // a minute is a pixel, drawn three high
      {23, 30, 23, 59, 1205, 1229},
  };
  for (std::size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    Serve("A", 0, C.H1, C.M1, C.H2, C.M2, "e" + std::to_string(I));
  }
  Days->SetExactTimes(true);
  Show();
  for (std::size_t I = 0; I < Cases.size(); ++I) {
    SCOPED_TRACE(I);
    const TCase& C = Cases[I];
    EXPECT_EQ(Box("e" + std::to_string(I)), Rect(75, C.Top, 470, C.Bottom));
  }
  // The documented layout, by whole rows, until the option is set.
  Days->SetExactTimes(false);
  EXPECT_EQ(Box("e0"), Rect(75, 330, 470, 380));
}

TEST_F(DaysDensityTest, AppointmentsThatOnlyShareARowShareALane) {
  Serve("A", 0, 9, 0, 9, 10, "a");
  Serve("A", 0, 9, 20, 9, 40, "b");
  Serve("A", 0, 11, 0, 12, 0, "c");
  Serve("A", 0, 11, 30, 12, 30, "d");
  Serve("A", 0, 12, 0, 13, 0, "e");  // begins as c ends: c's lane
  Show(16);
  // By rows, a and b meet on row 18 and take two lanes.
  EXPECT_EQ(Box("b"), Rect(275, 80, 470, 130));
  Days->SetExactTimes(true);
  EXPECT_EQ(Box("a"), Rect(75, 80, 470, 88));
  EXPECT_EQ(Box("b"), Rect(75, 97, 470, 113));
  EXPECT_EQ(Box("c"), Rect(75, 180, 270, 230));
  EXPECT_EQ(Box("d"), Rect(275, 205, 470, 255));
  EXPECT_EQ(Box("e"), Rect(75, 230, 270, 280));
  // Hit tests follow the boxes within the row.
  TKIRVADaysCoord C;
  Days->PtToCell(100, 84, C);
  EXPECT_EQ(C.Appt, Appt("a"));
  Days->PtToCell(100, 92, C);  // row 18 between the two
  EXPECT_EQ(C.Row, 18);
  EXPECT_EQ(C.Appt, nullptr);
  Days->PtToCell(100, 100, C);
  EXPECT_EQ(C.Appt, Appt("b"));
  Days->PtToCell(300, 220, C);
  EXPECT_EQ(C.Appt, Appt("d"));
  // Navigation reaches every one, each once, in the order of their starts.
  std::vector<std::string> Seen;
  Days->SelFirstAppt();
  for (int I = 0; I < 5 && Days->SelAppt(); ++I) {
    Seen.push_back(Days->SelAppt()->ID());
    Days->SelNextAppt();
  }
  EXPECT_THAT(Seen, ElementsAre("a", "b", "c", "d", "e"));
}

TEST_F(DaysDensityTest, SizingAnExactBoxSnapsItsEndToARow) {
  Serve("A", 0, 9, 10, 10, 20, "a");
  Days->SetExactTimes(true);
  Include({agoSizeAppt, agoSnapSize});
  Show(16);
  const TRect R = Box("a");
  EXPECT_EQ(R, Rect(75, 88, 470, 147));
  Days->SetSelAppt(Appt("a"));
  Input.Focus(Days.get());
  // From the bottom handle to row 22 (11:00-11:30).
  Input.DragMouse(Days.get(), 200, R.Bottom - 1, 200, 30 + 6 * 25 + 10);
  EXPECT_EQ(FormatDateTime("hh:nn", Appt("a")->EndTime()), "11:30");
  EXPECT_EQ(Box("a"), Rect(75, 88, 470, 205));
}

// ---- overflow ------------------------------------------------------------------------------

class DaysOverflowTest : public DaysDensityTest {
protected:
  void SetUp() override {
    DaysDensityTest::SetUp();
    for (int I = 1; I <= 6; ++I) Serve("A", 0, 9, 0, 10, 0, "o" + std::to_string(I));
    Serve("A", 0, 12, 0, 13, 0, "p1");
    Serve("A", 0, 12, 30, 13, 0, "p2");
    Days->SetMinLaneWidth(100);  // four lanes fit in 400 pixels
    Show(16);
  }
};

TEST_F(DaysOverflowTest, AGroupShowsTheLanesThatFitAndMarksTheRest) {
  // Six lanes do not fit: three are drawn and the fourth lane holds "+3".
  EXPECT_EQ(Box("o1"), Rect(75, 80, 170, 130));
  EXPECT_EQ(Box("o3"), Rect(275, 80, 370, 130));
  for (const char* Hidden : {"o4", "o5", "o6"}) EXPECT_TRUE(IsRectEmpty(Box(Hidden))) << Hidden;
  // Two lanes fit: no marker there.
  EXPECT_EQ(Box("p2"), Rect(275, 255, 470, 280));
  const auto Markers = Days->OverflowMarkers(0);
  ASSERT_EQ(Markers.size(), 1u);
  EXPECT_EQ(Markers[0].Rect, Rect(375, 80, 470, 130));
  EXPECT_EQ(Markers[0].Appts, (std::vector<TKIRVAAppt*>{Appt("o4"), Appt("o5"), Appt("o6")}));

  std::vector<std::string> Drawn;
  Days->OnDrawAppt = [&](TObject*, TCanvas*, const TRect&, TKIRVAAppt* A, bool) {
    Drawn.push_back(A->ID());
  };
  const std::vector<std::string> Painted = PaintedTexts(Days.get());
  EXPECT_THAT(Drawn, ElementsAre("o1", "o2", "o3", "p1", "p2"));
  EXPECT_EQ(Days->PaintedBoxes(), 5);
  EXPECT_EQ(Days->PaintedHidden(), 3);
  EXPECT_THAT(Painted, ::testing::Contains("+3"));
  // With the option off every lane is drawn again, however narrow.
  Days->SetMinLaneWidth(0);
  EXPECT_EQ(Box("o6"), Rect(409, 80, 470, 130));
  EXPECT_TRUE(Days->OverflowMarkers(0).empty());
}

TEST_F(DaysOverflowTest, EachRunOfHiddenAppointmentsHasAMarkerOfItsOwn) {
  Served.clear();
  Serve("A", 1, 8, 0, 12, 0, "long");
  Serve("A", 1, 8, 0, 9, 0, "early");
  Serve("A", 1, 10, 0, 11, 0, "late");
  Days->SetMinLaneWidth(250);  // one lane fits: it is drawn beside the marker's
  for (bool Exact : {false, true}) {
    SCOPED_TRACE(Exact);
    Days->SetExactTimes(Exact);
    Col(0)->SetSchedule("A", Day(1));
    const auto Markers = Days->OverflowMarkers(0);
    ASSERT_EQ(Markers.size(), 2u);
    EXPECT_EQ(Markers[0].Appts, std::vector<TKIRVAAppt*>{Appt("early")});
    EXPECT_EQ(Markers[0].Rect, Rect(275, 30, 470, 80));
    EXPECT_EQ(Markers[1].Appts, std::vector<TKIRVAAppt*>{Appt("late")});
    EXPECT_EQ(Markers[1].Rect, Rect(275, 130, 470, 180));
    EXPECT_EQ(Box("long"), Rect(75, 30, 270, 230));
  }
}

TEST_F(DaysOverflowTest, TheMarkersHintListsWhatItHides) {
  Input.Focus(Days.get());
  Input.MouseMove(Days.get(), 420, 100);
  const std::string& Hint = Days->HintWindow()->HintText();
  EXPECT_THAT(Hint, HasSubstr("o4"));
  EXPECT_THAT(Hint, HasSubstr("o5"));
  EXPECT_THAT(Hint, HasSubstr("o6"));
  EXPECT_THAT(Hint, ::testing::Not(HasSubstr("o1")));
  HeadlessClock().Advance(2000);
  EXPECT_TRUE(Days->HintWindow()->IsVisible());
}

TEST_F(DaysOverflowTest, AClickOnTheMarkerOpensAListToChooseFrom) {
  Include({agoEditing, agoShowText});
  Input.Focus(Days.get());
  Input.Click(Days.get(), 420, 100);
  ASSERT_TRUE(Days->OverflowListShown());
  EXPECT_EQ(Days->OverflowList().Count(), 3);
  const TRect L = Days->OverflowListRect();
  ASSERT_FALSE(IsRectEmpty(L));
  const auto ListTexts = PaintedTexts(Days.get());
  EXPECT_THAT(ListTexts, ::testing::IsSupersetOf({"09:00\u201310:00  o4", "09:00\u201310:00  o5",
                                                 "09:00\u201310:00  o6"}));
  // The second line.
  const int Line = (L.Height() - 4) / 3;
  const int Y = L.Top + 2 + Line + Line / 2;
  EXPECT_EQ(Days->OverflowListApptAt(L.Left + 10, Y), Appt("o5"));
  Input.Click(Days.get(), L.Left + 10, Y);
  EXPECT_EQ(Days->SelAppt(), Appt("o5"));
  // Chosen, it is drawn in the marker's lane, and the marker counts the others.
  EXPECT_EQ(Box("o5"), Rect(375, 80, 470, 130));
  EXPECT_EQ(Days->OverflowMarkers(0)[0].Count(), 2);
  Input.KeyDown(VK_ESCAPE);
  EXPECT_FALSE(Days->OverflowListShown());
  TKIRVADaysCoord C;
  Days->PtToCell(420, 100, C);
  EXPECT_EQ(C.Appt, Appt("o5"));
  // A double click on a line opens the appointment in the editor.
  Input.Click(Days.get(), 75 + 10, 200);  // away from every box: nothing selected
  Days->SetSelAppt(nullptr);
  Input.Click(Days.get(), 420, 100);
  ASSERT_TRUE(Days->OverflowListShown());
  const TRect L2 = Days->OverflowListRect();
  Input.DblClick(Days.get(), L2.Left + 10, L2.Top + 2 + Line / 2);
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Days->SelAppt(), Appt("o4"));
  EXPECT_TRUE(Days->Editing());
  EXPECT_FALSE(Days->OverflowListShown());
}

TEST_F(DaysOverflowTest, AnAppointmentChosenFromTheListIsDraggedFromTheMarkersLane) {
  Include({agoMoveAppt});
  Input.Focus(Days.get());
  Input.Click(Days.get(), 420, 100);
  const TRect L = Days->OverflowListRect();
  const int Line = (L.Height() - 4) / 3;
  Input.Click(Days.get(), L.Left + 10, L.Top + 2 + Line + Line / 2);
  ASSERT_EQ(Days->SelAppt(), Appt("o5"));
  Input.KeyDown(VK_ESCAPE);
  // By its top handle, in the marker's lane, to the 12:00 row.
  const TRect R = Box("o5");
  Input.MouseDown(Days.get(), R.Left + 10, R.Top + 2);
  Input.MouseMove(Days.get(), R.Left + 10, R.Top + 10);
  const TRect To = Days->VirtualCellRect(0, 24);
  Input.MouseMove(Days.get(), To.Left + 20, To.Top + 3);
  Input.MouseUp(Days.get(), To.Left + 20, To.Top + 3);
  EXPECT_EQ(FormatDateTime("hh:nn", Appt("o5")->StartTime()), "12:00");
  // Out of the crowd, it has a lane of its own, selected or not, and the marker counts two.
  Days->SetSelAppt(nullptr);
  EXPECT_EQ(Days->OverflowMarkers(0)[0].Count(), 2);
  EXPECT_FALSE(IsRectEmpty(Box("o5")));
}

TEST_F(DaysOverflowTest, AListTallerThanTheViewScrollsAndClosesWhenTheAppointmentsChange) {
  for (int I = 7; I <= 40; ++I) {
    TKIRVAAppt* A = Server->dbNewAppt("o" + std::to_string(I));
    A->SetStartEnd(Day(0), T(9, 0), Day(0), T(10, 0));
    A->SetDescription(A->ID());
    A->AddSchedule("A");
  }
  ASSERT_EQ(Days->OverflowMarkers(0).at(0).Count(), 37);
  Input.Focus(Days.get());
  Input.Click(Days.get(), 420, 100);
  ASSERT_TRUE(Days->OverflowListShown());
  const TRect L = Days->OverflowListRect();
  EXPECT_EQ(L.Top, 30);
  EXPECT_EQ(L.Bottom, 330);  // the data area's height, not the list's
  const std::vector<TKIRVAAppt*> Listed = Days->OverflowList().Appts;
  EXPECT_EQ(Days->OverflowListApptAt(L.Left + 10, L.Top + 4), Listed[0]);
  Input.MouseMove(Days.get(), L.Left + 10, L.Top + 4);
  Input.Wheel(Days.get(), -1);  // down: three lines
  EXPECT_EQ(Days->TopRow(), 16);  // the view itself stays
  EXPECT_EQ(Days->OverflowListApptAt(L.Left + 10, L.Top + 4), Listed[3]);
  // To the end, and no further: the last line shown is the last appointment.
  for (int I = 0; I < 20; ++I) Input.Wheel(Days.get(), -1);
  TKIRVAAppt* Last = nullptr;
  for (int Y = L.Top; Y < L.Bottom; ++Y)
    if (TKIRVAAppt* A = Days->OverflowListApptAt(L.Left + 10, Y)) Last = A;
  EXPECT_EQ(Last, Listed.back());
  // A change of the appointments closes the list: what it named may be gone.
  delete Listed.back();
  EXPECT_FALSE(Days->OverflowListShown());
  PaintedTexts(Days.get());
}

TEST_F(DaysOverflowTest, TheKeyboardReachesHiddenAppointmentsAndShowsThem) {
  std::set<std::string> Seen;
  Days->SelFirstAppt();
  for (int I = 0; I < 8 && Days->SelAppt(); ++I) {
    TKIRVAAppt* A = Days->SelAppt();
    Seen.insert(A->ID());
    EXPECT_FALSE(IsRectEmpty(Days->GetApptRect(0, A))) << A->ID();
    Days->SelNextAppt();
  }
  EXPECT_EQ(Seen.size(), 8u);
}

// ---- text that fits --------------------------------------------------------------------------

TEST_F(DaysDensityTest, EveryBoxWideEnoughShowsItsTitle) {
  Serve("A", 0, 9, 0, 9, 30, "one row");
  Serve("A", 0, 10, 0, 11, 30, "three rows");
  for (int I = 0; I < 8; ++I) Serve("A", 0, 13, 0, 13, 30, "narrow appointment " + std::to_string(I));
  Include({agoShowText});
  Days->Thresholds()->SetTextWidth(2);
  Days->Thresholds()->SetDetailWidth(4);
  Days->Thresholds()->SetDetailHeight(4);
  Show(16);
  const std::vector<std::string> Before = PaintedTexts(Days.get());
  // By the documented thresholds the one-row box and the narrow ones show nothing.
  EXPECT_FALSE(AnyStartsWith(Before, "one"));
  EXPECT_FALSE(AnyStartsWith(Before, "nar"));
  Days->SetFitText(true);
  const std::vector<std::string> After = PaintedTexts(Days.get());
  EXPECT_TRUE(AnyStartsWith(After, "one row"));
  // The tall box: its times first, then its title.
  const auto Times = std::find(After.begin(), After.end(), "10:00\u201311:30");
  ASSERT_NE(Times, After.end());
  ASSERT_NE(Times + 1, After.end());
  EXPECT_EQ(*(Times + 1), "three rows");
  // Eight lanes of 50 pixels: each title begins, cut short with an ellipsis.
  int Narrow = 0;
  for (const std::string& T : After)
    if (T.rfind("n", 0) == 0 && T.find("...") != std::string::npos) ++Narrow;
  EXPECT_EQ(Narrow, 8);
}

// ---- the now line --------------------------------------------------------------------------

TEST_F(DaysDensityTest, TheNowLineCrossesTodayAndMovesEveryMinuteByItsStrip) {
  Connect();
  Linear("A", Day(-1), 3);  // yesterday, today (8:00 on the clock), tomorrow
  Days->SetTopRow(12);
  HeadlessClock().SetNow(kMonday + T(8, 0, 30));
  EXPECT_TRUE(IsRectEmpty(Days->NowLineRect()));  // off by default
  Days->SetNowLine(true);
  const TRect Today = Days->VirtualCellRect(1, 16);
  ASSERT_EQ(Today.Top, 130);
  // 8:00:30 is 0.4 pixels into row 16: the line at 130, two pixels high.
  EXPECT_EQ(Days->NowLineRect(), Rect(Today.Left, 129, Today.Right, 133));
  HeadlessWindows().PaintNow(Days.get());
  EXPECT_EQ(HeadlessWindows().ScreenPixel(Days.get(), Today.Left + 5, 130), clRed);
  EXPECT_NE(HeadlessWindows().ScreenPixel(Days.get(), Today.Left - 5, 130), clRed);

  const int Whole = Days->Invalidates;
  Days->InvalidRects.clear();
  HeadlessClock().Advance(30 * 1000 + 50);  // 8:01:00 and a little: the minute's tick
  HeadlessWindows().PaintAll();
  EXPECT_EQ(Days->Invalidates, Whole);  // nothing else is painted again
  EXPECT_THAT(Days->InvalidRects, ElementsAre(Rect(Today.Left, 129, Today.Right, 133),
                                              Rect(Today.Left, 130, Today.Right, 134)));
  EXPECT_EQ(HeadlessWindows().ScreenPixel(Days.get(), Today.Left + 5, 132), clRed);
  EXPECT_NE(HeadlessWindows().ScreenPixel(Days.get(), Today.Left + 5, 130), clRed);
  // And the next minute a minute later.
  Days->InvalidRects.clear();
  HeadlessClock().Advance(60 * 1000);
  EXPECT_EQ(Days->InvalidRects.size(), 2u);
  // Not on paper, and not in a day that is not today.
  Days->SetNowLine(false);
  EXPECT_TRUE(IsRectEmpty(Days->NowLineRect()));
}

}  // namespace
}  // namespace kirva::test

namespace kirva::test {
namespace {

TEST_F(DaysOverflowTest, AScreenReaderReadsTheMarkersAndTheNowLine) {
  HeadlessClock().SetNow(kMonday + T(9, 30));
  Days->SetNowLine(true);
  TAccessible* A = Days->Accessible();
  ASSERT_NE(A, nullptr);
  std::vector<TAccessibleNode> Marks;
  int MarkerIndex = -1;
  for (int I = 0; I < A->ChildCount(); ++I) {
    TAccessibleNode N = A->Child(I);
    if (N.Role != arIndicator) continue;
    if (N.Name.rfind("+", 0) == 0) MarkerIndex = I;
    Marks.push_back(N);
  }
  ASSERT_EQ(Marks.size(), 2u);
  EXPECT_EQ(Marks[0].Name, "+3 more appointments");
  EXPECT_EQ(Marks[0].Description, "o4, o5, o6");
  EXPECT_EQ(Marks[0].Bounds, Rect(375, 80, 470, 130));
  EXPECT_THAT(Marks[1].Name, HasSubstr("Now"));
  EXPECT_EQ(Marks[1].Bounds, Days->NowLineRect());
  // Its action opens the list, as a click does.
  ASSERT_TRUE(A->DoAction(MarkerIndex, "open list"));
  HeadlessClock().ProcessMessages();
  EXPECT_TRUE(Days->OverflowListShown());
}

}  // namespace
}  // namespace kirva::test
