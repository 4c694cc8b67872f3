// The occurrences of a series (RRULE, RDATE, EXDATE of RFC 5545) in a window of time,
// expanded by libical in the series' own zone, so that a series at 09:00 New York stays at
// 09:00 there across a change of daylight-saving time.
//
// Only the window asked for is expanded, and never without bound: a rule is followed at most
// a fixed number of steps (of its frequency) past the point it starts from, and at most a
// fixed number of occurrences come back, whatever its COUNT or its BY lists say.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/Calendar/CalendarTime.h"

namespace kirva {

struct TRecurrenceLimits {
  // Occurrences one expansion gives at most.
  int MaxOccurrences = 2000;
  // Steps of the rule's frequency it is followed past its starting point (the series' start
  // for a rule with COUNT, otherwise the window), and steps of the iterator.
  std::int64_t MaxSteps = 50000;
  // RDATE and EXDATE values read at most.
  int MaxDates = 10000;
};

// A series as the store keeps it. Its moments are UTC for a series in a zone, wall times
// for a floating one, the starts of days for an all-day one; so are the occurrences'.
struct TSeries {
  TMoment Start = 0;
  TMoment End = 0;
  const TTimeZone* Zone = nullptr;  // nullptr: floating or all-day
  bool AllDay = false;
  std::string RRule;    // an RRULE value
  // Comma-separated RDATE values (iCalendar basic forms); a period "start/end" (both of the
  // series' form) is an occurrence that lasts from its own start to its own end.
  std::string RDates;
  std::string ExDates;  // comma-separated EXDATE values
  // The wall time the rule repeats, when Start (its instant) does not tell it: a start in
  // a spring-forward gap ("02:30" on that day) happens at 03:30, yet repeats at 02:30.
  TMoment WallStart = INT64_MIN;
};

struct TOccurrence {
  TMoment Start = 0;
  TMoment End = 0;
  std::string RecurrenceID;  // as TStoredAppt keeps it
  bool operator==(const TOccurrence&) const = default;
};

// An RDATE value that is a period ("20240101T090000Z/20240101T113000Z"): its start and end
// as written; false for a single value.
bool SplitPeriod(const std::string& Value, std::string& Start, std::string& End);

// Empty when the series can be expanded; otherwise why not ("its RRULE cannot be read").
std::string SeriesProblem(const TSeries& Series);

// The occurrences whose span meets [From, To) (an empty one: whose start lies in it), by
// start. Truncated (when given) tells whether a limit cut the expansion short.
std::vector<TOccurrence> ExpandSeries(const TSeries& Series, TMoment From, TMoment To,
                                      const TRecurrenceLimits& Limits = {},
                                      bool* Truncated = nullptr);

// The latest end of any occurrence; INT64_MAX when the series has no end within the limits.
TMoment SeriesEnd(const TSeries& Series, const TRecurrenceLimits& Limits = {});

// The RECURRENCE-ID of the occurrence starting at Start (a moment of the series' kind).
std::string RecurrenceIDOf(const TSeries& Series, TMoment Start);
// The start an occurrence's RECURRENCE-ID names; false when it is not of the series' form.
bool RecurrenceStart(const TSeries& Series, const std::string& RecurrenceID, TMoment& Start);

// Rule as RFC 5545 wants it for the series: UNTIL in UTC for a series in a zone (a local
// UNTIL read in the series' zone), a date for an all-day one; written as libical writes
// rules. False when the rule cannot be read or followed.
bool NormaliseRule(const TSeries& Series, std::string& Rule);

// A series whose start lies in a gap of its zone repeats at the wall time of the gap: its
// start moves to the first occurrence whose wall time exists, the ones before become RDATEs
// of their instants (COUNT lowered by as many). False (Series unchanged) when there is no
// such occurrence within the limits, or nothing to do.
bool MoveStartOutOfGap(TSeries& Series, const TRecurrenceLimits& Limits = {});

// The rule of a series cut at the occurrence starting at At: Before for the occurrences
// before it (COUNT lowered, or UNTIL set just before it), After for those from it on (COUNT
// the rest, the same UNTIL); After is empty when nothing follows. False when the rule cannot
// be read.
bool SplitSeriesRule(const TSeries& Series, TMoment At, std::string& Before, std::string& After,
                     const TRecurrenceLimits& Limits = {});
// The rule with its weekdays (BYDAY) moved on by Days, as a series moved to another day
// keeps its days of the week in step; other parts unchanged.
std::string ShiftRuleDays(const std::string& Rule, int Days);

}  // namespace kirva
