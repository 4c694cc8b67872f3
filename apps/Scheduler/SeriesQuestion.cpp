// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/SeriesQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "KRVAServer/Appt.h"

namespace kirva {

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
  QPushButton* One = Box.addButton(QCoreApplication::translate("Scheduler", "&This one"), QMessageBox::AcceptRole);
  QPushButton* Following =
      Box.addButton(QCoreApplication::translate("Scheduler", "This and &following"), QMessageBox::AcceptRole);
  QPushButton* All = Box.addButton(QCoreApplication::translate("Scheduler", "&All"), QMessageBox::AcceptRole);
  Box.setDefaultButton(One);
  Box.setEscapeButton(One);
  Box.exec();
  if (Box.clickedButton() == Following) return TStoreAdapter::ssThisAndFollowing;
  if (Box.clickedButton() == All) return TStoreAdapter::ssAll;
  return TStoreAdapter::ssThisOne;
}

void InstallSeriesQuestion(QWidget* Window, TStoreAdapter& Adapter) {
  Adapter.OnSeriesScope = [Window, &Adapter](const TKIRVAAppt& Occurrence, bool Deleting) {
    QTimer::singleShot(0, Window, [Window, &Adapter, ID = Occurrence.ID(), Text = Occurrence.Description(), Deleting] {
      const TStoreAdapter::TSeriesScope Scope = AskSeriesScope(Window, Text, Deleting);
      if (Scope != TStoreAdapter::ssThisOne) Adapter.ExtendSeriesChange(ID, Scope, Deleting);
    });
    return TStoreAdapter::ssThisOne;
  };
}

}  // namespace kirva

#endif
