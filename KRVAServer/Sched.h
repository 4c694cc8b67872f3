// One resource's appointments on one calendar day. The server creates it on the first
// request for its (name, day), and it is freed when the cache flushes it once no client
// holds it any more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/KIRVAExport.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

struct KIRVA_SERVER_API TTimeRange {
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  bool operator==(const TTimeRange&) const = default;
};
using TDynTimeRangeArray = std::vector<TTimeRange>;
using TDynApptArray = std::vector<TKIRVAAppt*>;

class KIRVA_SERVER_API TKIRVASched : public TObject, public TKIRVATracked {
public:
  TKIRVASched(TKIRVAServer* Server, const std::string& Name, TDateTime Date);
  ~TKIRVASched() override;  // releases its clients, disconnects its appointments, unregisters

  int ApptCount() const { return static_cast<int>(FAppts.Count()); }
  TKIRVAAppt* GetAppt(int Index) const;
  TKIRVAAppt* ApptByID(const std::string& ID) const;  // nullptr when absent
  bool HasAppt(const TKIRVAAppt* Appt) const;

  void AddAppt(TKIRVAAppt* Appt);
  void RemoveAppt(TKIRVAAppt* Appt);
  void ConnectAppt(TKIRVAAppt* Appt);
  void DisconnectAppt(TKIRVAAppt* Appt);
  void CheckConnections();
  TKIRVAAppt* GetFirstAppt() const;
  TKIRVAAppt* GetLastAppt() const;
  void PostAppts();
  void Refresh();

  int ConControlCount() const { return static_cast<int>(FControls.size()); }
  TKIRVAControl* GetConControl(int Index) const;
  int ConComponentCount() const { return static_cast<int>(FComponents.size()); }
  TKIRVAComponent* GetConComponent(int Index) const;
  void ConnectionsOnChange(TObject* Sender);

  virtual bool TimeIsFree(const TTimeRange& Range);
  virtual bool TimeIsFree(TDateTime StartTime, TDateTime EndTime);
  virtual bool ApptHasConflicts(TKIRVAAppt* Appt);
  virtual TDynApptArray EnumConflicts(const TTimeRange& Range);
  virtual TDynApptArray EnumConflicts(TDateTime StartTime, TDateTime EndTime);
  virtual TDynApptArray EnumConflicts(TKIRVAAppt* Appt);
  virtual TDynTimeRangeArray GetFreeUsedTime(bool Free);
  virtual TDynTimeRangeArray GetFreeTime();
  virtual TDynTimeRangeArray GetUsedTime();

  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyAppt(TKIRVAAppt* Appt, TObject* Sender, TKIRVAServNotifyCode Code);

  std::int32_t Data() const { return FData; }
  void SetData(std::int32_t Value) { FData = Value; }
  bool Persistent() const { return FPersistent; }
  void SetPersistent(bool Value) { FPersistent = Value; }
  const std::string& SchedName() const { return FSchedName; }
  TDate SchedDate() const { return FSchedDate; }
  TKIRVAServer* Server() const { return FServer; }
  // True from the first step of destruction on; a flush must not offer it again.
  bool IsDestroying() const { return FDestroying; }

  // Idle: held by a client once and by none now; IdleSince is the tick it happened at.
  bool Idle() const { return FIdle; }
  std::uint32_t IdleSince() const { return FIdleSince; }
  // The (folded name, day) identity every registry finds the schedule under.
  const TSchedKey& Key() const { return FKey; }

private:
  // One appointment of the list, as a walk over it gives them.
  struct TApptEntry {
    TApptEntry(TKIRVAAppt* A) : Appt(A) {}  // NOLINT: implicit, the list holds pointers
    TKIRVAAppt* Appt;
  };

  // In connection order; a busy day holds thousands, and a schedule that goes or a view
  // that closes lets go of them all, so finding and removing one must not walk the list.
  detail::TSlotList<TKIRVAAppt> FAppts;
  std::vector<TKIRVAControl*> FControls;
  std::vector<TKIRVAComponent*> FComponents;
  std::int32_t FData = 0;
  bool FPersistent = false;
  std::string FSchedName;
  TDate FSchedDate;
  TKIRVAServer* FServer;
  bool FIdle = false;
  bool FDestroying = false;
  std::uint32_t FIdleSince = 0;
  TSchedKey FKey;
};

}  // namespace kirva
