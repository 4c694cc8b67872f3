/*
 * Converts calendar and clock fields to a fractional day count and back. Encoding checks ranges
 * first, in Try functions that return false on bad input and wrappers that throw instead. Decoding
 * goes through Split, which rounds to whole milliseconds before date, time or weekday is read, so
 * they agree on the day. DateOf and TimeOf truncate without that rounding: 0.999999999 stays on
 * day 0 there but decodes as day 1.
 */
#include "Framework/DateUtils.h"

#include <cmath>

#include "Framework/Backend.h"

namespace kirva {

namespace {
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr std::int64_t DateDelta = 693594;
const int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                              {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInAMonth(int Year, int Month) {
  if (Month < 1 || Month > 12) return 0;
  return MonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

// Value is left untouched when the result is false.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInAMonth(Year, Month))
    return false;
  std::int64_t Days = Day;
  for (int M = 1; M < Month; ++M) Days += DaysInAMonth(Year, M);
  std::int64_t Y = Year - 1;
  // Adds the whole years before this one with their leap days. For 1 January 1900, Y is 1899:
  // 693135 + 474 - 18 + 4, plus Day 1, is 693596, and subtracting DateDelta leaves 2.
  Days += Y * 365 + Y / 4 - Y / 100 + Y / 400;
  Value = static_cast<double>(Days - DateDelta);
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
      MSec > 999)
    return false;
  // The range checks keep this below 1, so adding a time cannot move the date.
  Value = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime V;
  if (!TryEncodeDate(Year, Month, Day, V)) throw EConvertError("Invalid argument to date encode");
  return V;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime V;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, V))
    throw EConvertError("Invalid argument to time encode");
  return V;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
  TDateTime D = EncodeDate(Year, Month, Day), T = EncodeTime(Hour, Min, Sec, MSec);
  // Before the epoch the time is subtracted: day -1 at 06:00 is -1.25, while adding would give
  // -0.75, which decodes as day 0 at 18:00.
  return D >= 0 ? D + T : D - T;
}

namespace {
// The value as whole milliseconds of its day and its day number, rounding to the nearest
// millisecond so that 0.999999999 of a day reads as the next day's midnight.
void Split(TDateTime Value, std::int64_t& Day, std::int64_t& MSec) {
  // Not a date at all: decodes as the zero date (year, month and day 0) at midnight rather
  // than as whatever an out-of-range conversion happens to give.
  if (!std::isfinite(Value) || std::fabs(Value) > 1e9) {
    // DecodeDate adds DateDelta back, gets 0 and takes its zero-date branch.
    Day = -DateDelta;
    MSec = 0;
    return;
  }
  double Whole = std::trunc(Value);
  double F = std::fabs(Value - Whole);
  MSec = static_cast<std::int64_t>(std::llround(F * MSecsPerDay));
  Day = static_cast<std::int64_t>(Whole);
  if (MSec >= static_cast<std::int64_t>(MSecsPerDay)) {
    MSec -= static_cast<std::int64_t>(MSecsPerDay);
    Day += Value < 0 ? -1 : 1;
  }
}
}  // namespace

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  std::int64_t D, Ms;
  Split(Value, D, Ms);
  std::int64_t T = D + DateDelta;  // days since 0001-01-01, day 1 being that date
  if (T <= 0) {
    Year = Month = Day = 0;
    return;
  }
  // Zero-based from here, so that the divisions below count completed cycles.
  --T;
  std::int64_t Y = 1;
  std::int64_t N400 = T / 146097; T %= 146097; Y += N400 * 400;
  // The last day of a 400-year cycle, T = 146096, divides to 4 although it belongs to the fourth
  // century, hence the cap at 3.
  std::int64_t N100 = T / 36524; if (N100 == 4) N100 = 3; T -= N100 * 36524; Y += N100 * 100;
  std::int64_t N4 = T / 1461; T %= 1461; Y += N4 * 4;
  // Same cap for 31 December of a leap year: 1460 / 365 is 4.
  std::int64_t N1 = T / 365; if (N1 == 4) N1 = 3; T -= N1 * 365; Y += N1;
  Year = static_cast<int>(Y);
  int M = 1;
  // T is less than the year's length, so this ends by December; month 13 would have 0 days and
  // loop forever.
  while (T >= DaysInAMonth(Year, M)) {
    T -= DaysInAMonth(Year, M);
    ++M;
  }
  Month = M;
  Day = static_cast<int>(T) + 1;
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
  std::int64_t D, Ms;
  Split(Value, D, Ms);
  Hour = static_cast<int>(Ms / 3600000);
  Min = static_cast<int>(Ms / 60000 % 60);
  Sec = static_cast<int>(Ms / 1000 % 60);
  MSec = static_cast<int>(Ms % 1000);
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec) {
  DecodeDate(Value, Year, Month, Day);
  DecodeTime(Value, Hour, Min, Sec, MSec);
}

// The added 7 keeps the remainder from going negative: day 0 gives -1, then 6, and returns 7.
int DayOfWeek(TDateTime Value) {
  std::int64_t D, Ms;
  Split(Value, D, Ms);
  // 1899-12-30 was a Saturday.
  std::int64_t W = ((D - 1) % 7 + 7) % 7;  // 0 = Sunday
  return static_cast<int>(W) + 1;
}

double Frac(double Value) { return Value - std::trunc(Value); }
TDate DateOf(TDateTime Value) { return std::trunc(Value); }
TTime TimeOf(TDateTime Value) { return std::fabs(Frac(Value)); }

TDateTime RoundToMSec(TDateTime Value) {
  return std::round(Value * MSecsPerDay) / MSecsPerDay;
}

TDateTime Now() { return ClockBackend().Now(); }
// Date and Time each read the clock, so a pair of calls can straddle midnight; split one Now()
// value when both must match.
TDate Date() { return DateOf(Now()); }
TTime Time() { return TimeOf(Now()); }

// FormatDateTime, DateToStr, TimeToStr, DateTimeToStr: FormatDateTime.cpp.

}  // namespace kirva
