/*
 * Implements drawing, text measuring and bitmaps on QPainter and QImage. A drawing call first goes
 * through Begin, which resets the painter to the given state and maps the pen mode to a
 * composition mode, and then paints in device pixels or, for wide pens and text, in scaled
 * framework coordinates. An image device opens its painter at the first drawing and keeps it open,
 * so code that reads or replaces the image has to flush first. Fonts, glyphs and advances are
 * cached per font, and the same numbers serve both measuring and drawing.
 */
#include "Qt/QtGraphics.h"

#include "Framework/Graphics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPalette>
#include <QPolygon>
#include <QScreen>
#include <QTextLayout>

#include <cmath>
#include <cstring>
#include <vector>

namespace kirva {

// ---- images ------------------------------------------------------------------------------
QImage ToQImage(const TPixelImage& Image) {
  // An empty picture becomes a null QImage, which the callers here test with isNull.
  if (Image.Width <= 0 || Image.Height <= 0) return QImage();
  QImage Q(Image.Width, Image.Height, QImage::Format_ARGB32);
  // The source rows are packed, so with a width of 5 row 2 starts at pixel 10; the target row
  // comes from scanLine and may have its own stride. The cast to size_t keeps the product from
  // overflowing an int in large pictures.
  for (int Y = 0; Y < Image.Height; ++Y)
    std::memcpy(Q.scanLine(Y), Image.Pixels.data() + static_cast<std::size_t>(Y) * Image.Width,
                static_cast<std::size_t>(Image.Width) * sizeof(TPixel));
  return Q;
}

TPixelImage FromQImage(const QImage& Image) {
  TPixelImage R;
  if (Image.isNull()) return R;
  // Converting first makes the raw row copy below valid for any source format; an image already in
  // ARGB32 is only shared, not copied.
  const QImage Q = Image.format() == QImage::Format_ARGB32
                       ? Image
                       : Image.convertToFormat(QImage::Format_ARGB32);
  R.Width = Q.width();
  R.Height = Q.height();
  R.Pixels.resize(static_cast<std::size_t>(R.Width) * R.Height);
  for (int Y = 0; Y < R.Height; ++Y)
    std::memcpy(R.Pixels.data() + static_cast<std::size_t>(Y) * R.Width, Q.constScanLine(Y),
                static_cast<std::size_t>(R.Width) * sizeof(TPixel));
  return R;
}

// ---- fonts -------------------------------------------------------------------------------
TQtFonts::TQtFonts(QPaintDevice* Device, bool Antialias) : FDevice(Device), FAntialias(Antialias) {}

// Sizes and advances depend on the device that measures them, so a change of device drops all
// cached fonts.
void TQtFonts::SetDevice(QPaintDevice* Device) {
  if (Device == FDevice) return;
  FDevice = Device;
  FCache.clear();
}

// Finds or builds the cached data of one font. The separators keep keys apart: height 1 with style
// bits 12 and height 11 with style bits 2 would otherwise both end in 112. Colour is not part of
// the key, since it does not affect measuring. The reference stays good until a request for
// another font empties the cache.
TQtFonts::TEntry& TQtFonts::Entry(const TFontData& Data) const {
  std::string Key = Data.Name;
  Key += '\x01';
  Key += std::to_string(Data.Height);
  Key += '\x01';
  Key += std::to_string(Data.Style.Bits());
  auto It = FCache.find(Key);
  if (It != FCache.end()) return It->second;
  // A full clear keeps the cache bounded without tracking use: with 257 fonts held, the next new
  // one starts over. Do not keep a reference from Entry across a request for a different font.
  if (FCache.size() > 256) FCache.clear();

  QFont F(QString::fromStdString(Data.Name));
  F.setStyleHint(QFont::SansSerif);
  F.setBold(Data.Style.Contains(fsBold));
  F.setItalic(Data.Style.Contains(fsItalic));
  F.setUnderline(Data.Style.Contains(fsUnderline));
  F.setStrikeOut(Data.Style.Contains(fsStrikeOut));
  F.setStyleStrategy(FAntialias ? QFont::PreferAntialias : QFont::NoAntialias);
  F.setKerning(false);  // glyphs are placed one by one by their own advances
  auto MetricsOf = [this](const QFont& Font) {
    return FDevice ? QFontMetrics(Font, FDevice) : QFontMetrics(Font);
  };
  int CharHeight;
  // A negative height names the character height itself: -12 gives a font of 12 pixels, whatever
  // its line height turns out to be.
  if (Data.Height < 0) {
    CharHeight = -Data.Height;
    F.setPixelSize(CharHeight);
  } else {
    // A cell height: the largest character height whose line fits in it (0 asks for the
    // platform's default, about that of an 8-point font on the screen).
    const int Cell = Data.Height == 0 ? 13 : Data.Height;
    CharHeight = std::max(1, Cell);
    F.setPixelSize(CharHeight);
    // Starts at the cell height and shrinks. If a 16-pixel font has a line of 19, smaller sizes
    // are tried until the line is at most 16; the loop ends at size 1 even if that does not fit.
    while (CharHeight > 1 && MetricsOf(F).height() > Cell) {
      --CharHeight;
      F.setPixelSize(CharHeight);
    }
  }
  const QFontMetrics M = MetricsOf(F);
  TEntry E;
  E.Font = F;
  E.Metrics.Height = M.height();
  E.Metrics.Ascent = M.ascent();
  E.Metrics.Descent = M.descent();
  // The part of the line above the character height: a line of 16 with characters of 13 leaves 3.
  // It is held at 0 for fonts whose line is lower than the requested size.
  E.Metrics.InternalLeading = std::max(0, M.height() - CharHeight);
  E.Metrics.AveCharWidth = M.averageCharWidth();
  return FCache.emplace(std::move(Key), std::move(E)).first->second;
}

const QFont& TQtFonts::Font(const TFontData& Data) const { return Entry(Data).Font; }

// The raw font is made at the first need, because plain measuring does not use it.
const QRawFont& TQtFonts::RawFont(const TFontData& Data) const {
  TEntry& E = Entry(Data);
  if (!E.Raw.isValid()) E.Raw = QRawFont::fromFont(E.Font);
  return E.Raw;
}

// Returns the font's glyph index, or 0 when it has none; TextOut relies on the 0 to draw that
// character separately. Misses are cached as well. Calling RawFont here looks up the same key
// again, which finds the existing entry and so leaves E valid.
quint32 TQtFonts::Glyph(const TFontData& Data, char32_t Char) const {
  TEntry& E = Entry(Data);
  auto It = E.Glyphs.find(Char);
  if (It != E.Glyphs.end()) return It->second;
  quint32 G = 0;
  const QRawFont& Raw = RawFont(Data);
  if (Raw.isValid()) {
    const QList<quint32> Indexes = Raw.glyphIndexesForString(QString::fromUcs4(&Char, 1));
    if (Indexes.size() == 1) G = Indexes.front();
  }
  return E.Glyphs.emplace(Char, G).first->second;
}
TTextMetrics TQtFonts::Metrics(const TFontData& Data) const { return Entry(Data).Metrics; }

// Appends one advance per code point to Out and leaves what is already there. The metrics object
// is built only when a character is not cached yet, so repeated text costs map lookups alone.
void TQtFonts::Advances(const TFontData& Data, std::string_view Text, std::vector<int>& Out) const {
  TEntry& E = Entry(Data);
  std::optional<QFontMetrics> M;
  for (char32_t C : DecodeUtf8(Text)) {
    auto It = E.Advances.find(C);
    if (It == E.Advances.end()) {
      if (!M) M.emplace(FDevice ? QFontMetrics(E.Font, FDevice) : QFontMetrics(E.Font));
      It = E.Advances.emplace(C, M->horizontalAdvance(QString::fromUcs4(&C, 1))).first;
    }
    Out.push_back(It->second);
  }
}

namespace {
// A shaped run's advance: from the cursor before its first character to the one after its
// last (a line's natural width may also hold the overhang of its last glyph).
qreal RunWidth(const QTextLine& Line, qsizetype Units) {
  // Right to left, the first cursor position lies to the right of the last, so the difference is
  // negative: from 40 to 0 still gives a width of 40. Units counts UTF-16 units, as Qt's cursor
  // positions do.
  return std::abs(Line.cursorToX(static_cast<int>(Units)) - Line.cursorToX(0));
}
}  // namespace

// Lays the text out as one unbroken line starting at x 0, for both RunAdvances and TextRun, so
// measured and drawn shapes agree. The caller owns the layout and must keep it while using its
// lines.
std::unique_ptr<QTextLayout> TQtFonts::Shape(const TFontData& Data, const QString& Text,
                                             bool RightToLeft) const {
  auto L = std::make_unique<QTextLayout>(Text, Font(Data), FDevice);
  QTextOption O;
  O.setTextDirection(RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  O.setWrapMode(QTextOption::NoWrap);
  // Without the absolute flag, left would mean the leading side, and a right-to-left run would sit
  // at the far right of the very wide line below.
  O.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  L->setTextOption(O);
  L->setCacheEnabled(true);
  L->beginLayout();
  QTextLine Line = L->createLine();
  if (Line.isValid()) {
    // Wide enough that the line does not limit the text; the position puts the line's top left at
    // the origin, which TextRun adds its own offset to.
    Line.setLineWidth(16777215);
    Line.setPosition(QPointF(0, 0));
  }
  L->endLayout();
  return L;
}

// Appends one whole-pixel advance per code point for shaped text, where joining and clusters
// matter, unlike Advances, which measures characters singly. The result is computed from cursor
// positions and cached per font.
void TQtFonts::RunAdvances(const TFontData& Data, std::string_view Text, bool RightToLeft,
                           std::vector<int>& Out) const {
  TEntry& E = Entry(Data);
  std::string Key;
  // The limit counts UTF-8 bytes. Longer texts are measured anew at each call, so they do not fill
  // the cache.
  const bool Cached = Text.size() <= 256;
  if (Cached) {
    Key.reserve(Text.size() + 1);
    // The direction is part of the key, since the same characters can be shaped and measured
    // differently the other way round.
    Key += RightToLeft ? 'r' : 'l';
    Key += Text;
    if (auto It = E.Runs.find(Key); It != E.Runs.end()) {
      Out.insert(Out.end(), It->second.begin(), It->second.end());
      return;
    }
  }
  const std::u32string Chars = DecodeUtf8(Text);
  std::vector<int> Adv(Chars.size(), 0);
  if (!Chars.empty()) {
    const QString Str = QString::fromUcs4(Chars.data(), static_cast<qsizetype>(Chars.size()));
    const std::unique_ptr<QTextLayout> L = Shape(Data, Str, RightToLeft);
    const QTextLine Line = L->lineAt(0);
    if (Line.isValid()) {
      // Distances from the run's start (its left end, or its right end right to left) at
      // each cursor position, kept within the run and never going back (a matra drawn
      // before its consonant puts a cursor position out of order), so that the advances
      // add up to the run's width; a code point inside a cluster has none of its own.
      const qreal Origin = Line.cursorToX(0);
      const qreal Natural = RunWidth(Line, Str.size());
      int Reached = 0;
      auto Distance = [&](int Unit, bool Last) {
        const qreal X = Line.cursorToX(Unit);
        const qreal D = Last ? Natural : std::clamp(RightToLeft ? Origin - X : X - Origin, 0.0, Natural);
        // Rounding the running distance and not the single widths keeps the total right. Three
        // characters of 7.4 pixels end at 7.4, 14.8 and 22.2, so the distances are 7, 15 and 22
        // and the advances 7, 8 and 7; rounding singly would give 21 in all.
        Reached = std::max(Reached, qRound(D));
        return Reached;
      };
      int Unit = 0;
      std::size_t Owner = 0;  // the code point whose cluster is being measured
      int OwnerFrom = 0;
      // A cluster's width is written when the next valid cursor position is met. For a letter with
      // a combining accent followed by another letter, each letter 8 wide, position 1 is no cursor
      // position, so the accent keeps 0 and the result is 8, 0, 8.
      for (std::size_t I = 0; I < Chars.size(); ++I) {
        if (I > 0 && L->isValidCursorPosition(Unit)) {
          const int D = Distance(Unit, false);
          Adv[Owner] = D - OwnerFrom;
          Owner = I;
          OwnerFrom = D;
        }
        // Qt counts in UTF-16 units, so a code point above 0xFFFF moves the position by two.
        Unit += Chars[I] > 0xFFFF ? 2 : 1;
      }
      // The last cluster has no following start to close it, so it takes what remains up to the
      // full width.
      Adv[Owner] = Distance(Unit, true) - OwnerFrom;
    }
  }
  if (Cached) {
    // The run cache is emptied as a whole once it holds 512 runs. The advances are copied in, as
    // they are still needed for Out.
    if (E.Runs.size() >= 512) E.Runs.clear();
    E.Runs.emplace(std::move(Key), Adv);
  }
  Out.insert(Out.end(), Adv.begin(), Adv.end());
}

// ---- painter devices ---------------------------------------------------------------------
namespace {

QRect QtRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

// How a pen mode is carried out: skip the drawing, use a composition mode, or paint plainly with
// the colour forced to black or white.
struct TRop {
  bool Skip = false;
  QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
  bool Black = false;
  bool White = false;
};

// Black and white keep the normal mode and change only the colour, so they also work on engines
// without raster operations. A mode not listed behaves as a plain copy.
TRop RopOf(TPenMode M) {
  TRop R;
  using C = QPainter;
  switch (M) {
    case pmBlack: R.Black = true; break;
    case pmWhite: R.White = true; break;
    case pmNop: R.Skip = true; break;
    case pmCopy: break;
    case pmNotCopy: R.Mode = C::RasterOp_NotSource; break;
    case pmNot: R.Mode = C::RasterOp_NotDestination; break;
    case pmXor: R.Mode = C::RasterOp_SourceXorDestination; break;
    case pmNotXor: R.Mode = C::RasterOp_NotSourceXorDestination; break;
    case pmMerge: R.Mode = C::RasterOp_SourceOrDestination; break;
    case pmMask: R.Mode = C::RasterOp_SourceAndDestination; break;
    case pmNotMerge: R.Mode = C::RasterOp_NotSourceAndNotDestination; break;
    case pmNotMask: R.Mode = C::RasterOp_NotSourceOrNotDestination; break;
    case pmMaskNotPen: R.Mode = C::RasterOp_NotSourceAndDestination; break;
    case pmMaskPenNot: R.Mode = C::RasterOp_SourceAndNotDestination; break;
    case pmMergeNotPen: R.Mode = C::RasterOp_NotSourceOrDestination; break;
    case pmMergePenNot: R.Mode = C::RasterOp_SourceOrNotDestination; break;
  }
  return R;
}

QColor RopColor(const TRop& R, TColor Color) {
  if (R.Black) return Qt::black;
  if (R.White) return Qt::white;
  return QtColor(Color);
}

}  // namespace

TQtPainterDevice::TQtPainterDevice(QPaintDevice* MetricsDevice, bool Exact)
    : FExact(Exact), FFonts(MetricsDevice, true) {}

TQtPainterDevice::~TQtPainterDevice() = default;

TTextMetrics TQtPainterDevice::TextMetrics(const TFontData& Font) const { return FFonts.Metrics(Font); }

void TQtPainterDevice::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                     std::vector<int>& Advances) const {
  FFonts.Advances(Font, Text, Advances);
}

void TQtPainterDevice::RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                                   std::vector<int>& Advances) const {
  FFonts.RunAdvances(Font, Text, RightToLeft, Advances);
}

// Prepares the painter for one operation, or returns nullptr when there is nothing to draw or
// nowhere to draw it. The painter lives on between calls, so clip, hints, mode and opacity are set
// anew each time; a setting skipped here would leak in from the previous drawing.
QPainter* TQtPainterDevice::Begin(const TDeviceState& S, TPenMode Mode) {
  const TRop R = RopOf(Mode);
  if (R.Skip) return nullptr;
  QPainter* P = Painter();
  if (!P) return nullptr;
  // Device pixels: a figure drawn in framework coordinates sets the scale itself.
  if (FExact) P->setWorldTransform(QTransform());
  if (S.Clipped) {
    // An empty clip hides everything, so the drawing is left out altogether.
    if (IsRectEmpty(S.Clip)) return nullptr;
    P->setClipRect(DevRect(S.Clip));
  } else {
    P->setClipping(false);
  }
  P->setRenderHint(QPainter::Antialiasing, false);
  P->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Some paint engines have no raster operations; there an inverting or masking pen is drawn as an
  // ordinary one.
  const bool RasterOps = P->paintEngine() && P->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  if (R.Mode != QPainter::CompositionMode_SourceOver && RasterOps)
    P->setCompositionMode(R.Mode);
  else
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  P->setOpacity(1.0);
  return P;
}

// Halves round up on both sides of zero: at scale 1.5, 1 becomes 2, 3 becomes 5 and -1 becomes -1.
// Truncating would shift the rule at zero and make shapes crossing it uneven.
int TQtPainterDevice::Dev(int V) const {
  const double K = Scale();
  return K == 1.0 ? V : static_cast<int>(std::floor(V * K + 0.5));
}

// The edges are scaled, not the size, so that neighbours share an edge. At scale 1.5 the pixels
// from 0 to 1 and from 1 to 2 become 0 to 2 and 2 to 3, with no gap and no overlap.
QRect TQtPainterDevice::DevRect(const TRect& R) const {
  const int L = Dev(R.Left), T = Dev(R.Top);
  return QRect(L, T, Dev(R.Right) - L, Dev(R.Bottom) - T);
}

QRect TQtPainterDevice::DevRect(const QRect& R) const {
  // Built from left plus width because QRect's own right() is one less than the exclusive edge
  // used by TRect.
  return DevRect(TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()});
}

// Switches an exact device to framework units, for figures Qt is to scale itself. Callers put the
// identity transform back afterwards.
void TQtPainterDevice::UseFrameworkCoordinates(QPainter& P) const {
  const double K = Scale();
  if (FExact && K != 1.0) P.setWorldTransform(QTransform::fromScale(K, K));
}

// Fills with a plain copy whatever the pen mode is; a clear brush draws nothing.
void TQtPainterDevice::FillRect(const TRect& R, const TDeviceState& S) {
  if (S.Brush.Style == bsClear || IsRectEmpty(R)) return;
  QPainter* P = Begin(S, pmCopy);
  if (!P) return;
  P->fillRect(DevRect(R), QtColor(S.Brush.Color));
}

void TQtPainterDevice::StrokeThin(QPainter& P, const std::vector<TPoint>& Points, const TPenData& Pen) {
  const TRop Rop = RopOf(Pen.Mode);
  const QColor Color = RopColor(Rop, Pen.Color);
  const std::vector<int>& Pattern = PenDashPattern(Pen.Style);
  // Where exact pixels are not asked for, Qt strokes the line itself. The half-pixel offset runs
  // the line through pixel centres, and with a pen of width 1 the dash lengths are pixels.
  if (!FExact) {
    QPen QP(Color, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (!Pattern.empty()) {
      QList<qreal> D;
      for (int L : Pattern) D << L;
      QP.setDashPattern(D);
    }
    P.setPen(QP);
    P.setBrush(Qt::NoBrush);
    QPolygonF Poly;
    for (const TPoint& Pt : Points) Poly << QPointF(Pt.X + 0.5, Pt.Y + 0.5);
    P.drawPolyline(Poly);
    return;
  }
  // Pixel by pixel, the end point of each segment left out (it starts the next one), the
  // style's pattern running on across the segments. Each pixel the line covers becomes the
  // device pixels from its own corner to the next pixel's, so that at any scale the line is
  // one device pixel thick, connected, and covers every device pixel once. The framework's
  // stepper walks both, so that this backend falls on the pixels the platform and the
  // headless rasteriser choose where a line passes exactly between two; only the stretch
  // that can reach the picture is walked.
  std::vector<QRect> Runs;
  std::vector<QPoint> Dots;
  const bool Scaled = Scale() != 1.0;
  const QImage* Img = Picture();
  // Without a picture to limit it, the reach is the whole integer range.
  const TRect DeviceReach = Img ? TRect{0, 0, Img->width(), Img->height()}
                                : TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // The picture's size in framework pixels with a margin for rounding: an image 300 wide at scale
  // 1.5 gives -1 to 201.
  const TRect Reach = Img ? TRect{-1, -1, static_cast<int>(std::ceil(Img->width() / Scale())) + 1,
                                  static_cast<int>(std::ceil(Img->height() / Scale())) + 1}
                          : DeviceReach;
  // Device pixels from A to B, B left out (a walk of the same stepper in device space).
  auto DeviceSegment = [&](QPoint A, QPoint B) {
    if (A == B) return;
    if (A.y() == B.y()) {
      // Horizontal and vertical pieces become one rectangle instead of single dots. Going left
      // from 5 to 2 covers 5, 4 and 3, hence the start at 2 + 1 and the width of 3.
      Runs.push_back(A.x() < B.x() ? QRect(A.x(), A.y(), B.x() - A.x(), 1)
                                   : QRect(B.x() + 1, A.y(), A.x() - B.x(), 1));
      return;
    }
    if (A.x() == B.x()) {
      Runs.push_back(A.y() < B.y() ? QRect(A.x(), A.y(), 1, B.y() - A.y())
                                   : QRect(A.x(), B.y() + 1, 1, A.y() - B.y()));
      return;
    }
    TLineStepper Line({A.x(), A.y()}, {B.x(), B.y()});
    long long First = 0, Last = 0;
    if (!Line.StepRange(DeviceReach, First, Last)) return;
    // The last step lands on B, which belongs to the next piece; painting it twice would undo an
    // inverting pen.
    Last = std::min(Last, Line.Steps() - 1);
    Line.SkipTo(First);
    for (long long K = First; K <= Last; ++K) {
      Dots.emplace_back(Line.Pos().X, Line.Pos().Y);
      Line.Step();
    }
  };
  auto ToDevice = [&](int X, int Y) { return QPoint(Dev(X), Dev(Y)); };
  long long Phase = 0;
  for (std::size_t I = 0; I + 1 < Points.size(); ++I) {
    const TPoint A = Points[I];
    const TPoint B = Points[I + 1];
    if (A == B) continue;
    if (Pattern.empty()) {
      DeviceSegment(ToDevice(A.X, A.Y), ToDevice(B.X, B.Y));
      continue;
    }
    TLineStepper Line(A, B);
    // The phase moves on by the segment's full length before clipping is considered. A first
    // segment of 10 steps lying outside the picture still makes the second begin at pattern step
    // 10, so dashes do not shift with what is visible.
    const long long Start = Phase;
    Phase += Line.Steps();
    long long First = 0, Last = 0;
    if (!Line.StepRange(Reach, First, Last)) continue;
    Last = std::min(Last, Line.Steps() - 1);
    Line.SkipTo(First);
    for (long long K = First; K <= Last; ++K) {
      const bool On = PenDashOn(Pattern, Start + K);
      const TPoint From = Line.Pos();
      Line.Step();
      if (!On) continue;
      // One framework step becomes a short device segment: at scale 2, from 3 to 4 runs over
      // device pixels 6 and 7. At scale 1 a single dot is enough.
      if (Scaled)
        DeviceSegment(ToDevice(From.X, From.Y), ToDevice(Line.Pos().X, Line.Pos().Y));
      else
        Dots.emplace_back(From.X, From.Y);
    }
  }
  for (const QRect& R : Runs) P.fillRect(R, Color);
  for (const QPoint& D : Dots) P.fillRect(QRect(D, QSize(1, 1)), Color);
}

// Strokes pens wider than one pixel through Qt, in framework units, so the width grows with the
// scale. Pen styles are not dashed here: the line is solid, with round ends and joins.
void TQtPainterDevice::StrokeWide(QPainter& P, const std::vector<TPoint>& Points,
                                  const TPenData& Pen, bool Closed) {
  const TRop Rop = RopOf(Pen.Mode);
  QPen QP(RopColor(Rop, Pen.Color), Pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  UseFrameworkCoordinates(P);
  P.setPen(QP);
  P.setBrush(Qt::NoBrush);
  QPolygonF Poly;
  for (const TPoint& Pt : Points) Poly << QPointF(Pt.X + 0.5, Pt.Y + 0.5);
  // A line of no length has no direction to stroke along, so it is drawn as a round dot.
  if (Poly.size() == 1 || (Poly.size() == 2 && Poly[0] == Poly[1])) {
    P.drawPoint(Poly[0]);
  } else if (Closed) {
    // drawPolygon closes the figure itself; the repeated end point would only add an edge of no
    // length.
    if (Poly.size() > 2 && Poly.front() == Poly.back()) Poly.removeLast();
    P.drawPolygon(Poly);
  } else {
    P.drawPolyline(Poly);
  }
  if (FExact) P.setWorldTransform(QTransform());
}

void TQtPainterDevice::Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) {
  if (Points.size() < 2 || S.Pen.Style == psClear) return;
  QPainter* P = Begin(S, S.Pen.Mode);
  if (!P) return;
  if (S.Pen.Width > 1)
    StrokeWide(*P, Points, S.Pen, false);
  else
    StrokeThin(*P, Points, S.Pen);
}

// Fills first and strokes afterwards, so the outline lies over the fill's edge. The fill goes
// through the pen's raster operation as well. Two points have no area and get only the outline.
void TQtPainterDevice::Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) {
  if (Points.size() < 2) return;
  QPainter* P = Begin(S, S.Pen.Mode);
  if (!P) return;
  if (S.Brush.Style != bsClear && Points.size() > 2 && FExact && Scale() == 1.0) {
    // Row by row, on the platform's pixels.
    const QColor Fill = RopColor(RopOf(S.Pen.Mode), S.Brush.Color);
    const QImage* Img = Picture();
    PolygonSpans(Points, 0, Img ? Img->height() : 0,
                 [&](int Y, int X1, int X2) { P->fillRect(QRect(X1, Y, X2 - X1, 1), Fill); });
  } else if (S.Brush.Style != bsClear && Points.size() > 2) {
    QPolygon Poly;
    for (const TPoint& Pt : Points) Poly << QPoint(Pt.X, Pt.Y);
    P->setPen(Qt::NoPen);
    P->setBrush(RopColor(RopOf(S.Pen.Mode), S.Brush.Color));
    // At other scales, and on devices that are not exact, Qt fills the shape by the odd-even rule,
    // so areas covered twice stay open.
    UseFrameworkCoordinates(*P);
    P->drawPolygon(Poly, Qt::OddEvenFill);
    if (FExact) P->setWorldTransform(QTransform());
  }
  if (S.Pen.Style == psClear) return;
  std::vector<TPoint> Closed = Points;
  // The strokes need the way back to the start as a segment of its own; an already closed figure
  // is not closed twice.
  if (!(Closed.front() == Closed.back())) Closed.push_back(Closed.front());
  if (S.Pen.Width > 1)
    StrokeWide(*P, Closed, S.Pen, true);
  else
    StrokeThin(*P, Closed, S.Pen);
}

void TQtPainterDevice::Rectangle(const TRect& R, const TDeviceState& S) {
  if (IsRectEmpty(R)) return;
  QPainter* P = Begin(S, S.Pen.Mode);
  if (!P) return;
  const TRop Rop = RopOf(S.Pen.Mode);
  const bool Pen = S.Pen.Style != psClear;
  const bool ThinSolid = S.Pen.Width <= 1 && PenDashPattern(S.Pen.Style).empty();
  // In device pixels; a one-pixel border is one device pixel on the outer edge.
  const QRect All = DevRect(R);
  if (S.Brush.Style != bsClear) {
    // For a 10 by 8 rectangle at scale 1, the fill is 9 by 7 without a pen, and 8 by 6 from (1, 1)
    // with a thin one.
    QRect Inner = DevRect(TRect{R.Left, R.Top, R.Right - 1, R.Bottom - 1});
    // Without a pen one column and one row less, as the platform fills it; with one, up
    // to a one-pixel border's device pixel, so that no device pixel inside stays unpainted.
    if (Pen)
      Inner = S.Pen.Width <= 1 ? All.adjusted(1, 1, -1, -1) : DevRect(QtRect(R).adjusted(1, 1, -1, -1));
    if (!Inner.isEmpty()) P->fillRect(Inner, RopColor(Rop, S.Brush.Color));
  }
  if (!Pen) return;
  if (ThinSolid && Scale() != 1.0) {
    // The border's outer device pixels, each exactly once (inverting twice must give the
    // picture back). At the framework's own scale the outline below steps the same pixels
    // as the platform, tiny and one-pixel-wide rectangles included.
    const QColor C = RopColor(Rop, S.Pen.Color);
    const int W = All.width(), H = All.height();
    P->fillRect(QRect(All.left(), All.top(), W, 1), C);
    if (H > 1) P->fillRect(QRect(All.left(), All.top() + H - 1, W, 1), C);
    // The sides leave out the rows already painted at top and bottom. A 4 by 3 border is 4 + 4 + 1
    // + 1 = 10 pixels; height 1 paints a single row and width 1 a single column.
    if (H > 2) {
      P->fillRect(QRect(All.left(), All.top() + 1, 1, H - 2), C);
      if (W > 1) P->fillRect(QRect(All.left() + W - 1, All.top() + 1, 1, H - 2), C);
    }
    return;
  }
  TRect Path = R;
  if (S.Pen.Width > 1 && S.Pen.Style == psInsideFrame) {
    // Moves the path inwards by half the pen, so a pen 4 wide shifts each edge by 2 and the stroke
    // stays within the rectangle.
    const int In = S.Pen.Width / 2;
    Path = {R.Left + In, R.Top + In, R.Right - In, R.Bottom - In};
  }
  // Anticlockwise from the top-right corner, where the platform starts a styled pen's
  // pattern; one-pixel pens step it pixel by pixel, each border pixel once.
  const std::vector<TPoint> Outline{{Path.Right - 1, Path.Top},
                                    {Path.Left, Path.Top},
                                    {Path.Left, Path.Bottom - 1},
                                    {Path.Right - 1, Path.Bottom - 1},
                                    {Path.Right - 1, Path.Top}};
  if (S.Pen.Width > 1)
    StrokeWide(*P, Outline, S.Pen, true);
  else
    StrokeThin(*P, Outline, S.Pen);
}

void TQtPainterDevice::SetPixel(const TPoint& Pt, TColor Color, const TDeviceState& S) {
  QPainter* P = Begin(S, pmCopy);
  if (!P) return;
  // Source mode writes the colour as it is, without blending it with the pixel below.
  P->setCompositionMode(QPainter::CompositionMode_Source);
  P->fillRect(DevRect(TRect{Pt.X, Pt.Y, Pt.X + 1, Pt.Y + 1}), QtColor(Color));
}

// Ends the open painter first, so that drawing done so far is in the image. On a scaled image the
// device pixel at the framework pixel's own corner is read. A point outside the picture, or a
// device without one, gives the fixed value 0x1FFFFFFF.
TColor TQtPainterDevice::GetPixel(const TPoint& P) const {
  const_cast<TQtPainterDevice*>(this)->Flush();
  const QImage* Img = Picture();
  const int X = Dev(P.X), Y = Dev(P.Y);
  if (!Img || P.X < 0 || P.Y < 0 || X >= Img->width() || Y >= Img->height()) return 0x1FFFFFFF;
  return ColorFromPixel(Img->pixel(X, Y));
}

QPainter* TQtPainterDevice::BeginText(const TRect* TextClip, const TRect* Opaque,
                                      const TDeviceState& S) {
  QPainter* P = Begin(S, pmCopy);
  if (!P) return nullptr;
  if (TextClip) {
    if (IsRectEmpty(*TextClip)) return nullptr;
    // The text clip narrows the state's clip where there is one. Otherwise it replaces the clip,
    // since clipping was switched off in Begin and there is nothing to intersect with.
    P->setClipRect(DevRect(*TextClip), S.Clipped ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  // The background is filled here, before the callers test for empty text, so an empty string with
  // an opaque rectangle still clears its area.
  if (Opaque && !IsRectEmpty(*Opaque)) P->fillRect(DevRect(*Opaque), QtColor(S.Brush.Color));
  return P;
}

// Underline and strike-out are drawn as filled bars over the whole advance width, so they have no
// gaps where characters were spaced out. The thickness is at least one pixel.
void TQtPainterDevice::TextDecorations(QPainter& P, int X0, int X1, int Baseline,
                                       const TDeviceState& S) {
  if (!S.Font.Style.Contains(fsUnderline) && !S.Font.Style.Contains(fsStrikeOut)) return;
  const QFontMetrics M(Fonts().Font(S.Font));
  const int Thick = std::max(1, M.lineWidth());
  const QColor Ink = QtColor(S.Font.Color);
  if (S.Font.Style.Contains(fsUnderline))
    P.fillRect(QRect(X0, Baseline + M.underlinePos(), X1 - X0, Thick), Ink);
  if (S.Font.Style.Contains(fsStrikeOut))
    P.fillRect(QRect(X0, Baseline - M.strikeOutPos(), X1 - X0, Thick), Ink);
}

void TQtPainterDevice::TextOut(const TPoint& Pt, std::string_view Text, const std::vector<int>& Dx,
                               const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) {
  QPainter* P = BeginText(TextClip, Opaque, S);
  if (!P || Text.empty()) return;
  // The glyphs are placed in framework pixels and rendered at the device's resolution.
  UseFrameworkCoordinates(*P);
  const std::u32string Chars = DecodeUtf8(Text);
  std::vector<int> Own;
  const std::vector<int>* Adv = &Dx;
  // Advances that do not cover all the characters are not used in part; the whole text is measured
  // instead.
  if (Dx.size() < Chars.size()) {
    Fonts().Advances(S.Font, Text, Own);
    Adv = &Own;
  }
  P->setFont(Fonts().Font(S.Font));
  P->setPen(QtColor(S.Font.Color));
  P->setBrush(Qt::NoBrush);
  // Pt is the top left of the text, while Qt places glyphs on the baseline: at Y 20 with an ascent
  // of 12 the baseline is 32.
  const int Baseline = Pt.Y + Fonts().Metrics(S.Font).Ascent;
  // The glyphs the font has go out in one run, each at its own advance; a character the
  // font lacks is drawn on its own, so that Qt finds another font for it.
  QList<quint32> Glyphs;
  QList<QPointF> Positions;
  int X = Pt.X;
  for (std::size_t I = 0; I < Chars.size(); ++I) {
    const char32_t C = Chars[I];
    // Control characters draw nothing, but their advance still moves the position below.
    if (C >= 0x20 && C != 0x7F) {
      const quint32 G = Fonts().Glyph(S.Font, C);
      if (G != 0) {
        Glyphs << G;
        Positions << QPointF(X, Baseline);
      } else {
        P->drawText(QPoint(X, Baseline), QString::fromUcs4(&C, 1));
      }
    }
    X += (*Adv)[I];
  }
  if (!Glyphs.isEmpty()) {
    QGlyphRun Run;
    Run.setRawFont(Fonts().RawFont(S.Font));
    Run.setGlyphIndexes(Glyphs);
    Run.setPositions(Positions);
    P->drawGlyphRun(QPointF(0, 0), Run);
  }
  // After the loop X is the end of the last advance, so the decorations match the width the caller
  // laid out.
  TextDecorations(*P, Pt.X, X, Baseline, S);
  if (FExact) P->setWorldTransform(QTransform());
}

void TQtPainterDevice::TextRun(const TPoint& Pt, std::string_view Text, bool RightToLeft,
                               const std::vector<int>& Dx, const TRect* TextClip,
                               const TRect* Opaque, const TDeviceState& S) {
  QPainter* P = BeginText(TextClip, Opaque, S);
  if (!P || Text.empty()) return;
  UseFrameworkCoordinates(*P);
  const std::u32string Chars = DecodeUtf8(Text);
  const QString Str = QString::fromUcs4(Chars.data(), static_cast<qsizetype>(Chars.size()));
  const std::unique_ptr<QTextLayout> L = Fonts().Shape(S.Font, Str, RightToLeft);
  const QTextLine Line = L->lineAt(0);
  if (!Line.isValid()) return;
  const qreal Natural = RunWidth(Line, Str.size());
  // The width the run has to fill: the caller's advances if they cover all the characters, or else
  // those RunAdvances gives for the same text and direction.
  long long Want = 0;
  if (Dx.size() >= Chars.size()) {
    for (std::size_t I = 0; I < Chars.size(); ++I) Want += Dx[I];
  } else {
    std::vector<int> Own;
    Fonts().RunAdvances(S.Font, Text, RightToLeft, Own);
    for (int A : Own) Want += A;
  }
  // The shaper's own positions, unless the run is to fill another width.
  const qreal K = Natural > 0 && std::abs(Want - Natural) >= 1.0 ? Want / Natural : 1.0;
  const int Baseline = Pt.Y + Fonts().Metrics(S.Font).Ascent;
  // Glyph positions count from the top of the line and include the line's ascent, which a
  // substitute font can make larger. The shift puts the baseline where the requested font has it,
  // so mixed text stays level.
  const qreal Shift = Baseline - Line.ascent();
  P->setPen(QtColor(S.Font.Color));
  P->setBrush(Qt::NoBrush);
  for (QGlyphRun Run : L->glyphRuns()) {
    QList<QPointF> Pos = Run.positions();
    for (QPointF& Q : Pos) Q = QPointF(Pt.X + Q.x() * K, Q.y() + Shift);
    Run.setPositions(Pos);
    // Lines carried by the glyph runs are switched off, because TextDecorations draws them once
    // for the full width.
    Run.setUnderline(false);
    Run.setOverline(false);
    Run.setStrikeOut(false);
    P->drawGlyphRun(QPointF(0, 0), Run);
  }
  TextDecorations(*P, Pt.X, ClampToInt32(Pt.X + Want), Baseline, S);
  if (FExact) P->setWorldTransform(QTransform());
}

// The part of SrcRect stretched into Dest that shows (inside the clip and the picture and
// mapped from inside the source) as an image of its own: Img becomes it, Dest its place and
// SrcRect its whole. False when nothing shows.
bool TQtPainterDevice::ScaleExactly(QImage& Img, TRect& Dest, TRect& SrcRect, const TDeviceState& S) {
  // Only destination pixels inside the clip and the picture are computed, so a huge stretch with a
  // small visible part costs just that part.
  TRect Vis = Dest;
  if (S.Clipped && !IntersectRect(Vis, Vis, S.Clip)) return false;
  if (const QImage* Pic = Picture(); Pic && !IntersectRect(Vis, Vis, TRect{0, 0, Pic->width(), Pic->height()}))
    return false;
  // Wider integers are used because the difference of two far-apart coordinates may not fit in an
  // int.
  const long long DW = static_cast<long long>(Dest.Right) - Dest.Left, DH = static_cast<long long>(Dest.Bottom) - Dest.Top;
  const long long SW = static_cast<long long>(SrcRect.Right) - SrcRect.Left, SH = static_cast<long long>(SrcRect.Bottom) - SrcRect.Top;
  std::vector<int> Cols, Rows;
  int X0 = -1, X1 = -1, Y0 = -1, Y1 = -1;
  // Lists the source column for each visible destination column, and the rows likewise below.
  // Pixels that map outside the source are left out, and X0 and X1 keep the first and last that
  // remain. With columns 10 to 19 showing of a wide stretch, Cols has 10 entries and the result is
  // 10 wide.
  for (int X = Vis.Left; X < Vis.Right; ++X) {
    const long long SX = SrcRect.Left + StretchedSource(static_cast<long long>(X) - Dest.Left, SW, DW, false);
    if (SX < 0 || SX >= Img.width()) continue;
    if (X0 < 0) X0 = X;
    X1 = X;
    Cols.push_back(static_cast<int>(SX));
  }
  for (int Y = Vis.Top; Y < Vis.Bottom; ++Y) {
    const long long SY = SrcRect.Top + StretchedSource(static_cast<long long>(Y) - Dest.Top, SH, DH, true);
    if (SY < 0 || SY >= Img.height()) continue;
    if (Y0 < 0) Y0 = Y;
    Y1 = Y;
    Rows.push_back(static_cast<int>(SY));
  }
  if (Cols.empty() || Rows.empty()) return false;
  const QImage Src = Img.format() == QImage::Format_ARGB32 ? Img : Img.convertToFormat(QImage::Format_ARGB32);
  QImage Out(static_cast<int>(Cols.size()), static_cast<int>(Rows.size()), QImage::Format_ARGB32);
  for (int Y = 0; Y < Out.height(); ++Y) {
    const auto* From = reinterpret_cast<const QRgb*>(Src.constScanLine(Rows[Y]));
    auto* To = reinterpret_cast<QRgb*>(Out.scanLine(Y));
    // The mapping is the same for all rows, so the columns were worked out once and are only
    // looked up here.
    for (int X = 0; X < Out.width(); ++X) To[X] = From[Cols[X]];
  }
  Img = Out;
  Dest = {X0, Y0, X1 + 1, Y1 + 1};
  SrcRect = {0, 0, Out.width(), Out.height()};
  return true;
}

// Copies or blends part of a bitmap, stretching where the sizes differ. The source image is
// fetched before Begin, because fetching flushes the source's painter; when a surface is drawn
// onto itself, that would end the painter Begin had just returned.
void TQtPainterDevice::DrawBitmap(const TRect& Dest, const TBitmapSurface& Source, const TRect& SrcRect,
                                  TBitmapDrawMode Mode, const TDeviceState& S) {
  if (IsRectEmpty(Dest) || IsRectEmpty(SrcRect) || Source.Width() == 0 || Source.Height() == 0) return;
  QImage Img = SurfaceImage(Source);  // finishes the source's drawing first
  if (Img.isNull()) return;
  // Equal pixel addresses mean source and target are one picture. The copy keeps the drawing from
  // reading pixels it has already overwritten.
  if (Picture() && Img.constBits() == Picture()->constBits()) Img = Img.copy();  // onto itself
  QPainter* P = Begin(S, pmCopy);
  if (!P) return;
  TRect To = Dest, From = SrcRect;
  if (FExact && Scale() == 1.0 &&
      (Dest.Width() != SrcRect.Width() || Dest.Height() != SrcRect.Height())) {
    // Scaled here, pixel by pixel as the platform picks them, and drawn one to one.
    if (!ScaleExactly(Img, To, From, S)) return;
  }
  if (Mode == bdmCopy) {
    // Every source pixel replaces the destination; the alpha byte is not looked at.
    const QImage Opaque(Img.constBits(), Img.width(), Img.height(), Img.bytesPerLine(),
                        QImage::Format_RGB32);
    // Opaque is only a view of Img's memory, so Img must stay alive and unchanged until the
    // drawing is done.
    P->setCompositionMode(QPainter::CompositionMode_Source);
    P->drawImage(DevRect(To), Opaque, QtRect(From));
  } else {
    // Here the alpha channel counts: Begin left the painter in source-over mode, so transparent
    // pixels let the destination show.
    P->drawImage(DevRect(To), Img, QtRect(From));
  }
}

// ---- image devices and surfaces ----------------------------------------------------------
// Fonts are requested in pixels, so the screen measures them as any image would; an image
// may also be empty (a bitmap of size 0 still measures text).
TQtImageDevice::TQtImageDevice(QImage* Image, int PixelsPerInch)
    : TQtPainterDevice(nullptr, true), FImage(Image), FPixelsPerInch(PixelsPerInch) {}

// The painter has to end before the image it paints on goes away.
TQtImageDevice::~TQtImageDevice() { Flush(); }

TDeviceCaps TQtImageDevice::Caps() const {
  TDeviceCaps C;
  C.LogPixelsX = C.LogPixelsY = FPixelsPerInch;
  // The framework's pixels, however many device pixels the image has.
  C.HorzRes = C.PhysicalWidth = FImage ? qRound(FImage->width() / FScale) : 0;
  C.VertRes = C.PhysicalHeight = FImage ? qRound(FImage->height() / FScale) : 0;
  return C;
}

// Ends painting so the image can be read, replaced or destroyed. Calling it with no open painter
// does nothing, and the next drawing opens a new one.
void TQtImageDevice::Flush() {
  if (FPainter) {
    FPainter->end();
    FPainter.reset();
  }
}

// The flush comes first because an open painter is still bound to the old image. A scale of zero
// or less counts as 1, which protects the divisions in Caps.
void TQtImageDevice::SetImage(QImage* Image, double Scale) {
  Flush();
  FImage = Image;
  FScale = Scale > 0 ? Scale : 1.0;
}

// Opens the painter at the first drawing and reuses it afterwards. If it cannot start, it is
// dropped again, so a later call makes a new attempt instead of using a dead painter.
QPainter* TQtImageDevice::Painter() {
  if (!FImage || FImage->isNull()) return nullptr;
  if (!FPainter) {
    FPainter.emplace();
    if (!FPainter->begin(FImage)) {
      FPainter.reset();
      return nullptr;
    }
  }
  return &*FPainter;
}

const QImage* TQtImageDevice::Picture() const { return FImage; }

// The device keeps the address of FImage and not a copy, so later assignments to FImage reach it
// without another SetImage.
TQtBitmapSurface::TQtBitmapSurface(int Width, int Height, int PixelsPerInch)
    : FDevice(&FImage, PixelsPerInch) {
  Resize(Width, Height);
}

// Keeps the old picture at the top left and makes new area white; what no longer fits is cut off.
// Growing from 10 by 10 to 20 by 10 leaves the right half white. A zero or negative side gives a
// null image.
void TQtBitmapSurface::Resize(int Width, int Height) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  if (!FImage.isNull() && Width == FImage.width() && Height == FImage.height()) return;
  FDevice.Flush();
  QImage N;
  if (Width > 0 && Height > 0) {
    N = QImage(Width, Height, QImage::Format_ARGB32);
    N.fill(Qt::white);
    if (!FImage.isNull()) {
      QPainter P(&N);
      // Copies the old pixels with their alpha unchanged, instead of blending them over the white.
      P.setCompositionMode(QPainter::CompositionMode_Source);
      P.drawImage(0, 0, FImage);
    }
  }
  FImage = N;
}

TPixelImage TQtBitmapSurface::ReadPixels() const { return FromQImage(Image()); }

void TQtBitmapSurface::WritePixels(const TPixelImage& Image) {
  // The painter must let go of the old pixels before they are replaced. The new picture's size
  // becomes the surface's size.
  FDevice.Flush();
  FImage = ToQImage(Image);
}

// Flushes even though it only reads, because drawings may still be pending in the open painter.
// The reference is to the live image and shows later changes; a QImage copied from it shares the
// pixels until one side is written.
const QImage& TQtBitmapSurface::Image() const {
  FDevice.Flush();
  return FImage;
}

QImage SurfaceImage(const TBitmapSurface& Surface) {
  // This backend's own surfaces give their image without copying pixels; other surfaces go through
  // a pixel copy.
  if (auto* Q = dynamic_cast<const TQtBitmapSurface*>(&Surface)) return Q->Image();
  return ToQImage(Surface.ReadPixels());
}

// ---- screen and backend ------------------------------------------------------------------
TQtScreenMetrics::TQtScreenMetrics() : FFonts(nullptr, true) {}

TDeviceCaps TQtScreenMetrics::Caps() const {
  TDeviceCaps C;
  // These defaults serve where Qt has no screen, and drawing text metrics does not depend on them.
  int Ppi = 96;
  QSize Size(1024, 768);
  if (QScreen* S = QGuiApplication::primaryScreen()) {
    Ppi = qRound(S->logicalDotsPerInch());
    Size = S->geometry().size();
  }
  C.LogPixelsX = C.LogPixelsY = Ppi;
  C.HorzRes = C.PhysicalWidth = Size.width();
  C.VertRes = C.PhysicalHeight = Size.height();
  return C;
}

TTextMetrics TQtScreenMetrics::TextMetrics(const TFontData& Font) const { return FFonts.Metrics(Font); }

void TQtScreenMetrics::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                     std::vector<int>& Advances) const {
  FFonts.Advances(Font, Text, Advances);
}

void TQtScreenMetrics::RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                                   std::vector<int>& Advances) const {
  FFonts.RunAdvances(Font, Text, RightToLeft, Advances);
}

std::unique_ptr<TBitmapSurface> TQtGraphicsBackend::CreateBitmapSurface(int Width, int Height) {
  return std::make_unique<TQtBitmapSurface>(Width, Height, ScreenPixelsPerInch());
}

int TQtGraphicsBackend::ScreenPixelsPerInch() {
  if (QScreen* S = QGuiApplication::primaryScreen()) return qRound(S->logicalDotsPerInch());
  return 96;
}

TColor TQtGraphicsBackend::SysColor(int Index) {
  // The classic desktop colours stand in where there is no application palette.
  static const TColor Classic[31] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
  if (Index < 0 || Index > 30) return 0;
  // Palette colours need a QApplication. Without one, or with a lesser kind of application object,
  // the fixed table answers.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Classic[Index];
  const QPalette Pal = QApplication::palette();
  using P = QPalette;
  auto C = [&](P::ColorRole Role, P::ColorGroup Group = P::Active) {
    return ColorFromQt(Pal.color(Group, Role));
  };
  switch (Index) {
    case 0: return C(P::Midlight);          // scroll bar
    case 1: return C(P::Dark);              // desktop
    case 2: return C(P::Highlight);         // active caption
    case 3: return C(P::Mid);               // inactive caption
    case 4: return C(P::Window);            // menu
    case 5: return C(P::Base);              // window
    case 6: return C(P::Shadow);            // window frame
    case 7: return C(P::WindowText);        // menu text
    case 8: return C(P::Text);              // window text
    case 9: return C(P::HighlightedText);   // caption text
    case 10: case 11: return C(P::Button);  // borders
    case 12: return C(P::Dark);             // application workspace
    case 13: return C(P::Highlight);
    case 14: return C(P::HighlightedText);
    case 15: return C(P::Button);           // button face
    case 16: return C(P::Dark);             // button shadow
    case 17: return C(P::Text, P::Disabled);  // grey text
    case 18: return C(P::ButtonText);
    case 19: return C(P::Text, P::Inactive);  // inactive caption text
    case 20: return C(P::Light);            // button highlight
    case 21: return C(P::Shadow);           // 3D dark shadow
    case 22: return C(P::Midlight);         // 3D light
    case 23: return C(P::ToolTipText);
    case 24: return C(P::ToolTipBase);
    case 26: return C(P::Link);             // hot light
    case 29: return C(P::Highlight);        // menu highlight
    case 30: return C(P::Button);           // menu bar
    // Indexes 25, 27 and 28 have no palette role here and keep their classic colour.
    default: return Classic[Index];
  }
}

}  // namespace kirva
