#include "KRVAServer/Sched.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Framework/Forms.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Clients.h"
#include "KRVAServer/Server.h"

namespace kirva {

namespace {

// Times of day in whole milliseconds, so that sums of minutes and seconds compare exactly.
std::int64_t TimeMs(TDateTime Value) { return std::llround(Frac(Value) * MSecsPerDay); }

constexpr std::int64_t kDayMs = 86400000;

// A span of one day in milliseconds from its midnight; End may be 24:00 (kDayMs).
struct TDaySpan {
  std::int64_t Start;
  std::int64_t End;
};

// The overlap rule: an end counts as its time of day minus one second, so spans that only
// touch do not overlap. The shifted end may lie before midnight's zero; it is not wrapped.
bool Overlaps(const TDaySpan& A, const TDaySpan& B) {
  return A.End - 1000 >= B.Start && B.End - 1000 >= A.Start;
}

// A queried range is a window of the schedule's day: only its times of day count.
TDaySpan RangeSpan(const TTimeRange& Range) {
  return {TimeMs(Range.StartTime), TimeMs(Range.EndTime)};
}

// The part of an appointment that lies on Day. Comparing times of day alone would let an
// appointment from Monday evening to Thursday morning leave Wednesday free; clipped, a day
// it covers whole runs to 24:00 and so overlaps every second of the day. None when the
// appointment does not touch Day or holds no time on it.
std::optional<TDaySpan> DaySpan(const TKIRVAAppt* Appt, std::int64_t Day) {
  std::int64_t StartDay = Trunc(Appt->StartDate()), EndDay = Trunc(Appt->EndDate());
  if (Day < StartDay || Day > EndDay) return std::nullopt;
  const auto OfDay = [](TDateTime T) { return std::clamp<std::int64_t>(TimeMs(T), 0, kDayMs); };
  TDaySpan Span{StartDay < Day ? 0 : OfDay(Appt->StartTime()),
                EndDay > Day ? kDayMs : OfDay(Appt->EndTime())};
  if (Span.End <= Span.Start) return std::nullopt;
  return Span;
}

bool Overlaps(const std::optional<TDaySpan>& A, const TDaySpan& B) { return A && Overlaps(*A, B); }

template <typename T>
bool ListContains(const std::vector<T*>& L, const T* P) {
  return std::find(L.begin(), L.end(), P) != L.end();
}

}  // namespace

// The event fires last, when the name, date, server and key are set. Without a server the schedule
// is still usable, but no event is raised.
TKIRVASched::TKIRVASched(TKIRVAServer* Server, const std::string& Name, TDateTime Date)
    : FSchedName(Name), FSchedDate(Date), FServer(Server), FKey(MakeSchedKey(Name, Date)) {
  if (Server) Server->DoCreateScheduleEvent(this);
}

TKIRVASched::~TKIRVASched() {
  FDestroying = true;
  if (FServer) FServer->DoDestroyScheduleEvent(this);
  // Each release must shrink the list; when the server cannot do it, it is done here so
  // that the loop always ends.
  // Only the registered schedule of this key may be released through the server: for one
  // made directly, the server would release its registered namesake instead.
  bool Registered = FServer && FServer->FindSchedule(FSchedName, FSchedDate) == this;
  auto ReleaseAll = [&](auto& Clients) {
    while (!Clients.empty()) {
      auto* C = Clients.front();
      if (Registered) FServer->ReleaseSchedule(C, FSchedName, FSchedDate);
      if (!Clients.empty() && Clients.front() == C) {
        Clients.erase(Clients.begin());
        ConnectionsOnChange(this);
        C->Notify(this, sncReleaseSchedule);
      }
    }
  };
  ReleaseAll(FControls);
  ReleaseAll(FComponents);
  while (TKIRVAAppt* A = FAppts.First()) {
    NotifyAppt(A, this, sncDisconnectAppt);
    if (FAppts.First() == A) FAppts.Remove(A);
  }
  if (FServer) FServer->Notify(this, sncDestroySchedule);
}

TKIRVAAppt* TKIRVASched::GetAppt(int Index) const {
  if (Index < 0 || Index >= ApptCount()) ListIndexError(Index);
  return FAppts.At(static_cast<std::size_t>(Index));
}

TKIRVAAppt* TKIRVASched::ApptByID(const std::string& ID) const {
  for (TKIRVAAppt* A : FAppts)
    if (SameText(A->ID(), ID)) return A;
  return nullptr;
}

bool TKIRVASched::HasAppt(const TKIRVAAppt* Appt) const { return FAppts.Contains(Appt); }

// Only the appointment is changed here; this schedule's own list grows when a sncConnectAppt
// notification reaches ConnectAppt.
void TKIRVASched::AddAppt(TKIRVAAppt* Appt) {
  if (Appt) Appt->AddSchedule(FSchedName);
}

void TKIRVASched::RemoveAppt(TKIRVAAppt* Appt) {
  if (Appt) Appt->RemoveSchedule(FSchedName);
}

// Listed by object, not only by ID: two appointments made directly with one ID must each
// be disconnected when the schedule goes, or one would keep a pointer to a freed schedule.
void TKIRVASched::ConnectAppt(TKIRVAAppt* Appt) {
  if (!Appt || FDestroying) return;
  FAppts.Add(Appt);
}

void TKIRVASched::DisconnectAppt(TKIRVAAppt* Appt) { FAppts.Remove(Appt); }

void TKIRVASched::CheckConnections() {
  if (!FServer) return;
  TLiveRef<TKIRVASched> Self(this);
  // Copied before any notification goes out, because a handler may change the server's candidates
  // or free some of them; a freed one gives null below and is skipped.
  std::vector<TLiveRef<TKIRVAAppt>> Candidates;
  for (TKIRVAAppt* A : FServer->ApptCandidates(FKey)) Candidates.emplace_back(A);
  std::int64_t Day = FKey.Day;
  for (const auto& Ref : Candidates) {
    TKIRVAAppt* A = Ref.Get();
    if (!A) continue;
    // Both end days count: an appointment from day 3 to day 5 belongs to the schedules of days 3,
    // 4 and 5, provided it lists this schedule's name.
    if (Trunc(A->StartDate()) <= Day && Day <= Trunc(A->EndDate()) &&
        A->IndexOfSchedule(FSchedName) >= 0 && !HasAppt(A)) {
      NotifyAppt(A, this, sncConnectAppt);
      // A handler may have freed this schedule, so nothing of it may be touched before this test.
      if (!Self) return;
    }
  }
}

// An appointment that began on an earlier day is already running when this day starts, so the
// first such entry wins at once. Otherwise the earliest start time wins, and on a tie the one
// connected first. An empty list gives null.
TKIRVAAppt* TKIRVASched::GetFirstAppt() const {
  TKIRVAAppt* Best = nullptr;
  std::int64_t Day = Trunc(FSchedDate);
  for (const TApptEntry& E : FAppts) {
    if (Trunc(E.Appt->StartDate()) < Day) return E.Appt;
    if (!Best || TimeMs(E.Appt->StartTime()) < TimeMs(Best->StartTime())) Best = E.Appt;
  }
  return Best;
}

// The mirror of GetFirstAppt: an appointment that runs past this day is returned at once,
// otherwise the latest end time decides.
TKIRVAAppt* TKIRVASched::GetLastAppt() const {
  TKIRVAAppt* Best = nullptr;
  std::int64_t Day = Trunc(FSchedDate);
  for (const TApptEntry& E : FAppts) {
    if (Trunc(E.Appt->EndDate()) > Day) return E.Appt;
    if (!Best || TimeMs(E.Appt->EndTime()) > TimeMs(Best->EndTime())) Best = E.Appt;
  }
  return Best;
}

void TKIRVASched::PostAppts() {
  if (!FServer) return;
  std::vector<TLiveRef<TKIRVAAppt>> Copy;
  for (TKIRVAAppt* A : FAppts) Copy.emplace_back(A);
  TKIRVAServer* Server = FServer;  // a post handler may free this schedule
  for (const auto& Ref : Copy)
    if (TKIRVAAppt* A = Ref.Get()) Server->dbPostAppt(A);
}

void TKIRVASched::Refresh() {
  if (FServer) FServer->dbRefreshSched(this);
}

TKIRVAControl* TKIRVASched::GetConControl(int Index) const {
  if (Index < 0 || Index >= ConControlCount()) ListIndexError(Index);
  return FControls[Index];
}

TKIRVAComponent* TKIRVASched::GetConComponent(int Index) const {
  if (Index < 0 || Index >= ConComponentCount()) ListIndexError(Index);
  return FComponents[Index];
}

// Only controls and components keep a schedule busy; connected appointments do not count.
// FIdleSince is meaningful only while FIdle is true, since it is not reset when a client connects.
void TKIRVASched::ConnectionsOnChange(TObject*) {
  if (FControls.empty() && FComponents.empty()) {
    FIdle = true;
    FIdleSince = Application().GetTickCount();
  } else {
    FIdle = false;
  }
}

bool TKIRVASched::TimeIsFree(const TTimeRange& Range) {
  std::int64_t Day = FKey.Day;
  TDaySpan Wanted = RangeSpan(Range);
  for (const TApptEntry& E : FAppts)
    if (Overlaps(DaySpan(E.Appt, Day), Wanted)) return false;
  return true;
}

bool TKIRVASched::TimeIsFree(TDateTime StartTime, TDateTime EndTime) {
  return TimeIsFree(TTimeRange{StartTime, EndTime});
}

// Appt is clipped to this schedule's day too: one that does not touch the day conflicts
// with nothing on it.
bool TKIRVASched::ApptHasConflicts(TKIRVAAppt* Appt) {
  if (!Appt) return false;
  std::int64_t Day = FKey.Day;
  std::optional<TDaySpan> Own = DaySpan(Appt, Day);
  if (!Own) return false;
  for (const TApptEntry& E : FAppts)
    if (E.Appt != Appt && Overlaps(DaySpan(E.Appt, Day), *Own)) return true;
  return false;
}

TDynApptArray TKIRVASched::EnumConflicts(const TTimeRange& Range) {
  TDynApptArray Result;
  std::int64_t Day = FKey.Day;
  TDaySpan Wanted = RangeSpan(Range);
  for (const TApptEntry& E : FAppts)
    if (Overlaps(DaySpan(E.Appt, Day), Wanted)) Result.push_back(E.Appt);
  return Result;
}

TDynApptArray TKIRVASched::EnumConflicts(TDateTime StartTime, TDateTime EndTime) {
  return EnumConflicts(TTimeRange{StartTime, EndTime});
}

TDynApptArray TKIRVASched::EnumConflicts(TKIRVAAppt* Appt) {
  TDynApptArray Result;
  if (!Appt) return Result;
  std::int64_t Day = FKey.Day;
  std::optional<TDaySpan> Own = DaySpan(Appt, Day);
  if (!Own) return Result;
  for (const TApptEntry& E : FAppts)
    if (E.Appt != Appt && Overlaps(DaySpan(E.Appt, Day), *Own)) Result.push_back(E.Appt);
  return Result;
}

TDynTimeRangeArray TKIRVASched::GetFreeUsedTime(bool Free) {
  TDynTimeRangeArray Result{{0.0, EncodeTime(23, 59, 59, 0)}};
  if (FAppts.empty()) {
    if (!Free) Result.clear();
    return Result;
  }
  bool Used[1440] = {};
  std::int64_t Day = FKey.Day;
  for (const TApptEntry& E : FAppts) {
    std::optional<TDaySpan> Span = DaySpan(E.Appt, Day);
    if (!Span) continue;
    std::int64_t S = Span->Start / 60000;
    std::int64_t EndMs = Span->End - 1000;
    std::int64_t EMin = EndMs < 0 ? -1 : EndMs / 60000;
    for (std::int64_t M = S; M <= EMin && M < 1440; ++M) Used[M] = true;
  }
  Result.clear();
  auto MinuteTime = [](int I) { return EncodeTime(I / 60, I % 60, 0, 0); };
  bool Prev = Free;  // before minute 0: the opposite of the kind wanted
  bool Open = false;
  TDateTime OpenAt = 0;
  for (int I = 0; I < 1440; ++I) {
    bool Cur = Used[I];
    if (Cur != Prev) {
      bool Wanted = Free ? !Cur : Cur;
      if (Wanted) {
        Open = true;
        OpenAt = MinuteTime(I);
      } else if (Open) {
        Result.push_back({OpenAt, MinuteTime(I)});
        Open = false;
      }
    }
    Prev = Cur;
  }
  if (Open) Result.push_back({OpenAt, MinuteTime(1439)});
  return Result;
}

TDynTimeRangeArray TKIRVASched::GetFreeTime() { return GetFreeUsedTime(true); }

TDynTimeRangeArray TKIRVASched::GetUsedTime() { return GetFreeUsedTime(false); }

void TKIRVASched::Notify(TObject* Sender, TKIRVAServNotifyCode Code) {
  // Only requests and releases come from clients; every appointment connecting asks too.
  const bool FromClient = Code == sncRequestSchedule || Code == sncReleaseSchedule;
  auto* Control = FromClient ? dynamic_cast<TKIRVAControl*>(Sender) : nullptr;
  auto* Component = FromClient && !Control ? dynamic_cast<TKIRVAComponent*>(Sender) : nullptr;
  switch (Code) {
    case sncRequestSchedule:
      if (Control && !ListContains(FControls, Control)) {
        FControls.push_back(Control);
        ConnectionsOnChange(this);
      } else if (Component && !ListContains(FComponents, Component)) {
        FComponents.push_back(Component);
        ConnectionsOnChange(this);
      }
      break;
    case sncReleaseSchedule:
      if (Control && ListContains(FControls, Control)) {
        FControls.erase(std::find(FControls.begin(), FControls.end(), Control));
        ConnectionsOnChange(this);
      } else if (Component && ListContains(FComponents, Component)) {
        FComponents.erase(std::find(FComponents.begin(), FComponents.end(), Component));
        ConnectionsOnChange(this);
      }
      break;
    case sncConnectAppt:
      ConnectAppt(dynamic_cast<TKIRVAAppt*>(Sender));
      break;
    case sncDisconnectAppt:
      DisconnectAppt(dynamic_cast<TKIRVAAppt*>(Sender));
      break;
    default:
      break;
  }
}

void TKIRVASched::NotifyServer(TKIRVAServer* Server, TObject* Sender, TKIRVAServNotifyCode Code) {
  NotifyServerOrRaise(Server, Sender, Code);
}

// A null appointment raises. The destructor calls this too, but ConnectAppt refuses null, so its
// list holds none.
void TKIRVASched::NotifyAppt(TKIRVAAppt* Appt, TObject* Sender, TKIRVAServNotifyCode Code) {
  if (!Appt) throw EKIRVAServerError("Appointment notification failed.  Appointment not assigned");
  Appt->Notify(Sender, Code);
}

}  // namespace kirva
