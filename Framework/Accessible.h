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

enum TAccessibleRole : std::uint8_t {
  arClient,        // a control with no structure of its own
  arTable,         // rows and columns of cells
  arCell,          // one cell of a table
  arRowHeader,     // the header of a table row
  arColumnHeader,  // the header of a table column
  arItem,          // something placed over the table (an appointment), with actions
  arIndicator      // a mark that only tells something (a marker, a line)
};

enum TAccessibleState : std::uint8_t {
  asFocusable, asFocused, asSelectable, asSelected, asOffscreen, asMultiSelectable
};
using TAccessibleStates = TSet<TAccessibleState>;

// One object of a control's description. Key names it for as long as it exists (a backend
// keeps its own objects by it: a cell keeps its key while it scrolls); 0 is the control.
struct KIRVA_FRAMEWORK_API TAccessibleNode {
  std::uint64_t Key = 0;
  TAccessibleRole Role = arClient;
  std::string Name;
  std::string Description;
  TRect Bounds;  // in the control's client coordinates; empty when it shows nowhere
  TAccessibleStates States;
  // A cell's place in the table (0-based among the rows and columns shown); a header's
  // row or column; -1 for anything else.
  int Row = -1;
  int Col = -1;
  // What can be done with it, by name (DoAction).
  std::vector<std::string> Actions;
};

class KIRVA_FRAMEWORK_API TAccessible {
public:
  virtual ~TAccessible() = default;

  // The control as a whole (Key 0).
  virtual TAccessibleNode Self() = 0;
  // Its children in reading order; an index is valid until the next structure change.
  virtual int ChildCount() = 0;
  virtual TAccessibleNode Child(int Index) = 0;
  // Where the child of Key stands now, -1 when it is gone.
  virtual int IndexOfKey(std::uint64_t Key) = 0;
  // The child under a client point, -1 for none.
  virtual int ChildAt(const TPoint& P) = 0;
  // The child that has the focus while the control has it, -1 otherwise.
  virtual int FocusedChild() = 0;
  // Runs one of a child's actions once the current event is over (a reader's request has
  // its answer before the action opens a dialog); false when the child has no such action
  // (or is gone).
  virtual bool DoAction(int Index, const std::string& Action) = 0;
  // Moves the focus to a child (a cell), as the keyboard would; false when it cannot.
  virtual bool FocusChild(int Index) { return Index < 0; }

  // ---- tables (arTable)
  virtual int RowCount() { return 0; }
  virtual int ColCount() { return 0; }
  // Child indexes of a cell and of the headers, -1 outside the table.
  virtual int CellIndex(int /*Row*/, int /*Col*/) { return -1; }
  virtual int RowHeaderIndex(int /*Row*/) { return -1; }
  virtual int ColHeaderIndex(int /*Col*/) { return -1; }
};

// What a control announces to assistive technology.
enum TAccessibleEventKind : std::uint8_t {
  aeFocus,         // the focus moved to Child (or to the control itself: -1)
  aeSelection,     // what is selected changed
  aeNameChanged,   // Child's name or description changed
  aeStateChanged,  // Child's states changed
  aeReset          // the children changed: earlier indexes and objects are void
};

struct KIRVA_FRAMEWORK_API TAccessibleEvent {
  TAccessibleEventKind Kind = aeReset;
  int Child = -1;          // the child's index now, -1 for the control
  std::uint64_t Key = 0;   // its key (0: the control)
};

// Passes an announcement of Control to the windows backend (nothing without a window).
KIRVA_FRAMEWORK_API void NotifyAccessible(TWinControl* Control, const TAccessibleEvent& Event);

}  // namespace kirva
