// Painting of the appointments: which appointments of which columns are drawn, and each
// one's box as the control shows it.

#include <algorithm>

#include "KRVADays/DaysPaintContext.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

void TKIRVADays::PaintAppts(TPaintContext& Ctx, TCanvas* Canvas, bool All) {
  int FirstCol = FLeftCol, LastCol = RightCol(), FirstRow = FTopRow, LastRow = BottomRow();
  if (All) {
    FirstCol = 0;
    LastCol = FCols->Count() - 1;
    FirstRow = 0;
    LastRow = RowCount() - 1;
  }
  FirstCol = std::max(FirstCol, 0);
  LastCol = std::min(LastCol, FCols->Count() - 1);
  // Right of the row headers and below the column headers.
  const TRect Visible{FRowHdrWidth, CalcGroupColHdrsHeight(), ClientWidth(), ClientHeight()};
  // Each box starts with fresh tools; the canvas gets its own back after the last.
  TDaysCanvasTools Tools(Canvas);
  FPaintedBoxes = 0;
  FPaintedHidden = 0;
  for (int Col = FirstCol; Col <= LastCol && Col < FCols->Count(); ++Col) {
    TKIRVADaysCol* C = FCols->Items(Col);
    TKIRVASched* Sched = C->Schedule();
    if (!Sched) continue;
    // Under the boxes: the selected appointment of a hidden lane is drawn over its marker.
    for (const TDaysOverflowMarker& M : Ctx.Layout.OverflowMarkers(Col)) {
      if (M.StartRow > LastRow || M.EndRow < FirstRow) continue;
      Ctx.Painter.DrawOverflowMarker(Canvas, M, Visible);
      FPaintedHidden += M.Count();
    }
    const TDateTime Day = Trunc(C->SchedDate());
    // By index, re-reading the count: a handler may change the schedule while it is drawn.
    for (int I = 0; I < Sched->ApptCount(); ++I) {
      TKIRVAAppt* Appt = Sched->GetAppt(I);
      int S = 0, E = 0;
      CalcStartEndRows(Appt, S, E, Day);
      // An appointment that ends before it starts covers no row and has no place in the
      // map to be drawn at.
      if (E < S) continue;
      if (S > LastRow || E < FirstRow) continue;
      const TRect R = GetApptRect(Col, Appt);
      if (IsRectEmpty(R)) continue;
      Ctx.Painter.DrawAppt(Canvas, Col, Appt, S, E, R, Visible);
      ++FPaintedBoxes;
    }
  }
}

void TKIRVADays::DrawAppts(TCanvas* Canvas, bool All) {
  TPaintContext Ctx(*this);
  PaintAppts(Ctx, Canvas, All);
}

void TKIRVADays::DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow,
                          int EndRow) {
  const TRect R = GetApptRect(Col, Appt);
  TPaintContext Ctx(*this);
  TDaysCanvasTools Tools(Canvas);
  Ctx.Painter.DrawAppt(Canvas, Col, Appt, StartRow, EndRow, R,
                       TRect{FRowHdrWidth, CalcGroupColHdrsHeight(), ClientWidth(),
                             ClientHeight()});
}

void TKIRVADays::DrawApptDetail(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt,
                                bool Selected, int Col, int StartRow, int EndRow) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawApptDetail(Canvas, Rect, Appt, Selected, Col, StartRow, EndRow);
}

TColor TKIRVADays::GetApptDispColor(const TKIRVAAppt* Appt, bool Selected) {
  TPaintContext Ctx(*this);
  return Ctx.Painter.GetApptDispColor(Appt, Selected);
}

void TKIRVADays::DrawApptBar(TCanvas* Canvas, TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                             int StartRow, int EndRow) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawApptBar(Canvas, Appt, BarRect, Col, StartRow, EndRow);
}

TRect TKIRVADays::CalcTimeStampRect(const TKIRVAAppt* Appt, const TRect& BarRect, int Col,
                                    int StartRow, int EndRow) {
  // The column is checked before a context is built for it and the painter gets to use the index.
  EnsureCol(Col);
  TPaintContext Ctx(*this);
  return Ctx.Painter.CalcTimeStampRect(Appt, BarRect, Col, StartRow, EndRow);
}

void TKIRVADays::DrawTimeStamp(TCanvas* Canvas, const TRect& Rect) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawTimeStamp(Canvas, Rect);
}

void TKIRVADays::AdjustForMargins(TRect& Rect) {
  TPaintContext Ctx(*this);
  Ctx.Painter.AdjustForMargins(Rect);
}

void TKIRVADays::CreatePicDrawList(const TRect& Rect, const TKIRVAAppt* Appt,
                                   TPicDrawList& List) {
  // List belongs to the caller and is passed on by reference, as in the filtering step that can
  // follow.
  TPaintContext Ctx(*this);
  Ctx.Painter.CreatePicDrawList(Rect, Appt, List);
}

void TKIRVADays::FilterPicDrawList(const TRect& Rect, TPicDrawList& List, int& PicHeight) {
  TPaintContext Ctx(*this);
  Ctx.Painter.FilterPicDrawList(Rect, List, PicHeight);
}

void TKIRVADays::DrawListPics(TCanvas* Canvas, const TRect& Rect, const TPicDrawList& List) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawListPics(Canvas, Rect, List);
}

void TKIRVADays::CanDrawWhat(TCanvas* Canvas, const TRect& Rect, int PicHeight, bool& CanText,
                             bool& CanPics) {
  TPaintContext Ctx(*this);
  Ctx.Painter.CanDrawWhat(Canvas, Rect, PicHeight, CanText, CanPics);
}

void TKIRVADays::DrawGrabHandle(TCanvas* Canvas, const TRect& Rect, TKIRVAAppt* Appt,
                                bool TopHandle) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawGrabHandle(Canvas, Rect, Appt, TopHandle);
}

}  // namespace kirva
