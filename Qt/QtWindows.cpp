/*
 * Runs the framework's windows on Qt widgets. Each window is a record found by its handle; its
 * widget turns Qt events into calls on the window's control, and the backend's methods turn
 * framework requests into widget changes. Custom and hint windows paint into a picture:
 * invalidated areas gather in Dirty, PaintPending has the control paint them, and the widget's
 * paint event copies the picture to the screen. Memos and scroll bars are Qt's own widgets, where
 * Syncing keeps the framework's changes from coming back as user input. Handlers may destroy their
 * window, and looking up its handle again shows whether they did.
 */
#include "Qt/QtWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QWheelEvent>

#include <climits>
#include <cmath>

#include "Framework/StdCtrls.h"
#include "Qt/QtClock.h"

namespace kirva {

// ---- input mapping -----------------------------------------------------------------------
TShiftState ShiftStateOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  TShiftState S;
  if (M & Qt::ShiftModifier) S.Include(ssShift);
  if (M & Qt::AltModifier) S.Include(ssAlt);
  if (M & Qt::ControlModifier) S.Include(ssCtrl);
  if (B & Qt::LeftButton) S.Include(ssLeft);
  if (B & Qt::RightButton) S.Include(ssRight);
  if (B & Qt::MiddleButton) S.Include(ssMiddle);
  return S;
}

// Maps a Qt key to the platform's virtual key code, 0 when there is none. The keypad is looked at
// first because Qt uses the same key values for its digits and operators as for the main keys:
// Key_5 gives VK_NUMPAD0 + 5 with the keypad modifier and '5' without it. Keypad keys missing from
// the first switch, such as Enter, go on to the general mapping.
TKey VirtualKeyOf(int K, Qt::KeyboardModifiers M) {
  if (M & Qt::KeypadModifier) {
    if (K >= Qt::Key_0 && K <= Qt::Key_9) return static_cast<TKey>(VK_NUMPAD0 + (K - Qt::Key_0));
    switch (K) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return static_cast<TKey>('A' + (K - Qt::Key_A));
  if (K >= Qt::Key_0 && K <= Qt::Key_9) return static_cast<TKey>('0' + (K - Qt::Key_0));
  if (K >= Qt::Key_F1 && K <= Qt::Key_F24) return static_cast<TKey>(VK_F1 + (K - Qt::Key_F1));
  switch (K) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab; the direction survives in the shift
    // state that is sent along.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Printer: return VK_PRINT;
    case Qt::Key_Execute: return VK_EXECUTE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // The punctuation keys of a US layout, by the platform's OEM codes.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    // Qt names a key by the symbol typed, so the plain and the shifted symbol both lead to the one
    // physical key. Key_Plus from the keypad was already answered above.
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
  }
}

Qt::CursorShape QtCursorShape(TCursor C) {
  switch (C) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

namespace {

// The backend that the widgets' event handlers talk to, not owned. It is null before a backend
// exists and after it is gone, and a widget may still receive events then, so the handlers test
// it.
TQtWindowBackend* GBackend = nullptr;

// Gives no value for buttons the framework has no name for (back, forward); DispatchMouse then
// drops their presses and releases.
std::optional<TMouseButton> ButtonOf(Qt::MouseButton B) {
  switch (B) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return std::nullopt;
  }
}

// The calls into TWindowDispatch in this file are made through here. Results are passed out
// through captured variables that hold a usable default beforehand.
void Run(const std::function<void()>& Work) { TQtClock::Guarded(Work); }

// Mouse input of any of our widgets, Local in the widget's own coordinates.
void DispatchMouse(TWindowHandle H, QEvent::Type Type, QMouseEvent* E, const QPoint& Local) {
  // Finds the window by its handle, turns widget coordinates into client coordinates by taking off
  // the frame (with a frame of 2, widget point 10,10 is client point 8,8) and calls the handler
  // that fits the event.
  TQtWindow* W = GBackend ? GBackend->Find(H) : nullptr;
  if (!W || !W->Control) return;
  GBackend->NoteMouse(E->globalPosition().toPoint());
  const TPoint P{Local.x() - W->Frame, Local.y() - W->Frame};
  // Qt's buttons() holds the buttons down after the event: a press includes its own button, a
  // release does not.
  TShiftState S = ShiftStateOf(E->modifiers(), E->buttons());
  TWinControl* C = W->Control;
  const auto Button = ButtonOf(E->button());
  switch (Type) {
    case QEvent::MouseButtonPress:
      if (Button) Run([&] { TWindowDispatch::MouseDown(C, *Button, S, P); });
      break;
    case QEvent::MouseButtonDblClick:
      if (!Button) break;
      // Qt sends the second press of a fast pair as a double click instead of a press. A window
      // class that did not ask for double clicks gets it as a plain MouseDown, otherwise that
      // click would be lost.
      if (W->ClassStyle & CS_DBLCLKS) {
        S.Include(ssDouble);
        Run([&] { TWindowDispatch::DblClick(C, *Button, S, P); });
      } else {
        Run([&] { TWindowDispatch::MouseDown(C, *Button, S, P); });
      }
      break;
    case QEvent::MouseMove:
      // Finding the cursor asks the control and so runs its code, which may destroy the window; C
      // is used for the move only if the handle is still known.
      GBackend->UpdateCursor(*W, P);
      if (GBackend->Find(H)) Run([&] { TWindowDispatch::MouseMove(C, S, P); });
      break;
    case QEvent::MouseButtonRelease:
      if (Button) Run([&] { TWindowDispatch::MouseUp(C, *Button, S, P); });
      break;
    default: break;
  }
}

void DispatchWheel(TWindowHandle H, QWheelEvent* E) {
  TQtWindow* W = GBackend ? GBackend->Find(H) : nullptr;
  if (!W || !W->Control) return;
  const QPoint G = E->globalPosition().toPoint();
  GBackend->NoteMouse(G);
  // A wheel that turns sideways only is treated like a vertical one. An event without any angle is
  // dropped, after its position was noted.
  const int Delta = E->angleDelta().y() != 0 ? E->angleDelta().y() : E->angleDelta().x();
  if (Delta == 0) return;
  const TShiftState S = ShiftStateOf(E->modifiers(), E->buttons());
  TWinControl* C = W->Control;
  // Unlike the other mouse calls, the wheel passes the position in screen coordinates.
  Run([&] { TWindowDispatch::MouseWheel(C, S, Delta, TPoint{G.x(), G.y()}); });
}

void DispatchEnterLeave(TWindowHandle H, bool Enter) {
  TQtWindow* W = GBackend ? GBackend->Find(H) : nullptr;
  if (!W || !W->Control) return;
  TWinControl* C = W->Control;
  Run([&] {
    if (Enter)
      TWindowDispatch::MouseEnter(C);
    else
      TWindowDispatch::MouseLeave(C);
  });
}

// The key goes to the framework first: KeyDown, then one KeyPress per typed character,
// whatever KeyDown did (the framework itself drops the character of a key it took for
// focus navigation); a key with Alt types nothing, as on the platform, where it is a menu
// key. Returns what the native widget still has to do: nothing, the whole event, or the
// characters the handlers left (replaced ones included).
struct TKeyResult {
  // True when no handler took or changed anything and the window still exists. The native widget
  // then handles the original event and ignores Chars, which is filled in that case too.
  bool PassEvent = false;
  // Tab that no control of ours took: Qt's focus chain moves on.
  bool TabLeft = false;
  // The code points the KeyPress handlers returned, without those they cleared to 0.
  std::u32string Chars;
};

// Runs KeyDown and KeyPress for one key event and sums up what they left. If KeyPress turns 'a'
// into 'A', PassEvent is false and Chars holds "A"; if it clears the character, Chars is empty. An
// unknown or destroyed window gives an empty result, so the caller does nothing more.
TKeyResult DispatchKeyDown(TWindowHandle H, QKeyEvent* E) {
  TKeyResult R;
  TQtWindow* W = GBackend ? GBackend->Find(H) : nullptr;
  if (!W || !W->Control) return R;
  TWinControl* C = W->Control;
  const TKey VK = VirtualKeyOf(E->key(), E->modifiers());
  // Key events carry the modifier keys only, as the platform's key messages do.
  const TShiftState S = ShiftStateOf(E->modifiers(), Qt::NoButton);
  // Starting with VK means that a call that assigns nothing counts as a key nobody took.
  TKey Left = VK;
  if (VK) Run([&] { Left = TWindowDispatch::KeyDown(C, VK, S); });
  R.TabLeft = VK == VK_TAB && Left == VK_TAB;
  // A key KeyDown took is not the native widget's any more; its characters still follow.
  bool Unchanged = !(VK != 0 && Left == 0);
  const std::u32string Typed =
      (E->modifiers() & Qt::AltModifier) ? std::u32string() : E->text().toStdU32String();
  for (char32_t Ch : Typed) {
    if (!GBackend->Find(H)) return TKeyResult{};  // the handler destroyed the window
    char32_t Out = Ch;
    Run([&] { Out = TWindowDispatch::KeyPress(C, Ch); });
    if (Out != Ch) Unchanged = false;
    if (Out) R.Chars.push_back(Out);
  }
  // The last handler may have destroyed the window too, and the loop's own test comes before each
  // call.
  R.PassEvent = Unchanged && GBackend->Find(H);
  return R;
}

// Tab left to Qt: the focus moves on from Widget along Qt's own chain.
void PassTab(QWidget* Widget, QKeyEvent* E) {
  // Walks Qt's focus chain from Widget, backwards for Backtab or Shift, and gives the focus to the
  // first widget that is visible, enabled, accepts Tab and lies in the same window. The chain is a
  // ring, so arriving at Widget again means there is no other stop; the counter bounds the walk in
  // any case. A widget that is itself the top-level window passes nothing on.
  const bool Back = E->key() == Qt::Key_Backtab || (E->modifiers() & Qt::ShiftModifier);
  if (QWidget* Top = Widget->window(); Top && Top != Widget) {
    QWidget* Next = Back ? Widget->previousInFocusChain() : Widget->nextInFocusChain();
    for (int Guard = 0; Next && Next != Widget && Guard < 10000; ++Guard) {
      if (Next->isVisibleTo(Top) && Next->isEnabled() && (Next->focusPolicy() & Qt::TabFocus) &&
          Next->window() == Top) {
        Next->setFocus(Back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // The focus left the framework's windows (Qt's focus-out may come late or not at
        // all for a widget that never held Qt's own focus).
        if (GBackend && !GBackend->FindWidget(Next)) GBackend->ReportFocus(0);
        return;
      }
      Next = Back ? Next->previousInFocusChain() : Next->nextInFocusChain();
    }
  }
}

// The user asked to close one of our top-level windows: the control decides, Qt closes
// nothing (the event is refused), so nothing is hidden or freed behind the framework's back.
void DispatchClose(TWindowHandle H, QCloseEvent* E) {
  E->ignore();
  TQtWindow* W = GBackend ? GBackend->Find(H) : nullptr;
  // Child windows, windows placed into a Qt widget and hints are not closed this way; for them the
  // refused event is the end of it.
  if (!W || !W->Control || W->Parent != 0 || W->Embedded || W->Kind == wkHint) return;
  TWinControl* C = W->Control;
  Run([&] { TWindowDispatch::CloseRequested(C); });
}

void DispatchKeyUp(TWindowHandle H, QKeyEvent* E) {
  // While a key is held Qt sends release and press pairs. Dropping the repeated releases leaves
  // the framework with repeated KeyDown calls and one KeyUp at the end.
  if (E->isAutoRepeat()) return;
  TQtWindow* W = GBackend ? GBackend->Find(H) : nullptr;
  if (!W || !W->Control) return;
  const TKey VK = VirtualKeyOf(E->key(), E->modifiers());
  if (!VK) return;
  const TShiftState S = ShiftStateOf(E->modifiers(), Qt::NoButton);
  TWinControl* C = W->Control;
  Run([&] { TWindowDispatch::KeyUp(C, VK, S); });
}

// Tells a Tab press in either direction. The widgets test it in event(), because QWidget::event
// would use the key to move the focus before keyPressEvent could offer it to the framework.
bool IsTab(QEvent* E) {
  if (E->type() != QEvent::KeyPress) return false;
  const int K = static_cast<QKeyEvent*>(E)->key();
  return K == Qt::Key_Tab || K == Qt::Key_Backtab;
}

void FocusOut(TWindowHandle H) {
  if (!GBackend) return;
  // Between two of our windows only the focus-in reports the change.
  QWidget* Now = QApplication::focusWidget();
  if (Now && GBackend->FindWidget(Now)) return;
  // Focus that the framework has already moved to another window is left alone.
  if (GBackend->GetFocus() == H) GBackend->ReportFocus(0);
}

// The platform takes the capture away from a window that is hidden, or whose top-level
// window stops being the active one (WholeWindow: any window of ours inside it).
void LoseCapture(TWindowHandle H, bool WholeWindow) {
  if (!GBackend) return;
  TQtWindow* Cap = GBackend->Find(GBackend->GetCapture());
  TQtWindow* Me = GBackend->Find(H);
  if (!Cap || !Me || !Cap->Widget || !Me->Widget) return;
  // With WholeWindow it is enough that both widgets share a top-level window; without it the
  // window must be the capturing one itself.
  if (WholeWindow ? Cap->Widget->window() != Me->Widget->window() : Cap != Me) return;
  TWinControl* C = Cap->Control;
  // The capture is given up before the control is told, so a handler sees it as free and what it
  // sets itself is not undone here.
  GBackend->SetCapture(0);
  Run([&] { TWindowDispatch::CaptureLost(C); });
}

// Draws the frame as one-pixel rings from the outside in, each call of Line shrinking the
// rectangle by one pixel per side. Frame 1 is a single outline, 2 a sunken edge of two rings, 3
// the outline with the sunken edge inside it. The bottom and right lines are drawn last and so own
// the corners they share with the others.
void DrawFrame(QPainter& P, const QRect& Outer, int Frame) {
  QRect R = Outer;
  auto Line = [&](TColor TopLeft, TColor BottomRight) {
    P.fillRect(QRect(R.left(), R.top(), R.width(), 1), QtColor(ColorToRGB(TopLeft)));
    P.fillRect(QRect(R.left(), R.top(), 1, R.height()), QtColor(ColorToRGB(TopLeft)));
    P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), QtColor(ColorToRGB(BottomRight)));
    P.fillRect(QRect(R.right(), R.top(), 1, R.height()), QtColor(ColorToRGB(BottomRight)));
    R.adjust(1, 1, -1, -1);
  };
  if (Frame == 1 || Frame == 3) Line(clWindowFrame, clWindowFrame);
  if (Frame >= 2) {
    Line(clBtnShadow, clBtnHighlight);
    Line(cl3DDkShadow, cl3DLight);
  }
}

}  // namespace

// ---- host widgets ------------------------------------------------------------------------
// Custom and hint windows.
class TQtHostWidget : public QWidget {
public:
  TQtHostWidget(TWindowHandle H, QWidget* Parent, Qt::WindowFlags Flags)
      : QWidget(Parent, Flags), FHandle(H) {
    // The paint event covers the widget itself with frame and picture, so Qt need not erase it
    // first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking Qt sends moves only while a button is down, and the control under the
    // pointer could not set its cursor.
    setMouseTracking(true);
    // Qt does not move the focus here by click or Tab; setFocus called by the backend works
    // whatever the policy is. Embed changes this for windows placed among Qt's widgets.
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  bool event(QEvent* E) override {
    if (IsTab(E)) {  // Tab is the framework's focus navigation first, then Qt's
      auto* K = static_cast<QKeyEvent*>(E);
      if (DispatchKeyDown(FHandle, K).TabLeft) PassTab(this, K);
      return true;
    }
    // On a screen of another pixel density the picture is made again at its device pixels.
    if (E->type() == QEvent::ScreenChangeInternal) Geometry();
    return QWidget::event(E);
  }
  void paintEvent(QPaintEvent* E) override {
    TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr;
    QPainter P(this);
    if (!W) {
      P.fillRect(E->rect(), palette().window());
      return;
    }
    // Painting what is still dirty runs the control's handlers, which may destroy the window; the
    // record is therefore looked up again before its picture is used.
    GBackend->PaintPending(*W);
    W = GBackend->Find(FHandle);
    if (!W) return;
    // The device may still have a painter open on the picture; it has to end before the picture is
    // read.
    if (W->Device) W->Device->Flush();
    if (W->Frame > 0) DrawFrame(P, rect(), W->Frame);
    // The picture holds the device pixels of the client area: drawn into its logical
    // rectangle, each lands on its own device pixel.
    if (!W->Buffer.isNull())
      P.drawImage(QRect(QPoint(W->Frame, W->Frame), W->Client), W->Buffer);
  }
  void resizeEvent(QResizeEvent*) override { Geometry(); }
  void moveEvent(QMoveEvent*) override { Geometry(); }
  void mousePressEvent(QMouseEvent* E) override {
    DispatchMouse(FHandle, QEvent::MouseButtonPress, E, E->position().toPoint());
  }
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    DispatchMouse(FHandle, QEvent::MouseButtonDblClick, E, E->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    DispatchMouse(FHandle, QEvent::MouseMove, E, E->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* E) override {
    DispatchMouse(FHandle, QEvent::MouseButtonRelease, E, E->position().toPoint());
  }
  void wheelEvent(QWheelEvent* E) override { DispatchWheel(FHandle, E); }
  void enterEvent(QEnterEvent*) override { DispatchEnterLeave(FHandle, true); }
  void leaveEvent(QEvent*) override { DispatchEnterLeave(FHandle, false); }
  void keyPressEvent(QKeyEvent* E) override { DispatchKeyDown(FHandle, E); }
  void keyReleaseEvent(QKeyEvent* E) override { DispatchKeyUp(FHandle, E); }
  void closeEvent(QCloseEvent* E) override { DispatchClose(FHandle, E); }
  void focusInEvent(QFocusEvent*) override {
    if (GBackend) GBackend->ReportFocus(FHandle);
  }
  void focusOutEvent(QFocusEvent*) override { FocusOut(FHandle); }
  void hideEvent(QHideEvent*) override { LoseCapture(FHandle, false); }
  void changeEvent(QEvent* E) override {
    // The event comes both when the window becomes active and when it stops being so; the capture
    // is lost only in the second case.
    if (E->type() == QEvent::ActivationChange && !isActiveWindow()) LoseCapture(FHandle, true);
    QWidget::changeEvent(E);
  }

private:
  // Moves and resizes share one path: the backend fits the picture to the new size and tells the
  // control its new bounds.
  void Geometry() {
    if (TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr) GBackend->GeometryChanged(*W);
  }
  TWindowHandle FHandle;
};

class TQtScrollBarWidget : public QScrollBar {
public:
  TQtScrollBarWidget(TWindowHandle H, QWidget* Parent) : QScrollBar(Parent), FHandle(H) {
    setFocusPolicy(Qt::NoFocus);
    // actionTriggered comes after Qt has moved sliderPosition but before it takes that as the
    // value, which lets Triggered replace the position in between.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int Action) { Triggered(Action); });
  }

protected:
  void mouseReleaseEvent(QMouseEvent* E) override {
    // Read before the base class handles the release, since that clears the state. A finished drag
    // sends scPosition and then scEndScroll; a click on an arrow or the trough ends with
    // scEndScroll alone.
    const bool Tracking = isSliderDown();
    QScrollBar::mouseReleaseEvent(E);
    if (Tracking) Send(scPosition, value());
    Send(scEndScroll, value());
  }
  // The wheel scrolls what the bar belongs to, through the framework (as on the platform,
  // where a scroll bar control does not turn the wheel into positions itself).
  void wheelEvent(QWheelEvent* E) override { DispatchWheel(FHandle, E); }
  void closeEvent(QCloseEvent* E) override { DispatchClose(FHandle, E); }
  void enterEvent(QEnterEvent* E) override {
    QScrollBar::enterEvent(E);
    DispatchEnterLeave(FHandle, true);
  }
  void leaveEvent(QEvent* E) override {
    QScrollBar::leaveEvent(E);
    DispatchEnterLeave(FHandle, false);
  }

private:
  void Triggered(int Action) {
    TScrollCode Code;
    switch (Action) {
      case SliderSingleStepAdd: Code = scLineDown; break;
      case SliderSingleStepSub: Code = scLineUp; break;
      case SliderPageStepAdd: Code = scPageDown; break;
      case SliderPageStepSub: Code = scPageUp; break;
      case SliderToMinimum: Code = scTop; break;
      case SliderToMaximum: Code = scBottom; break;
      case SliderMove: Code = scTrack; break;
      default: return;
    }
    TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr;
    // A change that SetScrollInfo is making is not a request from the user.
    if (!W || W->Syncing) return;
    // With the position at 10 and a page step of 20, Requested is 30. The thumb goes back to 10,
    // the framework is asked for 30, and if its handler settles on 25, SetScrollInfo moves the
    // thumb there.
    const int Requested = sliderPosition();
    // The framework decides where the thumb goes (its handler may correct it): Qt's own
    // step is undone and the position the framework sets comes back through SetScrollInfo.
    setSliderPosition(W->ScrollInfo.Position);
    Send(Code, Requested);
  }
  // Tells the framework's scroll bar what was done and which position was asked for; a window
  // whose control is no TScrollBar is left alone.
  void Send(TScrollCode Code, int Pos) {
    TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr;
    if (!W || !W->Control) return;
    auto* Bar = dynamic_cast<TScrollBar*>(W->Control);
    if (!Bar) return;
    Run([&] { TWindowDispatch::Scroll(Bar, Code, Pos); });
  }
  TWindowHandle FHandle;
};

class TQtMemoWidget : public QPlainTextEdit {
public:
  TQtMemoWidget(TWindowHandle H, QWidget* Parent) : QPlainTextEdit(Parent), FHandle(H) {
    setFocusPolicy(Qt::StrongFocus);
    // Tab has to arrive as a key, so that the framework and the memo's WantTabs decide about it.
    setTabChangesFocus(false);
    // One edit can raise several of these signals. Report reads the whole state afresh each time,
    // so their order does not matter.
    auto Changed = [this] { Report(); };
    connect(this, &QPlainTextEdit::textChanged, this, Changed);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, Changed);
    connect(this, &QPlainTextEdit::selectionChanged, this, Changed);
  }

  // Framework text (CR LF line ends) to the editor's and back; positions count code
  // points with a line end as two (CR, LF).
  static QString ToEditor(const std::string& Text) {
    QString S = QString::fromStdString(Text);
    // The pairs go first: replacing single CRs before them would make two line ends out of each CR
    // LF. The text "a\r\nb\rc" becomes "a\nb\nc".
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    S.replace(QChar('\r'), QChar('\n'));
    return S;
  }
  static std::string FromEditor(const QString& Text) {
    QString S = Text;
    S.replace(QChar('\n'), QStringLiteral("\r\n"));
    return S.toStdString();
  }
  // Turns a position in UTF-16 units of the editor's text into the framework's count. In "a\nb"
  // the editor's position 2, just before b, becomes 3: one for a and two for the line end. A
  // position past the end counts the whole text.
  static int ToFramework(const QString& Text, int Utf16Pos) {
    int N = 0;
    for (int I = 0; I < Utf16Pos && I < Text.size(); ++I) {
      const QChar C = Text[I];
      if (C.isHighSurrogate()) continue;  // the pair counts once, at its low half
      N += C == QChar('\n') ? 2 : 1;
    }
    return N;
  }
  // The way back from ToFramework. A position inside a line end moves behind it: in "a\nb" the
  // framework's 2 gives the editor's 2, as 3 does. A surrogate pair is stepped over as a whole,
  // and a position past the end stops at the end.
  static int ToEditorPos(const QString& Text, int Pos) {
    int N = 0, I = 0;
    while (I < Text.size() && N < Pos) {
      const QChar C = Text[I];
      if (C.isHighSurrogate() && I + 1 < Text.size()) {
        I += 2;
        N += 1;
      } else {
        N += C == QChar('\n') ? 2 : 1;
        ++I;
      }
    }
    return I;
  }

protected:
  bool event(QEvent* E) override {
    if (IsTab(E)) {
      // The key handler is called directly, so Qt's focus navigation never sees the Tab.
      keyPressEvent(static_cast<QKeyEvent*>(E));
      return true;
    }
    return QPlainTextEdit::event(E);
  }
  void keyPressEvent(QKeyEvent* E) override {
    // The framework's handlers go first. Afterwards the editor gets the whole event, the
    // characters the handlers left, or nothing when the window is gone.
    const TKeyResult R = DispatchKeyDown(FHandle, E);
    TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr;
    if (!W) return;
    auto* Memo = dynamic_cast<TMemo*>(W->Control);
    const bool Tab = E->key() == Qt::Key_Tab || E->key() == Qt::Key_Backtab;
    if (Tab && !(Memo && Memo->WantTabs())) return;  // left to focus navigation
    // Tells keys that insert something from arrows, shortcuts and deletions, which need no room
    // under MaxLength and must work in a full memo.
    const bool Typing = !E->text().isEmpty() && (E->text()[0].isPrint() || E->key() == Qt::Key_Return ||
                                                 E->key() == Qt::Key_Enter || E->key() == Qt::Key_Tab);
    if (R.PassEvent) {
      if ((E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) && Memo && !Memo->WantReturns())
        return;
      if (Typing && (E->modifiers() & Qt::AltModifier)) return;  // Alt types nothing
      // A line end costs two characters, since the framework's text holds it as CR LF.
      if (Typing && Room(E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter ? 2 : 1) <= 0) return;
      QPlainTextEdit::keyPressEvent(E);
      return;
    }
    // Only what the handlers left (or put in its place) is typed.
    for (char32_t C : R.Chars) {
      // The window's limits are tested for each character anew, because the one before it has used
      // up room.
      if (isReadOnly()) break;
      // A key the handlers took still types its character, as on the platform: a handler
      // that wants no line end clears the character in KeyPress.
      if (C != '\b' && Room(C == '\r' ? 2 : 1) <= 0) break;
      // Return arrives as CR and is inserted as the editor's own line end. Backspace needs no room
      // and is carried out as a deletion. Of the other control characters only Tab is inserted, so
      // a Ctrl combination leaves no stray character in the text.
      if (C == '\r') {
        if (!Memo || Memo->WantReturns()) insertPlainText(QStringLiteral("\n"));
      } else if (C == '\b') {
        textCursor().deletePreviousChar();
      } else if (C == '\t' || (C >= 0x20 && C != 0x7F)) {
        insertPlainText(QString::fromUcs4(&C, 1));
      }
    }
  }
  void keyReleaseEvent(QKeyEvent* E) override {
    DispatchKeyUp(FHandle, E);
    QPlainTextEdit::keyReleaseEvent(E);
  }
  void closeEvent(QCloseEvent* E) override { DispatchClose(FHandle, E); }
  void mousePressEvent(QMouseEvent* E) override {
    // The framework sees the press first; its handler may destroy the window, and then the editor
    // must not act on it any more. Release and double click follow the same order.
    DispatchMouse(FHandle, QEvent::MouseButtonPress, E, ToWidget(E));
    if (GBackend && GBackend->Find(FHandle)) QPlainTextEdit::mousePressEvent(E);
  }
  void mouseReleaseEvent(QMouseEvent* E) override {
    DispatchMouse(FHandle, QEvent::MouseButtonRelease, E, ToWidget(E));
    if (GBackend && GBackend->Find(FHandle)) QPlainTextEdit::mouseReleaseEvent(E);
  }
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    DispatchMouse(FHandle, QEvent::MouseButtonDblClick, E, ToWidget(E));
    if (GBackend && GBackend->Find(FHandle)) QPlainTextEdit::mouseDoubleClickEvent(E);
  }
  void focusInEvent(QFocusEvent* E) override {
    // The editor finishes its own focus work, such as showing the text cursor, before the
    // framework's handlers run.
    QPlainTextEdit::focusInEvent(E);
    if (GBackend) GBackend->ReportFocus(FHandle);
  }
  void focusOutEvent(QFocusEvent* E) override {
    QPlainTextEdit::focusOutEvent(E);
    FocusOut(FHandle);
  }
  void enterEvent(QEnterEvent* E) override {
    QPlainTextEdit::enterEvent(E);
    DispatchEnterLeave(FHandle, true);
  }
  void leaveEvent(QEvent* E) override {
    QPlainTextEdit::leaveEvent(E);
    DispatchEnterLeave(FHandle, false);
  }

  // Pasted text is cut to what MaxLength leaves room for.
  void insertFromMimeData(const QMimeData* Source) override {
    // Only text is taken, so pasted or dropped pictures and other content are ignored.
    if (!Source || !Source->hasText()) return;
    QString Text = ToEditor(Source->text().toStdString());
    // Room already counts the selection as free, because insertPlainText replaces it.
    const int Left = Room(0);
    if (Left != INT_MAX) {
      int Chars = 0, I = 0;
      // Adds up whole characters while they fit. With room for 3, "ab\ncd" is cut to "ab": the
      // line end would cost two and make 4. A surrogate pair takes two units of the string but
      // costs one, and is not split.
      while (I < Text.size()) {
        const int Step = Text[I].isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
        const int Cost = Text[I] == QChar('\n') ? 2 : 1;
        if (Chars + Cost > Left) break;
        Chars += Cost;
        I += Step;
      }
      Text.truncate(I);
    }
    insertPlainText(Text);
  }

private:
  // Characters that may still be typed in place of the selection (INT_MAX: no limit);
  // Need is what the insertion costs.
  int Room(int Need) const {
    // The selection is subtracted from the length because typing replaces it. With Need above 0
    // the result is positive exactly when Need characters fit: MaxLength 10 and 9 characters
    // present leave 1, so a letter gives 1 and is accepted, while a line end gives 0 and is
    // refused. With Need 0 it is the plain remainder.
    TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr;
    auto* Memo = W ? dynamic_cast<TMemo*>(W->Control) : nullptr;
    if (!Memo || Memo->MaxLength() <= 0) return INT_MAX;
    const QString Text = toPlainText();
    const QTextCursor C = textCursor();
    const int Length = ToFramework(Text, Text.size());
    const int Selected = ToFramework(Text, C.selectionEnd()) - ToFramework(Text, C.selectionStart());
    const int Left = Memo->MaxLength() - (Length - Selected);
    return Need > 0 ? Left - Need + 1 : Left;
  }
  // The scroll area hands over the mouse events of its viewport, whose origin lies inside the
  // editor's frame; DispatchMouse expects coordinates of the widget itself.
  QPoint ToWidget(QMouseEvent* E) const { return viewport()->mapTo(this, E->position().toPoint()); }
  // Sends text and selection to the framework's memo in its own form and counting: CR LF line
  // ends, with each counting as two in both the start and the length. Nothing is sent while the
  // backend itself changes the editor.
  void Report() {
    TQtWindow* W = GBackend ? GBackend->Find(FHandle) : nullptr;
    if (!W || W->Syncing || !W->Control) return;
    auto* Memo = dynamic_cast<TMemo*>(W->Control);
    if (!Memo) return;
    const QString Text = toPlainText();
    const QTextCursor C = textCursor();
    const int Start = ToFramework(Text, C.selectionStart());
    const int End = ToFramework(Text, C.selectionEnd());
    const std::string Utf8 = FromEditor(Text);
    Run([&] { TWindowDispatch::EditChanged(Memo, Utf8, Start, End - Start); });
  }
  TWindowHandle FHandle;
};

// The window's device: drawing outside a paint goes into the same picture and is shown.
class TQtWindowDevice : public TQtImageDevice {
public:
  // The device keeps the address of Buffer. That holds because the record lives on the heap and
  // stays at its place when its owning pointer is moved into the map.
  TQtWindowDevice(TQtWindow* W, int Ppi) : TQtImageDevice(&W->Buffer, Ppi), FWindow(W) {}

protected:
  QPainter* Painter() override {
    // Drawing outside a paint has no other way to the screen, so it asks Qt for a paint event.
    // During PaintPending that is left out, as PaintPending asks for one itself at the end.
    if (!FWindow->Painting && FWindow->Widget) FWindow->Widget->update();
    return TQtImageDevice::Painter();
  }

private:
  TQtWindow* FWindow;
};

// ---- the backend -------------------------------------------------------------------------
TQtWindowBackend::TQtWindowBackend() : FFonts(nullptr, true) { GBackend = this; }

TQtWindowBackend::~TQtWindowBackend() {
  // Deleting a parent's widget deletes its Qt children as well, hence the test before each delete.
  for (auto& [H, W] : FWindows)
    if (W->Widget) delete W->Widget.data();
  if (GBackend == this) GBackend = nullptr;
}

// Null for an unknown handle. The code here relies on that to learn whether a window survived the
// handlers it has just called.
TQtWindow* TQtWindowBackend::Find(TWindowHandle Handle) const {
  auto It = FWindows.find(Handle);
  return It == FWindows.end() ? nullptr : It->second.get();
}

TQtWindow* TQtWindowBackend::FindWidget(const QWidget* Widget) const {
  auto It = FByWidget.find(Widget);
  return It == FByWidget.end() ? nullptr : Find(It->second);
}

TWindowHandle TQtWindowBackend::CreateWindow(TWinControl* Control, const TCreateParams& Params) {
  auto Owned = std::make_unique<TQtWindow>();
  TQtWindow& W = *Owned;
  // Handles count upwards, so the handle of a destroyed window finds nothing instead of a newer
  // window.
  W.Handle = FNextHandle++;
  W.Control = Control;
  W.Kind = Params.Kind;
  W.Parent = Params.WndParent;
  W.Style = Params.Style;
  W.ExStyle = Params.ExStyle;
  W.ClassStyle = Params.WindowClassStyle;
  // Memos and scroll bars keep 0 here because Qt draws their frames itself; client and widget
  // coordinates are then the same.
  W.Frame = W.Kind == wkCustom || W.Kind == wkHint ? WindowFrameWidth(Params.Style, Params.ExStyle) : 0;
  TQtWindow* ParentWin = Find(W.Parent);
  QWidget* ParentWidget = ParentWin ? ParentWin->Widget.data() : nullptr;
  // A window made for Embed is a child of the Qt widget from the start, so that it never
  // shows as a window of its own.
  if (!ParentWin && Control == FEmbedControl && FEmbedParent) {
    // Embed leaves its control and target in these two fields while it makes the control create
    // its window; a window of any other control is not affected.
    ParentWidget = FEmbedParent;
    W.Embedded = true;
  }
  const bool TopLevel = ParentWidget == nullptr;
  Qt::WindowFlags Flags = Qt::Widget;
  if (TopLevel) {
    // A hint floats above the others and takes no focus. Other top-level windows come without Qt's
    // title bar and border too.
    Flags = W.Kind == wkHint ? (Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                Qt::WindowStaysOnTopHint)
                             : (Qt::Window | Qt::FramelessWindowHint);
  }
  QWidget* Widget = nullptr;
  switch (W.Kind) {
    case wkScrollBar: {
      auto* Bar = new TQtScrollBarWidget(W.Handle, ParentWidget);
      Bar->setOrientation((Params.Style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
      if (TopLevel) Bar->setWindowFlags(Flags);
      Widget = Bar;
      break;
    }
    case wkMemo: {
      auto* Memo = new TQtMemoWidget(W.Handle, ParentWidget);
      if (TopLevel) Memo->setWindowFlags(Flags);
      Widget = Memo;
      break;
    }
    default:
      Widget = new TQtHostWidget(W.Handle, ParentWidget, Flags);
      if (W.Kind == wkHint) Widget->setAttribute(Qt::WA_ShowWithoutActivating);
      break;
  }
  W.Widget = Widget;
  if (!Params.Caption.empty() && TopLevel) Widget->setWindowTitle(QString::fromStdString(Params.Caption));
  // The framework places a child within its parent's client area, Qt within the whole parent
  // widget. With a parent frame of 2, Left 10 becomes x = 12.
  const int PF = ParentWin ? ParentWin->Frame : 0;
  const TRect& B = Params.Bounds;
  if (W.Embedded)  // screen bounds mean nothing inside a layout; keep the size only
    Widget->resize(std::max(0, B.Width()), std::max(0, B.Height()));
  else
    Widget->setGeometry(B.Left + PF, B.Top + PF, std::max(0, B.Width()), std::max(0, B.Height()));
  Widget->setEnabled(!(Params.Style & WS_DISABLED));
  if (W.Kind == wkCustom || W.Kind == wkHint) {
    W.Device = std::make_unique<TQtWindowDevice>(&W, GraphicsBackend().ScreenPixelsPerInch());
    // Called here because a widget that has not been shown gets no resize event yet, and the
    // window may be drawn on before that.
    ResizeBuffer(W);
  }
  const TWindowHandle H = W.Handle;
  FByWidget[Widget] = H;
  // From here on the widget's events reach the control; before this its handle finds no record and
  // they are ignored.
  FWindows[H] = std::move(Owned);
  // Qt may delete the widget with a parent of the application's (the backend lives on).
  QObject::connect(Widget, &QObject::destroyed, [this, Widget] { FByWidget.erase(Widget); });
  if (W.Kind == wkMemo || W.Kind == wkScrollBar) ApplyNativeStyle(W);
  // A child Qt never saw hidden is shown with its parent; a hidden framework control must
  // stay hidden then (the day view's in-place editor waits hidden over the grid).
  if (Params.Style & WS_VISIBLE)
    ShowWindow(H, true);
  else if (!TopLevel)
    Widget->hide();
  // H was copied earlier because showing the window can run handlers, and these may destroy the
  // record W refers to.
  return H;
}

void TQtWindowBackend::DestroyWindow(TWindowHandle Handle) {
  auto It = FWindows.find(Handle);
  if (It == FWindows.end()) return;
  // The record leaves the map before the widget is touched, so the events that hiding causes find
  // no window and call no handler of a control that may be going away. The record itself lives
  // until the end of this function.
  std::unique_ptr<TQtWindow> W = std::move(It->second);
  FWindows.erase(It);
  if (FFocus == Handle) FFocus = 0;
  if (FCapture == Handle) {
    FCapture = 0;
    if (W->Widget) W->Widget->releaseMouse();
  }
  // A painter still open on the picture has to end before the picture goes with the record.
  if (W->Device) W->Device->Flush();
  if (QWidget* Widget = W->Widget.data()) {
    FByWidget.erase(Widget);
    Widget->hide();
    // The window may be the one whose event is being handled right now.
    Widget->deleteLater();
  }
}

void TQtWindowBackend::SetWindowBounds(TWindowHandle Handle, const TRect& B) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  QWidget* Widget = W->Widget;
  const QSize Size(std::max(0, B.Width()), std::max(0, B.Height()));
  if (W->Embedded) {
    QWidget* Host = Widget->parentWidget();
    if (Host && Host->layout()) return;  // the layout decides
    // The bounds of an embedded window are screen coordinates, while Qt places it within its
    // parent.
    const QPoint Local = Host ? Host->mapFromGlobal(QPoint(B.Left, B.Top)) : QPoint(B.Left, B.Top);
    if (Widget->geometry() != QRect(Local, Size)) Widget->setGeometry(QRect(Local, Size));
    return;
  }
  TQtWindow* P = Find(W->Parent);
  const int PF = P ? P->Frame : 0;
  const QRect R(B.Left + PF, B.Top + PF, Size.width(), Size.height());
  // An unchanged geometry is not set again. This also ends the round trip when the control answers
  // a move by Qt with the same bounds.
  if (Widget->geometry() != R) Widget->setGeometry(R);
  // A hidden widget gets its resize event only when it is shown, so the picture is fitted here as
  // well.
  ResizeBuffer(*W);
}

void TQtWindowBackend::ShowWindow(TWindowHandle Handle, bool Visible) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  if (Visible) {
    // ZOrder grows with each showing or raising, so ControlAtPos can take the highest number as
    // the topmost window.
    W->ZOrder = FNextZ++;
    if (W->Kind == wkHint) W->Widget->raise();
  }
  W->Widget->setVisible(Visible);
}

void TQtWindowBackend::EnableWindow(TWindowHandle Handle, bool Enabled) {
  if (TQtWindow* W = Find(Handle); W && W->Widget) W->Widget->setEnabled(Enabled);
}

void TQtWindowBackend::BringToFront(TWindowHandle Handle) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  W->ZOrder = FNextZ++;
  W->Widget->raise();
}

void TQtWindowBackend::WindowStyleChanged(TWindowHandle Handle) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget || !W->Control) return;
  if (W->Kind == wkCustom || W->Kind == wkHint) {
    const int Frame = W->Control->FrameWidth();
    if (Frame != W->Frame) {
      // A wider or narrower frame changes the client area although the widget keeps its size, so
      // the picture must be made anew.
      W->Frame = Frame;
      ResizeBuffer(*W);
    }
    // Colour or font may have changed without any change of size, which makes the whole client
    // area out of date.
    W->Dirty = QRect(QPoint(0, 0), W->Client);
    W->Widget->update();
  } else {
    ApplyNativeStyle(*W);
  }
  if (W->Parent == 0 && !W->Embedded)
    W->Widget->setWindowTitle(QString::fromStdString(W->Control->Caption()));
}

// Carries colours, font, frame, wrapping and the read-only state over to Qt's editor. A scroll bar
// keeps Qt's own look, since only the memo branch applies anything.
void TQtWindowBackend::ApplyNativeStyle(TQtWindow& W) {
  if (!W.Control || !W.Widget) return;
  QPalette Pal = W.Widget->palette();
  const QColor Back = QtColor(ColorToRGB(W.Control->Color()));
  const QColor Fore = QtColor(ColorToRGB(W.Control->Font()->Color()));
  if (W.Kind == wkMemo) {
    auto* Edit = static_cast<TQtMemoWidget*>(W.Widget.data());
    Pal.setColor(QPalette::Base, Back);
    Pal.setColor(QPalette::Text, Fore);
    Edit->setPalette(Pal);
    Edit->setFont(FFonts.Font(W.Control->Font()->Data()));
    const int Frame = W.Control->FrameWidth();
    if (Frame <= 0) {
      Edit->setFrameStyle(QFrame::NoFrame);
    } else if (Frame == 1) {
      Edit->setFrameStyle(QFrame::Box | QFrame::Plain);
      Edit->setLineWidth(1);
    } else {
      // A frame of 2 or more becomes a sunken panel whose line width is the frame width, so the
      // editor's text starts where the framework expects it.
      Edit->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      Edit->setLineWidth(Frame);
    }
    if (auto* Memo = dynamic_cast<TMemo*>(W.Control)) {
      Edit->setLineWrapMode(Memo->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      Edit->setReadOnly(Memo->ReadOnly());
    }
  }
}

// Fits the picture to the client area and the screen's density, keeps what was painted where it
// can, and marks everything dirty. Without a change of either it returns early, which makes it
// cheap to call after any geometry event.
void TQtWindowBackend::ResizeBuffer(TQtWindow& W) {
  if (!W.Widget || !W.Device) return;
  const QSize Client(std::max(0, W.Widget->width() - 2 * W.Frame),
                     std::max(0, W.Widget->height() - 2 * W.Frame));
  // Painted at the screen's device pixels, so that lines and text are sharp where a pixel of
  // the framework is more than one of the screen's.
  const double Scale = std::max(1.0, W.Widget->devicePixelRatioF());
  if (!W.Buffer.isNull() && W.Client == Client && W.Scale == Scale) return;
  // An empty client area has no picture, and if there was none before nothing changes.
  if (W.Buffer.isNull() && Client.isEmpty()) return;
  // The painter on the old picture must end before that picture is replaced.
  W.Device->Flush();
  // Rounds to whole device pixels, halves upwards: 101 pixels at a scale of 1.5 are 151.5 and
  // become 152.
  auto Device = [Scale](int V) { return static_cast<int>(std::floor(V * Scale + 0.5)); };
  QImage N;
  if (!Client.isEmpty()) {
    N = QImage(Device(Client.width()), Device(Client.height()), QImage::Format_RGB32);
    // Areas newly uncovered show the control's colour until they are painted.
    N.fill(QtColor(ColorToRGB(W.Control ? W.Control->Color() : clWindow)));
    // The old content is copied only at an equal scale, because its pixels would otherwise land at
    // the wrong places and in the wrong size.
    if (!W.Buffer.isNull() && W.Scale == Scale) {
      QPainter P(&N);
      P.drawImage(0, 0, W.Buffer);
    }
  }
  W.Buffer = N;
  W.Client = Client;
  W.Scale = Scale;
  // The address is the same as before, but the device must learn of the new picture and its scale.
  W.Device->SetImage(&W.Buffer, Scale);
  W.Dirty = QRect(QPoint(0, 0), Client);
  W.Widget->update();
}

void TQtWindowBackend::InvalidateRect(TWindowHandle Handle, const TRect& R) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  if (W->Kind != wkCustom && W->Kind != wkHint) {
    W->Widget->update();
    return;
  }
  // Only the part inside the client area counts; an area wholly outside causes no paint.
  const QRect Q = QRect(R.Left, R.Top, R.Width(), R.Height()) & QRect(QPoint(0, 0), W->Client);
  if (Q.isEmpty()) return;
  // Dirty is one rectangle, the smallest around both areas. Two 10 x 10 corners at 0,0 and 90,90
  // make the whole 100 x 100 square dirty.
  W->Dirty |= Q;
  W->Widget->update(Q.translated(W->Frame, W->Frame));
}

void TQtWindowBackend::PaintPending(TQtWindow& W) {
  // Painting stops a handler that calls UpdateWindow during its own paint from starting a second
  // one inside it.
  if (W.Painting || W.Dirty.isEmpty() || W.Buffer.isNull() || !W.Control) return;
  const QRect D = W.Dirty & QRect(QPoint(0, 0), W.Client);
  // Cleared before the control paints, so whatever it invalidates meanwhile is kept for the next
  // round.
  W.Dirty = QRect();
  if (D.isEmpty()) return;
  const TWindowHandle H = W.Handle;
  TWinControl* C = W.Control;
  TQtImageDevice* Device = W.Device.get();
  W.Painting = true;
  // QRect's right and bottom are the last pixels inside, TRect's lie just behind them, hence the +
  // 1 below: columns 0 to 9 are passed as 0 to 10.
  Run([&] {
    TWindowDispatch::Paint(C, *Device, TRect{D.left(), D.top(), D.right() + 1, D.bottom() + 1});
  });
  // Looked up again since the paint handler may have destroyed the window, and record and device
  // with it.
  if (TQtWindow* Still = Find(H)) {
    Still->Painting = false;
    Still->Device->Flush();
    // Brings the new picture to the screen when the paint came through UpdateWindow. After a paint
    // event this causes one more, which finds nothing dirty and just copies the picture.
    if (Still->Widget) Still->Widget->update(D.translated(Still->Frame, Still->Frame));
  }
}

void TQtWindowBackend::UpdateWindow(TWindowHandle Handle) {
  // The control paints into the picture at once; the copy to the screen waits for Qt's next paint
  // event.
  if (TQtWindow* W = Find(Handle)) PaintPending(*W);
}

TCanvasDevice& TQtWindowBackend::ScreenDevice(TWindowHandle Handle) {
  TQtWindow* W = Find(Handle);
  if (W && W->Device) return *W->Device;
  // Native widgets have no picture of ours: drawing on them is dropped.
  static TQtImageDevice Nothing(nullptr, 96);
  return Nothing;
}

void TQtWindowBackend::ReportFocus(TWindowHandle Handle) {
  // Both Qt's focus events and SetFocus lead here, and the first one wins, so the framework hears
  // of each change once.
  if (Handle == FFocus) return;
  // Stored before the handlers run: one that moves the focus again starts from the new state, and
  // its own change is not overwritten afterwards.
  FFocus = Handle;
  TQtWindow* W = Find(Handle);
  TWinControl* C = W ? W->Control : nullptr;
  Run([&] { TWindowDispatch::FocusChanged(C); });
}

void TQtWindowBackend::SetFocus(TWindowHandle Handle) {
  if (Handle == 0) {
    // Focus held by one of the application's own Qt widgets is not taken away.
    if (QWidget* F = QApplication::focusWidget(); F && FindWidget(F)) F->clearFocus();
    ReportFocus(0);
    return;
  }
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  // Qt gives keyboard input to the active window only, so a visible window that is not active is
  // activated first.
  if (QWidget* Top = W->Widget->window(); Top && Top->isVisible() && !Top->isActiveWindow())
    Top->activateWindow();
  W->Widget->setFocus(Qt::OtherFocusReason);
  // Where the platform gives no focus event (an inactive window), the framework still
  // hears of the change now.
  if (Find(Handle)) ReportFocus(Handle);
}

namespace {

// A modal window that opens over the capturing window takes the capture away, as the
// platform does when it disables a dialog's owner: otherwise the grab would keep every
// click from the modal window (a handler of a press or a double click that opens a dialog).
class TCaptureBlockWatch : public QObject {
public:
  explicit TCaptureBlockWatch(TWindowHandle H) : FHandle(H) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::WindowBlocked) {
      const TWindowHandle H = FHandle;
      deleteLater();
      // The watch works once. It is taken off the window before LoseCapture runs the control's
      // handlers, and deleted later because it is still handling this event.
      Watched->removeEventFilter(this);
      LoseCapture(H, true);
    }
    // The event is only observed, so the window handles it as usual.
    return false;
  }

private:
  TWindowHandle FHandle;
};

}  // namespace

void TQtWindowBackend::SetCapture(TWindowHandle Handle) {
  // Asking again for the same capture would otherwise release and grab the mouse anew.
  if (Handle == FCapture) return;
  if (TQtWindow* Old = Find(FCapture); Old && Old->Widget) Old->Widget->releaseMouse();
  // The old watch goes with the old capture, or a modal window over the former window would take
  // away the new capture.
  if (FCaptureWatch) {
    FCaptureWatch->deleteLater();
    FCaptureWatch = nullptr;
  }
  // Stays 0 unless a usable window is found below, so an unknown handle simply ends the capture.
  FCapture = 0;
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  FCapture = Handle;
  if (QWidget* Top = W->Widget->window()) {
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != Top) {
      FCapture = 0;  // a window a modal one blocks gets no capture
      return;
    }
    auto* Watch = new TCaptureBlockWatch(Handle);
    Top->installEventFilter(Watch);
    // The old watch dies later, when another may already be in place; the comparison keeps its end
    // from clearing the pointer to the newer one.
    QObject::connect(Watch, &QObject::destroyed, [this, Watch] {
      if (FCaptureWatch == Watch) FCaptureWatch = nullptr;
    });
    FCaptureWatch = Watch;
  }
  // Qt lets only visible widgets grab the mouse. For a hidden one the capture is noted without a
  // grab.
  if (W->Widget->isVisible()) W->Widget->grabMouse();
}

void TQtWindowBackend::SetCursor(TWindowHandle Handle, TCursor Cursor) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  // Cursor is the window's own setting, ShownCursor what the widget displays now. They differ when
  // UpdateCursor shows another one for the point under the mouse.
  W->Cursor = Cursor;
  W->ShownCursor = Cursor;
  W->Widget->setCursor(QtCursorShape(Cursor));
}

void TQtWindowBackend::UpdateCursor(TQtWindow& W, const TPoint& ClientPos) {
  if (!W.Control || !W.Widget) return;
  TCursor C = W.Cursor;
  TWinControl* Control = W.Control;
  Run([&] { C = TWindowDispatch::CursorAt(Control, ClientPos); });
  TQtWindow* Still = Find(W.Handle);
  // The widget's cursor is set only on a change, since this runs on every mouse move.
  if (!Still || !Still->Widget || C == Still->ShownCursor) return;
  Still->ShownCursor = C;
  Still->Widget->setCursor(QtCursorShape(C));
}

TPoint TQtWindowBackend::CursorPos() {
  // Without a real pointer (the offscreen platform) the last mouse event tells where it is.
  const QString Platform = QGuiApplication::platformName();
  QPoint P = (FHaveMouse && (Platform == "offscreen" || Platform == "minimal")) ? FLastMouse
                                                                               : QCursor::pos();
  return {P.x(), P.y()};
}

// Client coordinates start inside the frame: with a frame of 2, client point 0,0 is widget point
// 2,2. A handle without a window gives the point back unchanged; ScreenToClient does the same the
// other way round.
TPoint TQtWindowBackend::ClientToScreen(TWindowHandle Handle, const TPoint& P) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return P;
  const QPoint G = W->Widget->mapToGlobal(QPoint(P.X + W->Frame, P.Y + W->Frame));
  return {G.x(), G.y()};
}

TPoint TQtWindowBackend::ScreenToClient(TWindowHandle Handle, const TPoint& P) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return P;
  const QPoint L = W->Widget->mapFromGlobal(QPoint(P.X, P.Y));
  return {L.x() - W->Frame, L.y() - W->Frame};
}

TWinControl* TQtWindowBackend::Deepest(TQtWindow& W, const QPoint& Global) {
  // Children in stacking order, the topmost last.
  const QObjectList& Kids = W.Widget->children();
  for (auto It = Kids.rbegin(); It != Kids.rend(); ++It) {
    auto* Child = qobject_cast<QWidget*>(*It);
    if (!Child || Child->isWindow() || !Child->isVisible()) continue;
    TQtWindow* CW = FindWidget(Child);
    if (!CW || !CW->Control) continue;
    if (!Child->rect().contains(Child->mapFromGlobal(Global))) continue;
    // The search ends here, so a sibling lying beneath the disabled child is not found either.
    if (!Child->isEnabled()) return W.Control;  // a disabled child leaves it to its parent
    return Deepest(*CW, Global);
  }
  return W.Control;
}

TWinControl* TQtWindowBackend::ControlAtPos(const TPoint& ScreenPos) {
  const QPoint G(ScreenPos.X, ScreenPos.Y);
  TQtWindow* Best = nullptr;
  // Picks the highest ZOrder among the windows that contain the point. Hints are left out, so one
  // lying under the pointer does not hide the control below it.
  for (auto& [H, Ptr] : FWindows) {
    TQtWindow& W = *Ptr;
    // Windows that head a tree of ours: top-level ones and those placed into Qt widgets.
    if (!W.Widget || !W.Control || W.Kind == wkHint) continue;
    if (W.Parent != 0 && !W.Embedded) continue;
    if (!W.Widget->isVisible()) continue;
    if (!W.Widget->rect().contains(W.Widget->mapFromGlobal(G))) continue;
    if (!Best || W.ZOrder > Best->ZOrder) Best = &W;
  }
  // A disabled window still covers what lies beneath it, so the result is nothing and not the next
  // window down.
  if (!Best || !Best->Widget->isEnabled()) return nullptr;
  return Deepest(*Best, G);
}

void TQtWindowBackend::SetWindowText(TWindowHandle Handle, const std::string& Text) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget) return;
  if (W->Kind == wkMemo) {
    auto* Edit = static_cast<TQtMemoWidget*>(W->Widget.data());
    const QString S = TQtMemoWidget::ToEditor(Text);
    // Setting equal text would still reset Qt's text cursor and undo history. This happens when
    // the text the user just typed comes back from the framework.
    if (Edit->toPlainText() == S) return;
    // Without the flag the editor's change signals would report the text to the control that is
    // just setting it.
    W->Syncing = true;
    Edit->setPlainText(S);
    W->Syncing = false;
  } else if (W->Parent == 0 && !W->Embedded) {
    W->Widget->setWindowTitle(QString::fromStdString(Text));
  }
}

void TQtWindowBackend::SetEditSelection(TWindowHandle Handle, int Start, int Length) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget || W->Kind != wkMemo) return;
  auto* Edit = static_cast<TQtMemoWidget*>(W->Widget.data());
  const QString Text = Edit->toPlainText();
  QTextCursor C = Edit->textCursor();
  // Both ends are converted from the framework's counting. In "a\nb", Start 1 and Length 2 give
  // the editor's positions 1 and 2, which is the line end alone. Negative values count as 0.
  const int A = TQtMemoWidget::ToEditorPos(Text, std::max(0, Start));
  const int B = TQtMemoWidget::ToEditorPos(Text, std::max(0, Start + std::max(0, Length)));
  W->Syncing = true;
  C.setPosition(A);
  C.setPosition(B, QTextCursor::KeepAnchor);
  Edit->setTextCursor(C);
  W->Syncing = false;
}

bool TQtWindowBackend::NativeEditing(TWindowHandle Handle) {
  TQtWindow* W = Find(Handle);
  return W && W->Kind == wkMemo;
}

void TQtWindowBackend::SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) {
  TQtWindow* W = Find(Handle);
  if (!W || !W->Widget || W->Kind != wkScrollBar) return;
  // Stored before the bar is changed, because Triggered puts the thumb back to this position.
  W->ScrollInfo = Info;
  auto* Bar = static_cast<TQtScrollBarWidget*>(W->Widget.data());
  W->Syncing = true;
  Bar->setOrientation(Info.Vertical ? Qt::Vertical : Qt::Horizontal);
  // The last position is the one where the final page just fits: Min 0, Max 99 and a page of 10
  // end at 90. A page larger than the range leaves Min as the only position.
  const int MaxPos = Info.PageSize > 0 ? std::max(Info.Min, Info.Max - Info.PageSize + 1) : Info.Max;
  Bar->setRange(Info.Min, MaxPos);
  Bar->setSingleStep(std::max(1, Info.SmallChange));
  // Qt takes the thumb's size from the page step, so the page size goes first and LargeChange
  // serves when there is none.
  Bar->setPageStep(Info.PageSize > 0 ? Info.PageSize : std::max(1, Info.LargeChange));
  Bar->setValue(Info.Position);
  Bar->setSliderPosition(Info.Position);
  W->Syncing = false;
}

int TQtWindowBackend::SystemMetric(TSystemMetric Metric) {
  switch (Metric) {
    case smHScrollHeight:
    case smVScrollWidth:
      return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case smDragThreshold: return QApplication::startDragDistance();
    case smDoubleClickTime: return QApplication::doubleClickInterval();
  }
  return 0;
}

TRect TQtWindowBackend::DesktopRect() {
  QRect R(0, 0, 1024, 768);
  if (QScreen* S = QGuiApplication::primaryScreen()) R = S->availableGeometry();
  // Right and bottom are computed from the size because QRect's own right() and bottom() are one
  // pixel less.
  return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

void TQtWindowBackend::GeometryChanged(TQtWindow& W) {
  ResizeBuffer(W);
  // Only windows that head a tree report their bounds, in screen coordinates. A child's place is
  // set by the framework itself, so just its picture is fitted.
  if ((W.Parent != 0 && !W.Embedded) || !W.Control || !W.Widget) return;
  const QPoint G = W.Widget->mapToGlobal(QPoint(0, 0));
  const TRect R{G.x(), G.y(), G.x() + W.Widget->width(), G.y() + W.Widget->height()};
  TWinControl* C = W.Control;
  Run([&] { TWindowDispatch::BoundsChanged(C, R); });
}

QWidget* TQtWindowBackend::HostWidget(TWinControl* Control) {
  if (!Control) return nullptr;
  TQtWindow* W = Find(Control->Handle());
  return W ? W->Widget.data() : nullptr;
}

QWidget* TQtWindowBackend::Embed(TWinControl* Control, QWidget* Parent) {
  if (!Control) return nullptr;
  if (Control->Parent()) throw Exception("Only a control without a parent can be placed into a Qt widget");
  if (!Control->HandleAllocated() && Parent) {
    // HandleNeeded leads to CreateWindow, which finds the target widget through these fields. They
    // are cleared on success and on failure, or a later window of this control would be placed
    // there again.
    FEmbedControl = Control;
    FEmbedParent = Parent;
    try {
      Control->HandleNeeded();
    } catch (...) {
      FEmbedControl = nullptr;
      FEmbedParent = nullptr;
      throw;
    }
    FEmbedControl = nullptr;
    FEmbedParent = nullptr;
  }
  TQtWindow* W = Find(Control->Handle());
  if (!W || !W->Widget) return nullptr;
  W->Embedded = true;
  QWidget* Widget = W->Widget;
  // Among Qt's widgets the control is one stop of Qt's focus chain (Tab from the widget
  // before it lands here; the framework gives the focus on a click itself).
  if (Widget->focusPolicy() == Qt::NoFocus) Widget->setFocusPolicy(Qt::TabFocus);
  const bool Visible = Control->Visible();
  // A window made earlier as a top-level one is moved in here and loses its window flags. Changing
  // the parent hides a widget in Qt, which is why it is shown again below.
  if (Widget->parentWidget() != Parent || Widget->isWindow()) Widget->setParent(Parent, Qt::Widget);
  Widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Leaves the size to the surrounding layout, down to a single pixel.
  Widget->setMinimumSize(1, 1);
  if (Visible) Widget->show();
  // An embedded window heads a tree too and needs its place in the order that ControlAtPos
  // compares.
  W->ZOrder = FNextZ++;
  return Widget;
}

}  // namespace kirva
