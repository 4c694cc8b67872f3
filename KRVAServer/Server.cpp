/*
 * Keeps the registries of appointments and schedules, links them with the controls and components
 * that show them, and hands loading, posting, deleting and refreshing to the application's event
 * handlers. A client's request goes through RequestFor, which finds or makes the schedule,
 * attaches the client on both sides and, for a new schedule, has OnNeedAppts fill it. Objects
 * report their creation and end as codes to Notify, which routes them to the registry methods.
 * Handlers may free almost anything in mid-call, so loops run over live references or slots and
 * pointers are checked again after a handler has run. The flags FLoading, FRefreshing, FFlushing
 * and FDestroying hold back nested refreshes and flushes, and Flush frees idle schedules before
 * appointments without a schedule.
 */
#include "KRVAServer/Server.h"

#include <algorithm>

#include "Framework/Forms.h"
#include "KRVAServer/Clients.h"

namespace kirva {

namespace {

// The generator behind appointment IDs is seeded once, when the package is loaded.
[[maybe_unused]] const bool GRandomSeeded = [] {
  Randomize();
  return true;
}();

// Appointments spanning more days than this are found per name, not per day, so that a
// long one does not fill the index with one entry per day.
constexpr std::int64_t kMaxIndexedSpan = 62;

// Compares pointers, not contents, and does nothing when P is absent.
template <typename T>
void EraseOne(std::vector<T*>& L, const T* P) {
  auto It = std::find(L.begin(), L.end(), P);
  if (It != L.end()) L.erase(It);
}

template <typename T>
bool Listed(const std::vector<T*>& L, const T* P) {
  return std::find(L.begin(), L.end(), P) != L.end();
}

// Gives a loop its own list to walk while handlers change the original; an entry whose object has
// been freed meanwhile yields null from Get and is skipped by the callers.
template <typename T>
std::vector<TLiveRef<T>> LiveCopy(const std::vector<T*>& L) {
  return std::vector<TLiveRef<T>>(L.begin(), L.end());
}

}  // namespace

// ---- TStateImageMap ----------------------------------------------------------------------

TStateImageMap::TStateImageMap(TKIRVAServer* Server) : FServer(Server) {}

// Anything below -1 is stored as -1, the value Clear also sets. Setting -5 on an entry that
// already holds -1 therefore changes nothing and causes no refresh.
void TStateImageMap::SetImage(TStatePic Pic, int Value) {
  if (Value < -1) Value = -1;
  if (FImages[Pic] == Value) return;
  FImages[Pic] = Value;
  Change();
}

// Ends the update whether or not an image changed, with one refresh for the whole batch. The flag
// must drop before Change is called, because Change returns at once while it is set.
void TStateImageMap::EndUpdate() {
  if (!FUpdating) return;
  FUpdating = false;
  Change();
}

void TStateImageMap::Clear() {
  for (int& I : FImages) I = -1;
  Change();
}

// New images are stored in any case; only the refresh of the clients is left out during an update,
// while the server is loading, or at design time.
void TStateImageMap::Change() {
  if (!FServer || FUpdating) return;
  TComponentState State = FServer->ComponentState();
  if (State.Contains(csLoading) || State.Contains(csDesigning)) return;
  FServer->RefreshConnections(nullptr);
}

void TStateImageMap::Assign(const TPersistent* Source) {
  if (auto* Map = dynamic_cast<const TStateImageMap*>(Source)) {
    // Assigning the map to itself skips the copy but still refreshes.
    if (Map != this) std::copy(std::begin(Map->FImages), std::end(Map->FImages), FImages);
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- construction ------------------------------------------------------------------------

TKIRVAServer::TKIRVAServer(TComponent* AOwner) : TComponent(AOwner) {
  FStateImageMap = std::make_unique<TStateImageMap>(this);
  FStateLink = std::make_unique<TChangeLink>();
  FStateLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
  FCustomLink = std::make_unique<TChangeLink>();
  FCustomLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
  // Retrieving a schedule reads the cache type, so the cache has to exist before the first request
  // and is the last member the destructor frees.
  FCache = std::make_unique<TKIRVAServerCache>(this);
}

TKIRVAServer::~TKIRVAServer() {
  // The flag goes up before anything is freed. Deleting a schedule ends in RemoveSchedule, which
  // calls Flush; with FDestroying set that call returns at once instead of freeing further objects
  // under the loops below. It also silences image list changes.
  Destroying();
  FDestroying = true;
  // A client that does not leave the list when disconnected is dropped here, so that the
  // loop always ends.
  auto DisconnectAll = [](auto& Clients) {
    while (!Clients.empty()) {
      auto* C = Clients.front();
      C->SetServer(nullptr);
      if (!Clients.empty() && Clients.front() == C) Clients.erase(Clients.begin());
    }
  };
  // Clients go first, then schedules, then appointments. A schedule's destructor still notifies
  // its clients and its appointments, so the appointments have to outlive it. The loop over the
  // schedules ends because each destructor reports back to Notify, which takes the schedule out of
  // FScheds.
  DisconnectAll(FControls);
  DisconnectAll(FComponents);
  while (TKIRVASched* S = FScheds.First()) delete S;
  // The day indexes go whole instead of one entry at a time; the IDs stay, so that a
  // handler of an appointment's destruction finds the others still there as before.
  FApptsByDay.clear();
  FLongAppts.clear();
  while (TKIRVAAppt* A = FAppts.First()) delete A;
  FStateImageMap.reset();
  // The setters work through the change links, so both lists are detached before the links are
  // freed.
  SetStateImages(nullptr);
  SetCustomImages(nullptr);
  FStateLink.reset();
  FCustomLink.reset();
  FCache.reset();
}

// ---- registries --------------------------------------------------------------------------

TKIRVAAppt* TKIRVAServer::GetAppt(int Index) const {
  // The sign is tested before the cast, since -1 as an unsigned size would become a huge slot
  // number. An index past the end is expected to come back from At as null and raises the same
  // error.
  TKIRVAAppt* A = Index < 0 ? nullptr : FAppts.At(static_cast<std::size_t>(Index));
  if (!A) ListIndexError(Index);
  return A;
}

// Looks up by the same TextKey that AddAppt stored. Of several appointments registered under one
// ID, this gives the one at the front, which is the earliest still registered.
TKIRVAAppt* TKIRVAServer::FindAppt(const std::string& ID) const {
  return FApptByID.Find(TextKey(ID));
}

TKIRVASched* TKIRVAServer::GetSchedule(int Index) const {
  TKIRVASched* S = Index < 0 ? nullptr : FScheds.At(static_cast<std::size_t>(Index));
  if (!S) ListIndexError(Index);
  return S;
}

// A schedule stays findable during most of its own destruction, because its destructor unregisters
// it as the last step. A caller that wants to keep the result should test IsDestroying, as
// RetrieveSchedule does.
TKIRVASched* TKIRVAServer::FindSchedule(const std::string& Name, TDateTime Date) const {
  auto It = FSchedByKey.find(MakeSchedKey(Name, Date));
  return It == FSchedByKey.end() ? nullptr : It->second;
}

TKIRVAControl* TKIRVAServer::GetConControl(int Index) const {
  if (Index < 0 || Index >= ConControlCount()) ListIndexError(Index);
  return FControls[Index];
}

TKIRVAComponent* TKIRVAServer::GetConComponent(int Index) const {
  if (Index < 0 || Index >= ConComponentCount()) ListIndexError(Index);
  return FComponents[Index];
}

// Only the whole day enters the ID: name Room with date 45000.75 gives Room45000, so two times on
// one day give the same ID.
std::string TKIRVAServer::GetScheduleID(const std::string& Name, TDateTime Date) {
  return Name + IntToStr(Trunc(Date));
}

// The current time as text, followed by five random letters that tell apart IDs made at the same
// clock reading. Random(25) yields 0 to 24, so the letters run from A to Y.
std::string TKIRVAServer::GenerateApptID() {
  std::string ID = FloatToStr(Application().Now());
  for (int I = 0; I < 5; ++I) ID += static_cast<char>('A' + Random(25));
  return ID;
}

// Files a registered appointment under its names and days for ApptCandidates. It has to run again
// after the names or dates change; the old entries are removed first, using the names and days
// recorded at the last indexing. An appointment that is not registered is left alone.
void TKIRVAServer::ReindexAppt(TKIRVAAppt* Appt) {
  if (!FAppts.Contains(Appt)) return;
  UnindexAppt(Appt);
  std::int64_t First = Trunc(Appt->FStartDate), Last = Trunc(Appt->FEndDate);
  for (const std::string& Name : Appt->FSchedules) {
    std::string Key = TextKey(Name);
    // Names that fold to the same key are filed once.
    if (std::find(Appt->FIndexedNames.begin(), Appt->FIndexedNames.end(), Key) !=
        Appt->FIndexedNames.end())
      continue;
    // Both end days count. Days 100 to 161 make 62 and get one entry per day; days 100 to 162 make
    // 63 and get a single entry under the name. When the last day lies before the first, the day
    // loop does not run and no entry is made.
    if (Last - First + 1 > kMaxIndexedSpan) {
      FLongAppts[Key].Add(Appt);
    } else {
      for (std::int64_t D = First; D <= Last; ++D) FApptsByDay[TSchedKey{Key, D}].Add(Appt);
    }
    Appt->FIndexedNames.push_back(std::move(Key));
  }
  // UnindexAppt relies on these days to find the entries again, even after the appointment has
  // been moved.
  Appt->FIndexedStart = First;
  Appt->FIndexedEnd = Last;
}

// Works from the recorded names and days, not the current ones, which may have changed already.
// The span test must match the one in ReindexAppt, or the entries would be looked for in the wrong
// index. Lists that become empty are dropped so that the maps do not keep keys for days long left.
void TKIRVAServer::UnindexAppt(TKIRVAAppt* Appt) {
  std::int64_t First = Appt->FIndexedStart, Last = Appt->FIndexedEnd;
  for (const std::string& Key : Appt->FIndexedNames) {
    if (Last - First + 1 > kMaxIndexedSpan) {
      auto It = FLongAppts.find(Key);
      if (It == FLongAppts.end()) continue;
      It->second.Remove(Appt);
      if (It->second.empty()) FLongAppts.erase(It);
    } else {
      for (std::int64_t D = First; D <= Last; ++D) {
        auto It = FApptsByDay.find(TSchedKey{Key, D});
        if (It == FApptsByDay.end()) continue;
        It->second.Remove(Appt);
        if (It->second.empty()) FApptsByDay.erase(It);
      }
    }
  }
  Appt->FIndexedNames.clear();
}

std::vector<TKIRVASched*> TKIRVAServer::SchedulesInRange(const std::string& Name,
                                                          std::int64_t FirstDay,
                                                          std::int64_t LastDay) const {
  // Both end days belong to the range and the result ascends by day. With schedules on days 10, 12
  // and 15, the range 11 to 15 gives 12 and 15. A name without schedules or a reversed range gives
  // an empty list.
  std::vector<TKIRVASched*> Out;
  if (LastDay < FirstDay) return Out;
  auto It = FSchedByName.find(TextKey(Name));
  if (It == FSchedByName.end()) return Out;
  for (auto D = It->second.lower_bound(FirstDay); D != It->second.end() && D->first <= LastDay; ++D)
    Out.push_back(D->second);
  return Out;
}

// Joins the appointments filed for this very day with the long ones of the name. The long ones are
// not checked against the day, so the caller has to do that, as TKIRVASched::CheckConnections
// does. Sorting by registration number makes the order independent of which index an appointment
// came from.
std::vector<TKIRVAAppt*> TKIRVAServer::ApptCandidates(const TSchedKey& Key) const {
  std::vector<TKIRVAAppt*> Out;
  if (auto It = FApptsByDay.find(Key); It != FApptsByDay.end())
    Out.assign(It->second.begin(), It->second.end());
  if (auto It = FLongAppts.find(Key.Name); It != FLongAppts.end())
    Out.insert(Out.end(), It->second.begin(), It->second.end());
  std::sort(Out.begin(), Out.end(),
            [](const TKIRVAAppt* A, const TKIRVAAppt* B) { return A->FRegOrder < B->FRegOrder; });
  return Out;
}

// ---- appointments ------------------------------------------------------------------------

void TKIRVAServer::RequestAppt(const std::string& ID, TKIRVAAppt*& Appt, bool& Created) {
  // An empty ID skips the look-up, so such a request makes a new appointment each time.
  if (!ID.empty()) {
    if (TKIRVAAppt* Found = FindAppt(ID)) {
      Appt = Found;
      Created = false;
      return;
    }
  }
  // The serial is read before construction because New may already point to freed memory
  // afterwards, and the address alone could belong to another object by then. Created stays true
  // even when the appointment did not survive and Appt is null.
  std::uint64_t Serial = TKIRVATracked::NextLiveSerial();
  auto* New = new TKIRVAAppt(this, ID);
  Created = true;
  // An OnCreateAppt handler may have freed it already.
  Appt = TKIRVATracked::IsLive(New, Serial) ? New : nullptr;
}

// Insists on a new appointment and raises when the ID is taken. The result can still be null if a
// handler freed the appointment while it was being made.
TKIRVAAppt* TKIRVAServer::dbNewAppt(const std::string& ID) {
  TKIRVAAppt* Appt = nullptr;
  bool Created = false;
  RequestAppt(ID, Appt, Created);
  if (!Created)
    throw EKIRVAServerError(
        "Could not create new appointment. Appointment with given ID already exists");
  return Appt;
}

void TKIRVAServer::AddAppt(TKIRVAAppt* Appt) {
  if (!Appt || FAppts.Contains(Appt)) return;
  // Listing comes before indexing, since ReindexAppt ignores an appointment that FAppts does not
  // contain.
  FAppts.Add(Appt);
  // The key is kept with the appointment so that RemoveAppt finds the same entry later.
  Appt->FIDKey = TextKey(Appt->ID());
  // The first one registered under an ID is the one found; the others wait behind it.
  if (!FApptByID.Add(Appt)) FLaterByID[Appt->FIDKey].push_back(Appt);
  Appt->FRegOrder = FNextRegOrder++;
  ReindexAppt(Appt);
}

// The clients hear of the end first, while the appointment is still connected and can be found by
// ID. Then its schedules let go of it, and only then does it leave the registries. For an
// appointment that was not registered, the work ends after the disconnecting.
void TKIRVAServer::RemoveAppt(TKIRVAAppt* Appt) {
  if (!Appt) return;
  NotifyClients(Appt, sncDestroyAppt);
  while (Appt->ConnectionCount() > 0) {
    TKIRVASched* S = Appt->GetConnection(0);
    NotifyAppt(Appt, S, sncDisconnectAppt);
    // The appointment always drops it; make sure of it so the loop ends.
    if (Appt->ConnectionCount() > 0 && Appt->GetConnection(0) == S) {
      S->DisconnectAppt(Appt);
      Appt->FConnections.erase(Appt->FConnections.begin());
    }
  }
  if (!FAppts.Contains(Appt)) return;
  // A server going away has emptied its day indexes already (see the destructor): taking
  // each appointment out of them would only walk memory that is freed next.
  if (!FDestroying) UnindexAppt(Appt);
  FAppts.Remove(Appt);
  const std::string& Key = Appt->FIDKey;
  TKIRVAAppt* First = FApptByID.Find(Key);
  if (!First) return;
  auto Later = FLaterByID.empty() ? FLaterByID.end() : FLaterByID.find(Key);
  // With A, B and C registered in turn under one ID, removing A makes B the one found and leaves C
  // waiting. Removing C instead only takes it off the waiting list, and A is still found.
  if (First == Appt) {
    if (Later == FLaterByID.end()) {
      FApptByID.Remove(Key);
      return;
    }
    FApptByID.Replace(Later->second.front());
    Later->second.erase(Later->second.begin());
  } else if (Later != FLaterByID.end()) {
    EraseOne(Later->second, Appt);
  }
  if (Later != FLaterByID.end() && Later->second.empty()) FLaterByID.erase(Later);
}

// ---- schedules ---------------------------------------------------------------------------

void TKIRVAServer::RetrieveSchedule(const std::string& Name, TDateTime Date,
                                    TKIRVASched*& Schedule, bool& Created) {
  // Gives the schedule registered for the name and day, or makes and registers a new one. Created
  // is true only when the schedule made here is registered and still alive at the end. Schedule
  // can come back null when handlers freed it and nothing else holds the key.
  TSchedKey Key = MakeSchedKey(Name, Date);
  if (auto It = FSchedByKey.find(Key); It != FSchedByKey.end()) {
    if (!It->second->IsDestroying()) {
      Schedule = It->second;
      Created = false;
      return;
    }
    // Asked for again by a handler of its own destruction: it is on its way out, and a
    // client attached to it now would keep it after it is gone. A new one takes its key.
    UnregisterSchedule(It->second);
  }
  std::uint64_t Serial = TKIRVATracked::NextLiveSerial();
  auto* New = new TKIRVASched(this, Name, Date);
  Created = false;
  // The OnCreateSchedule handler runs before registration; it may have freed the new
  // schedule, or requested the same key itself, which then stays the only one.
  if (!TKIRVATracked::IsLive(New, Serial)) {
    Schedule = FindSchedule(Name, Date);
    return;
  }
  // The schedule that a handler registered meanwhile wins. Deleting New leaves it registered,
  // because UnregisterSchedule goes by identity and not by key.
  if (auto It = FSchedByKey.find(Key); It != FSchedByKey.end() && !It->second->IsDestroying()) {
    TLiveRef<TKIRVASched> Existing(It->second);
    delete New;  // its destroy handlers may free the other one too
    Schedule = Existing.Get();
    return;
  }
  // emplace does not overwrite, so an entry of a schedule on its way out has to be removed first
  // or New would be missing from the key map.
  if (auto It = FSchedByKey.find(Key); It != FSchedByKey.end()) UnregisterSchedule(It->second);
  FScheds.Add(New);
  FSchedByKey.emplace(Key, New);
  FSchedByName[Key.Name][Key.Day] = New;
  Schedule = New;
  Created = true;
  // A new schedule is the moment to bring a buffered cache back to its limit. New itself has had
  // no client yet, so it does not count as idle and is not picked.
  if (FCache->CacheType() == ctBuffer) Flush(false);
  if (TKIRVATracked::IsLive(New, Serial)) New->CheckConnections();
  if (!TKIRVATracked::IsLive(New, Serial)) {
    Schedule = FindSchedule(Name, Date);
    Created = false;
  }
}

// Shared path of the RequestSchedule overloads. The client is attached before the appointments are
// asked for, so the refresh that ends NeedAppts already reaches it. Attaching takes two
// notifications: the schedule adds the client to its list, and the client is told which schedule
// it got.
TKIRVASched* TKIRVAServer::RequestFor(TObject* Client, const std::string& Name, TDateTime Date,
                                      bool& Created) {
  // The handlers reached while the schedule is made (its creation, a buffered flush) may
  // free the client that asks.
  auto* Tracked = dynamic_cast<TKIRVATracked*>(Client);
  std::uint64_t Serial = Tracked ? Tracked->LiveSerial() : 0;
  TKIRVASched* Schedule = nullptr;
  RetrieveSchedule(Name, Date, Schedule, Created);
  if (!Schedule) return nullptr;
  if (Client && (!Tracked || TKIRVATracked::IsLive(Tracked, Serial))) {
    NotifySchedule(Schedule, Client, sncRequestSchedule);
    NotifyClient(Client, Schedule, sncRequestSchedule);
  }
  // Only a new schedule has OnNeedAppts run for it; one found in the registry is returned with the
  // appointments it has.
  if (!Created) return Schedule;
  TLiveRef<TKIRVASched> Ref(Schedule);
  NeedAppts(Schedule);
  // Null when a handler freed the schedule while loading, although Created then remains true.
  return Ref.Get();
}

TKIRVASched* TKIRVAServer::RequestSchedule(TKIRVAControl* Control, const std::string& Name,
                                           TDateTime Date) {
  bool Created = false;
  return RequestFor(Control, Name, Date, Created);
}

TKIRVASched* TKIRVAServer::RequestSchedule(TKIRVAControl* Control, const std::string& Name,
                                           TDateTime Date, bool& Created) {
  return RequestFor(Control, Name, Date, Created);
}

TKIRVASched* TKIRVAServer::RequestSchedule(TKIRVAComponent* Component, const std::string& Name,
                                           TDateTime Date) {
  bool Created = false;
  return RequestFor(Component, Name, Date, Created);
}

TKIRVASched* TKIRVAServer::RequestSchedule(TKIRVAComponent* Component, const std::string& Name,
                                           TDateTime Date, bool& Created) {
  return RequestFor(Component, Name, Date, Created);
}

// The schedule drops the client first and becomes idle if that was its last one. Nothing is freed
// here; an idle schedule waits for a later flush. A name and day without a registered schedule are
// ignored.
void TKIRVAServer::ReleaseFor(TObject* Client, const std::string& Name, TDateTime Date) {
  TKIRVASched* Schedule = FindSchedule(Name, Date);
  if (!Schedule || !Client) return;
  NotifySchedule(Schedule, Client, sncReleaseSchedule);
  NotifyClient(Client, Schedule, sncReleaseSchedule);
}

void TKIRVAServer::ReleaseSchedule(TKIRVAControl* Control, const std::string& Name,
                                   TDateTime Date) {
  ReleaseFor(Control, Name, Date);
}

void TKIRVAServer::ReleaseSchedule(TKIRVAComponent* Component, const std::string& Name,
                                   TDateTime Date) {
  ReleaseFor(Component, Name, Date);
}

// Reached from the schedule's destructor through sncDestroySchedule. When that destructor was
// itself started by a flush, the Flush at the end finds FFlushing set and returns.
void TKIRVAServer::RemoveSchedule(TKIRVASched* Schedule) {
  if (!Schedule) return;
  NotifyClients(Schedule, sncDestroySchedule);
  // Every schedule that goes runs the automatic flush, registered or not.
  UnregisterSchedule(Schedule);
  Flush(false);
}

// By identity: a schedule made directly, outside the registry, must not take a registered
// namesake with it.
bool TKIRVAServer::UnregisterSchedule(TKIRVASched* Schedule) {
  // A second call for the same schedule ends here. That happens when RetrieveSchedule has already
  // taken out a dying schedule and its destructor reports later.
  if (!FScheds.Remove(Schedule)) return false;
  const TSchedKey& Key = Schedule->Key();
  // The key may have passed to a newer schedule, so an entry is erased only if it still points to
  // this one.
  if (auto It = FSchedByKey.find(Key); It != FSchedByKey.end() && It->second == Schedule)
    FSchedByKey.erase(It);
  if (auto It = FSchedByName.find(Key.Name); It != FSchedByName.end()) {
    if (auto D = It->second.find(Key.Day); D != It->second.end() && D->second == Schedule)
      It->second.erase(D);
    if (It->second.empty()) FSchedByName.erase(It);
  }
  return true;
}

// Refreshes are held back while the handler loads: adding 500 appointments leads to one refresh at
// the end instead of one for each change. The guard's scope closes before the final refresh, which
// would otherwise be swallowed too. If the handler freed the schedule, the null trigger refreshes
// all clients.
void TKIRVAServer::NeedAppts(TKIRVASched* Schedule) {
  TLiveRef<TKIRVASched> Ref(Schedule);
  TryFinally(
      [&] {
        TFlagGuard Loading(FLoading);
        // The handler is called through a copy, here and for the other events, so that one which
        // replaces or clears the event while running does not destroy the function being executed.
        if (auto Handler = OnNeedAppts) Handler(this, Schedule);
      },
      [&] { RefreshConnections(Ref.Get()); });
}

// ---- clients -----------------------------------------------------------------------------

void TKIRVAServer::ConnectControl(TKIRVAControl* Control) {
  if (Control && !Listed(FControls, Control)) FControls.push_back(Control);
}

void TKIRVAServer::DisconnectControl(TKIRVAControl* Control) {
  if (!Control || !Listed(FControls, Control)) return;
  // The schedules are released while the control is still listed, so notifications sent to the
  // clients in the meantime still reach it.
  Control->ReleaseSchedules();
  EraseOne(FControls, Control);
}

void TKIRVAServer::ConnectComponent(TKIRVAComponent* Component) {
  if (Component && !Listed(FComponents, Component)) FComponents.push_back(Component);
}

void TKIRVAServer::DisconnectComponent(TKIRVAComponent* Component) {
  if (!Component || !Listed(FComponents, Component)) return;
  Component->ReleaseSchedules();
  EraseOne(FComponents, Component);
}

// The trigger decides who is refreshed: null means all clients, a client only itself, a schedule
// its holders, and an appointment the holders of its connected schedules. A client that holds two
// schedules of one appointment is refreshed twice. During loading or refreshing the call does
// nothing; the method that set the flag refreshes once at its end.
void TKIRVAServer::RefreshConnections(TObject* Trigger) {
  if (FLoading || FRefreshing) return;
  if (!Trigger) {
    for (const auto& C : LiveCopy(FControls))
      if (TKIRVAControl* P = C.Get()) RequestRefresh(P, nullptr);
    for (const auto& C : LiveCopy(FComponents))
      if (TKIRVAComponent* P = C.Get()) RequestRefresh(P, nullptr);
    return;
  }
  if (auto* Component = dynamic_cast<TKIRVAComponent*>(Trigger)) {
    RequestRefresh(Component, nullptr);
    return;
  }
  if (auto* Control = dynamic_cast<TKIRVAControl*>(Trigger)) {
    RequestRefresh(Control, nullptr);
    return;
  }
  if (auto* Schedule = dynamic_cast<TKIRVASched*>(Trigger)) {
    // Both client lists are copied before the first refresh, since a client may request or release
    // schedules while it refreshes.
    TLiveRef<TKIRVASched> Ref(Schedule);
    std::vector<TLiveRef<TKIRVAControl>> Controls;
    for (int I = 0; I < Schedule->ConControlCount(); ++I) Controls.emplace_back(Schedule->GetConControl(I));
    std::vector<TLiveRef<TKIRVAComponent>> Components;
    for (int I = 0; I < Schedule->ConComponentCount(); ++I)
      Components.emplace_back(Schedule->GetConComponent(I));
    // A refresh handler may free the schedule; the rest of its clients then heard of it
    // through the destroy notification already.
    for (const auto& C : Controls) {
      if (!Ref) return;
      if (TKIRVAControl* P = C.Get()) RequestRefresh(P, Schedule);
    }
    for (const auto& C : Components) {
      if (!Ref) return;
      if (TKIRVAComponent* P = C.Get()) RequestRefresh(P, Schedule);
    }
    return;
  }
  if (auto* Appt = dynamic_cast<TKIRVAAppt*>(Trigger)) {
    std::vector<TLiveRef<TKIRVASched>> Schedules;
    for (int I = 0; I < Appt->ConnectionCount(); ++I) Schedules.emplace_back(Appt->GetConnection(I));
    for (const auto& S : Schedules)
      if (TKIRVASched* P = S.Get()) RefreshConnections(P);
    return;
  }
  throw EKIRVAServerError("Invalid Trigger for RefreshControls");
}

// The schedule is not passed on: the client gets sncRefresh with the server as sender and cannot
// tell from it which schedule caused it.
void TKIRVAServer::RequestRefresh(TKIRVAControl* Control, TKIRVASched*) {
  NotifyApptCtrl(Control, this, sncRefresh);
}

void TKIRVAServer::RequestRefresh(TKIRVAComponent* Component, TKIRVASched*) {
  NotifyKIRVAComp(Component, this, sncRefresh);
}

// ---- notification ------------------------------------------------------------------------

void TKIRVAServer::Notify(TObject* Sender, TKIRVAServNotifyCode Code) {
  // A sender of the wrong type becomes null in the cast, and the methods called here ignore null.
  // Codes without a case are ignored as well.
  switch (Code) {
    case sncDestroyAppt:
      RemoveAppt(dynamic_cast<TKIRVAAppt*>(Sender));
      break;
    case sncDestroySchedule:
      // The cast works during destruction because the schedule sends this code from its own
      // destructor body, where the object still has its full type.
      RemoveSchedule(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncLoadAppt:
      AddAppt(dynamic_cast<TKIRVAAppt*>(Sender));
      break;
    case sncConnectComponent:
      ConnectComponent(dynamic_cast<TKIRVAComponent*>(Sender));
      break;
    case sncDisconnectComponent:
      DisconnectComponent(dynamic_cast<TKIRVAComponent*>(Sender));
      break;
    case sncConnectControl:
      ConnectControl(dynamic_cast<TKIRVAControl*>(Sender));
      break;
    case sncDisconnectControl:
      DisconnectControl(dynamic_cast<TKIRVAControl*>(Sender));
      break;
    default:
      break;
  }
}

// Ignores a null appointment, whereas TKIRVASched::NotifyAppt raises for one.
void TKIRVAServer::NotifyAppt(TKIRVAAppt* Appt, TObject* Sender, TKIRVAServNotifyCode Code) {
  if (Appt) Appt->Notify(Sender, Code);
}

void TKIRVAServer::NotifySchedule(TKIRVASched* Schedule, TObject* Sender,
                                  TKIRVAServNotifyCode Code) {
  if (Schedule) Schedule->Notify(Sender, Code);
}

void TKIRVAServer::NotifyApptCtrl(TKIRVAControl* Control, TObject* Sender,
                                  TKIRVAServNotifyCode Code) {
  if (Control) Control->Notify(Sender, Code);
}

void TKIRVAServer::NotifyKIRVAComp(TKIRVAComponent* Component, TObject* Sender,
                                   TKIRVAServNotifyCode Code) {
  if (Component) Component->Notify(Sender, Code);
}

void NotifyServerOrRaise(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code) {
  if (!Server) throw EKIRVAServerError("Server notification failed.  Server not assigned");
  Server->Notify(Sender, Code);
}

void TKIRVAServer::NotifyClient(TObject* Client, TObject* Sender, TKIRVAServNotifyCode Code) {
  if (auto* C = dynamic_cast<TKIRVAControl*>(Client)) NotifyApptCtrl(C, Sender, Code);
  else if (auto* K = dynamic_cast<TKIRVAComponent*>(Client)) NotifyKIRVAComp(K, Sender, Code);
}

// A handler may free other clients; those are skipped.
void TKIRVAServer::NotifyClients(TObject* Sender, TKIRVAServNotifyCode Code) {
  for (const auto& C : LiveCopy(FControls))
    if (TKIRVAControl* P = C.Get()) P->Notify(Sender, Code);
  // Copied only after the controls have been told, so changes their handlers made to this list are
  // taken into account.
  for (const auto& C : LiveCopy(FComponents))
    if (TKIRVAComponent* P = C.Get()) P->Notify(Sender, Code);
}

// ---- persistence -------------------------------------------------------------------------

void TKIRVAServer::dbPostAppt(TKIRVAAppt* Appt) {
  // An unchanged appointment is skipped unless FAlwaysPost is set. The appointment gets
  // sncPostAppt only after the handler has returned; if the handler raises, that notification is
  // not sent.
  if (!Appt || !(FAlwaysPost || Appt->Modified())) return;
  TLiveRef<TKIRVAAppt> Ref(Appt);
  if (auto Handler = OnPostAppt) Handler(this, Appt);
  if (Ref) NotifyAppt(Appt, this, sncPostAppt);
}

void TKIRVAServer::PostAppts() {
  for (const auto& Ref : LiveCopy(FAppts.Snapshot()))
    if (TKIRVAAppt* A = Ref.Get()) dbPostAppt(A);
}

// Tells the application and then the appointment, but does not free the object itself.
void TKIRVAServer::dbDeleteAppt(TKIRVAAppt* Appt) {
  if (!Appt) return;
  TLiveRef<TKIRVAAppt> Ref(Appt);
  if (auto Handler = OnDeleteAppt) Handler(this, Appt);
  if (Ref) NotifyAppt(Appt, this, sncDeleteAppt);
}

void TKIRVAServer::dbRefreshAppt(TKIRVAAppt* Appt) {
  if (!Appt) return;
  TLiveRef<TKIRVAAppt> Ref(Appt);
  TryFinally(
      [&] {
        // Changes made by the handler would otherwise refresh the clients one by one; the single
        // refresh follows after the guard's scope has closed, also when the handler raises.
        TFlagGuard Refreshing(FRefreshing);
        NotifyAppt(Appt, this, sncRefresh);
        if (auto Handler = OnRefreshAppt) Handler(this, Appt);
      },
      // When the handler freed the appointment, the schedules it left were refreshed
      // quietly: refresh everyone instead.
      [&] { RefreshConnections(Ref ? static_cast<TObject*>(Appt) : nullptr); });
}

void TKIRVAServer::dbRefreshSched(TKIRVASched* Schedule) {
  if (!Schedule) return;
  TLiveRef<TKIRVASched> Ref(Schedule);
  TryFinally(
      [&] {
        TFlagGuard Refreshing(FRefreshing);
        for (int I = 0; I < Schedule->ApptCount(); ++I)
          NotifyAppt(Schedule->GetAppt(I), this, sncRefresh);
        if (auto Handler = OnRefreshSched) Handler(this, Schedule);
      },
      [&] { RefreshConnections(Ref ? static_cast<TObject*>(Schedule) : nullptr); });
}

void TKIRVAServer::dbRefreshAll() {
  TryFinally(
      [&] {
        TFlagGuard Refreshing(FRefreshing);
        // Goes by slot number and reads the count anew at each step, because the notifications may
        // add or remove appointments; a vacant slot gives null.
        for (std::size_t I = 0; I < FAppts.SlotCount(); ++I)
          if (TKIRVAAppt* A = FAppts.Slot(I)) NotifyAppt(A, this, sncRefresh);
        if (auto Handler = OnRefreshAll) Handler(this);
      },
      [&] { RefreshConnections(nullptr); });
}

void TKIRVAServer::dbRefreshOrphans() {
  for (const auto& Ref : LiveCopy(FAppts.Snapshot())) {
    TKIRVAAppt* A = Ref.Get();
    // Tested when its turn comes, not when the list is taken, because refreshing an earlier
    // appointment may have connected this one to a schedule.
    if (A && A->ConnectionCount() == 0) dbRefreshAppt(A);
  }
}

// Remembers IDs instead of objects, so an appointment that a handler frees and makes again under
// its ID is still refreshed, and one that is gone is skipped.
void TKIRVAServer::RefreshAppts() {
  std::vector<std::string> IDs;
  IDs.reserve(FAppts.Count());
  for (TKIRVAAppt* A : FAppts.Snapshot()) IDs.push_back(A->ID());
  for (const std::string& ID : IDs)
    if (TKIRVAAppt* A = FindAppt(ID)) dbRefreshAppt(A);
  RefreshConnections(nullptr);
}

// Fires the event only: unlike dbPostAppt it does not test for changes and sends no sncPostAppt
// afterwards.
void TKIRVAServer::PostAppt(TKIRVAAppt* Appt) {
  if (auto Handler = OnPostAppt) Handler(this, Appt);
}

void TKIRVAServer::DeleteAppt(TKIRVAAppt* Appt) {
  if (auto Handler = OnDeleteAppt) Handler(this, Appt);
}

void TKIRVAServer::DoCreateApptEvent(TKIRVAAppt* Appt) {
  if (auto Handler = OnCreateAppt) Handler(this, Appt);
}

// Called from the schedule's constructor, before registration, so FindSchedule does not yet give
// this schedule to the handler.
void TKIRVAServer::DoCreateScheduleEvent(TKIRVASched* Schedule) {
  if (auto Handler = OnCreateSchedule) Handler(this, Schedule);
}

void TKIRVAServer::DoDestroyApptEvent(TKIRVAAppt* Appt) {
  if (auto Handler = OnDestroyAppt) Handler(this, Appt);
}

// Called at the start of the schedule's destructor: IsDestroying is already true, but clients and
// appointments are still attached, so the handler can read them.
void TKIRVAServer::DoDestroyScheduleEvent(TKIRVASched* Schedule) {
  if (auto Handler = OnDestroySchedule) Handler(this, Schedule);
}

// ---- pictures ----------------------------------------------------------------------------

void TKIRVAServer::SetStateImages(TCustomImageList* Value) {
  FStateLink->SetImages(Value);
  FStateImages = Value;
  // Asks the list to report its own destruction, which arrives in Notification and clears the
  // pointer before it can dangle.
  if (Value) Value->FreeNotification(this);
}

void TKIRVAServer::SetCustomImages(TCustomImageList* Value) {
  FCustomLink->SetImages(Value);
  FCustomImages = Value;
  if (Value) Value->FreeNotification(this);
}

void TKIRVAServer::ImageListChange(TObject*) {
  if (!FDestroying) RefreshConnections(nullptr);
}

void TKIRVAServer::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // One list may serve as both; neither reference may outlive it.
  bool Gone = false;
  if (AComponent == FStateImages) {
    SetStateImages(nullptr);
    Gone = true;
  }
  if (AComponent == FCustomImages) {
    SetCustomImages(nullptr);
    Gone = true;
  }
  if (Gone && !FDestroying) RefreshConnections(nullptr);
}

void TKIRVAServer::SetStateImageMap(const TStateImageMap* Value) { FStateImageMap->Assign(Value); }

// ---- flushing ----------------------------------------------------------------------------

void TKIRVAServer::SetCache(const TKIRVAServerCache* Value) { FCache->Assign(Value); }

// Returns true when the object is gone, whoever freed it, and false when it was kept. The object's
// own destructor takes it out of the registries.
bool TKIRVAServer::FlushObject(TObject* Obj) {
  if (!Obj) return false;
  // An object whose destruction has begun (a handler of its destroy event flushing) is
  // on its way out already; freeing it again would free it twice.
  if (auto* A = dynamic_cast<TKIRVAAppt*>(Obj); A && A->IsDestroying()) return false;
  if (auto* S = dynamic_cast<TKIRVASched*>(Obj); S && S->IsDestroying()) return false;
  auto* Tracked = dynamic_cast<TKIRVATracked*>(Obj);
  std::uint64_t Serial = Tracked ? Tracked->LiveSerial() : 0;
  bool FlushIt = true;
  // FlushIt starts as true, so the object goes unless a handler sets it to false.
  if (auto Handler = OnFlush) Handler(this, Obj, FlushIt);
  if (!FlushIt) return false;
  if (Tracked && !TKIRVATracked::IsLive(Tracked, Serial)) return true;  // the handler freed it
  // An unposted change goes to the application before the appointment does; one handed
  // over as deleted is not written back.
  if (auto* Appt = dynamic_cast<TKIRVAAppt*>(Obj); Appt && Appt->Modified() && !Appt->FDeleted) {
    dbPostAppt(Appt);
    if (!TKIRVATracked::IsLive(Tracked, Serial)) return true;
  }
  delete Obj;
  return true;
}

void TKIRVAServer::FlushAppts() {
  detail::TSlotList<TKIRVAAppt, true>::TWalk Walk(FAppts);
  for (std::size_t I = 0; I < FAppts.SlotCount(); ++I) {
    TKIRVAAppt* A = FAppts.Slot(I);
    // Only appointments without a connected schedule qualify, and persistent ones stay.
    if (A && !A->IsDestroying() && A->ConnectionCount() == 0 && !A->Persistent()) FlushObject(A);
  }
}

void TKIRVAServer::FlushSchedules(bool Timed, bool SparePersistent) {
  detail::TSlotList<TKIRVASched, true>::TWalk Walk(FScheds);
  std::uint32_t Now = Application().GetTickCount();
  auto Delay = static_cast<std::uint32_t>(FCache->TimedDelay());
  for (std::size_t I = 0; I < FScheds.SlotCount(); ++I) {
    TKIRVASched* S = FScheds.Slot(I);
    // Idle means held once and released since. A schedule that no client has ever held is not idle
    // and is passed over.
    if (!S || S->IsDestroying() || !S->Idle()) continue;
    if (SparePersistent && S->Persistent()) continue;
    // Unsigned difference: harmless across the tick counter's wrap.
    if (Timed && static_cast<std::uint32_t>(Now - S->IdleSince()) < Delay) continue;
    FlushObject(S);
  }
}

void TKIRVAServer::FlushBuffer() {
  struct TIdle {
    std::uint32_t Since;
    std::size_t Order;
    TLiveRef<TKIRVASched> Ref;
  };
  std::vector<TIdle> Idle;
  std::size_t Order = 0;
  for (TKIRVASched* S : FScheds.Snapshot())
    if (S->Idle() && !S->IsDestroying()) Idle.push_back({S->IdleSince(), Order++, S});
  // Longest idle first; of two that became idle at the same tick the later registered
  // one goes first, as the sorted list of idle ticks has always ordered them.
  std::sort(Idle.begin(), Idle.end(), [](const TIdle& A, const TIdle& B) {
    return A.Since != B.Since ? A.Since < B.Since : A.Order > B.Order;
  });
  auto Keep = static_cast<std::size_t>(FCache->BufferCount());
  if (Idle.size() <= Keep) return;
  // Only idle schedules count against the limit. With 13 idle and BufferCount 10, the three idle
  // longest are offered for flushing. If a handler keeps one of them, no other is taken in its
  // place.
  std::size_t Excess = Idle.size() - Keep;
  for (std::size_t I = 0; I < Excess; ++I) {
    TKIRVASched* S = Idle[I].Ref.Get();
    // Flushing an earlier one runs handlers that may have freed this schedule or given it a client
    // again.
    if (S && S->Idle()) FlushObject(S);
  }
}

void TKIRVAServer::Flush(bool FlushAll) {
  // Freeing a schedule calls Flush again through RemoveSchedule; the flag makes that inner call
  // return, so only the outermost one walks the lists.
  if (FFlushing || FDestroying) return;
  TFlagGuard Flushing(FFlushing);
  if (FlushAll) {
    // The full flush ignores the cache type and idle times. Schedules go before appointments, here
    // and below, because a freed schedule disconnects its appointments, which may then qualify in
    // the same run.
    FlushSchedules(false, true);
    FlushAppts();
    return;
  }
  switch (FCache->CacheType()) {
    // Without a cache policy only Flush(true) frees anything.
    case ctNone:
      return;
    case ctTimed:
      FlushSchedules(true, false);
      FlushAppts();
      return;
    case ctBuffer:
      FlushBuffer();
      FlushAppts();
      return;
  }
}

// ---- version -----------------------------------------------------------------------------

void TKIRVAServer::Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) {
  Major = 1;
  Minor = 2;
  Release = 0;
}

// Has to be kept in step by hand with the three numbers in Ver.
std::string TKIRVAServer::VerStr() { return "1.2.0"; }

}  // namespace kirva
