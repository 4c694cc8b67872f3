/*
 * Lays out and draws one day's appointments as columns of time-scaled boxes, and wraps that
 * drawing in a control that holds the schedules it shows. Paint first has Measure fix the hour
 * range and the rectangles; the coordinate helpers and Boxes read those stored results, so they
 * give meaningful answers only after one of the two has run for the same area, date and columns.
 * The control's setters store the new state, bring the held schedules in line where date or
 * resources changed, and invalidate. Painting then looks the schedules up again and hands them to
 * a short-lived painter.
 */
#include "apps/Scheduler/AgendaView.h"

#include <algorithm>
#include <cmath>

namespace kirva {

// ---- painter ----------------------------------------------------------------------------

TAgendaPainter::TAgendaPainter(TCanvas& Canvas, const TAgendaStyle& Style)
    : FCanvas(Canvas), FStyle(Style) {}

// Rounds to the nearest device pixel but keeps a positive length at 1 or more, so thin lines and
// gaps survive a low resolution; zero stays zero. A padding of 4 at 600 dpi becomes 4 * 600 / 96 =
// 25. A resolution of zero or less counts as 96.
int TAgendaPainter::Px(int Pixels96) const {
  const int Ppi = FCanvas.Font()->PixelsPerInch();
  return std::max(Pixels96 > 0 ? 1 : 0, MulDiv(Pixels96, Ppi > 0 ? Ppi : 96, 96));
}

// Clips by whole days: a start before the day becomes 0.0, an end after it 1.0. From 22:00 the day
// before until 06:00 gives 0.0 to 0.25. An appointment ending at 00:00 of this day yields an empty
// span and so false, which keeps it off the day it merely touches. Callers must not use Start and
// End after false.
bool TAgendaPainter::DaySpan(const TKIRVAAppt& Appt, double& Start, double& End) const {
  const auto Day = Trunc(FDate);
  const auto First = Trunc(Appt.StartDate());
  const auto Last = Trunc(Appt.EndDate());
  if (Day < First || Day > Last) return false;
  Start = Day > First ? 0.0 : Appt.StartTime();
  End = Day < Last ? 1.0 : Appt.EndTime();
  return End > Start;
}

// Sets the state that the coordinate methods depend on. The canvas must already carry the font to
// draw with, because line height and gutter width are taken from it.
void TAgendaPainter::Measure(const TRect& Area, TDate Date,
                             const std::vector<TAgendaColumn>& Columns) {
  FArea = Area;
  FDate = Date;
  // At least 1 even without columns, since ColumnLeft divides by it.
  FColumnCount = std::max<int>(1, static_cast<int>(Columns.size()));
  FLineHeight = FCanvas.TextHeight("Ay");
  const int Pad = Px(FStyle.Padding);

  // Widen the hours so that every appointment of the day shows in full.
  FFirstHour = std::clamp(FStyle.FirstHour, 0, 23);
  // Stays at least one hour past the first, so TimeToY has no zero span to divide by. The first
  // hour is at most 23, which keeps these clamp bounds in order.
  FLastHour = std::clamp(FStyle.LastHour, FFirstHour + 1, 24);
  for (const TAgendaColumn& C : Columns) {
    if (!C.Schedule) continue;
    for (int I = 0; I < C.Schedule->ApptCount(); ++I) {
      double S = 0, E = 0;
      if (!DaySpan(*C.Schedule->GetAppt(I), S, E)) continue;
      // Whole hours only: a start at 7:45 pulls the first hour down to 7.
      FFirstHour = std::min(FFirstHour, static_cast<int>(std::floor(S * 24.0)));
      // An end at 18:30 raises the last hour to 19. The small subtraction keeps an end at exactly
      // 18:00 from becoming 19 when the day fraction times 24 lands a hair above 18.
      FLastHour = std::max(FLastHour, std::min(24, static_cast<int>(std::ceil(E * 24.0 - 1e-9))));
    }
  }

  int Top = Area.Top;
  // Stays empty, with no height, when the band is switched off; the header then starts at the top
  // of the area.
  FDateBand = Rect(Area.Left, Top, Area.Right, Top);
  if (FStyle.ShowDateBand) {
    FDateBand.Bottom = Top + FLineHeight + 2 * Pad;
    Top = FDateBand.Bottom;
  }
  // The gutter is sized from one sample label, 23:00 in the style's format, with padding on both
  // sides.
  FGutter = FCanvas.TextWidth(FormatDateTime(FStyle.TimeFormat, EncodeTime(23, 0, 0, 0))) + 2 * Pad;
  FHeader = Rect(Area.Left + FGutter, Top, Area.Right, Top + FLineHeight + 2 * Pad);
  FGrid = Rect(Area.Left + FGutter, FHeader.Bottom, Area.Right, Area.Bottom);
}

// Multiplies before dividing, so the leftover pixels are spread over the columns: a width of 100
// in three columns gives edges at 0, 33, 66 and 100. The wide type keeps the product from
// overflowing. Index may equal the column count, which gives the right edge of the grid.
int TAgendaPainter::ColumnLeft(int Index) const {
  return FGrid.Left + static_cast<int>(static_cast<long long>(FGrid.Width()) * Index / FColumnCount);
}

// Sharing the edge with the next column leaves neither gap nor overlap from rounding.
int TAgendaPainter::ColumnRight(int Index) const { return ColumnLeft(Index + 1); }

// With hours 8 to 18 and a grid 500 high, 9:30 lies 1.5 * 500 / 10 = 75 below the top. Nothing is
// clamped: a time outside the measured hours maps outside the grid.
int TAgendaPainter::TimeToY(double DayFraction) const {
  const double Hours = DayFraction * 24.0 - FFirstHour;
  const double Span = FLastHour - FFirstHour;
  return FGrid.Top + static_cast<int>(std::lround(Hours * FGrid.Height() / Span));
}

// Sweeps the day's appointments by start time, gives each the first free lane and sizes the boxes
// once their cluster is complete. For 9-11, 10-12 and 11-13 the lanes are 0, 1 and 0: the third
// reuses the lane that ends at 11, yet stays in the cluster because the second runs until 12. So
// each gets half the column.
std::vector<TAgendaBox> TAgendaPainter::Boxes(const TAgendaColumn& Column, int ColumnIndex) const {
  struct TItem {
    TKIRVAAppt* Appt;
    double Start, End;
    int Lane;
  };
  std::vector<TItem> Items;
  if (Column.Schedule)
    for (int I = 0; I < Column.Schedule->ApptCount(); ++I) {
      TKIRVAAppt* A = Column.Schedule->GetAppt(I);
      double S = 0, E = 0;
      if (A && DaySpan(*A, S, E)) Items.push_back({A, S, E, 0});
    }
  // The sweep needs ascending starts. On equal starts the longer appointment comes first and takes
  // the lane further left; full ties keep the schedule's order, so the layout does not change
  // between paints.
  std::stable_sort(Items.begin(), Items.end(), [](const TItem& A, const TItem& B) {
    return A.Start != B.Start ? A.Start < B.Start : A.End > B.End;
  });

  std::vector<TAgendaBox> Result;
  const int Left = ColumnLeft(ColumnIndex);
  const int Width = ColumnRight(ColumnIndex) - Left;
  const int Gap = Px(2);
  // Appointments that overlap, directly or through others, share the column's width;
  // spans that only touch do not overlap.
  std::size_t ClusterStart = 0;
  double ClusterEnd = -1;
  std::vector<double> LaneEnds;
  // Emits the boxes from ClusterStart up to End. This has to wait for the cluster's end, because
  // the number of lanes, and with it each box's width, is not known before.
  auto Close = [&](std::size_t End) {
    const int Lanes = std::max<int>(1, static_cast<int>(LaneEnds.size()));
    for (std::size_t I = ClusterStart; I < End; ++I) {
      const TItem& It = Items[I];
      TAgendaBox Box;
      Box.Appt = It.Appt;
      Box.Lane = It.Lane;
      Box.Lanes = Lanes;
      // In a column 200 wide with two lanes and a gap of 2, the boxes run from 2 to 98 and from
      // 102 to 198.
      Box.Rect.Left = Left + Width * It.Lane / Lanes + Gap;
      Box.Rect.Right = Left + Width * (It.Lane + 1) / Lanes - Gap;
      Box.Rect.Top = TimeToY(It.Start);
      // Keeps a very short appointment visible, even if its box then reaches past its real end.
      Box.Rect.Bottom = std::max(TimeToY(It.End), Box.Rect.Top + Px(3));
      Result.push_back(Box);
    }
    LaneEnds.clear();
  };
  for (std::size_t I = 0; I < Items.size(); ++I) {
    TItem& It = Items[I];
    // The second condition keeps the first appointment from closing a cluster that is still empty.
    if (It.Start >= ClusterEnd && I > ClusterStart) {
      Close(I);
      ClusterStart = I;
    }
    auto Free = std::find_if(LaneEnds.begin(), LaneEnds.end(),
                             [&](double End) { return End <= It.Start; });
    if (Free == LaneEnds.end()) {
      It.Lane = static_cast<int>(LaneEnds.size());
      LaneEnds.push_back(It.End);
    } else {
      It.Lane = static_cast<int>(Free - LaneEnds.begin());
      *Free = It.End;
    }
    // The latest end counts, not the last one: after 9-12 and 10-11 the cluster still lasts until
    // 12.
    ClusterEnd = I == ClusterStart ? It.End : std::max(ClusterEnd, It.End);
  }
  // The loop closes a cluster only when a later one begins, so the last is closed here. Without
  // appointments this adds nothing.
  Close(Items.size());
  return Result;
}

// Later steps paint over earlier ones: the boxes come last so that they cover the hour lines.
void TAgendaPainter::Paint(const TRect& Area, TDate Date, const std::vector<TAgendaColumn>& Columns) {
  Measure(Area, Date, Columns);
  FCanvas.Brush()->SetStyle(bsSolid);
  FCanvas.Brush()->SetColor(FStyle.Background);
  FCanvas.FillRect(Area);
  PaintGrid(static_cast<int>(Columns.size()));
  PaintHeader(Columns);
  for (int C = 0; C < static_cast<int>(Columns.size()); ++C)
    for (const TAgendaBox& Box : Boxes(Columns[C], C)) PaintBox(Box);
}

void TAgendaPainter::PaintHeader(const std::vector<TAgendaColumn>& Columns) {
  const TColor TextColor = FStyle.TextColor;
  FCanvas.Font()->SetColor(TextColor);
  if (FStyle.ShowDateBand) {
    FCanvas.Brush()->SetColor(FStyle.HeaderColor);
    FCanvas.FillRect(FDateBand);
    TRect R = FDateBand;
    InflateRect(R, -Px(FStyle.Padding), 0);
    // The style is saved and put back so that the column titles below are not drawn bold.
    const TFontStyles Plain = FCanvas.Font()->Style();
    FCanvas.Font()->SetStyle(TFontStyles{fsBold});
    FCanvas.Brush()->SetStyle(bsClear);
    FCanvas.DrawText(FormatDateTime("dddd", FDate) + ", " + FormatDateTime(FStyle.DateFormat, FDate), R,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    FCanvas.Font()->SetStyle(Plain);
  }
  FCanvas.Brush()->SetStyle(bsSolid);
  FCanvas.Brush()->SetColor(FStyle.HeaderColor);
  // Starts at the area's left edge rather than the header's, so the corner above the time gutter
  // is filled too.
  FCanvas.FillRect(Rect(FArea.Left, FHeader.Top, FHeader.Right, FHeader.Bottom));
  FCanvas.Brush()->SetStyle(bsClear);
  for (int C = 0; C < static_cast<int>(Columns.size()); ++C) {
    TRect R = Rect(ColumnLeft(C), FHeader.Top, ColumnRight(C), FHeader.Bottom);
    InflateRect(R, -Px(FStyle.Padding), 0);
    FCanvas.DrawText(Columns[C].Title, R,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  FCanvas.Pen()->SetStyle(psSolid);
  FCanvas.Pen()->SetColor(FStyle.ApptFrameColor);
  FCanvas.Pen()->SetWidth(Px(1));
  FCanvas.MoveTo(FArea.Left, FHeader.Bottom - 1);
  FCanvas.LineTo(FArea.Right, FHeader.Bottom - 1);
  FCanvas.Brush()->SetStyle(bsSolid);
}

void TAgendaPainter::PaintGrid(int ColumnCount) {
  const int Pad = Px(FStyle.Padding);
  // Includes the last hour to draw the closing line, which gets no label and no half-hour line.
  // Hours 8 to 18 give 11 full lines and 10 dotted ones.
  for (int H = FFirstHour; H <= FLastHour; ++H) {
    const int Y = TimeToY(H / 24.0);
    FCanvas.Pen()->SetStyle(psSolid);
    FCanvas.Pen()->SetWidth(Px(1));
    FCanvas.Pen()->SetColor(FStyle.GridColor);
    FCanvas.MoveTo(FArea.Left, Y);
    FCanvas.LineTo(FGrid.Right, Y);
    if (H < FLastHour) {
      const int Half = TimeToY((H + 0.5) / 24.0);
      FCanvas.Pen()->SetStyle(psDot);
      FCanvas.Pen()->SetWidth(1);  // only thin pens dot
      FCanvas.MoveTo(FGrid.Left, Half);
      FCanvas.LineTo(FGrid.Right, Half);
      TRect Label = Rect(FArea.Left, Y + Px(1), FGrid.Left - Pad, Y + Px(1) + FLineHeight);
      FCanvas.Brush()->SetStyle(bsClear);
      FCanvas.Font()->SetColor(FStyle.TextColor);
      FCanvas.DrawText(FormatDateTime(FStyle.TimeFormat, EncodeTime(H, 0, 0, 0)), Label,
                       DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      FCanvas.Brush()->SetStyle(bsSolid);
    }
  }
  FCanvas.Pen()->SetStyle(psSolid);
  FCanvas.Pen()->SetWidth(Px(1));
  FCanvas.Pen()->SetColor(FStyle.GridColor);
  // One line more than there are columns, and a frame on both sides when there are none. The lines
  // after the first sit one pixel inside, so the last one does not fall on the grid's exclusive
  // right edge.
  for (int C = 0; C <= std::max(ColumnCount, 1); ++C) {
    const int X = C == 0 ? FGrid.Left : ColumnLeft(C) - 1;
    FCanvas.MoveTo(X, FHeader.Top);
    FCanvas.LineTo(X, FGrid.Bottom);
  }
}

void TAgendaPainter::PaintBox(const TAgendaBox& Box) {
  const TKIRVAAppt& A = *Box.Appt;
  const TRect& R = Box.Rect;
  FCanvas.Pen()->SetStyle(psSolid);
  FCanvas.Pen()->SetWidth(Px(1));
  FCanvas.Pen()->SetColor(FStyle.ApptFrameColor);
  FCanvas.Brush()->SetStyle(bsSolid);
  FCanvas.Brush()->SetColor(A.Color() == clDefault ? FStyle.ApptColor : A.Color());
  FCanvas.Rectangle(R);
  const int Bar = Px(FStyle.BarWidth);
  FCanvas.Brush()->SetColor(A.BarColor() == clDefault ? FStyle.ApptBarColor : A.BarColor());
  const int Frame = Px(1);
  // The bar stays inside the frame and is cut off where the box is narrower than the bar.
  FCanvas.FillRect(Rect(R.Left + Frame, R.Top + Frame, std::min(R.Right - Frame, R.Left + Frame + Bar),
                        R.Bottom - Frame));

  const int Pad = Px(FStyle.Padding);
  TRect Text = Rect(R.Left + Frame + Bar + Pad, R.Top + Frame, R.Right - Pad, R.Bottom - Frame);
  // A box too small for text keeps its frame and bar.
  if (IsRectEmpty(Text)) return;
  // Times outside this day (the appointment spans several) carry their date.
  auto Stamp = [&](TDate Day, TTime Time) {
    std::string S = FormatDateTime(FStyle.TimeFormat, Time);
    return Trunc(Day) == Trunc(FDate) ? S : FormatDateTime(FStyle.DateFormat, Day) + " " + S;
  };
  const std::string Times = Stamp(A.StartDate(), A.StartTime()) + " - " + Stamp(A.EndDate(), A.EndTime());
  FCanvas.Brush()->SetStyle(bsClear);
  FCanvas.Font()->SetColor(clBlack);
  const TFontStyles Plain = FCanvas.Font()->Style();
  if (Text.Height() < 2 * FLineHeight) {
    // Too short for two lines: times and text on one.
    FCanvas.DrawText(Times + "  " + A.Description(), Text,
                     DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  } else {
    FCanvas.Font()->SetStyle(TFontStyles{fsBold});
    TRect Line = Rect(Text.Left, Text.Top, Text.Right, Text.Top + FLineHeight);
    FCanvas.DrawText(Times, Line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    FCanvas.Font()->SetStyle(Plain);
    TRect Body = Rect(Text.Left, Text.Top + FLineHeight, Text.Right, Text.Bottom);
    FCanvas.DrawText(A.Description(), Body,
                     DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  FCanvas.Font()->SetStyle(Plain);
  FCanvas.Brush()->SetStyle(bsSolid);
}

// ---- control ----------------------------------------------------------------------------

TAgendaView::TAgendaView(TComponent* AOwner) : TKIRVAControl(AOwner), FDate(kirva::Date()) {
  SetColor(FStyle.Background);
  // Paint covers the whole client area itself.
  TControlStyle S = ControlStyle();
  S.Include(csOpaque);
  SetControlStyle(S);
}

TAgendaView::~TAgendaView() = default;

// The time of day is dropped first, so another moment of the same day counts as no change. The
// date must be stored before UpdateSchedules, which reads it.
void TAgendaView::SetDate(TDate Value) {
  Value = static_cast<double>(Trunc(Value));
  if (Value == FDate) return;
  FDate = Value;
  UpdateSchedules();
  Invalidate();
}

void TAgendaView::SetResources(const std::vector<std::string>& Value) {
  if (Value == FResources) return;
  FResources = Value;
  UpdateSchedules();
  Invalidate();
}

// The schedules depend only on date and resources, so they are left alone here.
void TAgendaView::SetStyle(const TAgendaStyle& Value) {
  FStyle = Value;
  SetColor(FStyle.Background);
  Invalidate();
}

void TAgendaView::SetHours(int FirstHour, int LastHour) {
  FStyle.FirstHour = FirstHour;
  FStyle.LastHour = LastHour;
  Invalidate();
}

void TAgendaView::UpdateSchedules() {
  // Let go of what is no longer shown first, so the cache may flush it.
  for (int I = ScheduleCount() - 1; I >= 0; --I) {
    TKIRVASched* S = GetSchedule(I);
    const bool Wanted =
        Trunc(S->SchedDate()) == Trunc(FDate) &&
        std::any_of(FResources.begin(), FResources.end(),
                    [&](const std::string& Name) { return SameText(Name, S->SchedName()); });
    if (!Wanted) ReleaseSchedule(S->SchedName(), S->SchedDate());
  }
  // Without a server the releases above still happen; the retrieval waits for a call after
  // connecting.
  if (!Server()) return;
  for (const std::string& Name : FResources) RetrieveSchedule(Name, FDate);
}

// A resource whose schedule is not found keeps its titled column, with a null schedule and so no
// appointments.
std::vector<TAgendaColumn> TAgendaView::Columns() const {
  std::vector<TAgendaColumn> Result;
  for (const std::string& Name : FResources) Result.push_back({Name, FindSchedule(Name, FDate)});
  return Result;
}

void TAgendaView::PaintTo(TCanvas& Canvas, const TRect& Area) {
  // The painter keeps a reference to its style, so this copy has to outlive it. Copying also
  // leaves the control's own style untouched by the formats set next.
  TAgendaStyle Style = FStyle;
  Style.DateFormat = DateFormat();
  Style.TimeFormat = TimeFormat();
  // Must come before painting, since the layout is measured with the canvas's font.
  Canvas.SetFont(Font());
  TAgendaPainter(Canvas, Style).Paint(Area, FDate, Columns());
}

void TAgendaView::Paint() { PaintTo(*Canvas(), ClientRect()); }

void TAgendaView::RefreshControl() {
  ++FRefreshCount;
  TKIRVAControl::RefreshControl();
}

}  // namespace kirva
