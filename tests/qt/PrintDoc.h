// A three-page document of metafile pages recorded against a printer, as the printing
// framework makes them: a frame, a filled block, text in a 12-point font and a small
// chequered bitmap, stretched, whose exact colours survive only lossless image encoding.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Framework/Metafile.h"
#include "Framework/Printers.h"

namespace kirva::test {

// The bitmap: 8 x 8 pixels alternating these two colours.
constexpr TColor ChequerA = 0x3366CC;
constexpr TColor ChequerB = 0xCC9933;

inline std::vector<std::unique_ptr<TMetafile>> MakeThreePages(const TMetricsDevice& Printer) {
  TBitmap Chequer(8, 8);
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) Chequer.Canvas()->SetPixels(X, Y, (X + Y) % 2 ? ChequerB : ChequerA);
  std::vector<std::unique_ptr<TMetafile>> Pages;
  const int Ppi = Printer.Caps().LogPixelsX;
  for (int Page = 1; Page <= 3; ++Page) {
    auto M = std::make_unique<TMetafile>();
    {
      TMetafileCanvas C(M.get(), &Printer);
      const int W = M->Width(), H = M->Height();
      C.Pen()->SetColor(clBlack);
      C.Pen()->SetWidth(std::max(1, Ppi / 100));
      C.Brush()->SetStyle(bsClear);
      C.Rectangle(0, 0, W, H);
      C.Brush()->SetColor(clNavy);
      C.FillRect(Rect(Ppi / 2, Ppi / 2, Ppi / 2 + Ppi * Page / 2, Ppi));
      C.Font()->SetPixelsPerInch(Ppi);
      C.Font()->SetName("DejaVu Sans");
      C.Font()->SetSize(12);
      C.Brush()->SetStyle(bsClear);
      C.TextOut(Ppi / 2, Ppi * 3 / 2, "Page " + std::to_string(Page) + " of 3");
      // Each chequer pixel becomes a square of a tenth of an inch.
      C.StretchDraw(Bounds(Ppi / 2, Ppi * 2, Ppi * 8 / 10, Ppi * 8 / 10), &Chequer);
    }
    Pages.push_back(std::move(M));
  }
  return Pages;
}

inline void PrintPages(TPrinter& P, const std::vector<std::unique_ptr<TMetafile>>& Pages) {
  P.BeginDoc();
  for (std::size_t I = 0; I < Pages.size(); ++I) {
    if (I > 0) P.NewPage();
    P.Canvas()->Draw(0, 0, Pages[I].get());
  }
  P.EndDoc();
}

}  // namespace kirva::test
