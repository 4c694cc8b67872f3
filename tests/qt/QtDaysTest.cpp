// The day view in a real Qt window: its scroll bars are Qt's, and scrolling them moves the
// view.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include "Framework/Forms.h"
#include "KRVADays/KRVADays.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

TEST(QtDaysTest, TheVerticalBarIsAQtScrollBarThatScrollsTheRows) {
  test::App();
  QWidget Window;
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  TKIRVADays Days;
  Days.Cols()->Add()->SetSchedule("Room", Date());
  PlaceControl(&Days, Layout);
  Window.resize(500, 340);
  Window.show();
  ASSERT_TRUE(test::WaitUntil([&] { return Days.ClientHeight() > 300; }));

  // A day of 25-pixel rows does not fit: the vertical bar is shown, right of the data
  // area and below the column headers, as a Qt scroll bar with the control's range.
  ASSERT_TRUE(Days.VisibleScrollBars().Contains(vsbVert));
  auto* Bar = qobject_cast<QScrollBar*>(QtWindows().HostWidget(Days.VertScrollBar()));
  ASSERT_NE(Bar, nullptr);
  EXPECT_TRUE(Bar->isVisible());
  EXPECT_EQ(Bar->orientation(), Qt::Vertical);
  // The host widget's coordinates include the control's frame.
  const QRect G = Bar->geometry().translated(-Days.FrameWidth(), -Days.FrameWidth());
  EXPECT_EQ(G.top(), Days.CalcGroupColHdrsHeight());
  EXPECT_EQ(G.right() + 1, Days.ClientWidth());
  EXPECT_EQ(G.bottom() + 1, Days.ClientHeight());
  EXPECT_EQ(Bar->pageStep(), Days.FullVisibleRows());
  EXPECT_EQ(Bar->maximum() + Bar->pageStep() - 1, 47);

  // Paging down moves the top row by a page; paging to the end stops where the last row
  // is fully visible.
  Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Days.TopRow(), Days.FullVisibleRows());
  EXPECT_EQ(Bar->value(), Days.TopRow());
  for (int I = 0; I < 5; ++I) Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Days.TopRow(), 48 - Days.FullVisibleRows());
  // Dragging the thumb tracks.
  Bar->setSliderDown(true);
  Bar->setSliderPosition(7);
  Bar->setSliderDown(false);
  EXPECT_EQ(Days.TopRow(), 7);
  // A program's TopRow moves the real thumb.
  Days.SetTopRow(12);
  Application().ProcessMessages();
  EXPECT_EQ(Bar->value(), 12);
  Bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Days.TopRow(), 11);

  // The window grows until every row fits: at the top the bar goes away.
  Days.SetTopRow(0);
  Days.SetGranularity(60);
  Window.resize(500, Days.CalcGroupColHdrsHeight() + 24 * Days.RowHeight() + 10);
  ASSERT_TRUE(test::WaitUntil([&] { return !Days.VisibleScrollBars().Contains(vsbVert); }));
  EXPECT_TRUE(test::WaitUntil([&] { return !Bar->isVisible(); }));
}

}  // namespace
}  // namespace kirva
