// Colours, fonts, pens, brushes, the canvas everything paints on, bitmaps, and the text
// layout of DrawText. The canvas forwards to a device of the graphics backend
// (BackendGraphics.h); DrawText is laid out here, once, on the canvas's metrics, so every
// backend breaks and shortens text alike.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/BackendGraphics.h"
#include "Framework/Classes.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

// ---- colours -----------------------------------------------------------------------------
///@{
/// Plain colours as 0x00BBGGRR. clNone is no colour (a pixel that cannot be read back);
/// clDefault stands for the owner's or the attribute's colour.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
///@}

/// System colours: the top bit set, the platform's colour index in the low byte.
constexpr TColor SysColorValue(int Index) {
  return static_cast<TColor>(0x80000000u | static_cast<unsigned>(Index));
}
///@{
/// The system colours, by the platform's indexes: resolved when drawn (ColorToRGB), so they
/// follow the platform's theme.
constexpr TColor clScrollBar = SysColorValue(0);
constexpr TColor clBackground = SysColorValue(1);
constexpr TColor clActiveCaption = SysColorValue(2);
constexpr TColor clInactiveCaption = SysColorValue(3);
constexpr TColor clMenu = SysColorValue(4);
constexpr TColor clWindow = SysColorValue(5);
constexpr TColor clWindowFrame = SysColorValue(6);
constexpr TColor clMenuText = SysColorValue(7);
constexpr TColor clWindowText = SysColorValue(8);
constexpr TColor clCaptionText = SysColorValue(9);
constexpr TColor clActiveBorder = SysColorValue(10);
constexpr TColor clInactiveBorder = SysColorValue(11);
constexpr TColor clAppWorkSpace = SysColorValue(12);
constexpr TColor clHighlight = SysColorValue(13);
constexpr TColor clHighlightText = SysColorValue(14);
constexpr TColor clBtnFace = SysColorValue(15);
constexpr TColor clBtnShadow = SysColorValue(16);
constexpr TColor clGrayText = SysColorValue(17);
constexpr TColor clBtnText = SysColorValue(18);
constexpr TColor clInactiveCaptionText = SysColorValue(19);
constexpr TColor clBtnHighlight = SysColorValue(20);
constexpr TColor cl3DDkShadow = SysColorValue(21);
constexpr TColor cl3DLight = SysColorValue(22);
constexpr TColor clInfoText = SysColorValue(23);
constexpr TColor clInfoBk = SysColorValue(24);
///@}

/// Whether Color names a system colour (its top bit set).
constexpr bool IsSysColor(TColor Color) { return Color < 0; }
/// System colours resolved by the graphics backend; every other value comes back as it is
/// (clNone and clDefault included).
KIRVA_FRAMEWORK_API TColor ColorToRGB(TColor Color);
/// The colour of the three channels (0..255 each; higher bits dropped).
constexpr TColor RGB(int R, int G, int B) {
  return static_cast<TColor>((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16));
}
///@{
/// One channel of an RGB colour.
constexpr int GetRValue(TColor C) { return C & 0xFF; }
constexpr int GetGValue(TColor C) { return (C >> 8) & 0xFF; }
constexpr int GetBValue(TColor C) { return (C >> 16) & 0xFF; }
///@}

/// Legibility by the web's accessibility rules (WCAG 2): a colour's relative luminance
/// (0 black .. 1 white, from its linearised sRGB channels), and the contrast ratio of two
/// colours, (lighter + 0.05) / (darker + 0.05), from 1 to 21. System colours are resolved.
///@{
KIRVA_FRAMEWORK_API double RelativeLuminance(TColor Color);
KIRVA_FRAMEWORK_API double ContrastRatio(TColor A, TColor B);
///@}
/// Foreground when it reaches MinRatio against Background (4.5 is what text needs, 3 what
/// lines and shapes need), else black or white, whichever contrasts more: one of them always
/// reaches 4.58.
KIRVA_FRAMEWORK_API TColor LegibleColor(TColor Foreground, TColor Background,
                                        double MinRatio = 4.5);
/// Weight (0 .. 1) of B mixed into A, channel by channel, as RGB.
KIRVA_FRAMEWORK_API TColor BlendColors(TColor A, TColor B, double Weight);

/// Number * Numerator / Denominator rounded half away from zero, in 64 bits; -1 when
/// Denominator is 0 or the result does not fit (the platform's MulDiv).
KIRVA_FRAMEWORK_API int MulDiv(int Number, int Numerator, int Denominator);

// ---- graphics objects --------------------------------------------------------------------
/// Every change (a setter with a new value, Assign) fires OnChange once.
class KIRVA_FRAMEWORK_API TGraphicsObject : public TPersistent {
public:
  /// Fires after each change, with the object as Sender.
  TNotifyEvent OnChange;

protected:
  /// Fires OnChange.
  void Changed();
  /// A setter's common rule: the current value changes nothing, a new one is stored and
  /// fires OnChange.
  template <typename T>
  void Store(T& Field, const T& Value) {
    if (Value == Field) return;
    Field = Value;
    Changed();
  }
};

/// A font: face, size, style and colour, with the resolution its point size is meant for.
class KIRVA_FRAMEWORK_API TFont : public TGraphicsObject {
public:
  TFont();  ///< "MS Sans Serif", 8 points at the screen's pixels per inch, clWindowText

  ///@{
  /// The face name.
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);  ///< an empty name is no face and is ignored
  ///@}
  ///@{
  /// Pixels: negative = character height, positive = cell height.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  ///@}
  ///@{
  /// Points: -MulDiv(Height, 72, PixelsPerInch); SetSize stores -MulDiv(Value, PPI, 72).
  int Size() const;
  void SetSize(int Value);
  ///@}
  ///@{
  /// Bold, italic, underline, strike-out (none by default).
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  ///@}
  ///@{
  /// The text colour; a system colour resolves when drawn.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The resolution Size converts with. Changing it keeps Height (and so changes Size);
  /// it is no change of the font and fires nothing. A value that is not positive is
  /// ignored.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value);
  ///@}
  /// The same size in points at another resolution: Height becomes MulDiv(Height, Value,
  /// PixelsPerInch) and PixelsPerInch Value (a control shown at another resolution). Fires
  /// OnChange when Height changes; nothing for a Value that is not positive.
  void ScaleToPixelsPerInch(int Value);

  /// Copies name, style, colour and Height; when the two fonts' PixelsPerInch differ, the
  /// size in points is copied instead of Height, so a screen font assigned to a printer
  /// canvas's font comes out at the same physical size. PixelsPerInch itself stays.
  void Assign(const TPersistent* Source) override;
  /// The same name, Height, style and colour (PixelsPerInch not compared).
  bool Equals(const TFont& Other) const;

  /// The device form (colour unresolved: the canvas resolves it when drawing).
  TFontData Data() const;

private:
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  int FPixelsPerInch = 96;
};

/// How lines and outlines are drawn: a black, solid, one-pixel pen that copies by default.
class KIRVA_FRAMEWORK_API TPen : public TGraphicsObject {
public:
  ///@{
  /// The colour (clBlack by default).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The width in device pixels (1 by default).
  int Width() const { return FWidth; }
  void SetWidth(int Value);  ///< below 1 becomes 1
  ///@}
  ///@{
  /// Solid, dashed, dotted or clear (psSolid by default); the gaps show on one-pixel pens
  /// only.
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  ///@}
  ///@{
  /// How the pen's colour combines with the pixels under it (pmCopy by default; pmXor and
  /// pmNotXor for feedback that a second drawing removes).
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  ///@}
  /// Copies another pen's colour, width, style and mode (one OnChange); any other class
  /// raises EConvertError.
  void Assign(const TPersistent* Source) override;

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

/// The platform's patterns of one-pixel styled pens in device pixels (on, off, on, off …);
/// empty for the styles drawn without gaps. The EMF writer and both rasterisers draw by
/// these, so a dotted line looks the same on screen, on paper and in a recorded page.
KIRVA_FRAMEWORK_API const std::vector<int>& PenDashPattern(TPenStyle Style);
/// Whether the pixel at Pos along a styled line is drawn; an empty pattern is always on.
KIRVA_FRAMEWORK_API bool PenDashOn(const std::vector<int>& Pattern, long long Pos);

/// The pixels of a one-pixel line from From to To, one Step at a time, as the platform steps
/// along it; the EMF writer's dashes and every backend that steps lines itself must fall on
/// the same ones. The rule is the platform's Bresenham: the error term starts at 2 minor -
/// major and the minor axis moves when it is positive, except that in the octants that run
/// up or to the left (the third, fifth, sixth and eighth, counted anticlockwise from +x with
/// y down) a tie moves it too, so that a line and its reverse cover the same pixels but for
/// the ends. Every step moves one pixel along the major axis, so a line has
/// max(|dx|, |dy|) steps and the state after any number of them has a closed form: SkipTo
/// jumps there at once, and StepRange tells which steps can fall inside a box, so that
/// callers walk only the part of a line that can show. The error term is kept in 64 bits:
/// spans reach 2^32 pixels.
class KIRVA_FRAMEWORK_API TLineStepper {
public:
  /// At From, with no step taken.
  TLineStepper(TPoint From, TPoint To)
      : FFrom(From),
        FPos(From),
        FTo(To),
        FA(std::llabs(static_cast<long long>(To.X) - From.X)),
        FB(std::llabs(static_cast<long long>(To.Y) - From.Y)),
        FSX(From.X < To.X ? 1 : -1),
        FSY(From.Y < To.Y ? 1 : -1),
        FXMajor(FA > FB),
        FBias(TieBias(static_cast<long long>(To.X) - From.X,
                      static_cast<long long>(To.Y) - From.Y)),
        FErr(2 * Minor() - Major()) {}

  /// The current pixel.
  TPoint Pos() const { return FPos; }
  /// Whether the current pixel is To.
  bool AtEnd() const { return FPos.X == FTo.X && FPos.Y == FTo.Y; }
  ///@{
  /// Steps from From to To, and steps taken so far.
  long long Steps() const { return Major(); }
  long long Taken() const { return FTaken; }
  ///@}
  /// Moves to the next pixel; past To it goes on along the same line.
  void Step() {
    if (FErr + FBias > 0) {
      if (FXMajor) FPos.Y += FSY;
      else FPos.X += FSX;
      FErr += 2 * (Minor() - Major());
    } else {
      FErr += 2 * Minor();
    }
    if (FXMajor) FPos.X += FSX;
    else FPos.Y += FSY;
    ++FTaken;
  }
  /// The state after K steps from From (clamped to 0 .. Steps()), as K calls of Step leave it.
  void SkipTo(long long K);
  /// The steps First .. Last (0 .. Steps()) whose pixel lies inside Box along the major axis,
  /// which holds every step whose pixel lies inside Box; false when there is none.
  bool StepRange(const TRect& Box, long long& First, long long& Last) const;

private:
  /// 1 in the octants where a tie moves the minor axis: dx, dy of the whole line.
  static int TieBias(long long DX, long long DY) {
    if (DY > 0) return DX <= 0 && -DX <= DY ? 1 : 0;
    return DX < 0 || DX > -DY ? 1 : 0;
  }
  long long Major() const { return FXMajor ? FA : FB; }
  long long Minor() const { return FXMajor ? FB : FA; }

  TPoint FFrom;
  TPoint FPos;
  TPoint FTo;
  long long FA, FB;  ///< |dx|, |dy|
  int FSX, FSY;
  bool FXMajor;
  int FBias;
  long long FErr;
  long long FTaken = 0;
};

/// How areas are filled: a solid white brush by default.
class KIRVA_FRAMEWORK_API TBrush : public TGraphicsObject {
public:
  ///@{
  /// The fill colour (clWhite by default).
  TColor Color() const { return FColor; }
  /// A colour makes a clear brush solid, as such frameworks do.
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// bsSolid fills, bsClear leaves the background as it is.
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  ///@}
  /// Copies another brush's colour and style (one OnChange); any other class raises
  /// EConvertError.
  void Assign(const TPersistent* Source) override;

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// ---- DrawText ----------------------------------------------------------------------------
///@{
/// Format flags, with the platform's values.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_EDITCONTROL = 0x2000;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
constexpr unsigned DT_MODIFYSTRING = 0x10000;
constexpr unsigned DT_HIDEPREFIX = 0x100000;
///@}

/// Horizontal alignment of text (DrawAlignedText).
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
/// Vertical alignment of text (DrawAlignedText).
enum TVerticalAlignment : std::uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };

// ---- canvas ------------------------------------------------------------------------------
class TBitmap;
class TMetafile;
class TBidiParagraph;
struct TTextRun;

/// Raised when a canvas without a device is asked to draw ("Canvas does not allow
/// drawing").
class KIRVA_FRAMEWORK_API EInvalidGraphicOperation : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// The one drawing surface everything paints on: pen, brush and font, shapes, text and
/// pictures in logical coordinates (the viewport origin added), clipped, forwarded to a
/// device (a window, a bitmap, a printer sheet, a metafile). Drawing without a device
/// raises EInvalidGraphicOperation.
class KIRVA_FRAMEWORK_API TCanvas : public TPersistent {
public:
  /// Device is not owned and may be null (then drawing raises, measuring uses the screen).
  explicit TCanvas(TCanvasDevice* Device = nullptr);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  ///@{
  /// The device drawn on (not owned; nullptr: none).
  TCanvasDevice* Device() const { return FDevice; }
  /// Switches devices; pen, brush, font, pen position and viewport stay, the clip is reset
  /// and the saved states are dropped.
  void SetDevice(TCanvasDevice* Value);
  ///@}
  ///@{
  /// The bitmap surface drawn on, when this is a bitmap's canvas (CopyRect reads it); not
  /// owned.
  TBitmapSurface* Surface() const { return FSurface; }
  void SetSurface(TBitmapSurface* Value) { FSurface = Value; }
  ///@}

  ///@{
  /// The canvas's own font, pen and brush, never replaced: the setters copy (Assign).
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value) { FFont->Assign(Value); }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(const TPen* Value) { FPen->Assign(Value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(const TBrush* Value) { FBrush->Assign(Value); }
  ///@}

  // ---- lines and shapes (logical coordinates: the viewport origin is added)
  ///@{
  /// Where the next LineTo starts; MoveTo sets it too, drawing nothing.
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(const TPoint& Value) { FPenPos = Value; }
  void MoveTo(int X, int Y);
  ///@}
  /// A line from the pen position to (X, Y), which is not drawn; the pen moves there.
  void LineTo(int X, int Y);
  /// Connected lines through Points with the pen (a one-pixel pen leaves out the last
  /// point); fewer than two points draw nothing. The pen position stays.
  void Polyline(const std::vector<TPoint>& Points);
  /// The closed figure through Points: the brush fills it (alternate rule), the pen
  /// outlines it; fewer than two points draw nothing.
  void Polygon(const std::vector<TPoint>& Points);
  /// The brush fills the rectangle and the pen outlines it: columns X1..X2-1, rows
  /// Y1..Y2-1. The corners may come in any order: the platform sorts them (NormalizeRect).
  void Rectangle(int X1, int Y1, int X2, int Y2);
  /// Rectangle(R.Left, R.Top, R.Right, R.Bottom).
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  /// The brush fills R; the pen is not used. Nothing with a clear brush. A rectangle that runs
  /// backwards fills from its origin back, as the platform's block fill does (BlockRect).
  void FillRect(const TRect& R);
  /// A one-pixel frame of the brush colour along R's border; nothing for a rectangle that
  /// runs backwards, as on the platform.
  void FrameRect(const TRect& R);
  ///@{
  /// One pixel: its RGB (clNone where the device cannot read back), and setting it to
  /// Color (a system colour resolved), within the clip.
  TColor Pixels(int X, int Y) const;
  void SetPixels(int X, int Y, TColor Color);
  ///@}

  // ---- text
  /// The cell's top-left at (X, Y); a solid brush fills the cell first, a clear one leaves
  /// the background. The pen position moves to (X + TextWidth, Y).
  void TextOut(int X, int Y, const std::string& Text);
  /// As TextOut, clipped to R; a solid brush fills all of R first.
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  /// The width of Text in the current font on the device (the screen's metrics without a
  /// device): the sum of GlyphAdvances, in device pixels.
  int TextWidth(const std::string& Text) const;
  /// The current font's line height, whatever Text is.
  int TextHeight(const std::string& Text) const;
  /// TextWidth and TextHeight together.
  TSize TextExtent(const std::string& Text) const;
  /// The current font's measures on the device (the screen's without a device).
  TTextMetrics GetTextMetrics() const;
  /// One advance per code point of Text in the current font, as the canvas draws it: glyph
  /// by glyph, or, where a shaper could change the text, each run of its bidirectional
  /// order as the device shapes it (a cluster's advance on its first code point).
  std::vector<int> GlyphAdvances(const std::string& Text) const;
  /// Lays Text out in R by the DT_ flags and draws it (unless DT_CALCRECT) with the current
  /// font, and the brush behind each line unless the brush is clear. Returns the height of
  /// the text block (with DT_VCENTER or DT_BOTTOM: from R.Top to the bottom of the text).
  /// With DT_CALCRECT, R's Right (to the widest line) and Bottom (to the last line) are set
  /// and nothing is drawn; empty text measures as one empty line.
  /// With DT_MODIFYSTRING and DT_END_ELLIPSIS, *Modified receives the text as drawn.
  /// Without DT_NOPREFIX, "&x" underlines x and "&&" draws "&".
  int DrawText(const std::string& Text, TRect& R, unsigned Format,
               std::string* Modified = nullptr);

  // ---- pictures
  /// The whole bitmap, a plain copy, with its top-left at (X, Y); nullptr or an empty
  /// bitmap draws nothing.
  void Draw(int X, int Y, const TBitmap* Bitmap);
  /// A destination or source rectangle that runs backwards mirrors the picture on that axis,
  /// as the platform's stretched copy does (TStretchMap).
  void StretchDraw(const TRect& Dest, const TBitmap* Bitmap);
  /// Source's SrcRect (its coordinates) stretched into Dest: a plain copy.
  void CopyRect(const TRect& Dest, const TBitmap* Source, const TRect& SrcRect);
  /// From another canvas: its bitmap surface when it has one, else its pixels read back.
  void CopyRect(const TRect& Dest, const TCanvas* Source, const TRect& SrcRect);
  /// The bitmap in the disabled look: greyed, lighter, its shapes kept (opaque pixels only).
  void DrawDisabled(int X, int Y, const TBitmap* Bitmap);
  /// A bitmap blended by its alpha (image lists); SrcRect of Source into Dest. These two and
  /// DrawSurface draw nothing for a rectangle that runs backwards, as the platform's blending
  /// does not mirror.
  void BlendDraw(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect);
  /// A surface drawn by Mode (for bdmDisabled, Source already holds the grey picture).
  void DrawSurface(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                   TBitmapDrawMode Mode);
  ///@{
  /// Replays a metafile with its top-left at (X, Y) at its own size, or stretched into
  /// Dest; the canvas's clip applies.
  void Draw(int X, int Y, const TMetafile* Metafile);
  void StretchDraw(const TRect& Dest, const TMetafile* Metafile);
  ///@}

  // ---- viewport and clip
  ///@{
  /// Logical (0, 0) is drawn at device point ViewportOrg ((0, 0) by default).
  TPoint ViewportOrg() const { return FViewportOrg; }
  void SetViewportOrg(int X, int Y);
  ///@}
  /// The clip box in logical coordinates: the clip rectangle, or the device's whole area
  /// when nothing clips.
  TRect ClipRect() const;
  /// Whether a clip rectangle is set.
  bool HasClip() const { return FClipped; }
  ///@{
  /// Replace / narrow / drop the clip (logical coordinates, fixed on the device at the
  /// viewport in force when set; the corners in any order). Narrowing without a clip sets
  /// R as the clip.
  void SetClipRect(const TRect& R);
  void IntersectClipRect(const TRect& R);
  void ResetClip();
  ///@}
  ///@{
  /// Saves clip, viewport origin and pen position; RestoreState brings back the last saved
  /// (nothing when none is saved). Saves nest.
  void SaveState();
  void RestoreState();
  ///@}

  /// The state a primitive drawn now would use, colours resolved (backends and recorders).
  TDeviceState State() const;
  ///@{
  /// Logical to device coordinates: the viewport origin added.
  TPoint ToDevice(const TPoint& P) const {
    return {SatAdd(P.X, FViewportOrg.X), SatAdd(P.Y, FViewportOrg.Y)};
  }
  TRect ToDevice(const TRect& R) const;
  ///@}

private:
  TCanvasDevice& RequireDevice() const;
  const TMetricsDevice& Metrics() const;
  /// Text's advances as drawn (Bidi: its paragraph's analysis, when already made).
  std::vector<int> LayoutAdvances(std::u32string_view Text, const TBidiParagraph* Bidi) const;
  /// One line's runs, in visual order, from device point P: plain text (TextOut) unless
  /// Shaped (TextRun); Opaque is filled once, behind the first.
  void DrawRuns(const TPoint& P, std::u32string_view Line, const int* Adv,
                const std::vector<TTextRun>& Runs, bool Shaped, const TRect* TextClip,
                const TRect* Opaque, const TDeviceState& S);
  void DrawTextLine(const TRect& Bounds, bool Clip, int X, int Y, std::u32string_view Line,
                    const int* Adv, const std::vector<TTextRun>& Runs, bool Shaped,
                    const std::vector<int>& Underlined);
  /// TextOut and TextRect of text a shaper could change, from device point P: its runs in
  /// their bidirectional order, Opaque (or, with OpaqueCell, the text's cell) filled behind
  /// them. Returns the text's width.
  long long ShapedTextOut(const TPoint& P, const std::u32string& Chars, const TRect* TextClip,
                          const TRect* Opaque, bool OpaqueCell, const TDeviceState& S);

  TCanvasDevice* FDevice = nullptr;
  TBitmapSurface* FSurface = nullptr;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TPoint FPenPos;
  TPoint FViewportOrg;
  bool FClipped = false;
  TRect FClip;  ///< device coordinates
  struct TSaved {
    bool Clipped;
    TRect Clip;
    TPoint ViewportOrg;
    TPoint PenPos;
  };
  std::vector<TSaved> FSaved;
};

/// The platform's DrawText on a canvas.
inline int DrawText(TCanvas* Canvas, const std::string& Text, TRect& R, unsigned Format,
                    std::string* Modified = nullptr) {
  return Canvas->DrawText(Text, R, Format, Modified);
}

/// One line of Text in R, aligned horizontally and vertically, clipped to R; the line height
/// is that of "Ay" in the canvas's font. Centring: x = Left + width div 2 - text width div
/// 2, y = Top + height div 2 - line height div 2; right: x = Right - text width; bottom:
/// y = Bottom - line height. Drawn with TextRect (so the brush fills R unless it is clear).
KIRVA_FRAMEWORK_API void DrawAlignedText(TCanvas* Canvas, const TRect& R, const std::string& Text,
                                         TAlignment Horizontal, TVerticalAlignment Vertical);

// ---- bitmaps -----------------------------------------------------------------------------
/// A picture in memory, on a surface of the graphics backend (white when made).
class KIRVA_FRAMEWORK_API TBitmap : public TGraphicsObject {
public:
  /// An empty bitmap (0 x 0).
  TBitmap();
  /// A white bitmap of Width x Height pixels (negative sizes become 0).
  TBitmap(int Width, int Height);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  ///@{
  /// The size in pixels; the setters go through SetSize.
  int Width() const;
  int Height() const;
  void SetWidth(int Value) { SetSize(Value, Height()); }
  void SetHeight(int Value) { SetSize(Width(), Value); }
  ///@}
  /// Keeps the overlapping top-left part; new area white. Negative sizes become 0.
  void SetSize(int Width, int Height);
  /// Whether either side is 0.
  bool Empty() const { return Width() == 0 || Height() == 0; }

  /// Created on first use; its font starts at the screen's resolution.
  TCanvas* Canvas();
  /// The surface holding the picture, owned by the bitmap.
  TBitmapSurface& Surface() const { return *FSurface; }

  /// A copy of the whole picture.
  TPixelImage ReadPixels() const { return FSurface->ReadPixels(); }
  /// Takes Image's size and pixels.
  void WritePixels(const TPixelImage& Image);

  /// Copies size and picture of another bitmap.
  void Assign(const TPersistent* Source) override;

private:
  std::unique_ptr<TBitmapSurface> FSurface;
  std::unique_ptr<TCanvas> FCanvas;
};

/// The disabled look as pixels: each opaque pixel becomes a light grey of its own
/// luminance (128 + luminance / 2), so shapes stay recognisable; alpha is kept.
KIRVA_FRAMEWORK_API TPixelImage DisabledImage(const TPixelImage& Source);

/// The pixels a polygon's fill covers, as runs X1 .. X2 - 1 of row Y for the rows Top ..
/// Bottom - 1, by the platform's rule: the alternate rule, with the vertices at pixel
/// centres, a pixel inside when its centre is (on a left or top edge: inside; on a right or
/// bottom one: outside). Every backend that fills polygons itself fills these.
KIRVA_FRAMEWORK_API void PolygonSpans(const std::vector<TPoint>& Points, int Top, int Bottom,
                                      const std::function<void(int Y, int X1, int X2)>& Run);

/// Which source pixel (offset from the source rectangle's edge) destination pixel K (offset
/// from the destination's edge) shows when SrcSpan pixels are stretched onto DestSpan (both
/// positive), as the platform's stretched copies pick them. Enlarged, both axes centre:
/// floor((2 K S + S - 1) / 2 D). Shrunk, the axes differ: a column shows the last source
/// column it covers, floor((2 K S + 2 S - D) / 2 D), a row the source row nearest its top,
/// floor((2 K S + D) / 2 D). Every backend that scales pictures itself maps by this.
KIRVA_FRAMEWORK_API long long StretchedSource(long long K, long long SrcSpan, long long DestSpan,
                                              bool Vertical);
/// The first destination offset whose pixel shows source offset O or one past it.
KIRVA_FRAMEWORK_API long long StretchedDest(long long O, long long SrcSpan, long long DestSpan,
                                            bool Vertical);

/// A stretched copy from SrcRect into Dest as the platform's StretchBlt walks it, each
/// rectangle taken as an origin (Left, Top) and a signed extent (Right - Left, Bottom - Top):
/// along each axis the destination runs from its origin pixel in the direction of its
/// extent, and so does the source, and destination step K shows source step
/// StretchedSource(K). An extent that runs backwards covers Right + 1 .. Left (BlockRect);
/// where exactly one of the two runs backwards, the picture is mirrored on that axis, and
/// where both do it is not, but both sides are one pixel further on.
class KIRVA_FRAMEWORK_API TStretchMap {
public:
  /// The map of a copy from SrcRect into Dest.
  TStretchMap(const TRect& Dest, const TRect& SrcRect);
  /// A zero extent on either side: the copy draws nothing.
  bool Empty() const { return FX.DestSpan == 0 || FY.DestSpan == 0 || FX.SrcSpan == 0 || FY.SrcSpan == 0; }
  /// The destination pixels the copy covers.
  TRect DestPixels() const { return FDest; }
  ///@{
  /// The source column destination column X shows, and the source row of row Y (both within
  /// DestPixels).
  long long SourceX(long long X) const { return FX.Source(X, false); }
  long long SourceY(long long Y) const { return FY.Source(Y, true); }
  ///@}
  ///@{
  /// Whether the picture comes out mirrored left to right, or top to bottom.
  bool MirroredX() const { return FX.DestDir != FX.SrcDir; }
  bool MirroredY() const { return FY.DestDir != FY.SrcDir; }
  ///@}

private:
  struct TAxis {
    long long DestFrom = 0, DestSpan = 0, SrcFrom = 0, SrcSpan = 0;
    int DestDir = 1, SrcDir = 1;
    long long Source(long long D, bool Vertical) const {
      const long long K = DestDir > 0 ? D - DestFrom : DestFrom - D;
      return SrcFrom + SrcDir * StretchedSource(K, SrcSpan, DestSpan, Vertical);
    }
  };
  static TAxis Axis(std::int32_t DestFrom, std::int32_t DestTo, std::int32_t SrcFrom, std::int32_t SrcTo);
  friend KIRVA_FRAMEWORK_API bool CropToSource(const TRect&, const TRect&, const TRect&, TRect&, TRect&);
  TAxis FX, FY;
  TRect FDest;
};

/// The part of a copy from SrcRect into Dest that the source can give: SrcRect cut to
/// SourceBounds (CroppedSrc) and the part of Dest it stretches onto (CroppedDest), so that a
/// copy from a rectangle far larger than its source costs what the source holds. Either
/// rectangle may run backwards (TStretchMap); the cropped ones keep their directions. False
/// when the source pixels SrcRect covers and SourceBounds do not overlap (or either extent is
/// zero).
KIRVA_FRAMEWORK_API bool CropToSource(const TRect& Dest, const TRect& SrcRect,
                                      const TRect& SourceBounds, TRect& CroppedDest,
                                      TRect& CroppedSrc);

}  // namespace kirva
