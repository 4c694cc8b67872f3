/*
 * Draws a day grid onto a canvas piece by piece: corners, column and row headers, data cells,
 * appointment boxes, overflow markers and the current-time line. Positions come from the layout;
 * colours, fonts, options, handlers and the optional selection state come from the settings. An
 * element is painted in layers, background first and then text, focus dots and lines, so the order
 * of calls within a method decides what stays visible. Appointments pass from DrawAppt through
 * DrawApptBox, which moves the origin and isolates the canvas state, to DrawApptDetail, which
 * chooses what fits. Methods outside that path can leave the canvas's font, pen and brush changed,
 * so callers must not rely on them afterwards.
 */
#include "KRVADays/DaysGridPaint.h"

#include <algorithm>
#include <cmath>

#include "Framework/ImgList.h"
#include "KRVADays/DaysCols.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Server.h"
#include "Framework/DateUtils.h"

namespace kirva {

namespace {

// Owner-draw handlers may leave any pen behind; every line here is a plain one unless the
// element says otherwise.
void PlainPen(TCanvas* Canvas, TColor Color) {
  TPen* P = Canvas->Pen();
  P->SetColor(Color);
  P->SetWidth(1);
  P->SetStyle(psSolid);
  P->SetMode(pmCopy);
}

void Line(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

void SolidBrush(TCanvas* Canvas, TColor Color) {
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Color);
}

// Works on a copy, so the caller's rectangle is untouched. A rectangle smaller than 2 * D comes
// back with its edges crossed, so users of the result have to cope with an empty one.
TRect Inset(TRect R, int D) {
  InflateRect(R, -D, -D);
  return R;
}

// DT_VCENTER works for a single line only, so the two multi-line styles go without it and
// DrawColGroupHdr centres them by measuring. ctsHide shares the flags of plain clipping because
// the hiding itself is done there too, by emptying a text that is too wide.
unsigned TitleFlags(TColTitleStyle Style) {
  unsigned F = DT_CENTER | DT_NOPREFIX;
  switch (Style) {
    case ctsSingleClip:
    case ctsHide:
      F |= DT_SINGLELINE | DT_VCENTER;
      break;
    case ctsSingleEllipsis:
      F |= DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_MODIFYSTRING;
      break;
    case ctsMultiClip:
      F |= DT_WORDBREAK;
      break;
    case ctsMultiEllipsis:
      F |= DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_MODIFYSTRING;
      break;
  }
  return F;
}

}  // namespace

// Only the addresses are kept: the layout and the settings must outlive the painter, and changes
// made to them between calls show in the next drawing.
TDaysGridPainter::TDaysGridPainter(const TDaysGridLayout& Layout,
                                   const TDaysPaintSettings& Settings)
    : FLayout(&Layout), FSettings(&Settings) {}

// Without a State nothing counts as selected, so code that runs after a true result here or from
// CellSelected may use State unchecked.
bool TDaysGridPainter::ColSelected(int Col) const {
  return FSettings->State && FSettings->State->ColIsSelected(Col);
}

bool TDaysGridPainter::CellSelected(int Col, int Row) const {
  return FSettings->State && FSettings->State->CellIsSelected(Col, Row);
}

// -1 stands for no focus and matches no column or row counted from 0.
int TDaysGridPainter::FocusedCol() const {
  return FSettings->State ? FSettings->State->FocusedCol() : -1;
}

int TDaysGridPainter::FocusedRow() const {
  return FSettings->State ? FSettings->State->FocusedRow() : -1;
}

// An owner may supply its own rule for ends. The default takes a second off, so with 30-minute
// rows an end at 10:00 becomes 9:59:59 and falls in row 19, not in row 20, which the time span
// does not touch.
TDateTime TDaysGridPainter::AdjustEndTime(TDateTime Time) const {
  return FSettings->Owner ? FSettings->Owner->ColsAdjustEndTime(Time)
                          : TDaysRowRules::AdjustEndTime(Time);
}

// ---- frames and focus ------------------------------------------------------------------

void TDaysGridPainter::DrawFrame(TCanvas* Canvas, const TRect& R, bool Frame3D) const {
  // The lines lie inside R, at Right - 1 and Bottom - 1, because R's right and bottom are
  // exclusive. With a 3D frame the highlight is drawn second and so wins the pixels it shares with
  // the shadow at the top right and bottom left. Only the pen's colour is put back; its width,
  // style and mode stay plain.
  const TColor Saved = Canvas->Pen()->Color();
  PlainPen(Canvas, Frame3D ? clBtnShadow : FSettings->GridLineColor);
  Line(Canvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
  Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  if (Frame3D) {
    Canvas->Pen()->SetColor(clBtnHighlight);
    Line(Canvas, R.Left, R.Top, R.Right, R.Top);
    Line(Canvas, R.Left, R.Top, R.Left, R.Bottom);
  }
  Canvas->Pen()->SetColor(Saved);
}

void TDaysGridPainter::ManualFocusRect(TCanvas* Canvas, const TRect& R, TColor Color) {
  if (IsRectEmpty(R)) return;
  const TPenMode SavedMode = Canvas->Pen()->Mode();
  Canvas->Pen()->SetMode(pmNot);
  // One phase all around, so the dots run on from edge to edge.
  bool On = true;
  const auto Visit = [&](int X, int Y) {
    if (On) Canvas->SetPixels(X, Y, Color);
    On = !On;
  };
  // The four loops go once round clockwise, each starting past the corner the one before has done,
  // so that no corner is toggled twice. A rectangle of 5 by 4 gives 5 + 3 + 4 + 2 = 14 visits, of
  // which every second one, 7 in all, sets a pixel.
  for (int X = R.Left; X <= R.Right - 1; ++X) Visit(X, R.Top);
  for (int Y = R.Top + 1; Y <= R.Bottom - 1; ++Y) Visit(R.Right - 1, Y);
  for (int X = R.Right - 2; X >= R.Left; --X) Visit(X, R.Bottom - 1);
  for (int Y = R.Bottom - 2; Y >= R.Top + 1; --Y) Visit(R.Left, Y);
  Canvas->Pen()->SetMode(SavedMode);
}

// ---- corners and header bands ------------------------------------------------------------

void TDaysGridPainter::DrawCorner(TCanvas* Canvas, TKIRVADaysCorner Corner, const TRect& R,
                                  int TopRightBarX) const {
  const TKIRVADaysHdrAttr* A = FSettings->HdrAttr;
  SolidBrush(Canvas, A->Color());
  Canvas->FillRect(R);
  // A 3D header gets the same full frame in every corner. Flat corners differ: each draws only the
  // edges listed for it below, and the bottom right one has none.
  if (A->Frame3D()) {
    DrawFrame(Canvas, R, true);
  } else {
    switch (Corner) {
      case agcTopLeft:
        // Beside a fancy row header the corner takes that header's tick colour instead of the grid
        // line colour.
        if (FSettings->RowHdrType == rhFancy && FSettings->FancyRowHdrAttr) {
          PlainPen(Canvas, FSettings->FancyRowHdrAttr->TickColor());
          Line(Canvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1);
          Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
        } else {
          DrawFrame(Canvas, R, false);
        }
        break;
      case agcTopRight:
        PlainPen(Canvas, clGray);
        Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
        // A negative TopRightBarX means no vertical bar.
        if (TopRightBarX >= 0) Line(Canvas, TopRightBarX, R.Top, TopRightBarX, R.Bottom - 1);
        break;
      case agcBottomLeft:
        PlainPen(Canvas, clGray);
        Line(Canvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
        Line(Canvas, R.Left, R.Top, R.Right - 1, R.Top);
        break;
      case agcBottomRight:
        break;
    }
  }
  // Both tests are needed, here and at the other handlers: the pointer to the handler may be null,
  // and the function it points to may be empty. The handler runs after the standard drawing, so it
  // can paint over it.
  if (FSettings->OnDrawCorner && *FSettings->OnDrawCorner)
    (*FSettings->OnDrawCorner)(FSettings->Sender, Canvas, R, Corner);
}

void TDaysGridPainter::DrawEmptyColHdr(TCanvas* Canvas, const TRect& R) const {
  SolidBrush(Canvas, FSettings->HdrAttr->Color());
  Canvas->FillRect(R);
  PlainPen(Canvas, clGray);
  Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
}

// Draws one header per run of equal adjacent titles, since DrawColGroupHdr widens a column to its
// whole run. With titles A, A, B, B and columns 1 to 3 asked for, column 1 draws A over columns 0
// and 1, column 2 draws B over 2 and 3, and column 3 is skipped. Equal titles that are not
// adjacent get separate headers.
void TDaysGridPainter::DrawGroupHdrs(TCanvas* Canvas, int FirstCol, int LastCol) const {
  const TKIRVADaysCols* Cols = FLayout->Cols;
  if (FLayout->GroupHdrHeight <= 0 || !Cols || Cols->Count() == 0) return;
  FirstCol = std::max(FirstCol, 0);
  LastCol = std::min(LastCol, Cols->Count() - 1);
  if (FirstCol > LastCol) return;
  DrawColGroupHdr(Canvas, FirstCol, true);
  std::string Title = Cols->Items(FirstCol)->GroupTitle();
  for (int Col = FirstCol + 1; Col <= LastCol; ++Col) {
    const std::string& T = Cols->Items(Col)->GroupTitle();
    if (T != Title) {
      Title = T;
      DrawColGroupHdr(Canvas, Col, true);
    }
  }
}

// Serves both header bands. Col must be a valid column, as it is looked up unchecked. A missing
// group attribute falls back to the ordinary header's, and a missing selected one to the
// unselected one.
void TDaysGridPainter::DrawColGroupHdr(TCanvas* Canvas, int Col, bool GroupHdr) const {
  const TKIRVADaysCol* C = FLayout->Cols->Items(Col);
  TRect R;
  std::string Text;
  const TKIRVADaysHdrAttr* A;
  bool Selected;
  if (GroupHdr) {
    R = FLayout->VirtualGroupHdrRect(Col);
    Text = C->GroupTitle();
    Selected = FSettings->State && FSettings->State->GroupHdrIsSelected(Col);
    const TKIRVADaysHdrAttr* Normal =
        FSettings->GroupHdrAttr ? FSettings->GroupHdrAttr : FSettings->HdrAttr;
    A = Selected && FSettings->SelGroupHdrAttr ? FSettings->SelGroupHdrAttr : Normal;
  } else {
    R = FLayout->VirtualCellRect(Col, -1);
    Text = C->Title();
    Selected = ColSelected(Col);
    A = Selected && FSettings->SelHdrAttr ? FSettings->SelHdrAttr : FSettings->HdrAttr;
  }
  SolidBrush(Canvas, A->Color());
  Canvas->SetFont(A->Font());
  const TColTitleStyle Style = FSettings->ColTitleStyle;
  const unsigned Flags = TitleFlags(Style);
  Canvas->FillRect(R);
  TRect TR = Inset(R, 2);
  if (Style == ctsMultiClip || Style == ctsMultiEllipsis) {
    TRect M = TR;
    const int H = TR.Height();
    const int Measured = Canvas->DrawText(Text, M, Flags | DT_CALCRECT);
    // Centres wrapped text by moving its top: with 40 pixels of room and a measured height of 26,
    // it goes down by 20 - 13 = 7. Text as tall as the room or taller starts at the top, so that
    // its first line is kept.
    if (Measured < H) TR.Top = TR.Top + H / 2 - Measured / 2;
  } else if (Style == ctsHide) {
    // Only the text is dropped; the background and the frame are still drawn.
    if (Canvas->TextWidth(Text) > TR.Width()) Text.clear();
  }
  std::string Drawn;
  Canvas->DrawText(Text, TR, Flags, &Drawn);
  if (!GroupHdr && Col == FocusedCol())
    ManualFocusRect(Canvas, Inset(R, 2), FSettings->FocusColor);
  // On paper both kinds of header are framed alike.
  DrawFrame(Canvas, R, FSettings->ForPaper ? FSettings->HdrAttr->Frame3D() : A->Frame3D());
  const TDrawHdrEvent* E = GroupHdr ? FSettings->OnDrawGroupHdr : FSettings->OnDrawColHdr;
  // A group handler gets the column the header was asked for, which need not be the first of its
  // run when the view begins in the middle of one, while R covers the whole run.
  if (E && *E) (*E)(FSettings->Sender, Canvas, R, Col, Selected);
}

// ---- row headers ---------------------------------------------------------------------------

void TDaysGridPainter::DrawRowHdr(TCanvas* Canvas, int Row) const {
  // Column -1 selects the row header's strip in the layout. The focus dots come after the text and
  // the frame after both, so that neither is filled over.
  const TRect R = FLayout->VirtualCellRect(-1, Row);
  const std::string Text = FormatDateTime(FSettings->TimeFormat, RowRules().RowToTime(Row));
  const bool Selected = FSettings->State && FSettings->State->RowIsSelected(Row);
  const TKIRVADaysHdrAttr* A =
      Selected && FSettings->SelHdrAttr ? FSettings->SelHdrAttr : FSettings->HdrAttr;
  SolidBrush(Canvas, A->Color());
  Canvas->SetFont(A->Font());
  Canvas->FillRect(R);
  DrawAlignedText(Canvas, R, Text, taCenter, taVerticalCenter);
  if (Row == FocusedRow()) ManualFocusRect(Canvas, Inset(R, 2), FSettings->FocusColor);
  DrawFrame(Canvas, R, A->Frame3D());
  if (FSettings->OnDrawRowHdr && *FSettings->OnDrawRowHdr)
    (*FSettings->OnDrawRowHdr)(FSettings->Sender, Canvas, R, Row, Selected);
}

// Chooses between a full time and minutes alone. Full labels go to every row at 60 minutes a row,
// to a first row that begins in mid-hour, and to the row that starts the hour of LastFullRow. With
// 30-minute rows from 8:30 and LastFullRow at 11:30, the rows at 8:30 and 11:00 read in full and
// the others ":00" or ":30".
std::string TDaysGridPainter::GetMinorLabel(int Row, int FirstRow, int LastFullRow) const {
  const TDaysRowRules Rules = RowRules();
  bool Full;
  if (FSettings->Granularity == 60) {
    Full = true;
  } else if (Row == FirstRow && !Rules.RowStartsHour(Row)) {
    Full = true;
  } else {
    const int L = Rules.HourStartRow(Rules.RowToHour(LastFullRow));
    Full = Row == L || (L == FirstRow && FirstRow == Row);
  }
  std::string Format = Full ? "h:nn" : ":nn";
  // Without a fancy attribute the label is in 12-hour form, with its a or p; the short ":nn" form
  // never carries one.
  if (Full && !(FSettings->FancyRowHdrAttr && FSettings->FancyRowHdrAttr->Hr2400()))
    Format = "h:nna/p";
  return FormatDateTime(Format, Rules.RowToTime(Row));
}

// In 24-hour form the hour is returned as it is. In 12-hour form 0 gives "12a", 12 gives "12p" and
// 13 gives "1", or "1p" when it is the first label drawn. The suffix thus appears where the reader
// starts and where the half of the day changes.
std::string TDaysGridPainter::MajorLabel(int Hour, bool First) const {
  if (FSettings->FancyRowHdrAttr && FSettings->FancyRowHdrAttr->Hr2400())
    return std::to_string(Hour);
  int Shown = Hour;
  if (Hour == 0) {
    Shown = 12;
  } else if (Hour >= 13) {
    Shown = Hour - 12;
  }
  std::string S = std::to_string(Shown);
  if (First || Hour == 0 || Hour == 12) S += Hour >= 12 ? "p" : "a";
  return S;
}

// Measures a sample label in the minor font and puts the canvas's font back, so it can be called
// between drawing steps. FancyRowHdrAttr must be set, as it is used unchecked.
int TDaysGridPainter::MeasureMinorTickLength(TCanvas* Canvas) const {
  TFont Saved;
  Saved.Assign(Canvas->Font());
  Canvas->SetFont(FSettings->FancyRowHdrAttr->MinorFont());
  const int W = Canvas->TextWidth("22:22a");
  Canvas->SetFont(&Saved);
  return W;
}

void TDaysGridPainter::DrawMinor(TCanvas* Canvas, const TRect& R, int Row,
                                 const std::string& Label, int TickLength, int MinorTick,
                                 bool Selected) const {
  const TKIRVADaysFancyRowHdrAttr* A = FSettings->FancyRowHdrAttr;
  // Fills the full width of the row header, including the part where the large hour label goes.
  // That label must therefore be drawn after the rows it spans, as DrawFancyRowHdrs does.
  SolidBrush(Canvas, A->Color());
  Canvas->FillRect(R);
  TRect Minor = R;
  // Selection colours only this right-hand strip, MinorTick wide; the hour label's side keeps the
  // normal colour. From the swap of A on, the ticks and the label font are those of the selected
  // attribute as well.
  Minor.Left = R.Right - MinorTick;
  if (Selected && FSettings->SelFancyRowHdrAttr) {
    A = FSettings->SelFancyRowHdrAttr;
    SolidBrush(Canvas, A->Color());
    Canvas->FillRect(Minor);
  }
  if (Row == FocusedRow()) ManualFocusRect(Canvas, Inset(Minor, 2), FSettings->FocusColor);
  PlainPen(Canvas, A->TickColor());
  Line(Canvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom);
  // The tick runs leftwards along the row's bottom edge. The caller passes the longer length for
  // rows that end an hour, so those ticks separate the hours.
  Line(Canvas, R.Right - 1, R.Bottom - 1, R.Right - 1 - TickLength, R.Bottom - 1);
  TRect TR = R;
  TR.Right -= 2;
  TR.Bottom -= 2;
  Canvas->SetFont(A->MinorFont());
  // A clear brush lets the text leave the fill and the tick under it as they are. It is made solid
  // again for the drawing that follows.
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->DrawText(Label, TR, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
  Canvas->Brush()->SetStyle(bsSolid);
  if (FSettings->OnDrawMinorRowHdr && *FSettings->OnDrawMinorRowHdr)
    (*FSettings->OnDrawMinorRowHdr)(FSettings->Sender, Canvas, R, Row, Selected);
}

// Goes down the rows once, drawing each row's small label at once and an hour's large label only
// when the next hour begins or the last row is reached. With 30-minute rows from row 16 (8:00),
// row 18 is the first of hour 9, and there the 8 is drawn over rows 16 and 17. By then those rows
// have been filled and cannot wipe it out.
void TDaysGridPainter::DrawFancyRowHdrs(TCanvas* Canvas, const TDaysRulerRange& Range) const {
  const TDaysRowRules Rules = RowRules();
  const int ColCount = FLayout->Cols ? FLayout->Cols->Count() : 0;
  const TKIRVADaysFancyRowHdrAttr* Fancy = FSettings->FancyRowHdrAttr;
  const TKIRVADaysFancyRowHdrAttr* SelFancy =
      FSettings->SelFancyRowHdrAttr ? FSettings->SelFancyRowHdrAttr : Fancy;
  bool First = true;
  int CurHour = Rules.RowToHour(Range.FirstRow);
  bool BandSel = false;  // the band just closed
  bool AccSel = false;   // the band still open
  for (int I = Range.FirstRow; I <= Range.LastRow; ++I) {
    const int H = Rules.RowToHour(I);
    const bool Boundary = H != CurHour || I == Range.LastRow;
    if (Boundary) {
      // Rolled over before this row's own cells are looked at: the row that opens a new hour
      // counts for the new band, not for the one it closes.
      BandSel = AccSel;
      AccSel = false;
    }
    bool RowSel = false;
    // A row counts as selected when any column has its cell selected; the search stops at the
    // first one found.
    for (int J = 0; J < ColCount && !RowSel; ++J) RowSel = CellSelected(J, I);
    AccSel = AccSel || RowSel;
    DrawMinor(Canvas, FLayout->VirtualCellRect(-1, I), I,
              GetMinorLabel(I, Range.FirstRow, Range.LastFullRow),
              Rules.RowEndsHour(I) ? Range.MajorTick : Range.MinorTick, Range.MinorTick,
              RowSel);
    // At 60 minutes a row each small label already shows its hour, so no large ones are drawn.
    if (!Boundary || FSettings->Granularity == 60) continue;
    // When the first hour has a single row in view there is no room for its large label. Starting
    // at 8:30 with 30-minute rows, the boundary is the second row: the 8 is left out,
    // GetMinorLabel has already written "8:30a", and First stays true, so the 9 becomes "9a".
    if (I != Range.FirstRow + 1) {
      TRect R;
      R.Left = FLayout->Origin.X;
      R.Right = FLayout->Origin.X + FLayout->RowHdrWidth - Range.MinorTick;
      // An hour scrolled partly out of view has its band cut to the rows shown, so the label is
      // centred on what is visible. At the bottom the caller's limit does the same.
      R.Top = std::max(FLayout->RowTop(Rules.HourStartRow(CurHour)),
                       FLayout->RowTop(Range.FirstRow));
      R.Bottom = std::min(FLayout->RowTop(Rules.HourEndRow(CurHour)) + FLayout->RowHeight - 1,
                          Range.LabelBottomLimit);
      Canvas->SetFont(BandSel ? SelFancy->MajorFont() : Fancy->MajorFont());
      Canvas->Brush()->SetStyle(bsClear);
      TRect TR = R;
      Canvas->DrawText(MajorLabel(CurHour, First), TR,
                       DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      Canvas->Brush()->SetStyle(bsSolid);
      if (FSettings->OnDrawMajorRowHdr && *FSettings->OnDrawMajorRowHdr)
        (*FSettings->OnDrawMajorRowHdr)(FSettings->Sender, Canvas, R, I - 1, BandSel);
      First = false;
    }
    CurHour = H;
  }
}

// ---- data cells ----------------------------------------------------------------------------

void TDaysGridPainter::DrawDataCell(TCanvas* Canvas, int Col, int Row) const {
  // Layers go from the bottom up: prime time, selection, focus, grid lines, handler. Outside prime
  // time nothing is filled here, so whatever is already on the surface stays as the cell's
  // background.
  const TRect R = FLayout->VirtualCellRect(Col, Row);
  if (const TKIRVADaysPrimeTime* P = FSettings->PrimeTime) {
    const TDaysRowRules Rules = RowRules();
    // The end is adjusted so that the row beginning at that time is left out. With 30-minute rows,
    // prime time from 8:00 to 17:00 covers rows 16 to 33 by the default rule; unadjusted, 17:00
    // would add row 34.
    if (Rules.TimeToRow(P->StartTime()) <= Row &&
        Row <= Rules.TimeToRow(AdjustEndTime(P->EndTime()))) {
      if (FSettings->ForPaper) {
        SolidBrush(Canvas, P->Color());
        Canvas->FillRect(R);
      } else {
        Canvas->StretchDraw(R, P->FillPic());
      }
    }
  }
  const TSelCellAttr* Sel = FSettings->SelCellAttr;
  if (Sel && CellSelected(Col, Row)) {
    const int FW = Sel->FrameWidth();
    TRect F = Inset(R, FW / 2);
    // F is the path of the middle of the pen, placed so that a frame of any width stays inside the
    // grid line. In a cell whose right edge is 100, a 3-pixel frame is inset by 1 and F.Right
    // becomes 98; the line at 97 then covers 96 to 98, and 99 is left for the grid line.
    if (FW % 2 != 0) {
      --F.Right;
      --F.Bottom;
    }
    const auto Pen = [&] {
      PlainPen(Canvas, Sel->Color());
      Canvas->Pen()->SetWidth(FW);
    };
    const auto Edges = [&](bool Left, bool Top, bool Right, bool Bottom) {
      Pen();
      if (Left) Line(Canvas, F.Left, F.Top, F.Left, F.Bottom - 1);
      if (Top) Line(Canvas, F.Left, F.Top, F.Right - 1, F.Top);
      if (Right) Line(Canvas, F.Right - 1, F.Top, F.Right - 1, F.Bottom - 1);
      if (Bottom) Line(Canvas, F.Left, F.Bottom - 1, F.Right - 1, F.Bottom - 1);
    };
    // State cannot be null here, since CellSelected is false without one.
    const TDaysPaintState& S = *FSettings->State;
    const TPoint Cell{Col, Row};
    switch (Sel->Style()) {
      case scsFrame:
        // A linear selection is framed as a strip: sides on every cell, a top only on the start
        // cell and a bottom only on the end cell. Otherwise it is a block, and a cell draws only
        // the edges that lie on the block's border, which needs SelStart to be its top left and
        // SelEnd its bottom right.
        if (S.SelLinear()) {
          Edges(true, Cell == S.SelStart(), true, Cell == S.SelEnd());
        } else {
          const TPoint Start = S.SelStart(), End = S.SelEnd();
          Edges(Col == Start.X, Row == Start.Y, Col == End.X, Row == End.Y);
        }
        break;
      case scsCombo:
        // The anchor cell is framed and left unfilled, so it stands out; the rest of the selection
        // falls through to the solid fill.
        if (Cell == S.SelAnchor()) {
          Edges(true, true, true, true);
          break;
        }
        [[fallthrough]];
      case scsSolid:
        SolidBrush(Canvas, Sel->Color());
        Canvas->FillRect(R);
        break;
    }
  }
  const int FCol = FocusedCol();
  if (FCol >= 0 && Col == FCol && Row == FocusedRow())
    ManualFocusRect(Canvas, TRect{R.Left + 1, R.Top + 1, R.Right - 2, R.Bottom - 2},
                    FSettings->FocusColor);
  // Drawn after the selection, because a solid fill covers the whole cell, grid lines included.
  PlainPen(Canvas, FSettings->GridLineColor);
  Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  Line(Canvas, R.Right - 1, R.Top, R.Right - 1, FSettings->ForPaper ? R.Bottom - 1 : R.Bottom);
  if (FSettings->OnDrawDataCell && *FSettings->OnDrawDataCell)
    (*FSettings->OnDrawDataCell)(FSettings->Sender, Canvas, R, Col, Row);
}

// Measures every title wrapped to its column's width less 4, whatever the title style, and draws
// nothing. The result leaves out the 2-pixel inset above and below, which the caller has to add,
// and is 0 without columns. The canvas keeps the last font and brush used.
int TDaysGridPainter::GetTallestColTitle(TCanvas* Canvas) const {
  const TKIRVADaysCols* Cols = FLayout->Cols;
  int Tallest = 0;
  for (int Col = 0; Cols && Col < Cols->Count(); ++Col) {
    TRect R = Inset(FLayout->VirtualCellRect(Col, -1), 2);
    const TKIRVADaysHdrAttr* A =
        ColSelected(Col) && FSettings->SelHdrAttr ? FSettings->SelHdrAttr : FSettings->HdrAttr;
    SolidBrush(Canvas, A->Color());
    Canvas->SetFont(A->Font());
    const int H = Canvas->DrawText(Cols->Items(Col)->Title(), R,
                                   DT_WORDBREAK | DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
    Tallest = std::max(Tallest, H);
  }
  return Tallest;
}

// ---- appointments --------------------------------------------------------------------------

const TKIRVADaysApptAttr* TDaysGridPainter::ApptAttrFor(bool Selected) const {
  return Selected && FSettings->SelApptAttr ? FSettings->SelApptAttr : FSettings->ApptAttr;
}

// The first source with a colour of its own wins: the selected attribute, the appointment, its
// first schedule, then the general attribute. clDefault means none at each step but the last,
// which is returned as it is.
TColor TDaysGridPainter::GetApptDispColor(const TKIRVAAppt* Appt, bool Selected) const {
  if (Selected && FSettings->SelApptAttr && FSettings->SelApptAttr->Color() != clDefault)
    return FSettings->SelApptAttr->Color();
  if (Appt->Color() != clDefault) return Appt->Color();
  if (FSettings->SchedColor && *FSettings->SchedColor && Appt->ScheduleCount() > 0) {
    TColor Color = clDefault;
    (*FSettings->SchedColor)(FSettings->Sender, Appt->GetSchedule(0), Color);
    if (Color != clDefault) return Color;
  }
  return FSettings->ApptAttr->Color();
}

void TDaysGridPainter::DrawAppt(TCanvas* Canvas, int Col, TKIRVAAppt* Appt, int StartRow,
                                int EndRow, const TRect& R, const TRect& VisibleArea) const {
  if (IsRectEmpty(R)) return;
  // The box is drawn with its own top left corner as the origin, so the visible area must be
  // shifted by the same amount. For a box at x = 200 and a view beginning at 50, the clip begins
  // at -150.
  TRect Clip = VisibleArea;
  OffsetRect(Clip, -R.Left, -R.Top);
  DrawApptBox(Canvas, TRect{0, 0, R.Width(), R.Height()}, Clip, R.TopLeft(), Appt, Col,
              StartRow, EndRow);
}

void TDaysGridPainter::DrawApptBox(TCanvas* Canvas, const TRect& Box, const TRect& Clip,
                                   const TPoint& Origin, TKIRVAAppt* Appt, int Col,
                                   int StartRow, int EndRow) const {
  if (IsRectEmpty(Box)) return;
  // With nothing of the box showing it is still drawn, into an empty clip: its handlers
  // run for every box asked for, as they always have.
  TRect Shows;
  if (!IntersectRect(Shows, Box, Clip)) Shows = TRect{0, 0, 0, 0};
  // The moved origin, the clip and the tools are undone together, even when a handler called
  // during the drawing throws.
  Canvas->SaveState();
  TryFinally(
      [&] {
        const TPoint Org = Canvas->ViewportOrg();
        // Added to the origin already set, not put in its place, so boxes also land correctly on a
        // canvas that was itself shifted.
        Canvas->SetViewportOrg(SatAdd(Org.X, Origin.X), SatAdd(Org.Y, Origin.Y));
        Canvas->IntersectClipRect(Shows);
        // The tools a new picture's canvas has: the screen's font (at the printer's
        // resolution on paper, on screen at the canvas's, which is the control's), a black
        // pen one pixel wide, a white brush.
        static const TFont ScreenFont;
        const TFont* NewFont = &ScreenFont;
        if (FSettings->BoxFontPixelsPerInch > 0) {
          // Made on first use and kept for the painter's later boxes. Its resolution is set only
          // then, so BoxFontPixelsPerInch has to stay the same for as long as the painter is used.
          if (!FBoxFont) {
            FBoxFont = std::make_unique<TFont>();
            FBoxFont->SetPixelsPerInch(FSettings->BoxFontPixelsPerInch);
          }
          NewFont = FBoxFont.get();
          Canvas->Font()->SetPixelsPerInch(NewFont->PixelsPerInch());
        }
        Canvas->SetFont(NewFont);
        static const TPen NewPen;
        static const TBrush NewBrush;
        Canvas->SetPen(&NewPen);
        Canvas->SetBrush(&NewBrush);
        // Selection is decided by identity: the very appointment object held in SelAppt, not an
        // equal one.
        DrawApptDetail(Canvas, Box, Appt, Appt == FSettings->SelAppt, Col, StartRow, EndRow);
      },
      [&] { Canvas->RestoreState(); });
}

// Copies the canvas's font, pen and brush, and the destructor puts them back when the object
// leaves its scope. The font's resolution is set before its contents both ways. Only a pointer to
// the canvas is kept, so the canvas must live longer than this object.
TDaysCanvasTools::TDaysCanvasTools(TCanvas* Canvas) : FCanvas(Canvas) {
  FFont.SetPixelsPerInch(Canvas->Font()->PixelsPerInch());
  FFont.Assign(Canvas->Font());
  FPen.Assign(Canvas->Pen());
  FBrush.Assign(Canvas->Brush());
}

TDaysCanvasTools::~TDaysCanvasTools() {
  FCanvas->Font()->SetPixelsPerInch(FFont.PixelsPerInch());
  FCanvas->SetFont(&FFont);
  FCanvas->SetPen(&FPen);
  FCanvas->SetBrush(&FBrush);
}

// Draws the box and its frame first, then the bar, the pictures and the text if the box is large
// enough, then calls the handler, and adds the grab handles last so that nothing covers them.
void TDaysGridPainter::DrawApptDetail(TCanvas* Canvas, const TRect& R, TKIRVAAppt* Appt,
                                      bool Selected, int Col, int StartRow, int EndRow) const {
  const TKIRVADaysApptAttr* A = ApptAttrFor(Selected);
  const int W = A->FrameWidth();
  const TColor Fill = GetApptDispColor(Appt, Selected);
  const TColor Frame =
      FSettings->LegibleText ? LegibleColor(A->FrameColor(), FSettings->Color, 3.0) : A->FrameColor();
  TRect F = Inset(R, W / 2);
  // F is the path of the middle of the pen, chosen so that the outer side of the frame meets the
  // box's edge. With a right edge of 100, a width of 2 puts the line at 99, covering 98 and 99; a
  // width of 3 puts it at 98, covering 97 to 99.
  if (W % 2 == 0) {
    ++F.Right;
    ++F.Bottom;
  }
  if (W == 1 && (R.Width() <= 2 || R.Height() <= 2) && (R.Width() > 1 || R.Height() > 1)) {
    // No wider or no taller than two pixels, a box is all frame: one fill of the frame's
    // colour draws the same pixels (a crowded day has thousands of such boxes), and the
    // tools are left as after the fill and the frame. (A single pixel's frame is no line
    // at all.)
    SolidBrush(Canvas, Frame);
    Canvas->FillRect(R);
    SolidBrush(Canvas, Fill);
    PlainPen(Canvas, Frame);
  } else {
    SolidBrush(Canvas, Fill);
    Canvas->FillRect(R);
    PlainPen(Canvas, Frame);
    Canvas->Pen()->SetWidth(W);
    Canvas->Polyline({{F.Left, F.Top},
                      {F.Right - 1, F.Top},
                      {F.Right - 1, F.Bottom - 1},
                      {F.Left, F.Bottom - 1},
                      {F.Left, F.Top}});
  }
  const TKIRVADaysThresholds* Th = FSettings->Thresholds;
  // The comparisons are strict: a box exactly as high or as wide as its threshold gets only the
  // fill and the frame.
  if (R.Height() > Th->DetailHeight() && R.Width() > Th->DetailWidth()) {
    const TRect I = Inset(F, W / 2);
    TRect C = I;
    if (FSettings->ApptBar && FSettings->ApptBar->Visible()) {
      C.Left = I.Left + FSettings->ApptBar->Width();
      DrawApptBar(Canvas, Appt, TRect{I.Left, I.Top, C.Left, I.Bottom - 1}, Col, StartRow,
                  EndRow);
    }
    TRect T = C;
    AdjustForMargins(T);
    // Set before CanDrawWhat and the fitting below, which measure text in the canvas's current
    // font.
    Canvas->SetFont(A->Font());
    // The text is matched against the box's fill, which lies behind it, whereas the frame above
    // was matched against the grid's colour.
    if (FSettings->LegibleText) Canvas->Font()->SetColor(LegibleColor(A->Font()->Color(), Fill));
    TPicDrawList List;
    int PicHeight = 0;
    // The order matters: the list is built with positions, filtered to what fits, which gives
    // PicHeight, and only then can CanDrawWhat share the height between pictures and text.
    CreatePicDrawList(T, Appt, List);
    FilterPicDrawList(T, List, PicHeight);
    bool CanText = false, CanPics = false;
    CanDrawWhat(Canvas, T, PicHeight, CanText, CanPics);
    if (CanPics) {
      DrawListPics(Canvas, T, List);
      // PicHeight includes a gap of 2 pixels, so the text starts just under the tallest picture.
      // When the pictures are not drawn, the text keeps the whole area.
      T.Top += PicHeight;
    }
    ClearPicDrawList(List);
    // Fitted text does not use CanText: it makes its own width test here and lets DrawFittedText
    // choose a form by height. The character count is taken as at least 1, so a threshold of 0
    // still asks for some width.
    if (FSettings->FitText) {
      const int TW = (Canvas->TextWidth("Bi") / 2) * std::max(Th->TextWidth(), 1);
      if (FSettings->ShowText && TW <= T.Width()) DrawFittedText(Canvas, C, T, Appt);
    } else if (CanText) {
      unsigned Flags = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
      std::string Text = Appt->Description();
      if (!FSettings->FormattedDesc) {
        // Line breaks are removed and not replaced by spaces, so two lines "a" and "b" are drawn
        // as "ab". A formatted description keeps its breaks and is cut without an ellipsis.
        Text = StripCRLF(Text);
        Flags |= DT_END_ELLIPSIS | DT_MODIFYSTRING;
      }
      std::string Drawn;
      Canvas->DrawText(Text, T, Flags, &Drawn);
    }
  }
  if (FSettings->OnDrawAppt && *FSettings->OnDrawAppt)
    (*FSettings->OnDrawAppt)(FSettings->Sender, Canvas, R, Appt, Selected);
  if (Selected && FSettings->GrabHandles) {
    // The handles lie over the box's top and bottom edges. AdjustForMargins has already kept the
    // pictures and the text clear of them.
    const int GH = FSettings->GrabHandles->Height();
    if (FSettings->MoveAppt)
      DrawGrabHandle(Canvas, TRect{R.Left + 2, R.Top, R.Right - 3, R.Top + GH}, Appt, true);
    if (FSettings->SizeAppt)
      DrawGrabHandle(Canvas, TRect{R.Left + 2, R.Bottom - GH, R.Right - 3, R.Bottom}, Appt,
                     false);
  }
}

// Picks the fullest form the box has room for: nothing, one cut line, the times above the wrapped
// title, or one centred line. T is taken by value because its top is moved down while drawing.
void TDaysGridPainter::DrawFittedText(TCanvas* Canvas, const TRect& Inner, TRect T,
                                      const TKIRVAAppt* Appt) const {
  const int LineHeight = std::max(Canvas->TextHeight("Ay"), 1);
  std::string Drawn;
  // First comes to count the bytes of the first whole UTF-8 character: bytes of the form 10xxxxxx
  // continue a character, so a title beginning with a two-byte letter gives 2 and the letter is
  // never split.
  const std::string Title = StripCRLF(Appt->Description());
  // An ellipsis alone says nothing: a box without room for the first letter and it shows
  // no text.
  std::size_t First = Title.empty() ? 0 : 1;
  while (First < Title.size() && (static_cast<unsigned char>(Title[First]) & 0xC0) == 0x80) ++First;
  if (Canvas->TextWidth(Title.substr(0, First) + "...") > T.Width()) return;
  // Narrower than a short word, a wrapped title would be a column of letters: one line,
  // cut, reads better.
  const bool Wide = T.Width() >= (Canvas->TextWidth("Bi") / 2) * 8;
  // The limit for wrapping is eight average letters: if "Bi" measures 10 pixels, a box less than
  // 40 wide gets the single line. A narrow box less than a line high goes on to the centred line
  // at the end.
  if (!Wide && T.Height() >= LineHeight) {
    TRect Line{T.Left, T.Top, T.Right, T.Top + LineHeight};
    Canvas->DrawText(StripCRLF(Appt->Description()), Line,
                     DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX, &Drawn);
    return;
  }
  // Two lines are the least that can hold the times and some of the title. With 13-pixel lines
  // that is 26 pixels; at 25 the times are left out and the title has the box to itself.
  if (T.Height() >= 2 * LineHeight) {
    TRect Times{T.Left, T.Top, T.Right, T.Top + LineHeight};
    Canvas->DrawText(TimeRangeText(Appt), Times,
                     DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX, &Drawn);
    T.Top += LineHeight;
    unsigned Flags = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
    std::string Text = Appt->Description();
    if (!FSettings->FormattedDesc) {
      Text = StripCRLF(Text);
      Flags |= DT_END_ELLIPSIS | DT_MODIFYSTRING;
    }
    Canvas->DrawText(Text, T, Flags, &Drawn);
    return;
  }
  // One line, centred on the box's height rather than its margins: a box of one short row
  // is barely a line high, and its title is what it must show.
  TRect Line{T.Left, Inner.Top, T.Right, Inner.Bottom};
  Canvas->DrawText(StripCRLF(Appt->Description()), Line,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX,
                   &Drawn);
}

std::string TDaysGridPainter::TimeRangeText(const TKIRVAAppt* Appt) const {
  return FormatDateTime(FSettings->TimeFormat, Appt->StartTime()) + "\u2013" +
         FormatDateTime(FSettings->TimeFormat, Appt->EndTime());
}

std::string TDaysGridPainter::ApptLine(const TKIRVAAppt* Appt) const {
  return TimeRangeText(Appt) + "  " + StripCRLF(Appt->Description());
}

std::string TDaysGridPainter::OverflowMarkerText(const TDaysOverflowMarker& Marker) {
  return "+" + std::to_string(Marker.Count());
}

void TDaysGridPainter::DrawOverflowMarker(TCanvas* Canvas, const TDaysOverflowMarker& Marker,
                                          const TRect& VisibleArea) const {
  TRect R;
  if (IsRectEmpty(Marker.Rect) || !IntersectRect(R, Marker.Rect, VisibleArea)) return;
  const TColor Frame = FSettings->ApptAttr->FrameColor();
  SolidBrush(Canvas, FSettings->LegibleText ? clBtnFace : TColor(0xE8E8E8));
  // Only the visible part is filled, but the outline below follows the whole marker, so no false
  // edge appears where the view cuts it.
  Canvas->FillRect(R);
  PlainPen(Canvas, Frame);
  const TRect& M = Marker.Rect;
  Canvas->Polyline({{M.Left, M.Top}, {M.Right - 1, M.Top}, {M.Right - 1, M.Bottom - 1},
                    {M.Left, M.Bottom - 1}, {M.Left, M.Top}});
  Canvas->SetFont(FSettings->ApptAttr->Font());
  if (FSettings->LegibleText) Canvas->Font()->SetColor(clBtnText);
  Canvas->Brush()->SetStyle(bsClear);
  // At the top of the run, where its first hidden appointment begins, and seen wherever
  // the view is scrolled to within it.
  const int LineHeight = Canvas->TextHeight("Ay");
  TRect T{M.Left + 1, std::max(M.Top, VisibleArea.Top) + 1, M.Right - 1, 0};
  // Kept to one line's height and above the frame, even when the marker is lower than a line.
  T.Bottom = std::min(T.Top + LineHeight, M.Bottom - 1);
  std::string Drawn;
  // A lane too narrow for the count takes it over several lines, never cut: the number
  // is what the marker says.
  const std::string Text = OverflowMarkerText(Marker);
  if (Canvas->TextWidth(Text) > T.Width()) {
    T.Bottom = M.Bottom - 1;
    // A text such as "+12" has no spaces to break at; DT_EDITCONTROL together with DT_WORDBREAK
    // lets it break between characters.
    Canvas->DrawText(Text, T, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL, &Drawn);
  } else {
    Canvas->DrawText(Text, T, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX, &Drawn);
  }
  Canvas->Brush()->SetStyle(bsSolid);
}

void TDaysGridPainter::DrawOverflowList(TCanvas* Canvas, const TRect& R,
                                        const TDaysOverflowMarker& Marker, int First,
                                        int LineHeight, const TKIRVAAppt* Selected) const {
  const TColor Back = FSettings->LegibleText ? clWindow : FSettings->Color;
  SolidBrush(Canvas, Back);
  Canvas->FillRect(R);
  PlainPen(Canvas, clBtnShadow);
  Canvas->Polyline({{R.Left, R.Top}, {R.Right - 1, R.Top}, {R.Right - 1, R.Bottom - 1},
                    {R.Left, R.Bottom - 1}, {R.Left, R.Top}});
  Canvas->SetFont(FSettings->ApptAttr->Font());
  if (FSettings->LegibleText) Canvas->Font()->SetColor(clWindowText);
  int Y = R.Top + 2;
  std::string Drawn;
  // First is the index of the top line, for a scrolled list: a negative one counts as 0, and one
  // past the end draws no lines. The loop tests only where a line begins, so the last one may
  // reach below the box when the height is not a whole number of lines.
  for (std::size_t I = static_cast<std::size_t>(std::max(First, 0));
       I < Marker.Appts.size() && Y < R.Bottom - 2; ++I) {
    const TKIRVAAppt* A = Marker.Appts[I];
    TRect Line{R.Left + 2, Y, R.Right - 2, Y + LineHeight};
    if (A == Selected) {
      SolidBrush(Canvas, clHighlight);
      Canvas->FillRect(Line);
    }
    // The text is drawn without a background, so the highlight under the selected line stays
    // visible.
    Canvas->Brush()->SetStyle(bsClear);
    TRect Text{Line.Left + 2, Line.Top, Line.Right - 2, Line.Bottom};
    Canvas->DrawText(ApptLine(A), Text,
                     DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX,
                     &Drawn);
    Canvas->Brush()->SetStyle(bsSolid);
    Y += LineHeight;
  }
}

// The line is two pixels thick: with Strip.Top at 10 it fills rows 11 and 12. The strip is
// expected to be four pixels high, and only an empty one is turned away.
void TDaysGridPainter::DrawNowLine(TCanvas* Canvas, const TRect& Strip, TColor Color) {
  if (IsRectEmpty(Strip)) return;
  SolidBrush(Canvas, Color);
  // The strip leaves a pixel above and below the line for what a moving line uncovers.
  Canvas->FillRect(TRect{Strip.Left, Strip.Top + 1, Strip.Right, Strip.Top + 3});
}

// Keeps 2 pixels free all round and, where moving or sizing is allowed, the handle's height less
// one as well. With handles 6 high the top moves by 2 + 5 = 7. This does not depend on the
// selection, so the contents do not jump when an appointment is selected. Without handles the
// extra is 0.
void TDaysGridPainter::AdjustForMargins(TRect& R) const {
  InflateRect(R, -2, -2);
  const int GH = FSettings->GrabHandles ? FSettings->GrabHandles->Height() : 1;
  if (FSettings->MoveAppt) R.Top += GH - 1;
  if (FSettings->SizeAppt) R.Bottom -= GH - 1;
}

void TDaysGridPainter::DrawApptBar(TCanvas* Canvas, TKIRVAAppt* Appt, const TRect& B, int Col,
                                   int StartRow, int EndRow) const {
  const TKIRVADaysApptBar* Bar = FSettings->ApptBar;
  const TColor SavedBrush = Canvas->Brush()->Color();
  SolidBrush(Canvas, Appt->BarColor() != clDefault ? Appt->BarColor() : Bar->Color());
  // A frame wider than a small box leaves the bar no room: B runs backwards then, and the
  // canvas would fill it from its origin back.
  if (!IsRectEmpty(B)) Canvas->FillRect(B);
  Canvas->Brush()->SetColor(SavedBrush);
  PlainPen(Canvas, ApptAttrFor(Appt == FSettings->SelAppt)->FrameColor());
  Line(Canvas, B.Right - 1, B.Top, B.Right - 1, B.Bottom);
  // Worked out even when no stamp is drawn, because the bar's handler is given it too.
  const TRect TS = CalcTimeStampRect(Appt, B, Col, StartRow, EndRow);
  if (Bar->TimeStampStyle() != tssNone) DrawTimeStamp(Canvas, TS);
  if (FSettings->OnDrawApptBar && *FSettings->OnDrawApptBar)
    (*FSettings->OnDrawApptBar)(FSettings->Sender, Canvas, Appt, Col, B, TS);
}

// Maps the appointment's times to a part of the bar, whose height stands for the time from the
// start of StartRow to the end of EndRow. With 30-minute rows 20 and 21 the span is 10:00 to
// 10:59:59; an appointment from 10:15 to 10:45 on a bar 60 high is stamped from 15 to 45.
TRect TDaysGridPainter::CalcTimeStampRect(const TKIRVAAppt* Appt, const TRect& B, int Col,
                                          int StartRow, int EndRow) const {
  const TDaysRowRules Rules = RowRules();
  const TDateTime T0 = Rules.RowToTime(StartRow);
  const TDateTime Span = Rules.RowEndTime(EndRow) - T0;
  const TDateTime Day = Trunc(FLayout->Cols->Items(Col)->SchedDate());
  double FS = 0, FE = 1;
  // An end that lies on another day keeps its default, so the stamp reaches the top or the bottom
  // of the bar. The test also keeps the division away from a span of 0.
  if (Span > 0) {
    if (Trunc(Appt->StartDate()) == Day) FS = (Appt->StartTime() - T0) / Span;
    if (Trunc(Appt->EndDate()) == Day) FE = (Appt->EndTime() - T0) / Span;
  }
  // The default rounding mode rounds halves to the even neighbour.
  const double H = B.Height();
  TRect R = B;
  R.Top = B.Top + static_cast<int>(std::nearbyint(H * FS));
  R.Bottom = B.Top + static_cast<int>(std::nearbyint(H * FE));
  return R;
}

void TDaysGridPainter::DrawTimeStamp(TCanvas* Canvas, const TRect& R) const {
  const TKIRVADaysApptBar* Bar = FSettings->ApptBar;
  const TColor Color = Bar->TimeStampColor();
  // A stem width set in the settings wins; otherwise it is 2 pixels on a bar wider than 5 and 1 on
  // a narrower one.
  const int Stem =
      FSettings->StampStemWidth > 0 ? FSettings->StampStemWidth : (Bar->Width() > 5 ? 2 : 1);
  const int M = (R.Left + R.Right) / 2;
  switch (Bar->TimeStampStyle()) {
    case tssFullI: {
      const TColor Saved = Canvas->Pen()->Color();
      PlainPen(Canvas, Color);
      Canvas->Pen()->SetWidth(FSettings->StampStrokeWidth);
      Line(Canvas, R.Left + 1, R.Top, R.Right - 1, R.Top);
      Line(Canvas, R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom - 1);
      Canvas->Pen()->SetWidth(Stem);
      Line(Canvas, M, R.Top + 1, M, R.Bottom - 1);
      Canvas->Pen()->SetWidth(1);
      Canvas->Pen()->SetColor(Saved);
      break;
    }
    case tssHalfI: {
      const TColor Saved = Canvas->Pen()->Color();
      PlainPen(Canvas, Color);
      Canvas->Pen()->SetWidth(FSettings->StampStrokeWidth);
      Line(Canvas, R.Left, R.Top, M, R.Top);
      Line(Canvas, R.Left, R.Bottom, M, R.Bottom);
      Canvas->Pen()->SetWidth(Stem);
      Line(Canvas, M, R.Top + 1, M, R.Bottom);
      Canvas->Pen()->SetColor(Saved);
      Canvas->Pen()->SetWidth(1);
      break;
    }
    case tssBlock: {
      const TColor Saved = Canvas->Brush()->Color();
      SolidBrush(Canvas, Color);
      // A short appointment can round to a stamp of no height, which must not reach the fill.
      if (const TRect Block{R.Left, R.Top, M, R.Bottom}; !IsRectEmpty(Block)) Canvas->FillRect(Block);
      Canvas->Brush()->SetColor(Saved);
      break;
    }
    case tssNone:
      break;
  }
}

// Places the pictures from left to right with 2 pixels between them: custom ones first, then
// alarm, shared and modified. Nothing is tested for room here; FilterPicDrawList does that.
void TDaysGridPainter::CreatePicDrawList(const TRect& R, const TKIRVAAppt* Appt,
                                         TPicDrawList& List) const {
  if (!FSettings->ShowPics) return;
  int X = R.Left;
  const int Y = R.Top;
  const auto Add = [&](TCustomImageList* Images, int Index) {
    List.push_back(TDrawPicInfo{Images, Index, X, Y});
    X += Images->Width() + 2;
  };
  if (TCustomImageList* Custom = FSettings->CustomImages) {
    const TCustomImageMap* Map = Appt->CustomImageMap();
    for (int I = 0; Map && I < Map->Count(); ++I) Add(Custom, Map->GetImage(I));
  }
  TCustomImageList* States = FSettings->StateImages;
  const TStateImageMap* Map = FSettings->StateImageMap;
  if (States && Map) {
    // The alarm has a picture for either state, whereas shared and modified appear only when they
    // hold. A negative index in the map means that no picture is assigned.
    const int Alarm = Map->GetImage(Appt->AlarmEnabled() ? spAlarmEnabled : spAlarmDisabled);
    if (Alarm >= 0) Add(States, Alarm);
    const int Shared = Map->GetImage(spShared);
    if (Appt->Shared() && Shared >= 0) Add(States, Shared);
    const int Modified = Map->GetImage(spModified);
    if (Appt->Modified() && Modified >= 0) Add(States, Modified);
  }
}

void TDaysGridPainter::FilterPicDrawList(const TRect& R, TPicDrawList& List,
                                         int& PicHeight) const {
  const TKIRVADaysThresholds* Th = FSettings->Thresholds;
  if (Th->PicsAllOrNone() && !List.empty()) {
    // Looking at the last picture is enough, as positions only grow along the list. With 16-pixel
    // images from 0 they start at 0, 18 and 36; the third ends at 52, so in an area 40 wide the
    // whole list is dropped.
    const TDrawPicInfo& Last = List.back();
    if (Last.X + Last.ImageList->Width() >= R.Right) List.clear();
  }
  PicHeight = 0;
  int X = R.Left;
  TPicDrawList Kept;
  Kept.reserve(List.size());
  for (TDrawPicInfo E : List) {
    const int W = E.ImageList->Width(), H = E.ImageList->Height();
    // Tested at the position first given, before gaps are closed. Here only the pictures that do
    // not fit are left out, and those kept are moved up to one another through X.
    if (Th->WholePicsOnly() && !(E.X + W < R.Right && E.Y + H < R.Bottom)) continue;
    E.X = X;
    X += W + 2;
    // The tallest kept picture plus the gap under it; it stays 0 when none is kept.
    PicHeight = std::max(PicHeight, H + 2);
    Kept.push_back(E);
  }
  List = std::move(Kept);
}

void TDaysGridPainter::DrawListPics(TCanvas* Canvas, const TRect&,
                                    const TPicDrawList& List) const {
  for (const TDrawPicInfo& E : List) E.ImageList->Draw(Canvas, E.X, E.Y, E.ImageIndex, true);
}

void TDaysGridPainter::CanDrawWhat(TCanvas* Canvas, const TRect& R, int PicHeight,
                                   bool& CanText, bool& CanPics) const {
  const TKIRVADaysThresholds* Th = FSettings->Thresholds;
  const int TH = Canvas->TextHeight("Ay") * Th->TextHeight();
  const int TW = (Canvas->TextWidth("Bi") / 2) * Th->TextWidth();
  // With one line of 13 and a PicHeight of 18, a height of 32 has room for both. At 31 one must
  // go: DropTextFirst gives up the text, otherwise the pictures go and the text is kept if it fits
  // alone.
  if (R.Height() > PicHeight + TH) {
    CanText = TW <= R.Width();
    CanPics = true;
  } else if (Th->DropTextFirst()) {
    CanText = false;
    CanPics = !(Th->WholePicsOnly() && R.Height() < PicHeight);
  } else {
    CanText = TH <= R.Height() && TW <= R.Width();
    CanPics = false;
  }
  // The display switches come last and can only turn things off, whatever the room.
  if (!FSettings->ShowPics) CanPics = false;
  if (!FSettings->ShowText) CanText = false;
}

void TDaysGridPainter::DrawGrabHandle(TCanvas* Canvas, const TRect& R, TKIRVAAppt* Appt,
                                      bool TopHandle) const {
  PlainPen(Canvas, clBlack);
  SolidBrush(Canvas, FSettings->GrabHandles->Color());
  // A box narrower than the handle's insets gives a handle that runs backwards, which the
  // canvas would draw with its corners sorted.
  if (!IsRectEmpty(R)) Canvas->Rectangle(R);
  // The handler is called for an empty handle too, so it must accept a rectangle whose edges are
  // crossed.
  if (FSettings->OnDrawGrabHandle && *FSettings->OnDrawGrabHandle)
    (*FSettings->OnDrawGrabHandle)(FSettings->Sender, Canvas, R, Appt, TopHandle);
}

}  // namespace kirva
