// The printer object on the virtual printer: jobs and their sheets, device capabilities,
// the canvas inside and outside a job, abort, errors, and choosing the current printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Printers.h"

using namespace kirva;

namespace {

// The virtual printer is shared by the whole test program, so jobs, caps and the default-printer
// switch would leak from one test to the next. The fixture puts them back on both sides; TearDown
// also runs when an ASSERT ends a test early.
class PrinterTest : public ::testing::Test {
protected:
  void SetUp() override {
    HeadlessPrinter().ClearJobs();
    HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps());
  }
  void TearDown() override {
    HeadlessPrinter().ClearJobs();
    HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps());
    HeadlessPrinters().SetHasDefault(true);
  }

  // Returns the message of the framework exception F raises, or an empty string when it raises
  // none, so a comparison with an expected message also fails when the call wrongly succeeds.
  // Exceptions not derived from Exception pass through to the test runner.
  static std::string MessageOf(const std::function<void()>& F) {
    try {
      F();
    } catch (const Exception& E) {
      return E.Message();
    }
    return "";
  }
};

}  // namespace

TEST_F(PrinterTest, EverySheetOfEveryJobIsKeptAsAMetafile) {
  TPrinter P;
  P.SetTitle("Week 12");
  P.BeginDoc();
  EXPECT_TRUE(P.Printing());
  // BeginDoc opens the first sheet itself. NewPage is called between sheets, not before the first
  // one.
  EXPECT_EQ(P.PageNumber(), 1);
  P.Canvas()->MoveTo(0, 0);
  P.Canvas()->LineTo(100, 0);
  P.NewPage();
  EXPECT_EQ(P.PageNumber(), 2);
  P.Canvas()->TextOut(10, 20, "page two");
  P.EndDoc();
  EXPECT_FALSE(P.Printing());
  // Outside a job the page number is 0, the same value an abort leaves.
  EXPECT_EQ(P.PageNumber(), 0);

  P.SetTitle("Second");
  // A job in which nothing is drawn still has one sheet, the one BeginDoc opened.
  P.BeginDoc();
  P.EndDoc();

  ASSERT_EQ(HeadlessPrinter().JobCount(), 2);
  const THeadlessPrintJob& J = HeadlessPrinter().Job(0);
  EXPECT_EQ(J.Title, "Week 12");
  EXPECT_TRUE(J.Ended);
  EXPECT_FALSE(J.Aborted);
  ASSERT_EQ(J.SheetCount(), 2);
  // Sheets are recorded in printable-area pixels at the printer's resolution.
  EXPECT_EQ(J.Sheet(0).Width(), 4761);
  EXPECT_EQ(J.Sheet(0).Height(), 6816);
  EXPECT_EQ(J.Sheet(0).PixelsPerInchX(), 600);
  ASSERT_EQ(J.Sheet(0).RecordCount(), 1);
  EXPECT_EQ(J.Sheet(0).Record(0).Kind, mrPolyline);
  ASSERT_EQ(J.Sheet(1).RecordCount(), 1);
  EXPECT_EQ(J.Sheet(1).Record(0).Text, "page two");
  EXPECT_EQ(HeadlessPrinter().LastJob()->Title, "Second");
  EXPECT_EQ(HeadlessPrinter().LastJob()->SheetCount(), 1);
  // Two sheets have indexes 0 and 1, so 2 raises.
  EXPECT_THROW(J.Sheet(2), EListError);
}

TEST_F(PrinterTest, DeviceCapabilitiesOfAnA4SheetAt600Dpi) {
  TPrinter P;
  // 210 mm at 600 dpi is 210 / 25.4 * 600 = 4960.6, rounded to 4961, and 297 mm gives 7016. The
  // printable area loses the 100-pixel offset on both sides: 4961 - 200 = 4761. HORZSIZE is that
  // area in whole millimetres, 4761 * 25.4 / 600 = 201.6, rounded to 202. An index the printer
  // does not know yields 0.
  const std::pair<int, int> Caps[] = {
      {LOGPIXELSX, 600},      {LOGPIXELSY, 600},      {PHYSICALWIDTH, 4961},
      {PHYSICALHEIGHT, 7016}, {PHYSICALOFFSETX, 100}, {PHYSICALOFFSETY, 100},
      {HORZRES, 4761},        {VERTRES, 6816},        {HORZSIZE, 202},
      {VERTSIZE, 289},        {12345, 0},
  };
  for (auto [Index, Value] : Caps) EXPECT_EQ(P.GetDeviceCaps(Index), Value) << Index;
  EXPECT_EQ(P.PageWidth(), 4761);
  EXPECT_EQ(P.PageHeight(), 6816);

  // Settable, e.g. a letter-size printer at 300 dpi.
  TDeviceCaps Letter{300, 300, 2450, 3200, 2550, 3300, 50, 50};
  // P already exists at this point. Its next queries return the new values, so it does not hold on
  // to the caps it reported earlier. The numbers are 8.5 * 300 = 2550 across, less two margins of
  // 50.
  HeadlessPrinter().SetCaps(Letter);
  EXPECT_EQ(P.GetDeviceCaps(PHYSICALWIDTH), 2550);
  EXPECT_EQ(P.PageHeight(), 3200);
  P.BeginDoc();
  // The caps are locked while a job is open, since its sheets are recorded at that size and
  // resolution.
  EXPECT_THROW(HeadlessPrinter().SetCaps(THeadlessPrinter::DefaultCaps()), EInvalidOperation);
  P.EndDoc();
  EXPECT_EQ(HeadlessPrinter().LastJob()->Sheet(0).Width(), 2450);
}

TEST_F(PrinterTest, TheCanvasMeasuresAtThePrintersResolutionAndDrawsOnlyInAJob) {
  TPrinter P;
  // The canvas can be had, and measures text, before any job exists. The same pointer then draws
  // inside the job below.
  TCanvas* C = P.Canvas();
  EXPECT_EQ(C->Font()->PixelsPerInch(), 600);
  EXPECT_EQ(C->Font()->Size(), 8);  // the default size, at the printer's resolution
  // 8 * 600 / 72 = 66.7, rounded to 67.
  EXPECT_EQ(C->Font()->Height(), -67);
  C->Font()->SetSize(9);
  EXPECT_EQ(C->Font()->Height(), -75);
  EXPECT_EQ(C->TextHeight("Ay"), 93);
  EXPECT_EQ(MessageOf([&] { C->LineTo(5, 5); }), "Printer is not currently printing");
  P.BeginDoc();
  C->FillRect(Rect(0, 0, 10, 10));
  P.EndDoc();
  // The LineTo refused before the job left nothing behind: the sheet holds just the FillRect.
  EXPECT_EQ(HeadlessPrinter().LastJob()->Sheet(0).RecordCount(), 1);
}

TEST_F(PrinterTest, AbortDropsTheJobAndAbortedStaysUntilTheNextJob) {
  TPrinter P;
  P.BeginDoc();
  P.NewPage();
  P.Abort();
  EXPECT_FALSE(P.Printing());
  // This flag belongs to the printer and outlives the job, so a page loop can still see why
  // Printing went false. BeginDoc clears it.
  EXPECT_TRUE(P.Aborted());
  EXPECT_EQ(P.PageNumber(), 0);
  // An aborted job remains in the device's list. It is told apart by its own flags, Aborted set
  // and Ended not.
  EXPECT_TRUE(HeadlessPrinter().LastJob()->Aborted);
  EXPECT_FALSE(HeadlessPrinter().LastJob()->Ended);
  // A loop that checks Aborted stops; it does not run into "not printing".
  EXPECT_EQ(MessageOf([&] { P.NewPage(); }), "Printer is not currently printing");
  P.BeginDoc();
  EXPECT_FALSE(P.Aborted());
  P.EndDoc();
}

TEST_F(PrinterTest, CallsOutOfOrderRaiseClearErrors) {
  TPrinter P;
  EXPECT_EQ(MessageOf([&] { P.NewPage(); }), "Printer is not currently printing");
  EXPECT_EQ(MessageOf([&] { P.EndDoc(); }), "Printer is not currently printing");
  EXPECT_EQ(MessageOf([&] { P.Abort(); }), "Printer is not currently printing");
  P.BeginDoc();
  EXPECT_EQ(MessageOf([&] { P.BeginDoc(); }), "Printing in progress");
  // The running job is checked before the argument matters: even a null device gets the "in
  // progress" message.
  EXPECT_EQ(MessageOf([&] { P.SetDevice(nullptr); }), "Printing in progress");
  P.EndDoc();
  // An index beyond the installed printers raises EPrinter.
  EXPECT_THROW(P.SetPrinterIndex(5), EPrinter);

  // A printer that cannot start leaves nothing half begun.
  HeadlessPrinter().FailNextBeginDoc("The printer is offline");
  EXPECT_EQ(MessageOf([&] { P.BeginDoc(); }), "The printer is offline");
  EXPECT_FALSE(P.Printing());
  P.BeginDoc();  // the failure was used up
  P.EndDoc();

  HeadlessPrinters().SetHasDefault(false);
  // Constructing a printer object without a default printer is allowed; the error comes when a job
  // is started. TearDown switches the default back on.
  TPrinter None;
  EXPECT_EQ(MessageOf([&] { None.BeginDoc(); }), "There is no default printer currently selected");
}

TEST_F(PrinterTest, TheCurrentPrinterIsTheOneTheApplicationSets) {
  TPrinter* Default = Printer();
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(&Default->Device(), &HeadlessPrinter());

  // Declared before the TPrinter that points at it, so it is destroyed after that printer.
  THeadlessPrinter Plotter("Plotter");
  TDeviceCaps Caps = THeadlessPrinter::DefaultCaps();
  Caps.LogPixelsX = Caps.LogPixelsY = 300;
  Plotter.SetCaps(Caps);
  TPrinter Mine(&Plotter);
  // SetPrinter returns the printer that was set before. Null means that none had been set,
  // although Printer() was already handing out a default one.
  EXPECT_EQ(SetPrinter(&Mine), nullptr);
  EXPECT_EQ(Printer(), &Mine);
  Printer()->SetTitle("On the plotter");
  Printer()->BeginDoc();
  Printer()->EndDoc();
  EXPECT_EQ(Plotter.LastJob()->Title, "On the plotter");
  EXPECT_EQ(HeadlessPrinter().JobCount(), 0);
  // Setting null brings the default printer back. This has to happen before Mine goes out of
  // scope, so that Printer() is not left pointing at a local object.
  EXPECT_EQ(SetPrinter(nullptr), &Mine);
  EXPECT_EQ(Printer(), Default);

  // Choosing among the installed printers by index.
  auto& Added = HeadlessPrinters().AddPrinter("Second tray");
  TPrinter P;
  EXPECT_EQ(P.PrinterIndex(), 0);
  const auto Names = P.Printers();
  const auto It = std::find(Names.begin(), Names.end(), "Second tray");
  // The iterator is turned into an index next, which would be meaningless if the name had not been
  // found.
  ASSERT_NE(It, Names.end());
  P.SetPrinterIndex(static_cast<int>(It - Names.begin()));
  EXPECT_EQ(&P.Device(), &Added);
}
