/*
 * Records canvas drawing as a list of TMetaRecord values and plays that list back on another
 * device. Drawing on a TMetafileCanvas reaches its TMetafileDevice, which appends records holding
 * copies of the arguments and state to the metafile, while measuring goes to the reference device.
 * Play and PlayOnDevice run the other way: both build a mapping and pass the records in order to
 * Replay, which maps the coordinates and calls the target device. Saving hands the whole metafile
 * to WriteEmf. The recorder holds the metafile and the reference by plain pointer, so both must
 * outlive it.
 */
#include "Framework/Metafile.h"

#include <cmath>
#include <fstream>
#include <ostream>

#include "Framework/EmfWriter.h"

namespace kirva {

// Sums in 64 bits and clamps once at the end, so long or huge advances saturate instead of
// overflowing int. Without advances the width is 0.
int TMetaRecord::TextWidth() const {
  long long W = 0;
  for (int A : Dx) W += A;
  return ClampToInt32(W);
}

namespace {
std::string Hex(TColor C) {
  static const char* Digits = "0123456789ABCDEF";
  std::string S(6, '0');
  // The mask drops the top byte, so six digits are enough; the loop then fills them from the
  // right, lowest four bits first.
  auto V = static_cast<std::uint32_t>(C) & 0xFFFFFF;
  for (int I = 5; I >= 0; --I, V >>= 4) S[I] = Digits[V & 0xF];
  return S;
}
std::string Pt(const TPoint& P) { return "(" + std::to_string(P.X) + "," + std::to_string(P.Y) + ")"; }
std::string Rc(const TRect& R) { return Pt(R.TopLeft()) + "-" + Pt(R.BottomRight()); }
}  // namespace

std::string TMetaRecord::Describe() const {
  std::string S;
  // The lambdas append to S by reference, so each case below has to assign its leading words
  // before it calls one of them.
  auto Points_ = [&] {
    for (std::size_t I = 0; I < Points.size(); ++I) S += (I ? "-" : "") + Pt(Points[I]);
  };
  auto Pen = [&] {
    S += " pen " + Hex(State.Pen.Color) + "/" + std::to_string(State.Pen.Width);
    // Indexed directly by the pen style's value, so the order of these words must follow the
    // enumeration, and a new style needs an entry here.
    static const char* Styles[] = {"", " dash", " dot", " dashdot", " dashdotdot", " clear", " inside"};
    S += Styles[State.Pen.Style];
    if (State.Pen.Mode != pmCopy) S += " mode " + std::to_string(State.Pen.Mode);
  };
  auto Brush = [&] { S += State.Brush.Style == bsClear ? " brush clear" : " brush " + Hex(State.Brush.Color); };
  switch (Kind) {
    case mrFillRect: S = "fill " + Rc(Rect); Brush(); break;
    case mrPolyline: S = "polyline "; Points_(); Pen(); break;
    case mrPolygon: S = "polygon "; Points_(); Pen(); Brush(); break;
    case mrRectangle: S = "rectangle " + Rc(Rect); Pen(); Brush(); break;
    case mrPixel: S = "pixel "; Points_(); S += " " + Hex(Color); break;
    case mrText:
      S = std::string(Run ? (RightToLeft ? "rtl run" : "run") : "text") + " \"" + Text + "\" at ";
      Points_();
      S += " font " + State.Font.Name + " " + std::to_string(State.Font.Height) + " " + Hex(State.Font.Color);
      if (HasTextClip) S += " clip " + Rc(TextClip);
      // The opaque box is shown with the brush colour whatever the brush style is.
      if (HasOpaque) S += " opaque " + Rc(Opaque) + " " + Hex(State.Brush.Color);
      break;
    case mrBitmap:
      S = "bitmap " + std::to_string(Image.Width) + "x" + std::to_string(Image.Height) + " into " + Rc(Rect);
      if (Mode == bdmBlend) S += " blended";
      if (Mode == bdmDisabled) S += " disabled";
      break;
  }
  // Applies to every kind, since each record carries its own clip in State.
  if (State.Clipped) S += " within " + Rc(State.Clip);
  return S;
}

std::string TMetafile::Dump() const {
  std::string S;
  for (const auto& R : FRecords) S += R.Describe() + "\n";
  return S;
}

// ---- metafile ----------------------------------------------------------------------------
TMetafile::~TMetafile() = default;

void TMetafile::SetSize(int Width, int Height) {
  // Clamping comes before the comparison, so SetSize(-5, 0) on a 0 x 0 picture counts as no change
  // and fires nothing.
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == FWidth && Height == FHeight) return;
  FWidth = Width;
  FHeight = Height;
  Changed();
}

void TMetafile::SetPixelsPerInch(int X, int Y) {
  // One bad value rejects the pair. This keeps both resolutions positive, which MMWidth and
  // MMHeight rely on when they divide by them.
  if (X <= 0 || Y <= 0 || (X == FPixelsPerInchX && Y == FPixelsPerInchY)) return;
  FPixelsPerInchX = X;
  FPixelsPerInchY = Y;
  Changed();
}

int TMetafile::MMWidth() const {
  // The double constant keeps the product out of int arithmetic. 96 pixels at 96 per inch give
  // 2540, which is 25.4 mm.
  return ClampToInt32(std::llround(FWidth * 2540.0 / FPixelsPerInchX));
}

int TMetafile::MMHeight() const {
  return ClampToInt32(std::llround(FHeight * 2540.0 / FPixelsPerInchY));
}

const TMetaRecord& TMetafile::Record(int Index) const {
  if (Index < 0 || Index >= RecordCount()) ListIndexError(Index);
  return FRecords[static_cast<std::size_t>(Index)];
}

void TMetafile::AddRecord(TMetaRecord Record) { FRecords.push_back(std::move(Record)); }

void TMetafile::Clear() { FRecords.clear(); }

void TMetafile::Assign(const TPersistent* Source) {
  if (auto* M = dynamic_cast<const TMetafile*>(Source)) {
    // Assigning a picture to itself leaves it alone and fires no change; any other metafile fires
    // one even if its contents are equal.
    if (M == this) return;
    FWidth = M->FWidth;
    FHeight = M->FHeight;
    FPixelsPerInchX = M->FPixelsPerInchX;
    FPixelsPerInchY = M->FPixelsPerInchY;
    FRecords = M->FRecords;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

namespace {

// A scaled value, rounded, kept within 64 bits (the sums below saturate to 32).
long long Scale(double V) { return std::llround(std::clamp(V, -9.2e18, 9.2e18)); }

// Maps picture coordinates onto a target: origin plus scaled offsets.
struct TMapping {
  TPoint Origin;
  double SX = 1, SY = 1;
  // Scales the offset first, then adds the origin with saturation. With origin 10 and SX 0.5, V =
  // 3 gives 1.5, rounds to 2 and lands at 12.
  int X(int V) const { return SatAdd(Origin.X, Scale(V * SX)); }
  int Y(int V) const { return SatAdd(Origin.Y, Scale(V * SY)); }
  TPoint P(const TPoint& V) const { return {X(V.X), Y(V.Y)}; }
  // Edges are mapped one by one rather than as a corner plus a size, so rectangles sharing an edge
  // still share it after rounding: at SX 0.5 from origin 0, 0..3 and 3..6 meet at 2.
  TRect R(const TRect& V) const { return {X(V.Left), Y(V.Top), X(V.Right), Y(V.Bottom)}; }
  // Exact comparison is enough: the factors start at 1, and dividing two equal sizes in Play gives
  // exactly 1.
  bool Identity() const { return SX == 1 && SY == 1; }
};

// Issues one record to Device with its geometry put through Map. Clip is already in device
// coordinates, so it is not mapped; it only narrows the record's own clip.
void Replay(const TMetaRecord& Rec, TCanvasDevice& Device, const TMapping& Map,
            const TRect* Clip) {
  // A working copy, so that scaling and clipping leave the record as it was.
  TDeviceState S = Rec.State;
  if (S.Clipped) S.Clip = Map.R(S.Clip);
  if (Clip) {
    // Clipped stays set even when the two clips do not meet; clearing it would let the call draw
    // unclipped.
    if (S.Clipped) IntersectRect(S.Clip, S.Clip, *Clip);
    else {
      S.Clipped = true;
      S.Clip = *Clip;
    }
  }
  if (!Map.Identity()) {
    // Pens of width 0 or 1 keep their width. Wider ones use the mean of both factors: width 4 at
    // SX 0.5 and SY 0.25 gives 1.5, rounded to 2.
    if (S.Pen.Width > 1)
      S.Pen.Width = std::max(1, ClampToInt32(Scale(S.Pen.Width * (Map.SX + Map.SY) / 2)));
    S.Font.Height = ClampToInt32(Scale(S.Font.Height * Map.SY));
    // A height that rounds away is held at one unit with its recorded sign: -12 at SY 0.02 gives
    // -0.24, rounds to 0 and becomes -1.
    if (S.Font.Height == 0) S.Font.Height = Rec.State.Font.Height < 0 ? -1 : 1;
  }
  std::vector<TPoint> Pts;
  Pts.reserve(Rec.Points.size());
  for (const auto& P : Rec.Points) Pts.push_back(Map.P(P));
  switch (Rec.Kind) {
    case mrFillRect: Device.FillRect(Map.R(Rec.Rect), S); break;
    case mrPolyline: Device.Polyline(Pts, S); break;
    case mrPolygon: Device.Polygon(Pts, S); break;
    case mrRectangle: Device.Rectangle(Map.R(Rec.Rect), S); break;
    case mrPixel:
      // AddRecord takes records from any caller, so a pixel or text record may arrive without its
      // point; it is then skipped.
      if (!Pts.empty()) Device.SetPixel(Pts[0], Rec.Color, S);
      break;
    case mrText: {
      if (Pts.empty()) break;
      std::vector<int> Dx;
      Dx.reserve(Rec.Dx.size());
      // Scale the running positions, not each advance, so that no rounding drift builds up.
      long long Cum = 0;
      // Each advance is the difference of two rounded positions. Advances 3, 3 at SX 0.5 have ends
      // 1.5 and 3, rounded to 2 and 3, so they become 2 and 1; rounding each alone would give 2
      // and 2, one pixel too wide.
      for (int A : Rec.Dx) {
        const long long From = Scale(static_cast<double>(Cum) * Map.SX);
        Cum += A;
        Dx.push_back(ClampToInt32(Scale(static_cast<double>(Cum) * Map.SX) - From));
      }
      // Both are mapped regardless of the flags, but passed only when their flag is set. They are
      // locals because the device takes them by pointer.
      const TRect TC = Map.R(Rec.TextClip), OP = Map.R(Rec.Opaque);
      if (Rec.Run)
        Device.TextRun(Pts[0], Rec.Text, Rec.RightToLeft, Dx, Rec.HasTextClip ? &TC : nullptr,
                       Rec.HasOpaque ? &OP : nullptr, S);
      else
        Device.TextOut(Pts[0], Rec.Text, Dx, Rec.HasTextClip ? &TC : nullptr,
                       Rec.HasOpaque ? &OP : nullptr, S);
      break;
    }
    case mrBitmap: {
      // The device draws from a surface, so the stored pixels go into a temporary one that lives
      // until the end of this case. SrcRect is in the image's own pixels and stays unmapped.
      auto Surface = GraphicsBackend().CreateBitmapSurface(Rec.Image.Width, Rec.Image.Height);
      Surface->WritePixels(Rec.Image);
      Device.DrawBitmap(Map.R(Rec.Rect), *Surface, Rec.SrcRect, Rec.Mode, S);
      break;
    }
  }
}

}  // namespace

void TMetafile::Play(TCanvas& Canvas, const TRect& Dest) const {
  TCanvasDevice* Device = Canvas.Device();
  if (!Device) return;
  TMapping Map;
  Map.Origin = Canvas.ToDevice(Dest.TopLeft());
  // A picture with no extent in a direction keeps factor 1 there, which avoids dividing by zero. A
  // 200 wide picture played into a 100 wide Dest gets 0.5.
  if (FWidth > 0) Map.SX = static_cast<double>(Dest.Width()) / FWidth;
  if (FHeight > 0) Map.SY = static_cast<double>(Dest.Height()) / FHeight;
  // Kept for the whole loop, because Replay receives a pointer to the clip inside it.
  const TDeviceState CS = Canvas.State();
  // Records are copied first: the picture may be replayed onto itself.
  const std::vector<TMetaRecord> Records = FRecords;
  for (const auto& Rec : Records) Replay(Rec, *Device, Map, CS.Clipped ? &CS.Clip : nullptr);
}

void TMetafile::PlayOnDevice(TCanvasDevice& Device, const TPoint& Offset, const TRect* Clip) const {
  TMapping Map;
  Map.Origin = Offset;
  // If Device records into this same metafile, each replayed call appends to FRecords and may
  // reallocate it, so the loop must run over a copy.
  const std::vector<TMetaRecord> Records = FRecords;
  for (const auto& Rec : Records) Replay(Rec, Device, Map, Clip);
}

std::vector<std::uint8_t> TMetafile::SaveToBytes() const { return WriteEmf(*this); }

// Raises nothing of its own when writing fails; the failure is left in the stream's state for the
// caller to check.
void TMetafile::SaveToStream(std::ostream& Stream) const {
  const auto Bytes = WriteEmf(*this);
  Stream.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

void TMetafile::SaveToFile(const std::string& FileName) const {
  // The bytes are built before the file is opened, so an exception while encoding does not
  // truncate an existing file.
  const auto Bytes = WriteEmf(*this);
  std::ofstream File(FileName, std::ios::binary | std::ios::trunc);
  if (!File) throw EFCreateError("Cannot create file \"" + FileName + "\"");
  File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  // Closing flushes the buffered bytes, so a late failure such as a full disk shows in the check
  // that follows; without it the error would go unnoticed.
  File.close();
  if (!File) throw EFCreateError("Cannot create file \"" + FileName + "\"");
}

// ---- recording device --------------------------------------------------------------------
TMetafileDevice::TMetafileDevice(TMetafile& Target, const TMetricsDevice& Reference)
    : FTarget(&Target), FReference(&Reference) {}

TDeviceCaps TMetafileDevice::Caps() const {
  TDeviceCaps C = FReference->Caps();
  // Read from the metafile at each call, so a later change of its size shows up here at once.
  C.HorzRes = FTarget->Width();
  C.VertRes = FTarget->Height();
  return C;
}

TTextMetrics TMetafileDevice::TextMetrics(const TFontData& Font) const {
  return FReference->TextMetrics(Font);
}

void TMetafileDevice::RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                                  std::vector<int>& Advances) const {
  FReference->RunAdvances(Font, Text, RightToLeft, Advances);
}

void TMetafileDevice::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                    std::vector<int>& Advances) const {
  FReference->GlyphAdvances(Font, Text, Advances);
}

namespace {
TMetaRecord MakeRecord(TMetaRecordKind Kind, const TDeviceState& S) {
  TMetaRecord R;
  R.Kind = Kind;
  R.State = S;
  return R;
}
}  // namespace

void TMetafileDevice::FillRect(const TRect& R, const TDeviceState& S) {
  auto Rec = MakeRecord(mrFillRect, S);
  Rec.Rect = R;
  FTarget->AddRecord(std::move(Rec));
}

void TMetafileDevice::Polyline(const std::vector<TPoint>& Points, const TDeviceState& S) {
  auto Rec = MakeRecord(mrPolyline, S);
  Rec.Points = Points;
  FTarget->AddRecord(std::move(Rec));
}

void TMetafileDevice::Polygon(const std::vector<TPoint>& Points, const TDeviceState& S) {
  auto Rec = MakeRecord(mrPolygon, S);
  Rec.Points = Points;
  FTarget->AddRecord(std::move(Rec));
}

void TMetafileDevice::Rectangle(const TRect& R, const TDeviceState& S) {
  auto Rec = MakeRecord(mrRectangle, S);
  Rec.Rect = R;
  FTarget->AddRecord(std::move(Rec));
}

void TMetafileDevice::SetPixel(const TPoint& P, TColor Color, const TDeviceState& S) {
  auto Rec = MakeRecord(mrPixel, S);
  Rec.Points = {P};
  Rec.Color = Color;
  FTarget->AddRecord(std::move(Rec));
}

TColor TMetafileDevice::GetPixel(const TPoint& /*P*/) const { return 0x1FFFFFFF; }

void TMetafileDevice::TextOut(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
                              const TRect* TextClip, const TRect* Opaque, const TDeviceState& S) {
  RecordText(P, Text, Dx, TextClip, Opaque, S, false, false);
}

void TMetafileDevice::TextRun(const TPoint& P, std::string_view Text, bool RightToLeft,
                              const std::vector<int>& Dx, const TRect* TextClip,
                              const TRect* Opaque, const TDeviceState& S) {
  RecordText(P, Text, Dx, TextClip, Opaque, S, true, RightToLeft);
}

// Common path of TextOut and TextRun. The text and both optional rectangles are copied, since the
// record outlives the caller's arguments.
void TMetafileDevice::RecordText(const TPoint& P, std::string_view Text, const std::vector<int>& Dx,
                                 const TRect* TextClip, const TRect* Opaque, const TDeviceState& S,
                                 bool Run, bool RightToLeft) {
  auto Rec = MakeRecord(mrText, S);
  Rec.Points = {P};
  Rec.Text = std::string(Text);
  Rec.Run = Run;
  Rec.RightToLeft = RightToLeft;
  // Advances given by the caller are stored as they are. Otherwise they are measured now on the
  // reference, so a replay keeps that spacing whatever fonts its own device has; runs are measured
  // in their direction.
  if (!Dx.empty()) Rec.Dx = Dx;
  else if (Run) FReference->RunAdvances(S.Font, Text, RightToLeft, Rec.Dx);
  else FReference->GlyphAdvances(S.Font, Text, Rec.Dx);
  if (TextClip) {
    Rec.HasTextClip = true;
    Rec.TextClip = *TextClip;
  }
  if (Opaque) {
    Rec.HasOpaque = true;
    Rec.Opaque = *Opaque;
  }
  FTarget->AddRecord(std::move(Rec));
}

void TMetafileDevice::DrawBitmap(const TRect& Dest, const TBitmapSurface& Source,
                                 const TRect& SrcRect, TBitmapDrawMode Mode,
                                 const TDeviceState& S) {
  // Only the part drawn is kept; outside the source it is white. A source rectangle reaching
  // past the source keeps just the part the source holds, over a white fill of the rest.
  const TPixelImage All = Source.ReadPixels();
  TRect Into = Dest, From = SrcRect;
  if (!IsRectEmpty(Dest) && !IsRectEmpty(SrcRect)) {
    const bool Any = CropToSource(Dest, SrcRect, {0, 0, All.Width, All.Height}, Into, From);
    // Either nothing of the source is wanted or part of the request was cut off. The white fill is
    // recorded first so that the bitmap record, if there is one, lands on top of it.
    if (!Any || !(From == SrcRect)) {
      TDeviceState White = S;
      White.Brush.Color = clWhite;
      White.Brush.Style = bsSolid;
      FillRect(Dest, White);
      if (!Any) return;
    }
  } else {
    // A record is still written in this case, so limiting From to the source keeps an oversized
    // SrcRect from allocating a huge image.
    IntersectRect(From, SrcRect, {0, 0, All.Width, All.Height});  // nothing of it shows
  }
  auto Rec = MakeRecord(mrBitmap, S);
  Rec.Rect = Into;
  Rec.Mode = Mode;
  TPixelImage& Img = Rec.Image;
  // A negative extent would turn into an enormous count in the unsigned multiplication below, so
  // it becomes 0 and the image stays empty.
  Img.Width = std::max(From.Width(), 0);
  Img.Height = std::max(From.Height(), 0);
  Img.Pixels.assign(static_cast<std::size_t>(Img.Width) * Img.Height, 0xFFFFFFFFu);
  for (int Y = 0; Y < Img.Height; ++Y) {
    const int SY = From.Top + Y;
    // Rows and columns outside the source keep the fill value, and All is never read out of
    // bounds.
    if (SY < 0 || SY >= All.Height) continue;
    for (int X = 0; X < Img.Width; ++X) {
      const int SX = From.Left + X;
      if (SX < 0 || SX >= All.Width) continue;
      Img.Pixels[static_cast<std::size_t>(Y) * Img.Width + X] = All.At(SX, SY);
    }
  }
  // The stored image starts at the cut-out part, so the source rectangle restarts at zero: From
  // (5,2)-(8,6) gives a 3 x 4 image and (0,0)-(3,4).
  Rec.SrcRect = {0, 0, Img.Width, Img.Height};
  FTarget->AddRecord(std::move(Rec));
}

// ---- canvas ------------------------------------------------------------------------------
TMetafileCanvas::TMetafileCanvas(TMetafile* Metafile, const TMetricsDevice* Reference)
    : FMetafile(Metafile) {
  const TMetricsDevice& Ref = Reference ? *Reference : GraphicsBackend().ScreenMetrics();
  // Both sides must be 0 for the reference's values to be taken; a 0 x 50 picture keeps its size
  // and resolution. Metafile itself must not be null.
  if (Metafile->Width() == 0 && Metafile->Height() == 0) {
    const TDeviceCaps C = Ref.Caps();
    Metafile->SetSize(C.HorzRes, C.VertRes);
    Metafile->SetPixelsPerInch(C.LogPixelsX, C.LogPixelsY);
  }
  FRecorder = std::make_unique<TMetafileDevice>(*Metafile, Ref);
  SetDevice(FRecorder.get());
}

// Members of this class are destroyed before the TCanvas base, so the device is detached first;
// otherwise the base would be left pointing at a freed recorder.
TMetafileCanvas::~TMetafileCanvas() { SetDevice(nullptr); }

}  // namespace kirva
