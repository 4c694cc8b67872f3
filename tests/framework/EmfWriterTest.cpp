// The EMF files the metafiles save: their structure read back byte by byte, and the same
// page read by two independent readers (LibreOffice, emf2svg).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Framework/EmfWriter.h"
#include "Framework/Headless/HeadlessGraphics.h"
#include "Framework/Metafile.h"

using namespace kirva;
namespace fs = std::filesystem;

namespace {

struct TEmfRecord {
  std::uint32_t Type;
  std::uint32_t Size;
  std::size_t Offset;
};

std::uint32_t U32(const std::vector<std::uint8_t>& B, std::size_t At) {
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<std::uint32_t>(B[At + 3]) << 24);
}
std::int32_t I32(const std::vector<std::uint8_t>& B, std::size_t At) {
  return static_cast<std::int32_t>(U32(B, At));
}

std::vector<TEmfRecord> ParseRecords(const std::vector<std::uint8_t>& B) {
  std::vector<TEmfRecord> R;
  std::size_t At = 0;
  while (At + 8 <= B.size()) {
    TEmfRecord Rec{U32(B, At), U32(B, At + 4), At};
    EXPECT_GE(Rec.Size, 8u);
    EXPECT_EQ(Rec.Size % 4, 0u) << "record " << Rec.Type << " at " << At;
    if (Rec.Size < 8 || At + Rec.Size > B.size()) {
      ADD_FAILURE() << "record runs past the end at " << At;
      break;
    }
    R.push_back(Rec);
    At += Rec.Size;
  }
  EXPECT_EQ(At, B.size());
  return R;
}

// A page at 600 dpi of 1200 x 900 printer pixels (2 x 1.5 inches): small enough for
// LibreOffice to keep its size.
constexpr int PageW = 1200, PageH = 900, Dpi = 600;

TDeviceCaps PrinterCaps() {
  TDeviceCaps C;
  C.LogPixelsX = C.LogPixelsY = Dpi;
  C.HorzRes = C.PhysicalWidth = PageW;
  C.VertRes = C.PhysicalHeight = PageH;
  return C;
}

// Lines, filled rectangles, a dotted and a wide pen, text in two fonts, clipped text and a
// stretched bitmap.
void DrawTestPage(TCanvas& C) {
  C.Brush()->SetColor(clWhite);
  C.FillRect(Rect(0, 0, PageW, PageH));
  // A red box with a black frame.
  C.Pen()->SetColor(clBlack);
  C.Brush()->SetColor(clRed);
  C.Rectangle(100, 100, 500, 400);
  // A wide blue line.
  C.Pen()->SetColor(clBlue);
  C.Pen()->SetWidth(30);
  C.MoveTo(100, 600);
  C.LineTo(1100, 600);
  // A dotted one-pixel line.
  C.Pen()->SetWidth(1);
  C.Pen()->SetStyle(psDot);
  C.Pen()->SetColor(clBlack);
  C.MoveTo(100, 650);
  C.LineTo(1100, 650);
  C.Pen()->SetStyle(psSolid);
  // Text in two fonts, transparent.
  C.Brush()->SetStyle(bsClear);
  C.Font()->SetPixelsPerInch(Dpi);
  C.Font()->SetName("DejaVu Sans");
  C.Font()->SetSize(14);
  C.Font()->SetColor(clBlack);
  C.TextOut(600, 100, "HHHH");
  C.Font()->SetName("DejaVu Serif");
  C.Font()->SetStyle({fsBold});
  C.Font()->SetColor(clGreen);
  C.TextOut(600, 250, "MMMM");
  C.Font()->SetStyle({});
  // Clipped, opaque text: its background is a yellow fill, cut at x = 800.
  C.Brush()->SetColor(clYellow);
  C.Font()->SetColor(clBlack);
  C.TextRect(Rect(600, 420, 800, 540), 600, 420, "HHHHHHHHHH");
  // A bitmap of red and blue halves, stretched.
  TBitmap Bmp(4, 2);
  Bmp.Canvas()->Brush()->SetColor(clRed);
  Bmp.Canvas()->FillRect(Rect(0, 0, 2, 2));
  Bmp.Canvas()->Brush()->SetColor(clBlue);
  Bmp.Canvas()->FillRect(Rect(2, 0, 4, 2));
  C.StretchDraw(Rect(100, 700, 500, 850), &Bmp);
  // A green triangle with a dotted outline, clipped on the right.
  C.Brush()->SetColor(clGreen);
  C.Pen()->SetStyle(psDot);
  C.SaveState();
  C.IntersectClipRect(Rect(600, 700, 1000, 850));
  C.Polygon({{600, 700}, {1100, 700}, {600, 850}});
  C.RestoreState();
  C.Pen()->SetStyle(psSolid);
}

struct TPage {
  THeadlessMetrics Printer{PrinterCaps()};
  TMetafile Meta;
  TPage() {
    TMetafileCanvas C(&Meta, &Printer);
    DrawTestPage(C);
  }
};

bool RequireExternal() {
  const char* V = std::getenv("KIRVA_REQUIRE_EXTERNAL");
  return V && std::string(V) == "1";
}

bool HaveProgram(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_PROGRAM(Name)                                                             \
  do {                                                                                    \
    if (!HaveProgram(Name)) {                                                             \
      if (RequireExternal()) FAIL() << "required program '" << Name << "' is not installed"; \
      GTEST_SKIP() << "'" << Name << "' is not installed";                                \
    }                                                                                     \
  } while (0)

fs::path MakeTempDir() {
  std::string T = (fs::temp_directory_path() / "kirva-emf-XXXXXX").string();
  char* D = mkdtemp(T.data());
  if (!D) throw std::runtime_error("mkdtemp failed");
  return fs::path(D);
}

struct TPpm {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> RGB;
  TColor At(int X, int Y) const {
    const std::size_t I = (static_cast<std::size_t>(Y) * Width + X) * 3;
    return RGB[I] | (RGB[I + 1] << 8) | (RGB[I + 2] << 16);
  }
};

// Binary PPM (P6, maxval 255) as ImageMagick writes it.
bool ReadPpm(const fs::path& File, TPpm& Out) {
  std::ifstream In(File, std::ios::binary);
  std::string Magic;
  int Max = 0;
  In >> Magic >> Out.Width >> Out.Height >> Max;
  if (!In || Magic != "P6" || Max != 255) return false;
  In.get();
  Out.RGB.resize(static_cast<std::size_t>(Out.Width) * Out.Height * 3);
  In.read(reinterpret_cast<char*>(Out.RGB.data()), static_cast<std::streamsize>(Out.RGB.size()));
  return static_cast<bool>(In);
}

bool Near(TColor A, TColor B, int Tolerance = 60) {
  return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
         std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
         std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

}  // namespace

TEST(EmfWriter, HeaderSizesThePageAtItsPhysicalSize) {
  TPage P;
  const auto B = P.Meta.SaveToBytes();
  const auto R = ParseRecords(B);
  ASSERT_FALSE(R.empty());
  EXPECT_EQ(R.front().Type, emr::HEADER);
  EXPECT_EQ(R.back().Type, emr::EOF_);
  EXPECT_EQ(U32(B, 40), 0x464D4520u);  // " EMF"
  EXPECT_EQ(U32(B, 48), B.size());
  EXPECT_EQ(U32(B, 52), R.size());
  // Frame in 0.01 mm: round(1200 * 2540 / 600) - 1 and round(900 * 2540 / 600) - 1.
  EXPECT_EQ(I32(B, 24), 0);
  EXPECT_EQ(I32(B, 28), 0);
  EXPECT_EQ(I32(B, 32), 5079);
  EXPECT_EQ(I32(B, 36), 3809);
  // szlDevice and szlMillimeters.
  EXPECT_EQ(I32(B, 72), PageW);
  EXPECT_EQ(I32(B, 76), PageH);
  EXPECT_EQ(I32(B, 80), 51);
  EXPECT_EQ(I32(B, 84), 38);
  EXPECT_EQ(P.Meta.MMWidth(), 5080);
  EXPECT_EQ(P.Meta.MMHeight(), 3810);
}

TEST(EmfWriter, RecordsUseTheFormsEveryReaderPaints) {
  TPage P;
  const auto B = P.Meta.SaveToBytes();
  const auto R = ParseRecords(B);
  bool SawPatCopy = false, SawGeometricPen = false, SawDottedPen = false, SawDib = false;
  int BkModeAt = -1, FirstTextAt = -1;
  for (std::size_t I = 0; I < R.size(); ++I) {
    const auto& X = R[I];
    if (X.Type == emr::SETBKMODE && BkModeAt < 0) {
      BkModeAt = static_cast<int>(I);
      EXPECT_EQ(U32(B, X.Offset + 8), 1u);  // transparent
    }
    if (X.Type == emr::BITBLT && U32(B, X.Offset + 40) == 0x00F00021u) SawPatCopy = true;
    if (X.Type == emr::EXTCREATEPEN) {
      EXPECT_EQ(U32(B, X.Offset + 28) & 0x000F0000u, 0x00010000u);  // PS_GEOMETRIC
      EXPECT_EQ(U32(B, X.Offset + 32), 30u);
      SawGeometricPen = true;
    }
    if (X.Type == emr::POLYPOLYLINE && !SawDottedPen) {
      // The dotted line as its dots: 3 pixels on, 3 off, each piece ending where the next
      // pixel would be.
      const std::uint32_t N = U32(B, X.Offset + 24);
      EXPECT_EQ(N, 167u);  // 1000 pixels
      const std::size_t Pts = X.Offset + 32 + 4 * N;
      EXPECT_EQ(I32(B, Pts), 100);
      EXPECT_EQ(I32(B, Pts + 8), 103);
      EXPECT_EQ(I32(B, Pts + 16), 106);
      EXPECT_EQ(I32(B, Pts + 20), 650);
      SawDottedPen = true;
    }
    if (X.Type == emr::EXTTEXTOUTW) {
      if (FirstTextAt < 0) FirstTextAt = static_cast<int>(I);
      const std::uint32_t N = U32(B, X.Offset + 44);
      const std::uint32_t OffDx = U32(B, X.Offset + 72);
      ASSERT_LE(OffDx + 4 * N, X.Size);
      // Advances are the reference device's: 14 points at 600 dpi is Height -117,
      // advance 58 by the headless metrics (59 in bold, the second line).
      if (FirstTextAt == static_cast<int>(I)) {
        EXPECT_EQ(U32(B, X.Offset + OffDx), 58u);
      }
    }
    if (X.Type == emr::STRETCHDIBITS) {
      SawDib = true;
      const std::uint32_t OffBmi = U32(B, X.Offset + 48);
      const std::int32_t W = I32(B, X.Offset + OffBmi + 4), H = I32(B, X.Offset + OffBmi + 8);
      EXPECT_EQ(W, 4);
      EXPECT_EQ(H, 2);  // positive: bottom-up
      EXPECT_EQ(U32(B, X.Offset + OffBmi + 12) >> 16, 24u);
      const std::uint32_t OffBits = U32(B, X.Offset + 56), BitsSize = U32(B, X.Offset + 60);
      EXPECT_EQ(BitsSize, 2u * 12);  // 4 pixels of 3 bytes: 12, already a multiple of 4
      // First row stored is the bottom one; pixel 0 is red, in B, G, R order.
      EXPECT_EQ(B[X.Offset + OffBits + 0], 0);
      EXPECT_EQ(B[X.Offset + OffBits + 2], 255);
      EXPECT_EQ(B[X.Offset + OffBits + 9], 255);  // pixel 3 blue
    }
  }
  EXPECT_TRUE(SawPatCopy);
  EXPECT_TRUE(SawGeometricPen);
  EXPECT_TRUE(SawDottedPen);
  EXPECT_TRUE(SawDib);
  ASSERT_GE(FirstTextAt, 0);
  EXPECT_LT(BkModeAt, FirstTextAt);
}

TEST(EmfWriter, ClippedTextIsWrappedInSaveIntersectRestore) {
  TPage P;
  const auto B = P.Meta.SaveToBytes();
  const auto R = ParseRecords(B);
  int Found = 0;
  for (std::size_t I = 0; I + 4 < R.size(); ++I) {
    if (R[I].Type != emr::SAVEDC || R[I + 1].Type != emr::INTERSECTCLIPRECT) continue;
    const std::size_t O = R[I + 1].Offset;
    if (I32(B, O + 8) != 600 || I32(B, O + 16) != 800) continue;
    EXPECT_EQ(I32(B, O + 12), 420);
    EXPECT_EQ(I32(B, O + 20), 540);
    // The opaque background as a fill of its own, then the transparent text.
    EXPECT_EQ(R[I + 2].Type, emr::BITBLT);
    EXPECT_EQ(R[I + 3].Type, emr::EXTTEXTOUTW);
    EXPECT_EQ(R[I + 4].Type, emr::RESTOREDC);
    ++Found;
  }
  EXPECT_EQ(Found, 1);
}

TEST(EmfWriter, WideBitmapRowsArePaddedAndTextKeepsNonAsciiAndItsAdvances) {
  THeadlessMetrics Ref;
  TMetafile M;
  {
    TMetafileCanvas C(&M, &Ref);
    TBitmap Bmp(3, 1);  // 9 bytes a row, padded to 12
    C.Draw(0, 0, &Bmp);
    C.Brush()->SetStyle(bsClear);
    C.TextOut(0, 0, "\xC3\xA4\xF0\x9F\x98\x80");  // a-umlaut and an emoji
  }
  const auto B = M.SaveToBytes();
  const auto R = ParseRecords(B);
  for (const auto& X : R) {
    if (X.Type == emr::STRETCHDIBITS) {
      EXPECT_EQ(U32(B, X.Offset + 60), 12u);
    }
    if (X.Type == emr::EXTTEXTOUTW) {
      EXPECT_EQ(U32(B, X.Offset + 44), 3u);  // UTF-16 units
      const std::uint32_t OffS = U32(B, X.Offset + 48), OffDx = U32(B, X.Offset + 72);
      EXPECT_EQ(B[X.Offset + OffS], 0xE4);
      EXPECT_EQ(U32(B, X.Offset + OffDx), 5u);
      EXPECT_EQ(U32(B, X.Offset + OffDx + 4), 5u);
      EXPECT_EQ(U32(B, X.Offset + OffDx + 8), 0u);  // the low surrogate adds nothing
    }
  }
}

TEST(EmfWriter, ARightToLeftRunIsWrittenInLogicalOrderForTheReaderToLayOutFromTheRight) {
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    C.Brush()->SetStyle(bsClear);
    C.TextOut(0, 0, "ab \xD7\x90\xD7\x91");  // "ab ", then alef and bet
  }
  const auto B = M.SaveToBytes();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Texts;  // first unit, options
  for (const auto& X : ParseRecords(B))
    if (X.Type == emr::EXTTEXTOUTW)
      Texts.push_back({B[X.Offset + U32(B, X.Offset + 48)] | (B[X.Offset + U32(B, X.Offset + 48) + 1] << 8),
                       U32(B, X.Offset + 52)});
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_EQ(Texts[0], std::make_pair(std::uint32_t{'a'}, 0u));
  EXPECT_EQ(Texts[1], std::make_pair(0x05D0u, 0x0080u));  // alef first, ETO_RTLREADING
}

TEST(EmfWriter, SaveToFileReplacesAndReportsWhatCannotBeWritten) {
  TPage P;
  const fs::path Dir = MakeTempDir();
  const fs::path File = Dir / "page.emf";
  {
    std::ofstream Old(File);
    Old << "old content that is longer than nothing";
  }
  P.Meta.SaveToFile(File.string());
  EXPECT_EQ(fs::file_size(File), P.Meta.SaveToBytes().size());
  std::ostringstream S;
  P.Meta.SaveToStream(S);
  EXPECT_EQ(S.str().size(), fs::file_size(File));
  const std::string Bad = (Dir / "missing" / "x.emf").string();
  try {
    P.Meta.SaveToFile(Bad);
    FAIL() << "no error";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + Bad + "\"");
  }
  fs::remove_all(Dir);
}

TEST(EmfReaders, LibreOfficeRendersThePageAtItsPlacesAndSize) {
  REQUIRE_PROGRAM("soffice");
  REQUIRE_PROGRAM("convert");
  TPage P;
  const fs::path Dir = MakeTempDir();
  P.Meta.SaveToFile((Dir / "page.emf").string());
  const std::string Cmd = "cd '" + Dir.string() + "' && HOME='" + Dir.string() +
                          "' soffice --headless --convert-to png --outdir '" + Dir.string() +
                          "' page.emf >soffice.log 2>&1 && convert page.png page.ppm";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << "conversion failed, see " << Dir;
  TPpm Img;
  ASSERT_TRUE(ReadPpm(Dir / "page.ppm", Img));
  // LibreOffice puts the picture in the middle of a drawing page and exports the page at
  // 96 dpi: one of its pixels is 6.25 printer pixels. The drawing's extent (from the wide
  // line's round cap at x = 85 to its end at 1115, from the box top at y = 100 to the
  // bitmap bottom at 850) shows the physical size.
  int L = Img.Width, T = Img.Height, R = -1, Bt = -1;
  for (int Y = 0; Y < Img.Height; ++Y)
    for (int X = 0; X < Img.Width; ++X)
      if (!Near(Img.At(X, Y), clWhite, 40)) {
        L = std::min(L, X);
        T = std::min(T, Y);
        R = std::max(R, X + 1);
        Bt = std::max(Bt, Y + 1);
      }
  ASSERT_GT(R, L) << "nothing drawn";
  constexpr double S = 96.0 / Dpi;
  EXPECT_NEAR(R - L, (1115 - 85) * S, 3);
  EXPECT_NEAR(Bt - T, (850 - 100) * S, 3);
  const double OX = L - 85 * S, OY = T - 100 * S;
  // The picture's page (1200 x 900) lies in the middle of LibreOffice's page.
  EXPECT_NEAR(OX, (Img.Width - PageW * S) / 2, 3);
  EXPECT_NEAR(OY, (Img.Height - PageH * S) / 2, 3);
  auto At = [&](int X, int Y) {
    return Img.At(std::clamp(static_cast<int>(OX + X * S), 0, Img.Width - 1),
                  std::clamp(static_cast<int>(OY + Y * S), 0, Img.Height - 1));
  };
  EXPECT_TRUE(Near(At(300, 250), clRed)) << std::hex << At(300, 250);     // the box
  EXPECT_TRUE(Near(At(50, 50), clWhite)) << std::hex << At(50, 50);        // background
  EXPECT_TRUE(Near(At(600 + 300, 600), clBlue)) << std::hex << At(900, 600);  // wide line
  EXPECT_TRUE(Near(At(600, 560), clWhite)) << std::hex << At(600, 560);    // beside it
  EXPECT_TRUE(Near(At(200, 775), clRed)) << std::hex << At(200, 775);      // bitmap left
  EXPECT_TRUE(Near(At(400, 775), clBlue)) << std::hex << At(400, 775);     // bitmap right
  EXPECT_TRUE(Near(At(700, 530), clYellow)) << std::hex << At(700, 530);   // opaque text
  EXPECT_TRUE(Near(At(850, 480), clWhite)) << std::hex << At(850, 480);    // cut off
  EXPECT_TRUE(Near(At(650, 730), clGreen)) << std::hex << At(650, 730);    // the triangle
  EXPECT_TRUE(Near(At(1020, 705), clWhite)) << std::hex << At(1020, 705);  // clipped away
  // Text: some dark pixels where the first line is, green ones in the second.
  int Dark = 0, Green = 0;
  for (int Y = 100; Y < 230; Y += 3)
    for (int X = 600; X < 600 + 4 * 58; X += 3) Dark += Near(At(X, Y), clBlack, 90);
  for (int Y = 250; Y < 380; Y += 3)
    for (int X = 600; X < 600 + 4 * 59; X += 3) {
      const TColor C = At(X, Y);
      Green += GetGValue(C) > GetRValue(C) + 40 && GetGValue(C) > GetBValue(C) + 40;
    }
  EXPECT_GT(Dark, 20);
  EXPECT_GT(Green, 20);
  int DarkOutside = 0;
  for (int Y = 100; Y < 230; Y += 3)
    for (int X = 900; X < 1150; X += 3) DarkOutside += Near(At(X, Y), clBlack, 90);
  EXPECT_EQ(DarkOutside, 0);
  if (!HasFailure()) fs::remove_all(Dir);
}

TEST(EmfReaders, Emf2SvgParsesEveryRecord) {
  REQUIRE_PROGRAM("emf2svg-conv");
  TPage P;
  const fs::path Dir = MakeTempDir();
  P.Meta.SaveToFile((Dir / "page.emf").string());
  const std::string Cmd = "emf2svg-conv -v -i '" + (Dir / "page.emf").string() + "' -o '" +
                          (Dir / "page.svg").string() + "' >'" + (Dir / "log.txt").string() +
                          "' 2>&1";
  ASSERT_EQ(std::system(Cmd.c_str()), 0);
  std::ifstream Log(Dir / "log.txt");
  std::stringstream SS;
  SS << Log.rdbuf();
  const std::string Text = SS.str();
  // The verbose log marks what the reader skips with these words.
  for (const char* Word : {"UNSUPPORTED", "IGNORED", "rror"}) {
    const auto At = Text.find(Word);
    EXPECT_EQ(At, std::string::npos)
        << Word << " in: " << Text.substr(At == std::string::npos ? 0 : (At > 600 ? At - 600 : 0), 1200);
  }
  EXPECT_NE(Text.find("EMR_EOF"), std::string::npos) << Text.substr(0, 2000);
  std::ifstream Svg(Dir / "page.svg");
  std::stringstream SV;
  SV << Svg.rdbuf();
  EXPECT_NE(SV.str().find("HHHH"), std::string::npos);
  EXPECT_NE(SV.str().find("MMMM"), std::string::npos);
  if (!HasFailure()) fs::remove_all(Dir);
}
