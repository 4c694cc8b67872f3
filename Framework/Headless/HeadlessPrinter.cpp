/*
 * Keeps print jobs in memory as metafiles, so that printed output can be read back without a
 * device. BeginDoc opens a job with its first sheet, NewPage adds sheets, and EndDoc or Abort
 * closes it. PageDevice hands out the recorder of the newest sheet, which exists only while a job
 * is open, so a call out of order raises EInvalidOperation. The printer list and the replaceable
 * process-wide backend sit on top.
 */
#include "Framework/Headless/HeadlessPrinter.h"

#include "Framework/Classes.h"
#include "Framework/Headless/HeadlessGraphics.h"

namespace kirva {

const TMetafile& THeadlessPrintJob::Sheet(int Index) const {
  if (Index < 0 || Index >= SheetCount()) ListIndexError(Index);
  return *Sheets[static_cast<std::size_t>(Index)];
}

THeadlessPrinter::THeadlessPrinter(std::string Name)
    : FName(std::move(Name)), FCaps(DefaultCaps()) {}

THeadlessPrinter::~THeadlessPrinter() = default;

TDeviceCaps THeadlessPrinter::DefaultCaps() {
  TDeviceCaps C;
  C.LogPixelsX = 600;
  C.LogPixelsY = 600;
  // 210 / 25.4 * 600 is 4960.6, rounded to 4961; 297 mm gives 7015.7, so 7016.
  C.PhysicalWidth = 4961;   // 210 mm
  C.PhysicalHeight = 7016;  // 297 mm
  C.PhysicalOffsetX = 100;
  C.PhysicalOffsetY = 100;
  // The physical size less the offset on both sides: 4961 - 2 * 100 and 7016 - 2 * 100.
  C.HorzRes = 4761;
  C.VertRes = 6816;
  return C;
}

void THeadlessPrinter::SetCaps(const TDeviceCaps& Value) {
  // StartSheet reads FCaps for each sheet, so a change in mid-job would give one job sheets of
  // different sizes.
  if (FPrinting) throw EInvalidOperation("Printing in progress");
  FCaps = Value;
}

TTextMetrics THeadlessPrinter::TextMetrics(const TFontData& Font) const {
  return THeadlessMetrics::FontMetrics(Font);
}

void THeadlessPrinter::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                     std::vector<int>& Advances) const {
  THeadlessMetrics(FCaps).GlyphAdvances(Font, Text, Advances);
}

void THeadlessPrinter::StartSheet() {
  auto& Job = *FJobs.back();
  auto Sheet = std::make_unique<TMetafile>();
  Sheet->SetSize(FCaps.HorzRes, FCaps.VertRes);
  Sheet->SetPixelsPerInch(FCaps.LogPixelsX, FCaps.LogPixelsY);
  // Replaces the recorder of the previous sheet, so a reference got earlier from PageDevice ends
  // here. The metafile keeps its address when its pointer moves into the job below.
  FSheetDevice = std::make_unique<TMetafileDevice>(*Sheet, *this);
  Job.Sheets.push_back(std::move(Sheet));
}

void THeadlessPrinter::BeginDoc(const std::string& Title) {
  if (FPrinting) throw EInvalidOperation("Printing in progress");
  if (!FFailMessage.empty()) {
    std::string Message;
    // The swap empties the member before the throw, so the following BeginDoc goes through.
    Message.swap(FFailMessage);
    throw Exception(Message);
  }
  auto Job = std::make_unique<THeadlessPrintJob>();
  Job->Title = Title;
  // The job must be in the list before StartSheet, which adds to FJobs.back().
  FJobs.push_back(std::move(Job));
  FPrinting = true;
  StartSheet();
}

void THeadlessPrinter::NewPage() {
  if (!FPrinting) throw EInvalidOperation("Printer is not currently printing");
  StartSheet();
}

void THeadlessPrinter::EndDoc() {
  if (!FPrinting) throw EInvalidOperation("Printer is not currently printing");
  FJobs.back()->Ended = true;
  FPrinting = false;
  FSheetDevice.reset();
}

void THeadlessPrinter::Abort() {
  if (!FPrinting) throw EInvalidOperation("Printer is not currently printing");
  FJobs.back()->Aborted = true;
  FPrinting = false;
  FSheetDevice.reset();
}

TCanvasDevice& THeadlessPrinter::PageDevice() {
  if (!FSheetDevice) throw EInvalidOperation("Printer is not currently printing");
  return *FSheetDevice;
}

const THeadlessPrintJob& THeadlessPrinter::Job(int Index) const {
  if (Index < 0 || Index >= JobCount()) ListIndexError(Index);
  return *FJobs[static_cast<std::size_t>(Index)];
}

const THeadlessPrintJob* THeadlessPrinter::LastJob() const {
  return FJobs.empty() ? nullptr : FJobs.back().get();
}

void THeadlessPrinter::ClearJobs() {
  // While printing, StartSheet, EndDoc and Abort rely on FJobs.back() being the open job.
  if (FPrinting) throw EInvalidOperation("Printing in progress");
  FJobs.clear();
}

THeadlessPrinters::THeadlessPrinters() {
  FPrinters.push_back(std::make_unique<THeadlessPrinter>());
  FDefault = FPrinters.front().get();
}

std::vector<TPrinterDevice*> THeadlessPrinters::Printers() {
  std::vector<TPrinterDevice*> List;
  for (auto& P : FPrinters) List.push_back(P.get());
  return List;
}

THeadlessPrinter& THeadlessPrinters::AddPrinter(const std::string& Name, bool MakeDefault) {
  // Each printer has its own allocation, so FDefault and references handed out survive growth of
  // the vector.
  FPrinters.push_back(std::make_unique<THeadlessPrinter>(Name));
  if (MakeDefault) FDefault = FPrinters.back().get();
  return *FPrinters.back();
}

void THeadlessPrinters::SetHasDefault(bool Value) {
  // True picks the first printer, even if AddPrinter had made another one the default.
  FDefault = Value ? FPrinters.front().get() : nullptr;
}

THeadlessPrinters& HeadlessPrinters() {
  static THeadlessPrinters P;
  return P;
}

THeadlessPrinter& HeadlessPrinter() { return HeadlessPrinters().Default(); }

namespace {
TPrinterBackend* GPrinters = nullptr;
}

// The installed backend is not owned; setting nullptr brings the headless one back.
TPrinterBackend& PrinterBackend() { return GPrinters ? *GPrinters : HeadlessPrinters(); }
void SetPrinterBackend(TPrinterBackend* Value) { GPrinters = Value; }

}  // namespace kirva
