// The month view: properties, the schedules it holds, its entries, painting, keys, mouse,
// and moving or copying appointments between days.

#include "KRVADays/Month.h"

#include <algorithm>
#include <cmath>

#include "Framework/Forms.h"
#include "KRVADays/DaysTypes.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

namespace {
// Rounds down rather than towards zero, so 45000.75 gives 45000 and -0.25 gives -1. Days are
// compared with == and subtracted from each other below, so a value that may carry a time of day
// passes through here first.
TDate WholeDay(TDateTime Value) { return std::floor(Value); }

// Date moved by Months calendar months, its day kept where the month has it, else the
// month's last day.
TDate AddMonths(TDate Date, int Months) {
  int Y = 0, M = 0, D = 0;
  DecodeDate(Date, Y, M, D);
  // Months are counted from year 0 with January as 0, so the division carries or borrows the year.
  // 31 March 2024 moved by -1 gives 2024 * 12 + 2 - 1 = 24289, which is year 2024, month 2; the
  // day is then cut from 31 to 29.
  int Index = Y * 12 + (M - 1) + Months;
  Y = Index / 12;
  M = Index % 12 + 1;
  return EncodeDate(Y, M, std::min(D, DaysInAMonth(Y, M)));
}
}  // namespace

TKIRVAMonth::TKIRVAMonth(TComponent* AOwner) : TKIRVAControl(AOwner) {
  SetControlStyle(ControlStyle() +
                  TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  FDate = WholeDay(kirva::Date());
  // Sized once for the view's whole life; BuildEntries and Paint index the cells without a check
  // of their own.
  FCells.resize(MonthGridDays);
  SetBounds(Left(), Top(), 700, 500);
}

TKIRVAMonth::~TKIRVAMonth() {
  // ConnectSchedules returns on csDestroying, so nothing reached from the SetServer call below
  // takes schedules again.
  Destroying();
  // The schedules go while the entries' owner is still a month view.
  SetServer(nullptr);
  FSelAppt = nullptr;
}

// ---- what is shown -------------------------------------------------------------------------

TDate TKIRVAMonth::FirstShownDay() const { return MonthGridStart(FDate, FFirstDayOfWeek); }

void TKIRVAMonth::SetDate(TDate Value) {
  Value = WholeDay(Value);
  if (Value == FDate) return;
  // Must be read before FDate changes. A new day within the same grid only needs a repaint;
  // schedules and entries are renewed only when the first shown day differs.
  const TDate OldFirst = FirstShownDay();
  FDate = Value;
  if (FirstShownDay() != OldFirst) {
    ConnectSchedules();
    EntriesChanged();
  }
  Invalidate();
  if (OnDateChanged) OnDateChanged(this);
}

void TKIRVAMonth::SetFirstDayOfWeek(int Value) {
  // Thrown before anything changes. The range is that of IsoDayOfWeek, 1 for Monday to 7 for
  // Sunday, which KeyDown subtracts this value from.
  if (Value < 1 || Value > 7) throw EKIRVADaysError("First day of the week must be 1 to 7");
  if (Value == FFirstDayOfWeek) return;
  FFirstDayOfWeek = Value;
  ConnectSchedules();
  EntriesChanged();
  Invalidate();
}

// Empty names are dropped, and of names differing only in case the first spelling stays: "Ann",
// "", "ann", "Bob" becomes "Ann", "Bob". The order is kept and matters, as SourceScheduleOf takes
// the first match. The comparison with the old list is exact, so a new order or a change of case
// alone counts as a change.
void TKIRVAMonth::SetResources(const std::vector<std::string>& Value) {
  std::vector<std::string> Unique;
  for (const std::string& N : Value) {
    if (N.empty()) continue;
    if (std::none_of(Unique.begin(), Unique.end(), [&](const std::string& S) { return SameText(S, N); }))
      Unique.push_back(N);
  }
  if (Unique == FResources) return;
  FResources = std::move(Unique);
  ConnectSchedules();
  EntriesChanged();
  Invalidate();
}

TColor TKIRVAMonth::ScheduleColor(const std::string& Name) const {
  auto It = FScheduleColors.find(TextKey(Name));
  return It == FScheduleColors.end() ? clDefault : It->second;
}

void TKIRVAMonth::SetScheduleColor(const std::string& Name, TColor Value) {
  // clDefault stands for "no colour of its own": storing it removes the name, and ScheduleColor
  // then answers clDefault for the missing key.
  if (Value == clDefault) {
    FScheduleColors.erase(TextKey(Name));
  } else {
    FScheduleColors[TextKey(Name)] = Value;
  }
  // The colours are worked out while the entries are built, so a repaint without this would rely
  // on lists made with the old colour.
  EntriesChanged();
  Invalidate();
}

void TKIRVAMonth::SetSystemColors(bool Value) {
  if (Value == FSystemColors) return;
  FSystemColors = Value;
  Invalidate();
}

void TKIRVAMonth::SetSelAppt(TKIRVAAppt* Value) {
  if (Value == FSelAppt) return;
  FSelAppt = Value;
  Invalidate();
  // Fired last, when the new selection can already be read. A handler may destroy the view, so
  // callers that go on afterwards hold a TLiveRef.
  if (OnSelectAppt) OnSelectAppt(this);
}

void TKIRVAMonth::SetTimeFormat(const std::string& Value) { TKIRVAControl::SetTimeFormat(Value); }

// ---- the schedules held ------------------------------------------------------------------

void TKIRVAMonth::ConnectSchedules() {
  // Loading can run handlers that change the date or the resources and so lead back here; the flag
  // makes such a nested call return at once.
  if (FConnecting || !Server() || ComponentState().Contains(csDestroying)) return;
  TScopedValue<bool> Guard(FConnecting, true);
  const TDate First = FirstShownDay();
  // A held schedule is wanted if its day lies in the grid, both ends included, and its name
  // matches a resource without regard to case.
  const auto Wanted = [&](const TKIRVASched* S) {
    const TDate D = WholeDay(S->SchedDate());
    if (D < First || D > First + (MonthGridDays - 1)) return false;
    return std::any_of(FResources.begin(), FResources.end(),
                       [&](const std::string& N) { return SameText(N, S->SchedName()); });
  };
  // Let go of what the grid no longer shows first, so that a cache with a buffer limit
  // can free it for the month that comes.
  for (int I = ScheduleCount() - 1; I >= 0; --I) {
    // Counting down keeps the indexes still to come in place when one schedule goes; this check
    // covers a release that shortens the list by more than one.
    if (I >= ScheduleCount()) continue;
    TKIRVASched* S = GetSchedule(I);
    if (!Wanted(S)) ReleaseSchedule(S->SchedName(), S->SchedDate());
  }
  // Only what is not held yet is asked for, day by day, each resource of a day together.
  TDate NewFirst = 0, NewLast = -1;
  // NewLast below NewFirst means nothing is missing so far. Days are visited in order, so the
  // first gap sets the start and each later one moves the end: gaps in cells 3 and 10 give First +
  // 3 to First + 10, including the days between.
  for (int Cell = 0; Cell < MonthGridDays; ++Cell)
    for (const std::string& Name : FResources)
      if (!FindSchedule(Name, First + Cell)) {
        if (NewLast < NewFirst) NewFirst = First + Cell;
        NewLast = First + Cell;
      }
  // With nothing missing, neither OnBeginLoad nor OnEndLoad fires.
  if (NewLast < NewFirst) return;
  TLiveRef<TKIRVAMonth> Self(this);
  // A copy, since a handler may replace FResources during the loop; it also serves to notice that
  // this happened.
  const std::vector<std::string> Names = FResources;
  if (OnBeginLoad) OnBeginLoad(this, Names, NewFirst, NewLast);
  // The second part runs after an early return or an exception too, so a begun load is also
  // reported as ended, provided the view still exists.
  TryFinally(
      [&] {
        for (TDate Day = NewFirst; Day <= NewLast; Day += 1)
          for (const std::string& Name : Names) {
            if (!Self.Get()) return;
            // A handler reached through loading may change what is shown.
            if (FirstShownDay() != First || FResources != Names) return;
            RetrieveSchedule(Name, Day);
          }
      },
      [&] {
        if (Self.Get() && OnEndLoad) OnEndLoad(this);
      });
}

void TKIRVAMonth::SetServer(TKIRVAServer* Value) {
  if (Value == Server()) return;
  // The appointments are the old server's: it may free them once the view has left, when
  // the view hears of it no more.
  FPressAppt = FDragAppt = nullptr;
  // Done while the old server is still set, so an OnSelectAppt handler runs before the view leaves
  // it.
  if (FSelAppt) SetSelAppt(nullptr);
  TKIRVAControl::SetServer(Value);
  // The cells still point at appointments of the old server and must not be read again before a
  // rebuild.
  EntriesChanged();
  if (Value && !ComponentState().Contains(csDestroying)) ConnectSchedules();
  Invalidate();
}

void TKIRVAMonth::RefreshControl() {
  EntriesChanged();
  TKIRVAControl::RefreshControl();
}

void TKIRVAMonth::CNRequestRefresh(TCNRequestRefresh& Message) {
  EntriesChanged();
  TKIRVAControl::CNRequestRefresh(Message);
}

void TKIRVAMonth::ReqSchedNotification(TKIRVASched* Schedule) {
  TKIRVAControl::ReqSchedNotification(Schedule);
  EntriesChanged();
}

void TKIRVAMonth::RelSchedNotification(TKIRVASched* Schedule) {
  TKIRVAControl::RelSchedNotification(Schedule);
  EntriesChanged();
  Invalidate();
}

// Clears each pointer the view keeps to the dying appointment before the base class goes on:
// press, drag, drag information and selection. The cells hold such pointers as well, hence the
// rebuild.
void TKIRVAMonth::DestroyApptNotification(TKIRVAAppt* Appt) {
  if (Appt) {
    if (Appt == FPressAppt) FPressAppt = nullptr;
    if (Appt == FDragAppt) FDragAppt = nullptr;
    // DragOver and DragDrop test this pointer, so a drag under way is refused from here on.
    if (TDragInfo* DI = DragInfo(); DI && DI->Appt == Appt) DI->Appt = nullptr;
    if (Appt == FSelAppt) SetSelAppt(nullptr);
    EntriesChanged();
    Invalidate();
  }
  TKIRVAControl::DestroyApptNotification(Appt);
}

// ---- entries -------------------------------------------------------------------------------

void TKIRVAMonth::EntriesChanged() {
  // Only marks the lists as stale; the next CellEntries or Paint rebuilds them, so several changes
  // in a row cost one build. Asking for a repaint is left to the caller.
  FEntriesValid = false;
}

// The colour set for the entry's resource comes first, and OnScheduleColor may then replace it.
// The result stays clDefault when neither gives one.
TColor TKIRVAMonth::EntryColorOf(const TKIRVAAppt* Appt, const TKIRVASched* Schedule) {
  const std::string Name = MonthEntryResource(Appt, Schedule, FResources);
  TColor C = ScheduleColor(Name);
  if (OnScheduleColor) OnScheduleColor(this, Name, C);
  return C;
}

void TKIRVAMonth::BuildEntries() {
  // Set before the work, not after it: if an OnScheduleColor handler changes something meanwhile,
  // EntriesChanged clears the flag again and the next CellEntries builds anew. Set at the end, it
  // would hide that change.
  FEntriesValid = true;
  const TDate First = FirstShownDay();
  const auto ScheduleOf = [this](const std::string& Name, TDate Day) {
    return FindSchedule(Name, Day);
  };
  const auto ColorOf = [this](const TKIRVAAppt* A, const TKIRVASched* S) {
    return EntryColorOf(A, S);
  };
  for (int Cell = 0; Cell < MonthGridDays; ++Cell)
    FCells[static_cast<std::size_t>(Cell)] =
        CollectDayEntries(First + Cell, FResources, ScheduleOf, ColorOf);
}

// The reference points into FCells, whose lists are replaced by the next build, so it must not be
// kept across calls that can change the view. Cells outside the grid give a shared empty list.
const std::vector<TMonthEntry>& TKIRVAMonth::CellEntries(int Cell) {
  static const std::vector<TMonthEntry> None;
  if (Cell < 0 || Cell >= MonthGridDays) return None;
  if (!FEntriesValid) BuildEntries();
  return FCells[static_cast<std::size_t>(Cell)];
}

// Returns a copy, which outlives a rebuild; a day outside the grid gives an empty list.
std::vector<TMonthEntry> TKIRVAMonth::DayEntries(TDate Date) {
  const int Cell = Layout().CellOf(Date);
  if (Cell < 0) return {};
  return CellEntries(Cell);
}

// Prefers the first shown resource the appointment belongs to whose schedule is held for its start
// day. With resources Bob, Ann and an appointment of both, that is Bob's. Failing that, the first
// connection that exists is taken, and nullptr if there is none.
TKIRVASched* TKIRVAMonth::SourceScheduleOf(TKIRVAAppt* Appt) const {
  if (!Appt) return nullptr;
  const TDate Day = WholeDay(Appt->StartDateTime());
  for (const std::string& N : FResources)
    if (Appt->IndexOfSchedule(N) >= 0)
      if (TKIRVASched* S = FindSchedule(N, Day)) return S;
  for (int I = 0; I < Appt->ConnectionCount(); ++I)
    if (TKIRVASched* S = Appt->GetConnection(I)) return S;
  return nullptr;
}

// ---- geometry and painting ---------------------------------------------------------------

int TKIRVAMonth::LineHeight() const {
  // Measures on a canvas of its own, because hit tests need the height outside painting too.
  TCanvas Measure;
  Measure.Font()->Assign(Font());
  return Measure.TextHeight("Ag") + 2;
}

// Computed afresh on each call from the client area, first day and font, so painting and hit
// testing cannot disagree after a resize. A text height of 14 gives a line of 16, and 20, 16 and
// 16 as the last three arguments.
TMonthGridLayout TKIRVAMonth::Layout() const {
  const int Line = LineHeight();
  return TMonthGridLayout(ClientRect(), FirstShownDay(), Line + 4, Line, Line);
}

TMonthHit TKIRVAMonth::HitTest(int X, int Y) {
  return Layout().HitTest(Point(X, Y), [this](int Cell) {
    return static_cast<int>(CellEntries(Cell).size());
  });
}

TMonthGridStyle TKIRVAMonth::PaintStyle() const {
  // Works on a copy, so the system colours never overwrite the program's own style and switching
  // them off brings it back. Without them the background still comes from the control's Color, not
  // from FStyle.
  TMonthGridStyle S = FStyle;
  S.Font = Font();
  if (FSystemColors) {
    S.Background = clWindow;
    S.TitleText = clWindowText;
    S.EntryText = clWindowText;
    S.OtherMonthBackground = clBtnFace;
    S.OtherMonthText = clGrayText;
    S.WeekdayBackground = clBtnFace;
    S.WeekdayText = clBtnText;
    S.GridLine = clBtnShadow;
    S.SelectedEntryBackground = clHighlight;
    S.SelectedEntryText = clHighlightText;
    S.FocusFrame = clHighlight;
  } else {
    S.Background = Color();
  }
  return S;
}

void TKIRVAMonth::Paint() {
  TCanvas* C = Canvas();
  const TRect Client = ClientRect();
  if (IsRectEmpty(Client)) return;
  C->Font()->SetPixelsPerInch(CurrentPPI());
  // Rebuilt on each paint even when the lists are marked valid, so OnScheduleColor is asked again
  // every time.
  BuildEntries();
  TMonthGridState State;
  State.Month = FDate;
  State.Today = WholeDay(kirva::Date());
  State.Selected = FDate;
  State.Focused = Focused();
  State.SelAppt = FSelAppt;
  State.TimeFormat = TimeFormat();
  // Reads FCells directly instead of through CellEntries, which could rebuild the lists while the
  // painter still holds references to them.
  State.EntriesOf = [this](int Cell) -> const std::vector<TMonthEntry>& {
    return FCells[static_cast<std::size_t>(Cell)];
  };
  const TMonthGridLayout L = Layout();
  FLastPaint = PaintMonthGrid(C, L, PaintStyle(), State);
  if (FDropCell >= 0) {
    // Where a dragged entry would land.
    TRect R = L.CellRect(FDropCell);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clHighlight);
    C->FrameRect(R);
    // A second frame one pixel further in makes the mark two pixels thick.
    R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    C->FrameRect(R);
  }
}

void TKIRVAMonth::Resize() {
  TKIRVAControl::Resize();
  Invalidate();
}

void TKIRVAMonth::FontChanged() {
  TKIRVAControl::FontChanged();
  Invalidate();
}

void TKIRVAMonth::DoEnter() {
  TKIRVAControl::DoEnter();
  // The focus is part of what Paint draws, so gaining it needs a repaint, as does losing it in
  // DoExit.
  Invalidate();
}

void TKIRVAMonth::DoExit() {
  TKIRVAControl::DoExit();
  Invalidate();
}

// ---- keys ----------------------------------------------------------------------------------

void TKIRVAMonth::KeyDown(TKey& Key, TShiftState Shift) {
  // The base class comes first and gets Key by reference; if it sets Key to 0, the switch falls
  // through to default and nothing moves.
  TKIRVAControl::KeyDown(Key, Shift);
  const bool Ctrl = Shift.Contains(ssCtrl);
  TDate To = FDate;
  switch (Key) {
    case VK_LEFT: To -= 1; break;
    case VK_RIGHT: To += 1; break;
    case VK_UP: To -= 7; break;
    case VK_DOWN: To += 7; break;
    // AddMonths shortens the day where needed: a year on from 29 February 2024 is 28 February
    // 2025.
    case VK_PRIOR: To = AddMonths(FDate, Ctrl ? -12 : -1); break;
    case VK_NEXT: To = AddMonths(FDate, Ctrl ? 12 : 1); break;
    case VK_HOME:
      if (Ctrl) {
        int Y = 0, M = 0, D = 0;
        DecodeDate(FDate, Y, M, D);
        To = EncodeDate(Y, M, 1);
      } else {
        // Steps back to the start of the week. Adding 7 keeps the remainder from going negative:
        // for a Wednesday (3) in weeks starting on Sunday (7), (3 - 7 + 7) % 7 = 3 days back.
        To = FDate - (IsoDayOfWeek(FDate) - FFirstDayOfWeek + 7) % 7;
      }
      break;
    case VK_END:
      if (Ctrl) {
        int Y = 0, M = 0, D = 0;
        DecodeDate(FDate, Y, M, D);
        To = EncodeDate(Y, M, DaysInAMonth(Y, M));
      } else {
        To = FDate - (IsoDayOfWeek(FDate) - FFirstDayOfWeek + 7) % 7 + 6;
      }
      break;
    case VK_RETURN:
      Key = 0;
      if (OnOpenDay) OnOpenDay(this, FDate);
      return;
    default:
      return;
  }
  Key = 0;
  // The selection belongs to the day being left. A key that leads to the same day, such as
  // Ctrl+End on the last of the month, keeps it but is still consumed.
  if (To != FDate) SetSelAppt(nullptr);
  SetDate(To);
}

// ---- mouse ---------------------------------------------------------------------------------

void TKIRVAMonth::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TKIRVAControl::MouseDown(Button, Shift, X, Y);
  if (!Enabled()) return;
  if (CanFocus()) SetFocus();
  // The first press of a double click has already selected the entry and the day; DblClick does
  // the rest.
  if (Shift.Contains(ssDouble)) return;
  const TMonthHit Hit = HitTest(X, Y);
  if (Hit.Cell < 0) return;
  TKIRVAAppt* A = nullptr;
  if (Hit.Kind == mhEntry) A = CellEntries(Hit.Cell)[static_cast<std::size_t>(Hit.Entry)].Appt;
  // OnSelectAppt and OnDateChanged run inside the next calls and may destroy the view, so each
  // call is followed by a check before members are used.
  TLiveRef<TKIRVAMonth> Self(this);
  SetSelAppt(A);
  if (!Self.Get()) return;
  SetDate(Hit.Date);
  if (!Self.Get()) return;
  // Other buttons select the entry and the day too, but neither open anything nor start a drag.
  if (Button != mbLeft) return;
  if (Hit.Kind == mhMore) {
    if (OnMoreClick) {
      OnMoreClick(this, Hit.Date);
    } else if (OnOpenDay) {
      OnOpenDay(this, Hit.Date);
    }
    return;
  }
  if (A) {
    // Must be set before BeginDrag, as DoStartDrag reads it. Passing false lets the drag begin
    // only once the mouse has moved, so a plain click stays a click.
    FDragAppt = A;
    BeginDrag(false);
  }
}

void TKIRVAMonth::MouseMove(TShiftState Shift, int X, int Y) {
  TKIRVAControl::MouseMove(Shift, X, Y);
}

void TKIRVAMonth::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TKIRVAControl::MouseUp(Button, Shift, X, Y);
}

void TKIRVAMonth::DblClick() {
  TKIRVAControl::DblClick();
  // Opens FDate, which the first press has set to the clicked day.
  if (OnOpenDay) OnOpenDay(this, FDate);
}

// ---- drag and drop ---------------------------------------------------------------------------

void TKIRVAMonth::DoStartDrag(TDragObject*& DragObject) {
  TKIRVAControl::DoStartDrag(DragObject);
  if (TDragInfo* DI = DragInfo()) {
    // The selection stands in when the drag was not begun by a press on an entry.
    DI->Appt = FDragAppt ? FDragAppt : FSelAppt;
    DI->Schedule = SourceScheduleOf(DI->Appt);
  }
}

void TKIRVAMonth::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TKIRVAControl::DragOver(Source, X, Y, State, Accept);
  auto* From = dynamic_cast<TKIRVAControl*>(Source);
  // DI is null whenever the source is not a TKIRVAControl, so testing DI first also covers the
  // uses of From below.
  const TDragInfo* DI = From ? From->DragInfo() : nullptr;
  const TMonthHit Hit = HitTest(X, Y);
  // An appointment lives on one server: a view of another cannot take it.
  Accept = DI && DI->Appt && Server() && From->Server() == Server() &&
           DI->Appt->Server() == Server() && Hit.Cell >= 0;
  // Leaving the view removes the mark even though the last point was acceptable.
  const int Cell = Accept && State != dsDragLeave ? Hit.Cell : -1;
  // Repaints only when the marked cell changes, not on every mouse move.
  if (Cell != FDropCell) {
    FDropCell = Cell;
    Invalidate();
  }
}

void TKIRVAMonth::DragDrop(TObject* Source, int X, int Y) {
  TKIRVAControl::DragDrop(Source, X, Y);
  // Cleared before the early returns below, so the mark does not outlive a refused drop.
  FDropCell = -1;
  Invalidate();
  auto* From = dynamic_cast<TKIRVAControl*>(Source);
  const TDragInfo* DI = From ? From->DragInfo() : nullptr;
  if (!DI || !DI->Appt || !Server() || From->Server() != Server()) return;
  const TMonthHit Hit = HitTest(X, Y);
  if (Hit.Cell < 0) return;
  TKIRVAAppt* Copy = nullptr;
  TLiveRef<TKIRVAMonth> Self(this);
  MoveApptToDay(DI->Appt, Hit.Date, DI->Shift.Contains(ssCtrl), &Copy);
  if (!Self.Get()) return;
  // The target day becomes the current one even when MoveApptToDay did nothing; a copy is selected
  // afterwards.
  SetDate(Hit.Date);
  if (Copy) SetSelAppt(Copy);
}

void TKIRVAMonth::DoEndDrag(TObject* Target, int X, int Y) {
  FDragAppt = nullptr;
  if (FDropCell >= 0) {
    FDropCell = -1;
    Invalidate();
  }
  TKIRVAControl::DoEndDrag(Target, X, Y);
}

// Returns true only when the appointment was moved or a copy was made; an error from the store is
// passed on to the caller. The shift is in whole days: a start of 45000.375 dropped on 45003 moves
// start and end by 3, so the duration stays the same.
bool TKIRVAMonth::MoveApptToDay(TKIRVAAppt* Appt, TDate Date, bool Copy, TKIRVAAppt** NewAppt) {
  // Reset first, so the caller finds nullptr on each path that makes no copy.
  if (NewAppt) *NewAppt = nullptr;
  TKIRVAServer* S = Server();
  if (!Appt || !S || Appt->Server() != S || Appt->IsDestroying()) return false;
  Date = WholeDay(Date);
  const TDateTime OldStart = Appt->StartDateTime(), OldEnd = Appt->EndDateTime();
  const TDate Shift = Date - WholeDay(OldStart);
  // A move to the same day has nothing to do, while a copy on the same day is allowed.
  if (Shift == 0 && !Copy) return false;
  const TDateTime NewStart = OldStart + Shift, NewEnd = OldEnd + Shift;
  bool Confirm = true;
  TLiveRef<TKIRVAAppt> Live(Appt);
  if (OnDropAppt) OnDropAppt(this, Appt, NewStart, NewEnd, Copy, Confirm);
  // The handler may refuse the drop or destroy the appointment; nothing has been changed at this
  // point.
  if (!Confirm || !Live.Get()) return false;
  // Whole days keep the times of day exactly: only the date parts move.
  const TDateTime SD = Appt->StartDate() + Shift, ST = Appt->StartTime();
  const TDateTime ED = Appt->EndDate() + Shift, ET = Appt->EndTime();
  if (!Copy) {
    Appt->SetStartEnd(SD, ST, ED, ET);
    if (!Live.Get()) return false;
    try {
      S->dbPostAppt(Appt);
    } catch (...) {
      // A store that refuses the move leaves the appointment where it was.
      if (Live.Get()) {
        try {
          // An error while putting the old times back is swallowed, so that the store's own error
          // is the one rethrown below.
          Appt->SetStartEnd(WholeDay(OldStart), Frac(OldStart), WholeDay(OldEnd), Frac(OldEnd));
        } catch (...) {
        }
        S->RefreshConnections(Appt);
      }
      throw;
    }
    if (Live.Get()) S->RefreshConnections(Appt);
    return true;
  }

  // A copy: the times and texts first, then the resources, whose adding posts it once,
  // already on its new day.
  std::vector<std::string> Names;
  // Gathered before the copy exists, so the loop that adds them does not read the original again.
  for (int I = 0; I < Appt->ScheduleCount(); ++I) Names.push_back(Appt->GetSchedule(I));
  TKIRVAAppt* N = nullptr;
  bool Created = false;
  S->RequestAppt("", N, Created);
  TLiveRef<TKIRVAAppt> LiveCopy(N);
  try {
    N->SetStartEnd(SD, ST, ED, ET);
    N->SetDescription(Appt->Description());
    N->SetAllDay(Appt->AllDay());
    N->SetAlarmEnabled(Appt->AlarmEnabled());
    N->SetAlarmAdvance(Appt->AlarmAdvance());
    N->SetColor(Appt->Color());
    N->SetBarColor(Appt->BarColor());
    N->SetData(Appt->Data());
    N->CustomImageMap()->Assign(Appt->CustomImageMap());
    for (const std::string& Name : Names) {
      // Adding a resource can run outside code that destroys the copy, hence the check on each
      // turn.
      if (!LiveCopy.Get()) return false;
      N->AddSchedule(Name);
    }
  } catch (...) {
    // Nothing is left of a copy the store refused.
    if (LiveCopy.Get()) {
      try {
        // Takes the resources off the half-made copy; a failure here is swallowed so that the
        // first error reaches the caller.
        N->InternalClearSchedules();
      } catch (...) {
      }
    }
    throw;
  }
  if (!LiveCopy.Get()) return false;
  S->RefreshConnections(N);
  // Handed out only once the copy is complete and its connections are refreshed.
  if (NewAppt) *NewAppt = N;
  // The event names both appointments, so it is skipped if the original has gone in the meantime.
  if (OnApptCopied && Live.Get()) OnApptCopied(this, Appt, N);
  return true;
}

}  // namespace kirva
