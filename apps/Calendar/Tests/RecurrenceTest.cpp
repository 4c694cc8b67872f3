// Zones and series: wall times and instants across changes of daylight-saving time, the
// rules of RFC 5545 expanded in their zone, and the bounds on what one expansion may cost.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Calendar/Recurrence.h"
#include "apps/Calendar/Tests/CalendarTestSupport.h"

namespace kirva {
namespace {

using caltest::At;
using caltest::Text;

TEST(CalendarTimeTest, MomentsAndTheSuitesDatesAreOneCount) {
  const TDateTime D = EncodeDateTime(2024, 3, 31, 2, 30, 15, 250);
  const TMoment M = MomentOfDateTime(D);
  EXPECT_EQ(DateTimeOf(M), D);
  std::int64_t Day = 0;
  TTime Time = 0;
  SplitMoment(M, Day, Time);
  EXPECT_EQ(Day, Trunc(D));
  EXPECT_EQ(Time, EncodeTime(2, 30, 15, 250));
  EXPECT_EQ(MomentOf(Day, Time), M);
  EXPECT_EQ(IcalDateTime(M, true), "20240331T023015Z");
  EXPECT_EQ(IcalDate(Day), "20240331");
  // Before the suite's epoch too.
  EXPECT_EQ(Text(At("0001-01-01 00:00")), "0001-01-01 00:00");
  EXPECT_EQ(Text(At("1899-12-29 06:00")), "1899-12-29 06:00");
  EXPECT_EQ(DateTimeOf(At("1899-12-29 06:00")), -1.25);

  const struct {
    const char* Text;
    bool Ok, Utc, IsDate;
    const char* Back;
  } Cases[] = {
      {"19970902T090000Z", true, true, false, "1997-09-02 09:00"},
      {"19970902T090000", true, false, false, "1997-09-02 09:00"},
      {"19970902", true, false, true, "1997-09-02 00:00"},
      {"19970230", false, false, false, ""},
      {"19970902T250000", false, false, false, ""},
      {"19970902T0900", false, false, false, ""},
      {"19970902T090000X", false, false, false, ""},
      {"1997-09-02", false, false, false, ""},
      {"", false, false, false, ""},
  };
  for (const auto& C : Cases) {
    TMoment Got = 0;
    bool Utc = false, IsDate = false;
    ASSERT_EQ(ParseIcalMoment(C.Text, Got, Utc, IsDate), C.Ok) << C.Text;
    if (!C.Ok) continue;
    EXPECT_EQ(Utc, C.Utc) << C.Text;
    EXPECT_EQ(IsDate, C.IsDate) << C.Text;
    EXPECT_EQ(Text(Got), C.Back) << C.Text;
  }
}

TEST(CalendarTimeTest, WallTimesOfAChangeDayResolveAsRfc5545Says) {
  const struct {
    const char* Zone;
    const char* Local;
    const char* Utc;
  } Cases[] = {
      {"America/New_York", "1997-09-02 09:00", "1997-09-02 13:00"},
      {"America/New_York", "1997-10-28 09:00", "1997-10-28 14:00"},
      // Twice on the autumn day: the first, still daylight time.
      {"America/New_York", "1997-10-26 01:30", "1997-10-26 05:30"},
      {"Europe/Berlin", "2024-10-27 02:00", "2024-10-27 00:00"},
      {"Europe/Berlin", "2024-10-27 02:59", "2024-10-27 00:59"},
      {"Europe/Berlin", "2024-10-27 03:00", "2024-10-27 02:00"},
      // In the spring gap: at the offset before it, so an hour later on the clock.
      {"Europe/Berlin", "2024-03-31 02:30", "2024-03-31 01:30"},
      {"Europe/Berlin", "2024-03-31 02:00", "2024-03-31 01:00"},
      {"Europe/Berlin", "2024-03-31 01:59", "2024-03-31 00:59"},
      {"Europe/Berlin", "2024-03-31 03:00", "2024-03-31 01:00"},
      {"Asia/Kolkata", "2024-01-01 05:30", "2024-01-01 00:00"},
      // Half an hour of daylight saving.
      {"Australia/Lord_Howe", "2024-04-07 01:45", "2024-04-06 14:45"},
      {"UTC", "2024-03-31 02:30", "2024-03-31 02:30"},
  };
  for (const auto& C : Cases) {
    const TTimeZone* Z = TTimeZone::Find(C.Zone);
    ASSERT_NE(Z, nullptr) << C.Zone;
    EXPECT_EQ(Text(Z->ToUtc(At(C.Local))), C.Utc) << C.Zone << " " << C.Local;
    // Every instant reads back as the wall time it resolved to, or the one after the gap.
    const TMoment Back = Z->ToLocal(At(C.Utc));
    EXPECT_EQ(Z->ToUtc(Back), At(C.Utc)) << C.Zone << " " << C.Local;
  }
  EXPECT_EQ(Text(TTimeZone::Find("Europe/Berlin")->ToLocal(At("2024-03-31 01:30"))), "2024-03-31 03:30");
}

TEST(CalendarTimeTest, OnlyNamesOfTheZoneDatabaseAreZones) {
  for (const char* Name : {"Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5", "UTC"})
    EXPECT_NE(TTimeZone::Find(Name), nullptr) << Name;
  for (const char* Name : {"", "Nowhere/City", "../../../etc/passwd", "/etc/localtime",
                           "Europe/../Europe/Berlin", "Europe//Berlin", "Europe/Berlin ",
                           "Europe/Berlin\n", "Eur\xC3\xB6pe/Berlin"})
    EXPECT_EQ(TTimeZone::Find(Name), nullptr) << Name;

  const char* Old = std::getenv("TZ");
  const std::string Saved = Old ? Old : "";
  setenv("TZ", "Asia/Tokyo", 1);
  EXPECT_EQ(TTimeZone::SystemZoneName(), "Asia/Tokyo");
  setenv("TZ", ":/usr/share/zoneinfo/America/Chicago", 1);
  EXPECT_EQ(TTimeZone::SystemZoneName(), "America/Chicago");
  if (Old)
    setenv("TZ", Saved.c_str(), 1);
  else
    unsetenv("TZ");
}

// ---- the rules ------------------------------------------------------------------------------

TSeries Series(const char* Zone, const char* LocalStart, int Minutes, const char* Rule) {
  TSeries S;
  S.Zone = TTimeZone::Find(Zone);
  S.Start = S.Zone->ToUtc(At(LocalStart));
  S.End = S.Start + Minutes * MsPerMinute;
  S.RRule = Rule;
  return S;
}

// The facts of RFC 5545's examples as an independent expander gives them (the shared
// examples), in the series' zone and in UTC.
TEST(RecurrenceTest, TheSharedExamplesExpandInTheirZone) {
  for (const caltest::TExample& E : caltest::SharedExamples()) {
    const TSeries S = Series(E.Zone, E.Start, 60, E.Rule);
    EXPECT_EQ(SeriesProblem(S), "") << E.Rule;
    const auto Got = ExpandSeries(S, At("1990-01-01 00:00"), At("2030-01-01 00:00"));
    ASSERT_EQ(Got.size(), E.Local.size()) << E.Rule;
    for (std::size_t I = 0; I < Got.size(); ++I) {
      EXPECT_EQ(Text(S.Zone->ToLocal(Got[I].Start)), E.Local[I]) << E.Rule << " #" << I;
      EXPECT_EQ(Text(Got[I].Start), E.Utc[I]) << E.Rule << " #" << I;
      EXPECT_EQ(Got[I].End - Got[I].Start, MsPerHour);
      EXPECT_EQ(Got[I].RecurrenceID, IcalDateTime(Got[I].Start, true));
    }
  }
}

// Rules of the kinds RFC 5545's examples show, against the test's own expander (a day by
// day walk over the calendar with the zone taken from the C library), in a window that
// starts well after the series: the expansion that jumps there finds what the walk finds.
TEST(RecurrenceTest, RulesAgreeWithAnIndependentWalkInAnyWindow) {
  std::mt19937 Random(7);
  for (const caltest::TOwnRule& R : caltest::OwnRules()) {
    const TSeries S = Series(R.Zone, R.Start, 45, R.Rule.c_str());
    ASSERT_EQ(SeriesProblem(S), "") << R.Rule;
    const std::vector<std::string> All = caltest::WalkRule(R, At("2051-01-01 00:00"));
    for (int Trial = 0; Trial < 6; ++Trial) {
      const TMoment From = At(R.Start) - MsPerDay +
                           (Trial == 0 ? 0 : static_cast<TMoment>(Random() % (25 * 365)) * MsPerDay);
      const TMoment To = From + static_cast<TMoment>(1 + Random() % 90) * MsPerDay;
      std::vector<std::string> Want;
      for (const std::string& U : caltest::UtcOf(R.Zone, All)) {
        const TMoment M = At(U);
        if (M + 45 * MsPerMinute > From && M < To) Want.push_back(U);
      }
      std::vector<std::string> Got;
      for (const TOccurrence& O : ExpandSeries(S, From, To)) Got.push_back(Text(O.Start));
      EXPECT_EQ(Got, Want) << R.Zone << " " << R.Start << " " << R.Rule << " in " << Text(From)
                           << " .. " << Text(To);
    }
  }
}

TEST(RecurrenceTest, ExceptionsAndAddedDatesChangeTheSet) {
  TSeries S = Series("Europe/Berlin", "2024-03-29 02:30", 30, "FREQ=DAILY;COUNT=4");
  // The third is dropped by its instant, an added one comes in, a duplicate stays one.
  S.ExDates = "20240331T013000Z";
  S.RDates = "20240405T080000Z,20240329T013000Z";
  std::vector<std::string> Got;
  for (const TOccurrence& O : ExpandSeries(S, At("2024-01-01 00:00"), At("2025-01-01 00:00")))
    Got.push_back(Text(O.Start));
  EXPECT_EQ(Got, (std::vector<std::string>{"2024-03-29 01:30", "2024-03-30 01:30", "2024-04-01 00:30",
                                           "2024-04-05 08:00"}));

  // Without a rule the start is the first of the dates.
  TSeries Dates = S;
  Dates.RRule.clear();
  Dates.ExDates.clear();
  EXPECT_EQ(ExpandSeries(Dates, At("2024-01-01 00:00"), At("2025-01-01 00:00")).size(), 2u);

  // Whole days, floating.
  TSeries Days;
  Days.AllDay = true;
  Days.Start = At("2024-12-24 00:00");
  Days.End = Days.Start + 2 * MsPerDay;
  Days.RRule = "FREQ=YEARLY;UNTIL=20271224";
  Days.ExDates = "20251224";
  Got.clear();
  for (const TOccurrence& O : ExpandSeries(Days, At("2020-01-01 00:00"), At("2030-01-01 00:00")))
    Got.push_back(O.RecurrenceID + " " + Text(O.End));
  EXPECT_EQ(Got, (std::vector<std::string>{"20241224 2024-12-26 00:00", "20261224 2026-12-26 00:00",
                                           "20271224 2027-12-26 00:00"}));
  // The second day of an occurrence is in a window of that day alone.
  EXPECT_EQ(ExpandSeries(Days, At("2026-12-25 00:00"), At("2026-12-26 00:00")).size(), 1u);
  EXPECT_TRUE(ExpandSeries(Days, At("2026-12-26 00:00"), At("2026-12-27 00:00")).empty());
}

TEST(RecurrenceTest, SeriesThatCannotBeFollowedSayWhy) {
  const struct {
    const char* Rule;
    const char* RDates;
    const char* Problem;
  } Cases[] = {
      {"FREQ=SOMETIMES", "", "its RRULE \"FREQ=SOMETIMES\" cannot be read"},
      {"FREQ=DAILY;INTERVAL=0", "", "cannot be read"},
      {"FREQ=DAILY;COUNT=3;UNTIL=20250101T000000Z", "", "cannot be read"},
      {"", "20240101T000000Z,tomorrow", "one of its RDATE values cannot be read"},
  };
  for (const auto& C : Cases) {
    TSeries S = Series("UTC", "2024-01-01 09:00", 30, C.Rule);
    S.RDates = C.RDates;
    EXPECT_NE(SeriesProblem(S).find(C.Problem), std::string::npos) << C.Rule << ": " << SeriesProblem(S);
  }
}

// A rule may ask for a billion occurrences, one a second, or for days that never come:
// one expansion still does a bounded amount of work and says when it stopped short.
TEST(RecurrenceTest, HugeAndImpossibleRulesCostABoundedAmount) {
  const struct {
    const char* Rule;
    const char* From;
    const char* To;
    bool Truncated;
  } Cases[] = {
      {"FREQ=SECONDLY;COUNT=1000000000", "2024-01-01 00:00", "2024-01-02 00:00", true},
      {"FREQ=SECONDLY;COUNT=1000000000", "2030-01-01 00:00", "2030-01-02 00:00", true},
      {"FREQ=SECONDLY", "2030-01-01 00:00", "2030-01-01 00:10", false},
      {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "2030-01-01 00:00", "2030-03-01 00:00", true},
      {"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "2024-01-01 00:00", "2099-01-01 00:00", true},
      {"FREQ=HOURLY;COUNT=500000000;BYMONTH=2;BYMONTHDAY=30", "2024-01-01 00:00", "2099-01-01 00:00", true},
      {"FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;"
       "BYMINUTE=0,5,10,15,20,25,30,35,40,45,50,55;BYSECOND=0,10,20,30,40,50",
       "2024-06-01 00:00", "2024-06-08 00:00", true},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "2024-01-01 00:00", "9999-01-01 00:00", false},
  };
  for (const auto& C : Cases) {
    TSeries S = Series("Europe/Berlin", "2024-01-01 00:00", 1, C.Rule);
    S.End = S.Start;
    bool Truncated = false;
    const auto Began = std::chrono::steady_clock::now();
    const auto Got = ExpandSeries(S, At(C.From), At(C.To), {}, &Truncated);
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Began);
    EXPECT_LE(static_cast<int>(Got.size()), TRecurrenceLimits{}.MaxOccurrences) << C.Rule;
    EXPECT_EQ(Truncated, C.Truncated) << C.Rule << " in " << C.From;
    // Not a timing test: a generous bound that an unbounded expansion would pass by hours.
    EXPECT_LT(Ms.count(), 20000) << C.Rule;
  }
  // Ten minutes of a rule by the second: each second once.
  TSeries S = Series("UTC", "2024-01-01 00:00", 0, "FREQ=SECONDLY");
  EXPECT_EQ(ExpandSeries(S, At("2030-01-01 00:00"), At("2030-01-01 00:10")).size(), 600u);
}

TEST(RecurrenceTest, ASeriesEndsWhereItsRuleEndsOrNever) {
  const struct {
    const char* Rule;
    const char* RDates;
    const char* End;  // of the last occurrence; empty: no end
  } Cases[] = {
      {"FREQ=DAILY;COUNT=3", "", "2024-01-03 10:00"},
      {"FREQ=WEEKLY;UNTIL=20240131T235959Z", "", "2024-02-02 00:59"},  // with a day's margin
      {"FREQ=DAILY;COUNT=2", "20250601T090000Z", "2025-06-01 10:00"},
      {"", "20240105T090000Z", "2024-01-05 10:00"},
      {"FREQ=DAILY", "", ""},
      {"FREQ=SECONDLY;COUNT=1000000000", "", ""},
  };
  for (const auto& C : Cases) {
    TSeries S = Series("UTC", "2024-01-01 09:00", 60, C.Rule);
    S.RDates = C.RDates;
    const TMoment End = SeriesEnd(S);
    EXPECT_EQ(End == INT64_MAX ? std::string() : Text(End), C.End) << C.Rule;
  }
}

}  // namespace
}  // namespace kirva
