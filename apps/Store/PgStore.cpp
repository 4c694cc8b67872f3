#include "apps/Store/PgStore.h"

#include "apps/Store/StoreSearch.h"

#include <libpq-fe.h>

#include <poll.h>

#include <charconv>
#include <optional>
#include <functional>
#include <chrono>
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
// An earlier layout (opened read-only) is read as it is: its rows are what the migration
// would make of them.
#define KIRVA_APPT_COLUMNS_2                                                               \
  "a.id, a.start_day, a.start_time, a.end_day, a.end_time, a.description, a.color,"      \
  " a.bar_color, a.alarm_enabled, a.alarm_advance, a.data, a.version, " KIRVA_NAMES        \
  ", '', false, '', '', '', '', '', 0, '', ''"
#define KIRVA_WORDS_VECTOR(T)                                                              \
  "pg_catalog.array_to_tsvector(pg_catalog.string_to_array(" T "search_words, ' '))"
#define KIRVA_APPTS_OF(COLUMNS)                                                            \
  "SELECT " COLUMNS " FROM appointments a"                                                 \
  " JOIN appointment_schedules s ON s.appt_key = a.id_key"                                 \
  " WHERE s.name_key = $1 AND ((a.start_day <= $2::bigint AND a.end_day >= $2::bigint)"    \
  /* One that ends before it starts covers no day: it is read on both of its days, so */   \
  /* that it is named rather than lost from sight. */                                      \
  " OR (a.end_day < a.start_day AND $2::bigint IN (a.start_day, a.end_day)))"              \
  " ORDER BY a.start_day, a.start_time, a.id_key"
#define KIRVA_APPTS_SPAN(COLUMNS, SPAN_END)                                                 \
  "SELECT " COLUMNS " FROM appointments a"                                                 \
  " JOIN appointment_schedules s ON s.appt_key = a.id_key"                                 \
  " WHERE s.name_key = $1 AND ((a.start_day <= $3::bigint AND " SPAN_END " >= $2::bigint)" \
  " OR (a.end_day < a.start_day AND (a.start_day BETWEEN $2::bigint AND $3::bigint"         \
  " OR a.end_day BETWEEN $2::bigint AND $3::bigint)))"                                     \
  " ORDER BY a.start_day, a.start_time, a.id_key"
#define KIRVA_LAYOUT_STATEMENTS(COLUMNS, SPAN_END)                                         \
  {"appt", "SELECT " COLUMNS " FROM appointments a WHERE a.id_key = $1"},                  \
  {"appts_by_id", "SELECT " COLUMNS " FROM appointments a WHERE a.id_key = ANY ($1::text[])"}, \
  {"appt_lock", "SELECT " COLUMNS " FROM appointments a WHERE a.id_key = $1 FOR UPDATE OF a"}, \
  {"appts_of", KIRVA_APPTS_OF(COLUMNS)},                                                   \
  {"appts_span", KIRVA_APPTS_SPAN(COLUMNS, SPAN_END)},                                     \
  {"all_appts", "SELECT " COLUMNS " FROM appointments a ORDER BY a.start_day, a.start_time, a.id_key"}

struct TStatementSpec {
  const char* Name;
  const char* Sql;
};

// The statements that read rows, for a layout before the calendar's data: prepared under
// their name and "@2", beside those of the current layout.
const TStatementSpec EarlierLayoutStatements[] = {
    KIRVA_LAYOUT_STATEMENTS(KIRVA_APPT_COLUMNS_2, "a.end_day"),
};

// The statements that differ for a layout before the resources' colours ("@3").
const TStatementSpec Layout3Statements[] = {
    {"resources", "SELECT name, shown, 536870912 FROM resources ORDER BY position, name_key"},
};

const TStatementSpec Statements[] = {
    // A row another program wrote may lack its span: its own days still count.
    KIRVA_LAYOUT_STATEMENTS(KIRVA_APPT_COLUMNS, "GREATEST(a.end_day, a.span_end_day)"),
    {"overrides",
     "SELECT " KIRVA_APPT_COLUMNS " FROM appointments a WHERE a.series_key = $1"
     " ORDER BY a.start_day, a.start_time, a.id_key"},
    {"insert_appt",
     "INSERT INTO appointments (id_key, id, start_day, start_time, end_day, end_time,"
     " description, color, bar_color, alarm_enabled, alarm_advance, data, tzid, all_day,"
     " rrule, rdates, exdates, series_id, series_key, recurrence_id, span_end_day, sequence,"
     " last_modified, extra, search_words, version)"
     " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,"
     " $18, $19, $20, $21, $22, $23, $24, $25, 1)"
     " ON CONFLICT (id_key) DO NOTHING RETURNING version"},
    {"update_appt",
     "UPDATE appointments SET id = $2, start_day = $3, start_time = $4, end_day = $5,"
     " end_time = $6, description = $7, color = $8, bar_color = $9, alarm_enabled = $10,"
     " alarm_advance = $11, data = $12, tzid = $13, all_day = $14, rrule = $15, rdates = $16,"
     " exdates = $17, series_id = $18, series_key = $19, recurrence_id = $20,"
     " span_end_day = $21, sequence = $22, last_modified = $23, extra = $24,"
     " search_words = $25, version = version + 1"
     " WHERE id_key = $1 AND version = $26 RETURNING version"},
    {"delete_appt", "DELETE FROM appointments WHERE id_key = $1 AND version = $2"},
    {"delete_names", "DELETE FROM appointment_schedules WHERE appt_key = $1"},
    {"insert_name",
     "INSERT INTO appointment_schedules (appt_key, position, name, name_key)"
     " VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
    {"add_resource",
     "INSERT INTO resources (name_key, name, position, shown, color)"
     " VALUES ($1, $2, (SELECT COALESCE(MAX(position), 0) + 1 FROM resources), $3, $4)"
     " ON CONFLICT (name_key) DO NOTHING"},
    {"set_color",
     "INSERT INTO resources (name_key, name, position, shown, color)"
     " VALUES ($1, $2, (SELECT COALESCE(MAX(position), 0) + 1 FROM resources), true, $3)"
     " ON CONFLICT (name_key) DO UPDATE SET color = excluded.color"},
    // The index holds the folded words (StoreSearch.h) as lexemes, taken as they are: the
    // folding is the store's own, the same as SQLite's, so no text search configuration
    // (and no extension a desk's role could not install) decides what matches.
    {"search",
     "SELECT " KIRVA_APPT_COLUMNS " FROM appointments a"
     " WHERE " KIRVA_WORDS_VECTOR("a.") " @@ $1::pg_catalog.tsquery"
     " ORDER BY a.start_day, a.start_time, a.id_key LIMIT $2::bigint"},
    {"words_source",
     "SELECT a.id_key, a.description, " KIRVA_NAMES " FROM appointments a ORDER BY a.id_key"},
    {"set_words",
     "UPDATE appointments a SET search_words = w.words"
     " FROM unnest($1::text[], $2::text[]) AS w(id_key, words) WHERE a.id_key = w.id_key"},
    {"set_shown",
     "INSERT INTO resources (name_key, name, position, shown)"
     " VALUES ($1, $2, (SELECT COALESCE(MAX(position), 0) + 1 FROM resources), $3)"
     " ON CONFLICT (name_key) DO UPDATE SET shown = excluded.shown"},
    {"resources", "SELECT name, shown, color FROM resources ORDER BY position, name_key"},
    {"count", "SELECT COUNT(*) FROM appointments"},
    {"max_advance", "SELECT COALESCE(MAX(alarm_advance), 0) FROM appointments WHERE alarm_enabled"},
    {"seeded", "SELECT 1 FROM store_meta WHERE key = 'seeded'"},
    // First in the seed's transaction: a second desk seeding at once waits here for the
    // first, then finds the mark and leaves.
    {"mark_seeded",
     "INSERT INTO store_meta (key, value) VALUES ('seeded', $1) ON CONFLICT DO NOTHING"
     " RETURNING key"},
    {"notify", "SELECT pg_catalog.pg_notify($1, $2)"},
    {"meta", "SELECT key, value FROM store_meta WHERE key IN ('schema_version', 'channel')"},
    {"layout",
     "SELECT table_name, column_name, data_type FROM information_schema.columns"
     " WHERE table_schema = $1"
     " AND table_name IN ('appointments', 'appointment_schedules', 'resources', 'store_meta')"},
    {"put_meta", "INSERT INTO store_meta (key, value) VALUES ($1, $2)"},
    {"lock_version", "SELECT value FROM store_meta WHERE key = 'schema_version' FOR UPDATE"},
    {"meta_value", "SELECT value FROM store_meta WHERE key = $1"},
    {"set_meta",
     "INSERT INTO store_meta (key, value) VALUES ($1, $2)"
     " ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value"},
    {"drop_meta", "DELETE FROM store_meta WHERE key = $1"},
    {"current_schema", "SELECT pg_catalog.current_schema(), current_user"},
    {"may_create", "SELECT pg_catalog.has_schema_privilege($1, 'CREATE')"},
    {"pin_schema",
     "SELECT pg_catalog.set_config('search_path', pg_catalog.quote_ident($1), false)"},
};

// Layout 4: the resources' colours and the words of each appointment, with their index.
constexpr const char* SearchColumns[] = {
    "ALTER TABLE resources ADD COLUMN color bigint NOT NULL DEFAULT 536870912",  // clDefault
    "ALTER TABLE appointments ADD COLUMN search_words text NOT NULL DEFAULT ''",
};
constexpr const char* SearchIndex =
    "CREATE INDEX appointments_words ON appointments USING gin (" KIRVA_WORDS_VECTOR("") ")";

#undef KIRVA_WORDS_VECTOR
#undef KIRVA_LAYOUT_STATEMENTS
#undef KIRVA_APPTS_SPAN
#undef KIRVA_APPTS_OF
#undef KIRVA_APPT_COLUMNS_2
#undef KIRVA_APPT_COLUMNS
#undef KIRVA_NAMES

// The text of statement Name for the layout Version, and the name it is prepared under.
const char* SqlOf(const char* Name, int Version, std::string& Prepared) {
  Prepared = Name;
  if (Version < 3)
    for (const TStatementSpec& S : EarlierLayoutStatements)
      if (std::string_view(S.Name) == Name) {
        Prepared += "@2";
        return S.Sql;
      }
  if (Version < 4)
    for (const TStatementSpec& S : Layout3Statements)
      if (std::string_view(S.Name) == Name) {
        Prepared += "@3";
        return S.Sql;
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

// Layout 3 adds the calendar's data to the appointments, as the migration adds it: every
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
    // The last day any occurrence reaches (StoredSpanEnd): a day's load finds the series
    // that may show on it without expanding any.
    "ALTER TABLE appointments ADD COLUMN span_end_day bigint NOT NULL DEFAULT 0",
    "ALTER TABLE appointments ADD COLUMN sequence integer NOT NULL DEFAULT 0",
    "ALTER TABLE appointments ADD COLUMN last_modified text NOT NULL DEFAULT ''",
    "ALTER TABLE appointments ADD COLUMN extra text NOT NULL DEFAULT ''",
    "UPDATE appointments SET span_end_day = end_day",
    "CREATE INDEX appointments_by_series ON appointments (series_key) WHERE series_key <> ''",
};

struct TColumn {
  const char* Name;
  const char* Type;  // as information_schema names it
};
struct TTableColumns {
  const char* Table;
  std::vector<TColumn> Columns;
};
// store_meta first: it is read before the others are looked at.
const TTableColumns Layout[] = {
    {"store_meta", {{"key", "text"}, {"value", "text"}}},
    {"appointments",
     {{"id_key", "text"}, {"id", "text"}, {"start_day", "bigint"},
      {"start_time", "double precision"}, {"end_day", "bigint"}, {"end_time", "double precision"},
      {"description", "text"}, {"color", "bigint"}, {"bar_color", "bigint"},
      {"alarm_enabled", "boolean"}, {"alarm_advance", "integer"}, {"data", "integer"},
      {"version", "bigint"}}},
    {"appointment_schedules",
     {{"appt_key", "text"}, {"position", "integer"}, {"name", "text"}, {"name_key", "text"}}},
    {"resources",
     {{"name_key", "text"}, {"name", "text"}, {"position", "integer"}, {"shown", "boolean"}}},
};
// What layout 3 adds.
const TTableColumns CalendarLayout = {
    "appointments",
    {{"tzid", "text"}, {"all_day", "boolean"}, {"rrule", "text"}, {"rdates", "text"},
     {"exdates", "text"}, {"series_id", "text"}, {"series_key", "text"}, {"recurrence_id", "text"},
     {"span_end_day", "bigint"}, {"sequence", "integer"}, {"last_modified", "text"}, {"extra", "text"}}};
// What layout 4 adds.
const TTableColumns SearchLayout[] = {
    {"appointments", {{"search_words", "text"}}},
    {"resources", {{"color", "bigint"}}},
};

// Layout versions are small numbers; anything else in their place is shown, cut short.
constexpr std::int64_t MaxLayoutVersion = 9999;

// The channel of stores of layout 1, shared by every schema of the database.
constexpr const char* OldChannel = "kirva_scheduler";

std::string RandomHex(int Digits) {
  std::random_device R;
  std::uniform_int_distribution<unsigned> Nibble(0, 15);
  std::string S;
  for (int I = 0; I < Digits; ++I) S += "0123456789abcdef"[Nibble(R)];
  return S;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits up to Ms for Fd to become readable (or writable too); false on time out.
bool WaitFor(int Fd, bool Write, int Ms) {
  pollfd P{Fd, static_cast<short>(POLLIN | (Write ? POLLOUT : 0)), 0};
  return ::poll(&P, 1, Ms < 0 ? 0 : Ms) > 0;
}

const char* const NotAnswering = "the server is not answering";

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

// Rolls back unless committed, so that a failure halfway leaves the rows as they were. A
// transaction whose server stopped answering is rolled back once the answer comes
// (Collect), never waited for here.
class TPgStore::TTransaction {
public:
  explicit TTransaction(TPgStore& Store) : FStore(Store) { Store.RunCommand("BEGIN"); }
  ~TTransaction() {
    if (FDone || !FStore.FConn || FStore.FWaiting) return;
    try {
      FStore.RunCommand("ROLLBACK");
    } catch (const EStoreError&) {
      // Lost or not answering: the server rolls back by itself, or Collect does.
    }
  }
  void Commit() {
    FStore.RunCommand("COMMIT");
    FDone = true;
  }

private:
  TPgStore& FStore;
  bool FDone = false;
};

// What an operation is about and what it tries, for the messages of its statements.
class TPgStore::TAbout {
public:
  TAbout(TPgStore& Store, std::string Subject, std::string What)
      : FStore(Store), FOldSubject(std::move(Store.FSubject)), FOldWhat(std::move(Store.FWhat)) {
    Store.FSubject = std::move(Subject);
    Store.FWhat = std::move(What);
  }
  ~TAbout() {
    FStore.FSubject = std::move(FOldSubject);
    FStore.FWhat = std::move(FOldWhat);
  }
  TAbout(const TAbout&) = delete;
  TAbout& operator=(const TAbout&) = delete;

private:
  TPgStore& FStore;
  std::string FOldSubject, FOldWhat;
};

// ---- addresses --------------------------------------------------------------------------

namespace {

// The parts of an address as libpq reads it, and those of them that may hold pieces of a
// password (see SafeAddress).
struct TAddress {
  bool Valid = false;
  std::string Error;  // libpq's reason, its quoted parts (which may be a password) left out
  std::string User, Host, Port, Db, Password, Options, ConnectTimeout;
  bool Ambiguous = false;
};

// libpq quotes the part of the text it could not read: never shown.
std::string WithoutQuoted(const std::string& Text) {
  std::string S;
  bool In = false;
  for (char C : Text) {
    if (C == '"') {
      S += In ? "…\"" : "\"";
      In = !In;
    } else if (!In) {
      S += C;
    }
  }
  return S;
}

TAddress ReadAddress(const std::string& Uri) {
  TAddress A;
  char* Error = nullptr;
  PQconninfoOption* Info = PQconninfoParse(Uri.c_str(), &Error);
  if (!Info) {
    A.Error = Error ? WithoutQuoted(OneLine(Error)) : "out of memory";
    PQfreemem(Error);
    return A;
  }
  A.Valid = true;
  for (PQconninfoOption* O = Info; O->keyword; ++O) {
    const std::string K = O->keyword;
    const std::string V = O->val ? O->val : "";
    if (K == "user") A.User = V;
    else if (K == "host") A.Host = V;
    else if (K == "hostaddr" && A.Host.empty()) A.Host = V;
    else if (K == "port") A.Port = V;
    else if (K == "dbname") A.Db = V;
    else if (K == "password") A.Password = V;
    else if (K == "options") A.Options = V;
    else if (K == "connect_timeout") A.ConnectTimeout = V;
  }
  PQconninfoFree(Info);
  // An "@" or "/" left unencoded in a URI's password moves the rest of the password into
  // the host, the port or the database: then none of them is shown.
  const auto Scheme = Uri.find("://");
  if (Scheme != std::string::npos) {
    const std::string Rest = Uri.substr(Scheme + 3, Uri.find('?') - (Scheme + 3));
    const auto FirstAt = Rest.find('@');
    A.Ambiguous = FirstAt != std::string::npos &&
                  (Rest.find('@', FirstAt + 1) != std::string::npos || Rest.find('/') < FirstAt);
  }
  return A;
}

}  // namespace

std::string TPgStore::SafeAddress(const std::string& Uri) {
  const TAddress A = ReadAddress(Uri);
  if (!A.Valid) return "postgresql://…";
  if (A.Ambiguous) return "postgresql://" + (A.User.empty() ? "" : A.User + "@") + "…";
  return "postgresql://" + (A.User.empty() ? "" : A.User + "@") + A.Host +
         (A.Port.empty() ? "" : ":" + A.Port) + "/" + A.Db;
}

// ---- connecting -------------------------------------------------------------------------

TPgStore::TPgStore(const std::string& Uri, const TPgStoreOptions& Options)
    : FUri(Uri), FOptions(Options), FDesk(RandomHex(16)) {
  const TAddress A = ReadAddress(Uri);
  FLocation = SafeAddress(Uri);
  if (!A.Valid)
    throw EStoreError("Scheduler database \"" + FLocation + "\" is not a PostgreSQL address: " +
                      A.Error);
  for (const std::string* Part : {&A.Password, &A.Host, &A.Port, &A.Db})
    if (!Part->empty() && (Part == &A.Password || A.Ambiguous)) FHidden.push_back(*Part);
  FUserOptions = A.Options;
  FConnectTimeoutS = Options.ConnectTimeoutS;
  if (std::int64_t T = 0; GetInt(A.ConnectTimeout, T) && T > 0) FConnectTimeoutS = static_cast<int>(T);
  if (Options.ReadOnly) FReadOnlyReason = "opened read-only";
  try {
    if (!Connect(FConnectTimeoutS * 1000))
      throw EStoreError(Named() + " cannot be reached: the server did not answer within " +
                        std::to_string(FConnectTimeoutS) + " s");
    CheckOrCreateSchema();
    Listen();
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
  FOpening = false;
}

TPgStore::~TPgStore() { PQfinish(FConn); }

std::string TPgStore::Named() const { return "Scheduler database \"" + FLocation + "\""; }

std::string TPgStore::Say(const std::string& What, const std::string& Reason) const {
  return Named() + (FSubject.empty() ? " " : ": " + FSubject + " ") + What + ": " + Reason;
}

int TPgStore::WaitMs() const {
  // Opening runs before the window does: it may wait as long as the server's own limits.
  return FOpening ? 15000 : FOptions.AnswerWaitMs;
}

bool TPgStore::Connect(int WaitMs) {
  const std::int64_t Deadline = NowMs() + WaitMs;
  if (!FConn) {
    const std::string Timeout = std::to_string(FConnectTimeoutS);
    // The session's limits come first, so that the address's own options win.
    const std::string Options = "-c statement_timeout=10s -c lock_timeout=5s " + FUserOptions;
    // Later entries win: the address may set its own timeout and keepalives; the
    // encoding and the options (which carry the address's own) are ours.
    const char* Keys[] = {"connect_timeout", "keepalives", "keepalives_idle",
                          "keepalives_interval", "keepalives_count", "application_name",
                          "dbname", "client_encoding", "options", nullptr};
    const char* Values[] = {Timeout.c_str(), "1", "10", "5", "3", "kirva-scheduler",
                            FUri.c_str(), "UTF8", Options.c_str(), nullptr};
    FConn = PQconnectStartParams(Keys, Values, 1);
    FPrepared.clear();
    if (!FConn) throw EStoreError(Named() + " cannot be reached: out of memory");
    FConnecting = true;
    FConnectStarted = NowMs();
    FWaiting = false;
  }
  auto Failed = [this](const std::string& Why) {
    PQfinish(FConn);
    FConn = nullptr;
    FConnecting = false;
    FProblem = Why;
    throw EStoreError(Named() + " cannot be reached: " + Why, Why);
  };
  if (FConnecting) {
    PostgresPollingStatusType Poll = PGRES_POLLING_WRITING;
    for (;;) {
      if (PQstatus(FConn) == CONNECTION_BAD) Failed(Hidden(OneLine(PQerrorMessage(FConn))));
      Poll = PQconnectPoll(FConn);
      if (Poll == PGRES_POLLING_OK) break;
      if (Poll == PGRES_POLLING_FAILED) Failed(Hidden(OneLine(PQerrorMessage(FConn))));
      if (NowMs() - FConnectStarted > FConnectTimeoutS * 1000LL)
        Failed("the server did not answer within " + std::to_string(FConnectTimeoutS) + " s");
      const std::int64_t Left = Deadline - NowMs();
      if (Left <= 0) return false;
      WaitFor(PQsocket(FConn), Poll == PGRES_POLLING_WRITING, static_cast<int>(Left));
    }
    FConnecting = false;
    PQsetnonblocking(FConn, 1);
    // The server's notices (and the reason it gives for closing) are not for the terminal;
    // a closed connection is seen and reported through the store.
    PQsetNoticeProcessor(FConn, [](void*, const char*) {}, nullptr);
  }
  PrepareSession();
  return true;
}

// The tables live in the first schema of the search path, pinned for the session so that no
// other schema's table of the same name is ever used.
void TPgStore::PrepareSession() {
  TAbout About(*this, {}, "cannot be opened");
  const TResult Schema = Run("current_schema", {});
  if (Schema.Rows() != 1 || Schema.IsNull(0, 0))
    throw EStoreError(Named() + " has no schema for the scheduler's tables: make one owned by "
                      "the login role \"" + std::string(Schema.Rows() ? Schema.Text(0, 1) : "") +
                      "\" (named after it) or name one in the search path");
  const std::string Name = Schema.Text(0, 0);
  if (!FSchema.empty() && Name != FSchema)
    throw EStoreError(Named() + ": the schema is now \"" + Name + "\", was \"" + FSchema + "\"");
  FSchema = Name;
  Run("pin_schema", {FSchema});
}

std::string TPgStore::Hidden(std::string Text) const {
  for (const std::string& Part : FHidden)
    for (std::size_t P = Text.find(Part); !Part.empty() && P != std::string::npos;
         P = Text.find(Part, P + 3))
      Text.replace(P, Part.size(), "…");
  return Text;
}

void TPgStore::Lost(const std::string& Why) {
  PQfinish(FConn);
  FConn = nullptr;
  FPrepared.clear();
  FConnecting = false;
  FWaiting = false;
  FProblem = Why;
}

std::string TPgStore::ConnectionProblem() const {
  if (Waiting()) return NotAnswering;
  return Connected() ? std::string() : FProblem;
}

void TPgStore::RunCommand(const char* Sql) {
  Exchange([&] { return PQsendQueryParams(FConn, Sql, 0, nullptr, nullptr, nullptr, nullptr, 0); });
}

TPgStore::TResult TPgStore::Run(const char* Name, const std::vector<std::string>& Params) {
  std::string Prepared;
  const char* Sql = SqlOf(Name, FVersion, Prepared);
  if (!FPrepared.count(Prepared)) {
    try {
      Exchange([&] { return PQsendPrepare(FConn, Prepared.c_str(), Sql, 0, nullptr); });
    } catch (const EStoreError&) {
      // Prepared already when the answer came late: that is what was asked for.
      if (!FDuplicatePrepare) throw;
    }
    FPrepared.insert(Prepared);
  }
  std::vector<const char*> Values;
  for (const std::string& P : Params) Values.push_back(P.c_str());
  return Exchange([&] {
    return PQsendQueryPrepared(FConn, Prepared.c_str(), static_cast<int>(Values.size()), Values.data(),
                               nullptr, nullptr, 0);
  });
}

// One statement out, its answer in, without ever waiting past WaitMs(): the event loop must
// go on when the server does not.
TPgStore::TResult TPgStore::Exchange(const std::function<int()>& Send) {
  if (FWaiting) Collect();
  if (!FConn || FConnecting) throw EStoreError(Say(FWhat, "not connected"), "not connected");
  if (FWaiting) throw EStoreError(Say(FWhat, NotAnswering), NotAnswering);
  auto ConnectionFailed = [this] {
    const std::string Why = Hidden(OneLine(PQerrorMessage(FConn)));
    Lost("the connection was lost (" + Why + ")");
    throw EStoreError(Say(FWhat, FProblem), FProblem);
  };
  FDuplicatePrepare = false;
  if (!Send()) ConnectionFailed();
  const std::int64_t Deadline = NowMs() + WaitMs();
  PGresult* Last = nullptr;
  for (;;) {
    const int Flush = PQflush(FConn);
    if (Flush < 0) {
      PQclear(Last);
      ConnectionFailed();
    }
    if (Flush == 0 && !PQisBusy(FConn)) {
      PGresult* R = PQgetResult(FConn);
      if (!R) break;
      PQclear(Last);
      Last = R;
      continue;
    }
    const std::int64_t Left = Deadline - NowMs();
    if (Left <= 0) {
      PQclear(Last);
      FWaiting = true;
      FWaitingSince = NowMs();
      throw EStoreError(Say(FWhat, NotAnswering), NotAnswering);
    }
    if (WaitFor(PQsocket(FConn), Flush == 1, static_cast<int>(Left)) && !PQconsumeInput(FConn)) {
      PQclear(Last);
      ConnectionFailed();
    }
  }
  DrainNotifies();
  TResult R(Last);
  const auto Status = PQresultStatus(Last);
  if (Status == PGRES_TUPLES_OK || Status == PGRES_COMMAND_OK) return R;
  if (PQstatus(FConn) == CONNECTION_BAD) ConnectionFailed();
  const char* Primary = PQresultErrorField(Last, PG_DIAG_MESSAGE_PRIMARY);
  const std::string Why = Hidden(OneLine(Primary ? Primary : PQerrorMessage(FConn)));
  const char* State = PQresultErrorField(Last, PG_DIAG_SQLSTATE);
  const std::string Class = State ? std::string(State).substr(0, 2) : std::string();
  FDuplicatePrepare = State && std::string_view(State) == "42P05";
  // Data the database can never take as it is (a value out of range, a rule of the
  // table, a row too large): writing it again would fail alike.
  if (Class == "22" || Class == "23" || Class == "54") throw EStoreRejected(Say(FWhat, Why), Why);
  throw EStoreError(Say(FWhat, Why), Why);
}

void TPgStore::Collect() {
  if (!FConn || FConnecting) return;
  if (!PQconsumeInput(FConn)) {
    Lost("the connection was lost (" + Hidden(OneLine(PQerrorMessage(FConn))) + ")");
    return;
  }
  while (FWaiting && !PQisBusy(FConn)) {
    if (PGresult* R = PQgetResult(FConn)) {
      PQclear(R);
      continue;
    }
    // The late answer is in. A transaction it left open is rolled back first.
    if (PQtransactionStatus(FConn) != PQTRANS_IDLE) {
      if (!PQsendQuery(FConn, "ROLLBACK")) {
        Lost("the connection was lost (" + Hidden(OneLine(PQerrorMessage(FConn))) + ")");
        return;
      }
      PQflush(FConn);
      continue;
    }
    FWaiting = false;
  }
  DrainNotifies();
  if (FWaiting && NowMs() - FWaitingSince > FOptions.GiveUpAfterMs)
    Lost("the server did not answer for " + std::to_string(FOptions.GiveUpAfterMs / 1000) + " s");
}

void TPgStore::CheckWritable() const {
  if (ReadOnly())
    throw EStoreError(Named() + " is read-only (" + FReadOnlyReason + "): the change is not saved",
                      "read-only");
  if (Waiting()) throw EStoreError(Say(FWhat, NotAnswering), NotAnswering);
  if (!Connected()) throw EStoreError(Say(FWhat, "not connected"), "not connected");
}

// Everything the writes rely on is looked at before anything could be written; a schema
// without the tables gets them. Two desks making them at once: the second waits for the
// first's tables (no lock of its own, so nothing another role holds can stall it) and,
// refused as a duplicate, reads the first's.
void TPgStore::CheckOrCreateSchema() {
  TAbout About(*this, {}, "cannot be opened");
  auto HasTables = [this] { return Run("layout", {FSchema}).Rows() > 0; };
  for (int Attempt = 0; !HasTables(); ++Attempt) {
    if (ReadOnly()) throw EStoreError(Named() + " holds no scheduler data and is opened read-only");
    const TResult May = Run("may_create", {FSchema});
    if (May.Rows() != 1 || !May.Bool(0, 0))
      throw EStoreError(Named() + " cannot be opened: the login role may not make tables in \"" +
                        FSchema + "\", the first schema of its search path; give it a schema of "
                        "its own, named after it, or one it may create tables in");
    try {
      TTransaction T(*this);
      for (const char* Sql : CreateTables) RunCommand(Sql);
      for (const char* Sql : CalendarColumns) RunCommand(Sql);
      AddSearch();
      Run("put_meta", {"schema_version", Num(std::int64_t(SchemaVersion))});
      Run("put_meta", {"channel", RandomHex(32)});
      T.Commit();
      FCreated = true;
      break;
    } catch (const EStoreError&) {
      if (Attempt > 0 || !Connected() || !HasTables()) throw;  // not another desk's tables
    }
  }
  CheckLayout();
}

void TPgStore::CheckLayout() {
  TAbout About(*this, {}, "cannot be opened");
  auto NotOurs = [this](const std::string& Why) {
    return EStoreError(Named() + " does not have the layout of a scheduler database: " + Why);
  };
  std::map<std::string, std::map<std::string, std::string>> Have;  // table, column: type
  {
    const TResult Cols = Run("layout", {FSchema});
    for (int I = 0; I < Cols.Rows(); ++I) Have[Cols.Text(I, 0)][Cols.Text(I, 1)] = Cols.Text(I, 2);
  }
  if (!Have.count("store_meta") && !Have.empty())
    throw EStoreError(Named() + " is not a scheduler database: schema \"" + FSchema +
                      "\" holds a table \"" + Have.begin()->first + "\" of its own");
  std::int64_t Layout_ = SchemaVersion;
  for (const TTableColumns& Table : Layout) {
    const auto T = Have.find(Table.Table);
    if (T == Have.end()) throw NotOurs("table \"" + std::string(Table.Table) + "\" is missing");
    for (const TColumn& C : Table.Columns) {
      const auto Col = T->second.find(C.Name);
      if (Col == T->second.end())
        throw NotOurs("table \"" + std::string(Table.Table) + "\" lacks the column \"" + C.Name + "\"");
      if (Col->second != C.Type)
        throw NotOurs("table \"" + std::string(Table.Table) + "\" has the column \"" + C.Name +
                      "\" of type " + Col->second + ", not " + C.Type);
    }
    if (std::string_view(Table.Table) != "store_meta") continue;
    // The version decides whether the other tables may be read as this version knows them.
    const TResult Meta = Run("meta", {});
    std::string Version, Secret;
    int Versions = 0;
    for (int I = 0; I < Meta.Rows(); ++I) {
      if (std::string_view(Meta.Text(I, 0)) == "channel") Secret = Meta.Text(I, 1);
      else Version = Meta.Text(I, 1), ++Versions;
    }
    std::int64_t V = 0;
    if (Versions == 0)
      throw EStoreError(Named() + " is not a scheduler database (schema \"" + FSchema +
                        "\" holds no layout version)");
    if (!GetInt(Version, V) || V < 1 || V > MaxLayoutVersion)
      throw EStoreError(Named() + " is not a scheduler database: its layout version \"" +
                        Shortened(StoreTextProblem(Version).empty() ? OneLine(Version.c_str()) : "?", 20) +
                        "\" is not a version number");
    if (V > SchemaVersion)
      throw EStoreError(Named() + " was written by a newer version of the scheduler (layout " +
                        Num(V) + "; this version knows up to " + Num(std::int64_t(SchemaVersion)) +
                        "); it is left unchanged");
    Layout_ = V;
    if (V < SchemaVersion) {
      if (ReadOnly()) {
        // Nothing may be changed: read it as it is, listen where such a store's desks talk.
        if (V < 2) FChannel = OldChannel;
        else if (Secret.size() == 32) FChannel = "kirva_" + Secret;
        continue;
      }
      Migrate(static_cast<int>(V));
      return CheckLayout();
    }
    if (Secret.size() != 32 || Secret.find_first_not_of("0123456789abcdef") != std::string::npos)
      throw NotOurs("its channel secret is not one this version makes");
    FChannel = "kirva_" + Secret;
  }
  auto CheckAdded = [&](const TTableColumns& Added) {
    const auto T = Have.find(Added.Table);
    for (const TColumn& C : Added.Columns) {
      const auto Col = T->second.find(C.Name);
      if (Col == T->second.end())
        throw NotOurs("table \"" + std::string(Added.Table) + "\" lacks the column \"" + C.Name + "\"");
      if (Col->second != C.Type)
        throw NotOurs("table \"" + std::string(Added.Table) + "\" has the column \"" + C.Name +
                      "\" of type " + Col->second + ", not " + C.Type);
    }
  };
  if (Layout_ >= 3) CheckAdded(CalendarLayout);
  if (Layout_ >= 4)
    for (const TTableColumns& Added : SearchLayout) CheckAdded(Added);
  FVersion = static_cast<int>(Layout_);
}

// Layout 1 to 2: a secret names the channel, so that roles that may not read the schema
// cannot listen to its announcements. Layout 2 to 3: the calendar's columns
// (CalendarColumns). Done by the first desk of this version to open it, in one transaction.
void TPgStore::Migrate(int From) {
  TAbout About(*this, {}, "cannot be brought up to date");
  TTransaction T(*this);
  // Another desk of this version may be at it too: the first one does it.
  const TResult Now = Run("lock_version", {});
  if (Now.Rows() == 1 && Int(Now.Text(0, 0)) == From) {
    if (From < 2) Run("put_meta", {"channel", RandomHex(32)});
    if (From < 3)
      for (const char* Sql : CalendarColumns) RunCommand(Sql);
    if (From < 4) AddSearch();
    Run("set_meta", {"schema_version", Num(std::int64_t(SchemaVersion))});
  }
  T.Commit();
}

namespace {
// A text array's literal: {"a","b"}, quotes and backslashes escaped.
std::string TextArray(const std::vector<std::string>& Items) {
  std::string S = "{";
  for (const std::string& Item : Items) {
    S += S.size() > 1 ? ",\"" : "\"";
    for (char C : Item) {
      if (C == '"' || C == '\\') S += '\\';
      S += C;
    }
    S += '"';
  }
  return S + "}";
}
}  // namespace

// The words of every row there is, then their index: nothing stored is missing from it.
void TPgStore::AddSearch() {
  for (const char* Sql : SearchColumns) RunCommand(Sql);
  const TResult R = Run("words_source", {});
  std::vector<std::string> Keys, Words;
  auto Flush = [&] {
    if (Keys.empty()) return;
    Run("set_words", {TextArray(Keys), TextArray(Words)});
    Keys.clear();
    Words.clear();
  };
  for (int I = 0; I < R.Rows(); ++I) {
    std::string Text = R.Text(I, 1);
    for (const std::string& Name : SplitNames(R.Text(I, 2), R.IsNull(I, 2))) Text += "\n" + Name;
    std::string W = SearchWords(Text);
    if (W.empty()) continue;
    Keys.push_back(R.Text(I, 0));
    Words.push_back(std::move(W));
    if (Keys.size() == 5000) Flush();
  }
  Flush();
  RunCommand(SearchIndex);
}

void TPgStore::Listen() {
  TAbout About(*this, {}, "cannot be opened");
  // The channel is a name the store made itself: hexadecimal digits only.
  RunCommand(("LISTEN " + FChannel).c_str());
}

bool TPgStore::Reconnect() {
  if (FConn && FWaiting) {
    Collect();
    if (FConn) return !FWaiting;
  }
  if (FConn && !FConnecting) return true;
  try {
    if (!Connect(FOptions.AnswerWaitMs)) return false;
    CheckLayout();
    Listen();
  } catch (const EStoreError& E) {
    FProblem = E.Reason();
    if (FConn) {
      PQfinish(FConn);
      FConn = nullptr;
      FConnecting = false;
      FWaiting = false;
    }
    return false;
  }
  FProblem.clear();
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
  Run("notify", {FChannel, EncodeChange(FDesk, Change)});
}

void TPgStore::DrainNotifies() {
  if (!FConn) return;
  while (PGnotify* N = PQnotifies(FConn)) {
    std::string Desk;
    TStoreChange Change;
    // Whoever learnt the channel may send on it: what does not parse is dropped, and what
    // does only makes this desk read the rows again.
    if (DecodeChange(N->extra ? N->extra : "", Desk, Change) && Desk != FDesk)
      FQueued.push_back(std::move(Change));
    PQfreemem(N);
  }
}

int TPgStore::ChangeSocket() const { return FConn && !FConnecting ? PQsocket(FConn) : -1; }

std::vector<TStoreChange> TPgStore::TakeChanges() {
  if (FConn && !FConnecting) {
    if (FWaiting) {
      Collect();
    } else if (!PQconsumeInput(FConn) || PQstatus(FConn) == CONNECTION_BAD) {
      DrainNotifies();
      Lost("the connection was lost (" + Hidden(OneLine(PQerrorMessage(FConn))) + ")");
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
  TAbout About(*this, "the appointments of " + ResourceSubject(Name) + " on " +
                          FormatDateTime("yyyy-mm-dd", Trunc(Date)),
               "cannot be read");
  return Rows("appts_of", {TextKey(Name), Num(static_cast<std::int64_t>(Trunc(Date)))}, Problems);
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
  TAbout About(*this, "the appointments of " + ResourceSubject(Name), "cannot be read");
  return Rows("appts_span", {TextKey(Name), Num(FirstDay), Num(LastDay)}, Problems);
}

std::vector<TStoredAppt> TPgStore::LoadOverrides(const std::string& SeriesID) {
  if (FVersion < 3) return {};
  TAbout About(*this, "the changed occurrences of " + ApptSubject(SeriesID), "cannot be read");
  std::vector<TStoreProblem> Problems;  // an unreadable override leaves its occurrence as it was
  return Rows("overrides", {TextKey(SeriesID)}, Problems);
}

std::vector<TStoredAppt> TPgStore::LoadAll(std::vector<TStoreProblem>& Problems) {
  TAbout About(*this, "the appointments", "cannot be read");
  return Rows("all_appts", {}, Problems);
}

bool TPgStore::ReadRow(const std::string& Key, TStoredAppt& Appt, bool Lock) {
  const TResult R = Run(Lock ? "appt_lock" : "appt", {Key});
  if (R.Rows() == 0) return false;
  Appt = RowAt(R.Raw(), 0);
  return true;
}

bool TPgStore::LoadAppt(const std::string& ID, TStoredAppt& Appt) {
  TAbout About(*this, ApptSubject(ID), "cannot be read");
  return ReadRow(TextKey(ID), Appt, false);
}

std::vector<TStoredAppt> TPgStore::LoadApptsByID(const std::vector<std::string>& IDs) {
  TAbout About(*this, "the appointments changed on other desks", "cannot be read");
  // A text array: {"a","b"}, quotes and backslashes escaped.
  std::string Keys = "{";
  for (const std::string& ID : IDs) {
    Keys += Keys.size() > 1 ? ",\"" : "\"";
    for (char C : TextKey(ID)) {
      if (C == '"' || C == '\\') Keys += '\\';
      Keys += C;
    }
    Keys += '"';
  }
  const TResult R = Run("appts_by_id", {Keys + "}"});
  std::vector<TStoredAppt> Found;
  for (int I = 0; I < R.Rows(); ++I) Found.push_back(RowAt(R.Raw(), I));
  return Found;
}

int TPgStore::ApptCount() {
  TAbout About(*this, "the appointments", "cannot be counted");
  const TResult R = Run("count", {});
  return R.Rows() ? static_cast<int>(R.Int(0, 0)) : 0;
}

int TPgStore::MaxAlarmAdvance() {
  TAbout About(*this, "the alarms", "cannot be read");
  const TResult R = Run("max_advance", {});
  return R.Rows() ? static_cast<int>(std::max<std::int64_t>(0, R.Int(0, 0))) : 0;
}

std::vector<TStoredResource> TPgStore::Resources() {
  TAbout About(*this, "the resources", "cannot be read");
  const TResult R = Run("resources", {});
  std::vector<TStoredResource> Result;
  for (int I = 0; I < R.Rows(); ++I)
    Result.push_back({R.Text(I, 0), R.Bool(I, 1), static_cast<TColor>(R.Int(I, 2))});
  return Result;
}

bool TPgStore::Seeded() {
  TAbout About(*this, {}, "cannot be read");
  return Run("seeded", {}).Rows() > 0;
}

bool TPgStore::ForbidsOverlaps(const std::string& Resource) {
  TAbout About(*this, "the overlap rule of " + ResourceSubject(Resource), "cannot be read");
  const TResult R = Run("meta_value", {OverlapRuleKey(Resource)});
  return R.Rows() > 0 && std::string(R.Text(0, 0)) == "1";
}

void TPgStore::SetForbidsOverlaps(const std::string& Resource, bool Forbid) {
  TAbout About(*this, "the overlap rule of " + ResourceSubject(Resource), "cannot be written");
  if (const std::string Why = StoreNameProblem(Resource); !Why.empty())
    throw EStoreRejected(Say(FWhat, Why), Why);
  CheckWritable();
  TTransaction T(*this);
  if (Forbid)
    Run("set_meta", {OverlapRuleKey(Resource), "1"});
  else
    Run("drop_meta", {OverlapRuleKey(Resource)});
  T.Commit();
}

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
          A.Extra,
          ApptSearchWords(A)};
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

void TPgStore::AddResource(const std::string& Name, bool Shown, TColor Color) {
  const std::string Key = TextKey(Name);
  if (FKnownResources.count(Key)) return;
  Run("add_resource", {Key, Name, Shown ? "true" : "false", Num(static_cast<std::int64_t>(Color))});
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
    // The row is locked at that version: nothing else can have changed it.
    if (R.Rows() != 1) throw EStoreError(Say(FWhat, "the row changed while it was written"));
    Version = R.Int(0, 0);
  } else {
    const TResult R = Run("insert_appt", Params);
    if (R.Rows() != 1) {
      // Made by another desk between the look and the insert.
      TStoredAppt Theirs;
      ReadRow(Key, Theirs, false);
      throw EStoreConflict(Named_ + " exists already, made on another desk; it is not saved",
                           Appt.ID, false, Theirs);
    }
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
  if (Appt.ID.empty()) throw EStoreRejected(Named() + ": an appointment without ID cannot be stored");
  TAbout About(*this, ApptSubject(Appt.ID), "cannot be written");
  if (const std::string Why = Appt.StoreProblem(); !Why.empty())
    throw EStoreRejected(Say(FWhat, Why), Why);
  CheckWritable();
  const std::string Key = TextKey(Appt.ID);
  std::int64_t NewVersion = 0;
  bool Written = false;
  {
    TTransaction T(*this);
    Written = WriteRow(Appt, Known(Key), true, NewVersion);
    if (Written) T.Commit();
  }
  if (Written)
    for (const std::string& Name : Appt.Schedules) FKnownResources.insert(TextKey(Name));
  FVersions[Key] = NewVersion;
}

void TPgStore::DeleteAppt(const std::string& ID) {
  TAbout About(*this, ApptSubject(ID), "cannot be deleted");
  CheckWritable();
  const std::string Key = TextKey(ID);
  {
    TTransaction T(*this);
    DeleteRow(ID, Known(Key), true);
    T.Commit();
  }
  FVersions.erase(Key);
}

void TPgStore::Write(const TStoreBatch& Batch) {
  TAbout About(*this, "a change of several appointments", "cannot be written");
  for (const TStoredAppt& A : Batch.Save) {
    if (A.ID.empty()) throw EStoreRejected(Named() + ": an appointment without ID cannot be stored");
    if (const std::string Why = A.StoreProblem(); !Why.empty())
      throw EStoreRejected(Say(FWhat, ApptSubject(A.ID) + ": " + Why), Why);
  }
  for (const TStoredResource& R : Batch.Resources)
    if (const std::string Why = StoreNameProblem(R.Name); !Why.empty())
      throw EStoreRejected(Say(FWhat, ResourceSubject(R.Name) + ": " + Why), Why);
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
    for (const TStoredResource& R : Batch.Resources) AddResource(R.Name, R.Shown, R.Color);
    for (const std::string& ID : Batch.Delete) {
      DeleteRow(ID, KnownNow(TextKey(ID)), Each);
      Overlay[TextKey(ID)] = std::nullopt;
    }
    for (const TStoredAppt& A : Batch.Save) {
      std::int64_t Version = 0;
      WriteRow(A, KnownNow(TextKey(A.ID)), Each, Version);
      Overlay[TextKey(A.ID)] = Version;
    }
    if (!Each) Run("notify", {FChannel, "1\t" + Escape(FDesk) + "\t*"});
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
  TAbout About(*this, ResourceSubject(Name), "cannot be written");
  if (const std::string Why = StoreNameProblem(Name); !Why.empty())
    throw EStoreRejected(Say(FWhat, Why), Why);
  CheckWritable();
  Run("set_shown", {TextKey(Name), Name, Shown ? "true" : "false"});
  FKnownResources.insert(TextKey(Name));
}

void TPgStore::SetResourceColor(const std::string& Name, TColor Color) {
  TAbout About(*this, "the colour of " + ResourceSubject(Name), "cannot be written");
  if (const std::string Why = StoreNameProblem(Name); !Why.empty())
    throw EStoreRejected(Say(FWhat, Why), Why);
  CheckWritable();
  Run("set_color", {TextKey(Name), Name, Num(static_cast<std::int64_t>(Color))});
  FKnownResources.insert(TextKey(Name));
}

std::vector<TStoredAppt> TPgStore::Search(const std::string& Text, std::size_t Limit, bool& More,
                                          std::vector<TStoreProblem>& Problems) {
  More = false;
  const std::vector<std::string> Words = SearchQueryWords(Text);
  if (Words.empty()) return {};
  // A schema of an earlier layout (opened read-only) has no index: it is read through.
  if (FVersion < 4) return ScanForWords(LoadAll(Problems), Text, Limit, More);
  TAbout About(*this, "the appointments", "cannot be searched");
  std::vector<TStoredAppt> Found =
      Rows("search", {TsQuery(Words), Num(Limit ? static_cast<std::int64_t>(Limit) + 1 : std::int64_t(INT64_MAX))},
           Problems);
  if (Limit && Found.size() > Limit) {
    Found.resize(Limit);
    More = true;
  }
  return Found;
}

bool TPgStore::Seed(const std::vector<TStoredResource>& Resources,
                    const std::vector<TStoredAppt>& Appts) {
  if (Seeded()) return false;
  TAbout About(*this, "the samples", "cannot be written");
  for (const TStoredResource& R : Resources)
    if (const std::string Why = StoreNameProblem(R.Name); !Why.empty())
      throw EStoreRejected(Say(FWhat, ResourceSubject(R.Name) + ": " + Why), Why);
  for (const TStoredAppt& A : Appts)
    if (const std::string Why = A.StoreProblem(); !Why.empty())
      throw EStoreRejected(Say(FWhat, ApptSubject(A.ID) + ": " + Why), Why);
  CheckWritable();
  std::map<std::string, std::int64_t> Written;
  {
    TTransaction T(*this);
    if (Run("mark_seeded", {FormatDateTime("yyyy-mm-dd", Date())}).Rows() == 0) {
      T.Commit();
      return false;  // another desk seeded it meanwhile
    }
    for (const TStoredResource& R : Resources) AddResource(R.Name, R.Shown, R.Color);
    for (const TStoredAppt& A : Appts) {
      const std::string Key = TextKey(A.ID);
      const TResult R = Run("insert_appt", RowParams(Key, A));
      if (R.Rows() == 1) {
        WriteNames(Key, A);
        Written[Key] = R.Int(0, 0);
      }
    }
    Run("notify", {FChannel, "1\t" + Escape(FDesk) + "\t*"});
    T.Commit();
  }
  for (auto& [Key, V] : Written) FVersions[Key] = V;
  return true;
}

}  // namespace kirva
