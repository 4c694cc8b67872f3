// The appointment map of a day-view column, built from one schedule of made-up appointments
// (on the column's day or running over it from earlier or to later days, sub-second ends,
// equal starts, heavy overlap) at any granularity, then rebuilt after granularity changes,
// moves, removals, deletions and additions. After every step the map is checked against a
// model: the rows each appointment covers by the row rules, first-fit lanes in order of
// start row (the schedule's order among equal starts), groups as the runs of rows tied
// together by shared rows, and the column's list and navigation in the order of the first
// row met, then lane.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVADays/KRVADays.h"
#include "KRVADays/SprsMtrx/SprsMtrx.h"
#include "KRVAServer/KRVAServer.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

constexpr std::int64_t kDayMs = 86400000;
const TDateTime kDay = EncodeDate(2000, 1, 3);
const char* const kName = "Room";

// One made-up appointment: whole days relative to the column's, times of day in ms.
struct TSpec {
  int StartDay;
  std::int64_t StartMs;
  int EndDay;
  std::int64_t EndMs;
  bool Other;  // of another resource: never in the column
};

std::int64_t TimeOfDay(TFuzzInput& In, std::int64_t Previous) {
  switch (In.Byte() % 6) {
    case 0: return In.Take<std::uint32_t>() % kDayMs;
    case 1: return Previous;  // equal starts
    case 2: return (In.Byte() % 96) * 15 * 60000 + In.Byte() % 1000;  // just past a row start
    case 3: return ((In.Byte() % 96) * 15 * 60000 + kDayMs - In.Byte() % 1000) % kDayMs;
    default: return (In.Byte() % 96) * 15 * 60000;
  }
}

TSpec MakeSpec(TFuzzInput& In, std::int64_t PreviousStart) {
  TSpec S{};
  const std::uint8_t Days = In.Byte();
  S.StartDay = Days % 4 == 0 ? -static_cast<int>(Days % 3) : 0;
  S.EndDay = (Days / 4) % 4 == 0 ? S.StartDay + 1 + (Days / 16) % 2 : S.StartDay;
  if ((Days / 32) % 8 == 0) S.StartDay = S.EndDay = 1;  // another day: not in the column
  S.Other = Days >= 0xF8;
  S.StartMs = TimeOfDay(In, PreviousStart);
  switch (In.Byte() % 5) {
    case 0: S.EndMs = S.StartMs + 1 + In.Byte() % 999; break;  // shorter than a second
    case 1: S.EndMs = TimeOfDay(In, S.StartMs); break;          // anything: maybe refused
    default: S.EndMs = S.StartMs + (1 + In.Byte() % 24) * 15 * 60000; break;
  }
  S.EndMs %= kDayMs;
  return S;
}

// False when the appointment refuses the times (as it must for an end before the start).
bool Place(TKIRVAAppt* A, const TSpec& S) {
  try {
    A->SetStartEnd(kDay + S.StartDay, S.StartMs / double(kDayMs), kDay + S.EndDay,
                   S.EndMs / double(kDayMs));
    return true;
  } catch (const EKIRVAServerError&) {
    return false;
  }
}

std::int64_t Ms(TDateTime T) { return std::llround(T * double(kDayMs)); }

struct TModel {
  struct TEntry {
    TKIRVAAppt* Appt;
    int Start, End, Lane;  // Lane 0: not placed
  };
  int Rows = 0;
  std::vector<TEntry> Entries;
  std::vector<std::vector<TKIRVAAppt*>> Cells;  // [row][lane - 1]
  std::vector<int> Count, LaneCount;
};

// The rows of an appointment in the column, from its own times by the row rules: seconds
// ignored, the end read one second early (by its magnitude just below midnight), the day's
// first or last row for a day the appointment does not start or end on.
void RowsOf(const TKIRVAAppt* A, int G, int Rows, int& Start, int& End) {
  const TDateTime Day = Trunc(kDay);
  Start = Trunc(A->StartDate()) == Day ? static_cast<int>(Ms(A->StartTime()) / 60000) / G : 0;
  if (Trunc(A->EndDate()) == Day) {
    std::int64_t E = Ms(A->EndTime()) - 1000;
    if (E < 0) E = -E;
    End = static_cast<int>((E % kDayMs) / 60000) / G;
  } else {
    End = Rows - 1;
  }
}

TModel BuildModel(const TKIRVASched* Sched, int G) {
  TModel M;
  M.Rows = 24 * (60 / G);
  M.Cells.resize(static_cast<std::size_t>(M.Rows));
  M.Count.assign(static_cast<std::size_t>(M.Rows), 0);
  M.LaneCount.assign(static_cast<std::size_t>(M.Rows), 0);
  if (!Sched) return M;
  for (int I = 0; I < Sched->ApptCount(); ++I) {
    TModel::TEntry E{Sched->GetAppt(I), 0, 0, 0};
    RowsOf(E.Appt, G, M.Rows, E.Start, E.End);
    M.Entries.push_back(E);
  }
  std::vector<std::size_t> Order(M.Entries.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
    return M.Entries[A].Start < M.Entries[B].Start;
  });
  for (std::size_t I : Order) {
    TModel::TEntry& E = M.Entries[I];
    if (E.End < E.Start) continue;
    int Lane = 1;
    for (int R = E.Start; R <= E.End; ++R) {
      const auto& Row = M.Cells[static_cast<std::size_t>(R)];
      int F = 1;
      while (F <= static_cast<int>(Row.size()) && Row[static_cast<std::size_t>(F - 1)]) ++F;
      Lane = std::max(Lane, F);
    }
    E.Lane = Lane;
    for (int R = E.Start; R <= E.End; ++R) {
      auto& Row = M.Cells[static_cast<std::size_t>(R)];
      if (static_cast<int>(Row.size()) < Lane) Row.resize(static_cast<std::size_t>(Lane), nullptr);
      FUZZ_CHECK(Row[static_cast<std::size_t>(Lane - 1)] == nullptr);
      Row[static_cast<std::size_t>(Lane - 1)] = E.Appt;
      ++M.Count[static_cast<std::size_t>(R)];
    }
  }
  // Groups: runs of rows tied together by appointments sharing rows; the free rows before a
  // group belong to it, the rows after the last group to none.
  std::vector<std::pair<int, int>> Spans;
  for (const auto& E : M.Entries)
    if (E.Lane) Spans.emplace_back(E.Start, E.End);
  std::sort(Spans.begin(), Spans.end());
  int GroupStart = 0;
  for (std::size_t I = 0; I < Spans.size();) {
    int End = Spans[I].second;
    std::size_t J = I + 1;
    while (J < Spans.size() && Spans[J].first <= End) End = std::max(End, Spans[J++].second);
    int Most = 0, HighestLane = 0;
    for (int R = GroupStart; R <= End; ++R) {
      Most = std::max(Most, M.Count[static_cast<std::size_t>(R)]);
      HighestLane = std::max(HighestLane, static_cast<int>(M.Cells[static_cast<std::size_t>(R)].size()));
    }
    // First fit in start order never needs more lanes than appointments meet on one row.
    FUZZ_CHECK(HighestLane == Most);
    for (int R = GroupStart; R <= End; ++R) M.LaneCount[static_cast<std::size_t>(R)] = Most;
    GroupStart = End + 1;
    I = J;
  }
  return M;
}

// The distinct appointments on rows From..To, by the first row met, then by lane.
std::vector<TKIRVAAppt*> ListOf(const TModel& M, int From, int To) {
  std::vector<std::pair<std::pair<int, int>, TKIRVAAppt*>> Met;
  for (const auto& E : M.Entries)
    if (E.Lane && E.End >= From && E.Start <= To && From <= To)
      Met.push_back({{std::max(E.Start, From), E.Lane}, E.Appt});
  std::sort(Met.begin(), Met.end(),
            [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<TKIRVAAppt*> L;
  for (const auto& P : Met) L.push_back(P.second);
  return L;
}

void Check(TKIRVADaysCol* Col, int G, TFuzzInput& In) {
  const TApptMap* Map = Col->Map();
  const TModel M = BuildModel(Col->Schedule(), G);
  FUZZ_CHECK(Map->RowCount() == (Col->Schedule() ? M.Rows : 0));

  for (int R = 0; R < M.Rows; ++R) {
    const auto& Row = M.Cells[static_cast<std::size_t>(R)];
    FUZZ_CHECK(Map->ApptCountOnRow(R) == M.Count[static_cast<std::size_t>(R)]);
    FUZZ_CHECK(Map->ColCount(R) == M.LaneCount[static_cast<std::size_t>(R)]);
    FUZZ_CHECK(Col->MapColCount(R) == Map->ColCount(R));
    FUZZ_CHECK(Map->GetLocation(R, 0) == nullptr && Map->GetLocation(R, -1) == nullptr);
    // Every cell, one past the highest lane too: each appointment holds exactly its one
    // lane on every row of its span and nothing else.
    for (int L = 1; L <= static_cast<int>(Row.size()) + 1; ++L) {
      TKIRVAAppt* Want = L <= static_cast<int>(Row.size()) ? Row[static_cast<std::size_t>(L - 1)] : nullptr;
      FUZZ_CHECK(Map->GetLocation(R, L) == Want);
      FUZZ_CHECK(Col->MapLocation(L, R) == Want);
    }
  }
  FUZZ_CHECK(Map->ColCount(-1) == 0 && Map->ColCount(M.Rows) == 0);
  FUZZ_CHECK(Map->GetLocation(-1, 1) == nullptr && Map->GetLocation(M.Rows, 1) == nullptr);

  for (const auto& E : M.Entries) {
    FUZZ_CHECK(Map->LocateMapCol(E.Appt, -1) == -2);
    for (int R = std::max(E.Start - 1, 0); R <= std::min(std::max(E.End, E.Start) + 1, M.Rows - 1); ++R) {
      const bool On = E.Lane && R >= E.Start && R <= E.End;
      FUZZ_CHECK(Col->LocateMapCol(E.Appt, R) == (On ? E.Lane : -2));
      if (On) FUZZ_CHECK(E.Lane <= Map->ColCount(R));
    }
  }

  // The column's list over the whole day, and over a fuzzer's range of rows.
  const auto All = ListOf(M, 0, M.Rows - 1);
  TStringList List;
  Map->GetAppts(0, M.Rows - 1, List);
  FUZZ_CHECK(List.Count() == static_cast<int>(All.size()));
  for (int I = 0; I < List.Count(); ++I) {
    FUZZ_CHECK(List.Objects(I) == All[static_cast<std::size_t>(I)]);
    FUZZ_CHECK(List.Strings(I) == All[static_cast<std::size_t>(I)]->ID());
  }
  const int From = static_cast<int>(In.Byte() % (M.Rows + 4)) - 2;
  const int To = From + static_cast<int>(In.Byte() % (M.Rows + 4)) - 1;
  FUZZ_CHECK(Map->ApptsOnRows(From, To) == ListOf(M, std::max(From, 0), std::min(To, M.Rows - 1)));

  // Navigation rests on the same order: forwards and backwards through every appointment.
  FUZZ_CHECK(Col->GetFirstAppt() == (All.empty() ? nullptr : All.front()));
  FUZZ_CHECK(Col->GetLastAppt() == (All.empty() ? nullptr : All.back()));
  const TKIRVAAppt* A = nullptr;
  for (TKIRVAAppt* Want : All) FUZZ_CHECK((A = Col->GetNextAppt(A)) == Want);
  if (A) FUZZ_CHECK(Col->GetNextAppt(A) == nullptr);
  A = nullptr;
  for (auto It = All.rbegin(); It != All.rend(); ++It) FUZZ_CHECK((A = Col->GetPrevAppt(A)) == *It);
  if (A) FUZZ_CHECK(Col->GetPrevAppt(A) == nullptr);

  // The map's cells as the sparse matrix it stands for (a list per row: slow for a day of
  // minutes, so for the coarser granularities).
  if (In.Bool() && M.Rows <= 96) {
    TSparseMatrix Cells;
    Map->CopyToMatrix(Cells);
    for (int R = 0; R < M.Rows; ++R) {
      const auto& Row = M.Cells[static_cast<std::size_t>(R)];
      FUZZ_CHECK(Cells.Get(R, -1) == M.Count[static_cast<std::size_t>(R)]);
      FUZZ_CHECK(Cells.Get(R, 0) == M.LaneCount[static_cast<std::size_t>(R)]);
      for (int L = 1; L <= static_cast<int>(Row.size()) + 1; ++L) {
        const TKIRVAAppt* Want = L <= static_cast<int>(Row.size()) ? Row[static_cast<std::size_t>(L - 1)] : nullptr;
        FUZZ_CHECK(Cells.Get(R, L) == reinterpret_cast<TSMValue>(Want));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  HeadlessClock().Reset();
  HeadlessClock().SetNow(kDay + 0.25);

  auto Server = std::make_unique<TKIRVAServer>();
  std::vector<TSpec> Specs;
  const int Count = In.Byte() % 48;
  std::int64_t Previous = 9 * 3600000;
  for (int I = 0; I < Count; ++I) {
    Specs.push_back(MakeSpec(In, Previous));
    Previous = Specs.back().StartMs;
  }
  Server->OnNeedAppts = [&](TObject*, TKIRVASched* Sched) {
    if (!SameText(Sched->SchedName(), kName)) return;
    for (std::size_t I = 0; I < Specs.size(); ++I) {
      TKIRVAAppt* A = Server->dbNewAppt("A" + std::to_string(I));
      if (Place(A, Specs[I])) A->AddSchedule(Specs[I].Other ? "Other" : kName);
    }
  };

  auto Form = std::make_unique<TCustomControl>();
  Form->SetBounds(0, 0, 800, 600);
  auto Days = std::make_unique<TKIRVADays>();
  Days->SetParent(Form.get());
  Days->SetBounds(0, 0, 600, 500);
  Days->SetGranularity(In.Byte() % 61);
  Days->SetServer(Server.get());
  TKIRVADaysCol* Col = Days->Cols()->Add();
  Col->SetSchedule(kName, kDay);
  FUZZ_CHECK(Col->Connected());
  Check(Col, Days->Granularity(), In);

  for (int Step = 0; Step < 12 && !In.Empty(); ++Step) {
    TKIRVASched* Sched = Col->Schedule();
    const int N = Sched->ApptCount();
    TKIRVAAppt* Target = N ? Sched->GetAppt(In.Byte() % N) : nullptr;
    switch (In.Byte() % 6) {
      case 0:
        Days->SetGranularity(In.Byte() % 61);
        break;
      case 1:  // moved: within the day, onto other days, or refused
        if (Target) Place(Target, MakeSpec(In, Ms(Target->StartTime())));
        break;
      case 2:
        if (Target) Target->RemoveSchedule(kName);
        break;
      case 3:
        delete Target;  // any object may go directly; the views let go of it
        break;
      case 4: {
        TKIRVAAppt* A = Server->dbNewAppt("B" + std::to_string(Step));
        if (Place(A, MakeSpec(In, Target ? Ms(Target->StartTime()) : 0))) A->AddSchedule(kName);
        break;
      }
      case 5:
        Col->RefreshMap();
        break;
    }
    Check(Col, Days->Granularity(), In);
  }
  Days.reset();
  Form.reset();
  Server.reset();
  return 0;
}
