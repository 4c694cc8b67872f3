#pragma once

// The geometry of a grid of day columns, apart from any control: the group and column
// header bands, the row header, the columns from the first one shown and the rows from the
// first one shown, and the lanes of an appointment within a column. The day view builds
// one from its properties whenever it is asked (nothing is cached, so nothing goes stale);
// the day printer builds one per page, in printer pixels.

#include <vector>

#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

class TKIRVADaysCols;
class TKIRVAAppt;
struct TApptPlacement;

/// A "+N" marker: where a run of a map group's appointments is hidden because their lanes
/// would be narrower than the minimum, and which they are (earliest first).
struct KIRVA_DAYS_API TDaysOverflowMarker {
  int Col = -1;                    ///< its column
  TRect Rect{0, 0, 0, 0};          ///< where it is drawn, in the marker's lane
  int StartRow = 0;                ///< the first row of the run
  int EndRow = 0;                  ///< the last row of the run
  int StartSec = 0;                ///< where the run begins, in seconds of the column's day
  int EndSec = 0;                  ///< where it ends (exclusive)
  std::vector<TKIRVAAppt*> Appts;  ///< the hidden appointments, earliest first
  /// N of "+N".
  int Count() const { return static_cast<int>(Appts.size()); }
};

/// The geometry of a day grid, in the pixels of the surface drawn on (see the file's
/// comment). Plain values: the caller fills them in.
struct KIRVA_DAYS_API TDaysGridLayout {
  const TKIRVADaysCols* Cols = nullptr;  ///< the columns (not owned)
  int RowHdrWidth = 0;  ///< the row header's width
  int GroupHdrHeight = 0;  ///< the group band as drawn: 0 without grouping
  int ColHdrHeight = 0;  ///< the column header's height
  /// The all-day band between the column headers and the rows (DaysBand.h): 0 without one.
  int BandHeight = 0;
  int RowHeight = 1;  ///< every row's height
  int TopRow = 0;  ///< the first row shown
  int LeftCol = 0;  ///< the first column shown
  int ApptBuffer = 0;  ///< pixels kept free right of every appointment in its lane
  /// When above 0, every column is this wide whatever its own Width (a printed page's
  /// columns all share the page's column width).
  int FixedColWidth = 0;
  /// Where the grid's top-left corner lies on the surface drawn on.
  TPoint Origin{0, 0};

  ///@{
  /// Beyond the documented layout, each off by default. ExactTimes: boxes begin and end at
  /// their minute within their rows (Granularity minutes a row), lanes by real overlap (the
  /// columns' maps are built so). MinLaneWidth above 0: a group whose lanes would be
  /// narrower shows the lanes that fit and a "+N" marker for the rest, in a lane of its
  /// own; ShownAppt (the selected appointment) is drawn in the marker's lane when its own is
  /// hidden, so that what the keyboard reaches is seen.
  bool ExactTimes = false;
  int Granularity = 30;
  int MinLaneWidth = 0;
  const TKIRVAAppt* ShownAppt = nullptr;
  ///@}

  /// The group and column header bands together.
  int GroupColHdrsHeight() const { return SatAdd(GroupHdrHeight, ColHdrHeight); }
  /// Column Col's width: FixedColWidth when set, else the column's own Width.
  int ColWidth(int Col) const;
  /// The left edge of a column, left of the first column shown too (negative offsets).
  int ColLeft(int Col) const;
  /// The top edge of a row, above the first row shown too (the rows begin below the band).
  int RowTop(int Row) const;
  /// Any column and row, shown or not: Row -2 is the group header, -1 the column header;
  /// Col < 0 the row header.
  TRect VirtualCellRect(int Col, int Row) const;
  /// The run of adjacent columns whose group titles equal Col's (exact comparison).
  void GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const;
  /// The group header over Col's whole run of columns (GetGroupStartEndCols), shown or not.
  TRect VirtualGroupHdrRect(int Col) const;
  /// An appointment on lane Lane of LaneCount lanes from StartRow to EndRow in column Col:
  /// the column's width divided so that the first (width mod count) lanes are a pixel
  /// wider, less the buffer kept free right of every appointment.
  TRect LaneRect(int Col, int Lane, int LaneCount, int StartRow, int EndRow) const;
  /// The y of a moment of the day, Sec seconds after midnight, within its row.
  int TimeY(int Sec) const;
  /// How many lanes of a group of LaneCount are drawn in Col: all, or when they would be
  /// narrower than MinLaneWidth, those that fit beside the marker's lane (at least one).
  int ShownLanes(int Col, int LaneCount) const;
  /// An appointment's box from its placement, by the options above; empty when its lane is
  /// hidden. With every option off it is LaneRect of the placement's rows.
  TRect ApptRect(int Col, const TApptPlacement& P) const;
  /// The markers of a column: per map group with hidden lanes, one per run of overlapping
  /// hidden appointments; each hidden appointment is in exactly one. None while
  /// MinLaneWidth is 0.
  std::vector<TDaysOverflowMarker> OverflowMarkers(int Col) const;
  /// The vertical span of Sec0..Sec1 (end exclusive) on the rows Row0..Row1: by seconds with
  /// ExactTimes (at least MinBoxHeight high), else the rows' edges.
  void SpanY(int Row0, int Row1, int Sec0, int Sec1, int& Top, int& Bottom) const;
  /// The least height of a box placed by its exact times.
  static constexpr int MinBoxHeight = 3;

  /// The exact inverse of the lane layout: the lane (1..Count) whose pixels hold offset X of
  /// a column Width pixels wide; points left of the column give 1, right of it Count.
  static int LocateDivCol(int X, int Width, int Count);
  /// The left offset of lane Lane (1-based) and its width, within a column.
  static void LaneSpan(int Width, int Count, int Lane, int& Offset, int& LaneWidth);
};

}  // namespace kirva
