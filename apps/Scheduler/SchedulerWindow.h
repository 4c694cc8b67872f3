// The scheduler's main window (Qt): the day view in the middle, the resources to show on
// the left, navigation, layout and granularity in the tool bar, printing, preview and
// export in the menu. Only built with the Qt backend.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <string>

#include "apps/Scheduler/ChangeHistory.h"
#include "apps/Scheduler/SchedulerApp.h"

class QAction;
class QComboBox;
class QDateEdit;
class QUndoStack;
class QLabel;
class QListWidget;
class QPrinter;
class QTemporaryDir;
class QTimer;

namespace kirva {

class TAgendaView;
class TImageList;
class TMonthPane;
class TPrinter;
class TQtPrinterDevice;
class TSearchPanel;
struct TSearchHit;

class TSchedulerWindow : public QMainWindow {
  Q_DECLARE_TR_FUNCTIONS(Scheduler)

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
  // The month of the chosen day in place of the day view (View > Month, Ctrl+4), or the
  // day view again; Previous and Next then step by months.
  void SetMonthView(bool Month);
  bool ShowingMonth() const;
  TMonthPane* MonthPane() const { return FMonth.get(); }
  // Prints the shown range into FileName (a PDF), with the progress dialog; false when
  // cancelled or refused (the reason shown).
  bool ExportPdf(const std::string& FileName);
  bool ExportEmf(const std::string& Stem);
  // File > Import calendar and Export calendar without their file dialogs: an iCalendar
  // file into the store (asking for a resource when events name none), the store or the
  // days shown into one; false when refused (the reason shown).
  bool ImportCalendar(const std::string& FileName);
  bool ExportCalendar(const std::string& FileName, bool ShownDaysOnly);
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

  // Undo and redo of the user's steps (Edit menu, Ctrl+Z, Ctrl+Shift+Z).
  QUndoStack* UndoStack() const { return FUndo; }
  void Undo();
  void Redo();
  // The appointments the last step left overlapping others of their resource (marked).
  const std::vector<std::string>& DoubleBooked() const { return FDoubleBooked; }
  // The text of the status bar's store field (range, store, unsaved changes).
  QString StoreStatus() const;
  // The list of keys the Help menu shows.
  static QString KeyList();

  // The agenda and the search (SchedulerWindowLists.cpp), in docks beside the day view.
  TAgendaView* Agenda() const { return FAgenda; }
  TSearchPanel* Search() const { return FSearch; }
  // Ctrl+F: the search's dock shown and its field taking the keys.
  void StartSearch();
  // Shows a match's day in the day view, its resource shown, and selects it.
  void ShowHit(const TSearchHit& Hit);
  // The colour of a resource's appointments (Resources' context menu), kept in the store.
  void SetResourceColor(const std::string& Resource, TColor Color);

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildMenus();
  void SaveView();
  void RestoreView();
  void ApplyQtLocale();
  // A step of the history became complete: onto the undo stack, and checked for double
  // bookings.
  void StepDone(const TChangeHistory::TStep& Step);
  void UndoOrRedo(bool Undo);
  // Marks and says the double bookings Step made; returns why it is refused when a
  // resource it double-books takes no overlaps (empty otherwise).
  std::string CheckDoubleBooking(const TChangeHistory::TStep& Step);
  void SetOverlapRule(const std::string& Resource, bool Forbid);
  // The new appointment of quick entry, while its text is typed: Escape removes it.
  void QuickEntryStarted();
  void EditorClosed(bool Cancelled);
  void RemoveNewAppt(const std::string& ID);
  void StoreStateChanged();
  // After a dialog: the window active again and the keys to the day view.
  void BackToView();
  // Moving or sizing the selected appointment by keys, from the menu; each step said.
  void StartKeyGesture(TKIRVADaysState What);
  void KeyGestureStep(TKeyGestureStep Step, TKIRVAAppt* Appt);
  // F6, Shift+F6: the focus to the next, previous pane shown.
  void CyclePanes(int Direction);
  void BuildToolBar();
  void BuildResources();
  void BuildLists();
  void PaintResourceSwatches();
  void ChooseResourceColor(const std::string& Resource);
  void ShowAgenda();
  // The agenda lists the resources shown now.
  void FollowResources();
  void SyncControls();
  // Said in the status bar (and a dialog): a text of the suite's or the store's as the
  // user's language has it (ShownMessage), or one the window made in it.
  void ShowMessage(const std::string& Message, bool Dialog);
  void ShowMessage(const char* Message, bool Dialog);
  void ShowMessage(const QString& Message, bool Dialog);
  void DeleteSelected();
  // Lays the document out and runs Work on Device (the current printer meanwhile), with a
  // progress dialog whose Cancel aborts; false when cancelled.
  bool WithPrinter(TPrinter& Printer, const std::function<void()>& Work, const QString& What);
  void RenderPreview(QPrinter* Target);
  // The printer of the view shown: the day printer, or the month view's.
  TKIRVAPrinter& ShownPrinter();

  TSchedulerApp& FApp;
  std::unique_ptr<TImageList> FStateImages;
  std::unique_ptr<QTemporaryDir> FPictureFolder;
  QWidget* FDaysHost = nullptr;
  QListWidget* FResources = nullptr;
  TAgendaView* FAgenda = nullptr;
  TSearchPanel* FSearch = nullptr;
  QDateEdit* FDate = nullptr;
  QComboBox* FLayout = nullptr;
  QComboBox* FGranularity = nullptr;
  QLabel* FStoreLabel = nullptr;
  TQtPrinterDevice* FPdfDevice = nullptr;
  std::vector<std::string> FShownMessages;
  std::unique_ptr<TChangeHistory> FHistory;
  QUndoStack* FUndo = nullptr;
  std::string FNewApptID;  // made by quick entry, its text still being typed
  std::vector<std::string> FDoubleBooked;
  bool FQuiet = false;
  bool FSyncing = false;
  bool FDialogOpen = false;
  QString FGestureMessage;  // the status bar's text of the gesture by keys under way
  std::unique_ptr<TMonthPane> FMonth;
  QAction* FDayAction = nullptr;
  QAction* FMonthAction = nullptr;
};

}  // namespace kirva

#endif
