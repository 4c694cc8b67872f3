/*
 * Implements a scroll bar, a multi-line edit box with a line-by-line view of its text, and a hint
 * popup, each keeping its state in fields and passing it to a backend window. UpdateScrollInfo and
 * ApplySelection push state out once a handle exists, and CreateWnd repeats this for a new window.
 * User actions in native widgets come back through TWindowDispatch. The memo holds its text as
 * UTF-8 but counts caret and selection in code points, so edits decode, change and encode again.
 * Where the backend does not edit natively, KeyDown and KeyPress do the editing.
 */
#include "Framework/StdCtrls.h"

#include <algorithm>

#include "Framework/Forms.h"

namespace kirva {

// ---- TScrollBar --------------------------------------------------------------------------
TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle({csFramed, csDoubleClicks, csOpaque});
  SetBounds(0, 0, 121, WindowBackend().SystemMetric(smHScrollHeight));
  SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // Turning the bar swaps its sides, so 121 by 16 becomes 16 by 121. While loading, the bounds are
  // left as they are.
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}

// The last position at which a whole page still fits: with range 0 to 100 and page 10 it is 91,
// showing 91 to 100. A page larger than the range gives FMin.
int TScrollBar::MaxPosition() const {
  return FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax;
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scrollbar property out of range");
  FMin = AMin;
  FMax = AMax;
  // Clamped after the new range is stored, because MaxPosition reads FMin and FMax.
  APosition = std::clamp(APosition, FMin, MaxPosition());
  const bool Moved = APosition != FPosition;
  FPosition = APosition;
  UpdateScrollInfo();
  // Reported last, so a handler sees the new range and position, and only when the position really
  // moved.
  if (Moved) Change();
}

void TScrollBar::SetPageSize(int Value) {
  Value = std::max(Value, 0);
  if (Value == FPageSize) return;
  FPageSize = Value;
  // A larger page lowers MaxPosition, so the position is clamped again: 95 in 0 to 100 becomes 91
  // with page 10, and OnChange fires.
  SetParams(FPosition, FMin, FMax);
  UpdateScrollInfo();
}

void TScrollBar::SetSmallChange(int Value) { FSmallChange = std::clamp(Value, 1, 32767); }

void TScrollBar::SetLargeChange(int Value) {
  FLargeChange = std::clamp(Value, 1, 32767);
  UpdateScrollInfo();
}

TScrollInfo TScrollBar::ScrollInfo() const {
  TScrollInfo I;
  I.Min = FMin;
  I.Max = FMax;
  I.Position = FPosition;
  I.PageSize = FPageSize;
  I.SmallChange = FSmallChange;
  I.LargeChange = LargeChange();
  I.Vertical = FKind == sbVertical;
  return I;
}

// Turns a scroll action into a position, offers it to OnScroll and then applies it.
void TScrollBar::DoScroll(TScrollCode Code, int TrackPos) {
  int NewPos = FPosition;
  switch (Code) {
    case scLineUp:
      NewPos -= FSmallChange;
      break;
    case scLineDown:
      NewPos += FSmallChange;
      break;
    case scPageUp:
      NewPos -= LargeChange();
      break;
    case scPageDown:
      NewPos += LargeChange();
      break;
    case scPosition:
    case scTrack:
      NewPos = TrackPos;
      break;
    case scTop:
      NewPos = FMin;
      break;
    case scBottom:
      NewPos = MaxPosition();
      break;
    // The end of a scroll keeps the position but is still reported to OnScroll.
    case scEndScroll:
      break;
  }
  // Clamped before the handler sees it: position 5 less a large change of 10 is offered as 0 when
  // FMin is 0. The handler gets it by reference, and what it leaves there is what SetPosition
  // receives.
  int ScrollPos = std::clamp(NewPos, FMin, MaxPosition());
  Scroll(Code, ScrollPos);
  // The handler may have started destroying the bar, which must then not be moved.
  if (ComponentState().Contains(csDestroying)) return;
  SetPosition(ScrollPos);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::UpdateScrollInfo() {
  if (HandleAllocated()) WindowBackend().SetScrollInfo(Handle(), ScrollInfo());
}

void TScrollBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Kind = wkScrollBar;
  // The direction is a creation style, which is why SetKind recreates the window.
  Params.Style |= FKind == sbVertical ? SBS_VERT : SBS_HORZ;
}

void TScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollInfo();
}

// ---- TMemoStrings ------------------------------------------------------------------------
namespace {

// Byte ranges of the physical lines of Text: k line breaks make k + 1 pieces.
struct TLineSpan {
  std::size_t Start;      // first byte of the line
  std::size_t End;        // just past its last character
  std::size_t NextStart;  // first byte after its line break (End when there is none)
};

// CR LF, a lone CR and a lone LF each count as one break. "a\r\nb" gives {0,1,3} and {3,4,4}.
// Offsets are bytes, and the result has at least one span even for empty text, so callers may use
// back().
std::vector<TLineSpan> SplitLines(const std::string& Text) {
  std::vector<TLineSpan> Lines;
  std::size_t Start = 0;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') continue;
    std::size_t Next = I + 1;
    if (Text[I] == '\r' && Next < Text.size() && Text[Next] == '\n') ++Next;
    Lines.push_back({Start, I, Next});
    Start = Next;
    // The loop's own increment then lands on the first byte of the next line.
    I = Next - 1;
  }
  Lines.push_back({Start, Text.size(), Text.size()});
  return Lines;
}

// "a\r\n" splits into two spans but counts as one line, and empty text counts as none.
int LogicalLineCount(const std::vector<TLineSpan>& Lines) {
  int N = static_cast<int>(Lines.size());
  if (Lines.back().Start == Lines.back().End) --N;  // a last empty line is no line
  return N;
}

}  // namespace

// Count and Get split the whole text on each call, so a loop over all lines takes time quadratic
// in long texts.
int TMemoStrings::Count() const { return LogicalLineCount(SplitLines(FMemo->Text())); }

std::string TMemoStrings::Get(int Index) const {
  const std::string& T = FMemo->Text();
  auto Lines = SplitLines(T);
  if (Index < 0 || Index >= LogicalLineCount(Lines)) ListIndexError(Index);
  const auto& L = Lines[static_cast<std::size_t>(Index)];
  return T.substr(L.Start, L.End - L.Start);
}

void TMemoStrings::Put(int Index, const std::string& S) {
  std::string T = FMemo->Text();
  auto Lines = SplitLines(T);
  if (Index < 0 || Index >= LogicalLineCount(Lines)) ListIndexError(Index);
  const auto& L = Lines[static_cast<std::size_t>(Index)];
  // Only the characters before the break are replaced, so the line keeps its own kind of break.
  T.replace(L.Start, L.End - L.Start, S);
  FMemo->SetTextKeepingCaret(T);
}

void TMemoStrings::Insert(int Index, const std::string& S) {
  std::string T = FMemo->Text();
  auto Lines = SplitLines(T);
  // Unlike Get and Put, an index equal to the line count is allowed and appends.
  if (Index < 0 || Index > LogicalLineCount(Lines)) ListIndexError(Index);
  // After "a\r\n" index 1 still has an empty span, so "b" goes in there and gives "a\r\nb\r\n".
  // After plain "a" there is no such span, and a break is put in front instead: "a\r\nb".
  if (static_cast<std::size_t>(Index) < Lines.size())
    T.insert(Lines[static_cast<std::size_t>(Index)].Start, S + "\r\n");
  else
    T += "\r\n" + S;
  FMemo->SetTextKeepingCaret(T);
}

void TMemoStrings::Delete(int Index) {
  std::string T = FMemo->Text();
  auto Lines = SplitLines(T);
  if (Index < 0 || Index >= LogicalLineCount(Lines)) ListIndexError(Index);
  const auto& L = Lines[static_cast<std::size_t>(Index)];
  // The break goes with its line. Deleting the last line of "a\r\nb" leaves "a\r\n", which counts
  // as one line.
  T.erase(L.Start, L.NextStart - L.Start);
  FMemo->SetTextKeepingCaret(T);
}

void TMemoStrings::Clear() { FMemo->SetTextKeepingCaret(""); }

void TMemoStrings::SetUpdateState(bool Updating) { FMemo->FLinesUpdate = Updating ? 1 : 0; }

// ---- TMemo -------------------------------------------------------------------------------
TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  SetControlStyle({csCaptureMouse, csDesignInteractive, csClickEvents, csSetCaption,
                   csDoubleClicks});
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetColor(clWindow);
}

TMemo::~TMemo() { Destroying(); }

// Counts code points, not bytes, and a CR LF break counts as two. Caret and selection use the same
// unit.
int TMemo::Length() const { return static_cast<int>(DecodeUtf8(Text()).size()); }

// Without a window this is false, so the memo's own key handling applies.
bool TMemo::NativeEditing() {
  return HandleAllocated() && WindowBackend().NativeEditing(Handle());
}

// Assigning new text puts the caret at the start and fires OnChange, but does not mark the memo as
// modified.
void TMemo::SetText(const std::string& Value) {
  if (Value == Text()) return;
  TWinControl::SetText(Value);
  FSelStart = 0;
  FSelLength = 0;
  ApplySelection();
  Change();
}

void TMemo::SetTextKeepingCaret(const std::string& Value) {
  // Line edits keep the caret where it can stay.
  if (Value == Text()) return;
  TWinControl::SetText(Value);
  const int N = Length();
  // The start is limited first and the length against what remains: start 8 and length 4 become 8
  // and 2 when the text shrinks to 10.
  FSelStart = std::min(FSelStart, N);
  FSelLength = std::min(FSelLength, N - FSelStart);
  ApplySelection();
  Change();
}

void TMemo::TextChanged() {
  // While EditChanged stores text that the widget reported, the base class's reaction is skipped,
  // as the widget already shows it.
  if (!FFromNative) TWinControl::TextChanged();
}

void TMemo::SetSelStart(int Value) {
  // Setting the start drops the selection, so callers set the start first and the length second.
  FSelStart = std::clamp(Value, 0, Length());
  FSelLength = 0;
  ApplySelection();
}

void TMemo::SetSelLength(int Value) {
  FSelLength = std::clamp(Value, 0, Length() - FSelStart);
  ApplySelection();
}

std::string TMemo::SelText() const {
  std::u32string U = DecodeUtf8(Text());
  // substr throws for a start past the end, hence the limit; a length that is too long is just cut
  // by substr.
  const auto Start = std::min<std::size_t>(static_cast<std::size_t>(FSelStart), U.size());
  return EncodeUtf8(U.substr(Start, static_cast<std::size_t>(FSelLength)));
}

// Treated as typing: the length limit applies and a change marks the memo as modified.
void TMemo::SetSelText(const std::string& Value) { ReplaceRange(FSelStart, FSelLength, Value, true); }

void TMemo::SelectAll() {
  FSelStart = 0;
  FSelLength = Length();
  ApplySelection();
}

// Typing, deleting and SetSelText all come through here. Start and Count are code points and are
// clamped to the text, and the caret ends up just after the inserted part.
void TMemo::ReplaceRange(int Start, int Count, const std::string& S, bool ByUser) {
  std::u32string U = DecodeUtf8(Text());
  const int N = static_cast<int>(U.size());
  Start = std::clamp(Start, 0, N);
  Count = std::clamp(Count, 0, N - Start);
  std::u32string Insert = DecodeUtf8(S);
  if (FMaxLength > 0 && ByUser) {
    // The replaced part frees its space: with a limit of 10, 9 characters and 2 of them selected,
    // 10 - (9 - 2) = 3 may go in. The rest of the insertion is cut off.
    const int Room = std::max(0, FMaxLength - (N - Count));
    if (static_cast<int>(Insert.size()) > Room) Insert.resize(static_cast<std::size_t>(Room));
  }
  U.replace(static_cast<std::size_t>(Start), static_cast<std::size_t>(Count), Insert);
  const std::string NewText = EncodeUtf8(U);
  const bool Changed = NewText != Text();
  if (Changed) TWinControl::SetText(NewText);
  // The caret is set before OnChange fires, so a handler finds text and selection in step.
  FSelStart = Start + static_cast<int>(Insert.size());
  FSelLength = 0;
  ApplySelection();
  if (Changed) {
    if (ByUser) FModified = true;
    Change();
  }
}

void TMemo::ApplySelection() {
  // A selection that came from the widget is not sent back to it.
  if (HandleAllocated() && !FFromNative)
    WindowBackend().SetEditSelection(Handle(), FSelStart, FSelLength);
}

void TMemo::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // CreateParams reads the border, word wrap and read-only settings, so changing one of them takes
  // a new window.
  RecreateWnd();
}

void TMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  RecreateWnd();
}

void TMemo::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  RecreateWnd();
}

void TMemo::Change() {
  if (OnChange) OnChange(this);
}

void TMemo::KeyDown(TKey& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // A zero key was consumed by a handler. With native editing the widget acts on the key and
  // reports through EditChanged; acting here as well would apply it twice.
  if (Key == 0 || NativeEditing()) return;
  std::u32string U = DecodeUtf8(Text());
  const int N = static_cast<int>(U.size());
  // Gives NUL outside the text, so the tests on neighbouring characters need no bounds checks.
  auto At = [&](int I) { return I >= 0 && I < N ? U[static_cast<std::size_t>(I)] : U'\0'; };
  auto Caret = [&](int P) {
    FSelStart = std::clamp(P, 0, N);
    FSelLength = 0;
    ApplySelection();
  };
  switch (Key) {
    case VK_DELETE:
      if (FReadOnly) break;
      // A selection is deleted whole. Otherwise one character goes, or both halves of a CR LF,
      // since a half left behind would still be a line break.
      if (FSelLength > 0)
        ReplaceRange(FSelStart, FSelLength, "", true);
      else if (FSelStart < N)
        ReplaceRange(FSelStart, At(FSelStart) == U'\r' && At(FSelStart + 1) == U'\n' ? 2 : 1, "",
                     true);
      break;
    case VK_LEFT: {
      // A selection collapses to its start. Otherwise the caret steps back one and never stops
      // inside a CR LF: in "a\r\nb" it goes from 3 to 1.
      int P = FSelLength > 0 ? FSelStart : FSelStart - 1;
      if (FSelLength == 0 && At(P) == U'\n' && At(P - 1) == U'\r') --P;
      Caret(P);
      break;
    }
    case VK_RIGHT: {
      // The mirror of VK_LEFT: a selection collapses to its end, and in "a\r\nb" the caret goes
      // from 1 to 3.
      int P = FSelLength > 0 ? FSelStart + FSelLength : FSelStart + 1;
      if (FSelLength == 0 && At(FSelStart) == U'\r' && At(FSelStart + 1) == U'\n') ++P;
      Caret(P);
      break;
    }
    case VK_HOME: {
      // Walks back from the start of the selection to just after the previous break. This is the
      // line in the text, not a row made by word wrap.
      int P = FSelStart;
      while (P > 0 && At(P - 1) != U'\n' && At(P - 1) != U'\r') --P;
      Caret(P);
      break;
    }
    case VK_END: {
      // Starts from the end of the selection, so a selection over several lines ends on its last
      // line.
      int P = FSelStart + FSelLength;
      while (P < N && At(P) != U'\r' && At(P) != U'\n') ++P;
      Caret(P);
      break;
    }
    default:
      break;
  }
}

void TMemo::KeyPress(char32_t& Key) {
  TWinControl::KeyPress(Key);
  // Done before the native test, so the caller gets the key back as zero with native editing too.
  if (Key == U'\r' && !FWantReturns) Key = 0;
  if (Key == 0 || NativeEditing() || FReadOnly) return;
  switch (Key) {
    case U'\r':
      ReplaceRange(FSelStart, FSelLength, "\r\n", true);
      break;
    case U'\t':
      if (FWantTabs) ReplaceRange(FSelStart, FSelLength, "\t", true);
      break;
    case U'\b':
      if (FSelLength > 0) {
        ReplaceRange(FSelStart, FSelLength, "", true);
      } else if (FSelStart > 0) {
        std::u32string U = DecodeUtf8(Text());
        const std::size_t P = static_cast<std::size_t>(FSelStart);
        // Looks at the two characters before the caret, so that backspace removes a CR LF as one
        // break.
        const int Count = P >= 2 && U[P - 1] == U'\n' && U[P - 2] == U'\r' ? 2 : 1;
        ReplaceRange(FSelStart - Count, Count, "", true);
      }
      break;
    default:
      // Other control characters and DEL insert nothing. Key is a whole code point and may take
      // several bytes in UTF-8.
      if (Key >= 32 && Key != 127)
        ReplaceRange(FSelStart, FSelLength, EncodeUtf8(std::u32string(1, Key)), true);
      break;
  }
}

void TMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // An edit box takes the focus when clicked, before the press is reported.
  if (!Focused() && CanFocus()) SetFocus();
  TWinControl::MouseDown(Button, Shift, X, Y);
}

TCursor TMemo::CursorAt(int X, int Y) {
  TCursor C = TWinControl::CursorAt(X, Y);
  // The I-beam replaces only the default, so a cursor chosen by the base class wins.
  return C == crDefault ? crIBeam : C;
}

void TMemo::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Kind = wkMemo;
  Params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
  if (FWantReturns) Params.Style |= ES_WANTRETURN;
  if (FReadOnly) Params.Style |= ES_READONLY;
  // For a multi-line edit, leaving out horizontal auto-scroll is what makes lines wrap.
  if (!FWordWrap) Params.Style |= ES_AUTOHSCROLL;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TMemo::CreateWnd() {
  TWinControl::CreateWnd();
  // The text goes first, because the selection can only refer to characters the window already
  // has.
  WindowBackend().SetWindowText(Handle(), Text());
  ApplySelection();
}

// ---- THintWindow -------------------------------------------------------------------------
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(Application().HintColor());
  Canvas()->Brush()->SetStyle(bsClear);
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint) {
  TRect R{0, 0, MaxWidth, 0};
  // DT_CALCRECT draws nothing and fits R to the wrapped text. DT_NOPREFIX keeps an ampersand as a
  // plain character.
  Canvas()->DrawText(AHint, R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // Room around the text: a text of 100 by 13 needs a hint of 106 by 17. Paint uses 2 pixels of it
  // at the left and top.
  R.Right += 6;
  R.Bottom += 4;
  return R;
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& AHint) {
  SetText(AHint);
  const int W = Rect.Width();
  const int H = Rect.Height();
  int L = Rect.Left;
  int T = Rect.Top;
  const TRect D = Screen().DesktopRect();
  if (T + H > D.Bottom) T = D.Bottom - H;
  if (L + W > D.Right) L = D.Right - W;
  // The left and top edges are checked last, so a hint larger than the desktop still shows its
  // beginning. With a desktop from 0 to 1920, a hint 100 wide at 1900 moves to 1820.
  if (L < D.Left) L = D.Left;
  if (T < D.Top) T = D.Top;
  SetBounds(L, T, W, H);
  SetVisible(true);
  HandleNeeded();
  WindowBackend().ShowWindow(Handle(), true);
  WindowBackend().BringToFront(Handle());
  Invalidate();
}

// Only the window goes; the object stays usable, and ActivateHint makes a new window through
// HandleNeeded.
void THintWindow::ReleaseHandle() { DestroyHandle(); }

bool THintWindow::IsVisible() const { return HandleAllocated() && Visible(); }

void THintWindow::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetColor(Color());
  C->FillRect(R);
  R.Left += 2;
  R.Top += 2;
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(clInfoText);
  // Wraps with the same flags CalcHintRect measured with, so the lines break as they were
  // measured.
  C->DrawText(Text(), R, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned, not added, so the styles set by the base class are dropped: the hint is a popup of
  // its own with no parent window.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.WindowClassStyle |= CS_SAVEBITS;
  Params.WndParent = 0;
  Params.Kind = wkHint;
}

// ---- native widgets' reports -------------------------------------------------------------
void TWindowDispatch::Scroll(TScrollBar* Bar, TScrollCode Code, int Pos) {
  // Reports for a missing, dying or disabled bar are ignored.
  if (!Bar || Bar->ComponentState().Contains(csDestroying) || !Bar->Enabled()) return;
  Bar->DoScroll(Code, Pos);
}

void TWindowDispatch::EditChanged(TMemo* Memo, const std::string& Text, int SelStart,
                                  int SelLength) {
  if (!Memo || Memo->ComponentState().Contains(csDestroying)) return;
  // Clears the flag on every way out, even when an OnChange handler throws; left set, it would
  // stop later selections from reaching the widget.
  struct TRestore {
    bool& Flag;
    ~TRestore() { Flag = false; }
  } Restore{Memo->FFromNative};
  Memo->FFromNative = true;
  // A report with the same text is a mere caret move: the selection is stored, but the memo is not
  // marked modified and OnChange stays quiet.
  const bool Changed = Text != Memo->Text();
  // Calls the base version because TMemo::SetText would move the caret to the start and fire
  // OnChange before the new selection is stored.
  if (Changed) Memo->TWinControl::SetText(Text);
  const int N = Memo->Length();
  Memo->FSelStart = std::clamp(SelStart, 0, N);
  Memo->FSelLength = std::clamp(SelLength, 0, N - Memo->FSelStart);
  if (Changed) {
    Memo->FModified = true;
    Memo->Change();
  }
}

}  // namespace kirva
