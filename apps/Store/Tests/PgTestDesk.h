// One desk of the shared store's tests: a schedule server, its PostgreSQL store, the
// adapter between them and a view that holds schedules and counts its refreshes, all in
// this process on the headless clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/PgStore.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva::pgtest {

// A view that repaints through the server's protocol, counted.
class TCountingView : public TKIRVAComponent {
public:
  int Refreshes = 0;

protected:
  void RefreshComponent() override { ++Refreshes; }
};

struct TDesk {
  explicit TDesk(const std::string& Uri)
      : Store(std::make_unique<TPgStore>(Uri)),
        Server(std::make_unique<TKIRVAServer>()),
        Adapter(std::make_unique<TStoreAdapter>(*Store)),
        View(std::make_unique<TCountingView>()) {
    Adapter->AttachServer(Server.get());
    Adapter->OnError = [this](const std::string& M) { Errors.push_back(M); };
    View->SetServer(Server.get());
  }
  ~TDesk() {
    View.reset();
    Server.reset();
    Adapter.reset();
    Store.reset();
  }
  TKIRVASched* Show(const std::string& Name, TDate Day) { return View->RetrieveSchedule(Name, Day); }
  // The IDs a held schedule shows, with their descriptions.
  std::vector<std::pair<std::string, std::string>> Shown(const std::string& Name, TDate Day) const {
    std::vector<std::pair<std::string, std::string>> R;
    if (TKIRVASched* S = Server->FindSchedule(Name, Day))
      for (int I = 0; I < S->ApptCount(); ++I)
        R.emplace_back(S->GetAppt(I)->ID(), S->GetAppt(I)->Description());
    std::sort(R.begin(), R.end());
    return R;
  }
  int Count(const std::string& Fragment) const {
    int N = 0;
    for (const std::string& E : Errors) N += E.find(Fragment) != std::string::npos;
    return N;
  }

  std::unique_ptr<TPgStore> Store;
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TStoreAdapter> Adapter;
  std::unique_ptr<TCountingView> View;
  std::vector<std::string> Errors;
};

// Runs the event loop (the watched sockets and posted work) until Done or TimeoutMs of real
// time have passed; Done's last answer.
inline bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 1000) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  HeadlessClock().ProcessMessages();
  while (!Done()) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return Done();
    HeadlessClock().WaitReadable(static_cast<int>(std::min<long>(Left.count(), 50)));
  }
  return true;
}

// Runs the event loop until nothing has been readable for QuietMs.
inline void Settle(int QuietMs = 300) {
  while (HeadlessClock().WaitReadable(QuietMs)) {
  }
}

}  // namespace kirva::pgtest
