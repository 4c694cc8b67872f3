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

#include <sqlite3.h>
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

void Check(int Rc, sqlite3* Db) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(Db));
}

std::string ResourceName(int R) { return "Room " + std::string(R < 10 ? "0" : "") + std::to_string(R); }

// The store in the scheduler's own layout (made by the store, so that it has its indexes),
// filled with SQLite directly in one transaction: appointments spread evenly over the days
// and resources, between 08:00 and 17:00.
std::string MakeStore(const fs::path& Dir) {
  const std::string Path = (Dir / "month-1m.db").string();
  fs::remove(Path);
  {
    TSqliteStore Made(Path);
    std::vector<TStoredResource> Resources;
    for (int R = 1; R <= kResources; ++R) Resources.push_back({ResourceName(R), true});
    Made.Seed(Resources, {});
  }
  sqlite3* Db = nullptr;
  Check(sqlite3_open(Path.c_str(), &Db), Db);
  Check(sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr), Db);
  sqlite3_stmt *Appt = nullptr, *Name = nullptr;
  Check(sqlite3_prepare_v2(Db,
                           "INSERT INTO appointments (id_key, id, start_day, start_time, end_day,"
                           " end_time, description, color, bar_color) VALUES (?1, ?1, ?2, ?3, ?2,"
                           " ?4, ?5, 536870912, 536870912)",
                           -1, &Appt, nullptr),
        Db);
  Check(sqlite3_prepare_v2(Db,
                           "INSERT INTO appointment_schedules (appt_key, position, name, name_key)"
                           " VALUES (?1, 0, ?2, upper(?2))",
                           -1, &Name, nullptr),
        Db);
  std::mt19937 Rng(0x3047);
  for (int I = 0; I < kAppts; ++I) {
    const int R = I % kResources + 1;
    const int Day = kFirstDay + (I / kResources) % kDays;
    const double Start = (8 * 60 + 5 * static_cast<int>(Rng() % 96)) / 1440.0;
    const double End = Start + 5 * (3 + static_cast<int>(Rng() % 9)) / 1440.0;
    const std::string ID = "M" + std::to_string(I);
    const std::string Res = ResourceName(R);
    sqlite3_bind_text(Appt, 1, ID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(Appt, 2, Day);
    sqlite3_bind_double(Appt, 3, Start);
    sqlite3_bind_double(Appt, 4, End);
    sqlite3_bind_text(Appt, 5, ("Visit " + ID).c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(Appt), Db);
    sqlite3_reset(Appt);
    sqlite3_bind_text(Name, 1, ID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(Name, 2, Res.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(Name), Db);
    sqlite3_reset(Name);
  }
  sqlite3_finalize(Appt);
  sqlite3_finalize(Name);
  Check(sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr), Db);
  sqlite3_close(Db);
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
