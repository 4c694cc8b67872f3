#include "Qt/QtClock.h"

#include <chrono>

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include "Framework/Forms.h"

namespace kirva {

namespace {
std::exception_ptr GPending;
}

TQtClock::TQtClock(QObject* Parent) : QObject(Parent) {}

TQtClock::~TQtClock() {
  for (auto& [Id, N] : FWatches) delete N;
  FWatches.clear();
  for (auto& [Id, E] : FTimers) delete E.Timer;
  FTimers.clear();
  for (QTimer* T : FDead) delete T;
  FDead.clear();
}

namespace {
std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
  const std::int64_t Q = A / B;
  return (A % B != 0 && (A < 0) != (B < 0)) ? Q - 1 : Q;
}
}  // namespace

TDateTime TQtClock::Now() {
  using namespace std::chrono;
  const std::int64_t UtcMs =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Asking for the local zone reads the system's zone settings (a stat of /etc/localtime
  // each time), and every new appointment asks for the time. A zone's offset changes only
  // at whole seconds, so the answer is kept for the second it was asked in: exact at every
  // change of daylight saving time, and a new zone of the system counts a second later.
  const std::int64_t Second = FloorDiv(UtcMs, 1000);
  if (Second != FZoneSecond) {
    FZoneOffsetMs = static_cast<std::int64_t>(
                        QDateTime::fromMSecsSinceEpoch(Second * 1000).offsetFromUtc()) *
                    1000;
    FZoneSecond = Second;
  }
  constexpr std::int64_t MsPerDay = 86400000;
  constexpr std::int64_t UnixEpoch = 25569;  // 1970-01-01 in days since 1899-12-30
  const std::int64_t Local = UtcMs + FZoneOffsetMs;
  const std::int64_t Day = FloorDiv(Local, MsPerDay);
  return static_cast<double>(UnixEpoch + Day) +
         static_cast<double>(Local - Day * MsPerDay) / MsPerDay;
}

std::uint32_t TQtClock::TickCount() {
  // Milliseconds of the monotonic clock (since boot on Linux), cut to 32 bits as the
  // platform's tick counter is; users compare ticks by unsigned difference.
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TClockBackend::TWatchId TQtClock::WatchReadable(int Fd, std::function<void()> OnReadable) {
  const TWatchId Id = FNextWatchId++;
  auto* N = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
  FWatches[Id] = N;
  connect(N, &QSocketNotifier::activated, this, [this, Id, OnReadable] {
    if (FWatches.count(Id) && OnReadable) Guarded(OnReadable);
  });
  return Id;
}

void TQtClock::StopWatch(TWatchId Id) {
  auto It = FWatches.find(Id);
  if (It == FWatches.end()) return;
  QSocketNotifier* N = It->second;
  FWatches.erase(It);
  N->setEnabled(false);
  // Not deleted at once: the handler that stops its own watch runs inside the notifier.
  N->deleteLater();
}

TClockBackend::TTimerId TQtClock::StartTimer(std::uint32_t IntervalMs,
                                             std::function<void()> OnTick) {
  if (IntervalMs == 0) IntervalMs = 1;
  const TTimerId Id = FNextId++;
  auto* T = new QTimer(this);
  T->setTimerType(Qt::PreciseTimer);
  T->setInterval(static_cast<int>(std::min<std::uint32_t>(IntervalMs, INT32_MAX)));
  FTimers[Id] = TEntry{T, std::move(OnTick)};
  connect(T, &QTimer::timeout, this, [this, Id] {
    auto It = FTimers.find(Id);
    if (It == FTimers.end()) return;
    // A copy: the handler may stop this timer, which drops the entry.
    auto Tick = It->second.OnTick;
    ++FTickDepth;
    if (Tick) Guarded(Tick);
    --FTickDepth;
  });
  T->start();
  return Id;
}

void TQtClock::StopTimer(TTimerId Id) {
  auto It = FTimers.find(Id);
  if (It == FTimers.end()) return;
  QTimer* T = It->second.Timer;
  FTimers.erase(It);
  T->stop();
  T->disconnect(this);
  // The timer may be the one whose timeout is being delivered right now, so it is freed
  // only once no tick is on the stack.
  FDead.push_back(T);
  Reap();
}

void TQtClock::Reap() {
  if (FTickDepth > 0) return;
  for (QTimer* T : FDead) delete T;
  FDead.clear();
}

void TQtClock::Post(std::function<void()> Work) {
  FQueue.push_back(std::move(Work));
  if (!FDrainScheduled) {
    FDrainScheduled = true;
    QMetaObject::invokeMethod(this, &TQtClock::Drain, Qt::QueuedConnection);
  }
}

void TQtClock::Drain() {
  FDrainScheduled = false;
  while (!FQueue.empty()) {
    auto Work = std::move(FQueue.front());
    FQueue.pop_front();
    if (Work) Guarded(Work);
    if (HasPending()) break;
  }
  // Work behind a failed one waits for the next turn of the loop, not for a caller.
  if (!FQueue.empty() && !FDrainScheduled) {
    FDrainScheduled = true;
    QMetaObject::invokeMethod(this, &TQtClock::Drain, Qt::QueuedConnection);
  }
  Reap();
}

void TQtClock::ProcessMessages() {
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Drain();
    Reap();
    RethrowPending();
  } while (!FQueue.empty());
}

void TQtClock::Guarded(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const std::exception& E) {
    if (Application().OnException) {
      try {
        Application().OnException(nullptr, E);
      } catch (...) {
        if (!GPending) GPending = std::current_exception();
      }
    } else if (!GPending) {
      GPending = std::current_exception();
    }
  } catch (...) {
    if (!GPending) GPending = std::current_exception();
  }
  if (GPending && QCoreApplication::instance()) QCoreApplication::exit(1);
}

void TQtClock::RethrowPending() {
  if (!GPending) return;
  std::exception_ptr P = GPending;
  GPending = nullptr;
  std::rethrow_exception(P);
}

bool TQtClock::HasPending() { return GPending != nullptr; }

}  // namespace kirva
