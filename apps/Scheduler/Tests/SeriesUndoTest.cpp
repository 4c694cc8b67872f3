// Undo and redo of a series' changes on the SQLite store (SeriesUndoCases.h).
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>

#include "apps/Scheduler/Tests/SeriesUndoCases.h"
#include "apps/Store/SqliteStore.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

// Each test works on a real database file in its own folder, named by process ID and test name so
// that parallel runs don't meet. SetUp also clears what a run cut short may have left there.
class SqliteSeriesUndo : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-series-undo-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    FStore = std::make_unique<TSqliteStore>((FDir / "test.db").string());
  }
  // Queued messages run while the store still exists; the store is then closed before its folder
  // goes.
  void TearDown() override {
    Application().ProcessMessages();
    FStore.reset();
    fs::remove_all(FDir);
  }
  // Puts the starting rows back in a single write. From the second call on, the same IDs can stand
  // in both Delete and Save, and must end up saved.
  void Reset() {
    TStoreBatch Batch;
    std::vector<TStoreProblem> Problems;
    for (const TStoredAppt& A : FStore->LoadAll(Problems)) Batch.Delete.push_back(A.ID);
    Batch.Save = seriesundo::YogaRows();
    FStore->Write(Batch);
  }
  fs::path FDir;
  std::unique_ptr<TSqliteStore> FStore;
};

TEST_F(SqliteSeriesUndo, EveryChangeOfASeriesIsOneStepThatRestoresItsRows) {
  for (const seriesundo::TCase& C : seriesundo::AllCases())
    seriesundo::RunCase(*FStore, C, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

// Another program holds the file: the change of the whole series and its undo are kept, and
// once the file is free again it holds the rows as they were.
TEST_F(SqliteSeriesUndo, AChangeAndItsUndoMadeWhileTheFileIsLockedEndAsTheRowsWere) {
  // The fixture's store is closed and the same file reopened with a 20 ms wait, so that a write
  // against the lock gives up soon.
  FStore.reset();
  TSqliteStoreOptions Options;
  Options.BusyTimeoutMs = 20;
  FStore = std::make_unique<TSqliteStore>((FDir / "test.db").string(), Options);
  for (auto Scope : {TStoreAdapter::ssThisAndFollowing, TStoreAdapter::ssAll}) {
    SCOPED_TRACE(Scope);
    Reset();
    const std::vector<TStoredAppt> Before = seriesundo::Rows(*FStore);
    seriesundo::TDesk Desk(*FStore);
    Desk.Adapter.OnSeriesScope = [Scope](const TKIRVAAppt&, bool) { return Scope; };
    TKIRVAAppt* A = Desk.Second();
    ASSERT_NE(A, nullptr);
    sqlite3* Other = nullptr;
    ASSERT_EQ(sqlite3_open((FDir / "test.db").string().c_str(), &Other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and still lets others read, which the Rows
    // call below needs.
    ASSERT_EQ(sqlite3_exec(Other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    A->SetStartEnd(EncodeDate(2024, 5, 13), EncodeTime(20, 0, 0, 0), EncodeDate(2024, 5, 13), EncodeTime(21, 0, 0, 0));
    Desk.Server.dbPostAppt(A);
    Application().ProcessMessages();
    ASSERT_EQ(Desk.Steps.size(), 1u);
    EXPECT_GT(Desk.Adapter.PendingCount(), 0);
    EXPECT_EQ(seriesundo::Rows(*FStore), Before) << "written through the lock";
    EXPECT_EQ(Desk.History->Check(Desk.Steps[0], true), "");
    Desk.History->Apply(Desk.Steps[0], true);
    Application().ProcessMessages();
    // Nothing was written under this lock, so the rollback only frees the file. It has to come
    // before RetryPending.
    sqlite3_exec(Other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(Other);
    EXPECT_TRUE(Desk.Adapter.RetryPending());
    Application().ProcessMessages();
    EXPECT_EQ(seriesundo::Rows(*FStore), Before) << seriesundo::Describe(seriesundo::Rows(*FStore));
    EXPECT_EQ(Desk.Adapter.PendingCount(), 0);
  }
}

TEST_F(SqliteSeriesUndo, AStepOverASeriesChangedSinceIsRefusedWithWhatDiffers) {
  seriesundo::RunChangedSince(*FStore, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

}  // namespace
}  // namespace kirva
