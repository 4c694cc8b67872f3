// Many desks writing one shared PostgreSQL store at once: 8, 32 and 64 desks in this
// process, each making 200 changes (new appointments, and every fifth an edit of one it made
// before), all desks posting in turn at every step. Afterwards every desk's view must equal
// the database; the benchmark fails otherwise.
//
// Reported beside the time: the post → refresh latency, from a desk's post until another
// desk shows the change, over every (change, other desk) pair — median, 99th percentile and
// maximum. In BM_DesksPosting all desks share this one thread, so the figure includes
// waiting for the other desks' work (a desk's change is only read once every desk after it
// has posted too), as a single busy machine would. BM_DesksOwnProcess gives each desk a
// process of its own, as desks on machines of their own are: the steps are kept in step by
// the parent, the times are read from the system's monotonic clock, which every process
// shares.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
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

// The change a desk makes at a step: a new appointment, or every fifth step an edit of the
// one it made four steps before.
std::string ChangeID(int D, int Step) {
  return "d" + std::to_string(D) + "-" + std::to_string(Step % 5 == 4 ? Step - 4 : Step);
}
std::string ChangeText(int D, int Step) {
  return "desk " + std::to_string(D) + " change " + std::to_string(Step);
}
void MakeChange(pgtest::TDesk& Me, int D, int Step) {
  const std::string ID = ChangeID(D, Step), Text = ChangeText(D, Step);
  if (Step % 5 == 4) {
    TKIRVAAppt* A = Me.Server->FindAppt(ID);
    A->SetDescription(Text);
    A->Post();
  } else {
    TKIRVAAppt* A = Me.Server->dbNewAppt(ID);
    const int Minute = (Step * 7 + D) % (22 * 60);
    A->SetStartEnd(Day, EncodeTime(Minute / 60, Minute % 60, 0, 0), Day,
                   EncodeTime(Minute / 60 + 1, Minute % 60, 0, 0));
    A->SetDescription(Text);
    A->AddSchedule(Rooms[Step % 3]);
  }
}

// Every desk's view against the database; empty when all agree.
std::string CheckViews(const std::string& Uri, const std::vector<pgtest::TDesk*>& Desks, std::size_t& Rows) {
  TPgStore Reader(Uri);
  Rows = 0;
  for (const char* Room : Rooms) {
    std::vector<TStoreProblem> Problems;
    std::vector<std::pair<std::string, std::string>> Truth;
    for (const TStoredAppt& A : Reader.LoadAppts(Room, Day, Problems)) Truth.emplace_back(A.ID, A.Description);
    std::sort(Truth.begin(), Truth.end());
    Rows += Truth.size();
    for (pgtest::TDesk* D : Desks)
      if (D->Shown(Room, Day) != Truth || !D->Errors.empty() || D->Adapter->PendingCount() != 0)
        return "a desk's view differs from the database";
  }
  return {};
}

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
        const std::string ID = ChangeID(D, Step), Text = ChangeText(D, Step);
        const auto T0 = Clock::now();
        MakeChange(*Desk[D], D, Step);
        Waiting.push_back({ID, Text, D, T0, std::vector<bool>(Desks, false), Desks - 1});
        Waiting.back().Seen[D] = true;
      }
      // Until every desk shows every change of this step.
      const auto Deadline = Clock::now() + std::chrono::seconds(60);
      std::size_t Open = Waiting.size();
      // Work the posts left queued runs before any wait: a wait would otherwise add its whole
      // timeout to what the next check sees.
      for (bool First = true; Open > 0 && Clock::now() < Deadline; First = false) {
        if (First)
          HeadlessClock().ProcessMessages();
        else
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
    std::vector<pgtest::TDesk*> All;
    for (auto& D : Desk) All.push_back(D.get());
    std::size_t Rows = 0;
    if (const std::string Fault = CheckViews(Uri, All, Rows); !Fault.empty()) {
      State.SkipWithError(Fault.c_str());
      return;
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

// What the desks' processes share: when each change was posted, and when each desk first
// showed each other desk's change (nanoseconds of the monotonic clock; 0 while not yet).
struct TSharedTimes {
  int Desks = 0;
  std::int64_t* Posted = nullptr;  // [desk][step]
  std::int64_t* Seen = nullptr;    // [viewer][desk][step]
  std::size_t Bytes = 0;
  void* Base = nullptr;

  explicit TSharedTimes(int N) : Desks(N) {
    Bytes = sizeof(std::int64_t) * (static_cast<std::size_t>(N) * ChangesPerDesk * (1 + N));
    Base = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (Base == MAP_FAILED) throw std::runtime_error("mmap failed");
    Posted = static_cast<std::int64_t*>(Base);
    Seen = Posted + static_cast<std::size_t>(N) * ChangesPerDesk;
  }
  ~TSharedTimes() { munmap(Base, Bytes); }
  std::int64_t& PostedAt(int D, int Step) { return Posted[static_cast<std::size_t>(D) * ChangesPerDesk + Step]; }
  std::int64_t& SeenAt(int Viewer, int D, int Step) {
    return Seen[(static_cast<std::size_t>(Viewer) * Desks + D) * ChangesPerDesk + Step];
  }
};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

bool ReadByte(int Fd, char& C) {
  for (;;) {
    const ssize_t N = read(Fd, &C, 1);
    if (N == 1) return true;
    if (N < 0 && errno == EINTR) continue;
    return false;
  }
}
void WriteByte(int Fd, char C) {
  while (write(Fd, &C, 1) < 0 && errno == EINTR) {
  }
}

// One desk's life in its own process: show the rooms, then at every step the parent
// starts, post this desk's change and run the event loop until every other desk's change of
// the step shows; at the end settle and compare the view with the database. The exit code
// says whether all went well.
[[noreturn]] void RunDeskProcess(const std::string& Uri, int Me, TSharedTimes& Times, int Go, int Done) {
  int Code = 0;
  try {
    const int Desks = Times.Desks;
    pgtest::TDesk Desk(Uri);
    for (const char* Room : Rooms) Desk.Show(Room, Day);
    WriteByte(Done, 'r');
    char C;
    for (int Step = 0; Step < ChangesPerDesk && Code == 0; ++Step) {
      if (!ReadByte(Go, C)) _exit(3);
      std::vector<std::string> IDs, Texts;
      for (int D = 0; D < Desks; ++D) {
        IDs.push_back(ChangeID(D, Step));
        Texts.push_back(ChangeText(D, Step));
      }
      Times.PostedAt(Me, Step) = NowNs();
      MakeChange(Desk, Me, Step);
      const auto Deadline = Clock::now() + std::chrono::seconds(60);
      int Left = Desks - 1;
      std::vector<bool> Seen(Desks, false);
      Seen[Me] = true;
      for (bool First = true; Left > 0; First = false) {
        if (Clock::now() > Deadline) {
          Code = 2;
          break;
        }
        if (First)
          HeadlessClock().ProcessMessages();
        else
          HeadlessClock().WaitReadable(5);
        const std::int64_t Now = NowNs();
        for (int D = 0; D < Desks; ++D) {
          if (Seen[D]) continue;
          TKIRVAAppt* A = Desk.Server->FindAppt(IDs[D]);
          if (!A || A->Description() != Texts[D]) continue;
          Seen[D] = true;
          Times.SeenAt(Me, D, Step) = Now;
          --Left;
        }
      }
      WriteByte(Done, 's');
    }
    if (Code == 0) {
      if (!ReadByte(Go, C)) _exit(3);
      pgtest::Settle(300);
      // The reading connection is opened one desk at a time, within the server's limit.
      WriteByte(Done, 'q');
      if (!ReadByte(Go, C)) _exit(3);
      std::size_t Rows = 0;
      Code = CheckViews(Uri, {&Desk}, Rows).empty() ? 0 : 1;
    }
  } catch (...) {
    Code = 4;
  }
  _exit(Code);
}

void BM_DesksOwnProcess(benchmark::State& State) {
  if (pgtest::ServerBinDir().empty()) {
    State.SkipWithError("PostgreSQL server binaries not found (Debian: postgresql)");
    return;
  }
  const int Desks = static_cast<int>(State.range(0));
  pgtest::TPgTestServer Server;
  Server.Create();
  const std::string Uri = Server.MakeDatabase("procs" + std::to_string(Desks));
  for (auto _ : State) {
    TSharedTimes Times(Desks);
    int DonePipe[2];
    if (pipe(DonePipe) != 0) {
      State.SkipWithError("pipe failed");
      return;
    }
    std::vector<int> Go;
    std::vector<pid_t> Children;
    for (int D = 0; D < Desks; ++D) {
      int P[2];
      if (pipe(P) != 0) {
        State.SkipWithError("pipe failed");
        return;
      }
      const pid_t Pid = fork();
      if (Pid == 0) {
        close(P[1]);
        close(DonePipe[0]);
        RunDeskProcess(Uri, D, Times, P[0], DonePipe[1]);
      }
      close(P[0]);
      Go.push_back(P[1]);
      Children.push_back(Pid);
    }
    close(DonePipe[1]);
    // Each child says once that it is ready, then once per step.
    auto AwaitAll = [&] {
      for (int D = 0; D < Desks; ++D) {
        char C;
        if (!ReadByte(DonePipe[0], C)) return false;
      }
      return true;
    };
    bool Ok = AwaitAll();
    for (int Step = 0; Step < ChangesPerDesk && Ok; ++Step) {
      for (int Fd : Go) WriteByte(Fd, 'g');
      Ok = AwaitAll();
    }
    for (int Fd : Go) WriteByte(Fd, 'c');
    Ok = Ok && AwaitAll();
    int Failed = 0;
    for (int D = 0; D < Desks; ++D) {
      WriteByte(Go[D], 'v');
      close(Go[D]);
      int Status = 0;
      waitpid(Children[D], &Status, 0);
      if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        ++Failed;
        std::fprintf(stderr, "desk %d ended with %d\n", D, WIFEXITED(Status) ? WEXITSTATUS(Status) : -1);
      }
    }
    close(DonePipe[0]);
    if (!Ok || Failed > 0) {
      State.SkipWithError("a desk did not show every change, or its view differs from the database");
      return;
    }
    std::vector<double> Latency;
    for (int V = 0; V < Desks; ++V)
      for (int D = 0; D < Desks; ++D)
        for (int Step = 0; Step < ChangesPerDesk && V != D; ++Step)
          Latency.push_back((Times.SeenAt(V, D, Step) - Times.PostedAt(D, Step)) / 1e6);
    State.counters["desks"] = Desks;
    State.counters["changes"] = Desks * ChangesPerDesk;
    State.counters["refreshes_timed"] = static_cast<double>(Latency.size());
    State.counters["latency_median_ms"] = Percentile(Latency, 0.5);
    State.counters["latency_p99_ms"] = Percentile(Latency, 0.99);
    State.counters["latency_max_ms"] = Percentile(Latency, 1.0);
  }
}
BENCHMARK(BM_DesksOwnProcess)->Arg(8)->Arg(32)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
