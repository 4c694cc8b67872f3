// The graphics half of the Qt backend: canvas devices on QPainter with the platform's pixel
// rules, bitmap surfaces on QImage, fonts through QFont/QFontMetrics at the resolution of
// the device drawn on, and system colours from the application's palette.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Framework/BackendGraphics.h"
#include "Framework/KIRVAExport.h"

class QPaintDevice;
class QTextLayout;

namespace kirva {

///@{
/// An RGB colour (0x00BBGGRR) as a QColor, and back (alpha dropped).
inline QColor QtColor(TColor RGB) { return QColor(RGB & 0xFF, (RGB >> 8) & 0xFF, (RGB >> 16) & 0xFF); }
inline TColor ColorFromQt(const QColor& C) { return (C.red() & 0xFF) | ((C.green() & 0xFF) << 8) | ((C.blue() & 0xFF) << 16); }

///@}
///@{
/// TPixelImage <-> QImage (Format_ARGB32, straight alpha, as TPixel is).
KIRVA_QT_API QImage ToQImage(const TPixelImage& Image);
KIRVA_QT_API TPixelImage FromQImage(const QImage& Image);
///@}

/// Fonts of one paint device (the screen when Device is null): the QFont a font request
/// becomes, and its metrics and advances, cached per request.
class KIRVA_QT_API TQtFonts {
public:
  /// Fonts measured on Device (not owned), drawn antialiased or not.
  explicit TQtFonts(QPaintDevice* Device, bool Antialias);
  /// Measures on another device from now on; the cache starts again.
  void SetDevice(QPaintDevice* Device);

  /// The QFont Data becomes (no kerning: glyphs are placed by their own advances).
  const QFont& Font(const TFontData& Data) const;
  /// Data's measures on the device.
  TTextMetrics Metrics(const TFontData& Data) const;
  ///@{
  /// The font's own glyph of a code point (0: the font lacks it, another font must draw it)
  /// and the raw font the glyph belongs to.
  quint32 Glyph(const TFontData& Data, char32_t Char) const;
  const QRawFont& RawFont(const TFontData& Data) const;
  ///@}
  /// One advance per code point of the UTF-8 Text, appended to Out, glyph by glyph.
  void Advances(const TFontData& Data, std::string_view Text, std::vector<int>& Out) const;
  /// A run as Qt's shaper (HarfBuzz, through QTextLayout) lays it out: one line in the given
  /// direction, its glyph runs from x = 0 to its natural width, the first line's baseline at
  /// the line's ascent.
  std::unique_ptr<QTextLayout> Shape(const TFontData& Data, const QString& Text,
                                     bool RightToLeft) const;
  /// The shaped run's advances: each grapheme cluster's width on its first code point (the
  /// distance between its cursor positions), rounded so that the sums are the rounded
  /// positions.
  void RunAdvances(const TFontData& Data, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Out) const;

private:
  struct TEntry {
    QFont Font;
    TTextMetrics Metrics;
    std::map<char32_t, int> Advances;
    QRawFont Raw;
    std::map<char32_t, quint32> Glyphs;
    /// Shaped runs measured lately (short ones: descriptions and titles repainted again and
    /// again), keyed by the direction and the text.
    std::map<std::string, std::vector<int>> Runs;
  };
  TEntry& Entry(const TFontData& Data) const;
  QPaintDevice* FDevice;
  bool FAntialias;
  mutable std::map<std::string, TEntry> FCache;
};

/// A device drawing with a QPainter. Exact devices (raster images: windows, bitmaps) draw
/// one-pixel lines pixel by pixel, as the platform does, so that inverted figures drawn twice
/// vanish and frames fall exactly on their pixels; the others (printers) draw the same
/// shapes as vectors.
///
/// An exact device may have more device pixels than the framework's pixels (Scale > 1: a
/// window on a high-density screen). Fills and bitmaps then cover the device pixels of
/// their pixels; one-pixel pens stay one device pixel thick, as a cosmetic pen does (a
/// line on the first device row or column of its pixels, a rectangle's border on its outer
/// edge, the brush filling the rest); text and wide pens are drawn at the device's
/// resolution. The framework's coordinates and text metrics do not change with Scale.
class KIRVA_QT_API TQtPainterDevice : public TCanvasDevice {
public:
  /// A device measuring fonts on MetricsDevice (the screen when null; not owned).
  TQtPainterDevice(QPaintDevice* MetricsDevice, bool Exact);
  ~TQtPainterDevice() override;

  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override;

  void FillRect(const TRect& R, const TDeviceState& S) override;
  void Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) override;
  void Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) override;
  void Rectangle(const TRect& R, const TDeviceState& S) override;
  void SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) override;
  TColor GetPixel(const TPoint& P) const override;
  void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override;
  /// Shaped by QTextLayout, its glyph runs spread over the advances given when they differ
  /// from the run's own width (a picture recorded on another device).
  void TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
               const std::vector<int>& Dx, const TRect* TextClip, const TRect* Opaque,
               const TDeviceState& S) override;
  void DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                  TBitmapDrawMode Mode, const TDeviceState& S) override;

  /// Ends the painter so that the picture can be read, resized or shown.
  virtual void Flush() {}
  /// Whether the device draws one-pixel lines pixel by pixel (see the class).
  bool Exact() const { return FExact; }
  /// Device pixels per framework pixel along each axis (exact devices only).
  virtual double Scale() const { return 1.0; }

protected:
  /// The painter to draw with, or null when there is nothing to draw on.
  virtual QPainter* Painter() = 0;
  /// The picture for reading pixels back (exact devices).
  virtual const QImage* Picture() const { return nullptr; }
  /// The device's fonts.
  TQtFonts& Fonts() const { return FFonts; }

private:
  QPainter* Begin(const TDeviceState& S, TPenMode Mode);
  /// A framework coordinate or rectangle in device pixels (the identity at Scale 1).
  int Dev(int V) const;
  QRect DevRect(const TRect& R) const;
  QRect DevRect(const QRect& R) const;
  /// Draws in framework coordinates from here on (Begin leaves device pixels).
  void UseFrameworkCoordinates(QPainter& P) const;
  void StrokeThin(QPainter& P, const std::vector<TPoint>& Points, const TPenData& Pen);
  void StrokeWide(QPainter& P, const std::vector<TPoint>& Points, const TPenData& Pen,
                  bool Closed);
  bool ScaleExactly(QImage& Img, TRect& Dest, TRect& SrcRect, const TDeviceState& S);
  /// TextOut's and TextRun's clip and opaque fill; the painter, or null when nothing shows.
  QPainter* BeginText(const TRect* TextClip, const TRect* Opaque, const TDeviceState& S);
  /// Underline and strike-out across the whole advance, as the platform draws them.
  void TextDecorations(QPainter& P, int X0, int X1, int Baseline, const TDeviceState& S);
  bool FExact;
  mutable TQtFonts FFonts;
};

/// Draws on a QImage the device does not own (a bitmap's picture, a window's buffer).
class KIRVA_QT_API TQtImageDevice : public TQtPainterDevice {
public:
  /// An exact device on Image (not owned), whose resolution is PixelsPerInch.
  TQtImageDevice(QImage* Image, int PixelsPerInch);
  ~TQtImageDevice() override;

  TDeviceCaps Caps() const override;
  void Flush() override;
  double Scale() const override { return FScale; }
  /// Points the device at another image (after the old one was flushed), which has Scale
  /// device pixels per framework pixel.
  void SetImage(QImage* Image, double Scale = 1.0);
  /// The image drawn on.
  QImage* Image() const { return FImage; }

protected:
  QPainter* Painter() override;
  const QImage* Picture() const override;

private:
  QImage* FImage;
  int FPixelsPerInch;
  double FScale = 1.0;
  std::optional<QPainter> FPainter;
};

/// A bitmap surface on a QImage that it owns, drawn on by an exact TQtImageDevice.
class KIRVA_QT_API TQtBitmapSurface : public TBitmapSurface {
public:
  /// A white surface of Width x Height whose device measures at PixelsPerInch.
  TQtBitmapSurface(int Width, int Height, int PixelsPerInch);

  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void Resize(int Width, int Height) override;
  TCanvasDevice& Device() override { return FDevice; }
  TPixelImage ReadPixels() const override;
  void WritePixels(const TPixelImage& Image) override;

  /// The picture, with every drawing finished.
  const QImage& Image() const;

private:
  QImage FImage;
  mutable TQtImageDevice FDevice;
};

/// The screen as a measuring device: the primary screen's logical resolution and size
/// (96 dpi and 1024 x 768 without a screen), fonts measured for the screen.
class KIRVA_QT_API TQtScreenMetrics : public TMetricsDevice {
public:
  /// Measures on the primary screen.
  TQtScreenMetrics();
  TDeviceCaps Caps() const override;
  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override;

private:
  mutable TQtFonts FFonts;
};

/// The graphics backend of Qt: QImage surfaces at the screen's resolution, the screen's
/// metrics, and the system colours from the application's palette (the classic desktop
/// colours without a QApplication). Installed by InstallQtBackend.
class KIRVA_QT_API TQtGraphicsBackend : public TGraphicsBackend {
public:
  std::unique_ptr<TBitmapSurface> CreateBitmapSurface(int Width, int Height) override;
  TMetricsDevice& ScreenMetrics() override { return FScreen; }
  TColor SysColor(int Index) override;
  int ScreenPixelsPerInch() override;

private:
  TQtScreenMetrics FScreen;
};

/// The source image of any surface (ours directly, another backend's through its pixels).
KIRVA_QT_API QImage SurfaceImage(const TBitmapSurface& Surface);

}  // namespace kirva
