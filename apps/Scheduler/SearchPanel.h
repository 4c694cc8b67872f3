// The window's search: a field (Ctrl+F) and the list of what it finds across the whole
// store, by date, a series once at its next occurrence from today. Choosing a match shows
// its day in the day view with it selected. Only built with Qt.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QWidget>

#include <functional>
#include <string>

#include "apps/Scheduler/SchedulerApp.h"
#include "apps/Store/StoreSearch.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace kirva {

class TSearchPanel : public QWidget {
public:
  // The most matches listed; past it the list says so.
  static constexpr std::size_t MaxListed = 500;

  explicit TSearchPanel(TSchedulerApp& App, QWidget* Parent = nullptr);

  QLineEdit* Field() const { return FField; }
  QListWidget* List() const { return FList; }
  const TSearchResult& Result() const { return FResult; }
  // Searches for the field's text now (typing does it after a pause).
  void Run();
  // Shows match Index (of Result) in the day view: OnChoose does.
  void Choose(int Index);
  std::function<void(const TSearchHit&)> OnChoose;

protected:
  // Up and Down in the field walk the list, so that Return chooses without the mouse.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TSchedulerApp& FApp;
  QLineEdit* FField = nullptr;
  QListWidget* FList = nullptr;
  QLabel* FCount = nullptr;
  QTimer* FPause = nullptr;
  TSearchResult FResult;
};

}  // namespace kirva

#endif
