#include "apps/Scheduler/SchedulerApp.h"

#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <random>
#include <regex>
#include <system_error>

#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "apps/Calendar/CalendarTime.h"
#include "apps/Scheduler/Seed.h"
#include "apps/Store/OpenStore.h"
#include "apps/Store/StoreSearch.h"

namespace kirva {

namespace fs = std::filesystem;

// ---- options ----------------------------------------------------------------------------

std::string SchedulerUsage() {
  return "Usage: kirva-scheduler [options]\n"
         "\n"
         "The front desk's appointments: resources side by side on a day, or one resource\n"
         "across a week. With a display it opens a window; without one (no DISPLAY and no\n"
         "WAYLAND_DISPLAY), or with --headless, it renders the current week to files and exits.\n"
         "\n"
         "Options:\n"
         "  --date YYYY-MM-DD  the day to show (default: today)\n"
         "  --out DIR          folder of the files written (default: out)\n"
         "  --db STORE         the appointment store: an SQLite file (default: the user's\n"
         "                     own, $XDG_DATA_HOME/kirva-scheduler/scheduler.db), made and\n"
         "                     filled with sample appointments when it does not exist; or\n"
         "                     a PostgreSQL address (postgresql://user@host/db) that\n"
         "                     several desks share\n"
         "  --read-only        open the database without changing it\n"
         "  --tz ZONE          show times in ZONE of the zone database (Europe/Berlin, UTC;\n"
         "                     default: the system's)\n"
         "  --import FILE.ics  add the events of an iCalendar file to the store and exit\n"
         "  --export FILE.ics  write the store's appointments to an iCalendar file and exit;\n"
         "                     --from DATE and --to DATE (YYYY-MM-DD) limit it to those days\n"
         "  --resource NAME    import into (or export only) that resource\n"
         "  --agenda FROM TO   print the occurrences of the days FROM to TO (YYYY-MM-DD) and\n"
         "                     exit: a line \"DATE HH:MM-HH:MM<tab>resource<tab>description\"\n"
         "                     each, in the display zone (--tz)\n"
         "  --search TEXT      print the appointments whose description or resource has\n"
         "                     words beginning with each word of TEXT (case and accents\n"
         "                     aside) and exit: agenda lines by date, a series once at its\n"
         "                     next occurrence from today\n"
         "  --caldav-add RESOURCE URL\n"
         "                     keep RESOURCE (made if missing) as a two-way copy of the CalDAV\n"
         "                     calendar at URL (or the one calendar of the account there);\n"
         "                     --user NAME and --ca-file FILE (certificates to trust) go with\n"
         "                     it. The password comes from KIRVA_CALDAV_PASSWORD, the\n"
         "                     desktop's secret service or ~/.netrc\n"
         "  --caldav-list      print the resources' calendar links and exit\n"
         "  --caldav-remove RESOURCE\n"
         "                     end RESOURCE's link (its appointments stay) and exit\n"
         "  --sync             sync every linked resource once and exit (1 naming what failed)\n"
         "  --headless         render to files even when a display is there\n"
         "  --help             this text\n"
         "  --version          the program's version\n"
         "\n"
         "Files written without a display: DIR/scheduler.png (the window's day view, with Qt),\n"
         "DIR/week_1.emf, ... (the printed pages of the week) and, with Qt, DIR/week.pdf.\n";
}

// Checks the shape first and the calendar second: "2024-2-30" fails on its length, "2024-02-30"
// passes the shape and fails in TryEncodeDate. Because the eight digit positions are checked
// beforehand, std::stoi can neither throw nor accept a sign or a space.
TDate ParseIsoDate(const std::string& Text) {
  auto Bad = [&]() -> EUsageError {
    return EUsageError("Invalid date \"" + Text + "\": expected YYYY-MM-DD");
  };
  if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-') throw Bad();
  for (std::size_t I : {0, 1, 2, 3, 5, 6, 8, 9})
    if (Text[I] < '0' || Text[I] > '9') throw Bad();
  const int Year = std::stoi(Text.substr(0, 4));
  const int Month = std::stoi(Text.substr(5, 2));
  const int Day = std::stoi(Text.substr(8, 2));
  TDateTime Value = 0;
  if (!TryEncodeDate(Year, Month, Day, Value)) throw Bad();
  return Value;
}

TSchedulerOptions TSchedulerOptions::Parse(const std::vector<std::string>& Args) {
  TSchedulerOptions O;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    // Both "--opt VALUE" and "--opt=VALUE".
    std::string Name = A, Value;
    bool HasValue = false;
    if (const auto Eq = A.find('='); A.rfind("--", 0) == 0 && Eq != std::string::npos) {
      Name = A.substr(0, Eq);
      Value = A.substr(Eq + 1);
      HasValue = true;
    }
    auto TakeValue = [&]() {
      if (HasValue) return Value;
      if (I + 1 >= Args.size()) throw EUsageError("Option " + Name + " needs a value");
      return Args[++I];
    };
    if (Name == "--help" || Name == "-h") {
      O.Help = true;
    } else if (Name == "--version") {
      O.Version = true;
    } else if (Name == "--headless") {
      O.Headless = true;
    } else if (Name == "--read-only") {
      O.ReadOnly = true;
    } else if (Name == "--date") {
      O.Date = ParseIsoDate(TakeValue());
      O.HasDate = true;
    } else if (Name == "--out") {
      O.OutDir = TakeValue();
      if (O.OutDir.empty()) throw EUsageError("Option --out needs a folder");
    } else if (Name == "--db") {
      O.DbPath = TakeValue();
      if (O.DbPath.empty())
        throw EUsageError("Option --db needs a file name or a postgresql:// address");
      // ---- the calendar ----
    } else if (Name == "--tz") {
      O.TimeZone = TakeValue();
      if (!TTimeZone::Find(O.TimeZone))
        throw EUsageError("Unknown time zone \"" + O.TimeZone +
                          "\": expected a name of the zone database, such as Europe/Berlin or UTC");
    } else if (Name == "--import" || Name == "--export") {
      (Name == "--import" ? O.ImportFile : O.ExportFile) = TakeValue();
      if ((Name == "--import" ? O.ImportFile : O.ExportFile).empty())
        throw EUsageError("Option " + Name + " needs a file name");
    } else if (Name == "--from" || Name == "--to") {
      (Name == "--from" ? O.From : O.To) = ParseIsoDate(TakeValue());
      (Name == "--from" ? O.HasFrom : O.HasTo) = true;
    } else if (Name == "--resource") {
      O.Resource = TakeValue();
      if (O.Resource.empty()) throw EUsageError("Option --resource needs a resource name");
    } else if (Name == "--agenda") {
      if (HasValue) throw EUsageError("Option --agenda takes two dates: --agenda FROM TO");
      if (I + 2 >= Args.size())
        throw EUsageError("Option --agenda needs two dates: --agenda FROM TO");
      O.AgendaFrom = ParseIsoDate(Args[++I]);
      O.AgendaTo = ParseIsoDate(Args[++I]);
      O.Agenda = true;
    } else if (Name == "--search") {
      O.SearchText = TakeValue();
      if (SearchQueryWords(O.SearchText).empty())
        throw EUsageError("Option --search needs a word to look for (letters or digits)");
      O.Search = true;
      // ---- calendar servers ----
    } else if (Name == "--caldav-add") {
      if (HasValue) throw EUsageError("Option --caldav-add takes two values: --caldav-add RESOURCE URL");
      if (I + 2 >= Args.size()) throw EUsageError("Option --caldav-add needs a resource and a URL: --caldav-add RESOURCE URL");
      O.CalDavAdd = Args[++I];
      O.CalDavUrl = Args[++I];
      if (O.CalDavAdd.empty()) throw EUsageError("Option --caldav-add needs a resource name");
      if (O.CalDavUrl.empty()) throw EUsageError("Option --caldav-add needs the calendar's URL");
    } else if (Name == "--user") {
      O.CalDavUser = TakeValue();
      if (O.CalDavUser.empty()) throw EUsageError("Option --user needs a user name");
    } else if (Name == "--ca-file") {
      O.CalDavCaFile = TakeValue();
      if (O.CalDavCaFile.empty()) throw EUsageError("Option --ca-file needs a file name");
    } else if (Name == "--caldav-list") {
      O.CalDavList = true;
    } else if (Name == "--caldav-remove") {
      O.CalDavRemove = TakeValue();
      if (O.CalDavRemove.empty()) throw EUsageError("Option --caldav-remove needs a resource name");
    } else if (Name == "--sync") {
      O.Sync = true;
    } else if (Name == "--password") {
      throw EUsageError("A password is never given on the command line: set KIRVA_CALDAV_PASSWORD, keep it in the "
                        "secret service or in ~/.netrc");
    } else {
      throw EUsageError("Unknown option \"" + A + "\"");
    }
    if (HasValue && (Name == "--help" || Name == "-h" || Name == "--version" ||
                     Name == "--headless" || Name == "--read-only" || Name == "--caldav-list" ||
                     Name == "--sync"))
      throw EUsageError("Option " + Name + " takes no value");
  }
  // ---- the calendar ----
  if ((!O.ImportFile.empty()) + (!O.ExportFile.empty()) + O.Agenda + O.Search > 1)
    throw EUsageError("Options --import, --export, --agenda and --search cannot be given together");
  if ((O.HasFrom || O.HasTo) && O.ExportFile.empty())
    throw EUsageError("Options --from and --to belong to --export");
  if (O.HasFrom && O.HasTo && O.To < O.From)
    throw EUsageError("Option --to names a day before --from");
  if (!O.Resource.empty() && O.ImportFile.empty() && O.ExportFile.empty())
    throw EUsageError("Option --resource belongs to --import or --export");
  if ((!O.CalDavAdd.empty()) + O.CalDavList + (!O.CalDavRemove.empty()) + O.Sync > 1)
    throw EUsageError("Options --caldav-add, --caldav-list, --caldav-remove and --sync cannot be given together");
  if (O.CalDavCommand() && O.CalendarCommand())
    throw EUsageError("The calendar-server options cannot be given with --import, --export or --agenda");
  if ((!O.CalDavUser.empty() || !O.CalDavCaFile.empty()) && O.CalDavAdd.empty())
    throw EUsageError("Options --user and --ca-file belong to --caldav-add");
  if (O.Agenda && O.AgendaTo < O.AgendaFrom)
    throw EUsageError("Option --agenda: TO names a day before FROM");
  return O;
}

std::string TSchedulerOptions::DatabasePath() const {
  return DbPath.empty() ? DefaultStorePath() : DbPath;
}

TDate WeekStart(TDate Date, int FirstDay) {
  // DayOfWeek counts from Sunday (1); ISO from Monday (1) to Sunday (7).
  const int Iso = DayOfWeek(Date) == 1 ? 7 : DayOfWeek(Date) - 1;
  const int First = FirstDay >= 1 && FirstDay <= 7 ? FirstDay : 1;
  return Trunc(Date) - ((Iso - First + 7) % 7);
}

void UseCrowdedDayOptions(TKIRVADays& Days) {
  Days.SetExactTimes(true);
  Days.SetMinLaneWidth(24);
  Days.SetFitText(true);
  Days.SetNowLine(true);
  Days.SetApptBuffer(2);
  TKIRVADaysThresholds* Th = Days.Thresholds();
  Th->SetTextWidth(2);
  Th->SetDetailWidth(4);
  Th->SetDetailHeight(4);
}

std::string StoreDisplayName(const TSchedulerStore& Store) {
  const std::string Location = Store.Location();
  if (Location.rfind("postgres", 0) == 0 || Location.find('@') != std::string::npos ||
      Location.find("://") != std::string::npos)
    return Location + " (PostgreSQL)";
  return fs::path(Location).filename().string() + " (SQLite)";
}

void WriteReplacing(const std::string& FileName,
                    const std::function<void(const std::string&)>& Write) {
  const fs::path Final(FileName);
  std::error_code Ec;
  // An error here is not reported at once: without the folder no temporary file appears, and the
  // checks below raise for it.
  if (!Final.parent_path().empty()) fs::create_directories(Final.parent_path(), Ec);
  static std::mt19937_64 Random{std::random_device{}()};
  // The temporary file sits in the target's own folder so that the rename stays within one file
  // system. The process id and the random number keep simultaneous writers off each other's files.
  const fs::path Temp = Final.parent_path() / ("." + Final.filename().string() + "." +
                                               std::to_string(getpid()) + "-" +
                                               std::to_string(Random() % 1000000) + ".part");
  try {
    Write(Temp.string());
    // Catches a writer that fails without throwing: a missing or empty result never replaces the
    // existing file.
    if (!fs::exists(Temp) || fs::file_size(Temp) == 0)
      throw Exception("The file \"" + FileName + "\" could not be written");
    fs::rename(Temp, Final);
  } catch (const fs::filesystem_error& E) {
    fs::remove(Temp, Ec);
    // Restated with the final name, because the file system's own message would speak of the
    // temporary one.
    throw Exception("The file \"" + FileName + "\" could not be written: " + E.code().message());
  } catch (...) {
    fs::remove(Temp, Ec);
    // Other exceptions pass on unchanged, so callers can use their own to give up a write.
    throw;
  }
}

// ---- application ------------------------------------------------------------------------

TSchedulerApp::TSchedulerApp(const TSchedulerOptions& Options) : FOptions(Options) {
  TStoreOpenOptions Open;
  Open.ReadOnly = Options.ReadOnly;
  // Only a store this program makes gets the samples: an empty file the user named (made
  // with touch, say) is theirs, and gets the tables alone.
  const std::string Path = Options.DatabasePath();
  std::error_code Ec;
  const bool FileWasThere = Path.find("://") == std::string::npos && fs::exists(Path, Ec);
  FStore = OpenSchedulerStore(Path, Open);
  if (FStore->Created() && !FileWasThere) FSeededNow = FStore->Seed(SampleResources(), SampleAppts(kirva::Date()));
  FResources = FStore->Resources();
  FServer = std::make_unique<TKIRVAServer>();
  FAdapter = std::make_unique<TStoreAdapter>(*FStore);
  if (!Options.TimeZone.empty()) FAdapter->SetDisplayZone(Options.TimeZone);
  FAdapter->AttachServer(FServer.get());

  FDays = std::make_unique<TKIRVADays>();
  FDays->SetBounds(0, 0, 960, 640);
  TKIRVADaysOptions DaysOptions = FDays->Options();
  // Line breaks in a description are drawn as breaks.
  for (auto O : {agoShowPics, agoShowText, agoShowApptHints, agoShowColHdrHints, agoShowSelHint,
                 agoSnapMove, agoSnapSize, agoFormattedDesc})
    DaysOptions.Include(O);
  // A store that takes no changes gets a view that offers none.
  for (auto O : {agoSizeAppt, agoMoveAppt, agoEditing, agoQuickEntry})
    if (FStore->ReadOnly())
      DaysOptions.Exclude(O);
    else
      DaysOptions.Include(O);
  FDays->SetOptions(DaysOptions);
  FDays->SetGranularity(30);
  // Whole-day and day-long appointments as bars above the hours, as calendars show them.
  FDays->SetAllDayBand(true);
  UseCrowdedDayOptions(*FDays);
  // A box of one row holds a line of its text between its grab handles.
  {
    TCanvas* Canvas = FDays->Canvas();
    Canvas->SetFont(FDays->ApptAttr()->Font());
    const int Handles = 2 * (FDays->GrabHandles()->Height() - 1);
    FDays->SetRowHeight(std::max(FDays->RowHeight(), Canvas->TextHeight("Ay") + 4 + Handles + 2));
  }
  FDays->PrimeTime()->SetColor(RGB(255, 251, 232));  // office hours, quietly
  FDays->ApptAttr()->SetColor(RGB(255, 250, 215));  // appointments without a colour of their own
  FDays->SelApptAttr()->SetColor(RGB(205, 225, 255));
  FDays->SetServer(FServer.get());
  FPrinter = std::make_unique<TKIRVADaysPrinter>();
  FPrinter->SetServer(FServer.get());
  // Appointments without a colour of their own show their resource's, on screen and paper.
  auto ByResource = [this](TObject*, const std::string& Name, TColor& Color) { Color = ResourceColor(Name); };
  FDays->OnGetSchedColor = ByResource;
  FPrinter->OnGetSchedColor = ByResource;
  // On paper: the weekday and the date as the locale writes them, short.
  FPrinter->OnUpdateColTitles = [this](TObject*, TKIRVADaysCol* Col, std::string& GroupTitle,
                                       std::string& Title) {
    const std::string Date = FormatDateTime("ddd ddddd", Col->SchedDate());
    GroupTitle = ShowingWeek() ? Col->SchedName() : FormatDateTime("dddddd", Col->SchedDate());
    Title = ShowingWeek() ? Date : Col->SchedName();
  };
  // Rows no lower than about 4 mm, in the printer's measure (hundredths of an inch).
  FPrinter->SetMinRowHeight(16);
  TKIRVAPrinterPageLayout* Page = FPrinter->PageLayout();
  Page->SetMarginLeft(50);
  Page->SetMarginRight(50);
  Page->SetMarginTop(40);
  Page->SetMarginBottom(40);
  Page->SetHeaderHeight(40);
  Page->SetFooterHeight(25);
  FPrinter->OnDrawHeader = [this](TObject*, TCanvas* Canvas, TRect R, int) {
    TDate First = 0, Last = 0;
    ShownRange(First, Last);
    std::string Range = FormatDateTime("dddddd", First);
    if (Last != First) Range += " - " + FormatDateTime("dddddd", Last);
    std::string What = ShowingWeek() ? FDays->Template()->LinearName() : std::string();
    for (const std::string& Name : ShowingWeek() ? std::vector<std::string>{} : ShownResources())
      What += (What.empty() ? "" : ", ") + Name;
    Canvas->Font()->SetSize(12);
    Canvas->Brush()->SetStyle(bsClear);
    TRect Left = R, Right = R;
    Canvas->DrawText(What, Left, DT_SINGLELINE | DT_VCENTER);
    Canvas->DrawText(Range, Right, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  };
  FPrinter->OnDrawFooter = [this](TObject*, TCanvas* Canvas, TRect R, int PageNum) {
    Canvas->Font()->SetSize(8);
    Canvas->Brush()->SetStyle(bsClear);
    TRect Left = R, Right = R;
    Canvas->DrawText(PageWords("Printed %1 from %2", FormatDateTime("ddddd t", Now()), StoreDisplayName(*FStore)),
                     Left, DT_SINGLELINE | DT_VCENTER);
    Canvas->DrawText(PageWords("Page %1 of %2", IntToStr(PageNum), IntToStr(FPrinter->GetPageCount())),
                     Right, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  };
  FDays->OnUpdateColTitles = [this](TObject*, TKIRVADaysCol* Col, std::string& GroupTitle,
                                    std::string& Title) {
    // Across a week the resource is the group's title, once; side by side the day is.
    const std::string Date = DateTitle(Col->SchedDate(), Col->Width());
    if (ShowingWeek()) {
      GroupTitle = Col->SchedName();
      Title = Date;
    } else {
      GroupTitle = DateTitle(Col->SchedDate(), 100000);
      Title = Col->SchedName();
    }
  };
  FDays->OnResize = [this](TObject*) { UpdateTitles(); };
  ShowDay(Options.HasDate ? Options.Date : kirva::Date());
  FDays->TimeToTop(EncodeTime(8, 0, 0, 0));
}

std::string TSchedulerApp::PageWords(const std::string& English, const std::string& First,
                                     const std::string& Second) const {
  const std::string Words = OnPageText ? OnPageText(English) : English;
  std::string Out;
  // One pass, so that a value holding "%2" stays as it is.
  for (std::size_t I = 0; I < Words.size(); ++I) {
    if (Words[I] == '%' && I + 1 < Words.size() && (Words[I + 1] == '1' || Words[I + 1] == '2')) {
      Out += Words[++I] == '1' ? First : Second;
      continue;
    }
    Out += Words[I];
  }
  return Out;
}

std::string TSchedulerApp::DateTitle(TDate Date, int Width) const {
  const TFormatSettings& F = FormatSettings();
  // From the whole to the least: the long weekday and date, the short weekday and the short
  // date, then without the year, then the day of the month alone; the weekday stays.
  std::string NoYear = F.ShortDateFormat;
  for (const char* Year : {"yyyy", "yy"})
    if (auto P = NoYear.find(Year); P != std::string::npos) {
      std::size_t From = P, To = P + std::strlen(Year);
      if (From > 0 && NoYear[From - 1] == '/') --From;
      else if (To < NoYear.size() && NoYear[To] == '/') ++To;
      NoYear.erase(From, To - From);
      break;
    }
  while (!NoYear.empty() && (NoYear.back() == ' ' || NoYear.back() == '/')) NoYear.pop_back();
  std::vector<std::string> Forms = {"dddd, ddddd", "ddd ddddd", "ddd " + NoYear, "ddd d"};
  // The locale's long date, when it names the weekday ("Samstag, 2. Januar 2027").
  if (F.LongDateFormat.find("dddd") != std::string::npos) Forms.insert(Forms.begin(), "dddddd");
  TCanvas* Canvas = FDays->Canvas();
  Canvas->SetFont(FDays->HdrAttr()->Font());
  for (const std::string& Form : Forms) {
    const std::string Text = FormatDateTime(Form, Date);
    if (Canvas->TextWidth(Text) + 8 <= Width) return Text;
  }
  return FormatDateTime(Forms.back(), Date);
}

void TSchedulerApp::UpdateTitles() {
  if (!FDays) return;
  const TKIRVADaysGrouping Grouping = ShowingWeek() ? grResource : grDate;
  if (FDays->Grouping() != Grouping)
    FDays->SetGrouping(Grouping);  // which makes the titles again
  else
    FDays->Cols()->UpdateTitles();
  FDays->Invalidate();
}

void TSchedulerApp::ApplyLocale(const TLocaleChoice& Locale) {
  SetFormatSettings(Locale.Formats);
  FFirstDay = Locale.FirstDayOfWeek;
  FDays->FancyRowHdrAttr()->SetHr2400(Locale.Hours24);
  FDays->SelFancyRowHdrAttr()->SetHr2400(Locale.Hours24);
  if (ShowingWeek()) ShowWeek(FDays->Template()->LinearName(), FChosen);
  UpdateTitles();
}

void TSchedulerApp::ViewDateChanged() {
  if (FSettingDate) return;  // a date of ours, not one the view chose
  const TDate Start = ShowingWeek() ? FDays->Template()->LinearStartDate() : FDays->Template()->CompDate();
  if (Start != FShownStart) FChosen += Start - FShownStart;
  FShownStart = Start;
}

TSchedulerApp::~TSchedulerApp() {
  // Clients first: they give their schedules back to the server; then the server, whose
  // events still point at the adapter.
  ReleaseView();
  FServer.reset();
  FAdapter.reset();
  // The adapter was built on a reference to the store, so the store goes last.
  FStore.reset();
}

// May be called twice, as the destructor calls it again. After it, Days() and Printer() must not
// be used.
void TSchedulerApp::ReleaseView() {
  FPrinter.reset();
  FDays.reset();
}

std::vector<std::string> TSchedulerApp::ShownResources() const {
  std::vector<std::string> Names;
  for (const TStoredResource& R : FResources)
    if (R.Shown) Names.push_back(R.Name);
  return Names;
}

void TSchedulerApp::SetResourceShown(const std::string& Name, bool Shown) {
  // Names are compared without regard to case, and a resource already in the wanted state is
  // neither written nor redrawn.
  for (TStoredResource& R : FResources)
    if (SameText(R.Name, Name) && R.Shown != Shown) {
      R.Shown = Shown;
      // A read-only store still lets the user choose what to see; it is only not kept.
      if (!FStore->ReadOnly()) {
        try {
          FStore->SetResourceShown(R.Name, Shown);
        } catch (const EStoreError& E) {
          if (FAdapter->OnError) FAdapter->OnError(E.Message());
        }
      }
      // In the week layout the columns are days, so the change only shows once ShowDay applies the
      // names again.
      if (!ShowingWeek()) ApplyResources();
    }
}

TColor TSchedulerApp::ResourceColor(const std::string& Name) const {
  for (const TStoredResource& R : FResources)
    if (SameText(R.Name, Name)) return R.Color;
  return clDefault;
}

void TSchedulerApp::SetResourceColor(const std::string& Name, TColor Color) {
  for (TStoredResource& R : FResources)
    if (SameText(R.Name, Name) && R.Color != Color) {
      R.Color = Color;
      // Refused, the colour still shows for this run (as a hidden column still hides).
      if (!FStore->ReadOnly()) {
        try {
          FStore->SetResourceColor(R.Name, Color);
        } catch (const EStoreError& E) {
          if (FAdapter->OnError) FAdapter->OnError(E.Message());
        }
      }
      FDays->Invalidate();
    }
}

void TSchedulerApp::ReloadFromStore() {
  FResources = FStore->Resources();
  if (!ShowingWeek()) ApplyResources();
  FServer->dbRefreshAll();
}

void TSchedulerApp::ApplyResources() {
  TStringList Names;
  const std::vector<std::string> Shown = ShownResources();
  for (const std::string& Name : Shown) Names.Add(Name);
  FDays->Template()->SetCompNames(&Names);
  // The template keeps the columns it had and adds the others after them: the columns
  // follow the list's order all the same.
  if (FDays->Template()->ActiveTemplate() != agtComparative) return;
  TKIRVADaysCols* Cols = FDays->Cols();
  Cols->BeginUpdate();
  TryFinally(
      [&] {
        for (int Want = 0; Want < static_cast<int>(Shown.size()); ++Want)
          for (int I = Want; I < Cols->Count(); ++I)
            if (SameText(Cols->Items(I)->SchedName(), Shown[static_cast<std::size_t>(Want)])) {
              if (I != Want) Cols->Items(I)->SetIndex(Want);
              break;
            }
      },
      [&] { Cols->EndUpdate(); });
}

void TSchedulerApp::ShowDay(TDate Date) {
  TKIRVADaysTemplate* T = FDays->Template();
  TScopedValue<bool> Setting(FSettingDate, true);
  FChosen = Trunc(Date);
  T->SetCompDate(Trunc(Date));
  T->SetActiveTemplate(agtComparative);
  ApplyResources();
  FShownStart = T->CompDate();
  UpdateTitles();
}

void TSchedulerApp::ShowWeek(const std::string& Resource, TDate Date) {
  TKIRVADaysTemplate* T = FDays->Template();
  TScopedValue<bool> Setting(FSettingDate, true);
  FChosen = Trunc(Date);
  T->SetLinearName(Resource);
  T->SetLinearStartDate(WeekStart(Date, FFirstDay));
  T->SetLinearDayCount(7);
  T->SetActiveTemplate(agtLinear);
  FShownStart = T->LinearStartDate();
  UpdateTitles();
}

bool TSchedulerApp::ShowingWeek() const {
  return FDays->Template()->ActiveTemplate() == agtLinear;
}

TDate TSchedulerApp::Date() const {
  // For a week this is its Monday, so going from there to the day layout lands on that Monday.
  return ShowingWeek() ? FDays->Template()->LinearStartDate() : FDays->Template()->CompDate();
}

void TSchedulerApp::GotoDate(TDate Date) {
  if (ShowingWeek())
    ShowWeek(FDays->Template()->LinearName(), Date);
  else
    ShowDay(Date);
}

void TSchedulerApp::ShownRange(TDate& First, TDate& Last) const {
  First = Date();
  Last = ShowingWeek() ? FDays->Template()->LinearEndDate() : First;
}

int TSchedulerApp::PreparePages(const std::string& Title) {
  FPrinter->FreeDoc();
  FPrinter->SetGrouping(ShowingWeek() ? grResource : grDate);
  FPrinter->SetTitle(Title);
  FPrinter->SetProperties(FDays.get());
  FPrinter->SetCols(FDays->Cols());  // the columns shown, not the settings, make the range
  FPrinter->Prepare();
  return FPrinter->GetPageCount();
}

std::vector<std::string> TSchedulerApp::SavePages(const std::string& Stem) {
  return SavePages(Stem, *FPrinter);
}

std::vector<std::string> TSchedulerApp::SavePages(const std::string& Stem, TKIRVAPrinter& Printer) {
  std::vector<std::string> Written;
  const int Count = Printer.GetPageCount();
  for (int I = 0; I < Count; ++I) {
    const std::string Name = Stem + "_" + std::to_string(I + 1) + ".emf";
    WriteReplacing(Name, [&](const std::string& Temp) { Printer.GetPage(I)->SaveToFile(Temp); });
    Written.push_back(Name);
  }
  // Pages past this document's end are an earlier run's, and would pass for this one's.
  const fs::path StemPath(Stem);
  const fs::path Folder = StemPath.parent_path().empty() ? fs::path(".") : StemPath.parent_path();
  const std::string Prefix = StemPath.filename().string() + "_";
  std::error_code Ec;
  for (const auto& Entry : fs::directory_iterator(Folder, Ec)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.size() <= Prefix.size() + 4 || Name.compare(0, Prefix.size(), Prefix) != 0 ||
        Name.substr(Name.size() - 4) != ".emf")
      continue;
    const std::string Number = Name.substr(Prefix.size(), Name.size() - Prefix.size() - 4);
    if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) continue;
    if (Number.size() > 6 || std::stoi(Number) > Count) fs::remove(Entry.path(), Ec);
  }
  return Written;
}

void TSchedulerApp::ConnectMonth(TKIRVAMonth& Month) {
  Month.OnBeginLoad = [this](TObject*, const std::vector<std::string>& Names, TDate First, TDate Last) {
    FAdapter->BeginSpanRead(Names, First, Last);
  };
  Month.OnEndLoad = [this](TObject*) { FAdapter->EndSpanRead(); };
  // As in the day view: appointments without a colour of their own show their resource's.
  Month.OnScheduleColor = [this](TObject*, const std::string& Name, TColor& Color) {
    if (const TColor C = ResourceColor(Name); C != clDefault) Color = C;
  };
  Month.SetServer(FServer.get());
}

bool TSchedulerApp::SaveAll() {
  // Text still being typed is taken into the appointment first, or it would miss this save. The
  // view may already be gone after ReleaseView.
  if (FDays && FDays->Editing()) FDays->FinishEditAppt();
  return FAdapter->SaveAll();
}

}  // namespace kirva
