#include "Framework/Headless/HeadlessClock.h"

#include <vector>

namespace kirva {

// A fixed Monday morning, so that tests that never set the time still agree on "now".
THeadlessClock::THeadlessClock() : FNow(46027.0 + 9.0 / 24) {}  // 2026-01-05 09:00

TClockBackend::TTimerId THeadlessClock::StartTimer(std::uint32_t IntervalMs,
                                                   std::function<void()> OnTick) {
  if (IntervalMs == 0) IntervalMs = 1;
  TTimerId Id = FNextId++;
  FTimers[Id] = TTimer{IntervalMs, FLine + IntervalMs, std::move(OnTick)};
  return Id;
}

void THeadlessClock::StopTimer(TTimerId Id) { FTimers.erase(Id); }

void THeadlessClock::Post(std::function<void()> Work) { FQueue.push_back(std::move(Work)); }

void THeadlessClock::ProcessMessages() {
  while (!FQueue.empty()) {
    auto Work = std::move(FQueue.front());
    FQueue.pop_front();
    if (Work) Work();
  }
}

void THeadlessClock::Advance(std::uint32_t Ms) {
  const std::uint64_t End = FLine + Ms;
  auto MoveTo = [&](std::uint64_t Line) {
    std::uint64_t Delta = Line - FLine;
    FLine = Line;
    FTicks += static_cast<std::uint32_t>(Delta);
    FNow += static_cast<double>(Delta) / (24.0 * 60 * 60 * 1000);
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
    if (OnTick) OnTick();
  }
  MoveTo(End);
  ProcessMessages();
}

void THeadlessClock::Reset() {
  FTimers.clear();
  FQueue.clear();
}

THeadlessClock& HeadlessClock() {
  static THeadlessClock Clock;
  return Clock;
}

namespace {
TClockBackend* GClock = nullptr;
}

TClockBackend& ClockBackend() { return GClock ? *GClock : HeadlessClock(); }
void SetClockBackend(TClockBackend* Value) { GClock = Value; }

}  // namespace kirva
