// Loading, laying out and letting go of day views as the data grows, headless. Each
// benchmark runs every size in the same process and reports the time per appointment (or
// per column) at each size and the ratio of the largest size's figure to the smallest's:
// work that grows with the data alone keeps the ratio near 1.
//
// FixedDensity: 20 resources with 10 appointments per resource and day, more days as N
// grows (1,000 to 100,000 appointments). A view of the 20 resources side by side pages
// through every day: each page connects the day's 20 schedules (loading them from
// OnNeedAppts) and lays them out; after the last page the view closes and the server
// frees everything. Counters: ns_per_appt_<N>, teardown_ns_per_appt_<N>, and the largest
// size's figure over the smallest's: ratio (work), teardown_ratio and total_ratio (both;
// the goal: at most 1.5).
//
// Dense: every appointment in one column (a day of 1,000 or 20,000) or in seven (a week of
// 10,000 or 100,000): load, lay out, close the view, free the server. Counters as
// above (the goal: at most 1.5, teardown linear).
//
// Columns: N resources side by side on one day (1,000 and 8,000 columns, 10 appointments
// each), added inside BeginUpdate / EndUpdate and one by one: add, lay out, paint the
// first frame, close. Counters:
// us_per_col_<N>, ratio (the goal: at most 1.5).
//
// Every appointment comes from a seeded generator, so that runs are comparable; the sizes
// run in turn five times over, and each size's median run counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVADays/KRVADays.h"

using namespace kirva;

namespace {

using TClock = std::chrono::steady_clock;
const TDateTime kFirstDay = EncodeDate(2025, 6, 2);

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

class TBenchDays : public TKIRVADays {
public:
  using TKIRVADays::TKIRVADays;
  using TKIRVADays::PaintWindow;
};

struct TGenAppt {
  std::string ID;
  int Res = 0;
  int Day = 0;
  int StartMin = 0;  // minutes after midnight
  int Minutes = 0;
};

// Appointments of Resources resources over Days days, PerDay per resource and day, starting
// on whole 5 minutes between 08:00 and 18:00, 15 to 90 minutes long.
class TGenerated {
public:
  TGenerated(int Resources, int Days, int PerDay, std::uint64_t Seed) : FResources(Resources) {
    std::mt19937_64 Rng(Seed);
    std::uniform_int_distribution<int> Start(0, 119), Length(3, 18);
    for (int R = 0; R < Resources; ++R)
      for (int D = 0; D < Days; ++D)
        for (int K = 0; K < PerDay; ++K) {
          TGenAppt A;
          A.ID = std::to_string(Appts.size() + 1);
          A.Res = R;
          A.Day = D;
          A.StartMin = 8 * 60 + 5 * Start(Rng);
          A.Minutes = 5 * Length(Rng);
          FIndex[Key(R, D)].push_back(Appts.size());
          Appts.push_back(std::move(A));
        }
  }
  static std::string ResName(int R) { return "R" + std::to_string(R); }

  // OnNeedAppts loads the schedule's appointments, as an application's store would.
  void Serve(TKIRVAServer& Server) const {
    Server.OnNeedAppts = [this, &Server](TObject*, TKIRVASched* S) {
      const int R = std::stoi(S->SchedName().substr(1));
      const int D = static_cast<int>(Trunc(S->SchedDate()) - Trunc(kFirstDay));
      auto It = FIndex.find(Key(R, D));
      if (It == FIndex.end()) return;
      for (std::size_t I : It->second) {
        const TGenAppt& G = Appts[I];
        TKIRVAAppt* A = Server.dbNewAppt(G.ID);
        const TDateTime Day = kFirstDay + G.Day;
        A->SetStartEnd(Day, G.StartMin / 1440.0, Day, (G.StartMin + G.Minutes) / 1440.0);
        A->SetDescription("Appointment " + G.ID);
        A->AddSchedule(S->SchedName());
      }
    };
  }

  std::vector<TGenAppt> Appts;

private:
  static std::int64_t Key(int R, int D) { return (static_cast<std::int64_t>(R) << 32) | D; }
  int FResources;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> FIndex;
};

struct TTimes {
  double WorkMs = 0;      // load, lay out, paint
  double TeardownMs = 0;  // close the view, free the server
};

// A headless view of 1280 x 800 on a server.
struct TScene {
  TScene() {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(kFirstDay + 0.5);
    Server = std::make_unique<TKIRVAServer>();
    View = std::make_unique<TBenchDays>();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, 1280, 800);
    View->SetServer(Server.get());
    View->SetTopRow(16);
  }
  // Asks every column's map, so that each is laid out.
  void LayOut() {
    for (int I = 0; I < View->Cols()->Count(); ++I)
      benchmark::DoNotOptimize(View->Cols()->Items(I)->Map()->ApptCountOnRow(0));
  }
  void Paint() { View->PaintWindow(Frame.Surface().Device(), TRect{0, 0, 1280, 800}); }
  double Teardown() {
    const auto Start = TClock::now();
    View.reset();
    Server.reset();
    return MsSince(Start);
  }
  TBitmap Frame{1280, 800};
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TBenchDays> View;
};

TTimes RunFixedDensity(int N) {
  const int Days = N / 200;
  TGenerated G(20, Days, 10, 0x5EED0000u + static_cast<unsigned>(N));
  TScene S;
  G.Serve(*S.Server);
  const auto Start = TClock::now();
  TKIRVADaysCols* Cols = S.View->Cols();
  for (int R = 0; R < 20; ++R) Cols->Add();
  for (int D = 0; D < Days; ++D) {
    Cols->BeginUpdate();
    for (int R = 0; R < 20; ++R) Cols->Items(R)->SetSchedule(TGenerated::ResName(R), kFirstDay + D);
    Cols->EndUpdate();
    S.LayOut();
  }
  TTimes T;
  T.WorkMs = MsSince(Start);
  T.TeardownMs = S.Teardown();
  return T;
}

// Appointments of one resource: Days columns, N / Days appointments each.
TTimes RunDense(int N, int Days) {
  TGenerated G(1, Days, N / Days, 0xDE45E000u + static_cast<unsigned>(N));
  TScene S;
  G.Serve(*S.Server);
  const auto Start = TClock::now();
  S.View->Cols()->BeginUpdate();
  for (int D = 0; D < Days; ++D) S.View->Cols()->Add()->SetSchedule("R0", kFirstDay + D);
  S.View->Cols()->EndUpdate();
  S.LayOut();
  TTimes T;
  T.WorkMs = MsSince(Start);
  T.TeardownMs = S.Teardown();
  return T;
}

TTimes RunColumns(int N, bool InUpdate) {
  TGenerated G(N, 1, 10, 0xC0150000u + static_cast<unsigned>(N));
  TScene S;
  G.Serve(*S.Server);
  const auto Start = TClock::now();
  TKIRVADaysCols* Cols = S.View->Cols();
  if (InUpdate) Cols->BeginUpdate();
  for (int R = 0; R < N; ++R) Cols->Add()->SetSchedule(TGenerated::ResName(R), kFirstDay);
  if (InUpdate) Cols->EndUpdate();
  S.LayOut();
  S.Paint();
  TTimes T;
  T.WorkMs = MsSince(Start);
  T.TeardownMs = S.Teardown();
  return T;
}

// Every size runs in turn, Rounds times over, and each size's median run counts (work and
// teardown each): on a shared machine other programs add time to any run, and a size run
// many times over in a row would find its memory in the caches, which a size run after
// the others does not.
constexpr int Rounds = 5;

template <typename TRun>
std::vector<TTimes> Medians(const std::vector<int>& Sizes, TRun&& Run) {
  std::vector<std::vector<TTimes>> All(Sizes.size());
  for (int Round = 0; Round < Rounds; ++Round)
    for (std::size_t I = 0; I < Sizes.size(); ++I) All[I].push_back(Run(Sizes[I]));
  std::vector<TTimes> Out;
  for (auto& Runs : All) {
    std::vector<double> W, T;
    for (const TTimes& R : Runs) {
      W.push_back(R.WorkMs);
      T.push_back(R.TeardownMs);
    }
    std::nth_element(W.begin(), W.begin() + Rounds / 2, W.end());
    std::nth_element(T.begin(), T.begin() + Rounds / 2, T.end());
    Out.push_back({W[Rounds / 2], T[Rounds / 2]});
  }
  return Out;
}

std::string Label(int N) {
  return N >= 1000 && N % 1000 == 0 ? std::to_string(N / 1000) + "k" : std::to_string(N);
}

// Per unit figures of every size, and the largest size's over the smallest's.
void ReportScaling(benchmark::State& State, const std::vector<int>& Sizes,
                   const std::vector<TTimes>& Runs, const char* Unit, double Scale,
                   double Appts) {
  std::vector<double> Per, PerTeardown;
  for (std::size_t I = 0; I < Sizes.size(); ++I) {
    Per.push_back(Runs[I].WorkMs * Scale / Sizes[I]);
    PerTeardown.push_back(Runs[I].TeardownMs * Scale / Sizes[I]);
    State.counters[std::string(Unit) + "_" + Label(Sizes[I])] = Per.back();
    State.counters[std::string("teardown_") + Unit + "_" + Label(Sizes[I])] = PerTeardown.back();
  }
  State.counters["ratio"] = Per.back() / Per.front();
  State.counters["teardown_ratio"] = PerTeardown.back() / PerTeardown.front();
  State.counters["total_ratio"] =
      (Per.back() + PerTeardown.back()) / (Per.front() + PerTeardown.front());
  State.counters["appointments"] = Appts;
}

void FixedDensity(benchmark::State& State) {
  const std::vector<int> Sizes{1000, 10000, 100000};
  std::vector<TTimes> Runs;
  for (auto _ : State) {
    const auto Start = TClock::now();
    Runs = Medians(Sizes, [&](int N) { return RunFixedDensity(N); });
    State.SetIterationTime(MsSince(Start) / 1000);
  }
  ReportScaling(State, Sizes, Runs, "ns_per_appt", 1e6, Sizes.back());
}
BENCHMARK(FixedDensity)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void DenseDay(benchmark::State& State) {
  const std::vector<int> Sizes{1000, 20000};
  std::vector<TTimes> Runs;
  for (auto _ : State) {
    const auto Start = TClock::now();
    Runs = Medians(Sizes, [&](int N) { return RunDense(N, 1); });
    State.SetIterationTime(MsSince(Start) / 1000);
  }
  ReportScaling(State, Sizes, Runs, "ns_per_appt", 1e6, Sizes.back());
}
BENCHMARK(DenseDay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void DenseWeek(benchmark::State& State) {
  const std::vector<int> Sizes{10000, 100000};
  std::vector<TTimes> Runs;
  for (auto _ : State) {
    const auto Start = TClock::now();
    Runs = Medians(Sizes, [&](int N) { return RunDense(N, 7); });
    State.SetIterationTime(MsSince(Start) / 1000);
  }
  ReportScaling(State, Sizes, Runs, "ns_per_appt", 1e6, Sizes.back());
}
BENCHMARK(DenseWeek)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void Columns(benchmark::State& State) {
  const bool InUpdate = State.range(0) != 0;
  const std::vector<int> Sizes{1000, 8000};
  std::vector<TTimes> Runs;
  for (auto _ : State) {
    const auto Start = TClock::now();
    Runs = Medians(Sizes, [&](int N) { return RunColumns(N, InUpdate); });
    State.SetIterationTime(MsSince(Start) / 1000);
  }
  ReportScaling(State, Sizes, Runs, "us_per_col", 1e3, Sizes.back() * 10.0);
}
BENCHMARK(Columns)->ArgName("in_update")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
