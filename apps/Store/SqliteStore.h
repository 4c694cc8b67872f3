// The embedded store: one SQLite file holding the appointments, the names of the schedules
// (resources) each belongs to, and the resources in their order.
//
// Opening checks the file and writes nothing: a file the user may not change opens
// read-only; a locked, foreign or newer file, or one whose layout or first rows are
// damaged, is refused with a message and left as it is. The whole file is checked before
// the first write, which a damage anywhere refuses. The layout of an older version is read as it is and brought up to date inside the
// first write's transaction, so that it too changes only when the user changes something.
// Every statement takes its values as bound parameters; names and IDs are found without
// regard to letter case, with the folding the server uses (TextKey).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/Store/SchedulerStore.h"

struct sqlite3;

namespace kirva {

struct TSqliteStoreOptions {
  // Opens read-only even when the file could be written.
  bool ReadOnly = false;
  // How long a statement waits for another program's lock before it fails.
  int BusyTimeoutMs = 2000;
  // How long each write waits instead once one has failed on the lock, until a write gets
  // through: the caller keeps the change and tries again on a timer of its own, and each of
  // those tries would otherwise stop the caller's thread for the whole BusyTimeoutMs again.
  int LockedOutBusyTimeoutMs = 100;
};

class TSqliteStore : public TSchedulerStore {
public:
  // The layout this version writes, and the application id in the file's header.
  static constexpr int SchemaVersion = 5;
  static constexpr int ApplicationId = 0x4B525641;  // "KRVA"

  // Opens Path; a file that does not exist is made, with its folder and the tables.
  // EStoreError when the file cannot be used.
  explicit TSqliteStore(const std::string& Path, const TSqliteStoreOptions& Options = {});
  ~TSqliteStore() override;
  TSqliteStore(const TSqliteStore&) = delete;
  TSqliteStore& operator=(const TSqliteStore&) = delete;

  const std::string& Path() const { return FPath; }
  // The layout the file has now (older ones are brought up to date by the first write).
  int FileSchemaVersion() const { return FVersion; }

  std::string Location() const override { return FPath; }
  bool ReadOnly() const override { return !FReadOnlyReason.empty(); }
  std::string ReadOnlyReason() const override { return FReadOnlyReason; }
  bool Created() const override { return FCreated; }

  std::vector<TStoredAppt> LoadAppts(const std::string& Name, TDate Date,
                                     std::vector<TStoreProblem>& Problems) override;
  std::vector<TStoredAppt> LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                    std::int64_t LastDay,
                                    std::vector<TStoreProblem>& Problems) override;
  std::map<std::string, std::vector<TStoredAppt>> LoadSpans(
      const std::vector<std::string>& Names, std::int64_t FirstDay, std::int64_t LastDay,
      std::vector<TStoreProblem>& Problems) override;
  std::vector<TStoredAppt> LoadOverrides(const std::string& SeriesID) override;
  std::vector<TStoredAppt> LoadAll(std::vector<TStoreProblem>& Problems) override;
  bool LoadAppt(const std::string& ID, TStoredAppt& Appt) override;
  void SaveAppt(const TStoredAppt& Appt) override;
  void Write(const TStoreBatch& Batch) override;
  void DeleteAppt(const std::string& ID) override;
  int ApptCount() override;
  int MaxAlarmAdvance() override;
  // The steps SQLite plans for LoadAppts (EXPLAIN QUERY PLAN, one line each): what the
  // tests check the day index by.
  std::vector<std::string> LoadApptsPlan();
  // Whether loading a day goes through the day index; a file of an older version gets it
  // with its first write.
  bool DayIndexed() const { return FDayIndexed; }
  // How long the next statement waits for another program's lock: BusyTimeoutMs, or
  // LockedOutBusyTimeoutMs while writes fail on the lock.
  int BusyTimeoutNowMs() const { return FBusyTimeoutNowMs; }
  std::vector<TStoredResource> Resources() override;
  void SetResourceShown(const std::string& Name, bool Shown) override;
  void SetResourceColor(const std::string& Name, TColor Color) override;
  std::vector<TStoredAppt> Search(const std::string& Text, std::size_t Limit, bool& More,
                                  std::vector<TStoreProblem>& Problems) override;
  bool Seed(const std::vector<TStoredResource>& Resources,
            const std::vector<TStoredAppt>& Appts) override;
  bool Seeded() override;
  bool ForbidsOverlaps(const std::string& Resource) override;
  void SetForbidsOverlaps(const std::string& Resource, bool Forbid) override;

  std::vector<TCalDavLink> CalDavLinks() override;
  void SetCalDavLink(const TCalDavLink& Link) override;
  bool RemoveCalDavLink(const std::string& Resource) override;
  std::vector<TCalDavItem> CalDavItems(const std::string& Resource) override;
  std::vector<TCalDavQueued> CalDavQueue(const std::string& Resource) override;
  std::vector<TCalDavConflict> CalDavConflicts(const std::string& Resource) override;
  void WriteCalDav(const TCalDavWrite& Write) override;

private:
  class TStatement;
  class TWrite;

  [[noreturn]] void Fail(const std::string& What, int Rc) const;
  // A write failed on another program's lock (true), or one got through (false).
  void LockedOut(bool Locked);
  std::string Named() const;
  void Exec(const char* Sql);
  void Check();
  bool HasDayIndex();
  void CheckWhole();
  void AddDayIndex();
  std::string LoadApptsSql() const;
  // The day load's statement: with the reach of series that began before (Series).
  std::string LoadSpanSql(bool Series) const;
  // With Names names (?6 on) instead of one (?1), each row followed by the name it is read for.
  std::string LoadSpanSql(bool Series, int Names) const;
  void CreateSchema();
  void Migrate();
  void AddCalendarColumns();
  void AddSearch();
  void AddCalDavTables();
  void WriteCalDavLinkState(const TCalDavLink& Link);
  void WriteAppt(const TStoredAppt& Appt);
  void AddResource(const std::string& Name, bool Shown, TColor Color = 0x20000000);
  TStoredAppt ReadRow(TStatement& S);
  // NameKeys, when given, receives column 22 of each row returned (the name it was read for).
  std::vector<TStoredAppt> Query(const std::string& Sql,
                                 const std::function<void(TStatement&)>& Bind,
                                 std::vector<TStoreProblem>& Problems,
                                 std::vector<std::string>* NameKeys = nullptr);
  std::vector<TStoredAppt> LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                    std::int64_t LastDay, std::vector<TStoreProblem>& Problems,
                                    bool Series);
  void ReadNames(TStoredAppt& Appt, const std::string& Key);

  std::string FPath;
  sqlite3* FDb = nullptr;
  int FVersion = 0;
  bool FCreated = false;
  bool FDayIndexed = false;
  int FBusyTimeout = 0;  // the options' two waits
  int FLockedOutBusyTimeout = 0;
  int FBusyTimeoutNowMs = 0;
  bool FWholeChecked = false;
  std::string FDamage;  // what the whole check found, once it found something
  std::string FReadOnlyReason;
  // What the running operation is about ("appointment "X""), named in its messages.
  std::string FSubject;
};

}  // namespace kirva
