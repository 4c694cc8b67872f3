// The printer component: a document of pages, each an enhanced metafile recorded in printer
// pixels with a header, a body and a footer, printed on the current printer or saved as
// one .emf file per page.
//
// A document is made in two passes. NewPage records each page's body and leaves the page
// open; FinishDoc then draws every header and footer (by then the page count is known, so
// "Page N of M" works) and closes the pages. Only a finished document can be read, printed
// or saved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"
#include "KRVAServer/Clients.h"
#include "KRVAServer/PageLayout.h"

namespace kirva {

class TCanvas;
class TMetafile;
class TMetafileCanvas;

/// Where a printer's document stands.
enum TKIRVAPrinterState {
  spsNoDoc,       ///< no document exists
  spsCreating,    ///< pages are being created and their bodies drawn
  spsAssembling,  ///< headers and footers are being drawn and the pages closed
  spsFinished     ///< complete: pages can be read, printed and saved
};

/// aRect is the area to draw in; PageNum is 1-based.
using TKIRVAPrinterDrawEvent =
    std::function<void(TObject* Sender, TCanvas* aCanvas, const TRect& aRect, int PageNum)>;
/// Progress of a pass over the pages: Current pages done out of Total.
using TProgressEvent = std::function<void(TObject* Sender, int Current, int Total)>;

/// The printer component: a document of pages with a header, a body and a footer, made in
/// two passes (see the file's comment), printed on the current printer or saved. Its
/// failures are EKIRVAPrinterError; the page layout cannot change while a document
/// exists.
class KIRVA_SERVER_API TKIRVAPrinter : public TKIRVAComponent {
public:
  /// Reads the current printer's device capabilities (the margins start at its unprintable
  /// border), so a printer must be available.
  /// Where the installed backend has no printer at all it raises EPrinter "There is no
  /// default printer currently selected": the headless backend always has its virtual
  /// printer, a Qt application without a print queue can make a PDF printer current
  /// (TQtPrinters::AddPdfPrinter).
  explicit TKIRVAPrinter(TComponent* AOwner = nullptr);
  /// Frees the document. A descendant that overrides FreeDoc calls it from its own
  /// destructor: by the time this one runs, the descendant's part is gone.
  ~TKIRVAPrinter() override;

  // ---- version --------------------------------------------------------------------------
  /// The component's version: 1.1.0 here.
  virtual void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const;
  /// "1.1.0" here; built from Ver, so a descendant's Ver shows through.
  virtual std::string VerStr() const;

  // ---- published properties -------------------------------------------------------------
  ///@{
  /// The page layout, owned by the printer and never replaced: SetPageLayout copies.
  TKIRVAPrinterPageLayout* PageLayout() const { return FPageLayout.get(); }
  void SetPageLayout(const TKIRVAPrinterPageLayout* Value);  ///< Assign
  ///@}
  ///@{
  /// The unit the layout's lengths are kept in (pmInches, hundredths of an inch, by
  /// default).
  TPrinterMeasure Measure() const { return FMeasure; }
  /// Converts every stored layout length to the new unit; allowed while a document exists.
  virtual void SetMeasure(TPrinterMeasure Value);
  ///@}
  ///@{
  /// The print job's name (empty by default).
  const std::string& Title() const { return FTitle; }
  virtual void SetTitle(const std::string& Value);
  ///@}

  /// Draws a page's body while NewPage records it: the canvas's origin is the body's
  /// top-left, aRect the body (0, 0, body width, body height) in printer pixels.
  TKIRVAPrinterDrawEvent OnDrawBody;
  ///@{
  /// Draw a page's header and footer while FinishDoc assembles it, in page coordinates
  /// (the origin at the printable area's corner), aRect the header or the footer band;
  /// GetPageCount is known by then.
  TKIRVAPrinterDrawEvent OnDrawHeader;
  TKIRVAPrinterDrawEvent OnDrawFooter;
  ///@}
  /// Fires as Print goes: (0, Total) before the job, then after every sheet.
  TProgressEvent OnPrintProgress;
  /// Fires as FinishDoc goes: (0, Total) first, then after every page.
  TProgressEvent OnAssembleProgress;
  /// A margin was set inside the band the printer cannot reach and was raised to it.
  TNotifyEvent OnMarginError;

  // ---- the document ---------------------------------------------------------------------
  /// Opens an empty document (spsCreating); EKIRVAPrinterError "Could not create a
  /// document because a document already exists" unless the state is spsNoDoc.
  virtual void CreateDoc();
  /// Adds a page the size of the sheet, at the current printer's resolution, and records
  /// its body (DrawBody, OnDrawBody); the page stays open for FinishDoc. EKIRVAPrinterError
  /// "Could not add a page because no document is being created" outside spsCreating;
  /// nothing after AbortPrint.
  virtual void NewPage();
  /// Draws every page's header and footer (spsAssembling), closes the pages and leaves
  /// the document spsFinished; takes the document's date and time. EKIRVAPrinterError
  /// "Could not finish document because no document has been created" outside
  /// spsCreating; nothing after AbortPrint. Stopped by AbortPrint, the pages left keep
  /// their bodies without header or footer.
  virtual void FinishDoc();
  virtual void NewDoc();  ///< FreeDoc, then CreateDoc
  /// Drops the document and its pages (spsNoDoc); nothing without one.
  virtual void FreeDoc();
  /// Prints the finished document on the current printer, one sheet per page, letting
  /// pending messages run after each so that AbortPrint can stop it. EKIRVAPrinterError
  /// "Only a finished document can be printed" / "There are no pages to print".
  virtual void Print();
  /// Aborts the running print job; with none running, makes NewPage, FinishDoc and Print do
  /// nothing until the next CreateDoc.
  void AbortPrint();
  /// Writes Stem_1.emf, Stem_2.emf, … (Stem used as given; existing files are replaced).
  void SaveDocToFiles(const std::string& Stem);

  /// Where the document stands.
  TKIRVAPrinterState DocState() const { return FState; }
  /// Whether AbortPrint stopped the document or its printing (until the next CreateDoc).
  bool Aborted() const { return FAbort; }
  /// The number of pages: made so far while creating, all of them after. EKIRVAPrinterError
  /// "Could not retrieve page count because document does not exist" without a document.
  int GetPageCount() const;
  /// 0-based; the printer keeps the page.
  TMetafile* GetPage(int Index) const;
  /// When FinishDoc began assembling the document (the application's clock);
  /// EKIRVAPrinterError before that.
  TDateTime GetDocDateTime() const;

  /// Raises while a document exists, unless the measure is being changed.
  virtual void SetPropertyCheck();
  /// Fires OnMarginError.
  virtual void MarginError();

  /// The outline of (0, 0)-(B, A) with both diagonals.
  void TestDraw(TCanvas* Canvas, int A, int B);

  // ---- measures and geometry --------------------------------------------------------------
  /// Value from one unit to another at the current printer's resolution, rounded half to
  /// even. Horizontal picks the axis whose resolution is used: true for widths and x
  /// positions.
  int ConvertMeasure(int Value, TPrinterMeasure FromMeasure, TPrinterMeasure ToMeasure,
                     bool Horizontal) const;
  ///@{
  /// Pixels of the screen to pixels of the current printer, and back, truncated toward
  /// zero.
  int ScreenToPrinter(int Value, bool Horizontal) const;
  int PrinterToScreen(int Value, bool Horizontal) const;
  ///@}
  /// The width of the band the printer cannot print on, per side, in printer pixels.
  TRect GetUnprintable() const;
  /// Sets every margin to the unprintable band (offsets 0).
  void InitializeMargins();
  ///@{
  /// Printer pixels between the edge of the printable area and the margin (Index 1..4;
  /// another raises EKIRVAPrinterError "Invalid margin index (<Index>)"); a negative value
  /// becomes 0.
  int GetMarginOffset(int Index) const;
  void SetMarginOffset(int Index, int Value);
  ///@}
  ///@{
  /// The body of a page, in printer pixels: left and top on the device (origin at the corner
  /// of the printable area), width and height measured from the margins of the sheet.
  int GetBodyLeft() const;
  int GetBodyTop() const;
  int GetBodyWidth() const;
  int GetBodyHeight() const;
  ///@}

protected:
  ///@{
  /// Draw one page's parts; each default fires the event of the same name. Descendants
  /// draw their pages here.
  virtual void DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum);
  virtual void DrawHeader(TCanvas* aCanvas, const TRect& aRect, int PageNum);
  virtual void DrawFooter(TCanvas* aCanvas, const TRect& aRect, int PageNum);
  ///@}
  /// Makes the owned layout; a descendant makes a derived layout class.
  virtual std::unique_ptr<TKIRVAPrinterPageLayout> CreateLayout();
  /// C++ constructors do not dispatch to a descendant's CreateLayout, so a descendant with
  /// its own layout class calls this from its constructor: it replaces the layout by
  /// CreateLayout's and sets the margins to the unprintable border again.
  void RecreateLayout();

  /// Whether SetMeasure is converting the stored lengths.
  bool MeasureChanging() const { return FMeasureChanging; }
  /// Page canvases still recording (entry i records page i); empty once assembled.
  int OpenCanvasCount() const { return static_cast<int>(FCanvases.size()); }

  /// Where the document stands (DocState).
  TKIRVAPrinterState FState = spsNoDoc;
  /// Set while the measure is being converted; lets the property check pass.
  bool FMeasureChanging = false;

private:
  friend class TKIRVAPrinterPageLayout;
  void CloseCanvas(std::size_t Index);
  static int OffsetSlot(int Index);

  std::vector<std::unique_ptr<TMetafile>> FPages;
  std::vector<std::unique_ptr<TMetafileCanvas>> FCanvases;
  int FMarginOffsets[4] = {0, 0, 0, 0};
  TPrinterMeasure FMeasure = pmInches;
  std::string FTitle;
  std::unique_ptr<TKIRVAPrinterPageLayout> FPageLayout;
  TDateTime FDocDateTime = 0;
  int FAssemblyPageCount = 0;
  bool FAbort = false;
};

/// A printer whose pages are drawn entirely by the application's handlers; the application
/// drives the document: CreateDoc (or NewDoc), NewPage per page while OnDrawBody draws the
/// body, FinishDoc while OnDrawHeader and OnDrawFooter draw, then Print or SaveDocToFiles.
class KIRVA_SERVER_API TKIRVAUniversalPrinter : public TKIRVAPrinter {
public:
  /// As TKIRVAPrinter's.
  explicit TKIRVAUniversalPrinter(TComponent* AOwner = nullptr);

  ///@{
  /// As TKIRVAPrinter's, for the application to call.
  void CreateDoc() override;
  void NewDoc() override;
  void NewPage() override;
  void FinishDoc() override;
  ///@}
};

}  // namespace kirva
