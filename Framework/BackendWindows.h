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

// A window of the backend; 0 is none.
using TWindowHandle = std::uintptr_t;

// A mouse cursor shape, with the values of the desktop framework's cursor constants.
using TCursor = std::int16_t;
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

// Window style bits, with the desktop platform's values; CreateParams fills them and the
// backends read them (frame, pop-up, tab stop).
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
// Window class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001u;
constexpr std::uint32_t CS_HREDRAW = 0x0002u;
constexpr std::uint32_t CS_DBLCLKS = 0x0008u;
constexpr std::uint32_t CS_SAVEBITS = 0x0800u;
// Memo and scroll-bar styles.
constexpr std::uint32_t ES_MULTILINE = 0x0004u;
constexpr std::uint32_t ES_AUTOVSCROLL = 0x0040u;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080u;
constexpr std::uint32_t ES_READONLY = 0x0800u;
constexpr std::uint32_t ES_WANTRETURN = 0x1000u;
constexpr std::uint32_t SBS_HORZ = 0x0000u;
constexpr std::uint32_t SBS_VERT = 0x0001u;

// What kind of native window a control needs: one it paints itself, or one of the
// platform's own widgets whose behaviour the backend supplies.
enum TWindowKind : std::uint8_t {
  wkCustom,     // painted by the control (Paint), input to its hooks
  wkScrollBar,  // a scroll bar; user actions come back through TWindowDispatch::Scroll
  wkMemo,       // a multi-line edit box; edits come back through TWindowDispatch::EditChanged
  wkHint        // a pop-up hint window painted by the control; never takes the focus
};

struct KIRVA_FRAMEWORK_API TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  std::uint32_t WindowClassStyle = 0;
  // In the parent's client coordinates, or the screen's for a top-level window.
  TRect Bounds;
  TWindowHandle WndParent = 0;
  TWindowKind Kind = wkCustom;
};

// The width of the frame the style bits give a window on every side: a border is one
// pixel, a client edge two.
constexpr int WindowFrameWidth(std::uint32_t Style, std::uint32_t ExStyle) {
  return ((Style & WS_BORDER) ? 1 : 0) + ((ExStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
}

// What the framework asks of the platform's metrics.
enum TSystemMetric : std::uint8_t {
  smHScrollHeight,    // height of a horizontal scroll bar
  smVScrollWidth,     // width of a vertical scroll bar
  smDragThreshold,    // pixels the mouse moves before a pending drag starts
  smDoubleClickTime   // milliseconds
};

// The scroll bar's range as the framework keeps it; the backend shows it.
struct KIRVA_FRAMEWORK_API TScrollInfo {
  int Min = 0;
  int Max = 100;
  int Position = 0;
  int PageSize = 0;
  int SmallChange = 1;
  int LargeChange = 1;
  bool Vertical = false;
  bool operator==(const TScrollInfo&) const = default;
};

class KIRVA_FRAMEWORK_API TWindowBackend {
public:
  virtual ~TWindowBackend() = default;

  // A window for Control, hidden or shown by WS_VISIBLE in Params.Style, enabled unless
  // WS_DISABLED. Never returns 0. Children are created after their parent.
  virtual TWindowHandle CreateWindow(TWinControl* Control, const TCreateParams& Params) = 0;
  // The framework destroys children first and moves focus and capture away before.
  virtual void DestroyWindow(TWindowHandle Handle) = 0;

  virtual void SetWindowBounds(TWindowHandle Handle, const TRect& Bounds) = 0;
  virtual void ShowWindow(TWindowHandle Handle, bool Visible) = 0;
  virtual void EnableWindow(TWindowHandle Handle, bool Enabled) = 0;
  // Brings a window to the top of its siblings (hint windows above everything).
  virtual void BringToFront(TWindowHandle Handle) = 0;
  // Colour, font, border or caption changed; the backend reads them from the control.
  virtual void WindowStyleChanged(TWindowHandle Handle) = 0;

  // Marks a client rectangle for repainting; the paint (TWindowDispatch::Paint) comes
  // later, from the event loop, with the union of what was marked.
  virtual void InvalidateRect(TWindowHandle Handle, const TRect& ClientRect) = 0;
  // Delivers the pending paint of this window now, if any.
  virtual void UpdateWindow(TWindowHandle Handle) = 0;
  // A device drawing straight onto the window's client area outside a paint (inverted
  // drag feedback). Valid until the window is destroyed.
  virtual TCanvasDevice& ScreenDevice(TWindowHandle Handle) = 0;

  // Focus and capture: 0 removes them. Focus changes are reported through
  // TWindowDispatch::FocusChanged (before SetFocus returns, where the platform allows).
  virtual void SetFocus(TWindowHandle Handle) = 0;
  virtual TWindowHandle GetFocus() = 0;
  virtual void SetCapture(TWindowHandle Handle) = 0;
  virtual TWindowHandle GetCapture() = 0;

  // The shape shown while the pointer is over the window.
  virtual void SetCursor(TWindowHandle Handle, TCursor Cursor) = 0;
  // The pointer in screen coordinates.
  virtual TPoint CursorPos() = 0;

  virtual TPoint ClientToScreen(TWindowHandle Handle, const TPoint& P) = 0;
  virtual TPoint ScreenToClient(TWindowHandle Handle, const TPoint& P) = 0;
  // The innermost shown and enabled control whose window holds the screen point (a
  // disabled child leaves the point to its parent); nullptr over no window of ours.
  virtual TWinControl* ControlAtPos(const TPoint& ScreenPos) = 0;

  // Native widgets: the edit box's text and selection (in characters: code points of the
  // UTF-8 text, CR and LF one each), the scroll bar's range.
  virtual void SetWindowText(TWindowHandle Handle, const std::string& Text) = 0;
  virtual void SetEditSelection(TWindowHandle Handle, int Start, int Length) = 0;
  // True when the platform's edit box edits its text itself; otherwise the framework's
  // memo applies typed keys to its text.
  virtual bool NativeEditing(TWindowHandle Handle) = 0;
  virtual void SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) = 0;

  virtual int SystemMetric(TSystemMetric Metric) = 0;
  // The desktop's work area in screen coordinates.
  virtual TRect DesktopRect() = 0;

  // What the window's control announces to assistive technology (Accessible.h); the
  // backend passes it on to the platform's. The default has no platform to tell.
  virtual void AccessibilityEvent(TWindowHandle /*Handle*/, const TAccessibleEvent& /*Event*/) {}
};

// The windows backend in force: the headless one unless an application installed another.
KIRVA_FRAMEWORK_API TWindowBackend& WindowBackend();
// Installs Value (not owned; nullptr goes back to the headless backend). Done once at
// start, before any window exists.
KIRVA_FRAMEWORK_API void SetWindowBackend(TWindowBackend* Value);

enum TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
  scEndScroll
};

// What a backend reports, turned into the hooks of the control that owns the window. Safe
// to call for a control that is being destroyed (ignored). Mouse positions are client
// coordinates of Control; Shift holds the modifier keys and the buttons down at the time
// of the event (for a press, its own button included; for a release, not).
class KIRVA_FRAMEWORK_API TWindowDispatch {
public:
  // Device is the window's client area with (0, 0) at its top-left; UpdateRect the part
  // that needs painting (the canvas is clipped to it).
  static void Paint(TWinControl* Control, TCanvasDevice& Device, const TRect& UpdateRect);

  static void MouseDown(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                        const TPoint& Pos);
  // The second press of a double click (reported instead of MouseDown).
  static void DblClick(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                       const TPoint& Pos);
  static void MouseMove(TWinControl* Control, TShiftState Shift, const TPoint& Pos);
  static void MouseUp(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                      const TPoint& Pos);
  // WheelDelta in the platform's units (120 per notch, positive away from the user);
  // ScreenPos the pointer. Goes up the parents until one handles it.
  static void MouseWheel(TWinControl* Control, TShiftState Shift, int WheelDelta,
                         const TPoint& ScreenPos);
  // The pointer entered or left the window (not reported while it stays inside).
  static void MouseEnter(TWinControl* Control);
  static void MouseLeave(TWinControl* Control);
  // The capture was taken away by the platform (another window, a system dialog).
  static void CaptureLost(TWinControl* Control);
  // The cursor the control wants at client point Pos (drags and Screen.Cursor first).
  static TCursor CursorAt(TWinControl* Control, const TPoint& Pos);

  // Keys go to the focused control. KeyDown returns the key left after the control's
  // handling (0 when consumed): a backend with native widgets passes only what is left on.
  // After KeyDown the backend calls KeyPress for each character the key types, whatever
  // KeyDown returned: as on the platform, where the character is made before the key is
  // dispatched, a handler that takes the key does not stop its character (it clears that
  // in KeyPress). Only a key the framework itself takes — Tab moving the focus, any key
  // while a drag runs — types nothing: KeyPress drops the character that follows it. A key
  // pressed with Alt types no character (the platform makes it a menu key).
  static std::uint16_t KeyDown(TWinControl* Control, std::uint16_t Key, TShiftState Shift);
  // Tab (or Shift+Tab) that finds no other control of ours to move the focus to is
  // returned unconsumed: the backend hands it to the platform's own focus navigation, so a
  // control placed among native widgets can be left with the keyboard.
  // A typed character (a Unicode code point); returns what is left (0 when consumed).
  // Characters no key types (DEL, the C1 controls, surrogates) never reach the control:
  // KeyPress drops them, whatever a backend reports as a key's text.
  static char32_t KeyPress(TWinControl* Control, char32_t Key);
  static bool TypesCharacter(char32_t Key);
  static std::uint16_t KeyUp(TWinControl* Control, std::uint16_t Key, TShiftState Shift);

  // The user asked to close the top-level window of Control (the window manager's close
  // button or key). The backend closes, hides and frees nothing itself: the control's
  // OnClose decides (TCloseAction: stay, hide — the default — or free the control). The
  // backend must not touch the window afterwards without looking it up again: the handler
  // may have destroyed it.
  static void CloseRequested(TWinControl* Control);

  // The platform moved the input focus to NewFocus (nullptr: to no control of ours).
  static void FocusChanged(TWinControl* NewFocus);
  // The platform resized or moved a top-level window (screen coordinates).
  static void BoundsChanged(TWinControl* Control, const TRect& Bounds);

  // A native scroll bar's user action: Pos is the thumb position for scTrack and
  // scPosition, ignored otherwise.
  static void Scroll(TScrollBar* Bar, TScrollCode Code, int Pos);
  // A native edit box changed its text or selection.
  static void EditChanged(TMemo* Memo, const std::string& Text, int SelStart, int SelLength);
};

}  // namespace kirva
