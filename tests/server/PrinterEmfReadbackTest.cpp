// A saved document read back by an independent EMF reader (emf2svg-conv): every record is
// understood, the page comes out at the sheet's physical size, and text drawn in points
// comes out at the printer's resolution.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Printers.h"
#include "KRVAServer/KRVAPrinter.h"
#include "PrinterTestUtil.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

// Draws a two-page document through the universal printer's handlers, saves each page as an EMF
// file and has emf2svg-conv turn it into SVG. The test then compares the EMF header, the
// converter's log and the SVG text elements with the layout it asked for. The fixture installs the
// headless printer and a scratch directory. If the converter can't be found the test is skipped,
// unless KIRVA_REQUIRE_EXTERNAL is exactly "1", which turns the skip into a failure.
bool RequireExternal() {
  const char* V = std::getenv("KIRVA_REQUIRE_EXTERNAL");
  return V && std::string(V) == "1";
}

bool HaveProgram(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Assembles a little-endian value from its highest byte down, whatever the host's byte order:
// bytes 08 52 00 00 give 0x5208 = 21000. The cast to uint8_t keeps a byte of 0x80 or more from
// sign-extending. The caller must make sure that B holds Offset + 4 bytes.
std::int32_t I32(const std::string& B, std::size_t Offset) {
  std::uint32_t V = 0;
  for (int I = 3; I >= 0; --I) V = (V << 8) | static_cast<std::uint8_t>(B[Offset + I]);
  return static_cast<std::int32_t>(V);
}

std::string WithoutColours(const std::string& S) {
  return std::regex_replace(S, std::regex("\x1b\\[[0-9;]*m"), "");
}

// The space in front of the name makes it match whole, so "x" can't match the tail of a longer
// attribute name. A missing attribute, or a number followed by a unit, gives -1, which fails every
// check in the test.
double Attribute(const std::string& Element, const std::string& Name) {
  std::smatch M;
  if (!std::regex_search(Element, M, std::regex(" " + Name + "=\"([-0-9.]+)\""))) return -1;
  return std::stod(M[1].str());
}

// The opening tag of the first <text> element whose content is Text.
std::string TextElement(const std::string& Svg, const std::string& Text) {
  const std::string Needle = "<![CDATA[" + Text + "]]>";
  const std::size_t At = Svg.find(Needle);
  if (At == std::string::npos) return "";
  // Searching backwards from the content finds the nearest opening tag, so the attributes returned
  // belong to this text and not to an earlier element.
  const std::size_t Open = Svg.rfind("<text", At);
  return Open == std::string::npos ? "" : Svg.substr(Open, At - Open);
}

class PrinterEmfReadbackTest : public ::testing::Test {
protected:
  void SetUp() override {
    PrinterCaps.Use(THeadlessPrinter::DefaultCaps());  // A4 at 600 dpi
    std::string T = (fs::temp_directory_path() / "kirva-prn-emf-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in T's own buffer, so Dir can be set only after the call.
    ASSERT_NE(mkdtemp(T.data()), nullptr);
    Dir = T;
  }
  void TearDown() override { fs::remove_all(Dir); }

  TTestPrinterCaps PrinterCaps;
  fs::path Dir;
};

TEST_F(PrinterEmfReadbackTest, TwoPageDocumentReadsBackAtThePhysicalSize) {
  const std::string Program = "emf2svg-conv";
  if (!HaveProgram(Program)) {
    if (RequireExternal()) FAIL() << "required program '" << Program << "' is not installed";
    GTEST_SKIP() << "'" << Program << "' is not installed";
  }

  TKIRVAUniversalPrinter P;
  P.PageLayout()->SetHeaderHeight(50);  // half an inch: 300 pixels
  P.PageLayout()->SetFooterHeight(25);
  P.OnDrawBody = [](TObject*, TCanvas* C, const TRect& R, int PageNum) {
    C->Brush()->SetColor(0xC0C0C0);
    C->FillRect(Rect(0, 0, R.Right, 600));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetSize(24);  // 200 pixels at 600 dpi
    C->TextOut(100, 100, "Body " + std::to_string(PageNum));
    C->MoveTo(0, 0);
    C->LineTo(R.Right, R.Bottom);
  };
  P.OnDrawHeader = [&](TObject*, TCanvas* C, const TRect& R, int PageNum) {
    C->Font()->SetSize(12);  // 100 pixels
    C->TextOut(R.Left, R.Top,
               "Page " + std::to_string(PageNum) + " of " + std::to_string(P.GetPageCount()));
  };
  P.OnDrawFooter = [](TObject*, TCanvas* C, const TRect& R, int) {
    C->Font()->SetSize(9);  // 75 pixels
    C->TextOut(R.Left, R.Top, "KIRVA");
  };
  P.NewDoc();
  P.NewPage();
  P.NewPage();
  P.FinishDoc();
  const std::string Stem = (Dir / "week").string();
  P.SaveDocToFiles(Stem);

  for (int Page = 1; Page <= 2; ++Page) {
    SCOPED_TRACE("page " + std::to_string(Page));
    const fs::path Emf = Stem + "_" + std::to_string(Page) + ".emf";
    const fs::path Svg = Dir / ("week_" + std::to_string(Page) + ".svg");
    const fs::path Log = Dir / ("week_" + std::to_string(Page) + ".log");
    ASSERT_TRUE(fs::is_regular_file(Emf));

    // The header's frame (0.01 mm) is the A4 sheet: 210 x 297 mm.
    const std::string Bytes = ReadFile(Emf);
    ASSERT_GE(Bytes.size(), 88u);
    EXPECT_NEAR(I32(Bytes, 32), 21000, 5);
    EXPECT_NEAR(I32(Bytes, 36), 29700, 5);

    // Standard error is redirected after standard output, so both end up in the log that is
    // searched below.
    const std::string Command = Program + " -v -i '" + Emf.string() + "' -o '" + Svg.string() +
                                "' > '" + Log.string() + "' 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0) << ReadFile(Log);
    // Colour codes go first, since one inside a word would hide it from the searches.
    const std::string Report = WithoutColours(ReadFile(Log));
    EXPECT_EQ(Report.find("UNSUPPORTED"), std::string::npos) << Report;
    EXPECT_EQ(Report.find("IGNORED"), std::string::npos) << Report;

    const std::string Image = ReadFile(Svg);
    std::smatch Root;
    ASSERT_TRUE(std::regex_search(Image, Root, std::regex("<svg[^>]*>")));
    // 4961 x 7016 pixels at 600 dpi (the reader counts the inclusive frame).
    EXPECT_NEAR(Attribute(Root.str(), "width"), 4961, 2);
    EXPECT_NEAR(Attribute(Root.str(), "height"), 7016, 2);

    // Page 1 must already say "of 2", so the header can be drawn only once the page count is
    // final.
    const std::string Header = TextElement(Image, "Page " + std::to_string(Page) + " of 2");
    ASSERT_FALSE(Header.empty()) << Image.substr(0, 2000);
    // A point is 1/72 inch: 12 * 600 / 72 = 100 pixels, and the body's 24 points give 200.
    EXPECT_NEAR(Attribute(Header, "font-size"), 100, 1);
    const std::string Body = TextElement(Image, "Body " + std::to_string(Page));
    ASSERT_FALSE(Body.empty());
    EXPECT_NEAR(Attribute(Body, "font-size"), 200, 1);
    // The body text sits below the 300-pixel header band: (100, 100) from the body's corner.
    EXPECT_NEAR(Attribute(Body, "x"), 100, 1);
    // SVG places text by its baseline, which lies below the top of the letters, so y has only a
    // lower bound.
    EXPECT_GT(Attribute(Body, "y"), 301 + 100);
    EXPECT_FALSE(TextElement(Image, "KIRVA").empty());
  }
}

}  // namespace
}  // namespace kirva
