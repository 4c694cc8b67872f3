// The month view's first frame on a store of 1,000,000 appointments: 8 resources over ten
// years, about 34 appointments per resource and day. The program's own path, headless: open
// the SQLite store, make the server and the views, show the month of a day in the middle of
// the decade for every resource, load what it shows (42 days, each resource's rows read in
// one go as the program does) and paint it once.
//
// Counters: ms_first_frame (start to the month's first frame; goal under 100 ms),
// ms_month (the month view alone, the store already open: asking for its 336 schedules,
// loading them and painting), ms_plain_read (the baseline: the same days' rows read by the
// store, one span read per resource, nothing built from them), ratio = ms_month /
// ms_plain_read (what the view adds to the reading), appts_loaded (what the 42 days hold),
// rows_plain, entries_drawn and more_links (what the frame drew).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVADays/Month.h"
#include "apps/Scheduler/SchedulerApp.h"
#include "apps/Store/SqliteStore.h"
#include "bench/BenchStore.h"

using namespace kirva;
namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
const int kFirstDay = static_cast<int>(EncodeDate(2020, 1, 1));
constexpr int kDays = 3653;
constexpr int kResources = 8;
constexpr int kAppts = 1000000;
const TDate kShown = EncodeDate(2025, 6, 18);

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

std::string ResourceName(int R) { return "Room " + std::string(R < 10 ? "0" : "") + std::to_string(R); }

// The store in the scheduler's own layout (made by the store, so that it has its indexes),
// filled with SQLite directly in one transaction: appointments spread evenly over the days
// and resources, between 08:00 and 17:00.
std::string MakeStore(const fs::path& Dir) {
  const std::string Path = (Dir / "month-1m.db").string();
  std::vector<std::string> Resources;
  for (int R = 1; R <= kResources; ++R) Resources.push_back(ResourceName(R));
  bench::TBulkStore Store(Path, Resources);
  std::mt19937 Rng(0x3047);
  for (int I = 0; I < kAppts; ++I) {
    const int R = I % kResources + 1;
    TStoredAppt A;
    A.ID = "M" + std::to_string(I);
    A.StartDay = A.EndDay = kFirstDay + (I / kResources) % kDays;
    A.StartTime = (8 * 60 + 5 * static_cast<int>(Rng() % 96)) / 1440.0;
    A.EndTime = A.StartTime + 5 * (3 + static_cast<int>(Rng() % 9)) / 1440.0;
    A.Description = "Visit " + A.ID;
    A.Schedules = {ResourceName(R)};
    Store.Add(A);
  }
  Store.Commit();
  return Path;
}

struct TStore {
  TStore() {
    Dir = fs::temp_directory_path() / ("kirva-bench-month-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Path = MakeStore(Dir);
  }
  ~TStore() {
    std::error_code Ec;
    if (!std::getenv("KIRVA_BENCH_KEEP")) fs::remove_all(Dir, Ec);
  }
  fs::path Dir;
  std::string Path;
};

struct TFrame {
  double FirstFrameMs = 0;
  double MonthMs = 0;
  int Loaded = 0;
  TMonthPaintCounters Drawn;
};

TFrame MonthFrame(const std::string& Path) {
  TSchedulerOptions Options;
  Options.DbPath = Path;
  Options.HasDate = true;
  Options.Date = kShown;
  TFrame F;
  const auto Start = TClock::now();
  {
    TSchedulerApp App(Options);
    const auto MonthStart = TClock::now();
    {
      TKIRVAMonth Month;
      Month.SetBounds(0, 0, 1100, 760);
      Month.SetDate(kShown);
      Month.SetResources(App.ShownResources());
      App.ConnectMonth(Month);
      Month.HandleNeeded();
      Month.Repaint();
      F.MonthMs = MsSince(MonthStart);
      F.FirstFrameMs = MsSince(Start);
      F.Drawn = Month.LastPaint();
      for (int Cell = 0; Cell < MonthGridDays; ++Cell)
        F.Loaded += static_cast<int>(Month.CellEntries(Cell).size());
    }
    App.ReleaseView();
  }
  return F;
}

// The same 42 days' rows of every resource as the store reads them, one span read per
// resource and nothing built from them: what any view of those days must wait for.
double PlainReadMs(const std::string& Path, int& Rows) {
  const auto Start = TClock::now();
  TSqliteStore Store(Path);
  const TDate First = MonthGridStart(kShown, 1);
  Rows = 0;
  for (int R = 1; R <= kResources; ++R) {
    std::vector<TStoreProblem> Problems;
    const auto Read = Store.LoadSpan(ResourceName(R), static_cast<std::int64_t>(First),
                                     static_cast<std::int64_t>(First) + MonthGridDays - 1, Problems);
    Rows += static_cast<int>(Read.size());
    benchmark::DoNotOptimize(Read.data());
  }
  return MsSince(Start);
}

void MonthFirstFrame(benchmark::State& State) {
  HeadlessClock().Reset();
  HeadlessClock().SetNow(kShown + 0.4);
  static TStore Store;
  double First = 0, MonthMs = 0, Plain = 0;
  int Runs = 0, Rows = 0;
  TFrame Last;
  for (auto _ : State) {
    Last = MonthFrame(Store.Path);
    const double P = PlainReadMs(Store.Path, Rows);
    State.SetIterationTime(Last.FirstFrameMs / 1000.0);
    First += Last.FirstFrameMs;
    MonthMs += Last.MonthMs;
    Plain += P;
    ++Runs;
  }
  State.counters["ms_first_frame"] = First / Runs;
  State.counters["ms_month"] = MonthMs / Runs;
  State.counters["ms_plain_read"] = Plain / Runs;
  State.counters["ratio"] = MonthMs / Plain;
  State.counters["appts_loaded"] = Last.Loaded;
  State.counters["rows_plain"] = Rows;
  State.counters["entries_drawn"] = Last.Drawn.EntriesDrawn;
  State.counters["more_links"] = Last.Drawn.MoreDrawn;
}
BENCHMARK(MonthFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
