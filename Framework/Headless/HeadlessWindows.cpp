/*
 * Keeps a window system in memory: a map from handles to window records, plus stacking lists for
 * top-level windows and for each window's children. Invalidation gathers one rectangle per window
 * and posts a paint pass to the clock backend; the pass has the control draw through a tee device
 * into the window's pixels and a metafile at once. Mouse events arrive in screen coordinates, go
 * to the capture window or else the one under the pointer, and reach the control in client
 * coordinates through TWindowDispatch. THeadlessInput sits on top and turns client positions,
 * clicks, drags and typed text into those events. Handlers may create or destroy windows, so
 * handles are kept across dispatches and looked up again.
 */
#include "Framework/Headless/HeadlessWindows.h"

#include <algorithm>

#include "Framework/Backend.h"
#include "Framework/Headless/HeadlessClock.h"

namespace kirva {

// Draws on the window's pixels and records the same calls into a picture.
class THeadlessWindows::TTeeDevice : public TCanvasDevice {
public:
  // FPixels is borrowed, so the pixel device has to outlive the tee.
  TTeeDevice(TCanvasDevice& Pixels, TMetafile& Picture)
      : FPixels(&Pixels), FRecorder(std::make_unique<TMetafileDevice>(Picture, Pixels)) {}

  // Queries, here and in the next methods, are answered by the pixel device alone, since they
  // leave nothing to record. Drawing calls go to both targets with the same arguments, which keeps
  // picture and pixels in step.
  TDeviceCaps Caps() const override { return FPixels->Caps(); }
  TTextMetrics TextMetrics(const TFontData& Font) const override {
    return FPixels->TextMetrics(Font);
  }
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override {
    FPixels->GlyphAdvances(Font, Text, Advances);
  }
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override {
    FPixels->RunAdvances(Font, Text, RightToLeft, Advances);
  }
  void FillRect(const TRect& R, const TDeviceState& S) override {
    FPixels->FillRect(R, S);
    FRecorder->FillRect(R, S);
  }
  void Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) override {
    FPixels->Polyline(Points, S);
    FRecorder->Polyline(Points, S);
  }
  void Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) override {
    FPixels->Polygon(Points, S);
    FRecorder->Polygon(Points, S);
  }
  void Rectangle(const TRect& R, const TDeviceState& S) override {
    FPixels->Rectangle(R, S);
    FRecorder->Rectangle(R, S);
  }
  void SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) override {
    FPixels->SetPixel(P, Color, S);
    FRecorder->SetPixel(P, Color, S);
  }
  TColor GetPixel(const TPoint& P) const override { return FPixels->GetPixel(P); }
  void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override {
    FPixels->TextOut(P, Text, Dx, TextClip, Opaque, S);
    FRecorder->TextOut(P, Text, Dx, TextClip, Opaque, S);
  }
  void TextRun(const TPoint& P, std::string_view Text, bool RightToLeft, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override {
    FPixels->TextRun(P, Text, RightToLeft, Dx, TextClip, Opaque, S);
    FRecorder->TextRun(P, Text, RightToLeft, Dx, TextClip, Opaque, S);
  }
  void DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                  TBitmapDrawMode Mode, const TDeviceState& S) override {
    FPixels->DrawBitmap(Dest, Source, SrcRect, Mode, S);
    FRecorder->DrawBitmap(Dest, Source, SrcRect, Mode, S);
  }

private:
  TCanvasDevice* FPixels;
  std::unique_ptr<TMetafileDevice> FRecorder;
};

// FWindows owns each record through a unique_ptr, so its address stays the same from CreateWindow
// until DestroyWindow erases it.
struct THeadlessWindows::TWindow {
  TWindowHandle Handle = 0;
  TWinControl* Control = nullptr;
  // 0 for a top-level window, whose siblings are then listed in FTopLevel.
  TWindowHandle Parent = 0;
  TCreateParams Params;
  // Outer rectangle, frame included, in the parent's client coordinates or in screen coordinates
  // for a top-level window.
  TRect Bounds;
  int Frame = 0;
  bool Visible = false;
  bool Enabled = true;
  std::vector<TWindowHandle> Children;  // bottom to top
  // The part waiting to be painted, in client coordinates; empty means the window needs no paint.
  TRect Invalid;
  std::unique_ptr<THeadlessSurface> Surface;
  std::unique_ptr<TMetafile> LastPaint;
  TRect LastPaintRect;
  int PaintCount = 0;
  TMetafile ScreenDrawing;
  std::vector<TAccessibleEvent> Announced;
  // Draws on Surface and records into ScreenDrawing. Members are destroyed in reverse order, so
  // declaring it after both means it goes before either of them.
  std::unique_ptr<TTeeDevice> ScreenDev;
  TCursor Cursor = crDefault;
  std::string Text;
  int SelStart = 0;
  int SelLength = 0;
  TScrollInfo Scroll;
};

// Defaulted here because the window map owns TWindow records and the type is only complete after
// the definition above.
THeadlessWindows::THeadlessWindows() = default;
THeadlessWindows::~THeadlessWindows() = default;

// An unknown handle gives nullptr rather than an error, which lets callers pass handles of windows
// that may be gone.
THeadlessWindows::TWindow* THeadlessWindows::Find(TWindowHandle Handle) const {
  auto It = FWindows.find(Handle);
  return It == FWindows.end() ? nullptr : It->second.get();
}

// Searches the windows one by one, as the map is keyed by handle and not by control. A null
// control or one without a handle is answered before the search.
THeadlessWindows::TWindow* THeadlessWindows::FindOf(const TWinControl* Control) const {
  if (!Control || !Control->HandleAllocated()) return nullptr;
  for (auto& [H, W] : FWindows)
    if (W->Control == Control) return W.get();
  return nullptr;
}

// Returns the list itself, so callers change the stacking order in place. The last entry is the
// topmost window.
std::vector<TWindowHandle>& THeadlessWindows::Siblings(const TWindow& W) {
  if (TWindow* P = Find(W.Parent)) return P->Children;
  return FTopLevel;
}

// The client area starts at 0,0 and loses the frame on both sides: bounds of 100 x 40 with a frame
// of 2 give 96 x 36. A frame wider than the window gives 0, not a negative size.
TRect THeadlessWindows::ClientRectOf(const TWindow& W) const {
  return {0, 0, std::max(0, W.Bounds.Width() - 2 * W.Frame),
          std::max(0, W.Bounds.Height() - 2 * W.Frame)};
}

// Adds up position and frame through the parents. A top-level window at 100,50 with frame 4 has
// its client origin at 104,54; a child at 10,20 with frame 1 inside it gets 115,75. The additions
// saturate, so extreme positions do not overflow.
TPoint THeadlessWindows::ClientOrigin(const TWindow& W) const {
  TPoint P = SatAddPoint(TPoint{W.Bounds.Left, W.Bounds.Top}, TPoint{W.Frame, W.Frame});
  if (TWindow* Parent = Find(W.Parent)) P = SatAddPoint(P, ClientOrigin(*Parent));
  return P;
}

// A window shows only when it and all its parents are visible; its own Visible flag says nothing
// about the parents.
bool THeadlessWindows::Showing(const TWindow& W) const {
  for (const TWindow* C = &W; C; C = Find(C->Parent))
    if (!C->Visible) return false;
  return true;
}

TWindowHandle THeadlessWindows::CreateWindow(TWinControl* Control, const TCreateParams& Params) {
  auto W = std::make_unique<TWindow>();
  W->Handle = FNextHandle++;
  W->Control = Control;
  W->Parent = Params.WndParent;
  // A parent that does not exist makes this a top-level window, so that Parent agrees with the
  // list Siblings puts it in.
  if (!Find(W->Parent)) W->Parent = 0;
  W->Params = Params;
  W->Bounds = Params.Bounds;
  W->Frame = WindowFrameWidth(Params.Style, Params.ExStyle);
  W->Visible = (Params.Style & WS_VISIBLE) != 0;
  W->Enabled = (Params.Style & WS_DISABLED) == 0;
  W->Text = Params.Caption;
  TRect C = ClientRectOf(*W);
  W->Surface = std::make_unique<THeadlessSurface>(C.Width(), C.Height());
  TWindowHandle H = W->Handle;
  // Moving the unique_ptr into the map leaves the record where it is, so this reference stays good
  // after W is empty.
  TWindow& Ref = *W;
  FWindows[H] = std::move(W);
  // A new window starts on top of its siblings.
  Siblings(Ref).push_back(H);
  // InvalidateRect finds the window by handle, so this has to come after the insertion into the
  // map.
  InvalidateRect(H, ClientRectOf(Ref));
  return H;
}

void THeadlessWindows::DestroyWindow(TWindowHandle Handle) {
  TWindow* W = Find(Handle);
  if (!W) return;
  // Walks a copy, because each child removes itself from W->Children while it is destroyed.
  for (TWindowHandle Child : std::vector<TWindowHandle>(W->Children)) DestroyWindow(Child);
  auto& S = Siblings(*W);
  S.erase(std::remove(S.begin(), S.end(), Handle), S.end());
  if (FCapture == Handle) FCapture = 0;
  if (FHover == Handle) FHover = 0;
  // Remembered before the erase but reported after it: by the time FocusChanged runs, the window
  // is gone and FFocus is 0, so a handler that asks for the focused control gets none.
  const bool HadFocus = FFocus == Handle;
  FWindows.erase(Handle);
  if (HadFocus) {
    FFocus = 0;
    TWindowDispatch::FocusChanged(nullptr);
  }
}

void THeadlessWindows::SetWindowBounds(TWindowHandle Handle, const TRect& Bounds) {
  TWindow* W = Find(Handle);
  if (!W) return;
  // A mere move keeps the pixels and needs no repaint; only a new width or height resizes the
  // surface.
  const bool Sized = Bounds.Width() != W->Bounds.Width() || Bounds.Height() != W->Bounds.Height();
  W->Bounds = Bounds;
  if (Sized) {
    TRect C = ClientRectOf(*W);
    W->Surface->Resize(C.Width(), C.Height());
    // Without a screen device there is nothing to adjust yet: ScreenDevice sets the size when it
    // creates one.
    if (W->ScreenDev) W->ScreenDrawing.SetSize(C.Width(), C.Height());
    // The old rectangle may reach past a client area that has shrunk. Dropping it first leaves
    // exactly the new client area pending, or nothing when that area is empty.
    W->Invalid = TRect{};
    InvalidateRect(Handle, C);
  }
}

// Stops at a hidden window and leaves out its children; ShowWindow comes back here for that branch
// once it is shown.
void THeadlessWindows::InvalidateTree(TWindow& W) {
  if (!W.Visible) return;
  InvalidateRect(W.Handle, ClientRectOf(W));
  for (TWindowHandle C : W.Children)
    if (TWindow* Child = Find(C)) InvalidateTree(*Child);
}

void THeadlessWindows::ShowWindow(TWindowHandle Handle, bool Visible) {
  TWindow* W = Find(Handle);
  // Repeating the current state must not cause a repaint.
  if (!W || W->Visible == Visible) return;
  W->Visible = Visible;
  if (Visible) InvalidateTree(*W);
}

void THeadlessWindows::EnableWindow(TWindowHandle Handle, bool Enabled) {
  if (TWindow* W = Find(Handle)) W->Enabled = Enabled;
}

void THeadlessWindows::BringToFront(TWindowHandle Handle) {
  TWindow* W = Find(Handle);
  if (!W) return;
  auto& S = Siblings(*W);
  S.erase(std::remove(S.begin(), S.end(), Handle), S.end());
  // The end of the list is the top, and hit testing searches from there.
  S.push_back(Handle);
}

void THeadlessWindows::WindowStyleChanged(TWindowHandle Handle) {
  if (TWindow* W = Find(Handle)) InvalidateRect(Handle, ClientRectOf(*W));
}

void THeadlessWindows::InvalidateRect(TWindowHandle Handle, const TRect& ClientRect) {
  TWindow* W = Find(Handle);
  if (!W) return;
  TRect R;
  // Clipped to the client area; a rectangle wholly outside it neither changes Invalid nor posts a
  // pass.
  if (!IntersectRect(R, ClientRect, ClientRectOf(*W))) return;
  // Invalid is one bounding rectangle, not a region: 0,0,10,10 joined with 20,20,30,30 becomes
  // 0,0,30,30, so the space between them is repainted too.
  UnionRect(W->Invalid, W->Invalid, R);
  SchedulePaints();
}

void THeadlessWindows::SchedulePaints() {
  // Paints come when the queue has nothing else to do, as paint messages do. Every
  // invalidation posts a new pass (older ones step aside), so that a queue dropped by a
  // test cannot leave windows waiting for ever.
  const std::uint64_t Token = ++FPaintToken;
  ClockBackend().Post([this, Token] { PaintPass(Token); });
}

void THeadlessWindows::PaintPass(std::uint64_t Token) {
  // A newer invalidation has posted its own pass, which will cover this one's windows as well.
  if (Token != FPaintToken) return;
  // With the headless clock in force, other pending work goes first: the pass posts itself again
  // under the same token, so a later invalidation can still replace it.
  if (&ClockBackend() == &HeadlessClock() && HeadlessClock().PendingCount() > 0) {
    ClockBackend().Post([this, Token] { PaintPass(Token); });
    return;
  }
  PaintAll();
}

void THeadlessWindows::Paint(TWindow& W) {
  TRect R = W.Invalid;
  // Cleared before the control draws, so that anything the paint handler invalidates stays pending
  // for another paint instead of being wiped afterwards.
  W.Invalid = TRect{};
  TRect C = ClientRectOf(W);
  if (!IntersectRect(R, R, C)) return;
  auto Picture = std::make_unique<TMetafile>();
  Picture->SetSize(C.Width(), C.Height());
  TTeeDevice Tee(W.Surface->Device(), *Picture);
  W.LastPaintRect = R;
  ++W.PaintCount;
  // The move changes the owner but not the metafile's address, so the tee still records into it.
  // All bookkeeping is finished before the dispatch, as the handler may destroy the window and W
  // with it.
  W.LastPaint = std::move(Picture);
  TWindowHandle H = W.Handle;
  TWindowDispatch::Paint(W.Control, Tee, R);
  (void)H;
}

// Paints at once instead of waiting for the posted pass, which then finds this window's rectangle
// empty. A window that is not showing keeps its rectangle for later.
void THeadlessWindows::UpdateWindow(TWindowHandle Handle) {
  TWindow* W = Find(Handle);
  if (W && !IsRectEmpty(W->Invalid) && Showing(*W)) Paint(*W);
}

// The device is made on first use and kept with the window. What is drawn through it outside
// paints gathers in ScreenDrawing until ClearScreenDrawing, separately from LastPaint.
TCanvasDevice& THeadlessWindows::ScreenDevice(TWindowHandle Handle) {
  TWindow* W = Find(Handle);
  if (!W) throw EInvalidOperation("Invalid window handle");
  if (!W->ScreenDev) {
    TRect C = ClientRectOf(*W);
    W->ScreenDrawing.SetSize(C.Width(), C.Height());
    W->ScreenDev = std::make_unique<TTeeDevice>(W->Surface->Device(), W->ScreenDrawing);
  }
  return *W->ScreenDev;
}

void THeadlessWindows::SetFocus(TWindowHandle Handle) {
  TWindow* W = Find(Handle);
  // Handle 0 clears the focus. Unknown handles and hint windows are ignored, and the focus stays
  // where it was.
  if (Handle && (!W || W->Params.Kind == wkHint)) return;
  if (Handle == FFocus) return;
  // Set before the dispatch, so that handlers asking for the focused control already get the new
  // one.
  FFocus = Handle;
  TWindowDispatch::FocusChanged(W ? W->Control : nullptr);
}

void THeadlessWindows::SetCapture(TWindowHandle Handle) {
  if (Handle && !Find(Handle)) return;
  FCapture = Handle;
}

void THeadlessWindows::SetCursor(TWindowHandle Handle, TCursor Cursor) {
  TWindow* W = Find(Handle);
  if (!W) return;
  W->Cursor = Cursor;
  // The capture window decides the cursor, or else the hovered one. Any other window just stores
  // its cursor, without changing the one shown.
  TWindowHandle Under = FCapture ? FCapture : FHover;
  if (Under == Handle) FShownCursor = Cursor;
}

void THeadlessWindows::UpdateCursor() {
  TWindowHandle Under = FCapture ? FCapture : FHover;
  TWindow* W = Find(Under);
  if (!W) {
    // With no window under the pointer, the screen-wide cursor is shown.
    FShownCursor = Screen().Cursor();
    return;
  }
  TCursor C = TWindowDispatch::CursorAt(W->Control, SatSubPoint(FCursorPos, ClientOrigin(*W)));
  // CursorAt calls out to the control, which may destroy the window, so the record is looked up
  // again before it is written.
  if ((W = Find(Under))) W->Cursor = C;
  FShownCursor = C;
}

TPoint THeadlessWindows::ClientToScreen(TWindowHandle Handle, const TPoint& P) {
  TWindow* W = Find(Handle);
  if (!W) return P;
  return SatAddPoint(P, ClientOrigin(*W));
}

TPoint THeadlessWindows::ScreenToClient(TWindowHandle Handle, const TPoint& P) {
  TWindow* W = Find(Handle);
  if (!W) return P;
  return SatSubPoint(P, ClientOrigin(*W));
}

THeadlessWindows::TWindow* THeadlessWindows::ChildAt(TWindow& W, const TPoint& ScreenPos) const {
  TPoint P = SatSubPoint(ScreenPos, ClientOrigin(W));
  // Children lie in the client area, so a point on the frame belongs to the window itself.
  if (!PtInRect(ClientRectOf(W), P)) return &W;
  // From the top child down. Hidden, disabled and hint windows are passed over, so the point can
  // fall through to a sibling below or to the parent.
  for (auto It = W.Children.rbegin(); It != W.Children.rend(); ++It) {
    TWindow* C = Find(*It);
    if (!C || !C->Visible || !C->Enabled || C->Params.Kind == wkHint) continue;
    // Child bounds are in this window's client coordinates and are tested with P, while the
    // recursion takes the screen position and converts it afresh. With a client origin of 104,54,
    // the screen point 120,80 is tested as 16,26.
    if (PtInRect(C->Bounds, P)) return ChildAt(*C, ScreenPos);
  }
  return &W;
}

// Applies the same rules as ChildAt to the top-level windows, whose bounds are already in screen
// coordinates. Returns nullptr when the point hits none.
THeadlessWindows::TWindow* THeadlessWindows::WindowAt(const TPoint& ScreenPos) const {
  for (auto It = FTopLevel.rbegin(); It != FTopLevel.rend(); ++It) {
    TWindow* W = Find(*It);
    if (!W || !W->Visible || !W->Enabled || W->Params.Kind == wkHint) continue;
    if (PtInRect(W->Bounds, ScreenPos)) return ChildAt(*W, ScreenPos);
  }
  return nullptr;
}

TWinControl* THeadlessWindows::ControlAtPos(const TPoint& ScreenPos) {
  TWindow* W = WindowAt(ScreenPos);
  return W ? W->Control : nullptr;
}

void THeadlessWindows::SetWindowText(TWindowHandle Handle, const std::string& Text) {
  if (TWindow* W = Find(Handle)) {
    W->Text = Text;
    // New text repaints the whole client area, whereas the edit selection and scroll values below
    // are just stored.
    InvalidateRect(Handle, ClientRectOf(*W));
  }
}

void THeadlessWindows::SetEditSelection(TWindowHandle Handle, int Start, int Length) {
  if (TWindow* W = Find(Handle)) {
    W->SelStart = Start;
    W->SelLength = Length;
  }
}

void THeadlessWindows::SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) {
  if (TWindow* W = Find(Handle)) W->Scroll = Info;
}

int THeadlessWindows::SystemMetric(TSystemMetric Metric) {
  return FMetrics[static_cast<int>(Metric)];
}

void THeadlessWindows::SetSystemMetric(TSystemMetric Metric, int Value) {
  FMetrics[static_cast<int>(Metric)] = Value;
}

// ---- what a test reads -------------------------------------------------------------------
bool THeadlessWindows::HasWindow(const TWinControl* Control) const { return FindOf(Control); }

bool THeadlessWindows::IsWindowShowing(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W && Showing(*W);
}

TRect THeadlessWindows::WindowBounds(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Bounds : TRect{};
}

int THeadlessWindows::WindowFrame(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Frame : 0;
}

// Points into the window's record, so it must not be used after the window is destroyed.
const TCreateParams* THeadlessWindows::WindowParams(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? &W->Params : nullptr;
}

// Null until the first paint. Each paint replaces the metafile, so a pointer kept from before it
// no longer holds.
const TMetafile* THeadlessWindows::LastPaint(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->LastPaint.get() : nullptr;
}

TRect THeadlessWindows::LastPaintRect(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->LastPaintRect : TRect{};
}

int THeadlessWindows::PaintCount(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->PaintCount : 0;
}

TRect THeadlessWindows::PendingPaint(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Invalid : TRect{};
}

const THeadlessSurface* THeadlessWindows::Surface(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Surface.get() : nullptr;
}

// clNone stands for a control without a window.
TColor THeadlessWindows::ScreenPixel(const TWinControl* Control, int X, int Y) const {
  const THeadlessSurface* S = Surface(Control);
  return S ? S->Pixel(X, Y) : clNone;
}

const TMetafile* THeadlessWindows::ScreenDrawing(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? &W->ScreenDrawing : nullptr;
}

void THeadlessWindows::ClearScreenDrawing(const TWinControl* Control) {
  if (TWindow* W = FindOf(Control)) W->ScreenDrawing.Clear();
}

// Events pile up in order until ClearAccessibleEvents empties the list.
void THeadlessWindows::AccessibilityEvent(TWindowHandle Handle, const TAccessibleEvent& Event) {
  if (TWindow* W = Find(Handle)) W->Announced.push_back(Event);
}

std::vector<TAccessibleEvent> THeadlessWindows::AccessibleEvents(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Announced : std::vector<TAccessibleEvent>{};
}

void THeadlessWindows::ClearAccessibleEvents(const TWinControl* Control) {
  if (TWindow* W = FindOf(Control)) W->Announced.clear();
}

const std::string* THeadlessWindows::WindowText(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? &W->Text : nullptr;
}

TScrollInfo THeadlessWindows::WindowScrollInfo(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Scroll : TScrollInfo{};
}

// The point carries two numbers, not a position: X is the selection's start and Y its length.
TPoint THeadlessWindows::EditSelection(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? TPoint{W->SelStart, W->SelLength} : TPoint{};
}

TCursor THeadlessWindows::WindowCursor(const TWinControl* Control) const {
  TWindow* W = FindOf(Control);
  return W ? W->Cursor : crDefault;
}

TWinControl* THeadlessWindows::FocusedControl() const {
  TWindow* W = Find(FFocus);
  return W ? W->Control : nullptr;
}

TWinControl* THeadlessWindows::CaptureControl() const {
  TWindow* W = Find(FCapture);
  return W ? W->Control : nullptr;
}

TWinControl* THeadlessWindows::HoverControl() const {
  TWindow* W = Find(FHover);
  return W ? W->Control : nullptr;
}

// Paints the whole client area right away, creating the window if needed. A window that is not
// showing is not painted, and the result is then its earlier picture or nullptr.
const TMetafile* THeadlessWindows::PaintNow(TWinControl* Control) {
  Control->HandleNeeded();
  TWindow* W = FindOf(Control);
  if (!W) return nullptr;
  InvalidateRect(W->Handle, ClientRectOf(*W));
  UpdateWindow(W->Handle);
  // The paint handler may have destroyed the window, so the earlier pointer cannot be trusted.
  W = FindOf(Control);
  return W ? W->LastPaint.get() : nullptr;
}

void THeadlessWindows::PaintAll() {
  // Parents before children; a paint may make or destroy windows, so look up each time.
  for (;;) {
    TWindow* Next = nullptr;
    // The search starts over after each paint, because a handler that makes or destroys windows
    // can invalidate the map's iterators. The loop ends when no showing window has a pending
    // rectangle; hidden ones keep theirs and do not hold it up.
    for (auto& [H, W] : FWindows) {
      if (IsRectEmpty(W->Invalid) || !Showing(*W)) continue;
      Next = W.get();
      break;
    }
    if (!Next) return;
    Paint(*Next);
  }
}

// ---- input -------------------------------------------------------------------------------
void THeadlessWindows::SetCursorPos(const TPoint& P) {
  // Stored even during a capture, as UpdateCursor, the wheel and the hover update after a release
  // all read it.
  FCursorPos = P;
  // While a window holds the capture the pointer does not enter or leave anything.
  if (FCapture && Find(FCapture)) return;
  UpdateHover();
}

void THeadlessWindows::UpdateHover() {
  TWindow* Under = WindowAt(FCursorPos);
  TWindowHandle H = Under ? Under->Handle : 0;
  if (H != FHover) {
    TWindowHandle Old = FHover;
    // Changed before the handlers run. Each side is then looked up separately, because MouseLeave
    // may destroy the window about to be entered, and an old window already destroyed gets no
    // leave event.
    FHover = H;
    if (TWindow* O = Find(Old)) TWindowDispatch::MouseLeave(O->Control);
    if (TWindow* N = Find(FHover)) TWindowDispatch::MouseEnter(N->Control);
  }
}

// Moves the pointer first, so enter and leave events come before the mouse event itself. Returns 0
// when there is neither a capture nor a window under the pointer.
TWindowHandle THeadlessWindows::Route(const TPoint& ScreenPos) {
  SetCursorPos(ScreenPos);
  if (FCapture && Find(FCapture)) return FCapture;
  return FHover;
}

void THeadlessWindows::AfterMouse() {
  // A capture released by the event lets the pointer leave and enter now.
  if (!FCapture || !Find(FCapture)) UpdateHover();
  // Runs after the hover update, since FHover decides whose cursor is asked for.
  UpdateCursor();
}

// The shared path of the button and move events: route, convert, deliver, then settle hover and
// cursor, even if no window was hit. Under capture the client point may lie outside the window:
// with a client origin of 104,54, the screen point 100,50 arrives as -4,-4.
template <typename TDeliver>
void THeadlessWindows::DeliverMouse(const TPoint& ScreenPos, TDeliver Deliver) {
  TWindowHandle H = Route(ScreenPos);
  if (TWindow* W = Find(H)) {
    Deliver(W->Control, SatSubPoint(ScreenPos, ClientOrigin(*W)));
  }
  AfterMouse();
}

void THeadlessWindows::MouseDown(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift) {
  DeliverMouse(ScreenPos, [&](TWinControl* Control, const TPoint& P) {
    TWindowDispatch::MouseDown(Control, Button, Shift, P);
  });
}

void THeadlessWindows::DblClick(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift) {
  DeliverMouse(ScreenPos, [&](TWinControl* Control, const TPoint& P) {
    TWindowDispatch::DblClick(Control, Button, Shift, P);
  });
}

void THeadlessWindows::MouseMove(const TPoint& ScreenPos, TShiftState Shift) {
  DeliverMouse(ScreenPos, [&](TWinControl* Control, const TPoint& P) {
    TWindowDispatch::MouseMove(Control, Shift, P);
  });
}

void THeadlessWindows::MouseUp(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift) {
  DeliverMouse(ScreenPos, [&](TWinControl* Control, const TPoint& P) {
    TWindowDispatch::MouseUp(Control, Button, Shift, P);
  });
}

void THeadlessWindows::MouseWheel(TWinControl* Control, int Delta, TShiftState Shift) {
  // The wheel goes straight to the given control, without hit testing or capture, and carries the
  // last pointer position in screen coordinates.
  TWindowDispatch::MouseWheel(Control, Shift, Delta, FCursorPos);
}

TKey THeadlessWindows::KeyDown(TKey Key, TShiftState Shift) {
  TWindow* W = Find(FFocus);
  // With no focused window the key is still dispatched, with a null control. The value returned is
  // what the dispatch leaves of the key.
  TKey Left = TWindowDispatch::KeyDown(W ? W->Control : nullptr, Key, Shift);
  UpdateCursor();
  return Left;
}

char32_t THeadlessWindows::KeyPress(char32_t Key) {
  TWindow* W = Find(FFocus);
  return TWindowDispatch::KeyPress(W ? W->Control : nullptr, Key);
}

TKey THeadlessWindows::KeyUp(TKey Key, TShiftState Shift) {
  TWindow* W = Find(FFocus);
  TKey Left = TWindowDispatch::KeyUp(W ? W->Control : nullptr, Key, Shift);
  UpdateCursor();
  return Left;
}

THeadlessWindows& HeadlessWindows() {
  // Never destroyed, so that controls living until the process ends can still give back
  // their windows.
  static auto* W = new THeadlessWindows;
  return *W;
}

namespace {
TWindowBackend* GWindows = nullptr;
}

// Chosen anew on each call, so SetWindowBackend takes effect at once and nullptr brings the
// headless backend back. The installed backend is not owned.
TWindowBackend& WindowBackend() { return GWindows ? *GWindows : HeadlessWindows(); }
void SetWindowBackend(TWindowBackend* Value) { GWindows = Value; }

// ---- THeadlessInput ----------------------------------------------------------------------
namespace {
TShiftState ButtonBit(TMouseButton B) {
  // Anything other than left or right counts as the middle button.
  return B == mbLeft ? TShiftState{ssLeft} : B == mbRight ? TShiftState{ssRight} : TShiftState{ssMiddle};
}
}  // namespace

TPoint THeadlessInput::ScreenPoint(TWinControl* Control, int X, int Y) {
  // The control needs its window before its position can be converted.
  Control->HandleNeeded();
  return Control->ClientToScreen({X, Y});
}

void THeadlessInput::MouseDown(TWinControl* Control, int X, int Y, TMouseButton Button,
                               TShiftState Shift) {
  MouseDownAt(ScreenPoint(Control, X, Y), Button, Shift);
}

void THeadlessInput::MouseMove(TWinControl* Control, int X, int Y, TShiftState Shift) {
  MouseMoveAt(ScreenPoint(Control, X, Y), Shift);
}

void THeadlessInput::MouseUp(TWinControl* Control, int X, int Y, TMouseButton Button,
                             TShiftState Shift) {
  MouseUpAt(ScreenPoint(Control, X, Y), Button, Shift);
}

void THeadlessInput::Click(TWinControl* Control, int X, int Y, TMouseButton Button,
                           TShiftState Shift) {
  // Converted once, so the release lands on the same screen point even if the press handler moves
  // the control.
  TPoint P = ScreenPoint(Control, X, Y);
  MouseDownAt(P, Button, Shift);
  MouseUpAt(P, Button, Shift);
}

void THeadlessInput::DblClick(TWinControl* Control, int X, int Y, TShiftState Shift) {
  TPoint P = ScreenPoint(Control, X, Y);
  MouseDownAt(P, mbLeft, Shift);
  MouseUpAt(P, mbLeft, Shift);
  // The second press goes out as DblClick and not through MouseDownAt, so the held button is added
  // by hand here; the MouseUpAt below takes it away again. The whole sequence is down, up, double
  // click, up.
  FButtons = FButtons + TShiftState{ssLeft};
  FWindows->DblClick(P, mbLeft, EventShift(Shift));
  MouseUpAt(P, mbLeft, Shift);
}

void THeadlessInput::DragMouse(TWinControl* Control, int X1, int Y1, int X2, int Y2, int Steps,
                               TShiftState Shift) {
  TPoint A = ScreenPoint(Control, X1, Y1);
  // Both ends are fixed before the press, so a control that follows the drag does not shift the
  // target.
  TPoint B = ScreenPoint(Control, X2, Y2);
  MouseDownAt(A, mbLeft, Shift);
  // Zero or negative steps become one move straight to the end, which also keeps the division
  // below from dividing by zero.
  Steps = std::max(Steps, 1);
  // The distance between two coordinates needs 33 bits, and times a step count up to 2^31
  // still fits in 64: every point between A and B is exact.
  const auto Between = [Steps](std::int32_t From, std::int32_t To, int I) {
    // Multiplies before dividing, so rounding does not build up: from 10 to 20 in 4 steps gives
    // 12, 15, 17 and 20. The last step is exactly the end point, where the button is then
    // released.
    return ClampToInt32(From + (static_cast<std::int64_t>(To) - From) * I / Steps);
  };
  for (int I = 1; I <= Steps; ++I)
    MouseMoveAt({Between(A.X, B.X, I), Between(A.Y, B.Y, I)}, Shift);
  MouseUpAt(B, mbLeft, Shift);
}

void THeadlessInput::MouseDownAt(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift) {
  // The button counts as held before the shift state of its own press is built.
  FButtons = FButtons + ButtonBit(Button);
  FWindows->MouseDown(ScreenPos, Button, EventShift(Shift));
}

void THeadlessInput::MouseMoveAt(const TPoint& ScreenPos, TShiftState Shift) {
  FWindows->MouseMove(ScreenPos, EventShift(Shift));
}

void THeadlessInput::MouseUpAt(const TPoint& ScreenPos, TMouseButton Button, TShiftState Shift) {
  // Removed first, so the button no longer counts as held when the shift state of its release is
  // built.
  FButtons = FButtons - ButtonBit(Button);
  FWindows->MouseUp(ScreenPos, Button, EventShift(Shift));
}

void THeadlessInput::Wheel(TWinControl* Control, int Notches, TShiftState Shift) {
  FWindows->MouseWheel(Control, Notches * WHEEL_DELTA, EventShift(Shift));
}

TKey THeadlessInput::KeyDown(TKey Key, TShiftState Shift) {
  return FWindows->KeyDown(Key, FModifiers + Shift);
}

char32_t THeadlessInput::KeyPress(char32_t Key) { return FWindows->KeyPress(Key); }

TKey THeadlessInput::KeyUp(TKey Key, TShiftState Shift) {
  return FWindows->KeyUp(Key, FModifiers + Shift);
}

void THeadlessInput::PressKey(TKey Key, TShiftState Shift) {
  const TShiftState S = FModifiers + Shift;
  // KeyDown adds FModifiers itself, so it gets the plain Shift; S is used here just to choose the
  // character.
  KeyDown(Key, Shift);
  // The character follows whatever KeyDown did; the framework drops the one of a key it
  // took itself (Tab moving the focus).
  char32_t Ch = 0;
  const bool Ctrl = S.Contains(ssCtrl);
  const bool Alt = S.Contains(ssAlt);
  if (Key == VK_RETURN) Ch = U'\r';
  else if (Key == VK_ESCAPE) Ch = 27;
  else if (Key == VK_BACK) Ch = U'\b';
  else if (Key == VK_TAB) Ch = U'\t';
  else if (Key == VK_SPACE && !Ctrl && !Alt) Ch = U' ';
  else if (Key >= 'A' && Key <= 'Z') {
    // Ctrl with a letter gives its control code: A is 65 - 65 + 1 = 1 and Z is 26. Without Ctrl,
    // the key code is already the capital letter, and adding 32 makes it small: 65 becomes 97.
    if (Ctrl && !Alt) Ch = static_cast<char32_t>(Key - 'A' + 1);
    else if (!Alt && !Ctrl) Ch = S.Contains(ssShift) ? Key : Key + 32;
  } else if (Key >= '0' && Key <= '9' && !Ctrl && !Alt) {
    Ch = Key;
  }
  // Alt suppresses the character, even for Return or Tab, but the key still goes down and up.
  if (Ch && !Alt) KeyPress(Ch);
  KeyUp(Key, Shift);
}

void THeadlessInput::CloseWindow(TWinControl* Control) {
  if (!Control) return;
  TWinControl* Top = Control;
  while (Top->Parent()) Top = Top->Parent();
  // The close request goes to the outermost parent, whichever control inside the window was given.
  TWindowDispatch::CloseRequested(Top);
}

void THeadlessInput::TypeText(const std::string& Text) {
  for (char32_t C : DecodeUtf8(Text)) {
    // Key stays 0 for characters other than unaccented Latin letters, digits and the space; those
    // arrive as a KeyPress alone, with no key down or up around it.
    TKey Key = 0;
    TShiftState Shift;
    // Key codes of letters are the capitals: a is 97 - 32 = 65. A capital in the text is sent with
    // Shift instead.
    if (C >= U'a' && C <= U'z') Key = static_cast<TKey>(C - 32);
    else if (C >= U'A' && C <= U'Z') {
      Key = static_cast<TKey>(C);
      Shift = {ssShift};
    } else if (C >= U'0' && C <= U'9') Key = static_cast<TKey>(C);
    else if (C == U' ') Key = VK_SPACE;
    if (Key) KeyDown(Key, Shift);
    KeyPress(C);
    if (Key) KeyUp(Key, Shift);
  }
}

void THeadlessInput::Scroll(TScrollBar* Bar, TScrollCode Code, int Pos) {
  TWindowDispatch::Scroll(Bar, Code, Pos);
}

void THeadlessInput::ClickScroll(TScrollBar* Bar, TScrollCode Code) {
  Scroll(Bar, Code, Bar->Position());
  // The position is read again, because the first scroll may have moved the bar.
  Scroll(Bar, scEndScroll, Bar->Position());
}

void THeadlessInput::DragThumb(TScrollBar* Bar, int Pos) {
  Scroll(Bar, scTrack, Pos);
  Scroll(Bar, scPosition, Pos);
  // Ends with the position the bar really has, which can differ from Pos if the bar or a handler
  // did not take it as given.
  Scroll(Bar, scEndScroll, Bar->Position());
}

}  // namespace kirva
