// Many desks writing one shared PostgreSQL store at once: 8, 32 and 64 desks in this
// process, each making 200 changes (new appointments, and every fifth an edit of one it made
// before), all desks posting in turn at every step. Afterwards every desk's view must equal
// the database; the benchmark fails otherwise.
//
// Reported beside the time: the post → refresh latency, from a desk's post until another
// desk shows the change, over every (change, other desk) pair — median, 99th percentile and
// maximum. All desks share this one thread, so the figure includes waiting for the other
// desks' work, as a single busy machine would; desks on machines of their own see less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/Store/Tests/PgTestDesk.h"
#include "apps/Store/Tests/PgTestServer.h"

namespace {

using namespace kirva;
using Clock = std::chrono::steady_clock;

constexpr int ChangesPerDesk = 200;
constexpr int Day = 46000;
const char* const Rooms[] = {"Room A", "Room B", "Room C"};

double Percentile(std::vector<double> V, double P) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, static_cast<std::size_t>(P * (V.size() - 1) + 0.5))];
}

double Ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

void BM_DesksPosting(benchmark::State& State) {
  if (pgtest::ServerBinDir().empty()) {
    State.SkipWithError("PostgreSQL server binaries not found (Debian: postgresql)");
    return;
  }
  const int Desks = static_cast<int>(State.range(0));
  pgtest::TPgTestServer Server;
  Server.Create();
  const std::string Uri = Server.MakeDatabase("load" + std::to_string(Desks));
  for (auto _ : State) {
    std::vector<std::unique_ptr<pgtest::TDesk>> Desk;
    for (int D = 0; D < Desks; ++D) {
      Desk.push_back(std::make_unique<pgtest::TDesk>(Uri));
      for (const char* Room : Rooms) Desk.back()->Show(Room, Day);
    }
    struct TWaiting {
      std::string ID, Text;
      int From;
      Clock::time_point Posted;
      std::vector<bool> Seen;
      int Left;
    };
    std::vector<double> Latency;
    for (int Step = 0; Step < ChangesPerDesk; ++Step) {
      std::vector<TWaiting> Waiting;
      for (int D = 0; D < Desks; ++D) {
        pgtest::TDesk& Me = *Desk[D];
        const std::string Text = "desk " + std::to_string(D) + " change " + std::to_string(Step);
        std::string ID;
        const auto T0 = Clock::now();
        if (Step % 5 == 4) {
          ID = "d" + std::to_string(D) + "-" + std::to_string(Step - 4);
          TKIRVAAppt* A = Me.Server->FindAppt(ID);
          A->SetDescription(Text);
          A->Post();
        } else {
          ID = "d" + std::to_string(D) + "-" + std::to_string(Step);
          TKIRVAAppt* A = Me.Server->dbNewAppt(ID);
          const int Minute = (Step * 7 + D) % (22 * 60);
          A->SetStartEnd(Day, EncodeTime(Minute / 60, Minute % 60, 0, 0), Day,
                         EncodeTime(Minute / 60 + 1, Minute % 60, 0, 0));
          A->SetDescription(Text);
          A->AddSchedule(Rooms[Step % 3]);
        }
        Waiting.push_back({ID, Text, D, T0, std::vector<bool>(Desks, false), Desks - 1});
        Waiting.back().Seen[D] = true;
      }
      // Until every desk shows every change of this step.
      const auto Deadline = Clock::now() + std::chrono::seconds(60);
      std::size_t Open = Waiting.size();
      while (Open > 0 && Clock::now() < Deadline) {
        HeadlessClock().WaitReadable(5);
        const auto Now = Clock::now();
        for (TWaiting& W : Waiting) {
          if (W.Left == 0) continue;
          for (int D = 0; D < Desks; ++D) {
            if (W.Seen[D]) continue;
            TKIRVAAppt* A = Desk[D]->Server->FindAppt(W.ID);
            if (!A || A->Description() != W.Text) continue;
            W.Seen[D] = true;
            Latency.push_back(Ms(Now - W.Posted));
            if (--W.Left == 0) --Open;
          }
        }
      }
      if (Open > 0) {
        State.SkipWithError("a change did not reach every desk within a minute");
        return;
      }
    }
    pgtest::Settle(300);
    // Every desk's view is the database's.
    TPgStore Reader(Uri);
    std::size_t Rows = 0;
    for (const char* Room : Rooms) {
      std::vector<TStoreProblem> Problems;
      std::vector<std::pair<std::string, std::string>> Truth;
      for (const TStoredAppt& A : Reader.LoadAppts(Room, Day, Problems))
        Truth.emplace_back(A.ID, A.Description);
      std::sort(Truth.begin(), Truth.end());
      Rows += Truth.size();
      for (int D = 0; D < Desks; ++D)
        if (Desk[D]->Shown(Room, Day) != Truth || !Desk[D]->Errors.empty() ||
            Desk[D]->Adapter->PendingCount() != 0) {
          State.SkipWithError("a desk's view differs from the database");
          return;
        }
    }
    State.counters["desks"] = Desks;
    State.counters["changes"] = Desks * ChangesPerDesk;
    State.counters["rows_checked"] = static_cast<double>(Rows);
    State.counters["refreshes_timed"] = static_cast<double>(Latency.size());
    State.counters["latency_median_ms"] = Percentile(Latency, 0.5);
    State.counters["latency_p99_ms"] = Percentile(Latency, 0.99);
    State.counters["latency_max_ms"] = Percentile(Latency, 1.0);
    Desk.clear();
  }
  HeadlessClock().Reset();
}
BENCHMARK(BM_DesksPosting)->Arg(8)->Arg(32)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
