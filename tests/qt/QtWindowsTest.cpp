/*
 * Hosts controls in a real Qt window and checks both directions of the traffic: Qt's mouse, key,
 * wheel and resize events must reach the control's hooks, and changes made to a control must show
 * in its widget. The fixture places one TTestControl so that it fills the window; tests add child
 * controls, a second control or a hint window to it. Input is sent to the host widget and read
 * back from the control's Log, which tests clear between steps. Where painting or layout is
 * queued, messages are processed before the result is examined.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "Framework/Forms.h"
#include "Framework/StdCtrls.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"
#include "TestControl.h"

namespace kirva {
namespace {

using test::Logged;
using test::TTestControl;

// One Qt window with a row layout holding a test control.
class QtWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    Window = std::make_unique<QWidget>();
    Window->setWindowTitle("QtWindowsTest");
    Layout = new QHBoxLayout(Window.get());
    // With no margins or spacing the control fills the window, so the sizes set on the window are
    // the control's own.
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Ctl = std::make_unique<TTestControl>();
    Host = PlaceControl(Ctl.get(), Layout);
    ASSERT_NE(Host, nullptr);
    Window->resize(240, 100);
    Window->move(30, 40);
    Window->show();
    // Painting and input need a window that is really on screen; the call after this one works off
    // what showing it has queued.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ProcessMessages();
  }
  // The controls go before the window, whose layout holds their host widgets. The last call lets
  // events still queued run out before the next test starts.
  void TearDown() override {
    Ctl.reset();
    Second.reset();
    Window.reset();
    Application().ProcessMessages();
  }
  static void ProcessMessages() { Application().ProcessMessages(); }
  // Paints the widget into an image. The fixed format lets two images be compared by their pixels
  // alone.
  static QImage Grab(QWidget* W) { return W->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static TColor At(const QImage& I, int X, int Y) { return ColorFromPixel(I.pixel(X, Y)); }

  std::unique_ptr<QWidget> Window;
  // Belongs to Window, which deletes it.
  QHBoxLayout* Layout = nullptr;
  std::unique_ptr<TTestControl> Ctl;
  // Stays null except in tests that need a neighbour for Ctl.
  std::unique_ptr<TTestControl> Second;
  QWidget* Host = nullptr;
};

TEST_F(QtWindowsTest, ControlPaintsIntoItsWidgetByThePixelRules) {
  ASSERT_EQ(Ctl->Width(), 240);  // the layout gave it the whole window
  EXPECT_FALSE(Host->isWindow());  // made inside the Qt window, never a window of its own
  EXPECT_EQ(Host->window(), Window.get());
  const QImage Shot = Grab(Host);
  ASSERT_EQ(Shot.width(), 240);
  ASSERT_EQ(Shot.height(), 100);
  EXPECT_GT(Ctl->Paints, 0);
  // The frame is exactly the outer ring.
  for (int X = 0; X < 240; ++X) {
    ASSERT_EQ(At(Shot, X, 0), clBlack) << X;
    ASSERT_EQ(At(Shot, X, 99), clBlack) << X;
  }
  for (int Y = 0; Y < 100; ++Y) {
    ASSERT_EQ(At(Shot, 0, Y), clBlack) << Y;
    ASSERT_EQ(At(Shot, 239, Y), clBlack) << Y;
  }
  EXPECT_EQ(At(Shot, 1, 1), clWhite);
  EXPECT_EQ(At(Shot, 238, 98), clWhite);
  EXPECT_EQ(At(Shot, 10, 10), clRed);
  // The red block ends at column 29 and row 19, so column 30 is background again.
  EXPECT_EQ(At(Shot, 29, 19), clRed);
  EXPECT_EQ(At(Shot, 30, 19), clWhite);
  EXPECT_EQ(At(Shot, 5, 25), clBlue);
  EXPECT_EQ(At(Shot, 34, 25), clBlue);
  EXPECT_EQ(At(Shot, 35, 25), clWhite);  // the line's end point is not drawn
  EXPECT_EQ(At(Shot, 40, 5), clLime);

  // The same Paint recorded on a bitmap gives the same pixels everywhere.
  TBitmap Bmp(240, 100);
  // Paints through the dispatcher straight onto the bitmap's device, with no widget involved.
  TWindowDispatch::Paint(Ctl.get(), Bmp.Surface().Device(), Rect(0, 0, 240, 100));
  const QImage Recorded = SurfaceImage(Bmp.Surface()).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Recorded, Shot);
}

TEST_F(QtWindowsTest, InvalidatedPartsArePaintedAgainAndDirectDrawingShows) {
  const int Before = Ctl->Paints;
  Ctl->InvalidateRect(Rect(10, 10, 20, 20));
  // Update paints the pending part at once, without a turn of the event loop, and does so in a
  // single paint.
  Ctl->Update();
  EXPECT_EQ(Ctl->Paints, Before + 1);
  // Inverted feedback on the on-screen canvas between paints, drawn twice, vanishes.
  TCanvas* C = Ctl->Canvas();
  C->Pen()->SetMode(pmNot);
  C->MoveTo(0, 50);
  C->LineTo(240, 50);
  ProcessMessages();
  EXPECT_EQ(At(Grab(Host), 100, 50), clBlack);  // white inverted
  // Inverting the same pixels again restores them, so the mode may go back to copying only after
  // this second stroke.
  C->MoveTo(0, 50);
  C->LineTo(240, 50);
  C->Pen()->SetMode(pmCopy);
  ProcessMessages();
  EXPECT_EQ(At(Grab(Host), 100, 50), clWhite);
}

TEST_F(QtWindowsTest, MouseInputReachesTheHooksInClientCoordinates) {
  QTest::mousePress(Host, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 12));
  QTest::mouseRelease(Host, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 12));
  // Gives a shift state in the numeric form the log uses.
  const auto L = [](TShiftState S) { return std::to_string(S.Bits()); };
  // The pressed button is part of the state on the way down and no longer on the way up, where
  // only Shift remains.
  EXPECT_TRUE(Logged(Ctl->Log, "down 0 " + L({ssShift, ssLeft}) + " 15,12"));
  EXPECT_TRUE(Logged(Ctl->Log, "up 0 " + L({ssShift}) + " 15,12"));
  EXPECT_TRUE(Logged(Ctl->Log, "click"));

  Ctl->Log.clear();
  QTest::mouseClick(Host, Qt::RightButton, Qt::NoModifier, QPoint(50, 40));
  EXPECT_TRUE(Logged(Ctl->Log, "down 1 " + L({ssRight}) + " 50,40"));
  // Only the left button makes a click.
  EXPECT_FALSE(Logged(Ctl->Log, "click"));

  Ctl->Log.clear();
  QTest::mouseClick(Host, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
  QTest::mouseDClick(Host, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
  QTest::mouseRelease(Host, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));  // QtTest leaves it down
  EXPECT_TRUE(Logged(Ctl->Log, "dblclick"));
  // The second press of a double click is an ordinary press with ssDouble added.
  EXPECT_TRUE(Logged(Ctl->Log, "down 0 " + L({ssLeft, ssDouble}) + " 60,30"));

  Ctl->Log.clear();
  QTest::mouseMove(Host, QPoint(70, 44));
  // The 0 is an empty shift state: no button and no modifier key.
  EXPECT_TRUE(Logged(Ctl->Log, "move 0 70,44")) << ::testing::PrintToString(Ctl->Log);
  // The control's cursor at the pointer.
  QTest::mouseMove(Host, QPoint(5, 44));
  // The shape depends on where in the control the pointer is: column 5 gives the splitter cursor,
  // column 50 the arrow.
  EXPECT_EQ(Host->cursor().shape(), Qt::SplitHCursor);
  QTest::mouseMove(Host, QPoint(50, 44));
  EXPECT_EQ(Host->cursor().shape(), Qt::ArrowCursor);

  int Entered = 0, Left = 0;
  Ctl->OnMouseEnter = [&](TObject*) { ++Entered; };
  Ctl->OnMouseLeave = [&](TObject*) { ++Left; };
  QEnterEvent Enter(QPointF(3, 3), QPointF(3, 3), QPointF(Host->mapToGlobal(QPoint(3, 3))));
  // sendEvent delivers before it returns, so the counters can be read without processing messages.
  QApplication::sendEvent(Host, &Enter);
  QEvent Leave(QEvent::Leave);
  QApplication::sendEvent(Host, &Leave);
  EXPECT_EQ(Entered, 1);
  EXPECT_EQ(Left, 1);

  Ctl->Log.clear();
  const QPoint Local(40, 40);
  // Qt reports 120 units for one notch of the wheel, so -240 is two notches down and must give two
  // wheeldown entries.
  QWheelEvent Wheel(Local, Host->mapToGlobal(Local), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Host, &Wheel);
  EXPECT_EQ(std::count(Ctl->Log.begin(), Ctl->Log.end(), "wheeldown"), 2);
}

TEST_F(QtWindowsTest, KeysArriveAsVirtualKeysAndCharacters) {
  Ctl->SetFocus();
  EXPECT_TRUE(Ctl->Focused());
  EXPECT_TRUE(Logged(Ctl->Log, "enter"));
  Ctl->Log.clear();
  QTest::keyClick(Host, Qt::Key_A);
  // The whole log is compared, so order counts too. The key events carry the key's code, 65, while
  // the key press carries the character, 97 for a lower-case a.
  EXPECT_EQ(Ctl->Log, (std::vector<std::string>{"keydown 65 0", "keypress 97", "keyup 65"}));
  Ctl->Log.clear();
  QTest::keyClick(Host, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_TRUE(Logged(Ctl->Log, "keydown 37 " + std::to_string(TShiftState{ssCtrl}.Bits())));
  Ctl->Log.clear();
  QTest::keyClick(Host, Qt::Key_Return);
  EXPECT_TRUE(Logged(Ctl->Log, "keydown 13 0"));
  // Return is both a key and a character, so it shows up in both kinds of entry.
  EXPECT_TRUE(Logged(Ctl->Log, "keypress 13"));
  Ctl->Log.clear();
  QTest::keyClick(Host, Qt::Key_F5);
  QTest::keyClick(Host, Qt::Key_PageDown);
  EXPECT_TRUE(Logged(Ctl->Log, "keydown 116 0"));
  EXPECT_TRUE(Logged(Ctl->Log, "keydown 34 0"));
}

TEST_F(QtWindowsTest, LayoutResizesReachTheControlAndCoordinatesMap) {
  Ctl->Log.clear();
  Window->resize(300, 150);
  ProcessMessages();
  EXPECT_EQ(Ctl->Width(), 300);
  EXPECT_EQ(Ctl->Height(), 150);
  EXPECT_TRUE(Logged(Ctl->Log, "resize 300x150"));
  EXPECT_EQ(Grab(Host).width(), 300);
  // The last pixel of the new size belongs to the frame, which is drawn at the control's edge.
  EXPECT_EQ(At(Grab(Host), 299, 149), clBlack);  // repainted at the new size
  const QPoint G = Host->mapToGlobal(QPoint(7, 9));
  EXPECT_EQ(Ctl->ClientToScreen(Point(7, 9)), Point(G.x(), G.y()));
  EXPECT_EQ(Ctl->ScreenToClient(Point(G.x(), G.y())), Point(7, 9));
  EXPECT_EQ(FindVCLWindow(Point(G.x(), G.y())), Ctl.get());
  // A thousand pixels further right is well outside the 300-pixel window, so no control is found.
  EXPECT_EQ(FindVCLWindow(Point(G.x() + 1000, G.y())), nullptr);
}

TEST_F(QtWindowsTest, ScrollBarShowsThePositionTheHandlerCorrected) {
  // Ctl is the bar's owner as well as its parent, so the test does not delete it.
  auto* Bar = new TScrollBar(Ctl.get());
  Bar->SetParent(Ctl.get());
  Bar->SetBounds(0, 60, 200, 16);
  Bar->SetParams(0, 0, 100);
  Bar->SetLargeChange(10);
  std::vector<TScrollCode> Codes;
  // Pos is passed by reference, and what the handler leaves in it becomes the position. Clearing
  // the lowest bit turns 11 into 10 and 37 into 36.
  Bar->OnScroll = [&](TObject*, TScrollCode Code, int& Pos) {
    Codes.push_back(Code);
    Pos &= ~1;  // only even positions
  };
  auto* Q = qobject_cast<QScrollBar*>(QtWindows().HostWidget(Bar));
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Q->orientation(), Qt::Horizontal);
  EXPECT_EQ(Q->maximum(), 100);
  EXPECT_EQ(Q->geometry(), QRect(0, 60, 200, 16));

  Q->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Bar->Position(), 10);
  EXPECT_EQ(Q->value(), 10);
  Q->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // 11, corrected to 10
  EXPECT_EQ(Bar->Position(), 10);
  EXPECT_EQ(Q->value(), 10);
  Q->setSliderDown(true);
  Q->setSliderPosition(37);  // dragging the thumb
  EXPECT_EQ(Bar->Position(), 36);
  // The correction reaches the Qt thumb even while it is held down.
  EXPECT_EQ(Q->value(), 36);
  Q->setSliderDown(false);
  Q->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Bar->Position(), 100);
  // Guards the indexing below. The last code is taken with back(), since letting go of the thumb
  // may add entries in between.
  ASSERT_GE(Codes.size(), 4u);
  EXPECT_EQ(Codes[0], scPageDown);
  EXPECT_EQ(Codes[1], scLineDown);
  EXPECT_EQ(Codes[2], scTrack);
  EXPECT_EQ(Codes.back(), scBottom);

  // A real click on the left arrow: a line up, then the end of the scroll.
  Codes.clear();
  QTest::mouseClick(Q, Qt::LeftButton, Qt::NoModifier, QPoint(3, 8));
  ASSERT_FALSE(Codes.empty());
  EXPECT_EQ(Codes.front(), scLineUp);
  EXPECT_EQ(Codes.back(), scEndScroll);
  // One line up from 100 is 99, which the handler makes 98.
  EXPECT_EQ(Bar->Position(), 98);
  EXPECT_EQ(Q->value(), 98);

  // The wheel over the bar goes to the framework, up to the control that scrolls.
  Ctl->Log.clear();
  QWheelEvent Wheel(QPointF(50, 8), QPointF(Q->mapToGlobal(QPoint(50, 8))), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Q, &Wheel);
  EXPECT_TRUE(Logged(Ctl->Log, "wheeldown"));
  // The wheel went to the control and did not move the bar as well.
  EXPECT_EQ(Q->value(), 98);

  // A page size shortens the reachable range.
  Bar->SetPageSize(20);
  // A page of 20 starting at 81 ends at 100, so 81 is the last position that can be reached.
  EXPECT_EQ(Q->maximum(), 81);
  EXPECT_EQ(Q->pageStep(), 20);
}

TEST_F(QtWindowsTest, MemoEditsNativelyAndLosesTheFocus) {
  auto* Memo = new TMemo(Ctl.get());
  Memo->SetParent(Ctl.get());
  Memo->SetBounds(10, 10, 150, 60);
  int Changes = 0, Exits = 0;
  Memo->OnChange = [&](TObject*) { ++Changes; };
  Memo->OnExit = [&](TObject*) { ++Exits; };
  Memo->SetText("Hello");
  auto* Edit = qobject_cast<QPlainTextEdit*>(QtWindows().HostWidget(Memo));
  ASSERT_NE(Edit, nullptr);
  EXPECT_EQ(Edit->toPlainText(), "Hello");
  // The editor draws a frame as wide as the one the framework counts with.
  EXPECT_EQ(Edit->lineWidth(), Memo->FrameWidth());
  EXPECT_NE(Edit->frameShape(), QFrame::NoFrame);

  Memo->SetFocus();
  EXPECT_TRUE(Memo->Focused());
  EXPECT_TRUE(Edit->hasFocus());
  // Puts the caret behind the existing text, so that typing appends to it.
  QTest::keyClick(Edit, Qt::Key_End);
  QTest::keyClicks(Edit, " world");
  EXPECT_EQ(Memo->Text(), "Hello world");
  EXPECT_GT(Changes, 0);
  QTest::keyClick(Edit, Qt::Key_Return);
  QTest::keyClicks(Edit, "x");
  EXPECT_EQ(Memo->Text(), "Hello world\r\nx");
  EXPECT_EQ(Memo->Lines()->Count(), 2);
  // 11 characters, 2 for the line end and 1 for the x.
  EXPECT_EQ(Memo->SelStart(), 14);  // a line end counts as two characters
  // The framework's selection is the editor's.
  Memo->SetSelStart(6);
  Memo->SetSelLength(5);
  EXPECT_EQ(Edit->textCursor().selectedText(), "world");
  QTest::keyClicks(Edit, "there");
  EXPECT_EQ(Memo->Text(), "Hello there\r\nx");

  Memo->SetMaxLength(16);  // room for two more; a line end would count as two
  QTest::keyClick(Edit, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(Edit, "abc");
  // The text held 14 characters, so a and b fit and c is dropped.
  EXPECT_EQ(Memo->Text(), "Hello there\r\nxab");
  QTest::keyClick(Edit, Qt::Key_Return);
  // At 16 characters there is no room left for a line end.
  EXPECT_EQ(Memo->Text(), "Hello there\r\nxab");
  // Zero lifts the limit; the line ends typed below would not fit otherwise.
  Memo->SetMaxLength(0);

  // Enter taken by a key handler still types its line end, as on the platform and on the
  // headless backend; clearing the character in KeyPress is what stops it.
  Memo->OnKeyDown = [](TObject*, TKey& Key, TShiftState) {
    if (Key == VK_RETURN) Key = 0;
  };
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Memo->Text(), "Hello there\r\nxab\r\n");
  // The key-down handler is still in place, so this step differs from the last only in the cleared
  // character.
  Memo->OnKeyPress = [](TObject*, char32_t& Key) {
    if (Key == U'\r') Key = 0;
  };
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Memo->Text(), "Hello there\r\nxab\r\n");
  Memo->OnKeyDown = nullptr;
  Memo->OnKeyPress = nullptr;

  Ctl->SetFocus();
  EXPECT_FALSE(Memo->Focused());
  EXPECT_FALSE(Edit->hasFocus());
  // Moving the focus to the parent counts as leaving the memo, and is reported once.
  EXPECT_EQ(Exits, 1);

  Memo->SetBorderStyle(bsNone);
  // The widget is looked up again after the change of border instead of relying on the earlier
  // pointer.
  auto* Borderless = qobject_cast<QPlainTextEdit*>(QtWindows().HostWidget(Memo));
  ASSERT_NE(Borderless, nullptr);
  EXPECT_EQ(Borderless->frameShape(), QFrame::NoFrame);
  // Qt's plain text has a bare line feed where the memo's Text has a carriage return and a line
  // feed.
  EXPECT_EQ(Borderless->toPlainText(), "Hello there\nxab\n");
}

TEST_F(QtWindowsTest, HintWindowAppearsAndHidesUnderRealTimers) {
  // Gives the focus a known place, so that the test can tell whether the hint takes it.
  Ctl->SetFocus();
  THintWindow Hint;
  TTimer ShowTimer, HideTimer;
  const QPoint G = Host->mapToGlobal(QPoint(20, 20));
  const std::string Text = "A hint";
  ShowTimer.SetInterval(30);
  // The two timers form a chain: this one switches itself off, shows the hint and only then starts
  // the one that hides it.
  ShowTimer.SetOnTimer([&](TObject*) {
    ShowTimer.SetEnabled(false);
    TRect R = Hint.CalcHintRect(200, Text);
    // CalcHintRect gives the size needed, at most 200 wide; the rectangle is then moved to the
    // screen position.
    OffsetRect(R, G.x(), G.y());
    Hint.ActivateHint(R, Text);
    HideTimer.SetEnabled(true);
  });
  // Switched off before it is set up, so that it cannot run until the hint is showing.
  HideTimer.SetEnabled(false);
  HideTimer.SetInterval(150);
  HideTimer.SetOnTimer([&](TObject*) {
    HideTimer.SetEnabled(false);
    // Giving up the window is what makes the hint invisible.
    Hint.ReleaseHandle();
  });
  // Timers fire only from the event loop, which has not run since they were set.
  ASSERT_FALSE(Hint.IsVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return Hint.IsVisible(); }));
  QWidget* W = QtWindows().HostWidget(&Hint);
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(W->windowFlags() & Qt::ToolTip);
  EXPECT_EQ(W->geometry().topLeft(), G);
  EXPECT_TRUE(Ctl->Focused());  // the hint took no focus
  const QImage Shot = Grab(W);
  EXPECT_EQ(At(Shot, 0, 0), ColorToRGB(clWindowFrame));  // its one-pixel border
  EXPECT_EQ(At(Shot, Shot.width() - 1, 2), ColorToRGB(clWindowFrame));
  EXPECT_EQ(At(Shot, 1, Shot.height() - 2), ColorToRGB(Application().HintColor()));
  ASSERT_TRUE(test::WaitUntil([&] { return !Hint.IsVisible(); }));
}

TEST_F(QtWindowsTest, DragAndDropBetweenTwoControlsInOneWindow) {
  Second = std::make_unique<TTestControl>();
  QWidget* Target = PlaceControl(Second.get(), Layout);
  ProcessMessages();
  // The second control must lie to the right of the first, or the moves below would not cross from
  // one to the other.
  ASSERT_GT(Target->x(), 0);
  Ctl->StartDragOnPress = true;
  std::vector<TDragState> States;
  TObject* DropSource = nullptr;
  // A position no drop on the control can have, so a handler that was not called is noticed.
  TPoint DropAt{-1, -1};
  TObject* EndTarget = nullptr;
  Second->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState State, bool& Accept) {
    States.push_back(State);
    // Only a drag that comes from Ctl is accepted, and the cursor and the drop below depend on
    // that.
    Accept = Source == Ctl.get();
  };
  Second->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
    DropSource = Source;
    DropAt = {X, Y};
  };
  Ctl->OnEndDrag = [&](TObject*, TObject* T, int, int) { EndTarget = T; };

  QTest::mousePress(Host, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(Ctl->Dragging());
  QTest::mouseMove(Host, QPoint(40, 22));  // past the threshold, still over the source
  // The mouse events keep going to the source, where the button went down, so the point (30, 35)
  // of the target is converted to the source's coordinates.
  const QPoint Over = Host->mapFromGlobal(Target->mapToGlobal(QPoint(30, 35)));
  // Two moves over the target are needed: the first enters it, the second moves within it.
  QTest::mouseMove(Host, Over - QPoint(5, 0));
  QTest::mouseMove(Host, Over);
  EXPECT_EQ(Host->cursor().shape(), Qt::DragMoveCursor);  // accepted
  QTest::mouseRelease(Host, Qt::LeftButton, Qt::NoModifier, Over);
  EXPECT_FALSE(Ctl->Dragging());
  ASSERT_GE(States.size(), 3u);
  EXPECT_EQ(States.front(), dsDragEnter);
  EXPECT_EQ(States[1], dsDragMove);
  // The target is also told of a leave when the drag ends in a drop on it.
  EXPECT_EQ(States.back(), dsDragLeave);
  EXPECT_EQ(DropSource, Ctl.get());
  // The drop position is in the target's own coordinates, not the source's.
  EXPECT_EQ(DropAt, Point(30, 35));
  EXPECT_EQ(EndTarget, Second.get());
}

TEST_F(QtWindowsTest, HidingTheSourceCancelsItsDrag) {
  Ctl->StartDragOnPress = true;
  bool Ended = false;
  // Starts as something other than null, so that the null expected below can only come from the
  // handler.
  TObject* EndTarget = Ctl.get();
  Ctl->OnEndDrag = [&](TObject*, TObject* T, int, int) {
    Ended = true;
    EndTarget = T;
  };
  QTest::mousePress(Host, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseMove(Host, QPoint(60, 30));
  ASSERT_TRUE(Ctl->Dragging());
  // No button is released here; hiding the widget alone has to end the drag.
  Host->hide();
  EXPECT_FALSE(Ctl->Dragging());
  EXPECT_TRUE(Ended);
  // A null target tells the handler that the drag ended without a drop.
  EXPECT_EQ(EndTarget, nullptr);
  // Lets go of the button, which QtTest still holds down after the press above.
  QTest::mouseRelease(Host, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
}

}  // namespace
}  // namespace kirva
