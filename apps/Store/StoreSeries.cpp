#include "apps/Store/StoreSeries.h"

#include <algorithm>
#include <climits>
#include <set>

namespace kirva {

namespace {

const TTime EndOfDay = 86399.0 / 86400.0;  // EncodeTime(23, 59, 59, 0)

}  // namespace

TMoment StoredStart(const TStoredAppt& A) { return MomentOf(A.StartDay, A.AllDay ? 0 : A.StartTime); }

TMoment StoredEnd(const TStoredAppt& A) {
  if (A.AllDay || A.EndTime < 1.0 / 86400.0 || A.EndTime >= EndOfDay) return (A.EndDay + 1) * MsPerDay;
  return MomentOf(A.EndDay, A.EndTime);
}

void SetStoredTimes(TStoredAppt& A, TMoment Start, TMoment End) {
  SplitMoment(Start, A.StartDay, A.StartTime);
  if (A.AllDay) A.StartTime = 0;
  if (A.AllDay || End - DayOf(End) * MsPerDay == 0) {
    A.EndDay = DayOf(End - 1);
    A.EndTime = EndOfDay;
  } else {
    SplitMoment(End, A.EndDay, A.EndTime);
  }
}

const TTimeZone* ZoneOf(const TStoredAppt& A) {
  if (A.AllDay || A.TZID.empty()) return nullptr;
  // The times are instants whatever the zone: one this system lacks still shows them right,
  // as UTC would.
  const TTimeZone* Z = TTimeZone::Find(A.TZID);
  return Z ? Z : &TTimeZone::Utc();
}

TSeries SeriesOf(const TStoredAppt& A) {
  TSeries S;
  S.Start = StoredStart(A);
  S.End = std::max(S.Start, StoredEnd(A));
  S.Zone = ZoneOf(A);
  S.AllDay = A.AllDay;
  S.RRule = A.RRule;
  S.RDates = A.RDates;
  S.ExDates = A.ExDates;
  return S;
}

std::int64_t StoredSpanEnd(const TStoredAppt& A) {
  if (!A.IsSeries()) return A.EndDay;
  const TMoment End = SeriesEnd(SeriesOf(A));
  if (End == INT64_MAX) return StoreLastDay;
  return std::clamp<std::int64_t>(std::max(A.EndDay, DayOf(End)), StoreFirstDay, StoreLastDay);
}

std::vector<TStoredAppt> OccurrencesOf(const TStoredAppt& Master,
                                       const std::vector<TStoredAppt>& Overrides, TMoment From,
                                       TMoment To, const TRecurrenceLimits& Limits,
                                       bool* Truncated) {
  std::set<std::string> Replaced;
  for (const TStoredAppt& O : Overrides) Replaced.insert(O.RecurrenceID);
  std::vector<TStoredAppt> Out;
  for (const TOccurrence& O : ExpandSeries(SeriesOf(Master), From, To, Limits, Truncated)) {
    if (Replaced.count(O.RecurrenceID)) continue;
    TStoredAppt A = Master;
    A.ID = OccurrenceID(Master.ID, O.RecurrenceID);
    A.SeriesID = Master.ID;
    A.RecurrenceID = O.RecurrenceID;
    A.RRule.clear();
    A.RDates.clear();
    A.ExDates.clear();
    // An occurrence has no row of its own: a write of it builds on nothing stored yet.
    A.Version = 0;
    SetStoredTimes(A, O.Start, O.End);
    Out.push_back(std::move(A));
  }
  return Out;
}

TStoredAppt ShownIn(const TStoredAppt& Stored, const TTimeZone& Display) {
  TStoredAppt A = Stored;
  if (!ZoneOf(Stored)) return A;
  SetStoredTimes(A, Display.ToLocal(StoredStart(Stored)), Display.ToLocal(StoredEnd(Stored)));
  return A;
}

TStoredAppt StoredFrom(const TStoredAppt& Shown, const TTimeZone& Display) {
  TStoredAppt A = Shown;
  if (!ZoneOf(Shown)) return A;
  SetStoredTimes(A, Display.ToUtc(StoredStart(Shown)), Display.ToUtc(StoredEnd(Shown)));
  return A;
}

void DisplayDay(std::int64_t Day, const TTimeZone& Display, TMoment& From, TMoment& To) {
  From = Display.ToUtc(Day * MsPerDay);
  To = Display.ToUtc((Day + 1) * MsPerDay);
}

}  // namespace kirva
