// The clock and message queue of the Win32 backend: Now from the local time, TickCount from
// GetTickCount, timers (SetTimer) and posted work on a message-only window of the thread's
// message queue, watched sockets polled with WSAPoll on that queue's turns.
#pragma once

#include "Win32/Win32Api.h"

#include <deque>
#include <exception>
#include <functional>
#include <map>

namespace kirva {

/// The clock backend on the thread's Windows message queue: timers, posted work and
/// watched sockets arrive as messages of a hidden window. Installed by InstallWin32Backend.
class KIRVA_WIN32_API TWin32Clock : public TClockBackend {
public:
  /// Makes the hidden message window of the calling thread.
  TWin32Clock();
  ~TWin32Clock() override;

  TDateTime Now() override;
  std::uint32_t TickCount() override;
  TTimerId StartTimer(std::uint32_t IntervalMs, std::function<void()> OnTick) override;
  void StopTimer(TTimerId Id) override;
  void Post(std::function<void()> Work) override;
  /// Dispatches what the thread's queue holds (paints, input, timers) and the posted work.
  void ProcessMessages() override;
  TWatchId WatchReadable(int Fd, std::function<void()> OnReadable) override;
  void StopWatch(TWatchId Id) override;

  /// Runs the thread's message loop until WM_QUIT (PostQuitMessage); returns its exit code.
  /// An exception that escaped a handler and that Application().OnException did not take
  /// ends the loop and is rethrown here.
  int Run();
  /// The keyboard accelerators of Window (a menu's shortcuts), translated by Run before
  /// anything else sees the keys; nullptr as Table removes them.
  void SetAccelerators(HWND Window, HACCEL Table);

  /// Runs Work as a handler: an exception goes to Application().OnException, or is kept and
  /// the loop is asked to end; RethrowPending hands it to whoever runs the loop.
  static void Guarded(const std::function<void()>& Work);
  /// Rethrows the exception Guarded kept, and forgets it; nothing when none is kept.
  static void RethrowPending();
  /// Whether Guarded keeps an exception for RethrowPending.
  static bool HasPending();

private:
  static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  void Drain();
  void PollWatches();
  void Schedule();

  HWND FWindow = nullptr;
  HWND FAccelWindow = nullptr;
  HACCEL FAccelerators = nullptr;
  TTimerId FNextTimer = 1;
  std::map<TTimerId, std::function<void()>> FTimers;
  std::deque<std::function<void()>> FQueue;
  bool FDrainScheduled = false;
  struct TWatch {
    int Fd;
    std::function<void()> OnReadable;
  };
  TWatchId FNextWatch = 1;
  std::map<TWatchId, TWatch> FWatches;
  bool FPollTimer = false;
};

}  // namespace kirva
