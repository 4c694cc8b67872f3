// What a screen reader is told about a control, platform-free. A control that paints its own
// content describes it through a TAccessible (TWinControl::Accessible): itself, its children
// (cells, headers, items), their names, descriptions, states and places, and the actions a
// user can take on them. A backend turns the description into the platform's accessibility
// objects (the Qt backend: QAccessibleInterface, read by AT-SPI) and passes on what the control
// announces (TWindowBackend::AccessibilityEvent), so every backend can follow the same
// description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Framework/KIRVAExport.h"
#include "Framework/Types.h"

namespace kirva {

class TWinControl;

/// What an object of a control's description is to a screen reader.
enum TAccessibleRole : std::uint8_t {
  arClient,        ///< a control with no structure of its own
  arTable,         ///< rows and columns of cells
  arCell,          ///< one cell of a table
  arRowHeader,     ///< the header of a table row
  arColumnHeader,  ///< the header of a table column
  arItem,          ///< something placed over the table (an appointment), with actions
  arIndicator      ///< a mark that only tells something (a marker, a line)
};

/// One state an object of a description may be in.
enum TAccessibleState : std::uint8_t {
  asFocusable,       ///< it can take the focus
  asFocused,         ///< it has the focus (while its control has it)
  asSelectable,      ///< it can be selected
  asSelected,        ///< it is selected
  asOffscreen,       ///< it is part of the description but shows nowhere
  asMultiSelectable  ///< several of its children can be selected at once
};
/// The states of one object.
using TAccessibleStates = TSet<TAccessibleState>;

/// One object of a control's description: the control itself (Key 0) or one of its children.
struct KIRVA_FRAMEWORK_API TAccessibleNode {
  /// Names the object for as long as it exists: a backend keeps its own objects by it (a
  /// cell keeps its key while it scrolls). 0 is the control.
  std::uint64_t Key = 0;
  /// What it is.
  TAccessibleRole Role = arClient;
  /// What a reader says first (a cell's time and column, an appointment's description).
  std::string Name;
  /// What a reader says after the name (an appointment's times and resources).
  std::string Description;
  /// Where it is, in the control's client coordinates; empty when it shows nowhere.
  TRect Bounds;
  /// Its states.
  TAccessibleStates States;
  /// A cell's row among the rows shown (0-based), or a row header's row; -1 for anything else.
  int Row = -1;
  /// A cell's column among the columns shown (0-based), or a column header's; -1 otherwise.
  int Col = -1;
  /// What can be done with it, by name (TAccessible::DoAction).
  std::vector<std::string> Actions;
};

/// A control's description for screen readers, owned by the control.
/// Children are read by index in reading order; an index holds until the control announces
/// aeReset, a key for as long as its object exists.
class KIRVA_FRAMEWORK_API TAccessible {
public:
  virtual ~TAccessible() = default;

  /// The control as a whole (Key 0).
  virtual TAccessibleNode Self() = 0;
  /// How many children the control has now.
  virtual int ChildCount() = 0;
  /// The child at Index (0 .. ChildCount() - 1); an empty node outside.
  virtual TAccessibleNode Child(int Index) = 0;
  /// Where the child of Key stands now; -1 when it is gone.
  virtual int IndexOfKey(std::uint64_t Key) = 0;
  /// The child under a client point; -1 for none.
  virtual int ChildAt(const TPoint& P) = 0;
  /// The child that has the focus while the control has it; -1 otherwise.
  virtual int FocusedChild() = 0;
  /// Runs one of a child's actions once the current event is over (a reader's request has
  /// its answer before the action opens a dialog); false when the child has no such action
  /// (or is gone).
  virtual bool DoAction(int Index, const std::string& Action) = 0;
  /// Moves the focus to a child (a cell), as the keyboard would; false when it cannot.
  virtual bool FocusChild(int Index) { return Index < 0; }

  /// The rows of a table (arTable); 0 for anything else.
  virtual int RowCount() { return 0; }
  /// The columns of a table; 0 for anything else.
  virtual int ColCount() { return 0; }
  /// The child index of a table's cell; -1 outside the table.
  virtual int CellIndex(int /*Row*/, int /*Col*/) { return -1; }
  /// The child index of a table row's header; -1 outside the table.
  virtual int RowHeaderIndex(int /*Row*/) { return -1; }
  /// The child index of a table column's header; -1 outside the table.
  virtual int ColHeaderIndex(int /*Col*/) { return -1; }
};

/// What a control announces to assistive technology.
enum TAccessibleEventKind : std::uint8_t {
  aeFocus,         ///< the focus moved to Child (or to the control itself: -1)
  aeSelection,     ///< what is selected changed
  aeNameChanged,   ///< Child's name or description changed
  aeStateChanged,  ///< Child's states changed
  aeReset          ///< the children changed: earlier indexes and objects are void
};

/// One announcement of a control.
struct KIRVA_FRAMEWORK_API TAccessibleEvent {
  /// What happened.
  TAccessibleEventKind Kind = aeReset;
  /// The child's index now; -1 for the control.
  int Child = -1;
  /// The child's key; 0 for the control.
  std::uint64_t Key = 0;
};

/// Passes an announcement of Control to the windows backend (nothing without a window).
KIRVA_FRAMEWORK_API void NotifyAccessible(TWinControl* Control, const TAccessibleEvent& Event);

}  // namespace kirva
