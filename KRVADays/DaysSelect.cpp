// Cell selection, its queries, appointment navigation, the keyboard and the wheel.
// UNFINISHED: only the selection state and its basic queries exist yet (a rectangle of
// cells from the anchor to the extent); linear selection across days, the enumerations,
// appointment navigation, the key table and the wheel are still to be built, and the key,
// wheel and focus handlers below are the inherited behaviour.

#include <algorithm>

#include "KRVADays/Days.h"

namespace kirva {

TPoint TKIRVADays::GetSelStart() const {
  return TPoint{std::min(FSelAnchor.X, FSelExtent.X), std::min(FSelAnchor.Y, FSelExtent.Y)};
}

TPoint TKIRVADays::GetSelEnd() const {
  return TPoint{std::max(FSelAnchor.X, FSelExtent.X), std::max(FSelAnchor.Y, FSelExtent.Y)};
}

void TKIRVADays::SetSelStart(const TPoint& P) {
  FSelAnchor = P;
  FSelExtent = P;
  Invalidate();
}

void TKIRVADays::SetSelEnd(const TPoint& P) {
  FSelExtent = P;
  Invalidate();
}

void TKIRVADays::ClearSelection() {
  FSelAnchor = TPoint{-1, -1};
  FSelExtent = TPoint{-1, -1};
  FSelLinear = false;
  Invalidate();
}

bool TKIRVADays::ValidSelection() const {
  return FSelAnchor.X >= 0 && FSelAnchor.Y >= 0 && FSelExtent.X >= 0 && FSelExtent.Y >= 0;
}

bool TKIRVADays::CellIsSelected(const TPoint& P) const {
  if (!ValidSelection()) return false;
  const TPoint S = GetSelStart(), E = GetSelEnd();
  return P.X >= S.X && P.X <= E.X && P.Y >= S.Y && P.Y <= E.Y;
}

bool TKIRVADays::ColIsSelected(int Col) const {
  return ValidSelection() && Col >= GetSelStart().X && Col <= GetSelEnd().X;
}

bool TKIRVADays::RowIsSelected(int Row) const {
  return ValidSelection() && Row >= GetSelStart().Y && Row <= GetSelEnd().Y;
}

void TKIRVADays::KeyDown(TKey& Key, TShiftState Shift) { TKIRVAControl::KeyDown(Key, Shift); }
void TKIRVADays::KeyPress(char32_t& Key) { TKIRVAControl::KeyPress(Key); }
bool TKIRVADays::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return TKIRVAControl::DoMouseWheelDown(Shift, MousePos);
}
bool TKIRVADays::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return TKIRVAControl::DoMouseWheelUp(Shift, MousePos);
}
void TKIRVADays::DoEnter() {
  TKIRVAControl::DoEnter();
  Invalidate();
}
void TKIRVADays::DoExit() {
  TKIRVAControl::DoExit();
  Invalidate();
}
void TKIRVADays::MouseLeave() { TKIRVAControl::MouseLeave(); }

void TKIRVADays::DoInsertSchedule() {
  if (OnInsertSchedule) OnInsertSchedule(this);
}
void TKIRVADays::DoInsertAppt() {
  if (OnInsertAppt) OnInsertAppt(this);
}
void TKIRVADays::DoDeleteAppt() {
  if (OnDeleteAppt) OnDeleteAppt(this);
}
void TKIRVADays::DoDeleteSchedule() {
  if (OnDeleteSchedule) OnDeleteSchedule(this);
}

}  // namespace kirva
