// The headless graphics backend: deterministic font metrics, bitmaps and window surfaces
// that both record every call (a metafile a test reads) and rasterise it into pixels (GDI's
// rules, no antialiasing), and a fixed system colour table.
//
// Implements: every device primitive with the pixel rules of BackendGraphics.h, all sixteen
// pen modes, dotted and dashed one-pixel pens, wide pens with round ends, alternate-rule
// polygon fills, text as glyph boxes, stretched and blended bitmap copies, clipping.
// Does not: draw real glyph shapes (each visible glyph is a filled box, see below), use
// font names (every name measures alike), antialias, or draw pens wider than a pixel
// exactly as the platform does (it stamps discs along the stepped line; GDI fills the
// stroke's outline, so their ends and diagonals differ by a pixel).
//
// Font metrics (all integer arithmetic). Let H be a font's Height in device pixels:
// - H < 0: character height c = -H; line height = c + c / 4; descent = c / 4;
//   ascent = c; internal leading = c / 4.
// - H > 0: line height = H; descent = H / 5; ascent = H - H / 5; c = ascent;
//   internal leading = H / 5.
// - H = 0 is the default font: as H = -11.
// - Every code point advances a = max(1, c / 2), plus 1 when the font is bold; the
//   advance does not depend on the character (spaces included).
// So 8 points at 96 dpi (Height -11): line height 13, advance 5; 9 points at 96 dpi
// (Height -12): line height 15, "22:22a" is 36 wide; 9 points at 600 dpi (Height -75):
// line height 93, advance 37.
//
// Glyph boxes: a glyph other than a space drawn at cell left x, cell top y covers columns
// x .. x + a - 2 and rows y + (line height - c) .. y + ascent - 1 in the font colour
// (when a = 1, the one column x). Underline: the row y + ascent, strike-out: the row
// y + ascent - c / 3, both across the whole advance of every glyph.
//
// System colours: the classic desktop scheme (button face 0xC8D0D4, window 0xFFFFFF,
// window text 0, button shadow 0x808080, highlight 0x6A240A, info background 0xE1FFFF, …);
// SetSysColor changes one for a test.
#pragma once

#include <array>
#include <memory>

#include "Framework/BackendGraphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Metafile.h"

namespace kirva {

/// Measuring by the rules above, with the given capabilities (the screen: 96 dpi).
class KIRVA_FRAMEWORK_API THeadlessMetrics : public TMetricsDevice {
public:
  /// A measuring device with Caps.
  explicit THeadlessMetrics(const TDeviceCaps& Caps = ScreenCaps());
  static TDeviceCaps ScreenCaps();  ///< 96 dpi, 1024 x 768
  TDeviceCaps Caps() const override { return FCaps; }
  /// Replaces the capabilities (a test's screen or printer of another resolution).
  void SetCaps(const TDeviceCaps& Value) { FCaps = Value; }
  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;

  ///@{
  /// The rules above for Font, whatever the device: its measures, its character height c
  /// and the advance of every code point, in the pixels Font's Height is given in.
  static TTextMetrics FontMetrics(const TFontData& Font);
  static int CharHeight(const TFontData& Font);
  static int Advance(const TFontData& Font);
  ///@}

private:
  TDeviceCaps FCaps;
};

/// Rasterises device calls into a pixel image by GDI's rules; shared by every headless
/// surface.
class KIRVA_FRAMEWORK_API THeadlessRaster {
public:
  /// Draws into Image, which must outlive the raster and keep its size while drawn on.
  explicit THeadlessRaster(TPixelImage& Image) : FImage(&Image) {}
  ///@{
  /// The primitives of TCanvasDevice, drawn into the image by the rules of
  /// BackendGraphics.h; Polyline with Closed also draws the segment back to the first
  /// point, and draws nothing with a clear pen or fewer than two points.
  void FillRect(const TRect& R, const TDeviceState& S);
  void Polyline(const std::vector<TPoint>& Points, const TDeviceState& S, bool Closed);
  void Polygon(const std::vector<TPoint>& Points, const TDeviceState& S);
  void Rectangle(const TRect& R, const TDeviceState& S);
  void SetPixel(const TPoint& P, TColor Color, const TDeviceState& S);
  void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S);
  void DrawBitmap(const TRect& Dest, const TPixelImage& Source, const TRect& SrcRect,
                  TBitmapDrawMode Mode, const TDeviceState& S);
  ///@}

private:
  TRect ClipBox(const TDeviceState& S) const;
  void Plot(int X, int Y, TColor Color, TPenMode Mode, const TRect& Clip);
  void Span(int X1, int X2, int Y, TColor Color, TPenMode Mode, const TRect& Clip);
  void Stamp(int X, int Y, int Width, TColor Color, TPenMode Mode, const TRect& Clip,
             std::vector<std::uint8_t>& Done);
  void Segment(TPoint A, TPoint B, const TDeviceState& S, bool LastPoint, long long& DashPos,
               std::vector<std::uint8_t>* Done);
  TPixelImage* FImage;
  TRect FDoneBox;  ///< the area a wide stroke's coverage map spans
};

/// A bitmap or window surface that records and rasterises every call. Its picture
/// (Picture()) restarts whenever an unclipped fill or opaque bitmap copy covers the whole
/// surface, so a surface repainted again and again keeps only its latest picture.
class KIRVA_FRAMEWORK_API THeadlessSurface : public TBitmapSurface {
public:
  /// A white surface of Width x Height with an empty picture.
  THeadlessSurface(int Width, int Height);
  ~THeadlessSurface() override;

  int Width() const override { return FImage.Width; }
  int Height() const override { return FImage.Height; }
  void Resize(int Width, int Height) override;
  TCanvasDevice& Device() override;
  TPixelImage ReadPixels() const override { return FImage; }
  void WritePixels(const TPixelImage& Image) override;

  /// The pixels, without copying them.
  const TPixelImage& Image() const { return FImage; }
  TColor Pixel(int X, int Y) const;  ///< RGB; clNone outside
  /// The calls recorded since the picture last restarted.
  const TMetafile& Picture() const { return FPicture; }
  /// Empties the recorded picture; the pixels stay.
  void ClearPicture() { FPicture.Clear(); }

private:
  class TDevice;
  TPixelImage FImage;
  TMetafile FPicture;
  std::unique_ptr<TDevice> FDevice;
};

/// The headless graphics backend: headless surfaces, a 96 dpi screen of 1024 x 768 and the
/// system colour table above.
class KIRVA_FRAMEWORK_API THeadlessGraphics : public TGraphicsBackend {
public:
  /// The default screen and system colours.
  THeadlessGraphics();
  std::unique_ptr<TBitmapSurface> CreateBitmapSurface(int Width, int Height) override;
  TMetricsDevice& ScreenMetrics() override { return FScreen; }
  TColor SysColor(int Index) override;
  int ScreenPixelsPerInch() override { return FScreen.Caps().LogPixelsX; }

  /// Sets system colour Index (0..31; others are ignored) to RGB.
  void SetSysColor(int Index, TColor RGB);
  /// Puts every system colour back to DefaultSysColor.
  void ResetSysColors();
  /// The classic scheme's colour of Index (0 past its end).
  static TColor DefaultSysColor(int Index);

private:
  THeadlessMetrics FScreen;
  std::array<TColor, 32> FSysColors{};
};

/// The process's headless graphics backend (in force unless another was installed).
KIRVA_FRAMEWORK_API THeadlessGraphics& HeadlessGraphics();

}  // namespace kirva
