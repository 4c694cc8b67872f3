// Screen readers on the Qt backend: a control that describes itself (TWinControl::Accessible)
// gets a QAccessibleInterface on its host widget made from the description, its children
// interfaces of their own (table cells with their headers, items with their actions), and
// what it announces becomes Qt's accessibility events; Qt's bridge hands all of it to AT-SPI.
// Installed with the backend (InstallQtBackend); nothing runs until an assistive technology
// is listening.
#pragma once

#include <QAccessibleWidget>

#include <cstdint>
#include <map>

#include "Framework/Accessible.h"
#include "Framework/BackendWindows.h"
#include "Framework/KIRVAExport.h"

namespace kirva {

class TQtAccessibleChild;

/// A described control's interface on its host widget: a table when its description is one.
/// Everything is read from the description at each question, through the window's handle,
/// so nothing is stale and nothing is left once the window or the control goes.
class KIRVA_QT_API TQtAccessibleControl : public QAccessibleWidget,
                                          public QAccessibleTableInterface {
public:
  /// The interface of the host Widget of the window Handle.
  TQtAccessibleControl(QWidget* Widget, TWindowHandle Handle);
  /// Deletes the children's interfaces.
  ~TQtAccessibleControl() override;

  ///@{
  /// QAccessibleInterface, answered from the description (the widget's accessibleName and
  /// accessibleDescription first, when the application set them).
  bool isValid() const override;
  QAccessible::Role role() const override;
  QString text(QAccessible::Text T) const override;
  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int Index) const override;
  int indexOfChild(const QAccessibleInterface* Child) const override;
  QAccessibleInterface* childAt(int X, int Y) const override;
  QAccessibleInterface* focusChild() const override;
  void* interface_cast(QAccessible::InterfaceType T) override;
  ///@}

  ///@{
  /// QAccessibleTableInterface over the description's rows, columns, cells and headers; a
  /// reader selects through the focus (FocusChild), not through these.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int Row, int Column) const override;
  int columnCount() const override;
  int rowCount() const override;
  QString columnDescription(int Column) const override;
  QString rowDescription(int Row) const override;
  int selectedCellCount() const override;
  int selectedColumnCount() const override;
  int selectedRowCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QList<int> selectedColumns() const override;
  QList<int> selectedRows() const override;
  bool isColumnSelected(int Column) const override;
  bool isRowSelected(int Row) const override;
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}
  ///@}

  /// The window this interface describes.
  TWindowHandle Handle() const { return FHandle; }
  /// The control's description (nullptr once the window or the control is gone).
  TAccessible* Description() const;
  /// The interface of the child of Key, made on first use and kept until the children
  /// change; nullptr when there is none.
  QAccessibleInterface* ChildOfKey(std::uint64_t Key) const;
  /// The children changed: every child interface goes (readers ask again).
  void ResetChildren();
  /// A client rectangle of the control on the screen.
  QRect ScreenRect(const TRect& Client) const;

private:
  TWindowHandle FHandle;
  mutable std::map<std::uint64_t, QAccessible::Id> FChildren;
};

/// Turns a control's announcement into Qt's events (TQtWindowBackend::AccessibilityEvent).
KIRVA_QT_API void SendAccessibilityEvent(QWidget* Widget, const TAccessibleEvent& Event);
/// Makes TQtAccessibleControl the interface of every host widget whose control describes
/// itself. Done once, by InstallQtBackend.
KIRVA_QT_API void InstallAccessibleFactory();

}  // namespace kirva
