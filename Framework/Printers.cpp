#include "Framework/Printers.h"

#include <cmath>

namespace kirva {

namespace {
[[noreturn]] void NotPrinting() { throw EPrinter("Printer is not currently printing"); }
}  // namespace

// The canvas's device between jobs: it measures like the printer and refuses to draw.
class TPrinter::TIdleDevice : public TCanvasDevice {
public:
  explicit TIdleDevice(TPrinterDevice& Printer) : FPrinter(&Printer) {}
  void SetPrinter(TPrinterDevice& Printer) { FPrinter = &Printer; }

  TDeviceCaps Caps() const override { return FPrinter->Caps(); }
  TTextMetrics TextMetrics(const TFontData& Font) const override {
    return FPrinter->TextMetrics(Font);
  }
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override {
    FPrinter->GlyphAdvances(Font, Text, Advances);
  }
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override {
    FPrinter->RunAdvances(Font, Text, RightToLeft, Advances);
  }
  void FillRect(const TRect&, const TDeviceState&) override { NotPrinting(); }
  void Polyline(const std::vector<TPoint>&, const TDeviceState&) override { NotPrinting(); }
  void Polygon(const std::vector<TPoint>&, const TDeviceState&) override { NotPrinting(); }
  void Rectangle(const TRect&, const TDeviceState&) override { NotPrinting(); }
  void SetPixel(const TPoint&, TColor, const TDeviceState&) override { NotPrinting(); }
  // Reading a pixel outside a job gives clNone instead of raising, unlike the drawing calls.
  TColor GetPixel(const TPoint&) const override { return clNone; }
  void TextOut(const TPoint&, std::string_view, const std::vector<int>&, const TRect*,
               const TRect*, const TDeviceState&) override {
    NotPrinting();
  }
  void TextRun(const TPoint&, std::string_view, bool, const std::vector<int>&, const TRect*,
               const TRect*, const TDeviceState&) override {
    NotPrinting();
  }
  void DrawBitmap(const TRect&, const TBitmapSurface&, const TRect&, TBitmapDrawMode,
                  const TDeviceState&) override {
    NotPrinting();
  }

private:
  // Not owned; a pointer rather than a reference so that SetPrinter can retarget it.
  TPrinterDevice* FPrinter;
};

TPrinter::TPrinter(TPrinterDevice* Device) : FDevice(Device), FCanvas(std::make_unique<TCanvas>()) {}

TPrinter::~TPrinter() {
  if (FPrinting && FDevice) {
    // A job left open is dropped rather than printed half-done.
    try {
      FDevice->Abort();
    } catch (...) {
    }
  }
  // FIdle is declared after FCanvas and so is destroyed first; detaching here keeps the canvas
  // from holding a dead device.
  FCanvas->SetDevice(nullptr);
}

TPrinterDevice& TPrinter::Device() {
  if (!FDevice) {
    // The default is remembered, so later calls stay on this device until SetDevice changes it.
    FDevice = PrinterBackend().DefaultPrinter();
    if (!FDevice) throw EPrinter("There is no default printer currently selected");
  }
  return *FDevice;
}

void TPrinter::SetDevice(TPrinterDevice* Value) {
  if (FPrinting) throw EPrinter("Printing in progress");
  FDevice = Value;
  // A canvas already bound to the idle device measures on the new printer at once; its font
  // resolution follows at the next BindCanvas.
  if (FIdle && FDevice) FIdle->SetPrinter(*FDevice);
}

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> Names;
  for (TPrinterDevice* P : PrinterBackend().Printers()) Names.push_back(P->Name());
  return Names;
}

int TPrinter::PrinterIndex() {
  auto List = PrinterBackend().Printers();
  // Looks up the default without storing it, so asking for the index does not fix the choice of
  // device.
  TPrinterDevice* Current = FDevice ? FDevice : PrinterBackend().DefaultPrinter();
  for (std::size_t I = 0; I < List.size(); ++I)
    if (List[I] == Current) return static_cast<int>(I);
  return -1;
}

void TPrinter::SetPrinterIndex(int Value) {
  auto List = PrinterBackend().Printers();
  if (Value < 0 || Value >= static_cast<int>(List.size()))
    throw EPrinter("Printer selected is not valid");
  SetDevice(List[static_cast<std::size_t>(Value)]);
}

// Value is the state the caller needs; a mismatch raises the message for the state the printer is
// actually in.
void TPrinter::CheckPrinting(bool Value) const {
  if (FPrinting == Value) return;
  if (Value) NotPrinting();
  throw EPrinter("Printing in progress");
}

void TPrinter::BindCanvas() {
  TPrinterDevice& D = Device();
  TCanvasDevice* Target = nullptr;
  // FPrinting alone picks the target, so callers must update it before calling here.
  if (FPrinting) {
    Target = &D.PageDevice();
  } else {
    if (!FIdle) FIdle = std::make_unique<TIdleDevice>(D);
    FIdle->SetPrinter(D);
    Target = FIdle.get();
  }
  if (FCanvas->Device() != Target) FCanvas->SetDevice(Target);
  // A font moved to the printer's resolution keeps its size in points.
  TFont* F = FCanvas->Font();
  const int PerInch = D.Caps().LogPixelsY;
  if (F->PixelsPerInch() != PerInch) {
    // Size is read before the resolution changes and written back after: a 10-point font going
    // from 96 to 600 pixels per inch is still 10 points.
    const int Size = F->Size();
    F->SetPixelsPerInch(PerInch);
    F->SetSize(Size);
  }
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  TPrinterDevice& D = Device();
  // The device starts first: if it raises, FPrinting is still false and no job is open.
  D.BeginDoc(FTitle);
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  BindCanvas();
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  Device().NewPage();
  ++FPageNumber;
  // Asks for the page device again, in case the device hands out another one for the new sheet.
  BindCanvas();
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  // The job is over even when the device fails to finish it.
  struct TEnd {
    // The destructor runs after the device call below, whether it returns or raises. FPrinting is
    // cleared before BindCanvas so that the canvas goes back to the idle device.
    TPrinter* Self;
    ~TEnd() {
      Self->FPrinting = false;
      Self->FPageNumber = 0;
      Self->BindCanvas();
    }
  } End{this};
  Device().EndDoc();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  struct TEnd {
    TPrinter* Self;
    ~TEnd() {
      Self->FPrinting = false;
      // Set even when the device's Abort raises, since the job counts as dropped either way.
      Self->FAborted = true;
      Self->FPageNumber = 0;
      Self->BindCanvas();
    }
  } End{this};
  Device().Abort();
}

TCanvas* TPrinter::Canvas() {
  BindCanvas();
  return FCanvas.get();
}

int TPrinter::GetDeviceCaps(int Index) {
  const TDeviceCaps C = Device().Caps();
  auto MM = [](int Pixels, int PerInch) {
    // Pixels to millimetres at 25.4 per inch, rounded: 4960 pixels at 600 per inch give 209.97, so
    // 210. A resolution of zero or less gives 0 instead of a division by zero.
    return PerInch > 0 ? static_cast<int>(std::lround(Pixels * 25.4 / PerInch)) : 0;
  };
  switch (Index) {
    case HORZSIZE:
      return MM(C.HorzRes, C.LogPixelsX);
    case VERTSIZE:
      return MM(C.VertRes, C.LogPixelsY);
    case HORZRES:
      return C.HorzRes;
    case VERTRES:
      return C.VertRes;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case LOGPIXELSX:
      return C.LogPixelsX;
    case LOGPIXELSY:
      return C.LogPixelsY;
    case PHYSICALWIDTH:
      return C.PhysicalWidth;
    case PHYSICALHEIGHT:
      return C.PhysicalHeight;
    case PHYSICALOFFSETX:
      return C.PhysicalOffsetX;
    case PHYSICALOFFSETY:
      return C.PhysicalOffsetY;
    default:
      return 0;
  }
}

namespace {
// Holds only what the application set, never the built-in default, so SetPrinter can return
// nullptr when nothing was set.
TPrinter* GSetPrinter = nullptr;
}

TPrinter* Printer() {
  if (GSetPrinter) return GSetPrinter;
  // Constructed on the first call that finds no printer set, and kept until the program exits.
  static TPrinter Default;
  return &Default;
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* Old = GSetPrinter;
  GSetPrinter = NewPrinter;
  return Old;
}

}  // namespace kirva
