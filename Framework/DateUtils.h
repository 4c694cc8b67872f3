// Dates and times as the suite counts them: a double of days since 30 December 1899, the
// whole part the date and the fraction the time of day. Every "now" comes from the
// application's clock, so tests set the time instead of reading the wall clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"

namespace kirva {

/// Days since 30 December 1899: the whole part the date, the fraction the time of day.
using TDateTime = double;
/// A TDateTime where only the date counts.
using TDate = double;
/// A TDateTime where only the time of day counts.
using TTime = double;

///@{
/// The units of a day, and one of each as a fraction of a day.
inline constexpr double HoursPerDay = 24;
inline constexpr double MinsPerDay = 24 * 60;
inline constexpr double SecsPerDay = 24 * 60 * 60;
inline constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;
inline constexpr double OneHour = 1.0 / HoursPerDay;
inline constexpr double OneMinute = 1.0 / MinsPerDay;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;
///@}

///@{
/// A date (years 1 to 9999), a time of day (0..23, 0..59, 0..59, 0..999) and both as one
/// value. Raise EConvertError "Invalid argument to date encode" / "Invalid argument to
/// time encode"; the Try forms return false instead.
KIRVA_FRAMEWORK_API TDateTime EncodeDate(int Year, int Month, int Day);
KIRVA_FRAMEWORK_API TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
KIRVA_FRAMEWORK_API TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min,
                                             int Sec, int MSec);
KIRVA_FRAMEWORK_API bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
KIRVA_FRAMEWORK_API bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
///@}

///@{
/// The parts of a value. A negative value counts its whole days back from the epoch and
/// its time of day from the absolute fraction: -1.25 is 29 December 1899, 06:00.
KIRVA_FRAMEWORK_API void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
KIRVA_FRAMEWORK_API void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
KIRVA_FRAMEWORK_API void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour,
                                        int& Min, int& Sec, int& MSec);
///@}

/// 1 = Sunday … 7 = Saturday.
KIRVA_FRAMEWORK_API int DayOfWeek(TDateTime Value);
/// Whether Year (Gregorian) has 29 February.
KIRVA_FRAMEWORK_API bool IsLeapYear(int Year);
/// The days of Month (1..12) in Year.
KIRVA_FRAMEWORK_API int DaysInAMonth(int Year, int Month);

///@{
/// The whole day (truncated toward zero) and the time-of-day fraction (with the sign of
/// Value), the way the date arithmetic of the suite splits a value. Trunc saturates where a
/// 64-bit day count ends and gives 0 for NaN: such values are no dates, but must not make
/// the conversion undefined.
inline std::int64_t Trunc(double Value) {
  if (Value != Value) return 0;  // NaN
  // 2^63 is the first double past the range; every double below it truncates into it.
  if (Value >= 9223372036854775808.0) return INT64_MAX;
  if (Value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(Value);
}
KIRVA_FRAMEWORK_API double Frac(double Value);
///@}
/// The date part of Value (its whole days).
KIRVA_FRAMEWORK_API TDate DateOf(TDateTime Value);
/// The time of day of Value (its fraction, taken positive).
KIRVA_FRAMEWORK_API TTime TimeOf(TDateTime Value);
/// Rounds to the nearest millisecond so that sums of minutes compare exactly.
KIRVA_FRAMEWORK_API TDateTime RoundToMSec(TDateTime Value);

///@{
/// From the application's clock: now, today, and the time of day.
KIRVA_FRAMEWORK_API TDateTime Now();
KIRVA_FRAMEWORK_API TDate Date();
KIRVA_FRAMEWORK_API TTime Time();
///@}

///@{
/// The pattern language of such frameworks: c d dd ddd dddd ddddd dddddd m mm mmm mmmm
/// (m after h or hh means minutes) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / :
/// and literals in '…' or "…". Anything else is copied. Names and separators come from
/// Settings, or the settings in force (FormatSettings).
KIRVA_FRAMEWORK_API std::string FormatDateTime(std::string_view Format, TDateTime Value);
KIRVA_FRAMEWORK_API std::string FormatDateTime(std::string_view Format, TDateTime Value,
                                               const TFormatSettings& Settings);
///@}
///@{
/// Value as "ddddd" (the short date), "tt" (the long time) and "c" (the short date and,
/// unless midnight, the long time).
KIRVA_FRAMEWORK_API std::string DateToStr(TDateTime Value);
KIRVA_FRAMEWORK_API std::string TimeToStr(TDateTime Value);
KIRVA_FRAMEWORK_API std::string DateTimeToStr(TDateTime Value);
///@}

}  // namespace kirva
