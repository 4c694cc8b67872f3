// The day view in the platform's palette (SystemColors): the grid, the headers and the
// selection take the palette's colours, and every text drawn stays legible (4.5:1) on what it
// is drawn on, appointments of any colour included, under light, dark and high-contrast
// palettes and one whose own pairs do not contrast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaysTestSupport.h"
#include "Framework/Headless/HeadlessGraphics.h"

namespace kirva::test {
namespace {

struct TPalette {
  const char* Name;
  TColor Window, WindowText, Face, FaceText, Shadow, Highlight, HighlightText;
};

const TPalette Palettes[] = {
    {"classic", 0xFFFFFF, 0x000000, 0xC8D0D4, 0x000000, 0x808080, 0x6A240A, 0xFFFFFF},
    {"dark", 0x202020, 0xE0E0E0, 0x333333, 0xEEEEEE, 0x555555, 0xD77800, 0xFFFFFF},
    {"high contrast black", 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFF00, 0x000000},
    {"high contrast white", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x37006E, 0xFFFFFF},
    // A theme whose own pairs fail: grey on grey everywhere.
    {"poor", 0x707070, 0x808080, 0x606060, 0x707070, 0x505050, 0x909090, 0xA0A0A0},
};

// The colour of the last fill before record Index whose rectangle holds point P: what a
// text at P is drawn on.
TColor Beneath(const TMetafile& M, int Index, TPoint P) {
  for (int I = Index - 1; I >= 0; --I) {
    const TMetaRecord& R = M.Record(I);
    if (R.Kind == mrFillRect && PtInRect(R.Rect, P)) return R.State.Brush.Color;
    if (R.Kind == mrText && R.HasOpaque && PtInRect(R.Opaque, P)) return R.State.Brush.Color;
  }
  return clNone;
}

// Every text of M against what it is drawn on: the lowest contrast, and how many were
// checked.
double LowestContrast(const TMetafile& M, int& Checked) {
  double Lowest = 21;
  Checked = 0;
  for (int I = 0; I < M.RecordCount(); ++I) {
    const TMetaRecord& R = M.Record(I);
    if (R.Kind != mrText || R.Text.empty()) continue;
    const TColor Back = Beneath(M, I, TPoint{R.Points[0].X + 1, R.Points[0].Y + 1});
    if (Back == clNone) continue;
    Lowest = std::min(Lowest, ContrastRatio(R.State.Font.Color, Back));
    ++Checked;
  }
  return Lowest;
}

class DaysPaletteTest : public DaysTest {
protected:
  void TearDown() override {
    HeadlessGraphics().ResetSysColors();
    DaysTest::TearDown();
  }
  static void Use(const TPalette& P) {
    THeadlessGraphics& G = HeadlessGraphics();
    G.ResetSysColors();
    G.SetSysColor(5, P.Window);
    G.SetSysColor(8, P.WindowText);
    G.SetSysColor(15, P.Face);
    G.SetSysColor(18, P.FaceText);
    G.SetSysColor(16, P.Shadow);
    G.SetSysColor(13, P.Highlight);
    G.SetSysColor(14, P.HighlightText);
  }
};

TEST_F(DaysPaletteTest, OffTheAttributesKeepTheirColours) {
  Comparative({"Room A"}, kMonday);
  Days->HdrAttr()->SetColor(clYellow);
  Use(Palettes[1]);
  TMetafile M;
  {
    TMetafileCanvas C(&M, nullptr);
    Days->DrawColGroupHdr(&C, 0, false);
  }
  EXPECT_EQ(M.Record(0).State.Brush.Color, clYellow);
  Days->SetSystemColors(true);
  M.Clear();
  {
    TMetafileCanvas C(&M, nullptr);
    Days->DrawColGroupHdr(&C, 0, false);
  }
  EXPECT_EQ(M.Record(0).State.Brush.Color, Palettes[1].Face);
  EXPECT_EQ(Days->HdrAttr()->Color(), clYellow);  // the attribute itself is left alone
}

TEST_F(DaysPaletteTest, EveryTextIsLegibleOnWhatItIsDrawnOn) {
  Serve("Room A", 0, 9, 0, 11, 0, "a");
  Connect();
  Comparative({"Room A", "Room B"}, kMonday);
  Days->SetTopRow(Days->TimeToRow(T(8, 0)));
  Days->SetSystemColors(true);
  Days->SetFocus();
  Days->SetSelStart(TPoint{0, Days->TimeToRow(T(8, 30))});
  Days->SetSelEnd(TPoint{0, Days->TimeToRow(T(9, 30))});
  // The appointment's own colour against the palette; clDefault takes the attribute's
  // lime, with the control's font colour (the palette's window text) on it.
  const TColor ApptColors[] = {clDefault, clYellow, clNavy, clBlack, clWhite, clGray,
                               RGB(200, 30, 30), RGB(30, 200, 30)};
  for (const TPalette& P : Palettes) {
    SCOPED_TRACE(P.Name);
    Use(P);
    // Headers (one selected), the time ruler (a selected row), the cells.
    TMetafile Grid;
    {
      TMetafileCanvas C(&Grid, nullptr);
      C.Font()->Assign(Days->Font());
      Days->DrawColGroupHdr(&C, 0, false);
      Days->DrawColGroupHdr(&C, 1, false);
      Days->DrawFancyRowHdrs(&C);
    }
    int Checked = 0;
    EXPECT_GE(LowestContrast(Grid, Checked), 4.5);
    EXPECT_GE(Checked, 10);
    for (TColor AC : ApptColors) {
      SCOPED_TRACE(testing::Message() << "appointment colour " << std::hex << AC);
      Appt("a")->SetColor(AC);
      for (bool Selected : {false, true}) {
        TMetafile Box;
        {
          TMetafileCanvas C(&Box, nullptr);
          Days->DrawApptDetail(&C, TRect{0, 0, 90, 50}, Appt("a"), Selected, 0, 18, 21);
        }
        EXPECT_GE(LowestContrast(Box, Checked), 4.5);
        EXPECT_EQ(Checked, 1);
        // The frame stands out from the grid.
        for (const TMetaRecord& R : Box.Records())
          if (R.Kind == mrPolyline && R.Points.size() == 5) {
            EXPECT_GE(ContrastRatio(R.State.Pen.Color, P.Window), 3.0);
          }
      }
    }
  }
}

TEST_F(DaysPaletteTest, TheGridAndTheSelectionTakeThePalette) {
  Comparative({"Room A"}, kMonday);
  Days->SetSystemColors(true);
  Use(Palettes[1]);
  // Early morning, before the working hours' shade; the anchor cell is framed, the rest of
  // the selection filled.
  const int Row = Days->TimeToRow(T(4, 0));
  Days->SetTopRow(Row);
  Days->SetSelStart(TPoint{0, Row});
  Days->SetSelEnd(TPoint{0, Row + 1});
  HeadlessWindows().PaintNow(Days.get());
  ASSERT_FALSE(Days->PaintBuffer()->Empty());
  const TPixelImage Pic = Days->PaintBuffer()->ReadPixels();
  auto At = [&Pic](int X, int Y) { return ColorFromPixel(Pic.At(X, Y)); };
  const TRect Sel = Days->CellRect(0, Row + 1), Free = Days->CellRect(0, Row + 4);
  EXPECT_EQ(At(Sel.Left + Sel.Width() / 2, Sel.Top + Sel.Height() / 2), Palettes[1].Highlight);
  EXPECT_EQ(At(Free.Left + Free.Width() / 2, Free.Top + Free.Height() / 2), Palettes[1].Window);
  EXPECT_EQ(At(Free.Right - 1, Free.Top + 3), Palettes[1].Shadow);  // the grid line
  EXPECT_EQ(At(3, 3), Palettes[1].Face);                             // a header
  // Working hours in a shade of the highlight.
  Days->SetTopRow(Days->TimeToRow(T(9, 0)));
  HeadlessWindows().PaintNow(Days.get());
  const TPixelImage Later = Days->PaintBuffer()->ReadPixels();
  const TRect Work = Days->CellRect(0, Days->TimeToRow(T(10, 0)));
  EXPECT_EQ(ColorFromPixel(Later.At(Work.Left + 5, Work.Top + 5)),
            BlendColors(Palettes[1].Window, Palettes[1].Highlight, 0.12));
}

}  // namespace
}  // namespace kirva::test
