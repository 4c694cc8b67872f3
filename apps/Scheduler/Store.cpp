/*
 * Keeps appointments, their resource names and a seeding mark in one SQLite file and serves them
 * to a TKIRVAServer through its events. When the server needs a schedule, the matching rows become
 * TStoredAppt records and then live appointments; posts and deletes travel the other way.
 * Statements are prepared on first use and cached in slots of the store, so one slot serves one
 * query at a time. Saving and seeding run inside a transaction, and database failures surface as
 * EStoreError. Statements must be finalized before the connection closes, and the server detached
 * before the store goes.
 */
#include "apps/Scheduler/Store.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "Framework/Classes.h"
#include "Framework/Graphics.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva {

// ---- statements -------------------------------------------------------------------------

class TSchedulerStore::TStatement {
public:
  TStatement(TSchedulerStore& Store, const char* Sql) : FStore(&Store) {
    // On failure SQLite leaves FStmt null, so nothing leaks although a throwing constructor means
    // the destructor will not run.
    if (sqlite3_prepare_v2(Store.FDb, Sql, -1, &FStmt, nullptr) != SQLITE_OK)
      Store.Fail("cannot prepare a statement");
  }
  ~TStatement() { sqlite3_finalize(FStmt); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Binding starts a new run of the statement.
  TStatement& Start() {
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as the
  // result of TextKey may be passed. Parameter indexes start at 1, while the column indexes of
  // Text, Int and Real start at 0.
  TStatement& Bind(int Index, const std::string& Value) {
    Check(sqlite3_bind_text(FStmt, Index, Value.data(), static_cast<int>(Value.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  TStatement& Bind(int Index, std::int64_t Value) {
    Check(sqlite3_bind_int64(FStmt, Index, Value));
    return *this;
  }
  TStatement& Bind(int Index, double Value) {
    Check(sqlite3_bind_double(FStmt, Index, Value));
    return *this;
  }
  // True while a row is there to read.
  bool Step() {
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW) return true;
    if (Rc == SQLITE_DONE) {
      // The reset ends the read and frees its lock. It keeps the bindings, so another Step after
      // false would run the statement again from its first row.
      sqlite3_reset(FStmt);
      return false;
    }
    // The reset ends the failed run before the exception leaves; the connection still holds the
    // error text that Fail appends.
    sqlite3_reset(FStmt);
    FStore->Fail("a statement failed");
  }
  // Steps to the end and drops the rows left over. Readers that want a single row call it
  // afterwards, because only reaching the end resets the statement.
  void Run() {
    while (Step()) {
    }
  }
  std::string Text(int Column) const {
    const auto* P = sqlite3_column_text(FStmt, Column);
    // A NULL column becomes an empty string. The byte count is asked for after the text, when it
    // refers to the UTF-8 form, and the copy is needed because SQLite's pointer dies with the next
    // step or reset.
    return P ? std::string(reinterpret_cast<const char*>(P),
                           static_cast<std::size_t>(sqlite3_column_bytes(FStmt, Column)))
             : std::string();
  }
  std::int64_t Int(int Column) const { return sqlite3_column_int64(FStmt, Column); }
  double Real(int Column) const { return sqlite3_column_double(FStmt, Column); }

private:
  void Check(int Rc) {
    if (Rc != SQLITE_OK) FStore->Fail("cannot bind a value");
  }
  TSchedulerStore* FStore;
  sqlite3_stmt* FStmt = nullptr;
};

// Rolls back unless committed, so a failure halfway leaves the database as it was.
class TSchedulerStore::TTransaction {
public:
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
  // halfway through the work. Transactions do not nest: a second BEGIN on the same connection
  // fails.
  explicit TTransaction(TSchedulerStore& Store) : FStore(Store) { Store.Exec("BEGIN IMMEDIATE"); }
  ~TTransaction() {
    if (!FDone) sqlite3_exec(FStore.FDb, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    // FDone is set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    FStore.Exec("COMMIT");
    FDone = true;
  }

private:
  TSchedulerStore& FStore;
  bool FDone = false;
};

// Told by the server's free notification when it goes, so the store never reaches a
// destroyed server.
class TSchedulerStore::TServerWatch : public TComponent {
public:
  explicit TServerWatch(TSchedulerStore& Store) : FStore(Store) {}

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // With FServer null, DetachServer returns at once and does not touch the handlers of the dying
    // server.
    if (Operation == opRemove && AComponent == FStore.FServer) FStore.FServer = nullptr;
  }

private:
  TSchedulerStore& FStore;
};

// ---- opening ----------------------------------------------------------------------------

namespace {

constexpr int SchemaVersion = 1;

// These run at every opening, hence IF NOT EXISTS. For the same reason a column edited here does
// not reach a table that exists already.
constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS appointments ("
    " id_key TEXT PRIMARY KEY,"  // the ID folded: IDs are one without regard to case
    " id TEXT NOT NULL,"
    " start_day INTEGER NOT NULL,"
    " start_time REAL NOT NULL,"
    " end_day INTEGER NOT NULL,"
    " end_time REAL NOT NULL,"
    " description TEXT NOT NULL DEFAULT '',"
    " color INTEGER NOT NULL,"
    " bar_color INTEGER NOT NULL,"
    " alarm_enabled INTEGER NOT NULL DEFAULT 0,"
    " alarm_advance INTEGER NOT NULL DEFAULT 0,"
    " data INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS appointment_schedules ("
    " appt_key TEXT NOT NULL REFERENCES appointments(id_key) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " PRIMARY KEY (appt_key, name_key))",
    "CREATE INDEX IF NOT EXISTS appointment_schedules_by_name"
    " ON appointment_schedules (name_key)",
    // Resources keep their place once known, also while no appointment uses them.
    "CREATE TABLE IF NOT EXISTS schedule_names ("
    " name_key TEXT PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

// The order is a contract: ReadRow takes columns 0 to 10 by number, and both load methods take
// id_key as column 11. The prefix requires the queries to name the table "a".
const char* const ApptColumns =
    "a.id, a.start_day, a.start_time, a.end_day, a.end_time, a.description, a.color,"
    " a.bar_color, a.alarm_enabled, a.alarm_advance, a.data, a.id_key";

}  // namespace

TSchedulerStore::TSchedulerStore(const std::string& Path) : FPath(Path) {
  if (Path.empty()) throw EStoreError("Scheduler database: no file name given");
  const std::filesystem::path Folder = std::filesystem::path(Path).parent_path();
  // A bare file name has no parent path, so there is no folder to create.
  if (!Folder.empty()) {
    std::error_code Ec;
    std::filesystem::create_directories(Folder, Ec);
    if (Ec)
      throw EStoreError("Scheduler database \"" + Path + "\": cannot create its folder: " +
                        Ec.message());
  }
  const int Rc = sqlite3_open_v2(Path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
  if (Rc != SQLITE_OK) {
    // SQLite can hand out a connection even when opening fails. The message is copied first
    // because it belongs to that connection, which then has to be closed.
    std::string Why = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(Rc);
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EStoreError("Scheduler database \"" + Path + "\": cannot open: " + Why);
  }
  // A constructor that throws gets no destructor call, so the handler closes the connection
  // itself. Version and T are local to the block and are gone by then, the transaction rolled back
  // and the statement finalized.
  try {
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, 2000);
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it comes
    // before T. DeleteAppt depends on it for its cascade.
    Exec("PRAGMA foreign_keys = ON");
    TStatement Version(*this, "PRAGMA user_version");
    const std::int64_t Found = Version.Step() ? Version.Int(0) : 0;
    Version.Run();
    // Checked before anything is written. A new file reports 0 and passes, as does 1; a file
    // marked 2 is refused and its tables stay untouched.
    if (Found > SchemaVersion)
      throw EStoreError("Scheduler database \"" + Path + "\": written by a newer version (" +
                        IntToStr(Found) + ")");
    TTransaction T(*this);
    for (const char* Sql : Schema) Exec(Sql);
    Exec(("PRAGMA user_version = " + IntToStr(SchemaVersion)).c_str());
    T.Commit();
  } catch (...) {
    ResetStatements();
    sqlite3_close(FDb);
    FDb = nullptr;
    throw;
  }
}

TSchedulerStore::~TSchedulerStore() {
  // The handlers capture this store, so they are taken off first. DetachServer still uses FWatch,
  // which is why the watch is released only afterwards.
  DetachServer();
  FWatch.reset();
  ResetStatements();
  sqlite3_close(FDb);
}

// Each cached statement has to be listed here: sqlite3_close refuses to close a connection that
// still has an unfinalized one.
void TSchedulerStore::ResetStatements() {
  for (auto* Slot : {&FLoadDay, &FLoadOne, &FNames, &FUpsert, &FDropNames, &FAddName,
                     &FAddScheduleName, &FDelete, &FCount, &FScheduleNames, &FGetMeta, &FSetMeta})
    Slot->reset();
}

// Does not return, which the error branch of Step relies on. The appended text describes the
// latest SQLite call on the connection, so no other call that could replace it may come between
// the failure and this one.
void TSchedulerStore::Fail(const std::string& What) const {
  std::string Message = "Scheduler database \"" + FPath + "\": " + What;
  if (FDb) Message += ": " + std::string(sqlite3_errmsg(FDb));
  throw EStoreError(Message);
}

void TSchedulerStore::Exec(const char* Sql) {
  // Only the fixed texts of this file come here; values always go through bound parameters.
  char* Error = nullptr;
  if (sqlite3_exec(FDb, Sql, nullptr, nullptr, &Error) != SQLITE_OK) {
    std::string Why = Error ? Error : "unknown error";
    // SQLite allocated the text, so it is copied into Why and freed before the throw leaves the
    // method.
    sqlite3_free(Error);
    throw EStoreError("Scheduler database \"" + FPath + "\": " + Why);
  }
}

// Sql is read only when the slot is still empty, so a slot must be used with the same text
// everywhere. A restarted statement has no bindings, and a parameter that is not bound again
// counts as NULL. Asking for a slot whose rows are still being read cuts that reading short.
TSchedulerStore::TStatement& TSchedulerStore::Stmt(std::unique_ptr<TStatement>& Slot,
                                                   const char* Sql) {
  if (!Slot) Slot = std::make_unique<TStatement>(*this, Sql);
  return Slot->Start();
}

// ---- reading ----------------------------------------------------------------------------

TStoredAppt TSchedulerStore::ReadRow(TStatement& S) {
  TStoredAppt A;
  A.ID = S.Text(0);
  A.StartDay = S.Int(1);
  A.StartTime = S.Real(2);
  A.EndDay = S.Int(3);
  A.EndTime = S.Real(4);
  A.Description = S.Text(5);
  A.Color = static_cast<TColor>(S.Int(6));
  A.BarColor = static_cast<TColor>(S.Int(7));
  A.AlarmEnabled = S.Int(8) != 0;
  A.AlarmAdvance = static_cast<int>(S.Int(9));
  A.Data = static_cast<std::int32_t>(S.Int(10));
  return A;
}

void TSchedulerStore::ReadNames(TStoredAppt& Appt, const std::string& Key) {
  TStatement& S = Stmt(FNames,
                       "SELECT name FROM appointment_schedules WHERE appt_key = ?1"
                       " ORDER BY position");
  S.Bind(1, Key);
  while (S.Step()) Appt.Schedules.push_back(S.Text(0));
}

// Finds the appointments of one resource that touch the day, both ends included: one running from
// day 10 to day 12 is found for 10, 11 and 12, but not for 13. The join only selects; each record
// then receives its full list of names, not just the one asked for.
std::vector<TStoredAppt> TSchedulerStore::LoadAppts(const std::string& Name, TDate Date) {
  static const std::string Sql =
      std::string("SELECT ") + ApptColumns +
      " FROM appointments a JOIN appointment_schedules s ON s.appt_key = a.id_key"
      " WHERE s.name_key = ?1 AND a.start_day <= ?2 AND a.end_day >= ?2"
      " ORDER BY a.start_day, a.start_time, a.id_key";
  TStatement& S = Stmt(FLoadDay, Sql.c_str());
  S.Bind(1, TextKey(Name)).Bind(2, static_cast<std::int64_t>(Trunc(Date)));
  std::vector<TStoredAppt> Result;
  std::vector<std::string> Keys;
  while (S.Step()) {
    Result.push_back(ReadRow(S));
    Keys.push_back(S.Text(11));
  }
  // Runs after the day query is exhausted and reset. Keys runs parallel to Result, so both must be
  // filled in the same step.
  for (std::size_t I = 0; I < Result.size(); ++I) ReadNames(Result[I], Keys[I]);
  return Result;
}

bool TSchedulerStore::LoadAppt(const std::string& ID, TStoredAppt& Appt) {
  static const std::string Sql =
      std::string("SELECT ") + ApptColumns + " FROM appointments a WHERE a.id_key = ?1";
  TStatement& S = Stmt(FLoadOne, Sql.c_str());
  S.Bind(1, TextKey(ID));
  // Appt is left as it was when the ID is unknown; it is assigned only once the record is
  // complete.
  if (!S.Step()) return false;
  TStoredAppt Found = ReadRow(S);
  const std::string Key = S.Text(11);
  // Finishes the single-row read so that it holds no lock. The columns were copied out before,
  // since they are no longer valid after this.
  S.Run();
  ReadNames(Found, Key);
  Appt = std::move(Found);
  return true;
}

int TSchedulerStore::ApptCount() {
  TStatement& S = Stmt(FCount, "SELECT COUNT(*) FROM appointments");
  const int N = S.Step() ? static_cast<int>(S.Int(0)) : 0;
  S.Run();
  return N;
}

std::vector<std::string> TSchedulerStore::ScheduleNames() {
  TStatement& S = Stmt(FScheduleNames, "SELECT name FROM schedule_names ORDER BY position");
  std::vector<std::string> Names;
  while (S.Step()) Names.push_back(S.Text(0));
  return Names;
}

// ---- writing ----------------------------------------------------------------------------

void TSchedulerStore::SaveAppt(const TStoredAppt& Appt) {
  TTransaction T(*this);
  Write(Appt);
  T.Commit();
}

// Opens no transaction itself, so that SaveAppt can wrap one record and SeedDemo many. The caller
// must hold one, or a failure between the steps could leave an appointment with part of its names.
// The names of one appointment must differ in their TextKey, because the primary key refuses a
// second equal one.
void TSchedulerStore::Write(const TStoredAppt& Appt) {
  if (Appt.ID.empty()) Fail("an appointment without ID cannot be stored");
  const std::string Key = TextKey(Appt.ID);
  // An existing row is updated in place. Replacing it would delete it first and take its names
  // along through the cascade. The row also has to exist before its names, which refer to it.
  Stmt(FUpsert,
       "INSERT INTO appointments (id_key, id, start_day, start_time, end_day, end_time,"
       " description, color, bar_color, alarm_enabled, alarm_advance, data)"
       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"
       " ON CONFLICT (id_key) DO UPDATE SET id = excluded.id,"
       " start_day = excluded.start_day, start_time = excluded.start_time,"
       " end_day = excluded.end_day, end_time = excluded.end_time,"
       " description = excluded.description, color = excluded.color,"
       " bar_color = excluded.bar_color, alarm_enabled = excluded.alarm_enabled,"
       " alarm_advance = excluded.alarm_advance, data = excluded.data")
      .Bind(1, Key)
      .Bind(2, Appt.ID)
      .Bind(3, Appt.StartDay)
      .Bind(4, static_cast<double>(Appt.StartTime))
      .Bind(5, Appt.EndDay)
      .Bind(6, static_cast<double>(Appt.EndTime))
      .Bind(7, Appt.Description)
      .Bind(8, static_cast<std::int64_t>(Appt.Color))
      .Bind(9, static_cast<std::int64_t>(Appt.BarColor))
      .Bind(10, static_cast<std::int64_t>(Appt.AlarmEnabled ? 1 : 0))
      .Bind(11, static_cast<std::int64_t>(Appt.AlarmAdvance))
      .Bind(12, static_cast<std::int64_t>(Appt.Data))
      .Run();
  // Names are removed and written afresh, which covers added, dropped and reordered ones alike.
  // Positions count from 0: "Room A", "Dr. Berger" are stored as 0 and 1, and ReadNames returns
  // them in that order.
  Stmt(FDropNames, "DELETE FROM appointment_schedules WHERE appt_key = ?1").Bind(1, Key).Run();
  std::int64_t Position = 0;
  for (const std::string& Name : Appt.Schedules)
    Stmt(FAddName,
         "INSERT INTO appointment_schedules (appt_key, position, name, name_key)"
         " VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, Key)
        .Bind(2, Position++)
        .Bind(3, Name)
        .Bind(4, TextKey(Name))
        .Run();
  // A name already known keeps its first spelling and its position. A new one goes to the end: 1
  // in an empty table, where COALESCE turns the missing maximum into 0, then 2 and so on.
  for (const std::string& Name : Appt.Schedules)
    Stmt(FAddScheduleName,
         "INSERT OR IGNORE INTO schedule_names (name_key, name, position)"
         " VALUES (?1, ?2, (SELECT COALESCE(MAX(position), 0) + 1 FROM schedule_names))")
        .Bind(1, TextKey(Name))
        .Bind(2, Name)
        .Run();
}

void TSchedulerStore::DeleteAppt(const std::string& ID) {
  // The names go with the appointment (ON DELETE CASCADE).
  Stmt(FDelete, "DELETE FROM appointments WHERE id_key = ?1").Bind(1, TextKey(ID)).Run();
}

bool TSchedulerStore::Seeded() {
  TStatement& S = Stmt(FGetMeta, "SELECT value FROM store_meta WHERE key = ?1");
  S.Bind(1, std::string("seeded"));
  const bool Found = S.Step();
  // Without a row, Step has already reset the statement; with one, the read must be finished here.
  if (Found) S.Run();
  return Found;
}

bool TSchedulerStore::SeedDemo(TDate Today) {
  struct TSeed {
    const char* Names;  // schedule names separated by '|'
    int DayOffset;
    int StartHour, StartMin, EndHour, EndMin;
    const char* Description;
    TColor Color;
    TColor BarColor;
  };
  static const TSeed Seeds[] = {
      {"Room A", 0, 9, 0, 10, 30, "Weekly planning with the whole team", RGB(255, 243, 196),
       clDefault},
      {"Room A", 0, 10, 0, 11, 0, "Supplier call (overlaps the planning)", RGB(214, 234, 255),
       clNavy},
      {"Room A|Dr. Berger", 0, 13, 0, 14, 0,
       "Quarterly review: budget, staffing, the new booking system and what the customers "
       "said about it in the last survey",
       RGB(220, 245, 220), clGreen},
      {"Dr. Berger", 0, 8, 30, 9, 15, "Patient: M. Keller", clDefault, clDefault},
      {"Dr. Berger", 0, 15, 30, 16, 30, "Patient: J. Novak (follow-up)", RGB(255, 228, 225),
       clMaroon},
      {"Van 1", 0, 11, 0, 15, 0, "Deliveries north route", RGB(240, 230, 255), clPurple},
      {"Room A", 1, 9, 30, 12, 0, "Workshop: scheduling basics", RGB(255, 243, 196), clDefault},
      {"Dr. Berger", 1, 10, 0, 10, 30, "Patient: A. Schmidt", clDefault, clDefault},
      {"Van 1", 1, 8, 0, 9, 0, "Vehicle inspection", RGB(235, 235, 235), clGray},
  };
  // Begun before the check, so that two programs opening the same file cannot both find it
  // unseeded and both add the samples.
  TTransaction T(*this);
  if (Seeded()) return false;  // the transaction only read
  const auto Day = static_cast<std::int64_t>(Trunc(Today));
  for (const TSeed& Seed : Seeds) {
    TStoredAppt A;
    A.ID = TKIRVAServer::GenerateApptID();
    std::string Names = Seed.Names;
    // Cuts off one name per round. For "Room A|Dr. Berger" P is 6: "Room A" is taken, seven
    // characters go, and "Dr. Berger" remains without a separator for the line after the loop.
    for (std::size_t P; (P = Names.find('|')) != std::string::npos; Names.erase(0, P + 1))
      A.Schedules.push_back(Names.substr(0, P));
    A.Schedules.push_back(Names);
    A.StartDay = A.EndDay = Day + Seed.DayOffset;
    A.StartTime = EncodeTime(Seed.StartHour, Seed.StartMin, 0, 0);
    A.EndTime = EncodeTime(Seed.EndHour, Seed.EndMin, 0, 0);
    A.Description = Seed.Description;
    A.Color = Seed.Color;
    A.BarColor = Seed.BarColor;
    Write(A);
  }
  // Written in the same transaction as the samples, so the mark and the appointments appear
  // together or not at all. Seeded looks only for the row; the date in it is not evaluated.
  Stmt(FSetMeta, "INSERT INTO store_meta (key, value) VALUES (?1, ?2)")
      .Bind(1, std::string("seeded"))
      .Bind(2, FormatDateTime("yyyy-mm-dd", Today))
      .Run();
  T.Commit();
  return true;
}

// ---- the server's events ----------------------------------------------------------------

TStoredAppt TStoredAppt::FromAppt(const TKIRVAAppt& Appt) {
  TStoredAppt A;
  A.ID = Appt.ID();
  for (int I = 0; I < Appt.ScheduleCount(); ++I) A.Schedules.push_back(Appt.GetSchedule(I));
  // Days are kept as whole numbers apart from the time of day, so that LoadAppts can compare them
  // exactly in SQL.
  A.StartDay = Trunc(Appt.StartDate());
  A.StartTime = Appt.StartTime();
  A.EndDay = Trunc(Appt.EndDate());
  A.EndTime = Appt.EndTime();
  A.Description = Appt.Description();
  A.Color = Appt.Color();
  A.BarColor = Appt.BarColor();
  A.AlarmEnabled = Appt.AlarmEnabled();
  A.AlarmAdvance = Appt.AlarmAdvance();
  A.Data = Appt.Data();
  return A;
}

// Carries over everything but the ID. That matches already: LoadSchedule creates the appointment
// with the stored ID, and the refresh handler looks the record up by the appointment's own ID.
void TStoredAppt::ApplyTo(TKIRVAAppt& Appt) const {
  Appt.SetDescription(Description);
  Appt.SetColor(Color);
  Appt.SetBarColor(BarColor);
  Appt.SetAlarmEnabled(AlarmEnabled);
  Appt.SetAlarmAdvance(AlarmAdvance);
  Appt.SetData(Data);
  Appt.SetStartEnd(static_cast<double>(StartDay), StartTime, static_cast<double>(EndDay), EndTime);
  TStringList Names;
  for (const std::string& Name : Schedules) Names.Add(Name);
  Appt.AssignSchedules(Names);
}

void TSchedulerStore::LoadSchedule(TKIRVAServer& Server, TKIRVASched& Schedule) {
  for (const TStoredAppt& Stored : LoadAppts(Schedule.SchedName(), Schedule.SchedDate())) {
    // Held already (another day of it, or another of its resources, was loaded first): the
    // new schedule connects it by itself, and the copy in memory may be newer.
    if (Server.FindAppt(Stored.ID)) continue;
    TKIRVAAppt* Appt = Server.dbNewAppt(Stored.ID);
    try {
      Stored.ApplyTo(*Appt);
    } catch (const Exception& E) {
      delete Appt;  // a half-made appointment must not stay registered
      throw EStoreError("Scheduler database \"" + FPath + "\": appointment \"" + Stored.ID +
                        "\" cannot be loaded: " + E.Message());
    }
  }
}

// Serves one server at a time: an earlier one is released first, and null only detaches. The watch
// is made once and kept for later servers.
void TSchedulerStore::AttachServer(TKIRVAServer* Server) {
  DetachServer();
  if (!Server) return;
  if (!FWatch) FWatch = std::make_unique<TServerWatch>(*this);
  FServer = Server;
  FWatch->FreeNotification(Server);
  Server->OnNeedAppts = [this](TObject* Sender, TKIRVASched* Schedule) {
    if (Schedule) LoadSchedule(*static_cast<TKIRVAServer*>(Sender), *Schedule);
  };
  Server->OnPostAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) SaveAppt(TStoredAppt::FromAppt(*Appt));
  };
  Server->OnDeleteAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (Appt) DeleteAppt(Appt->ID());
  };
  // Overwrites the appointment in memory with the stored state, so edits not yet posted are
  // replaced.
  Server->OnRefreshAppt = [this](TObject*, TKIRVAAppt* Appt) {
    if (!Appt) return;
    TStoredAppt Stored;
    if (LoadAppt(Appt->ID(), Stored))
      Stored.ApplyTo(*Appt);
    else
      Appt->InternalClearSchedules();  // gone from the store: shown nowhere any more
  };
}

void TSchedulerStore::DetachServer() {
  // Nothing to do when no server was attached or it has been destroyed meanwhile. When FServer is
  // set, FWatch exists too, as AttachServer creates it first.
  if (!FServer) return;
  FServer->OnNeedAppts = nullptr;
  FServer->OnPostAppt = nullptr;
  FServer->OnDeleteAppt = nullptr;
  FServer->OnRefreshAppt = nullptr;
  FWatch->RemoveFreeNotification(FServer);
  FServer = nullptr;
}

}  // namespace kirva
