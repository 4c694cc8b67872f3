// The contract a platform backend implements for the framework: the clock and event loop,
// fonts and drawing surfaces, windows, and printers. The framework's units call only this;
// the headless backend (Headless/) is built in and current until an application installs
// another (the Qt backend, Qt/).
//
// The contract is split into one interface per concern so that each unit of the framework
// owns its part; TBackend only bundles them.
#pragma once

#include <cstdint>
#include <functional>

#include "Framework/Types.h"

namespace kirva {

using TDateTime = double;

// ---- clock, timers and the message queue -------------------------------------------------

// Every "now", "today" and millisecond tick of the suite comes from here, so that tests can
// set the time and advance it instead of sleeping.
class TClockBackend {
public:
  using TTimerId = std::uint64_t;

  virtual ~TClockBackend() = default;

  virtual TDateTime Now() = 0;
  // Milliseconds since some start; 32 bits, wraps after about 49.7 days.
  virtual std::uint32_t TickCount() = 0;

  // A repeating timer delivering OnTick on the user-interface thread every IntervalMs.
  virtual TTimerId StartTimer(std::uint32_t IntervalMs, std::function<void()> OnTick) = 0;
  virtual void StopTimer(TTimerId Id) = 0;

  // Work posted to the message queue runs, in posting order, at the next ProcessMessages
  // (or when the event loop gets to it).
  virtual void Post(std::function<void()> Work) = 0;
  virtual void ProcessMessages() = 0;
};

// ---- fonts and drawing surfaces ----------------------------------------------------------
class TGraphicsBackend;

// ---- windows ------------------------------------------------------------------------------
class TWindowBackend;

// ---- printers -----------------------------------------------------------------------------
class TPrinterBackend;

// ---- the bundle ---------------------------------------------------------------------------
class TBackend {
public:
  virtual ~TBackend() = default;
  virtual TClockBackend& Clock() = 0;
  virtual TGraphicsBackend& Graphics() = 0;
  virtual TWindowBackend& Windows() = 0;
  virtual TPrinterBackend& Printers() = 0;
};

// The backend in force: the built-in headless one unless an application installed another.
TBackend& Backend();
// Installs Value (not owned; nullptr goes back to the headless backend). Done once at start,
// before any window or timer exists.
void SetBackend(TBackend* Value);

}  // namespace kirva
