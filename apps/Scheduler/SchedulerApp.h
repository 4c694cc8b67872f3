// The scheduler program: its options, and the application object that ties the store, the
// schedule server, the day view and the day printer together. The windowed front end
// (SchedulerWindow.h) and the file renderer (Headless.h) both drive this one object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/SchedulerStore.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {

// A command line the program cannot run with.
class EUsageError : public Exception {
public:
  using Exception::Exception;
};

struct TSchedulerOptions {
  bool Help = false;
  bool Version = false;  // --version: print the program's version and exit
  bool Headless = false;  // render to files even with a display
  bool HasDate = false;
  TDate Date = 0;
  std::string OutDir = "out";
  std::string DbPath;  // empty: the user's own (DefaultStorePath)
  bool ReadOnly = false;

  // ---- the calendar ----
  std::string TimeZone;  // --tz: the display zone (empty: the system's)
  std::string ImportFile;  // --import FILE.ics
  std::string ExportFile;  // --export FILE.ics
  bool HasFrom = false, HasTo = false;  // --from DATE --to DATE, of --export
  TDate From = 0, To = 0;
  std::string Resource;  // --resource NAME, of --import and --export
  bool Agenda = false;   // --agenda FROM TO
  TDate AgendaFrom = 0, AgendaTo = 0;
  std::string SearchText;  // --search TEXT
  bool Search = false;
  // ---- calendar servers ----
  std::string CalDavAdd, CalDavUrl;  // --caldav-add RESOURCE URL
  std::string CalDavUser;            // --user NAME, of --caldav-add
  std::string CalDavCaFile;          // --ca-file FILE, of --caldav-add
  bool CalDavList = false;           // --caldav-list
  std::string CalDavRemove;          // --caldav-remove RESOURCE
  bool Sync = false;                 // --sync
  // One of the four: the program does that and exits.
  bool CalDavCommand() const { return !CalDavAdd.empty() || CalDavList || !CalDavRemove.empty() || Sync; }
  // One of --import, --export, --agenda and --search: the program does that and exits.
  bool CalendarCommand() const { return !ImportFile.empty() || !ExportFile.empty() || Agenda || Search; }

  // Raises EUsageError for an unknown option, a missing value or a bad date.
  static TSchedulerOptions Parse(const std::vector<std::string>& Args);
  std::string DatabasePath() const;
};

std::string SchedulerUsage();
// YYYY-MM-DD, a real calendar date; EUsageError otherwise.
TDate ParseIsoDate(const std::string& Text);
// The first day of Date's week, the week starting on FirstDay (1 Monday ... 7 Sunday, as
// ISO 8601 counts).
TDate WeekStart(TDate Date, int FirstDay = 1);

// The day view as the scheduler shows it on a crowded day: boxes at their minutes, lanes too
// narrow for a few characters hidden behind a "+N" marker, a title in every box wide
// enough for two characters, the time range above it where two lines fit, and a line at
// the present time. The printer takes the same from the view (SetProperties).
void UseCrowdedDayOptions(TKIRVADays& Days);

// The store as the user knows it in print and messages: a file's name (not its folder),
// or a server's database, with the kind of store ("scheduler.db (SQLite)").
std::string StoreDisplayName(const TSchedulerStore& Store);

// How the user's locale writes dates and times, for the view, the hints, the status bar and
// the printed pages alike.
struct TLocaleChoice {
  TFormatSettings Formats;
  bool Hours24 = false;
  int FirstDayOfWeek = 1;  // 1 Monday ... 7 Sunday
};

// Writes a file through a temporary name beside it, renamed into place once complete, so
// that a reader (or another run sharing the folder) never sees it empty or half-written.
// Write gets the temporary name; an exception from it removes the temporary file.
void WriteReplacing(const std::string& FileName, const std::function<void(const std::string&)>& Write);

class TSchedulerApp {
public:
  // The granularities the user chooses from, in minutes per row.
  static constexpr int Granularities[] = {5, 10, 15, 30, 60};

  // Opens (and when it was made just now, seeds) the store, makes the server, the day
  // view (its resources side by side on the date of the options or today) and the printer.
  explicit TSchedulerApp(const TSchedulerOptions& Options);
  ~TSchedulerApp();

  const TSchedulerOptions& Options() const { return FOptions; }
  TSchedulerStore& Store() { return *FStore; }
  TStoreAdapter& Adapter() { return *FAdapter; }
  TKIRVAServer& Server() { return *FServer; }
  TKIRVADays& Days() { return *FDays; }
  TKIRVADaysPrinter& Printer() { return *FPrinter; }
  bool SeededNow() const { return FSeededNow; }

  // Every resource the store lists, in its order, shown or not.
  const std::vector<TStoredResource>& Resources() const { return FResources; }
  std::vector<std::string> ShownResources() const;
  // Shows or hides a resource's column and remembers it in the store (a refused write is
  // reported through the adapter; the view changes all the same).
  void SetResourceShown(const std::string& Name, bool Shown);
  // A resource's colour (clDefault: none), which its appointments without a colour of their
  // own show in; setting it keeps it in the store (a refused write is reported through the
  // adapter) and repaints.
  TColor ResourceColor(const std::string& Name) const;
  void SetResourceColor(const std::string& Name, TColor Color);
  // Reads the resources and every appointment shown again (after an import wrote to the
  // store behind the server's back).
  void ReloadFromStore();

  // The shown resources side by side on one day.
  void ShowDay(TDate Date);
  // One resource across the seven days of Date's week.
  void ShowWeek(const std::string& Resource, TDate Date);
  bool ShowingWeek() const;
  // The day shown (comparative) or the first day of the week shown (linear).
  TDate Date() const;
  // The day the user chose (Today, the date field, Previous and Next): the day shown side
  // by side, a day of the week shown across a week.
  TDate ChosenDate() const { return FChosen; }
  // Follows a date change the view made itself (its own keys): the chosen day moves with it.
  void ViewDateChanged();
  // Dates, times and the first day of the week as the locale has them; titles follow.
  void ApplyLocale(const TLocaleChoice& Locale);
  int FirstDayOfWeek() const { return FFirstDay; }
  // The column titles for the shown layout and the columns' widths: the date as the locale
  // writes it, shortened (weekday and year first) until it fits.
  void UpdateTitles();
  // The same layout on another date.
  void GotoDate(TDate Date);
  // The first and last day shown.
  void ShownRange(TDate& First, TDate& Last) const;

  // Lays the shown range out on the current printer's pages; returns the page count. Any
  // progress handler and cancelling goes through Printer()'s events and AbortPrint.
  int PreparePages(const std::string& Title);
  // The prepared document as Stem_1.emf, …, each written whole under its final name, and
  // the pages of an earlier, longer document under Stem removed. Returns the names written.
  std::vector<std::string> SavePages(const std::string& Stem);
  // The same for another printer's prepared document (the month's).
  std::vector<std::string> SavePages(const std::string& Stem, TKIRVAPrinter& Printer);

  // Connects a month view to the server, its days of each resource read from the store in
  // one go when it moves to another month, its entries in their resources' colours.
  void ConnectMonth(TKIRVAMonth& Month);

  // Writes what waits to be written; false when the store refuses (kept to retry).
  bool SaveAll();

  // Frees the view and the printer while the windows backend they were made on is there.
  void ReleaseView();

  // The printed pages' own words, "Printed %1 from %2" and "Page %1 of %2", before %1 and
  // %2 are filled in: a front end puts the user's language in (unset: as written).
  std::function<std::string(const std::string& English)> OnPageText;

private:
  void ApplyResources();
  std::string DateTitle(TDate Date, int Width) const;
  std::string PageWords(const std::string& English, const std::string& First,
                        const std::string& Second) const;

  TSchedulerOptions FOptions;
  std::unique_ptr<TSchedulerStore> FStore;
  std::unique_ptr<TStoreAdapter> FAdapter;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TKIRVADays> FDays;
  std::unique_ptr<TKIRVADaysPrinter> FPrinter;
  std::vector<TStoredResource> FResources;
  bool FSeededNow = false;
  TDate FChosen = 0;
  TDate FShownStart = 0;  // the view's first date as last seen (to follow its own moves)
  int FFirstDay = 1;
  bool FSettingDate = false;
};

}  // namespace kirva
