/*
 * Turns the day view into a flat list of children that a screen reader can walk, and tells the
 * reader what changed. Build lays the list out from the view's present state, and the query
 * methods call it before they read, so the work is done only after Changed has marked the list
 * stale. Invalidate starts the other path: Changed posts one Announce, which compares the new list
 * with the one last told, child by child through their keys. Requests from the reader come back
 * through DoAction, which posts them to the view, and FocusChild, which acts at once.
 */
#include "KRVADays/DaysAccess.h"

#include <algorithm>

#include "Framework/Forms.h"
#include "KRVADays/Days.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

namespace {

// Keys: the kind in the top byte, then where the child is.
constexpr std::uint64_t ColHdrKind = 1ull << 56;
constexpr std::uint64_t RowHdrKind = 2ull << 56;
constexpr std::uint64_t CellKind = 3ull << 56;
constexpr std::uint64_t ApptKind = 4ull << 56;
// The place an appointment moved or sized by keys would go.
constexpr std::uint64_t GestureKey = (5ull << 56) | 1;
constexpr std::uint64_t MarkerKind = 5ull << 56;
constexpr std::uint64_t NowLineKind = 6ull << 56;

// The grid's own row and column go into the key, not the place on screen, so a cell keeps its key
// when the view scrolls. Row 2, column 3 gives 0x0300000020000003: the kind, then the row from bit
// 28 up, then the column.
std::uint64_t CellKey(int Row, int Col) {
  return CellKind | (static_cast<std::uint64_t>(Row) << 28) | static_cast<std::uint32_t>(Col);
}

// A description read as one line.
std::string OneLine(const std::string& Text) {
  // A run of line breaks becomes one space and breaks at the start vanish: "\r\nCall\r\nBob\n"
  // gives "Call Bob". Spaces already in the text stay, except those at the end, so a text of
  // nothing but breaks and spaces comes back empty, which Build relies on to choose a substitute
  // name.
  std::string Out;
  Out.reserve(Text.size());
  for (char C : Text) {
    if (C == '\r' || C == '\n') {
      if (!Out.empty() && Out.back() != ' ') Out += ' ';
      continue;
    }
    Out += C;
  }
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

TRect Intersection(const TRect& A, const TRect& B) {
  TRect R;
  // Without an overlap the result is the default rectangle, which Build then finds empty and marks
  // as offscreen.
  if (!IntersectRect(R, A, B)) return TRect{};
  return R;
}

}  // namespace

// ---- the view's side ----------------------------------------------------------------------

TAccessible* TKIRVADays::Accessible() {
  // No description is made or handed out once destruction has begun, so callers have to expect
  // null.
  if (ComponentState().Contains(csDestroying)) return nullptr;
  if (!FAccessible) {
    // Made at the first request, so a view that nobody reads pays nothing for it. The pointer is
    // set before Baseline runs, because Baseline lays out the whole view and may call the
    // OnAccessibleText handler; a handler that asks for Accessible gets this object and does not
    // start a second one.
    FAccessible = std::make_unique<TKIRVADaysAccessible>(*this);
    FAccessible->Baseline();
  }
  return FAccessible.get();
}

void TKIRVADays::Invalidate() {
  BandChanged();
  TKIRVAControl::Invalidate();
  // Changed only marks and posts, so a repaint stays cheap however many children there are.
  if (FAccessible && !ComponentState().Contains(csDestroying)) FAccessible->Changed();
}

// ---- the description ----------------------------------------------------------------------

TKIRVADaysAccessible::TKIRVADaysAccessible(TKIRVADays& Days) : FDays(Days) {}

std::string TKIRVADaysAccessible::Text(const std::string& English) const {
  std::string T = English;
  // The handler gets a copy it may replace; without a handler the English stands.
  if (FDays.OnAccessibleText) FDays.OnAccessibleText(&FDays, T);
  return T;
}

std::uint64_t TKIRVADaysAccessible::ApptKey(int Col, const std::string& ID) {
  // The same appointment shown in two columns is two children, hence the column in the map key.
  // The number is handed out once and found again at later layouts, so an unchanged appointment
  // compares equal in Announce even though its node was built anew.
  auto [It, New] = FApptKeys.try_emplace({Col, ID}, 0);
  if (New) It->second = ApptKind | FNextApptKey++;
  return It->second;
}

std::string TKIRVADaysAccessible::CellDescription(int Col, int Row) const {
  const TKIRVADaysCol* C = FDays.Cols()->Items(Col);
  if (!C->Connected()) return Text("free");
  std::string Names;
  // Count decides between names and "free", not the text: an appointment without a description
  // still makes the cell taken. Lanes without an appointment are skipped, so "Dentist" in lane 1
  // and "Call" in lane 3 read "Dentist; Call".
  int Count = 0;
  for (int M = 1; M <= C->MapColCount(Row); ++M) {  // lanes count from 1
    const TKIRVAAppt* A = C->MapLocation(M, Row);
    if (!A) continue;
    Names += (Count++ ? "; " : "") + OneLine(A->Description());
  }
  return Count ? Names : Text("free");
}

std::string TKIRVADaysAccessible::ApptDescription(const TKIRVAAppt& Appt, int Col) const {
  // The day is the column's, not the appointment's. Read in the column of the 5th, an appointment
  // from 22:00 on the 4th to 06:00 on the 5th has the date before its start and the bare time at
  // its end.
  const TDateTime Day = Trunc(FDays.Cols()->Items(Col)->SchedDate());
  const std::string TF = FDays.TimeFormat();
  // The time alone on the column's day, with the date on any other.
  auto When = [&](TDateTime Date, TDateTime Time) {
    const std::string T = FormatDateTime(TF, Time);
    if (Trunc(Date) == Day) return T;
    return FormatDateTime(FDays.DateFormat(), Date) + " " + T;
  };
  std::string D = When(Appt.StartDate(), Appt.StartTime()) + "\xE2\x80\x93" +
                  When(Appt.EndDate(), Appt.EndTime());
  // A bar of the all-day band is read by its days.
  if (FDays.ApptInBand(&Appt)) {
    // An all-day bar loses its times here; a timed bar keeps them. Either one gets its first and
    // last date after that if it spans more than one day.
    D = Appt.AllDay() ? Text("all day") : D;
    if (Trunc(Appt.StartDate()) != Trunc(Appt.EndDate()))
      D += ", " + FormatDateTime(FDays.DateFormat(), Appt.StartDate()) + "\xE2\x80\x93" +
           FormatDateTime(FDays.DateFormat(), Appt.EndDate());
  }
  for (int I = 0; I < Appt.ScheduleCount(); ++I) D += ", " + Appt.GetSchedule(I);
  if (Appt.AlarmEnabled()) D += ", " + Text("alarm");
  if (Appt.Shared()) D += ", " + Text("shared");
  return D;
}

void TKIRVADaysAccessible::Build() {
  if (!FDirty) return;
  // Cleared before the work, not after it: FocusedChild and CellIndex are called further down and
  // call Build themselves, and would otherwise start the layout again without end.
  FDirty = false;
  FNodes.clear();
  FIndex.clear();
  FAppts.clear();
  TKIRVADaysCols* Cols = FDays.Cols();
  FTopRow = std::max(FDays.TopRow(), 0);
  FLeftCol = std::max(FDays.LeftCol(), 0);
  // Cut to the columns that exist: with 7 columns, the left one being 5 and room for 3, FCols is
  // 2. The rows are cut the same way, so the loops below never ask for a column or row past the
  // end.
  FCols = Cols->Count() > 0 ? std::clamp(FDays.VisibleCols(), 0, Cols->Count() - FLeftCol) : 0;
  FRows = std::clamp(FDays.VisibleRows(), 0, FDays.RowCount() - FTopRow);
  const int FocusCol = FDays.FocusedCol(), FocusRow = FDays.FocusedRow();
  const std::string TF = FDays.TimeFormat();
  // Nodes enter the list through here alone, which keeps FIndex in step with the positions in
  // FNodes.
  auto Add = [this](TAccessibleNode N) {
    FIndex[N.Key] = static_cast<int>(FNodes.size());
    FNodes.push_back(std::move(N));
  };

  // The cells first, row by row, so that a cell's index is row x columns + column (what
  // the platforms' table readers assume); then the column and the row headers.
  const int Top = FDays.CalcGroupColHdrsHeight();
  // Formatted once for each row, then shared by the row's cells and its header.
  std::vector<std::string> Times(static_cast<std::size_t>(FRows));
  for (int R = 0; R < FRows; ++R)
    Times[static_cast<std::size_t>(R)] = FormatDateTime(TF, FDays.RowToTime(FTopRow + R));
  for (int R = 0; R < FRows; ++R) {
    const int Row = FTopRow + R;
    for (int C = 0; C < FCols; ++C) {
      const int Col = FLeftCol + C;
      TAccessibleNode N;
      N.Key = CellKey(Row, Col);
      N.Role = arCell;
      N.Name = Times[static_cast<std::size_t>(R)] + ", " + Cols->Items(Col)->Title();
      N.Description = CellDescription(Col, Row);
      N.Bounds = FDays.CellRect(Col, Row);
      // Row and Col in the node count from the first ones shown, while the key holds the grid's
      // own numbers. FocusChild adds FTopRow and FLeftCol to get back.
      N.Row = R;
      N.Col = C;
      N.States = {asFocusable, asSelectable};
      if (FDays.CellIsSelected(TPoint{Col, Row})) N.States.Include(asSelected);
      if (Col == FocusCol && Row == FocusRow) N.States.Include(asFocused);
      Add(std::move(N));
    }
  }
  for (int C = 0; C < FCols; ++C) {
    const int Col = FLeftCol + C;
    const TKIRVADaysCol* Column = Cols->Items(Col);
    TAccessibleNode N;
    N.Key = ColHdrKind | static_cast<std::uint32_t>(Col);
    N.Role = arColumnHeader;
    N.Name = Column->Title();
    N.Description = Column->GroupTitle();
    N.Bounds = FDays.CellRect(Col, -1);
    N.Col = C;
    if (FDays.ColIsSelected(Col)) N.States.Include(asSelected);
    Add(std::move(N));
  }
  for (int R = 0; R < FRows; ++R) {
    const int Row = FTopRow + R;
    TAccessibleNode H;
    H.Key = RowHdrKind | static_cast<std::uint32_t>(Row);
    H.Role = arRowHeader;
    H.Name = Times[static_cast<std::size_t>(R)];
    // Placed by the row's position on screen: with Top 40 and rows 20 high, the third row shown
    // spans 80 to 100.
    H.Bounds = TRect{0, Top + R * FDays.RowHeight(), FDays.RowHdrWidth(),
                     Top + (R + 1) * FDays.RowHeight()};
    H.Row = R;
    if (FDays.RowIsSelected(Row)) H.States.Include(asSelected);
    Add(std::move(H));
  }

  // Equals FRows x FCols + FCols + FRows: 10 rows and 5 columns put the first appointment at 65.
  // FocusedChild and DoAction count from here into FAppts.
  FFirstAppt = static_cast<int>(FNodes.size());
  // Appointments are clipped to the data area and bars to the band above it, so a half scrolled
  // one does not claim points on the headers.
  const TRect Data{FDays.RowHdrWidth(), Top, FDays.ClientWidth(), FDays.ClientHeight()};
  const TRect BandArea{FDays.RowHdrWidth(), Top - FDays.CalcBandHeight(), FDays.ClientWidth(), Top};
  const int LastRow = FTopRow + FRows - 1;
  for (int C = 0; C < FCols; ++C) {
    const int Col = FLeftCol + C;
    TKIRVADaysCol* Column = Cols->Items(Col);
    TKIRVASched* Sched = Column->Schedule();
    if (!Sched) continue;
    const TDateTime Day = Trunc(Column->SchedDate());
    for (int I = 0; I < Sched->ApptCount(); ++I) {
      TKIRVAAppt* Appt = Sched->GetAppt(I);
      int S = 0, E = 0;
      FDays.CalcStartEndRows(Appt, S, E, Day);
      const bool InBand = FDays.ApptInBand(Appt);
      // With rows 16 to 25 shown, an appointment on rows 14 to 16 stays and one on 26 to 28 is
      // left out, as is one with an empty span on this day. Bars of the band are kept whichever
      // rows are shown.
      if (!InBand && (E < S || S > LastRow || E < FTopRow)) continue;
      TAccessibleNode N;
      N.Key = ApptKey(Col, Appt->ID());
      N.Role = arItem;
      N.Name = OneLine(Appt->Description());
      if (N.Name.empty()) N.Name = Text("Appointment");
      N.Description = ApptDescription(*Appt, Col);
      try {
        N.Bounds = InBand ? Intersection(FDays.GetBandBarRect(Col, Appt), BandArea)
                          : Intersection(FDays.GetApptRect(Col, Appt), Data);
      } catch (const EKIRVADaysError&) {
        N.Bounds = TRect{};  // not laid out (yet): it shows nowhere
      }
      N.States = {asFocusable, asSelectable};
      if (IsRectEmpty(N.Bounds)) N.States.Include(asOffscreen);
      if (Appt == FDays.SelAppt()) N.States.Include(asSelected);
      N.Actions = {"open details"};
      // A bar has no text box to type into and no rows to be moved along.
      if (FDays.CanEdit() && !InBand) N.Actions.push_back("edit");
      if (!InBand) N.Actions.push_back("move by keyboard");
      Add(std::move(N));
      FAppts.push_back({Appt, Col});
    }
  }
  // What the grid marks besides: the "+N" markers, each read with what it hides, and the
  // now line.
  for (int C = 0; C < FCols; ++C) {
    const int Col = FLeftCol + C;
    if (!Cols->Items(Col)->Schedule()) continue;
    for (const TDaysOverflowMarker& M : FDays.OverflowMarkers(Col)) {
      if (M.StartRow > LastRow || M.EndRow < FTopRow) continue;
      TAccessibleNode N;
      // DoAction reads column and start row back out of this key: column 2, row 9 has 0x20009
      // below the kind, so shifting by 16 gives 2 and the low 16 bits give 9. Change both places
      // together.
      N.Key = MarkerKind | (static_cast<std::uint64_t>(Col) << 16) |
              static_cast<std::uint32_t>(M.StartRow);
      N.Role = arIndicator;
      N.Name = "+" + std::to_string(M.Count()) + " " + Text("more appointments");
      for (const TKIRVAAppt* A : M.Appts) {
        if (!N.Description.empty()) N.Description += ", ";
        std::string Name = OneLine(A->Description());
        N.Description += Name.empty() ? Text("Appointment") : Name;
      }
      N.Bounds = Intersection(M.Rect, Data);
      N.Col = C;
      N.Actions = {"open list"};
      Add(std::move(N));
    }
  }
  if (const TRect Now = FDays.NowLineRect(); !IsRectEmpty(Now)) {
    TAccessibleNode N;
    N.Key = NowLineKind;
    N.Role = arIndicator;
    N.Name = Text("Now") + " " + FormatDateTime(FDays.TimeFormat(), Application().Now());
    N.Bounds = Now;
    Add(std::move(N));
  }

  // A move or a sizing by keys: where the appointment would go, told at every step.
  FGesture = -1;
  TDateTime GStart = 0, GEnd = 0;
  std::string GName;
  if (FDays.KeyGesture() != agsNormal && FDays.KeyGestureSpan(GStart, GEnd, GName)) {
    const TKIRVAAppt* Moving = FDays.KeyGestureAppt();
    const TPoint At = FDays.KeyGestureCell();
    const TDateTime Day = Trunc(Cols->Items(At.X)->SchedDate());
    auto When = [&](TDateTime Value) {
      const std::string T = FormatDateTime(TF, Value);
      if (Trunc(Value) == Day) return T;
      return FormatDateTime(FDays.DateFormat(), Value) + " " + T;
    };
    TAccessibleNode N;
    N.Key = GestureKey;
    N.Role = arIndicator;
    N.Name = Text(FDays.KeyGesture() == agsMoveAppt ? "Moving" : "Resizing") + ": " +
             When(GStart) + "\xE2\x80\x93" + When(GEnd) + ", " + GName;
    N.Description = (Moving ? OneLine(Moving->Description()) + ". " : std::string()) +
                    Text("Arrow keys move it, Enter drops, Escape cancels");
    TRect Last;
    // If no outline is given, the bounds stay empty and the node is marked offscreen, but it
    // remains a child and can hold the focus.
    if (FDays.OutlineSpan(nullptr, GName, GStart, GEnd, Last)) N.Bounds = Intersection(Last, Data);
    N.States = {asFocusable};
    if (IsRectEmpty(N.Bounds)) N.States.Include(asOffscreen);
    FGesture = static_cast<int>(FNodes.size());
    Add(std::move(N));
  }
  // The focus: on the gesture while there is one; else on the selected appointment while
  // the focused cell lies in it.
  if (const int F = FocusedChild(); F >= FFirstAppt) {
    FNodes[F].States.Include(asFocused);
    // The cell loop has already marked the focused cell, so the mark is moved, leaving one focused
    // child. The cell may be scrolled out of view, and then there is nothing to take it from. This
    // step needs FAppts and FGesture complete, so it comes last.
    const int Cell = CellIndex(FocusRow - FTopRow, FocusCol - FLeftCol);
    if (Cell >= 0) FNodes[Cell].States.Exclude(asFocused);
  }
}

TAccessibleNode TKIRVADaysAccessible::Self() {
  TAccessibleNode N;
  N.Role = arTable;
  N.Name = FDays.Text().empty() ? Text("Day view") : FDays.Text();
  // Needed before FCols and FLeftCol are read below.
  Build();
  for (int C = 0; C < FCols; ++C)
    N.Description += (C ? ", " : "") + FDays.Cols()->Items(FLeftCol + C)->Title();
  N.Bounds = FDays.ClientRect();
  N.States = {asFocusable, asMultiSelectable};
  if (FDays.Focused()) N.States.Include(asFocused);
  return N;
}

int TKIRVADaysAccessible::ChildCount() {
  Build();
  return static_cast<int>(FNodes.size());
}

TAccessibleNode TKIRVADaysAccessible::Child(int Index) {
  Build();
  if (Index < 0 || Index >= static_cast<int>(FNodes.size())) return TAccessibleNode{};
  return FNodes[static_cast<std::size_t>(Index)];
}

int TKIRVADaysAccessible::IndexOfKey(std::uint64_t Key) {
  Build();
  const auto It = FIndex.find(Key);
  return It == FIndex.end() ? -1 : It->second;
}

int TKIRVADaysAccessible::ChildAt(const TPoint& P) {
  Build();
  // Appointments lie over the cells.
  for (int I = static_cast<int>(FNodes.size()) - 1; I >= 0; --I)
    if (PtInRect(FNodes[static_cast<std::size_t>(I)].Bounds, P)) return I;
  return -1;
}

int TKIRVADaysAccessible::FocusedChild() {
  Build();
  const int Col = FDays.FocusedCol(), Row = FDays.FocusedRow();
  if (Col < 0 || Row < 0) return -1;
  if (FGesture >= 0) return FGesture;
  if (const TKIRVAAppt* Sel = FDays.SelAppt()) {
    // A selected appointment may show in several columns; the entry in the focused column counts.
    // If it covers rows 18 to 20, focused row 19 gives the appointment and row 21 the cell.
    for (std::size_t I = 0; I < FAppts.size(); ++I) {
      if (FAppts[I].Col != Col || FAppts[I].Appt.Get() != Sel) continue;
      int S = 0, E = 0;
      FDays.CalcStartEndRows(Sel, S, E, Trunc(FDays.Cols()->Items(Col)->SchedDate()));
      if (Row >= S && Row <= E) return FFirstAppt + static_cast<int>(I);
    }
  }
  // Gives -1 when the focused cell is scrolled out of view.
  return CellIndex(Row - FTopRow, Col - FLeftCol);
}

bool TKIRVADaysAccessible::DoAction(int Index, const std::string& Action) {
  Build();
  // Appointments, then what else the grid marks; only those with actions take one.
  if (Index < FFirstAppt || Index >= static_cast<int>(FNodes.size())) return false;
  const std::vector<std::string>& Actions = FNodes[static_cast<std::size_t>(Index)].Actions;
  if (std::find(Actions.begin(), Actions.end(), Action) == Actions.end()) return false;
  // Past the appointments only markers carry actions, so the check above has already turned away
  // the now line and the gesture.
  if (Index >= FFirstAppt + static_cast<int>(FAppts.size())) {
    // A marker's list opens as a click on the marker opens it.
    const TAccessibleNode& N = FNodes[static_cast<std::size_t>(Index)];
    const int Col = static_cast<int>((N.Key >> 16) & 0xFFFFFFFFFFull);
    const int StartRow = static_cast<int>(N.Key & 0xFFFF);
    // The marker is looked up again when the post runs, as the layout may have changed by then; if
    // it is gone, nothing opens. True therefore means that the request was taken, not that it was
    // carried out.
    Application().Post([Ref = TLiveRef<TKIRVAControl>(&FDays), Col, StartRow] {
      auto* Days = static_cast<TKIRVADays*>(Ref.Get());
      if (!Days || Col >= Days->Cols()->Count()) return;
      for (const TDaysOverflowMarker& M : Days->OverflowMarkers(Col))
        if (M.StartRow == StartRow) {
          Days->ShowOverflowList(M);
          return;
        }
    });
    return true;
  }
  // A copy, because FAppts may be rebuilt before the posted call runs. The call checks the view,
  // the appointment and the column again for the same reason.
  const TApptEntry Entry = FAppts[static_cast<std::size_t>(Index - FFirstAppt)];
  if (!Entry.Appt.Get()) return false;
  // After the reader's request has its answer: an action may open a modal dialog, and the
  // reader must not wait for the dialog to close.
  Application().Post([Ref = TLiveRef<TKIRVAControl>(&FDays), Entry, Action] {
    auto* Days = static_cast<TKIRVADays*>(Ref.Get());
    TKIRVAAppt* Appt = Entry.Appt.Get();
    if (!Days || !Appt || Entry.Col >= Days->Cols()->Count()) return;
    if (Action == "edit") {
      Days->EditAppt(Entry.Col, Appt);
      return;
    }
    // Both other actions act on the appointment as the selected one, as a user would.
    if (Days->CanFocus() && !Days->Focused()) Days->SetFocus();
    Days->SelApptCell(Appt, Entry.Col);
    Days->SetSelAppt(Appt);
    // The check against the node's actions let through no other names, so what remains for the
    // else is "move by keyboard".
    if (Action == "open details") Days->DblClick();
    else TWindowDispatch::KeyDown(Days, 'M', TShiftState{ssCtrl});
  });
  return true;
}

bool TKIRVADaysAccessible::FocusChild(int Index) {
  Build();
  if (Index < 0 || Index >= static_cast<int>(FNodes.size())) return false;
  const TAccessibleNode& N = FNodes[static_cast<std::size_t>(Index)];
  if (N.Role != arCell) return false;
  // Worked out before the view is touched: N points into FNodes, and FTopRow and FLeftCol belong
  // to the same layout, which a focus change may cause to be replaced.
  const int Col = FLeftCol + N.Col, Row = FTopRow + N.Row;
  if (FDays.CanFocus() && !FDays.Focused()) FDays.SetFocus();
  FDays.SetSelStart(TPoint{Col, Row});
  FDays.SetFocusedCol(Col);
  FDays.SetFocusedRow(Row);
  return true;
}

int TKIRVADaysAccessible::RowCount() {
  Build();
  return FRows;
}

int TKIRVADaysAccessible::ColCount() {
  Build();
  return FCols;
}

int TKIRVADaysAccessible::CellIndex(int Row, int Col) {
  Build();
  if (Row < 0 || Row >= FRows || Col < 0 || Col >= FCols) return -1;
  // With 10 rows and 5 columns shown, cell (2, 3) is 13, the header of column 3 is 53 and the
  // header of row 2 is 57. These three methods repeat the order in which Build adds the nodes and
  // must change with it.
  return Row * FCols + Col;
}

int TKIRVADaysAccessible::RowHeaderIndex(int Row) {
  Build();
  if (Row < 0 || Row >= FRows) return -1;
  return FRows * FCols + FCols + Row;
}

int TKIRVADaysAccessible::ColHeaderIndex(int Col) {
  Build();
  return Col < 0 || Col >= FCols ? -1 : FRows * FCols + Col;
}

void TKIRVADaysAccessible::Changed() {
  // Set even when a post is already waiting, so that a query made before it runs sees the new
  // state. Several changes within one event thus end in one announcement.
  FDirty = true;
  if (FPosted) return;
  FPosted = true;
  Application().Post([Ref = TLiveRef<TKIRVAControl>(&FDays)] {
    if (auto* Days = static_cast<TKIRVADays*>(Ref.Get())) {
      if (TKIRVADaysAccessible* A = Days->AccessibleDescription()) A->Announce();
    }
  });
}

void TKIRVADaysAccessible::Baseline() {
  FAnnounced = false;
  Announce(false);
}

void TKIRVADaysAccessible::Announce(bool Tell) {
  // Cleared first, so a change that happens while this runs posts a new announcement.
  FPosted = false;
  Build();
  std::vector<std::uint64_t> Keys, Selected;
  std::vector<std::string> Texts;
  Keys.reserve(FNodes.size());
  Texts.reserve(FNodes.size());
  for (const TAccessibleNode& N : FNodes) {
    Keys.push_back(N.Key);
    // The separator keeps text that moves between name and description from comparing as equal:
    // "ab" with "c" differs from "a" with "bc".
    Texts.push_back(N.Name + '\x1f' + N.Description);
    if (N.States.Contains(asSelected)) Selected.push_back(N.Key);
  }
  const int Focus = FocusedChild();
  // 0 stands for no focus; no child has that key, since the kinds start at 1 in the top byte.
  const std::uint64_t FocusKey = Focus >= 0 ? FNodes[static_cast<std::size_t>(Focus)].Key : 0;
  bool Reset = false;
  if (FAnnounced && Tell) {
    // Children added, removed or reordered shift the indexes, so a reset is sent in place of
    // single name changes. With equal keys both text lists have the same length and can be
    // compared by position.
    if (Keys != FShownKeys) {
      NotifyAccessible(&FDays, TAccessibleEvent{aeReset, -1, 0});
      Reset = true;
    } else {
      for (std::size_t I = 0; I < Texts.size(); ++I)
        if (Texts[I] != FShownTexts[I])
          NotifyAccessible(&FDays, TAccessibleEvent{aeNameChanged, static_cast<int>(I), Keys[I]});
    }
    if (Selected != FShownSelected) NotifyAccessible(&FDays, TAccessibleEvent{aeSelection, -1, 0});
  }
  // After a reset the focused object a reader holds is void: the focus is told again.
  if (Tell && FocusKey != 0 && (FocusKey != FShownFocus || !FAnnounced || Reset))
    NotifyAccessible(&FDays, TAccessibleEvent{aeFocus, Focus, FocusKey});
  // Recorded even when nothing was told, which is how Baseline makes the present state the one
  // that later changes are measured against.
  FAnnounced = true;
  FShownKeys = std::move(Keys);
  FShownTexts = std::move(Texts);
  FShownSelected = std::move(Selected);
  FShownFocus = FocusKey;
}

}  // namespace kirva
