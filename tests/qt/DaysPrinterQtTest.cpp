// A week of appointments prepared by the day printer on the Qt backend's PDF printer: the
// pages saved as EMF files and rendered by LibreOffice (the grid and an appointment where
// they must be), and the document printed as PDF pages of the printer's paper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QImage>

#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "PdfUtil.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

bool HaveProgram(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

bool Near(QRgb P, TColor C, int Tolerance = 40) {
  return std::abs(qRed(P) - GetRValue(C)) <= Tolerance &&
         std::abs(qGreen(P) - GetGValue(C)) <= Tolerance &&
         std::abs(qBlue(P) - GetBValue(C)) <= Tolerance;
}

class DaysPrinterQtTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    const std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Dir = test::TestDir("days_printer_" + Name);
    Pdf = Dir + "/week.pdf";
    Device = QtPrinters().AddPdfPrinter("PDF " + Name, Pdf);
    Target = std::make_unique<TPrinter>(Device);
    Previous = SetPrinter(Target.get());
    // A week of one resource: an appointment a day, 09:00 to 12:00, red on Monday.
    Server.OnNeedAppts = [this](TObject*, TKIRVASched* S) {
      const int Day = static_cast<int>(Trunc(S->SchedDate()) - Monday);
      TKIRVAAppt* A = Server.dbNewAppt("A" + std::to_string(Day));
      A->SetStartEnd(S->SchedDate(), EncodeTime(9, 0, 0, 0), S->SchedDate(),
                     EncodeTime(12, 0, 0, 0));
      A->SetDescription("Review " + std::to_string(Day));
      A->SetColor(Day == 0 ? clRed : clAqua);
      A->AddSchedule(S->SchedName());
    };
    Printer = std::make_unique<TKIRVADaysPrinter>();
    Printer->SetMeasure(pmPixels);
    Printer->SetServer(&Server);
    TKIRVADays Days;
    Printer->SetProperties(&Days);
    Printer->SetGranularity(60);
    Printer->SetMinRowHeight(1);
    Printer->SetColor(clWhite);
    Printer->SetGridLineColor(clBlack);
    TKIRVADaysHdrAttr Hdr(nullptr);
    Hdr.SetColor(clSilver);
    Printer->SetHdrAttr(&Hdr);
    Printer->PageLayout()->SetColsPerPage(4);  // two blocks of columns: two pages
    for (int D = 0; D < 7; ++D) Printer->Cols()->Add()->SetSchedule("Room", Monday + D);
  }
  void TearDown() override {
    Printer.reset();
    SetPrinter(Previous);
  }

  const TDateTime Monday = EncodeDate(2025, 6, 2);
  std::string Dir, Pdf;
  TQtPrinterDevice* Device = nullptr;
  std::unique_ptr<TPrinter> Target;
  TPrinter* Previous = nullptr;
  TKIRVAServer Server;
  std::unique_ptr<TKIRVADaysPrinter> Printer;
};

TEST_F(DaysPrinterQtTest, SavedPagesRenderWithTheGridAndTheAppointments) {
  if (!HaveProgram("soffice") || !HaveProgram("convert")) {
    if (test::RequireExternal()) FAIL() << "LibreOffice (soffice) and ImageMagick are required";
    GTEST_SKIP() << "LibreOffice (soffice) or ImageMagick (convert) is not installed";
  }
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 2);
  Printer->SaveDocToFiles(Dir + "/week");

  // Where Monday's appointment and an empty cell lie on the sheet, in printer pixels.
  const TKIRVADaysPageInfo& P = *Printer->GetPageInfo(1);
  TRect Box = Printer->GetApptRect(0, Printer->Cols()->Items(0)->Schedule()->GetAppt(0), P);
  OffsetRect(Box, Printer->GetBodyLeft(), Printer->GetBodyTop());
  TRect Empty = Printer->CellRect(1, 20, P);
  OffsetRect(Empty, Printer->GetBodyLeft(), Printer->GetBodyTop());
  const double SheetWidth = Target->GetDeviceCaps(PHYSICALWIDTH);

  const std::string Cmd = "cd '" + Dir + "' && HOME='" + Dir +
                          "' soffice --headless --convert-to png --outdir '" + Dir +
                          "' week_1.emf >soffice.log 2>&1";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << "conversion failed, see " << Dir;
  QImage Img(QString::fromStdString(Dir + "/week_1.png"));
  ASSERT_FALSE(Img.isNull());
  // The red box, found on the rendering, has the appointment's size.
  int L = Img.width(), T = Img.height(), R = -1, B = -1;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X)
      if (Near(Img.pixel(X, Y), clRed, 30)) {
        L = std::min(L, X);
        T = std::min(T, Y);
        R = std::max(R, X + 1);
        B = std::max(B, Y + 1);
      }
  ASSERT_GT(R, L) << "no appointment on the rendering";
  // Its frame, bar and text are not red: the red part is somewhat smaller than the box.
  const double S = Img.width() / SheetWidth;
  EXPECT_NEAR(R - L, Box.Width() * S, Box.Width() * S * 0.2);
  EXPECT_NEAR(B - T, Box.Height() * S, Box.Height() * S * 0.2);
  // The sheet's position of everything else follows from the box's centre.
  const double OX = (L + R) / 2.0 - (Box.Left + Box.Right) / 2.0 * S;
  const double OY = (T + B) / 2.0 - (Box.Top + Box.Bottom) / 2.0 * S;
  const auto At = [&](const TRect& Rc) {
    return Img.pixel(static_cast<int>(OX + (Rc.Left + Rc.Right) / 2 * S),
                     static_cast<int>(OY + (Rc.Top + Rc.Bottom) / 2 * S));
  };
  EXPECT_TRUE(Near(At(Empty), clWhite)) << std::hex << At(Empty);
  // Tuesday's appointment in the next column, at the same rows.
  TRect Next = Box;
  OffsetRect(Next, P.ColWidth, 0);
  EXPECT_TRUE(Near(At(Next), clAqua)) << std::hex << At(Next);
}

// Drawn through Qt, a printed box shows, pixel for pixel, what the box drawn into a bitmap
// of its own and copied to the page showed.
TEST_F(DaysPrinterQtTest, PrintedBoxesShowThePixelsOfPicturesOfTheirOwn) {
  Printer->Prepare();
  int Compared = 0;
  for (int PageNum = 1; PageNum <= Printer->PageInfoCount(); ++PageNum) {
    const TKIRVADaysPageInfo& P = *Printer->GetPageInfo(PageNum);
    const TMetafile& Page = *Printer->GetPage(PageNum - 1);
    for (int Col = P.StartCol; Col <= P.EndCol; ++Col) {
      TKIRVAAppt* A = Printer->Cols()->Items(Col)->Schedule()->GetAppt(0);
      int SR = 0, ER = 0;
      Printer->CalcStartEndRows(A, Printer->Cols()->Items(Col)->SchedDate(), SR, ER);
      const TRect R = Printer->GetApptRect(Col, A, P);
      TBitmap Own(R.Width(), R.Height());
      Own.Canvas()->Font()->SetPixelsPerInch(Target->GetDeviceCaps(LOGPIXELSX));
      Printer->DrawApptDetail(Own.Canvas(), TRect{0, 0, R.Width(), R.Height()}, A, Col, SR, ER);
      TRect OnSheet = R;
      OffsetRect(OnSheet, Printer->GetBodyLeft(), Printer->GetBodyTop());
      TBitmap Printed(R.Width(), R.Height());
      Page.PlayOnDevice(Printed.Surface().Device(), TPoint{-OnSheet.Left, -OnSheet.Top});
      if (auto* D = dynamic_cast<TQtPainterDevice*>(&Printed.Surface().Device())) D->Flush();
      if (auto* D = dynamic_cast<TQtPainterDevice*>(&Own.Surface().Device())) D->Flush();
      const TPixelImage X = Printed.ReadPixels(), Y = Own.ReadPixels();
      ASSERT_EQ(X.Width, Y.Width);
      int Differ = 0;
      for (int I = 0; I < X.Width * X.Height; ++I)
        if (X.Pixels[static_cast<std::size_t>(I)] != Y.Pixels[static_cast<std::size_t>(I)]) ++Differ;
      EXPECT_EQ(Differ, 0) << A->ID() << " on page " << PageNum;
      ++Compared;
    }
  }
  EXPECT_EQ(Compared, 7);
}

TEST_F(DaysPrinterQtTest, DocumentPrintsAsPdfPagesOfThePrintersPaper) {
  Printer->SetTitle("KIRVA week");
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 2);
  Printer->Print();
  const auto Pages = test::ReadPdfPages(Pdf);
  ASSERT_EQ(Pages.size(), 2u);
  const double Dpi = Target->GetDeviceCaps(LOGPIXELSX);
  for (const auto& Page : Pages) {
    EXPECT_NEAR(Page.Width, Target->GetDeviceCaps(PHYSICALWIDTH) * 72.0 / Dpi, 1.0);
    EXPECT_NEAR(Page.Height, Target->GetDeviceCaps(PHYSICALHEIGHT) * 72.0 / Dpi, 1.0);
  }
  if (!HaveProgram("pdftotext")) return;
  const std::string Text = Dir + "/week.txt";
  ASSERT_EQ(std::system(("pdftotext '" + Pdf + "' '" + Text + "'").c_str()), 0);
  std::ifstream In(Text);
  const std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The column titles reached the paper: Monday's on the first page, Sunday's on the second.
  EXPECT_NE(All.find("Room"), std::string::npos) << All;
  EXPECT_NE(All.find("\f"), std::string::npos);
  // So did the appointments' own text: boxes are drawing on the page, not pictures of it.
  for (int Day = 0; Day < 7; ++Day)
    EXPECT_NE(All.find("Review " + std::to_string(Day)), std::string::npos) << All;
}

}  // namespace
}  // namespace kirva
