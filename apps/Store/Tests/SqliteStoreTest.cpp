/*
 * Runs TSqliteStore against real files in a temporary folder per test: values kept across
 * reopening, files it must refuse, read-only use, the day index, earlier layouts, locks and the
 * default path. The StoreTest fixture supplies paths, sample appointments and the text of a
 * refusal, while TRawDb acts as a second SQLite connection that plants rows, takes locks or reads
 * what was written. Many tests write inside an inner block so that the connection closes, capture
 * the file's bytes, open a new store and compare the bytes afterwards. Those blocks set the order
 * of closing, so moving a declaration out of one changes what is tested.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "Framework/Forms.h"
#include "Framework/Graphics.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/OpenStore.h"
#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

// A connection of "another program": raw SQL on the file, beside the store's own.
class TRawDb {
public:
  // A failed open is reported as a test failure but does not throw, so the object still exists and
  // its destructor still releases the handle, which SQLite can hand out even when opening fails.
  explicit TRawDb(const std::string& Path) {
    if (sqlite3_open(Path.c_str(), &FDb) != SQLITE_OK) ADD_FAILURE() << "cannot open " << Path;
  }
  // Closing here is what makes a temporary such as TRawDb(Path).Exec(Sql) useful: the connection
  // is gone at the end of that statement, before the test reads the file's bytes or opens a store.
  // Closing a null handle does nothing.
  ~TRawDb() { sqlite3_close(FDb); }
  // Runs one or several statements separated by semicolons. An error is recorded against the test
  // and execution goes on, so a broken setup shows up as its own failure beside whatever the store
  // then does.
  void Exec(const std::string& Sql) {
    char* Error = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
      ADD_FAILURE() << Sql << ": " << (Error ? Error : "?");
      // SQLite allocates the message, so it has to go back through SQLite's own free function once
      // it has been printed.
      sqlite3_free(Error);
    }
  }
  // Gives the first column of the first row, or -1 when there is no row. SQL that does not compile
  // also ends as -1, because stepping a null statement is an error and finalizing one does
  // nothing. The expected values in these tests are not negative, so -1 cannot pass for one of
  // them.
  std::int64_t Int(const std::string& Sql) {
    sqlite3_stmt* S = nullptr;
    sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &S, nullptr);
    const std::int64_t V = sqlite3_step(S) == SQLITE_ROW ? sqlite3_column_int64(S, 0) : -1;
    sqlite3_finalize(S);
    return V;
  }

private:
  sqlite3* FDb = nullptr;
};

// The layout the scheduler wrote before resources could be hidden, exactly as it made it.
const char* const Version1Layout =
    "CREATE TABLE appointments (id_key TEXT PRIMARY KEY, id TEXT NOT NULL,"
    " start_day INTEGER NOT NULL, start_time REAL NOT NULL, end_day INTEGER NOT NULL,"
    " end_time REAL NOT NULL, description TEXT NOT NULL DEFAULT '', color INTEGER NOT NULL,"
    " bar_color INTEGER NOT NULL, alarm_enabled INTEGER NOT NULL DEFAULT 0,"
    " alarm_advance INTEGER NOT NULL DEFAULT 0, data INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE appointment_schedules (appt_key TEXT NOT NULL REFERENCES"
    " appointments(id_key) ON DELETE CASCADE, position INTEGER NOT NULL, name TEXT NOT NULL,"
    " name_key TEXT NOT NULL, PRIMARY KEY (appt_key, name_key));"
    "CREATE INDEX appointment_schedules_by_name ON appointment_schedules (name_key);"
    "CREATE TABLE schedule_names (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " position INTEGER NOT NULL);"
    "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "PRAGMA user_version = 1;";

// The layout before the calendar's data, exactly as the scheduler made it.
const char* const Version2Layout =
    "CREATE TABLE appointments (id_key TEXT PRIMARY KEY, id TEXT NOT NULL,"
    " start_day INTEGER NOT NULL, start_time REAL NOT NULL, end_day INTEGER NOT NULL,"
    " end_time REAL NOT NULL, description TEXT NOT NULL DEFAULT '', color INTEGER NOT NULL,"
    " bar_color INTEGER NOT NULL, alarm_enabled INTEGER NOT NULL DEFAULT 0,"
    " alarm_advance INTEGER NOT NULL DEFAULT 0, data INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE appointment_schedules (appt_key TEXT NOT NULL REFERENCES"
    " appointments(id_key) ON DELETE CASCADE, position INTEGER NOT NULL, name TEXT NOT NULL,"
    " name_key TEXT NOT NULL, PRIMARY KEY (appt_key, name_key));"
    "CREATE INDEX appointment_schedules_by_name ON appointment_schedules (name_key);"
    "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE resources (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " position INTEGER NOT NULL, shown INTEGER NOT NULL DEFAULT 1);"
    "PRAGMA application_id = 1263687233; PRAGMA user_version = 2;";

// Reads the whole file in binary, so that two calls around an action show whether a single byte
// changed. A file that cannot be opened reads as an empty string.
std::string Bytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Day 46000 is 9 December 2025 in the store's day numbers: the recurrence tests place the
// occurrence of 20251223 on Day + 14. Tests that spell out an iCalendar date depend on this value,
// so changing it means changing those texts too.
constexpr int Day = 46000;

// A fresh folder per test; the store's file lives inside it.
class StoreTest : public ::testing::Test {
protected:
  // The process id and the test's name keep parallel runs apart. Removing the folder first clears
  // what a crashed run with the same process id may have left; it is not created again here, so a
  // test can check that the store makes it.
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-store-" + std::to_string(getpid()) + "-" +
                                        Info->test_suite_name() + "-" + Info->name());
    fs::remove_all(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  // The file sits in a folder "sub" that does not exist yet, so the first store opened on this
  // path has to create both levels.
  std::string DbPath() const { return (FDir / "sub" / "test.db").string(); }
  // For tests that put a file in place themselves before any store runs: unlike DbPath, it creates
  // the test's folder, because a raw SQLite connection or an output stream does not make missing
  // folders.
  std::string File(const std::string& Name) const {
    fs::create_directories(FDir);
    return (FDir / Name).string();
  }

  // The standard appointment runs from 9:00 on FirstDay to 10:30 on LastDay, so the time of day
  // stays in order even when both days are equal. Whole-value comparisons call it again with the
  // same arguments, so it must stay deterministic.
  static TStoredAppt Appt(const std::string& ID, std::vector<std::string> Names, int FirstDay,
                          int LastDay) {
    TStoredAppt A;
    A.ID = ID;
    A.Schedules = std::move(Names);
    A.StartDay = FirstDay;
    A.EndDay = LastDay;
    A.StartTime = EncodeTime(9, 0, 0, 0);
    A.EndTime = EncodeTime(10, 30, 0, 0);
    A.Description = "Meeting";
    return A;
  }

  // The message of the EStoreError that opening Path raises; empty when it opened.
  static std::string OpenError(const std::string& Path, TSqliteStoreOptions Options = {}) {
    // Overrides whatever wait the caller passed, so that a locked file is refused after about 50
    // ms. The store lives only inside the try block and is closed before the result is used; an
    // exception of another type is not caught and fails the test. On a missing path a writable
    // open would create the file.
    Options.BusyTimeoutMs = 50;
    try {
      TSqliteStore Store(Path, Options);
    } catch (const EStoreError& E) {
      return E.Message();
    }
    return {};
  }

  fs::path FDir;
};

// Each field gets a value that a careless binding would lose: quotes and a statement separator in
// the text, milliseconds in the start time, a negative colour and negative data. The store is
// closed and reopened before the comparison, so the values must come from the file and not from
// memory.
TEST_F(StoreTest, RoundTripKeepsEveryFieldAndTextIsNeverSql) {
  TStoredAppt A = Appt("Id-1", {"Room A", "Dr. O'Brien"}, Day, Day + 1);
  A.Description = "O'Brien's \"review\"; DROP TABLE appointments; --\nsecond line, Grüße";
  A.StartTime = EncodeTime(8, 15, 30, 250);
  A.EndTime = EncodeTime(23, 59, 59, 0);
  A.Color = RGB(1, 2, 3);
  A.BarColor = clBtnFace;  // a system colour: negative as a 32-bit value
  A.AlarmEnabled = true;
  A.AlarmAdvance = 15;
  A.Data = -7;
  {
    TSqliteStore Store(DbPath());  // makes the folder too
    EXPECT_TRUE(Store.Created());
    Store.SaveAppt(A);
  }
  TSqliteStore Store(DbPath());
  EXPECT_FALSE(Store.Created());
  EXPECT_FALSE(Store.ReadOnly());
  // Names and IDs are found without regard to letter case; times come back exactly.
  std::vector<TStoreProblem> Problems;
  // Asks in other letter case and on the second day of the two-day span, so a single call checks
  // both the name matching and the membership of the last day.
  const auto Found = Store.LoadAppts("DR. o'brien", Day + 1, Problems);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0], A);
  TStoredAppt C;
  EXPECT_TRUE(Store.LoadAppt("ID-1", C));
  EXPECT_EQ(C, A);
  EXPECT_FALSE(Store.LoadAppt("Id-2", C));
  EXPECT_EQ(Store.ApptCount(), 1);
  EXPECT_TRUE(Problems.empty());
}

// Stores a repeating series, an override of one of its occurrences and an all-day entry, and
// compares each as a whole after reopening. The extra text holds a line break, quotes and
// separators, which must come back unchanged. Then the derived columns are read through raw SQL,
// since the store's own interface does not show them here.
TEST_F(StoreTest, TheCalendarsDataComesBackAsItWasStored) {
  TStoredAppt Series = Appt("Standup@example.com", {"Room A"}, Day, Day);
  Series.TZID = "America/New_York";
  Series.RRule = "FREQ=WEEKLY;INTERVAL=2;WKST=SU;COUNT=6";
  Series.RDates = "20251210T140000Z,20251211T140000Z";
  Series.ExDates = "20251223T140000Z";
  Series.Sequence = 4;
  Series.LastModified = "20251201T101500Z";
  Series.Extra = "X-GOOGLE-CONFERENCE:https://meet.example/abc\r\nATTENDEE;CN=\"A, B\":mailto:a@b.c";
  TStoredAppt Override = Appt(OccurrenceID(Series.ID, "20251223T140000Z"), {"Room B"}, Day + 14, Day + 14);
  Override.TZID = Series.TZID;
  Override.SeriesID = Series.ID;
  Override.RecurrenceID = "20251223T140000Z";
  TStoredAppt Holiday = Appt("Holiday", {"Room A"}, Day + 1, Day + 2);
  Holiday.AllDay = true;
  Holiday.StartTime = Holiday.EndTime = 0;
  {
    TSqliteStore Store(DbPath());
    for (const TStoredAppt& A : {Series, Override, Holiday}) Store.SaveAppt(A);
  }
  TSqliteStore Store(DbPath());
  for (const TStoredAppt& A : {Series, Override, Holiday}) {
    TStoredAppt Back;
    ASSERT_TRUE(Store.LoadAppt(A.ID, Back)) << A.ID;
    EXPECT_EQ(Back, A) << A.ID;
  }
  // A series' span reaches its last occurrence (the sixth, ten weeks on), one without an
  // end every later day; the others keep their own days.
  TRawDb Raw(DbPath());
  // Every second week, six times, leaves five gaps of 14 days: 5 * 14 = 70. The excluded date lies
  // in the middle and does not shorten the span.
  EXPECT_EQ(Raw.Int("SELECT span_end_day FROM appointments WHERE id = 'Standup@example.com'"), Day + 70);
  EXPECT_EQ(Raw.Int("SELECT span_end_day FROM appointments WHERE id = 'Holiday'"), Day + 2);
  // The override is linked to its series by the upper-case form of the ID, the same folding that
  // makes IDs match without regard to case. Only the override carries the key; the series row
  // itself does not.
  EXPECT_EQ(Raw.Int("SELECT COUNT(*) FROM appointments WHERE series_key = 'STANDUP@EXAMPLE.COM'"), 1);
  // Without COUNT the rule has no last occurrence, so saving again must recompute the stored span
  // and not keep the earlier Day + 70.
  Series.RRule = "FREQ=WEEKLY";
  Store.SaveAppt(Series);
  EXPECT_EQ(Raw.Int("SELECT span_end_day FROM appointments WHERE id = 'Standup@example.com'"),
            StoreLastDay);
}

// The split is made at the last "#" and only when a well-formed date or date-time follows: eight
// digits, optionally T, six digits and Z. So "a#b@host#19970902T090000" gives the series
// "a#b@host", while seven digits, a four-digit time, an X in place of T or an empty series name
// leave a plain ID.
TEST_F(StoreTest, AnOccurrencesIDNamesItsSeriesAndItsRecurrence) {
  const struct {
    std::string ID;
    bool Occurrence;
    std::string Series, Recurrence;
  } Cases[] = {
      {"S1#20240329T013000Z", true, "S1", "20240329T013000Z"},
      {"a#b@host#19970902T090000", true, "a#b@host", "19970902T090000"},
      {"Day#20240101", true, "Day", "20240101"},
      {"Plain", false, "", ""},
      {"#20240101", false, "", ""},
      {"S#2024010", false, "", ""},
      {"S#20240101T0130Z", false, "", ""},
      {"S#20240101X013000", false, "", ""},
  };
  for (const auto& C : Cases) {
    // The outputs start with junk on purpose: for a plain ID the function must clear both to
    // empty, not merely leave them alone.
    std::string Series = "x", Recurrence = "y";
    EXPECT_EQ(SplitOccurrenceID(C.ID, Series, Recurrence), C.Occurrence) << C.ID;
    EXPECT_EQ(Series, C.Series) << C.ID;
    EXPECT_EQ(Recurrence, C.Recurrence) << C.ID;
    if (C.Occurrence) {
      // Joining the two parts again must give the original ID, which keeps splitting and composing
      // each other's inverse.
      EXPECT_EQ(OccurrenceID(Series, Recurrence), C.ID);
    }
  }
}

// Both ends of the span belong to it: with three days from Day to Day + 2, offsets 0, 1 and 2 find
// the appointment, while -1 and 3 do not.
TEST_F(StoreTest, AnAppointmentBelongsToEveryDayOfItsSpan) {
  TSqliteStore Store(DbPath());
  Store.SaveAppt(Appt("Long", {"Van"}, Day, Day + 2));
  std::vector<TStoreProblem> P;
  const struct {
    int Offset;
    bool Expected;
  } Cases[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, false}};
  for (const auto& C : Cases)
    EXPECT_EQ(Store.LoadAppts("Van", Day + C.Offset, P).size(), C.Expected ? 1u : 0u) << C.Offset;
  EXPECT_TRUE(Store.LoadAppts("Room", Day, P).empty());
}

// Saving under an ID that differs only in case replaces the row and its list of names, so the
// count stays 1 and the old resource "A" no longer finds it. Deleting an unknown ID is no error
// and removes nothing.
TEST_F(StoreTest, SavingAgainReplacesValuesAndNamesAndDeleteTakesThemAlong) {
  TSqliteStore Store(DbPath());
  std::vector<TStoreProblem> P;
  Store.SaveAppt(Appt("X", {"A", "B"}, Day, Day));
  TStoredAppt Changed = Appt("x", {"B"}, Day + 1, Day + 1);  // the same ID in other letters
  Changed.Description = "Moved";
  Store.SaveAppt(Changed);
  EXPECT_EQ(Store.ApptCount(), 1);
  EXPECT_TRUE(Store.LoadAppts("A", Day, P).empty());
  EXPECT_TRUE(Store.LoadAppts("B", Day, P).empty());
  ASSERT_EQ(Store.LoadAppts("B", Day + 1, P).size(), 1u);
  EXPECT_EQ(Store.LoadAppts("B", Day + 1, P)[0].Description, "Moved");

  Store.SaveAppt(Appt("Y", {"A"}, Day, Day));
  Store.DeleteAppt("nobody");
  EXPECT_EQ(Store.ApptCount(), 2);
  Store.DeleteAppt("X");
  EXPECT_EQ(Store.ApptCount(), 1);
  // A new appointment under the deleted ID starts without the old names.
  Store.SaveAppt(Appt("X", {"C"}, Day, Day));
  EXPECT_TRUE(Store.LoadAppts("B", Day + 1, P).empty());
}

// A resource takes its place and spelling from its first mention, so "ROOM A" adds no second entry
// and does not rename "Room A". Room B stays in the list even after appointment 1 no longer names
// it. Hiding an unknown resource adds it, already hidden.
TEST_F(StoreTest, ResourcesKeepTheirFirstOrderAndCaseAndTheirShownState) {
  TSqliteStore Store(DbPath());
  Store.SaveAppt(Appt("1", {"Room B", "Room A"}, Day, Day));
  Store.SaveAppt(Appt("2", {"ROOM A", "Van"}, Day, Day));
  Store.SaveAppt(Appt("1", {"Room A"}, Day, Day));  // re-saving moves nothing
  Store.SetResourceShown("van", false);
  Store.SetResourceShown("Desk", false);  // unknown: joins at the end
  EXPECT_EQ(Store.Resources(), (std::vector<TStoredResource>{
                                   {"Room B", true}, {"Room A", true}, {"Van", false}, {"Desk", false}}));
}

// A resource's rule against overlaps is kept with the store, by name without regard to
// case, and can be lifted again.
TEST_F(StoreTest, TheOverlapRuleOfAResourceIsKept) {
  {
    // Van is set and then lifted again in the same session, so the reopened store shows that
    // lifting a rule is written just as setting one is.
    TSqliteStore Store(DbPath());
    EXPECT_FALSE(Store.ForbidsOverlaps("Room A"));
    Store.SetForbidsOverlaps("Room A", true);
    Store.SetForbidsOverlaps("Van", true);
    Store.SetForbidsOverlaps("Van", false);
  }
  TSqliteStore Again(DbPath());
  EXPECT_TRUE(Again.ForbidsOverlaps("ROOM A"));
  EXPECT_FALSE(Again.ForbidsOverlaps("Van"));
  EXPECT_FALSE(Again.Seeded()) << "the rule is no seed";
}

// The store remembers in the file that it was seeded instead of judging by its contents. Otherwise
// a user who deleted everything would find the samples back at the next start; the test deletes
// S1, reopens and expects the third seed to be refused.
TEST_F(StoreTest, TheSeedIsWrittenOncePerStore) {
  const std::vector<TStoredResource> Resources{{"Room A", true}, {"Spare", false}};
  {
    TSqliteStore Store(DbPath());
    EXPECT_FALSE(Store.Seeded());
    EXPECT_TRUE(Store.Seed(Resources, {Appt("S1", {"Room A"}, Day, Day)}));
    EXPECT_FALSE(Store.Seed(Resources, {Appt("S2", {"Room A"}, Day, Day)}));
    EXPECT_EQ(Store.ApptCount(), 1);
    EXPECT_EQ(Store.Resources(), Resources);
    Store.DeleteAppt("S1");
  }
  TSqliteStore Store(DbPath());
  EXPECT_TRUE(Store.Seeded());
  EXPECT_FALSE(Store.Seed(Resources, {Appt("S3", {"Room A"}, Day, Day)}));  // emptied stays empty
  EXPECT_EQ(Store.ApptCount(), 0);
}

// ---- files the store must not use, and must not change ---------------------------------

TEST_F(StoreTest, UnusableFilesAreRefusedWithAClearMessageAndLeftAsTheyWere) {
  // Each case makes a file that fails one particular check on opening. The refusal must name the
  // path and the reason, and the file must stay byte for byte the same with no journal left beside
  // it, since it may be another program's data.
  struct TCase {
    const char* Name;
    std::function<void(const std::string& Path)> Make;
    const char* Expected;
  };
  // Returns a maker that owns a copy of the SQL. The raw connection inside it is a temporary, so
  // it has closed the file before the bytes are captured.
  const auto Sqlite = [](const std::string& Sql) {
    return [Sql](const std::string& Path) { TRawDb(Path).Exec(Sql); };
  };
  const TCase Cases[] = {
      {"text", [](const std::string& Path) {
         std::ofstream(Path) << "this is not an SQLite database, only some text long enough";
       }, "is damaged or not a database"},
      {"foreign", Sqlite("CREATE TABLE invoices (n INTEGER)"),
       "is not a scheduler database (it holds other tables)"},
      {"other program", Sqlite(std::string(Version1Layout) + "PRAGMA application_id = 7;"),
       "belongs to another program"},
      {"newer", Sqlite(std::string(Version1Layout) + "PRAGMA user_version = 5;"),
       "was written by a newer version of the scheduler (layout 5; this version knows up to 4)"},
      // The meta table is right, the appointments lack their end.
      {"wrong columns",
       Sqlite("CREATE TABLE appointments (id_key TEXT PRIMARY KEY, id TEXT, start_day INTEGER,"
              " start_time REAL, description TEXT);"
              "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
              "PRAGMA user_version = 1;"),
       "does not have the layout of a scheduler database: table \"appointments\" lacks the "
       "column \"end_day\""},
      {"missing table",
       Sqlite("CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
              "PRAGMA user_version = 2;"),
       "table \"appointments\" is missing"},
      {"unkeyed", Sqlite([] {
         std::string L = Version1Layout;
         // The count 23 is the exact length of "id_key TEXT PRIMARY KEY" (6 + 1 + 4 + 1 + 7 + 1 +
         // 3), so only the key clause goes and the comma after it stays. If the layout's wording
         // changes, both the search text and this number must follow.
         L.replace(L.find("id_key TEXT PRIMARY KEY"), 23, "id_key TEXT");
         return L;
       }()),
       "table \"appointments\" does not key on \"id_key\""},
  };
  for (const TCase& C : Cases) {
    const std::string Path = File(std::string(C.Name) + ".db");
    C.Make(Path);
    const std::string Before = Bytes(Path);
    const std::string Message = OpenError(Path);
    EXPECT_NE(Message.find("Scheduler database \"" + Path + "\""), std::string::npos) << C.Name;
    EXPECT_NE(Message.find(C.Expected), std::string::npos) << C.Name << ": " << Message;
    EXPECT_EQ(Bytes(Path), Before) << C.Name << ": the file was changed";
    EXPECT_FALSE(fs::exists(Path + "-journal")) << C.Name;
  }
  EXPECT_NE(OpenError(FDir.string()).find("is a folder, not a file"), std::string::npos);
}

// Opening must notice damage in the pages it reads first, although the header is intact, and must
// not try to repair or rewrite anything.
TEST_F(StoreTest, ADamagedFileIsRefused) {
  const std::string Path = File("damaged.db");
  {
    TSqliteStore Store(Path);
    for (int I = 0; I < 200; ++I)
      Store.SaveAppt(Appt("A" + std::to_string(I), {"Room " + std::to_string(I % 7)}, Day, Day));
  }
  {
    // Scribble over the pages after the first: the header still says SQLite.
    std::fstream F(Path, std::ios::in | std::ios::out | std::ios::binary);
    // With pages of 4096 bytes the junk starts 100 bytes into the second page and runs for 8192
    // bytes: it covers the rest of that page, the whole third one and the first 100 bytes of the
    // fourth.
    F.seekp(4096 + 100);
    const std::string Junk(8192, '\x5A');
    F.write(Junk.data(), static_cast<std::streamsize>(Junk.size()));
  }
  const std::string Before = Bytes(Path);
  const std::string Message = OpenError(Path);
  EXPECT_NE(Message.find("is damaged"), std::string::npos) << Message;
  EXPECT_EQ(Bytes(Path), Before);
}

TEST_F(StoreTest, AFileCutShortIsRefused) {
  const std::string Path = File("short.db");
  {
    TSqliteStore Store(Path);
    std::vector<TStoredAppt> Many;
    for (int I = 0; I < 300; ++I)
      Many.push_back(Appt("A" + std::to_string(I), {"Room " + std::to_string(I % 7)}, Day, Day));
    // Seeding writes all 300 appointments in a single call, which makes a file of many pages
    // without 300 separate saves.
    ASSERT_TRUE(Store.Seed({}, Many));
  }
  // Takes three pages of 4096 bytes off the end. The first page still records the old page count,
  // so the header no longer agrees with the file's size.
  fs::resize_file(Path, fs::file_size(Path) - 3 * 4096);
  const std::string Before = Bytes(Path);
  const std::string Message = OpenError(Path);
  EXPECT_NE(Message.find("is damaged"), std::string::npos) << Message;
  EXPECT_EQ(Bytes(Path), Before);
}

// Opening looks at the layout and the first rows only; a page damaged further in is found
// by the whole check before the first write, which it refuses, and every later one.
TEST_F(StoreTest, DamageFurtherInIsFoundBeforeTheFirstWrite) {
  const std::string Path = File("deep.db");
  {
    TSqliteStore Store(Path);
    std::vector<TStoredAppt> Many;
    for (int I = 0; I < 3000; ++I)
      Many.push_back(Appt("A" + std::to_string(I), {"Room " + std::to_string(I % 7)}, Day, Day));
    ASSERT_TRUE(Store.Seed({}, Many));
  }
  {
    // The last pages hold the end of an index: no read of the first rows meets them.
    std::fstream F(Path, std::ios::in | std::ios::out | std::ios::binary);
    // Two pages before the end plus 8 bytes, and only 4000 bytes of junk: with 4096-byte pages the
    // damage stays within the page before the last (bytes 8 to 4007 of it) and the file keeps its
    // size, so the quick look on opening has nothing to object to.
    F.seekp(static_cast<std::streamoff>(fs::file_size(Path) - 2 * 4096 + 8));
    const std::string Junk(4000, '\x5A');
    F.write(Junk.data(), static_cast<std::streamsize>(Junk.size()));
  }
  const std::string Before = Bytes(Path);
  TSqliteStore Store(Path);
  EXPECT_EQ(Store.ApptCount() > 0, true);
  // The second try proves that the refusal lasts: a store that checked only once and then let
  // writes through would pass the first round and fail here.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    try {
      Store.SaveAppt(Appt("New", {"Room 1"}, Day, Day));
      ADD_FAILURE() << "a damaged file was written";
    } catch (const EStoreError& E) {
      EXPECT_NE(E.Message().find("Scheduler database \"" + Path + "\" is damaged ("),
                std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find("the change is not saved"), std::string::npos) << E.Message();
    }
  }
  EXPECT_EQ(Bytes(Path), Before);
  EXPECT_FALSE(fs::exists(Path + "-journal"));
}

TEST_F(StoreTest, ALockedFileIsRefusedAndOpensOnceTheLockIsGone) {
  {
    TSqliteStore Store(DbPath());
    Store.SaveAppt(Appt("A", {"Room"}, Day, Day));
  }
  TRawDb Other(DbPath());
  // An exclusive transaction keeps other connections from even reading under SQLite's rollback
  // journal, so the store cannot inspect the layout and must refuse. The delete makes the lock
  // cover a real pending change, which ROLLBACK then takes back.
  Other.Exec("BEGIN EXCLUSIVE");
  Other.Exec("DELETE FROM appointments");
  const std::string Message = OpenError(DbPath());
  EXPECT_NE(Message.find("is locked by another program"), std::string::npos) << Message;
  Other.Exec("ROLLBACK");
  EXPECT_EQ(OpenError(DbPath()), "");
}

TEST_F(StoreTest, OpeningAndReadingWriteNothing) {
  {
    TSqliteStore Store(DbPath());
    Store.SaveAppt(Appt("A", {"Room"}, Day, Day));
  }
  const std::string Before = Bytes(DbPath());
  // The time is compared as well as the bytes, because rewriting a page with the same content
  // would leave the bytes equal and still be a write.
  const auto Time = fs::last_write_time(DbPath());
  {
    TSqliteStore Store(DbPath());
    std::vector<TStoreProblem> P;
    EXPECT_EQ(Store.LoadAppts("Room", Day, P).size(), 1u);
    EXPECT_EQ(Store.Resources().size(), 1u);
    (void)Store.Seeded();
    EXPECT_EQ(Store.ApptCount(), 1);
  }
  EXPECT_EQ(Bytes(DbPath()), Before);
  EXPECT_EQ(fs::last_write_time(DbPath()), Time);
}

TEST_F(StoreTest, RowsOfAnotherProgramWithValuesOfOtherKindsAreNamedNotChanged) {
  // Read into narrower fields these would come back changed; days that are not whole
  // numbers of the calendar belong to no day a schedule has, so such a row is named on
  // every day's load.
  struct TCase {
    const char* ID;
    const char* Set;
    const char* Why;
    bool EveryDay;
  } Cases[] = {
      {"Fraction", "start_day = start_day + 0.5", "its start or end day is not a whole number", true},
      {"TextDay", "end_day = 'tomorrow'", "its start or end is not a number", true},
      {"Far", "start_day = 4000000, end_day = 4000000", "its dates lie outside the calendar", true},
      {"TextColour", "color = 'red'", "its colours are not colour values", false},
      {"WideColour", "bar_color = 4294967296", "its colours are not colour values", false},
      {"TextAlarm", "alarm_enabled = 'yes'", "its alarm or data is not a whole number in range", false},
      {"WideAdvance", "alarm_advance = 2147483648", "its alarm or data is not a whole number in range", false},
      {"RealData", "data = 1.5", "its alarm or data is not a whole number in range", false},
  };
  {
    // The rows are first saved as valid ones and then spoiled through raw SQL. SQLite lets a text
    // or a fraction stand in an INTEGER column, so other programs really can leave such values.
    // 4294967296 is 2^32 and 2147483648 is one above the largest signed 32-bit value.
    TSqliteStore Store(DbPath());
    Store.SaveAppt(Appt("Good", {"Room"}, Day, Day));
    for (const TCase& C : Cases) Store.SaveAppt(Appt(C.ID, {"Room"}, Day, Day));
  }
  {
    TRawDb Raw(DbPath());
    for (const TCase& C : Cases)
      Raw.Exec(std::string("UPDATE appointments SET ") + C.Set + " WHERE id = '" + C.ID + "'");
  }
  TSqliteStore Store(DbPath());
  for (int Date : {Day - 1, Day, Day + 1}) {
    std::vector<TStoreProblem> Problems;
    const auto Loaded = Store.LoadAppts("Room", Date, Problems);
    // On Day the good row loads and all eight spoiled ones are reported; on the days beside it
    // nothing loads, and only the three with unusable days are reported.
    ASSERT_EQ(Loaded.size(), Date == Day ? 1u : 0u) << Date;
    if (Date == Day) {
      EXPECT_EQ(Loaded[0], Appt("Good", {"Room"}, Day, Day));
    }
    std::vector<std::string> Want, Got;
    for (const TCase& C : Cases) {
      if (Date == Day || C.EveryDay)
        Want.push_back("Scheduler database \"" + DbPath() + "\": appointment \"" + C.ID +
                       "\" is not shown: " + C.Why);
    }
    for (const TStoreProblem& P : Problems) Got.push_back(P.Message);
    // Both lists are sorted because the order of the reports is no part of what is checked; a
    // duplicated or missing message still makes them differ.
    std::sort(Want.begin(), Want.end());
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, Want) << Date;
  }
}

TEST_F(StoreTest, AReadOnlyStoreServesReadsAndRefusesWrites) {
  {
    TSqliteStore Store(DbPath());
    Store.SaveAppt(Appt("A", {"Room"}, Day, Day));
  }
  const std::string Before = Bytes(DbPath());
  TSqliteStoreOptions Options;
  Options.ReadOnly = true;
  TSqliteStore Store(DbPath(), Options);
  EXPECT_TRUE(Store.ReadOnly());
  EXPECT_EQ(Store.ReadOnlyReason(), "opened read-only");
  std::vector<TStoreProblem> P;
  EXPECT_EQ(Store.LoadAppts("Room", Day, P).size(), 1u);
  // Each kind of write goes through the same refusal with the same words, and the file is compared
  // once after all three.
  for (const auto& Write : std::vector<std::function<void()>>{
           [&] { Store.SaveAppt(Appt("B", {"Room"}, Day, Day)); },
           [&] { Store.DeleteAppt("A"); },
           [&] { Store.SetResourceShown("Room", false); }}) {
    try {
      Write();
      ADD_FAILURE() << "a read-only store wrote";
    } catch (const EStoreError& E) {
      EXPECT_EQ(E.Message(), "Scheduler database \"" + DbPath() +
                                 "\" is read-only (opened read-only): the change is not saved");
    }
  }
  EXPECT_EQ(Bytes(DbPath()), Before);
  // Nothing there to open read-only.
  EXPECT_NE(OpenError(File("none.db"), Options).find("does not exist"), std::string::npos);
}

// A file the user may not write opens read-only by itself. Root may write anything, so the
// check runs as an ordinary user in a child process then.
TEST_F(StoreTest, AFileTheUserMayNotWriteOpensReadOnly) {
  {
    TSqliteStore Store(DbPath());
    Store.SaveAppt(Appt("A", {"Room"}, Day, Day));
  }
  chmod(DbPath().c_str(), 0444);
  // The unprivileged child must be able to pass through the folders to reach the file, so both are
  // opened for traversal. It still cannot write in them when root owns them.
  chmod(FDir.c_str(), 0755);
  chmod((FDir / "sub").c_str(), 0755);
  const std::string Before = Bytes(DbPath());
  // Answers with a number instead of test assertions because it may run in a forked child, whose
  // recorded failures would never reach the parent. 0 is success; 2 means not read-only or the
  // wrong reason, 3 a failed read, 4 an accepted write and 5 an unexpected exception.
  auto Check = [&]() -> int {
    try {
      TSqliteStore Store(DbPath());
      std::vector<TStoreProblem> P;
      if (!Store.ReadOnly() || Store.ReadOnlyReason() != "the file is read-only") return 2;
      if (Store.LoadAppts("Room", Day, P).size() != 1u) return 3;
      try {
        Store.SaveAppt(Appt("B", {"Room"}, Day, Day));
        return 4;
      } catch (const EStoreError&) {
      }
      return 0;
    } catch (...) {
      return 5;
    }
  };
  if (geteuid() != 0) {
    EXPECT_EQ(Check(), 0);
  } else {
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      // The group goes first: once the user is no longer root, changing the group would be
      // refused. Code 6 keeps a failed change of user apart from the codes of Check.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(6);
      // _exit ends the child without running the destructors and exit handlers it shares with the
      // parent, so it neither flushes the test output twice nor removes the test's folder.
      _exit(Check());
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
  }
  EXPECT_EQ(Bytes(DbPath()), Before);
  chmod(DbPath().c_str(), 0644);
}

TEST_F(StoreTest, AnEmptyFileIsMadeANewStore) {
  const std::string Path = File("empty.db");
  // The temporary stream creates a file of zero bytes and closes it at once. SQLite takes such a
  // file as an empty database, so there is nothing in it to protect and the store may lay out its
  // tables.
  std::ofstream{Path};
  TSqliteStore Store(Path);
  EXPECT_TRUE(Store.Created());
  EXPECT_EQ(Store.ApptCount(), 0);
}

// ---- finding a day's appointments --------------------------------------------------------

// The plan of a day's load: the day index finds the appointments of the day, the names'
// key checks each against the resource, and the few rows no day holds come from their own
// index; nothing walks every appointment of the resource or of the store.
TEST_F(StoreTest, ADaysLoadGoesThroughTheDayIndex) {
  TSqliteStore Store(DbPath());
  ASSERT_TRUE(Store.DayIndexed());
  const std::vector<std::string> Plan = Store.LoadApptsPlan();
  std::string All;
  // The steps are joined so that each failure prints the whole plan. The texts are SQLite's own
  // wording, with a for the appointments and s for their names, so renaming an alias or an index
  // in the query has to be matched here.
  for (const std::string& Step : Plan) All += Step + "\n";
  EXPECT_NE(All.find("SEARCH a USING INDEX appointments_by_day"), std::string::npos) << All;
  EXPECT_NE(All.find("USING INDEX appointments_unusual"), std::string::npos) << All;
  EXPECT_NE(All.find("SEARCH s USING COVERING INDEX sqlite_autoindex_appointment_schedules_1 "
                     "(appt_key=? AND name_key=?)"),
            std::string::npos)
      << All;
  for (const std::string& Step : Plan) {
    EXPECT_EQ(Step.find("appointment_schedules_by_name"), std::string::npos) << All;
    // A walk over the appointments is accepted only through the index of unusual rows, which is
    // expected to be small; any other step starting with "SCAN a" would read the whole table.
    if (Step.rfind("SCAN a", 0) == 0) {
      EXPECT_EQ(Step, "SCAN a USING INDEX appointments_unusual") << All;
    }
    EXPECT_NE(Step, "SCAN s") << All;
  }
}

// The day index against the plain reading of the rule, on one file: appointments of every
// span class and at the classes' edges, and rows no day holds, loaded for many days, give
// what a load without the index gives, and what the rule says.
TEST_F(StoreTest, TheDayIndexFindsWhatTheRuleSays) {
  // A fixed seed gives the same 600 appointments on each run, so a failure can be repeated.
  std::mt19937 Rng(5);
  const std::vector<int> Spans{0, 1, 2, 62, 63, 64, 65, 127, 128, 129, 255, 256, 1000, 4000, 40000};
  std::vector<TStoredAppt> All;
  for (int I = 0; I < 600; ++I) {
    const int Span = Spans[Rng() % Spans.size()];
    // Starts are spread over the 600 days around Day. Spans above 1000 days are moved back by half
    // their length, so that they lie across the days queried: a span of 4000 starts at most at Day
    // - 1701 and ends at least at Day + 1700, beyond both ends of the loop below.
    const int Start = Day - 300 + static_cast<int>(Rng() % 600) - (Span > 1000 ? Span / 2 : 0);
    All.push_back(Appt("S" + std::to_string(I), {I % 3 == 0 ? "Room" : "Van"}, Start, Start + Span));
  }
  {
    TSqliteStore Store(DbPath());
    ASSERT_TRUE(Store.Seed({}, All));
  }
  {
    // Rows of another program that no day holds, read on days of their own.
    TRawDb Raw(DbPath());
    // S0, S3 and S6 have indexes divisible by 3 and so belong to "Room". They now end before they
    // start, start on a fraction of a day, and end outside the calendar, and are left out of the
    // expected lists below.
    Raw.Exec("UPDATE appointments SET end_day = start_day - 3 WHERE id = 'S0'");
    Raw.Exec("UPDATE appointments SET start_day = start_day + 0.5 WHERE id = 'S3'");
    Raw.Exec("UPDATE appointments SET end_day = 4000000 WHERE id = 'S6'");
  }
  const fs::path Plain = FDir / "plain.db";
  fs::copy_file(DbPath(), Plain);
  // The copy has the same rows without the two indexes, which makes its loads the reference. Both
  // files are then opened read-only, because a writing store would add the missing indexes with
  // its first change.
  TRawDb(Plain.string()).Exec("DROP INDEX appointments_by_day; DROP INDEX appointments_unusual");
  TSqliteStoreOptions ReadOnly;
  ReadOnly.ReadOnly = true;
  TSqliteStore Indexed(DbPath(), ReadOnly);
  TSqliteStore Unindexed(Plain.string(), ReadOnly);
  ASSERT_TRUE(Indexed.DayIndexed());
  ASSERT_FALSE(Unindexed.DayIndexed());
  const auto Ids = [](const std::vector<TStoredAppt>& L, const std::vector<TStoreProblem>& P) {
    std::vector<std::string> R;
    for (const TStoredAppt& A : L) R.push_back(A.ID);
    for (const TStoreProblem& Q : P) R.push_back("problem " + Q.ID);
    return R;
  };
  int Met = 0;
  for (int D = Day - 700; D <= Day + 700; D += 7) {
    for (const char* Name : {"Room", "VAN"}) {
      std::vector<TStoreProblem> PI, PU;
      const auto FromIndex = Indexed.LoadAppts(Name, D, PI);
      const auto FromPlain = Unindexed.LoadAppts(Name, D, PU);
      // Compared without sorting, so the indexed load must give the same order as the plain one,
      // and the same problems too.
      ASSERT_EQ(Ids(FromIndex, PI), Ids(FromPlain, PU)) << Name << " " << D;
      std::vector<std::string> Want;
      for (std::size_t I = 0; I < All.size(); ++I) {
        const TStoredAppt& A = All[I];
        const bool Odd = A.ID == "S0" || A.ID == "S3" || A.ID == "S6";
        // The rule in its plainest form: the name matches without regard to case and the day lies
        // within the span, both ends included. It is computed from the generated list and not from
        // either store, so an error common to both loads would still show.
        if (!Odd && SameText(A.Schedules[0], Name) && A.StartDay <= D && D <= A.EndDay)
          Want.push_back(A.ID);
      }
      std::vector<std::string> Got;
      for (const TStoredAppt& A : FromIndex) Got.push_back(A.ID);
      std::sort(Want.begin(), Want.end());
      std::sort(Got.begin(), Got.end());
      ASSERT_EQ(Got, Want) << Name << " " << D;
      Met += static_cast<int>(Got.size());
    }
  }
  // Guards against an empty success: if the queries matched next to nothing, the comparisons above
  // would agree without proving anything.
  EXPECT_GT(Met, 1000);
}

// A file of the version before the day index is read as it is, and gets the index with its
// first write.
TEST_F(StoreTest, AFileWithoutTheDayIndexGetsItWithTheFirstWrite) {
  {
    TSqliteStore Store(DbPath());
    Store.SaveAppt(Appt("A", {"Room"}, Day, Day + 1));
  }
  // Drops the day indexes and the series index to imitate a file written before they existed,
  // while the tables and the layout number stay current.
  TRawDb(DbPath()).Exec(
      "DROP INDEX appointments_by_day; DROP INDEX appointments_unusual; DROP INDEX appointments_series_reach");
  const std::string Before = Bytes(DbPath());
  {
    TSqliteStore Store(DbPath());
    // Opening only notes that the index is absent; the load must then find the second day of the
    // appointment without it and leave the file untouched.
    EXPECT_FALSE(Store.DayIndexed());
    std::vector<TStoreProblem> P;
    EXPECT_EQ(Store.LoadAppts("room", Day + 1, P).size(), 1u);
  }
  EXPECT_EQ(Bytes(DbPath()), Before);
  TSqliteStore Store(DbPath());
  Store.SaveAppt(Appt("B", {"Room"}, Day, Day));
  EXPECT_TRUE(Store.DayIndexed());
  std::vector<TStoreProblem> P;
  EXPECT_EQ(Store.LoadAppts("room", Day, P).size(), 2u);
  EXPECT_EQ(TRawDb(DbPath()).Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                 "('appointments_by_day', 'appointments_unusual', 'appointments_series_reach')"),
            3);
  // The index is no new layout: the version stays what it was.
  EXPECT_EQ(TRawDb(DbPath()).Int("PRAGMA user_version"), TSqliteStore::SchemaVersion);
}

// ---- the layout of the earlier scheduler ----------------------------------------------------

TEST_F(StoreTest, AnEarlierSchedulersFileIsReadAsItIsAndMigratedByTheFirstWrite) {
  const std::string Path = File("demo.db");
  {
    TRawDb Demo(Path);
    // Van 1 is deliberately missing from schedule_names. Before migration the store lists only the
    // two names recorded there; migration also collects names found on appointments alone, so Van
    // 1 then appears last and shown.
    Demo.Exec(Version1Layout);
    // As the earlier scheduler stored them: names in schedule_names, one appointment
    // shared by two of them, one resource that only an appointment names.
    Demo.Exec("INSERT INTO appointments VALUES ('W1', 'W1', 46000, 0.375, 46000, 0.4375,"
              " 'Planning', 12345, 536870912, 1, 15, 3);"
              "INSERT INTO appointments VALUES ('W2', 'W2', 46001, 0.5, 46002, 0.25,"
              " 'Two days', 536870912, 536870912, 0, 0, 0);"
              "INSERT INTO appointment_schedules VALUES ('W1', 0, 'Room A', 'ROOM A');"
              "INSERT INTO appointment_schedules VALUES ('W1', 1, 'Dr. Berger', 'DR. BERGER');"
              "INSERT INTO appointment_schedules VALUES ('W2', 0, 'Van 1', 'VAN 1');"
              "INSERT INTO schedule_names VALUES ('DR. BERGER', 'Dr. Berger', 1);"
              "INSERT INTO schedule_names VALUES ('ROOM A', 'Room A', 2);"
              "INSERT INTO store_meta VALUES ('seeded', '2025-12-09');");
  }
  const std::string Before = Bytes(Path);
  {
    TSqliteStore Store(Path);
    EXPECT_EQ(Store.FileSchemaVersion(), 1);
    EXPECT_TRUE(Store.Seeded());
    EXPECT_EQ(Store.Resources(),
              (std::vector<TStoredResource>{{"Dr. Berger", true}, {"Room A", true}}));
    std::vector<TStoreProblem> P;
    const auto Found = Store.LoadAppts("room a", 46000, P);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].ID, "W1");
    EXPECT_EQ(Found[0].Schedules, (std::vector<std::string>{"Room A", "Dr. Berger"}));
    EXPECT_EQ(Found[0].StartTime, 0.375);
    EXPECT_EQ(Found[0].Color, 12345);
    EXPECT_TRUE(Found[0].AlarmEnabled);
    EXPECT_EQ(Found[0].AlarmAdvance, 15);
    EXPECT_EQ(Found[0].Data, 3);
  }
  EXPECT_EQ(Bytes(Path), Before) << "reading an earlier file changed it";

  {
    TSqliteStore Store(Path);
    Store.SetResourceShown("Room A", false);  // the first change migrates
    EXPECT_EQ(Store.FileSchemaVersion(), TSqliteStore::SchemaVersion);
    EXPECT_EQ(Store.Resources(), (std::vector<TStoredResource>{
                                     {"Dr. Berger", true}, {"Room A", false}, {"Van 1", true}}));
  }
  TRawDb Raw(Path);
  EXPECT_EQ(Raw.Int("PRAGMA user_version"), TSqliteStore::SchemaVersion);
  EXPECT_EQ(Raw.Int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'schedule_names'"), 0);
  TSqliteStore Store(Path);
  EXPECT_EQ(Store.FileSchemaVersion(), TSqliteStore::SchemaVersion);
  EXPECT_EQ(Store.ApptCount(), 2);
  std::vector<TStoreProblem> P;
  // W2 runs from noon on 46001 to 6:00 on 46002 (0.5 and 0.25 of a day), so a load for 46002 finds
  // it only if migration also carried over its last day.
  EXPECT_EQ(Store.LoadAppts("Van 1", 46002, P).size(), 1u);
}

TEST_F(StoreTest, AFileWithoutTheCalendarsDataKeepsEveryRowFloatingAndUnrepeated) {
  const std::string Path = File("v2.db");
  {
    TRawDb Demo(Path);
    Demo.Exec(Version2Layout);
    Demo.Exec("INSERT INTO appointments VALUES ('W1', 'W1', 46000, 0.375, 46001, 0.4375,"
              " 'Planning', 12345, 536870912, 1, 15, 3);"
              "INSERT INTO appointment_schedules VALUES ('W1', 0, 'Room A', 'ROOM A');"
              "INSERT INTO resources VALUES ('ROOM A', 'Room A', 1, 0);");
  }
  // The calendar's fields are left at their defaults on purpose: comparing whole values then shows
  // that an old row reads as having no zone, no rule and no series, both before and after
  // migration.
  TStoredAppt Want;
  Want.ID = "W1";
  Want.Schedules = {"Room A"};
  Want.StartDay = 46000;
  Want.StartTime = 0.375;
  Want.EndDay = 46001;
  Want.EndTime = 0.4375;
  Want.Description = "Planning";
  Want.Color = 12345;
  Want.BarColor = 536870912;
  Want.AlarmEnabled = true;
  Want.AlarmAdvance = 15;
  Want.Data = 3;
  const std::string Before = Bytes(Path);
  {
    TSqliteStore Store(Path);
    EXPECT_EQ(Store.FileSchemaVersion(), 2);
    std::vector<TStoreProblem> P;
    const auto Found = Store.LoadAppts("Room A", 46001, P);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0], Want);
  }
  EXPECT_EQ(Bytes(Path), Before) << "reading an earlier file changed it";
  {
    TSqliteStore Store(Path);
    Store.SaveAppt(Appt("New", {"Room B"}, Day, Day));  // the first change migrates
    EXPECT_EQ(Store.FileSchemaVersion(), TSqliteStore::SchemaVersion);
  }
  TSqliteStore Store(Path);
  EXPECT_EQ(Store.FileSchemaVersion(), TSqliteStore::SchemaVersion);
  TStoredAppt Back;
  ASSERT_TRUE(Store.LoadAppt("w1", Back));
  EXPECT_EQ(Back, Want);
  // Room A was stored with shown = 0 and must stay hidden through the migration; Room B joins
  // through the appointment that triggered it.
  EXPECT_EQ(Store.Resources(), (std::vector<TStoredResource>{{"Room A", false}, {"Room B", true}}));
  TRawDb Raw(Path);
  // The old layout had no span column, so migration has to fill it in: an appointment that does
  // not repeat gets its own end day.
  EXPECT_EQ(Raw.Int("SELECT span_end_day FROM appointments WHERE id = 'W1'"), 46001);
}

TEST_F(StoreTest, AMigrationThatCannotBeWrittenLeavesTheEarlierLayout) {
  const std::string Path = File("demo.db");
  TRawDb(Path).Exec(Version1Layout);
  TSqliteStoreOptions Options;
  Options.BusyTimeoutMs = 50;
  TSqliteStore Store(Path, Options);
  TRawDb Other(Path);
  // The store opened before this lock was taken. An immediate transaction keeps out other writers
  // but not readers, so the store can still read the old layout while its migration fails.
  Other.Exec("BEGIN IMMEDIATE");  // another program is writing
  EXPECT_THROW(Store.SaveAppt(Appt("A", {"Room"}, Day, Day)), EStoreError);
  // The failed migration must leave both the file and the open store at layout 1. If the store
  // already believed in the new layout, the read on the next line would look for tables that do
  // not exist. After the rollback the same object migrates and saves.
  EXPECT_EQ(Store.FileSchemaVersion(), 1);
  EXPECT_TRUE(Store.Resources().empty());  // still read from the earlier layout
  Other.Exec("ROLLBACK");
  Store.SaveAppt(Appt("A", {"Room"}, Day, Day));
  EXPECT_EQ(Store.FileSchemaVersion(), TSqliteStore::SchemaVersion);
  EXPECT_EQ(Store.Resources(), (std::vector<TStoredResource>{{"Room", true}}));
}

// A change the lock keeps out is kept by the caller and tried again on its timer: those
// tries must not each stop the caller's thread for the whole wait again.
TEST_F(StoreTest, WritesLockedOutWaitBrieflyUntilOneGetsThrough) {
  const std::string Path = File("locked.db");
  TSqliteStoreOptions Options;
  // Two waits far apart make the switch visible: the first write to fail waits up to 400 ms, the
  // following ones only 20 ms, and a write that succeeds restores 400.
  Options.BusyTimeoutMs = 400;
  Options.LockedOutBusyTimeoutMs = 20;
  TSqliteStore Store(Path, Options);
  EXPECT_EQ(Store.BusyTimeoutNowMs(), 400);
  TRawDb Other(Path);
  Other.Exec("BEGIN IMMEDIATE");
  EXPECT_THROW(Store.SaveAppt(Appt("A", {"Room"}, Day, Day)), EStoreError);
  EXPECT_EQ(Store.BusyTimeoutNowMs(), 20);
  EXPECT_THROW(Store.DeleteAppt("A"), EStoreError);
  EXPECT_EQ(Store.BusyTimeoutNowMs(), 20);
  Other.Exec("ROLLBACK");
  Store.SaveAppt(Appt("A", {"Room"}, Day, Day));
  EXPECT_EQ(Store.BusyTimeoutNowMs(), 400);  // the next lock is waited for as before
  TStoredAppt Back;
  EXPECT_TRUE(Store.LoadAppt("A", Back));
}

// ---- where the store lives --------------------------------------------------------------

TEST_F(StoreTest, TheUsersStoreLivesInTheirDataFolder) {
  const char* OldXdg = std::getenv("XDG_DATA_HOME");
  // The values are copied into strings before any setenv call, since changing the environment can
  // invalidate the pointers getenv returned. Both variables belong to the whole process, so they
  // are put back for the tests that follow.
  const std::string SavedXdg = OldXdg ? OldXdg : "";
  const std::string Home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/data/of/user", 1);
  EXPECT_EQ(DefaultStorePath(), "/data/of/user/kirva-scheduler/scheduler.db");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the rules ask
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(DefaultStorePath(), "/home/u/.local/share/kirva-scheduler/scheduler.db");
  // With neither variable set there is no folder to derive, and the function must throw rather
  // than fall back to a path relative to the working directory.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_THROW(DefaultStorePath(), EStoreError);
  if (!Home.empty()) setenv("HOME", Home.c_str(), 1);
  if (OldXdg) setenv("XDG_DATA_HOME", SavedXdg.c_str(), 1);

  // The store named by "sqlite:" or by its file name alone is the same.
  const auto Store = OpenSchedulerStore("sqlite:" + DbPath());
  EXPECT_EQ(Store->Location(), DbPath());
  EXPECT_TRUE(fs::exists(DbPath()));
}

}  // namespace
}  // namespace kirva
