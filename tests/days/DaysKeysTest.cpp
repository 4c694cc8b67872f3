// Moving and sizing an appointment by keys: Ctrl+M and Ctrl+R start it, the arrows step,
// Enter drops through the mouse's drop, Ctrl+Enter shares, Escape cancels; the outline is
// part of the picture, and a screen reader is told each step.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DaysTestSupport.h"
#include "KRVADays/DaysAccess.h"

namespace kirva {
namespace {

using test::Day;
using test::T;
// TDateTime counts in days, so a time reached by adding rows can differ from the same time built
// by T in the last bits. Rounding to whole milliseconds makes them comparable: 0.25 becomes
// 21600000.
std::int64_t Ms(TDateTime V) { return std::llround(V * MSecsPerDay); }
#define EXPECT_TIME(A, B) EXPECT_EQ(Ms(A), Ms(B))

// One call of OnDropAppt, with date and time added into one value for each end. It is recorded
// whatever the handler then answers, so a vetoed drop counts as well.
struct TDrop {
  std::string SchedName;
  TDateTime Start, End;
  bool Share;
};

// Each test drives a real view on a headless form through simulated keys, and judges it by what
// the handlers recorded in Drops, Steps and Posts and by the appointment itself.
class DaysKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    HeadlessClock().Reset();
    // A fixed clock keeps the view independent of the day and time of the run.
    HeadlessClock().SetNow(EncodeDateTime(2000, 1, 1, 10, 15, 30, 0));
    Server = std::make_unique<TKIRVAServer>();
    Server->OnPostAppt = [this](TObject*, TKIRVAAppt*) { ++Posts; };
    Form = std::make_unique<TCustomControl>();
    Form->SetBounds(0, 0, 700, 450);
    // A second control, to the right of the view's 600 pixels, that can take the focus away from
    // it. Both controls are created with the form as owner, so the fixture keeps plain pointers to
    // them.
    Other = new TCustomControl(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(650, 0, 40, 40);
    Days = new TKIRVADays(Form.get());
    Days->SetParent(Form.get());
    Days->SetBorderStyle(bsNone);
    Days->SetBounds(0, 0, 600, 430);
    // With automatic sizing off the columns keep the 120 pixels set below.
    Days->SetAutoSizeCols(false);
    Days->SetServer(Server.get());
    // Room A on Monday and Tuesday, Room B on Monday; 30-minute rows, 8:00 at the top.
    for (const auto& [Name, Offset] : std::vector<std::pair<std::string, int>>{
             {"Room A", 0}, {"Room A", 1}, {"Room B", 0}}) {
      TKIRVADaysCol* C = Days->Cols()->Add();
      C->SetSchedule(Name, Day(Offset));
      C->SetWidth(120);
    }
    // Two rows to the hour, so row 16 is 8:00.
    Days->SetTopRow(16);
    Days->SetKeyGestures(true);
    Days->OnDropAppt = [this](TKIRVAAppt*, const std::string& Name, TDate SD, TTime ST,
                              TDate ED, TTime ET, bool Share, bool& Confirm) {
      Drops.push_back({Name, SD + ST, ED + ET, Share});
      Confirm = ConfirmDrops;
    };
    Days->OnKeyGesture = [this](TObject*, TKeyGestureStep Step, TKIRVAAppt*) {
      Steps.push_back(Step);
    };
    Form->HandleNeeded();
    // 9:00 to 10:00 covers rows 18 and 19 of column 0; the expected times in the tests are counted
    // from there.
    Checkup = Appt("Room A", 0, T(9, 0), T(10, 0));
    Application().ProcessMessages();
    // Reset last, so that a test counts only the posts made after the setup.
    Posts = 0;
  }
  // The form goes first and takes the view with it, while the server the view was given still
  // exists.
  void TearDown() override {
    Form.reset();
    Server.reset();
    HeadlessClock().Reset();
  }

  // Start and End are times on the same day, Offset days from Day(0). The schedule is added before
  // the post, and the connections are refreshed last, when both the span and the room are known.
  TKIRVAAppt* Appt(const std::string& Name, int Offset, TDateTime Start, TDateTime End) {
    TKIRVAAppt* A = Server->dbNewAppt("");
    A->SetStartEnd(Day(Offset), Start, Day(Offset), End);
    A->AddSchedule(Name);
    Server->dbPostAppt(A);
    Server->RefreshConnections(A);
    return A;
  }
  // The appointment selected in Col, the view focused on its first cell.
  void Select(TKIRVAAppt* A, int Col) {
    Days->SetFocus();
    Days->SelApptCell(A, Col);
    Days->SetSelAppt(A);
  }
  // Returns what the view left of the key: 0 when it consumed it, the key itself when it let it
  // pass.
  TKey Key(TKey K, TShiftState Shift = {}) { return Input.KeyDown(K, Shift); }
  void Keys(std::initializer_list<TKey> Ks) {
    for (TKey K : Ks) Key(K);
  }
  // Keeps the order of the appointment's schedules, so comparisons check the order too.
  std::vector<std::string> Names(const TKIRVAAppt* A) const {
    std::vector<std::string> N;
    for (int I = 0; I < A->ScheduleCount(); ++I) N.push_back(A->GetSchedule(I));
    return N;
  }

  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TCustomControl> Form;
  TCustomControl* Other = nullptr;
  TKIRVADays* Days = nullptr;
  TKIRVAAppt* Checkup = nullptr;
  THeadlessInput Input;
  std::vector<TDrop> Drops;
  std::vector<TKeyGestureStep> Steps;
  // The answer the drop handler gives; false vetoes the drop.
  bool ConfirmDrops = true;
  int Posts = 0;
};

TEST_F(DaysKeysTest, OffByDefaultTheKeysPassAsDocumented) {
  auto Plain = std::make_unique<TKIRVADays>();
  EXPECT_FALSE(Plain->KeyGestures());
  Days->SetKeyGestures(false);
  Select(Checkup, 0);
  EXPECT_EQ(Key('M', {ssCtrl}), TKey('M'));
  EXPECT_EQ(Key('R', {ssCtrl}), TKey('R'));
  EXPECT_EQ(Days->KeyGesture(), agsNormal);
  // On, only the exact chords start, and only with an appointment that may move or size.
  Days->SetKeyGestures(true);
  EXPECT_EQ(Key('M', {ssCtrl, ssShift}), TKey('M'));
  EXPECT_EQ(Key('M'), TKey('M'));
  Days->SetSelAppt(nullptr);
  EXPECT_EQ(Key('M', {ssCtrl}), TKey('M')) << "nothing selected";
  Select(Checkup, 0);
  // Options come as a copy, so the change takes effect only when the set is written back.
  TKIRVADaysOptions O = Days->Options();
  O.Exclude(agoMoveAppt);
  Days->SetOptions(O);
  EXPECT_EQ(Key('M', {ssCtrl}), TKey('M')) << "moving is not allowed";
  // Only moving was excluded; sizing has its own permission and still starts.
  EXPECT_EQ(Key('R', {ssCtrl}), 0);
  EXPECT_EQ(Days->KeyGesture(), agsSizeAppt);
  // Steps has collected since the start of the test, so a single kgsBegin also shows that none of
  // the refused chords reported anything.
  EXPECT_TRUE(Steps == std::vector<TKeyGestureStep>{kgsBegin});
}

TEST_F(DaysKeysTest, ArrowsMoveByRowsAndColumnsAndEnterDropsAsTheMouseWould) {
  Select(Checkup, 0);
  ASSERT_EQ(Key('M', {ssCtrl}), 0);
  EXPECT_EQ(Days->KeyGesture(), agsMoveAppt);
  EXPECT_EQ(Key(VK_DOWN), 0);
  EXPECT_EQ(Key(VK_DOWN), 0);
  EXPECT_EQ(Key(VK_RIGHT), 0);
  EXPECT_EQ(Key(VK_RIGHT), 0);  // Room B, Monday
  TDateTime S = 0, E = 0;
  std::string Name;
  // The span is where the outline stands, not the appointment's own time: two rows down turn 9:00
  // to 10:00 into 10:00 to 11:00, and two columns right lead from column 0 to column 2.
  ASSERT_TRUE(Days->KeyGestureSpan(S, E, Name));
  EXPECT_TIME(S, Day(0) + T(10, 0));
  EXPECT_TIME(E, Day(0) + T(11, 0));
  EXPECT_EQ(Name, "Room B");
  // Nothing changed yet.
  EXPECT_TIME(Checkup->StartDateTime(), Day(0) + T(9, 0));
  EXPECT_TRUE(Drops.empty());
  EXPECT_EQ(Posts, 0);

  EXPECT_EQ(Key(VK_RETURN), 0);
  EXPECT_EQ(Days->KeyGesture(), agsNormal);
  ASSERT_EQ(Drops.size(), 1u);
  EXPECT_EQ(Drops[0].SchedName, "Room B");
  EXPECT_FALSE(Drops[0].Share);
  EXPECT_TIME(Checkup->StartDateTime(), Day(0) + T(10, 0));
  EXPECT_TIME(Checkup->EndDateTime(), Day(0) + T(11, 0));
  // A plain move replaces Room A instead of adding to it.
  EXPECT_EQ(Names(Checkup), std::vector<std::string>{"Room B"});
  EXPECT_GE(Posts, 1) << "the drop was not posted";
  // Still selected, its first cell focused where it landed.
  EXPECT_EQ(Days->SelAppt(), Checkup);
  EXPECT_EQ(Days->FocusedCol(), 2);
  EXPECT_EQ(Days->FocusedRow(), Days->TimeToRow(T(10, 0)));
  EXPECT_TRUE((Steps == std::vector<TKeyGestureStep>{kgsBegin, kgsStep, kgsStep, kgsStep,
                                                      kgsStep, kgsDrop}));
}

TEST_F(DaysKeysTest, MovingAcrossDaysLeavesTheOldDayAndEdgesAreRefused) {
  Select(Checkup, 0);
  Key('M', {ssCtrl});
  Key(VK_LEFT);  // already in the first column
  // A refused step is reported as an edge but leaves the gesture running, so the next arrow still
  // works.
  EXPECT_EQ(Steps.back(), kgsEdge);
  Key(VK_RIGHT);  // Room A, Tuesday
  Key(VK_RETURN);
  EXPECT_TIME(Checkup->StartDateTime(), Day(1) + T(9, 0));
  EXPECT_EQ(Names(Checkup), std::vector<std::string>{"Room A"});
  // The same room on another day is a schedule of its own: the name stays, while Monday's schedule
  // must lose the appointment and Tuesday's gain it.
  EXPECT_EQ(Server->FindSchedule("Room A", Day(0))->ApptCount(), 0);
  EXPECT_EQ(Server->FindSchedule("Room A", Day(1))->ApptCount(), 1);
}

TEST_F(DaysKeysTest, CtrlEnterSharesWithTheResourceItStandsOn) {
  Select(Checkup, 0);
  Key('M', {ssCtrl});
  Keys({VK_RIGHT, VK_RIGHT});
  Key(VK_RETURN, {ssCtrl});
  ASSERT_EQ(Drops.size(), 1u);
  EXPECT_TRUE(Drops[0].Share);
  // Unlike plain Enter, the share keeps Room A and appends Room B.
  EXPECT_EQ(Names(Checkup), (std::vector<std::string>{"Room A", "Room B"}));
  EXPECT_TRUE(Checkup->Shared());
}

TEST_F(DaysKeysTest, EscapeAVetoAndADropWithoutAStepChangeNothing) {
  Select(Checkup, 0);
  Key('M', {ssCtrl});
  Keys({VK_DOWN, VK_RIGHT});
  EXPECT_EQ(Key(VK_ESCAPE), 0);
  EXPECT_EQ(Days->KeyGesture(), agsNormal);
  EXPECT_EQ(Steps.back(), kgsCancel);

  Key('M', {ssCtrl});
  Key(VK_RETURN);
  EXPECT_TRUE(Drops.empty()) << "a drop where it stood is no drop";

  ConfirmDrops = false;
  Key('M', {ssCtrl});
  Key(VK_DOWN);
  Key(VK_RETURN);
  // The handler was asked exactly once in the whole test, by this vetoed drop; neither the
  // cancelled gesture nor the one without a step reached it.
  EXPECT_EQ(Drops.size(), 1u);
  EXPECT_TIME(Checkup->StartDateTime(), Day(0) + T(9, 0));
  EXPECT_EQ(Names(Checkup), std::vector<std::string>{"Room A"});
  EXPECT_EQ(Posts, 0);
}

TEST_F(DaysKeysTest, SizingMovesTheEndByRowsOverMidnightAndNotAboveTheStart) {
  Select(Checkup, 0);
  int Sized = 0;
  Days->OnSizeAppt = [&](TObject*, TKIRVAAppt*, TDateTime&, bool&) { ++Sized; };
  ASSERT_EQ(Key('R', {ssCtrl}), 0);
  // Three rows of 30 minutes take the end from 10:00 to 11:30.
  Keys({VK_DOWN, VK_DOWN, VK_DOWN});
  Key(VK_RETURN);
  EXPECT_EQ(Sized, 1);
  EXPECT_TIME(Checkup->EndDateTime(), Day(0) + T(11, 30));
  EXPECT_TIME(Checkup->StartDateTime(), Day(0) + T(9, 0));

  // Up to the start's own row and no further; Left and Right are no steps of a sizing.
  Steps.clear();
  Key('R', {ssCtrl});
  for (int I = 0; I < 6; ++I) Key(VK_UP);
  Key(VK_RIGHT);
  // The last covered row starts at 11:00 and climbs over 10:30, 10:00 and 9:30 to 9:00, which
  // makes four steps. The other two Ups and the Right are the three edges.
  EXPECT_EQ(std::count(Steps.begin(), Steps.end(), kgsStep), 4);  // 11:00 up to 9:00
  EXPECT_EQ(std::count(Steps.begin(), Steps.end(), kgsEdge), 3);
  Key(VK_RETURN);
  // The end is the end of the row reached, so on the start's own row one row of 30 minutes
  // remains.
  EXPECT_TIME(Checkup->EndDateTime(), Day(0) + T(9, 30));

  // From the last row of Monday into Tuesday's column of the same room.
  Checkup->SetStartEnd(Day(0), T(22, 0), Day(0), T(23, 30));
  Server->RefreshConnections(Checkup);
  Select(Checkup, 0);
  Key('R', {ssCtrl});
  // The last covered row is 23:00. The first Down reaches the 23:30 row, the second the first row
  // of Tuesday, which ends at 0:30.
  Keys({VK_DOWN, VK_DOWN});
  Key(VK_RETURN);
  EXPECT_TIME(Checkup->EndDateTime(), Day(1) + T(0, 30));
}

TEST_F(DaysKeysTest, TheGestureHoldsTheOtherKeysAndEndsWhenTheMouseOrFocusTakesOver) {
  Select(Checkup, 0);
  int Deletes = 0;
  Days->OnDeleteAppt = [&](TObject*) { ++Deletes; };
  const int Granularity = Days->Granularity();
  Key('M', {ssCtrl});
  // A result of 0 means the key was swallowed; the counter and the granularity checked below show
  // that it had no effect either.
  EXPECT_EQ(Key(VK_DELETE), 0);
  EXPECT_EQ(Key(VK_DELETE, {ssCtrl}), 0);
  EXPECT_EQ(Key(VK_UP, {ssCtrl}), 0);
  // Characters arrive by a separate path from key presses, so they are tried on their own.
  Input.KeyPress(U'x');
  EXPECT_EQ(Deletes, 0);
  EXPECT_EQ(Days->Granularity(), Granularity);
  EXPECT_EQ(Days->KeyGesture(), agsMoveAppt);

  // Row 30 is 15:00 in Room B, an empty cell well away from the appointment.
  const TRect Cell = Days->CellRect(2, 30);
  Input.Click(Days, Cell.Left + 5, Cell.Top + 5);
  EXPECT_EQ(Days->KeyGesture(), agsNormal) << "a press of the mouse";
  EXPECT_EQ(Steps.back(), kgsCancel);

  Select(Checkup, 0);
  Key('M', {ssCtrl});
  Other->SetFocus();
  EXPECT_EQ(Days->KeyGesture(), agsNormal) << "the focus leaving";

  Select(Checkup, 0);
  Key('R', {ssCtrl});
  // The gesture must let go of its appointment when that is destroyed; Checkup dangles from here
  // on and is not used again.
  delete Checkup;
  EXPECT_EQ(Days->KeyGesture(), agsNormal) << "the appointment going";
  EXPECT_EQ(Days->KeyGestureAppt(), nullptr);
  Key(VK_DOWN);  // the table's again
  EXPECT_EQ(Days->FocusedRow(), Days->StoredFocusedRow());
}

TEST_F(DaysKeysTest, TheOutlineIsPartOfThePictureThroughRepaints) {
  Select(Checkup, 0);
  Key('M', {ssCtrl});
  Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT});
  // Room B from 10:00 to 11:00: two rings, one pixel apart.
  TRect R = Days->VirtualCellRect(2, Days->TimeToRow(T(10, 0)));
  R.Bottom = R.Top + 2 * Days->RowHeight();
  const auto Ring = [](const TRect& B, int I) {
    return std::vector<TPoint>{{B.Left + I, B.Top + I},         {B.Right - 2 - I, B.Top + I},
                               {B.Right - 2 - I, B.Bottom - 2 - I}, {B.Left + I, B.Bottom - 2 - I},
                               {B.Left + I, B.Top + I}};
  };
  // Drawing twice with a not-xor pen restores the pixels beneath, so each repaint must hold both
  // rings exactly once; the second round shows that they neither vanish nor pile up.
  for (int Paint = 0; Paint < 2; ++Paint) {
    SCOPED_TRACE(Paint);
    Days->Repaint();
    int Rings = 0;
    for (const TMetaRecord& Rec : test::BufferPicture(*Days).Records())
      if (Rec.Kind == mrPolyline && (Rec.Points == Ring(R, 0) || Rec.Points == Ring(R, 1))) {
        EXPECT_EQ(Rec.State.Pen.Mode, pmNotXor);
        ++Rings;
      }
    EXPECT_EQ(Rings, 2);
  }
  Key(VK_ESCAPE);
  Days->Repaint();
  for (const TMetaRecord& Rec : test::BufferPicture(*Days).Records())
    EXPECT_FALSE(Rec.Kind == mrPolyline && Rec.Points == Ring(R, 0)) << "left behind";
}

TEST_F(DaysKeysTest, AScreenReaderIsToldEachStepOnTheFocusedIndicator) {
  // The names below contain times, so their format is fixed here.
  FormatSettings().ShortTimeFormat = "hh:nn";
  TAccessible* A = Days->Accessible();
  Select(Checkup, 0);
  Application().ProcessMessages();
  HeadlessWindows().ClearAccessibleEvents(Days);
  // Looked up anew on each call, since a step may change the children and the focus.
  const auto Focused = [&] { return A->Child(A->FocusedChild()); };
  Key('M', {ssCtrl});
  Application().ProcessMessages();
  TAccessibleNode N = Focused();
  EXPECT_EQ(N.Role, arIndicator);
  // The bytes are the en dash in UTF-8. The literal is split after them because the digits of
  // 10:00 would otherwise be read as part of the hex escape.
  EXPECT_EQ(N.Name, "Moving: 09:00\xE2\x80\x93" "10:00, Room A");
  EXPECT_TRUE(N.States.Contains(asFocused));
  auto Events = HeadlessWindows().AccessibleEvents(Days);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back().Kind, aeFocus);
  EXPECT_EQ(Events.back().Key, N.Key);

  HeadlessWindows().ClearAccessibleEvents(Days);
  Keys({VK_DOWN, VK_RIGHT, VK_RIGHT});
  Application().ProcessMessages();
  EXPECT_EQ(Focused().Name, "Moving: 09:30\xE2\x80\x93" "10:30, Room B");
  Events = HeadlessWindows().AccessibleEvents(Days);
  // Either event will do, as long as it carries the key the indicator had at the start of the
  // gesture.
  EXPECT_TRUE(std::any_of(Events.begin(), Events.end(), [&](const TAccessibleEvent& E) {
    return (E.Kind == aeNameChanged || E.Kind == aeFocus) && E.Key == N.Key;
  })) << "the step was not told";

  // A step that scrolls the view makes every child new: the focus is told again after it.
  const int Top = Days->TopRow();
  // Steps down until the top row changes; the limit of 40 ends the loop if the view never scrolls.
  for (int I = 0; I < 40 && Days->TopRow() == Top; ++I) Key(VK_DOWN);
  ASSERT_NE(Days->TopRow(), Top) << "the steps did not scroll";
  HeadlessWindows().ClearAccessibleEvents(Days);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Application().ProcessMessages();
  Events = HeadlessWindows().AccessibleEvents(Days);
  const auto Reset = std::find_if(Events.begin(), Events.end(),
                                  [](const TAccessibleEvent& E) { return E.Kind == aeReset; });
  ASSERT_NE(Reset, Events.end()) << "a scroll that made no new children";
  // The search starts at the reset, because a focus event told before it would refer to children
  // that are gone.
  EXPECT_TRUE(std::any_of(Reset, Events.end(), [&](const TAccessibleEvent& E) {
    return E.Kind == aeFocus && E.Key == N.Key;
  })) << "the focus was not told after the reset";
  // Cancels and starts over, so the drop below lands at 9:30 in Room B and not wherever the
  // scrolling led.
  Key(VK_ESCAPE);
  Key('M', {ssCtrl});
  Keys({VK_DOWN, VK_RIGHT, VK_RIGHT});

  Key(VK_RETURN);
  Application().ProcessMessages();
  // The indicator exists only during a gesture, so its key must no longer be found.
  EXPECT_EQ(A->IndexOfKey(N.Key), -1);
  EXPECT_EQ(Focused().Role, arItem) << "the focus goes to the appointment where it landed";
  EXPECT_EQ(Focused().Name, Checkup->Description().empty() ? "Appointment" : Checkup->Description());

  // The reader's "move by keyboard" starts the same gesture.
  Days->SetSelAppt(nullptr);
  int Item = -1;
  // Takes the first appointment among the children; Checkup is the only one on the server.
  for (int I = 0; I < A->ChildCount() && Item < 0; ++I)
    if (A->Child(I).Role == arItem) Item = I;
  ASSERT_GE(Item, 0);
  ASSERT_TRUE(A->DoAction(Item, "move by keyboard"));
  Application().ProcessMessages();
  EXPECT_EQ(Days->KeyGesture(), agsMoveAppt);
  // Nothing was selected beforehand, so the action itself must have picked the appointment.
  EXPECT_EQ(Days->KeyGestureAppt(), Checkup);
}

}  // namespace
}  // namespace kirva
