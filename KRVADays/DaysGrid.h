#pragma once

// The geometry of a grid of day columns, apart from any control: the group and column
// header bands, the row header, the columns from the first one shown and the rows from the
// first one shown, and the lanes of an appointment within a column. The day view builds
// one from its properties whenever it is asked (nothing is cached, so nothing goes stale);
// the day printer builds one per page, in printer pixels.

#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

class TKIRVADaysCols;

/// The geometry of a day grid, in the pixels of the surface drawn on (see the file's
/// comment). Plain values: the caller fills them in.
struct KIRVA_DAYS_API TDaysGridLayout {
  const TKIRVADaysCols* Cols = nullptr;  ///< the columns (not owned)
  int RowHdrWidth = 0;  ///< the row header's width
  int GroupHdrHeight = 0;  ///< the group band as drawn: 0 without grouping
  int ColHdrHeight = 0;  ///< the column header's height
  int RowHeight = 1;  ///< every row's height
  int TopRow = 0;  ///< the first row shown
  int LeftCol = 0;  ///< the first column shown
  int ApptBuffer = 0;  ///< pixels kept free right of every appointment in its lane
  /// When above 0, every column is this wide whatever its own Width (a printed page's
  /// columns all share the page's column width).
  int FixedColWidth = 0;
  /// Where the grid's top-left corner lies on the surface drawn on.
  TPoint Origin{0, 0};

  /// The group and column header bands together.
  int GroupColHdrsHeight() const { return SatAdd(GroupHdrHeight, ColHdrHeight); }
  /// Column Col's width: FixedColWidth when set, else the column's own Width.
  int ColWidth(int Col) const;
  /// The left edge of a column, left of the first column shown too (negative offsets).
  int ColLeft(int Col) const;
  /// The top edge of a row, above the first row shown too.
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
  /// The exact inverse of the lane layout: the lane (1..Count) whose pixels hold offset X of
  /// a column Width pixels wide; points left of the column give 1, right of it Count.
  static int LocateDivCol(int X, int Width, int Count);
  /// The left offset of lane Lane (1-based) and its width, within a column.
  static void LaneSpan(int Width, int Count, int Lane, int& Offset, int& LaneWidth);
};

}  // namespace kirva
