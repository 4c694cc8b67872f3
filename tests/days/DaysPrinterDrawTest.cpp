// The drawing of the day printer's pages: what differs from the screen (nothing selected,
// plain prime time, pictures scaled to the printer), where the grid of a page lies,
// appointments split over pages and counted once per page, aborting, and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaysTestSupport.h"
#include "Framework/ImgList.h"
#include "Framework/Metafile.h"

namespace kirva::test {
namespace {

std::vector<const TMetaRecord*> RecordsOf(const TMetafile& M, TMetaRecordKind Kind) {
  std::vector<const TMetaRecord*> R;
  for (const TMetaRecord& Rec : M.Records())
    if (Rec.Kind == Kind) R.push_back(&Rec);
  return R;
}

// An appointment's box as a page records it: drawing, its fill clipped to the page's grid
// (the grid's own fills are not clipped). Whole is the box, Shown what of it is on the page.
struct TBoxOnPage {
  TRect Whole;
  TRect Shown;
};
std::vector<TBoxOnPage> BoxesOf(const TMetafile& M, TColor Fill) {
  std::vector<TBoxOnPage> Boxes;
  for (const TMetaRecord* R : RecordsOf(M, mrFillRect)) {
    if (R->State.Brush.Color != Fill || !R->State.Clipped) continue;
    TRect Shown;
    if (!IntersectRect(Shown, R->Rect, R->State.Clip)) Shown = TRect{};
    Boxes.push_back({R->Rect, Shown});
  }
  return Boxes;
}

// The pixels of Area of a recorded page.
TPixelImage Render(const TMetafile& M, const TRect& Area) {
  TBitmap B(Area.Width(), Area.Height());
  M.PlayOnDevice(B.Surface().Device(), Point(-Area.Left, -Area.Top));
  return B.ReadPixels();
}

// 48 rows of 30 minutes, 20 rows a page with the headers on every page: a row band is
// 4700 / 20 = 235 pixels high below a 100-pixel column header; the row header is 200
// pixels wide and one column fills the remaining 2800.
class DaysPrinterDrawTest : public DaysPrinterTest {
protected:
  void SetUp() override {
    DaysPrinterTest::SetUp();
    Printer->SetGranularity(30);
    Printer->SetMinRowHeight(1);
    Printer->SetRowHdrWidth(200);
    Printer->SetColHdrHeight(100);
    Printer->SetShowText(true);
    Printer->SetColor(clWhite);
    Printer->PageLayout()->SetRowsPerPage(20);
    Printer->PageLayout()->SetAlwaysShowColHdr(true);
    Printer->SetServer(Server.get());
  }
  // Where the body's (0, 0) lies in the page's records.
  TPoint Body() const { return Point(Printer->GetBodyLeft(), Printer->GetBodyTop()); }
  TRect OnPage(int L, int T, int R, int B) const {
    return TRect{L + Body().X, T + Body().Y, R + Body().X, B + Body().Y};
  }
};

TEST_F(DaysPrinterDrawTest, AnAppointmentOverTwoPagesIsDrawnAndCountedOnBoth) {
  Serve("Ann", 0, 9, 0, 11, 0, "A");  // rows 18 to 21
  AddPrinterCol("Ann", kMonday);
  std::vector<std::pair<int, int>> Progress;
  Printer->OnApptProgress = [&](TObject*, int Current, int Total) {
    Progress.push_back({Current, Total});
  };
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 3);
  EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}}));

  // Page 1: the whole box, rows 18 to 21, of which rows 18 and 19 show, running to the
  // bottom of the grid.
  const TColor Fill = Printer->ApptAttr()->Color();
  auto Boxes = BoxesOf(*Printer->GetPage(0), Fill);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Whole, OnPage(200, 100 + 18 * 235, 3000, 100 + 22 * 235));
  EXPECT_EQ(Boxes[0].Shown, OnPage(200, 100 + 18 * 235, 3000, 100 + 20 * 235));
  // Page 2: rows 20 and 21 from the top of the grid; the box's bottom part.
  Boxes = BoxesOf(*Printer->GetPage(1), Fill);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Whole, OnPage(200, 100 - 2 * 235, 3000, 100 + 2 * 235));
  EXPECT_EQ(Boxes[0].Shown, OnPage(200, 100, 3000, 100 + 2 * 235));
  // Its frame closes at the bottom of what is shown, not at the top.
  const TPixelImage Part = Render(*Printer->GetPage(1), Boxes[0].Shown);
  EXPECT_EQ(Part.At(Part.Width / 2, Part.Height - 1), PixelFromColor(clBlack));
  EXPECT_EQ(Part.At(Part.Width / 2, 0), PixelFromColor(Fill));
  EXPECT_TRUE(BoxesOf(*Printer->GetPage(2), Fill).empty());
  // No page holds a picture of it.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(RecordsOf(*Printer->GetPage(I), mrBitmap).empty());
}

// With the all-day band, a day-long appointment is a bar above the rows of every page that
// shows the headers, not a box on the rows, and the rows begin below the band.
TEST_F(DaysPrinterDrawTest, TheAllDayBandPrintsBarsAboveTheRowsOfPagesWithHeaders) {
  Serve("Ann", 0, 9, 0, 11, 0, "A");                // rows 18 to 21
  Serve("Ann", 0, T(9, 0), 1, T(9, 0), "Trip");     // 24 hours: the band's
  AddPrinterCol("Ann", kMonday);
  Printer->SetAllDayBand(true);
  Printer->SetBandBarHeight(80);
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 3);
  // One lane: 80 pixels and one above and below, and the closing two: 84. The rows share
  // what is left, 4800 - 100 - 84 = 4616, 20 a page.
  EXPECT_EQ(Printer->BandPixels(), 84);
  const int Row = 4616 / 20;
  const TColor Fill = Printer->ApptAttr()->Color();
  const auto Boxes = BoxesOf(*Printer->GetPage(0), Fill);
  ASSERT_EQ(Boxes.size(), 1u);  // A's box; the trip is no box
  EXPECT_EQ(Boxes[0].Whole.Top, OnPage(0, 100 + 84 + 18 * Row, 0, 0).Top);
  for (int Page = 0; Page < 3; ++Page) {
    SCOPED_TRACE(Page);
    bool Trip = false;
    for (const TMetaRecord* R : RecordsOf(*Printer->GetPage(Page), mrText))
      if (R->Text == "Trip") {
        Trip = true;
        EXPECT_GE(R->Points[0].Y, Body().Y + 100);
        EXPECT_LT(R->Points[0].Y, Body().Y + 100 + 84);
      }
    EXPECT_TRUE(Trip);
  }
}

// An appointment of a whole day at 600 dpi, one row a page: each page draws the part of
// the box on it, as a few records, and nothing of the box's size is ever held. Drawn into
// a bitmap of its own, the box took 166 MB on a page of all rows, 3.9 GB at one a page.
TEST_F(DaysPrinterDrawTest, EachPageHoldsOnlyWhatShowsOfABox) {
  Serve("Ann", 0, 0, 0, 23, 0, "Day");
  Printer->SetGranularity(60);
  Printer->PageLayout()->SetRowsPerPage(1);
  AddPrinterCol("Ann", kMonday);
  int Drawn = 0;
  Printer->OnDrawAppt = [&](TObject*, TCanvas* C, TRect R, TKIRVAAppt*, bool) {
    ++Drawn;
    // The whole box at (0, 0), on the page's canvas, clipped to the page's row.
    EXPECT_EQ(R.TopLeft(), Point(0, 0));
    EXPECT_GT(R.Height(), 20 * 4000);
    EXPECT_LE(C->ClipRect().Height(), 4800);
  };
  std::size_t Largest = 0;
  {
    TAllocationProbe Probe;
    Printer->Prepare();
    Largest = Probe.Largest();
  }
  ASSERT_EQ(Printer->GetPageCount(), 24);
  EXPECT_EQ(Drawn, 23);  // 00:00 to 23:00: on every page but the last
  EXPECT_LE(Largest, std::size_t{4} << 20) << "Prepare asked for " << Largest << " bytes at once";
  for (int I = 0; I < 24; ++I) {
    const TMetafile& Page = *Printer->GetPage(I);
    EXPECT_TRUE(RecordsOf(Page, mrBitmap).empty()) << I;
    EXPECT_LE(Page.RecordCount(), 60) << I;
    EXPECT_LE(Page.SaveToBytes().size(), std::size_t{16} << 10) << I;
  }
}

// The pages show the pixels that each box drawn into a bitmap of its own at the printer's
// resolution and copied in part gave: boxes split over pages, side by side, with bar,
// time stamp, pictures and text.
TEST_F(DaysPrinterDrawTest, BoxesPrintThePixelsOfAPictureOfTheirOwn) {
  TImageList Images;
  Images.SetSize(16, 16);
  Images.Add(TPixelImage{16, 16, std::vector<TPixel>(256, PixelFromColor(clRed))});
  Server->SetCustomImages(&Images);
  UseSheet(1600, 2400, 300);
  Serve("Ann", 0, 8, 10, 10, 40, "A");
  Serve("Ann", 0, 9, 0, 9, 50, "B");
  Serve("Ann", 0, 9, 20, 13, 0, "C");
  Serve("Ann", 1, 7, 0, 11, 0, "D");
  AddPrinterCol("Ann", kMonday);
  AddPrinterCol("Ann", kMonday + 1);
  Appt("C")->CustomImageMap()->Add("pic", 0);
  Printer->SetShowPics(true);
  Printer->ApptBar()->SetTimeStampStyle(tssBlock);
  Printer->PageLayout()->SetRowsPerPage(6);
  Printer->Prepare();
  ASSERT_GE(Printer->GetPageCount(), 8);
  int Compared = 0;
  for (int PageNum = 1; PageNum <= Printer->PageInfoCount(); ++PageNum) {
    const TKIRVADaysPageInfo& P = *Printer->GetPageInfo(PageNum);
    const TMetafile& Page = *Printer->GetPage(PageNum - 1);
    for (int Col = P.StartCol; Col <= P.EndCol; ++Col) {
      TKIRVASched* S = Printer->Cols()->Items(Col)->Schedule();
      for (int I = 0; I < S->ApptCount(); ++I) {
        TKIRVAAppt* A = S->GetAppt(I);
        int SR = 0, ER = 0;
        Printer->CalcStartEndRows(A, Printer->Cols()->Items(Col)->SchedDate(), SR, ER);
        if (SR > P.EndRow || ER < P.StartRow) continue;
        const TRect R = Printer->GetApptRect(Col, A, P);
        TRect V;
        if (!IntersectRect(V, R, Printer->PageGridRect(P))) continue;
        TBitmap Own(R.Width(), R.Height());
        Own.Canvas()->Font()->SetPixelsPerInch(300);
        Printer->SetMeasure(pmPixels);
        Printer->DrawApptDetail(Own.Canvas(), TRect{0, 0, R.Width(), R.Height()}, A, Col, SR, ER);
        const TPixelImage Box = Own.ReadPixels();
        TRect OnSheet = V;
        OffsetRect(OnSheet, Printer->GetBodyLeft(), Printer->GetBodyTop());
        const TPixelImage Printed = Render(Page, OnSheet);
        for (int Y = 0; Y < V.Height(); ++Y)
          for (int X = 0; X < V.Width(); ++X)
            ASSERT_EQ(Printed.At(X, Y), Box.At(V.Left - R.Left + X, V.Top - R.Top + Y))
                << A->ID() << " on page " << PageNum << " at " << X << "," << Y;
        ++Compared;
      }
    }
  }
  // A, C and D over two pages each, B on one.
  EXPECT_EQ(Compared, 7);
  Server->SetCustomImages(nullptr);
}

// On paper nothing is selected or grabbed: no grab handles, no room kept for them, and
// prime time is a plain fill of its colour.
TEST_F(DaysPrinterDrawTest, PagesShowNoSelectionPlainPrimeTimeAndNoGrabHandles) {
  Serve("Ann", 0, 9, 0, 10, 0, "A");
  AddPrinterCol("Ann", kMonday);
  Days->SetServer(Server.get());
  Days->Cols()->Add()->SetSchedule("Ann", kMonday);
  Days->SetSelAppt(Appt("A"));  // selected on screen: nothing of it reaches paper
  Printer->PrimeTime()->SetStartTime(T(8, 0));
  Printer->PrimeTime()->SetEndTime(T(17, 0));
  Printer->PrimeTime()->SetColor(clYellow);
  Printer->ApptAttr()->SetColor(clLime);
  Printer->ApptAttr()->SetFrameWidth(1);
  Printer->ApptBar()->SetVisible(false);
  Printer->SetGridLineColor(clGray);
  Printer->Prepare();
  const TMetafile& Page = *Printer->GetPage(0);

  // Row 16 (08:00) is prime time, row 15 is not.
  int PrimeFills = 0;
  for (const TMetaRecord* R : RecordsOf(Page, mrFillRect))
    if (R->State.Brush.Color == clYellow) {
      ++PrimeFills;
      EXPECT_EQ(R->Rect.Height(), 235);
      EXPECT_EQ(R->Rect.Width(), 2800);
    }
  EXPECT_EQ(PrimeFills, 4);  // rows 16 to 19 of the first page
  EXPECT_TRUE(RecordsOf(Page, mrBitmap).empty()) << "the appointment is drawing, no picture";

  // The right grid line of a cell stops a pixel above its bottom.
  bool SawRightLine = false;
  for (const TMetaRecord* R : RecordsOf(Page, mrPolyline))
    if (R->State.Pen.Color == clGray && R->Points.front().X == Body().X + 2999 &&
        R->Points.front().Y == Body().Y + 100) {
      SawRightLine = true;
      EXPECT_EQ(R->Points.back().Y, Body().Y + 100 + 235 - 1);
    }
  EXPECT_TRUE(SawRightLine);

  // The box: its fill right below the frame, where a grab handle would be on screen.
  const auto Boxes = BoxesOf(Page, clLime);
  ASSERT_EQ(Boxes.size(), 1u);
  const TPixelImage Box = Render(Page, Boxes[0].Shown);
  const TPixel Fill = PixelFromColor(clLime);
  EXPECT_EQ(Box.At(Box.Width / 2, 2), Fill);
  EXPECT_EQ(Box.At(Box.Width / 2, Box.Height - 3), Fill);
  // The description starts two pixels inside the frame, not below a handle's room.
  Printer->FreeDoc();
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    Printer->SetMeasure(pmPixels);
    Printer->DrawApptDetail(&C, TRect{0, 0, 400, 300}, Appt("A"), 0, 18, 19);
  }
  auto TextRecs = RecordsOf(M, mrText);
  ASSERT_FALSE(TextRecs.empty());
  EXPECT_EQ(TextRecs[0]->Points[0], Point(2, 2));  // the box inset by 2
}

// A 16-pixel picture at 600 dpi from a 96-dpi screen: ScreenToPrinter(18) = 112, so the
// second picture lies 114 pixels right of the first and the picture row is 114 high.
TEST_F(DaysPrinterDrawTest, PicturesAreScaledToThePrinter) {
  TImageList Images;
  Images.SetSize(16, 16);
  TPixelImage Red{16, 16, std::vector<TPixel>(256, PixelFromColor(clRed))};
  Images.Add(Red);
  Images.Add(Red);
  Server->SetCustomImages(&Images);
  Serve("Ann", 0, 9, 0, 12, 0, "A");
  AddPrinterCol("Ann", kMonday);
  Appt("A")->CustomImageMap()->Add("one", 0);
  Appt("A")->CustomImageMap()->Add("two", 1);
  Printer->SetShowPics(true);

  const TRect T{10, 20, 1000, 1000};
  TPicDrawList List;
  Printer->CreatePicDrawList(T, Appt("A"), List);
  int PicHeight = 0;
  Printer->FilterPicDrawList(T, List, PicHeight);
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[0].X, 10);
  EXPECT_EQ(List[1].X, 10 + 114);
  EXPECT_EQ(List[1].Y, 20);
  EXPECT_EQ(PicHeight, 114);

  // Drawn as the picture stretched to the printer's size, without smoothing.
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    Printer->DrawListPics(&C, T, List);
  }
  auto Pics = RecordsOf(M, mrBitmap);
  ASSERT_EQ(Pics.size(), 2u);
  EXPECT_EQ(Pics[1]->Rect, (TRect{124, 20, 124 + 112, 20 + 112}));
  EXPECT_EQ(Pics[1]->SrcRect, (TRect{0, 0, 16, 16}));

  // Too narrow for the second whole picture: it is dropped.
  TPicDrawList Narrow;
  Printer->CreatePicDrawList(TRect{0, 0, 200, 1000}, Appt("A"), Narrow);
  Printer->FilterPicDrawList(TRect{0, 0, 200, 1000}, Narrow, PicHeight);
  EXPECT_EQ(Narrow.size(), 1u);
  Server->SetCustomImages(nullptr);
}

// The page's own geometry: a later block of columns without the row header starts at
// x = 0, a band without the headers at y = 0, and a group that began on an earlier block
// is clipped to the page.
TEST_F(DaysPrinterDrawTest, PagesWithoutHeadersStartTheirGridAtTheCorner) {
  UseSheet(3200, 4800);
  Printer->PageLayout()->SetAlwaysShowColHdr(false);
  Printer->PageLayout()->SetColsPerPage(2);
  Printer->SetGrouping(grResource);  // group titles: the resource
  Printer->SetGroupHdrHeight(50);
  for (const char* Name : {"Ann", "Ann", "Ann", "Bob"}) AddPrinterCol(Name, kMonday);
  Printer->Prepare();
  ASSERT_EQ(Printer->PageInfoCount(), 6);
  const TKIRVADaysPageInfo& Second = *Printer->GetPageInfo(5);  // columns 2-3, rows 20-39
  EXPECT_FALSE(Second.ShowRowHdr);
  EXPECT_FALSE(Second.ShowColHdr);
  EXPECT_EQ(Printer->CellRect(2, 20, Second), (TRect{0, 0, 1600, 240}));
  EXPECT_EQ(Printer->CellRect(-1, -1, Second), EmptyRect());
  EXPECT_EQ(Printer->CellRect(-1, 20, Second), EmptyRect());

  const TKIRVADaysPageInfo& Top = *Printer->GetPageInfo(4);  // columns 2-3, rows 0-19
  EXPECT_FALSE(Top.ShowRowHdr);
  EXPECT_TRUE(Top.ShowColHdr);
  // The group of Ann began two columns earlier.
  EXPECT_EQ(Printer->VirtualGroupHdrRect(2, Top), (TRect{-3200, 0, 1600, 50}));
  EXPECT_EQ(Printer->CellRect(2, -2, Top), (TRect{0, 0, 1600, 50}));
  EXPECT_EQ(Printer->CellRect(3, -1, Top), (TRect{1600, 50, 3200, 150}));

  // Its drawing stays inside the band as well.
  const TMetafile& Page = *Printer->GetPage(3);
  bool SawGroup = false;
  for (const TMetaRecord* R : RecordsOf(Page, mrFillRect))
    if (R->Rect.Left < 0 + Body().X) {
      SawGroup = true;
      EXPECT_TRUE(R->State.Clipped);
      EXPECT_GE(R->State.Clip.Left, Body().X);
    }
  EXPECT_TRUE(SawGroup);
}

// Granularity 30, a page from 09:30 to 10:30 (rows 19 to 21): no hour label for 9, whose
// last row only is on the page, and the 10 label over rows 20 and 21.
TEST_F(DaysPrinterDrawTest, FancyRowHeaderLabelsFollowThePage) {
  Printer->SetRowHdrType(rhFancy);
  Printer->FancyRowHdrAttr()->SetHr2400(false);
  AddPrinterCol("Ann", kMonday);
  TKIRVADaysPageInfo P;
  P.StartRow = 19;
  P.EndRow = 21;
  P.StartCol = P.EndCol = 0;
  P.RowHeight = 100;
  P.ColWidth = 1000;
  P.ShowRowHdr = P.ShowColHdr = true;
  std::vector<std::pair<int, TRect>> Majors;
  Printer->OnDrawMajorRowHdr = [&](TObject*, TCanvas*, TRect R, int Index, bool Selected) {
    EXPECT_FALSE(Selected);
    Majors.push_back({Index, R});
  };
  std::vector<std::string> Labels;
  for (int Row = 19; Row <= 21; ++Row) Labels.push_back(Printer->GetMinorLabel(Row, P));
  EXPECT_EQ(Labels, (std::vector<std::string>{"9:30a", "10:00a", ":30"}));
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    C.Font()->SetPixelsPerInch(600);
    Printer->DrawFancyRowHdrs(&C, P);
  }
  ASSERT_EQ(Majors.size(), 1u);
  EXPECT_EQ(Majors[0].first, 20);
  EXPECT_EQ(Majors[0].second.Top, 100 + 100);
  EXPECT_EQ(Majors[0].second.Bottom, 100 + 300 - 1);
}

TEST_F(DaysPrinterDrawTest, AbortStopsDrawingAndTheRestOfThePreparation) {
  for (int H = 8; H < 12; ++H) Serve("Ann", 0, H, 0, H + 1, 0, "A" + std::to_string(H));
  AddPrinterCol("Ann", kMonday);
  int Bodies = 0;
  Printer->OnDrawBody = [&](TObject*, TCanvas*, const TRect&, int) { ++Bodies; };
  int Drawn = 0;
  Printer->OnApptProgress = [&](TObject*, int Current, int) {
    if (Current > 0) ++Drawn;
    if (Current == 2) Printer->AbortPrint();
  };
  Printer->Prepare();
  // Two appointments drawn, then nothing more: no further page, no assembly.
  EXPECT_EQ(Drawn, 2);
  EXPECT_EQ(Bodies, 1);
  EXPECT_EQ(Printer->GetPageCount(), 1);
  EXPECT_EQ(Printer->DocState(), spsCreating);

  // The next preparation starts afresh.
  Printer->OnApptProgress = nullptr;
  Printer->Prepare();
  EXPECT_EQ(Printer->DocState(), spsFinished);
  EXPECT_EQ(Printer->GetPageCount(), 3);
  const TColor Fill = Printer->ApptAttr()->Color();
  EXPECT_EQ(BoxesOf(*Printer->GetPage(0), Fill).size(), 2u);  // 08:00 to 10:00
  EXPECT_EQ(BoxesOf(*Printer->GetPage(1), Fill).size(), 2u);
}

TEST_F(DaysPrinterDrawTest, AFailingPageDiscardsTheDocumentAndRestoresTheMeasure) {
  AddPrinterCol("Ann", kMonday);
  Printer->SetMeasure(pmInches);
  const int RowHdrWidth = Printer->RowHdrWidth();
  Printer->OnDrawDataCell = [](TObject*, TCanvas*, TRect, int, int Row) {
    if (Row == 25) throw EKIRVAPrinterError("cell failed");
  };
  EXPECT_EQ(PrinterErrorOf([&] { Printer->Prepare(); }), "cell failed");
  EXPECT_EQ(Printer->DocState(), spsNoDoc);
  EXPECT_FALSE(Printer->Prepared());
  EXPECT_EQ(Printer->Measure(), pmInches);
  EXPECT_EQ(Printer->RowHdrWidth(), RowHdrWidth);
}

// Appointments added after the columns connected are laid out again by Prepare, so they
// are printed where they are now.
TEST_F(DaysPrinterDrawTest, AppointmentsAddedAfterConnectingArePrinted) {
  Serve("Ann", 0, 9, 0, 10, 0, "A");
  AddPrinterCol("Ann", kMonday);
  TKIRVAAppt* Late = Server->dbNewAppt("L");
  Late->SetStartEnd(kMonday, T(9, 30), kMonday, T(10, 30));
  Late->AddSchedule("Ann");
  Printer->SetMeasure(pmPixels);
  TKIRVADaysPageInfo P;
  P.StartRow = 0;
  P.EndRow = 19;
  P.RowHeight = 235;
  P.ColWidth = 2800;
  P.ShowRowHdr = P.ShowColHdr = true;
  ExpectDaysError([&] { Printer->GetApptRect(0, Late, P); }, "Map col not found for appointment");

  Printer->Prepare();
  const auto Boxes = BoxesOf(*Printer->GetPage(0), Printer->ApptAttr()->Color());
  ASSERT_EQ(Boxes.size(), 2u);
  // Side by side: the two overlap, each in half of the column.
  EXPECT_EQ(Boxes[0].Whole.Width(), 1400);
  EXPECT_EQ(Boxes[1].Whole.Left, Boxes[0].Whole.Right);
}

}  // namespace
}  // namespace kirva::test

namespace kirva::test {
namespace {

// The crowded-day options on paper: copied from the view, exact boxes, and "+N" markers
// counted once per page.
TEST_F(DaysPrinterDrawTest, TheCrowdedDayOptionsAreCopiedFromTheView) {
  EXPECT_FALSE(Printer->ExactTimes());
  EXPECT_EQ(Printer->MinLaneWidth(), 0);
  Days->SetExactTimes(true);
  Days->SetFitText(true);
  Days->SetMinLaneWidth(24);
  Days->SetNowLine(true);
  Printer->SetProperties(Days.get());
  EXPECT_TRUE(Printer->ExactTimes());
  EXPECT_TRUE(Printer->FitText());
  EXPECT_EQ(Printer->MinLaneWidth(), 150);  // 24 screen pixels at 600 dpi
}

TEST_F(DaysPrinterDrawTest, PagesPlaceBoxesAtTheirMinuteAndMarkWhatDoesNotFit) {
  Printer->SetExactTimes(true);

  Serve("Ann", 0, 9, 15, 9, 45, "Exact");
  for (int I = 0; I < 3; ++I) Serve("Ann", 0, 8, 0, 9, 0, "Crowd" + std::to_string(I));
  Printer->SetMinLaneWidth(1000);  // two lanes of the 2800 fit: one box and the marker
  AddPrinterCol("Ann", kMonday);
  Printer->Prepare();
  const TColor Fill = Printer->ApptAttr()->Color();
  const auto Boxes = BoxesOf(*Printer->GetPage(0), Fill);
  ASSERT_EQ(Boxes.size(), 2u);
  // 15 of 30 minutes is 117.5 of a row's 235 pixels.
  EXPECT_EQ(Boxes[0].Whole, OnPage(200, 100 + 18 * 235 + 118, 3000, 100 + 19 * 235 + 118));
  EXPECT_EQ(Boxes[1].Whole, OnPage(200, 100 + 16 * 235, 1600, 100 + 18 * 235));
  EXPECT_EQ(Printer->DrawnBoxes(), 2);
  EXPECT_EQ(Printer->DrawnHidden(), 2);
  bool Marker = false;
  for (const TMetaRecord* R : RecordsOf(*Printer->GetPage(0), mrText)) Marker |= R->Text == "+2";
  EXPECT_TRUE(Marker);
}

}  // namespace
}  // namespace kirva::test
