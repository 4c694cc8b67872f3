/*
 * Measures and draws without a display, by integer rules that give the same result on every run. A
 * surface owns a pixel image and a recorded picture; the device it hands out sends each drawing
 * call first to a metafile recorder and then to a raster that writes the pixels. The raster first
 * reduces the caller's state to a clip box inside the image, and its pixel writes rely on that box
 * instead of checking bounds again. Text measuring and text drawing share the same static metrics,
 * so measured widths match the drawn boxes. The backend at the end creates surfaces and keeps a
 * changeable table of system colours.
 */
#include "Framework/Headless/HeadlessGraphics.h"

#include <algorithm>
#include <cmath>

namespace kirva {

// ---- metrics -----------------------------------------------------------------------------
THeadlessMetrics::THeadlessMetrics(const TDeviceCaps& Caps) : FCaps(Caps) {}

// Serves as the default argument of the constructor and as the base of a surface device's Caps,
// which replaces the resolution with the surface's own size.
TDeviceCaps THeadlessMetrics::ScreenCaps() {
  TDeviceCaps C;
  C.LogPixelsX = C.LogPixelsY = 96;
  C.HorzRes = C.PhysicalWidth = 1024;
  C.VertRes = C.PhysicalHeight = 768;
  return C;
}

// A negative Height is the character height itself; a positive one is the whole line, from which
// the leading is taken off. Height 15 gives 15 - 3 = 12, and 0 is treated as -11 and gives 11.
int THeadlessMetrics::CharHeight(const TFontData& Font) {
  const int H = Font.Height == 0 ? -11 : Font.Height;
  // 64 bits: -INT_MIN has no int.
  return H < 0 ? ClampToInt32(-static_cast<std::int64_t>(H)) : H - H / 5;
}

// The bold pixel is added after the minimum is applied, so a one-pixel font advances 1 when plain
// and 2 when bold.
int THeadlessMetrics::Advance(const TFontData& Font) {
  return std::max(1, CharHeight(Font) / 2) + (Font.Style.Contains(fsBold) ? 1 : 0);
}

// In both branches InternalLeading is the line height less the character height, which is the gap
// TextOut leaves above a glyph box. Height 16 gives descent 3, ascent 13 and leading 3.
TTextMetrics THeadlessMetrics::FontMetrics(const TFontData& Font) {
  const int H = Font.Height == 0 ? -11 : Font.Height;
  TTextMetrics M;
  if (H < 0) {
    const int C = ClampToInt32(-static_cast<std::int64_t>(H));
    // SatAdd keeps an enormous font's line height at the int limit instead of overflowing.
    M.Height = SatAdd(C, C / 4);
    M.Descent = C / 4;
    M.Ascent = C;
    M.InternalLeading = C / 4;
  } else {
    M.Height = H;
    M.Descent = H / 5;
    M.Ascent = H - H / 5;
    M.InternalLeading = H / 5;
  }
  M.AveCharWidth = Advance(Font);
  return M;
}

TTextMetrics THeadlessMetrics::TextMetrics(const TFontData& Font) const {
  return FontMetrics(Font);
}

// Appends to Advances without clearing it, one entry per code point and not per byte: a two-byte
// UTF-8 letter adds a single entry.
void THeadlessMetrics::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                     std::vector<int>& Advances) const {
  const int A = Advance(Font);
  Advances.insert(Advances.end(), DecodeUtf8(Text).size(), A);
}

// ---- raster ------------------------------------------------------------------------------
namespace {

// Combines pen P with destination D bit by bit. The complements also set the top byte, so the
// result is cut to 24 bits: pmNotCopy of 0x0000FF gives 0xFFFFFF00 and returns 0xFFFF00.
std::uint32_t Rop2(TPenMode Mode, std::uint32_t P, std::uint32_t D) {
  std::uint32_t R = 0;
  switch (Mode) {
    case pmBlack: R = 0; break;
    case pmNotMerge: R = ~(P | D); break;
    case pmMaskNotPen: R = ~P & D; break;
    case pmNotCopy: R = ~P; break;
    case pmMaskPenNot: R = P & ~D; break;
    case pmNot: R = ~D; break;
    case pmXor: R = P ^ D; break;
    case pmNotMask: R = ~(P & D); break;
    case pmMask: R = P & D; break;
    case pmNotXor: R = ~(P ^ D); break;
    case pmNop: R = D; break;
    case pmMergeNotPen: R = ~P | D; break;
    case pmCopy: R = P; break;
    case pmMergePenNot: R = P | ~D; break;
    case pmMerge: R = P | D; break;
    case pmWhite: R = 0xFFFFFF; break;
  }
  return R & 0xFFFFFF;
}

}  // namespace

// Starts from the image's bounds and can only shrink, so a caller's clip that reaches past the
// surface never leads to an index outside Pixels.
TRect THeadlessRaster::ClipBox(const TDeviceState& S) const {
  TRect B{0, 0, FImage->Width, FImage->Height};
  if (S.Clipped) IntersectRect(B, B, S.Clip);
  return B;
}

// Clip must come from ClipBox, because the index is not checked against the image. The operation
// works on colour values, so the stored pixel is converted to a colour and the result back again;
// plotting the same colour twice with pmXor restores the RGB.
void THeadlessRaster::Plot(int X, int Y, TColor Color, TPenMode Mode, const TRect& Clip) {
  if (!PtInRect(Clip, {X, Y})) return;
  auto& Px = FImage->Pixels[static_cast<std::size_t>(Y) * FImage->Width + X];
  const std::uint32_t P = static_cast<std::uint32_t>(Color) & 0xFFFFFF;
  const std::uint32_t D = ColorFromPixel(Px) & 0xFFFFFF;
  Px = PixelFromColor(static_cast<TColor>(Rop2(Mode, P, D)));
}

// Covers X1 up to but not including X2. Trimming to the clip before the loop keeps the cost to
// visible pixels however long the span is; a reversed or fully clipped span draws nothing.
void THeadlessRaster::Span(int X1, int X2, int Y, TColor Color, TPenMode Mode,
                           const TRect& Clip) {
  if (Y < Clip.Top || Y >= Clip.Bottom) return;
  X1 = std::max(X1, Clip.Left);
  X2 = std::min(X2, Clip.Right);
  for (int X = X1; X < X2; ++X) Plot(X, Y, Color, Mode, Clip);
}

// Stores the brush colour directly and does not apply the pen mode, unlike the interiors drawn by
// Polygon and Rectangle.
void THeadlessRaster::FillRect(const TRect& R, const TDeviceState& S) {
  if (S.Brush.Style == bsClear) return;
  TRect C;
  if (!IntersectRect(C, R, ClipBox(S))) return;
  const TPixel P = PixelFromColor(S.Brush.Color);
  for (int Y = C.Top; Y < C.Bottom; ++Y)
    std::fill_n(FImage->Pixels.begin() + static_cast<std::ptrdiff_t>(Y) * FImage->Width + C.Left,
                C.Width(), P);
}

// Plots a disc of diameter Width centred on the given pixel. Polyline must have set FDoneBox and
// sized Done to it beforehand, since Done is indexed relative to that box. Neighbouring discs
// overlap heavily, and without the map a pmXor stroke would flip its pixels back and forth.
void THeadlessRaster::Stamp(int X, int Y, int Width, TColor Color, TPenMode Mode,
                            const TRect& Clip, std::vector<std::uint8_t>& Done) {
  const double R = Width / 2.0;
  // The pen's square, cut to the part of the surface the stroke can cover.
  const long long Lo = -(Width - 1) / 2 - 1, Hi = Width / 2 + 1;
  // These offsets are 64-bit because the box edge less the centre can exceed an int. Limiting them
  // to the box also keeps a huge pen from looping over its whole square.
  const long long DY0 = std::max(Lo, static_cast<long long>(FDoneBox.Top) - Y);
  const long long DY1 = std::min(Hi, static_cast<long long>(FDoneBox.Bottom) - 1 - Y);
  const long long DX0 = std::max(Lo, static_cast<long long>(FDoneBox.Left) - X);
  const long long DX1 = std::min(Hi, static_cast<long long>(FDoneBox.Right) - 1 - X);
  for (long long DY = DY0; DY <= DY1; ++DY)
    for (long long DX = DX0; DX <= DX1; ++DX) {
      // Width 5 gives R * R = 6.25: offset (2, 1) sums to 5 and is kept, (2, 2) sums to 8 and is
      // dropped, so the disc is a 5 x 5 square without its corners.
      if (static_cast<double>(DX * DX + DY * DY) > R * R) continue;
      const int PX = static_cast<int>(X + DX), PY = static_cast<int>(Y + DY);
      if (!PtInRect(Clip, {PX, PY}) || !PtInRect(FDoneBox, {PX, PY})) continue;
      auto& F = Done[static_cast<std::size_t>(PY - FDoneBox.Top) * FDoneBox.Width() +
                     (PX - FDoneBox.Left)];
      if (F) continue;  // a wide stroke covers a pixel once, whatever the pen mode
      F = 1;
      Plot(PX, PY, Color, Mode, Clip);
    }
}

// Draws one stretch of a polyline. A non-null Done selects the wide pen, which stamps discs;
// otherwise single pixels are plotted. DashPos carries the dash position from one segment to the
// next.
void THeadlessRaster::Segment(TPoint A, TPoint B, const TDeviceState& S, bool LastPoint,
                              long long& DashPos, std::vector<std::uint8_t>* Done) {
  const TRect Clip = ClipBox(S);
  // Pens wider than one pixel use the solid pattern whatever their style.
  const auto& Pattern = S.Pen.Width > 1 ? PenDashPattern(psSolid) : PenDashPattern(S.Pen.Style);
  TLineStepper Line(A, B);
  // Pixels 0 .. Count-1 of the segment are drawn, the end point only when asked for.
  const long long Count = Line.Steps() + (LastPoint ? 1 : 0);
  const long long Start = DashPos;
  // Advanced by the full length before any early return, so a segment that is clipped away still
  // moves the pattern on and the dashes do not shift with the clip.
  DashPos += Count;
  // Only the stretch that can reach the clip is walked; a wide pen reaches further.
  TRect Reach = Done ? FDoneBox : Clip;
  // A disc centred outside the coverage box can still reach into it, so the walk is widened by
  // half the pen plus a margin.
  if (Done) InflateRect(Reach, S.Pen.Width / 2 + 2, S.Pen.Width / 2 + 2);
  long long First = 0, Last = 0;
  if (!Line.StepRange(Reach, First, Last)) return;
  // Drops the end point when it was not asked for, even if the clip reaches it. With 10 steps and
  // LastPoint false, Count is 10 and K stops at 9. A segment of no steps leaves Last below First
  // and draws nothing.
  Last = std::min(Last, Count - 1);
  if (First > Last) return;
  Line.SkipTo(First);
  for (long long K = First;; ++K) {
    // The position counts from the start of the whole figure, not of this segment or of its
    // visible part.
    if (PenDashOn(Pattern, Start + K)) {
      const TPoint P = Line.Pos();
      if (Done) Stamp(P.X, P.Y, S.Pen.Width, S.Pen.Color, S.Pen.Mode, Clip, *Done);
      else Plot(P.X, P.Y, S.Pen.Color, S.Pen.Mode, Clip);
    }
    if (K == Last) break;
    Line.Step();
  }
}

// Draws the outline for Polygon and Rectangle as well as open lines. One dash position runs
// through all segments, so a pattern continues round the corners.
void THeadlessRaster::Polyline(const std::vector<TPoint>& Points, const TDeviceState& S,
                               bool Closed) {
  if (S.Pen.Style == psClear || Points.size() < 2) return;
  std::vector<TPoint> P = Points;
  // The closing point is added only when the figure does not already end where it began, which
  // avoids an extra segment of no length.
  if (Closed && !(P.front() == P.back())) P.push_back(P.front());
  long long DashPos = 0;
  if (S.Pen.Width > 1) {
    // Which pixels the stroke has covered, over the part of the surface it can reach.
    TRect Box{P[0].X, P[0].Y, SatAdd(P[0].X, 1), SatAdd(P[0].Y, 1)};
    for (const auto& Pt : P) {
      Box.Left = std::min(Box.Left, Pt.X);
      Box.Top = std::min(Box.Top, Pt.Y);
      Box.Right = std::max(Box.Right, SatAdd(Pt.X, 1));
      Box.Bottom = std::max(Box.Bottom, SatAdd(Pt.Y, 1));
    }
    // The box around the points grows by half the pen plus two pixels on each side, 5 for a width
    // of 6, so that discs at the outermost points fit.
    InflateRect(Box, S.Pen.Width / 2 + 2, S.Pen.Width / 2 + 2);
    // FDoneBox has to be set before Done is sized and before Segment runs, as Segment and Stamp
    // both read it. Cutting it to the clip bounds the map's memory by the visible area.
    if (!IntersectRect(FDoneBox, Box, ClipBox(S))) return;
    std::vector<std::uint8_t> Done(static_cast<std::size_t>(FDoneBox.Width()) * FDoneBox.Height(), 0);
    // Each segment draws its end point here, so an open stroke gets its round end. Joints are
    // stamped twice, but Done lets each pixel through once.
    for (std::size_t I = 0; I + 1 < P.size(); ++I) Segment(P[I], P[I + 1], S, true, DashPos, &Done);
    return;
  }
  // Every segment leaves out its end point: the next one starts there, and a closed
  // figure ends where it began, so each corner is drawn once (which XOR pens rely on).
  for (std::size_t I = 0; I + 1 < P.size(); ++I) Segment(P[I], P[I + 1], S, false, DashPos, nullptr);
}

// The interior is filled first and the outline goes over it. Both combine with the surface through
// the pen mode, and with fewer than three points only the outline is attempted.
void THeadlessRaster::Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) {
  if (Points.size() >= 3 && S.Brush.Style != bsClear) {
    const TRect Clip = ClipBox(S);
    PolygonSpans(Points, Clip.Top, Clip.Bottom,
                 [&](int Y, int X1, int X2) { Span(X1, X2, Y, S.Brush.Color, S.Pen.Mode, Clip); });
  }
  Polyline(Points, S, true);
}

void THeadlessRaster::Rectangle(const TRect& R, const TDeviceState& S) {
  if (IsRectEmpty(R)) return;
  const TRect Clip = ClipBox(S);
  // For {0, 0, 10, 10} a one-pixel pen leaves columns and rows 1 to 8 to the brush and draws its
  // border on 0 and 9. A clear pen fills 0 to 8, and a wide pen fills 0 to 9 before the stroke
  // goes over the edge.
  if (S.Brush.Style != bsClear) {
    // Without a pen the figure is one pixel smaller, as the platform draws it; a one-pixel
    // pen's border is the pen's alone (a raster operation meets the brush only inside).
    const TRect F = S.Pen.Style == psClear ? TRect{R.Left, R.Top, R.Right - 1, R.Bottom - 1}
                    : S.Pen.Width <= 1     ? TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}
                                           : R;
    for (int Y = std::max(F.Top, Clip.Top); Y < std::min(F.Bottom, Clip.Bottom); ++Y)
      Span(F.Left, F.Right, Y, S.Brush.Color, S.Pen.Mode, Clip);
  }
  if (S.Pen.Style == psClear) return;
  // Anticlockwise from the top-right corner, as the platform goes round: where a styled
  // pen's pattern starts.
  Polyline({{R.Right - 1, R.Top}, {R.Left, R.Top}, {R.Left, R.Bottom - 1},
            {R.Right - 1, R.Bottom - 1}},
           S, true);
}

// Stores the colour as given; the pen mode plays no part.
void THeadlessRaster::SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) {
  if (!PtInRect(ClipBox(S), P)) return;
  FImage->Pixels[static_cast<std::size_t>(P.Y) * FImage->Width + P.X] = PixelFromColor(Color);
}

// Works in layers: the opaque background, then each character's box with its underline and
// strike-out. The glyph shapes are plain boxes, so only the advances and the font's measures
// affect the result.
void THeadlessRaster::TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
                              const TRect* TextClip, const TRect* Opaque,
                              const TDeviceState& S) {
  // The text clip is merged into a copy, as it must not outlast this call. An existing clip is
  // narrowed by it, never replaced.
  TDeviceState CS = S;
  if (TextClip) {
    if (CS.Clipped) IntersectRect(CS.Clip, CS.Clip, *TextClip);
    else {
      CS.Clipped = true;
      CS.Clip = *TextClip;
    }
  }
  if (Opaque) {
    // The style is forced to solid because FillRect skips a clear brush; the colour is still the
    // brush's. Starting from CS keeps the background inside the text clip too.
    TDeviceState OS = CS;
    OS.Brush.Style = bsSolid;
    FillRect(*Opaque, OS);
  }
  const TTextMetrics M = THeadlessMetrics::FontMetrics(S.Font);
  const int C = THeadlessMetrics::CharHeight(S.Font);
  const int A = THeadlessMetrics::Advance(S.Font);
  const std::u32string Chars = DecodeUtf8(Text);
  const TRect Clip = ClipBox(CS);
  if (IsRectEmpty(Clip)) return;
  // A glyph's rows, cut to the clip: a glyph may be far taller than the surface.
  const long long GlyphTop = std::max(static_cast<long long>(P.Y) + (M.Height - C),
                                      static_cast<long long>(Clip.Top));
  const long long GlyphBottom = std::min(static_cast<long long>(P.Y) + M.Ascent,
                                         static_cast<long long>(Clip.Bottom));
  // At Height -11 and P.Y 0, the line height is 13 and the ascent 11: an unclipped box takes rows
  // 2 to 10, the underline row 11 and the strike-out row 11 - 3 = 8.
  const long long Baseline = static_cast<long long>(P.Y) + M.Ascent;
  const long long Strike = Baseline - C / 3;
  // Rejects rows that miss the clip while the values are still 64-bit; only then can Y be narrowed
  // to int without changing, and clamped X values still cover the visible part.
  auto Row = [&](long long X1, long long X2, long long Y) {
    if (Y < Clip.Top || Y >= Clip.Bottom || X2 <= Clip.Left || X1 >= Clip.Right) return;
    Span(ClampToInt32(X1), ClampToInt32(X2), static_cast<int>(Y), S.Font.Color, pmCopy, Clip);
  };
  long long X = P.X;
  for (std::size_t I = 0; I < Chars.size(); ++I) {
    // Dx is matched by code point, not by byte; characters past its end use the font's own
    // advance.
    const long long Adv = I < Dx.size() ? Dx[I] : A;
    if (Chars[I] != U' ') {
      // One column is left free so that neighbouring boxes stay apart, but a box is at least one
      // column wide even for an advance of 1 or 0.
      const long long W = std::max(1LL, Adv - 1);
      if (X + W > Clip.Left && X < Clip.Right)
        for (long long Y = GlyphTop; Y < GlyphBottom; ++Y) Row(X, X + W, Y);
    }
    // Outside the test for spaces, so the lines run unbroken between words.
    if (S.Font.Style.Contains(fsUnderline)) Row(X, X + Adv, Baseline);
    if (S.Font.Style.Contains(fsStrikeOut)) Row(X, X + Adv, Strike);
    X += Adv;
  }
}

// Goes through the visible destination pixels and looks up the source pixel for each, so
// stretching leaves no holes. Where the source rectangle lies outside the source image, the
// destination keeps its pixels.
void THeadlessRaster::DrawBitmap(const TRect& Dest, const TPixelImage& Source,
                                 const TRect& SrcRect, TBitmapDrawMode Mode,
                                 const TDeviceState& S) {
  if (IsRectEmpty(Dest) || IsRectEmpty(SrcRect)) return;
  TRect C;
  if (!IntersectRect(C, Dest, ClipBox(S))) return;
  // 64 bits: a rectangle may span more than an int holds, and so may the products.
  const long long DW = static_cast<long long>(Dest.Right) - Dest.Left;
  const long long DH = static_cast<long long>(Dest.Bottom) - Dest.Top;
  const long long SW = static_cast<long long>(SrcRect.Right) - SrcRect.Left;
  const long long SH = static_cast<long long>(SrcRect.Bottom) - SrcRect.Top;
  auto Map = [](long long Offset, long long S, long long D, bool Vertical) {
    return StretchedSource(Offset, S, D, Vertical);
  };
  for (int Y = C.Top; Y < C.Bottom; ++Y) {
    // The offset is taken from Dest and not from the clipped box, so clipping hides part of the
    // picture without shifting or rescaling it.
    const long long SY = SrcRect.Top + Map(static_cast<long long>(Y) - Dest.Top, SH, DH, true);
    if (SY < 0 || SY >= Source.Height) continue;
    for (int X = C.Left; X < C.Right; ++X) {
      const long long SX = SrcRect.Left + Map(static_cast<long long>(X) - Dest.Left, SW, DW, false);
      if (SX < 0 || SX >= Source.Width) continue;
      const TPixel Src = Source.At(static_cast<int>(SX), static_cast<int>(SY));
      auto& Dst = FImage->Pixels[static_cast<std::size_t>(Y) * FImage->Width + X];
      // A plain copy takes the source's alpha byte along unchanged; the other path blends by it
      // and leaves the pixel opaque.
      if (Mode == bdmCopy) {
        Dst = Src;
        continue;
      }
      const unsigned Alpha = Src >> 24;
      if (Alpha == 0) continue;
      if (Alpha == 255) {
        Dst = Src | 0xFF000000u;
        continue;
      }
      // The source colour is not premultiplied: it is weighted by Alpha here, and adding 127
      // rounds to the nearest value. With 200 over 100 at Alpha 128, (25600 + 12700 + 127) / 255
      // gives 150.
      auto Mix = [Alpha](unsigned S1, unsigned D1) { return (S1 * Alpha + D1 * (255 - Alpha) + 127) / 255; };
      const unsigned R = Mix((Src >> 16) & 0xFF, (Dst >> 16) & 0xFF);
      const unsigned G = Mix((Src >> 8) & 0xFF, (Dst >> 8) & 0xFF);
      const unsigned B = Mix(Src & 0xFF, Dst & 0xFF);
      Dst = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
  }
}

// ---- surfaces ----------------------------------------------------------------------------
class THeadlessSurface::TDevice : public TCanvasDevice {
public:
  explicit TDevice(THeadlessSurface& Owner)
      : FOwner(Owner), FRecorder(Owner.FPicture, FMetrics), FRaster(Owner.FImage) {}

  // Read from the owner at each call, so the reported resolution follows a Resize.
  TDeviceCaps Caps() const override {
    TDeviceCaps C = THeadlessMetrics::ScreenCaps();
    C.HorzRes = C.PhysicalWidth = FOwner.Width();
    C.VertRes = C.PhysicalHeight = FOwner.Height();
    return C;
  }
  TTextMetrics TextMetrics(const TFontData& Font) const override {
    return THeadlessMetrics::FontMetrics(Font);
  }
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override {
    FMetrics.GlyphAdvances(Font, Text, Advances);
  }

  void FillRect(const TRect& R, const TDeviceState& S) override {
    // Clearing comes before recording, so that the fill itself becomes the first call of the new
    // picture.
    if (Covers(R, S)) FOwner.FPicture.Clear();
    FRecorder.FillRect(R, S);
    FRaster.FillRect(R, S);
  }
  void Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) override {
    FRecorder.Polyline(Points, S);
    FRaster.Polyline(Points, S, false);
  }
  void Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) override {
    FRecorder.Polygon(Points, S);
    FRaster.Polygon(Points, S);
  }
  void Rectangle(const TRect& R, const TDeviceState& S) override {
    FRecorder.Rectangle(R, S);
    FRaster.Rectangle(R, S);
  }
  void SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) override {
    FRecorder.SetPixel(P, Color, S);
    FRaster.SetPixel(P, Color, S);
  }
  TColor GetPixel(const TPoint& P) const override { return FOwner.Pixel(P.X, P.Y); }
  void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override {
    FRecorder.TextOut(P, Text, Dx, TextClip, Opaque, S);
    FRaster.TextOut(P, Text, Dx, TextClip, Opaque, S);
  }
  // Runs are recorded as runs and rasterised unshaped, in visual order.
  void TextRun(const TPoint& P, std::string_view Text, bool RightToLeft, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override {
    FRecorder.TextRun(P, Text, RightToLeft, Dx, TextClip, Opaque, S);
    // The recorder has already received the text in its original order with its direction. For the
    // pixels, text and advances are reversed together, so each box keeps its own width.
    if (!RightToLeft) {
      FRaster.TextOut(P, Text, Dx, TextClip, Opaque, S);
      return;
    }
    std::string Visual;
    std::vector<int> VisualDx;
    ReverseRun(Text, Dx, Visual, VisualDx);
    FRaster.TextOut(P, Visual, VisualDx, TextClip, Opaque, S);
  }
  void DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                  TBitmapDrawMode Mode, const TDeviceState& S) override {
    // Read the source first: it may be this very surface.
    const TPixelImage Src = Source.ReadPixels();
    if (Mode == bdmCopy && Covers(Dest, S)) FOwner.FPicture.Clear();
    FRecorder.DrawBitmap(Dest, Source, SrcRect, Mode, S);
    FRaster.DrawBitmap(Dest, Src, SrcRect, Mode, S);
  }

private:
  // The clip is cut to the surface before the comparison, so one that is larger than the surface
  // does not count as clipping. On a 100 x 50 surface, {-10, -10, 200, 200} still allows covering,
  // while {0, 0, 99, 50} does not.
  bool Covers(const TRect& R, const TDeviceState& S) const {
    const TRect All{0, 0, FOwner.Width(), FOwner.Height()};
    if (S.Clipped) {
      TRect C;
      IntersectRect(C, S.Clip, All);
      if (!(C == All)) return false;
    }
    return R.Left <= 0 && R.Top <= 0 && R.Right >= All.Right && R.Bottom >= All.Bottom;
  }

  THeadlessSurface& FOwner;
  // Must stay declared before FRecorder: members are built in declaration order, and FRecorder's
  // constructor is handed this object.
  THeadlessMetrics FMetrics;
  TMetafileDevice FRecorder;
  THeadlessRaster FRaster;
};

// Negative sizes become 0, and the widening cast comes before the multiplication so that a large
// area does not overflow int. The fill value is opaque white.
THeadlessSurface::THeadlessSurface(int Width, int Height) {
  FImage.Width = std::max(Width, 0);
  FImage.Height = std::max(Height, 0);
  FImage.Pixels.assign(static_cast<std::size_t>(FImage.Width) * FImage.Height, 0xFFFFFFFFu);
  FPicture.SetSize(FImage.Width, FImage.Height);
}

THeadlessSurface::~THeadlessSurface() = default;

// Keeps the pixels of the shared top-left area and leaves newly exposed ones white; what lies
// beyond the new size is lost.
void THeadlessSurface::Resize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  TPixelImage N;
  N.Width = Width;
  N.Height = Height;
  N.Pixels.assign(static_cast<std::size_t>(Width) * Height, 0xFFFFFFFFu);
  for (int Y = 0; Y < std::min(Height, FImage.Height); ++Y)
    for (int X = 0; X < std::min(Width, FImage.Width); ++X)
      N.Pixels[static_cast<std::size_t>(Y) * Width + X] = FImage.At(X, Y);
  // Assigned into the same FImage object, because an existing device's raster holds a pointer to
  // it.
  FImage = std::move(N);
  FPicture.SetSize(Width, Height);
}

// Created on first request and then reused, so the reference stays valid through Resize and
// WritePixels for as long as the surface lives.
TCanvasDevice& THeadlessSurface::Device() {
  if (!FDevice) FDevice = std::make_unique<TDevice>(*this);
  return *FDevice;
}

void THeadlessSurface::WritePixels(const TPixelImage& Image) {
  FImage = Image;
  // Makes the pixel count agree with the dimensions, which all indexing relies on: missing pixels
  // become opaque white and surplus ones are dropped.
  FImage.Pixels.resize(static_cast<std::size_t>(std::max(FImage.Width, 0)) *
                           std::max(FImage.Height, 0),
                       0xFFFFFFFFu);
  // The recorded calls no longer describe what the surface shows, so the picture starts again
  // empty.
  FPicture.Clear();
  FPicture.SetSize(FImage.Width, FImage.Height);
}

// The device's GetPixel ends here too, so reading outside the surface yields the marker value
// instead of an invalid index.
TColor THeadlessSurface::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= FImage.Width || Y >= FImage.Height) return 0x1FFFFFFF;
  return ColorFromPixel(FImage.At(X, Y));
}

// ---- backend -----------------------------------------------------------------------------
THeadlessGraphics::THeadlessGraphics() { ResetSysColors(); }

std::unique_ptr<TBitmapSurface> THeadlessGraphics::CreateBitmapSurface(int Width, int Height) {
  return std::make_unique<THeadlessSurface>(Width, Height);
}

TColor THeadlessGraphics::DefaultSysColor(int Index) {
  // Classic desktop scheme, as 0x00BBGGRR.
  static constexpr TColor Table[25] = {
      0xC8D0D4,  // scroll bar
      0xA56E3A,  // desktop
      0x6A240A,  // active caption
      0x808080,  // inactive caption
      0xC8D0D4,  // menu
      0xFFFFFF,  // window
      0x000000,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0xFFFFFF,  // caption text
      0xC8D0D4,  // active border
      0xC8D0D4,  // inactive border
      0x808080,  // application workspace
      0x6A240A,  // highlight
      0xFFFFFF,  // highlight text
      0xC8D0D4,  // button face
      0x808080,  // button shadow
      0x808080,  // grey text
      0x000000,  // button text
      0xC8D0D4,  // inactive caption text
      0xFFFFFF,  // button highlight
      0x404040,  // 3-D dark shadow
      0xC8D0D4,  // 3-D light
      0x000000,  // info text
      0xE1FFFF,  // info background
  };
  // The system colour array has 32 entries and this table 25, so indices 25 to 31 start as 0 until
  // SetSysColor changes them.
  return Index >= 0 && Index < 25 ? Table[Index] : 0;
}

void THeadlessGraphics::ResetSysColors() {
  for (int I = 0; I < static_cast<int>(FSysColors.size()); ++I) FSysColors[I] = DefaultSysColor(I);
}

TColor THeadlessGraphics::SysColor(int Index) {
  return Index >= 0 && Index < static_cast<int>(FSysColors.size()) ? FSysColors[Index] : 0;
}

void THeadlessGraphics::SetSysColor(int Index, TColor RGB) {
  if (Index >= 0 && Index < static_cast<int>(FSysColors.size())) FSysColors[Index] = RGB;
}

// Built on the first call and destroyed at exit, unlike the clock in HeadlessClock, so static
// objects torn down after it must not use it.
THeadlessGraphics& HeadlessGraphics() {
  static THeadlessGraphics Instance;
  return Instance;
}

}  // namespace kirva
