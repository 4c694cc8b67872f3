// The printer object: the print job of the current printer (title, sheets, abort), its
// canvas and its device capabilities. The application chooses the current printer; the
// printing framework prints on whatever is current.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Framework/BackendPrinters.h"
#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

///@{
/// GetDeviceCaps indexes, with the platform's values.
constexpr int HORZSIZE = 4;          ///< millimetres of the printable width
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;           ///< printable width in pixels
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;       ///< pixels per inch across
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;   ///< the whole sheet in pixels
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112; ///< sheet edge to the printable area
constexpr int PHYSICALOFFSETY = 113;
///@}

/// A printer could not do what was asked; the message says why.
class KIRVA_FRAMEWORK_API EPrinter : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// A print job on one printer device: title, sheets, abort, the canvas of the current
/// sheet and the device's capabilities. The printer errors are EPrinter.
class KIRVA_FRAMEWORK_API TPrinter : public TObject {
public:
  /// Device is not owned; nullptr takes the platform's default printer when first needed.
  explicit TPrinter(TPrinterDevice* Device = nullptr);
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  ///@{
  /// The device; EPrinter "There is no default printer currently selected" when none is
  /// installed. SetDevice raises "Printing in progress" during a job.
  TPrinterDevice& Device();
  void SetDevice(TPrinterDevice* Value);
  ///@}
  ///@{
  /// The installed printers' names and the index of this printer's device among them (-1
  /// when it is not one of them).
  /// Setting the index chooses that printer's device (as SetDevice).
  std::vector<std::string> Printers() const;
  int PrinterIndex();
  void SetPrinterIndex(int Value);  ///< EPrinter "Printer selected is not valid" outside
  ///@}

  ///@{
  /// The name of the next job (empty by default).
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  ///@}

  /// Starts a job named Title on its first sheet ("Printing in progress" during a job).
  void BeginDoc();
  /// The next sheet; "Printer is not currently printing" outside a job.
  void NewPage();
  /// Ends the job; "Printer is not currently printing" outside a job.
  void EndDoc();
  /// Drops the job and ends it; Aborted stays true until the next BeginDoc. "Printer is
  /// not currently printing" outside a job.
  void Abort();
  /// Whether a job runs (BeginDoc until EndDoc or Abort).
  bool Printing() const { return FPrinting; }
  /// Whether the last job was aborted; false again at the next BeginDoc.
  bool Aborted() const { return FAborted; }
  /// 1 on the first sheet of a job, 0 outside a job.
  int PageNumber() const { return FPageNumber; }

  /// Draws on the current sheet during a job; outside one it measures at the printer's
  /// resolution and drawing raises "Printer is not currently printing". Its font has the
  /// printer's LOGPIXELSY as pixels per inch (a font moved there keeps its point size).
  TCanvas* Canvas();
  ///@{
  /// The printable area's size in the printer's pixels (HORZRES, VERTRES).
  int PageWidth() { return GetDeviceCaps(HORZRES); }
  int PageHeight() { return GetDeviceCaps(VERTRES); }
  ///@}
  /// The capability of the device by index; 0 for an index it does not know.
  int GetDeviceCaps(int Index);
  /// All the device's capabilities at once.
  TDeviceCaps Caps() { return Device().Caps(); }

private:
  class TIdleDevice;
  void CheckPrinting(bool Value) const;
  void BindCanvas();

  TPrinterDevice* FDevice = nullptr;
  std::string FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TIdleDevice> FIdle;
};

/// The current printer: the one the application set, else a printer on the platform's
/// default device, made on first use and owned by the framework.
KIRVA_FRAMEWORK_API TPrinter* Printer();
/// Makes NewPrinter current (not owned; nullptr goes back to the framework's own) and
/// returns the printer the application had set before (nullptr when none).
KIRVA_FRAMEWORK_API TPrinter* SetPrinter(TPrinter* NewPrinter);

}  // namespace kirva
