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

// One entry of a picture draw list: which picture, and where its top-left corner goes.
struct KIRVA_DAYS_API TDrawPicInfo {
  TCustomImageList* ImageList = nullptr;
  int ImageIndex = -1;
  int X = 0;
  int Y = 0;
};
using TPicDrawList = std::vector<TDrawPicInfo>;

// What is selected and focused where the grid is drawn. The control answers from its
// selection and its input focus; paper has none (a null state in the settings).
class KIRVA_DAYS_API TDaysPaintState {
public:
  virtual ~TDaysPaintState() = default;
  virtual bool ColIsSelected(int Col) const = 0;
  virtual bool RowIsSelected(int Row) const = 0;
  virtual bool CellIsSelected(int Col, int Row) const = 0;
  virtual bool GroupHdrIsSelected(int Col) const = 0;
  virtual TPoint SelStart() const = 0;
  virtual TPoint SelEnd() const = 0;
  // The cell the selection was started from.
  virtual TPoint SelAnchor() const = 0;
  virtual bool SelLinear() const = 0;
  // -1 while there is no focus.
  virtual int FocusedCol() const = 0;
  virtual int FocusedRow() const = 0;
};

// Everything a drawing reads besides the geometry. Pointers are not owned and must outlive
// the painter; a null event is an unassigned one.
struct KIRVA_DAYS_API TDaysPaintSettings {
  TObject* Sender = nullptr;  // the Sender of the owner-draw events
  // The owner's end rule (the control's may be overridden); prime time and the rows of
  // appointments follow it.
  TKIRVADaysColsOwner* Owner = nullptr;

  const TKIRVADaysHdrAttr* HdrAttr = nullptr;
  const TKIRVADaysHdrAttr* SelHdrAttr = nullptr;
  const TKIRVADaysHdrAttr* GroupHdrAttr = nullptr;
  const TKIRVADaysHdrAttr* SelGroupHdrAttr = nullptr;
  const TKIRVADaysFancyRowHdrAttr* FancyRowHdrAttr = nullptr;
  const TKIRVADaysFancyRowHdrAttr* SelFancyRowHdrAttr = nullptr;
  const TSelCellAttr* SelCellAttr = nullptr;
  const TKIRVADaysPrimeTime* PrimeTime = nullptr;
  const TKIRVADaysApptAttr* ApptAttr = nullptr;
  const TKIRVADaysApptAttr* SelApptAttr = nullptr;
  const TKIRVADaysApptBar* ApptBar = nullptr;
  const TKIRVADaysGrabHandles* GrabHandles = nullptr;
  const TKIRVADaysThresholds* Thresholds = nullptr;

  TColor Color = clWindow;
  TColor GridLineColor = clSilver;
  TColTitleStyle ColTitleStyle = ctsSingleEllipsis;
  TRowHdrType RowHdrType = rhFancy;  // the top-left corner's flat lines follow it
  int Granularity = 30;
  std::string TimeFormat = "t";

  // Appointment options.
  bool ShowPics = true;
  bool ShowText = true;
  bool FormattedDesc = false;
  bool MoveAppt = true;  // top grab handle on the selected appointment, room kept for it
  bool SizeAppt = true;  // bottom grab handle, room kept for it
  // Pen widths of the time stamp: the strokes across, and the stem (0: 2 when the bar is
  // wider than 5 pixels, else 1).
  int StampStrokeWidth = 1;
  int StampStemWidth = 0;
  // The printed variants: prime time as a plain fill, the right grid line one pixel
  // shorter, group headers framed by HdrAttr.
  bool ForPaper = false;
  // The resolution of the font an appointment's box starts with (the printer's, so that
  // a handler's text in points comes out at its size on paper); 0: the screen's.
  int BoxFontPixelsPerInch = 0;
  // Legible on any palette: an appointment's text in black or white where its own colour
  // has less than 4.5:1 against the box, the box's frame where its colour has less than 3:1
  // against Color (LegibleColor).
  bool LegibleText = false;
  // The dotted focus marks.
  TColor FocusColor = clBlack;
  // Text that fits: a title in every box at least Thresholds' TextWidth characters wide
  // whatever its height (one line with an ellipsis in a box of one line), the time range
  // as a first line above the wrapped title where two lines fit.
  bool FitText = false;

  // The server's pictures (either list may be null).
  TCustomImageList* CustomImages = nullptr;
  TCustomImageList* StateImages = nullptr;
  const TStateImageMap* StateImageMap = nullptr;

  const TDaysPaintState* State = nullptr;  // null: nothing selected, no focus
  const TKIRVAAppt* SelAppt = nullptr;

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
};

// The rows of a time ruler and where its hour labels may reach.
struct KIRVA_DAYS_API TDaysRulerRange {
  int FirstRow = 0;     // the first row drawn (the control's TopRow, a page's StartRow)
  int LastRow = 0;      // the last row drawn
  // The last fully shown row: the first row of its hour carries the hour in its label.
  int LastFullRow = 0;
  int MajorTick = 0;    // tick length of a row that ends an hour
  int MinorTick = 0;    // tick length of the other rows, and the width of the minor area
  // Hour labels end at the smaller of their band's bottom - 1 and this.
  int LabelBottomLimit = 0;
};

class KIRVA_DAYS_API TDaysGridPainter {
public:
  TDaysGridPainter(const TDaysGridLayout& Layout, const TDaysPaintSettings& Settings);
  virtual ~TDaysGridPainter() = default;

  const TDaysGridLayout& Layout() const { return *FLayout; }
  const TDaysPaintSettings& Settings() const { return *FSettings; }
  TDaysRowRules RowRules() const { return TDaysRowRules(FSettings->Granularity); }

  // ---- grid elements
  // Right and bottom edge in the shadow colour (3-D) or the grid line colour; with 3-D the
  // top and left edge in the highlight colour.
  void DrawFrame(TCanvas* Canvas, const TRect& R, bool Frame3D) const;
  // A dotted focus rectangle, pixel by pixel in black (or Color), one phase all around.
  static void ManualFocusRect(TCanvas* Canvas, const TRect& R, TColor Color = clBlack);
  // A corner at R. TopRightBarX, for agcTopRight: the x of the line drawn where the last
  // column runs under the vertical scroll bar; -1 for none.
  void DrawCorner(TCanvas* Canvas, TKIRVADaysCorner Corner, const TRect& R,
                  int TopRightBarX = -1) const;
  void DrawEmptyColHdr(TCanvas* Canvas, const TRect& R) const;
  // One group header per run of equal group titles among FirstCol..LastCol, at the run's
  // first column; nothing without a group band or without columns.
  void DrawGroupHdrs(TCanvas* Canvas, int FirstCol, int LastCol) const;
  // A column header (at its cell) or the group header of the column's group (over the
  // whole group, also its parts outside the view).
  void DrawColGroupHdr(TCanvas* Canvas, int Col, bool GroupHdr) const;
  void DrawRowHdr(TCanvas* Canvas, int Row) const;
  void DrawFancyRowHdrs(TCanvas* Canvas, const TDaysRulerRange& Range) const;
  void DrawMinor(TCanvas* Canvas, const TRect& R, int Row, const std::string& Label,
                 int TickLength, int MinorTick, bool Selected) const;
  // The minor label of Row on a ruler from FirstRow whose last full row is LastFullRow.
  std::string GetMinorLabel(int Row, int FirstRow, int LastFullRow) const;
  // The hour label's text ("9", "12p", "14"): First marks the first label drawn.
  std::string MajorLabel(int Hour, bool First) const;
  // The width of "22:22a" in the fancy header's minor font, on Canvas (its font is kept).
  int MeasureMinorTickLength(TCanvas* Canvas) const;
  void DrawDataCell(TCanvas* Canvas, int Col, int Row) const;
  // The tallest column title wrapped into its header, over every column.
  int GetTallestColTitle(TCanvas* Canvas) const;

  // ---- appointments
  TColor GetApptDispColor(const TKIRVAAppt* Appt, bool Selected) const;
  // Appt's box R (virtual: it may reach outside the view), of which only the part inside
  // VisibleArea is drawn (DrawApptBox).
  void DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow,
                const TRect& R, const TRect& VisibleArea) const;
  // One appointment's box, the way every view and page draws it: Box is the box at its
  // own (0, 0) (it may be far larger than what shows), Clip the part of it that shows (in
  // the box's coordinates), Origin where the box's (0, 0) lies on Canvas. The canvas's
  // viewport origin moves there and its clip narrows to the part that shows, so the
  // detail and the owner-draw handlers see the box at (0, 0) with the tools a new
  // picture has, as if it were a bitmap of its own, while nothing outside the part that
  // shows is touched (no pixel, no memory of the box's size); with nothing showing, the
  // clip is empty. The canvas's origin and clip are as before afterwards; its tools are
  // as the box's drawing left them, as after any element (TDaysCanvasTools keeps them
  // for a caller that needs them back, once around any number of boxes).
  void DrawApptBox(TCanvas* Canvas, const TRect& Box, const TRect& Clip, const TPoint& Origin,
                   TKIRVAAppt* Appt, int Col, int StartRow, int EndRow) const;
  void DrawApptDetail(TCanvas* Canvas, const TRect& R, TKIRVAAppt* Appt, bool Selected,
                      int Col, int StartRow, int EndRow) const;
  void DrawApptBar(TCanvas* Canvas, TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                   int StartRow, int EndRow) const;
  TRect CalcTimeStampRect(const TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                          int StartRow, int EndRow) const;
  void DrawTimeStamp(TCanvas* Canvas, const TRect& R) const;
  void AdjustForMargins(TRect& R) const;
  virtual void CreatePicDrawList(const TRect& R, const TKIRVAAppt* Appt,
                                 TPicDrawList& List) const;
  virtual void FilterPicDrawList(const TRect& R, TPicDrawList& List, int& PicHeight) const;
  virtual void DrawListPics(TCanvas* Canvas, const TRect& R, const TPicDrawList& List) const;
  static void ClearPicDrawList(TPicDrawList& List) { List.clear(); }
  void CanDrawWhat(TCanvas* Canvas, const TRect& R, int PicHeight, bool& CanText,
                   bool& CanPics) const;
  void DrawGrabHandle(TCanvas* Canvas, const TRect& R, TKIRVAAppt* Appt, bool TopHandle) const;

  // ---- density
  // A "+N" marker, of which only the part inside VisibleArea is drawn.
  void DrawOverflowMarker(TCanvas* Canvas, const TDaysOverflowMarker& Marker,
                          const TRect& VisibleArea) const;
  // The marker's text: "+" and the count.
  static std::string OverflowMarkerText(const TDaysOverflowMarker& Marker);
  // The line of an appointment in lists and hints: its time range and its title.
  std::string ApptLine(const TKIRVAAppt* Appt) const;
  // "9:15–10:00" in the time format.
  std::string TimeRangeText(const TKIRVAAppt* Appt) const;
  // The list of a marker's appointments in R from the one at First, one line of LineHeight
  // each, Selected's line highlighted.
  void DrawOverflowList(TCanvas* Canvas, const TRect& R, const TDaysOverflowMarker& Marker,
                        int First, int LineHeight, const TKIRVAAppt* Selected) const;
  // The now line across Strip (two pixels high).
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
  // The font a box starts with at BoxFontPixelsPerInch, made once per painter.
  mutable std::unique_ptr<TFont> FBoxFont;
};

// A canvas's pen, brush and font (with its resolution), put back when the keeper goes.
class KIRVA_DAYS_API TDaysCanvasTools {
public:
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
