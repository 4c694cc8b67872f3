// The printers part of the backend contract: a printer device answers its capabilities,
// measures fonts at its resolution, runs print jobs sheet by sheet and gives the drawing
// device of the current sheet, whose (0, 0) is the top-left corner of the printable area,
// as on a printer's own device context.
#pragma once

#include <string>
#include <vector>

#include "Framework/BackendGraphics.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

/// One printer of the platform: its capabilities and font metrics (TMetricsDevice) at its
/// own resolution, and its print jobs. Owned by the printers backend that lists it.
class KIRVA_FRAMEWORK_API TPrinterDevice : public TMetricsDevice {
public:
  /// The printer's name as the platform lists it.
  virtual std::string Name() const = 0;

  /// Starts a job with Title and its first sheet; raises (an Exception with the
  /// platform's message) when the printer cannot be opened.
  virtual void BeginDoc(const std::string& Title) = 0;
  /// Ends the current sheet and starts the next.
  virtual void NewPage() = 0;
  /// Ends the current sheet and the job.
  virtual void EndDoc() = 0;
  /// Drops the job: nothing more of it is printed.
  virtual void Abort() = 0;
  /// The current sheet, between BeginDoc and EndDoc / Abort; it changes at NewPage.
  virtual TCanvasDevice& PageDevice() = 0;
};

/// The printers part of the backend contract: which printers there are. The devices stay
/// the backend's; callers keep only the pointers.
class KIRVA_FRAMEWORK_API TPrinterBackend {
public:
  virtual ~TPrinterBackend() = default;
  ///@{
  /// The installed printers, and the one the platform calls its default (nullptr: none).
  virtual std::vector<TPrinterDevice*> Printers() = 0;
  virtual TPrinterDevice* DefaultPrinter() = 0;
  ///@}
};

/// The printers backend in force: the headless one (one virtual printer) unless an
/// application installed another.
KIRVA_FRAMEWORK_API TPrinterBackend& PrinterBackend();
/// Installs Value (not owned; nullptr goes back to the headless backend).
KIRVA_FRAMEWORK_API void SetPrinterBackend(TPrinterBackend* Value);

}  // namespace kirva
