// The day printer's pagination on random sheets (size, resolution, unprintable border) with
// random page layouts (margins, header and footer, columns and rows per page, repeated
// headers) and day settings (measure, granularity, minimum sizes, header sizes, grouping,
// column count), checked against what the pages must be:
//  - the row bands cut the day and the column blocks cut the columns, each in order, without
//    gap or overlap; every cell lies on exactly one page;
//  - the pages are the blocks times the bands, down the day first, numbered from 1;
//  - a band shows the column headers when it is the first or they repeat, a block the row
//    header likewise; the rows of a page share one height, the columns one width, never
//    below the minimum sizes;
//  - what is on a page fits it: its rows and columns fit the data area unless a single one
//    is too large for any page, a page is cut only when the next row or column would not
//    fit, and a page honours the rows and columns asked for per page when they fit;
//  - drawn in printer pixels, the grid of a page that fits lies inside the page body.
// Settings the printer refuses (a header that leaves no body) raise its error; laying out
// without granularity or minimum row height raises the documented message.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Printers.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

const TDateTime kMonday = EncodeDate(2000, 1, 3);

// Mostly sizes of paper in any unit; sometimes anything up to the largest integer.
int Extent(TFuzzInput& In) {
  switch (In.Byte() % 8) {
    case 0: return std::max(In.Coord(), 0);
    case 1: return In.Byte() % 8;
    case 2: return In.Take<std::uint16_t>();
    default: return In.Byte() * 2;
  }
}

// A sheet a printer could report: the drawable area inside the sheet.
TDeviceCaps Sheet(TFuzzInput& In) {
  TDeviceCaps C;
  C.LogPixelsX = 1 + In.Take<std::uint16_t>() % 2400;
  C.LogPixelsY = In.Bool() ? C.LogPixelsX : 1 + In.Take<std::uint16_t>() % 2400;
  const bool Huge = In.Byte() % 16 == 0;
  C.PhysicalWidth = Huge ? INT_MAX - In.Byte() : 1 + In.Take<std::uint16_t>() % 12000;
  C.PhysicalHeight = Huge ? INT_MAX - In.Byte() : 1 + In.Take<std::uint16_t>() % 12000;
  C.PhysicalOffsetX = In.Byte() % 2 ? 0 : static_cast<int>(In.Byte() % std::max(C.PhysicalWidth / 4, 1));
  C.PhysicalOffsetY = In.Byte() % 2 ? 0 : static_cast<int>(In.Byte() % std::max(C.PhysicalHeight / 4, 1));
  C.HorzRes = C.PhysicalWidth - 2 * C.PhysicalOffsetX;
  C.VertRes = C.PhysicalHeight - 2 * C.PhysicalOffsetY;
  return C;
}

template <typename F>
void Refusable(F&& Set) {
  try {
    Set();
  } catch (const EKIRVAPrinterError&) {
  }
}

struct TRun {
  int First, Last;
};

// Which pages hold their rows and their columns within the data area.
struct TFit {
  bool Rows, Cols;
};

void Check(TKIRVADaysPrinter& P, std::vector<TFit>& Fits) {
  const int Rows = P.RowCount(), Cols = P.Cols()->Count();
  const int Pages = P.PageInfoCount();
  if (Cols == 0 || Rows == 0) {
    FUZZ_CHECK(Pages == 0);
    return;
  }
  // The bands are the row runs of the first block, the blocks the column runs of the pages
  // that start the day.
  std::vector<TRun> Bands, Blocks;
  for (int I = 1; I <= Pages; ++I) {
    const TKIRVADaysPageInfo* Info = P.GetPageInfo(I);
    FUZZ_CHECK(Info->PageNum == I);
    if (Info->StartCol == 0) Bands.push_back({Info->StartRow, Info->EndRow});
    if (Info->StartRow == 0) Blocks.push_back({Info->StartCol, Info->EndCol});
  }
  auto Tiles = [](const std::vector<TRun>& Runs, int Count) {
    int Next = 0;
    for (const TRun& R : Runs) {
      if (R.First != Next || R.Last < R.First) return false;
      Next = R.Last + 1;
    }
    return Next == Count;
  };
  FUZZ_CHECK(Tiles(Bands, Rows));
  FUZZ_CHECK(Tiles(Blocks, Cols));
  FUZZ_CHECK(static_cast<std::int64_t>(Pages) ==
             static_cast<std::int64_t>(Bands.size()) * static_cast<std::int64_t>(Blocks.size()));

  const TKIRVADaysPrinterPageLayout* L = P.DaysPageLayout();
  std::vector<int> Seen(static_cast<std::size_t>(Rows) * Cols, 0);
  for (int I = 1; I <= Pages; ++I) {
    const TKIRVADaysPageInfo& Info = *P.GetPageInfo(I);
    const std::size_t Block = static_cast<std::size_t>(I - 1) / Bands.size();
    const std::size_t Band = static_cast<std::size_t>(I - 1) % Bands.size();
    FUZZ_CHECK(Info.StartRow == Bands[Band].First && Info.EndRow == Bands[Band].Last);
    FUZZ_CHECK(Info.StartCol == Blocks[Block].First && Info.EndCol == Blocks[Block].Last);
    FUZZ_CHECK(Info.ShowColHdr == (Band == 0 || L->AlwaysShowColHdr()));
    FUZZ_CHECK(Info.ShowRowHdr == (Block == 0 || L->AlwaysShowRowHdr()));
    // One height for a band, one width for a block, on every page.
    const TKIRVADaysPageInfo& BandTop = *P.GetPageInfo(static_cast<int>(Band) + 1);
    const TKIRVADaysPageInfo& BlockTop = *P.GetPageInfo(static_cast<int>(Block * Bands.size()) + 1);
    FUZZ_CHECK(Info.RowHeight == BandTop.RowHeight);
    FUZZ_CHECK(Info.ColWidth == BlockTop.ColWidth);
    for (int R = Info.StartRow; R <= Info.EndRow; ++R)
      for (int C = Info.StartCol; C <= Info.EndCol; ++C)
        ++Seen[static_cast<std::size_t>(R) * Cols + C];

    // The sizes: at least the minimum, and the page filled as far as they allow.
    const std::int64_t MinRow = std::max(P.ConvertMeasure(P.MinRowHeight(), P.Measure(), pmPixels, false), 1);
    const std::int64_t MinCol = std::max(P.ConvertMeasure(P.MinColWidth(), P.Measure(), pmPixels, true), 1);
    FUZZ_CHECK(Info.RowHeight >= MinRow && Info.ColWidth >= MinCol);
    const std::int64_t DH = P.GetDataHeight(Info.ShowColHdr), DW = P.GetDataWidth(Info.ShowRowHdr);
    const std::int64_t NRows = Info.EndRow - Info.StartRow + 1, NCols = Info.EndCol - Info.StartCol + 1;
    FUZZ_CHECK(NRows == 1 || NRows * Info.RowHeight <= DH);
    FUZZ_CHECK(NCols == 1 || NCols * Info.ColWidth <= DW);
    Fits.push_back({NRows * Info.RowHeight <= DH, NCols * Info.ColWidth <= DW});
    if (Info.EndRow < Rows - 1) FUZZ_CHECK((NRows + 1) * Info.RowHeight > DH);
    if (Info.EndCol < Cols - 1) FUZZ_CHECK((NCols + 1) * Info.ColWidth > DW);
    // Rows (columns) per page: as many as asked when the share of each is above the minimum.
    const std::int64_t WantRows = L->RowsPerPage() ? L->RowsPerPage() : Rows;
    if (DH / WantRows >= MinRow)
      FUZZ_CHECK(NRows >= std::min<std::int64_t>(WantRows, Rows - Info.StartRow));
    const std::int64_t WantCols = L->ColsPerPage() ? L->ColsPerPage() : Cols;
    if (DW / WantCols >= MinCol)
      FUZZ_CHECK(NCols >= std::min<std::int64_t>(WantCols, Cols - Info.StartCol));
  }
  for (int S : Seen) FUZZ_CHECK(S == 1);
}

// The pages as the drawing sees them: sizes in printer pixels, the body's corner at (0, 0).
void CheckDrawnGrid(TKIRVADaysPrinter& P, const std::vector<TFit>& Fits) {
  P.SetMeasure(pmPixels);
  const std::int64_t BW = P.GetBodyWidth(), BH = P.GetBodyHeight();
  for (int I = 1; I <= P.PageInfoCount(); ++I) {
    const TKIRVADaysPageInfo& Info = *P.GetPageInfo(I);
    const TRect G = P.PageGridRect(Info);
    FUZZ_CHECK(G.Left <= G.Right && G.Top <= G.Bottom);
    const bool RowsFit = Fits[static_cast<std::size_t>(I - 1)].Rows;
    const bool ColsFit = Fits[static_cast<std::size_t>(I - 1)].Cols;
    if (RowsFit) FUZZ_CHECK(G.Top >= 0 && G.Bottom <= BH);
    if (ColsFit) FUZZ_CHECK(G.Left >= 0 && G.Right <= BW);
    // A cell's rectangle is its place in the page's grid.
    const TRect Cell = P.CellRect(Info.StartCol, Info.StartRow, Info);
    FUZZ_CHECK(Cell.Left == G.Left && Cell.Top == G.Top);
    if (RowsFit && ColsFit) {
      const TRect Last = P.CellRect(Info.EndCol, Info.EndRow, Info);
      FUZZ_CHECK(Last.Right == G.Right && Last.Bottom == G.Bottom);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  HeadlessClock().Reset();
  HeadlessClock().SetNow(kMonday + 0.25);
  HeadlessPrinter().ClearJobs();
  HeadlessPrinter().SetCaps(Sheet(In));
  TPrinter PrinterObject{&HeadlessPrinter()};
  TPrinter* Previous = SetPrinter(&PrinterObject);
  {
    auto P = std::make_unique<TKIRVADaysPrinter>();
    const bool Granularity = In.Byte() % 16 != 0, MinRowHeight = In.Byte() % 16 != 0;
    if (Granularity) P->SetGranularity(In.Byte() % 61);
    if (MinRowHeight) P->SetMinRowHeight(Extent(In));
    for (int Round = 0; Round < 3 && !In.Empty(); ++Round) {
      P->FreeDoc();
      P->SetMeasure(static_cast<TPrinterMeasure>(In.Byte() % 3));
      TKIRVADaysPrinterPageLayout* L = P->DaysPageLayout();
      Refusable([&] { L->SetMarginLeft(Extent(In)); });
      Refusable([&] { L->SetMarginTop(Extent(In)); });
      Refusable([&] { L->SetMarginRight(Extent(In)); });
      Refusable([&] { L->SetMarginBottom(Extent(In)); });
      Refusable([&] { L->SetHeaderHeight(Extent(In)); });
      Refusable([&] { L->SetFooterHeight(Extent(In)); });
      L->SetRowsPerPage(In.Bool() ? In.Byte() % 64 : In.Coord());
      L->SetColsPerPage(In.Bool() ? In.Byte() % 16 : In.Coord());
      L->SetAlwaysShowColHdr(In.Bool());
      L->SetAlwaysShowRowHdr(In.Bool());
      if (Granularity && In.Bool()) P->SetGranularity(In.Byte() % 61);
      if (MinRowHeight && In.Bool()) P->SetMinRowHeight(Extent(In));
      P->SetMinColWidth(Extent(In));
      P->SetRowHdrWidth(Extent(In));
      P->SetColHdrHeight(Extent(In));
      P->SetGroupHdrHeight(Extent(In));
      P->SetGrouping(static_cast<TKIRVADaysGrouping>(In.Byte() % 3));
      const int Cols = In.Byte() % 41;
      while (P->Cols()->Count() > Cols) P->Cols()->Delete(P->Cols()->Count() - 1);
      while (P->Cols()->Count() < Cols) {
        const int I = P->Cols()->Count();
        P->Cols()->Add()->SetSchedule(I % 3 ? "Ann" : "Bob", kMonday + I / 4);
      }
      // A change of measure lifts an unset minimum row height to the least one.
      const bool Unset = P->Granularity() <= 0 || P->MinRowHeight() <= 0;
      FUZZ_CHECK(P->Granularity() > 0 || !Granularity);
      try {
        P->CalcPageInfo();
        FUZZ_CHECK(!Unset);
      } catch (const EKIRVAPrinterError& E) {
        FUZZ_CHECK(Unset);
        FUZZ_CHECK(E.Message() == (P->Granularity() <= 0
                                       ? "Could not lay out the pages because Granularity is not set"
                                       : "Could not lay out the pages because MinRowHeight is not set"));
        continue;
      }
      std::vector<TFit> Fits;
      Check(*P, Fits);
      if (!Fits.empty()) CheckDrawnGrid(*P, Fits);
    }
  }
  SetPrinter(Previous);
  HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps());
  return 0;
}
