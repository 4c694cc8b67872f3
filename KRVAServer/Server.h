// The schedule server: owns every appointment and schedule in memory, hands schedules out
// to the controls and components connected to it, keeps them current through the
// notification protocol and asks the application, through its events, to load, post,
// delete and reload appointments. Idle objects are freed by flushing under the cache
// settings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/ImgList.h"
#include "Framework/KIRVAExport.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Cache.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

enum TStatePic : std::uint8_t { spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified };

// Which picture of the server's StateImages stands for which state of an appointment.
class KIRVA_SERVER_API TStateImageMap : public TPersistent {
public:
  explicit TStateImageMap(TKIRVAServer* Server);

  int GetImage(TStatePic Pic) const { return FImages[Pic]; }
  void SetImage(TStatePic Pic, int Value);
  int AlarmEnabled() const { return GetImage(spAlarmEnabled); }
  void SetAlarmEnabled(int Value) { SetImage(spAlarmEnabled, Value); }
  int AlarmDisabled() const { return GetImage(spAlarmDisabled); }
  void SetAlarmDisabled(int Value) { SetImage(spAlarmDisabled, Value); }
  int Shared() const { return GetImage(spShared); }
  void SetShared(int Value) { SetImage(spShared, Value); }
  int Recurring() const { return GetImage(spRecurring); }
  void SetRecurring(int Value) { SetImage(spRecurring, Value); }
  int Modified() const { return GetImage(spModified); }
  void SetModified(int Value) { SetImage(spModified, Value); }

  // One EndUpdate ends any number of BeginUpdate calls.
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();
  void Clear();
  void Change();
  void Assign(const TPersistent* Source) override;
  TKIRVAServer* Server() const { return FServer; }

private:
  int FImages[5] = {-1, -1, -1, -1, -1};
  TKIRVAServer* FServer;
  bool FUpdating = false;
};

class KIRVA_SERVER_API TKIRVAServer : public TComponent {
public:
  explicit TKIRVAServer(TComponent* AOwner = nullptr);
  ~TKIRVAServer() override;

  bool AlwaysPost() const { return FAlwaysPost; }
  void SetAlwaysPost(bool Value) { FAlwaysPost = Value; }

  // ---- registries ----
  int ApptCount() const { return static_cast<int>(FAppts.Count()); }
  TKIRVAAppt* GetAppt(int Index) const;
  TKIRVAAppt* FindAppt(const std::string& ID) const;
  int ScheduleCount() const { return static_cast<int>(FScheds.Count()); }
  TKIRVASched* GetSchedule(int Index) const;
  TKIRVASched* FindSchedule(const std::string& Name, TDateTime Date) const;
  int ConControlCount() const { return static_cast<int>(FControls.size()); }
  TKIRVAControl* GetConControl(int Index) const;
  int ConComponentCount() const { return static_cast<int>(FComponents.size()); }
  TKIRVAComponent* GetConComponent(int Index) const;

  // The schedule's name followed by its day number: the text callers see. Look-ups go by
  // the (folded name, day) pair instead, since this text can be ambiguous.
  static std::string GetScheduleID(const std::string& Name, TDateTime Date);
  // The current date-time as text followed by five random capitals from A to Y.
  static std::string GenerateApptID();

  // ---- appointments ----
  void RequestAppt(const std::string& ID, TKIRVAAppt*& Appt, bool& Created);
  TKIRVAAppt* dbNewAppt(const std::string& ID);
  void AddAppt(TKIRVAAppt* Appt);
  void RemoveAppt(TKIRVAAppt* Appt);

  // ---- schedules ----
  void RetrieveSchedule(const std::string& Name, TDateTime Date, TKIRVASched*& Schedule,
                        bool& Created);
  TKIRVASched* RequestSchedule(TKIRVAControl* Control, const std::string& Name, TDateTime Date);
  TKIRVASched* RequestSchedule(TKIRVAControl* Control, const std::string& Name, TDateTime Date,
                               bool& Created);
  TKIRVASched* RequestSchedule(TKIRVAComponent* Component, const std::string& Name,
                               TDateTime Date);
  TKIRVASched* RequestSchedule(TKIRVAComponent* Component, const std::string& Name,
                               TDateTime Date, bool& Created);
  void ReleaseSchedule(TKIRVAControl* Control, const std::string& Name, TDateTime Date);
  void ReleaseSchedule(TKIRVAComponent* Component, const std::string& Name, TDateTime Date);
  void RemoveSchedule(TKIRVASched* Schedule);
  virtual void NeedAppts(TKIRVASched* Schedule);

  // ---- clients ----
  void ConnectControl(TKIRVAControl* Control);
  void DisconnectControl(TKIRVAControl* Control);
  void ConnectComponent(TKIRVAComponent* Component);
  void DisconnectComponent(TKIRVAComponent* Component);
  virtual void RefreshConnections(TObject* Trigger);
  virtual void RequestRefresh(TKIRVAControl* Control, TKIRVASched* Schedule);
  virtual void RequestRefresh(TKIRVAComponent* Component, TKIRVASched* Schedule);

  // ---- notification ----
  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyAppt(TKIRVAAppt* Appt, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifySchedule(TKIRVASched* Schedule, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyApptCtrl(TKIRVAControl* Control, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyKIRVAComp(TKIRVAComponent* Component, TObject* Sender, TKIRVAServNotifyCode Code);

  // ---- persistence ----
  void dbPostAppt(TKIRVAAppt* Appt);
  void PostAppts();
  void dbDeleteAppt(TKIRVAAppt* Appt);
  void dbRefreshAppt(TKIRVAAppt* Appt);
  void dbRefreshSched(TKIRVASched* Schedule);
  void dbRefreshAll();
  void dbRefreshOrphans();
  void RefreshAppts();
  void PostAppt(TKIRVAAppt* Appt);
  void DeleteAppt(TKIRVAAppt* Appt);

  virtual void DoCreateApptEvent(TKIRVAAppt* Appt);
  virtual void DoCreateScheduleEvent(TKIRVASched* Schedule);
  virtual void DoDestroyApptEvent(TKIRVAAppt* Appt);
  virtual void DoDestroyScheduleEvent(TKIRVASched* Schedule);

  // ---- pictures ----
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);
  TCustomImageList* CustomImages() const { return FCustomImages; }
  void SetCustomImages(TCustomImageList* Value);
  void ImageListChange(TObject* Sender);
  TStateImageMap* StateImageMap() const { return FStateImageMap.get(); }
  // Copies Value's indices: the server keeps owning its one map.
  void SetStateImageMap(const TStateImageMap* Value);

  // ---- flushing and cache ----
  TKIRVAServerCache* Cache() const { return FCache.get(); }
  void SetCache(const TKIRVAServerCache* Value);
  virtual void Flush(bool FlushAll);
  bool FlushObject(TObject* Obj);
  void FlushAppts();

  // ---- phases ----
  bool Loading() const { return FLoading; }
  bool Refreshing() const { return FRefreshing; }
  bool Flushing() const { return FFlushing; }
  bool ServerDestroying() const { return FDestroying; }

  static void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release);
  static std::string VerStr();

  TSchedEvent OnNeedAppts;
  TApptEvent OnRefreshAppt;
  TSchedEvent OnRefreshSched;
  TNotifyEvent OnRefreshAll;
  TApptEvent OnDeleteAppt;
  TApptEvent OnPostAppt;
  TFlushEvent OnFlush;
  TApptEvent OnCreateAppt;
  TSchedEvent OnCreateSchedule;
  TApptEvent OnDestroyAppt;
  TSchedEvent OnDestroySchedule;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TKIRVAAppt;
  friend class TKIRVASched;

  // Keeps the (name, day) index of appointments in line with Appt's names and days.
  void ReindexAppt(TKIRVAAppt* Appt);
  void UnindexAppt(TKIRVAAppt* Appt);
  // The registered schedules of Name from FirstDay to LastDay, in day order.
  std::vector<TKIRVASched*> SchedulesInRange(const std::string& Name, std::int64_t FirstDay,
                                             std::int64_t LastDay) const;
  // The registered appointments that may belong to the schedule Key, in registry order.
  std::vector<TKIRVAAppt*> ApptCandidates(const TSchedKey& Key) const;
  TKIRVASched* RequestFor(TObject* Client, const std::string& Name, TDateTime Date,
                          bool& Created);
  void ReleaseFor(TObject* Client, const std::string& Name, TDateTime Date);
  // Client, a control or a component, receives (Sender, Code); anything else nothing.
  void NotifyClient(TObject* Client, TObject* Sender, TKIRVAServNotifyCode Code);
  // Every connected control, then every connected component, receives (Sender, Code).
  void NotifyClients(TObject* Sender, TKIRVAServNotifyCode Code);
  bool UnregisterSchedule(TKIRVASched* Schedule);
  void FlushSchedules(bool Timed, bool SparePersistent);
  void FlushBuffer();

  bool FAlwaysPost = false;
  detail::TSlotList<TKIRVAAppt, true> FAppts;
  // By folded ID: the first registered appointment of each ID, and the rare later ones
  // (made directly under an ID in use) in registration order.
  std::unordered_map<std::string, TKIRVAAppt*> FApptByID;
  std::unordered_map<std::string, std::vector<TKIRVAAppt*>> FLaterByID;
  detail::TSlotList<TKIRVASched, true> FScheds;
  std::unordered_map<TSchedKey, TKIRVASched*, TSchedKeyHash> FSchedByKey;
  std::unordered_map<std::string, std::map<std::int64_t, TKIRVASched*>> FSchedByName;
  // Appointments by the (folded name, day) of each day they cover; those spanning more days
  // than is worth listing are kept per name instead.
  std::unordered_map<TSchedKey, detail::TPtrBag<TKIRVAAppt>, TSchedKeyHash> FApptsByDay;
  std::unordered_map<std::string, detail::TPtrBag<TKIRVAAppt>> FLongAppts;
  std::uint64_t FNextRegOrder = 1;
  std::vector<TKIRVAControl*> FControls;
  std::vector<TKIRVAComponent*> FComponents;
  TCustomImageList* FStateImages = nullptr;
  TCustomImageList* FCustomImages = nullptr;
  std::unique_ptr<TStateImageMap> FStateImageMap;
  // One link per list: a link belongs to one list at a time.
  std::unique_ptr<TChangeLink> FStateLink;
  std::unique_ptr<TChangeLink> FCustomLink;
  std::unique_ptr<TKIRVAServerCache> FCache;
  bool FLoading = false;
  bool FRefreshing = false;
  bool FFlushing = false;
  bool FDestroying = false;
};

// Passes (Sender, Code) to Server, raising EKIRVAServerError when none is assigned: what
// appointments, schedules and clients do to reach their server.
KIRVA_SERVER_API void NotifyServerOrRaise(TKIRVAServer* Server, TObject* Sender,
                                          TKIRVAServNotifyCode Code);

}  // namespace kirva
