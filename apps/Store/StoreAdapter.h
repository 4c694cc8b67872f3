// The application side of a schedule server's persistence events, served from a store:
// OnNeedAppts loads a schedule's appointments, OnPostAppt writes one, OnDeleteAppt removes
// one, OnRefreshAppt / OnRefreshSched / OnRefreshAll read them back, OnFlush writes an
// unsaved appointment before the cache frees it.
//
// Nothing is lost when the store refuses a write (locked, read-only, disk full): the
// change is kept here, reported through OnError, served to the views in place of the
// stored row, and written again by RetryPending or SaveAll; the appointment shows as
// modified meanwhile. A stored row that cannot be shown is skipped and reported once,
// and the rest of the schedule loads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/Store/SchedulerStore.h"

namespace kirva {

class TKIRVAServer;
class TKIRVAAppt;
class TKIRVASched;
class TComponent;

class TStoreAdapter {
public:
  explicit TStoreAdapter(TSchedulerStore& Store);
  ~TStoreAdapter();
  TStoreAdapter(const TStoreAdapter&) = delete;
  TStoreAdapter& operator=(const TStoreAdapter&) = delete;

  TSchedulerStore& Store() const { return FStore; }

  // Answers Server's persistence events from now on. Either may be freed first: the
  // adapter going takes its handlers off the server, a server going is forgotten.
  void AttachServer(TKIRVAServer* Server);
  void DetachServer();
  TKIRVAServer* Server() const { return FServer; }

  // A write refused or a row skipped, in words for the user. Unassigned: the messages
  // are only collected (Messages).
  std::function<void(const std::string& Message)> OnError;
  const std::vector<std::string>& Messages() const { return FMessages; }

  // Changes the store refused, kept to be written again, in the order they were made.
  int PendingCount() const { return static_cast<int>(FPendingOrder.size()); }
  bool IsPending(const std::string& ID) const;
  // Writes the kept changes again, oldest first, stopping at the first refusal (which is
  // reported); true when none is left.
  bool RetryPending();
  // Before closing: posts every modified appointment of the server, then writes the kept
  // changes; true when everything is in the store.
  bool SaveAll();
  // Drops the kept changes (the user chose to discard them).
  void DiscardPending();

  // Rows skipped while loading, each once.
  const std::vector<TStoreProblem>& Problems() const { return FProblems; }

  // The server's OnNeedAppts.
  void LoadSchedule(TKIRVASched& Schedule);

private:
  class TServerWatch;
  struct TPending {
    std::string ID;
    bool Deleted = false;
    TStoredAppt Appt;  // the change to write, when not deleted
  };

  void Report(const std::string& Message);
  void Keep(const std::string& ID, TPending Change, const EStoreError& E);
  void Forget(const std::string& ID);
  void PostAppt(TKIRVAAppt& Appt);
  void DeleteAppt(TKIRVAAppt& Appt);
  void RefreshAppt(TKIRVAAppt& Appt);
  void RefreshSchedule(TKIRVASched& Schedule);
  // The stored appointments of (Name, Day) with the kept changes in place of their rows.
  std::vector<TStoredAppt> Current(const std::string& Name, TDate Date);
  // Loads Stored into Appt; a refused value is reported, not raised.
  bool Apply(const TStoredAppt& Stored, TKIRVAAppt& Appt);
  void MarkUnsavedLater(const std::string& ID);

  TSchedulerStore& FStore;
  TKIRVAServer* FServer = nullptr;
  std::unique_ptr<TServerWatch> FWatch;
  std::uint64_t FSerial;
  std::map<std::string, TPending> FPending;  // by TextKey of the ID
  std::vector<std::string> FPendingOrder;    // keys, oldest first
  std::vector<TStoreProblem> FProblems;
  std::set<std::string> FReported;  // keys of the skipped rows already reported
  std::vector<std::string> FMessages;
};

}  // namespace kirva
