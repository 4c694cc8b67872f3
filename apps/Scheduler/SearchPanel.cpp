/*
 * Turns typed text into a list of matching appointments and passes the chosen one on. Typing
 * restarts a short timer; its end, or Return, leads to Run, which replaces the result, the rows
 * and the count line together. Rows are added in the order of the hits, so a row number is also an
 * index into FResult, and Choose depends on that. Focus can stay in the field throughout, because
 * an event filter there moves the list's current row.
 */
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/SearchPanel.h"

#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kirva {

namespace {

// The locale's short time, without seconds (which some locales' short form shows).
QString ShortTime() {
  // "HH:mm:ss" becomes "HH:mm", and "HH.mm.ss" becomes "HH.mm".
  QString F = QLocale().timeFormat(QLocale::ShortFormat);
  return F.remove(":ss").remove(".ss");
}

QString HitText(const TSearchHit& Hit) {
  const TDateTime Start = DateTimeOf(Hit.Start), End = DateTimeOf(Hit.End);
  int Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, Ms = 0;
  DecodeDate(Start, Y, M, D);
  DecodeTime(Start, H, N, S, Ms);
  QString When = QLocale().toString(QDate(Y, M, D), QLocale::ShortFormat);
  if (Hit.Occurrence.AllDay) {
    When += QCoreApplication::translate("Scheduler", ", all day");
  } else {
    When += " " + QLocale().toString(QTime(H, N), ShortTime());
    // H and N are reused for the end, so the start has to be formatted before this.
    DecodeTime(End, H, N, S, Ms);
    When += QString::fromUtf8("–") + QLocale().toString(QTime(H, N), ShortTime());
  }
  QString Names;
  for (const std::string& Name : Hit.Occurrence.Schedules)
    Names += (Names.isEmpty() ? "" : ", ") + QString::fromStdString(Name);
  // Line breaks become spaces to keep each match on one line of the list.
  QString Text = QString::fromStdString(Hit.Occurrence.Description).replace('\n', ' ');
  return When + (Hit.Series ? QCoreApplication::translate("Scheduler", " (repeats)") : QString()) + "  " + Names + "  " + Text;
}

}  // namespace

TSearchPanel::TSearchPanel(TSchedulerApp& App, QWidget* Parent) : QWidget(Parent), FApp(App) {
  setObjectName("search");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  FField = new QLineEdit(this);
  FField->setObjectName("search-field");
  FField->setAccessibleName(QCoreApplication::translate("Scheduler", "Search"));
  FField->setPlaceholderText(QCoreApplication::translate("Scheduler", "Find appointments (Ctrl+F)"));
  FField->setClearButtonEnabled(true);
  FList = new QListWidget(this);
  FList->setObjectName("search-list");
  FList->setAccessibleName(QCoreApplication::translate("Scheduler", "Matches"));
  FCount = new QLabel(this);
  FCount->setObjectName("search-count");
  FCount->setWordWrap(true);
  Layout->addWidget(FField);
  Layout->addWidget(FCount);
  Layout->addWidget(FList, 1);
  // A search per pause in the typing, not per key.
  FPause = new QTimer(this);
  FPause->setSingleShot(true);
  FPause->setInterval(200);
  connect(FPause, &QTimer::timeout, this, [this] { Run(); });
  // Starting a running timer begins its 200 ms again, so the search waits for the last key.
  // textEdited reports the user's edits but not setText, so code that sets the text calls Run
  // itself.
  connect(FField, &QLineEdit::textEdited, this, [this] { FPause->start(); });
  connect(FField, &QLineEdit::returnPressed, this, [this] {
    // While the timer runs, the list still belongs to the earlier text, so Return searches first
    // and then chooses from the new matches. An empty result is also searched again.
    if (FPause->isActive() || FResult.Hits.empty()) Run();
    if (!FResult.Hits.empty()) Choose(FList->currentRow() >= 0 ? FList->currentRow() : 0);
  });
  FField->installEventFilter(this);
  connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem* Item) { Choose(FList->row(Item)); });
}

void TSearchPanel::Run() {
  // Keeps a direct call from being followed by a second search for the same text.
  FPause->stop();
  FList->clear();
  // Cleared along with the rows before the early returns, so that no row is ever left without its
  // hit.
  FResult = {};
  const std::string Text = FField->text().toStdString();
  if (SearchQueryWords(Text).empty()) {
    FCount->clear();
    return;
  }
  std::vector<TStoreProblem> Problems;
  try {
    const TTimeZone& Zone = FApp.Adapter().DisplayZone();
    FResult = SearchAppointments(FApp.Store(), Text, MaxListed, kirva::Date(), Zone, Problems);
  } catch (const EStoreError& E) {
    // The assignment to FResult did not happen, so the result stays empty and the store's message
    // takes the place of the count.
    FCount->setText(QString::fromStdString(E.Message()));
    return;
  }
  for (const TSearchHit& Hit : FResult.Hits) FList->addItem(HitText(Hit));
  const auto N = FResult.Hits.size();
  if (FResult.More)
    FCount->setText(QCoreApplication::translate("Scheduler", "More than %1 matches; the first %1 are listed. More words narrow the search.").arg(MaxListed));
  else
    FCount->setText(N == 0 ? QCoreApplication::translate("Scheduler", "No appointment matches.") : N == 1 ? QCoreApplication::translate("Scheduler", "1 match") : QCoreApplication::translate("Scheduler", "%1 matches").arg(N));
  // Makes the first match current, so Return picks it and Down goes on to the second.
  if (N > 0) FList->setCurrentRow(0);
}

bool TSearchPanel::eventFilter(QObject* Watched, QEvent* Event) {
  // The test for rows also protects the clamp below, whose upper bound would otherwise be -1, less
  // than its lower one.
  if (Watched == FField && Event->type() == QEvent::KeyPress && FList->count() > 0) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Down || Key == Qt::Key_Up) {
      // The ends do not wrap: with five rows, Down on row 4 stays there. With no current row (-1),
      // either key gives row 0.
      const int Row = std::clamp(FList->currentRow() + (Key == Qt::Key_Down ? 1 : -1), 0, FList->count() - 1);
      FList->setCurrentRow(Row);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

void TSearchPanel::Choose(int Index) {
  // Also covers the -1 that the list gives for no row.
  if (Index < 0 || Index >= static_cast<int>(FResult.Hits.size())) return;
  if (OnChoose) OnChoose(FResult.Hits[static_cast<std::size_t>(Index)]);
}

}  // namespace kirva

#endif
