/*
 * Links a schedule server with the controls and components that use its schedules. A client asks
 * the server for a schedule by name and date, but its own list grows only when sncRequestSchedule
 * reaches Notify, and a normal release likewise takes effect through sncReleaseSchedule. The list
 * keeps the same pointers twice, in order and by key, so both halves must change together. One
 * template carries this for both client kinds; the control adds repainting, queued refreshes and
 * drag state. Each destructor disconnects from the server before its base parts are torn down.
 */
#include "KRVAServer/Clients.h"

#include <algorithm>

#include "Framework/Forms.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

// ---- TKIRVAClientSchedules ---------------------------------------------------------------

TKIRVASched* TKIRVAClientSchedules::At(int Index) const {
  // The check comes before the cast because -1 as a std::size_t would be a huge index. With three
  // entries, 0 to 2 pass.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems.At(static_cast<std::size_t>(Index));
}

TKIRVASched* TKIRVAClientSchedules::Find(const TSchedKey& Key) const {
  auto It = FByKey.find(Key);
  return It == FByKey.end() ? nullptr : It->second;
}

// Refuses nullptr, a schedule already listed, and a second object with a key already present, so a
// key leads to one entry at most.
bool TKIRVAClientSchedules::Add(TKIRVASched* Schedule) {
  if (!Schedule || Find(Schedule->Key()) || FItems.Contains(Schedule)) return false;
  FItems.Add(Schedule);
  FByKey.emplace(Schedule->Key(), Schedule);
  return true;
}

bool TKIRVAClientSchedules::Remove(const TKIRVASched* Schedule) {
  if (!FItems.Remove(Schedule)) return false;
  // Reads the key from the schedule, which must therefore still be alive. The key entry goes only
  // if it points to this very object.
  auto It = FByKey.find(Schedule->Key());
  if (It != FByKey.end() && It->second == Schedule) FByKey.erase(It);
  return true;
}

void TKIRVAClientSchedules::RemoveAt(int Index) { Remove(At(Index)); }

// ---- TKIRVAClient ------------------------------------------------------------------------

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::SetServer(TKIRVAServer* Value) {
  if (Value == FServer) return;
  if (FServer) NotifyServer(FServer, Self(), TSelf::DisconnectCode);
  // Cleared before the new server is told, and set again only after that call returns: if
  // connecting throws, the client is left with no server rather than the old one.
  FServer = nullptr;
  if (Value) NotifyServer(Value, Self(), TSelf::ConnectCode);
  FServer = Value;
}

template <typename TSelf, typename TBase>
TKIRVASched* TKIRVAClient<TSelf, TBase>::FindSchedule(const std::string& Name,
                                                      TDateTime Date) const {
  return FSchedules.Find(MakeSchedKey(Name, Date));
}

template <typename TSelf, typename TBase>
TKIRVASched* TKIRVAClient<TSelf, TBase>::RetrieveSchedule(const std::string& Name,
                                                          TDateTime Date) {
  // A schedule already held is returned without asking the server, so this works even when none is
  // assigned.
  if (TKIRVASched* S = FindSchedule(Name, Date)) return S;
  if (!FServer) throw EKIRVAServerError("Could not retrieve schedule.  Server not assigned");
  return FServer->RequestSchedule(Self(), Name, Date);
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::ReleaseSchedule(const std::string& Name, TDateTime Date) {
  // Releasing a schedule that is not held does nothing, and this test comes first, so it raises no
  // error without a server either.
  if (!FindSchedule(Name, Date)) return;
  if (!FServer) throw EKIRVAServerError("Could not release schedule.  Server not assigned");
  FServer->ReleaseSchedule(Self(), Name, Date);
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::ReleaseSchedules() {
  while (FSchedules.Count() > 0) {
    TKIRVASched* S = FSchedules.At(0);
    // This may free S, so afterwards the pointer is only compared until the list shows that it is
    // still held.
    ReleaseSchedule(S->SchedName(), S->SchedDate());
    // A schedule the server does not know under its key (one made directly) is let go
    // here, on both sides, so that the loop always ends.
    if (FSchedules.Count() > 0 && FSchedules.At(0) == S) {
      FSchedules.RemoveAt(0);
      S->Notify(Self(), sncReleaseSchedule);
    }
  }
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::Notify(TObject* Sender, TKIRVAServNotifyCode Code) {
  // A Sender of the wrong type becomes nullptr through dynamic_cast. Codes not named here are
  // ignored.
  switch (Code) {
    case sncDestroyAppt:
      DestroyApptNotification(dynamic_cast<TKIRVAAppt*>(Sender));
      break;
    case sncDestroySchedule:
      DestroySchedNotification(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncRequestSchedule:
      ReqSchedNotification(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncReleaseSchedule:
      RelSchedNotification(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncRefresh:
      Self()->ServerRefresh();
      break;
    default:
      break;
  }
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::ReqSchedNotification(TKIRVASched* Schedule) {
  FSchedules.Add(Schedule);
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::RelSchedNotification(TKIRVASched* Schedule) {
  FSchedules.Remove(Schedule);
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::DestroyApptNotification(TKIRVAAppt*) {}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::DestroySchedNotification(TKIRVASched*) {}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::NotifyServer(TKIRVAServer* Server, TObject* Sender,
                                              TKIRVAServNotifyCode Code) {
  NotifyServerOrRaise(Server, Sender, Code);
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::SetDateFormat(const std::string& Value) {
  FDateFormat = Value;
}

template <typename TSelf, typename TBase>
void TKIRVAClient<TSelf, TBase>::SetTimeFormat(const std::string& Value) {
  FTimeFormat = Value;
}

// The template bodies are in this source file, so other files link against these two
// instantiations; a further client kind needs its own line here.
template class TKIRVAClient<TKIRVAControl, TCustomControl>;
template class TKIRVAClient<TKIRVAComponent, TComponent>;

// ---- TKIRVAControl -----------------------------------------------------------------------

TKIRVAControl::TKIRVAControl(TComponent* AOwner) : TKIRVAClient(AOwner) {}

TKIRVAControl::~TKIRVAControl() {
  // Both calls run while the object is still a TKIRVAControl, so the server is handed a valid
  // Self() to disconnect.
  Destroying();
  SetServer(nullptr);
}

void TKIRVAControl::SetDateFormat(const std::string& Value) {
  if (Value == DateFormat()) return;
  TKIRVAClient::SetDateFormat(Value);
  Invalidate();
}

void TKIRVAControl::SetTimeFormat(const std::string& Value) {
  if (Value == TimeFormat()) return;
  TKIRVAClient::SetTimeFormat(Value);
  Invalidate();
}

void TKIRVAControl::PostRefreshRequest(TKIRVASched* Schedule) {
  // The request runs later from the application's queue, when either object may be gone, so live
  // references are captured instead of raw pointers.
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

// Repaints the whole control, whichever schedule the message names.
void TKIRVAControl::CNRequestRefresh(TCNRequestRefresh&) { Invalidate(); }

void TKIRVAControl::RefreshControl() { Invalidate(); }

void TKIRVAControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Kept for DoStartDrag, which receives no shift state of its own.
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
  // Freed after the inherited call, so the drag details still exist while that runs.
  FDragInfo.reset();
}

void TKIRVAControl::KeyUp(TKey& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  Invalidate();
}

// ---- TKIRVAComponent ---------------------------------------------------------------------

TKIRVAComponent::TKIRVAComponent(TComponent* AOwner) : TKIRVAClient(AOwner) {}

TKIRVAComponent::~TKIRVAComponent() {
  Destroying();
  SetServer(nullptr);
}

void TKIRVAComponent::RefreshComponent() {}

void TKIRVAComponent::UpdateDesigner() {
  TComponentState State = ComponentState();
  // Goes on only at design time, outside an update and with an owner.
  if (!State.Contains(csDesigning) || State.Contains(csUpdating) || !Owner()) return;
  try {
    DesignerModified();
  } catch (...) {
    // The designer's trouble is not the component's: a margin change must still stand.
  }
}

}  // namespace kirva
