#include "KRVADays/ApptMap.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_set>

#include "Framework/SysUtils.h"
#include "KRVADays/DaysCols.h"
#include "KRVADays/SprsMtrx/SprsMtrx.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"

namespace kirva {

TApptMap::TApptMap(TKIRVADaysCol* Col) : FCol(Col) {}

TApptMap::~TApptMap() = default;

namespace {
std::uint64_t GenerationOf(const TKIRVADaysCol* Col) {
  const TKIRVADaysCols* Cols = Col ? Col->ColCollection() : nullptr;
  return Cols ? Cols->MapGeneration() : 0;
}
}  // namespace

bool TApptMap::Stale() const { return FGeneration != GenerationOf(FCol); }

void TApptMap::Clear() {
  FRows.clear();
  FPlacements.clear();
  FIndex.clear();
  FExact = false;
  FGeneration = GenerationOf(FCol);
}

void TApptMap::Refresh() {
  Clear();
  TKIRVASched* Sched = FCol->Schedule();
  if (!Sched) return;
  TScopedValue<bool> Building(FBuilding, true);
  const TKIRVADaysCols* Cols = FCol->ColCollection();
  const int RowCount = Cols && Cols->Owner() ? Cols->Owner()->ColsRowCount() : 0;
  FRows.resize(static_cast<std::size_t>(RowCount));

  const bool Exact = Cols && Cols->Owner() && Cols->Owner()->ColsExactTimes();
  FExact = Exact;
  const TDateTime Day = Trunc(FCol->SchedDate());
  const auto Seconds = [](TDateTime Time) {
    return static_cast<int>(std::llround((Time - std::floor(Time)) * 86400.0)) % 86400;
  };
  std::vector<TSpan> Spans;
  Spans.reserve(static_cast<std::size_t>(Sched->ApptCount()));
  for (int I = 0; I < Sched->ApptCount(); ++I) {
    TKIRVAAppt* Appt = Sched->GetAppt(I);
    int S = 0, E = -1;
    FCol->CalcStartEndRows(Appt, S, E);
    int S0 = 0, E0 = 86400;
    if (Exact) {
      if (Trunc(Appt->StartDate()) == Day) S0 = Seconds(Appt->StartTime());
      // An end at midnight is the end of its end date.
      if (Trunc(Appt->EndDate()) == Day && Seconds(Appt->EndTime()) != 0)
        E0 = Seconds(Appt->EndTime());
    }
    Spans.push_back({Appt, S, E, S0, E0});
  }
  if (Exact) {
    PlaceExact(Spans);
    return;
  }
  // Earliest start first, the schedule's order among equal starts: then the lane chosen
  // for an appointment is free on every row of its span, and no placement overwrites an
  // earlier one.
  std::stable_sort(Spans.begin(), Spans.end(),
                   [](const TSpan& A, const TSpan& B) { return A.StartRow < B.StartRow; });
  FPlacements.reserve(Spans.size());
  for (const TSpan& S : Spans) Add(S.Appt, S.StartRow, S.EndRow);
  UpdateMapGroups();
  for (TPlacement& P : FPlacements) {
    const TRow& Row = FRows[static_cast<std::size_t>(P.StartRow)];
    P.LaneCount = Row.LaneCount;
    P.Group = Row.Group;
    P.StartSec = P.StartRow * 60 * (RowCount > 0 ? 1440 / RowCount : 1);
    P.EndSec = (P.EndRow + 1) * 60 * (RowCount > 0 ? 1440 / RowCount : 1);
  }
}

void TApptMap::PlaceExact(const std::vector<TSpan>& Given) {
  std::vector<TSpan> Spans;
  Spans.reserve(Given.size());
  const int RowCount = static_cast<int>(FRows.size());
  for (TSpan S : Given) {
    S.StartRow = std::max(S.StartRow, 0);
    S.EndRow = std::min(S.EndRow, RowCount - 1);
    // Shorter than a second on a row boundary: no row, no lane, as by rows.
    if (S.EndRow < S.StartRow || FIndex.count(S.Appt)) continue;
    // A moment still takes a second, so that it holds its lane against its neighbours.
    S.EndSec = std::max(S.EndSec, S.StartSec + 1);
    FIndex.emplace(S.Appt, -1);
    Spans.push_back(S);
  }
  FIndex.clear();
  std::stable_sort(Spans.begin(), Spans.end(),
                   [](const TSpan& A, const TSpan& B) { return A.StartSec < B.StartSec; });
  FPlacements.reserve(Spans.size());
  // First fit by start time on intervals needs no more lanes than the most appointments
  // running at one moment of the group.
  std::vector<int> LaneEnds;  // the end of each lane's last appointment, in this group
  std::vector<int> LaneLast;  // each lane's last placement, over all groups
  int GroupEnd = -1, Group = -1;
  std::size_t GroupFirst = 0;
  const auto CloseGroup = [&] {
    for (std::size_t I = GroupFirst; I < FPlacements.size(); ++I)
      FPlacements[I].LaneCount = static_cast<int>(LaneEnds.size());
  };
  for (const TSpan& S : Spans) {
    if (S.StartSec >= GroupEnd) {
      CloseGroup();
      LaneEnds.clear();
      GroupFirst = FPlacements.size();
      ++Group;
    }
    std::size_t L = 0;
    while (L < LaneEnds.size() && LaneEnds[L] > S.StartSec) ++L;
    if (L == LaneEnds.size()) LaneEnds.push_back(0);
    LaneEnds[L] = S.EndSec;
    GroupEnd = std::max(GroupEnd, S.EndSec);
    if (LaneLast.size() <= L) LaneLast.resize(L + 1, -1);
    const int Index = static_cast<int>(FPlacements.size());
    TPlacement P;
    P.Appt = S.Appt;
    P.StartRow = S.StartRow;
    P.EndRow = S.EndRow;
    P.Lane = static_cast<int>(L) + 1;
    P.Group = Group;
    P.StartSec = S.StartSec;
    P.EndSec = S.EndSec;
    P.PrevInLane = LaneLast[L];
    LaneLast[L] = Index;
    FPlacements.push_back(P);
    FIndex.emplace(S.Appt, Index);
    for (int R = S.StartRow; R <= S.EndRow; ++R) {
      TRow& Row = FRows[static_cast<std::size_t>(R)];
      if (Row.Lanes.size() <= L) Row.Lanes.resize(L + 1, 0);
      Row.Lanes[L] = Index + 1;
      ++Row.Count;
    }
  }
  CloseGroup();
  // A row's lane count is the widest group it touches: every lane of the row is then
  // within it, for the questions asked by row.
  for (const TPlacement& P : FPlacements)
    for (int R = P.StartRow; R <= P.EndRow; ++R) {
      TRow& Row = FRows[static_cast<std::size_t>(R)];
      Row.LaneCount = std::max(Row.LaneCount, P.LaneCount);
      if (Row.Group < 0) Row.Group = P.Group;
    }
}

void TApptMap::Add(TKIRVAAppt* Appt, int StartRow, int EndRow) {
  const int RowCount = static_cast<int>(FRows.size());
  StartRow = std::max(StartRow, 0);
  EndRow = std::min(EndRow, RowCount - 1);
  // Shorter than a second on a row boundary: no row, no lane.
  if (EndRow < StartRow) return;
  if (FIndex.count(Appt)) return;  // listed twice in the schedule: placed once

  // The lowest free lane of each row only ever moves up while the map is built, so each
  // row's search resumes where it stopped.
  int Lane = 1;
  for (int R = StartRow; R <= EndRow; ++R) {
    TRow& Row = FRows[static_cast<std::size_t>(R)];
    int F = Row.FirstFree;
    while (F <= static_cast<int>(Row.Lanes.size()) && Row.Lanes[static_cast<std::size_t>(F - 1)] != 0)
      ++F;
    Row.FirstFree = F;
    Lane = std::max(Lane, F);
  }
  const int Index = static_cast<int>(FPlacements.size());
  FPlacements.push_back({Appt, StartRow, EndRow, Lane});
  FIndex.emplace(Appt, Index);
  for (int R = StartRow; R <= EndRow; ++R) {
    TRow& Row = FRows[static_cast<std::size_t>(R)];
    if (static_cast<int>(Row.Lanes.size()) < Lane) Row.Lanes.resize(static_cast<std::size_t>(Lane), 0);
    Row.Lanes[static_cast<std::size_t>(Lane - 1)] = Index + 1;
    ++Row.Count;
  }
}

void TApptMap::UpdateMapGroups() {
  const int N = static_cast<int>(FRows.size());
  int GroupStart = 0;
  int R = 0;
  // Every lane of a row is looked at, however many there are: a group ends only on a row
  // none of whose appointments reaches further down.
  while (R <= N - 1) {
    const TRow& Row = FRows[static_cast<std::size_t>(R)];
    if (Row.Count <= 0) {
      ++R;
      continue;
    }
    int GroupEnd = R;
    for (int Slot : Row.Lanes)
      if (Slot != 0) GroupEnd = std::max(GroupEnd, FPlacements[static_cast<std::size_t>(Slot - 1)].EndRow);
    if (GroupEnd != R) {
      R = GroupEnd;
      continue;
    }
    ProcessMapGroup(GroupStart, R);
    ++R;
    GroupStart = R;
  }
}

void TApptMap::ProcessMapGroup(int FromRow, int ToRow) {
  int M = 0;
  for (int R = FromRow; R <= ToRow; ++R) M = std::max(M, FRows[static_cast<std::size_t>(R)].Count);
  const int Group = FromRow > 0 ? FRows[static_cast<std::size_t>(FromRow - 1)].Group + 1 : 0;
  for (int R = FromRow; R <= ToRow; ++R) {
    FRows[static_cast<std::size_t>(R)].LaneCount = M;
    FRows[static_cast<std::size_t>(R)].Group = Group;
  }
}

const TApptPlacement* TApptMap::PlacementOf(const TKIRVAAppt* Appt) const {
  Current();
  const auto It = FIndex.find(Appt);
  return It == FIndex.end() ? nullptr : &FPlacements[static_cast<std::size_t>(It->second)];
}

int TApptMap::ColCount(int Row) const {
  Current();
  if (Row < 0 || Row >= static_cast<int>(FRows.size())) return 0;
  return FRows[static_cast<std::size_t>(Row)].LaneCount;
}

int TApptMap::ApptCountOnRow(int Row) const {
  Current();
  if (Row < 0 || Row >= static_cast<int>(FRows.size())) return 0;
  return FRows[static_cast<std::size_t>(Row)].Count;
}

const TApptMap::TPlacement* TApptMap::PlacementAt(int Row, int Lane) const {
  if (Row < 0 || Lane <= 0 || Row >= static_cast<int>(FRows.size())) return nullptr;
  const TRow& R = FRows[static_cast<std::size_t>(Row)];
  if (Lane > static_cast<int>(R.Lanes.size())) return nullptr;
  const int Slot = R.Lanes[static_cast<std::size_t>(Lane - 1)];
  return Slot ? &FPlacements[static_cast<std::size_t>(Slot - 1)] : nullptr;
}

TKIRVAAppt* TApptMap::GetLocation(int Row, int MapCol) const {
  Current();
  const TPlacement* P = PlacementAt(Row, MapCol);
  return P ? P->Appt : nullptr;
}

int TApptMap::LocateMapCol(const TKIRVAAppt* Appt, int Row) const {
  // An appointment keeps its lane over its whole span, so the lane is known at once; it
  // counts only within the row's lanes, as a search of lanes 1..ColCount(Row) would.
  Current();
  const auto It = FIndex.find(Appt);
  if (It == FIndex.end()) return -2;
  const TPlacement& P = FPlacements[static_cast<std::size_t>(It->second)];
  if (Row < P.StartRow || Row > P.EndRow || P.Lane > ColCount(Row)) return -2;
  return P.Lane;
}

std::vector<TKIRVAAppt*> TApptMap::ApptsOnRows(int FromRow, int ToRow) const {
  Current();
  std::vector<TKIRVAAppt*> List;
  FromRow = std::max(FromRow, 0);
  ToRow = std::min(ToRow, static_cast<int>(FRows.size()) - 1);
  std::vector<bool> Seen(FPlacements.size(), false);
  for (int R = FromRow; R <= ToRow; ++R) {
    const TRow& Row = FRows[static_cast<std::size_t>(R)];
    const int Lanes = std::min(Row.LaneCount, static_cast<int>(Row.Lanes.size()));
    for (int L = 0; L < Lanes; ++L) {
      const int Slot = Row.Lanes[static_cast<std::size_t>(L)];
      if (Slot == 0 || Seen[static_cast<std::size_t>(Slot - 1)]) continue;
      // By exact times a lane may hold several appointments on one row: the cell keeps the
      // latest, the ones before it on the row are found through it, earliest first.
      std::size_t Mark = List.size();
      for (int P = Slot - 1; P >= 0; P = FPlacements[static_cast<std::size_t>(P)].PrevInLane) {
        const TPlacement& Pl = FPlacements[static_cast<std::size_t>(P)];
        if (Pl.EndRow < R || Seen[static_cast<std::size_t>(P)]) break;
        Seen[static_cast<std::size_t>(P)] = true;
        List.push_back(Pl.Appt);
      }
      std::reverse(List.begin() + static_cast<std::ptrdiff_t>(Mark), List.end());
    }
  }
  return List;
}

void TApptMap::GetAppts(int FromRow, int ToRow, TStrings& List) const {
  List.Clear();
  for (TKIRVAAppt* Appt : ApptsOnRows(FromRow, ToRow)) List.AddObject(Appt->ID(), Appt);
}

void TApptMap::CopyToMatrix(TSparseMatrix& Matrix) const {
  Current();
  Matrix.Clear();
  for (int R = 0; R < static_cast<int>(FRows.size()); ++R) {
    const TRow& Row = FRows[static_cast<std::size_t>(R)];
    if (Row.Count) Matrix.Put(R, -1, Row.Count);
    if (Row.LaneCount) Matrix.Put(R, 0, Row.LaneCount);
    for (int L = 1; L <= static_cast<int>(Row.Lanes.size()); ++L)
      if (const TPlacement* P = PlacementAt(R, L))
        Matrix.Put(R, L, reinterpret_cast<TSMValue>(P->Appt));
  }
}

void TApptMap::Dump(const std::string& FileName) const {
  TSparseMatrix Matrix;
  CopyToMatrix(Matrix);
  TStringList Lines;
  Matrix.Dump(Lines);
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  for (int I = 0; I < Lines.Count(); ++I) Out << Lines.Strings(I) << "\r\n";
}

}  // namespace kirva
