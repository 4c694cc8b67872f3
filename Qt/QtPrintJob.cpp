#include "Qt/QtPrintJob.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "Framework/SysUtils.h"

namespace kirva {

TQtPrintJob::TQtPrintJob() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  FPrinter->setFullPage(false);
}

TQtPrintJob::~TQtPrintJob() {
  if (FPrinting) Abort();
}

void TQtPrintJob::SetOutputFile(const std::string& FileName) {
  if (FPrinting) throw Exception("Printing in progress");
  FOutputFile = FileName;
  Configure();
}

void TQtPrintJob::SetPrinterName(const std::string& Name) {
  if (FPrinting) throw Exception("Printing in progress");
  FPrinter->setPrinterName(QString::fromStdString(Name));
  Configure();
}

std::string TQtPrintJob::PrinterName() const { return FPrinter->printerName().toStdString(); }

void TQtPrintJob::SetPdfResolution(int Dpi) {
  if (FPrinting) throw Exception("Printing in progress");
  FPdfDpi = Dpi > 0 ? Dpi : 600;
  Configure();
}

void TQtPrintJob::Configure() {
  if (!FOutputFile.empty()) {
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPrinter->setOutputFileName(QString::fromStdString(FOutputFile));
    FPrinter->setResolution(FPdfDpi);
  } else {
    FPrinter->setOutputFileName(QString());
    FPrinter->setOutputFormat(QPrinter::NativeFormat);
  }
}

int TQtPrintJob::PixelsPerInchX() const { return FPrinter->resolution(); }
int TQtPrintJob::PixelsPerInchY() const { return FPrinter->resolution(); }

int TQtPrintJob::PhysicalWidth() const {
  return qRound(FPrinter->paperRect(QPrinter::DevicePixel).width());
}
int TQtPrintJob::PhysicalHeight() const {
  return qRound(FPrinter->paperRect(QPrinter::DevicePixel).height());
}
int TQtPrintJob::PhysicalOffsetX() const {
  return qRound(FPrinter->pageRect(QPrinter::DevicePixel).left() -
                FPrinter->paperRect(QPrinter::DevicePixel).left());
}
int TQtPrintJob::PhysicalOffsetY() const {
  return qRound(FPrinter->pageRect(QPrinter::DevicePixel).top() -
                FPrinter->paperRect(QPrinter::DevicePixel).top());
}
int TQtPrintJob::PageWidth() const { return qRound(FPrinter->pageRect(QPrinter::DevicePixel).width()); }
int TQtPrintJob::PageHeight() const {
  return qRound(FPrinter->pageRect(QPrinter::DevicePixel).height());
}

void TQtPrintJob::BeginDoc() {
  if (FPrinting) throw Exception("Printing in progress");
  if (FOutputFile.empty() && !FPrinter->isValid())
    throw Exception("Printer selected is not valid");
  FPrinter->setDocName(QString::fromStdString(FTitle));
  FPainter = std::make_unique<QPainter>();
  if (!FPainter->begin(FPrinter.get())) {
    FPainter.reset();
    throw Exception("Printer cannot start the job: " +
                    (FOutputFile.empty() ? PrinterName() : FOutputFile));
  }
  // Pages are pixel pictures: no smoothing, and bitmaps kept exact instead of Qt's default
  // JPEG encoding in PDF output.
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
  FPainter->setRenderHint(QPainter::LosslessImageRendering, true);
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

void TQtPrintJob::NewPage() {
  if (!FPrinting) throw Exception("Printer is not printing");
  if (!FPrinter->newPage()) throw Exception("Printer cannot start a new page");
  ++FPageNumber;
}

void TQtPrintJob::EndDoc() {
  if (!FPrinting) throw Exception("Printer is not printing");
  const bool Ok = FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FPageNumber = 0;
  if (!Ok) throw Exception("Printer could not finish the job");
}

void TQtPrintJob::Abort() {
  if (!FPrinting) return;
  FPrinter->abort();
  if (FPainter->isActive()) FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FAborted = true;
  FPageNumber = 0;
  if (!FOutputFile.empty()) QFile::remove(QString::fromStdString(FOutputFile));
}

}  // namespace kirva
