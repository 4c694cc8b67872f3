// The headless printer: a virtual printer that keeps every sheet of every job.
//
// Implements: settable device capabilities (default: A4 at 600 dpi, 4961 x 7016 pixels
// physical, an unprintable border of 100 pixels on every side, so the printable area is
// 4761 x 6816), the headless font metrics at the printer's resolution, jobs with their
// title, sheets recorded as metafiles in printable-area pixels (the sheet's resolution is
// the printer's), end and abort, and a settable failure of the next BeginDoc.
// Does not: rasterise sheets (replay a sheet onto a bitmap for pixels), spool, or print
// copies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Framework/BackendPrinters.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Metafile.h"

namespace kirva {

/// One print job the virtual printer kept.
struct KIRVA_FRAMEWORK_API THeadlessPrintJob {
  std::string Title;  ///< as given to BeginDoc
  std::vector<std::unique_ptr<TMetafile>> Sheets;  ///< every sheet, in printing order
  bool Ended = false;    ///< EndDoc was called
  bool Aborted = false;  ///< Abort was called
  /// The number of sheets.
  int SheetCount() const { return static_cast<int>(Sheets.size()); }
  const TMetafile& Sheet(int Index) const;  ///< EListError outside 0..Count-1
};

/// A virtual printer that keeps every job and sheet it prints (see the file's checklist).
class KIRVA_FRAMEWORK_API THeadlessPrinter : public TPrinterDevice {
public:
  /// A printer named Name with DefaultCaps and no job.
  explicit THeadlessPrinter(std::string Name = "KIRVA Virtual Printer");
  ~THeadlessPrinter() override;

  /// A4 at 600 dpi with a 100-pixel unprintable border.
  static TDeviceCaps DefaultCaps();

  std::string Name() const override { return FName; }
  TDeviceCaps Caps() const override { return FCaps; }
  /// Refused (EInvalidOperation "Printing in progress") during a job.
  void SetCaps(const TDeviceCaps& Value);
  TTextMetrics TextMetrics(const TFontData& Font) const override;
  void GlyphAdvances(const TFontData& Font, std::string_view Text,
                     std::vector<int>& Advances) const override;

  void BeginDoc(const std::string& Title) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  TCanvasDevice& PageDevice() override;

  /// Whether a job runs (between BeginDoc and EndDoc or Abort).
  bool Printing() const { return FPrinting; }
  /// The number of jobs kept, the running one included.
  int JobCount() const { return static_cast<int>(FJobs.size()); }
  const THeadlessPrintJob& Job(int Index) const;  ///< EListError outside 0..Count-1
  /// The latest job, or nullptr before the first.
  const THeadlessPrintJob* LastJob() const;
  void ClearJobs();  ///< refused during a job
  /// The next BeginDoc raises Exception(Message) and starts nothing (a printer that is
  /// offline); the setting is used up by that call.
  void FailNextBeginDoc(const std::string& Message) { FFailMessage = Message; }

private:
  void StartSheet();
  std::string FName;
  TDeviceCaps FCaps;
  std::vector<std::unique_ptr<THeadlessPrintJob>> FJobs;
  std::unique_ptr<TMetafileDevice> FSheetDevice;
  bool FPrinting = false;
  std::string FFailMessage;
};

/// The headless printers backend: one virtual printer, the default, and any added.
class KIRVA_FRAMEWORK_API THeadlessPrinters : public TPrinterBackend {
public:
  THeadlessPrinters();
  std::vector<TPrinterDevice*> Printers() override;
  TPrinterDevice* DefaultPrinter() override { return FDefault; }

  /// The printer the backend starts with (the first), whichever is the default now.
  THeadlessPrinter& Default() { return *FPrinters.front(); }
  /// Adds a printer (owned here); the first one stays the default unless MakeDefault.
  THeadlessPrinter& AddPrinter(const std::string& Name, bool MakeDefault = false);
  /// No default printer at all (tests of the missing-printer error); true restores it.
  void SetHasDefault(bool Value);

private:
  std::vector<std::unique_ptr<THeadlessPrinter>> FPrinters;
  TPrinterDevice* FDefault = nullptr;
};

/// The process's headless printers backend (in force unless another was installed).
KIRVA_FRAMEWORK_API THeadlessPrinters& HeadlessPrinters();
/// The default virtual printer.
KIRVA_FRAMEWORK_API THeadlessPrinter& HeadlessPrinter();

}  // namespace kirva
