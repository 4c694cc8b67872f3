#pragma once

// What the day view tells a screen reader (Framework/Accessible.h): a table whose rows are
// the time rows shown and whose columns are the columns shown, each cell named by its time
// and its column, each header by its time or its title (the children: the cells row by row,
// the column headers, the row headers), and after them the appointments that show, each named by its description and described by its times, resources, alarm and
// sharing, with the actions "open details" (what a double click does), "edit" (the in-place
// editor) and "move by keyboard" (Ctrl+M to the control's key handling, where an application
// starts its keyboard move). While an appointment is moved or sized by keys (TKIRVADays::
// KeyGestures), an indicator after the appointments is named by where it would go, and has
// the focus. Otherwise the focus is on the focused cell, or on the selected appointment
// while the focused cell lies in it.
//
// The description is laid out again when the view changes (every change the view repaints
// for), and what changed for a reader — the focus, the selection, names, the children — is
// announced once the event that changed it is over.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Framework/Accessible.h"
#include "Framework/KIRVAExport.h"
#include "KRVAServer/ServerTypes.h"

namespace kirva {

class TKIRVADays;
class TKIRVAAppt;

/// The day view's description for screen readers (TKIRVADays::Accessible), owned by the view.
class KIRVA_DAYS_API TKIRVADaysAccessible : public TAccessible {
public:
  /// The description of Days, which owns it.
  explicit TKIRVADaysAccessible(TKIRVADays& Days);

  /// The view: a table named by its caption (or "Day view"), described by its columns' titles.
  TAccessibleNode Self() override;
  /// The cells shown, then the column headers, the row headers and the appointments shown.
  int ChildCount() override;
  /// One child, by index.
  TAccessibleNode Child(int Index) override;
  /// A child's index by its key; -1 once it left the view.
  int IndexOfKey(std::uint64_t Key) override;
  /// The child under a client point: an appointment over the cell it lies on.
  int ChildAt(const TPoint& P) override;
  /// The focused cell, or the selected appointment while the focused cell lies in it.
  int FocusedChild() override;
  /// "open details", "edit" or "move by keyboard" on an appointment, after the current event.
  bool DoAction(int Index, const std::string& Action) override;
  /// Focuses and selects a cell, as a click on it would.
  bool FocusChild(int Index) override;
  /// The rows shown.
  int RowCount() override;
  /// The columns shown.
  int ColCount() override;
  /// Row x ColCount() + Col.
  int CellIndex(int Row, int Col) override;
  /// The row's header, after the column headers.
  int RowHeaderIndex(int Row) override;
  /// The column's header, after the cells.
  int ColHeaderIndex(int Col) override;

  /// The view changed: laid out again when next asked, announced after the current event.
  void Changed();
  /// Announces now what changed since the last announcement (Tell false: takes the present
  /// state as known without a word).
  void Announce(bool Tell = true);
  /// What a reader is first told: the present state, announced as nothing new.
  void Baseline();

  /// A word of the description, given in English, through the view's OnAccessibleText.
  std::string Text(const std::string& English) const;

private:
  struct TApptEntry {
    TLiveRef<TKIRVAAppt> Appt;
    int Col = -1;
  };
  void Build();
  std::uint64_t ApptKey(int Col, const std::string& ID);
  std::string CellDescription(int Col, int Row) const;
  std::string ApptDescription(const TKIRVAAppt& Appt, int Col) const;

  TKIRVADays& FDays;
  bool FDirty = true;
  bool FPosted = false;
  std::vector<TAccessibleNode> FNodes;
  std::unordered_map<std::uint64_t, int> FIndex;
  std::vector<TApptEntry> FAppts;  // the appointment nodes, from FFirstAppt on
  int FRows = 0;
  int FCols = 0;
  int FTopRow = 0;
  int FLeftCol = 0;
  int FFirstAppt = 0;
  int FGesture = -1;  // the node of a move or a sizing by keys, -1 without one
  // Appointments are keyed by column and ID, for as long as the view lives.
  std::map<std::pair<int, std::string>, std::uint64_t> FApptKeys;
  std::uint64_t FNextApptKey = 1;

  // What was last announced.
  bool FAnnounced = false;
  std::vector<std::uint64_t> FShownKeys;
  std::vector<std::string> FShownTexts;  // each child's name and description
  std::vector<std::uint64_t> FShownSelected;
  std::uint64_t FShownFocus = 0;
};

}  // namespace kirva
