// The printers half of the Qt backend: every CUPS queue Qt lists is a printer device, and
// an application may add printers that write PDF files. A job's sheets are QPainter pages
// of a QPrinter, drawn as vectors at the printer's resolution.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Framework/BackendPrinters.h"
#include "Framework/KIRVAExport.h"
#include "Qt/QtGraphics.h"
#include "Qt/QtPrintJob.h"

namespace kirva {

/// A printer of the Qt backend: a CUPS queue or a PDF file, printing through TQtPrintJob.
class KIRVA_QT_API TQtPrinterDevice : public TPrinterDevice {
public:
  /// A CUPS queue (QueueName), or a PDF file when PdfFile is not empty.
  TQtPrinterDevice(std::string Name, std::string QueueName, std::string PdfFile);
  ~TQtPrinterDevice() override;

  std::string Name() const override { return FName; }
  TDeviceCaps Caps() const override;
  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;
  void RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                   std::vector<int>& Advances) const override;
  void BeginDoc(const std::string& Title) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  TCanvasDevice& PageDevice() override;

  /// The device's print job, through which the next job is set up.
  TQtPrintJob& Job() { return FJob; }
  ///@{
  /// The PDF file the printer writes (empty: it prints to its queue); not during a job.
  const std::string& PdfFile() const { return FJob.OutputFile(); }
  void SetPdfFile(const std::string& FileName) { FJob.SetOutputFile(FileName); }
  ///@}

private:
  class TSheet;
  std::string FName;
  TQtPrintJob FJob;
  std::unique_ptr<TSheet> FSheet;
  mutable TQtFonts FFonts;
};

/// The printers backend of Qt: the CUPS queues Qt lists and the PDF printers added; owns
/// every device it hands out. Installed by InstallQtBackend.
class KIRVA_QT_API TQtPrinterBackend : public TPrinterBackend {
public:
  /// No PDF printer yet; the queues are looked up when asked for.
  TQtPrinterBackend();
  ~TQtPrinterBackend() override;

  /// The CUPS queues (as Qt lists them now) followed by the PDF printers added.
  std::vector<TPrinterDevice*> Printers() override;
  /// The system's default queue, else the first queue Qt lists, else the first PDF printer
  /// added; nullptr when there is none.
  TPrinterDevice* DefaultPrinter() override;

  /// A printer writing each job to FileName (replaced by every job). Name must be new.
  TQtPrinterDevice* AddPdfPrinter(const std::string& Name, const std::string& FileName);
  /// The queue's device (made on first use), or nullptr when Qt lists no such queue.
  TQtPrinterDevice* Queue(const std::string& Name);

private:
  std::map<std::string, std::unique_ptr<TQtPrinterDevice>> FQueues;
  std::vector<std::unique_ptr<TQtPrinterDevice>> FPdf;
};

}  // namespace kirva
