#include "apps/Store/StoreAdapter.h"

#include <algorithm>

#include "Framework/Backend.h"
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

TStoreAdapter::TStoreAdapter(TSchedulerStore& Store)
    : FStore(Store), FSerial(NextSerial++), FDisplay(TTimeZone::Find(TTimeZone::SystemZoneName())) {
  if (!FDisplay) FDisplay = &TTimeZone::Utc();
  LiveAdapters()[FSerial] = this;
}

TStoreAdapter::~TStoreAdapter() {
  LiveAdapters().erase(FSerial);
  DetachServer();
}

namespace {
// Runs Work on the adapter with that serial, if it still exists, at the next message.
void Later(std::uint64_t Serial, std::function<void(TStoreAdapter&)> Work) {
  Application().Post([Serial, Work = std::move(Work)] {
    auto It = LiveAdapters().find(Serial);
    if (It != LiveAdapters().end()) Work(*It->second);
  });
}
}  // namespace

void TStoreAdapter::PostLater(std::function<void(TStoreAdapter&)> Work) {
  Later(FSerial, std::move(Work));
}

void TStoreAdapter::AttachServer(TKIRVAServer* Server) {
  DetachServer();
  if (!Server) return;
  if (!FWatch) FWatch = std::make_unique<TServerWatch>(*this);
  FServer = Server;
  FWatch->FreeNotification(Server);
  Server->OnNeedAppts = [this](TObject*, TKIRVASched* Schedule) {
    if (Schedule) LoadSchedule(*Schedule);
    AfterStoreCall();
  };
  Server->OnPostAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) PostAppt(*Appt);
    AfterStoreCall();
  };
  Server->OnDeleteAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) DeleteAppt(*Appt);
    AfterStoreCall();
  };
  Server->OnRefreshAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) RefreshAppt(*Appt);
    AfterStoreCall();
  };
  Server->OnRefreshSched = [this](TObject*, TKIRVASched* Schedule) {
    if (Schedule) RefreshSchedule(*Schedule);
    AfterStoreCall();
  };
  Server->OnRefreshAll = [this](TObject*) {
    for (int I = 0; FServer && I < FServer->ScheduleCount(); ++I)
      RefreshSchedule(*FServer->GetSchedule(I));
    AfterStoreCall();
  };
  if (FStore.Connected())
    StartWatch();
  else
    ConnectionLost();
}

void TStoreAdapter::DetachServer() {
  StopWatch();
  if (FReconnect) FReconnect->SetEnabled(false);
  if (FSilence) FSilence->SetEnabled(false);
  if (FRetry) FRetry->SetEnabled(false);
  if (!FServer) return;
  FServer->OnNeedAppts = nullptr;
  FServer->OnPostAppt = nullptr;
  FServer->OnDeleteAppt = nullptr;
  FServer->OnRefreshAppt = nullptr;
  FServer->OnRefreshSched = nullptr;
  FServer->OnRefreshAll = nullptr;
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

void TStoreAdapter::ReportCause(const std::string& Cause, const std::string& Message) {
  FCause = Message;
  if (Cause == FCauseReason) return;
  FCauseReason = Cause;
  Report(Message);
}

void TStoreAdapter::Enqueue(TPending Change) {
  Forget(Change.ID);
  const std::string Key = TextKey(Change.ID);
  FPending.emplace(Key, std::move(Change));
  FPendingOrder.push_back(Key);
}

bool TStoreAdapter::WriteKept() {
  // Said once the writes are over, whichever way they end.
  struct TSay {
    TStoreAdapter& Self;
    bool Wrote = false;
    ~TSay() {
      if (Wrote && Self.OnStoreChanged) Self.OnStoreChanged();
    }
  } Say{*this};
  while (!FPendingOrder.empty()) {
    if (!FStore.Connected()) {
      ConnectionLost();
      return false;
    }
    const TPending Change = FPending.at(FPendingOrder.front());
    try {
      if (Change.Deleted)
        FStore.DeleteAppt(Change.ID);
      else
        FStore.SaveAppt(Change.Appt);
    } catch (const EStoreConflict& E) {
      Conflict(E, Change);
      continue;
    } catch (const EStoreRejected& E) {
      Rejected(Change, E);
      continue;
    } catch (const EStoreError& E) {
      if (!FStore.Connected()) {
        ConnectionLost();
        return false;
      }
      const int Kept = PendingCount();
      ReportCause(E.Reason(), E.Message() + ". " +
                                  (Kept == 1 ? std::string("The change is")
                                             : IntToStr(Kept) + " changes are") +
                                  " kept and saved again later.");
      ScheduleRetry();
      return false;
    }
    Forget(Change.ID);
    Say.Wrote = true;
    if (!Change.Deleted) Written(Change.Appt);
  }
  FCause.clear();
  FCauseReason.clear();
  FRetryDelayMs = FirstRetryDelayMs;
  if (FRetry) FRetry->SetEnabled(false);
  FWroteAll = true;
  return true;
}

// A kept change that has been written: the appointment stops showing as unsaved, unless
// it has changed again since. Not now: the write may be one step of a user's gesture, which
// must not be repainted under it.
void TStoreAdapter::Written(const TStoredAppt& Change) {
  Later(FSerial, [Change](TStoreAdapter& Self) {
    TKIRVAAppt* Appt = Self.FServer ? Self.FServer->FindAppt(Change.ID) : nullptr;
    if (!Appt || !Appt->Modified() || Self.IsPending(Change.ID) || !Self.ToStore(*Appt).SameContent(Change))
      return;
    Appt->Notify(Self.FServer, sncPostAppt);
    Appt->RefreshControls();
  });
}

// Writing it again would fail alike: the user hears why, and the appointment shows what is
// stored (nothing, when it was new) instead of a change that is not kept anywhere.
void TStoreAdapter::Rejected(const TPending& Change, const EStoreRejected& E) {
  Forget(Change.ID);
  Report(E.Message() + ". The change is not saved.");
  ShowStoredLater(Change.ID);
}

void TStoreAdapter::ScheduleRetry() {
  if (FLost) return;  // reconnecting writes them
  if (!FRetry) {
    FRetry = std::make_unique<TTimer>();
    FRetry->SetEnabled(false);
    FRetry->SetOnTimer([this](TObject*) { RetryTick(); });
  }
  if (FRetry->Enabled()) return;  // a user's write in between keeps the wait as it is
  FRetry->SetInterval(FRetryDelayMs);
  FRetry->SetEnabled(true);
}

void TStoreAdapter::RetryTick() {
  FRetry->SetEnabled(false);
  if (FLost) return;
  FRetryDelayMs = std::min(FRetryDelayMs * 2, LastRetryDelayMs);
  WriteKept();
  AfterStoreCall();
}

unsigned TStoreAdapter::RetryDelayMs() const {
  return FRetry && FRetry->Enabled() ? FRetry->Interval() : 0;
}

void TStoreAdapter::NotifyPending() {
  const int Count = PendingCount();
  const std::string Cause = PendingCause();
  if (Count == FNotifiedCount && Cause == FNotifiedCause) return;
  const bool AllWritten = FNotifiedCount > 0 && Count == 0 && FWroteAll;
  FNotifiedCount = Count;
  FNotifiedCause = Cause;
  if (OnPendingChanged) OnPendingChanged();
  if (AllWritten && OnAllWritten) OnAllWritten();
}

// ---- conflicts ----------------------------------------------------------------------------

// Retrying would only meet the newer change again: the user's version is kept where the
// application can show or re-apply it, and the appointment shows what is stored now.
void TStoreAdapter::Conflict(const EStoreConflict& E, TPending Change) {
  const std::string Key = TextKey(Change.ID);
  Forget(Change.ID);
  std::erase_if(FConflicts, [&](const TConflict& C) { return TextKey(C.ID) == Key; });
  FConflicts.push_back({Change.ID, Change.Deleted, std::move(Change.Appt), E.Message()});
  Report(E.Message() + ". Your version is kept among the conflicts and the newer one is shown.");
  ShowStoredLater(FConflicts.back().ID);
}

void TStoreAdapter::ShowStoredLater(const std::string& ID) {
  // Not now: the post that met the conflict may be one step of a longer change (a drop
  // posts on removing and on adding a schedule), which must not go on from the newer row.
  Later(FSerial, [ID](TStoreAdapter& Self) { Self.ShowStored(ID, true); });
}

bool TStoreAdapter::ReapplyConflict(const std::string& ID) {
  const std::string Key = TextKey(ID);
  auto It = std::find_if(FConflicts.begin(), FConflicts.end(),
                         [&](const TConflict& C) { return TextKey(C.ID) == Key; });
  if (It == FConflicts.end()) return false;
  const TConflict C = *It;
  try {
    TStoredAppt Now;
    if (FStore.LoadAppt(ID, Now))
      FStore.Adopt(Now);
    else
      FStore.AdoptGone(ID);
    if (C.Deleted)
      FStore.DeleteAppt(ID);
    else
      FStore.SaveAppt(C.Mine);
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message());
    AfterStoreCall();
    return false;
  }
  std::erase_if(FConflicts, [&](const TConflict& X) { return TextKey(X.ID) == Key; });
  ShowStored(ID, true);
  AfterStoreCall();
  if (OnStoreChanged) OnStoreChanged();
  return true;
}

void TStoreAdapter::DismissConflict(const std::string& ID) {
  const std::string Key = TextKey(ID);
  std::erase_if(FConflicts, [&](const TConflict& C) { return TextKey(C.ID) == Key; });
}

// ---- other desks' changes -----------------------------------------------------------------

void TStoreAdapter::ShowStored(const std::string& ID, bool Force, const TStoreChange* Change) {
  if (!FServer || IsPending(ID)) return;  // the kept change meets the newer row when written
  if (TKIRVAAppt* Appt = FServer->FindAppt(ID)) {
    // An unsaved change stays as the user left it; its post meets the newer row.
    if (Appt->Modified() && !Force) return;
    // The refresh repaints the schedules the appointment is in afterwards; those it leaves
    // are told here.
    std::vector<TKIRVASched*> Was;
    for (int I = 0; I < Appt->ConnectionCount(); ++I) Was.push_back(Appt->GetConnection(I));
    FServer->dbRefreshAppt(Appt);
    for (TKIRVASched* S : Was) {
      bool Still = false;
      for (int I = 0; I < FServer->ScheduleCount(); ++I) Still = Still || FServer->GetSchedule(I) == S;
      bool Connected = false;
      if (Still && FServer->FindAppt(ID) == Appt)
        for (int I = 0; I < Appt->ConnectionCount(); ++I) Connected = Connected || Appt->GetConnection(I) == S;
      if (Still && !Connected) FServer->RefreshConnections(S);
    }
    return;
  }
  if (ShowSeriesChange(ID, Change)) return;
  // Not held: it matters only where it lands in a schedule the server holds. Places are
  // stored days, a UTC day of a zoned row lying within a day of the wall day shown.
  auto Lands = [this](const TStoreChange::TPlace& P) {
    for (int I = 0; I < FServer->ScheduleCount(); ++I) {
      const TKIRVASched* S = FServer->GetSchedule(I);
      const auto Day = static_cast<std::int64_t>(Trunc(S->SchedDate()));
      for (std::int64_t D = Day - 1; D <= Day + 1; ++D)
        if (P.Covers(S->SchedName(), D)) return true;
    }
    return false;
  };
  if (Change && Change->PlacesKnown && (Change->Kind == TStoreChange::ckDeleted || !Lands(Change->After)))
    return;
  if (!Change || !Change->PlacesKnown) {
    TStoredAppt Stored;
    try {
      if (!LoadStored(ID, Stored)) return;
    } catch (const EStoreError& E) {
      if (FStore.Connected()) Report(E.Message());
      return;
    }
    TStoreChange::TPlace P;
    P.Schedules = Stored.Schedules;
    P.StartDay = Stored.StartDay;
    P.EndDay = Stored.EndDay;
    if (!Lands(P)) return;
  }
  // Made quietly, then read in the server's refresh: the schedules it joins repaint.
  TKIRVAAppt* Appt = FServer->dbNewAppt(ID);
  FServer->dbRefreshAppt(Appt);
  if (FServer && FServer->FindAppt(ID) == Appt && Appt->ConnectionCount() == 0 && !Appt->Modified())
    delete Appt;
}

void TStoreAdapter::ReadChanges() {
  std::vector<TStoreChange> Changes = FStore.TakeChanges();
  if (!FStore.Connected()) {
    ConnectionLost();  // what arrived is read again with everything once the store is back
    return;
  }
  // The answer the store was waiting for came: everything is read again there.
  if (FLost) {
    Restored();
    return;
  }
  // The last announcement of each appointment is enough: the row is read as it is now.
  std::vector<const TStoreChange*> Last;
  std::map<std::string, std::size_t> At;
  for (const TStoreChange& C : Changes) {
    if (C.ID.empty()) {
      RefreshAllKeepingEdits();
      AfterStoreCall();
      if (OnStoreChanged) OnStoreChanged();
      return;
    }
    const std::string Key = TextKey(C.ID);
    if (auto It = At.find(Key); It != At.end()) {
      Last[It->second] = &C;
    } else {
      At.emplace(Key, Last.size());
      Last.push_back(&C);
    }
  }
  // Every row these announcements concern, in one read instead of one each: with many desks
  // writing, this is most of a desk's work. Also for one: the row is looked at more than
  // once on its way in (is it a series? where does it land? the refresh itself).
  if (!Last.empty()) {
    std::vector<std::string> IDs;
    for (const TStoreChange* C : Last) IDs.push_back(C->ID);
    try {
      for (TStoredAppt& A : FStore.LoadApptsByID(IDs)) {
        const std::string Key = TextKey(A.ID);
        FPrefetched.emplace(Key, std::move(A));
      }
      for (const std::string& ID : IDs) FPrefetchAsked.insert(TextKey(ID));
    } catch (const EStoreError& E) {
      if (FStore.Connected()) Report(E.Message());
    }
  }
  TryFinally(
      [&] {
        for (const TStoreChange* C : Last) {
          if (!FServer || !FStore.Connected()) break;
          ShowStored(C->ID, false, C);
        }
      },
      [&] {
        FPrefetched.clear();
        FPrefetchAsked.clear();
      });
  AfterStoreCall();
  if (!Last.empty() && OnStoreChanged) OnStoreChanged();
}

bool TStoreAdapter::LoadStored(const std::string& ID, TStoredAppt& Stored) {
  if (!FPrefetchAsked.count(TextKey(ID))) return FStore.LoadAppt(ID, Stored);
  const auto It = FPrefetched.find(TextKey(ID));
  if (It == FPrefetched.end()) return false;
  Stored = It->second;
  return true;
}

void TStoreAdapter::RefreshAllKeepingEdits() {
  if (!FServer) return;
  std::vector<std::string> Edited;
  for (int I = 0; I < FServer->ApptCount(); ++I)
    if (FServer->GetAppt(I)->Modified()) Edited.push_back(FServer->GetAppt(I)->ID());
  for (const std::string& ID : Edited) FKeepLocal.insert(TextKey(ID));
  try {
    FServer->dbRefreshAll();
  } catch (...) {
    FKeepLocal.clear();
    throw;
  }
  FKeepLocal.clear();
  // The refresh cleared every modified flag; the unsaved changes are still unsaved.
  for (const std::string& ID : Edited)
    if (TKIRVAAppt* Appt = FServer ? FServer->FindAppt(ID) : nullptr) Appt->SetModified();
}

// ---- the connection -------------------------------------------------------------------------

void TStoreAdapter::StartWatch() {
  if (FWatchId || !FServer) return;
  const int Fd = FStore.ChangeSocket();
  if (Fd < 0) return;
  FWatchId = ClockBackend().WatchReadable(Fd, [this] { ReadChanges(); });
}

void TStoreAdapter::StopWatch() {
  if (FWatchId) ClockBackend().StopWatch(FWatchId);
  FWatchId = 0;
}

void TStoreAdapter::AfterStoreCall() {
  if (!FStore.Connected()) {
    ConnectionLost();
  } else if (FStore.ChangesWaiting() && !FDrainPosted) {
    FDrainPosted = true;
    Later(FSerial, [](TStoreAdapter& Self) {
      Self.FDrainPosted = false;
      Self.ReadChanges();
    });
  }
  NotifyPending();
}

void TStoreAdapter::ConnectionLost() {
  if (FLost) {
    // A server that was only slow may have been given up since.
    if (!FStore.Waiting() && !FSaidLost) {
      StopWatch();
      SayLost();
    }
    return;
  }
  FLost = true;
  if (FRetry) FRetry->SetEnabled(false);
  FDelayMs = 500;
  if (!FReconnect) {
    FReconnect = std::make_unique<TTimer>();
    FReconnect->SetOnTimer([this](TObject*) { TryReconnect(); });
  }
  FReconnect->SetEnabled(false);
  FReconnect->SetInterval(FDelayMs);
  FReconnect->SetEnabled(true);
  if (FStore.Waiting()) {
    // The answer may still come, on the socket: it stays watched, and a short pause is
    // not worth a word.
    if (!FSilence) {
      FSilence = std::make_unique<TTimer>();
      FSilence->SetEnabled(false);
      FSilence->SetOnTimer([this](TObject*) {
        FSilence->SetEnabled(false);
        if (FLost && FStore.Waiting() && !FSaidLost) SayNotAnswering();
      });
    }
    FSilence->SetInterval(NotAnsweringMs);
    FSilence->SetEnabled(true);
    return;
  }
  StopWatch();
  SayLost();
}

void TStoreAdapter::SayLost() {
  FSaidLost = true;
  const std::string Message = "connection to " + FStore.Location() +
                              " lost; changes are kept and will be written when it is back";
  FCause = Message;
  FCauseReason = Message;
  Report(Message);
  NotifyPending();
}

void TStoreAdapter::SayNotAnswering() {
  FSaidLost = true;
  const std::string Message = "Scheduler database \"" + FStore.Location() +
                              "\" is not answering; changes are kept and will be written when it "
                              "answers again";
  FCause = Message;
  FCauseReason = Message;
  Report(Message);
  NotifyPending();
}

void TStoreAdapter::TryReconnect() {
  if (!FLost) {
    FReconnect->SetEnabled(false);
    return;
  }
  if (!FStore.Reconnect()) {
    if (!FStore.Waiting()) {
      ConnectionLost();  // given up: said as a lost connection, if not yet
      // Each new reason an attempt fails for is said once.
      if (const std::string Why = FStore.ConnectionProblem(); !Why.empty() && Why != FLastProblem) {
        FLastProblem = Why;
        Report("connection to " + FStore.Location() + " cannot be made yet: " + Why);
      }
    }
    FDelayMs = std::min(FDelayMs * 2, 30000u);
    FReconnect->SetInterval(FDelayMs);
    return;
  }
  Restored();
}

void TStoreAdapter::Restored() {
  FReconnect->SetEnabled(false);
  if (FSilence) FSilence->SetEnabled(false);
  FLost = false;
  FDelayMs = 500;
  FCauseReason.clear();
  FLastProblem.clear();
  StopWatch();  // the socket may be another one now
  StartWatch();
  if (FSaidLost) Report("connection to " + FStore.Location() + " restored");
  FSaidLost = false;
  RetryPending();
  // Nothing was heard while it was away: whatever is shown is read again.
  if (!FLost) RefreshAllKeepingEdits();
  AfterStoreCall();
  if (OnStoreChanged) OnStoreChanged();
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
  const bool Done = WriteKept();
  AfterStoreCall();
  return Done;
}

bool TStoreAdapter::SaveAll() {
  if (FServer) FServer->PostAppts();
  return RetryPending();
}

void TStoreAdapter::DiscardPending() {
  FPending.clear();
  FPendingOrder.clear();
  FCause.clear();
  FCauseReason.clear();
  FWroteAll = false;
  if (FRetry) FRetry->SetEnabled(false);
  NotifyPending();
}

// ---- the server's events ----------------------------------------------------------------

void TStoreAdapter::PostAppt(TKIRVAAppt& Appt) {
  // An appointment deleted while the store refused writes may still be posted by an edit
  // made before (its modified flag outlives the deletion): the deletion stands. One that
  // has schedules again was brought back since, and its post is the newer change.
  if (auto It = FPending.find(TextKey(Appt.ID()));
      It != FPending.end() && It->second.Deleted && Appt.ScheduleCount() == 0)
    return;
  if (PostOccurrence(Appt)) return;
  TPending Change;
  Change.ID = Appt.ID();
  Change.Appt = ToStore(Appt);
  // An override is a row of its series: its change is announced as the series' are.
  std::vector<TRowChange> Rows;
  if (Change.Appt.IsOverride() && OnSeriesRows) Rows.push_back(TRowChange{Change.ID, RowBefore(Change.ID), Change.Appt});
  Remember(Change.Appt, false);
  // Refused at once, not kept: it would wait behind the others only to be refused then.
  if (const std::string Why = Change.Appt.StoreProblem(); !Why.empty()) {
    Rejected(Change, EStoreRejected("Scheduler database \"" + FStore.Location() + "\": " +
                                        ApptSubject(Change.ID) + " cannot be written: " + Why,
                                    Why));
    return;
  }
  Enqueue(std::move(Change));
  WriteKept();
  if (IsPending(Appt.ID())) MarkUnsavedLater(Appt.ID());
  // Not when another desk's newer change stands in its place.
  if (std::none_of(FConflicts.begin(), FConflicts.end(), [&](const TConflict& C) { return SameText(C.ID, Appt.ID()); }))
    AnnounceRows(std::move(Rows));
}

void TStoreAdapter::DeleteAppt(TKIRVAAppt& Appt) {
  if (DeleteOccurrence(Appt)) return;
  TPending Change;
  Change.ID = Appt.ID();
  Change.Deleted = true;
  Enqueue(std::move(Change));
  WriteKept();
}

std::vector<TStoredAppt> TStoreAdapter::Current(const std::string& Name, TDate Date) {
  return ShownRows(Name, Date);
}

bool TStoreAdapter::Apply(const TStoredAppt& Stored, TKIRVAAppt& Appt) {
  try {
    Stored.ApplyTo(Appt);
    FStore.Adopt(Stored);  // what this desk shows is what its next write builds on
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
    // The column stays empty; a reload tries again (after a lost connection, by itself).
    if (FStore.Connected()) Report(E.Message());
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
  if (FKeepLocal.count(TextKey(Appt.ID()))) return;
  TStoredAppt Stored;
  bool Found = false;
  try {
    Found = LoadShown(Appt.ID(), Stored);
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message());
    return;
  }
  if (!Found) FStore.AdoptGone(Appt.ID());
  if (!Found || !Stored.Problem().empty() || !Apply(Stored, Appt))
    Appt.InternalClearSchedules();  // gone from the store, or not showable: shown nowhere
}

void TStoreAdapter::RefreshSchedule(TKIRVASched& Schedule) {
  if (!FServer) return;
  std::vector<TStoredAppt> Rows;
  try {
    Rows = Current(Schedule.SchedName(), Schedule.SchedDate());
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message());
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
    } else if (!IsPending(Stored.ID) && !FKeepLocal.count(TextKey(Stored.ID))) {
      Apply(Stored, *Appt);
    }
  }
  // Those the store no longer has here may have moved elsewhere, or be gone.
  for (const std::string& ID : Held)
    if (!Seen.count(TextKey(ID)))
      if (TKIRVAAppt* Appt = FServer->FindAppt(ID)) RefreshAppt(*Appt);
}

}  // namespace kirva
