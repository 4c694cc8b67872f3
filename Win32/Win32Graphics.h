// The graphics half of the Win32 backend: canvas devices on GDI device contexts, bitmap
// surfaces on DIB sections, fonts through CreateFontIndirectW at the resolution of the DC
// drawn on, and the system colours of GetSysColor.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Framework/BackendGraphics.h"
#include "Framework/SysUtils.h"
#include "Win32/Win32Api.h"

namespace kirva {

KIRVA_WIN32_API std::wstring WideFromUtf8(std::string_view Text);
KIRVA_WIN32_API std::string Utf8FromWide(std::wstring_view Text);

/// The GDI font of a request, made once per request and DC resolution.
class KIRVA_WIN32_API TGdiFonts {
public:
  /// Deletes every font made.
  ~TGdiFonts();
  /// The GDI font of Data, owned by this cache.
  HFONT Font(const TFontData& Data);
  /// Data's measures on DC.
  TTextMetrics Metrics(HDC DC, const TFontData& Data);
  /// One advance per code point of the UTF-8 Text on DC, glyph by glyph, appended to Out.
  void Advances(HDC DC, const TFontData& Data, std::string_view Text, std::vector<int>& Out);
  /// A run as GDI lays it out (complex scripts shaped): each code point's share of the
  /// partial extents, so that the advances add up to the run's extent.
  void RunAdvances(HDC DC, const TFontData& Data, std::string_view Text, std::vector<int>& Out);

private:
  struct TEntry {
    HFONT Font = nullptr;
    bool HaveMetrics = false;
    TTextMetrics Metrics;
    std::map<char32_t, int> Advances;
  };
  TEntry& Entry(const TFontData& Data);
  std::map<std::string, TEntry> FCache;
};

/// A device drawing on a GDI DC. The DC is asked for at each primitive (a window's DC is
/// fetched and given back around each call), and every primitive selects the whole state it
/// is handed: pen, brush, raster operation and clip.
class KIRVA_WIN32_API TGdiDevice : public TCanvasDevice {
public:
  TGdiDevice();
  ~TGdiDevice() override;

  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override;
  TDeviceCaps Caps() const override;

  void FillRect(const TRect& R, const TDeviceState& S) override;
  void Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) override;
  void Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) override;
  void Rectangle(const TRect& R, const TDeviceState& S) override;
  void SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) override;
  TColor GetPixel(const TPoint& P) const override;
  void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override;
  /// ExtTextOutW shapes the run itself (right to left with ETO_RTLREADING).
  void TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
               const std::vector<int>& Dx, const TRect* TextClip, const TRect* Opaque,
               const TDeviceState& S) override;
  void DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                  TBitmapDrawMode Mode, const TDeviceState& S) override;

protected:
  ///@{
  /// The DC to draw on (nullptr: nothing to draw on) and its release after the call.
  virtual HDC AcquireDC() const = 0;
  virtual void ReleaseDC(HDC) const {}
  ///@}
  /// The drawable size; the DC's own device capabilities otherwise.
  virtual bool DrawableSize(int& Width, int& Height) const;

private:
  class TScope;
  void Select(HDC DC, const TDeviceState& S, bool WithPen, bool WithBrush);
  mutable TGdiFonts FFonts;
  HPEN FPen = nullptr;
  TPenData FPenData;
  HBRUSH FBrush = nullptr;
  TBrushData FBrushData;
};

/// A device on a DC someone else owns for its whole life (a memory DC, a printer DC).
class KIRVA_WIN32_API TGdiDCDevice : public TGdiDevice {
public:
  ///@{
  /// The DC drawn on (not owned; nullptr: nothing to draw on).
  explicit TGdiDCDevice(HDC DC = nullptr) : FDC(DC) {}
  void SetDC(HDC DC) { FDC = DC; }
  HDC DC() const { return FDC; }
  ///@}

protected:
  HDC AcquireDC() const override { return FDC; }

private:
  HDC FDC;
};

/// A 32-bit top-down DIB section selected into a memory DC: GDI draws into the same memory
/// the framework reads pixels from.
class KIRVA_WIN32_API TWin32DibSurface : public TBitmapSurface {
public:
  /// A white surface of Width x Height.
  TWin32DibSurface(int Width, int Height);
  ~TWin32DibSurface() override;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void Resize(int Width, int Height) override;
  TCanvasDevice& Device() override;
  TPixelImage ReadPixels() const override;
  void WritePixels(const TPixelImage& Image) override;

  ///@{
  /// The memory DC and the DIB section selected into it, owned by the surface.
  HDC DC() const { return FDC; }
  HBITMAP Bitmap() const { return FBitmap; }
  ///@}

private:
  class TDevice;
  void Make(int Width, int Height, const TPixelImage* Keep);
  int FWidth = 0;
  int FHeight = 0;
  HDC FDC = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  std::uint32_t* FBits = nullptr;
  /// Whether GDI has drawn since the pixels were last written (its fourth byte is then 0).
  mutable bool FDrawn = false;
  std::unique_ptr<TDevice> FDevice;
};

/// The screen as a measuring device: the screen DC's capabilities and fonts.
class KIRVA_WIN32_API TWin32ScreenMetrics : public TMetricsDevice {
public:
  TDeviceCaps Caps() const override;
  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override;

private:
  mutable TGdiFonts FFonts;
};

/// The graphics backend of Win32: DIB section surfaces, the screen's metrics and the
/// system's colours (GetSysColor). Installed by InstallWin32Backend.
class KIRVA_WIN32_API TWin32GraphicsBackend : public TGraphicsBackend {
public:
  std::unique_ptr<TBitmapSurface> CreateBitmapSurface(int Width, int Height) override;
  TMetricsDevice& ScreenMetrics() override { return FScreen; }
  TColor SysColor(int Index) override;
  int ScreenPixelsPerInch() override;

private:
  TWin32ScreenMetrics FScreen;
};

/// The capabilities of a DC as the framework counts them.
KIRVA_WIN32_API TDeviceCaps DeviceCapsOf(HDC DC);

}  // namespace kirva
