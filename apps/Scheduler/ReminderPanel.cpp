// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/ReminderPanel.h"

#include <QCoreApplication>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "apps/Store/OpenStore.h"
#ifdef KIRVA_SCHEDULER_WITH_DBUS
#include "apps/Scheduler/DesktopNotifier.h"
#endif

namespace kirva {

std::string TReminderPanel::StateFile(const TSchedulerStore& Store) { return TReminders::StateFileFor(Store); }

TReminderPanel::TReminderPanel(TSchedulerApp& App, QWidget* Window)
    : QWidget(Window, Qt::Tool), FApp(App), FWindow(Window) {
  setWindowTitle(QCoreApplication::translate("Scheduler", "Reminders"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel(QCoreApplication::translate("Scheduler", "Reminders due:"), this));
  FList = new QListWidget(this);
  Layout->addWidget(FList);
  auto* Buttons = new QHBoxLayout;
  for (int Minutes : {5, 10, 15}) {
    auto* Snooze = new QPushButton(QCoreApplication::translate("Scheduler", "Snooze %1 min").arg(Minutes), this);
    connect(Snooze, &QPushButton::clicked, this, [this, Minutes] {
      if (QListWidgetItem* Item = FList->currentItem()) FReminders->Snooze(Item->data(Qt::UserRole).toString().toStdString(), Minutes);
    });
    Buttons->addWidget(Snooze);
  }
  auto* Dismiss = new QPushButton(QCoreApplication::translate("Scheduler", "Dismiss"), this);
  connect(Dismiss, &QPushButton::clicked, this, [this] {
    if (QListWidgetItem* Item = FList->currentItem()) FReminders->Dismiss(Item->data(Qt::UserRole).toString().toStdString());
  });
  Buttons->addWidget(Dismiss);
  Layout->addLayout(Buttons);

  FReminders = std::make_unique<TReminders>(App.Store(), App.Adapter().DisplayZone(), StateFile(App.Store()));
  FReminders->Resources = [this] { return FApp.ShownResources(); };
  // A change of the store is looked at at once, not at the next tick.
  App.Adapter().OnStoreChanged = [R = FReminders.get()] { R->StoreChanged(); };
  FReminders->OnChanged = [this] { Refresh(); };
  auto InWindow = [this](const TReminder&) {
    Refresh();
    if (!isVisible()) {
      Place();
      show();
    }
  };
#ifdef KIRVA_SCHEDULER_WITH_DBUS
  FNotifier = new TDesktopNotifier(*FReminders, QDBusConnection::sessionBus(), this);
  FNotifier->OnNotShown = InWindow;
  FReminders->OnFire = [this](const TReminder& R) { FNotifier->Show(R); };
#else
  FReminders->OnFire = InWindow;
#endif
  FReminders->Start();
}

TReminderPanel::~TReminderPanel() { FApp.Adapter().OnStoreChanged = nullptr; }

void TReminderPanel::Refresh() {
  FList->clear();
  for (const TReminder& R : FReminders->Active()) {
    auto* Item = new QListWidgetItem(QString::fromStdString(FormatDateTime("hh:nn", DateTimeOf(R.LocalStart)) + "  " +
                                                            R.Description),
                                     FList);
    Item->setData(Qt::UserRole, QString::fromStdString(R.Key));
  }
  if (FList->count() > 0 && !FList->currentItem()) FList->setCurrentRow(0);
  if (FList->count() == 0) hide();
}

// Beside the main window where the screen has room, else over its right edge.
void TReminderPanel::Place() {
  resize(360, 200);
  const QRect W = FWindow->frameGeometry();
  const QRect Screen = FWindow->screen() ? FWindow->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
  int X = W.right() + 8;
  if (X + width() > Screen.right()) X = std::max(Screen.left(), W.right() - width());
  move(X, W.top());
}

}  // namespace kirva

#endif
