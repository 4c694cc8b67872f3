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

std::vector<TSparseMatrix::TRow>::iterator TSparseMatrix::LowerRow(int Row) {
  return std::lower_bound(FRows.begin(), FRows.end(), Row,
                          [](const TRow& R, int I) { return R.Index < I; });
}

std::vector<TSparseMatrix::TRow>::const_iterator TSparseMatrix::LowerRow(int Row) const {
  return std::lower_bound(FRows.begin(), FRows.end(), Row,
                          [](const TRow& R, int I) { return R.Index < I; });
}

TSMValue TSparseMatrix::Get(int Row, int Col) const {
  auto R = LowerRow(Row);
  if (R == FRows.end() || R->Index != Row) return FNullValue;
  auto C = LowerCell(R->Cells.begin(), R->Cells.end(), Col);
  if (C == R->Cells.end() || C->Col != Col) return FNullValue;
  return C->Value;
}

void TSparseMatrix::Put(int Row, int Col, TSMValue Value) {
  auto R = LowerRow(Row);
  const bool RowFound = R != FRows.end() && R->Index == Row;
  if (!RowFound) {
    // Storing the null value in an absent cell must not create a row: an empty row would
    // make SetNullValue fail although nothing was ever stored.
    if (Value == FNullValue) return;
    R = FRows.insert(R, TRow{Row, {}});
    R->Cells.push_back(TCell{Col, Value});
    return;
  }
  auto& Cells = R->Cells;
  auto C = LowerCell(Cells.begin(), Cells.end(), Col);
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
  // The outer array keeps its capacity: the map clears and refills its matrix on every
  // refresh.
  FRows.clear();
}

void TSparseMatrix::Pack() {
  std::erase_if(FRows, [](const TRow& R) { return R.Cells.empty(); });
}

void TSparseMatrix::CopyTo(TSparseMatrix& Dest) const {
  // Clearing Dest first would wipe the source when both are the same matrix.
  if (&Dest == this) return;
  Dest.Clear();
  Dest.SetNullValue(FNullValue);
  // Copy row by row rather than cell by cell through Put: the source's order is already
  // the order Dest needs, and empty rows of the source are not carried over.
  Dest.FRows.reserve(FRows.size());
  for (const TRow& R : FRows)
    if (!R.Cells.empty()) Dest.FRows.push_back(R);
}

void TSparseMatrix::Dump(TStrings& List) const {
  List.Clear();
  for (const TRow& R : FRows)
    for (const TCell& C : R.Cells)
      List.Add("(" + std::to_string(R.Index) + ", " + std::to_string(C.Col) + ") " +
               std::to_string(C.Value));
}

}  // namespace kirva
