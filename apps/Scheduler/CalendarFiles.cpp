/*
 * Moves iCalendar text between a file and the scheduler's store and puts the outcome into a
 * message for the user. Both directions save pending edits first, so the transfer works on a store
 * that holds what the window shows. An import that succeeds then reloads the app and tells the
 * adapter, while a refusal by the importer or the store returns before either.
 */
#include "apps/Scheduler/CalendarFiles.h"

#include <fstream>
#include <iterator>

#include "apps/Store/IcsTransfer.h"

namespace kirva {

TCalendarFileResult ImportCalendarFile(TSchedulerApp& App, const std::string& FileName,
                                       const std::string& Resource) {
  TCalendarFileResult R;
  std::ifstream In(FileName, std::ios::binary);
  std::string Text(std::istreambuf_iterator<char>(In), {});
  // A file that cannot be opened sets the stream's failbit without eofbit and is refused here; an
  // empty file passes as empty text and is left to the importer.
  if (!In && !In.eof()) {
    R.Message = "The file \"" + FileName + "\" cannot be read.";
    return R;
  }
  if (App.Store().ReadOnly()) {
    R.Message = "The database is opened read-only (" + App.Store().ReadOnlyReason() + "): nothing was imported.";
    return R;
  }
  // What waits to be written goes first: the import builds on the store as it is.
  App.SaveAll();
  TImportOptions Options;
  Options.Resource = Resource;
  try {
    const TImportResult Done = ImportCalendar(App.Store(), Text, Options);
    R.Ok = true;
    R.Message = "Imported \"" + FileName + "\": " + std::to_string(Done.Added) + " added, " +
                std::to_string(Done.Updated) + " updated, " + std::to_string(Done.Unchanged) +
                " unchanged (not newer than the stored one).";
    for (const std::string& N : Done.Notes) R.Message += " " + N + ".";
  } catch (const EImportRefused& E) {
    R.NeedsResource = E.NoResource();
    R.Message = "\"" + FileName + "\" was not imported: " + E.Message() + ".";
    return R;
  } catch (const EStoreError& E) {
    R.Message = E.Message() + ": nothing was imported.";
    return R;
  }
  App.ReloadFromStore();
  App.Adapter().NoteStoreChanged();  // the reminders of what came in
  return R;
}

TCalendarFileResult ExportCalendarFile(TSchedulerApp& App, const std::string& FileName, bool ShownDaysOnly) {
  TCalendarFileResult R;
  TExportOptions Options;
  if (ShownDaysOnly) {
    Options.HasFrom = Options.HasTo = true;
    App.ShownRange(Options.From, Options.To);
  }
  Options.Display = &App.Adapter().DisplayZone();
  App.SaveAll();
  int Count = 0;
  std::vector<TStoreProblem> Problems;
  try {
    // The qualifier is needed: the local Now is already in scope in its own initializer and hides
    // the function.
    const TMoment Now = Options.Display->ToUtc(MomentOfDateTime(kirva::Now()));
    const std::string Text = ExportCalendar(App.Store(), Options, Now, Count, Problems);
    WriteReplacing(FileName, [&](const std::string& Temp) {
      std::ofstream File(Temp, std::ios::binary);
      File << Text;
      File.close();
      // Checked after close(), which flushes: a disk that fills up may show only then.
      if (!File) throw Exception("The file \"" + FileName + "\" could not be written");
    });
  } catch (const Exception& E) {
    R.Message = E.Message() + ".";
    return R;
  }
  R.Ok = true;
  R.Message = "Wrote \"" + FileName + "\": " + std::to_string(Count) + (Count == 1 ? " event." : " events.");
  // Problems with stored rows do not fail the export; they follow the count in the message.
  for (const TStoreProblem& P : Problems) R.Message += " " + P.Message + ".";
  return R;
}

}  // namespace kirva
