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

// The error class of the day-view unit.
class KIRVA_DAYS_API EKIRVADaysError : public Exception {
public:
  using Exception::Exception;
};

// ---- enumerations -------------------------------------------------------------------------
enum TKIRVADaysOption : std::uint8_t {
  agoSizeCols, agoSizeRows, agoSizeColHdr, agoSizeRowHdr, agoMoveCols, agoSizeAppt,
  agoMoveAppt, agoSnapMove, agoSnapSize, agoEditing, agoShowPics, agoShowText,
  agoShowApptHints, agoShowColHdrHints, agoShowSelHint, agoEnforceMaxColWidth,
  agoQuickEntry, agoFormattedDesc
};
using TKIRVADaysOptions = TSet<TKIRVADaysOption>;

// The options of a new control (stored as 24175 when it keeps them).
KIRVA_DAYS_API TKIRVADaysOptions DefaultDaysOptions();

enum TColTitleStyle : std::uint8_t {
  ctsSingleClip, ctsSingleEllipsis, ctsMultiClip, ctsMultiEllipsis, ctsHide
};
enum TRowHdrType : std::uint8_t { rhGrid, rhFancy };
enum TKIRVADaysGrouping : std::uint8_t { grNone, grDate, grResource, grCustom };
enum TKIRVADaysCorner : std::uint8_t {
  agcTopLeft, agcTopRight, agcBottomLeft, agcBottomRight
};
enum TKIRVADaysState : std::uint8_t {
  agsNormal, agsSizeCol, agsSizeRow, agsSizeColHdr, agsSizeRowHdr, agsMoveCol, agsSizeAppt,
  agsMoveAppt
};
enum TVisibleScrollBar : std::uint8_t { vsbHorz, vsbVert };
using TVisibleScrollBars = TSet<TVisibleScrollBar>;

enum TKIRVADaysTemplates : std::uint8_t { agtNone, agtLinear, agtComparative };

// ---- hit test -----------------------------------------------------------------------------
// Where a point of the control lies: Col -1 is the row header and -3 no column; Row -2 the
// group header band, -1 the column header band and -3 no row. CellX/CellY are -100 when
// there is no column / row.
struct KIRVA_DAYS_API TKIRVADaysCoord {
  int Col = -3;
  int Row = -3;
  int CellX = -100;
  int CellY = -100;
  int X = 0;
  int Y = 0;
  TKIRVASched* Sched = nullptr;
  TKIRVAAppt* Appt = nullptr;
  bool Valid = false;
};

using TDynIntArray = std::vector<int>;
using TDynPointArray = std::vector<TPoint>;

// ---- events -------------------------------------------------------------------------------
class TKIRVADays;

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
// A word of what the view tells a screen reader ("free", "alarm", "Day view", …), given in
// English; a handler may put the user's language in its place.
using TAccessibleTextEvent = std::function<void(TObject* Sender, std::string& Text)>;

// ---- time rows ----------------------------------------------------------------------------
// The rows of one day at a granularity of G minutes (a divisor of 60). End times are
// exclusive: an end is read one second early, so spans that only touch share no row.
class KIRVA_DAYS_API TDaysRowRules {
public:
  explicit TDaysRowRules(int Granularity) : FGranularity(Granularity < 1 ? 1 : Granularity) {}

  int Granularity() const { return FGranularity; }
  int RowsPerHour() const { return 60 / FGranularity; }
  int RowCount() const { return 24 * RowsPerHour(); }

  // Seconds and the date part are ignored; a value just below zero (an adjusted end at
  // midnight) is read by its magnitude, so it falls in row 0.
  int TimeToRow(TDateTime Time) const;
  // Rows at or past the end of the day give 23:59:59.999.
  TDateTime RowToTime(int Row) const;
  // The last second of the row.
  TDateTime RowEndTime(int Row) const;
  int RowToHour(int Row) const;
  bool RowStartsHour(int Row) const;  // unchecked; the callers check the row
  bool RowEndsHour(int Row) const;
  int HourStartRow(int Hour) const;   // EConvertError for hours above 23
  int HourEndRow(int Hour) const;

  // The time of day of Time minus one second (slightly negative below 00:00:01).
  static TDateTime AdjustEndTime(TDateTime Time);

private:
  int FGranularity;
};

// The nearest divisor of 60 at or below Value, Value first clamped to 1..60.
KIRVA_DAYS_API int ClampGranularity(int Value);

// ---- the owner of a column collection -----------------------------------------------------
// The day view or the day printer: what their columns need of them. Both follow the same
// row rules at their own granularity and connect through their own server.
class KIRVA_DAYS_API TKIRVADaysColsOwner {
public:
  virtual ~TKIRVADaysColsOwner() = default;

  virtual int ColsRowCount() const = 0;
  virtual int ColsTimeToRow(TDateTime Time) const = 0;
  // The owner's end rule (the control's may be overridden).
  virtual TDateTime ColsAdjustEndTime(TDateTime Time) = 0;
  virtual std::string ColsDateFormat() const = 0;
  virtual TKIRVADaysGrouping ColsGrouping() const = 0;
  virtual int ColsMinColWidth() const = 0;
  // Lanes from the appointments' real times rather than from the rows they touch (the
  // owner's ExactTimes); the documented layout by rows when false.
  virtual bool ColsExactTimes() const { return false; }
  // Columns connect only when this is true: a server, not designing, not loading.
  virtual bool ColsCanConnect() const = 0;
  virtual bool ColsHasServer() const = 0;
  virtual TKIRVASched* ColsRetrieveSchedule(const std::string& Name, TDateTime Date) = 0;
  virtual void ColsReleaseSchedule(const std::string& Name, TDateTime Date) = 0;
  // Fires the owner's OnUpdateColTitles, when it has one.
  virtual void ColsUpdateTitles(TKIRVADaysCol* Col, std::string& NewGroupTitle,
                                std::string& NewTitle) = 0;
  virtual TPersistent* ColsPersistent() = 0;
};

// ---- helpers ------------------------------------------------------------------------------
inline int RectWidth(const TRect& R) { return R.Right - R.Left; }
inline int RectHeight(const TRect& R) { return R.Bottom - R.Top; }
inline TRect EmptyRect() { return TRect{0, 0, 0, 0}; }
inline int MinInt(int A, int B) { return A < B ? A : B; }
inline int MaxInt(int A, int B) { return A > B ? A : B; }
// The text without its carriage returns and line feeds.
KIRVA_DAYS_API std::string StripCRLF(std::string_view S);

}  // namespace kirva
