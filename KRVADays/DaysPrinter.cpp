// The day printer: its properties, the cutting of the grid into pages, and the drawing of
// each page with the day view's rules, scaled to the printer.

#include "KRVADays/DaysPrinter.h"

#include <algorithm>
#include <cmath>

#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "Framework/Printers.h"
#include "KRVADays/Days.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

// ---- TKIRVADaysPrinterPageLayout ---------------------------------------------------------

TKIRVADaysPrinterPageLayout::TKIRVADaysPrinterPageLayout(TKIRVAPrinter* aKIRVAPrinter)
    : TKIRVAPrinterPageLayout(aKIRVAPrinter) {}

void TKIRVADaysPrinterPageLayout::SetColsPerPage(int Value) {
  SetPropertyCheck();
  if (Value < 0) Value = 0;
  if (Value == FColsPerPage) return;
  FColsPerPage = Value;
  Change();
}

void TKIRVADaysPrinterPageLayout::SetRowsPerPage(int Value) {
  SetPropertyCheck();
  if (Value < 0) Value = 0;
  if (Value == FRowsPerPage) return;
  FRowsPerPage = Value;
  Change();
}

void TKIRVADaysPrinterPageLayout::SetAlwaysShowColHdr(bool Value) {
  SetPropertyCheck();
  if (Value == FAlwaysShowColHdr) return;
  FAlwaysShowColHdr = Value;
  Change();
}

void TKIRVADaysPrinterPageLayout::SetAlwaysShowRowHdr(bool Value) {
  SetPropertyCheck();
  if (Value == FAlwaysShowRowHdr) return;
  FAlwaysShowRowHdr = Value;
  Change();
}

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
  ClearPageInfo();
  FreeDoc();
  ReleaseSchedules();
}

std::unique_ptr<TKIRVAPrinterPageLayout> TKIRVADaysPrinter::CreateLayout() {
  return std::make_unique<TKIRVADaysPrinterPageLayout>(this);
}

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

void TKIRVADaysPrinter::Loaded() {
  TKIRVAPrinter::Loaded();
  for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->Connect();
}

// ---- the server ----------------------------------------------------------------------------

void TKIRVADaysPrinter::SetServer(TKIRVAServer* Value) {
  if (Value == Server()) return;
  TKIRVAPrinter::SetServer(Value);
  if (Value && !Loading() && !ComponentState().Contains(csDestroying))
    for (int I = 0; I < FCols->Count(); ++I) FCols->Items(I)->Connect();
}

void TKIRVADaysPrinter::RelSchedNotification(TKIRVASched* Schedule) {
  // The server is releasing it already: the columns' own releases must not ask again.
  TScopedValue<TKIRVASched*> Released(FReleasedSched, Schedule);
  if (FCols)
    for (int I = 0; I < FCols->Count(); ++I) {
      TKIRVADaysCol* Col = FCols->Items(I);
      if (Col->Schedule() == Schedule) Col->Disconnect();
    }
  TKIRVAPrinter::RelSchedNotification(Schedule);
}

void TKIRVADaysPrinter::ReleaseSchedule(const std::string& Name, TDateTime Date) {
  if (FReleasedSched && SameText(FReleasedSched->SchedName(), Name) &&
      Trunc(FReleasedSched->SchedDate()) == Trunc(Date))
    return;
  if (FColumnReleasing && FCols && !(Server() && Server()->ServerDestroying())) {
    for (int I = 0; I < FCols->Count(); ++I) {
      const TKIRVADaysCol* C = FCols->Items(I);
      if (C->Connected() && SameText(C->SchedName(), Name) && Trunc(C->SchedDate()) == Trunc(Date))
        return;
    }
  }
  TKIRVAPrinter::ReleaseSchedule(Name, Date);
}

bool TKIRVADaysPrinter::ColsCanConnect() const {
  return Server() && !Designing() && !Loading() && !ComponentState().Contains(csDestroying);
}

TKIRVASched* TKIRVADaysPrinter::ColsRetrieveSchedule(const std::string& Name, TDateTime Date) {
  return RetrieveSchedule(Name, Date);
}

void TKIRVADaysPrinter::ColsReleaseSchedule(const std::string& Name, TDateTime Date) {
  TScopedValue<bool> Releasing(FColumnReleasing, true);
  ReleaseSchedule(Name, Date);
}

void TKIRVADaysPrinter::ColsUpdateTitles(TKIRVADaysCol* Col, std::string& NewGroupTitle,
                                         std::string& NewTitle) {
  if (OnUpdateColTitles) OnUpdateColTitles(this, Col, NewGroupTitle, NewTitle);
}

// ---- properties --------------------------------------------------------------------------

void TKIRVADaysPrinter::SetApptAttr(const TKIRVADaysApptAttr* Value) {
  SetPropertyCheck();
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

void TKIRVADaysPrinter::SetThresholds(const TKIRVADaysThresholds* Value) {
  SetPropertyCheck();
  FThresholds->Assign(Value);
}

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

  FApptAttr->SetFrameWidth(FrameWidth);
  FApptBar->SetWidth(BarWidth);
  SetApptBuffer(ApptBuffer);
  SetColHdrHeight(ColHdrHeight);
  SetGroupHdrHeight(GroupHdrHeight);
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

void TKIRVADaysPrinter::SetProperties(const TKIRVADays* Days) {
  if (!Days) throw EKIRVAPrinterError("Could not copy the properties because no day view was given");
  const TPrinterMeasure M = Measure();
  // A screen size in the printer's measure.
  const auto Scale = [&](int V, bool Horizontal) {
    return ConvertMeasure(ScreenToPrinter(V, Horizontal), pmPixels, M, Horizontal);
  };
  SetApptAttr(Days->ApptAttr());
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
  const auto Day = Trunc(Date);
  StartRow = Trunc(Appt->StartDate()) == Day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = Trunc(Appt->EndDate()) == Day ? TimeToRow(AdjustEndTime(Appt->EndTime()))
                                         : RowCount() - 1;
}

// ---- the document and its pages ------------------------------------------------------------

void TKIRVADaysPrinter::CreateDoc() {
  TKIRVAPrinter::CreateDoc();
  FApptTotal = 0;
  for (int I = 0; I < FCols->Count(); ++I)
    if (const TKIRVASched* S = FCols->Items(I)->Schedule()) FApptTotal += S->ApptCount();
}

int TKIRVADaysPrinter::GetApptCount() const {
  if (DocState() != spsNoDoc) return FApptTotal;
  int Total = 0;
  for (int I = 0; I < FCols->Count(); ++I)
    if (const TKIRVASched* S = FCols->Items(I)->Schedule()) Total += S->ApptCount();
  return Total;
}

void TKIRVADaysPrinter::FreeDoc() {
  TKIRVAPrinter::FreeDoc();
  if (!ComponentState().Contains(csDestroying)) ClearPageInfo();
}

void TKIRVADaysPrinter::ClearPageInfo() {
  while (!FPageInfo.empty()) FPageInfo.erase(FPageInfo.begin());
  FPrepared = false;
}

TKIRVADaysPageInfo* TKIRVADaysPrinter::GetPageInfo(int PageNum) const {
  if (!FPrepared) throw EKIRVAPrinterError("No page info exists.  Document must be prepared");
  if (PageNum < 1 || PageNum > PageInfoCount()) ListIndexError(PageNum - 1);
  return FPageInfo[static_cast<std::size_t>(PageNum - 1)].get();
}

int TKIRVADaysPrinter::CalcGroupHdrHeight() const {
  return FGrouping != grNone ? FGroupHdrHeight : 0;
}

int TKIRVADaysPrinter::CalcGroupColHdrsHeight() const {
  return CalcGroupHdrHeight() + FColHdrHeight;
}

int TKIRVADaysPrinter::GetDataWidth(bool ShowRowHdr) const {
  return GetBodyWidth() - (ShowRowHdr ? ConvertMeasure(FRowHdrWidth, Measure(), pmPixels, true) : 0);
}

int TKIRVADaysPrinter::GetDataHeight(bool ShowColHdr) const {
  return GetBodyHeight() -
         (ShowColHdr ? ConvertMeasure(CalcGroupColHdrsHeight(), Measure(), pmPixels, false) : 0);
}

// A page that cannot hold one row (or one column) of the size asked for still gets one, so
// that the cutting always advances.
void TKIRVADaysPrinter::CalcPageRowInfo(bool ShowColHdr, int& Rows, int& RowHeight) const {
  const int PerPage = DaysPageLayout()->RowsPerPage();
  const int N = PerPage != 0 ? PerPage : RowCount();
  const int D = GetDataHeight(ShowColHdr);
  const int MinPx = ConvertMeasure(FMinRowHeight, Measure(), pmPixels, false);
  RowHeight = std::max({N > 0 ? D / N : 0, MinPx, 1});
  Rows = std::max(D / RowHeight, 1);
}

void TKIRVADaysPrinter::CalcPageColInfo(bool ShowRowHdr, int& Cols, int& ColWidth) const {
  const int PerPage = DaysPageLayout()->ColsPerPage();
  const int N = PerPage != 0 ? PerPage : FCols->Count();
  const int D = GetDataWidth(ShowRowHdr);
  if (N <= 0) {
    Cols = 1;
    ColWidth = std::max(D, 1);
    return;
  }
  const int MinPx = ConvertMeasure(FMinColWidth, Measure(), pmPixels, true);
  ColWidth = std::max({D / N, MinPx, 1});
  Cols = std::max(D / ColWidth, 1);
}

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
    for (const TBand& B : Bands) {
      auto P = std::make_unique<TKIRVADaysPageInfo>();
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
  FPrepared = true;
}

void TKIRVADaysPrinter::Prepare() {
  NewDoc();
  FDrawnAppts = 0;
  try {
    // Appointments added or moved since the columns connected are laid out where they are
    // now; the printer's own refresh hook leaves the maps alone.
    FCols->RefreshMaps();
    CalcPageInfo();
    if (FPageInfo.empty()) throw EKIRVAPrinterError("There is no data to print");
    // Re-read on every step: the pages process messages, and a handler may change things.
    for (int I = 0; I < PageInfoCount() && !Aborted(); ++I) NewPage();
  } catch (...) {
    FreeDoc();
    throw;
  }
  FDrawnAppts = 0;
  FinishDoc();
}

void TKIRVADaysPrinter::ProcessMessages() { Application().ProcessMessages(); }

// ---- page geometry -------------------------------------------------------------------------

TDaysGridLayout TKIRVADaysPrinter::PageLayoutOf(const TKIRVADaysPageInfo& P) const {
  TDaysGridLayout L;
  L.Cols = FCols.get();
  L.RowHdrWidth = P.ShowRowHdr ? FRowHdrWidth : 0;
  L.GroupHdrHeight = P.ShowColHdr ? CalcGroupHdrHeight() : 0;
  L.ColHdrHeight = P.ShowColHdr ? FColHdrHeight : 0;
  L.RowHeight = P.RowHeight;
  L.TopRow = P.StartRow;
  L.LeftCol = P.StartCol;
  L.ApptBuffer = FApptBuffer;
  L.FixedColWidth = P.ColWidth;
  return L;
}

TRect TKIRVADaysPrinter::PageGridRect(const TKIRVADaysPageInfo& P) const {
  const TDaysGridLayout L = PageLayoutOf(P);
  const int X0 = L.RowHdrWidth;
  const int Y0 = L.GroupColHdrsHeight();
  return TRect{X0, Y0, X0 + (P.EndCol - P.StartCol + 1) * P.ColWidth,
               Y0 + (P.EndRow - P.StartRow + 1) * P.RowHeight};
}

TRect TKIRVADaysPrinter::CellRect(int Col, int Row, const TKIRVADaysPageInfo& P) const {
  const TDaysGridLayout L = PageLayoutOf(P);
  const bool RowOnPage = Row >= P.StartRow && Row <= P.EndRow;
  const bool ColOnPage = Col >= P.StartCol && Col <= P.EndCol;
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

void TKIRVADaysPrinter::GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const {
  const std::string& Title = FCols->Items(Col)->GroupTitle();
  StartCol = Col;
  while (StartCol > 0 && FCols->Items(StartCol - 1)->GroupTitle() == Title) --StartCol;
  EndCol = Col;
  while (EndCol < FCols->Count() - 1 && FCols->Items(EndCol + 1)->GroupTitle() == Title) ++EndCol;
}

TRect TKIRVADaysPrinter::VirtualGroupHdrRect(int Col, const TKIRVADaysPageInfo& P) const {
  int S = 0, E = 0;
  GetGroupStartEndCols(Col, S, E);
  const int X0 = P.ShowRowHdr ? FRowHdrWidth : 0;
  const int Left = X0 + (S - P.StartCol) * P.ColWidth;
  return TRect{Left, 0, Left + (E - S + 1) * P.ColWidth, CalcGroupHdrHeight()};
}

TRect TKIRVADaysPrinter::GetApptRect(int Col, TKIRVAAppt* Appt, const TKIRVADaysPageInfo& P) const {
  if (!Appt) return EmptyRect();
  const TKIRVADaysCol* C = FCols->Items(Col);
  int S = 0, E = 0;
  CalcStartEndRows(Appt, C->SchedDate(), S, E);
  const int Lane = C->LocateMapCol(Appt, S);
  if (Lane < 1) throw EKIRVADaysError("Map col not found for appointment");
  const int N = C->MapColCount(S);
  if (N < 1) throw EKIRVAPrinterError("Corrupt appointment map");
  return PageLayoutOf(P).LaneRect(Col, Lane, N, S, E);
}

// ---- drawing -------------------------------------------------------------------------------

void TKIRVADaysPrinter::DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) {
  if (Aborted()) return;
  const TPrinterMeasure Old = Measure();
  // Every size in printer pixels while the page is drawn; back to the caller's unit also
  // when the drawing fails.
  SetMeasure(pmPixels);
  TryFinally(
      [&] {
        const TKIRVADaysPageInfo* P = GetPageInfo(PageNum);
        (void)P;
        aCanvas->Brush()->SetColor(FColor);
        aCanvas->FillRect(aRect);
        // UNFINISHED: the grid, headers and appointments of the page are not drawn yet.
      },
      [&] { SetMeasure(Old); });
  TKIRVAPrinter::DrawBody(aCanvas, aRect, PageNum);
}

}  // namespace kirva
