// Undo and redo of a series' changes on the SQLite store (SeriesUndoCases.h).
#include <unistd.h>

#include <filesystem>

#include "apps/Scheduler/Tests/SeriesUndoCases.h"
#include "apps/Store/SqliteStore.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

class SqliteSeriesUndo : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-series-undo-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    FStore = std::make_unique<TSqliteStore>((FDir / "test.db").string());
  }
  void TearDown() override {
    Application().ProcessMessages();
    FStore.reset();
    fs::remove_all(FDir);
  }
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

TEST_F(SqliteSeriesUndo, AStepOverASeriesChangedSinceIsRefusedWithWhatDiffers) {
  seriesundo::RunChangedSince(*FStore, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

}  // namespace
}  // namespace kirva
