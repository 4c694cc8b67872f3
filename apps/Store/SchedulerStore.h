// What the scheduler keeps of its appointments and resources, and the interface every store
// behind it implements (an embedded SQLite file; others beside it). The suite keeps no store
// of its own: TStoreAdapter (StoreAdapter.h) answers the server's persistence events from a
// TSchedulerStore, so the application never speaks to a database directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/SysUtils.h"
#include "Framework/Types.h"

namespace kirva {

class TKIRVAAppt;

// A failure of the store. The message names the store (its file) and what failed.
class EStoreError : public Exception {
public:
  using Exception::Exception;
};

// One appointment as stored. Start and end are kept as the appointment reports them (whole
// day and time of day), so a stored appointment comes back with exactly the same times.
struct TStoredAppt {
  std::string ID;
  std::vector<std::string> Schedules;  // in the appointment's order
  std::int64_t StartDay = 0;
  TTime StartTime = 0;
  std::int64_t EndDay = 0;
  TTime EndTime = 0;
  std::string Description;
  TColor Color = 0x20000000;     // clDefault
  TColor BarColor = 0x20000000;  // clDefault
  bool AlarmEnabled = false;
  int AlarmAdvance = 0;
  std::int32_t Data = 0;

  TDateTime StartDateTime() const { return static_cast<double>(StartDay) + StartTime; }
  TDateTime EndDateTime() const { return static_cast<double>(EndDay) + EndTime; }
  // On day Day (whole days, both ends included) and named for Name (without regard to case).
  bool Covers(const std::string& Name, std::int64_t Day) const;

  // Empty when the appointment can be shown; otherwise why not ("it ends before it
  // starts"), so that one bad row is skipped and named instead of stopping a whole load.
  std::string Problem() const;

  static TStoredAppt FromAppt(const TKIRVAAppt& Appt);
  // Copies values, times and schedule names into Appt (SetStartEnd, AssignSchedules).
  void ApplyTo(TKIRVAAppt& Appt) const;

  bool operator==(const TStoredAppt&) const = default;
};

// A resource (a schedule name) the application lists, in its place, shown as a column or
// hidden. Resources keep their place also while no appointment uses them.
struct TStoredResource {
  std::string Name;
  bool Shown = true;
  bool operator==(const TStoredResource&) const = default;
};

// A row the store holds but cannot serve; the rest of the load goes on without it.
struct TStoreProblem {
  std::string ID;
  std::string Message;  // whole, with the store's name: for the user
};

// The store of one application. Reads never write: a store opened on a file the user may
// not change serves everything and refuses only the writes (ReadOnly).
class TSchedulerStore {
public:
  virtual ~TSchedulerStore() = default;

  // The store as the user knows it (a file name), for messages and the title bar.
  virtual std::string Location() const = 0;
  // True when writes are refused; ReadOnlyReason says why ("the file is read-only").
  virtual bool ReadOnly() const = 0;
  virtual std::string ReadOnlyReason() const = 0;
  // True when opening made the store (it was not there): the application seeds it then.
  virtual bool Created() const = 0;

  // The appointments of schedule Name that cover day Date (from their start day to their
  // end day, both included), ordered by start. Rows that cannot be shown are not returned
  // but added to Problems.
  virtual std::vector<TStoredAppt> LoadAppts(const std::string& Name, TDate Date,
                                             std::vector<TStoreProblem>& Problems) = 0;
  // False (Appt untouched) when no appointment has that ID.
  virtual bool LoadAppt(const std::string& ID, TStoredAppt& Appt) = 0;
  // Inserts the appointment or replaces the stored one with the same ID, names included, in
  // one transaction; its new resource names join the resources at the end.
  virtual void SaveAppt(const TStoredAppt& Appt) = 0;
  // Nothing when no appointment has that ID.
  virtual void DeleteAppt(const std::string& ID) = 0;
  virtual int ApptCount() = 0;

  virtual std::vector<TStoredResource> Resources() = 0;
  // Shows or hides a known resource; adds an unknown one at the end.
  virtual void SetResourceShown(const std::string& Name, bool Shown) = 0;

  // Writes Resources and Appts in one transaction unless the store has been seeded before
  // (even when the seed was deleted since). True when the seed was written now.
  virtual bool Seed(const std::vector<TStoredResource>& Resources,
                    const std::vector<TStoredAppt>& Appts) = 0;
  virtual bool Seeded() = 0;
};

}  // namespace kirva
