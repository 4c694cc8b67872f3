// The universal printer as an application uses it: its handlers draw a body, a header
// "Page N of M" and a footer on three pages; the document is saved and printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "KRVAServer/KRVAPrinter.h"
#include "PrinterTestUtil.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

// The application's side: what a form with a universal printer and three handlers does.
class TWeekReport {
public:
  TWeekReport() {
    Printer.SetTitle("Week report");
    Printer.PageLayout()->SetHeaderHeight(40);
    Printer.PageLayout()->SetFooterHeight(30);
    Printer.OnDrawBody = [this](TObject*, TCanvas* C, const TRect& R, int PageNum) {
      C->Pen()->SetColor(0x808080);
      C->Rectangle(R);
      C->TextOut(R.Left + 50, R.Top + 50, "Day " + std::to_string(PageNum));
    };
    Printer.OnDrawHeader = [this](TObject*, TCanvas* C, const TRect& R, int PageNum) {
      C->TextOut(R.Left, R.Top,
                 "Page " + std::to_string(PageNum) + " of " +
                     std::to_string(Printer.GetPageCount()));
    };
    Printer.OnDrawFooter = [this](TObject*, TCanvas* C, const TRect& R, int) {
      C->TextOut(R.Left, R.Top, "Printed " + FormatDateTime("yyyy-mm-dd", Printer.GetDocDateTime()));
    };
  }
  void Make(int Pages) {
    Printer.NewDoc();
    for (int I = 0; I < Pages; ++I) Printer.NewPage();
    Printer.FinishDoc();
  }
  TKIRVAUniversalPrinter Printer;
};

std::vector<std::string> Texts(const TMetafile& M) {
  std::vector<std::string> Result;
  for (const auto& R : M.Records())
    if (R.Kind == mrText) Result.push_back(R.Text);
  return Result;
}

class PrinterUniversalTest : public ::testing::Test {
protected:
  void SetUp() override { PrinterCaps.Use(THeadlessPrinter::DefaultCaps()); }
  TTestPrinterCaps PrinterCaps;
};

TEST_F(PrinterUniversalTest, ThreePageReportIsSavedAndPrinted) {
  TWeekReport Report;
  Report.Make(3);
  const std::string Date = FormatDateTime("yyyy-mm-dd", Report.Printer.GetDocDateTime());
  ASSERT_EQ(Report.Printer.GetPageCount(), 3);
  for (int I = 0; I < 3; ++I) {
    const std::string N = std::to_string(I + 1);
    EXPECT_EQ(Texts(*Report.Printer.GetPage(I)),
              (std::vector<std::string>{"Day " + N, "Page " + N + " of 3", "Printed " + Date}));
  }

  const fs::path Dir = fs::temp_directory_path() / "kirva-prn-universal";
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  Report.Printer.SaveDocToFiles((Dir / "report").string());
  for (int I = 1; I <= 3; ++I)
    EXPECT_GT(fs::file_size(Dir / ("report_" + std::to_string(I) + ".emf")), 100u) << I;
  fs::remove_all(Dir);

  Report.Printer.Print();
  const THeadlessPrintJob* Job = HeadlessPrinter().LastJob();
  ASSERT_NE(Job, nullptr);
  EXPECT_EQ(Job->Title, "Week report");
  EXPECT_TRUE(Job->Ended);
  ASSERT_EQ(Job->SheetCount(), 3);
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(Texts(Job->Sheet(I)), Texts(*Report.Printer.GetPage(I))) << I;
  // A sheet shows the page where it was recorded: the body frame starts below the
  // header band (40 hundredths = 240 pixels, plus one).
  bool FoundFrame = false;
  for (const auto& R : Job->Sheet(0).Records())
    if (R.Kind == mrRectangle) {
      EXPECT_EQ(R.Rect.Top, 241);
      FoundFrame = true;
    }
  EXPECT_TRUE(FoundFrame);
}

}  // namespace
}  // namespace kirva
