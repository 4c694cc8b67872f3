#pragma once

// The month view: six weeks of days of the resources it shows, each day listing its
// appointments as one-line entries. It is a client of the schedule server as the day view
// is: it holds the schedules of the shown resources on the 42 days of its grid, asks for
// them when the month changes and repaints when the server refreshes it. A day is selected
// with the mouse or the keys; a double click or Enter asks the application to open it;
// an entry dragged to another day moves there at the same times, with Ctrl a copy does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "KRVADays/MonthGrid.h"
#include "KRVAServer/Clients.h"

namespace kirva {

class TKIRVAMonth;

/// A day of the view: the one double-clicked, opened with Enter, or whose "+N more" was
/// clicked.
using TMonthDayEvent = std::function<void(TObject* Sender, TDate Date)>;
/// An entry dropped on another day: it will start at NewStart and end at NewEnd, moved, or
/// copied when Copy; Confirm false leaves everything as it was.
using TMonthDropEvent = std::function<void(TObject* Sender, TKIRVAAppt* Appt, TDateTime NewStart,
                                           TDateTime NewEnd, bool Copy, bool& Confirm)>;
/// The view is about to ask for the schedules of Names from First to Last (those it does
/// not hold yet), one by one: an application may read them from its store in one go.
using TMonthLoadEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Names,
                                           TDate First, TDate Last)>;
/// A copy made by a drop with Ctrl, already posted.
using TMonthCopiedEvent =
    std::function<void(TObject* Sender, TKIRVAAppt* Source, TKIRVAAppt* Copy)>;

/// The month view: the 42 days of a month's grid, each listing the appointments of the shown
/// resources as one-line entries.
/// A client of the schedule server like the day view: it holds the schedules of Resources
/// on the grid's days, asks for those of another month when Date moves there, and repaints
/// on the server's refresh. Keys: the arrows move the selected day, Page Up and Page Down
/// by a month (with Ctrl a year), Home and End to the week's first and last day (with Ctrl
/// the month's), Enter opens the day (OnOpenDay). An entry dragged to another day moves
/// there at its times; with Ctrl held at the press, a copy does.
class KIRVA_DAYS_API TKIRVAMonth : public TKIRVAControl {
public:
  /// A month view of today's month, no resources, 700 x 500.
  explicit TKIRVAMonth(TComponent* AOwner = nullptr);
  ~TKIRVAMonth() override;

  // ---- what is shown -----------------------------------------------------------------------
  ///@{
  /// The selected day (a whole date); the grid shows its month. A new date in another
  /// month asks the server for that month's schedules.
  TDate Date() const { return FDate; }
  void SetDate(TDate Value);
  ///@}
  ///@{
  /// The first column's weekday: 1 Monday ... 7 Sunday, as ISO 8601 counts (the
  /// application sets it from the locale). Other values raise EKIRVADaysError.
  int FirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(int Value);
  ///@}
  ///@{
  /// The resources whose appointments the days list, in order; names that differ only in
  /// letter case count once.
  const std::vector<std::string>& Resources() const { return FResources; }
  void SetResources(const std::vector<std::string>& Value);
  ///@}
  ///@{
  /// The first and last day of the grid.
  TDate FirstShownDay() const;
  TDate LastShownDay() const { return FirstShownDay() + (MonthGridDays - 1); }
  ///@}

  ///@{
  /// A resource's colour, for its appointments that have none of their own (clDefault:
  /// none, the view's EntryColor is used); OnScheduleColor may change it per paint.
  TColor ScheduleColor(const std::string& Name) const;
  void SetScheduleColor(const std::string& Name, TColor Value);
  ///@}
  ///@{
  /// The colours and sizes of the grid.
  TMonthGridStyle& Style() { return FStyle; }
  const TMonthGridStyle& Style() const { return FStyle; }
  /// Take the platform's colours (window, text, highlight) instead of the style's.
  bool SystemColors() const { return FSystemColors; }
  void SetSystemColors(bool Value);
  ///@}

  // ---- the selected appointment ------------------------------------------------------------
  ///@{
  /// The appointment last clicked (nullptr: none); it goes when it is freed.
  TKIRVAAppt* SelAppt() const { return FSelAppt; }
  void SetSelAppt(TKIRVAAppt* Value);
  ///@}

  // ---- geometry ----------------------------------------------------------------------------
  /// The grid's layout at the present size and month.
  TMonthGridLayout Layout() const;
  /// What lies under a point of the client area.
  TMonthHit HitTest(int X, int Y);
  /// The entries of the grid's cell Cell (0..41), as they are listed, sorted.
  const std::vector<TMonthEntry>& CellEntries(int Cell);
  /// The entries of Date's day; empty when the grid does not show it.
  std::vector<TMonthEntry> DayEntries(TDate Date);
  /// What the last paint drew.
  const TMonthPaintCounters& LastPaint() const { return FLastPaint; }

  // ---- moving and copying ------------------------------------------------------------------
  /// Moves Appt (or a copy of it, a new appointment of the same resources) to start on
  /// Date at its times, as a drop does; false when refused or nothing changes. The copy is
  /// returned through NewAppt when given.
  bool MoveApptToDay(TKIRVAAppt* Appt, TDate Date, bool Copy, TKIRVAAppt** NewAppt = nullptr);

  // ---- server protocol -----------------------------------------------------------------------
  void SetServer(TKIRVAServer* Value) override;
  void RefreshControl() override;
  void CNRequestRefresh(TCNRequestRefresh& Message) override;
  void ReqSchedNotification(TKIRVASched* Schedule) override;
  void RelSchedNotification(TKIRVASched* Schedule) override;
  void DestroyApptNotification(TKIRVAAppt* Appt) override;
  void SetTimeFormat(const std::string& Value) override;

  // ---- events --------------------------------------------------------------------------------
  /// The date changed (keys, mouse or SetDate).
  TNotifyEvent OnDateChanged;
  /// A double click on a day, or Enter: the application opens the day.
  TMonthDayEvent OnOpenDay;
  /// A click on "+N more": unassigned, it opens the day as OnOpenDay does.
  TMonthDayEvent OnMoreClick;
  /// The colour of a resource's entries, asked for on every build of the entries.
  TMonthScheduleColorEvent OnScheduleColor;
  /// An entry is dropped on another day (or MoveApptToDay runs): Confirm false refuses.
  TMonthDropEvent OnDropAppt;
  /// Before the view asks for schedules it does not hold, and after (also when the asking
  /// fails): the range it asks for.
  TMonthLoadEvent OnBeginLoad;
  /// After the asking that OnBeginLoad announced.
  TNotifyEvent OnEndLoad;
  /// A drop with Ctrl made a copy.
  TMonthCopiedEvent OnApptCopied;
  /// The selected appointment changed.
  TNotifyEvent OnSelectAppt;

protected:
  void Paint() override;
  void Resize() override;
  void KeyDown(TKey& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void DoEnter() override;
  void DoExit() override;
  void FontChanged() override;

private:
  // Holds the schedules of the shown resources on the grid's days and lets go of others.
  void ConnectSchedules();
  void EntriesChanged();
  void BuildEntries();
  TColor EntryColorOf(const TKIRVAAppt* Appt, const TKIRVASched* Schedule);
  int LineHeight() const;
  TMonthGridStyle PaintStyle() const;
  // The schedule of a shown resource on Appt's start day, or any that holds it.
  TKIRVASched* SourceScheduleOf(TKIRVAAppt* Appt) const;

  TDate FDate = 0;
  int FFirstDayOfWeek = 1;
  std::vector<std::string> FResources;
  std::unordered_map<std::string, TColor> FScheduleColors;  // by folded name
  TMonthGridStyle FStyle;
  bool FSystemColors = false;
  TKIRVAAppt* FSelAppt = nullptr;
  std::vector<std::vector<TMonthEntry>> FCells;
  bool FEntriesValid = false;
  bool FConnecting = false;
  TMonthPaintCounters FLastPaint;
  // A press on an entry that may become a drag once the pointer moves past the threshold.
  bool FPressed = false;
  TPoint FPressPoint;
  TKIRVAAppt* FPressAppt = nullptr;
  TKIRVAAppt* FDragAppt = nullptr;
  int FDropCell = -1;
};

}  // namespace kirva
