/*
 * Runs one print job at a time through Qt. With an output file set, the painter draws straight
 * into FPrinter as a PDF. Without one, a second QPrinter, FSpool, draws a temporary PDF that
 * EndDoc hands to CUPS. The order is settings, BeginDoc, any NewPage calls, then EndDoc or Abort;
 * FPrinting guards it, and the settings that reconfigure the printer throw while it is true.
 */
#include "Qt/QtPrintJob.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <dlfcn.h>

#include <QDir>
#include <QTemporaryFile>

#include "Framework/SysUtils.h"

namespace kirva {

namespace {

// The few functions of the CUPS library a finished job needs; the library is the one Qt's
// print support has loaded already (it is not linked here: no development package).
struct TCups {
  using TPrintFile = int (*)(const char* Name, const char* FileName, const char* Title,
                             int NumOptions, void* Options);
  using TLastError = const char* (*)();
  TPrintFile PrintFile = nullptr;
  TLastError LastError = nullptr;
  static const TCups& Get() {
    // The static is initialised once, so the library is looked up a single time. Its handle is
    // never closed, which keeps the two function pointers usable; both stay null when the library
    // cannot be loaded.
    static const TCups C = [] {
      TCups R;
      void* Lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL);
      if (!Lib) return R;
      R.PrintFile = reinterpret_cast<TPrintFile>(dlsym(Lib, "cupsPrintFile"));
      R.LastError = reinterpret_cast<TLastError>(dlsym(Lib, "cupsLastErrorString"));
      return R;
    }();
    return C;
  }
};

}  // namespace

TQtPrintJob::TQtPrintJob() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  FPrinter->setFullPage(false);
}

TQtPrintJob::~TQtPrintJob() {
  // An unfinished job is dropped, not sent. Abort also ends the painter while the QPrinter it
  // draws on still exists.
  if (FPrinting) Abort();
  Close();
}

void TQtPrintJob::SetOutputFile(const std::string& FileName) {
  if (FPrinting) throw Exception("Printing in progress");
  FOutputFile = FileName;
  Configure();
}

void TQtPrintJob::SetPrinterName(const std::string& Name) {
  if (FPrinting) throw Exception("Printing in progress");
  FPrinter->setPrinterName(QString::fromStdString(Name));
  // QPrinter turns to its native format when given a valid printer name, so Configure has to put
  // PDF output back if a file is set.
  Configure();
}

std::string TQtPrintJob::PrinterName() const { return FPrinter->printerName().toStdString(); }

void TQtPrintJob::SetPdfResolution(int Dpi) {
  if (FPrinting) throw Exception("Printing in progress");
  // Zero or a negative value means 600. The number reaches the printer only while an output file
  // is set; otherwise it is kept until one is named.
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
// Distance from the paper's left edge to the printable area, in pixels: a quarter-inch margin at
// 600 dpi gives 150.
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
  if (ToQueue() && !FPrinter->isValid()) throw Exception("Printer selected is not valid");
  FPrinter->setDocName(QString::fromStdString(FTitle));
  QPrinter* Target = FPrinter.get();
  if (ToQueue()) {
    // Tested before the spool file is made, so a missing library fails the job before anything is
    // drawn.
    if (!TCups::Get().PrintFile) throw Exception("Printer cannot start the job: CUPS is not available");
    QTemporaryFile Spool(QDir::tempPath() + "/kirva-job-XXXXXX.pdf");
    // Spool lives only in this block and merely reserves a unique name. With auto-removal on, its
    // destructor would delete the file; Close removes it instead.
    Spool.setAutoRemove(false);
    if (!Spool.open()) throw Exception("Printer cannot start the job: " + PrinterName());
    FSpoolFile = Spool.fileName().toStdString();
    Spool.close();
    // The queue's paper, printable area and resolution, drawn into the spool file.
    FSpool = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FSpool->setOutputFormat(QPrinter::PdfFormat);
    FSpool->setOutputFileName(QString::fromStdString(FSpoolFile));
    // The size and resolution methods read FPrinter even during a queue's job, so FSpool must
    // match it or layouts computed from them would not fit the page.
    FSpool->setResolution(FPrinter->resolution());
    FSpool->setPageLayout(FPrinter->pageLayout());
    FSpool->setFullPage(false);
    FSpool->setDocName(QString::fromStdString(FTitle));
    Target = FSpool.get();
  }
  FPainter = std::make_unique<QPainter>();
  if (!FPainter->begin(Target)) {
    // The painter goes before Close destroys the spool printer. FPrinting is still false here, so
    // BeginDoc can be tried again.
    FPainter.reset();
    Close();
    throw Exception("Printer cannot start the job: " + (ToQueue() ? PrinterName() : FOutputFile));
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
  QPrinter* Target = FSpool ? FSpool.get() : FPrinter.get();
  if (!Target->newPage()) throw Exception("Printer cannot start a new page");
  ++FPageNumber;
}

// Does nothing when no spool file exists, so it can follow every kind of job. Callers release the
// painter first, because FSpool is destroyed here.
void TQtPrintJob::Close() {
  if (!FSpoolFile.empty()) QFile::remove(QString::fromStdString(FSpoolFile));
  FSpoolFile.clear();
  FSpool.reset();
}

void TQtPrintJob::EndDoc() {
  if (!FPrinting) throw Exception("Printer is not printing");
  // Ending the painter completes the PDF, so it must come before the file is passed to CUPS. The
  // state is reset next, so the job counts as over even if this method throws.
  bool Ok = FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FPageNumber = 0;
  std::string Error;
  if (Ok && ToQueue()) {
    const TCups& Cups = TCups::Get();
    const std::string Queue = PrinterName();
    const int Id = Cups.PrintFile(Queue.c_str(), FSpoolFile.c_str(), FTitle.c_str(), 0, nullptr);
    // cupsPrintFile returns the new job's number, or 0 on failure. The error text is copied before
    // Close runs.
    if (Id <= 0) {
      Ok = false;
      Error = Cups.LastError ? Cups.LastError() : "";
    }
  }
  Close();
  if (!Ok) throw Exception("Printer could not finish the job" + (Error.empty() ? "" : ": " + Error));
}

void TQtPrintJob::Abort() {
  if (!FPrinting) return;
  if (FPainter->isActive()) FPainter->end();
  FPainter.reset();
  FPrinting = false;
  FAborted = true;
  FPageNumber = 0;
  Close();  // a queue's spool file is dropped unsent
  if (!FOutputFile.empty()) QFile::remove(QString::fromStdString(FOutputFile));
}

}  // namespace kirva
