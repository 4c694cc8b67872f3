/*
 * Prints through TPrinter on PDF printers registered with QtPrinters, and checks the files that
 * come out as well as the measurements given beforehand. A test gets its device from the fixture,
 * wraps it in a TPrinter, and either prints metafile pages made for that device or draws on the
 * printer's canvas. Page sizes are in 600 dpi pixels, so expected values are converted to points
 * or to PNG pixels.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>

#include <fstream>
#include <sstream>

#include "Framework/Printers.h"
#include "PdfUtil.h"
#include "PrintDoc.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

// Binary mode keeps the PDF's bytes as they are. A file that cannot be opened gives an empty
// string.
std::string Slurp(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class QtPrintersTest : public ::testing::Test {
protected:
  void SetUp() override { test::App(); }
  // Registers a printer and remembers its path in File for later checks. Names must be unique, as
  // adding the same one twice throws.
  TQtPrinterDevice* Pdf(const std::string& Name) {
    File = test::TestDir(Name) + "/" + Name + ".pdf";
    return QtPrinters().AddPdfPrinter("PDF " + Name, File);
  }
  std::string File;
};

TEST_F(QtPrintersTest, PdfPrinterIsListedWithItsCapabilities) {
  TQtPrinterDevice* D = Pdf("caps");
  const auto All = QtPrinters().Printers();
  EXPECT_NE(std::find(All.begin(), All.end(), D), All.end());
  TPrinter P(D);
  EXPECT_EQ(P.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(P.GetDeviceCaps(LOGPIXELSY), 600);
  EXPECT_GT(P.GetDeviceCaps(PHYSICALWIDTH), P.PageWidth());
  // The paper is the printable width plus an equal margin on both sides.
  EXPECT_EQ(P.GetDeviceCaps(PHYSICALWIDTH),
            P.PageWidth() + 2 * P.GetDeviceCaps(PHYSICALOFFSETX));
  EXPECT_EQ(P.Canvas()->Font()->PixelsPerInch(), 600);
  // Fonts are measured at the printer's resolution: 12 points are 100 pixels at 600 dpi.
  P.Canvas()->Font()->SetName("DejaVu Sans");
  P.Canvas()->Font()->SetSize(12);
  // 12 * 600 / 72 is 100; the minus sign marks a character height as opposed to a cell height.
  EXPECT_EQ(P.Canvas()->Font()->Height(), -100);
  EXPECT_GT(P.Canvas()->TextHeight("Ay"), 100);
  EXPECT_LT(P.Canvas()->TextHeight("Ay"), 130);
  EXPECT_THROW(QtPrinters().AddPdfPrinter("PDF caps", File), Exception);
}

TEST_F(QtPrintersTest, ThreeMetafilePagesBecomeThreePdfPagesWithLosslessBitmaps) {
  TQtPrinterDevice* D = Pdf("three");
  TPrinter P(D);
  P.SetTitle("Three pages");
  const auto Pages = test::MakeThreePages(*D);
  // The pages were made for this device, so they match its page pixel for pixel.
  ASSERT_EQ(Pages[0]->Width(), P.PageWidth());
  test::PrintPages(P, Pages);
  EXPECT_FALSE(P.Printing());
  const auto PdfPages = test::ReadPdfPages(File);
  ASSERT_EQ(PdfPages.size(), 3u);
  // The paper in points is the device's physical size at 600 dpi.
  EXPECT_NEAR(PdfPages[0].Width, P.GetDeviceCaps(PHYSICALWIDTH) * 72.0 / 600, 1.0);
  EXPECT_NEAR(PdfPages[2].Height, P.GetDeviceCaps(PHYSICALHEIGHT) * 72.0 / 600, 1.0);
  const std::string Data = Slurp(File);
  // Finding an image first gives the next check its meaning: a file without pictures would have no
  // JPEG filter either.
  EXPECT_NE(Data.find("/Subtype /Image"), std::string::npos);
  EXPECT_EQ(Data.find("DCTDecode"), std::string::npos);  // no JPEG
  EXPECT_EQ(D->Job().Printer().docName().toStdString(), "Three pages");
}

TEST_F(QtPrintersTest, AbortedJobLeavesNoFile) {
  TQtPrinterDevice* D = Pdf("abort");
  TPrinter P(D);
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "never printed");
  P.NewPage();
  P.Abort();
  EXPECT_TRUE(P.Aborted());
  EXPECT_FALSE(P.Printing());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(File)));
}

TEST_F(QtPrintersTest, RenderingAPageToPng) {
  TQtPrinterDevice* D = Pdf("png");
  const auto Pages = test::MakeThreePages(*D);
  const std::string Png = test::TestDir("png") + "/page1.png";
  // At a scale of 0.1 the 600 dpi page has 60 pixels to the inch.
  ASSERT_TRUE(RenderMetafileToPng(*Pages[0], Png, 0.1));
  QImage Img(QString::fromStdString(Png));
  ASSERT_FALSE(Img.isNull());
  EXPECT_EQ(Img.width(), qRound(Pages[0]->Width() * 0.1));
  // The navy block from (0.5 in, 0.5 in), a tenth of the size.
  EXPECT_EQ(ColorFromPixel(Img.pixel(33, 33)), clNavy);
  EXPECT_EQ(ColorFromPixel(Img.pixel(20, 20)), clWhite);
  // The chequer starts at (0.5 in, 2 in) with colour A.
  EXPECT_EQ(ColorFromPixel(Img.pixel(31, 121)), test::ChequerA);
  EXPECT_EQ(ColorFromPixel(Img.pixel(37, 121)), test::ChequerB);
  // A path that cannot be written is reported by the result, not by an exception.
  EXPECT_FALSE(RenderMetafileToPng(*Pages[0], "/nonexistent-dir/x.png", 0.1));
}

}  // namespace
}  // namespace kirva
