#pragma once

// A two-dimensional table of integers addressed by signed row and column numbers, of which
// only the cells that differ from a common null value are stored. The appointment map keeps
// one per day-view column: per time row a count, a lane count and one object reference per
// occupied lane.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"

namespace kirva {

/// Wide enough to hold an object reference, since the appointment map stores
/// appointments in its cells.
using TSMValue = std::intptr_t;

class KIRVA_DAYS_API ESparseMatrixError : public Exception {
public:
  using Exception::Exception;
};

/// Rows and, within each row, cells are kept in arrays sorted by index, so that a lookup is
/// a binary search rather than a walk from the first row: the map rebuilds its matrix of up
/// to 1,440 rows (one per minute) with many lookups per row on every refresh. The map also
/// works row by row, so the row of the previous access (and the one after it) is tried
/// before searching.
///
/// A row that has lost its last cell is kept until Pack or Clear, because whether any row
/// exists is observable: SetNullValue refuses to run while one does.
class KIRVA_DAYS_API TSparseMatrix : public TObject {
public:
  TSparseMatrix() = default;
  ~TSparseMatrix() override;

  TSparseMatrix(const TSparseMatrix&) = delete;
  TSparseMatrix& operator=(const TSparseMatrix&) = delete;

  /// The stored value of the cell, NullValue() when the cell is not stored.
  TSMValue Get(int Row, int Col) const;
  /// Get, under the name the component model publishes.
  TSMValue GetData(int Row, int Col) const { return Get(Row, Col); }

  /// Stores, changes or (with NullValue()) removes one cell.
  void Put(int Row, int Col, TSMValue Value);
  /// Put, under the name the component model publishes.
  void SetData(int Row, int Col, TSMValue Value) { Put(Row, Col, Value); }

  /// The value that stands for an empty cell.
  TSMValue NullValue() const { return FNullValue; }
  /// Raises ESparseMatrixError while any row exists, even one emptied by removals.
  void SetNullValue(TSMValue Value);

  /// Frees every row and cell; NullValue() is kept.
  void Clear();
  /// Frees the rows that have no cell left.
  void Pack();

  /// Makes Dest an equal copy: its cells and null value become this matrix's. Copying a
  /// matrix onto itself leaves it as it is.
  void CopyTo(TSparseMatrix& Dest) const;

  /// Replaces the list's contents with one line "(row, col) value" per stored cell, rows
  /// ascending and within a row columns ascending.
  void Dump(TStrings& List) const;

private:
  struct TCell {
    int Col;
    TSMValue Value;
  };
  using TCells = std::vector<TCell>;   ///< ascending by Col, no cell holds the null value
  /// The sorted row array holds only the row number and where its cells are, so that a row
  /// inserted between others moves a few bytes per later row, not their cell arrays.
  struct TRowRef {
    int Index;
    std::uint32_t Slot;   ///< into FCells
  };

  /// Position of the first row whose index is not below Row (FRows.size() when none);
  /// Found tells whether that row is Row itself.
  std::size_t LocateRow(int Row, bool& Found) const;

  std::vector<TRowRef> FRows;    ///< ascending by Index
  std::vector<TCells> FCells;    ///< one per slot, in use or free
  std::vector<std::uint32_t> FFreeSlots;   ///< slots of packed-away rows, all empty
  mutable std::size_t FHint = 0;   ///< position of the row last found; only ever a guess
  TSMValue FNullValue = 0;
};

}  // namespace kirva
