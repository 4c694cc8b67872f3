/*
 * Shows the agenda as a tree of days and their appointments, and lets the user edit and print it.
 * The source's items are copied into the model's own rows, which the tree reads; an edit goes the
 * other way, through setData to the server's appointment, and comes back as a change of the
 * source. Such changes only mark a reload as due, and a timer runs it later from the event loop. A
 * reload resets the model, so the view then has to expand the tree and find the current item
 * again.
 */
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/AgendaView.h"

#include <QCoreApplication>
#include <QApplication>

#include <cmath>
#include <cstdint>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace kirva {

namespace {

// The locale's short time, without seconds (which some locales' short form shows).
QString ShortTime() {
  // Seconds are cut out together with the separator before them: "HH:mm:ss" becomes "HH:mm", and a
  // format without seconds stays as it is.
  QString F = QLocale().timeFormat(QLocale::ShortFormat);
  return F.remove(":ss").remove(".ss");
}

// A day's row has no parent; an item's internal id is its day's row + 1.
constexpr quintptr DayRow = 0;

QString Text(const std::string& S) { return QString::fromStdString(S); }

// Milliseconds are decoded but dropped, so both the display and the editors work in whole seconds.
QTime ToQTime(TDateTime T) {
  int H = 0, M = 0, S = 0, Ms = 0;
  DecodeTime(T, H, M, S, Ms);
  return QTime(H, M, S);
}

QString DayTitle(TDate Day) {
  int Y = 0, M = 0, D = 0;
  DecodeDate(Day, Y, M, D);
  return QLocale().toString(QDate(Y, M, D), QLocale::LongFormat);
}

// The time of an item, with its date when it lies on another day than the row's.
QString When(TDateTime T, TDate Day) {
  const QString Time = QLocale().toString(ToQTime(T), ShortTime());
  if (Trunc(T) == Trunc(Day)) return Time;
  int Y = 0, M = 0, D = 0;
  DecodeDate(Trunc(T), Y, M, D);
  return QLocale().toString(QDate(Y, M, D), QLocale::ShortFormat) + " " + Time;
}

}  // namespace

TAgendaModel::TAgendaModel(TSchedulerApp& App, TAgendaSource& Source, QObject* Parent)
    : QAbstractItemModel(Parent), FApp(App), FSource(Source) {
  Reload();
}

// Copies everything a row needs, so painting never touches an appointment pointer, which may be
// gone after the next change. All indexes handed out before are invalid afterwards.
void TAgendaModel::Reload() {
  beginResetModel();
  FDays.clear();
  for (const TAgendaSource::TItem& I : FSource.Items()) {
    // The items come sorted by day, so comparing with the last day is enough to group them. A day
    // without appointments gets no row.
    if (FDays.empty() || FDays.back().Day != I.Day) FDays.push_back({I.Day, {}});
    TRow R;
    R.ID = I.Appt->ID();
    R.Start = I.Appt->StartDateTime();
    R.End = I.Appt->EndDateTime();
    for (const std::string& N : I.Resources) R.Resources += (R.Resources.empty() ? "" : ", ") + N;
    R.Description = I.Appt->Description();
    FDays.back().Rows.push_back(std::move(R));
  }
  endResetModel();
}

// An item's index carries its day in the internal id: the third item of the second day has row 2
// and id 2. The id is one above the day's row because 0 marks the days themselves.
QModelIndex TAgendaModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Row < 0 || Column < 0 || Column >= colCount) return {};
  if (!Parent.isValid())
    return Row < static_cast<int>(FDays.size()) ? createIndex(Row, Column, DayRow) : QModelIndex();
  if (Parent.internalId() != DayRow || Parent.row() >= static_cast<int>(FDays.size())) return {};
  if (Row >= static_cast<int>(FDays[static_cast<std::size_t>(Parent.row())].Rows.size())) return {};
  return createIndex(Row, Column, static_cast<quintptr>(Parent.row()) + 1);
}

// Undoes the numbering of index: id 2 gives the day in row 1. The parent is in column 0, the only
// column for which rowCount reports children.
QModelIndex TAgendaModel::parent(const QModelIndex& Child) const {
  if (!Child.isValid() || Child.internalId() == DayRow) return {};
  return createIndex(static_cast<int>(Child.internalId() - 1), 0, DayRow);
}

// Without a parent this counts the days, under a day its items; items have no children, which
// keeps the tree two levels deep.
int TAgendaModel::rowCount(const QModelIndex& Parent) const {
  if (!Parent.isValid()) return static_cast<int>(FDays.size());
  if (Parent.internalId() != DayRow || Parent.column() != 0) return 0;
  return static_cast<int>(FDays[static_cast<std::size_t>(Parent.row())].Rows.size());
}

int TAgendaModel::columnCount(const QModelIndex&) const { return colCount; }

QVariant TAgendaModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  switch (Section) {
    case colStart: return QCoreApplication::translate("Scheduler", "Start");
    case colEnd: return QCoreApplication::translate("Scheduler", "End");
    case colResources: return QCoreApplication::translate("Scheduler", "Resources");
    case colDescription: return QCoreApplication::translate("Scheduler", "Description");
    default: return {};
  }
}

QVariant TAgendaModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  if (Index.internalId() == DayRow) {
    if (Role == Qt::DisplayRole && Index.column() == 0) return DayTitle(FDays[static_cast<std::size_t>(Index.row())].Day);
    return {};
  }
  const TDay& Day = FDays[Index.internalId() - 1];
  const TRow& R = Day.Rows[static_cast<std::size_t>(Index.row())];
  // The type of the value decides which editor Qt's standard delegate opens: a QTime brings a time
  // editor, a string a line of text. The description goes out with its line breaks, unlike in the
  // list.
  if (Role == Qt::EditRole) {
    switch (Index.column()) {
      case colStart: return ToQTime(R.Start);
      case colEnd: return ToQTime(R.End);
      case colDescription: return Text(R.Description);
      default: return {};
    }
  }
  if (Role == Qt::DisplayRole || Role == Qt::ToolTipRole) {
    switch (Index.column()) {
      case colStart: return When(R.Start, Day.Day);
      case colEnd: return When(R.End, Day.Day);
      case colResources: return Text(R.Resources);
      case colDescription:
        // One line in the list; the whole text in the tip.
        return Role == Qt::ToolTipRole ? Text(R.Description) : Text(R.Description).replace('\n', ' ');
      default: return {};
    }
  }
  return {};
}

Qt::ItemFlags TAgendaModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Days and the resources column are read-only, and so is everything when the store is. setData
  // asks here too, so this is the one place that decides.
  if (Index.internalId() != DayRow && Index.column() != colResources && !FApp.Store().ReadOnly())
    F |= Qt::ItemIsEditable;
  return F;
}

std::string TAgendaModel::ApptID(const QModelIndex& Index) const {
  if (!Index.isValid() || Index.internalId() == DayRow) return {};
  return FDays[Index.internalId() - 1].Rows[static_cast<std::size_t>(Index.row())].ID;
}

bool TAgendaModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable)) return false;
  // The row is only a copy, so the appointment is looked up again by its ID.
  TKIRVAAppt* Appt = FApp.Server().FindAppt(ApptID(Index));
  if (!Appt) return false;  // gone meanwhile
  try {
    if (Index.column() == colDescription) {
      const std::string Text = Value.toString().toStdString();
      if (Text == Appt->Description()) return false;
      Appt->SetDescription(Text);
    } else {
      const QTime T = Value.toTime();
      if (!T.isValid()) return false;
      const TTime Time = EncodeTime(T.hour(), T.minute(), T.second(), 0);
      TDateTime Start = Appt->StartDateTime(), End = Appt->EndDateTime();
      if (Index.column() == colStart) {
        // A new start moves the appointment: it keeps its length, as a drag does.
        const TDateTime Length = End - Start;
        // Only the time of day is replaced, the date stays. Moving 10:00 to 10:30 to a start of
        // 11:00 gives 11:00 to 11:30.
        Start = Trunc(Start) + Time;
        End = Start + Length;
      } else {
        // The end keeps its own date, so an appointment running past midnight can have its end
        // edited without being pulled back to the first day.
        End = Trunc(End) + Time;
      }
      if (End <= Start) {
        if (OnRefused) OnRefused("The end must come after the start.");
        return false;
      }
      // Whole seconds, as the time editors and the stores keep them.
      auto Split = [](TDateTime T, TDateTime& Day, TTime& Time) {
        // Rounding to whole seconds first removes the small errors of adding fractions of a day;
        // otherwise a time could come out a second short. Days are rounded down also below zero,
        // where C++ division would round towards it: -1 second gives day -1 and 86399 seconds,
        // that is 23:59:59.
        const auto Seconds = static_cast<std::int64_t>(std::llround(static_cast<double>(T) * 86400.0));
        const std::int64_t Days = Seconds >= 0 ? Seconds / 86400 : -((-Seconds + 86399) / 86400);
        const auto Rest = static_cast<int>(Seconds - Days * 86400);
        Day = static_cast<double>(Days);
        Time = EncodeTime(Rest / 3600, Rest / 60 % 60, Rest % 60, 0);
      };
      TDateTime StartDay = 0, EndDay = 0;
      TTime StartTime = 0, EndTime = 0;
      Split(Start, StartDay, StartTime);
      Split(End, EndDay, EndTime);
      // Closing an editor without a change must not post, so equal times end here.
      if (StartDay + StartTime == Appt->StartDateTime() && EndDay + EndTime == Appt->EndDateTime()) return false;
      Appt->SetStartEnd(StartDay, StartTime, EndDay, EndTime);
    }
    Appt->Post();
  } catch (const Exception& E) {
    // Reached when either the setting or the posting throws; the reason goes to OnRefused and the
    // list keeps its old row.
    if (OnRefused) OnRefused(E.Message());
    return false;
  }
  // The row itself is not updated here; it shows the new value once Reload has copied the items
  // again.
  return true;
}

// Returns the first match in day order, or an invalid index when the appointment is no longer
// listed.
QModelIndex TAgendaModel::Find(const std::string& ID, int Column) const {
  for (std::size_t D = 0; D < FDays.size(); ++D)
    for (std::size_t R = 0; R < FDays[D].Rows.size(); ++R)
      if (SameText(FDays[D].Rows[R].ID, ID)) return createIndex(static_cast<int>(R), Column, static_cast<quintptr>(D) + 1);
  return {};
}

// Built from the same rows as the list. In a description the line breaks become break tags only
// after the escaping, which would otherwise turn the tags into visible text.
QString TAgendaModel::Html() const {
  QString H = "<h2>" + QCoreApplication::translate("Scheduler", "Agenda") + "</h2><table width=\"100%\" cellspacing=0 cellpadding=3>";
  for (const TDay& D : FDays) {
    H += "<tr><td colspan=3><b>" + DayTitle(D.Day).toHtmlEscaped() + "</b></td></tr>";
    for (const TRow& R : D.Rows)
      H += "<tr><td>" + (When(R.Start, D.Day) + "&ndash;" + When(R.End, D.Day).toHtmlEscaped()) + "</td><td>" +
           Text(R.Resources).toHtmlEscaped() + "</td><td>" +
           Text(R.Description).toHtmlEscaped().replace('\n', "<br>") + "</td></tr>";
  }
  if (FDays.empty()) H += "<tr><td>" + QCoreApplication::translate("Scheduler", "No appointments.") + "</td></tr>";
  return H + "</table>";
}

// ---- the view ------------------------------------------------------------------------------

TAgendaView::TAgendaView(TSchedulerApp& App, QWidget* Parent) : QWidget(Parent), FApp(App) {
  setObjectName("agenda");
  FSource = std::make_unique<TAgendaSource>();
  FSource->SetServer(&App.Server());
  FModel = new TAgendaModel(App, *FSource, this);
  // Changes arrive inside the server's refresh, maybe inside an edit of this very list: the
  // list is read again once that is over, once for however many came.
  FSource->OnChanged = [this] {
    if (std::exchange(FReloadDue, true)) return;
    // With the view as its context, the timer's call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { Reload(); });
  };
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  auto* Bar = new QHBoxLayout;
  auto* DaysLabel = new QLabel(QCoreApplication::translate("Scheduler", "Days from today:"), this);
  FDaysBox = new QSpinBox(this);
  FDaysBox->setObjectName("agenda-days");
  FDaysBox->setAccessibleName(QCoreApplication::translate("Scheduler", "Days shown in the agenda"));
  FDaysBox->setRange(1, 366);
  // Set before valueChanged is connected below, so building the view loads nothing; the list stays
  // empty until ShowFrom or Follow is called.
  FDaysBox->setValue(14);
  DaysLabel->setBuddy(FDaysBox);
  auto* PrintButton = new QPushButton(QCoreApplication::translate("Scheduler", "Print..."), this);
  PrintButton->setAccessibleName(QCoreApplication::translate("Scheduler", "Print the agenda"));
  Bar->addWidget(DaysLabel);
  Bar->addWidget(FDaysBox);
  Bar->addStretch(1);
  Bar->addWidget(PrintButton);
  Layout->addLayout(Bar);
  FTree = new QTreeView(this);
  FTree->setObjectName("agenda-list");
  FTree->setAccessibleName(QCoreApplication::translate("Scheduler", "Agenda"));
  FTree->setModel(FModel);
  FTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  // Lets the tree measure one row for all, which fits because the model puts descriptions on one
  // line.
  FTree->setUniformRowHeights(true);
  FTree->header()->setStretchLastSection(true);
  // A reset makes the tree forget which rows are spanned, so the day titles are spanned again each
  // time. This must be connected after setModel, so that the tree has handled the reset first.
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
    for (int R = 0; R < FModel->rowCount(); ++R) FTree->setFirstColumnSpanned(R, {}, true);
  });
  Layout->addWidget(FTree, 1);
  connect(FDaysBox, &QSpinBox::valueChanged, this, [this](int) { Follow(); });
  connect(PrintButton, &QPushButton::clicked, this, [this] { Print(); });
}

// FSource is a member and goes before the tree and the model, which are Qt children deleted by the
// base class. The tree is therefore taken off the model while everything still exists.
TAgendaView::~TAgendaView() {
  FSource->OnChanged = nullptr;
  FTree->setModel(nullptr);
}

int TAgendaView::Days() const { return FDaysBox->value(); }
// Goes through the spin box, whose change calls Follow. Values are held to 1 to 366, and setting
// the present value reloads nothing.
void TAgendaView::SetDays(int Days) { FDaysBox->setValue(Days); }

void TAgendaView::Reload() {
  // Not under the user's hands: a change that arrives while an item is typed into waits
  // until the typing is done.
  const QWidget* Focus = QApplication::focusWidget();
  // The focus lies below the tree only while an editor is open. FReloadDue stays set during the
  // wait, so further changes start no second timer.
  if (Focus && Focus != FTree && FTree->isAncestorOf(Focus)) {
    QTimer::singleShot(100, this, [this] { Reload(); });
    return;
  }
  // Cleared before the rows are read, so that a change from now on asks for a reload of its own.
  FReloadDue = false;
  // The item the user is at stays current, by its appointment.
  const QModelIndex Was = FTree->currentIndex();
  // Taken before the reset, which makes Was useless. A day's row or no current row gives an empty
  // ID, and nothing is restored then.
  const std::string ID = FModel->ApptID(Was);
  const int Column = Was.column();
  FModel->Reload();
  FTree->expandAll();
  if (!ID.empty()) {
    const QModelIndex Now = FModel->Find(ID, Column);
    if (Now.isValid()) FTree->setCurrentIndex(Now);
  }
}

void TAgendaView::ShowFrom(TDate Today, int Days) {
  FSource->Show(FApp.ShownResources(), Today, Days);
  // Read at once instead of waiting for the timer, so that the columns below are fitted to the new
  // rows.
  Reload();
  for (int C = 0; C < TAgendaModel::colDescription; ++C) FTree->resizeColumnToContents(C);
}

void TAgendaView::Follow() { ShowFrom(kirva::Date(), Days()); }

// Prints from the model and not from the tree, so days the user has collapsed are printed too.
void TAgendaView::PrintTo(QPrinter& Printer) {
  QTextDocument Doc;
  Doc.setHtml(FModel->Html());
  Doc.print(&Printer);
}

void TAgendaView::Print() {
  QPrinter Printer(QPrinter::HighResolution);
  QPrintDialog Dialog(&Printer, this);
  Dialog.setWindowTitle(QCoreApplication::translate("Scheduler", "Print the agenda"));
  if (Dialog.exec() == QDialog::Accepted) PrintTo(Printer);
}

}  // namespace kirva

#endif
