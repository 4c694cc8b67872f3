/*
 * Makes print queues and PDF files usable as the framework's printers. Each device owns one print
 * job: its capabilities and text measures come from that job's printer, and its sheet draws with
 * whatever painter the job holds at the moment. The backend makes a queue's device on the first
 * request and keeps it, so the pointers it hands out stay valid as long as the backend lives.
 * Pages are drawn between BeginDoc and EndDoc or Abort, because the job has no painter at other
 * times.
 */
#include "Qt/QtPrinters.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "Framework/SysUtils.h"

namespace kirva {

// The sheet being printed: the job's painter, as vectors.
class TQtPrinterDevice::TSheet : public TQtPainterDevice {
public:
  explicit TSheet(TQtPrinterDevice* Owner)
      : TQtPainterDevice(&Owner->FJob.Printer(), false), FOwner(Owner) {}
  TDeviceCaps Caps() const override { return FOwner->Caps(); }

protected:
  // The painter is asked from the job at each call and not stored, because it exists only while a
  // job runs and is null otherwise.
  QPainter* Painter() override { return FOwner->FJob.Painter(); }

private:
  TQtPrinterDevice* FOwner;
};

TQtPrinterDevice::TQtPrinterDevice(std::string Name, std::string QueueName, std::string PdfFile)
    : FName(std::move(Name)), FFonts(nullptr, true) {
  if (!PdfFile.empty())
    FJob.SetOutputFile(PdfFile);
  else
    FJob.SetPrinterName(QueueName);
  // The fonts start on the screen and move to the job's printer here, after the job's target is
  // set, so that text is measured for the printer.
  FFonts.SetDevice(&FJob.Printer());
  FSheet = std::make_unique<TSheet>(this);
}

// Defaulted here because the unique_ptr to TSheet needs the complete type to delete it.
TQtPrinterDevice::~TQtPrinterDevice() = default;

TDeviceCaps TQtPrinterDevice::Caps() const {
  TDeviceCaps C;
  C.LogPixelsX = FJob.PixelsPerInchX();
  C.LogPixelsY = FJob.PixelsPerInchY();
  C.HorzRes = FJob.PageWidth();
  C.VertRes = FJob.PageHeight();
  C.PhysicalWidth = FJob.PhysicalWidth();
  C.PhysicalHeight = FJob.PhysicalHeight();
  C.PhysicalOffsetX = FJob.PhysicalOffsetX();
  C.PhysicalOffsetY = FJob.PhysicalOffsetY();
  return C;
}

TTextMetrics TQtPrinterDevice::TextMetrics(const TFontData& Font) const { return FFonts.Metrics(Font); }

void TQtPrinterDevice::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                     std::vector<int>& Advances) const {
  FFonts.Advances(Font, Text, Advances);
}

void TQtPrinterDevice::RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                                   std::vector<int>& Advances) const {
  FFonts.RunAdvances(Font, Text, RightToLeft, Advances);
}

void TQtPrinterDevice::BeginDoc(const std::string& Title) {
  FJob.SetTitle(Title);
  FJob.BeginDoc();
}

void TQtPrinterDevice::NewPage() { FJob.NewPage(); }
void TQtPrinterDevice::EndDoc() { FJob.EndDoc(); }
void TQtPrinterDevice::Abort() { FJob.Abort(); }
TCanvasDevice& TQtPrinterDevice::PageDevice() { return *FSheet; }

TQtPrinterBackend::TQtPrinterBackend() = default;
TQtPrinterBackend::~TQtPrinterBackend() = default;

TQtPrinterDevice* TQtPrinterBackend::Queue(const std::string& Name) {
  auto It = FQueues.find(Name);
  // A device made earlier is returned without asking Qt again, even when the queue has since left
  // Qt's list.
  if (It != FQueues.end()) return It->second.get();
  if (!QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(Name))) return nullptr;
  auto D = std::make_unique<TQtPrinterDevice>(Name, Name, std::string());
  return FQueues.emplace(Name, std::move(D)).first->second.get();
}

std::vector<TPrinterDevice*> TQtPrinterBackend::Printers() {
  std::vector<TPrinterDevice*> R;
  for (const QString& N : QPrinterInfo::availablePrinterNames())
    if (TQtPrinterDevice* D = Queue(N.toStdString())) R.push_back(D);
  for (auto& D : FPdf) R.push_back(D.get());
  return R;
}

TPrinterDevice* TQtPrinterBackend::DefaultPrinter() {
  const QString Name = QPrinterInfo::defaultPrinterName();
  if (!Name.isEmpty())
    if (TQtPrinterDevice* D = Queue(Name.toStdString())) return D;
  const QStringList All = QPrinterInfo::availablePrinterNames();
  if (!All.isEmpty())
    if (TQtPrinterDevice* D = Queue(All.front().toStdString())) return D;
  return FPdf.empty() ? nullptr : FPdf.front().get();
}

TQtPrinterDevice* TQtPrinterBackend::AddPdfPrinter(const std::string& Name, const std::string& FileName) {
  if (FileName.empty()) throw Exception("A PDF printer needs a file name");
  for (auto& D : FPdf)
    if (D->Name() == Name) throw Exception("Printer \"" + Name + "\" exists already");
  // The queue name stays empty: with a file name given, the constructor does not look at it.
  FPdf.push_back(std::make_unique<TQtPrinterDevice>(Name, std::string(), FileName));
  return FPdf.back().get();
}

}  // namespace kirva
