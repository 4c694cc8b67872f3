// The suite's own hint window on the Qt backend: its show and hide pauses run on QTimer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include "KRVAServer/Clients.h"
#include "KRVAServer/Hint.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

TEST(QtSuiteHint, CellHintShowsAfterThePauseAndHidesAfterTheHidePause) {
  test::App();
  QWidget Window;
  auto* Layout = new QHBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  TKIRVAControl Control;
  QWidget* Host = PlaceControl(&Control, Layout);
  Window.resize(300, 120);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));

  TKIRVAHintProps Props(&Control);
  Props.SetHintPause(80);       // before a hint shows
  Props.SetHintHidePause(300);  // how long it stays
  TKIRVAHint Hint(&Control);
  Hint.SetHintProps(&Props);

  QElapsedTimer Clock;
  Clock.start();
  Hint.CellHint(1, 2, "Ten o'clock", Rect(20, 20, 120, 50));
  EXPECT_FALSE(Hint.IsVisible());  // waits for the pause
  ASSERT_TRUE(test::WaitUntil([&] { return Hint.IsVisible(); }, 3000));
  const qint64 Shown = Clock.elapsed();
  EXPECT_GE(Shown, 70);
  QWidget* W = QtWindows().HostWidget(&Hint);
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->windowFlags() & Qt::ToolTip);
  // Centred over the cell (within the hint rule's pixel or two), in screen coordinates.
  const QPoint CellCentre = Host->mapToGlobal(QPoint(70, 35));
  EXPECT_LE(std::abs(W->geometry().center().x() - CellCentre.x()), 3);
  EXPECT_LE(std::abs(W->geometry().center().y() - CellCentre.y()), 3);

  ASSERT_TRUE(test::WaitUntil([&] { return !Hint.IsVisible(); }, 3000));
  EXPECT_GE(Clock.elapsed() - Shown, 250);
}

}  // namespace
}  // namespace kirva
