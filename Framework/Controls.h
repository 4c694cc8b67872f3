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
///@{
/// Virtual key codes, with the desktop platform's values. Letters and digits are their
/// upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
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
constexpr TKey VK_MENU = 0x12;  ///< Alt
constexpr TKey VK_PAUSE = 0x13;
constexpr TKey VK_CAPITAL = 0x14;
constexpr TKey VK_ESCAPE = 0x1B;
constexpr TKey VK_SPACE = 0x20;
constexpr TKey VK_PRIOR = 0x21;  ///< Page Up
constexpr TKey VK_NEXT = 0x22;   ///< Page Down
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
///@}

/// The wheel's units per notch.
constexpr int WHEEL_DELTA = 120;

// ---- control types -----------------------------------------------------------------------
/// The standard behaviours a control class has (TControl::ControlStyle): it takes the
/// mouse capture on a press, gets click and double-click events, paints all of itself
/// (csOpaque), is hidden in a designer, and the like.
enum TControlStyleItem : std::uint8_t {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
  csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
  csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector
};
/// A set of control styles.
using TControlStyle = TSet<TControlStyleItem>;

/// What is under way in a control (TControl::ControlState): a left press held, a click,
/// and the like.
enum TControlStateItem : std::uint8_t {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
  csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
/// A set of control states.
using TControlState = TSet<TControlStateItem>;

/// No border, or a single one.
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };
/// Where a parent places a child (TControl::Align): by its bounds, along an edge, or over
/// the whole client area left.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
/// Whether a press starts a drag by itself (dmAutomatic) or the control calls BeginDrag.
enum TDragMode : std::uint8_t { dmManual, dmAutomatic };
/// Dragging or docking (only dragging is acted on).
enum TDragKind : std::uint8_t { dkDrag, dkDock };
/// Where a drag is relative to a target in OnDragOver: entering, leaving, moving over it.
enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

class TControl;
class TWinControl;

// ---- drag objects ------------------------------------------------------------------------
/// What a drag carries. A control's DoStartDrag may hand out its own object (derive from
/// TDragObject; the application owns it); when it hands out none, the framework makes a
/// TDragControlObject for the control, frees it at the end, and drop targets then receive
/// the source control itself as Source.
class KIRVA_FRAMEWORK_API TDragObject : public TObject {
public:
  ~TDragObject() override = default;

  ///@{
  /// The control the pointer is over (nullptr over none of ours), the pointer in screen
  /// coordinates, and in the target's client coordinates.
  TControl* DragTarget() const { return FDragTarget; }
  TPoint DragPos() const { return FDragPos; }
  TPoint DragTargetPos() const { return FDragTargetPos; }
  ///@}
  /// Whether the drag ended with a drop asked for (the button released, EndDrag(true)),
  /// accepted or not; false while it runs.
  bool Dropped() const { return FDropped; }
  /// Set once the drag is ending (dropped or cancelled), for the handlers that hear of it.
  bool Cancelling() const { return FCancelling; }

  /// The cursor over a target that accepts (Accepted) or refuses the drop.
  virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
  /// Called once when the drag ends: Target is where it was dropped (nullptr when it was
  /// cancelled or refused), X and Y the point in the target's client coordinates.
  virtual void Finished(TObject* Target, int X, int Y, bool Accepted);

private:
  friend class TDragManager;
  TControl* FDragTarget = nullptr;
  TPoint FDragPos;
  TPoint FDragTargetPos;
  bool FDropped = false;
  bool FCancelling = false;
};

/// The drag of a control: it ends in the control's DoEndDrag.
class KIRVA_FRAMEWORK_API TDragControlObject : public TDragObject {
public:
  /// The drag of AControl, which must outlive it.
  explicit TDragControlObject(TControl* AControl) : FControl(AControl) {}
  /// The control being dragged.
  TControl* Control() const { return FControl; }
  /// The control's DragCursor where the drop is accepted, crNoDrop elsewhere.
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;
  /// Calls the control's DoEndDrag(Target, X, Y).
  void Finished(TObject* Target, int X, int Y, bool Accepted) override;

private:
  TControl* FControl;
};

// ---- events ------------------------------------------------------------------------------
///@{
/// The controls' event types (see the events of TControl and TWinControl that use them).
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, TKey& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
///@}
/// What becomes of a top-level window the user asked to close.
enum TCloseAction : std::uint8_t {
  caNone,  ///< stays open
  caHide,  ///< hidden (Visible false); the control and its window live on
  caFree   ///< the control is deleted when the handler returns: only for one made with new
};
///@{
/// More event types of the controls (OnClose, OnDragOver, OnDragDrop, OnEndDrag,
/// OnStartDrag).
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
///@}

// ---- TControl ----------------------------------------------------------------------------
/// Only windowed controls (TWinControl) receive input and paint; TControl holds what every
/// control has. Sizes are pixels at CurrentPPI.
class KIRVA_FRAMEWORK_API TControl : public TComponent {
public:
  /// A visible, enabled control without parent, at (0, 0) with no size; owned by AOwner.
  explicit TControl(TComponent* AOwner = nullptr);
  /// Ends a drag it is part of and leaves its parent.
  ~TControl() override;

  ///@{
  /// The windowed control this one is placed in (nullptr: none, a top-level window).
  /// Setting it leaves the old parent and joins the new one at the end of its children;
  /// EInvalidOperation "A control cannot have itself as its parent" when Value is this
  /// control or lies inside it.
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* Value);
  ///@}

  // ---- bounds
  ///@{
  /// The bounds, in the parent's client coordinates (a control without parent: screen
  /// coordinates); each setter goes through SetBounds.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  ///@}
  /// The largest width or height a control takes: what window systems allow (Qt's limit).
  /// Geometry built on a control's size (headers, rows, columns) then stays within an int.
  static constexpr int MaxExtent = 16777215;
  /// Negative sizes become 0, larger ones than MaxExtent become MaxExtent. A change of size
  /// calls Resize (not while loading).
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  ///@{
  /// The bounds as one rectangle.
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  ///@}
  /// (0, 0, client width, client height): inside the frame for windowed controls.
  virtual TRect ClientRect() const;
  ///@{
  /// The client area's size; setting it sizes the control so that the client area gets it
  /// (the frame added).
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  ///@}
  /// The screen point of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  ///@{
  /// A client point in screen coordinates, and back.
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;
  ///@}
  ///@{
  /// Where the parent places the control (alNone by default: where its bounds say);
  /// a change realigns the parent's children.
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  ///@}

  // ---- state
  ///@{
  /// Whether the control shows (true by default); a change calls VisibleChanged and
  /// realigns the parent. A windowed control that is hidden gives up the focus.
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  ///@}
  /// SetVisible(true).
  void Show() { SetVisible(true); }
  /// SetVisible(false).
  void Hide() { SetVisible(false); }
  /// Visible and every parent visible (and, for a windowed control, its window exists).
  virtual bool Showing() const;
  ///@{
  /// Whether the control takes input (true by default); a change calls EnabledChanged. A
  /// windowed control that is disabled gives up the focus.
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  ///@}
  ///@{
  /// The background colour (clWindow by default); setting it ends ParentColor, and a
  /// change calls ColorChanged.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// Whether the control takes its parent's colour (false by default); turning it on
  /// takes the colour at once.
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  ///@}
  ///@{
  /// The control's font, owned by the control and never replaced: SetFont copies
  /// (Assign), which ends ParentFont.
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  ///@}
  ///@{
  /// Whether the control takes its parent's font and follows its changes (true by
  /// default); any change of the control's own font ends it.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  ///@}
  ///@{
  /// The pointer's shape over the control (crDefault by default).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  ///@}
  ///@{
  /// The pointer's shape while this control is dragged over a target that accepts it
  /// (crDrag by default).
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  ///@}
  ///@{
  /// dmAutomatic starts a drag on every left press (outside a designer); dmManual, the
  /// default, leaves it to BeginDrag.
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  ///@}
  ///@{
  /// Kept for forms that store it; only dkDrag (the default) is acted on.
  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  ///@}
  ///@{
  /// The control's text (UTF-8), under either name; a change calls TextChanged.
  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& Value) { SetText(Value); }
  const std::string& Text() const { return FText; }
  virtual void SetText(const std::string& Value);
  ///@}
  ///@{
  /// A tip text of the application's, kept for it; the framework shows no hint by itself.
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  ///@}
  ///@{
  /// Which standard behaviours the control has (capture on press, click and double-click
  /// events, opaque painting…); set by the control class.
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  ///@}
  ///@{
  /// What is going on in the control right now (a left press held, a click under way…).
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }
  ///@}

  // ---- resolution
  /// The resolution the control's pixel sizes are meant for: 96, the resolution every
  /// default and every size set before the control shows is given in, until its window
  /// shows at another (TWindowBackend::WindowPixelsPerInch) or moves to one. Fonts carry
  /// their own resolution (TFont::PixelsPerInch).
  int CurrentPPI() const { return FCurrentPPI; }
  /// Scales the control, and a windowed control's children, from CurrentPPI to NewPPI
  /// (ChangeScale(NewPPI, CurrentPPI)); nothing when they are equal or NewPPI is not
  /// positive.
  void ScaleForPPI(int NewPPI);

  // ---- painting
  /// Schedules a repaint of the whole client area; nothing without a window.
  virtual void Invalidate();
  /// Client coordinates.
  virtual void InvalidateRect(const TRect& R);
  /// Paints what is pending now.
  virtual void Update();
  /// Invalidate, then Update.
  virtual void Repaint();
  /// Repaint.
  void Refresh() { Repaint(); }

  // ---- mouse
  ///@{
  /// While set, every mouse event goes to this control wherever the pointer is; only a
  /// windowed control takes the capture (setting it makes the window).
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);
  ///@}

  // ---- drag and drop
  /// Starts a drag from this control. Immediate starts it at once; otherwise it starts
  /// when the pointer has moved Threshold pixels (negative: the mouse's DragThreshold) with
  /// the button held, and a release before that ends it without a drop. DoStartDrag runs
  /// now either way, DoEndDrag when it ends. A press being handled is ended first: the
  /// control receives its MouseUp (no Click). Ignored while another drag runs.
  void BeginDrag(bool Immediate, int Threshold = -1);
  /// Whether a drag from this control runs (pending or started).
  bool Dragging() const;
  /// Ends this control's drag: with a drop on the target under the pointer when Drop and
  /// the target accepts, else cancelled.
  void EndDrag(bool Drop);

  // ---- events
  /// A left press on the control released inside its client area.
  TNotifyEvent OnClick;
  /// The second press of a double click (with csDoubleClicks).
  TNotifyEvent OnDblClick;
  ///@{
  /// A button pressed, the pointer moved, a button released; X and Y in client
  /// coordinates, Shift with the buttons down (a press's own button included).
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  ///@}
  /// The wheel turned (WheelDelta 120 per notch, positive away from the user, MousePos in
  /// screen coordinates); setting Handled stops the per-notch events and the parents.
  TMouseWheelEvent OnMouseWheel;
  ///@{
  /// One whole notch toward (Down) or away from (Up) the user, when OnMouseWheel did not
  /// handle the turn; setting Handled stops the parents.
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  ///@}
  ///@{
  /// The pointer entered or left the control's window.
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  ///@}
  /// The control's size changed (not while loading).
  TNotifyEvent OnResize;
  /// A drag is over the control (State: entering, moving, leaving); Source is the drag
  /// object, or the source control for a plain control drag; Accept starts true and says
  /// whether a drop here is taken.
  TDragOverEvent OnDragOver;
  /// Source was dropped on the control at client point (X, Y), after OnDragOver accepted.
  TDragDropEvent OnDragDrop;
  /// A drag from this control ended: Target is where it was dropped (nullptr when
  /// cancelled or refused), X and Y the point in the target's client coordinates.
  TEndDragEvent OnEndDrag;
  /// A drag from this control starts; the handler may hand out its own drag object (the
  /// handler keeps it), else the framework makes one.
  TStartDragEvent OnStartDrag;

protected:
  friend class TWindowDispatch;
  friend class TDragManager;
  friend class TDragControlObject;
  friend class TWinControl;

  ///@{
  /// Each default fires the event of the same name.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  ///@}
  /// OnMouseWheel, then one DoMouseWheelDown / DoMouseWheelUp per whole notch (deltas are
  /// accumulated); true when handled. MousePos is in screen coordinates.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  ///@{
  /// Fire OnMouseWheelDown and OnMouseWheelUp; true when the handler set Handled.
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  ///@}
  ///@{
  /// Fire OnMouseEnter and OnMouseLeave.
  virtual void MouseEnter();
  virtual void MouseLeave();
  ///@}
  /// The size changed.
  virtual void Resize();
  /// The font changed (also when it follows the parent's): repaints.
  virtual void FontChanged();
  /// Enabled changed: repaints.
  virtual void EnabledChanged();
  /// Color changed (also when it follows the parent's): repaints.
  virtual void ColorChanged();
  /// Visible changed; nothing here (a windowed control shows or hides its window).
  virtual void VisibleChanged();
  /// The text changed: repaints.
  virtual void TextChanged();
  /// The cursor to show at client point (X, Y); Cursor() by default.
  virtual TCursor CursorAt(int X, int Y);
  ///@{
  /// The parent's font or colour changed; followed when ParentFont / ParentColor.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  ///@}

  /// Fires OnStartDrag, which may hand out a drag object.
  virtual void DoStartDrag(TDragObject*& DragObject);
  /// Accept := false; when OnDragOver is assigned, Accept := true and the handler decides.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  /// Fires OnDragDrop.
  virtual void DragDrop(TObject* Source, int X, int Y);
  /// Fires OnEndDrag.
  virtual void DoEndDrag(TObject* Target, int X, int Y);

  /// Loading ended: the control takes its parent's font and colour where it follows them.
  void Loaded() override;
  /// Puts bounds into effect on the window (windowed controls).
  virtual void BoundsChanged() {}
  /// Scales what the control sizes in pixels from D to M pixels per inch (the new and the
  /// old resolution). The default brings the font (unless ParentFont) to M pixels per inch
  /// and, in a parent of the framework, scales the bounds; the window's own place in a
  /// window of the platform is the platform's. A control with pixel sizes of its own
  /// scales them too and calls this.
  virtual void ChangeScale(int M, int D);
  /// Whether this control has the csDesigning state.
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  /// Whether the window is shown: Visible, or being designed without csNoDesignVisible.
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
  int FCurrentPPI = 96;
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
/// A control with a window of the backend: children, focus, keys. The window is made on
/// demand (Handle, HandleNeeded) and its input reaches the virtual hooks through
/// TWindowDispatch.
class KIRVA_FRAMEWORK_API TWinControl : public TControl {
public:
  /// A control without window yet, owned by AOwner.
  explicit TWinControl(TComponent* AOwner = nullptr);
  /// Destroys its child controls (as their parent), then its window.
  ~TWinControl() override;

  /// The number of child controls, in the order they joined (the tab order of the
  /// windowed ones).
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;  ///< EListError outside 0..Count-1
  ///@{
  /// Sets AControl's parent to this / to none. A windowed child that leaves loses its
  /// window, and the focus when it or a child of it has it; a child of another parent is
  /// left alone by RemoveControl.
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  ///@}
  /// AControl is this control or lies inside it.
  bool ContainsControl(const TControl* AControl) const;

  // ---- the window
  ///@{
  /// The window, created on demand (with the parents' windows first): Handle makes it when
  /// needed and returns it, HandleNeeded only makes it, HandleAllocated says whether it
  /// exists. Making the window of a control being destroyed raises EInvalidOperation
  /// "Control '<Name>' is being destroyed".
  TWindowHandle Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded();
  ///@}
  /// Destroys the window, which the next HandleNeeded creates again (with new
  /// CreateParams); the children's windows go and come with it.
  void DestroyHandle();
  /// Destroys and creates the window again so that changed style bits apply; focus stays.
  void RecreateWnd();
  /// The frame width on every side, from CreateParams.
  int FrameWidth() const;
  /// The window's area inside its frame.
  TRect ClientRect() const override;
  /// The screen point of the client area's top-left corner, inside the frame.
  TPoint ClientOrigin() const override;
  /// Shown up to the top-level window, with the window made.
  bool Showing() const override;

  // ---- focus
  /// Gives this control the input focus, making its window; EInvalidOperation "Cannot
  /// focus a disabled or invisible window" when it cannot take it (CanFocus).
  virtual void SetFocus();
  /// Whether this control's window has the input focus.
  bool Focused() const;
  /// Enabled and visible up to the top-level window.
  virtual bool CanFocus() const;
  ///@{
  /// Whether Tab stops at this control (false by default).
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  ///@}
  ///@{
  /// The control's place among its parent's windowed children, which Tab follows; -1
  /// without a parent. Setting it moves the control to that place (past the end: last);
  /// without a parent nothing happens.
  int TabOrder() const;
  void SetTabOrder(int Value);
  ///@}
  /// Moves the focus to the next (or previous) tab stop inside this control after
  /// CurControl.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  /// The windowed control inside this one that follows (or precedes) CurControl in tab
  /// order, going round: every descendant, depth first, that can take the focus, with
  /// TabStop when CheckTabStop and a direct child when CheckParent; nullptr when none.
  /// A CurControl not inside starts the search at the first (or last) control.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent) const;

  ///@{
  /// The sunken three-dimensional look (true by default), which decides the frame of
  /// controls that have one; setting it ends ParentCtl3D.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  ///@}
  ///@{
  /// Whether the control takes its parent's Ctl3D (true by default); turning it on takes
  /// the parent's at once.
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);
  ///@}

  /// As TControl::SetBounds; the window follows (BoundsChanged).
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  /// As TControl::SetVisible; hiding moves the focus out of the control to a parent.
  void SetVisible(bool Value) override;
  /// As TControl::SetEnabled; disabling moves the focus out of the control to a parent.
  void SetEnabled(bool Value) override;
  /// As TControl::SetText; the window shows the new text.
  void SetText(const std::string& Value) override;
  /// Marks the whole client area for repainting; nothing without a window.
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  void Update() override;
  /// Aligns the children with an Align other than alNone inside the client area.
  void Realign();

  /// The child whose bounds hold client point P (the topmost one), or nullptr.
  TControl* ControlAtPos(const TPoint& P, bool AllowDisabled) const;

  /// What the control tells assistive technology about itself, or nullptr (the backend then
  /// describes the window alone). The control owns it; a backend asks again after aeReset.
  virtual TAccessible* Accessible() { return nullptr; }

  ///@{
  /// The control got (OnEnter) or lost (OnExit) the input focus.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  ///@}
  /// A key went down while the control has the focus (Key a virtual key code); setting Key
  /// to 0 consumes it.
  TKeyEvent OnKeyDown;
  /// A character was typed (a Unicode code point); setting Key to 0 consumes it.
  TKeyPressEvent OnKeyPress;
  /// A key was released; setting Key to 0 consumes it.
  TKeyEvent OnKeyUp;
  /// The user asked to close this top-level window (the window manager's close button or
  /// key); Action starts as caHide.
  TCloseEvent OnClose;

protected:
  friend class TWindowDispatch;
  friend class TControl;
  friend class TFocusTracker;

  /// The window's description. The default: a child (or a top-level pop-up without
  /// parent), WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_VISIBLE when Visible, WS_DISABLED when
  /// not Enabled, WS_TABSTOP when TabStop; class style CS_VREDRAW | CS_HREDRAW, plus
  /// CS_DBLCLKS with csDoubleClicks.
  virtual void CreateParams(TCreateParams& Params);
  /// Creates the window from CreateParams, then the children's windows.
  virtual void CreateWnd();
  /// Destroys the window (children first, through DestroyHandle).
  virtual void DestroyWnd();

  /// Paints the window: the default fills UpdateRect with Color.
  virtual void PaintWindow(TCanvasDevice& Device, const TRect& UpdateRect);

  ///@{
  /// Each default fires the event of the same name.
  virtual void KeyDown(TKey& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void KeyUp(TKey& Key, TShiftState Shift);
  ///@}
  /// Fires OnClose.
  virtual void DoClose(TCloseAction& Action);
  ///@{
  /// Fire OnEnter and OnExit.
  virtual void DoEnter();
  virtual void DoExit();
  ///@}
  /// Whether the control takes Tab itself instead of leaving it to focus navigation.
  virtual bool WantTabs() const { return false; }
  /// Ctl3D changed (own or parent's): the default recreates the window when the frame
  /// depends on it.
  virtual void Ctl3DChanged();
  /// Designer's question whether the control wants the mouse at client point P.
  virtual int DesignHitTest(int X, int Y);
  /// Lays out the aligned children in Rect (the client rectangle).
  virtual void AlignControls(TControl* AControl, TRect& Rect);

  /// The window restyles and repaints; the children that follow the parent's font take it.
  void FontChanged() override;
  /// The window is enabled or disabled and repaints.
  void EnabledChanged() override;
  /// The window restyles and repaints; the children that follow the parent's colour
  /// take it.
  void ColorChanged() override;
  /// Shows or hides the window.
  void VisibleChanged() override;
  /// The window shows the new text and repaints.
  void TextChanged() override;
  /// Moves the window to the bounds.
  void BoundsChanged() override;
  /// The control itself, then its children.
  void ChangeScale(int M, int D) override;

  /// The frame width has to be computed again (style bits changed).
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
  int FHandleFrame = 0;  ///< the frame of the window as it was made
  bool FAligning = false;
};

// ---- TCustomControl ----------------------------------------------------------------------
/// A windowed control that paints itself on its Canvas.
class KIRVA_FRAMEWORK_API TCustomControl : public TWinControl {
public:
  /// A control whose canvas draws with its font, owned by AOwner.
  explicit TCustomControl(TComponent* AOwner = nullptr);
  ~TCustomControl() override;

  /// During Paint: the paint canvas, clipped to the area being painted. Otherwise: a canvas
  /// drawing straight onto the window (inverted feedback) that measures with the control's
  /// font; without a window it only measures.
  TCanvas* Canvas();

protected:
  /// Draws the control on Canvas(); the default does nothing. Unless the control style
  /// has csOpaque, the area being painted is filled with Color first.
  virtual void Paint();
  /// Binds the canvas to Device for the paint and calls Paint.
  void PaintWindow(TCanvasDevice& Device, const TRect& UpdateRect) override;
  /// Lets go of the window's device, then destroys the window.
  void DestroyWnd() override;
  /// The canvas takes the new font, at the control's resolution.
  void FontChanged() override;

private:
  void BindScreenCanvas();
  std::unique_ptr<TCanvas> FCanvas;
  bool FPainting = false;
};

// ---- screen and mouse --------------------------------------------------------------------
/// The screen as the application sees it; one for the process (Screen()).
class KIRVA_FRAMEWORK_API TScreen : public TComponent {
public:
  /// Use Screen() instead.
  TScreen() = default;
  /// The screen's pixels per inch (the graphics backend's).
  int PixelsPerInch() const;
  ///@{
  /// The size of the desktop's work area.
  int Width() const { return DesktopRect().Width(); }
  int Height() const { return DesktopRect().Height(); }
  ///@}
  /// The desktop's work area in screen coordinates.
  TRect DesktopRect() const;
  ///@{
  /// Shown over every control when not crDefault (a busy cursor).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  ///@}
  /// The control with the input focus, or nullptr.
  TWinControl* ActiveControl() const { return FActiveControl; }
  /// Where the pointer is (screen coordinates).
  TPoint CursorPos() const;

private:
  friend class TWindowDispatch;
  friend class TWinControl;
  friend class TFocusTracker;
  TCursor FCursor = crDefault;
  TWinControl* FActiveControl = nullptr;
};

/// The process's screen object.
KIRVA_FRAMEWORK_API TScreen& Screen();

/// The mouse as the application sees it; one for the process (Mouse()).
class KIRVA_FRAMEWORK_API TMouse {
public:
  /// Where the pointer is (screen coordinates).
  TPoint CursorPos() const;
  /// The control holding the capture, or nullptr.
  TControl* Capture() const;
  ///@{
  /// Pixels before a pending drag starts; the platform's value until set (a negative
  /// value goes back to it).
  int DragThreshold() const;
  void SetDragThreshold(int Value) { FDragThreshold = Value < 0 ? -1 : Value; }
  ///@}
  /// Always true: every backend delivers wheel turns.
  bool WheelPresent() const { return true; }

private:
  int FDragThreshold = -1;
};

/// The process's mouse object.
KIRVA_FRAMEWORK_API TMouse& Mouse();

/// The control whose window is under the screen point (nullptr when none).
KIRVA_FRAMEWORK_API TWinControl* FindVCLWindow(const TPoint& Pos);
/// The control that owns a window (nullptr for 0 or a window that is gone).
KIRVA_FRAMEWORK_API TWinControl* FindControl(TWindowHandle Handle);
///@{
/// The drag in progress anywhere (nullptr when none), and its source control.
KIRVA_FRAMEWORK_API TDragObject* CurrentDragObject();
KIRVA_FRAMEWORK_API TControl* DragControl();
///@}

}  // namespace kirva
