/*
 * Draws text, shapes and bitmaps through a replaceable backend, with the colour, dash,
 * text-encoding and scaling arithmetic this needs. A canvas call adds the viewport origin to its
 * coordinates, takes a snapshot of pen, brush, font and clip with system colours resolved, and
 * hands both to the canvas's device. Text with characters that need shaping is first split into
 * bidirectional runs; other text goes to the device as it is. Drawing needs a device and throws
 * without one, while measuring falls back to the screen's metrics. The stretch functions near the
 * end must agree with each other, since cropping a copy inverts the pixel mapping of a stretch.
 */
#include "Framework/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Framework/Headless/HeadlessGraphics.h"
#include "Framework/Metafile.h"
#include "Framework/TextLayout.h"

namespace kirva {

// ---- backend -----------------------------------------------------------------------------
namespace {
// Null selects the headless backend. Nothing here deletes the pointer, so whoever installs a
// backend must keep it alive while it is installed.
TGraphicsBackend* InstalledBackend = nullptr;
}

// Looked up anew at each call, so a newly installed backend serves the next call, while bitmaps
// made earlier keep the surfaces they have.
TGraphicsBackend& GraphicsBackend() {
  return InstalledBackend ? *InstalledBackend : HeadlessGraphics();
}

void SetGraphicsBackend(TGraphicsBackend* Value) { InstalledBackend = Value; }

// Never fails: a byte that starts no valid sequence becomes the code point of the same value. C3
// followed by 41 gives U+00C3 and U+0041. Such input does not survive a round trip, as EncodeUtf8
// writes U+00C3 as two bytes.
std::u32string DecodeUtf8(std::string_view Text) {
  std::u32string Out;
  Out.reserve(Text.size());
  std::size_t I = 0;
  while (I < Text.size()) {
    const auto B = static_cast<unsigned char>(Text[I]);
    int Len = 0;
    char32_t CP = 0;
    if (B < 0x80) {
      Len = 1;
      CP = B;
    } else if ((B & 0xE0) == 0xC0) {
      Len = 2;
      CP = B & 0x1F;
    } else if ((B & 0xF0) == 0xE0) {
      Len = 3;
      CP = B & 0x0F;
    } else if ((B & 0xF8) == 0xF0) {
      Len = 4;
      CP = B & 0x07;
    }
    // Len is still 0 for a stray continuation byte or a lead byte of F8 and above. The length test
    // must come before the loop, which would otherwise read past the end of a truncated sequence.
    bool Valid = Len > 0 && I + Len <= Text.size();
    for (int K = 1; Valid && K < Len; ++K) {
      const auto C = static_cast<unsigned char>(Text[I + K]);
      if ((C & 0xC0) != 0x80) Valid = false;
      else CP = (CP << 6) | (C & 0x3F);
    }
    if (Valid && Len > 1) {
      // Overlong forms and surrogates are not text.
      static constexpr char32_t Min[] = {0, 0, 0x80, 0x800, 0x10000};
      // Min is indexed by sequence length: C0 80 decodes to 0, below the 0x80 a two-byte form must
      // reach, and is refused.
      if (CP < Min[Len] || CP > 0x10FFFF || (CP >= 0xD800 && CP <= 0xDFFF)) Valid = false;
    }
    if (!Valid) {
      // Only one byte is consumed, so a good sequence right behind a broken one is still decoded.
      Out.push_back(B);
      ++I;
    } else {
      Out.push_back(CP);
      I += Len;
    }
  }
  return Out;
}

// Picks the shortest form for each code point: U+20AC becomes E2 82 AC. Values are not checked, so
// a surrogate is written as three bytes, which DecodeUtf8 would not read back as one character.
std::string EncodeUtf8(std::u32string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (char32_t CP : Text) {
    if (CP < 0x80) {
      Out.push_back(static_cast<char>(CP));
    } else if (CP < 0x800) {
      Out.push_back(static_cast<char>(0xC0 | (CP >> 6)));
      Out.push_back(static_cast<char>(0x80 | (CP & 0x3F)));
    } else if (CP < 0x10000) {
      Out.push_back(static_cast<char>(0xE0 | (CP >> 12)));
      Out.push_back(static_cast<char>(0x80 | ((CP >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (CP & 0x3F)));
    } else {
      Out.push_back(static_cast<char>(0xF0 | (CP >> 18)));
      Out.push_back(static_cast<char>(0x80 | ((CP >> 12) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | ((CP >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (CP & 0x3F)));
    }
  }
  return Out;
}

// Reverses whole code points, since reversing bytes would break multi-byte characters. The
// advances are reversed in step, so each stays with its character provided Dx has one entry per
// code point; an empty Dx stays empty. VisualDx must not be the same vector as Dx.
void ReverseRun(std::string_view Text, const std::vector<int>& Dx, std::string& VisualText,
                std::vector<int>& VisualDx) {
  std::u32string CPs = DecodeUtf8(Text);
  std::reverse(CPs.begin(), CPs.end());
  VisualText = EncodeUtf8(CPs);
  VisualDx.assign(Dx.rbegin(), Dx.rend());
}

// The direction has no influence here: a run is measured character by character through
// GlyphAdvances.
void TMetricsDevice::RunAdvances(const TFontData& Font, std::string_view Text, bool /*RightToLeft*/,
                                 std::vector<int>& Advances) const {
  GlyphAdvances(Font, Text, Advances);
}

// Text and Dx arrive in logical order. A right-to-left run is reversed and then drawn as ordinary
// text from the same P, so P is the starting point of the visual order in both directions.
void TCanvasDevice::TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
                            const std::vector<int>& Dx, const TRect* TextClip, const TRect* Opaque,
                            const TDeviceState& S) {
  if (!RightToLeft) {
    TextOut(P, Text, Dx, TextClip, Opaque, S);
    return;
  }
  std::string Visual;
  std::vector<int> VisualDx;
  ReverseRun(Text, Dx, Visual, VisualDx);
  TextOut(P, Visual, VisualDx, TextClip, Opaque, S);
}

// ---- colours -----------------------------------------------------------------------------
TColor ColorToRGB(TColor Color) {
  // The low byte of a system colour is its index: 0x80000018 asks the backend for entry 0x18.
  // Other values pass through unchanged.
  if (IsSysColor(Color)) return GraphicsBackend().SysColor(Color & 0xFF);
  return Color;
}

// Gives 0 for black and 1 for white. Channels are converted from their sRGB encoding to linear
// light before they are weighted, because encoded values are not proportional to light.
double RelativeLuminance(TColor Color) {
  const TColor C = ColorToRGB(Color);
  auto Linear = [](int Channel) {
    const double V = Channel / 255.0;
    return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Linear(GetRValue(C)) + 0.7152 * Linear(GetGValue(C)) +
         0.0722 * Linear(GetBValue(C));
}

// Symmetric in its arguments, from 1 for equal luminance to 21 for black on white (1.05 / 0.05).
// The added 0.05 also keeps the divisor above zero for black.
double ContrastRatio(TColor A, TColor B) {
  const double LA = RelativeLuminance(A), LB = RelativeLuminance(B);
  return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

// A legible Foreground is returned as given, so a system colour stays one. Otherwise the better of
// black and white wins, black on a tie. That choice reaches at least about 4.58 on any background,
// so a higher MinRatio may still not be met.
TColor LegibleColor(TColor Foreground, TColor Background, double MinRatio) {
  if (ContrastRatio(Foreground, Background) >= MinRatio) return Foreground;
  return ContrastRatio(clBlack, Background) >= ContrastRatio(clWhite, Background) ? clBlack
                                                                                   : clWhite;
}

// Weight 0 gives A and 1 gives B, and values outside are clamped to keep channels within 0 to 255.
// Halves round up: 0 and 255 at 0.5 give 128.
TColor BlendColors(TColor A, TColor B, double Weight) {
  const TColor CA = ColorToRGB(A), CB = ColorToRGB(B);
  Weight = std::clamp(Weight, 0.0, 1.0);
  auto Mix = [Weight](int X, int Y) {
    return static_cast<int>(std::lround(X + (Y - X) * Weight));
  };
  return RGB(Mix(GetRValue(CA), GetRValue(CB)), Mix(GetGValue(CA), GetGValue(CB)),
             Mix(GetBValue(CA), GetBValue(CB)));
}

// Lengths alternate between on and off, starting with on. The references point to static vectors
// and stay valid. Styles not listed get the empty pattern, which PenDashOn reads as an unbroken
// line.
const std::vector<int>& PenDashPattern(TPenStyle Style) {
  static const std::vector<int> None;
  static const std::vector<int> Dash{18, 6};
  static const std::vector<int> Dot{3, 3};
  static const std::vector<int> DashDot{9, 6, 3, 6};
  static const std::vector<int> DashDotDot{9, 3, 3, 3, 3, 3};
  switch (Style) {
    case psDash: return Dash;
    case psDot: return Dot;
    case psDashDot: return DashDot;
    case psDashDotDot: return DashDotDot;
    default: return None;
  }
}

// Pos counts from 0, and the lengths of a non-empty pattern must add up to more than zero, as they
// divide Pos. For {9, 6, 3, 6} position 40 wraps to 16, passes 9 and 6, and lands 1 into the third
// entry; even indices are on.
bool PenDashOn(const std::vector<int>& Pattern, long long Pos) {
  if (Pattern.empty()) return true;
  long long Total = 0;
  for (int L : Pattern) Total += L;
  Pos %= Total;
  for (std::size_t I = 0; I < Pattern.size(); ++I) {
    if (Pos < Pattern[I]) return I % 2 == 0;
    Pos -= Pattern[I];
  }
  return true;
}

// Sets the state that K single steps would give, without walking them. With a major length of 5, a
// minor of 2, K = 3 and no bias, the minor axis has moved floor((12 + 4) / 10) = 1 and the error
// term is -1 + 12 - 10 = 1.
void TLineStepper::SkipTo(long long K) {
  K = std::clamp(K, 0LL, Steps());
  // After K steps along a line whose major axis has M pixels and whose minor axis has m,
  // the minor axis has moved floor((2 m K + M - 1 + bias) / (2 M)) times: the count of
  // steps whose error term (2 m - M + 2 m k - 2 M moves) was positive, or zero with the
  // bias. 2 m K reaches 2^65, hence the wide product.
  const long long M = Major(), Mi = Minor();
  // A line of zero length has no major axis to divide by, and its minor axis never moves.
  const long long Q = M == 0 ? 0 : WideMulDiv(2 * Mi, K, M - 1 + FBias, 2 * M);
  const long long P = K;
  // P and Q count steps along the major and minor axes; here they go back to X and Y, and the
  // direction signs are applied in 64 bits before narrowing.
  const long long X = FXMajor ? P : Q, Y = FXMajor ? Q : P;
  FPos.X = static_cast<std::int32_t>(FFrom.X + static_cast<long long>(FSX) * X);
  FPos.Y = static_cast<std::int32_t>(FFrom.Y + static_cast<long long>(FSY) * Y);
  // The terms pass 64 bits but the error itself lies within -2 M .. 2 m: wrapping
  // arithmetic gives it exactly.
  const auto U = [](long long V) { return static_cast<std::uint64_t>(V); };
  FErr = static_cast<long long>(U(2 * Mi - M) + U(2 * Mi) * U(K) - U(2 * M) * U(Q));
  FTaken = K;
}

// Finds the steps whose major coordinate lies in Box, so a clipped line can start with
// SkipTo(First). The minor axis is not tested, so a step in the range may still lie outside. From
// 10 going down, with a box of 0 to 5, the steps are 6 to 10. First and Last mean something only
// when the result is true.
bool TLineStepper::StepRange(const TRect& Box, long long& First, long long& Last) const {
  if (IsRectEmpty(Box)) return false;
  // Along the major axis the coordinate after K steps is the start plus K in its direction.
  const bool XMajor = FXMajor;
  const long long From = XMajor ? FFrom.X : FFrom.Y;
  const int Dir = XMajor ? FSX : FSY;
  const long long Lo = XMajor ? Box.Left : Box.Top;
  // Right and bottom edges are exclusive, so the last coordinate inside is one less.
  const long long Hi = (XMajor ? static_cast<long long>(Box.Right) : Box.Bottom) - 1;
  First = Dir > 0 ? Lo - From : From - Hi;
  Last = Dir > 0 ? Hi - From : From - Lo;
  // Limits the range to steps the line really has; a box beside the line leaves First above Last.
  First = std::max(First, 0LL);
  Last = std::min(Last, Steps());
  return First <= Last;
}

// Rounds halves away from zero by rounding the magnitude and restoring the sign afterwards:
// MulDiv(8, 96, 72) is 10.67 and gives 11, and -8 gives -11. A zero denominator or a magnitude
// above 2147483647 gives -1, which a caller cannot tell from a true result of -1.
int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0) return -1;
  const long long P = static_cast<long long>(Number) * Numerator;
  long long Q = std::llabs(P) + std::llabs(static_cast<long long>(Denominator)) / 2;
  Q /= std::llabs(static_cast<long long>(Denominator));
  const bool Negative = (P < 0) != (Denominator < 0);
  if (Q > 2147483647LL) return -1;
  return static_cast<int>(Negative ? -Q : Q);
}

// ---- graphics objects --------------------------------------------------------------------
void TGraphicsObject::Changed() {
  // Runs the handler inside the call that made the change. SetName and the Assign methods store
  // their values first, so the handler reads the new state.
  if (OnChange) OnChange(this);
}

// Starts at 8 points in the resolution of the backend then in force; at 96 pixels per inch the
// height is -11. The resolution must be set before the height computed from it.
TFont::TFont() : FPixelsPerInch(GraphicsBackend().ScreenPixelsPerInch()) {
  FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

void TFont::SetName(const std::string& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetHeight(int Value) { Store(FHeight, Value); }

// Inverse of SetSize: -11 at 96 pixels per inch gives 8. A positive height gives a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles Value) { Store(FStyle, Value); }

void TFont::SetColor(TColor Value) { Store(FColor, Value); }

// The pixel height stays and no change is reported, so Size gives another answer afterwards: a
// height of -11 is 8 points at 96 but 4 at 192. Values of 0 or less are ignored because Size
// divides by the resolution.
void TFont::SetPixelsPerInch(int Value) {
  if (Value > 0) FPixelsPerInch = Value;
}

// This font keeps its own resolution and takes over the point size: -13 at 96 is 10 points and
// becomes -83 at 600. With equal resolutions the height is copied directly, since the detour
// through points can shift it; -14 at 96 would come back as -15.
void TFont::Assign(const TPersistent* Source) {
  if (auto* F = dynamic_cast<const TFont*>(Source)) {
    FName = F->FName;
    FStyle = F->FStyle;
    FColor = F->FColor;
    FHeight = FPixelsPerInch == F->FPixelsPerInch ? F->FHeight
                                                  : -MulDiv(F->Size(), FPixelsPerInch, 72);
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// The resolution is left out, so fonts of equal pixel height compare equal even where their Size
// differs.
bool TFont::Equals(const TFont& Other) const {
  return FName == Other.FName && FHeight == Other.FHeight && FStyle == Other.FStyle &&
         FColor == Other.FColor;
}

// The colour is copied as set and may still be a system colour; TCanvas::State resolves it.
TFontData TFont::Data() const {
  TFontData D;
  D.Name = FName;
  D.Height = FHeight;
  D.Style = FStyle;
  D.Color = FColor;
  return D;
}

void TPen::SetColor(TColor Value) { Store(FColor, Value); }

// Widths below 1 are stored as 1.
void TPen::SetWidth(int Value) { Store(FWidth, Value < 1 ? 1 : Value); }

void TPen::SetStyle(TPenStyle Value) { Store(FStyle, Value); }

void TPen::SetMode(TPenMode Value) { Store(FMode, Value); }

// Fields are copied directly and reported once, so the handler does not see a half-copied pen.
void TPen::Assign(const TPersistent* Source) {
  if (auto* P = dynamic_cast<const TPen*>(Source)) {
    FColor = P->FColor;
    FWidth = P->FWidth;
    FStyle = P->FStyle;
    FMode = P->FMode;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Setting a new colour also makes the brush solid, so a pattern or bsClear must be set after the
// colour. The same colour is ignored, except on a clear brush, which it turns solid.
void TBrush::SetColor(TColor Value) {
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) { Store(FStyle, Value); }

// Copies the fields directly, because SetColor would replace the source's style with bsSolid.
void TBrush::Assign(const TPersistent* Source) {
  if (auto* B = dynamic_cast<const TBrush*>(Source)) {
    FColor = B->FColor;
    FStyle = B->FStyle;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- canvas ------------------------------------------------------------------------------
namespace {
// Device to logical coordinates; 64 bits, as an origin of INT_MIN has no negative.
TRect Unoffset(const TRect& R, const TPoint& Org) {
  const std::int64_t DX = -static_cast<std::int64_t>(Org.X), DY = -static_cast<std::int64_t>(Org.Y);
  return {SatAdd(R.Left, DX), SatAdd(R.Top, DY), SatAdd(R.Right, DX), SatAdd(R.Bottom, DY)};
}
}  // namespace

// Owns its font, pen and brush but only borrows the device. Device may be null: text can then be
// measured, and drawing throws until SetDevice supplies one.
TCanvas::TCanvas(TCanvasDevice* Device)
    : FDevice(Device),
      FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() = default;

// The clip and the saved states hold coordinates of the old device, so they are dropped. The
// viewport origin, pen position, font, pen and brush carry over.
void TCanvas::SetDevice(TCanvasDevice* Value) {
  FDevice = Value;
  FClipped = false;
  FClip = TRect{};
  FSaved.clear();
}

// Methods such as FillRect, Polyline and CopyRect call this before they look at their arguments,
// so even an empty drawing throws on a canvas without a device.
TCanvasDevice& TCanvas::RequireDevice() const {
  if (!FDevice) throw EInvalidGraphicOperation("Canvas does not allow drawing");
  return *FDevice;
}

const TMetricsDevice& TCanvas::Metrics() const {
  if (FDevice) return *FDevice;
  return GraphicsBackend().ScreenMetrics();
}

TRect TCanvas::ToDevice(const TRect& R) const {
  TRect D = R;
  OffsetRect(D, FViewportOrg.X, FViewportOrg.Y);
  return D;
}

// Built afresh for each drawing call, so later changes to the pen, brush or font do not reach a
// state already handed over. The clip needs no conversion, as it is kept in device coordinates.
TDeviceState TCanvas::State() const {
  TDeviceState S;
  S.Pen.Color = ColorToRGB(FPen->Color());
  S.Pen.Width = FPen->Width();
  S.Pen.Style = FPen->Style();
  S.Pen.Mode = FPen->Mode();
  S.Brush.Color = ColorToRGB(FBrush->Color());
  S.Brush.Style = FBrush->Style();
  S.Font = FFont->Data();
  S.Font.Color = ColorToRGB(S.Font.Color);
  S.Clipped = FClipped;
  S.Clip = FClip;
  return S;
}

void TCanvas::MoveTo(int X, int Y) { FPenPos = {X, Y}; }

// The pen position moves only after the device call, so it stays put if that throws.
void TCanvas::LineTo(int X, int Y) {
  auto& D = RequireDevice();
  D.Polyline({ToDevice(FPenPos), ToDevice(TPoint{X, Y})}, State());
  FPenPos = {X, Y};
}

// Unlike LineTo, this neither starts from the pen position nor moves it. A single point draws
// nothing.
void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  auto& D = RequireDevice();
  if (Points.size() < 2) return;
  std::vector<TPoint> P;
  P.reserve(Points.size());
  for (const auto& Pt : Points) P.push_back(ToDevice(Pt));
  D.Polyline(P, State());
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  auto& D = RequireDevice();
  if (Points.size() < 2) return;
  std::vector<TPoint> P;
  P.reserve(Points.size());
  for (const auto& Pt : Points) P.push_back(ToDevice(Pt));
  D.Polygon(P, State());
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  RequireDevice().Rectangle(ToDevice(TRect{X1, Y1, X2, Y2}), State());
}

void TCanvas::FillRect(const TRect& R) {
  auto& D = RequireDevice();
  if (FBrush->Style() == bsClear || IsRectEmpty(R)) return;
  D.FillRect(ToDevice(R), State());
}

// Draws with the brush, not the pen: four strips one pixel thick, just inside the edges. For 0 to
// 10 they cover rows and columns 0 and 9; the corners are filled twice.
void TCanvas::FrameRect(const TRect& R) {
  auto& D = RequireDevice();
  if (FBrush->Style() == bsClear || IsRectEmpty(R)) return;
  const TDeviceState S = State();
  const TRect DR = ToDevice(R);
  D.FillRect({DR.Left, DR.Top, DR.Right, SatAdd(DR.Top, 1)}, S);
  D.FillRect({DR.Left, SatAdd(DR.Bottom, -1), DR.Right, DR.Bottom}, S);
  D.FillRect({DR.Left, DR.Top, SatAdd(DR.Left, 1), DR.Bottom}, S);
  D.FillRect({SatAdd(DR.Right, -1), DR.Top, DR.Right, DR.Bottom}, S);
}

// The result may be clNone; CopyRect allows for that and shows such pixels white.
TColor TCanvas::Pixels(int X, int Y) const {
  return RequireDevice().GetPixel(ToDevice(TPoint{X, Y}));
}

void TCanvas::SetPixels(int X, int Y, TColor Color) {
  RequireDevice().SetPixel(ToDevice(TPoint{X, Y}), ColorToRGB(Color), State());
}

// Moves the pen position to the end of the text, so pieces can be written one after another. With
// a brush that is not clear, a cell as wide as the advances and as high as the font is painted
// behind the text.
void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  auto& D = RequireDevice();
  const TDeviceState S = State();
  const TPoint P = ToDevice(TPoint{X, Y});
  const std::u32string Chars = DecodeUtf8(Text);
  if (NeedsShaping(Chars)) {
    const long long W = ShapedTextOut(P, Chars, nullptr, nullptr, FBrush->Style() != bsClear, S);
    // The pen position is logical, so it advances from X and not from P.X, which already includes
    // the viewport origin.
    FPenPos = {SatAdd(X, W), Y};
    return;
  }
  const int W = TextWidth(Text);
  if (FBrush->Style() != bsClear) {
    const TRect Cell{P.X, P.Y, SatAdd(P.X, W), SatAdd(P.Y, GetTextMetrics().Height)};
    D.TextOut(P, Text, {}, nullptr, &Cell, S);
  } else {
    D.TextOut(P, Text, {}, nullptr, nullptr, S);
  }
  FPenPos = {SatAdd(X, W), Y};
}

// R clips the text and, unless the brush is clear, is filled whole, even where the text is
// shorter. The pen position does not move.
void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  auto& D = RequireDevice();
  const TRect DR = ToDevice(R);
  const TRect* Opaque = FBrush->Style() != bsClear ? &DR : nullptr;
  const std::u32string Chars = DecodeUtf8(Text);
  if (NeedsShaping(Chars)) {
    ShapedTextOut(ToDevice(TPoint{X, Y}), Chars, &DR, Opaque, false, State());
    return;
  }
  D.TextOut(ToDevice(TPoint{X, Y}), Text, {}, &DR, Opaque, State());
}

// P and the rectangles are in device coordinates. Runs are drawn in visual order while the
// advances stay in logical order. OpaqueCell paints the cell of the text itself and takes
// precedence over Opaque. The width is returned in 64 bits, so the caller can saturate when adding
// it.
long long TCanvas::ShapedTextOut(const TPoint& P, const std::u32string& Chars,
                                 const TRect* TextClip, const TRect* Opaque, bool OpaqueCell,
                                 const TDeviceState& S) {
  const TBidiParagraph Bidi(Chars);
  const std::vector<int> Adv = LayoutAdvances(Chars, &Bidi);
  long long W = 0;
  for (int A : Adv) W += A;
  const TRect Cell{P.X, P.Y, SatAdd(P.X, W), SatAdd(P.Y, GetTextMetrics().Height)};
  DrawRuns(P, Chars, Adv.data(), Bidi.VisualRuns(0, Chars.size()), true, TextClip,
           OpaqueCell ? &Cell : Opaque, S);
  return W;
}

std::vector<int> TCanvas::GlyphAdvances(const std::string& Text) const {
  return LayoutAdvances(DecodeUtf8(Text), nullptr);
}

// Summed in 64 bits and clamped, as the advances of a very long text can pass the range of int.
int TCanvas::TextWidth(const std::string& Text) const {
  long long W = 0;
  for (int A : GlyphAdvances(Text)) W += A;
  return ClampToInt32(W);
}

// The height of one line in the current font, whatever the text holds; line breaks add nothing.
int TCanvas::TextHeight(const std::string& /*Text*/) const { return GetTextMetrics().Height; }

TSize TCanvas::TextExtent(const std::string& Text) const {
  return {TextWidth(Text), TextHeight(Text)};
}

TTextMetrics TCanvas::GetTextMetrics() const { return Metrics().TextMetrics(FFont->Data()); }

void TCanvas::Draw(int X, int Y, const TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return;
  CopyRect(Bounds(X, Y, Bitmap->Width(), Bitmap->Height()), Bitmap,
           TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
}

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return;
  CopyRect(Dest, Bitmap, TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
}

// SrcRect counts pixels of the bitmap's surface, so no viewport origin is applied to it, not even
// that of the bitmap's own canvas.
void TCanvas::CopyRect(const TRect& Dest, const TBitmap* Source, const TRect& SrcRect) {
  auto& D = RequireDevice();
  if (!Source || Source->Empty() || IsRectEmpty(Dest) || IsRectEmpty(SrcRect)) return;
  D.DrawBitmap(ToDevice(Dest), Source->Surface(), SrcRect, bdmCopy, State());
}

// A source with a surface is copied straight from it. Any other is read pixel by pixel into a
// temporary surface, which is far slower. SrcRect is in the source's logical coordinates, unlike
// in the bitmap overload.
void TCanvas::CopyRect(const TRect& Dest, const TCanvas* Source, const TRect& SrcRect) {
  auto& D = RequireDevice();
  if (!Source || IsRectEmpty(Dest) || IsRectEmpty(SrcRect)) return;
  if (Source->FSurface) {
    D.DrawBitmap(ToDevice(Dest), *Source->FSurface, Source->ToDevice(SrcRect), bdmCopy,
                 State());
    return;
  }
  // A canvas without a surface of its own: read back what it can give, which is no more
  // than its device holds; what lies outside it shows white.
  const TRect Bounds = Unoffset(Source->RequireDevice().Bounds(), Source->FViewportOrg);
  TRect CropDest, CropSrc;
  const bool Any = CropToSource(Dest, SrcRect, Bounds, CropDest, CropSrc);
  // If part of SrcRect lies outside the source, all of Dest turns white first and the available
  // part is then drawn over it. The clip of this canvas still applies to the fill.
  if (!Any || !(CropSrc == SrcRect)) {
    TDeviceState White = State();
    White.Brush.Color = clWhite;
    White.Brush.Style = bsSolid;
    D.FillRect(ToDevice(Dest), White);
    if (!Any) return;
  }
  auto Copy = GraphicsBackend().CreateBitmapSurface(CropSrc.Width(), CropSrc.Height());
  TPixelImage Img;
  Img.Width = CropSrc.Width();
  Img.Height = CropSrc.Height();
  Img.Pixels.resize(static_cast<std::size_t>(Img.Width) * Img.Height);
  for (int Y = 0; Y < Img.Height; ++Y)
    for (int X = 0; X < Img.Width; ++X) {
      TColor C = Source->Pixels(CropSrc.Left + X, CropSrc.Top + Y);
      Img.Pixels[static_cast<std::size_t>(Y) * Img.Width + X] =
          PixelFromColor(C == clNone ? clWhite : C);
    }
  Copy->WritePixels(Img);
  D.DrawBitmap(ToDevice(CropDest), *Copy, TRect{0, 0, Img.Width, Img.Height}, bdmCopy, State());
}

// Works on a grey copy, so the bitmap itself is unchanged.
void TCanvas::DrawDisabled(int X, int Y, const TBitmap* Bitmap) {
  auto& D = RequireDevice();
  if (!Bitmap || Bitmap->Empty()) return;
  auto Grey = GraphicsBackend().CreateBitmapSurface(Bitmap->Width(), Bitmap->Height());
  Grey->WritePixels(DisabledImage(Bitmap->ReadPixels()));
  D.DrawBitmap(ToDevice(Bounds(X, Y, Bitmap->Width(), Bitmap->Height())), *Grey,
               TRect{0, 0, Bitmap->Width(), Bitmap->Height()}, bdmDisabled, State());
}

void TCanvas::BlendDraw(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect) {
  DrawSurface(Dest, Source, SrcRect, bdmBlend);
}

void TCanvas::DrawSurface(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                          TBitmapDrawMode Mode) {
  auto& D = RequireDevice();
  if (IsRectEmpty(Dest) || IsRectEmpty(SrcRect)) return;
  D.DrawBitmap(ToDevice(Dest), Source, SrcRect, Mode, State());
}

void TCanvas::Draw(int X, int Y, const TMetafile* Metafile) {
  if (!Metafile) return;
  StretchDraw(Bounds(X, Y, Metafile->Width(), Metafile->Height()), Metafile);
}

void TCanvas::StretchDraw(const TRect& Dest, const TMetafile* Metafile) {
  // Called only for its exception, so a missing device is reported before playback starts.
  RequireDevice();
  if (!Metafile) return;
  Metafile->Play(*this, Dest);
}

// The clip does not move along, as it is stored in device coordinates. A clip of 0 to 10 set at
// origin 0 reads as -5 to 5 from ClipRect once the origin is 5.
void TCanvas::SetViewportOrg(int X, int Y) { FViewportOrg = {X, Y}; }


// Without a clip this is the whole device area, and without a device an empty rectangle.
TRect TCanvas::ClipRect() const {
  return Unoffset(FClipped ? FClip : (FDevice ? FDevice->Bounds() : TRect{}), FViewportOrg);
}

// Replaces the clip instead of narrowing it. An empty R leaves FClipped true with an empty clip,
// which is not the same as having no clip.
void TCanvas::SetClipRect(const TRect& R) {
  FClipped = true;
  FClip = ToDevice(R);
  if (IsRectEmpty(FClip)) FClip = TRect{};
}

// Can only narrow an existing clip; without one, R becomes the clip.
void TCanvas::IntersectClipRect(const TRect& R) {
  const TRect DR = ToDevice(R);
  if (!FClipped) {
    FClipped = true;
    FClip = IsRectEmpty(DR) ? TRect{} : DR;
    return;
  }
  IntersectRect(FClip, FClip, DR);
}

void TCanvas::ResetClip() {
  FClipped = false;
  FClip = TRect{};
}

// Saves clip, viewport origin and pen position, but not the font, pen or brush. Calls nest as a
// stack.
void TCanvas::SaveState() { FSaved.push_back({FClipped, FClip, FViewportOrg, FPenPos}); }

// Does nothing when no state is saved, as after SetDevice, which empties the stack.
void TCanvas::RestoreState() {
  if (FSaved.empty()) return;
  const TSaved S = FSaved.back();
  FSaved.pop_back();
  FClipped = S.Clipped;
  FClip = S.Clip;
  FViewportOrg = S.ViewportOrg;
  FPenPos = S.PenPos;
}

// Centred text wider than R sticks out on both sides and TextRect cuts it: a width of 10 and a
// text of 30 start at 5 - 15 = -10 from the left edge. TextRect also fills R unless the brush is
// clear. Canvas must not be null.
void DrawAlignedText(TCanvas* Canvas, const TRect& R, const std::string& Text,
                     TAlignment Horizontal, TVerticalAlignment Vertical) {
  const int TW = Canvas->TextWidth(Text);
  const int TH = Canvas->TextHeight("Ay");
  int X = R.Left;
  int Y = R.Top;
  switch (Horizontal) {
    case taLeftJustify: X = R.Left; break;
    case taRightJustify: X = R.Right - TW; break;
    case taCenter: X = R.Left + R.Width() / 2 - TW / 2; break;
  }
  switch (Vertical) {
    case taAlignTop: Y = R.Top; break;
    case taAlignBottom: Y = R.Bottom - TH; break;
    case taVerticalCenter: Y = R.Top + R.Height() / 2 - TH / 2; break;
  }
  Canvas->TextRect(R, X, Y, Text);
}

// ---- bitmaps -----------------------------------------------------------------------------
TBitmap::TBitmap() : TBitmap(0, 0) {}

// Negative sizes become 0. A surface is created even for an empty bitmap, because Width, Height
// and Canvas use it without a null test.
TBitmap::TBitmap(int Width, int Height)
    : FSurface(GraphicsBackend().CreateBitmapSurface(std::max(Width, 0), std::max(Height, 0))) {}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FSurface->Width(); }
int TBitmap::Height() const { return FSurface->Height(); }

void TBitmap::SetSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == this->Width() && Height == this->Height()) return;
  // The surface is resized in place and not replaced, so the surface pointer held by the canvas
  // stays valid.
  FSurface->Resize(Width, Height);
  Changed();
}

// Created on first use and owned by the bitmap. Giving it the surface lets TCanvas::CopyRect copy
// from this canvas directly instead of reading single pixels.
TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>(&FSurface->Device());
    FCanvas->SetSurface(FSurface.get());
  }
  return FCanvas.get();
}

void TBitmap::WritePixels(const TPixelImage& Image) {
  FSurface->WritePixels(Image);
  Changed();
}

// Copies pixels instead of sharing the surface, so later drawing on one bitmap does not show in
// the other.
void TBitmap::Assign(const TPersistent* Source) {
  if (auto* B = dynamic_cast<const TBitmap*>(Source)) {
    if (B == this) return;
    WritePixels(B->ReadPixels());
    return;
  }
  TPersistent::Assign(Source);
}

// Fills by the even-odd rule, so doubly covered areas become holes. The outline closes itself from
// the last point to the first. X2 and the lowest row are exclusive: a square from 0 to 4 gives
// rows 0 to 3, each with a run of 0 to 4. Rows are limited to Top and Bottom, columns are not.
void PolygonSpans(const std::vector<TPoint>& Points, int Top, int Bottom,
                  const std::function<void(int Y, int X1, int X2)>& Run) {
  if (Points.size() < 3) return;
  int MinY = Points[0].Y, MaxY = Points[0].Y;
  for (const auto& P : Points) {
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
  }
  std::vector<double> Xs;
  for (int Y = std::max(MinY, Top); Y < std::min(MaxY, Bottom); ++Y) {
    // The row's centre line meets the edges at these points; a vertex on the line counts
    // for the edge leaving it downwards.
    const double SY = Y;
    Xs.clear();
    for (std::size_t I = 0; I < Points.size(); ++I) {
      const TPoint A = Points[I], B = Points[(I + 1) % Points.size()];
      // Counting one end of an edge but not the other gives an even number of crossings per row.
      // It also leaves out horizontal edges, whose height of zero would be the divisor below.
      if ((A.Y <= SY && B.Y > SY) || (B.Y <= SY && A.Y > SY))
        Xs.push_back(A.X + (SY - A.Y) * (static_cast<double>(B.X) - A.X) / (static_cast<double>(B.Y) - A.Y));
    }
    std::sort(Xs.begin(), Xs.end());
    // Within the edges' end points, but kept in range against rounding.
    auto Column = [](double X) { return static_cast<int>(std::clamp(std::ceil(X), -2147483648.0, 2147483647.0)); };
    for (std::size_t I = 0; I + 1 < Xs.size(); I += 2) {
      // Rounding both ends up makes shapes that share an edge meet without gap or overlap:
      // crossings at 1.5 and 4 cover columns 2 and 3.
      const int X1 = Column(Xs[I]), X2 = Column(Xs[I + 1]);
      if (X1 < X2) Run(Y, X1, X2);
    }
  }
}

// Gives the source offset shown at destination offset K; DestSpan must be above zero. Enlarging 2
// to 4 gives 0, 0, 1, 1. Shrinking 4 to 2 keeps rows 0 and 2 but columns 1 and 3, hence the
// Vertical flag.
long long StretchedSource(long long K, long long SrcSpan, long long DestSpan, bool Vertical) {
  if (DestSpan >= SrcSpan) return WideMulDiv(2 * K, SrcSpan, SrcSpan - 1, 2 * DestSpan);
  if (Vertical) return WideMulDiv(2 * K, SrcSpan, DestSpan, 2 * DestSpan);
  // floor((X - D) / 2 D) as floor((X + D) / 2 D) - 1, to keep the sum positive.
  return WideMulDiv(2 * K + 2, SrcSpan, DestSpan, 2 * DestSpan) - 1;
}

long long StretchedDest(long long O, long long SrcSpan, long long DestSpan, bool Vertical) {
  // The least K with StretchedSource(K) >= O, from 2 K S >= 2 D O - (S - 1) enlarged and
  // 2 K S >= 2 D O - 2 S + D (columns) or 2 D O - D (rows) shrunk; rounded up, which
  // keeps every sum non-negative.
  if (O <= 0) return 0;
  // The constant part of the inequality for each case. With spans of 2 and 4, offset 1 gives
  // floor((8 - 1 + 3) / 4) = 2, the first pixel that shows it. An offset of SrcSpan gives
  // DestSpan, so the end of the source maps to the end of the destination.
  const long long Need = DestSpan >= SrcSpan ? -(SrcSpan - 1)
                         : Vertical          ? -DestSpan
                                             : DestSpan - 2 * SrcSpan;
  return WideMulDiv(2 * DestSpan, O, Need + 2 * SrcSpan - 1, 2 * SrcSpan);
}

// Edges are computed from the uncropped spans, so the rest keeps its place: 10 source columns
// stretched to 20, of which 6 exist, fill destination columns 0 to 12. False means nothing is left
// to draw, also when shrinking skips all the remaining pixels; the outputs are then not to be
// used.
bool CropToSource(const TRect& Dest, const TRect& SrcRect, const TRect& SourceBounds,
                  TRect& CroppedDest, TRect& CroppedSrc) {
  if (IsRectEmpty(Dest) || !IntersectRect(CroppedSrc, SrcRect, SourceBounds)) return false;
  // The first destination pixel showing source offset O, by the platform's mapping.
  auto Edge = [](std::int32_t DestFrom, long long DestSpan, long long SrcSpan, long long Offset,
                 bool Vertical) {
    return ClampToInt32(DestFrom + StretchedDest(Offset, SrcSpan, DestSpan, Vertical));
  };
  // Widened before subtracting, as the distance between two 32-bit edges can exceed 32 bits.
  const long long DW = static_cast<long long>(Dest.Right) - Dest.Left;
  const long long DH = static_cast<long long>(Dest.Bottom) - Dest.Top;
  const long long SW = static_cast<long long>(SrcRect.Right) - SrcRect.Left;
  const long long SH = static_cast<long long>(SrcRect.Bottom) - SrcRect.Top;
  CroppedDest = {Edge(Dest.Left, DW, SW, static_cast<long long>(CroppedSrc.Left) - SrcRect.Left, false),
                 Edge(Dest.Top, DH, SH, static_cast<long long>(CroppedSrc.Top) - SrcRect.Top, true),
                 Edge(Dest.Left, DW, SW, static_cast<long long>(CroppedSrc.Right) - SrcRect.Left, false),
                 Edge(Dest.Top, DH, SH, static_cast<long long>(CroppedSrc.Bottom) - SrcRect.Top, true)};
  return !IsRectEmpty(CroppedDest);
}

// Turns colours to grey and squeezes them into the lighter half: black becomes 128, pure red 166
// and white stays 255. The weights add up to 1000, so V cannot pass 255 and spill into the next
// channel. The top byte is kept.
TPixelImage DisabledImage(const TPixelImage& Source) {
  TPixelImage Out = Source;
  for (auto& P : Out.Pixels) {
    const unsigned R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
    const unsigned L = (R * 299 + G * 587 + B * 114) / 1000;
    const unsigned V = 128 + L / 2;
    P = (P & 0xFF000000u) | (V << 16) | (V << 8) | V;
  }
  return Out;
}

}  // namespace kirva
