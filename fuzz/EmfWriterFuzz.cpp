// A page drawn by a sequence of canvas calls with any coordinates, pens, fonts, clips and
// copies, saved as EMF and replayed onto a bitmap. The model: the file is a well-formed
// record list whose header counts its bytes and records and which ends with EOF, and its
// size stays within what the page can show: per segment no more dash pieces than the page
// is long, per bitmap no more pixels than its source holds.
#include <algorithm>

#include "Framework/EmfWriter.h"
#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& B, std::size_t At) {
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<std::uint32_t>(B[At + 3]) << 24);
}

TRect AnyRect(TFuzzInput& In) { return {In.Coord(), In.Coord(), In.Coord(), In.Coord()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  TMetafile M;
  const int W = 1 + In.Byte() % 64, H = 1 + In.Byte() % 64;
  M.SetSize(W, H);
  M.SetPixelsPerInch(1 + In.Byte(), 1 + In.Byte());
  TBitmap Source(1 + In.Byte() % 4, 1 + In.Byte() % 4);
  Source.Canvas()->SetPixels(0, 0, static_cast<TColor>(In.Take<std::uint32_t>() & 0xFFFFFF));
  {
    TMetafileCanvas C(&M, nullptr);
    for (int Op = 0; Op < 48 && !In.Empty(); ++Op) {
      switch (In.Byte() % 10) {
        case 0:
          C.Pen()->SetStyle(static_cast<TPenStyle>(In.Byte() % 7));
          // Wide pens cost their width on every step of a line; kept to sizes pages use.
          C.Pen()->SetWidth(In.Byte() % 33);
          C.Pen()->SetMode(static_cast<TPenMode>(In.Byte() % 16));
          C.Pen()->SetColor(static_cast<TColor>(In.Take<std::uint32_t>() & 0xFFFFFF));
          break;
        case 1:
          if (In.Bool()) C.Brush()->SetStyle(bsClear);
          else C.Brush()->SetColor(static_cast<TColor>(In.Take<std::uint32_t>() & 0xFFFFFF));
          break;
        case 2: C.Font()->SetHeight(In.Coord()); break;
        case 3:
          switch (In.Byte() % 3) {
            case 0: C.SetClipRect(AnyRect(In)); break;
            case 1: C.IntersectClipRect(AnyRect(In)); break;
            default: C.ResetClip(); break;
          }
          break;
        case 4: C.SetViewportOrg(In.Coord(), In.Coord()); break;
        case 5: {
          const int X = In.Coord(), Y = In.Coord();
          if (In.Bool()) C.MoveTo(X, Y);
          else C.LineTo(X, Y);
          break;
        }
        case 6: {
          std::vector<TPoint> P(1 + In.Byte() % 8);
          for (auto& Pt : P) Pt = {In.Coord(), In.Coord()};
          if (In.Bool()) C.Polyline(P);
          else C.Polygon(P);
          break;
        }
        case 7: {
          const TRect R = AnyRect(In);
          switch (In.Byte() % 3) {
            case 0: C.Rectangle(R.Left, R.Top, R.Right, R.Bottom); break;
            case 1: C.FillRect(R); break;
            default: C.FrameRect(R); break;
          }
          break;
        }
        case 8: {
          const int X = In.Coord(), Y = In.Coord();
          const std::string T = In.Text(16);
          if (In.Bool()) C.TextOut(X, Y, T);
          else C.TextRect(AnyRect(In), X, Y, T);
          break;
        }
        case 9: {
          const TRect Dest = AnyRect(In), Src = AnyRect(In);
          C.CopyRect(Dest, &Source, Src);
          break;
        }
      }
    }
  }

  const std::vector<std::uint8_t> Bytes = M.SaveToBytes();
  FUZZ_CHECK(Bytes.size() >= 108 && Bytes.size() % 4 == 0);
  FUZZ_CHECK(U32(Bytes, 0) == emr::HEADER);
  FUZZ_CHECK(U32(Bytes, 48) == Bytes.size());
  std::size_t At = 0, Records = 0;
  std::uint32_t Last = 0;
  while (At < Bytes.size()) {
    FUZZ_CHECK(At + 8 <= Bytes.size());
    const std::uint32_t RecSize = U32(Bytes, At + 4);
    FUZZ_CHECK(RecSize >= 8 && RecSize % 4 == 0 && At + RecSize <= Bytes.size());
    Last = U32(Bytes, At);
    At += RecSize;
    ++Records;
  }
  FUZZ_CHECK(Last == emr::EOF_);
  FUZZ_CHECK(U32(Bytes, 52) == Records);

  // What the page can show bounds the file: a fixed cost per record, every point, every
  // glyph, every pixel of a recorded bitmap, and per segment of a styled stroke no more
  // dash pieces (16 bytes, 4 for the count) than the page is long.
  std::size_t Bound = 4096;
  const std::size_t Long = static_cast<std::size_t>(std::max(W, H)) + 4;
  for (const auto& R : M.Records()) {
    Bound += 512 + 8 * R.Points.size() + 8 * R.Text.size() + 16 * R.Dx.size();
    Bound += 3 * R.Image.Pixels.size() + 4 * static_cast<std::size_t>(std::max(R.Image.Height, 0));
    const std::size_t Segments = R.Kind == mrRectangle ? 4 : R.Points.size() + 1;
    Bound += Segments * Long * 20;
  }
  FUZZ_CHECK(Bytes.size() <= Bound);

  TBitmap Shown(W, H);
  Shown.Canvas()->Draw(0, 0, &M);
  return 0;
}
