/*
 * Ties each column of a view or printer to one schedule: a change of name or date gives the old
 * schedule back through the owner, stores the value, files the column under its new key, connects
 * again and remakes the titles. The collection's index from schedule key to columns must follow
 * each key change and each column that comes or goes, as ColsOf answers from it alone. With a
 * control behind it, the collection also shares out widths and keeps focus and left column valid;
 * FSizing and FAdding stop the width setter from starting that work again.
 */
#include "KRVADays/DaysCols.h"

#include <algorithm>

#include "KRVADays/Days.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

// ---- TKIRVADaysCol ---------------------------------------------------------------------

TKIRVADaysCol::TKIRVADaysCol(TCollection* Collection)
    : TCollectionItem(Collection), FMap(std::make_unique<TApptMap>(this)) {}

TKIRVADaysCol::~TKIRVADaysCol() {
  // A destructor cannot pass the server's error on; the column goes either way.
  try {
    Disconnect();
  } catch (const Exception&) {
  }
  // The index holds plain pointers, so the column must leave it before it is gone.
  if (TKIRVADaysCols* C = ColCollection(); C && FKeyed) C->IndexCol(this, false);
}

void TKIRVADaysCol::KeyChanged() {
  const bool Keyed = !FNoDate && !FSchedName.empty();
  TSchedKey New = Keyed ? MakeSchedKey(FSchedName, FSchedDate) : TSchedKey{};
  if (Keyed == FKeyed && New == FKey) return;
  TKIRVADaysCols* C = ColCollection();
  // The old entry has to go while FKeyed and FKey still hold the old values, because IndexCol
  // looks the column up by them; the new entry is made once both are replaced.
  if (C && FKeyed) C->IndexCol(this, false);
  FKeyed = Keyed;
  FKey = std::move(New);
  if (C && FKeyed) C->IndexCol(this, true);
}

TKIRVADaysCols* TKIRVADaysCol::ColCollection() const {
  return static_cast<TKIRVADaysCols*>(Collection());
}

TKIRVADaysColsOwner* TKIRVADaysCol::Owner() const {
  const TKIRVADaysCols* C = ColCollection();
  return C ? C->Owner() : nullptr;
}

TKIRVADays* TKIRVADaysCol::Days() const {
  const TKIRVADaysCols* C = ColCollection();
  return C ? C->Days() : nullptr;
}

void TKIRVADaysCol::Repaint() const {
  if (TKIRVADays* D = Days()) D->Invalidate();
}

void TKIRVADaysCol::Connect() {
  TKIRVADaysColsOwner* O = Owner();
  if (!O || Connected() || FNoDate || FSchedName.empty() || !O->ColsCanConnect()) return;
  FSchedule = O->ColsRetrieveSchedule(FSchedName, FSchedDate);
  FMap->Refresh();
  Repaint();
  UpdateTitles();
}

void TKIRVADaysCol::Disconnect() {
  if (FDisconnecting) return;
  TScopedValue<bool> Guard(FDisconnecting, true);
  TKIRVADaysColsOwner* O = Owner();
  if (!O || !Connected() || !O->ColsHasServer()) return;
  // Name and date are copied first, since the schedule may not outlive its release. FSchedule is
  // cleared before that call, so whoever looks at the column during it finds it unconnected, and
  // an error from the owner leaves no old pointer behind.
  const std::string Name = FSchedule->SchedName();
  const TDateTime Date = FSchedule->SchedDate();
  FSchedule = nullptr;
  FMap->Clear();
  O->ColsReleaseSchedule(Name, Date);
  Repaint();
}

void TKIRVADaysCol::SetSchedName(const std::string& Value) {
  if (Value == FSchedName) return;
  // The order matters: the old schedule goes back first, and the new key is filed before Connect,
  // so that ColsOf already finds the column when the owner hands out the schedule.
  Disconnect();
  FSchedName = Value;
  KeyChanged();
  Connect();
  UpdateTitles();
  CheckTemplate();
}

void TKIRVADaysCol::SetSchedDate(TDateTime Value) {
  // On a fresh column 0 equals the stored date and returns here, leaving FNoDate set. Once another
  // date has been stored, 0 differs and is taken as a date.
  if (Value == FSchedDate) return;
  Disconnect();
  FSchedDate = Value;
  FNoDate = false;
  KeyChanged();
  Connect();
  UpdateTitles();
  CheckTemplate();
}

void TKIRVADaysCol::SetSchedule(const std::string& SchedName, TDateTime SchedDate) {
  // One round for both values spares a connection to the new name on the old date.
  Disconnect();
  FSchedName = SchedName;
  FSchedDate = SchedDate;
  FNoDate = false;
  KeyChanged();
  Connect();
  UpdateTitles();
  CheckTemplate();
}

void TKIRVADaysCol::SetTitle(const std::string& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  Repaint();
}

void TKIRVADaysCol::SetGroupTitle(const std::string& Value) {
  if (Value == FGroupTitle) return;
  FGroupTitle = Value;
  Repaint();
}

void TKIRVADaysCol::SetWidth(int Value) {
  TKIRVADays* D = Days();
  // The limits apply in this order and a later one wins: 3 becomes 5, a data width of 4 then makes
  // it 4, and a data width of 0 ends at 1.
  if (Value < 5) Value = 5;
  if (D && Value > D->GetDataWidth()) Value = D->GetDataWidth();
  if (Value < 1) Value = 1;
  if (!D) {
    FWidth = Value;
    return;
  }
  if (Value == FWidth) return;
  FWidth = Value;
  if (D->Loading()) return;
  TKIRVADaysCols* C = ColCollection();
  if (D->AutoSizeCols()) {
    // Under auto-sizing a changed width is shared out again over all columns, unless a horizontal
    // bar shows or Update is adding a column and does the sizing itself. When SizeCols made this
    // call, its FSizing guard ends the second round at once.
    if (!C->Adding() && !D->VisibleScrollBars().Contains(vsbHorz)) C->ResizeCols();
  } else {
    D->CheckSBVis();
  }
  D->CheckSBParams();
  D->Invalidate();
}

void TKIRVADaysCol::UpdateTitles() {
  TKIRVADaysColsOwner* O = Owner();
  if (!O) return;
  const std::string DateText = FNoDate ? std::string() : FormatDateTime(O->ColsDateFormat(), FSchedDate);
  std::string GroupTitle, Title;
  switch (O->ColsGrouping()) {
    case grNone:
      Title = DateText + " - " + FSchedName;
      break;
    case grDate:
      GroupTitle = DateText;
      Title = FSchedName;
      break;
    case grResource:
      GroupTitle = FSchedName;
      Title = DateText;
      break;
    case grCustom:
      GroupTitle = FGroupTitle;
      Title = DateText + " - " + FSchedName;
      break;
  }
  O->ColsUpdateTitles(this, GroupTitle, Title);
  SetGroupTitle(GroupTitle);
  SetTitle(Title);
}

std::string TKIRVADaysCol::DisplayName() const {
  return FSchedName + " [" + (FNoDate ? std::string() : FormatDateTime("ddddd", FSchedDate)) +
         "]";
}

void TKIRVADaysCol::CheckTemplate() {
  TKIRVADays* D = Days();
  if (D && !D->Template()->Generating()) D->Template()->SetActiveTemplate(agtNone);
}

void TKIRVADaysCol::SetIndex(int Value) {
  TKIRVADays* D = Days();
  if (D && D->Template()->ActiveTemplate() == agtLinear) return;
  TCollectionItem::SetIndex(Value);
}

void TKIRVADaysCol::Assign(const TPersistent* Source) {
  if (const auto* Col = dynamic_cast<const TKIRVADaysCol*>(Source)) {
    // The copied title lasts only if name and date stay the same; a change of either runs
    // UpdateTitles, which makes it anew.
    SetTitle(Col->FTitle);
    SetWidth(Col->FWidth);
    SetSchedName(Col->FSchedName);
    // A source without a date gives none: its stored 0 is ignored, as setting 0 is.
    SetSchedDate(Col->FSchedDate);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TKIRVADaysCol::CalcStartEndRows(const TKIRVAAppt* Appt, int& StartRow, int& EndRow) const {
  TKIRVADaysColsOwner* O = Owner();
  if (!O || !Appt) return;
  if (O->ColsApptInBand(Appt)) {
    // 0 to -1 is an empty range: a band appointment covers no rows.
    StartRow = 0;
    EndRow = -1;
    return;
  }
  const auto Day = Trunc(FSchedDate);
  // An appointment from 22:00 to 02:00 runs from the 22:00 row to the last row in the first day's
  // column, and from row 0 to the row of its adjusted end in the next.
  StartRow = Trunc(Appt->StartDate()) == Day ? O->ColsTimeToRow(Appt->StartTime()) : 0;
  EndRow = Trunc(Appt->EndDate()) == Day
               ? O->ColsTimeToRow(O->ColsAdjustEndTime(Appt->EndTime()))
               : O->ColsRowCount() - 1;
}

// The column's appointments in the order the keys walk them: those of the owner's all-day
// band first, by start, then those of the rows in the map's order.
std::vector<TKIRVAAppt*> TKIRVADaysCol::AllAppts() const {
  std::vector<TKIRVAAppt*> List;
  const TKIRVADaysColsOwner* O = Owner();
  if (O && FSchedule) {
    // Repeats are left out because neighbours are found by pointer: with A, B, A, C, stepping on
    // from the second A would lead back to B and never reach C.
    for (int I = 0; I < FSchedule->ApptCount(); ++I)
      if (TKIRVAAppt* A = FSchedule->GetAppt(I); O->ColsApptInBand(A) &&
          std::find(List.begin(), List.end(), A) == List.end())
        List.push_back(A);
    std::stable_sort(List.begin(), List.end(), [](const TKIRVAAppt* A, const TKIRVAAppt* B) {
      return A->StartDateTime() < B->StartDateTime();
    });
  }
  const auto Rows = FMap->ApptsOnRows(0, FMap->RowCount() - 1);
  List.insert(List.end(), Rows.begin(), Rows.end());
  return List;
}

TKIRVAAppt* TKIRVADaysCol::GetFirstAppt() const {
  const auto List = AllAppts();
  return List.empty() ? nullptr : List.front();
}

TKIRVAAppt* TKIRVADaysCol::GetLastAppt() const {
  const auto List = AllAppts();
  return List.empty() ? nullptr : List.back();
}

TKIRVAAppt* TKIRVADaysCol::GetNextAppt(const TKIRVAAppt* Appt) const {
  if (!Appt) return GetFirstAppt();
  const auto List = AllAppts();
  if (List.empty()) return nullptr;
  const auto It = std::find(List.begin(), List.end(), Appt);
  // An appointment not in the list gives position 0, the first. In a list of three the last one
  // gives 3, which is past the end, so the result is null.
  const std::size_t I = It == List.end() ? 0 : static_cast<std::size_t>(It - List.begin()) + 1;
  return I < List.size() ? List[I] : nullptr;
}

TKIRVAAppt* TKIRVADaysCol::GetPrevAppt(const TKIRVAAppt* Appt) const {
  if (!Appt) return GetLastAppt();
  const auto List = AllAppts();
  if (List.empty()) return nullptr;
  const auto It = std::find(List.begin(), List.end(), Appt);
  if (It == List.end()) return List.back();
  if (It == List.begin()) return nullptr;
  return *(It - 1);
}

// ---- TKIRVADaysCols --------------------------------------------------------------------

namespace {
TCollection::TItemFactory ColFactory() {
  return [](TCollection* C) -> TCollectionItem* { return new TKIRVADaysCol(C); };
}
}  // namespace

TKIRVADaysCols::TKIRVADaysCols(TKIRVADays* Days)
    : TCollection(ColFactory()), FDays(Days), FOwner(Days) {}

// FDays stays null, which makes Update, SizeCols and EnsureMaxColWidth do nothing for a printer.
TKIRVADaysCols::TKIRVADaysCols(TKIRVADaysColsOwner* Printer)
    : TCollection(ColFactory()), FOwner(Printer) {}

// The columns' destructors still use FByKey and FOwner, which are gone once the collection's own
// part is destroyed.
TKIRVADaysCols::~TKIRVADaysCols() { Clear(); }

TPersistent* TKIRVADaysCols::GetOwner() const {
  if (FDays) return FDays;
  return FOwner ? FOwner->ColsPersistent() : nullptr;
}

void TKIRVADaysCols::EnsureCol(int Index) const {
  if (Index < 0 || Index > Count() - 1) throw EKIRVADaysError("Column index out of bounds");
}

void TKIRVADaysCols::Update(TCollectionItem* Item) {
  (void)Item;
  TKIRVADays* D = FDays;
  if (!D || D->Loading() || D->ComponentState().Contains(csDestroying)) return;
  TryFinally(
      [&] {
        FUpdating = true;
        D->ClearSelection();
        const int N = Count();
        // Only the last column is given a width here, so the code expects columns to arrive one
        // per update.
        if (N > FPrevCount) {
          TScopedValue<bool> Adding(FAdding, true);
          if (FPrevCount == 0) D->SetLeftCol(0);
          if (D->AutoSizeCols()) {
            Items(N - 1)->SetWidth(D->MinColWidth());
            // The bar is looked up again after CheckSBVis, which can change it; the columns share
            // the width only if none shows.
            if (!D->VisibleScrollBars().Contains(vsbHorz) && !D->CheckSBVis() &&
                !D->VisibleScrollBars().Contains(vsbHorz))
              SizeCols();
          } else {
            Items(N - 1)->SetWidth(D->DefColWidth());
            // A new column already as wide as the default changes no width, so the bars
            // are checked here: the columns may no longer fit.
            D->CheckSBVis();
          }
        } else if (N < FPrevCount) {
          // Removing columns leaves the stored left column and focus on a column that
          // still exists (-1 when none is left).
          if (D->FLeftCol > N - 1) D->FLeftCol = N - 1;
          if (D->FLeftCol < 0 && N > 0) D->FLeftCol = 0;
          if (D->FFocusedCol > N - 1) D->SetFocusedCol(N - 1);
          if (!D->AutoSizeCols()) {
            D->CheckSBVis();
          } else if (!D->VisibleScrollBars().Contains(vsbHorz)) {
            SizeCols();
          } else if (!D->CheckSBVis() && !D->VisibleScrollBars().Contains(vsbHorz)) {
            SizeCols();
          }
        }
      },
      [&] {
        // Runs after an error too: the count is taken as it now stands, so the next update
        // compares with what is really there.
        FUpdating = false;
        FPrevCount = Count();
        D->Invalidate();
      });
}

void TKIRVADaysCols::SizeCols() {
  TKIRVADays* D = FDays;
  // SetWidth can call back here for each column it changes; the guard ends those calls.
  if (FSizing || Count() == 0 || !D) return;
  TScopedValue<bool> Guard(FSizing, true);
  const int W = D->GetDataWidth();
  // 503 pixels over 5 columns give Q = 100 and R = 3: three columns of 101 and two of 100 fill the
  // width exactly. If Q is below the minimum, the widths stay as they are.
  const int Q = W / Count();
  if (Q < D->MinColWidth()) return;
  const int R = W - Q * Count();
  for (int I = 0; I < Count(); ++I) Items(I)->SetWidth(I < R ? Q + 1 : Q);
}

void TKIRVADaysCols::EnsureMinColWidth() {
  if (!FOwner) return;
  const int Min = FOwner->ColsMinColWidth();
  for (int I = 0; I < Count(); ++I)
    if (Items(I)->Width() < Min) Items(I)->SetWidth(Min);
}

void TKIRVADaysCols::EnsureMaxColWidth() {
  TKIRVADays* D = FDays;
  if (!D || !D->Options().Contains(agoEnforceMaxColWidth)) return;
  const int Max = D->GetDataWidth();
  for (int I = 0; I < Count(); ++I)
    if (Items(I)->Width() > Max) Items(I)->SetWidth(Max);
}

void TKIRVADaysCols::MoveCol(int FromIndex, int ToIndex) {
  if (FromIndex == ToIndex) return;
  EnsureCol(FromIndex);
  EnsureCol(ToIndex);
  TKIRVADays* D = FDays;
  int FocusedID = -1;
  // The focus is remembered by ID, as indexes shift: with A, B, C and the focus on C, moving A
  // from 0 to 2 puts C at 1, and the focus follows.
  if (D && D->FFocusedCol >= 0 && D->FFocusedCol < Count())
    FocusedID = Items(D->FFocusedCol)->ID();
  TKIRVADaysCol* Moved = Items(FromIndex);
  const std::string MovedName = Moved->SchedName();
  const int Before = Moved->Index();
  Moved->SetIndex(ToIndex);
  // SetIndex refuses the move under a linear template, so the index is read back before the name
  // list is touched.
  const bool ColumnMoved = Moved->Index() != Before;
  if (FocusedID >= 0) {
    if (auto* C = static_cast<TKIRVADaysCol*>(FindItemID(FocusedID)))
      if (C->Index() != D->FFocusedCol) D->SetFocusedCol(C->Index());
  }
  if (D && ColumnMoved && !FNamesMoving &&
      D->Template()->ActiveTemplate() == agtComparative) {
    // The name list follows only when the line at FromIndex is this column's: a list that
    // already moved (the move came from it) is left alone.
    TCompNamesList* Names = D->Template()->CompNames();
    if (FromIndex < Names->Count() && SameText(Names->Strings(FromIndex), MovedName)) {
      TScopedValue<bool> Guard(FUpdating, true);
      Names->Move(FromIndex, ToIndex);
    }
  }
}

void TKIRVADaysCols::Assign(const TPersistent* Source) {
  if (const auto* Other = dynamic_cast<const TKIRVADaysCols*>(Source)) {
    // EndUpdate runs even if a column fails to copy; otherwise the collection would stay locked in
    // its update.
    BeginUpdate();
    TryFinally(
        [&] {
          Clear();
          for (int I = 0; I < Other->Count(); ++I) Add()->Assign(Other->Items(I));
        },
        [&] { EndUpdate(); });
    return;
  }
  TCollection::Assign(Source);
}

void TKIRVADaysCols::IndexCol(TKIRVADaysCol* Col, bool Listed) {
  // Listing twice or removing what is not listed changes nothing. A key without columns is erased,
  // so the map does not grow with every date once shown.
  if (!Col->HasKey()) return;
  auto It = FByKey.find(Col->Key());
  if (Listed) {
    if (It == FByKey.end()) It = FByKey.emplace(Col->Key(), std::vector<TKIRVADaysCol*>{}).first;
    if (std::find(It->second.begin(), It->second.end(), Col) == It->second.end())
      It->second.push_back(Col);
    return;
  }
  if (It == FByKey.end()) return;
  It->second.erase(std::remove(It->second.begin(), It->second.end(), Col), It->second.end());
  if (It->second.empty()) FByKey.erase(It);
}

void TKIRVADaysCols::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  // A column that moves between collections takes its key along.
  if (auto* Col = dynamic_cast<TKIRVADaysCol*>(Item)) IndexCol(Col, Action == cnAdded);
}

std::vector<TKIRVADaysCol*> TKIRVADaysCols::ColsOf(const TSchedKey& Key) const {
  auto It = FByKey.find(Key);
  if (It == FByKey.end()) return {};
  // A copy, so the caller can go on while handlers free or rename columns and change the index.
  // The stored order is that of filing, not of position, hence the sort by index.
  std::vector<TKIRVADaysCol*> Cols = It->second;
  if (Cols.size() > 1) {
    std::vector<std::pair<int, TKIRVADaysCol*>> Indexed;
    for (TKIRVADaysCol* C : Cols) Indexed.emplace_back(C->Index(), C);
    std::sort(Indexed.begin(), Indexed.end());
    for (std::size_t I = 0; I < Cols.size(); ++I) Cols[I] = Indexed[I].second;
  }
  return Cols;
}

bool TKIRVADaysCols::HasColOf(const TSchedKey& Key, const TKIRVADaysCol* Col) const {
  // Col is only compared, never followed, so a pointer to a column already freed can be asked
  // about.
  auto It = FByKey.find(Key);
  return It != FByKey.end() &&
         std::find(It->second.begin(), It->second.end(), Col) != It->second.end();
}

void TKIRVADaysCols::UpdateTitles() {
  for (int I = 0; I < Count(); ++I) Items(I)->UpdateTitles();
}

}  // namespace kirva
