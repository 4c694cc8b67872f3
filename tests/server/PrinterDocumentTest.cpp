// The printer document: its states, failures, page making and assembly, progress, abort,
// printing on the headless virtual printer, and saving pages as .emf files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Graphics.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Metafile.h"
#include "KRVAServer/KRVAPrinter.h"
#include "Framework/Controls.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Printers.h"
#include "PrinterTestUtil.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

// Drives a universal printer through the life of a document and checks states, messages, recorded
// page contents, print jobs and saved files. Fixture setup loads simulated printer capabilities,
// 600 dpi with an unprintable band of 100 pixels on each side, and pins the clock, so layout and
// times are exact numbers. Pages are recorded by NewPage, which runs the body handler; FinishDoc
// then adds headers and footers, and only after that can pages be read, printed or saved. Handlers
// capture local variables of the test, and many call back into the printer to abort, free or
// replace the document in the middle of an operation. Print results are read back through the
// capability helper, which describes the latest job.
TDeviceCaps TestCaps() {
  TDeviceCaps C;
  C.LogPixelsX = 600;
  C.LogPixelsY = 600;
  C.PhysicalWidth = 4961;
  C.PhysicalHeight = 7016;
  C.PhysicalOffsetX = 100;
  C.PhysicalOffsetY = 100;
  C.HorzRes = 4961 - 200;
  C.VertRes = 7016 - 200;
  return C;
}

// Turns a printer error into its text so that a call can be compared with an expected message. An
// empty result means the call did not throw; exceptions of other types pass through and fail the
// test.
template <typename F>
std::string MessageOf(F&& Call) {
  try {
    Call();
  } catch (const EKIRVAPrinterError& E) {
    return E.Message();
  }
  return "";
}

// These texts are compared whole, so a change of wording in the printer must be repeated here.
const char* const kCreateTwice = "Could not create a document because a document already exists";
const char* const kFinishNoDoc = "Could not finish document because no document has been created";
const char* const kCountNoDoc = "Could not retrieve page count because document does not exist";
const char* const kPagesLocked =
    "Document pages are inaccessible until the document has been finished";
const char* const kDateNotFinished =
    "Could not retrieve the document's date and time because the document has not been "
    "finished";
const char* const kPrintUnfinished = "Only a finished document can be printed";
// Unlike the state messages, this one is for a document that is finished but has zero pages.
const char* const kNoPages = "There are no pages to print";
const char* const kSaveUnfinished = "Document must be Finished to save to file";
const char* const kNewPageNoDoc = "Could not add a page because no document is being created";

class PrinterDocumentTest : public ::testing::Test {
protected:
  void SetUp() override {
    PrinterCaps.Use(TestCaps());
    // A fixed time makes Now() repeatable; it moves only when a test advances the clock.
    HeadlessClock().SetNow(EncodeDateTime(2026, 3, 9, 14, 30, 0, 0));
  }
  // The clock is shared beyond this fixture, so the pinned time must not leak into later tests.
  void TearDown() override { HeadlessClock().Reset(); }

  // A document of Count pages through the universal printer's handlers.
  void MakeDocument(TKIRVAPrinter& P, int Count) {
    // NewDoc rather than CreateDoc lets a test call this helper repeatedly on one printer, since
    // NewDoc replaces an existing document where CreateDoc would throw. A Count of 0 gives a
    // finished, empty document.
    P.NewDoc();
    for (int I = 0; I < Count; ++I) P.NewPage();
    P.FinishDoc();
  }

  TTestPrinterCaps PrinterCaps;
};

// ---- states and failures -----------------------------------------------------------------

TEST_F(PrinterDocumentTest, DocumentWalksThroughItsStates) {
  TKIRVAUniversalPrinter P;
  EXPECT_EQ(P.DocState(), spsNoDoc);
  P.CreateDoc();
  EXPECT_EQ(P.DocState(), spsCreating);
  EXPECT_EQ(P.GetPageCount(), 0);
  P.NewPage();
  EXPECT_EQ(P.GetPageCount(), 1);
  P.NewPage();
  EXPECT_EQ(P.GetPageCount(), 2);
  EXPECT_EQ(P.DocState(), spsCreating);
  std::vector<TKIRVAPrinterState> SeenInHeader;
  // FinishDoc calls this once per page, so the two pages should leave two entries, both taken
  // while the state is spsAssembling.
  P.OnDrawHeader = [&](TObject*, TCanvas*, const TRect&, int) {
    SeenInHeader.push_back(P.DocState());
  };
  P.FinishDoc();
  EXPECT_EQ(SeenInHeader, (std::vector<TKIRVAPrinterState>{spsAssembling, spsAssembling}));
  EXPECT_EQ(P.DocState(), spsFinished);
  EXPECT_EQ(P.GetPageCount(), 2);
  P.FreeDoc();
  EXPECT_EQ(P.DocState(), spsNoDoc);

  // NewDoc from every state ends in a new, empty document.
  for (int From = 0; From < 3; ++From) {
    // Each pass starts from no document, and on the first pass there is none to free, so FreeDoc
    // must accept that too. From 0 stays there, 1 leaves a document being created with one page,
    // and 2 finishes it.
    P.FreeDoc();
    if (From >= 1) {
      P.CreateDoc();
      P.NewPage();
    }
    if (From == 2) P.FinishDoc();
    P.NewDoc();
    EXPECT_EQ(P.DocState(), spsCreating) << From;
    // The old document had a page when From was 1 or 2, so a count of 0 shows it was not carried
    // over.
    EXPECT_EQ(P.GetPageCount(), 0) << From;
  }
}

// What each operation says in each state: "" = allowed.
struct TStateCase {
  // Used only to label failures.
  const char* Operation;
  std::function<void(TKIRVAPrinter&)> Call;
  // The expected message for each state in turn; the state loop picks one of the three by its
  // index.
  const char* NoDoc;
  const char* Creating;
  const char* Finished;
};

TEST_F(PrinterDocumentTest, EveryOperationFailsWithItsMessageInTheWrongState) {
  // Each row calls one operation through a lambda, so the same loop can run it in all three
  // states. Return values are cast to void because only the message matters.
  const TStateCase Cases[] = {
      {"CreateDoc", [](TKIRVAPrinter& P) { P.CreateDoc(); }, "", kCreateTwice, kCreateTwice},
      {"NewPage", [](TKIRVAPrinter& P) { P.NewPage(); }, kNewPageNoDoc, "", kNewPageNoDoc},
      {"FinishDoc", [](TKIRVAPrinter& P) { P.FinishDoc(); }, kFinishNoDoc, "", kFinishNoDoc},
      {"GetPageCount", [](TKIRVAPrinter& P) { (void)P.GetPageCount(); }, kCountNoDoc, "", ""},
      {"GetPage", [](TKIRVAPrinter& P) { (void)P.GetPage(0); }, kPagesLocked, kPagesLocked, ""},
      {"GetDocDateTime", [](TKIRVAPrinter& P) { (void)P.GetDocDateTime(); }, kDateNotFinished,
       kDateNotFinished, ""},
      {"Print", [](TKIRVAPrinter& P) { P.Print(); }, kPrintUnfinished, kPrintUnfinished, ""},
      {"SaveDocToFiles",
       [](TKIRVAPrinter& P) {
         // In the finished state this call succeeds and writes a real file, which is why it points
         // at the temporary directory and is cleaned up after the loop.
         P.SaveDocToFiles((fs::temp_directory_path() / "kirva_state_case").string());
       },
       kSaveUnfinished, kSaveUnfinished, ""},
      {"SetPropertyCheck", [](TKIRVAPrinter& P) { P.SetPropertyCheck(); }, "",
       "This property cannot be changed if a document exists",
       "This property cannot be changed if a document exists"},
  };
  for (const auto& C : Cases) {
    for (int State = 0; State < 3; ++State) {
      // An allowed call may change the state, as CreateDoc does, so every combination gets its own
      // printer.
      TKIRVAUniversalPrinter P;
      if (State >= 1) {
        P.CreateDoc();
        P.NewPage();
      }
      if (State == 2) P.FinishDoc();
      const TKIRVAPrinterState Before = P.DocState();
      const char* Expected = State == 0 ? C.NoDoc : State == 1 ? C.Creating : C.Finished;
      EXPECT_EQ(MessageOf([&] { C.Call(P); }), Expected) << C.Operation << " in state " << State;
      // Only refused calls must leave the state alone. Allowed ones such as FinishDoc are meant to
      // move it.
      if (*Expected != '\0') {
        EXPECT_EQ(P.DocState(), Before) << C.Operation;
      }
    }
  }
  // The finished document had one page, so the save produced just the file numbered 1.
  for (int I = 1; I <= 1; ++I)
    std::remove((fs::temp_directory_path() / ("kirva_state_case_" + std::to_string(I) + ".emf"))
                    .string()
                    .c_str());
}

TEST_F(PrinterDocumentTest, GetPageOutsideThePagesIsAListIndexError) {
  TKIRVAUniversalPrinter P;
  MakeDocument(P, 2);
  EXPECT_NE(P.GetPage(1), nullptr);
  EXPECT_NE(P.GetPage(0), P.GetPage(1));
  // Indexes are zero-based: with two pages, 0 and 1 are valid, and 2 is the first one past the
  // end.
  EXPECT_THROW((void)P.GetPage(2), EListError);
  EXPECT_THROW((void)P.GetPage(-1), EListError);
}

TEST_F(PrinterDocumentTest, NewPageInsideAssemblyIsRefused) {
  TKIRVAUniversalPrinter P;
  std::string Message;
  P.OnDrawHeader = [&](TObject*, TCanvas*, const TRect&, int) {
    // MessageOf catches the error inside the handler, so assembly carries on and the page count
    // can be checked afterwards.
    Message = MessageOf([&] { P.NewPage(); });
  };
  MakeDocument(P, 1);
  EXPECT_EQ(Message, kNewPageNoDoc);
  EXPECT_EQ(P.GetPageCount(), 1);
}

// ---- making and assembling pages ---------------------------------------------------------

TEST_F(PrinterDocumentTest, BodyIsDrawnFromTheBodyOriginWithTheBodyRectangle) {
  TKIRVAUniversalPrinter P;
  // Margins and heights below are then device pixels and can be compared directly with the
  // rectangles.
  P.SetMeasure(pmPixels);
  // The offset is the margin less the unprintable band: 300 - 100 = 200 across, and likewise 250 -
  // 100 = 150 down.
  P.PageLayout()->SetMarginLeft(300);  // offset 200
  P.PageLayout()->SetMarginTop(250);   // offset 150
  P.PageLayout()->SetHeaderHeight(120);
  P.PageLayout()->SetFooterHeight(80);
  std::vector<int> Numbers;
  std::vector<TRect> Rects;
  P.OnDrawBody = [&](TObject* Sender, TCanvas* C, const TRect& R, int PageNum) {
    EXPECT_EQ(Sender, &P);
    Numbers.push_back(PageNum);
    Rects.push_back(R);
    EXPECT_EQ(C->Font()->PixelsPerInch(), 600);
    C->Brush()->SetColor(0x0000FF);
    // Drawn at the handler's own (0, 0), so the recorded position reveals where the printer placed
    // the origin.
    C->FillRect(Rect(0, 0, 10, 10));
  };
  P.NewDoc();
  P.NewPage();
  P.NewPage();
  P.FinishDoc();
  EXPECT_EQ(Numbers, (std::vector<int>{1, 2}));
  // The right and bottom margins were left at their defaults. The 100 pixel band is 16.67
  // hundredths of an inch, rounded to 17, and 17 * 600 / 100 gives 102.
  const int Right = P.PageLayout()->MarginRight();    // the band: 100 px, 17 hundredths
  const int Bottom = P.PageLayout()->MarginBottom();  // converted to 102 px
  ASSERT_EQ(Right, 102);
  // The rectangle is relative to the body's corner, so it starts at (0, 0). Its size is the sheet
  // less margins, header and footer: 4559 by 6464 pixels.
  const TRect Body = Rect(0, 0, 4961 - 300 - Right, 7016 - 250 - Bottom - 120 - 80);
  EXPECT_EQ(Rects, (std::vector<TRect>{Body, Body}));
  // FillRect is the only drawing here, so setting the brush colour must not add a record of its
  // own.
  ASSERT_EQ(P.GetPage(0)->RecordCount(), 1);
  // The canvas's origin sat at the body's corner: (offset, header + offset + 1).
  EXPECT_EQ(P.GetPage(0)->Record(0).Rect, Rect(200, 271, 210, 281));
}

TEST_F(PrinterDocumentTest, HeaderAndFooterGetTheirBandsAndTheSamePageNumber) {
  TKIRVAUniversalPrinter P;
  P.SetMeasure(pmPixels);
  P.PageLayout()->SetMarginLeft(300);
  P.PageLayout()->SetMarginTop(250);
  P.PageLayout()->SetMarginRight(160);
  P.PageLayout()->SetHeaderHeight(120);
  P.PageLayout()->SetFooterHeight(80);
  std::vector<std::pair<int, TRect>> Headers;
  std::vector<std::pair<int, TRect>> Footers;
  P.OnDrawHeader = [&](TObject*, TCanvas* C, const TRect& R, int N) {
    Headers.push_back({N, R});
    // Unlike the body, the header is drawn with an unshifted origin, so its rectangle holds page
    // coordinates.
    EXPECT_EQ(C->ViewportOrg(), Point(0, 0));
  };
  P.OnDrawFooter = [&](TObject*, TCanvas*, const TRect& R, int N) { Footers.push_back({N, R}); };
  MakeDocument(P, 3);
  const int Width = 4961 - 300 - 160;
  // Left and top are margins less the band, and the width is 4501, so the header spans 200 to 4701
  // across and 150 to 270 down.
  const TRect Header = Rect(200, 150, 200 + Width, 150 + 120);
  // The footer begins exactly where the body ends, so it is derived from the body's measures
  // instead of repeating the layout sum.
  const int FooterTop = P.GetBodyTop() + P.GetBodyHeight();
  const TRect Footer = Rect(200, FooterTop, 200 + Width, FooterTop + 80);
  ASSERT_EQ(Headers.size(), 3u);
  ASSERT_EQ(Footers.size(), 3u);
  for (int I = 0; I < 3; ++I) {
    // Page numbers passed to handlers start at 1, while GetPage counts from 0.
    EXPECT_EQ(Headers[I], std::make_pair(I + 1, Header));
    EXPECT_EQ(Footers[I], std::make_pair(I + 1, Footer));
  }
}

TEST_F(PrinterDocumentTest, AssemblyProgressWithZeroAndThreePages) {
  TKIRVAUniversalPrinter P;
  std::vector<std::pair<int, int>> Progress;
  P.OnAssembleProgress = [&](TObject* Sender, int Current, int Total) {
    EXPECT_EQ(Sender, &P);
    Progress.push_back({Current, Total});
  };
  MakeDocument(P, 0);
  // The starting report is made even with no pages, so a progress display is still told about the
  // assembly.
  EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(P.GetPageCount(), 0);
  EXPECT_EQ(MessageOf([&] { P.Print(); }), kNoPages);

  Progress.clear();
  MakeDocument(P, 3);
  // Current is the number of pages done, so n pages give n + 1 reports, from 0 up to n.
  EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(PrinterDocumentTest, PageCountDuringAssemblyIsTheCountAtItsStart) {
  TKIRVAUniversalPrinter P;
  std::vector<int> Counts;
  P.OnDrawFooter = [&](TObject*, TCanvas*, const TRect&, int) {
    Counts.push_back(P.GetPageCount());
  };
  MakeDocument(P, 3);
  // A footer such as "page 1 of 3" relies on this: the total is already 3 on the first page and
  // does not grow with the pages assembled.
  EXPECT_EQ(Counts, (std::vector<int>{3, 3, 3}));
}

TEST_F(PrinterDocumentTest, DocumentDateTimeIsTheStartOfAssembly) {
  TKIRVAUniversalPrinter P;
  const TDateTime Start = Now();
  std::vector<TDateTime> InHandlers;
  P.OnDrawHeader = [&](TObject*, TCanvas* C, const TRect& R, int) {
    InHandlers.push_back(P.GetDocDateTime());
    C->TextOut(R.Left, R.Top, FormatDateTime("yyyy-mm-dd hh:nn", P.GetDocDateTime()));
    // One minute passes per page, so a date read from the clock anew would differ from Start by
    // the first footer.
    HeadlessClock().Advance(60 * 1000);  // the clock moves on while pages are assembled
  };
  P.OnDrawFooter = [&](TObject*, TCanvas*, const TRect&, int) {
    InHandlers.push_back(P.GetDocDateTime());
  };
  MakeDocument(P, 2);
  // Two pages with a header and a footer each make four readings.
  EXPECT_EQ(InHandlers, (std::vector<TDateTime>(4, Start)));
  EXPECT_EQ(P.GetDocDateTime(), Start);
  ASSERT_GE(P.GetPage(1)->RecordCount(), 1);
  // The second page's header was drawn after the clock had moved, yet it prints the starting
  // minute. The footer draws nothing, so the header text is the last record.
  EXPECT_EQ(P.GetPage(1)->Records().back().Text, "2026-03-09 14:30");
}

TEST_F(PrinterDocumentTest, FailingHeaderLeavesAFinishedDocumentThatCanBeFreed) {
  TKIRVAUniversalPrinter P;
  P.OnDrawBody = [](TObject*, TCanvas* C, const TRect&, int) { C->FillRect(Rect(0, 0, 5, 5)); };
  P.OnDrawHeader = [](TObject*, TCanvas*, const TRect&, int PageNum) {
    // Failing on the second of three pages leaves one page assembled and one not yet reached.
    if (PageNum == 2) throw Exception("header failed");
  };
  P.NewDoc();
  for (int I = 0; I < 3; ++I) P.NewPage();
  EXPECT_THROW(P.FinishDoc(), Exception);
  // The exception leaves FinishDoc, but the state still moves on from assembling, so the pages can
  // be read and the document freed.
  EXPECT_EQ(P.DocState(), spsFinished);
  EXPECT_EQ(P.GetPageCount(), 3);
  EXPECT_EQ(P.GetPage(0)->RecordCount(), 1);
  P.FreeDoc();
  EXPECT_EQ(P.DocState(), spsNoDoc);
}

TEST_F(PrinterDocumentTest, FailingBodyHandlerKeepsThePage) {
  TKIRVAUniversalPrinter P;
  P.OnDrawBody = [](TObject*, TCanvas*, const TRect&, int) { throw Exception("body failed"); };
  std::vector<TPoint> OriginInHeader;
  P.OnDrawHeader = [&](TObject*, TCanvas* C, const TRect&, int) {
    OriginInHeader.push_back(C->ViewportOrg());
  };
  P.NewDoc();
  EXPECT_THROW(P.NewPage(), Exception);
  // The page joins the document before its body is drawn, so a throwing handler does not take it
  // away again.
  EXPECT_EQ(P.GetPageCount(), 1);
  P.FinishDoc();
  // The body is drawn with a shifted origin. Seeing (0, 0) here shows that the shift did not
  // survive the exception into the header.
  EXPECT_EQ(OriginInHeader, (std::vector<TPoint>{Point(0, 0)}));
}

TEST_F(PrinterDocumentTest, FreeingTheDocumentFromAHandlerEndsAssemblySafely) {
  TKIRVAUniversalPrinter P;
  P.OnDrawHeader = [&](TObject*, TCanvas*, const TRect&, int PageNum) {
    // This pulls the document away while FinishDoc is still walking its pages, so the printer must
    // notice after the handler returns and stop before the footer.
    if (PageNum == 1) P.FreeDoc();
  };
  int Footers = 0;
  P.OnDrawFooter = [&](TObject*, TCanvas* C, const TRect& R, int) {
    ++Footers;
    C->FillRect(R);
  };
  MakeDocument(P, 3);
  EXPECT_EQ(P.DocState(), spsNoDoc);
  EXPECT_EQ(Footers, 0);  // no footer on a canvas that is gone
  // With the freeing handler gone, a second document on the same printer shows that nothing of the
  // interrupted assembly lingers.
  P.OnDrawHeader = nullptr;
  MakeDocument(P, 2);
  EXPECT_EQ(Footers, 2);
  EXPECT_EQ(P.GetPageCount(), 2);
}

TEST_F(PrinterDocumentTest, FreeingOrReplacingTheDocumentFromABodyHandlerLeavesNoStalePage) {
  TKIRVAUniversalPrinter P;
  bool Replace = false;
  P.OnDrawBody = [&](TObject*, TCanvas* C, const TRect& R, int PageNum) {
    C->FillRect(R);
    // Page 1 is left alone so that the document already holds a page when it is freed or replaced.
    if (PageNum != 2) return;
    if (Replace)
      P.NewDoc();
    else
      P.FreeDoc();
  };
  P.NewDoc();
  P.NewPage();
  P.NewPage();  // frees the document while its own canvas is recording
  EXPECT_EQ(P.DocState(), spsNoDoc);
  Replace = true;
  P.NewDoc();
  P.NewPage();
  P.NewPage();  // starts a new, empty document instead
  EXPECT_EQ(P.DocState(), spsCreating);
  // The page whose handler called NewDoc belonged to the old document and must not turn up in the
  // new one.
  EXPECT_EQ(P.GetPageCount(), 0);
  P.OnDrawBody = nullptr;
  P.NewPage();
  P.FinishDoc();
  EXPECT_EQ(P.GetPageCount(), 1);
}

// ---- abort -------------------------------------------------------------------------------

TEST_F(PrinterDocumentTest, AbortWithoutAJobMakesTheNextStepsDoNothingUntilCreateDoc) {
  TKIRVAUniversalPrinter P;
  // With no job running, the request is remembered as a flag on the printer.
  P.AbortPrint();
  EXPECT_TRUE(P.Aborted());
  P.NewPage();    // nothing, not even the no-document error
  P.FinishDoc();  // nothing
  P.Print();      // nothing
  EXPECT_EQ(P.DocState(), spsNoDoc);

  P.CreateDoc();
  EXPECT_FALSE(P.Aborted());
  P.NewPage();
  P.AbortPrint();
  P.NewPage();
  // The second NewPage was skipped silently, so the count is still that of the page made before
  // the abort.
  EXPECT_EQ(P.GetPageCount(), 1);
  P.FinishDoc();
  // FinishDoc was skipped as well, which leaves the document in creation instead of finishing it.
  EXPECT_EQ(P.DocState(), spsCreating);
  P.NewDoc();  // CreateDoc clears it
  P.NewPage();
  P.FinishDoc();
  EXPECT_EQ(P.DocState(), spsFinished);
}

TEST_F(PrinterDocumentTest, AbortDuringAssemblyLeavesLaterPagesWithoutHeaders) {
  TKIRVAUniversalPrinter P;
  P.OnDrawBody = [](TObject*, TCanvas* C, const TRect&, int) { C->FillRect(Rect(0, 0, 5, 5)); };
  P.OnDrawHeader = [](TObject*, TCanvas* C, const TRect& R, int) { C->TextOut(R.Left, R.Top, "H"); };
  std::vector<std::pair<int, int>> Progress;
  P.OnAssembleProgress = [&](TObject*, int Current, int Total) {
    Progress.push_back({Current, Total});
    // Current 1 is reported once page 1 has its header, so the abort falls between the first and
    // second pages.
    if (Current == 1) P.AbortPrint();
  };
  MakeDocument(P, 3);
  // Aborting assembly still ends in a finished document: pages 2 and 3 keep their bodies and only
  // lack what assembly would have added.
  EXPECT_EQ(P.DocState(), spsFinished);
  EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
  EXPECT_EQ(P.GetPage(0)->RecordCount(), 2);  // body and header
  EXPECT_EQ(P.GetPage(1)->RecordCount(), 1);  // body only
  EXPECT_EQ(P.GetPage(2)->RecordCount(), 1);
  EXPECT_EQ(P.GetPageCount(), 3);
  P.Print();  // the flag stays until the next CreateDoc
  EXPECT_EQ(PrinterCaps.SheetsPrinted(), 0);
}

// ---- printing ----------------------------------------------------------------------------

TEST_F(PrinterDocumentTest, PrintPutsEachPageOnASheetWithProgress) {
  TKIRVAUniversalPrinter P;
  P.SetTitle("Week 11");
  P.OnDrawBody = [](TObject*, TCanvas* C, const TRect&, int PageNum) {
    C->TextOut(0, 0, "Body " + std::to_string(PageNum));
  };
  std::vector<std::pair<int, int>> Progress;
  P.OnPrintProgress = [&](TObject* Sender, int Current, int Total) {
    EXPECT_EQ(Sender, &P);
    Progress.push_back({Current, Total});
  };
  MakeDocument(P, 3);
  P.Print();
  EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  ASSERT_EQ(PrinterCaps.SheetsPrinted(), 3);
  EXPECT_EQ(PrinterCaps.LastJobTitle(), "Week 11");
  EXPECT_TRUE(PrinterCaps.LastJobEnded());
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(PrinterCaps.SheetTexts(I), (std::vector<std::string>{"Body " + std::to_string(I + 1)}));
  // A finished document prints again.
  P.Print();
  // The sheet count covers the latest job only, so a second run of three pages gives 3 and not 6.
  EXPECT_EQ(PrinterCaps.SheetsPrinted(), 3);
}

TEST_F(PrinterDocumentTest, AbortPrintDuringTheJobStopsItWithoutEndingIt) {
  TKIRVAUniversalPrinter P;
  P.OnPrintProgress = [&](TObject*, int Current, int) {
    // By this report a job is open, so the abort goes to that job and leaves the printer's own
    // flag clear. That is why the second Print below runs in full without a new document.
    if (Current == 2) P.AbortPrint();
  };
  MakeDocument(P, 4);
  P.Print();
  EXPECT_FALSE(PrinterCaps.LastJobEnded());
  EXPECT_FALSE(P.Aborted());  // the job was aborted, not the document
  P.OnPrintProgress = nullptr;
  P.Print();
  EXPECT_EQ(PrinterCaps.SheetsPrinted(), 4);
  EXPECT_TRUE(PrinterCaps.LastJobEnded());
}

TEST_F(PrinterDocumentTest, FailingProgressHandlerDoesNotLeaveTheJobOpen) {
  TKIRVAUniversalPrinter P;
  P.OnPrintProgress = [&](TObject*, int Current, int) {
    if (Current == 1) throw Exception("cancelled");
  };
  MakeDocument(P, 2);
  EXPECT_THROW(P.Print(), Exception);
  // The exception reaches the caller, but the job must be closed on the way out, or the next Print
  // would find the printer busy.
  EXPECT_FALSE(PrinterCaps.Printing());
  P.OnPrintProgress = nullptr;
  P.Print();
  EXPECT_EQ(PrinterCaps.SheetsPrinted(), 2);
}

TEST_F(PrinterDocumentTest, CancelBeforeTheJobBeginsPrintsNothing) {
  TKIRVAUniversalPrinter P;
  P.OnPrintProgress = [&](TObject*, int Current, int) {
    // Report 0 comes before the job is begun, so there is no job to abort and the flag is set
    // instead. It therefore remains set after Print returns.
    if (Current == 0) P.AbortPrint();  // the cancel button, before the first sheet
  };
  MakeDocument(P, 2);
  P.Print();
  EXPECT_EQ(HeadlessPrinter().LastJob(), nullptr);
  EXPECT_TRUE(P.Aborted());
}

TEST_F(PrinterDocumentTest, FreeingTheDocumentWhilePrintingEndsTheJobAfterThatSheet) {
  TKIRVAUniversalPrinter P;
  P.OnPrintProgress = [&](TObject*, int Current, int) {
    // The first sheet is already out at this point. Losing the document ends the job normally,
    // whereas AbortPrint would leave it marked as not ended.
    if (Current == 1) P.FreeDoc();
  };
  MakeDocument(P, 3);
  P.Print();
  EXPECT_EQ(PrinterCaps.SheetsPrinted(), 1);
  EXPECT_TRUE(PrinterCaps.LastJobEnded());
  EXPECT_FALSE(PrinterCaps.Printing());
}

TEST_F(PrinterDocumentTest, PrinterFailurePassesUnchangedAndTheDocumentStays) {
  TKIRVAUniversalPrinter P;
  MakeDocument(P, 2);
  HeadlessPrinter().FailNextBeginDoc("The printer is offline");
  // The narrower type is caught first, so a failure wrapped in the printer's own error class is
  // told apart from the original exception.
  try {
    P.Print();
    ADD_FAILURE() << "Print did not fail";
  } catch (const EKIRVAPrinterError&) {
    ADD_FAILURE() << "the printer's failure was rewrapped";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "The printer is offline");
  }
  EXPECT_EQ(P.DocState(), spsFinished);
  // The simulated failure applies to one job only, so the same finished document can be printed on
  // a second try.
  P.Print();
  EXPECT_EQ(PrinterCaps.SheetsPrinted(), 2);
}

TEST_F(PrinterDocumentTest, PageThatCannotBeLaidOutIsNotAdded) {
  TKIRVAUniversalPrinter P;
  int Bodies = 0;
  P.OnDrawBody = [&](TObject*, TCanvas*, const TRect&, int) { ++Bodies; };
  P.NewDoc();
  P.NewPage();
  TDeviceCaps NoResolution = TestCaps();
  // Layout divides lengths by the resolution, so a zero has to be refused before a page is made.
  NoResolution.LogPixelsY = 0;  // a printer switched to one that reports none
  PrinterCaps.Use(NoResolution);
  EXPECT_EQ(MessageOf([&] { P.NewPage(); }), "The printer reports no resolution");
  EXPECT_EQ(P.GetPageCount(), 1);
  // The body handler did not run for the refused page, so layout is checked before any drawing.
  EXPECT_EQ(Bodies, 1);
  PrinterCaps.Use(TestCaps());
  // Restoring the capabilities is enough to continue the same document; the refused page leaves no
  // gap in the count.
  P.NewPage();
  P.FinishDoc();
  EXPECT_EQ(P.GetPageCount(), 2);
}

// ---- saving ------------------------------------------------------------------------------

class PrinterSaveTest : public PrinterDocumentTest {
protected:
  void SetUp() override {
    PrinterDocumentTest::SetUp();
    // The seed and the test name keep the directories of different tests apart.
    Dir = fs::temp_directory_path() /
          ("kirva_printer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers from an interrupted run with the same name, which could otherwise satisfy
    // or upset the existence checks.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    PrinterDocumentTest::TearDown();
  }
  fs::path Dir;
};

TEST_F(PrinterSaveTest, PagesAreSavedUnderTheStemWithUnpaddedNumbers) {
  TKIRVAUniversalPrinter P;
  // Ten pages are the fewest that reach a two-digit number, where padding would show as week_01.
  MakeDocument(P, 10);
  {
    // The enclosing block closes the stream, so the old text is on disk before the save overwrites
    // it.
    std::ofstream Old(Dir / "week_1.emf");
    Old << "old contents";
  }
  P.SaveDocToFiles((Dir / "week").string());
  for (int I = 1; I <= 10; ++I) EXPECT_TRUE(fs::exists(Dir / ("week_" + std::to_string(I) + ".emf"))) << I;
  EXPECT_FALSE(fs::exists(Dir / "week_01.emf"));
  EXPECT_FALSE(fs::exists(Dir / "week_11.emf"));
  std::ifstream First(Dir / "week_1.emf", std::ios::binary);
  char Signature[4] = {};
  First.read(Signature, 4);
  // A metafile starts with a little-endian record type, and the header's type is 1, so the bytes
  // are 1 then 0. The old text would have begun with the letter o.
  EXPECT_EQ(Signature[0], 1);  // EMR_HEADER replaced the old text
  EXPECT_EQ(Signature[1], 0);
}

TEST_F(PrinterSaveTest, UnwritableFileIsNamedAndEarlierPagesStay) {
  TKIRVAUniversalPrinter P;
  MakeDocument(P, 3);
  // A file cannot be created over a directory of the same name, which makes page 2 fail while page
  // 1 succeeds.
  fs::create_directories(Dir / "week_2.emf");  // a directory where page 2 should go
  const std::string Stem = (Dir / "week").string();
  const std::string Message = MessageOf([&] { P.SaveDocToFiles(Stem); });
  // Only this part of the message is matched, which leaves room for further detail around it.
  EXPECT_NE(Message.find("Could not save page 2 to file \"" + Stem + "_2.emf\""), std::string::npos)
      << Message;
  EXPECT_TRUE(fs::is_regular_file(Dir / "week_1.emf"));
  // Saving stops at the first failure, so page 3 is not attempted, and page 1 is not rolled back.
  EXPECT_FALSE(fs::exists(Dir / "week_3.emf"));
  EXPECT_EQ(P.DocState(), spsFinished);
}

// ---- version and test figure -------------------------------------------------------------

class TNewerPrinter : public TKIRVAPrinter {
public:
  // Returns numbers that differ from the base class, so the test can tell which Ver was used.
  void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const override {
    Major = 1;
    Minor = 0;
    Release = 0;
  }
};

TEST_F(PrinterDocumentTest, VersionIsReportedThroughTheOverridableVer) {
  TKIRVAUniversalPrinter P;
  // Release starts at 9 because its expected value is 0; an untouched variable would otherwise
  // pass.
  std::uint16_t Major = 0, Minor = 0, Release = 9;
  P.Ver(Major, Minor, Release);
  EXPECT_EQ(Major, 1);
  EXPECT_EQ(Minor, 1);
  EXPECT_EQ(Release, 0);
  EXPECT_EQ(P.VerStr(), "1.1.0");
  TNewerPrinter D;
  // VerStr is not overridden, so this text shows that it gets its numbers through the virtual Ver.
  EXPECT_EQ(D.VerStr(), "1.0.0");
}

TEST_F(PrinterDocumentTest, TestDrawOutlinesTheRectangleWithBothDiagonals) {
  TKIRVAUniversalPrinter P;
  TMetafile M;
  {
    // The block destroys the canvas before M is read, so recording is over when the records are
    // walked.
    TMetafileCanvas C(&M, nullptr);
    // The height comes before the width: 50 and 100 yield corners at x = 100 and y = 50.
    P.TestDraw(&C, 50, 100);
  }
  std::vector<std::pair<TPoint, TPoint>> Segments;
  for (const auto& R : M.Records()) {
    ASSERT_EQ(R.Kind, mrPolyline);
    // Each polyline is split into its n - 1 segments, so the check does not depend on how the
    // figure is grouped into polylines. The order and direction of the segments still matter.
    for (std::size_t I = 1; I < R.Points.size(); ++I) Segments.push_back({R.Points[I - 1], R.Points[I]});
  }
  const std::vector<std::pair<TPoint, TPoint>> Expected = {
      {{0, 0}, {100, 0}},  {{100, 0}, {100, 50}}, {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}},
      {{0, 0}, {100, 50}}, {{0, 50}, {100, 0}}};
  EXPECT_EQ(Segments, Expected);
}

}  // namespace
}  // namespace kirva
