/*
 * Turns the template's settings into the columns of a day view: one per consecutive day for
 * agtLinear, one per listed name for agtComparative. UpdateGrid rebuilds the columns from scratch,
 * while most setters patch the existing ones, and only if their own template is active.
 * FGenerating is raised around these edits to mark them as the template's own work. In whole days,
 * the linear end date equals start date plus day count minus 1; during loading the linear date and
 * count setters merely store, and LoadedLinear restores that relation afterwards.
 */
#include "KRVADays/DaysTmpl.h"

#include "KRVADays/Days.h"

namespace kirva {

// ---- TCompNamesList --------------------------------------------------------------------

void TCompNamesList::Move(int CurIndex, int NewIndex) {
  TStringList::Move(CurIndex, NewIndex);
  // Called after the inherited move, so a handler already sees the list in its new order.
  if (OnMove) OnMove(this, CurIndex, NewIndex);
}

// ---- TKIRVADaysTemplate ----------------------------------------------------------------

TKIRVADaysTemplate::TKIRVADaysTemplate(TKIRVADays* Days)
    : FDays(Days), FCompNames(std::make_unique<TCompNamesList>()) {
  HookCompNames();
  FCompNames->OnMove = [this](TObject* Sender, int CurIndex, int NewIndex) {
    CompNamesMoved(Sender, CurIndex, NewIndex);
  };
  // Read once so that all three dates agree even around midnight; equal start and end match the
  // initial day count of 1.
  const TDate Today = Date();
  FLinearStartDate = Today;
  FLinearEndDate = Today;
  FCompDate = Today;
}

TKIRVADaysTemplate::~TKIRVADaysTemplate() {
  // Both handlers capture this, and the list is destroyed only after this body, so they are
  // detached first.
  FCompNames->OnChange = nullptr;
  FCompNames->OnMove = nullptr;
}

void TKIRVADaysTemplate::HookCompNames() {
  FCompNames->OnChange = [this](TObject* Sender) { CompNamesChanged(Sender); };
}

TPersistent* TKIRVADaysTemplate::GetOwner() const { return FDays; }

bool TKIRVADaysTemplate::Loading() const { return FDays && FDays->Loading(); }

void TKIRVADaysTemplate::SetActiveTemplate(TKIRVADaysTemplates Value) {
  if (Value == FActiveTemplate) return;
  FActiveTemplate = Value;
  UpdateGrid();
}

// With agtNone the columns stay as they are and only their titles are refreshed. FGenerating
// covers the rebuild alone and is released before UpdateTitles.
void TKIRVADaysTemplate::UpdateGrid() {
  if (!FDays) return;
  TKIRVADaysCols* Cols = FDays->Cols();
  if (FActiveTemplate == agtLinear) {
    TScopedValue<bool> Generating(FGenerating, true);
    Cols->Clear();
    for (int I = 0; I < FLinearDayCount; ++I) {
      TKIRVADaysCol* Col = Cols->Add();
      Col->SetSchedName(FLinearName);
      Col->SetSchedDate(FLinearStartDate + I);
    }
  } else if (FActiveTemplate == agtComparative) {
    TScopedValue<bool> Generating(FGenerating, true);
    Cols->Clear();
    for (int J = 0; J < FCompNames->Count(); ++J) {
      TKIRVADaysCol* Col = Cols->Add();
      Col->SetSchedName(FCompNames->Strings(J));
      Col->SetSchedDate(FCompDate);
    }
  }
  Cols->UpdateTitles();
}

void TKIRVADaysTemplate::SetLinearName(const std::string& Value) {
  if (Value == FLinearName) return;
  FLinearName = Value;
  if (!Active(agtLinear) || Loading()) return;
  TScopedValue<bool> Generating(FGenerating, true);
  TKIRVADaysCols* Cols = FDays->Cols();
  for (int I = 0; I < Cols->Count(); ++I) Cols->Items(I)->SetSchedName(Value);
}

void TKIRVADaysTemplate::SetLinearStartDate(TDate Value) {
  if (Loading()) {
    // Stored as it comes: Loaded works out the end date once every value is in.
    FLinearStartDate = Value;
    return;
  }
  // Compared by whole day, so a change of the time alone is dropped and fires no event.
  if (Trunc(Value) == Trunc(FLinearStartDate)) return;
  // The handler receives Value by reference and may replace it; everything below works with the
  // replaced date.
  DoDateChangingEvent(Value);
  FLinearStartDate = Value;
  // The day count stays fixed and the end moves along: 5 days from day 100 end on day 104.
  FLinearEndDate = FLinearDayCount + Value - 1;
  if (Active(agtLinear)) {
    TScopedValue<bool> Generating(FGenerating, true);
    TKIRVADaysCols* Cols = FDays->Cols();
    for (int I = 0; I < Cols->Count(); ++I) Cols->Items(I)->SetSchedDate(Value + I);
  }
  DoDateChangedEvent();
}

void TKIRVADaysTemplate::SetLinearEndDate(TDate Value) {
  if (Loading()) {
    FLinearEndDate = Value;
    return;
  }
  // An end before the start is pulled up to the start, which gives a count of 1.
  if (Trunc(Value) < Trunc(FLinearStartDate)) Value = FLinearStartDate;
  if (Trunc(Value) == Trunc(FLinearEndDate)) return;
  FLinearEndDate = Value;
  // Whole days: an end date on the start's own day is one day, whatever the times.
  FLinearDayCount = static_cast<int>(Trunc(Value) - Trunc(FLinearStartDate) + 1);
  LinearDaysChanged();
}

void TKIRVADaysTemplate::SetLinearDayCount(int Value) {
  if (Value <= 0) Value = 1;
  if (Loading()) {
    FLinearDayCount = Value;
    return;
  }
  if (Value == FLinearDayCount) return;
  FLinearDayCount = Value;
  FLinearEndDate = Value + FLinearStartDate - 1;
  LinearDaysChanged();
}

void TKIRVADaysTemplate::LoadedLinear() {
  if (FLinearDayCount <= 0) FLinearDayCount = 1;
  // An end date stored during loading is overwritten here, because start and count take
  // precedence.
  FLinearEndDate = FLinearStartDate + FLinearDayCount - 1;
}

void TKIRVADaysTemplate::LinearDaysChanged() {
  if (!Active(agtLinear) || Loading()) return;
  TScopedValue<bool> Generating(FGenerating, true);
  TKIRVADaysCols* Cols = FDays->Cols();
  // Only the difference is added or removed at the tail, so the remaining columns survive. Going
  // from 3 to 5 days gives D = 2 and new columns at start + 3 and start + 4.
  int D = FLinearDayCount - Cols->Count();
  for (; D > 0; --D) {
    TKIRVADaysCol* Col = Cols->Add();
    Col->SetSchedName(FLinearName);
    // Count already includes the column just added, hence the minus 1.
    Col->SetSchedDate(FLinearStartDate + (Cols->Count() - 1));
  }
  for (; D < 0 && Cols->Count() > 0; ++D) Cols->Delete(Cols->Count() - 1);
}

void TKIRVADaysTemplate::SetCompDate(TDate Value) {
  if (Loading()) {
    FCompDate = Value;
    return;
  }
  if (Trunc(Value) == Trunc(FCompDate)) return;
  DoDateChangingEvent(Value);
  FCompDate = Value;
  if (Active(agtComparative)) {
    TScopedValue<bool> Generating(FGenerating, true);
    TKIRVADaysCols* Cols = FDays->Cols();
    for (int I = 0; I < Cols->Count(); ++I) Cols->Items(I)->SetSchedDate(FCompDate);
  }
  DoDateChangedEvent();
}

void TKIRVADaysTemplate::SetCompNames(const TStrings* Value) {
  FCompNames->Assign(Value);
  CompNamesChanged(FCompNames.get());
}

// Syncs columns with names by difference: columns A, B, C with names B, D lose A and C, keep B and
// gain D at the end. Kept columns hold their own order, not the list's.
void TKIRVADaysTemplate::CompNamesChanged(TObject* Sender) {
  (void)Sender;
  if (FCompNamesUpdating) {
    FCompNamesPending = true;
    return;
  }
  FCompNamesPending = false;
  if (!Active(agtComparative) || Loading()) return;
  TScopedValue<bool> Generating(FGenerating, true);
  TKIRVADaysCols* Cols = FDays->Cols();
  TStringList Kept;
  int I = 0;
  while (I < Cols->Count()) {
    TKIRVADaysCol* Col = Cols->Items(I);
    if (FCompNames->IndexOf(Col->SchedName()) < 0) {
      Cols->Delete(I);
    } else {
      Kept.Add(Col->SchedName());
      ++I;
    }
  }
  for (int J = 0; J < FCompNames->Count(); ++J) {
    const std::string Name = FCompNames->Strings(J);
    if (Kept.IndexOf(Name) >= 0) continue;
    TKIRVADaysCol* Col = Cols->Add();
    Col->SetSchedName(Name);
    Col->SetSchedDate(FCompDate);
  }
}

void TKIRVADaysTemplate::BeginCompNamesUpdate() { FCompNamesUpdating = true; }

void TKIRVADaysTemplate::EndCompNamesUpdate() {
  // Cleared first, or CompNamesChanged would merely mark itself pending again. It is a flag, not a
  // counter, so the first End resumes syncing whatever the number of Begins.
  FCompNamesUpdating = false;
  if (FCompNamesPending) CompNamesChanged(FCompNames.get());
}

void TKIRVADaysTemplate::CompNamesMoved(TObject* Sender, int CurIndex, int NewIndex) {
  (void)Sender;
  if (!Active(agtComparative)) return;
  TKIRVADaysCols* Cols = FDays->Cols();
  if (Cols->Updating()) return;
  // Names and columns can differ in number, so both indexes are checked against the columns.
  if (CurIndex < 0 || CurIndex >= Cols->Count() || NewIndex < 0 || NewIndex >= Cols->Count())
    return;
  TScopedValue<bool> Following(Cols->FNamesMoving, true);
  Cols->MoveCol(CurIndex, NewIndex);
}

void TKIRVADaysTemplate::SetShortTitles(bool Value) {
  if (Value == FShortTitles) return;
  FShortTitles = Value;
  if (FDays && FActiveTemplate != agtNone) FDays->Cols()->UpdateTitles();
}

void TKIRVADaysTemplate::DoDateChangingEvent(TDate& NewDate) {
  if (FDays && FDays->OnDateChanging) FDays->OnDateChanging(FDays, NewDate);
}

void TKIRVADaysTemplate::DoDateChangedEvent() {
  if (FDays && FDays->OnDateChanged) FDays->OnDateChanged(FDays);
}

void TKIRVADaysTemplate::Assign(const TPersistent* Source) {
  const auto* T = dynamic_cast<const TKIRVADaysTemplate*>(Source);
  if (!T) {
    TPersistent::Assign(Source);
    return;
  }
  if (T == this) return;
  FLinearName = T->FLinearName;
  FLinearStartDate = T->FLinearStartDate;
  FLinearEndDate = T->FLinearEndDate;
  FLinearDayCount = T->FLinearDayCount;
  // Unhooked while copying, so the columns are not synced against half-copied settings; the single
  // UpdateGrid at the end does the work.
  FCompNames->OnChange = nullptr;
  TryFinally([&] { FCompNames->Assign(T->FCompNames.get()); }, [&] { HookCompNames(); });
  FCompDate = T->FCompDate;
  FActiveTemplate = T->FActiveTemplate;
  FShortTitles = T->FShortTitles;
  UpdateGrid();
}

}  // namespace kirva
