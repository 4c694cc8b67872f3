// Controls: the visual component classes (TControl, TWinControl, TCustomControl), the
// framework's own drag and drop between controls, key codes, cursors, and the screen and
// mouse objects. A control is platform-free: the windows backend (BackendWindows.h) gives
// a windowed control its window and reports input through TWindowDispatch, which ends in
// the virtual hooks below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Accessible.h"
#include "Framework/BackendWindows.h"
#include "Framework/Classes.h"
#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

// ---- keys --------------------------------------------------------------------------------
// Virtual key codes, with the desktop platform's values. Letters and digits are their
// upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
using TKey = std::uint16_t;
constexpr TKey VK_LBUTTON = 0x01;
constexpr TKey VK_RBUTTON = 0x02;
constexpr TKey VK_CANCEL = 0x03;
constexpr TKey VK_MBUTTON = 0x04;
constexpr TKey VK_BACK = 0x08;
constexpr TKey VK_TAB = 0x09;
constexpr TKey VK_CLEAR = 0x0C;
constexpr TKey VK_RETURN = 0x0D;
constexpr TKey VK_SHIFT = 0x10;
constexpr TKey VK_CONTROL = 0x11;
constexpr TKey VK_MENU = 0x12;  // Alt
constexpr TKey VK_PAUSE = 0x13;
constexpr TKey VK_CAPITAL = 0x14;
constexpr TKey VK_ESCAPE = 0x1B;
constexpr TKey VK_SPACE = 0x20;
constexpr TKey VK_PRIOR = 0x21;  // Page Up
constexpr TKey VK_NEXT = 0x22;   // Page Down
constexpr TKey VK_END = 0x23;
constexpr TKey VK_HOME = 0x24;
constexpr TKey VK_LEFT = 0x25;
constexpr TKey VK_UP = 0x26;
constexpr TKey VK_RIGHT = 0x27;
constexpr TKey VK_DOWN = 0x28;
constexpr TKey VK_SELECT = 0x29;
constexpr TKey VK_PRINT = 0x2A;
constexpr TKey VK_EXECUTE = 0x2B;
constexpr TKey VK_SNAPSHOT = 0x2C;
constexpr TKey VK_INSERT = 0x2D;
constexpr TKey VK_DELETE = 0x2E;
constexpr TKey VK_HELP = 0x2F;
constexpr TKey VK_LWIN = 0x5B;
constexpr TKey VK_RWIN = 0x5C;
constexpr TKey VK_APPS = 0x5D;
constexpr TKey VK_NUMPAD0 = 0x60;
constexpr TKey VK_NUMPAD9 = 0x69;
constexpr TKey VK_MULTIPLY = 0x6A;
constexpr TKey VK_ADD = 0x6B;
constexpr TKey VK_SEPARATOR = 0x6C;
constexpr TKey VK_SUBTRACT = 0x6D;
constexpr TKey VK_DECIMAL = 0x6E;
constexpr TKey VK_DIVIDE = 0x6F;
constexpr TKey VK_F1 = 0x70;
constexpr TKey VK_F2 = 0x71;
constexpr TKey VK_F3 = 0x72;
constexpr TKey VK_F4 = 0x73;
constexpr TKey VK_F5 = 0x74;
constexpr TKey VK_F6 = 0x75;
constexpr TKey VK_F7 = 0x76;
constexpr TKey VK_F8 = 0x77;
constexpr TKey VK_F9 = 0x78;
constexpr TKey VK_F10 = 0x79;
constexpr TKey VK_F11 = 0x7A;
constexpr TKey VK_F12 = 0x7B;
constexpr TKey VK_NUMLOCK = 0x90;
constexpr TKey VK_SCROLL = 0x91;

// The wheel's units per notch.
constexpr int WHEEL_DELTA = 120;

// ---- control types -----------------------------------------------------------------------
enum TControlStyleItem : std::uint8_t {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
  csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
  csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector
};
using TControlStyle = TSet<TControlStyleItem>;

enum TControlStateItem : std::uint8_t {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
  csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateItem>;

enum TBorderStyle : std::uint8_t { bsNone, bsSingle };
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TDragMode : std::uint8_t { dmManual, dmAutomatic };
enum TDragKind : std::uint8_t { dkDrag, dkDock };
enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

class TControl;
class TWinControl;

// ---- drag objects ------------------------------------------------------------------------
// What a drag carries. A control's DoStartDrag may hand out its own object (derive from
// TDragObject; the application owns it); when it hands out none, the framework makes a
// TDragControlObject for the control, frees it at the end, and drop targets then receive
// the source control itself as Source.
class KIRVA_FRAMEWORK_API TDragObject : public TObject {
public:
  ~TDragObject() override = default;

  // The control the pointer is over (nullptr over none of ours), the pointer in screen
  // coordinates, and in the target's client coordinates.
  TControl* DragTarget() const { return FDragTarget; }
  TPoint DragPos() const { return FDragPos; }
  TPoint DragTargetPos() const { return FDragTargetPos; }
  bool Dropped() const { return FDropped; }
  bool Cancelling() const { return FCancelling; }

  // The cursor over a target that accepts (Accepted) or refuses the drop.
  virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
  // Called once when the drag ends: Target is where it was dropped (nullptr when it was
  // cancelled or refused), X and Y the point in the target's client coordinates.
  virtual void Finished(TObject* Target, int X, int Y, bool Accepted);

private:
  friend class TDragManager;
  TControl* FDragTarget = nullptr;
  TPoint FDragPos;
  TPoint FDragTargetPos;
  bool FDropped = false;
  bool FCancelling = false;
};

// The drag of a control: it ends in the control's DoEndDrag.
class KIRVA_FRAMEWORK_API TDragControlObject : public TDragObject {
public:
  explicit TDragControlObject(TControl* AControl) : FControl(AControl) {}
  TControl* Control() const { return FControl; }
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;
  void Finished(TObject* Target, int X, int Y, bool Accepted) override;

private:
  TControl* FControl;
};

// ---- events ------------------------------------------------------------------------------
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, TKey& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
// What becomes of a top-level window the user asked to close.
enum TCloseAction : std::uint8_t {
  caNone,  // stays open
  caHide,  // hidden (Visible false); the control and its window live on
  caFree   // the control is deleted when the handler returns: only for one made with new
};
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;

// ---- TControl ----------------------------------------------------------------------------
// Only windowed controls (TWinControl) receive input and paint; TControl holds what every
// control has.
class KIRVA_FRAMEWORK_API TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* Value);

  // ---- bounds (in the parent's client coordinates; a control without parent: screen)
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // The largest width or height a control takes: what window systems allow (Qt's limit).
  // Geometry built on a control's size (headers, rows, columns) then stays within an int.
  static constexpr int MaxExtent = 16777215;
  // Negative sizes become 0, larger ones than MaxExtent become MaxExtent. A change of size
  // calls Resize (not while loading).
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // (0, 0, client width, client height): inside the frame for windowed controls.
  virtual TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  // The screen point of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

  // ---- state
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible (and, for a windowed control, its window exists).
  virtual bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  // Never replaced: SetFont copies (Assign), which ends ParentFont.
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& Value) { SetText(Value); }
  const std::string& Text() const { return FText; }
  virtual void SetText(const std::string& Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }

  // ---- painting
  // Schedules a repaint of the whole client area; nothing without a window.
  virtual void Invalidate();
  // Client coordinates.
  virtual void InvalidateRect(const TRect& R);
  // Paints what is pending now.
  virtual void Update();
  // Invalidate, then Update.
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // ---- mouse
  // While set, every mouse event goes to this control wherever the pointer is.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // ---- drag and drop
  // Starts a drag from this control. Immediate starts it at once; otherwise it starts
  // when the pointer has moved Threshold pixels (negative: the mouse's DragThreshold) with
  // the button held, and a release before that ends it without a drop. DoStartDrag runs
  // now either way, DoEndDrag when it ends. A press being handled is ended first: the
  // control receives its MouseUp (no Click). Ignored while another drag runs.
  void BeginDrag(bool Immediate, int Threshold = -1);
  bool Dragging() const;
  // Ends this control's drag: with a drop on the target under the pointer when Drop and
  // the target accepts, else cancelled.
  void EndDrag(bool Drop);

  // ---- events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

protected:
  friend class TWindowDispatch;
  friend class TDragManager;
  friend class TDragControlObject;
  friend class TWinControl;

  // Each default fires the event of the same name.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // OnMouseWheel, then one DoMouseWheelDown / DoMouseWheelUp per whole notch (deltas are
  // accumulated); true when handled. MousePos is in screen coordinates.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void MouseEnter();
  virtual void MouseLeave();
  // The size changed.
  virtual void Resize();
  // The font changed (also when it follows the parent's): repaints.
  virtual void FontChanged();
  virtual void EnabledChanged();
  virtual void ColorChanged();
  virtual void VisibleChanged();
  virtual void TextChanged();
  // The cursor to show at client point (X, Y); Cursor() by default.
  virtual TCursor CursorAt(int X, int Y);
  // The parent's font or colour changed; followed when ParentFont / ParentColor.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

  // Fires OnStartDrag, which may hand out a drag object.
  virtual void DoStartDrag(TDragObject*& DragObject);
  // Accept := false; when OnDragOver is assigned, Accept := true and the handler decides.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  // Fires OnDragDrop.
  virtual void DragDrop(TObject* Source, int X, int Y);
  // Fires OnEndDrag.
  virtual void DoEndDrag(TObject* Target, int X, int Y);

  void Loaded() override;
  // Puts bounds into effect on the window (windowed controls).
  virtual void BoundsChanged() {}
  // Whether this control has the csDesigning state.
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  // Whether the window is shown: Visible, or being designed without csNoDesignVisible.
  bool ShownOnScreen() const;

private:
  void FontChangeHandler();

  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FFontFromParent = false;
  TCursor FCursor = crDefault;
  TCursor FDragCursor = crDrag;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  std::string FText;
  std::string FHint;
  bool FShowHint = false;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;
  int FWheelAccumulator = 0;
};

// ---- TWinControl -------------------------------------------------------------------------
// A control with a window of the backend: children, focus, keys.
class KIRVA_FRAMEWORK_API TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  // Destroys its child controls (as their parent), then its window.
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;  // EListError outside 0..Count-1
  // Sets AControl's parent to this / to none.
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // AControl is this control or lies inside it.
  bool ContainsControl(const TControl* AControl) const;

  // ---- the window
  // The window, created on demand (with the parents' windows first).
  TWindowHandle Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded();
  // Destroys the window, which the next HandleNeeded creates again (with new
  // CreateParams); the children's windows go and come with it.
  void DestroyHandle();
  // Destroys and creates the window again so that changed style bits apply; focus stays.
  void RecreateWnd();
  // The frame width on every side, from CreateParams.
  int FrameWidth() const;
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  bool Showing() const override;

  // ---- focus
  // Gives this control the input focus; EInvalidOperation "Cannot focus a disabled or
  // invisible window" when it cannot take it.
  virtual void SetFocus();
  bool Focused() const;
  // Enabled and visible up to the top-level window.
  virtual bool CanFocus() const;
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  int TabOrder() const;
  void SetTabOrder(int Value);
  // Moves the focus to the next (or previous) tab stop inside this control after
  // CurControl.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent) const;

  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetVisible(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetText(const std::string& Value) override;
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  void Update() override;
  // Aligns the children with an Align other than alNone inside the client area.
  void Realign();

  // The child whose bounds hold client point P (the topmost one), or nullptr.
  TControl* ControlAtPos(const TPoint& P, bool AllowDisabled) const;

  // What the control tells assistive technology about itself, or nullptr (the backend then
  // describes the window alone). The control owns it; a backend asks again after aeReset.
  virtual TAccessible* Accessible() { return nullptr; }

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  // The user asked to close this top-level window (the window manager's close button or
  // key); Action starts as caHide.
  TCloseEvent OnClose;

protected:
  friend class TWindowDispatch;
  friend class TControl;
  friend class TFocusTracker;

  // The window's description. The default: a child (or a top-level pop-up without
  // parent), WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_VISIBLE when Visible, WS_DISABLED when
  // not Enabled, WS_TABSTOP when TabStop; class style CS_VREDRAW | CS_HREDRAW, plus
  // CS_DBLCLKS with csDoubleClicks.
  virtual void CreateParams(TCreateParams& Params);
  // Creates the window from CreateParams, then the children's windows.
  virtual void CreateWnd();
  virtual void DestroyWnd();

  // Paints the window: the default fills UpdateRect with Color.
  virtual void PaintWindow(TCanvasDevice& Device, const TRect& UpdateRect);

  // Each default fires the event of the same name.
  virtual void KeyDown(TKey& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void KeyUp(TKey& Key, TShiftState Shift);
  // Fires OnClose.
  virtual void DoClose(TCloseAction& Action);
  virtual void DoEnter();
  virtual void DoExit();
  // Whether the control takes Tab itself instead of leaving it to focus navigation.
  virtual bool WantTabs() const { return false; }
  // Ctl3D changed (own or parent's): the default recreates the window when the frame
  // depends on it.
  virtual void Ctl3DChanged();
  // Designer's question whether the control wants the mouse at client point P.
  virtual int DesignHitTest(int X, int Y);
  // Lays out the aligned children in Rect (the client rectangle).
  virtual void AlignControls(TControl* AControl, TRect& Rect);

  void FontChanged() override;
  void EnabledChanged() override;
  void ColorChanged() override;
  void VisibleChanged() override;
  void TextChanged() override;
  void BoundsChanged() override;

  // The frame width has to be computed again (style bits changed).
  void FrameChanged();

private:
  void MoveFocusAway();
  void CollectTabList(std::vector<TWinControl*>& List) const;

  std::vector<TControl*> FControls;
  TWindowHandle FHandle = 0;
  bool FTabStop = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FRecreating = false;
  mutable int FFrameWidth = -1;
  int FHandleFrame = 0;  // the frame of the window as it was made
  bool FAligning = false;
};

// ---- TCustomControl ----------------------------------------------------------------------
// A windowed control that paints itself on its Canvas.
class KIRVA_FRAMEWORK_API TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner = nullptr);
  ~TCustomControl() override;

  // During Paint: the paint canvas, clipped to the area being painted. Otherwise: a canvas
  // drawing straight onto the window (inverted feedback) that measures with the control's
  // font; without a window it only measures.
  TCanvas* Canvas();

protected:
  // Draws the control on Canvas(); the default does nothing. Unless the control style
  // has csOpaque, the area being painted is filled with Color first.
  virtual void Paint();
  void PaintWindow(TCanvasDevice& Device, const TRect& UpdateRect) override;
  void DestroyWnd() override;
  void FontChanged() override;

private:
  void BindScreenCanvas();
  std::unique_ptr<TCanvas> FCanvas;
  bool FPainting = false;
};

// ---- screen and mouse --------------------------------------------------------------------
class KIRVA_FRAMEWORK_API TScreen : public TComponent {
public:
  TScreen() = default;
  int PixelsPerInch() const;
  int Width() const { return DesktopRect().Width(); }
  int Height() const { return DesktopRect().Height(); }
  TRect DesktopRect() const;
  // Shown over every control when not crDefault (a busy cursor).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The control with the input focus, or nullptr.
  TWinControl* ActiveControl() const { return FActiveControl; }
  // Where the pointer is (screen coordinates).
  TPoint CursorPos() const;

private:
  friend class TWindowDispatch;
  friend class TWinControl;
  friend class TFocusTracker;
  TCursor FCursor = crDefault;
  TWinControl* FActiveControl = nullptr;
};

KIRVA_FRAMEWORK_API TScreen& Screen();

class KIRVA_FRAMEWORK_API TMouse {
public:
  TPoint CursorPos() const;
  // The control holding the capture, or nullptr.
  TControl* Capture() const;
  // Pixels before a pending drag starts; the platform's value until set.
  int DragThreshold() const;
  void SetDragThreshold(int Value) { FDragThreshold = Value < 0 ? -1 : Value; }
  bool WheelPresent() const { return true; }

private:
  int FDragThreshold = -1;
};

KIRVA_FRAMEWORK_API TMouse& Mouse();

// The control whose window is under the screen point (nullptr when none).
KIRVA_FRAMEWORK_API TWinControl* FindVCLWindow(const TPoint& Pos);
// The control that owns a window (nullptr for 0 or a window that is gone).
KIRVA_FRAMEWORK_API TWinControl* FindControl(TWindowHandle Handle);
// The drag in progress anywhere (nullptr when none), and its source control.
KIRVA_FRAMEWORK_API TDragObject* CurrentDragObject();
KIRVA_FRAMEWORK_API TControl* DragControl();

}  // namespace kirva
