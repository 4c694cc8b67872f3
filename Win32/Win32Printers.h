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

class TWin32Printer : public TPrinterDevice {
public:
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

  // Where the next jobs go instead of the printer's port ("": the port): a file, as the
  // spooler's own print-to-file writes it.
  void SetOutputFile(const std::string& FileName) { FOutputFile = FileName; }
  const std::string& OutputFile() const { return FOutputFile; }
  // Prints saved .emf pages as one job, one sheet each, every page played with
  // PlayEnhMetaFile at its recorded physical size from the printable area's top-left.
  // Raises when the printer cannot be opened or a file cannot be read.
  void PrintEmfFiles(const std::string& Title, const std::vector<std::string>& Files);

  HDC DC() const;

private:
  std::string FName;
  std::string FOutputFile;
  mutable HDC FDC = nullptr;
  bool FPrinting = false;
  TGdiDCDevice FDevice;
};

class TWin32PrinterBackend : public TPrinterBackend {
public:
  std::vector<TPrinterDevice*> Printers() override;
  TPrinterDevice* DefaultPrinter() override;
  // The printer of that name, listed or not (nullptr: none of that name can be opened).
  TWin32Printer* PrinterByName(const std::string& Name);

private:
  std::vector<std::unique_ptr<TWin32Printer>> FPrinters;
};

// The text of the thread's last error, for the messages of failed platform calls.
std::string LastErrorText();

}  // namespace kirva
