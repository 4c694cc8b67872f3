/*
 * Prints a day's agenda with one page per resource. Prepare stores the resources, date and style,
 * has the printer retrieve the schedules and then builds the document. The printer calls back into
 * DrawBody, DrawHeader and DrawFooter with a page number, and these read the stored state to find
 * the page's resource. Saving and printing then work on the document that Prepare built.
 */
#include "apps/Scheduler/AgendaPrint.h"

#include <algorithm>

#include "Framework/Metafile.h"

namespace kirva {

namespace {
// Layout in hundredths of an inch (the printer's default measure).
constexpr int MinMargin = 50;
constexpr int HeaderHeight = 55;
constexpr int FooterHeight = 35;
}  // namespace

TAgendaPrint::TAgendaPrint(TKIRVAServer* Server)
    : FPrinter(std::make_unique<TKIRVAUniversalPrinter>()) {
  FPrinter->SetServer(Server);
  FPrinter->SetTitle("KIRVA Scheduler agenda");
  TKIRVAPrinterPageLayout* Layout = FPrinter->PageLayout();
  // Raises narrow margins and keeps wide ones: 25 becomes 50, 100 stays 100.
  for (int Side = mgLeft; Side <= mgBottom; ++Side)
    Layout->SetMargin(Side, std::max(Layout->GetMargin(Side), MinMargin));
  Layout->SetHeaderHeight(HeaderHeight);
  Layout->SetFooterHeight(FooterHeight);
  // The three callbacks capture this, so the object must stay at its address while the printer can
  // call them.
  FPrinter->OnDrawBody = [this](TObject*, TCanvas* Canvas, const TRect&, int PageNum) {
    DrawBody(Canvas, PageNum);
  };
  FPrinter->OnDrawHeader = [this](TObject*, TCanvas* Canvas, const TRect& R, int PageNum) {
    DrawHeader(Canvas, R, PageNum);
  };
  FPrinter->OnDrawFooter = [this](TObject*, TCanvas* Canvas, const TRect& R, int PageNum) {
    DrawFooter(Canvas, R, PageNum);
  };
}

TAgendaPrint::~TAgendaPrint() = default;

// The order matters. The stored fields come first because the page callbacks read them, the old
// document goes before its schedules are released, and the new schedules are retrieved before any
// page is made.
void TAgendaPrint::Prepare(const std::vector<std::string>& Resources, TDate Date,
                           const TAgendaStyle& Style) {
  FResources = Resources;
  // Drops the time of day, so 45000.75 becomes 45000 and the later lookups use the same day value.
  FDate = static_cast<double>(Trunc(Date));
  FStyle = Style;
  FStyle.ShowDateBand = false;  // the page header carries the date
  FStyle.Background = clWhite;  // paper, whatever the screen's window colour is
  FPrinter->FreeDoc();
  // Hold exactly this document's schedules while it is made; they stay held afterwards,
  // so that printing again shows the same appointments.
  FPrinter->ReleaseSchedules();
  if (FPrinter->Server())
    for (const std::string& Name : FResources) FPrinter->RetrieveSchedule(Name, FDate);
  FPrinter->CreateDoc();
  // An empty resource list still makes one page, with an empty heading and no columns.
  for (std::size_t I = 0; I < std::max<std::size_t>(1, FResources.size()); ++I) FPrinter->NewPage();
  FPrinter->FinishDoc();
}

int TAgendaPrint::PageCount() const {
  return FPrinter->DocState() == spsNoDoc ? 0 : FPrinter->GetPageCount();
}

// The names are rebuilt here rather than returned by the printer, so they must follow its
// numbering: "agenda" with two pages gives agenda_1.emf and agenda_2.emf.
std::vector<std::string> TAgendaPrint::SaveToFiles(const std::string& Stem) {
  FPrinter->SaveDocToFiles(Stem);
  std::vector<std::string> Names;
  for (int I = 1; I <= PageCount(); ++I) Names.push_back(Stem + "_" + IntToStr(I) + ".emf");
  return Names;
}

void TAgendaPrint::Print(const std::string& Title) {
  FPrinter->SetTitle(Title);
  FPrinter->Print();
}

void TAgendaPrint::DrawBody(TCanvas* Canvas, int PageNum) {
  // The origin is at the body's top-left corner while the body is drawn.
  const TRect Body = Rect(0, 0, FPrinter->GetBodyWidth(), FPrinter->GetBodyHeight());
  Canvas->Font()->SetName("DejaVu Sans");
  Canvas->Font()->SetSize(9);
  std::vector<TAgendaColumn> Columns;
  // Pages count from 1 and resources from 0. The range check covers the single page of an empty
  // list.
  if (PageNum >= 1 && PageNum <= static_cast<int>(FResources.size())) {
    const std::string& Name = FResources[PageNum - 1];
    Columns.push_back({Name, FPrinter->FindSchedule(Name, FDate)});
  }
  TAgendaPainter(*Canvas, FStyle).Paint(Body, FDate, Columns);
}

void TAgendaPrint::DrawHeader(TCanvas* Canvas, const TRect& R, int PageNum) {
  Canvas->Font()->SetName("DejaVu Sans");
  Canvas->Font()->SetSize(12);
  Canvas->Font()->SetColor(clBlack);
  // A clear brush keeps the text from painting a background box; the solid style is set again at
  // the end.
  Canvas->Brush()->SetStyle(bsClear);
  const std::string Resource =
      PageNum >= 1 && PageNum <= static_cast<int>(FResources.size()) ? FResources[PageNum - 1] : "";
  TRect Left = R;
  Canvas->Font()->SetStyle(TFontStyles{fsBold});
  Canvas->DrawText(Resource, Left, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  Canvas->Font()->SetStyle(TFontStyles{});
  TRect Middle = R;
  Canvas->DrawText(FormatDateTime("dddd", FDate) + ", " + FormatDateTime(FStyle.DateFormat, FDate),
                   Middle, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  TRect Right = R;
  Canvas->DrawText("Page " + IntToStr(PageNum) + " of " + IntToStr(FPrinter->GetPageCount()), Right,
                   DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  Canvas->Pen()->SetColor(clBlack);
  // The rule's width and gap follow the resolution. At 600 pixels per inch it is 4 pixels wide and
  // sits 4 + 20 = 24 above the bottom; below 150 the width stays at 1.
  Canvas->Pen()->SetWidth(std::max(1, Canvas->Font()->PixelsPerInch() / 150));
  const int Y = R.Bottom - Canvas->Pen()->Width() - Canvas->Font()->PixelsPerInch() / 30;
  Canvas->MoveTo(R.Left, Y);
  Canvas->LineTo(R.Right, Y);
  Canvas->Brush()->SetStyle(bsSolid);
}

void TAgendaPrint::DrawFooter(TCanvas* Canvas, const TRect& R, int) {
  Canvas->Font()->SetName("DejaVu Sans");
  Canvas->Font()->SetSize(8);
  Canvas->Font()->SetColor(clGray);
  Canvas->Brush()->SetStyle(bsClear);
  TRect Left = R;
  // Shows the document's own date and time as the printer holds it, not the clock at the moment of
  // drawing.
  Canvas->DrawText("Printed " + FormatDateTime(FStyle.DateFormat + " " + FStyle.TimeFormat,
                                               FPrinter->GetDocDateTime()),
                   Left, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  TRect Right = R;
  Canvas->DrawText("KIRVA Scheduler", Right, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  Canvas->Brush()->SetStyle(bsSolid);
}

}  // namespace kirva
