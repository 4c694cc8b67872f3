// Exceptions and the string helpers the whole suite relies on: case-insensitive comparison
// that folds non-ASCII letters of UTF-8 text, number formatting and the seeded
// pseudo-random generator.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "Framework/KIRVAExport.h"

namespace kirva {

/// The root of every failure the suite raises. Message() and what() give the exact text.
class KIRVA_FRAMEWORK_API Exception : public std::exception {
public:
  /// An error with Message as its text.
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  ///@{
  /// The text (UTF-8); a handler may reword it before passing it on.
  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string Value) { FMessage = std::move(Value); }
  ///@}
  /// Message() as a C string, valid while the exception and its message are unchanged.
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

/// Conversions that cannot be done: text to number, invalid dates, Assign between classes
/// that do not know each other.
class KIRVA_FRAMEWORK_API EConvertError : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// An index outside a list.
class KIRVA_FRAMEWORK_API EListError : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// An operation the object's present state does not allow.
class KIRVA_FRAMEWORK_API EInvalidOperation : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// Runs Finally after Body, also when Body raises (the exception then goes on): the
/// "finally" of an operation whose clean-up must run either way, such as the refresh that
/// ends a quiet phase or the Change that ends an Assign.
template <typename TBody, typename TFinally>
void TryFinally(TBody&& Body, TFinally&& Finally) {
  try {
    Body();
  } catch (...) {
    Finally();
    throw;
  }
  Finally();
}

/// Gives a variable a value for the duration of a scope and puts the old value back on
/// exit, exceptions included: the "while this runs, X is set" phases of the components.
template <typename T>
class TScopedValue {
public:
  /// Sets Variable to Value; the destructor puts the value it had back. Variable must
  /// outlive the guard.
  TScopedValue(T& Variable, T Value) : FVariable(Variable), FOld(Variable) { FVariable = Value; }
  ~TScopedValue() { FVariable = FOld; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

private:
  T& FVariable;
  T FOld;
};

// ---- locale settings ---------------------------------------------------------------------
/// What number and date formatting use. The defaults come from the process locale
/// (LC_NUMERIC / LC_TIME); an application or a test replaces them as a whole with
/// SetFormatSettings, or edits FormatSettings() in place. The values below are the
/// built-in defaults, used where the locale has nothing.
struct KIRVA_FRAMEWORK_API TFormatSettings {
  char DecimalSeparator = '.';   ///< between the whole and the fraction of a number
  char ThousandSeparator = ',';  ///< between groups of three digits
  char DateSeparator = '/';      ///< what "/" in a date pattern writes
  char TimeSeparator = ':';      ///< what ":" in a time pattern writes
  std::string ShortDateFormat = "m/d/yyyy";  ///< the pattern of "ddddd" and of "c"
  std::string LongDateFormat = "dddd, mmmm d, yyyy";  ///< the pattern of "dddddd"
  std::string ShortTimeFormat = "h:nn AMPM";  ///< the pattern of "t"
  std::string LongTimeFormat = "h:nn:ss AMPM";  ///< the pattern of "tt" and of "c"
  std::string TimeAMString = "AM";  ///< what "ampm" writes before noon
  std::string TimePMString = "PM";  ///< what "ampm" writes from noon on
  /// "mmm": index 0 is January.
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  /// "mmmm": index 0 is January.
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  /// Index 0 is Sunday.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  /// "dddd": index 0 is Sunday.
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
};

///@{
/// The settings in force. The first call fills them from the process locale;
/// SetFormatSettings replaces them as a whole.
KIRVA_FRAMEWORK_API TFormatSettings& FormatSettings();
KIRVA_FRAMEWORK_API void SetFormatSettings(const TFormatSettings& Value);
///@}
/// Settings read from the named locale ("" = the process's environment); the built-in
/// defaults above where the locale has nothing or cannot be loaded.
KIRVA_FRAMEWORK_API TFormatSettings LocaleFormatSettings(const char* LocaleName = "");
/// A strftime pattern of the C library's locale data in the FormatDateTime pattern language
/// ("%d.%m.%Y" gives "dd.mm.yyyy"); AmPmFmt stands for %r. Letters outside fields become
/// quoted text, fields without a counterpart are dropped.
KIRVA_FRAMEWORK_API std::string PatternFromStrftime(std::string_view Fmt,
                                                    const char* AmPmFmt = nullptr);

// ---- letter case -------------------------------------------------------------------------
///@{
/// UTF-8 throughout; letters outside ASCII fold too ("Raum Ä" equals "RAUM ä"). Invalid
/// byte sequences are kept as they are and compare bytewise.
KIRVA_FRAMEWORK_API std::string AnsiUpperCase(std::string_view S);
KIRVA_FRAMEWORK_API std::string AnsiLowerCase(std::string_view S);
///@}
KIRVA_FRAMEWORK_API std::string UpperCase(std::string_view S);  ///< ASCII letters only
KIRVA_FRAMEWORK_API std::string LowerCase(std::string_view S);  ///< ASCII letters only
/// <0, 0 or >0, comparing the case-folded texts.
KIRVA_FRAMEWORK_API int CompareText(std::string_view A, std::string_view B);
/// Whether the two texts are equal but for letter case (CompareText is 0).
KIRVA_FRAMEWORK_API bool SameText(std::string_view A, std::string_view B);
/// -1, 0 or 1, comparing the bytes (letter case counts).
KIRVA_FRAMEWORK_API int CompareStr(std::string_view A, std::string_view B);
/// The key under which a case-insensitive index stores S: two texts are SameText exactly
/// when their keys are equal.
KIRVA_FRAMEWORK_API std::string TextKey(std::string_view S);

// ---- numbers -----------------------------------------------------------------------------
/// Value in decimal.
KIRVA_FRAMEWORK_API std::string IntToStr(std::int64_t Value);
/// Upper-case hexadecimal, at least Digits digits.
KIRVA_FRAMEWORK_API std::string IntToHex(std::uint64_t Value, int Digits);
/// The general format: up to 15 significant digits, no trailing zeros, the settings'
/// decimal separator, exponent form for very large or small magnitudes.
///@{
KIRVA_FRAMEWORK_API std::string FloatToStr(double Value);
KIRVA_FRAMEWORK_API std::string FloatToStr(double Value, const TFormatSettings& Settings);
///@}
///@{
/// Text to number. Raise EConvertError "'<S>' is not a valid integer value" / "...
/// floating point value"; StrToIntDef gives Default and TryStrToInt false instead.
KIRVA_FRAMEWORK_API int StrToInt(std::string_view S);
KIRVA_FRAMEWORK_API int StrToIntDef(std::string_view S, int Default);
KIRVA_FRAMEWORK_API bool TryStrToInt(std::string_view S, int& Value);
KIRVA_FRAMEWORK_API double StrToFloat(std::string_view S);
///@}

///@{
/// S without the blanks and control characters at both ends, at the start, at the end.
KIRVA_FRAMEWORK_API std::string Trim(std::string_view S);
KIRVA_FRAMEWORK_API std::string TrimLeft(std::string_view S);
KIRVA_FRAMEWORK_API std::string TrimRight(std::string_view S);
///@}

// ---- pseudo-random numbers ---------------------------------------------------------------
///@{
/// One generator for the process. Randomize seeds it from the clock; SetRandSeed makes a
/// sequence repeatable (tests); RandSeed is the generator's state now.
KIRVA_FRAMEWORK_API void Randomize();
KIRVA_FRAMEWORK_API void SetRandSeed(std::uint32_t Seed);
KIRVA_FRAMEWORK_API std::uint32_t RandSeed();
///@}
/// 0 <= result < Range (0 when Range <= 0).
KIRVA_FRAMEWORK_API int Random(int Range);
/// 0 <= result < 1.
KIRVA_FRAMEWORK_API double Random();

}  // namespace kirva
