// Moving and sizing the selected appointment by keys: the mouse's two appointment gestures
// for a user without one. The key table takes every arrow chord, so the gesture is a mode,
// started by a key the table leaves free; its steps reuse the mouse's rules for where an
// appointment may go (CalcMoveStartEnd, CalcSizeEndTime and the sizing's reach), and its
// drop is the mouse's drop, so that the application's events, the server's posts and the
// store see the one change a drag would have made.
//
// Unlike the mouse's feedback, which is inverted straight onto the screen for the moment a
// drag lasts, the outline of a gesture of the keys is part of the painted picture: it may
// stand for as long as the user takes, through any repaint.

#include <algorithm>

#include "KRVADays/Days.h"
#include "KRVADays/DaysAccess.h"
#include "KRVADays/DaysEdit.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

namespace {

TDateTime DayOf(TDateTime Value) { return static_cast<TDateTime>(Trunc(Value)); }

}  // namespace

void TKIRVADays::SetKeyGestures(bool Value) {
  if (Value == FKeyGestures) return;
  if (!Value) CancelKeyGesture();
  FKeyGestures = Value;
}

TKIRVADaysCoord TKIRVADays::KeyCoord(int Col, int Row) const {
  TKIRVADaysCoord C;
  if (Col < 0 || Col >= FCols->Count() || Row < 0 || Row >= RowCount()) return C;
  C.Col = Col;
  C.Row = Row;
  C.Sched = FCols->Items(Col)->Schedule();
  C.Valid = true;
  const TRect R = VirtualCellRect(Col, Row);
  C.X = R.Left;
  C.Y = R.Top;
  C.CellX = 0;
  C.CellY = 0;
  return C;
}

bool TKIRVADays::KeyGestureValid() {
  if (FKeyGesture == agsNormal) return false;
  TKIRVAAppt* A = FKeyAppt.Get();
  const TKIRVADaysCoord Start = KeyCoord(FDragStart.Col, FDragStart.Row);
  const TKIRVADaysCoord At = KeyCoord(FDragCoord.Col, FDragCoord.Row);
  if (!A || !Start.Valid || !At.Valid || !Start.Sched ||
      !SameText(Start.Sched->SchedName(), FKeySourceName))
    return false;
  FDragStart = Start;
  FDragStart.Appt = A;
  FDragCoord = At;
  return true;
}

bool TKIRVADays::BeginKeyGesture(TKIRVADaysState What) {
  if (What != agsMoveAppt && What != agsSizeAppt) return false;
  if (FKeyGesture != agsNormal || FState != agsNormal || !FSelAppt || !Server()) return false;
  if (!FOptions.Contains(What == agsMoveAppt ? agoMoveAppt : agoSizeAppt)) return false;
  if (Editing()) FinishEditAppt();
  TKIRVAAppt* A = FSelAppt;
  if (!A) return false;  // the editor's handlers may have let it go
  const auto Shows = [&](int Col) {
    const TKIRVASched* S = FCols->Items(Col)->Schedule();
    return S && S->ApptByID(A->ID());
  };
  int Source = FFocusedCol >= 0 && FFocusedCol < FCols->Count() && Shows(FFocusedCol) ? FFocusedCol : -1;
  for (int I = 0; Source < 0 && I < FCols->Count(); ++I)
    if (Shows(I)) Source = I;
  if (Source < 0) return false;
  const TKIRVADaysCol* SourceCol = FCols->Items(Source);
  int StartRow = 0, EndRow = 0;
  CalcStartEndRows(A, StartRow, EndRow, SourceCol->SchedDate());
  int Col = Source, Row = std::clamp(StartRow, 0, RowCount() - 1);
  if (What == agsSizeAppt) {
    // The end stands where the appointment ends: in the column of its end day when one
    // shows it, else at the end of the day this column shows.
    Row = std::clamp(EndRow, 0, RowCount() - 1);
    for (int I = 0; I < FCols->Count(); ++I) {
      const TKIRVADaysCol* C = FCols->Items(I);
      if (C->Schedule() && SameText(C->SchedName(), SourceCol->SchedName()) &&
          Trunc(C->SchedDate()) == Trunc(A->EndDate())) {
        int S = 0, E = 0;
        CalcStartEndRows(A, S, E, C->SchedDate());
        Col = I;
        Row = std::clamp(E, 0, RowCount() - 1);
        break;
      }
    }
  }
  FHint->ReleaseHandle();
  FKeyGesture = What;
  FKeyAppt = A;
  FKeySourceName = SourceCol->SchedName();
  FKeyMoved = false;
  FDragStart = KeyCoord(Source, std::clamp(StartRow, 0, RowCount() - 1));
  FDragStart.Appt = A;
  FDragCoord = KeyCoord(Col, Row);
  ColInView(Col);
  RowInView(Row);
  Invalidate();
  FireKeyGesture(kgsBegin, A);
  return true;
}

bool TKIRVADays::StepKeyGesture(int DCol, int DRow) {
  if (!KeyGestureValid()) {
    CancelKeyGesture();
    return false;
  }
  TKIRVAAppt* A = FKeyAppt.Get();
  const int LastRow = RowCount() - 1;
  int Col = FDragCoord.Col, Row = FDragCoord.Row;
  bool Refused = false;
  if (FKeyGesture == agsMoveAppt) {
    Col = std::clamp(Col + DCol, 0, FCols->Count() - 1);
    Row = std::clamp(Row + DRow, 0, LastRow);
    Refused = Col == FDragCoord.Col && Row == FDragCoord.Row;
  } else {
    // The end moves by rows only, over midnight into the column of the neighbouring day of
    // the same schedule, and never above the start: the sizing's own reach.
    Refused = DCol != 0 || DRow == 0;
    Row += DRow;
    if (!Refused && (Row < 0 || Row > LastRow)) {
      const auto Day = Trunc(FCols->Items(Col)->SchedDate()) + (Row < 0 ? -1 : 1);
      int Next = -1;
      for (int I = 0; I < FCols->Count() && Next < 0; ++I) {
        const TKIRVADaysCol* C = FCols->Items(I);
        if (C->Schedule() && SameText(C->SchedName(), FKeySourceName) && Trunc(C->SchedDate()) == Day)
          Next = I;
      }
      Refused = Next < 0;
      Col = Next;
      Row = Row < 0 ? LastRow : 0;
    }
    if (!Refused) {
      const auto Day = Trunc(FCols->Items(Col)->SchedDate());
      const auto StartDay = Trunc(A->StartDate());
      Refused = Day < StartDay || (Day == StartDay && Row < TimeToRow(A->StartTime()));
    }
  }
  if (Refused) {
    FireKeyGesture(kgsEdge, A);
    return false;
  }
  FDragCoord = KeyCoord(Col, Row);
  FKeyMoved = true;
  ColInView(Col);
  RowInView(Row);
  Invalidate();
  ShowKeyGestureHint();
  FireKeyGesture(kgsStep, A);
  return true;
}

void TKIRVADays::EndKeyGesture() {
  if (FKeyGesture == agsNormal) return;
  FKeyGesture = agsNormal;
  FKeyAppt = nullptr;
  FKeySourceName.clear();
  FHint->ReleaseHandle();
  Invalidate();
}

void TKIRVADays::CancelKeyGesture() {
  if (FKeyGesture == agsNormal) return;
  TKIRVAAppt* A = FKeyAppt.Get();
  EndKeyGesture();
  FireKeyGesture(kgsCancel, A);
}

void TKIRVADays::DropKeyGesture(bool Share) {
  if (FKeyGesture == agsNormal) return;
  if (!KeyGestureValid()) {
    CancelKeyGesture();
    return;
  }
  const TKIRVADaysState What = FKeyGesture;
  const bool Moved = FKeyMoved;
  const TKIRVADaysCoord Target = FDragCoord;
  TKIRVAAppt* A = FKeyAppt.Get();
  TLiveRef<TKIRVAAppt> Live(A);
  TKIRVASched* SourceSched = FDragStart.Sched;
  // The gesture is over before the drop's handlers run: a dialog they open, or a refusal
  // they raise, finds the view in its normal state.
  EndKeyGesture();
  if (Moved && What == agsMoveAppt) {
    TDragInfo DI;
    DI.Source = this;
    DI.Schedule = SourceSched;
    DI.Appt = A;
    if (Share) DI.Shift.Include(ssCtrl);
    DropApptAt(&DI, Target);
  } else if (Moved) {
    SizeApptToDragCoord();
  }
  A = Live.Get();
  if (!A) return;
  // The appointment stays selected, its first cell where it landed focused.
  const int Col = Target.Col;
  if (What == agsMoveAppt && Col >= 0 && Col < FCols->Count() && FCols->Items(Col)->Schedule() &&
      FCols->Items(Col)->Schedule()->ApptByID(A->ID())) {
    SelApptCell(A, Col);
  }
  FireKeyGesture(kgsDrop, A);
}

bool TKIRVADays::KeyGestureSpan(TDateTime& Start, TDateTime& End, std::string& SchedName) {
  if (!KeyGestureValid()) return false;
  TKIRVAAppt* A = FKeyAppt.Get();
  if (FKeyGesture == agsMoveAppt) {
    if (FKeyMoved) {
      CalcMoveStartEnd(A, FDragCoord, false, false, Start, End);
    } else {
      Start = A->StartDateTime();
      End = A->EndDateTime();
    }
    SchedName = FCols->Items(FDragCoord.Col)->SchedName();
  } else {
    Start = A->StartDateTime();
    End = A->EndDateTime();
    if (FKeyMoved) CalcSizeEndTime(A, End);
    SchedName = FKeySourceName;
  }
  return true;
}

void TKIRVADays::FireKeyGesture(TKeyGestureStep Step, TKIRVAAppt* Appt) {
  if (OnKeyGesture) OnKeyGesture(this, Step, Appt);
}

void TKIRVADays::ShowKeyGestureHint() {
  if (!FOptions.Contains(agoShowApptHints)) return;
  TDateTime Start = 0, End = 0;
  std::string Name;
  TRect Last;
  // Shown afresh at each step, as the mouse's feedback does: a hint moved while it shows
  // keeps its old text.
  FHint->ReleaseHandle();
  if (!KeyGestureSpan(Start, End, Name) || !OutlineSpan(nullptr, Name, Start, End, Last)) return;
  if (FKeyGesture == agsMoveAppt)
    FHint->StartEndHint(DayOf(Start), DayOf(End), Frac(Start), Frac(End), Last.Right + 2,
                        Last.Top + 2, true);
  else
    FHint->StartEndHint(DayOf(Start), DayOf(End), Frac(Start), Frac(End), Last.Left + 2,
                        Last.Bottom + 2, true);
}

void TKIRVADays::PaintKeyGesture(TCanvas* Canvas) {
  TDateTime Start = 0, End = 0;
  std::string Name;
  if (!KeyGestureSpan(Start, End, Name)) return;
  TPen Saved;
  Saved.Assign(Canvas->Pen());
  const bool Clipped = Canvas->HasClip();
  const TRect OldClip = Canvas->ClipRect();
  TryFinally(
      [&] {
        // Over the data area only, two pixels wide so that it reads at a glance; inverted,
        // so that it shows on any colour.
        Canvas->IntersectClipRect(GetDataAreaRect());
        TPen* P = Canvas->Pen();
        P->SetStyle(psSolid);
        P->SetMode(pmNotXor);
        P->SetWidth(1);
        TRect Last;
        OutlineSpan(Canvas, Name, Start, End, Last);
        OutlineSpan(Canvas, Name, Start, End, Last, 1);
      },
      [&] {
        Canvas->Pen()->Assign(&Saved);
        if (Clipped)
          Canvas->SetClipRect(OldClip);
        else
          Canvas->ResetClip();
      });
}

bool TKIRVADays::KeyGestureKey(TKey Key, TShiftState Shift) {
  if (FKeyGesture != agsNormal) {
    switch (Key) {
      case VK_UP:
        StepKeyGesture(0, -1);
        break;
      case VK_DOWN:
        StepKeyGesture(0, 1);
        break;
      case VK_LEFT:
        StepKeyGesture(-1, 0);
        break;
      case VK_RIGHT:
        StepKeyGesture(1, 0);
        break;
      case VK_RETURN:
        DropKeyGesture(Shift.Contains(ssCtrl));
        break;
      case VK_ESCAPE:
        CancelKeyGesture();
        break;
      default:
        break;  // held: no key of the table acts in the middle of the gesture
    }
    return true;
  }
  if (!FKeyGestures || Shift != TShiftState{ssCtrl}) return false;
  if (Key == TKey('M')) return BeginKeyGesture(agsMoveAppt);
  if (Key == TKey('R')) return BeginKeyGesture(agsSizeAppt);
  return false;
}

}  // namespace kirva
