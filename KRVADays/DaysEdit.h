#pragma once

// The in-place editor of the day view: a memo over an appointment's text, opened by a press
// on the appointment, by Alt+Enter and by quick entry, and closed with or without writing
// the text back.

#include "Framework/StdCtrls.h"

namespace kirva {

class TKIRVADays;
class TKIRVAAppt;

class TInPlaceApptEditor : public TMemo {
public:
  // Hidden, a child of the control, no border.
  explicit TInPlaceApptEditor(TKIRVADays* Days);

  TKIRVADays* Days() const { return FDays; }
  // The appointment being edited (null while closed).
  TKIRVAAppt* Appt() const { return FAppt; }
  void SetAppt(TKIRVAAppt* Value) { FAppt = Value; }
  // Closes without writing back: the appointment is gone.
  void Abandon();

private:
  TKIRVADays* FDays;
  TKIRVAAppt* FAppt = nullptr;
};

}  // namespace kirva
