// The month grid's rules, geometry and drawing, shared by the month view and its printer.

#include "KRVADays/MonthGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

namespace {
// Whole days as the grid counts them: a date's day, also before 1899 where a value's
// fraction runs the other way.
std::int64_t DayNumber(TDate Date) { return static_cast<std::int64_t>(std::floor(Date)); }
}  // namespace

// Only the length is tested, not the hour it starts: 00:00 to 23:59:59 lasts one day less a second
// and passes, and so does 09:00 to 09:00 the next day. The half millisecond absorbs the rounding
// of times kept as fractions of a day.
bool IsAllDayAppt(const TKIRVAAppt* Appt) {
  if (!Appt) return false;
  if (Appt->AllDay()) return true;
  // A day from 00:00 to 00:00 is kept as ending at 23:59:59: a second short counts as whole.
  return Appt->EndDateTime() - Appt->StartDateTime() >= 1.0 - OneSecond - OneMillisecond / 2;
}

int IsoDayOfWeek(TDate Date) {
  // Day 0, 30 December 1899, was a Saturday.
  const std::int64_t D = DayNumber(Date);
  // Day 0 gives 5, plus 1 is 6, Saturday. The second "+ 7) % 7" is for days before 1899-12-30,
  // where C++ leaves a negative remainder: day -6 gives -1, then 6, then 7, Sunday.
  return static_cast<int>(((D + 5) % 7 + 7) % 7) + 1;
}

TDate MonthGridStart(TDate Date, int FirstDayOfWeek) {
  if (FirstDayOfWeek < 1 || FirstDayOfWeek > 7) FirstDayOfWeek = 1;
  int Y = 0, M = 0, D = 0;
  DecodeDate(static_cast<TDateTime>(DayNumber(Date)), Y, M, D);
  const TDate First = EncodeDate(Y, M, 1);
  // Back is 0 to 6, so the first of the month is always in the top row, and at most 6 + 31 = 37 of
  // the 42 cells are needed. For a month starting on Wednesday (3), weeks from Monday step back 2
  // days and weeks from Sunday (7) step back 3.
  const int Back = (IsoDayOfWeek(First) - FirstDayOfWeek + 7) % 7;
  return First - Back;
}

// Each entry needs a non-null Appt here, since the comparison reads its description and key.
void SortMonthEntries(std::vector<TMonthEntry>& Entries) {
  std::stable_sort(Entries.begin(), Entries.end(), [](const TMonthEntry& A, const TMonthEntry& B) {
    // AllDay is tested first, so an all-day appointment begun days ago still ranks 0; rank 1 is
    // left to timed ones running on from an earlier day.
    const int RankA = A.AllDay ? 0 : (A.Continued ? 1 : 2);
    const int RankB = B.AllDay ? 0 : (B.Continued ? 1 : 2);
    if (RankA != RankB) return RankA < RankB;
    if (A.Start != B.Start) return A.Start < B.Start;
    const int ByText = CompareText(A.Appt->Description(), B.Appt->Description());
    if (ByText != 0) return ByText < 0;
    return A.Appt->IDKey() < B.Appt->IDKey();
  });
}

std::string MonthEntryText(const TMonthEntry& Entry, const std::string& TimeFormat,
                           const TFormatSettings& Settings) {
  // The conditional makes a temporary string, which the const reference keeps alive until the
  // function returns; without an Appt the title is empty.
  const std::string& Title = Entry.Appt ? Entry.Appt->Description() : std::string();
  if (Entry.AllDay || Entry.Continued) return Title;
  return FormatDateTime(TimeFormat, Entry.Start, Settings) + " " + Title;
}

// The order of the appointment's own resources decides, not that of Resources: one held by B then
// A takes B, even when the view lists A first. The name comes back as the appointment spells it.
std::string MonthEntryResource(const TKIRVAAppt* Appt, const TKIRVASched* Schedule,
                               const std::vector<std::string>& Resources) {
  if (Appt)
    for (int I = 0; I < Appt->ScheduleCount(); ++I) {
      const std::string N = Appt->GetSchedule(I);
      if (std::any_of(Resources.begin(), Resources.end(),
                      [&](const std::string& R) { return SameText(R, N); }))
        return N;
    }
  return Schedule ? Schedule->SchedName() : std::string();
}

std::vector<TMonthEntry> CollectDayEntries(
    TDate Day, const std::vector<std::string>& Resources,
    const std::function<TKIRVASched*(const std::string& Name, TDate Day)>& ScheduleOf,
    const std::function<TColor(const TKIRVAAppt* Appt, const TKIRVASched* Schedule)>& ColorOf) {
  std::vector<TMonthEntry> List;
  // The first resource to yield a shared appointment gives the entry its Schedule. With one
  // resource the set is not consulted, as nothing can be shared between schedules.
  std::unordered_set<const TKIRVAAppt*> Seen;
  // The day loses its time part because the comparison with the floored start below needs whole
  // days.
  Day = static_cast<TDate>(DayNumber(Day));
  for (const std::string& Name : Resources) {
    TKIRVASched* S = ScheduleOf ? ScheduleOf(Name, Day) : nullptr;
    if (!S) continue;
    for (int I = 0; I < S->ApptCount(); ++I) {
      TKIRVAAppt* A = S->GetAppt(I);
      // The list keeps bare pointers, so an appointment already being destroyed must not get into
      // it.
      if (!A || A->IsDestroying()) continue;
      // A shared appointment is in the schedule of each of its resources: listed once.
      if (Resources.size() > 1 && !Seen.insert(A).second) continue;
      TMonthEntry E;
      E.Appt = A;
      E.Schedule = S;
      E.Start = A->StartDateTime();
      E.AllDay = IsAllDayAppt(A);
      const bool Earlier = std::floor(E.Start) < Day;
      // Continued stays false for all-day entries, even those begun earlier, so the two flags are
      // never both set.
      E.Continued = !E.AllDay && Earlier;
      // Without ColorOf the colour may stay clDefault, which the painter replaces with the style's
      // DefaultEntryColor.
      E.Color = A->Color() != clDefault ? A->Color() : (ColorOf ? ColorOf(A, S) : clDefault);
      List.push_back(E);
    }
  }
  SortMonthEntries(List);
  return List;
}

std::string MonthMoreText(int Hidden) { return "+" + IntToStr(Hidden) + " more"; }

// ---- layout ------------------------------------------------------------------------------

TMonthGridLayout::TMonthGridLayout(const TRect& Bounds, TDate FirstDay, int WeekdayHeight,
                                   int TitleHeight, int LineHeight)
    : FBounds(Bounds),
      FFirstDay(static_cast<TDate>(DayNumber(FirstDay))),
      FWeekdayHeight(std::max(WeekdayHeight, 0)),
      FTitleHeight(std::max(TitleHeight, 0)),
      FLineHeight(std::max(LineHeight, 1)) {
  if (FBounds.Right < FBounds.Left) FBounds.Right = FBounds.Left;
  if (FBounds.Bottom < FBounds.Top) FBounds.Bottom = FBounds.Top;
  // The band cannot be taller than the grid; otherwise RowTop would divide a negative height among
  // the weeks.
  FWeekdayHeight = std::min(FWeekdayHeight, FBounds.Height());
}

// Col may be 7, which gives the right edge of the grid. A width of 703 gives shares of 100 with 3
// left over: columns 0 to 2 are 101 wide, column 3 starts at 303 and column 7 at 703.
int TMonthGridLayout::ColLeft(int Col) const {
  const int W = FBounds.Width();
  // Leftover pixels to the first columns: column c starts after c shares and min(c, rest).
  return FBounds.Left + Col * (W / 7) + std::min(Col, W % 7);
}

// Row may be 6, which gives the bottom edge, so CellRect can ask for the row after the last.
int TMonthGridLayout::RowTop(int Row) const {
  const int Top = FBounds.Top + FWeekdayHeight;
  const int H = FBounds.Bottom - Top;
  return Top + Row * (H / MonthGridWeeks) + std::min(Row, H % MonthGridWeeks);
}

TRect TMonthGridLayout::WeekdayRect() const {
  return Rect(FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Top + FWeekdayHeight);
}

TRect TMonthGridLayout::WeekdayCellRect(int Col) const {
  if (Col < 0 || Col > 6) return TRect{};
  return Rect(ColLeft(Col), FBounds.Top, ColLeft(Col + 1), FBounds.Top + FWeekdayHeight);
}

TRect TMonthGridLayout::CellRect(int Cell) const {
  if (Cell < 0 || Cell >= MonthGridDays) return TRect{};
  const int Col = Cell % 7, Row = Cell / 7;
  return Rect(ColLeft(Col), RowTop(Row), ColLeft(Col + 1), RowTop(Row + 1));
}

TRect TMonthGridLayout::TitleRect(int Cell) const {
  TRect R = CellRect(Cell);
  R.Bottom = std::min(R.Bottom, R.Top + FTitleHeight);
  return R;
}

int TMonthGridLayout::CellOf(TDate Date) const {
  // Both sides are whole days, so any time of a day finds that day's cell.
  const std::int64_t Offset = DayNumber(Date) - DayNumber(FFirstDay);
  return Offset >= 0 && Offset < MonthGridDays ? static_cast<int>(Offset) : -1;
}

int TMonthGridLayout::LineCapacity(int Cell) const {
  const TRect R = CellRect(Cell);
  // One pixel below the title and one above the grid line stay free.
  const int Room = R.Height() - FTitleHeight - 2;
  // A cell 80 high with a title of 16 leaves 62, which holds four lines of 15. A cell too low for
  // its title has room for none.
  return Room > 0 ? Room / FLineHeight : 0;
}

int TMonthGridLayout::ShownEntries(int Cell, int Count) const {
  if (Count <= 0) return 0;
  const int Room = LineCapacity(Cell);
  if (Count <= Room) return Count;
  // The last line is given up to the "+N more" text. With room for 4, four entries all show, but
  // five show 3 and "+2 more"; with room for 1, three entries show none and "+3 more".
  return std::max(Room - 1, 0);
}

// Line is not checked against the cell's height; callers stay inside by passing lines below
// ShownEntries, or the one right after them for "+N more".
TRect TMonthGridLayout::EntryRect(int Cell, int Line) const {
  const TRect C = CellRect(Cell);
  if (IsRectEmpty(C) || Line < 0) return TRect{};
  const int Top = C.Top + FTitleHeight + 1 + Line * FLineHeight;
  return Rect(C.Left + 2, Top, C.Right - 2, Top + FLineHeight);
}

TRect TMonthGridLayout::MoreRect(int Cell, int Count) const {
  const int Shown = ShownEntries(Cell, Count);
  // A cell with no room for a line gets no "+N more" either, even though its entries are hidden.
  if (Shown >= Count || LineCapacity(Cell) == 0) return TRect{};
  return EntryRect(Cell, Shown);
}

// CountOf must give the same counts as the lists that were painted, or the entry indexes will not
// match what is on screen.
TMonthHit TMonthGridLayout::HitTest(const TPoint& P,
                                    const std::function<int(int Cell)>& CountOf) const {
  TMonthHit Hit;
  if (!PtInRect(FBounds, P)) return Hit;
  if (P.Y < FBounds.Top + FWeekdayHeight) {
    Hit.Kind = mhWeekdays;
    return Hit;
  }
  // Searching back from the last column and row finds the last one starting at or before the
  // point. In a grid under 7 pixels wide this passes over the empty columns, which all start at
  // the right edge.
  int Col = 6, Row = MonthGridWeeks - 1;
  while (Col > 0 && P.X < ColLeft(Col)) --Col;
  while (Row > 0 && P.Y < RowTop(Row)) --Row;
  Hit.Cell = Row * 7 + Col;
  Hit.Date = CellDate(Hit.Cell);
  Hit.Kind = mhDay;
  const int Count = CountOf ? CountOf(Hit.Cell) : 0;
  const int Shown = ShownEntries(Hit.Cell, Count);
  for (int I = 0; I < Shown; ++I) {
    if (PtInRect(EntryRect(Hit.Cell, I), P)) {
      Hit.Kind = mhEntry;
      Hit.Entry = I;
      return Hit;
    }
  }
  // A point on the title or in free space keeps mhDay; Cell and Date are filled in for entries and
  // "+N more" as well.
  if (PtInRect(MoreRect(Hit.Cell, Count), P)) Hit.Kind = mhMore;
  return Hit;
}

// ---- drawing -----------------------------------------------------------------------------

namespace {

// DT_NOPREFIX keeps an "&" in a description as a plain character instead of underlining the next
// one.
constexpr unsigned kLineText = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

void Fill(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

void Frame(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FrameRect(R);
}

void Text(TCanvas* C, TRect R, const std::string& S, TColor Color, unsigned Extra = 0) {
  // A clear brush lets the text stand on what was filled before. Fill and Frame set the brush
  // solid again themselves, so the order of calls does not matter.
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(Color);
  C->DrawText(S, R, kLineText | Extra);
}

bool InMonth(TDate Day, TDate Month) {
  int Y1 = 0, M1 = 0, D1 = 0, Y2 = 0, M2 = 0, D2 = 0;
  DecodeDate(Day, Y1, M1, D1);
  DecodeDate(Month, Y2, M2, D2);
  return Y1 == Y2 && M1 == M2;
}

}  // namespace

// Each cell is painted from the back forward: background, grid lines, today's mark, title,
// entries, "+N more", then the selection frame. The canvas's font, pen and brush are not restored
// afterwards.
TMonthPaintCounters PaintMonthGrid(TCanvas* Canvas, const TMonthGridLayout& Layout,
                                   const TMonthGridStyle& Style, const TMonthGridState& State) {
  TMonthPaintCounters Counters;
  if (!Canvas || IsRectEmpty(Layout.Bounds())) return Counters;
  // The style's font at the canvas's resolution: a printer's page has its own.
  const int FontPPI = Canvas->Font()->PixelsPerInch();
  if (Style.Font) {
    Canvas->Font()->Assign(Style.Font);
    Canvas->Font()->SetPixelsPerInch(FontPPI);
  }
  const TFormatSettings& Settings = FormatSettings();
  const TRect Clip = Canvas->ClipRect();
  TRect Scratch;

  // The band of weekday names, in the order the grid's first week has them.
  const TRect Band = Layout.WeekdayRect();
  if (!IsRectEmpty(Band) && IntersectRect(Scratch, Band, Clip)) {
    Fill(Canvas, Band, Style.WeekdayBackground);
    for (int Col = 0; Col < 7; ++Col) {
      const TDate D = Layout.CellDate(Col);
      const int Index = DayOfWeek(D) - 1;  // 0 Sunday, as the names are kept
      Text(Canvas, Layout.WeekdayCellRect(Col), Settings.ShortDayNames[Index], Style.WeekdayText,
           DT_CENTER);
    }
  }

  for (int Cell = 0; Cell < MonthGridDays; ++Cell) {
    const TRect R = Layout.CellRect(Cell);
    if (IsRectEmpty(R) || !IntersectRect(Scratch, R, Clip)) continue;
    ++Counters.CellsDrawn;
    const TDate Day = Layout.CellDate(Cell);
    const bool Own = InMonth(Day, State.Month);
    const bool Selected = State.Selected != 0 && Layout.CellOf(State.Selected) == Cell;
    Fill(Canvas, R, Selected ? Style.SelectedBackground
                             : (Own ? Style.Background : Style.OtherMonthBackground));
    // The grid line on the right and bottom edges of each cell.
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(Style.GridLine);
    // LineTo leaves out its end point. For a cell from 100 to 200 with its bottom at 80, the
    // second stroke runs along y 79 from x 199 and ends at 99, so pixel 100 is still drawn and the
    // corner is not missed.
    Canvas->MoveTo(R.Right - 1, R.Top);
    Canvas->LineTo(R.Right - 1, R.Bottom - 1);
    Canvas->LineTo(R.Left - 1, R.Bottom - 1);

    // Title: the day of the month, the first of each month with its month's short name.
    TRect Title = Layout.TitleRect(Cell);
    int Y = 0, M = 0, D = 0;
    DecodeDate(Day, Y, M, D);
    std::string TitleText = IntToStr(D);
    if (D == 1) TitleText = Settings.ShortMonthNames[M - 1] + " " + TitleText;
    if (State.Today != 0 && std::floor(State.Today) == Day) {
      TRect Mark = Title;
      // One pixel less keeps the grid line on the right visible beside the mark.
      Mark.Right -= 1;
      Fill(Canvas, Mark, Style.TodayTitleBackground);
    }
    Title.Left += 3;
    Title.Right -= 4;
    Text(Canvas, Title, TitleText, Own ? Style.TitleText : Style.OtherMonthText);

    const std::vector<TMonthEntry>* Entries = State.EntriesOf ? &State.EntriesOf(Cell) : nullptr;
    const int Count = Entries ? static_cast<int>(Entries->size()) : 0;
    const int Shown = Layout.ShownEntries(Cell, Count);
    for (int I = 0; I < Shown; ++I) {
      const TMonthEntry& E = (*Entries)[static_cast<std::size_t>(I)];
      TRect Line = Layout.EntryRect(Cell, I);
      if (!IntersectRect(Scratch, Line, Clip)) continue;
      const TColor Mark = E.Color == clDefault ? Style.DefaultEntryColor : E.Color;
      // The match is by appointment, so one that spans several days is highlighted on each of
      // them.
      const bool SelEntry = State.SelAppt && E.Appt == State.SelAppt;
      TColor TextColor = Style.EntryText;
      if (SelEntry) {
        Fill(Canvas, Line, Style.SelectedEntryBackground);
        TextColor = Style.SelectedEntryText;
      } else if (E.AllDay) {
        // An all-day entry is a bar in its colour, as calendars show them.
        Fill(Canvas, Line, Mark);
        // White text would vanish on a white bar. ColorToRGB resolves system colours first, so one
        // that happens to be white is caught too.
        TextColor = ColorToRGB(Mark) == ColorToRGB(clWhite) ? Style.EntryText : clWhite;
      }
      // A selected all-day entry has lost its bar to the highlight, so it gets the square to keep
      // its colour visible.
      if (!E.AllDay || SelEntry) {
        const int Side = std::max(Line.Height() / 2, 3);
        const int Top = Line.Top + (Line.Height() - Side) / 2;
        const TRect Square = Rect(Line.Left + 1, Top, Line.Left + 1 + Side, Top + Side);
        Fill(Canvas, Square, Mark);
        // Pale colours, which boxes of the day view carry well, need an edge as a mark.
        Frame(Canvas, Square, SelEntry ? TextColor : Style.GridLine);
        Line.Left += Side + 4;
      } else {
        Line.Left += 3;
      }
      Text(Canvas, Line, MonthEntryText(E, State.TimeFormat, Settings), TextColor);
      ++Counters.EntriesDrawn;
    }
    const TRect More = Layout.MoreRect(Cell, Count);
    if (!IsRectEmpty(More)) {
      TRect Line = More;
      Line.Left += 3;
      Text(Canvas, Line, MonthMoreText(Count - Shown), Style.MoreText);
      ++Counters.MoreDrawn;
    }
    if (Selected) {
      // The frame comes last so that today's mark does not cover it, and is a pixel smaller to
      // leave the grid lines on the right and bottom.
      TRect F = R;
      F.Right -= 1;
      F.Bottom -= 1;
      Frame(Canvas, F, State.Focused ? Style.FocusFrame : Style.SelectedFrame);
    }
  }
  return Counters;
}

}  // namespace kirva
