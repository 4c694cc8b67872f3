#include "KRVADays/DaysGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KRVADays/ApptMap.h"
#include "KRVADays/DaysCols.h"

namespace kirva {

// ---- time rows -----------------------------------------------------------------------------

int TDaysRowRules::TimeToRow(TDateTime Time) const {
  if (!std::isfinite(Time)) return 0;
  // The time of day from the magnitude, so an end adjusted to just below midnight reads as
  // the first second of the day.
  const double Day = std::fabs(Time);
  const double Fraction = Day - std::floor(Day);
  // Whole minutes, with the value rounded to the millisecond first so that 10:00 stored as
  // 0.41666... does not fall a minute short.
  const auto MSecs = static_cast<std::int64_t>(std::llround(Fraction * 86400000.0));
  const int Minutes = static_cast<int>((MSecs / 60000) % 1440);
  return Minutes / FGranularity;
}

TDateTime TDaysRowRules::RowToTime(int Row) const {
  const std::int64_t M = static_cast<std::int64_t>(std::max(Row, 0)) * FGranularity;
  if (M / 60 >= 24) return EncodeTime(23, 59, 59, 999);
  return EncodeTime(static_cast<int>(M / 60), static_cast<int>(M % 60), 0, 0);
}

TDateTime TDaysRowRules::RowEndTime(int Row) const {
  return RowToTime(Row) + FGranularity / 1440.0 - 1.0 / 86400.0;
}

int TDaysRowRules::RowToHour(int Row) const {
  int H, M, S, MS;
  DecodeTime(RowToTime(Row), H, M, S, MS);
  return H;
}

bool TDaysRowRules::RowStartsHour(int Row) const {
  int H, M, S, MS;
  DecodeTime(RowToTime(Row), H, M, S, MS);
  return M == 0;
}

bool TDaysRowRules::RowEndsHour(int Row) const {
  int H, M, S, MS;
  DecodeTime(RowToTime(Row) + (FGranularity - 1) / 1440.0, H, M, S, MS);
  return M == 59;
}

int TDaysRowRules::HourStartRow(int Hour) const { return TimeToRow(EncodeTime(Hour, 0, 0, 0)); }
int TDaysRowRules::HourEndRow(int Hour) const { return TimeToRow(EncodeTime(Hour, 59, 0, 0)); }

TDateTime TDaysRowRules::AdjustEndTime(TDateTime Time) {
  const double T = Time - std::floor(Time) - 1.0 / 86400.0;
  // The fractional part keeps the sign (a small negative value for an end at midnight).
  return T - std::trunc(T);
}

int ClampGranularity(int Value) {
  Value = std::clamp(Value, 1, 60);
  while (60 % Value != 0) --Value;
  return Value;
}

std::string StripCRLF(std::string_view S) {
  std::string R;
  R.reserve(S.size());
  for (char C : S)
    if (C != '\r' && C != '\n') R += C;
  return R;
}

// ---- layout --------------------------------------------------------------------------------

int TDaysGridLayout::ColWidth(int Col) const {
  return FixedColWidth > 0 ? FixedColWidth : Cols->Items(Col)->Width();
}

// Edges are summed in 64 bits and saturated, as the framework's rectangles are: any sizes a
// caller sets (a printer's header of any height) give defined, if clamped, coordinates.
int TDaysGridLayout::ColLeft(int Col) const {
  std::int64_t Left = static_cast<std::int64_t>(Origin.X) + RowHdrWidth;
  const int From = std::max(LeftCol, 0);
  if (Col > From) {
    for (int I = From; I < Col; ++I) Left += ColWidth(I);
  } else {
    for (int I = Col; I < From; ++I) Left -= ColWidth(I);
  }
  return ClampToInt32(Left);
}

int TDaysGridLayout::RowTop(int Row) const {
  return ClampToInt32(static_cast<std::int64_t>(Origin.Y) + GroupHdrHeight + ColHdrHeight +
                      BandHeight + (static_cast<std::int64_t>(Row) - TopRow) * RowHeight);
}

TRect TDaysGridLayout::VirtualCellRect(int Col, int Row) const {
  if (Row == -2) return VirtualGroupHdrRect(Col);
  TRect R;
  if (Col < 0) {
    R.Left = Origin.X;
    R.Right = SatAdd(Origin.X, RowHdrWidth);
  } else {
    R.Left = ColLeft(Col);
    R.Right = SatAdd(R.Left, ColWidth(Col));
  }
  if (Row < 0) {
    R.Top = SatAdd(Origin.Y, GroupHdrHeight);
    R.Bottom = SatAdd(R.Top, ColHdrHeight);
  } else {
    R.Top = RowTop(Row);
    R.Bottom = SatAdd(R.Top, RowHeight);
  }
  return R;
}

void TDaysGridLayout::GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const {
  Cols->EnsureCol(Col);
  const std::string& Title = Cols->Items(Col)->GroupTitle();
  StartCol = Col;
  while (StartCol > 0 && Cols->Items(StartCol - 1)->GroupTitle() == Title) --StartCol;
  EndCol = Col;
  while (EndCol < Cols->Count() - 1 && Cols->Items(EndCol + 1)->GroupTitle() == Title) ++EndCol;
}

TRect TDaysGridLayout::VirtualGroupHdrRect(int Col) const {
  int StartCol, EndCol;
  GetGroupStartEndCols(Col, StartCol, EndCol);
  TRect R;
  R.Top = Origin.Y;
  R.Bottom = SatAdd(Origin.Y, GroupHdrHeight);
  R.Left = ColLeft(StartCol);
  std::int64_t Width = 0;
  for (int I = StartCol; I <= EndCol; ++I) Width += ColWidth(I);
  R.Right = SatAdd(R.Left, Width);
  return R;
}

void TDaysGridLayout::LaneSpan(int Width, int Count, int Lane, int& Offset, int& LaneWidth) {
  if (Count < 1) Count = 1;
  // In 64 bits: a single lane as wide as the largest width makes Q + 1 overflow an int.
  const std::int64_t Q = Width / Count;
  const std::int64_t R = Width % Count;
  const std::int64_t Before = static_cast<std::int64_t>(Lane) - 1;
  Offset = static_cast<int>(std::min(Before, R) * (Q + 1) + std::max<std::int64_t>(Before - R, 0) * Q);
  LaneWidth = static_cast<int>(Lane <= R ? Q + 1 : Q);
}

TRect TDaysGridLayout::LaneRect(int Col, int Lane, int LaneCount, int StartRow,
                                int EndRow) const {
  const TRect C = VirtualCellRect(Col, StartRow);
  int Offset, LaneWidth;
  LaneSpan(C.Width(), LaneCount, Lane, Offset, LaneWidth);
  TRect R;
  R.Left = SatAdd(C.Left, Offset);
  R.Right = SatAdd(R.Left, static_cast<std::int64_t>(LaneWidth) - ApptBuffer);
  R.Top = C.Top;
  R.Bottom = VirtualCellRect(Col, EndRow).Bottom;
  return R;
}

int TDaysGridLayout::TimeY(int Sec) const {
  const int RowSecs = std::max(Granularity, 1) * 60;
  Sec = std::clamp(Sec, 0, 86400);
  const int Row = Sec / RowSecs;
  const std::int64_t Within =
      (static_cast<std::int64_t>(Sec % RowSecs) * RowHeight + RowSecs / 2) / RowSecs;
  return ClampToInt32(static_cast<std::int64_t>(RowTop(Row)) + Within);
}

void TDaysGridLayout::SpanY(int Row0, int Row1, int Sec0, int Sec1, int& Top,
                            int& Bottom) const {
  if (!ExactTimes) {
    Top = RowTop(Row0);
    Bottom = SatAdd(RowTop(Row1), RowHeight);
    return;
  }
  Top = TimeY(Sec0);
  Bottom = TimeY(Sec1);
  // However short, a box stays visible; near midnight it grows upwards.
  if (Bottom - Top < MinBoxHeight) {
    const int DayBottom = TimeY(86400);
    Bottom = std::min(SatAdd(Top, MinBoxHeight), DayBottom);
    Top = std::min(Top, Bottom - MinBoxHeight);
  }
}

int TDaysGridLayout::ShownLanes(int Col, int LaneCount) const {
  if (MinLaneWidth <= 0 || LaneCount <= 1) return LaneCount;
  const int Fit = std::max(ColWidth(Col) / MinLaneWidth, 1);
  if (LaneCount <= Fit) return LaneCount;
  return std::max(Fit - 1, 1);
}

TRect TDaysGridLayout::ApptRect(int Col, const TApptPlacement& P) const {
  const int Shown = ShownLanes(Col, P.LaneCount);
  const int Lanes = Shown < P.LaneCount ? Shown + 1 : P.LaneCount;
  int Lane = P.Lane;
  if (Lane > Shown) {
    if (P.Appt != ShownAppt) return TRect{0, 0, 0, 0};
    Lane = Shown + 1;
  }
  TRect R = LaneRect(Col, Lane, Lanes, P.StartRow, P.EndRow);
  SpanY(P.StartRow, P.EndRow, P.StartSec, P.EndSec, R.Top, R.Bottom);
  return R;
}

std::vector<TDaysOverflowMarker> TDaysGridLayout::OverflowMarkers(int Col) const {
  std::vector<TDaysOverflowMarker> Markers;
  if (MinLaneWidth <= 0 || !Cols || Col < 0 || Col >= Cols->Count()) return Markers;
  const TKIRVADaysCol* C = Cols->Items(Col);
  if (!C->Map()) return Markers;
  const bool Exact = C->Map()->ExactTimes();
  // Placements come earliest start first, and a group's are consecutive: a run ends where
  // the next hidden appointment of the group starts after every one before it has ended.
  TDaysOverflowMarker* Run = nullptr;
  int RunGroup = -1;
  for (const TApptPlacement& P : C->Map()->Placements()) {
    const int Shown = ShownLanes(Col, P.LaneCount);
    if (P.Lane <= Shown || P.Appt == ShownAppt) continue;
    const bool Joins = Run && RunGroup == P.Group &&
                       (Exact ? P.StartSec < Run->EndSec : P.StartRow <= Run->EndRow);
    if (!Joins) {
      Markers.emplace_back();
      Run = &Markers.back();
      RunGroup = P.Group;
      Run->Col = Col;
      Run->StartRow = P.StartRow;
      Run->EndRow = P.EndRow;
      Run->StartSec = P.StartSec;
      Run->EndSec = P.EndSec;
      int Offset, Width;
      LaneSpan(ColWidth(Col), Shown + 1, Shown + 1, Offset, Width);
      Run->Rect.Left = SatAdd(ColLeft(Col), Offset);
      Run->Rect.Right = SatAdd(Run->Rect.Left, static_cast<std::int64_t>(Width) - ApptBuffer);
    }
    Run->EndRow = std::max(Run->EndRow, P.EndRow);
    Run->EndSec = std::max(Run->EndSec, P.EndSec);
    Run->Appts.push_back(P.Appt);
  }
  for (TDaysOverflowMarker& M : Markers)
    SpanY(M.StartRow, M.EndRow, M.StartSec, M.EndSec, M.Rect.Top, M.Rect.Bottom);
  return Markers;
}

int TDaysGridLayout::LocateDivCol(int X, int Width, int Count) {
  if (Count < 1) return 1;
  if (X <= 0) return 1;
  if (X >= Width) return Count;
  // The lanes' left edges are Offset(L) = min(L-1, R)(Q+1) + max(L-1-R, 0)Q; the lane of X
  // is the last one whose left edge is at most X. Solved directly for both kinds of lane.
  const std::int64_t Q = Width / Count;
  const std::int64_t R = Width % Count;
  const std::int64_t WideSpan = R * (Q + 1);
  if (X < WideSpan) return static_cast<int>(X / (Q + 1) + 1);
  if (Q == 0) return Count;  // no narrow lane has a pixel: only the wide ones exist
  return static_cast<int>(R + (X - WideSpan) / Q + 1);
}

}  // namespace kirva
