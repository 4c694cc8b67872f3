// The day view's geometry with any size, column widths, header sizes, grouping, granularity,
// first row and first column (set before and after a resize, so stored values may exceed
// the new size), and a column of made-up appointments. Checked against a model:
//  - the lane layout and LocateDivCol are exact inverses, over any width and lane count;
//  - a point inside an appointment's rectangle hits that appointment;
//  - the centre of every cell rectangle on screen hits that cell, and nothing off screen
//    has a rectangle;
//  - the visible rows and columns are those whose edges lie inside the data area;
//  - any point, extreme ones too, is classified consistently (-fsanitize=undefined keeps
//    every step of the arithmetic defined).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

const TDateTime kDay = EncodeDate(2000, 1, 3);

// Mostly sizes a screen has; sometimes anything up to the largest integer.
int Extent(TFuzzInput& In) {
  switch (In.Byte() % 8) {
    case 0: return std::max(In.Coord(), 0);
    case 1: return In.Byte() % 16;
    default: return In.Byte() * 4 + In.Byte() % 4;
  }
}

// A setter that refuses a value raises the day view's error; that is its contract here.
template <typename F>
void Try(F&& Set) {
  try {
    Set();
  } catch (const EKIRVADaysError&) {
  }
}

// The lane layout of a column Width pixels wide split into Count lanes, and its inverse.
void CheckLanes(TFuzzInput& In) {
  const int Width = In.Bool() ? Extent(In) : std::max(In.Coord(), 0);
  const int Count = In.Bool() ? 1 + In.Byte() % 16 : std::max(In.Coord(), 1);
  FUZZ_CHECK(TDaysGridLayout::LocateDivCol(0, Width, Count) == 1);
  FUZZ_CHECK(TDaysGridLayout::LocateDivCol(INT_MIN, Width, Count) == 1);
  FUZZ_CHECK(TDaysGridLayout::LocateDivCol(INT_MAX, Width, Count) == Count);
  FUZZ_CHECK(TDaysGridLayout::LocateDivCol(Width, Width, Count) == (Width > 0 ? Count : 1));
  // The lanes tile the column from 0 to Width, the first Width mod Count a pixel wider.
  const int Lanes = std::min(Count, 64);
  std::int64_t Next = 0;
  for (int L = 1; L <= Lanes; ++L) {
    int Offset = -1, LaneWidth = -1;
    TDaysGridLayout::LaneSpan(Width, Count, L, Offset, LaneWidth);
    FUZZ_CHECK(Offset == Next);
    FUZZ_CHECK(LaneWidth == Width / Count + (L <= Width % Count ? 1 : 0));
    Next += LaneWidth;
    if (LaneWidth > 0) {
      FUZZ_CHECK(TDaysGridLayout::LocateDivCol(Offset, Width, Count) == L);
      FUZZ_CHECK(TDaysGridLayout::LocateDivCol(Offset + LaneWidth - 1, Width, Count) == L);
      const int Inside = Offset + static_cast<int>(In.Take<std::uint32_t>() % static_cast<std::uint32_t>(LaneWidth));
      FUZZ_CHECK(TDaysGridLayout::LocateDivCol(Inside, Width, Count) == L);
    }
  }
  if (Lanes == Count) FUZZ_CHECK(Next == Width);
  // Any offset inside the column lies in the lane LocateDivCol names.
  if (Width > 0) {
    const int X = static_cast<int>(In.Take<std::uint32_t>() % static_cast<std::uint32_t>(Width));
    const int L = TDaysGridLayout::LocateDivCol(X, Width, Count);
    FUZZ_CHECK(L >= 1 && L <= Count);
    int Offset = -1, LaneWidth = -1;
    TDaysGridLayout::LaneSpan(Width, Count, L, Offset, LaneWidth);
    FUZZ_CHECK(Offset <= X && X - Offset < LaneWidth);
  }
}

std::int64_t Mid(int A, int B) { return (static_cast<std::int64_t>(A) + B - 1) / 2; }

struct TGeometry {
  TKIRVADays& D;
  int Cols, Rows, RowHdr, GroupHdr, Hdrs, RowHeight, Top, Left;
  TRect Data;

  explicit TGeometry(TKIRVADays& Days) : D(Days) {
    Cols = D.Cols()->Count();
    Rows = D.RowCount();
    RowHdr = D.RowHdrWidth();
    GroupHdr = D.Grouping() == grNone ? 0 : D.GroupHdrHeight();
    Hdrs = GroupHdr + D.ColHdrHeight();
    RowHeight = D.RowHeight();
    Top = D.TopRow();
    Left = D.LeftCol();
    Data = D.GetDataAreaRect();
  }
  int Width(int Col) const { return D.Cols()->Items(Col)->Width(); }
  // Offset of a column's left edge from the data area's, for columns from LeftCol on.
  std::int64_t Offset(int Col) const {
    std::int64_t Sum = 0;
    for (int I = Left; I < Col; ++I) Sum += Width(I);
    return Sum;
  }
};

void CheckVisibleRanges(const TGeometry& G) {
  TKIRVADays& D = G.D;
  const TRect Adj = D.GetAdjClientRect();
  FUZZ_CHECK(G.Data.Left == Adj.Left + G.RowHdr && G.Data.Top == Adj.Top + G.Hdrs);
  FUZZ_CHECK(G.Data.Right == Adj.Right && G.Data.Bottom == Adj.Bottom);
  // Rows: those whose top lies inside the data area, and those wholly inside it.
  const std::int64_t H = std::max<std::int64_t>(static_cast<std::int64_t>(Adj.Bottom) - G.Hdrs, 0);
  const std::int64_t Poss = (H + G.RowHeight - 1) / G.RowHeight;
  FUZZ_CHECK(D.PossVisibleRows() == Poss);
  const std::int64_t Left = G.Rows - G.Top;
  FUZZ_CHECK(D.VisibleRows() == std::min(Poss, Left));
  FUZZ_CHECK(D.FullVisibleRows() == std::min(H / G.RowHeight, Left));
  FUZZ_CHECK(D.BottomRow() == G.Top + D.VisibleRows() - 1);
  // Columns: those whose left edge lies inside the data width, and those wholly inside.
  int Visible = 0, Full = 0;
  if (G.Left >= 0) {
    const std::int64_t DW = G.Data.Right - G.Data.Left;
    for (int C = G.Left; C < G.Cols; ++C) {
      const std::int64_t O = G.Offset(C);
      if (O < DW) ++Visible;
      if (O + G.Width(C) <= DW) ++Full;
    }
  }
  FUZZ_CHECK(D.VisibleCols() == Visible);
  FUZZ_CHECK(D.FullVisibleCols() == Full);
  FUZZ_CHECK(D.RightCol() == G.Left + Visible - 1);
}

void CheckCells(const TGeometry& G) {
  TKIRVADays& D = G.D;
  const int Bottom = D.BottomRow(), Right = D.RightCol();
  std::vector<int> RowsToTry{-2, -1, G.Top - 1, Bottom + 1, G.Rows};
  const int Shown = std::min(Bottom - G.Top + 1, 200);  // all of them for a screen's rows
  for (int R = G.Top; R < G.Top + Shown; ++R) RowsToTry.push_back(R);
  if (Bottom >= G.Top) RowsToTry.push_back(Bottom);
  for (int C = -1; C <= G.Cols; ++C) {
    for (int R : RowsToTry) {
      const TRect Cell = D.CellRect(C, R);
      const bool RowOn = R < 0 || (R >= G.Top && R <= Bottom);
      // A group header shows while any column of its group does.
      const bool ColOn = C < 0 || (R == -2 && C < G.Cols) ||
                         (C >= G.Left && C <= Right && G.Left >= 0);
      if (!RowOn || !ColOn) {
        FUZZ_CHECK(Cell.Left == 0 && Cell.Top == 0 && Cell.Right == 0 && Cell.Bottom == 0);
        continue;
      }
      if (Cell.Right <= Cell.Left || Cell.Bottom <= Cell.Top) continue;
      TKIRVADaysCoord Hit;
      const int X = static_cast<int>(Mid(Cell.Left, Cell.Right));
      const int Y = static_cast<int>(Mid(Cell.Top, Cell.Bottom));
      D.PtToCell(X, Y, Hit);
      if (C < 0 && R < 0) {  // the corner spans both header bands
        FUZZ_CHECK(Hit.Col == -1 && (Hit.Row == -1 || Hit.Row == -2));
      } else if (R == -2) {  // a group header spans its group
        int Start, End;
        D.GetGroupStartEndCols(C, Start, End);
        FUZZ_CHECK(Hit.Row == -2 && Hit.Col >= std::max(Start, G.Left) && Hit.Col <= End);
      } else {
        FUZZ_CHECK(Hit.Col == C && Hit.Row == R);
        FUZZ_CHECK(Hit.Valid == (C >= 0 && R >= 0));
        if (C >= 0) FUZZ_CHECK(Cell.Right - Cell.Left == G.Width(C));
        if (R >= 0) FUZZ_CHECK(Cell.Bottom - Cell.Top == G.RowHeight);
      }
    }
  }
}

// Where PtToCell can put a point: the data area extends past the client rectangle (the
// hit test does not look at the scroll bars or the client's edges).
bool InGrid(const TGeometry& G, std::int64_t X, std::int64_t Y) { return X >= G.RowHdr && Y >= G.Hdrs; }

void CheckAppts(const TGeometry& G, TFuzzInput& In) {
  TKIRVADays& D = G.D;
  if (G.Left < 0) return;
  for (int C = G.Left; C < G.Cols; ++C) {
    TKIRVADaysCol* Col = D.Cols()->Items(C);
    if (!Col->Connected()) continue;
    for (TKIRVAAppt* A : Col->Map()->ApptsOnRows(0, G.Rows - 1)) {
      const TRect R = D.GetApptRect(C, A);
      int S = 0, E = 0;
      Col->CalcStartEndRows(A, S, E);
      // Clipped to where the hit test can reach: right of the row header, below the headers.
      const int L = std::max(R.Left, G.RowHdr), T = std::max(R.Top, G.Hdrs);
      if (R.Right <= L || R.Bottom <= T) continue;
      const std::uint32_t W = static_cast<std::uint32_t>(R.Right - L);
      const std::uint32_t H = static_cast<std::uint32_t>(R.Bottom - T);
      const std::int64_t Points[][2] = {
          {L, T}, {R.Right - 1, R.Bottom - 1}, {Mid(L, R.Right), Mid(T, R.Bottom)},
          {L + In.Take<std::uint32_t>() % W, T + In.Take<std::uint32_t>() % H}};
      for (const auto& P : Points) {
        if (!InGrid(G, P[0], P[1])) continue;
        TKIRVADaysCoord Hit;
        D.PtToCell(static_cast<int>(P[0]), static_cast<int>(P[1]), Hit);
        FUZZ_CHECK(Hit.Col == C && Hit.Appt == A);
        FUZZ_CHECK(Hit.Row >= S && Hit.Row <= E && Hit.Valid);
        FUZZ_CHECK(Hit.Sched == Col->Schedule());
      }
      // Just right of the box lies its buffer, the next lane or the next column (which may
      // show the same schedule), never this appointment in this column.
      if (R.Right < INT_MAX && InGrid(G, R.Right, T)) {
        TKIRVADaysCoord Hit;
        D.PtToCell(R.Right, T, Hit);
        FUZZ_CHECK(Hit.Col != C || Hit.Appt != A);
      }
    }
  }
}

void CheckPoint(const TGeometry& G, int X, int Y) {
  TKIRVADays& D = G.D;
  TKIRVADaysCoord Hit;
  const bool Valid = D.PtToCell(X, Y, Hit);
  FUZZ_CHECK(Valid == Hit.Valid && Valid == (Hit.Col >= 0 && Hit.Row >= 0));
  FUZZ_CHECK(Hit.X == X && Hit.Y == Y);
  if (X < G.RowHdr) FUZZ_CHECK(Hit.Col == -1 && Hit.CellX == X);
  if (Hit.Col >= 0) {
    FUZZ_CHECK(Hit.Col >= G.Left && Hit.Col < G.Cols);
    const std::int64_t Left = G.RowHdr + G.Offset(Hit.Col);
    FUZZ_CHECK(Hit.CellX == X - Left && Hit.CellX >= 0 && Hit.CellX < G.Width(Hit.Col));
  } else if (Hit.Col == -3) {
    FUZZ_CHECK(Hit.CellX == -100 && X >= G.RowHdr);
    FUZZ_CHECK(G.Left < 0 || X - static_cast<std::int64_t>(G.RowHdr) >= G.Offset(G.Cols));
  }
  if (Y < 0) FUZZ_CHECK(Hit.Row == -3);
  if (Hit.Row == -2) FUZZ_CHECK(Y >= 0 && Y < G.GroupHdr && Hit.CellY == Y);
  if (Hit.Row == -1) FUZZ_CHECK(Y >= G.GroupHdr && Y < G.Hdrs && Hit.CellY == Y - G.GroupHdr);
  if (Hit.Row >= 0) {
    FUZZ_CHECK(Hit.Row >= G.Top && Hit.Row < G.Rows);
    const std::int64_t Top = G.Hdrs + static_cast<std::int64_t>(Hit.Row - G.Top) * G.RowHeight;
    FUZZ_CHECK(Hit.CellY == Y - Top && Hit.CellY >= 0 && Hit.CellY < G.RowHeight);
  }
  if (Hit.Row == -3) FUZZ_CHECK(Hit.CellY == -100);
  if (Hit.Appt) FUZZ_CHECK(Hit.Col >= 0 && Hit.Row >= 0);
}

void CheckAll(TKIRVADays& D, TFuzzInput& In) {
  const TGeometry G(D);
  CheckVisibleRanges(G);
  CheckCells(G);
  CheckAppts(G, In);
  for (int I = 0; I < 4; ++I) CheckPoint(G, In.Coord(), In.Coord());
  CheckPoint(G, INT_MIN, INT_MIN);
  CheckPoint(G, INT_MAX, INT_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  CheckLanes(In);

  HeadlessClock().Reset();
  HeadlessClock().SetNow(kDay + 0.25);
  auto Server = std::make_unique<TKIRVAServer>();
  // Each resource gets a few appointments of its own; many overlap.
  const std::uint8_t Seed = In.Byte();
  Server->OnNeedAppts = [&](TObject*, TKIRVASched* Sched) {
    const int N = Seed % 12;
    for (int I = 0; I < N; ++I) {
      const int Start = (Seed * 7 + I * 37) % 1380;  // minutes
      const int Length = 15 + (Seed + I * 53) % 300;
      TKIRVAAppt* A = Server->dbNewAppt(Sched->SchedName() + "-" + std::to_string(I));
      A->SetStartEnd(kDay, Start / 1440.0, kDay, std::min(Start + Length, 1439) / 1440.0);
      A->AddSchedule(Sched->SchedName());
    }
  };

  auto Form = std::make_unique<TCustomControl>();
  Form->SetBounds(0, 0, 800, 600);
  auto Days = std::make_unique<TKIRVADays>();
  Days->SetParent(Form.get());
  Days->SetBounds(0, 0, Extent(In), Extent(In));
  Days->SetAutoSizeCols(In.Bool());
  Days->SetGranularity(In.Byte() % 61);
  Days->SetServer(Server.get());
  const int Cols = In.Byte() % 9;
  for (int I = 0; I < Cols; ++I) {
    TKIRVADaysCol* Col = Days->Cols()->Add();
    Col->SetSchedule("R" + std::to_string(In.Byte() % 4), kDay);
  }

  for (int Round = 0; Round < 3 && !In.Empty(); ++Round) {
    switch (In.Byte() % 4) {
      case 0: Days->SetGrouping(grNone); break;
      case 1: Days->SetGrouping(grResource); break;
      case 2: Days->SetGrouping(grDate); break;
      case 3:
        Days->SetGrouping(grCustom);
        for (int I = 0; I < Cols; ++I)
          Days->Cols()->Items(I)->SetGroupTitle("G" + std::to_string(In.Byte() % 3));
        break;
    }
    Days->SetRowHdrWidth(Extent(In));
    Days->SetColHdrHeight(Extent(In));
    Days->SetGroupHdrHeight(Extent(In));
    Days->SetMinRowHeight(Extent(In));
    Days->SetRowHeight(Extent(In));
    Days->SetApptBuffer(In.Bool() ? Extent(In) : In.Byte() % 8);
    if (In.Bool()) Days->SetGranularity(In.Byte() % 61);
    for (int I = 0; I < Cols; ++I)
      if (In.Bool()) Days->Cols()->Items(I)->SetWidth(In.Bool() ? In.Coord() : Extent(In));
    Try([&] { Days->SetTopRow(In.Bool() ? In.Coord() : In.Byte() * 6); });
    Try([&] { Days->SetLeftCol(In.Bool() ? In.Coord() : In.Byte() % 10 - 1); });
    CheckAll(*Days, In);
    // The window resized under the stored values.
    if (In.Bool()) {
      Days->SetBounds(0, 0, Extent(In), Extent(In));
      CheckAll(*Days, In);
    }
  }
  Days.reset();
  Form.reset();
  Server.reset();
  return 0;
}
