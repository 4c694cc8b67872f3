// One print job on a QPrinter: to a CUPS queue or to a PDF file. It answers the device
// capabilities the printing framework asks for, in the printer's own pixels, and gives the
// painter of the current page with its origin at the printable area's top left, as a
// printer's device context has it.
#pragma once

#include <memory>
#include <string>

#include "Framework/KIRVAExport.h"

class QPainter;
class QPrinter;

namespace kirva {

class KIRVA_QT_API TQtPrintJob {
public:
  TQtPrintJob();
  ~TQtPrintJob();
  TQtPrintJob(const TQtPrintJob&) = delete;
  TQtPrintJob& operator=(const TQtPrintJob&) = delete;

  // Where the job goes: a PDF file (non-empty OutputFile), else the named CUPS queue, else
  // the system's default printer. Set before BeginDoc.
  void SetOutputFile(const std::string& FileName);
  const std::string& OutputFile() const { return FOutputFile; }
  void SetPrinterName(const std::string& Name);
  std::string PrinterName() const;
  // The resolution of a PDF file (a queue keeps the resolution of its driver).
  void SetPdfResolution(int Dpi);
  void SetTitle(const std::string& Title) { FTitle = Title; }
  const std::string& Title() const { return FTitle; }

  // Device capabilities, valid before and during a job.
  int PixelsPerInchX() const;
  int PixelsPerInchY() const;
  int PhysicalWidth() const;
  int PhysicalHeight() const;
  int PhysicalOffsetX() const;
  int PhysicalOffsetY() const;
  int PageWidth() const;   // the printable area
  int PageHeight() const;

  // Starts the job; throws when the printer cannot be opened (a PDF file that cannot be
  // written, a queue that does not exist).
  void BeginDoc();
  void NewPage();
  void EndDoc();
  // Drops the job: nothing reaches the queue, and a PDF file begun is removed.
  void Abort();
  // A queue's job is drawn into a PDF file of its own and handed to CUPS at EndDoc (so
  // that an aborted job never reaches the queue: Qt's own CUPS path cannot take a job
  // back once painting has begun).
  bool ToQueue() const { return FOutputFile.empty(); }
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }

  // The painter of the page being printed; nullptr outside a job.
  QPainter* Painter() const { return FPainter.get(); }
  QPrinter& Printer() const { return *FPrinter; }

private:
  void Configure();
  void Close();
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPrinter> FSpool;  // a queue's job while it is drawn
  std::string FSpoolFile;
  std::unique_ptr<QPainter> FPainter;
  std::string FOutputFile;
  std::string FTitle;
  int FPdfDpi = 600;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
};

}  // namespace kirva
