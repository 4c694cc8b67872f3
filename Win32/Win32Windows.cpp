/*
 * Puts the framework's controls into real Win32 windows and carries input, painting, scrolling,
 * focus and resolution changes back to them. CreateWindow records a TWindow per HWND in FWindows,
 * and the two static window procedures find that record through GBackend and hand the message to
 * Handle or HandleEdit. From there events go out through TWindowDispatch, inside Run. Such a
 * handler may destroy the window it was called for, so code that needs the record after a dispatch
 * looks it up again with Find. Messages for an HWND without a record get the platform's default
 * handling.
 */
#include "Win32/Win32Windows.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "Win32/Win32Clock.h"

namespace kirva {

namespace {

// The window procedures are static and get only an HWND, so they reach the backend through this
// pointer. The constructor sets it and the destructor clears it; while it is null, messages go to
// DefWindowProcW.
TWin32WindowBackend* GBackend = nullptr;

// Handlers run guarded: no exception may unwind through the platform's window procedure.
void Run(const std::function<void()>& Work) { TWin32Clock::Guarded(Work); }

// GetKeyState returns a negative value while the key is down, and it answers for the moment of the
// message being handled, not for the keyboard as it is now.
TShiftState KeyboardShift() {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  return S;
}

// W holds the MK_ flags of a mouse message. They have no bit for Alt, so that one is read from the
// keyboard state.
TShiftState MouseShift(WPARAM W) {
  TShiftState S;
  if (W & MK_SHIFT) S.Include(ssShift);
  if (W & MK_CONTROL) S.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  if (W & MK_LBUTTON) S.Include(ssLeft);
  if (W & MK_RBUTTON) S.Include(ssRight);
  if (W & MK_MBUTTON) S.Include(ssMiddle);
  return S;
}

LPCWSTR CursorResource(TCursor C) {
  switch (C) {
    case crCross: return IDC_CROSS;
    case crIBeam: return IDC_IBEAM;
    case crSizeNESW: return IDC_SIZENESW;
    case crSizeNS: case crVSplit: return IDC_SIZENS;
    case crSizeNWSE: return IDC_SIZENWSE;
    case crSizeWE: case crHSplit: return IDC_SIZEWE;
    case crUpArrow: return IDC_UPARROW;
    case crHourGlass: case crSQLWait: return IDC_WAIT;
    case crNoDrop: case crNo: return IDC_NO;
    case crAppStart: return IDC_APPSTARTING;
    case crHelp: return IDC_HELP;
    case crHandPoint: return IDC_HAND;
    case crSizeAll: return IDC_SIZEALL;
    default: return IDC_ARROW;  // crDefault, crArrow, the drag shapes (no stock cursor)
  }
}

// crNone hides the pointer, as SetCursor does for a null cursor. The stock cursors are shared
// resources and are not destroyed.
void ShowCursorShape(TCursor C) {
  ::SetCursor(C == crNone ? nullptr : LoadCursorW(nullptr, CursorResource(C)));
}

// Positions in the edit control count UTF-16 units, the framework's code points.
int UnitsToChars(const std::wstring& Text, int Units) {
  // Counts the code points that begin within the first Units units: the low half of a surrogate
  // pair is skipped, an unpaired half counts as one. For the units 'a', D83D, DE00, 'b' and Units
  // = 3 the result is 2. Units beyond the text stop at its end.
  int Chars = 0;
  for (int I = 0; I < Units && I < static_cast<int>(Text.size()); ++I) {
    const wchar_t C = Text[I];
    if (C >= 0xDC00 && C < 0xE000 && I > 0 && Text[I - 1] >= 0xD800 && Text[I - 1] < 0xDC00) continue;
    ++Chars;
  }
  return Chars;
}

// The inverse of UnitsToChars: a full surrogate pair advances by two units, anything else by one.
// For the units 'a', D83D, DE00, 'b' and Chars = 2 the result is 1 + 2 = 3. Chars beyond the text
// give its length.
int CharsToUnits(const std::wstring& Text, int Chars) {
  int Units = 0;
  for (int C = 0; C < Chars && Units < static_cast<int>(Text.size()); ++C) {
    const wchar_t U = Text[Units];
    Units += (U >= 0xD800 && U < 0xDC00 && Units + 1 < static_cast<int>(Text.size())) ? 2 : 1;
  }
  return Units;
}

// The DPI of a window's monitor: GetDpiForWindow where the platform has it (Windows 10
// 1607 and later, Wine), which knows each monitor's; otherwise the resolution of its DC.
int DpiOfWindow(HWND Wnd) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  // Looked up at run time, and once only, because a direct import would keep the program from
  // starting on systems whose user32 lacks the function.
  static const auto GetDpiForWindow = reinterpret_cast<TGetDpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // GetDpiForWindow returns 0 for an invalid window; the DC's resolution then serves instead, and
  // 96 if that gives nothing either.
  if (GetDpiForWindow)
    if (const UINT Dpi = GetDpiForWindow(Wnd)) return static_cast<int>(Dpi);
  HDC DC = ::GetDC(Wnd);
  const int Dpi = GetDeviceCaps(DC, LOGPIXELSY);
  ::ReleaseDC(Wnd, DC);
  return Dpi > 0 ? Dpi : 96;
}

std::wstring WindowTextOf(HWND Wnd) {
  const int N = GetWindowTextLengthW(Wnd);
  // One unit more than the length, since GetWindowTextW also writes a terminating null; the resize
  // below takes it off again.
  std::wstring W(static_cast<std::size_t>(N) + 1, L'\0');
  GetWindowTextW(Wnd, W.data(), N + 1);
  W.resize(static_cast<std::size_t>(N));
  return W;
}

}  // namespace

// The window of one control, and a device that draws on it: the paint DC during a paint,
// a DC of its own around each call outside one.
struct TWin32WindowBackend::TWindow {
  class TDevice : public TGdiDevice {
  public:
    explicit TDevice(TWindow& Owner) : FOwner(Owner) {}

  protected:
    // While WM_PAINT is handled, drawing must use the DC of BeginPaint, which is clipped to the
    // region being updated. At other times each call gets a fresh DC, which ReleaseDC has to give
    // back.
    HDC AcquireDC() const override {
      if (FOwner.PaintDC) return FOwner.PaintDC;
      return FOwner.Wnd ? ::GetDC(FOwner.Wnd) : nullptr;
    }
    void ReleaseDC(HDC DC) const override {
      // The paint DC belongs to the BeginPaint / EndPaint pair in Handle, so it is left alone
      // here.
      if (DC != FOwner.PaintDC) ::ReleaseDC(FOwner.Wnd, DC);
    }
    bool DrawableSize(int& Width, int& Height) const override {
      // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
      RECT R{};
      GetClientRect(FOwner.Wnd, &R);
      Width = R.right;
      Height = R.bottom;
      return true;
    }

  private:
    TWindow& FOwner;
  };

  HWND Wnd = nullptr;
  TWinControl* Control = nullptr;
  TWindowKind Kind = wkCustom;
  // Without a parent window, thus a popup. An embedded window is not top-level, although its
  // control has no parent in the framework.
  bool TopLevel = false;
  // A child of a window of the application that is not one of the framework's. Its position is the
  // application's business, its size the framework's.
  bool Embedded = false;
  bool DoubleClicks = false;
  bool Tracking = false;  // TrackMouseEvent asked for the leave
  TCursor Cursor = crDefault;
  // The resolution the window is shown at, kept here so that a whole tree of windows changes
  // together in ApplyDpi.
  int Dpi = 96;
  // Set only while WM_PAINT is dispatched, null at other times; the device chooses its DC by it.
  HDC PaintDC = nullptr;
  WNDPROC NativeProc = nullptr;  // the edit control's own procedure
  HFONT Font = nullptr;          // the edit control's
  HBRUSH Background = nullptr;   // the edit control's
  // The edit control's text and selection as the framework last knew them, the selection in UTF-16
  // units. ReportEdit compares with them to tell real changes from mere triggers.
  std::wstring LastText;
  DWORD LastSelStart = 0, LastSelEnd = 0;
  std::unique_ptr<TDevice> Device;
};

TWin32WindowBackend::TWin32WindowBackend() { GBackend = this; }

// The edit controls get their own procedure back before they are destroyed, so their last messages
// do not pass through EditProc. GBackend is cleared only if it still points here, as a backend
// made later may have replaced it.
TWin32WindowBackend::~TWin32WindowBackend() {
  for (auto& [Wnd, W] : FWindows) {
    if (W->NativeProc) SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(W->NativeProc));
    if (W->Font) DeleteObject(W->Font);
    if (W->Background) DeleteObject(W->Background);
    ::DestroyWindow(Wnd);
  }
  FWindows.clear();
  if (GBackend == this) GBackend = nullptr;
}

TWin32WindowBackend::TWindow* TWin32WindowBackend::Find(HWND Wnd) const {
  auto It = FWindows.find(Wnd);
  return It == FWindows.end() ? nullptr : It->second.get();
}

TWinControl* TWin32WindowBackend::ControlOf(HWND Wnd) const {
  TWindow* W = Find(Wnd);
  return W ? W->Control : nullptr;
}

// Never creates a window: a control whose handle is not allocated yet gives nullptr, and Handle is
// asked only after that check.
HWND TWin32WindowBackend::WindowOf(const TWinControl* Control) {
  if (!Control || !Control->HandleAllocated()) return nullptr;
  return reinterpret_cast<HWND>(const_cast<TWinControl*>(Control)->Handle());
}

// Registers one window class per combination of styles, on first use, and finds it again by that
// combination. CS_DBLCLKS alone is 8 and gives the class KIRVAControl8. Only double clicks and
// saved bits are taken from the control's class style; hints always add the saved bits and a drop
// shadow.
const wchar_t* TWin32WindowBackend::ClassFor(std::uint32_t ClassStyle, bool Hint) {
  const std::uint32_t Style = (ClassStyle & (CS_DBLCLKS | CS_SAVEBITS)) | (Hint ? CS_SAVEBITS | CS_DROPSHADOW : 0);
  auto It = FClasses.find(Style);
  if (It != FClasses.end()) return It->second.c_str();
  std::wstring Name = L"KIRVAControl" + std::to_wstring(Style);
  WNDCLASSW C{};
  C.style = Style;
  C.lpfnWndProc = &TWin32WindowBackend::CustomProc;
  C.hInstance = GetModuleHandleW(nullptr);
  C.hCursor = nullptr;  // WM_SETCURSOR decides
  C.lpszClassName = Name.c_str();
  RegisterClassW(&C);
  return FClasses.emplace(Style, std::move(Name)).first->second.c_str();
}

TWindowHandle TWin32WindowBackend::CreateWindow(TWinControl* Control, const TCreateParams& Params) {
  auto Owned = std::make_unique<TWindow>();
  // Stays valid after Owned is moved into FWindows, because the move hands over the pointer and
  // the TWindow itself stays where it is.
  TWindow& W = *Owned;
  W.Control = Control;
  W.Kind = Params.Kind;
  W.DoubleClicks = (Params.WindowClassStyle & CS_DBLCLKS) != 0;
  HWND Parent = reinterpret_cast<HWND>(Params.WndParent);
  // Only the control that Embed is placing takes the application's window as its parent. Controls
  // created inside it during the same call already carry a WndParent.
  if (!Parent && Control == FEmbedControl && FEmbedParent) {
    Parent = FEmbedParent;
    W.Embedded = true;
  }
  W.TopLevel = Parent == nullptr;
  // The frame the framework counts (a border, a client edge) is the platform's own.
  DWORD Style = Params.Style & (WS_BORDER | WS_DISABLED | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP);
  // WS_VISIBLE is not among the styles passed on, so the window is created hidden and shown at the
  // end, when its record, device and font are in place.
  DWORD ExStyle = Params.ExStyle & (WS_EX_CLIENTEDGE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  Style |= Parent ? WS_CHILD : WS_POPUP;
  const wchar_t* Class = nullptr;
  switch (W.Kind) {
    case wkScrollBar:
      Class = L"SCROLLBAR";
      Style |= (Params.Style & SBS_VERT) ? SBS_VERT : SBS_HORZ;
      break;
    case wkMemo:
      Class = L"EDIT";
      Style |= ES_MULTILINE | (Params.Style & (ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY | ES_WANTRETURN |
                                               WS_VSCROLL | WS_HSCROLL));
      break;
    case wkHint:
      Class = ClassFor(Params.WindowClassStyle, true);
      ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
      break;
    default:
      Class = ClassFor(Params.WindowClassStyle, false);
      break;
  }
  const TRect& B = Params.Bounds;
  const std::wstring Caption = WideFromUtf8(Params.Caption);
  // The messages sent during this call find no record in FWindows yet and get the default
  // handling, so the control hears nothing of its own creation. A memo starts with empty text.
  HWND Wnd = CreateWindowExW(ExStyle, Class, W.Kind == wkMemo ? L"" : Caption.c_str(), Style, B.Left, B.Top,
                             std::max(0, B.Width()), std::max(0, B.Height()), Parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  // Nothing is registered at this point, so the exception leaves only Owned to free.
  if (!Wnd) throw Exception("Error creating window");
  W.Wnd = Wnd;
  W.Device = std::make_unique<TWindow::TDevice>(W);
  // A child shows at its parent's resolution, which a WM_DPICHANGED may have set.
  const TWindow* Outer = Find(Parent);
  // Without an outer window of ours, which is the case for top-level and embedded windows, the
  // platform is asked.
  W.Dpi = Outer ? Outer->Dpi : DpiOfWindow(Wnd);
  FWindows[Wnd] = std::move(Owned);
  if (W.Kind == wkMemo) {
    // Subclasses the edit control: EditProc sees its messages first and passes on to NativeProc
    // what the editor should handle.
    W.NativeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWin32WindowBackend::EditProc)));
    WindowStyleChanged(reinterpret_cast<TWindowHandle>(Wnd));
  }
  if (Params.Style & WS_VISIBLE) ShowWindow(reinterpret_cast<TWindowHandle>(Wnd), true);
  return reinterpret_cast<TWindowHandle>(Wnd);
}

// The record leaves the map before the window is destroyed, so messages sent during the
// destruction find no record and never reach a control that is going away. An unknown handle is
// ignored, which makes a second call harmless.
void TWin32WindowBackend::DestroyWindow(TWindowHandle Handle) {
  HWND Wnd = reinterpret_cast<HWND>(Handle);
  auto It = FWindows.find(Wnd);
  if (It == FWindows.end()) return;
  std::unique_ptr<TWindow> W = std::move(It->second);
  FWindows.erase(It);
  if (::GetCapture() == Wnd) {
    // Tells WM_CAPTURECHANGED that the framework itself gives up the capture, so it is not
    // reported as lost.
    FReleasingCapture = true;
    ReleaseCapture();
    FReleasingCapture = false;
  }
  if (W->NativeProc) SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(W->NativeProc));
  ::DestroyWindow(Wnd);
  // Deleted after the window is gone, since the edit control uses the font and the brush until
  // then.
  if (W->Font) DeleteObject(W->Font);
  if (W->Background) DeleteObject(W->Background);
}

void TWin32WindowBackend::SetWindowBounds(TWindowHandle Handle, const TRect& Bounds) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  // Inside an application's window the control's screen bounds mean nothing; its size
  // stays the framework's.
  const UINT Keep = W && W->Embedded ? SWP_NOMOVE : 0;
  SetWindowPos(reinterpret_cast<HWND>(Handle), nullptr, Bounds.Left, Bounds.Top, std::max(0, Bounds.Width()),
               std::max(0, Bounds.Height()), SWP_NOZORDER | SWP_NOACTIVATE | Keep);
}

void TWin32WindowBackend::ShowWindow(TWindowHandle Handle, bool Visible) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  // Hints and child windows are shown without activation, so that showing them does not take the
  // focus from the window in use.
  const bool NoActivate = W && (W->Kind == wkHint || !W->TopLevel);
  ::ShowWindow(reinterpret_cast<HWND>(Handle), Visible ? (NoActivate ? SW_SHOWNA : SW_SHOW) : SW_HIDE);
}

void TWin32WindowBackend::EnableWindow(TWindowHandle Handle, bool Enabled) {
  ::EnableWindow(reinterpret_cast<HWND>(Handle), Enabled);
}

void TWin32WindowBackend::BringToFront(TWindowHandle Handle) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  SetWindowPos(reinterpret_cast<HWND>(Handle), W && W->Kind == wkHint ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Brings the native window in line with the control's properties: font and background for a memo,
// the caption for a top-level custom window. Ends with a repaint of the whole window.
void TWin32WindowBackend::WindowStyleChanged(TWindowHandle Handle) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  if (!W || !W->Control) return;
  if (W->Kind == wkMemo) {
    // The editor shows the control's font and colour.
    HDC Screen = ::GetDC(nullptr);
    TGdiFonts Fonts;
    TFontData F = W->Control->Font()->Data();
    LOGFONTW LF{};
    GetObjectW(Fonts.Font(F), sizeof LF, &LF);
    ::ReleaseDC(nullptr, Screen);
    if (W->Font) DeleteObject(W->Font);
    // The edit control gets a font of its own, built from the description of the framework's font.
    // The record owns it and frees it at the next change or with the window.
    W->Font = CreateFontIndirectW(&LF);
    SendMessageW(W->Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(W->Font), TRUE);
    if (W->Background) DeleteObject(W->Background);
    // A COLORREF uses the low 24 bits, so the mask keeps the top byte zero. WM_CTLCOLOREDIT
    // returns this brush.
    W->Background = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(W->Control->Color()) & 0xFFFFFF));
  } else if (W->TopLevel && !W->Embedded && W->Kind == wkCustom) {
    SetWindowTextW(W->Wnd, WideFromUtf8(W->Control->Caption()).c_str());
  }
  ::InvalidateRect(W->Wnd, nullptr, TRUE);
}

void TWin32WindowBackend::InvalidateRect(TWindowHandle Handle, const TRect& ClientRect) {
  const RECT R{ClientRect.Left, ClientRect.Top, ClientRect.Right, ClientRect.Bottom};
  ::InvalidateRect(reinterpret_cast<HWND>(Handle), &R, FALSE);
}

void TWin32WindowBackend::UpdateWindow(TWindowHandle Handle) { ::UpdateWindow(reinterpret_cast<HWND>(Handle)); }

// The device belongs to the window's record, so the reference is good only until the window is
// destroyed.
TCanvasDevice& TWin32WindowBackend::ScreenDevice(TWindowHandle Handle) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  if (!W) throw Exception("Invalid window handle");
  return *W->Device;
}

void TWin32WindowBackend::SetFocus(TWindowHandle Handle) { ::SetFocus(reinterpret_cast<HWND>(Handle)); }

// Gives 0 when the focus is in a window that is not the framework's; GetCapture does the same for
// the mouse.
TWindowHandle TWin32WindowBackend::GetFocus() {
  HWND F = ::GetFocus();
  return Find(F) ? reinterpret_cast<TWindowHandle>(F) : 0;
}

// The platform sends WM_CAPTURECHANGED to the window losing the capture before these calls return.
// The flag spans them, so a change the framework asked for does not come back as CaptureLost. A
// zero handle releases the capture.
void TWin32WindowBackend::SetCapture(TWindowHandle Handle) {
  HWND Wnd = reinterpret_cast<HWND>(Handle);
  FReleasingCapture = true;
  if (Wnd) ::SetCapture(Wnd);
  else ReleaseCapture();
  FReleasingCapture = false;
}

TWindowHandle TWin32WindowBackend::GetCapture() {
  HWND C = ::GetCapture();
  return Find(C) ? reinterpret_cast<TWindowHandle>(C) : 0;
}

void TWin32WindowBackend::SetCursor(TWindowHandle Handle, TCursor Cursor) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  if (!W) return;
  W->Cursor = Cursor;
  POINT P;
  GetCursorPos(&P);
  // The shape changes at once only if the pointer is over this window or captured by it. Otherwise
  // it waits for the next WM_SETCURSOR.
  if (WindowFromPoint(P) == W->Wnd || ::GetCapture() == W->Wnd) ShowCursorShape(Cursor);
}

TPoint TWin32WindowBackend::CursorPos() {
  POINT P{};
  GetCursorPos(&P);
  return {P.x, P.y};
}

TPoint TWin32WindowBackend::ClientToScreen(TWindowHandle Handle, const TPoint& P) {
  POINT Q{P.X, P.Y};
  ::ClientToScreen(reinterpret_cast<HWND>(Handle), &Q);
  return {Q.x, Q.y};
}

TPoint TWin32WindowBackend::ScreenToClient(TWindowHandle Handle, const TPoint& P) {
  POINT Q{P.X, P.Y};
  ::ScreenToClient(reinterpret_cast<HWND>(Handle), &Q);
  return {Q.x, Q.y};
}

TWinControl* TWin32WindowBackend::ControlAtPos(const TPoint& ScreenPos) {
  // WindowFromPoint passes over hidden and disabled windows, leaving the point to the
  // parent, as the contract wants.
  HWND Wnd = WindowFromPoint(POINT{ScreenPos.X, ScreenPos.Y});
  // The point may fall on a native window inside one of ours; the nearest ancestor with a record
  // then decides. No such ancestor gives nullptr.
  for (; Wnd; Wnd = ::GetParent(Wnd))
    if (TWindow* W = Find(Wnd)) return W->Control;
  return nullptr;
}

void TWin32WindowBackend::SetWindowText(TWindowHandle Handle, const std::string& Text) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  if (!W) return;
  const std::wstring Wide = WideFromUtf8(Text);
  SetWindowTextW(W->Wnd, Wide.c_str());
  if (W->Kind == wkMemo) {
    // What the framework set is no news to it.
    W->LastText = WindowTextOf(W->Wnd);
    SendMessageW(W->Wnd, EM_GETSEL, reinterpret_cast<WPARAM>(&W->LastSelStart),
                 reinterpret_cast<LPARAM>(&W->LastSelEnd));
  }
}

// Takes code points and turns both ends into UTF-16 units, with negative values counted as 0. For
// the units 'a', D83D, DE00, 'b', Start 1 and Length 1 select units 1 to 3, the whole pair.
void TWin32WindowBackend::SetEditSelection(TWindowHandle Handle, int Start, int Length) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  if (!W || W->Kind != wkMemo) return;
  const std::wstring Text = WindowTextOf(W->Wnd);
  const int From = CharsToUnits(Text, std::max(0, Start));
  const int To = CharsToUnits(Text, std::max(0, Start) + std::max(0, Length));
  SendMessageW(W->Wnd, EM_SETSEL, From, To);
  // Remembered so that the next ReportEdit does not report the framework's own selection back to
  // it.
  W->LastSelStart = static_cast<DWORD>(From);
  W->LastSelEnd = static_cast<DWORD>(To);
}

bool TWin32WindowBackend::NativeEditing(TWindowHandle Handle) {
  TWindow* W = Find(reinterpret_cast<HWND>(Handle));
  return W && W->Kind == wkMemo;
}

void TWin32WindowBackend::SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) {
  // The framework's range is the platform's: with a page, the thumb ends at Max - Page + 1.
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  // SIF_DISABLENOSCROLL greys the bar when there is nothing to scroll, where the platform would
  // otherwise hide it. With Min 0, Max 99 and a page of 10 the last position is 99 - 10 + 1 = 90.
  SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  SI.nMin = Info.Min;
  SI.nMax = Info.Max;
  SI.nPage = static_cast<UINT>(std::max(0, Info.PageSize));
  SI.nPos = Info.Position;
  ::SetScrollInfo(reinterpret_cast<HWND>(Handle), SB_CTL, &SI, TRUE);
}

int TWin32WindowBackend::SystemMetric(TSystemMetric Metric) {
  switch (Metric) {
    case smHScrollHeight: return GetSystemMetrics(SM_CYHSCROLL);
    case smVScrollWidth: return GetSystemMetrics(SM_CXVSCROLL);
    // The platform has one threshold for each axis, the framework a single one: the larger is
    // taken.
    case smDragThreshold: return std::max(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG));
    case smDoubleClickTime: return static_cast<int>(GetDoubleClickTime());
  }
  return 0;
}

TRect TWin32WindowBackend::DesktopRect() {
  // The rectangle stays at these values if the call fails. On success it is the primary monitor's
  // work area, without the taskbar.
  RECT R{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &R, 0);
  return {R.left, R.top, R.right, R.bottom};
}

// Places a parentless control into a window of the application. A control without a window gets
// one created directly as the parent's child, through FEmbedControl and FEmbedParent; an existing
// popup is turned into a child. Returns nullptr if there is no control or it ends up without a
// window.
HWND TWin32WindowBackend::Embed(TWinControl* Control, HWND Parent) {
  if (!Control) return nullptr;
  if (Control->Parent()) throw Exception("Only a control without a parent can be placed into a window");
  if (!Control->HandleAllocated() && Parent) {
    FEmbedControl = Control;
    FEmbedParent = Parent;
    try {
      Control->HandleNeeded();
    } catch (...) {
      // Cleared on failure too; otherwise a later creation of this control would still be put into
      // that parent.
      FEmbedControl = nullptr;
      FEmbedParent = nullptr;
      throw;
    }
    FEmbedControl = nullptr;
    FEmbedParent = nullptr;
  }
  HWND Wnd = WindowOf(Control);
  TWindow* W = Find(Wnd);
  if (!W) return nullptr;
  if (!W->Embedded) {
    // A window made before: becomes the parent's child now.
    LONG_PTR Style = GetWindowLongPtrW(Wnd, GWL_STYLE);
    // The style has to change before SetParent, which does not itself exchange WS_POPUP for
    // WS_CHILD.
    SetWindowLongPtrW(Wnd, GWL_STYLE, (Style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    ::SetParent(Wnd, Parent);
    W->Embedded = true;
    W->TopLevel = false;
  }
  if (Control->Visible()) ::ShowWindow(Wnd, SW_SHOWNA);
  return Wnd;
}

void TWin32WindowBackend::ReportBounds(TWindow& Win) {
  // Only windows that the user or the application can move are reported. Other children are placed
  // by the framework, which knows their bounds already.
  if (!(Win.TopLevel || Win.Embedded) || Win.Kind == wkHint || !Win.Control) return;
  RECT R{};
  GetWindowRect(Win.Wnd, &R);
  TWinControl* C = Win.Control;
  const TRect B{R.left, R.top, R.right, R.bottom};
  Run([&] { TWindowDispatch::BoundsChanged(C, B); });
}

// Called after whatever might have changed the editor: EN_CHANGE, keys and mouse. The comparison
// with the last known state lets a change through once, however many of these follow it.
void TWin32WindowBackend::ReportEdit(TWindow& Win) {
  if (Win.Kind != wkMemo) return;
  const std::wstring Text = WindowTextOf(Win.Wnd);
  DWORD Start = 0, End = 0;
  SendMessageW(Win.Wnd, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
  if (Text == Win.LastText && Start == Win.LastSelStart && End == Win.LastSelEnd) return;
  // Stored before the dispatch, so that a nested call made by the handler compares with the new
  // state. Win is not touched after the dispatch, since the handler may have destroyed it.
  Win.LastText = Text;
  Win.LastSelStart = Start;
  Win.LastSelEnd = End;
  auto* Memo = dynamic_cast<TMemo*>(Win.Control);
  if (!Memo) return;
  const int S = UnitsToChars(Text, static_cast<int>(Start));
  const int E = UnitsToChars(Text, static_cast<int>(End));
  const std::string Utf8 = Utf8FromWide(Text);
  Run([&] { TWindowDispatch::EditChanged(Memo, Utf8, S, E - S); });
}

// Messages a parent gets about its native children: scroll bars' actions, the edit
// control's changes and colours.
bool TWin32WindowBackend::ParentNotification(TWindow&, UINT Msg, WPARAM W, LPARAM L, LRESULT& Result) {
  switch (Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL: {
      TWindow* Bar = Find(reinterpret_cast<HWND>(L));
      auto* Control = Bar ? dynamic_cast<TScrollBar*>(Bar->Control) : nullptr;
      // Scroll messages that do not come from a TScrollBar are left to the rest of Handle; L is
      // null when the sender is no control.
      if (!Control) return false;
      const int Code = LOWORD(W);
      // Keeps values beyond the last known code away from the cast to TScrollCode.
      if (Code > SB_ENDSCROLL) return false;
      int Pos = 0;
      if (Code == SB_THUMBTRACK || Code == SB_THUMBPOSITION) {
        // The 32-bit position (the message's word holds 16 bits).
        SCROLLINFO SI{};
        SI.cbSize = sizeof SI;
        SI.fMask = SIF_TRACKPOS;
        GetScrollInfo(Bar->Wnd, SB_CTL, &SI);
        Pos = SI.nTrackPos;
      }
      // The platform's codes are the framework's, in the same order.
      Run([&] { TWindowDispatch::Scroll(Control, static_cast<TScrollCode>(Code), Pos); });
      Result = 0;
      return true;
    }
    case WM_COMMAND:
      if (HIWORD(W) == EN_CHANGE) {
        if (TWindow* Edit = Find(reinterpret_cast<HWND>(L))) ReportEdit(*Edit);
        Result = 0;
        return true;
      }
      return false;
    case WM_CTLCOLOREDIT:
      if (TWindow* Edit = Find(reinterpret_cast<HWND>(L)); Edit && Edit->Background && Edit->Control) {
        HDC DC = reinterpret_cast<HDC>(W);
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Edit->Control->Font()->Color()) & 0xFFFFFF));
        SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(Edit->Control->Color()) & 0xFFFFFF));
        // The platform paints the editor's background with the returned brush but does not take it
        // over; the record still owns it.
        Result = reinterpret_cast<LRESULT>(Edit->Background);
        return true;
      }
      return false;
    default: return false;
  }
}

// Handles the messages of the windows with a framework class. Done is true when the returned value
// is the answer; a break out of the switch sets it to false and CustomProc calls DefWindowProcW.
LRESULT TWin32WindowBackend::Handle(TWindow& Win, UINT Msg, WPARAM W, LPARAM L, bool& Done) {
  Done = true;
  // Copied out of the record, because the record may be gone once a handler has run.
  TWinControl* C = Win.Control;
  HWND Wnd = Win.Wnd;
  // The macros keep the sign: with the mouse captured, a pointer left of or above the client area
  // has negative coordinates. Only mouse messages give Pos a meaning.
  const TPoint Pos{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
  auto Down = [&](TMouseButton Button, bool Double) {
    TShiftState S = MouseShift(W);
    // A double click is sent as DblClick in place of MouseDown, not in addition to it. A window
    // that did not ask for double clicks gets a second MouseDown.
    if (Double && Win.DoubleClicks) {
      S.Include(ssDouble);
      Run([&] { TWindowDispatch::DblClick(C, Button, S, Pos); });
    } else {
      Run([&] { TWindowDispatch::MouseDown(C, Button, S, Pos); });
    }
  };
  auto Up = [&](TMouseButton Button) {
    const TShiftState S = MouseShift(W);
    Run([&] { TWindowDispatch::MouseUp(C, Button, S, Pos); });
  };
  LRESULT Result = 0;
  if (ParentNotification(Win, Msg, W, L, Result)) return Result;
  switch (Msg) {
    case WM_PAINT: {
      PAINTSTRUCT PS;
      HDC DC = BeginPaint(Wnd, &PS);
      // From here until the dispatch ends, the window's device draws on this DC.
      Win.PaintDC = DC;
      const TRect Update{PS.rcPaint.left, PS.rcPaint.top, PS.rcPaint.right, PS.rcPaint.bottom};
      TGdiDevice& Device = *Win.Device;
      Run([&] { TWindowDispatch::Paint(C, Device, Update); });
      // The handler may have destroyed the window: look it up again.
      if (TWindow* Still = Find(Wnd)) Still->PaintDC = nullptr;
      EndPaint(Wnd, &PS);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the control paints every pixel itself
    case WM_LBUTTONDOWN: Down(mbLeft, false); return 0;
    case WM_RBUTTONDOWN: Down(mbRight, false); return 0;
    case WM_MBUTTONDOWN: Down(mbMiddle, false); return 0;
    case WM_LBUTTONDBLCLK: Down(mbLeft, true); return 0;
    case WM_RBUTTONDBLCLK: Down(mbRight, true); return 0;
    case WM_MBUTTONDBLCLK: Down(mbMiddle, true); return 0;
    case WM_LBUTTONUP: Up(mbLeft); return 0;
    case WM_RBUTTONUP: Up(mbRight); return 0;
    case WM_MBUTTONUP: Up(mbMiddle); return 0;
    case WM_MOUSEMOVE: {
      // The platform reports a leave only once per request. The first move therefore asks for it
      // and counts as the entry; WM_MOUSELEAVE resets the flag for the next time.
      if (!Win.Tracking) {
        TRACKMOUSEEVENT T{sizeof T, TME_LEAVE, Wnd, 0};
        TrackMouseEvent(&T);
        Win.Tracking = true;
        Run([&] { TWindowDispatch::MouseEnter(C); });
        if (!Find(Wnd)) return 0;
      }
      const TShiftState S = MouseShift(W);
      Run([&] { TWindowDispatch::MouseMove(C, S, Pos); });
      return 0;
    }
    case WM_MOUSELEAVE:
      Win.Tracking = false;
      Run([&] { TWindowDispatch::MouseLeave(C); });
      return 0;
    case WM_MOUSEWHEEL: {
      // To the control under the pointer, as desktops do today, not to the focus.
      const TPoint Screen{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
      TWinControl* Under = ControlAtPos(Screen);
      TWinControl* Target = Under ? Under : C;
      const TShiftState S = MouseShift(GET_KEYSTATE_WPARAM(W));
      const int Delta = GET_WHEEL_DELTA_WPARAM(W);
      Run([&] { TWindowDispatch::MouseWheel(Target, S, Delta, Screen); });
      return 0;
    }
    case WM_CAPTURECHANGED:
      // L is the window that gets the capture. A loss is reported only if the framework did not
      // cause it and the capture went elsewhere.
      if (!FReleasingCapture && reinterpret_cast<HWND>(L) != Wnd)
        Run([&] { TWindowDispatch::CaptureLost(C); });
      return 0;
    case WM_SETCURSOR: {
      // Outside the client area the platform shows its own shapes, such as the sizing arrows. The
      // message also passes through the parents of the window under the pointer, and they must not
      // answer for it.
      if (LOWORD(L) != HTCLIENT || reinterpret_cast<HWND>(W) != Wnd) break;
      POINT P;
      GetCursorPos(&P);
      ::ScreenToClient(Wnd, &P);
      // Stays in force if CursorAt throws, because the assignment inside Run then never happens.
      TCursor Shape = Win.Cursor;
      Run([&] { Shape = TWindowDispatch::CursorAt(C, {P.x, P.y}); });
      ShowCursorShape(Shape);
      return TRUE;
    }
    // Claims the arrows, Tab and the other keys, so that a dialog's keyboard handling leaves them
    // to the control.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto Key = static_cast<std::uint16_t>(W);
      const TShiftState S = KeyboardShift();
      // KeyDown returns what is left of the key, 0 when it was consumed. It starts as the key
      // itself, which a throwing handler leaves unchanged.
      std::uint16_t Left = Key;
      Run([&] { Left = TWindowDispatch::KeyDown(C, Key, S); });
      // Alt+F4 and the menu keys stay the platform's.
      if (Msg == WM_SYSKEYDOWN && Left != 0) break;
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const auto Key = static_cast<std::uint16_t>(W);
      const TShiftState S = KeyboardShift();
      Run([&] { TWindowDispatch::KeyUp(C, Key, S); });
      if (Msg == WM_SYSKEYUP) break;
      return 0;
    }
    case WM_CHAR: {
      const auto Unit = static_cast<char16_t>(W);
      char32_t Ch = Unit;
      // Characters beyond FFFF arrive as two messages. The high half is kept until the low one
      // comes: D83D and DE00 give 10000 + (3D << 10) + 200 = 1F600, all hexadecimal.
      if (Unit >= 0xD800 && Unit < 0xDC00) {
        FHighSurrogate = Unit;
        return 0;
      }
      if (Unit >= 0xDC00 && Unit < 0xE000 && FHighSurrogate) {
        Ch = 0x10000 + ((static_cast<char32_t>(FHighSurrogate) - 0xD800) << 10) + (Unit - 0xDC00);
      }
      // Any unit other than a high half ends the wait, so a stale half cannot join a later
      // character.
      FHighSurrogate = 0;
      Run([&] { TWindowDispatch::KeyPress(C, Ch); });
      return 0;
    }
    case WM_SETFOCUS:
      Run([&] { TWindowDispatch::FocusChanged(C); });
      return 0;
    case WM_KILLFOCUS:
      // A window of ours taking the focus reports it itself.
      if (!Find(reinterpret_cast<HWND>(W))) Run([] { TWindowDispatch::FocusChanged(nullptr); });
      return 0;
    case WM_MOUSEACTIVATE:
      if (Win.Kind == wkHint) return MA_NOACTIVATE;
      break;
    case WM_SIZE:
    case WM_MOVE:
      ReportBounds(Win);
      return 0;
    case WM_DPICHANGED:
      // A window of ours at the top moved to another monitor: it takes the place the
      // platform suggests for the new resolution, and scales.
      if (Win.TopLevel) {
        const RECT* R = reinterpret_cast<const RECT*>(L);
        SetWindowPos(Wnd, nullptr, R->left, R->top, R->right - R->left, R->bottom - R->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // SetWindowPos sends size and move messages, whose handlers may have destroyed the window.
        // The low word of W is the new resolution.
        if (Find(Wnd)) ApplyDpi(Wnd, LOWORD(W));
        return 0;
      }
      break;
    case WM_DPICHANGED_AFTERPARENT:
      // Placed in a window of the application, which moved to another monitor.
      if (Win.Embedded) ApplyDpi(Wnd, DpiOfWindow(Wnd));
      return 0;
    case WM_CLOSE:
      // Closing is only a request to the control. The default handling would destroy the window
      // behind the framework's back.
      if (Win.TopLevel && Win.Kind == wkCustom) {
        Run([&] { TWindowDispatch::CloseRequested(C); });
        return 0;
      }
      break;
    default: break;
  }
  Done = false;
  return 0;
}

int TWin32WindowBackend::WindowPixelsPerInch(TWindowHandle Handle) {
  HWND Wnd = reinterpret_cast<HWND>(Handle);
  if (const TWindow* W = Find(Wnd)) return W->Dpi;
  return DpiOfWindow(Wnd);
}

// Every window under Root gets the new value before the control is told, so a handler asking
// WindowPixelsPerInch sees one resolution throughout. The loop is also finished before handlers
// can add or remove windows.
void TWin32WindowBackend::ApplyDpi(HWND Root, int Dpi) {
  TWindow* R = Find(Root);
  if (!R || Dpi <= 0) return;
  for (auto& [Wnd, W] : FWindows)
    if (Wnd == Root || IsChild(Root, Wnd)) W->Dpi = Dpi;
  TWinControl* C = R->Control;
  Run([&] { TWindowDispatch::DpiChanged(C, Dpi); });
}

// Accepts a window of ours or one of the application's. For the latter, only the topmost framework
// windows in it are told, and each passes the change to those below it.
void TWin32WindowBackend::DpiChanged(HWND Window, int Dpi) {
  if (Find(Window)) {
    ApplyDpi(Window, Dpi);
    return;
  }
  // The framework windows placed into the application's window: those whose parent is not
  // a window of ours. Collected first, as scaling may make or destroy windows.
  std::vector<HWND> Roots;
  for (auto& [Wnd, W] : FWindows)
    if (IsChild(Window, Wnd) && !Find(GetParent(Wnd))) Roots.push_back(Wnd);
  // A root destroyed by the scaling of an earlier one is no longer found, and ApplyDpi then does
  // nothing.
  for (HWND Root : Roots) ApplyDpi(Root, Dpi);
}

LRESULT CALLBACK TWin32WindowBackend::CustomProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (GBackend)
    if (TWindow* Win = GBackend->Find(Wnd)) {
      bool Done = false;
      const LRESULT R = GBackend->Handle(*Win, Msg, W, L, Done);
      if (Done) return R;
    }
  return DefWindowProcW(Wnd, Msg, W, L);
}

// Lets the framework see the editor's keys and focus changes while the native procedure does the
// editing. Each path that still needs the window after a dispatch checks that it exists.
LRESULT TWin32WindowBackend::HandleEdit(TWindow& Win, UINT Msg, WPARAM W, LPARAM L) {
  TWinControl* C = Win.Control;
  HWND Wnd = Win.Wnd;
  WNDPROC Native = Win.NativeProc;
  switch (Msg) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcW(Native, Wnd, Msg, W, L);
    case WM_KEYDOWN: {
      // The framework first: what it takes, the editor never sees.
      const auto Key = static_cast<std::uint16_t>(W);
      const TShiftState S = KeyboardShift();
      std::uint16_t Left = Key;
      Run([&] { Left = TWindowDispatch::KeyDown(C, Key, S); });
      TWindow* Still = Find(Wnd);
      if (!Still || Left == 0) return 0;
      // The key as the handler left it goes to the editor, so a handler can replace it as well as
      // consume it.
      const LRESULT R = CallWindowProcW(Native, Wnd, Msg, Left, L);
      // Arrow keys move the caret without an EN_CHANGE, so the selection is checked after every
      // key.
      if ((Still = Find(Wnd))) ReportEdit(*Still);
      return R;
    }
    case WM_CHAR: {
      const auto Unit = static_cast<char16_t>(W);
      char32_t Left = Unit;
      // Halves of a surrogate pair go to the editor without KeyPress, since a single half is not a
      // character.
      if (Unit < 0xD800 || Unit >= 0xE000) Run([&] { Left = TWindowDispatch::KeyPress(C, Unit); });
      TWindow* Still = Find(Wnd);
      if (!Still || Left == 0) return 0;
      // A replacement beyond FFFF does not fit into one WM_CHAR, so the typed unit is kept in that
      // case.
      const LRESULT R = CallWindowProcW(Native, Wnd, Msg, Left < 0x10000 ? Left : W, L);
      if ((Still = Find(Wnd))) ReportEdit(*Still);
      return R;
    }
    case WM_KEYUP: {
      const auto Key = static_cast<std::uint16_t>(W);
      const TShiftState S = KeyboardShift();
      Run([&] { TWindowDispatch::KeyUp(C, Key, S); });
      if (!Find(Wnd)) return 0;
      break;
    }
    case WM_SETFOCUS: {
      // The editor takes the focus first, so that its caret exists when the control hears of the
      // change.
      const LRESULT R = CallWindowProcW(Native, Wnd, Msg, W, L);
      Run([&] { TWindowDispatch::FocusChanged(C); });
      return R;
    }
    case WM_KILLFOCUS: {
      const LRESULT R = CallWindowProcW(Native, Wnd, Msg, W, L);
      if (!Find(reinterpret_cast<HWND>(W))) Run([] { TWindowDispatch::FocusChanged(nullptr); });
      return R;
    }
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      const LRESULT R = CallWindowProcW(Native, Wnd, Msg, W, L);
      // Clicks and drags change the selection without a notification to the parent, so it is
      // compared here. Moves that change nothing end in ReportEdit's comparison.
      if (TWindow* Still = Find(Wnd)) ReportEdit(*Still);
      return R;
    }
    default: break;
  }
  return CallWindowProcW(Native, Wnd, Msg, W, L);
}

LRESULT CALLBACK TWin32WindowBackend::EditProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (GBackend)
    if (TWindow* Win = GBackend->Find(Wnd); Win && Win->NativeProc) return GBackend->HandleEdit(*Win, Msg, W, L);
  return DefWindowProcW(Wnd, Msg, W, L);
}

}  // namespace kirva
