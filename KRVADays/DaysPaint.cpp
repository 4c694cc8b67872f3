// Painting of the control: the paint buffer and the order of a paint, and the grid, the
// headers and the time scale drawn from the control's present state.

#include <algorithm>

#include "KRVADays/DaysPaintContext.h"
#include "KRVAServer/Server.h"

namespace kirva {

// The context is a snapshot taken for one drawing or measuring call. Colours, flags and the
// granularity are copied by value, while attribute objects and event handlers are passed as
// addresses inside the control. The context must therefore not outlive the control, and a setting
// copied here does not follow a change made while the context is alive.
TKIRVADays::TPaintContext::TPaintContext(TKIRVADays& Days)
    : FDays(Days), FFocusedCol(Days.FocusedCol()), FFocusedRow(Days.FocusedRow()) {
  Layout = Days.GridLayout();
  TDaysPaintSettings& S = Settings;
  S.Sender = &Days;
  S.Owner = &Days;
  S.HdrAttr = Days.FHdrAttr.get();
  S.SelHdrAttr = Days.FSelHdrAttr.get();
  S.GroupHdrAttr = Days.FGroupHdrAttr.get();
  S.SelGroupHdrAttr = Days.FSelGroupHdrAttr.get();
  S.FancyRowHdrAttr = Days.FFancyRowHdrAttr.get();
  S.SelFancyRowHdrAttr = Days.FSelFancyRowHdrAttr.get();
  S.SelCellAttr = Days.FSelCellAttr.get();
  S.PrimeTime = Days.FPrimeTime.get();
  S.ApptAttr = Days.FApptAttr.get();
  S.SelApptAttr = Days.FSelApptAttr.get();
  S.SchedColor = &Days.OnGetSchedColor;
  S.ApptBar = Days.FApptBar.get();
  S.GrabHandles = Days.FGrabHandles.get();
  S.Thresholds = Days.FThresholds.get();
  S.Color = Days.Color();
  S.GridLineColor = Days.FGridLineColor;
  S.ColTitleStyle = Days.FColTitleStyle;
  S.RowHdrType = Days.FRowHdrType;
  S.Granularity = Days.FGranularity;
  S.TimeFormat = Days.TimeFormat();
  const TKIRVADaysOptions O = Days.FOptions;
  S.ShowPics = O.Contains(agoShowPics);
  S.ShowText = O.Contains(agoShowText);
  S.FormattedDesc = O.Contains(agoFormattedDesc);
  S.MoveAppt = O.Contains(agoMoveAppt);
  S.SizeAppt = O.Contains(agoSizeAppt);
  S.FitText = Days.FFitText;
  // Without a server the three image settings keep their defaults.
  if (TKIRVAServer* Server = Days.Server()) {
    S.CustomImages = Server->CustomImages();
    S.StateImages = Server->StateImages();
    S.StateImageMap = Server->StateImageMap();
  }
  // The settings point back at the context that holds them, so a copy of Settings still depends on
  // this context being alive.
  S.State = this;
  S.SelAppt = Days.FSelAppt;
  S.OnDrawCorner = &Days.OnDrawCorner;
  S.OnDrawColHdr = &Days.OnDrawColHdr;
  S.OnDrawGroupHdr = &Days.OnDrawGroupHdr;
  S.OnDrawRowHdr = &Days.OnDrawRowHdr;
  S.OnDrawMinorRowHdr = &Days.OnDrawMinorRowHdr;
  S.OnDrawMajorRowHdr = &Days.OnDrawMajorRowHdr;
  S.OnDrawDataCell = &Days.OnDrawDataCell;
  S.OnDrawAppt = &Days.OnDrawAppt;
  S.OnDrawApptBar = &Days.OnDrawApptBar;
  S.OnDrawGrabHandle = &Days.OnDrawGrabHandle;
  // This has to stay last: anything it sets among the fields above would be overwritten if it ran
  // before them.
  if (Days.FSystemColors) UseSystemColors();
}

// ---- tick lengths ------------------------------------------------------------------------

int TKIRVADays::GetMinorTickLength() {
  // Measuring needs a context of its own, so a fancy paint, which comes here through RulerRange,
  // builds a second one while the paint's own is in use.
  TPaintContext Ctx(*this);
  return Ctx.Painter.MeasureMinorTickLength(Canvas());
}

int TKIRVADays::GetMajorTickLength() { return FRowHdrWidth; }

// ---- the paint ---------------------------------------------------------------------------

TRect TKIRVADays::CornerRect(TKIRVADaysCorner Corner, int& BarX) const {
  // -1 stands for no bar position; only the top right corner can replace it.
  BarX = -1;
  const int W = ClientWidth(), H = ClientHeight();
  // A hidden scroll bar counts as 0 pixels, so the formulas below then run to the client edge.
  const int VBar = FVisibleScrollBars.Contains(vsbVert) ? FVertScrollBar->Width() : 0;
  const int HBar = FVisibleScrollBars.Contains(vsbHorz) ? FHorzScrollBar->Height() : 0;
  switch (Corner) {
    case agcTopLeft:
      break;
    case agcTopRight: {
      // The corner starts where the last column ends, but no further right than the vertical
      // scroll bar's left edge. With W = 400 and a bar of 16, a column ending at 350 gives a
      // corner from 350 to 400; one whose virtual right edge is 420 sets BarX to 384.
      const int Left = std::min(CellRect(RightCol(), -1).Right, W - VBar);
      if (FCols->Count() > 0 && RightCol() >= 0 &&
          VirtualCellRect(RightCol(), -1).Right > W - VBar)
        BarX = W - VBar;
      return TRect{Left, 0, W, CalcGroupColHdrsHeight()};
    }
    case agcBottomLeft:
      return TRect{0, H - HBar, FRowHdrWidth, H};
    case agcBottomRight:
      // This corner starts one pixel left of and above the square where the bars meet: a 400 by
      // 300 client with bars of 16 gives 383, 283 to 400, 300.
      return TRect{W - VBar - 1, H - HBar - 1, W, H};
  }
  // The top left corner leaves the switch and gets its rectangle here.
  return TRect{0, 0, FRowHdrWidth, CalcGroupColHdrsHeight()};
}

TDaysRulerRange TKIRVADays::RulerRange() {
  TDaysRulerRange R;
  R.FirstRow = FTopRow;
  R.LastRow = BottomRow();
  // With no row fully shown the label rule still reads a real row: the top one.
  R.LastFullRow = std::max(FTopRow, FTopRow + FullVisibleRows() - 1);
  R.MajorTick = GetMajorTickLength();
  R.MinorTick = GetMinorTickLength();
  R.LabelBottomLimit = ClientHeight();
  return R;
}

// Only a paint whose clip is the whole client area, or one that finds no buffer of the right size,
// draws anew; any smaller clip gets the stored picture back. A change of state that invalidates
// just a part of the control would thus bring back the old look of that part.
void TKIRVADays::Paint() {
  TCanvas* Screen = Canvas();
  const TRect Client = ClientRect();
  if (IsRectEmpty(Client)) return;
  const TRect Clip = Screen->ClipRect();
  TBitmap* Buffer = FPaintBuffer.get();
  // A buffer of another size holds nothing for the strips a resize uncovered: it is redrawn.
  const bool BufferFits = !Buffer->Empty() && Buffer->Width() == Client.Width() &&
                          Buffer->Height() == Client.Height();
  if (BufferFits && Clip != Client) {
    // An uncovered part of the window: the last picture, no drawing. A disabled control
    // shows its disabled look there too (the clip keeps the rest untouched).
    if (Enabled()) {
      // Buffer and window share the same origin, so one rectangle serves as source and target. The
      // copy wipes out the now line within the clip, which is why the line is drawn again after
      // it.
      Screen->CopyRect(Clip, Buffer, Clip);
      PaintNowLine(Screen);
    } else {
      Screen->DrawDisabled(0, 0, Buffer);
    }
    return;
  }
  if (!BufferFits) Buffer->SetSize(Client.Width(), Client.Height());
  TCanvas* B = Buffer->Canvas();
  // At the control's resolution, where its fonts are.
  B->Font()->SetPixelsPerInch(CurrentPPI());
  // The buffer's canvas lives on between paints, so a clip or origin left by the last one is
  // undone before the background is filled.
  B->ResetClip();
  B->SetViewportOrg(0, 0);
  B->Brush()->SetStyle(bsSolid);
  B->Brush()->SetColor(FSystemColors ? clWindow : Color());
  B->FillRect(Client);

  TPaintContext Ctx(*this);
  const TDaysGridPainter& P = Ctx.Painter;
  int BarX = -1;
  P.DrawCorner(B, agcTopLeft, CornerRect(agcTopLeft, BarX));
  if (FCols->Count() == 0) DrawEmptyColHdr(B);
  P.DrawGroupHdrs(B, FLeftCol, RightCol());
  const int Cols = VisibleCols();
  for (int Col = FLeftCol; Col < FLeftCol + Cols; ++Col) P.DrawColGroupHdr(B, Col, false);
  if (FAllDayBand && !Designing()) {
    // Inside its own initializer the name Band already means the painter being declared, so the
    // member function has to be called through this.
    const TDaysBandPainter Band(P, this->Band(), FBandBarHeight);
    // The column range is inclusive here, unlike in the loops: FLeftCol 2 with 3 columns gives 2
    // to 4.
    Band.Draw(B, FLeftCol, FLeftCol + Cols - 1,
              TRect{FRowHdrWidth, 0, FRowHdrWidth + GetDataWidth(), ClientHeight()}, true);
  }
  if (FVisibleScrollBars.Contains(vsbVert)) {
    const TRect R = CornerRect(agcTopRight, BarX);
    P.DrawCorner(B, agcTopRight, R, BarX);
  }
  const int Rows = VisibleRows();
  if (FRowHdrType == rhFancy) {
    if (Rows > 0) P.DrawFancyRowHdrs(B, RulerRange());
  } else {
    for (int Row = FTopRow; Row < FTopRow + Rows; ++Row) P.DrawRowHdr(B, Row);
  }
  for (int Row = FTopRow; Row < FTopRow + Rows; ++Row)
    for (int Col = FLeftCol; Col < FLeftCol + Cols; ++Col) P.DrawDataCell(B, Col, Row);
  // Appointments come after the cells because they lie on top of them, and the outline of a key
  // gesture goes over both.
  if (!Designing()) PaintAppts(Ctx, B, false);
  if (FKeyGesture != agsNormal) PaintKeyGesture(B);
  // Being drawn after the rows, the bottom corners cover whatever a partly visible last row has
  // put in their place.
  if (FVisibleScrollBars.Contains(vsbHorz)) {
    P.DrawCorner(B, agcBottomLeft, CornerRect(agcBottomLeft, BarX));
    if (FVisibleScrollBars.Contains(vsbVert))
      P.DrawCorner(B, agcBottomRight, CornerRect(agcBottomRight, BarX));
  }

  // The open list of a marker lies over everything in the picture.
  if (OverflowListShown()) PaintOverflowList(B);

  if (Enabled()) {
    Screen->CopyRect(Client, Buffer, Client);
    // Not in the picture: the line moves every minute by repainting its strip alone.
    PaintNowLine(Screen);
  } else {
    Screen->DrawDisabled(0, 0, Buffer);
  }
}

// ---- the elements, one at a time -------------------------------------------------------

void TKIRVADays::DrawCorner(TCanvas* Canvas, TKIRVADaysCorner Corner) {
  TPaintContext Ctx(*this);
  int BarX = -1;
  const TRect R = CornerRect(Corner, BarX);
  Ctx.Painter.DrawCorner(Canvas, Corner, R, BarX);
}

void TKIRVADays::DrawEmptyColHdr(TCanvas* Canvas) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawEmptyColHdr(
      Canvas, TRect{FRowHdrWidth, 0, FRowHdrWidth + GetDataWidth(), CalcGroupColHdrsHeight()});
}

void TKIRVADays::DrawGroupHdrs(TCanvas* Canvas) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawGroupHdrs(Canvas, FLeftCol, RightCol());
}

void TKIRVADays::DrawColGroupHdr(TCanvas* Canvas, int Col, bool GroupHdr) {
  EnsureCol(Col);
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawColGroupHdr(Canvas, Col, GroupHdr);
}

void TKIRVADays::DrawRowHdr(TCanvas* Canvas, int Row) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawRowHdr(Canvas, Row);
}

void TKIRVADays::DrawFancyRowHdrs(TCanvas* Canvas) {
  // The same guard as in Paint: without a visible row there is no range to draw.
  if (VisibleRows() <= 0) return;
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawFancyRowHdrs(Canvas, RulerRange());
}

void TKIRVADays::DrawMinor(TCanvas* Canvas, const TRect& Rect, int Row,
                           const std::string& Label, int TickLength, bool Selected) {
  // TickLength is the caller's length for this one tick; Minor is the control's measured length,
  // handed over beside it.
  const int Minor = GetMinorTickLength();
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawMinor(Canvas, Rect, Row, Label, TickLength, Minor, Selected);
}

std::string TKIRVADays::GetMinorLabel(int Row) {
  TPaintContext Ctx(*this);
  // The last full row is worked out as in RulerRange, so a label asked for alone matches the
  // painted scale. With FTopRow 8 and no full row, the maximum of 8 and 7 keeps it at 8.
  return Ctx.Painter.GetMinorLabel(Row, FTopRow,
                                   std::max(FTopRow, FTopRow + FullVisibleRows() - 1));
}

void TKIRVADays::DrawDataCell(TCanvas* Canvas, int Col, int Row) {
  EnsureCol(Col);
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawDataCell(Canvas, Col, Row);
}

void TKIRVADays::DrawFrame(TCanvas* Canvas, const TRect& Rect, bool Frame3D) {
  TPaintContext Ctx(*this);
  Ctx.Painter.DrawFrame(Canvas, Rect, Frame3D);
}

int TKIRVADays::GetTallestColTitle(TCanvas* Canvas) {
  TPaintContext Ctx(*this);
  return Ctx.Painter.GetTallestColTitle(Canvas);
}

}  // namespace kirva
