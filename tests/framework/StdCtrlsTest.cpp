// The standard controls: scroll-bar notifications and the corrected position, the memo's
// text, lines, selection and its own editing, and the hint window's size and showing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "Framework/StdCtrls.h"

using namespace kirva;

// ---- scroll bar --------------------------------------------------------------------------
namespace {
// One scroll notification: the code sent, the position before it, the thumb position sent along,
// and the position expected afterwards. Track matters for scTrack and scPosition; the other cases
// pass 0.
struct TScrollCase {
  TScrollCode Code;
  int Start;
  int Track;
  int Expected;
};
}  // namespace

TEST(StdCtrlsScrollBarTest, EachCodeMovesByItsStepWithinTheReachableRange) {
  // Range 0..100 with a page of 10: the highest reachable position is 91.
  const TScrollCase Cases[] = {
      {scLineUp, 50, 0, 49},    {scLineDown, 50, 0, 51},   {scPageUp, 50, 0, 40},
      {scPageDown, 50, 0, 60},  {scTrack, 50, 70, 70},     {scPosition, 50, 33, 33},
      {scTop, 50, 0, 0},        {scBottom, 50, 0, 91},     {scEndScroll, 50, 0, 50},
      {scPageDown, 85, 0, 91},  {scLineUp, 0, 0, 0},       {scTrack, 50, 500, 91},
  };
  THeadlessInput Input;
  for (const auto& C : Cases) {
    // A fresh bar for each case, so that no position carries over from the one before.
    TScrollBar Bar;
    Bar.SetPageSize(10);
    Bar.SetLargeChange(10);
    Bar.SetPosition(C.Start);
    std::vector<std::pair<TScrollCode, int>> Seen;
    // The handler is given the proposed position after it has been limited to the range. From 85,
    // a page down proposes 95, and the handler already sees 91.
    Bar.OnScroll = [&](TObject*, TScrollCode Code, int& Pos) { Seen.emplace_back(Code, Pos); };
    Input.Scroll(&Bar, C.Code, C.Track);
    SCOPED_TRACE(static_cast<int>(C.Code));
    // One notification arrives even when nothing can move, as with a line up at 0 or the end of
    // scrolling. The ASSERT also protects the indexing below.
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].first, C.Code);
    EXPECT_EQ(Seen[0].second, C.Expected);
    EXPECT_EQ(Bar.Position(), C.Expected);
  }
}

TEST(StdCtrlsScrollBarTest, TheHandlersCorrectedPositionIsAppliedAndChangeFiresOnMoves) {
  TScrollBar Bar;
  Bar.SetKind(sbVertical);
  // The arguments are position, minimum and maximum.
  Bar.SetParams(0, 0, 47);
  Bar.SetPageSize(20);
  Bar.SetLargeChange(20);
  int Changes = 0;
  Bar.OnChange = [&](TObject*) { ++Changes; };
  // The bar itself stops at 28 (47 - 20 + 1); the handler stops the view earlier.
  Bar.OnScroll = [](TObject*, TScrollCode Code, int& Pos) {
    // Pos is passed by reference, and what the handler leaves in it becomes the position. The
    // second page down goes 20 + 20 = 40, limited by the bar to 28 and by the handler to 25.
    // Dragging the thumb uses other codes and is not limited here.
    if (Code == scLineDown || Code == scPageDown) Pos = std::min(Pos, 25);
  };
  THeadlessInput Input;
  Input.ClickScroll(&Bar, scPageDown);
  EXPECT_EQ(Bar.Position(), 20);
  Input.ClickScroll(&Bar, scPageDown);
  EXPECT_EQ(Bar.Position(), 25);
  EXPECT_EQ(Changes, 2);  // the end-of-scroll notifications moved nothing
  Input.DragThumb(&Bar, 3);
  EXPECT_EQ(Bar.Position(), 3);
  // The drag moves the bar once, from 25 to 3, so OnChange fires once more however many
  // notifications the drag consists of.
  EXPECT_EQ(Changes, 3);
  // The window shows the range.
  Bar.HandleNeeded();
  TScrollInfo I = HeadlessWindows().WindowScrollInfo(&Bar);
  EXPECT_EQ(I.Max, 47);
  EXPECT_EQ(I.PageSize, 20);
  EXPECT_EQ(I.Position, 3);
  EXPECT_TRUE(I.Vertical);
  // Once the window exists, setting the position from code updates it at once.
  Bar.SetPosition(10);
  EXPECT_EQ(HeadlessWindows().WindowScrollInfo(&Bar).Position, 10);
}

TEST(StdCtrlsScrollBarTest, RangeRulesAndTheKindTurnsTheBar) {
  TScrollBar Bar;
  EXPECT_EQ(Bar.Width(), 121);
  EXPECT_EQ(Bar.Height(), 16);
  EXPECT_TRUE(Bar.TabStop());
  try {
    // A minimum above the maximum is an error, whereas a position outside a valid range is quietly
    // pulled to the nearest end, as the next steps show.
    Bar.SetParams(0, 10, 5);
    FAIL();
  } catch (const EInvalidOperation& E) {
    EXPECT_STREQ(E.what(), "Scrollbar property out of range");
  }
  Bar.SetPosition(80);
  Bar.SetMax(50);  // the position follows a shrinking range
  EXPECT_EQ(Bar.Position(), 50);
  Bar.SetPosition(-3);
  EXPECT_EQ(Bar.Position(), 0);
  // Changing the kind swaps width and height, so the bar keeps its length and thickness.
  Bar.SetKind(sbVertical);
  EXPECT_EQ(Bar.Width(), 16);
  EXPECT_EQ(Bar.Height(), 121);
  // A step of 0 would make paging do nothing; it is raised to 1.
  Bar.SetLargeChange(0);
  EXPECT_EQ(Bar.LargeChange(), 1);
  // A disabled bar reports nothing.
  int Calls = 0;
  Bar.OnScroll = [&](TObject*, TScrollCode, int&) { ++Calls; };
  Bar.SetEnabled(false);
  THeadlessInput().Scroll(&Bar, scLineDown);
  EXPECT_EQ(Calls, 0);
}

// ---- memo --------------------------------------------------------------------------------
TEST(StdCtrlsMemoTest, LinesAreAViewOfTheText) {
  TMemo M;
  EXPECT_EQ(M.Lines()->Count(), 0);
  M.Lines()->Add("one");
  M.Lines()->Add("two");
  // Add ends every line with a line break. The break after the last line does not open a third,
  // empty one, so the count is 2.
  EXPECT_EQ(M.Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(M.Lines()->Count(), 2);
  M.SetText("a\r\nb");
  EXPECT_EQ(M.Lines()->Count(), 2);
  EXPECT_EQ(M.Lines()->Strings(1), "b");
  M.Lines()->SetStrings(0, "x");
  M.Lines()->Insert(1, "mid");
  // The last line had no break at its end, and edits to the lines before it do not add one.
  EXPECT_EQ(M.Text(), "x\r\nmid\r\nb");
  M.Lines()->Delete(2);
  EXPECT_EQ(M.Text(), "x\r\nmid\r\n");
  // After the delete the text ends in a break, but index 2 is still out of range.
  EXPECT_THROW(M.Lines()->Strings(2), EListError);
  M.Lines()->Clear();
  EXPECT_EQ(M.Text(), "");
}

TEST(StdCtrlsMemoTest, SelectionCountsCharactersAndSelTextReplacesIt) {
  TMemo M;
  int Changes = 0;
  M.OnChange = [&](TObject*) { ++Changes; };
  M.SetText("Grüße");
  // Setting the text from code fires OnChange too, not just typing.
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(M.SelStart(), 0);
  // Positions count characters, not UTF-8 bytes. "ü" is one character stored in two bytes, so
  // start 2 and length 1 select it whole; counted in bytes, the selection would split it.
  M.SetSelStart(2);
  M.SetSelLength(1);
  EXPECT_EQ(M.SelText(), "ü");
  M.SetSelText("ue");
  EXPECT_EQ(M.Text(), "Grueße");
  // The caret ends up behind the inserted text, 2 + 2 = 4, with nothing selected.
  EXPECT_EQ(M.SelStart(), 4);
  EXPECT_EQ(M.SelLength(), 0);
  M.SetSelStart(100);
  // A start beyond the end is limited to the text's length, the 6 characters of "Grueße".
  EXPECT_EQ(M.SelStart(), 6);
  M.SelectAll();
  EXPECT_EQ(M.SelLength(), 6);
  // The window is created after all the edits and has to pick up both the text and the selection
  // the memo already holds.
  M.HandleNeeded();
  EXPECT_EQ(*HeadlessWindows().WindowText(&M), "Grueße");
  EXPECT_EQ(HeadlessWindows().EditSelection(&M), Point(0, 6));
}

TEST(StdCtrlsMemoTest, TypingEditsTheTextWhereThePlatformHasNoEditBox) {
  TMemo M;
  M.SetBounds(0, 0, 100, 50);
  M.HandleNeeded();
  // TypeText and PressKey name no target; the keys go to the control with the focus.
  M.SetFocus();
  THeadlessInput Input;
  Input.TypeText("Ab");
  Input.PressKey(VK_RETURN);
  Input.TypeText("c");
  EXPECT_EQ(M.Text(), "Ab\r\nc");
  EXPECT_TRUE(M.Modified());
  // The caret moves from behind "c" to the start of the second line, directly after the two
  // characters of the line break. Back then joins the lines.
  Input.PressKey(VK_LEFT);
  Input.PressKey(VK_BACK);  // the line break goes as one
  EXPECT_EQ(M.Text(), "Abc");
  Input.PressKey(VK_HOME);
  Input.PressKey(VK_DELETE);
  EXPECT_EQ(M.Text(), "bc");
  Input.PressKey(VK_END);
  EXPECT_EQ(M.SelStart(), 2);

  // Without WantReturns, Enter types nothing; a handler may swallow keys.
  M.SetWantReturns(false);
  Input.PressKey(VK_RETURN);
  EXPECT_EQ(M.Text(), "bc");
  M.OnKeyPress = [](TObject*, char32_t& Key) {
    // Setting Key to 0 discards the character before it reaches the text, so of "xy" just the "y"
    // is inserted.
    if (Key == U'x') Key = 0;
  };
  Input.TypeText("xy");
  EXPECT_EQ(M.Text(), "bcy");
  M.SetReadOnly(true);
  Input.TypeText("z");
  EXPECT_EQ(M.Text(), "bcy");
}

TEST(StdCtrlsMemoTest, ClickingTakesTheFocusAndTheBorderFollowsStyleAndLook) {
  TCustomControl Form;
  Form.SetBounds(0, 0, 300, 200);
  // The form passed to the constructor owns the memo and destroys it, so the test must not delete
  // it.
  auto* M = new TMemo(&Form);
  M->SetParent(&Form);
  Form.HandleNeeded();
  // The client width is the default width of 185 less the border on both sides: 2 pixels each for
  // the client edge, 1 each for the plain border.
  EXPECT_EQ(M->ClientWidth(), 185 - 4);  // a client edge
  M->SetCtl3D(false);
  EXPECT_EQ(M->ClientWidth(), 185 - 2);  // a plain border
  M->SetBorderStyle(bsNone);
  EXPECT_EQ(M->ClientWidth(), 185);
  THeadlessInput Input;
  int Downs = 0;
  M->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    // The focus has moved before OnMouseDown runs, so a handler may rely on it.
    EXPECT_TRUE(M->Focused());
    ++Downs;
  };
  Input.Click(M, 5, 5);
  EXPECT_EQ(Downs, 1);
  EXPECT_TRUE(M->Focused());
  Input.MouseMove(M, 6, 6);
  EXPECT_EQ(Input.Cursor(), crIBeam);
  // Hiding the focused editor gives the focus back to its parent and runs its exit.
  int Exits = 0;
  M->OnExit = [&](TObject*) { ++Exits; };
  Input.PressKey(VK_ESCAPE);
  M->Hide();
  EXPECT_EQ(Exits, 1);
  EXPECT_TRUE(Form.Focused());
}

TEST(StdCtrlsMemoTest, ANativeEditBoxReportsItsEditsBack) {
  TMemo M;
  int Changes = 0;
  M.OnChange = [&](TObject*) { ++Changes; };
  M.HandleNeeded();
  // The arguments after the control are the text, the selection start and the selection length, as
  // a native edit box would report them.
  TWindowDispatch::EditChanged(&M, "typed", 5, 0);
  EXPECT_EQ(M.Text(), "typed");
  EXPECT_EQ(M.SelStart(), 5);
  EXPECT_TRUE(M.Modified());
  EXPECT_EQ(Changes, 1);
  TWindowDispatch::EditChanged(&M, "typed", 1, 2);  // only the selection moved
  // OnChange depends on the text having changed. A report with the same text updates the selection
  // and nothing else.
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(M.SelLength(), 2);
}

// ---- hint window -------------------------------------------------------------------------
TEST(StdCtrlsHintWindowTest, CalcHintRectWrapsAtTheMaximumWidthAndAddsTheBorder) {
  THintWindow H;
  // The default font: 13-pixel lines, 5 pixels per character.
  struct TCase {
    std::string Text;
    int MaxWidth;
    // The text's size plus 6 pixels across and 4 down for the border and margins.
    TRect Expected;
  } Cases[] = {
      {"Hello", 200, {0, 0, 25 + 6, 13 + 4}},
      {"Hello world again", 60, {0, 0, 55 + 6, 26 + 4}},
      {"Hello world again", 200, {0, 0, 85 + 6, 13 + 4}},
      {"9:00 - 10:30\r\nDentist", 200, {0, 0, 60 + 6, 26 + 4}},
      {"a&b", 200, {0, 0, 15 + 6, 13 + 4}},  // no prefix: the ampersand is a character
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    // "Hello world again" needs 17 * 5 = 85 pixels. With 60 allowed it breaks after "Hello world",
    // 11 * 5 = 55, giving two lines: (55 + 6) by (26 + 4). The width follows the longest line, not
    // the maximum, so 200 allowed still gives 91.
    EXPECT_EQ(H.CalcHintRect(C.MaxWidth, C.Text), C.Expected);
  }
  // Measuring must not create a window, because a caller needs the size before it can place the
  // hint.
  EXPECT_FALSE(H.HandleAllocated());
}

TEST(StdCtrlsHintWindowTest, ActivateShowsOnTopWithoutFocusAndReleaseHidesIt) {
  TCustomControl Form;
  Form.SetBounds(0, 0, 300, 200);
  Form.HandleNeeded();
  // The form takes the focus first, so the check after ActivateHint can show that the hint did not
  // take it away.
  Form.SetFocus();
  THintWindow H(&Form);
  EXPECT_EQ(H.Color(), Application().HintColor());
  EXPECT_FALSE(H.IsVisible());
  H.ActivateHint(Rect(20, 30, 120, 47), "Dentist");
  EXPECT_TRUE(H.IsVisible());
  EXPECT_TRUE(Form.Focused());
  EXPECT_EQ(H.BoundsRect(), Rect(20, 30, 120, 47));
  EXPECT_EQ(H.Caption(), "Dentist");
  EXPECT_EQ(HeadlessWindows().WindowParams(&H)->Kind, wkHint);
  // It is transparent to the mouse: the form stays under the point.
  EXPECT_EQ(FindVCLWindow(Point(50, 40)), &Form);
  // The painting: the hint colour, then the text two pixels in.
  HeadlessClock().ProcessMessages();
  // The window paints while messages are processed, so the picture is there once ProcessMessages
  // has run.
  const TMetafile* P = HeadlessWindows().LastPaint(&H);
  ASSERT_NE(P, nullptr);
  ASSERT_GE(P->RecordCount(), 2);
  EXPECT_EQ(P->Record(0).State.Brush.Color, ColorToRGB(Application().HintColor()));
  EXPECT_EQ(P->Records().back().Text, "Dentist");
  // The point is relative to the hint window's own corner, not to the screen.
  EXPECT_EQ(P->Records().back().Points[0], Point(2, 2));
  // Moved and resized while shown.
  H.SetBoundsRect(Rect(40, 50, 100, 80));
  EXPECT_EQ(HeadlessWindows().WindowBounds(&H), Rect(40, 50, 100, 80));
  EXPECT_TRUE(H.IsVisible());
  // Releasing the handle destroys the window as well as hiding the hint. The object itself remains
  // usable and is activated again below.
  H.ReleaseHandle();
  EXPECT_FALSE(H.IsVisible());
  EXPECT_FALSE(HeadlessWindows().HasWindow(&H));
  // A hint that would leave the desktop is pushed back inside.
  H.ActivateHint(Rect(1000, 760, 1100, 780), "x");
  // The desktop is 1024 by 768. The hint keeps its size of 100 by 20 and is moved so that its far
  // corner touches the edge: 1024 - 100 = 924 and 768 - 20 = 748.
  EXPECT_EQ(H.BoundsRect(), Rect(924, 748, 1024, 768));
}
