#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

constexpr int Day = 46000;

class TClient : public TKIRVAComponent {};

// Another program writing the file: every write of the store fails while it goes on; reads
// still work.
class TLock {
public:
  explicit TLock(const std::string& Path) {
    sqlite3_open(Path.c_str(), &FDb);
    sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  ~TLock() { Release(); }
  void Release() {
    if (!FDb) return;
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(FDb);
    FDb = nullptr;
  }

private:
  sqlite3* FDb = nullptr;
};

class StoreAdapterTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() /
           ("kirva-adapter-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    TSqliteStoreOptions Options;
    Options.BusyTimeoutMs = 20;
    FStore = std::make_unique<TSqliteStore>(DbPath(), Options);
    FServer = std::make_unique<TKIRVAServer>();
    FAdapter = std::make_unique<TStoreAdapter>(*FStore);
    FAdapter->AttachServer(FServer.get());
    FAdapter->OnError = [this](const std::string& M) { FErrors.push_back(M); };
    FClient = std::make_unique<TClient>();
    FClient->SetServer(FServer.get());
  }
  void TearDown() override {
    FClient.reset();
    FServer.reset();
    FAdapter.reset();
    FStore.reset();
    fs::remove_all(FDir);
  }
  std::string DbPath() const { return (FDir / "test.db").string(); }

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
  TStoredAppt Stored(const std::string& ID) {
    TStoredAppt A;
    EXPECT_TRUE(FStore->LoadAppt(ID, A)) << ID;
    return A;
  }

  fs::path FDir;
  std::unique_ptr<TSqliteStore> FStore;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TStoreAdapter> FAdapter;
  std::unique_ptr<TClient> FClient;
  std::vector<std::string> FErrors;
};

TEST_F(StoreAdapterTest, SchedulesLoadEachStoredAppointmentOnce) {
  FStore->SaveAppt(Appt("Shared", {"A", "B"}, Day, Day));
  FStore->SaveAppt(Appt("Long", {"A"}, Day, Day + 1));
  FStore->SaveAppt(Appt("Other", {"B"}, Day, Day));

  TKIRVASched* A = FClient->RetrieveSchedule("a", Day);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->ApptCount(), 2);
  TKIRVAAppt* Shared = FServer->FindAppt("Shared");
  ASSERT_NE(Shared, nullptr);
  EXPECT_EQ(Shared->ScheduleCount(), 2);
  EXPECT_EQ(Shared->StartTime(), EncodeTime(9, 0, 0, 0));
  EXPECT_FALSE(Shared->Modified());  // loading is no change

  // The other resource and the next day reuse what is held.
  EXPECT_EQ(FClient->RetrieveSchedule("B", Day)->ApptCount(), 2);
  TKIRVASched* Next = FClient->RetrieveSchedule("A", Day + 1);
  EXPECT_TRUE(Next->HasAppt(FServer->FindAppt("Long")));
  EXPECT_EQ(FServer->ApptCount(), 3);
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(StoreAdapterTest, PostedAndDeletedAppointmentsReachTheStoreWithEveryField) {
  FStore->SaveAppt(Appt("Old", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* Old = FServer->FindAppt("Old");
  ASSERT_NE(Old, nullptr);
  Old->SetDescription("Changed");
  Old->SetColor(RGB(9, 8, 7));
  Old->SetBarColor(clNavy);
  Old->SetAlarmEnabled(true);
  Old->SetAlarmAdvance(30);
  Old->SetData(42);
  Old->SetStartEnd(Day + 1, EncodeTime(14, 0, 0, 0), Day + 2, EncodeTime(1, 0, 0, 0));
  Old->AddSchedule("B");  // adding a schedule posts
  TStoredAppt Row = Stored("Old");
  // Its times changed: a newer version of the event, as other calendars tell it.
  EXPECT_EQ(Row.Sequence, 1);
  EXPECT_EQ(Row.LastModified.size(), 16u);
  Row.Sequence = 0;
  Row.LastModified.clear();
  EXPECT_EQ(Row, TStoredAppt::FromAppt(*Old));
  EXPECT_EQ(Stored("Old").Schedules, (std::vector<std::string>{"A", "B"}));

  Old->Delete();
  TStoredAppt Gone;
  EXPECT_FALSE(FStore->LoadAppt("Old", Gone));
  EXPECT_TRUE(FErrors.empty());
}

// The stored whole-day flag is the appointment's AllDay: loaded into it, and written back
// from it when the view or the details make an appointment whole days or timed again.
TEST_F(StoreAdapterTest, TheAllDayFlagGoesBetweenTheRowAndTheAppointment) {
  TStoredAppt Holiday = Appt("Holiday", {"A"}, Day, Day + 1);
  Holiday.AllDay = true;
  Holiday.StartTime = 0;
  Holiday.EndTime = EncodeTime(23, 59, 59, 0);
  FStore->SaveAppt(Holiday);
  FStore->SaveAppt(Appt("Visit", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* H = FServer->FindAppt("Holiday");
  TKIRVAAppt* V = FServer->FindAppt("Visit");
  ASSERT_TRUE(H && V);
  EXPECT_TRUE(H->AllDay());
  EXPECT_FALSE(H->Modified());
  EXPECT_FALSE(V->AllDay());

  // Timed again, on the first day from 09:00.
  H->SetAllDay(false);
  H->SetStartEnd(Day, EncodeTime(9, 0, 0, 0), Day, EncodeTime(9, 30, 0, 0));
  TStoredAppt Row = Stored("Holiday");
  EXPECT_FALSE(Row.AllDay);
  EXPECT_FALSE(Row.TZID.empty());
  EXPECT_EQ(Row.EndDay, Day);

  // Made whole days: floating, from midnight.
  V->SetAllDay(true);
  V->SetStartEnd(Day + 2, 0, Day + 2, EncodeTime(23, 59, 59, 0));
  Row = Stored("Visit");
  EXPECT_TRUE(Row.AllDay);
  EXPECT_TRUE(Row.TZID.empty());
  EXPECT_EQ(Row.StartDay, Day + 2);
  EXPECT_EQ(Row.EndDay, Day + 2);
  EXPECT_EQ(Row.StartTime, 0);
  // Only the flag changes: still written.
  V->SetAllDay(false);
  V->Post();
  EXPECT_FALSE(Stored("Visit").AllDay);
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(StoreAdapterTest, RefreshReadsTheStoredAppointmentsBack) {
  FStore->SaveAppt(Appt("R", {"A"}, Day, Day));
  FStore->SaveAppt(Appt("Moves", {"A"}, Day, Day));
  TKIRVASched* A = FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* R = FServer->FindAppt("R");
  TStoredAppt Newer = Appt("R", {"A"}, Day, Day);
  Newer.Description = "Edited elsewhere";
  FStore->SaveAppt(Newer);
  R->Refresh();
  EXPECT_EQ(R->Description(), "Edited elsewhere");
  EXPECT_FALSE(R->Modified());

  // Another program added one, moved one to another resource and deleted one.
  FStore->SaveAppt(Appt("Added", {"A"}, Day, Day));
  FStore->SaveAppt(Appt("Moves", {"B"}, Day, Day));
  FStore->DeleteAppt("R");
  A->Refresh();
  EXPECT_TRUE(A->HasAppt(FServer->FindAppt("Added")));
  EXPECT_EQ(R->ScheduleCount(), 0);
  EXPECT_EQ(FServer->FindAppt("Moves")->GetSchedule(0), "B");
  EXPECT_EQ(A->ApptCount(), 1);
}

TEST_F(StoreAdapterTest, RowsThatCannotBeShownAreSkippedAndNamedOnce) {
  FStore->SaveAppt(Appt("Good", {"A"}, Day, Day));
  struct TBad {
    const char* ID;
    const char* Sql;  // the row as another program left it
    const char* Why;
  } Bad[] = {
      {"Backwards", "46000, 0.5, 46000, 0.25", "it ends before it starts (2025-12-09 12:00 to 2025-12-09 06:00)"},
      {"DaysBack", "46001, 0.25, 46000, 0.5", "it ends before it starts"},
      {"Text", "46000, 'nine', 46000, 0.5", "its start or end is not a number"},
      {"Beyond", "46000, 0.25, 46000, 1.5", "its times are not times of day"},
  };
  {
    sqlite3* Db = nullptr;
    sqlite3_open(DbPath().c_str(), &Db);
    for (const TBad& B : Bad) {
      const std::string Key = TextKey(B.ID);
      const std::string Sql =
          "INSERT INTO appointments (id_key, id, start_day, start_time, end_day, end_time,"
          " description, color, bar_color, alarm_enabled, alarm_advance, data) VALUES ('" +
          Key + "', '" + B.ID + "', " + B.Sql +
          ", '', 0, 0, 0, 0, 0); INSERT INTO appointment_schedules VALUES ('" + Key +
          "', 0, 'A', 'A');";
      ASSERT_EQ(sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << Sql;
    }
    sqlite3_close(Db);
  }
  TKIRVASched* A = FClient->RetrieveSchedule("A", Day);
  ASSERT_EQ(A->ApptCount(), 1);
  EXPECT_EQ(A->GetAppt(0)->ID(), "Good");
  ASSERT_EQ(FErrors.size(), std::size(Bad));
  for (const TBad& B : Bad) {
    bool Named = false;
    for (const std::string& E : FErrors)
      if (E.find("appointment \"" + std::string(B.ID) + "\" is not shown: " + B.Why) != std::string::npos &&
          E.find(DbPath()) != std::string::npos)
        Named = true;
    EXPECT_TRUE(Named) << B.ID;
  }
  // Once: loading the schedule again says nothing new.
  FClient->ReleaseSchedules();
  FServer->Flush(true);
  FClient->RetrieveSchedule("A", Day);
  EXPECT_EQ(FErrors.size(), std::size(Bad));
  EXPECT_EQ(FAdapter->Problems().size(), std::size(Bad));
}

TEST_F(StoreAdapterTest, ARefusedWriteIsReportedKeptShownAsUnsavedAndWrittenLater) {
  FStore->SaveAppt(Appt("K", {"A"}, Day, Day));
  FStore->SaveAppt(Appt("Doomed", {"B"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  FClient->RetrieveSchedule("B", Day);
  TKIRVAAppt* K = FServer->FindAppt("K");
  TLock Lock(DbPath());

  K->SetDescription("Typed while locked");
  K->Post();
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_NE(FErrors[0].find("is locked by another program"), std::string::npos) << FErrors[0];
  EXPECT_NE(FErrors[0].find("The change is kept and saved again later."), std::string::npos);
  EXPECT_TRUE(FAdapter->IsPending("k"));
  Application().ProcessMessages();
  EXPECT_TRUE(K->Modified());  // shown as unsaved

  // A new appointment and a deletion are kept too, in their order.
  TKIRVAAppt* New = FServer->dbNewAppt("New");
  New->SetStartEnd(Day, EncodeTime(11, 0, 0, 0), Day, EncodeTime(12, 0, 0, 0));
  New->AddSchedule("A");
  FServer->FindAppt("Doomed")->Delete();
  EXPECT_FALSE(FAdapter->RetryPending());
  EXPECT_EQ(FAdapter->PendingCount(), 3);

  // The views let everything go, the cache frees it: the kept changes are what comes back.
  FClient->ReleaseSchedules();
  FServer->Flush(true);
  EXPECT_EQ(FServer->ApptCount(), 0);
  TKIRVASched* A = FClient->RetrieveSchedule("A", Day);
  EXPECT_EQ(A->ApptCount(), 2);
  EXPECT_EQ(FClient->RetrieveSchedule("B", Day)->ApptCount(), 0);  // deleted, if only here
  EXPECT_EQ(FServer->FindAppt("K")->Description(), "Typed while locked");
  FServer->FindAppt("K")->Refresh();  // the kept change is newer than the stored row
  EXPECT_EQ(FServer->FindAppt("K")->Description(), "Typed while locked");

  Lock.Release();
  EXPECT_TRUE(FAdapter->RetryPending());
  EXPECT_EQ(FAdapter->PendingCount(), 0);
  EXPECT_EQ(Stored("K").Description, "Typed while locked");
  EXPECT_EQ(Stored("New").StartTime, EncodeTime(11, 0, 0, 0));
  TStoredAppt Gone;
  EXPECT_FALSE(FStore->LoadAppt("Doomed", Gone));
}

TEST_F(StoreAdapterTest, AKeptChangeFollowsTheNextWriteThatSucceeds) {
  FStore->SaveAppt(Appt("D", {"A"}, Day, Day));
  FStore->SaveAppt(Appt("E", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  {
    TLock Lock(DbPath());
    FServer->FindAppt("D")->Delete();
  }
  EXPECT_TRUE(FAdapter->IsPending("D"));
  EXPECT_EQ(FStore->ApptCount(), 2);
  TKIRVAAppt* E = FServer->FindAppt("E");
  E->SetDescription("Saved");
  E->Post();
  EXPECT_EQ(FAdapter->PendingCount(), 0);
  EXPECT_EQ(FStore->ApptCount(), 1);
}

TEST_F(StoreAdapterTest, SaveAllWritesUnpostedChangesAndTheCacheWritesBeforeFreeing) {
  FStore->SaveAppt(Appt("S", {"A"}, Day, Day));
  FStore->SaveAppt(Appt("F", {"B"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  FClient->RetrieveSchedule("B", Day);
  FServer->FindAppt("S")->SetDescription("Only marked modified");
  EXPECT_TRUE(FAdapter->SaveAll());
  EXPECT_EQ(Stored("S").Description, "Only marked modified");

  FServer->FindAppt("F")->SetDescription("Freed by the cache");
  FClient->ReleaseSchedule("B", Day);
  FServer->Flush(true);
  EXPECT_EQ(FServer->FindAppt("F"), nullptr);
  EXPECT_EQ(Stored("F").Description, "Freed by the cache");

  // Nothing can be written: SaveAll says so and keeps the change.
  FServer->FindAppt("S")->SetDescription("Not yet");
  TLock Lock(DbPath());
  EXPECT_FALSE(FAdapter->SaveAll());
  EXPECT_TRUE(FAdapter->IsPending("S"));
  FAdapter->DiscardPending();
  EXPECT_EQ(FAdapter->PendingCount(), 0);
}

// What a window shows of the kept changes, as it changes.
struct TPendingLog {
  std::vector<std::pair<int, std::string>> Seen;  // count, cause
  int AllWritten = 0;
  void Watch(TStoreAdapter& A) {
    A.OnPendingChanged = [this, &A] { Seen.emplace_back(A.PendingCount(), A.PendingCause()); };
    A.OnAllWritten = [this] { ++AllWritten; };
  }
};

TEST_F(StoreAdapterTest, KeptChangesAreWrittenOnATimerThatWaitsLongerEachTime) {
  FStore->SaveAppt(Appt("K", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TPendingLog Log;
  Log.Watch(*FAdapter);
  TKIRVAAppt* K = FServer->FindAppt("K");
  auto Lock = std::make_unique<TLock>(DbPath());

  K->SetDescription("Typed while locked");
  K->Post();
  ASSERT_EQ(FAdapter->PendingCount(), 1);
  ASSERT_EQ(Log.Seen.size(), 1u);
  EXPECT_EQ(Log.Seen[0].first, 1);
  EXPECT_EQ(Log.Seen[0].second, FErrors.at(0));
  EXPECT_NE(Log.Seen[0].second.find("appointment \"K\" cannot be written: it is locked"),
            std::string::npos)
      << Log.Seen[0].second;
  EXPECT_EQ(Log.Seen[0].second.find('\n'), std::string::npos);

  // More changes for the same cause: counted, not said again.
  TKIRVAAppt* New = FServer->dbNewAppt("New");
  New->SetStartEnd(Day, EncodeTime(11, 0, 0, 0), Day, EncodeTime(12, 0, 0, 0));
  New->AddSchedule("A");
  K->SetDescription("Typed again");
  K->Post();
  EXPECT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FAdapter->PendingCount(), 2);
  EXPECT_EQ(Log.Seen.back().first, 2);

  // Each attempt that fails doubles the wait, up to a minute.
  std::vector<unsigned> Waits;
  for (int I = 0; I < 7; ++I) {
    Waits.push_back(FAdapter->RetryDelayMs());
    HeadlessClock().Advance(FAdapter->RetryDelayMs());
  }
  EXPECT_EQ(Waits, (std::vector<unsigned>{2000, 4000, 8000, 16000, 32000, 60000, 60000}));
  EXPECT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(Log.AllWritten, 0);

  // Once the lock is gone, the next attempt writes everything, by itself.
  Lock.reset();
  HeadlessClock().Advance(FAdapter->RetryDelayMs());
  EXPECT_EQ(FAdapter->PendingCount(), 0);
  EXPECT_EQ(FAdapter->PendingCause(), "");
  EXPECT_EQ(FAdapter->RetryDelayMs(), 0u);
  EXPECT_EQ(Log.AllWritten, 1);
  EXPECT_EQ(Log.Seen.back(), std::make_pair(0, std::string()));
  EXPECT_EQ(Stored("K").Description, "Typed again");
  EXPECT_EQ(Stored("New").StartTime, EncodeTime(11, 0, 0, 0));
  EXPECT_FALSE(FServer->FindAppt("K")->Modified());

  // The same cause later is a new outage, said again; the wait starts short again.
  Lock = std::make_unique<TLock>(DbPath());
  K->SetDescription("Third");
  K->Post();
  EXPECT_EQ(FErrors.size(), 2u);
  EXPECT_EQ(FAdapter->RetryDelayMs(), 2000u);
  // Discarding is not writing.
  FAdapter->DiscardPending();
  EXPECT_EQ(Log.Seen.back(), std::make_pair(0, std::string()));
  EXPECT_EQ(Log.AllWritten, 1);
  EXPECT_EQ(FAdapter->RetryDelayMs(), 0u);
}

// An edit kept, then a deletion kept, then the cache frees the deleted appointment (still
// marked modified by the edit) while the lock lasts longer than its delay: the deletion
// is what reaches the file.
TEST_F(StoreAdapterTest, AKeptDeletionWinsOverTheEditBeforeItWhenTheCacheFreesIt) {
  FStore->SaveAppt(Appt("K", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* K = FServer->FindAppt("K");
  {
    TLock Lock(DbPath());
    K->SetDescription("Edited");
    K->Post();
    HeadlessClock().ProcessMessages();
    ASSERT_TRUE(K->Modified());
    K->Delete();
    EXPECT_EQ(FAdapter->PendingCount(), 1);
    FClient->ReleaseSchedules();
    HeadlessClock().Advance(65000);  // the cache's timed flush
    EXPECT_EQ(FServer->FindAppt("K"), nullptr);
    EXPECT_EQ(FAdapter->PendingCount(), 1);
  }
  HeadlessClock().Advance(FAdapter->RetryDelayMs());
  EXPECT_EQ(FAdapter->PendingCount(), 0);
  TStoredAppt Gone;
  EXPECT_FALSE(FStore->LoadAppt("K", Gone));
  EXPECT_EQ(FClient->RetrieveSchedule("A", Day)->ApptCount(), 0);

  // One brought back after its deletion (an undo gives it its schedules again) is saved.
  FStore->SaveAppt(Appt("U", {"A"}, Day, Day));
  FClient->ReleaseSchedules();
  FServer->Flush(true);
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* U = FServer->FindAppt("U");
  ASSERT_NE(U, nullptr);
  {
    TLock Lock(DbPath());
    U->Delete();
    U->AddSchedule("A");
  }
  HeadlessClock().Advance(FAdapter->RetryDelayMs());
  EXPECT_EQ(FAdapter->PendingCount(), 0);
  EXPECT_EQ(Stored("U").Schedules, std::vector<std::string>{"A"});
}

TEST_F(StoreAdapterTest, AChangeTheStoreCanNeverTakeIsRefusedAtOnceAndHoldsBackNothing) {
  FStore->SaveAppt(Appt("Old", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  // Another program's rule the file enforces: what it refuses is refused for good.
  {
    sqlite3* Db = nullptr;
    sqlite3_open(DbPath().c_str(), &Db);
    ASSERT_EQ(sqlite3_exec(Db,
                           "CREATE TRIGGER no_poison BEFORE INSERT ON appointments"
                           " WHEN NEW.description = 'poison' BEGIN SELECT RAISE(ABORT, 'poison'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(Db);
  }
  auto Make = [&](const std::string& ID, const std::string& Room, const std::string& Text) {
    TKIRVAAppt* A = FServer->dbNewAppt(ID);
    A->SetStartEnd(Day, EncodeTime(9, 0, 0, 0), Day, EncodeTime(10, 0, 0, 0));
    A->SetDescription(Text);
    A->AddSchedule(Room);
    return A;
  };
  const struct {
    const char* ID;
    std::string Room, Text, Why;
  } Poison[] = {
      {"BadText", "A", "caf\xC3", "its description cannot be stored: it is not UTF-8"},
      {"Nul", "A", std::string("a\0b", 3), "its description cannot be stored: it holds a NUL character"},
      {"LongName", std::string(256, 'r'), "x", "cannot be stored: it is longer than 255 characters"},
      {"BadName", "Zimmer \xFF", "x", "the name of its a resource whose name is not UTF-8"},
      {"Huge", "A", std::string(StoreMaxDescriptionBytes + 1, 'd'), "its description is longer than 1 MB"},
  };
  auto Lock = std::make_unique<TLock>(DbPath());
  Make("Before", "A", "kept first");
  const std::size_t Said = FErrors.size();
  for (const auto& P : Poison) {
    Make(P.ID, P.Room, P.Text);
    ASSERT_EQ(FErrors.size(), Said + 1) << P.ID;
    EXPECT_NE(FErrors.back().find(P.Why), std::string::npos) << FErrors.back();
    EXPECT_NE(FErrors.back().find("The change is not saved."), std::string::npos);
    EXPECT_LT(FErrors.back().size(), 400u);
    FErrors.pop_back();
    EXPECT_FALSE(FAdapter->IsPending(P.ID));
  }
  Make("After", "A", "kept second");
  EXPECT_EQ(FAdapter->PendingCount(), 2);
  Lock.reset();

  // The file's own refusal comes when the change is written: the ones behind it go on.
  Make("Refused", "A", "poison");
  EXPECT_EQ(FAdapter->PendingCount(), 0);
  EXPECT_NE(FErrors.back().find("appointment \"Refused\" cannot be written"), std::string::npos)
      << FErrors.back();
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Stored("Before").Description, "kept first");
  EXPECT_EQ(Stored("After").Description, "kept second");
  EXPECT_EQ(FStore->ApptCount(), 3);
  // None of the refused ones is shown as if it were there.
  for (const char* ID : {"BadText", "Nul", "LongName", "BadName", "Huge", "Refused"})
    if (TKIRVAAppt* A = FServer->FindAppt(ID)) {
      EXPECT_EQ(A->ScheduleCount(), 0) << ID;
    }
}

TEST_F(StoreAdapterTest, AdapterAndServerMayGoInEitherOrder) {
  FStore->SaveAppt(Appt("A1", {"A"}, Day, Day));
  FClient->RetrieveSchedule("A", Day);
  TKIRVAAppt* A = FServer->FindAppt("A1");
  A->SetDescription("changed");
  A->Post();
  FAdapter.reset();  // takes its handlers off the server
  EXPECT_FALSE(FServer->OnPostAppt);
  EXPECT_FALSE(FServer->OnFlush);
  Application().ProcessMessages();  // work it posted finds it gone

  FAdapter = std::make_unique<TStoreAdapter>(*FStore);
  FAdapter->AttachServer(FServer.get());
  FClient.reset();
  FServer.reset();
  EXPECT_EQ(FAdapter->Server(), nullptr);
  FAdapter->DetachServer();
  EXPECT_EQ(FStore->ApptCount(), 1);
}

}  // namespace
}  // namespace kirva

namespace kirva {
namespace {

// What each (resource, day) of a range shows: "ID start-end" lines, sorted.
std::vector<std::string> Shown(TKIRVAComponent& Client, const std::vector<std::string>& Names,
                               int First, int Last) {
  std::vector<std::string> Lines;
  for (int D = First; D <= Last; ++D)
    for (const std::string& N : Names) {
      TKIRVASched* S = Client.RetrieveSchedule(N, D);
      std::vector<std::string> Day;
      for (int I = 0; I < S->ApptCount(); ++I) {
        const TKIRVAAppt* A = S->GetAppt(I);
        Day.push_back(N + " " + std::to_string(D) + " " + A->ID() + " " +
                      FormatDateTime("yyyy-mm-dd hh:nn", A->StartDateTime()) + "-" +
                      FormatDateTime("yyyy-mm-dd hh:nn", A->EndDateTime()));
      }
      std::sort(Day.begin(), Day.end());
      Lines.insert(Lines.end(), Day.begin(), Day.end());
    }
  return Lines;
}

TEST_F(StoreAdapterTest, ASpanReadShowsEachDayAsItsOwnReadWouldAndHoldsNothingAfterwards) {
  FStore->SaveAppt(Appt("One", {"A"}, Day + 3, Day + 3));
  FStore->SaveAppt(Appt("Shared", {"A", "B"}, Day + 5, Day + 5));
  FStore->SaveAppt(Appt("Into", {"B"}, Day - 4, Day + 1));   // began before the range
  FStore->SaveAppt(Appt("Past", {"A"}, Day + 9, Day + 12));  // runs on after it
  FStore->SaveAppt(Appt("Before", {"A"}, Day - 3, Day - 2));  // next to it, not in it
  TStoredAppt Daily = Appt("Daily", {"B"}, Day - 20, Day - 20);
  Daily.RRule = "FREQ=DAILY;COUNT=30";
  FStore->SaveAppt(Daily);
  const std::vector<std::string> Names{"A", "B"};
  const std::vector<std::string> Plain = Shown(*FClient, Names, Day - 1, Day + 10);

  // Another desk's server reading the same days through one span read.
  TKIRVAServer Server;
  TStoreAdapter Adapter(*FStore);
  Adapter.AttachServer(&Server);
  TClient Client;
  Client.SetServer(&Server);
  Adapter.BeginSpanRead(Names, Day - 1, Day + 10);
  const std::vector<std::string> Spanned = Shown(Client, Names, Day - 1, Day + 10);
  Adapter.EndSpanRead();
  EXPECT_EQ(Spanned, Plain);
  EXPECT_FALSE(Plain.empty());

  // Once it ends, a day reads the store again: a row written since shows.
  FStore->SaveAppt(Appt("Later", {"A"}, Day + 11, Day + 11));
  TKIRVASched* S = Client.RetrieveSchedule("A", Day + 11);
  EXPECT_NE(S->ApptByID("Later"), nullptr);
  // Days and names outside the span read come from the store even while it runs.
  Adapter.BeginSpanRead({"B"}, Day, Day + 1);
  FStore->SaveAppt(Appt("Fresh", {"A"}, Day + 14, Day + 14));
  EXPECT_NE(Client.RetrieveSchedule("A", Day + 14)->ApptByID("Fresh"), nullptr);
  Adapter.EndSpanRead();
  Client.SetServer(nullptr);
  Adapter.DetachServer();
}

}  // namespace
}  // namespace kirva
