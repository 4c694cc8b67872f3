/*
 * These tests pin down drawing, measuring and picture-list behaviour pixel by pixel on the
 * headless backend. Most draw through a TCanvas onto a small TBitmap, then read the result in two
 * ways: as single pixels of the THeadlessSurface behind the bitmap, and as the TMetaRecord list
 * that the same surface keeps of the calls. The Row and Column helpers turn pixels into '#' and
 * '.' strings, so an expected picture can be read straight from the source. Tests of fonts, pens,
 * stretching and image lists call those parts directly and check returned values or count OnChange
 * calls. A new bitmap starts white with a default black one-pixel pen and a white solid brush, and
 * many expectations rest on that.
 */
#include <gtest/gtest.h>

#include "Framework/Graphics.h"
#include "Framework/Headless/HeadlessGraphics.h"
#include "Framework/ImgList.h"
#include "Framework/Metafile.h"

using namespace kirva;

namespace {

// The cast is to a reference, so a bitmap backed by another kind of surface throws std::bad_cast
// here instead of handing back null. Pixel() and Picture() belong to the headless surface, which
// is why each pixel check goes through this helper.
THeadlessSurface& SurfaceOf(TBitmap& B) { return dynamic_cast<THeadlessSurface&>(B.Surface()); }

// Pixels of a row as a string: '#' where the pixel has colour C, '.' elsewhere.
std::string Row(TBitmap& B, int Y, TColor C) {
  std::string S;
  // The comparison is exact, so a blended or slightly different shade counts as '.', the same as
  // untouched background.
  for (int X = 0; X < B.Width(); ++X) S += SurfaceOf(B).Pixel(X, Y) == C ? '#' : '.';
  return S;
}
// The string runs from top to bottom, so the character at index Y is the pixel in row Y.
std::string Column(TBitmap& B, int X, TColor C) {
  std::string S;
  for (int Y = 0; Y < B.Height(); ++Y) S += SurfaceOf(B).Pixel(X, Y) == C ? '#' : '.';
  return S;
}

}  // namespace

// A system colour has the top bit set and its index in the low byte, so 0x8000000F is entry 15.
// Ordinary colours hold blue, green and red from high to low, which makes navy 0x800000. clNone
// and clDefault must come back unchanged because they are markers and not colours to paint.
TEST(GraphicsColors, SystemColoursResolveThroughTheBackendOthersStay) {
  EXPECT_EQ(clBtnFace, static_cast<TColor>(0x8000000F));
  EXPECT_EQ(clWindow, static_cast<TColor>(0x80000005));
  EXPECT_EQ(clBtnShadow, static_cast<TColor>(0x80000010));
  EXPECT_EQ(clBtnHighlight, static_cast<TColor>(0x80000014));
  EXPECT_EQ(clInfoBk, static_cast<TColor>(0x80000018));
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
  EXPECT_EQ(ColorToRGB(clNavy), 0x800000);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clDefault), clDefault);
  // Index 15 is the low byte of clBtnFace, so the override must show up in the very next lookup.
  HeadlessGraphics().SetSysColor(15, 0x123456);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x123456);
  // The override lives in the backend that ColorToRGB consults, not in this test, so without the
  // reset it would still be in force for whatever resolves clBtnFace next.
  HeadlessGraphics().ResetSysColors();
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4);
}

TEST(GraphicsColors, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(8, 96, 72), 11);   // 10.67
  EXPECT_EQ(MulDiv(9, 600, 72), 75);
  EXPECT_EQ(MulDiv(-11, 72, 96), -8);  // -8.25
  // Exact halves show the rounding rule: 3 * 1 / 2 is 1.5 and gives 2, while -1.5 gives -2.
  // Truncation would give 1 and -1.
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  // A zero divisor reports -1 instead of trapping. A caller cannot tell this from a true result of
  // -1.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  // The product 6,000,000,000 halves to 3,000,000,000, above the 32-bit limit of 2,147,483,647,
  // and overflow shares the -1 of the zero divisor.
  EXPECT_EQ(MulDiv(2000000000, 3, 2), -1);  // the result does not fit
}

// The height is the negated size times the resolution over 72, rounded: 8 * 96 / 72 = 10.67 gives
// -11, and 9 * 96 / 72 gives -12. The negative sign marks a character height, as opposed to a cell
// height.
TEST(GraphicsFont, SizeAndHeightFollowPixelsPerInch) {
  TFont F;
  EXPECT_EQ(F.Name(), "MS Sans Serif");
  EXPECT_EQ(F.PixelsPerInch(), 96);
  EXPECT_EQ(F.Height(), -11);
  EXPECT_EQ(F.Size(), 8);
  EXPECT_EQ(F.Color(), clWindowText);
  F.SetSize(9);
  EXPECT_EQ(F.Height(), -12);
  F.SetPixelsPerInch(600);
  EXPECT_EQ(F.Height(), -12);  // the resolution alone changes no pixels
  // The size is worked back from the stored height: 12 * 72 / 600 = 1.44, which rounds to 1. Code
  // that changes the resolution must therefore set the size again afterwards, as the next step
  // does to reach -75.
  EXPECT_EQ(F.Size(), 1);
  F.SetSize(9);
  EXPECT_EQ(F.Height(), -75);
}

// The four counted changes are the name, the size, the style and the first SetColor. Setting the
// height to its present value, repeating the colour and changing just the resolution stay silent.
TEST(GraphicsFont, EveryChangeFiresOnChangeOnceAndEqualValuesNothing) {
  TFont F;
  int Changes = 0;
  F.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &F);
    ++Changes;
  };
  F.SetName("Arial");
  F.SetSize(10);
  F.SetHeight(F.Height());
  F.SetStyle({fsBold, fsItalic});
  F.SetColor(clRed);
  F.SetColor(clRed);
  F.SetPixelsPerInch(300);
  EXPECT_EQ(Changes, 4);
  TFont Other;
  F.Assign(&Other);  // an assignment counts even when it changes nothing visible
  EXPECT_EQ(Changes, 5);
}

// Assign keeps the target's resolution and rescales the height to it: -12 at 96 dpi becomes -12 *
// 600 / 96 = -75 at 600 dpi. Copying the raw height would shrink the text to under a sixth of its
// size on paper.
TEST(GraphicsFont, AssignAcrossResolutionsKeepsThePhysicalSize) {
  TFont Screen;
  Screen.SetName("Arial");
  Screen.SetSize(9);
  Screen.SetStyle({fsBold});
  Screen.SetColor(clBlue);
  TFont Printer;
  Printer.SetPixelsPerInch(600);
  Printer.Assign(&Screen);
  EXPECT_EQ(Printer.Height(), -75);
  EXPECT_EQ(Printer.Size(), 9);
  EXPECT_EQ(Printer.PixelsPerInch(), 600);
  EXPECT_EQ(Printer.Name(), "Arial");
  EXPECT_EQ(Printer.Style(), TFontStyles({fsBold}));
  EXPECT_EQ(Printer.Color(), clBlue);
  TFont Same;
  Same.SetHeight(-13);
  // Both fonts are at 96 dpi here, so the height is taken over as it is.
  Screen.Assign(&Same);
  EXPECT_EQ(Screen.Height(), -13);
  TPen Pen;
  // Assigning between unrelated graphic objects must raise an error and not be ignored.
  EXPECT_THROW(Screen.Assign(&Pen), EConvertError);
}

TEST(GraphicsPenBrush, DefaultsClampingAndAssign) {
  TPen P;
  EXPECT_EQ(P.Color(), clBlack);
  EXPECT_EQ(P.Width(), 1);
  EXPECT_EQ(P.Style(), psSolid);
  EXPECT_EQ(P.Mode(), pmCopy);
  // Zero is raised to the smallest width, so later code can count on a pen at least one pixel
  // wide.
  P.SetWidth(0);
  EXPECT_EQ(P.Width(), 1);
  P.SetWidth(3);
  P.SetMode(pmXor);
  P.SetStyle(psDot);
  TPen Q;
  int Changes = 0;
  Q.OnChange = [&](TObject*) { ++Changes; };
  // Width, mode and style all differ from Q's defaults, yet the assignment reports a single
  // change, so a listener does not react to a half-copied pen.
  Q.Assign(&P);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Q.Width(), 3);
  EXPECT_EQ(Q.Mode(), pmXor);
  EXPECT_EQ(Q.Style(), psDot);

  TBrush B;
  EXPECT_EQ(B.Color(), clWhite);
  EXPECT_EQ(B.Style(), bsSolid);
  B.SetStyle(bsClear);
  B.SetColor(clRed);  // a colour makes the brush solid again
  EXPECT_EQ(B.Style(), bsSolid);
}

// The headless metrics follow from the character height alone: the advance is half of it and the
// line height five quarters of it, both rounded down. Height 11 gives 5 and 13, height 12 gives 6
// and 15, height 75 gives 37 and 93. Positions expected in other tests depend on these figures.
TEST(GraphicsMetrics, HeadlessFontMetricsAreTheDocumentedOnes) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  EXPECT_EQ(C->TextHeight("Ay"), 13);  // 8 points at 96 dpi
  EXPECT_EQ(C->TextWidth("Bi"), 10);
  C->Font()->SetSize(9);
  EXPECT_EQ(C->TextWidth("22:22a"), 36);
  EXPECT_EQ(C->TextHeight("x"), 15);
  C->Font()->SetStyle({fsBold});
  // Bold adds one pixel to each advance: six characters at 7 instead of 6 give 42.
  EXPECT_EQ(C->TextWidth("22:22a"), 42);
  C->Font()->SetStyle({});
  C->Font()->SetPixelsPerInch(600);
  C->Font()->SetSize(9);
  EXPECT_EQ(C->TextHeight("Ay"), 93);
  EXPECT_EQ(C->TextWidth("ab"), 74);
  EXPECT_EQ(C->TextExtent("abc"), (TSize{111, 93}));
  // A positive height is the height of the whole line, so it is not enlarged by five quarters. The
  // 20 pixels split into an ascent of 16 and a descent of 4.
  C->Font()->SetHeight(20);  // a cell height
  TTextMetrics M = C->GetTextMetrics();
  EXPECT_EQ(M.Height, 20);
  EXPECT_EQ(M.Ascent, 16);
  EXPECT_EQ(M.Descent, 4);
  // A code point is one glyph, whatever its bytes.
  C->Font()->SetHeight(-10);
  // The string has three bytes but two code points, so the width is 2 * 5. Counting bytes would
  // give 15.
  EXPECT_EQ(C->TextWidth("\xC3\xA4x"), 10);
}

// Leaving out the end point lets joined lines share a corner without painting it twice, which
// matters for inverting pens. The skipped pixel (8,1) is painted later, by the line that starts
// there.
TEST(GraphicsCanvas, ALineLeavesOutItsEndPointAndMovesThePen) {
  TBitmap B(12, 3);
  TCanvas* C = B.Canvas();
  C->Pen()->SetColor(clRed);
  C->MoveTo(2, 1);
  C->LineTo(8, 1);
  EXPECT_EQ(Row(B, 1, clRed), "..######....");
  EXPECT_EQ(C->PenPos(), (TPoint{8, 1}));
  C->LineTo(8, 3);
  EXPECT_EQ(Column(B, 8, clRed), ".##");  // the second line starts at (8,1); (8,3) is left out
}

// Right and bottom are exclusive: Rectangle(1, 1, 6, 5) touches columns 1 to 5 and rows 1 to 4.
// The outline lies inside those bounds, leaving columns 2 to 4 for the brush.
TEST(GraphicsCanvas, RectangleCoversLeftToRightMinusOneFilledAndOutlined) {
  TBitmap B(8, 6);
  TCanvas* C = B.Canvas();
  C->Pen()->SetColor(clBlue);
  C->Brush()->SetColor(clYellow);
  C->Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Row(B, 0, clBlue), "........");
  EXPECT_EQ(Row(B, 1, clBlue), ".#####..");
  EXPECT_EQ(Row(B, 2, clBlue), ".#...#..");
  EXPECT_EQ(Row(B, 2, clYellow), "..###...");
  EXPECT_EQ(Row(B, 4, clBlue), ".#####..");
  EXPECT_EQ(Row(B, 5, clBlue), "........");
  // Recorded as one call with the state it used.
  const TMetafile& P = SurfaceOf(B).Picture();
  // One call must yield one record, not a fill plus an outline, so that a replay goes through the
  // same rectangle rules as the first drawing.
  ASSERT_EQ(P.RecordCount(), 1);
  EXPECT_EQ(P.Record(0).Kind, mrRectangle);
  EXPECT_EQ(P.Record(0).Rect, Rect(1, 1, 6, 5));
  EXPECT_EQ(P.Record(0).State.Pen.Color, clBlue);
  EXPECT_EQ(P.Record(0).State.Brush.Color, clYellow);
}

TEST(GraphicsCanvas, FillAndFrameUseTheBrushAndAClearBrushDrawsNothing) {
  TBitmap B(6, 4);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clGreen);
  C->FillRect(Rect(1, 1, 4, 3));
  EXPECT_EQ(Row(B, 1, clGreen), ".###..");
  EXPECT_EQ(Row(B, 3, clGreen), "......");
  C->Brush()->SetColor(clRed);
  // The frame is one pixel wide and takes the brush colour, not the pen's. The green fill inside
  // has to survive it.
  C->FrameRect(Rect(0, 0, 6, 4));
  EXPECT_EQ(Row(B, 0, clRed), "######");
  EXPECT_EQ(Row(B, 1, clRed), "#....#");
  EXPECT_EQ(Row(B, 1, clGreen), ".###..");
  C->Brush()->SetStyle(bsClear);
  // The count is taken first because this fill spans the whole bitmap. With a solid brush it would
  // restart the recording, so an unchanged count shows that a clear brush neither draws nor drops
  // earlier records.
  const int Before = SurfaceOf(B).Picture().RecordCount();
  C->FillRect(Rect(0, 0, 6, 4));
  EXPECT_EQ(SurfaceOf(B).Picture().RecordCount(), Before);
}

// Rectangles given backwards, as the platform takes them: Rectangle and the clip sort the
// corners, a fill is a block transfer from the origin back (Right + 1 .. Left), a frame draws
// nothing.
TEST(GraphicsCanvas, RectanglesGivenBackwardsFollowThePlatform) {
  // Given holds the corners as passed, unsorted. What and the row number go into the failure
  // message, since the cases share one assertion.
  struct TCase {
    const char* What;
    TRect Given;
    std::vector<std::string> Rows;  // rows 0 .. 4 of an 8 x 5 bitmap, '#' the colour drawn
  };
  const TCase Rects[] = {
      {"rectangle across", {6, 1, 2, 4}, {"........", "..####..", "..#..#..", "..####..", "........"}},
      {"rectangle down", {2, 4, 6, 1}, {"........", "..####..", "..#..#..", "..####..", "........"}},
      {"rectangle both ways", {6, 4, 2, 1}, {"........", "..####..", "..#..#..", "..####..", "........"}},
      {"rectangle without extent", {6, 4, 6, 1}, {"........", "........", "........", "........", "........"}},
  };
  for (const TCase& C : Rects) {
    TBitmap B(8, 5);
    B.Canvas()->Pen()->SetColor(clBlue);
    B.Canvas()->Brush()->SetStyle(bsClear);
    B.Canvas()->Rectangle(C.Given);
    for (int Y = 0; Y < 5; ++Y) EXPECT_EQ(Row(B, Y, clBlue), C.Rows[Y]) << C.What << ", row " << Y;
  }
  // A backward fill starts at the origin pixel and walks back, so it lands one pixel further on
  // than the sorted rectangle would. From 6 to 2 it covers columns 6, 5, 4 and 3, not 2 to 5. From
  // 0 to -3 it covers 0, -1 and -2, of which just column 0 is on the bitmap.
  const TCase Fills[] = {
      {"fill across", {6, 1, 2, 3}, {"........", "...####.", "...####.", "........", "........"}},
      {"fill down", {2, 3, 6, 1}, {"........", "........", "..####..", "..####..", "........"}},
      {"fill both ways", {6, 3, 2, 1}, {"........", "........", "...####.", "...####.", "........"}},
      {"fill from the edge back", {0, 0, -3, 1}, {"#.......", "........", "........", "........", "........"}},
  };
  for (const TCase& C : Fills) {
    TBitmap B(8, 5);
    B.Canvas()->Brush()->SetColor(clGreen);
    B.Canvas()->FillRect(C.Given);
    for (int Y = 0; Y < 5; ++Y) EXPECT_EQ(Row(B, Y, clGreen), C.Rows[Y]) << C.What << ", row " << Y;
  }
  TBitmap B(8, 5);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clRed);
  C->FrameRect(Rect(6, 4, 2, 1));
  EXPECT_EQ(SurfaceOf(B).Picture().RecordCount(), 0);
  // The clip sorts its corners, so (5, 4, 1, 2) becomes (1, 2, 5, 4). The next one sorts to (3, 0,
  // 8, 3), and the overlap of the two is (3, 2, 5, 3). Intersecting unsorted corners would give an
  // empty or wrong area.
  C->SetClipRect(Rect(5, 4, 1, 2));
  EXPECT_EQ(C->ClipRect(), Rect(1, 2, 5, 4));
  C->IntersectClipRect(Rect(8, 3, 3, 0));
  EXPECT_EQ(C->ClipRect(), Rect(3, 2, 5, 3));
  C->FillRect(Rect(0, 0, 8, 5));
  EXPECT_EQ(Row(B, 2, clRed), "...##...");
  EXPECT_EQ(Row(B, 3, clRed), "........");
}

// The second pass restores the first: not (black xor white) is black, then not (black xor black)
// is white again. Rubber-band drawing depends on each pixel being touched exactly once per pass.
TEST(GraphicsCanvas, PenModesInvertAndDrawingTwiceRemoves) {
  TBitmap B(10, 3);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(Rect(0, 0, 10, 3));
  C->Pen()->SetMode(pmNotXor);
  C->MoveTo(0, 1);
  C->LineTo(10, 1);
  EXPECT_EQ(Row(B, 1, clBlack), "##########");  // not (black xor white) = black
  C->MoveTo(0, 1);
  C->LineTo(10, 1);
  EXPECT_EQ(Row(B, 1, clWhite), "##########");
  C->Pen()->SetMode(pmNot);
  // Were the corner (4,0) inverted by both segments it would turn white again and leave a gap in
  // row 0. The last point (4,2) stays white because a polyline leaves out its end like a line.
  C->Polyline({{0, 0}, {4, 0}, {4, 2}});
  EXPECT_EQ(Row(B, 0, clBlack), "#####.....");  // corners drawn once
  EXPECT_EQ(Column(B, 4, clBlack), "##.");
}

// A pattern alternates lengths drawn and lengths skipped, starting with a drawn one, and an empty
// pattern means always on. psClear is empty too, so the pattern alone cannot tell it from a solid
// pen; code that draws must look at the style as well.
TEST(GraphicsPenBrush, DashPatternsAndTheirPhase) {
  struct Case {
    TPenStyle Style;
    std::vector<int> Pattern;
  };
  const Case Cases[] = {
      {psSolid, {}},
      {psDash, {18, 6}},
      {psDot, {3, 3}},
      {psDashDot, {9, 6, 3, 6}},
      {psDashDotDot, {9, 3, 3, 3, 3, 3}},
      {psClear, {}},
      {psInsideFrame, {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(PenDashPattern(C.Style), C.Pattern) << int(C.Style);

  // Positions are 64-bit because the second check starts at 24,000,000,007, far beyond a 32-bit
  // int.
  auto Run = [](const std::vector<int>& Pattern, long long From, int Count) {
    std::string S;
    for (long long P = From; P < From + Count; ++P) S += PenDashOn(Pattern, P) ? '#' : '.';
    return S;
  };
  // The lengths 9, 6, 3 and 6 add up to 24, so this shows one full period. A start at a multiple
  // of 24 plus 7 is phase 7, where two drawn pixels remain before the gap.
  EXPECT_EQ(Run(PenDashPattern(psDashDot), 0, 24), "#########......###......");
  // The phase wraps at the pattern's length, however long the line has run.
  EXPECT_EQ(Run(PenDashPattern(psDashDot), 24LL * 1000000000LL + 7, 6), "##....");
  EXPECT_EQ(Run(PenDashPattern(psDot), 0, 8), "###...##");
  EXPECT_EQ(Run(PenDashPattern(psSolid), 0, 5), "#####");
}

TEST(GraphicsPenBrush, ALineStepsThroughThePlatformsPixels) {
  // The list holds both ends, unlike LineTo, because the stepper visits the end point and leaves
  // it to its user to drop it. AtEnd is tested before Step so that a line of no length yields its
  // one pixel and stops.
  auto Pixels = [](TPoint From, TPoint To) {
    std::vector<TPoint> Out;
    TLineStepper Line(From, To);
    Out.push_back(Line.Pos());
    while (!Line.AtEnd()) {
      Line.Step();
      Out.push_back(Line.Pos());
    }
    return Out;
  };
  // Ties: a line running right and down keeps the minor axis, its reverse moves it, so
  // both cover the same pixels.
  EXPECT_EQ(Pixels({0, 0}, {4, 2}),
            (std::vector<TPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
  // At x = 3 the true y is 1.5, a tie, and this direction moves up to 1. The forward line met the
  // same tie and stayed at 1. Without direction-dependent ties, retracing a line with an inverting
  // pen would leave stray pixels.
  EXPECT_EQ(Pixels({4, 2}, {0, 0}),
            (std::vector<TPoint>{{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(Pixels({0, 4}, {2, 0}),
            (std::vector<TPoint>{{0, 4}, {0, 3}, {1, 2}, {1, 1}, {2, 0}}));
  EXPECT_EQ(Pixels({2, 0}, {0, 4}),
            (std::vector<TPoint>{{2, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}));
  EXPECT_EQ(Pixels({3, 5}, {3, 2}), (std::vector<TPoint>{{3, 5}, {3, 4}, {3, 3}, {3, 2}}));
  // Start and end coincide, so the stepper is at its end before the first step.
  EXPECT_EQ(Pixels({2, 2}, {2, 2}), (std::vector<TPoint>{{2, 2}}));
}

// The dash phase runs on round the corners without restarting. From (19,2) the top uses up 17
// positions and the corner (2,2) is position 17, in a gap, so the left side opens with a dot at
// row 3. Restarting on each side would shift the dots on the other three.
TEST(GraphicsCanvas, ARectanglesStyledOutlineRunsAnticlockwiseFromItsTopRightCorner) {
  // The platform's picture of this very call: the dots start at the top-right corner and
  // run left along the top first.
  TBitmap B(22, 13);
  TCanvas* C = B.Canvas();
  C->Pen()->SetStyle(psDot);
  C->Brush()->SetStyle(bsClear);
  C->Rectangle(2, 2, 20, 12);
  const char* Want[] = {"......................", "......................",
                        ".....###...###...###..", "..#...................",
                        "..#................#..", "..#................#..",
                        "...................#..", "......................",
                        "......................", "..#...................",
                        "..#................#..", "..#...###...###...##..",
                        "......................"};
  for (int Y = 0; Y < 13; ++Y) EXPECT_EQ(Row(B, Y, clBlack), Want[Y]) << Y;
}

// Every pixel may be inverted once only: a border pixel hit by both pen and brush would go from
// white to black and back to white, and row 0 would fail.
TEST(GraphicsCanvas, AnInvertingPenMeetsTheBrushOnlyInsideTheBorder) {
  TBitmap B(6, 4);
  TCanvas* C = B.Canvas();
  C->Pen()->SetMode(pmXor);
  C->Pen()->SetColor(clWhite);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(0, 0, 6, 4);
  // White ^ white once on every pixel: the border by the pen, the inside by the brush.
  EXPECT_EQ(Row(B, 0, clBlack), "######");
  EXPECT_EQ(Row(B, 1, clBlack), "######");
  // A rectangle of one pixel draws nothing: its outline has no length and no inside.
  TBitmap One(3, 3);
  One.Canvas()->Brush()->SetColor(clRed);
  One.Canvas()->Rectangle(1, 1, 2, 2);
  EXPECT_EQ(Row(One, 1, clRed), "...");
  EXPECT_EQ(Row(One, 1, clBlack), "...");
}

// The pen is clear so that the outline cannot hide which pixels the fill itself covers. In row 1
// the slanted edge sits at x = 3, a right edge, so the fill stops at column 2.
TEST(GraphicsCanvas, APolygonsFillHasItsVerticesAtPixelCentres) {
  // A pixel is inside when its centre is: the left and top edges keep their pixels, the
  // right and bottom ones do not.
  TBitmap B(6, 6);
  TCanvas* C = B.Canvas();
  C->Pen()->SetStyle(psClear);
  C->Brush()->SetColor(clRed);
  C->Polygon({{0, 0}, {4, 0}, {0, 4}});
  const char* Want[] = {"####..", "###...", "##....", "#.....", "......", "......"};
  for (int Y = 0; Y < 6; ++Y) EXPECT_EQ(Row(B, Y, clRed), Want[Y]) << Y;
  std::vector<std::string> Runs;
  // Each span is reported as a row, its first column and one past its last. The box from x = 1 to
  // 5 gives 1-5, meaning columns 1 to 4, and its bottom edge at y = 3 contributes no row.
  PolygonSpans({{1, 1}, {5, 1}, {5, 3}, {1, 3}}, 0, 10, [&](int Y, int X1, int X2) {
    Runs.push_back(std::to_string(Y) + ":" + std::to_string(X1) + "-" + std::to_string(X2));
  });
  EXPECT_EQ(Runs, (std::vector<std::string>{"1:1-5", "2:1-5"}));
}

// Enlarging maps pixel centres: column 2 of 7 sits at 2.5 * 3 / 7 = 1.07 and shows source 1.
// Shrinking 10 to 7 treats the axes differently. Column 1 ends at 20 / 7 = 2.86, rounds to 3 and
// shows the pixel before, 2; row 2 starts at that same 2.86 and shows row 3.
TEST(GraphicsCanvas, StretchedCopiesPickThePlatformsSourcePixels) {
  struct TCase {
    int Src, Dest;
    bool Vertical;
    std::vector<long long> Picks;
  };
  const TCase Cases[] = {
      {3, 7, false, {0, 0, 1, 1, 1, 2, 2}},   // enlarged: centres, both axes
      {3, 7, true, {0, 0, 1, 1, 1, 2, 2}},
      {10, 7, false, {0, 2, 3, 5, 6, 8, 9}},  // shrunk columns: the last one covered
      {10, 7, true, {0, 1, 3, 4, 6, 7, 9}},   // shrunk rows: the one nearest the top
      {4, 4, false, {0, 1, 2, 3}},
      {10, 2, true, {0, 5}},
  };
  for (const TCase& C : Cases) {
    std::vector<long long> Got;
    for (int K = 0; K < C.Dest; ++K) Got.push_back(StretchedSource(K, C.Src, C.Dest, C.Vertical));
    EXPECT_EQ(Got, C.Picks) << C.Src << " to " << C.Dest << (C.Vertical ? " rows" : " columns");
    // The first destination pixel showing each source pixel, or one past it, agrees.
    for (long long O = 0; O <= C.Src; ++O) {
      // StretchedDest is the inverse that cropping needs. For 3 to 7, source 1 first shows at
      // destination 2. O runs up to Src itself, which no destination pixel reaches, so there the
      // result must lie past the last one.
      const long long K = StretchedDest(O, C.Src, C.Dest, C.Vertical);
      for (long long J = 0; J < C.Dest; ++J)
        EXPECT_EQ(J >= K, StretchedSource(J, C.Src, C.Dest, C.Vertical) >= O) << O << " " << J;
    }
  }
}

TEST(GraphicsCanvas, DottedAndWidePens) {
  TBitmap B(20, 9);
  TCanvas* C = B.Canvas();
  C->Pen()->SetStyle(psDot);
  C->MoveTo(0, 0);
  C->LineTo(20, 0);
  EXPECT_EQ(Row(B, 0, clBlack), "###...###...###...##");
  C->Pen()->SetStyle(psSolid);
  // From three pixels on the line is a shape and not a run of pixels. With radius 1.5 it reaches
  // from 3.5 to 11.5, covering columns 4 to 11, so the end point at 10 is included, unlike the
  // one-pixel line above.
  C->Pen()->SetWidth(3);
  C->MoveTo(5, 5);
  C->LineTo(10, 5);  // geometric: both ends, round caps of radius 1.5
  EXPECT_EQ(Row(B, 4, clBlack), "....########........");
  EXPECT_EQ(Row(B, 5, clBlack), "....########........");
  EXPECT_EQ(Row(B, 6, clBlack), "....########........");
  EXPECT_EQ(Row(B, 7, clBlack), "....................");
}

TEST(GraphicsCanvas, TextWithAClearBrushIsTransparentWithASolidOneOpaque) {
  TBitmap B(30, 15);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clAqua);
  C->FillRect(Rect(0, 0, 30, 15));
  C->Font()->SetHeight(-8);  // line 10, ascent 8, advance 4: boxes of 3 columns, rows 2..7
  C->Font()->SetColor(clRed);
  C->Brush()->SetColor(clYellow);
  // The solid brush paints the text's whole cell box, 2 advances of 4 by the line height, before
  // the glyphs. The pen then stands at 1 + 8 = 9, ready for text that continues the line.
  C->TextOut(1, 0, "ab");
  EXPECT_EQ(Row(B, 0, clYellow), ".########.....................");
  EXPECT_EQ(Row(B, 3, clRed), ".###.###......................");
  EXPECT_EQ(C->PenPos(), (TPoint{9, 0}));
  C->Brush()->SetStyle(bsClear);
  // The space between the letters advances 4 pixels but paints no glyph box, which leaves columns
  // 15 to 19 untouched. Dx still lists it, so a replay keeps the spacing.
  C->TextOut(12, 0, "a b");
  EXPECT_EQ(Row(B, 0, clAqua).substr(10), "####################");
  EXPECT_EQ(Row(B, 3, clRed).substr(10), "..###.....###.......");
  const TMetaRecord& R = SurfaceOf(B).Picture().Records().back();
  EXPECT_EQ(R.Kind, mrText);
  EXPECT_EQ(R.Text, "a b");
  EXPECT_FALSE(R.HasOpaque);
  EXPECT_EQ(R.Dx, (std::vector<int>{4, 4, 4}));
}

// Row 10 lies below the text line, which ends at row 9, so its lime pixels prove that the
// rectangle is filled and not just the text's box. Row 0 belongs to the line but lies above the
// rectangle and must stay clean.
TEST(GraphicsCanvas, TextRectClipsAndFillsTheWholeRectangleWithASolidBrush) {
  TBitmap B(20, 12);
  TCanvas* C = B.Canvas();
  C->Font()->SetHeight(-8);
  C->Brush()->SetColor(clLime);
  C->TextRect(Rect(2, 1, 8, 11), 4, 0, "abcd");
  EXPECT_EQ(Row(B, 0, clLime), "....................");
  EXPECT_EQ(Row(B, 10, clLime), "..######............");
  EXPECT_EQ(Row(B, 3, clBlack), "....###.............");  // "a" then "b" cut at 8
  const TMetaRecord& R = SurfaceOf(B).Picture().Records().back();
  EXPECT_TRUE(R.HasTextClip);
  EXPECT_EQ(R.TextClip, Rect(2, 1, 8, 11));
  EXPECT_TRUE(R.HasOpaque);
  EXPECT_EQ(R.Opaque, Rect(2, 1, 8, 11));
}

// ClipRect answers in the canvas's current coordinates while the clip itself is held in device
// pixels. With the origin at (3, 2) the full 10 x 10 surface reads as (-3, -2, 7, 8). A clip of
// (0, 0, 1, 5) set there reads as (3, 2, 4, 7) once the origin is back at zero.
TEST(GraphicsCanvas, ViewportOriginShiftsEverythingAndTheClip) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  C->SetViewportOrg(3, 2);
  C->Brush()->SetColor(clRed);
  C->FillRect(Rect(0, 0, 2, 1));
  EXPECT_EQ(Row(B, 2, clRed), "...##.....");
  EXPECT_EQ(C->ClipRect(), Rect(-3, -2, 7, 8));
  C->SetClipRect(Rect(0, 0, 1, 5));
  C->SetViewportOrg(0, 0);
  EXPECT_EQ(C->ClipRect(), Rect(3, 2, 4, 7));  // the clip stays where it was put
  C->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(Row(B, 3, clRed), "...#......");
  EXPECT_EQ(SurfaceOf(B).Picture().Records().back().State.Clip, Rect(3, 2, 4, 7));
}

TEST(GraphicsCanvas, ClipIntersectsAndSaveRestoreBringsItBack) {
  TBitmap B(10, 4);
  TCanvas* C = B.Canvas();
  EXPECT_FALSE(C->HasClip());
  EXPECT_EQ(C->ClipRect(), Rect(0, 0, 10, 4));
  C->SaveState();
  C->IntersectClipRect(Rect(2, 0, 8, 4));
  C->IntersectClipRect(Rect(0, 0, 5, 4));
  EXPECT_EQ(C->ClipRect(), Rect(2, 0, 5, 4));
  C->Brush()->SetColor(clRed);
  C->FillRect(Rect(0, 0, 10, 1));
  EXPECT_EQ(Row(B, 0, clRed), "..###.....");
  // An empty clip has to stay distinct from having no clip. If the empty overlap were taken as
  // "not clipped", the next fill would cover the whole row.
  C->IntersectClipRect(Rect(6, 0, 9, 4));  // disjoint: nothing is drawable
  C->FillRect(Rect(0, 1, 10, 2));
  EXPECT_EQ(Row(B, 1, clRed), "..........");
  C->RestoreState();
  EXPECT_FALSE(C->HasClip());
  C->FillRect(Rect(0, 2, 10, 3));
  EXPECT_EQ(Row(B, 2, clRed), "##########");
  // A surplus restore is harmless, so the saved states may run out without an error.
  C->RestoreState();  // nothing saved: nothing happens
  EXPECT_FALSE(C->HasClip());
}

// Measuring needs just the font, so it works with no surface behind the canvas: three characters
// at the default advance of 5 give 15.
TEST(GraphicsCanvas, ACanvasWithoutADeviceRefusesToDrawButMeasures) {
  TCanvas C;
  EXPECT_THROW(C.FillRect(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
  EXPECT_THROW(C.LineTo(1, 1), EInvalidGraphicOperation);
  try {
    C.TextOut(0, 0, "x");
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Canvas does not allow drawing");
  }
  EXPECT_EQ(C.TextWidth("abc"), 15);
}

TEST(GraphicsCanvas, PixelsAndPolygons) {
  TBitmap B(8, 8);
  TCanvas* C = B.Canvas();
  C->SetPixels(3, 4, clRed);
  EXPECT_EQ(C->Pixels(3, 4), clRed);
  EXPECT_EQ(C->Pixels(2, 4), clWhite);
  // Reading outside the surface yields the marker clNone, so callers can tell it from any painted
  // colour.
  EXPECT_EQ(C->Pixels(20, 4), clNone);
  C->SetPixels(1, 1, clBtnShadow);  // system colours are resolved when drawn
  EXPECT_EQ(C->Pixels(1, 1), 0x808080);
  C->Pen()->SetStyle(psClear);
  C->Brush()->SetColor(clBlue);
  // The slanted left edge passes through (6,6), whose centre counts as inside, while the right
  // edge at x = 8 is exclusive. Row 6 is therefore columns 6 and 7.
  C->Polygon({{0, 0}, {8, 0}, {8, 8}});
  EXPECT_EQ(Row(B, 0, clBlue), "########");
  EXPECT_EQ(Row(B, 6, clBlue), "......##");  // pixel centres on the left edge are inside
}

TEST(GraphicsBitmap, SizeKeepsTheTopLeftAndNewAreaIsWhite) {
  TBitmap B(4, 4);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(Rect(0, 0, 4, 4));
  int Changes = 0;
  B.OnChange = [&](TObject*) { ++Changes; };
  // Width and height change together but fire one notification. The old pixels stay anchored at
  // the top left, and setting the same size again afterwards is silent.
  B.SetSize(6, 2);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Row(B, 1, clRed), "####..");
  EXPECT_EQ(Row(B, 1, clWhite), "....##");
  B.SetSize(6, 2);
  EXPECT_EQ(Changes, 1);
  // A negative width is accepted and leaves an empty bitmap instead of raising an error.
  B.SetWidth(-1);
  EXPECT_TRUE(B.Empty());
  TBitmap Copy;
  TBitmap Src(3, 2);
  Src.Canvas()->SetPixels(2, 1, clLime);
  Copy.Assign(&Src);
  EXPECT_EQ(Copy.Width(), 3);
  EXPECT_EQ(Copy.Canvas()->Pixels(2, 1), clLime);
}

TEST(GraphicsBitmap, DrawStretchAndCopyPartOfABitmap) {
  TBitmap Src(4, 2);
  Src.Canvas()->Brush()->SetColor(clRed);
  Src.Canvas()->FillRect(Rect(0, 0, 2, 2));
  Src.Canvas()->Brush()->SetColor(clBlue);
  Src.Canvas()->FillRect(Rect(2, 0, 4, 2));

  TBitmap Dst(12, 6);
  TCanvas* C = Dst.Canvas();
  C->Draw(1, 0, &Src);
  EXPECT_EQ(Row(Dst, 0, clRed), ".##.........");
  EXPECT_EQ(Row(Dst, 0, clBlue), "...##.......");
  C->StretchDraw(Rect(0, 2, 8, 4), &Src);
  EXPECT_EQ(Row(Dst, 3, clRed), "####........");
  EXPECT_EQ(Row(Dst, 3, clBlue), "....####....");
  // The part copied straddles the colour border: source column 1 is red and column 2 blue, so an
  // offset of one pixel either way would show two equal colours.
  C->CopyRect(Rect(9, 5, 11, 6), Src.Canvas(), Rect(1, 0, 3, 1));
  EXPECT_EQ(Row(Dst, 5, clRed), ".........#..");
  EXPECT_EQ(Row(Dst, 5, clBlue), "..........#.");
  const TMetaRecord& R = SurfaceOf(Dst).Picture().Records().back();
  EXPECT_EQ(R.Kind, mrBitmap);
  EXPECT_EQ(R.Rect, Rect(9, 5, 11, 6));
  EXPECT_EQ(R.Image.Width, 2);  // just the part copied
  EXPECT_EQ(R.Mode, bdmCopy);
}

// Copies given backwards mirror as the platform's stretched copy does: each side walks from
// its origin pixel in the direction of its extent, destination step K showing source step
// StretchedSource(K).
TEST(GraphicsBitmap, CopiesGivenBackwardsMirrorFromTheirOrigin) {
  TBitmap Src(5, 1);
  // Each colour is the source index plus one, so a digit in the result names the source pixel and
  // '.' means that the white background was left alone.
  const TColor Colors[] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005};
  for (int X = 0; X < 5; ++X) Src.Canvas()->SetPixels(X, 0, Colors[X]);
  // The source pixel (1 .. 5, 0 untouched) each of 12 destination columns shows.
  const auto Shown = [](TBitmap& B) {
    std::string S;
    for (int X = 0; X < B.Width(); ++X) {
      const TColor C = SurfaceOf(B).Pixel(X, 0);
      S += C >= 1 && C <= 5 ? static_cast<char>('0' + C) : '.';
    }
    return S;
  };
  struct TCase {
    const char* What;
    TRect Dest, From;
    const char* Row;
  };
  // Backward sides start at Left itself. Source {5, 0, 0, 1} therefore begins at pixel 5, which
  // does not exist, leaving column 2 blank before 5, 4, 3, 2. Shrinking picks steps 1, 2 and 4 of
  // 5: walked back from column 9 they read "532", and walked back through the source from pixel 4
  // they read "431".
  const TCase Cases[] = {
      {"forwards", {2, 0, 7, 1}, {0, 0, 5, 1}, "..12345....."},
      {"destination across", {6, 0, 1, 1}, {0, 0, 5, 1}, "..54321....."},
      {"source across", {2, 0, 7, 1}, {4, 0, -1, 1}, "..54321....."},
      {"both across: not mirrored", {6, 0, 1, 1}, {4, 0, -1, 1}, "..12345....."},
      {"both across from further on", {7, 0, 2, 1}, {4, 0, -1, 1}, "...12345...."},
      {"source across from its right edge", {2, 0, 7, 1}, {5, 0, 0, 1}, "...5432....."},
      {"enlarged across", {11, 0, 1, 1}, {0, 0, 5, 1}, "..5544332211"},
      {"shrunk across", {9, 0, 6, 1}, {0, 0, 5, 1}, ".......532.."},
      {"source across, shrunk", {6, 0, 9, 1}, {4, 0, -1, 1}, "......431..."},
      {"no extent", {6, 0, 6, 1}, {0, 0, 5, 1}, "............"},
  };
  for (const TCase& C : Cases) {
    TBitmap B(12, 1);
    B.Canvas()->CopyRect(C.Dest, &Src, C.From);
    EXPECT_EQ(Shown(B), C.Row) << C.What;
    // Recorded, the copy keeps its source forwards and replays as it was drawn.
    TBitmap Replayed(12, 1);
    // Replaying from the picture must match the direct copy. The record holds its image forwards
    // with a full source rectangle, so any mirroring has to be carried by the destination side.
    Replayed.Canvas()->Draw(0, 0, &SurfaceOf(B).Picture());
    EXPECT_EQ(Shown(Replayed), C.Row) << C.What << ", replayed";
    for (const TMetaRecord& R : SurfaceOf(B).Picture().Records())
      if (R.Kind == mrBitmap) {
        EXPECT_EQ(R.SrcRect, Rect(0, 0, R.Image.Width, R.Image.Height)) << C.What;
      }
  }
  // Down the page as across, shrunk by the rows' own rule (the row nearest the top of each
  // step); the blended draw does not mirror.
  TBitmap Column(1, 5);
  for (int Y = 0; Y < 5; ++Y) Column.Canvas()->SetPixels(0, Y, Colors[Y]);
  TBitmap B(1, 7);
  // Rows 6, 5 and 4 are steps 0, 1 and 2. By the rows' rule they take source rows 0, 2 and 3,
  // which read 4, 3, 1 from the top down. The columns' rule would have picked 1, 2 and 4.
  B.Canvas()->StretchDraw(Rect(0, 6, 1, 3), &Column);
  std::string Down;
  for (int Y = 0; Y < 7; ++Y) {
    const TColor C = SurfaceOf(B).Pixel(0, Y);
    Down += C >= 1 && C <= 5 ? static_cast<char>('0' + C) : '.';
  }
  EXPECT_EQ(Down, "....431");
  // The unchanged record count shows that a backward blend is dropped entirely, neither mirrored
  // nor sorted.
  const int Before = SurfaceOf(B).Picture().RecordCount();
  B.Canvas()->BlendDraw(Rect(0, 6, 1, 1), Column.Surface(), Rect(0, 0, 1, 5));
  EXPECT_EQ(SurfaceOf(B).Picture().RecordCount(), Before);
}

TEST(GraphicsBitmap, AMirroredCopyPastItsSourceKeepsWhatTheSourceHolds) {
  TBitmap Src(4, 3);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 4; ++X) Src.Canvas()->SetPixels(X, Y, RGB(10 + X, 20 + Y, 30));
  // Source pixels 5 .. -2 across (8 of them, 4 of which exist) into 16 columns backwards.
  const TRect Dest{17, 0, 1, 6}, From{5, 0, -3, 3};
  TRect CD, CS;
  // Eight source pixels spread over 16 columns, two each. Pixel 3 is source step 2, so it first
  // appears at destination step 4, column 17 - 4 = 13. Pixel 0 ends at step 11, column 6, which
  // makes the exclusive edge 5. Both rectangles must stay backwards or the picture would turn
  // round.
  ASSERT_TRUE(CropToSource(Dest, From, Rect(0, 0, 4, 3), CD, CS));
  EXPECT_EQ(CS, Rect(3, 0, -1, 3));   // still backwards: pixels 3 .. 0
  EXPECT_EQ(CD, Rect(13, 0, 5, 6));   // the destination steps 4 .. 11 that show them
  // Drawn directly and through a recording (which keeps the cropped part), alike.
  TBitmap Direct(20, 6), ThroughPicture(20, 6);
  Direct.Canvas()->CopyRect(Dest, &Src, From);
  TMetafile M;
  M.SetSize(20, 6);
  {
    TMetafileCanvas C(&M, nullptr);
    C.CopyRect(Dest, &Src, From);
  }
  ThroughPicture.Canvas()->Draw(0, 0, &M);
  // The picture path replays an already cropped part, so its stretch has to pick the same source
  // pixels as the uncropped copy. Comparing whole surfaces catches a shift of a single column at
  // any edge.
  EXPECT_EQ(Direct.ReadPixels(), ThroughPicture.ReadPixels());
  EXPECT_EQ(SurfaceOf(Direct).Pixel(6, 0), RGB(10, 20, 30));  // step 11: source pixel 0
  EXPECT_EQ(SurfaceOf(Direct).Pixel(5, 0), clWhite);           // step 12: pixel -1
  EXPECT_EQ(SurfaceOf(Direct).Pixel(13, 0), RGB(13, 20, 30));  // step 4: pixel 3
  // Step 5 still shows pixel 3. Rows are doubled too, so destination row 2 comes from source row
  // 1, hence green 21.
  EXPECT_EQ(SurfaceOf(Direct).Pixel(12, 2), RGB(13, 21, 30));
  EXPECT_EQ(SurfaceOf(Direct).Pixel(14, 0), clWhite);          // step 3: pixel 4
}

TEST(GraphicsBitmap, PartialRepaintFromABufferCopiesOnlyTheClipRectangle) {
  // The pattern of a control painting from its buffer: full picture once, later only the
  // uncovered part, through the clip box of the paint canvas.
  TBitmap Buffer(10, 10);
  Buffer.Canvas()->Brush()->SetColor(clTeal);
  Buffer.Canvas()->FillRect(Rect(0, 0, 10, 10));
  TBitmap Window(10, 10);
  TCanvas* C = Window.Canvas();
  C->SetClipRect(Rect(2, 3, 5, 6));
  const TRect Clip = C->ClipRect();
  // Using the clip as both destination and source keeps buffer and window aligned. Only the part
  // to repaint is recorded, not the whole buffer.
  C->CopyRect(Clip, Buffer.Canvas(), Clip);
  EXPECT_EQ(Row(Window, 4, clTeal), "..###.....");
  EXPECT_EQ(Row(Window, 6, clTeal), "..........");
  const TMetafile& P = SurfaceOf(Window).Picture();
  ASSERT_EQ(P.RecordCount(), 1);
  EXPECT_EQ(P.Record(0).Rect, Rect(2, 3, 5, 6));
}

// Once a solid fill covers everything, earlier records can no longer be seen, so the first line is
// dropped and two records remain. This keeps the recording of a surface that is repainted again
// and again from growing without end.
TEST(GraphicsBitmap, ARecordingRestartsWhenTheWholeSurfaceIsCovered) {
  TBitmap B(5, 5);
  TCanvas* C = B.Canvas();
  C->MoveTo(0, 0);
  C->LineTo(4, 4);
  C->FillRect(Rect(0, 0, 5, 5));
  C->MoveTo(0, 0);
  C->LineTo(2, 0);
  const TMetafile& P = SurfaceOf(B).Picture();
  ASSERT_EQ(P.RecordCount(), 2);
  EXPECT_EQ(P.Record(0).Kind, mrFillRect);
  EXPECT_EQ(P.Record(1).Points, (std::vector<TPoint>{{0, 0}, {2, 0}}));
}

// The third source pixel is left white, giving a dark, a middle and a light sample. Black rises to
// 0x808080, red becomes a neutral grey above it, and white stays the lightest, so shapes remain
// visible when greyed.
TEST(GraphicsBitmap, DisabledDrawingIsGreyLighterAndKeepsShapes) {
  TBitmap Src(3, 1);
  Src.Canvas()->SetPixels(0, 0, clBlack);
  Src.Canvas()->SetPixels(1, 0, clRed);
  TBitmap Dst(3, 1);
  Dst.Canvas()->DrawDisabled(0, 0, &Src);
  const TColor Dark = Dst.Canvas()->Pixels(0, 0);
  const TColor Mid = Dst.Canvas()->Pixels(1, 0);
  const TColor Light = Dst.Canvas()->Pixels(2, 0);
  EXPECT_EQ(Dark, 0x808080);
  EXPECT_EQ(GetRValue(Mid), GetGValue(Mid));
  EXPECT_GT(GetRValue(Mid), GetRValue(Dark));
  EXPECT_LT(GetRValue(Mid), GetRValue(Light));
  EXPECT_EQ(SurfaceOf(Dst).Picture().Records().back().Mode, bdmDisabled);
}

// The text measures 15 by 13. Centring halves the box and the text separately, each rounded down:
// 100 / 2 - 15 / 2 = 50 - 7 = 43, where halving the difference would give 42. Vertically it is 15
// - 6 = 9 instead of 8.
TEST(GraphicsAligned, DrawAlignedTextPlacesOneClippedLine) {
  struct TCase {
    TAlignment H;
    TVerticalAlignment V;
    TPoint Expected;
  } Cases[] = {
      {taLeftJustify, taAlignTop, {10, 20}},
      {taRightJustify, taAlignTop, {110 - 15, 20}},
      {taCenter, taVerticalCenter, {10 + 50 - 7, 20 + 15 - 6}},
      {taLeftJustify, taAlignBottom, {10, 50 - 13}},
  };
  for (const auto& T : Cases) {
    TMetafile M;
    TMetafileCanvas C(&M, nullptr);
    C.Brush()->SetStyle(bsClear);
    DrawAlignedText(&C, Rect(10, 20, 110, 50), "abc", T.H, T.V);
    ASSERT_EQ(M.RecordCount(), 1);
    EXPECT_EQ(M.Record(0).Points[0], T.Expected);
    EXPECT_TRUE(M.Record(0).HasTextClip);
    EXPECT_EQ(M.Record(0).TextClip, Rect(10, 20, 110, 50));
  }
}

TEST(GraphicsImageList, AddDrawDeleteAndChangeLinks) {
  TImageList L;
  L.SetSize(2, 2);
  TChangeLink Link;
  int Changes = 0;
  Link.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &L);
    ++Changes;
  };
  L.RegisterChanges(&Link);
  EXPECT_EQ(Link.Images(), &L);
  // Pixels are alpha, red, green and blue from high to low, unlike TColor. The four are opaque
  // red, fully transparent, half-transparent blue and opaque green. At alpha 128 the white
  // background keeps 127 / 255 of its red and green, hence RGB(127, 127, 255).
  TPixelImage Img{2, 2, {0xFFFF0000u, 0x00000000u, 0x800000FFu, 0xFF00FF00u}};
  EXPECT_EQ(L.Add(Img), 0);
  EXPECT_EQ(L.Count(), 1);
  EXPECT_EQ(Changes, 1);
  // A picture of another size is refused outright, not scaled or cropped.
  EXPECT_THROW(L.Add(TPixelImage{3, 1, std::vector<TPixel>(3)}), EInvalidOperation);

  TBitmap B(4, 4);
  L.Draw(B.Canvas(), 1, 1, 0);
  EXPECT_EQ(B.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(B.Canvas()->Pixels(2, 1), clWhite);       // transparent
  EXPECT_EQ(B.Canvas()->Pixels(1, 2), RGB(127, 127, 255));  // half blue over white
  EXPECT_EQ(B.Canvas()->Pixels(2, 2), clLime);
  L.Draw(B.Canvas(), 0, 0, 5);  // no such picture: nothing
  // The last argument asks for the disabled look. Drawn normally, this red pixel would have red
  // 255 and blue 0; greyed, the two are equal.
  L.Draw(B.Canvas(), 2, 2, 0, false);
  EXPECT_EQ(GetRValue(B.Canvas()->Pixels(2, 2)), GetBValue(B.Canvas()->Pixels(2, 2)));

  L.Delete(0);
  EXPECT_EQ(Changes, 2);
  EXPECT_THROW(L.Delete(0), EListError);
  // Changes inside the bracket are held back and reported as one when it closes, so two additions
  // move the count from 2 to 3.
  L.BeginUpdate();
  L.Add(Img);
  L.Add(Img);
  EXPECT_EQ(Changes, 2);
  L.EndUpdate();
  EXPECT_EQ(Changes, 3);
  // The stored pictures no longer fit the new size, so they are dropped, with one notification for
  // the whole step. Pictures must be added again after any size change.
  L.SetWidth(3);  // a new size empties the list
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(Changes, 4);
  L.UnRegisterChanges(&Link);
  EXPECT_EQ(Link.Images(), nullptr);
  L.Clear();
  EXPECT_EQ(Changes, 4);
}

// Either side may be destroyed first. A dying link takes itself off the list, so the list does not
// notify a dead object, and a dying list clears the pointer in its remaining links. SetImages and
// RegisterChanges both register, which is why the count reaches 2.
TEST(GraphicsImageList, LinksLoseADestroyedListAndLeaveWhenDestroyed) {
  auto L = std::make_unique<TImageList>();
  TChangeLink A;
  A.SetImages(L.get());
  {
    TChangeLink B;
    L->RegisterChanges(&B);
    EXPECT_EQ(L->LinkCount(), 2);
  }
  EXPECT_EQ(L->LinkCount(), 1);
  L.reset();
  EXPECT_EQ(A.Images(), nullptr);
}

TEST(GraphicsImageList, RemovalNotificationReachesComponentsThatAsked) {
  struct TWatcher : TComponent {
    TComponent* Removed = nullptr;
    void Notification(TComponent* C, TOperation Op) override {
      // The component is being destroyed when this arrives, so the watcher keeps its address for
      // comparison and calls nothing on it.
      if (Op == opRemove) Removed = C;
    }
  } W;
  auto* L = new TImageList();
  // Notification is by request: the watcher neither owns the list nor is owned by it, so without
  // this call it would have no tie to it. W outlives the delete below, as the list calls back into
  // it.
  L->FreeNotification(&W);
  delete L;
  EXPECT_EQ(W.Removed, L);
}
