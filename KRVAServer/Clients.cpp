#include "KRVAServer/Clients.h"

#include <algorithm>

#include "Framework/Forms.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

// ---- TKIRVAClientSchedules ---------------------------------------------------------------

TKIRVASched* TKIRVAClientSchedules::At(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[Index].Schedule;
}

TKIRVASched* TKIRVAClientSchedules::Find(const TSchedKey& Key) const {
  for (const TItem& I : FItems)
    if (I.Key == Key) return I.Schedule;
  return nullptr;
}

bool TKIRVAClientSchedules::Add(TKIRVASched* Schedule) {
  if (!Schedule || Find(Schedule->Key())) return false;
  FItems.push_back({Schedule->Key(), Schedule});
  return true;
}

bool TKIRVAClientSchedules::Remove(const TKIRVASched* Schedule) {
  auto It = std::find_if(FItems.begin(), FItems.end(),
                         [Schedule](const TItem& I) { return I.Schedule == Schedule; });
  if (It == FItems.end()) return false;
  FItems.erase(It);
  return true;
}

void TKIRVAClientSchedules::RemoveAt(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

namespace {

// What both client classes do alike, written once over the client type.
template <typename TClient>
void ClientReleaseSchedules(TClient* Client, TKIRVAClientSchedules& Schedules) {
  while (Schedules.Count() > 0) {
    TKIRVASched* S = Schedules.At(0);
    Client->ReleaseSchedule(S->SchedName(), S->SchedDate());
    // A schedule the server does not know under its key (one made directly) is let go
    // here, on both sides, so that the loop always ends.
    if (Schedules.Count() > 0 && Schedules.At(0) == S) {
      Schedules.RemoveAt(0);
      S->Notify(Client, sncReleaseSchedule);
    }
  }
}

template <typename TClient>
void ClientNotify(TClient* Client, TObject* Sender, TKIRVAServNotifyCode Code) {
  switch (Code) {
    case sncDestroyAppt:
      Client->DestroyApptNotification(dynamic_cast<TKIRVAAppt*>(Sender));
      break;
    case sncDestroySchedule:
      Client->DestroySchedNotification(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncRequestSchedule:
      Client->ReqSchedNotification(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncReleaseSchedule:
      Client->RelSchedNotification(dynamic_cast<TKIRVASched*>(Sender));
      break;
    default:
      break;
  }
}

}  // namespace

// ---- TKIRVAControl -----------------------------------------------------------------------

TKIRVAControl::TKIRVAControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TKIRVAControl::~TKIRVAControl() {
  Destroying();
  SetServer(nullptr);
}

void TKIRVAControl::SetServer(TKIRVAServer* Value) {
  if (Value == FServer) return;
  if (FServer) NotifyServer(FServer, this, sncDisconnectControl);
  FServer = nullptr;
  if (Value) NotifyServer(Value, this, sncConnectControl);
  FServer = Value;
}

TKIRVASched* TKIRVAControl::FindSchedule(const std::string& Name, TDateTime Date) const {
  return FSchedules.Find(MakeSchedKey(Name, Date));
}

TKIRVASched* TKIRVAControl::RetrieveSchedule(const std::string& Name, TDateTime Date) {
  if (TKIRVASched* S = FindSchedule(Name, Date)) return S;
  if (!FServer) throw EKIRVAServerError("Could not retrieve schedule.  Server not assigned");
  return FServer->RequestSchedule(this, Name, Date);
}

void TKIRVAControl::ReleaseSchedule(const std::string& Name, TDateTime Date) {
  if (!FindSchedule(Name, Date)) return;
  if (!FServer) throw EKIRVAServerError("Could not release schedule.  Server not assigned");
  FServer->ReleaseSchedule(this, Name, Date);
}

void TKIRVAControl::ReleaseSchedules() { ClientReleaseSchedules(this, FSchedules); }

void TKIRVAControl::Notify(TObject* Sender, TKIRVAServNotifyCode Code) {
  if (Code == sncRefresh) RefreshControl();
  else ClientNotify(this, Sender, Code);
}

void TKIRVAControl::ReqSchedNotification(TKIRVASched* Schedule) { FSchedules.Add(Schedule); }

void TKIRVAControl::RelSchedNotification(TKIRVASched* Schedule) { FSchedules.Remove(Schedule); }

void TKIRVAControl::DestroyApptNotification(TKIRVAAppt*) {}

void TKIRVAControl::DestroySchedNotification(TKIRVASched*) {}

void TKIRVAControl::NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code) {
  if (!Server) throw EKIRVAServerError("Server notification failed.  Server not assigned");
  Server->Notify(Sender, Code);
}

void TKIRVAControl::SetDateFormat(const std::string& Value) {
  if (Value == FDateFormat) return;
  FDateFormat = Value;
  Invalidate();
}

void TKIRVAControl::SetTimeFormat(const std::string& Value) {
  if (Value == FTimeFormat) return;
  FTimeFormat = Value;
  Invalidate();
}

void TKIRVAControl::PostRefreshRequest(TKIRVASched* Schedule) {
  TLiveRef<TKIRVAControl> Control(this);
  TLiveRef<TKIRVASched> Sched(Schedule);
  Application().Post([Control, Sched] {
    TKIRVAControl* C = Control.Get();
    if (!C) return;
    // A schedule freed meanwhile is shown by no column any more; refreshing everything
    // is the safe reading of the request.
    TCNRequestRefresh Message;
    Message.Schedule = Sched.Get();
    C->CNRequestRefresh(Message);
  });
}

void TKIRVAControl::CNRequestRefresh(TCNRequestRefresh&) { Invalidate(); }

void TKIRVAControl::RefreshControl() { Invalidate(); }

void TKIRVAControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  FShift = Shift;
}

void TKIRVAControl::DoStartDrag(TDragObject*& DragObject) {
  TCustomControl::DoStartDrag(DragObject);
  FDragInfo = std::make_unique<TDragInfo>();
  FDragInfo->Source = this;
  FDragInfo->Shift = FShift;
}

void TKIRVAControl::DoEndDrag(TObject* Target, int X, int Y) {
  TCustomControl::DoEndDrag(Target, X, Y);
  FDragInfo.reset();
}

void TKIRVAControl::KeyUp(TKey& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  Invalidate();
}

// ---- TKIRVAComponent ---------------------------------------------------------------------

TKIRVAComponent::TKIRVAComponent(TComponent* AOwner) : TComponent(AOwner) {}

TKIRVAComponent::~TKIRVAComponent() {
  Destroying();
  SetServer(nullptr);
}

void TKIRVAComponent::SetServer(TKIRVAServer* Value) {
  if (Value == FServer) return;
  if (FServer) NotifyServer(FServer, this, sncDisconnectComponent);
  FServer = nullptr;
  if (Value) NotifyServer(Value, this, sncConnectComponent);
  FServer = Value;
}

TKIRVASched* TKIRVAComponent::FindSchedule(const std::string& Name, TDateTime Date) const {
  return FSchedules.Find(MakeSchedKey(Name, Date));
}

TKIRVASched* TKIRVAComponent::RetrieveSchedule(const std::string& Name, TDateTime Date) {
  if (TKIRVASched* S = FindSchedule(Name, Date)) return S;
  if (!FServer) throw EKIRVAServerError("Could not retrieve schedule.  Server not assigned");
  return FServer->RequestSchedule(this, Name, Date);
}

void TKIRVAComponent::ReleaseSchedule(const std::string& Name, TDateTime Date) {
  if (!FindSchedule(Name, Date)) return;
  if (!FServer) throw EKIRVAServerError("Could not release schedule.  Server not assigned");
  FServer->ReleaseSchedule(this, Name, Date);
}

void TKIRVAComponent::ReleaseSchedules() { ClientReleaseSchedules(this, FSchedules); }

void TKIRVAComponent::Notify(TObject* Sender, TKIRVAServNotifyCode Code) {
  if (Code == sncRefresh) RefreshComponent();
  else ClientNotify(this, Sender, Code);
}

void TKIRVAComponent::ReqSchedNotification(TKIRVASched* Schedule) { FSchedules.Add(Schedule); }

void TKIRVAComponent::RelSchedNotification(TKIRVASched* Schedule) { FSchedules.Remove(Schedule); }

void TKIRVAComponent::DestroyApptNotification(TKIRVAAppt*) {}

void TKIRVAComponent::DestroySchedNotification(TKIRVASched*) {}

void TKIRVAComponent::NotifyServer(TKIRVAServer* Server, TObject* Sender,
                                   TKIRVAServNotifyCode Code) {
  if (!Server) throw EKIRVAServerError("Server notification failed.  Server not assigned");
  Server->Notify(Sender, Code);
}

void TKIRVAComponent::SetDateFormat(const std::string& Value) { FDateFormat = Value; }

void TKIRVAComponent::SetTimeFormat(const std::string& Value) { FTimeFormat = Value; }

void TKIRVAComponent::RefreshComponent() {}

void TKIRVAComponent::UpdateDesigner() {
  TComponentState State = ComponentState();
  if (!State.Contains(csDesigning) || State.Contains(csUpdating) || !Owner()) return;
  try {
    DesignerModified();
  } catch (...) {
    // The designer's trouble is not the component's: a margin change must still stand.
  }
}

}  // namespace kirva
