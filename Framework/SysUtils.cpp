/*
 * Turns the user's locale into format settings and supplies text and number helpers: case mapping,
 * comparison, conversion, trimming and pseudo-random numbers. The platform's date and time
 * patterns are first translated into the framework's pattern language; the separator found in them
 * is then replaced by "/" or ":" and stored apart. FormatSettings loads this record on first use
 * and keeps it, and StrToFloat and the one-argument FloatToStr read it, so SetFormatSettings
 * changes their results. Caseless comparison builds keys with TextKey, which decodes UTF-8, maps
 * the code points and encodes them again. Random draws share one generator, which SetRandSeed
 * restarts.
 */
#include "Framework/SysUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif
#include <wctype.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace kirva {

// ---- locale settings ---------------------------------------------------------------------
namespace {

// The first character of Pattern, outside quoted text, that is neither a letter nor a
// blank: the separator the pattern uses between its fields.
char FirstSeparator(const std::string& Pattern, char Default) {
  char Quote = 0;
  for (char C : Pattern) {
    // Only the mark that opened a quotation closes it, so a double quote inside single quotes is
    // plain text. PatternFromStrftime relies on this when it writes a literal quote mark.
    if (Quote) {
      if (C == Quote) Quote = 0;
      continue;
    }
    if (C == '"' || C == '\'') {
      Quote = C;
      continue;
    }
    if (C != ' ' && !std::isalpha(static_cast<unsigned char>(C))) return C;
  }
  return Default;
}

// Every Sep outside quoted text becomes Placeholder, so that "/" and ":" in the pattern stand
// for the configured separators.
std::string WithPlaceholder(std::string Pattern, char Sep, char Placeholder) {
  char Quote = 0;
  for (char& C : Pattern) {
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '"' || C == '\'') {
      Quote = C;
    } else if (C == Sep) {
      C = Placeholder;
    }
  }
  return Pattern;
}

#ifndef _WIN32
// The locale's name for one category, the way the C library chooses it.
const char* CategoryName(const char* Category) {
  // LC_ALL overrides the single category, which overrides LANG. A variable that is set but empty
  // counts as unset and the search goes on.
  for (const char* Var : {"LC_ALL", Category, "LANG"}) {
    const char* V = std::getenv(Var);
    if (V && *V) return V;
  }
  return "C";
}
#endif

// A function-local static is built on first call, so settings can be asked for even while other
// globals are still being constructed.
std::unique_ptr<TFormatSettings>& SettingsSlot() {
  static std::unique_ptr<TFormatSettings> Slot;
  return Slot;
}

}  // namespace

// Walks Fmt once, turning % fields into pattern letters and copying punctuation. Letters outside a
// field would be read as pattern letters, so they are collected and quoted: "%d de %B" becomes dd
// "de" mmmm. The result is empty for an empty Fmt, which the caller takes as "keep the default".
std::string PatternFromStrftime(std::string_view Fmt, const char* AmPmFmt) {
  std::string R;
  std::string Literal;  // letters copied from Fmt, quoted so they stay text
  // Must run before anything else is appended to R, or the quoted letters would land behind text
  // that follows them in Fmt. With nothing collected it adds no empty quotes.
  auto Flush = [&] {
    if (Literal.empty()) return;
    R += '"';
    R += Literal;
    R += '"';
    Literal.clear();
  };
  for (size_t I = 0; I < Fmt.size(); ++I) {
    char C = Fmt[I];
    if (C != '%') {
      if (std::isalpha(static_cast<unsigned char>(C))) {
        Literal += C;
      } else if (C == '"') {
        // A quote mark is wrapped in the other kind of quote, since inside its own kind it would
        // end the quotation.
        Flush();
        R += "'\"'";
      } else if (C == '\'') {
        Flush();
        R += "\"'\"";
      } else {
        Flush();
        R += C;
      }
      continue;
    }
    Flush();
    ++I;
    bool NoPad = false;  // %-d: the number without its leading zero
    // Every flag is consumed, whichever comes first: "%-0d" and "%0-d" both end at the d.
    while (I < Fmt.size() &&
           (Fmt[I] == '-' || Fmt[I] == '_' || Fmt[I] == '0' || Fmt[I] == '^' ||
            Fmt[I] == '#' || Fmt[I] == 'E' || Fmt[I] == 'O'))
      if (Fmt[I++] == '-') NoPad = true;
    // Fmt ended inside a field, after the % or its flags; the unfinished field adds nothing.
    if (I >= Fmt.size()) break;
    // Only numeric fields have a short form. For another field the minus flag is ignored and the
    // general table below decides, so "%-d" gives d but "%-B" still gives mmmm.
    if (NoPad) {
      const char* Short = nullptr;
      switch (Fmt[I]) {
        case 'd': Short = "d"; break;
        case 'm': Short = "m"; break;
        case 'H': case 'I': Short = "h"; break;
        case 'M': Short = "n"; break;
        case 'S': Short = "s"; break;
        default: break;
      }
      if (Short) {
        R += Short;
        continue;
      }
    }
    switch (Fmt[I]) {
      case 'd': R += "dd"; break;
      case 'e': R += "d"; break;
      case 'm': R += "mm"; break;
      case 'b': case 'h': R += "mmm"; break;
      case 'B': R += "mmmm"; break;
      case 'a': R += "ddd"; break;
      case 'A': R += "dddd"; break;
      case 'y': R += "yy"; break;
      case 'Y': case 'G': R += "yyyy"; break;
      // The 24-hour and 12-hour fields give the same letters; in the finished pattern only the
      // ampm marker tells the two clocks apart.
      case 'H': case 'I': R += "hh"; break;
      case 'k': case 'l': R += "h"; break;
      case 'M': R += "nn"; break;
      case 'S': R += "ss"; break;
      case 'p': case 'P': R += "ampm"; break;
      case 'T': R += "hh:nn:ss"; break;
      case 'R': R += "hh:nn"; break;
      // The locale's own 12-hour format is translated in place. The nested call gets no AmPmFmt,
      // so a further %r inside it takes the fixed text and the recursion stops after one level.
      case 'r':
        if (AmPmFmt && *AmPmFmt) R += PatternFromStrftime(AmPmFmt, nullptr);
        else R += "hh:nn:ss ampm";
        break;
      case 'D': R += "mm/dd/yy"; break;
      case 'F': R += "yyyy-mm-dd"; break;
      case 'n': case 't': R += ' '; break;
      case '%': R += '%'; break;
      default: break;  // fields the pattern language has no counterpart for
    }
  }
  Flush();
  return R;
}

#ifdef _WIN32
namespace {

// N counts the terminating null, so 1 means an empty value and 0 a failed call; both give an empty
// string. N - 1 keeps the null out of the result. At most 127 UTF-16 units of up to 3 bytes each
// make 381 bytes, which fit in U.
std::string LocaleText(LCTYPE Type) {
  wchar_t W[128];
  const int N = GetLocaleInfoW(LOCALE_USER_DEFAULT, Type, W, 128);
  if (N <= 1) return {};
  char U[512];
  const int M = WideCharToMultiByte(CP_UTF8, 0, W, N - 1, U, sizeof U, nullptr, nullptr);
  return std::string(U, M > 0 ? M : 0);
}

// The platform's picture strings ("M/d/yyyy", "h:mm:ss tt") in the framework's pattern
// language: months M become m, minutes m become n, the 24-hour H becomes h, tt the markers.
std::string PatternFromPicture(const std::string& Picture) {
  std::string R;
  for (std::size_t I = 0; I < Picture.size(); ++I) {
    const char C = Picture[I];
    // Quoted text is copied whole, in double quotes, so its letters are not translated. An
    // unclosed quote takes the rest of the picture.
    if (C == '\'') {
      const std::size_t End = Picture.find('\'', I + 1);
      R += '"';
      R += Picture.substr(I + 1, End == std::string::npos ? std::string::npos : End - I - 1);
      R += '"';
      if (End == std::string::npos) break;
      I = End;
      continue;
    }
    switch (C) {
      case 'M': R += 'm'; break;
      case 'm': R += 'n'; break;
      case 'H': R += 'h'; break;
      // The era field is dropped without a replacement.
      case 'g': break;
      case 't':
        while (I + 1 < Picture.size() && Picture[I + 1] == 't') ++I;
        R += "ampm";
        break;
      default: R += C; break;
    }
  }
  return R;
}

}  // namespace

// The user's regional settings; a locale named by the caller is a notion of the C library
// the platform does not share, so the user's settings answer for every name.
TFormatSettings LocaleFormatSettings(const char*) {
  TFormatSettings S;
  // The separator fields hold one char, so a value that takes several UTF-8 bytes, such as a
  // no-break space, is not stored and the default stays.
  if (std::string D = LocaleText(LOCALE_SDECIMAL); D.size() == 1) S.DecimalSeparator = D[0];
  if (std::string T = LocaleText(LOCALE_STHOUSAND); T.size() == 1) S.ThousandSeparator = T[0];
  for (int I = 0; I < 12; ++I) {
    std::string Abbr = LocaleText(LOCALE_SABBREVMONTHNAME1 + I), Full = LocaleText(LOCALE_SMONTHNAME1 + I);
    if (!Abbr.empty()) S.ShortMonthNames[I] = Abbr;
    if (!Full.empty()) S.LongMonthNames[I] = Full;
  }
  // The platform counts days from Monday, the framework from Sunday.
  for (int I = 0; I < 7; ++I) {
    // Sunday is I = 0 and gives W = 6, the platform's seventh day; Monday is I = 1 and gives W =
    // 0.
    const int W = (I + 6) % 7;
    std::string Abbr = LocaleText(LOCALE_SABBREVDAYNAME1 + W), Full = LocaleText(LOCALE_SDAYNAME1 + W);
    if (!Abbr.empty()) S.ShortDayNames[I] = Abbr;
    if (!Full.empty()) S.LongDayNames[I] = Full;
  }
  // The real separator is read before it is replaced: "dd.mm.yyyy" stores '.' as DateSeparator and
  // "dd/mm/yyyy" as the format.
  if (std::string D = PatternFromPicture(LocaleText(LOCALE_SSHORTDATE)); !D.empty()) {
    S.DateSeparator = FirstSeparator(D, S.DateSeparator);
    S.ShortDateFormat = WithPlaceholder(D, S.DateSeparator, '/');
  }
  if (std::string T = PatternFromPicture(LocaleText(LOCALE_STIMEFORMAT)); !T.empty()) {
    S.TimeSeparator = FirstSeparator(T, S.TimeSeparator);
    std::string Long = WithPlaceholder(T, S.TimeSeparator, ':');
    S.LongTimeFormat = Long;
    // The short form is the long one without ":ss": "h:nn:ss ampm" becomes "h:nn ampm". Without
    // that exact text both forms are the same.
    std::string Short = Long;
    auto Pos = Short.find(":ss");
    if (Pos != std::string::npos) Short.erase(Pos, 3);
    S.ShortTimeFormat = Short;
  }
  std::string Am = LocaleText(LOCALE_S1159), Pm = LocaleText(LOCALE_S2359);
  if (!Am.empty() || !Pm.empty()) {
    S.TimeAMString = Am;
    S.TimePMString = Pm;
  }
  return S;
}
#else
// Numbers and dates are loaded as two separate locales, because the environment may name a
// different one for each. If one cannot be opened, its fields keep the defaults of TFormatSettings
// and the other is still used. A null or empty LocaleName means the environment's choice.
TFormatSettings LocaleFormatSettings(const char* LocaleName) {
  TFormatSettings S;
  const bool Named = LocaleName && *LocaleName;
  locale_t Num = newlocale(LC_NUMERIC_MASK, Named ? LocaleName : CategoryName("LC_NUMERIC"),
                           static_cast<locale_t>(0));
  locale_t Tim = newlocale(LC_TIME_MASK, Named ? LocaleName : CategoryName("LC_TIME"),
                           static_cast<locale_t>(0));
  if (Num != static_cast<locale_t>(0)) {
    std::string Dec = nl_langinfo_l(RADIXCHAR, Num), Thou = nl_langinfo_l(THOUSEP, Num);
    if (Dec.size() == 1) S.DecimalSeparator = Dec[0];
    if (Thou.size() == 1) S.ThousandSeparator = Thou[0];
    freelocale(Num);
  }
  if (Tim == static_cast<locale_t>(0)) return S;
  // Copies the text into a string, so nothing in S points into Tim, which is freed at the end.
  auto Text = [&](nl_item Item) { return std::string(nl_langinfo_l(Item, Tim)); };
  for (int I = 0; I < 12; ++I) {
    std::string Abbr = Text(ABMON_1 + I), Full = Text(MON_1 + I);
    if (!Abbr.empty()) S.ShortMonthNames[I] = Abbr;
    if (!Full.empty()) S.LongMonthNames[I] = Full;
  }
  for (int I = 0; I < 7; ++I) {
    std::string Abbr = Text(ABDAY_1 + I), Full = Text(DAY_1 + I);
    if (!Abbr.empty()) S.ShortDayNames[I] = Abbr;
    if (!Full.empty()) S.LongDayNames[I] = Full;
  }
  std::string AmPmFmt = Text(T_FMT_AMPM);
  std::string DFmt = PatternFromStrftime(Text(D_FMT), AmPmFmt.c_str());
  std::string TFmt = PatternFromStrftime(Text(T_FMT), AmPmFmt.c_str());
  if (!DFmt.empty()) {
    // The order matters: the separator must be read from DFmt before WithPlaceholder overwrites it
    // with "/".
    S.DateSeparator = FirstSeparator(DFmt, S.DateSeparator);
    S.ShortDateFormat = WithPlaceholder(DFmt, S.DateSeparator, '/');
  }
  if (!TFmt.empty()) {
    S.TimeSeparator = FirstSeparator(TFmt, S.TimeSeparator);
    std::string Long = WithPlaceholder(TFmt, S.TimeSeparator, ':');
    S.LongTimeFormat = Long;
    // The short form drops the seconds field and what joins it to the minutes.
    std::string Short = Long;
    // The search can rely on ':' because WithPlaceholder has already run: "hh.nn.ss" is "hh:nn:ss"
    // by now and becomes "hh:nn".
    auto Pos = Short.find(":ss");
    if (Pos != std::string::npos) Short.erase(Pos, 3);
    S.ShortTimeFormat = Short;
  }
  // Locales without a 12-hour clock have no markers; their patterns never ask for them.
  std::string Am = Text(AM_STR), Pm = Text(PM_STR);
  // One marker is enough to replace both, so the pair comes from one source and a default is not
  // mixed with a locale's text.
  if (!Am.empty() || !Pm.empty()) {
    S.TimeAMString = Am;
    S.TimePMString = Pm;
  }
  freelocale(Tim);
  return S;
}

#endif

// The locale is read once, on the first call. Later calls return the same object, so a change made
// through the reference is seen by every later reader.
TFormatSettings& FormatSettings() {
  auto& Slot = SettingsSlot();
  if (!Slot) Slot = std::make_unique<TFormatSettings>(LocaleFormatSettings());
  return *Slot;
}

// Assigns into the existing object instead of replacing it, so references obtained earlier from
// FormatSettings stay valid and show the new values.
void SetFormatSettings(const TFormatSettings& Value) { FormatSettings() = Value; }

// ---- letter case -------------------------------------------------------------------------
namespace {

#ifndef _WIN32
// The lookup runs once and the handle is kept for the life of the process. The result is null when
// neither locale is installed, and MapCase then uses its built-in ranges.
locale_t Utf8Locale() {
  static locale_t L = [] {
    locale_t R = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (R == static_cast<locale_t>(0))
      R = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return R;
  }();
  return L;
}
#endif

// Case mapping of one code point; a small table keeps Latin-1, Latin Extended-A, Greek and
// Cyrillic folding working even where no UTF-8 locale is installed.
char32_t MapCase(char32_t C, bool Upper) {
  // ASCII is settled here, without the platform's tables, so its mapping does not depend on any
  // locale.
  if (C < 0x80) {
    if (Upper && C >= 'a' && C <= 'z') return C - 32;
    if (!Upper && C >= 'A' && C <= 'Z') return C + 32;
    return C;
  }
#ifdef _WIN32
  // The platform's wide characters are UTF-16 units: its tables cover the first plane.
  if (C < 0x10000)
    return static_cast<char32_t>(Upper ? towupper(static_cast<wint_t>(C))
                                       : towlower(static_cast<wint_t>(C)));
#else
  if (locale_t L = Utf8Locale(); L != static_cast<locale_t>(0))
    return static_cast<char32_t>(Upper ? towupper_l(static_cast<wint_t>(C), L)
                                       : towlower_l(static_cast<wint_t>(C), L));
#endif
  // The two cases lie 0x20 apart in this block. The exceptions are the multiplication and division
  // signs, which are not letters, and sharp s, which has no partner at that distance.
  if (C >= 0xC0 && C <= 0xFE && C != 0xD7 && C != 0xF7 && C != 0xDF) {
    if (Upper && C >= 0xE0) return C - 0x20;
    if (!Upper && C <= 0xDE) return C + 0x20;
    return C;
  }
  if (C >= 0x100 && C <= 0x17F && C != 0x130 && C != 0x131 && C != 0x138 && C != 0x149 &&
      C != 0x178 && C != 0x17F) {
    // Upper and lower case alternate here, but the parity flips in two stretches: 0x100 is upper
    // and 0x101 its lower case, while 0x139 is upper and 0x13A its lower case. The code points
    // excluded above do not fit this pairing.
    bool OddUpper = (C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E);
    bool IsUpper = OddUpper ? (C % 2 == 1) : (C % 2 == 0);
    if (Upper && !IsUpper) return C - 1;
    if (!Upper && IsUpper) return C + 1;
    return C;
  }
  if (C >= 0x391 && C <= 0x3A9 && !Upper) return C + 0x20;
  // Final sigma (0x3C2) is left out because 0x3A2, which the subtraction would give, is not a
  // letter.
  if (C >= 0x3B1 && C <= 0x3C9 && C != 0x3C2 && Upper) return C - 0x20;
  if (C >= 0x410 && C <= 0x42F && !Upper) return C + 0x20;
  if (C >= 0x430 && C <= 0x44F && Upper) return C - 0x20;
  // This part of Cyrillic pairs at a distance of 0x50, not 0x20: 0x401 maps to 0x451.
  if (C >= 0x400 && C <= 0x40F && !Upper) return C + 0x50;
  if (C >= 0x450 && C <= 0x45F && Upper) return C - 0x50;
  return C;
}

// Decodes one UTF-8 sequence at S[I]; returns its length, or 0 for an invalid sequence.
int DecodeUtf8(std::string_view S, size_t I, char32_t& C) {
  unsigned char B = static_cast<unsigned char>(S[I]);
  int Len;
  if (B < 0x80) { C = B; return 1; }
  if ((B & 0xE0) == 0xC0) { Len = 2; C = B & 0x1F; }
  else if ((B & 0xF0) == 0xE0) { Len = 3; C = B & 0x0F; }
  else if ((B & 0xF8) == 0xF0) { Len = 4; C = B & 0x07; }
  else return 0;
  // Checked before the continuation bytes are read, so a sequence cut off by the end of S is
  // invalid and not read past.
  if (I + Len > S.size()) return 0;
  for (int K = 1; K < Len; ++K) {
    unsigned char N = static_cast<unsigned char>(S[I + K]);
    if ((N & 0xC0) != 0x80) return 0;
    C = (C << 6) | (N & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. It rejects overlong
  // forms, such as C0 80 for zero; surrogates and values above 0x10FFFF are rejected with them. C
  // may already have been written when 0 is returned, so callers must look at the length first.
  static const char32_t Min[] = {0, 0, 0x80, 0x800, 0x10000};
  if (C < Min[Len] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return Len;
}

// Appends 1 to 4 bytes, the lead byte carrying the high bits and each further byte six more: 0x416
// gives 0xC0 | 0x10 = D0, then 0x80 | 0x16 = 96. The code point is not checked for validity.
void EncodeUtf8(char32_t C, std::string& Out) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// Each code point of S through Map; a byte that starts no valid UTF-8 sequence stays as it is.
template <typename TMap>
std::string MapCodePoints(std::string_view S, TMap Map) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char32_t C;
    int Len = DecodeUtf8(S, I, C);
    // Moving on by a single byte lets decoding pick up again at the next valid sequence, and the
    // invalid byte reaches the result unchanged.
    if (Len == 0) {
      R += S[I++];
      continue;
    }
    EncodeUtf8(Map(C), R);
    I += Len;
  }
  return R;
}

std::string MapText(std::string_view S, bool Upper) {
  return MapCodePoints(S, [Upper](char32_t C) { return MapCase(C, Upper); });
}

}  // namespace

std::string AnsiUpperCase(std::string_view S) { return MapText(S, true); }
std::string AnsiLowerCase(std::string_view S) { return MapText(S, false); }

// Changes ASCII letters only. Bytes from 0x80 up are left alone, so UTF-8 text stays intact;
// AnsiUpperCase also maps the other letters.
std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return R;
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return R;
}

// Each letter folds upper, lower and upper again, so that letters with several forms (final
// sigma, dotless i, the long s, the Kelvin sign) meet in one key, and so that the key of a
// non-ASCII text orders like the key of an ASCII one (upper case throughout).
std::string TextKey(std::string_view S) {
  bool Ascii = true;
  for (char C : S)
    if (static_cast<unsigned char>(C) >= 0x80) { Ascii = false; break; }
  // A shortcut with the same result: for ASCII, the upper, lower, upper chain also ends in plain
  // upper case.
  if (Ascii) return UpperCase(S);
  return MapCodePoints(S,
                       [](char32_t C) { return MapCase(MapCase(MapCase(C, true), false), true); });
}

// Compares the keys byte by byte, which for valid UTF-8 is code point order and not a language's
// alphabet. As the keys are upper case, '_' (0x5F) sorts after the letters A to Z. The result is
// exactly -1, 0 or 1.
int CompareText(std::string_view A, std::string_view B) {
  std::string KA = TextKey(A), KB = TextKey(B);
  int R = KA.compare(KB);
  return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

bool SameText(std::string_view A, std::string_view B) {
  // Identical bytes need no keys. Different sizes do not prove a difference, because two forms of
  // a letter can take different numbers of bytes: the Kelvin sign takes three, k one.
  if (A.size() == B.size()) {
    bool Equal = true;
    for (size_t I = 0; I < A.size() && Equal; ++I) Equal = A[I] == B[I];
    if (Equal) return true;
  }
  return TextKey(A) == TextKey(B);
}

int CompareStr(std::string_view A, std::string_view B) {
  int R = A.compare(B);
  return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

// ---- numbers -----------------------------------------------------------------------------
std::string IntToStr(std::int64_t Value) { return std::to_string(Value); }

// Digits is a minimum width, held to 0..16, and longer values are not cut: 255 gives "00FF" with 4
// digits and "FF" with 1.
std::string IntToHex(std::uint64_t Value, int Digits) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%0*llX", Digits < 0 ? 0 : (Digits > 16 ? 16 : Digits),
                static_cast<unsigned long long>(Value));
  return Buf;
}

std::string FloatToStr(double Value) { return FloatToStr(Value, FormatSettings()); }

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Value == 0) return "0";  // also for -0.0
  char Buf[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
  std::snprintf(Buf, sizeof Buf, "%.15G", Value);
  std::string R = Buf;
  // %G writes "1E+20"; the general format writes the exponent without the plus sign's
  // leading zeros kept, e.g. "1E20" and "1E-5".
  auto E = R.find('E');
  if (E != std::string::npos) {
    std::string Mant = R.substr(0, E), Exp = R.substr(E + 1);
    bool Neg = !Exp.empty() && Exp[0] == '-';
    if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) Exp.erase(0, 1);
    while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
    R = Mant + "E" + (Neg ? "-" : "") + Exp;
  }
  for (char& C : R)
    if (C == '.') C = Settings.DecimalSeparator;
  return R;
}

// Accepts surrounding blanks, one sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Any other character, or no digit at all, gives false, and Value is then left untouched.
bool TryStrToInt(std::string_view S, int& Value) {
  std::string T = Trim(S);
  if (T.empty()) return false;
  size_t I = 0;
  bool Neg = false;
  if (T[0] == '+' || T[0] == '-') { Neg = T[0] == '-'; I = 1; }
  int Base = 10;
  if (I < T.size() && T[I] == '$') { Base = 16; ++I; }
  else if (I + 1 < T.size() && T[I] == '0' && (T[I + 1] == 'x' || T[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  if (I >= T.size()) return false;
  std::int64_t V = 0;
  for (; I < T.size(); ++I) {
    int D;
    char C = T[I];
    if (C >= '0' && C <= '9') D = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f') D = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F') D = C - 'A' + 10;
    else return false;
    V = V * Base + D;
    // Stopping just above 32 bits keeps V small enough that the next multiplication cannot
    // overflow 64 bits, however long the text is.
    if (V > 0x100000000LL) return false;
  }
  if (Neg) V = -V;
  if (Base == 10 && (V < INT32_MIN || V > INT32_MAX)) return false;
  // Hexadecimal may use all 32 bits, so "$FFFFFFFF" is accepted and becomes -1 through the cast
  // below, while the decimal 4294967295 is refused.
  if (Base == 16 && (V < INT32_MIN || V > 0xFFFFFFFFLL)) return false;
  Value = static_cast<int>(static_cast<std::uint32_t>(V));
  return true;
}

int StrToInt(std::string_view S) {
  int V;
  if (!TryStrToInt(S, V))
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return V;
}

int StrToIntDef(std::string_view S, int Default) {
  int V;
  return TryStrToInt(S, V) ? V : Default;
}

// Independent of the C library's locale: only the settings' separator counts.
double StrToFloat(std::string_view S) {
  std::string T = Trim(S);
  char Dec = FormatSettings().DecimalSeparator;
  for (char& C : T)
    if (C == Dec) C = '.';
  const char* First = T.c_str();
  // from_chars takes no leading plus, so it is skipped here. Before a minus it stays, which makes
  // "+-1" fail.
  if (T.size() > 1 && T[0] == '+' && T[1] != '-') ++First;
  double V = 0;
  auto [End, Err] = std::from_chars(First, T.c_str() + T.size(), V);
  // The whole text must be used up, so "1.5x" fails. from_chars also reads "inf" and "nan", which
  // the isfinite test turns away.
  if (T.empty() || Err != std::errc() || End != T.c_str() + T.size() || !std::isfinite(V))
    throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  return V;
}

// Control characters count as blanks too. The unsigned cast matters: where char is signed, UTF-8
// bytes from 0x80 up would be negative and get trimmed.
std::string TrimLeft(std::string_view S) {
  size_t I = 0;
  while (I < S.size() && static_cast<unsigned char>(S[I]) <= ' ') ++I;
  return std::string(S.substr(I));
}

std::string TrimRight(std::string_view S) {
  size_t N = S.size();
  while (N > 0 && static_cast<unsigned char>(S[N - 1]) <= ' ') --N;
  return std::string(S.substr(0, N));
}

std::string Trim(std::string_view S) { return TrimRight(TrimLeft(S)); }

// ---- pseudo-random numbers ---------------------------------------------------------------
namespace {
// Holds the last seed set, not the generator's state, and drawing numbers does not change it.
// SetRandSeed(RandSeed()) therefore restarts the current sequence.
std::uint32_t GSeed = 0;
std::mt19937& Generator() {
  static std::mt19937 G(GSeed);
  return G;
}
}  // namespace

void SetRandSeed(std::uint32_t Seed) {
  GSeed = Seed;
  Generator().seed(Seed);
}

std::uint32_t RandSeed() { return GSeed; }

void Randomize() {
  auto T = std::chrono::steady_clock::now().time_since_epoch().count() ^
           std::chrono::system_clock::now().time_since_epoch().count();
  // Folds the high half of the mixed clock values into the low half, so both count in the 32-bit
  // seed.
  SetRandSeed(static_cast<std::uint32_t>(T ^ (T >> 32)));
}

// The distribution includes both ends, hence Range - 1: Random(6) gives 0 to 5. A Range of zero or
// less gives 0 and uses up no random number.
int Random(int Range) {
  if (Range <= 0) return 0;
  return static_cast<int>(std::uniform_int_distribution<std::uint32_t>(
      0, static_cast<std::uint32_t>(Range - 1))(Generator()));
}

double Random() { return std::uniform_real_distribution<double>(0.0, 1.0)(Generator()); }

}  // namespace kirva
