// The scheduler's main window (Qt): the day view in the middle, the resources to show on
// the left, navigation, layout and granularity in the tool bar, printing, preview and
// export in the menu. Only built with the Qt backend.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QMainWindow>

#include <memory>
#include <string>

#include "apps/Scheduler/SchedulerApp.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPrinter;
class QTemporaryDir;

namespace kirva {

class TImageList;
class TPrinter;
class TQtPrinterDevice;

class TSchedulerWindow : public QMainWindow {
public:
  explicit TSchedulerWindow(TSchedulerApp& App);
  ~TSchedulerWindow() override;

  TSchedulerApp& App() { return FApp; }
  QWidget* DaysWidget() const { return FDaysHost; }
  QListWidget* ResourceList() const { return FResources; }

  // The window's actions, also for tests that drive them without a dialog.
  void ShowToday();
  void Step(int Days);
  void SetWeekLayout(bool Week);
  void SetGranularity(int Minutes);
  // Prints the shown range into FileName (a PDF), with the progress dialog; false when
  // cancelled or refused (the reason shown).
  bool ExportPdf(const std::string& FileName);
  bool ExportEmf(const std::string& Stem);
  void PrintPreview();
  void Print();
  // The details dialog; false when cancelled (or the appointment went meanwhile).
  // Checked, the appointment's resources; or Resources when given (a new appointment).
  bool EditDetails(TKIRVAAppt* Appt, const std::vector<std::string>& Resources = {});
  // A new appointment over the selected cells, in the details dialog; nothing is left of
  // it when the dialog is cancelled.
  void InsertAppt();
  // The messages shown since the window opened (errors of the store, refusals).
  const std::vector<std::string>& Shown() const { return FShownMessages; }
  // Without message dialogs (a test driving the window): messages only go to the status bar
  // and Shown, and closing with unsaved changes does not ask. Questions are still asked.
  void SetQuiet(bool Value) { FQuiet = Value; }

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildMenus();
  void BuildToolBar();
  void BuildResources();
  void SyncControls();
  void ShowMessage(const std::string& Message, bool Dialog);
  void DeleteSelected();
  // Lays the document out and runs Work on Device (the current printer meanwhile), with a
  // progress dialog whose Cancel aborts; false when cancelled.
  bool WithPrinter(TPrinter& Printer, const std::function<void()>& Work, const QString& What);
  void RenderPreview(QPrinter* Target);

  TSchedulerApp& FApp;
  std::unique_ptr<TImageList> FStateImages;
  std::unique_ptr<QTemporaryDir> FPictureFolder;
  QWidget* FDaysHost = nullptr;
  QListWidget* FResources = nullptr;
  QDateEdit* FDate = nullptr;
  QComboBox* FLayout = nullptr;
  QComboBox* FGranularity = nullptr;
  QLabel* FStoreLabel = nullptr;
  TQtPrinterDevice* FPdfDevice = nullptr;
  std::vector<std::string> FShownMessages;
  bool FQuiet = false;
  bool FSyncing = false;
  bool FDialogOpen = false;
};

}  // namespace kirva

#endif
