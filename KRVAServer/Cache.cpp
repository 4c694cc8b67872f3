/*
 * Holds the settings that govern when the server is flushed and triggers the flush itself on a
 * timer tick or a change of settings. The timer runs only while the type is ctTimed.
 */
#include "KRVAServer/Cache.h"

#include "KRVAServer/Server.h"

namespace kirva {

TKIRVAServerCache::TKIRVAServerCache(TKIRVAServer* Server)
    : FTimer(std::make_unique<TTimer>(nullptr)), FServer(Server) {
  // Kept off until interval and handler are in place.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<unsigned>(FTimedDelay));
  FTimer->SetOnTimer([this](TObject* Sender) { TimerOnTimer(Sender); });
  FTimer->SetEnabled(FCacheType == ctTimed);
}

TKIRVAServerCache::~TKIRVAServerCache() = default;

void TKIRVAServerCache::ApplyTimer() {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<unsigned>(FTimedDelay));
  FTimer->SetEnabled(FCacheType == ctTimed);
}

void TKIRVAServerCache::SetCacheType(TKIRVAServerCacheType Value) {
  if (Value == FCacheType) return;
  FCacheType = Value;
  FTimer->SetEnabled(Value == ctTimed);
  // Comes last, so the flush already runs under the new type.
  FlushServer();
}

void TKIRVAServerCache::SetTimedDelay(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FTimedDelay) return;
  FTimedDelay = Value;
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<unsigned>(Value));
  // With another type the delay is only stored, for later use.
  if (FCacheType == ctTimed) {
    FTimer->SetEnabled(true);
    FlushServer();
  }
}

void TKIRVAServerCache::SetBufferCount(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  if (FCacheType == ctBuffer) FlushServer();
}

void TKIRVAServerCache::Assign(const TPersistent* Source) {
  if (auto* Cache = dynamic_cast<const TKIRVAServerCache*>(Source)) {
    // Copied straight into the fields, as going through the setters could flush several times
    // instead of once.
    FCacheType = Cache->FCacheType;
    FTimedDelay = Cache->FTimedDelay;
    FBufferCount = Cache->FBufferCount;
    ApplyTimer();
    FlushServer();
    return;
  }
  TPersistent::Assign(Source);
}

void TKIRVAServerCache::FlushServer() {
  if (FServer) FServer->Flush(false);
}

void TKIRVAServerCache::TimerOnTimer(TObject*) { FlushServer(); }

}  // namespace kirva
