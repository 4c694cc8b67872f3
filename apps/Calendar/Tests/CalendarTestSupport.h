// What the calendar's tests share: moments written as text, the facts of RFC 5545's examples
// as an independent expander gives them, and a table of rules with an expander of the
// tests' own (a day-by-day walk over the calendar, the zone taken from the C library), so
// that libical's expansion is checked against something that is not libical.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "apps/Calendar/CalendarTime.h"

namespace kirva::caltest {

// "YYYY-MM-DD HH:MM" (or with ":SS") as a moment.
inline TMoment At(const std::string& S) {
  TCivil C;
  C.Second = 0;
  const int N = std::sscanf(S.c_str(), "%d-%d-%d %d:%d:%d", &C.Year, &C.Month, &C.Day, &C.Hour,
                            &C.Minute, &C.Second);
  TMoment M = 0;
  if (N < 5 || !MomentFromCivil(C, M)) ADD_FAILURE() << "not a moment: " << S;
  return M;
}

inline std::string Text(TMoment M) {
  const TCivil C = CivilOf(M);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d %02d:%02d", C.Year, C.Month, C.Day, C.Hour, C.Minute);
  return Buf;
}

inline TMoment Local(const char* Zone, const std::string& Utc) {
  return TTimeZone::Find(Zone)->ToLocal(At(Utc));
}

// ---- RFC 5545's examples, as python-dateutil expands them --------------------------------

struct TExample {
  const char* Zone;
  const char* Start;  // local
  const char* Rule;
  std::vector<std::string> Local, Utc;
};

inline const std::vector<TExample>& SharedExamples() {
  static const std::vector<TExample> E = {
      {"America/New_York", "1997-09-02 09:00", "FREQ=WEEKLY;INTERVAL=2;WKST=SU;COUNT=6",
       {"1997-09-02 09:00", "1997-09-16 09:00", "1997-09-30 09:00", "1997-10-14 09:00",
        "1997-10-28 09:00", "1997-11-11 09:00"},
       {"1997-09-02 13:00", "1997-09-16 13:00", "1997-09-30 13:00", "1997-10-14 13:00",
        "1997-10-28 14:00", "1997-11-11 14:00"}},
      {"America/New_York", "1997-09-02 09:00", "FREQ=MONTHLY;COUNT=6;BYDAY=1TU,-1TU",
       {"1997-09-02 09:00", "1997-09-30 09:00", "1997-10-07 09:00", "1997-10-28 09:00",
        "1997-11-04 09:00", "1997-11-25 09:00"},
       {"1997-09-02 13:00", "1997-09-30 13:00", "1997-10-07 13:00", "1997-10-28 14:00",
        "1997-11-04 14:00", "1997-11-25 14:00"}},
      {"America/New_York", "1997-09-02 09:00", "FREQ=YEARLY;COUNT=4;BYWEEKNO=20;BYDAY=MO",
       {"1998-05-11 09:00", "1999-05-17 09:00", "2000-05-15 09:00", "2001-05-14 09:00"},
       {"1998-05-11 13:00", "1999-05-17 13:00", "2000-05-15 13:00", "2001-05-14 13:00"}},
      {"America/New_York", "1997-03-10 09:00", "FREQ=YEARLY;COUNT=6;INTERVAL=2;BYMONTH=1,2,3",
       {"1997-03-10 09:00", "1999-01-10 09:00", "1999-02-10 09:00", "1999-03-10 09:00",
        "2001-01-10 09:00", "2001-02-10 09:00"},
       {"1997-03-10 14:00", "1999-01-10 14:00", "1999-02-10 14:00", "1999-03-10 14:00",
        "2001-01-10 14:00", "2001-02-10 14:00"}},
      {"America/New_York", "1997-10-26 01:30", "FREQ=DAILY;COUNT=3",
       {"1997-10-26 01:30", "1997-10-27 01:30", "1997-10-28 01:30"},
       {"1997-10-26 05:30", "1997-10-27 06:30", "1997-10-28 06:30"}},
      {"Europe/Berlin", "2024-03-29 02:30", "FREQ=DAILY;COUNT=4",
       {"2024-03-29 02:30", "2024-03-30 02:30", "2024-03-31 03:30", "2024-04-01 02:30"},
       {"2024-03-29 01:30", "2024-03-30 01:30", "2024-03-31 01:30", "2024-04-01 00:30"}},
      {"Europe/Berlin", "2024-10-26 02:00", "FREQ=DAILY;COUNT=3",
       {"2024-10-26 02:00", "2024-10-27 02:00", "2024-10-28 02:00"},
       {"2024-10-26 00:00", "2024-10-27 00:00", "2024-10-28 01:00"}},
      {"Europe/Berlin", "2024-01-31 10:00", "FREQ=MONTHLY;COUNT=5",
       {"2024-01-31 10:00", "2024-03-31 10:00", "2024-05-31 10:00", "2024-07-31 10:00",
        "2024-08-31 10:00"},
       {"2024-01-31 09:00", "2024-03-31 08:00", "2024-05-31 08:00", "2024-07-31 08:00",
        "2024-08-31 08:00"}},
  };
  return E;
}

// ---- the tests' own rules and their own expander ---------------------------------------

enum TFreq { fDaily, fWeekly, fMonthly, fYearly };

// A rule both as RRULE text (for the code under test) and as plain fields (for the walk).
struct TOwnRule {
  const char* Zone;
  const char* Start;  // local
  std::string Rule;
  TFreq Freq;
  int Interval = 1;
  int Count = 0;              // 0: none
  const char* Until = nullptr;  // UTC, "YYYY-MM-DD HH:MM:SS"
  std::vector<int> Weekdays = {};  // 1 = Monday ... 7 = Sunday
  int Nth = 0;                // with Weekdays in a month: 1 = first, -1 = last; 0: every
  std::vector<int> MonthDays = {};  // negative from the month's end
  std::vector<int> Months = {};
  int WeekStart = 1;          // 1 = Monday, 7 = Sunday
};

inline const std::vector<TOwnRule>& OwnRules() {
  static const std::vector<TOwnRule> R = [] {
    std::vector<TOwnRule> V;
    auto Add = [&](TOwnRule Rule) { V.push_back(std::move(Rule)); };
    const char* NY = "America/New_York";
    // Every 10 days, 5 times.
    Add({NY, "1997-09-02 09:00", "FREQ=DAILY;INTERVAL=10;COUNT=5", fDaily, 10, 5});
    // Daily until 24 December 1997.
    Add({NY, "1997-09-02 09:00", "FREQ=DAILY;UNTIL=19971224T000000Z", fDaily, 1, 0, "1997-12-24 00:00:00"});
    // Every day in January, for three years.
    {
      TOwnRule J{NY, "1998-01-01 09:00", "FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1", fDaily, 1, 0,
                 "2000-01-31 14:00:00"};
      J.Months = {1};
      Add(J);
    }
    // Weekly on Tuesday and Thursday for five weeks (week starting Sunday).
    {
      TOwnRule W{NY, "1997-09-02 09:00", "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH",
                 fWeekly, 1, 0, "1997-10-07 00:00:00"};
      W.Weekdays = {2, 4};
      W.WeekStart = 7;
      Add(W);
    }
    // Every other week on Monday, Wednesday and Friday, without end.
    {
      TOwnRule W{NY, "1997-09-01 09:00", "FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=MO,WE,FR", fWeekly, 2};
      W.Weekdays = {1, 3, 5};
      W.WeekStart = 7;
      Add(W);
    }
    // Monthly on the first Friday, ten times.
    {
      TOwnRule M{NY, "1997-09-05 09:00", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR", fMonthly, 1, 10};
      M.Weekdays = {5};
      M.Nth = 1;
      Add(M);
    }
    // Monthly on the second-to-last Monday, six times.
    {
      TOwnRule M{NY, "1997-09-22 09:00", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", fMonthly, 1, 6};
      M.Weekdays = {1};
      M.Nth = -2;
      Add(M);
    }
    // Monthly on the third-to-last day, without end.
    {
      TOwnRule M{NY, "1997-09-28 09:00", "FREQ=MONTHLY;BYMONTHDAY=-3", fMonthly};
      M.MonthDays = {-3};
      Add(M);
    }
    // Every 18 months on the 10th to the 15th, ten times.
    {
      TOwnRule M{NY, "1997-09-10 09:00", "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15",
                 fMonthly, 18, 10};
      M.MonthDays = {10, 11, 12, 13, 14, 15};
      Add(M);
    }
    // Yearly in June and July, ten times.
    {
      TOwnRule Y{NY, "1997-06-10 09:00", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7", fYearly, 1, 10};
      Y.Months = {6, 7};
      Add(Y);
    }
    // Each 29 February, without end (the years without one are skipped).
    Add({"UTC", "2020-02-29 12:00", "FREQ=YEARLY", fYearly});
    // Sundays at 02:30 in Berlin: the spring-forward gap each March.
    {
      TOwnRule W{"Europe/Berlin", "2024-03-24 02:30", "FREQ=WEEKLY;BYDAY=SU", fWeekly};
      W.Weekdays = {7};
      Add(W);
    }
    // The last Sunday of October at 02:15 in Berlin: the hour that comes twice.
    {
      TOwnRule Y{"Europe/Berlin", "2024-10-27 02:15", "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", fYearly};
      Y.Months = {10};
      Y.Weekdays = {7};
      Y.Nth = -1;
      Add(Y);
    }
    // Every third day at 02:30 in Sydney, whose autumn hour comes in April.
    Add({"Australia/Sydney", "2024-04-04 02:30", "FREQ=DAILY;INTERVAL=3", fDaily, 3});
    // The 31st of every second month in Berlin (months without one are skipped).
    {
      TOwnRule M{"Europe/Berlin", "2024-01-31 10:00", "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=31", fMonthly, 2};
      M.MonthDays = {31};
      Add(M);
    }
    return V;
  }();
  return R;
}

// The C library's view of a zone (TZ set while it lives): the offset at a UTC moment, and
// RFC 5545's reading of a wall time on it.
class TLibcZone {
public:
  explicit TLibcZone(const char* Zone) {
    const char* Old = std::getenv("TZ");
    FHad = Old != nullptr;
    if (Old) FSaved = Old;
    setenv("TZ", Zone, 1);
    tzset();
  }
  ~TLibcZone() {
    if (FHad)
      setenv("TZ", FSaved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  int Offset(TMoment Utc) const {
    const std::time_t T = static_cast<std::time_t>((Utc - 25569 * MsPerDay) / 1000);
    std::tm Tm{};
    localtime_r(&T, &Tm);
    return static_cast<int>(Tm.tm_gmtoff);
  }
  TMoment ToUtc(TMoment L) const {
    const int Before = Offset(L - MsPerDay), After = Offset(L + MsPerDay);
    const TMoment B = L - Before * 1000LL, A = L - After * 1000LL;
    const bool BHolds = Offset(B) == Before, AHolds = Offset(A) == After;
    if (BHolds && AHolds) return std::min(A, B);
    return AHolds ? A : B;
  }

private:
  bool FHad = false;
  std::string FSaved;
};

inline std::vector<std::string> UtcOf(const char* Zone, const std::vector<std::string>& Locals) {
  const TLibcZone Z(Zone);
  std::vector<std::string> Out;
  for (const std::string& L : Locals) Out.push_back(Text(Z.ToUtc(At(L))));
  return Out;
}

// The occurrences (local wall times) up to End, day by day.
inline std::vector<std::string> WalkRule(const TOwnRule& R, TMoment End) {
  std::vector<std::string> Out;
  const TLibcZone Zone(R.Zone);
  const TMoment Start = At(R.Start);
  const std::int64_t Day0 = DayOf(Start);
  const TMoment TimeOfDay = Start - Day0 * MsPerDay;
  const TCivil C0 = CivilOf(Start);
  auto Weekday = [](std::int64_t Day) {  // 1 = Monday
    return static_cast<int>(((Day % 7) + 7 + 5) % 7) + 1;  // day 0 (1899-12-30) was a Saturday
  };
  auto In = [](const std::vector<int>& L, int V) {
    for (int X : L)
      if (X == V) return true;
    return false;
  };
  for (std::int64_t Day = Day0; Day * MsPerDay <= End; ++Day) {
    const TCivil C = CivilOf(Day * MsPerDay);
    const int Dim = DaysInAMonth(C.Year, C.Month);
    const int Wd = Weekday(Day);
    auto MonthDayOk = [&] {
      for (int D : R.MonthDays)
        if (D == C.Day || (D < 0 && Dim + D + 1 == C.Day)) return true;
      return false;
    };
    auto NthOk = [&] {
      if (!In(R.Weekdays, Wd)) return false;
      if (R.Nth == 0) return true;
      const int FromStart = (C.Day - 1) / 7 + 1, FromEnd = -((Dim - C.Day) / 7 + 1);
      return R.Nth == FromStart || R.Nth == FromEnd;
    };
    bool Match = false;
    switch (R.Freq) {
      case fDaily:
        Match = (Day - Day0) % R.Interval == 0 && (R.Months.empty() || In(R.Months, C.Month));
        break;
      case fWeekly: {
        auto WeekOf = [&](std::int64_t D) {
          const int Back = (Weekday(D) - R.WeekStart + 7) % 7;
          return (D - Back - Day0) >= 0 ? (D - Back - Day0) / 7 : (D - Back - Day0 - 6) / 7;
        };
        const std::int64_t Weeks = WeekOf(Day) - WeekOf(Day0);
        Match = Weeks % R.Interval == 0 && (R.Weekdays.empty() ? Wd == Weekday(Day0) : In(R.Weekdays, Wd));
        break;
      }
      case fMonthly: {
        const int Months = (C.Year - C0.Year) * 12 + (C.Month - C0.Month);
        if (Months % R.Interval != 0) break;
        if (!R.MonthDays.empty()) Match = MonthDayOk();
        else if (!R.Weekdays.empty()) Match = NthOk();
        else Match = C.Day == C0.Day;
        break;
      }
      case fYearly: {
        if ((C.Year - C0.Year) % R.Interval != 0) break;
        if (!(R.Months.empty() ? C.Month == C0.Month : In(R.Months, C.Month))) break;
        if (!R.MonthDays.empty()) Match = MonthDayOk();
        else if (!R.Weekdays.empty()) Match = NthOk();
        else Match = C.Day == C0.Day;
        break;
      }
    }
    if (!Match) continue;
    const TMoment L = Day * MsPerDay + TimeOfDay;
    if (R.Until && Zone.ToUtc(L) > At(R.Until)) break;
    Out.push_back(Text(L));
    if (R.Count && static_cast<int>(Out.size()) == R.Count) break;
  }
  return Out;
}

}  // namespace kirva::caltest
