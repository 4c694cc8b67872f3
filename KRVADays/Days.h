#pragma once

// The day view: columns of schedules side by side, across the time rows of a day at a
// granularity of minutes per row, with group and column headers above, a time scale on the
// left and the appointments of each column laid out by its appointment map.
//
// The members are grouped by concern: construction, properties, server notifications and
// loading; rows and times, areas, rectangles, hit tests, visible ranges, scrolling into
// view, date navigation and grouping; the scroll bars; painting of the grid, the headers,
// the time scale and the appointments; cell selection, its queries, appointment
// navigation, keys and wheel; sizing, moving, dragging and dropping, hints while hovering;
// the in-place editor and quick entry.
// The model (map, columns, templates) knows nothing of painting; painting reads the
// geometry and never changes state; mouse and keys change state through the same setters
// a program calls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Controls.h"
#include "Framework/Forms.h"
#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/StdCtrls.h"
#include "KRVAServer/Clients.h"
#include "KRVAServer/Hint.h"
#include "KRVADays/DaysAttr.h"
#include "KRVADays/DaysBand.h"
#include "KRVADays/DaysCols.h"
#include "KRVADays/DaysColsOwner.h"
#include "KRVADays/DaysGrid.h"
#include "KRVADays/DaysGridPaint.h"
#include "KRVADays/DaysScroll.h"
#include "KRVADays/DaysTmpl.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

class TInPlaceApptEditor;
class TDragObject;
class TKIRVADaysAccessible;

/// The day-view grid control (see the file's comment). Connect it to a server (Server),
/// give it columns (Cols, or a Template) and it shows and edits their appointments. Sizes
/// are pixels at CurrentPPI; its own errors are EKIRVADaysError.
class KIRVA_DAYS_API TKIRVADays : public TKIRVAControl, public TKIRVADaysColsOwnerOf<TKIRVADays> {
public:
  /// 400 x 300, with every owned object.
  explicit TKIRVADays(TComponent* AOwner = nullptr);
  ~TKIRVADays() override;

  ///@{
  /// The control's version: 1.2.0, and as text.
  static void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release);
  static std::string VerStr();
  ///@}

  // ---- published properties --------------------------------------------------------------
  // The owned objects (Cols, Template, the attributes) are never replaced: their setters
  // copy the given object's values (Assign) and repaint.
  ///@{
  /// A one-pixel (or, with Ctl3D, sunken) border (bsSingle, the default) or none.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);  ///< re-creates the window
  ///@}
  ///@{
  /// Whether the columns share the data width between them (true by default); turning
  /// it on divides it again.
  bool AutoSizeCols() const { return FAutoSizeCols; }
  void SetAutoSizeCols(bool Value);
  ///@}
  ///@{
  /// Minutes per row (30 by default): one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60.
  /// A new value fires OnGranularityChanged, after the maps are rebuilt; RowHeight is
  /// capped so that a day stays below 32768 pixels.
  int Granularity() const { return FGranularity; }
  /// Through OnGranularityChanging, then to a divisor of 60; keeps the time at the top.
  void SetGranularity(int Value);
  ///@}
  ///@{
  /// The column header's height (30 at first); at most the client height without the
  /// horizontal scroll bar, at least 1.
  int ColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(int Value);
  ///@}
  ///@{
  /// The columns, owned by the control.
  TKIRVADaysCols* Cols() const { return FCols.get(); }
  void SetCols(const TKIRVADaysCols* Value);
  ///@}
  ///@{
  /// The width a new column gets while AutoSizeCols is off (100 by default).
  int DefColWidth() const { return FDefColWidth; }
  void SetDefColWidth(int Value) { FDefColWidth = Value; }
  ///@}
  ///@{
  /// The narrowest a column may be (5 by default; below 5 becomes 5); narrower columns
  /// are widened to it.
  int MinColWidth() const { return FMinColWidth; }
  void SetMinColWidth(int Value);
  ///@}
  ///@{
  /// The lowest RowHeight may be (12 by default; below 5 becomes 5).
  int MinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(int Value);
  ///@}
  ///@{
  /// What the user may do and what is shown (TKIRVADaysOption); a change repaints.
  TKIRVADaysOptions Options() const { return FOptions; }
  void SetOptions(TKIRVADaysOptions Value);
  ///@}
  ///@{
  /// The row header's width (75 at first); at most the client width without the vertical
  /// scroll bar, at least 1.
  int RowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(int Value);
  ///@}
  ///@{
  /// Every row's height (25 by default): between MinRowHeight and the data height, and
  /// no more than a day of rows below 32768 pixels allows.
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value);
  ///@}
  ///@{
  /// The column generator, owned by the control.
  TKIRVADaysTemplate* Template() const { return FTemplate.get(); }
  void SetTemplate(const TKIRVADaysTemplate* Value);
  ///@}
  ///@{
  /// How columns are titled and grouped (grNone by default: no group band); a change
  /// makes the titles again.
  TKIRVADaysGrouping Grouping() const { return FGrouping; }
  void SetGrouping(TKIRVADaysGrouping Value);
  ///@}
  ///@{
  /// The group band's height (25 by default; 0 to the client height), drawn only with a
  /// grouping.
  int GroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(int Value);
  ///@}

  ///@{
  /// The attributes of appointments and of the selected one.
  TKIRVADaysApptAttr* ApptAttr() const { return FApptAttr.get(); }
  void SetApptAttr(const TKIRVADaysApptAttr* Value);
  TKIRVADaysApptAttr* SelApptAttr() const { return FSelApptAttr.get(); }
  void SetSelApptAttr(const TKIRVADaysApptAttr* Value);
  ///@}
  ///@{
  /// The attributes of column and row headers, and of selected ones (red and bold at
  /// first).
  TKIRVADaysHdrAttr* HdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(const TKIRVADaysHdrAttr* Value);
  TKIRVADaysHdrAttr* SelHdrAttr() const { return FSelHdrAttr.get(); }
  void SetSelHdrAttr(const TKIRVADaysHdrAttr* Value);
  ///@}
  ///@{
  /// The attributes of group headers, and of selected ones (red and bold at first).
  TKIRVADaysHdrAttr* GroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(const TKIRVADaysHdrAttr* Value);
  TKIRVADaysHdrAttr* SelGroupHdrAttr() const { return FSelGroupHdrAttr.get(); }
  void SetSelGroupHdrAttr(const TKIRVADaysHdrAttr* Value);
  ///@}
  ///@{
  /// The attributes of the fancy time ruler, and of its selected rows (red ticks and
  /// fonts at first).
  TKIRVADaysFancyRowHdrAttr* FancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr* Value);
  TKIRVADaysFancyRowHdrAttr* SelFancyRowHdrAttr() const { return FSelFancyRowHdrAttr.get(); }
  void SetSelFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr* Value);
  ///@}
  ///@{
  /// How selected cells are marked.
  TSelCellAttr* SelCellAttr() const { return FSelCellAttr.get(); }
  void SetSelCellAttr(const TSelCellAttr* Value);
  ///@}
  ///@{
  /// The bar beside every appointment.
  TKIRVADaysApptBar* ApptBar() const { return FApptBar.get(); }
  void SetApptBar(const TKIRVADaysApptBar* Value);
  ///@}
  ///@{
  /// The selected appointment's grab handles.
  TKIRVADaysGrabHandles* GrabHandles() const { return FGrabHandles.get(); }
  void SetGrabHandles(const TKIRVADaysGrabHandles* Value);
  ///@}
  ///@{
  /// The prime-time band.
  TKIRVADaysPrimeTime* PrimeTime() const { return FPrimeTime.get(); }
  void SetPrimeTime(const TKIRVADaysPrimeTime* Value);
  ///@}
  ///@{
  /// When text, pictures and the in-place editor fit a box.
  TKIRVADaysThresholds* Thresholds() const { return FThresholds.get(); }
  void SetThresholds(const TKIRVADaysThresholds* Value);
  ///@}
  ///@{
  /// The hints' colour and pauses.
  TKIRVAHintProps* KIRVAHintProps() const { return FHintProps.get(); }
  void SetKIRVAHintProps(const TKIRVAHintProps* Value);
  ///@}

  ///@{
  /// Pixels kept free right of every appointment in its column (5 by default; below 0
  /// becomes 0).
  int ApptBuffer() const { return FApptBuffer; }
  void SetApptBuffer(int Value);
  ///@}
  ///@{
  /// How column titles fit their header (ctsSingleEllipsis by default).
  TColTitleStyle ColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TColTitleStyle Value);
  ///@}
  ///@{
  /// The lines between cells (clSilver by default).
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  ///@}
  ///@{
  /// The row header's kind: rhFancy (the default), a time ruler, or rhGrid, one time per
  /// row.
  TRowHdrType RowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TRowHdrType Value);
  ///@}
  ///@{
  /// Paints the grid, the headers and the selection in the platform's palette (window,
  /// button face and its text, highlight and its text: a dark or high-contrast theme
  /// follows) instead of the attributes' colours, and keeps every text legible against what
  /// it is drawn on (4.5:1, LegibleColor): an appointment keeps its colour and its text
  /// turns black or white where needed. Off by default (the attributes' colours, as
  /// documented); the day printer does not copy it, paper keeps its own colours.
  bool SystemColors() const { return FSystemColors; }
  void SetSystemColors(bool Value);
  ///@}

  ///@{
  /// The all-day band (DaysBand.h): appointments flagged AllDay or lasting 24 hours or more
  /// are shown as bars across the columns that show them, in a band between the column
  /// headers and the rows that grows to fit them, instead of as boxes over the rows; a drag
  /// between the band and the rows makes an appointment a timed one and back. Off by
  /// default: every appointment in the rows, as documented.
  bool AllDayBand() const { return FAllDayBand; }
  void SetAllDayBand(bool Value);
  ///@}
  ///@{
  /// The most lanes of bars the band grows to (3 at first, at least 1); with more needed,
  /// the last one holds a "+N" marker per column.
  int BandMaxLanes() const { return FBandMaxLanes; }
  void SetBandMaxLanes(int Value);
  ///@}
  ///@{
  /// The height of one bar (20 at first, at least 1).
  int BandBarHeight() const { return FBandBarHeight; }
  void SetBandBarHeight(int Value);
  ///@}
  ///@{
  /// Opened up to show every bar, up to half the view's height, instead of BandMaxLanes
  /// lanes: a click on a "+N" marker opens it, a click on the band's row header part closes
  /// it again, and selecting a hidden bar (with the keys) opens it.
  bool BandExpanded() const { return FBandExpanded; }
  void SetBandExpanded(bool Value);
  ///@}
  /// The band's bars and lanes as they are now (empty without the band).
  const TDaysBand& Band() const;
  /// Whether Appt is shown in the band rather than the rows: the band is on and Appt
  /// belongs there (ShowsInDayBand).
  bool ApptInBand(const TKIRVAAppt* Appt) const { return FAllDayBand && ShowsInDayBand(Appt); }
  /// The band's height in the layout (0 without the band).
  int CalcBandHeight() const;
  /// The band's geometry over Layout (the view's GridLayout).
  TDaysBandGeometry BandGeometry(const TDaysGridLayout& Layout) const;
  /// The bar of Appt in column Col as shown (the empty rectangle when it is not drawn).
  TRect GetBandBarRect(int Col, const TKIRVAAppt* Appt) const;
  ///@{
  /// Readable at any density, each off by default (the documented look). ExactTimes: boxes
  /// begin and end at their minute, lanes from real overlap (snapping stays on rows).
  /// MinLaneWidth above 0 (below 0 becomes 0): lanes narrower are hidden behind a "+N"
  /// marker, whose hint lists them and whose click opens a list to choose one from.
  /// FitText: a title in every box the thresholds' TextWidth characters wide, on one line
  /// with an ellipsis in a box of one line, wrapped in taller ones under the time range.
  /// NowLine: a line in NowLineColor (red by default) at the present time across today's
  /// columns, moved every minute by repainting its strip alone.
  bool ExactTimes() const { return FExactTimes; }
  void SetExactTimes(bool Value);
  int MinLaneWidth() const { return FMinLaneWidth; }
  void SetMinLaneWidth(int Value);
  bool FitText() const { return FFitText; }
  void SetFitText(bool Value);
  bool NowLine() const { return FNowLine; }
  void SetNowLine(bool Value);
  TColor NowLineColor() const { return FNowLineColor; }
  void SetNowLineColor(TColor Value);
  ///@}

  ///@{
  /// The first column shown (-1 without columns); EKIRVADaysError "Column index out of
  /// bounds" for an index that is no column.
  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int Value);
  ///@}
  ///@{
  /// The first row shown (0 by default); past the last row becomes the last row, a
  /// negative one raises EKIRVADaysError "Row index out of bounds".
  int TopRow() const { return FTopRow; }
  void SetTopRow(int Value);
  ///@}
  /// A new format makes every column's titles again and repaints.
  void SetDateFormat(const std::string& Value) override;

  // ---- focus and the selected appointment ------------------------------------------------
  ///@{
  /// The stored focus while the control has the input focus, else -1.
  int FocusedRow() const;
  int FocusedCol() const;
  int GetFocusedRow() const { return FocusedRow(); }
  int GetFocusedCol() const { return FocusedCol(); }
  ///@}
  ///@{
  /// Moves the focus to a row or column (-1: none), gives the control the input focus,
  /// scrolls it into view and fires OnFocusedRowChanged / OnFocusedColChanged.
  /// EKIRVADaysError "Row index out of bounds" / "Column index out of bounds" outside -1
  /// to the last one.
  void SetFocusedRow(int Value);
  void SetFocusedCol(int Value);
  ///@}
  ///@{
  /// The focus as stored, focused or not.
  int StoredFocusedRow() const { return FFocusedRow; }
  int StoredFocusedCol() const { return FFocusedCol; }
  ///@}
  /// The schedule of the focused column; nullptr without focus or when the column is not
  /// connected.
  TKIRVASched* GetFocusedSchedule() const;
  ///@{
  /// The selected appointment (nullptr: none). Setting it fires OnSelectingAppt (which may
  /// change or clear it), finishes an in-place edit, fires OnSelectAppt, stores it, fires
  /// OnSelectedAppt and repaints; nothing when it is the one selected already.
  TKIRVAAppt* SelAppt() const { return FSelAppt; }
  void SetSelAppt(TKIRVAAppt* Appt);
  ///@}

  /// What the mouse is doing: agsNormal, or sizing or moving a part.
  TKIRVADaysState State() const { return FState; }
  /// The control's hint window, owned by the control.
  TKIRVAHint* HintWindow() const { return FHint; }
  /// The in-place editor, owned by the control.
  TInPlaceApptEditor* Editor() const { return FEditor; }
  /// The hint window's event, read and written through the control.
  TShowKIRVAHintEvent& OnShowKIRVAHint() { return FHint->OnShowKIRVAHint; }

  // ---- rows and times ----------------------------------------------------------------------
  /// The row rules at Granularity (TDaysRowRules).
  TDaysRowRules RowRules() const { return TDaysRowRules(FGranularity); }
  ///@{
  /// The row rules (TDaysRowRules) at the control's Granularity. RowStartsHour and
  /// RowEndsHour check the row (EnsureRow).
  int RowsPerHour() const { return RowRules().RowsPerHour(); }
  int RowCount() const { return RowRules().RowCount(); }
  TDateTime RowToTime(int Row) const { return RowRules().RowToTime(Row); }
  int TimeToRow(TDateTime Time) const { return RowRules().TimeToRow(Time); }
  ///@}
  /// The end rule; overridable, so a derived view can change which row an end falls in.
  virtual TDateTime AdjustEndTime(TDateTime Time);
  ///@{
  /// More of the row rules, as above.
  bool RowStartsHour(int Row) const;
  bool RowEndsHour(int Row) const;
  TDateTime RowEndTime(int Row) const { return RowRules().RowEndTime(Row); }
  std::uint16_t RowToHour(int Row) const;
  int HourStartRow(std::uint16_t Hour) const { return RowRules().HourStartRow(Hour); }
  int HourEndRow(std::uint16_t Hour) const { return RowRules().HourEndRow(Hour); }
  ///@}
  /// The rows Appt covers on SchedDate's day: from its start row (0 when it began on an
  /// earlier day) to its end row (the last row when it goes on after this day).
  void CalcStartEndRows(const TKIRVAAppt* Appt, int& StartRow, int& EndRow,
                        TDateTime SchedDate);

  // ---- areas, visible ranges, rectangles, hits --------------------------------------------
  /// The client area less the scroll bars shown.
  TRect GetAdjClientRect() const;
  /// GetAdjClientRect less the row header and the header bands: where the cells are.
  TRect GetDataAreaRect() const;
  ///@{
  /// The data area's size.
  int GetDataWidth() const;
  int GetDataHeight() const;
  ///@}
  ///@{
  /// The group band's height (0 without grouping), and with the column header's and the
  /// all-day band's: where the rows begin.
  int CalcGroupHdrHeight() const;
  int CalcGroupColHdrsHeight() const;
  ///@}
  ///@{
  /// Rows: as many as the data area could show (a part row counts), as many as show from
  /// TopRow, as many as show whole, and the last one showing.
  int PossVisibleRows() const;
  int VisibleRows() const;
  int FullVisibleRows() const;
  int BottomRow() const;
  ///@}
  ///@{
  /// Columns: as many as show from LeftCol, as many as show whole, and the last showing.
  int VisibleCols() const;
  int FullVisibleCols() const;
  int RightCol() const;
  ///@}
  /// The present layout, for painting and for the day printer's reuse of the geometry.
  TDaysGridLayout GridLayout() const;
  /// A cell as shown (Row -2 the group band, -1 the column header, Col -1 the row header),
  /// clipped to its band; empty when it does not show.
  TRect CellRect(int Col, int Row) const;
  /// Any cell, shown or not (TDaysGridLayout::VirtualCellRect).
  TRect VirtualCellRect(int Col, int Row) const;
  /// Col's group header over its whole run of columns, shown or not.
  TRect VirtualGroupHdrRect(int Col) const;
  /// The run of adjacent columns whose group titles equal Col's.
  void GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const;
  /// Whether a column of Col's group is selected.
  bool GroupHdrIsSelected(int Col) const;
  /// EKIRVADaysError "Map col not found for appointment" / "Corrupt appointment map" when
  /// the column's map does not hold Appt; the empty rectangle for null.
  TRect GetApptRect(int Col, TKIRVAAppt* Appt);
  /// The "+N" markers of a column as laid out now (none while MinLaneWidth is 0).
  std::vector<TDaysOverflowMarker> OverflowMarkers(int Col) const;
  /// The marker under a client point; null for none (valid until the next call).
  const TDaysOverflowMarker* OverflowMarkerAt(int X, int Y);
  ///@{
  /// The list a marker's click opens: its appointments, one line each; a click on a line
  /// selects that appointment (drawn in the marker's lane from then on, where it is edited
  /// and dragged like any), a double click opens it in the editor, Escape, a scroll of the
  /// view or a change of its appointments closes the list.
  bool OverflowListShown() const { return FOverflowList.Col >= 0; }
  const TDaysOverflowMarker& OverflowList() const { return FOverflowList; }
  TRect OverflowListRect() const;
  void ShowOverflowList(const TDaysOverflowMarker& Marker);
  void CloseOverflowList();
  ///@}
  /// Scrolls a list taller than the view by Lines (up when negative); false when it moved
  /// not at all. The wheel over the list does so three lines a notch.
  bool ScrollOverflowList(int Lines);
  /// The list's line under a client point: its appointment, null for none.
  TKIRVAAppt* OverflowListApptAt(int X, int Y) const;
  /// Where the now line is drawn: the strip of today's columns shown at the present time,
  /// empty while the option is off or no column shows today.
  TRect NowLineRect();
  ///@{
  /// What the last paint drew: boxes, and appointments counted in markers.
  int PaintedBoxes() const { return FPaintedBoxes; }
  int PaintedHidden() const { return FPaintedHidden; }
  ///@}
  /// TDaysGridLayout::LocateDivCol.
  static int LocateDivCol(int X, int Width, int Count) {
    return TDaysGridLayout::LocateDivCol(X, Width, Count);
  }
  /// The hit test of client point (X, Y): what lies there (TKIRVADaysCoord); true when it
  /// is a data cell (Coord.Valid).
  bool PtToCell(int X, int Y, TKIRVADaysCoord& Coord);

  /// EKIRVADaysError "Row index out of bounds" unless 0 <= Row < RowCount.
  void EnsureRow(int Row) const;
  /// EKIRVADaysError "Column index out of bounds" unless Col is a column.
  void EnsureCol(int Col) const;
  ///@{
  /// Scrolls the least that shows Row (Col) whole; EnsureRow (EnsureCol) first.
  void RowInView(int Row);
  void ColInView(int Col);
  ///@}
  /// Makes the row of Time the top row.
  void TimeToTop(TDateTime Time) { SetTopRow(TimeToRow(Time)); }

  // ---- dates, through the template --------------------------------------------------------
  ///@{
  /// Moves the active template's date (the linear start or the comparative day): a day
  /// back or on, to Date, by N days, months or years (the day of the month kept where the
  /// month has it). Nothing without an active template.
  void PrevDate();
  void NextDate();
  void GotoDate(TDate Date);
  void ScrollDays(int N);
  void ScrollMonths(int N);
  void ScrollYears(int N);
  ///@}

  /// A column letting go keeps the schedule held while another connected column of this
  /// control shows it; any other release (a change of Server) lets go.
  void ReleaseSchedule(const std::string& Name, TDateTime Date) override;

  // ---- scroll bars ------------------------------------------------------------------------
  ///@{
  /// The scroll bars, owned by the control.
  TKIRVADaysScrollBar* VertScrollBar() const { return FVertScrollBar; }
  TKIRVADaysScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
  ///@}
  ///@{
  /// Which bars show (none at first); setting places and shows or hides them.
  TVisibleScrollBars VisibleScrollBars() const { return FVisibleScrollBars; }
  void SetVisibleScrollBars(TVisibleScrollBars Value);
  ///@}
  /// Places the bars: the vertical one right of the cells below the headers, the
  /// horizontal one below the cells right of the row header.
  void AlignScrollBars();
  /// Decides which bars are needed and shows them; true when that re-divided the columns.
  bool CheckSBVis();
  /// Puts the ranges onto the bars shown (rows and columns, a page the whole ones shown);
  /// while the control is disabled, only notes that an update is pending.
  void CheckSBParams();
  /// A bar's OnScroll: the focus comes to the control, an edit finishes, and TopRow or
  /// LeftCol follow the bar.
  void ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
  /// Whether CheckSBParams waits for the control to be enabled again.
  bool ScrollBarUpdatePending() const { return FSBUpdatePending; }
  /// While designed: tells the designer that the form changed, so moved or sized parts get
  /// stored.
  void UpdateDesigner();

  // ---- painting ---------------------------------------------------------------------------
  /// The drawing itself is TDaysGridPainter's (DaysGridPaint.h), shared with the day
  /// printer; these draw one element of the control's present state on Canvas.
  virtual int GetMinorTickLength();  ///< "22:22a" in the fancy header's minor font
  virtual int GetMajorTickLength();  ///< RowHdrWidth
  /// The last complete picture, at client size; empty until the first paint.
  TBitmap* PaintBuffer() const { return FPaintBuffer.get(); }
  ///@{
  /// One element of the present state, drawn as TDaysGridPainter's member of the same name.
  void DrawCorner(TCanvas* Canvas, TKIRVADaysCorner Corner);
  void DrawEmptyColHdr(TCanvas* Canvas);
  void DrawGroupHdrs(TCanvas* Canvas);
  void DrawColGroupHdr(TCanvas* Canvas, int Col, bool GroupHdr);
  void DrawRowHdr(TCanvas* Canvas, int Row);
  void DrawFancyRowHdrs(TCanvas* Canvas);
  void DrawMinor(TCanvas* Canvas, const TRect& Rect, int Row, const std::string& Label,
                 int TickLength, bool Selected);
  std::string GetMinorLabel(int Row);
  void DrawDataCell(TCanvas* Canvas, int Col, int Row);
  void DrawFrame(TCanvas* Canvas, const TRect& Rect, bool Frame3D);
  ///@}
  /// TDaysGridPainter::ManualFocusRect in black.
  static void ManualFocusRect(TCanvas* Canvas, const TRect& Rect) {
    TDaysGridPainter::ManualFocusRect(Canvas, Rect);
  }
  /// Every column measured against its header as if it were shown.
  int GetTallestColTitle(TCanvas* Canvas);

  /// The appointments of the visible columns and rows, or of all of them.
  void DrawAppts(TCanvas* Canvas, bool All);
  ///@{
  /// One appointment's parts, drawn as TDaysGridPainter's members of the same names with
  /// the control's present settings; DrawAppt draws Appt's box in column Col.
  void DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow, int EndRow);
  void DrawApptDetail(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt, bool Selected,
                      int Col, int StartRow, int EndRow);
  TColor GetApptDispColor(const TKIRVAAppt* Appt, bool Selected);
  void DrawApptBar(TCanvas* Canvas, TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                   int StartRow, int EndRow);
  TRect CalcTimeStampRect(const TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                          int StartRow, int EndRow);
  void DrawTimeStamp(TCanvas* Canvas, const TRect& Rect);
  void AdjustForMargins(TRect& Rect);
  void CreatePicDrawList(const TRect& Rect, const TKIRVAAppt* Appt, TPicDrawList& List);
  void FilterPicDrawList(const TRect& Rect, TPicDrawList& List, int& PicHeight);
  static void ClearPicDrawList(TPicDrawList& List) { TDaysGridPainter::ClearPicDrawList(List); }
  void DrawListPics(TCanvas* Canvas, const TRect& Rect, const TPicDrawList& List);
  void CanDrawWhat(TCanvas* Canvas, const TRect& Rect, int PicHeight, bool& CanText,
                   bool& CanPics);
  void DrawGrabHandle(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt, bool TopHandle);
  ///@}

  // ---- selection and keys -----------------------------------------------------------------
  ///@{
  /// Cells are selected by their column's schedule (name and day), so every column showing
  /// a selected schedule-day shows the same selected rows. P.X is a column, P.Y a row.
  /// A linear selection's start is the earlier of its two ends by (day, row).
  TPoint GetSelStart() const;
  TPoint GetSelEnd() const;
  ///@}
  /// (-1, -1) clears; any other point outside the grid is ignored.
  void SetSelStart(const TPoint& P);
  /// Extends to P when P lies on the same schedule-day, the neighbouring day of the same
  /// schedule, another schedule of the same day, or across consecutive days; otherwise the
  /// selection stays as it was. Points outside the grid are ignored.
  void SetSelEnd(const TPoint& P);
  /// Nothing selected: anchor and extent (-1, -1) (SetSelStart).
  void ClearSelection();
  /// Whether cells are selected.
  bool ValidSelection() const;
  /// Whether the cell P (column, row) is selected.
  bool CellIsSelected(const TPoint& P) const;
  /// Whether Col shows a selected schedule-day.
  bool ColIsSelected(int Col) const;
  /// Whether Row is selected in some column.
  bool RowIsSelected(int Row) const;
  /// Column by column, rows increasing within a column.
  TDynPointArray EnumSelCells() const;
  ///@{
  /// The selected columns, in index order, and the selected rows, increasing.
  TDynIntArray EnumSelCols() const;
  TDynIntArray EnumSelRows() const;
  ///@}
  ///@{
  /// The selection's two ends as made: where it started (SetSelStart) and where it was
  /// extended to (SetSelEnd), (-1, -1) for none; and whether it runs across days.
  TPoint SelAnchor() const { return FSelAnchor; }
  TPoint SelExtent() const { return FSelExtent; }
  bool SelLinear() const { return FSelLinear; }
  ///@}

  ///@{
  /// Appointment navigation: each selects the appointment found, scrolls it into view and
  /// puts the selection and the focus on its first cell; nothing changes when none is found.
  /// The first appointment of the first column that has one, the last of the last one,
  /// the next and previous one from the selected appointment (from the focused column on),
  /// and the first of the next or previous column that has one.
  void SelFirstAppt();
  void SelLastAppt();
  void SelNextAppt();
  void SelPrevAppt();
  void SelFirstApptNextCol();
  void SelFirstApptPrevCol();
  ///@}
  /// Scrolls Appt's first row in Col, then Col, into view (nothing for null or an
  /// unconnected column).
  void ApptInView(TKIRVAAppt* Appt, int Col);
  /// Selects and focuses Appt's first cell in Col when Col's schedule holds Appt.
  void SelApptCell(TKIRVAAppt* Appt, int Col);

  // ---- moving and sizing by keys --------------------------------------------------------
  /// With KeyGestures on, Ctrl+M moves and Ctrl+R sizes the selected appointment by keys,
  /// taken before the key table (which leaves these two free): the arrows move it by a row
  /// or a column (sizing: Up and Down move its end by a row, over midnight into the next
  /// day's column of its schedule), Enter drops it as a mouse drop there would
  /// (OnDropAppt / OnSizeAppt, then the same server calls), Ctrl+Enter drops it shared with
  /// the resource it stands on, Escape cancels; while it runs every other key is held. The
  /// place it would go is outlined and told to screen readers, each step fires
  /// OnKeyGesture. A press of the mouse, a drag arriving, the focus leaving or the
  /// appointment going cancels it. Off by default: the keys as documented.
  bool KeyGestures() const { return FKeyGestures; }
  /// Turns moving and sizing by keys on or off (off cancels a gesture under way).
  void SetKeyGestures(bool Value);
  /// The gesture under way: agsMoveAppt, agsSizeAppt, or agsNormal for none.
  TKIRVADaysState KeyGesture() const { return FKeyGesture; }
  /// The appointment the gesture moves or sizes; null without one.
  TKIRVAAppt* KeyGestureAppt() const { return FKeyAppt.Get(); }
  /// Starts moving (agsMoveAppt) or sizing (agsSizeAppt) the selected appointment, from the
  /// focused column when it shows it (else the first that does); false when no appointment
  /// is selected or shown, the options do not let it move or size, or a drag is under way.
  bool BeginKeyGesture(TKIRVADaysState What);
  /// One step by columns and rows (sizing: rows only); false when refused (an edge, or an
  /// end above the start), which fires OnKeyGesture with kgsEdge.
  bool StepKeyGesture(int DCol, int DRow);
  /// Drops where the gesture stands (nothing changes when it took no step); Share keeps the
  /// appointment in its resource too, as Ctrl does for a mouse drop.
  void DropKeyGesture(bool Share);
  /// Ends the gesture with nothing changed.
  void CancelKeyGesture();
  /// Where the appointment would go if dropped now: its span and its resource; false
  /// without a gesture.
  bool KeyGestureSpan(TDateTime& Start, TDateTime& End, std::string& SchedName);
  /// The column and row the gesture stands on: the start's cell (moving), the end's (sizing).
  TPoint KeyGestureCell() const { return TPoint{FDragCoord.Col, FDragCoord.Row}; }

  // ---- editing ------------------------------------------------------------------------------
  /// The editor is open.
  bool Editing() const;
  /// Without text display there is no in-place editing.
  bool CanEdit() const { return FOptions.Contains(agoShowText); }
  /// Opens the editor over Appt's text as column Col shows it. "Column index out of
  /// bounds" for a column that does not exist; nothing when the column does not show Appt,
  /// editing is off, or the box is too small and OnFailEditor does not enlarge it.
  void EditAppt(int Col, TKIRVAAppt* Appt);
  /// Writes the open editor's text back to its appointment and closes it.
  void FinishEditAppt();
  /// Typing a printable character over a selection of cells (no appointment selected)
  /// creates an appointment for the selected time in the selected schedules and opens the
  /// editor with that character.
  virtual void QuickEntry(char32_t Key);

  // ---- mouse, dragging and dropping ---------------------------------------------------------
  /// What a press at Coord would drag (a column or row edge, a header edge, a column to
  /// move, an appointment's grab handle); the drag in progress while there is one.
  TKIRVADaysState CanDragWhat(const TKIRVADaysCoord& Coord);
  ///@{
  /// The control's own drags (sizing and moving parts, State): begin at Coord in NewState,
  /// follow the pointer, end (firing the OnSize / OnMove event that confirms the change),
  /// and draw their feedback. The control's own drags draw their feedback inverted on the
  /// screen, so drawing a figure twice removes it; Erase only decides about the hint.
  void BeginDragging(const TKIRVADaysCoord& Coord, TKIRVADaysState NewState, TKIRVAAppt* Appt);
  void ContinueDragging(const TKIRVADaysCoord& Coord, TKIRVAAppt* Appt);
  void EndDragging(const TKIRVADaysCoord& Coord, TKIRVAAppt* Appt);
  void DrawDrag(const TKIRVADaysCoord& Coord, TKIRVAAppt* Appt, bool Erase);
  ///@}
  ///@{
  /// The end an appointment sized to DragCoord gets, and the span an appointment dropped at
  /// Coord gets. An end that falls exactly on midnight is the last second of the day before,
  /// so that a span reaching midnight does not grow by a whole day.
  void CalcSizeEndTime(TKIRVAAppt* Appt, TDateTime& NewEnd);
  void CalcMoveStartEnd(TKIRVAAppt* Appt, const TKIRVADaysCoord& Coord, bool KeepDates,
                        bool KeepTimes, TDateTime& NewStart, TDateTime& NewEnd);
  ///@}
  /// The span and all-day flag an appointment dragged with DragInfo gets when dropped at
  /// Coord: in the rows as CalcMoveStartEnd has it, unless it comes from the band (then a
  /// timed one from the pointed row, as long as it was when under 24 hours, else one row);
  /// on the band an all-day one from the pointed day, as many days as it had when it comes
  /// from the band, else that day. False where nothing can be dropped.
  bool CalcDropStartEnd(TKIRVAAppt* Appt, const TKIRVADaysCoord& Coord,
                        const TDragInfo* DragInfo, TDateTime& NewStart, TDateTime& NewEnd,
                        bool& NewAllDay);
  /// Moves, shares or re-times the dragged appointment at the client point (X, Y). Nothing
  /// changes for a drag without appointment or source schedule, over a column without
  /// schedule, or from a view of another server; times the appointment would refuse raise
  /// before anything changed.
  void DropAppt(TDragInfo* DragInfo, int X, int Y);
  ///@{
  /// Where the control's drag started and where it is now, and the last point hit-tested.
  const TKIRVADaysCoord& DragStart() const { return FDragStart; }
  const TKIRVADaysCoord& DragCoord() const { return FDragCoord; }
  TPoint HitTestPoint() const { return FHitTestPoint; }
  ///@}
  /// The payload of the appointment drag this view shows: its own while the drag started
  /// here, the source's while a drag from another view is over it.
  TDragInfo* CurrentDragInfo() const;

  // ---- screen readers ----------------------------------------------------------------------
  ///@{
  /// The view's description (DaysAccess.h), made when first asked for; none while the view
  /// is being destroyed. AccessibleDescription reads it without making it.
  TAccessible* Accessible() override;
  TKIRVADaysAccessible* AccessibleDescription() const { return FAccessible.get(); }
  ///@}
  /// Every change the view repaints for also reaches the description.
  void Invalidate() override;

  // ---- events -------------------------------------------------------------------------------
  /// An appointment is dropped: the new schedule, dates and times, and whether it is shared
  /// (kept on its old schedule too); Confirm starts true, false refuses the drop.
  TDropApptEvent OnDropAppt;
  /// An appointment is sized: NewEndDT may be changed; Confirm false refuses.
  TSizeApptEvent OnSizeAppt;
  ///@{
  /// A column, row, column header or row header was sized, or a column moved, with the
  /// mouse: Index is what changed, NewInfo the new size or place (may be changed); Confirm
  /// false refuses.
  TDragRowColEvent OnSizeCol;
  TDragRowColEvent OnSizeRow;
  TDragRowColEvent OnSizeColHdr;
  TDragRowColEvent OnSizeRowHdr;
  TDragRowColEvent OnMoveCol;
  ///@}
  /// The template's date is about to change: NewDate may be changed.
  TDateChangingEvent OnDateChanging;
  /// The template's date changed.
  TNotifyEvent OnDateChanged;
  /// Granularity is about to be set: NewGran may be changed (it is clamped after).
  TGranChangingEvent OnGranularityChanging;
  /// Granularity changed.
  TNotifyEvent OnGranularityChanged;
  /// The colour of the appointments without one of their own, by their first schedule
  /// (a resource's colour); unassigned, or leaving clDefault, ApptAttr's.
  TSchedColorEvent OnGetSchedColor;
  ///@{
  /// The owner-draw events: each fires after its element is drawn, with the element's
  /// rectangle (an appointment's box at (0, 0) of the canvas's viewport).
  TDrawApptEvent OnDrawAppt;
  TDrawApptBarEvent OnDrawApptBar;
  TDrawGrabHandleEvent OnDrawGrabHandle;
  TDrawHdrEvent OnDrawColHdr;
  TDrawHdrEvent OnDrawGroupHdr;
  TDrawHdrEvent OnDrawRowHdr;
  TDrawHdrEvent OnDrawMajorRowHdr;
  TDrawHdrEvent OnDrawMinorRowHdr;
  TDrawCornerEvent OnDrawCorner;
  TDrawDataCellEvent OnDrawDataCell;
  ///@}
  /// The in-place editor is about to open at EditorBounds: the handler may move or size it,
  /// or keep it shut (Fail starts true when the box is too small).
  TFailEditorEvent OnFailEditor;
  /// Quick entry is about to create an appointment for the selected time: the handler may
  /// set its ID and change its span; Confirm false creates nothing.
  TCreateQuickEntryEvent OnCreateQuickEntry;
  /// Quick entry created an appointment and opened the editor on it.
  TNotifyEvent OnQuickEntry;
  ///@{
  /// The user pressed Insert (an appointment), Shift+Insert (a schedule), Delete (the
  /// appointment) or Shift+Delete (the schedule); the application does the work.
  TNotifyEvent OnInsertAppt;
  TNotifyEvent OnInsertSchedule;
  TNotifyEvent OnDeleteAppt;
  TNotifyEvent OnDeleteSchedule;
  ///@}
  /// An appointment is about to be selected (SetSelAppt): the handler may change or clear
  /// it.
  TVarApptEvent OnSelectingAppt;
  /// The selection moves from OldSel to NewSel.
  TSelectApptEvent OnSelectAppt;
  /// The selection moved.
  TNotifyEvent OnSelectedAppt;
  /// A column's titles were made: the handler may change them.
  TUpdateTitlesEvent OnUpdateColTitles;
  ///@{
  /// The focused row or column changed.
  TNotifyEvent OnFocusedRowChanged;
  TNotifyEvent OnFocusedColChanged;
  ///@}
  /// The control's size changed (after its own layout followed).
  TNotifyEvent OnResize;
  /// A word the view tells a screen reader: the handler may put it in the user's language.
  TAccessibleTextEvent OnAccessibleText;
  /// Each step of a move or a sizing by keys (KeyGestures), for the application to say it.
  TKeyGestureEvent OnKeyGesture;

  // ---- server notifications ---------------------------------------------------------------
  /// Outside loading, a new server connects every column at once.
  void SetServer(TKIRVAServer* Value) override;
  /// As the client's; then every column of the schedule's name (exact) and day connects.
  void ReqSchedNotification(TKIRVASched* Schedule) override;
  /// Every column holding the schedule disconnects; then as the client's.
  void RelSchedNotification(TKIRVASched* Schedule) override;
  /// The selected appointment going clears the selection; then as the client's.
  void DestroyApptNotification(TKIRVAAppt* Appt) override;
  /// Every column's map is rebuilt (when next asked), then the control repaints.
  void RefreshControl() override;
  /// The maps of the columns showing Message.Schedule (all for null) are rebuilt; repaints.
  void CNRequestRefresh(TCNRequestRefresh& Message) override;

  /// True while loading from a stream (setters only store).
  bool Loading() const { return ComponentState().Contains(csLoading); }


protected:
  /// Loading ended: the scroll bars take LeftCol and TopRow, the template makes its
  /// columns, and every column connects.
  void Loaded() override;
  /// The size changed: an edit finishes, the bars are placed, RowHeight and the column
  /// widths follow, then OnResize.
  void Resize() override;
  /// Shown at another resolution: the sizes in pixels (headers, rows, columns, the buffer
  /// beside appointments), the attributes' fonts, frames and thresholds follow.
  void ChangeScale(int M, int D) override;
  /// A border or, with Ctl3D, a client edge for bsSingle; children clipped.
  void CreateParams(TCreateParams& Params) override;
  /// The header and appointment attributes that follow the control's font take it.
  void FontChanged() override;
  /// The scroll bars follow Enabled; a pending scroll-bar update runs once enabled.
  void EnabledChanged() override;
  /// The border follows the new look.
  void Ctl3DChanged() override;

  /// Painting: the whole view, through the paint buffer.
  void Paint() override;

  ///@{
  /// Selection and keys: the arrows and paging keys move the focus and the selection,
  /// Insert and Delete fire their events, Ctrl+Insert / Ctrl+Delete change the
  /// granularity, typing starts quick entry (agoQuickEntry), the wheel scrolls.
  void KeyDown(TKey& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void DoEnter() override;
  void DoExit() override;
  void MouseLeave() override;
  ///@}
  ///@{
  /// Fire OnInsertSchedule, OnInsertAppt, OnDeleteAppt and OnDeleteSchedule.
  virtual void DoInsertSchedule();
  virtual void DoInsertAppt();
  virtual void DoDeleteAppt();
  virtual void DoDeleteSchedule();
  ///@}

  ///@{
  /// Mouse, dragging and dropping: selection by press and move, sizing and moving parts,
  /// dragging appointments within and between views, the cursor over each part.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  TCursor CursorAt(int X, int Y) override;
  int DesignHitTest(int X, int Y) override;
  ///@}

private:
  friend class TKIRVADaysCols;
  friend class TKIRVADaysCol;
  friend class TKIRVADaysTemplate;
  friend class TInPlaceApptEditor;
  friend class TKIRVADaysAccessible;

  void CheckScrollBars();  ///< visibility, then ranges (the pair most setters end with)
  void RemapFocusedRow(int OldGranularity);

  // ---- painting ---------------------------------------------------------------------------
  class TPaintContext;  ///< DaysPaintContext.h
  /// A corner's rectangle; BarX: where the last column runs under the vertical bar (-1:
  /// it does not).
  TRect CornerRect(TKIRVADaysCorner Corner, int& BarX) const;
  TDaysRulerRange RulerRange();
  void PaintAppts(TPaintContext& Ctx, TCanvas* Canvas, bool All);
  void PaintNowLine(TCanvas* Canvas);
  void PaintOverflowList(TCanvas* Canvas);
  void NowLineTick();
  void StartNowLineTimer();
  bool DensityMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  bool DensityMouseMove(int X, int Y);

  // ---- published state ---------------------------------------------------------------------
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoSizeCols = true;
  int FGranularity = 30;
  int FColHdrHeight = 30;
  int FDefColWidth = 100;
  int FMinColWidth = 5;
  int FMinRowHeight = 12;
  TKIRVADaysOptions FOptions;
  int FRowHdrWidth = 75;
  int FRowHeight = 25;
  TKIRVADaysGrouping FGrouping = grNone;
  int FGroupHdrHeight = 25;
  int FApptBuffer = 5;
  TColTitleStyle FColTitleStyle = ctsSingleEllipsis;
  TColor FGridLineColor = clSilver;
  TRowHdrType FRowHdrType = rhFancy;
  bool FSystemColors = false;
  bool FAllDayBand = false;
  int FBandMaxLanes = 3;
  int FBandBarHeight = 20;
  bool FBandExpanded = false;
  bool FExactTimes = false;
  int FMinLaneWidth = 0;
  bool FFitText = false;
  bool FNowLine = false;
  TColor FNowLineColor = clRed;
  TTimer* FNowTimer = nullptr;  // a child component: freed with the control
  TRect FNowStrip{0, 0, 0, 0};  // where the line was last drawn
  TDaysOverflowMarker FOverflowList;  // Col -1 while no list is open
  int FOverflowFirst = 0;             // its first line shown
  std::vector<TDaysOverflowMarker> FHitMarkers;
  int FPaintedBoxes = 0;
  int FPaintedHidden = 0;
  int FLeftCol = -1;
  int FTopRow = 0;

  // ---- owned objects, in the order of construction ----------------------------------------
  TKIRVADaysScrollBar* FVertScrollBar = nullptr;  ///< children: freed with the control
  TKIRVADaysScrollBar* FHorzScrollBar = nullptr;
  std::unique_ptr<TKIRVADaysHdrAttr> FHdrAttr;
  std::unique_ptr<TKIRVADaysHdrAttr> FSelHdrAttr;
  std::unique_ptr<TKIRVADaysHdrAttr> FGroupHdrAttr;
  std::unique_ptr<TKIRVADaysHdrAttr> FSelGroupHdrAttr;
  std::unique_ptr<TKIRVADaysFancyRowHdrAttr> FFancyRowHdrAttr;
  std::unique_ptr<TKIRVADaysFancyRowHdrAttr> FSelFancyRowHdrAttr;
  std::unique_ptr<TSelCellAttr> FSelCellAttr;
  std::unique_ptr<TKIRVADaysApptBar> FApptBar;
  std::unique_ptr<TKIRVADaysCols> FCols;
  TInPlaceApptEditor* FEditor = nullptr;  ///< a child: freed with the control
  std::unique_ptr<TKIRVADaysThresholds> FThresholds;
  std::unique_ptr<TKIRVADaysPrimeTime> FPrimeTime;
  std::unique_ptr<TKIRVADaysApptAttr> FApptAttr;
  std::unique_ptr<TKIRVADaysApptAttr> FSelApptAttr;
  std::unique_ptr<TKIRVADaysTemplate> FTemplate;
  std::unique_ptr<TKIRVADaysGrabHandles> FGrabHandles;
  std::unique_ptr<TKIRVAHintProps> FHintProps;
  TKIRVAHint* FHint = nullptr;  ///< owned through the component tree
  std::unique_ptr<TBitmap> FPaintBuffer;

  // ---- frame state ----------------------------------------------------------------------
  int FFocusedRow = -1;
  int FFocusedCol = -1;
  TKIRVAAppt* FSelAppt = nullptr;
  TVisibleScrollBars FVisibleScrollBars;
  bool FSBUpdatePending = false;

  // ---- selection state --------------------------------------------------------------------
  enum class TSelKind : std::uint8_t { None, SingleDay, Linear, Comparative };
  /// The selection's two ends and what their columns show.
  struct TSelInfo {
    TPoint S, E;
    std::string SN, EN;
    std::int64_t SD = 0, ED = 0;
    TSelKind Kind = TSelKind::None;
    bool Valid = false;  ///< both ends are cells of the grid
  };
  TSelInfo SelInfo() const;
  bool InGrid(const TPoint& P) const;
  /// Whether column Col's name is among those of the columns between the selection's ends
  /// (the comparative membership test: letter case ignored).
  bool NameAmongSelCols(const TSelInfo& I, const std::string& Name) const;
  bool ExactNameAmongSelCols(const TSelInfo& I, const std::string& Name) const;
  /// Walks the columns From, From + Step, ... until Pick yields an appointment, then selects
  /// it there.
  template <typename TPick>
  void SelApptWalk(int From, int Step, TPick Pick);
  /// The focused cell moved by a key: select it (extend with Shift), scroll it into view.
  void KeyMove(TShiftState Shift);

  TPoint FSelAnchor{-1, -1};
  TPoint FSelExtent{-1, -1};
  bool FSelLinear = false;

  // ---- mouse state --------------------------------------------------------------------------
  TKIRVADaysState FState = agsNormal;
  TKIRVADaysCoord FDragStart;
  TKIRVADaysCoord FDragCoord;
  TPoint FHitTestPoint{0, 0};
  /// The view an appointment drag over this one came from; its payload is read through it
  /// while the pointer is here, and let go of when the pointer leaves or the drop is over.
  TLiveRef<TKIRVAControl> FDragSource;

  // ---- screen readers ---------------------------------------------------------------------
  std::unique_ptr<TKIRVADaysAccessible> FAccessible;

  // ---- moving and sizing by keys -------------------------------------------------------------
  // The gesture keeps its target in FDragStart (where it began) and FDragCoord (where it
  // stands), which no mouse drag uses meanwhile: a press or an arriving drag ends it first.
  bool KeyGestureKey(TKey Key, TShiftState Shift);
  TKIRVADaysCoord KeyCoord(int Col, int Row) const;
  // The coordinates read again from the columns (their schedules may have been replaced);
  // false when the gesture's columns or appointment are gone.
  bool KeyGestureValid();
  void EndKeyGesture();
  void FireKeyGesture(TKeyGestureStep Step, TKIRVAAppt* Appt);
  void ShowKeyGestureHint();
  void PaintKeyGesture(TCanvas* Canvas);
  // One outline per day of [Start, End] in every column of the schedule Name that shows
  // that day (drawn when Canvas is set, Inset pixels in); false when no column shows any.
  bool OutlineSpan(TCanvas* Canvas, const std::string& Name, TDateTime Start, TDateTime End,
                   TRect& Last, int Inset = 0);
  // The end of the sizing that stands at FDragCoord, through OnSizeAppt.
  void SizeApptToDragCoord();
  void DropApptAt(TDragInfo* DragInfo, const TKIRVADaysCoord& Coord);
  bool FKeyGestures = false;
  TKIRVADaysState FKeyGesture = agsNormal;
  TLiveRef<TKIRVAAppt> FKeyAppt;
  std::string FKeySourceName;
  bool FKeyMoved = false;

  // ---- the all-day band ---------------------------------------------------------------------
  // Built when asked after a change: every geometry question reads the band's height, and
  // a view of a thousand columns must not walk their appointments for each. A change is
  // whatever repaints the view (BandChanged from Invalidate), a refresh of the maps, another
  // column count or another lane limit.
  void BandChanged();
  // The lanes the band may have now: BandMaxLanes, or what half the view holds when open.
  int BandLaneLimit() const;
  // The rows and the vertical bar follow the band's height: at once after a setter, once
  // after a run of refreshes (each connection of a column refreshes the view).
  void BandResized();
  void PostBandCheck();
  mutable TDaysBand FBand;
  mutable bool FBandValid = false;
  mutable std::uint64_t FBandGeneration = 0;
  mutable int FBandCols = 0;
  mutable int FBandLimit = 0;
  int FBandAlignedHeight = 0;
  bool FBandCheckPosted = false;
};

}  // namespace kirva
