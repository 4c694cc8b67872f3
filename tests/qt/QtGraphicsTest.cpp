/*
 * Draws on a 40 by 30 bitmap through its canvas and reads single pixels back, to pin down which
 * pixels lines, frames, fills, text and bitmap copies touch. The fixture makes a new bitmap for
 * each test, so drawing never carries over from one test to the next. Within a test, pen, brush,
 * font, clip and viewport settings stay on the canvas until changed, so the order of the setter
 * calls matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "Framework/Graphics.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

class QtGraphicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // App installs the Qt backend, which has to be in place before the bitmap is created for its
    // surface to be a Qt one.
    test::App();
    Bmp = std::make_unique<TBitmap>(40, 30);
    C = Bmp->Canvas();
  }
  TColor At(int X, int Y) const { return Bmp->Canvas()->Pixels(X, Y); }
  std::unique_ptr<TBitmap> Bmp;
  // Points into Bmp and is valid only as long as that bitmap lives.
  TCanvas* C = nullptr;
};

TEST_F(QtGraphicsTest, BitmapsLiveOnQImagesAndStartWhite) {
  ASSERT_NE(dynamic_cast<TQtBitmapSurface*>(&Bmp->Surface()), nullptr);
  EXPECT_EQ(At(0, 0), clWhite);
  EXPECT_EQ(At(39, 29), clWhite);
  EXPECT_EQ(At(40, 0), clNone);  // outside
  Bmp->SetSize(50, 10);
  EXPECT_EQ(Bmp->Width(), 50);
  // Column 45 did not exist at the old width of 40, so this shows that the area gained by resizing
  // is white too.
  EXPECT_EQ(At(45, 5), clWhite);
}

TEST_F(QtGraphicsTest, LinesLeaveOutTheirEndPoint) {
  // On lists pixels the line must cover, Off lists pixels it must leave white.
  struct TCase {
    TPoint From, To;
    std::vector<TPoint> On, Off;
  };
  // The lines run right, left, down and diagonally. The one from 10 to 2 covers 10 down to 3, so
  // the pixel left out depends on the direction of drawing and not on the side.
  const TCase Cases[] = {
      {{2, 5}, {10, 5}, {{2, 5}, {9, 5}}, {{1, 5}, {10, 5}}},
      {{10, 7}, {2, 7}, {{10, 7}, {3, 7}}, {{2, 7}, {11, 7}}},
      {{4, 1}, {4, 9}, {{4, 1}, {4, 8}}, {{4, 9}, {4, 0}}},
      {{20, 0}, {25, 5}, {{20, 0}, {22, 2}, {24, 4}}, {{25, 5}}},
  };
  for (const TCase& T : Cases) {
    // Wipes the previous case's line, whose pixels could otherwise satisfy or spoil the checks of
    // this one.
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, 40, 30));
    C->Pen()->SetColor(clBlack);
    C->MoveTo(T.From.X, T.From.Y);
    C->LineTo(T.To.X, T.To.Y);
    for (TPoint P : T.On) EXPECT_EQ(At(P.X, P.Y), clBlack) << P.X << "," << P.Y;
    for (TPoint P : T.Off) EXPECT_EQ(At(P.X, P.Y), clWhite) << P.X << "," << P.Y;
  }
}

TEST_F(QtGraphicsTest, RectangleFrameIsExactlyTheOuterRing) {
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clRed);
  // The right and bottom edges are exclusive: the figure covers columns 2 to 11 and rows 3 to 8.
  C->Rectangle(2, 3, 12, 9);
  for (int X = 2; X < 12; ++X) {
    EXPECT_EQ(At(X, 3), clBlack);
    EXPECT_EQ(At(X, 8), clBlack);
    EXPECT_EQ(At(X, 9), clWhite);
  }
  for (int Y = 3; Y < 9; ++Y) {
    EXPECT_EQ(At(2, Y), clBlack);
    EXPECT_EQ(At(11, Y), clBlack);
    EXPECT_EQ(At(12, Y), clWhite);
  }
  EXPECT_EQ(At(3, 4), clRed);
  EXPECT_EQ(At(10, 7), clRed);
  EXPECT_EQ(At(1, 2), clWhite);
}

TEST_F(QtGraphicsTest, DottedPenFollowsThePlatformsPattern) {
  C->Pen()->SetStyle(psDot);
  C->MoveTo(0, 1);
  C->LineTo(13, 1);
  // Three pixels on and three off, a period of six, so pixel 12 starts the third run.
  const bool Expected[13] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1};
  for (int X = 0; X < 13; ++X) EXPECT_EQ(At(X, 1) == clBlack, Expected[X]) << X;
  // Wide pens ignore the style and have round ends covering both end points.
  C->Pen()->SetWidth(3);
  C->MoveTo(5, 10);
  C->LineTo(20, 10);
  for (int X = 5; X <= 20; ++X) EXPECT_EQ(At(X, 10), clBlack) << X;
  EXPECT_EQ(At(12, 9), clBlack);
  EXPECT_EQ(At(12, 11), clBlack);
  // A width of 3 centred on row 10 covers rows 9 to 11 and no more.
  EXPECT_EQ(At(12, 12), clWhite);
}

TEST_F(QtGraphicsTest, InvertingFiguresDrawnTwiceLeaveNoTrace) {
  // A background with several colours, so that XOR and NOT-XOR are seen to restore them.
  for (int X = 0; X < 40; X += 5) {
    // The mask keeps blue within a byte: at X = 10 the product is 370, which becomes 114.
    C->Brush()->SetColor(RGB(X * 6, 255 - X * 6, (X * 37) & 0xFF));
    C->FillRect(Rect(X, 0, X + 5, 30));
  }
  const TPixelImage Before = Bmp->ReadPixels();
  // Each figure sets the mode, style and width it needs, so that the second call touches exactly
  // the same pixels as the first. The clear brush keeps the rectangle from filling its inside.
  auto DrawFeedback = [&] {
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetWidth(1);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(3, 3, 30, 20);
    C->Pen()->SetMode(pmNotXor);
    C->Pen()->SetStyle(psSolid);
    C->Polyline({{1, 1}, {25, 1}, {25, 25}, {1, 25}, {1, 1}});
    C->Pen()->SetWidth(3);
    C->MoveTo(33, 0);
    C->LineTo(33, 30);
    C->Pen()->SetWidth(1);
    C->Pen()->SetMode(pmNot);
    C->MoveTo(0, 28);
    C->LineTo(39, 15);
  };
  DrawFeedback();
  const TPixelImage Drawn = Bmp->ReadPixels();
  // Without this check the final comparison would also pass if nothing had been drawn at all.
  EXPECT_NE(Drawn, Before);
  // XOR with black changes nothing, NOT-XOR with black inverts: the outline at y = 1.
  EXPECT_EQ(ColorFromPixel(Drawn.At(10, 1)), ColorFromPixel(~Before.At(10, 1)));
  DrawFeedback();
  EXPECT_EQ(Bmp->ReadPixels(), Before);
}

TEST_F(QtGraphicsTest, ClipAndViewportApply) {
  C->SetViewportOrg(10, 10);
  // The clip is given relative to the shifted origin, so it covers pixels 10 to 14 of the bitmap
  // in both directions. The fill below reaches over the whole bitmap, which leaves the clip as the
  // only limit.
  C->SetClipRect(Rect(0, 0, 5, 5));
  C->Brush()->SetColor(clBlue);
  C->FillRect(Rect(-10, -10, 30, 30));
  C->SetViewportOrg(0, 0);
  EXPECT_EQ(At(10, 10), clBlue);
  EXPECT_EQ(At(14, 14), clBlue);
  EXPECT_EQ(At(15, 14), clWhite);
  EXPECT_EQ(At(9, 10), clWhite);
}

TEST_F(QtGraphicsTest, TextIsMeasuredAndDrawnAtTheDevicesResolution) {
  C->Font()->SetName("DejaVu Sans");
  C->Font()->SetSize(10);
  const int ScreenHeight = C->TextHeight("Ay");
  EXPECT_GT(ScreenHeight, 10);
  EXPECT_LT(ScreenHeight, 20);
  // The width of a text is the sum of its advances, so layout and drawing agree.
  const auto Adv = C->GlyphAdvances("Hello");
  int Sum = 0;
  for (int A : Adv) Sum += A;
  EXPECT_EQ(C->TextWidth("Hello"), Sum);
  // The same point size at printer resolution is six and a quarter times as large.
  TFont Printer;
  Printer.SetPixelsPerInch(600);
  // Assign carries the point size over and keeps the target's own resolution. 10 * 600 / 72 is
  // 83.3, so the height becomes -83.
  Printer.Assign(C->Font());
  EXPECT_EQ(Printer.Height(), -MulDiv(10, 600, 72));
  C->Font()->SetPixelsPerInch(600);
  C->Font()->SetHeight(Printer.Height());
  // 600 / 96 is 6.25. The tolerance leaves room for the rounding of the small screen font, which
  // is magnified by the same factor.
  EXPECT_NEAR(C->TextHeight("Ay"), ScreenHeight * 6.25, ScreenHeight * 0.7);

  // A clear brush leaves the background; a solid one fills the text's cell.
  C->Font()->SetPixelsPerInch(96);
  // The resolution is put back first, because a point size turns into a pixel height through it.
  C->Font()->SetSize(10);
  C->Font()->SetColor(clBlack);
  C->Brush()->SetColor(clYellow);
  C->FillRect(Rect(0, 0, 40, 30));
  C->Brush()->SetStyle(bsClear);
  C->TextOut(0, 0, "W");
  EXPECT_EQ(At(0, C->TextHeight("W") - 1), clYellow);
  // Setting a colour makes the clear brush solid again, so the next text fills its cell.
  C->Brush()->SetColor(clLime);
  C->TextOut(20, 0, ".");
  EXPECT_EQ(At(20, 0), clLime);
  // Counts pixels with little red. The yellow background has full red, and the lime cell, which
  // has none, starts at column 20, outside the area scanned.
  int Dark = 0;
  for (int Y = 0; Y < 14; ++Y)
    for (int X = 0; X < 12; ++X)
      if (GetRValue(At(X, Y)) < 100) ++Dark;
  EXPECT_GT(Dark, 5);  // the glyph was drawn
}

TEST_F(QtGraphicsTest, AnEmptyBitmapStillMeasuresText) {
  TBitmap Empty;
  EXPECT_TRUE(Empty.Empty());
  Empty.Canvas()->Font()->SetSize(10);
  // Both fonts get the same size, so equal heights mean that measuring does not depend on having
  // pixels.
  C->Font()->SetSize(10);
  EXPECT_EQ(Empty.Canvas()->TextHeight("Ay"), C->TextHeight("Ay"));
  EXPECT_GT(Empty.Canvas()->TextWidth("Hello"), 20);
  Empty.Canvas()->FillRect(Rect(0, 0, 10, 10));  // nothing to draw on, and no failure
}

TEST_F(QtGraphicsTest, BitmapsCopyBlendAndDrawDisabled) {
  TBitmap Src(4, 4);
  TPixelImage Img;
  // Pixels are stored row by row, so index 0 is (0, 0) and index 1 is (1, 0).
  Img.Width = Img.Height = 4;
  Img.Pixels.assign(16, PixelFromColor(clRed));
  Img.Pixels[0] = PixelFromColor(clBlue, 0);     // transparent blue
  Img.Pixels[1] = PixelFromColor(clBlack, 128);  // half black
  Src.WritePixels(Img);
  EXPECT_EQ(Src.ReadPixels(), Img);

  C->Draw(0, 0, &Src);  // a plain copy ignores alpha
  EXPECT_EQ(At(0, 0), clBlue);
  EXPECT_EQ(At(3, 3), clRed);
  C->StretchDraw(Rect(10, 0, 18, 8), &Src);  // twice the size, no smoothing
  EXPECT_EQ(At(10, 0), clBlue);
  EXPECT_EQ(At(11, 1), clBlue);
  // Each source pixel becomes a 2 by 2 block, so source column 1 starts at column 12.
  EXPECT_EQ(At(12, 0), ColorFromPixel(Img.Pixels[1]));
  EXPECT_EQ(At(17, 7), clRed);

  C->BlendDraw(Rect(20, 0, 24, 4), Src.Surface(), Rect(0, 0, 4, 4));
  EXPECT_EQ(At(20, 0), clWhite);  // transparent
  EXPECT_NEAR(GetRValue(At(21, 0)), 127, 2);  // half black over white
  EXPECT_EQ(At(22, 2), clRed);

  C->DrawDisabled(30, 0, &Src);
  // This is source pixel (3, 3), which is opaque red.
  const TColor D = At(33, 3);
  EXPECT_EQ(GetRValue(D), GetGValue(D));  // grey
  EXPECT_GT(GetRValue(D), 128);
  EXPECT_EQ(At(30, 0), clWhite);  // transparent stays transparent
}

TEST_F(QtGraphicsTest, SystemColoursComeFromThePalette) {
  const QPalette Pal = QApplication::palette();
  EXPECT_EQ(ColorToRGB(clBtnFace), ColorFromQt(Pal.color(QPalette::Button)));
  EXPECT_EQ(ColorToRGB(clWindow), ColorFromQt(Pal.color(QPalette::Base)));
  EXPECT_EQ(ColorToRGB(clHighlight), ColorFromQt(Pal.color(QPalette::Highlight)));
  EXPECT_EQ(ColorToRGB(clInfoBk), ColorFromQt(Pal.color(QPalette::ToolTipBase)));
  // A plain colour passes through unchanged; only system colours are looked up.
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(At(1, 1), ColorToRGB(clBtnFace));
}

}  // namespace
}  // namespace kirva
