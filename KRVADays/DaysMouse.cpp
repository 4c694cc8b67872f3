// Sizing, moving, dragging and dropping with the mouse, and hints while hovering.
// UNFINISHED: the handlers below are the inherited behaviour so far.

#include "KRVADays/Days.h"

namespace kirva {

void TKIRVADays::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TKIRVAControl::MouseDown(Button, Shift, X, Y);
}
void TKIRVADays::MouseMove(TShiftState Shift, int X, int Y) {
  TKIRVAControl::MouseMove(Shift, X, Y);
}
void TKIRVADays::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TKIRVAControl::MouseUp(Button, Shift, X, Y);
}
void TKIRVADays::DblClick() { TKIRVAControl::DblClick(); }
void TKIRVADays::DoStartDrag(TDragObject*& DragObject) { TKIRVAControl::DoStartDrag(DragObject); }
void TKIRVADays::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TKIRVAControl::DragOver(Source, X, Y, State, Accept);
}
void TKIRVADays::DragDrop(TObject* Source, int X, int Y) { TKIRVAControl::DragDrop(Source, X, Y); }
void TKIRVADays::DoEndDrag(TObject* Target, int X, int Y) { TKIRVAControl::DoEndDrag(Target, X, Y); }
TCursor TKIRVADays::CursorAt(int X, int Y) { return TKIRVAControl::CursorAt(X, Y); }
int TKIRVADays::DesignHitTest(int X, int Y) { return TKIRVAControl::DesignHitTest(X, Y); }

}  // namespace kirva
