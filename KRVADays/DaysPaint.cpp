// Painting of the grid, the headers and the time scale.
// UNFINISHED: the control paints only its background so far.

#include "KRVADays/Days.h"

namespace kirva {

int TKIRVADays::GetMinorTickLength() { return 0; }
int TKIRVADays::GetMajorTickLength() { return 0; }

void TKIRVADays::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(Color());
  C->FillRect(ClientRect());
}

}  // namespace kirva
