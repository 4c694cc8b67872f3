// The standard controls the suite builds on: the scroll bar (line, page and thumb
// notifications with a position the handler may correct), the multi-line edit box (the
// in-place editor) and the hint window (a borderless pop-up that paints its caption).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Framework/Controls.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

// ---- TScrollBar --------------------------------------------------------------------------
/// A horizontal or a vertical scroll bar.
enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };

/// TScrollBar::OnScroll: the user action and the position it leads to, which the handler
/// may correct.
using TScrollEvent =
    std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

/// A scroll bar control: the platform's widget shows it, the framework keeps its range and
/// turns the user's actions into OnScroll (with a position the handler may correct) and
/// OnChange.
class KIRVA_FRAMEWORK_API TScrollBar : public TWinControl {
public:
  /// Horizontal, 121 pixels by the platform's scroll-bar height; range 0..100, position 0,
  /// small and large change 1, no page; a tab stop.
  explicit TScrollBar(TComponent* AOwner = nullptr);

  ///@{
  /// Horizontal or vertical. Turning the bar swaps width and height, unless loading.
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  ///@}
  ///@{
  /// The range and the thumb's position; each setter goes through SetParams.
  int Min() const { return FMin; }
  void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
  int Max() const { return FMax; }
  void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
  int Position() const { return FPosition; }
  void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
  ///@}
  /// Raises EInvalidOperation "Scrollbar property out of range" when AMax < AMin; the
  /// position is clamped to the reachable range. OnChange fires when the position moves.
  void SetParams(int APosition, int AMin, int AMax);
  ///@{
  /// The thumb's size in positions (0: a fixed-size thumb). With a page, the highest
  /// reachable position is Max - PageSize + 1.
  /// Negative sizes become 0; the position is clamped again.
  int PageSize() const { return FPageSize; }
  void SetPageSize(int Value);
  ///@}
  /// The highest position the thumb reaches: Max - PageSize + 1 with a page (not below
  /// Min), else Max.
  int MaxPosition() const;
  ///@{
  /// The step of the arrow buttons and keys.
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value);  ///< 1..32767
  ///@}
  ///@{
  /// The step of a click in the trough and of Page Up / Page Down.
  virtual int LargeChange() const { return FLargeChange; }
  virtual void SetLargeChange(int Value);  ///< 1..32767
  ///@}
  /// The range as the backend shows it.
  TScrollInfo ScrollInfo() const;

  /// A user action: ScrollCode says which, ScrollPos holds the new position (already
  /// clamped), and the position the handler leaves there is applied.
  TScrollEvent OnScroll;
  /// The position changed, by the program or the user.
  TNotifyEvent OnChange;

protected:
  friend class TWindowDispatch;
  /// A user action: the new position by the code (lines by SmallChange, pages by
  /// LargeChange, TrackPos for scTrack / scPosition, Min / MaxPosition for scTop /
  /// scBottom, unchanged for scEndScroll), clamped to the reachable range, passed to Scroll,
  /// and the position Scroll leaves is applied.
  void DoScroll(TScrollCode Code, int TrackPos);
  /// Fires OnScroll.
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);
  /// Fires OnChange.
  virtual void Change();
  /// Puts the range onto the window.
  void UpdateScrollInfo();

  /// A native scroll bar window (wkScrollBar) of the bar's kind.
  void CreateParams(TCreateParams& Params) override;
  /// Creates the window and puts the range onto it.
  void CreateWnd() override;

private:
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FPageSize = 0;
  int FSmallChange = 1;
  int FLargeChange = 1;
};

// ---- TMemo -------------------------------------------------------------------------------
class TMemo;

/// The memo's text as lines (CR LF, CR or LF end a line; a last empty line is not one).
class KIRVA_FRAMEWORK_API TMemoStrings : public TStrings {
public:
  /// The lines of Memo, which owns this object.
  explicit TMemoStrings(TMemo* Memo) : FMemo(Memo) {}
  int Count() const override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

protected:
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void SetUpdateState(bool Updating) override;

private:
  TMemo* FMemo;
};

/// A multi-line edit box. Positions (SelStart, SelLength) count characters: code points of
/// the UTF-8 text, CR and LF one each. Where the platform has no edit box of its own (the
/// headless backend), the memo edits its text itself: printable characters replace the
/// selection, Enter inserts CR LF (with WantReturns), Tab a tab (with WantTabs), Backspace
/// and Delete remove, the arrows, Home and End move the caret.
class KIRVA_FRAMEWORK_API TMemo : public TWinControl {
public:
  /// 185 x 89, clWindow, single border, wants returns, word wrap, a tab stop.
  explicit TMemo(TComponent* AOwner = nullptr);
  ~TMemo() override;

  ///@{
  /// The text as lines, owned by the memo; setting copies Value's lines.
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(const TStrings* Value) { FLines->Assign(Value); }
  ///@}
  /// Replaces the text; the caret goes to the start. OnChange fires.
  void SetText(const std::string& Value) override;
  /// SetText("").
  void Clear() { SetText(""); }

  /// Where the selection starts (the caret when nothing is selected).
  int SelStart() const { return FSelStart; }
  /// Collapses the selection at Value (clamped to the text).
  void SetSelStart(int Value);
  ///@{
  /// How many characters are selected from SelStart; clamped to the text.
  int SelLength() const { return FSelLength; }
  void SetSelLength(int Value);
  ///@}
  /// The selected text.
  std::string SelText() const;
  /// Replaces the selection; the caret goes after the new text.
  void SetSelText(const std::string& Value);
  /// Selects the whole text.
  void SelectAll();

  ///@{
  /// A one-pixel border (bsSingle, the default) or none.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);  ///< recreates the window
  ///@}
  ///@{
  /// Whether Enter inserts a line break (true by default).
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  ///@}
  ///@{
  /// Whether Tab inserts a tab instead of moving the focus (false by default).
  bool WantTabs() const override { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  ///@}
  ///@{
  /// Whether long lines wrap at the memo's width (true by default); a change recreates
  /// the window.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  ///@}
  ///@{
  /// Whether the user may not change the text (false by default); a change recreates the
  /// window.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  ///@}
  ///@{
  /// The most characters the user may type in (0, the default: no limit; a negative value
  /// becomes 0). The program's own SetText is not limited.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }
  ///@}
  ///@{
  /// Set when the user edits the text; the program clears it.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  ///@}

  /// The text changed.
  TNotifyEvent OnChange;

protected:
  friend class TWindowDispatch;
  friend class TMemoStrings;
  /// Fires OnChange.
  virtual void Change();

  /// OnKeyDown, then, where the memo edits its own text, the editing and moving keys.
  void KeyDown(TKey& Key, TShiftState Shift) override;
  /// OnKeyPress, then, where the memo edits its own text, the typed character.
  void KeyPress(char32_t& Key) override;
  /// Takes the focus before the press is reported.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  /// A native edit box window (wkMemo) with the memo's ES_ styles and border.
  void CreateParams(TCreateParams& Params) override;
  /// Creates the window and puts the text and the selection onto it.
  void CreateWnd() override;
  /// The window shows the new text, unless the change came from the window itself.
  void TextChanged() override;
  /// An I-beam unless a cursor is set.
  TCursor CursorAt(int X, int Y) override;

private:
  int Length() const;
  /// Replaces [Start, Start + Count) (characters) by S; caret after S. User edits mark the
  /// memo modified.
  void ReplaceRange(int Start, int Count, const std::string& S, bool ByUser);
  void SetTextKeepingCaret(const std::string& Value);
  void ApplySelection();
  bool NativeEditing();

  std::unique_ptr<TMemoStrings> FLines;
  bool FFromNative = false;
  int FSelStart = 0;
  int FSelLength = 0;
  TBorderStyle FBorderStyle = bsSingle;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
  bool FReadOnly = false;
  int FMaxLength = 0;
  bool FModified = false;
  int FLinesUpdate = 0;
};

// ---- THintWindow -------------------------------------------------------------------------
/// A pop-up with a one-pixel border that shows its caption word-wrapped, in
/// Application().HintColor(). It never takes the focus. Its bounds are screen coordinates.
class KIRVA_FRAMEWORK_API THintWindow : public TCustomControl {
public:
  /// A hidden hint window in the application's hint colour.
  explicit THintWindow(TComponent* AOwner = nullptr);

  /// The rectangle (at 0, 0) that Hint needs: the text laid out word-wrapped in MaxWidth
  /// (no prefix), plus 6 pixels across (frame and margins) and 4 down (frame and the top
  /// margin), so that no line is cut.
  virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint);
  /// Shows Hint at Rect (screen coordinates; kept inside the desktop), on top of every
  /// window, without taking the focus.
  virtual void ActivateHint(const TRect& Rect, const std::string& AHint);
  /// Hides the window (destroys it; the next ActivateHint creates it again).
  virtual void ReleaseHandle();
  /// The window exists and is shown.
  bool IsVisible() const;

protected:
  /// The background in Color, then the caption word-wrapped, 2 pixels in from the client
  /// area's top-left, in clInfoText.
  void Paint() override;
  /// A top-most pop-up tool window (wkHint) with a one-pixel border.
  void CreateParams(TCreateParams& Params) override;
};

}  // namespace kirva
