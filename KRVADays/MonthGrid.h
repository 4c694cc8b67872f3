#pragma once

// The month grid apart from any control: six weeks of seven days under a band of weekday
// names, each day a title line and one-line entries, with "+N more" when they do not fit.
// The month view and the month printer both lay out and draw through it, so that a page
// shows what the screen shows.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"
#include "Framework/Types.h"

namespace kirva {

class TKIRVAAppt;
class TKIRVASched;

/// The colour of a resource's entries, for appointments without one of their own: Color
/// comes in as the ScheduleColor set for Name (clDefault when none is set).
using TMonthScheduleColorEvent =
    std::function<void(TObject* Sender, const std::string& Name, TColor& Color)>;

/// The weeks of a month grid: six, so that every month fits whatever day it starts on.
inline constexpr int MonthGridWeeks = 6;
/// The days of a month grid, its cells: 42.
inline constexpr int MonthGridDays = MonthGridWeeks * 7;

/// Whether Appt shows as an all-day entry: one marked all-day (TKIRVAAppt::AllDay), or one
/// that covers a whole day or more (a day from 00:00 to 00:00, which the server keeps as
/// ending at 23:59:59, included). The one place that decides it.
KIRVA_DAYS_API bool IsAllDayAppt(const TKIRVAAppt* Appt);

/// The first day the grid of Date's month shows: the last FirstDayOfWeek (1 Monday ...
/// 7 Sunday, as ISO 8601 counts) on or before the first of the month. Values outside 1..7
/// are taken as Monday.
KIRVA_DAYS_API TDate MonthGridStart(TDate Date, int FirstDayOfWeek);

/// The weekday of Date as ISO 8601 counts it: 1 Monday ... 7 Sunday.
KIRVA_DAYS_API int IsoDayOfWeek(TDate Date);

/// One line of a day: an appointment as that day shows it.
struct KIRVA_DAYS_API TMonthEntry {
  /// The appointment listed.
  TKIRVAAppt* Appt = nullptr;
  /// The schedule of the day it was found in first (the resource a drag takes it from).
  TKIRVASched* Schedule = nullptr;
  /// Shown among the all-day entries (IsAllDayAppt).
  bool AllDay = false;
  /// Began on an earlier day: shown without a time, before the day's own timed entries.
  bool Continued = false;
  /// Where the appointment starts (date and time).
  TDateTime Start = 0;
  /// The colour of its mark: the appointment's own, else its resource's, else the view's.
  TColor Color = clDefault;
};

/// All-day entries first, then by start, then by description and ID, so that every paint
/// and every page lists a day alike.
KIRVA_DAYS_API void SortMonthEntries(std::vector<TMonthEntry>& Entries);

/// The resource of Appt whose colour its entry takes: its first resource among Resources,
/// else the one of Schedule (where it was found).
KIRVA_DAYS_API std::string MonthEntryResource(const TKIRVAAppt* Appt, const TKIRVASched* Schedule,
                                              const std::vector<std::string>& Resources);

/// The entries of Day: each appointment of the schedules of Resources on that day once
/// (a shared one is listed once), sorted. ScheduleOf gives the schedule held for a name on
/// a day (nullptr: none); ColorOf the colour of an appointment without its own.
KIRVA_DAYS_API std::vector<TMonthEntry> CollectDayEntries(
    TDate Day, const std::vector<std::string>& Resources,
    const std::function<TKIRVASched*(const std::string& Name, TDate Day)>& ScheduleOf,
    const std::function<TColor(const TKIRVAAppt* Appt, const TKIRVASched* Schedule)>& ColorOf);

/// The text of an entry: the start time in TimeFormat (FormatDateTime's patterns) and the
/// description; an all-day or continued entry shows the description alone.
KIRVA_DAYS_API std::string MonthEntryText(const TMonthEntry& Entry, const std::string& TimeFormat,
                                          const TFormatSettings& Settings);

/// What lies under a point of the grid.
enum TMonthHitKind : std::uint8_t {
  mhNone,       // outside the grid
  mhWeekdays,   // the band of weekday names
  mhDay,        // a day's cell (its title or free space)
  mhEntry,      // one entry of a day
  mhMore        // the "+N more" line of a day
};

/// What a hit test of the month grid found under a point.
struct KIRVA_DAYS_API TMonthHit {
  TMonthHitKind Kind = mhNone;  ///< what lies there
  int Cell = -1;   ///< 0..41, by week then weekday; -1 outside the cells
  int Entry = -1;  ///< the entry's index in its day's sorted list (mhEntry), else -1
  TDate Date = 0;  ///< the cell's day (0 outside the cells)
};

/// The geometry of one grid: where the band, the cells, their titles, entries and "+N more"
/// lines lie. Columns and rows share the space evenly, the leftover pixels going to the
/// first ones, so the cells tile the bounds exactly.
class KIRVA_DAYS_API TMonthGridLayout {
public:
  /// Bounds: the whole grid; FirstDay: the day of cell 0; WeekdayHeight: the band of weekday
  /// names (0 for none); TitleHeight: a day's title line; LineHeight: one entry line. Sizes
  /// below 0 become 0, a line height below 1 becomes 1.
  TMonthGridLayout(const TRect& Bounds, TDate FirstDay, int WeekdayHeight, int TitleHeight,
                   int LineHeight);

  ///@{
  /// The whole grid, the days of its first and last cell, and the heights of an entry line
  /// and of a day's title.
  const TRect& Bounds() const { return FBounds; }
  TDate FirstDay() const { return FFirstDay; }
  TDate LastDay() const { return FFirstDay + (MonthGridDays - 1); }
  int LineHeight() const { return FLineHeight; }
  int TitleHeight() const { return FTitleHeight; }
  ///@}

  /// The band of weekday names; empty when it has no height.
  TRect WeekdayRect() const;
  /// The weekday name's place above column Col (0..6).
  TRect WeekdayCellRect(int Col) const;
  /// Cell 0..41; an empty rectangle outside.
  TRect CellRect(int Cell) const;
  /// The title line at the top of a cell (the day of the month).
  TRect TitleRect(int Cell) const;
  /// The day a cell shows.
  TDate CellDate(int Cell) const { return FFirstDay + Cell; }
  /// The cell that shows Date, -1 when the grid does not.
  int CellOf(TDate Date) const;

  /// How many entry lines a cell has room for.
  int LineCapacity(int Cell) const;
  /// How many of Count entries a cell lists: all when they fit, else one line fewer than
  /// the room, that line showing "+N more".
  int ShownEntries(int Cell, int Count) const;
  /// The entries left to "+N more": 0 when all show.
  int HiddenEntries(int Cell, int Count) const { return Count - ShownEntries(Cell, Count); }
  /// Line Line of a cell's entries (0 first).
  TRect EntryRect(int Cell, int Line) const;
  /// The "+N more" line of a cell listing Count entries; empty when all show.
  TRect MoreRect(int Cell, int Count) const;

  /// What lies under P; CountOf gives the number of entries of a cell.
  TMonthHit HitTest(const TPoint& P, const std::function<int(int Cell)>& CountOf) const;

private:
  int ColLeft(int Col) const;
  int RowTop(int Row) const;

  TRect FBounds;
  TDate FFirstDay;
  int FWeekdayHeight;
  int FTitleHeight;
  int FLineHeight;
};

/// How a grid is drawn: its colours and the font of its texts (the caller's, not owned).
struct KIRVA_DAYS_API TMonthGridStyle {
  const TFont* Font = nullptr;               ///< every text's font (nullptr: the canvas's)
  TColor Background = clWhite;               ///< the days of the month
  TColor OtherMonthBackground = 0xF0F0F0;    ///< the days before and after it
  TColor WeekdayBackground = clBtnFace;      ///< the band of weekday names
  TColor WeekdayText = clBtnText;            ///< the weekday names
  TColor GridLine = clSilver;                ///< the lines between the days, marks' edges
  TColor TitleText = clBlack;                ///< the day numbers of the month
  TColor OtherMonthText = clGray;            ///< the day numbers before and after it
  TColor TodayTitleBackground = 0xF0D8B0;    ///< behind today's title
  TColor SelectedBackground = 0xFFF0E0;      ///< the selected day
  TColor SelectedFrame = clHighlight;        ///< its frame while the view has no focus
  TColor FocusFrame = clHighlight;           ///< its frame while it has
  TColor EntryText = clBlack;                ///< the entries' text
  TColor SelectedEntryBackground = clHighlight;  ///< the selected appointment's line
  TColor SelectedEntryText = clHighlightText;    ///< and its text
  TColor MoreText = clNavy;                  ///< "+N more"
  TColor DefaultEntryColor = 0xD77800;       ///< the mark of an entry without a colour
};

/// One grid's state for drawing: the month it belongs to (its other days are greyed),
/// today, the selected day and appointment, and what the entries of each cell are.
struct KIRVA_DAYS_API TMonthGridState {
  TDate Month = 0;      ///< any day of the shown month
  TDate Today = 0;      ///< the day marked as today (0: none)
  TDate Selected = 0;   ///< the selected day (0: none)
  bool Focused = false;  ///< the view has the focus: the selection's frame is the focus's
  const TKIRVAAppt* SelAppt = nullptr;  ///< the selected appointment (nullptr: none)
  std::string TimeFormat = "t";  ///< how entries write their start (FormatDateTime)
  /// The sorted entries of a cell (0..41); unassigned, no day lists any.
  std::function<const std::vector<TMonthEntry>&(int Cell)> EntriesOf;
};

/// What one drawing of the grid did.
struct KIRVA_DAYS_API TMonthPaintCounters {
  int CellsDrawn = 0;    ///< days the clip reached
  int EntriesDrawn = 0;  ///< entry lines
  int MoreDrawn = 0;     ///< "+N more" lines
};

/// Draws the grid on Canvas: the cells the canvas's clip reaches, each with its title, its
/// entries and its "+N more" line.
KIRVA_DAYS_API TMonthPaintCounters PaintMonthGrid(TCanvas* Canvas, const TMonthGridLayout& Layout,
                                                  const TMonthGridStyle& Style,
                                                  const TMonthGridState& State);

/// "+N more".
KIRVA_DAYS_API std::string MonthMoreText(int Hidden);

}  // namespace kirva
