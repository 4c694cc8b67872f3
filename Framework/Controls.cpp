/*
 * Holds the behaviour of a tree of controls and ties its windowed members to the windows of a
 * platform backend. Input and window events enter through TWindowDispatch, which filters out
 * controls that cannot receive them, lets a running drag take mouse and keyboard first, and then
 * calls the control's own methods, which fire the event handlers. Property changes go the other
 * way: a setter stores the value, calls a ...Changed method, and that tells the window, if there
 * is one, and the children that follow their parent. Windows are made on demand, parents before
 * children, and found again by handle through a registry. Focus chain and drag are process-wide
 * state holding raw pointers, so destructors must report to both before a control goes. Handlers
 * may move the focus, end a drag or delete controls, and this is why state is usually updated
 * before a handler runs and checked again afterwards.
 */
#include "Framework/Controls.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <unordered_map>
#include <utility>

#include "Framework/Forms.h"

namespace kirva {

namespace {

// Clears a flag when the scope ends, also on an exception.
class TFlagGuard {
public:
  // The end of the scope writes false, not the former value, so a nested guard on the same flag
  // would clear it too early. Changed and Realign therefore test their flag and return before they
  // make a guard.
  explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
};

// Null gives false, so a false result does not mean that there is a control to work with.
bool IsDestroying(const TComponent* C) {
  return C && C->ComponentState().Contains(csDestroying);
}

}  // namespace

// ---- focus bookkeeping -------------------------------------------------------------------
// The controls that have been told they were entered (DoEnter without DoExit yet), from the
// outermost to the focused one. When the focus moves, the controls that do not contain the
// new focus are exited from the inside out and the ones on the way down to it entered from
// the outside in, as a form does with its active control: a control whose child takes the
// focus is not exited, and is not entered again when the focus comes back from the child.
// A top-level window is in the chain only when it has the focus itself. Handlers that move
// the focus again while they are told make the last move win.
class TFocusTracker {
public:
  // Never destroyed: controls that live until the process ends may still report to it.
  static TFocusTracker& Get() {
    static auto* T = new TFocusTracker;
    return *T;
  }

  // The innermost control told it was entered.
  TWinControl* Told() const { return FEntered.empty() ? nullptr : FEntered.back(); }

  // Takes one focus report and loops until no handler has moved the focus again. Take panel P
  // holding A and B, with A focused, so that the chain is P, A. A report for B pops and exits A,
  // keeps P because it contains B, and then enters B alone. A call made from inside a handler just
  // stores its target and returns; the outer call picks it up through TakePending.
  void Changed(TWinControl* NewFocus) {
    if (FSuppress) return;
    if (FBusy) {
      FPending = NewFocus;
      FHasPending = true;
      return;
    }
    TFlagGuard Guard(FBusy);
    // A move left over from a handler that failed is forgotten.
    FHasPending = false;
    FPending = nullptr;
    TWinControl* Target = NewFocus;
    for (;;) {
      // A dying target counts as no focus at all. ContainsControl is false for null, so the loop
      // below then exits the whole chain.
      if (Target && IsDestroying(Target)) Target = nullptr;
      Screen().FActiveControl = Target;
      bool Restart = false;
      // Out of what does not hold the new focus.
      while (!FEntered.empty() && !FEntered.back()->ContainsControl(Target)) {
        TWinControl* Old = FEntered.back();
        // Popped before the handler runs, so that a handler which moves the focus or deletes the
        // control finds a chain that no longer holds it.
        FEntered.pop_back();
        Old->DoExit();
        if (TakePending(Target)) {
          Restart = true;
          break;
        }
      }
      if (Restart) continue;
      // Down into it.
      std::vector<TWinControl*> Path;
      // After the exits the last entry contains the target, or the chain is empty. The walk up
      // from the target stops at that entry. If the entry is the target itself, the path stays
      // empty and nothing is entered twice.
      TWinControl* Holder = FEntered.empty() ? nullptr : FEntered.back();
      for (TWinControl* C = Target; C && C != Holder; C = C->Parent()) {
        if (C != Target && !C->Parent()) break;  // a top-level window only as the focus itself
        Path.push_back(C);
      }
      for (auto It = Path.rbegin(); It != Path.rend(); ++It) {
        // Pushed before DoEnter, so that if the handler moves the focus elsewhere, the restarted
        // loop sees this control as entered and exits it properly.
        FEntered.push_back(*It);
        (*It)->DoEnter();
        if (TakePending(Target)) {
          Restart = true;
          break;
        }
      }
      if (!Restart) break;
    }
  }

  // A control (or an ancestor) is going away: forget it and what it holds without telling.
  void Forget(const TWinControl* Control) {
    // The chain is nested, each entry inside the one before, so everything after the first entry
    // held by Control is held by it too and one cut is enough. With P, A, E in the chain,
    // forgetting A leaves P.
    for (std::size_t I = 0; I < FEntered.size(); ++I) {
      if (Control->ContainsControl(FEntered[I])) {
        FEntered.resize(I);
        break;
      }
    }
    if (Screen().FActiveControl && Control->ContainsControl(Screen().FActiveControl))
      Screen().FActiveControl = nullptr;
    // FHasPending stays set on purpose of the loop in Changed: it still restarts, now towards no
    // focus, instead of carrying on to the target it had before.
    if (FHasPending && FPending && Control->ContainsControl(FPending)) FPending = nullptr;
  }

  // Set by RecreateWnd while a window is destroyed and made again, so that the focus reports on
  // the way leave the chain untouched. RecreateWnd puts back the former value, not false, so an
  // inner recreation does not lift an outer one.
  bool FSuppress = false;

private:
  bool TakePending(TWinControl*& Target) {
    if (!FHasPending) return false;
    FHasPending = false;
    Target = FPending;
    FPending = nullptr;
    return true;
  }

  std::vector<TWinControl*> FEntered;
  TWinControl* FPending = nullptr;
  // Needed beside FPending because null is a real pending target, meaning that no control has the
  // focus.
  bool FHasPending = false;
  bool FBusy = false;
};

// The control whose window has the input focus.
TWinControl* FocusedWindowControl();

// ---- the drag manager --------------------------------------------------------------------
// One drag at a time, as on the desktop platform: the source control, its drag object, the
// start point and threshold, and whether the pointer has gone far enough to make it real.
class TDragManager {
public:
  static TDragManager& Get() {
    static auto* M = new TDragManager;
    return *M;
  }

  TControl* Source() const { return FSource; }
  TDragObject* Object() const { return FObject; }
  bool InProgress() const { return FObject != nullptr; }
  bool Active() const { return FActive; }
  TCursor Cursor() const { return FCursor; }

  // Prepares a drag but does not make it active unless Immediate is set; otherwise DragTo does so
  // once the pointer has moved far enough. The object is stored after the start handler has
  // returned, so InProgress is still false while that handler runs.
  void Begin(TControl* Control, bool Immediate, int Threshold) {
    // FSource alone is not enough: a start handler that ends its own drag clears it, and a further
    // Begin from the same handler would then slip through. FStarting keeps that out.
    if (FSource || FStarting) return;
    FStarting = true;
    FSource = Control;
    TDragObject* Obj = nullptr;
    try {
      Control->DoStartDrag(Obj);
    } catch (...) {
      FSource = nullptr;
      FStarting = false;
      throw;
    }
    FStarting = false;
    // The handler may have ended the drag or destroyed the control.
    if (FSource != Control) return;
    // An object supplied by the start handler stays the handler's to free. One made here is
    // deleted by Done, or by Forget when the source is destroyed.
    FOwnsObject = Obj == nullptr;
    if (!Obj) Obj = new TDragControlObject(Control);
    FObject = Obj;
    // A handler may hand in an object from an earlier drag. Done left FCancelling set on it, and
    // with that still true DragTo and Done would both return without doing anything.
    FObject->FDragTarget = nullptr;
    FObject->FDropped = false;
    FObject->FCancelling = false;
    FStartPos = WindowBackend().CursorPos();
    FObject->FDragPos = FStartPos;
    FThreshold = Threshold;
    FActive = false;
    FCursor = crDefault;
    // Capture belongs to a window. For a source without one FCaptureHandle stays 0, and the later
    // cursor and release steps are skipped.
    if (auto* W = dynamic_cast<TWinControl*>(Control)) {
      FCaptureHandle = W->Handle();
      WindowBackend().SetCapture(FCaptureHandle);
    }
    if (Immediate) {
      FActive = true;
      DragTo(FStartPos);
    }
  }

  void DragTo(const TPoint& Pos) {
    if (!FObject || FObject->FCancelling) return;
    // The distance between two screen points needs 33 bits.
    const auto Apart = [](std::int32_t A, std::int32_t B) {
      return std::abs(static_cast<std::int64_t>(A) - B);
    };
    // Reaching the threshold on either axis is enough. With a threshold of 5 and a start at
    // 100,100, a move to 104,104 is still a press and 105,100 makes it a drag. Once active the
    // test is skipped, so going back towards the start changes nothing.
    if (!FActive && Apart(FStartPos.X, Pos.X) < FThreshold &&
        Apart(FStartPos.Y, Pos.Y) < FThreshold)
      return;
    FActive = true;
    TControl* Target = FindTarget(Pos);
    if (Target != FObject->FDragTarget) {
      // Sent while FDragPos still holds the previous point, so the old target hears of the leave
      // at the last place reported to it. FObject is tested after each of these calls because the
      // handler may end the drag or destroy the source.
      DoDragOver(dsDragLeave);
      if (!FObject) return;
      FObject->FDragTarget = Target;
      FObject->FDragPos = Pos;
      if (Target) FObject->FDragTargetPos = Target->ScreenToClient(Pos);
      DoDragOver(dsDragEnter);
      if (!FObject) return;
    }
    FObject->FDragPos = Pos;
    if (FObject->FDragTarget) FObject->FDragTargetPos = FObject->FDragTarget->ScreenToClient(Pos);
    bool Accepted = DoDragOver(dsDragMove);
    if (!FObject) return;
    FCursor = FObject->GetDragCursor(Accepted, Pos.X, Pos.Y);
    if (FCaptureHandle) WindowBackend().SetCursor(FCaptureHandle, FCursor);
  }

  // Re-evaluates the target at the last point (a modifier key changed).
  void Refresh() {
    // A drag still below its threshold is left alone: a modifier key re-evaluates a running drag
    // but does not start one.
    if (FObject && FActive) DragTo(FObject->FDragPos);
  }

  // Ends the drag in a fixed order: tell the target of the leave, clear the manager's state,
  // release the capture, drop if accepted, and finally tell the drag object through TFinish. A
  // drag that did not become active has no accepted target, so it finishes with a null target even
  // when Drop is true.
  void Done(bool Drop) {
    if (!FObject) {
      // Begin compares FSource with its control after the handler returns and gives up when they
      // differ.
      if (FStarting) FSource = nullptr;  // ended from its own OnStartDrag
      return;
    }
    // Set a few lines below, before the leave handler runs, so that an EndDrag from inside that
    // handler returns here instead of ending the drag a second time.
    if (FObject->FCancelling) return;
    TDragObject* Obj = FObject;
    Obj->FCancelling = true;
    Obj->FDropped = Drop;
    bool Accepted = false;
    if (FActive && Obj->FDragTarget) {
      // The answer to the leave decides whether the drop happens. The target is asked on a cancel
      // as well, since it must hear that the pointer has gone, but then Drop is false and the
      // answer does not count.
      bool LeaveAccepts = DoDragOver(dsDragLeave);
      Accepted = LeaveAccepts && Drop;
    }
    // The drag is over before its end is announced, so that handlers may start another.
    TControl* Target = Obj->FDragTarget;
    TPoint TargetPos = Obj->FDragTargetPos;
    TControl* Source = FSource;
    const bool OwnsObject = FOwnsObject;
    const TWindowHandle Capture = FCaptureHandle;
    FObject = nullptr;
    FSource = nullptr;
    FActive = false;
    FOwnsObject = false;
    FCaptureHandle = 0;
    FCursor = crDefault;
    // Locals are destroyed in reverse order, so Finish, declared further down, still calls
    // Finished on a live object before this pointer deletes it.
    std::unique_ptr<TDragObject> Owned(OwnsObject ? Obj : nullptr);
    if (Capture) {
      // Released only if this window still has it, because the drag may be ending for the very
      // reason that another window took the mouse. FObject is already null, so a capture-lost
      // event arriving now finds no drag to cancel.
      if (WindowBackend().GetCapture() == Capture) WindowBackend().SetCapture(0);
      if (auto* W = dynamic_cast<TWinControl*>(Source); W && W->HandleAllocated())
        WindowBackend().SetCursor(Capture, W->Cursor());
    }
    if (Target && !Accepted) {
      Target = nullptr;
      TargetPos = TPoint{};
    }
    FDropTarget = Target;
    FEnding = Source;
    // The source hears of the end even when the drop handler fails.
    struct TFinish {
      TDragManager* M;
      TDragObject* Obj;
      TControl*& Target;
      TPoint& TargetPos;
      TControl* Source;
      bool OwnsObject;
      bool Accepted;
      // Destructors are noexcept unless declared otherwise, and here an exception from Finished
      // must reach the caller of Done. When a drop handler's exception is already unwinding, a
      // second one leaving the destructor would terminate the process, so that one is swallowed.
      ~TFinish() noexcept(false) {
        // The drop handler may have destroyed the target or the source.
        if (M->FDropTarget != Target) {
          Target = nullptr;
          TargetPos = TPoint{};
        }
        M->FDropTarget = nullptr;
        const bool SourceGone = M->FEnding != Source;
        M->FEnding = nullptr;
        // The manager's own object reports the end to the source control through FControl, so with
        // the source gone there is nobody to tell. An object from the start handler is told in
        // either case.
        if (OwnsObject && SourceGone) return;
        if (std::uncaught_exceptions() > 0) {
          try {
            Obj->Finished(Target, TargetPos.X, TargetPos.Y, Accepted);
          } catch (...) {
          }
        } else {
          Obj->Finished(Target, TargetPos.X, TargetPos.Y, Accepted);
        }
      }
    };
    TFinish Finish{this, Obj, Target, TargetPos, Source, OwnsObject, Accepted};
    if (Target) Target->DragDrop(SourceFor(Obj, OwnsObject, Source), TargetPos.X, TargetPos.Y);
  }

  // A control is being destroyed: it can be neither source nor target any more.
  void Forget(TControl* Control) {
    if (FDropTarget == Control) FDropTarget = nullptr;
    if (FObject && FObject->FDragTarget == Control) FObject->FDragTarget = nullptr;
    // Destroying the source drops the drag without leave, drop or end events. If the start handler
    // is still running there is no object yet, and clearing FSource is what makes Begin stop
    // before it touches the control again.
    if (FSource == Control) {
      if (FObject) {
        TDragObject* Obj = FObject;
        FObject = nullptr;
        if (FOwnsObject) delete Obj;
      }
      if (FCaptureHandle && WindowBackend().GetCapture() == FCaptureHandle)
        WindowBackend().SetCapture(0);
      FSource = nullptr;
      FActive = false;
      FOwnsObject = false;
      FCaptureHandle = 0;
    }
    if (FEnding == Control) FEnding = nullptr;
  }

private:
  // Drag handlers see the source control itself when the manager made the object, and the start
  // handler's own object otherwise, since that one may carry data.
  static TObject* SourceFor(TDragObject* Obj, bool OwnsObject, TControl* Source) {
    if (OwnsObject) return Source;
    return Obj;
  }

  TControl* FindTarget(const TPoint& Pos) { return WindowBackend().ControlAtPos(Pos); }

  bool DoDragOver(TDragState State) {
    if (!FObject || !FObject->FDragTarget) return false;
    TControl* Target = FObject->FDragTarget;
    TPoint P = Target->ScreenToClient(FObject->FDragPos);
    bool Accept = true;
    Target->DragOver(SourceFor(FObject, FOwnsObject, FSource), P.X, P.Y, State, Accept);
    return Accept;
  }

  TControl* FSource = nullptr;
  TDragObject* FObject = nullptr;
  bool FOwnsObject = false;
  bool FStarting = false;
  bool FActive = false;
  TPoint FStartPos;
  int FThreshold = 5;
  TWindowHandle FCaptureHandle = 0;
  TCursor FCursor = crDefault;
  // This and FEnding are set while Done runs the drop and end handlers. Forget clears them when
  // such a control is destroyed, and TFinish detects that by comparing them with its own copies,
  // without touching the control.
  TControl* FDropTarget = nullptr;
  TControl* FEnding = nullptr;
};

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) {
  return Accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject*, int, int, bool) {}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int) {
  return Accepted ? FControl->DragCursor() : crNoDrop;
}

void TDragControlObject::Finished(TObject* Target, int X, int Y, bool) {
  FControl->DoEndDrag(Target, X, Y);
}

TDragObject* CurrentDragObject() { return TDragManager::Get().Object(); }
TControl* DragControl() { return TDragManager::Get().Source(); }

// ---- TControl ----------------------------------------------------------------------------
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = [this](TObject*) { FontChangeHandler(); };
}

TControl::~TControl() {
  Destroying();
  TDragManager::Get().Forget(this);
  // The lambda holds this, so it is cut off before the members go; a late font change must not
  // call into a half-destroyed control.
  FFont->OnChange = nullptr;
  // In this destructor the object is no more than a TControl, so the dynamic_cast in RemoveControl
  // gives null and its focus and window steps are skipped. TWinControl's destructor has done them
  // already.
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  // Refuses the control itself and anything below it. A loop in the parent chain would make the
  // walks over Parent, such as the one in ContainsControl, run forever.
  if (Value == this || (Value && dynamic_cast<TWinControl*>(this) &&
                        static_cast<TWinControl*>(this)->ContainsControl(Value)))
    throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (Value) Value->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::clamp(AWidth, 0, MaxExtent);
  AHeight = std::clamp(AHeight, 0, MaxExtent);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool Sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged();
  // An aligned control that is moved directly is put back in its place by its parent. When the
  // call comes from the parent's own AlignControls, FAligning is set and Realign returns at once,
  // which ends the recursion.
  if (FParent && FAlign != alNone) FParent->Realign();
  if (Sized) {
    if (auto* W = dynamic_cast<TWinControl*>(this)) W->Realign();
    if (!ComponentState().Contains(csLoading)) Resize();
  }
}

TRect TControl::ClientRect() const { return {0, 0, FWidth, FHeight}; }

// Adds what the frame takes at present. With a width of 100 and a client width of 96, asking for
// 200 sets a width of 204.
void TControl::SetClientWidth(int Value) {
  SetWidth(Value + (FWidth - ClientWidth()));
}

void TControl::SetClientHeight(int Value) {
  SetHeight(Value + (FHeight - ClientHeight()));
}

// Adds up the offsets along the parent chain. A windowed parent answers with its own version,
// which starts from the real window position once it has a window.
TPoint TControl::ClientOrigin() const {
  TPoint P{FLeft, FTop};
  return FParent ? SatAddPoint(P, FParent->ClientOrigin()) : P;
}

TPoint TControl::ClientToScreen(const TPoint& P) const { return SatAddPoint(P, ClientOrigin()); }

TPoint TControl::ScreenToClient(const TPoint& P) const { return SatSubPoint(P, ClientOrigin()); }

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  VisibleChanged();
  if (FParent) FParent->Realign();
}

bool TControl::ShownOnScreen() const {
  // In a designer every control shows, so that it can be picked, unless it asks not to.
  return FVisible || (Designing() && !FControlStyle.Contains(csNoDesignVisible));
}

bool TControl::Showing() const { return ShownOnScreen() && (!FParent || FParent->Showing()); }

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  EnabledChanged();
}

void TControl::SetColor(TColor Value) {
  // Setting a colour explicitly ends the link to the parent's colour even when the value stays the
  // same, so a later change of the parent no longer reaches this control.
  if (Value == FColor) {
    FParentColor = false;
    return;
  }
  FColor = Value;
  FParentColor = false;
  ColorChanged();
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  // The flag has to be set by now, since ParentColorChanged returns when it is false. Switching
  // the link off keeps the current colour.
  if (Value) ParentColorChanged();
}

void TControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  if (auto* W = dynamic_cast<TWinControl*>(this); W && W->HandleAllocated())
    WindowBackend().SetCursor(W->Handle(), Value);
}

void TControl::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  TextChanged();
}

void TControl::Invalidate() {}
void TControl::InvalidateRect(const TRect&) {}
void TControl::Update() {}

void TControl::Repaint() {
  Invalidate();
  Update();
}

bool TControl::MouseCapture() const {
  auto* W = dynamic_cast<const TWinControl*>(this);
  return W && W->HandleAllocated() && WindowBackend().GetCapture() == W->FHandle;
}

void TControl::SetMouseCapture(bool Value) {
  auto* W = dynamic_cast<TWinControl*>(this);
  if (!W) return;
  if (Value) {
    WindowBackend().SetCapture(W->Handle());
  } else if (MouseCapture()) {
    WindowBackend().SetCapture(0);
  }
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  auto& M = TDragManager::Get();
  if (M.Source()) return;
  if (FControlState.Contains(csLButtonDown)) {
    // End the press being handled: the drag takes the mouse from here on.
    FControlState.Exclude(csClicked);
    // Both flags are cleared before MouseUp is called, so a handler that calls BeginDrag again
    // does not end the press twice, and the real release later does not count as a click.
    FControlState.Exclude(csLButtonDown);
    if (MouseCapture()) SetMouseCapture(false);
    TPoint P = ScreenToClient(WindowBackend().CursorPos());
    MouseUp(mbLeft, TShiftState{}, P.X, P.Y);
  }
  // A negative threshold asks for the default of the mouse settings.
  if (Threshold < 0) Threshold = Mouse().DragThreshold();
  M.Begin(this, Immediate, Threshold);
}

bool TControl::Dragging() const { return TDragManager::Get().Source() == this; }

void TControl::EndDrag(bool Drop) {
  if (Dragging()) TDragManager::Get().Done(Drop);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
  if (Handled) return true;
  // Small deltas are summed until they make a whole notch. With WHEEL_DELTA at 120, three deltas
  // of 50 give 50, 100 and 150: the third fires one step up and leaves 30. The result is the
  // answer of the last step fired, and false if no notch was completed.
  FWheelAccumulator += WheelDelta;
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    const bool Down = FWheelAccumulator < 0;
    FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
    Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  }
  return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::FontChanged() { Invalidate(); }
void TControl::EnabledChanged() { Invalidate(); }
void TControl::ColorChanged() { Invalidate(); }
void TControl::VisibleChanged() {}
void TControl::TextChanged() { Invalidate(); }

TCursor TControl::CursorAt(int, int) { return FCursor; }

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  struct TRestore {
    bool& Flag;
    ~TRestore() { Flag = false; }
  } Restore{FFontFromParent};
  // Assign fires OnChange, which leads to FontChangeHandler. Without this flag that would look
  // like a font set by the user and would clear FParentFont, cutting the link after the first
  // inherited change.
  FFontFromParent = true;
  FFont->Assign(FParent->Font());
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  if (FParent->Color() == FColor) return;
  // Written directly, because SetColor would clear FParentColor. ColorChanged then carries the new
  // colour on to the children of a windowed control.
  FColor = FParent->Color();
  ColorChanged();
}

void TControl::FontChangeHandler() {
  if (!FFontFromParent) FParentFont = false;
  FontChanged();
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // A control without an OnDragOver handler refuses drops. With one the answer starts as yes, so
  // the handler has to clear Accept in order to refuse.
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
  }
}

// ---- TWinControl -------------------------------------------------------------------------
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Comes first so that, while the children leave one by one, Realign returns early and
  // HandleNeeded refuses to make a window for a dying control.
  Destroying();
  TDragManager::Get().Forget(this);
  TFocusTracker::Get().Forget(this);
  // Children go first, as their parent frees them; each leaves the list itself.
  while (!FControls.empty()) {
    TControl* C = FControls.back();
    delete C;
  }
  DestroyHandle();
  if (Screen().FActiveControl == this) Screen().FActiveControl = nullptr;
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) ListIndexError(Index);
  return FControls[static_cast<std::size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  if (AControl->FParent) AControl->FParent->RemoveControl(AControl);
  // List and parent are set before the window steps below, because CreateParams reads Parent to
  // choose between a child and a top-level style and to find the parent window.
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    // The style, and with it the frame, depends on having a parent, so the cached width may no
    // longer hold.
    W->FrameChanged();
    if (W->FParentCtl3D && W->FCtl3D != FCtl3D) {
      W->FCtl3D = FCtl3D;
      W->FrameChanged();
    }
    // A window made while it had no parent was a top-level one.
    if (W->HandleAllocated()) W->DestroyHandle();
    // If this control has no window yet, the child gets none either; CreateWnd makes the
    // children's windows along with its own.
    if (HandleAllocated()) W->HandleNeeded();
  }
  AControl->ParentFontChanged();
  AControl->ParentColorChanged();
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl || AControl->FParent != this) return;
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    // Done while the parent link still exists, since MoveFocusAway looks for a new place by
    // walking up from it. A control being destroyed is not given exit events here; Forget drops it
    // from the chain silently.
    if (W->ContainsControl(FocusedWindowControl()) && !IsDestroying(W)) W->MoveFocusAway();
    TFocusTracker::Get().Forget(W);
    W->DestroyHandle();
  }
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  if (AControl->FAlign != alNone && !IsDestroying(this)) Realign();
}

// A control contains itself, and null is contained in nothing. The focus code relies on both.
bool TWinControl::ContainsControl(const TControl* AControl) const {
  for (const TControl* C = AControl; C; C = C->FParent)
    if (C == this) return true;
  return false;
}

TWindowHandle TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (IsDestroying(this)) throw EInvalidOperation("Control '" + Name() + "' is being destroyed");
  // A child window needs its parent's window to exist. Creating the parent also creates its
  // children, so this call may already have made the window wanted here.
  if (FParent) FParent->HandleNeeded();
  if (FHandle) return;  // the parent made it while making its own children
  CreateWnd();
}

namespace {
// Lets FindControl turn the backend's handles into controls. It is allocated once and not freed,
// so controls destroyed during static destruction can still take themselves out.
std::unordered_map<TWindowHandle, TWinControl*>& HandleRegistry() {
  static auto* R = new std::unordered_map<TWindowHandle, TWinControl*>;
  return *R;
}
}  // namespace

TWinControl* FocusedWindowControl() { return FindControl(WindowBackend().GetFocus()); }

TWinControl* FindControl(TWindowHandle Handle) {
  if (!Handle) return nullptr;
  auto& R = HandleRegistry();
  auto It = R.find(Handle);
  return It == R.end() ? nullptr : It->second;
}

void TWinControl::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  FFrameWidth = WindowFrameWidth(Params.Style, Params.ExStyle);
  // Remembers the frame the window was really made with. FFrameWidth is dropped and computed again
  // later, and Ctl3DChanged compares the two to see whether the window must be remade.
  FHandleFrame = FFrameWidth;
  FHandle = WindowBackend().CreateWindow(this, Params);
  HandleRegistry()[FHandle] = this;
  // A copy is walked because making a window may change FControls. A control that has moved to
  // another parent in the meantime is skipped.
  for (TControl* C : std::vector<TControl*>(FControls))
    if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FParent == this) W->HandleNeeded();
}

void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  TWindowHandle H = FHandle;
  // Handle and registry entry go before the window does, so events sent by the backend during the
  // destruction find no control to deliver to.
  FHandle = 0;
  HandleRegistry().erase(H);
  WindowBackend().DestroyWindow(H);
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  auto& Backend = WindowBackend();
  // Focus and capture leave the window before it goes.
  TWindowHandle Focus = Backend.GetFocus();
  // RecreateWnd gives the focus back itself, so its window does not hand it on here. Otherwise a
  // live focused control passes the focus to an ancestor, while a dying one is dropped from the
  // chain without exit events and the focus goes to nobody.
  if (Focus && !FRecreating) {
    TWinControl* Told = FindControl(Focus);
    if (Told && ContainsControl(Told)) {
      if (IsDestroying(Told)) {
        TFocusTracker::Get().Forget(this);
        Backend.SetFocus(0);
      } else {
        MoveFocusAway();
      }
    }
  }
  TWindowHandle Capture = Backend.GetCapture();
  for (TControl* C : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(C)) W->DestroyHandle();
  if (Capture && Capture == FHandle) Backend.SetCapture(0);
  DestroyWnd();
}

// Needed when a style changed that is fixed at creation. Without a window just the cached frame
// width is dropped, and the new style is picked up when the window is first made.
void TWinControl::RecreateWnd() {
  FrameChanged();
  if (!FHandle) return;
  // The focus stays where it was, inside or on this control, without exit and enter.
  TWinControl* HadFocus = FocusedWindowControl();
  if (!ContainsControl(HadFocus)) HadFocus = nullptr;
  auto& Tracker = TFocusTracker::Get();
  TFlagGuard Guard(FRecreating);
  struct TRestore {
    TFocusTracker& T;
    bool Old;
    ~TRestore() { T.FSuppress = Old; }
  } Restore{Tracker, Tracker.FSuppress};
  Tracker.FSuppress = true;
  DestroyHandle();
  HandleNeeded();
  if (HadFocus && HadFocus->HandleAllocated()) WindowBackend().SetFocus(HadFocus->FHandle);
}

void TWinControl::FrameChanged() { FFrameWidth = -1; }

// Computed on demand from the style that CreateParams would give, so the client size is known
// before there is a window. A negative value means not computed; FrameChanged sets it whenever the
// style may have changed.
int TWinControl::FrameWidth() const {
  if (FFrameWidth < 0) {
    TCreateParams Params;
    const_cast<TWinControl*>(this)->CreateParams(Params);
    FFrameWidth = WindowFrameWidth(Params.Style, Params.ExStyle);
  }
  return FFrameWidth;
}

// The frame counts on both sides: with a width of 100 and a frame of 2 the client width is 96. A
// control smaller than its frame gets 0, not a negative size.
TRect TWinControl::ClientRect() const {
  const int F = FrameWidth();
  return {0, 0, std::max(0, Width() - 2 * F), std::max(0, Height() - 2 * F)};
}

// The backend knows where the window really is, so it is asked when there is one. Before that the
// position is worked out from the stored bounds plus the frame.
TPoint TWinControl::ClientOrigin() const {
  if (FHandle) return WindowBackend().ClientToScreen(FHandle, TPoint{0, 0});
  const int F = FrameWidth();
  return SatAddPoint(TControl::ClientOrigin(), TPoint{F, F});
}

bool TWinControl::Showing() const {
  return FHandle != 0 && ShownOnScreen() && (!Parent() || Parent()->Showing());
}

// Besides CreateWnd, the const FrameWidth calls this too, possibly long before a window exists. An
// override should therefore just fill in Params and must not ask for a handle or for the client
// size.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Text();
  Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  Params.Style |= Parent() ? WS_CHILD : WS_POPUP;
  if (ShownOnScreen()) Params.Style |= WS_VISIBLE;
  if (!Enabled()) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  Params.ExStyle = 0;
  Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
  if (ControlStyle().Contains(csDoubleClicks)) Params.WindowClassStyle |= CS_DBLCLKS;
  Params.Bounds = BoundsRect();
  // Calls during construction come before a parent's window may exist.
  Params.WndParent = Parent() && Parent()->HandleAllocated() ? Parent()->FHandle : 0;
  Params.Kind = wkCustom;
}

void TWinControl::PaintWindow(TCanvasDevice& Device, const TRect& UpdateRect) {
  TDeviceState S;
  S.Brush.Color = ColorToRGB(Color());
  S.Clipped = true;
  S.Clip = UpdateRect;
  Device.FillRect(UpdateRect, S);
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  HandleNeeded();
  WindowBackend().SetFocus(FHandle);
}

bool TWinControl::Focused() const {
  return FHandle != 0 && WindowBackend().GetFocus() == FHandle;
}

// One hidden, disabled or dying ancestor rules out the whole branch. SetFocus throws in that case,
// so callers inside the framework ask here first.
bool TWinControl::CanFocus() const {
  if (IsDestroying(this)) return false;
  for (const TWinControl* C = this; C; C = C->Parent())
    if (!C->Visible() || !C->Enabled() || IsDestroying(C)) return false;
  return true;
}

// Gives the focus to the nearest ancestor that can take it, skipping those that cannot. If there
// is none, the focus is cleared.
void TWinControl::MoveFocusAway() {
  for (TWinControl* P = Parent(); P; P = P->Parent()) {
    if (P->CanFocus()) {
      P->SetFocus();
      return;
    }
  }
  WindowBackend().SetFocus(0);
}

void TWinControl::SetTabStop(bool Value) {
  if (Value == FTabStop) return;
  FTabStop = Value;
}

// Not stored but counted: the position among the windowed controls in the parent's list, with
// other siblings left out. Without a parent it is -1.
int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  int Order = 0;
  for (TControl* C : Parent()->FControls) {
    if (C == this) return Order;
    if (dynamic_cast<TWinControl*>(C)) ++Order;
  }
  return -1;
}

// Moves the control within the parent's list. With A, a label, B and C in the list, giving C the
// order 1 takes it out, passes A and the label, and inserts it before B. A value that is not
// reached, too large or negative, puts it last. ControlAtPos reads the same list, so the order
// among overlapping siblings changes as well.
void TWinControl::SetTabOrder(int Value) {
  if (!Parent()) return;
  auto& L = Parent()->FControls;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  // Position among the windowed siblings.
  int Seen = 0;
  auto It = L.begin();
  for (; It != L.end(); ++It) {
    if (!dynamic_cast<TWinControl*>(*It)) continue;
    if (Seen == Value) break;
    ++Seen;
  }
  L.insert(It, this);
}

// Lists a control before its own children and finishes a whole branch before the next sibling,
// which gives the order in which Tab moves.
void TWinControl::CollectTabList(std::vector<TWinControl*>& List) const {
  for (TControl* C : FControls) {
    if (auto* W = dynamic_cast<TWinControl*>(C)) {
      List.push_back(W);
      W->CollectTabList(List);
    }
  }
}

// Searches the whole subtree as a ring, for at most one full round. CurControl itself is not
// returned, so null means that there is no other suitable control.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) const {
  std::vector<TWinControl*> List;
  CollectTabList(List);
  if (List.empty()) return nullptr;
  const int N = static_cast<int>(List.size());
  int Start = -1;
  for (int I = 0; I < N; ++I)
    if (List[static_cast<std::size_t>(I)] == CurControl) Start = I;
  // With an unknown starting control the start is chosen so that the first step lands on the
  // proper end. For four controls, going forward starts at 3 and steps to 0; going backward starts
  // at 0 and steps to 3.
  if (Start < 0) Start = GoForward ? N - 1 : 0;
  int I = Start;
  for (int Step = 0; Step < N; ++Step) {
    I = GoForward ? (I + 1) % N : (I - 1 + N) % N;
    TWinControl* W = List[static_cast<std::size_t>(I)];
    if (W == CurControl) continue;
    if ((!CheckTabStop || W->FTabStop) && (!CheckParent || W->Parent() == this) && W->CanFocus())
      return W;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* Next = FindNextControl(CurControl, GoForward, CheckTabStop, false))
    Next->SetFocus();
}

void TWinControl::SetCtl3D(bool Value) {
  // As with the colour, an explicit setting ends the link to the parent even when the value does
  // not change.
  FParentCtl3D = false;
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  Ctl3DChanged();
}

void TWinControl::SetParentCtl3D(bool Value) {
  if (Value == FParentCtl3D) return;
  FParentCtl3D = Value;
  if (Value && Parent() && Parent()->FCtl3D != FCtl3D) {
    FCtl3D = Parent()->FCtl3D;
    Ctl3DChanged();
  }
}

void TWinControl::Ctl3DChanged() {
  // Dropped first, so that the comparison below uses the frame of the new look and not the cached
  // old one.
  FrameChanged();
  if (FHandle) {
    // A frame that depends on the look needs a new window.
    if (FrameWidth() != FHandleFrame)
      RecreateWnd();
    else
      WindowBackend().WindowStyleChanged(FHandle);
  }
  for (TControl* C : std::vector<TControl*>(FControls)) {
    auto* W = dynamic_cast<TWinControl*>(C);
    // Children with a setting of their own are passed over together with what is below them. The
    // others take the value and repeat this for their own windows and children.
    if (W && W->FParentCtl3D && W->FCtl3D != FCtl3D) {
      W->FCtl3D = FCtl3D;
      W->Ctl3DChanged();
    }
  }
}

int TWinControl::DesignHitTest(int, int) { return 0; }

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::BoundsChanged() {
  if (FHandle) WindowBackend().SetWindowBounds(FHandle, BoundsRect());
}

void TWinControl::SetVisible(bool Value) {
  if (Value == Visible()) return;
  if (!Value && FHandle && ContainsControl(FocusedWindowControl())) {
    TControl::SetVisible(false);
    MoveFocusAway();
    return;
  }
  TControl::SetVisible(Value);
}

void TWinControl::VisibleChanged() {
  if (FHandle) WindowBackend().ShowWindow(FHandle, ShownOnScreen());
}

void TWinControl::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  // Settled before the window is disabled, because disabling it may change what the backend
  // reports as focused.
  const bool LoseFocus = !Value && FHandle && ContainsControl(FocusedWindowControl());
  TControl::SetEnabled(Value);
  if (LoseFocus) MoveFocusAway();
}

void TWinControl::EnabledChanged() {
  if (FHandle) WindowBackend().EnableWindow(FHandle, Enabled());
  Invalidate();
}

void TWinControl::ColorChanged() {
  if (FHandle) WindowBackend().WindowStyleChanged(FHandle);
  Invalidate();
  // Each child decides for itself: ParentColorChanged returns unless the child follows its parent
  // and has a different colour. Windowed children pass the change further down the same way.
  for (TControl* C : std::vector<TControl*>(FControls)) C->ParentColorChanged();
}

void TWinControl::FontChanged() {
  if (FHandle) WindowBackend().WindowStyleChanged(FHandle);
  Invalidate();
  for (TControl* C : std::vector<TControl*>(FControls)) C->ParentFontChanged();
}

void TWinControl::SetText(const std::string& Value) { TControl::SetText(Value); }

void TWinControl::TextChanged() {
  if (FHandle) WindowBackend().SetWindowText(FHandle, Text());
  Invalidate();
}

void TWinControl::Invalidate() {
  if (FHandle) WindowBackend().InvalidateRect(FHandle, ClientRect());
}

void TWinControl::InvalidateRect(const TRect& R) {
  if (!FHandle) return;
  TRect Clipped;
  if (IntersectRect(Clipped, R, ClientRect())) WindowBackend().InvalidateRect(FHandle, Clipped);
}

void TWinControl::Update() {
  if (FHandle) WindowBackend().UpdateWindow(FHandle);
}

void TWinControl::Realign() {
  if (FAligning || IsDestroying(this)) return;
  TFlagGuard Guard(FAligning);
  TRect R = ClientRect();
  AlignControls(nullptr, R);
}

// Each aligned control takes a strip off the rectangle and the next one gets what is left. In an
// area of 100 by 80, a top control 20 high takes 0,0 to 100,20, a left one 30 wide then gets 30 by
// 60 at 0,20, and a client control fills 70 by 60 at 30,20. Within one alignment the list order
// decides, and alNone controls are not moved.
void TWinControl::AlignControls(TControl*, TRect& Rect) {
  for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* C : std::vector<TControl*>(FControls)) {
      if (C->Align() != A || !C->Visible()) continue;
      switch (A) {
        case alTop:
          C->SetBounds(Rect.Left, Rect.Top, Rect.Width(), C->Height());
          Rect.Top += C->Height();
          break;
        case alBottom:
          C->SetBounds(Rect.Left, Rect.Bottom - C->Height(), Rect.Width(), C->Height());
          Rect.Bottom -= C->Height();
          break;
        case alLeft:
          C->SetBounds(Rect.Left, Rect.Top, C->Width(), Rect.Height());
          Rect.Left += C->Width();
          break;
        case alRight:
          C->SetBounds(Rect.Right - C->Width(), Rect.Top, C->Width(), Rect.Height());
          Rect.Right -= C->Width();
          break;
        case alClient:
          C->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
          break;
        case alNone:
          break;
      }
    }
  }
}

// Walks from the end of the list, so of overlapping children the later one is found. P is in this
// control's client coordinates, and just the direct children are looked at.
TControl* TWinControl::ControlAtPos(const TPoint& P, bool AllowDisabled) const {
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
    TControl* C = *It;
    if (C->Visible() && (AllowDisabled || C->Enabled()) && PtInRect(C->BoundsRect(), P))
      return C;
  }
  return nullptr;
}

void TWinControl::KeyDown(TKey& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::KeyUp(TKey& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- TCustomControl ----------------------------------------------------------------------
TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  FCanvas->SetFont(Font());
}

TCustomControl::~TCustomControl() {
  Destroying();
  // Done here while the object is still a TCustomControl, so that its own DestroyWnd runs. Called
  // from the base destructor, the virtual call would end in TWinControl's version and leave the
  // canvas bound.
  DestroyHandle();
  FCanvas->SetDevice(nullptr);
}

// During a paint the canvas stays on the device it was given. Outside one it draws on the window's
// screen device, or has no device if there is no window; asking for the canvas does not create the
// window.
TCanvas* TCustomControl::Canvas() {
  if (!FPainting) BindScreenCanvas();
  return FCanvas.get();
}

void TCustomControl::BindScreenCanvas() {
  TCanvasDevice* Device = HandleAllocated() ? &WindowBackend().ScreenDevice(Handle()) : nullptr;
  if (FCanvas->Device() != Device) FCanvas->SetDevice(Device);
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(TCanvasDevice& Device, const TRect& UpdateRect) {
  // Takes the canvas off the paint device also when Paint throws, since the device is lent for
  // this call and must not be used by later drawing.
  struct TEnd {
    TCustomControl* Self;
    ~TEnd() {
      Self->FPainting = false;
      Self->FCanvas->SetDevice(nullptr);
    }
  };
  FCanvas->SetDevice(&Device);
  FCanvas->SetViewportOrg(0, 0);
  FCanvas->SetClipRect(UpdateRect);
  FPainting = true;
  TEnd End{this};
  // The background is erased first unless the control paints all of itself.
  if (!ControlStyle().Contains(csOpaque)) TWinControl::PaintWindow(Device, UpdateRect);
  Paint();
}

void TCustomControl::DestroyWnd() {
  FCanvas->SetDevice(nullptr);
  TWinControl::DestroyWnd();
}

void TCustomControl::FontChanged() {
  FCanvas->SetFont(Font());
  TWinControl::FontChanged();
}

// ---- the dispatcher ----------------------------------------------------------------------
namespace {

// The minimum for delivering an event: a control that exists, is not being destroyed and has a
// window. Painting and mouse enter or leave need no more, so disabled controls get them too.
bool Receives(const TWinControl* C) {
  return C && !IsDestroying(C) && C->HandleAllocated();
}

// Hears that a component went while a handler ran, so that the caller stops touching it.
class TFreeWatch : public TComponent {
public:
  explicit TFreeWatch(TComponent* Watched) : FWatched(Watched) { FreeNotification(Watched); }
  ~TFreeWatch() override {
    // Once the watched component has gone the pointer is null, and there is nothing left to sign
    // off from.
    if (FWatched) RemoveFreeNotification(FWatched);
  }
  bool Gone() const { return FWatched == nullptr; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
  }

private:
  TComponent* FWatched;
};

// The character that follows a key the framework took itself (Tab moving the focus, a key
// during a drag) is dropped, so that it reaches neither the old control nor the new one.
bool GDropNextChar = false;

// For keys and buttons the control and all its ancestors must be enabled as well.
bool ReceivesInput(const TWinControl* C) {
  if (!Receives(C)) return false;
  for (const TWinControl* P = C; P; P = P->Parent())
    if (!P->Enabled()) return false;
  return true;
}

TShiftState ButtonShift(TMouseButton Button) {
  switch (Button) {
    case mbLeft:
      return {ssLeft};
    case mbRight:
      return {ssRight};
    case mbMiddle:
      return {ssMiddle};
  }
  return {};
}

}  // namespace

void TWindowDispatch::Paint(TWinControl* Control, TCanvasDevice& Device, const TRect& UpdateRect) {
  if (!Receives(Control)) return;
  Control->PaintWindow(Device, UpdateRect);
}

void TWindowDispatch::MouseDown(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                                const TPoint& Pos) {
  auto& Drag = TDragManager::Get();
  if (Drag.InProgress()) return;  // the drag has the mouse
  if (!ReceivesInput(Control)) return;
  Shift = Shift + ButtonShift(Button);
  // The press starts a possible drag and is not reported as a mouse down. If the button is
  // released before the threshold is reached, MouseUp finds this drag and ends it without a drop
  // and without a click.
  if (Button == mbLeft && Control->DragMode() == dmAutomatic && !Control->Designing()) {
    Control->BeginDrag(false);
    return;
  }
  // Set before the control's MouseDown runs, so that a handler calling BeginDrag is recognised as
  // being inside a press and the press is closed first. csClicked arms the click that MouseUp
  // fires.
  if (Button == mbLeft) Control->FControlState.Include(csLButtonDown);
  if (Control->ControlStyle().Contains(csCaptureMouse)) Control->SetMouseCapture(true);
  if (Button == mbLeft && Control->ControlStyle().Contains(csClickEvents))
    Control->FControlState.Include(csClicked);
  Control->MouseDown(Button, Shift, Pos.X, Pos.Y);
}

void TWindowDispatch::DblClick(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                               const TPoint& Pos) {
  if (!ReceivesInput(Control)) return;
  // A control that does not want double clicks gets the second press as an ordinary one, so two
  // quick clicks give it two click events.
  if (!Control->ControlStyle().Contains(csDoubleClicks)) {
    MouseDown(Control, Button, Shift, Pos);
    return;
  }
  if (TDragManager::Get().InProgress()) return;
  Shift = Shift + ButtonShift(Button);
  if (Button == mbLeft) Control->FControlState.Include(csLButtonDown);
  if (Control->ControlStyle().Contains(csCaptureMouse)) Control->SetMouseCapture(true);
  // csClicked is not set for this press, so the release that follows brings no further Click.
  if (Button == mbLeft && Control->ControlStyle().Contains(csClickEvents)) Control->DblClick();
  if (IsDestroying(Control)) return;
  Control->MouseDown(Button, Shift + TShiftState{ssDouble}, Pos.X, Pos.Y);
}

void TWindowDispatch::MouseMove(TWinControl* Control, TShiftState Shift, const TPoint& Pos) {
  auto& Drag = TDragManager::Get();
  if (Drag.InProgress()) {
    // The manager works in screen coordinates because the target may be any window, not just the
    // one that got the event.
    if (Receives(Control)) Drag.DragTo(Control->ClientToScreen(Pos));
    return;
  }
  if (!ReceivesInput(Control)) return;
  Control->MouseMove(Shift, Pos.X, Pos.Y);
}

void TWindowDispatch::MouseUp(TWinControl* Control, TMouseButton Button, TShiftState Shift,
                              const TPoint& Pos) {
  auto& Drag = TDragManager::Get();
  if (Drag.InProgress()) {
    Drag.Done(true);  // on the target of the last move
    return;
  }
  if (!ReceivesInput(Control)) return;
  if (Control->ControlStyle().Contains(csCaptureMouse)) Control->SetMouseCapture(false);
  if (Button == mbLeft) {
    Control->FControlState.Exclude(csLButtonDown);
    // A click needs the press to have started on this control and the release to be inside its
    // client area; letting go outside gives up the click. The flag is cleared before the handler
    // runs, and Click comes before the MouseUp event.
    if (Control->FControlState.Contains(csClicked)) {
      Control->FControlState.Exclude(csClicked);
      if (PtInRect(Control->ClientRect(), Pos)) Control->Click();
      if (IsDestroying(Control)) return;
    }
  }
  Control->MouseUp(Button, Shift, Pos.X, Pos.Y);
}

void TWindowDispatch::MouseWheel(TWinControl* Control, TShiftState Shift, int WheelDelta,
                                 const TPoint& ScreenPos) {
  if (TDragManager::Get().InProgress()) return;
  for (TWinControl* C = Control; C; C = C->Parent()) {
    // The event climbs towards the top until a control handles it. Ancestors are part of this
    // test, so a disabled parent stops the event before the child sees it.
    if (!ReceivesInput(C)) return;
    if (C->DoMouseWheel(Shift, WheelDelta, ScreenPos)) return;
  }
}

void TWindowDispatch::MouseEnter(TWinControl* Control) {
  if (Receives(Control)) Control->MouseEnter();
}

void TWindowDispatch::MouseLeave(TWinControl* Control) {
  if (Receives(Control)) Control->MouseLeave();
}

void TWindowDispatch::CaptureLost(TWinControl* Control) {
  auto& Drag = TDragManager::Get();
  // Losing the mouse to another window cancels the drag without a drop. Without a drag, the flags
  // cleared below keep a later release from counting as a click.
  if (Drag.InProgress() && Drag.Source() == Control) {
    Drag.Done(false);
    return;
  }
  if (Receives(Control)) {
    Control->FControlState.Exclude(csClicked);
    Control->FControlState.Exclude(csLButtonDown);
  }
}

TCursor TWindowDispatch::CursorAt(TWinControl* Control, const TPoint& Pos) {
  auto& Drag = TDragManager::Get();
  // The cursor of an active drag wins over the screen-wide one, and that over the control's own. A
  // drag below its threshold does not change the cursor yet.
  if (Drag.InProgress() && Drag.Active()) return Drag.Cursor();
  if (Screen().Cursor() != crDefault) return Screen().Cursor();
  if (!Receives(Control)) return crDefault;
  return Control->CursorAt(Pos.X, Pos.Y);
}

// Returns the key that is left for the platform: 0 when the framework used it up, otherwise the
// key as the control's handlers left it.
std::uint16_t TWindowDispatch::KeyDown(TWinControl* Control, std::uint16_t Key,
                                       TShiftState Shift) {
  // A fresh key starts clean, so a flag whose character did not arrive cannot swallow the
  // character of a later key.
  GDropNextChar = false;
  auto& Drag = TDragManager::Get();
  if (Drag.InProgress()) {
    // The drag has the keyboard: Escape cancels it, Ctrl may change what a drop does.
    GDropNextChar = true;
    if (Key == VK_ESCAPE) Drag.Done(false);
    else if (Key == VK_CONTROL || Key == VK_SHIFT || Key == VK_MENU) Drag.Refresh();
    return 0;
  }
  if (!ReceivesInput(Control)) return Key;
  if (Key == VK_TAB && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !Control->WantTabs()) {
    GDropNextChar = true;
    TWinControl* Top = Control;
    while (Top->Parent()) Top = Top->Parent();
    // With no other control of ours to go to (a control placed among the platform's own
    // widgets), the key is the platform's focus navigation.
    TWinControl* Next = Top->FindNextControl(Control, !Shift.Contains(ssShift), true, false);
    if (!Next) return Key;
    Next->SetFocus();
    return 0;
  }
  TKey K = Key;
  Control->KeyDown(K, Shift);
  return K;
}

// Values that are not Unicode characters are refused too: the surrogates from 0xD800 to 0xDFFF and
// anything above 0x10FFFF. So 0x1F and 0xA0 pass, while 0x7F and 0x9F do not.
bool TWindowDispatch::TypesCharacter(char32_t Key) {
  // DEL and the C1 controls come from no key that types (a backend may report Delete's
  // DEL as its text); the C0 controls of Return, Backspace, Tab, Escape and Ctrl+letter
  // are what the platform makes of those keys.
  return Key != 0x7F && !(Key >= 0x80 && Key < 0xA0) && Key <= 0x10FFFF &&
         !(Key >= 0xD800 && Key < 0xE000);
}

char32_t TWindowDispatch::KeyPress(TWinControl* Control, char32_t Key) {
  // Read and cleared in one step ahead of the other tests, so the flag costs exactly one
  // character, even one that would have been refused anyway.
  if (std::exchange(GDropNextChar, false)) return 0;
  if (!TypesCharacter(Key)) return 0;
  if (TDragManager::Get().InProgress()) return 0;
  if (!ReceivesInput(Control)) return Key;
  Control->KeyPress(Key);
  return Key;
}

std::uint16_t TWindowDispatch::KeyUp(TWinControl* Control, std::uint16_t Key, TShiftState Shift) {
  GDropNextChar = false;  // a character after the release is not the key's
  auto& Drag = TDragManager::Get();
  if (Drag.InProgress()) {
    if (Key == VK_CONTROL || Key == VK_SHIFT || Key == VK_MENU) Drag.Refresh();
    return 0;
  }
  if (!ReceivesInput(Control)) return Key;
  TKey K = Key;
  Control->KeyUp(K, Shift);
  return K;
}

void TWindowDispatch::CloseRequested(TWinControl* Control) {
  if (!Receives(Control)) return;
  // Hiding is what happens when there is no OnClose handler or it leaves the action alone. The
  // inner block ends the watch before the switch, so it is signed off by the time caFree deletes
  // the control.
  TCloseAction Action = caHide;
  {
    // The handler may delete the control itself; then there is nothing left to do.
    TFreeWatch Watch(Control);
    Control->DoClose(Action);
    if (Watch.Gone()) return;
  }
  switch (Action) {
    case caNone: break;
    case caHide: Control->SetVisible(false); break;
    case caFree: delete Control; break;
  }
}

void TWindowDispatch::FocusChanged(TWinControl* NewFocus) {
  TFocusTracker::Get().Changed(NewFocus);
}

void TWindowDispatch::BoundsChanged(TWinControl* Control, const TRect& Bounds) {
  if (!Receives(Control)) return;
  const bool Sized = Bounds.Width() != Control->Width() || Bounds.Height() != Control->Height();
  // The window has already moved, so the fields are written directly. SetBounds would send the
  // same bounds back to the window. Sized is worked out above, while the old size is still there
  // to compare with.
  Control->FLeft = Bounds.Left;
  Control->FTop = Bounds.Top;
  Control->FWidth = std::max(0, Bounds.Width());
  Control->FHeight = std::max(0, Bounds.Height());
  if (Sized) {
    Control->Realign();
    Control->Resize();
  }
}

// ---- screen and mouse --------------------------------------------------------------------
int TScreen::PixelsPerInch() const { return GraphicsBackend().ScreenPixelsPerInch(); }

TRect TScreen::DesktopRect() const { return WindowBackend().DesktopRect(); }

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  auto& B = WindowBackend();
  // Shows the change at once on the window under the pointer instead of waiting for the next mouse
  // move. The cursor is chosen by CursorAt, so an active drag keeps its own.
  TWinControl* Under = B.ControlAtPos(B.CursorPos());
  if (Under && Under->HandleAllocated())
    B.SetCursor(Under->Handle(), TWindowDispatch::CursorAt(Under, Under->ScreenToClient(B.CursorPos())));
}

TPoint TScreen::CursorPos() const { return WindowBackend().CursorPos(); }

TScreen& Screen() {
  static TScreen S;
  return S;
}

TPoint TMouse::CursorPos() const { return WindowBackend().CursorPos(); }

TControl* TMouse::Capture() const { return FindControl(WindowBackend().GetCapture()); }

int TMouse::DragThreshold() const {
  // A negative value means that no threshold was set, and the system's own is used.
  return FDragThreshold >= 0 ? FDragThreshold : WindowBackend().SystemMetric(smDragThreshold);
}

TMouse& Mouse() {
  static TMouse M;
  return M;
}

TWinControl* FindVCLWindow(const TPoint& Pos) { return WindowBackend().ControlAtPos(Pos); }

}  // namespace kirva
