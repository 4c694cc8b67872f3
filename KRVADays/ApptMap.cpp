#include "KRVADays/ApptMap.h"

#include <algorithm>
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

  struct TSpan {
    TKIRVAAppt* Appt;
    int StartRow;
    int EndRow;
  };
  std::vector<TSpan> Spans;
  Spans.reserve(static_cast<std::size_t>(Sched->ApptCount()));
  for (int I = 0; I < Sched->ApptCount(); ++I) {
    TKIRVAAppt* Appt = Sched->GetAppt(I);
    int S = 0, E = -1;
    FCol->CalcStartEndRows(Appt, S, E);
    Spans.push_back({Appt, S, E});
  }
  // Earliest start first, the schedule's order among equal starts: then the lane chosen
  // for an appointment is free on every row of its span, and no placement overwrites an
  // earlier one.
  std::stable_sort(Spans.begin(), Spans.end(),
                   [](const TSpan& A, const TSpan& B) { return A.StartRow < B.StartRow; });
  FPlacements.reserve(Spans.size());
  for (const TSpan& S : Spans) Add(S.Appt, S.StartRow, S.EndRow);
  UpdateMapGroups();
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
  for (int R = FromRow; R <= ToRow; ++R) FRows[static_cast<std::size_t>(R)].LaneCount = M;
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
      Seen[static_cast<std::size_t>(Slot - 1)] = true;
      List.push_back(FPlacements[static_cast<std::size_t>(Slot - 1)].Appt);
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
