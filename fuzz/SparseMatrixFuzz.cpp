// The sparse matrix driven by any sequence of puts, reads, null values, packs, clears and
// copies, checked step by step against a map of the stored cells and a set of the rows that
// exist (a row emptied by removals stays until Pack or Clear).
#include <map>
#include <set>

#include "KRVADays/SprsMtrx/SprsMtrx.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

// Reference state for the comparison. Cells never holds a value equal to Null: writing Null erases
// the cell, and Null changes only while Rows, and with it Cells, is empty. The map orders its keys
// by row, then column, which is the order Dump expects from the matrix.
struct TModel {
  std::map<std::pair<int, int>, TSMValue> Cells;
  std::set<int> Rows;
  TSMValue Null = 0;

  std::vector<std::string> Dump() const {
    std::vector<std::string> Out;
    for (const auto& [At, V] : Cells)
      Out.push_back("(" + std::to_string(At.first) + ", " + std::to_string(At.second) + ") " + std::to_string(V));
    return Out;
  }
};

// A first byte not divisible by 4 gives an index from -8 to 7 (second byte 200: 200 % 16 - 8 = 0),
// so operations often meet on the same cell. Otherwise Coord picks it.
int Index(TFuzzInput& In) { return In.Byte() % 4 ? static_cast<int>(In.Byte() % 16) - 8 : In.Coord(); }
TSMValue Value(TFuzzInput& In) { return In.Byte() % 4 ? static_cast<TSMValue>(In.Byte() % 4) : In.Take<TSMValue>(); }

void Check(const TSparseMatrix& S, const TModel& M) {
  TStringList L;
  S.Dump(L);
  const auto Want = M.Dump();
  FUZZ_CHECK(L.Count() == static_cast<int>(Want.size()));
  for (int I = 0; I < L.Count(); ++I) FUZZ_CHECK(L.Strings(I) == Want[static_cast<std::size_t>(I)]);
  FUZZ_CHECK(S.NullValue() == M.Null);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  TSparseMatrix S, Copy;
  TModel M;
  for (int Op = 0; Op < 256 && !In.Empty(); ++Op) {
    switch (In.Byte() % 7) {
      case 0:
      case 1: {
        const int R = Index(In), C = Index(In);
        const TSMValue V = Value(In);
        S.Put(R, C, V);
        // Writing the null value removes the cell but leaves its row in Rows.
        if (V == M.Null) {
          M.Cells.erase({R, C});
        } else {
          M.Cells[{R, C}] = V;
          M.Rows.insert(R);
        }
        break;
      }
      case 2: {
        const int R = Index(In), C = Index(In);
        const auto It = M.Cells.find({R, C});
        FUZZ_CHECK(S.Get(R, C) == (It == M.Cells.end() ? M.Null : It->second));
        break;
      }
      case 3: {
        const TSMValue V = Value(In);
        bool Raised = false;
        try {
          S.SetNullValue(V);
        } catch (const ESparseMatrixError& E) {
          Raised = true;
          FUZZ_CHECK(std::string(E.what()) == "Matrix must be empty before setting null value");
        }
        // Rows decides, not Cells: after Put(1, 1, 5) and Put(1, 1, 0) no cell is left, yet the
        // change must raise until Pack or Clear.
        FUZZ_CHECK(Raised == !M.Rows.empty());
        if (!Raised) M.Null = V;
        break;
      }
      case 4: {
        S.Pack();
        std::set<int> Used;
        for (const auto& [At, V] : M.Cells) Used.insert(At.first);
        M.Rows = Used;
        break;
      }
      case 5:
        S.Clear();
        M.Cells.clear();
        M.Rows.clear();
        break;
      case 6: {
        // Copy lives through the whole run, so old contents must give way to the new ones.
        S.CopyTo(Copy);
        Check(Copy, M);
        S.CopyTo(S);  // onto itself: unchanged
        break;
      }
    }
    Check(S, M);
  }
  return 0;
}
