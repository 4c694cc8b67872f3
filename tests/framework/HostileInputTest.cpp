// Values at the ends of their range and drawings far larger than what shows: each gives a
// defined result, and the work done follows what can be seen, not the drawing's size.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "Framework/DateUtils.h"
#include "Framework/EmfWriter.h"
#include "Framework/Graphics.h"
#include "Framework/Metafile.h"

using namespace kirva;

namespace {

// ---- rectangle and point arithmetic ------------------------------------------------------

TEST(HostileRects, SumsAndDifferencesSaturate) {
  EXPECT_EQ((TRect{INT_MIN, 0, INT_MAX, 0}).Width(), INT_MAX);
  EXPECT_EQ((TRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN}).Width(), INT_MIN);
  EXPECT_EQ((TRect{0, INT_MIN, 0, INT_MAX}).Height(), INT_MAX);
  EXPECT_EQ(Bounds(INT_MAX - 5, INT_MIN + 5, 10, -10), (TRect{INT_MAX - 5, INT_MIN + 5, INT_MAX, INT_MIN}));

  TRect R{0, 0, 10, 10};
  OffsetRect(R, INT_MAX, INT_MIN);
  EXPECT_EQ(R, (TRect{INT_MAX, INT_MIN, INT_MAX, INT_MIN + 10}));
  R = {INT_MIN + 1, -1, INT_MAX - 1, 1};
  InflateRect(R, 5, INT_MIN);
  EXPECT_EQ(R, (TRect{INT_MIN, INT_MAX, INT_MAX, INT_MIN + 1}));
}

TEST(HostileRects, AViewportOriginAtTheEdgeClampsWhatIsDrawnAndTheClip) {
  TMetafile M;
  M.SetSize(100, 100);
  TMetafileCanvas C(&M, nullptr);
  C.SetViewportOrg(INT_MAX - 5, INT_MIN);
  C.FillRect({0, 0, 10, 10});
  ASSERT_EQ(M.RecordCount(), 1);
  EXPECT_EQ(M.Record(0).Rect, (TRect{INT_MAX - 5, INT_MIN, INT_MAX, INT_MIN + 10}));
  C.MoveTo(0, 0);
  C.LineTo(INT_MAX, INT_MAX);
  EXPECT_EQ(M.Record(1).Points[1], (TPoint{INT_MAX, -1}));
  // A frame pushed onto the last row: its one-pixel edges stay on it.
  C.SetViewportOrg(0, INT_MAX);
  C.FrameRect({0, 0, 10, 10});
  EXPECT_EQ(M.Record(2).Rect, (TRect{0, INT_MAX, 10, INT_MAX}));
  C.SetViewportOrg(INT_MAX - 5, INT_MIN);
  // The device's bounds seen from an origin of INT_MIN: its negative has no int.
  const TRect Clip = C.ClipRect();
  EXPECT_EQ(Clip.Left, -(INT_MAX - 5));
  EXPECT_EQ(Clip.Top, INT_MAX);
}

// ---- the line stepper --------------------------------------------------------------------

TEST(HostileLines, SkippingLandsWhereSteppingDoes) {
  // Every line between points of a small grid: each step count reached by skipping is the
  // state reached by stepping, and the step ranges hold every pixel inside their box.
  const TRect Box{-2, -1, 3, 2};
  for (int X0 = -5; X0 <= 5; ++X0)
    for (int Y0 = -5; Y0 <= 5; ++Y0)
      for (int X1 = -5; X1 <= 5; X1 += 2)
        for (int Y1 = -5; Y1 <= 5; Y1 += 3) {
          TLineStepper Walk({X0, Y0}, {X1, Y1});
          ASSERT_EQ(Walk.Steps(), std::max(std::abs(X1 - X0), std::abs(Y1 - Y0)));
          long long First = 0, Last = -1;
          const bool Any = Walk.StepRange(Box, First, Last);
          for (long long K = 0; K <= Walk.Steps(); ++K) {
            TLineStepper Skip({X0, Y0}, {X1, Y1});
            Skip.SkipTo(K);
            ASSERT_EQ(Skip.Pos(), Walk.Pos()) << X0 << "," << Y0 << " to " << X1 << "," << Y1 << " step " << K;
            ASSERT_EQ(Skip.AtEnd(), K == Walk.Steps());
            if (PtInRect(Box, Walk.Pos())) {
              ASSERT_TRUE(Any && First <= K && K <= Last);
            }
            // Stepping on from a skip matches too.
            if (K < Walk.Steps()) {
              Skip.Step();
              TLineStepper Next = Walk;
              Next.Step();
              ASSERT_EQ(Skip.Pos(), Next.Pos());
            }
            Walk.Step();
          }
        }
}

TEST(HostileLines, SpansOfTwoToTheThirtyAndBeyondStepToTheirEnd) {
  struct TCase {
    TPoint From, To;
  };
  const TCase Cases[] = {{{0, 0}, {1 << 30, (1 << 30) - 1}},
                         {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
                         {{INT_MAX, 0}, {INT_MIN, 3}},
                         {{0, INT_MIN}, {-7, INT_MAX}}};
  for (const TCase& C : Cases) {
    TLineStepper Line(C.From, C.To);
    Line.Step();
    Line.Step();
    EXPECT_EQ(Line.Taken(), 2);
    Line.SkipTo(Line.Steps() - 3);
    for (int I = 0; I < 3; ++I) {
      EXPECT_FALSE(Line.AtEnd());
      Line.Step();
    }
    EXPECT_TRUE(Line.AtEnd());
    EXPECT_EQ(Line.Pos(), C.To);
  }
}

// ---- the headless rasteriser -------------------------------------------------------------

std::set<int> PaintedColumns(TBitmap& B, int Y) {
  std::set<int> S;
  for (int X = 0; X < B.Width(); ++X)
    if (B.Canvas()->Pixels(X, Y) == clBlack) S.insert(X);
  return S;
}

TEST(HostileRaster, ALineAcrossTheWholeCoordinateRangeDrawsWhatShows) {
  // Dotted and solid, one pixel and wide: the pixels on a 10 x 10 bitmap are those of the
  // pattern at their distance from the line's start.
  for (TPenStyle Style : {psSolid, psDot, psDashDotDot}) {
    TBitmap B(10, 10);
    B.Canvas()->Pen()->SetStyle(Style);
    B.Canvas()->MoveTo(INT_MIN, 5);
    B.Canvas()->LineTo(INT_MAX, 5);
    std::set<int> Want;
    for (int X = 0; X < 10; ++X)
      if (PenDashOn(PenDashPattern(Style), static_cast<long long>(X) - INT_MIN)) Want.insert(X);
    EXPECT_EQ(PaintedColumns(B, 5), Want) << "style " << Style;
    EXPECT_TRUE(PaintedColumns(B, 4).empty());
  }
  TBitmap Wide(10, 10);
  Wide.Canvas()->Pen()->SetWidth(3);
  Wide.Canvas()->MoveTo(-(1 << 28), 5);
  Wide.Canvas()->LineTo(1 << 28, 5);
  for (int Y : {4, 5, 6}) EXPECT_EQ(PaintedColumns(Wide, Y).size(), 10u) << Y;
  EXPECT_TRUE(PaintedColumns(Wide, 3).empty());
}

TEST(HostileRaster, APolygonWithExtremeCornersFillsTheBitmap) {
  TBitmap B(10, 10);
  B.Canvas()->Brush()->SetColor(clBlack);
  B.Canvas()->Polygon({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}});
  for (int Y = 0; Y < 10; ++Y) EXPECT_EQ(PaintedColumns(B, Y).size(), 10u) << Y;
}

TEST(HostileRaster, GlyphsFarTallerThanTheBitmapPaintOnlyWhatShows) {
  for (int Height : {INT_MIN, -1000000000, INT_MAX}) {
    TBitmap B(10, 10);
    TCanvas* C = B.Canvas();
    C->Font()->SetHeight(Height);
    C->Brush()->SetStyle(bsClear);
    EXPECT_GT(C->GetTextMetrics().Height, 0) << Height;
    C->TextOut(0, -(1 << 29), std::string(200, 'W'));
    // The first glyph covers the bitmap; the others lie far to its right.
    for (int Y = 0; Y < 10; ++Y) EXPECT_EQ(PaintedColumns(B, Y).size(), 10u) << Height << " row " << Y;
  }
}

// ---- recording ---------------------------------------------------------------------------

TEST(HostileRecording, ACopyFromFarBeyondTheSourceKeepsOnlyWhatTheSourceHolds) {
  TBitmap Src(1, 1);
  Src.Canvas()->SetPixels(0, 0, clRed);
  TMetafile M;
  M.SetSize(200, 200);
  {
    TMetafileCanvas C(&M, nullptr);
    C.CopyRect({0, 0, 100, 100}, &Src, {0, 0, 100000, 100000});
  }
  // All of it shows white: shrunk a thousand times, each column shows the last source
  // column it covers, and the one pixel there is lies at the first.
  ASSERT_EQ(M.RecordCount(), 1) << M.Dump();
  EXPECT_EQ(M.Record(0).Kind, mrFillRect);
  EXPECT_EQ(M.Record(0).Rect, (TRect{0, 0, 100, 100}));
  EXPECT_EQ(M.Record(0).State.Brush.Color, clWhite);
  // Taller than wide, the rows keep the pixel at their top: one destination row of it.
  TMetafile Tall;
  Tall.SetSize(200, 200);
  {
    TMetafileCanvas C(&Tall, nullptr);
    C.CopyRect({0, 0, 100, 100}, &Src, {0, 0, 100, 100000});
  }
  ASSERT_EQ(Tall.RecordCount(), 2) << Tall.Dump();
  EXPECT_EQ(Tall.Record(0).Kind, mrFillRect);
  const TMetaRecord& Bmp = Tall.Record(1);
  EXPECT_EQ(Bmp.Kind, mrBitmap);
  EXPECT_EQ(Bmp.Image.Width, 1);
  EXPECT_EQ(Bmp.Image.Height, 1);
  EXPECT_EQ(Bmp.Rect, (TRect{0, 0, 1, 1}));

  // Stretched twice over, half of it past the source's corner.
  TBitmap Four(4, 4);
  Four.Canvas()->Brush()->SetColor(clBlue);
  Four.Canvas()->FillRect({0, 0, 4, 4});
  TMetafile N;
  N.SetSize(20, 20);
  {
    TMetafileCanvas C(&N, nullptr);
    C.CopyRect({0, 0, 8, 8}, &Four, {2, 2, 6, 6});
  }
  ASSERT_EQ(N.RecordCount(), 2) << N.Dump();
  EXPECT_EQ(N.Record(1).Image.Width, 2);
  EXPECT_EQ(N.Record(1).Rect, (TRect{0, 0, 4, 4}));
  TBitmap Shown(20, 20);
  Shown.Canvas()->Draw(0, 0, &N);
  EXPECT_EQ(Shown.Canvas()->Pixels(3, 3), clBlue);
  EXPECT_EQ(Shown.Canvas()->Pixels(4, 4), clWhite);
  EXPECT_EQ(Shown.Canvas()->Pixels(7, 0), clWhite);
}

TEST(HostileRecording, AStyledLineFarLongerThanThePageWritesOnlyItsVisibleDashes) {
  TMetafile M;
  M.SetSize(100, 100);
  {
    TMetafileCanvas C(&M, nullptr);
    C.Pen()->SetStyle(psDash);
    C.MoveTo(-(1 << 26), 50);
    C.LineTo(1 << 26, 50);
  }
  const std::vector<std::uint8_t> Bytes = M.SaveToBytes();
  ASSERT_LT(Bytes.size(), 4096u);
  // The pieces of the POLYPOLYLINE cover, on the page, the pixels the pattern puts there.
  auto U32 = [&](std::size_t At) {
    return Bytes[At] | (Bytes[At + 1] << 8) | (Bytes[At + 2] << 16) | (static_cast<std::uint32_t>(Bytes[At + 3]) << 24);
  };
  std::set<int> Covered;
  bool Found = false;
  for (std::size_t At = 0; At + 8 <= Bytes.size(); At += U32(At + 4)) {
    if (U32(At) != emr::POLYPOLYLINE) continue;
    Found = true;
    const std::uint32_t Lines = U32(At + 24);
    const std::size_t PointsAt = At + 32 + 4 * Lines;
    for (std::uint32_t L = 0; L < Lines; ++L) {
      ASSERT_EQ(U32(At + 32 + 4 * L), 2u);
      const auto X0 = static_cast<std::int32_t>(U32(PointsAt + 16 * L));
      const auto X1 = static_cast<std::int32_t>(U32(PointsAt + 16 * L + 8));
      EXPECT_EQ(static_cast<std::int32_t>(U32(PointsAt + 16 * L + 4)), 50);
      for (int X = X0; X < X1; ++X)
        if (X >= 0 && X < 100) Covered.insert(X);
    }
  }
  ASSERT_TRUE(Found);
  std::set<int> Want;
  for (int X = 0; X < 100; ++X)
    if (PenDashOn(PenDashPattern(psDash), static_cast<long long>(X) + (1 << 26))) Want.insert(X);
  EXPECT_EQ(Covered, Want);
}

TEST(HostileRecording, AFontOfHeightIntMinIsRecordedAndWritten) {
  TMetafile M;
  M.SetSize(100, 100);
  {
    TMetafileCanvas C(&M, nullptr);
    C.Font()->SetHeight(INT_MIN);
    C.Brush()->SetStyle(bsClear);
    C.TextOut(INT_MAX - 10, 0, "Ay");
  }
  ASSERT_EQ(M.RecordCount(), 1);
  EXPECT_GT(M.Record(0).TextWidth(), 0);
  EXPECT_FALSE(M.SaveToBytes().empty());
}

TEST(HostileRecording, ReplayingTextWhoseAdvancesRunPastTheCoordinatesClamps) {
  TMetafile M;
  M.SetSize(10, 10);
  TMetaRecord Rec;
  Rec.Kind = mrText;
  Rec.Text = "WWW";
  Rec.Points = {{0, 0}};
  Rec.Dx = {INT_MAX, INT_MAX, INT_MAX};
  Rec.State.Font.Height = -8;
  M.AddRecord(Rec);
  for (const TRect& Dest : {TRect{0, 0, 10, 10}, TRect{INT_MAX - 5, 0, INT_MIN, 20}}) {
    TBitmap B(10, 10);
    B.Canvas()->StretchDraw(Dest, &M);
  }
  TBitmap B(10, 10);
  B.Canvas()->Draw(0, 0, &M);
  EXPECT_EQ(B.Canvas()->Pixels(1, 5), clBlack);
}

// ---- text layout -------------------------------------------------------------------------

TEST(HostileText, MeasuringManyTallLinesSaturatesInsteadOfWrapping) {
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Font()->SetHeight(-100000000);  // lines of 125 000 000 pixels
  std::string Text;
  for (int I = 0; I < 100; ++I) Text += "ab\n";
  TRect R{0, 10, 50, 20};
  const int H = C.DrawText(Text, R, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(H, INT_MAX);
  EXPECT_EQ(R.Bottom, INT_MAX);
  EXPECT_EQ(R.Right, 100000000);  // "ab", 50 000 000 a letter
  EXPECT_EQ(M.RecordCount(), 0);

  // Drawn, the lines below the first lie past the end of the coordinates: they clamp.
  TRect D{0, 0, 50, 20};
  EXPECT_EQ(C.DrawText(Text, D, DT_WORDBREAK), INT_MAX);
}

// ---- dates -------------------------------------------------------------------------------

TEST(HostileDates, TruncOfWhatIsNoDayCountIsDefined) {
  struct TCase {
    double Value;
    std::int64_t Want;
  };
  const TCase Cases[] = {{std::nan(""), 0},
                         {HUGE_VAL, INT64_MAX},
                         {-HUGE_VAL, INT64_MIN},
                         {1e19, INT64_MAX},
                         {-1e19, INT64_MIN},
                         {9223372036854775808.0, INT64_MAX},
                         {-9223372036854775808.0, INT64_MIN},
                         {4611686018427387904.5, 4611686018427387904LL},
                         {-2.75, -2}};
  for (const TCase& C : Cases) EXPECT_EQ(Trunc(C.Value), C.Want) << C.Value;
  // The decoders read such values as the zero date, and so does the formatter.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", std::nan("")), "0000-00-00 00:00");
}

}  // namespace
