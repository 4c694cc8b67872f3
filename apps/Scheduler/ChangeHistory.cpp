/*
 * Records what each gesture did to appointments by wrapping the server's and the adapter's
 * handlers. A wrapper notes the state before, lets the earlier handler do the work, then notes the
 * state after. The pairs gather in FOpen until Close() hands those that differ to OnStep, either
 * from a posted call or when the last hold is released. For undo and redo, Check() compares a step
 * with the present state and Apply() writes its other side through the same handlers, with
 * FApplying keeping those writes out of the record.
 */
#include "apps/Scheduler/ChangeHistory.h"

#include "Framework/Forms.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {

struct TChangeHistory::TSaved {
  TSchedEvent NeedAppts;
  TApptEvent PostAppt;
  TApptEvent DeleteAppt;
  TApptEvent RefreshAppt;
  std::function<void(const std::vector<TStoreAdapter::TRowChange>&)> SeriesRows;
};

namespace {

// Two absent sides count as equal, so an appointment made and deleted within one gesture (none
// before, none after) leaves no change.
bool Same(const std::optional<TStoredAppt>& A, const std::optional<TStoredAppt>& B) {
  if (A.has_value() != B.has_value()) return false;
  return !A || A->SameContent(*B);
}

std::string Named(const std::optional<TStoredAppt>& A, const std::optional<TStoredAppt>& B) {
  const std::string& Text = A ? A->Description : B ? B->Description : std::string();
  return Text.empty() ? std::string("an appointment") : "\"" + Text + "\"";
}

}  // namespace

// The delegated constructor has finished when this body runs, so FSaved exists and FLoad can be
// replaced by the adapter's reading.
TChangeHistory::TChangeHistory(TKIRVAServer& Server, TStoreAdapter& Adapter)
    : TChangeHistory(Server, Adapter.Store()) {
  FLoad = [&Adapter](const std::string& ID, TStoredAppt& Row) { return Adapter.LoadAsShown(ID, Row); };
  FAdapter = &Adapter;
  FSaved->SeriesRows = Adapter.OnSeriesRows;
  Adapter.OnSeriesRows = [this](const std::vector<TStoreAdapter::TRowChange>& Rows) {
    if (FSaved->SeriesRows) FSaved->SeriesRows(Rows);
    for (const TStoreAdapter::TRowChange& R : Rows) Noted(R.ID, R.Before, R.After, true);
  };
}

TChangeHistory::TChangeHistory(TKIRVAServer& Server, TSchedulerStore& Store)
    : FServer(Server),
      FLoad([&Store](const std::string& ID, TStoredAppt& Row) { return Store.LoadAppt(ID, Row); }),
      FSaved(std::make_unique<TSaved>()) {
  FSaved->NeedAppts = Server.OnNeedAppts;
  FSaved->PostAppt = Server.OnPostAppt;
  FSaved->DeleteAppt = Server.OnDeleteAppt;
  FSaved->RefreshAppt = Server.OnRefreshAppt;
  Server.OnNeedAppts = [this](TObject* Sender, TKIRVASched* Schedule) {
    if (FSaved->NeedAppts) FSaved->NeedAppts(Sender, Schedule);
    for (int I = 0; Schedule && I < Schedule->ApptCount(); ++I) Remember(*Schedule->GetAppt(I));
  };
  Server.OnRefreshAppt = [this](TObject* Sender, TKIRVAAppt* Appt) {
    // The ID is copied first and the appointment looked up again afterwards, because the earlier
    // handler may remove or free it.
    const std::string ID = Appt ? Appt->ID() : std::string();
    if (FSaved->RefreshAppt) FSaved->RefreshAppt(Sender, Appt);
    if (TKIRVAAppt* Still = ID.empty() ? nullptr : FServer.FindAppt(ID)) Remember(*Still);
  };
  Server.OnPostAppt = [this](TObject* Sender, TKIRVAAppt* Appt) {
    if (!Appt) return;
    const std::string ID = Appt->ID();
    // Taken before the earlier handler runs, since that one may write the new state over the old.
    // The remembered copy comes first, then the store; with neither, the appointment counts as
    // new.
    std::optional<TStoredAppt> Before = Known(ID);
    if (!Before) {
      TStoredAppt Stored;
      if (FLoad(ID, Stored)) Before = Stored;
    }
    if (FSaved->PostAppt) FSaved->PostAppt(Sender, Appt);
    TKIRVAAppt* Still = FServer.FindAppt(ID);
    if (!Still) return;
    // An appointment of no resource is not stored: it is not made until it has one.
    std::optional<TStoredAppt> After;
    if (Still->ScheduleCount() > 0) After = TStoredAppt::FromAppt(*Still);
    if (After)
      FKnown[TextKey(ID)] = *After;
    else
      FKnown.erase(TextKey(ID));
    Noted(ID, std::move(Before), std::move(After));
  };
  Server.OnDeleteAppt = [this](TObject* Sender, TKIRVAAppt* Appt) {
    if (!Appt) return;
    const std::string ID = Appt->ID();
    std::optional<TStoredAppt> Before = Known(ID);
    // An appointment never remembered can still be undone from its own content, provided it still
    // names a resource; this too must precede the deletion.
    if (!Before && Appt->ScheduleCount() > 0) Before = TStoredAppt::FromAppt(*Appt);
    if (FSaved->DeleteAppt) FSaved->DeleteAppt(Sender, Appt);
    FKnown.erase(TextKey(ID));
    Noted(ID, std::move(Before), std::nullopt);
  };
}

// Clearing the shared flag comes first in effect: a posted close holds its own copy of it and
// returns without touching the destroyed history.
TChangeHistory::~TChangeHistory() {
  *FLife = false;
  FServer.OnNeedAppts = FSaved->NeedAppts;
  FServer.OnPostAppt = FSaved->PostAppt;
  FServer.OnDeleteAppt = FSaved->DeleteAppt;
  FServer.OnRefreshAppt = FSaved->RefreshAppt;
  if (FAdapter) FAdapter->OnSeriesRows = FSaved->SeriesRows;
}

std::optional<TStoredAppt> TChangeHistory::Known(const std::string& ID) const {
  const auto It = FKnown.find(TextKey(ID));
  if (It == FKnown.end()) return std::nullopt;
  return It->second;
}

void TChangeHistory::Remember(const TKIRVAAppt& Appt) {
  if (Appt.ScheduleCount() > 0) FKnown[TextKey(Appt.ID())] = TStoredAppt::FromAppt(Appt);
}

// Merges repeated writes of one ID: the first Before stays and After is replaced. A start moved
// from 9:00 to 9:30 and then to 10:00 becomes one change, 9:00 to 10:00. A series row and a shown
// appointment with the same ID remain separate entries.
void TChangeHistory::Noted(const std::string& ID, std::optional<TStoredAppt> Before,
                           std::optional<TStoredAppt> After, bool Row) {
  if (FApplying) return;
  for (TChange& C : FOpen)
    if (C.Row == Row && SameText(C.ID, ID)) {
      C.After = std::move(After);
      return;
    }
  FOpen.push_back(TChange{ID, std::move(Before), std::move(After), Row});
  // At most one close is pending, and none is posted while a hold is on, as releasing the last
  // hold closes the step.
  if (FHeld || FAsking || FClosePosted) return;
  // The rest of the gesture writes before the event loop turns again.
  FClosePosted = true;
  Application().Post([this, Life = FLife] {
    if (!*Life) return;
    FClosePosted = false;
    // A hold may have begun after the close was posted; the step then stays open until that hold
    // ends.
    if (!FHeld && !FAsking) Close();
  });
}

void TChangeHistory::Hold(bool Value) {
  if (FHeld == Value) return;
  FHeld = Value;
  if (!Value && !FAsking) Close();
}

void TChangeHistory::HoldForAnswer(bool Value) {
  if (FAsking == Value) return;
  FAsking = Value;
  if (!Value && !FHeld) Close();
}

// The series is matched by the ID itself or by the series part of an occurrence's ID. Rows are
// never covered, so Check() and Apply() still handle them.
bool TChangeHistory::Covered(const TStep& Step, const TChange& C) {
  if (C.Row) return false;
  std::string SeriesID, Rid;
  SplitOccurrenceID(C.ID, SeriesID, Rid);
  for (const TChange& R : Step)
    if (R.Row && (SameText(R.ID, C.ID) || (!SeriesID.empty() && SameText(R.ID, SeriesID)))) return true;
  return false;
}

void TChangeHistory::Close() {
  TStep Step;
  // Changes are moved out and the list emptied before OnStep runs, so whatever the listener causes
  // to be noted starts a new step.
  for (TChange& C : FOpen)
    if (!Same(C.Before, C.After)) Step.push_back(std::move(C));
  FOpen.clear();
  if (!Step.empty() && OnStep) OnStep(Step);
}

void TChangeHistory::Forget(const std::string& ID) {
  std::erase_if(FOpen, [&](const TChange& C) { return SameText(C.ID, ID); });
}

// Prefers the server's live object to the stored row, so edits not yet stored count too.
std::optional<TStoredAppt> TChangeHistory::Current(const std::string& ID) const {
  TStoredAppt Stored;
  const bool InStore = FLoad(ID, Stored);
  if (TKIRVAAppt* Appt = FServer.FindAppt(ID)) {
    // A deleted appointment stays with the server until the cache frees it: gone all the
    // same (neither stored nor written since).
    if (Appt->ScheduleCount() == 0 || (!InStore && !Known(ID))) return std::nullopt;
    return TStoredAppt::FromAppt(*Appt);
  }
  if (InStore) return Stored;
  return std::nullopt;
}

// Stops at the first difference. Undoing a move from 9:00 to 10:00 expects 10:00 now; if the start
// is 11:00, the answer names the appointment and the changed fields.
std::string TChangeHistory::Check(const TStep& Step, bool Undo) const {
  for (const TChange& C : Step) {
    if (Covered(Step, C)) continue;  // its rows say it
    const std::optional<TStoredAppt>& Expected = Undo ? C.After : C.Before;
    const std::optional<TStoredAppt> Now = C.Row ? FAdapter->CurrentRow(C.ID) : Current(C.ID);
    if (Same(Now, Expected)) continue;
    if (!Now) return Named(Expected, Now) + " was deleted since, on this desk or another one";
    if (!Expected) return Named(Now, Expected) + " was made again since";
    std::string Fields;
    for (const std::string& F : Expected->ChangedFields(*Now)) Fields += (Fields.empty() ? "" : ", ") + F;
    return Named(Expected, Now) + " was changed since (" + Fields + "), on this desk or another one";
  }
  return {};
}

void TChangeHistory::Apply(const TStep& Step, bool Undo) {
  Close();  // what was open is a step of its own, before this one
  FApplying = true;
  // The flag is reset even when a write throws; otherwise later gestures would go unrecorded.
  TryFinally(
      [&] {
        // The series' rows at once, as they were: the appointments shown of them follow.
        std::vector<std::pair<std::string, std::optional<TStoredAppt>>> Rows;
        for (const TChange& C : Step)
          if (C.Row) Rows.emplace_back(C.ID, Undo ? C.Before : C.After);
        if (!Rows.empty()) FAdapter->RestoreRows(Rows);
        // Backwards through the step, for a redo as well. Rows and the appointments they cover
        // were dealt with by RestoreRows above.
        for (auto It = Step.rbegin(); It != Step.rend(); ++It) {
          const TChange& C = *It;
          if (C.Row || Covered(Step, C)) continue;
          const std::optional<TStoredAppt>& Target = Undo ? C.Before : C.After;
          TKIRVAAppt* Appt = FServer.FindAppt(C.ID);
          // No target means the appointment did not exist on that side: it is deleted, or left
          // alone if already gone.
          if (!Target) {
            if (Appt) FServer.dbDeleteAppt(Appt);
            continue;
          }
          // Deleted on this side of the step: what the server still holds of it is the
          // deleted one, left for the cache; the appointment is made anew.
          if (Appt && !(Undo ? C.After : C.Before)) {
            delete Appt;
            Appt = nullptr;
          }
          const bool Made = !Appt;
          if (Made) Appt = FServer.dbNewAppt(C.ID);
          try {
            Target->ApplyTo(*Appt);  // the names last: that posts
            Appt->Post();
          } catch (...) {
            // A new appointment whose write failed is removed while it has no resource yet. The
            // lookup comes first because the pointer may no longer be valid after the failure.
            if (Made && FServer.FindAppt(C.ID) == Appt && Appt->ScheduleCount() == 0) delete Appt;
            throw;
          }
          if (TKIRVAAppt* Still = FServer.FindAppt(C.ID)) Remember(*Still);
        }
      },
      [&] { FApplying = false; });
}

}  // namespace kirva
