// The two base classes through which views connect to a server: TKIRVAControl for visual
// controls (the day view) and TKIRVAComponent for non-visual components (the printers).
// Each holds its Server, the schedules it currently holds, and turns the server's
// notifications into overridable hooks; a control also carries the payload of a drag
// started from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/Controls.h"
#include "Framework/KIRVAExport.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

/// The schedules one client holds, in the order it requested them, one per (name, day).
/// A view of many columns holds as many schedules and asks for one by key on every
/// connection, so finding and letting go of one does not walk the list.
class KIRVA_SERVER_API TKIRVAClientSchedules {
public:
  /// The number of schedules held.
  int Count() const { return static_cast<int>(FItems.Count()); }
  TKIRVASched* At(int Index) const;  ///< EListError outside the list
  /// The schedule held under Key, or nullptr.
  TKIRVASched* Find(const TSchedKey& Key) const;
  bool Add(TKIRVASched* Schedule);     ///< false when its key is held already
  /// Lets go of Schedule; false when it was not held.
  bool Remove(const TKIRVASched* Schedule);
  /// Lets go of the schedule at Index (EListError outside the list).
  void RemoveAt(int Index);

private:
  detail::TSlotList<TKIRVASched> FItems;
  std::unordered_map<TSchedKey, TKIRVASched*, TSchedKeyHash> FByKey;
};

/// The window message an application may send a control to have it refresh, with the
/// schedule to refresh or null for all.
inline constexpr std::uint32_t CN_REQUESTREFRESH = 0xBD01;
/// The refresh message (TKIRVAControl::CNRequestRefresh, PostRefreshRequest).
struct KIRVA_SERVER_API TCNRequestRefresh {
  std::uint32_t Msg = CN_REQUESTREFRESH;  ///< the message number
  TKIRVASched* Schedule = nullptr;        ///< the schedule to refresh; null for all
};

/// What a drag from a server control carries: made by the control when the drag starts,
/// freed when it ends (TKIRVAControl::DragInfo). Drop targets read it from the source.
class KIRVA_SERVER_API TDragInfo : public TObject {
public:
  TKIRVAControl* Source = nullptr;  ///< the control the drag started from
  TKIRVASched* Schedule = nullptr;  ///< the schedule dragged from, set by the source control
  TKIRVAAppt* Appt = nullptr;       ///< the appointment dragged, set by the source control
  TShiftState Shift;                ///< the keys and buttons of the press that started it
  /// The appointment was taken from a day view's all-day band (a whole-day bar) rather
  /// than from the time rows: a drop on the rows makes it a timed one.
  bool AllDay = false;
};

/// What both client base classes share: the Server reference, the schedules held, the
/// server's notifications turned into hooks, and the display formats. TSelf is the client
/// class itself, so that the server sees a control as a control and a component as a
/// component; it supplies what differs between them (see TKIRVAControl).
template <typename TSelf, typename TBase>
class KIRVA_SERVER_API TKIRVAClient : public TBase, public TKIRVATracked {
public:
  ///@{
  /// The server the client is connected to (nullptr: none; not owned). Setting it leaves
  /// the old server (sncDisconnectControl / sncDisconnectComponent, which releases the
  /// schedules held) and connects to the new one.
  TKIRVAServer* Server() const { return FServer; }
  /// Virtual, so that a client can connect what it shows once it has a server.
  virtual void SetServer(TKIRVAServer* Value);
  ///@}

  ///@{
  /// The schedules the client holds, in the order it took them: their number and one by
  /// index (EListError outside the list).
  int ScheduleCount() const { return FSchedules.Count(); }
  /// The held schedule at Index (EListError outside the list).
  TKIRVASched* GetSchedule(int Index) const { return FSchedules.At(Index); }
  ///@}
  /// The held schedule of Name (any letter case) on Date's day, or nullptr.
  TKIRVASched* FindSchedule(const std::string& Name, TDateTime Date) const;
  /// The schedule of Name on Date's day: the one held, else the server's
  /// (TKIRVAServer::RequestSchedule, which makes it and fires OnNeedAppts when it is new).
  /// EKIRVAServerError "Could not retrieve schedule.  Server not assigned" without a server.
  TKIRVASched* RetrieveSchedule(const std::string& Name, TDateTime Date);
  /// Gives the held schedule of Name on Date's day back to the server; nothing when none
  /// is held. EKIRVAServerError "Could not release schedule.  Server not assigned" when
  /// one is held but the client has no server.
  virtual void ReleaseSchedule(const std::string& Name, TDateTime Date);
  /// Gives back every schedule held.
  void ReleaseSchedules();

  /// The notification protocol's receiver: sncDestroyAppt, sncDestroySchedule,
  /// sncRequestSchedule and sncReleaseSchedule call the hooks below, sncRefresh the
  /// control's RefreshControl or the component's RefreshComponent; other codes are ignored.
  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  ///@{
  /// The server handed Schedule to this client, or took it back: the list of schedules
  /// held follows.
  virtual void ReqSchedNotification(TKIRVASched* Schedule);
  /// The server took Schedule back: the client no longer holds it.
  virtual void RelSchedNotification(TKIRVASched* Schedule);
  ///@}
  ///@{
  /// An appointment or a schedule of the server is being destroyed; nothing here, so that
  /// a client drops its own references to it.
  virtual void DestroyApptNotification(TKIRVAAppt* Appt);
  /// A schedule of the server is being destroyed; nothing here.
  virtual void DestroySchedNotification(TKIRVASched* Schedule);
  ///@}
  /// Sends Code to Server's Notify with Sender; EKIRVAServerError when Server is null.
  void NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code);

  ///@{
  /// The FormatDateTime patterns the client shows dates and times with ("ddddd" and "t"
  /// by default: the short date and time of the format settings).
  const std::string& DateFormat() const { return FDateFormat; }
  /// Sets the date pattern.
  virtual void SetDateFormat(const std::string& Value);
  /// The time pattern ("t" by default).
  const std::string& TimeFormat() const { return FTimeFormat; }
  /// Sets the time pattern.
  virtual void SetTimeFormat(const std::string& Value);
  ///@}

protected:
  /// A client without server, owned by AOwner.
  explicit TKIRVAClient(TComponent* AOwner) : TBase(AOwner) {}
  // No destructor of its own: the client must let go of its server while it is still a
  // TSelf, since the server tells controls and components apart by their type.

private:
  TSelf* Self() { return static_cast<TSelf*>(this); }

  TKIRVAServer* FServer = nullptr;
  TKIRVAClientSchedules FSchedules;
  std::string FDateFormat = "ddddd";
  std::string FTimeFormat = "t";
};

/// The base class of the visual controls connected to a server (the day view).
class KIRVA_SERVER_API TKIRVAControl : public TKIRVAClient<TKIRVAControl, TCustomControl> {
public:
  /// A control without server, owned by AOwner.
  explicit TKIRVAControl(TComponent* AOwner = nullptr);
  ~TKIRVAControl() override;  ///< releases every schedule it holds

  ///@{
  /// A new text repaints the control.
  void SetDateFormat(const std::string& Value) override;
  void SetTimeFormat(const std::string& Value) override;
  ///@}

  /// What the drag from this control carries, while one runs; nullptr otherwise. Owned by
  /// the control.
  TDragInfo* DragInfo() const { return FDragInfo.get(); }
  /// The shift state of the last mouse press on the control.
  TShiftState LastShift() const { return FShift; }

  /// Asks for a refresh through the application's message queue, as the refresh message
  /// would: the control handles it once the current event is over. A control or schedule
  /// freed meanwhile is noticed; the request then does nothing, or refreshes everything.
  void PostRefreshRequest(TKIRVASched* Schedule = nullptr);
  /// The refresh message: repaints here; the day view rebuilds the columns showing
  /// Message.Schedule (all when null) first.
  virtual void CNRequestRefresh(TCNRequestRefresh& Message);
  /// The server's sncRefresh: repaints here; the day view rebuilds its layout first.
  virtual void RefreshControl();

protected:
  /// Keeps the press's shift state (LastShift), then as TCustomControl.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  /// Makes the drag's DragInfo (source and shift state), then as TCustomControl.
  void DoStartDrag(TDragObject*& DragObject) override;
  /// As TCustomControl, then frees the drag's DragInfo.
  void DoEndDrag(TObject* Target, int X, int Y) override;
  /// The refresh message shares its number with the key-release notification a focused
  /// control receives; a key code matches no schedule, so every key release repaints the
  /// control as the refresh handler would. Kept, since views have always relied on it.
  void KeyUp(TKey& Key, TShiftState Shift) override;

private:
  friend class TKIRVAClient<TKIRVAControl, TCustomControl>;
  static constexpr TKIRVAServNotifyCode ConnectCode = sncConnectControl;
  static constexpr TKIRVAServNotifyCode DisconnectCode = sncDisconnectControl;
  void ServerRefresh() { RefreshControl(); }

  std::unique_ptr<TDragInfo> FDragInfo;
  TShiftState FShift;
};

/// The base class of the non-visual components connected to a server (the printers).
class KIRVA_SERVER_API TKIRVAComponent : public TKIRVAClient<TKIRVAComponent, TComponent> {
public:
  /// A component without server, owned by AOwner.
  explicit TKIRVAComponent(TComponent* AOwner = nullptr);
  ~TKIRVAComponent() override;  ///< releases every schedule it holds

  /// The server's sncRefresh; nothing here (a printed document keeps its pages).
  virtual void RefreshComponent();
  /// Tells the host designer that the owning form changed; only while being designed.
  void UpdateDesigner();

private:
  friend class TKIRVAClient<TKIRVAComponent, TComponent>;
  static constexpr TKIRVAServNotifyCode ConnectCode = sncConnectComponent;
  static constexpr TKIRVAServNotifyCode DisconnectCode = sncDisconnectComponent;
  void ServerRefresh() { RefreshComponent(); }
};

/// Both clients are instantiated once, in the server library.
extern template class TKIRVAClient<TKIRVAControl, TCustomControl>;
extern template class TKIRVAClient<TKIRVAComponent, TComponent>;

}  // namespace kirva
