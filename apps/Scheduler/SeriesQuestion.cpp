// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/SeriesQuestion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "Framework/SysUtils.h"
#include "KRVAServer/Appt.h"
#include "apps/Scheduler/ChangeHistory.h"

namespace kirva {

// Without a description the text speaks of "this appointment" rather than showing empty quotes.
TStoreAdapter::TSeriesScope AskSeriesScope(QWidget* Parent, const std::string& Description, bool Deleting) {
  QMessageBox Box(Parent);
  Box.setIcon(QMessageBox::Question);
  Box.setWindowTitle(Deleting ? QCoreApplication::translate("Scheduler", "Delete a repeating appointment")
                              : QCoreApplication::translate("Scheduler", "Change a repeating appointment"));
  const QString Name = QString::fromStdString(Description);
  if (Description.empty())
    Box.setText(Deleting ? QCoreApplication::translate("Scheduler", "This appointment repeats. Delete only this one, "
                                                                    "this and the following ones, or all of them?")
                         : QCoreApplication::translate("Scheduler", "This appointment repeats. Change only this one, "
                                                                    "this and the following ones, or all of them?"));
  else
    Box.setText((Deleting ? QCoreApplication::translate("Scheduler", "\"%1\" repeats. Delete only this one, this "
                                                                     "and the following ones, or all of them?")
                          : QCoreApplication::translate("Scheduler", "\"%1\" repeats. Change only this one, this "
                                                                     "and the following ones, or all of them?"))
                    .arg(Name));
  // The three buttons share one role, so the answer is read from clickedButton() and not from the
  // result of exec().
  QPushButton* One = Box.addButton(QCoreApplication::translate("Scheduler", "&This one"), QMessageBox::AcceptRole);
  QPushButton* Following =
      Box.addButton(QCoreApplication::translate("Scheduler", "This and &following"), QMessageBox::AcceptRole);
  QPushButton* All = Box.addButton(QCoreApplication::translate("Scheduler", "&All"), QMessageBox::AcceptRole);
  Box.setDefaultButton(One);
  // No button has a reject role, so Escape and the close button are tied to the choice that
  // changes least.
  Box.setEscapeButton(One);
  Box.exec();
  if (Box.clickedButton() == Following) return TStoreAdapter::ssThisAndFollowing;
  if (Box.clickedButton() == All) return TStoreAdapter::ssAll;
  return TStoreAdapter::ssThisOne;
}

// The handler keeps references to the adapter and the history, so both must outlive its use. The
// timer is bound to Window: if the window is destroyed first, the question is not asked.
void InstallSeriesQuestion(QWidget* Window, TStoreAdapter& Adapter, TChangeHistory* History) {
  Adapter.OnSeriesScope = [Window, &Adapter, History](const TKIRVAAppt& Occurrence, bool Deleting) {
    // Held before the single change is recorded, and released only after the answer has been
    // carried out, which makes both one undo step.
    if (History) History->HoldForAnswer(true);
    // ID and description are copied because the occurrence may no longer exist when the timer
    // fires, for example after a deletion.
    QTimer::singleShot(0, Window, [Window, &Adapter, History, ID = Occurrence.ID(), Text = Occurrence.Description(), Deleting] {
      TStoreAdapter::TSeriesScope Scope = TStoreAdapter::ssThisOne;
      // Becomes null if the focused widget is destroyed while the dialog is open.
      const QPointer<QWidget> Focus = QApplication::focusWidget();
      TryFinally(
          [&] {
            Scope = AskSeriesScope(Window, Text, Deleting);
            // "This one" needs nothing more, since that change is already written.
            if (Scope != TStoreAdapter::ssThisOne) Adapter.ExtendSeriesChange(ID, Scope, Deleting);
          },
          [&] {
            // Stands in the second block so that the hold ends even if extending the change
            // throws.
            if (History) History->HoldForAnswer(false);
            // Without a window manager nothing gives the window its keys back after a dialog:
            // the next Ctrl+Z must reach the view the drop was made in.
            if (!Window->isActiveWindow()) Window->activateWindow();
            if (Focus) Focus->setFocus();
          });
    });
    // Returned before the user has seen the question; a wider answer comes later through
    // ExtendSeriesChange.
    return TStoreAdapter::ssThisOne;
  };
}

}  // namespace kirva

#endif
