#pragma once

// The in-place editor of the day view: a borderless memo laid over the text area of an
// appointment's box, opened by a press on the appointment, by Alt+Enter and by quick
// entry, and closed with the text written back (focus loss, selection change, scrolling,
// resizing, double click) or without (Escape).

#include "Framework/KIRVAExport.h"
#include "Framework/StdCtrls.h"

namespace kirva {

class TKIRVADays;
class TKIRVAAppt;

/// The day view's in-place editor: a memo over an appointment whose text the view takes
/// back (TKIRVADays::FinishEditAppt) when the editor loses the focus.
class KIRVA_DAYS_API TInPlaceApptEditor : public TMemo {
public:
  /// Hidden, a child of the control, no border, flat, never shown at design time.
  explicit TInPlaceApptEditor(TKIRVADays* Days);

  /// The control the editor belongs to.
  TKIRVADays* Days() const { return FDays; }
  ///@{
  /// The appointment being edited; kept after the editor closes (only an open editor is
  /// written back).
  TKIRVAAppt* Appt() const { return FAppt; }
  void SetAppt(TKIRVAAppt* Value) { FAppt = Value; }
  ///@}
  ///@{
  /// Set by Escape, so that the focus loss that follows writes nothing back.
  bool Cancelled() const { return FCancelled; }
  void SetCancelled(bool Value) { FCancelled = Value; }
  ///@}
  /// Closes without writing back: the appointment is gone.
  void Abandon();

protected:
  /// Escape discards the typing and closes; every other key edits as in a memo.
  void KeyDown(TKey& Key, TShiftState Shift) override;
  /// Writes the text back unless Escape closed the editor.
  void DoExit() override;

private:
  TKIRVADays* FDays;
  TKIRVAAppt* FAppt = nullptr;
  bool FCancelled = false;
};

}  // namespace kirva
