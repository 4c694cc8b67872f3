#include "apps/Store/PgStore.h"

#include <libpq-fe.h>

#include <charconv>
#include <optional>
#include <random>
#include <utility>

namespace kirva {

namespace {

// ---- values as text ---------------------------------------------------------------------

// Locale-free both ways: a desktop application may run under a locale with a decimal comma.
std::string Num(double V) {
  char Buf[64];
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
  return Ec == std::errc() ? std::string(Buf, End) : std::string("0");
}
std::string Num(std::int64_t V) { return std::to_string(V); }

double Real(const char* S) {
  double V = 0;
  std::from_chars(S, S + std::char_traits<char>::length(S), V);
  return V;
}
std::int64_t Int(const char* S) {
  std::int64_t V = 0;
  std::from_chars(S, S + std::char_traits<char>::length(S), V);
  return V;
}

// libpq's messages end in a newline and may span indented lines.
std::string OneLine(const char* Message) {
  std::string S;
  for (const char* P = Message ? Message : ""; *P; ++P) {
    const bool Space = *P == '\n' || *P == '\t' || *P == ' ';
    if (!Space) S += *P;
    else if (!S.empty() && S.back() != ' ') S += ' ';
  }
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S;
}

// Schedule names joined by newlines, with backslash and newline escaped; the query side
// is the Names expression below.
std::vector<std::string> SplitNames(const char* Joined, bool IsNull) {
  std::vector<std::string> Names;
  if (IsNull) return Names;
  std::string Cur;
  for (const char* P = Joined; *P; ++P) {
    if (*P == '\\' && P[1]) {
      ++P;
      Cur += *P == 'n' ? '\n' : *P;
    } else if (*P == '\n') {
      Names.push_back(std::move(Cur));
      Cur.clear();
    } else {
      Cur += *P;
    }
  }
  Names.push_back(std::move(Cur));
  return Names;
}

// ---- the statements -------------------------------------------------------------------

#define KIRVA_NAMES                                                                        \
  "(SELECT string_agg(replace(replace(n.name, chr(92), chr(92) || chr(92)), chr(10),"    \
  " chr(92) || 'n'), chr(10) ORDER BY n.position) FROM appointment_schedules n"          \
  " WHERE n.appt_key = a.id_key)"
#define KIRVA_APPT_COLUMNS                                                                 \
  "a.id, a.start_day, a.start_time, a.end_day, a.end_time, a.description, a.color,"      \
  " a.bar_color, a.alarm_enabled, a.alarm_advance, a.data, a.version, " KIRVA_NAMES        \
  ", a.tzid, a.all_day, a.rrule, a.rdates, a.exdates, a.series_id, a.recurrence_id,"      \
  " a.sequence, a.last_modified, a.extra"
// An earlier layout is read as it is: its rows are what the migration makes of them.
#define KIRVA_APPT_COLUMNS_1                                                               \
  "a.id, a.start_day, a.start_time, a.end_day, a.end_time, a.description, a.color,"      \
  " a.bar_color, a.alarm_enabled, a.alarm_advance, a.data, a.version, " KIRVA_NAMES        \
  ", '', false, '', '', '', '', '', 0, '', ''"
#define KIRVA_APPTS_OF(COLUMNS)                                                            \
  "SELECT " COLUMNS " FROM appointments a"                                                 \
  " JOIN appointment_schedules s ON s.appt_key = a.id_key"                                 \
  " WHERE s.name_key = $1 AND ((a.start_day <= $2::bigint AND a.end_day >= $2::bigint)"    \
  /* One that ends before it starts covers no day: it is read on both of its days, so */   \
  /* that it is named rather than lost from sight. */                                      \
  " OR (a.end_day < a.start_day AND $2::bigint IN (a.start_day, a.end_day)))"              \
  " ORDER BY a.start_day, a.start_time, a.id_key"

struct TStatementSpec {
  const char* Name;
  const char* Sql;
};

#define KIRVA_APPTS_SPAN(COLUMNS, SPAN_END)                                                  \
  "SELECT " COLUMNS " FROM appointments a"                                                 \
  " JOIN appointment_schedules s ON s.appt_key = a.id_key"                                 \
  " WHERE s.name_key = $1 AND ((a.start_day <= $3::bigint AND " SPAN_END " >= $2::bigint)" \
  " OR (a.end_day < a.start_day AND (a.start_day BETWEEN $2::bigint AND $3::bigint"         \
  " OR a.end_day BETWEEN $2::bigint AND $3::bigint)))"                                     \
  " ORDER BY a.start_day, a.start_time, a.id_key"
#define KIRVA_ALL_APPTS(COLUMNS) \
  "SELECT " COLUMNS " FROM appointments a ORDER BY a.start_day, a.start_time, a.id_key"

// Statements whose text depends on the layout read: prepared under their name and the
// layout's number ("appt@1"), since a migration changes the layout within a session.
const TStatementSpec LayoutStatements1[] = {
    {"appt", "SELECT " KIRVA_APPT_COLUMNS_1 " FROM appointments a WHERE a.id_key = $1"},
    {"appt_lock",
     "SELECT " KIRVA_APPT_COLUMNS_1 " FROM appointments a WHERE a.id_key = $1 FOR UPDATE OF a"},
    {"appts_of", KIRVA_APPTS_OF(KIRVA_APPT_COLUMNS_1)},
    {"appts_span", KIRVA_APPTS_SPAN(KIRVA_APPT_COLUMNS_1, "a.end_day")},
    {"all_appts", KIRVA_ALL_APPTS(KIRVA_APPT_COLUMNS_1)},
};

const TStatementSpec Statements[] = {
    {"appt", "SELECT " KIRVA_APPT_COLUMNS " FROM appointments a WHERE a.id_key = $1"},
    {"appt_lock",
     "SELECT " KIRVA_APPT_COLUMNS " FROM appointments a WHERE a.id_key = $1 FOR UPDATE OF a"},
    {"appts_of", KIRVA_APPTS_OF(KIRVA_APPT_COLUMNS)},
    // A row another program wrote may lack its span: its own days still count.
    {"appts_span", KIRVA_APPTS_SPAN(KIRVA_APPT_COLUMNS, "GREATEST(a.end_day, a.span_end_day)")},
    {"all_appts", KIRVA_ALL_APPTS(KIRVA_APPT_COLUMNS)},
    {"overrides",
     "SELECT " KIRVA_APPT_COLUMNS " FROM appointments a WHERE a.series_key = $1"
     " ORDER BY a.start_day, a.start_time, a.id_key"},
    {"insert_appt",
     "INSERT INTO appointments (id_key, id, start_day, start_time, end_day, end_time,"
     " description, color, bar_color, alarm_enabled, alarm_advance, data, tzid, all_day,"
     " rrule, rdates, exdates, series_id, series_key, recurrence_id, span_end_day, sequence,"
     " last_modified, extra, version)"
     " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,"
     " $18, $19, $20, $21, $22, $23, $24, 1)"
     " ON CONFLICT (id_key) DO NOTHING RETURNING version"},
    {"update_appt",
     "UPDATE appointments SET id = $2, start_day = $3, start_time = $4, end_day = $5,"
     " end_time = $6, description = $7, color = $8, bar_color = $9, alarm_enabled = $10,"
     " alarm_advance = $11, data = $12, tzid = $13, all_day = $14, rrule = $15, rdates = $16,"
     " exdates = $17, series_id = $18, series_key = $19, recurrence_id = $20,"
     " span_end_day = $21, sequence = $22, last_modified = $23, extra = $24,"
     " version = version + 1"
     " WHERE id_key = $1 AND version = $25 RETURNING version"},
    {"delete_appt", "DELETE FROM appointments WHERE id_key = $1 AND version = $2"},
    {"delete_names", "DELETE FROM appointment_schedules WHERE appt_key = $1"},
    {"insert_name",
     "INSERT INTO appointment_schedules (appt_key, position, name, name_key)"
     " VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
    {"add_resource",
     "INSERT INTO resources (name_key, name, position, shown)"
     " VALUES ($1, $2, (SELECT COALESCE(MAX(position), 0) + 1 FROM resources), $3)"
     " ON CONFLICT (name_key) DO NOTHING"},
    {"set_shown", "UPDATE resources SET shown = $2 WHERE name_key = $1"},
    {"resources", "SELECT name, shown FROM resources ORDER BY position, name_key"},
    {"count", "SELECT COUNT(*) FROM appointments"},
    {"seeded", "SELECT 1 FROM store_meta WHERE key = 'seeded'"},
    {"mark_seeded",
     "INSERT INTO store_meta (key, value) VALUES ('seeded', $1) ON CONFLICT DO NOTHING"},
    {"notify", "SELECT pg_catalog.pg_notify($1, $2)"},
    {"meta", "SELECT value FROM store_meta WHERE key = $1"},
    {"table_columns",
     "SELECT column_name FROM information_schema.columns"
     " WHERE table_schema = $1 AND table_name = $2"},
    {"put_meta", "INSERT INTO store_meta (key, value) VALUES ($1, $2)"},
    {"set_meta", "UPDATE store_meta SET value = $2 WHERE key = $1"},
    {"current_schema", "SELECT pg_catalog.current_schema()"},
    {"pin_schema",
     "SELECT pg_catalog.set_config('search_path', pg_catalog.quote_ident($1), false)"},
    {"lock_schema", "SELECT pg_catalog.pg_advisory_xact_lock(1263687233)"},  // "KRVA"
};

#undef KIRVA_APPTS_OF
#undef KIRVA_APPTS_SPAN
#undef KIRVA_ALL_APPTS
#undef KIRVA_APPT_COLUMNS_1
#undef KIRVA_APPT_COLUMNS
#undef KIRVA_NAMES

// The text of statement Name for the layout Version, and the name it is prepared under.
const char* SqlOf(const char* Name, int Version, std::string& Prepared) {
  Prepared = Name;
  if (Version < 3) {
    for (const TStatementSpec& S : LayoutStatements1)
      if (std::string_view(S.Name) == Name) {
        Prepared += "@1";
        return S.Sql;
      }
  }
  for (const TStatementSpec& S : Statements)
    if (std::string_view(S.Name) == Name) return S.Sql;
  return nullptr;
}

constexpr const char* CreateTables[] = {
    "CREATE TABLE appointments ("
    " id_key text PRIMARY KEY,"  // the ID folded: IDs are one without regard to case
    " id text NOT NULL,"
    " start_day bigint NOT NULL,"
    " start_time double precision NOT NULL,"
    " end_day bigint NOT NULL,"
    " end_time double precision NOT NULL,"
    " description text NOT NULL DEFAULT '',"
    " color bigint NOT NULL,"
    " bar_color bigint NOT NULL,"
    " alarm_enabled boolean NOT NULL DEFAULT false,"
    " alarm_advance integer NOT NULL DEFAULT 0,"
    " data integer NOT NULL DEFAULT 0,"
    " version bigint NOT NULL DEFAULT 1)",
    "CREATE TABLE appointment_schedules ("
    " appt_key text NOT NULL REFERENCES appointments(id_key) ON DELETE CASCADE,"
    " position integer NOT NULL,"
    " name text NOT NULL,"
    " name_key text NOT NULL,"
    " PRIMARY KEY (appt_key, name_key))",
    "CREATE INDEX appointment_schedules_by_name ON appointment_schedules (name_key)",
    "CREATE TABLE resources (name_key text PRIMARY KEY, name text NOT NULL,"
    " position integer NOT NULL, shown boolean NOT NULL DEFAULT true)",
    "CREATE TABLE store_meta (key text PRIMARY KEY, value text NOT NULL)",
};

// Layout 3 (the number follows the SQLite store's: its layout 2 brought what this store's
// first layout had already) adds the calendar's data; the migration adds it so, every
// earlier row floating, on its own days, with no series.
constexpr const char* CalendarColumns[] = {
    "ALTER TABLE appointments ADD COLUMN tzid text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN all_day boolean NOT NULL DEFAULT false",
    "ALTER TABLE appointments ADD COLUMN rrule text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN rdates text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN exdates text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN series_id text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN series_key text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN recurrence_id text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN span_end_day bigint NOT NULL DEFAULT 0",
    "ALTER TABLE appointments ADD COLUMN sequence integer NOT NULL DEFAULT 0",
    "ALTER TABLE appointments ADD COLUMN last_modified text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN extra text NOT NULL DEFAULT ''",
    "UPDATE appointments SET span_end_day = end_day",
    "CREATE INDEX appointments_by_series ON appointments (series_key) WHERE series_key <> ''",
};

struct TTableColumns {
  const char* Table;
  std::vector<const char*> Columns;
};
const TTableColumns Layout[] = {
    {"appointments",
     {"id_key", "id", "start_day", "start_time", "end_day", "end_time", "description", "color",
      "bar_color", "alarm_enabled", "alarm_advance", "data", "version"}},
    {"appointment_schedules", {"appt_key", "position", "name", "name_key"}},
    {"resources", {"name_key", "name", "position", "shown"}},
    {"store_meta", {"key", "value"}},
};
const TTableColumns CalendarLayout = {
    "appointments",
    {"tzid", "all_day", "rrule", "rdates", "exdates", "series_id", "series_key",
     "recurrence_id", "span_end_day", "sequence", "last_modified", "extra"}};

std::string RandomDesk() {
  std::random_device R;
  std::uniform_int_distribution<unsigned> Nibble(0, 15);
  std::string S;
  for (int I = 0; I < 16; ++I) S += "0123456789abcdef"[Nibble(R)];
  return S;
}

// ---- announcements ----------------------------------------------------------------------

// The payload limit of NOTIFY is 8000 bytes; beyond this the places are left out.
constexpr std::size_t MaxPayload = 7900;

std::string Escape(const std::string& S) {
  std::string R;
  for (char C : S) {
    if (C == '\\') R += "\\\\";
    else if (C == '\t') R += "\\t";
    else R += C;
  }
  return R;
}

std::vector<std::string> SplitFields(const std::string& S) {
  std::vector<std::string> Fields(1);
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\\' && I + 1 < S.size()) {
      ++I;
      Fields.back() += S[I] == 't' ? '\t' : S[I];
    } else if (S[I] == '\t') {
      Fields.emplace_back();
    } else {
      Fields.back() += S[I];
    }
  }
  return Fields;
}

void PutPlace(std::string& Out, const TStoreChange::TPlace& P) {
  Out += "\t" + Num(P.StartDay) + "\t" + Num(P.EndDay) + "\t" + Num(std::int64_t(P.Schedules.size()));
  for (const std::string& N : P.Schedules) Out += "\t" + Escape(N);
}

bool GetInt(const std::string& S, std::int64_t& V) {
  auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
  return Ec == std::errc() && End == S.data() + S.size();
}

bool GetPlace(const std::vector<std::string>& F, std::size_t& I, TStoreChange::TPlace& P) {
  std::int64_t Count = 0;
  if (I + 3 > F.size() || !GetInt(F[I], P.StartDay) || !GetInt(F[I + 1], P.EndDay) ||
      !GetInt(F[I + 2], Count) || Count < 0 || static_cast<std::size_t>(Count) > F.size())
    return false;
  I += 3;
  if (I + static_cast<std::size_t>(Count) > F.size()) return false;
  P.Schedules.assign(F.begin() + static_cast<std::ptrdiff_t>(I),
                     F.begin() + static_cast<std::ptrdiff_t>(I + Count));
  I += static_cast<std::size_t>(Count);
  return true;
}

TStoreChange::TPlace PlaceOf(const TStoredAppt& A) {
  TStoreChange::TPlace P;
  P.Schedules = A.Schedules;
  P.StartDay = A.StartDay;
  P.EndDay = StoredSpanEnd(A);
  return P;
}

}  // namespace

// ---- results and transactions -----------------------------------------------------------

class TPgStore::TResult {
public:
  explicit TResult(PGresult* R) : FR(R) {}
  ~TResult() { PQclear(FR); }
  TResult(TResult&& O) noexcept : FR(std::exchange(O.FR, nullptr)) {}
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;
  int Rows() const { return PQntuples(FR); }
  const char* Text(int Row, int Col) const { return PQgetvalue(FR, Row, Col); }
  bool IsNull(int Row, int Col) const { return PQgetisnull(FR, Row, Col) != 0; }
  std::int64_t Int(int Row, int Col) const { return kirva::Int(Text(Row, Col)); }
  double Real(int Row, int Col) const { return kirva::Real(Text(Row, Col)); }
  bool Bool(int Row, int Col) const { return Text(Row, Col)[0] == 't'; }
  int Affected() const { return static_cast<int>(kirva::Int(PQcmdTuples(FR))); }
  const PGresult* Raw() const { return FR; }

private:
  PGresult* FR;
};

// Rolls back unless committed, so that a failure halfway leaves the rows as they were.
// A migration made inside it is undone with it, and the layout read stays the earlier one.
class TPgStore::TTransaction {
public:
  explicit TTransaction(TPgStore& Store) : FStore(Store), FVersion(Store.FVersion) {
    Store.RunCommand("BEGIN");
  }
  ~TTransaction() {
    if (FDone) return;
    FStore.FVersion = FVersion;
    if (FStore.FConn) {
      PGresult* R = PQexec(FStore.FConn, "ROLLBACK");
      PQclear(R);
      if (PQstatus(FStore.FConn) == CONNECTION_BAD) FStore.Lost();
    }
  }
  void Commit() {
    FStore.RunCommand("COMMIT");
    FDone = true;
  }

private:
  TPgStore& FStore;
  int FVersion;
  bool FDone = false;
};

// ---- connecting -------------------------------------------------------------------------

std::string TPgStore::MaskPassword(const std::string& Uri) {
  std::string S = Uri;
  // scheme://user:password@host…
  if (const auto Scheme = S.find("://"); Scheme != std::string::npos) {
    const auto Start = Scheme + 3;
    const auto At = S.find('@', Start);
    const auto Slash = S.find('/', Start);
    if (At != std::string::npos && (Slash == std::string::npos || At < Slash)) {
      const auto Colon = S.find(':', Start);
      if (Colon != std::string::npos && Colon < At) S.replace(Colon + 1, At - Colon - 1, "***");
    }
  }
  // …?password=… among the parameters, and password=… in key/value form.
  for (std::size_t P = S.find("password="); P != std::string::npos;
       P = S.find("password=", P + 1)) {
    const auto Begin = P + 9;
    const auto End = S.find_first_of("& ", Begin);
    S.replace(Begin, (End == std::string::npos ? S.size() : End) - Begin, "***");
  }
  return S;
}

TPgStore::TPgStore(const std::string& Uri, const TPgStoreOptions& Options)
    : FUri(Uri), FOptions(Options), FDesk(RandomDesk()) {
  char* Error = nullptr;
  PQconninfoOption* Info = PQconninfoParse(Uri.c_str(), &Error);
  if (!Info) {
    std::string Why = Error ? OneLine(Error) : "out of memory";
    PQfreemem(Error);
    throw EStoreError("Scheduler database \"" + MaskPassword(Uri) +
                      "\" is not a PostgreSQL address: " + MaskPassword(Why));
  }
  std::string User, Host, Port, Db;
  for (PQconninfoOption* O = Info; O->keyword; ++O) {
    const std::string K = O->keyword;
    const std::string V = O->val ? O->val : "";
    if (K == "user") User = V;
    else if (K == "host") Host = V;
    else if (K == "hostaddr" && Host.empty()) Host = V;
    else if (K == "port") Port = V;
    else if (K == "dbname") Db = V;
  }
  PQconninfoFree(Info);
  FLocation = "postgresql://" + (User.empty() ? "" : User + "@") + Host +
              (Port.empty() ? "" : ":" + Port) + "/" + Db;
  if (Options.ReadOnly) FReadOnlyReason = "opened read-only";
  Connect();
  try {
    CheckOrCreateSchema();
    RunCommand((std::string("LISTEN ") + Channel).c_str());
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}

TPgStore::~TPgStore() { PQfinish(FConn); }

std::string TPgStore::Named() const { return "Scheduler database \"" + FLocation + "\""; }

void TPgStore::Connect() {
  const std::string Timeout = std::to_string(FOptions.ConnectTimeoutS);
  // Later entries win: the address may set its own timeout, the encoding is ours.
  const char* Keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                        nullptr};
  const char* Values[] = {Timeout.c_str(), "kirva-scheduler", FUri.c_str(), "UTF8", nullptr};
  FConn = PQconnectdbParams(Keys, Values, 1);
  if (!FConn) throw EStoreError(Named() + " cannot be reached: out of memory");
  if (PQstatus(FConn) != CONNECTION_OK) {
    const std::string Why = OneLine(PQerrorMessage(FConn));
    PQfinish(FConn);
    FConn = nullptr;
    throw EStoreError(Named() + " cannot be reached: " + MaskPassword(Why));
  }
  // The server's notices (and the reason it gives for closing) are not for the terminal; a
  // closed connection is seen and reported through the store.
  PQsetNoticeProcessor(FConn, [](void*, const char*) {}, nullptr);
  FPrepared.clear();
  try {
    PrepareSession();
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}

// The tables live in the first schema of the search path, pinned for the session so that no
// other schema's table of the same name is ever used.
void TPgStore::PrepareSession() {
  const TResult Schema = Run("current_schema", {});
  if (Schema.Rows() != 1 || Schema.IsNull(0, 0))
    throw EStoreError(Named() + " has no schema for the scheduler's tables: make one owned by "
                      "the login role (named after it) or name one in the search path");
  const std::string Name = Schema.Text(0, 0);
  if (!FSchema.empty() && Name != FSchema)
    throw EStoreError(Named() + ": the schema is now \"" + Name + "\", was \"" + FSchema + "\"");
  FSchema = Name;
  Run("pin_schema", {FSchema});
}

void TPgStore::Lost() {
  PQfinish(FConn);
  FConn = nullptr;
  FPrepared.clear();
}

void TPgStore::Fail(const std::string& What) {
  const std::string Why = FConn ? OneLine(PQerrorMessage(FConn)) : "not connected";
  if (FConn && PQstatus(FConn) == CONNECTION_BAD) {
    Lost();
    throw EStoreError(Named() + ": the connection was lost (" + Why + ")");
  }
  throw EStoreError(Named() + " " + What + ": " + Why);
}

void TPgStore::RunCommand(const char* Sql) {
  // Only the fixed texts of this file come here; values always go through parameters.
  if (!FConn) throw EStoreError(Named() + ": not connected");
  const TResult R(PQexec(FConn, Sql));
  const auto Status = PQresultStatus(R.Raw());
  DrainNotifies();
  if (Status != PGRES_COMMAND_OK && Status != PGRES_TUPLES_OK) Fail("cannot be written");
}

TPgStore::TResult TPgStore::Run(const char* Name, const std::vector<std::string>& Params) {
  if (!FConn) throw EStoreError(Named() + ": not connected");
  std::string Prepared;
  const char* Sql = SqlOf(Name, FVersion, Prepared);
  if (!FPrepared.count(Prepared)) {
    const TResult P(PQprepare(FConn, Prepared.c_str(), Sql, 0, nullptr));
    DrainNotifies();
    if (PQresultStatus(P.Raw()) != PGRES_COMMAND_OK) Fail("cannot be read");
    FPrepared.insert(Prepared);
  }
  std::vector<const char*> Values;
  for (const std::string& P : Params) Values.push_back(P.c_str());
  PGresult* R = PQexecPrepared(FConn, Prepared.c_str(), static_cast<int>(Values.size()),
                               Values.data(), nullptr, nullptr, 0);
  DrainNotifies();
  const auto Status = PQresultStatus(R);
  if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK) {
    PQclear(R);
    const std::string_view Verb = std::string_view(Name).substr(0, 6);
    Fail(Verb == "insert" || Verb == "update" || Verb == "delete" ? "cannot be written"
                                                                  : "cannot be read");
  }
  return TResult(R);
}

void TPgStore::CheckWritable() const {
  if (ReadOnly())
    throw EStoreError(Named() + " is read-only (" + FReadOnlyReason + "): the change is not saved");
  if (!FConn) throw EStoreError(Named() + ": not connected; the change is not saved");
}

// Everything the writes rely on is looked at before anything could be written; a schema
// without the tables gets them, made once even when several desks start together.
void TPgStore::CheckOrCreateSchema() {
  auto HasMeta = [this] { return Run("table_columns", {FSchema, "store_meta"}).Rows() > 0; };
  if (!HasMeta()) {
    if (ReadOnly()) throw EStoreError(Named() + " holds no scheduler data and is opened read-only");
    TTransaction T(*this);
    Run("lock_schema", {});
    if (!HasMeta()) {
      for (const TTableColumns& Table : Layout)
        if (Run("table_columns", {FSchema, Table.Table}).Rows() > 0)
          throw EStoreError(Named() + " is not a scheduler database: schema \"" + FSchema +
                            "\" holds a table \"" + Table.Table + "\" of its own");
      for (const char* Sql : CreateTables) RunCommand(Sql);
      for (const char* Sql : CalendarColumns) RunCommand(Sql);
      Run("put_meta", {"schema_version", Num(std::int64_t(SchemaVersion))});
      FCreated = true;
    }
    T.Commit();
  }
  CheckLayout();
}

void TPgStore::CheckLayout() {
  const TResult Version = Run("meta", {"schema_version"});
  std::int64_t V = 0;
  if (Version.Rows() != 1 || !GetInt(Version.Text(0, 0), V) || V < 1)
    throw EStoreError(Named() + " is not a scheduler database (schema \"" + FSchema +
                      "\" holds no layout version)");
  if (V > SchemaVersion)
    throw EStoreError(Named() + " was written by a newer version of the scheduler (layout " +
                      Num(V) + "; this version knows up to " + Num(std::int64_t(SchemaVersion)) +
                      "); it is left unchanged");
  std::vector<const TTableColumns*> Tables;
  for (const TTableColumns& Table : Layout) Tables.push_back(&Table);
  if (V >= 3) Tables.push_back(&CalendarLayout);
  for (const TTableColumns* Table : Tables) {
    const TResult Cols = Run("table_columns", {FSchema, Table->Table});
    std::set<std::string> Have;
    for (int I = 0; I < Cols.Rows(); ++I) Have.insert(Cols.Text(I, 0));
    if (Have.empty())
      throw EStoreError(Named() + " does not have the layout of a scheduler database: table \"" +
                        Table->Table + "\" is missing");
    for (const char* C : Table->Columns)
      if (!Have.count(C))
        throw EStoreError(Named() + " does not have the layout of a scheduler database: table \"" +
                          Table->Table + "\" lacks the column \"" + C + "\"");
  }
  FVersion = static_cast<int>(V);
}

// An earlier layout is brought up to date inside the transaction of the first write, once
// even when several desks write at the same time.
void TPgStore::Upgrade() {
  if (FVersion >= SchemaVersion) return;
  Run("lock_schema", {});
  const TResult Version = Run("meta", {"schema_version"});
  std::int64_t V = 0;
  if (Version.Rows() == 1 && GetInt(Version.Text(0, 0), V) && V >= SchemaVersion) {
    FVersion = static_cast<int>(V);  // another desk migrated it meanwhile
    return;
  }
  for (const char* Sql : CalendarColumns) RunCommand(Sql);
  Run("set_meta", {"schema_version", Num(std::int64_t(SchemaVersion))});
  FVersion = SchemaVersion;
}

bool TPgStore::Reconnect() {
  if (FConn) return true;
  try {
    Connect();
    CheckLayout();
    RunCommand((std::string("LISTEN ") + Channel).c_str());
  } catch (const EStoreError&) {
    if (FConn) Lost();
    return false;
  }
  return true;
}

// ---- announcements ----------------------------------------------------------------------

std::string TPgStore::EncodeChange(const std::string& Desk, const TStoreChange& Change) {
  const std::string Head = "1\t" + Escape(Desk) + "\t" +
                           (Change.Kind == TStoreChange::ckDeleted ? "D" : "S") + "\t" +
                           Escape(Change.ID);
  std::string Out = Head;
  PutPlace(Out, Change.Before);
  PutPlace(Out, Change.After);
  if (Out.size() <= MaxPayload) return Out;
  if (Head.size() + 2 <= MaxPayload) return Head + "\t?";
  return "1\t" + Escape(Desk) + "\t*";  // something changed; every desk reads again
}

bool TPgStore::DecodeChange(const std::string& Payload, std::string& Desk, TStoreChange& Change) {
  const std::vector<std::string> F = SplitFields(Payload);
  Desk.clear();
  Change = TStoreChange();
  if (F.size() < 3 || F[0] != "1") return false;
  if (F[2] == "*" && F.size() == 3) {
    Desk = F[1];
    Change.PlacesKnown = false;
    return true;
  }
  if (F.size() < 4 || (F[2] != "S" && F[2] != "D") || F[3].empty()) return false;
  Change.Kind = F[2] == "D" ? TStoreChange::ckDeleted : TStoreChange::ckSaved;
  Change.ID = F[3];
  if (F.size() == 5 && F[4] == "?") {
    Change.PlacesKnown = false;
  } else {
    std::size_t I = 4;
    if (!GetPlace(F, I, Change.Before) || !GetPlace(F, I, Change.After) || I != F.size()) {
      Change = TStoreChange();
      return false;
    }
  }
  Desk = F[1];
  return true;
}

void TPgStore::Notify(const TStoreChange& Change) {
  Run("notify", {Channel, EncodeChange(FDesk, Change)});
}

void TPgStore::DrainNotifies() {
  if (!FConn) return;
  while (PGnotify* N = PQnotifies(FConn)) {
    std::string Desk;
    TStoreChange Change;
    // Anyone who may connect can send on the channel: what does not parse is dropped, and
    // what does only makes this desk read the rows again.
    if (DecodeChange(N->extra ? N->extra : "", Desk, Change) && Desk != FDesk)
      FQueued.push_back(std::move(Change));
    PQfreemem(N);
  }
}

int TPgStore::ChangeSocket() const { return FConn ? PQsocket(FConn) : -1; }

std::vector<TStoreChange> TPgStore::TakeChanges() {
  if (FConn) {
    if (!PQconsumeInput(FConn) || PQstatus(FConn) == CONNECTION_BAD) {
      DrainNotifies();
      Lost();
    } else {
      DrainNotifies();
    }
  }
  return std::exchange(FQueued, {});
}

// ---- versions ---------------------------------------------------------------------------

std::int64_t TPgStore::KnownVersion(const std::string& ID) const {
  auto It = FVersions.find(TextKey(ID));
  return It == FVersions.end() ? 0 : It->second;
}

void TPgStore::Adopt(const TStoredAppt& Appt) {
  if (Appt.Version > 0 && !Appt.ID.empty()) FVersions[TextKey(Appt.ID)] = Appt.Version;
}

void TPgStore::AdoptGone(const std::string& ID) { FVersions.erase(TextKey(ID)); }

// ---- reading ----------------------------------------------------------------------------

namespace {

TStoredAppt RowAt(const PGresult* R, int Row) {
  auto Text = [&](int C) { return PQgetvalue(R, Row, C); };
  TStoredAppt A;
  A.ID = Text(0);
  A.StartDay = Int(Text(1));
  A.StartTime = Real(Text(2));
  A.EndDay = Int(Text(3));
  A.EndTime = Real(Text(4));
  A.Description = Text(5);
  A.Color = static_cast<TColor>(Int(Text(6)));
  A.BarColor = static_cast<TColor>(Int(Text(7)));
  A.AlarmEnabled = Text(8)[0] == 't';
  A.AlarmAdvance = static_cast<int>(Int(Text(9)));
  A.Data = static_cast<std::int32_t>(Int(Text(10)));
  A.Version = Int(Text(11));
  A.Schedules = SplitNames(Text(12), PQgetisnull(R, Row, 12) != 0);
  A.TZID = Text(13);
  A.AllDay = Text(14)[0] == 't';
  A.RRule = Text(15);
  A.RDates = Text(16);
  A.ExDates = Text(17);
  A.SeriesID = Text(18);
  A.RecurrenceID = Text(19);
  A.Sequence = static_cast<int>(Int(Text(20)));
  A.LastModified = Text(21);
  A.Extra = Text(22);
  return A;
}

}  // namespace

std::vector<TStoredAppt> TPgStore::LoadAppts(const std::string& Name, TDate Date,
                                             std::vector<TStoreProblem>& Problems) {
  const TResult R = Run("appts_of", {TextKey(Name), Num(static_cast<std::int64_t>(Trunc(Date)))});
  std::vector<TStoredAppt> Result;
  for (int I = 0; I < R.Rows(); ++I) {
    TStoredAppt A = RowAt(R.Raw(), I);
    if (const std::string Why = A.Problem(); !Why.empty()) {
      Problems.push_back({A.ID, Named() + ": appointment \"" + A.ID + "\" is not shown: " + Why});
      continue;
    }
    Result.push_back(std::move(A));
  }
  return Result;
}

std::vector<TStoredAppt> TPgStore::Rows(const char* Statement, const std::vector<std::string>& Params,
                                        std::vector<TStoreProblem>& Problems) {
  const TResult R = Run(Statement, Params);
  std::vector<TStoredAppt> Result;
  for (int I = 0; I < R.Rows(); ++I) {
    TStoredAppt A = RowAt(R.Raw(), I);
    if (const std::string Why = A.Problem(); !Why.empty()) {
      Problems.push_back({A.ID, Named() + ": appointment \"" + A.ID + "\" is not shown: " + Why});
      continue;
    }
    Result.push_back(std::move(A));
  }
  return Result;
}

std::vector<TStoredAppt> TPgStore::LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                            std::int64_t LastDay,
                                            std::vector<TStoreProblem>& Problems) {
  return Rows("appts_span", {TextKey(Name), Num(FirstDay), Num(LastDay)}, Problems);
}

std::vector<TStoredAppt> TPgStore::LoadOverrides(const std::string& SeriesID) {
  if (FVersion < 3) return {};
  std::vector<TStoreProblem> Problems;  // an unreadable override leaves its occurrence as it was
  return Rows("overrides", {TextKey(SeriesID)}, Problems);
}

std::vector<TStoredAppt> TPgStore::LoadAll(std::vector<TStoreProblem>& Problems) {
  return Rows("all_appts", {}, Problems);
}

bool TPgStore::ReadRow(const std::string& Key, TStoredAppt& Appt, bool Lock) {
  const TResult R = Run(Lock ? "appt_lock" : "appt", {Key});
  if (R.Rows() == 0) return false;
  Appt = RowAt(R.Raw(), 0);
  return true;
}

bool TPgStore::LoadAppt(const std::string& ID, TStoredAppt& Appt) {
  return ReadRow(TextKey(ID), Appt, false);
}

int TPgStore::ApptCount() {
  const TResult R = Run("count", {});
  return R.Rows() ? static_cast<int>(R.Int(0, 0)) : 0;
}

std::vector<TStoredResource> TPgStore::Resources() {
  const TResult R = Run("resources", {});
  std::vector<TStoredResource> Result;
  for (int I = 0; I < R.Rows(); ++I) Result.push_back({R.Text(I, 0), R.Bool(I, 1)});
  return Result;
}

bool TPgStore::Seeded() { return Run("seeded", {}).Rows() > 0; }

// ---- writing ----------------------------------------------------------------------------

namespace {

std::vector<std::string> RowParams(const std::string& Key, const TStoredAppt& A) {
  return {Key,
          A.ID,
          Num(A.StartDay),
          Num(static_cast<double>(A.StartTime)),
          Num(A.EndDay),
          Num(static_cast<double>(A.EndTime)),
          A.Description,
          Num(static_cast<std::int64_t>(A.Color)),
          Num(static_cast<std::int64_t>(A.BarColor)),
          A.AlarmEnabled ? "true" : "false",
          Num(static_cast<std::int64_t>(A.AlarmAdvance)),
          Num(static_cast<std::int64_t>(A.Data)),
          A.TZID,
          A.AllDay ? "true" : "false",
          A.RRule,
          A.RDates,
          A.ExDates,
          A.SeriesID,
          A.SeriesID.empty() ? std::string() : TextKey(A.SeriesID),
          A.RecurrenceID,
          Num(StoredSpanEnd(A)),
          Num(static_cast<std::int64_t>(A.Sequence)),
          A.LastModified,
          A.Extra};
}

std::string Join(const std::vector<std::string>& Words) {
  std::string S;
  for (std::size_t I = 0; I < Words.size(); ++I)
    S += (I == 0 ? "" : I + 1 == Words.size() ? " and " : ", ") + Words[I];
  return S;
}

std::string Moment(std::int64_t Day, TTime Time) {
  return FormatDateTime("yyyy-mm-dd hh:nn", static_cast<double>(Day) + Time);
}

}  // namespace

void TPgStore::AddResource(const std::string& Name, bool Shown) {
  const std::string Key = TextKey(Name);
  if (FKnownResources.count(Key)) return;
  Run("add_resource", {Key, Name, Shown ? "true" : "false"});
}

void TPgStore::WriteNames(const std::string& Key, const TStoredAppt& Appt) {
  Run("delete_names", {Key});
  std::int64_t Position = 0;
  for (const std::string& Name : Appt.Schedules) {
    Run("insert_name", {Key, Num(Position++), Name, TextKey(Name)});
    AddResource(Name, true);
  }
}

// One row written inside the open transaction, over version Known (nullptr: none known);
// false when the row was as wanted already and nothing was written. Version gets the row's
// version after it.
bool TPgStore::WriteRow(const TStoredAppt& Appt, const std::int64_t* Known, bool Announce,
                        std::int64_t& Version) {
  const std::string Key = TextKey(Appt.ID);
  TStoredAppt Now;
  const bool Exists = ReadRow(Key, Now, true);
  const std::string Named_ = Named() + ": appointment \"" + Appt.ID + "\"";
  if (Exists && (!Known || Now.Version != *Known)) {
    // Already as wanted (a write whose answer the lost connection swallowed, or the
    // same change made twice): nothing to do.
    if (Now.SameContent(Appt)) {
      Version = Now.Version;
      return false;
    }
    throw EStoreConflict(Named_ + (!Known ? " exists already, made on another desk"
                                          : " was changed on another desk meanwhile") +
                             " (" + Join(Now.ChangedFields(Appt)) +
                             (Now.ChangedFields(Appt).size() == 1 ? " differs" : " differ") +
                             " from this change); it is not saved",
                         Appt.ID, false, Now);
  }
  if (!Exists && Known)
    throw EStoreConflict(Named_ + " was deleted on another desk meanwhile; this change is not saved",
                         Appt.ID, true, TStoredAppt());
  std::vector<std::string> Params = RowParams(Key, Appt);
  if (Exists) {
    Params.push_back(Num(*Known));
    const TResult R = Run("update_appt", Params);
    if (R.Rows() != 1) Fail("cannot be written");
    Version = R.Int(0, 0);
  } else {
    const TResult R = Run("insert_appt", Params);
    if (R.Rows() != 1) Fail("cannot be written");
    Version = R.Int(0, 0);
  }
  WriteNames(Key, Appt);
  if (Announce) {
    TStoreChange Change;
    Change.Kind = TStoreChange::ckSaved;
    Change.ID = Appt.ID;
    if (Exists) Change.Before = PlaceOf(Now);
    Change.After = PlaceOf(Appt);
    Notify(Change);
  }
  return true;
}

// One row deleted inside the open transaction, if it is still at version Known (nullptr:
// whatever its version); false when it was gone already.
bool TPgStore::DeleteRow(const std::string& ID, const std::int64_t* Known, bool Announce) {
  const std::string Key = TextKey(ID);
  TStoredAppt Now;
  if (!ReadRow(Key, Now, true)) return false;  // gone already: what was asked for
  if (Known && Now.Version != *Known)
    throw EStoreConflict(Named() + ": appointment \"" + ID +
                             "\" was changed on another desk meanwhile (now \"" +
                             Now.Description + "\", " + Moment(Now.StartDay, Now.StartTime) +
                             " to " + Moment(Now.EndDay, Now.EndTime) + "); it is not deleted",
                         ID, false, Now);
  Run("delete_appt", {Key, Num(Now.Version)});
  if (Announce) {
    TStoreChange Change;
    Change.Kind = TStoreChange::ckDeleted;
    Change.ID = Now.ID;
    Change.Before = PlaceOf(Now);
    Notify(Change);
  }
  return true;
}

const std::int64_t* TPgStore::Known(const std::string& Key) const {
  const auto It = FVersions.find(Key);
  return It == FVersions.end() ? nullptr : &It->second;
}

void TPgStore::SaveAppt(const TStoredAppt& Appt) {
  if (Appt.ID.empty()) throw EStoreError(Named() + ": an appointment without ID cannot be stored");
  CheckWritable();
  const std::string Key = TextKey(Appt.ID);
  std::int64_t NewVersion = 0;
  bool Written = false;
  {
    TTransaction T(*this);
    Upgrade();
    Written = WriteRow(Appt, Known(Key), true, NewVersion);
    if (Written) T.Commit();
  }
  if (Written)
    for (const std::string& Name : Appt.Schedules) FKnownResources.insert(TextKey(Name));
  FVersions[Key] = NewVersion;
}

void TPgStore::DeleteAppt(const std::string& ID) {
  CheckWritable();
  const std::string Key = TextKey(ID);
  {
    TTransaction T(*this);
    Upgrade();
    DeleteRow(ID, Known(Key), true);
    T.Commit();
  }
  FVersions.erase(Key);
}

void TPgStore::Write(const TStoreBatch& Batch) {
  for (const TStoredAppt& A : Batch.Save)
    if (A.ID.empty()) throw EStoreError(Named() + ": an appointment without ID cannot be stored");
  CheckWritable();
  // What the batch itself did to a row counts as known within it: a row it deleted may be
  // made anew, one it wrote written again.
  std::map<std::string, std::optional<std::int64_t>> Overlay;
  auto KnownNow = [&](const std::string& Key) -> const std::int64_t* {
    const auto It = Overlay.find(Key);
    if (It == Overlay.end()) return Known(Key);
    return It->second ? &*It->second : nullptr;
  };
  // Each row is announced, unless there are so many that every desk had better read again.
  const bool Each = Batch.Save.size() + Batch.Delete.size() <= 50;
  {
    TTransaction T(*this);
    Upgrade();
    for (const TStoredResource& R : Batch.Resources) AddResource(R.Name, R.Shown);
    for (const std::string& ID : Batch.Delete) {
      DeleteRow(ID, KnownNow(TextKey(ID)), Each);
      Overlay[TextKey(ID)] = std::nullopt;
    }
    for (const TStoredAppt& A : Batch.Save) {
      std::int64_t Version = 0;
      WriteRow(A, KnownNow(TextKey(A.ID)), Each, Version);
      Overlay[TextKey(A.ID)] = Version;
    }
    if (!Each) Run("notify", {Channel, "1\t" + Escape(FDesk) + "\t*"});
    T.Commit();
  }
  for (const TStoredResource& R : Batch.Resources) FKnownResources.insert(TextKey(R.Name));
  for (const TStoredAppt& A : Batch.Save)
    for (const std::string& Name : A.Schedules) FKnownResources.insert(TextKey(Name));
  for (const auto& [Key, Version] : Overlay) {
    if (Version)
      FVersions[Key] = *Version;
    else
      FVersions.erase(Key);
  }
}

void TPgStore::SetResourceShown(const std::string& Name, bool Shown) {
  if (Name.empty()) return;
  CheckWritable();
  TTransaction T(*this);
  Upgrade();
  const TResult R = Run("set_shown", {TextKey(Name), Shown ? "true" : "false"});
  if (R.Affected() == 0) {
    FKnownResources.erase(TextKey(Name));
    AddResource(Name, Shown);
  }
  T.Commit();
  FKnownResources.insert(TextKey(Name));
}

bool TPgStore::Seed(const std::vector<TStoredResource>& Resources,
                    const std::vector<TStoredAppt>& Appts) {
  if (Seeded()) return false;
  CheckWritable();
  std::map<std::string, std::int64_t> Written;
  {
    TTransaction T(*this);
    Run("lock_schema", {});
    Upgrade();
    if (Seeded()) {
      T.Commit();
      return false;  // another desk seeded it meanwhile
    }
    for (const TStoredResource& R : Resources) AddResource(R.Name, R.Shown);
    for (const TStoredAppt& A : Appts) {
      const std::string Key = TextKey(A.ID);
      const TResult R = Run("insert_appt", RowParams(Key, A));
      if (R.Rows() == 1) {
        WriteNames(Key, A);
        Written[Key] = R.Int(0, 0);
      }
    }
    Run("mark_seeded", {FormatDateTime("yyyy-mm-dd", Date())});
    Run("notify", {Channel, "1\t" + Escape(FDesk) + "\t*"});
    T.Commit();
  }
  for (auto& [Key, V] : Written) FVersions[Key] = V;
  return true;
}

}  // namespace kirva
