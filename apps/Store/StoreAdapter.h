// The application side of a schedule server's persistence events, served from a store:
// OnNeedAppts loads a schedule's appointments, OnPostAppt writes one, OnDeleteAppt removes
// one, OnRefreshAppt / OnRefreshSched / OnRefreshAll read them back. (An unsaved
// appointment the cache frees is posted by the server itself before it goes, unless it was
// deleted.)
//
// Nothing is lost when the store refuses a write (locked, read-only, disk full): the
// change is kept here, served to the views in place of the stored row, and written again
// on a timer that waits longer after each failed attempt (and by RetryPending or SaveAll);
// the appointment shows as modified meanwhile. Kept changes are written oldest first; a
// later change of an appointment replaces its kept one, and a kept deletion stays deleted
// whatever an earlier edit of it posts afterwards. A change the store can never take
// (EStoreRejected: text that is not UTF-8, a resource name too long) is refused at once,
// said, and the stored appointment shown again; it holds back no other change.
//
// Each cause is said once through OnError (a lock, a revoked right: not once per
// appointment) until it changes; PendingCount, PendingCause and OnPendingChanged /
// OnAllWritten let a window show the kept changes quietly (a status bar) instead. A stored
// row that cannot be shown is skipped and reported once, and the rest of the schedule loads.
//
// A store that several desks share adds three things. A write that meets another desk's
// newer change (EStoreConflict) is not retried blindly: the user's version goes to the list
// of conflicts (to be shown, re-applied or dismissed) and the newer one is shown. Changes
// announced by other desks arrive on the store's socket, watched by the event loop, and
// become the server's refreshes: a held appointment is refreshed (a deleted one thereby
// leaves its schedules), one that lands in a held schedule is loaded. A lost connection is
// reported once; the changes made meanwhile are kept, the store is reconnected with a
// growing delay, and then the kept changes are written and everything shown is reloaded.
// A server that stops answering is treated alike, but said only once it has been silent
// for NotAnsweringMs (a short pause says nothing); a failed attempt to reconnect says why,
// once for each new reason.
//
// The calendar's data (StoreAdapterSeries.cpp): the server sees plain appointments in the
// wall time of one display zone. A series becomes its occurrences, expanded for the days the
// server asks for only; a changed occurrence is written as an override of the series (or,
// as OnSeriesScope answers, changes the series from it on or all of it), a deleted one as an
// exception. Each occurrence is an appointment named by OccurrenceID.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/Store/SchedulerStore.h"
#include "apps/Store/StoreSeries.h"

namespace kirva {

class TKIRVAServer;
class TKIRVAAppt;
class TKIRVASched;
class TComponent;
class TTimer;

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

  // ---- kept changes: what a window shows of them --------------------------------------
  // Changes the store refused, kept to be written again, in the order they were made.
  int PendingCount() const { return static_cast<int>(FPendingOrder.size()); }
  bool IsPending(const std::string& ID) const;
  // Why the kept changes are not written yet, as one line (the last refusal's message, or
  // the lost connection's); empty while nothing is kept.
  std::string PendingCause() const { return FPendingOrder.empty() ? std::string() : FCause; }
  // Runs whenever PendingCount() or PendingCause() has changed, once the change is made.
  std::function<void()> OnPendingChanged;
  // Runs when the last kept change has been written (not when they are discarded): the
  // moment to say that everything is saved.
  std::function<void()> OnAllWritten;
  // The wait before the next attempt to write the kept changes (0 while nothing waits for
  // the timer: nothing kept, or a lost connection, which ReconnectDelayMs covers).
  unsigned RetryDelayMs() const;
  // The first wait, doubled after each failed attempt up to the last.
  static constexpr unsigned FirstRetryDelayMs = 2000;
  static constexpr unsigned LastRetryDelayMs = 60000;

  // Writes the kept changes now, oldest first, stopping at the first refusal (said once per
  // cause); true when none is left.
  bool RetryPending();
  // Before closing: posts every modified appointment of the server, then writes the kept
  // changes; true when everything is in the store.
  bool SaveAll();
  // Drops the kept changes (the user chose to discard them).
  void DiscardPending();

  // A change that met a newer one on another desk: the user's version, kept.
  struct TConflict {
    std::string ID;
    bool Deleted = false;  // the user deleted it
    TStoredAppt Mine;      // the user's version, when not deleted
    std::string Message;
  };
  const std::vector<TConflict>& Conflicts() const { return FConflicts; }
  // Writes the user's version over the one stored now and shows it; false (reported) when
  // that fails, and then the conflict stays.
  bool ReapplyConflict(const std::string& ID);
  void DismissConflict(const std::string& ID);

  // False from a lost connection until the store is back.
  bool Connected() const { return !FLost; }
  // How long a server may leave a statement unanswered before the adapter says so.
  static constexpr unsigned NotAnsweringMs = 3000;
  // The wait before the next attempt to reconnect (0 while connected).
  unsigned ReconnectDelayMs() const { return FLost ? FDelayMs : 0; }
  // Reads the changes that other desks announced and shows them; the event loop runs it
  // when the store's socket is readable.
  void ReadChanges();

  // Runs when the store changed: a write of this desk reached it, or other desks announced
  // theirs, or the store is back after an outage (when anything may have changed). What
  // follows the store (reminders) looks again then, rather than on a timer.
  std::function<void()> OnStoreChanged;
  // The store was written past the adapter (an import into it): OnStoreChanged hears it.
  void NoteStoreChanged() {
    if (OnStoreChanged) OnStoreChanged();
  }

  // Rows skipped while loading, each once.
  const std::vector<TStoreProblem>& Problems() const { return FProblems; }

  // ---- the calendar -------------------------------------------------------------------
  // The zone whose wall times the server holds: the system's unless set. False (and nothing
  // changed) for a name the system's zone database lacks. Set it before schedules load.
  bool SetDisplayZone(const std::string& Name);
  const TTimeZone& DisplayZone() const { return *FDisplay; }
  // How much of a series a change or a deletion of one of its occurrences affects.
  enum TSeriesScope { ssThisOne, ssThisAndFollowing, ssAll };
  // Asked once per gesture (a drop posts more than once); unassigned: this one.
  std::function<TSeriesScope(const TKIRVAAppt& Occurrence, bool Deleting)> OnSeriesScope;
  // A change of one occurrence written as "this one" made to reach further afterwards, as
  // a window asks once the gesture is over: its override (or, Deleting, its exception)
  // becomes a change of the series from that occurrence on, or of all of it. False when
  // there is nothing to extend (not an occurrence changed on this desk, or ssThisOne).
  bool ExtendSeriesChange(const std::string& OccurrenceID, TSeriesScope Scope, bool Deleting);
  // The bounds of each expansion of a series.
  TRecurrenceLimits& Limits() { return FLimits; }
  // The row an appointment shown stands for (its times as stored), when the adapter has
  // read it: false for one the server made that is not stored yet.
  bool ShownRow(const std::string& ID, TStoredAppt& Row) const;
  // The appointment of that ID as the server would show it, read from the store now: an
  // occurrence of a series as its series (or override) makes it, times in the display
  // zone. False when there is none; EStoreError when the store fails.
  bool LoadAsShown(const std::string& ID, TStoredAppt& Shown) { return LoadShown(ID, Shown); }

  // Every row of the calendar's own that the adapter writes (a series, a part split from
  // it, an override), as it was and as it is written: a change of one occurrence, of the
  // following ones or of all of them passes here whatever it reaches, so that a history can
  // take it back row for row. A row written for a plain appointment does not.
  struct TRowChange {
    std::string ID;
    std::optional<TStoredAppt> Before;  // none: it was not there
    std::optional<TStoredAppt> After;   // none: it is deleted
  };
  std::function<void(const std::vector<TRowChange>& Rows)> OnSeriesRows;
  // The row this desk builds on: its kept change, else the stored one (none: there is none).
  // EStoreError when the store fails.
  std::optional<TStoredAppt> CurrentRow(const std::string& ID);
  // Writes the rows as given, in one transaction (kept, like any refused write, when the store
  // refuses), and shows them: rows in the form of TRowChange's, none for a row to delete.
  // Not announced to OnSeriesRows, and the end of any "this one" change waiting to reach
  // further.
  void RestoreRows(const std::vector<std::pair<std::string, std::optional<TStoredAppt>>>& Rows);

  // The server's OnNeedAppts.
  void LoadSchedule(TKIRVASched& Schedule);

  // A view about to ask for the days First to Last of Names one by one (a month view) has
  // each resource's rows read once for all of them: until EndSpanRead, a day's load takes
  // its rows from that read instead of asking the store again.
  void BeginSpanRead(const std::vector<std::string>& Names, TDate First, TDate Last);
  void EndSpanRead();

private:
  struct TSpanRead {
    bool Active = false;
    std::int64_t First = 0, Last = 0;
    std::vector<std::string> Names;
    std::set<std::string> Keys;                            // TextKey of each name
    bool Read = false;
    std::map<std::string, std::vector<TStoredAppt>> Rows;  // by TextKey
  };
  // The rows that may show on Day (stored days from Day - 1 to Day + 1, series that reach
  // them): from the span read when it holds the day, else from the store.
  std::vector<TStoredAppt> DayRows(const std::string& Name, std::int64_t Day,
                                   std::vector<TStoreProblem>& Problems);
  TSpanRead FSpan;

  class TServerWatch;
  struct TPending {
    std::string ID;
    bool Deleted = false;
    TStoredAppt Appt;  // the change to write, when not deleted
  };

  void Report(const std::string& Message);
  // Says Message unless the same cause was said last; the cause then stands for the kept
  // changes (PendingCause).
  void ReportCause(const std::string& Cause, const std::string& Message);
  // Queues Change behind the kept ones (replacing a kept change of the same appointment).
  void Enqueue(TPending Change);
  // Writes the kept changes, oldest first, until one is refused; true when none is left.
  bool WriteKept();
  void Rejected(const TPending& Change, const EStoreRejected& E);
  void Written(const TStoredAppt& Change);
  void Conflict(const EStoreConflict& E, TPending Change);
  void ScheduleRetry();
  void RetryTick();
  // Tells the observer when what it shows has changed.
  void NotifyPending();
  // Brings the appointment in as stored now: refreshes it when held (unless it holds an
  // unsaved change, or Force), loads it when it lands in a held schedule.
  void ShowStored(const std::string& ID, bool Force, const TStoreChange* Change = nullptr);
  void ShowStoredLater(const std::string& ID);
  // Everything shown, read again, keeping the appointments with unsaved changes as they are.
  void RefreshAllKeepingEdits();
  void ConnectionLost();
  void SayLost();
  void SayNotAnswering();
  void TryReconnect();
  void Restored();
  void StartWatch();
  void StopWatch();
  // After each use of the store: notices a lost connection and changes read with an answer.
  void AfterStoreCall();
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
  // Runs Work at the next message, if the adapter still exists then.
  void PostLater(std::function<void(TStoreAdapter&)> Work);

  // ---- the calendar (StoreAdapterSeries.cpp) ----
  // The rows shown in schedule (Name, Date), series expanded, kept changes in place of
  // their rows, as wall times of the display zone.
  std::vector<TStoredAppt> ShownRows(const std::string& Name, TDate Date);
  // The appointment of that ID as shown (an occurrence made from its series when it has no
  // row of its own); false when there is none. EStoreError when the store fails.
  bool LoadShown(const std::string& ID, TStoredAppt& Shown);
  // The row to write for Appt: what the store keeps of it with the appointment's values.
  TStoredAppt ToStore(const TKIRVAAppt& Appt);
  void Remember(const TStoredAppt& Stored, bool Generated);
  void ReportOnce(const std::string& ID, const std::string& Why);
  // A change or deletion of an occurrence that reaches beyond it; true when handled here.
  bool PostOccurrence(TKIRVAAppt& Appt);
  bool DeleteOccurrence(TKIRVAAppt& Appt);
  struct TChosen;
  void ChangeSeries(const std::string& Key, const TStoredAppt& Before, const TStoredAppt& After,
                    TSeriesScope Scope, TChosen& Choice, const std::string& DropOverride);
  void DeleteFromSeries(TStoredAppt Master, const std::vector<TStoredAppt>& Overrides,
                        const std::string& Rid, TSeriesScope Scope, const std::string& Override);
  TSeriesScope ScopeFor(const TKIRVAAppt& Appt, bool Deleting);
  // Writes Batch (kept when refused); false when it is not written at all (refused for
  // good, or a conflict). Announced to OnSeriesRows unless Quiet.
  bool WriteSeries(const TStoreBatch& Batch, const std::vector<std::string>& Names, bool Quiet = false);
  // CurrentRow, or what this desk last showed of the row when the store cannot say.
  std::optional<TStoredAppt> RowBefore(const std::string& ID);
  void AnnounceRows(std::vector<TRowChange> Rows);
  // Another desk changed a series or an override: the schedules it may show in are read
  // again. True when the change was one.
  bool ShowSeriesChange(const std::string& ID, const TStoreChange* Change);
  void RefreshNamesLater(const std::vector<std::string>& Names);

  TSchedulerStore& FStore;
  TKIRVAServer* FServer = nullptr;
  std::unique_ptr<TServerWatch> FWatch;
  std::uint64_t FSerial;
  std::map<std::string, TPending> FPending;  // by TextKey of the ID
  std::vector<std::string> FPendingOrder;    // keys, oldest first
  std::vector<TStoreProblem> FProblems;
  std::set<std::string> FReported;  // keys of the skipped rows already reported
  std::vector<std::string> FMessages;
  std::vector<TConflict> FConflicts;
  std::string FCause;        // the line PendingCause shows
  std::string FCauseReason;  // the reason last said, so that it is said once
  bool FWroteAll = false;    // the last kept change went by being written
  int FNotifiedCount = 0;
  std::string FNotifiedCause;
  unsigned FRetryDelayMs = FirstRetryDelayMs;
  std::unique_ptr<TTimer> FRetry;
  std::set<std::string> FKeepLocal;  // keys of appointments a running refresh leaves alone
  // Rows read in one go for the announcements being shown (by key; absent: gone), used in
  // place of reading each again; empty otherwise.
  std::map<std::string, TStoredAppt> FPrefetched;
  std::set<std::string> FPrefetchAsked;  // keys of the rows asked for
  // Reads the appointment from the rows read in one go, or from the store.
  bool LoadStored(const std::string& ID, TStoredAppt& Stored);
  std::uint64_t FWatchId = 0;
  bool FDrainPosted = false;
  bool FLost = false;
  unsigned FDelayMs = 500;
  std::unique_ptr<TTimer> FReconnect;
  std::unique_ptr<TTimer> FSilence;  // says "not answering" when the wait lasts
  bool FSaidLost = false;            // the outage was said: its end is said too
  std::string FLastProblem;          // the last reason a reconnection failed for

  const TTimeZone* FDisplay;
  TRecurrenceLimits FLimits;
  // The stored rows of the appointments shown, by key of the ID (an occurrence's as its
  // series makes it); FGenerated: the occurrences among them without a row of their own.
  std::map<std::string, TStoredAppt> FRows;
  std::set<std::string> FGenerated;
  std::set<std::string> FShownSeries;  // keys of the series any occurrence was shown of
  // What one gesture chose for an occurrence: the scope, and the series it now belongs to.
  struct TChosen {
    TSeriesScope Scope;
    std::string Series;
  };
  std::map<std::string, TChosen> FChosen;
  bool FChosenClearPosted = false;
  // Occurrences changed or deleted as "this one", as they were before.
  std::map<std::string, TStoredAppt> FOriginals;
};

}  // namespace kirva
