// The day view's options for crowded days: their switches, the "+N" markers' hit tests,
// hints and list, and the now line with its minute timer. The layout and the drawing
// themselves are the grid's (DaysGrid, DaysGridPaint), shared with the day printer.

#include <algorithm>
#include <cmath>

#include "KRVADays/ApptMap.h"
#include "KRVADays/DaysAccess.h"
#include "KRVADays/DaysEdit.h"
#include "KRVADays/DaysPaintContext.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

// ---- switches ----------------------------------------------------------------------------

void TKIRVADays::SetExactTimes(bool Value) {
  if (Value == FExactTimes) return;
  FExactTimes = Value;
  // The lanes themselves change: every map is laid out again.
  CloseOverflowList();
  FCols->RefreshMaps();
  Invalidate();
}

void TKIRVADays::SetMinLaneWidth(int Value) {
  Value = std::max(Value, 0);
  if (Value == FMinLaneWidth) return;
  FMinLaneWidth = Value;
  CloseOverflowList();
  Invalidate();
}

void TKIRVADays::SetFitText(bool Value) {
  if (Value == FFitText) return;
  FFitText = Value;
  Invalidate();
}

void TKIRVADays::SetNowLine(bool Value) {
  if (Value == FNowLine) return;
  FNowLine = Value;
  if (!FNowTimer) {
    FNowTimer = new TTimer(this);
    FNowTimer->SetEnabled(false);
    FNowTimer->SetOnTimer([this](TObject*) { NowLineTick(); });
  }
  if (Value) {
    StartNowLineTimer();
  } else {
    FNowTimer->SetEnabled(false);
  }
  InvalidateRect(FNowStrip);
  FNowStrip = NowLineRect();
  InvalidateRect(FNowStrip);
}

void TKIRVADays::SetNowLineColor(TColor Value) {
  if (Value == FNowLineColor) return;
  FNowLineColor = Value;
  InvalidateRect(FNowStrip);
}

// ---- markers -----------------------------------------------------------------------------

std::vector<TDaysOverflowMarker> TKIRVADays::OverflowMarkers(int Col) const {
  EnsureCol(Col);
  return GridLayout().OverflowMarkers(Col);
}

const TDaysOverflowMarker* TKIRVADays::OverflowMarkerAt(int X, int Y) {
  FHitMarkers.clear();
  if (FMinLaneWidth <= 0 || !PtInRect(GetDataAreaRect(), TPoint{X, Y})) return nullptr;
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);
  if (C.Col < 0 || C.Row < 0 || C.Appt || !FCols->Items(C.Col)->Connected()) return nullptr;
  FHitMarkers = GridLayout().OverflowMarkers(C.Col);
  for (const TDaysOverflowMarker& M : FHitMarkers)
    if (PtInRect(M.Rect, TPoint{X, Y})) return &M;
  return nullptr;
}

namespace {
int ListLineHeight(TCanvas* Canvas, const TFont* Font) {
  Canvas->SetFont(Font);
  return Canvas->TextHeight("Ay") + 4;
}
}  // namespace

TRect TKIRVADays::OverflowListRect() const {
  if (!OverflowListShown()) return EmptyRect();
  const TRect Data = GetDataAreaRect();
  const int Line = ListLineHeight(const_cast<TKIRVADays*>(this)->Canvas(), FApptAttr->Font());
  const int Width = std::min(std::max(240, FOverflowList.Rect.Width() * 4), Data.Width());
  // Beside the marker, so that the marker's lane (where a chosen appointment is drawn)
  // stays in sight; on its left where the right has no room.
  TRect R;
  R.Left = FOverflowList.Rect.Right;
  if (R.Left + Width > Data.Right) R.Left = std::max(FOverflowList.Rect.Left - Width, Data.Left);
  R.Right = std::min(R.Left + Width, Data.Right);
  const int Wanted = FOverflowList.Count() * Line + 4;  // taller than the view: it scrolls
  R.Top = std::clamp(FOverflowList.Rect.Top, Data.Top, std::max(Data.Bottom - Wanted, Data.Top));
  R.Bottom = std::min(R.Top + Wanted, Data.Bottom);
  return R;
}

void TKIRVADays::ShowOverflowList(const TDaysOverflowMarker& Marker) {
  FHint->ReleaseHandle();
  FOverflowList = Marker;
  FOverflowFirst = 0;
  Invalidate();
}

bool TKIRVADays::ScrollOverflowList(int Lines) {
  if (!OverflowListShown()) return false;
  const TRect R = OverflowListRect();
  const int Line = ListLineHeight(Canvas(), FApptAttr->Font());
  const int Shown = std::max((R.Height() - 4) / Line, 1);
  const int First = std::clamp(FOverflowFirst + Lines, 0, std::max(FOverflowList.Count() - Shown, 0));
  if (First == FOverflowFirst) return false;
  FOverflowFirst = First;
  Invalidate();
  return true;
}

void TKIRVADays::CloseOverflowList() {
  if (!OverflowListShown()) return;
  FOverflowList = TDaysOverflowMarker{};
  Invalidate();
}

TKIRVAAppt* TKIRVADays::OverflowListApptAt(int X, int Y) const {
  const TRect R = OverflowListRect();
  if (IsRectEmpty(R) || !PtInRect(R, TPoint{X, Y})) return nullptr;
  const int Line = ListLineHeight(const_cast<TKIRVADays*>(this)->Canvas(), FApptAttr->Font());
  const int Index = FOverflowFirst + (Y - R.Top - 2) / Line;
  if (Y - R.Top - 2 < 0 || Index >= FOverflowList.Count()) return nullptr;
  return FOverflowList.Appts[static_cast<std::size_t>(Index)];
}

void TKIRVADays::PaintOverflowList(TCanvas* Canvas) {
  const TRect R = OverflowListRect();
  if (IsRectEmpty(R)) return;
  TPaintContext Ctx(*this);
  TDaysCanvasTools Tools(Canvas);
  Canvas->SaveState();
  Canvas->IntersectClipRect(R);
  Ctx.Painter.DrawOverflowList(Canvas, R, FOverflowList, FOverflowFirst,
                               ListLineHeight(Canvas, FApptAttr->Font()), FSelAppt);
  Canvas->RestoreState();
}

// A press on the open list chooses from it, a press on a marker opens its list; anything
// else closes the list and goes on as a press always does. True when the press was the
// list's or the marker's.
bool TKIRVADays::DensityMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft) return false;
  if (OverflowListShown() && FOverflowList.Col >= FCols->Count()) CloseOverflowList();
  if (OverflowListShown()) {
    if (PtInRect(OverflowListRect(), TPoint{X, Y})) {
      TKIRVAAppt* A = OverflowListApptAt(X, Y);
      if (!A) return true;
      const int Col = FOverflowList.Col;
      if (CanFocus()) SetFocus();
      SetSelAppt(A);
      if (FSelAppt == A) {
        SelApptCell(A, Col);
        if (Shift.Contains(ssDouble)) {
          CloseOverflowList();
          // After the double click is over: its end (DblClick) finishes any edit.
          Application().Post([Ref = TLiveRef<TKIRVAControl>(this), Col] {
            auto* Days = static_cast<TKIRVADays*>(Ref.Get());
            if (Days && Days->SelAppt() && Col < Days->Cols()->Count() && Days->CanEdit())
              Days->EditAppt(Col, Days->SelAppt());
          });
        }
      }
      Invalidate();
      return true;
    }
    CloseOverflowList();
  }
  if (Shift.Contains(ssDouble)) return false;
  if (const TDaysOverflowMarker* M = OverflowMarkerAt(X, Y)) {
    if (CanFocus()) SetFocus();
    ShowOverflowList(*M);
    return true;
  }
  return false;
}

// Over a marker the hint lists what it hides. True when the pointer is over a marker or
// the open list (nothing else is hinted there).
bool TKIRVADays::DensityMouseMove(int X, int Y) {
  if (OverflowListShown() && PtInRect(OverflowListRect(), TPoint{X, Y})) {
    FHint->ReleaseHandle();
    return true;
  }
  const TDaysOverflowMarker* M = OverflowMarkerAt(X, Y);
  if (!M) return false;
  TPaintContext Ctx(*this);
  std::string Text;
  for (const TKIRVAAppt* A : M->Appts) {
    if (!Text.empty()) Text += "\n";
    Text += Ctx.Painter.ApptLine(A);
  }
  // A marker is told apart from the cells by rows no cell has.
  FHint->TextHint(-100 - M->StartRow, M->Col, Text, M->Rect.Right + 2, Y);
  return true;
}

// ---- the now line ------------------------------------------------------------------------

TRect TKIRVADays::NowLineRect() {
  if (!FNowLine || FCols->Count() == 0 || FLeftCol < 0) return EmptyRect();
  const TDateTime Now = Application().Now();
  const TDateTime Today = Trunc(Now);
  const int Sec = static_cast<int>(std::floor((Now - std::floor(Now)) * 86400.0));
  const TDaysGridLayout L = GridLayout();
  const TRect Data = GetDataAreaRect();
  const int Y = L.TimeY(Sec);
  if (Y < Data.Top || Y >= Data.Bottom) return EmptyRect();
  TRect R{0, Y - 1, 0, Y + 3};
  bool Any = false;
  for (int Col = FLeftCol; Col <= RightCol() && Col < FCols->Count(); ++Col) {
    if (Trunc(FCols->Items(Col)->SchedDate()) != Today) continue;
    const TRect C = L.VirtualCellRect(Col, 0);
    R.Left = Any ? std::min(R.Left, C.Left) : C.Left;
    R.Right = Any ? std::max(R.Right, C.Right) : C.Right;
    Any = true;
  }
  if (!Any) return EmptyRect();
  TRect Clipped;
  if (!IntersectRect(Clipped, R, Data)) return EmptyRect();
  return Clipped;
}

void TKIRVADays::PaintNowLine(TCanvas* Canvas) {
  FNowStrip = NowLineRect();
  if (IsRectEmpty(FNowStrip) || Designing()) return;
  const TDateTime Today = Trunc(Application().Now());
  const TDaysGridLayout L = GridLayout();
  const TRect List = OverflowListRect();
  TDaysCanvasTools Tools(Canvas);
  // Across today's columns only: a week shows it in one of seven.
  for (int Col = FLeftCol; Col <= RightCol() && Col < FCols->Count(); ++Col) {
    if (Trunc(FCols->Items(Col)->SchedDate()) != Today) continue;
    const TRect C = L.VirtualCellRect(Col, 0);
    TRect Strip{std::max(C.Left, FNowStrip.Left), FNowStrip.Top, std::min(C.Right, FNowStrip.Right),
                FNowStrip.Bottom};
    // Not over an open list, which lies over the whole picture.
    TRect Over;
    if (IntersectRect(Over, Strip, List)) {
      TDaysGridPainter::DrawNowLine(Canvas, TRect{Strip.Left, Strip.Top, Over.Left, Strip.Bottom},
                                    FNowLineColor);
      Strip.Left = Over.Right;
    }
    TDaysGridPainter::DrawNowLine(Canvas, Strip, FNowLineColor);
  }
}

void TKIRVADays::StartNowLineTimer() {
  if (!FNowTimer) return;
  // Just after the next minute begins, so that the line moves with the clock's minute.
  const TDateTime Now = Application().Now();
  const auto Ms = static_cast<long long>(std::llround((Now - std::floor(Now)) * 86400000.0));
  FNowTimer->SetEnabled(false);
  FNowTimer->SetInterval(static_cast<unsigned>(60000 - Ms % 60000 + 10));
  FNowTimer->SetEnabled(true);
}

void TKIRVADays::NowLineTick() {
  // Only the line's old and new strips are painted again; the picture underneath is the
  // paint buffer's.
  InvalidateRect(FNowStrip);
  FNowStrip = NowLineRect();
  InvalidateRect(FNowStrip);
  // A reader hears the new time, as it hears anything else the view shows.
  if (FAccessible) FAccessible->Changed();
  if (FNowLine) StartNowLineTimer();
}

}  // namespace kirva
