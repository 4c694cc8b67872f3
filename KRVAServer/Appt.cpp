/*
 * Keeps an appointment's times and schedule names, and links it to the matching schedule objects
 * its server knows. A schedule matches when its name is listed and its day lies within the
 * appointment's days. Changes to names or days first reindex the appointment on the server, then
 * add missing links, drop those that no longer match and post, unless the server is loading or
 * refreshing or a deletion is running. Handlers run along the way may free the appointment, so the
 * longer methods watch themselves through a TLiveRef and return at once when it is empty.
 */
#include "KRVAServer/Appt.h"

#include <algorithm>
#include <cmath>

#include "Framework/Forms.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

namespace {

constexpr TColor kDefaultColor = 0x20000000;  // clDefault: the owner's colour is used

// Whole milliseconds of the day, so that times are compared without floating-point noise: 09:00 is
// 0.375 and gives 32,400,000.
std::int64_t TimeMs(TDateTime Value) { return std::llround(Frac(Value) * MSecsPerDay); }

}  // namespace

// ---- TCustomImageMap ---------------------------------------------------------------------

TCustomImageMap::TCustomImageMap(TKIRVAAppt* Appt) : FAppt(Appt) {
  if (!Appt) throw EKIRVAServerError("Could not create CustomImageMap.  Appointment not assigned");
}

TCustomImageMap::~TCustomImageMap() = default;

void TCustomImageMap::CheckIndex(int MapIndex) const {
  if (MapIndex < 0 || MapIndex >= Count()) ListIndexError(MapIndex);
}

void TCustomImageMap::Add(const std::string& Name, int Index) {
  // The first entry of a name wins: adding it again neither changes its image index nor causes a
  // repaint.
  if (FindMapIndex(Name) >= 0) return;
  FEntries.push_back({Name, Index});
  Change();
}

void TCustomImageMap::Delete(int MapIndex) {
  CheckIndex(MapIndex);
  FEntries.erase(FEntries.begin() + MapIndex);
  Change();
}

void TCustomImageMap::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TEntry E = FEntries[CurIndex];
  FEntries.erase(FEntries.begin() + CurIndex);
  // NewIndex is the position after the removal: moving 0 to 2 in A B C D gives B C A D.
  FEntries.insert(FEntries.begin() + NewIndex, E);
}

void TCustomImageMap::Clear() {
  while (!FEntries.empty()) FEntries.erase(FEntries.begin());
  Change();
}

int TCustomImageMap::GetImage(int MapIndex) const {
  CheckIndex(MapIndex);
  return FEntries[MapIndex].Index;
}

void TCustomImageMap::SetImage(int MapIndex, int Index) {
  CheckIndex(MapIndex);
  FEntries[MapIndex].Index = Index;
}

std::string TCustomImageMap::GetImageName(int MapIndex) const {
  CheckIndex(MapIndex);
  return FEntries[MapIndex].Name;
}

int TCustomImageMap::FindMapIndex(const std::string& Name) const {
  for (int I = 0; I < Count(); ++I)
    if (SameText(FEntries[I].Name, Name)) return I;
  return -1;
}

int TCustomImageMap::FindImageIndex(const std::string& Name) const {
  int I = FindMapIndex(Name);
  return I < 0 ? -1 : FEntries[I].Index;
}

void TCustomImageMap::Assign(const TCustomImageMap* Source) {
  if (!Source || Source == this) return;
  AssignFrom(Source->FEntries);
}

// Takes the entries by value, so they outlive a source that a handler frees. They go in through
// Add, which repaints for each new name and may run handlers.
void TCustomImageMap::AssignFrom(std::vector<TEntry> Entries) {
  FEntries.clear();
  // The map is a member of the appointment and dies with it, so no field may be touched once Owner
  // is empty.
  TLiveRef<TKIRVAAppt> Owner(FAppt);
  for (const TEntry& E : Entries) {
    Add(E.Name, E.Index);
    if (!Owner) return;  // a repaint handler freed the appointment
  }
  Change();
}

void TCustomImageMap::Change() {
  if (FAppt && FAppt->Server()) FAppt->Server()->RefreshConnections(FAppt);
}

// ---- TKIRVAAppt --------------------------------------------------------------------------

TKIRVAAppt::TKIRVAAppt(TKIRVAServer* Server, const std::string& ID)
    : FColor(kDefaultColor), FBarColor(kDefaultColor), FServer(Server) {
  if (!Server) throw EKIRVAServerError("Could not create Appointment object.  Server not assigned");
  TDateTime Now = Application().Now();
  FStartDate = DateOf(Now);
  FStartTime = TimeOf(Now);
  FEndDate = FStartDate;
  FEndTime = FStartTime + OneMinute;  // may pass midnight; the getter keeps the fraction
  // An ID passed in is kept without asking the server whether it is in use; only a generated one
  // is checked.
  FID = ID;
  // A generated ID that happens to be registered already would make the two appointments
  // indistinguishable to the application's store: draw again.
  if (FID.empty()) {
    do FID = TKIRVAServer::GenerateApptID();
    while (Server->FindAppt(FID));
  }
  // The server is notified before the create event, so the event's handlers meet an appointment it
  // has already been told of.
  NotifyServer(Server, this, sncLoadAppt);
  Server->DoCreateApptEvent(this);
}

TKIRVAAppt::~TKIRVAAppt() {
  // Set before the event and the notification, so that code reached from either can tell the
  // appointment is going. The fields are still alive during both calls.
  FDestroying = true;
  FServer->DoDestroyApptEvent(this);
  NotifyServer(FServer, this, sncDestroyAppt);
}

// The fields keep what was given and the getters cut it to size: a start date of 45000.75 reads as
// 45000, and a start time of 1.25 reads as 0.25, which is 06:00.
TDate TKIRVAAppt::StartDate() const { return static_cast<double>(Trunc(FStartDate)); }
TDate TKIRVAAppt::EndDate() const { return static_cast<double>(Trunc(FEndDate)); }
TTime TKIRVAAppt::StartTime() const { return Frac(FStartTime); }
TTime TKIRVAAppt::EndTime() const { return Frac(FEndTime); }
TDateTime TKIRVAAppt::StartDateTime() const { return StartDate() + StartTime(); }
TDateTime TKIRVAAppt::EndDateTime() const { return EndDate() + EndTime(); }

// While the server loads or refreshes, changes still reach the fields, but they neither mark the
// appointment modified nor post it.
bool TKIRVAAppt::Quiet() const { return FServer->Loading() || FServer->Refreshing(); }

void TKIRVAAppt::MarkChanged() {
  if (Quiet()) return;
  // Set before the repaint, so handlers already see the appointment as modified.
  FModified = true;
  Change();
}

// To be called after each edit of FSchedules. An appointment that has names again no longer counts
// as deleted; an empty list leaves that flag as it is.
void TKIRVAAppt::NamesChanged() {
  if (!FSchedules.empty()) FDeleted = false;
  FServer->ReindexAppt(this);
}

void TKIRVAAppt::SetDescription(const std::string& Value) {
  if (Value == FDescription) return;
  FDescription = Value;
  MarkChanged();
}

void TKIRVAAppt::SetAlarmEnabled(bool Value) {
  if (Value == FAlarmEnabled) return;
  FAlarmEnabled = Value;
  MarkChanged();
}

void TKIRVAAppt::SetAllDay(bool Value) {
  if (Value == FAllDay) return;
  FAllDay = Value;
  MarkChanged();
}

void TKIRVAAppt::SetAlarmAdvance(int Value) {
  // Clamped before the comparison, so setting -5 on an advance of 0 is no change.
  if (Value < 0) Value = 0;
  if (Value == FAlarmAdvance) return;
  FAlarmAdvance = Value;
  MarkChanged();
}

void TKIRVAAppt::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  MarkChanged();
}

void TKIRVAAppt::SetBarColor(TColor Value) {
  if (Value == FBarColor) return;
  FBarColor = Value;
  MarkChanged();
}

// Every check comes before the first assignment, so a call that throws leaves the old times in
// place.
void TKIRVAAppt::SetStartEnd(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate,
                             TDateTime EndTime) {
  // NaN and infinity are no times: they would compare as neither before nor after anything.
  if (!std::isfinite(StartDate) || !std::isfinite(StartTime) || !std::isfinite(EndDate) ||
      !std::isfinite(EndTime))
    throw EKIRVAServerError("Invalid start and end times");
  // An end at midnight is the end of the end date, not the start of the next one.
  if (Frac(EndTime) <= EncodeTime(0, 0, 0, 999)) EndTime = EncodeTime(23, 59, 59, 0);
  if (Trunc(EndDate) < Trunc(StartDate)) throw EKIRVAServerError("Invalid start and end dates");
  // The order of the times matters only within one day, and equal times are refused. From 22:00 to
  // midnight passes, because the end has become 23:59:59: 79,200,000 is below 86,399,000.
  if (Trunc(StartDate) == Trunc(EndDate) && TimeMs(StartTime) >= TimeMs(EndTime))
    throw EKIRVAServerError("Invalid start and end times");
  FStartDate = StartDate;
  FStartTime = StartTime;
  FEndDate = EndDate;
  FEndTime = EndTime;
  // The server learns the new days before the connections are worked out from them.
  FServer->ReindexAppt(this);
  TLiveRef<TKIRVAAppt> Self(this);
  // Connections (and the post they may issue) come before this change marks the
  // appointment modified.
  CheckConnections();
  if (!Self) return;
  MarkChanged();
}

std::string TKIRVAAppt::GetSchedule(int Index) const {
  if (Index < 0 || Index >= ScheduleCount()) ListIndexError(Index);
  return FSchedules[Index];
}

int TKIRVAAppt::IndexOfSchedule(const std::string& Name) const {
  for (int I = 0; I < ScheduleCount(); ++I)
    if (SameText(FSchedules[I], Name)) return I;
  return -1;
}

TKIRVASched* TKIRVAAppt::GetConnection(int Index) const {
  if (Index < 0 || Index >= ConnectionCount()) ListIndexError(Index);
  return FConnections[Index].Schedule;
}

bool TKIRVAAppt::IsConnectedTo(const TKIRVASched* Schedule) const {
  for (const TConnection& C : FConnections)
    if (C.Schedule == Schedule) return true;
  return false;
}

// Connects every schedule of that name within the appointment's days. False means just one thing,
// that the appointment was freed on the way; finding nothing to connect is true.
bool TKIRVAAppt::ConnectName(const std::string& Name) {
  TLiveRef<TKIRVAAppt> Self(this);
  // Connecting can run handlers that destroy schedules, so all those found are held by live
  // references first.
  std::vector<TLiveRef<TKIRVASched>> Found;
  for (TKIRVASched* S : FServer->SchedulesInRange(Name, Trunc(FStartDate), Trunc(FEndDate)))
    Found.emplace_back(S);
  for (const auto& Ref : Found) {
    TKIRVASched* S = Ref.Get();
    if (!S || IsConnectedTo(S)) continue;
    // A refresh handler reached by the previous connection may have changed the names or
    // the days since the schedules were looked up.
    if (IndexOfSchedule(Name) < 0) break;
    std::int64_t Day = Trunc(S->SchedDate());
    if (Day < Trunc(FStartDate) || Day > Trunc(FEndDate)) continue;
    Connect(S);
    if (!Self) return false;
  }
  return true;
}

// Brings the links in line with the names and days, adding before dropping. When an appointment
// moves from Monday and Tuesday to Tuesday and Wednesday, Wednesday is connected, then Monday is
// let go, and Tuesday stays untouched.
void TKIRVAAppt::CheckConnections() {
  TLiveRef<TKIRVAAppt> Self(this);
  // Over a copy: a refresh handler may remove or add names while we connect. A name it
  // removes is skipped (ConnectName checks), one it adds was connected by its AddSchedule.
  std::vector<std::string> Names = FSchedules;
  for (const std::string& Name : Names)
    if (!ConnectName(Name)) return;
  // Over a copy, as Disconnect erases from FConnections.
  std::vector<TLiveRef<TKIRVASched>> Copy;
  Copy.reserve(FConnections.size());
  for (const TConnection& C : FConnections) Copy.emplace_back(C.Schedule);
  for (const auto& Ref : Copy) {
    TKIRVASched* S = Ref.Get();
    if (!S || !IsConnectedTo(S)) continue;
    std::int64_t Day = Trunc(S->SchedDate());
    if (IndexOfSchedule(S->SchedName()) < 0 || Day < Trunc(FStartDate) || Day > Trunc(FEndDate)) {
      Disconnect(S);
      if (!Self) return;
    }
  }
  // The names or days may be edited by a deletion or by a load from the store, and neither is to
  // be posted back.
  if (!FDeleting && !Quiet()) Post();
}

void TKIRVAAppt::Connect(TKIRVASched* Schedule) {
  // A schedule being destroyed has already let its appointments go, or is about to;
  // connecting now would leave a pointer to it behind.
  if (!Schedule || Schedule->IsDestroying()) return;
  // Comes before the look at our own list: if the schedule answers by connecting back through
  // Notify, that inner call adds the link, and the check below then prevents a second entry.
  NotifySchedule(Schedule, this, sncConnectAppt);
  // By object: registered schedules have unique keys anyway, and a schedule made outside
  // the registry that lists this appointment must be listed here too, or it would keep a
  // pointer to it after the appointment is gone.
  if (IsConnectedTo(Schedule)) return;
  FConnections.push_back({Schedule->Key(), Schedule});
  FServer->RefreshConnections(Schedule);
}

void TKIRVAAppt::Disconnect(TKIRVASched* Schedule) {
  if (!Schedule) return;
  // Sent even when no link is listed here. As in Connect, the list is searched only afterwards,
  // because the notification may already have removed the link.
  NotifySchedule(Schedule, this, sncDisconnectAppt);
  auto It = std::find_if(FConnections.begin(), FConnections.end(),
                         [Schedule](const TConnection& C) { return C.Schedule == Schedule; });
  if (It == FConnections.end()) return;
  FConnections.erase(It);
  FServer->RefreshConnections(Schedule);
}

void TKIRVAAppt::AddSchedule(const std::string& Name) {
  if (Name.empty()) return;
  // A name already listed is not added twice, but its schedules are still connected and the
  // appointment posted, which picks up schedules created since.
  if (IndexOfSchedule(Name) < 0) {
    FSchedules.push_back(Name);
    if (!Quiet()) FModified = true;
    NamesChanged();
  }
  // False means this object is gone, so not even FDeleting may be read after it.
  if (!ConnectName(Name)) return;
  if (!FDeleting && !Quiet()) Post();
}

void TKIRVAAppt::RemoveSchedule(const std::string& Name) {
  if (Name.empty()) return;
  TLiveRef<TKIRVAAppt> Self(this);
  int I = IndexOfSchedule(Name);
  if (I >= 0) {
    // The name must go before the schedules are disconnected, because the loop below takes a
    // listed name as a sign that a handler restored it.
    FSchedules.erase(FSchedules.begin() + I);
    if (!Quiet()) FModified = true;
    NamesChanged();
  }
  std::vector<TLiveRef<TKIRVASched>> Found;
  for (TKIRVASched* S : FServer->SchedulesInRange(Name, Trunc(FStartDate), Trunc(FEndDate)))
    Found.emplace_back(S);
  for (const auto& Ref : Found) {
    if (IndexOfSchedule(Name) >= 0) break;  // a handler gave the name back meanwhile
    // Schedules destroyed since the lookup come back as null and are skipped.
    if (TKIRVASched* S = Ref.Get()) Disconnect(S);
    if (!Self) return;
  }
  if (!FDeleting && !Quiet()) Post();
}

void TKIRVAAppt::AssignSchedules(const TStrings& Names) {
  std::vector<std::string> Copy;
  for (int I = 0; I < Names.Count(); ++I) {
    std::string N = Names.Strings(I);
    // The names stay unique, as everywhere else in the list.
    if (std::none_of(Copy.begin(), Copy.end(), [&](const std::string& S) { return SameText(S, N); }))
      Copy.push_back(std::move(N));
  }
  // Replaces the whole list in one step; CheckConnections then connects the new names, drops the
  // links of the old ones and posts once at its end.
  FSchedules = std::move(Copy);
  if (!Quiet()) FModified = true;
  NamesChanged();
  CheckConnections();
}

void TKIRVAAppt::ClearSchedules() {
  FSchedules.clear();
  if (!Quiet()) FModified = true;
  NamesChanged();
  // With no names left nothing is connected, and every link fails the name test and is dropped.
  CheckConnections();
}

// As ClearSchedules, but without marking the appointment modified.
void TKIRVAAppt::InternalClearSchedules() {
  FSchedules.clear();
  NamesChanged();
  CheckConnections();
}

void TKIRVAAppt::Change() { FServer->RefreshConnections(this); }

void TKIRVAAppt::RefreshControls() { FServer->RefreshConnections(this); }

// FModified is not cleared here but in Notify, when sncPostAppt arrives.
void TKIRVAAppt::Post() { FServer->dbPostAppt(this); }
void TKIRVAAppt::Delete() { FServer->dbDeleteAppt(this); }
void TKIRVAAppt::Refresh() { FServer->dbRefreshAppt(this); }

void TKIRVAAppt::Assign(const TKIRVAAppt* Source) {
  if (!Source || Source == this) return;
  // Copied first: the handlers reached while assigning may free Source.
  std::vector<std::string> Names = Source->FSchedules;
  std::vector<TCustomImageMap::TEntry> Pictures = Source->CustomImageMap()->FEntries;
  TDateTime SD = Source->FStartDate, ST = Source->FStartTime, ED = Source->FEndDate,
            ET = Source->FEndTime;
  std::string Description = Source->FDescription;
  bool AlarmEnabled = Source->FAlarmEnabled;
  bool AllDay = Source->FAllDay;
  int AlarmAdvance = Source->FAlarmAdvance;
  std::int32_t Data = Source->FData;

  TLiveRef<TKIRVAAppt> Self(this);
  // The names are added to those already here. They connect on the present days first, and
  // SetStartEnd below moves the links to the source's days.
  for (const std::string& N : Names) {
    AddSchedule(N);
    if (!Self) return;
  }
  FCustomImageMap.AssignFrom(std::move(Pictures));
  if (!Self) return;
  SetStartEnd(SD, ST, ED, ET);
  if (!Self) return;
  SetAllDay(AllDay);
  if (!Self) return;
  SetDescription(Description);
  if (!Self) return;
  SetAlarmEnabled(AlarmEnabled);
  if (!Self) return;
  SetAlarmAdvance(AlarmAdvance);
  if (!Self) return;
  FData = Data;
}

void TKIRVAAppt::Notify(TObject* Sender, TKIRVAServNotifyCode Code) {
  switch (Code) {
    case sncPostAppt:
    case sncRefresh:
      // After a post or a refresh there are no changes left to store.
      FModified = false;
      break;
    case sncDeleteAppt:
      DeleteApptNotification();
      break;
    case sncConnectAppt:
      // A sender that is not a schedule becomes null in the cast, which Connect and Disconnect
      // ignore.
      Connect(dynamic_cast<TKIRVASched*>(Sender));
      break;
    case sncDisconnectAppt:
      Disconnect(dynamic_cast<TKIRVASched*>(Sender));
      break;
    default:
      break;
  }
}

void TKIRVAAppt::NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code) {
  NotifyServerOrRaise(Server, Sender, Code);
}

void TKIRVAAppt::NotifySchedule(TKIRVASched* Schedule, TObject* Sender, TKIRVAServNotifyCode Code) {
  if (!Schedule) throw EKIRVAServerError("Schedule notification failed.  Schedule not assigned");
  Schedule->Notify(Sender, Code);
}

void TKIRVAAppt::DeleteApptNotification() {
  TLiveRef<TKIRVAAppt> Self(this);
  {
    // While this flag is set, CheckConnections lets the schedules go without posting the
    // appointment. The guard is given a test of Self because the appointment may be freed before
    // the flag is reset.
    TFlagGuard Deleting(FDeleting, [Self] { return static_cast<bool>(Self); });
    FSchedules.clear();
    NamesChanged();
    CheckConnections();
  }
  // A handler may have added a name during the disconnecting; the appointment then lives on and is
  // not marked deleted.
  if (Self && FSchedules.empty()) FDeleted = true;
}

// ---- unit functions ----------------------------------------------------------------------

TDateTime EndOfMonth(TDateTime Date) {
  int Year = 0, Month = 0, Day = 0;
  DecodeDate(Date, Year, Month, Day);
  if (++Month > 12) {
    Month = 1;
    ++Year;
  }
  // The day before the first of the next month, so month lengths and leap years need no table: 10
  // December 2023 leads to 1 January 2024 and back to 31 December 2023.
  return EncodeDate(Year, Month, 1) - 1;
}

}  // namespace kirva
