// The shared store against a private PostgreSQL server: desks that see each other's
// changes, conflicts between them, a server restarted under them, and the store's schema.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "Framework/Forms.h"
#include "apps/Store/OpenStore.h"
#include "apps/Store/Tests/PgTestDesk.h"
#include "apps/Store/Tests/PgTestServer.h"
#include "apps/Store/Tests/PgTestSuite.h"
#include "apps/Store/Tests/SearchCases.h"

namespace kirva {
namespace {

using pgtest::TDesk;
using pgtest::WaitUntil;

constexpr int Day = 46000;

class PgStoreTest : public pgtest::TPgSuite {
protected:
  void SetUp() override { StartTestDatabase("t_", FUri, &FDb); }
  void TearDown() override { HeadlessClock().Reset(); }

  std::unique_ptr<TDesk> Desk() { return std::make_unique<TDesk>(FUri); }
  std::string Sql(const std::string& Text) { return Server->Admin_(FDb, Text); }
  static TKIRVAAppt* NewAppt(TDesk& D, const std::string& ID, const std::string& Room, int On,
                             const std::string& Text, int Hour = 9) {
    TKIRVAAppt* A = D.Server->dbNewAppt(ID);
    A->SetStartEnd(On, EncodeTime(Hour, 0, 0, 0), On, EncodeTime(Hour + 1, 0, 0, 0));
    A->SetDescription(Text);
    A->AddSchedule(Room);  // posts
    return A;
  }

  std::string FDb, FUri;
};

// Ends a fault after at most Ms of real time whatever the test does meanwhile, so that a
// desk that blocks on it makes the test fail instead of hang. Fired() tells whether the
// time ran out before Release.
class TWatchdog {
public:
  TWatchdog(int Ms, std::function<void()> Then)
      : FThread([this, Ms, Then = std::move(Then)] {
          std::unique_lock<std::mutex> L(FMutex);
          if (!FWake.wait_for(L, std::chrono::milliseconds(Ms), [this] { return FStop; })) {
            FFired = true;
            Then();
          }
        }) {}
  ~TWatchdog() { Release(); }
  void Release() {
    {
      std::lock_guard<std::mutex> L(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
  }
  bool Fired() const { return FFired; }

private:
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  std::atomic<bool> FFired{false};
  std::thread FThread;
};

// A connection of a role with no rights on the desks' schema.
struct TOtherRole {
  explicit TOtherRole(const std::string& Info) : Conn(PQconnectdb(Info.c_str())) {
    PQsetNoticeProcessor(Conn, [](void*, const char*) {}, nullptr);
  }
  ~TOtherRole() { PQfinish(Conn); }
  // The first value, or the error's text.
  std::string Exec(const std::string& Sql) {
    PGresult* R = PQexec(Conn, Sql.c_str());
    std::string V = PQresultStatus(R) == PGRES_TUPLES_OK && PQntuples(R) ? PQgetvalue(R, 0, 0)
                    : PQresultStatus(R) == PGRES_COMMAND_OK || PQresultStatus(R) == PGRES_TUPLES_OK
                        ? ""
                        : "error: " + std::string(PQerrorMessage(Conn));
    PQclear(R);
    return V;
  }
  int Heard() {
    PQconsumeInput(Conn);
    int N = 0;
    while (PGnotify* M = PQnotifies(Conn)) {
      ++N;
      PQfreemem(M);
    }
    return N;
  }
  PGconn* Conn;
};

TEST_F(PgStoreTest, DesksSeeEachOthersPostsAndDeletesWithinASecond) {
  auto A = Desk(), B = Desk();
  for (TDesk* D : {A.get(), B.get()}) {
    D->Show("Room 1", Day);
    D->Show("Room 1", Day + 1);
  }
  const int Before = B->View->Refreshes;
  NewAppt(*A, "V1", "Room 1", Day, "Check-up");
  ASSERT_TRUE(WaitUntil([&] { return B->Shown("Room 1", Day).size() == 1; }));
  EXPECT_EQ(B->Shown("Room 1", Day)[0], std::make_pair(std::string("V1"), std::string("Check-up")));
  EXPECT_GT(B->View->Refreshes, Before);  // the view repainted through the server
  EXPECT_FALSE(B->Server->FindAppt("V1")->Modified());

  // A new text, then another day: the appointment follows on the other desk.
  TKIRVAAppt* V = A->Server->FindAppt("V1");
  V->SetDescription("Check-up, room 2");
  V->Post();
  ASSERT_TRUE(WaitUntil([&] { return B->Server->FindAppt("V1")->Description() == "Check-up, room 2"; }));
  V->SetStartEnd(Day + 1, EncodeTime(14, 0, 0, 0), Day + 1, EncodeTime(15, 0, 0, 0));
  V->Post();
  ASSERT_TRUE(WaitUntil([&] { return B->Shown("Room 1", Day + 1).size() == 1; }));
  EXPECT_TRUE(B->Shown("Room 1", Day).empty());

  // A desk's own announcements change nothing there: A's appointment is the one it posted.
  EXPECT_EQ(A->Server->ApptCount(), 1);

  // B deletes it; A's schedules let it go.
  const int ARefreshes = A->View->Refreshes;
  B->Server->FindAppt("V1")->Delete();
  ASSERT_TRUE(WaitUntil([&] { return A->Shown("Room 1", Day + 1).empty(); }));
  EXPECT_GT(A->View->Refreshes, ARefreshes);
  EXPECT_EQ(A->Store->ApptCount(), 0);

  // One that lands on a day nobody shows is not loaded anywhere.
  NewAppt(*A, "Far", "Room 1", Day + 30, "Later");
  pgtest::Settle(200);
  EXPECT_EQ(B->Server->FindAppt("Far"), nullptr);
  EXPECT_TRUE(A->Errors.empty()) << A->Errors[0];
  EXPECT_TRUE(B->Errors.empty()) << B->Errors[0];
}

// Values that would change a statement or an announcement if they were spliced into text.
// A resource's rule against overlaps set on one desk holds on every desk.
TEST_F(PgStoreTest, TheOverlapRuleOfAResourceHoldsOnEveryDesk) {
  auto A = Desk();
  auto B = Desk();
  EXPECT_FALSE(B->Store->ForbidsOverlaps("Room 1"));
  A->Store->SetForbidsOverlaps("Room 1", true);
  A->Store->SetForbidsOverlaps("Room 1", true);  // again: still one rule
  EXPECT_TRUE(B->Store->ForbidsOverlaps("room 1"));
  B->Store->SetForbidsOverlaps("Room 1", false);
  EXPECT_FALSE(A->Store->ForbidsOverlaps("Room 1"));
}

// What follows the store (a desk's reminders) hears of another desk's change when it arrives,
// even one of a day the desk does not show, and of its own writes.
TEST_F(PgStoreTest, ADeskHearsThatTheStoreChangedOnArrival) {
  auto A = Desk(), B = Desk();
  int AHeard = 0, BHeard = 0;
  A->Adapter->OnStoreChanged = [&] { ++AHeard; };
  B->Adapter->OnStoreChanged = [&] { ++BHeard; };
  B->Show("Room 1", Day);
  NewAppt(*A, "Far", "Room 1", Day + 30, "Later");
  EXPECT_GE(AHeard, 1);
  ASSERT_TRUE(WaitUntil([&] { return BHeard >= 1; })) << "the other desk did not hear";
  A->Adapter->OnStoreChanged = nullptr;
  B->Adapter->OnStoreChanged = nullptr;
}

// How far ahead reminders must look: the largest advance of an alarm that is on.
TEST_F(PgStoreTest, TheLargestAdvanceOfAnAlarmThatIsOnIsKnown) {
  auto A = Desk();
  EXPECT_EQ(A->Store->MaxAlarmAdvance(), 0);
  TStoredAppt Row;
  Row.Schedules = {"Room 1"};
  Row.StartDay = Row.EndDay = Day;
  Row.EndTime = EncodeTime(10, 0, 0, 0);
  for (const auto& [ID, On, Advance] : {std::tuple{"a", true, 30}, {"b", false, 90000}, {"c", true, 20000}}) {
    Row.ID = ID;
    Row.AlarmEnabled = On;
    Row.AlarmAdvance = Advance;
    A->Store->SaveAppt(Row);
  }
  EXPECT_EQ(A->Store->MaxAlarmAdvance(), 20000);
}

TEST_F(PgStoreTest, HostileTextIsStoredAndAnnouncedAsItIs) {
  auto A = Desk(), B = Desk();
  const std::string Room = "Room 'B'\t\\n; DROP TABLE appointments; --";
  const std::string Other = "Zimmer \"Ä\"\nzwei";
  A->Show(Room, Day);
  B->Show(Room, Day);
  B->Show(Other, Day);
  TKIRVAAppt* X = A->Server->dbNewAppt("x'); DELETE FROM appointments; --");
  X->SetStartEnd(Day, EncodeTime(8, 0, 0, 0), Day, EncodeTime(8, 30, 0, 0));
  X->SetDescription("O'Brien \\ 100% \t tab $1 \xE2\x82\xAC");
  X->AddSchedule(Room);
  X->AddSchedule(Other);
  ASSERT_TRUE(WaitUntil([&] { return B->Shown(Other, Day).size() == 1; }));
  TStoredAppt Stored;
  ASSERT_TRUE(B->Store->LoadAppt(X->ID(), Stored));
  // Stored as instants of the zone it was made in: shown there, it is what A made.
  TStoredAppt Shown = ShownIn(Stored, A->Adapter->DisplayZone());
  EXPECT_EQ(Shown.TZID, A->Adapter->DisplayZone().Name());
  Shown.TZID.clear();
  EXPECT_TRUE(Shown.SameContent(TStoredAppt::FromAppt(*X)))
      << Stored.Description << " / " << Stored.Schedules.size();
  EXPECT_EQ(B->Shown(Room, Day).size(), 1u);
  EXPECT_EQ(B->Server->FindAppt(X->ID())->Description(), X->Description());
  EXPECT_EQ(Sql("SELECT count(*) FROM kirva_desk.appointments"), "1");
}

TEST_F(PgStoreTest, TheSecondOfTwoEditsFailsNamesWhatChangedKeepsItAndShowsTheNewer) {
  auto A = Desk(), B = Desk();
  A->Show("Room", Day);
  NewAppt(*A, "X", "Room", Day, "Original");
  B->Show("Room", Day);
  ASSERT_EQ(B->Shown("Room", Day).size(), 1u);

  // Both change it; A posts first, B before it heard of A's change.
  TKIRVAAppt* AX = A->Server->FindAppt("X");
  AX->SetDescription("A's text");
  AX->SetStartEnd(Day, EncodeTime(10, 0, 0, 0), Day, EncodeTime(11, 0, 0, 0));
  AX->Post();
  TKIRVAAppt* BX = B->Server->FindAppt("X");
  BX->SetDescription("B's text");
  BX->Post();

  ASSERT_EQ(B->Errors.size(), 1u);
  const std::string& M = B->Errors[0];
  EXPECT_NE(M.find("appointment \"X\" was changed on another desk"), std::string::npos) << M;
  EXPECT_NE(M.find("start, end and description differ"), std::string::npos) << M;
  EXPECT_EQ(M.find(Server->Password()), std::string::npos);
  ASSERT_EQ(B->Adapter->Conflicts().size(), 1u);
  EXPECT_EQ(B->Adapter->Conflicts()[0].Mine.Description, "B's text");
  EXPECT_EQ(B->Adapter->PendingCount(), 0);  // no blind retry

  ASSERT_TRUE(WaitUntil([&] { return BX->Description() == "A's text"; }));
  EXPECT_EQ(BX->StartTime(), EncodeTime(10, 0, 0, 0));
  EXPECT_FALSE(BX->Modified());
  EXPECT_EQ(Sql("SELECT description FROM kirva_desk.appointments"), "A's text");

  // The user keeps theirs after all: written over the newer one, and A sees it.
  ASSERT_TRUE(B->Adapter->ReapplyConflict("x"));
  EXPECT_TRUE(B->Adapter->Conflicts().empty());
  EXPECT_EQ(BX->Description(), "B's text");
  EXPECT_EQ(BX->StartTime(), EncodeTime(9, 0, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return AX->Description() == "B's text"; }));
  EXPECT_EQ(Sql("SELECT description FROM kirva_desk.appointments"), "B's text");
  EXPECT_TRUE(A->Errors.empty());
}

TEST_F(PgStoreTest, DeletingAndSavingAcrossAnotherDesksChangeAreConflictsToo) {
  auto A = Desk(), B = Desk();
  A->Show("Room", Day);
  NewAppt(*A, "Edited", "Room", Day, "Original", 9);
  NewAppt(*A, "Gone", "Room", Day, "Original", 12);
  B->Show("Room", Day);
  ASSERT_EQ(B->Shown("Room", Day).size(), 2u);

  // A changes one and deletes the other; B, not yet told, deletes the first and edits
  // the second.
  A->Server->FindAppt("Edited")->SetDescription("Moved to 3 pm");
  A->Server->FindAppt("Edited")->Post();
  A->Server->FindAppt("Gone")->Delete();
  B->Server->FindAppt("Edited")->Delete();
  TKIRVAAppt* BGone = B->Server->FindAppt("Gone");
  BGone->SetDescription("Typed on B");
  BGone->Post();

  ASSERT_EQ(B->Errors.size(), 2u);
  EXPECT_NE(B->Errors[0].find("appointment \"Edited\" was changed on another desk meanwhile (now "
                              "\"Moved to 3 pm\""),
            std::string::npos)
      << B->Errors[0];
  EXPECT_NE(B->Errors[0].find("it is not deleted"), std::string::npos);
  EXPECT_NE(B->Errors[1].find("appointment \"Gone\" was deleted on another desk"), std::string::npos)
      << B->Errors[1];
  ASSERT_EQ(B->Adapter->Conflicts().size(), 2u);
  EXPECT_TRUE(B->Adapter->Conflicts()[0].Deleted);
  EXPECT_EQ(B->Adapter->Conflicts()[1].Mine.Description, "Typed on B");

  // The newer state shows: the changed one is back, the deleted one gone.
  ASSERT_TRUE(WaitUntil([&] {
    return B->Shown("Room", Day) ==
           std::vector<std::pair<std::string, std::string>>{{"Edited", "Moved to 3 pm"}};
  }));
  EXPECT_EQ(Sql("SELECT string_agg(id, ',') FROM kirva_desk.appointments"), "Edited");
  B->Adapter->DismissConflict("Gone");
  EXPECT_EQ(B->Adapter->Conflicts().size(), 1u);
}

TEST_F(PgStoreTest, AnUnsavedEditOutlivesAnotherDesksChangeAndMeetsItWhenPosted) {
  auto A = Desk(), B = Desk();
  A->Show("Room", Day);
  NewAppt(*A, "U", "Room", Day, "Original");
  B->Show("Room", Day);
  TKIRVAAppt* BU = B->Server->FindAppt("U");
  BU->SetDescription("B typing");  // modified, not posted
  A->Server->FindAppt("U")->SetDescription("A's change");
  A->Server->FindAppt("U")->Post();
  pgtest::Settle(200);
  EXPECT_EQ(BU->Description(), "B typing");
  EXPECT_TRUE(BU->Modified());
  BU->Post();
  ASSERT_EQ(B->Adapter->Conflicts().size(), 1u);
  EXPECT_EQ(B->Adapter->Conflicts()[0].Mine.Description, "B typing");
  ASSERT_TRUE(WaitUntil([&] { return BU->Description() == "A's change"; }));
}

// A newer row read for another schedule is not the one the desk shows: a write builds on
// what is shown, so the edit below must not pass over A's change unseen.
TEST_F(PgStoreTest, AWriteBuildsOnTheVersionShownNotOnTheLastOneRead) {
  auto A = Desk(), B = Desk();
  A->Show("Room", Day);
  TKIRVAAppt* AX = NewAppt(*A, "S", "Room", Day, "Original");
  AX->AddSchedule("Hall");
  B->Show("Room", Day);
  AX->SetDescription("A's change");
  AX->Post();
  B->Show("Hall", Day);  // reads A's row; B's appointment stays as it was shown
  TKIRVAAppt* BX = B->Server->FindAppt("S");
  EXPECT_EQ(BX->Description(), "Original");
  BX->SetAlarmEnabled(true);
  BX->Post();
  ASSERT_EQ(B->Adapter->Conflicts().size(), 1u);
  EXPECT_NE(B->Errors[0].find("(description and alarm differ"), std::string::npos) << B->Errors[0];
  EXPECT_EQ(Sql("SELECT description || ' ' || alarm_enabled FROM kirva_desk.appointments"),
            "A's change false");
}

TEST_F(PgStoreTest, ADroppedConnectionIsReportedOnceKeepsTheChangesAndComesBack) {
  auto A = Desk(), B = Desk();
  A->Show("Room", Day);
  NewAppt(*A, "K", "Room", Day, "Before");
  NewAppt(*A, "Z", "Room", Day, "Z stored", 12);
  B->Show("Room", Day);
  TKIRVAAppt* BZ = B->Server->FindAppt("Z");
  BZ->SetDescription("B's unsaved");
  const std::string Lost = "connection to postgresql://kirva_desk@127.0.0.1:" +
                           std::to_string(Server->Port()) + "/" + FDb +
                           " lost; changes are kept and will be written when it is back";

  Server->Stop();
  // B hears it on its socket, with nothing written.
  ASSERT_TRUE(WaitUntil([&] { return !B->Adapter->Connected(); }, 3000));
  EXPECT_EQ(B->Errors, std::vector<std::string>{Lost});
  // A finds out when it writes; the second change adds no message.
  TKIRVAAppt* K = A->Server->FindAppt("K");
  K->SetDescription("Offline 1");
  K->Post();
  NewAppt(*A, "New", "Room", Day, "Offline 2", 15);
  EXPECT_EQ(A->Errors, std::vector<std::string>{Lost});
  EXPECT_EQ(A->Adapter->PendingCount(), 2);
  HeadlessClock().ProcessMessages();
  EXPECT_TRUE(K->Modified());  // shown as unsaved

  // The attempts wait longer each time, up to half a minute.
  std::vector<unsigned> Delays;
  for (int I = 0; I < 8; ++I) {
    Delays.push_back(A->Adapter->ReconnectDelayMs());
    HeadlessClock().Advance(A->Adapter->ReconnectDelayMs());
  }
  EXPECT_EQ(Delays, (std::vector<unsigned>{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000}));
  EXPECT_FALSE(A->Adapter->Connected());

  Server->Start();
  for (int I = 0; I < 4 && !(A->Adapter->Connected() && B->Adapter->Connected()); ++I)
    HeadlessClock().Advance(30000);
  ASSERT_TRUE(A->Adapter->Connected());
  ASSERT_TRUE(B->Adapter->Connected());
  EXPECT_EQ(A->Adapter->PendingCount(), 0);
  EXPECT_EQ(A->Count("restored"), 1);
  EXPECT_EQ(A->Count("lost"), 1);
  EXPECT_EQ(Sql("SELECT string_agg(id || '=' || description, ',' ORDER BY id)"
                " FROM kirva_desk.appointments"),
            "K=Offline 1,New=Offline 2,Z=Z stored");
  ASSERT_TRUE(WaitUntil([&] {
    return B->Shown("Room", Day) == std::vector<std::pair<std::string, std::string>>{
                                        {"K", "Offline 1"}, {"New", "Offline 2"}, {"Z", "B's unsaved"}};
  }));
  // B's unsaved text survived the reload and is still to be saved.
  EXPECT_TRUE(BZ->Modified());
  // And the live announcements work again.
  NewAppt(*A, "After", "Room", Day, "Back", 17);
  ASSERT_TRUE(WaitUntil([&] { return B->Server->FindAppt("After") != nullptr; }));
}

TEST_F(PgStoreTest, TheSchemaIsMadeOnceAndCheckedBeforeAnythingIsWritten) {
  {
    TPgStore First(FUri);
    EXPECT_TRUE(First.Created());
    EXPECT_EQ(First.Schema(), "kirva_desk");
    EXPECT_EQ(First.Location().find(Server->Password()), std::string::npos);
    EXPECT_EQ(First.Location(), "postgresql://kirva_desk@127.0.0.1:" + std::to_string(Server->Port()) +
                                    "/" + FDb);
    TPgStore Second(FUri);
    EXPECT_FALSE(Second.Created());
    EXPECT_TRUE(Second.Seed({{"Room", true}, {"Hidden", false}}, {}));
    EXPECT_FALSE(First.Seed({{"Other", true}}, {}));
    EXPECT_EQ(First.Resources(), (std::vector<TStoredResource>{{"Room", true}, {"Hidden", false}}));
  }
  EXPECT_EQ(Sql("SELECT value FROM kirva_desk.store_meta WHERE key = 'schema_version'"),
            std::to_string(TPgStore::SchemaVersion));
  // The store's role is no more than the owner of its schema.
  EXPECT_EQ(Sql("SELECT rolsuper OR rolcreatedb OR rolcreaterole FROM pg_roles"
                " WHERE rolname = 'kirva_desk'"),
            "f");

  Sql("UPDATE kirva_desk.store_meta SET value = '7' WHERE key = 'schema_version'");
  try {
    TPgStore Newer(FUri);
    FAIL() << "a newer layout was opened";
  } catch (const EStoreError& E) {
    EXPECT_NE(std::string(E.what()).find("was written by a newer version of the scheduler (layout 7"),
              std::string::npos)
        << E.what();
  }
  EXPECT_EQ(Sql("SELECT value FROM kirva_desk.store_meta WHERE key = 'schema_version'"), "7");
}

// The first layout, as the scheduler made it before the calendar's data, with a row of it:
// read as it is by a desk that may not change it, brought up to date by the first that may.
TEST_F(PgStoreTest, AnEarlierLayoutIsReadAsItIsOrBroughtUpToDateWithEveryRow) {
  Sql("SET ROLE kirva_desk;"
      "CREATE TABLE kirva_desk.appointments (id_key text PRIMARY KEY, id text NOT NULL,"
      " start_day bigint NOT NULL, start_time double precision NOT NULL, end_day bigint NOT NULL,"
      " end_time double precision NOT NULL, description text NOT NULL DEFAULT '',"
      " color bigint NOT NULL, bar_color bigint NOT NULL,"
      " alarm_enabled boolean NOT NULL DEFAULT false, alarm_advance integer NOT NULL DEFAULT 0,"
      " data integer NOT NULL DEFAULT 0, version bigint NOT NULL DEFAULT 1);"
      "CREATE TABLE kirva_desk.appointment_schedules (appt_key text NOT NULL REFERENCES"
      " kirva_desk.appointments(id_key) ON DELETE CASCADE, position integer NOT NULL,"
      " name text NOT NULL, name_key text NOT NULL, PRIMARY KEY (appt_key, name_key));"
      "CREATE TABLE kirva_desk.resources (name_key text PRIMARY KEY, name text NOT NULL,"
      " position integer NOT NULL, shown boolean NOT NULL DEFAULT true);"
      "CREATE TABLE kirva_desk.store_meta (key text PRIMARY KEY, value text NOT NULL);"
      "INSERT INTO kirva_desk.store_meta VALUES ('schema_version', '1');"
      "INSERT INTO kirva_desk.appointments VALUES ('W1', 'W1', 46000, 0.375, 46001, 0.4375,"
      " 'Planning', 12345, 536870912, true, 15, 3, 4);"
      "INSERT INTO kirva_desk.appointment_schedules VALUES ('W1', 0, 'Room A', 'ROOM A');"
      "INSERT INTO kirva_desk.resources VALUES ('ROOM A', 'Room A', 1, true);");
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
  Want.Version = 4;
  {
    TPgStoreOptions ReadOnly;
    ReadOnly.ReadOnly = true;
    TPgStore Store(FUri, ReadOnly);
    EXPECT_EQ(Store.FileSchemaVersion(), 1);
    std::vector<TStoreProblem> P;
    auto Found = Store.LoadSpan("room a", 46000, 46002, P);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0], Want);
    EXPECT_TRUE(Store.LoadOverrides("W1").empty());
    EXPECT_EQ(Sql("SELECT value FROM kirva_desk.store_meta WHERE key = 'schema_version'"), "1");
  }
  TPgStore Store(FUri);
  EXPECT_EQ(Store.FileSchemaVersion(), TPgStore::SchemaVersion);
  EXPECT_EQ(Sql("SELECT value FROM kirva_desk.store_meta WHERE key = 'schema_version'"),
            std::to_string(TPgStore::SchemaVersion));
  TStoredAppt Back;
  ASSERT_TRUE(Store.LoadAppt("W1", Back));
  EXPECT_EQ(Back, Want);
  EXPECT_EQ(Sql("SELECT span_end_day FROM kirva_desk.appointments WHERE id = 'W1'"), "46001");

  TStoredAppt Series = Want;
  Series.ID = "S1";
  Series.TZID = "Europe/Berlin";
  Series.RRule = "FREQ=DAILY;COUNT=4";
  Series.ExDates = "20251210T083000Z";
  Series.Extra = "X-ONE:1";
  Series.Version = 0;
  Store.SaveAppt(Series);
  ASSERT_TRUE(Store.LoadAppt("S1", Back));
  Series.Version = 1;
  EXPECT_EQ(Back, Series);

  // The next desk finds it up to date.
  TPgStore Later(FUri);
  EXPECT_EQ(Later.FileSchemaVersion(), TPgStore::SchemaVersion);
  EXPECT_TRUE(Later.CalDavLinks().empty());
}

// The links to calendar servers on a shared store: kept for every desk, written with the
// appointments in one transaction, and synced by one desk at a time.
TEST_F(PgStoreTest, CalendarLinksAreSharedAndOneDeskAtATimeHoldsTheSyncLease) {
  TPgStore A(FUri), B(FUri);
  TCalDavLink L;
  L.Resource = "Room 1";
  L.Url = "https://dav.example/cal/room1/";
  L.User = "desk";
  A.SetCalDavLink(L);
  ASSERT_EQ(B.CalDavLinks().size(), 1u);
  EXPECT_EQ(B.CalDavLinks()[0].Url, L.Url);

  TCalDavWrite W;
  TStoredAppt Appt;
  Appt.ID = "from-server";
  Appt.Schedules = {"Room 1"};
  Appt.StartDay = Appt.EndDay = Day;
  Appt.StartTime = 0.375;
  Appt.EndTime = 0.4375;
  Appt.Description = "Planning";
  W.Appts.Save.push_back(Appt);
  W.SaveItems.push_back({"Room 1", "from-server", "from-server", L.Url + "from-server.ics", "\"1\"", "h"});
  W.Enqueue.push_back({"Room 1", "x", true, L.Url + "x.ics", "\"9\""});
  W.AddConflicts.push_back({"Room 1", "y", "y", false, "BEGIN:VCALENDAR", "kept"});
  TCalDavLink State = A.CalDavLinks()[0];
  State.SyncToken = "token-1";
  W.Links.push_back(State);
  A.WriteCalDav(W);
  EXPECT_EQ(B.CalDavItems("room 1"), W.SaveItems);
  EXPECT_EQ(B.CalDavQueue("Room 1"), W.Enqueue);
  EXPECT_EQ(B.CalDavConflicts(""), W.AddConflicts);
  EXPECT_EQ(B.CalDavLinks()[0].SyncToken, "token-1");
  TStoredAppt Back;
  ASSERT_TRUE(B.LoadAppt("from-server", Back));
  EXPECT_EQ(Back.Description, "Planning");

  // A write that names a link no desk made is refused whole.
  TCalDavWrite Bad;
  Appt.ID = "never";
  Bad.Appts.Save.push_back(Appt);
  Bad.SaveItems.push_back({"Nowhere", "never", "never", L.Url + "n.ics", "", ""});
  EXPECT_THROW(A.WriteCalDav(Bad), EStoreError);
  EXPECT_FALSE(B.LoadAppt("never", Back));

  const std::int64_t Now = 1767225600000;
  EXPECT_TRUE(A.TakeCalDavLease("Room 1", Now, 60000));
  EXPECT_FALSE(B.TakeCalDavLease("Room 1", Now + 1000, 60000));
  EXPECT_TRUE(A.TakeCalDavLease("Room 1", Now + 2000, 60000));  // the holder renews it
  EXPECT_TRUE(B.TakeCalDavLease("Room 1", Now + 62001, 60000));  // run out
  B.EndCalDavLease("Room 1");
  EXPECT_TRUE(A.TakeCalDavLease("Room 1", Now + 62002, 60000));

  EXPECT_TRUE(B.RemoveCalDavLink("Room 1"));
  EXPECT_TRUE(A.CalDavItems("Room 1").empty());
  EXPECT_TRUE(A.LoadAppt("from-server", Back));  // the local copy stays
}

// A series written at once, one occurrence moved, then the whole series removed: every
// desk showing its days follows; a batch built on what another desk changed meanwhile is
// refused whole.
TEST_F(PgStoreTest, SeriesAndTheirOccurrencesReachEveryDesk) {
  auto A = Desk(), B = Desk();
  for (TDesk* D : {A.get(), B.get()}) {
    ASSERT_TRUE(D->Adapter->SetDisplayZone("Europe/Berlin"));
    for (int I = 0; I < 3; ++I) D->Show("Room", Day + I);
  }
  TStoredAppt S;
  S.ID = "Series";
  S.Schedules = {"Room"};
  S.Description = "Daily";
  S.TZID = "Europe/Berlin";
  S.RRule = "FREQ=DAILY;COUNT=5";
  S.StartDay = S.EndDay = Day;
  S.StartTime = EncodeTime(8, 0, 0, 0);  // UTC: 09:00 in Berlin in winter
  S.EndTime = EncodeTime(9, 0, 0, 0);
  TStoreBatch Batch;
  Batch.Save = {S};
  A->Store->Write(Batch);
  A->Server->dbRefreshAll();  // the writer's own view reads it again, as after an import
  ASSERT_TRUE(WaitUntil([&] { return B->Shown("Room", Day + 1).size() == 1; }));
  EXPECT_EQ(B->Shown("Room", Day + 2)[0].first, OccurrenceID("Series", "20251211T080000Z"));

  // A moves the second one: an override, which B shows in its place.
  TKIRVAAppt* Second = A->Server->FindAppt(OccurrenceID("Series", "20251210T080000Z"));
  ASSERT_NE(Second, nullptr);
  Second->SetDescription("Daily, later");
  Second->SetStartEnd(Day + 1, EncodeTime(11, 0, 0, 0), Day + 1, EncodeTime(12, 0, 0, 0));
  A->Server->dbPostAppt(Second);
  ASSERT_TRUE(WaitUntil([&] {
    const auto Shown = B->Shown("Room", Day + 1);
    return Shown.size() == 1 && Shown[0].second == "Daily, later";
  }));
  EXPECT_EQ(B->Server->FindAppt(OccurrenceID("Series", "20251210T080000Z"))->StartTime(), EncodeTime(11, 0, 0, 0));

  // B builds on the series as it read it; A changes it meanwhile: B's batch is refused whole.
  TStoredAppt Stale;
  ASSERT_TRUE(B->Store->LoadAppt("Series", Stale));
  B->Store->Adopt(Stale);
  TStoredAppt Newer = Stale;
  Newer.Description = "A's text";
  A->Store->SaveAppt(Newer);
  TStoreBatch Late;
  Stale.Description = "B's text";
  Late.Save = {Stale};
  Late.Delete = {OccurrenceID("Series", "20251210T080000Z")};
  EXPECT_THROW(B->Store->Write(Late), EStoreConflict);
  EXPECT_EQ(A->Store->LoadOverrides("Series").size(), 1u);

  // A deletes all of it.
  A->Adapter->OnSeriesScope = [](const TKIRVAAppt&, bool) { return TStoreAdapter::ssAll; };
  A->Server->dbDeleteAppt(A->Server->FindAppt(OccurrenceID("Series", "20251211T080000Z")));
  ASSERT_TRUE(WaitUntil([&] {
    return B->Shown("Room", Day).empty() && B->Shown("Room", Day + 1).empty() && B->Shown("Room", Day + 2).empty();
  }));
  EXPECT_EQ(Sql("SELECT count(*) FROM kirva_desk.appointments"), "0");
  EXPECT_TRUE(A->Errors.empty()) << A->Errors[0];
}

TEST_F(PgStoreTest, StoresThatCannotBeUsedSayWhyWithoutThePassword) {
  struct TCase {
    std::string Uri;
    std::string Expected;
  };
  const std::string Port = std::to_string(Server->Port());
  const std::string NoSchema = Server->MakeDatabase(FDb + "_bare", false);
  const TCase Cases[] = {
      {"postgresql://kirva_desk:wrong-secret@127.0.0.1:" + Port + "/" + FDb,
       "password authentication failed"},
      {"postgresql://kirva_desk:" + Server->Password() + "@127.0.0.1:" + Port + "/nosuchdb",
       "cannot be reached"},
      {NoSchema, "cannot be opened: the login role may not make tables in \"public\", the first "
                 "schema of its search path"},
      {"postgresql://kirva_desk:" + Server->Password() + "@127.0.0.1:" + Port + "/" + FDb +
           "?sslmode=bogus",
       "sslmode"},
  };
  for (const TCase& C : Cases) {
    try {
      auto Store = OpenSchedulerStore(C.Uri);
      ADD_FAILURE() << C.Uri << " opened";
    } catch (const EStoreError& E) {
      const std::string M = E.what();
      EXPECT_NE(M.find(C.Expected), std::string::npos) << M;
      EXPECT_EQ(M.find(Server->Password()), std::string::npos) << M;
      EXPECT_EQ(M.find("wrong-secret"), std::string::npos) << M;
    }
  }
}


// The server stops answering (every process of it stopped) for several seconds: no desk
// waits for it, the pause is said only once it has lasted, the changes made meanwhile are
// kept (a deletion among them outlasting the cache's delay stays a deletion), and all of it
// is written when the server answers again.
TEST_F(PgStoreTest, AServerThatStopsAnsweringHoldsUpNoDeskAndCatchesUpAfterwards) {
  auto A = Desk(), B = Desk();
  A->Show("Room", Day);
  NewAppt(*A, "K", "Room", Day, "Before");
  NewAppt(*A, "X", "Room", Day, "To be deleted", 12);
  B->Show("Room", Day);
  ASSERT_TRUE(WaitUntil([&] { return B->Shown("Room", Day).size() == 2; }));

  Server->Pause();
  TWatchdog Dog(8000, [] { Server->Resume(); });
  TKIRVAAppt* K = A->Server->FindAppt("K");
  K->SetDescription("Typed while it hung");
  K->Post();
  EXPECT_FALSE(A->Adapter->Connected());
  TKIRVAAppt* X = A->Server->FindAppt("X");
  X->SetDescription("Edited first");
  X->Post();
  X->Delete();
  NewAppt(*A, "N", "Room", Day, "Made while it hung", 15);
  A->Show("Room", Day + 1);  // loads nothing for now, and does not wait
  EXPECT_EQ(A->Adapter->PendingCount(), 3);
  HeadlessClock().ProcessMessages();
  EXPECT_TRUE(K->Modified());
  HeadlessClock().Advance(TStoreAdapter::NotAnsweringMs - 100);
  EXPECT_TRUE(A->Errors.empty()) << A->Errors[0];
  HeadlessClock().Advance(200);
  ASSERT_EQ(A->Errors.size(), 1u);
  EXPECT_NE(A->Errors[0].find("is not answering; changes are kept"), std::string::npos) << A->Errors[0];
  EXPECT_EQ(A->Errors[0].find(Server->Password()), std::string::npos);
  // The cache frees the deleted one, still marked modified by its edit.
  A->View->ReleaseSchedule("Room", Day + 1);
  HeadlessClock().Advance(65000);
  EXPECT_EQ(A->Server->FindAppt("X"), nullptr);
  EXPECT_FALSE(Dog.Fired()) << "a desk waited for the stopped server";
  Dog.Release();
  Server->Resume();

  ASSERT_TRUE(WaitUntil([&] {
    if (!A->Adapter->Connected()) HeadlessClock().Advance(A->Adapter->ReconnectDelayMs());
    return A->Adapter->Connected() && A->Adapter->PendingCount() == 0;
  }, 20000));
  EXPECT_EQ(A->Count("restored"), 1);
  EXPECT_EQ(Sql("SELECT string_agg(id || '=' || description, ',' ORDER BY id)"
                " FROM kirva_desk.appointments"),
            "K=Typed while it hung,N=Made while it hung");
  EXPECT_FALSE(K->Modified());
  ASSERT_TRUE(WaitUntil([&] {
    if (!B->Adapter->Connected()) HeadlessClock().Advance(B->Adapter->ReconnectDelayMs());
    return B->Shown("Room", Day) == std::vector<std::pair<std::string, std::string>>{
                                        {"K", "Typed while it hung"}, {"N", "Made while it hung"}};
  }, 10000));
}

// Another program's role in the same database: it may hold any advisory lock and listen on
// any channel it can name, but it cannot stall a desk's first opening or seeding, and it
// hears nothing of the desks' writes.
TEST_F(PgStoreTest, ARoleWithoutRightsOnTheSchemaCanNeitherStallTheDesksNorHearThem) {
  TOtherRole Other(Server->OtherInfo(FDb));
  ASSERT_EQ(PQstatus(Other.Conn), CONNECTION_OK) << PQerrorMessage(Other.Conn);
  ASSERT_EQ(Other.Exec("SELECT pg_advisory_lock(1263687233)::text"), "");
  EXPECT_EQ(Other.Exec("LISTEN kirva_scheduler"), "");
  {
    TWatchdog Dog(8000, [&] { PQclear(PQexec(Other.Conn, "SELECT pg_advisory_unlock_all()")); });
    TPgStore First(FUri);
    EXPECT_TRUE(First.Created());
    EXPECT_TRUE(First.Seed({{"Room", true}}, {}));
    EXPECT_FALSE(Dog.Fired()) << "opening or seeding waited for another role's lock";
  }
  auto A = Desk(), B = Desk();
  EXPECT_NE(A->Store->Channel(), "kirva_scheduler");
  EXPECT_EQ(A->Store->Channel(), B->Store->Channel());
  A->Show("Room", Day);
  B->Show("Room", Day);
  NewAppt(*A, "Secret", "Room", Day, "Patient name");
  ASSERT_TRUE(WaitUntil([&] { return B->Shown("Room", Day).size() == 1; }));
  EXPECT_EQ(Other.Heard(), 0);
  // The secret the channel is named after is not the other role's to read.
  EXPECT_NE(Other.Exec("SELECT value FROM kirva_desk.store_meta WHERE key = 'channel'")
                .find("permission denied"),
            std::string::npos);
  // Another database's store has a channel of its own.
  const std::string Elsewhere = Server->MakeDatabase(FDb + "_2");
  TPgStore Third(Elsewhere);
  EXPECT_NE(Third.Channel(), A->Store->Channel());
}

// Rights revoked under the desks: one message naming the write and the server's reason,
// however many changes meet it; a value the database refuses for good holds back none of
// them; once the rights are back, the retry timer writes the rest.
TEST_F(PgStoreTest, RevokedRightsAreSaidOnceAndARefusedValueHoldsBackNothing) {
  auto A = Desk();
  A->Show("Room", Day);
  NewAppt(*A, "First", "Room", Day, "Stored");
  Sql("ALTER TABLE kirva_desk.appointments ADD CONSTRAINT no_poison CHECK (description <> 'poison')");
  Sql("REVOKE INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA kirva_desk FROM kirva_desk");
  for (int I = 0; I < 40; ++I)
    NewAppt(*A, "R" + std::to_string(I), "Room", Day, "Change " + std::to_string(I), 8 + I % 10);
  ASSERT_EQ(A->Errors.size(), 1u) << A->Errors[1];
  const std::string& M = A->Errors[0];
  EXPECT_NE(M.find("appointment \"R0\" cannot be written: permission denied for table appointments"),
            std::string::npos)
      << M;
  EXPECT_EQ(M.find("cannot be read"), std::string::npos) << M;
  EXPECT_EQ(M.find('\n'), std::string::npos);
  EXPECT_EQ(A->Adapter->PendingCount(), 40);
  for (int I = 0; I < 3; ++I) HeadlessClock().Advance(A->Adapter->RetryDelayMs());
  EXPECT_EQ(A->Errors.size(), 1u);

  Sql("GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA kirva_desk TO kirva_desk");
  NewAppt(*A, "Poison", "Room", Day, "poison");
  EXPECT_EQ(A->Adapter->PendingCount(), 0);
  EXPECT_EQ(Sql("SELECT count(*) FROM kirva_desk.appointments"), "41");
  ASSERT_EQ(A->Errors.size(), 2u);
  EXPECT_NE(A->Errors[1].find("appointment \"Poison\" cannot be written"), std::string::npos)
      << A->Errors[1];
  EXPECT_NE(A->Errors[1].find("no_poison"), std::string::npos) << A->Errors[1];

  // Text no store takes is refused before it reaches the server.
  TKIRVAAppt* Bad = A->Server->dbNewAppt("Bad");
  Bad->SetStartEnd(Day, EncodeTime(9, 0, 0, 0), Day, EncodeTime(10, 0, 0, 0));
  Bad->AddSchedule(std::string(1 << 20, 'r'));
  EXPECT_NE(A->Errors.back().find("longer than 255 characters"), std::string::npos) << A->Errors.back();
  EXPECT_LT(A->Errors.back().size(), 400u);
  EXPECT_EQ(A->Adapter->PendingCount(), 0);
}

// A schema whose tables are not the scheduler's is named in words, never with the
// server's raw text.
TEST_F(PgStoreTest, ASchemaOfAnotherShapeIsRefusedInWords) {
  const struct {
    const char* Sql;
    const char* Expected;
  } Cases[] = {
      {"ALTER TABLE kirva_desk.appointments ALTER COLUMN start_day TYPE text",
       "table \"appointments\" has the column \"start_day\" of type text, not bigint"},
      {"ALTER TABLE kirva_desk.store_meta DROP COLUMN value",
       "table \"store_meta\" lacks the column \"value\""},
      {"SET ROLE kirva_desk; DROP TABLE kirva_desk.store_meta;"
       " CREATE TABLE kirva_desk.store_meta (key integer, value integer)",
       "table \"store_meta\" has the column \"key\" of type integer, not text"},
      {"UPDATE kirva_desk.store_meta SET value = 'two' WHERE key = 'schema_version'",
       "its layout version \"two\" is not a version number"},
      {"UPDATE kirva_desk.store_meta SET value = '99999999999999999999999' WHERE key = 'schema_version'",
       "its layout version \"99999999999999999999…\" is not a version number"},
      {"DELETE FROM kirva_desk.store_meta WHERE key = 'schema_version'", "holds no layout version"},
  };
  int N = 0;
  for (const auto& C : Cases) {
    const std::string Db = FDb.substr(0, 40) + "_" + std::to_string(N++);
    const std::string Uri = Server->MakeDatabase(Db);
    { TPgStore Make(Uri); }
    Server->Admin_(Db, C.Sql);
    try {
      TPgStore Store(Uri);
      ADD_FAILURE() << C.Sql << ": opened";
    } catch (const EStoreError& E) {
      const std::string M = E.what();
      EXPECT_NE(M.find(C.Expected), std::string::npos) << M;
      EXPECT_EQ(M.find("ERROR"), std::string::npos) << M;
      EXPECT_EQ(M.find("does not exist"), std::string::npos) << M;
    }
  }
}

// A failed attempt to connect again says why, once for each reason.
TEST_F(PgStoreTest, FailedReconnectionsSayWhyOnce) {
  auto A = Desk();
  A->Show("Room", Day);
  Server->Stop();
  NewAppt(*A, "K", "Room", Day, "Offline");
  for (int I = 0; I < 5; ++I) HeadlessClock().Advance(A->Adapter->ReconnectDelayMs());
  EXPECT_EQ(A->Count("cannot be made yet: "), 1) << A->Errors.back();
  EXPECT_NE(A->Errors.back().find("refused"), std::string::npos) << A->Errors.back();
  Server->Start();
  for (int I = 0; I < 3 && !A->Adapter->Connected(); ++I)
    HeadlessClock().Advance(A->Adapter->ReconnectDelayMs());
  EXPECT_TRUE(A->Adapter->Connected());
  EXPECT_EQ(A->Adapter->PendingCount(), 0);
}

// ---- search and the resources' colours ----------------------------------------------------

TEST_F(PgStoreTest, TheWordsIndexFollowsEveryWriteByTheRuleSQLiteKeeps) {
  TPgStore Store(FUri);
  searchtest::SearchFollowsEveryWrite(Store);
  // Another desk's writes are found at once: the index is the database's.
  TPgStore Other(FUri);
  Other.SaveAppt(searchtest::Appt("Far", {"Annex"}, 46050, "Café crème"));
  EXPECT_EQ(searchtest::Found(Store, "CAFE CREM"), searchtest::TIDs{"Far"});
  // The index serves the query (the planner told to leave the table alone).
  const std::string Plan = Sql(
      "SET enable_seqscan = off; EXPLAIN (FORMAT JSON) SELECT id FROM kirva_desk.appointments a WHERE"
      " pg_catalog.array_to_tsvector(pg_catalog.string_to_array(a.search_words, ' ')) @@ 'caf:*'::tsquery");
  EXPECT_NE(Plan.find("appointments_words"), std::string::npos) << Plan;
  EXPECT_NE(Sql("SELECT indexdef FROM pg_indexes WHERE indexname = 'appointments_words'").find("gin"),
            std::string::npos);
}

TEST_F(PgStoreTest, ResourcesKeepTheirColourOnEveryDesk) {
  TPgStore Store(FUri);
  searchtest::ResourcesKeepTheirColour(Store);
  TPgStore Other(FUri);
  EXPECT_EQ(Other.Resources(), Store.Resources());
}

TEST_F(PgStoreTest, AnOlderSchemaIsSearchedAsItIsAndIndexedWholeWhenBroughtUpToDate) {
  {
    TPgStore Store(FUri);
    Store.SaveAppt(searchtest::Appt("Old1", {"Room A"}, 46000, "Röntgen"));
    Store.SaveAppt(searchtest::Appt("Old2", {"Dr. Berger"}, 46001, "Follow-up"));
    Store.SetResourceColor("Room A", 0x123456);
  }
  // What layout 3 was: no colours, no words.
  Sql("DROP INDEX kirva_desk.appointments_words;"
      "ALTER TABLE kirva_desk.appointments DROP COLUMN search_words;"
      "ALTER TABLE kirva_desk.resources DROP COLUMN color;"
      "DROP TABLE kirva_desk.caldav_conflicts, kirva_desk.caldav_queue, kirva_desk.caldav_items,"
      " kirva_desk.caldav_links;"
      "UPDATE kirva_desk.store_meta SET value = '3' WHERE key = 'schema_version'");
  {
    TPgStoreOptions ReadOnly;
    ReadOnly.ReadOnly = true;
    TPgStore Store(FUri, ReadOnly);
    EXPECT_EQ(Store.FileSchemaVersion(), 3);
    EXPECT_EQ(searchtest::Found(Store, "ront"), searchtest::TIDs{"Old1"});
    EXPECT_EQ(Store.Resources()[0].Color, 0x20000000);
    EXPECT_EQ(Sql("SELECT value FROM kirva_desk.store_meta WHERE key = 'schema_version'"), "3");
  }
  TPgStore Store(FUri);
  EXPECT_EQ(Store.FileSchemaVersion(), TPgStore::SchemaVersion);
  EXPECT_EQ(Sql("SELECT search_words FROM kirva_desk.appointments WHERE id = 'Old2'"), "follow up dr berger");
  EXPECT_EQ(searchtest::Found(Store, "berg"), searchtest::TIDs{"Old2"});
  EXPECT_EQ(searchtest::Found(Store, "room röntgen"), searchtest::TIDs{"Old1"});
  EXPECT_EQ(Store.Resources()[0].Color, 0x20000000);
  EXPECT_NE(Sql("SELECT indexname FROM pg_indexes WHERE indexname = 'appointments_words'"), "");
}

}  // namespace
}  // namespace kirva
