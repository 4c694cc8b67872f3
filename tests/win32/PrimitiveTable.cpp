/*
 * Builds a list of small drawing jobs, runs them on the graphics backend in force and carries the
 * resulting pictures between processes in a binary file. PrimitiveTable only describes the cases,
 * as closures; DrawPrimitiveTable runs them and reads the pixels back, so the backend has to be
 * chosen before that call. WriteDrawnCases and ReadDrawnCases share one frame layout and must
 * change together. The comparing test pairs pictures by position, so the table must come out in
 * the same order and with the same coordinates in every build.
 */
#include "PrimitiveTable.h"

#include <cstdio>

namespace kirva::test {
namespace {

// A fixed generator, so that both sides of the comparison draw the same random lines
// whatever their standard library does.
class TLcg {
public:
  explicit TLcg(std::uint32_t Seed) : FState(Seed) {}
  int Next(int Lo, int Hi) {  // Lo .. Hi inclusive
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same with any
    // compiler.
    FState = FState * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped. Next(-24, 88) takes the remainder by 113, which is 0 to 112, and so returns -24 to
    // 88. Hi must not be below Lo: a span of zero would divide by zero.
    return Lo + static_cast<int>((FState >> 8) % static_cast<std::uint32_t>(Hi - Lo + 1));
  }

private:
  std::uint32_t FState;
};

// The numeric value of the style is the index, so the names must stand in the order of the enum,
// and a style past the seventh would read outside the array.
const char* StyleName(TPenStyle S) {
  static const char* Names[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear", "insideframe"};
  return Names[S];
}

// A background of coloured stripes, so that every raster operation leaves a trace.
void Stripes(TCanvas& C, int W, int H) {
  static const TColor Colors[] = {clWhite, 0x3366CC, clBlack, 0x99FF00, 0x808080, 0x0000FF};
  C.Brush()->SetStyle(bsSolid);
  for (int Y = 0; Y < H; Y += 4) {
    // Six colours of four rows repeat every 24 rows: row 24 is white again. The brush is left
    // solid in the colour of the last stripe, so a case that needs another brush sets it after
    // this call.
    C.Brush()->SetColor(Colors[(Y / 4) % 6]);
    C.FillRect(TRect{0, Y, W, Y + 4});
  }
}

// Sets the four properties on every call, so Pen(C, clRed) after a dotted inverting pen is back to
// a solid, copying, one-pixel pen and nothing carries over from the step before.
void Pen(TCanvas& C, TColor Color, TPenStyle Style = psSolid, TPenMode Mode = pmCopy, int Width = 1) {
  C.Pen()->SetColor(Color);
  C.Pen()->SetStyle(Style);
  C.Pen()->SetMode(Mode);
  C.Pen()->SetWidth(Width);
}

void Line(TCanvas& C, int X1, int Y1, int X2, int Y2) {
  C.MoveTo(X1, Y1);
  C.LineTo(X2, Y2);
}

// Lines from the centre to a ring of end points covering every octant and the ties
// between them.
void Star(TCanvas& C, int CX, int CY) {
  // A line to (12,6) is exactly half a pixel off at its first step and one to (12,3) at its
  // second; there the backends have to round the same way. The last eight ends, such as (9,2), add
  // slopes without such an early tie.
  static const TPoint Ends[] = {{12, 0},  {12, 3},  {12, 6},  {12, 12}, {6, 12},  {3, 12},
                                {0, 12},  {-3, 12}, {-6, 12}, {-12, 12}, {-12, 6}, {-12, 3},
                                {-12, 0}, {-12, -3}, {-12, -6}, {-12, -12}, {-6, -12}, {-3, -12},
                                {0, -12}, {3, -12}, {6, -12}, {12, -12}, {12, -6}, {12, -3},
                                {9, 2},   {-9, 2},  {9, -2},  {-9, -2},  {2, 9},   {-2, 9},
                                {2, -9},  {-2, -9}};
  for (const TPoint& E : Ends) Line(C, CX, CY, CX + E.X, CY + E.Y);
}

}  // namespace

// The random numbers are drawn while the table is built, not while a case is painted, so a case
// looks the same however often or in whatever order it is run. The closures outlive the loops that
// make them and therefore capture coordinates, style and mode by value.
std::vector<TPrimitiveCase> PrimitiveTable() {
  std::vector<TPrimitiveCase> T;

  // Random one-pixel lines on a small bitmap, their ends inside and outside it.
  TLcg Random(20260101u);
  const TPenStyle LineStyles[] = {psSolid, psDot, psDash, psDashDot, psDashDotDot};
  for (int I = 0; I < 300; ++I) {
    // The declarations fix the order of the four calls. Written as arguments of one function call
    // they could be evaluated in a different order by another compiler, and the two programs would
    // draw different lines. The range reaches 24 pixels before the 64-pixel bitmap and 25 past its
    // last pixel.
    const int X1 = Random.Next(-24, 88), Y1 = Random.Next(-24, 88);
    const int X2 = Random.Next(-24, 88), Y2 = Random.Next(-24, 88);
    const TPenStyle S = LineStyles[Random.Next(0, 4)];
    T.push_back({"line " + std::to_string(I) + " " + StyleName(S) + " (" + std::to_string(X1) + "," +
                     std::to_string(Y1) + ")-(" + std::to_string(X2) + "," + std::to_string(Y2) + ")",
                 64, 64, [=](TBitmap& B) {
                   Pen(*B.Canvas(), clBlack, S);
                   Line(*B.Canvas(), X1, Y1, X2, Y2);
                 }});
  }

  // Every octant with every one-pixel pen style in every raster operation.
  for (TPenStyle S : LineStyles)
    for (int M = pmBlack; M <= pmWhite; ++M)
      T.push_back({std::string("star ") + StyleName(S) + " mode " + std::to_string(M), 32, 32,
                   [=](TBitmap& B) {
                     TCanvas& C = *B.Canvas();
                     // The stripes come first because an operation that combines pen and
                     // background shows its effect only over differing colours.
                     Stripes(C, 32, 32);
                     Pen(C, 0x33CC99, S, static_cast<TPenMode>(M));
                     // The rays reach 12 pixels, so they span columns 3 to 27 and rows 4 to 28 and
                     // stay inside the 32 by 32 bitmap: clipping plays no part here.
                     Star(C, 15, 16);
                   }});

  // Inverting twice gives the picture back.
  T.push_back({"xor twice", 40, 40, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 40, 40);
                 // Both passes make the same calls, and exclusive-or with white and pmNot both
                 // flip every colour bit. A pixel flipped n times in the first pass is flipped 2n
                 // times in the end, which leaves the bare stripes, provided the dots fall on the
                 // same pixels in both passes.
                 for (int Pass = 0; Pass < 2; ++Pass) {
                   Pen(C, 0xFFFFFF, psSolid, pmXor);
                   Star(C, 20, 20);
                   Pen(C, 0xFFFFFF, psDot, pmNot);
                   // Without a brush the rectangle touches just its outline; the stripes inside it
                   // stay as they are.
                   C.Brush()->SetStyle(bsClear);
                   C.Rectangle(3, 4, 37, 30);
                   C.Polyline({{2, 2}, {30, 9}, {7, 33}, {2, 2}});
                 }
               }});

  // Rectangles and frames: pens and brushes, clear ones, styled pens, raster operations.
  T.push_back({"rectangles", 64, 48, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 64, 48);
                 Pen(C, clBlack);
                 C.Brush()->SetColor(clYellow);
                 C.Rectangle(2, 2, 20, 14);
                 C.Rectangle(22, 2, 23, 3);   // one pixel
                 // The right and bottom edges are exclusive, so this covers columns 25 and 26:
                 // both belong to the outline and no column is left for the brush.
                 C.Rectangle(25, 2, 27, 20);  // two columns
                 Pen(C, clRed, psClear);
                 // With a pen this would cover columns 30 to 43 and rows 2 to 11; without one the
                 // fill ends at column 42 and row 10.
                 C.Rectangle(30, 2, 44, 12);  // no pen: one smaller
                 Pen(C, clBlue, psDot);
                 C.Brush()->SetStyle(bsClear);
                 C.Rectangle(46, 2, 62, 20);
                 Pen(C, clGreen, psDash);
                 C.Rectangle(2, 22, 40, 46);
                 Pen(C, 0x00FFFF, psSolid, pmXor);
                 C.Brush()->SetColor(0xFF00FF);
                 // GDI applies the pen's raster operation to the fill as well as to the outline,
                 // so this rectangle combines with the ones it overlaps instead of covering them.
                 C.Rectangle(10, 10, 50, 30);
                 Pen(C, clBlack, psSolid, pmNotXor);
                 C.Brush()->SetColor(0x123456);
                 C.Rectangle(30, 25, 60, 45);
                 C.Brush()->SetColor(clNavy);
                 // FrameRect and FillRect paint with the brush; in GDI the pen and its raster
                 // operation, still pmNotXor here, have no part in them.
                 C.FrameRect(TRect{42, 34, 63, 47});
                 C.Brush()->SetColor(clLime);
                 C.FillRect(TRect{44, 36, 50, 40});
                 C.Rectangle(5, 5, 5, 9);  // empty: nothing
               }});

  // Thin and tiny rectangles, whose outline runs over itself, inverted; a styled pen over a
  // brush leaves its gaps to the background.
  T.push_back({"thin rectangles", 40, 24, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 40, 24);
                 Pen(C, 0xFFFFFF, psSolid, pmXor);
                 C.Brush()->SetColor(0x00FF00);
                 // Under exclusive-or a pixel painted twice would vanish again, so the outline
                 // must visit it once. The five shapes are one pixel, a column of eight, a row of
                 // eight, a 2 by 2 block without interior, and a 3 by 3 block whose one inner
                 // pixel, (22,2), belongs to the brush.
                 C.Rectangle(1, 1, 2, 2);
                 C.Rectangle(4, 1, 5, 9);
                 C.Rectangle(7, 1, 15, 2);
                 C.Rectangle(17, 1, 19, 3);
                 C.Rectangle(21, 1, 24, 4);
                 Pen(C, clBlack, psDot);
                 C.Brush()->SetColor(clYellow);
                 C.Rectangle(2, 11, 38, 23);
                 Pen(C, clRed, psDashDotDot, pmNotXor);
                 C.Brush()->SetStyle(bsClear);
                 C.Rectangle(26, 2, 39, 10);
               }});

  // Stretched copies at many ratios, enlarged and shrunk.
  T.push_back({"stretch ratios", 100, 100, [](TBitmap& B) {
                 TBitmap Src(13, 11);
                 // Red depends on the column alone and green on the row alone, so a differing
                 // pixel tells which source pixel was taken. The largest values are 228, 230 and
                 // 255, and blue goes down to 135, so no channel leaves its byte.
                 for (int Y = 0; Y < 11; ++Y)
                   for (int X = 0; X < 13; ++X)
                     Src.Canvas()->SetPixels(X, Y, RGB(X * 19, Y * 23, 255 - X * Y));
                 TCanvas& C = *B.Canvas();
                 // The widths 12, 13 and 14 lie one below, at and one above the source width,
                 // where a rounding difference in the choice of source columns shows easily.
                 const int Sizes[] = {2, 5, 7, 12, 13, 14, 19, 26, 31};
                 int Y = 0;
                 // The rows start at 0, 4, 14, 32 and 57; the last one ends at 97 and still fits
                 // into the 100 pixels. Heights 3 and 9 shrink the 11 source rows, the others
                 // enlarge them.
                 for (int H : {3, 9, 17, 24, 40}) {
                   int X = 0;
                   for (int W : Sizes) {
                     if (X + W > 100) break;
                     C.StretchDraw(TRect{X, Y, X + W, Y + H}, &Src);
                     // The one-pixel gap stays white, so a copy that runs a column too far is
                     // visible.
                     X += W + 1;
                   }
                   Y += H + 1;
                 }
               }});

  // Polylines with a styled pen running on round the corners, closed polylines, pixels.
  T.push_back({"polylines", 64, 48, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Pen(C, clBlack, psDot);
                 // The last point repeats the first to close the shape. The dots carry on from one
                 // segment to the next, so an error in the length of one segment shifts the
                 // pattern of those after it.
                 C.Polyline({{1, 1}, {30, 1}, {30, 20}, {5, 30}, {1, 1}});
                 Pen(C, clRed, psDashDot);
                 C.Polyline({{62, 2}, {35, 8}, {60, 30}, {33, 46}, {62, 46}});
                 Pen(C, clBlue);
                 C.Polyline({{2, 46}, {10, 34}, {18, 46}, {26, 34}});
                 // Ten single pixels from (40,20) to (49,24), two to a row, with colours that
                 // differ by one so that a swapped pair would show.
                 for (int I = 0; I < 10; ++I) C.SetPixels(40 + I, 20 + I / 2, 0x10A0F0 + I);
               }});

  // Polygons filled by the alternate rule, convex, concave and self-crossing, with and
  // without a pen, inverted.
  T.push_back({"polygons", 64, 48, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 64, 48);
                 Pen(C, clBlack);
                 C.Brush()->SetColor(clYellow);
                 C.Polygon({{2, 2}, {20, 4}, {14, 20}});
                 // Notches from the right to column 34 and from the left to column 30 leave a
                 // narrow waist at row 12, where a scan line has edges close together.
                 C.Polygon({{24, 2}, {44, 2}, {34, 12}, {44, 22}, {24, 22}, {30, 12}});
                 Pen(C, clRed, psClear);
                 C.Brush()->SetColor(clBlue);
                 // The two diagonals meet at (54,11). The fill is an upper and a lower triangle;
                 // the areas left and right of the crossing stay open.
                 C.Polygon({{46, 2}, {62, 20}, {46, 20}, {62, 2}});  // crossing
                 Pen(C, 0xFFFFFF, psSolid, pmXor);
                 C.Brush()->SetColor(0x00FF00);
                 // With an inverting pen a pixel that both the fill and the outline touch would
                 // come out differently, so this checks where the interior ends.
                 C.Polygon({{4, 26}, {60, 30}, {30, 46}, {10, 40}});
                 Pen(C, clBlack, psDot);
                 C.Brush()->SetStyle(bsClear);
                 C.Polygon({{40, 26}, {62, 46}, {36, 44}});
               }});

  // Clipped and offset drawing: the clip is fixed where it was set, the origin moves
  // everything after it.
  T.push_back({"clip and origin", 64, 64, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 64, 64);
                 // Leaves columns 8 to 49 and rows 6 to 39. The star at (10,10) is cut on the left
                 // and at the top, the one at (48,38) on the right and at the bottom.
                 C.SetClipRect(TRect{8, 6, 50, 40});
                 Pen(C, clBlack, psDot);
                 Star(C, 10, 10);
                 Star(C, 48, 38);
                 C.Brush()->SetColor(clYellow);
                 Pen(C, clRed);
                 C.Rectangle(-10, 30, 30, 80);
                 C.SetViewportOrg(20, 25);
                 // Given relative to the new origin, this is columns 20 to 59 and rows 25 to 54 of
                 // the bitmap. Together with the earlier clip, which did not move, columns 20 to
                 // 49 and rows 25 to 39 remain.
                 C.IntersectClipRect(TRect{0, 0, 40, 30});
                 Pen(C, clBlue, psDash, pmXor);
                 Star(C, 10, 10);
                 C.Brush()->SetColor(clLime);
                 C.FillRect(TRect{-30, 8, 60, 12});
                 // The clip goes but the origin stays at (20,25): the line below runs from (0,63)
                 // towards (80,55) of the bitmap.
                 C.ResetClip();
                 Pen(C, clGreen);
                 Line(C, -20, 38, 60, 30);
               }});

  // Bitmap copies and stretches, enlarged, shrunk, clipped, onto itself.
  T.push_back({"bitmaps", 96, 64, [](TBitmap& B) {
                 TBitmap Src(10, 8);
                 for (int Y = 0; Y < 8; ++Y)
                   for (int X = 0; X < 10; ++X)
                     Src.Canvas()->SetPixels(X, Y, RGB(X * 25, Y * 30, (X ^ Y) * 16));
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 96, 64);
                 C.Draw(1, 1, &Src);
                 C.StretchDraw(TRect{14, 1, 39, 21}, &Src);   // 2.5 times
                 C.StretchDraw(TRect{42, 1, 49, 6}, &Src);    // shrunk
                 C.StretchDraw(TRect{52, 1, 95, 9}, &Src);    // wide and flat
                 C.CopyRect(TRect{1, 24, 9, 30}, &Src, TRect{2, 1, 10, 7});
                 // Nine by eight source pixels doubled to 18 by 16. Three columns and two rows of
                 // them lie before the first pixel of the source.
                 C.CopyRect(TRect{12, 24, 30, 40}, &Src, TRect{-3, -2, 6, 6});  // past the source
                 C.SetClipRect(TRect{34, 26, 50, 38});
                 // The ratio comes from the whole rectangle, here exactly three, and not from its
                 // visible part. The first visible column, 34, is four pixels in and shows source
                 // column 1.
                 C.StretchDraw(TRect{30, 22, 60, 46}, &Src);
                 C.ResetClip();
                 // Drawn last, so that there is something to copy. The two areas do not overlap,
                 // so the order in which pixels are moved cannot matter.
                 C.CopyRect(TRect{60, 40, 90, 60}, &C, TRect{0, 0, 30, 20});  // from itself
               }});
  // Rectangles given backwards: Rectangle and the clip sort the corners, a fill is a block
  // transfer from its origin back, a frame draws nothing.
  T.push_back({"reversed rectangles", 64, 48, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 64, 48);
                 Pen(C, clBlack);
                 C.Brush()->SetColor(clYellow);
                 C.Rectangle(20, 14, 2, 2);   // both axes
                 C.Rectangle(40, 2, 25, 20);  // across
                 C.Rectangle(44, 20, 60, 4);  // down
                 Pen(C, clRed, psClear);
                 C.Brush()->SetColor(clBlue);
                 C.Rectangle(14, 40, 2, 24);  // no pen: one smaller
                 Pen(C, clGreen, psDot);
                 C.Brush()->SetStyle(bsClear);
                 C.Rectangle(62, 30, 48, 46);
                 Pen(C, 0x00FFFF, psSolid, pmXor);
                 C.Brush()->SetColor(0xFF00FF);
                 C.Rectangle(50, 46, 20, 30);
                 C.Brush()->SetColor(clLime);
                 // Backwards across, then down, then on both axes.
                 C.FillRect(TRect{62, 22, 46, 28});
                 C.FillRect(TRect{16, 40, 30, 30});
                 C.FillRect(TRect{40, 47, 30, 42});
                 C.Brush()->SetColor(clNavy);
                 C.FrameRect(TRect{60, 46, 42, 34});  // nothing
                 C.FillRect(TRect{5, 5, 5, 9});       // no extent: nothing
                 C.Rectangle(5, 9, 5, 5);
               }});

  T.push_back({"reversed clips", 64, 64, [](TBitmap& B) {
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 64, 64);
                 // Sorted, this is the clip of "clip and origin", and the drawing repeats that
                 // case up to the lime fill, so a difference in this case alone points to the
                 // handling of the corners.
                 C.SetClipRect(TRect{50, 40, 8, 6});
                 Pen(C, clBlack, psDot);
                 Star(C, 10, 10);
                 Star(C, 48, 38);
                 C.Brush()->SetColor(clYellow);
                 Pen(C, clRed);
                 C.Rectangle(-10, 30, 30, 80);
                 C.SetViewportOrg(20, 25);
                 C.IntersectClipRect(TRect{40, 30, 0, 0});
                 Pen(C, clBlue, psDash, pmXor);
                 Star(C, 10, 10);
                 C.Brush()->SetColor(clLime);
                 C.FillRect(TRect{-30, 8, 60, 12});
                 C.SetViewportOrg(0, 0);
                 C.SetClipRect(TRect{60, 2, 40, 20});
                 // Sorted, the two clips are columns 40 to 59 with rows 2 to 19, and columns 44 to
                 // 49 with rows 0 to 29. They share columns 44 to 49 and rows 2 to 19; the fill of
                 // the whole bitmap makes the clip in force visible.
                 C.IntersectClipRect(TRect{50, 30, 44, 0});
                 C.Brush()->SetColor(clPurple);
                 C.FillRect(TRect{0, 0, 64, 64});
               }});

  // Copies with a destination or a source given backwards: mirrored on that axis, both
  // backwards not mirrored; enlarged, shrunk, clipped, past the source, onto itself.
  T.push_back({"mirrored copies", 100, 80, [](TBitmap& B) {
                 TBitmap Src(7, 5);
                 for (int Y = 0; Y < 5; ++Y)
                   for (int X = 0; X < 7; ++X)
                     Src.Canvas()->SetPixels(X, Y, RGB(X * 36, Y * 50, 200 - X * Y * 6));
                 TCanvas& C = *B.Canvas();
                 Stripes(C, 100, 80);
                 C.StretchDraw(TRect{8, 1, 1, 6}, &Src);      // across, one to one
                 C.StretchDraw(TRect{30, 1, 10, 12}, &Src);   // across, enlarged
                 C.StretchDraw(TRect{32, 12, 50, 1}, &Src);   // down
                 C.StretchDraw(TRect{70, 14, 52, 1}, &Src);   // both
                 C.StretchDraw(TRect{76, 4, 72, 1}, &Src);    // across, shrunk
                 C.StretchDraw(TRect{80, 1, 85, 4}, &Src);    // the same forwards
                 C.StretchDraw(TRect{92, 3, 88, 1}, &Src);    // both, shrunk
                 C.CopyRect(TRect{1, 16, 15, 26}, &Src, TRect{7, 0, 0, 5});       // the source across
                 C.CopyRect(TRect{17, 16, 31, 26}, &Src, TRect{0, 5, 7, 0});      // the source down
                 C.CopyRect(TRect{47, 26, 33, 16}, &Src, TRect{7, 5, 0, 0});      // both both ways
                 // Destination and source both run backwards across, which cancels out. Four by
                 // three source pixels become 14 by 10, so neither ratio is a whole number.
                 C.CopyRect(TRect{63, 16, 49, 26}, &Src, TRect{6, 1, 2, 4});      // mirrored twice
                 C.CopyRect(TRect{80, 16, 66, 36}, &Src, TRect{9, -2, -3, 6});    // past the source
                 C.SetClipRect(TRect{4, 30, 30, 44});
                 // The clip cuts this on all four sides. It must not change where the mirrored
                 // walk through the source begins.
                 C.StretchDraw(TRect{40, 50, 2, 28}, &Src);  // clipped
                 C.ResetClip();
                 C.CopyRect(TRect{98, 78, 60, 50}, &C, TRect{0, 0, 30, 20});  // from itself
               }});

  // Mirrored stretches at many ratios: the platform walks from the origin pixel.
  T.push_back({"mirrored ratios", 100, 100, [](TBitmap& B) {
                 TBitmap Src(13, 11);
                 for (int Y = 0; Y < 11; ++Y)
                   for (int X = 0; X < 13; ++X)
                     Src.Canvas()->SetPixels(X, Y, RGB(X * 19, Y * 23, 255 - X * Y));
                 TCanvas& C = *B.Canvas();
                 const int Sizes[] = {2, 5, 7, 12, 13, 14, 19, 26};
                 int Y = 0;
                 for (int H : {3, 9, 17, 24, 40}) {
                   int X = 0;
                   for (int W : Sizes) {
                     if (X + W > 100) break;
                     // Alternately across, down and both.
                     const int Kind = (X + Y) % 3;
                     // The place of a copy decides its kind: the first row, at Y 0, starts copies
                     // at X 0, 3, 9 and 17 and gives them kinds 0, 0, 0 and 2; the second row, at
                     // Y 4, begins with kind 1.
                     const TRect D = Kind == 0   ? TRect{X + W, Y, X, Y + H}
                                     : Kind == 1 ? TRect{X, Y + H, X + W, Y}
                                                 : TRect{X + W, Y + H, X, Y};
                     C.StretchDraw(D, &Src);
                     X += W + 1;
                   }
                   Y += H + 1;
                 }
               }});
  return T;
}

// Builds the table anew on every call; the fixed seed makes it the same table. A new bitmap for
// each case keeps pens, clips and origins of one case out of the next.
std::vector<TDrawnCase> DrawPrimitiveTable() {
  std::vector<TDrawnCase> Out;
  for (const TPrimitiveCase& Case : PrimitiveTable()) {
    TBitmap B(Case.Width, Case.Height);
    Case.Draw(B);
    Out.push_back({Case.Name, B.ReadPixels()});
  }
  return Out;
}

namespace {
// Writes the lowest byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01.
void Put32(std::FILE* F, std::uint32_t V) {
  const unsigned char B[4] = {static_cast<unsigned char>(V), static_cast<unsigned char>(V >> 8),
                              static_cast<unsigned char>(V >> 16), static_cast<unsigned char>(V >> 24)};
  std::fwrite(B, 1, 4, F);
}
bool Get32(std::FILE* F, std::uint32_t& V) {
  unsigned char B[4];
  if (std::fread(B, 1, 4, F) != 4) return false;
  // A byte is promoted to int, and one of 0x80 or more shifted by 24 would not fit into it; the
  // cast keeps the top byte, the alpha of a pixel, in unsigned arithmetic.
  V = B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<std::uint32_t>(B[3]) << 24);
  return true;
}
}  // namespace

bool WriteDrawnCases(const std::string& FileName, const std::vector<TDrawnCase>& Cases) {
  // Binary mode matters on Windows, where text mode would put a carriage return before each byte
  // of value 10.
  std::FILE* F = std::fopen(FileName.c_str(), "wb");
  if (!F) return false;
  for (const TDrawnCase& C : Cases) {
    Put32(F, static_cast<std::uint32_t>(C.Name.size()));
    std::fwrite(C.Name.data(), 1, C.Name.size(), F);
    Put32(F, static_cast<std::uint32_t>(C.Image.Width));
    Put32(F, static_cast<std::uint32_t>(C.Image.Height));
    // The number of pixels is not stored. The reader takes width times height, so an image with
    // another count would shift the frames after it.
    for (TPixel P : C.Image.Pixels) Put32(F, P);
  }
  return std::fclose(F) == 0;
}

// The file has no count or end mark: a failed read of the next name length ends the list. A cut or
// implausible frame is dropped together with what follows, and a file that cannot be opened gives
// an empty list, so the caller has to compare the number of cases.
std::vector<TDrawnCase> ReadDrawnCases(const std::string& FileName) {
  std::vector<TDrawnCase> Out;
  std::FILE* F = std::fopen(FileName.c_str(), "rb");
  if (!F) return Out;
  for (;;) {
    std::uint32_t Len = 0, W = 0, H = 0;
    // The limits here and below keep a damaged file from asking for huge buffers; a picture has at
    // most 4096 by 4096 pixels.
    if (!Get32(F, Len) || Len > 4096) break;
    TDrawnCase C;
    C.Name.resize(Len);
    if (std::fread(C.Name.data(), 1, Len, F) != Len || !Get32(F, W) || !Get32(F, H) || W > 4096 || H > 4096)
      break;
    C.Image.Width = static_cast<int>(W);
    C.Image.Height = static_cast<int>(H);
    C.Image.Pixels.resize(static_cast<std::size_t>(W) * H);
    // A break inside the pixel loop would leave just that loop, so the flag carries the failure
    // out to the frame loop.
    bool Ok = true;
    for (TPixel& P : C.Image.Pixels)
      if (!Get32(F, P)) Ok = false;
    if (!Ok) break;
    Out.push_back(std::move(C));
  }
  std::fclose(F);
  return Out;
}

}  // namespace kirva::test
