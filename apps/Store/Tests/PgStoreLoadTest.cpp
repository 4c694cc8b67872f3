// Eight desks writing at once to one shared store: afterwards every change is in the
// database exactly once and every desk shows what the database holds.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "apps/Store/Tests/PgTestDesk.h"
#include "apps/Store/Tests/PgTestServer.h"

namespace kirva {
namespace {

using pgtest::TDesk;

constexpr int Day = 46000;
constexpr int Desks = 8;
// A multiple of five, because the row count checked at the end relies on it: with 1001 each desk
// would make 801 appointments, 6408 in all, while the formula would give 6406.
constexpr int ChangesPerDesk = 1000;
const char* const Rooms[] = {"Room A", "Room B", "Room C"};

// One loop drives all the desks in turn and keeps a model of the expected rows beside them. The
// model is then compared with the table, and the table with each desk's view.
TEST(PgStoreLoadTest, EightDesksPostingAThousandChangesEachEndAlike) {
  // A machine without the server skips the test, but where RequireExternal() holds the lack is a
  // failure, so such a run cannot pass untested.
  if (pgtest::ServerBinDir().empty()) {
    if (pgtest::RequireExternal()) FAIL() << "PostgreSQL server binaries not found (Debian: postgresql)";
    GTEST_SKIP() << "PostgreSQL server binaries not found (Debian: postgresql)";
  }
  // Declared before the desks and so destroyed after them.
  pgtest::TPgTestServer Server;
  Server.Create();
  const std::string Uri = Server.MakeDatabase("load");

  std::vector<std::unique_ptr<TDesk>> Desk;
  for (int D = 0; D < Desks; ++D) {
    Desk.push_back(std::make_unique<TDesk>(Uri));
    // These three rooms on two days are where all changes below land, so every desk should end up
    // showing every appointment.
    for (const char* Room : Rooms)
      for (int Offset = 0; Offset < 2; ++Offset) Desk.back()->Show(Room, Day + Offset);
  }

  // Each desk makes new appointments and, every fifth change, edits one it made before;
  // the desks take turns, and each hears the others in between.
  struct TExpected {
    std::string Description;
    int Version = 1;
  };
  // Keyed by appointment ID. The IDs carry the desk's number and a desk edits only its own, so no
  // two desks write the same row and no conflict is expected.
  std::map<std::string, TExpected> Expected;
  for (int Step = 0; Step < ChangesPerDesk; ++Step) {
    for (int D = 0; D < Desks; ++D) {
      TDesk& Me = *Desk[D];
      const std::string Text = "desk " + std::to_string(D) + " change " + std::to_string(Step);
      if (Step % 5 == 4) {
        // Steps 4 and 9 both give 0, steps 14 and 19 both give 10: every tenth appointment is
        // edited twice and ends at version 3. The target is always a step that created an
        // appointment, never an edit.
        const std::string ID = "d" + std::to_string(D) + "-" + std::to_string(Step - 4 - (Step / 5) % 2 * 5);
        TKIRVAAppt* A = Me.Server->FindAppt(ID);
        ASSERT_NE(A, nullptr) << ID;
        A->SetDescription(Text);
        A->Post();
        Expected[ID].Description = Text;
        ++Expected[ID].Version;
      } else {
        const std::string ID = "d" + std::to_string(D) + "-" + std::to_string(Step);
        TKIRVAAppt* A = Me.Server->dbNewAppt(ID);
        // At most 1319, which is 21:59, so the hour-long appointment ends by 22:59 on the day it
        // starts.
        const int Minute = (Step * 7 + D) % (22 * 60);
        A->SetStartEnd(Day + Step % 2, EncodeTime(Minute / 60, Minute % 60, 0, 0), Day + Step % 2,
                       EncodeTime(Minute / 60 + 1, Minute % 60, 0, 0));
        A->SetDescription(Text);
        A->AddSchedule(Rooms[Step % 3]);
        Expected[ID] = {Text, 1};
      }
    }
    HeadlessClock().ProcessMessages();
  }
  pgtest::Settle(500);

  for (int D = 0; D < Desks; ++D) {
    EXPECT_TRUE(Desk[D]->Errors.empty()) << "desk " << D << ": " << Desk[D]->Errors[0];
    EXPECT_EQ(Desk[D]->Adapter->PendingCount(), 0);
    EXPECT_TRUE(Desk[D]->Adapter->Conflicts().empty());
  }

  // Every change once: each appointment there, with its last text, at one version per write.
  PGconn* C = PQconnectdb(Server.AdminInfo("load").c_str());
  ASSERT_EQ(PQstatus(C), CONNECTION_OK);
  PGresult* R = PQexec(C, "SELECT id, description, version FROM kirva_desk.appointments");
  ASSERT_EQ(PQresultStatus(R), PGRES_TUPLES_OK);
  std::map<std::string, TExpected> Stored;
  for (int I = 0; I < PQntuples(R); ++I)
    Stored[PQgetvalue(R, I, 0)] = {PQgetvalue(R, I, 1), std::atoi(PQgetvalue(R, I, 2))};
  // The values point into the result, so it is freed only after the loop has copied them into
  // strings.
  PQclear(R);
  PQfinish(C);
  EXPECT_EQ(Stored.size(), Expected.size());
  // Four of five steps create a row: 8 * 1000 * 4 / 5 = 6400.
  EXPECT_EQ(Stored.size(), static_cast<std::size_t>(Desks * ChangesPerDesk * 4 / 5));
  int Wrong = 0;
  for (const auto& [ID, E] : Expected) {
    auto It = Stored.find(ID);
    // Only the first five differences are printed, but all are counted.
    if (It == Stored.end() || It->second.Description != E.Description || It->second.Version != E.Version)
      if (++Wrong <= 5)
        ADD_FAILURE() << ID << ": expected \"" << E.Description << "\" v" << E.Version << ", stored "
                      << (It == Stored.end() ? "nothing" : "\"" + It->second.Description + "\" v" +
                                                                std::to_string(It->second.Version));
  }
  EXPECT_EQ(Wrong, 0);

  // Every desk's view is the database's.
  TPgStore Reader(Uri);
  for (const char* Room : Rooms)
    for (int Offset = 0; Offset < 2; ++Offset) {
      std::vector<TStoreProblem> Problems;
      std::vector<std::pair<std::string, std::string>> Truth;
      for (const TStoredAppt& A : Reader.LoadAppts(Room, Day + Offset, Problems))
        Truth.emplace_back(A.ID, A.Description);
      // The comparison with Shown() depends on order, so the rows are sorted by ID first.
      std::sort(Truth.begin(), Truth.end());
      // Without this, an empty room would match an empty view and prove nothing.
      ASSERT_FALSE(Truth.empty());
      for (int D = 0; D < Desks; ++D)
        EXPECT_TRUE(Desk[D]->Shown(Room, Day + Offset) == Truth)
            << "desk " << D << " shows " << Desk[D]->Shown(Room, Day + Offset).size() << " of "
            << Truth.size() << " in " << Room << " on day " << Offset;
    }
  HeadlessClock().Reset();
}

}  // namespace
}  // namespace kirva
