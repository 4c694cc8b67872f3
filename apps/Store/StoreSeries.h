// The stored appointments as the calendar sees them: their moments, their series and the
// occurrences a series has in a window, and their times in the zone they are shown in.
//
// A stored row keeps UTC for an appointment in a zone and wall times for a floating or an
// all-day one (TStoredAppt). A view shows wall times of one display zone: ShownIn turns a
// row into those, StoredFrom turns them back, keeping the row's own zone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Calendar/Recurrence.h"
#include "apps/Store/SchedulerStore.h"

namespace kirva {

// The start and end of a row as moments of its kind. The end follows the appointment's own
// rule: an end time within the first second of a day, or at 23:59:59, is the end of that
// day (the next midnight); an all-day row ends after its last day.
TMoment StoredStart(const TStoredAppt& Appt);
TMoment StoredEnd(const TStoredAppt& Appt);
// Sets the row's days and times from moments; an end at midnight is kept as the previous
// day's 23:59:59, as the appointment keeps it.
void SetStoredTimes(TStoredAppt& Appt, TMoment Start, TMoment End);

// The zone of a row (nullptr: floating or all-day, or a zone the system does not know).
const TTimeZone* ZoneOf(const TStoredAppt& Appt);
TSeries SeriesOf(const TStoredAppt& Appt);

// The occurrences of series Master whose spans meet [From, To) (moments of the series'
// kind), as plain rows named by their occurrence's ID, with SeriesID and RecurrenceID set.
// Occurrences that an override replaces are left out: the override rows show in their
// place, wherever they lie. An override marked THISANDFUTURE (ICalendar.h) also gives every
// later occurrence its values, its length and its shift from where the rule puts it.
std::vector<TStoredAppt> OccurrencesOf(const TStoredAppt& Master,
                                       const std::vector<TStoredAppt>& Overrides, TMoment From,
                                       TMoment To, const TRecurrenceLimits& Limits = {},
                                       bool* Truncated = nullptr);

// How far the overrides that reach every later occurrence (RANGE=THISANDFUTURE) move one:
// an occurrence may be found that far from where the series' rule puts it.
TMoment OverrideReach(const TStoredAppt& Master, const std::vector<TStoredAppt>& Overrides);

// A row with its times as wall times of Display (a floating or all-day one as it is).
TStoredAppt ShownIn(const TStoredAppt& Stored, const TTimeZone& Display);
// Back from wall times of Display to the row's own kind.
TStoredAppt StoredFrom(const TStoredAppt& Shown, const TTimeZone& Display);
// The instants of day Day in Display, as [From, To).
void DisplayDay(std::int64_t Day, const TTimeZone& Display, TMoment& From, TMoment& To);

}  // namespace kirva
