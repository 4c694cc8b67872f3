// The shared store: a PostgreSQL database that several desks (running schedulers) write at
// once, each told of the others' changes as they happen.
//
// Every row carries a version that each write increments; a desk writes a row only over the
// version it last read or wrote (Adopt), so a change made elsewhere meanwhile is never
// overwritten: the write raises EStoreConflict naming what differs. Every write announces
// itself with the desk's own random id, the appointment and the places (schedule names and
// days) it left and reached, on a channel named after a random secret kept in the schema's
// store_meta: only roles that may read the schema can learn it and listen. The
// announcement is only a hint to read the row again, never data, so nothing sent on the
// channel can change what a desk shows beyond making it read the database.
//
// The store keeps its tables in the first schema of the connection's search path (by
// default the schema named after the login role), which is the only right it needs besides
// connecting: it creates and versions its tables there, checks them (names and types)
// before anything is written, takes no lock that a role without rights on the schema could
// hold, and sends every value as a bound parameter.
//
// The store never waits long for its server while the application runs: statements go out
// with libpq's non-blocking calls, and a call waits at most AnswerWaitMs for its answer.
// Past that the server is "not answering" (Waiting()): every call is refused at once, as
// while the connection is lost, until the answer arrives on the socket the event loop
// watches (Reconnect or TakeChanges take it in); a server silent for GiveUpAfterMs is given
// up and connected anew. TCP keepalives find a vanished host, and the session's statement
// and lock timeouts (10 s, 5 s) stop anything that would hold a desk's row for long.
//
// A lost connection (the server restarted) is seen on the socket or by a failing statement:
// Connected() turns false, writes are refused until Reconnect() succeeds (one step at a
// time, never waiting past AnswerWaitMs), and the versions known stay, so the writes kept
// meanwhile are checked like any other.
#pragma once

#include <cstdint>
#include <functional>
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
  // How long a call waits for the server's answer once the store is open (opening itself
  // waits up to the statement timeout): past it the server counts as not answering.
  int AnswerWaitMs = 80;
  // How long a statement the server has not answered is waited for before the connection
  // is given up and made anew.
  int GiveUpAfterMs = 15000;
};

class TPgStore : public TSchedulerStore {
public:
  // The layout this version writes, kept in the store's meta table. Version 2 added the
  // channel secret (stores of version 1 announced on one channel of the database, which
  // every role could listen on); version 3 the calendar's data (zones, series, overrides);
  // version 4 the resources' colours and the appointments' words with their index.
  static constexpr int SchemaVersion = 4;

  // Connects to Uri ("postgresql://user@host:port/db", or "postgres://…") and makes the
  // tables when the schema has none. EStoreError (with a message for the user, never the
  // password) when the database cannot be used.
  explicit TPgStore(const std::string& Uri, const TPgStoreOptions& Options = {});
  ~TPgStore() override;
  TPgStore(const TPgStore&) = delete;
  TPgStore& operator=(const TPgStore&) = delete;

  // This desk's id in the announcements (random, one per store object).
  const std::string& DeskID() const { return FDesk; }
  // The channel this schema's desks announce on (derived from the schema's secret).
  const std::string& Channel() const { return FChannel; }
  // The schema the tables live in.
  const std::string& Schema() const { return FSchema; }
  // The layout the tables have now (an earlier one only when opened read-only).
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
  std::vector<TStoredAppt> LoadApptsByID(const std::vector<std::string>& IDs) override;
  // EStoreConflict when another desk changed or deleted the row since this desk's version.
  void SaveAppt(const TStoredAppt& Appt) override;
  // EStoreConflict when another desk changed the row since this desk's version; nothing
  // when it is gone already.
  void DeleteAppt(const std::string& ID) override;
  // Each row checked as SaveAppt and DeleteAppt check it; EStoreConflict (and nothing
  // written) when one of them meets another desk's change.
  void Write(const TStoreBatch& Batch) override;
  int ApptCount() override;
  int MaxAlarmAdvance() override;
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

  void Adopt(const TStoredAppt& Appt) override;
  void AdoptGone(const std::string& ID) override;
  int ChangeSocket() const override;
  std::vector<TStoreChange> TakeChanges() override;
  bool ChangesWaiting() const override { return !FQueued.empty(); }
  bool Connected() const override { return FConn != nullptr && !FWaiting; }
  bool Reconnect() override;
  bool Waiting() const override { return FConn != nullptr && FWaiting; }
  std::string ConnectionProblem() const override;

  // The announcement of a change, and its reading back (empty Desk when Payload is not
  // one): public so that the format is tested on its own.
  static std::string EncodeChange(const std::string& Desk, const TStoreChange& Change);
  static bool DecodeChange(const std::string& Payload, std::string& Desk, TStoreChange& Change);
  // The address as messages show it: scheme, user, host, port and database only, as libpq
  // reads them (never the text given, which may hold a password in any of its forms), with
  // any part that libpq may have cut out of a password (an unencoded "@" or "/" in it)
  // shown as "…".
  static std::string SafeAddress(const std::string& Uri);

private:
  class TResult;
  class TTransaction;
  class TAbout;

  std::string Named() const;
  // "<store>: <subject> <What>: <Reason>", the subject of the running operation named.
  std::string Say(const std::string& What, const std::string& Reason) const;
  // Starts connecting and goes on for up to WaitMs; true once connected and ready, false
  // while the attempt goes on. EStoreError when it failed (the connection is then closed).
  bool Connect(int WaitMs);
  void PrepareSession();
  void CheckOrCreateSchema();
  void CheckLayout();
  void Migrate(int From);
  void AddSearch();
  void Listen();
  void Lost(const std::string& Why);
  // Text from libpq or the server with every part of the address that is never shown
  // (the password, and what an unencoded "@" or "/" may have cut from it) left out.
  std::string Hidden(std::string Text) const;
  // Sends one statement and waits for its answer (EStoreError when it failed, named by the
  // running operation; the server's own reason in it).
  TResult Run(const char* Name, const std::vector<std::string>& Params);
  // Send puts the statement out (PQsend…), true when it could.
  TResult Exchange(const std::function<int()>& Send);
  void RunCommand(const char* Sql);
  // Takes in what has arrived without waiting: the answer the store was waiting for,
  // announcements.
  void Collect();
  int WaitMs() const;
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
  void AddResource(const std::string& Name, bool Shown, TColor Color = 0x20000000);

  std::string FUri;
  std::string FLocation;
  std::vector<std::string> FHidden;  // parts of the address never shown (see SafeAddress)
  std::string FUserOptions;          // the address's own "options"
  int FConnectTimeoutS = 5;
  TPgStoreOptions FOptions;
  pg_conn* FConn = nullptr;
  bool FConnecting = false;  // FConn is an attempt to connect, not yet ready
  std::int64_t FConnectStarted = 0;
  bool FWaiting = false;     // an answer is due that did not come within the wait
  std::int64_t FWaitingSince = 0;
  bool FOpening = true;      // opening waits as long as the server's timeouts
  std::string FProblem;      // why the last attempt to connect failed
  std::string FSubject;      // what the running operation is about
  std::string FWhat = "cannot be read";
  std::string FSchema;
  int FVersion = SchemaVersion;
  std::string FDesk;
  std::string FChannel;
  bool FCreated = false;
  std::string FReadOnlyReason;
  std::set<std::string> FPrepared;  // statement names of this connection
  bool FDuplicatePrepare = false;   // the last statement failed as prepared already
  std::set<std::string> FKnownResources;       // keys: their rows exist
  std::map<std::string, std::int64_t> FVersions;  // by TextKey of the ID
  std::vector<TStoreChange> FQueued;
};

}  // namespace kirva
