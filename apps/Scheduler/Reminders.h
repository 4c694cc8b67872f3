// Reminders that fire: each alarm of an appointment this desk shows comes due at its start
// less its advance (each occurrence of a series its own), is handed to OnFire once, and may
// be snoozed or dismissed. Qt-free: the window shows them (a desktop notification, or its
// own list), the tests drive the application's clock.
//
// The store is read again at every look, and a look follows every change of the store
// (StoreChanged, from the adapter's notice of its own writes and of other desks'), so a
// changed or deleted appointment's pending alarm follows the change at once. Every alarm
// of an appointment fires: its own (start less its advance), and those the event came with
// (before or after its start or end, or at an instant). What a desk dismissed and when it last looked are its own, kept
// in a small file beside the user's data: alarms that came due while the program was closed
// are shown once at the next start, and several desks on one shared store each fire the
// alarms of the resources they show.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Calendar/Recurrence.h"
#include "apps/Store/SchedulerStore.h"

namespace kirva {

class TTimer;

struct TReminder {
  std::string Key;  // the occurrence and the time it is due: one alarm once
  std::string ApptID;
  std::string Description;
  std::vector<std::string> Resources;
  TMoment Start = 0;  // UTC
  TMoment LocalStart = 0;  // in the display zone
  TMoment Due = 0;    // UTC: start less advance, or the end of a snooze
  int Advance = 0;    // minutes
};

class TReminders {
public:
  // Missed alarms older than this are not shown at start any more.
  static constexpr TMoment MissedFor = 7 * MsPerDay;
  // The longest the timer waits between looks (a change the store does not announce, such as
  // one written by another program, is seen by then).
  static constexpr unsigned LookEveryMs = 30000;

  // StateFile: where the desk keeps what it dismissed and when it last looked (empty: kept
  // nowhere, every start begins now). Looks begin with Start().
  TReminders(TSchedulerStore& Store, const TTimeZone& Display, std::string StateFile);
  ~TReminders();
  TReminders(const TReminders&) = delete;
  TReminders& operator=(const TReminders&) = delete;

  // The resources whose alarms this desk fires (those it shows).
  std::function<std::vector<std::string>()> Resources;
  // A reminder came due (again, after a snooze).
  std::function<void(const TReminder&)> OnFire;
  // The list of active reminders changed.
  std::function<void()> OnChanged;

  // The first look (firing what came due while the program was closed), and the timer.
  void Start();
  // Looks now: fires what is due, plans the next look.
  void Check();
  // The store changed: looks again at the next message (once for many changes), once
  // started.
  void StoreChanged();
  // Comes again Minutes after now; true when the reminder was active.
  bool Snooze(const std::string& Key, int Minutes);
  // Gone for good on this desk.
  bool Dismiss(const std::string& Key);
  // Fired and not dismissed, by when they came due.
  const std::vector<TReminder>& Active() const { return FActive; }
  // When the timer looks next (UTC).
  TMoment NextLook() const { return FNextLook; }

  // "$XDG_STATE_HOME/kirva-scheduler/reminders-<store>.txt", or under ~/.local/state.
  static std::string DefaultStateFile(const std::string& StoreLocation);
  // Where a desk keeps its reminders' state: beside an SQLite file, else in the user's
  // state folder; the window and the headless run share it, so an alarm is shown once.
  static std::string StateFileFor(const TSchedulerStore& Store);

private:
  TMoment NowUtc() const;
  std::vector<TReminder> DueBetween(TMoment From, TMoment To, TMoment& Next);
  void Fire(const TReminder& R);
  void Plan(TMoment Now, TMoment Next);
  void Load();
  void Save() const;

  TSchedulerStore& FStore;
  const TTimeZone& FDisplay;
  std::string FStateFile;
  TMoment FLast = INT64_MIN;  // due times up to here have been looked at
  std::set<std::string> FDismissed;
  std::map<std::string, TReminder> FSnoozed;  // by key: comes again at Due
  std::vector<TReminder> FActive;
  TMoment FNextLook = 0;
  std::unique_ptr<TTimer> FTimer;
  TRecurrenceLimits FLimits;
  bool FCheckPosted = false;
  std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};

}  // namespace kirva
