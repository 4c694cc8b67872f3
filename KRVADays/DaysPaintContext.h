#pragma once

// What one paint of the day view works with: the layout and settings of the present state,
// the painter over them, and the control's selection and focus as the painter asks for
// them. Private to the control's painting files.

#include "KRVADays/Days.h"
#include "KRVADays/DaysGridPaint.h"

namespace kirva {

/// One paint of the day view: the layout and settings of the control's present state, the
/// painter over them, and the control's selection and focus (see the file's comment).
class TKIRVADays::TPaintContext final : public TDaysPaintState {
public:
  /// Reads Days's state (and its focus, once) for one paint.
  explicit TPaintContext(TKIRVADays& Days);
  TPaintContext(const TPaintContext&) = delete;
  TPaintContext& operator=(const TPaintContext&) = delete;

  bool ColIsSelected(int Col) const override { return FDays.ColIsSelected(Col); }
  bool RowIsSelected(int Row) const override { return FDays.RowIsSelected(Row); }
  bool CellIsSelected(int Col, int Row) const override {
    return FDays.CellIsSelected(TPoint{Col, Row});
  }
  bool GroupHdrIsSelected(int Col) const override { return FDays.GroupHdrIsSelected(Col); }
  TPoint SelStart() const override { return FDays.GetSelStart(); }
  TPoint SelEnd() const override { return FDays.GetSelEnd(); }
  TPoint SelAnchor() const override { return FDays.SelAnchor(); }
  bool SelLinear() const override { return FDays.SelLinear(); }
  int FocusedCol() const override { return FFocusedCol; }
  int FocusedRow() const override { return FFocusedRow; }

private:
  /// The attributes in the platform's palette (SystemColors): copies the settings point to.
  struct TPalette {
    std::unique_ptr<TKIRVADaysHdrAttr> Hdr, SelHdr, GroupHdr, SelGroupHdr;
    std::unique_ptr<TKIRVADaysFancyRowHdrAttr> Fancy, SelFancy;
    std::unique_ptr<TSelCellAttr> SelCell;
    std::unique_ptr<TKIRVADaysPrimeTime> PrimeTime;
  };
  void UseSystemColors();

  TKIRVADays& FDays;
  /// Read once: asking the platform for the focus per cell would cost more than the cell.
  int FFocusedCol;
  int FFocusedRow;
  TPalette FPalette;

public:
  TDaysGridLayout Layout;  ///< the control's geometry now
  TDaysPaintSettings Settings;  ///< the control's settings now
  TDaysGridPainter Painter{Layout, Settings};  ///< draws by the two
};

}  // namespace kirva
