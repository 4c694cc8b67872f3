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

/// A print job on a QPrinter at high resolution, to a CUPS queue or a PDF file. Its
/// errors are Exception with the message of what failed; setters raise "Printing in
/// progress" during a job.
class KIRVA_QT_API TQtPrintJob {
public:
  /// A job for the system's default printer, not started.
  TQtPrintJob();
  ~TQtPrintJob();
  TQtPrintJob(const TQtPrintJob&) = delete;
  TQtPrintJob& operator=(const TQtPrintJob&) = delete;

  ///@{
  /// Where the job goes: a PDF file (non-empty OutputFile), else the named CUPS queue, else
  /// the system's default printer. Set before BeginDoc.
  void SetOutputFile(const std::string& FileName);
  const std::string& OutputFile() const { return FOutputFile; }
  void SetPrinterName(const std::string& Name);
  std::string PrinterName() const;
  ///@}
  /// The resolution of a PDF file (a queue keeps the resolution of its driver).
  void SetPdfResolution(int Dpi);
  ///@{
  /// The job's name in the queue and the document's title.
  void SetTitle(const std::string& Title) { FTitle = Title; }
  const std::string& Title() const { return FTitle; }
  ///@}

  ///@{
  /// Device capabilities in the printer's pixels, valid before and during a job: the
  /// resolution, the whole sheet, the sheet edge to the printable area, and the printable
  /// area.
  int PixelsPerInchX() const;
  int PixelsPerInchY() const;
  int PhysicalWidth() const;
  int PhysicalHeight() const;
  int PhysicalOffsetX() const;
  int PhysicalOffsetY() const;
  int PageWidth() const;   ///< the printable area
  int PageHeight() const;
  ///@}

  /// Starts the job; throws when the printer cannot be opened (a PDF file that cannot be
  /// written, a queue that does not exist).
  void BeginDoc();
  /// Starts the next page; "Printer is not printing" outside a job.
  void NewPage();
  /// Ends the job (a queue's job is handed to CUPS now); "Printer is not printing" outside
  /// a job, and an Exception when the printer or CUPS refuses the job.
  void EndDoc();
  /// Drops the job: nothing reaches the queue, and a PDF file begun is removed.
  void Abort();
  /// A queue's job is drawn into a PDF file of its own and handed to CUPS at EndDoc (so
  /// that an aborted job never reaches the queue: Qt's own CUPS path cannot take a job
  /// back once painting has begun).
  bool ToQueue() const { return FOutputFile.empty(); }
  /// Whether a job runs.
  bool Printing() const { return FPrinting; }
  /// Whether the last job was aborted.
  bool Aborted() const { return FAborted; }
  /// 1 on the first page of a job, 0 outside a job.
  int PageNumber() const { return FPageNumber; }

  /// The painter of the page being printed; nullptr outside a job.
  QPainter* Painter() const { return FPainter.get(); }
  /// The QPrinter the job is set up on (owned by the job).
  QPrinter& Printer() const { return *FPrinter; }

private:
  void Configure();
  void Close();
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPrinter> FSpool;  ///< a queue's job while it is drawn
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
