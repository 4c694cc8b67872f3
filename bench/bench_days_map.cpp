// Rebuilding a day column's appointment map from the shared event sets, against a plain
// reference placement on the same data in the same run, and against the peer figure of
// bench/data/README.md: a widely used web calendar placed the 5,000 events of one day in
// 1,958 ms; the map has to do it in at most a hundredth of that.
//
// Counters (milliseconds per rebuild): map_ms, reference_ms; reference_ratio is
// reference_ms / map_ms; peer_ratio is 1958 / map_ms (the goal: at least 100). The scaling
// benchmark reports ns_per_appt for growing prefixes of the 5,000-event day.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "Framework/Headless/HeadlessClock.h"
#include "KRVADays/KRVADays.h"

using namespace kirva;
using namespace kirva::bench;

namespace {

constexpr double kPeerPlacementMs = 1958.0;
const TDateTime kMonday = EncodeDate(2025, 6, 2);

// A day view with one column per day from Monday, on a server serving Events.
struct TView {
  TView(const std::vector<TBenchEvent>& Source, int Days) : Events(Source) {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(kMonday);
    Server = std::make_unique<TKIRVAServer>();
    ServeBenchEvents(*Server, Events);
    View = std::make_unique<TKIRVADays>();
    View->SetServer(Server.get());
    for (int D = 0; D < Days; ++D) View->Cols()->Add()->SetSchedule("Room", kMonday + D);
  }
  ~TView() {
    View.reset();
    Server.reset();
  }
  std::vector<TBenchEvent> Events;
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TKIRVADays> View;
};

// The plain placement, as the rules read: every appointment in the schedule's order takes
// the highest of the lowest free lanes of its rows, each found by walking the row's lanes
// from 1; then groups are formed row by row and each gets its greatest row count. Plain
// per-row arrays, so the comparison is with the same work done simply.
struct TReferenceMap {
  std::vector<std::vector<const TKIRVAAppt*>> Lanes;  // per row, lane L at [L - 1]
  std::vector<int> Counts;                             // [R, -1]
  std::vector<int> LaneCounts;                         // [R, 0]
  std::vector<int> EndRows;                            // per placement

  void Build(const TKIRVADaysCol& Col, int RowCount) {
    Lanes.assign(static_cast<std::size_t>(RowCount), {});
    Counts.assign(static_cast<std::size_t>(RowCount), 0);
    LaneCounts.assign(static_cast<std::size_t>(RowCount), 0);
    std::vector<std::pair<const TKIRVAAppt*, int>> EndOf;  // for the group walk
    TKIRVASched* Sched = Col.Schedule();
    for (int I = 0; I < Sched->ApptCount(); ++I) {
      const TKIRVAAppt* A = Sched->GetAppt(I);
      int S = 0, E = -1;
      Col.CalcStartEndRows(A, S, E);
      if (E < S) continue;
      int Lane = 1;
      for (int R = S; R <= E; ++R) {
        const auto& Row = Lanes[static_cast<std::size_t>(R)];
        int F = 1;
        while (F <= static_cast<int>(Row.size()) && Row[static_cast<std::size_t>(F - 1)]) ++F;
        Lane = std::max(Lane, F);
      }
      for (int R = S; R <= E; ++R) {
        auto& Row = Lanes[static_cast<std::size_t>(R)];
        if (static_cast<int>(Row.size()) < Lane) Row.resize(static_cast<std::size_t>(Lane));
        Row[static_cast<std::size_t>(Lane - 1)] = A;
        ++Counts[static_cast<std::size_t>(R)];
      }
      EndOf.emplace_back(A, E);
    }
    std::sort(EndOf.begin(), EndOf.end());
    const auto EndRow = [&](const TKIRVAAppt* A) {
      return std::lower_bound(EndOf.begin(), EndOf.end(), std::make_pair(A, -1))->second;
    };
    int GroupStart = 0, R = 0;
    while (R <= RowCount - 1) {
      if (Counts[static_cast<std::size_t>(R)] <= 0) {
        ++R;
        continue;
      }
      int GroupEnd = R;
      for (const TKIRVAAppt* A : Lanes[static_cast<std::size_t>(R)])
        if (A) GroupEnd = std::max(GroupEnd, EndRow(A));
      if (GroupEnd != R) {
        R = GroupEnd;
        continue;
      }
      int M = 0;
      for (int G = GroupStart; G <= R; ++G) M = std::max(M, Counts[static_cast<std::size_t>(G)]);
      for (int G = GroupStart; G <= R; ++G) LaneCounts[static_cast<std::size_t>(G)] = M;
      ++R;
      GroupStart = R;
    }
  }
};

template <typename TFn>
double MsPerCall(int Calls, TFn&& Fn) {
  const auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Calls; ++I) Fn();
  const auto End = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(End - Start).count() / Calls;
}

void Report(benchmark::State& State, double MapMs, double RefMs) {
  State.counters["map_ms"] = MapMs;
  State.counters["reference_ms"] = RefMs;
  State.counters["reference_ratio"] = RefMs / MapMs;
  State.counters["peer_ms"] = kPeerPlacementMs;
  State.counters["peer_ratio"] = kPeerPlacementMs / MapMs;
}

// Rebuilds every column's map, and the reference for every column, Calls times each.
void RunView(benchmark::State& State, TView& V, int Calls) {
  TKIRVADaysCols* Cols = V.View->Cols();
  for (auto _ : State) {
    for (int I = 0; I < Cols->Count(); ++I) Cols->Items(I)->RefreshMap();
  }
  const double MapMs = MsPerCall(Calls, [&] {
    for (int I = 0; I < Cols->Count(); ++I) Cols->Items(I)->RefreshMap();
  });
  TReferenceMap Ref;
  const int Rows = V.View->RowCount();
  const double RefMs = MsPerCall(Calls, [&] {
    for (int I = 0; I < Cols->Count(); ++I) {
      Ref.Build(*Cols->Items(I), Rows);
      benchmark::DoNotOptimize(Ref.LaneCounts.data());
    }
  });
  Report(State, MapMs, RefMs);
  State.counters["appointments"] = static_cast<double>(V.Events.size());
}

void BM_DayOf5000(benchmark::State& State) {
  TView V(LoadBenchEvents("events-5000.json"), 1);
  RunView(State, V, 10);
}

void BM_WeekOf10000(benchmark::State& State) {
  TView V(LoadBenchEvents("events-week-10000.json"), 7);
  RunView(State, V, 10);
}

// The first N events of the 5,000-event day: the time per appointment has to stay about
// the same as the column grows.
void BM_DayScaling(benchmark::State& State) {
  auto Events = LoadBenchEvents("events-5000.json");
  Events.resize(static_cast<std::size_t>(State.range(0)));
  TView V(Events, 1);
  TKIRVADaysCol* Col = V.View->Cols()->Items(0);
  for (auto _ : State) Col->RefreshMap();
  const int Calls = std::max(5, 200000 / static_cast<int>(Events.size()));
  const double MapMs = MsPerCall(Calls, [&] { Col->RefreshMap(); });
  TReferenceMap Ref;
  const int Rows = V.View->RowCount();
  const double RefMs = MsPerCall(std::max(2, Calls / 20), [&] { Ref.Build(*Col, Rows); });
  State.counters["ns_per_appt"] = MapMs * 1e6 / static_cast<double>(Events.size());
  State.counters["reference_ns_per_appt"] = RefMs * 1e6 / static_cast<double>(Events.size());
  State.counters["reference_ratio"] = RefMs / MapMs;
}

}  // namespace

BENCHMARK(BM_DayOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekOf10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayScaling)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
