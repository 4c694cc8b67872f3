#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreSearch.h"
#include "apps/Store/StoreSeries.h"
#include "apps/Store/Tests/SearchCases.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;
using searchtest::Appt;
using searchtest::Found;
using searchtest::TIDs;

TEST(SearchWords, FoldCaseAndAccentsAndSplitAtAnythingButLettersAndDigits) {
  struct TCase {
    const char* Text;
    const char* Words;
  };
  const TCase Cases[] = {
      {"Dr. Müller-Lüdenscheidt", "dr muller ludenscheidt"},
      {"STRASSE Straße", "strasse"},  // one word once; ß folds to ss
      {"Œuvre Łódź Øre þing", "oeuvre lodz ore thing"},
      {"Ｆｕｌｌ width №5", "full width no5"},  // compatibility forms
      {"Ελλάδα Москва", "ελλαδα москва"},       // other scripts fold too
      {"room 12b, 10:30", "room 12b 10 30"},
      {"tab\there\nnext", "tab here next"},
      {"e\xCC\x81t\xC3\xA9", "ete"},  // a combining accent and a precomposed one alike
      {"", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(SearchWords(C.Text), C.Words) << C.Text;
  // A very long word is kept by its beginning; its prefixes still find it.
  const std::string Long(300, 'x');
  EXPECT_EQ(SearchWords(Long).size(), 64u);
  EXPECT_TRUE(SearchMatches(SearchQueryWords(Long), SearchWords(Long + " y")));
}

TEST(SearchWords, EveryQueryWordMustBeginAWord) {
  const std::string Words = SearchWords("Team meeting Room B");
  struct TCase {
    const char* Query;
    bool Match;
  };
  const TCase Cases[] = {{"meet", true},     {"TEAM ROOM", true}, {"b", true},     {"eam", false},
                         {"meetings", false}, {"room c", false},  {"", false},     {"!!", false}};
  for (const TCase& C : Cases) EXPECT_EQ(SearchMatches(SearchQueryWords(C.Query), Words), C.Match) << C.Query;
}

TEST(SearchWords, QueriesOfTheStoresTakeWordsAsTheyAre) {
  EXPECT_EQ(Fts5Query({"a\"b", "c"}), "\"a\"\"b\"* \"c\"*");
  EXPECT_EQ(TsQuery({"it's", "c"}), "'it''s':* & 'c':*");
}

class SqliteSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-search-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path() const { return (FDir / "store.db").string(); }
  void Raw(const std::string& Sql) {
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &Db), SQLITE_OK);
    char* Error = nullptr;
    EXPECT_EQ(sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error), SQLITE_OK) << (Error ? Error : "");
    sqlite3_free(Error);
    sqlite3_close(Db);
  }
  std::string Bytes() const {
    std::ifstream In(Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  fs::path FDir;
};

TEST_F(SqliteSearchTest, TheIndexFollowsEveryWrite) {
  TSqliteStore Store(Path());
  searchtest::SearchFollowsEveryWrite(Store);
  // Another program deleting a row takes its words out of the index too.
  Raw("DELETE FROM appointment_schedules WHERE appt_key = 'D'; DELETE FROM appointments WHERE id_key = 'D'");
  EXPECT_EQ(Found(Store, "delivery"), TIDs{});
  Raw("INSERT INTO appointment_words (appointment_words) VALUES ('integrity-check')");
}

TEST_F(SqliteSearchTest, ResourcesKeepTheirColour) {
  TSqliteStore Store(Path());
  searchtest::ResourcesKeepTheirColour(Store);
}

TEST_F(SqliteSearchTest, AVacuumKeepsTheIndexOnItsRows) {
  {
    TSqliteStore Store(Path());
    for (int I = 0; I < 50; ++I) Store.SaveAppt(Appt("X" + std::to_string(I), {"Room"}, 46000 + I, "Filler"));
    Store.SaveAppt(Appt("Z", {"Room"}, 46100, "Needle"));
    for (int I = 0; I < 50; I += 2) Store.DeleteAppt("X" + std::to_string(I));
  }
  Raw("VACUUM");
  TSqliteStore Store(Path());
  EXPECT_EQ(Found(Store, "needle"), TIDs{"Z"});
  EXPECT_EQ(Found(Store, "fill").size(), 25u);
}

// A store of the layout before the search: read as it is (the search reads it through),
// then indexed whole by the first write, in the same transaction.
TEST_F(SqliteSearchTest, AnOlderStoreIsSearchedAsItIsAndIndexedWholeByItsFirstWrite) {
  {
    TSqliteStore Store(Path());
    Store.SaveAppt(Appt("Old1", {"Room A"}, 46000, "Röntgen"));
    Store.SaveAppt(Appt("Old2", {"Dr. Berger"}, 46001, "Follow-up"));
    TStoredAppt S = Appt("Old3", {"Room A"}, 46002, "Weekly review");
    S.RRule = "FREQ=WEEKLY";
    Store.SaveAppt(S);
  }
  // What layout 3 was: no colours, no words.
  Raw("DROP TRIGGER appointments_words_gone; DROP TABLE appointment_words; DROP TABLE appointment_search;"
      "ALTER TABLE resources DROP COLUMN color; PRAGMA user_version = 3;");
  const std::string Before = Bytes();
  {
    TSqliteStore Store(Path());
    EXPECT_EQ(Store.FileSchemaVersion(), 3);
    EXPECT_EQ(Found(Store, "rontgen"), TIDs{"Old1"});
    EXPECT_EQ(Found(Store, "berg follow"), TIDs{"Old2"});
    EXPECT_EQ(Store.Resources()[0].Color, 0x20000000);
  }
  EXPECT_EQ(Bytes(), Before) << "reading an older store changed it";
  {
    // A first write that fails leaves the older layout as it was.
    TSqliteStore Store(Path());
    EXPECT_THROW(Store.SetResourceColor(std::string(300, 'n'), 0), EStoreRejected);
    EXPECT_EQ(Store.FileSchemaVersion(), 3);
  }
  TSqliteStore Store(Path());
  Store.SaveAppt(Appt("New", {"Room B"}, 46003, "Röntgen again"));
  EXPECT_EQ(Store.FileSchemaVersion(), TSqliteStore::SchemaVersion);
  EXPECT_EQ(Found(Store, "ront"), (TIDs{"Old1", "New"}));
  EXPECT_EQ(Found(Store, "weekly"), TIDs{"Old3"});
  EXPECT_EQ(Found(Store, "dr"), TIDs{"Old2"});
  TSqliteStore Again(Path());
  EXPECT_EQ(Found(Again, "room"), (TIDs{"Old1", "Old3", "New"}));
}

// The list a search shows: by date, a series once at its next occurrence from today (or
// its last one when it has ended), a changed occurrence of it not again.
TEST_F(SqliteSearchTest, TheListShowsASeriesOnceAtItsNextOccurrence) {
  TSqliteStore Store(Path());
  const std::int64_t Today = 46100;
  TStoredAppt Daily = Appt("S", {"Gym", "Coach"}, Today - 10, "Yoga");
  Daily.RRule = "FREQ=DAILY";
  Store.SaveAppt(Daily);
  const std::string TodayID = IcalDateTime(MomentOf(Today, 9.0 / 24), false);
  TStoredAppt Moved = Appt(OccurrenceID("S", TodayID), {"Gym", "Coach"}, Today, "Yoga");
  Moved.StartTime = 7.0 / 24;  // today's moved to 07:00-08:00
  Moved.EndTime = 8.0 / 24;
  Moved.SeriesID = "S";
  Moved.RecurrenceID = TodayID;
  Store.SaveAppt(Moved);
  TStoredAppt Ended = Appt("E", {"Gym"}, Today - 40, "Yoga retreat");
  Ended.RRule = "FREQ=DAILY;COUNT=3";
  Store.SaveAppt(Ended);
  Store.SaveAppt(Appt("P", {"Gym"}, Today - 5, "Yoga mats delivery"));

  std::vector<TStoreProblem> Problems;
  const TSearchResult R = SearchAppointments(Store, "yoga", 0, static_cast<double>(Today), TTimeZone::Utc(), Problems);
  ASSERT_EQ(R.Hits.size(), 3u);
  EXPECT_EQ(R.Hits[0].Row.ID, "E");  // ended: its last occurrence
  EXPECT_EQ(DayOf(R.Hits[0].Start), Today - 38);
  EXPECT_EQ(R.Hits[1].Row.ID, "P");
  EXPECT_EQ(R.Hits[2].Row.ID, "S");  // once, at today's occurrence as it was moved
  EXPECT_TRUE(R.Hits[2].Series);
  EXPECT_EQ(R.Hits[2].Occurrence.ID, Moved.ID);
  EXPECT_EQ(SearchLines(R.Hits[2]),
            (std::vector<std::string>{"2026-03-19 07:00-08:00\tCoach\tYoga", "2026-03-19 07:00-08:00\tGym\tYoga"}));
  EXPECT_TRUE(Problems.empty());
}

}  // namespace
}  // namespace kirva
