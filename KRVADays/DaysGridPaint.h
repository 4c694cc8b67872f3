#pragma once

// Drawing the day grid on any canvas: the corners, group and column headers, the plain row
// headers and the fancy time ruler, the data cells with prime time, selection, focus and
// grid lines, and the appointments with their frame, bar, time stamp, pictures, text and
// grab handles. Nothing here holds a control: a painter is built from a grid layout (the
// geometry, TDaysGridLayout), the attributes and a settings struct, draws, and is thrown
// away. The day view builds one per paint from its properties; the day printer builds one
// per page.
//
// How the day printer uses it:
//   - Build a TDaysGridLayout for the page: Cols = the printer's columns, LeftCol =
//     P.StartCol, TopRow = P.StartRow, RowHdrWidth = x0 (0 when the page shows no row
//     header), GroupHdrHeight / ColHdrHeight = the printer's bands (0 when the page shows
//     no column headers), RowHeight = P.RowHeight, FixedColWidth = P.ColWidth (every column
//     of a page is as wide), ApptBuffer = the printer's.
//   - Fill a TDaysPaintSettings with the printer's attributes, colours and options and
//     leave every Sel* attribute, SelAppt and State null: then nothing is selected or
//     focused, no grab handle is drawn, every event gets Selected = false, and the group
//     headers take HdrAttr's frame. Set ForPaper: prime-time cells get a plain fill and the
//     right grid line stops one pixel short of the cell's bottom. Set MoveAppt and SizeAppt
//     false (no room kept for grab handles: the content is the box inset by 2),
//     StampStrokeWidth / StampStemWidth to the printer-scaled pen widths and
//     BoxFontPixelsPerInch to the printer's resolution.
//   - Draw with the element calls (DrawCorner(agcTopLeft, corner rect), DrawEmptyColHdr,
//     DrawGroupHdrs(StartCol, EndCol), DrawColGroupHdr, DrawRowHdr, DrawFancyRowHdrs with
//     a TDaysRulerRange for the page, DrawDataCell, DrawAppt / DrawApptBox with the page's
//     grid as the part that shows). The boxes are drawn on the page itself, as drawing,
//     clipped to the grid; DrawApptDetail draws one appointment into any rectangle.
//   - Pictures differ on paper (image extents scaled to printer pixels, no modified
//     picture): derive from TDaysGridPainter and override CreatePicDrawList,
//     FilterPicDrawList and DrawListPics; DrawApptDetail calls them.

#include <memory>
#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "KRVADays/DaysAttr.h"
#include "KRVADays/DaysGrid.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

class TCustomImageList;
class TStateImageMap;
class TKIRVAAppt;
class TKIRVADaysColsOwner;

/// One entry of a picture draw list: which picture, and where its top-left corner goes.
struct KIRVA_DAYS_API TDrawPicInfo {
  TCustomImageList* ImageList = nullptr;  ///< the list the picture is in (not owned)
  int ImageIndex = -1;  ///< the picture's index in it
  int X = 0;  ///< the picture's left edge
  int Y = 0;  ///< the picture's top edge
};
/// The pictures of one appointment box, in drawing order.
using TPicDrawList = std::vector<TDrawPicInfo>;

/// What is selected and focused where the grid is drawn. The control answers from its
/// selection and its input focus; paper has none (a null state in the settings).
class KIRVA_DAYS_API TDaysPaintState {
public:
  virtual ~TDaysPaintState() = default;
  /// Whether the whole column is selected (its header shows selected).
  virtual bool ColIsSelected(int Col) const = 0;
  /// Whether the row is selected (its row header shows selected).
  virtual bool RowIsSelected(int Row) const = 0;
  /// Whether the cell is selected.
  virtual bool CellIsSelected(int Col, int Row) const = 0;
  /// Whether Col's group header shows selected.
  virtual bool GroupHdrIsSelected(int Col) const = 0;
  ///@{
  /// The selection's first and last cell (X column, Y row).
  virtual TPoint SelStart() const = 0;
  virtual TPoint SelEnd() const = 0;
  ///@}
  /// The cell the selection was started from.
  virtual TPoint SelAnchor() const = 0;
  /// Whether the selection runs from cell to cell across columns (linear) rather than as
  /// a block.
  virtual bool SelLinear() const = 0;
  ///@{
  /// The focused cell; -1 while there is no focus.
  virtual int FocusedCol() const = 0;
  virtual int FocusedRow() const = 0;
  ///@}
};

/// Everything a drawing reads besides the geometry. Pointers are not owned and must outlive
/// the painter; a null event is an unassigned one.
struct KIRVA_DAYS_API TDaysPaintSettings {
  TObject* Sender = nullptr;  ///< the Sender of the owner-draw events
  /// The owner's end rule (the control's may be overridden); prime time and the rows of
  /// appointments follow it.
  TKIRVADaysColsOwner* Owner = nullptr;

  const TKIRVADaysHdrAttr* HdrAttr = nullptr;  ///< column and row headers
  const TKIRVADaysHdrAttr* SelHdrAttr = nullptr;  ///< selected headers (null: as HdrAttr)
  const TKIRVADaysHdrAttr* GroupHdrAttr = nullptr;  ///< group headers
  const TKIRVADaysHdrAttr* SelGroupHdrAttr = nullptr;  ///< selected group headers
  const TKIRVADaysFancyRowHdrAttr* FancyRowHdrAttr = nullptr;  ///< the time ruler
  const TKIRVADaysFancyRowHdrAttr* SelFancyRowHdrAttr = nullptr;  ///< its selected rows
  const TSelCellAttr* SelCellAttr = nullptr;  ///< selected cells
  const TKIRVADaysPrimeTime* PrimeTime = nullptr;  ///< the prime-time fill (null: none)
  const TKIRVADaysApptAttr* ApptAttr = nullptr;  ///< appointment boxes
  const TKIRVADaysApptAttr* SelApptAttr = nullptr;  ///< the selected appointment's box
  const TKIRVADaysApptBar* ApptBar = nullptr;  ///< the bar left of every box
  const TKIRVADaysGrabHandles* GrabHandles = nullptr;  ///< the selected box's handles
  const TKIRVADaysThresholds* Thresholds = nullptr;  ///< when text and pictures fit a box

  /// The owner's OnGetSchedColor (nullptr or empty: none).
  const TSchedColorEvent* SchedColor = nullptr;

  TColor Color = clWindow;  ///< the grid's background
  TColor GridLineColor = clSilver;  ///< the lines between cells
  TColTitleStyle ColTitleStyle = ctsSingleEllipsis;  ///< how column titles fit their header
  TRowHdrType RowHdrType = rhFancy;  ///< the top-left corner's flat lines follow it
  int Granularity = 30;  ///< minutes per row
  std::string TimeFormat = "t";  ///< the plain row header's FormatDateTime pattern

  /// Appointment options.
  bool ShowPics = true;
  bool ShowText = true;  ///< the description in the box
  bool FormattedDesc = false;  ///< the description drawn as formatted text
  bool MoveAppt = true;  ///< top grab handle on the selected appointment, room kept for it
  bool SizeAppt = true;  ///< bottom grab handle, room kept for it
  ///@{
  /// Pen widths of the time stamp: the strokes across, and the stem (0: 2 when the bar is
  /// wider than 5 pixels, else 1).
  int StampStrokeWidth = 1;
  int StampStemWidth = 0;
  ///@}
  /// The printed variants: prime time as a plain fill, the right grid line one pixel
  /// shorter, group headers framed by HdrAttr.
  bool ForPaper = false;
  /// The resolution of the font an appointment's box starts with (the printer's, so that
  /// a handler's text in points comes out at its size on paper); 0: the screen's.
  int BoxFontPixelsPerInch = 0;
  /// Legible on any palette: an appointment's text in black or white where its own colour
  /// has less than 4.5:1 against the box, the box's frame where its colour has less than 3:1
  /// against Color (LegibleColor).
  bool LegibleText = false;
  /// The dotted focus marks.
  TColor FocusColor = clBlack;
  /// Text that fits: a title in every box at least Thresholds' TextWidth characters wide
  /// whatever its height (one line with an ellipsis in a box of one line), the time range
  /// as a first line above the wrapped title where two lines fit.
  bool FitText = false;

  ///@{
  /// The server's pictures (either list may be null).
  /// The server's pictures (either list may be null) and which state picture is which.
  TCustomImageList* CustomImages = nullptr;
  TCustomImageList* StateImages = nullptr;
  const TStateImageMap* StateImageMap = nullptr;
  ///@}

  const TDaysPaintState* State = nullptr;  ///< null: nothing selected, no focus
  const TKIRVAAppt* SelAppt = nullptr;  ///< the selected appointment (null: none)

  ///@{
  /// The owner-draw events, fired after each element is drawn with the element's
  /// rectangle (null or empty: unassigned).
  const TDrawCornerEvent* OnDrawCorner = nullptr;
  const TDrawHdrEvent* OnDrawColHdr = nullptr;
  const TDrawHdrEvent* OnDrawGroupHdr = nullptr;
  const TDrawHdrEvent* OnDrawRowHdr = nullptr;
  const TDrawHdrEvent* OnDrawMinorRowHdr = nullptr;
  const TDrawHdrEvent* OnDrawMajorRowHdr = nullptr;
  const TDrawDataCellEvent* OnDrawDataCell = nullptr;
  const TDrawApptEvent* OnDrawAppt = nullptr;
  const TDrawApptBarEvent* OnDrawApptBar = nullptr;
  const TDrawGrabHandleEvent* OnDrawGrabHandle = nullptr;
  ///@}
};

/// The rows of a time ruler and where its hour labels may reach.
struct KIRVA_DAYS_API TDaysRulerRange {
  int FirstRow = 0;     ///< the first row drawn (the control's TopRow, a page's StartRow)
  int LastRow = 0;      ///< the last row drawn
  /// The last fully shown row: the first row of its hour carries the hour in its label.
  int LastFullRow = 0;
  int MajorTick = 0;    ///< tick length of a row that ends an hour
  int MinorTick = 0;    ///< tick length of the other rows, and the width of the minor area
  /// Hour labels end at the smaller of their band's bottom - 1 and this.
  int LabelBottomLimit = 0;
};

/// Draws the elements of a day grid (headers, time ruler, cells, appointment boxes) by the
/// drawing rules every view and page shares, from a layout and settings it does not own.
class KIRVA_DAYS_API TDaysGridPainter {
public:
  /// Draws by Layout and Settings, which must outlive the painter (they may change
  /// between calls).
  TDaysGridPainter(const TDaysGridLayout& Layout, const TDaysPaintSettings& Settings);
  virtual ~TDaysGridPainter() = default;

  ///@{
  /// The geometry and the settings drawn by.
  const TDaysGridLayout& Layout() const { return *FLayout; }
  const TDaysPaintSettings& Settings() const { return *FSettings; }
  ///@}
  /// The row and time rules of the settings' granularity.
  TDaysRowRules RowRules() const { return TDaysRowRules(FSettings->Granularity); }

  // ---- grid elements
  /// Right and bottom edge in the shadow colour (3-D) or the grid line colour; with 3-D the
  /// top and left edge in the highlight colour.
  void DrawFrame(TCanvas* Canvas, const TRect& R, bool Frame3D) const;
  /// A dotted focus rectangle, pixel by pixel in black (or Color), one phase all around.
  static void ManualFocusRect(TCanvas* Canvas, const TRect& R, TColor Color = clBlack);
  /// A corner at R. TopRightBarX, for agcTopRight: the x of the line drawn where the last
  /// column runs under the vertical scroll bar; -1 for none.
  void DrawCorner(TCanvas* Canvas, TKIRVADaysCorner Corner, const TRect& R,
                  int TopRightBarX = -1) const;
  /// A column header with no column: R in the header colour, a grey line along its bottom.
  void DrawEmptyColHdr(TCanvas* Canvas, const TRect& R) const;
  /// One group header per run of equal group titles among FirstCol..LastCol, at the run's
  /// first column; nothing without a group band or without columns.
  void DrawGroupHdrs(TCanvas* Canvas, int FirstCol, int LastCol) const;
  /// A column header (at its cell) or the group header of the column's group (over the
  /// whole group, also its parts outside the view).
  void DrawColGroupHdr(TCanvas* Canvas, int Col, bool GroupHdr) const;
  /// A plain row header: Row's time in TimeFormat, centred, in the (selected) header
  /// attributes, with the focus mark and frame; then OnDrawRowHdr.
  void DrawRowHdr(TCanvas* Canvas, int Row) const;
  /// The fancy time ruler over Range: an hour label per hour band and a tick and minor
  /// label per row, selected rows marked; OnDrawMajorRowHdr and OnDrawMinorRowHdr follow
  /// their parts.
  void DrawFancyRowHdrs(TCanvas* Canvas, const TDaysRulerRange& Range) const;
  /// One row's minor part of the ruler at R: the tick of TickLength, Label in the minor
  /// area MinorTick wide (selected: in the selected attributes), the focus mark; then
  /// OnDrawMinorRowHdr.
  void DrawMinor(TCanvas* Canvas, const TRect& R, int Row, const std::string& Label,
                 int TickLength, int MinorTick, bool Selected) const;
  /// The minor label of Row on a ruler from FirstRow whose last full row is LastFullRow.
  std::string GetMinorLabel(int Row, int FirstRow, int LastFullRow) const;
  /// The hour label's text ("9", "12p", "14"): First marks the first label drawn.
  std::string MajorLabel(int Hour, bool First) const;
  /// The width of "22:22a" in the fancy header's minor font, on Canvas (its font is kept).
  int MeasureMinorTickLength(TCanvas* Canvas) const;
  /// One grid cell: prime time (a fill on paper, the fill picture on screen), the
  /// selection, the grid lines and the focus mark; then OnDrawDataCell.
  void DrawDataCell(TCanvas* Canvas, int Col, int Row) const;
  /// The tallest column title wrapped into its header, over every column.
  int GetTallestColTitle(TCanvas* Canvas) const;

  // ---- appointments
  /// The box colour of Appt: the selected attributes' colour (selected, unless clDefault),
  /// else the appointment's own (unless clDefault), else the attributes' colour.
  TColor GetApptDispColor(const TKIRVAAppt* Appt, bool Selected) const;
  /// Appt's box R (virtual: it may reach outside the view), of which only the part inside
  /// VisibleArea is drawn (DrawApptBox).
  void DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow,
                const TRect& R, const TRect& VisibleArea) const;
  /// One appointment's box, the way every view and page draws it: Box is the box at its
  /// own (0, 0) (it may be far larger than what shows), Clip the part of it that shows (in
  /// the box's coordinates), Origin where the box's (0, 0) lies on Canvas. The canvas's
  /// viewport origin moves there and its clip narrows to the part that shows, so the
  /// detail and the owner-draw handlers see the box at (0, 0) with the tools a new
  /// picture has, as if it were a bitmap of its own, while nothing outside the part that
  /// shows is touched (no pixel, no memory of the box's size); with nothing showing, the
  /// clip is empty. The canvas's origin and clip are as before afterwards; its tools are
  /// as the box's drawing left them, as after any element (TDaysCanvasTools keeps them
  /// for a caller that needs them back, once around any number of boxes).
  void DrawApptBox(TCanvas* Canvas, const TRect& Box, const TRect& Clip, const TPoint& Origin,
                   TKIRVAAppt* Appt, int Col, int StartRow, int EndRow) const;
  /// The inside of a box R (R at the box's own coordinates): fill and frame, the bar, the
  /// pictures and the text as far as they fit (CanDrawWhat), the grab handles of the
  /// selected appointment; then OnDrawAppt.
  void DrawApptDetail(TCanvas* Canvas, const TRect& R, TKIRVAAppt* Appt, bool Selected,
                      int Col, int StartRow, int EndRow) const;
  /// The bar at BarRect in the appointment's bar colour (or the bar's), its right edge in
  /// the frame colour, and the time stamp unless its style is tssNone; then OnDrawApptBar.
  void DrawApptBar(TCanvas* Canvas, TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                   int StartRow, int EndRow) const;
  /// The part of BarRect that the appointment's own times take within its rows StartRow to
  /// EndRow on column Col's day (all of it for the part of a span on other days).
  TRect CalcTimeStampRect(const TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                          int StartRow, int EndRow) const;
  /// The time stamp at R in the bar's style and colour.
  void DrawTimeStamp(TCanvas* Canvas, const TRect& R) const;
  /// The room inside a box for its contents: 2 pixels in on every side, and the grab
  /// handles' room at the top (MoveAppt) and bottom (SizeAppt).
  void AdjustForMargins(TRect& R) const;
  /// The pictures of Appt in a row from R's top-left, 2 pixels apart: its custom pictures,
  /// then the state pictures that apply (alarm, shared, recurring, modified); none
  /// without ShowPics.
  virtual void CreatePicDrawList(const TRect& R, const TKIRVAAppt* Appt,
                                 TPicDrawList& List) const;
  /// Keeps the pictures that fit R by the thresholds (all or none, whole pictures only),
  /// packed from R's left; PicHeight becomes the tallest kept.
  virtual void FilterPicDrawList(const TRect& R, TPicDrawList& List, int& PicHeight) const;
  /// Draws every picture of List.
  virtual void DrawListPics(TCanvas* Canvas, const TRect& R, const TPicDrawList& List) const;
  /// Empties List.
  static void ClearPicDrawList(TPicDrawList& List) { List.clear(); }
  /// Whether text and pictures fit R, by the thresholds' text size and which of the two
  /// goes first when there is room for one only; ShowText and ShowPics off say no.
  void CanDrawWhat(TCanvas* Canvas, const TRect& R, int PicHeight, bool& CanText,
                   bool& CanPics) const;
  /// A grab handle at R (black outline, the handles' colour); then OnDrawGrabHandle.
  void DrawGrabHandle(TCanvas* Canvas, const TRect& R, TKIRVAAppt* Appt, bool TopHandle) const;

  // ---- density
  /// A "+N" marker, of which only the part inside VisibleArea is drawn.
  void DrawOverflowMarker(TCanvas* Canvas, const TDaysOverflowMarker& Marker,
                          const TRect& VisibleArea) const;
  /// The marker's text: "+" and the count.
  static std::string OverflowMarkerText(const TDaysOverflowMarker& Marker);
  /// The line of an appointment in lists and hints: its time range and its title.
  std::string ApptLine(const TKIRVAAppt* Appt) const;
  /// "9:15–10:00" in the time format.
  std::string TimeRangeText(const TKIRVAAppt* Appt) const;
  /// The list of a marker's appointments in R from the one at First, one line of LineHeight
  /// each, Selected's line highlighted.
  void DrawOverflowList(TCanvas* Canvas, const TRect& R, const TDaysOverflowMarker& Marker,
                        int First, int LineHeight, const TKIRVAAppt* Selected) const;
  /// The now line across Strip (two pixels high).
  static void DrawNowLine(TCanvas* Canvas, const TRect& Strip, TColor Color);

private:
  bool ColSelected(int Col) const;
  bool CellSelected(int Col, int Row) const;
  int FocusedCol() const;
  int FocusedRow() const;
  const TKIRVADaysApptAttr* ApptAttrFor(bool Selected) const;
  void DrawFittedText(TCanvas* Canvas, const TRect& Inner, TRect T, const TKIRVAAppt* Appt) const;
  TDateTime AdjustEndTime(TDateTime Time) const;

  const TDaysGridLayout* FLayout;
  const TDaysPaintSettings* FSettings;
  /// The font a box starts with at BoxFontPixelsPerInch, made once per painter.
  mutable std::unique_ptr<TFont> FBoxFont;
};

/// A canvas's pen, brush and font (with its resolution), put back when the keeper goes.
class KIRVA_DAYS_API TDaysCanvasTools {
public:
  /// Keeps Canvas's tools; the destructor puts them back.
  explicit TDaysCanvasTools(TCanvas* Canvas);
  ~TDaysCanvasTools();
  TDaysCanvasTools(const TDaysCanvasTools&) = delete;
  TDaysCanvasTools& operator=(const TDaysCanvasTools&) = delete;

private:
  TCanvas* FCanvas;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
};

}  // namespace kirva
