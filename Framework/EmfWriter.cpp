#include "Framework/EmfWriter.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "Framework/Metafile.h"

namespace kirva {

namespace {

constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t TRANSPARENT_MODE = 1;
constexpr std::uint32_t ALTERNATE = 1;
constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
constexpr std::uint32_t BS_SOLID = 0;
constexpr std::uint32_t BS_NULL = 1;
constexpr std::uint32_t STOCK_WHITE_BRUSH = 0x80000000;
constexpr std::uint32_t STOCK_BLACK_PEN = 0x80000007;
constexpr std::uint32_t STOCK_SYSTEM_FONT = 0x8000000D;
constexpr std::uint32_t STOCK_NULL_PEN = 0x80000008;
constexpr std::uint32_t HandlePen = 1, HandleBrush = 2, HandleFont = 3, HandleCount = 4;

class TEmfBuffer {
public:
  std::vector<std::uint8_t> Bytes;
  std::uint32_t Records = 0;

  void U8(std::uint8_t V) { Bytes.push_back(V); }
  void U16(std::uint16_t V) {
    U8(static_cast<std::uint8_t>(V));
    U8(static_cast<std::uint8_t>(V >> 8));
  }
  void U32(std::uint32_t V) {
    for (int I = 0; I < 4; ++I) U8(static_cast<std::uint8_t>(V >> (8 * I)));
  }
  void I32(std::int32_t V) { U32(static_cast<std::uint32_t>(V)); }
  void F32(float V) {
    std::uint32_t U;
    std::memcpy(&U, &V, 4);
    U32(U);
  }
  void Rect(const TRect& R) {
    I32(R.Left);
    I32(R.Top);
    I32(R.Right);
    I32(R.Bottom);
  }
  void Pad4() {
    while (Bytes.size() % 4) U8(0);
  }
  // Opens a record; the returned position is patched with the size by End.
  std::size_t Begin(std::uint32_t Type) {
    const std::size_t At = Bytes.size();
    U32(Type);
    U32(0);
    return At;
  }
  void End(std::size_t At) {
    Pad4();
    const auto Size = static_cast<std::uint32_t>(Bytes.size() - At);
    for (int I = 0; I < 4; ++I) Bytes[At + 4 + I] = static_cast<std::uint8_t>(Size >> (8 * I));
    ++Records;
  }
  void Simple(std::uint32_t Type, std::uint32_t Value) {
    auto R = Begin(Type);
    U32(Value);
    End(R);
  }
  void Patch32(std::size_t At, std::uint32_t V) {
    for (int I = 0; I < 4; ++I) Bytes[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
  }
};

std::u16string ToUtf16(const std::string& Text, const std::vector<int>& Dx,
                       std::vector<std::int32_t>& UnitDx) {
  const std::u32string CPs = DecodeUtf8(Text);
  std::u16string Out;
  for (std::size_t I = 0; I < CPs.size(); ++I) {
    char32_t C = CPs[I];
    const int A = I < Dx.size() ? Dx[I] : 0;
    if (C >= 0x10000) {
      C -= 0x10000;
      Out.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
      UnitDx.push_back(A);
      UnitDx.push_back(0);
    } else {
      Out.push_back(static_cast<char16_t>(C));
      UnitDx.push_back(A);
    }
  }
  return Out;
}

std::uint32_t ColorRef(TColor C) { return static_cast<std::uint32_t>(C) & 0xFFFFFF; }

std::uint32_t CosmeticStyle(TPenStyle S) {
  switch (S) {
    case psSolid: return 0;
    case psDash: return 1;
    case psDot: return 2;
    case psDashDot: return 3;
    case psDashDotDot: return 4;
    case psClear: return 5;
    case psInsideFrame: return 6;
  }
  return 0;
}

// The dashes of a styled one-pixel line, as solid pieces: readers do not agree on how (or
// whether) to draw pen styles, so the pattern is laid out here, pixel for pixel as the
// platform steps along each segment, the pattern running on across corners. Only the
// dashes that reach Visible are written, cut one pixel outside it: a line far longer than
// the page costs what shows of it, not what it would cover.
std::vector<std::vector<TPoint>> Dashes(const std::vector<TPoint>& Path, TPenStyle Style,
                                        const TRect& Visible) {
  std::vector<std::vector<TPoint>> Out;
  const auto& Pattern = PenDashPattern(Style);
  TRect Reach = Visible;
  InflateRect(Reach, 1, 1);
  long long Pos = 0;  // of the segment's first pixel along the whole path
  for (std::size_t I = 0; I + 1 < Path.size(); ++I) {
    TLineStepper Line(Path[I], Path[I + 1]);
    // Pixels 0 .. N-1 belong to this segment; its end point starts the next one.
    const long long N = Line.Steps();
    const long long Start = Pos;
    Pos += N;
    long long First = 0, Last = 0;
    if (N == 0 || !Line.StepRange(Reach, First, Last)) continue;
    Last = std::min(Last, N - 1);
    if (First > Last) continue;
    Line.SkipTo(First);
    bool InRun = false;
    TPoint RunStart{};
    for (long long K = First; K <= Last; ++K) {
      const bool On = PenDashOn(Pattern, Start + K);
      if (On && !InRun) {
        RunStart = Line.Pos();
        InRun = true;
      }
      Line.Step();
      const bool NextOn = K < Last && PenDashOn(Pattern, Start + K + 1);
      if (InRun && !NextOn) {
        // The piece ends where the next pixel would be, as a line leaves out its end.
        Out.push_back({RunStart, Line.Pos()});
        InRun = false;
      }
    }
  }
  return Out;
}

// Millimetre and 0.01 mm sizes of a page: pages may be as large as an int counts pixels.
std::int32_t Scaled(int Pixels, double Factor, int PixelsPerInch) {
  return ClampToInt32(std::llround(Pixels * Factor / PixelsPerInch));
}

class TEmfWriter {
public:
  explicit TEmfWriter(const TMetafile& M) : FMeta(M) {}

  std::vector<std::uint8_t> Write() {
    WriteHeader();
    B.Simple(emr::SETBKMODE, TRANSPARENT_MODE);
    B.Simple(emr::SETTEXTALIGN, 0);  // top-left of the cell, no current-position update
    B.Simple(emr::SETPOLYFILLMODE, ALTERNATE);
    // SETROP2 only where a record mixes otherwise: copy is the default, and not every
    // reader knows the record.
    for (const auto& R : FMeta.Records()) WriteRecord(R);
    // Deselect and free what is still selected.
    if (FPen) {
      B.Simple(emr::SELECTOBJECT, STOCK_BLACK_PEN);
      B.Simple(emr::DELETEOBJECT, HandlePen);
    }
    if (FBrush) {
      B.Simple(emr::SELECTOBJECT, STOCK_WHITE_BRUSH);
      B.Simple(emr::DELETEOBJECT, HandleBrush);
    }
    if (FFont) {
      B.Simple(emr::SELECTOBJECT, STOCK_SYSTEM_FONT);
      B.Simple(emr::DELETEOBJECT, HandleFont);
    }
    auto E = B.Begin(emr::EOF_);
    B.U32(0);   // palette entries
    B.U32(16);  // their offset
    B.U32(20);  // this record's size, repeated
    B.End(E);
    B.Patch32(FHeaderAt + 48, static_cast<std::uint32_t>(B.Bytes.size()));
    B.Patch32(FHeaderAt + 52, B.Records);
    return std::move(B.Bytes);
  }

private:
  void WriteHeader() {
    const int W = std::max(FMeta.Width(), 1), H = std::max(FMeta.Height(), 1);
    const int DX = FMeta.PixelsPerInchX(), DY = FMeta.PixelsPerInchY();
    FHeaderAt = B.Begin(emr::HEADER);
    B.Rect({0, 0, W - 1, H - 1});  // bounds, inclusive
    B.Rect({0, 0, SatAdd(Scaled(W, 2540.0, DX), -1), SatAdd(Scaled(H, 2540.0, DY), -1)});  // frame, 0.01 mm
    B.U32(0x464D4520);  // " EMF"
    B.U32(0x00010000);
    B.U32(0);  // total bytes, patched
    B.U32(0);  // records, patched
    B.U16(static_cast<std::uint16_t>(HandleCount));
    B.U16(0);
    B.U32(0);  // description
    B.U32(0);
    B.U32(0);  // palette entries
    B.I32(W);  // szlDevice
    B.I32(H);
    B.I32(Scaled(W, 25.4, DX));  // szlMillimeters
    B.I32(Scaled(H, 25.4, DY));
    B.U32(0);  // pixel format
    B.U32(0);
    B.U32(0);  // OpenGL
    B.I32(Scaled(W, 25400.0, DX));  // szlMicrometers
    B.I32(Scaled(H, 25400.0, DY));
    B.End(FHeaderAt);
  }

  void SelectPen(const TPenData& P) {
    if (FPen && *FPen == P) return;
    if (FPen) {
      B.Simple(emr::SELECTOBJECT, STOCK_BLACK_PEN);
      B.Simple(emr::DELETEOBJECT, HandlePen);
    }
    if (P.Width > 1 && P.Style != psClear) {
      // Wide pens are geometric; round ends and joins, as the platform's default pens.
      auto R = B.Begin(emr::EXTCREATEPEN);
      B.U32(HandlePen);
      B.U32(0);  // no brush bitmap
      B.U32(0);
      B.U32(0);
      B.U32(0);
      B.U32(PS_GEOMETRIC | 0 /* PS_SOLID, PS_ENDCAP_ROUND, PS_JOIN_ROUND */);
      B.U32(static_cast<std::uint32_t>(P.Width));
      B.U32(BS_SOLID);
      B.U32(ColorRef(P.Color));
      B.U32(0);  // hatch
      B.U32(0);  // style entries
      B.End(R);
    } else {
      auto R = B.Begin(emr::CREATEPEN);
      B.U32(HandlePen);
      B.U32(CosmeticStyle(P.Style));
      B.I32(P.Width > 1 ? P.Width : 1);
      B.I32(0);
      B.U32(ColorRef(P.Color));
      B.End(R);
    }
    B.Simple(emr::SELECTOBJECT, HandlePen);
    FPen = P;
  }

  // The pen a stroke is written with: styled one-pixel pens are laid out as solid dashes.
  static TPenData StrokePen(const TPenData& P) {
    TPenData S = P;
    if (P.Width <= 1 && !PenDashPattern(P.Style).empty()) S.Style = psSolid;
    return S;
  }

  void SelectBrush(TColor Color, bool Clear) {
    const std::pair<TColor, bool> Key{Color, Clear};
    if (FBrush && *FBrush == Key) return;
    if (FBrush) {
      B.Simple(emr::SELECTOBJECT, STOCK_WHITE_BRUSH);
      B.Simple(emr::DELETEOBJECT, HandleBrush);
    }
    auto R = B.Begin(emr::CREATEBRUSHINDIRECT);
    B.U32(HandleBrush);
    B.U32(Clear ? BS_NULL : BS_SOLID);
    B.U32(ColorRef(Color));
    B.U32(0);
    B.End(R);
    B.Simple(emr::SELECTOBJECT, HandleBrush);
    FBrush = Key;
  }

  void SelectFont(const TFontData& F) {
    TFontData Key = F;
    Key.Color = 0;  // the colour is the text colour, not part of the font
    if (FFont && *FFont == Key) return;
    if (FFont) {
      B.Simple(emr::SELECTOBJECT, STOCK_SYSTEM_FONT);
      B.Simple(emr::DELETEOBJECT, HandleFont);
    }
    auto R = B.Begin(emr::EXTCREATEFONTINDIRECTW);
    B.U32(HandleFont);
    // LOGFONTW
    B.I32(F.Height);
    B.I32(0);  // width
    B.I32(0);  // escapement
    B.I32(0);  // orientation
    B.I32(F.Style.Contains(fsBold) ? 700 : 400);
    B.U8(F.Style.Contains(fsItalic) ? 1 : 0);
    B.U8(F.Style.Contains(fsUnderline) ? 1 : 0);
    B.U8(F.Style.Contains(fsStrikeOut) ? 1 : 0);
    B.U8(1);  // DEFAULT_CHARSET
    B.U8(0);  // out precision
    B.U8(0);  // clip precision
    B.U8(0);  // quality
    B.U8(0);  // pitch and family
    std::vector<std::int32_t> Unused;
    std::u16string Face = ToUtf16(F.Name, {}, Unused);
    if (Face.size() > 31) Face.resize(31);
    for (int I = 0; I < 32; ++I) B.U16(I < static_cast<int>(Face.size()) ? Face[I] : 0);
    // The rest of the extended form: full name, style, version fields, panose.
    for (int I = 0; I < 64; ++I) B.U16(0);
    for (int I = 0; I < 32; ++I) B.U16(0);
    for (int I = 0; I < 4; ++I) B.U32(0);  // version, style size, match, reserved
    B.U32(0);                              // vendor id
    B.U32(0);                              // culture
    for (int I = 0; I < 10; ++I) B.U8(0);  // panose
    B.U16(0);                              // padding
    B.End(R);
    B.Simple(emr::SELECTOBJECT, HandleFont);
    FFont = Key;
  }

  void SetRop(TPenMode Mode) {
    if (Mode == FRop) return;
    B.Simple(emr::SETROP2, static_cast<std::uint32_t>(Mode) + 1);
    FRop = Mode;
  }

  void SetTextColor(TColor C) {
    if (FTextColor && *FTextColor == C) return;
    B.Simple(emr::SETTEXTCOLOR, ColorRef(C));
    FTextColor = C;
  }

  // Fill with the selected brush, the form every reader paints.
  void PatBlt(const TRect& R) {
    if (IsRectEmpty(R)) return;
    auto Rec = B.Begin(emr::BITBLT);
    B.Rect({R.Left, R.Top, R.Right - 1, R.Bottom - 1});
    B.I32(R.Left);
    B.I32(R.Top);
    B.I32(R.Width());
    B.I32(R.Height());
    B.U32(PATCOPY);
    B.I32(0);  // source x, y
    B.I32(0);
    B.F32(1);  // source transform: identity
    B.F32(0);
    B.F32(0);
    B.F32(1);
    B.F32(0);
    B.F32(0);
    B.U32(0);  // source background colour
    B.U32(0);  // usage
    B.U32(0);  // no source bitmap
    B.U32(0);
    B.U32(0);
    B.U32(0);
    B.End(Rec);
  }

  void Points(std::uint32_t Type, const std::vector<TPoint>& P) {
    if (P.empty()) return;
    TRect Bounds{P[0].X, P[0].Y, P[0].X, P[0].Y};
    for (const auto& Pt : P) {
      Bounds.Left = std::min(Bounds.Left, Pt.X);
      Bounds.Top = std::min(Bounds.Top, Pt.Y);
      Bounds.Right = std::max(Bounds.Right, Pt.X);
      Bounds.Bottom = std::max(Bounds.Bottom, Pt.Y);
    }
    auto Rec = B.Begin(Type);
    B.Rect(Bounds);
    B.U32(static_cast<std::uint32_t>(P.size()));
    for (const auto& Pt : P) {
      B.I32(Pt.X);
      B.I32(Pt.Y);
    }
    B.End(Rec);
  }

  // A stroke with the selected pen: styled one-pixel pens become their dashes.
  void Stroke(const std::vector<TPoint>& Path, const TPenData& Pen) {
    if (Pen.Width <= 1 && !PenDashPattern(Pen.Style).empty()) {
      TPenData Solid = Pen;
      Solid.Style = psSolid;
      SelectPen(Solid);
      const auto Pieces = Dashes(Path, Pen.Style, FVisible);
      if (Pieces.empty()) return;
      // One POLYPOLYLINE for all pieces.
      TRect Bounds{Pieces[0][0].X, Pieces[0][0].Y, Pieces[0][0].X, Pieces[0][0].Y};
      std::size_t Count = 0;
      for (const auto& P : Pieces)
        for (const auto& Pt : P) {
          Bounds.Left = std::min(Bounds.Left, Pt.X);
          Bounds.Top = std::min(Bounds.Top, Pt.Y);
          Bounds.Right = std::max(Bounds.Right, Pt.X);
          Bounds.Bottom = std::max(Bounds.Bottom, Pt.Y);
          ++Count;
        }
      auto Rec = B.Begin(emr::POLYPOLYLINE);
      B.Rect(Bounds);
      B.U32(static_cast<std::uint32_t>(Pieces.size()));
      B.U32(static_cast<std::uint32_t>(Count));
      for (const auto& P : Pieces) B.U32(static_cast<std::uint32_t>(P.size()));
      for (const auto& P : Pieces)
        for (const auto& Pt : P) {
          B.I32(Pt.X);
          B.I32(Pt.Y);
        }
      B.End(Rec);
      return;
    }
    SelectPen(Pen);
    Points(emr::POLYLINE, Path);
  }

  void Text(const TMetaRecord& R) {
    std::vector<std::int32_t> Dx;
    const std::u16string Units = ToUtf16(R.Text, R.Dx, Dx);
    if (Units.empty()) return;
    const TPoint P = R.Points.empty() ? TPoint{} : R.Points[0];
    // 64 bits: neither the advances' sum nor the height of an INT_MIN font fits an int.
    long long W = 0;
    for (int A : Dx) W += A;
    const long long C = std::llabs(static_cast<long long>(R.State.Font.Height));
    const long long H = C + C / 4;
    auto Rec = B.Begin(emr::EXTTEXTOUTW);
    B.Rect({P.X, P.Y, SatAdd(P.X, W - 1), SatAdd(P.Y, H - 1)});
    B.U32(1);  // GM_COMPATIBLE
    B.F32(0);
    B.F32(0);
    B.I32(P.X);
    B.I32(P.Y);
    const auto N = static_cast<std::uint32_t>(Units.size());
    const std::uint32_t OffString = 76;
    const std::uint32_t OffDx = OffString + ((N * 2 + 3) / 4) * 4;
    B.U32(N);
    B.U32(OffString);
    // Options: clipping is done by the clip region; a right-to-left run is in logical order,
    // for the reader to lay out from the right (ETO_RTLREADING).
    B.U32(R.Run && R.RightToLeft ? 0x0080u : 0u);
    B.Rect({0, 0, -1, -1});
    B.U32(OffDx);
    for (char16_t U : Units) B.U16(U);
    B.Pad4();
    for (std::int32_t A : Dx) B.I32(A);
    B.End(Rec);
  }

  void Bitmap(const TMetaRecord& R) {
    const TPixelImage& Img = R.Image;
    if (Img.Width <= 0 || Img.Height <= 0 || IsRectEmpty(R.Rect)) return;
    const std::uint32_t Stride = ((static_cast<std::uint32_t>(Img.Width) * 3 + 3) / 4) * 4;
    const std::uint32_t BitsSize = Stride * static_cast<std::uint32_t>(Img.Height);
    auto Rec = B.Begin(emr::STRETCHDIBITS);
    B.Rect({R.Rect.Left, R.Rect.Top, R.Rect.Right - 1, R.Rect.Bottom - 1});
    B.I32(R.Rect.Left);
    B.I32(R.Rect.Top);
    B.I32(0);  // source x, y, width, height: the whole (cropped) image
    B.I32(0);
    B.I32(Img.Width);
    B.I32(Img.Height);
    B.U32(80);  // bitmap info offset
    B.U32(40);
    B.U32(120);  // bits offset
    B.U32(BitsSize);
    B.U32(0);  // DIB_RGB_COLORS
    B.U32(SRCCOPY);
    B.I32(R.Rect.Width());
    B.I32(R.Rect.Height());
    // BITMAPINFOHEADER: bottom-up, 24 bits.
    B.U32(40);
    B.I32(Img.Width);
    B.I32(Img.Height);
    B.U16(1);
    B.U16(24);
    B.U32(0);
    B.U32(BitsSize);
    B.I32(0);
    B.I32(0);
    B.U32(0);
    B.U32(0);
    const bool Blend = R.Mode != bdmCopy;
    for (int Y = Img.Height - 1; Y >= 0; --Y) {
      for (int X = 0; X < Img.Width; ++X) {
        TPixel P = Img.At(X, Y);
        if (Blend) {
          // Nothing under the picture is known here: blend over white.
          const unsigned A = P >> 24;
          auto Mix = [A](unsigned C) { return (C * A + 255 * (255 - A) + 127) / 255; };
          P = (Mix((P >> 16) & 0xFF) << 16) | (Mix((P >> 8) & 0xFF) << 8) | Mix(P & 0xFF);
        }
        B.U8(static_cast<std::uint8_t>(P & 0xFF));
        B.U8(static_cast<std::uint8_t>((P >> 8) & 0xFF));
        B.U8(static_cast<std::uint8_t>((P >> 16) & 0xFF));
      }
      for (std::uint32_t K = static_cast<std::uint32_t>(Img.Width) * 3; K < Stride; ++K) B.U8(0);
    }
    B.End(Rec);
  }

  void WriteRecord(const TMetaRecord& R) {
    const TDeviceState& S = R.State;
    // The clip: the record's clip, narrowed by a text's own clip.
    bool Clipped = S.Clipped;
    TRect Clip = S.Clip;
    if (R.Kind == mrText && R.HasTextClip) {
      if (Clipped) IntersectRect(Clip, Clip, R.TextClip);
      else {
        Clipped = true;
        Clip = R.TextClip;
      }
    }
    if (Clipped && IsRectEmpty(Clip)) return;  // nothing of it shows
    // What a reader can show of the record: the page, narrowed by the clip.
    FVisible = {0, 0, std::max(FMeta.Width(), 1), std::max(FMeta.Height(), 1)};
    if (Clipped) IntersectRect(FVisible, FVisible, Clip);

    // Objects and modes first: SAVEDC/RESTOREDC would otherwise undo their selection.
    switch (R.Kind) {
      case mrFillRect:
        if (S.Brush.Style == bsClear) return;
        SelectBrush(S.Brush.Color, false);
        break;
      case mrPixel: SelectBrush(R.Color, false); break;
      case mrPolyline:
        if (S.Pen.Style == psClear) return;
        SelectPen(StrokePen(S.Pen));
        SetRop(S.Pen.Mode);
        break;
      case mrRectangle:
        if (S.Pen.Style != psClear) SelectPen(StrokePen(S.Pen));
        if (S.Brush.Style != bsClear) SelectBrush(S.Brush.Color, false);
        SetRop(S.Pen.Mode);
        break;
      case mrPolygon:
        // A styled outline is stroked apart (with the stock null pen for the figure), so the
        // pen it needs is created here, outside any saved state.
        SelectPen(S.Pen.Style == psClear ? S.Pen : StrokePen(S.Pen));
        SelectBrush(S.Brush.Color, S.Brush.Style == bsClear);
        SetRop(S.Pen.Mode);
        break;
      case mrText:
        if (R.HasOpaque) SelectBrush(S.Brush.Color, false);
        SelectFont(S.Font);
        SetTextColor(S.Font.Color);
        break;
      case mrBitmap: break;
    }
    if (Clipped) {
      auto Save = B.Begin(emr::SAVEDC);
      B.End(Save);
      auto I = B.Begin(emr::INTERSECTCLIPRECT);
      B.Rect(Clip);
      B.End(I);
    }
    switch (R.Kind) {
      case mrFillRect: PatBlt(R.Rect); break;
      case mrPixel:
        if (!R.Points.empty()) PatBlt(Bounds(R.Points[0].X, R.Points[0].Y, 1, 1));
        break;
      case mrPolyline: Stroke(R.Points, S.Pen); break;
      case mrPolygon:
        if (S.Pen.Width <= 1 && !PenDashPattern(S.Pen.Style).empty()) {
          B.Simple(emr::SELECTOBJECT, STOCK_NULL_PEN);
          Points(emr::POLYGON, R.Points);
          B.Simple(emr::SELECTOBJECT, HandlePen);
          std::vector<TPoint> Closed = R.Points;
          if (!Closed.empty()) Closed.push_back(Closed.front());
          Stroke(Closed, S.Pen);
        } else {
          Points(emr::POLYGON, R.Points);
        }
        break;
      case mrRectangle: {
        // The brush fills the whole box, the pen outlines its border pixels.
        const TRect& X = R.Rect;
        if (IsRectEmpty(X)) break;
        if (S.Brush.Style != bsClear) {
          SelectBrush(S.Brush.Color, false);
          PatBlt(S.Pen.Style == psClear ? TRect{X.Left, X.Top, X.Right - 1, X.Bottom - 1} : X);
        }
        if (S.Pen.Style != psClear)
          // Anticlockwise from the top-right corner, where the platform starts a
          // styled pen's pattern.
          Stroke({{X.Right - 1, X.Top}, {X.Left, X.Top}, {X.Left, X.Bottom - 1},
                  {X.Right - 1, X.Bottom - 1}, {X.Right - 1, X.Top}},
                 S.Pen);
        break;
      }
      case mrText:
        if (R.HasOpaque) PatBlt(R.Opaque);
        Text(R);
        break;
      case mrBitmap: Bitmap(R); break;
    }
    if (Clipped) B.Simple(emr::RESTOREDC, static_cast<std::uint32_t>(-1));
  }

  const TMetafile& FMeta;
  TEmfBuffer B;
  std::size_t FHeaderAt = 0;
  std::optional<TPenData> FPen;
  std::optional<std::pair<TColor, bool>> FBrush;
  std::optional<TFontData> FFont;
  std::optional<TColor> FTextColor;
  TPenMode FRop = pmCopy;
  TRect FVisible;
};

}  // namespace

std::vector<std::uint8_t> WriteEmf(const TMetafile& Metafile) { return TEmfWriter(Metafile).Write(); }

}  // namespace kirva
