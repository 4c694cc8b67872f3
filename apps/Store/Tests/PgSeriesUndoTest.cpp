// Undo and redo of a series' changes on the PostgreSQL store (SeriesUndoCases.h), against a
// private server: the rows a step restores are those that were stored, on a store that
// checks every write against the version the desk knows.
#include <gtest/gtest.h>

#include "Framework/Forms.h"
#include "apps/Scheduler/Tests/SeriesUndoCases.h"
#include "apps/Store/PgStore.h"
#include "apps/Store/Tests/PgTestServer.h"

namespace kirva {
namespace {

class PgSeriesUndo : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (pgtest::ServerBinDir().empty()) return;
    Server = new pgtest::TPgTestServer;
    try {
      Server->Create();
    } catch (const std::exception& E) {
      Failure = E.what();
    }
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Server) {
      if (pgtest::RequireExternal()) FAIL() << "PostgreSQL server binaries not found (Debian: postgresql)";
      GTEST_SKIP() << "PostgreSQL server binaries not found (Debian: postgresql)";
    }
    ASSERT_TRUE(Failure.empty()) << Failure;
    if (!Server->Port()) GTEST_SKIP();
    Server->Start();
    std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& C : Name) C = std::isalnum(static_cast<unsigned char>(C)) ? std::tolower(C) : '_';
    FStore = std::make_unique<TPgStore>(Server->MakeDatabase("u_" + Name.substr(0, 50)));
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

  static pgtest::TPgTestServer* Server;
  static std::string Failure;
  std::unique_ptr<TPgStore> FStore;
};

pgtest::TPgTestServer* PgSeriesUndo::Server = nullptr;
std::string PgSeriesUndo::Failure;

TEST_F(PgSeriesUndo, EveryChangeOfASeriesIsOneStepThatRestoresItsRows) {
  for (const seriesundo::TCase& C : seriesundo::AllCases())
    seriesundo::RunCase(*FStore, C, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

TEST_F(PgSeriesUndo, AStepOverASeriesChangedSinceIsRefusedWithWhatDiffers) {
  seriesundo::RunChangedSince(*FStore, [this] { Reset(); }, [] { Application().ProcessMessages(); });
}

}  // namespace
}  // namespace kirva
