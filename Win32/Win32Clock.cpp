/*
 * Runs timers, posted work and socket polling off one message-only window, so their callbacks
 * arrive on the thread that pumps its messages. They all go through Guarded, which hands an
 * exception to the application's handler or keeps it in GPending and posts WM_QUIT. Run and
 * ProcessMessages rethrow the kept exception once they are back outside the window procedure,
 * because it must not unwind through the platform's dispatch.
 */
#include "Win32/Win32Clock.h"


#include <vector>

#include "Framework/DateUtils.h"

namespace kirva {

namespace {

constexpr UINT WM_KIRVA_DRAIN = WM_APP + 1;
// The timer that polls watched sockets; framework timers count from 1 upwards far below.
constexpr UINT_PTR PollTimerId = ~static_cast<UINT_PTR>(0) >> 1;
constexpr UINT PollIntervalMs = 10;

// The first exception wins; later ones are dropped until RethrowPending empties the slot.
std::exception_ptr GPending;
// How the static WindowProc reaches the instance; the clock made last is the one served.
TWin32Clock* GClock = nullptr;

}  // namespace

TWin32Clock::TWin32Clock() {
  GClock = this;
  WNDCLASSW C{};
  C.lpfnWndProc = &TWin32Clock::WindowProc;
  C.hInstance = GetModuleHandleW(nullptr);
  C.lpszClassName = L"KIRVAMessageWindow";
  RegisterClassW(&C);
  FWindow = CreateWindowExW(0, L"KIRVAMessageWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            C.hInstance, nullptr);
}

TWin32Clock::~TWin32Clock() {
  if (FWindow) ::DestroyWindow(FWindow);
  if (GClock == this) GClock = nullptr;
}

TDateTime TWin32Clock::Now() {
  SYSTEMTIME T;
  GetLocalTime(&T);
  return EncodeDate(T.wYear, T.wMonth, T.wDay) +
         EncodeTime(T.wHour, T.wMinute, T.wSecond, T.wMilliseconds);
}

// Wraps to 0 after about 49.7 days (2^32 ms), so compare ticks by unsigned difference.
std::uint32_t TWin32Clock::TickCount() { return GetTickCount(); }

TClockBackend::TTimerId TWin32Clock::StartTimer(std::uint32_t IntervalMs, std::function<void()> OnTick) {
  const TTimerId Id = FNextTimer++;
  FTimers[Id] = std::move(OnTick);
  SetTimer(FWindow, static_cast<UINT_PTR>(Id), IntervalMs == 0 ? 1 : IntervalMs, nullptr);
  return Id;
}

void TWin32Clock::StopTimer(TTimerId Id) {
  // KillTimer leaves a WM_TIMER that is already queued; WindowProc drops it because the id is no
  // longer in FTimers.
  if (FTimers.erase(Id)) KillTimer(FWindow, static_cast<UINT_PTR>(Id));
}

void TWin32Clock::Post(std::function<void()> Work) {
  FQueue.push_back(std::move(Work));
  Schedule();
}

void TWin32Clock::Schedule() {
  // One message serves the whole queue: three posts before the loop turns send a single
  // WM_KIRVA_DRAIN.
  if (FDrainScheduled) return;
  FDrainScheduled = true;
  PostMessageW(FWindow, WM_KIRVA_DRAIN, 0, 0);
}

void TWin32Clock::Drain() {
  // Reset before any work runs, so a Post made by that work can schedule a new drain.
  FDrainScheduled = false;
  while (!FQueue.empty()) {
    // Taken off the queue before it runs, since the work may post more or re-enter Drain through
    // ProcessMessages.
    auto Work = std::move(FQueue.front());
    FQueue.pop_front();
    if (Work) Guarded(Work);
    if (HasPending()) break;
  }
  // Work behind a failed one waits for the next turn of the loop, not for a caller.
  if (!FQueue.empty()) Schedule();
}

void TWin32Clock::ProcessMessages() {
  do {
    MSG M;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
      if (M.message == WM_QUIT) {
        // Left for the loop that waits for it.
        PostQuitMessage(static_cast<int>(M.wParam));
        break;
      }
      TranslateMessage(&M);
      DispatchMessageW(&M);
    }
    Drain();
    PollWatches();
    // May throw out of the loop; Drain has already scheduled another message for the work still
    // queued.
    RethrowPending();
  } while (!FQueue.empty());
}

int TWin32Clock::Run() {
  MSG M;
  int Code = 0;
  for (;;) {
    const BOOL Got = GetMessageW(&M, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on failure, which ends the loop with code 0.
    if (Got == 0) {
      Code = static_cast<int>(M.wParam);
      break;
    }
    if (Got < 0) break;
    // A translated shortcut skips TranslateMessage, so it produces no character as well. IsWindow
    // covers a window destroyed since SetAccelerators.
    if (FAccelerators && IsWindow(FAccelWindow) && TranslateAcceleratorW(FAccelWindow, FAccelerators, &M)) continue;
    TranslateMessage(&M);
    DispatchMessageW(&M);
  }
  RethrowPending();
  return Code;
}

void TWin32Clock::SetAccelerators(HWND Window, HACCEL Table) {
  FAccelWindow = Table ? Window : nullptr;
  FAccelerators = Table;
}

TClockBackend::TWatchId TWin32Clock::WatchReadable(int Fd, std::function<void()> OnReadable) {
  const TWatchId Id = FNextWatch++;
  FWatches[Id] = TWatch{Fd, std::move(OnReadable)};
  if (!FPollTimer) {
    // Polled rather than selected asynchronously: WSAAsyncSelect would make the socket
    // non-blocking behind the back of the library that owns it.
    SetTimer(FWindow, PollTimerId, PollIntervalMs, nullptr);
    FPollTimer = true;
  }
  return Id;
}

void TWin32Clock::StopWatch(TWatchId Id) {
  FWatches.erase(Id);
  if (FWatches.empty() && FPollTimer) {
    KillTimer(FWindow, PollTimerId);
    FPollTimer = false;
  }
}

void TWin32Clock::PollWatches() {
  if (FWatches.empty()) return;
  std::vector<WSAPOLLFD> Fds;
  // Ids[I] names the watch behind Fds[I]; this snapshot stays valid while handlers add or remove
  // watches.
  std::vector<TWatchId> Ids;
  for (const auto& [Id, W] : FWatches) {
    Fds.push_back(WSAPOLLFD{static_cast<SOCKET>(W.Fd), POLLRDNORM, 0});
    Ids.push_back(Id);
  }
  if (WSAPoll(Fds.data(), static_cast<ULONG>(Fds.size()), 0) <= 0) return;
  for (std::size_t I = 0; I < Fds.size(); ++I) {
    // A hang-up or error counts as readable too, so the handler runs and can find out by reading.
    if (!(Fds[I].revents & (POLLRDNORM | POLLHUP | POLLERR))) continue;
    // A handler may stop any watch, its own included.
    auto It = FWatches.find(Ids[I]);
    if (It == FWatches.end()) continue;
    // Copied, because a handler that stops its own watch erases the stored function while it runs.
    auto OnReadable = It->second.OnReadable;
    if (OnReadable) Guarded(OnReadable);
  }
}

LRESULT CALLBACK TWin32Clock::WindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TWin32Clock* C = GClock;
  if (C && Wnd == C->FWindow) {
    if (Msg == WM_KIRVA_DRAIN) {
      C->Drain();
      return 0;
    }
    if (Msg == WM_TIMER) {
      if (W == PollTimerId) {
        C->PollWatches();
        return 0;
      }
      auto It = C->FTimers.find(static_cast<TTimerId>(W));
      if (It != C->FTimers.end()) {
        // A copy: the tick may stop its own timer.
        auto Tick = It->second;
        if (Tick) Guarded(Tick);
      }
      return 0;
    }
  }
  return DefWindowProcW(Wnd, Msg, W, L);
}

void TWin32Clock::Guarded(const std::function<void()>& Work) {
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
  // When OnException took the exception nothing is kept and the loop goes on. The code 1 is not
  // returned by Run, which rethrows instead.
  if (GPending) PostQuitMessage(1);
}

void TWin32Clock::RethrowPending() {
  if (!GPending) return;
  std::exception_ptr P = GPending;
  // Emptied before the throw, so the next failure can be kept.
  GPending = nullptr;
  std::rethrow_exception(P);
}

bool TWin32Clock::HasPending() { return GPending != nullptr; }

}  // namespace kirva
