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

// The schedules one client holds, in the order it requested them, one per (name, day).
// A view of many columns holds as many schedules and asks for one by key on every
// connection, so finding and letting go of one does not walk the list.
class KIRVA_SERVER_API TKIRVAClientSchedules {
public:
  int Count() const { return static_cast<int>(FItems.Count()); }
  TKIRVASched* At(int Index) const;  // EListError outside the list
  TKIRVASched* Find(const TSchedKey& Key) const;
  bool Add(TKIRVASched* Schedule);     // false when its key is held already
  bool Remove(const TKIRVASched* Schedule);
  void RemoveAt(int Index);

private:
  detail::TSlotList<TKIRVASched> FItems;
  std::unordered_map<TSchedKey, TKIRVASched*, TSchedKeyHash> FByKey;
};

// The window message an application may send a control to have it refresh, with the
// schedule to refresh or null for all.
inline constexpr std::uint32_t CN_REQUESTREFRESH = 0xBD01;
struct KIRVA_SERVER_API TCNRequestRefresh {
  std::uint32_t Msg = CN_REQUESTREFRESH;
  TKIRVASched* Schedule = nullptr;
};

class KIRVA_SERVER_API TDragInfo : public TObject {
public:
  TKIRVAControl* Source = nullptr;
  TKIRVASched* Schedule = nullptr;
  TKIRVAAppt* Appt = nullptr;
  TShiftState Shift;
  // The appointment was taken from a day view's all-day band (a whole-day bar) rather than
  // from the time rows: a drop on the rows makes it a timed one.
  bool AllDay = false;
};

// What both client base classes share: the Server reference, the schedules held, the
// server's notifications turned into hooks, and the display formats. TSelf is the client
// class itself, so that the server sees a control as a control and a component as a
// component; it supplies what differs between them (see TKIRVAControl).
template <typename TSelf, typename TBase>
class KIRVA_SERVER_API TKIRVAClient : public TBase, public TKIRVATracked {
public:
  TKIRVAServer* Server() const { return FServer; }
  // Virtual, so that a client can connect what it shows once it has a server.
  virtual void SetServer(TKIRVAServer* Value);

  int ScheduleCount() const { return FSchedules.Count(); }
  TKIRVASched* GetSchedule(int Index) const { return FSchedules.At(Index); }
  TKIRVASched* FindSchedule(const std::string& Name, TDateTime Date) const;
  TKIRVASched* RetrieveSchedule(const std::string& Name, TDateTime Date);
  virtual void ReleaseSchedule(const std::string& Name, TDateTime Date);
  void ReleaseSchedules();

  virtual void Notify(TObject* Sender, TKIRVAServNotifyCode Code);
  virtual void ReqSchedNotification(TKIRVASched* Schedule);
  virtual void RelSchedNotification(TKIRVASched* Schedule);
  virtual void DestroyApptNotification(TKIRVAAppt* Appt);
  virtual void DestroySchedNotification(TKIRVASched* Schedule);
  void NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code);

  const std::string& DateFormat() const { return FDateFormat; }
  virtual void SetDateFormat(const std::string& Value);
  const std::string& TimeFormat() const { return FTimeFormat; }
  virtual void SetTimeFormat(const std::string& Value);

protected:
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

class KIRVA_SERVER_API TKIRVAControl : public TKIRVAClient<TKIRVAControl, TCustomControl> {
public:
  explicit TKIRVAControl(TComponent* AOwner = nullptr);
  ~TKIRVAControl() override;  // releases every schedule it holds

  // A new text repaints the control.
  void SetDateFormat(const std::string& Value) override;
  void SetTimeFormat(const std::string& Value) override;

  TDragInfo* DragInfo() const { return FDragInfo.get(); }
  // The shift state of the last mouse press on the control.
  TShiftState LastShift() const { return FShift; }

  // Asks for a refresh through the application's message queue, as the refresh message
  // would: the control handles it once the current event is over. A control or schedule
  // freed meanwhile is noticed; the request then does nothing, or refreshes everything.
  void PostRefreshRequest(TKIRVASched* Schedule = nullptr);
  virtual void CNRequestRefresh(TCNRequestRefresh& Message);
  virtual void RefreshControl();

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  // The refresh message shares its number with the key-release notification a focused
  // control receives; a key code matches no schedule, so every key release repaints the
  // control as the refresh handler would. Kept, since views have always relied on it.
  void KeyUp(TKey& Key, TShiftState Shift) override;

private:
  friend class TKIRVAClient<TKIRVAControl, TCustomControl>;
  static constexpr TKIRVAServNotifyCode ConnectCode = sncConnectControl;
  static constexpr TKIRVAServNotifyCode DisconnectCode = sncDisconnectControl;
  void ServerRefresh() { RefreshControl(); }

  std::unique_ptr<TDragInfo> FDragInfo;
  TShiftState FShift;
};

class KIRVA_SERVER_API TKIRVAComponent : public TKIRVAClient<TKIRVAComponent, TComponent> {
public:
  explicit TKIRVAComponent(TComponent* AOwner = nullptr);
  ~TKIRVAComponent() override;  // releases every schedule it holds

  virtual void RefreshComponent();
  // Tells the host designer that the owning form changed; only while being designed.
  void UpdateDesigner();

private:
  friend class TKIRVAClient<TKIRVAComponent, TComponent>;
  static constexpr TKIRVAServNotifyCode ConnectCode = sncConnectComponent;
  static constexpr TKIRVAServNotifyCode DisconnectCode = sncDisconnectComponent;
  void ServerRefresh() { RefreshComponent(); }
};

// Both clients are instantiated once, in the server library.
extern template class TKIRVAClient<TKIRVAControl, TCustomControl>;
extern template class TKIRVAClient<TKIRVAComponent, TComponent>;

}  // namespace kirva
