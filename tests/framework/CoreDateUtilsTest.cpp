/*
 * Pins down date arithmetic in which a date-time is a double: the whole part counts days from 30
 * December 1899 and the absolute fraction is the time of day. The tests build up from encoding and
 * decoding single days, through weekdays, rejected input and values before the epoch, to the
 * current time and text formatting. Many results are compared exactly, which works because whole
 * days and fractions such as 0.25 have exact binary forms. Two tests change shared state: the
 * headless clock, which is put back at the end, and the global format settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Framework/DateUtils.h"
#include "Framework/Headless/HeadlessClock.h"
#include "DefaultSettingsTest.h"

using namespace kirva;

namespace {

// Calls that pass no settings of their own expect texts such as "1/5/2026 9:05:07 AM", so they
// hold only while the global format settings have that form.
class DateUtilsTest : public TDefaultSettingsTest {};

struct TYmd {
  int Y, M, D;
};

TYmd Ymd(TDateTime V) {
  TYmd R{};
  DecodeDate(V, R.Y, R.M, R.D);
  return R;
}

}  // namespace

TEST_F(DateUtilsTest, KnownDatesEncodeToTheirDayNumbers) {
  // The values around 1900 pin the missing leap day: 1 January is 2, 31 days later 1 February is
  // 33, and 28 days later 1 March is 61. The 1600 row shows the Gregorian leap rule applied to
  // early years as well.
  struct Case {
    int Y, M, D;
    double Expected;
  } Cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},     {1900, 1, 1, 2},
      {1899, 12, 29, -1},    {1900, 3, 1, 61},      {2000, 1, 1, 36526},
      {2026, 1, 5, 46027},   {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
      {2024, 2, 29, 45351},  {1600, 2, 29, -109512},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Y << "-" << C.M << "-" << C.D);
    EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Expected);
    // Decoding starts from the expected number, not from the encoder's result, so an encoder error
    // cannot hide a decoder error.
    TYmd Back = Ymd(C.Expected);
    EXPECT_EQ(Back.Y, C.Y);
    EXPECT_EQ(Back.M, C.M);
    EXPECT_EQ(Back.D, C.D);
  }
}

// Every day from 0001-01-01 to 9999-12-31: consecutive day numbers, decoding back to the
// same date, and the weekday stepping by one.
TEST_F(DateUtilsTest, EveryDayOfEveryYearRoundTrips) {
  // Starting one below the first day lets that day pass the same "previous plus one" check as the
  // others. The weekday starts at 1 for the same reason: 1 % 7 + 1 gives 2, Monday, and after a
  // Saturday 7 % 7 + 1 wraps to 1.
  double Prev = EncodeDate(1, 1, 1) - 1;
  int PrevDow = 1;  // 0001-01-01 was a Monday
  int Failures = 0;
  // The failure limit is tested once per year, so a year that reaches it is still finished before
  // the loops stop.
  for (int Y = 1; Y <= 9999 && Failures < 5; ++Y)
    for (int M = 1; M <= 12; ++M)
      for (int D = 1; D <= DaysInAMonth(Y, M); ++D) {
        double V = EncodeDate(Y, M, D);
        TYmd Back = Ymd(V);
        int Dow = DayOfWeek(V);
        if (V != Prev + 1 || Back.Y != Y || Back.M != M || Back.D != D ||
            Dow != PrevDow % 7 + 1) {
          ADD_FAILURE() << Y << "-" << M << "-" << D << " encodes to " << V << " (previous "
                        << Prev << "), decodes to " << Back.Y << "-" << Back.M << "-"
                        << Back.D << ", weekday " << Dow;
          ++Failures;
        }
        // Carrying on from the actual value keeps one wrong day from failing all the days after
        // it.
        Prev = V;
        PrevDow = Dow;
      }
  // The loop checks steps, which a constant shift in both directions would pass; this fixes the
  // absolute number, and it also fails if the loops stopped early.
  EXPECT_EQ(Prev, 2958465);
}

TEST_F(DateUtilsTest, LeapYearsFollowTheGregorianRules) {
  // Century years are leap only when divisible by 400, so 1900 and 2100 are not while 1600 and
  // 2000 are.
  struct Case {
    int Year;
    bool Leap;
  } Cases[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false},
               {2100, false}, {1600, true}, {4, true},    {1, false}};
  for (const Case& C : Cases) {
    EXPECT_EQ(IsLeapYear(C.Year), C.Leap) << C.Year;
    EXPECT_EQ(DaysInAMonth(C.Year, 2), C.Leap ? 29 : 28) << C.Year;
  }
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 12), 31);
  // A month out of range has no days, so a loop over its days does not run at all.
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST_F(DateUtilsTest, DayOfWeekOfKnownDates) {
  // The fractional rows show that the time does not move the weekday. For -1.75 the whole part is
  // -1, a Friday, so the result is 6; rounding down to -2 would give Thursday, 5.
  struct Case {
    double Value;
    int Dow;  // 1 = Sunday
  } Cases[] = {
      {EncodeDate(1899, 12, 30), 7}, {EncodeDate(1899, 12, 29), 6},
      {EncodeDate(1900, 1, 1), 2},   {EncodeDate(1969, 7, 20), 1},
      {EncodeDate(2000, 1, 1), 7},   {EncodeDate(2024, 2, 29), 5},
      {EncodeDate(2026, 1, 5), 2},   {EncodeDate(1, 1, 1), 2},
      {EncodeDate(9999, 12, 31), 6}, {EncodeDate(1815, 6, 18), 1},
      {46027.99, 2},                 {-1.75, 6},
  };
  for (const Case& C : Cases) EXPECT_EQ(DayOfWeek(C.Value), C.Dow) << C.Value;
}

TEST_F(DateUtilsTest, InvalidEncodingsRaiseConvertErrors) {
  const int BadDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1},   {10000, 1, 1},
                             {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0}, {2024, 4, 31},
                             {-5, 1, 1},    {2024, 1, 32}};
  for (auto& D : BadDates) {
    SCOPED_TRACE(testing::Message() << D[0] << "-" << D[1] << "-" << D[2]);
    try {
      EncodeDate(D[0], D[1], D[2]);
      // Reached only when the call returns normally; an exception of another type passes the
      // handler and fails the test by itself.
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_STREQ(E.what(), "Invalid argument to date encode");
    }
    // An arbitrary marker, so that a write to the output on failure shows up below.
    TDateTime V = 123;
    EXPECT_FALSE(TryEncodeDate(D[0], D[1], D[2], V));
    EXPECT_EQ(V, 123) << "a failed encoding leaves the value alone";
  }
  const int BadTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},
                             {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
  for (auto& T : BadTimes) {
    SCOPED_TRACE(testing::Message() << T[0] << ":" << T[1] << ":" << T[2] << "." << T[3]);
    try {
      EncodeTime(T[0], T[1], T[2], T[3]);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to time encode");
    }
  }
  // Either half can be at fault: first an impossible date with a valid time, then a valid date
  // with hour 25.
  EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeDateTime(2023, 2, 28, 25, 0, 0, 0), EConvertError);
}

TEST_F(DateUtilsTest, TimesEncodeAsFractionsAndDecodeToTheMillisecond) {
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // One minute is 1/1440 of a day, which has no exact binary form, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(EncodeTime(0, 1, 0, 0), OneMinute);
  int H, M, S, Ms;
  // Each probe is a millisecond of the day; 45296789, for example, splits into 12:34:56.789.
  for (int Probe : {0, 1, 999, 59999, 3600000 - 1, 45296789, 86399999}) {
    int PH = Probe / 3600000, PM = Probe / 60000 % 60, PS = Probe / 1000 % 60, PMs = Probe % 1000;
    // Adding the day number costs the fraction some low bits, so decoding has to round to the
    // nearest millisecond rather than cut off.
    DecodeTime(46027 + EncodeTime(PH, PM, PS, PMs), H, M, S, Ms);
    EXPECT_EQ(H * 3600000 + M * 60000 + S * 1000 + Ms, Probe);
  }
  // Values a hair below midnight read as the next day's midnight, not as 23:59:59.1000.
  int Y, Mo, D;
  // The value is about 0.009 ms short of midnight, so rounding must carry through all the time
  // fields into the date, from 5 to 6 January.
  DecodeDateTime(46027.9999999999, Y, Mo, D, H, M, S, Ms);
  EXPECT_EQ((std::vector<int>{Y, Mo, D, H, M, S, Ms}), (std::vector<int>{2026, 1, 6, 0, 0, 0, 0}));
  // Sums of minutes land on whole minutes.
  double Sum = 46027;
  // Each addition may round, so the sum can drift slightly from 01:30, which is exactly 0.0625 of
  // a day.
  for (int I = 0; I < 90; ++I) Sum += OneMinute;
  DecodeTime(Sum, H, M, S, Ms);
  EXPECT_EQ((std::vector<int>{H, M, S, Ms}), (std::vector<int>{1, 30, 0, 0}));
  EXPECT_EQ(RoundToMSec(Sum), 46027 + EncodeTime(1, 30, 0, 0));
}

// Before the epoch the whole part counts days back and the fraction is still the time of
// day: -1.25 is 29 December 1899, 06:00; -0.75 is 30 December 1899, 18:00.
TEST_F(DateUtilsTest, NegativeDatesKeepTheTimeOfDayInTheAbsoluteFraction) {
  struct Case {
    double Value;
    int Y, M, D, H, N;
  } Cases[] = {
      {-1.25, 1899, 12, 29, 6, 0},   {-0.75, 1899, 12, 30, 18, 0},
      {-2.5, 1899, 12, 28, 12, 0},   {-1.0, 1899, 12, 29, 0, 0},
      {0.25, 1899, 12, 30, 6, 0},    {-36522.5, 1800, 1, 1, 12, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    int Y, M, D, H, N, S, Ms;
    DecodeDateTime(C.Value, Y, M, D, H, N, S, Ms);
    EXPECT_EQ((std::vector<int>{Y, M, D, H, N}), (std::vector<int>{C.Y, C.M, C.D, C.H, C.N}));
  }
  // On negative days the time is subtracted from the day number: -1 - 0.25 is -1.25, not -0.75.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
  EXPECT_EQ(EncodeDateTime(1800, 1, 1, 12, 0, 0, 0), -36522.5);

  // Trunc cuts toward zero and Frac keeps the sign, so the two add up to the value again; TimeOf
  // drops the sign to give the time of day.
  EXPECT_EQ(Trunc(-1.25), -1);
  EXPECT_EQ(Frac(-1.25), -0.25);
  EXPECT_EQ(Frac(2.75), 0.75);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(DateOf(46027.375), 46027);
  EXPECT_EQ(TimeOf(46027.375), 0.375);
}

TEST_F(DateUtilsTest, ValuesThatAreNoDateDecodeAsTheZeroDate) {
  // The first four do not fit an int day number, and converting such a double directly would be
  // undefined in C++, so the range has to be tested first. Year 1 begins at -693593, which puts
  // -700000 outside too.
  for (double V : {std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), 1e300, -1e300,
                   -700000.0 /* before year 1 */}) {
    SCOPED_TRACE(V);
    TYmd R = Ymd(V);
    EXPECT_EQ(R.Y, 0);
    EXPECT_EQ(R.M, 0);
    EXPECT_EQ(R.D, 0);
    EXPECT_NO_THROW(FormatDateTime("dddd mmmm yyyy c", V));
  }
}

TEST_F(DateUtilsTest, NowDateAndTimeComeFromTheApplicationClock) {
  THeadlessClock& Clock = HeadlessClock();
  // The clock is shared with other tests, so its time is kept here and restored in the last line.
  const TDateTime Saved = Clock.Now();
  Clock.SetNow(EncodeDateTime(2024, 2, 29, 23, 30, 0, 0));
  EXPECT_EQ(Date(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(RoundToMSec(Time()), EncodeTime(23, 30, 0, 0));
  EXPECT_EQ(Date() + Time(), Now());
  // 23:30 plus 45 minutes passes midnight, and since 29 February is the last day of the month the
  // date becomes 1 March.
  Clock.Advance(45 * 60 * 1000);
  EXPECT_EQ(Date(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(RoundToMSec(Time()), EncodeTime(0, 15, 0, 0));
  EXPECT_EQ(Now(), Clock.Now());
  Clock.SetNow(Saved);
}

// ---- FormatDateTime ------------------------------------------------------------------------

TEST_F(DateUtilsTest, FormatDateTimePatterns) {
  // Single-digit fields make padding visible, as in "h hh" giving "9 09". The afternoon value
  // separates 15 from 3 on the two kinds of clock, and midnight and noon cover the hours that both
  // read 12 with a marker.
  const TDateTime Morning = EncodeDateTime(2026, 1, 5, 9, 5, 7, 42);  // a Monday
  const TDateTime Afternoon = EncodeDateTime(2026, 11, 28, 15, 30, 0, 0);
  const TDateTime Midnight = EncodeDate(2026, 1, 5);
  const TDateTime Noon = EncodeDateTime(2026, 1, 5, 12, 0, 0, 0);
  // A date field between h and m ends the minute reading: "hh:nn dd/mm" gives "09:05 05/01", with
  // mm as the month. Doubled quotes are two quoted runs side by side, so 'it''s' gives its, and an
  // unclosed quote runs to the end of the pattern. The pattern "c" leaves out a time of exactly
  // midnight.
  struct Case {
    const char* Pattern;
    TDateTime Value;
    const char* Expected;
  } Cases[] = {
      {"c", Morning, "1/5/2026 9:05:07 AM"},
      {"c", Midnight, "1/5/2026"},
      {"d dd ddd dddd", Morning, "5 05 Mon Monday"},
      {"ddddd", Morning, "1/5/2026"},
      {"dddddd", Morning, "Monday, January 5, 2026"},
      {"m mm mmm mmmm", Morning, "1 01 Jan January"},
      {"m mm mmm mmmm", Afternoon, "11 11 Nov November"},
      {"yy yyyy y", Morning, "26 2026 26"},
      {"h hh n nn s ss", Morning, "9 09 5 05 7 07"},
      {"z zzz", Morning, "42 042"},
      {"hh:nn:ss.zzz", Morning, "09:05:07.042"},
      {"t", Morning, "9:05 AM"},
      {"tt", Morning, "9:05:07 AM"},
      {"t", Afternoon, "3:30 PM"},
      // m after h or hh (only separators or quoted text between) means minutes
      {"h:m", Morning, "9:5"},
      {"hh:mm", Morning, "09:05"},
      {"h mm", Morning, "9 05"},
      {"h 'x' m", Morning, "9 x 5"},
      {"hh:nn dd/mm", Morning, "09:05 05/01"},
      {"mm", Morning, "01"},
      {"d mmm h:mm", Afternoon, "28 Nov 15:30"},
      // am/pm forms: the case of the pattern, a 12-hour clock wherever the marker stands
      {"h:nn am/pm", Morning, "9:05 am"},
      {"h:nn AM/PM", Afternoon, "3:30 PM"},
      {"h:nn Am/pM", Afternoon, "3:30 pM"},
      {"h:nna/p", Morning, "9:05a"},
      {"h:nna/p", Afternoon, "3:30p"},
      {"h:nnA/P", Afternoon, "3:30P"},
      {"hh:nn ampm", Afternoon, "03:30 PM"},
      {"am/pm h", Afternoon, "pm 3"},
      {"h:nna/p", Midnight, "12:00a"},
      {"h:nna/p", Noon, "12:00p"},
      {"ha/p", Noon + OneHour, "1p"},
      {"h:nn", Afternoon, "15:30"},
      {"h:nn", Midnight, "0:00"},
      {"'h:nn' a/p", Afternoon, "h:nn p"},  // quoted text is no marker and no field
      // literals and anything else
      {"'Week of' d", Morning, "Week of 5"},
      {"\"dd\" dd", Morning, "dd 05"},
      {"'it''s'", Morning, "its"},
      {"'open", Morning, "open"},
      {"[d] (h)", Morning, "[5] (9)"},
      {"a", Morning, "a"},
      {"", Morning, ""},
      // the epoch, negative dates, leap days
      {"yyyy-mm-dd hh:nn dddd", 0, "1899-12-30 00:00 Saturday"},
      {"yyyy-mm-dd hh:nn dddd", -1.25, "1899-12-29 06:00 Friday"},
      {"yyyy-mm-dd hh:nn", -0.75, "1899-12-30 18:00"},
      {"dddd d mmmm yyyy", EncodeDate(2024, 2, 29), "Thursday 29 February 2024"},
      {"dddd d mmmm yyyy", EncodeDate(2000, 2, 29), "Tuesday 29 February 2000"},
      {"dddd d mmmm yyyy", EncodeDate(1900, 3, 1), "Thursday 1 March 1900"},
      {"yyyy/mm/dd", EncodeDate(1, 1, 1), "0001/01/01"},
      {"yy", EncodeDate(2009, 6, 1), "09"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(FormatDateTime(C.Pattern, C.Value), C.Expected)
        << "pattern \"" << C.Pattern << "\", value " << C.Value;
}

TEST_F(DateUtilsTest, SeparatorsNamesAndNestedFormatsComeFromTheSettings) {
  TFormatSettings S;
  S.DateSeparator = '.';
  S.TimeSeparator = '.';
  S.ShortDateFormat = "dd/mm/yyyy";
  S.LongDateFormat = "dddd, d. mmmm yyyy";
  S.ShortTimeFormat = "hh:nn";
  S.LongTimeFormat = "hh:nn:ss";
  S.TimeAMString = "vorm.";
  S.TimePMString = "nachm.";
  // Both name lists count from 0: index 1 is Monday, one less than its weekday number 2, and index
  // 0 is January.
  S.LongDayNames[1] = "Montag";
  S.LongMonthNames[0] = "Januar";
  const TDateTime V = EncodeDateTime(2026, 1, 5, 9, 5, 7, 0);
  // The slash and colon in a pattern are placeholders for the separators in the settings, here
  // both a dot.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", V, S), "05.01.2026 09.05");
  EXPECT_EQ(FormatDateTime("ddddd t", V, S), "05.01.2026 09.05");
  EXPECT_EQ(FormatDateTime("dddddd", V, S), "Montag, 5. Januar 2026");
  EXPECT_EQ(FormatDateTime("c", V, S), "05.01.2026 09.05.07");
  EXPECT_EQ(FormatDateTime("h ampm", V, S), "9 vorm.");
  // Half a day later is 21:05, which the marker turns into 9 on the 12-hour clock.
  EXPECT_EQ(FormatDateTime("h ampm", V + 0.5, S), "9 nachm.");
  S.DateSeparator = '\0';
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", V, S), "20260105") << "no separator at all";

  // The global settings are what the short forms use, and replacing them takes effect.
  SetFormatSettings(S);
  EXPECT_EQ(DateToStr(V), "05012026");
  EXPECT_EQ(TimeToStr(V), "09.05.07");
  EXPECT_EQ(DateTimeToStr(V), "05012026 09.05.07");
  // With the time removed, the combined form shows the date alone.
  EXPECT_EQ(DateTimeToStr(DateOf(V)), "05012026");
  // The accessor hands out the live settings, so a change in place affects the next call.
  FormatSettings().DateSeparator = '-';
  EXPECT_EQ(DateToStr(V), "05-01-2026");
}

TEST_F(DateUtilsTest, SelfReferringSettingsPatternsDoNotRecurse) {
  TFormatSettings S;
  S.ShortDateFormat = "ddddd|d";
  S.LongDateFormat = "dddddd";
  S.ShortTimeFormat = "t";
  // The inner ddddd yields nothing while the rest of the pattern still works, leaving the bar and
  // the day.
  EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2026, 1, 5), S), "|5");
  // Both fields expand to themselves and so to nothing; only the space between them remains.
  EXPECT_EQ(FormatDateTime("dddddd t", EncodeDate(2026, 1, 5), S), " ");
}
