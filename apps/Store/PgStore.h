// The shared store: a PostgreSQL database that several desks (running schedulers) write at
// once, each told of the others' changes as they happen.
//
// Every row carries a version that each write increments; a desk writes a row only over the
// version it last read or wrote (Adopt), so a change made elsewhere meanwhile is never
// overwritten: the write raises EStoreConflict naming what differs. Every write announces
// itself on one LISTEN/NOTIFY channel with the desk's own random id, the appointment and the
// places (schedule names and days) it left and reached; the announcement is only a hint to
// read the row again, never data, so nothing a third party sends on the channel can change
// what a desk shows beyond making it read the database.
//
// The store keeps its tables in the first schema of the connection's search path (by
// default the schema named after the login role), which is the only right it needs besides
// connecting: it creates and versions its tables there, checks them before anything is
// written, and sends every value as a bound parameter of a prepared statement.
//
// A lost connection (the server restarted) is seen on the socket or by a failing statement:
// Connected() turns false, writes are refused until Reconnect() succeeds, and the versions
// known stay, so the writes kept meanwhile are checked like any other.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/Store/SchedulerStore.h"

struct pg_conn;
struct pg_result;

namespace kirva {

struct TPgStoreOptions {
  // Serves reads only, whatever the role may do.
  bool ReadOnly = false;
  // How long opening or reconnecting waits for the server before it gives up; the
  // address's own connect_timeout wins.
  int ConnectTimeoutS = 5;
};

class TPgStore : public TSchedulerStore {
public:
  // The layout this version writes, kept in the store's meta table. An earlier one is read
  // as it is and brought up to date inside the first write's transaction.
  static constexpr int SchemaVersion = 3;
  // The one channel every desk of a database listens on.
  static constexpr const char* Channel = "kirva_scheduler";

  // Connects to Uri ("postgresql://user@host:port/db", or "postgres://…") and makes the
  // tables when the schema has none. EStoreError (with a message for the user, never the
  // password) when the database cannot be used.
  explicit TPgStore(const std::string& Uri, const TPgStoreOptions& Options = {});
  ~TPgStore() override;
  TPgStore(const TPgStore&) = delete;
  TPgStore& operator=(const TPgStore&) = delete;

  // This desk's id in the announcements (random, one per store object).
  const std::string& DeskID() const { return FDesk; }
  // The schema the tables live in.
  const std::string& Schema() const { return FSchema; }
  // The layout the tables have now.
  int FileSchemaVersion() const { return FVersion; }
  // The version this desk holds of an appointment (0: none).
  std::int64_t KnownVersion(const std::string& ID) const;

  // The address without its password.
  std::string Location() const override { return FLocation; }
  bool ReadOnly() const override { return !FReadOnlyReason.empty(); }
  std::string ReadOnlyReason() const override { return FReadOnlyReason; }
  bool Created() const override { return FCreated; }

  std::vector<TStoredAppt> LoadAppts(const std::string& Name, TDate Date,
                                     std::vector<TStoreProblem>& Problems) override;
  std::vector<TStoredAppt> LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                    std::int64_t LastDay,
                                    std::vector<TStoreProblem>& Problems) override;
  std::vector<TStoredAppt> LoadOverrides(const std::string& SeriesID) override;
  std::vector<TStoredAppt> LoadAll(std::vector<TStoreProblem>& Problems) override;
  bool LoadAppt(const std::string& ID, TStoredAppt& Appt) override;
  // EStoreConflict when another desk changed or deleted the row since this desk's version.
  void SaveAppt(const TStoredAppt& Appt) override;
  // EStoreConflict when another desk changed the row since this desk's version; nothing
  // when it is gone already.
  void DeleteAppt(const std::string& ID) override;
  // Each row checked as SaveAppt and DeleteAppt check it; EStoreConflict (and nothing
  // written) when one of them meets another desk's change.
  void Write(const TStoreBatch& Batch) override;
  int ApptCount() override;
  std::vector<TStoredResource> Resources() override;
  void SetResourceShown(const std::string& Name, bool Shown) override;
  bool Seed(const std::vector<TStoredResource>& Resources,
            const std::vector<TStoredAppt>& Appts) override;
  bool Seeded() override;

  void Adopt(const TStoredAppt& Appt) override;
  void AdoptGone(const std::string& ID) override;
  int ChangeSocket() const override;
  std::vector<TStoreChange> TakeChanges() override;
  bool ChangesWaiting() const override { return !FQueued.empty(); }
  bool Connected() const override { return FConn != nullptr; }
  bool Reconnect() override;

  // The announcement of a change, and its reading back (empty Desk when Payload is not
  // one): public so that the format is tested on its own.
  static std::string EncodeChange(const std::string& Desk, const TStoreChange& Change);
  static bool DecodeChange(const std::string& Payload, std::string& Desk, TStoreChange& Change);
  // Uri with its password replaced, for messages.
  static std::string MaskPassword(const std::string& Uri);

private:
  class TResult;
  class TTransaction;

  std::string Named() const;
  // Connects and prepares the session; EStoreError when that fails (the connection is
  // then closed).
  void Connect();
  void PrepareSession();
  void CheckOrCreateSchema();
  void CheckLayout();
  void Upgrade();
  void Lost();
  [[noreturn]] void Fail(const std::string& What);
  TResult Run(const char* Name, const std::vector<std::string>& Params);
  void RunCommand(const char* Sql);
  void DrainNotifies();
  void CheckWritable() const;
  void Notify(const TStoreChange& Change);
  bool ReadRow(const std::string& Key, TStoredAppt& Appt, bool Lock);
  std::vector<TStoredAppt> Rows(const char* Statement, const std::vector<std::string>& Params,
                                std::vector<TStoreProblem>& Problems);
  const std::int64_t* Known(const std::string& Key) const;
  bool WriteRow(const TStoredAppt& Appt, const std::int64_t* Known, bool Announce,
                std::int64_t& Version);
  bool DeleteRow(const std::string& ID, const std::int64_t* Known, bool Announce);
  void WriteNames(const std::string& Key, const TStoredAppt& Appt);
  void AddResource(const std::string& Name, bool Shown);

  std::string FUri;
  std::string FLocation;
  TPgStoreOptions FOptions;
  pg_conn* FConn = nullptr;
  std::string FSchema;
  int FVersion = SchemaVersion;
  std::string FDesk;
  bool FCreated = false;
  std::string FReadOnlyReason;
  std::set<std::string> FPrepared;             // statement names of this connection
  std::set<std::string> FKnownResources;       // keys: their rows exist
  std::map<std::string, std::int64_t> FVersions;  // by TextKey of the ID
  std::vector<TStoreChange> FQueued;
};

}  // namespace kirva
