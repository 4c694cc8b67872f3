#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KRVADays/SprsMtrx/SprsMtrx.h"

namespace kirva {
namespace {

std::vector<std::string> DumpOf(const TSparseMatrix& M) {
  TStringList List;
  M.Dump(List);
  std::vector<std::string> Lines;
  for (int I = 0; I < List.Count(); ++I) Lines.push_back(List.Strings(I));
  return Lines;
}

// True when SetNullValue is accepted, i.e. the matrix holds no row at all. The null value
// is set back so the probe leaves the matrix as it found it.
bool HoldsNoRow(TSparseMatrix& M) {
  const TSMValue Old = M.NullValue();
  try {
    M.SetNullValue(Old + 1);
  } catch (const ESparseMatrixError&) {
    return false;
  }
  M.SetNullValue(Old);
  return true;
}

TEST(SparseMatrix, NewMatrixReadsZeroEverywhereAndHoldsNoRow) {
  TSparseMatrix M;
  EXPECT_EQ(M.NullValue(), 0);
  for (auto [R, C] : {std::pair{0, 0}, {-1, -1}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}}) {
    EXPECT_EQ(M.Get(R, C), 0);
    EXPECT_EQ(M.GetData(R, C), 0);
  }
  EXPECT_TRUE(DumpOf(M).empty());
  EXPECT_TRUE(HoldsNoRow(M));
}

TEST(SparseMatrix, StoresChangesAndRemovesCells) {
  TSparseMatrix M;
  M.Put(5, 3, 42);
  EXPECT_EQ(M.Get(5, 3), 42);
  EXPECT_EQ(M.Get(5, 2), 0);
  EXPECT_EQ(M.Get(4, 3), 0);
  M.SetData(5, 3, -8);
  EXPECT_EQ(M.GetData(5, 3), -8);
  M.Put(5, 3, 0);
  EXPECT_EQ(M.Get(5, 3), 0);
  EXPECT_TRUE(DumpOf(M).empty());
}

TEST(SparseMatrix, CellsHoldObjectReferences) {
  TSparseMatrix M;
  int Target = 0;
  const auto Ref = reinterpret_cast<TSMValue>(&Target);
  M.Put(0, 1, Ref);
  EXPECT_EQ(reinterpret_cast<int*>(M.Get(0, 1)), &Target);
}

TEST(SparseMatrix, PuttingNullIntoAbsentCellCreatesNoRow) {
  TSparseMatrix M;
  M.Put(3, 1, 0);
  M.Put(-7, 0, 0);
  EXPECT_TRUE(HoldsNoRow(M));

  // Also not in a row that exists already: the row keeps only its real cells.
  M.Put(3, 1, 9);
  M.Put(3, 2, 0);
  EXPECT_EQ(DumpOf(M), std::vector<std::string>{"(3, 1) 9"});
}

TEST(SparseMatrix, SetNullValueFailsWhileAnyRowExistsEvenAnEmptiedOne) {
  TSparseMatrix M;
  M.Put(2, 1, 5);
  M.Put(2, 1, 0);   // the row has no cell left but is still there
  ASSERT_TRUE(DumpOf(M).empty());

  try {
    M.SetNullValue(7);
    FAIL() << "SetNullValue accepted with a row present";
  } catch (const ESparseMatrixError& E) {
    EXPECT_STREQ(E.what(), "Matrix must be empty before setting null value");
    EXPECT_EQ(E.Message(), "Matrix must be empty before setting null value");
  }
  EXPECT_EQ(M.NullValue(), 0);
  EXPECT_EQ(M.Get(2, 1), 0);

  // Both Pack and Clear drop the emptied row.
  TSparseMatrix P;
  P.Put(2, 1, 5);
  P.Put(2, 1, 0);
  P.Pack();
  EXPECT_NO_THROW(P.SetNullValue(7));
  EXPECT_EQ(P.NullValue(), 7);

  M.Clear();
  EXPECT_NO_THROW(M.SetNullValue(7));
  EXPECT_EQ(M.NullValue(), 7);
}

TEST(SparseMatrix, SetNullValueFailsWithStoredCellsAndKeepsThem) {
  TSparseMatrix M;
  M.Put(1, 1, 3);
  EXPECT_THROW(M.SetNullValue(3), ESparseMatrixError);
  EXPECT_EQ(M.NullValue(), 0);
  EXPECT_EQ(DumpOf(M), std::vector<std::string>{"(1, 1) 3"});
}

TEST(SparseMatrix, NonZeroNullValue) {
  TSparseMatrix M;
  M.SetNullValue(7);
  EXPECT_EQ(M.Get(10, 10), 7);
  M.Put(1, 1, 0);   // zero is an ordinary value now
  EXPECT_EQ(M.Get(1, 1), 0);
  EXPECT_EQ(DumpOf(M), std::vector<std::string>{"(1, 1) 0"});
  M.Put(1, 1, 7);   // and storing the null value removes the cell
  EXPECT_EQ(M.Get(1, 1), 7);
  EXPECT_TRUE(DumpOf(M).empty());

  M.Put(4, 4, 1);
  M.Clear();
  EXPECT_EQ(M.NullValue(), 7);
  EXPECT_EQ(M.Get(4, 4), 7);
  EXPECT_TRUE(HoldsNoRow(M));
}

TEST(SparseMatrix, PackDropsOnlyEmptyRows) {
  TSparseMatrix M;
  M.Put(1, 1, 10);
  M.Put(2, 1, 20);
  M.Put(3, 1, 30);
  M.Put(4, 5, 40);
  M.Put(1, 1, 0);
  M.Put(3, 1, 0);
  M.Pack();
  EXPECT_EQ(DumpOf(M), (std::vector<std::string>{"(2, 1) 20", "(4, 5) 40"}));
  EXPECT_FALSE(HoldsNoRow(M));
  M.Put(2, 1, 0);
  M.Put(4, 5, 0);
  M.Pack();
  EXPECT_TRUE(HoldsNoRow(M));
  // A packed-away row comes back when written again.
  M.Put(3, 2, 1);
  EXPECT_EQ(M.Get(3, 2), 1);
}

TEST(SparseMatrix, DumpListsCellsByRowThenColumnInSignedOrder) {
  TSparseMatrix M;
  M.Put(2, 1, 5);
  M.Put(2, -1, 9);
  M.Put(3, -1, 2);
  M.Put(-4, 7, -1);
  M.Put(2, 0, 1);
  M.Put(0, INT_MIN, 6);
  EXPECT_EQ(DumpOf(M), (std::vector<std::string>{
                           "(-4, 7) -1",
                           "(0, -2147483648) 6",
                           "(2, -1) 9",
                           "(2, 0) 1",
                           "(2, 1) 5",
                           "(3, -1) 2",
                       }));
}

TEST(SparseMatrix, DumpReplacesTheListContents) {
  TSparseMatrix M;
  TStringList List;
  List.Add("stale");
  M.Dump(List);
  EXPECT_EQ(List.Count(), 0);
  M.Put(1, 2, 3);
  M.Dump(List);
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.Strings(0), "(1, 2) 3");
}

TEST(SparseMatrix, CopyToReplacesCellsAndNullValueOfTheDestination) {
  TSparseMatrix Src;
  Src.SetNullValue(-1);
  Src.Put(2, 0, 4);
  Src.Put(2, 3, 0);
  Src.Put(9, -1, 8);
  Src.Put(5, 5, 1);
  Src.Put(5, 5, -1);   // leaves an empty row in the source

  TSparseMatrix Dest;
  Dest.Put(2, 3, 77);
  Dest.Put(100, 1, 1);

  Src.CopyTo(Dest);
  EXPECT_EQ(Dest.NullValue(), -1);
  EXPECT_EQ(DumpOf(Dest), DumpOf(Src));
  EXPECT_EQ(Dest.Get(100, 1), -1);
  EXPECT_EQ(Dest.Get(2, 3), 0);
  EXPECT_FALSE(HoldsNoRow(Dest));

  // The copy is independent of its source.
  Src.Put(9, -1, 3);
  Dest.Put(2, 0, 5);
  EXPECT_EQ(Dest.Get(9, -1), 8);
  EXPECT_EQ(Src.Get(2, 0), 4);
}

TEST(SparseMatrix, CopyToCarriesNoEmptiedRows) {
  TSparseMatrix Src;
  Src.Put(1, 1, 1);
  Src.Put(1, 1, 0);
  ASSERT_FALSE(HoldsNoRow(Src));
  TSparseMatrix Dest;
  Src.CopyTo(Dest);
  EXPECT_TRUE(HoldsNoRow(Dest));
}

TEST(SparseMatrix, CopyToItselfKeepsTheCells) {
  TSparseMatrix M;
  M.Put(1, 1, 1);
  M.CopyTo(M);
  EXPECT_EQ(DumpOf(M), std::vector<std::string>{"(1, 1) 1"});
}

// A plain model of the matrix: a map of the stored cells plus the set of rows that exist,
// which only a non-null write adds to and only Pack and Clear take from.
struct TModel {
  std::map<std::pair<int, int>, TSMValue> Cells;
  std::set<int> Rows;
  TSMValue Null = 0;

  TSMValue Get(int R, int C) const {
    auto It = Cells.find({R, C});
    return It == Cells.end() ? Null : It->second;
  }
  void Put(int R, int C, TSMValue V) {
    if (V == Null) {
      Cells.erase({R, C});
      return;
    }
    Cells[{R, C}] = V;
    Rows.insert(R);
  }
  void Pack() {
    std::set<int> Used;
    for (const auto& [Key, V] : Cells) Used.insert(Key.first);
    Rows = Used;
  }
  std::vector<std::string> Dump() const {
    std::vector<std::string> Lines;
    for (const auto& [Key, V] : Cells)
      Lines.push_back("(" + std::to_string(Key.first) + ", " + std::to_string(Key.second) +
                      ") " + std::to_string(V));
    return Lines;
  }
};

struct TShape {
  const char* Name;
  int RowLo, RowHi, ColLo, ColHi;
  int Steps;
  int ClearPer10000;   // how often a step empties the matrix
  unsigned Seeds;
};

// Small ranges make cells collide, rows empty out and null values hit stored cells; the
// wide one grows rows of a few hundred cells. Reads and writes often stay on
// the row just used or move to the next one, as the appointment map does.
class SparseMatrixRandom : public ::testing::TestWithParam<TShape> {};

TEST_P(SparseMatrixRandom, AgreesWithAPlainModel) {
  const TShape Shape = GetParam();
  for (unsigned Seed = 1; Seed <= Shape.Seeds; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Gen(Seed);
    std::uniform_int_distribution<int> Row(Shape.RowLo, Shape.RowHi),
        Col(Shape.ColLo, Shape.ColHi), Val(-2, 4), Op(0, 9999), Near(0, 3);
    TSparseMatrix M;
    TModel Model;
    int LastRow = 0;
    auto PickRow = [&] {
      const int N = Near(Gen);
      LastRow = N == 0 ? Row(Gen) : N == 1 ? LastRow + 1 : LastRow;
      return LastRow;
    };
    for (int Step = 0; Step < Shape.Steps; ++Step) {
      int O = Op(Gen);
      if (O < Shape.ClearPer10000) {
        M.Clear();
        Model.Cells.clear();
        Model.Rows.clear();
        continue;
      }
      O = O / 10;
      if (O < 560) {
        const int R = PickRow(), C = Col(Gen);
        const TSMValue V = Val(Gen);
        M.Put(R, C, V);
        Model.Put(R, C, V);
      } else if (O < 900) {
        const int R = PickRow(), C = Col(Gen);
        ASSERT_EQ(M.Get(R, C), Model.Get(R, C)) << "step " << Step;
      } else if (O < 940) {
        M.Pack();
        Model.Pack();
      } else if (O < 970) {
        const TSMValue V = Val(Gen);
        if (Model.Rows.empty()) {
          M.SetNullValue(V);
          Model.Null = V;
        } else {
          ASSERT_THROW(M.SetNullValue(V), ESparseMatrixError) << "step " << Step;
        }
        ASSERT_EQ(M.NullValue(), Model.Null);
      } else {
        // Into a destination with cells, an emptied row and another null value.
        TSparseMatrix Copy;
        Copy.SetNullValue(Model.Null + 3);
        Copy.Put(0, 0, 99);
        Copy.Put(1, 1, 98);
        Copy.Put(1, 1, Model.Null + 3);
        M.CopyTo(Copy);
        ASSERT_EQ(Copy.NullValue(), Model.Null);
        ASSERT_EQ(DumpOf(Copy), Model.Dump()) << "step " << Step;
        ASSERT_EQ(HoldsNoRow(Copy), Model.Cells.empty()) << "step " << Step;
        ASSERT_EQ(Copy.Get(0, 0), Model.Get(0, 0));
      }
      if (Step % (Shape.Steps / 25) == 0) {
        ASSERT_EQ(DumpOf(M), Model.Dump()) << "step " << Step;
      }
    }
    EXPECT_EQ(DumpOf(M), Model.Dump());
    EXPECT_EQ(HoldsNoRow(M), Model.Rows.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SparseMatrixRandom,
                         ::testing::Values(TShape{"Small", -3, 12, -2, 9, 3000, 100, 20},
                                           TShape{"Wide", -5, 40, -1, 400, 20000, 2, 3}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace kirva
