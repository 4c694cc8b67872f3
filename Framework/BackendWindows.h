// The windows part of the backend contract. A backend gives every windowed control a
// window (bounds, show/hide, invalidation, painting, focus, capture, cursor, client and
// screen coordinates) and reports what happens to the window through TWindowDispatch,
// which turns it into the control's virtual hooks. Everything a control does on its own —
// clicks, double clicks, wheel notches, drag and drop between controls, focus bookkeeping,
// scroll-bar notifications — is the framework's, so every backend behaves alike; a backend
// only answers "which control is under this screen point".
//
// Coordinates: a child window's bounds are in its parent's client coordinates, a top-level
// window's (no parent) in screen coordinates. Client coordinates start inside the window's
// frame, whose width the framework computes from the style bits (WindowFrameWidth) so that
// client sizes agree on every backend.
#pragma once

#include <cstdint>
#include <string>

#include "Framework/BackendGraphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"

namespace kirva {

class TControl;
class TWinControl;
struct TAccessibleEvent;
class TScrollBar;
class TMemo;

/// A window of the backend; 0 is none.
using TWindowHandle = std::uintptr_t;

/// A mouse cursor shape, with the values of the desktop framework's cursor constants.
using TCursor = std::int16_t;
///@{
/// The cursor shapes: crDefault is the window's standard pointer, crNone
/// hides the pointer, crSize is another name of crSizeAll.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;
///@}

///@{
/// Window style bits, with the desktop platform's values; CreateParams fills them and the
/// backends read them (frame, pop-up, tab stop).
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200u;
///@}
///@{
/// Window class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001u;
constexpr std::uint32_t CS_HREDRAW = 0x0002u;
constexpr std::uint32_t CS_DBLCLKS = 0x0008u;
constexpr std::uint32_t CS_SAVEBITS = 0x0800u;
///@}
///@{
/// Memo and scroll-bar styles.
constexpr std::uint32_t ES_MULTILINE = 0x0004u;
constexpr std::uint32_t ES_AUTOVSCROLL = 0x0040u;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080u;
constexpr std::uint32_t ES_READONLY = 0x0800u;
constexpr std::uint32_t ES_WANTRETURN = 0x1000u;
constexpr std::uint32_t SBS_HORZ = 0x0000u;
constexpr std::uint32_t SBS_VERT = 0x0001u;
///@}

/// What kind of native window a control needs: one it paints itself, or one of the
/// platform's own widgets whose behaviour the backend supplies.
enum TWindowKind : std::uint8_t {
  wkCustom,     ///< painted by the control (Paint), input to its hooks
  wkScrollBar,  ///< a scroll bar; user actions come back through TWindowDispatch::Scroll
  wkMemo,       ///< a multi-line edit box; edits come back through TWindowDispatch::EditChanged
  wkHint        ///< a pop-up hint window painted by the control; never takes the focus
};

/// What a window is made with: filled by TWinControl::CreateParams, read by
/// TWindowBackend::CreateWindow.
struct KIRVA_FRAMEWORK_API TCreateParams {
  std::string Caption;  ///< the window's text (UTF-8)
  std::uint32_t Style = 0;  ///< WS_ bits, with ES_ or SBS_ bits for native widgets
  std::uint32_t ExStyle = 0;  ///< WS_EX_ bits
  std::uint32_t WindowClassStyle = 0;  ///< CS_ bits
  /// In the parent's client coordinates, or the screen's for a top-level window.
  TRect Bounds;
  TWindowHandle WndParent = 0;  ///< the parent's window; 0 for a top-level window
  TWindowKind Kind = wkCustom;  ///< which native window the backend makes
};

/// The width of the frame the style bits give a window on every side: a border is one
/// pixel, a client edge two.
constexpr int WindowFrameWidth(std::uint32_t Style, std::uint32_t ExStyle) {
  return ((Style & WS_BORDER) ? 1 : 0) + ((ExStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
}

/// What the framework asks of the platform's metrics.
enum TSystemMetric : std::uint8_t {
  smHScrollHeight,    ///< height of a horizontal scroll bar
  smVScrollWidth,     ///< width of a vertical scroll bar
  smDragThreshold,    ///< pixels the mouse moves before a pending drag starts
  smDoubleClickTime   ///< milliseconds between the presses of a double click
};

/// The scroll bar's range as the framework keeps it; the backend shows it.
struct KIRVA_FRAMEWORK_API TScrollInfo {
  int Min = 0;          ///< the lowest position
  int Max = 100;        ///< the highest position
  int Position = 0;     ///< where the thumb is, Min..Max - PageSize + 1
  int PageSize = 0;     ///< the part of the range one view shows (the thumb's share)
  int SmallChange = 1;  ///< the step of the arrow buttons
  int LargeChange = 1;  ///< the step of a click in the trough
  bool Vertical = false;  ///< a vertical bar, else horizontal
  /// All fields equal.
  bool operator==(const TScrollInfo&) const = default;
};

/// The windows part of the backend contract: native windows for windowed controls, with
/// focus, capture, cursor, coordinates and the platform's widgets and metrics.
class KIRVA_FRAMEWORK_API TWindowBackend {
public:
  virtual ~TWindowBackend() = default;

  /// A window for Control, hidden or shown by WS_VISIBLE in Params.Style, enabled unless
  /// WS_DISABLED. Never returns 0. Children are created after their parent.
  virtual TWindowHandle CreateWindow(TWinControl* Control, const TCreateParams& Params) = 0;
  /// The framework destroys children first and moves focus and capture away before.
  virtual void DestroyWindow(TWindowHandle Handle) = 0;

  /// Moves and sizes the window (Bounds as in TCreateParams::Bounds).
  virtual void SetWindowBounds(TWindowHandle Handle, const TRect& Bounds) = 0;
  /// Shows or hides the window.
  virtual void ShowWindow(TWindowHandle Handle, bool Visible) = 0;
  /// Lets the window take input, or refuses it input.
  virtual void EnableWindow(TWindowHandle Handle, bool Enabled) = 0;
  /// Brings a window to the top of its siblings (hint windows above everything).
  virtual void BringToFront(TWindowHandle Handle) = 0;
  /// Colour, font, border or caption changed; the backend reads them from the control.
  virtual void WindowStyleChanged(TWindowHandle Handle) = 0;

  /// Marks a client rectangle for repainting; the paint (TWindowDispatch::Paint) comes
  /// later, from the event loop, with the union of what was marked.
  virtual void InvalidateRect(TWindowHandle Handle, const TRect& ClientRect) = 0;
  /// Delivers the pending paint of this window now, if any.
  virtual void UpdateWindow(TWindowHandle Handle) = 0;
  /// A device drawing straight onto the window's client area outside a paint (inverted
  /// drag feedback). Valid until the window is destroyed.
  virtual TCanvasDevice& ScreenDevice(TWindowHandle Handle) = 0;

  ///@{
  /// Focus and capture: 0 removes them. Focus changes are reported through
  /// TWindowDispatch::FocusChanged (before SetFocus returns, where the platform allows).
  /// GetFocus and GetCapture answer the window that has them, 0 for none of ours.
  virtual void SetFocus(TWindowHandle Handle) = 0;
  virtual TWindowHandle GetFocus() = 0;
  virtual void SetCapture(TWindowHandle Handle) = 0;
  virtual TWindowHandle GetCapture() = 0;
  ///@}

  /// The shape shown while the pointer is over the window.
  virtual void SetCursor(TWindowHandle Handle, TCursor Cursor) = 0;
  /// The pointer in screen coordinates.
  virtual TPoint CursorPos() = 0;

  ///@{
  /// A point in the window's client coordinates in screen coordinates, and back.
  virtual TPoint ClientToScreen(TWindowHandle Handle, const TPoint& P) = 0;
  virtual TPoint ScreenToClient(TWindowHandle Handle, const TPoint& P) = 0;
  ///@}
  /// The innermost shown and enabled control whose window holds the screen point (a
  /// disabled child leaves the point to its parent); nullptr over no window of ours.
  virtual TWinControl* ControlAtPos(const TPoint& ScreenPos) = 0;

  ///@{
  /// Native widgets: the edit box's text and selection (in characters: code points of the
  /// UTF-8 text, CR and LF one each), the scroll bar's range (SetScrollInfo).
  virtual void SetWindowText(TWindowHandle Handle, const std::string& Text) = 0;
  virtual void SetEditSelection(TWindowHandle Handle, int Start, int Length) = 0;
  ///@}
  /// True when the platform's edit box edits its text itself; otherwise the framework's
  /// memo applies typed keys to its text.
  virtual bool NativeEditing(TWindowHandle Handle) = 0;
  /// Shows a native scroll bar's range and position.
  virtual void SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) = 0;

  /// One of the platform's metrics, in screen pixels or milliseconds (TSystemMetric).
  virtual int SystemMetric(TSystemMetric Metric) = 0;
  /// The desktop's work area in screen coordinates.
  virtual TRect DesktopRect() = 0;
  /// The resolution the window is shown at, as the control is to scale its pixel sizes and
  /// fonts for it (TControl::ScaleForPPI): the pixels per inch of its monitor where the
  /// framework's pixels are the screen's own (Win32, aware of each monitor's DPI), 96 where
  /// the backend maps the framework's pixels itself (Qt) or has no screen (headless, unless
  /// a test says otherwise). A change later is reported through TWindowDispatch::DpiChanged.
  virtual int WindowPixelsPerInch(TWindowHandle Handle) = 0;

  /// What the window's control announces to assistive technology (Accessible.h); the
  /// backend passes it on to the platform's. The default has no platform to tell.
  virtual void AccessibilityEvent(TWindowHandle /*Handle*/, const TAccessibleEvent& /*Event*/) {}
};

/// The windows backend in force: the headless one unless an application installed another.
KIRVA_FRAMEWORK_API TWindowBackend& WindowBackend();
/// Installs Value (not owned; nullptr goes back to the headless backend). Done once at
/// start, before any window exists.
KIRVA_FRAMEWORK_API void SetWindowBackend(TWindowBackend* Value);

/// What the user did to a scroll bar: a line or a page up or down, a jump to a position
/// (scPosition, at the end of a thumb drag), a thumb move while dragging (scTrack), the
/// ends, and the end of a scroll action.
enum TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
  scEndScroll
};

/// What a backend reports, turned into the hooks of the control that owns the window. Safe
/// to call for a control that is being destroyed (ignored). Mouse positions are client
/// coordinates of Control; Shift holds the modifier keys and the buttons down at the time
/// of the event (for a press, its own button included; for a release, not).
class KIRVA_FRAMEWORK_API TWindowDispatch {
public:
  /// Device is the window's client area with (0, 0) at its top-left; UpdateRect the part
  /// that needs painting (the canvas is clipped to it).
  static void Paint(TWinControl* Control, TCanvasDevice& Device, const TRect& UpdateRect);

  /// A button press: ignored while a drag runs (the drag has the mouse); a left press
  /// on a control with DragMode dmAutomatic starts a drag instead of reaching MouseDown.
  static void MouseDown(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                        const TPoint& Pos);
  /// The second press of a double click (reported instead of MouseDown).
  static void DblClick(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                       const TPoint& Pos);
  /// The pointer moved over (or, captured, outside) the window; while a drag runs it
  /// moves the drag instead.
  static void MouseMove(TWinControl* Control, TShiftState Shift, const TPoint& Pos);
  /// A button release; while a drag runs it drops on the target of the last move. Ends the
  /// mouse capture of a control that takes it on a press.
  static void MouseUp(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                      const TPoint& Pos);
  /// WheelDelta in the platform's units (120 per notch, positive away from the user);
  /// ScreenPos the pointer. Goes up the parents until one handles it.
  static void MouseWheel(TWinControl* Control, TShiftState Shift, int WheelDelta,
                         const TPoint& ScreenPos);
  ///@{
  /// The pointer entered or left the window (not reported while it stays inside).
  static void MouseEnter(TWinControl* Control);
  static void MouseLeave(TWinControl* Control);
  ///@}
  /// The capture was taken away by the platform (another window, a system dialog).
  static void CaptureLost(TWinControl* Control);
  /// The cursor the control wants at client point Pos (drags and Screen.Cursor first).
  static TCursor CursorAt(TWinControl* Control, const TPoint& Pos);

  /// Keys go to the focused control. KeyDown returns the key left after the control's
  /// handling (0 when consumed): a backend with native widgets passes only what is left on.
  /// After KeyDown the backend calls KeyPress for each character the key types, whatever
  /// KeyDown returned: as on the platform, where the character is made before the key is
  /// dispatched, a handler that takes the key does not stop its character (it clears that
  /// in KeyPress). Only a key the framework itself takes — Tab moving the focus, any key
  /// while a drag runs — types nothing: KeyPress drops the character that follows it. A key
  /// pressed with Alt types no character (the platform makes it a menu key).
  /// Tab (or Shift+Tab) that finds no other control of ours to move the focus to is
  /// returned unconsumed: the backend hands it to the platform's own focus navigation, so a
  /// control placed among native widgets can be left with the keyboard.
  static std::uint16_t KeyDown(TWinControl* Control, std::uint16_t Key, TShiftState Shift);
  /// A typed character (a Unicode code point); returns what is left (0 when consumed).
  /// Characters no key types (DEL, the C1 controls, surrogates) never reach the control:
  /// KeyPress drops them, whatever a backend reports as a key's text.
  static char32_t KeyPress(TWinControl* Control, char32_t Key);
  /// Whether Key is a character some key types, the test KeyPress applies: false for DEL,
  /// the C1 controls, surrogates and values past U+10FFFF; the C0 controls of Return,
  /// Backspace, Tab, Escape and Ctrl+letter pass.
  static bool TypesCharacter(char32_t Key);
  /// A key release, to the focused control; returns what is left (0 when consumed). While
  /// a drag runs it only lets Ctrl, Shift and Alt update the drag's feedback.
  static std::uint16_t KeyUp(TWinControl* Control, std::uint16_t Key, TShiftState Shift);

  /// The user asked to close the top-level window of Control (the window manager's close
  /// button or key). The backend closes, hides and frees nothing itself: the control's
  /// OnClose decides (TCloseAction: stay, hide — the default — or free the control). The
  /// backend must not touch the window afterwards without looking it up again: the handler
  /// may have destroyed it.
  static void CloseRequested(TWinControl* Control);

  /// The platform moved the input focus to NewFocus (nullptr: to no control of ours).
  static void FocusChanged(TWinControl* NewFocus);
  /// The platform resized or moved a top-level window (screen coordinates).
  static void BoundsChanged(TWinControl* Control, const TRect& Bounds);
  /// The window of Control now shows at PixelsPerInch (it moved to a monitor of another
  /// resolution, or the user changed the scale): the control and its children scale to it.
  static void DpiChanged(TWinControl* Control, int PixelsPerInch);

  /// A native scroll bar's user action: Pos is the thumb position for scTrack and
  /// scPosition, ignored otherwise.
  static void Scroll(TScrollBar* Bar, TScrollCode Code, int Pos);
  /// A native edit box changed its text or selection.
  static void EditChanged(TMemo* Memo, const std::string& Text, int SelStart, int SelLength);
};

}  // namespace kirva
