// Test support for the printer component: the headless virtual printer put in force for one
// test, and what it printed.
#pragma once

#include <string>
#include <vector>

#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"

namespace kirva {

// Puts a printer on the headless virtual printer in force for one test, with the given
// capabilities, and gives everything back afterwards.
class TTestPrinterCaps {
public:
  TTestPrinterCaps() : FPrinter(&HeadlessPrinter()) {
    HeadlessPrinter().ClearJobs();
    FPrevious = SetPrinter(&FPrinter);
  }
  ~TTestPrinterCaps() {
    SetPrinter(FPrevious);
    HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps());
    HeadlessPrinter().ClearJobs();
  }
  TTestPrinterCaps(const TTestPrinterCaps&) = delete;
  TTestPrinterCaps& operator=(const TTestPrinterCaps&) = delete;

  void Use(const TDeviceCaps& Caps) { HeadlessPrinter().SetCaps(Caps); }
  bool Printing() const { return FPrinter.Printing() || HeadlessPrinter().Printing(); }
  const THeadlessPrintJob* LastJob() const { return HeadlessPrinter().LastJob(); }
  // Sheets of the latest job (0 before any job).
  int SheetsPrinted() const { return LastJob() ? LastJob()->SheetCount() : 0; }
  std::string LastJobTitle() const { return LastJob() ? LastJob()->Title : ""; }
  bool LastJobEnded() const { return LastJob() && LastJob()->Ended; }
  std::vector<std::string> SheetTexts(int Index) const {
    std::vector<std::string> Texts;
    for (const auto& R : LastJob()->Sheet(Index).Records())
      if (R.Kind == mrText) Texts.push_back(R.Text);
    return Texts;
  }

private:
  TPrinter FPrinter;
  TPrinter* FPrevious = nullptr;
};

}  // namespace kirva
