// The scheduler store's loading of rows it did not write. Each input writes appointment rows
// into a fresh file of the store's own layout with SQLite directly (valid ones and broken
// ones: an end before the start, NULLs, values of the wrong kind, huge numbers, text that is
// not UTF-8), sometimes damages the file's bytes, then opens it with the store and loads the
// schedules. The model reads the rows back with SQLite itself, as stored:
//  - a valid row named for a schedule comes back from every load of a day it covers, every
//    field exactly, in order of start (ties by key);
//  - an invalid row is reported once per load that meets it, by its ID, and every invalid
//    row is met by some load of its schedules (none drops out of sight);
//  - loading writes nothing: the file's bytes stay as they were, and no journal is left;
//  - nothing but EStoreError leaves the store.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/Store/SqliteStore.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kDay = 46000;
constexpr std::int64_t kFirstDay = -693593;  // 1 January 1
constexpr std::int64_t kLastDay = 2958465;   // 31 December 9999
const char* const kNames[] = {"Room", "ROOM", "Raum \xC3\x84", "Dr. O'Brien"};

std::string Bytes(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void Write(const fs::path& P, const std::string& Data) {
  std::ofstream Out(P, std::ios::binary | std::ios::trunc);
  Out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
}

// A folder of this process, and the bytes of a new store made in it once.
struct TPlace {
  fs::path Dir, File;
  std::string Fresh;
  TPlace() {
    const fs::path Base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    Dir = Base / ("kirva-fuzz-store-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    File = Dir / "scheduler.db";
    { TSqliteStore Made(File.string()); }
    Fresh = Bytes(File);
    fs::remove(File);
  }
  ~TPlace() {
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
};

// ---- writing rows with SQLite directly ------------------------------------------------

// One value of any storage class, the kinds a column's own values take most of the time.
enum class TKind { Int, Real, Text, Blob, Null };

struct TValue {
  TKind Kind = TKind::Null;
  std::int64_t I = 0;
  double R = 0;
  std::string S;
  void Bind(sqlite3_stmt* St, int Index) const {
    switch (Kind) {
      case TKind::Int: sqlite3_bind_int64(St, Index, I); break;
      case TKind::Real: sqlite3_bind_double(St, Index, R); break;
      case TKind::Text: sqlite3_bind_text(St, Index, S.data(), static_cast<int>(S.size()), SQLITE_TRANSIENT); break;
      case TKind::Blob: sqlite3_bind_blob(St, Index, S.data(), static_cast<int>(S.size()), SQLITE_TRANSIENT); break;
      case TKind::Null: sqlite3_bind_null(St, Index); break;
    }
  }
};

TValue Int(std::int64_t V) { return {TKind::Int, V, 0, {}}; }
TValue Real(double V) { return {TKind::Real, 0, V, {}}; }
TValue Text(std::string V) { return {TKind::Text, 0, 0, std::move(V)}; }

// A broken value for any column: wrong kinds, NULL, extremes.
TValue Broken(TFuzzInput& In) {
  switch (In.Byte() % 9) {
    case 0: return {};
    case 1: return Text("n/a");
    case 2: return {TKind::Blob, 0, 0, In.Text(8)};
    case 3: return Int(INT64_MAX - In.Byte());
    case 4: return Int(INT64_MIN + In.Byte());
    case 5: return Real(In.Take<double>());  // NaN is stored as NULL by SQLite
    case 6: return Real(kDay + 0.5);
    case 7: return Int(static_cast<std::int64_t>(INT32_MAX) + 1 + In.Byte());
    default: return Text(In.Text(8));  // maybe a number as text, which the column converts
  }
}

TValue Day(TFuzzInput& In) {
  switch (In.Byte() % 8) {
    case 0: return Broken(In);
    case 1: return Int(In.Bool() ? kFirstDay - In.Byte() % 2 : kLastDay + In.Byte() % 2);
    case 2: return Real(static_cast<double>(kDay + In.Byte() % 3));  // a whole day as REAL
    case 3: return Text(std::to_string(kDay + In.Byte() % 3));      // and as text
    default: return Int(kDay + static_cast<int>(In.Byte() % 5) - 2);
  }
}

TValue Time(TFuzzInput& In) {
  switch (In.Byte() % 8) {
    case 0: return Broken(In);
    case 1: return Real(In.Bool() ? -1e-9 : 1.0);
    case 2: return Int(0);
    case 3: return Real(In.Take<std::uint32_t>() % 86400000 / 86400000.0);
    default: return Real((In.Byte() % 96) * 15 / 1440.0 + In.Byte() % 4 / 86400000.0);
  }
}

TValue Int32(TFuzzInput& In) {
  switch (In.Byte() % 6) {
    case 0: return Broken(In);
    case 1: return Int(In.Take<std::int32_t>());
    case 2: return Int(In.Bool() ? INT32_MIN : INT32_MAX);
    default: return Int(static_cast<std::int8_t>(In.Byte()));
  }
}

std::string AnyText(TFuzzInput& In) {
  switch (In.Byte() % 4) {
    case 0: return In.Text(24);  // anything: not UTF-8, NULs, nothing at all
    case 1: return "Grüße, O'Brien; DROP TABLE appointments; --";
    default: return "Meeting";
  }
}

struct TRowSpec {
  std::string ID;
  std::vector<TValue> Values;  // start_day .. data, in the table's order
  std::vector<std::string> Names;
};

// Inserts one row and its names; false when the file refused the row (a NULL the layout
// does not allow, a key already there).
bool Insert(sqlite3* Db, const TRowSpec& Row, TFuzzInput& In) {
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db,
                     "INSERT INTO appointments (id_key, id, start_day, start_time, end_day,"
                     " end_time, description, color, bar_color, alarm_enabled, alarm_advance,"
                     " data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                     -1, &St, nullptr);
  const std::string Key = TextKey(Row.ID);
  sqlite3_bind_text(St, 1, Key.data(), static_cast<int>(Key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(St, 2, Row.ID.data(), static_cast<int>(Row.ID.size()), SQLITE_TRANSIENT);
  for (std::size_t I = 0; I < Row.Values.size(); ++I) Row.Values[I].Bind(St, static_cast<int>(I) + 3);
  const bool Done = sqlite3_step(St) == SQLITE_DONE;
  sqlite3_finalize(St);
  if (!Done) return false;
  // Names in a fuzzer's order of positions; the same name twice is refused by the key.
  const int Base = In.Byte() % 3;
  for (std::size_t I = 0; I < Row.Names.size(); ++I) {
    sqlite3_prepare_v2(Db,
                       "INSERT INTO appointment_schedules (appt_key, position, name, name_key)"
                       " VALUES (?1, ?2, ?3, ?4)",
                       -1, &St, nullptr);
    const std::string NameKey = TextKey(Row.Names[I]);
    sqlite3_bind_text(St, 1, Key.data(), static_cast<int>(Key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(St, 2, Base % 2 ? 10 - static_cast<int>(I) : static_cast<int>(I) + Base);
    sqlite3_bind_text(St, 3, Row.Names[I].data(), static_cast<int>(Row.Names[I].size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(St, 4, NameKey.data(), static_cast<int>(NameKey.size()), SQLITE_TRANSIENT);
    sqlite3_step(St);
    sqlite3_finalize(St);
  }
  return true;
}

// ---- the model: the rows as SQLite holds them -----------------------------------------

struct TModelRow {
  std::string Key;
  bool Valid = false;
  bool WholeDays = false;  // both days are integers, so the row has days to be met on
  std::int64_t StartDay = 0, EndDay = 0;
  TStoredAppt Appt;  // what a load must give for a valid row
  std::vector<std::string> NameKeys;
};

bool IsInt32(sqlite3_stmt* St, int Col) {
  if (sqlite3_column_type(St, Col) != SQLITE_INTEGER) return false;
  const std::int64_t V = sqlite3_column_int64(St, Col);
  return V >= INT32_MIN && V <= INT32_MAX;
}

bool IsTimeOfDay(sqlite3_stmt* St, int Col) {
  const int Type = sqlite3_column_type(St, Col);
  if (Type != SQLITE_INTEGER && Type != SQLITE_FLOAT) return false;
  const double V = sqlite3_column_double(St, Col);
  return std::isfinite(V) && V >= 0 && V < 1;
}

std::string ColumnText(sqlite3_stmt* St, int Col) {
  const auto* P = sqlite3_column_text(St, Col);
  return P ? std::string(reinterpret_cast<const char*>(P), static_cast<std::size_t>(sqlite3_column_bytes(St, Col)))
           : std::string();
}

std::vector<TModelRow> ReadModel(sqlite3* Db) {
  std::vector<TModelRow> Rows;
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db,
                     "SELECT id_key, id, start_day, start_time, end_day, end_time, description,"
                     " color, bar_color, alarm_enabled, alarm_advance, data FROM appointments",
                     -1, &St, nullptr);
  while (sqlite3_step(St) == SQLITE_ROW) {
    TModelRow R;
    R.Key = ColumnText(St, 0);
    TStoredAppt& A = R.Appt;
    A.ID = ColumnText(St, 1);
    R.WholeDays = sqlite3_column_type(St, 2) == SQLITE_INTEGER && sqlite3_column_type(St, 4) == SQLITE_INTEGER;
    R.StartDay = A.StartDay = sqlite3_column_int64(St, 2);
    R.EndDay = A.EndDay = sqlite3_column_int64(St, 4);
    A.StartTime = sqlite3_column_double(St, 3);
    A.EndTime = sqlite3_column_double(St, 5);
    A.Description = ColumnText(St, 6);
    A.Color = static_cast<TColor>(sqlite3_column_int64(St, 7));
    A.BarColor = static_cast<TColor>(sqlite3_column_int64(St, 8));
    A.AlarmEnabled = sqlite3_column_int64(St, 9) != 0;
    A.AlarmAdvance = static_cast<int>(sqlite3_column_int64(St, 10));
    A.Data = static_cast<std::int32_t>(sqlite3_column_int64(St, 11));
    const bool InCalendar = A.StartDay >= kFirstDay && A.StartDay <= kLastDay &&
                            A.EndDay >= kFirstDay && A.EndDay <= kLastDay;
    const bool Times = IsTimeOfDay(St, 3) && IsTimeOfDay(St, 5);
    // An end within the first second of a day is the end of that day.
    const double End = A.EndTime <= 999 / 86400000.0 ? (86400 - 1) / 86400.0 : A.EndTime;
    const bool Ordered = A.EndDay > A.StartDay || (A.EndDay == A.StartDay && A.StartTime < End);
    R.Valid = !A.ID.empty() && R.WholeDays && InCalendar && Times && Ordered &&
              IsInt32(St, 7) && IsInt32(St, 8) &&
              sqlite3_column_type(St, 9) == SQLITE_INTEGER && IsInt32(St, 10) && IsInt32(St, 11);
    Rows.push_back(std::move(R));
  }
  sqlite3_finalize(St);
  for (TModelRow& R : Rows) {
    sqlite3_prepare_v2(Db, "SELECT name, name_key FROM appointment_schedules WHERE appt_key = ?1 ORDER BY position",
                       -1, &St, nullptr);
    sqlite3_bind_text(St, 1, R.Key.data(), static_cast<int>(R.Key.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(St) == SQLITE_ROW) {
      R.Appt.Schedules.push_back(ColumnText(St, 0));
      R.NameKeys.push_back(ColumnText(St, 1));
    }
    sqlite3_finalize(St);
  }
  return Rows;
}

bool NamedFor(const TModelRow& R, const std::string& Name) {
  return std::find(R.NameKeys.begin(), R.NameKeys.end(), TextKey(Name)) != R.NameKeys.end();
}

// Whether a load of day D meets the row: its days when it has whole ones of the calendar
// (an end before the start on both of its days), every day when it has none.
bool Meets(const TModelRow& R, std::int64_t D) {
  const auto InCalendar = [](std::int64_t Day) { return Day >= kFirstDay && Day <= kLastDay; };
  if (!R.WholeDays || !InCalendar(R.StartDay) || !InCalendar(R.EndDay)) return true;
  if (R.EndDay < R.StartDay) return D == R.StartDay || D == R.EndDay;
  return R.StartDay <= D && D <= R.EndDay;
}

void CheckLoad(TSqliteStore& Store, const std::vector<TModelRow>& Model, const std::string& Name,
               std::int64_t D, std::set<std::string>& Reported) {
  std::vector<TStoreProblem> Problems;
  const auto Got = Store.LoadAppts(Name, static_cast<double>(D), Problems);
  std::vector<const TModelRow*> Want;
  std::multiset<std::string> WantProblems;
  for (const TModelRow& R : Model) {
    if (!NamedFor(R, Name) || !Meets(R, D)) continue;
    if (R.Valid) Want.push_back(&R);
    else WantProblems.insert(R.Key);
  }
  std::sort(Want.begin(), Want.end(), [](const TModelRow* A, const TModelRow* B) {
    if (A->Appt.StartDay != B->Appt.StartDay) return A->Appt.StartDay < B->Appt.StartDay;
    if (A->Appt.StartTime != B->Appt.StartTime) return A->Appt.StartTime < B->Appt.StartTime;
    return A->Key < B->Key;
  });
  FUZZ_CHECK(Got.size() == Want.size());
  for (std::size_t I = 0; I < Got.size(); ++I) FUZZ_CHECK(Got[I] == Want[I]->Appt);
  // Each problem names its row (by ID, in the message too), each invalid row once.
  std::multiset<std::string> GotProblems;
  for (const TStoreProblem& P : Problems) {
    GotProblems.insert(TextKey(P.ID));
    FUZZ_CHECK(P.Message.find("\"" + P.ID + "\"") != std::string::npos);
    FUZZ_CHECK(P.Message.find(Store.Path()) != std::string::npos);
    Reported.insert(TextKey(P.ID));
  }
  FUZZ_CHECK(GotProblems == WantProblems);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static TPlace Place;
  TFuzzInput In(Data, Size);
  const fs::path& File = Place.File;
  Write(File, Place.Fresh);

  // The rows, written as another program would.
  {
    sqlite3* Db = nullptr;
    FUZZ_CHECK(sqlite3_open(File.c_str(), &Db) == SQLITE_OK);
    sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
    const int Count = In.Byte() % 12;
    for (int I = 0; I < Count; ++I) {
      TRowSpec Row;
      const std::uint8_t Id = In.Byte();
      Row.ID = Id % 8 == 0 ? AnyText(In) : (Id % 8 == 1 ? "a" : "A") + std::to_string(I);
      Row.Values = {Day(In), Time(In), Day(In), Time(In)};
      switch (In.Byte() % 8) {
        case 0: Row.Values.push_back(Broken(In)); break;
        case 1: Row.Values.push_back(Int(In.Take<std::int32_t>())); break;  // stored as text
        default: Row.Values.push_back(Text(AnyText(In)));
      }
      for (int C = 0; C < 2; ++C) Row.Values.push_back(Int32(In));
      Row.Values.push_back(In.Byte() % 8 ? Int(In.Byte() % 3) : Broken(In));
      for (int C = 0; C < 2; ++C) Row.Values.push_back(Int32(In));
      const std::uint8_t Names = In.Byte();
      for (int N = 0; N < Names % 4; ++N)
        Row.Names.push_back(Names & 0x80 && N == 0 ? In.Text(8) : kNames[(Names / 4 + N) % 4]);
      Insert(Db, Row, In);
    }
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
  }
  // Sometimes damaged: then only "nothing written, nothing but EStoreError" holds.
  bool Damaged = false;
  std::string Before = Bytes(File);
  if (In.Byte() % 8 == 0 && !Before.empty()) {
    const std::size_t At = In.Take<std::uint16_t>() % Before.size();
    const std::string Junk = In.Text(16);
    Before.replace(At, std::min(Junk.size(), Before.size() - At), Junk.substr(0, Before.size() - At));
    Write(File, Before);
    Damaged = true;
  }

  std::vector<TModelRow> Model;
  if (!Damaged) {
    sqlite3* Db = nullptr;
    FUZZ_CHECK(sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK);
    Model = ReadModel(Db);
    sqlite3_close(Db);
    FUZZ_CHECK(Bytes(File) == Before);
  }

  TSqliteStoreOptions Options;
  Options.ReadOnly = In.Bool();
  Options.BusyTimeoutMs = 0;
  try {
    TSqliteStore Store(File.string(), Options);
    FUZZ_CHECK(!Store.Created());
    std::set<std::int64_t> Days{kDay - 3, kDay - 2, kDay - 1, kDay, kDay + 1, kDay + 2, kDay + 3};
    // The rows' own days too, as far as a date (a double) holds them exactly.
    for (const TModelRow& R : Model)
      for (std::int64_t D : {R.StartDay, R.EndDay})
        if (D >= -(std::int64_t(1) << 53) && D <= (std::int64_t(1) << 53)) Days.insert(D);
    std::set<std::string> Names(std::begin(kNames), std::end(kNames));
    for (const TModelRow& R : Model) Names.insert(R.Appt.Schedules.begin(), R.Appt.Schedules.end());
    std::set<std::string> Reported;
    for (const std::string& Name : Names) {
      for (std::int64_t D : Days) {
        if (Damaged) {
          std::vector<TStoreProblem> Problems;
          (void)Store.LoadAppts(Name, static_cast<double>(D), Problems);
        } else {
          CheckLoad(Store, Model, Name, D, Reported);
        }
      }
    }
    if (!Damaged) {
      FUZZ_CHECK(Store.ApptCount() == static_cast<int>(Model.size()));
      for (const TModelRow& R : Model) {
        // No invalid row named for a schedule stays out of sight.
        if (!R.Valid && !R.NameKeys.empty()) FUZZ_CHECK(Reported.count(R.Key) == 1);
        if (!R.Valid) continue;
        TStoredAppt Found;
        FUZZ_CHECK(Store.LoadAppt(R.Appt.ID, Found) && Found == R.Appt);
      }
      (void)Store.Resources();
      (void)Store.Seeded();
    }
  } catch (const EStoreError&) {
    // A damaged file may be refused, and so may any load of it; an intact one must open.
    FUZZ_CHECK(Damaged);
  }
  // Loading wrote nothing.
  FUZZ_CHECK(Bytes(File) == Before);
  FUZZ_CHECK(!fs::exists(File.string() + "-journal") && !fs::exists(File.string() + "-wal"));
  return 0;
}
