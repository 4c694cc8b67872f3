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

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "Framework/Headless/HeadlessClock.h"
#include "apps/Scheduler/SchedulerApp.h"
#include "apps/Store/SqliteStore.h"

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

void Check(int Rc, sqlite3* Db) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(Db));
}

// A store of N appointments in the scheduler's own layout (made by the store, so that it
// has its indexes), filled with SQLite directly in one transaction.
std::string MakeStore(const fs::path& Dir, int N) {
  const std::string Path = (Dir / ("store-" + std::to_string(N) + ".db")).string();
  fs::remove(Path);
  {
    TSqliteStore Made(Path);
    std::vector<TStoredResource> Resources;
    for (int R = 1; R <= kResources; ++R)
      Resources.push_back({"Room " + std::string(R < 10 ? "0" : "") + std::to_string(R), true});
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
    const double Start = (8 * 60 + 5 * static_cast<int>(Rng() % 110)) / 1440.0;
    const double End = Start + 5 * (3 + static_cast<int>(Rng() % 16)) / 1440.0;
    const std::string ID = "A" + std::to_string(I);
    const std::string Res = "Room " + std::string(R < 10 ? "0" : "") + std::to_string(R);
    sqlite3_bind_text(Appt, 1, ID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(Appt, 2, Day);
    sqlite3_bind_double(Appt, 3, Start);
    sqlite3_bind_double(Appt, 4, End);
    sqlite3_bind_text(Appt, 5, ("Appointment " + ID).c_str(), -1, SQLITE_TRANSIENT);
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

struct TStores {
  TStores() {
    Dir = fs::temp_directory_path() / ("kirva-bench-start-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Small = MakeStore(Dir, 10000);
    Large = MakeStore(Dir, 1000000);
  }
  ~TStores() {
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
