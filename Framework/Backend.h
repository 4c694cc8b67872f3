// The contract a platform backend implements for the framework. The framework's units call
// only this; the headless backend (Headless/) is built in and in force until an
// application installs another (the Qt backend, Qt/).
//
// One interface per concern, each installed on its own, so that each unit of the framework
// owns its part of the contract and a backend may replace some concerns and keep the
// headless rest: the clock and message queue here, fonts and surfaces in
// BackendGraphics.h, windows in BackendWindows.h, printers in BackendPrinters.h.
#pragma once

#include <cstdint>
#include <functional>

#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"

namespace kirva {

/// Days since 30 December 1899 (DateUtils.h).
using TDateTime = double;

/// Every "now", "today" and millisecond tick of the suite comes from here, so that tests can
/// set the time and advance it instead of sleeping.
class KIRVA_FRAMEWORK_API TClockBackend {
public:
  /// Names a running timer; see StartTimer.
  using TTimerId = std::uint64_t;

  /// Backends are installed by pointer and not owned; a derived backend may be deleted
  /// through this base.
  virtual ~TClockBackend() = default;

  /// The current local date and time (days since 30 December 1899, the time of day as the
  /// fraction).
  virtual TDateTime Now() = 0;
  /// Milliseconds since some start; 32 bits, wraps after about 49.7 days.
  virtual std::uint32_t TickCount() = 0;

  /// A repeating timer delivering OnTick on the user-interface thread every IntervalMs
  /// (IntervalMs > 0). Ids are never 0 and never reused.
  virtual TTimerId StartTimer(std::uint32_t IntervalMs, std::function<void()> OnTick) = 0;
  /// Unknown or already stopped ids are ignored; a timer may stop itself from its tick.
  virtual void StopTimer(TTimerId Id) = 0;

  /// Work posted to the message queue runs, in posting order, at the next ProcessMessages
  /// (or when the event loop gets to it).
  virtual void Post(std::function<void()> Work) = 0;
  /// Runs what is pending, including work posted while it runs, and returns.
  virtual void ProcessMessages() = 0;

  ///@{
  /// A file descriptor (a database connection's socket) the event loop keeps an eye on:
  /// OnReadable runs on the user-interface thread whenever Fd has data to read, until
  /// StopWatch, so a client waiting for news from outside needs no thread and no polling.
  /// Ids are never 0; unknown ids are ignored; a handler may stop its own watch.
  using TWatchId = std::uint64_t;
  virtual TWatchId WatchReadable(int Fd, std::function<void()> OnReadable) = 0;
  virtual void StopWatch(TWatchId Id) = 0;
  ///@}
};

/// The clock in force: the headless manual clock unless an application installed another.
KIRVA_FRAMEWORK_API TClockBackend& ClockBackend();
/// Installs Value (not owned; nullptr goes back to the headless clock). Done once at start,
/// before any timer exists.
KIRVA_FRAMEWORK_API void SetClockBackend(TClockBackend* Value);

}  // namespace kirva
