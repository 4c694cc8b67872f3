// TSparseMatrix against the classic list-walking layout (one node per row and per cell,
// every access walking from the first row). Each benchmark runs the same work on both in
// the same iteration and times them separately: the reported time is the matrix's, and the
// counter ListPerMatrix says how many times longer the list took.
//
// The shapes are the appointment map's: 1,440 rows (a day at one-minute granularity) with
// a few cells per row, or with hundreds (a day crowded with overlapping appointments, one
// lane per appointment).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "KRVADays/SprsMtrx/SprsMtrx.h"

namespace {

using kirva::TSMValue;
using kirva::TSparseMatrix;

// Rows in ascending order, each with its cells in ascending order; the row node doubles as
// the predecessor of its first cell, so inserting and unlinking always rewrite the Next
// word of the node before.
class TListMatrix {
public:
  TListMatrix() = default;
  TListMatrix(const TListMatrix&) = delete;
  TListMatrix& operator=(const TListMatrix&) = delete;
  ~TListMatrix() { Clear(); }

  TSMValue Get(int Row, int Col) const {
    TNode* Prev;
    TNode* Cur;
    bool RowFound, CellFound;
    Find(Row, Col, Prev, Cur, RowFound, CellFound);
    return CellFound ? Cur->Value : FNull;
  }

  void Put(int Row, int Col, TSMValue Value) {
    TNode* Prev;
    TNode* Cur;
    bool RowFound, CellFound;
    Find(Row, Col, Prev, Cur, RowFound, CellFound);
    if (CellFound) {
      if (Value == FNull) {
        Prev->Next = Cur->Next;
        delete Cur;
      } else {
        Cur->Value = Value;
      }
      return;
    }
    if (Value == FNull) return;
    if (!RowFound) {
      TNode* NewRow = new TNode{Row, Prev->NextRow, nullptr, 0};
      Prev->NextRow = NewRow;
      Prev = NewRow;
    }
    Prev->Next = new TNode{Col, nullptr, Prev->Next, Value};
  }

  void Clear() {
    TNode* R = FSentinel.NextRow;
    while (R) {
      TNode* C = R->Next;
      while (C) {
        TNode* N = C->Next;
        delete C;
        C = N;
      }
      TNode* N = R->NextRow;
      delete R;
      R = N;
    }
    FSentinel.NextRow = nullptr;
  }

private:
  struct TNode {
    int Index;
    TNode* NextRow;   // row nodes only
    TNode* Next;      // first cell of a row node, next cell of a cell node
    TSMValue Value;   // cell nodes only
  };

  void Find(int Row, int Col, TNode*& Prev, TNode*& Cur, bool& RowFound,
            bool& CellFound) const {
    Prev = const_cast<TNode*>(&FSentinel);
    Cur = FSentinel.NextRow;
    RowFound = CellFound = false;
    while (Cur && Cur->Index < Row) {
      Prev = Cur;
      Cur = Cur->NextRow;
    }
    if (!Cur || Cur->Index != Row) return;
    RowFound = true;
    Prev = Cur;
    Cur = Cur->Next;
    while (Cur && Cur->Index < Col) {
      Prev = Cur;
      Cur = Cur->Next;
    }
    CellFound = Cur && Cur->Index == Col;
  }

  TNode FSentinel{0, nullptr, nullptr, 0};
  TSMValue FNull = 0;
};

constexpr int kRows = 1440;

using TClock = std::chrono::steady_clock;

// Runs Work(Matrix) and Work(List) once per iteration; reports the matrix's time and the
// ratio of the totals.
template <typename TWork>
void Compare(benchmark::State& State, TSparseMatrix& Matrix, TListMatrix& List, TWork Work,
             std::int64_t ItemsPerRun) {
  double MatrixSec = 0, ListSec = 0;
  for (auto _ : State) {
    auto T0 = TClock::now();
    Work(Matrix);
    auto T1 = TClock::now();
    Work(List);
    auto T2 = TClock::now();
    const double M = std::chrono::duration<double>(T1 - T0).count();
    MatrixSec += M;
    ListSec += std::chrono::duration<double>(T2 - T1).count();
    State.SetIterationTime(M);
  }
  State.SetItemsProcessed(State.iterations() * ItemsPerRun);
  State.counters["ListPerMatrix"] = MatrixSec > 0 ? ListSec / MatrixSec : 0;
}

template <typename M>
void Fill(M& Matrix, int Lanes) {
  for (int R = 0; R < kRows; ++R) {
    Matrix.Put(R, -1, Lanes);
    Matrix.Put(R, 0, Lanes);
    for (int L = 1; L <= Lanes; ++L) Matrix.Put(R, L, (R << 10) + L);
  }
}

struct TProbe {
  int Row, Col;
};

std::vector<TProbe> Probes(int Lanes, std::size_t Count) {
  std::mt19937 Gen(42);
  std::uniform_int_distribution<int> Row(0, kRows - 1), Col(-1, Lanes + 1);
  std::vector<TProbe> P(Count);
  for (auto& X : P) X = {Row(Gen), Col(Gen)};
  return P;
}

// Random reads all over a filled matrix.
void BM_Get(benchmark::State& State) {
  const int Lanes = static_cast<int>(State.range(0));
  TSparseMatrix Matrix;
  TListMatrix List;
  Fill(Matrix, Lanes);
  Fill(List, Lanes);
  const auto P = Probes(Lanes, 512);
  Compare(State, Matrix, List, [&](auto& X) {
    TSMValue Sum = 0;
    for (const TProbe& Q : P) Sum += X.Get(Q.Row, Q.Col);
    benchmark::DoNotOptimize(Sum);
  }, static_cast<std::int64_t>(P.size()));
}

// Random writes inside populated rows: every probed cell is removed and then stored again,
// so the filled shape stays the same from run to run.
void BM_Put(benchmark::State& State) {
  const int Lanes = static_cast<int>(State.range(0));
  TSparseMatrix Matrix;
  TListMatrix List;
  Fill(Matrix, Lanes);
  Fill(List, Lanes);
  const auto P = Probes(Lanes, 256);
  Compare(State, Matrix, List, [&](auto& X) {
    for (const TProbe& Q : P) X.Put(Q.Row, Q.Col, 0);
    for (const TProbe& Q : P) X.Put(Q.Row, Q.Col, Q.Row + Q.Col + 1);
    benchmark::ClobberMemory();
  }, static_cast<std::int64_t>(2 * P.size()));
}

// What a refresh of the appointment map does: clear, then place each appointment first-fit
// over its span (read the rows' cells for the lowest free lane, then write the lane and the
// row's count), in the order the schedule lists them, which need not be by start time.
struct TSpan {
  int First, Last;
};

std::vector<TSpan> Spans(int Count, int MaxLength) {
  std::mt19937 Gen(7);
  std::uniform_int_distribution<int> Start(0, kRows - 1), Length(15, MaxLength);
  std::vector<TSpan> S(static_cast<std::size_t>(Count));
  for (auto& X : S) {
    X.First = Start(Gen);
    X.Last = std::min(kRows - 1, X.First + Length(Gen) - 1);
  }
  return S;
}

template <typename M>
void Place(M& Matrix, const std::vector<TSpan>& S) {
  Matrix.Clear();
  TSMValue Id = 1;
  for (const TSpan& X : S) {
    int Lane = 1;
    for (int R = X.First; R <= X.Last; ++R) {
      int Free = 1;
      while (Matrix.Get(R, Free) != 0) ++Free;
      Lane = std::max(Lane, Free);
    }
    for (int R = X.First; R <= X.Last; ++R) {
      Matrix.Put(R, Lane, Id);
      Matrix.Put(R, -1, Matrix.Get(R, -1) + 1);
    }
    ++Id;
  }
}

void BM_Rebuild(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  const int MaxLength = static_cast<int>(State.range(1));
  TSparseMatrix Matrix;
  TListMatrix List;
  const auto S = Spans(Count, MaxLength);
  Compare(State, Matrix, List, [&](auto& X) {
    Place(X, S);
    benchmark::ClobberMemory();
  }, Count);
}

BENCHMARK(BM_Get)->Arg(4)->Arg(300)->UseManualTime();
BENCHMARK(BM_Put)->Arg(4)->Arg(300)->UseManualTime();
// A normal day (20 appointments of up to two hours) and a crowded one (300 appointments of
// up to eight hours, so that rows carry a hundred lanes and more).
BENCHMARK(BM_Rebuild)->Args({20, 120})->Args({300, 480})->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
