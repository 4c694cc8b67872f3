// DrawText on a recording canvas and on a small bitmap, with any flags, rectangle, font
// height and text. The model: measuring draws nothing and gives a whole number of lines of
// the font's height (saturated, never negative); drawing leaves the rectangle alone and, for
// the layouts that show every line, reports the height measuring gave; without prefixes or
// an ellipsis, every line drawn is a piece of the text; the runs of one line follow each other
// without gap or overlap.
#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  constexpr unsigned Known = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_WORDBREAK |
                             DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL |
                             DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_HIDEPREFIX;
  const unsigned Format = In.Take<std::uint32_t>() & Known;
  const TRect R{In.Coord(), In.Coord(), In.Coord(), In.Coord()};
  const int FontHeight = In.Coord();
  const bool Opaque = In.Bool();
  const std::string Text = In.Rest(1024);

  TMetafile M;
  M.SetSize(64, 64);
  TMetafileCanvas C(&M, nullptr);
  C.Font()->SetHeight(FontHeight);
  if (!Opaque) C.Brush()->SetStyle(bsClear);
  const int LineHeight = C.GetTextMetrics().Height;

  TRect Measured = R;
  const int Height = C.DrawText(Text, Measured, Format | DT_CALCRECT);
  FUZZ_CHECK(M.RecordCount() == 0);
  FUZZ_CHECK(Height >= 0);
  FUZZ_CHECK(Measured.Left == R.Left && Measured.Top == R.Top);
  FUZZ_CHECK(Measured.Right >= R.Left);
  FUZZ_CHECK(Measured.Bottom == SatAdd(R.Top, Height));
  if (LineHeight > 0) {
    FUZZ_CHECK(Height >= LineHeight);
    if (Height < INT32_MAX) FUZZ_CHECK(Height % LineHeight == 0);
  }

  TRect Drawn = R;
  std::string Modified;
  const int DrawnHeight = C.DrawText(Text, Drawn, Format, &Modified);
  FUZZ_CHECK(Drawn == R);
  const bool Single = (Format & DT_SINGLELINE) != 0;
  const bool Placed = Single && (Format & (DT_VCENTER | DT_BOTTOM));
  if (!(Format & DT_EDITCONTROL) && !Placed) FUZZ_CHECK(DrawnHeight == Height);
  if (!(Format & DT_MODIFYSTRING) || !(Format & DT_END_ELLIPSIS)) FUZZ_CHECK(Modified == Text);
  const std::string Display = EncodeUtf8(DecodeUtf8(Text));  // invalid bytes as code points
  int Lines = 0;
  const TMetaRecord* Prev = nullptr;
  for (const auto& Rec : M.Records()) {
    if (Rec.Kind != mrText) continue;
    // A run continues its line where the one before it ended; anything else is a new line
    // (lines pushed to the end of the coordinates all clamp onto its last row).
    const bool Saturated = Rec.Points[0].Y == INT32_MAX || Rec.Points[0].Y == INT32_MIN;
    if (!Prev || Prev->Points[0].Y != Rec.Points[0].Y) ++Lines;
    else if (!Saturated) {
      long long PrevWidth = 0;
      for (int A : Prev->Dx) PrevWidth += A;
      FUZZ_CHECK(Rec.Points[0].X == SatAdd(Prev->Points[0].X, PrevWidth));
    }
    Prev = &Rec;
    if ((Format & DT_NOPREFIX) && !(Format & DT_END_ELLIPSIS))
      FUZZ_CHECK(Display.find(Rec.Text) != std::string::npos);
  }
  if (Single) FUZZ_CHECK(Lines <= 1);

  // The same on pixels, where the rasteriser must cost what the bitmap shows.
  TBitmap B(16, 16);
  B.Canvas()->Font()->SetHeight(FontHeight);
  if (!Opaque) B.Canvas()->Brush()->SetStyle(bsClear);
  TRect OnBitmap = R;
  B.Canvas()->DrawText(Text, OnBitmap, Format);
  return 0;
}
