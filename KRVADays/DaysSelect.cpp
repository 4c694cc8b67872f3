// Cell selection, its queries and enumerations, appointment navigation, the keyboard, the
// wheel and the focus.
//
// A selection is kept as two cells, the anchor where it started and the extent that
// moves, but it is read through the schedules their columns show: a range inside one
// schedule-day, a linear range over consecutive days of one schedule, or the same rows of
// several schedules on one day. Every column that shows a selected schedule-day shows the
// selection, wherever it sits in the grid.

#include <algorithm>
#include <cstdlib>

#include "KRVADays/Days.h"
#include "KRVADays/DaysEdit.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

namespace {

// (day, row, column): the order of a linear selection's ends. Columns are compared last,
// so two columns showing the same schedule-day keep a stable order.
struct TSelKey {
  std::int64_t Day;
  int Row;
  int Col;
  bool operator<(const TSelKey& O) const {
    if (Day != O.Day) return Day < O.Day;
    if (Row != O.Row) return Row < O.Row;
    return Col < O.Col;
  }
};

// Ignores the time of day, so two columns on the same date compare by row. P must lie in the grid,
// because its column is read; the callers test InGrid first.
TSelKey SelKey(const TKIRVADaysCols& Cols, const TPoint& P) {
  return TSelKey{Trunc(Cols.Items(P.X)->SchedDate()), P.Y, P.X};
}

// The granularities a row can have, finest first.
constexpr int kGranularitySteps[] = {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};

// The table ascends, so the last step below G is the nearest finer one: 30 gives 20. At 1 nothing
// is finer and G comes back unchanged.
int FinerGranularity(int G) {
  int Result = G;
  for (int Step : kGranularitySteps)
    if (Step < G) Result = Step;
  return Result;
}

// The first step above G is the nearest coarser one: 15 gives 20, and 60 stays 60.
int CoarserGranularity(int G) {
  for (int Step : kGranularitySteps)
    if (Step > G) return Step;
  return G;
}

}  // namespace

// ---- selection state -------------------------------------------------------------------

bool TKIRVADays::InGrid(const TPoint& P) const {
  // Fails both for the cleared cell (-1, -1) and for a cell whose column or row no longer exists,
  // so it has to come before FCols->Items(P.X).
  return P.X >= 0 && P.X < FCols->Count() && P.Y >= 0 && P.Y < RowCount();
}

// A linear selection starts at whichever end has the earlier day, even if that column sits further
// right. Any other selection is a rectangle, and the result is its top left corner, which need be
// neither end: anchor (3, 2) and extent (1, 5) give (1, 2), with (3, 5) from GetSelEnd.
TPoint TKIRVADays::GetSelStart() const {
  // SelKey reads the columns of both ends, so ends outside the grid fall through to the plain
  // minimum, which needs no column.
  if (FSelLinear && InGrid(FSelAnchor) && InGrid(FSelExtent))
    return SelKey(*FCols, FSelAnchor) < SelKey(*FCols, FSelExtent) ? FSelAnchor : FSelExtent;
  return TPoint{std::min(FSelAnchor.X, FSelExtent.X), std::min(FSelAnchor.Y, FSelExtent.Y)};
}

TPoint TKIRVADays::GetSelEnd() const {
  if (FSelLinear && InGrid(FSelAnchor) && InGrid(FSelExtent))
    return SelKey(*FCols, FSelAnchor) < SelKey(*FCols, FSelExtent) ? FSelExtent : FSelAnchor;
  return TPoint{std::max(FSelAnchor.X, FSelExtent.X), std::max(FSelAnchor.Y, FSelExtent.Y)};
}

// Collapses the selection to the one cell P. The only position accepted outside the grid is (-1,
// -1), which clears it. FSelLinear is left alone: with both ends equal, either way of ordering
// them gives the same cell.
void TKIRVADays::SetSelStart(const TPoint& P) {
  const bool Clear = P.X == -1 && P.Y == -1;
  if (!Clear && !InGrid(P)) return;
  FSelAnchor = P;
  FSelExtent = P;
  Invalidate();
}

// Moves only the extent; the anchor stays. P is judged first against the current extent, then
// against the anchor, and last by the dates of the columns in between. A cell that fails all three
// leaves the extent where it was.
void TKIRVADays::SetSelEnd(const TPoint& P) {
  if (P == FSelExtent) return;
  // With no selection started the anchor is (-1, -1) and nothing can be extended. All three
  // columns are read below.
  if (!InGrid(P) || !InGrid(FSelAnchor) || !InGrid(FSelExtent)) return;
  const TKIRVADaysCol* Target = FCols->Items(P.X);
  // A step to the same schedule-day keeps the kind, to the neighbouring day of the same
  // schedule makes it linear, to another schedule of the same day makes it comparative.
  const auto TryFrom = [&](const TPoint& From) {
    const TKIRVADaysCol* C = FCols->Items(From.X);
    const bool N = C->SchedName() == Target->SchedName();
    // The distance is absolute, so extending to an earlier day works like extending to a later
    // one.
    const std::int64_t D = std::llabs(Trunc(C->SchedDate()) - Trunc(Target->SchedDate()));
    if (!((N && D == 1) || (N && D == 0) || (!N && D == 0))) return false;
    // Moving within the same schedule-day must keep a linear selection linear. From day 10, row 20
    // to day 11, row 3 the ends are those two cells; were the flag lost on the next step to row 4,
    // they would be read as the corners of a rectangle, rows 4 to 20 on both days.
    FSelLinear = (N && D == 1) || (FSelLinear && N && D == 0);
    FSelExtent = P;
    Invalidate();
    return true;
  };
  if (TryFrom(FSelExtent) || TryFrom(FSelAnchor)) return;
  // Anything else is accepted only across columns of consecutive days.
  const int A = std::min(GetSelStart().X, P.X);
  const int B = std::max(GetSelStart().X, P.X);
  for (int I = A; I < B; ++I) {
    // Each column must be exactly one day after its left neighbour: dates 10, 11, 12 pass, while
    // 10, 11, 11 fail at the last pair. On failure the old extent stays, but the ends are then
    // read as corners.
    if (Trunc(FCols->Items(I + 1)->SchedDate()) != Trunc(FCols->Items(I)->SchedDate()) + 1) {
      FSelLinear = false;
      return;
    }
  }
  FSelLinear = true;
  FSelExtent = P;
  Invalidate();
}

void TKIRVADays::ClearSelection() { SetSelStart(TPoint{-1, -1}); }

// Tells only whether a selection is set. Unlike SelInfo it does not compare the ends with the
// present number of columns and rows.
bool TKIRVADays::ValidSelection() const {
  const TPoint S = GetSelStart(), E = GetSelEnd();
  return S.X >= 0 && S.Y >= 0 && E.X >= 0 && E.Y >= 0;
}

// Turns the two end cells into schedule names and whole days, which the queries and enumerations
// below work from. The kind follows from the columns at the ends, not from FSelLinear; ends that
// differ in both schedule and day are given no kind here.
TKIRVADays::TSelInfo TKIRVADays::SelInfo() const {
  TSelInfo I;
  I.S = GetSelStart();
  I.E = GetSelEnd();
  // A selection left over from columns that are gone selects nothing.
  if (!InGrid(I.S) || !InGrid(I.E)) return I;
  I.Valid = true;
  const TKIRVADaysCol* SC = FCols->Items(I.S.X);
  const TKIRVADaysCol* EC = FCols->Items(I.E.X);
  I.SN = SC->SchedName();
  I.EN = EC->SchedName();
  I.SD = Trunc(SC->SchedDate());
  I.ED = Trunc(EC->SchedDate());
  const bool SameName = I.SN == I.EN, SameDay = I.SD == I.ED;
  if (SameName && SameDay) {
    I.Kind = TSelKind::SingleDay;
  } else if (SameName) {
    I.Kind = TSelKind::Linear;
  } else if (SameDay) {
    I.Kind = TSelKind::Comparative;
  }
  return I;
}

// Looks through the columns between the two ends, both included. If columns 1 to 3 show A, B and
// C, a column 5 that shows B on the same day therefore counts as selected too.
bool TKIRVADays::NameAmongSelCols(const TSelInfo& I, const std::string& Name) const {
  // The start can lie to the right of the end when the ends are ordered by day, so the range is
  // sorted first.
  for (int C = std::min(I.S.X, I.E.X); C <= std::max(I.S.X, I.E.X); ++C)
    if (SameText(FCols->Items(C)->SchedName(), Name)) return true;
  return false;
}

// As NameAmongSelCols, but with an exact comparison instead of SameText. ColIsSelected uses this
// one; CellIsSelected and the enumerations use the other.
bool TKIRVADays::ExactNameAmongSelCols(const TSelInfo& I, const std::string& Name) const {
  for (int C = std::min(I.S.X, I.E.X); C <= std::max(I.S.X, I.E.X); ++C)
    if (FCols->Items(C)->SchedName() == Name) return true;
  return false;
}

// ---- queries ---------------------------------------------------------------------------

bool TKIRVADays::CellIsSelected(const TPoint& P) const {
  if (!InGrid(P)) return false;
  const TSelInfo I = SelInfo();
  if (!I.Valid) return false;
  const TKIRVADaysCol* C = FCols->Items(P.X);
  const std::string& PN = C->SchedName();
  const std::int64_t PD = Trunc(C->SchedDate());
  switch (I.Kind) {
    case TSelKind::SingleDay:
      return PN == I.SN && PD == I.SD && P.Y >= I.S.Y && P.Y <= I.E.Y;
    case TSelKind::Linear:
      // For days 10 to 12 with start row 20 and end row 5, this selects day 10 from row 20 down,
      // the whole of day 11, and day 12 down to row 5.
      return PN == I.SN && ((PD == I.SD && P.Y >= I.S.Y) || (PD > I.SD && PD < I.ED) ||
                            (PD == I.ED && P.Y <= I.E.Y));
    case TSelKind::Comparative:
      return PD == I.SD && NameAmongSelCols(I, PN) && P.Y >= std::min(I.S.Y, I.E.Y) &&
             P.Y <= std::max(I.S.Y, I.E.Y);
    case TSelKind::None:
      break;
  }
  return false;
}

// True as soon as the column's schedule-day takes part in the selection, even if only some of its
// rows do.
bool TKIRVADays::ColIsSelected(int Col) const {
  if (Col < 0 || Col >= FCols->Count()) return false;
  const TSelInfo I = SelInfo();
  if (!I.Valid) return false;
  const TKIRVADaysCol* C = FCols->Items(Col);
  const std::string& CN = C->SchedName();
  const std::int64_t CD = Trunc(C->SchedDate());
  switch (I.Kind) {
    case TSelKind::SingleDay:
      return CN == I.SN && CD == I.SD;
    case TSelKind::Linear:
      return CN == I.SN && CD >= I.SD && CD <= I.ED;
    case TSelKind::Comparative:
      return CD == I.SD && ExactNameAmongSelCols(I, CN);
    case TSelKind::None:
      break;
  }
  return false;
}

// Answers for the selection as a whole, not for one column: a row counts when it is selected on at
// least one of the selected days.
bool TKIRVADays::RowIsSelected(int Row) const {
  const TSelInfo I = SelInfo();
  if (!I.Valid) return false;
  switch (I.Kind) {
    case TSelKind::SingleDay:
    case TSelKind::Comparative:
      return Row >= I.S.Y && Row <= I.E.Y;
    case TSelKind::Linear:
      // A whole day lies between the ends: every row is selected there.
      if (I.ED - I.SD > 1) return Row >= 0 && Row < RowCount();
      // On two neighbouring days the first runs from the start row down and the second from the
      // top to the end row. With start row 20 and end row 5, rows 6 to 19 are not selected; with
      // start row 5 and end row 20, every row is.
      return (Row >= I.S.Y && Row < RowCount()) || (Row >= 0 && Row <= I.E.Y);
    case TSelKind::None:
      break;
  }
  return false;
}

// Lists the cells column by column from the left, each from top to bottom. A schedule-day shown in
// two columns yields its cells twice, once for each column. The result is empty when SelInfo finds
// no valid selection.
TDynPointArray TKIRVADays::EnumSelCells() const {
  TDynPointArray Result;
  const TSelInfo I = SelInfo();
  if (!I.Valid) return Result;
  // Both bounds are included, hence the RowCount() - 1 passed for the last row.
  const auto AddRows = [&](int Col, int From, int To) {
    for (int R = From; R <= To; ++R) Result.push_back(TPoint{Col, R});
  };
  for (int Col = 0; Col < FCols->Count(); ++Col) {
    const TKIRVADaysCol* C = FCols->Items(Col);
    const std::int64_t D = Trunc(C->SchedDate());
    switch (I.Kind) {
      case TSelKind::SingleDay:
        if (C->SchedName() == I.SN && D == I.SD) AddRows(Col, I.S.Y, I.E.Y);
        break;
      case TSelKind::Linear:
        if (C->SchedName() != I.SN) break;
        if (D == I.SD) {
          AddRows(Col, I.S.Y, RowCount() - 1);
        } else if (D > I.SD && D < I.ED) {
          AddRows(Col, 0, RowCount() - 1);
        } else if (D == I.ED) {
          AddRows(Col, 0, I.E.Y);
        }
        break;
      case TSelKind::Comparative:
        if (D == I.SD && NameAmongSelCols(I, C->SchedName()))
          AddRows(Col, std::min(I.S.Y, I.E.Y), std::max(I.S.Y, I.E.Y));
        break;
      case TSelKind::None:
        return Result;
    }
  }
  return Result;
}

// Column indexes come out in ascending order, whichever end the selection was started from.
TDynIntArray TKIRVADays::EnumSelCols() const {
  TDynIntArray Result;
  const TSelInfo I = SelInfo();
  if (!I.Valid) return Result;
  for (int Col = 0; Col < FCols->Count(); ++Col) {
    const TKIRVADaysCol* C = FCols->Items(Col);
    const std::int64_t D = Trunc(C->SchedDate());
    bool Selected = false;
    switch (I.Kind) {
      case TSelKind::SingleDay:
        Selected = C->SchedName() == I.SN && D == I.SD;
        break;
      case TSelKind::Linear:
        Selected = C->SchedName() == I.SN && D >= I.SD && D <= I.ED;
        break;
      case TSelKind::Comparative:
        Selected = D == I.SD && NameAmongSelCols(I, C->SchedName());
        break;
      case TSelKind::None:
        return Result;
    }
    if (Selected) Result.push_back(Col);
  }
  return Result;
}

// Asks RowIsSelected for each row, so the selection is resolved anew every time.
TDynIntArray TKIRVADays::EnumSelRows() const {
  TDynIntArray Result;
  for (int R = 0; R < RowCount(); ++R)
    if (RowIsSelected(R)) Result.push_back(R);
  return Result;
}

// ---- appointment navigation ------------------------------------------------------------

template <typename TPick>
void TKIRVADays::SelApptWalk(int From, int Step, TPick Pick) {
  // Goes through the columns from From in the direction of Step and stops at the first where Pick
  // finds an appointment, which is then selected, scrolled into view and given the focus. If none
  // has one, the selection and the focus stay as they are. A From outside the grid ends the loop
  // at once.
  for (int Col = From; Col >= 0 && Col < FCols->Count(); Col += Step) {
    TKIRVAAppt* Appt = Pick(FCols->Items(Col));
    if (!Appt) continue;
    SetSelAppt(Appt);
    ApptInView(Appt, Col);
    SelApptCell(Appt, Col);
    return;
  }
}

void TKIRVADays::SelFirstAppt() {
  SelApptWalk(0, 1, [](TKIRVADaysCol* C) { return C->GetFirstAppt(); });
}

void TKIRVADays::SelLastAppt() {
  SelApptWalk(FCols->Count() - 1, -1, [](TKIRVADaysCol* C) { return C->GetLastAppt(); });
}

void TKIRVADays::SelNextAppt() {
  // Without a focused column the search begins at the first one. The same Current is handed to
  // each column visited.
  const int From = FocusedCol() < 0 ? 0 : FocusedCol();
  TKIRVAAppt* Current = FSelAppt;
  SelApptWalk(From, 1, [Current](TKIRVADaysCol* C) { return C->GetNextAppt(Current); });
}

void TKIRVADays::SelPrevAppt() {
  // Mirror of SelNextAppt: without a focused column the search begins at the last one.
  const int From = FocusedCol() < 0 ? FCols->Count() - 1 : FocusedCol();
  TKIRVAAppt* Current = FSelAppt;
  SelApptWalk(From, -1, [Current](TKIRVADaysCol* C) { return C->GetPrevAppt(Current); });
}

void TKIRVADays::SelFirstApptNextCol() {
  // With no focused column (-1) this starts at column 0. From the last column it starts past the
  // end, so nothing happens.
  SelApptWalk(FocusedCol() + 1, 1, [](TKIRVADaysCol* C) { return C->GetFirstAppt(); });
}

void TKIRVADays::SelFirstApptPrevCol() {
  if (FCols->Count() == 0) return;
  // Clamped at 0, so from the first column, or with none focused, the search covers column 0
  // itself.
  SelApptWalk(std::max(FocusedCol() - 1, 0), -1,
              [](TKIRVADaysCol* C) { return C->GetFirstAppt(); });
}

// Scrolls the rows so that the appointment's first row shows, then the columns. For a column that
// is not connected neither is scrolled.
void TKIRVADays::ApptInView(TKIRVAAppt* Appt, int Col) {
  if (!Appt) return;
  EnsureCol(Col);
  TKIRVADaysCol* C = FCols->Items(Col);
  if (!C->Connected()) return;
  // A bar of the all-day band is in view whatever the rows show.
  if (!ApptInBand(Appt)) {
    int StartRow = 0, EndRow = 0;
    CalcStartEndRows(Appt, StartRow, EndRow, C->Schedule()->SchedDate());
    RowInView(StartRow);
  }
  ColInView(Col);
}

// Selects only the cell where the appointment begins, not its whole length, and moves the focus
// there. Nothing happens unless the column's own schedule holds an appointment with this ID.
void TKIRVADays::SelApptCell(TKIRVAAppt* Appt, int Col) {
  if (!Appt) return;
  EnsureCol(Col);
  TKIRVADaysCol* C = FCols->Items(Col);
  if (!C->Connected() || !C->Schedule()->ApptByID(Appt->ID())) return;
  if (ApptInBand(Appt)) {
    // It has no cell: the focus goes to its column and the rows stay as they are.
    SetFocusedCol(Col);
    return;
  }
  int StartRow = 0, EndRow = 0;
  CalcStartEndRows(Appt, StartRow, EndRow, C->Schedule()->SchedDate());
  SetSelStart(TPoint{Col, StartRow});
  SetFocusedCol(Col);
  SetFocusedRow(StartRow);
}

// ---- keys ------------------------------------------------------------------------------

void TKIRVADays::KeyMove(TShiftState Shift) {
  // The caller has already moved the focus; here the selection follows it. With Shift the extent
  // goes there, but SetSelEnd may refuse the cell, and then the focus has moved without the
  // selection. Without focus both values are -1, and an unshifted move clears the selection.
  const TPoint Focus{FocusedCol(), FocusedRow()};
  if (Shift.Contains(ssShift)) {
    SetSelEnd(Focus);
  } else {
    SetSelStart(Focus);
  }
  // Just tabbed in, or no columns: there is no focused cell to bring into view.
  if (Focus.X >= 0) ColInView(Focus.X);
  if (Focus.Y >= 0) RowInView(Focus.Y);
}

// The base class sees the key first and may use it up by setting it to 0, which then matches no
// case below. Keys handled here are set to 0 at the end, while a key the view does not know
// returns early and keeps its value.
void TKIRVADays::KeyDown(TKey& Key, TShiftState Shift) {
  TKIRVAControl::KeyDown(Key, Shift);
  // Moving and sizing by keys comes before the table, which leaves its keys free.
  if (Key != 0 && KeyGestureKey(Key, Shift)) {
    Key = 0;
    return;
  }
  if (Key == VK_ESCAPE && OverflowListShown()) {
    CloseOverflowList();
    Key = 0;
    return;
  }
  const bool Ctrl = Shift.Contains(ssCtrl);
  const bool Alt = Shift.Contains(ssAlt);
  const int LastCol = FCols->Count() - 1;
  const int LastRow = RowCount() - 1;
  switch (Key) {
    case VK_RETURN:
      if (Alt) EditAppt(FocusedCol(), FSelAppt);
      break;
    case VK_PRIOR:
      if (Ctrl) {
        ScrollMonths(-1);
      } else {
        const int Page = FullVisibleRows();
        // The rows scroll first because the new FTopRow is the lower limit for the focus. With
        // page 8, top row 3 and focused row 5, the top becomes 0 and the focus max(-3, 0) = 0.
        SetTopRow(std::max(FTopRow - Page, 0));
        SetFocusedRow(std::max(FocusedRow() - Page, FTopRow));
        KeyMove(Shift);
      }
      break;
    case VK_NEXT:
      if (Ctrl) {
        ScrollMonths(1);
      } else {
        const int Page = FullVisibleRows();
        // Stops where the last page fills the view: with 48 rows, page 20 and top row 15 the top
        // becomes min(35, 28) = 28, and a focus on row 40 goes to 47.
        SetTopRow(std::min(FTopRow + Page, RowCount() - Page));
        SetFocusedRow(std::min(FocusedRow() + Page, LastRow));
        KeyMove(Shift);
      }
      break;
    case VK_END:
      if (Ctrl) {
        // With Ctrl, End and Home only scroll to the prime time; the focus and the selection stay.
        RowInView(TimeToRow(AdjustEndTime(FPrimeTime->EndTime())));
      } else {
        RowInView(LastRow);
        SetFocusedRow(LastRow);
        KeyMove(Shift);
      }
      break;
    case VK_HOME:
      if (Ctrl) {
        SetTopRow(TimeToRow(FPrimeTime->StartTime()));
      } else {
        SetTopRow(0);
        SetFocusedRow(0);
        KeyMove(Shift);
      }
      break;
    case VK_LEFT:
      if (Ctrl) {
        PrevDate();
      } else if (Alt) {
        SelFirstApptPrevCol();
      } else {
        // The upper limit is applied last, so without columns, where LastCol is -1, the result is
        // -1 and not column 0.
        SetFocusedCol(std::min(std::max(FocusedCol() - 1, 0), LastCol));
        KeyMove(Shift);
      }
      break;
    case VK_UP:
      if (Ctrl) {
        ScrollDays(-7);
      } else if (Alt) {
        SelPrevAppt();
      } else {
        SetFocusedRow(std::max(FocusedRow() - 1, 0));
        KeyMove(Shift);
      }
      break;
    case VK_RIGHT:
      if (Ctrl) {
        NextDate();
      } else if (Alt) {
        SelFirstApptNextCol();
      } else {
        SetFocusedCol(std::min(FocusedCol() + 1, LastCol));
        KeyMove(Shift);
      }
      break;
    case VK_DOWN:
      if (Ctrl) {
        ScrollDays(7);
      } else if (Alt) {
        SelNextAppt();
      } else {
        SetFocusedRow(std::min(FocusedRow() + 1, LastRow));
        KeyMove(Shift);
      }
      break;
    case VK_INSERT:
      // The modifiers are compared as a whole set, so Ctrl+Shift+Insert matches no branch and
      // changes nothing, though the key is still used up. Delete works the same way.
      if (Shift == TShiftState{ssCtrl}) {
        SetGranularity(FinerGranularity(FGranularity));
      } else if (Shift == TShiftState{ssShift}) {
        DoInsertSchedule();
      } else if (Shift.Empty()) {
        DoInsertAppt();
      }
      break;
    case VK_DELETE:
      if (Shift == TShiftState{ssCtrl}) {
        SetGranularity(CoarserGranularity(FGranularity));
      } else if (Shift == TShiftState{ssShift}) {
        DoDeleteSchedule();
      } else if (Shift.Empty()) {
        DoDeleteAppt();
      }
      break;
    default:
      if (Key >= VK_F1 && Key <= VK_F12) {
        if (Ctrl) {
          const int N = Key - VK_F1 + 1;
          // F1 to F11 stand for hours 1 to 11 and F12 for 0; Shift adds 12. Ctrl+F3 shows 3:00,
          // Ctrl+Shift+F3 15:00, Ctrl+F12 midnight and Ctrl+Shift+F12 noon.
          int Hour = N == 12 ? 0 : N;
          if (Shift.Contains(ssShift)) Hour += 12;
          RowInView(TimeToRow(EncodeTime(Hour, 0, 0, 0)));
        }
        break;
      }
      return;  // not a key of the view
  }
  Key = 0;
}

void TKIRVADays::KeyPress(char32_t& Key) {
  TKIRVAControl::KeyPress(Key);
  if (FKeyGesture != agsNormal) return;  // the keys belong to the gesture
  QuickEntry(Key);
}

// ---- wheel, focus, pointer -------------------------------------------------------------

bool TKIRVADays::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TKIRVAControl::DoMouseWheelDown(Shift, MousePos)) return true;
  // MousePos is in screen coordinates and must be converted before the test. Over the open list
  // the wheel moves the list and leaves the rows alone.
  if (OverflowListShown() && PtInRect(OverflowListRect(), ScreenToClient(MousePos))) {
    ScrollOverflowList(3);
    return true;
  }
  if (FTopRow < RowCount() - FullVisibleRows()) {
    // The editor sits over the rows it was opened on: the text goes back before they move.
    if (Editing()) FinishEditAppt();
    SetTopRow(FTopRow + 1);
  }
  // Reports the wheel as handled even when the last page is already showing and nothing moved.
  return true;
}

bool TKIRVADays::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TKIRVAControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (OverflowListShown() && PtInRect(OverflowListRect(), ScreenToClient(MousePos))) {
    ScrollOverflowList(-3);
    return true;
  }
  if (FTopRow > 0) {
    // Editing ends only when the rows really move; at the top row the editor stays open.
    if (Editing()) FinishEditAppt();
    SetTopRow(FTopRow - 1);
  }
  return true;
}

void TKIRVADays::DoEnter() {
  TKIRVAControl::DoEnter();
  // The focused cell reads again from here on.
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  Invalidate();
}

void TKIRVADays::DoExit() {
  // The gesture is cancelled before the handlers run, so they do not see one still in progress.
  CancelKeyGesture();
  // The focused cell reads -1 from here on.
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  Invalidate();
  TKIRVAControl::DoExit();
}

void TKIRVADays::MouseLeave() {
  FHint->ReleaseHandle();
  TKIRVAControl::MouseLeave();
}

// This and the three methods below only raise their event; the view itself inserts or deletes
// nothing. Without a handler the key has no effect.
void TKIRVADays::DoInsertSchedule() {
  if (OnInsertSchedule) OnInsertSchedule(this);
}
void TKIRVADays::DoInsertAppt() {
  if (OnInsertAppt) OnInsertAppt(this);
}
void TKIRVADays::DoDeleteAppt() {
  if (OnDeleteAppt) OnDeleteAppt(this);
}
void TKIRVADays::DoDeleteSchedule() {
  if (OnDeleteSchedule) OnDeleteSchedule(this);
}

}  // namespace kirva
