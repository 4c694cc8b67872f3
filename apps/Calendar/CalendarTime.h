// Instants, wall times and the zones between them, on the system's zone database through
// libical.
//
// Times are whole milliseconds on the suite's own day count (TMoment: day * 86 400 000 + the
// millisecond of the day, day 0 being 30 December 1899), so that a stored day and time of
// day (TStoredAppt) convert both ways without rounding. Whether a moment is a UTC instant or
// a wall time is said by where it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Framework/DateUtils.h"

struct _icaltimezone;

namespace kirva {

using TMoment = std::int64_t;

inline constexpr TMoment MsPerDay = 86400000;
inline constexpr TMoment MsPerHour = 3600000;
inline constexpr TMoment MsPerMinute = 60000;

TMoment MomentOf(std::int64_t Day, TTime Time);
// The day and time of day of M (the time rounded as EncodeTime makes it).
void SplitMoment(TMoment M, std::int64_t& Day, TTime& Time);
std::int64_t DayOf(TMoment M);
TMoment MomentOfDateTime(TDateTime Value);
TDateTime DateTimeOf(TMoment M);

// The civil date and time of a moment, and back; false for a date the calendar lacks.
struct TCivil {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
TCivil CivilOf(TMoment M);
bool MomentFromCivil(const TCivil& C, TMoment& M);

// iCalendar's basic forms: "19970902T090000Z" (UTC), "19970902T090000" (local), "19970902"
// (a date). Parsing takes exactly one of those; false otherwise.
std::string IcalDateTime(TMoment M, bool Utc);
std::string IcalDate(std::int64_t Day);
bool ParseIcalMoment(const std::string& Text, TMoment& M, bool& Utc, bool& IsDate);

// One zone of the system's zone database (or UTC). Zones are made once and live as long
// as the program; Find never reads a file outside the zone database.
class TTimeZone {
public:
  // Nullptr when the system knows no zone of that name.
  static const TTimeZone* Find(const std::string& Name);
  static const TTimeZone& Utc();
  // The zone the system's local time follows: TZ, else /etc/localtime, else /etc/timezone;
  // UTC when none of them names a known zone.
  static std::string SystemZoneName();

  const std::string& Name() const { return FName; }
  bool IsUtc() const { return FZone == nullptr; }
  // Seconds east of UTC at instant Utc.
  int OffsetAt(TMoment Utc) const;
  TMoment ToLocal(TMoment Utc) const;
  // The instant of a wall time, as RFC 5545 (3.3.5) resolves a change day: a time in a
  // spring-forward gap is taken at the offset before the gap (so it moves on by the gap), a
  // time that occurs twice is its first occurrence.
  TMoment ToUtc(TMoment Local) const;
  // The libical zone (nullptr for UTC), for writing VTIMEZONE.
  _icaltimezone* Ical() const { return FZone; }

  TTimeZone(std::string Name, _icaltimezone* Zone) : FName(std::move(Name)), FZone(Zone) {}

private:
  std::string FName;
  _icaltimezone* FZone;  // libical's built-in zone, owned by libical
};

// Sets libical up once (errors are reported, never fatal; zones named without prefix).
void InitCalendarLibrary();

}  // namespace kirva
