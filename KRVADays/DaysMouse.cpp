// Sizing, moving, dragging and dropping with the mouse, and hints while hovering.
//
// Two kinds of drag. The control's own (column width, row height, header bands, column
// order, an appointment's end) keep the mouse captured and draw inverted feedback straight
// onto the screen, so the picture underneath never has to be repainted while the pointer
// moves. Moving an appointment goes through the framework's drag and drop instead, so that
// it can land in another day view of the same server; every view the pointer passes shows
// the outline in the columns of the schedule under the pointer.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KRVADays/Days.h"
#include "KRVADays/DaysEdit.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

namespace {

std::int64_t TimeMs(TDateTime Value) { return std::llround(Frac(Value) * MSecsPerDay); }

// The size a sizing drag ends with: the old size moved by the pointer's travel, which for
// points at the ends of the coordinate range needs more than an int; the setter then clamps.
int SizedTo(int Pos, int StartPos, int OldSize) {
  return ClampToInt32(static_cast<std::int64_t>(Pos) - StartPos + OldSize);
}

// The appointment reads an end at midnight as the end of its end date. A span computed
// from the pointer that ends exactly at midnight means the end of the day before.
TDateTime MidnightToDayBefore(TDateTime End) {
  if (TimeMs(End) > 999) return End;
  return static_cast<TDateTime>(Trunc(End) - 1) + EncodeTime(23, 59, 59, 0);
}

// The appointment's own rules for a new span (see TKIRVAAppt::SetStartEnd), checked before
// a drop takes the appointment out of its schedule, so that a refused span changes nothing.
void CheckStartEnd(TDateTime NewStart, TDateTime NewEnd) {
  std::int64_t EndMs = TimeMs(NewEnd);
  if (EndMs <= 999) EndMs = TimeMs(EncodeTime(23, 59, 59, 0));
  if (Trunc(NewEnd) < Trunc(NewStart)) throw EKIRVAServerError("Invalid start and end dates");
  if (Trunc(NewStart) == Trunc(NewEnd) && TimeMs(NewStart) >= EndMs)
    throw EKIRVAServerError("Invalid start and end times");
}

TDateTime DayOf(TDateTime Value) { return static_cast<TDateTime>(Trunc(Value)); }

// How long an appointment lasts, in milliseconds; an end read as 23:59:59 is the following
// midnight, as the band reads it (ShowsInDayBand).
std::int64_t SpanMs(const TKIRVAAppt* A) {
  const std::int64_t Start = std::llround(A->StartDateTime() * MSecsPerDay);
  std::int64_t End = std::llround(A->EndDateTime() * MSecsPerDay);
  if (TimeMs(A->EndTime()) >= MSecsPerDay - 1000)
    End = std::llround(static_cast<double>(Trunc(A->EndDate()) + 1) * MSecsPerDay);
  return End - Start;
}

// A cell of the rows, or a column's part of the all-day band: where an appointment can land.
bool DropTarget(const TKIRVADaysCoord& C) { return C.Valid || (C.Row == BandRow && C.Col >= 0); }

bool NoButton(TShiftState Shift) {
  return !Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle);
}

}  // namespace

// ---- what a press would do ---------------------------------------------------------------

TKIRVADaysState TKIRVADays::CanDragWhat(const TKIRVADaysCoord& Coord) {
  if (FState != agsNormal) return FState;
  // In the designer, columns, rows and headers can always be sized and columns moved:
  // that is how a form's day view gets its shape.
  const bool Design = Designing();
  const auto Allowed = [&](TKIRVADaysOption Option) {
    return Design || FOptions.Contains(Option);
  };
  const TKIRVADaysCoord& C = Coord;
  if (Allowed(agoSizeCols) && C.Row == -1 && C.Col >= 0 && C.Col < FCols->Count() &&
      C.CellX > FCols->Items(C.Col)->Width() - 5)
    return agsSizeCol;
  if (Allowed(agoSizeRows) && C.Row >= 0 && C.Col == -1 && C.CellY > FRowHeight - 5)
    return agsSizeRow;
  if (Allowed(agoSizeColHdr) && C.Row == -1 && C.Col != -3 && C.CellY > FColHdrHeight - 5)
    return agsSizeColHdr;
  if (Allowed(agoSizeRowHdr) && C.Row != -3 && C.Col == -1 && C.CellX > FRowHdrWidth - 5)
    return agsSizeRowHdr;
  // A linear template keeps its days in order: its columns never move.
  if (Allowed(agoMoveCols) && C.Row == -1 && C.Col >= 0 &&
      FTemplate->ActiveTemplate() != agtLinear && FCols->Count() >= 2)
    return agsMoveCol;
  // A bar of the all-day band is moved from anywhere on it; its length is in days, which
  // no handle sizes.
  if (C.Row == BandRow)
    return C.Appt && C.Appt == FSelAppt && FOptions.Contains(agoMoveAppt) ? agsMoveAppt
                                                                          : agsNormal;
  if ((FOptions.Contains(agoSizeAppt) || FOptions.Contains(agoMoveAppt)) && C.Appt &&
      C.Appt == FSelAppt) {
    const TRect R = GetApptRect(C.Col, C.Appt);
    const int Handle = FGrabHandles->Height();
    if (C.Y <= R.Top + Handle - 1 && FOptions.Contains(agoMoveAppt)) return agsMoveAppt;
    if (C.Y >= R.Bottom - Handle + 1 && FOptions.Contains(agoSizeAppt)) return agsSizeAppt;
  }
  return agsNormal;
}

TCursor TKIRVADays::CursorAt(int X, int Y) {
  FHitTestPoint = TPoint{X, Y};
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);
  switch (CanDragWhat(C)) {
    case agsSizeCol:
    case agsSizeRowHdr:
      return crHSplit;
    case agsSizeRow:
    case agsSizeColHdr:
      return crVSplit;
    case agsSizeAppt:
      return crSizeNS;
    case agsMoveAppt:
      return crDrag;
    case agsNormal:
    case agsMoveCol:
      break;
  }
  return TKIRVAControl::CursorAt(X, Y);
}

int TKIRVADays::DesignHitTest(int X, int Y) {
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);
  return CanDragWhat(C) != agsNormal ? -1 : 0;
}

// ---- press, move, release ----------------------------------------------------------------

void TKIRVADays::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Enabled()) return;
  // The mouse takes over from a gesture of the keys.
  if (FKeyGesture != agsNormal) CancelKeyGesture();
  FHint->ReleaseHandle();
  TKIRVAControl::MouseDown(Button, Shift, X, Y);
  if (DensityMouseDown(Button, Shift, X, Y)) return;
  if (Shift.Contains(ssDouble)) return;

  if (CanFocus()) SetFocus();
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);
  SetSelAppt(C.Appt);
  // The selection handlers may have changed what lies under the point.
  PtToCell(X, Y, C);
  if (C.Col >= 0) SetFocusedCol(C.Col);
  if (C.Row >= 0) SetFocusedRow(C.Row);

  if (C.Col >= 0 && C.Row >= 0) {
    SetSelStart(TPoint{C.Col, C.Row});
  } else if (C.Col == -1 && C.Row >= 0) {
    SetSelStart(TPoint{FocusedCol(), C.Row});
  } else if (C.Col >= 0 && C.Row == -1) {
    SetSelStart(TPoint{C.Col, FocusedRow()});
  }

  if (FState != agsNormal || !Shift.Contains(ssLeft)) return;
  if (C.Row == BandRow && !C.Appt) {
    // A "+N" marker opens the band; its row header part closes it again.
    const TDaysBand& B = Band();
    if (C.Col == -1 && FBandExpanded) {
      SetBandExpanded(false);
      return;
    }
    if (C.Col >= 0 && B.Overflow() && B.HiddenCount(C.Col) > 0) {
      const TDaysGridLayout L = GridLayout();
      if (PtInRect(BandGeometry(L).LaneCell(C.Col, B.BarLanes()), TPoint{X, Y})) {
        SetBandExpanded(true);
        return;
      }
    }
  }
  const TKIRVADaysState What = CanDragWhat(C);
  switch (What) {
    case agsNormal:
      // A press on an appointment's body selects it and opens the editor at once.
      if (FSelAppt) EditAppt(C.Col, FSelAppt);
      break;
    case agsMoveAppt:
      BeginDrag(false);
      break;
    default:
      BeginDragging(C, What, C.Appt);
      break;
  }
}

void TKIRVADays::MouseMove(TShiftState Shift, int X, int Y) {
  if (!Enabled()) return;
  TKIRVAControl::MouseMove(Shift, X, Y);
  if (!Focused() && !Designing()) return;
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);

  switch (FState) {
    case agsNormal:
      break;
    case agsMoveAppt:
      return;  // the framework's drag reports its moves through DragOver
    default:
      ContinueDragging(C, nullptr);
      return;
  }

  if (Shift.Contains(ssLeft)) {
    // Extending the cell selection.
    if (C.Col >= 0) SetFocusedCol(C.Col);
    if (C.Row >= 0) SetFocusedRow(C.Row);
    const TPoint Before = FSelExtent;
    SetSelEnd(TPoint{FocusedCol(), FocusedRow()});
    if (FOptions.Contains(agoShowSelHint) && ValidSelection()) {
      const TPoint S = GetSelStart();
      const TPoint E = GetSelEnd();
      if (S.X != E.X || S.Y != E.Y) {
        if (FSelExtent.X != Before.X || FSelExtent.Y != Before.Y) {
          const TRect Cell = CellRect(C.Col, C.Row);
          FHint->StartEndHint(FCols->Items(S.X)->SchedDate(), FCols->Items(E.X)->SchedDate(),
                              RowToTime(S.Y),
                              RowToTime(E.Y) + (FGranularity - 1) * OneMinute, Cell.Left,
                              Cell.Top, true);
        }
        return;
      }
    }
    FHint->ReleaseHandle();
    return;
  }
  if (!NoButton(Shift)) return;
  if (!C.Appt && DensityMouseMove(X, Y)) return;

  if (C.Row == BandRow && C.Col >= 0) {
    const TDaysBand& B = Band();
    if (C.Appt) {
      if (!Editing() && FOptions.Contains(agoShowApptHints)) {
        TRect V;
        IntersectRect(V, GetBandBarRect(C.Col, C.Appt), GetAdjClientRect());
        FHint->ApptHint(C.Appt, V.Left + 2, V.Bottom + 2, true, true,
                        FOptions.Contains(agoFormattedDesc));
      }
      return;
    }
    // Over a "+N" marker the hint names what the band hides in that column.
    std::string Text;
    const TDaysGridLayout L = GridLayout();
    const TRect Marker = BandGeometry(L).LaneCell(C.Col, B.BarLanes());
    if (B.Overflow() && PtInRect(Marker, TPoint{X, Y}))
      for (const TKIRVAAppt* A : B.Hidden(C.Col))
        Text += (Text.empty() ? "" : "\n") + StripCRLF(A->Description());
    FHint->CellHint(BandRow, C.Col, Text, Marker);
    return;
  }
  if (!C.Appt) {
    std::string Text;
    if (C.Row == -1 && C.Col >= 0 && FOptions.Contains(agoShowColHdrHints))
      Text = FCols->Items(C.Col)->Title();
    FHint->CellHint(C.Row, C.Col, Text, CellRect(C.Col, C.Row));
  } else if (!Editing() && FOptions.Contains(agoShowApptHints)) {
    TRect V;
    IntersectRect(V, GetApptRect(C.Col, C.Appt), GetDataAreaRect());
    FHint->ApptHint(C.Appt, V.Left + 2, V.Bottom + 2, true, true,
                    FOptions.Contains(agoFormattedDesc));
  }
}

void TKIRVADays::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Enabled()) return;
  TKIRVAControl::MouseUp(Button, Shift, X, Y);
  if (!Focused() && !Designing()) return;
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);
  switch (FState) {
    case agsNormal:
      FHint->ReleaseHandle();
      break;
    case agsMoveAppt:
      break;
    default:
      EndDragging(C, nullptr);
      break;
  }
}

void TKIRVADays::DblClick() {
  if (Editing()) FinishEditAppt();
  TKIRVAControl::DblClick();
}

// ---- the control's own drags -------------------------------------------------------------

void TKIRVADays::BeginDragging(const TKIRVADaysCoord& Coord, TKIRVADaysState NewState,
                               TKIRVAAppt* Appt) {
  // The inverted feedback must land on a current picture, or a later paint would leave
  // half of it behind.
  Update();
  FState = NewState;
  FDragStart = Coord;
  FDragCoord = Coord;
  if (NewState != agsMoveAppt || DropTarget(Coord)) DrawDrag(Coord, Appt, false);
}

void TKIRVADays::ContinueDragging(const TKIRVADaysCoord& Coord, TKIRVAAppt* Appt) {
  const TKIRVADaysCoord& C = Coord;
  bool Moved = false;
  switch (FState) {
    case agsSizeCol:
    case agsSizeRow:
    case agsSizeColHdr:
    case agsSizeRowHdr:
      Moved = true;
      break;
    case agsMoveCol:
      Moved = C.Row == -1 && C.Col >= 0 &&
              C.X - C.CellX != FDragCoord.X - FDragCoord.CellX;
      break;
    case agsSizeAppt: {
      // The end follows the pointer only within the sized appointment's own schedule and
      // not above its start.
      const TKIRVAAppt* A = FDragStart.Appt;
      if (!A || !FDragStart.Sched || !FDragCoord.Sched || !C.Sched) break;
      if (!SameText(C.Sched->SchedName(), FDragStart.Sched->SchedName())) break;
      const auto Day = Trunc(C.Sched->SchedDate());
      const auto StartDay = Trunc(A->StartDate());
      const bool Reachable = (Day > StartDay && C.Row >= 0) ||
                             (Day == StartDay && C.Row >= TimeToRow(A->StartTime()));
      Moved = Reachable && (C.Row != FDragCoord.Row || C.Col != FDragCoord.Col);
      break;
    }
    case agsMoveAppt:
      Moved = C.Col != FDragCoord.Col || C.Row != FDragCoord.Row;
      break;
    case agsNormal:
      break;
  }
  if (!Moved) return;
  const bool Drag = FState == agsMoveAppt;
  if (!Drag || DropTarget(FDragCoord)) DrawDrag(FDragCoord, Appt, true);
  FDragCoord = C;
  if (!Drag || DropTarget(FDragCoord)) DrawDrag(FDragCoord, Appt, false);
}

void TKIRVADays::DrawDrag(const TKIRVADaysCoord& Coord, TKIRVAAppt* Appt, bool Erase) {
  // Hiding the hint uncovers part of the control; that part is repainted first, so that the
  // erasing pass inverts only what is still on the screen. Painting takes the canvas, so
  // this comes before the canvas is set up for the feedback.
  if (Erase && (FState == agsSizeAppt || FState == agsMoveAppt) && FHint->HandleAllocated()) {
    FHint->ReleaseHandle();
    Update();
  }
  TCanvas* Cv = Canvas();
  TPen Saved;
  Saved.Assign(Cv->Pen());
  const TKIRVADaysCoord& C = Coord;

  const auto Outline = [&](const std::string& Name, TDateTime Start, TDateTime End,
                           TRect& Last) { return OutlineSpan(Cv, Name, Start, End, Last); };

  TryFinally(
      [&] {
        TPen* P = Cv->Pen();
        P->SetStyle(psDot);
        P->SetMode(pmXor);
        P->SetWidth(1);
        switch (FState) {
          case agsSizeCol:
          case agsSizeRowHdr:
            Cv->MoveTo(C.X, 0);
            Cv->LineTo(C.X, ClientHeight());
            break;
          case agsSizeRow:
          case agsSizeColHdr:
            Cv->MoveTo(0, C.Y);
            Cv->LineTo(ClientWidth(), C.Y);
            break;
          case agsMoveCol: {
            if (C.Col < 0 || C.Col >= FCols->Count()) break;
            P->SetMode(pmNotXor);
            P->SetStyle(psSolid);
            P->SetWidth(3);
            int X = C.X - C.CellX;
            // Moving right, the marker stands at the right edge of the column it will
            // follow.
            if (FDragCoord.Col > FDragStart.Col) X += FCols->Items(C.Col)->Width();
            Cv->MoveTo(X, 0);
            Cv->LineTo(X, ClientHeight());
            break;
          }
          case agsSizeAppt: {
            P->SetStyle(psSolid);
            P->SetMode(pmNotXor);
            TKIRVAAppt* A = FDragStart.Appt;
            if (!A) break;
            TDateTime NewEnd = 0;
            CalcSizeEndTime(A, NewEnd);
            if (!C.Sched) break;
            TRect Last;
            if (Outline(C.Sched->SchedName(), A->StartDateTime(), NewEnd, Last) && !Erase &&
                FOptions.Contains(agoShowApptHints))
              FHint->StartEndHint(A->StartDate(), DayOf(NewEnd), A->StartTime(), Frac(NewEnd),
                                  Last.Left + 2, Last.Bottom + 2, true);
            break;
          }
          case agsMoveAppt: {
            P->SetStyle(psSolid);
            P->SetMode(pmNotXor);
            const TDragInfo* DI = CurrentDragInfo();
            // Nothing to show without an appointment, without the schedule it comes from,
            // or over a column that shows no schedule.
            if (!Appt || !DI || !DI->Schedule || !DropTarget(C)) break;
            TDateTime NewStart = 0, NewEnd = 0;
            bool NewAllDay = false;
            if (!CalcDropStartEnd(Appt, C, DI, NewStart, NewEnd, NewAllDay)) break;
            if (!C.Sched) break;
            if (C.Row == BandRow) {
              // One outline per day it would cover, over the band of each column showing it.
              const TDaysGridLayout L = GridLayout();
              const TDaysBandGeometry G = BandGeometry(L);
              const std::string Name = C.Sched->SchedName();
              for (int I = 0; I < FCols->Count(); ++I) {
                const TKIRVADaysCol* Col = FCols->Items(I);
                const TKIRVASched* S = Col->Schedule();
                if (!S || !SameText(S->SchedName(), Name)) continue;
                const auto Day = Trunc(Col->SchedDate());
                if (Day < Trunc(NewStart) || Day > Trunc(NewEnd)) continue;
                const TRect R = G.ColRect(I);
                Cv->Polyline({TPoint{R.Left, R.Top}, TPoint{R.Right - 2, R.Top},
                              TPoint{R.Right - 2, R.Bottom - 2}, TPoint{R.Left, R.Bottom - 2},
                              TPoint{R.Left, R.Top}});
              }
              break;
            }
            TRect Last;
            if (Outline(C.Sched->SchedName(), NewStart, NewEnd, Last) && !Erase &&
                FOptions.Contains(agoShowApptHints))
              FHint->StartEndHint(DayOf(NewStart), DayOf(NewEnd), Frac(NewStart), Frac(NewEnd),
                                  Last.Right + 2, Last.Top + 2, true);
            break;
          }
          case agsNormal:
            break;
        }
      },
      [&] { Cv->Pen()->Assign(&Saved); });
}

bool TKIRVADays::OutlineSpan(TCanvas* Cv, const std::string& Name, TDateTime Start,
                             TDateTime End, TRect& Last, int Inset) {
  bool Drawn = false;
  const auto StartDay = Trunc(Start), EndDay = Trunc(End);
  for (int I = 0; I < FCols->Count(); ++I) {
    const TKIRVADaysCol* Col = FCols->Items(I);
    const TKIRVASched* S = Col->Schedule();
    if (!S || !SameText(S->SchedName(), Name)) continue;
    const auto Day = Trunc(Col->SchedDate());
    if (Day < StartDay || Day > EndDay) continue;
    const int Top = Day == StartDay ? TimeToRow(Start) : 0;
    const int Bottom = Day == EndDay ? TimeToRow(AdjustEndTime(End)) : RowCount() - 1;
    TRect R = VirtualCellRect(I, Top);
    R.Bottom = R.Top + (Bottom - Top + 1) * FRowHeight;
    const int L = R.Left + Inset, T = R.Top + Inset;
    const int Rt = R.Right - 2 - Inset, B = R.Bottom - 2 - Inset;
    if (Cv)
      Cv->Polyline({TPoint{L, T}, TPoint{Rt, T}, TPoint{Rt, B}, TPoint{L, B}, TPoint{L, T}});
    Last = R;
    Drawn = true;
  }
  return Drawn;
}

void TKIRVADays::EndDragging(const TKIRVADaysCoord& Coord, TKIRVAAppt* Appt) {
  const TKIRVADaysCoord& C = Coord;
  TryFinally(
      [&] {
        if (FState != agsMoveAppt || DropTarget(FDragCoord)) DrawDrag(FDragCoord, Appt, true);
        bool Confirm = true;
        switch (FState) {
          case agsSizeCol: {
            const int I = FDragStart.Col;
            int NewInfo = SizedTo(C.X, FDragStart.X, FCols->Items(I)->Width());
            if (OnSizeCol) OnSizeCol(this, I, NewInfo, Confirm);
            if (Confirm) {
              FCols->Items(I)->SetWidth(NewInfo);
              UpdateDesigner();
            }
            break;
          }
          case agsSizeRow: {
            int NewInfo = SizedTo(C.Y, FDragStart.Y, FRowHeight);
            if (OnSizeRow) OnSizeRow(this, 0, NewInfo, Confirm);
            if (Confirm) {
              SetRowHeight(NewInfo);
              UpdateDesigner();
            }
            break;
          }
          case agsSizeColHdr: {
            int NewInfo = SizedTo(C.Y, FDragStart.Y, FColHdrHeight);
            if (OnSizeColHdr) OnSizeColHdr(this, 0, NewInfo, Confirm);
            if (Confirm) {
              SetColHdrHeight(NewInfo);
              UpdateDesigner();
            }
            break;
          }
          case agsSizeRowHdr: {
            int NewInfo = SizedTo(C.X, FDragStart.X, FRowHdrWidth);
            if (OnSizeRowHdr) OnSizeRowHdr(this, 0, NewInfo, Confirm);
            if (Confirm) {
              SetRowHdrWidth(NewInfo);
              UpdateDesigner();
            }
            break;
          }
          case agsMoveCol: {
            int NewInfo = FDragCoord.Col;
            if (OnMoveCol) OnMoveCol(this, FDragStart.Col, NewInfo, Confirm);
            if (Confirm) {
              FCols->MoveCol(FDragStart.Col, NewInfo);
              UpdateDesigner();
            }
            break;
          }
          case agsSizeAppt:
            FHint->ReleaseHandle();
            SizeApptToDragCoord();
            break;
          case agsMoveAppt:
          case agsNormal:
            break;
        }
      },
      [&] {
        if (FState != agsMoveAppt) FState = agsNormal;
      });
}

void TKIRVADays::SizeApptToDragCoord() {
  TKIRVAAppt* A = FDragStart.Appt;
  if (!A) return;
  TDateTime NewEnd = 0;
  CalcSizeEndTime(A, NewEnd);
  bool Confirm = true;
  if (OnSizeAppt) OnSizeAppt(this, A, NewEnd, Confirm);
  if (!Confirm) return;
  TKIRVAServer* S = A->Server();
  S->RefreshConnections(A);
  A->SetStartEnd(A->StartDate(), A->StartTime(), DayOf(NewEnd), Frac(NewEnd));
  S->RefreshConnections(A);
}

// ---- times from the pointer --------------------------------------------------------------

void TKIRVADays::CalcSizeEndTime(TKIRVAAppt* Appt, TDateTime& NewEnd) {
  const TKIRVASched* S = FDragCoord.Sched;
  const TKIRVASched* Start = FDragStart.Sched;
  if (S && Start && SameText(S->SchedName(), Start->SchedName()) &&
      Trunc(S->SchedDate()) >= Trunc(Appt->StartDate())) {
    const TDateTime Day = DayOf(S->SchedDate());
    if (FOptions.Contains(agoSnapSize)) {
      NewEnd = Day + Frac(RowToTime(FDragCoord.Row + 1));
    } else {
      // The pointed row's start plus the old end's offset into its own row.
      const TDateTime EndTime = Appt->EndTime();
      NewEnd = Day + RowToTime(FDragCoord.Row) +
               (EndTime - RowToTime(TimeToRow(AdjustEndTime(EndTime))));
    }
    NewEnd = MidnightToDayBefore(RoundToMSec(NewEnd));
  } else {
    NewEnd = Appt->EndDateTime();
  }
}

bool TKIRVADays::CalcDropStartEnd(TKIRVAAppt* Appt, const TKIRVADaysCoord& Coord,
                                  const TDragInfo* DragInfo, TDateTime& NewStart,
                                  TDateTime& NewEnd, bool& NewAllDay) {
  NewAllDay = Appt->AllDay();
  if (Coord.Col < 0 || Coord.Col >= FCols->Count()) return false;
  const bool FromBand = DragInfo && DragInfo->AllDay;
  const TDateTime Day = DayOf(FCols->Items(Coord.Col)->SchedDate());
  const TDateTime LastSecond = EncodeTime(23, 59, 59, 0);
  if (Coord.Row == BandRow) {
    if (!FAllDayBand) return false;
    if (!FromBand) {
      // From the rows: all day on the day it is dropped on.
      NewAllDay = true;
      NewStart = Day;
      NewEnd = Day + LastSecond;
    } else if (Appt->AllDay()) {
      // Whole days stay whole days, as many as before, from the day dropped on.
      NewStart = Day;
      NewEnd = Day + static_cast<double>(Trunc(Appt->EndDate()) - Trunc(Appt->StartDate())) +
               LastSecond;
    } else {
      // Lasting a day or more with times of its own: the same times, moved by days.
      NewStart = RoundToMSec(Day + Appt->StartTime());
      NewEnd = MidnightToDayBefore(
          RoundToMSec(NewStart + (Appt->EndDateTime() - Appt->StartDateTime())));
    }
    return true;
  }
  if (!Coord.Valid) return false;
  if (!FromBand) {
    CalcMoveStartEnd(Appt, Coord, DragInfo && DragInfo->Shift.Contains(ssShift),
                     DragInfo && DragInfo->Shift.Contains(ssAlt), NewStart, NewEnd);
    return true;
  }
  // From the band into the rows: a timed appointment from the pointed row, as long as it
  // was when that was less than a day, else one row long.
  NewAllDay = false;
  NewStart = RoundToMSec(Day + Frac(RowToTime(Coord.Row)));
  const std::int64_t Span = SpanMs(Appt);
  const TDateTime Length = Span > 0 && Span < MSecsPerDay ? static_cast<double>(Span) / MSecsPerDay
                                                          : FGranularity * OneMinute;
  NewEnd = MidnightToDayBefore(RoundToMSec(NewStart + Length));
  return true;
}

void TKIRVADays::CalcMoveStartEnd(TKIRVAAppt* Appt, const TKIRVADaysCoord& Coord,
                                  bool KeepDates, bool KeepTimes, TDateTime& NewStart,
                                  TDateTime& NewEnd) {
  EnsureCol(Coord.Col);
  const TDateTime StartTime = Appt->StartTime();
  NewStart = DayOf(FCols->Items(Coord.Col)->SchedDate()) + Frac(RowToTime(Coord.Row));
  if (!FOptions.Contains(agoSnapMove))
    NewStart += StartTime - RowToTime(TimeToRow(StartTime));
  NewStart = RoundToMSec(NewStart);
  NewEnd = RoundToMSec(NewStart + (Appt->EndDateTime() - Appt->StartDateTime()));
  NewEnd = MidnightToDayBefore(NewEnd);
  if (KeepDates) {
    NewStart = RoundToMSec(Appt->StartDate() + Frac(NewStart));
    NewEnd = RoundToMSec(Appt->EndDate() + Frac(NewEnd));
  }
  if (KeepTimes) {
    NewStart = RoundToMSec(DayOf(NewStart) + StartTime);
    NewEnd = RoundToMSec(DayOf(NewEnd) + Appt->EndTime());
  }
  NewEnd = MidnightToDayBefore(NewEnd);
}

// ---- appointment drag and drop -----------------------------------------------------------

TDragInfo* TKIRVADays::CurrentDragInfo() const {
  if (TDragInfo* Own = DragInfo()) return Own;
  if (TKIRVAControl* Source = FDragSource.Get()) return Source->DragInfo();
  return nullptr;
}

void TKIRVADays::DoStartDrag(TDragObject*& DragObject) {
  if (Editing()) FinishEditAppt();
  TKIRVAControl::DoStartDrag(DragObject);
  TDragInfo* DI = DragInfo();
  if (!DI) return;
  DI->Appt = FSelAppt;
  DI->AllDay = ApptInBand(FSelAppt);
  const int Col = FocusedCol();
  if (Col >= 0 && Col < FCols->Count()) DI->Schedule = FCols->Items(Col)->Schedule();
}

void TKIRVADays::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TKIRVAControl::DragOver(Source, X, Y, State, Accept);
  auto* From = dynamic_cast<TKIRVAControl*>(Source);
  if (!From) return;
  TKIRVADaysCoord C;
  PtToCell(X, Y, C);
  // An appointment lives on one server: a view of another server can neither show where
  // it would land nor take it.
  const bool SameServer = Server() && From->Server() == Server();
  Accept = DropTarget(C) && SameServer && (C.Row != BandRow || FAllDayBand);
  const TDragInfo* SourceInfo = From->DragInfo();
  TKIRVAAppt* A = SourceInfo && SameServer ? SourceInfo->Appt : nullptr;
  switch (State) {
    case dsDragEnter:
      if (FKeyGesture != agsNormal) CancelKeyGesture();
      if (!DragInfo() && From != this) FDragSource = From;
      BeginDragging(C, agsMoveAppt, A);
      break;
    case dsDragLeave:
      TryFinally([&] { EndDragging(C, A); },
                 [&] {
                   const TDragInfo* DI = CurrentDragInfo();
                   if (!DI || DI->Source != this) {
                     FDragSource = nullptr;
                     FState = agsNormal;
                   }
                 });
      break;
    case dsDragMove:
      ContinueDragging(C, A);
      break;
  }
}

void TKIRVADays::DragDrop(TObject* Source, int X, int Y) {
  if (auto* From = dynamic_cast<TKIRVAControl*>(Source)) DropAppt(From->DragInfo(), X, Y);
  TKIRVAControl::DragDrop(Source, X, Y);
}

void TKIRVADays::DoEndDrag(TObject* Target, int X, int Y) {
  FState = agsNormal;
  TKIRVAControl::DoEndDrag(Target, X, Y);
}

void TKIRVADays::DropAppt(TDragInfo* DragInfo, int X, int Y) {
  TKIRVADaysCoord C;
  try {
    PtToCell(X, Y, C);
  } catch (...) {
    // A hit test that raised still ends the drop as one that landed would.
    if (!DragInfo || DragInfo->Source != this) {
      FState = agsNormal;
      FDragSource = nullptr;
    }
    throw;
  }
  DropApptAt(DragInfo, C);
}

void TKIRVADays::DropApptAt(TDragInfo* DragInfo, const TKIRVADaysCoord& Coord) {
  const TDragInfo* DI = DragInfo;
  const TKIRVADaysCoord& C = Coord;
  TryFinally(
      [&] {
        FHint->ReleaseHandle();
        TKIRVAAppt* A = DI ? DI->Appt : nullptr;
        if (!A || !DI->Schedule || !DI->Source) return;
        TKIRVAServer* S = Server();
        if (!S || DI->Source->Server() != S || A->Server() != S) return;
        if (!DropTarget(C) || !C.Sched) return;
        const std::string TargetName = FCols->Items(C.Col)->SchedName();

        TDateTime NewStart = 0, NewEnd = 0;
        bool NewAllDay = false;
        if (!CalcDropStartEnd(A, C, DI, NewStart, NewEnd, NewAllDay)) return;
        const bool Share = DI->Shift.Contains(ssCtrl);
        bool Confirm = true;
        if (OnDropAppt)
          OnDropAppt(A, TargetName, DayOf(NewStart), Frac(NewStart), DayOf(NewEnd),
                     Frac(NewEnd), Share, Confirm);
        if (!Confirm) return;

        // A span the appointment would refuse must not take it out of its schedule first:
        // left in no schedule, the next flush would free it.
        CheckStartEnd(NewStart, NewEnd);
        const std::string SourceName = DI->Schedule->SchedName();
        const bool OtherSchedule = !SameText(TargetName, SourceName);
        const bool DatesChanged = Trunc(A->StartDate()) != Trunc(NewStart) ||
                                  Trunc(A->EndDate()) != Trunc(NewEnd);
        const bool Leaves = DatesChanged || (OtherSchedule && !Share);

        // Should the application's handlers refuse a step (a post that fails), the
        // appointment goes back to where it was instead of staying half moved.
        const TDateTime OldStartDate = A->StartDate(), OldStartTime = A->StartTime();
        const TDateTime OldEndDate = A->EndDate(), OldEndTime = A->EndTime();
        const bool OldAllDay = A->AllDay();
        const bool HadSource = A->IndexOfSchedule(SourceName) >= 0;
        const bool HadTarget = A->IndexOfSchedule(TargetName) >= 0;
        TLiveRef<TKIRVAAppt> Live(A);
        try {
          if (Leaves) {
            A->RemoveSchedule(SourceName);
            for (auto Day = Trunc(A->StartDate()); Day <= Trunc(A->EndDate()); ++Day)
              if (TKIRVASched* Old = S->FindSchedule(SourceName, static_cast<TDateTime>(Day)))
                S->RefreshConnections(Old);
          }
          // The flag before the times: the post the new times make writes it with them.
          A->SetAllDay(NewAllDay);
          if (!Live.Get()) return;
          A->SetStartEnd(DayOf(NewStart), Frac(NewStart), DayOf(NewEnd), Frac(NewEnd));
          A->AddSchedule(TargetName);
        } catch (...) {
          if (Live.Get()) {
            const auto Quietly = [](auto&& Step) {
              try {
                Step();
              } catch (...) {
              }
            };
            Quietly([&] { A->SetStartEnd(OldStartDate, OldStartTime, OldEndDate, OldEndTime); });
            Quietly([&] { A->SetAllDay(OldAllDay); });
            if (!HadTarget && A->IndexOfSchedule(TargetName) >= 0)
              Quietly([&] { A->RemoveSchedule(TargetName); });
            if (HadSource && A->IndexOfSchedule(SourceName) < 0)
              Quietly([&] { A->AddSchedule(SourceName); });
            Quietly([&] { S->RefreshConnections(A); });
          }
          throw;
        }
        S->RefreshConnections(A);
      },
      [&] {
        if (!DI || DI->Source != this) {
          FState = agsNormal;
          FDragSource = nullptr;
        }
      });
}

}  // namespace kirva
