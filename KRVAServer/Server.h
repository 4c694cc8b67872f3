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

/// The states of an appointment that the day view shows with a picture of the server's
/// StateImages.
enum TStatePic : std::uint8_t { spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified };

/// Which picture of the server's StateImages stands for which state of an appointment.
class KIRVA_SERVER_API TStateImageMap : public TPersistent {
public:
  /// Server's map, every state without a picture (-1).
  explicit TStateImageMap(TKIRVAServer* Server);

  ///@{
  /// The picture index of a state, -1 for none; a value below -1 becomes -1, and a change
  /// repaints every client of the server.
  int GetImage(TStatePic Pic) const { return FImages[Pic]; }
  void SetImage(TStatePic Pic, int Value);
  ///@}
  ///@{
  /// The picture of one state, as GetImage and SetImage.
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
  ///@}

  ///@{
  /// One EndUpdate ends any number of BeginUpdate calls.
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();
  ///@}
  /// Every state without a picture; repaints.
  void Clear();
  /// Repaints every client of the server, unless the server is loading, designed, or
  /// BeginUpdate holds the change back.
  void Change();
  /// Copies another map's five indices and repaints; any other Source raises EConvertError.
  void Assign(const TPersistent* Source) override;
  /// The server the map belongs to.
  TKIRVAServer* Server() const { return FServer; }

private:
  int FImages[5] = {-1, -1, -1, -1, -1};
  TKIRVAServer* FServer;
  bool FUpdating = false;
};

/// The schedule server: owns every appointment and schedule in memory and shares them
/// between the controls and components connected to it.
/// Clients connect by setting their Server property and ask for one resource's schedule on
/// one day (RequestSchedule, through their own RetrieveSchedule). The server keeps them
/// current through the notification protocol, and hands persistence to the application
/// through its events: OnNeedAppts loads a new schedule's appointments (dbNewAppt, then
/// TKIRVAAppt::SetStartEnd and TKIRVAAppt::AddSchedule), OnPostAppt writes a changed
/// appointment, OnDeleteAppt removes one, the OnRefresh events reload. Idle objects are
/// freed by flushing under the Cache settings. While OnNeedAppts or a refresh runs, changes
/// are quiet: nothing is marked modified, posted or refreshed, and one refresh follows when
/// the handler returns.
class KIRVA_SERVER_API TKIRVAServer : public TComponent {
public:
  /// An empty server with the default cache settings (ctTimed, 30 s).
  explicit TKIRVAServer(TComponent* AOwner = nullptr);
  /// Disconnects every client, then frees every schedule (OnDestroySchedule) and every
  /// appointment (OnDestroyAppt).
  ~TKIRVAServer() override;

  ///@{
  /// Post every appointment asked for, modified or not (default false: only modified ones
  /// reach OnPostAppt).
  bool AlwaysPost() const { return FAlwaysPost; }
  void SetAlwaysPost(bool Value) { FAlwaysPost = Value; }
  ///@}

  // ---- registries ----
  ///@{
  /// The appointment registry, in registration order: its size, one by index (EListError
  /// outside 0..ApptCount()-1) and one by ID (any letter case; nullptr when absent).
  int ApptCount() const { return static_cast<int>(FAppts.Count()); }
  TKIRVAAppt* GetAppt(int Index) const;
  TKIRVAAppt* FindAppt(const std::string& ID) const;
  ///@}
  ///@{
  /// The schedule registry, in creation order: its size, one by index, and the schedule of
  /// Name (any letter case) on Date's day (nullptr when there is none).
  int ScheduleCount() const { return static_cast<int>(FScheds.Count()); }
  TKIRVASched* GetSchedule(int Index) const;
  TKIRVASched* FindSchedule(const std::string& Name, TDateTime Date) const;
  ///@}
  ///@{
  /// The connected controls and components, in the order they connected: their numbers and
  /// one by index.
  int ConControlCount() const { return static_cast<int>(FControls.size()); }
  TKIRVAControl* GetConControl(int Index) const;
  int ConComponentCount() const { return static_cast<int>(FComponents.size()); }
  TKIRVAComponent* GetConComponent(int Index) const;
  ///@}

  /// The schedule's name followed by its day number: the text callers see. Look-ups go by
  /// the (folded name, day) pair instead, since this text can be ambiguous.
  static std::string GetScheduleID(const std::string& Name, TDateTime Date);
  /// The current date-time as text followed by five random capitals from A to Y.
  static std::string GenerateApptID();

  // ---- appointments ----
  /// The appointment registered under ID (any letter case), Created false; else a new one,
  /// Created true (OnCreateAppt fires). An empty ID always makes a new appointment with a
  /// generated ID.
  void RequestAppt(const std::string& ID, TKIRVAAppt*& Appt, bool& Created);
  /// A new appointment with ID (generated when empty), as an OnNeedAppts handler makes the
  /// ones it loads; EKIRVAServerError "Could not create new appointment. Appointment with
  /// given ID already exists" when ID is registered, which stays untouched.
  TKIRVAAppt* dbNewAppt(const std::string& ID);
  ///@{
  /// Registry upkeep of the notification protocol: AddAppt registers a new appointment
  /// (unless listed); RemoveAppt tells every client it goes, disconnects it from its
  /// schedules and unregisters it. Applications make and free appointments instead.
  void AddAppt(TKIRVAAppt* Appt);
  void RemoveAppt(TKIRVAAppt* Appt);
  ///@}

  // ---- schedules ----
  /// The schedule of Name on Date's day, Created false; else a new one, Created true,
  /// registered and connected to every registered appointment that belongs to it
  /// (OnCreateSchedule fires; with ctBuffer the automatic flush runs). No client is
  /// attached and OnNeedAppts does not fire: clients use RequestSchedule.
  void RetrieveSchedule(const std::string& Name, TDateTime Date, TKIRVASched*& Schedule,
                        bool& Created);
  ///@{
  /// RetrieveSchedule for a client: the schedule, with the client attached; OnNeedAppts
  /// fires once, when this request created it, for the application to load its
  /// appointments. Created tells whether it was created; a null client attaches nothing.
  TKIRVASched* RequestSchedule(TKIRVAControl* Control, const std::string& Name, TDateTime Date);
  TKIRVASched* RequestSchedule(TKIRVAControl* Control, const std::string& Name, TDateTime Date,
                               bool& Created);
  TKIRVASched* RequestSchedule(TKIRVAComponent* Component, const std::string& Name,
                               TDateTime Date);
  TKIRVASched* RequestSchedule(TKIRVAComponent* Component, const std::string& Name,
                               TDateTime Date, bool& Created);
  ///@}
  ///@{
  /// Detaches the client from the schedule of Name on Date's day. It is never freed here:
  /// without clients it becomes idle, for the cache to flush.
  void ReleaseSchedule(TKIRVAControl* Control, const std::string& Name, TDateTime Date);
  void ReleaseSchedule(TKIRVAComponent* Component, const std::string& Name, TDateTime Date);
  ///@}
  /// Registry upkeep when a schedule is freed: tells every client, unregisters it and runs
  /// the automatic flush.
  void RemoveSchedule(TKIRVASched* Schedule);
  /// Fires OnNeedAppts for a new schedule with the loading phase set (changes are quiet),
  /// then refreshes its clients, also when the handler raises.
  virtual void NeedAppts(TKIRVASched* Schedule);

  // ---- clients ----
  ///@{
  /// The client lists, kept by the clients' Server setters: Connect adds a client once;
  /// Disconnect first releases every schedule it holds.
  void ConnectControl(TKIRVAControl* Control);
  void DisconnectControl(TKIRVAControl* Control);
  void ConnectComponent(TKIRVAComponent* Component);
  void DisconnectComponent(TKIRVAComponent* Component);
  ///@}
  /// Asks the clients that show Trigger to refresh: every client for nullptr, the client
  /// itself, the clients of a schedule, or those of each schedule an appointment is
  /// connected to. Nothing during loading or refreshing; EKIRVAServerError "Invalid Trigger
  /// for RefreshControls" for anything else.
  virtual void RefreshConnections(TObject* Trigger);
  ///@{
  /// Sends sncRefresh to one client; Schedule is what changed, for a derived server to use.
  virtual void RequestRefresh(TKIRVAControl* Control, TKIRVASched* Schedule);
  virtual void RequestRefresh(TKIRVAComponent* Component, TKIRVASched* Schedule);
  ///@}

  // ---- notification ----
  /// The notification protocol's receiver: appointments and schedules registering and
  /// leaving, clients connecting and disconnecting; other codes are ignored.
  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  ///@{
  /// Passes a notification to an appointment, a schedule, a control or a component;
  /// EKIRVAServerError when it is nullptr.
  void NotifyAppt(TKIRVAAppt* Appt, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifySchedule(TKIRVASched* Schedule, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyApptCtrl(TKIRVAControl* Control, TObject* Sender, TKIRVAServNotifyCode Code);
  void NotifyKIRVAComp(TKIRVAComponent* Component, TObject* Sender, TKIRVAServNotifyCode Code);
  ///@}

  // ---- persistence ----
  /// Fires OnPostAppt for Appt when it is modified (or AlwaysPost is set), then clears its
  /// modified flag; nullptr does nothing.
  void dbPostAppt(TKIRVAAppt* Appt);
  /// dbPostAppt for every registered appointment, in registry order; call it before
  /// closing.
  void PostAppts();
  /// Fires OnDeleteAppt for Appt, then drops its resource names and connections without
  /// posting; the object stays registered until a flush frees it. nullptr does nothing.
  void dbDeleteAppt(TKIRVAAppt* Appt);
  ///@{
  /// Reloads through the application: clears the modified flags, fires OnRefreshAppt,
  /// OnRefreshSched (one schedule's appointments) or OnRefreshAll with the refreshing phase
  /// set (changes are quiet), then refreshes the clients concerned, also when the handler
  /// raises.
  void dbRefreshAppt(TKIRVAAppt* Appt);
  void dbRefreshSched(TKIRVASched* Schedule);
  void dbRefreshAll();
  ///@}
  /// dbRefreshAppt for every appointment connected to no schedule.
  void dbRefreshOrphans();
  /// dbRefreshAppt for every appointment that still exists when its turn comes, then
  /// refreshes every client.
  void RefreshAppts();
  ///@{
  /// TKIRVAAppt::Post and TKIRVAAppt::Delete of Appt.
  void PostAppt(TKIRVAAppt* Appt);
  void DeleteAppt(TKIRVAAppt* Appt);
  ///@}

  ///@{
  /// Fire OnCreateAppt, OnCreateSchedule, OnDestroyAppt and OnDestroySchedule, when
  /// assigned.
  virtual void DoCreateApptEvent(TKIRVAAppt* Appt);
  virtual void DoCreateScheduleEvent(TKIRVASched* Schedule);
  virtual void DoDestroyApptEvent(TKIRVAAppt* Appt);
  virtual void DoDestroyScheduleEvent(TKIRVASched* Schedule);
  ///@}

  // ---- pictures ----
  ///@{
  /// The pictures of the appointments' states (StateImageMap says which is which) and their
  /// custom pictures (TKIRVAAppt::CustomImageMap); the server follows their changes and
  /// forgets a list that is freed.
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);
  TCustomImageList* CustomImages() const { return FCustomImages; }
  void SetCustomImages(TCustomImageList* Value);
  ///@}
  /// The change handler of both lists: every client repaints.
  void ImageListChange(TObject* Sender);
  /// Which state picture stands for which state.
  TStateImageMap* StateImageMap() const { return FStateImageMap.get(); }
  /// Copies Value's indices: the server keeps owning its one map.
  void SetStateImageMap(const TStateImageMap* Value);

  // ---- flushing and cache ----
  ///@{
  /// The cache settings; SetCache copies Value's.
  TKIRVAServerCache* Cache() const { return FCache.get(); }
  void SetCache(const TKIRVAServerCache* Value);
  ///@}
  /// Frees idle schedules and unconnected appointments, each after OnFlush agrees: with
  /// false the automatic flush of the Cache settings, with true every idle schedule that is
  /// not persistent. Does nothing while a flush or the server's destruction runs.
  virtual void Flush(bool FlushAll);
  /// Offers one schedule or appointment to OnFlush and frees it unless the handler keeps
  /// it; true when it was freed (false for nullptr).
  bool FlushObject(TObject* Obj);
  /// FlushObject for every appointment that is connected to no schedule and not persistent.
  void FlushAppts();

  // ---- phases ----
  ///@{
  /// The phases: OnNeedAppts runs (loading), a refresh event runs (refreshing), a flush
  /// runs, the server is being destroyed.
  bool Loading() const { return FLoading; }
  bool Refreshing() const { return FRefreshing; }
  bool Flushing() const { return FFlushing; }
  bool ServerDestroying() const { return FDestroying; }
  ///@}

  ///@{
  /// The server's version: 1, 2, 0 and "1.2.0".
  static void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release);
  static std::string VerStr();
  ///@}

  /// A new schedule was asked for by its first client: load that resource's appointments on
  /// that day (dbNewAppt, SetStartEnd, AddSchedule). Changes are quiet while it runs.
  TSchedEvent OnNeedAppts;
  ///@{
  /// Reload one appointment, the appointments of one schedule, or every appointment from
  /// the store (dbRefreshAppt, dbRefreshSched, dbRefreshAll); changes are quiet while they
  /// run.
  TApptEvent OnRefreshAppt;
  TSchedEvent OnRefreshSched;
  TNotifyEvent OnRefreshAll;
  ///@}
  /// Remove the appointment from the store; it then drops its schedules.
  TApptEvent OnDeleteAppt;
  /// Write the appointment to the store; its modified flag is cleared afterwards.
  TApptEvent OnPostAppt;
  /// An idle schedule or an unconnected appointment is about to be freed; set FlushIt to
  /// false to keep it.
  TFlushEvent OnFlush;
  /// An appointment was made and registered.
  TApptEvent OnCreateAppt;
  /// A schedule was made, before it is registered.
  TSchedEvent OnCreateSchedule;
  /// An appointment is being freed, still registered and connected.
  TApptEvent OnDestroyAppt;
  /// A schedule is being freed, still registered.
  TSchedEvent OnDestroySchedule;

protected:
  /// Forgets an image list that is being freed.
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
  detail::TKeyTable<TKIRVAAppt, &ApptIDKeyOf> FApptByID;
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

/// Passes (Sender, Code) to Server, raising EKIRVAServerError when none is assigned: what
/// appointments, schedules and clients do to reach their server.
KIRVA_SERVER_API void NotifyServerOrRaise(TKIRVAServer* Server, TObject* Sender,
                                          TKIRVAServNotifyCode Code);

}  // namespace kirva
