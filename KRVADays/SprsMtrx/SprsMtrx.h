#pragma once

// A two-dimensional table of integers addressed by signed row and column numbers, of which
// only the cells that differ from a common null value are stored. The appointment map keeps
// one per day-view column: per time row a count, a lane count and one object reference per
// occupied lane.

#include <cstdint>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/SysUtils.h"

namespace kirva {

// Wide enough to hold an object reference, since the appointment map stores
// appointments in its cells.
using TSMValue = std::intptr_t;

class ESparseMatrixError : public Exception {
public:
  using Exception::Exception;
};

// Rows and, within each row, cells are kept as arrays sorted by index, so that a lookup is
// a binary search rather than a walk from the first row: the map rebuilds its matrix of up
// to 1,440 rows (one per minute) with many lookups per row on every refresh.
//
// A row that has lost its last cell is kept until Pack or Clear, because whether any row
// exists is observable: SetNullValue refuses to run while one does.
class TSparseMatrix : public TObject {
public:
  TSparseMatrix() = default;
  ~TSparseMatrix() override;

  TSparseMatrix(const TSparseMatrix&) = delete;
  TSparseMatrix& operator=(const TSparseMatrix&) = delete;

  // The stored value of the cell, NullValue() when the cell is not stored.
  TSMValue Get(int Row, int Col) const;
  TSMValue GetData(int Row, int Col) const { return Get(Row, Col); }

  // Stores, changes or (with NullValue()) removes one cell.
  void Put(int Row, int Col, TSMValue Value);
  void SetData(int Row, int Col, TSMValue Value) { Put(Row, Col, Value); }

  TSMValue NullValue() const { return FNullValue; }
  // Raises ESparseMatrixError while any row exists, even one emptied by removals.
  void SetNullValue(TSMValue Value);

  // Frees every row and cell; NullValue() is kept.
  void Clear();
  // Frees the rows that have no cell left.
  void Pack();

  // Makes Dest an equal copy: its cells and null value become this matrix's.
  void CopyTo(TSparseMatrix& Dest) const;

  // Replaces the list's contents with one line "(row, col) value" per stored cell, rows
  // ascending and within a row columns ascending.
  void Dump(TStrings& List) const;

private:
  struct TCell {
    int Col;
    TSMValue Value;
  };
  struct TRow {
    int Index;
    std::vector<TCell> Cells;   // ascending by Col, no cell holds the null value
  };

  // First row whose index is not below Row (end() when none).
  std::vector<TRow>::iterator LowerRow(int Row);
  std::vector<TRow>::const_iterator LowerRow(int Row) const;

  std::vector<TRow> FRows;   // ascending by Index
  TSMValue FNullValue = 0;
};

}  // namespace kirva
