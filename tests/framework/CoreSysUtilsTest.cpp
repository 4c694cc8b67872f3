/*
 * Checks the text, number, random and locale helpers of Framework/SysUtils.h, largely with tables
 * that pair an input with its exact result. Where two functions have to agree, as SameText,
 * CompareText and TextKey do, the same inputs run through all of them. Some number tests change
 * the global FormatSettings() to show that calls without explicit settings follow it. The locale
 * tests compile German and American locales once, point LOCPATH at them for each test and put the
 * environment back afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/SysUtils.h"
#include "DefaultSettingsTest.h"

using namespace kirva;

namespace {

class SysUtilsTest : public TDefaultSettingsTest {};

}  // namespace

TEST_F(SysUtilsTest, ExceptionsCarryTheirExactMessage) {
  try {
    throw EListError("List index out of bounds (3)");
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (3)");
    EXPECT_STREQ(E.what(), "List index out of bounds (3)");
  }
  EConvertError E("first");
  E.SetMessage("second");
  // Read through the standard base class, so what() has to return the new text after SetMessage,
  // not the one given at construction.
  const std::exception& Std = E;
  EXPECT_STREQ(Std.what(), "second");
}

// ---- letter case ---------------------------------------------------------------------------

TEST_F(SysUtilsTest, CaseInsensitiveComparisonFoldsNonAsciiLetters) {
  // Same tells whether two texts are equal once letter case is ignored. Accents and length still
  // count: Ä is not A, "abc" is not "abcd", and the empty text differs from a blank.
  struct Case {
    const char* A;
    const char* B;
    bool Same;
  } Cases[] = {
      {"Raum Ä", "RAUM ä", true},
      {"Raum Ä", "Raum A", false},
      {"ÉCOLE", "école", true},
      {"Øresund", "øRESUND", true},
      {"Москва", "МОСКВА", true},
      {"Ωmega", "ωMEGA", true},
      {"ΟΔΟΣ", "οδος", true},         // final sigma meets capital sigma
      {"\u212A", "k", true},          // the Kelvin sign is a K
      {"ı", "I", true},               // dotless i
      {"Łódź", "ŁÓDŹ", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"", "", true},
      {"", " ", false},
      {"A\xff", "a\xff", true},       // invalid bytes stay as they are
      {"\xff", "\xfe", false},
      {"\xc3", "\xc3\xa4", false},    // a cut sequence is not the letter
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "\"" << C.A << "\" vs \"" << C.B << "\"");
    // Each pair is tried in both directions and through the comparison and the key, since lists
    // that use one must find what lists that use the other would.
    EXPECT_EQ(SameText(C.A, C.B), C.Same);
    EXPECT_EQ(SameText(C.B, C.A), C.Same);
    EXPECT_EQ(CompareText(C.A, C.B) == 0, C.Same);
    EXPECT_EQ(TextKey(C.A) == TextKey(C.B), C.Same);
  }
}

// A sorted list keyed by TextKey and a sorted list compared with CompareText must agree, so
// the keys of ASCII and non-ASCII texts order alike, and CompareText is a consistent order.
TEST_F(SysUtilsTest, CompareTextIsOneConsistentOrder) {
  // Mixes pure ASCII words, words with other letters, pairs that differ in case only and the empty
  // text, so that comparisons across these kinds are covered too.
  const std::vector<std::string> Words{"B",     "aä",    "Äb",   "Z",      "_x",   "a",
                                       "raum ä", "RAUM Ä", "Raum b", "école", "Ecole", "zz",
                                       "Москва", "",      "k",    "\u212A"};
  for (const std::string& A : Words)
    for (const std::string& B : Words) {
      SCOPED_TRACE(A + " / " + B);
      int AB = CompareText(A, B), BA = CompareText(B, A);
      // Swapping the arguments must flip the sign and keep the size of the result.
      EXPECT_EQ(AB, -BA);
      EXPECT_EQ(AB == 0, SameText(A, B));
      // std::string compares bytes as unsigned values, so the UTF-8 bytes of Ä or М come after all
      // ASCII letters in the keys.
      int ByKey = TextKey(A).compare(TextKey(B));
      EXPECT_EQ(AB < 0, ByKey < 0);
      EXPECT_EQ(AB > 0, ByKey > 0);
      // If A is not after B and B is not after C, A must not be after C. Sorting and binary search
      // both depend on this.
      for (const std::string& C : Words)
        if (AB <= 0 && CompareText(B, C) <= 0) {
          EXPECT_LE(CompareText(A, C), 0) << C;
        }
    }
  EXPECT_GT(CompareText("B", "aä"), 0);
  EXPECT_LT(CompareText("a", "B"), 0);
  // The underscore (0x5F) lies between the capitals and the small letters: after A (0x41) but
  // before a (0x61). Folding to small letters would turn this result round.
  EXPECT_GT(CompareText("_x", "a"), 0) << "letters compare as capitals, as in ASCII";
  // The same order has to hold when a non-ASCII letter follows.
  EXPECT_GT(CompareText("_ä", "aä"), 0);
  EXPECT_LT(CompareText("Raum b", "RAUM Ä"), 0) << "B (0x42) before Ä (U+00C4)";
}

TEST_F(SysUtilsTest, UpperAndLowerCase) {
  // The ß has no single capital in common use and stays as it is.
  EXPECT_EQ(AnsiUpperCase("Raum ä, straße"), "RAUM Ä, STRAßE");
  EXPECT_EQ(AnsiLowerCase("ÀÉÎ ÕÜ Ÿ"), "àéî õü ÿ");
  EXPECT_EQ(AnsiUpperCase("москва"), "МОСКВА");
  // The literal is split because \xff would otherwise take the following b as another hex digit.
  EXPECT_EQ(AnsiUpperCase("a\xff" "b"), "A\xff" "B");
  EXPECT_EQ(UpperCase("ä abc"), "ä ABC") << "ASCII letters only";
  EXPECT_EQ(LowerCase("Ä ABC"), "Ä abc");
  // Compares bytes and keeps the case: a (0x61) comes after B (0x42). The result is 1, not the
  // difference of 31.
  EXPECT_EQ(CompareStr("a", "B"), 1);
  EXPECT_EQ(CompareStr("B", "B"), 0);
}

// ---- numbers -------------------------------------------------------------------------------

TEST_F(SysUtilsTest, IntegerText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  // The amount of this number does not fit into a signed 64-bit integer, so negating it before
  // formatting would overflow.
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The second argument is a minimum width: it pads with zeros but never cuts digits, and even a
  // width of 0 leaves one digit for zero.
  EXPECT_EQ(IntToHex(0xDEADBEEF, 2), "DEADBEEF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(0xBD01, 8), "0000BD01");
}

TEST_F(SysUtilsTest, FloatToStrUsesFifteenSignificantDigits) {
  // Rounding to fifteen digits turns 0.1 + 0.2 into 0.3. Up to fifteen digits before the point are
  // written out, so 123456789012345 stays plain while 1e15, with sixteen, gets an exponent. On the
  // small side 0.0001 stays plain and 0.00001 becomes 1E-5. Negative zero loses its sign.
  struct Case {
    double Value;
    const char* Expected;
  } Cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {100, "100"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-2.5e-10, "-2.5E-10"},
      {1.0 / 24, "0.0416666666666667"},
      {46027.375, "46027.375"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Expected) << C.Value;

  TFormatSettings Comma;
  Comma.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1.5, Comma), "1,5");
  EXPECT_EQ(FloatToStr(1234567890123456.0, Comma), "1,23456789012346E15");
  // Changes the global settings through the returned reference, which the call without a settings
  // argument then uses.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(-0.25), "-0,25") << "the settings in force";
}

TEST_F(SysUtilsTest, TextToNumbers) {
  // Blanks around a number are allowed, but not inside it; hexadecimal digits may follow $ or 0x.
  // The limits are those of a 32-bit int, so -2147483648 passes and 2147483648 does not.
  struct Case {
    const char* Text;
    bool Ok;
    int Value;
  } Cases[] = {
      {"42", true, 42},        {" -7 ", true, -7},    {"+3", true, 3},
      {"$FF", true, 255},      {"0x10", true, 16},    {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},                 {"2147483648", false, 0},
      {"12a", false, 0},       {"", false, 0},        {"-", false, 0},
      {"1 2", false, 0},       {"$", false, 0},       {"99999999999999999999", false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    int V = 0;
    EXPECT_EQ(TryStrToInt(C.Text, V), C.Ok);
    if (C.Ok) {
      EXPECT_EQ(V, C.Value);
      EXPECT_EQ(StrToInt(C.Text), C.Value);
    } else {
      // None of the rows has the value -99, so getting it back proves that the default was used.
      EXPECT_EQ(StrToIntDef(C.Text, -99), -99);
      try {
        StrToInt(C.Text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), std::string("'") + C.Text + "' is not a valid integer value");
      }
    }
  }

  EXPECT_EQ(StrToFloat(" 2.5 "), 2.5);
  EXPECT_EQ(StrToFloat("-1e3"), -1000);
  EXPECT_EQ(StrToFloat("+0.5"), 0.5);
  // The words for infinity and not-a-number are refused although C's strtod would take them. "1,5"
  // fails only while the decimal separator is a point, as the lines after this loop show.
  for (const char* Bad : {"abc", "", "1.5x", "inf", "nan", "1,5", "+-1"}) {
    SCOPED_TRACE(Bad);
    try {
      StrToFloat(Bad);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("'") + Bad + "' is not a valid floating point value");
    }
  }
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5"), 1.5);
  // Compared with the parsed fifteen-digit text rather than with 2.0 / 3, because the text no
  // longer holds the digits beyond the fifteenth.
  EXPECT_EQ(StrToFloat(FloatToStr(2.0 / 3)), StrToFloat("0,666666666666667"));
}

TEST_F(SysUtilsTest, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim(" \t "), "");
  // Where char is signed, these bytes are negative, so a simple test for values up to the blank
  // would strip them.
  EXPECT_EQ(Trim("Ä"), "Ä") << "bytes of UTF-8 letters are no blanks";
}

TEST_F(SysUtilsTest, SeededRandomNumbersRepeat) {
  SetRandSeed(1234);
  EXPECT_EQ(RandSeed(), 1234u);
  std::vector<int> First;
  for (int I = 0; I < 20; ++I) First.push_back(Random(1000));
  // Setting the seed again must restart the sequence, so the next twenty numbers equal the first
  // twenty.
  SetRandSeed(1234);
  std::vector<int> Second;
  for (int I = 0; I < 20; ++I) Second.push_back(Random(1000));
  EXPECT_EQ(First, Second);
  EXPECT_TRUE(std::all_of(First.begin(), First.end(), [](int V) { return V >= 0 && V < 1000; }));
  // The bound is exclusive, which leaves 0 as the only result for 1; zero and negative bounds give
  // 0 as well.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  EXPECT_EQ(Random(1), 0);
  for (int I = 0; I < 100; ++I) {
    // Without an argument the result is a fraction that can be 0 but never reaches 1.
    double D = Random();
    EXPECT_GE(D, 0.0);
    EXPECT_LT(D, 1.0);
  }
}

// ---- locale ---------------------------------------------------------------------------------

TEST_F(SysUtilsTest, StrftimePatternsBecomeFormatPatterns) {
  // Minutes become nn because mm is the month. ASCII letters that stand for themselves are quoted,
  // or the h in "14h05" would be read as an hour; 年 needs no quotes. An unsupported %Z vanishes
  // but leaves the blank before it. AmPm supplies the pattern that %r stands for, with a
  // twelve-hour default when it is null.
  struct Case {
    const char* Strftime;
    const char* AmPm;
    const char* Expected;
  } Cases[] = {
      {"%d.%m.%Y", nullptr, "dd.mm.yyyy"},
      {"%m/%d/%y", nullptr, "mm/dd/yy"},
      {"%Y-%m-%d", nullptr, "yyyy-mm-dd"},
      {"%e. %B %Y", nullptr, "d. mmmm yyyy"},
      {"%a %d %b", nullptr, "ddd dd mmm"},
      {"%H:%M:%S", nullptr, "hh:nn:ss"},
      {"%T", nullptr, "hh:nn:ss"},
      {"%I:%M:%S %p", nullptr, "hh:nn:ss ampm"},
      {"%r", "%I:%M %p", "hh:nn ampm"},
      {"%r", nullptr, "hh:nn:ss ampm"},
      {"%Hh%M", nullptr, "hh\"h\"nn"},
      {"%H uur %M", nullptr, "hh \"uur\" nn"},
      {"%Y年%m月%d日", nullptr, "yyyy年mm月dd日"},
      {"%-d/%-m/%Y", nullptr, "d/m/yyyy"},
      {"%-H:%M", nullptr, "h:nn"},
      // Any flags after the no-padding one are consumed too.
      {"%--d", nullptr, "d"},
      {"%-_d", nullptr, "d"},
      {"%-0d", nullptr, "d"},
      {"%-Ed", nullptr, "d"},
      {"%_-d", nullptr, "d"},
      {"%-", nullptr, ""},
      {"%-E", nullptr, ""},
      {"%H:%M %Z", nullptr, "hh:nn "},
      {"it's %H", nullptr, "\"it\"\"'\"\"s\" hh"},
      {"%", nullptr, ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(PatternFromStrftime(C.Strftime, C.AmPm), C.Expected) << C.Strftime;

  const TDateTime V = EncodeDateTime(2026, 1, 5, 14, 5, 0, 0);
  EXPECT_EQ(FormatDateTime(PatternFromStrftime("%Hh%M"), V), "14h05");
  EXPECT_EQ(FormatDateTime(PatternFromStrftime("it's %H"), V), "it's 14");
  // The ampm marker switches hh to the twelve-hour clock, so 14:05 becomes 02:05 PM.
  EXPECT_EQ(FormatDateTime(PatternFromStrftime("%I:%M %p"), V), "02:05 PM");
}

TEST_F(SysUtilsTest, SettingsFromTheCLocale) {
  TFormatSettings S = LocaleFormatSettings("C.UTF-8");
  EXPECT_EQ(S.DecimalSeparator, '.');
  EXPECT_EQ(S.DateSeparator, '/');
  EXPECT_EQ(S.TimeSeparator, ':');
  EXPECT_EQ(S.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(S.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(S.ShortTimeFormat, "hh:nn");
  EXPECT_EQ(S.TimeAMString, "AM");
  EXPECT_EQ(S.TimePMString, "PM");
  EXPECT_EQ(S.LongMonthNames[0], "January");
  // Day names start with Sunday at index 0, month names with January.
  EXPECT_EQ(S.ShortDayNames[0], "Sun");
  // Here ddddd stands for the short date and t for the short time, so both patterns and separators
  // taken from the locale are used.
  EXPECT_EQ(FormatDateTime("ddddd t", EncodeDateTime(2026, 1, 5, 9, 5, 0, 0), S),
            "01/05/26 09:05");

  // A locale that cannot be loaded leaves the built-in defaults.
  TFormatSettings None = LocaleFormatSettings("xx_NOWHERE.UTF-8");
  TFormatSettings Defaults;
  EXPECT_EQ(None.ShortDateFormat, Defaults.ShortDateFormat);
  EXPECT_EQ(None.LongTimeFormat, Defaults.LongTimeFormat);
  EXPECT_EQ(None.DecimalSeparator, Defaults.DecimalSeparator);
  EXPECT_EQ(None.LongDayNames, Defaults.LongDayNames);
}

// The C library keeps the search path it builds from LOCPATH for every newlocale call and
// never frees it; the leak checker of the sanitizer run is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

// Real locales, compiled for the test from the C library's locale sources into a folder of
// the build, so the test does not depend on what the machine has installed.
class LocaleTest : public SysUtilsTest {
protected:
  // Runs once before the first test of this suite and leaves its outcome in the static members,
  // which SetUp reads for each test.
  static void SetUpTestSuite() {
#ifdef KIRVA_BINARY_DIR
    const std::filesystem::path Base = KIRVA_BINARY_DIR;
#else
    const std::filesystem::path Base = testing::TempDir();
#endif
    Dir = (Base / "test-locales").string();
    std::filesystem::create_directories(Dir);
    Available = true;
    // Test processes may run side by side: each builds into a folder of its own and
    // renames it into place in one step, so nobody reads a half-written locale.
    for (const char* Name : {"de_DE", "en_US"}) {
      const std::string Target = Dir + "/" + Name + ".UTF-8";
      // A locale built by an earlier run or by another process is used again, which saves the
      // compilation.
      if (std::filesystem::exists(Target)) continue;
      // The process ID keeps the scratch folders of parallel runs apart.
      const std::string Scratch = Target + ".build-" + std::to_string(getpid());
      const std::string Command =
          "localedef -i " + std::string(Name) + " -f UTF-8 '" + Scratch + "' >/dev/null 2>&1";
      const bool Built = std::system(Command.c_str()) == 0;
      std::error_code Error;
      // If another process got there first, the rename fails on the folder already filled. The
      // error code takes that silently, and the next line removes the scratch copy.
      if (Built) std::filesystem::rename(Scratch, Target, Error);
      std::filesystem::remove_all(Scratch, Error);
      // Judged by the finished folder and not by Built, so a locale put in place by another
      // process counts too. One missing locale is enough to skip the tests.
      if (!std::filesystem::exists(Target + "/LC_TIME")) Available = false;
    }
  }
  void SetUp() override {
    SysUtilsTest::SetUp();
    // Skipping returns before the environment is saved or changed. TearDown still runs, finds FEnv
    // empty and restores nothing.
    if (!Available) GTEST_SKIP() << "localedef cannot build the test locales";
    // The case tables are settled before the locale path changes.
    (void)AnsiUpperCase("\u00e4");
    for (const char* Var : {"LOCPATH", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
      const char* V = std::getenv(Var);
      // The optional keeps a variable that was not set apart from one set to an empty text, so
      // TearDown knows whether to unset it or write it back.
      FEnv.emplace_back(Var, V ? std::optional<std::string>(V) : std::nullopt);
    }
    setenv("LOCPATH", Dir.c_str(), 1);
  }
  void TearDown() override {
    for (auto& [Var, V] : FEnv) {
      if (V) setenv(Var.c_str(), V->c_str(), 1);
      else unsetenv(Var.c_str());
    }
    SysUtilsTest::TearDown();
  }
  static inline std::string Dir;
  static inline bool Available = false;

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FEnv;
};

TEST_F(LocaleTest, GermanSettings) {
  TFormatSettings S = LocaleFormatSettings("de_DE.UTF-8");
  EXPECT_EQ(S.DecimalSeparator, ',');
  EXPECT_EQ(S.ThousandSeparator, '.');
  EXPECT_EQ(S.DateSeparator, '.');
  EXPECT_EQ(S.TimeSeparator, ':');
  // The slash in the pattern stands for DateSeparator, so this prints as 02.03.2026 and not with
  // slashes.
  EXPECT_EQ(S.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(S.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(S.ShortTimeFormat, "hh:nn");
  EXPECT_EQ(S.LongMonthNames[2], "M\u00e4rz");
  EXPECT_EQ(S.LongDayNames[1], "Montag");
  EXPECT_EQ(S.TimeAMString, "AM") << "no markers in the locale: the defaults stay";
  const TDateTime V = EncodeDateTime(2026, 3, 2, 15, 30, 0, 0);
  EXPECT_EQ(FormatDateTime("ddddd t", V, S), "02.03.2026 15:30");
  EXPECT_EQ(FormatDateTime("dddd, d. mmmm", V, S), "Montag, 2. M\u00e4rz");
  EXPECT_EQ(FloatToStr(1.5, S), "1,5");
}

TEST_F(LocaleTest, AmericanSettingsUseTheTwelveHourClock) {
  TFormatSettings S = LocaleFormatSettings("en_US.UTF-8");
  EXPECT_EQ(S.DecimalSeparator, '.');
  EXPECT_EQ(S.ShortDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(S.LongTimeFormat, "hh:nn:ss ampm");
  EXPECT_EQ(S.ShortTimeFormat, "hh:nn ampm");
  EXPECT_EQ(S.TimePMString, "PM");
  const TDateTime V = EncodeDateTime(2026, 3, 2, 15, 30, 0, 0);
  // The same moment as in the German test, 15:30, now comes out as 03:30 PM because the short time
  // pattern contains ampm.
  EXPECT_EQ(FormatDateTime("ddddd t", V, S), "03/02/2026 03:30 PM");
}

// The environment chooses per category, as the C library does: LC_ALL over LC_TIME or
// LC_NUMERIC over LANG.
TEST_F(LocaleTest, TheProcessLocaleIsReadPerCategory) {
  // LC_ALL would override the other variables, so it has to go before they can be tested one by
  // one.
  unsetenv("LC_ALL");
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("LC_TIME", "de_DE.UTF-8", 1);
  unsetenv("LC_NUMERIC");
  // Without a name the settings come from the environment at the time of the call, so the later
  // calls see the later changes.
  TFormatSettings S = LocaleFormatSettings();
  EXPECT_EQ(S.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(S.DecimalSeparator, '.') << "numbers follow LANG";
  // Swaps the roles: numbers now have a variable of their own, and dates fall back to LANG.
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  unsetenv("LC_TIME");
  S = LocaleFormatSettings();
  EXPECT_EQ(S.ShortDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(S.DecimalSeparator, ',');
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  S = LocaleFormatSettings();
  // This is the line that shows LC_ALL at work: the date pattern turns German although LANG is
  // still American, while the decimal comma was already in force.
  EXPECT_EQ(S.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(S.DecimalSeparator, ',');
}
