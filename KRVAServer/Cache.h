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

/// How a server frees idle schedules by itself: never (ctNone), once they have been idle
/// for TKIRVAServerCache::TimedDelay (ctTimed), or the longest idle beyond
/// TKIRVAServerCache::BufferCount whenever a new schedule is made (ctBuffer).
enum TKIRVAServerCacheType : std::uint8_t { ctNone, ctTimed, ctBuffer };

/// The cache settings of a server (TKIRVAServer::Cache): when idle schedules and
/// unconnected appointments are freed automatically.
/// A schedule is idle once a client has held it and none holds it any more. Every object
/// offered to a flush passes the server's OnFlush first, which may keep it. The cache never
/// delays posts: those always reach the application at once.
class KIRVA_SERVER_API TKIRVAServerCache : public TPersistent {
public:
  /// The settings of Server: ctTimed, 30 s, 7 schedules; the timer runs from here on.
  explicit TKIRVAServerCache(TKIRVAServer* Server);
  /// Stops and frees the timer.
  ~TKIRVAServerCache() override;

  ///@{
  /// The kind of automatic flush (default ctTimed); a change flushes at once, and the timer
  /// runs exactly while it is ctTimed.
  TKIRVAServerCacheType CacheType() const { return FCacheType; }
  void SetCacheType(TKIRVAServerCacheType Value);
  ///@}
  ///@{
  /// Milliseconds; 0 stops the timer.
  /// How long a schedule stays idle before the timed flush frees it, and the timer's
  /// interval: an idle schedule goes between one and two delays after it became idle.
  /// Default 30000; negative values become 0, and 0 stops the timer.
  int TimedDelay() const { return FTimedDelay; }
  void SetTimedDelay(int Value);
  ///@}
  ///@{
  /// How many idle schedules the buffered flush keeps (default 7; negative values become
  /// 0).
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  ///@}

  /// Copies the three settings of another cache, restarts the timer to match and flushes;
  /// any other Source raises EConvertError.
  void Assign(const TPersistent* Source) override;

  /// The server's automatic flush (TKIRVAServer::Flush with false).
  virtual void FlushServer();
  /// The timer's handler: FlushServer.
  virtual void TimerOnTimer(TObject* Sender);

  /// The server these settings belong to.
  TKIRVAServer* Server() const { return FServer; }
  /// The timer of the timed flush, for a look at its state.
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
