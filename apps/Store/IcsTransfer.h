// iCalendar files in and out of a store, and the agenda of a span of days.
//
// Import is one transaction: a file that cannot be read, or an event that cannot be placed,
// refuses the whole file with the line and the reason, and the store stays as it was. An
// event's categories that name resources make its resources (several: one shared
// appointment); with none, the resource chosen for the import; without one it is refused.
// The same UID again replaces the stored appointment (its series and overrides with it) when
// its SEQUENCE, then its LAST-MODIFIED, is newer, and is left out otherwise.
#pragma once

#include <string>
#include <vector>

#include "apps/Calendar/ICalendar.h"
#include "apps/Store/SchedulerStore.h"

namespace kirva {

// An import refused, with what to show the user (the file's line and the reason).
class EImportRefused : public Exception {
public:
  explicit EImportRefused(const std::string& Message, bool NoResource = false)
      : Exception(Message), FNoResource(NoResource) {}
  // Refused because an event names no resource and none was chosen for such events.
  bool NoResource() const { return FNoResource; }

private:
  bool FNoResource;
};

struct TImportOptions {
  std::string Resource;  // for the events whose categories name no resource
};

struct TImportResult {
  int Added = 0;
  int Updated = 0;
  int Unchanged = 0;  // an older or the same SEQUENCE of what the store holds
  // Components the scheduler does not keep (to-dos, journal entries), in words.
  std::vector<std::string> Notes;
};

// EImportRefused (nothing written) for a file or an event that cannot be imported;
// EStoreError when the store refuses the write (nothing written either).
TImportResult ImportCalendar(TSchedulerStore& Store, const std::string& Text,
                             const TImportOptions& Options = {});

struct TExportOptions {
  std::string Resource;  // only its appointments (empty: all)
  bool HasFrom = false, HasTo = false;
  TDate From = 0, To = 0;  // days of the display zone: what shows on them (a series whole)
  const TTimeZone* Display = nullptr;  // nullptr: the system's zone
};

// The file of the appointments chosen; Count gets how many events it holds. Now (UTC) stamps
// the events that carry no LAST-MODIFIED.
std::string ExportCalendar(TSchedulerStore& Store, const TExportOptions& Options, TMoment Now,
                           int& Count, std::vector<TStoreProblem>& Problems);

// One line per occurrence and resource, for the occurrences that start on a day from First
// to Last of Display, sorted by start, then resource, then description:
// "YYYY-MM-DD HH:MM-HH:MM<TAB>resource<TAB>description", an end on a later day as
// "YYYY-MM-DD HH:MM-YYYY-MM-DD HH:MM", an all-day one as "YYYY-MM-DD all-day"; backslash,
// tab and line break in the texts written "\\", "\t", "\n".
std::vector<std::string> AgendaLines(TSchedulerStore& Store, TDate First, TDate Last,
                                     const TTimeZone& Display, std::vector<TStoreProblem>& Problems,
                                     const TRecurrenceLimits& Limits = {});

// One agenda line: Start and End are wall times of the display zone.
std::string AgendaLine(TMoment Start, TMoment End, bool AllDay, const std::string& Resource,
                       const std::string& Description);

// The event a stored row is in a file, and back.
TCalEvent EventOf(const TStoredAppt& Row);

}  // namespace kirva
