// The graphics part of the backend contract: what a canvas forwards to (a device), what a
// bitmap is backed by (a surface), and what the platform answers about fonts, system
// colours and the screen.
//
// Coordinates reaching a device are device pixels: the canvas has already applied its
// viewport origin, and hands every primitive the full state it is to use (pen, brush, font,
// clip), so a device keeps no drawing state of its own and a recording of the calls is a
// complete picture. Pixel rules are GDI's:
// - a line from A to B covers A and not B (one-pixel pens); wide pens (Width > 1) are
//   geometric, with round ends, and cover both ends; line styles other than solid apply
//   to one-pixel pens only (a wide dotted pen draws solid, as classic GDI does);
// - a rectangle (L, T, R, B) covers columns L..R-1 and rows T..B-1: the brush fills it and
//   a one-pixel pen outlines exactly its border pixels; with a clear pen the brush fills
//   one column and one row less, as the platform does;
// - a polygon is filled by the alternate rule with its vertices at pixel centres, a pixel
//   belonging to it when its centre does (centres on a left or top edge are inside, on a
//   right or bottom one outside: PolygonSpans in Graphics.h);
// - FillRect fills with the brush colour and ignores the pen mode;
// - text has its top-left corner at the given point; its cell is as high as the font's
//   line height (TTextMetrics::Height) and as wide as the sum of its advances;
// - the framework lays text out (line breaks, the bidirectional order of runs: TextLayout.h)
//   and hands a device plain text (TextOut: code points placed one by one) where no shaper
//   could change it, and runs (TextRun: one direction, logical order) where one could; a
//   device measures a run (RunAdvances) the way it draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"

namespace kirva {

// ---- plain drawing state -----------------------------------------------------------------
/// How a pen draws: solid, dashed or dotted (one-pixel pens; PenDashPattern), not at all
/// (psClear), or solid inside a shape's frame.
enum TPenStyle : std::uint8_t {
  psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame
};
/// The sixteen binary raster operations, in the order of the platform's R2_ codes minus 1
/// (pmBlack is R2_BLACK = 1 … pmWhite is R2_WHITE = 16).
enum TPenMode : std::uint8_t {
  pmBlack, pmNotMerge, pmMaskNotPen, pmNotCopy, pmMaskPenNot, pmNot, pmXor, pmNotMask,
  pmMask, pmNotXor, pmNop, pmMergeNotPen, pmCopy, pmMergePenNot, pmMerge, pmWhite
};
/// A brush fills (bsSolid) or leaves the background (bsClear).
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
/// The styles a font can have.
enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
/// A set of font styles.
using TFontStyles = TSet<TFontStyle>;

/// Colours in this state are already resolved to RGB (0x00BBGGRR).
struct KIRVA_FRAMEWORK_API TPenData {
  TColor Color = 0;           ///< RGB
  int Width = 1;              ///< device pixels; above 1 the pen is geometric (round ends)
  TPenStyle Style = psSolid;  ///< dashes and dots apply to one-pixel pens only
  TPenMode Mode = pmCopy;     ///< how the pen's colour combines with the pixels under it
  /// All four fields equal.
  bool operator==(const TPenData&) const = default;
};

/// How areas are filled; colours already resolved to RGB.
struct KIRVA_FRAMEWORK_API TBrushData {
  TColor Color = 0xFFFFFF;      ///< RGB; white by default
  TBrushStyle Style = bsSolid;  ///< bsClear fills nothing
  /// Both fields equal.
  bool operator==(const TBrushData&) const = default;
};

/// The font a device draws and measures text with; the colour already resolved to RGB.
struct KIRVA_FRAMEWORK_API TFontData {
  /// The face name; a device uses its closest match for a face it does not have.
  std::string Name = "MS Sans Serif";
  /// Pixels of the device drawn on: negative = character height (without internal
  /// leading), positive = cell height, as the platform's font requests are.
  int Height = -11;
  TFontStyles Style;  ///< bold, italic, underline, strike-out
  TColor Color = 0;   ///< RGB of the text
  /// All four fields equal.
  bool operator==(const TFontData&) const = default;
};

/// The whole drawing state a canvas hands a device with each primitive, so that a device
/// keeps no state of its own.
struct KIRVA_FRAMEWORK_API TDeviceState {
  TPenData Pen;      ///< lines and outlines
  TBrushData Brush;  ///< fills and opaque text backgrounds
  TFontData Font;    ///< text
  /// When Clipped, nothing outside Clip (device pixels) is touched.
  bool Clipped = false;
  TRect Clip;  ///< device pixels; counts only when Clipped
};

/// A font's vertical measures and average width on one device, in that device's pixels.
struct KIRVA_FRAMEWORK_API TTextMetrics {
  int Height = 0;           ///< line height: ascent + descent
  int Ascent = 0;           ///< top of the cell to the baseline
  int Descent = 0;          ///< the baseline to the bottom of the cell
  int InternalLeading = 0;  ///< Height minus the character height
  int AveCharWidth = 0;     ///< average advance of a character
};

/// The device capabilities a page layout asks for (the platform's GetDeviceCaps values).
struct KIRVA_FRAMEWORK_API TDeviceCaps {
  int LogPixelsX = 96;       ///< LOGPIXELSX
  int LogPixelsY = 96;       ///< LOGPIXELSY
  int HorzRes = 0;           ///< HORZRES: drawable width in pixels
  int VertRes = 0;           ///< VERTRES
  int PhysicalWidth = 0;     ///< PHYSICALWIDTH: the whole sheet (printers); HorzRes elsewhere
  int PhysicalHeight = 0;    ///< PHYSICALHEIGHT
  int PhysicalOffsetX = 0;   ///< PHYSICALOFFSETX: sheet edge to the drawable area
  int PhysicalOffsetY = 0;   ///< PHYSICALOFFSETY
  /// All fields equal.
  bool operator==(const TDeviceCaps&) const = default;
};

/// 0xAARRGGBB, straight (not premultiplied) alpha; rows top-down, no padding.
using TPixel = std::uint32_t;

/// A picture read from or written to a bitmap surface: Width x Height pixels, rows top-down.
struct KIRVA_FRAMEWORK_API TPixelImage {
  int Width = 0;   ///< pixels
  int Height = 0;  ///< pixels
  std::vector<TPixel> Pixels;  ///< Width * Height
  /// The pixel in column X of row Y; unchecked: both must lie inside the image.
  TPixel At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  /// Same size and the same pixels.
  bool operator==(const TPixelImage&) const = default;
};

/// The pixel of an RGB colour (0x00BBGGRR) with Alpha.
constexpr TPixel PixelFromColor(TColor RGB, std::uint8_t Alpha = 255) {
  const auto C = static_cast<std::uint32_t>(RGB);
  return (static_cast<std::uint32_t>(Alpha) << 24) | ((C & 0xFF) << 16) | (C & 0xFF00) |
         ((C >> 16) & 0xFF);
}
/// The RGB colour (0x00BBGGRR) of a pixel, its alpha dropped.
constexpr TColor ColorFromPixel(TPixel P) {
  return static_cast<TColor>(((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16));
}

/// How a bitmap is put on a device: a plain copy (the platform's SRCCOPY: every source
/// pixel replaces the destination, alpha ignored), blended by the source's alpha (image
/// lists), or the disabled look, for which the canvas hands over a source already made grey
/// and the device draws it as it would blend it.
enum TBitmapDrawMode : std::uint8_t { bdmCopy, bdmBlend, bdmDisabled };

// ---- devices -----------------------------------------------------------------------------
/// What measuring needs: a printer, the screen, a metafile's reference device.
class KIRVA_FRAMEWORK_API TMetricsDevice {
public:
  virtual ~TMetricsDevice() = default;
  /// The device's resolution and sizes.
  virtual TDeviceCaps Caps() const = 0;
  /// Font's measures at the device's resolution.
  virtual TTextMetrics TextMetrics(const TFontData& Font) const = 0;
  /// One advance (pixels) per code point of the UTF-8 Text, appended to Advances.
  virtual void GlyphAdvances(const TFontData& Font, std::string_view Text,
                             std::vector<int>& Advances) const = 0;
  /// The advances of Text as one run of the given direction, shaped as TextRun draws it:
  /// one per code point, a cluster's whole advance on its first code point and 0 on the
  /// others, so that any sum over whole clusters is their width. The default measures
  /// glyph by glyph (GlyphAdvances), as a device that does not shape draws.
  virtual void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                           std::vector<int>& Advances) const;
};

class TBitmapSurface;

/// A drawing surface: a window being painted, a bitmap, a printer sheet, a metafile.
class KIRVA_FRAMEWORK_API TCanvasDevice : public TMetricsDevice {
public:
  /// The drawable area in device pixels: (0, 0, HorzRes, VertRes).
  TRect Bounds() const {
    TDeviceCaps C = Caps();
    return {0, 0, C.HorzRes, C.VertRes};
  }

  /// The rectangles of FillRect and Rectangle run forwards (a backward one is empty): the
  /// canvas has already applied the platform's rules for rectangles given backwards.
  virtual void FillRect(const TRect& R, const TDeviceState& S) = 0;  // S.Brush
  /// Connected segments with S.Pen (at least two points); one-pixel pens leave out the
  /// last point.
  virtual void Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) = 0;
  /// S.Brush fills (alternate rule), S.Pen outlines the closed figure.
  virtual void Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) = 0;
  virtual void Rectangle(const TRect& R, const TDeviceState& S) = 0;  ///< S.Pen and S.Brush
  /// Sets the pixel at P to the RGB Color, within S's clip.
  virtual void SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) = 0;
  /// RGB of the pixel, or clNone (0x1FFFFFFF) where the device cannot read back.
  virtual TColor GetPixel(const TPoint& P) const = 0;
  /// Text with its cell's top-left at P in S.Font. Dx, when not empty, holds one advance
  /// per code point to place the glyphs by (a recorded picture's reference metrics);
  /// otherwise the device's own advances place them. TextClip, when set, clips the text
  /// (and the opaque fill) further. Opaque, when set, is filled with S.Brush.Color first.
  virtual void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
                       const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) = 0;
  /// One run of text of one direction, Text in logical order, drawn shaped (joined, its
  /// marks on their bases) across P.X .. P.X + the sum of Dx (one advance per code point,
  /// as RunAdvances measures): a left-to-right run's first character at the left end, a
  /// right-to-left run's at the right end. TextClip and Opaque as for TextOut. The default
  /// draws the code points in visual order through TextOut, unshaped.
  virtual void TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
                       const std::vector<int>& Dx, const TRect* TextClip, const TRect* Opaque,
                       const TDeviceState& S);
  /// Source's SrcRect stretched into Dest. In bdmCopy either rectangle may run backwards, which
  /// mirrors the picture as the platform's stretched copy does (TStretchMap in Graphics.h:
  /// which pixels are covered and which source pixel each shows); the other modes draw
  /// nothing for a rectangle that runs backwards.
  virtual void DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                          TBitmapDrawMode Mode, const TDeviceState& S) = 0;
};

/// What a TBitmap holds its picture in. A surface lives as long as its bitmap; resizing
/// keeps the overlapping top-left part and makes the new part white.
class KIRVA_FRAMEWORK_API TBitmapSurface {
public:
  virtual ~TBitmapSurface() = default;
  ///@{
  /// The size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  ///@}
  /// The new size in pixels (either may be 0), as the class describes.
  virtual void Resize(int Width, int Height) = 0;
  /// The device that draws on the picture; it lives as long as the surface.
  virtual TCanvasDevice& Device() = 0;
  /// A copy of the whole picture.
  virtual TPixelImage ReadPixels() const = 0;
  /// Replaces the whole picture (Image has the surface's size, else the surface takes
  /// Image's size).
  virtual void WritePixels(const TPixelImage& Image) = 0;
};

// ---- the backend -------------------------------------------------------------------------
/// The graphics part of the backend contract: bitmap surfaces, the screen's metrics and the
/// system colours.
class KIRVA_FRAMEWORK_API TGraphicsBackend {
public:
  virtual ~TGraphicsBackend() = default;
  /// A white, opaque surface of Width x Height (either may be 0).
  virtual std::unique_ptr<TBitmapSurface> CreateBitmapSurface(int Width, int Height) = 0;
  /// The screen as a measuring device (fonts at screen resolution).
  virtual TMetricsDevice& ScreenMetrics() = 0;
  /// RGB of system colour Index (the low byte of a system TColor: 5 window, 15 button face…).
  virtual TColor SysColor(int Index) = 0;
  /// The screen's pixels per inch (96 at 100 % scaling), which TFont's point sizes use.
  virtual int ScreenPixelsPerInch() = 0;
};

/// The graphics backend in force: the headless one unless an application installed another.
KIRVA_FRAMEWORK_API TGraphicsBackend& GraphicsBackend();
/// Installs Value (not owned; nullptr goes back to the headless backend). Done once at
/// start, before any bitmap exists.
KIRVA_FRAMEWORK_API void SetGraphicsBackend(TGraphicsBackend* Value);

/// Code points of UTF-8 text; an invalid byte counts as one code point of its own value, so
/// that every byte of any string is drawn and measured.
KIRVA_FRAMEWORK_API std::u32string DecodeUtf8(std::string_view Text);
/// The UTF-8 of code points, each written as its 1 to 4 bytes, unchecked.
KIRVA_FRAMEWORK_API std::string EncodeUtf8(std::u32string_view Text);
/// A right-to-left run in visual order, unshaped: its code points and their advances
/// reversed (what a device that does not shape draws left to right).
KIRVA_FRAMEWORK_API void ReverseRun(std::string_view Text, const std::vector<int>& Dx,
                                    std::string& VisualText, std::vector<int>& VisualDx);

}  // namespace kirva
