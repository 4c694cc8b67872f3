// The headless windows: windows in memory, and an input driver through which tests play
// the user.
//
// Implements:
//   [x] windows with bounds, frames (border 1, client edge 2), show/hide, enable, z-order
//       (hint windows on top and transparent to the mouse)
//   [x] painting: invalidation is collected per window and painted from the message queue
//       (Application().ProcessMessages()), by UpdateWindow, or by PaintNow / PaintAll;
//       showing a window or changing its size invalidates it; hidden windows keep their
//       invalid area until shown
//   [x] every window has a pixel surface of its client size (the headless graphics'
//       surface: rasterised with GDI's rules) on which paints and direct drawing land, so
//       a test can read the screen; the last paint is also kept as a recorded picture,
//       with the rectangle it painted, and direct (on-screen canvas) drawing as another
//       picture since the last ClearScreenDrawing
//   [x] focus, capture, per-window cursors and the cursor shown at the pointer, the pointer
//       position, mouse enter / leave, which control is under a screen point
//   [x] native widgets kept as data: the edit box's text and selection (the framework's
//       memo edits its own text), the scroll bar's range; user actions on them come from
//       the input driver
//   [x] settable system metrics (scroll bars 16 pixels, drag threshold 5, double click
//       500 ms) and desktop (1024 x 768)
//   [x] the user's keys (a character follows its KeyDown as on the platform) and the
//       user's request to close a top-level window (the driver's CloseWindow)
//   [x] accessibility: what a control announces is kept per window for a test to read (its
//       description is read from the control itself, TWinControl::Accessible)
// Does not:
//   [ ] clip a parent's painting by its children, or a window by the windows above it
//   [ ] detect double clicks from timing (the driver's DblClick says so explicitly)
//   [ ] run a native edit box or scroll bar of its own
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Framework/BackendWindows.h"
#include "Framework/Controls.h"
#include "Framework/Headless/HeadlessGraphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Metafile.h"
#include "Framework/StdCtrls.h"

namespace kirva {

/// The headless windows backend: windows in memory that tests read and drive (see the
/// file's checklist). One for the process: HeadlessWindows().
class KIRVA_FRAMEWORK_API THeadlessWindows : public TWindowBackend {
public:
  /// No window; the pointer at (0, 0), a 1024 x 768 desktop, 96 dpi.
  THeadlessWindows();
  ~THeadlessWindows() override;

  // ---- the contract
  TWindowHandle CreateWindow(TWinControl* Control, const TCreateParams& Params) override;
  void DestroyWindow(TWindowHandle Handle) override;
  void SetWindowBounds(TWindowHandle Handle, const TRect& Bounds) override;
  void ShowWindow(TWindowHandle Handle, bool Visible) override;
  void EnableWindow(TWindowHandle Handle, bool Enabled) override;
  void BringToFront(TWindowHandle Handle) override;
  void WindowStyleChanged(TWindowHandle Handle) override;
  void InvalidateRect(TWindowHandle Handle, const TRect& ClientRect) override;
  void UpdateWindow(TWindowHandle Handle) override;
  TCanvasDevice& ScreenDevice(TWindowHandle Handle) override;
  void SetFocus(TWindowHandle Handle) override;
  TWindowHandle GetFocus() override { return FFocus; }
  void SetCapture(TWindowHandle Handle) override;
  TWindowHandle GetCapture() override { return FCapture; }
  void SetCursor(TWindowHandle Handle, TCursor Cursor) override;
  TPoint CursorPos() override { return FCursorPos; }
  TPoint ClientToScreen(TWindowHandle Handle, const TPoint& P) override;
  TPoint ScreenToClient(TWindowHandle Handle, const TPoint& P) override;
  TWinControl* ControlAtPos(const TPoint& ScreenPos) override;
  void SetWindowText(TWindowHandle Handle, const std::string& Text) override;
  void SetEditSelection(TWindowHandle Handle, int Start, int Length) override;
  bool NativeEditing(TWindowHandle) override { return false; }
  void SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) override;
  int SystemMetric(TSystemMetric Metric) override;
  TRect DesktopRect() override { return FDesktop; }
  int WindowPixelsPerInch(TWindowHandle Handle) override;
  void AccessibilityEvent(TWindowHandle Handle, const TAccessibleEvent& Event) override;

  // ---- what a test reads (nullptr / empty for a control without a window)
  /// Whether Control has a window of this backend.
  bool HasWindow(const TWinControl* Control) const;
  /// The number of windows that exist.
  int WindowCount() const { return static_cast<int>(FWindows.size()); }
  /// Shown, with every parent shown.
  bool IsWindowShowing(const TWinControl* Control) const;
  ///@{
  /// The window's bounds as the backend has them, and its frame width.
  TRect WindowBounds(const TWinControl* Control) const;
  int WindowFrame(const TWinControl* Control) const;
  ///@}
  /// What the window was made with.
  const TCreateParams* WindowParams(const TWinControl* Control) const;
  ///@{
  /// The recorded picture of the last paint (client coordinates), the rectangle it
  /// painted and how many paints the window had.
  const TMetafile* LastPaint(const TWinControl* Control) const;
  TRect LastPaintRect(const TWinControl* Control) const;
  int PaintCount(const TWinControl* Control) const;
  ///@}
  /// The area waiting to be painted (empty when nothing waits).
  TRect PendingPaint(const TWinControl* Control) const;
  /// The window's pixels (client size): every paint and every direct drawing.
  const THeadlessSurface* Surface(const TWinControl* Control) const;
  TColor ScreenPixel(const TWinControl* Control, int X, int Y) const;  ///< clNone outside
  ///@{
  /// What was drawn through the on-screen canvas since the last ClearScreenDrawing.
  const TMetafile* ScreenDrawing(const TWinControl* Control) const;
  void ClearScreenDrawing(const TWinControl* Control);
  ///@}
  ///@{
  /// What the control announced to assistive technology since the last clear.
  std::vector<TAccessibleEvent> AccessibleEvents(const TWinControl* Control) const;
  void ClearAccessibleEvents(const TWinControl* Control);
  ///@}
  /// The window's text as the framework last set it.
  const std::string* WindowText(const TWinControl* Control) const;
  /// A scroll bar's range as the framework last set it (the defaults without a window).
  TScrollInfo WindowScrollInfo(const TWinControl* Control) const;
  /// Edit selection as last set by the framework.
  TPoint EditSelection(const TWinControl* Control) const;  ///< X = start, Y = length
  ///@{
  /// The cursor set for a window, and the one shown at the pointer now.
  TCursor WindowCursor(const TWinControl* Control) const;
  TCursor ShownCursor() const { return FShownCursor; }
  ///@}
  ///@{
  /// The control whose window has the focus, and the one holding the capture (nullptr:
  /// none).
  TWinControl* FocusedControl() const;
  TWinControl* CaptureControl() const;
  ///@}
  /// The control the pointer is over (entered and not left).
  TWinControl* HoverControl() const;

  // ---- what a test does
  /// Invalidates the whole client area and paints it now; returns the picture.
  const TMetafile* PaintNow(TWinControl* Control);
  /// Paints every window that waits (parents first).
  void PaintAll();
  /// Sets what SystemMetric answers for Metric.
  void SetSystemMetric(TSystemMetric Metric, int Value);
  /// Sets the desktop's work area (screen coordinates).
  void SetDesktopRect(const TRect& Value) { FDesktop = Value; }
  ///@{
  /// The resolution of the top-level windows made from now on (a child shows at its
  /// parent's); 96 until set.
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  ///@}
  /// The platform moved Control's window, and its children, to a monitor of Value pixels
  /// per inch: reported as the platform does (TWindowDispatch::DpiChanged).
  void ChangePixelsPerInch(TWinControl* Control, int Value);

  // ---- the platform's input (the driver calls these); screen coordinates
  ///@{
  /// What the platform reports of the user, with Shift as the event's whole shift state:
  /// SetCursorPos moves the pointer (entering and leaving windows unless one holds the
  /// capture); the mouse events go to the window under ScreenPos or to the capture;
  /// MouseWheel goes to Control with the pointer where it is (Delta in wheel units); the
  /// keys go to the focused control and return what it left (0: consumed).
  void SetCursorPos(const TPoint& P);
  void MouseDown(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift);
  void DblClick(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift);
  void MouseMove(const TPoint& ScreenPos, TShiftState Shift);
  void MouseUp(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift);
  void MouseWheel(TWinControl* Control, int Delta, TShiftState Shift);
  TKey KeyDown(TKey Key, TShiftState Shift);
  char32_t KeyPress(char32_t Key);
  TKey KeyUp(TKey Key, TShiftState Shift);
  ///@}

private:
  class TTeeDevice;
  struct TWindow;

  TWindow* Find(TWindowHandle Handle) const;
  TWindow* FindOf(const TWinControl* Control) const;
  bool Showing(const TWindow& W) const;
  TPoint ClientOrigin(const TWindow& W) const;
  TRect ClientRectOf(const TWindow& W) const;
  void InvalidateTree(TWindow& W);
  void Paint(TWindow& W);
  TWindow* WindowAt(const TPoint& ScreenPos) const;
  TWindow* ChildAt(TWindow& W, const TPoint& ScreenPos) const;
  /// The window a mouse event at ScreenPos goes to (the capture first), after updating
  /// the hover window.
  TWindowHandle Route(const TPoint& ScreenPos);
  void UpdateCursor();
  void UpdateHover();
  void AfterMouse();
  /// A mouse event at ScreenPos: Deliver(Control, client point) for the window it goes to
  /// (see Route), then the hover and cursor follow.
  template <typename TDeliver>
  void DeliverMouse(const TPoint& ScreenPos, TDeliver Deliver);
  void SchedulePaints();
  void PaintPass(std::uint64_t Token);
  std::vector<TWindowHandle>& Siblings(const TWindow& W);

  std::map<TWindowHandle, std::unique_ptr<TWindow>> FWindows;
  std::vector<TWindowHandle> FTopLevel;  ///< bottom to top
  TWindowHandle FNextHandle = 1;
  int FPixelsPerInch = 96;
  TWindowHandle FFocus = 0;
  TWindowHandle FCapture = 0;
  TWindowHandle FHover = 0;
  std::uint64_t FPaintToken = 0;
  TPoint FCursorPos;
  TCursor FShownCursor = crDefault;
  TRect FDesktop{0, 0, 1024, 768};
  int FMetrics[4] = {16, 16, 5, 500};
};

/// The process's headless windows (in force unless another backend was installed).
KIRVA_FRAMEWORK_API THeadlessWindows& HeadlessWindows();

/// Plays the user: mouse, wheel, keys and focus, delivered as the platform would (the mouse
/// goes to the window under the point or to the capture, keys to the focused control).
/// Points are client coordinates of the control given; the control's window is made first
/// when it has none. Modifier keys held (ssShift, ssAlt, ssCtrl) join every event's shift
/// state, as do the buttons held down.
class KIRVA_FRAMEWORK_API THeadlessInput {
public:
  /// A driver of Windows (not owned), with no key or button held.
  explicit THeadlessInput(THeadlessWindows& Windows = HeadlessWindows()) : FWindows(&Windows) {}

  ///@{
  /// The modifier keys held down, added to every event.
  void SetModifiers(TShiftState Value) { FModifiers = Value; }
  TShiftState Modifiers() const { return FModifiers; }
  ///@}
  /// The mouse buttons held down (pressed and not released through this driver).
  TShiftState Buttons() const { return FButtons; }

  /// Control's client point (X, Y) on the screen; makes Control's window when it has none.
  TPoint ScreenPoint(TWinControl* Control, int X, int Y);
  ///@{
  /// A press, a move, a release at Control's client point (X, Y); Shift adds to the keys
  /// and buttons held.
  void MouseDown(TWinControl* Control, int X, int Y, TMouseButton Button = mbLeft,
                 TShiftState Shift = {});
  void MouseMove(TWinControl* Control, int X, int Y, TShiftState Shift = {});
  void MouseUp(TWinControl* Control, int X, int Y, TMouseButton Button = mbLeft,
               TShiftState Shift = {});
  ///@}
  /// Press and release at one point.
  void Click(TWinControl* Control, int X, int Y, TMouseButton Button = mbLeft,
             TShiftState Shift = {});
  /// Press, release, the second press (a double click) and its release.
  void DblClick(TWinControl* Control, int X, int Y, TShiftState Shift = {});
  /// Moves with the button held from (X1, Y1) to (X2, Y2) in Steps moves, then releases.
  void DragMouse(TWinControl* Control, int X1, int Y1, int X2, int Y2, int Steps = 4,
                 TShiftState Shift = {});
  ///@{
  /// A press, a move, a release at a screen point, wherever it lies.
  void MouseDownAt(const TPoint& ScreenPos, TMouseButton Button = mbLeft, TShiftState Shift = {});
  void MouseMoveAt(const TPoint& ScreenPos, TShiftState Shift = {});
  void MouseUpAt(const TPoint& ScreenPos, TMouseButton Button = mbLeft, TShiftState Shift = {});
  ///@}
  /// Notches: positive away from the user (up), negative towards (down); one notch is
  /// WHEEL_DELTA. Goes to Control with the pointer where it is.
  void Wheel(TWinControl* Control, int Notches, TShiftState Shift = {});

  ///@{
  /// Keys to the focused control; each returns what the control left (0: consumed).
  TKey KeyDown(TKey Key, TShiftState Shift = {});
  char32_t KeyPress(char32_t Key);
  TKey KeyUp(TKey Key, TShiftState Shift = {});
  ///@}
  /// Down, the character the key types (Enter, Escape, Backspace, Tab, Space, letters and
  /// digits; none with Ctrl or Alt except Ctrl+letter's control character), up. The
  /// character follows also when KeyDown took the key.
  void PressKey(TKey Key, TShiftState Shift = {});
  /// Each character of the UTF-8 Text as a key press (down and up around letters and
  /// digits, a typed character for everything).
  void TypeText(const std::string& Text);

  /// The user asks the window manager to close Control's top-level window.
  void CloseWindow(TWinControl* Control);

  /// Control->SetFocus().
  void Focus(TWinControl* Control) { Control->SetFocus(); }
  /// The control with the focus (nullptr: none).
  TWinControl* Focused() const { return FWindows->FocusedControl(); }
  /// The cursor shown at the pointer.
  TCursor Cursor() const { return FWindows->ShownCursor(); }

  ///@{
  /// The native scroll bar's notifications: one code (with the thumb position for
  /// scTrack / scPosition); a click on an arrow or the track (the code, then
  /// scEndScroll); a thumb drag to Pos (scTrack, scPosition at Pos, scEndScroll).
  void Scroll(TScrollBar* Bar, TScrollCode Code, int Pos = 0);
  void ClickScroll(TScrollBar* Bar, TScrollCode Code);
  void DragThumb(TScrollBar* Bar, int Pos);
  ///@}

private:
  TShiftState EventShift(TShiftState Extra) const { return FModifiers + FButtons + Extra; }
  THeadlessWindows* FWindows;
  TShiftState FModifiers;
  TShiftState FButtons;
};

}  // namespace kirva
