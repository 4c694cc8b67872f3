#pragma once

// The all-day band: a strip between the column headers and the time rows where whole-day
// appointments (flagged AllDay, or lasting 24 hours or more) are shown as bars across the
// adjacent columns that show them, instead of as boxes filling the rows. The band is laid
// out apart from any control, like the grid (DaysGrid.h): the day view and the day printer
// build one from their columns, measure it, and draw it with TDaysBandPainter.
//
// Bars get lanes (0 at the top) so that no two bars of one column share a lane; a bar
// keeps its lane over all its columns. When the bars would need more lanes than the band
// may have, the last lane it has holds a "+N" marker in every column where bars are hidden,
// N counting each hidden appointment of that column once.

#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"
#include "KRVADays/DaysGrid.h"

namespace kirva {

class TKIRVAAppt;
class TKIRVADaysCols;
class TDaysGridPainter;

/// Whether an appointment belongs in the all-day band rather than the time rows: flagged
/// AllDay, or lasting 24 hours or more (an end stored as 23:59:59 counts as the following
/// midnight). A night shift from 22:00 to 02:00 stays in the rows.
KIRVA_DAYS_API bool ShowsInDayBand(const TKIRVAAppt* Appt);

/// One bar: Appt across the columns StartCol..EndCol, on lane Lane (0 at the top).
struct KIRVA_DAYS_API TDaysBandBar {
  TKIRVAAppt* Appt = nullptr;  ///< the appointment shown
  int StartCol = 0;            ///< its first column
  int EndCol = 0;              ///< its last column
  int Lane = 0;                ///< its lane, 0 at the top
};

/// The bars of a band and their lanes.
class KIRVA_DAYS_API TDaysBand {
public:
  /// The bars of every column of Cols (a column without schedule shows none), at most
  /// MaxLanes lanes high (at least 1).
  void Build(const TKIRVADaysCols* Cols, int MaxLanes);
  /// No bars.
  void Clear();

  /// Every bar, drawn or hidden, by start column and then lane.
  const std::vector<TDaysBandBar>& Bars() const { return FBars; }
  /// The lanes the bars need.
  int LanesNeeded() const { return FLanesNeeded; }
  /// The lanes that show bars: all that are needed, or one fewer than the maximum when
  /// they do not fit (the last one then holds the markers).
  int BarLanes() const { return Overflow() ? FMaxLanes - 1 : FLanesNeeded; }
  /// More lanes are needed than the band may have: some bars are hidden.
  bool Overflow() const { return FLanesNeeded > FMaxLanes; }
  /// The lanes the band is high: at least one, so that an empty band still takes a drop.
  int ShownLanes() const;
  /// The band's height for bars BarHeight pixels high: its lanes and a pixel above and
  /// below each, and the line that closes it.
  int Height(int BarHeight) const;

  /// Whether a bar of Appt is drawn (false for hidden ones and for appointments not here).
  bool Drawn(const TDaysBandBar& Bar) const { return Bar.Lane < BarLanes(); }
  /// The bar of Appt that covers column Col; null when there is none.
  const TDaysBandBar* BarAt(const TKIRVAAppt* Appt, int Col) const;
  /// The appointments of column Col that the band hides, in the order of their bars.
  std::vector<TKIRVAAppt*> Hidden(int Col) const;
  /// How many there are: the N of the column's "+N" marker (0: no marker).
  int HiddenCount(int Col) const;

private:
  std::vector<TDaysBandBar> FBars;
  int FLanesNeeded = 0;
  int FMaxLanes = 1;
};

/// Where a band's parts lie in a grid layout whose BandHeight it fills.
struct KIRVA_DAYS_API TDaysBandGeometry {
  const TDaysGridLayout* Layout = nullptr;  ///< the grid the band is part of
  int BarHeight = 20;                       ///< the height of one bar

  /// The band's top edge: below the group and column headers.
  int Top() const { return SatAdd(Layout->Origin.Y, Layout->GroupColHdrsHeight()); }
  /// Just below its closing line, where the rows begin.
  int Bottom() const { return SatAdd(Top(), Layout->BandHeight); }
  /// A bar's box: its columns, less a pixel on the left and the buffer on the right, on
  /// its lane.
  TRect BarRect(const TDaysBandBar& Bar) const;
  /// Column Col's cell of lane Lane.
  TRect LaneCell(int Col, int Lane) const;
  /// The band's part of column Col, from its top to its closing line.
  TRect ColRect(int Col) const;
};

/// Draws a band: its row-header part, its cells, the bars that show and the markers.
/// Nothing is selected on paper (a null SelAppt in the painter's settings).
class KIRVA_DAYS_API TDaysBandPainter {
public:
  /// Draws Band in the layout and with the settings of Painter, bars BarHeight high.
  TDaysBandPainter(const TDaysGridPainter& Painter, const TDaysBand& Band, int BarHeight);

  /// The band over the columns FirstCol..LastCol, clipped to Visible (the area right of the
  /// row header, where the columns show); RowHdr: the row header's part is drawn too.
  void Draw(TCanvas* Canvas, int FirstCol, int LastCol, const TRect& Visible,
            bool RowHdr) const;
  /// The marker's text: "+N".
  static std::string MarkerText(int Hidden);

private:
  void DrawBar(TCanvas* Canvas, const TDaysBandBar& Bar, const TRect& Visible) const;

  const TDaysGridPainter& FPainter;
  const TDaysBand& FBand;
  TDaysBandGeometry FGeometry;
};

}  // namespace kirva
