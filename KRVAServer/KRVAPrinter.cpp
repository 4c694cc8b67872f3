// The printer document: making pages, assembling them, printing and saving.
#include "KRVAServer/KRVAPrinter.h"

#include <exception>

#include "Framework/Forms.h"
#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"

namespace kirva {

TKIRVAPrinter::TKIRVAPrinter(TComponent* AOwner) : TKIRVAComponent(AOwner) {
  FPageLayout = CreateLayout();
  FMeasure = pmInches;
  InitializeMargins();
}

TKIRVAPrinter::~TKIRVAPrinter() {
  TKIRVAPrinter::FreeDoc();
  FCanvases.clear();
  FPages.clear();
  FPageLayout.reset();
}

std::unique_ptr<TKIRVAPrinterPageLayout> TKIRVAPrinter::CreateLayout() {
  return std::make_unique<TKIRVAPrinterPageLayout>(this);
}

void TKIRVAPrinter::RecreateLayout() {
  FPageLayout = CreateLayout();
  InitializeMargins();
}

void TKIRVAPrinter::Ver(std::uint16_t& Major, std::uint16_t& Minor,
                        std::uint16_t& Release) const {
  Major = 1;
  Minor = 1;
  Release = 0;
}

std::string TKIRVAPrinter::VerStr() const {
  std::uint16_t Major = 0;
  std::uint16_t Minor = 0;
  std::uint16_t Release = 0;
  Ver(Major, Minor, Release);
  return IntToStr(Major) + "." + IntToStr(Minor) + "." + IntToStr(Release);
}

void TKIRVAPrinter::SetTitle(const std::string& Value) { FTitle = Value; }

void TKIRVAPrinter::SetPropertyCheck() {
  if (FState != spsNoDoc && !FMeasureChanging)
    throw EKIRVAPrinterError("This property cannot be changed if a document exists");
}

// ---- drawing hooks -----------------------------------------------------------------------

void TKIRVAPrinter::DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) {
  if (OnDrawBody) OnDrawBody(this, aCanvas, aRect, PageNum);
}

void TKIRVAPrinter::DrawHeader(TCanvas* aCanvas, const TRect& aRect, int PageNum) {
  if (OnDrawHeader) OnDrawHeader(this, aCanvas, aRect, PageNum);
}

void TKIRVAPrinter::DrawFooter(TCanvas* aCanvas, const TRect& aRect, int PageNum) {
  if (OnDrawFooter) OnDrawFooter(this, aCanvas, aRect, PageNum);
}

void TKIRVAPrinter::TestDraw(TCanvas* Canvas, int A, int B) {
  Canvas->MoveTo(0, 0);
  Canvas->LineTo(B, 0);
  Canvas->LineTo(B, A);
  Canvas->LineTo(0, A);
  Canvas->LineTo(0, 0);
  Canvas->LineTo(B, A);
  Canvas->MoveTo(0, A);
  Canvas->LineTo(B, 0);
}

// ---- the document ------------------------------------------------------------------------

void TKIRVAPrinter::CreateDoc() {
  if (FState != spsNoDoc)
    throw EKIRVAPrinterError("Could not create a document because a document already exists");
  FState = spsCreating;
  FAbort = false;
}

void TKIRVAPrinter::NewPage() {
  if (FAbort) return;
  // A page added outside the making pass could never be closed or assembled.
  if (FState != spsCreating)
    throw EKIRVAPrinterError("Could not add a page because no document is being created");
  TPrinter* Prn = Printer();
  // Laid out before anything is added, so that a printer that cannot say where the body
  // goes leaves the document as it was.
  const TRect Body = Rect(0, 0, GetBodyWidth(), GetBodyHeight());
  const TPoint BodyOrigin = Point(GetBodyLeft(), GetBodyTop());
  FPages.push_back(std::make_unique<TMetafile>());
  TMetafile* Page = FPages.back().get();
  // The picture spans the whole sheet, so that it shows at the paper's size when saved;
  // its origin stays at the corner of the printable area, as on the printer.
  Page->SetSize(Prn->GetDeviceCaps(PHYSICALWIDTH), Prn->GetDeviceCaps(PHYSICALHEIGHT));
  Page->SetPixelsPerInch(Prn->GetDeviceCaps(LOGPIXELSX), Prn->GetDeviceCaps(LOGPIXELSY));
  FCanvases.push_back(std::make_unique<TMetafileCanvas>(Page, &Prn->Device()));
  TMetafileCanvas* Canvas = FCanvases.back().get();
  Canvas->Font()->SetPixelsPerInch(Prn->GetDeviceCaps(LOGPIXELSX));
  const int PageNum = static_cast<int>(FPages.size());
  Canvas->SetViewportOrg(BodyOrigin.X, BodyOrigin.Y);
  // The origin goes back even when the handler fails: the page stays open and its header
  // and footer are drawn in page coordinates later. A handler that freed or replaced the
  // document took the canvas with it.
  struct TRestore {
    const std::vector<std::unique_ptr<TMetafileCanvas>>& List;
    std::size_t Index;
    TMetafileCanvas* C;
    ~TRestore() {
      if (Index < List.size() && List[Index].get() == C) C->SetViewportOrg(0, 0);
    }
  } Restore{FCanvases, FCanvases.size() - 1, Canvas};
  DrawBody(Canvas, Body, PageNum);
}

void TKIRVAPrinter::CloseCanvas(std::size_t Index) {
  // Releasing the recording canvas completes the page's metafile. A handler may have freed
  // the document meanwhile.
  if (Index < FCanvases.size()) FCanvases[Index].reset();
}

void TKIRVAPrinter::FinishDoc() {
  if (FAbort) return;
  if (FState != spsCreating)
    throw EKIRVAPrinterError("Could not finish document because no document has been created");
  const int Left = FMarginOffsets[0];
  const int Top = FMarginOffsets[1];
  const int Width = GetBodyWidth();
  const int HeaderPx = ConvertMeasure(FPageLayout->HeaderHeight(), FMeasure, pmPixels, false);
  const int FooterPx = ConvertMeasure(FPageLayout->FooterHeight(), FMeasure, pmPixels, false);
  const TRect HeaderRect = Rect(Left, Top, Left + Width, Top + HeaderPx);
  const int FooterTop = GetBodyTop() + GetBodyHeight();
  const TRect FooterRect = Rect(Left, FooterTop, Left + Width, FooterTop + FooterPx);

  FDocDateTime = Application().Now();
  FAssemblyPageCount = static_cast<int>(FCanvases.size());
  FState = spsAssembling;
  struct TFinish {
    TKIRVAPrinterState& S;
    ~TFinish() {
      if (S == spsAssembling) S = spsFinished;  // unless a handler freed the document
    }
  } Finish{FState};

  const int Count = FAssemblyPageCount;
  if (OnAssembleProgress) OnAssembleProgress(this, 0, Count);
  int I = 0;
  while (I < Count && !FAbort && FState == spsAssembling) {
    TCanvas* Canvas = FCanvases[static_cast<std::size_t>(I)].get();
    {
      struct TClose {
        TKIRVAPrinter* P;
        int I;
        ~TClose() {
          if (P->FState == spsAssembling) P->CloseCanvas(static_cast<std::size_t>(I));
        }
      } Close{this, I};
      DrawHeader(Canvas, HeaderRect, I + 1);
      if (FState != spsAssembling) break;  // the handler freed the document and the canvas
      DrawFooter(Canvas, FooterRect, I + 1);
    }
    ++I;
    if (OnAssembleProgress) OnAssembleProgress(this, I, Count);
    Application().ProcessMessages();
  }
  if (FState != spsAssembling) return;  // a handler freed or replaced the document
  // Stopped by AbortPrint: the remaining pages keep their bodies, without header or footer.
  for (; I < Count; ++I) CloseCanvas(static_cast<std::size_t>(I));
  FCanvases.clear();
}

void TKIRVAPrinter::FreeDoc() {
  // Canvases before pages: a canvas records into its page.
  while (!FCanvases.empty()) FCanvases.erase(FCanvases.begin());
  while (!FPages.empty()) FPages.erase(FPages.begin());
  FState = spsNoDoc;
}

void TKIRVAPrinter::NewDoc() {
  FreeDoc();
  CreateDoc();
}

int TKIRVAPrinter::GetPageCount() const {
  switch (FState) {
    case spsNoDoc:
      throw EKIRVAPrinterError("Could not retrieve page count because document does not exist");
    case spsCreating:
      return static_cast<int>(FCanvases.size());
    case spsAssembling:
      return FAssemblyPageCount;
    case spsFinished:
      break;
  }
  return static_cast<int>(FPages.size());
}

TMetafile* TKIRVAPrinter::GetPage(int Index) const {
  if (FState != spsFinished)
    throw EKIRVAPrinterError(
        "Document pages are inaccessible until the document has been finished");
  if (Index < 0 || Index >= static_cast<int>(FPages.size())) ListIndexError(Index);
  return FPages[static_cast<std::size_t>(Index)].get();
}

TDateTime TKIRVAPrinter::GetDocDateTime() const {
  if (FState != spsAssembling && FState != spsFinished)
    throw EKIRVAPrinterError(
        "Could not retrieve the document's date and time because the document has not been "
        "finished");
  return FDocDateTime;
}

// ---- printing and saving -----------------------------------------------------------------

void TKIRVAPrinter::Print() {
  if (FAbort) return;
  if (FState != spsFinished) throw EKIRVAPrinterError("Only a finished document can be printed");
  const int Count = GetPageCount();
  if (Count == 0) throw EKIRVAPrinterError("There are no pages to print");
  TPrinter* Prn = Printer();
  if (OnPrintProgress) OnPrintProgress(this, 0, Count);
  Application().ProcessMessages();
  // Cancelled (or the document freed) before the job began: no job at all, rather than
  // every page printed after the user asked to stop.
  if (FAbort || FState != spsFinished || FPages.empty()) return;
  Prn->SetTitle(FTitle);
  Prn->BeginDoc();
  try {
    if (!Prn->Aborted()) Prn->Canvas()->Draw(0, 0, FPages[0].get());
    if (OnPrintProgress) OnPrintProgress(this, 1, Count);
    Application().ProcessMessages();
    int I = 1;
    // A handler may free the document while its messages are processed.
    while (I < Count && !Prn->Aborted() && I < static_cast<int>(FPages.size())) {
      if (!Prn->Aborted()) Prn->NewPage();
      if (!Prn->Aborted()) Prn->Canvas()->Draw(0, 0, FPages[static_cast<std::size_t>(I)].get());
      ++I;
      if (OnPrintProgress) OnPrintProgress(this, I, Count);
      Application().ProcessMessages();
    }
  } catch (...) {
    // A failing handler must not leave the job open for the next document.
    if (Prn->Printing()) Prn->Abort();
    throw;
  }
  if (!Prn->Aborted()) Prn->EndDoc();
}

void TKIRVAPrinter::AbortPrint() {
  TPrinter* Prn = Printer();
  if (Prn->Printing())
    Prn->Abort();
  else
    FAbort = true;
}

void TKIRVAPrinter::SaveDocToFiles(const std::string& Stem) {
  if (FState != spsFinished) throw EKIRVAPrinterError("Document must be Finished to save to file");
  for (std::size_t I = 0; I < FPages.size(); ++I) {
    const std::string FileName = Stem + "_" + IntToStr(static_cast<std::int64_t>(I) + 1) + ".emf";
    try {
      FPages[I]->SaveToFile(FileName);
    } catch (const std::exception& E) {
      throw EKIRVAPrinterError("Could not save page " + IntToStr(static_cast<std::int64_t>(I) + 1) +
                               " to file \"" + FileName + "\": " + E.what());
    }
  }
}

// ---- TKIRVAUniversalPrinter --------------------------------------------------------------

TKIRVAUniversalPrinter::TKIRVAUniversalPrinter(TComponent* AOwner) : TKIRVAPrinter(AOwner) {}

void TKIRVAUniversalPrinter::CreateDoc() { TKIRVAPrinter::CreateDoc(); }
void TKIRVAUniversalPrinter::NewDoc() { TKIRVAPrinter::NewDoc(); }
void TKIRVAUniversalPrinter::NewPage() { TKIRVAPrinter::NewPage(); }
void TKIRVAUniversalPrinter::FinishDoc() { TKIRVAPrinter::FinishDoc(); }

}  // namespace kirva
