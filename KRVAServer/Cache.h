// The cache settings of a server: when idle schedules and unconnected appointments are
// freed automatically. It never delays posts; those always reach the application at once.
#pragma once

#include <cstdint>
#include <memory>

#include "Framework/Classes.h"
#include "Framework/Forms.h"
#include "Framework/KIRVAExport.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

enum TKIRVAServerCacheType : std::uint8_t { ctNone, ctTimed, ctBuffer };

class KIRVA_SERVER_API TKIRVAServerCache : public TPersistent {
public:
  explicit TKIRVAServerCache(TKIRVAServer* Server);
  ~TKIRVAServerCache() override;

  TKIRVAServerCacheType CacheType() const { return FCacheType; }
  void SetCacheType(TKIRVAServerCacheType Value);
  // Milliseconds; 0 stops the timer.
  int TimedDelay() const { return FTimedDelay; }
  void SetTimedDelay(int Value);
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);

  void Assign(const TPersistent* Source) override;

  virtual void FlushServer();
  virtual void TimerOnTimer(TObject* Sender);

  TKIRVAServer* Server() const { return FServer; }
  const TTimer* Timer() const { return FTimer.get(); }

private:
  void ApplyTimer();

  TKIRVAServerCacheType FCacheType = ctTimed;
  int FTimedDelay = 30000;
  int FBufferCount = 7;
  std::unique_ptr<TTimer> FTimer;
  TKIRVAServer* FServer;
};

}  // namespace kirva
