// The window's agenda: the coming appointments of the shown resources as a list grouped by
// day (a Qt model and a tree view), from today for a chosen number of days, series expanded.
// Start, end and description are edited in place as the details dialog edits them (the
// appointment changed and posted; a series asks which occurrences); the list prints. Only
// built with Qt.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QAbstractItemModel>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "apps/Scheduler/Agenda.h"
#include "apps/Scheduler/SchedulerApp.h"

class QPrinter;
class QSpinBox;
class QTreeView;

namespace kirva {

class TAgendaModel : public QAbstractItemModel {
public:
  enum TColumn { colStart, colEnd, colResources, colDescription, colCount };

  TAgendaModel(TSchedulerApp& App, TAgendaSource& Source, QObject* Parent = nullptr);

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

  // What the list shows, read again from the source (after a change, coalesced).
  void Reload();
  // The appointment of an item row (its ID; empty for a day's row).
  std::string ApptID(const QModelIndex& Index) const;
  // The item of an appointment (its first, when it is listed on several days).
  QModelIndex Find(const std::string& ID, int Column) const;
  // The list as an HTML table, for printing.
  QString Html() const;
  // The last refusal of an edit ("The end must come after the start"), for the status bar.
  std::function<void(const std::string&)> OnRefused;

private:
  struct TRow {
    std::string ID;
    TDateTime Start = 0, End = 0;
    std::string Resources, Description;
  };
  struct TDay {
    TDate Day = 0;
    std::vector<TRow> Rows;
  };
  TSchedulerApp& FApp;
  TAgendaSource& FSource;
  std::vector<TDay> FDays;
};

class TAgendaView : public QWidget {
public:
  explicit TAgendaView(TSchedulerApp& App, QWidget* Parent = nullptr);
  ~TAgendaView() override;

  // The shown resources from today (the app's clock) for Days days.
  void ShowFrom(TDate Today, int Days);
  // Today and the shown resources again (after the resources or the day changed).
  void Follow();
  int Days() const;
  void SetDays(int Days);
  TAgendaModel& Model() { return *FModel; }
  TAgendaSource& Source() { return *FSource; }
  QTreeView* Tree() const { return FTree; }
  // Prints the list onto Printer (a dialog's choice, or a PDF file).
  void PrintTo(QPrinter& Printer);
  void Print();

private:
  void Reload();

  TSchedulerApp& FApp;
  std::unique_ptr<TAgendaSource> FSource;
  TAgendaModel* FModel = nullptr;
  QTreeView* FTree = nullptr;
  QSpinBox* FDaysBox = nullptr;
  bool FReloadDue = false;
};

}  // namespace kirva

#endif
