#include "KRVADays/SprsMtrx/SprsMtrx.h"

#include <algorithm>
#include <string>

namespace kirva {

namespace {

template <typename It>
It LowerCell(It First, It Last, int Col) {
  return std::lower_bound(First, Last, Col,
                          [](const auto& Cell, int C) { return Cell.Col < C; });
}

}  // namespace

TSparseMatrix::~TSparseMatrix() = default;

std::size_t TSparseMatrix::LocateRow(int Row, bool& Found) const {
  const std::size_t N = FRows.size();
  // The map reads and writes a row several times in a row and walks rows upwards.
  for (std::size_t I = FHint; I < N && I <= FHint + 1; ++I)
    if (FRows[I].Index == Row) {
      FHint = I;
      Found = true;
      return I;
    }
  const auto It = std::lower_bound(FRows.begin(), FRows.end(), Row,
                                   [](const TRowRef& R, int I) { return R.Index < I; });
  const auto Pos = static_cast<std::size_t>(It - FRows.begin());
  Found = Pos < N && It->Index == Row;
  if (Found) FHint = Pos;
  return Pos;
}

TSMValue TSparseMatrix::Get(int Row, int Col) const {
  bool RowFound;
  const std::size_t R = LocateRow(Row, RowFound);
  if (!RowFound) return FNullValue;
  const TCells& Cells = FCells[FRows[R].Slot];
  const auto C = LowerCell(Cells.begin(), Cells.end(), Col);
  if (C == Cells.end() || C->Col != Col) return FNullValue;
  return C->Value;
}

void TSparseMatrix::Put(int Row, int Col, TSMValue Value) {
  bool RowFound;
  const std::size_t R = LocateRow(Row, RowFound);
  if (!RowFound) {
    // Storing the null value in an absent cell must not create a row: an empty row would
    // make SetNullValue fail although nothing was ever stored.
    if (Value == FNullValue) return;
    std::uint32_t Slot;
    if (FFreeSlots.empty()) {
      Slot = static_cast<std::uint32_t>(FCells.size());
      FCells.emplace_back();
    } else {
      Slot = FFreeSlots.back();
      FFreeSlots.pop_back();
    }
    FCells[Slot].push_back(TCell{Col, Value});
    FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(R), TRowRef{Row, Slot});
    FHint = R;
    return;
  }
  TCells& Cells = FCells[FRows[R].Slot];
  const auto C = LowerCell(Cells.begin(), Cells.end(), Col);
  const bool CellFound = C != Cells.end() && C->Col == Col;
  if (CellFound) {
    // The row stays even when this was its last cell; only Pack and Clear drop rows.
    if (Value == FNullValue)
      Cells.erase(C);
    else
      C->Value = Value;
  } else if (Value != FNullValue) {
    Cells.insert(C, TCell{Col, Value});
  }
}

void TSparseMatrix::SetNullValue(TSMValue Value) {
  if (!FRows.empty())
    throw ESparseMatrixError("Matrix must be empty before setting null value");
  FNullValue = Value;
}

void TSparseMatrix::Clear() {
  FRows.clear();
  FCells.clear();
  FFreeSlots.clear();
}

void TSparseMatrix::Pack() {
  std::erase_if(FRows, [this](const TRowRef& R) {
    TCells& Cells = FCells[R.Slot];
    if (!Cells.empty()) return false;
    Cells.shrink_to_fit();
    FFreeSlots.push_back(R.Slot);
    return true;
  });
  if (FRows.empty()) Clear();
}

void TSparseMatrix::CopyTo(TSparseMatrix& Dest) const {
  // Clearing Dest first would wipe the source when both are the same matrix.
  if (&Dest == this) return;
  Dest.Clear();
  Dest.SetNullValue(FNullValue);
  // Row by row rather than cell by cell: the source's order is already the order Dest
  // needs. Rows the source has emptied are not carried over, as only stored cells are
  // copied.
  Dest.FRows.reserve(FRows.size());
  Dest.FCells.reserve(FRows.size());
  for (const TRowRef& R : FRows) {
    const TCells& Cells = FCells[R.Slot];
    if (Cells.empty()) continue;
    Dest.FRows.push_back(TRowRef{R.Index, static_cast<std::uint32_t>(Dest.FCells.size())});
    Dest.FCells.push_back(Cells);
  }
}

void TSparseMatrix::Dump(TStrings& List) const {
  List.Clear();
  for (const TRowRef& R : FRows)
    for (const TCell& C : FCells[R.Slot])
      List.Add("(" + std::to_string(R.Index) + ", " + std::to_string(C.Col) + ") " +
               std::to_string(C.Value));
}

}  // namespace kirva
