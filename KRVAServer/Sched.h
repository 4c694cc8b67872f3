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

/// A span of the day: only the time-of-day fractions of its two values count.
struct KIRVA_SERVER_API TTimeRange {
  /// Where the span starts.
  TDateTime StartTime = 0;
  /// Where the span ends; the end counts as one second earlier, so spans that only touch do
  /// not overlap.
  TDateTime EndTime = 0;
  /// Both times equal.
  bool operator==(const TTimeRange&) const = default;
};
/// A list of spans of a day.
using TDynTimeRangeArray = std::vector<TTimeRange>;
/// A list of appointments (not owned).
using TDynApptArray = std::vector<TKIRVAAppt*>;

/// One resource's appointments on one calendar day.
/// The server creates it on the first request for its (name, day)
/// (TKIRVAServer::RetrieveSchedule), and it is freed when the cache flushes it once no
/// client holds it any more. Appointments connect themselves to the schedules of their
/// names and days; controls and components hold it while they show or print it.
class KIRVA_SERVER_API TKIRVASched : public TObject, public TKIRVATracked {
public:
  /// Made by the server for Name on Date; fires the server's OnCreateSchedule. Applications
  /// obtain schedules from the server instead.
  TKIRVASched(TKIRVAServer* Server, const std::string& Name, TDateTime Date);
  /// Fires OnDestroySchedule, releases its clients, disconnects its appointments and leaves
  /// the server's registry.
  ~TKIRVASched() override;  // releases its clients, disconnects its appointments, unregisters

  ///@{
  /// The appointments connected to this schedule, in the order they connected: their
  /// number, one by index (EListError outside 0..ApptCount()-1), one by ID (nullptr when
  /// absent), and whether one is among them.
  int ApptCount() const { return static_cast<int>(FAppts.Count()); }
  TKIRVAAppt* GetAppt(int Index) const;
  TKIRVAAppt* ApptByID(const std::string& ID) const;  // nullptr when absent
  bool HasAppt(const TKIRVAAppt* Appt) const;
  ///@}

  /// Makes Appt belong to this schedule's name (TKIRVAAppt::AddSchedule), which connects it
  /// and posts it; nullptr does nothing.
  void AddAppt(TKIRVAAppt* Appt);
  /// Takes this schedule's name from Appt (TKIRVAAppt::RemoveSchedule); nullptr does
  /// nothing.
  void RemoveAppt(TKIRVAAppt* Appt);
  ///@{
  /// List upkeep of the notification protocol: adds Appt unless one with its ID is there
  /// already, or removes the one with its ID.
  void ConnectAppt(TKIRVAAppt* Appt);
  void DisconnectAppt(TKIRVAAppt* Appt);
  ///@}
  /// Connects the server's appointments that belong to this schedule's name and day; the
  /// server runs it right after making the schedule.
  void CheckConnections();
  /// The first appointment of the day: one that began on an earlier day, else the one that
  /// starts earliest (ties: the one connected first); nullptr when empty.
  TKIRVAAppt* GetFirstAppt() const;
  /// The last appointment of the day: one that goes on after this day, else the one that
  /// ends latest (ties: the one connected first); nullptr when empty.
  TKIRVAAppt* GetLastAppt() const;
  /// Asks the server to post each appointment (TKIRVAServer::dbPostAppt), in list order.
  void PostAppts();
  /// Reloads the schedule through the server's OnRefreshSchedule
  /// (TKIRVAServer::dbRefreshSched).
  void Refresh();

  ///@{
  /// The controls that hold this schedule, in the order they asked for it: their number and
  /// one by index.
  int ConControlCount() const { return static_cast<int>(FControls.size()); }
  TKIRVAControl* GetConControl(int Index) const;
  ///@}
  ///@{
  /// The components that hold this schedule, in the order they asked for it: their number
  /// and one by index.
  int ConComponentCount() const { return static_cast<int>(FComponents.size()); }
  TKIRVAComponent* GetConComponent(int Index) const;
  ///@}
  /// Runs after every change of the client lists: with no client left the schedule becomes
  /// idle at the current tick, with one it is busy again.
  void ConnectionsOnChange(TObject* Sender);

  ///@{
  /// TimeIsFree: no appointment overlaps the range. ApptHasConflicts: another appointment
  /// overlaps Appt (which need not belong here). EnumConflicts: the appointments that
  /// overlap, in list order (Appt itself left out). GetFreeUsedTime: the free (or used)
  /// spans of the day by the minute, ascending; GetFreeTime and GetUsedTime are its two
  /// halves. An end time counts as one second earlier, so spans that only touch do not
  /// conflict.
  /// The queries see each appointment clipped to this schedule's day (a day it covers whole
  /// is busy all day); ranges are times of day on that day.
  virtual bool TimeIsFree(const TTimeRange& Range);
  virtual bool TimeIsFree(TDateTime StartTime, TDateTime EndTime);
  virtual bool ApptHasConflicts(TKIRVAAppt* Appt);
  virtual TDynApptArray EnumConflicts(const TTimeRange& Range);
  virtual TDynApptArray EnumConflicts(TDateTime StartTime, TDateTime EndTime);
  virtual TDynApptArray EnumConflicts(TKIRVAAppt* Appt);
  virtual TDynTimeRangeArray GetFreeUsedTime(bool Free);
  virtual TDynTimeRangeArray GetFreeTime();
  virtual TDynTimeRangeArray GetUsedTime();
  ///@}

  /// The notification protocol's receiver: sncRequestSchedule and sncReleaseSchedule add
  /// and remove a client, sncConnectAppt and sncDisconnectAppt an appointment; other codes
  /// are ignored.
  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  /// Passes a notification to Server; EKIRVAServerError "Server notification failed.
  /// Server not assigned" when it is nullptr.
  void NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code);
  /// Passes a notification to Appt; EKIRVAServerError "Appointment notification failed.
  /// Appointment not assigned" when it is nullptr.
  void NotifyAppt(TKIRVAAppt* Appt, TObject* Sender, TKIRVAServNotifyCode Code);

  ///@{
  /// A number for the application; the suite never reads it.
  std::int32_t Data() const { return FData; }
  void SetData(std::int32_t Value) { FData = Value; }
  ///@}
  ///@{
  /// A persistent schedule is spared by the full flush (TKIRVAServer::Flush with true), not
  /// by the cache's timed or buffered flushing.
  bool Persistent() const { return FPersistent; }
  void SetPersistent(bool Value) { FPersistent = Value; }
  ///@}
  /// The resource's name, as first asked for (look-ups ignore letter case).
  const std::string& SchedName() const { return FSchedName; }
  /// The day, as given; comparisons use its whole-day part.
  TDate SchedDate() const { return FSchedDate; }
  /// The server that owns the schedule.
  TKIRVAServer* Server() const { return FServer; }
  /// True from the first step of destruction on; a flush must not offer it again.
  bool IsDestroying() const { return FDestroying; }

  ///@{
  /// Idle: held by a client once and by none now; IdleSince is the tick it happened at.
  bool Idle() const { return FIdle; }
  std::uint32_t IdleSince() const { return FIdleSince; }
  ///@}
  /// The (folded name, day) identity every registry finds the schedule under.
  const TSchedKey& Key() const { return FKey; }

private:
  // One appointment of the list, as a walk over it gives them.
  struct TApptEntry {
    TApptEntry(TKIRVAAppt* A) : Appt(A) {}  // implicit: a walk over the list gives pointers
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
