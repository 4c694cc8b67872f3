// The scheduler's start on stores of 10,000 and 1,000,000 appointments: 20 resources over
// a year, the day shown holding the same 48 appointments per resource in both, every other
// day of the larger store a hundred times as full. Start to first frame is
// the program's own path, headless: open the SQLite store, make the server, the day view
// of the resources side by side on a day in the middle of the year and the printer, load
// what the view shows, paint it once.
//
// Counters: ms_10k and ms_1m (start to first frame), appts_shown_10k / appts_shown_1m (what
// the first frame holds), ratio = ms_1m / ms_10k (the goal: at most 1.5: the start follows
// what is shown, not what is stored).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "Framework/Headless/HeadlessClock.h"
#include "apps/Scheduler/SchedulerApp.h"
#include "apps/Store/SqliteStore.h"
#include "bench/BenchStore.h"

using namespace kirva;
namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
const int kFirstDay = static_cast<int>(EncodeDate(2025, 1, 1));
constexpr int kDays = 365;
constexpr int kResources = 20;
const TDate kShown = EncodeDate(2025, 7, 2);
constexpr int kShownPerResource = 48;

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// A store of N appointments in the scheduler's own layout (made by the store, so that it
// has its indexes), filled with SQLite directly in one transaction.
std::string MakeStore(const fs::path& Dir, int N) {
  const std::string Path = (Dir / ("store-" + std::to_string(N) + ".db")).string();
  std::vector<std::string> Resources;
  for (int R = 1; R <= kResources; ++R) Resources.push_back("Room " + std::string(R < 10 ? "0" : "") + std::to_string(R));
  bench::TBulkStore Store(Path, Resources);
  std::mt19937 Rng(0x5C4ED);
  const int ShownDay = static_cast<int>(kShown);
  const int OnShownDay = kShownPerResource * kResources;
  for (int I = 0; I < N; ++I) {
    const int R = I % kResources + 1;
    // The shown day first, the rest over the other days of the year.
    int Day = ShownDay;
    if (I >= OnShownDay) {
      Day = kFirstDay + ((I - OnShownDay) / kResources) % (kDays - 1);
      if (Day >= ShownDay) ++Day;
    }
    TStoredAppt A;
    A.ID = "A" + std::to_string(I);
    A.StartDay = A.EndDay = Day;
    A.StartTime = (8 * 60 + 5 * static_cast<int>(Rng() % 110)) / 1440.0;
    A.EndTime = A.StartTime + 5 * (3 + static_cast<int>(Rng() % 16)) / 1440.0;
    A.Description = "Appointment " + A.ID;
    A.Schedules = {Resources[static_cast<std::size_t>(R - 1)]};
    Store.Add(A);
  }
  Store.Commit();
  return Path;
}

struct TStores {
  TStores() {
    Dir = fs::temp_directory_path() / ("kirva-bench-start-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Small = MakeStore(Dir, 10000);
    Large = MakeStore(Dir, 1000000);
  }
  ~TStores() {
    // KIRVA_BENCH_KEEP=1 leaves the stores for a look with sqlite3.
    if (const char* Keep = std::getenv("KIRVA_BENCH_KEEP"); Keep && std::string(Keep) == "1") return;
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  fs::path Dir;
  std::string Small, Large;
};

// Start to first frame; Shown receives the appointments the frame holds.
double StartMs(const std::string& Path, int& Shown) {
  TSchedulerOptions Options;
  Options.DbPath = Path;
  Options.HasDate = true;
  Options.Date = kShown;
  const auto Start = TClock::now();
  double Ms = 0;
  {
    TSchedulerApp App(Options);
    App.Days().HandleNeeded();
    App.Days().Repaint();
    Ms = MsSince(Start);
    Shown = 0;
    for (int I = 0; I < App.Days().Cols()->Count(); ++I)
      if (TKIRVASched* S = App.Days().Cols()->Items(I)->Schedule()) Shown += S->ApptCount();
    App.ReleaseView();
  }
  return Ms;
}

void SchedulerStart(benchmark::State& State) {
  HeadlessClock().Reset();
  HeadlessClock().SetNow(kShown + 0.4);
  static TStores Stores;
  double SmallMs = 0, LargeMs = 0;
  int Runs = 0, SmallShown = 0, LargeShown = 0;
  for (auto _ : State) {
    const double S = StartMs(Stores.Small, SmallShown);
    const double L = StartMs(Stores.Large, LargeShown);
    State.SetIterationTime((S + L) / 1000.0);
    SmallMs += S;
    LargeMs += L;
    ++Runs;
  }
  State.counters["ms_10k"] = SmallMs / Runs;
  State.counters["ms_1m"] = LargeMs / Runs;
  State.counters["appts_shown_10k"] = SmallShown;
  State.counters["appts_shown_1m"] = LargeShown;
  State.counters["ratio"] = LargeMs / SmallMs;
}
BENCHMARK(SchedulerStart)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
