#include "Framework/Headless/HeadlessClock.h"

#include "Framework/Forms.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <cmath>
#include <vector>

namespace kirva {

// A fixed Monday morning, so that tests that never set the time still agree on "now".
THeadlessClock::THeadlessClock() : FBaseNow(46027.0 + 9.0 / 24) {}  // 2026-01-05 09:00

namespace {
// An exception escaping a tick or posted work goes to the application's handler, and the
// loop carries on; without a handler it reaches whoever drives the clock, with the clock
// standing at the moment of the failing tick and the work behind it still queued.
void Guarded(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const std::exception& E) {
    Application().HandleException(nullptr, E);
  }
}

// Before the epoch a value counts its days back but its time of day forward (-1.25 is
// 29 December 1899, 06:00); the clock runs on the plain line of days and converts.
double ToLine(TDateTime V) { return V >= 0 ? V : std::trunc(V) + (std::trunc(V) - V); }
TDateTime FromLine(double L) {
  if (L >= 0) return L;
  double Day = std::floor(L);
  return Day - (L - Day);
}
}  // namespace

TDateTime THeadlessClock::Now() {
  const double Ms = static_cast<double>(FLine - FBaseLine);
  return FromLine(ToLine(FBaseNow) + Ms / (24.0 * 60 * 60 * 1000));
}

void THeadlessClock::SetNow(TDateTime Value) {
  FBaseNow = Value;
  FBaseLine = FLine;
}

TClockBackend::TTimerId THeadlessClock::StartTimer(std::uint32_t IntervalMs,
                                                   std::function<void()> OnTick) {
  if (IntervalMs == 0) IntervalMs = 1;
  TTimerId Id = FNextId++;
  FTimers[Id] = TTimer{IntervalMs, FLine + IntervalMs, std::move(OnTick)};
  return Id;
}

void THeadlessClock::StopTimer(TTimerId Id) { FTimers.erase(Id); }

void THeadlessClock::Post(std::function<void()> Work) { FQueue.push_back(std::move(Work)); }

void THeadlessClock::DrainQueue() {
  while (!FQueue.empty()) {
    auto Work = std::move(FQueue.front());
    FQueue.pop_front();
    if (Work) Guarded(Work);
  }
}

void THeadlessClock::ProcessMessages() {
  DrainQueue();
  // Each readable descriptor's handler once per call: one that leaves its data unread
  // cannot keep the loop from returning.
  if (!FWatches.empty() && RunReadable(0)) DrainQueue();
}

TClockBackend::TWatchId THeadlessClock::WatchReadable(int Fd, std::function<void()> OnReadable) {
  const TWatchId Id = FNextWatchId++;
  FWatches[Id] = TWatch{Fd, std::move(OnReadable)};
  return Id;
}

void THeadlessClock::StopWatch(TWatchId Id) { FWatches.erase(Id); }

bool THeadlessClock::RunReadable(int TimeoutMs) {
  std::vector<pollfd> Fds;
  std::vector<TWatchId> Ids;
  for (const auto& [Id, W] : FWatches) {
    Fds.push_back(pollfd{static_cast<decltype(pollfd::fd)>(W.Fd), POLLIN, 0});
    Ids.push_back(Id);
  }
#ifdef _WIN32
  // Descriptors are sockets there, and WSAPoll is the platform's poll.
  if (Fds.empty() || ::WSAPoll(Fds.data(), static_cast<ULONG>(Fds.size()), TimeoutMs) <= 0) return false;
#else
  if (Fds.empty() || ::poll(Fds.data(), Fds.size(), TimeoutMs) <= 0) return false;
#endif
  bool Ran = false;
  for (std::size_t I = 0; I < Fds.size(); ++I) {
    if (!(Fds[I].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // A handler may stop any watch, its own included.
    auto It = FWatches.find(Ids[I]);
    if (It == FWatches.end()) continue;
    auto OnReadable = It->second.OnReadable;
    if (OnReadable) Guarded(OnReadable);
    Ran = true;
  }
  return Ran;
}

bool THeadlessClock::WaitReadable(int TimeoutMs) {
  DrainQueue();
  const bool Ran = RunReadable(TimeoutMs < 0 ? 0 : TimeoutMs);
  DrainQueue();
  return Ran;
}

void THeadlessClock::Advance(std::uint32_t Ms) {
  const std::uint64_t End = FLine + Ms;
  auto MoveTo = [&](std::uint64_t Line) {
    // A handler that advanced the clock itself has already carried it past this point.
    if (Line <= FLine) return;
    std::uint64_t Delta = Line - FLine;
    FLine = Line;
    FTicks += static_cast<std::uint32_t>(Delta);
  };
  for (;;) {
    ProcessMessages();
    // The earliest due timer; map order breaks ties by starting order.
    TTimerId Next = 0;
    std::uint64_t Due = 0;
    for (auto& [Id, T] : FTimers)
      if (T.Due <= End && (Next == 0 || T.Due < Due)) {
        Next = Id;
        Due = T.Due;
      }
    if (Next == 0) break;
    MoveTo(Due);
    auto& T = FTimers[Next];
    T.Due += T.Interval;
    // The handler may stop or restart any timer, this one included.
    auto OnTick = T.OnTick;
    if (OnTick) Guarded(OnTick);
  }
  MoveTo(End);
  ProcessMessages();
}

void THeadlessClock::Reset() {
  FTimers.clear();
  FQueue.clear();
  FWatches.clear();
}

// Never destroyed: timers owned by the application object stop themselves on the clock
// while static objects are torn down at exit, whatever the order.
THeadlessClock& HeadlessClock() {
  static THeadlessClock* Clock = new THeadlessClock;
  return *Clock;
}

namespace {
TClockBackend* GClock = nullptr;
}

TClockBackend& ClockBackend() { return GClock ? *GClock : HeadlessClock(); }
void SetClockBackend(TClockBackend* Value) { GClock = Value; }

}  // namespace kirva
