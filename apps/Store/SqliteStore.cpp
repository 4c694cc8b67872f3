#include "apps/Store/SqliteStore.h"

#include "apps/Store/StoreSearch.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

namespace kirva {

namespace fs = std::filesystem;

// ---- statements -------------------------------------------------------------------------

class TSqliteStore::TStatement {
public:
  // A failed prepare leaves FStmt null, so nothing leaks when Fail throws here, although the
  // destructor of a half-built object does not run.
  TStatement(const TSqliteStore& Store, const char* Sql) : FStore(Store) {
    const int Rc = sqlite3_prepare_v2(Store.FDb, Sql, -1, &FStmt, nullptr);
    if (Rc != SQLITE_OK) Store.Fail("cannot be read", Rc);
  }
  ~TStatement() { sqlite3_finalize(FStmt); }
  // A copy would finalize the same statement twice.
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int Index, const std::string& Value) {
    return Check(sqlite3_bind_text(FStmt, Index, Value.data(), static_cast<int>(Value.size()),
                                   SQLITE_TRANSIENT));
  }
  TStatement& Bind(int Index, std::int64_t Value) {
    return Check(sqlite3_bind_int64(FStmt, Index, Value));
  }
  TStatement& Bind(int Index, double Value) { return Check(sqlite3_bind_double(FStmt, Index, Value)); }
  // True while a row is there to read.
  bool Step() {
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW) return true;
    if (Rc == SQLITE_DONE) return false;
    FStore.Fail(sqlite3_stmt_readonly(FStmt) ? "cannot be read" : "cannot be written", Rc);
  }
  void Run() {
    while (Step()) {
    }
  }
  // Ready to run again with new values.
  void Reset() {
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
  }
  std::string Text(int Column) const {
    const auto* P = sqlite3_column_text(FStmt, Column);
    return P ? std::string(reinterpret_cast<const char*>(P),
                           static_cast<std::size_t>(sqlite3_column_bytes(FStmt, Column)))
             : std::string();
  }
  std::int64_t Int(int Column) const { return sqlite3_column_int64(FStmt, Column); }
  double Real(int Column) const { return sqlite3_column_double(FStmt, Column); }
  bool IsNumber(int Column) const {
    const int Type = sqlite3_column_type(FStmt, Column);
    return Type == SQLITE_INTEGER || Type == SQLITE_FLOAT;
  }
  bool IsInteger(int Column) const { return sqlite3_column_type(FStmt, Column) == SQLITE_INTEGER; }
  // A whole number that the 32-bit field it is read into holds as it is.
  bool IsInt32(int Column) const {
    return IsInteger(Column) && Int(Column) >= INT32_MIN && Int(Column) <= INT32_MAX;
  }

private:
  // Returns the statement so that binds can be chained, and throws at the first one that fails,
  // before the statement can run with a value missing.
  TStatement& Check(int Rc) {
    if (Rc != SQLITE_OK) FStore.Fail("cannot be written", Rc);
    return *this;
  }
  const TSqliteStore& FStore;
  sqlite3_stmt* FStmt = nullptr;
};

// One write: refused on a read-only store; brings an older layout up to date first, in the
// same transaction; rolls back unless committed, so a failure halfway leaves the file as it
// was (and the layout as it was read).
class TSqliteStore::TWrite {
public:
  explicit TWrite(TSqliteStore& Store) : FStore(Store), FOldVersion(Store.FVersion) {
    if (Store.ReadOnly())
      throw EStoreError(Store.Named() + " is read-only (" + Store.FReadOnlyReason +
                        "): the change is not saved");
    const int Rc = sqlite3_exec(Store.FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (Rc != SQLITE_OK) {
      if (IsLock(Rc)) Store.LockedOut(true);
      Store.Fail("cannot be written", Rc);
    }
    try {
      Store.CheckWhole();
      if (Store.FVersion < SchemaVersion) Store.Migrate();
      Store.AddDayIndex();
    } catch (...) {
      Rollback();
      throw;
    }
  }
  ~TWrite() {
    if (!FDone) Rollback();
  }
  void Commit() {
    const int Rc = sqlite3_exec(FStore.FDb, "COMMIT", nullptr, nullptr, nullptr);
    if (Rc != SQLITE_OK) {
      if (IsLock(Rc)) FStore.LockedOut(true);
      FStore.Fail("cannot be written", Rc);
    }
    FDone = true;
    FStore.LockedOut(false);
  }

private:
  static bool IsLock(int Rc) { return (Rc & 0xFF) == SQLITE_BUSY || (Rc & 0xFF) == SQLITE_LOCKED; }
  void Rollback() {
    sqlite3_exec(FStore.FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    FStore.FVersion = FOldVersion;
    FStore.FDayIndexed = FOldDayIndexed;
    FDone = true;
  }
  TSqliteStore& FStore;
  int FOldVersion;
  bool FOldDayIndexed = FStore.FDayIndexed;
  bool FDone = false;
};

void TSqliteStore::LockedOut(bool Locked) {
  const int Wait = Locked ? FLockedOutBusyTimeout : FBusyTimeout;
  if (Wait == FBusyTimeoutNowMs) return;
  FBusyTimeoutNowMs = Wait;
  sqlite3_busy_timeout(FDb, Wait);
}

// ---- layouts ------------------------------------------------------------------------------

namespace {

// Check compares names and key membership with these entries; column types and column order are
// not compared.
struct TColumnSpec {
  const char* Name;
  bool Key;  // part of the table's primary key: the writes rely on it
};

struct TTableSpec {
  const char* Name;
  std::vector<TColumnSpec> Columns;
};

const TTableSpec ApptTable{"appointments",
                           {{"id_key", true},
                            {"id", false},
                            {"start_day", false},
                            {"start_time", false},
                            {"end_day", false},
                            {"end_time", false},
                            {"description", false},
                            {"color", false},
                            {"bar_color", false},
                            {"alarm_enabled", false},
                            {"alarm_advance", false},
                            {"data", false}}};
// Version 3 adds the calendar's data: zones, whole days, series and their overrides.
TTableSpec WithColumns(TTableSpec Table, std::initializer_list<TColumnSpec> More) {
  Table.Columns.insert(Table.Columns.end(), More);
  return Table;
}
const TTableSpec CalendarApptTable = WithColumns(
    ApptTable, {{"tzid", false}, {"all_day", false}, {"rrule", false}, {"rdates", false},
                {"exdates", false}, {"series_id", false}, {"series_key", false},
                {"recurrence_id", false}, {"span_end_day", false}, {"sequence", false},
                {"last_modified", false}, {"extra", false}});
const TTableSpec NamesTable{
    "appointment_schedules", {{"appt_key", true}, {"position", false}, {"name", false}, {"name_key", true}}};
const TTableSpec MetaTable{"store_meta", {{"key", true}, {"value", false}}};
// Version 1 kept the resources' order only; version 2 also whether each is shown.
const TTableSpec ScheduleNamesTable{"schedule_names",
                                    {{"name_key", true}, {"name", false}, {"position", false}}};
const TTableSpec ResourcesTable{
    "resources", {{"name_key", true}, {"name", false}, {"position", false}, {"shown", false}}};
// Version 4 adds the resources' colours and the words of every appointment, indexed.
const TTableSpec ColoredResourcesTable = WithColumns(ResourcesTable, {{"color", false}});
const TTableSpec SearchTable{"appointment_search",
                             {{"word_id", true}, {"appt_key", false}, {"words", false},
                              {"start_day", false}, {"start_time", false}}};
const TTableSpec WordsIndexTable{"appointment_words", {{"words", false}}};

// Version 5 adds the links to calendar servers.
const TTableSpec CalDavLinksTable{
    "caldav_links", {{"resource_key", true}, {"resource", false}, {"url", false}, {"user_name", false},
                     {"ca_file", false}, {"sync_token", false}, {"ctag", false}, {"last_sync", false},
                     {"last_error", false}, {"failures", false}, {"retry_at", false}}};
const TTableSpec CalDavItemsTable{
    "caldav_items", {{"resource_key", true}, {"uid", true}, {"appt_id", false}, {"href", false},
                     {"etag", false}, {"hash", false}}};
const TTableSpec CalDavQueueTable{
    "caldav_queue", {{"resource_key", true}, {"uid", true}, {"is_delete", false}, {"href", false},
                     {"if_match", false}, {"position", false}}};
const TTableSpec CalDavConflictsTable{
    "caldav_conflicts", {{"resource_key", true}, {"uid", true}, {"resource", false}, {"appt_id", false},
                         {"deleted", false}, {"mine", false}, {"message", false}}};

std::vector<const TTableSpec*> Layout(int Version) {
  if (Version == 1) return {&ApptTable, &NamesTable, &ScheduleNamesTable, &MetaTable};
  if (Version == 2) return {&ApptTable, &NamesTable, &ResourcesTable, &MetaTable};
  if (Version == 3) return {&CalendarApptTable, &NamesTable, &ResourcesTable, &MetaTable};
  std::vector<const TTableSpec*> Tables{&CalendarApptTable, &NamesTable, &ColoredResourcesTable, &MetaTable,
                                        &SearchTable, &WordsIndexTable};
  if (Version >= 5)
    Tables.insert(Tables.end(), {&CalDavLinksTable, &CalDavItemsTable, &CalDavQueueTable, &CalDavConflictsTable});
  return Tables;
}

// What version 4 adds. The words (StoreSearch.h) are made by the store's writes, which
// alone know the folding rule; the full-text index follows them by triggers, and an
// appointment deleted by any program takes its words along. The words live in a table of
// their own keyed by an integer that a VACUUM keeps, as the index's row numbers must stay,
// with the appointment's start beside them: a search that matches tens of thousands orders
// them by date there, and reads only the appointments it lists.
constexpr const char* SearchSchema[] = {
    "ALTER TABLE resources ADD COLUMN color INTEGER NOT NULL DEFAULT 536870912",  // clDefault
    "CREATE TABLE appointment_search (word_id INTEGER PRIMARY KEY,"
    " appt_key TEXT NOT NULL UNIQUE, words TEXT NOT NULL, start_day INTEGER NOT NULL DEFAULT 0,"
    " start_time REAL NOT NULL DEFAULT 0)",
    // The words are folded already; "ascii" splits them at the spaces only, and the prefix
    // index keeps one- to three-letter prefixes as fast as whole words.
    "CREATE VIRTUAL TABLE appointment_words USING fts5(words, content = 'appointment_search',"
    " content_rowid = 'word_id', tokenize = 'ascii', prefix = '1 2 3')",
    "CREATE TRIGGER appointment_search_added AFTER INSERT ON appointment_search BEGIN"
    " INSERT INTO appointment_words (rowid, words) VALUES (new.word_id, new.words); END",
    "CREATE TRIGGER appointment_search_removed AFTER DELETE ON appointment_search BEGIN"
    " INSERT INTO appointment_words (appointment_words, rowid, words)"
    " VALUES ('delete', old.word_id, old.words); END",
    "CREATE TRIGGER appointment_search_changed AFTER UPDATE OF words ON appointment_search BEGIN"
    " INSERT INTO appointment_words (appointment_words, rowid, words)"
    " VALUES ('delete', old.word_id, old.words);"
    " INSERT INTO appointment_words (rowid, words) VALUES (new.word_id, new.words); END",
    "CREATE TRIGGER appointments_words_gone AFTER DELETE ON appointments BEGIN"
    " DELETE FROM appointment_search WHERE appt_key = old.id_key; END",
};

// The links' tables as version 5 makes them. A resource's rows go with its link.
constexpr const char* CalDavTables[] = {
    "CREATE TABLE caldav_links (resource_key TEXT PRIMARY KEY, resource TEXT NOT NULL,"
    " url TEXT NOT NULL, user_name TEXT NOT NULL DEFAULT '', ca_file TEXT NOT NULL DEFAULT '',"
    " sync_token TEXT NOT NULL DEFAULT '', ctag TEXT NOT NULL DEFAULT '',"
    " last_sync TEXT NOT NULL DEFAULT '', last_error TEXT NOT NULL DEFAULT '',"
    " failures INTEGER NOT NULL DEFAULT 0, retry_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE caldav_items (resource_key TEXT NOT NULL"
    " REFERENCES caldav_links(resource_key) ON DELETE CASCADE, uid TEXT NOT NULL,"
    " appt_id TEXT NOT NULL, href TEXT NOT NULL, etag TEXT NOT NULL DEFAULT '',"
    " hash TEXT NOT NULL DEFAULT '', PRIMARY KEY (resource_key, uid))",
    "CREATE INDEX caldav_items_by_href ON caldav_items (resource_key, href)",
    "CREATE TABLE caldav_queue (resource_key TEXT NOT NULL"
    " REFERENCES caldav_links(resource_key) ON DELETE CASCADE, uid TEXT NOT NULL,"
    " is_delete INTEGER NOT NULL DEFAULT 0, href TEXT NOT NULL, if_match TEXT NOT NULL DEFAULT '',"
    " position INTEGER NOT NULL, PRIMARY KEY (resource_key, uid))",
    "CREATE TABLE caldav_conflicts (resource_key TEXT NOT NULL"
    " REFERENCES caldav_links(resource_key) ON DELETE CASCADE, uid TEXT NOT NULL,"
    " resource TEXT NOT NULL, appt_id TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,"
    " mine TEXT NOT NULL DEFAULT '', message TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (resource_key, uid))",
};

// What version 3 adds to the appointments, also as the migration adds it: every earlier row
// stays floating, on its own days, with no series.
constexpr const char* CalendarColumns[] = {
    "tzid TEXT NOT NULL DEFAULT ''",
    "all_day INTEGER NOT NULL DEFAULT 0",
    "rrule TEXT NOT NULL DEFAULT ''",
    "rdates TEXT NOT NULL DEFAULT ''",
    "exdates TEXT NOT NULL DEFAULT ''",
    "series_id TEXT NOT NULL DEFAULT ''",
    "series_key TEXT NOT NULL DEFAULT ''",  // series_id folded, like id_key
    "recurrence_id TEXT NOT NULL DEFAULT ''",
    // The last day any occurrence reaches (StoredSpanEnd): a day's load finds the series
    // that may show on it without expanding any.
    "span_end_day INTEGER NOT NULL DEFAULT 0",
    "sequence INTEGER NOT NULL DEFAULT 0",
    "last_modified TEXT NOT NULL DEFAULT ''",
    "extra TEXT NOT NULL DEFAULT ''",
};
// Series reaching past their own first occurrence's end, by how far: a day's load finds
// those that began before it without reading the resource's history.
constexpr const char* SeriesReachIndexSql =
    "CREATE INDEX appointments_series_reach ON appointments (span_end_day)"
    " WHERE span_end_day > end_day";

constexpr const char* CalendarIndexes[] = {
    "CREATE INDEX appointments_by_series ON appointments (series_key) WHERE series_key <> ''",
    SeriesReachIndexSql,
};

constexpr const char* CreateTables[] = {
    "CREATE TABLE appointments ("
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
    "CREATE TABLE appointment_schedules ("
    " appt_key TEXT NOT NULL REFERENCES appointments(id_key) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " PRIMARY KEY (appt_key, name_key))",
    "CREATE INDEX appointment_schedules_by_name ON appointment_schedules (name_key)",
    "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

// Finding one resource's appointments of a day. The days are in the appointments, the
// resources in their names' table, so no single index holds both: the day index finds the
// appointments of the day (of every resource), and each is checked against the resource by
// its names' key. An appointment covers day D when it starts at most its span before D,
// so the index orders the appointments by span class and start: spans up to 63 days
// exactly, longer ones in classes twice as wide as the one before. For each class, one
// range of starts holds everything the class has on D, and at worst twice as much: the
// work follows the appointments of the day, not those stored.
//
// Rows another program wrote with days of other kinds, out of the calendar or ending
// before they start (read on days of their own, see LoadAppts) are not in that order; a
// small index of their own lists them.
constexpr int ExactSpans = 63;
constexpr int SpanClasses = 80;  // 0..63 exact, then 64..79 doubling, up to 2^22 - 1 days

std::string SpanClass(const char* Table) {
  const std::string Span = std::string("(") + Table + "end_day - " + Table + "start_day)";
  std::string Sql = "CASE WHEN " + Span + " <= " + std::to_string(ExactSpans) + " THEN " + Span;
  std::int64_t Hi = 2 * ExactSpans + 1;
  for (int Class = ExactSpans + 1; Class < SpanClasses; ++Class, Hi = 2 * Hi + 1)
    Sql += " WHEN " + Span + " <= " + std::to_string(Hi) + " THEN " + std::to_string(Class);
  return Sql + " ELSE " + std::to_string(SpanClasses) + " END";
}

// The rows the day index serves: whole days of the calendar, not ending before they start.
// The unary plus keeps the planner from taking the calendar's bounds for the range of the
// index to walk.
std::string UsualRow(const char* Table) {
  const std::string T = Table;
  const std::string First = std::to_string(StoreFirstDay), Last = std::to_string(StoreLastDay);
  return "typeof(" + T + "start_day) = 'integer' AND typeof(" + T + "end_day) = 'integer' AND +" +
         T + "start_day BETWEEN " + First + " AND " + Last + " AND +" + T + "end_day BETWEEN " +
         First + " AND " + Last + " AND " + T + "end_day >= " + T + "start_day";
}

const std::string& DayIndexSql() {
  static const std::string Sql = "CREATE INDEX appointments_by_day ON appointments (" +
                                 SpanClass("") + ", start_day, end_day, id_key)";
  return Sql;
}

const std::string& UnusualIndexSql() {
  static const std::string Sql =
      "CREATE INDEX appointments_unusual ON appointments (start_day) WHERE NOT (" +
      UsualRow("") + ")";
  return Sql;
}

// Kept apart from CreateTables because Migrate runs it too, on a file that already has the other
// tables.
constexpr const char* CreateResources =
    "CREATE TABLE resources (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " position INTEGER NOT NULL, shown INTEGER NOT NULL DEFAULT 1)";

// The low byte of an extended result code is its primary code: 266, a failed read, gives 266 &
// 0xFF = 10, which is SQLITE_IOERR. The default case passes the whole code on to SQLite's own
// text.
std::string Reason(int Rc) {
  switch (Rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "it is locked by another program; close it there and try again";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return "it is damaged or not a database";
    case SQLITE_READONLY:
      return "it may not be changed";
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_CANTOPEN:
      return "it cannot be opened";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "access is denied";
    case SQLITE_IOERR:
      return "the disk reported an error";
    default:
      return sqlite3_errstr(Rc);
  }
}

// An empty result means the file can be written. The constructor stores the result as
// FReadOnlyReason, which is what ReadOnly() tests.
std::string WriteDenied(const fs::path& File) {
  if (access(File.c_str(), W_OK) != 0) return "the file is read-only";
  // The journal of every write is made beside the file.
  const fs::path Folder = File.parent_path().empty() ? fs::path(".") : File.parent_path();
  if (access(Folder.c_str(), W_OK) != 0) return "its folder is read-only";
  return {};
}

}  // namespace

// ---- opening ----------------------------------------------------------------------------

std::string TSqliteStore::Named() const { return "Scheduler database \"" + FPath + "\""; }

void TSqliteStore::Fail(const std::string& What, int Rc) const {
  std::string Why = Reason(Rc);
  if (FDb) {
    const std::string Detail = sqlite3_errmsg(FDb);
    if (!Detail.empty() && Detail != sqlite3_errstr(Rc)) Why += " (" + Detail + ")";
  }
  const std::string Message =
      Named() + (FSubject.empty() ? " " : ": " + FSubject + " ") + What + ": " + Why;
  // A value SQLite can never take is not worth writing again.
  const int Primary = Rc & 0xFF;
  if (Primary == SQLITE_TOOBIG || Primary == SQLITE_CONSTRAINT || Primary == SQLITE_MISMATCH ||
      Primary == SQLITE_RANGE)
    throw EStoreRejected(Message, Why);
  throw EStoreError(Message, Why);
}

namespace {
// Names the subject of one operation in its messages, and forgets it afterwards.
class TSubject {
public:
  TSubject(std::string& Slot, std::string Value) : FSlot(Slot) { FSlot = std::move(Value); }
  ~TSubject() { FSlot.clear(); }
  TSubject(const TSubject&) = delete;
  TSubject& operator=(const TSubject&) = delete;

private:
  std::string& FSlot;
};
}  // namespace

void TSqliteStore::Exec(const char* Sql) {
  // Only the fixed texts of this file come here; values always go through bound parameters.
  const int Rc = sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr);
  if (Rc != SQLITE_OK) Fail("cannot be written", Rc);
}

TSqliteStore::TSqliteStore(const std::string& Path, const TSqliteStoreOptions& Options)
    : FPath(Path) {
  if (Path.empty()) throw EStoreError("Scheduler database: no file name given");
  std::error_code Ec;
  const fs::path File(Path);
  const auto Status = fs::status(File, Ec);
  bool Make = !fs::exists(Status);
  if (fs::is_directory(Status)) throw EStoreError(Named() + " is a folder, not a file");
  if (Make) {
    if (Options.ReadOnly) throw EStoreError(Named() + " does not exist");
    if (!File.parent_path().empty()) {
      fs::create_directories(File.parent_path(), Ec);
      if (Ec) throw EStoreError(Named() + " cannot be made: its folder cannot be made (" +
                                Ec.message() + ")");
    }
  } else if (Options.ReadOnly) {
    FReadOnlyReason = "opened read-only";
  } else {
    FReadOnlyReason = WriteDenied(File);
  }
  // An empty file is what an interrupted first start leaves: it is made anew.
  if (!Make && fs::is_regular_file(Status) && fs::file_size(File, Ec) == 0 && !Ec) {
    if (ReadOnly()) throw EStoreError(Named() + " is empty and " + FReadOnlyReason);
    Make = true;
  }

  const int Flags = ReadOnly() ? SQLITE_OPEN_READONLY
                               : SQLITE_OPEN_READWRITE | (Make ? SQLITE_OPEN_CREATE : 0);
  const int Rc = sqlite3_open_v2(Path.c_str(), &FDb, Flags, nullptr);
  try {
    if (Rc != SQLITE_OK) Fail("cannot be opened", Rc);
    sqlite3_extended_result_codes(FDb, 1);
    FBusyTimeout = Options.BusyTimeoutMs;
    FLockedOutBusyTimeout = std::min(Options.LockedOutBusyTimeoutMs, Options.BusyTimeoutMs);
    FBusyTimeoutNowMs = FBusyTimeout;
    sqlite3_busy_timeout(FDb, FBusyTimeout);
    Exec("PRAGMA foreign_keys = ON");  // of this connection: nothing is written
    // Loading a day looks up the names of every appointment of the day once per resource
    // shown; a cache of 16 MB keeps those pages for the whole view (of this connection).
    Exec("PRAGMA cache_size = -16384");
    if (Make) CreateSchema();
    Check();
  } catch (...) {
    sqlite3_close(FDb);
    FDb = nullptr;
    if (Make && FCreated) fs::remove(File, Ec);  // nothing half-made stays behind
    throw;
  }
}

TSqliteStore::~TSqliteStore() { sqlite3_close(FDb); }

void TSqliteStore::CreateSchema() {
  FCreated = true;
  Exec("BEGIN IMMEDIATE");
  try {
    // Another program may have made it meanwhile; then it is checked like any other.
    TStatement Tables(*this, "SELECT COUNT(*) FROM sqlite_master");
    if (Tables.Step() && Tables.Int(0) == 0) {
      for (const char* Sql : CreateTables) Exec(Sql);
      Exec(CreateResources);
      AddCalendarColumns();
      AddSearch();
      AddCalDavTables();
      Exec(DayIndexSql().c_str());
      Exec(UnusualIndexSql().c_str());
      Exec(("PRAGMA application_id = " + IntToStr(ApplicationId)).c_str());
      Exec(("PRAGMA user_version = " + IntToStr(SchemaVersion)).c_str());
    } else {
      FCreated = false;
    }
    Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Everything the writes rely on is looked at before anything could be written.
void TSqliteStore::Check() {
  auto Int = [this](const char* Sql) {
    TStatement S(*this, Sql);
    return S.Step() ? S.Int(0) : 0;
  };
  const std::int64_t AppId = Int("PRAGMA application_id");
  const std::int64_t Version = Int("PRAGMA user_version");
  const std::int64_t Tables = Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
  if (AppId != 0 && AppId != ApplicationId)
    throw EStoreError(Named() + " belongs to another program");
  if (Version > SchemaVersion)
    throw EStoreError(Named() + " was written by a newer version of the scheduler (layout " +
                      IntToStr(Version) + "; this version knows up to " +
                      IntToStr(SchemaVersion) + "); it is left unchanged");
  if (Version < 1) {
    throw EStoreError(Named() + (Tables == 0 ? " holds no scheduler data"
                                             : " is not a scheduler database (it holds other tables)"));
  }
  for (const TTableSpec* Table : Layout(static_cast<int>(Version))) {
    TStatement Info(*this, "SELECT name, pk, \"notnull\", dflt_value IS NOT NULL"
                           " FROM pragma_table_info(?1)");
    Info.Bind(1, std::string(Table->Name));
    std::vector<std::pair<std::string, bool>> Found;  // name, part of the primary key
    bool Any = false;
    while (Info.Step()) {
      Any = true;
      const std::string Name = Info.Text(0);
      bool Known = false;
      for (const TColumnSpec& C : Table->Columns) Known = Known || Name == C.Name;
      // A column of its own that a write cannot leave out would make every write fail.
      if (!Known && Info.Int(2) != 0 && Info.Int(3) == 0)
        throw EStoreError(Named() + " does not have the layout of a scheduler database: table \"" +
                          Table->Name + "\" has an unknown column \"" + Name + "\"");
      Found.emplace_back(Name, Info.Int(1) != 0);
    }
    if (!Any)
      throw EStoreError(Named() + " does not have the layout of a scheduler database: table \"" +
                        Table->Name + "\" is missing");
    for (const TColumnSpec& C : Table->Columns) {
      bool Present = false, Key = false;
      for (const auto& [Name, IsKey] : Found)
        if (Name == C.Name) Present = true, Key = IsKey;
      if (!Present || (C.Key && !Key))
        throw EStoreError(Named() + " does not have the layout of a scheduler database: table \"" +
                          Table->Name + "\" " + (Present ? "does not key on" : "lacks the column") +
                          " \"" + C.Name + "\"");
    }
  }
  // The whole file is checked before the first write (a store of a million appointments
  // takes a second for it); opening reads the first row of every table, which meets a
  // damaged page at the top of any of them. A file cut short fails SQLite's first read.
  for (const TTableSpec* Table : Layout(static_cast<int>(Version))) {
    // The name comes from the fixed layout above, never from outside.
    TStatement First(*this, (std::string("SELECT * FROM ") + Table->Name + " LIMIT 1").c_str());
    First.Run();
  }
  FVersion = static_cast<int>(Version);
  FDayIndexed = HasDayIndex();
}

bool TSqliteStore::HasDayIndex() {
  TStatement S(*this, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND"
                      " ((name = 'appointments_by_day' AND sql = ?1) OR"
                      " (name = 'appointments_unusual' AND sql = ?2))");
  S.Bind(1, DayIndexSql()).Bind(2, UnusualIndexSql());
  if (!S.Step() || S.Int(0) != 2) return false;
  if (FVersion < 3) return true;
  TStatement Reach(*this, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND"
                          " name = 'appointments_series_reach' AND sql = ?1");
  Reach.Bind(1, std::string(SeriesReachIndexSql));
  return Reach.Step() && Reach.Int(0) == 1;
}

// Before the first write: the whole file, which opening looked at only in part.
void TSqliteStore::CheckWhole() {
  if (FWholeChecked) return;
  if (!FDamage.empty()) throw EStoreError(Named() + " is damaged (" + FDamage + "): the change is not saved");
  TStatement Quick(*this, "PRAGMA quick_check(1)");
  if (Quick.Step() && Quick.Text(0) != "ok") {
    FDamage = Quick.Text(0);
    throw EStoreError(Named() + " is damaged (" + FDamage + "): the change is not saved");
  }
  FWholeChecked = true;
}

// Files of versions before the day index get it with their first write (the layout's
// tables stay as they are, so the layout version does not change).
void TSqliteStore::AddDayIndex() {
  if (FDayIndexed) return;
  Exec("DROP INDEX IF EXISTS appointments_by_day");
  Exec("DROP INDEX IF EXISTS appointments_unusual");
  Exec(DayIndexSql().c_str());
  Exec(UnusualIndexSql().c_str());
  if (FVersion >= 3) {
    Exec("DROP INDEX IF EXISTS appointments_series_reach");
    Exec(SeriesReachIndexSql);
  }
  FDayIndexed = true;
}

void TSqliteStore::AddCalendarColumns() {
  for (const char* Column : CalendarColumns)
    Exec((std::string("ALTER TABLE appointments ADD COLUMN ") + Column).c_str());
  Exec("UPDATE appointments SET span_end_day = end_day");
  for (const char* Sql : CalendarIndexes) Exec(Sql);
}

// Every appointment's words, from what is stored now: nothing is lost to the index.
void TSqliteStore::AddSearch() {
  for (const char* Sql : SearchSchema) Exec(Sql);
  TStatement Rows(*this,
                  "SELECT a.id_key, a.description, (SELECT group_concat(s.name, char(10))"
                  " FROM appointment_schedules s WHERE s.appt_key = a.id_key), a.start_day, a.start_time"
                  " FROM appointments a");
  TStatement Put(*this, "INSERT OR REPLACE INTO appointment_search (appt_key, words, start_day, start_time)"
                        " VALUES (?1, ?2, ?3, ?4)");
  while (Rows.Step()) {
    const std::string Words = SearchWords(Rows.Text(1) + "\n" + Rows.Text(2));
    Put.Bind(1, Rows.Text(0)).Bind(2, Words).Bind(3, Rows.Int(3)).Bind(4, Rows.Real(4));
    Put.Run();
    Put.Reset();
  }
}

void TSqliteStore::AddCalDavTables() {
  for (const char* Sql : CalDavTables) Exec(Sql);
}

// Version 1 to 2: the resources table takes the place of schedule_names, every resource
// shown, and the names any appointment uses join those that version 1 listed.
// Version 2 to 3: the calendar's columns (AddCalendarColumns).
// Version 3 to 4: the resources' colours and the words index (AddSearch).
// Version 4 to 5: the links to calendar servers (AddCalDavTables).
void TSqliteStore::Migrate() {
  if (FVersion == 1) {
    Exec(CreateResources);
    Exec("INSERT INTO resources (name_key, name, position, shown)"
         " SELECT name_key, name, position, 1 FROM schedule_names");
    Exec("INSERT OR IGNORE INTO resources (name_key, name, position, shown)"
         " SELECT name_key, name, (SELECT COALESCE(MAX(position), 0) FROM resources) + MIN(rowid), 1"
         " FROM appointment_schedules GROUP BY name_key ORDER BY MIN(rowid)");
    Exec("DROP TABLE schedule_names");
  }
  if (FVersion <= 2) AddCalendarColumns();
  if (FVersion <= 3) AddSearch();
  if (FVersion <= 4) AddCalDavTables();
  Exec(("PRAGMA application_id = " + IntToStr(ApplicationId)).c_str());
  Exec(("PRAGMA user_version = " + IntToStr(SchemaVersion)).c_str());
  FVersion = SchemaVersion;
}

// ---- reading ----------------------------------------------------------------------------

namespace {

// The calendar's columns read from an earlier layout (read as it is, not migrated) are
// those its rows would get from the migration.
std::string ApptColumns(int Version) {
  return std::string(
             "a.id, a.start_day, a.start_time, a.end_day, a.end_time, a.description, a.color,"
             " a.bar_color, a.alarm_enabled, a.alarm_advance, a.data, a.id_key, ") +
         (Version >= 3 ? "a.tzid, a.all_day, a.rrule, a.rdates, a.exdates, a.series_id,"
                         " a.recurrence_id, a.sequence, a.last_modified, a.extra"
                       : "'', 0, '', '', '', '', '', 0, '', ''");
}

}  // namespace

TStoredAppt TSqliteStore::ReadRow(TStatement& S) {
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
  A.TZID = S.Text(12);
  A.AllDay = S.Int(13) != 0;
  A.RRule = S.Text(14);
  A.RDates = S.Text(15);
  A.ExDates = S.Text(16);
  A.SeriesID = S.Text(17);
  A.RecurrenceID = S.Text(18);
  A.Sequence = static_cast<int>(S.Int(19));
  A.LastModified = S.Text(20);
  A.Extra = S.Text(21);
  return A;
}

// Key must already be folded. Names are appended in the order they were saved, so the list should
// be empty on entry.
void TSqliteStore::ReadNames(TStoredAppt& Appt, const std::string& Key) {
  TStatement S(*this, "SELECT name FROM appointment_schedules WHERE appt_key = ?1 ORDER BY position");
  S.Bind(1, Key);
  while (S.Step()) Appt.Schedules.push_back(S.Text(0));
}

std::vector<TStoredAppt> TSqliteStore::Query(const std::string& Sql,
                                             const std::function<void(TStatement&)>& Bind,
                                             std::vector<TStoreProblem>& Problems,
                                             std::vector<std::string>* NameKeys) {
  TStatement S(*this, Sql.c_str());
  Bind(S);
  std::vector<TStoredAppt> Result;
  // Prepared once for all the rows, and run while the read is open: each row's names come
  // under the read's own lock instead of a lock taken and given back per row.
  TStatement Names(*this, "SELECT name FROM appointment_schedules WHERE appt_key = ?1 ORDER BY position");
  while (S.Step()) {
    TStoredAppt A = ReadRow(S);
    std::string Why;
    // Read into narrower fields, a value of another kind or range would come back changed
    // (a fraction of a day dropped, a colour cut to 32 bits): such a row is named instead.
    if (!S.IsNumber(1) || !S.IsNumber(2) || !S.IsNumber(3) || !S.IsNumber(4))
      Why = "its start or end is not a number";
    else if (!S.IsInteger(1) || !S.IsInteger(3))
      Why = "its start or end day is not a whole number";
    else if (!S.IsInt32(6) || !S.IsInt32(7))
      Why = "its colours are not colour values";
    else if (!S.IsInteger(8) || !S.IsInt32(9) || !S.IsInt32(10))
      Why = "its alarm or data is not a whole number in range";
    else
      Why = A.Problem();
    if (!Why.empty()) {
      Problems.push_back({A.ID, Named() + ": appointment \"" + A.ID + "\" is not shown: " + Why});
      continue;
    }
    Names.Reset();
    Names.Bind(1, S.Text(11));
    while (Names.Step()) A.Schedules.push_back(Names.Text(0));
    Result.push_back(std::move(A));
    if (NameKeys) NameKeys->push_back(S.Text(22));
  }
  return Result;
}

namespace {

// Rows no day's load would reach are read on every day, so that they are named rather
// than lost from sight: one that ends before it starts covers no day (read on both of its
// days), and one whose days are not whole numbers of the calendar lies on no day at all.
const char* const Unplaceable =
    " OR (a.end_day < a.start_day AND (a.start_day BETWEEN ?2 AND ?5 OR a.end_day BETWEEN ?2 AND ?5))"
    " OR typeof(a.start_day) <> 'integer' OR typeof(a.end_day) <> 'integer'"
    " OR a.start_day NOT BETWEEN ?3 AND ?4 OR a.end_day NOT BETWEEN ?3 AND ?4";

}  // namespace

std::vector<TStoredAppt> TSqliteStore::LoadAppts(const std::string& Name, TDate Date,
                                                 std::vector<TStoreProblem>& Problems) {
  const auto Day = static_cast<std::int64_t>(Trunc(Date));
  return LoadSpan(Name, Day, Day, Problems, false);
}

std::vector<TStoredAppt> TSqliteStore::LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                                std::int64_t LastDay,
                                                std::vector<TStoreProblem>& Problems) {
  return LoadSpan(Name, FirstDay, LastDay, Problems, true);
}

std::string TSqliteStore::LoadSpanSql(bool Series) const { return LoadSpanSql(Series, 0); }

std::string TSqliteStore::LoadSpanSql(bool Series, int Names) const {
  // ?1 the resource's key, ?2 and ?5 the first and last day, ?3 and ?4 the calendar's ends;
  // or Names keys from ?6 on, each row then followed by the key it was read for.
  std::string NameIs = "s.name_key = ?1";
  if (Names > 0) {
    NameIs = "s.name_key IN (";
    for (int I = 0; I < Names; ++I) NameIs += (I ? ", ?" : "?") + std::to_string(6 + I);
    NameIs += ")";
  }
  const std::string Columns = "SELECT " + ApptColumns(FVersion) + (Names > 0 ? ", s.name_key" : "");
  const bool Reach = Series && FVersion >= 3;
  if (!FDayIndexed) {
    // A row another program wrote may lack its span: its own days still count.
    const char* Reaches = Reach ? "(a.end_day >= ?2 OR a.span_end_day >= ?2)" : "a.end_day >= ?2";
    return Columns +
           " FROM appointments a JOIN appointment_schedules s ON s.appt_key = a.id_key"
           " WHERE " + NameIs + " AND ((a.start_day <= ?5 AND " + Reaches + ")" + Unplaceable +
           ") ORDER BY a.start_day, a.start_time, a.id_key";
  }
  // Per span class, the starts from its widest span before the first day up to the last
  // day; the order of the joins is the plan (CROSS JOIN keeps it). Series that began
  // before and still repeat come through an index of their reach, and the rows no day can
  // hold through one of their own: no load reads a resource's whole history.
  std::string Sql =
      "WITH RECURSIVE classes(c, hi) AS (SELECT 0, 0 UNION ALL SELECT c + 1,"
      " CASE WHEN c < " + std::to_string(ExactSpans) + " THEN c + 1 ELSE 2 * hi + 1 END"
      " FROM classes WHERE c < " + std::to_string(SpanClasses - 1) + ") " +
      Columns +
      " FROM classes CROSS JOIN appointments a INDEXED BY appointments_by_day"
      " CROSS JOIN appointment_schedules s"
      " WHERE " + SpanClass("a.") + " = classes.c AND a.start_day BETWEEN ?2 - classes.hi AND ?5"
      " AND a.end_day >= ?2 AND " + UsualRow("a.") +
      " AND s.appt_key = a.id_key AND " + NameIs + ""
      " UNION ALL " + Columns +
      " FROM appointments a INDEXED BY appointments_unusual CROSS JOIN appointment_schedules s"
      " WHERE NOT (" + UsualRow("a.") + ") AND ((a.start_day <= ?5 AND a.end_day >= ?2)" +
      Unplaceable + ") AND s.appt_key = a.id_key AND " + NameIs;
  if (Reach)
    Sql += " UNION ALL " + Columns +
           " FROM appointments a INDEXED BY appointments_series_reach CROSS JOIN appointment_schedules s"
           " WHERE a.span_end_day > a.end_day AND a.span_end_day >= ?2 AND a.end_day < ?2"
           " AND a.start_day <= ?5 AND " + UsualRow("a.") +
           " AND s.appt_key = a.id_key AND " + NameIs + "";
  return Sql + " ORDER BY 2, 3, 12";
}

std::string TSqliteStore::LoadApptsSql() const { return LoadSpanSql(true); }

std::vector<std::string> TSqliteStore::LoadApptsPlan() {
  TStatement S(*this, ("EXPLAIN QUERY PLAN " + LoadApptsSql()).c_str());
  S.Bind(1, std::string("plan")).Bind(2, std::int64_t(0)).Bind(5, std::int64_t(0));
  S.Bind(3, StoreFirstDay).Bind(4, StoreLastDay);
  std::vector<std::string> Steps;
  while (S.Step()) Steps.push_back(S.Text(3));
  return Steps;
}

std::vector<TStoredAppt> TSqliteStore::LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                                std::int64_t LastDay,
                                                std::vector<TStoreProblem>& Problems,
                                                bool Series) {
  return Query(LoadSpanSql(Series), [&](TStatement& S) {
    S.Bind(1, TextKey(Name)).Bind(2, FirstDay).Bind(5, LastDay);
    S.Bind(3, StoreFirstDay).Bind(4, StoreLastDay);
  }, Problems);
}

std::map<std::string, std::vector<TStoredAppt>> TSqliteStore::LoadSpans(
    const std::vector<std::string>& Names, std::int64_t FirstDay, std::int64_t LastDay,
    std::vector<TStoreProblem>& Problems) {
  std::map<std::string, std::vector<TStoredAppt>> Rows;
  std::vector<std::string> Keys;
  for (const std::string& N : Names)
    if (Rows.emplace(TextKey(N), std::vector<TStoredAppt>()).second) Keys.push_back(TextKey(N));
  if (Keys.empty()) return Rows;
  std::vector<std::string> ReadFor;
  std::vector<TStoredAppt> Read = Query(LoadSpanSql(true, static_cast<int>(Keys.size())), [&](TStatement& S) {
    S.Bind(2, FirstDay).Bind(5, LastDay);
    S.Bind(3, StoreFirstDay).Bind(4, StoreLastDay);
    for (std::size_t I = 0; I < Keys.size(); ++I) S.Bind(static_cast<int>(6 + I), Keys[I]);
  }, Problems, &ReadFor);
  // The read is in start order; each name's rows keep it.
  for (std::size_t I = 0; I < Read.size(); ++I) Rows[ReadFor[I]].push_back(std::move(Read[I]));
  return Rows;
}

std::vector<TStoredAppt> TSqliteStore::LoadOverrides(const std::string& SeriesID) {
  if (FVersion < 3) return {};
  std::vector<TStoreProblem> Problems;  // an unreadable override leaves its occurrence as it was
  return Query("SELECT " + ApptColumns(FVersion) +
                   " FROM appointments a WHERE a.series_key = ?1"
                   " ORDER BY a.start_day, a.start_time, a.id_key",
               [&](TStatement& S) { S.Bind(1, TextKey(SeriesID)); }, Problems);
}

std::vector<TStoredAppt> TSqliteStore::Search(const std::string& Text, std::size_t Limit, bool& More,
                                              std::vector<TStoreProblem>& Problems) {
  More = false;
  const std::vector<std::string> Words = SearchQueryWords(Text);
  if (Words.empty()) return {};
  // A file of an earlier layout has no index until its first write: it is read through.
  if (FVersion < 4) return ScanForWords(LoadAll(Problems), Text, Limit, More);
  // The index gives the matches; the appointments are read by their keys, in date order.
  // The matches are put in order by the starts kept beside their words; only the
  // appointments listed are read.
  std::vector<TStoredAppt> Found = Query(
      "SELECT " + ApptColumns(FVersion) +
          " FROM (SELECT s.appt_key FROM appointment_words w CROSS JOIN appointment_search s"
          " ON s.word_id = w.rowid WHERE appointment_words MATCH ?1"
          " ORDER BY s.start_day, s.start_time, s.appt_key LIMIT ?2) m"
          " CROSS JOIN appointments a ON a.id_key = m.appt_key ORDER BY a.start_day, a.start_time, a.id_key",
      [&](TStatement& S) {
        S.Bind(1, Fts5Query(Words)).Bind(2, Limit ? static_cast<std::int64_t>(Limit) + 1 : std::int64_t(-1));
      },
      Problems);
  if (Limit && Found.size() > Limit) {
    Found.resize(Limit);
    More = true;
  }
  return Found;
}

std::vector<TStoredAppt> TSqliteStore::LoadAll(std::vector<TStoreProblem>& Problems) {
  return Query("SELECT " + ApptColumns(FVersion) +
                   " FROM appointments a ORDER BY a.start_day, a.start_time, a.id_key",
               [](TStatement&) {}, Problems);
}

bool TSqliteStore::LoadAppt(const std::string& ID, TStoredAppt& Appt) {
  const std::string Sql =
      "SELECT " + ApptColumns(FVersion) + " FROM appointments a WHERE a.id_key = ?1";
  TStatement S(*this, Sql.c_str());
  S.Bind(1, TextKey(ID));
  if (!S.Step()) return false;
  TStoredAppt Found = ReadRow(S);
  const std::string Key = S.Text(11);
  ReadNames(Found, Key);
  Appt = std::move(Found);
  return true;
}

// Counts every stored row, including those LoadAppts would report as problems.
int TSqliteStore::ApptCount() {
  TStatement S(*this, "SELECT COUNT(*) FROM appointments");
  return S.Step() ? static_cast<int>(S.Int(0)) : 0;
}

int TSqliteStore::MaxAlarmAdvance() {
  TStatement S(*this, "SELECT COALESCE(MAX(alarm_advance), 0) FROM appointments WHERE alarm_enabled <> 0");
  return S.Step() ? static_cast<int>(std::max<std::int64_t>(0, S.Int(0))) : 0;
}

std::vector<TStoredResource> TSqliteStore::Resources() {
  TStatement S(*this, FVersion == 1   ? "SELECT name, 1, 536870912 FROM schedule_names ORDER BY position"
                      : FVersion <= 3 ? "SELECT name, shown, 536870912 FROM resources ORDER BY position"
                                      : "SELECT name, shown, color FROM resources ORDER BY position");
  std::vector<TStoredResource> Result;
  while (S.Step())
    Result.push_back({S.Text(0), S.Int(1) != 0,
                      S.IsInt32(2) ? static_cast<TColor>(S.Int(2)) : static_cast<TColor>(0x20000000)});
  return Result;
}

bool TSqliteStore::Seeded() {
  TStatement S(*this, "SELECT 1 FROM store_meta WHERE key = 'seeded'");
  return S.Step();
}

bool TSqliteStore::ForbidsOverlaps(const std::string& Resource) {
  TStatement S(*this, "SELECT 1 FROM store_meta WHERE key = ?1 AND value = '1'");
  S.Bind(1, OverlapRuleKey(Resource));
  return S.Step();
}

// ---- writing ----------------------------------------------------------------------------

void TSqliteStore::SetForbidsOverlaps(const std::string& Resource, bool Forbid) {
  if (const std::string Why = StoreNameProblem(Resource); !Why.empty())
    throw EStoreRejected(Named() + ": " + ResourceSubject(Resource) + " cannot be written: " + Why, Why);
  TSubject About(FSubject, ResourceSubject(Resource));
  TWrite W(*this);
  if (Forbid)
    TStatement(*this, "INSERT OR REPLACE INTO store_meta (key, value) VALUES (?1, '1')")
        .Bind(1, OverlapRuleKey(Resource))
        .Run();
  else
    TStatement(*this, "DELETE FROM store_meta WHERE key = ?1").Bind(1, OverlapRuleKey(Resource)).Run();
  W.Commit();
}

void TSqliteStore::SaveAppt(const TStoredAppt& Appt) {
  if (Appt.ID.empty()) throw EStoreRejected(Named() + ": an appointment without ID cannot be stored");
  if (const std::string Why = Appt.StoreProblem(); !Why.empty())
    throw EStoreRejected(Named() + ": " + ApptSubject(Appt.ID) + " cannot be written: " + Why, Why);
  TSubject About(FSubject, ApptSubject(Appt.ID));
  TWrite W(*this);
  WriteAppt(Appt);
  W.Commit();
}

void TSqliteStore::AddResource(const std::string& Name, bool Shown, TColor Color) {
  TStatement(*this,
             "INSERT OR IGNORE INTO resources (name_key, name, position, shown, color)"
             " VALUES (?1, ?2, (SELECT COALESCE(MAX(position), 0) + 1 FROM resources), ?3, ?4)")
      .Bind(1, TextKey(Name))
      .Bind(2, Name)
      .Bind(3, static_cast<std::int64_t>(Shown ? 1 : 0))
      .Bind(4, static_cast<std::int64_t>(Color))
      .Run();
}

void TSqliteStore::WriteAppt(const TStoredAppt& Appt) {
  const std::string Key = TextKey(Appt.ID);
  TStatement(*this,
             "INSERT INTO appointments (id_key, id, start_day, start_time, end_day, end_time,"
             " description, color, bar_color, alarm_enabled, alarm_advance, data, tzid, all_day,"
             " rrule, rdates, exdates, series_id, series_key, recurrence_id, span_end_day,"
             " sequence, last_modified, extra)"
             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,"
             " ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24)"
             " ON CONFLICT (id_key) DO UPDATE SET id = excluded.id,"
             " start_day = excluded.start_day, start_time = excluded.start_time,"
             " end_day = excluded.end_day, end_time = excluded.end_time,"
             " description = excluded.description, color = excluded.color,"
             " bar_color = excluded.bar_color, alarm_enabled = excluded.alarm_enabled,"
             " alarm_advance = excluded.alarm_advance, data = excluded.data,"
             " tzid = excluded.tzid, all_day = excluded.all_day, rrule = excluded.rrule,"
             " rdates = excluded.rdates, exdates = excluded.exdates,"
             " series_id = excluded.series_id, series_key = excluded.series_key,"
             " recurrence_id = excluded.recurrence_id, span_end_day = excluded.span_end_day,"
             " sequence = excluded.sequence, last_modified = excluded.last_modified,"
             " extra = excluded.extra")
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
      .Bind(13, Appt.TZID)
      .Bind(14, static_cast<std::int64_t>(Appt.AllDay ? 1 : 0))
      .Bind(15, Appt.RRule)
      .Bind(16, Appt.RDates)
      .Bind(17, Appt.ExDates)
      .Bind(18, Appt.SeriesID)
      .Bind(19, Appt.SeriesID.empty() ? std::string() : TextKey(Appt.SeriesID))
      .Bind(20, Appt.RecurrenceID)
      .Bind(21, StoredSpanEnd(Appt))
      .Bind(22, static_cast<std::int64_t>(Appt.Sequence))
      .Bind(23, Appt.LastModified)
      .Bind(24, Appt.Extra)
      .Run();
  TStatement(*this, "DELETE FROM appointment_schedules WHERE appt_key = ?1").Bind(1, Key).Run();
  std::int64_t Position = 0;
  for (const std::string& Name : Appt.Schedules) {
    TStatement(*this,
               "INSERT OR IGNORE INTO appointment_schedules (appt_key, position, name, name_key)"
               " VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, Key)
        .Bind(2, Position++)
        .Bind(3, Name)
        .Bind(4, TextKey(Name))
        .Run();
    AddResource(Name, true);
  }
  TStatement(*this,
             "INSERT INTO appointment_search (appt_key, words, start_day, start_time) VALUES (?1, ?2, ?3, ?4)"
             " ON CONFLICT (appt_key) DO UPDATE SET words = excluded.words, start_day = excluded.start_day,"
             " start_time = excluded.start_time WHERE words IS NOT excluded.words"
             " OR start_day IS NOT excluded.start_day OR start_time IS NOT excluded.start_time")
      .Bind(1, Key)
      .Bind(2, ApptSearchWords(Appt))
      .Bind(3, Appt.StartDay)
      .Bind(4, static_cast<double>(Appt.StartTime))
      .Run();
}

void TSqliteStore::DeleteAppt(const std::string& ID) {
  TSubject About(FSubject, ApptSubject(ID));
  TWrite W(*this);
  const std::string Key = TextKey(ID);
  TStatement(*this, "DELETE FROM appointment_schedules WHERE appt_key = ?1").Bind(1, Key).Run();
  TStatement(*this, "DELETE FROM appointments WHERE id_key = ?1").Bind(1, Key).Run();
  W.Commit();
}

void TSqliteStore::Write(const TStoreBatch& Batch) {
  for (const TStoredAppt& A : Batch.Save)
    if (A.ID.empty()) throw EStoreError(Named() + ": an appointment without ID cannot be stored");
  TWrite W(*this);
  for (const TStoredResource& R : Batch.Resources) AddResource(R.Name, R.Shown, R.Color);
  for (const std::string& ID : Batch.Delete) {
    const std::string Key = TextKey(ID);
    TStatement(*this, "DELETE FROM appointment_schedules WHERE appt_key = ?1").Bind(1, Key).Run();
    TStatement(*this, "DELETE FROM appointments WHERE id_key = ?1").Bind(1, Key).Run();
  }
  for (const TStoredAppt& A : Batch.Save) WriteAppt(A);
  W.Commit();
}

void TSqliteStore::SetResourceShown(const std::string& Name, bool Shown) {
  if (Name.empty()) return;
  if (const std::string Why = StoreNameProblem(Name); !Why.empty())
    throw EStoreRejected(Named() + ": " + ResourceSubject(Name) + " cannot be written: " + Why, Why);
  TSubject About(FSubject, ResourceSubject(Name));
  TWrite W(*this);
  TStatement(*this, "UPDATE resources SET shown = ?2 WHERE name_key = ?1")
      .Bind(1, TextKey(Name))
      .Bind(2, static_cast<std::int64_t>(Shown ? 1 : 0))
      .Run();
  if (sqlite3_changes(FDb) == 0) AddResource(Name, Shown);
  W.Commit();
}

void TSqliteStore::SetResourceColor(const std::string& Name, TColor Color) {
  if (const std::string Why = StoreNameProblem(Name); !Why.empty())
    throw EStoreRejected(Named() + ": " + ResourceSubject(Name) + " cannot be written: " + Why, Why);
  TSubject About(FSubject, ResourceSubject(Name));
  TWrite W(*this);
  AddResource(Name, true);
  TStatement(*this, "UPDATE resources SET color = ?2 WHERE name_key = ?1")
      .Bind(1, TextKey(Name))
      .Bind(2, static_cast<std::int64_t>(Color))
      .Run();
  W.Commit();
}

bool TSqliteStore::Seed(const std::vector<TStoredResource>& Resources,
                        const std::vector<TStoredAppt>& Appts) {
  if (Seeded()) return false;
  for (const TStoredResource& R : Resources)
    if (const std::string Why = StoreNameProblem(R.Name); !Why.empty())
      throw EStoreRejected(Named() + ": the samples' " + ResourceSubject(R.Name) +
                               " cannot be written: " + Why, Why);
  for (const TStoredAppt& A : Appts)
    if (const std::string Why = A.StoreProblem(); !Why.empty())
      throw EStoreRejected(Named() + ": the samples' " + ApptSubject(A.ID) + " cannot be written: " + Why,
                           Why);
  TWrite W(*this);
  if (Seeded()) return false;  // another program seeded it meanwhile
  for (const TStoredResource& R : Resources) AddResource(R.Name, R.Shown, R.Color);
  for (const TStoredAppt& A : Appts) WriteAppt(A);
  TStatement(*this, "INSERT INTO store_meta (key, value) VALUES ('seeded', ?1)")
      .Bind(1, FormatDateTime("yyyy-mm-dd", Date()))
      .Run();
  W.Commit();
  return true;
}

// ---- links to calendar servers ------------------------------------------------------------

std::vector<TCalDavLink> TSqliteStore::CalDavLinks() {
  std::vector<TCalDavLink> Links;
  if (FVersion < 5) return Links;
  TStatement S(*this, "SELECT resource, url, user_name, ca_file, sync_token, ctag, last_sync, last_error,"
                      " failures, retry_at FROM caldav_links ORDER BY resource_key");
  while (S.Step()) {
    TCalDavLink L;
    L.Resource = S.Text(0);
    L.Url = S.Text(1);
    L.User = S.Text(2);
    L.CaFile = S.Text(3);
    L.SyncToken = S.Text(4);
    L.CTag = S.Text(5);
    L.LastSync = S.Text(6);
    L.LastError = S.Text(7);
    L.Failures = static_cast<int>(S.Int(8));
    L.RetryAtMs = S.Int(9);
    Links.push_back(std::move(L));
  }
  return Links;
}

void TSqliteStore::SetCalDavLink(const TCalDavLink& Link) {
  if (const std::string Why = StoreNameProblem(Link.Resource); !Why.empty())
    throw EStoreRejected(Named() + ": " + ResourceSubject(Link.Resource) + " cannot be linked: " + Why, Why);
  for (const std::string* Text : {&Link.Url, &Link.User, &Link.CaFile})
    if (const std::string Why = StoreTextProblem(*Text); !Why.empty())
      throw EStoreRejected(Named() + ": the link of " + ResourceSubject(Link.Resource) + " cannot be written: " + Why, Why);
  TSubject About(FSubject, ResourceSubject(Link.Resource));
  TWrite W(*this);
  const std::string Key = TextKey(Link.Resource);
  TStatement Old(*this, "SELECT url FROM caldav_links WHERE resource_key = ?1");
  Old.Bind(1, Key);
  if (Old.Step() && Old.Text(0) != Link.Url) {
    // Another collection: nothing of the old one applies to it.
    TStatement(*this, "DELETE FROM caldav_links WHERE resource_key = ?1").Bind(1, Key).Run();
  }
  AddResource(Link.Resource, true);
  TStatement(*this, "INSERT INTO caldav_links (resource_key, resource, url, user_name, ca_file)"
                    " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (resource_key) DO UPDATE SET"
                    " resource = excluded.resource, user_name = excluded.user_name, ca_file = excluded.ca_file,"
                    " failures = 0, retry_at = 0")
      .Bind(1, Key)
      .Bind(2, Link.Resource)
      .Bind(3, Link.Url)
      .Bind(4, Link.User)
      .Bind(5, Link.CaFile)
      .Run();
  W.Commit();
}

bool TSqliteStore::RemoveCalDavLink(const std::string& Resource) {
  if (FVersion < 5) return false;
  TSubject About(FSubject, ResourceSubject(Resource));
  TWrite W(*this);
  TStatement(*this, "DELETE FROM caldav_links WHERE resource_key = ?1").Bind(1, TextKey(Resource)).Run();
  const bool Removed = sqlite3_changes(FDb) > 0;
  W.Commit();
  return Removed;
}

std::vector<TCalDavItem> TSqliteStore::CalDavItems(const std::string& Resource) {
  std::vector<TCalDavItem> Items;
  if (FVersion < 5) return Items;
  TStatement S(*this, "SELECT l.resource, i.uid, i.appt_id, i.href, i.etag, i.hash FROM caldav_items i"
                      " JOIN caldav_links l ON l.resource_key = i.resource_key WHERE i.resource_key = ?1"
                      " ORDER BY i.uid");
  S.Bind(1, TextKey(Resource));
  while (S.Step()) Items.push_back({S.Text(0), S.Text(1), S.Text(2), S.Text(3), S.Text(4), S.Text(5)});
  return Items;
}

std::vector<TCalDavQueued> TSqliteStore::CalDavQueue(const std::string& Resource) {
  std::vector<TCalDavQueued> Queue;
  if (FVersion < 5) return Queue;
  TStatement S(*this, "SELECT l.resource, q.uid, q.is_delete, q.href, q.if_match FROM caldav_queue q"
                      " JOIN caldav_links l ON l.resource_key = q.resource_key WHERE q.resource_key = ?1"
                      " ORDER BY q.position");
  S.Bind(1, TextKey(Resource));
  while (S.Step()) Queue.push_back({S.Text(0), S.Text(1), S.Int(2) != 0, S.Text(3), S.Text(4)});
  return Queue;
}

std::vector<TCalDavConflict> TSqliteStore::CalDavConflicts(const std::string& Resource) {
  std::vector<TCalDavConflict> Conflicts;
  if (FVersion < 5) return Conflicts;
  TStatement S(*this, "SELECT resource, uid, appt_id, deleted, mine, message FROM caldav_conflicts"
                      " WHERE ?1 = '' OR resource_key = ?1 ORDER BY resource_key, uid");
  S.Bind(1, Resource.empty() ? std::string() : TextKey(Resource));
  while (S.Step()) Conflicts.push_back({S.Text(0), S.Text(1), S.Text(2), S.Int(3) != 0, S.Text(4), S.Text(5)});
  return Conflicts;
}

void TSqliteStore::WriteCalDavLinkState(const TCalDavLink& L) {
  TStatement(*this, "UPDATE caldav_links SET sync_token = ?2, ctag = ?3, last_sync = ?4, last_error = ?5,"
                    " failures = ?6, retry_at = ?7 WHERE resource_key = ?1")
      .Bind(1, TextKey(L.Resource))
      .Bind(2, L.SyncToken)
      .Bind(3, L.CTag)
      .Bind(4, L.LastSync)
      .Bind(5, L.LastError)
      .Bind(6, static_cast<std::int64_t>(L.Failures))
      .Bind(7, L.RetryAtMs)
      .Run();
}

void TSqliteStore::WriteCalDav(const TCalDavWrite& C) {
  for (const TStoredAppt& A : C.Appts.Save)
    if (A.ID.empty()) throw EStoreError(Named() + ": an appointment without ID cannot be stored");
  // What a server sent is outside text: it is checked like the user's before anything is written.
  auto CheckText = [&](const std::string& Text) {
    if (const std::string Why = StoreTextProblem(Text); !Why.empty())
      throw EStoreRejected(Named() + ": a calendar server's reply cannot be stored: " + Why, Why);
  };
  for (const TCalDavItem& I : C.SaveItems)
    for (const std::string* T : {&I.Uid, &I.ApptID, &I.Href, &I.ETag}) CheckText(*T);
  for (const TCalDavLink& L : C.Links)
    for (const std::string* T : {&L.SyncToken, &L.CTag, &L.LastError}) CheckText(*T);
  for (const TCalDavConflict& K : C.AddConflicts)
    for (const std::string* T : {&K.Uid, &K.Mine, &K.Message}) CheckText(*T);
  TWrite W(*this);
  for (const TStoredResource& R : C.Appts.Resources) AddResource(R.Name, R.Shown);
  for (const std::string& ID : C.Appts.Delete) {
    const std::string Key = TextKey(ID);
    TStatement(*this, "DELETE FROM appointment_schedules WHERE appt_key = ?1").Bind(1, Key).Run();
    TStatement(*this, "DELETE FROM appointments WHERE id_key = ?1").Bind(1, Key).Run();
  }
  for (const TStoredAppt& A : C.Appts.Save) WriteAppt(A);
  for (const auto& [Resource, Uid] : C.DropItems)
    TStatement(*this, "DELETE FROM caldav_items WHERE resource_key = ?1 AND uid = ?2")
        .Bind(1, TextKey(Resource)).Bind(2, Uid).Run();
  for (const TCalDavItem& I : C.SaveItems)
    TStatement(*this, "INSERT INTO caldav_items (resource_key, uid, appt_id, href, etag, hash)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (resource_key, uid) DO UPDATE SET"
                      " appt_id = excluded.appt_id, href = excluded.href, etag = excluded.etag,"
                      " hash = excluded.hash")
        .Bind(1, TextKey(I.Resource)).Bind(2, I.Uid).Bind(3, I.ApptID).Bind(4, I.Href)
        .Bind(5, I.ETag).Bind(6, I.Hash).Run();
  for (const auto& [Resource, Uid] : C.Dequeue)
    TStatement(*this, "DELETE FROM caldav_queue WHERE resource_key = ?1 AND uid = ?2")
        .Bind(1, TextKey(Resource)).Bind(2, Uid).Run();
  for (const TCalDavQueued& Q : C.Enqueue)
    TStatement(*this, "INSERT INTO caldav_queue (resource_key, uid, is_delete, href, if_match, position)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, (SELECT COALESCE(MAX(position), 0) + 1 FROM caldav_queue))"
                      " ON CONFLICT (resource_key, uid) DO UPDATE SET is_delete = excluded.is_delete,"
                      " href = excluded.href, if_match = excluded.if_match")
        .Bind(1, TextKey(Q.Resource)).Bind(2, Q.Uid).Bind(3, static_cast<std::int64_t>(Q.Delete ? 1 : 0))
        .Bind(4, Q.Href).Bind(5, Q.IfMatch).Run();
  for (const auto& [Resource, Uid] : C.DropConflicts)
    TStatement(*this, "DELETE FROM caldav_conflicts WHERE resource_key = ?1 AND uid = ?2")
        .Bind(1, TextKey(Resource)).Bind(2, Uid).Run();
  for (const TCalDavConflict& K : C.AddConflicts)
    TStatement(*this, "INSERT INTO caldav_conflicts (resource_key, uid, resource, appt_id, deleted, mine, message)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (resource_key, uid) DO UPDATE SET"
                      " appt_id = excluded.appt_id, deleted = excluded.deleted, mine = excluded.mine,"
                      " message = excluded.message")
        .Bind(1, TextKey(K.Resource)).Bind(2, K.Uid).Bind(3, K.Resource).Bind(4, K.ApptID)
        .Bind(5, static_cast<std::int64_t>(K.Deleted ? 1 : 0)).Bind(6, K.Mine).Bind(7, K.Message).Run();
  for (const TCalDavLink& L : C.Links) WriteCalDavLinkState(L);
  W.Commit();
}

}  // namespace kirva
