// The application object: the clock and tick counter everything reads, the message pump,
// the hint settings, and the timer component.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "Framework/Backend.h"
#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

/// The application object, one for the process (Application()): the clock everything
/// reads, the message queue, the hint settings and the last stop of exceptions.
class KIRVA_FRAMEWORK_API TApplication : public TComponent {
public:
  /// Use Application() instead.
  TApplication() = default;

  /// The clock backend's local date and time.
  TDateTime Now() const { return ClockBackend().Now(); }
  /// The clock backend's millisecond tick counter (32 bits, wraps after about 49.7 days).
  std::uint32_t GetTickCount() const { return ClockBackend().TickCount(); }
  /// Lets pending work run (the cancel button of a long print job, posted refreshes).
  void ProcessMessages() { ClockBackend().ProcessMessages(); }
  /// Queues Work to run on the user-interface thread after the current event.
  void Post(std::function<void()> Work) { ClockBackend().Post(std::move(Work)); }

  ///@{
  /// Hint settings: the colour of hint windows, the pause before a hint shows, the time it
  /// stays, and the short pause used when moving from one hinted thing to the next (ms;
  /// 500, 2500 and 50 by default, a negative value becomes 0), and whether hints show at
  /// all (true by default). The colour is clInfoBk by default.
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor Value) { FHintColor = Value; }
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value) { FHintPause = Value < 0 ? 0 : Value; }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value) { FHintHidePause = Value < 0 ? 0 : Value; }
  int HintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(int Value) { FHintShortPause = Value < 0 ? 0 : Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  ///@}

  /// Where an exception escaping an event handler of the message loop ends up; without a
  /// handler it is rethrown to whoever runs the loop.
  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  /// Hands E to OnException; without a handler, rethrows the exception being handled when
  /// called from a catch block (else does nothing).
  void HandleException(TObject* Sender, const std::exception& E);

private:
  TColor FHintColor = static_cast<TColor>(0x80000018);  ///< clInfoBk
  int FHintPause = 500;
  int FHintHidePause = 2500;
  int FHintShortPause = 50;
  bool FShowHint = true;
};

/// The process's application object.
KIRVA_FRAMEWORK_API TApplication& Application();

/// A repeating timer: OnTimer fires every Interval milliseconds while Enabled, on the
/// user-interface thread, from the clock in force.
class KIRVA_FRAMEWORK_API TTimer : public TComponent {
public:
  /// An enabled timer of 1000 ms, which runs once it has an OnTimer handler.
  explicit TTimer(TComponent* AOwner = nullptr);
  /// Stops the timer.
  ~TTimer() override;

  ///@{
  /// Whether the timer runs (true by default); turning it on starts the count anew.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  ///@}
  ///@{
  /// The period in milliseconds (1000 by default; 0 stops the timer); a change starts the
  /// count anew.
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);
  ///@}
  /// Assigning restarts the count as a new handler would in such frameworks.
  void SetOnTimer(TNotifyEvent Value);
  /// The handler that fires at every tick (empty: the timer does not run).
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  /// True while a backend timer runs for this component.
  bool Running() const { return FId != 0; }

protected:
  /// One tick: fires OnTimer (a copy, so the handler may replace or clear it, or stop the
  /// timer).
  virtual void Timer();

private:
  void Update();
  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
  TClockBackend::TTimerId FId = 0;
};

}  // namespace kirva
