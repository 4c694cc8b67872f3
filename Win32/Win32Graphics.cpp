/*
 * Draws shapes, text and bitmaps through GDI, measures text, and keeps bitmap pixels in memory
 * that both GDI and plain code can reach. A primitive opens a TScope, which acquires and saves the
 * DC, lets Select put clip, pen and brush on it, draws, and leaves the scope to restore and
 * release it. That restoring lets cached pens, brushes and fonts be deleted later, as none stays
 * selected. Text goes from UTF-8 to code points to UTF-16 units, with advances counted per code
 * point until DrawUnits spreads them over the units.
 */
#include "Win32/Win32Graphics.h"

#include <algorithm>
#include <cstring>

#include "Framework/Graphics.h"

namespace kirva {

// ---- text encodings ----------------------------------------------------------------------
std::wstring WideFromUtf8(std::string_view Text) {
  // Through the framework's decoder, so that an invalid byte is a character of its own here
  // as it is in every measurement.
  std::wstring W;
  for (char32_t C : DecodeUtf8(Text)) {
    if (C >= 0x10000 && C <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, make the unit 0xD83D and its
      // lower ten, 0x200, the unit 0xDE00.
      C -= 0x10000;
      W.push_back(static_cast<wchar_t>(0xD800 + (C >> 10)));
      W.push_back(static_cast<wchar_t>(0xDC00 + (C & 0x3FF)));
    } else {
      W.push_back(static_cast<wchar_t>(C > 0x10FFFF ? 0xFFFD : C));
    }
  }
  return W;
}

std::string Utf8FromWide(std::wstring_view Text) {
  std::u32string U;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char32_t C = static_cast<char16_t>(Text[I]);
    // Only a high unit followed by a low one is joined: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. A lone half goes on to EncodeUtf8 as a code point of its own.
    if (C >= 0xD800 && C < 0xDC00 && I + 1 < Text.size()) {
      const char32_t Low = static_cast<char16_t>(Text[I + 1]);
      if (Low >= 0xDC00 && Low < 0xE000) {
        C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
        ++I;
      }
    }
    U.push_back(C);
  }
  return EncodeUtf8(U);
}

// ---- fonts -------------------------------------------------------------------------------
TGdiFonts::~TGdiFonts() {
  for (auto& [Key, E] : FCache)
    if (E.Font) DeleteObject(E.Font);
}

// Finds or makes the entry of a request. The reference, and the font in it, hold only until a
// later call for a new request empties the cache, so neither may be kept beyond the operation at
// hand.
TGdiFonts::TEntry& TGdiFonts::Entry(const TFontData& Data) {
  std::string Key = Data.Name;
  Key += '\x01';
  Key += std::to_string(Data.Height);
  Key += '\x01';
  // The colour is left out of the key, since it is set on the DC and not in the font: one entry
  // serves a request in all colours.
  Key += std::to_string(Data.Style.Bits());
  auto It = FCache.find(Key);
  if (It != FCache.end()) return It->second;
  // The check comes before the new entry goes in, so up to 257 entries are held; the next new
  // request deletes them all, with their measures. No cached font may be selected in a DC at this
  // point.
  if (FCache.size() > 256) {
    for (auto& [K, E] : FCache)
      if (E.Font) DeleteObject(E.Font);
    FCache.clear();
  }
  LOGFONTW LF{};
  // The framework's heights are the platform's: negative a character height, positive a
  // cell height, in pixels of the device drawn on.
  LF.lfHeight = Data.Height;
  LF.lfWeight = Data.Style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  LF.lfItalic = Data.Style.Contains(fsItalic);
  LF.lfUnderline = Data.Style.Contains(fsUnderline);
  LF.lfStrikeOut = Data.Style.Contains(fsStrikeOut);
  LF.lfCharSet = DEFAULT_CHARSET;
  LF.lfOutPrecision = OUT_DEFAULT_PRECIS;
  LF.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  LF.lfQuality = DEFAULT_QUALITY;
  LF.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  const std::wstring Face = WideFromUtf8(Data.Name);
  // LF starts zeroed and at most 31 units are copied, so the last one stays the terminator; a
  // longer face name is cut.
  wcsncpy(LF.lfFaceName, Face.c_str(), LF_FACESIZE - 1);
  TEntry E;
  E.Font = CreateFontIndirectW(&LF);
  return FCache.emplace(std::move(Key), std::move(E)).first->second;
}

HFONT TGdiFonts::Font(const TFontData& Data) { return Entry(Data).Font; }

TTextMetrics TGdiFonts::Metrics(HDC DC, const TFontData& Data) {
  TEntry& E = Entry(Data);
  if (E.HaveMetrics) return E.Metrics;
  HGDIOBJ Old = SelectObject(DC, E.Font);
  TEXTMETRICW TM{};
  GetTextMetricsW(DC, &TM);
  SelectObject(DC, Old);
  E.Metrics.Height = TM.tmHeight;
  E.Metrics.Ascent = TM.tmAscent;
  E.Metrics.Descent = TM.tmDescent;
  E.Metrics.InternalLeading = TM.tmInternalLeading;
  E.Metrics.AveCharWidth = TM.tmAveCharWidth;
  E.HaveMetrics = true;
  return E.Metrics;
}

void TGdiFonts::Advances(HDC DC, const TFontData& Data, std::string_view Text,
                         std::vector<int>& Out) {
  TEntry& E = Entry(Data);
  HGDIOBJ Old = nullptr;
  for (char32_t C : DecodeUtf8(Text)) {
    auto It = E.Advances.find(C);
    if (It == E.Advances.end()) {
      // The font is selected at the first code point not yet measured, so a text whose characters
      // are all known needs no GDI call.
      if (!Old) Old = SelectObject(DC, E.Font);
      const std::wstring W = WideFromUtf8(EncodeUtf8(std::u32string(1, C)));
      SIZE Size{};
      GetTextExtentPoint32W(DC, W.c_str(), static_cast<int>(W.size()), &Size);
      It = E.Advances.emplace(C, Size.cx).first;
    }
    Out.push_back(It->second);
  }
  if (Old) SelectObject(DC, Old);
}

// Appends exactly one advance per code point, so Out stays in step with DecodeUtf8(Text). A failed
// measuring leaves the extents at zero and gives advances of 0.
void TGdiFonts::RunAdvances(HDC DC, const TFontData& Data, std::string_view Text,
                            std::vector<int>& Out) {
  const std::u32string Chars = DecodeUtf8(Text);
  const std::wstring W = WideFromUtf8(Text);
  std::vector<INT> Extents(W.size(), 0);
  if (!W.empty()) {
    const HGDIOBJ Old = SelectObject(DC, Entry(Data).Font);
    SIZE Size{};
    INT Fit = 0;
    if (!GetTextExtentExPointW(DC, W.c_str(), static_cast<int>(W.size()), 0, &Fit, Extents.data(),
                               &Size))
      Extents.assign(W.size(), 0);
    SelectObject(DC, Old);
  }
  // The extent after each code point's last unit, never going back (a reordered cluster).
  std::size_t Unit = 0;
  int Before = 0;
  for (char32_t C : Chars) {
    Unit += C > 0xFFFF ? 2 : 1;
    // Extents of 7, 5 and 12 for three one-unit characters give After values 7, 7 and 12, hence
    // advances 7, 0 and 5: they add up to the largest extent reached.
    const int After = Unit <= Extents.size() && Unit > 0 ? std::max(Before, static_cast<int>(Extents[Unit - 1])) : Before;
    Out.push_back(After - Before);
    Before = After;
  }
}

// ---- devices -----------------------------------------------------------------------------
TDeviceCaps DeviceCapsOf(HDC DC) {
  TDeviceCaps C;
  C.LogPixelsX = GetDeviceCaps(DC, LOGPIXELSX);
  C.LogPixelsY = GetDeviceCaps(DC, LOGPIXELSY);
  C.HorzRes = GetDeviceCaps(DC, HORZRES);
  C.VertRes = GetDeviceCaps(DC, VERTRES);
  C.PhysicalWidth = GetDeviceCaps(DC, PHYSICALWIDTH);
  C.PhysicalHeight = GetDeviceCaps(DC, PHYSICALHEIGHT);
  C.PhysicalOffsetX = GetDeviceCaps(DC, PHYSICALOFFSETX);
  C.PhysicalOffsetY = GetDeviceCaps(DC, PHYSICALOFFSETY);
  if (C.PhysicalWidth <= 0) C.PhysicalWidth = C.HorzRes;
  if (C.PhysicalHeight <= 0) C.PhysicalHeight = C.VertRes;
  return C;
}

namespace {

// A screen DC for measuring when a device has nothing to draw on.
class TScreenDC {
public:
  TScreenDC() : FDC(::GetDC(nullptr)) {}
  ~TScreenDC() { ::ReleaseDC(nullptr, FDC); }
  HDC Get() const { return FDC; }

private:
  HDC FDC;
};

int GdiPenStyle(TPenStyle Style) {
  switch (Style) {
    case psDash: return PS_DASH;
    case psDot: return PS_DOT;
    case psDashDot: return PS_DASHDOT;
    case psDashDotDot: return PS_DASHDOTDOT;
    case psClear: return PS_NULL;
    case psInsideFrame: return PS_INSIDEFRAME;
    default: return PS_SOLID;
  }
}

RECT GdiRect(const TRect& R) { return RECT{R.Left, R.Top, R.Right, R.Bottom}; }

}  // namespace

// Selects what a primitive needs and puts the DC back as it was afterwards.
class TGdiDevice::TScope {
public:
  TScope(const TGdiDevice& Device) : FDevice(Device), FDC(Device.AcquireDC()) {
    if (FDC) FSaved = SaveDC(FDC);
  }
  ~TScope() {
    if (!FDC) return;
    // Restoring comes before the release, while the DC is still the device's to use, and takes our
    // pen, brush, font and clip off it in one step.
    RestoreDC(FDC, FSaved);
    FDevice.ReleaseDC(FDC);
  }
  HDC DC() const { return FDC; }

private:
  const TGdiDevice& FDevice;
  HDC FDC;
  int FSaved = 0;
};

TGdiDevice::TGdiDevice() = default;

TGdiDevice::~TGdiDevice() {
  if (FPen) DeleteObject(FPen);
  if (FBrush) DeleteObject(FBrush);
}

bool TGdiDevice::DrawableSize(int&, int&) const { return false; }

TDeviceCaps TGdiDevice::Caps() const {
  TDeviceCaps C;
  {
    TScope Scope(*this);
    if (Scope.DC()) {
      C = DeviceCapsOf(Scope.DC());
    } else {
      TScreenDC Screen;
      C = DeviceCapsOf(Screen.Get());
    }
  }
  int W = 0, H = 0;
  // A memory DC reports the size of the display it is compatible with, so a device that knows its
  // own size replaces those figures; the resolution in LogPixelsX and LogPixelsY stays.
  if (DrawableSize(W, H)) {
    C.HorzRes = C.PhysicalWidth = W;
    C.VertRes = C.PhysicalHeight = H;
    C.PhysicalOffsetX = C.PhysicalOffsetY = 0;
  }
  return C;
}

// Measures on the device's own DC, so that the figures fit what is drawn there, and on the
// screen's when AcquireDC gives none, as for a bitmap of no pixels. GlyphAdvances and RunAdvances
// choose the same way.
TTextMetrics TGdiDevice::TextMetrics(const TFontData& Font) const {
  TScope Scope(*this);
  if (Scope.DC()) return FFonts.Metrics(Scope.DC(), Font);
  TScreenDC Screen;
  return FFonts.Metrics(Screen.Get(), Font);
}

void TGdiDevice::GlyphAdvances(const TFontData& Font, std::string_view Text,
                               std::vector<int>& Advances) const {
  TScope Scope(*this);
  if (Scope.DC()) return FFonts.Advances(Scope.DC(), Font, Text, Advances);
  TScreenDC Screen;
  FFonts.Advances(Screen.Get(), Font, Text, Advances);
}

void TGdiDevice::RunAdvances(const TFontData& Font, std::string_view Text, bool /*RightToLeft*/,
                             std::vector<int>& Advances) const {
  TScope Scope(*this);
  if (Scope.DC()) return FFonts.RunAdvances(Scope.DC(), Font, Text, Advances);
  TScreenDC Screen;
  FFonts.RunAdvances(Screen.Get(), Font, Text, Advances);
}

// A pen or brush not wanted is replaced by the stock null object, so nothing is left over from an
// earlier selection. Needs a DC saved by TScope, because nothing is undone here and a later call
// may delete FPen and FBrush.
void TGdiDevice::Select(HDC DC, const TDeviceState& S, bool WithPen, bool WithBrush) {
  if (S.Clipped) {
    HRGN Clip = CreateRectRgn(S.Clip.Left, S.Clip.Top, S.Clip.Right, S.Clip.Bottom);
    SelectClipRgn(DC, Clip);
    DeleteObject(Clip);
  } else {
    SelectClipRgn(DC, nullptr);
  }
  // GDI numbers its raster operations from R2_BLACK = 1, so the pen modes have to follow GDI's
  // order, counted from 0.
  SetROP2(DC, static_cast<int>(S.Pen.Mode) + 1);
  // The gaps of a styled pen stay untouched, as on every device of the framework.
  SetBkMode(DC, TRANSPARENT);
  SetPolyFillMode(DC, ALTERNATE);
  if (WithPen) {
    if (S.Pen.Style == psClear) {
      SelectObject(DC, GetStockObject(NULL_PEN));
    } else {
      if (!FPen || !(FPenData == S.Pen)) {
        // Not selected anywhere: every primitive's scope restored the DC.
        if (FPen) DeleteObject(FPen);
        // A width of 0 or less is drawn as 1. The mask keeps the red, green and blue bytes and
        // clears the top one, which GDI would read as a kind of colour reference.
        FPen = CreatePen(GdiPenStyle(S.Pen.Style), std::max(1, S.Pen.Width),
                         static_cast<COLORREF>(S.Pen.Color & 0xFFFFFF));
        FPenData = S.Pen;
      }
      SelectObject(DC, FPen);
    }
  } else {
    SelectObject(DC, GetStockObject(NULL_PEN));
  }
  // Any style but bsClear fills solid in the brush's colour. For bsClear FBrush is left as it was,
  // null or an earlier brush, so code passing FBrush to GDI directly must rule that style out
  // first.
  if (WithBrush && S.Brush.Style != bsClear) {
    if (!FBrush || !(FBrushData == S.Brush)) {
      if (FBrush) DeleteObject(FBrush);
      FBrush = CreateSolidBrush(static_cast<COLORREF>(S.Brush.Color & 0xFFFFFF));
      FBrushData = S.Brush;
    }
    SelectObject(DC, FBrush);
  } else {
    SelectObject(DC, GetStockObject(NULL_BRUSH));
  }
}

void TGdiDevice::FillRect(const TRect& R, const TDeviceState& S) {
  if (S.Brush.Style == bsClear || IsRectEmpty(R)) return;
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  TScope Scope(*this);
  if (!Scope.DC()) return;
  Select(Scope.DC(), S, false, true);
  const RECT Rc = GdiRect(R);
  ::FillRect(Scope.DC(), &Rc, FBrush);
}

void TGdiDevice::Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) {
  if (Points.size() < 2 || S.Pen.Style == psClear) return;
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  TScope Scope(*this);
  if (!Scope.DC()) return;
  Select(Scope.DC(), S, true, false);
  std::vector<POINT> P;
  P.reserve(Points.size());
  for (const TPoint& Pt : Points) P.push_back(POINT{Pt.X, Pt.Y});
  ::Polyline(Scope.DC(), P.data(), static_cast<int>(P.size()));
}

void TGdiDevice::Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) {
  // A clear pen is no reason to stop here, as the brush may still fill the inside.
  if (Points.size() < 2) return;
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  TScope Scope(*this);
  if (!Scope.DC()) return;
  Select(Scope.DC(), S, true, true);
  std::vector<POINT> P;
  P.reserve(Points.size());
  for (const TPoint& Pt : Points) P.push_back(POINT{Pt.X, Pt.Y});
  ::Polygon(Scope.DC(), P.data(), static_cast<int>(P.size()));
}

void TGdiDevice::Rectangle(const TRect& R, const TDeviceState& S) {
  if (IsRectEmpty(R)) return;
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  TScope Scope(*this);
  if (!Scope.DC()) return;
  Select(Scope.DC(), S, true, true);
  ::Rectangle(Scope.DC(), R.Left, R.Top, R.Right, R.Bottom);
}

void TGdiDevice::SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) {
  if (S.Clipped && !PtInRect(S.Clip, P)) return;
  TScope Scope(*this);
  if (!Scope.DC()) return;
  Select(Scope.DC(), S, false, false);
  SetPixelV(Scope.DC(), P.X, P.Y, static_cast<COLORREF>(Color & 0xFFFFFF));
}

TColor TGdiDevice::GetPixel(const TPoint& P) const {
  TScope Scope(*this);
  if (!Scope.DC()) return clNone;
  GdiFlush();
  const COLORREF C = ::GetPixel(Scope.DC(), P.X, P.Y);
  // CLR_INVALID is 0xFFFFFFFF, which GDI returns for a point outside the DC's clip; tested after
  // the mask it would pass for white.
  return C == CLR_INVALID ? clNone : static_cast<TColor>(C & 0xFFFFFF);
}

namespace {

// Chars at P with one advance per code point, as ExtTextOutW takes them: per UTF-16 unit,
// a surrogate pair's advance on its first unit.
void DrawUnits(HDC DC, const TPoint& P, const std::u32string& Chars, const std::vector<int>& Adv,
               const TRect* TextClip, UINT Options) {
  // Adv must hold at least one value per code point; both callers measure the text themselves when
  // theirs is shorter.
  std::wstring W;
  std::vector<INT> Units;
  for (std::size_t I = 0; I < Chars.size(); ++I) {
    // Converting one code point at a time shows how many units it takes: U+1F600 with an advance
    // of 16 adds two units with advances 16 and 0.
    const std::wstring One = WideFromUtf8(EncodeUtf8(std::u32string(1, Chars[I])));
    for (std::size_t U = 0; U < One.size(); ++U) {
      W.push_back(One[U]);
      Units.push_back(U == 0 ? Adv[I] : 0);
    }
  }
  RECT Rc{};
  if (TextClip) {
    Rc = GdiRect(*TextClip);
    Options |= ETO_CLIPPED;
  }
  ExtTextOutW(DC, P.X, P.Y, Options, TextClip ? &Rc : nullptr, W.c_str(),
              static_cast<UINT>(W.size()), Units.data());
}

}  // namespace

void TGdiDevice::TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
                         const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) {
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  if (TextClip && IsRectEmpty(*TextClip)) return;
  TScope Scope(*this);
  HDC DC = Scope.DC();
  if (!DC) return;
  if (Opaque && !IsRectEmpty(*Opaque)) {
    TRect O = *Opaque;
    if (TextClip && !IntersectRect(O, O, *TextClip)) O = TRect{};
    if (!IsRectEmpty(O)) {
      // The fill uses the brush's colour whatever its style. Without the solid style a clear brush
      // would leave FBrush null or holding an earlier colour.
      TDeviceState OS = S;
      OS.Brush.Style = bsSolid;
      Select(DC, OS, false, true);
      const RECT Rc = GdiRect(O);
      ::FillRect(DC, &Rc, FBrush);
    }
  }
  if (Text.empty()) return;
  Select(DC, S, false, false);
  SelectObject(DC, FFonts.Font(S.Font));
  SetTextColor(DC, static_cast<COLORREF>(S.Font.Color & 0xFFFFFF));
  SetTextAlign(DC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  // One advance per UTF-16 unit: a surrogate pair carries its advance on the first unit.
  const std::u32string Chars = DecodeUtf8(Text);
  std::vector<int> Own;
  const std::vector<int>* Adv = &Dx;
  // With too few advances the whole text is measured here; extra ones are ignored. The lookup
  // finds the entry Font has just used, so it cannot empty the cache while that font is selected.
  if (Dx.size() < Chars.size()) {
    FFonts.Advances(DC, S.Font, Text, Own);
    Adv = &Own;
  }
  DrawUnits(DC, P, Chars, *Adv, TextClip, 0);
}

void TGdiDevice::TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
                         const std::vector<int>& Dx, const TRect* TextClip, const TRect* Opaque,
                         const TDeviceState& S) {
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  if (TextClip && IsRectEmpty(*TextClip)) return;
  if (Opaque || Text.empty()) {
    // The opaque fill is TextOut's.
    TextOut(P, "", {}, TextClip, Opaque, S);
    if (Text.empty()) return;
  }
  TScope Scope(*this);
  HDC DC = Scope.DC();
  if (!DC) return;
  Select(DC, S, false, false);
  SelectObject(DC, FFonts.Font(S.Font));
  SetTextColor(DC, static_cast<COLORREF>(S.Font.Color & 0xFFFFFF));
  SetTextAlign(DC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  // The run in logical order, an advance per UTF-16 unit (a cluster's on its first code
  // point, a surrogate pair's on its first unit): GDI shapes it and spreads its clusters by
  // them.
  const std::u32string Chars = DecodeUtf8(Text);
  std::vector<int> Own;
  const std::vector<int>* Adv = &Dx;
  if (Dx.size() < Chars.size()) {
    FFonts.RunAdvances(DC, S.Font, Text, Own);
    Adv = &Own;
  }
  DrawUnits(DC, P, Chars, *Adv, TextClip, RightToLeft ? ETO_RTLREADING : 0);
}

void TGdiDevice::DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                            TBitmapDrawMode Mode, const TDeviceState& S) {
  // StretchBlt takes the rectangles as origins and signed extents and mirrors by itself;
  // AlphaBlend refuses a negative extent.
  if (TStretchMap(Dest, SrcRect).Empty() || Source.Width() == 0 || Source.Height() == 0) return;
  if (Mode != bdmCopy && (IsRectEmpty(Dest) || IsRectEmpty(SrcRect))) return;
  if (S.Clipped && IsRectEmpty(S.Clip)) return;
  TScope Scope(*this);
  HDC DC = Scope.DC();
  if (!DC) return;
  Select(DC, S, false, false);
  // The source as a DIB of its own when it is another backend's, when it is this very DC
  // (a copy onto itself), or when it must be premultiplied for blending.
  std::unique_ptr<TWin32DibSurface> Temp;
  const auto* Dib = dynamic_cast<const TWin32DibSurface*>(&Source);
  if (!Dib || Dib->DC() == DC || Mode != bdmCopy) {
    TPixelImage Img = Source.ReadPixels();
    if (Mode != bdmCopy) {
      for (TPixel& Px : Img.Pixels) {
        const unsigned A = Px >> 24;
        // Rounded to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100, and at alpha
        // 255 a channel keeps its value. AlphaBlend expects colours already multiplied this way.
        auto Pre = [A](unsigned C) { return (C * A + 127) / 255; };
        Px = (A << 24) | (Pre((Px >> 16) & 0xFF) << 16) | (Pre((Px >> 8) & 0xFF) << 8) | Pre(Px & 0xFF);
      }
    }
    Temp = std::make_unique<TWin32DibSurface>(Img.Width, Img.Height);
    Temp->WritePixels(Img);
    Dib = Temp.get();
  }
  GdiFlush();
  if (Mode == bdmCopy) {
    SetStretchBltMode(DC, COLORONCOLOR);
    StretchBlt(DC, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Dib->DC(), SrcRect.Left,
               SrcRect.Top, SrcRect.Width(), SrcRect.Height(), SRCCOPY);
  } else {
    // A constant alpha of 255 adds no fading, so each pixel's own alpha alone decides the mix.
    BLENDFUNCTION Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(DC, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Dib->DC(), SrcRect.Left,
               SrcRect.Top, SrcRect.Width(), SrcRect.Height(), Blend);
  }
}

// ---- DIB sections ------------------------------------------------------------------------
class TWin32DibSurface::TDevice : public TGdiDevice {
public:
  explicit TDevice(TWin32DibSurface& Owner) : FOwner(Owner) {}

protected:
  HDC AcquireDC() const override {
    // A surface of no pixels draws nothing (its DC holds no bitmap).
    if (!FOwner.FBitmap) return nullptr;
    // Raised with each request for the DC; from then on ReadPixels fills in full alpha, until
    // fresh pixels are made or written.
    FOwner.FDrawn = true;
    return FOwner.FDC;
  }
  bool DrawableSize(int& Width, int& Height) const override {
    Width = FOwner.FWidth;
    Height = FOwner.FHeight;
    return true;
  }

private:
  TWin32DibSurface& FOwner;
};

// The device keeps a reference to this surface and reads FBitmap and FDC through it at every call,
// so it sees the new bitmap after a Resize without being made again.
TWin32DibSurface::TWin32DibSurface(int Width, int Height)
    : FDC(CreateCompatibleDC(nullptr)), FDevice(std::make_unique<TDevice>(*this)) {
  Make(Width, Height, nullptr);
}

TWin32DibSurface::~TWin32DibSurface() {
  FDevice.reset();
  // A bitmap cannot be deleted while selected, so the DC gets its first one back before ours goes.
  if (FOldBitmap) SelectObject(FDC, FOldBitmap);
  if (FBitmap) DeleteObject(FBitmap);
  DeleteDC(FDC);
}

TCanvasDevice& TWin32DibSurface::Device() { return *FDevice; }

// Replaces the bitmap with a white one and copies Keep's overlap into it. The old bits are gone
// before the copy, so Keep has to own its pixels, as the image from ReadPixels does.
void TWin32DibSurface::Make(int Width, int Height, const TPixelImage* Keep) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  if (FOldBitmap) SelectObject(FDC, FOldBitmap);
  FOldBitmap = nullptr;
  if (FBitmap) DeleteObject(FBitmap);
  FBitmap = nullptr;
  FBits = nullptr;
  FWidth = Width;
  FHeight = Height;
  // A side of 0 leaves the surface without bitmap and bits but with both sizes remembered; other
  // methods test FBits or FBitmap for this.
  if (Width == 0 || Height == 0) return;
  BITMAPINFO BI{};
  BI.bmiHeader.biSize = sizeof(BI.bmiHeader);
  BI.bmiHeader.biWidth = Width;
  BI.bmiHeader.biHeight = -Height;  // top-down, as the framework's rows are
  BI.bmiHeader.biPlanes = 1;
  BI.bmiHeader.biBitCount = 32;
  BI.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  FBitmap = CreateDIBSection(FDC, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (!FBitmap) throw Exception("Out of system resources");
  FBits = static_cast<std::uint32_t*>(Bits);
  FOldBitmap = SelectObject(FDC, FBitmap);
  const std::size_t N = static_cast<std::size_t>(Width) * Height;
  std::fill_n(FBits, N, 0xFFFFFFFFu);
  if (Keep) {
    // Going from 4 x 3 to 6 x 2 copies two rows of four pixels; columns 4 and 5 stay white. Rows
    // of 32-bit pixels have no padding, so row Y starts at Y * Width.
    for (int Y = 0; Y < std::min(Height, Keep->Height); ++Y)
      std::memcpy(FBits + static_cast<std::size_t>(Y) * Width,
                  Keep->Pixels.data() + static_cast<std::size_t>(Y) * Keep->Width,
                  static_cast<std::size_t>(std::min(Width, Keep->Width)) * 4);
  }
  // Kept pixels come from ReadPixels with their alpha already filled in, so the flag starts
  // afresh.
  FDrawn = false;
}

void TWin32DibSurface::Resize(int Width, int Height) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  if (Width == FWidth && Height == FHeight) return;
  const TPixelImage Old = ReadPixels();
  Make(Width, Height, &Old);
}

TPixelImage TWin32DibSurface::ReadPixels() const {
  TPixelImage R;
  R.Width = FWidth;
  R.Height = FHeight;
  if (!FBits) return R;
  // GDI may hold drawing calls back in a batch; they have to reach the memory before it is read
  // directly.
  GdiFlush();
  const std::size_t N = static_cast<std::size_t>(FWidth) * FHeight;
  R.Pixels.assign(FBits, FBits + N);
  // GDI's drawing leaves the fourth byte of a 32-bit DIB at 0: once anything was drawn
  // the picture is opaque, as every surface of the framework is after drawing.
  if (FDrawn)
    for (TPixel& P : R.Pixels) P |= 0xFF000000u;
  return R;
}

void TWin32DibSurface::WritePixels(const TPixelImage& Image) {
  if (Image.Width != FWidth || Image.Height != FHeight) Make(Image.Width, Image.Height, nullptr);
  if (!FBits) return;
  GdiFlush();
  const std::size_t N = static_cast<std::size_t>(FWidth) * FHeight;
  // An image with fewer pixels than its size promises fills the start only, and the rest keeps
  // what it had.
  std::copy_n(Image.Pixels.begin(), std::min(N, Image.Pixels.size()), FBits);
  // The image's own alpha is in memory now and has to survive the next ReadPixels.
  FDrawn = false;
}

// ---- screen and backend ------------------------------------------------------------------
TDeviceCaps TWin32ScreenMetrics::Caps() const {
  TScreenDC Screen;
  return DeviceCapsOf(Screen.Get());
}

TTextMetrics TWin32ScreenMetrics::TextMetrics(const TFontData& Font) const {
  TScreenDC Screen;
  return FFonts.Metrics(Screen.Get(), Font);
}

void TWin32ScreenMetrics::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                        std::vector<int>& Advances) const {
  TScreenDC Screen;
  FFonts.Advances(Screen.Get(), Font, Text, Advances);
}

void TWin32ScreenMetrics::RunAdvances(const TFontData& Font, std::string_view Text,
                                      bool /*RightToLeft*/, std::vector<int>& Advances) const {
  TScreenDC Screen;
  FFonts.RunAdvances(Screen.Get(), Font, Text, Advances);
}

std::unique_ptr<TBitmapSurface> TWin32GraphicsBackend::CreateBitmapSurface(int Width, int Height) {
  return std::make_unique<TWin32DibSurface>(Width, Height);
}

// Index goes to GetSysColor unchanged, so callers pass the platform's COLOR_ numbers.
TColor TWin32GraphicsBackend::SysColor(int Index) {
  return static_cast<TColor>(GetSysColor(Index) & 0xFFFFFF);
}

int TWin32GraphicsBackend::ScreenPixelsPerInch() {
  TScreenDC Screen;
  return GetDeviceCaps(Screen.Get(), LOGPIXELSY);
}

}  // namespace kirva
