// The day view's geometry: time rows, the areas of the client rectangle, the visible
// ranges, the rectangles of cells, headers and appointments, the hit test, scrolling into
// view, date navigation through the template, and grouping. Everything is computed from
// the properties when asked.

#include <algorithm>
#include <cstdint>

#include "Framework/Forms.h"
#include "KRVADays/Days.h"
#include "KRVADays/ApptMap.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

// ---- rows and times --------------------------------------------------------------------

TDateTime TKIRVADays::AdjustEndTime(TDateTime Time) { return TDaysRowRules::AdjustEndTime(Time); }

bool TKIRVADays::RowStartsHour(int Row) const {
  EnsureRow(Row);
  return RowRules().RowStartsHour(Row);
}

bool TKIRVADays::RowEndsHour(int Row) const {
  EnsureRow(Row);
  return RowRules().RowEndsHour(Row);
}

// Unlike the two tests above, this one passes the row on without EnsureRow, so the caller answers
// for its range.
std::uint16_t TKIRVADays::RowToHour(int Row) const {
  return static_cast<std::uint16_t>(RowRules().RowToHour(Row));
}

// Cuts the appointment to the one day of SchedDate. Monday 22:00 to Tuesday 02:00 gives, in
// Monday's column, the row of 22:00 to the last row, and in Tuesday's, row 0 to the row of 02:00
// after AdjustEndTime. The dates are compared only for equality, so the day must be one the
// appointment touches: for any other day the result is the whole day.
void TKIRVADays::CalcStartEndRows(const TKIRVAAppt* Appt, int& StartRow, int& EndRow,
                                  TDateTime SchedDate) {
  if (ApptInBand(Appt)) {
    // Shown in the band: it covers no row.
    StartRow = 0;
    // An end before the start makes the range empty, so a walk from StartRow to EndRow does
    // nothing.
    EndRow = -1;
    return;
  }
  const auto Day = Trunc(SchedDate);
  StartRow = Trunc(Appt->StartDate()) == Day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = Trunc(Appt->EndDate()) == Day ? TimeToRow(AdjustEndTime(Appt->EndTime()))
                                         : RowCount() - 1;
}

// ---- areas -----------------------------------------------------------------------------

TRect TKIRVADays::GetAdjClientRect() const {
  TRect R = ClientRect();
  if (FVisibleScrollBars.Contains(vsbVert)) R.Right -= FVertScrollBar->Width();
  if (FVisibleScrollBars.Contains(vsbHorz)) R.Bottom -= FHorzScrollBar->Height();
  return R;
}

TRect TKIRVADays::GetDataAreaRect() const {
  TRect R = GetAdjClientRect();
  R.Left += FRowHdrWidth;
  R.Top += CalcGroupColHdrsHeight();
  return R;
}

int TKIRVADays::GetDataWidth() const { return GetDataAreaRect().Width(); }
int TKIRVADays::GetDataHeight() const { return GetDataAreaRect().Height(); }
int TKIRVADays::CalcGroupHdrHeight() const { return FGrouping != grNone ? FGroupHdrHeight : 0; }
// The band counts as part of the headers here, so whatever places the time rows by this height
// moves down when the band grows.
int TKIRVADays::CalcGroupColHdrsHeight() const {
  return CalcGroupHdrHeight() + FColHdrHeight + CalcBandHeight();
}

// ---- the all-day band ------------------------------------------------------------------

void TKIRVADays::BandChanged() { FBandValid = false; }

// Builds the bars only when asked and keeps them until the map generation, the number of columns
// or the lane limit differs from the last build. A change that shows in none of these three has to
// be announced through BandChanged, or the old bars are returned.
const TDaysBand& TKIRVADays::Band() const {
  if (!FAllDayBand) {
    if (!FBand.Bars().empty()) FBand.Clear();
    return FBand;
  }
  // Read before Build and stored after it, so a generation that moves on during the build makes
  // the next call build again.
  const std::uint64_t Generation = FCols->MapGeneration();
  const int Limit = BandLaneLimit();
  if (!FBandValid || FBandGeneration != Generation || FBandCols != FCols->Count() ||
      FBandLimit != Limit) {
    FBand.Build(FCols.get(), Limit);
    FBandValid = true;
    FBandGeneration = Generation;
    FBandCols = FCols->Count();
    FBandLimit = Limit;
  }
  return FBand;
}

void TKIRVADays::BandResized() {
  // Remembers the height the scroll bars were aligned to; PostBandCheck compares against it to
  // find out whether the band has changed since.
  FBandAlignedHeight = CalcBandHeight();
  AlignScrollBars();
  if (!Loading()) CheckScrollBars();
}

// Puts the check off to a posted call and lets one pending call serve any number of requests. The
// live reference covers a view that is gone before the call runs.
void TKIRVADays::PostBandCheck() {
  if (FBandCheckPosted) return;
  FBandCheckPosted = true;
  TLiveRef<TKIRVAControl> Ref(this);
  Application().Post([Ref] {
    auto* D = static_cast<TKIRVADays*>(Ref.Get());
    if (!D) return;
    // Cleared before the early return below; otherwise a check that came during loading would
    // block all later ones.
    D->FBandCheckPosted = false;
    if (D->Loading() || D->ComponentState().Contains(csDestroying)) return;
    if (D->CalcBandHeight() != D->FBandAlignedHeight) {
      D->BandResized();
      D->Invalidate();
    }
  });
}

int TKIRVADays::BandLaneLimit() const {
  if (!FBandExpanded) return FBandMaxLanes;
  // An expanded band may take up to half the client height. With a height of 600 and bars of 18,
  // (300 - 2) / 20 gives 14 lanes. The height must not come from GetDataAreaRect: that one
  // subtracts the band's height, which needs this limit, and the calls would never end.
  const int Fit = (GetAdjClientRect().Height() / 2 - 2) / (FBandBarHeight + 2);
  return std::max(FBandMaxLanes, Fit);
}

int TKIRVADays::CalcBandHeight() const {
  return FAllDayBand ? Band().Height(FBandBarHeight) : 0;
}

TDaysBandGeometry TKIRVADays::BandGeometry(const TDaysGridLayout& Layout) const {
  TDaysBandGeometry G;
  // Only the address is kept, so the layout must outlive the geometry. Callers hold it in a named
  // local for that reason.
  G.Layout = &Layout;
  G.BarHeight = FBandBarHeight;
  return G;
}

TRect TKIRVADays::GetBandBarRect(int Col, const TKIRVAAppt* Appt) const {
  if (!FAllDayBand || !Appt) return EmptyRect();
  const TDaysBand& B = Band();
  const TDaysBandBar* Bar = B.BarAt(Appt, Col);
  if (!Bar || !B.Drawn(*Bar)) return EmptyRect();
  const TDaysGridLayout L = GridLayout();
  return BandGeometry(L).BarRect(*Bar);
}

// ---- visible ranges --------------------------------------------------------------------

int TKIRVADays::PossVisibleRows() const {
  // A row cut off by the lower edge counts as one: 205 pixels at a row height of 20 give 10 + 1 =
  // 11. Whether the day has that many rows left is settled by VisibleRows.
  const int H = GetAdjClientRect().Bottom - CalcGroupColHdrsHeight();
  if (H <= 0) return 0;
  return H / FRowHeight + (H % FRowHeight != 0 ? 1 : 0);
}

int TKIRVADays::VisibleRows() const {
  return std::max(std::min(PossVisibleRows(), RowCount() - FTopRow), 0);
}

// With no row visible this is FTopRow - 1, which keeps the range from top to bottom empty.
int TKIRVADays::BottomRow() const { return FTopRow + VisibleRows() - 1; }

int TKIRVADays::FullVisibleRows() const {
  const int Visible = VisibleRows();
  // Fewer rows than the space could take means the day ends inside the view, so the last row is
  // not cut off.
  if (PossVisibleRows() != Visible) return Visible;
  const int DataHeight = GetDataHeight();
  if (DataHeight > 0 && DataHeight % FRowHeight != 0) return std::max(Visible - 1, 0);
  return Visible;
}

// Includes the column cut off by the right edge. With a data width of 250 and columns of 100, the
// sums 100, 200 and 300 give 3 here and 2 in FullVisibleCols.
int TKIRVADays::VisibleCols() const {
  if (FCols->Count() == 0 || FLeftCol < 0) return 0;
  const int DataWidth = GetDataWidth();
  int Sum = 0, N = 0;
  for (int I = FLeftCol; I < FCols->Count() && Sum < DataWidth; ++I) {
    Sum += FCols->Items(I)->Width();
    ++N;
  }
  return N;
}

int TKIRVADays::FullVisibleCols() const {
  const int N = VisibleCols();
  int Sum = 0;
  for (int I = 0; I < N; ++I) Sum += FCols->Items(FLeftCol + I)->Width();
  // A data area narrower than nothing (a row header wider than the window) shows no column,
  // and no fewer than none.
  return N > 0 && Sum > GetDataWidth() ? N - 1 : N;
}

int TKIRVADays::RightCol() const { return FLeftCol + VisibleCols() - 1; }

// ---- rectangles ------------------------------------------------------------------------

TDaysGridLayout TKIRVADays::GridLayout() const {
  // A snapshot of the current properties: after scrolling, resizing or a new selection a fresh one
  // is needed. The columns are only pointed to and stay the view's own.
  TDaysGridLayout L;
  L.Cols = FCols.get();
  L.RowHdrWidth = FRowHdrWidth;
  L.GroupHdrHeight = CalcGroupHdrHeight();
  L.ColHdrHeight = FColHdrHeight;
  L.BandHeight = CalcBandHeight();
  L.RowHeight = FRowHeight;
  L.TopRow = FTopRow;
  L.LeftCol = FLeftCol;
  L.ApptBuffer = FApptBuffer;
  L.ExactTimes = FExactTimes;
  L.Granularity = FGranularity;
  L.MinLaneWidth = FMinLaneWidth;
  L.ShownAppt = FSelAppt;
  return L;
}

// Row -2 stands for the group header, row -1 for the column header and column -1 for the row
// header; both negative give the corner. Whatever is scrolled out of sight gives an empty
// rectangle.
TRect TKIRVADays::CellRect(int Col, int Row) const {
  const TDaysGridLayout L = GridLayout();
  if (Row == -2 && Col >= 0) {
    if (Col >= FCols->Count()) return EmptyRect();
    TRect R = L.VirtualGroupHdrRect(Col);
    // The strip of the group headers, not the all-day band. A group may reach beyond the visible
    // columns, so its header is cut to this strip.
    const TRect Band{FRowHdrWidth, 0, FRowHdrWidth + GetDataWidth(), CalcGroupHdrHeight()};
    TRect Clipped;
    if (!IntersectRect(Clipped, R, Band)) return EmptyRect();
    return Clipped;
  }
  if (Col < 0 && Row < 0) return TRect{0, 0, FRowHdrWidth, CalcGroupColHdrsHeight()};
  const bool RowShown = Row >= FTopRow && Row <= BottomRow();
  if (Col < 0) return RowShown ? L.VirtualCellRect(-1, Row) : EmptyRect();
  if (Col >= FLeftCol && Col <= RightCol() && FLeftCol >= 0) {
    if (Row == -1 || RowShown) return L.VirtualCellRect(Col, Row);
  }
  return EmptyRect();
}

TRect TKIRVADays::VirtualCellRect(int Col, int Row) const {
  return GridLayout().VirtualCellRect(Col, Row);
}

TRect TKIRVADays::VirtualGroupHdrRect(int Col) const {
  EnsureCol(Col);
  return GridLayout().VirtualGroupHdrRect(Col);
}

void TKIRVADays::GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const {
  EnsureCol(Col);
  GridLayout().GetGroupStartEndCols(Col, StartCol, EndCol);
}

bool TKIRVADays::GroupHdrIsSelected(int Col) const {
  int StartCol, EndCol;
  GetGroupStartEndCols(Col, StartCol, EndCol);
  for (int I = StartCol; I <= EndCol; ++I)
    if (ColIsSelected(I)) return true;
  return false;
}

// Throws when the column's map does not have the appointment at its first row of that day. Callers
// that are not sure ask LocateMapCol first, as EditAppt does.
TRect TKIRVADays::GetApptRect(int Col, TKIRVAAppt* Appt) {
  if (!Appt) return EmptyRect();
  EnsureCol(Col);
  TKIRVADaysCol* C = FCols->Items(Col);
  int S = 0, E = 0;
  CalcStartEndRows(Appt, S, E, C->SchedDate());
  const int Lane = C->LocateMapCol(Appt, S);
  if (Lane < 1) throw EKIRVADaysError("Map col not found for appointment");
  const int N = C->MapColCount(S);
  if (N < 1) throw EKIRVADaysError("Corrupt appointment map");
  // With exact times or a least lane width the box comes from the appointment's own placement;
  // otherwise, or without a placement, it is an even lane over whole rows.
  if (FExactTimes || FMinLaneWidth > 0)
    if (const TApptPlacement* P = C->Map()->PlacementOf(Appt)) return GridLayout().ApptRect(Col, *P);
  return GridLayout().LaneRect(Col, Lane, N, S, E);
}

// Coord is filled in for headers and the band too, while the result is true only over a time row
// of a column. A caller interested in headers must read Coord and not the result.
bool TKIRVADays::PtToCell(int X, int Y, TKIRVADaysCoord& Coord) {
  Coord = TKIRVADaysCoord{};
  Coord.X = X;
  Coord.Y = Y;
  if (X < FRowHdrWidth) {
    Coord.Col = -1;
    Coord.CellX = X;
  } else if (FLeftCol >= 0) {
    int Sum = 0;
    for (int I = FLeftCol; I < FCols->Count(); ++I) {
      const int Left = FRowHdrWidth + Sum;
      Sum += FCols->Items(I)->Width();
      // With a row header of 50 and columns of 100, X = 170 lies 120 into the data: past the first
      // sum of 100, within the second of 200, so it is the second visible column with CellX 20.
      if (X - FRowHdrWidth < Sum) {
        Coord.Col = I;
        Coord.CellX = X - Left;
        break;
      }
    }
  }
  const int GroupHeight = CalcGroupHdrHeight();
  const int HdrsHeight = CalcGroupColHdrsHeight();
  const int BandTop = GroupHeight + FColHdrHeight;
  if (Y < 0) {
    // Above the control: no row, whatever the grouping (the band starts at 0).
  } else if (Y < GroupHeight) {
    Coord.Row = -2;
    Coord.CellY = Y;
  } else if (Y < BandTop) {
    Coord.Row = -1;
    Coord.CellY = Y - GroupHeight;
  } else if (Y < HdrsHeight) {
    Coord.Row = BandRow;
    Coord.CellY = Y - BandTop;
  } else if (FTopRow >= 0) {
    // Rows are all RowHeight high, so the walk is a division.
    const int Offset = (Y - HdrsHeight) / FRowHeight;
    // Below the day's last row there is no cell, and Row keeps its initial value.
    if (Offset < RowCount() - FTopRow) {
      Coord.Row = FTopRow + Offset;
      Coord.CellY = Y - (HdrsHeight + Offset * FRowHeight);
    }
  }
  if (Coord.Col >= 0) {
    TKIRVADaysCol* C = FCols->Items(Coord.Col);
    Coord.Sched = C->Schedule();
    if (Coord.Row == BandRow) {
      const TDaysGridLayout L = GridLayout();
      const TDaysBandGeometry G = BandGeometry(L);
      const TDaysBand& B = Band();
      for (const TDaysBandBar& Bar : B.Bars())
        if (B.Drawn(Bar) && Bar.StartCol <= Coord.Col && Coord.Col <= Bar.EndCol &&
            PtInRect(G.BarRect(Bar), TPoint{X, Y})) {
          Coord.Appt = Bar.Appt;
          break;
        }
    }
    if (Coord.Row >= 0 && C->Connected() && (FExactTimes || FMinLaneWidth > 0)) {
      // Boxes are not whole rows here, and a row's lanes may belong to several groups: the
      // appointment hit is the one whose box holds the point, the selected one first, as
      // it is drawn over a marker.
      const TPoint P{X, Y};
      // GetApptRect throws for an appointment the column does not show, so the map is asked first.
      if (FSelAppt && C->LocateMapCol(FSelAppt, Coord.Row) >= 1 &&
          PtInRect(GetApptRect(Coord.Col, FSelAppt), P))
        Coord.Appt = FSelAppt;
      // The list is empty once the selected appointment was hit, so that no box beneath it takes
      // its place.
      for (TKIRVAAppt* A : Coord.Appt ? std::vector<TKIRVAAppt*>{} : C->Map()->ApptsOnRows(Coord.Row, Coord.Row))
        if (PtInRect(GetApptRect(Coord.Col, A), P)) {
          Coord.Appt = A;
          break;
        }
    } else if (Coord.Row >= 0 && C->Connected()) {
      const int N = C->MapColCount(Coord.Row);
      if (N > 0) {
        const int Lane = LocateDivCol(Coord.CellX, C->Width(), N);
        Coord.Appt = C->MapLocation(Lane, Coord.Row);
        // The lane is only a share of the column's width; a point in the lane but outside the box
        // hits the empty cell.
        if (Coord.Appt && !PtInRect(GetApptRect(Coord.Col, Coord.Appt), TPoint{X, Y}))
          Coord.Appt = nullptr;
      }
    }
  }
  Coord.Valid = Coord.Row >= 0 && Coord.Col >= 0;
  return Coord.Valid;
}

// ---- checks and scrolling into view ----------------------------------------------------

void TKIRVADays::EnsureRow(int Row) const {
  if (Row < 0 || Row > RowCount() - 1) throw EKIRVADaysError("Row index out of bounds");
}

void TKIRVADays::EnsureCol(int Col) const { FCols->EnsureCol(Col); }

void TKIRVADays::RowInView(int Row) {
  EnsureRow(Row);
  const int Full = FullVisibleRows();
  if (Row < FTopRow) {
    SetTopRow(Row);
  } else if (Row > FTopRow + Full - 1) {
    // Scrolls just far enough to make the row the last whole one: with 8 whole rows, row 20 needs
    // top row 13.
    SetTopRow(std::max(Row - Full + 1, 0));
  }
}

// A column that is partly visible at the right edge counts as in view and causes no scrolling.
void TKIRVADays::ColInView(int Col) {
  EnsureCol(Col);
  if (Col < FLeftCol) {
    SetLeftCol(Col);
  } else if (Col > RightCol()) {
    const int DataWidth = GetDataWidth();
    int Sum = 0, Last = Col;
    for (int I = Col; I >= 0 && Sum < DataWidth; --I) {
      Sum += FCols->Items(I)->Width();
      Last = I;
    }
    // The walk ends on the column that filled the width, so the one after it becomes the leftmost.
    // With a width of 250, columns of 100 and Col 7 it stops at 5 and the view starts at 6. The
    // minimum keeps a column wider than the view at the left edge.
    SetLeftCol(std::min(Last + 1, Col));
  }
}

// ---- dates -----------------------------------------------------------------------------

namespace {
// Any template but the linear one gives CompDate, so callers rule out agtNone first.
TDate BaseDate(const TKIRVADaysTemplate& T) {
  return T.ActiveTemplate() == agtLinear ? T.LinearStartDate() : T.CompDate();
}

TDate DayInMonth(int Year, int Month, int Day) {
  return EncodeDate(Year, Month, std::min(Day, DaysInAMonth(Year, Month)));
}
}  // namespace

void TKIRVADays::GotoDate(TDate Date) {
  switch (FTemplate->ActiveTemplate()) {
    case agtLinear:
      FTemplate->SetLinearStartDate(Date);
      break;
    case agtComparative:
      FTemplate->SetCompDate(Date);
      break;
    case agtNone:
      break;
  }
}

void TKIRVADays::PrevDate() { ScrollDays(-1); }
void TKIRVADays::NextDate() { ScrollDays(1); }

void TKIRVADays::ScrollDays(int N) {
  if (FTemplate->ActiveTemplate() == agtNone) return;
  GotoDate(BaseDate(*FTemplate) + N);
}

void TKIRVADays::ScrollMonths(int N) {
  if (FTemplate->ActiveTemplate() == agtNone) return;
  int Y, M, D;
  DecodeDate(BaseDate(*FTemplate), Y, M, D);
  // Remainder and quotient both carry the sign of N, so Month lies between -10 and 23 and one
  // correction is enough. February 2024 with N = -15 gives month -1 of 2023, and then November
  // 2022.
  int Month = M + N % 12;
  int Year = Y + N / 12;
  if (Month < 1) {
    Month += 12;
    --Year;
  } else if (Month > 12) {
    Month -= 12;
    ++Year;
  }
  // A day the month lacks becomes its last: 31 January plus one month is 28 or 29 February.
  GotoDate(DayInMonth(Year, Month, D));
}

void TKIRVADays::ScrollYears(int N) {
  if (FTemplate->ActiveTemplate() == agtNone) return;
  int Y, M, D;
  DecodeDate(BaseDate(*FTemplate), Y, M, D);
  GotoDate(DayInMonth(Y + N, M, D));
}

// ---- grouping --------------------------------------------------------------------------

void TKIRVADays::SetGrouping(TKIRVADaysGrouping Value) {
  if (Value == FGrouping) return;
  // Worked out before FGrouping is overwritten. Only gaining or losing the group header changes
  // the header height; between two groupings the scroll bars stay as they are.
  const bool BandChanges = Value == grNone || FGrouping == grNone;
  FGrouping = Value;
  FCols->UpdateTitles();
  if (BandChanges) {
    AlignScrollBars();
    if (!Loading()) CheckScrollBars();
  }
  Invalidate();
}

void TKIRVADays::SetGroupHdrHeight(int Value) {
  const int MaxHeight = GetAdjClientRect().Height();
  if (Value > MaxHeight) Value = MaxHeight;
  // Tested after the upper limit, so that a negative client height also ends at 0.
  if (Value < 0) Value = 0;
  if (Value == FGroupHdrHeight) return;
  FGroupHdrHeight = Value;
  AlignScrollBars();
  if (Loading()) return;
  CheckScrollBars();
  Invalidate();
}

void TKIRVADays::SetGroupHdrAttr(const TKIRVADaysHdrAttr* Value) {
  FGroupHdrAttr->Assign(Value);
  Invalidate();
}

void TKIRVADays::SetSelGroupHdrAttr(const TKIRVADaysHdrAttr* Value) {
  FSelGroupHdrAttr->Assign(Value);
  Invalidate();
}

// ---- holding schedules -----------------------------------------------------------------

void TKIRVADays::ReleaseSchedule(const std::string& Name, TDateTime Date) {
  // Of two connected columns showing the same name and day, the first to let go stops here and the
  // last one's release goes on to the base class. A release that no column began goes on as well,
  // unless the server is already releasing that schedule.
  if (KeepsSchedule(Name, Date)) return;
  TKIRVAControl::ReleaseSchedule(Name, Date);
}

}  // namespace kirva
