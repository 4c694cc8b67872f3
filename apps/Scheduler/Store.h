// The scheduler's own store: one SQLite database file holding the appointments and the
// names of the schedules (resources) each belongs to. The suite keeps no store of its own;
// this is the application side of the server's persistence events: it loads a schedule's
// appointments when the server needs them, writes an appointment when the server posts it
// and removes it when the server deletes it.
//
// Every statement is prepared once and takes its values as bound parameters. Schedule
// names and appointment IDs are found without regard to letter case, with the same folding
// the server uses (TextKey), so "Room A" and "ROOM A" are one resource here too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/SysUtils.h"
#include "Framework/Types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kirva {

class TKIRVAServer;
class TKIRVAAppt;
class TKIRVASched;

// A failure of the database. The message names the database file and what failed.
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

  static TStoredAppt FromAppt(const TKIRVAAppt& Appt);
  // Copies values, times and schedule names into Appt (SetStartEnd, AssignSchedules).
  void ApplyTo(TKIRVAAppt& Appt) const;
};

class TSchedulerStore {
public:
  // Opens Path, creating the file (and its folder) and the tables when they do not exist.
  explicit TSchedulerStore(const std::string& Path);
  ~TSchedulerStore();
  TSchedulerStore(const TSchedulerStore&) = delete;
  TSchedulerStore& operator=(const TSchedulerStore&) = delete;

  const std::string& Path() const { return FPath; }

  // Writes the demo appointments around Today, once per database: a database that has been
  // seeded before is left as it is, even when its appointments were deleted since. True
  // when the seed was written now.
  bool SeedDemo(TDate Today);
  bool Seeded();

  // The appointments of schedule Name that cover day Date (from their start day to their
  // end day, both included), ordered by start.
  std::vector<TStoredAppt> LoadAppts(const std::string& Name, TDate Date);
  // False (Appt untouched) when no appointment has that ID.
  bool LoadAppt(const std::string& ID, TStoredAppt& Appt);
  // Inserts the appointment or replaces the stored one with the same ID, names included,
  // in one transaction.
  void SaveAppt(const TStoredAppt& Appt);
  // Nothing when no appointment has that ID.
  void DeleteAppt(const std::string& ID);
  int ApptCount();
  // Every schedule name in use, in the order the names were first stored.
  std::vector<std::string> ScheduleNames();

  // Answers Server's persistence events from this store: OnNeedAppts loads, OnPostAppt
  // saves, OnDeleteAppt deletes, OnRefreshAppt reads an appointment back. Either may be
  // freed first: a store going takes its handlers off the server, a server going is
  // forgotten.
  void AttachServer(TKIRVAServer* Server);
  void DetachServer();

  // The server's OnNeedAppts: registers the stored appointments of the schedule's name and
  // day that the server does not hold yet.
  void LoadSchedule(TKIRVAServer& Server, TKIRVASched& Schedule);

private:
  class TStatement;
  class TTransaction;
  class TServerWatch;

  [[noreturn]] void Fail(const std::string& What) const;
  void Exec(const char* Sql);
  TStatement& Stmt(std::unique_ptr<TStatement>& Slot, const char* Sql);
  void ResetStatements();
  // SaveAppt inside a transaction already open.
  void Write(const TStoredAppt& Appt);
  void ReadNames(TStoredAppt& Appt, const std::string& Key);
  TStoredAppt ReadRow(TStatement& S);

  std::string FPath;
  sqlite3* FDb = nullptr;
  TKIRVAServer* FServer = nullptr;
  std::unique_ptr<TServerWatch> FWatch;  // hears of the server's destruction
  std::unique_ptr<TStatement> FLoadDay, FLoadOne, FNames, FUpsert, FDropNames, FAddName,
      FAddScheduleName, FDelete, FCount, FScheduleNames, FGetMeta, FSetMeta;
};

}  // namespace kirva
