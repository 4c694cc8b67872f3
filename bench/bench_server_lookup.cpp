// The server's look-ups against the linear scans they replace, at 1,000, 10,000 and
// 100,000 appointments. Each benchmark times the server's operation and, in the same run,
// the linear reference on the same data; the counter "ratio" is reference time divided by
// server time (FindAppt must stay at least 50 times faster at 100,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVAServer/KRVAServer.h"

using namespace kirva;

namespace {

constexpr int kNames = 20;
const TDateTime kFirstDay = EncodeDate(2001, 1, 1);

std::string ResName(int I) { return "Room " + std::to_string(I % kNames); }
int DayOf(int I, int N) { return (I / kNames) % std::max(1, N / (kNames * 5)); }

// N appointments over kNames resources, about five per resource and day.
struct TWorld {
  explicit TWorld(int N) : Server(std::make_unique<TKIRVAServer>()) {
    HeadlessClock().Reset();
    Server->Cache()->SetCacheType(ctNone);
    for (int I = 0; I < N; ++I) {
      TKIRVAAppt* A = Server->dbNewAppt("appt-" + std::to_string(I));
      TDateTime D = kFirstDay + DayOf(I, N);
      A->SetStartEnd(D, EncodeTime(8 + I % 8, 0, 0, 0), D, EncodeTime(17, 0, 0, 0));
      A->AddSchedule(ResName(I));
      Appts.push_back(A);
    }
  }
  std::unique_ptr<TKIRVAServer> Server;
  std::vector<TKIRVAAppt*> Appts;
};

// The linear references: what a registry searched entry by entry with case-insensitive
// comparison costs.
TKIRVAAppt* LinearFindAppt(const TWorld& W, const std::string& ID) {
  for (TKIRVAAppt* A : W.Appts)
    if (SameText(A->ID(), ID)) return A;
  return nullptr;
}

int LinearConnect(const TWorld& W, const std::string& Name, TDateTime Day) {
  int Found = 0;
  for (TKIRVAAppt* A : W.Appts)
    if (A->StartDate() <= Day && Day <= A->EndDate() && A->IndexOfSchedule(Name) >= 0) ++Found;
  return Found;
}

template <typename F>
double NsPerCall(int Calls, F&& Fn) {
  auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Calls; ++I) Fn(I);
  auto End = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(End - Start).count() / Calls;
}

// Both timings and how many times the server's indexed look-up beats the plain walk.
void ReportRatio(benchmark::State& State, double ServerNs, double LinearNs) {
  State.counters["server_ns"] = ServerNs;
  State.counters["linear_ns"] = LinearNs;
  State.counters["ratio"] = LinearNs / ServerNs;
}

void BM_FindAppt(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  TWorld W(N);
  std::mt19937 Rng(7);
  std::vector<std::string> Keys;
  for (int I = 0; I < 1024; ++I) Keys.push_back("APPT-" + std::to_string(Rng() % N));
  std::size_t K = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(W.Server->FindAppt(Keys[K++ & 1023]));
  }
  double Indexed = NsPerCall(20000, [&](int I) { benchmark::DoNotOptimize(W.Server->FindAppt(Keys[I & 1023])); });
  double Linear = NsPerCall(std::max(20, 2000000 / N), [&](int I) {
    benchmark::DoNotOptimize(LinearFindAppt(W, Keys[I & 1023]));
  });
  ReportRatio(State, Indexed, Linear);
}

void BM_FindSchedule(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  TWorld W(N);
  std::vector<TKIRVASched*> Scheds;
  const int Days = std::max(1, N / (kNames * 5));
  for (int D = 0; D < Days; ++D)
    for (int R = 0; R < kNames; ++R) {
      TKIRVASched* S = nullptr;
      bool Created;
      W.Server->RetrieveSchedule(ResName(R), kFirstDay + D, S, Created);
      Scheds.push_back(S);
    }
  std::mt19937 Rng(11);
  std::vector<std::pair<std::string, TDateTime>> Keys;
  for (int I = 0; I < 1024; ++I) Keys.emplace_back(ResName(Rng() % kNames), kFirstDay + Rng() % Days);
  std::size_t K = 0;
  for (auto _ : State) {
    const auto& Key = Keys[K++ & 1023];
    benchmark::DoNotOptimize(W.Server->FindSchedule(Key.first, Key.second));
  }
  auto Linear = [&](const std::string& Name, TDateTime Day) -> TKIRVASched* {
    for (TKIRVASched* S : Scheds)
      if (Trunc(S->SchedDate()) == Trunc(Day) && SameText(S->SchedName(), Name)) return S;
    return nullptr;
  };
  double Indexed = NsPerCall(20000, [&](int I) {
    benchmark::DoNotOptimize(W.Server->FindSchedule(Keys[I & 1023].first, Keys[I & 1023].second));
  });
  double Lin = NsPerCall(std::max(20, 200000 / static_cast<int>(Scheds.size())), [&](int I) {
    benchmark::DoNotOptimize(Linear(Keys[I & 1023].first, Keys[I & 1023].second));
  });
  State.counters["schedules"] = static_cast<double>(Scheds.size());
  ReportRatio(State, Indexed, Lin);
}

// A new appointment: the server checks its ID is free before it creates it.
void BM_NewAppt(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  TWorld W(N);
  int Next = 0;
  for (auto _ : State) {
    TKIRVAAppt* A = W.Server->dbNewAppt("new-" + std::to_string(Next++));
    State.PauseTiming();
    delete A;
    State.ResumeTiming();
  }
  double Indexed = NsPerCall(2000, [&](int I) {
    delete W.Server->dbNewAppt("again-" + std::to_string(I));
  });
  double Linear = NsPerCall(std::max(20, 2000000 / N), [&](int I) {
    std::string ID = "lin-" + std::to_string(I);
    if (!LinearFindAppt(W, ID)) delete new TKIRVAAppt(W.Server.get(), ID);
  });
  ReportRatio(State, Indexed, Linear);
}

// A client requests a schedule that does not exist yet: the server makes it and connects
// its appointments (found through the (name, day) index), then the client lets it go and
// it is freed. The reference finds the appointments by walking all of them.
void BM_RequestSchedule(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  TWorld W(N);
  TKIRVAComponent Client;
  Client.SetServer(W.Server.get());
  const int Days = std::max(1, N / (kNames * 5));
  int I = 0;
  auto Request = [&](int J) {
    std::string Name = ResName(J % kNames);
    TDateTime Day = kFirstDay + (J / kNames) % Days;
    TKIRVASched* S = Client.RetrieveSchedule(Name, Day);
    benchmark::DoNotOptimize(S->ApptCount());
    Client.ReleaseSchedule(Name, Day);
    delete S;
  };
  for (auto _ : State) Request(I++);
  double Indexed = NsPerCall(2000, Request);
  double Linear = NsPerCall(std::max(20, 2000000 / N), [&](int J) {
    benchmark::DoNotOptimize(LinearConnect(W, ResName(J % kNames), kFirstDay + (J / kNames) % Days));
  });
  ReportRatio(State, Indexed, Linear);
}

}  // namespace

BENCHMARK(BM_FindAppt)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindSchedule)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_NewAppt)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RequestSchedule)->Arg(1000)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
