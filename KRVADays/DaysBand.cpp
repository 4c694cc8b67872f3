/*
 * Decides which appointments last a whole day, turns them into bars across neighbouring columns,
 * and draws the bars above the time rows. Build walks the columns' schedules once, joins runs of
 * the same appointment, sorts the bars and gives each a lane. The queries and the painter only
 * read that result, so it has to be built again when the columns or their appointments change. The
 * geometry turns column and lane numbers into pixels, and Draw uses it for the cells, then the
 * bars, then the markers.
 */
#include "KRVADays/DaysBand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "KRVADays/DaysCols.h"
#include "KRVADays/DaysGridPaint.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// TDateTime counts days, so 0.5 becomes 43200000; whole numbers can be compared exactly.
std::int64_t Ms(TDateTime Value) { return std::llround(Value * 86400000.0); }

}  // namespace

bool ShowsInDayBand(const TKIRVAAppt* Appt) {
  if (!Appt) return false;
  if (Appt->AllDay()) return true;
  // Most appointments start and end on one day: there only 00:00 to midnight is a day long.
  const double StartDay = Appt->StartDate(), EndDay = Appt->EndDate();
  // On a single date the start must be exactly 0 ms and the end in the last second, 86399000 ms or
  // later: 00:00 to 23:59:59 passes, 00:00 to 23:00 stays in the rows.
  if (EndDay == StartDay)
    return Ms(Appt->StartTime()) == 0 && Ms(Appt->EndTime()) >= kMsPerDay - 1000;
  if (EndDay - StartDay >= 2) return true;
  // Whole milliseconds: 24 hours stored as fractions of days must not fall a hair short.
  const std::int64_t Start = Ms(Appt->StartDate()) + Ms(Appt->StartTime());
  std::int64_t End = Ms(Appt->EndDate()) + Ms(Appt->EndTime());
  // An appointment reads an end at midnight as 23:59:59 of the day before.
  if (Ms(Appt->EndTime()) >= kMsPerDay - 1000) End = Ms(Appt->EndDate()) + kMsPerDay;
  // From 10:00 to 10:00 the next day gives exactly 86400000 and counts; 22:00 to 02:00 gives
  // 14400000 and does not.
  return End - Start >= kMsPerDay;
}

// ---- the bars and their lanes ----------------------------------------------------------

void TDaysBand::Clear() {
  FBars.clear();
  FLanesNeeded = 0;
}

void TDaysBand::Build(const TKIRVADaysCols* Cols, int MaxLanes) {
  Clear();
  // One lane is the least, as BarLanes takes one away for the markers on overflow and must not go
  // below 0.
  FMaxLanes = std::max(MaxLanes, 1);
  if (!Cols) return;
  // A bar runs on while the next column shows the same appointment. A column holds a few
  // whole-day appointments at most, so the bars still open are found by a look along them.
  using TOpen = std::vector<std::pair<const TKIRVAAppt*, std::size_t>>;
  // Open holds the bars that reached the previous column, Next those of this one. They keep
  // positions in FBars, valid until the sort below, and not pointers, because push_back may move
  // the elements.
  TOpen Open, Next;
  const auto Find = [](const TOpen& List, const TKIRVAAppt* A) {
    return std::find_if(List.begin(), List.end(), [A](const auto& E) { return E.first == A; });
  };
  for (int Col = 0; Col < Cols->Count(); ++Col) {
    // Next starts empty, so a column without the appointment ends its run: one shown on columns 0
    // and 2 only gets two bars.
    Next.clear();
    if (const TKIRVASched* S = Cols->Items(Col)->Schedule()) {
      for (int I = 0; I < S->ApptCount(); ++I) {
        TKIRVAAppt* A = S->GetAppt(I);
        if (!ShowsInDayBand(A) || Find(Next, A) != Next.end()) continue;
        const auto It = Find(Open, A);
        if (It != Open.end()) {
          FBars[It->second].EndCol = Col;
          Next.emplace_back(A, It->second);
        } else {
          Next.emplace_back(A, FBars.size());
          FBars.push_back({A, Col, Col, 0});
        }
      }
    }
    Open.swap(Next);
  }
  // Earliest column first, longer bars above shorter ones, then by start: the familiar
  // order of a calendar's all-day row.
  std::stable_sort(FBars.begin(), FBars.end(), [](const TDaysBandBar& A, const TDaysBandBar& B) {
    if (A.StartCol != B.StartCol) return A.StartCol < B.StartCol;
    if (A.EndCol != B.EndCol) return A.EndCol > B.EndCol;
    return A.Appt->StartDateTime() < B.Appt->StartDateTime();
  });
  // First fit: each bar takes the topmost lane whose last bar ended before its start column. Bars
  // 0..2, 0..0 and 1..1 get lanes 0, 1 and 1. This relies on the sort by start column, as LaneEnd
  // remembers only the latest bar of a lane.
  std::vector<int> LaneEnd;  // the last column each lane is taken up to
  for (TDaysBandBar& Bar : FBars) {
    std::size_t L = 0;
    while (L < LaneEnd.size() && LaneEnd[L] >= Bar.StartCol) ++L;
    if (L == LaneEnd.size()) LaneEnd.push_back(0);
    LaneEnd[L] = Bar.EndCol;
    Bar.Lane = static_cast<int>(L);
  }
  FLanesNeeded = static_cast<int>(LaneEnd.size());
}

int TDaysBand::ShownLanes() const { return std::max(1, Overflow() ? FMaxLanes : FLanesNeeded); }

int TDaysBand::Height(int BarHeight) const {
  // Three lanes of bars 20 high make 3 * 22 + 2 = 68 pixels. LaneCell steps by the same bar height
  // plus 2, so the two must change together.
  return ShownLanes() * (std::max(BarHeight, 1) + 2) + 2;
}

const TDaysBandBar* TDaysBand::BarAt(const TKIRVAAppt* Appt, int Col) const {
  // Build makes at most one bar per appointment and column. The pointer leads into FBars and dies
  // with the next Build or Clear.
  for (const TDaysBandBar& B : FBars)
    if (B.Appt == Appt && B.StartCol <= Col && Col <= B.EndCol) return &B;
  return nullptr;
}

std::vector<TKIRVAAppt*> TDaysBand::Hidden(int Col) const {
  std::vector<TKIRVAAppt*> List;
  // The lane alone decides: with 4 lanes needed and 3 allowed, the bars on lanes 2 and 3 are
  // hidden, even where a column has lanes 0 and 1 free.
  for (const TDaysBandBar& B : FBars)
    if (!Drawn(B) && B.StartCol <= Col && Col <= B.EndCol) List.push_back(B.Appt);
  return List;
}

int TDaysBand::HiddenCount(int Col) const {
  int N = 0;
  for (const TDaysBandBar& B : FBars)
    if (!Drawn(B) && B.StartCol <= Col && Col <= B.EndCol) ++N;
  return N;
}

// ---- geometry ----------------------------------------------------------------------------

TRect TDaysBandGeometry::LaneCell(int Col, int Lane) const {
  TRect R;
  R.Left = Layout->ColLeft(Col);
  R.Right = SatAdd(R.Left, Layout->ColWidth(Col));
  // The product is taken in 64 bits, so a high lane number cannot overflow int before SatAdd adds
  // it.
  R.Top = SatAdd(Top(), static_cast<std::int64_t>(Lane) * (std::max(BarHeight, 1) + 2) + 1);
  R.Bottom = SatAdd(R.Top, std::max(BarHeight, 1));
  return R;
}

TRect TDaysBandGeometry::BarRect(const TDaysBandBar& Bar) const {
  TRect R = LaneCell(Bar.StartCol, Bar.Lane);
  R.Left = SatAdd(R.Left, 1);
  const TRect Last = LaneCell(Bar.EndCol, Bar.Lane);
  // In a column narrower than the buffer the right edge would fall left of the left one; max makes
  // the box empty instead, and DrawBar skips it.
  R.Right = std::max(R.Left, SatAdd(Last.Right, -static_cast<std::int64_t>(std::max(Layout->ApptBuffer, 1))));
  return R;
}

TRect TDaysBandGeometry::ColRect(int Col) const {
  TRect R;
  R.Left = Layout->ColLeft(Col);
  R.Right = SatAdd(R.Left, Layout->ColWidth(Col));
  R.Top = Top();
  R.Bottom = Bottom();
  return R;
}

// ---- painting ----------------------------------------------------------------------------

TDaysBandPainter::TDaysBandPainter(const TDaysGridPainter& Painter, const TDaysBand& Band,
                                   int BarHeight)
    : FPainter(Painter), FBand(Band) {
  // Painter, its layout and Band are not copied and must outlive this object. BarHeight has to be
  // the one BandHeight was measured with, or lanes and closing line will not fit together.
  FGeometry.Layout = &Painter.Layout();
  FGeometry.BarHeight = BarHeight;
}

std::string TDaysBandPainter::MarkerText(int Hidden) { return "+" + std::to_string(Hidden); }

void TDaysBandPainter::Draw(TCanvas* Canvas, int FirstCol, int LastCol, const TRect& Visible,
                            bool RowHdr) const {
  const TDaysGridLayout& L = *FGeometry.Layout;
  const TDaysPaintSettings& S = FPainter.Settings();
  const int Top = FGeometry.Top(), Bottom = FGeometry.Bottom();
  if (Bottom <= Top) return;
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmCopy);
  // Drawn before the clip is set, because Visible begins right of the row header.
  if (RowHdr && L.RowHdrWidth > 0) {
    const TRect H{L.Origin.X, Top, SatAdd(L.Origin.X, L.RowHdrWidth), Bottom};
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(S.HdrAttr->Color());
    Canvas->FillRect(H);
    FPainter.DrawFrame(Canvas, H, S.HdrAttr->Frame3D());
    Canvas->SetFont(S.HdrAttr->Font());
    Canvas->Brush()->SetStyle(bsClear);
    TRect T = H;
    InflateRect(T, -3, -1);
    Canvas->DrawText("All day", T, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (!L.Cols || L.Cols->Count() == 0) return;
  FirstCol = std::max(FirstCol, 0);
  LastCol = std::min(LastCol, L.Cols->Count() - 1);
  if (FirstCol > LastCol) return;

  Canvas->SaveState();
  // Left and right come from Visible, top and bottom from the band, so a half-scrolled column
  // cannot paint over the row header.
  Canvas->IntersectClipRect(TRect{Visible.Left, Top, Visible.Right, Bottom});
  for (int Col = FirstCol; Col <= LastCol; ++Col) {
    const TRect C = FGeometry.ColRect(Col);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(S.Color);
    Canvas->FillRect(C);
    Canvas->Pen()->SetColor(S.GridLineColor);
    Canvas->MoveTo(C.Right - 1, C.Top);
    Canvas->LineTo(C.Right - 1, C.Bottom);
  }
  // The closing line, as a header's bottom edge: the band reads as part of the header.
  const TRect Cols{FGeometry.ColRect(FirstCol).Left, Top, FGeometry.ColRect(LastCol).Right, Bottom};
  Canvas->Pen()->SetColor(clGray);
  Canvas->MoveTo(Cols.Left, Bottom - 1);
  Canvas->LineTo(Cols.Right, Bottom - 1);

  // Bars come after all the cells, as a later cell's fill would wipe out a bar running across it.
  for (const TDaysBandBar& Bar : FBand.Bars())
    if (FBand.Drawn(Bar) && Bar.EndCol >= FirstCol && Bar.StartCol <= LastCol)
      DrawBar(Canvas, Bar, Visible);

  if (FBand.Overflow()) {
    Canvas->SetFont(S.ApptAttr->Font());
    Canvas->Font()->SetColor(S.LegibleText ? LegibleColor(clWindowText, S.Color, 4.5) : clWindowText);
    Canvas->Brush()->SetStyle(bsClear);
    for (int Col = FirstCol; Col <= LastCol; ++Col) {
      const int N = FBand.HiddenCount(Col);
      if (N <= 0) continue;
      // BarLanes is the first lane without bars, which on overflow is the band's last: with 3
      // allowed, lane 2.
      TRect M = FGeometry.LaneCell(Col, FBand.BarLanes());
      M.Left += 3;
      M.Right -= std::max(L.ApptBuffer, 1);
      Canvas->DrawText(MarkerText(N), M, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  Canvas->RestoreState();
}

void TDaysBandPainter::DrawBar(TCanvas* Canvas, const TDaysBandBar& Bar, const TRect& Visible) const {
  const TDaysPaintSettings& S = FPainter.Settings();
  const bool Selected = S.SelAppt && S.SelAppt == Bar.Appt;
  const TKIRVADaysApptAttr* A = Selected && S.SelApptAttr ? S.SelApptAttr : S.ApptAttr;
  const TRect R = FGeometry.BarRect(Bar);
  if (IsRectEmpty(R)) return;
  const TColor Fill = FPainter.GetApptDispColor(Bar.Appt, Selected);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Fill);
  Canvas->Pen()->SetColor(S.LegibleText ? LegibleColor(A->FrameColor(), S.Color, 3.0) : A->FrameColor());
  Canvas->Pen()->SetWidth(1);
  Canvas->Rectangle(R);
  // The title where the bar shows: a bar from a day scrolled out of view keeps its text in
  // the part that is left.
  TRect T;
  if (!IntersectRect(T, R, Visible)) return;
  InflateRect(T, -3, -1);
  if (IsRectEmpty(T)) return;
  Canvas->SetFont(A->Font());
  if (S.LegibleText) Canvas->Font()->SetColor(LegibleColor(A->Font()->Color(), Fill, 4.5));
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->DrawText(StripCRLF(Bar.Appt->Description()), T,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

}  // namespace kirva
