#pragma once

// The day view's own scroll bars: children of the control, shown, hidden, placed and sized
// by it. The vertical bar scrolls the rows (TopRow), the horizontal one the columns
// (LeftCol). Which bars are needed, their ranges and the scrolling are the control's
// (TKIRVADays).

#include "Framework/KIRVAExport.h"
#include "Framework/StdCtrls.h"

namespace kirva {

/// The day view's scroll bars: a scroll bar whose LargeChange is its page.
class KIRVA_DAYS_API TKIRVADaysScrollBar : public TScrollBar {
public:
  /// Flat (no 3-D look of its own, independent of the parent) and, in a designer, shown
  /// exactly when Visible, and scrollable there.
  explicit TKIRVADaysScrollBar(TComponent* AOwner);

  ///@{
  /// The page: the thumb is proportional and the highest position is Max - LargeChange + 1.
  int LargeChange() const override { return GetLargeChange(); }
  void SetLargeChange(int Value) override;
  virtual int GetLargeChange() const;
  ///@}
  /// Puts LargeChange onto the bar as its page size.
  virtual void UpdateRange();

protected:
  void CreateWnd() override;
  int DesignHitTest(int X, int Y) override { (void)X; (void)Y; return 1; }
};

}  // namespace kirva
