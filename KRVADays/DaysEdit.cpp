// The in-place editor and quick entry.
// UNFINISHED: opening the editor (EditAppt), its keys and focus handling, and quick entry
// are still to be built; until then EditAppt and QuickEntry do nothing.

#include "KRVADays/DaysEdit.h"

#include "KRVADays/Days.h"
#include "KRVAServer/Appt.h"

namespace kirva {

TInPlaceApptEditor::TInPlaceApptEditor(TKIRVADays* Days) : TMemo(Days), FDays(Days) {
  SetVisible(false);
  SetBorderStyle(bsNone);
  SetTabStop(false);
  SetParent(Days);
}

void TInPlaceApptEditor::Abandon() {
  FAppt = nullptr;
  SetVisible(false);
}

bool TKIRVADays::Editing() const { return FEditor && FEditor->Visible(); }

void TKIRVADays::EditAppt(int Col, TKIRVAAppt* Appt) {
  (void)Col;
  (void)Appt;
}

void TKIRVADays::FinishEditAppt() {
  if (!Editing()) return;
  if (TKIRVAAppt* Appt = FEditor->Appt()) Appt->SetDescription(FEditor->Text());
  FEditor->Abandon();
}

void TKIRVADays::QuickEntry(char32_t Key) { (void)Key; }

}  // namespace kirva
