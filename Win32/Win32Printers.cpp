/*
 * Prints on named printers: opens a printer's DC when first needed, runs the job on it page by
 * page and plays whole metafiles onto pages. BeginDoc starts the job and its first page; NewPage,
 * EndDoc and Abort act only while FPrinting is set, and failures are thrown with the system's
 * text. Canvas drawing and measuring go through FDevice, which is handed the DC before use. The
 * backend keeps one printer object per name and gives out pointers to it.
 */
#include "Win32/Win32Printers.h"

#include <winspool.h>

namespace kirva {

std::string LastErrorText() {
  const DWORD Code = GetLastError();
  wchar_t* Text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, Code, 0, reinterpret_cast<LPWSTR>(&Text), 0, nullptr);
  std::string R = Text ? Utf8FromWide(Text) : "";
  if (Text) LocalFree(Text);
  while (!R.empty() && (R.back() == '\n' || R.back() == '\r' || R.back() == ' ')) R.pop_back();
  if (R.empty()) R = "System error " + std::to_string(Code);
  return R;
}

TWin32Printer::TWin32Printer(std::string Name) : FName(std::move(Name)) {}

TWin32Printer::~TWin32Printer() {
  if (FPrinting) AbortDoc(FDC);
  if (FDC) DeleteDC(FDC);
}

HDC TWin32Printer::DC() const {
  // Created at the first use and kept for the printer's life; a failure leaves FDC null, so the
  // next call tries again.
  if (!FDC) FDC = CreateDCW(L"WINSPOOL", WideFromUtf8(FName).c_str(), nullptr, nullptr);
  return FDC;
}

TDeviceCaps TWin32Printer::Caps() const {
  HDC D = DC();
  if (!D) return TDeviceCaps{};
  return DeviceCapsOf(D);
}

TTextMetrics TWin32Printer::TextMetrics(const TFontData& Font) const {
  const_cast<TGdiDCDevice&>(FDevice).SetDC(DC());
  return FDevice.TextMetrics(Font);
}

void TWin32Printer::GlyphAdvances(const TFontData& Font, std::string_view Text,
                                  std::vector<int>& Advances) const {
  const_cast<TGdiDCDevice&>(FDevice).SetDC(DC());
  FDevice.GlyphAdvances(Font, Text, Advances);
}

void TWin32Printer::RunAdvances(const TFontData& Font, std::string_view Text, bool RightToLeft,
                                std::vector<int>& Advances) const {
  const_cast<TGdiDCDevice&>(FDevice).SetDC(DC());
  FDevice.RunAdvances(Font, Text, RightToLeft, Advances);
}

void TWin32Printer::BeginDoc(const std::string& Title) {
  HDC D = DC();
  if (!D) throw Exception("Printer \"" + FName + "\" cannot be opened: " + LastErrorText());
  const std::wstring WTitle = WideFromUtf8(Title);
  const std::wstring WOut = WideFromUtf8(FOutputFile);
  DOCINFOW Info{};
  Info.cbSize = sizeof Info;
  Info.lpszDocName = WTitle.c_str();
  // Info only points at WTitle and WOut, so both must live until StartDocW returns. A null output
  // sends the job to the printer's own port.
  Info.lpszOutput = FOutputFile.empty() ? nullptr : WOut.c_str();
  if (StartDocW(D, &Info) <= 0) throw Exception("Printing failed: " + LastErrorText());
  FPrinting = true;
  if (StartPage(D) <= 0) {
    AbortDoc(D);
    FPrinting = false;
    throw Exception("Printing failed: " + LastErrorText());
  }
  FDevice.SetDC(D);
}

void TWin32Printer::NewPage() {
  if (!FPrinting) return;
  // FPrinting stays set on failure, so Abort or the destructor still ends the job.
  if (EndPage(FDC) <= 0 || StartPage(FDC) <= 0) throw Exception("Printing failed: " + LastErrorText());
}

void TWin32Printer::EndDoc() {
  if (!FPrinting) return;
  // Cleared first, so that an Abort after a failure here does nothing. The document is closed even
  // when its last page failed, and only then is the error thrown.
  FPrinting = false;
  const bool Ok = EndPage(FDC) > 0;
  if (::EndDoc(FDC) <= 0 || !Ok) throw Exception("Printing failed: " + LastErrorText());
}

void TWin32Printer::Abort() {
  if (!FPrinting) return;
  FPrinting = false;
  AbortDoc(FDC);
}

TCanvasDevice& TWin32Printer::PageDevice() {
  FDevice.SetDC(DC());
  return FDevice;
}

void TWin32Printer::PrintEmfFiles(const std::string& Title, const std::vector<std::string>& Files) {
  // Every file is read before the job starts: a missing page prints nothing at all.
  std::vector<HENHMETAFILE> Pages;
  auto Free = [&] {
    for (HENHMETAFILE M : Pages) DeleteEnhMetaFile(M);
  };
  for (const std::string& F : Files) {
    HENHMETAFILE M = GetEnhMetaFileW(WideFromUtf8(F).c_str());
    if (!M) {
      Free();
      throw Exception("Cannot open file \"" + F + "\"");
    }
    Pages.push_back(M);
  }
  try {
    BeginDoc(Title);
    const TDeviceCaps C = Caps();
    for (std::size_t I = 0; I < Pages.size(); ++I) {
      // BeginDoc has already opened the first page.
      if (I > 0) NewPage();
      ENHMETAHEADER H{};
      GetEnhMetaFileHeader(Pages[I], sizeof H, &H);
      // The frame is in hundredths of a millimetre: the page's size on paper, here in the
      // printer's pixels, from the printable area's top-left where the page was recorded.
      const RECTL Frame = H.rclFrame;
      // An inch is 2540 hundredths of a millimetre: a frame edge at 21000 with 600 pixels per inch
      // lands at pixel 4961, rounded by MulDiv.
      RECT To{MulDiv(Frame.left, C.LogPixelsX, 2540), MulDiv(Frame.top, C.LogPixelsY, 2540),
              MulDiv(Frame.right, C.LogPixelsX, 2540), MulDiv(Frame.bottom, C.LogPixelsY, 2540)};
      if (!PlayEnhMetaFile(FDC, Pages[I], &To)) throw Exception("Printing failed: " + LastErrorText());
    }
    EndDoc();
  } catch (...) {
    // Does nothing when EndDoc was what failed, as it has cleared FPrinting by then.
    Abort();
    Free();
    throw;
  }
  Free();
}

std::vector<TPrinterDevice*> TWin32PrinterBackend::Printers() {
  DWORD Need = 0, Count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &Need, &Count);
  // The first call only asks for the size. The extra byte keeps the buffer from being empty, and
  // the names in Info point into it.
  std::vector<BYTE> Buf(Need + 1);
  std::vector<TPrinterDevice*> R;
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, Buf.data(), Need, &Need, &Count))
    return R;
  const auto* Info = reinterpret_cast<const PRINTER_INFO_4W*>(Buf.data());
  for (DWORD I = 0; I < Count; ++I)
    if (TWin32Printer* P = PrinterByName(Utf8FromWide(Info[I].pPrinterName))) R.push_back(P);
  return R;
}

TPrinterDevice* TWin32PrinterBackend::DefaultPrinter() {
  wchar_t Name[512];
  DWORD Len = 512;
  if (!GetDefaultPrinterW(Name, &Len)) return nullptr;
  return PrinterByName(Utf8FromWide(Name));
}

TWin32Printer* TWin32PrinterBackend::PrinterByName(const std::string& Name) {
  for (auto& P : FPrinters)
    if (P->Name() == Name) return P.get();
  // The objects live on the heap, so pointers given out stay valid as the list grows.
  FPrinters.push_back(std::make_unique<TWin32Printer>(Name));
  return FPrinters.back().get();
}

}  // namespace kirva
