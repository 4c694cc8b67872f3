/*
 * Turns a QLocale into the suite's format settings, a 24-hour flag and the first day of the week.
 * LocaleChoiceOf fetches Qt's date and time patterns and passes them through PatternFromQt, which
 * rewrites them in the suite's letters and hands back the separator it met. A pattern that comes
 * out empty leaves the default setting in place.
 */
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/LocaleFormats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace kirva {

// Works on runs of one repeated character. With '/' as Placeholder, "dd.MM.yyyy" gives
// "dd/mm/yyyy" and Separator '.'; with Placeholder 0 the punctuation stays and Separator remains
// 0.
std::string PatternFromQt(const QString& Qt, char Placeholder, char& Separator) {
  const std::string S = Qt.toStdString();
  std::string Out;
  Separator = 0;
  for (std::size_t I = 0; I < S.size();) {
    const char C = S[I];
    std::size_t N = 1;
    while (I + N < S.size() && S[I + N] == C) ++N;
    // Quoted text changes to double quotes, so "d 'de' MMMM" becomes d "de" mmmm. An unclosed
    // quote runs to the end of the pattern.
    if (C == '\'') {  // quoted text, '' a quote
      const std::size_t End = S.find('\'', I + 1);
      const std::string Text = S.substr(I + 1, (End == std::string::npos ? S.size() : End) - I - 1);
      if (Text.empty() && End == I + 1) Out += "'\"'\"'";
      else Out += "\"" + Text + "\"";
      I = End == std::string::npos ? S.size() : End + 1;
      continue;
    }
    switch (C) {
      case 'd': Out += std::string(std::min<std::size_t>(N, 4), 'd'); break;
      case 'M': Out += std::string(std::min<std::size_t>(N, 4), 'm'); break;
      case 'y': Out += N >= 3 ? "yyyy" : "yy"; break;
      case 'h': case 'H': Out += N >= 2 ? "hh" : "h"; break;
      // Minutes become n because m already stands for the month in the result.
      case 'm': Out += N >= 2 ? "nn" : "n"; break;
      case 's': Out += N >= 2 ? "ss" : "s"; break;
      case 'z': break;  // milliseconds are not shown
      case 't': break;  // the zone's name is not shown
      case 'A': case 'a': {
        const bool Upper = C == 'A';
        Out += Upper ? "AMPM" : "ampm";
        // Takes the P along with the A, so "AP" yields one marker.
        if (I + N < S.size() && (S[I + N] == 'P' || S[I + N] == 'p')) ++N;
        break;
      }
      default:
        // Other letters are quoted so that they are not read as format codes.
        if (std::isalpha(static_cast<unsigned char>(C))) {
          Out += "\"" + std::string(N, C) + "\"";
        } else if (Placeholder && (C == '.' || C == '/' || C == '-' || C == ':') && (!Separator || Separator == C)) {
          // The first separator found settles which character is replaced from here on.
          Separator = C;
          Out += std::string(N, Placeholder);
        } else if (C == '"') {
          Out += "'\"'";
        } else {
          Out += std::string(N, C);
        }
    }
    I += N;
  }
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

TLocaleChoice LocaleChoiceOf(const QLocale& Locale) {
  TLocaleChoice C;
  TFormatSettings& F = C.Formats;
  char Sep = 0;
  if (std::string D = PatternFromQt(Locale.dateFormat(QLocale::ShortFormat), '/', Sep); !D.empty()) {
    F.ShortDateFormat = D;
    if (Sep) F.DateSeparator = Sep;
  }
  char LongSep = 0;
  if (std::string D = PatternFromQt(Locale.dateFormat(QLocale::LongFormat), 0, LongSep); !D.empty())
    F.LongDateFormat = D;
  // A schedule's times are minutes: seconds some locales' short form carries (the C locale's
  // "HH:mm:ss") would stand in every box and row header.
  QString Time = Locale.timeFormat(QLocale::ShortFormat);
  // The separator before the seconds goes too: "h:mm:ss AP" becomes "h:mm AP".
  Time.remove(QRegularExpression("[:.]?s+"));
  // Read from Qt's pattern, where an A in either case marks a 12-hour clock.
  C.Hours24 = !Time.contains('A', Qt::CaseInsensitive);
  if (std::string T = PatternFromQt(Time, ':', Sep); !T.empty()) {
    F.ShortTimeFormat = T;
    if (Sep) F.TimeSeparator = Sep;
  }
  // Sep is not stored here: TimeSeparator stays as the short form set it.
  if (std::string T = PatternFromQt(Locale.timeFormat(QLocale::LongFormat), ':', Sep); !T.empty())
    F.LongTimeFormat = T;
  F.TimeAMString = Locale.amText().toStdString();
  F.TimePMString = Locale.pmText().toStdString();
  for (int M = 1; M <= 12; ++M) {
    F.ShortMonthNames[M - 1] = Locale.monthName(M, QLocale::ShortFormat).toStdString();
    F.LongMonthNames[M - 1] = Locale.monthName(M, QLocale::LongFormat).toStdString();
  }
  for (int D = 1; D <= 7; ++D) {  // Qt counts from Monday, the suite from Sunday
    // The remainder moves only Sunday: 7 becomes index 0, while Monday to Saturday keep 1 to 6.
    F.ShortDayNames[D % 7] = Locale.dayName(D, QLocale::ShortFormat).toStdString();
    F.LongDayNames[D % 7] = Locale.dayName(D, QLocale::LongFormat).toStdString();
  }
  const QString Dec = Locale.decimalPoint(), Group = Locale.groupSeparator();
  // The fields hold one char, so a separator that is longer or outside ASCII, such as a no-break
  // space, leaves the default.
  if (Dec.size() == 1 && Dec[0].unicode() < 128) F.DecimalSeparator = static_cast<char>(Dec[0].unicode());
  if (Group.size() == 1 && Group[0].unicode() < 128) F.ThousandSeparator = static_cast<char>(Group[0].unicode());
  // Keeps Qt's numbering, Monday 1 to Sunday 7, unlike the day names above.
  C.FirstDayOfWeek = static_cast<int>(Locale.firstDayOfWeek());
  return C;
}

}  // namespace kirva

#endif
