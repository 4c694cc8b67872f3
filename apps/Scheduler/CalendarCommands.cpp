/*
 * Moves appointments between the store and calendar files and prints them as agenda or search
 * lines. RunCalendarCommand picks one helper, and each helper opens the store itself: Import for
 * writing, the others read-only. Import and Export hold the whole calendar text in memory.
 * Problems that Export, Agenda and Search collect go to Err through Notes, which keeps Out to the
 * results.
 */
#include "apps/Scheduler/CalendarCommands.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "apps/Store/IcsTransfer.h"
#include "apps/Store/OpenStore.h"
#include "apps/Store/StoreSearch.h"

namespace kirva {

namespace {

// An empty option means the system's zone. A name that Find does not know, from either source,
// gives UTC, so the caller gets a zone in every case.
const TTimeZone& DisplayZone(const TSchedulerOptions& O) {
  const TTimeZone* Z = TTimeZone::Find(O.TimeZone.empty() ? TTimeZone::SystemZoneName() : O.TimeZone);
  return Z ? *Z : TTimeZone::Utc();
}

void Notes(const std::vector<TStoreProblem>& Problems, std::ostream& Err) {
  for (const TStoreProblem& P : Problems) Err << "kirva-scheduler: note: " << P.Message << "\n";
}

int Import(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err) {
  std::ifstream In(O.ImportFile, std::ios::binary);
  if (!In) {
    Err << "kirva-scheduler: the file \"" << O.ImportFile << "\" cannot be read\n";
    return 1;
  }
  std::ostringstream Text;
  Text << In.rdbuf();
  if (In.bad()) {
    Err << "kirva-scheduler: the file \"" << O.ImportFile << "\" cannot be read\n";
    return 1;
  }
  auto Store = OpenSchedulerStore(O.DatabasePath());
  TImportOptions Options;
  Options.Resource = O.Resource;
  // Only a refused import becomes a message and exit code 1 here; other exceptions pass on to the
  // caller.
  try {
    const TImportResult R = ImportCalendar(*Store, Text.str(), Options);
    Out << "Imported \"" << O.ImportFile << "\" into " << Store->Location() << ": " << R.Added << " added, "
        << R.Updated << " updated, " << R.Unchanged << " unchanged (not newer than the stored one)\n";
    for (const std::string& N : R.Notes) Out << "Note: " << N << "\n";
  } catch (const EImportRefused& E) {
    Err << "kirva-scheduler: \"" << O.ImportFile << "\", " << E.Message() << "; nothing was imported\n";
    return 1;
  }
  return 0;
}

int Export(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err, TMoment NowUtc) {
  TStoreOpenOptions Open;
  Open.ReadOnly = true;
  auto Store = OpenSchedulerStore(O.DatabasePath(), Open);
  TExportOptions Options;
  Options.Resource = O.Resource;
  Options.HasFrom = O.HasFrom;
  Options.HasTo = O.HasTo;
  Options.From = O.From;
  Options.To = O.To;
  Options.Display = &DisplayZone(O);
  int Count = 0;
  std::vector<TStoreProblem> Problems;
  const std::string Text = ExportCalendar(*Store, Options, NowUtc, Count, Problems);
  Notes(Problems, Err);
  // The text is complete before any file is written, so an exception from ExportCalendar leaves
  // the target as it was.
  WriteReplacing(O.ExportFile, [&](const std::string& Temp) {
    std::ofstream File(Temp, std::ios::binary);
    File << Text;
    // Closing flushes what is still buffered, and a full disk may show only then, so the check has
    // to follow it. The message names the target because the user does not know Temp.
    File.close();
    if (!File) throw Exception("The file \"" + O.ExportFile + "\" could not be written");
  });
  Out << "Wrote \"" << O.ExportFile << "\": " << Count << (Count == 1 ? " event" : " events") << "\n";
  return 0;
}

int Agenda(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err) {
  TStoreOpenOptions Open;
  Open.ReadOnly = true;
  auto Store = OpenSchedulerStore(O.DatabasePath(), Open);
  std::vector<TStoreProblem> Problems;
  for (const std::string& Line : AgendaLines(*Store, O.AgendaFrom, O.AgendaTo, DisplayZone(O), Problems))
    Out << Line << "\n";
  Notes(Problems, Err);
  return 0;
}

// Every match, as the window's search lists them: "today" is the display zone's.
int Search(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err, TMoment NowUtc) {
  TStoreOpenOptions Open;
  Open.ReadOnly = true;
  auto Store = OpenSchedulerStore(O.DatabasePath(), Open);
  const TTimeZone& Zone = DisplayZone(O);
  std::vector<TStoreProblem> Problems;
  // The current day is taken in the display zone: at 23:30 UTC, a zone two hours ahead already has
  // 01:30 of the next day, and that next day is passed.
  const TSearchResult R = SearchAppointments(*Store, O.SearchText, 0,
                                             static_cast<double>(DayOf(Zone.ToLocal(NowUtc))), Zone, Problems);
  for (const TSearchHit& Hit : R.Hits)
    for (const std::string& Line : SearchLines(Hit)) Out << Line << "\n";
  Notes(Problems, Err);
  return 0;
}

}  // namespace

// The order decides when several options are set: with both ImportFile and ExportFile, only the
// import runs. Agenda is the fallback when none of the other three is asked for.
int RunCalendarCommand(const TSchedulerOptions& Options, std::ostream& Out, std::ostream& Err, TMoment NowUtc) {
  if (!Options.ImportFile.empty()) return Import(Options, Out, Err);
  if (!Options.ExportFile.empty()) return Export(Options, Out, Err, NowUtc);
  if (Options.Search) return Search(Options, Out, Err, NowUtc);
  return Agenda(Options, Out, Err);
}

}  // namespace kirva
