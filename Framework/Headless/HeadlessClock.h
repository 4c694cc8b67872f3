// The headless clock and message queue: time stands still until a test moves it.
//
// Implements: Now and TickCount (settable), repeating timers fired by Advance in due
// order, the posted-work queue run by ProcessMessages, and watched descriptors whose
// handlers ProcessMessages runs when they are readable (WaitReadable waits for them).
// Does not: run on its own. Nothing happens between a test's calls.
#pragma once

#include <map>
#include <deque>

#include "Framework/Backend.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

/// The manual clock and message queue of the headless backend; tests drive it with
/// SetNow, Advance and ProcessMessages.
class KIRVA_FRAMEWORK_API THeadlessClock : public TClockBackend {
public:
  /// Now at 5 January 2026, 09:00, the ticks at 0, nothing running.
  THeadlessClock();

  TDateTime Now() override;
  std::uint32_t TickCount() override { return FTicks; }
  TTimerId StartTimer(std::uint32_t IntervalMs, std::function<void()> OnTick) override;
  void StopTimer(TTimerId Id) override;
  void Post(std::function<void()> Work) override;
  void ProcessMessages() override;
  TWatchId WatchReadable(int Fd, std::function<void()> OnReadable) override;
  void StopWatch(TWatchId Id) override;

  /// Waits up to TimeoutMs of real time until a watched descriptor is readable, runs the
  /// handlers of the readable ones and the posted work; true when one was readable. The only real waiting the headless
  /// clock does: a test of something outside the process (a database) needs it.
  bool WaitReadable(int TimeoutMs);
  /// The number of descriptors watched.
  int WatchCount() const { return static_cast<int>(FWatches.size()); }

  /// Sets the date and time Now reports; the ticks stay.
  void SetNow(TDateTime Value);
  /// Sets the tick counter (to test its wrap); Now and the timers' due times stay.
  void SetTickCount(std::uint32_t Value) { FTicks = Value; }
  /// Moves time forward by Ms milliseconds: Now and the ticks move together and every timer
  /// fires each time it falls due, in due order (ties in starting order), with the clock
  /// standing at that moment; pending posted work runs before each tick and at the end.
  /// An exception escaping a tick or posted work goes to Application().OnException when one
  /// is set (and the run goes on), else out of Advance or ProcessMessages.
  void Advance(std::uint32_t Ms);
  /// The number of running timers.
  int TimerCount() const { return static_cast<int>(FTimers.size()); }
  /// The number of posted pieces of work not run yet.
  int PendingCount() const { return static_cast<int>(FQueue.size()); }
  /// Stops every timer and watch and drops posted work; tests call it between cases. Timer components
  /// still alive stay stopped until they are switched off and on or given a new Interval
  /// or OnTimer.
  void Reset();

private:
  struct TTimer {
    std::uint32_t Interval;
    std::uint64_t Due;  ///< on the unwrapped tick line
    std::function<void()> OnTick;
  };
  /// Now is counted from the last SetNow in whole milliseconds, so that a thousand steps of
  /// one millisecond land exactly where one step of a second does.
  TDateTime FBaseNow;
  std::uint64_t FBaseLine = 0;
  std::uint32_t FTicks = 0;
  std::uint64_t FLine = 0;  ///< unwrapped milliseconds since the clock was made
  TTimerId FNextId = 1;
  std::map<TTimerId, TTimer> FTimers;
  std::deque<std::function<void()>> FQueue;
  struct TWatch {
    int Fd;
    std::function<void()> OnReadable;
  };
  std::map<TWatchId, TWatch> FWatches;
  TWatchId FNextWatchId = 1;
  void DrainQueue();
  /// Runs the handler of every watched descriptor that is readable now, once each.
  bool RunReadable(int TimeoutMs);
};

/// The process's headless clock (in force unless another was installed).
KIRVA_FRAMEWORK_API THeadlessClock& HeadlessClock();

}  // namespace kirva
