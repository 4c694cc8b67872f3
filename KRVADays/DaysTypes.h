#pragma once

// What the files of the day-view package share: its error class, its enumerations and
// option set, the hit-test record, the event types of the control, the time-row rules that
// the control and the day printer both follow, and a few small helpers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
class TKIRVADaysCol;

/// The error class of the day-view unit.
class KIRVA_DAYS_API EKIRVADaysError : public Exception {
public:
  using Exception::Exception;
};

// ---- enumerations -------------------------------------------------------------------------
/// What the user may do in the day view and what it shows: size columns, rows and headers,
/// move columns, size and move appointments (snapping to rows), edit in place, show
/// pictures, text and hints, keep columns within the data width, quick entry, formatted
/// descriptions.
enum TKIRVADaysOption : std::uint8_t {
  agoSizeCols, agoSizeRows, agoSizeColHdr, agoSizeRowHdr, agoMoveCols, agoSizeAppt,
  agoMoveAppt, agoSnapMove, agoSnapSize, agoEditing, agoShowPics, agoShowText,
  agoShowApptHints, agoShowColHdrHints, agoShowSelHint, agoEnforceMaxColWidth,
  agoQuickEntry, agoFormattedDesc
};
/// A set of day-view options.
using TKIRVADaysOptions = TSet<TKIRVADaysOption>;

/// The options of a new control (stored as 24175 when it keeps them).
KIRVA_DAYS_API TKIRVADaysOptions DefaultDaysOptions();

/// How a column title fits its header: one line or several, clipped or ended with an
/// ellipsis, or not shown.
enum TColTitleStyle : std::uint8_t {
  ctsSingleClip, ctsSingleEllipsis, ctsMultiClip, ctsMultiEllipsis, ctsHide
};
/// The row header: a time per row (rhGrid) or the fancy time ruler (rhFancy).
enum TRowHdrType : std::uint8_t { rhGrid, rhFancy };
/// How columns are titled and grouped: no group band; grouped by date (titles the
/// resources) or by resource (titles the dates); or groups titled by the program.
enum TKIRVADaysGrouping : std::uint8_t { grNone, grDate, grResource, grCustom };
/// The corners of the grid around the headers and scroll bars.
enum TKIRVADaysCorner : std::uint8_t {
  agcTopLeft, agcTopRight, agcBottomLeft, agcBottomRight
};
/// What the mouse is doing in the day view: nothing, or sizing or moving a part.
enum TKIRVADaysState : std::uint8_t {
  agsNormal, agsSizeCol, agsSizeRow, agsSizeColHdr, agsSizeRowHdr, agsMoveCol, agsSizeAppt,
  agsMoveAppt
};
/// One of the day view's scroll bars.
enum TVisibleScrollBar : std::uint8_t { vsbHorz, vsbVert };
/// The scroll bars shown.
using TVisibleScrollBars = TSet<TVisibleScrollBar>;

/// The column generators (TKIRVADaysTemplate).
enum TKIRVADaysTemplates : std::uint8_t { agtNone, agtLinear, agtComparative };

// ---- hit test -----------------------------------------------------------------------------
/// Where a point of the control lies: Col -1 is the row header and -3 no column; Row -2 the
/// group header band, -1 the column header band, -3 no row and BandRow (-4) the all-day
/// band, where Appt is the bar under the point. CellX/CellY are -100 when there is no
/// column / row.
struct KIRVA_DAYS_API TKIRVADaysCoord {
  int Col = -3;  ///< the column (or -1, -3 as above)
  int Row = -3;  ///< the row (or -2, -1, -3 as above)
  int CellX = -100;  ///< the point's x from the cell's left edge
  int CellY = -100;  ///< the point's y from the cell's top edge
  int X = 0;  ///< the point, in client coordinates
  int Y = 0;  ///< the point, in client coordinates
  TKIRVASched* Sched = nullptr;  ///< the column's schedule there (nullptr: none)
  TKIRVAAppt* Appt = nullptr;  ///< the appointment under the point (nullptr: none)
  bool Valid = false;  ///< whether the point lies on a data cell
};

/// The hit test's row of the all-day band (TKIRVADaysCoord::Row).
inline constexpr int BandRow = -4;

/// A list of indexes (columns, rows).
using TDynIntArray = std::vector<int>;
/// A list of cells (X column, Y row).
using TDynPointArray = std::vector<TPoint>;

// ---- events -------------------------------------------------------------------------------
class TKIRVADays;

///@{
/// The day view's and the day printer's event types (see the events that use them).
using TDropApptEvent = std::function<void(TKIRVAAppt* Appt, const std::string& SchedName,
                                          TDate NewStartDate, TTime NewStartTime,
                                          TDate NewEndDate, TTime NewEndTime, bool Share,
                                          bool& Confirm)>;
using TSizeApptEvent = std::function<void(TObject* Sender, TKIRVAAppt* Appt,
                                          TDateTime& NewEndDT, bool& Confirm)>;
using TDragRowColEvent =
    std::function<void(TObject* Sender, int Index, int& NewInfo, bool& Confirm)>;
using TDateChangingEvent = std::function<void(TObject* Sender, TDate& NewDate)>;
using TGranChangingEvent = std::function<void(TObject* Sender, int& NewGran)>;
using TDrawApptEvent = std::function<void(TObject* Sender, TCanvas* aCanvas, TRect aRect,
                                          TKIRVAAppt* Appt, bool Selected)>;
/// The colour of an appointment that has none of its own (clDefault), from its first
/// schedule's name; a handler leaving clDefault keeps the appointment attribute's colour.
using TSchedColorEvent =
    std::function<void(TObject* Sender, const std::string& SchedName, TColor& Color)>;
using TDrawApptBarEvent = std::function<void(TObject* Sender, TCanvas* aCanvas,
                                             TKIRVAAppt* Appt, int Col, TRect BarRect,
                                             TRect TimeStampRect)>;
using TDrawGrabHandleEvent = std::function<void(TObject* Sender, TCanvas* aCanvas,
                                                TRect aRect, TKIRVAAppt* Appt,
                                                bool TopHandle)>;
using TDrawHdrEvent = std::function<void(TObject* Sender, TCanvas* aCanvas, TRect aRect,
                                         int Index, bool Selected)>;
using TDrawCornerEvent = std::function<void(TObject* Sender, TCanvas* aCanvas, TRect aRect,
                                            TKIRVADaysCorner Corner)>;
using TDrawDataCellEvent = std::function<void(TObject* Sender, TCanvas* aCanvas, TRect aRect,
                                              int Col, int Row)>;
using TFailEditorEvent = std::function<void(TObject* Sender, int Col, TKIRVAAppt* Appt,
                                            TRect& EditorBounds, bool& Fail)>;
using TCreateQuickEntryEvent = std::function<void(
    TObject* Sender, std::string& ApptID, TDate& StartDate, TTime& StartTime, TDate& EndDate,
    TTime& EndTime, bool& Confirm)>;
using TSelectApptEvent =
    std::function<void(TObject* Sender, TKIRVAAppt* OldSel, TKIRVAAppt* NewSel)>;
using TUpdateTitlesEvent = std::function<void(TObject* Sender, TKIRVADaysCol* Col,
                                              std::string& NewGroupTitle,
                                              std::string& NewTitle)>;
using TListMoveEvent = std::function<void(TObject* Sender, int CurIndex, int NewIndex)>;
///@}
/// A word of what the view tells a screen reader ("free", "alarm", "Day view", …), given in
/// English; a handler may put the user's language in its place.
using TAccessibleTextEvent = std::function<void(TObject* Sender, std::string& Text)>;
/// What a move or a sizing by keys just did (TKIRVADays::KeyGestures).
enum TKeyGestureStep : std::uint8_t {
  kgsBegin,  ///< it began
  kgsStep,   ///< it took a step
  kgsEdge,   ///< a step was refused (an edge, an end above the start)
  kgsDrop,   ///< the appointment was dropped (or left where it was without a step)
  kgsCancel  ///< it was cancelled
};
/// A step of a move or a sizing by keys, with the appointment it moves or sizes.
using TKeyGestureEvent =
    std::function<void(TObject* Sender, TKeyGestureStep Step, TKIRVAAppt* Appt)>;

// ---- time rows ----------------------------------------------------------------------------
/// The rows of one day at a granularity of G minutes (a divisor of 60). End times are
/// exclusive: an end is read one second early, so spans that only touch share no row.
class KIRVA_DAYS_API TDaysRowRules {
public:
  /// Rules for rows of Granularity minutes (below 1 becomes 1; give a divisor of 60, see
  /// ClampGranularity).
  explicit TDaysRowRules(int Granularity) : FGranularity(Granularity < 1 ? 1 : Granularity) {}

  /// Minutes per row.
  int Granularity() const { return FGranularity; }
  /// 60 / Granularity.
  int RowsPerHour() const { return 60 / FGranularity; }
  /// The rows of a day: 24 * RowsPerHour.
  int RowCount() const { return 24 * RowsPerHour(); }

  /// Seconds and the date part are ignored; a value just below zero (an adjusted end at
  /// midnight) is read by its magnitude, so it falls in row 0.
  int TimeToRow(TDateTime Time) const;
  /// Rows at or past the end of the day give 23:59:59.999.
  TDateTime RowToTime(int Row) const;
  /// The last second of the row.
  TDateTime RowEndTime(int Row) const;
  /// The hour (0..23) Row lies in.
  int RowToHour(int Row) const;
  bool RowStartsHour(int Row) const;  ///< unchecked; the callers check the row
  /// Whether Row is the last of its hour.
  bool RowEndsHour(int Row) const;
  int HourStartRow(int Hour) const;   ///< EConvertError for hours above 23
  /// The last row of Hour.
  int HourEndRow(int Hour) const;

  /// The time of day of Time minus one second (slightly negative below 00:00:01).
  static TDateTime AdjustEndTime(TDateTime Time);

private:
  int FGranularity;
};

/// The nearest divisor of 60 at or below Value, Value first clamped to 1..60.
KIRVA_DAYS_API int ClampGranularity(int Value);

// ---- the owner of a column collection -----------------------------------------------------
/// The day view or the day printer: what their columns need of them. Both follow the same
/// row rules at their own granularity and connect through their own server.
class KIRVA_DAYS_API TKIRVADaysColsOwner {
public:
  virtual ~TKIRVADaysColsOwner() = default;

  /// The rows of a day at the owner's granularity.
  virtual int ColsRowCount() const = 0;
  /// The row of a time of day at the owner's granularity.
  virtual int ColsTimeToRow(TDateTime Time) const = 0;
  /// The owner's end rule (the control's may be overridden).
  virtual TDateTime ColsAdjustEndTime(TDateTime Time) = 0;
  /// The pattern the columns' date titles are made with.
  virtual std::string ColsDateFormat() const = 0;
  /// How the columns are grouped (which title is the group's).
  virtual TKIRVADaysGrouping ColsGrouping() const = 0;
  /// The narrowest a column may be, in the owner's pixels.
  virtual int ColsMinColWidth() const = 0;
  /// Lanes from the appointments' real times rather than from the rows they touch (the
  /// owner's ExactTimes); the documented layout by rows when false.
  virtual bool ColsExactTimes() const { return false; }
  /// Columns connect only when this is true: a server, not designing, not loading.
  virtual bool ColsCanConnect() const = 0;
  /// Whether the owner has a server.
  virtual bool ColsHasServer() const = 0;
  /// The owner's RetrieveSchedule: a column's schedule from the owner's server.
  virtual TKIRVASched* ColsRetrieveSchedule(const std::string& Name, TDateTime Date) = 0;
  /// The owner's ReleaseSchedule.
  virtual void ColsReleaseSchedule(const std::string& Name, TDateTime Date) = 0;
  /// Fires the owner's OnUpdateColTitles, when it has one.
  virtual void ColsUpdateTitles(TKIRVADaysCol* Col, std::string& NewGroupTitle,
                                std::string& NewTitle) = 0;
  /// The owner as the columns' collection's owner (for names in a designer).
  virtual TPersistent* ColsPersistent() = 0;
  /// Shown in the owner's all-day band, so on no row (DaysBand.h); none without a band.
  virtual bool ColsApptInBand(const TKIRVAAppt* Appt) const {
    (void)Appt;
    return false;
  }
};

// ---- helpers ------------------------------------------------------------------------------
///@{
/// A rectangle's width and height (not saturated).
inline int RectWidth(const TRect& R) { return R.Right - R.Left; }
inline int RectHeight(const TRect& R) { return R.Bottom - R.Top; }
///@}
/// The rectangle (0, 0, 0, 0).
inline TRect EmptyRect() { return TRect{0, 0, 0, 0}; }
///@{
/// The smaller and the larger of two numbers.
inline int MinInt(int A, int B) { return A < B ? A : B; }
inline int MaxInt(int A, int B) { return A > B ? A : B; }
///@}
/// The text without its carriage returns and line feeds.
KIRVA_DAYS_API std::string StripCRLF(std::string_view S);

}  // namespace kirva
