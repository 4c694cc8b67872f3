/*
 * Tests the scheduler's store on real SQLite files, first by direct calls and then through a
 * server's events. The direct tests save rows built by Appt and read them back, often through a
 * second store on the same path, so that the file and not memory is what is checked. The server
 * tests attach a store to a TKIRVAServer, let a client retrieve schedules, and compare the
 * server's appointments with the stored rows. Teardown order matters there: client, server and
 * store are released before the folder is removed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Framework/Graphics.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Scheduler/Store.h"

namespace kirva {
namespace {

// A fresh folder per test; the store's file lives inside it.
class StoreTest : public ::testing::Test {
protected:
  // Only clears the path and makes no folder: a test that needs FDir itself to exist must create
  // it.
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = std::filesystem::temp_directory_path() /
           ("kirva-store-" + std::to_string(getpid()) + "-" + Info->name());
    std::filesystem::remove_all(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  // The "sub" level doesn't exist beforehand, so opening a store here also tests that it makes
  // missing folders.
  std::string DbPath() const { return (FDir / "sub" / "test.db").string(); }

  // A valid row from 9:00 on FirstDay to 10:30 on LastDay. Fields not set here keep the defaults
  // of TStoredAppt.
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

  std::filesystem::path FDir;
};

// A whole day number, so that neighbouring days are plain sums such as Day + 1.
constexpr int Day = 46000;

TEST_F(StoreTest, RoundTripKeepsEveryValueAndTextIsNeverSql) {
  TStoredAppt A = Appt("Id-1", {"Room A", "Dr. O'Brien"}, Day, Day);
  A.Description = "O'Brien's \"review\"; DROP TABLE appointments; --";
  A.StartTime = EncodeTime(8, 15, 30, 250);
  A.EndTime = EncodeTime(23, 59, 59, 0);
  A.Color = RGB(1, 2, 3);
  A.BarColor = clBtnFace;  // a system colour: negative as a 32-bit value
  A.AlarmEnabled = true;
  A.AlarmAdvance = 15;
  A.Data = -7;
  {
    // This store is closed at the end of the block, so the one opened after it can only know what
    // reached the file.
    TSchedulerStore Store(DbPath());  // makes the folder too
    Store.SaveAppt(A);
  }
  TSchedulerStore Store(DbPath());
  // Names and IDs are found without regard to letter case.
  const auto Found = Store.LoadAppts("DR. o'brien", Day);
  ASSERT_EQ(Found.size(), 1u);
  const TStoredAppt& B = Found[0];
  EXPECT_EQ(B.ID, "Id-1");
  EXPECT_EQ(B.Schedules, (std::vector<std::string>{"Room A", "Dr. O'Brien"}));
  EXPECT_EQ(B.StartDay, Day);
  EXPECT_EQ(B.EndDay, Day);
  EXPECT_EQ(B.StartTime, A.StartTime);  // exactly: no text conversion of the times
  EXPECT_EQ(B.EndTime, A.EndTime);
  EXPECT_EQ(B.Description, A.Description);
  EXPECT_EQ(B.Color, A.Color);
  EXPECT_EQ(B.BarColor, clBtnFace);
  EXPECT_TRUE(B.AlarmEnabled);
  EXPECT_EQ(B.AlarmAdvance, 15);
  EXPECT_EQ(B.Data, -7);
  TStoredAppt C;
  EXPECT_TRUE(Store.LoadAppt("ID-1", C));
  EXPECT_EQ(C.Description, A.Description);
  EXPECT_FALSE(Store.LoadAppt("Id-2", C));
  EXPECT_EQ(Store.ApptCount(), 1);
}

// Both ends of the span count: a row from Day to Day + 2 is found at offsets 0, 1 and 2, but not
// at -1 or 3.
TEST_F(StoreTest, AnAppointmentBelongsToEveryDayOfItsSpan) {
  TSchedulerStore Store(DbPath());
  Store.SaveAppt(Appt("Long", {"Van"}, Day, Day + 2));
  const struct {
    int Offset;
    bool Expected;
  } Cases[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, false}};
  for (const auto& C : Cases)
    EXPECT_EQ(Store.LoadAppts("Van", Day + C.Offset).size(), C.Expected ? 1u : 0u) << C.Offset;
  // An unknown schedule name gives an empty list, not an exception.
  EXPECT_TRUE(Store.LoadAppts("Room", Day).empty());
}

TEST_F(StoreTest, SavingAgainReplacesValuesAndNames) {
  TSchedulerStore Store(DbPath());
  Store.SaveAppt(Appt("X", {"A", "B"}, Day, Day));
  TStoredAppt Changed = Appt("x", {"B"}, Day + 1, Day + 1);  // the same ID in other letters
  Changed.Description = "Moved";
  Store.SaveAppt(Changed);
  EXPECT_EQ(Store.ApptCount(), 1);
  // Neither the dropped name A nor B's old day may still find the row; stale name or day entries
  // would show up here.
  EXPECT_TRUE(Store.LoadAppts("A", Day).empty());
  EXPECT_TRUE(Store.LoadAppts("B", Day).empty());
  const auto Found = Store.LoadAppts("B", Day + 1);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Description, "Moved");
  EXPECT_EQ(Found[0].Schedules, std::vector<std::string>{"B"});
}

TEST_F(StoreTest, DeleteTakesTheNamesAlongAndIgnoresUnknownIDs) {
  TSchedulerStore Store(DbPath());
  Store.SaveAppt(Appt("X", {"A"}, Day, Day));
  Store.SaveAppt(Appt("Y", {"A"}, Day, Day));
  // Deleting an ID that isn't stored must neither throw nor touch other rows.
  Store.DeleteAppt("nobody");
  EXPECT_EQ(Store.ApptCount(), 2);
  Store.DeleteAppt("x");
  EXPECT_EQ(Store.ApptCount(), 1);
  const auto Left = Store.LoadAppts("A", Day);
  ASSERT_EQ(Left.size(), 1u);
  EXPECT_EQ(Left[0].ID, "Y");
  // A new appointment under the deleted ID starts without the old names.
  Store.SaveAppt(Appt("X", {"B"}, Day, Day));
  // The one hit is Y. Had the deleted X left its link to A behind, the new X would be found here
  // too and the size would be 2.
  EXPECT_EQ(Store.LoadAppts("A", Day).size(), 1u);
}

TEST_F(StoreTest, ScheduleNamesKeepTheirFirstOrderAndCase) {
  TSchedulerStore Store(DbPath());
  Store.SaveAppt(Appt("1", {"Room B", "Room A"}, Day, Day));
  Store.SaveAppt(Appt("2", {"ROOM A", "Van"}, Day, Day));
  Store.SaveAppt(Appt("1", {"Room A"}, Day, Day));  // re-saving moves nothing
  // "ROOM A" matches the known "Room A" and adds no entry. Room B stays listed although, after the
  // last save, no appointment uses it.
  EXPECT_EQ(Store.ScheduleNames(), (std::vector<std::string>{"Room B", "Room A", "Van"}));
}

TEST_F(StoreTest, TheDemoIsSeededOncePerDatabase) {
  const TDate Today = EncodeDate(2026, 3, 9);
  int Seeded = 0;
  {
    TSchedulerStore Store(DbPath());
    EXPECT_FALSE(Store.Seeded());
    EXPECT_TRUE(Store.SeedDemo(Today));
    Seeded = Store.ApptCount();
    EXPECT_GT(Seeded, 0);
    // A second call reports false and adds nothing, even within the same open store.
    EXPECT_FALSE(Store.SeedDemo(Today));
    EXPECT_EQ(Store.ApptCount(), Seeded);
    EXPECT_GE(Store.ScheduleNames().size(), 2u);
    // Today and tomorrow both have appointments.
    int OnToday = 0, OnTomorrow = 0;
    for (const std::string& Name : Store.ScheduleNames()) {
      OnToday += static_cast<int>(Store.LoadAppts(Name, Today).size());
      OnTomorrow += static_cast<int>(Store.LoadAppts(Name, Today + 1).size());
    }
    EXPECT_GT(OnToday, 0);
    EXPECT_GT(OnTomorrow, 0);
  }
  TSchedulerStore Store(DbPath());
  // Neither reopening the file nor passing another day brings the demo back: the mark is kept in
  // the database.
  EXPECT_FALSE(Store.SeedDemo(Today + 5));
  EXPECT_EQ(Store.ApptCount(), Seeded);
  // Emptied by the user, the database stays empty.
  for (const std::string& Name : Store.ScheduleNames())
    for (int D = 0; D < 2; ++D)
      for (const TStoredAppt& A : Store.LoadAppts(Name, Today + D)) Store.DeleteAppt(A.ID);
  // Zero shows that each demo appointment touches today or tomorrow, the two days swept above. One
  // that spans both is deleted on the first pass and no longer found on the second.
  EXPECT_EQ(Store.ApptCount(), 0);
  // Whether the demo was seeded can't be judged by the number of rows, or an emptied database
  // would fill up again here.
  EXPECT_FALSE(Store.SeedDemo(Today));
  EXPECT_EQ(Store.ApptCount(), 0);
}

TEST_F(StoreTest, FailuresNameTheDatabaseFile) {
  // SetUp made no folder, and both bad paths need one: the folder opened as a database and the
  // junk file inside it.
  std::filesystem::create_directories(FDir);
  const std::string Folder = FDir.string();
  try {
    TSchedulerStore Store(Folder);  // a folder is no database
    FAIL() << "a folder was opened as a database";
  } catch (const EStoreError& E) {
    EXPECT_NE(E.Message().find("\"" + Folder + "\""), std::string::npos) << E.Message();
  }
  const std::string Junk = (FDir / "junk.db").string();
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // store opens the file.
  std::ofstream(Junk) << "this is not an SQLite database, only some text long enough to be read";
  try {
    TSchedulerStore Store(Junk);
    FAIL() << "a text file was opened as a database";
  } catch (const EStoreError& E) {
    EXPECT_NE(E.Message().find("\"" + Junk + "\""), std::string::npos) << E.Message();
  }
  TSchedulerStore Store(DbPath());
  TStoredAppt NoID = Appt("", {"A"}, Day, Day);
  // An empty ID is refused with an exception before anything is stored, as the count of 0 shows.
  EXPECT_THROW(Store.SaveAppt(NoID), EStoreError);
  EXPECT_EQ(Store.ApptCount(), 0);
}

// ---- through the server's events --------------------------------------------------------

class TClient : public TKIRVAComponent {};

// Adds a server with the store attached and one client, so that retrieving, posting and deleting
// on the server's objects go through to the database file.
class StoreServerTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    FStore = std::make_unique<TSchedulerStore>(DbPath());
    FServer = std::make_unique<TKIRVAServer>();
    // Attached before the client retrieves anything, so that the first schedule is already filled
    // from the store.
    FStore->AttachServer(FServer.get());
    FClient = std::make_unique<TClient>();
    FClient->SetServer(FServer.get());
  }
  // The client goes before the server it is connected to, and the store goes last. Tests may
  // already have reset any of the three, since resetting an empty pointer does nothing.
  void TearDown() override {
    FClient.reset();
    FServer.reset();
    FStore.reset();
    StoreTest::TearDown();
  }
  std::unique_ptr<TSchedulerStore> FStore;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TClient> FClient;
};

TEST_F(StoreServerTest, SchedulesLoadEachStoredAppointmentOnce) {
  FStore->SaveAppt(Appt("Shared", {"A", "B"}, Day, Day));
  FStore->SaveAppt(Appt("Long", {"A"}, Day, Day + 1));
  FStore->SaveAppt(Appt("Other", {"B"}, Day, Day));

  TKIRVASched* A = FClient->RetrieveSchedule("a", Day);
  ASSERT_NE(A, nullptr);
  // Shared and Long. The lower-case "a" finds the rows stored under "A".
  EXPECT_EQ(A->ApptCount(), 2);
  // Other belongs to B alone and isn't loaded until B is retrieved.
  EXPECT_EQ(FServer->ApptCount(), 2);
  TKIRVAAppt* Shared = FServer->FindAppt("Shared");
  ASSERT_NE(Shared, nullptr);
  EXPECT_EQ(Shared->ScheduleCount(), 2);
  EXPECT_EQ(Shared->StartTime(), EncodeTime(9, 0, 0, 0));
  EXPECT_FALSE(Shared->Modified());  // loading is no change

  // The other resource and the next day reuse what is held.
  TKIRVASched* B = FClient->RetrieveSchedule("B", Day);
  EXPECT_EQ(B->ApptCount(), 2);
  EXPECT_TRUE(B->HasAppt(Shared));
  TKIRVASched* Next = FClient->RetrieveSchedule("A", Day + 1);
  EXPECT_EQ(Next->ApptCount(), 1);
  EXPECT_TRUE(Next->HasAppt(FServer->FindAppt("Long")));
  // The three schedules hold 2 + 2 + 1 entries, but the server has only three objects: Shared and
  // Long each stand in two schedules as one object.
  EXPECT_EQ(FServer->ApptCount(), 3);
}

TEST_F(StoreServerTest, PostedAndDeletedAppointmentsReachTheStore) {
  FStore->SaveAppt(Appt("Old", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* Old = FServer->FindAppt("Old");
  ASSERT_NE(Old, nullptr);
  Old->SetDescription("Changed");
  Old->SetStartEnd(Day + 1, EncodeTime(14, 0, 0, 0), Day + 1, EncodeTime(15, 0, 0, 0));
  // Hands the new text and times to the store; the reader below finds both.
  Old->Post();

  TKIRVAAppt* New = FServer->dbNewAppt("New");
  New->SetStartEnd(Day, EncodeTime(11, 0, 0, 0), Day, EncodeTime(12, 0, 0, 0));
  New->SetDescription("Fresh");
  New->AddSchedule("B");  // adding a schedule posts

  {
    // A second store on the same file sees what was really written, not the server's objects.
    TSchedulerStore Reader(DbPath());
    EXPECT_EQ(Reader.ApptCount(), 2);
    // The move must take the row off its old day as well as put it on the new one.
    EXPECT_TRUE(Reader.LoadAppts("A", Day).empty());
    const auto Moved = Reader.LoadAppts("A", Day + 1);
    ASSERT_EQ(Moved.size(), 1u);
    EXPECT_EQ(Moved[0].Description, "Changed");
    EXPECT_EQ(Moved[0].StartTime, EncodeTime(14, 0, 0, 0));
    const auto Added = Reader.LoadAppts("B", Day);
    ASSERT_EQ(Added.size(), 1u);
    EXPECT_EQ(Added[0].Description, "Fresh");
  }

  // Deletes the stored row as well, with no separate post; only New is left.
  Old->Delete();
  TStoredAppt Gone;
  EXPECT_FALSE(FStore->LoadAppt("Old", Gone));
  EXPECT_EQ(FStore->ApptCount(), 1);
}

TEST_F(StoreServerTest, RefreshReadsTheStoredAppointmentBack) {
  FStore->SaveAppt(Appt("R", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* R = FServer->FindAppt("R");
  ASSERT_NE(R, nullptr);
  TStoredAppt Newer = Appt("R", {"A"}, Day, Day);
  Newer.Description = "Edited elsewhere";
  // Saved past the server, so the object R still holds the old text until Refresh reads the row
  // again.
  FStore->SaveAppt(Newer);
  R->Refresh();
  EXPECT_EQ(R->Description(), "Edited elsewhere");
  EXPECT_FALSE(R->Modified());
  FStore->DeleteAppt("R");
  R->Refresh();
  // With its row gone, a refreshed appointment isn't an error; the object remains but belongs to
  // no schedule.
  EXPECT_EQ(R->ScheduleCount(), 0);
}

TEST_F(StoreServerTest, ABadStoredAppointmentFailsClearlyAndLeavesNothingHalfMade) {
  FStore->SaveAppt(Appt("Good", {"A"}, Day, Day));
  TStoredAppt Bad = Appt("Bad", {"A"}, Day, Day);
  Bad.StartTime = EncodeTime(12, 0, 0, 0);
  Bad.EndTime = EncodeTime(11, 0, 0, 0);  // ends before it starts
  // SaveAppt takes the row although it ends before it starts. The fault comes out only on loading,
  // as an EStoreError naming both the appointment and the file.
  FStore->SaveAppt(Bad);
  try {
    FClient->RetrieveSchedule("A", Day);
    FAIL() << "the bad appointment loaded";
  } catch (const EStoreError& E) {
    EXPECT_NE(E.Message().find("\"Bad\""), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find(DbPath()), std::string::npos) << E.Message();
  }
  EXPECT_EQ(FServer->FindAppt("Bad"), nullptr);
}

TEST_F(StoreServerTest, StoreAndServerMayGoInEitherOrder) {
  FStore->SaveAppt(Appt("A1", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* A = FServer->FindAppt("A1");
  ASSERT_NE(A, nullptr);
  FStore.reset();  // takes its handlers off the server
  // An empty event shows that the store took its handler off; one left in place would call into a
  // destroyed object.
  EXPECT_FALSE(FServer->OnPostAppt);
  FServer->SetAlwaysPost(true);
  // Posts with the store gone: A must get by without a handler.
  A->Post();
  // Without a store the server still gives a schedule for a day it has not loaded.
  EXPECT_NE(FClient->RetrieveSchedule("A", Day + 1), nullptr);

  // And the other way round (the fixture's own order): a store outliving its server.
  FStore = std::make_unique<TSchedulerStore>(DbPath());
  FStore->AttachServer(FServer.get());
  FClient.reset();
  FServer.reset();
  // The server is already destroyed, so detaching must cope with that and leave the store usable.
  FStore->DetachServer();
  EXPECT_EQ(FStore->ApptCount(), 1);
}

}  // namespace
}  // namespace kirva
