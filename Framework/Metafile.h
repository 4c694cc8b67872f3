// Recorded pictures: a metafile is the list of canvas calls drawn into it, each with the
// pen, brush, font and clip it used, measured against a reference device (the printer for
// printed pages, the screen otherwise). It replays onto any canvas, at an offset, clipped
// and scaled, and saves as an Enhanced Metafile (.emf). Tests read the records.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

/// What a recorded call drew, and which fields of its TMetaRecord it uses.
enum TMetaRecordKind : std::uint8_t {
  mrFillRect,   ///< Rect with Brush
  mrPolyline,   ///< Points with Pen (one-pixel pens leave out the last point)
  mrPolygon,    ///< Points with Pen and Brush
  mrRectangle,  ///< Rect with Pen and Brush
  mrPixel,      ///< Points[0] set to Color
  mrText,       ///< Text at Points[0] in Font, Dx advances, optional TextClip / Opaque; a
                ///< shaped run when Run (TextRun), of its direction
  mrBitmap      ///< Image's SrcRect into Rect, by Mode
};

/// One recorded call, in the device pixels of the picture.
struct KIRVA_FRAMEWORK_API TMetaRecord {
  TMetaRecordKind Kind = mrFillRect;  ///< which call, and so which fields count
  std::vector<TPoint> Points;  ///< mrPolyline, mrPolygon; mrPixel and mrText: one point
  TRect Rect;  ///< mrFillRect, mrRectangle; mrBitmap: the destination
  TColor Color = 0;  ///< mrPixel
  /// mrText
  std::string Text;
  std::vector<int> Dx;  ///< one advance per code point, from the reference device
  bool Run = false;           ///< drawn as one run by a shaper (TextRun), Text in logical order
  bool RightToLeft = false;   ///< a run's direction
  bool HasTextClip = false;  ///< TextClip counts
  TRect TextClip;  ///< the text's own clip
  bool HasOpaque = false;  ///< Opaque counts
  TRect Opaque;  ///< filled with the brush colour behind the text
  /// mrBitmap: a copy of the source picture.
  TPixelImage Image;
  TRect SrcRect;  ///< the part of Image drawn (mrBitmap)
  TBitmapDrawMode Mode = bdmCopy;  ///< how it is drawn (mrBitmap)
  /// The state the call used (colours resolved); Clipped/Clip is the clip in force.
  TDeviceState State;

  /// The text's width by the recorded advances.
  int TextWidth() const;
  /// One line for test messages: "polyline (0,0)-(99,0) pen 000000/1" and the like, the
  /// colours as BBGGRR hex.
  std::string Describe() const;
};

/// A recorded picture: the canvas calls drawn into it, replayable and savable as EMF.
class KIRVA_FRAMEWORK_API TMetafile : public TGraphicsObject {
public:
  /// An empty picture of 0 x 0 at 96 dpi.
  TMetafile() = default;
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  ///@{
  /// Size of the picture in device pixels of its reference device; negative sizes become
  /// 0, and a change fires OnChange.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int Value) { SetSize(Value, FHeight); }
  void SetHeight(int Value) { SetSize(FWidth, Value); }
  void SetSize(int Width, int Height);
  ///@}
  ///@{
  /// Resolution of the reference device (pixels per inch), which sets the physical size;
  /// values that are not positive are ignored.
  int PixelsPerInchX() const { return FPixelsPerInchX; }
  int PixelsPerInchY() const { return FPixelsPerInchY; }
  void SetPixelsPerInch(int X, int Y);
  ///@}
  ///@{
  /// Physical size in 0.01 mm: round(Width * 2540 / PixelsPerInchX), likewise down.
  int MMWidth() const;
  int MMHeight() const;
  ///@}

  ///@{
  /// The records in drawing order: their number, one by index, all of them, and one
  /// more at the end (fires nothing).
  int RecordCount() const { return static_cast<int>(FRecords.size()); }
  const TMetaRecord& Record(int Index) const;  ///< EListError outside 0..Count-1
  const std::vector<TMetaRecord>& Records() const { return FRecords; }
  void AddRecord(TMetaRecord Record);
  ///@}
  void Clear();  ///< drops the records, keeps size and resolution
  /// Every record's Describe, one a line.
  std::string Dump() const;
  /// Whether nothing is recorded.
  bool Empty() const { return FRecords.empty(); }

  /// Replays every record onto Canvas: picture point (x, y) lands at
  /// Dest.TopLeft + (x * Dest.Width / Width, y * Dest.Height / Height); pens, fonts and
  /// advances scale alike; the canvas's clip and each record's own clip apply.
  void Play(TCanvas& Canvas, const TRect& Dest) const;
  /// Replays at the picture's own size onto a device (no canvas state involved).
  void PlayOnDevice(TCanvasDevice& Device, const TPoint& Offset,
                    const TRect* Clip = nullptr) const;

  ///@{
  /// Enhanced Metafile, written to a stream, a file or bytes in memory. SaveToFile raises
  /// EFCreateError "Cannot create file \"<Name>\"" when the file cannot be written; an
  /// existing file is replaced.
  void SaveToStream(std::ostream& Stream) const;
  void SaveToFile(const std::string& FileName) const;
  std::vector<std::uint8_t> SaveToBytes() const;
  ///@}

  /// Copies size, resolution and records of another metafile.
  void Assign(const TPersistent* Source) override;

private:
  int FWidth = 0;
  int FHeight = 0;
  int FPixelsPerInchX = 96;
  int FPixelsPerInchY = 96;
  std::vector<TMetaRecord> FRecords;
};

/// A file could not be created.
class KIRVA_FRAMEWORK_API EFCreateError : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// A device that records every call into a metafile and measures with Reference. Its
/// capabilities are the reference's, with the drawable size of the metafile.
class KIRVA_FRAMEWORK_API TMetafileDevice : public TCanvasDevice {
public:
  /// Records into Target, measuring with Reference; both must outlive the device.
  TMetafileDevice(TMetafile& Target, const TMetricsDevice& Reference);

  /// The metafile recorded into.
  TMetafile& Target() const { return *FTarget; }
  /// The device measured with.
  const TMetricsDevice& Reference() const { return *FReference; }

  TDeviceCaps Caps() const override;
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
  TColor GetPixel(const TPoint& P) const override;  ///< clNone: a recording has no pixels
  void TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) override;
  void TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
               const std::vector<int>& Dx, const TRect* TextClip, const TRect* Opaque,
               const TDeviceState& S) override;
  void DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                  TBitmapDrawMode Mode, const TDeviceState& S) override;

private:
  void RecordText(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
                  const TRect* TextClip, const TRect* Opaque, const TDeviceState& S, bool Run,
                  bool RightToLeft);
  TMetafile* FTarget;
  const TMetricsDevice* FReference;
};

/// A canvas recording into a metafile against a reference device (the screen when null).
/// A metafile of size 0 x 0 takes the reference's drawable size and resolution. The
/// records are in the metafile as soon as they are drawn; destroying the canvas ends the
/// recording.
class KIRVA_FRAMEWORK_API TMetafileCanvas : public TCanvas {
public:
  /// Records into Metafile (not owned; it must outlive the canvas).
  TMetafileCanvas(TMetafile* Metafile, const TMetricsDevice* Reference);
  ~TMetafileCanvas() override;

  /// The metafile recorded into.
  TMetafile* Metafile() const { return FMetafile; }

private:
  TMetafile* FMetafile;
  std::unique_ptr<TMetafileDevice> FRecorder;
};

}  // namespace kirva
