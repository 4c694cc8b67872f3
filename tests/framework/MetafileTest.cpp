// Recorded pictures: what a metafile canvas records against its reference device, and how
// a picture replays onto other canvases.
#include <gtest/gtest.h>

#include "Framework/Headless/HeadlessGraphics.h"
#include "Framework/Metafile.h"

using namespace kirva;

namespace {

// Caps for a 600 dpi printer whose printable area sits centred on the sheet: 80 + 4800 + 80 = 4960
// across and 100 + 6814 + 100 = 7014 down. The expected sizes below are derived from these
// numbers, so a change here has to be carried into them.
TDeviceCaps Printer600() {
  TDeviceCaps C;
  C.LogPixelsX = C.LogPixelsY = 600;
  C.HorzRes = 4800;
  C.VertRes = 6814;
  C.PhysicalWidth = 4960;
  C.PhysicalHeight = 7014;
  C.PhysicalOffsetX = 80;
  C.PhysicalOffsetY = 100;
  return C;
}

// Gives the tests the picture a bitmap's surface records, beside its pixels. The cast is to a
// reference, so a surface of another type raises std::bad_cast instead of yielding a null pointer.
THeadlessSurface& SurfaceOf(TBitmap& B) { return dynamic_cast<THeadlessSurface&>(B.Surface()); }

}  // namespace

TEST(Metafile, ACanvasOnAPrinterTakesItsSizeResolutionAndMetrics) {
  THeadlessMetrics Printer(Printer600());
  TMetafile M;
  // The metafile has no size yet, so constructing the canvas fills in its size and resolution from
  // the reference device. Nothing has to be drawn first.
  TMetafileCanvas C(&M, &Printer);
  EXPECT_EQ(M.Width(), 4800);
  EXPECT_EQ(M.Height(), 6814);
  EXPECT_EQ(M.PixelsPerInchX(), 600);
  // Hundredths of a millimetre: 4800 * 2540 / 600 = 20320, and for the height 6814 * 2540 / 600 =
  // 28845.9, rounded to 28846.
  EXPECT_EQ(M.MMWidth(), 20320);  // 8 inches
  EXPECT_EQ(M.MMHeight(), 28846);
  EXPECT_EQ(C.Device()->Caps().LogPixelsX, 600);
  EXPECT_EQ(C.ClipRect(), Rect(0, 0, 4800, 6814));
  // Font sizes in points come out at the printer's resolution once the font is told.
  TFont Screen;
  Screen.SetSize(9);
  // The canvas font keeps its own 600 pixels per inch through Assign and takes over the 9 points,
  // so the height becomes 9 * 600 / 72 = 75 pixels. It is negative because it measures the
  // characters, not the line.
  C.Font()->SetPixelsPerInch(Printer.Caps().LogPixelsX);
  C.Font()->Assign(&Screen);
  EXPECT_EQ(C.Font()->Height(), -75);
  // At this height the reference device gives each of the six characters 37 pixels, half of 75
  // rounded down.
  EXPECT_EQ(C.TextWidth("22:22a"), 6 * 37);
  C.Brush()->SetStyle(bsClear);
  C.TextOut(10, 20, "ab");
  ASSERT_EQ(M.RecordCount(), 1);
  // A text record stores one advance per character as measured on the reference device. TextWidth
  // adds them up, 37 + 37 = 74.
  EXPECT_EQ(M.Record(0).Dx, (std::vector<int>{37, 37}));
  EXPECT_EQ(M.Record(0).State.Font.Height, -75);
  EXPECT_EQ(M.Record(0).TextWidth(), 74);
}

TEST(Metafile, AMetafileWithASizeKeepsIt) {
  THeadlessMetrics Printer(Printer600());
  TMetafile M;
  // The size must be set before the canvas is made. With a size present, the canvas leaves the
  // metafile's dimensions and its 96 pixels per inch alone, even though the printer reports 600.
  M.SetSize(100, 50);
  TMetafileCanvas C(&M, &Printer);
  EXPECT_EQ(M.Width(), 100);
  EXPECT_EQ(M.PixelsPerInchX(), 96);
}

TEST(Metafile, RecordsCarryTheCallAndTheStateItUsed) {
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    C.Pen()->SetColor(clBtnShadow);
    C.Pen()->SetWidth(2);
    // MoveTo sets the pen position without adding a record. The four records come from LineTo,
    // Polyline, FillRect and SetPixels, in that order.
    C.MoveTo(0, 0);
    C.LineTo(99, 0);
    C.Pen()->SetStyle(psDot);
    C.Pen()->SetMode(pmXor);
    C.Polyline({{0, 0}, {99, 0}, {99, 49}});
    C.SetClipRect(Rect(5, 5, 50, 50));
    C.Brush()->SetColor(clInfoBk);
    C.FillRect(Rect(0, 0, 10, 10));
    C.SetPixels(1, 2, clRed);
  }
  ASSERT_EQ(M.RecordCount(), 4);
  const auto& L = M.Record(0);
  EXPECT_EQ(L.Kind, mrPolyline);
  // LineTo has no record kind of its own here: it is stored as a polyline of two points, from the
  // pen position to the target.
  EXPECT_EQ(L.Points, (std::vector<TPoint>{{0, 0}, {99, 0}}));
  EXPECT_EQ(L.State.Pen.Color, 0x808080);  // resolved when drawn
  EXPECT_EQ(L.State.Pen.Width, 2);
  // The clip was set after this line was drawn. A record holds the state as it was at its own
  // call, so later changes to pen, brush or clip do not reach back.
  EXPECT_FALSE(L.State.Clipped);
  const auto& P = M.Record(1);
  EXPECT_EQ(P.Points.size(), 3u);
  EXPECT_EQ(P.State.Pen.Style, psDot);
  EXPECT_EQ(P.State.Pen.Mode, pmXor);
  const auto& F = M.Record(2);
  EXPECT_EQ(F.Kind, mrFillRect);
  EXPECT_EQ(F.State.Brush.Color, 0xE1FFFF);
  EXPECT_TRUE(F.State.Clipped);
  EXPECT_EQ(F.State.Clip, Rect(5, 5, 50, 50));
  EXPECT_EQ(M.Record(3).Kind, mrPixel);
  EXPECT_EQ(M.Record(3).Color, clRed);
  // Valid indexes run from 0 to RecordCount() - 1, so both 4 and -1 raise.
  EXPECT_THROW(M.Record(4), EListError);
  EXPECT_THROW(M.Record(-1), EListError);
}

TEST(Metafile, TheViewportOriginIsBakedIntoTheRecords) {
  // A printed page's body is drawn with its origin moved to the body's corner.
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.SetViewportOrg(40, 30);
  C.MoveTo(0, 0);
  C.LineTo(10, 0);
  C.SetViewportOrg(0, 0);
  C.MoveTo(0, 0);
  C.LineTo(10, 0);
  // The origin is added to the points while recording: (0,0) and (10,0) become (40,30) and
  // (50,30). Resetting the origin afterwards leaves this record as it is, and the same calls then
  // record unshifted points.
  EXPECT_EQ(M.Record(0).Points, (std::vector<TPoint>{{40, 30}, {50, 30}}));
  EXPECT_EQ(M.Record(1).Points, (std::vector<TPoint>{{0, 0}, {10, 0}}));
}

TEST(Metafile, ReplaysAtAnOffsetAndScaledUnderTheTargetsClip) {
  TMetafile M;
  M.SetSize(10, 10);
  {
    TMetafileCanvas C(&M, nullptr);
    C.Brush()->SetColor(clRed);
    C.FillRect(Rect(0, 0, 4, 2));
    C.SetClipRect(Rect(0, 0, 10, 5));
    C.Brush()->SetColor(clBlue);
    C.FillRect(Rect(0, 4, 10, 10));  // only row 4 survives its own clip
  }
  TBitmap B(30, 30);
  TCanvas* T = B.Canvas();
  // The offset moves the red rectangle to (5,6)-(9,8). Right and bottom edges are exclusive, so
  // (8,7) is its last pixel and (9,6) is still white. The blue row 4 lands on row 10, and its clip
  // moves along with it, which keeps row 11 white.
  T->Draw(5, 6, &M);
  EXPECT_EQ(T->Pixels(5, 6), clRed);
  EXPECT_EQ(T->Pixels(8, 7), clRed);
  EXPECT_EQ(T->Pixels(9, 6), clWhite);
  EXPECT_EQ(T->Pixels(5, 10), clBlue);
  EXPECT_EQ(T->Pixels(5, 11), clWhite);

  TBitmap S(30, 30);
  // A 10 by 10 picture drawn into 20 by 20 doubles everything: red covers (0,0)-(8,4), and the one
  // blue row becomes rows 8 and 9.
  S.Canvas()->StretchDraw(Rect(0, 0, 20, 20), &M);
  EXPECT_EQ(S.Canvas()->Pixels(7, 3), clRed);
  EXPECT_EQ(S.Canvas()->Pixels(8, 3), clWhite);
  EXPECT_EQ(S.Canvas()->Pixels(0, 9), clBlue);
  EXPECT_EQ(S.Canvas()->Pixels(0, 10), clWhite);

  TBitmap K(30, 30);
  K.Canvas()->SetViewportOrg(1, 1);
  // The clip is given relative to the origin just set, so on the surface it is (1,1)-(3,3).
  // Setting the two in the other order would give a different clip.
  K.Canvas()->SetClipRect(Rect(0, 0, 2, 2));
  K.Canvas()->Draw(0, 0, &M);
  // Pixels is relative to the origin as well: (1,1) reads surface pixel (2,2), inside the clip,
  // while (2,1) reads (3,2), just past its right edge.
  EXPECT_EQ(K.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(K.Canvas()->Pixels(2, 1), clWhite);  // outside the target's clip
  const auto& Rec = SurfaceOf(K).Picture().Record(0);
  // The replayed rectangle keeps its full extent. The clip travels beside it in the record's state
  // and does not cut the geometry.
  EXPECT_EQ(Rec.Rect, Rect(1, 1, 5, 3));
  EXPECT_EQ(Rec.State.Clip, Rect(1, 1, 3, 3));
}

TEST(Metafile, ReplayScalesPensFontsAndAdvances) {
  THeadlessMetrics Printer(Printer600());
  TMetafile Page;
  Page.SetSize(600, 600);
  {
    TMetafileCanvas C(&Page, &Printer);
    C.Pen()->SetWidth(12);
    C.MoveTo(0, 0);
    C.LineTo(600, 0);
    C.Font()->SetHeight(-60);
    C.Brush()->SetStyle(bsClear);
    C.TextOut(60, 120, "abc");
  }
  TMetafile Preview;
  Preview.SetSize(100, 100);
  {
    TMetafileCanvas C(&Preview, nullptr);
    // Replaying onto another metafile canvas records the scaled calls, so the results can be read
    // as numbers: pen 12 / 6 = 2, text position (60,120) / 6 = (10,20), font height -60 / 6 = -10.
    C.StretchDraw(Rect(0, 0, 100, 100), &Page);  // a sixth of the size
  }
  ASSERT_EQ(Preview.RecordCount(), 2);
  EXPECT_EQ(Preview.Record(0).State.Pen.Width, 2);
  EXPECT_EQ(Preview.Record(0).Points[1], (TPoint{100, 0}));
  const auto& T = Preview.Record(1);
  EXPECT_EQ(T.Points[0], (TPoint{10, 20}));
  EXPECT_EQ(T.State.Font.Height, -10);
  EXPECT_EQ(T.Dx, (std::vector<int>{5, 5, 5}));  // 30, 60, 90 printer pixels, scaled
}

TEST(Metafile, AssignCopiesAndClearKeepsTheSize) {
  TMetafile A;
  A.SetSize(20, 10);
  // Different values for the two axes, so that a copy mixing them up would show at PixelsPerInchY.
  A.SetPixelsPerInch(600, 300);
  {
    TMetafileCanvas C(&A, nullptr);
    C.FillRect(Rect(0, 0, 1, 1));
  }
  TMetafile B;
  B.Assign(&A);
  EXPECT_EQ(B.Width(), 20);
  EXPECT_EQ(B.PixelsPerInchY(), 300);
  EXPECT_EQ(B.RecordCount(), 1);
  // Clear drops the records but not the dimensions. A still has its record afterwards, so the two
  // metafiles do not share one list.
  B.Clear();
  EXPECT_TRUE(B.Empty());
  EXPECT_EQ(B.Height(), 10);
  EXPECT_EQ(A.RecordCount(), 1);
  TFont F;
  // A source of an unrelated class cannot be converted, and Assign raises instead of ignoring it.
  EXPECT_THROW(B.Assign(&F), EConvertError);
}

TEST(Metafile, AMetafileReplaysOntoItself) {
  TMetafile M;
  M.SetSize(10, 10);
  TMetafileCanvas C(&M, nullptr);
  C.FillRect(Rect(0, 0, 2, 2));
  // The replay appends to the very list it reads from. It has to stop at the records present when
  // it began: a loop running to the current count would meet its own new records and never finish.
  C.Draw(5, 5, &M);
  ASSERT_EQ(M.RecordCount(), 2);
  EXPECT_EQ(M.Record(1).Rect, Rect(5, 5, 7, 7));
}

TEST(Metafile, DumpDescribesEachRecordOnALine) {
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    C.Pen()->SetStyle(psDot);
    C.Pen()->SetMode(pmXor);
    C.MoveTo(0, 0);
    C.LineTo(99, 0);
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetMode(pmCopy);
    C.Brush()->SetColor(clRed);
    C.Rectangle(0, 0, 10, 5);
    C.SetClipRect(Rect(0, 0, 50, 20));
    C.TextRect(Rect(1, 2, 30, 15), 1, 2, "Hi");
  }
  // Pens print as colour/width, with colours in blue-green-red order, so clRed reads 0000FF. A
  // solid style and the copy mode are left out, as the rectangle shows. For TextRect, "clip" is
  // its own rectangle and "within" is the canvas clip, which is absent from the two records made
  // before SetClipRect.
  EXPECT_EQ(M.Dump(),
            "polyline (0,0)-(99,0) pen 000000/1 dot mode 6\n"
            "rectangle (0,0)-(10,5) pen 000000/1 brush 0000FF\n"
            "text \"Hi\" at (1,2) font MS Sans Serif -11 000000 clip (1,2)-(30,15) opaque "
            "(1,2)-(30,15) 0000FF within (0,0)-(50,20)\n");
}
