#include "apps/Store/StoreSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <set>

#include "apps/Store/IcsTransfer.h"
#include "apps/Store/StoreSeries.h"

namespace kirva {

namespace {

// A word longer than this is indexed by its beginning only: prefixes up to it still find
// it, and a store's index entries stay small (PostgreSQL takes lexemes of up to 2 KB).
constexpr std::size_t MaxWordBytes = 64;
// The words of one appointment past this are not indexed: a tsvector holds at most 1 MB,
// and a description of 1 MB must still be stored.
constexpr std::size_t MaxWordsBytes = 256 * 1024;

// Letters whose accent is part of the letter, which no decomposition takes off.
UChar32 Unstroked(UChar32 C, UChar32& Second) {
  Second = 0;
  switch (C) {
    case 0x00F8: return 'o';  // ø
    case 0x0111: return 'd';  // đ
    case 0x0127: return 'h';  // ħ
    case 0x0131: return 'i';  // dotless ı
    case 0x0142: return 'l';  // ł
    case 0x0167: return 't';  // ŧ
    case 0x0180: return 'b';  // ƀ
    case 0x00E6: Second = 'e'; return 'a';  // æ
    case 0x0153: Second = 'e'; return 'o';  // œ
    case 0x00FE: Second = 'h'; return 't';  // þ
    default: return C;
  }
}

bool WordChar(UChar32 C) {
  const auto Category = U_GET_GC_MASK(C);
  return (Category & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Appends code point C to Word unless the word is full.
void Put(std::string& Word, UChar32 C) {
  char Buf[4];
  std::size_t N = 0;
  if (C < 0x80) Buf[N++] = static_cast<char>(C);
  else if (C < 0x800) Buf[N++] = static_cast<char>(0xC0 | (C >> 6)), Buf[N++] = static_cast<char>(0x80 | (C & 0x3F));
  else if (C < 0x10000)
    Buf[N++] = static_cast<char>(0xE0 | (C >> 12)), Buf[N++] = static_cast<char>(0x80 | ((C >> 6) & 0x3F)),
    Buf[N++] = static_cast<char>(0x80 | (C & 0x3F));
  else
    Buf[N++] = static_cast<char>(0xF0 | (C >> 18)), Buf[N++] = static_cast<char>(0x80 | ((C >> 12) & 0x3F)),
    Buf[N++] = static_cast<char>(0x80 | ((C >> 6) & 0x3F)), Buf[N++] = static_cast<char>(0x80 | (C & 0x3F));
  if (Word.size() + N <= MaxWordBytes) Word.append(Buf, N);
}

// The folded words of Text in their order, duplicates kept.
template <typename F>
void EachWord(const std::string& Text, F&& Take) {
  UErrorCode Status = U_ZERO_ERROR;
  const icu::Normalizer2* Nfkd = icu::Normalizer2::getNFKDInstance(Status);
  // Decomposed first, so that compatibility forms ("№", full-width letters) fold too,
  // and again after folding, which may compose.
  icu::UnicodeString D = icu::UnicodeString::fromUTF8(Text);
  if (U_SUCCESS(Status)) D = Nfkd->normalize(D, Status);
  D.foldCase();
  if (U_SUCCESS(Status)) D = Nfkd->normalize(D, Status);
  if (U_FAILURE(Status)) D = icu::UnicodeString::fromUTF8(Text).foldCase();
  std::string Word;
  for (int32_t I = 0; I < D.length();) {
    UChar32 C = D.char32At(I);
    I += U16_LENGTH(C);
    if ((U_GET_GC_MASK(C) & U_GC_M_MASK) != 0) continue;  // marks: accents go
    if (!WordChar(C)) {
      if (!Word.empty()) Take(std::move(Word));
      Word.clear();
      continue;
    }
    UChar32 Second = 0;
    C = Unstroked(C, Second);
    Put(Word, C);
    if (Second) Put(Word, Second);
  }
  if (!Word.empty()) Take(std::move(Word));
}

}  // namespace

std::string SearchWords(const std::string& Text) {
  std::string Out;
  std::set<std::string> Seen;
  EachWord(Text, [&](std::string W) {
    if (Out.size() + W.size() + 1 > MaxWordsBytes || !Seen.insert(W).second) return;
    if (!Out.empty()) Out += ' ';
    Out += W;
  });
  return Out;
}

std::string ApptSearchWords(const TStoredAppt& Appt) {
  std::string Text = Appt.Description;
  for (const std::string& Name : Appt.Schedules) Text += "\n" + Name;
  return SearchWords(Text);
}

std::vector<std::string> SearchQueryWords(const std::string& Text) {
  std::vector<std::string> Words;
  EachWord(Text, [&](std::string W) {
    if (std::find(Words.begin(), Words.end(), W) == Words.end()) Words.push_back(std::move(W));
  });
  return Words;
}

bool SearchMatches(const std::vector<std::string>& Query, const std::string& Words) {
  if (Query.empty()) return false;
  for (const std::string& Q : Query) {
    bool Found = false;
    for (std::size_t At = 0; At < Words.size() && !Found;) {
      const std::size_t End = std::min(Words.find(' ', At), Words.size());
      Found = End - At >= Q.size() && Words.compare(At, Q.size(), Q) == 0;
      At = End + 1;
    }
    if (!Found) return false;
  }
  return true;
}

std::vector<TStoredAppt> ScanForWords(std::vector<TStoredAppt> Rows, const std::string& Text,
                                      std::size_t Limit, bool& More) {
  More = false;
  const std::vector<std::string> Query = SearchQueryWords(Text);
  std::vector<TStoredAppt> Found;
  for (TStoredAppt& R : Rows) {
    if (!SearchMatches(Query, ApptSearchWords(R))) continue;
    if (Limit && Found.size() == Limit) {
      More = true;
      break;
    }
    Found.push_back(std::move(R));
  }
  return Found;
}

std::string Fts5Query(const std::vector<std::string>& Words) {
  std::string Q;
  for (const std::string& W : Words) {
    if (!Q.empty()) Q += ' ';
    Q += '"';
    for (char C : W) Q += C == '"' ? std::string("\"\"") : std::string(1, C);
    Q += "\"*";
  }
  return Q;
}

std::string TsQuery(const std::vector<std::string>& Words) {
  std::string Q;
  for (const std::string& W : Words) {
    if (!Q.empty()) Q += " & ";
    Q += '\'';
    for (char C : W) {
      if (C == '\'' || C == '\\') Q += C;  // doubled: taken as the character itself
      Q += C;
    }
    Q += "':*";
  }
  return Q;
}

// ---- the list of matches -----------------------------------------------------------------

namespace {

// The wall times of Display an occurrence row shows at.
void ShownTimes(const TStoredAppt& Row, const TTimeZone& Display, TMoment& Start, TMoment& End) {
  const TTimeZone* Zone = ZoneOf(Row);
  Start = Zone ? Display.ToLocal(StoredStart(Row)) : StoredStart(Row);
  End = Zone ? Display.ToLocal(StoredEnd(Row)) : StoredEnd(Row);
}

// How far ahead a series' next occurrence is looked for, a year at a time, and how far
// back its last one when it has none ahead.
constexpr int YearsAhead = 30;
constexpr int YearsBack = 30;

// The occurrence a series is listed by: its next one from Today, else its last one before;
// a changed occurrence (an override) counts where it lies now.
bool ListedOccurrence(const TStoredAppt& Master, const std::vector<TStoredAppt>& Overrides,
                      std::int64_t Today, const TTimeZone& Display, TStoredAppt& Found) {
  const bool Floating = ZoneOf(Master) == nullptr;
  auto Window = [&](std::int64_t FirstDay, std::int64_t LastDay, TMoment& F, TMoment& T) {
    if (Floating) {
      F = FirstDay * MsPerDay;
      T = (LastDay + 1) * MsPerDay;
    } else {
      TMoment Unused = 0;
      DisplayDay(FirstDay, Display, F, Unused);
      DisplayDay(LastDay, Display, Unused, T);
    }
  };
  auto ShownStart = [&](const TStoredAppt& O) {
    TMoment S = 0, E = 0;
    ShownTimes(O, Display, S, E);
    return S;
  };
  const TStoredAppt* Next = nullptr;  // the override nearest from today on
  const TStoredAppt* Last = nullptr;  // and the latest before
  for (const TStoredAppt& O : Overrides) {
    const TMoment S = ShownStart(O);
    if (DayOf(S) >= Today) {
      if (!Next || S < ShownStart(*Next)) Next = &O;
    } else if (!Last || S > ShownStart(*Last)) {
      Last = &O;
    }
  }
  for (int Year = 0; Year < YearsAhead; ++Year) {
    TMoment F = 0, T = 0;
    Window(Today + Year * 366, Today + (Year + 1) * 366 - 1, F, T);
    for (const TStoredAppt& O : OccurrencesOf(Master, Overrides, F, T, {})) {
      if (DayOf(ShownStart(O)) < Today) continue;
      Found = Next && ShownStart(*Next) < ShownStart(O) ? *Next : O;
      return true;
    }
    if (Next && DayOf(ShownStart(*Next)) < Today + (Year + 1) * 366) break;
  }
  if (Next) {
    Found = *Next;
    return true;
  }
  for (int Year = 0; Year < YearsBack; ++Year) {
    TMoment F = 0, T = 0;
    Window(Today - (Year + 1) * 366, Today - 1 - Year * 366, F, T);
    std::vector<TStoredAppt> Some = OccurrencesOf(Master, Overrides, F, T, {});
    while (!Some.empty() && DayOf(ShownStart(Some.back())) >= Today) Some.pop_back();
    if (!Some.empty()) {
      Found = Last && ShownStart(*Last) > ShownStart(Some.back()) ? *Last : Some.back();
      return true;
    }
    if (Last && DayOf(ShownStart(*Last)) >= Today - (Year + 1) * 366) break;
    if (Master.StartDay > Today - (Year + 1) * 366 + 1) break;  // nothing earlier
  }
  if (Last) {
    Found = *Last;
    return true;
  }
  return false;
}

}  // namespace

TSearchResult SearchAppointments(TSchedulerStore& Store, const std::string& Text, std::size_t Limit,
                                 TDate Today, const TTimeZone& Display,
                                 std::vector<TStoreProblem>& Problems) {
  TSearchResult Result;
  const std::vector<TStoredAppt> Rows = Store.Search(Text, Limit, Result.More, Problems);
  const auto TodayDay = static_cast<std::int64_t>(Trunc(Today));
  // A series is listed once: its overrides are the series' occurrences too.
  std::set<std::string> Masters;
  for (const TStoredAppt& R : Rows)
    if (R.IsSeries() && !R.IsOverride()) Masters.insert(TextKey(R.ID));
  std::set<std::string> Listed;
  for (const TStoredAppt& R : Rows) {
    if (R.IsOverride() && Masters.count(TextKey(R.SeriesID))) continue;
    TSearchHit Hit;
    Hit.Row = R;
    Hit.Occurrence = R;
    if (R.IsSeries() && !R.IsOverride()) {
      Hit.Series = true;
      if (const std::string Why = SeriesProblem(SeriesOf(R)); !Why.empty()) {
        Problems.push_back({R.ID, "Scheduler database \"" + Store.Location() + "\": appointment \"" + R.ID +
                                      "\" is not shown: " + Why});
        continue;
      }
      if (!ListedOccurrence(R, Store.LoadOverrides(R.ID), TodayDay, Display, Hit.Occurrence)) continue;
    }
    ShownTimes(Hit.Occurrence, Display, Hit.Start, Hit.End);
    if (!Listed.insert(TextKey(Hit.Occurrence.ID)).second) continue;
    Result.Hits.push_back(std::move(Hit));
  }
  std::stable_sort(Result.Hits.begin(), Result.Hits.end(), [](const TSearchHit& A, const TSearchHit& B) {
    if (A.Start != B.Start) return A.Start < B.Start;
    return A.Occurrence.ID < B.Occurrence.ID;
  });
  return Result;
}

std::vector<std::string> SearchLines(const TSearchHit& Hit) {
  std::vector<std::string> Names = Hit.Occurrence.Schedules;
  std::stable_sort(Names.begin(), Names.end(),
                   [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  std::vector<std::string> Lines;
  for (const std::string& Name : Names)
    Lines.push_back(AgendaLine(Hit.Start, Hit.End, Hit.Occurrence.AllDay, Name, Hit.Occurrence.Description));
  return Lines;
}

}  // namespace kirva
