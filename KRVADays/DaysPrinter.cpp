// The day printer: its properties, the cutting of the grid into pages, and the drawing of
// each page with the day view's rules, scaled to the printer.

#include "KRVADays/DaysPrinter.h"
#include "KRVADays/ApptMap.h"

#include <algorithm>
#include <cmath>

#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "KRVADays/Days.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

// ---- TKIRVADaysPrinterPageLayout ---------------------------------------------------------

TKIRVADaysPrinterPageLayout::TKIRVADaysPrinterPageLayout(TKIRVAPrinter* aKIRVAPrinter)
    : TKIRVAPrinterPageLayout(aKIRVAPrinter) {}

// Zero, which is also what a negative value becomes, sets no fixed number: CalcPageColInfo then
// aims to fit the whole column count on one page, though MinColWidth can still spread it over
// several. The property check comes before the comparison, so setting the same value again is
// checked too, but Change runs only when the number differs.
void TKIRVADaysPrinterPageLayout::SetColsPerPage(int Value) {
  SetPropertyCheck();
  if (Value < 0) Value = 0;
  if (Value == FColsPerPage) return;
  FColsPerPage = Value;
  Change();
}

// Works like SetColsPerPage for rows: zero makes CalcPageRowInfo divide the page height by all the
// rows of the day, with MinRowHeight as the lower limit for each.
void TKIRVADaysPrinterPageLayout::SetRowsPerPage(int Value) {
  SetPropertyCheck();
  if (Value < 0) Value = 0;
  if (Value == FRowsPerPage) return;
  FRowsPerPage = Value;
  Change();
}

// When false, only the pages that begin at row 0 carry the column headers and the band. The pages
// below them have the freed height for rows, so CalcPageInfo measures each block of rows with its
// own header setting.
void TKIRVADaysPrinterPageLayout::SetAlwaysShowColHdr(bool Value) {
  SetPropertyCheck();
  if (Value == FAlwaysShowColHdr) return;
  FAlwaysShowColHdr = Value;
  Change();
}

// When false, only the first block of columns has the row headers beside it, and the later blocks
// divide the full body width among their columns.
void TKIRVADaysPrinterPageLayout::SetAlwaysShowRowHdr(bool Value) {
  SetPropertyCheck();
  if (Value == FAlwaysShowRowHdr) return;
  FAlwaysShowRowHdr = Value;
  Change();
}

// The base copies its share first. A source of another class, or a null one, fails the cast and
// leaves these four fields as they are. The fields are written directly, so neither
// SetPropertyCheck nor Change is called here for them.
void TKIRVADaysPrinterPageLayout::Assign(const TPersistent* Source) {
  TKIRVAPrinterPageLayout::Assign(Source);
  if (const auto* Src = dynamic_cast<const TKIRVADaysPrinterPageLayout*>(Source)) {
    FColsPerPage = Src->FColsPerPage;
    FRowsPerPage = Src->FRowsPerPage;
    FAlwaysShowColHdr = Src->FAlwaysShowColHdr;
    FAlwaysShowRowHdr = Src->FAlwaysShowRowHdr;
  }
}

// ---- construction ----------------------------------------------------------------------

TKIRVADaysPrinter::TKIRVADaysPrinter(TComponent* AOwner) : TKIRVAPrinter(AOwner) {
  // DaysPageLayout casts the layout without a check, so the layout has to come from this class's
  // CreateLayout. A virtual call made while the base constructor runs would not reach that
  // override, hence the call here.
  RecreateLayout();
  FGroupHdrHeight = 25;
  FApptAttr = std::make_unique<TKIRVADaysApptAttr>(nullptr);
  FApptBar = std::make_unique<TKIRVADaysApptBar>(nullptr);
  FCols = std::make_unique<TKIRVADaysCols>(static_cast<TKIRVADaysColsOwner*>(this));
  FFancyRowHdrAttr = std::make_unique<TKIRVADaysFancyRowHdrAttr>(nullptr);
  FHdrAttr = std::make_unique<TKIRVADaysHdrAttr>(nullptr);
  FGroupHdrAttr = std::make_unique<TKIRVADaysHdrAttr>(nullptr);
  FPrimeTime = std::make_unique<TKIRVADaysPrimeTime>(nullptr);
  FThresholds = std::make_unique<TKIRVADaysThresholds>(nullptr);
}

TKIRVADaysPrinter::~TKIRVADaysPrinter() {
  // Comes first because FreeDoc, called further down, tests the destroying state and SetServer
  // does too.
  Destroying();
  // The columns let go of their schedules while this is still a printer.
  FCols.reset();
  FApptAttr.reset();
  FApptBar.reset();
  FFancyRowHdrAttr.reset();
  FHdrAttr.reset();
  FGroupHdrAttr.reset();
  FPrimeTime.reset();
  FThresholds.reset();
  // FreeDoc leaves the page info alone while the component is being destroyed, so it is cleared
  // here explicitly.
  ClearPageInfo();
  FreeDoc();
  ReleaseSchedules();
}

std::unique_ptr<TKIRVAPrinterPageLayout> TKIRVADaysPrinter::CreateLayout() {
  return std::make_unique<TKIRVADaysPrinterPageLayout>(this);
}

// The cast is unchecked and relies on CreateLayout making nothing but TKIRVADaysPrinterPageLayout
// objects.
TKIRVADaysPrinterPageLayout* TKIRVADaysPrinter::DaysPageLayout() const {
  return static_cast<TKIRVADaysPrinterPageLayout*>(TKIRVAPrinter::PageLayout());
}

void TKIRVADaysPrinter::Ver(std::uint16_t& Major, std::uint16_t& Minor,
                            std::uint16_t& Release) const {
  Major = 1;
  Minor = 0;
  Release = 0;
}

std::string TKIRVADaysPrinter::VerStr() const { return TKIRVAPrinter::VerStr(); }

// SetServer does not connect the columns while the component is loading, since their properties
// may not be complete yet. They are connected here instead, after the base has finished its own
// loading.
void TKIRVADaysPrinter::Loaded() {
  TKIRVAPrinter::Loaded();
  for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->Connect();
}

// ---- the server ----------------------------------------------------------------------------

void TKIRVADaysPrinter::SetServer(TKIRVAServer* Value) {
  // The base takes the new server before the columns connect, so that they connect to the new one
  // and not to the former. Without a server, during loading and during destruction no column is
  // connected; Loaded makes up for the loading case.
  if (Value == Server()) return;
  TKIRVAPrinter::SetServer(Value);
  if (Value && !Loading() && !ComponentState().Contains(csDestroying))
    for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->Connect();
}

void TKIRVADaysPrinter::RelSchedNotification(TKIRVASched* Schedule) {
  ReleasedByServer(Schedule);
  TKIRVAPrinter::RelSchedNotification(Schedule);
}

void TKIRVADaysPrinter::ReleaseSchedule(const std::string& Name, TDateTime Date) {
  // The base gets to release the schedule only when KeepsSchedule answers no for this name and
  // date.
  if (KeepsSchedule(Name, Date)) return;
  TKIRVAPrinter::ReleaseSchedule(Name, Date);
}

// ---- properties --------------------------------------------------------------------------

void TKIRVADaysPrinter::SetApptAttr(const TKIRVADaysApptAttr* Value) {
  SetPropertyCheck();
  // Assign copies the values into the printer's own object. The caller keeps Value, and the
  // address that PaintSettings hands to a painter stays the same. The other attribute setters work
  // in the same way.
  FApptAttr->Assign(Value);
}

void TKIRVADaysPrinter::SetApptBar(const TKIRVADaysApptBar* Value) {
  SetPropertyCheck();
  FApptBar->Assign(Value);
}

void TKIRVADaysPrinter::SetApptBuffer(int Value) {
  SetPropertyCheck();
  FApptBuffer = std::max(Value, 0);
}

// The maps are refreshed only on a real change. GetApptRect reads the same flag to choose between
// an appointment's exact placement and its whole rows.
void TKIRVADaysPrinter::SetExactTimes(bool Value) {
  SetPropertyCheck();
  if (Value == FExactTimes) return;
  FExactTimes = Value;
  FCols->RefreshMaps();
}

// A value above zero makes GetApptRect use the map's placements and makes DrawAppts look for
// overflow markers. The width is in printer pixels whatever Measure says: PageLayoutOf passes it
// on as it is, and SetMeasure does not convert it.
void TKIRVADaysPrinter::SetMinLaneWidth(int Value) {
  SetPropertyCheck();
  FMinLaneWidth = std::max(Value, 0);
}

void TKIRVADaysPrinter::SetFitText(bool Value) {
  SetPropertyCheck();
  FFitText = Value;
}

void TKIRVADaysPrinter::SetColHdrHeight(int Value) {
  SetPropertyCheck();
  FColHdrHeight = std::max(Value, 0);
}

void TKIRVADaysPrinter::SetColor(TColor Value) {
  SetPropertyCheck();
  FColor = Value;
}

void TKIRVADaysPrinter::SetCols(const TKIRVADaysCols* Value) { FCols->Assign(Value); }

void TKIRVADaysPrinter::SetColTitleStyle(TColTitleStyle Value) {
  SetPropertyCheck();
  FColTitleStyle = Value;
}

// FCols is tested because it is null until the constructor body creates it and again once the
// destructor has reset it. During loading the titles are left alone.
void TKIRVADaysPrinter::SetDateFormat(const std::string& Value) {
  if (Value == DateFormat()) return;
  TKIRVAPrinter::SetDateFormat(Value);
  if (FCols && !Loading()) FCols->UpdateTitles();
}

void TKIRVADaysPrinter::SetFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr* Value) {
  SetPropertyCheck();
  FFancyRowHdrAttr->Assign(Value);
}

void TKIRVADaysPrinter::SetFormattedDesc(bool Value) {
  SetPropertyCheck();
  FFormattedDesc = Value;
}

void TKIRVADaysPrinter::SetGranularity(int Value) {
  SetPropertyCheck();
  Value = ClampGranularity(Value);
  // Limits the row height so that a whole day of rows stays within 32767. With Value 15 there are
  // 60 / 15 * 24 = 96 rows, so Max is 32767 / 96 = 341. The divisions need Value between 1 and 60,
  // so it is clamped first. The limit is applied before the equality test and therefore also when
  // the granularity stays the same.
  const int Max = 32767 / ((60 / Value) * 24);
  if (FRowHeight > Max) FRowHeight = Max;
  if (Value == FGranularity) return;
  FGranularity = Value;
  if (!Loading()) FCols->RefreshMaps();
}

void TKIRVADaysPrinter::SetGridLineColor(TColor Value) {
  SetPropertyCheck();
  FGridLineColor = Value;
}

void TKIRVADaysPrinter::SetGroupHdrAttr(const TKIRVADaysHdrAttr* Value) {
  SetPropertyCheck();
  FGroupHdrAttr->Assign(Value);
}

void TKIRVADaysPrinter::SetGroupHdrHeight(int Value) {
  SetPropertyCheck();
  FGroupHdrHeight = std::max(Value, 0);
}

// The titles are renewed on every call, also when the grouping stays the same. The stored group
// header height is not touched: CalcGroupHdrHeight treats it as zero while there is no grouping.
void TKIRVADaysPrinter::SetGrouping(TKIRVADaysGrouping Value) {
  SetPropertyCheck();
  FGrouping = Value;
  FCols->UpdateTitles();
}

void TKIRVADaysPrinter::SetHdrAttr(const TKIRVADaysHdrAttr* Value) {
  SetPropertyCheck();
  FHdrAttr->Assign(Value);
}

void TKIRVADaysPrinter::SetMinColWidth(int Value) {
  SetPropertyCheck();
  FMinColWidth = std::max(Value, 5);
}

// At least 1, because CalcPageInfo refuses to cut pages with a smaller minimum.
void TKIRVADaysPrinter::SetMinRowHeight(int Value) {
  SetPropertyCheck();
  FMinRowHeight = std::max(Value, 1);
}

void TKIRVADaysPrinter::SetPrimeTime(const TKIRVADaysPrimeTime* Value) {
  SetPropertyCheck();
  FPrimeTime->Assign(Value);
}

void TKIRVADaysPrinter::SetRowHdrType(TRowHdrType Value) {
  SetPropertyCheck();
  FRowHdrType = Value;
}

void TKIRVADaysPrinter::SetRowHdrWidth(int Value) {
  SetPropertyCheck();
  FRowHdrWidth = std::max(Value, 0);
}

void TKIRVADaysPrinter::SetRowHeight(int Value) {
  SetPropertyCheck();
  FRowHeight = std::max(Value, 0);
}

void TKIRVADaysPrinter::SetShowPics(bool Value) {
  SetPropertyCheck();
  FShowPics = Value;
}

void TKIRVADaysPrinter::SetShowText(bool Value) {
  SetPropertyCheck();
  FShowText = Value;
}

// The cached band is dropped and the maps are refreshed together, because an appointment in the
// band takes up no row (see CalcStartEndRows) and both have to agree on where it goes.
void TKIRVADaysPrinter::SetAllDayBand(bool Value) {
  SetPropertyCheck();
  FAllDayBand = Value;
  FBandValid = false;
  FCols->RefreshMaps();
}

// The number of lanes goes into the building of the band, so the cached one is no longer valid.
// The maps do not need refreshing for it.
void TKIRVADaysPrinter::SetBandMaxLanes(int Value) {
  SetPropertyCheck();
  FBandMaxLanes = std::max(Value, 1);
  FBandValid = false;
}

// Builds the band on demand and keeps it until the maps have a new generation, the number of
// columns changes or a setter clears FBandValid. With the band switched off, the cached object is
// emptied once and then counts as valid. The returned reference is to the cache itself, so its
// contents change with the next rebuild.
const TDaysBand& TKIRVADaysPrinter::Band() const {
  const std::uint64_t Generation = FCols->MapGeneration();
  if (!FBandValid || FBandGeneration != Generation || FBandCols != FCols->Count()) {
    if (FAllDayBand) {
      FBand.Build(FCols.get(), FBandMaxLanes);
    } else {
      FBand.Clear();
    }
    FBandValid = true;
    FBandGeneration = Generation;
    FBandCols = FCols->Count();
  }
  return FBand;
}

// The band's height is always in pixels, also when Measure is another unit, so callers add it
// without converting. A bar is at least one pixel high, however small the converted height is.
// With the band off, nothing is built.
int TKIRVADaysPrinter::BandPixels() const {
  if (!FAllDayBand) return 0;
  return Band().Height(std::max(ConvertMeasure(FBandBarHeight, Measure(), pmPixels, false), 1));
}

void TKIRVADaysPrinter::SetBandBarHeight(int Value) {
  SetPropertyCheck();
  FBandBarHeight = std::max(Value, 1);
}

void TKIRVADaysPrinter::SetThresholds(const TKIRVADaysThresholds* Value) {
  SetPropertyCheck();
  FThresholds->Assign(Value);
}

// Changes the unit of all the stored sizes so that they mean the same length as before. DrawBody
// relies on this twice for each page, to go to pixels and back again. Asking for the present unit
// returns before anything is converted.
void TKIRVADaysPrinter::SetMeasure(TPrinterMeasure Value) {
  TScopedValue<bool> Changing(FMeasureChanging, true);
  if (Value == Measure()) return;
  const TPrinterMeasure From = Measure();
  const auto Conv = [&](int V, bool Horizontal) {
    return ConvertMeasure(V, From, Value, Horizontal);
  };
  // Everything is converted before anything is stored, so that a printer that cannot say
  // its resolution leaves the old values and the old unit together.
  const int FrameWidth = Conv(FApptAttr->FrameWidth(), false);
  const int BarWidth = Conv(FApptBar->Width(), true);
  const int ApptBuffer = Conv(FApptBuffer, true);
  const int ColHdrHeight = Conv(FColHdrHeight, false);
  const int GroupHdrHeight = Conv(FGroupHdrHeight, false);
  std::vector<int> Widths;
  for (int I = 0; I < FCols->Count(); ++I) Widths.push_back(Conv(FCols->Items(I)->Width(), true));
  const int MinColWidth = Conv(FMinColWidth, true);
  const int MinRowHeight = Conv(FMinRowHeight, false);
  const int RowHdrWidth = Conv(FRowHdrWidth, true);
  const int RowHeight = Conv(FRowHeight, false);
  const int DetailHeight = Conv(FThresholds->DetailHeight(), false);
  const int DetailWidth = Conv(FThresholds->DetailWidth(), true);
  const int BandBarHeight = Conv(FBandBarHeight, false);

  // Measure() still answers with the old unit during these calls, as the base is told of the new
  // one only at the end. Anything that converts a size in between would combine a new number with
  // the old unit.
  FApptAttr->SetFrameWidth(FrameWidth);
  FApptBar->SetWidth(BarWidth);
  FBandBarHeight = std::max(BandBarHeight, 1);
  SetApptBuffer(ApptBuffer);
  SetColHdrHeight(ColHdrHeight);
  SetGroupHdrHeight(GroupHdrHeight);
  // The widths were collected before the setters above ran. The second bound keeps the index
  // inside the vector should there be more columns by now.
  for (int I = 0; I < FCols->Count() && I < static_cast<int>(Widths.size()); ++I)
    FCols->Items(I)->SetWidth(Widths[static_cast<std::size_t>(I)]);
  SetMinColWidth(MinColWidth);
  SetMinRowHeight(MinRowHeight);
  SetRowHdrWidth(RowHdrWidth);
  SetRowHeight(RowHeight);
  FThresholds->SetDetailHeight(DetailHeight);
  FThresholds->SetDetailWidth(DetailWidth);
  TKIRVAPrinter::SetMeasure(Value);
}

// Takes over the look of a day view, with its screen sizes scaled to the printer. The printer's
// columns, its MinRowHeight and its page layout are not among the copied properties and keep their
// own values. A null view is refused before anything is changed.
void TKIRVADaysPrinter::SetProperties(const TKIRVADays* Days) {
  if (!Days) throw EKIRVAPrinterError("Could not copy the properties because no day view was given");
  const TPrinterMeasure M = Measure();
  // A screen size in the printer's measure.
  const auto Scale = [&](int V, bool Horizontal) {
    // Two steps: from screen pixels to printer pixels, then from printer pixels to the unit the
    // printer is set to. With Measure at pmPixels the second step has the same unit on both sides.
    return ConvertMeasure(ScreenToPrinter(V, Horizontal), pmPixels, M, Horizontal);
  };
  SetApptAttr(Days->ApptAttr());
  // The assignment above copied the frame width in screen pixels, so it has to be overwritten with
  // the scaled one afterwards; in the opposite order the scaled value would be lost. The bar width
  // and the thresholds' detail sizes follow the same pattern.
  FApptAttr->SetFrameWidth(Scale(Days->ApptAttr()->FrameWidth(), false));
  SetApptBar(Days->ApptBar());
  FApptBar->SetWidth(Scale(Days->ApptBar()->Width(), true));
  SetApptBuffer(Scale(Days->ApptBuffer(), true));
  SetColHdrHeight(Scale(Days->ColHdrHeight(), false));
  SetColor(Days->Color());
  SetColTitleStyle(Days->ColTitleStyle());
  SetDateFormat(Days->DateFormat());
  SetFancyRowHdrAttr(Days->FancyRowHdrAttr());
  SetFormattedDesc(Days->Options().Contains(agoFormattedDesc));
  SetGranularity(Days->Granularity());
  SetGridLineColor(Days->GridLineColor());
  SetGroupHdrAttr(Days->GroupHdrAttr());
  SetGroupHdrHeight(Scale(Days->GroupHdrHeight(), false));
  SetGrouping(Days->Grouping());
  SetHdrAttr(Days->HdrAttr());
  SetMinColWidth(Scale(Days->MinColWidth(), true));
  SetPrimeTime(Days->PrimeTime());
  SetRowHdrType(Days->RowHdrType());
  SetRowHdrWidth(Scale(Days->RowHdrWidth(), true));
  SetRowHeight(Scale(Days->RowHeight(), false));
  SetShowPics(Days->Options().Contains(agoShowPics));
  SetShowText(Days->Options().Contains(agoShowText));
  SetThresholds(Days->Thresholds());
  FThresholds->SetDetailHeight(Scale(Days->Thresholds()->DetailHeight(), false));
  FThresholds->SetDetailWidth(Scale(Days->Thresholds()->DetailWidth(), true));
  SetTimeFormat(Days->TimeFormat());
  SetAllDayBand(Days->AllDayBand());
  SetBandMaxLanes(Days->BandMaxLanes());
  SetBandBarHeight(Scale(Days->BandBarHeight(), false));
  SetExactTimes(Days->ExactTimes());
  // Scale is not used here because this width is kept in printer pixels and not in the printer's
  // unit.
  SetMinLaneWidth(ScreenToPrinter(Days->MinLaneWidth(), true));
  SetFitText(Days->FitText());
}

// ---- time rows -----------------------------------------------------------------------------

void TKIRVADaysPrinter::EnsureRow(int Row) const {
  if (Row >= RowCount()) throw EKIRVAPrinterError("Invalid row (" + IntToStr(Row) + ")");
}

bool TKIRVADaysPrinter::RowStartsHour(int Row) const {
  EnsureRow(Row);
  return RowRules().RowStartsHour(Row);
}

bool TKIRVADaysPrinter::RowEndsHour(int Row) const {
  EnsureRow(Row);
  return RowRules().RowEndsHour(Row);
}

std::uint16_t TKIRVADaysPrinter::RowToHour(int Row) const {
  return static_cast<std::uint16_t>(RowRules().RowToHour(Row));
}

void TKIRVADaysPrinter::CalcStartEndRows(const TKIRVAAppt* Appt, TDateTime Date, int& StartRow,
                                         int& EndRow) const {
  // An end row below the start row is the sign for an appointment without rows. DrawAppts tests
  // for E < S and skips it before any lane is looked up.
  if (ApptInBand(Appt)) {
    // Printed in the band: on no row.
    StartRow = 0;
    EndRow = -1;
    return;
  }
  const auto Day = Trunc(Date);
  // An appointment over several days is cut to the day of the column. With 30-minute rows,
  // numbered 0 to 47, one from Monday 22:00 to Tuesday 01:00 runs from row 44 to row 47 on Monday
  // and begins at row 0 on Tuesday. The end time is adjusted before it is turned into a row, the
  // start time is not.
  StartRow = Trunc(Appt->StartDate()) == Day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = Trunc(Appt->EndDate()) == Day ? TimeToRow(AdjustEndTime(Appt->EndTime()))
                                         : RowCount() - 1;
}

// ---- the document and its pages ------------------------------------------------------------

void TKIRVADaysPrinter::CreateDoc() {
  TKIRVAPrinter::CreateDoc();
  // The total is counted when the document is created and then kept. A schedule shown in two
  // columns is counted once for each, as its appointments are drawn in both.
  FApptTotal = 0;
  for (int I = 0; I < FCols->Count(); ++I)
    if (const TKIRVASched* S = FCols->Items(I)->Schedule()) FApptTotal += S->ApptCount();
}

// While a document exists the answer is the total stored by CreateDoc, so the figure passed to
// OnApptProgress holds still even if a handler adds or removes appointments. Without a document
// the appointments are counted afresh on each call.
int TKIRVADaysPrinter::GetApptCount() const {
  if (DocState() != spsNoDoc) return FApptTotal;
  int Total = 0;
  for (int I = 0; I < FCols->Count(); ++I)
    if (const TKIRVASched* S = FCols->Items(I)->Schedule()) Total += S->ApptCount();
  return Total;
}

void TKIRVADaysPrinter::FreeDoc() {
  TKIRVAPrinter::FreeDoc();
  // During destruction the destructor clears the page info itself.
  if (!ComponentState().Contains(csDestroying)) ClearPageInfo();
}

// Resetting FPrepared makes GetPageInfo throw from now on. Pointers it returned earlier are
// dangling after this, because FPageInfo owns the objects.
void TKIRVADaysPrinter::ClearPageInfo() {
  FPageInfo.clear();
  FPrepared = false;
}

// Pages are numbered from 1 and stored from 0, so page 1 is element 0, and the error routine is
// given the zero-based index. The returned object still belongs to the printer.
TKIRVADaysPageInfo* TKIRVADaysPrinter::GetPageInfo(int PageNum) const {
  if (!FPrepared) throw EKIRVAPrinterError("No page info exists.  Document must be prepared");
  if (PageNum < 1 || PageNum > PageInfoCount()) ListIndexError(PageNum - 1);
  return FPageInfo[static_cast<std::size_t>(PageNum - 1)].get();
}

int TKIRVADaysPrinter::CalcGroupHdrHeight() const {
  return FGrouping != grNone ? FGroupHdrHeight : 0;
}

// The two heights are stored as given, so their sum is taken saturated.
int TKIRVADaysPrinter::CalcGroupColHdrsHeight() const {
  return SatAdd(CalcGroupHdrHeight(), FColHdrHeight);
}

// A body narrower than its headers leaves a negative data area, clamped like the sums above.
int TKIRVADaysPrinter::GetDataWidth(bool ShowRowHdr) const {
  if (!ShowRowHdr) return GetBodyWidth();
  return ClampToInt32(std::int64_t{GetBodyWidth()} -
                      ConvertMeasure(FRowHdrWidth, Measure(), pmPixels, true));
}

// The two header bands are converted one by one, as a page converts them to be drawn: their
// converted sum can be a pixel less, and a page cut to it would draw its last row a pixel
// past the body.
int TKIRVADaysPrinter::GetDataHeight(bool ShowColHdr) const {
  if (!ShowColHdr) return GetBodyHeight();
  const std::int64_t Headers =
      std::int64_t{ConvertMeasure(CalcGroupHdrHeight(), Measure(), pmPixels, false)} +
      ConvertMeasure(FColHdrHeight, Measure(), pmPixels, false) + BandPixels();
  return ClampToInt32(GetBodyHeight() - Headers);
}

// A page that cannot hold one row (or one column) of the size asked for still gets one, so
// that the cutting always advances.
void TKIRVADaysPrinter::CalcPageRowInfo(bool ShowColHdr, int& Rows, int& RowHeight) const {
  const int PerPage = DaysPageLayout()->RowsPerPage();
  const int N = PerPage != 0 ? PerPage : RowCount();
  const int D = GetDataHeight(ShowColHdr);
  const int MinPx = ConvertMeasure(FMinRowHeight, Measure(), pmPixels, false);
  // The even share of the height gives way to the minimum. With 48 rows, a data height of 3000 and
  // a minimum of 100 pixels, the share is 3000 / 48 = 62, so RowHeight becomes 100 and Rows 3000 /
  // 100 = 30. The day is then cut into rows 0 to 29 and 30 to 47. The final 1 keeps the next
  // division from dividing by zero when the height is zero or negative.
  RowHeight = std::max({N > 0 ? D / N : 0, MinPx, 1});
  Rows = std::max(D / RowHeight, 1);
}

void TKIRVADaysPrinter::CalcPageColInfo(bool ShowRowHdr, int& Cols, int& ColWidth) const {
  const int PerPage = DaysPageLayout()->ColsPerPage();
  const int N = PerPage != 0 ? PerPage : FCols->Count();
  const int D = GetDataWidth(ShowRowHdr);
  // Without any columns there is nothing to divide by, so the answer is a single column as wide as
  // the data area.
  if (N <= 0) {
    Cols = 1;
    ColWidth = std::max(D, 1);
    return;
  }
  const int MinPx = ConvertMeasure(FMinColWidth, Measure(), pmPixels, true);
  // The same rule as for rows: with 7 columns, a width of 2000 and a minimum of 400, the share of
  // 285 is raised to 400 and 5 columns fit. The first block is columns 0 to 4 and the second has
  // the remaining two.
  ColWidth = std::max({D / N, MinPx, 1});
  Cols = std::max(D / ColWidth, 1);
}

// Cuts the rows into blocks once and then repeats those blocks for each block of columns, since a
// row block depends on the column headers but not on which columns are printed. Granularity and
// MinRowHeight are checked first because the row count and the row height are derived from them.
void TKIRVADaysPrinter::CalcPageInfo() {
  ClearPageInfo();
  if (FGranularity <= 0)
    throw EKIRVAPrinterError("Could not lay out the pages because Granularity is not set");
  if (FMinRowHeight <= 0)
    throw EKIRVAPrinterError("Could not lay out the pages because MinRowHeight is not set");
  const TKIRVADaysPrinterPageLayout* L = DaysPageLayout();
  struct TBand {
    int StartRow, EndRow, RowHeight;
    bool ShowColHdr;
  };
  std::vector<TBand> Bands;
  const int Rows = RowCount();
  for (int I = 0; I < Rows;) {
    const bool ShowColHdr = I == 0 || L->AlwaysShowColHdr();
    int N = 0, H = 0;
    CalcPageRowInfo(ShowColHdr, N, H);
    // The last block ends at the last row of the day even when more rows would fit. It keeps the
    // row height worked out for a full page, so the rest of that page stays empty.
    const int Last = std::min(I + N - 1, Rows - 1);
    Bands.push_back({I, Last, H, ShowColHdr});
    I = Last + 1;
  }
  const int ColCount = FCols->Count();
  for (int C = 0; C < ColCount;) {
    const bool ShowRowHdr = C == 0 || L->AlwaysShowRowHdr();
    int N = 0, W = 0;
    CalcPageColInfo(ShowRowHdr, N, W);
    const int Last = std::min(C + N - 1, ColCount - 1);
    // Pages run down the day first and then across the columns. With two row blocks and two column
    // blocks, pages 1 and 2 show the first columns, upper and lower rows, and pages 3 and 4 the
    // next columns.
    for (const TBand& B : Bands) {
      auto P = std::make_unique<TKIRVADaysPageInfo>();
      // Taken from the size before the push, so that page N is always element N - 1, as
      // GetPageInfo expects.
      P->PageNum = static_cast<int>(FPageInfo.size()) + 1;
      P->StartRow = B.StartRow;
      P->EndRow = B.EndRow;
      P->RowHeight = B.RowHeight;
      P->ShowColHdr = B.ShowColHdr;
      P->StartCol = C;
      P->EndCol = Last;
      P->ColWidth = W;
      P->ShowRowHdr = ShowRowHdr;
      FPageInfo.push_back(std::move(P));
    }
    C = Last + 1;
  }
  // Also set when there were no columns and hence no pages. Prepare tests for the empty list
  // itself.
  FPrepared = true;
}

// Makes the document from start to end: a new document, fresh maps, the cutting into pages, then
// one NewPage for each page. The maps have to be refreshed before the cutting because the band's
// height, which takes room from the rows, is built from the columns' present state. An abort
// leaves the loop without an exception and still reaches FinishDoc.
void TKIRVADaysPrinter::Prepare() {
  NewDoc();
  FDrawnAppts = 0;
  FDrawnBoxes = 0;
  FDrawnHidden = 0;
  try {
    // Appointments added or moved since the columns connected are laid out where they are
    // now; the printer's own refresh hook leaves the maps alone.
    FCols->RefreshMaps();
    CalcPageInfo();
    if (FPageInfo.empty()) throw EKIRVAPrinterError("There is no data to print");
    // Re-read on every step: the pages process messages, and a handler may change things.
    for (int I = 0; I < PageInfoCount() && !Aborted(); ++I) NewPage();
  } catch (...) {
    // A document that failed halfway is dropped together with its page info before the caller sees
    // the exception.
    FreeDoc();
    throw;
  }
  // DrawAppts sends its opening progress call only while this is zero, so the next drawing reports
  // from the beginning again.
  FDrawnAppts = 0;
  FinishDoc();
}

void TKIRVADaysPrinter::ProcessMessages() { Application().ProcessMessages(); }

// ---- page geometry -------------------------------------------------------------------------

TDaysGridLayout TKIRVADaysPrinter::PageLayoutOf(const TKIRVADaysPageInfo& P) const {
  // Header sizes are copied in the printer's present unit, while the row height, the column width
  // and the band are in pixels. The layout is only consistent when Measure is pmPixels, which
  // DrawBody sees to before it draws. A header that the page does not show counts as zero, so the
  // grid moves up or left into its place.
  TDaysGridLayout L;
  L.Cols = FCols.get();
  L.RowHdrWidth = P.ShowRowHdr ? FRowHdrWidth : 0;
  L.GroupHdrHeight = P.ShowColHdr ? CalcGroupHdrHeight() : 0;
  L.ColHdrHeight = P.ShowColHdr ? FColHdrHeight : 0;
  L.BandHeight = P.ShowColHdr ? BandPixels() : 0;
  L.RowHeight = P.RowHeight;
  L.TopRow = P.StartRow;
  L.LeftCol = P.StartCol;
  L.ApptBuffer = FApptBuffer;
  L.FixedColWidth = P.ColWidth;
  L.ExactTimes = FExactTimes;
  L.Granularity = std::max(FGranularity, 1);
  L.MinLaneWidth = FMinLaneWidth;
  return L;
}

// The rectangle of the data cells alone, without headers and band. With X0 at 100, columns 5 to 6
// and a width of 400 it reaches from 100 to 100 + 2 * 400 = 900. The products are computed in 64
// bits and the sums saturated, so huge sizes do not wrap around.
TRect TKIRVADaysPrinter::PageGridRect(const TKIRVADaysPageInfo& P) const {
  const TDaysGridLayout L = PageLayoutOf(P);
  const int X0 = L.RowHdrWidth;
  const int Y0 = SatAdd(L.GroupColHdrsHeight(), L.BandHeight);
  return TRect{X0, Y0,
               SatAdd(X0, (static_cast<std::int64_t>(P.EndCol) - P.StartCol + 1) * P.ColWidth),
               SatAdd(Y0, (static_cast<std::int64_t>(P.EndRow) - P.StartRow + 1) * P.RowHeight)};
}

// Negative indexes name the headers: row -1 is the column header, row -2 the group header, a
// negative column the row header, and both negative the corner. Whatever is not on the page gives
// an empty rectangle.
TRect TKIRVADaysPrinter::CellRect(int Col, int Row, const TKIRVADaysPageInfo& P) const {
  const TDaysGridLayout L = PageLayoutOf(P);
  const bool RowOnPage = Row >= P.StartRow && Row <= P.EndRow;
  const bool ColOnPage = Col >= P.StartCol && Col <= P.EndCol;
  // Handled before the test for the column being on the page, because a group can begin on one
  // page and go on over the next. What counts is whether any part of the group's header falls
  // within this page's width.
  if (Row == -2 && Col >= 0) {
    if (Col >= FCols->Count()) return EmptyRect();
    const TRect Band{L.RowHdrWidth, 0, L.RowHdrWidth + GetDataWidth(P.ShowRowHdr),
                     CalcGroupHdrHeight()};
    TRect Clipped;
    if (!IntersectRect(Clipped, VirtualGroupHdrRect(Col, P), Band)) return EmptyRect();
    return Clipped;
  }
  if (Col < 0 && Row < 0)
    return P.ShowColHdr && P.ShowRowHdr ? TRect{0, 0, FRowHdrWidth, CalcGroupColHdrsHeight()}
                                        : EmptyRect();
  if (Col < 0) return P.ShowRowHdr && RowOnPage ? L.VirtualCellRect(-1, Row) : EmptyRect();
  if (!ColOnPage) return EmptyRect();
  if (Row < 0) return P.ShowColHdr && Row == -1 ? L.VirtualCellRect(Col, -1) : EmptyRect();
  return RowOnPage ? L.VirtualCellRect(Col, Row) : EmptyRect();
}

// A group is an unbroken run of columns with the same title. With the titles A, A, B, A, column 1
// gives 0 to 1 and column 3 stands alone. Col must be a valid index, since its title is read
// first.
void TKIRVADaysPrinter::GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const {
  const std::string& Title = FCols->Items(Col)->GroupTitle();
  StartCol = Col;
  while (StartCol > 0 && FCols->Items(StartCol - 1)->GroupTitle() == Title) --StartCol;
  EndCol = Col;
  while (EndCol < FCols->Count() - 1 && FCols->Items(EndCol + 1)->GroupTitle() == Title) ++EndCol;
}

// The header of the whole group, also the part that lies outside the page. For a group of columns
// 3 to 6 on a page that starts at column 5, with X0 100 and a width of 400, Left is 100 - 2 * 400
// = -700 and the right edge -700 + 4 * 400 = 900. CellRect and DrawGroupHdrs clip it to the page.
TRect TKIRVADaysPrinter::VirtualGroupHdrRect(int Col, const TKIRVADaysPageInfo& P) const {
  int S = 0, E = 0;
  GetGroupStartEndCols(Col, S, E);
  const int X0 = P.ShowRowHdr ? FRowHdrWidth : 0;
  const int Left = SatAdd(X0, (static_cast<std::int64_t>(S) - P.StartCol) * P.ColWidth);
  return TRect{Left, 0, SatAdd(Left, (static_cast<std::int64_t>(E) - S + 1) * P.ColWidth),
               CalcGroupHdrHeight()};
}

// Looks the appointment up in the column's map, by its start row for the day. Lanes are numbered
// from 1, so a smaller number means the map does not know it and is an error, not an empty box.
// Callers therefore skip appointments without rows first, and the maps have to be current; only a
// null appointment gives an empty rectangle.
TRect TKIRVADaysPrinter::GetApptRect(int Col, TKIRVAAppt* Appt, const TKIRVADaysPageInfo& P) const {
  if (!Appt) return EmptyRect();
  const TKIRVADaysCol* C = FCols->Items(Col);
  int S = 0, E = 0;
  CalcStartEndRows(Appt, C->SchedDate(), S, E);
  const int Lane = C->LocateMapCol(Appt, S);
  if (Lane < 1) throw EKIRVADaysError("Map col not found for appointment");
  const int N = C->MapColCount(S);
  if (N < 1) throw EKIRVAPrinterError("Corrupt appointment map");
  // The stored placement is used when times are exact or lanes have a minimum width. Without one,
  // and in the plain case, the box is the lane's share of the column over whole rows.
  if (FExactTimes || FMinLaneWidth > 0)
    if (const TApptPlacement* Pl = C->Map()->PlacementOf(Appt)) return PageLayoutOf(P).ApptRect(Col, *Pl);
  return PageLayoutOf(P).LaneRect(Col, Lane, N, S, E);
}

// ---- drawing -------------------------------------------------------------------------------

namespace {
// What a page's painter draws with; a base of the painter so that it exists before the
// painter, which only keeps its address.
struct TPageParts {
  TDaysGridLayout PageLayout;
  TDaysPaintSettings PageSettings;
};
}  // namespace

// The grid painter with the printer's own picture rows.
class TKIRVADaysPrinter::TPagePainter final : private TPageParts, public TDaysGridPainter {
public:
  // P is only read here, to fill the layout, so a short-lived page info will do. The settings are
  // a snapshot of the printer at this moment, which is why the drawing methods make a new painter
  // each time and do not keep one.
  TPagePainter(TKIRVADaysPrinter& Printer, const TKIRVADaysPageInfo& P)
      : TPageParts{Printer.PageLayoutOf(P), Printer.PaintSettings()},
        TDaysGridPainter(PageLayout, PageSettings),
        FPrinter(Printer) {}

  void CreatePicDrawList(const TRect& R, const TKIRVAAppt* Appt,
                         TPicDrawList& List) const override {
    // Sends the painter's picture steps to the printer's methods of the same names, which scale
    // the pictures from screen size to the printer's resolution.
    FPrinter.CreatePicDrawList(R, Appt, List);
  }
  void FilterPicDrawList(const TRect& R, TPicDrawList& List, int& PicHeight) const override {
    FPrinter.FilterPicDrawList(R, List, PicHeight);
  }
  void DrawListPics(TCanvas* Canvas, const TRect& R, const TPicDrawList& List) const override {
    FPrinter.DrawListPics(Canvas, R, List);
  }

private:
  TKIRVADaysPrinter& FPrinter;
};

TDaysPaintSettings TKIRVADaysPrinter::PaintSettings() {
  // The settings hold addresses of the printer's attributes and events, not copies, so they must
  // not outlive the printer. The attributes for selected headers and cells are not filled in, as
  // nothing is selected on paper.
  TDaysPaintSettings S;
  S.Sender = this;
  S.Owner = this;
  S.HdrAttr = FHdrAttr.get();
  S.GroupHdrAttr = FGroupHdrAttr.get();
  S.FancyRowHdrAttr = FFancyRowHdrAttr.get();
  S.PrimeTime = FPrimeTime.get();
  S.ApptAttr = FApptAttr.get();
  S.ApptBar = FApptBar.get();
  S.SchedColor = &OnGetSchedColor;
  S.Thresholds = FThresholds.get();
  S.Color = FColor;
  S.GridLineColor = FGridLineColor;
  S.ColTitleStyle = FColTitleStyle;
  S.RowHdrType = FRowHdrType;
  // The setting may still be unset; one minute is the least a painter is given.
  S.Granularity = std::max(FGranularity, 1);
  S.TimeFormat = TimeFormat();
  S.ShowPics = FShowPics;
  S.ShowText = FShowText;
  S.FormattedDesc = FFormattedDesc;
  S.FitText = FFitText;
  // Nothing is grabbed on paper: no handles, and no room kept for them.
  S.MoveAppt = false;
  S.SizeAppt = false;
  // The screen's pen widths, scaled like everything else; the bar is in printer pixels.
  S.StampStrokeWidth = std::max(ScreenToPrinter(2, false), 1);
  S.StampStemWidth = std::max(ScreenToPrinter(FApptBar->Width() > 5 ? 2 : 1, true), 1);
  S.ForPaper = true;
  // Fonts given in points come out at the printer's size in a box.
  S.BoxFontPixelsPerInch = Printer()->GetDeviceCaps(LOGPIXELSX);
  // Without a server the image lists stay unset, and CreatePicDrawList likewise lists no pictures.
  if (TKIRVAServer* Srv = Server()) {
    S.CustomImages = Srv->CustomImages();
    S.StateImages = Srv->StateImages();
    S.StateImageMap = Srv->StateImageMap();
  }
  S.OnDrawCorner = &OnDrawCorner;
  S.OnDrawColHdr = &OnDrawColHdr;
  S.OnDrawGroupHdr = &OnDrawGroupHdr;
  S.OnDrawRowHdr = &OnDrawRowHdr;
  S.OnDrawMinorRowHdr = &OnDrawMinorRowHdr;
  S.OnDrawMajorRowHdr = &OnDrawMajorRowHdr;
  S.OnDrawDataCell = &OnDrawDataCell;
  S.OnDrawAppt = &OnDrawAppt;
  S.OnDrawApptBar = &OnDrawApptBar;
  return S;
}

void TKIRVADaysPrinter::DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) {
  if (Aborted()) return;
  const TPrinterMeasure Old = Measure();
  // Every size in printer pixels while the page is drawn; back to the caller's unit also
  // when the drawing fails.
  SetMeasure(pmPixels);
  // The page is looked up inside the guarded part, so the unit is also put back when GetPageInfo
  // throws. Headers, band and cells come before the appointments, which have to lie on top of the
  // cells.
  TryFinally(
      [&] {
        const TKIRVADaysPageInfo& P = *GetPageInfo(PageNum);
        aCanvas->Brush()->SetColor(FColor);
        aCanvas->FillRect(aRect);
        if (P.ShowColHdr && P.ShowRowHdr) DrawCorner(aCanvas, P);
        if (P.ShowColHdr) {
          // The pages were cut for the columns of that time, and a handler may have removed them
          // since. For the same reason the loops below check the column count besides the page's
          // last column.
          if (FCols->Count() == 0) {
            DrawEmptyColHdr(aCanvas, P);
          } else {
            DrawGroupHdrs(aCanvas, P);
            for (int C = P.StartCol; C <= P.EndCol && C < FCols->Count() && !Aborted(); ++C)
              DrawColGroupHdr(aCanvas, C, P, false);
          }
          if (!Designing()) DrawBand(aCanvas, P);
        }
        if (P.ShowRowHdr) {
          if (FRowHdrType == rhFancy) {
            DrawFancyRowHdrs(aCanvas, P);
          } else {
            for (int R = P.StartRow; R <= P.EndRow && !Aborted(); ++R) DrawRowHdr(aCanvas, R, P);
          }
        }
        // Both loops test for an abort, so a cancelled page stops at the next cell and not at the
        // next row.
        for (int R = P.StartRow; R <= P.EndRow && !Aborted(); ++R)
          for (int C = P.StartCol; C <= P.EndCol && C < FCols->Count() && !Aborted(); ++C)
            DrawDataCell(aCanvas, C, R, P);
        // At design time no appointment is printed.
        if (!Designing() && !Aborted()) DrawAppts(aCanvas, false, P);
      },
      [&] { SetMeasure(Old); });
  // Runs when Measure is back at the caller's unit, so the base and what it calls see the sizes as
  // they were set.
  TKIRVAPrinter::DrawBody(aCanvas, aRect, PageNum);
}

void TKIRVADaysPrinter::DrawCorner(TCanvas* Canvas, const TKIRVADaysPageInfo& P) {
  TPagePainter(*this, P).DrawCorner(Canvas, agcTopLeft,
                                    TRect{0, 0, FRowHdrWidth, CalcGroupColHdrsHeight()});
}

void TKIRVADaysPrinter::DrawBand(TCanvas* Canvas, const TKIRVADaysPageInfo& P) {
  if (!FAllDayBand || !P.ShowColHdr) return;
  const TPagePainter Painter(*this, P);
  const TRect Grid = PageGridRect(P);
  // The variable hides the method of the same name already within its own initialiser, hence
  // this->Band(). The bar height is computed just as in BandPixels; if the two differed, the bars
  // would no longer fit the height reserved for them above the grid.
  const TDaysBandPainter Band(Painter, this->Band(),
                              std::max(ConvertMeasure(FBandBarHeight, Measure(), pmPixels, false), 1));
  TDaysCanvasTools Tools(Canvas);
  Band.Draw(Canvas, P.StartCol, P.EndCol, TRect{Grid.Left, 0, Grid.Right, Grid.Top}, P.ShowRowHdr);
}

void TKIRVADaysPrinter::DrawEmptyColHdr(TCanvas* Canvas, const TKIRVADaysPageInfo& P) {
  const int X0 = P.ShowRowHdr ? FRowHdrWidth : 0;
  TPagePainter(*this, P).DrawEmptyColHdr(
      Canvas, TRect{X0, 0, X0 + GetDataWidth(P.ShowRowHdr), CalcGroupColHdrsHeight()});
}

void TKIRVADaysPrinter::DrawGroupHdrs(TCanvas* Canvas, const TKIRVADaysPageInfo& P) {
  if (CalcGroupHdrHeight() <= 0 || FCols->Count() == 0) return;
  // A group that goes on over the next block of columns stops at the page's edge.
  const int X0 = P.ShowRowHdr ? FRowHdrWidth : 0;
  // A row header wider than the page leaves them no room: the band runs backwards then, and
  // the canvas would sort its corners.
  const TRect Band{X0, 0, X0 + GetDataWidth(P.ShowRowHdr), CalcGroupHdrHeight()};
  // The clip would otherwise stay on the canvas and cut off everything drawn later on the page, so
  // the state is restored also when the drawing throws.
  Canvas->SaveState();
  TryFinally(
      [&] {
        Canvas->IntersectClipRect(IsRectEmpty(Band) ? TRect{} : Band);
        TPagePainter(*this, P).DrawGroupHdrs(Canvas, P.StartCol, P.EndCol);
      },
      [&] { Canvas->RestoreState(); });
}

void TKIRVADaysPrinter::DrawColGroupHdr(TCanvas* Canvas, int Col, const TKIRVADaysPageInfo& P,
                                        bool GroupHdr) {
  TPagePainter(*this, P).DrawColGroupHdr(Canvas, Col, GroupHdr);
}

void TKIRVADaysPrinter::DrawRowHdr(TCanvas* Canvas, int Row, const TKIRVADaysPageInfo& P) {
  TPagePainter(*this, P).DrawRowHdr(Canvas, Row);
}

int TKIRVADaysPrinter::GetMajorTickLength() { return FRowHdrWidth; }

// The minor tick is as long as a sample time in the minor font. Measuring needs that font on the
// canvas, so the canvas's own font is copied first and put back afterwards.
int TKIRVADaysPrinter::GetMinorTickLength(TCanvas* Canvas) {
  TFont Saved;
  Saved.Assign(Canvas->Font());
  Canvas->SetFont(FFancyRowHdrAttr->MinorFont());
  const int W = Canvas->TextWidth("22:22a");
  Canvas->SetFont(&Saved);
  return W;
}

// The painter takes a printer that is not const, because the settings carry the printer as the
// sender of its events. That is the reason for the cast.
std::string TKIRVADaysPrinter::GetMinorLabel(int Row, const TKIRVADaysPageInfo& P) const {
  // The page's last row stands for the control's last fully visible one.
  return TPagePainter(const_cast<TKIRVADaysPrinter&>(*this), P)
      .GetMinorLabel(Row, P.StartRow, P.EndRow);
}

void TKIRVADaysPrinter::DrawFancyRowHdrs(TCanvas* Canvas, const TKIRVADaysPageInfo& P) {
  TPagePainter Painter(*this, P);
  TDaysRulerRange Range;
  Range.FirstRow = P.StartRow;
  Range.LastRow = P.EndRow;
  // Pages are cut to whole rows, so the last row is also the last one fully visible.
  Range.LastFullRow = P.EndRow;
  Range.MajorTick = GetMajorTickLength();
  Range.MinorTick = GetMinorTickLength(Canvas);
  // The last pixel line of the page's last row: with a row top of 2900 and a height of 100 it is
  // 2999.
  Range.LabelBottomLimit = PageLayoutOf(P).RowTop(P.EndRow) + P.RowHeight - 1;
  Painter.DrawFancyRowHdrs(Canvas, Range);
}

void TKIRVADaysPrinter::DrawDataCell(TCanvas* Canvas, int Col, int Row,
                                     const TKIRVADaysPageInfo& P) {
  TPagePainter(*this, P).DrawDataCell(Canvas, Col, Row);
}

// Draws column by column, and in each column the overflow markers first, so that the boxes come
// out on top of them. With All set, the ranges cover the whole day and all columns and not just
// the page's part.
void TKIRVADaysPrinter::DrawAppts(TCanvas* Canvas, bool All, const TKIRVADaysPageInfo& P) {
  if (Aborted()) return;
  const int FirstCol = All ? 0 : P.StartCol;
  const int LastCol = All ? FCols->Count() - 1 : P.EndCol;
  const int FirstRow = All ? 0 : P.StartRow;
  const int LastRow = All ? RowCount() - 1 : P.EndRow;
  // Announces zero drawn appointments once, before the first one of the document; on later pages
  // the counter is already above zero.
  if (OnApptProgress && FDrawnAppts == 0) OnApptProgress(this, 0, GetApptCount());
  ProcessMessages();
  // Counts and schedules are read again at every step: messages are processed between
  // appointments, and a handler may change what is there. Each box starts with fresh
  // tools; the page gets its own back after the last.
  TDaysCanvasTools Tools(Canvas);
  for (int C = FirstCol; C <= LastCol && C < FCols->Count() && !Aborted(); ++C) {
    TKIRVADaysCol* Col = FCols->Items(C);
    if (FMinLaneWidth > 0 && Col->Schedule()) {
      const TDaysGridLayout L = PageLayoutOf(P);
      // A painter can only be built from a page info, but the marker brings its own place and the
      // clip is passed along. Any describes no real page and just supplies row and column sizes
      // that are not zero.
      TKIRVADaysPageInfo Any;
      Any.RowHeight = 1;
      Any.ColWidth = 1;
      for (const TDaysOverflowMarker& M : L.OverflowMarkers(C)) {
        if (M.StartRow > LastRow || M.EndRow < FirstRow) continue;
        TPagePainter(*this, Any).DrawOverflowMarker(Canvas, M, PageGridRect(P));
        FDrawnHidden += M.Count();
      }
    }
    for (int I = 0; !Aborted(); ++I) {
      TKIRVASched* Sched = Col->Schedule();
      if (!Sched || I >= Sched->ApptCount()) break;
      TKIRVAAppt* Appt = Sched->GetAppt(I);
      int S = 0, E = 0;
      CalcStartEndRows(Appt, Col->SchedDate(), S, E);
      // An appointment shorter than a second on a row boundary covers no row and has no
      // lane: there is nothing of it to draw.
      if (E < S || S > LastRow || E < FirstRow) continue;
      // Counts with the same test by which DrawApptOnPage returns early. FDrawnAppts below also
      // counts appointments whose box is empty, because the progress has to move on for them too.
      if (!IsRectEmpty(GetApptRect(C, Appt, P))) ++FDrawnBoxes;
      DrawApptOnPage(Canvas, C, Appt, S, E, P);
      ++FDrawnAppts;
      if (OnApptProgress) OnApptProgress(this, FDrawnAppts, GetApptCount());
      ProcessMessages();
    }
  }
}

// For drawing a single appointment: the canvas tools are looked after here. DrawAppts calls
// DrawApptOnPage directly because it holds its own for the whole loop.
void TKIRVADaysPrinter::DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow,
                                 int EndRow, const TKIRVADaysPageInfo& P) {
  TDaysCanvasTools Tools(Canvas);
  DrawApptOnPage(Canvas, Col, Appt, StartRow, EndRow, P);
}

void TKIRVADaysPrinter::DrawApptOnPage(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow,
                                       int EndRow, const TKIRVADaysPageInfo& P) {
  const TRect R = GetApptRect(Col, Appt, P);
  if (IsRectEmpty(R)) return;
  // Drawn on the page, clipped to its grid: a box of a whole day at 600 dpi would be
  // hundreds of megabytes as a bitmap, recorded into every page it reaches, and its text
  // would be no text on paper. The handlers still see the box at (0, 0).
  TKIRVADaysPageInfo Any;
  Any.RowHeight = 1;
  Any.ColWidth = 1;
  // The clip is moved into the box's coordinates, where the box starts at (0, 0). For a box at
  // (500, 2000) and a grid from (100, 300) to (900, 3000) it becomes (-400, -1700) to (400, 1000).
  // The box's real corner is passed separately, so the painter knows where on the page it belongs.
  TRect Clip = PageGridRect(P);
  OffsetRect(Clip, -R.Left, -R.Top);
  TPagePainter(*this, Any).DrawApptBox(Canvas, TRect{0, 0, R.Width(), R.Height()}, Clip,
                                       R.TopLeft(), Appt, Col, StartRow, EndRow);
}

void TKIRVADaysPrinter::DrawApptDetail(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt,
                                       int Col, int StartRow, int EndRow) {
  TKIRVADaysPageInfo Any;
  Any.RowHeight = 1;
  Any.ColWidth = 1;
  // The false stands for the selected state, which does not exist on paper.
  TPagePainter(*this, Any).DrawApptDetail(Canvas, Rect, Appt, false, Col, StartRow, EndRow);
}

// The appointment's own colour comes first, then what the handler gives for its first schedule,
// then the colour of the appointment attributes. The handler starts with clDefault, so one that
// sets nothing falls through to the attributes.
TColor TKIRVADaysPrinter::GetApptDispColor(const TKIRVAAppt* Appt) const {
  if (Appt->Color() != clDefault) return Appt->Color();
  if (OnGetSchedColor && Appt->ScheduleCount() > 0) {
    TColor Color = clDefault;
    OnGetSchedColor(const_cast<TKIRVADaysPrinter*>(this), Appt->GetSchedule(0), Color);
    if (Color != clDefault) return Color;
  }
  return FApptAttr->Color();
}

void TKIRVADaysPrinter::PrintBitmap(TCanvas* Canvas, const TRect& SrcRect, const TRect& DestRect,
                                    const TBitmap* Bitmap) {
  // Source and destination change places here: CopyRect takes the destination first. When the
  // rectangles differ in size, the bitmap is stretched.
  Canvas->CopyRect(DestRect, Bitmap, SrcRect);
}

void TKIRVADaysPrinter::CreatePicDrawList(const TRect& Rect, const TKIRVAAppt* Appt,
                                          TPicDrawList& List) const {
  if (!FShowPics) return;
  const TKIRVAServer* Srv = Server();
  if (!Srv) return;
  int X = Rect.Left;
  const int Y = Rect.Top;
  // Puts the next picture to the right of the former, two screen pixels apart, with the whole step
  // scaled: a picture 16 wide moves X by the printer's equivalent of 18. All of them share the top
  // edge of Rect.
  const auto Add = [&](TCustomImageList* Images, int Index) {
    List.push_back(TDrawPicInfo{Images, Index, X, Y});
    X += ScreenToPrinter(Images->Width() + 2, true);
  };
  if (TCustomImageList* Custom = Srv->CustomImages()) {
    const TCustomImageMap* Map = Appt->CustomImageMap();
    // An appointment without an image map adds nothing, as Map is tested in the loop condition.
    for (int I = 0; Map && I < Map->Count(); ++I) Add(Custom, Map->GetImage(I));
  }
  TCustomImageList* States = Srv->StateImages();
  const TStateImageMap* Map = Srv->StateImageMap();
  if (States && Map) {
    // The modified picture tells the screen's user about unsaved edits; paper has none.
    const int Alarm = Map->GetImage(Appt->AlarmEnabled() ? spAlarmEnabled : spAlarmDisabled);
    // A negative index means that no picture is assigned to the state, so nothing is added and no
    // gap is left.
    if (Alarm >= 0) Add(States, Alarm);
    const int Shared = Map->GetImage(spShared);
    if (Appt->Shared() && Shared >= 0) Add(States, Shared);
  }
}

void TKIRVADaysPrinter::FilterPicDrawList(const TRect& Rect, TPicDrawList& List,
                                          int& PicHeight) const {
  const TKIRVADaysThresholds* Th = FThresholds.get();
  // The pictures were placed from left to right, so the end of the last one tells whether the
  // whole row fits. If it does not, the list is emptied, the loop below has nothing to do and
  // PicHeight stays zero.
  if (Th->PicsAllOrNone() && !List.empty()) {
    const TDrawPicInfo& Last = List.back();
    if (Last.X + ScreenToPrinter(Last.ImageList->Width(), true) >= Rect.Right) List.clear();
  }
  PicHeight = 0;
  int X = Rect.Left;
  TPicDrawList Kept;
  Kept.reserve(List.size());
  for (TDrawPicInfo E : List) {
    const int W = ScreenToPrinter(E.ImageList->Width() + 2, true);
    const int H = ScreenToPrinter(E.ImageList->Height() + 2, false);
    // The height is tested for every picture, the width only when whole pictures are asked for.
    // With Rect.Right at 100, a picture at 90 with a scaled width of 20 is dropped in that case
    // and otherwise kept. One that ends exactly on the edge counts as not fitting.
    if ((Th->WholePicsOnly() && E.X + W >= Rect.Right) || E.Y + H >= Rect.Bottom) continue;
    const int Former = E.X;
    E.X = X;
    X = Former + W + 2;
    PicHeight = std::max(PicHeight, H + 2);
    Kept.push_back(E);
  }
  List = std::move(Kept);
}

void TKIRVADaysPrinter::DrawListPics(TCanvas* Canvas, const TRect&,
                                     const TPicDrawList& List) const {
  for (const TDrawPicInfo& E : List) {
    const int W = E.ImageList->Width(), H = E.ImageList->Height();
    // The picture at its own (screen) size on the box's colour, then stretched to the
    // printer's size without smoothing.
    TBitmap Pic(W, H);
    Pic.Canvas()->Brush()->SetColor(Canvas->Brush()->Color());
    Pic.Canvas()->FillRect(TRect{0, 0, W, H});
    E.ImageList->Draw(Pic.Canvas(), 0, 0, E.ImageIndex, true);
    // The target is as large as the picture plus two screen pixels, scaled, which is the step
    // CreatePicDrawList moves by and the size FilterPicDrawList tests. These three have to change
    // together.
    PrintBitmap(Canvas, TRect{0, 0, W, H},
                TRect{E.X, E.Y, E.X + ScreenToPrinter(W + 2, true),
                      E.Y + ScreenToPrinter(H + 2, false)},
                &Pic);
  }
}

}  // namespace kirva
