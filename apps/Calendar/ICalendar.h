// iCalendar files (RFC 5545): events read from a file with their series, overrides, zones,
// alarms and the properties the scheduler does not use, and written back.
//
// Reading goes in two steps. The content lines are read here, so that a fault is named by
// its line: folding, names, parameters, BEGIN/END nesting, UTF-8, and bounds on size and
// depth. Their values are then read with libical (date-times, durations, RRULE, VTIMEZONE).
// A zone is taken from the system's zone database: by its name, by the name other programs
// write for it (a prefixed name, Outlook's Windows names, X-LIC-LOCATION), or else by the
// zone whose offsets agree with the file's VTIMEZONE.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Framework/SysUtils.h"
#include "apps/Calendar/CalendarTime.h"
#include "apps/Calendar/Recurrence.h"

namespace kirva {

// A file that cannot be read. Message(): "line 12: DTSTART \"2024-13-01\" is not a date-time".
class EIcalError : public Exception {
public:
  EIcalError(int Line, const std::string& Reason)
      : Exception("line " + std::to_string(Line) + ": " + Reason), FLine(Line), FReason(Reason) {}
  int Line() const { return FLine; }
  const std::string& Reason() const { return FReason; }

private:
  int FLine;
  std::string FReason;
};

struct TIcalLimits {
  std::size_t MaxBytes = 64u << 20;      // the whole file
  std::size_t MaxLineBytes = 1u << 20;   // one unfolded content line
  int MaxDepth = 8;                      // components within components
  std::size_t MaxComponents = 200000;
  std::size_t MaxProperties = 2000;      // of one component
  int MaxDates = 10000;                  // RDATE and EXDATE values of one event
};

struct TIcalProperty {
  std::string Name;  // upper case
  std::vector<std::pair<std::string, std::string>> Params;  // names upper case, values unquoted
  std::string Value;  // as written (escaped)
  std::string Text;   // the whole line, unfolded, as written
  int Line = 0;
  // The value of parameter Name ("" when absent).
  std::string Param(const std::string& Name) const;
};

struct TIcalComponent {
  std::string Name;  // upper case
  int Line = 0;
  std::vector<TIcalProperty> Properties;
  std::vector<TIcalComponent> Components;
  // The component's content lines as written (unfolded), joined by CRLF.
  std::string Text() const;
  const TIcalProperty* Find(const std::string& Name) const;
};

// The components of a file (its VCALENDARs). EIcalError at the first fault.
std::vector<TIcalComponent> ParseIcal(const std::string& Text, const TIcalLimits& Limits = {});

// TEXT values: "a\, b\nc" and back.
std::string UnescapeText(const std::string& Value);
std::string EscapeText(const std::string& Text);
// A value list split at its unescaped commas (CATEGORIES), each unescaped.
std::vector<std::string> SplitTextList(const std::string& Value);
// One content line folded to lines of at most 75 octets (never inside a UTF-8 character),
// each ended by CRLF.
std::string FoldLine(const std::string& Line);

// An event as the scheduler keeps it. Times are of the stored kind (UTC for an event in a
// zone, wall times for a floating or all-day one), lists as TStoredAppt keeps them.
struct TCalEvent {
  int Line = 0;  // where its BEGIN:VEVENT stands
  std::string UID;
  std::string TZID;  // a zone of the system's database; empty: floating or all-day
  bool AllDay = false;
  TMoment Start = 0, End = 0;
  std::string Summary;
  std::vector<std::string> Categories;
  std::string RRule, RDates, ExDates;
  std::string RecurrenceID;  // an override's, in the form of the series' kind
  bool Cancelled = false;    // STATUS:CANCELLED
  int Sequence = 0;
  std::string LastModified;  // UTC basic form; empty: unknown
  bool AlarmEnabled = false;
  int AlarmAdvance = 0;  // minutes before the start
  // The content lines the scheduler does not use, unfolded, joined by CRLF.
  std::string Extra;
};

struct TCalFile {
  std::vector<TCalEvent> Events;
  // The file's X-KIRVA-RESOURCE lines: the resources of the store it came from, in order.
  std::vector<std::string> Resources;
  // Components that are not events (to-dos, journal entries…), by name, as counted.
  std::vector<std::pair<std::string, int>> Skipped;
};

// Reads a whole file; EIcalError (and nothing read) at the first fault.
TCalFile ReadCalendar(const std::string& Text, const TIcalLimits& Limits = {});
// Writes the events, with a VTIMEZONE for every zone they use; Now (UTC) stamps events that
// carry no LAST-MODIFIED.
std::string WriteCalendar(const TCalFile& File, TMoment Now);

// Marks, among an override's extra lines, a RECURRENCE-ID with RANGE=THISANDFUTURE: its
// changes apply to its occurrence and to every later one of the series (RFC 5545, 3.2.13).
constexpr const char* ThisAndFutureMark = "X-KIRVA-RANGE:THISANDFUTURE";
// True when Extra (TCalEvent::Extra, TStoredAppt::Extra) holds that mark.
bool IsThisAndFuture(const std::string& Extra);

// An alarm of an event (VALARM) by its trigger: before or after the start or the end, or at
// an instant of its own.
struct TCalAlarm {
  enum TRelated { arStart, arEnd, arAbsolute };
  TRelated Related = arStart;
  TMoment Offset = 0;  // from the start or end (negative: before)
  TMoment At = 0;      // UTC, for arAbsolute
  bool operator==(const TCalAlarm&) const = default;
};
// The alarms among Extra's content lines (TCalEvent::Extra, TStoredAppt::Extra): each VALARM
// whose TRIGGER can be read; the others are passed over.
std::vector<TCalAlarm> AlarmsOf(const std::string& Extra);

// The zone of the system's database a TZID of another program names; empty when none.
// VTimezone: the file's definition of it (nullptr: none), for X-LIC-LOCATION and offsets.
std::string SystemZoneFor(const std::string& TZID, const TIcalComponent* VTimezone);
// Outlook's name of a zone ("W. Europe Standard Time"), as the zone database names it.
std::string ZoneOfWindowsName(const std::string& Name);
// The main zone of each region, as those Windows names stand for them.
std::vector<std::string> MainZoneNames();

}  // namespace kirva
