/*
 * Converts stored rows to moments and back, and expands a series row into plain rows for its
 * occurrences in a window. OccurrencesOf builds a TSeries from the master, collects the overrides
 * that reach later occurrences, expands the rule over a window widened by their reach, then tests
 * each result against the window asked for. ZoneOf decides whether a row's moments are instants or
 * wall times, and the two kinds must not be compared with each other. No state is kept between
 * calls.
 */
#include "apps/Store/StoreSeries.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>

#include "apps/Calendar/ICalendar.h"

namespace kirva {

namespace {

// SetStoredTimes writes this same value that StoredEnd tests for, so a midnight end survives the
// round trip.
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
    // One millisecond back puts a midnight end on the day it closes: End = 46001 * MsPerDay gives
    // EndDay 46000, which StoredEnd reads as 46001 * MsPerDay again.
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
  // Returning nullptr here would mark the row as floating, and ShownIn would then show its UTC
  // times unconverted.
  return Z ? Z : &TTimeZone::Utc();
}

TSeries SeriesOf(const TStoredAppt& A) {
  TSeries S;
  S.Start = StoredStart(A);
  // A row that ends before it starts becomes a series of zero-length occurrences.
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

namespace {

// An override whose changes reach every later occurrence (RANGE=THISANDFUTURE): where it
// stood in the series, how far it moved it (in the series' wall time) and how long it lasts.
struct TRange {
  TMoment Orig = 0;
  // Wall-time milliseconds, negative when the override moved its occurrence earlier.
  TMoment Shift = 0;
  TMoment Length = 0;
  // Points into the caller's Overrides, which must outlive the range.
  const TStoredAppt* Row = nullptr;
};

TMoment LocalIn(const TSeries& S, TMoment M) { return S.Zone ? S.Zone->ToLocal(M) : M; }

std::vector<TRange> RangesOf(const TSeries& S, const std::vector<TStoredAppt>& Overrides) {
  std::vector<TRange> Ranges;
  for (const TStoredAppt& O : Overrides) {
    TMoment Orig = 0;
    if (!IsThisAndFuture(O.Extra) || !RecurrenceStart(S, O.RecurrenceID, Orig)) continue;
    // The shift is measured in wall time: 09:00 moved to 10:30 gives 5400000 ms, whatever the UTC
    // offset is on later dates.
    Ranges.push_back({Orig, LocalIn(S, StoredStart(O)) - LocalIn(S, Orig),
                      std::max<TMoment>(0, StoredEnd(O) - StoredStart(O)), &O});
  }
  // OccurrencesOf does a binary search by Orig and depends on this order.
  std::sort(Ranges.begin(), Ranges.end(), [](const TRange& A, const TRange& B) { return A.Orig < B.Orig; });
  return Ranges;
}

}  // namespace

// Takes the largest reach of the ranges, or 0 without any. A shift of -2 hours and a length of 1
// hour reach 2 + 1 + 3 = 6 hours; the extra three leave room for UTC offset changes between wall
// time and instants.
TMoment OverrideReach(const TStoredAppt& Master, const std::vector<TStoredAppt>& Overrides) {
  TMoment Reach = 0;
  for (const TRange& R : RangesOf(SeriesOf(Master), Overrides))
    Reach = std::max(Reach, (R.Shift < 0 ? -R.Shift : R.Shift) + R.Length + 3 * MsPerHour);
  return Reach;
}

std::vector<TStoredAppt> OccurrencesOf(const TStoredAppt& Master,
                                       const std::vector<TStoredAppt>& Overrides, TMoment From,
                                       TMoment To, const TRecurrenceLimits& Limits,
                                       bool* Truncated) {
  std::set<std::string> Replaced;
  for (const TStoredAppt& O : Overrides) Replaced.insert(O.RecurrenceID);
  const TSeries S = SeriesOf(Master);
  const std::vector<TRange> Ranges = RangesOf(S, Overrides);
  // Occurrences a range moves may come into the window from outside it.
  const TMoment Reach = OverrideReach(Master, Overrides);
  std::vector<TStoredAppt> Out;
  // The open ends INT64_MIN and INT64_MAX are passed on as they are, since widening them would
  // overflow.
  for (const TOccurrence& O : ExpandSeries(S, From == INT64_MIN ? From : From - Reach,
                                           To > INT64_MAX - Reach ? To : To + Reach, Limits, Truncated)) {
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
    TMoment Start = O.Start, End = O.End;
    // The latest range before it decides its place, its length and its values.
    const auto Later = std::upper_bound(Ranges.begin(), Ranges.end(), O.Start,
                                        [](TMoment M, const TRange& R) { return M < R.Orig; });
    // Later is the first range that starts after the occurrence, so the one before it applies.
    // With ranges at days 10 and 20, day 15 takes the first and day 5 takes none.
    if (Later != Ranges.begin()) {
      const TRange& R = *std::prev(Later);
      // Without a shift the start is kept as it is, because a trip through wall time could pick
      // the other instant in an hour that the clocks repeat.
      Start = R.Shift == 0 ? O.Start : S.Zone ? S.Zone->ToUtc(S.Zone->ToLocal(O.Start) + R.Shift) : O.Start + R.Shift;
      End = Start + R.Length;
      A.Schedules = R.Row->Schedules;
      A.Description = R.Row->Description;
      A.Color = R.Row->Color;
      A.BarColor = R.Row->BarColor;
      A.AlarmEnabled = R.Row->AlarmEnabled;
      A.AlarmAdvance = R.Row->AlarmAdvance;
      A.Data = R.Row->Data;
    }
    // A zero-length occurrence at From has End == From and would fail the overlap test, so it is
    // judged by its start alone.
    const bool Meets = End > Start ? Start < To && End > From : Start >= From && Start < To;
    if (!Meets) continue;
    SetStoredTimes(A, Start, End);
    Out.push_back(std::move(A));
  }
  return Out;
}

// The result keeps its TZID although its times are now wall times. StoredFrom needs that to
// convert back, and a second ShownIn would shift the times twice.
TStoredAppt ShownIn(const TStoredAppt& Stored, const TTimeZone& Display) {
  TStoredAppt A = Stored;
  if (!ZoneOf(Stored)) return A;
  SetStoredTimes(A, Display.ToLocal(StoredStart(Stored)), Display.ToLocal(StoredEnd(Stored)));
  return A;
}

TStoredAppt StoredFrom(const TStoredAppt& Shown, const TTimeZone& Display) {
  TStoredAppt A = Shown;
  if (!ZoneOf(Shown)) return A;
  // StoredEnd turns a shown 23:59:59 into midnight before the conversion, so at UTC+2 it is stored
  // as 22:00, not 21:59:59.
  SetStoredTimes(A, Display.ToUtc(StoredStart(Shown)), Display.ToUtc(StoredEnd(Shown)));
  return A;
}

// Each midnight is converted on its own, so a day on which the clocks change comes out shorter or
// longer than 24 hours, and one day's To is the next day's From.
void DisplayDay(std::int64_t Day, const TTimeZone& Display, TMoment& From, TMoment& To) {
  From = Display.ToUtc(Day * MsPerDay);
  To = Display.ToUtc((Day + 1) * MsPerDay);
}

}  // namespace kirva
