// The day view's scroll bars: when each is shown, where it sits, its range and page, and
// how scrolling it moves the view.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

// Checks the day view's two scroll bars through a headless control, with rows and columns as the
// scroll units instead of pixels. Each test fixes the client size, row granularity or column
// widths so that a known number of rows or columns fits, then reads the bars' visibility, range
// and bounds. Scrolling is driven through Input or by calling the view's scroll handler, and its
// effect is read back from TopRow or LeftCol. Layout and scrolling affect each other: a visible
// bar takes width or height from the data area, which can change what fits.
class DaysScrollTest : public DaysTest {
protected:
  bool Vert() const { return Days->VisibleScrollBars().Contains(vsbVert); }
  bool Horz() const { return Days->VisibleScrollBars().Contains(vsbHorz); }
  THeadlessInput Input;
};

TEST_F(DaysScrollTest, TheVerticalBarPagesUntilTheLastRowIsFullyVisible) {
  // 48 rows of 25 pixels in a data area 600 high.
  SetClientSize(kClientWidth, kColHdrHeight + 600);
  ASSERT_TRUE(Vert());
  TKIRVADaysScrollBar* Bar = Days->VertScrollBar();
  EXPECT_TRUE(Bar->Visible());
  EXPECT_EQ(Days->FullVisibleRows(), 24);
  // Max is the index of the last row, not the furthest position: with a page of 24 the top row can
  // go no further than 47 - 24 + 1 = 24.
  EXPECT_EQ(Bar->Max(), 47);
  EXPECT_EQ(Bar->LargeChange(), 24);
  EXPECT_EQ(Bar->PageSize(), 24);
  Input.ClickScroll(Bar, scPageDown);
  EXPECT_EQ(Days->TopRow(), 24);
  Input.ClickScroll(Bar, scPageDown);
  EXPECT_EQ(Days->TopRow(), 24);
  Input.ClickScroll(Bar, scLineUp);
  EXPECT_EQ(Days->TopRow(), 23);
  Input.DragThumb(Bar, 3);
  EXPECT_EQ(Days->TopRow(), 3);
  EXPECT_EQ(Bar->Position(), 3);
  // A program's TopRow moves the thumb.
  Days->SetTopRow(10);
  EXPECT_EQ(Bar->Position(), 10);
}

TEST_F(DaysScrollTest, AllRowsFitWithoutABarUntilTheViewIsScrolled) {
  Days->SetGranularity(60);  // 24 rows of 25 pixels: 600
  SetClientSize(kClientWidth, kColHdrHeight + 600);
  EXPECT_FALSE(Vert());
  EXPECT_FALSE(Days->VertScrollBar()->Visible());
  // All 24 rows would fit, but starting at row 5 hides the first five, so the bar has to appear to
  // give a way back.
  Days->SetTopRow(5);
  EXPECT_TRUE(Vert());
  Days->SetTopRow(0);
  EXPECT_FALSE(Vert());
}

TEST_F(DaysScrollTest, AutoSizedColumnsBelowTheMinimumGetAHorizontalBar) {
  // Ten columns in 400 pixels would get 40 each, so the minimum of 50 applies and their total of
  // 500 overflows.
  Days->SetMinColWidth(50);
  // A data width of 400 beside the vertical bar.
  for (int I = 0; I < 10; ++I) AddCol("R" + std::to_string(I), Day(0));
  EXPECT_TRUE(Horz());
  for (int I = 0; I < 10; ++I) EXPECT_EQ(Col(I)->Width(), 50);
  // Wider: all ten fit at 60 and the bar goes.
  SetClientSize(kRowHdrWidth + 600 + kScrollBarSize, kClientHeight);
  EXPECT_FALSE(Horz());
  ASSERT_EQ(Days->GetDataWidth(), 600);
  for (int I = 0; I < 10; ++I) EXPECT_EQ(Col(I)->Width(), 60);
}

TEST_F(DaysScrollTest, ShowingTheVerticalBarRedividesTheColumns) {
  Days->SetGranularity(60);
  SetClientSize(kClientWidth, kColHdrHeight + 600);
  ASSERT_FALSE(Vert());
  for (int I = 0; I < 4; ++I) AddCol("R" + std::to_string(I), Day(0));
  EXPECT_EQ(Col(0)->Width(), 104);  // 416 / 4
  // The vertical bar takes 16 of the 416 pixels, leaving 400 / 4 = 100 for each column.
  Days->SetGranularity(30);  // 1200 pixels of rows: the bar comes
  EXPECT_TRUE(Vert());
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Col(I)->Width(), 100);
}

TEST_F(DaysScrollTest, ScrollingRightStopsWhenTheRestFits) {
  Days->SetAutoSizeCols(false);
  // The bar's width is added because the 48 rows need a vertical bar, which would otherwise cut
  // into the 300 pixels meant for three columns.
  SetClientSize(kRowHdrWidth + 300 + kScrollBarSize, kClientHeight);
  for (int I = 0; I < 5; ++I) AddCol("R" + std::to_string(I), Day(0))->SetWidth(100);
  ASSERT_TRUE(Horz());
  ASSERT_EQ(Days->GetDataWidth(), 300);
  TKIRVADaysScrollBar* Bar = Days->HorzScrollBar();
  EXPECT_EQ(Bar->Max(), 4);
  EXPECT_EQ(Bar->LargeChange(), 3);
  Input.ClickScroll(Bar, scLineDown);
  EXPECT_EQ(Days->LeftCol(), 1);
  Days->SetLeftCol(2);  // columns 2 to 4 fit
  Input.ClickScroll(Bar, scLineDown);
  EXPECT_EQ(Days->LeftCol(), 2);
  Input.ClickScroll(Bar, scLineUp);
  EXPECT_EQ(Days->LeftCol(), 1);
}

TEST_F(DaysScrollTest, AColumnWiderThanTheViewNeverScrollsPastTheLast) {
  Days->SetAutoSizeCols(false);
  for (int I = 0; I < 3; ++I) AddCol("R" + std::to_string(I), Day(0))->SetWidth(400);
  // Narrower than one column: no column is entirely visible.
  SetClientSize(kRowHdrWidth + 250 + kScrollBarSize, kClientHeight);
  ASSERT_EQ(Days->FullVisibleCols(), 0);
  TKIRVADaysScrollBar* Bar = Days->HorzScrollBar();
  // With no column fully visible, last index minus page plus one would give 2 - 0 + 1 = 3, past
  // the last column, so the limit must stay at 2.
  EXPECT_EQ(Bar->MaxPosition(), 2);
  Input.DragThumb(Bar, 10);
  EXPECT_EQ(Days->LeftCol(), 2);
  Input.ClickScroll(Bar, scPageDown);
  EXPECT_EQ(Days->LeftCol(), 2);
  Input.ClickScroll(Bar, scBottom);
  EXPECT_EQ(Days->LeftCol(), 2);
}

TEST_F(DaysScrollTest, ADisabledControlLeavesTheRangesUntilEnabled) {
  Days->SetAutoSizeCols(false);
  SetClientSize(kRowHdrWidth + 300 + kScrollBarSize, kClientHeight);
  for (int I = 0; I < 5; ++I) AddCol("R" + std::to_string(I), Day(0))->SetWidth(100);
  Days->SetEnabled(false);
  EXPECT_FALSE(Days->HorzScrollBar()->Enabled());
  // Both changes alter a range, to 24 rows and six columns, yet the bars keep the old maxima of 47
  // and 4 until the view is enabled.
  Days->SetGranularity(60);
  AddCol("R5", Day(0));
  EXPECT_TRUE(Days->ScrollBarUpdatePending());
  EXPECT_EQ(Days->VertScrollBar()->Max(), 47);
  EXPECT_EQ(Days->HorzScrollBar()->Max(), 4);
  Days->SetEnabled(true);
  EXPECT_FALSE(Days->ScrollBarUpdatePending());
  EXPECT_EQ(Days->VertScrollBar()->Max(), 23);
  EXPECT_EQ(Days->HorzScrollBar()->Max(), 5);
}

TEST_F(DaysScrollTest, TheBarsCoverTheDataAreasEdgesOnly) {
  Days->SetAutoSizeCols(false);
  Days->SetGrouping(grDate);
  for (int I = 0; I < 5; ++I) AddCol("R" + std::to_string(I), Day(0))->SetWidth(100);
  // Both bars must be showing, since each one stops 16 pixels short to leave the corner free for
  // the other.
  ASSERT_TRUE(Vert() && Horz());
  const TRect V = Days->VertScrollBar()->BoundsRect();
  const TRect H = Days->HorzScrollBar()->BoundsRect();
  EXPECT_EQ(V, (TRect{kClientWidth - 16, 55, kClientWidth, kClientHeight - 16}));
  EXPECT_EQ(H, (TRect{kRowHdrWidth, kClientHeight - 16, kClientWidth - 16, kClientHeight}));
  // The header sizes move them.
  Days->SetRowHdrWidth(50);
  EXPECT_EQ(Days->HorzScrollBar()->Left(), 50);
  Days->SetColHdrHeight(40);
  // The new header height accounts for 40 of the 65; the other 25 lie above the data area as well.
  EXPECT_EQ(Days->VertScrollBar()->Top(), 65);
}

TEST_F(DaysScrollTest, ScrollingIsIgnoredWhileLoadingAndForOtherCodes) {
  TKIRVADaysScrollBar* Bar = Days->VertScrollBar();
  // The same target row goes into each call, so only the scroll code or the loading state decides
  // whether TopRow moves.
  int Pos = 9;
  Days->ScrollBarScroll(Bar, scPosition, Pos);
  Days->ScrollBarScroll(Bar, scEndScroll, Pos);
  EXPECT_EQ(Days->TopRow(), 0);
  Days->BeginLoading();
  Days->ScrollBarScroll(Bar, scTrack, Pos);
  EXPECT_EQ(Days->TopRow(), 0);
  Days->EndLoading();
  Days->ScrollBarScroll(Bar, scTrack, Pos);
  EXPECT_EQ(Days->TopRow(), 9);
  // Scrolling takes the focus.
  EXPECT_TRUE(Days->Focused());
}

}  // namespace
}  // namespace kirva::test
