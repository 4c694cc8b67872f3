// The day printer's settings and the cutting of the day grid into pages: row bands and
// column blocks, page order, minimum sizes, the copied and converted sizes, the page
// descriptions' lifetime and the failures of Prepare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

// One row band of the first column block, reduced to the values that the band cases compare;
// columns and page numbers are left out.
struct TBand {
  int StartRow, EndRow, RowHeight;
  bool ShowColHdr;
};

// Walks the page descriptions, which are numbered from 1, and stops at the first one that does not
// start at column 0. This yields each band once because the pages of the first column block come
// before those of the next; with another page order the loop would end too early.
std::vector<TBand> Bands(const TKIRVADaysPrinter& P) {
  std::vector<TBand> R;
  for (int I = 1; I <= P.PageInfoCount(); ++I) {
    const TKIRVADaysPageInfo* Info = P.GetPageInfo(I);
    if (Info->StartCol != 0) break;
    R.push_back({Info->StartRow, Info->EndRow, Info->RowHeight, Info->ShowColHdr});
  }
  return R;
}

// Turns bands into text such as "0-19@240h 20-39@245 ": first row, last row, row height, then an h
// where the column header is shown. Every band ends with a space, so the expected strings need
// their trailing space too.
std::string Describe(const std::vector<TBand>& B) {
  std::string S;
  for (const TBand& X : B)
    S += std::to_string(X.StartRow) + "-" + std::to_string(X.EndRow) + "@" +
         std::to_string(X.RowHeight) + (X.ShowColHdr ? "h " : " ");
  return S;
}

// Row bands: with 48 rows of 30 minutes on a data height of 4800 pixels (the column
// header band, when shown, comes on top of that).
TEST_F(DaysPrinterTest, RowBandsFollowRowsPerPageHeadersAndMinimumHeight) {
  struct TCase {
    const char* Name;
    int SheetHeight, ColHdrHeight, RowsPerPage, MinRowHeight;
    bool AlwaysShowColHdr;
    const char* Expected;
  };
  // RowsPerPage 0 means no fixed number, so the rows share the page: 4800 / 48 = 100. With 20 rows
  // asked and a 100-pixel header, (4900 - 100) / 20 = 240. The h follows the flag and not a size:
  // the first case has a header height of 0 and still carries it.
  const TCase Cases[] = {
      {"whole day on one page", 4800, 0, 0, 50, false, "0-47@100h "},
      {"20 rows, headers repeated", 4900, 100, 20, 1, true, "0-19@240h 20-39@240h 40-47@240h "},
      // The later bands have no header band: 4900 / 20 = 245.
      {"20 rows, headers on the first band only", 4900, 100, 20, 1, false,
       "0-19@240h 20-39@245 40-47@245 "},
      // 4800 / 48 = 100 is below the minimum: rows 150 high, 32 to a page.
      {"minimum row height wins", 4800, 0, 0, 150, false, "0-31@150h 32-47@150 "},
      // A remainder leaves room for more rows than asked: 10 / 4 = 2, so 5 rows fit.
      {"small data height", 10, 0, 4, 1, false,
       "0-4@2h 5-9@2 10-14@2 15-19@2 20-24@2 25-29@2 30-34@2 35-39@2 40-44@2 45-47@2 "},
      // Rows higher than the page: one row a page all the same.
      {"page lower than a row", 40, 0, 0, 100, false, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Printer->FreeDoc();
    UseSheet(3000, C.SheetHeight);
    Printer->SetGranularity(30);
    Printer->SetColHdrHeight(C.ColHdrHeight);
    Printer->SetMinRowHeight(C.MinRowHeight);
    Printer->PageLayout()->SetRowsPerPage(C.RowsPerPage);
    Printer->PageLayout()->SetAlwaysShowColHdr(C.AlwaysShowColHdr);
    // One column is added in the first round and kept for the later ones. A single column makes a
    // single block, so Bands sees every page.
    if (Printer->Cols()->Count() == 0) Printer->Cols()->Add();
    Printer->CalcPageInfo();
    const auto B = Bands(*Printer);
    if (std::string(C.Expected).empty()) {
      // Here 40 / 100 gives no whole row, yet each page takes one, so 48 rows make 48 bands. The
      // size is asserted first because the loop below indexes B up to 47.
      ASSERT_EQ(B.size(), 48u) << Describe(B);
      for (int I = 0; I < 48; ++I) EXPECT_EQ(B[I].StartRow, I);
      // The height stays at the minimum of 100 although the sheet is only 40 high; a row is not
      // shrunk to fit.
      EXPECT_EQ(B[0].RowHeight, 100);
    } else {
      EXPECT_EQ(Describe(B), C.Expected);
    }
  }
}

// Column blocks and the page order: down the day first, then across.
TEST_F(DaysPrinterTest, PagesRunDownTheDayThenAcrossTheColumnBlocks) {
  // Five columns, two to a page, make three blocks, and 48 rows, 24 to a page, make two bands: 3 *
  // 2 = 6 pages. The sizes follow as 3000 / 2 = 1500 and 4800 / 24 = 200.
  UseSheet(3000, 4800);
  Printer->SetGranularity(30);
  Printer->SetMinRowHeight(1);
  Printer->SetMinColWidth(5);
  Printer->PageLayout()->SetRowsPerPage(24);
  Printer->PageLayout()->SetColsPerPage(2);
  for (int I = 0; I < 5; ++I) Printer->Cols()->Add();
  Printer->CalcPageInfo();
  ASSERT_EQ(Printer->PageInfoCount(), 6);
  struct TPage {
    int StartRow, EndRow, StartCol, EndCol;
  };
  // Listed in page order, so Expected[I] belongs to page I + 1. Columns 2-3 begin on page 3, after
  // both halves of the day have been given for columns 0-1.
  const TPage Expected[] = {{0, 23, 0, 1}, {24, 47, 0, 1}, {0, 23, 2, 3},
                            {24, 47, 2, 3}, {0, 23, 4, 4}, {24, 47, 4, 4}};
  for (int I = 0; I < 6; ++I) {
    SCOPED_TRACE("page " + std::to_string(I + 1));
    const TKIRVADaysPageInfo* P = Printer->GetPageInfo(I + 1);
    EXPECT_EQ(P->PageNum, I + 1);
    EXPECT_EQ(P->StartRow, Expected[I].StartRow);
    EXPECT_EQ(P->EndRow, Expected[I].EndRow);
    EXPECT_EQ(P->StartCol, Expected[I].StartCol);
    EXPECT_EQ(P->EndCol, Expected[I].EndCol);
    EXPECT_EQ(P->ColWidth, 1500);  // the lone last column keeps the block's width
    EXPECT_EQ(P->RowHeight, 200);
    // Neither header is set to repeat here, so the column header belongs to the band that starts
    // at row 0 and the row header to the block that starts at column 0. Page 1 has both, page 4
    // has neither.
    EXPECT_EQ(P->ShowColHdr, Expected[I].StartRow == 0);
    EXPECT_EQ(P->ShowRowHdr, Expected[I].StartCol == 0);
  }
}

TEST_F(DaysPrinterTest, ColumnBlocksFollowColsPerPageRowHeaderAndMinimumWidth) {
  struct TCase {
    const char* Name;
    int Cols, SheetWidth, RowHdrWidth, ColsPerPage, MinColWidth;
    bool AlwaysShowRowHdr;
    std::vector<std::vector<int>> Blocks;  // first column, last column, width
  };
  // In the minimum width case ten columns would get 3000 / 10 = 300 each, below 500, so 3000 / 500
  // = 6 go on a page. The four left over keep the width of 500 and are not spread over the sheet.
  const TCase Cases[] = {
      {"all columns fit", 3, 3000, 0, 0, 5, false, {{0, 2, 1000}}},
      {"minimum width wins", 10, 3000, 0, 0, 500, false, {{0, 5, 500}, {6, 9, 500}}},
      // The later blocks get the row header's width as well: 3000 / 2 = 1500.
      {"row header on the first block only", 4, 3200, 200, 2, 5, false,
       {{0, 1, 1500}, {2, 3, 1600}}},
      {"row header repeated", 4, 3200, 200, 2, 5, true, {{0, 1, 1500}, {2, 3, 1500}}},
      // Narrower than one column of the minimum width: one column a page all the same.
      {"page narrower than a column", 3, 300, 0, 0, 500, false,
       {{0, 0, 500}, {1, 1, 500}, {2, 2, 500}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    UseSheet(C.SheetWidth, 4800);
    // An hour a row gives 24 rows, which fit the sheet's height in one band. Each column block is
    // then exactly one page, so Got holds one entry per block and can be compared with Blocks
    // directly.
    Printer->SetGranularity(60);
    Printer->SetMinRowHeight(1);
    Printer->SetRowHdrWidth(C.RowHdrWidth);
    Printer->SetMinColWidth(C.MinColWidth);
    Printer->PageLayout()->SetColsPerPage(C.ColsPerPage);
    Printer->PageLayout()->SetAlwaysShowRowHdr(C.AlwaysShowRowHdr);
    // The columns of the previous case have to go first, or they would be counted together with
    // the new ones.
    Printer->Cols()->Clear();
    for (int I = 0; I < C.Cols; ++I) Printer->Cols()->Add();
    // CalcPageInfo replaces the descriptions of the case before, as the exact comparison with
    // Blocks shows. It does not lock the settings as Prepare does: the next round changes them
    // without a FreeDoc.
    Printer->CalcPageInfo();
    std::vector<std::vector<int>> Got;
    for (int I = 1; I <= Printer->PageInfoCount(); ++I) {
      const TKIRVADaysPageInfo* P = Printer->GetPageInfo(I);
      // A block shows the row header if it starts at column 0 or if the header is repeated. That
      // is why the later blocks are 1600 wide in one case and 1500 in the other.
      EXPECT_EQ(P->ShowRowHdr, P->StartCol == 0 || C.AlwaysShowRowHdr);
      Got.push_back({P->StartCol, P->EndCol, P->ColWidth});
    }
    EXPECT_EQ(Got, C.Blocks);
  }
}

TEST_F(DaysPrinterTest, PrepareMakesOnePagePerDescriptionAndKeepsThemUntilFreed) {
  UseSheet(3000, 4800);
  Printer->SetGranularity(30);
  Printer->SetMinRowHeight(1);
  Printer->PageLayout()->SetRowsPerPage(24);
  AddPrinterCol("Ann", kMonday);
  AddPrinterCol("Bob", kMonday);
  std::vector<int> Bodies;
  // The handler records the page number it is given, so Bodies shows both how often a body was
  // drawn and in which order.
  Printer->OnDrawBody = [&](TObject*, TCanvas*, const TRect&, int PageNum) {
    Bodies.push_back(PageNum);
  };
  Printer->Prepare();
  EXPECT_EQ(Printer->DocState(), spsFinished);
  EXPECT_EQ(Printer->GetPageCount(), 2);
  EXPECT_EQ(Bodies, (std::vector<int>{1, 2}));
  // The descriptions outlive the drawing: after Prepare they can still be read, until FreeDoc
  // drops them with the document. First is therefore used before that call and not after it.
  const TKIRVADaysPageInfo* First = Printer->GetPageInfo(1);
  EXPECT_EQ(First->PageNum, 1);
  EXPECT_EQ(First->StartRow, 0);
  EXPECT_EQ(First->StartCol, 0);
  EXPECT_TRUE(First->ShowRowHdr);
  EXPECT_TRUE(First->ShowColHdr);
  EXPECT_EQ(PrinterErrorOf([&] { Printer->SetGranularity(15); }),
            "This property cannot be changed if a document exists");

  Printer->FreeDoc();
  EXPECT_FALSE(Printer->Prepared());
  EXPECT_EQ(PrinterErrorOf([&] { Printer->GetPageInfo(1); }),
            "No page info exists.  Document must be prepared");
}

TEST_F(DaysPrinterTest, PrepareFailuresLeaveNoDocument) {
  struct TCase {
    const char* Name;
    int Granularity, MinRowHeight, Cols;
    const char* Message;
  };
  const TCase Cases[] = {
      {"no columns", 30, 1, 0, "There is no data to print"},
      {"no granularity", 0, 1, 1, "Could not lay out the pages because Granularity is not set"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new printer, in its own measure: a change of measure would lift the minimum row
    // height to its least value.
    Printer = std::make_unique<TKIRVADaysPrinter>();
    if (C.Granularity) Printer->SetGranularity(C.Granularity);
    if (C.MinRowHeight) Printer->SetMinRowHeight(C.MinRowHeight);
    for (int I = 0; I < C.Cols; ++I) Printer->Cols()->Add();
    EXPECT_EQ(PrinterErrorOf([&] { Printer->Prepare(); }), C.Message);
    EXPECT_EQ(Printer->DocState(), spsNoDoc);
    EXPECT_FALSE(Printer->Prepared());
  }
  // A failing page body discards the whole document as well.
  Printer->SetGranularity(30);
  Printer->SetMinRowHeight(1);
  Printer->SetMeasure(pmInches);
  Printer->OnDrawBody = [](TObject*, TCanvas*, const TRect&, int PageNum) {
    if (PageNum == 1) throw EKIRVAPrinterError("body failed");
  };
  EXPECT_EQ(PrinterErrorOf([&] { Printer->Prepare(); }), "body failed");
  EXPECT_EQ(Printer->DocState(), spsNoDoc);
  EXPECT_EQ(Printer->Measure(), pmInches);
}

TEST_F(DaysPrinterTest, GranularityBecomesADivisorOfSixtyAndBoundsTheRowHeight) {
  // The stored value is the largest divisor of 60 that is not above the given one: 45 gives 30 and
  // 7 gives 6. Anything below 1 becomes 1, and anything above 60 becomes 60.
  const std::vector<std::pair<int, int>> Cases{{45, 30}, {0, 1}, {7, 6}, {61, 60}, {-3, 1}, {15, 15}};
  for (const auto& [Value, Stored] : Cases) {
    Printer->SetGranularity(Value);
    EXPECT_EQ(Printer->Granularity(), Stored) << Value;
  }
  Printer->SetGranularity(30);
  // At 30 minutes a height of 40 is kept, since 48 * 40 = 1920. At one minute 1440 * 40 = 57600
  // would pass the limit of 32767, so the height is cut: 1440 * 22 = 31680 fits, 1440 * 23 = 33120
  // does not.
  Printer->SetRowHeight(40);
  Printer->SetGranularity(1);  // 32767 div 1440
  EXPECT_EQ(Printer->RowHeight(), 22);
}

TEST_F(DaysPrinterTest, TimeRowsFollowTheDayViewsRules) {
  Printer->SetGranularity(30);
  EXPECT_EQ(Printer->RowCount(), 48);
  // 09:45 is minute 585, and 585 / 30 = 19 after truncation.
  EXPECT_EQ(Printer->TimeToRow(T(9, 45)), 19);
  // An end time is exclusive. 10:00 itself would fall into row 20, so AdjustEndTime has to move it
  // back into the row that ends there before it is turned into a row.
  EXPECT_EQ(Printer->TimeToRow(Printer->AdjustEndTime(T(10, 0))), 19);
  EXPECT_DOUBLE_EQ(Printer->RowToTime(19), T(9, 30));
  EXPECT_TRUE(Printer->RowEndsHour(19));
  EXPECT_FALSE(Printer->RowStartsHour(19));
  EXPECT_EQ(Printer->RowToHour(19), 9);
  // With 48 rows the valid ones are 0 to 47, so 48 is the first to be refused. EnsureRow does let
  // -1 pass, which is the row number CellRect uses for the column header.
  EXPECT_EQ(PrinterErrorOf([&] { Printer->RowStartsHour(48); }), "Invalid row (48)");
  EXPECT_EQ(PrinterErrorOf([&] { Printer->EnsureRow(-1); }), "no error");

  Serve("Ann", 0, 9, 0, 10, 0, "A");
  // Starts the evening before, at 22:00, and ends at 01:00. On Monday its start is cut to the
  // beginning of the day, so it covers rows 0 and 1 and not rows 44 onwards.
  Serve("Ann", -1, T(22, 0), 0, T(1, 0), "B");
  Printer->SetServer(Server.get());
  AddPrinterCol("Ann", kMonday);
  int S = -1, E = -1;
  Printer->CalcStartEndRows(Appt("A"), kMonday, S, E);
  EXPECT_EQ(S, 18);
  EXPECT_EQ(E, 19);
  Printer->CalcStartEndRows(Appt("B"), kMonday, S, E);
  EXPECT_EQ(S, 0);
  EXPECT_EQ(E, 1);
  // The printer's columns lay their appointments out by these rows.
  EXPECT_EQ(Printer->Cols()->Items(0)->LocateMapCol(Appt("A"), 18), 1);

  // Without a granularity there are no rows, and a column connecting then divides by
  // nothing.
  auto Fresh = std::make_unique<TKIRVADaysPrinter>();
  EXPECT_EQ(Fresh->RowCount(), 0);
  // The column connects even though there are no rows yet, so its map has nothing at row 18.
  Fresh->SetServer(Server.get());
  TKIRVADaysCol* Col = Fresh->Cols()->Add();
  Col->SetSchedule("Ann", kMonday);
  EXPECT_TRUE(Col->Connected());
  EXPECT_EQ(Col->MapColCount(18), 0);
  // Setting the granularity lays out the column that is already connected, without a new
  // SetSchedule. The appointment at 09:00 then occupies row 18 (540 / 30), while the one over
  // midnight does not reach it, hence one map column.
  Fresh->SetGranularity(30);
  EXPECT_EQ(Col->MapColCount(18), 1);
}

// A day view's settings on a 96-dpi screen, copied to a 600-dpi printer: every size is
// scaled by 600 / 96 (truncated), then expressed in the printer's measure.
TEST_F(DaysPrinterTest, SetPropertiesScalesTheScreenSizesToThePrinter) {
  Days->SetRowHdrWidth(80);
  Days->SetColHdrHeight(32);
  Days->SetGroupHdrHeight(20);
  Days->SetRowHeight(25);
  Days->SetMinColWidth(48);
  Days->SetApptBuffer(5);
  Days->ApptAttr()->SetFrameWidth(2);
  Days->ApptBar()->SetWidth(6);
  Days->Thresholds()->SetDetailHeight(10);
  Days->Thresholds()->SetDetailWidth(16);
  Days->SetGranularity(15);
  Days->SetGridLineColor(clRed);
  Days->SetColTitleStyle(ctsMultiClip);
  Days->SetGrouping(grDate);
  Days->SetRowHdrType(rhGrid);
  Days->SetDateFormat("yyyy-mm-dd");
  Days->SetTimeFormat("hh:nn");
  Days->SetOptions(TKIRVADaysOptions{agoShowText, agoFormattedDesc});
  Days->PrimeTime()->SetColor(clAqua);
  Days->HdrAttr()->SetColor(clTeal);

  struct TCase {
    TPrinterMeasure Measure;
    int RowHdrWidth, ColHdrHeight, GroupHdrHeight, RowHeight, MinColWidth, ApptBuffer,
        FrameWidth, BarWidth, DetailHeight, DetailWidth;
  };
  // In pixels the factor is 6.25 and the fraction is dropped: 25 becomes 156.25, so 156, and 6
  // becomes 37.5, so 37. The second step rounds instead: 100 pixels are 16.67 hundredths of an
  // inch, stored as 17.
  const TCase Cases[] = {
      {pmPixels, 500, 200, 125, 156, 300, 31, 12, 37, 62, 100},
      // Hundredths of an inch: 500 px = 83.3 -> 83, 156 px = 26, 31 px = 5.17 -> 5 …
      {pmInches, 83, 33, 21, 26, 50, 5, 2, 6, 10, 17},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Measure == pmPixels ? "pixels" : "inches");
    // The measure is set before the copy because SetProperties expresses the sizes in the measure
    // it finds. The second round starts again from the screen sizes, so what the first round
    // stored has no influence on it.
    Printer->SetMeasure(C.Measure);
    Printer->SetProperties(Days.get());
    EXPECT_EQ(Printer->RowHdrWidth(), C.RowHdrWidth);
    EXPECT_EQ(Printer->ColHdrHeight(), C.ColHdrHeight);
    EXPECT_EQ(Printer->GroupHdrHeight(), C.GroupHdrHeight);
    EXPECT_EQ(Printer->RowHeight(), C.RowHeight);
    EXPECT_EQ(Printer->MinColWidth(), C.MinColWidth);
    EXPECT_EQ(Printer->ApptBuffer(), C.ApptBuffer);
    EXPECT_EQ(Printer->ApptAttr()->FrameWidth(), C.FrameWidth);
    EXPECT_EQ(Printer->ApptBar()->Width(), C.BarWidth);
    EXPECT_EQ(Printer->Thresholds()->DetailHeight(), C.DetailHeight);
    EXPECT_EQ(Printer->Thresholds()->DetailWidth(), C.DetailWidth);
  }
  EXPECT_EQ(Printer->Granularity(), 15);
  EXPECT_EQ(Printer->GridLineColor(), clRed);
  EXPECT_EQ(Printer->ColTitleStyle(), ctsMultiClip);
  EXPECT_EQ(Printer->Grouping(), grDate);
  EXPECT_EQ(Printer->RowHdrType(), rhGrid);
  EXPECT_EQ(Printer->DateFormat(), "yyyy-mm-dd");
  EXPECT_EQ(Printer->TimeFormat(), "hh:nn");
  EXPECT_TRUE(Printer->ShowText());
  // Both options were set on the day view as one set; pictures were not in it, so the copy leaves
  // them off while text and formatted descriptions are on.
  EXPECT_FALSE(Printer->ShowPics());
  EXPECT_TRUE(Printer->FormattedDesc());
  EXPECT_EQ(Printer->Color(), Days->Color());
  EXPECT_EQ(Printer->PrimeTime()->Color(), clAqua);
  EXPECT_EQ(Printer->HdrAttr()->Color(), clTeal);
  // Not copied: the columns and the minimum row height.
  EXPECT_EQ(Printer->Cols()->Count(), 0);
  Printer->SetMinRowHeight(7);
  Printer->SetProperties(Days.get());
  EXPECT_EQ(Printer->MinRowHeight(), 7);
}

// The minimum row height is not copied from a view, so a new printer has one of its own:
// the settings of a day view and its columns are enough to lay out pages.
TEST_F(DaysPrinterTest, SetPropertiesCopiesTheAllDayBandWithItsBarHeightScaled) {
  EXPECT_FALSE(Printer->AllDayBand());
  Days->SetAllDayBand(true);
  Days->SetBandMaxLanes(4);
  Days->SetBandBarHeight(Days->RowHeight());
  Printer->SetProperties(Days.get());
  EXPECT_TRUE(Printer->AllDayBand());
  EXPECT_EQ(Printer->BandMaxLanes(), 4);
  EXPECT_EQ(Printer->BandBarHeight(), Printer->RowHeight());  // scaled as the rows are
  Printer->SetMeasure(pmInches);
  EXPECT_EQ(Printer->BandBarHeight(), Printer->RowHeight());
}

TEST_F(DaysPrinterTest, ANewPrinterLaysOutPagesWithoutAMinimumRowHeightSet) {
  Printer = std::make_unique<TKIRVADaysPrinter>();
  EXPECT_EQ(Printer->Measure(), pmInches);
  EXPECT_EQ(Printer->MinRowHeight(), 12);
  Printer->SetProperties(Days.get());
  Printer->Cols()->Add();
  Printer->Prepare();
  EXPECT_EQ(Printer->DocState(), spsFinished);
  EXPECT_GE(Printer->GetPageCount(), 1);
  Printer->FreeDoc();
  // 0.12 in at 600 dpi.
  Printer->SetMeasure(pmPixels);
  EXPECT_EQ(Printer->MinRowHeight(), 72);
}

TEST_F(DaysPrinterTest, SetPropertiesIsRefusedWhileADocumentExists) {
  Printer->SetGranularity(30);
  Printer->SetMinRowHeight(1);
  Printer->Cols()->Add();
  Printer->Prepare();
  Days->SetRowHdrWidth(80);
  EXPECT_EQ(PrinterErrorOf([&] { Printer->SetProperties(Days.get()); }),
            "This property cannot be changed if a document exists");
  // The refusal comes before anything is copied: the width is still 0 although the day view has
  // 80. Once the document is freed, the same call stores 80 * 600 / 96 = 500.
  EXPECT_EQ(Printer->RowHdrWidth(), 0);
  Printer->FreeDoc();
  Printer->SetProperties(Days.get());
  EXPECT_EQ(Printer->RowHdrWidth(), 500);
}

// Every stored size follows a change of the measure: 600 printer pixels are one inch.
TEST_F(DaysPrinterTest, SetMeasureConvertsEverySize) {
  // All these sizes are multiples of 6, so dividing by 6 (600 pixels to 100 hundredths of an inch)
  // is exact and a size that was missed or converted twice stands out.
  Printer->ApptAttr()->SetFrameWidth(60);
  Printer->ApptBar()->SetWidth(120);
  Printer->SetApptBuffer(30);
  Printer->SetColHdrHeight(180);
  Printer->SetGroupHdrHeight(150);
  Printer->Cols()->Add()->SetWidth(1200);
  Printer->Cols()->Add()->SetWidth(600);
  Printer->SetMinColWidth(300);
  Printer->SetMinRowHeight(90);
  Printer->SetRowHdrWidth(450);
  Printer->SetRowHeight(150);
  Printer->Thresholds()->SetDetailHeight(66);
  Printer->Thresholds()->SetDetailWidth(54);
  Printer->PageLayout()->SetHeaderHeight(300);

  Printer->SetMeasure(pmInches);
  EXPECT_EQ(Printer->ApptAttr()->FrameWidth(), 10);
  EXPECT_EQ(Printer->ApptBar()->Width(), 20);
  EXPECT_EQ(Printer->ApptBuffer(), 5);
  EXPECT_EQ(Printer->ColHdrHeight(), 30);
  EXPECT_EQ(Printer->GroupHdrHeight(), 25);
  // The widths of the columns are converted too, although they belong to the column objects and
  // not to the printer.
  EXPECT_EQ(Printer->Cols()->Items(0)->Width(), 200);
  EXPECT_EQ(Printer->Cols()->Items(1)->Width(), 100);
  EXPECT_EQ(Printer->MinColWidth(), 50);
  EXPECT_EQ(Printer->MinRowHeight(), 15);
  EXPECT_EQ(Printer->RowHdrWidth(), 75);
  EXPECT_EQ(Printer->RowHeight(), 25);
  EXPECT_EQ(Printer->Thresholds()->DetailHeight(), 11);
  EXPECT_EQ(Printer->Thresholds()->DetailWidth(), 9);
  EXPECT_EQ(Printer->PageLayout()->HeaderHeight(), 50);

  // The setters' own limits hold in any unit: 6 pixels are one hundredth of an inch.
  Printer->SetMeasure(pmPixels);
  Printer->SetMinColWidth(6);
  // 6 pixels would become 1, but the converted value goes through the setter's lower limit of 5. A
  // minimum column width this small is therefore not preserved by a change of measure.
  Printer->SetMeasure(pmInches);
  EXPECT_EQ(Printer->MinColWidth(), 5);
  // A unit is now a tenth of a millimetre: 0.75 inch is 19.05 mm, or 190.5 units.
  Printer->SetMeasure(pmMM);
  EXPECT_EQ(Printer->RowHdrWidth(), 190);  // 75 hundredths of an inch: 190.5, to even
}

TEST_F(DaysPrinterTest, PageLayoutValuesAreCheckedClampedAndCopied) {
  TKIRVADaysPrinterPageLayout* L = Printer->PageLayout();
  int Changes = 0;
  // A second layout that counts its change notices. The override replaces the inherited Change and
  // does not call it.
  struct TCounting : TKIRVADaysPrinterPageLayout {
    using TKIRVADaysPrinterPageLayout::TKIRVADaysPrinterPageLayout;
    int* Count = nullptr;
    void Change() override { ++*Count; }
  } Other(Printer.get());
  // Count must point somewhere before the first setter that changes a value, because Change writes
  // through it without a check.
  Other.Count = &Changes;
  // -2 is clamped to 0, which is the value already stored, so no change is reported.
  Other.SetColsPerPage(-2);
  EXPECT_EQ(Other.ColsPerPage(), 0);
  EXPECT_EQ(Changes, 0);
  Other.SetRowsPerPage(12);
  Other.SetRowsPerPage(12);
  Other.SetColsPerPage(3);
  Other.SetAlwaysShowColHdr(true);
  Other.SetAlwaysShowRowHdr(true);
  // Five calls but four changes: the second SetRowsPerPage(12) stores nothing new and stays
  // silent.
  EXPECT_EQ(Changes, 4);

  L->Assign(&Other);
  EXPECT_EQ(L->RowsPerPage(), 12);
  EXPECT_EQ(L->ColsPerPage(), 3);
  EXPECT_TRUE(L->AlwaysShowColHdr());
  EXPECT_TRUE(L->AlwaysShowRowHdr());

  Printer->SetGranularity(60);
  Printer->SetMinRowHeight(1);
  Printer->Cols()->Add();
  Printer->Prepare();
  EXPECT_EQ(PrinterErrorOf([&] { L->SetRowsPerPage(4); }),
            "This property cannot be changed if a document exists");
  // The value is still 12, so the check for a document comes before the assignment.
  EXPECT_EQ(L->RowsPerPage(), 12);
}

TEST_F(DaysPrinterTest, AppointmentTotalIsCountedWhenTheDocumentIsCreated) {
  Serve("Ann", 0, 9, 0, 10, 0, "A1");
  Serve("Ann", 0, 11, 0, 12, 0, "A2");
  Serve("Bob", 0, 9, 0, 10, 0, "B1");
  Printer->SetServer(Server.get());
  AddPrinterCol("Ann", kMonday);
  AddPrinterCol("Bob", kMonday);
  Printer->Cols()->Add();  // no schedule: adds nothing
  // Without a document the total is counted from the columns as they are now: two for Ann, one for
  // Bob, none for the empty column.
  EXPECT_EQ(Printer->GetApptCount(), 3);
  // CreateDoc fixes the total. The appointment added below belongs to Ann's column on the same
  // day, yet the count stays at 3 until FreeDoc makes it live again.
  Printer->CreateDoc();
  TKIRVAAppt* Late = Server->dbNewAppt("A3");
  Late->SetStartEnd(kMonday, T(13, 0), kMonday, T(14, 0));
  Late->AddSchedule("Ann");
  EXPECT_EQ(Printer->GetApptCount(), 3);
  Printer->FreeDoc();
  EXPECT_EQ(Printer->GetApptCount(), 4);
}

TEST_F(DaysPrinterTest, ColumnsConnectThroughThePrintersServer) {
  Serve("Ann", 0, 9, 0, 10, 0, "A");
  // Columns set up before the server connect when it comes.
  TKIRVADaysCol* Col = AddPrinterCol("Ann", kMonday);
  // Setting a schedule without a server is allowed; the column keeps the name and date and
  // connects when SetServer is called.
  EXPECT_FALSE(Col->Connected());
  Printer->SetServer(Server.get());
  EXPECT_TRUE(Col->Connected());
  EXPECT_EQ(Col->Title(), FormatDateTime("ddddd", kMonday) + " - Ann");
  // The title is built from the printer's date format, so changing the format alters it without
  // touching the column.
  Printer->SetDateFormat("yyyy");
  EXPECT_EQ(Col->Title(), "2000 - Ann");

  // Two columns of one schedule: the first letting go keeps it held for the second.
  TKIRVADaysCol* Twin = AddPrinterCol("Ann", kMonday);
  // Col and Twin share one schedule. Moving Col to Bob gives up its own hold and no more, so Ann's
  // schedule stays findable as long as Twin needs it.
  Col->SetSchedName("Bob");
  EXPECT_TRUE(Twin->Connected());
  EXPECT_NE(Printer->FindSchedule("Ann", kMonday), nullptr);

  // Leaving the server lets every column go of its schedule, which may then be freed.
  Printer->SetServer(nullptr);
  EXPECT_FALSE(Twin->Connected());
  EXPECT_FALSE(Col->Connected());
  EXPECT_EQ(Printer->ScheduleCount(), 0);
  // The server is destroyed only after the printer has let go of it and holds no schedules.
  // Prepare then still works: the two columns count as data to print even though neither is
  // connected.
  Server.reset();
  Printer->SetGranularity(30);
  Printer->SetMinRowHeight(1);
  Printer->Prepare();
  EXPECT_EQ(Printer->GetPageCount(), 1);
}

TEST_F(DaysPrinterTest, ReportsItsOwnVersion) {
  // B and C start at 9 so that the zeros expected below can only come from Ver writing them.
  std::uint16_t A = 0, B = 9, C = 9;
  Printer->Ver(A, B, C);
  EXPECT_EQ(A, 1);
  EXPECT_EQ(B, 0);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(Printer->VerStr(), "1.0.0");
  // The layout is fetched through the base class and then cast down. This shows that the base
  // printer itself holds the day printer's kind of layout, so code that knows only the base
  // reaches the same settings.
  EXPECT_NE(dynamic_cast<TKIRVADaysPrinterPageLayout*>(
                static_cast<TKIRVAPrinter*>(Printer.get())->PageLayout()),
            nullptr);
}

}  // namespace
// Header sizes are stored as given, however large; every sum of them and every page edge
// is saturated instead of wrapping (the sanitizer build checks that nothing overflows on
// the way), so a header band taller than the sheet pushes the grid off the page.
TEST_F(DaysPrinterTest, HeaderSizesOfAnyMagnitudeGiveDefinedPages) {
  constexpr int Max = std::numeric_limits<int>::max();
  Serve("Ann", 0, 9, 0, 11, 0, "day");
  Serve("Ann", -1, T(9, 0), 1, T(11, 0), "days");
  Printer->SetServer(Server.get());
  AddPrinterCol("Ann", kMonday);
  AddPrinterCol("Ann", kMonday + 1);
  AddPrinterCol("Bob", kMonday);
  struct TCase {
    TPrinterMeasure Measure;
    int GroupHdrHeight, ColHdrHeight, RowHdrWidth;
  };
  const TCase Cases[] = {
      {pmPixels, 25, Max - 2, 50},   {pmPixels, Max - 2, 30, 50}, {pmPixels, Max, Max, Max},
      {pmInches, 25, Max - 2, Max},  {pmMM, Max, 0, 50},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.GroupHdrHeight) + " " + std::to_string(C.ColHdrHeight) +
                 " " + std::to_string(C.RowHdrWidth));
    Printer->FreeDoc();
    Printer->SetMeasure(C.Measure);
    Printer->SetGranularity(60);
    Printer->SetMinRowHeight(1);
    Printer->SetGrouping(grDate);
    Printer->SetGroupHdrHeight(C.GroupHdrHeight);
    Printer->SetColHdrHeight(C.ColHdrHeight);
    Printer->SetRowHdrWidth(C.RowHdrWidth);
    EXPECT_EQ(Printer->ColHdrHeight(), C.ColHdrHeight);
    EXPECT_EQ(Printer->CalcGroupColHdrsHeight(),
              std::min<std::int64_t>(std::int64_t{C.GroupHdrHeight} + C.ColHdrHeight, Max));
    Printer->Prepare();
    // No data height is left under the headers: the first band holds one row all the same,
    // the next one (without headers) the rest of the day.
    ASSERT_GE(Printer->PageInfoCount(), 2);
    EXPECT_EQ(Printer->GetPageCount(), Printer->PageInfoCount());
    Printer->SetMeasure(pmPixels);
    const TKIRVADaysPageInfo& First = *Printer->GetPageInfo(1);
    EXPECT_EQ(First.EndRow, 0);
    EXPECT_EQ(Printer->GetPageInfo(2)->StartRow, 1);
    EXPECT_EQ(Printer->GetPageInfo(2)->EndRow, 23);
    const TRect Corner = Printer->CellRect(-1, -1, First);
    EXPECT_EQ(Corner.Bottom, Printer->CalcGroupColHdrsHeight());
    EXPECT_GE(Printer->CellRect(0, First.StartRow, First).Top, Corner.Bottom);
    EXPECT_LE(Printer->CellRect(0, -1, First).Top, Printer->CellRect(0, -1, First).Bottom);
    EXPECT_LE(Printer->CellRect(0, -2, First).Left, Printer->CellRect(0, -2, First).Right);
    const TRect Grid = Printer->PageGridRect(First);
    EXPECT_LE(Grid.Left, Grid.Right);
    EXPECT_LE(Grid.Top, Grid.Bottom);
  }
}

// The data height takes the two header bands converted to printer pixels one by one, as a
// page draws them: in tenths of a millimetre at 600 dpi each band of 2 is 5 pixels, while
// their sum of 4 is 9. Cut to the sum, the 48 rows of 100 pixels would end a pixel below
// the 4809-pixel body.
TEST_F(DaysPrinterTest, DataHeightLeavesRoomForTheHeaderBandsAsDrawn) {
  UseSheet(3000, 4809);
  Printer->SetMeasure(pmMM);
  Printer->SetGranularity(30);
  Printer->SetMinRowHeight(1);
  Printer->SetGrouping(grDate);
  Printer->SetGroupHdrHeight(2);
  Printer->SetColHdrHeight(2);
  AddPrinterCol("Ann", kMonday);
  EXPECT_EQ(Printer->GetDataHeight(true), 4809 - 5 - 5);
  EXPECT_EQ(Printer->GetDataHeight(false), 4809);
  Printer->CalcPageInfo();
  ASSERT_EQ(Printer->PageInfoCount(), 1);
  const TKIRVADaysPageInfo& P = *Printer->GetPageInfo(1);
  EXPECT_EQ(P.RowHeight, 4799 / 48);
  Printer->SetMeasure(pmPixels);  // as the page is drawn
  EXPECT_EQ(Printer->PageGridRect(P).Top, 10);
  EXPECT_LE(Printer->PageGridRect(P).Bottom, Printer->GetBodyHeight());
}

// Margins that leave no body make the data area negative, at worst the least integer: the
// pages then hold one row and one column each.
TEST_F(DaysPrinterTest, MarginsBeyondTheSheetLeaveOneCellAPage) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  Printer->SetGranularity(60);
  Printer->SetMinRowHeight(1);
  Printer->SetRowHdrWidth(Max);
  Printer->SetColHdrHeight(Max);
  Printer->PageLayout()->SetMarginLeft(Max);
  Printer->PageLayout()->SetMarginTop(Max);
  EXPECT_EQ(Printer->GetDataWidth(true), Min);
  EXPECT_EQ(Printer->GetDataHeight(true), Min);
  AddPrinterCol("Ann", kMonday);
  AddPrinterCol("Bob", kMonday);
  Printer->CalcPageInfo();
  EXPECT_EQ(Printer->PageInfoCount(), 24 * 2);
}

}  // namespace kirva::test
