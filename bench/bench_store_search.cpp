// Search over a store of a million appointments: each query as the window runs it (the
// first 500 matches by date, read with their resources), median and 99th percentile per
// query, and the matches found. The baseline is the plain way to the same answer without
// the index: every appointment's words read and matched by the same rule.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/Store/SqliteStore.h"
#include "bench/BenchStore.h"
#include "apps/Store/StoreSearch.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

constexpr int kAppointments = 1000000;
constexpr int kResources = 20;
constexpr int kSurnames = 4000;
constexpr std::size_t kListed = 500;  // the window's list

const char* const Kinds[] = {"Checkup", "Consultation", "Follow-up", "X-ray", "Cleaning", "Filling",
                             "Crown fitting", "Root canal", "Implant review", "Emergency",
                             "Vaccination", "Blood test", "Physiotherapy", "Massage", "Delivery"};

// Made-up surnames with accents here and there, as a front desk's list has them.
std::string Surname(int I) {
  static const char* const Syl[] = {"ber", "mül", "ka", "sch", "ö", "ner", "li", "ve", "tor", "ski",
                                    "ri", "ga", "lo", "fé", "dan", "wi", "mo", "za", "ké", "hu"};
  std::string S;
  int N = I;
  for (int K = 0; K < 3; ++K, N /= 20) S += Syl[N % 20];
  S[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(S[0])));
  return S;
}

void Check(int Rc, sqlite3* Db) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

// The store made by the store (its layout, indexes and triggers), filled in one transaction
// with the words the store's own writes make (SearchWords); the index follows by its triggers.
std::string MakeStore(const fs::path& Dir) {
  const std::string Path = (Dir / "search.db").string();
  std::vector<std::string> Resources;
  for (int R = 1; R <= kResources; ++R) Resources.push_back("Room " + std::to_string(R));
  bench::TBulkStore Store(Path, Resources, true);
  std::mt19937 Rng(0x5EA2C4);
  for (int I = 0; I < kAppointments; ++I) {
    TStoredAppt A;
    A.ID = "A" + std::to_string(I);
    A.Schedules = {"Room " + std::to_string(I % kResources + 1)};
    A.StartDay = 45000 + static_cast<int>(Rng() % 2000);
    A.EndDay = A.StartDay;
    A.StartTime = (8 * 60 + 5 * static_cast<int>(Rng() % 110)) / 1440.0;
    A.EndTime = A.StartTime + 30 / 1440.0;
    A.Description = std::string(Kinds[Rng() % std::size(Kinds)]) + ": " + Surname(static_cast<int>(Rng() % kSurnames));
    Store.Add(A);
  }
  Store.Commit();
  return Path;
}

struct TStore {
  TStore() {
    Dir = fs::temp_directory_path() / ("kirva-bench-search-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Path = MakeStore(Dir);
    Store = std::make_unique<TSqliteStore>(Path);
  }
  ~TStore() {
    Store.reset();
    std::error_code Ec;
    // KIRVA_BENCH_KEEP=1 leaves the store for a look with sqlite3.
    if (!std::getenv("KIRVA_BENCH_KEEP")) fs::remove_all(Dir, Ec);
  }
  fs::path Dir;
  std::string Path;
  std::unique_ptr<TSqliteStore> Store;
};

TStore& Store() {
  static TStore S;
  return S;
}

// What a user types: a whole surname, its first letters, a kind and a name, a kind alone
// (tens of thousands of matches, the list cut at 500), a resource, nothing there.
const char* const Queries[] = {"Müllika", "mül", "checkup berli", "crown", "room 7", "nobody"};

double Percentile(std::vector<double> Ms, double P) {
  std::sort(Ms.begin(), Ms.end());
  return Ms[std::min(Ms.size() - 1, static_cast<std::size_t>(P * static_cast<double>(Ms.size())))];
}

void BM_Search(benchmark::State& State) {
  TSqliteStore& S = *Store().Store;
  const std::string Query = Queries[State.range(0)];
  std::vector<double> Ms;
  std::size_t Found = 0;
  bool More = false;
  for (auto _ : State) {
    std::vector<TStoreProblem> Problems;
    const auto T0 = std::chrono::steady_clock::now();
    const TSearchResult R = SearchAppointments(S, Query, kListed, 46100, TTimeZone::Utc(), Problems);
    Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
    Found = R.Hits.size();
    More = R.More;
    benchmark::DoNotOptimize(Found);
  }
  State.SetLabel(Query);
  State.counters["matches_listed"] = static_cast<double>(Found);
  State.counters["more_than_listed"] = More ? 1 : 0;
  State.counters["median_ms"] = Percentile(Ms, 0.5);
  State.counters["p99_ms"] = Percentile(Ms, 0.99);
}
BENCHMARK(BM_Search)->DenseRange(0, std::size(Queries) - 1)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same answer without the index: every row's words read and matched in turn.
void BM_ScanBaseline(benchmark::State& State) {
  const std::string Query = Queries[State.range(0)];
  const std::vector<std::string> Words = SearchQueryWords(Query);
  sqlite3* Db = nullptr;
  Check(sqlite3_open_v2(Store().Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr), Db);
  std::size_t Matches = 0;
  for (auto _ : State) {
    sqlite3_stmt* S = nullptr;
    Check(sqlite3_prepare_v2(Db, "SELECT words FROM appointment_search", -1, &S, nullptr), Db);
    Matches = 0;
    while (sqlite3_step(S) == SQLITE_ROW)
      if (SearchMatches(Words, reinterpret_cast<const char*>(sqlite3_column_text(S, 0)))) ++Matches;
    sqlite3_finalize(S);
    benchmark::DoNotOptimize(Matches);
  }
  sqlite3_close(Db);
  State.SetLabel(Query);
  State.counters["matches_all"] = static_cast<double>(Matches);
}
BENCHMARK(BM_ScanBaseline)->DenseRange(0, std::size(Queries) - 1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kirva

BENCHMARK_MAIN();
