#include "apps/Store/StoreAdapter.h"

#include <algorithm>

#include "Framework/Forms.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva {

namespace {

// Posted work outlives nothing: it finds its adapter by serial number, or not at all.
std::map<std::uint64_t, TStoreAdapter*>& LiveAdapters() {
  static std::map<std::uint64_t, TStoreAdapter*> Live;
  return Live;
}
std::uint64_t NextSerial = 1;

}  // namespace

// Told by the server's free notification when it goes, so the adapter never reaches a
// destroyed server.
class TStoreAdapter::TServerWatch : public TComponent {
public:
  explicit TServerWatch(TStoreAdapter& Adapter) : FAdapter(Adapter) {}

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAdapter.FServer) FAdapter.FServer = nullptr;
  }

private:
  TStoreAdapter& FAdapter;
};

TStoreAdapter::TStoreAdapter(TSchedulerStore& Store) : FStore(Store), FSerial(NextSerial++) {
  LiveAdapters()[FSerial] = this;
}

TStoreAdapter::~TStoreAdapter() {
  LiveAdapters().erase(FSerial);
  DetachServer();
}

void TStoreAdapter::AttachServer(TKIRVAServer* Server) {
  DetachServer();
  if (!Server) return;
  if (!FWatch) FWatch = std::make_unique<TServerWatch>(*this);
  FServer = Server;
  FWatch->FreeNotification(Server);
  Server->OnNeedAppts = [this](TObject*, TKIRVASched* Schedule) {
    if (Schedule) LoadSchedule(*Schedule);
  };
  Server->OnPostAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) PostAppt(*Appt);
  };
  Server->OnDeleteAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) DeleteAppt(*Appt);
  };
  Server->OnRefreshAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) RefreshAppt(*Appt);
  };
  Server->OnRefreshSched = [this](TObject*, TKIRVASched* Schedule) {
    if (Schedule) RefreshSchedule(*Schedule);
  };
  Server->OnRefreshAll = [this](TObject*) {
    for (int I = 0; FServer && I < FServer->ScheduleCount(); ++I)
      RefreshSchedule(*FServer->GetSchedule(I));
  };
  // The cache frees appointments no view shows, modified or not: an unsaved one is
  // written first (or kept here when the store refuses it).
  Server->OnFlush = [this](TObject*, TObject* FlushObj, bool&) {
    auto* Appt = dynamic_cast<TKIRVAAppt*>(FlushObj);
    if (Appt && Appt->Modified() && FServer) FServer->dbPostAppt(Appt);
  };
}

void TStoreAdapter::DetachServer() {
  if (!FServer) return;
  FServer->OnNeedAppts = nullptr;
  FServer->OnPostAppt = nullptr;
  FServer->OnDeleteAppt = nullptr;
  FServer->OnRefreshAppt = nullptr;
  FServer->OnRefreshSched = nullptr;
  FServer->OnRefreshAll = nullptr;
  FServer->OnFlush = nullptr;
  FWatch->RemoveFreeNotification(FServer);
  FServer = nullptr;
}

// ---- messages and kept changes ------------------------------------------------------------

void TStoreAdapter::Report(const std::string& Message) {
  FMessages.push_back(Message);
  if (OnError) OnError(Message);
}

bool TStoreAdapter::IsPending(const std::string& ID) const {
  return FPending.count(TextKey(ID)) != 0;
}

void TStoreAdapter::Forget(const std::string& ID) {
  const std::string Key = TextKey(ID);
  if (FPending.erase(Key))
    FPendingOrder.erase(std::find(FPendingOrder.begin(), FPendingOrder.end(), Key));
}

void TStoreAdapter::Keep(const std::string& ID, TPending Change, const EStoreError& E) {
  Forget(ID);
  const std::string Key = TextKey(ID);
  Change.ID = ID;
  FPending.emplace(Key, std::move(Change));
  FPendingOrder.push_back(Key);
  Report(E.Message() + ". The change is kept and saved again later.");
}

// The server clears the modified flag once the post handler returns, written or not; an
// appointment whose change is only kept here shows as modified again right after.
void TStoreAdapter::MarkUnsavedLater(const std::string& ID) {
  const std::uint64_t Serial = FSerial;
  Application().Post([Serial, ID] {
    auto It = LiveAdapters().find(Serial);
    if (It == LiveAdapters().end()) return;
    TStoreAdapter& Self = *It->second;
    if (!Self.FServer || !Self.IsPending(ID)) return;
    if (TKIRVAAppt* Appt = Self.FServer->FindAppt(ID)) {
      Appt->SetModified();
      Appt->RefreshControls();
    }
  });
}

bool TStoreAdapter::RetryPending() {
  while (!FPendingOrder.empty()) {
    const std::string Key = FPendingOrder.front();
    const TPending& Change = FPending.at(Key);
    try {
      if (Change.Deleted)
        FStore.DeleteAppt(Change.ID);
      else
        FStore.SaveAppt(Change.Appt);
    } catch (const EStoreError& E) {
      Report(E.Message() + ". " + IntToStr(PendingCount()) +
             (PendingCount() == 1 ? " change is" : " changes are") + " not saved yet.");
      return false;
    }
    FPending.erase(Key);
    FPendingOrder.erase(FPendingOrder.begin());
  }
  return true;
}

bool TStoreAdapter::SaveAll() {
  if (FServer) FServer->PostAppts();
  return RetryPending();
}

void TStoreAdapter::DiscardPending() {
  FPending.clear();
  FPendingOrder.clear();
}

// ---- the server's events ----------------------------------------------------------------

void TStoreAdapter::PostAppt(TKIRVAAppt& Appt) {
  TPending Change;
  Change.Appt = TStoredAppt::FromAppt(Appt);
  Forget(Appt.ID());  // this change supersedes a kept one of the same appointment
  try {
    FStore.SaveAppt(Change.Appt);
  } catch (const EStoreError& E) {
    Keep(Appt.ID(), std::move(Change), E);
    MarkUnsavedLater(Appt.ID());
    return;
  }
  // The store takes writes again: the changes it refused before follow.
  if (!FPendingOrder.empty()) RetryPending();
}

void TStoreAdapter::DeleteAppt(TKIRVAAppt& Appt) {
  Forget(Appt.ID());
  try {
    FStore.DeleteAppt(Appt.ID());
  } catch (const EStoreError& E) {
    TPending Change;
    Change.Deleted = true;
    Keep(Appt.ID(), std::move(Change), E);
    return;
  }
  if (!FPendingOrder.empty()) RetryPending();
}

std::vector<TStoredAppt> TStoreAdapter::Current(const std::string& Name, TDate Date) {
  std::vector<TStoreProblem> Problems;
  std::vector<TStoredAppt> Rows = FStore.LoadAppts(Name, Date, Problems);
  for (TStoreProblem& P : Problems) {
    if (!FReported.insert(TextKey(P.ID)).second) continue;
    Report(P.Message);
    FProblems.push_back(std::move(P));
  }
  if (FPending.empty()) return Rows;
  std::vector<TStoredAppt> Result;
  for (TStoredAppt& Row : Rows)
    if (!IsPending(Row.ID)) Result.push_back(std::move(Row));
  const auto Day = static_cast<std::int64_t>(Trunc(Date));
  for (const std::string& Key : FPendingOrder) {
    const TPending& Change = FPending.at(Key);
    if (!Change.Deleted && Change.Appt.Covers(Name, Day)) Result.push_back(Change.Appt);
  }
  return Result;
}

bool TStoreAdapter::Apply(const TStoredAppt& Stored, TKIRVAAppt& Appt) {
  try {
    Stored.ApplyTo(Appt);
    return true;
  } catch (const Exception& E) {
    if (FReported.insert(TextKey(Stored.ID)).second) {
      TStoreProblem P{Stored.ID, "Scheduler database \"" + FStore.Location() +
                                     "\": appointment \"" + Stored.ID +
                                     "\" is not shown: " + E.Message()};
      Report(P.Message);
      FProblems.push_back(std::move(P));
    }
    return false;
  }
}

void TStoreAdapter::LoadSchedule(TKIRVASched& Schedule) {
  if (!FServer) return;
  std::vector<TStoredAppt> Rows;
  try {
    Rows = Current(Schedule.SchedName(), Schedule.SchedDate());
  } catch (const EStoreError& E) {
    Report(E.Message());  // the column stays empty; a reload tries again
    return;
  }
  for (const TStoredAppt& Stored : Rows) {
    // Held already (another day of it, or another of its resources, was loaded first): the
    // new schedule connects it by itself, and the copy in memory may be newer.
    if (FServer->FindAppt(Stored.ID)) continue;
    TKIRVAAppt* Appt = FServer->dbNewAppt(Stored.ID);
    if (!Apply(Stored, *Appt)) delete Appt;  // a half-made appointment must not stay
  }
}

void TStoreAdapter::RefreshAppt(TKIRVAAppt& Appt) {
  if (IsPending(Appt.ID())) return;  // the unsaved change is the newest there is
  TStoredAppt Stored;
  bool Found = false;
  try {
    Found = FStore.LoadAppt(Appt.ID(), Stored);
  } catch (const EStoreError& E) {
    Report(E.Message());
    return;
  }
  if (!Found || !Stored.Problem().empty() || !Apply(Stored, Appt))
    Appt.InternalClearSchedules();  // gone from the store, or not showable: shown nowhere
}

void TStoreAdapter::RefreshSchedule(TKIRVASched& Schedule) {
  if (!FServer) return;
  std::vector<TStoredAppt> Rows;
  try {
    Rows = Current(Schedule.SchedName(), Schedule.SchedDate());
  } catch (const EStoreError& E) {
    Report(E.Message());
    return;
  }
  std::vector<std::string> Held;
  for (int I = 0; I < Schedule.ApptCount(); ++I) Held.push_back(Schedule.GetAppt(I)->ID());
  std::set<std::string> Seen;
  for (const TStoredAppt& Stored : Rows) {
    Seen.insert(TextKey(Stored.ID));
    TKIRVAAppt* Appt = FServer->FindAppt(Stored.ID);
    if (!Appt) {
      Appt = FServer->dbNewAppt(Stored.ID);
      if (!Apply(Stored, *Appt)) delete Appt;
    } else if (!IsPending(Stored.ID)) {
      Apply(Stored, *Appt);
    }
  }
  // Those the store no longer has here may have moved elsewhere, or be gone.
  for (const std::string& ID : Held)
    if (!Seen.count(TextKey(ID)))
      if (TKIRVAAppt* Appt = FServer->FindAppt(ID)) RefreshAppt(*Appt);
}

}  // namespace kirva
