// The import of iCalendar files from anywhere. Each input is a file, read with small bounds
// on its size, depth and lists. The model is the round trip that an export and an import
// again make of it:
//  - a file that cannot be read is refused with a line of the file;
//  - what was read, written and read again is the same events, field for field;
//  - each event's series has the same occurrences in a window around its start, read either
//    way, and no expansion gives more than its bound, whatever COUNT or BY lists say;
//  - nothing but EIcalError leaves the reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/Calendar/ICalendar.h"
#include "apps/Calendar/Recurrence.h"

using namespace kirva;

namespace {

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "model mismatch: %s\n", What.c_str());
  std::abort();
}

TSeries SeriesOf(const TCalEvent& E) {
  TSeries S;
  S.Start = E.Start;
  S.End = E.End;
  S.Zone = E.TZID.empty() ? nullptr : TTimeZone::Find(E.TZID);
  S.AllDay = E.AllDay;
  S.RRule = E.RRule;
  S.RDates = E.RDates;
  S.ExDates = E.ExDates;
  return S;
}

void Same(const TCalEvent& A, const TCalEvent& B, std::size_t Index) {
  const std::string At = "event " + std::to_string(Index) + " (" + A.UID + "): ";
  if (A.UID != B.UID) Fail(At + "UID");
  if (A.TZID != B.TZID) Fail(At + "TZID " + A.TZID + " / " + B.TZID);
  if (A.AllDay != B.AllDay) Fail(At + "all-day");
  if (A.Start != B.Start || A.End != B.End) Fail(At + "times");
  if (A.Summary != B.Summary) Fail(At + "summary");
  if (A.Categories != B.Categories) Fail(At + "categories");
  if (A.RecurrenceID != B.RecurrenceID) Fail(At + "RECURRENCE-ID " + A.RecurrenceID + " / " + B.RecurrenceID);
  if (A.Cancelled != B.Cancelled) Fail(At + "cancelled");
  if (A.Sequence != B.Sequence || A.LastModified != B.LastModified) Fail(At + "revision");
  if (A.AlarmEnabled != B.AlarmEnabled || A.AlarmAdvance != B.AlarmAdvance) Fail(At + "alarm");
  if (A.Extra != B.Extra) Fail(At + "extra:\n" + A.Extra + "\n--\n" + B.Extra);
  if (A.RRule.empty() != B.RRule.empty()) Fail(At + "RRULE lost or made");

  TRecurrenceLimits Limits;
  Limits.MaxOccurrences = 64;
  Limits.MaxSteps = 400;
  Limits.MaxDates = 100;
  const TSeries SA = SeriesOf(A), SB = SeriesOf(B);
  if (SeriesProblem(SA).empty() != SeriesProblem(SB).empty()) Fail(At + "series readable only one way");
  const TMoment From = A.Start - MsPerDay, To = A.Start + 400 * MsPerDay;
  bool TA = false, TB = false;
  const auto OA = ExpandSeries(SA, From, To, Limits, &TA);
  const auto OB = ExpandSeries(SB, From, To, Limits, &TB);
  if (OA.size() > 64 || OB.size() > 64) Fail(At + "an expansion beyond its bound");
  if (OA != OB || TA != TB) Fail(At + "occurrences differ: " + std::to_string(OA.size()) + " / " + std::to_string(OB.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TIcalLimits Small;
  Small.MaxBytes = 1 << 16;
  Small.MaxLineBytes = 8192;
  Small.MaxDepth = 6;
  Small.MaxComponents = 300;
  Small.MaxProperties = 200;
  Small.MaxDates = 100;
  TCalFile First;
  try {
    First = ReadCalendar(Text, Small);
  } catch (const EIcalError& E) {
    const auto Lines = std::count(Text.begin(), Text.end(), '\n') + std::count(Text.begin(), Text.end(), '\r') + 1;
    if (E.Line() < 1 || E.Line() > Lines) Fail("a refusal names line " + std::to_string(E.Line()));
    return 0;
  }
  const std::string Written = WriteCalendar(First, 25569 * MsPerDay + 1700000000000LL);
  TCalFile Second;
  try {
    Second = ReadCalendar(Written);
  } catch (const EIcalError& E) {
    Fail("what was written does not read: " + E.Message() + "\n" + Written);
  }
  if (Second.Resources != First.Resources) Fail("resources");
  if (Second.Events.size() != First.Events.size()) Fail("event count");
  for (std::size_t I = 0; I < First.Events.size(); ++I) Same(First.Events[I], Second.Events[I], I);
  return 0;
}
