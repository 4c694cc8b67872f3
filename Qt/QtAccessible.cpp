/*
 * Answers Qt's accessibility queries about a control from the description the control gives of
 * itself, and turns the control's announcements into Qt events. Qt calls Factory for a widget and
 * gets a view bound to the window handle; the view looks the description up again at a query and
 * passes on its rows, cells and headers. Children are known by key and not by index, so a child
 * keeps its identity while indexes shift. The view's map from key to registered id is the shared
 * state, and a reset empties it before readers are told.
 */
#include "Qt/QtAccessible.h"

#include <QAccessibleTableCellInterface>
#include <QWidget>

#include "Framework/Controls.h"
#include "Qt/KIRVAQt.h"

namespace kirva {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Items are reported as buttons, which fits their named actions; arClient and any value not listed
// end as a plain client area.
QAccessible::Role RoleOf(TAccessibleRole R) {
  switch (R) {
    case arTable: return QAccessible::Table;
    case arCell: return QAccessible::Cell;
    case arRowHeader: return QAccessible::RowHeader;
    case arColumnHeader: return QAccessible::ColumnHeader;
    case arItem: return QAccessible::Button;
    case arIndicator: return QAccessible::Indicator;
    case arClient: break;
  }
  return QAccessible::Client;
}

// A node scrolled out of view sets both offscreen and invisible; flags not assigned here keep Qt's
// default of false.
QAccessible::State StateOf(const TAccessibleStates& S) {
  QAccessible::State Q;
  Q.focusable = S.Contains(asFocusable);
  Q.focused = S.Contains(asFocused);
  Q.selectable = S.Contains(asSelectable);
  Q.selected = S.Contains(asSelected);
  Q.offscreen = S.Contains(asOffscreen);
  Q.invisible = S.Contains(asOffscreen);
  Q.multiSelectable = S.Contains(asMultiSelectable);
  return Q;
}

}  // namespace

// One child of a described control, known by its key; it asks the description afresh at
// every question, so it is never stale while its key lives.
class TQtAccessibleChild : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
public:
  // FView is a plain pointer, not owned. It holds because the view deletes its registered children
  // in its own destructor.
  TQtAccessibleChild(const TQtAccessibleControl* View, std::uint64_t Key) : FView(View), FKey(Key) {}

  std::uint64_t Key() const { return FKey; }

  // A key that has left the description gives index -1, so an interface a reader still holds turns
  // invalid by itself.
  bool isValid() const override { return Index() >= 0; }
  // A child has no QObject behind it, so events about it are built from the interface and carry
  // its registered id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FView->window(); }
  QAccessibleInterface* parent() const override {
    return const_cast<TQtAccessibleControl*>(FView);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text T) const override {
    const TAccessibleNode N = Node();
    if (T == QAccessible::Name) return Q(N.Name);
    if (T == QAccessible::Description) return Q(N.Description);
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return FView->ScreenRect(Node().Bounds); }
  QAccessible::Role role() const override { return RoleOf(Node().Role); }
  QAccessible::State state() const override { return StateOf(Node().States); }

  // The casts matter: the three bases lie at different addresses inside the object, and Qt casts
  // the returned void pointer straight back to the interface type. Only arCell nodes offer the
  // cell interface, so headers do not, and a node without actions offers no action interface.
  void* interface_cast(QAccessible::InterfaceType T) override {
    const TAccessibleNode N = Node();
    if (T == QAccessible::TableCellInterface && N.Role == arCell)
      return static_cast<QAccessibleTableCellInterface*>(this);
    if (T == QAccessible::ActionInterface && !N.Actions.empty())
      return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // ---- a cell
  bool isSelected() const override { return Node().States.Contains(asSelected); }
  // The header is found through the cell's own column. Where the description has no header for it,
  // the index is negative, ChildAtIndex gives nullptr and the list stays empty.
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QList<QAccessibleInterface*> L;
    if (TAccessible* D = FView->Description())
      if (QAccessibleInterface* H = ChildAtIndex(D, D->ColHeaderIndex(Node().Col))) L << H;
    return L;
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override {
    QList<QAccessibleInterface*> L;
    if (TAccessible* D = FView->Description())
      if (QAccessibleInterface* H = ChildAtIndex(D, D->RowHeaderIndex(Node().Row))) L << H;
    return L;
  }
  int columnIndex() const override { return Node().Col; }
  int rowIndex() const override { return Node().Row; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return const_cast<TQtAccessibleControl*>(FView); }

  // ---- an item
  QStringList actionNames() const override {
    QStringList L;
    for (const std::string& A : Node().Actions) L << Q(A);
    return L;
  }
  // The action goes to the index the key has at this moment, because rows may have moved since the
  // reader fetched the interface.
  void doAction(const QString& Name) override {
    if (TAccessible* D = FView->Description()) D->DoAction(Index(), Name.toStdString());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  int Index() const {
    TAccessible* D = FView->Description();
    return D ? D->IndexOfKey(FKey) : -1;
  }
  // Fetches one snapshot of the node. Without a description or with a vanished key it is a default
  // node, so the queries above need no null checks of their own.
  TAccessibleNode Node() const {
    TAccessible* D = FView->Description();
    const int I = D ? D->IndexOfKey(FKey) : -1;
    return I >= 0 ? D->Child(I) : TAccessibleNode{};
  }
  // Goes through the key and the view's map, so a header reached from a cell is the same interface
  // object that child() returns.
  QAccessibleInterface* ChildAtIndex(TAccessible* D, int I) const {
    return I >= 0 ? FView->ChildOfKey(D->Child(I).Key) : nullptr;
  }

  const TQtAccessibleControl* FView;
  std::uint64_t FKey;
};

// ---- the control -------------------------------------------------------------------------

TQtAccessibleControl::TQtAccessibleControl(QWidget* Widget, TWindowHandle Handle)
    : QAccessibleWidget(Widget, QAccessible::Table), FHandle(Handle) {}

TQtAccessibleControl::~TQtAccessibleControl() { ResetChildren(); }

// Three things must hold: the handle still names a window, the window has a control, and its
// widget is the one this interface was made for. The last test stops an interface of an old widget
// from answering for a new one under the same handle.
TAccessible* TQtAccessibleControl::Description() const {
  TQtWindow* W = QtWindows().Find(FHandle);
  if (!W || !W->Control || W->Widget.data() != widget()) return nullptr;
  return W->Control->Accessible();
}

bool TQtAccessibleControl::isValid() const {
  return QAccessibleWidget::isValid() && Description() != nullptr;
}

// The constructor registers the view as a table, but the description decides here; with none left
// it is a client area.
QAccessible::Role TQtAccessibleControl::role() const {
  TAccessible* D = Description();
  return D ? RoleOf(D->Self().Role) : QAccessible::Client;
}

QString TQtAccessibleControl::text(QAccessible::Text T) const {
  // What the application named the widget comes first.
  if (T == QAccessible::Name && !widget()->accessibleName().isEmpty())
    return widget()->accessibleName();
  if (T == QAccessible::Description && !widget()->accessibleDescription().isEmpty())
    return widget()->accessibleDescription();
  TAccessible* D = Description();
  if (!D) return QAccessibleWidget::text(T);
  if (T == QAccessible::Name) return Q(D->Self().Name);
  if (T == QAccessible::Description) return Q(D->Self().Description);
  return QAccessibleWidget::text(T);
}

// Starts from what the widget itself reports. Multi-selection is overwritten by the description,
// while focusable is only added, so a focusable widget stays so even if the description does not
// say it.
QAccessible::State TQtAccessibleControl::state() const {
  QAccessible::State S = QAccessibleWidget::state();
  if (TAccessible* D = Description()) {
    const TAccessibleStates Own = D->Self().States;
    S.multiSelectable = Own.Contains(asMultiSelectable);
    S.focusable = S.focusable || Own.Contains(asFocusable);
  }
  return S;
}

int TQtAccessibleControl::childCount() const {
  TAccessible* D = Description();
  return D ? D->ChildCount() : 0;
}

// Hands out one interface per key, so a reader comparing two answers sees the same object. The key
// is checked against the description first, so a leftover map entry cannot bring back a child that
// is gone.
QAccessibleInterface* TQtAccessibleControl::ChildOfKey(std::uint64_t Key) const {
  TAccessible* D = Description();
  if (!D || D->IndexOfKey(Key) < 0) return nullptr;
  // The map holds ids and not pointers because Qt may have dropped an interface meanwhile; the id
  // then finds nothing and a new child takes over the entry.
  const auto It = FChildren.find(Key);
  if (It != FChildren.end())
    if (QAccessibleInterface* I = QAccessible::accessibleInterface(It->second)) return I;
  auto* Child = new TQtAccessibleChild(this, Key);
  // Registration puts the child in Qt's cache, so it has to be freed through
  // deleteAccessibleInterface and not with delete.
  FChildren[Key] = QAccessible::registerAccessibleInterface(Child);
  return Child;
}

// The range check lets callers pass a search result directly: -1 for nothing found simply becomes
// nullptr.
QAccessibleInterface* TQtAccessibleControl::child(int Index) const {
  TAccessible* D = Description();
  if (!D || Index < 0 || Index >= D->ChildCount()) return nullptr;
  return ChildOfKey(D->Child(Index).Key);
}

int TQtAccessibleControl::indexOfChild(const QAccessibleInterface* Child) const {
  const auto* C = dynamic_cast<const TQtAccessibleChild*>(Child);
  TAccessible* D = Description();
  return C && D ? D->IndexOfKey(C->Key()) : -1;
}

// Qt asks in screen coordinates, while the description works in the control's client coordinates.
QAccessibleInterface* TQtAccessibleControl::childAt(int X, int Y) const {
  TAccessible* D = Description();
  if (!D) return nullptr;
  const TPoint P = QtWindows().ScreenToClient(FHandle, TPoint{X, Y});
  return child(D->ChildAt(P));
}

QAccessibleInterface* TQtAccessibleControl::focusChild() const {
  TAccessible* D = Description();
  return D ? child(D->FocusedChild()) : nullptr;
}

// A description with another role keeps its children but is not offered to readers as a table.
void* TQtAccessibleControl::interface_cast(QAccessible::InterfaceType T) {
  if (T == QAccessible::TableInterface && role() == QAccessible::Table)
    return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(T);
}

QAccessibleInterface* TQtAccessibleControl::cellAt(int Row, int Column) const {
  TAccessible* D = Description();
  return D ? child(D->CellIndex(Row, Column)) : nullptr;
}

int TQtAccessibleControl::columnCount() const {
  TAccessible* D = Description();
  return D ? D->ColCount() : 0;
}

int TQtAccessibleControl::rowCount() const {
  TAccessible* D = Description();
  return D ? D->RowCount() : 0;
}

QString TQtAccessibleControl::columnDescription(int Column) const {
  TAccessible* D = Description();
  const int I = D ? D->ColHeaderIndex(Column) : -1;
  return I >= 0 ? Q(D->Child(I).Name) : QString();
}

QString TQtAccessibleControl::rowDescription(int Row) const {
  TAccessible* D = Description();
  const int I = D ? D->RowHeaderIndex(Row) : -1;
  return I >= 0 ? Q(D->Child(I).Name) : QString();
}

// Asks for rows times columns cells, so a grid of 50 rows and 7 columns costs 350 lookups at each
// call, and selectedCellCount pays the same. Positions without a cell are skipped.
QList<QAccessibleInterface*> TQtAccessibleControl::selectedCells() const {
  QList<QAccessibleInterface*> L;
  TAccessible* D = Description();
  if (!D) return L;
  for (int R = 0; R < D->RowCount(); ++R)
    for (int C = 0; C < D->ColCount(); ++C) {
      const int I = D->CellIndex(R, C);
      if (I >= 0 && D->Child(I).States.Contains(asSelected)) L << child(I);
    }
  return L;
}

int TQtAccessibleControl::selectedCellCount() const {
  return static_cast<int>(selectedCells().size());
}

QList<int> TQtAccessibleControl::selectedColumns() const {
  QList<int> L;
  TAccessible* D = Description();
  for (int C = 0; D && C < D->ColCount(); ++C)
    if (isColumnSelected(C)) L << C;
  return L;
}

QList<int> TQtAccessibleControl::selectedRows() const {
  QList<int> L;
  TAccessible* D = Description();
  for (int R = 0; D && R < D->RowCount(); ++R)
    if (isRowSelected(R)) L << R;
  return L;
}

int TQtAccessibleControl::selectedColumnCount() const {
  return static_cast<int>(selectedColumns().size());
}

int TQtAccessibleControl::selectedRowCount() const {
  return static_cast<int>(selectedRows().size());
}

// The column's header carries the answer: a column whose cells are all selected counts only if its
// header is marked selected too, and one without a header does not count.
bool TQtAccessibleControl::isColumnSelected(int Column) const {
  TAccessible* D = Description();
  const int I = D ? D->ColHeaderIndex(Column) : -1;
  return I >= 0 && D->Child(I).States.Contains(asSelected);
}

bool TQtAccessibleControl::isRowSelected(int Row) const {
  TAccessible* D = Description();
  const int I = D ? D->RowHeaderIndex(Row) : -1;
  return I >= 0 && D->Child(I).States.Contains(asSelected);
}

// The map is moved to a local and cleared before anything is deleted, so a query arriving during
// the deletions finds no half-removed entries. An id that Qt has already dropped is passed over.
void TQtAccessibleControl::ResetChildren() {
  const auto Children = std::move(FChildren);
  FChildren.clear();
  for (const auto& [Key, Id] : Children)
    if (QAccessible::accessibleInterface(Id)) QAccessible::deleteAccessibleInterface(Id);
}

// Only the corner is mapped and the size is kept, so a client rectangle 80 by 20 is also 80 by 20
// on the screen.
QRect TQtAccessibleControl::ScreenRect(const TRect& Client) const {
  if (IsRectEmpty(Client)) return QRect();
  const TPoint TL = QtWindows().ClientToScreen(FHandle, Client.TopLeft());
  return QRect(TL.X, TL.Y, Client.Width(), Client.Height());
}

// ---- events and the factory ----------------------------------------------------------------

void SendAccessibilityEvent(QWidget* Widget, const TAccessibleEvent& Event) {
  if (!Widget) return;
  // The children's bookkeeping is kept whether or not a reader listens now; Qt drops the
  // events themselves while none does.
  auto* View = dynamic_cast<TQtAccessibleControl*>(QAccessible::queryAccessibleInterface(Widget));
  if (!View) return;
  switch (Event.Kind) {
    case aeReset: {
      // The old interfaces must go before the event is sent, since a listener may ask for children
      // while it is being delivered.
      View->ResetChildren();
      QAccessibleTableModelChangeEvent E(Widget, QAccessibleTableModelChangeEvent::ModelReset);
      QAccessible::updateAccessibility(&E);
      break;
    }
    case aeFocus:
      if (QAccessibleInterface* Child = View->ChildOfKey(Event.Key)) {
        QAccessibleEvent E(Child, QAccessible::Focus);
        QAccessible::updateAccessibility(&E);
      }
      break;
    // Reported once on the view and not per child; a reader then asks for the selected cells.
    case aeSelection: {
      QAccessibleEvent E(View, QAccessible::SelectionWithin);
      QAccessible::updateAccessibility(&E);
      break;
    }
    case aeNameChanged:
      if (QAccessibleInterface* Child = View->ChildOfKey(Event.Key)) {
        QAccessibleEvent Name(Child, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&Name);
        QAccessibleEvent Description(Child, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&Description);
      }
      break;
    case aeStateChanged:
      if (QAccessibleInterface* Child = View->ChildOfKey(Event.Key)) {
        // This is a mask of the states that may have changed, not their new values; the reader
        // fetches those from the child's state().
        QAccessible::State Changed;
        Changed.selected = Changed.focused = Changed.offscreen = true;
        QAccessibleStateChangeEvent E(Child, Changed);
        QAccessible::updateAccessibility(&E);
      }
      break;
  }
}

namespace {

// Returning nullptr lets Qt try its other factories, so plain widgets keep their standard
// interfaces. The backend is checked before the window table is used.
QAccessibleInterface* Factory(const QString& /*ClassName*/, QObject* Object) {
  auto* Widget = qobject_cast<QWidget*>(Object);
  if (!Widget || !QtBackendInstalled()) return nullptr;
  TQtWindow* W = QtWindows().FindWidget(Widget);
  if (!W || W->Kind != wkCustom || !W->Control || !W->Control->Accessible()) return nullptr;
  return new TQtAccessibleControl(Widget, W->Handle);
}

}  // namespace

void InstallAccessibleFactory() {
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  QAccessible::installFactory(&Factory);
}

// An announcement for a handle that is no longer known is dropped.
void TQtWindowBackend::AccessibilityEvent(TWindowHandle Handle, const TAccessibleEvent& Event) {
  if (TQtWindow* W = Find(Handle)) SendAccessibilityEvent(W->Widget.data(), Event);
}

}  // namespace kirva
