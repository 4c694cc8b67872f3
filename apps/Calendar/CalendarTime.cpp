/*
 * Converts a millisecond count to and from civil dates, iCalendar text and day-plus-fraction
 * values, and moves it between UTC and a zone's wall time. Breaking a moment down goes through
 * FloorDiv and CivilFromDays; building one from date fields or text ends in MomentFromCivil, which
 * does the range checks. Zone objects come from Find, which vets the name, sets libical up and
 * caches the object in one process-wide map. ToUtc has no direct answer from libical: it tries
 * candidate offsets and tests them with OffsetAt.
 */
#include "apps/Calendar/CalendarTime.h"

#include <libical/ical.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace kirva {

// ---- moments ------------------------------------------------------------------------------

namespace {

// Rounds toward minus infinity where C++ division rounds toward zero. Moment -1 must be the last
// millisecond of day -1, not part of day 0, so the remainder left for the time of day is never
// negative.
std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
  std::int64_t Q = A / B;
  if ((A % B != 0) && ((A < 0) != (B < 0))) --Q;
  return Q;
}

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t Y, unsigned M, unsigned D) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. 1970-01-01 becomes year 1969 with day-of-year 306, and the result is 0.
  Y -= M <= 2;
  const std::int64_t Era = FloorDiv(Y, 400);
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // For March, M - 3 reaches 0 through unsigned wraparound; the term (153 * m + 2) / 5 gives the
  // days before month m, counted from March.
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<std::int64_t>(Doe) - 719468;
}

void CivilFromDays(std::int64_t Z, int& Y, int& M, int& D) {
  Z += 719468;
  const std::int64_t Era = FloorDiv(Z, 146097);
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  // The three corrections take out the leap days so that a plain division by 365 works. On the
  // last day of a 400-year era, 146096 - 100 + 4 - 1 = 145999 gives year 399; without the final
  // term it would give 400.
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = static_cast<int>(static_cast<std::int64_t>(Yoe) + Era * 400 + (M <= 2));
}

constexpr std::int64_t UnixEpochDay = 25569;  // 1970-01-01 on the suite's day count

}  // namespace

// Rounding to the nearest millisecond absorbs the error of the binary fraction; a time just under
// 1 can round up to midnight of the next day.
TMoment MomentOf(std::int64_t Day, TTime Time) {
  return Day * MsPerDay + static_cast<TMoment>(std::llround(Time * MsPerDay));
}

void SplitMoment(TMoment M, std::int64_t& Day, TTime& Time) {
  Day = FloorDiv(M, MsPerDay);
  Time = static_cast<double>(M - Day * MsPerDay) / MSecsPerDay;
}

std::int64_t DayOf(TMoment M) { return FloorDiv(M, MsPerDay); }

// The suite's date-times count a negative value's time of day from the absolute fraction;
// the moments below the epoch are only ever dates of the calendar's first centuries.
TMoment MomentOfDateTime(TDateTime Value) {
  const std::int64_t Day = Trunc(Value);
  return MomentOf(Day, std::fabs(Value - static_cast<double>(Day)));
}

TDateTime DateTimeOf(TMoment M) {
  std::int64_t Day;
  TTime Time;
  SplitMoment(M, Day, Time);
  // Below day 0 the fraction is subtracted, matching MomentOfDateTime: 06:00 on day -2 is -2.25,
  // not -1.75.
  return Day >= 0 ? static_cast<double>(Day) + Time : static_cast<double>(Day) - Time;
}

TCivil CivilOf(TMoment M) {
  TCivil C;
  const std::int64_t Day = DayOf(M);
  std::int64_t Ms = M - Day * MsPerDay;
  CivilFromDays(Day - UnixEpochDay, C.Year, C.Month, C.Day);
  C.Hour = static_cast<int>(Ms / MsPerHour);
  Ms %= MsPerHour;
  C.Minute = static_cast<int>(Ms / MsPerMinute);
  Ms %= MsPerMinute;
  C.Second = static_cast<int>(Ms / 1000);
  C.Millisecond = static_cast<int>(Ms % 1000);
  return C;
}

// M is left untouched when the result is false. 23:59:60 is accepted and carries into 00:00:00 of
// the next day by plain addition.
bool MomentFromCivil(const TCivil& C, TMoment& M) {
  if (C.Year < 1 || C.Year > 9999 || C.Month < 1 || C.Month > 12 || C.Day < 1 ||
      C.Day > DaysInAMonth(C.Year, C.Month) || C.Hour < 0 || C.Hour > 23 || C.Minute < 0 ||
      C.Minute > 59 || C.Second < 0 || C.Second > 60 || C.Millisecond < 0 || C.Millisecond > 999)
    return false;
  // A leap second (RFC 5545 allows 60) is the first moment of the next minute.
  const std::int64_t Day =
      DaysFromCivil(C.Year, static_cast<unsigned>(C.Month), static_cast<unsigned>(C.Day)) + UnixEpochDay;
  M = Day * MsPerDay + C.Hour * MsPerHour + C.Minute * MsPerMinute + C.Second * 1000 + C.Millisecond;
  return true;
}

// Utc only appends the "Z"; nothing is converted, so M must already be in the form asked for.
// Milliseconds are dropped.
std::string IcalDateTime(TMoment M, bool Utc) {
  const TCivil C = CivilOf(M);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%04d%02d%02dT%02d%02d%02d%s", C.Year, C.Month, C.Day, C.Hour,
                C.Minute, C.Second, Utc ? "Z" : "");
  return Buf;
}

std::string IcalDate(std::int64_t Day) {
  const TCivil C = CivilOf(Day * MsPerDay);
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%04d%02d%02d", C.Year, C.Month, C.Day);
  return Buf;
}

bool ParseIcalMoment(const std::string& Text, TMoment& M, bool& Utc, bool& IsDate) {
  // Reads without a bounds check, so each size test below has to come before the calls that depend
  // on it.
  auto Digits = [&](std::size_t From, std::size_t Count, int& Value) {
    Value = 0;
    for (std::size_t I = From; I < From + Count; ++I) {
      if (Text[I] < '0' || Text[I] > '9') return false;
      Value = Value * 10 + (Text[I] - '0');
    }
    return true;
  };
  TCivil C;
  if (Text.size() < 8 || !Digits(0, 4, C.Year) || !Digits(4, 2, C.Month) || !Digits(6, 2, C.Day))
    return false;
  IsDate = Text.size() == 8;
  Utc = false;
  if (!IsDate) {
    if ((Text.size() != 15 && Text.size() != 16) || Text[8] != 'T' || !Digits(9, 2, C.Hour) ||
        !Digits(11, 2, C.Minute) || !Digits(13, 2, C.Second))
      return false;
    if (Text.size() == 16) {
      if (Text[15] != 'Z') return false;
      Utc = true;
    }
  }
  // Digits alone do not make a date: "20230230" gets this far and is refused here, with IsDate and
  // Utc already set.
  return MomentFromCivil(C, M);
}

// ---- zones --------------------------------------------------------------------------------

void InitCalendarLibrary() {
  static const bool Done = [] {
    icalerror_set_errors_are_fatal(0);
    // Zones written as the zone database names them ("Europe/Berlin"), as other calendars do.
    icaltimezone_set_tzid_prefix("");
    return true;
  }();
  (void)Done;
}

namespace {

// A name of the zone database, and nothing that could reach another file.
bool IsZoneName(const std::string& Name) {
  if (Name.empty() || Name.size() > 64 || Name.front() == '/' || Name.back() == '/') return false;
  std::size_t SegmentStart = 0;
  for (std::size_t I = 0; I <= Name.size(); ++I) {
    // The loop runs one step past the end so that the last segment is checked too; the size test
    // must come first, before Name[I] is read.
    if (I == Name.size() || Name[I] == '/') {
      const std::string Segment = Name.substr(SegmentStart, I - SegmentStart);
      if (Segment.empty() || Segment == "." || Segment == "..") return false;
      SegmentStart = I + 1;
      continue;
    }
    const char C = Name[I];
    const bool Ok = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
                    C == '_' || C == '-' || C == '+';
    if (!Ok) return false;
  }
  return true;
}

// Entries are never removed, so the pointers Find hands out stay valid. Names that libical does
// not know are not stored and are looked up again each time.
std::map<std::string, std::unique_ptr<TTimeZone>>& Zones() {
  static std::map<std::string, std::unique_ptr<TTimeZone>> Z;
  return Z;
}

icaltimetype IcalUtc(TMoment M) {
  const TCivil C = CivilOf(M);
  icaltimetype T = icaltime_null_time();
  T.year = C.Year;
  T.month = C.Month;
  T.day = C.Day;
  T.hour = C.Hour;
  T.minute = C.Minute;
  T.second = C.Second;
  T.is_date = 0;
  return T;
}

}  // namespace

// The null zone is what marks UTC: IsUtc, OffsetAt and ToUtc all test for it.
const TTimeZone& TTimeZone::Utc() {
  static const TTimeZone Z("UTC", nullptr);
  return Z;
}

const TTimeZone* TTimeZone::Find(const std::string& Name) {
  if (Name == "UTC") return &Utc();
  if (!IsZoneName(Name)) return nullptr;
  InitCalendarLibrary();
  auto& Known = Zones();
  if (auto It = Known.find(Name); It != Known.end()) return It->second.get();
  icaltimezone* Zone = icaltimezone_get_builtin_timezone(Name.c_str());
  if (!Zone) return nullptr;
  return (Known[Name] = std::make_unique<TTimeZone>(Name, Zone)).get();
}

std::string TTimeZone::SystemZoneName() {
  auto Known = [](std::string Name) -> std::string {
    // Reduces a link target such as "/usr/share/zoneinfo/Europe/Berlin" to the part after
    // "zoneinfo/", 9 characters long. A name without that part is tried as it stands.
    const auto At = Name.find("zoneinfo/");
    if (At != std::string::npos) Name = Name.substr(At + 9);
    while (!Name.empty() && (Name.back() == '\n' || Name.back() == ' ')) Name.pop_back();
    return Find(Name) ? Name : std::string();
  };
  if (const char* Tz = std::getenv("TZ"); Tz && *Tz) {
    // A leading colon is allowed in TZ and is skipped. A rule such as "CET-1CEST,M3.5.0,M10.5.0/3"
    // is no zone name, so the search goes on to the next source.
    if (std::string N = Known(Tz[0] == ':' ? Tz + 1 : Tz); !N.empty()) return N;
  }
  char Link[512];
  // readlink writes no terminating zero, hence the byte held back. If the path is a plain file the
  // call fails and /etc/timezone is tried.
  const ssize_t N = readlink("/etc/localtime", Link, sizeof Link - 1);
  if (N > 0) {
    Link[N] = 0;
    if (std::string Name = Known(Link); !Name.empty()) return Name;
  }
  std::ifstream In("/etc/timezone");
  std::string Line;
  if (std::getline(In, Line)) {
    if (std::string Name = Known(Line); !Name.empty()) return Name;
  }
  return "UTC";
}

int TTimeZone::OffsetAt(TMoment Utc) const {
  if (!FZone) return 0;
  icaltimetype T = IcalUtc(Utc);
  int Daylight = 0;
  return icaltimezone_get_utc_offset_of_utc_time(FZone, &T, &Daylight);
}

TMoment TTimeZone::ToLocal(TMoment Utc) const { return Utc + OffsetAt(Utc) * 1000LL; }

TMoment TTimeZone::ToUtc(TMoment Local) const {
  if (!FZone) return Local;
  // The offsets a day before and after cover any change near the time; each gives the
  // instant it would be, which holds if the zone has that offset then.
  const int Before = OffsetAt(Local - MsPerDay);
  // The wall time is passed here as if it were an instant; the day's margin is wider than the
  // error this makes.
  const int After = OffsetAt(Local + MsPerDay);
  const TMoment AtBefore = Local - Before * 1000LL;
  const TMoment AtAfter = Local - After * 1000LL;
  const bool BeforeHolds = OffsetAt(AtBefore) == Before;
  const bool AfterHolds = OffsetAt(AtAfter) == After;
  // Berlin, 27 October 2024, 02:30: offsets +2 and +1 give 00:30Z and 01:30Z, and both hold, so
  // 00:30Z is taken. Away from a change both candidates are the same instant.
  if (BeforeHolds && AfterHolds) return std::min(AtBefore, AtAfter);  // twice: the first
  if (AfterHolds) return AtAfter;
  // Berlin, 31 March 2024, 02:30 does not exist: neither 01:30Z nor 00:30Z has the offset it was
  // made with. The earlier offset gives 01:30Z, which reads 03:30 on the clock.
  return AtBefore;  // in the gap (or before the change): the offset before it
}

}  // namespace kirva
