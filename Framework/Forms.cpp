/*
 * Implements the application singleton and a repeating timer. The timer holds at most one backend
 * timer: each setter that changes something runs Update, which stops the old timer and starts a
 * new one only when the component is enabled, has an interval and a handler, and is not being
 * destroyed.
 */
#include "Framework/Forms.h"

namespace kirva {

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
  if (OnException) {
    OnException(Sender, E);
    return;
  }
  // Rethrows the exception in flight rather than E, which would be sliced to std::exception.
  if (auto Pending = std::current_exception()) std::rethrow_exception(Pending);
}

TApplication& Application() {
  static TApplication App;
  return App;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  Destroying();
  if (FId) ClockBackend().StopTimer(FId);
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Update();
}

void TTimer::SetInterval(unsigned Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  Update();
}

void TTimer::Update() {
  if (FId) {
    ClockBackend().StopTimer(FId);
    FId = 0;
  }
  if (FEnabled && FInterval > 0 && FOnTimer && !ComponentState().Contains(csDestroying))
    FId = ClockBackend().StartTimer(FInterval, [this] { Timer(); });
}

void TTimer::Timer() {
  if (FOnTimer) {
    // Copy: the handler may replace or clear OnTimer, or disable the timer.
    TNotifyEvent Handler = FOnTimer;
    Handler(this);
  }
}

}  // namespace kirva
