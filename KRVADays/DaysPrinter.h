#pragma once

// The day printer: the day view's grid of columns by the time rows of one day, cut into
// pages and recorded as a printer document. It keeps its own columns (connected through
// its own server), its own appearance objects and its own sizes, held in the printer's
// Measure; SetProperties copies a day view's settings, scaled from the screen to the
// printer. Prepare makes the whole document: it cuts the grid into page descriptions,
// records one page per description and finishes the document, which can then be printed
// or saved like any printer document.
//
// Pages run down the day first, then across the columns. Every column of a page is equally
// wide and every row equally high; the columns' own widths are kept but size nothing here.
// Nothing is ever selected, focused or grabbed on paper.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "KRVAServer/KRVAPrinter.h"
#include "KRVADays/DaysAttr.h"
#include "KRVADays/DaysCols.h"
#include "KRVADays/DaysColsOwner.h"
#include "KRVADays/DaysGrid.h"
#include "KRVADays/DaysGridPaint.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

class TBitmap;
class TKIRVAAppt;
class TKIRVADays;
class TKIRVADaysPrinter;

// The page layout of the day printer: the margins and heights of any printer, and how many
// columns and rows go on a page.
class KIRVA_DAYS_API TKIRVADaysPrinterPageLayout : public TKIRVAPrinterPageLayout {
public:
  explicit TKIRVADaysPrinterPageLayout(TKIRVAPrinter* aKIRVAPrinter);

  // 0: as many as fit. Negative values become 0.
  int ColsPerPage() const { return FColsPerPage; }
  void SetColsPerPage(int Value);
  int RowsPerPage() const { return FRowsPerPage; }
  void SetRowsPerPage(int Value);
  // Repeat the group and column headers on every band of rows, not only the first.
  bool AlwaysShowColHdr() const { return FAlwaysShowColHdr; }
  void SetAlwaysShowColHdr(bool Value);
  // Repeat the row header on every block of columns, not only the first.
  bool AlwaysShowRowHdr() const { return FAlwaysShowRowHdr; }
  void SetAlwaysShowRowHdr(bool Value);

  // The margins and heights as any layout does; from another day layout also the four
  // values above, copied as they are.
  void Assign(const TPersistent* Source) override;

private:
  int FColsPerPage = 0;
  int FRowsPerPage = 0;
  bool FAlwaysShowColHdr = false;
  bool FAlwaysShowRowHdr = false;
};

// One page of the day printer's document.
class KIRVA_DAYS_API TKIRVADaysPageInfo : public TObject {
public:
  int PageNum = 0;  // 1-based
  int StartRow = 0;
  int EndRow = 0;
  int StartCol = 0;
  int EndCol = 0;
  int RowHeight = 0;  // every row of the page, printer pixels
  int ColWidth = 0;   // every column of the page, printer pixels
  bool ShowRowHdr = false;
  bool ShowColHdr = false;
};

class KIRVA_DAYS_API TKIRVADaysPrinter : public TKIRVAPrinter,
                                         public TKIRVADaysColsOwnerOf<TKIRVADaysPrinter> {
public:
  /// A day printer with its own columns and appearance objects, measured against the
  /// current printer: like every TKIRVAPrinter it raises EPrinter "There is no default
  /// printer currently selected" where the backend has no printer. Before Prepare it needs
  /// its columns (Cols, SetCols) and a Granularity (SetProperties copies a day view's).
  explicit TKIRVADaysPrinter(TComponent* AOwner = nullptr);
  ~TKIRVADaysPrinter() override;

  // 1.0.0.
  void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const override;
  std::string VerStr() const override;

  // ---- the document -----------------------------------------------------------------------
  // Cuts the grid into pages, records every page and finishes the document. Raises
  // EKIRVAPrinterError when there is nothing to print or the rows cannot be laid out (no
  // granularity, no minimum row height); any failure discards the document.
  virtual void Prepare();
  // Copies a day view's settings, sizes scaled from its screen to this printer. The
  // columns, MinRowHeight, the page layout, the server and the handlers stay as they are.
  virtual void SetProperties(const TKIRVADays* Days);
  // Fills the page descriptions from the columns, the rows and the page layout.
  virtual void CalcPageInfo();
  void CreateDoc() override;
  void FreeDoc() override;

  void CalcPageRowInfo(bool ShowColHdr, int& Rows, int& RowHeight) const;
  void CalcPageColInfo(bool ShowRowHdr, int& Cols, int& ColWidth) const;
  void ClearPageInfo();
  // 1-based; the printer keeps the description. EKIRVAPrinterError until prepared.
  TKIRVADaysPageInfo* GetPageInfo(int PageNum) const;
  int PageInfoCount() const { return static_cast<int>(FPageInfo.size()); }
  bool Prepared() const { return FPrepared; }
  // The appointments of every connected column: counted when the document was created,
  // counted now when there is none.
  int GetApptCount() const;
  // The appointments drawn so far by the running Prepare (one per page it appears on).
  int DrawnApptCount() const { return FDrawnAppts; }

  // Printer pixels.
  int GetDataWidth(bool ShowRowHdr) const;
  int GetDataHeight(bool ShowColHdr) const;
  // The measure.
  int CalcGroupHdrHeight() const;
  int CalcGroupColHdrsHeight() const;

  // ---- time rows: the day view's rules at this printer's granularity ----------------------
  // Until a granularity is set there are no rows.
  int RowsPerHour() const { return FGranularity > 0 ? RowRules().RowsPerHour() : 0; }
  int RowCount() const { return FGranularity > 0 ? RowRules().RowCount() : 0; }
  TDateTime RowToTime(int Row) const { return RowRules().RowToTime(Row); }
  int TimeToRow(TDateTime Time) const { return FGranularity > 0 ? RowRules().TimeToRow(Time) : 0; }
  static TDateTime AdjustEndTime(TDateTime Time) { return TDaysRowRules::AdjustEndTime(Time); }
  TDateTime RowEndTime(int Row) const { return RowRules().RowEndTime(Row); }
  bool RowStartsHour(int Row) const;
  bool RowEndsHour(int Row) const;
  std::uint16_t RowToHour(int Row) const;
  int HourStartRow(std::uint16_t Hour) const { return RowRules().HourStartRow(Hour); }
  int HourEndRow(std::uint16_t Hour) const { return RowRules().HourEndRow(Hour); }
  // EKIRVAPrinterError "Invalid row (<Row>)" for Row >= RowCount; negative rows pass.
  void EnsureRow(int Row) const;
  void CalcStartEndRows(const TKIRVAAppt* Appt, TDateTime Date, int& StartRow,
                        int& EndRow) const;

  // ---- page geometry and drawing (printer pixels, the body's corner at (0, 0)) ------------
  // The page's grid as the day view's layout: its first row and column at the top left,
  // every column P.ColWidth wide.
  TDaysGridLayout PageLayoutOf(const TKIRVADaysPageInfo& P) const;
  // The area of the page's columns and rows.
  TRect PageGridRect(const TKIRVADaysPageInfo& P) const;
  TRect CellRect(int Col, int Row, const TKIRVADaysPageInfo& P) const;
  TRect VirtualGroupHdrRect(int Col, const TKIRVADaysPageInfo& P) const;
  void GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const;
  // EKIRVADaysError "Map col not found for appointment", EKIRVAPrinterError "Corrupt
  // appointment map" when the column's map does not hold Appt.
  TRect GetApptRect(int Col, TKIRVAAppt* Appt, const TKIRVADaysPageInfo& P) const;

  // The drawing of a page: the day view's elements through the grid painter, with nothing
  // selected or focused, prime time as a plain fill, and picture sizes scaled from the
  // screen to the printer.
  void DrawCorner(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  void DrawEmptyColHdr(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  // One per run of equal group titles among the page's columns, clipped to the page's
  // group band.
  void DrawGroupHdrs(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  void DrawColGroupHdr(TCanvas* Canvas, int Col, const TKIRVADaysPageInfo& P, bool GroupHdr);
  void DrawRowHdr(TCanvas* Canvas, int Row, const TKIRVADaysPageInfo& P);
  void DrawFancyRowHdrs(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  std::string GetMinorLabel(int Row, const TKIRVADaysPageInfo& P) const;
  // The width of "22:22a" in the minor font, on the page canvas: printer pixels.
  virtual int GetMinorTickLength(TCanvas* Canvas);
  virtual int GetMajorTickLength();
  void DrawDataCell(TCanvas* Canvas, int Col, int Row, const TKIRVADaysPageInfo& P);
  // The appointments of the page's columns and rows (All: of every column and row), each
  // counted and announced through OnApptProgress, with the messages processed after each.
  void DrawAppts(TCanvas* Canvas, bool All, const TKIRVADaysPageInfo& P);
  // Drawn on the page as drawing (a bitmap only for its pictures), clipped to the page's
  // grid; OnDrawAppt sees the box at (0, 0), through the canvas's viewport origin.
  void DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow,
                const TKIRVADaysPageInfo& P);
  void DrawApptDetail(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt, int Col,
                      int StartRow, int EndRow);
  TColor GetApptDispColor(const TKIRVAAppt* Appt) const;
  // A plain copy of SrcRect of Bitmap stretched into DestRect, without smoothing.
  static void PrintBitmap(TCanvas* Canvas, const TRect& SrcRect, const TRect& DestRect,
                          const TBitmap* Bitmap);
  // Picture rows in printer pixels: the image lists hold screen-sized pictures.
  void CreatePicDrawList(const TRect& Rect, const TKIRVAAppt* Appt, TPicDrawList& List) const;
  void FilterPicDrawList(const TRect& Rect, TPicDrawList& List, int& PicHeight) const;
  void DrawListPics(TCanvas* Canvas, const TRect& Rect, const TPicDrawList& List) const;
  static void ClearPicDrawList(TPicDrawList& List) { List.clear(); }


  // ---- published properties ---------------------------------------------------------------
  TKIRVADaysPrinterPageLayout* PageLayout() const { return DaysPageLayout(); }
  TKIRVADaysPrinterPageLayout* DaysPageLayout() const;

  TKIRVADaysApptAttr* ApptAttr() const { return FApptAttr.get(); }
  void SetApptAttr(const TKIRVADaysApptAttr* Value);
  TKIRVADaysApptBar* ApptBar() const { return FApptBar.get(); }
  void SetApptBar(const TKIRVADaysApptBar* Value);
  int ApptBuffer() const { return FApptBuffer; }
  void SetApptBuffer(int Value);
  int ColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(int Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TKIRVADaysCols* Cols() const { return FCols.get(); }
  void SetCols(const TKIRVADaysCols* Value);
  TColTitleStyle ColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TColTitleStyle Value);
  // A new format retitles the columns, whose titles carry their dates.
  void SetDateFormat(const std::string& Value) override;
  TKIRVADaysFancyRowHdrAttr* FancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr* Value);
  bool FormattedDesc() const { return FFormattedDesc; }
  void SetFormattedDesc(bool Value);
  int Granularity() const { return FGranularity; }
  // To a divisor of 60 (7 becomes 6, 45 becomes 30, 0 becomes 1); RowHeight is kept
  // within what a day of such rows allows; a new value rebuilds every column's map.
  void SetGranularity(int Value);
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  TKIRVADaysHdrAttr* GroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(const TKIRVADaysHdrAttr* Value);
  int GroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(int Value);
  TKIRVADaysGrouping Grouping() const { return FGrouping; }
  void SetGrouping(TKIRVADaysGrouping Value);
  TKIRVADaysHdrAttr* HdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(const TKIRVADaysHdrAttr* Value);
  int MinColWidth() const { return FMinColWidth; }
  void SetMinColWidth(int Value);  // at least 5
  // The lowest a row may become on a page, in Measure: 12 (0.12 in) until set, at least 1.
  int MinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(int Value);  // at least 1
  TKIRVADaysPrimeTime* PrimeTime() const { return FPrimeTime.get(); }
  void SetPrimeTime(const TKIRVADaysPrimeTime* Value);
  TRowHdrType RowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TRowHdrType Value);
  int RowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(int Value);
  // Kept, copied and converted; pages size their rows themselves.
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value);
  bool ShowPics() const { return FShowPics; }
  void SetShowPics(bool Value);
  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value);
  TKIRVADaysThresholds* Thresholds() const { return FThresholds.get(); }
  void SetThresholds(const TKIRVADaysThresholds* Value);
  // The day view's options for crowded days, as on screen (the now line is not printed);
  // each off by default. MinLaneWidth is in printer pixels, whatever the Measure.
  bool ExactTimes() const { return FExactTimes; }
  void SetExactTimes(bool Value);  // rebuilds every column's map
  int MinLaneWidth() const { return FMinLaneWidth; }
  void SetMinLaneWidth(int Value);  // below 0 becomes 0
  bool FitText() const { return FFitText; }
  void SetFitText(bool Value);
  // What the pages of the last Prepare drew: boxes, and appointments counted in "+N"
  // markers (once per page they show on).
  int DrawnBoxes() const { return FDrawnBoxes; }
  int DrawnHidden() const { return FDrawnHidden; }

  // Converts every stored size to the new unit (allowed while a document exists).
  void SetMeasure(TPrinterMeasure Value) override;

  TDrawCornerEvent OnDrawCorner;
  TDrawHdrEvent OnDrawGroupHdr;
  TDrawHdrEvent OnDrawMinorRowHdr;
  TDrawHdrEvent OnDrawMajorRowHdr;
  TUpdateTitlesEvent OnUpdateColTitles;
  TDrawHdrEvent OnDrawColHdr;
  TDrawHdrEvent OnDrawRowHdr;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawApptEvent OnDrawAppt;
  TDrawApptBarEvent OnDrawApptBar;
  TProgressEvent OnApptProgress;


  // ---- the server ---------------------------------------------------------------------------
  // A printer given its server after its columns connects them then.
  void SetServer(TKIRVAServer* Value) override;
  // A column whose schedule the server lets go of lets go of it too, so that no column
  // keeps a schedule this printer no longer holds.
  void RelSchedNotification(TKIRVASched* Schedule) override;
  // A column letting go keeps the schedule held while another column still shows it.
  void ReleaseSchedule(const std::string& Name, TDateTime Date) override;

protected:
  void Loaded() override;
  void DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) override;
  std::unique_ptr<TKIRVAPrinterPageLayout> CreateLayout() override;

private:
  TDaysRowRules RowRules() const { return TDaysRowRules(FGranularity); }
  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  void ProcessMessages();
  // DrawAppt without giving the canvas its tools back (DrawAppts does, after all boxes).
  void DrawApptOnPage(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow,
                      const TKIRVADaysPageInfo& P);
  class TPagePainter;
  // The painter's settings for this printer's pages.
  TDaysPaintSettings PaintSettings();

  std::unique_ptr<TKIRVADaysApptAttr> FApptAttr;
  std::unique_ptr<TKIRVADaysApptBar> FApptBar;
  int FApptBuffer = 0;
  bool FExactTimes = false;
  int FMinLaneWidth = 0;
  bool FFitText = false;
  int FDrawnBoxes = 0;
  int FDrawnHidden = 0;
  int FColHdrHeight = 0;
  TColor FColor = 0;
  std::unique_ptr<TKIRVADaysCols> FCols;
  TColTitleStyle FColTitleStyle = ctsSingleClip;
  std::unique_ptr<TKIRVADaysFancyRowHdrAttr> FFancyRowHdrAttr;
  bool FFormattedDesc = false;
  int FGranularity = 0;
  TColor FGridLineColor = 0;
  std::unique_ptr<TKIRVADaysHdrAttr> FGroupHdrAttr;
  int FGroupHdrHeight = 25;
  TKIRVADaysGrouping FGrouping = grNone;
  std::unique_ptr<TKIRVADaysHdrAttr> FHdrAttr;
  int FMinColWidth = 0;
  // A new printer lays out pages without being told (0 made Prepare fail); in the default
  // measure, hundredths of an inch: the day view's 12 screen pixels.
  int FMinRowHeight = 12;
  std::unique_ptr<TKIRVADaysPrimeTime> FPrimeTime;
  TRowHdrType FRowHdrType = rhGrid;
  int FRowHdrWidth = 0;
  int FRowHeight = 0;
  bool FShowPics = false;
  bool FShowText = false;
  std::unique_ptr<TKIRVADaysThresholds> FThresholds;

  int FApptTotal = 0;  // counted by CreateDoc
  std::vector<std::unique_ptr<TKIRVADaysPageInfo>> FPageInfo;
  int FDrawnAppts = 0;
  bool FPrepared = false;
};

}  // namespace kirva
