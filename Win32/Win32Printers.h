// The printers half of the Win32 backend: the printers the spooler lists, each a printer DC
// (CreateDCW on "WINSPOOL") whose jobs go through StartDocW / StartPage / EndPage / EndDoc,
// and saved enhanced-metafile pages printed with PlayEnhMetaFile.
#pragma once

#include "Win32/Win32Api.h"
#include "Win32/Win32Graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace kirva {

/// One printer of the spooler, printing through its printer DC.
class KIRVA_WIN32_API TWin32Printer : public TPrinterDevice {
public:
  /// The printer named Name; its DC is made when first needed.
  explicit TWin32Printer(std::string Name);
  ~TWin32Printer() override;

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

  /// The settings the next jobs print with (paper, orientation, resolution … as the print
  /// dialog or the driver's properties leave them in a DEVMODE); nullptr: the printer's
  /// defaults. The printer DC is made again with them. Not while a job runs.
  void SetDevMode(const DEVMODEW* Mode);
  ///@{
  /// Where the next jobs go instead of the printer's port ("": the port): a file, as the
  /// spooler's own print-to-file writes it.
  void SetOutputFile(const std::string& FileName) { FOutputFile = FileName; }
  const std::string& OutputFile() const { return FOutputFile; }
  ///@}
  /// Prints saved .emf pages as one job, one sheet each, every page played with
  /// PlayEnhMetaFile at its recorded physical size from the printable area's top-left.
  /// Raises when the printer cannot be opened or a file cannot be read.
  void PrintEmfFiles(const std::string& Title, const std::vector<std::string>& Files);

  /// The printer DC, made on first use with the DEVMODE set (nullptr when the printer
  /// cannot be opened); owned by the printer.
  HDC DC() const;

private:
  std::string FName;
  std::string FOutputFile;
  std::vector<BYTE> FDevMode;  ///< a DEVMODEW with its driver's private part, or empty
  mutable HDC FDC = nullptr;
  bool FPrinting = false;
  TGdiDCDevice FDevice;
};

/// The printers backend of Win32: the spooler's printers, each device made once and owned
/// here. Installed by InstallWin32Backend.
class KIRVA_WIN32_API TWin32PrinterBackend : public TPrinterBackend {
public:
  std::vector<TPrinterDevice*> Printers() override;
  TPrinterDevice* DefaultPrinter() override;
  /// The printer of that name, listed or not (nullptr: none of that name can be opened).
  TWin32Printer* PrinterByName(const std::string& Name);

private:
  std::vector<std::unique_ptr<TWin32Printer>> FPrinters;
};

/// The text of the thread's last error, for the messages of failed platform calls.
KIRVA_WIN32_API std::string LastErrorText();

}  // namespace kirva
