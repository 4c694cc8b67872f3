// The month printer: the months of the document, the schedules of each page, its drawing.

#include "KRVADays/MonthPrinter.h"

#include <algorithm>
#include <cmath>

#include "Framework/Printers.h"
#include "KRVADays/DaysTypes.h"
#include "KRVADays/Month.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

namespace {
// Counts months on one unbroken scale, so a span over a year's end is plain subtraction: December
// 2023 gives 2023 * 12 + 11 = 24287 and January 2024 gives 24288.
int MonthIndex(TDate Date) {
  int Y = 0, M = 0, D = 0;
  DecodeDate(std::floor(Date), Y, M, D);
  return Y * 12 + (M - 1);
}
}  // namespace

TKIRVAMonthPrinter::TKIRVAMonthPrinter(TComponent* AOwner)
    : TKIRVAPrinter(AOwner), FFont(std::make_unique<TFont>()) {
  // Both dates start as today, so a printer left as it is prints the current month on one page.
  FStartDate = FEndDate = std::floor(kirva::Date());
  FFont->SetName("Arial");
  FFont->SetSize(9);
  // Paper has no system colours: black on white with grey lines.
  FStyle.WeekdayBackground = 0xE8E8E8;
  FStyle.WeekdayText = clBlack;
  FStyle.GridLine = clGray;
  FStyle.TodayTitleBackground = FStyle.Background;
}

TKIRVAMonthPrinter::~TKIRVAMonthPrinter() {
  // Done here rather than left to the base destructor, where virtual calls would no longer reach
  // this class's overrides.
  FreeDoc();
  SetServer(nullptr);
}

void TKIRVAMonthPrinter::SetStartDate(TDate Value) {
  SetPropertyCheck();
  FStartDate = std::floor(Value);
}

void TKIRVAMonthPrinter::SetEndDate(TDate Value) {
  SetPropertyCheck();
  FEndDate = std::floor(Value);
}

int TKIRVAMonthPrinter::MonthCount() const {
  // Both ends count: 15 November 2023 to 3 February 2024 is 24289 - 24286 + 1 = 4 pages.
  return std::max(MonthIndex(FEndDate) - MonthIndex(FStartDate) + 1, 1);
}

TDate TKIRVAMonthPrinter::PageMonth(int PageNum) const {
  // The reverse of MonthIndex: with a start in November 2023, page 3 gives 24286 + 2 = 24288,
  // which is year 2024, month 1. A page number below 1 is taken as 1.
  const int Index = MonthIndex(FStartDate) + std::max(PageNum, 1) - 1;
  return EncodeDate(Index / 12, Index % 12 + 1, 1);
}

void TKIRVAMonthPrinter::SetFirstDayOfWeek(int Value) {
  if (Value < 1 || Value > 7) throw EKIRVADaysError("First day of the week must be 1 to 7");
  SetPropertyCheck();
  FFirstDayOfWeek = Value;
}

void TKIRVAMonthPrinter::SetResources(const std::vector<std::string>& Value) {
  SetPropertyCheck();
  FResources.clear();
  // The order of the list is kept, and of names that SameText finds equal the first spelling
  // stays.
  for (const std::string& N : Value)
    if (!N.empty() && std::none_of(FResources.begin(), FResources.end(),
                                   [&](const std::string& S) { return SameText(S, N); }))
      FResources.push_back(N);
}

TColor TKIRVAMonthPrinter::ScheduleColor(const std::string& Name) const {
  auto It = FScheduleColors.find(TextKey(Name));
  return It == FScheduleColors.end() ? clDefault : It->second;
}

void TKIRVAMonthPrinter::SetScheduleColor(const std::string& Name, TColor Value) {
  // clDefault is stored as no entry at all, which ScheduleColor reads back as clDefault.
  if (Value == clDefault) {
    FScheduleColors.erase(TextKey(Name));
  } else {
    FScheduleColors[TextKey(Name)] = Value;
  }
}

void TKIRVAMonthPrinter::SetFont(const TFont* Value) { FFont->Assign(Value); }

void TKIRVAMonthPrinter::SetProperties(TKIRVAMonth* Month) {
  if (!Month) return;
  SetFirstDayOfWeek(Month->FirstDayOfWeek());
  SetResources(Month->Resources());
  // Only names in the view's list are touched; colours set here earlier for other names stay.
  for (const std::string& N : Month->Resources()) SetScheduleColor(N, Month->ScheduleColor(N));
  const TMonthGridStyle& S = Month->Style();
  // Entry colours carry over; the paper keeps its own background and lines.
  FStyle.DefaultEntryColor = S.DefaultEntryColor;
  FStyle.EntryText = S.EntryText;
  FStyle.MoreText = S.MoreText;
  FFont->Assign(Month->Font());
  // The screen's font measured at the screen's resolution; the page sets its own.
  FFont->SetPixelsPerInch(96);
  SetTimeFormat(Month->TimeFormat());
}

// Moves the held schedules on to the 42 days of this month's grid. Days that also stand in the
// previous page's grid are kept, not released and fetched again.
void TKIRVAMonthPrinter::HoldMonth(TDate Month) {
  const TDate First = MonthGridStart(Month, FFirstDayOfWeek);
  const TDate Last = First + (MonthGridDays - 1);
  // Backwards, because a release shortens the list; the check inside covers a release that takes
  // away more than one.
  for (int I = ScheduleCount() - 1; I >= 0; --I) {
    if (I >= ScheduleCount()) continue;
    TKIRVASched* S = GetSchedule(I);
    const TDate D = std::floor(S->SchedDate());
    if (D < First || D > Last) ReleaseSchedule(S->SchedName(), S->SchedDate());
  }
  for (int Cell = 0; Cell < MonthGridDays; ++Cell)
    for (std::size_t R = 0; R < FResources.size(); ++R) {
      // A copy, and the size is read anew each round, so the loop holds if FResources changes
      // during the call.
      const std::string Name = FResources[R];
      RetrieveSchedule(Name, First + Cell);
    }
}

void TKIRVAMonthPrinter::Prepare() {
  if (!Server())
    throw EKIRVAPrinterError("Could not prepare the month pages.  Server not assigned");
  NewDoc();
  // DrawBody adds to this count page by page, so it must start from zero.
  FDrawnEntries = 0;
  try {
    const int Count = MonthCount();
    // An abort only ends the loop: the pages recorded so far still make a finished document.
    for (int Page = 1; Page <= Count && !Aborted(); ++Page) {
      // Must come before NewPage, since DrawBody only looks up schedules that are already held.
      HoldMonth(PageMonth(Page));
      NewPage();
    }
    ReleaseSchedules();
    FinishDoc();
  } catch (...) {
    ReleaseSchedules();
    FreeDoc();
    throw;
  }
}

void TKIRVAMonthPrinter::DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) {
  const TDate Month = PageMonth(PageNum);
  // Assign may bring along FFont's own resolution, so the canvas's is saved and put back before
  // text is measured.
  const int PPI = aCanvas->Font()->PixelsPerInch();
  aCanvas->Font()->Assign(FFont.get());
  aCanvas->Font()->SetPixelsPerInch(PPI);
  // The gap between lines grows with the resolution: 12 at 600 pixels per inch, and never less
  // than 2.
  const int Line = aCanvas->TextHeight("Ag") + std::max(PPI / 48, 2);

  // The month's name and year above the grid, twice the size of the entries.
  aCanvas->Font()->SetSize(FFont->Size() * 2);
  aCanvas->Font()->SetStyle(TFontStyles{fsBold});
  const int TitleHeight = aCanvas->TextHeight("Ag") + Line / 2;
  int Y = 0, M = 0, D = 0;
  DecodeDate(Month, Y, M, D);
  TRect Title = Rect(aRect.Left, aRect.Top, aRect.Right, aRect.Top + TitleHeight);
  aCanvas->Brush()->SetStyle(bsClear);
  aCanvas->Font()->SetColor(clBlack);
  aCanvas->DrawText(FormatSettings().LongMonthNames[M - 1] + " " + IntToStr(Y), Title,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

  TRect GridRect = aRect;
  GridRect.Top += TitleHeight;
  const TMonthGridLayout Layout(GridRect, MonthGridStart(Month, FFirstDayOfWeek), Line + Line / 3,
                                Line, Line);
  std::vector<std::vector<TMonthEntry>> Cells(MonthGridDays);
  const auto ScheduleOf = [this](const std::string& Name, TDate Day) {
    return FindSchedule(Name, Day);
  };
  const auto ColorOf = [this](const TKIRVAAppt* A, const TKIRVASched* S) {
    const std::string Name = MonthEntryResource(A, S, FResources);
    // The stored colour is only the proposal; the handler has the last word.
    TColor C = ScheduleColor(Name);
    if (OnScheduleColor) OnScheduleColor(this, Name, C);
    return C;
  };
  for (int Cell = 0; Cell < MonthGridDays; ++Cell)
    Cells[static_cast<std::size_t>(Cell)] =
        CollectDayEntries(Layout.CellDate(Cell), FResources, ScheduleOf, ColorOf);

  // A copy, so the font pointer does not end up in the style that callers can change through
  // Style().
  TMonthGridStyle Style = FStyle;
  Style.Font = FFont.get();
  TMonthGridState State;
  State.Month = Month;
  State.TimeFormat = TimeFormat();
  // Hands out references into Cells, which must stay alive and unresized until PaintMonthGrid
  // returns.
  State.EntriesOf = [&Cells](int Cell) -> const std::vector<TMonthEntry>& {
    return Cells[static_cast<std::size_t>(Cell)];
  };
  // The outer frame: the cells draw their own right and bottom lines.
  aCanvas->Pen()->SetStyle(psSolid);
  aCanvas->Pen()->SetColor(Style.GridLine);
  aCanvas->Pen()->SetWidth(1);
  aCanvas->MoveTo(GridRect.Left, GridRect.Bottom - 1);
  aCanvas->LineTo(GridRect.Left, GridRect.Top);
  aCanvas->LineTo(GridRect.Right, GridRect.Top);
  FDrawnEntries += PaintMonthGrid(aCanvas, Layout, Style, State).EntriesDrawn;
  TKIRVAPrinter::DrawBody(aCanvas, aRect, PageNum);
}

}  // namespace kirva
