// Controls on the headless windows: painting and its recorded picture, partial repaints
// served from a bitmap, frames and coordinates, fonts that follow the parent, mouse
// clicks, capture, the wheel, keys, focus with enter and exit.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Framework/Controls.h"
#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "Framework/Metafile.h"

using namespace kirva;

namespace {

// A control that logs its hooks and paints a white box with a red frame and a caption.
class TProbe : public TCustomControl {
public:
  explicit TProbe(TComponent* AOwner = nullptr, const std::string& Tag = "") : TCustomControl(AOwner), FTag(Tag) {}
  std::vector<std::string> Log;
  int Paints = 0;
  TRect PaintClip;
  TCursor Shape = crDefault;
  bool WheelHandled = false;

  using TCustomControl::CanFocus;

protected:
  void Paint() override {
    ++Paints;
    PaintClip = Canvas()->ClipRect();
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clWhite);
    C->Pen()->SetColor(clRed);
    C->Rectangle(ClientRect());
    C->Brush()->SetStyle(bsClear);
    C->TextOut(4, 4, "Hi");
  }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    Log.push_back(FTag + "down " + std::to_string(X) + "," + std::to_string(Y) +
                  (S.Contains(ssDouble) ? " double" : ""));
    TCustomControl::MouseDown(B, S, X, Y);
  }
  void MouseMove(TShiftState S, int X, int Y) override {
    Log.push_back(FTag + "move " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseMove(S, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    Log.push_back(FTag + "up " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseUp(B, S, X, Y);
  }
  void Click() override {
    Log.push_back(FTag + "click");
    TCustomControl::Click();
  }
  void DblClick() override {
    Log.push_back(FTag + "dblclick");
    TCustomControl::DblClick();
  }
  bool DoMouseWheelDown(TShiftState S, TPoint P) override {
    Log.push_back(FTag + "wheeldown");
    return TCustomControl::DoMouseWheelDown(S, P) || WheelHandled;
  }
  bool DoMouseWheelUp(TShiftState S, TPoint P) override {
    Log.push_back(FTag + "wheelup");
    return TCustomControl::DoMouseWheelUp(S, P) || WheelHandled;
  }
  void DoEnter() override {
    Log.push_back(FTag + "enter");
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    Log.push_back(FTag + "exit");
    TCustomControl::DoExit();
  }
  void MouseEnter() override { Log.push_back(FTag + "mouseenter"); }
  void MouseLeave() override { Log.push_back(FTag + "mouseleave"); }
  void KeyDown(TKey& Key, TShiftState S) override {
    Log.push_back(FTag + "keydown " + std::to_string(Key));
    TCustomControl::KeyDown(Key, S);
  }
  void KeyPress(char32_t& Key) override {
    Log.push_back(FTag + "keypress " + std::to_string(static_cast<unsigned>(Key)));
    TCustomControl::KeyPress(Key);
  }
  void Resize() override {
    Log.push_back(FTag + "resize " + std::to_string(Width()) + "x" + std::to_string(Height()));
    TCustomControl::Resize();
  }
  TCursor CursorAt(int X, int Y) override { return X < 10 ? Shape : TCustomControl::CursorAt(X, Y); }

private:
  std::string FTag;
};

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override { HeadlessClock().ProcessMessages(); }
  void TearDown() override { HeadlessClock().ProcessMessages(); }
  THeadlessWindows& Windows = HeadlessWindows();
  THeadlessInput Input;
};

// A top-level window at (100, 100) with two children side by side.
struct TForm2 {
  TProbe Form{nullptr, "form:"};
  TProbe* A;
  TProbe* B;
  TForm2() {
    Form.SetBounds(100, 100, 400, 300);
    A = new TProbe(&Form, "a:");
    A->SetParent(&Form);
    A->SetBounds(0, 0, 100, 100);
    A->SetTabStop(true);
    B = new TProbe(&Form, "b:");
    B->SetParent(&Form);
    B->SetBounds(200, 0, 100, 100);
    B->SetTabStop(true);
    Form.HandleNeeded();
    A->Log.clear();
    B->Log.clear();
    Form.Log.clear();
  }
};

}  // namespace

TEST_F(ControlsTest, PaintIsRecordedWithTheEraseFirstAndTheCanvasClippedToTheClientArea) {
  TProbe Box;
  Box.SetBounds(10, 20, 100, 50);
  const TMetafile* P = Windows.PaintNow(&Box);
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->RecordCount(), 3);
  // The background in the control's colour (the window colour), then the box, then text.
  EXPECT_EQ(P->Record(0).Kind, mrFillRect);
  EXPECT_EQ(P->Record(0).Rect, Rect(0, 0, 100, 50));
  EXPECT_EQ(P->Record(0).State.Brush.Color, ColorToRGB(clWindow));
  EXPECT_EQ(P->Record(1).Kind, mrRectangle);
  EXPECT_EQ(P->Record(1).Rect, Rect(0, 0, 100, 50));
  EXPECT_EQ(P->Record(1).State.Pen.Color, clRed);
  EXPECT_EQ(P->Record(1).State.Brush.Color, clWhite);
  EXPECT_EQ(P->Record(2).Kind, mrText);
  EXPECT_EQ(P->Record(2).Text, "Hi");
  EXPECT_EQ(P->Record(2).Points[0], Point(4, 4));
  EXPECT_EQ(Box.PaintClip, Rect(0, 0, 100, 50));
  // The pixels on the window agree: the frame's corner red, the inside white.
  EXPECT_EQ(Windows.ScreenPixel(&Box, 0, 0), clRed);
  EXPECT_EQ(Windows.ScreenPixel(&Box, 99, 49), clRed);
  EXPECT_EQ(Windows.ScreenPixel(&Box, 50, 30), clWhite);

  // An opaque control is not erased.
  Box.SetControlStyle(Box.ControlStyle() + TControlStyle{csOpaque});
  P = Windows.PaintNow(&Box);
  ASSERT_EQ(P->RecordCount(), 2);
  EXPECT_EQ(P->Record(0).Kind, mrRectangle);
}

TEST_F(ControlsTest, InvalidationIsPaintedFromTheMessageQueueOnceForTheUnion) {
  TProbe Box;
  Box.SetBounds(0, 0, 100, 50);
  Box.HandleNeeded();
  HeadlessClock().ProcessMessages();
  const int Before = Box.Paints;
  Box.InvalidateRect(Rect(10, 10, 20, 20));
  Box.InvalidateRect(Rect(30, 5, 40, 15));
  EXPECT_EQ(Box.Paints, Before);
  EXPECT_EQ(Windows.PendingPaint(&Box), Rect(10, 5, 40, 20));
  // A refresh requested from the suite: posted work that ends in Invalidate.
  Application().Post([&] { Box.Invalidate(); });
  Application().ProcessMessages();
  EXPECT_EQ(Box.Paints, Before + 1);
  EXPECT_EQ(Windows.LastPaintRect(&Box), Rect(0, 0, 100, 50));
  EXPECT_TRUE(IsRectEmpty(Windows.PendingPaint(&Box)));

  // Update paints what is pending at once; Repaint paints everything at once.
  Box.InvalidateRect(Rect(1, 2, 3, 4));
  Box.Update();
  EXPECT_EQ(Box.Paints, Before + 2);
  EXPECT_EQ(Box.PaintClip, Rect(1, 2, 3, 4));
  Box.Repaint();
  EXPECT_EQ(Box.Paints, Before + 3);
  Box.Update();  // nothing pending
  EXPECT_EQ(Box.Paints, Before + 3);
}

TEST_F(ControlsTest, HiddenWindowsKeepTheirInvalidAreaUntilShown) {
  TProbe Box;
  Box.SetBounds(0, 0, 50, 50);
  Box.SetVisible(false);
  Box.HandleNeeded();
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Box.Paints, 0);
  Box.Show();
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Box.Paints, 1);
  // Resizing invalidates everything and reports the new size.
  Box.Log.clear();
  Box.SetBounds(0, 0, 80, 40);
  EXPECT_EQ(Box.Log, std::vector<std::string>{"resize 80x40"});
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Box.Paints, 2);
  EXPECT_EQ(Windows.LastPaintRect(&Box), Rect(0, 0, 80, 40));
  // Moving without resizing reports nothing.
  Box.Log.clear();
  Box.SetBounds(5, 5, 80, 40);
  EXPECT_TRUE(Box.Log.empty());
}

namespace {
// Paints through a buffer bitmap; a paint that covers less than the client area is served
// from the buffer by one copy.
class TBuffered : public TCustomControl {
public:
  TBuffered() { SetControlStyle(ControlStyle() + TControlStyle{csOpaque}); }
  int Builds = 0;
  TColor Fill = clYellow;

protected:
  void Paint() override {
    TCanvas* C = Canvas();
    const TRect Clip = C->ClipRect();
    if (!FBuffer.Empty() && Clip != ClientRect()) {
      C->CopyRect(Clip, &FBuffer, Clip);
      return;
    }
    ++Builds;
    FBuffer.SetSize(ClientWidth(), ClientHeight());
    FBuffer.Canvas()->Brush()->SetColor(Fill);
    FBuffer.Canvas()->FillRect(ClientRect());
    FBuffer.Canvas()->Pen()->SetColor(clBlue);
    FBuffer.Canvas()->MoveTo(0, 10);
    FBuffer.Canvas()->LineTo(ClientWidth(), 10);
    C->Draw(0, 0, &FBuffer);
  }

private:
  TBitmap FBuffer;
};
}  // namespace

TEST_F(ControlsTest, PartialRepaintIsOneCopyFromTheBitmap) {
  TBuffered Ctl;
  Ctl.SetBounds(0, 0, 120, 60);
  const TMetafile* P = Windows.PaintNow(&Ctl);
  ASSERT_EQ(P->RecordCount(), 1);
  EXPECT_EQ(P->Record(0).Kind, mrBitmap);
  EXPECT_EQ(P->Record(0).Rect, Rect(0, 0, 120, 60));
  EXPECT_EQ(Ctl.Builds, 1);

  // The model changes without an invalidation of the whole: the uncovered part still
  // comes from the old picture.
  Ctl.Fill = clGreen;
  Ctl.InvalidateRect(Rect(10, 5, 30, 20));
  HeadlessClock().ProcessMessages();
  P = Windows.LastPaint(&Ctl);
  ASSERT_EQ(P->RecordCount(), 1);
  EXPECT_EQ(P->Record(0).Kind, mrBitmap);
  EXPECT_EQ(P->Record(0).Rect, Rect(10, 5, 30, 20));
  EXPECT_EQ(P->Record(0).SrcRect.Width(), 20);
  EXPECT_EQ(P->Record(0).SrcRect.Height(), 15);
  EXPECT_EQ(Ctl.Builds, 1);
  EXPECT_EQ(Windows.ScreenPixel(&Ctl, 15, 6), clYellow);
  EXPECT_EQ(Windows.ScreenPixel(&Ctl, 15, 10), clBlue);

  // A whole invalidation rebuilds.
  Ctl.Invalidate();
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Ctl.Builds, 2);
  EXPECT_EQ(Windows.ScreenPixel(&Ctl, 15, 6), clGreen);
}

TEST_F(ControlsTest, FramesFollowTheStyleBitsAndCoordinatesMapThroughParents) {
  TForm2 F;
  EXPECT_EQ(F.A->ClientRect(), Rect(0, 0, 100, 100));
  EXPECT_EQ(F.B->ClientToScreen(Point(5, 6)), Point(305, 106));
  EXPECT_EQ(F.B->ScreenToClient(Point(305, 106)), Point(5, 6));

  // A control that asks for a border or a client edge loses that much client area.
  class TFramed : public TCustomControl {
  public:
    using TCustomControl::TCustomControl;
    bool Single = true;
    void SetSingle(bool Value) {
      Single = Value;
      RecreateWnd();
    }

  protected:
    void CreateParams(TCreateParams& Params) override {
      TCustomControl::CreateParams(Params);
      if (Single) {
        if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
        else Params.Style |= WS_BORDER;
      }
    }
  };
  auto* E = new TFramed(&F.Form);
  E->SetParent(&F.Form);
  E->SetBounds(10, 150, 400, 300);
  EXPECT_EQ(E->ClientRect(), Rect(0, 0, 396, 296));
  EXPECT_EQ(E->ClientToScreen(Point(0, 0)), Point(112, 252));
  EXPECT_EQ(Windows.WindowFrame(E), 2);
  E->SetCtl3D(false);  // a plain border now: the window is made again
  EXPECT_EQ(E->ClientRect(), Rect(0, 0, 398, 298));
  EXPECT_EQ(Windows.WindowFrame(E), 1);
  E->SetSingle(false);
  EXPECT_EQ(E->ClientRect(), Rect(0, 0, 400, 300));
  EXPECT_EQ(Windows.WindowFrame(E), 0);
  // The parent's Ctl3D reaches a child that follows it.
  E->SetSingle(true);
  E->SetParentCtl3D(true);
  EXPECT_TRUE(E->Ctl3D());
  F.Form.SetCtl3D(false);
  EXPECT_FALSE(E->Ctl3D());
  EXPECT_EQ(E->ClientWidth(), 398);
}

TEST_F(ControlsTest, FontsFollowTheParentUntilSetAndChangesRepaint) {
  TForm2 F;
  F.Form.Font()->SetSize(12);
  EXPECT_EQ(F.A->Font()->Size(), 12);
  EXPECT_TRUE(F.A->ParentFont());
  HeadlessClock().ProcessMessages();
  const int Paints = F.A->Paints;
  F.A->Font()->SetStyle({fsBold});
  EXPECT_FALSE(F.A->ParentFont());
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(F.A->Paints, Paints + 1);
  // The canvas draws in the control's font.
  EXPECT_EQ(F.A->Canvas()->Font()->Style(), TFontStyles{fsBold});
  F.Form.Font()->SetSize(14);
  EXPECT_EQ(F.A->Font()->Size(), 12);
  EXPECT_EQ(F.B->Font()->Size(), 14);
  F.A->SetParentFont(true);
  EXPECT_EQ(F.A->Font()->Size(), 14);
}

// Client and screen coordinates near the ends of the int range saturate instead of wrapping,
// and a drag between such points moves through exact points between them.
TEST_F(ControlsTest, CoordinatesAtTheEndsOfTheRangeSaturate) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  TForm2 F;  // B's client origin is (300, 100) on the screen
  EXPECT_EQ(F.B->ClientToScreen(Point(Max - 1, Min)), Point(Max, Min + 100));
  EXPECT_EQ(F.B->ScreenToClient(Point(Min + 1, Max)), Point(Min, Max - 100));
  auto* Far = new TProbe(&F.Form, "far:");
  Far->SetParent(&F.Form);
  Far->SetBounds(Max - 10, Min, 5, 5);
  EXPECT_EQ(Far->ClientToScreen(Point(0, 0)), Point(Max, Min + 100));

  Input.DragMouse(F.B, 5, 6, Max, Min, 2);
  // Screen points (305, 106) to (Max, Min + 100): halfway is 305 + (Max - 305) / 2 and
  // 106 + (Min - 6) / 2, delivered less B's origin.
  EXPECT_EQ(F.B->Log, (std::vector<std::string>{
                          "b:mouseenter", "b:down 5,6", "b:move 1073741676,-1073741821",
                          "b:move " + std::to_string(Max - 300) + "," + std::to_string(Min),
                          "b:up " + std::to_string(Max - 300) + "," + std::to_string(Min),
                          "b:mouseleave"}));
}

TEST_F(ControlsTest, PressAndReleaseInsideClickOnceWithTheCaptureHeldInBetween) {
  TForm2 F;
  Input.MouseDown(F.A, 10, 10);
  EXPECT_EQ(Windows.CaptureControl(), F.A);
  EXPECT_TRUE(F.A->MouseCapture());
  // With the capture, moves over the other control still go to the pressed one.
  Input.MouseMove(F.B, 5, 5);
  Input.MouseUp(F.A, 20, 20);
  EXPECT_EQ(Windows.CaptureControl(), nullptr);
  EXPECT_EQ(F.A->Log, (std::vector<std::string>{"a:mouseenter", "a:down 10,10", "a:move 205,5",
                                                "a:click", "a:up 20,20"}));
  EXPECT_TRUE(F.B->Log.empty());

  // Released outside: no click.
  F.A->Log.clear();
  Input.MouseDown(F.A, 10, 10);
  Input.MouseUpAt(F.B->ClientToScreen(Point(5, 5)));
  EXPECT_EQ(F.A->Log, (std::vector<std::string>{"a:down 10,10", "a:up 205,5", "a:mouseleave"}));
  EXPECT_EQ(F.B->Log, std::vector<std::string>{"b:mouseenter"});
  EXPECT_EQ(Windows.HoverControl(), F.B);
}

TEST_F(ControlsTest, DoubleClickIsClickThenDblClickWithTheSecondPressDoubled) {
  TForm2 F;
  Input.DblClick(F.A, 3, 4);
  EXPECT_EQ(F.A->Log,
            (std::vector<std::string>{"a:mouseenter", "a:down 3,4", "a:click", "a:up 3,4",
                                      "a:dblclick", "a:down 3,4 double", "a:up 3,4"}));
  // Without double clicks in its style, a control gets two plain presses.
  F.B->SetControlStyle(F.B->ControlStyle() - TControlStyle{csDoubleClicks});
  Input.DblClick(F.B, 3, 4);
  EXPECT_EQ(F.B->Log, (std::vector<std::string>{"b:mouseenter", "b:down 3,4", "b:click",
                                                "b:up 3,4", "b:down 3,4", "b:click", "b:up 3,4"}));
}

TEST_F(ControlsTest, DisabledControlsGetNoInputAndLeaveThePointToTheirParent) {
  TForm2 F;
  F.A->SetEnabled(false);
  EXPECT_EQ(FindVCLWindow(F.A->ClientToScreen(Point(5, 5))), &F.Form);
  Input.Click(F.A, 5, 5);
  EXPECT_TRUE(F.A->Log.empty());
  EXPECT_EQ(F.Form.Log, (std::vector<std::string>{"form:mouseenter", "form:down 5,5",
                                                  "form:click", "form:up 5,5"}));
}

TEST_F(ControlsTest, WheelNotchesAccumulateAndUnhandledOnesGoToTheParent) {
  TForm2 F;
  int Events = 0;
  F.A->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { ++Events; };
  Input.Wheel(F.A, -2);
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(F.A->Log, (std::vector<std::string>{"a:wheeldown", "a:wheeldown"}));
  EXPECT_EQ(F.Form.Log, (std::vector<std::string>{"form:wheeldown", "form:wheeldown"}));
  // Half notches wait for the other half; a handled notch stops at the control.
  F.A->Log.clear();
  F.Form.Log.clear();
  F.A->WheelHandled = true;
  Windows.MouseWheel(F.A, 60, {});
  EXPECT_TRUE(F.A->Log.empty());
  Windows.MouseWheel(F.A, 60, {});
  EXPECT_EQ(F.A->Log, std::vector<std::string>{"a:wheelup"});
  EXPECT_TRUE(F.Form.Log.empty());
  // OnMouseWheelUp answering handled is enough.
  F.A->WheelHandled = false;
  F.A->OnMouseWheelUp = [](TObject*, TShiftState, TPoint, bool& Handled) { Handled = true; };
  Input.Wheel(F.A, 1);
  EXPECT_TRUE(F.Form.Log.empty());
}

TEST_F(ControlsTest, FocusTellsExitThenEnterAndFollowsMovesMadeByTheHandlers) {
  TForm2 F;
  F.A->SetFocus();
  EXPECT_TRUE(F.A->Focused());
  EXPECT_EQ(Screen().ActiveControl(), F.A);
  F.B->SetFocus();
  EXPECT_EQ(F.A->Log, (std::vector<std::string>{"a:enter", "a:exit"}));
  EXPECT_EQ(F.B->Log, std::vector<std::string>{"b:enter"});
  EXPECT_FALSE(F.A->Focused());

  // A handler that takes the focus elsewhere while it is told: the last move wins and
  // every control hears a balanced story.
  F.A->Log.clear();
  F.B->Log.clear();
  F.B->OnExit = [&](TObject*) { F.Form.SetFocus(); };
  F.A->SetFocus();
  EXPECT_EQ(F.B->Log, std::vector<std::string>{"b:exit"});
  EXPECT_TRUE(F.A->Log.empty());
  EXPECT_EQ(F.Form.Log, std::vector<std::string>{"form:enter"});
  EXPECT_TRUE(F.Form.Focused());
  F.B->OnExit = nullptr;

  // Hiding or disabling the focused control hands the focus to its parent.
  F.B->SetFocus();
  F.Form.Log.clear();
  F.B->Log.clear();
  F.B->Hide();
  EXPECT_EQ(F.B->Log, std::vector<std::string>{"b:exit"});
  EXPECT_TRUE(F.Form.Focused());
  EXPECT_THROW(F.B->SetFocus(), EInvalidOperation);
  try {
    F.B->SetFocus();
  } catch (const EInvalidOperation& E) {
    EXPECT_STREQ(E.what(), "Cannot focus a disabled or invisible window");
  }
  F.A->SetFocus();
  F.A->SetEnabled(false);
  EXPECT_TRUE(F.Form.Focused());
  EXPECT_FALSE(F.A->CanFocus());
}

TEST_F(ControlsTest, AControlWhoseChildTakesTheFocusIsNeitherExitedNorEnteredAgain) {
  TForm2 F;
  auto* Editor = new TProbe(F.A, "ed:");
  Editor->SetParent(F.A);
  Editor->SetBounds(5, 5, 50, 20);
  Editor->Log.clear();
  F.A->SetFocus();
  Editor->SetFocus();
  EXPECT_EQ(F.A->Log, std::vector<std::string>{"a:enter"});
  EXPECT_EQ(Editor->Log, std::vector<std::string>{"ed:enter"});
  EXPECT_FALSE(F.A->Focused());
  // Hiding the focused child gives the focus back to the parent: only the child exits.
  Editor->Hide();
  EXPECT_TRUE(F.A->Focused());
  EXPECT_EQ(F.A->Log, std::vector<std::string>{"a:enter"});
  EXPECT_EQ(Editor->Log, (std::vector<std::string>{"ed:enter", "ed:exit"}));
  // From a child of one control to another control, both levels exit, outermost last.
  Editor->Show();
  Editor->SetFocus();
  F.A->Log.clear();
  Editor->Log.clear();
  std::vector<std::string> Order;
  F.A->OnExit = [&](TObject*) { Order.push_back("a"); };
  Editor->OnExit = [&](TObject*) { Order.push_back("ed"); };
  F.B->SetFocus();
  EXPECT_EQ(Order, (std::vector<std::string>{"ed", "a"}));
  // Straight into the child of an unfocused control enters both, outermost first.
  F.B->Log.clear();
  Order.clear();
  F.A->OnEnter = [&](TObject*) { Order.push_back("a"); };
  Editor->OnEnter = [&](TObject*) { Order.push_back("ed"); };
  Editor->SetFocus();
  EXPECT_EQ(Order, (std::vector<std::string>{"a", "ed"}));
  EXPECT_EQ(F.B->Log, std::vector<std::string>{"b:exit"});
}

TEST_F(ControlsTest, DestroyingTheFocusedControlTellsNothingAndLeavesNoFocus) {
  TForm2 F;
  F.A->SetFocus();
  F.A->Log.clear();
  delete F.A;
  EXPECT_EQ(Screen().ActiveControl(), nullptr);
  EXPECT_EQ(Windows.FocusedControl(), nullptr);
  F.B->SetFocus();
  EXPECT_EQ(F.B->Log, std::vector<std::string>{"b:enter"});
}

TEST_F(ControlsTest, RecreatingTheWindowKeepsTheFocusWithoutExitAndEnter) {
  TForm2 F;
  F.A->SetFocus();
  F.A->Log.clear();
  const TWindowHandle Old = F.A->Handle();
  F.A->RecreateWnd();
  EXPECT_NE(F.A->Handle(), Old);
  EXPECT_TRUE(F.A->Focused());
  EXPECT_TRUE(F.A->Log.empty());
  // A focused child keeps the focus through its parent's new window too.
  auto* Child = new TProbe(F.A, "c:");
  Child->SetParent(F.A);
  Child->SetFocus();
  Child->Log.clear();
  F.A->Log.clear();
  F.A->RecreateWnd();
  EXPECT_TRUE(Child->Focused());
  EXPECT_TRUE(Child->Log.empty());
  EXPECT_TRUE(F.A->Log.empty());
  F.B->SetFocus();
  EXPECT_EQ(Child->Log, std::vector<std::string>{"c:exit"});
  EXPECT_EQ(F.A->Log, std::vector<std::string>{"a:exit"});
}

TEST_F(ControlsTest, KeysGoToTheFocusedControlAndTabMovesBetweenTabStops) {
  TForm2 F;
  F.A->OnKeyDown = [](TObject*, TKey& Key, TShiftState) {
    if (Key == VK_F2) Key = 0;
  };
  F.A->SetFocus();
  F.A->Log.clear();
  EXPECT_EQ(Input.KeyDown(VK_F2), 0);
  EXPECT_EQ(Input.KeyDown(VK_DOWN), VK_DOWN);
  Input.PressKey('X', {ssShift});
  EXPECT_EQ(F.A->Log, (std::vector<std::string>{"a:keydown 113", "a:keydown 40",
                                                "a:keydown 88", "a:keypress 88"}));
  F.A->Log.clear();
  Input.PressKey(VK_TAB);
  EXPECT_TRUE(F.B->Focused());
  EXPECT_EQ(F.A->Log, std::vector<std::string>{"a:exit"});
  Input.PressKey(VK_TAB, {ssShift});
  EXPECT_TRUE(F.A->Focused());
  // Without a focused control keys go nowhere.
  Windows.SetFocus(0);
  EXPECT_EQ(Input.KeyDown(VK_LEFT), VK_LEFT);
}

// Characters no key types never reach a control, whatever a backend passes on; the C0
// controls of Return, Backspace, Tab, Escape and Ctrl+letter do, as the platform makes them.
TEST_F(ControlsTest, OnlyCharactersAKeyTypesReachKeyPress) {
  TForm2 F;
  F.A->SetFocus();
  struct TCase {
    char32_t Key;
    bool Reaches;
  };
  const TCase Cases[] = {{U'a', true}, {U'\r', true}, {U'\b', true}, {27, true}, {1, true},
                         {0x7F, false}, {0x85, false}, {0x9F, false}, {0xA0, true},
                         {0xD800, false}, {0x1F600, true}, {0x110000, false}};
  for (const TCase& C : Cases) {
    F.A->Log.clear();
    EXPECT_EQ(Input.KeyPress(C.Key), C.Reaches ? C.Key : 0) << std::hex << static_cast<unsigned>(C.Key);
    EXPECT_EQ(F.A->Log.size(), C.Reaches ? 1u : 0u) << std::hex << static_cast<unsigned>(C.Key);
  }
}

// Tab with no other tab stop of ours is left to the platform's focus chain (a control
// placed among a toolkit's widgets); with one, the framework moves the focus itself.
TEST_F(ControlsTest, TabWithNowhereToGoIsLeftToThePlatform) {
  TProbe Alone{nullptr, "alone:"};
  Alone.SetBounds(0, 0, 100, 100);
  Alone.SetTabStop(true);
  Alone.HandleNeeded();
  Alone.SetFocus();
  EXPECT_EQ(Input.KeyDown(VK_TAB), VK_TAB);
  EXPECT_EQ(Input.KeyPress(U'\t'), 0u) << "the Tab's character must not follow";
  EXPECT_EQ(Input.KeyDown(VK_TAB, {ssShift}), VK_TAB);
  EXPECT_TRUE(Alone.Focused());
  TForm2 F;
  F.A->SetFocus();
  EXPECT_EQ(Input.KeyDown(VK_TAB), 0);
  EXPECT_TRUE(F.B->Focused());
}

TEST_F(ControlsTest, TheCursorShownIsTheOneTheControlChoosesUnlessTheScreenOverridesIt) {
  TForm2 F;
  F.A->Shape = crHSplit;
  F.A->SetCursor(crHandPoint);
  Input.MouseMove(F.A, 5, 5);
  EXPECT_EQ(Input.Cursor(), crHSplit);
  Input.MouseMove(F.A, 50, 5);
  EXPECT_EQ(Input.Cursor(), crHandPoint);
  Screen().SetCursor(crHourGlass);
  Input.MouseMove(F.A, 51, 5);
  EXPECT_EQ(Input.Cursor(), crHourGlass);
  Screen().SetCursor(crDefault);
  Input.MouseMove(F.B, 50, 5);
  EXPECT_EQ(Input.Cursor(), crDefault);
}

TEST_F(ControlsTest, OnScreenCanvasDrawsStraightOntoTheWindowAndXorTwiceRestores) {
  TProbe Box;
  Box.SetBounds(0, 0, 60, 40);
  Windows.PaintNow(&Box);
  Windows.ClearScreenDrawing(&Box);
  const TColor Before = Windows.ScreenPixel(&Box, 30, 1);
  TCanvas* C = Box.Canvas();
  C->Pen()->SetMode(pmXor);
  C->Pen()->SetColor(clWhite);
  C->MoveTo(30, 0);
  C->LineTo(30, 40);
  EXPECT_NE(Windows.ScreenPixel(&Box, 30, 1), Before);
  C->MoveTo(30, 0);
  C->LineTo(30, 40);
  EXPECT_EQ(Windows.ScreenPixel(&Box, 30, 1), Before);
  const TMetafile* D = Windows.ScreenDrawing(&Box);
  ASSERT_EQ(D->RecordCount(), 2);
  EXPECT_EQ(D->Record(0).Kind, mrPolyline);
  EXPECT_EQ(D->Record(0).State.Pen.Mode, pmXor);
  EXPECT_EQ(D->Record(0).Points, (std::vector<TPoint>{{30, 0}, {30, 40}}));

  // Without a window the canvas measures but cannot draw.
  TProbe Loose;
  EXPECT_GT(Loose.Canvas()->TextWidth("abc"), 0);
  EXPECT_THROW(Loose.Canvas()->LineTo(1, 1), EInvalidGraphicOperation);
}

TEST_F(ControlsTest, AlignedChildrenFillTheirParent) {
  TProbe Form;
  Form.SetBounds(0, 0, 300, 200);
  auto* Top = new TProbe(&Form);
  Top->SetParent(&Form);
  Top->SetHeight(20);
  Top->SetAlign(alTop);
  auto* Left = new TProbe(&Form);
  Left->SetParent(&Form);
  Left->SetWidth(50);
  Left->SetAlign(alLeft);
  auto* Client = new TProbe(&Form);
  Client->SetParent(&Form);
  Client->SetAlign(alClient);
  EXPECT_EQ(Top->BoundsRect(), Rect(0, 0, 300, 20));
  EXPECT_EQ(Left->BoundsRect(), Rect(0, 20, 50, 200));
  EXPECT_EQ(Client->BoundsRect(), Rect(50, 20, 300, 200));
  Form.SetBounds(0, 0, 400, 250);
  EXPECT_EQ(Client->BoundsRect(), Rect(50, 20, 400, 250));
}

TEST_F(ControlsTest, ChildrenAreFreedWithTheirParentAndLeaveItWhenFreedFirst) {
  auto* Form = new TProbe;
  auto* Child = new TProbe(nullptr);  // no owner: only the parent frees it
  Child->SetParent(Form);
  auto* Other = new TProbe(Form);
  Other->SetParent(Form);
  Form->HandleNeeded();
  EXPECT_EQ(Form->ControlCount(), 2);
  delete Other;
  EXPECT_EQ(Form->ControlCount(), 1);
  EXPECT_EQ(Form->ComponentCount(), 0);
  const int Windows0 = Windows.WindowCount();
  delete Form;  // frees Child as well; the sanitizer run catches a leak or a double free
  EXPECT_EQ(Windows.WindowCount(), Windows0 - 2);
  TProbe Self;
  EXPECT_THROW(Self.SetParent(&Self), EInvalidOperation);
}
