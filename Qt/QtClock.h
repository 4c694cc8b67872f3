// The clock and message queue of the Qt backend: wall time from the system clock in the
// local zone, ticks from the monotonic clock, timers on QTimer, posted work on Qt's event
// queue.
#pragma once

#include <QObject>

#include <climits>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <vector>

#include "Framework/Backend.h"
#include "Framework/KIRVAExport.h"

class QSocketNotifier;
class QTimer;

namespace kirva {

/// The clock backend on Qt's event loop; needs a QCoreApplication (or a QApplication).
/// Installed by InstallQtBackend.
class KIRVA_QT_API TQtClock : public QObject, public TClockBackend {
  Q_OBJECT

public:
  /// A clock with no timer, work or watch; Parent as for any QObject.
  explicit TQtClock(QObject* Parent = nullptr);
  ~TQtClock() override;

  TDateTime Now() override;
  std::uint32_t TickCount() override;
  TTimerId StartTimer(std::uint32_t IntervalMs, std::function<void()> OnTick) override;
  void StopTimer(TTimerId Id) override;
  void Post(std::function<void()> Work) override;
  /// Qt's pending events first (paint, input, timers that are due), then the posted queue,
  /// until both are empty; rethrows an exception that an event handler let escape.
  void ProcessMessages() override;
  /// On a QSocketNotifier, so a readable descriptor wakes Qt's own event loop.
  TWatchId WatchReadable(int Fd, std::function<void()> OnReadable) override;
  void StopWatch(TWatchId Id) override;

  /// The number of running timers.
  int TimerCount() const { return static_cast<int>(FTimers.size()); }
  /// The number of posted pieces of work not run yet.
  int PendingCount() const { return static_cast<int>(FQueue.size()); }

  /// Runs Work the way every callback from Qt into the framework runs: an exception does
  /// not unwind through Qt's event loop (which cannot take it) but goes to the application's
  /// exception handler, or, without one, is kept, the running event loop is asked to quit,
  /// and RethrowPending hands it to whoever runs the loop.
  static void Guarded(const std::function<void()>& Work);
  /// Rethrows the exception Guarded kept, and forgets it; nothing when none is kept.
  static void RethrowPending();
  /// Whether Guarded keeps an exception for RethrowPending.
  static bool HasPending();

private:
  void Drain();
  void Reap();
  struct TEntry {
    QTimer* Timer;
    std::function<void()> OnTick;
  };
  std::map<TTimerId, TEntry> FTimers;
  TTimerId FNextId = 1;
  std::deque<std::function<void()>> FQueue;
  bool FDrainScheduled = false;
  int FTickDepth = 0;
  std::vector<QTimer*> FDead;
  std::map<TWatchId, QSocketNotifier*> FWatches;
  TWatchId FNextWatchId = 1;
  /// The local zone's offset from UTC as it was in the second FZoneSecond (UTC seconds).
  std::int64_t FZoneSecond = INT64_MIN;
  std::int64_t FZoneOffsetMs = 0;
};

}  // namespace kirva
