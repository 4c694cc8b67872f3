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
#include "KRVADays/DaysBand.h"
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

/// The page layout of the day printer: the margins and heights of any printer, and how many
/// columns and rows go on a page.
class KIRVA_DAYS_API TKIRVADaysPrinterPageLayout : public TKIRVAPrinterPageLayout {
public:
  /// The layout of aKIRVAPrinter (as TKIRVAPrinterPageLayout's), all four values below 0
  /// or false.
  explicit TKIRVADaysPrinterPageLayout(TKIRVAPrinter* aKIRVAPrinter);

  ///@{
  /// Columns and rows per page: 0 (the default) divides every column, or the whole day,
  /// over one page, down to the printer's MinColWidth and MinRowHeight. Negative values
  /// become 0. Not while a document exists.
  int ColsPerPage() const { return FColsPerPage; }
  void SetColsPerPage(int Value);
  int RowsPerPage() const { return FRowsPerPage; }
  void SetRowsPerPage(int Value);
  ///@}
  ///@{
  /// Repeat the group and column headers on every band of rows, not only the first.
  bool AlwaysShowColHdr() const { return FAlwaysShowColHdr; }
  void SetAlwaysShowColHdr(bool Value);
  ///@}
  ///@{
  /// Repeat the row header on every block of columns, not only the first.
  bool AlwaysShowRowHdr() const { return FAlwaysShowRowHdr; }
  void SetAlwaysShowRowHdr(bool Value);
  ///@}

  /// The margins and heights as any layout does; from another day layout also the four
  /// values above, copied as they are.
  void Assign(const TPersistent* Source) override;

private:
  int FColsPerPage = 0;
  int FRowsPerPage = 0;
  bool FAlwaysShowColHdr = false;
  bool FAlwaysShowRowHdr = false;
};

/// One page of the day printer's document.
class KIRVA_DAYS_API TKIRVADaysPageInfo : public TObject {
public:
  int PageNum = 0;  ///< 1-based
  int StartRow = 0;  ///< the first row on the page
  int EndRow = 0;    ///< the last row on the page
  int StartCol = 0;  ///< the first column on the page
  int EndCol = 0;    ///< the last column on the page
  int RowHeight = 0;  ///< every row of the page, printer pixels
  int ColWidth = 0;   ///< every column of the page, printer pixels
  bool ShowRowHdr = false;  ///< the page has the row header (time ruler)
  bool ShowColHdr = false;  ///< the page has the group and column headers
};

/// The day printer (see the file's comment): the day view's grid on paper. Sizes are in
/// Measure unless said otherwise; its errors are EKIRVAPrinterError.
class KIRVA_DAYS_API TKIRVADaysPrinter : public TKIRVAPrinter,
                                         public TKIRVADaysColsOwnerOf<TKIRVADaysPrinter> {
public:
  /// A day printer with its own columns and appearance objects, measured against the
  /// current printer: like every TKIRVAPrinter it raises EPrinter "There is no default
  /// printer currently selected" where the backend has no printer. Before Prepare it needs
  /// its columns (Cols, SetCols) and a Granularity (SetProperties copies a day view's).
  explicit TKIRVADaysPrinter(TComponent* AOwner = nullptr);
  ~TKIRVADaysPrinter() override;

  /// 1.0.0.
  void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const override;
  std::string VerStr() const override;

  // ---- the document -----------------------------------------------------------------------
  /// Cuts the grid into pages, records every page and finishes the document. Raises
  /// EKIRVAPrinterError when there is nothing to print or the rows cannot be laid out (no
  /// granularity, no minimum row height); any failure discards the document.
  virtual void Prepare();
  /// Copies a day view's settings, sizes scaled from its screen to this printer. The
  /// columns, MinRowHeight, the page layout, the server and the handlers stay as they are.
  virtual void SetProperties(const TKIRVADays* Days);
  /// Fills the page descriptions from the columns, the rows and the page layout.
  virtual void CalcPageInfo();
  /// As TKIRVAPrinter's; counts the appointments of the connected columns (GetApptCount).
  void CreateDoc() override;
  /// As TKIRVAPrinter's; the page descriptions go too.
  void FreeDoc() override;

  ///@{
  /// How many rows (columns) a page holds and how high (wide) each is, in printer pixels,
  /// with or without the headers: the data area divided by RowsPerPage (ColsPerPage; 0:
  /// every row or column), not below MinRowHeight (MinColWidth) nor 1 pixel; at least one
  /// row (column) a page.
  void CalcPageRowInfo(bool ShowColHdr, int& Rows, int& RowHeight) const;
  void CalcPageColInfo(bool ShowRowHdr, int& Cols, int& ColWidth) const;
  ///@}
  /// Drops the page descriptions; the printer is no longer prepared.
  void ClearPageInfo();
  /// 1-based; the printer keeps the description. EKIRVAPrinterError until prepared.
  TKIRVADaysPageInfo* GetPageInfo(int PageNum) const;
  /// The number of page descriptions.
  int PageInfoCount() const { return static_cast<int>(FPageInfo.size()); }
  /// Whether the page descriptions are made (CalcPageInfo, Prepare).
  bool Prepared() const { return FPrepared; }
  /// The appointments of every connected column: counted when the document was created,
  /// counted now when there is none.
  int GetApptCount() const;
  /// The appointments drawn so far by the running Prepare (one per page it appears on).
  int DrawnApptCount() const { return FDrawnAppts; }

  ///@{
  /// Printer pixels: the page body's width less the row header, its height less the
  /// group and column headers (when shown).
  int GetDataWidth(bool ShowRowHdr) const;
  int GetDataHeight(bool ShowColHdr) const;
  ///@}
  ///@{
  /// The measure: the group band's height (0 without grouping), and with the column
  /// header's.
  int CalcGroupHdrHeight() const;
  int CalcGroupColHdrsHeight() const;
  ///@}

  // ---- time rows: the day view's rules at this printer's granularity ----------------------
  ///@{
  /// The day view's row rules (TDaysRowRules) at this printer's Granularity. Until a
  /// granularity is set there are no rows. RowStartsHour and RowEndsHour check the row
  /// (EnsureRow).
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
  ///@}
  /// EKIRVAPrinterError "Invalid row (<Row>)" for Row >= RowCount; negative rows pass.
  void EnsureRow(int Row) const;
  /// The rows Appt covers on Date's day: from its start row (row 0 when it began on an
  /// earlier day) to its end row (the last row when it goes on after this day).
  void CalcStartEndRows(const TKIRVAAppt* Appt, TDateTime Date, int& StartRow,
                        int& EndRow) const;

  // ---- page geometry and drawing (printer pixels, the body's corner at (0, 0)) ------------
  /// The page's grid as the day view's layout: its first row and column at the top left,
  /// every column P.ColWidth wide.
  TDaysGridLayout PageLayoutOf(const TKIRVADaysPageInfo& P) const;
  /// The area of the page's columns and rows.
  TRect PageGridRect(const TKIRVADaysPageInfo& P) const;
  /// A cell of the page as the day view numbers them (Row -2 the group band, -1 the column
  /// header, Col -1 the row header), clipped to the page; empty for what the page does not
  /// show.
  TRect CellRect(int Col, int Row, const TKIRVADaysPageInfo& P) const;
  /// Col's group header over its whole run of columns, on the page's layout.
  TRect VirtualGroupHdrRect(int Col, const TKIRVADaysPageInfo& P) const;
  /// The run of adjacent columns whose group titles equal Col's.
  void GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const;
  /// EKIRVADaysError "Map col not found for appointment", EKIRVAPrinterError "Corrupt
  /// appointment map" when the column's map does not hold Appt.
  TRect GetApptRect(int Col, TKIRVAAppt* Appt, const TKIRVADaysPageInfo& P) const;

  ///@{
  /// The drawing of a page: the day view's elements through the grid painter, with nothing
  /// selected or focused, prime time as a plain fill, and picture sizes scaled from the
  /// screen to the printer.
  void DrawCorner(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  void DrawEmptyColHdr(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  ///@}
  /// One per run of equal group titles among the page's columns, clipped to the page's
  /// group band.
  void DrawGroupHdrs(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  ///@{
  /// A column or group header, a plain row header, the page's fancy time ruler: as the day
  /// view draws them (TDaysGridPainter), on the page's layout.
  void DrawColGroupHdr(TCanvas* Canvas, int Col, const TKIRVADaysPageInfo& P, bool GroupHdr);
  void DrawRowHdr(TCanvas* Canvas, int Row, const TKIRVADaysPageInfo& P);
  void DrawFancyRowHdrs(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  ///@}
  /// The minor label of Row on the page's ruler, the page's last row standing for the
  /// view's last fully shown one.
  std::string GetMinorLabel(int Row, const TKIRVADaysPageInfo& P) const;
  /// The width of "22:22a" in the minor font, on the page canvas: printer pixels.
  virtual int GetMinorTickLength(TCanvas* Canvas);
  /// RowHdrWidth.
  virtual int GetMajorTickLength();
  /// One data cell as the day view draws it, on the page's layout.
  void DrawDataCell(TCanvas* Canvas, int Col, int Row, const TKIRVADaysPageInfo& P);
  /// The appointments of the page's columns and rows (All: of every column and row), each
  /// counted and announced through OnApptProgress, with the messages processed after each.
  void DrawAppts(TCanvas* Canvas, bool All, const TKIRVADaysPageInfo& P);
  /// Drawn on the page as drawing (a bitmap only for its pictures), clipped to the page's
  /// grid; OnDrawAppt sees the box at (0, 0), through the canvas's viewport origin.
  void DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow,
                const TKIRVADaysPageInfo& P);
  /// The inside of a box, as TDaysGridPainter::DrawApptDetail on paper (never selected).
  void DrawApptDetail(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt, int Col,
                      int StartRow, int EndRow);
  /// The appointment's own colour, else ApptAttr's.
  TColor GetApptDispColor(const TKIRVAAppt* Appt) const;
  /// A plain copy of SrcRect of Bitmap stretched into DestRect, without smoothing.
  static void PrintBitmap(TCanvas* Canvas, const TRect& SrcRect, const TRect& DestRect,
                          const TBitmap* Bitmap);
  /// Picture rows in printer pixels: the image lists hold screen-sized pictures.
  void CreatePicDrawList(const TRect& Rect, const TKIRVAAppt* Appt, TPicDrawList& List) const;
  ///@{
  /// As TDaysGridPainter's, with the pictures at printer size.
  void FilterPicDrawList(const TRect& Rect, TPicDrawList& List, int& PicHeight) const;
  void DrawListPics(TCanvas* Canvas, const TRect& Rect, const TPicDrawList& List) const;
  ///@}
  /// Empties List.
  static void ClearPicDrawList(TPicDrawList& List) { List.clear(); }


  // ---- published properties ---------------------------------------------------------------
  // The objects the printer owns are never replaced: their setters copy (Assign). The
  // values start as below; SetProperties copies a day view's.
  ///@{
  /// The page layout, a TKIRVADaysPrinterPageLayout.
  TKIRVADaysPrinterPageLayout* PageLayout() const { return DaysPageLayout(); }
  TKIRVADaysPrinterPageLayout* DaysPageLayout() const;
  ///@}

  ///@{
  /// The appointment boxes' attributes.
  TKIRVADaysApptAttr* ApptAttr() const { return FApptAttr.get(); }
  void SetApptAttr(const TKIRVADaysApptAttr* Value);
  ///@}
  ///@{
  /// The appointment bar's attributes.
  TKIRVADaysApptBar* ApptBar() const { return FApptBar.get(); }
  void SetApptBar(const TKIRVADaysApptBar* Value);
  ///@}
  ///@{
  /// The room kept free right of every appointment in its lane (0 at first).
  int ApptBuffer() const { return FApptBuffer; }
  void SetApptBuffer(int Value);
  ///@}
  ///@{
  /// The column header's height (0 at first).
  int ColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(int Value);
  ///@}
  ///@{
  /// The grid's background (0, black, until set).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The printer's own columns, which connect through its server; setting copies Value's.
  TKIRVADaysCols* Cols() const { return FCols.get(); }
  void SetCols(const TKIRVADaysCols* Value);
  ///@}
  ///@{
  /// How column titles fit their header (ctsSingleClip at first).
  TColTitleStyle ColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TColTitleStyle Value);
  ///@}
  /// A new format retitles the columns, whose titles carry their dates.
  void SetDateFormat(const std::string& Value) override;
  ///@{
  /// The fancy time ruler's attributes.
  TKIRVADaysFancyRowHdrAttr* FancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr* Value);
  ///@}
  ///@{
  /// Whether descriptions are drawn as formatted text (false at first).
  bool FormattedDesc() const { return FFormattedDesc; }
  void SetFormattedDesc(bool Value);
  ///@}
  ///@{
  /// Minutes per row (0 until set: no rows).
  int Granularity() const { return FGranularity; }
  /// To a divisor of 60 (7 becomes 6, 45 becomes 30, 0 becomes 1); RowHeight is kept
  /// within what a day of such rows allows; a new value rebuilds every column's map.
  void SetGranularity(int Value);
  ///@}
  ///@{
  /// The lines between cells (0, black, until set).
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  ///@}
  ///@{
  /// The group headers' attributes.
  TKIRVADaysHdrAttr* GroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(const TKIRVADaysHdrAttr* Value);
  ///@}
  ///@{
  /// The group band's height (25 at first), drawn only with grouping.
  int GroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(int Value);
  ///@}
  ///@{
  /// How columns are grouped and titled (grNone at first).
  TKIRVADaysGrouping Grouping() const { return FGrouping; }
  void SetGrouping(TKIRVADaysGrouping Value);
  ///@}
  ///@{
  /// The column and row headers' attributes.
  TKIRVADaysHdrAttr* HdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(const TKIRVADaysHdrAttr* Value);
  ///@}
  ///@{
  /// The narrowest a column may become on a page.
  int MinColWidth() const { return FMinColWidth; }
  void SetMinColWidth(int Value);  ///< at least 5
  ///@}
  ///@{
  /// The lowest a row may become on a page, in Measure: 12 (0.12 in) until set, at least 1.
  int MinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(int Value);  ///< at least 1
  ///@}
  ///@{
  /// The prime-time band's attributes.
  TKIRVADaysPrimeTime* PrimeTime() const { return FPrimeTime.get(); }
  void SetPrimeTime(const TKIRVADaysPrimeTime* Value);
  ///@}
  ///@{
  /// The row header's kind (rhGrid at first).
  TRowHdrType RowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TRowHdrType Value);
  ///@}
  ///@{
  /// The row header's width (0 at first).
  int RowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(int Value);
  ///@}
  ///@{
  /// Kept, copied and converted; pages size their rows themselves.
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value);
  ///@}
  ///@{
  /// Whether boxes show their pictures and their text (both false at first).
  bool ShowPics() const { return FShowPics; }
  void SetShowPics(bool Value);
  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value);
  ///@}
  ///@{
  /// The drawing thresholds, in Measure on paper.
  TKIRVADaysThresholds* Thresholds() const { return FThresholds.get(); }
  void SetThresholds(const TKIRVADaysThresholds* Value);
  ///@}
  ///@{
  /// The all-day band (as the day view's, DaysBand.h): whole-day appointments as bars above
  /// the rows of every page that shows the column headers, none in the rows. Off at first;
  /// copied from a day view.
  bool AllDayBand() const { return FAllDayBand; }
  void SetAllDayBand(bool Value);
  ///@}
  ///@{
  /// The most lanes of bars (3 at first, at least 1), as the day view's.
  int BandMaxLanes() const { return FBandMaxLanes; }
  void SetBandMaxLanes(int Value);
  ///@}
  ///@{
  /// The height of one bar, in Measure (0.2 in at first); copied from a day view scaled as
  /// the row height is.
  int BandBarHeight() const { return FBandBarHeight; }
  void SetBandBarHeight(int Value);
  ///@}
  /// Whether Appt is printed in the band rather than the rows.
  bool ApptInBand(const TKIRVAAppt* Appt) const { return FAllDayBand && ShowsInDayBand(Appt); }
  /// The band's bars and lanes over every column (empty without the band).
  const TDaysBand& Band() const;
  /// The band's height on a page that shows the column headers, in printer pixels.
  int BandPixels() const;
  /// The band of page P (nothing on a page without column headers).
  void DrawBand(TCanvas* Canvas, const TKIRVADaysPageInfo& P);
  ///@{
  /// The day view's options for crowded days, as on screen (the now line is not printed);
  /// each off by default. SetExactTimes rebuilds every column's map; MinLaneWidth is in
  /// printer pixels, whatever the Measure (below 0 becomes 0).
  bool ExactTimes() const { return FExactTimes; }
  void SetExactTimes(bool Value);
  int MinLaneWidth() const { return FMinLaneWidth; }
  void SetMinLaneWidth(int Value);
  bool FitText() const { return FFitText; }
  void SetFitText(bool Value);
  ///@}
  ///@{
  /// What the pages of the last Prepare drew: boxes, and appointments counted in "+N"
  /// markers (once per page they show on).
  int DrawnBoxes() const { return FDrawnBoxes; }
  int DrawnHidden() const { return FDrawnHidden; }
  ///@}

  /// Converts every stored size to the new unit (allowed while a document exists).
  void SetMeasure(TPrinterMeasure Value) override;

  ///@{
  /// The owner-draw events, as the day view's: each fires after its element is drawn on
  /// a page, with the element's rectangle in page pixels.
  TDrawCornerEvent OnDrawCorner;
  TDrawHdrEvent OnDrawGroupHdr;
  TDrawHdrEvent OnDrawMinorRowHdr;
  TDrawHdrEvent OnDrawMajorRowHdr;
  ///@}
  /// A column's titles were made: the handler may change them.
  TUpdateTitlesEvent OnUpdateColTitles;
  ///@{
  /// Owner-draw events as those above.
  TDrawHdrEvent OnDrawColHdr;
  TDrawHdrEvent OnDrawRowHdr;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawApptEvent OnDrawAppt;
  TDrawApptBarEvent OnDrawApptBar;
  ///@}
  /// The colour of the appointments without one of their own, by their first schedule
  /// (as the day view's OnGetSchedColor).
  TSchedColorEvent OnGetSchedColor;
  /// Fires as Prepare draws the appointments: (0, GetApptCount) first, then (appointments
  /// drawn so far, GetApptCount) after each.
  TProgressEvent OnApptProgress;


  // ---- the server ---------------------------------------------------------------------------
  /// A printer given its server after its columns connects them then.
  void SetServer(TKIRVAServer* Value) override;
  /// A column whose schedule the server lets go of lets go of it too, so that no column
  /// keeps a schedule this printer no longer holds.
  void RelSchedNotification(TKIRVASched* Schedule) override;
  /// A column letting go keeps the schedule held while another column still shows it.
  void ReleaseSchedule(const std::string& Name, TDateTime Date) override;

protected:
  /// Loading ended: the columns connect.
  void Loaded() override;
  /// Draws page PageNum of the page descriptions: headers, ruler, cells, appointments.
  void DrawBody(TCanvas* aCanvas, const TRect& aRect, int PageNum) override;
  /// A TKIRVADaysPrinterPageLayout.
  std::unique_ptr<TKIRVAPrinterPageLayout> CreateLayout() override;

private:
  TDaysRowRules RowRules() const { return TDaysRowRules(FGranularity); }
  bool Loading() const { return ComponentState().Contains(csLoading); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  void ProcessMessages();
  /// DrawAppt without giving the canvas its tools back (DrawAppts does, after all boxes).
  void DrawApptOnPage(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow,
                      const TKIRVADaysPageInfo& P);
  class TPagePainter;
  /// The painter's settings for this printer's pages.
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
  /// A new printer lays out pages without being told (0 made Prepare fail); in the default
  /// measure, hundredths of an inch: the day view's 12 screen pixels.
  int FMinRowHeight = 12;
  std::unique_ptr<TKIRVADaysPrimeTime> FPrimeTime;
  TRowHdrType FRowHdrType = rhGrid;
  int FRowHdrWidth = 0;
  int FRowHeight = 0;
  bool FShowPics = false;
  bool FShowText = false;
  std::unique_ptr<TKIRVADaysThresholds> FThresholds;
  bool FAllDayBand = false;
  int FBandMaxLanes = 3;
  int FBandBarHeight = 20;  // hundredths of an inch in the default measure
  // Built when first asked after the maps were refreshed, as the maps are.
  mutable TDaysBand FBand;
  mutable bool FBandValid = false;
  mutable std::uint64_t FBandGeneration = 0;
  mutable int FBandCols = 0;

  int FApptTotal = 0;  ///< counted by CreateDoc
  std::vector<std::unique_ptr<TKIRVADaysPageInfo>> FPageInfo;
  int FDrawnAppts = 0;
  bool FPrepared = false;
};

}  // namespace kirva
