// The printer component printing through Qt's QPrinter to a PDF file: one PDF page per
// document page, on the printer's paper, and the same document saved as EMF pages.
#include <gtest/gtest.h>

// qt_tests links the Qt backend and the framework; this test also needs the server package
// (the printer component). Until the suite's build links KIRVAServer_R50 into qt_tests and
// defines KIRVA_QT_TESTS_WITH_SERVER, it reports itself skipped instead of breaking the link.
#ifdef KIRVA_QT_TESTS_WITH_SERVER

#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Framework/Graphics.h"
#include "Framework/Printers.h"
#include "KRVAServer/KRVAPrinter.h"
#include "PdfUtil.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

class PrinterPdfTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override { test::App(); }
};

TEST_P(PrinterPdfTest, DocumentPrintsAsPdfPagesOfThePrintersPaper) {
  const int Pages = GetParam();
  const std::string Name = "printer_pdf_" + std::to_string(Pages);
  const std::string Dir = test::TestDir(Name);
  const std::string File = Dir + "/" + Name + ".pdf";
  TQtPrinterDevice* Device = QtPrinters().AddPdfPrinter("PDF " + Name, File);
  TPrinter Target(Device);
  TPrinter* Previous = SetPrinter(&Target);
  struct TRestore {
    TPrinter* P;
    ~TRestore() { SetPrinter(P); }
  } Restore{Previous};

  TKIRVAUniversalPrinter P;
  P.SetTitle("Week " + std::to_string(Pages));
  P.PageLayout()->SetHeaderHeight(40);
  P.PageLayout()->SetFooterHeight(30);
  P.OnDrawBody = [](TObject*, TCanvas* C, const TRect& R, int PageNum) {
    C->Brush()->SetColor(clNavy);
    C->FillRect(Rect(0, 0, R.Right / 4, R.Bottom / 8));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName("DejaVu Sans");
    C->Font()->SetSize(14);
    C->TextOut(100, R.Bottom / 8 + 100, "Day " + std::to_string(PageNum));
  };
  P.OnDrawHeader = [&](TObject*, TCanvas* C, const TRect& R, int PageNum) {
    C->Font()->SetName("DejaVu Sans");
    C->Font()->SetSize(10);
    C->TextOut(R.Left, R.Top,
               "Page " + std::to_string(PageNum) + " of " + std::to_string(P.GetPageCount()));
  };
  P.OnDrawFooter = [](TObject*, TCanvas* C, const TRect& R, int) {
    C->Pen()->SetColor(clBlack);
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Right, R.Top);
  };
  P.NewDoc();
  for (int I = 0; I < Pages; ++I) P.NewPage();
  P.FinishDoc();
  P.SaveDocToFiles(Dir + "/week");
  for (int I = 1; I <= Pages; ++I)
    EXPECT_TRUE(fs::is_regular_file(Dir + "/week_" + std::to_string(I) + ".emf")) << I;
  P.Print();

  EXPECT_FALSE(Target.Printing());
  const auto PdfPages = test::ReadPdfPages(File);
  ASSERT_EQ(static_cast<int>(PdfPages.size()), Pages);
  const double Dpi = Target.GetDeviceCaps(LOGPIXELSX);
  for (const auto& Page : PdfPages) {
    EXPECT_NEAR(Page.Width, Target.GetDeviceCaps(PHYSICALWIDTH) * 72.0 / Dpi, 1.0);
    EXPECT_NEAR(Page.Height, Target.GetDeviceCaps(PHYSICALHEIGHT) * 72.0 / Dpi, 1.0);
  }
  EXPECT_EQ(Device->Job().Printer().docName().toStdString(), "Week " + std::to_string(Pages));

  // The headers reached the paper, in page order, when a PDF text reader is at hand.
  if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
    const std::string Text = Dir + "/" + Name + ".txt";
    ASSERT_EQ(std::system(("pdftotext '" + File + "' '" + Text + "'").c_str()), 0);
    std::ifstream In(Text);
    const std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::size_t At = 0;
    for (int I = 1; I <= Pages; ++I) {
      const std::string Header = "Page " + std::to_string(I) + " of " + std::to_string(Pages);
      At = All.find(Header, At);
      EXPECT_NE(At, std::string::npos) << Header << " in\n" << All;
      if (At == std::string::npos) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreePages, PrinterPdfTest, ::testing::Values(2, 3));

}  // namespace
}  // namespace kirva

#else

#include <gtest/gtest.h>

TEST(PrinterPdfTest, DocumentPrintsAsPdfPagesOfThePrintersPaper) {
  GTEST_SKIP() << "qt_tests is built without KIRVAServer_R50 (KIRVA_QT_TESTS_WITH_SERVER unset)";
}

#endif
