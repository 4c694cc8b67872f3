// How long a change takes from one desk to another through the shared PostgreSQL store: the
// time from a post on desk A (its write, with the announcement) until desk B shows the new
// text (B's socket woke the event loop, B's adapter read the row and refreshed the server),
// as median and 99th percentile over 1,000 changes, against a private server.
//
// The baseline is the same work done plainly with libpq in the same run: one statement that
// updates the row and notifies, a listener that wakes on its socket and reads the row back.
// The ratio says what the store, the adapter and the server's refresh add to it.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/Store/Tests/PgTestDesk.h"
#include "apps/Store/Tests/PgTestServer.h"

namespace {

using namespace kirva;
using Clock = std::chrono::steady_clock;

constexpr int Changes = 1000;
constexpr int Day = 46000;

double Percentile(std::vector<double> V, double P) {
  std::sort(V.begin(), V.end());
  const std::size_t I = std::min(V.size() - 1, static_cast<std::size_t>(P * (V.size() - 1) + 0.5));
  return V[I];
}

double Ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

std::vector<double> RawLatencies(pgtest::TPgTestServer& Server, const std::string& Uri) {
  PGconn* Writer = PQconnectdb(Uri.c_str());
  PGconn* Listener = PQconnectdb(Uri.c_str());
  if (PQstatus(Writer) != CONNECTION_OK || PQstatus(Listener) != CONNECTION_OK)
    throw std::runtime_error(PQerrorMessage(Writer));
  auto Exec = [](PGconn* C, const char* Sql, int N = 0, const char* const* V = nullptr) {
    PGresult* R = PQexecParams(C, Sql, N, nullptr, V, nullptr, nullptr, 0);
    if (PQresultStatus(R) != PGRES_COMMAND_OK && PQresultStatus(R) != PGRES_TUPLES_OK)
      throw std::runtime_error(PQerrorMessage(C));
    std::string First = PQntuples(R) > 0 ? PQgetvalue(R, 0, 0) : "";
    PQclear(R);
    return First;
  };
  Exec(Writer, "CREATE TABLE plain (id text PRIMARY KEY, description text NOT NULL)");
  Exec(Writer, "INSERT INTO plain VALUES ('X', '')");
  Exec(Listener, "LISTEN plain_channel");
  (void)Server;
  std::vector<double> Result;
  const pollfd Idle{PQsocket(Listener), POLLIN, 0};
  for (int I = 0; I < Changes; ++I) {
    const std::string Text = "change " + std::to_string(I);
    const char* V[] = {Text.c_str()};
    const auto T0 = Clock::now();
    Exec(Writer,
         "WITH u AS (UPDATE plain SET description = $1 WHERE id = 'X' RETURNING id)"
         " SELECT pg_notify('plain_channel', id) FROM u",
         1, V);
    for (;;) {
      pollfd P = Idle;
      poll(&P, 1, 1000);
      PQconsumeInput(Listener);
      PGnotify* N = PQnotifies(Listener);
      if (!N) continue;
      PQfreemem(N);
      break;
    }
    const std::string Seen = Exec(Listener, "SELECT description FROM plain WHERE id = 'X'");
    Result.push_back(Ms(Clock::now() - T0));
    if (Seen != Text) throw std::runtime_error("the listener read \"" + Seen + "\"");
  }
  PQfinish(Writer);
  PQfinish(Listener);
  return Result;
}

std::vector<double> StoreLatencies(const std::string& Uri) {
  pgtest::TDesk A(Uri), B(Uri);
  A.Show("Room", Day);
  B.Show("Room", Day);
  TKIRVAAppt* Mine = A.Server->dbNewAppt("X");
  Mine->SetStartEnd(Day, EncodeTime(9, 0, 0, 0), Day, EncodeTime(10, 0, 0, 0));
  Mine->AddSchedule("Room");
  if (!pgtest::WaitUntil([&] { return B.Server->FindAppt("X") != nullptr; }, 5000))
    throw std::runtime_error("desk B never saw the appointment");
  TKIRVAAppt* Theirs = B.Server->FindAppt("X");
  std::vector<double> Result;
  for (int I = 0; I < Changes; ++I) {
    const std::string Text = "change " + std::to_string(I);
    const auto T0 = Clock::now();
    Mine->SetDescription(Text);
    Mine->Post();
    if (!pgtest::WaitUntil([&] { return Theirs->Description() == Text; }, 5000))
      throw std::runtime_error("desk B did not see " + Text);
    Result.push_back(Ms(Clock::now() - T0));
  }
  if (!A.Errors.empty() || !B.Errors.empty()) throw std::runtime_error("a desk reported a failure");
  return Result;
}

void BM_NotifyLatency(benchmark::State& State) {
  if (pgtest::ServerBinDir().empty()) {
    State.SkipWithError("PostgreSQL server binaries not found (Debian: postgresql)");
    return;
  }
  pgtest::TPgTestServer Server;
  Server.Create();
  const std::string Uri = Server.MakeDatabase("bench");
  for (auto _ : State) {
    const std::vector<double> Raw = RawLatencies(Server, Uri);
    const std::vector<double> Store = StoreLatencies(Uri);
    State.counters["median_ms"] = Percentile(Store, 0.5);
    State.counters["p99_ms"] = Percentile(Store, 0.99);
    State.counters["plain_median_ms"] = Percentile(Raw, 0.5);
    State.counters["plain_p99_ms"] = Percentile(Raw, 0.99);
    State.counters["median_ratio"] = Percentile(Store, 0.5) / Percentile(Raw, 0.5);
    State.counters["changes"] = Changes;
  }
  HeadlessClock().Reset();
}
BENCHMARK(BM_NotifyLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
