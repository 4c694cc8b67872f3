// The day view's scroll bars: the bar class, and the control's decisions about which bars
// are shown, where they sit, what range they cover and how scrolling moves the view.

#include "KRVADays/DaysScroll.h"

#include <algorithm>

#include "KRVADays/Days.h"
#include "KRVADays/DaysEdit.h"

namespace kirva {

// ---- the bar ---------------------------------------------------------------------------

TKIRVADaysScrollBar::TKIRVADaysScrollBar(TComponent* AOwner) : TScrollBar(AOwner) {
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetControlStyle(ControlStyle() + TControlStyle{csNoDesignVisible});
}

// The base class is named explicitly: LargeChange is overridden to call GetLargeChange, so an
// unqualified call would recurse without end.
int TKIRVADaysScrollBar::GetLargeChange() const { return TScrollBar::LargeChange(); }

void TKIRVADaysScrollBar::SetLargeChange(int Value) {
  TScrollBar::SetLargeChange(static_cast<std::uint16_t>(Value));
  UpdateRange();
}

void TKIRVADaysScrollBar::UpdateRange() { SetPageSize(GetLargeChange()); }

void TKIRVADaysScrollBar::CreateWnd() {
  TScrollBar::CreateWnd();
  UpdateRange();
}

// ---- the control's part ----------------------------------------------------------------

void TKIRVADays::SetVisibleScrollBars(TVisibleScrollBars Value) {
  if (Value == FVisibleScrollBars) return;
  // Stored before the bars are placed, because AlignScrollBars reads this set to decide where one
  // bar must stop short of the other.
  FVisibleScrollBars = Value;
  AlignScrollBars();
  FVertScrollBar->SetVisible(Value.Contains(vsbVert));
  FHorzScrollBar->SetVisible(Value.Contains(vsbHorz));
}

// Each bar gives up the shared corner when the other is shown. With a 500 by 400 client, 16-pixel
// bars, 40 pixels of headers and a 50-pixel row header, the vertical bar is 344 high beside a
// horizontal one and 360 alone.
void TKIRVADays::AlignScrollBars() {
  const TRect Client = ClientRect();
  TKIRVADaysScrollBar* V = FVertScrollBar;
  TKIRVADaysScrollBar* H = FHorzScrollBar;
  const int VLeft = Client.Width() - V->Width();
  const int VTop = CalcGroupColHdrsHeight();
  const int HTop = Client.Height() - H->Height();
  const int VBottom = FVisibleScrollBars.Contains(vsbHorz) ? HTop : Client.Height();
  const int HLeft = FRowHdrWidth;
  const int HRight = FVisibleScrollBars.Contains(vsbVert) ? VLeft : Client.Width();
  V->SetBounds(VLeft, VTop, V->Width(), std::max(VBottom - VTop, 0));
  H->SetBounds(HLeft, HTop, std::max(HRight - HLeft, 0), H->Height());
}

bool TKIRVADays::CheckSBVis() {
  const TRect Client = ClientRect();
  const auto DataRect = [&](TVisibleScrollBars B) {
    TRect R = Client;
    R.Left += FRowHdrWidth;
    R.Top += CalcGroupColHdrsHeight();
    if (B.Contains(vsbHorz)) R.Bottom -= FHorzScrollBar->Height();
    if (B.Contains(vsbVert)) R.Right -= FVertScrollBar->Width();
    return R;
  };
  const long long DayHeight = static_cast<long long>(RowCount()) * FRowHeight;
  TVisibleScrollBars B;
  // A scrolled view keeps its bar even when the whole day would fit, so the user can still get
  // back to the top.
  if (DataRect(B).Height() < DayHeight || FTopRow > 0) B.Include(vsbVert);
  const int Count = FCols->Count();
  if (Count > 0) {
    const int W = DataRect(B).Width();
    if (FAutoSizeCols) {
      if (static_cast<long long>(Count) * FMinColWidth > W || FLeftCol > 0) B.Include(vsbHorz);
    } else {
      long long Sum = 0;
      for (int I = 0; I < Count && Sum <= W; ++I) Sum += FCols->Items(I)->Width();
      if (Sum > W || FLeftCol > 0) B.Include(vsbHorz);
    }
  }
  // The horizontal bar takes height from the rows, so the vertical test is repeated: a 390-pixel
  // day fits in 400 pixels, but not in the 384 left above a 16-pixel bar.
  if (B.Contains(vsbHorz) && (DataRect(B).Height() < DayHeight || FTopRow > 0))
    B.Include(vsbVert);
  // Must be worked out before SetVisibleScrollBars replaces the old set. It is true when
  // auto-sized columns gain or lose width because the vertical bar comes or goes.
  const bool Result = FAutoSizeCols && !B.Contains(vsbHorz) &&
                      B.Contains(vsbVert) != FVisibleScrollBars.Contains(vsbVert);
  SetVisibleScrollBars(B);
  if (Result) FCols->ResizeCols();
  CheckSBParams();
  return Result;
}

void TKIRVADays::CheckSBParams() {
  // A disabled control leaves the ranges alone and records in FSBUpdatePending that they are still
  // due.
  if (!Enabled()) {
    FSBUpdatePending = true;
    return;
  }
  if (FVisibleScrollBars.Contains(vsbVert)) {
    // With 48 rows and 20 fully visible, Max is 47 and the page 20, so the thumb stops at 47 - 20
    // + 1 = 28, the top row of the last full page.
    FVertScrollBar->SetMax(RowCount() - 1);
    FVertScrollBar->SetLargeChange(FullVisibleRows());
  }
  if (FVisibleScrollBars.Contains(vsbHorz)) {
    FHorzScrollBar->SetMax(std::max(FCols->Count() - 1, 0));
    FHorzScrollBar->SetLargeChange(FullVisibleCols());
  }
}

void TKIRVADays::ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos) {
  if (Loading()) return;
  if (CanFocus()) SetFocus();
  if (Editing()) FinishEditAppt();
  switch (ScrollCode) {
    case scLineUp:
    case scLineDown:
    case scPageUp:
    case scPageDown:
    case scTrack:
      break;
    default:
      return;
  }
  if (Sender == FVertScrollBar) {
    // Line and page steps stop at the last full page. The limit is negative when more rows fit
    // than exist; the clamp below brings it back to 0.
    if (ScrollCode == scLineDown || ScrollCode == scPageDown)
      ScrollPos = std::min(ScrollPos, RowCount() - FullVisibleRows());
    ScrollPos = std::clamp(ScrollPos, 0, RowCount() - 1);
    SetTopRow(ScrollPos);
    UpdateDesigner();
  } else if (Sender == FHorzScrollBar) {
    if (FCols->Count() == 0) return;
    // Moving right is refused when the columns from the current left one to the end already fit,
    // since it would just uncover empty space.
    if (ScrollPos > FLeftCol) {
      int Sum = 0;
      for (int I = std::max(FLeftCol, 0); I < FCols->Count(); ++I)
        Sum += FCols->Items(I)->Width();
      if (Sum <= GetDataWidth()) ScrollPos = FLeftCol;
    }
    ScrollPos = std::clamp(ScrollPos, 0, FCols->Count() - 1);
    SetLeftCol(ScrollPos);
    UpdateDesigner();
  }
}

void TKIRVADays::Ctl3DChanged() {
  if (FBorderStyle == bsSingle) RecreateWnd();
  TKIRVAControl::Ctl3DChanged();
}

}  // namespace kirva
