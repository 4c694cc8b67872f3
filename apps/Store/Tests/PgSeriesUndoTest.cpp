// Undo and redo of a series' changes on the PostgreSQL store (SeriesUndoCases.h), against a
// private server: the rows a step restores are those that were stored, on a store that
// checks every write against the version the desk knows.
#include <gtest/gtest.h>

#include "Framework/Forms.h"
#include "apps/Scheduler/Tests/SeriesUndoCases.h"
#include "apps/Store/PgStore.h"
#include "apps/Store/Tests/PgTestSuite.h"

namespace kirva {
namespace {

class PgSeriesUndo : public pgtest::TPgSuite {
protected:
  void SetUp() override {
    std::string Uri;
    StartTestDatabase("u_", Uri);
    if (!Uri.empty()) FStore = std::make_unique<TPgStore>(Uri);
  }
  void TearDown() override {
    Application().ProcessMessages();
    FStore.reset();
  }
  void Reset() {
    TStoreBatch Batch;
    std::vector<TStoreProblem> Problems;
    for (const TStoredAppt& A : FStore->LoadAll(Problems)) {
      FStore->Adopt(A);
      Batch.Delete.push_back(A.ID);
    }
    Batch.Save = seriesundo::YogaRows();
    FStore->Write(Batch);
  }

  std::unique_ptr<TPgStore> FStore;
};

TEST_F(PgSeriesUndo, EveryChangeOfASeriesIsOneStepThatRestoresItsRows) {
  for (const seriesundo::TCase& C : seriesundo::AllCases())
    seriesundo::RunCase(*FStore, C, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

TEST_F(PgSeriesUndo, AStepOverASeriesChangedSinceIsRefusedWithWhatDiffers) {
  seriesundo::RunChangedSince(*FStore, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

}  // namespace
}  // namespace kirva
