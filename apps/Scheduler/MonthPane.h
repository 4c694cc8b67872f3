// The window's month view: the month of the chosen day for the shown resources, in place of
// the day view while the user wants it (View > Month, Ctrl+4). A double click or Enter on a
// day goes back to the day view on that day. Only built with Qt.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <functional>
#include <memory>

#include "KRVADays/Month.h"
#include "KRVADays/MonthPrinter.h"
#include "apps/Scheduler/SchedulerApp.h"

class QBoxLayout;
class QWidget;

namespace kirva {

class TMonthPane {
public:
  // Places the month view into Layout beside DaysHost, hidden.
  TMonthPane(TSchedulerApp& App, QBoxLayout* Layout, QWidget* DaysHost);
  // The view goes before its host widget, while the backend it was made on is there.
  ~TMonthPane();

  TKIRVAMonth& Month() { return *FMonth; }
  QWidget* Host() const { return FHost; }
  bool Showing() const { return FShowing; }
  // Shows the month view (true) or the day view in its place, the keys going to it.
  void Show(bool Month);
  // Follows the application: its shown resources, chosen day and first day of the week.
  void Sync();

  // The month printer, made anew for the printer current now (it measures itself against
  // it), set up as the view is; Printer() is the last one made (nullptr before).
  TKIRVAMonthPrinter& NewPrinter();
  TKIRVAMonthPrinter* Printer() const { return FPrinter.get(); }
  // The shown month as one page of Printer(); returns the page count.
  int PreparePages(const std::string& Title);

  // The user opened a day (double click, Enter, "+N more").
  std::function<void(TDate Day)> OnOpenDay;
  // The view moved to another day by itself (keys, clicks, a drop).
  std::function<void()> OnDateChanged;

private:
  TSchedulerApp& FApp;
  std::unique_ptr<TKIRVAMonth> FMonth;
  std::unique_ptr<TKIRVAMonthPrinter> FPrinter;
  QWidget* FHost = nullptr;
  QWidget* FDaysHost = nullptr;
  bool FShowing = false;
  bool FSyncing = false;
};

}  // namespace kirva

#endif
