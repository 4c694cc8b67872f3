// FormatDateTime and the conversions built on it. The pattern language is the one such
// frameworks use, so that patterns written for the desktop platform ("ddddd", "t",
// "h:nna/p") read the same here.
#include <cstdio>
#include <cstring>

#include "Framework/DateUtils.h"

namespace kirva {

namespace {

char ToUpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

bool StartsWithNoCase(std::string_view S, size_t Pos, std::string_view What) {
  if (S.size() - Pos < What.size()) return false;
  for (size_t I = 0; I < What.size(); ++I)
    if (ToUpperAscii(S[Pos + I]) != ToUpperAscii(What[I])) return false;
  return true;
}

// Which am/pm marker, if any, starts at Pos: its length, or 0.
size_t AmPmLength(std::string_view S, size_t Pos) {
  if (StartsWithNoCase(S, Pos, "am/pm")) return 5;
  if (StartsWithNoCase(S, Pos, "ampm")) return 4;
  if (StartsWithNoCase(S, Pos, "a/p")) return 3;
  return 0;
}

// Any am/pm marker outside quoted text puts every hour of the pattern on the 12-hour clock,
// wherever the marker stands.
bool HasAmPm(std::string_view Format) {
  char Quote = 0;
  for (size_t I = 0; I < Format.size(); ++I) {
    char C = Format[I];
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if ((C == 'a' || C == 'A') && AmPmLength(Format, I) > 0) {
      return true;
    }
  }
  return false;
}

class TDateFormatter {
public:
  TDateFormatter(TDateTime Value, const TFormatSettings& Settings)
      : FValue(Value), FSettings(Settings) {
    DecodeDateTime(Value, FYear, FMonth, FDay, FHour, FMin, FSec, FMSec);
  }

  std::string Run(std::string_view Format) {
    Append(Format, 0);
    return std::move(FOut);
  }

private:
  void Number(int Value, int Digits) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%0*d", Digits, Value);
    FOut += Buf;
  }

  // Nested formats (ddddd, t, c) expand at most two levels deep, so that a settings
  // pattern that names itself cannot recurse forever.
  void Append(std::string_view F, int Level) {
    if (Level >= 2) return;
    const bool Use12Hour = HasAmPm(F);
    char LastToken = ' ';
    size_t I = 0;
    auto CountOf = [&](char Starter) {
      int N = 1;
      while (I < F.size() && F[I] == Starter) {
        ++I;
        ++N;
      }
      return N;
    };
    while (I < F.size()) {
      const char Starter = F[I++];
      char Token = ToUpperAscii(Starter);
      if (Token >= 'A' && Token <= 'Z') {
        // m straight after an hour (only separators and literals between) means minutes.
        if (Token == 'M' && LastToken == 'H') Token = 'N';
        LastToken = Token;
      }
      switch (Token) {
        case 'Y': {
          int N = CountOf(Starter);
          if (N <= 2) Number(FYear % 100, 2);
          else Number(FYear, 4);
          break;
        }
        case 'M': {
          int N = CountOf(Starter);
          if (N <= 2) Number(FMonth, N);
          else if (FMonth >= 1 && FMonth <= 12)
            FOut += N == 3 ? FSettings.ShortMonthNames[FMonth - 1]
                           : FSettings.LongMonthNames[FMonth - 1];
          break;
        }
        case 'D': {
          int N = CountOf(Starter);
          if (N <= 2) Number(FDay, N);
          else if (N == 3) FOut += FSettings.ShortDayNames[DayOfWeek(FValue) - 1];
          else if (N == 4) FOut += FSettings.LongDayNames[DayOfWeek(FValue) - 1];
          else if (N == 5) Append(FSettings.ShortDateFormat, Level + 1);
          else Append(FSettings.LongDateFormat, Level + 1);
          break;
        }
        case 'H': {
          int N = CountOf(Starter);
          int H = FHour;
          if (Use12Hour) {
            if (H == 0) H = 12;
            else if (H > 12) H -= 12;
          }
          Number(H, N > 2 ? 2 : N);
          break;
        }
        case 'N': {
          int N = CountOf(Starter);
          Number(FMin, N > 2 ? 2 : N);
          break;
        }
        case 'S': {
          int N = CountOf(Starter);
          Number(FSec, N > 2 ? 2 : N);
          break;
        }
        case 'Z': {
          int N = CountOf(Starter);
          Number(FMSec, N > 3 ? 3 : N);
          break;
        }
        case 'T': {
          int N = CountOf(Starter);
          Append(N == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Level + 1);
          break;
        }
        case 'C': {
          CountOf(Starter);
          Append(FSettings.ShortDateFormat, Level + 1);
          if (FHour != 0 || FMin != 0 || FSec != 0) {
            FOut += ' ';
            Append(FSettings.LongTimeFormat, Level + 1);
          }
          break;
        }
        case 'A': {
          // The marker's letters come from the pattern, so "AM/PM" writes "PM" and "a/p"
          // writes "p"; ampm writes the settings' texts.
          const size_t Start = I - 1;
          const size_t Len = AmPmLength(F, Start);
          const bool Pm = FHour >= 12;
          if (Len == 5) FOut.append(F.substr(Start + (Pm ? 3 : 0), 2));
          else if (Len == 3) FOut.append(F.substr(Start + (Pm ? 2 : 0), 1));
          else if (Len == 4) FOut += Pm ? FSettings.TimePMString : FSettings.TimeAMString;
          else FOut += Starter;
          if (Len > 0) I = Start + Len;
          break;
        }
        case '/':
          if (FSettings.DateSeparator != '\0') FOut += FSettings.DateSeparator;
          break;
        case ':':
          if (FSettings.TimeSeparator != '\0') FOut += FSettings.TimeSeparator;
          break;
        case '\'':
        case '"': {
          size_t End = F.find(Starter, I);
          if (End == std::string_view::npos) End = F.size();
          FOut.append(F.substr(I, End - I));
          I = End < F.size() ? End + 1 : End;
          break;
        }
        default:
          FOut += Starter;
          break;
      }
    }
  }

  TDateTime FValue;
  const TFormatSettings& FSettings;
  int FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
  std::string FOut;
};

}  // namespace

std::string FormatDateTime(std::string_view Format, TDateTime Value,
                           const TFormatSettings& Settings) {
  return TDateFormatter(Value, Settings).Run(Format);
}

std::string FormatDateTime(std::string_view Format, TDateTime Value) {
  return FormatDateTime(Format, Value, FormatSettings());
}

std::string DateToStr(TDateTime Value) { return FormatDateTime("ddddd", Value); }
std::string TimeToStr(TDateTime Value) { return FormatDateTime("tt", Value); }
// Midnight shows the date alone.
std::string DateTimeToStr(TDateTime Value) { return FormatDateTime("c", Value); }

}  // namespace kirva
