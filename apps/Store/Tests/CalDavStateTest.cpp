// What the store keeps of its links to calendar servers.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "apps/Store/SqliteStore.h"

using namespace kirva;

namespace {

// Gives each test a directory named by process and test, so tests running at once do not share a
// database. Path() stays the same within a test, which lets several stores open one file in turn
// or together.
class CalDavState : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() /
          ("kirva-caldav-state-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory of this name, and its rows would upset the
    // counts.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Path() const { return (Dir / "s.db").string(); }

  // Sets just the identifying fields; the sync token, failures and retry time keep their defaults,
  // as for a link that has not synced yet.
  static TCalDavLink Link(const std::string& Resource, const std::string& Url) {
    TCalDavLink L;
    L.Resource = Resource;
    L.Url = Url;
    L.User = "desk";
    return L;
  }

  std::filesystem::path Dir;
};

}  // namespace

// One WriteCalDav call carries an appointment, an item, a queue entry, a conflict and the link's
// state. A second store on the same file then has to read them all back, which shows that they
// reached the file and not just the first store's memory.
TEST_F(CalDavState, KeepsLinksItemsQueueAndConflictsAndEndsThemWithTheLink) {
  TSqliteStore Store(Path());
  Store.SetCalDavLink(Link("Room 1", "https://dav.example/cal/room1/"));
  TCalDavWrite W;
  TStoredAppt A;
  A.ID = "a";
  A.Schedules = {"Room 1"};
  A.StartDay = A.EndDay = 46000;
  A.StartTime = 0.25;
  A.EndTime = 0.5;
  W.Appts.Save.push_back(A);
  W.SaveItems.push_back({"Room 1", "a", "a", "https://dav.example/cal/room1/a.ics", "\"1\"", "h1"});
  W.Enqueue.push_back({"Room 1", "b", true, "https://dav.example/cal/room1/b.ics", "\"2\""});
  W.AddConflicts.push_back({"Room 1", "a", "a", false, "BEGIN:VCALENDAR...", "kept"});
  // Starts from the link as stored, so that the later comparison of whole links differs from the
  // first save just in the three fields set here.
  TCalDavLink State = Store.CalDavLinks().at(0);
  State.SyncToken = "tok";
  State.Failures = 2;
  State.RetryAtMs = 1234;
  W.Links.push_back(State);
  Store.WriteCalDav(W);

  TSqliteStore Again(Path());
  // An assertion that stops the test, because the next line indexes the first link.
  ASSERT_EQ(Again.CalDavLinks().size(), 1u);
  EXPECT_EQ(Again.CalDavLinks()[0], State);
  EXPECT_EQ(Again.CalDavItems("room 1"), W.SaveItems);  // names without regard to case
  EXPECT_EQ(Again.CalDavQueue("Room 1"), W.Enqueue);
  EXPECT_EQ(Again.CalDavConflicts(""), W.AddConflicts);
  EXPECT_EQ(Again.ApptCount(), 1);

  // Linking the resource again to the same collection keeps what was synced; to another
  // one starts from nothing.
  Again.SetCalDavLink(Link("Room 1", "https://dav.example/cal/room1/"));
  EXPECT_EQ(Again.CalDavItems("Room 1").size(), 1u);
  EXPECT_EQ(Again.CalDavLinks()[0].SyncToken, "tok");
  Again.SetCalDavLink(Link("Room 1", "https://dav.example/cal/other/"));
  EXPECT_TRUE(Again.CalDavItems("Room 1").empty());
  EXPECT_TRUE(Again.CalDavQueue("Room 1").empty());
  EXPECT_EQ(Again.CalDavLinks()[0].SyncToken, "");

  EXPECT_TRUE(Again.RemoveCalDavLink("ROOM 1"));
  // The link went with the call before, which matched it in another case, so there is nothing left
  // to remove.
  EXPECT_FALSE(Again.RemoveCalDavLink("Room 1"));
  EXPECT_TRUE(Again.CalDavLinks().empty());
  EXPECT_EQ(Again.ApptCount(), 1);  // the local copy stays
}

// The appointment is acceptable in both writes and just the item beside it is bad. A count of 0
// after each throw therefore shows that the write is kept or dropped as a whole.
TEST_F(CalDavState, AWriteOfUnknownResourceOrBadTextChangesNothing) {
  TSqliteStore Store(Path());
  Store.SetCalDavLink(Link("Room 1", "https://dav.example/cal/"));
  TCalDavWrite W;
  TStoredAppt A;
  A.ID = "a";
  A.Schedules = {"Room 1"};
  A.StartDay = A.EndDay = 46000;
  W.Appts.Save.push_back(A);
  W.SaveItems.push_back({"Room 9", "a", "a", "https://dav.example/cal/a.ics", "", ""});  // no such link
  EXPECT_THROW(Store.WriteCalDav(W), EStoreError);
  EXPECT_EQ(Store.ApptCount(), 0);
  // The resource is linked this time, which leaves the byte 0xFF, not valid anywhere in UTF-8, as
  // the reason to refuse. The appointment is still in W from the first attempt.
  W.SaveItems = {{"Room 1", "a", "a", "https://dav.example/cal/a.ics", std::string("\"\xff\""), ""}};
  EXPECT_THROW(Store.WriteCalDav(W), EStoreRejected);
  EXPECT_EQ(Store.ApptCount(), 0);
}

TEST_F(CalDavState, AnEarlierLayoutIsReadAsItIsAndGetsTheTablesWithTheFirstWrite) {
  {
    // The block closes this store before the file is changed through sqlite3 directly.
    TSqliteStore Made(Path());
    TStoredAppt A;
    A.ID = "old";
    A.Schedules = {"Room 1"};
    A.StartDay = A.EndDay = 46000;
    Made.SaveAppt(A);
  }
  // The same file as the layout before the links made it.
  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &Db), SQLITE_OK);
  // Dropping the four tables and setting user_version to 4 go together: the number alone would
  // claim a layout that the tables contradict.
  ASSERT_EQ(sqlite3_exec(Db, "DROP TABLE caldav_conflicts; DROP TABLE caldav_queue; DROP TABLE caldav_items;"
                             " DROP TABLE caldav_links; PRAGMA user_version = 4;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(Db);
  {
    TSqliteStoreOptions ReadOnly;
    ReadOnly.ReadOnly = true;
    TSqliteStore Old(Path(), ReadOnly);
    EXPECT_EQ(Old.FileSchemaVersion(), 4);
    // The link tables do not exist here, so these reads must answer with empty lists instead of
    // failing on a missing table.
    EXPECT_TRUE(Old.CalDavLinks().empty());
    EXPECT_TRUE(Old.CalDavItems("Room 1").empty());
    EXPECT_THROW(Old.SetCalDavLink(Link("Room 1", "https://dav.example/cal/")), EStoreError);
  }
  TSqliteStore Store(Path());
  // Opening for writing leaves the layout alone; the version moves from 4 to 5 with SetCalDavLink
  // below.
  EXPECT_EQ(Store.FileSchemaVersion(), 4);
  Store.SetCalDavLink(Link("Room 1", "https://dav.example/cal/"));
  EXPECT_EQ(Store.FileSchemaVersion(), 5);
  EXPECT_EQ(Store.CalDavLinks().size(), 1u);
  // The appointment saved before the tables were dropped has to survive the upgrade.
  EXPECT_EQ(Store.ApptCount(), 1);
}
