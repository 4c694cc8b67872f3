// What the user changed, step by step, for undo and redo. The history watches the server's
// persistence events (every write and delete of an appointment passes there, whatever
// gesture made it: typing, a drag, the details dialog, Delete) and groups the changes made
// by one gesture into one step: everything written before the event loop turns again, or
// while the window holds the step open (the typing of a new appointment). A step knows each
// appointment before and after; undoing writes the "before" through the server like any
// change, so the store and every view follow.
//
// A change to a series (one occurrence, the following ones, all of them) is written by the
// adapter as rows of the series, not as the appointment the server shows: the history then
// keeps those rows as stored, and undoing writes them back as they were, in one go, so that
// no override or split part of the series is left behind.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/Store/SchedulerStore.h"

namespace kirva {

class TKIRVAAppt;
class TKIRVAServer;
class TStoreAdapter;

class TChangeHistory {
public:
  struct TChange {
    std::string ID;
    std::optional<TStoredAppt> Before;  // none: it did not exist
    std::optional<TStoredAppt> After;   // none: it was deleted
    // A stored row of a series (its times as stored), not an appointment as shown. A step
    // that has such rows takes back the appointments shown of their series with them.
    bool Row = false;
  };
  using TStep = std::vector<TChange>;

  // Watches the server's events from now on, in front of the handlers already there (the
  // adapter's); the destructor puts them back.
  TChangeHistory(TKIRVAServer& Server, TSchedulerStore& Store);
  // Reading the store through the adapter: rows as the server shows them (in the display
  // zone; an occurrence of a series, which has no row of its own, as its series makes it).
  TChangeHistory(TKIRVAServer& Server, TStoreAdapter& Adapter);
  ~TChangeHistory();
  TChangeHistory(const TChangeHistory&) = delete;
  TChangeHistory& operator=(const TChangeHistory&) = delete;

  // A step is complete (never empty: changes that came back to where they began are left
  // out).
  std::function<void(const TStep&)> OnStep;

  // Keeps the open step open (true) until released (false), which closes it.
  void Hold(bool Value);
  // Keeps the open step open (true) while the user is asked how far a change of an
  // occurrence reaches, so that the answer's change is part of it; false closes it, unless
  // Hold holds it too.
  void HoldForAnswer(bool Value);
  // Closes the open step now.
  void Close();
  // Forgets what the open step holds of ID (a new appointment the user cancelled: its
  // making and its removal are no step).
  void Forget(const std::string& ID);

  // Empty when the appointments of Step are now as the step left them (after it for an
  // undo, before it for a redo); otherwise, in words, what another desk changed since.
  std::string Check(const TStep& Step, bool Undo) const;
  // Writes each appointment's other side (before for an undo, after for a redo) through the
  // server; not recorded as a step of its own.
  void Apply(const TStep& Step, bool Undo);

  // True when C is an appointment shown of a series whose rows Step holds: the rows say what
  // the step did to it.
  static bool Covered(const TStep& Step, const TChange& C);

  // The appointment as last seen stored or written (none: unknown or gone).
  std::optional<TStoredAppt> Known(const std::string& ID) const;

private:
  void Noted(const std::string& ID, std::optional<TStoredAppt> Before,
             std::optional<TStoredAppt> After, bool Row = false);

  std::optional<TStoredAppt> Current(const std::string& ID) const;
  void Remember(const TKIRVAAppt& Appt);

  TKIRVAServer& FServer;
  std::function<bool(const std::string& ID, TStoredAppt& Row)> FLoad;
  struct TSaved;
  std::unique_ptr<TSaved> FSaved;  // the handlers in front of which the history sits
  std::map<std::string, TStoredAppt> FKnown;  // by TextKey of the ID
  TStep FOpen;
  TStoreAdapter* FAdapter = nullptr;
  bool FHeld = false;
  bool FAsking = false;
  bool FClosePosted = false;
  bool FApplying = false;
  std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};

}  // namespace kirva
