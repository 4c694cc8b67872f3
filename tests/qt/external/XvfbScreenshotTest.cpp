/*
 * Shows a window with the test control on a real X display, reads the screen back and compares
 * single pixels with what the control paints. The display name comes from main, which has to start
 * the server before Qt starts. The picture is also saved for a person to look at.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "Framework/Forms.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"
#include "TestControl.h"

namespace kirva::test {
extern std::string GXvfbDisplay;
}

namespace kirva {
namespace {

TEST(XvfbScreenshot, WindowWithTheTestControlOnARealXServer) {
  test::App();
  if (test::GXvfbDisplay.empty() || QGuiApplication::platformName() != "xcb") {
    // Where the external programs are required, a missing server is a failure and not a skip.
    if (test::RequireExternal()) FAIL() << "Xvfb is not installed or did not start";
    GTEST_SKIP() << "no X server (Xvfb missing)";
  }
  QWidget Window;
  auto* Layout = new QHBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  test::TTestControl Ctl;
  QWidget* Host = PlaceControl(&Ctl, Layout);
  Window.setGeometry(50, 60, 200, 90);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  // Let the server have every paint.
  test::WaitUntil([&] { return Ctl.Paints > 0; });
  // The paint count only shows that the control has painted; the grab reads the server's pixels,
  // which may arrive a little later.
  QTest::qWait(200);
  Application().ProcessMessages();

  QScreen* Screen = Window.screen();
  ASSERT_NE(Screen, nullptr);
  // Window id 0 grabs from the whole screen, so the host's corner is needed in global coordinates.
  const QPoint Origin = Host->mapToGlobal(QPoint(0, 0));
  const QImage Shot = Screen->grabWindow(0, Origin.x(), Origin.y(), Host->width(), Host->height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Shot.width(), Host->width());
  auto At = [&](int X, int Y) { return ColorFromPixel(Shot.pixel(X, Y)); };
  const int W = Shot.width(), H = Shot.height();
  for (int X = 0; X < W; ++X) {
    ASSERT_EQ(At(X, 0), clBlack) << X;
    ASSERT_EQ(At(X, H - 1), clBlack) << X;
  }
  for (int Y = 0; Y < H; ++Y) {
    ASSERT_EQ(At(0, Y), clBlack) << Y;
    ASSERT_EQ(At(W - 1, Y), clBlack) << Y;
  }
  EXPECT_EQ(At(1, 1), clWhite);
  EXPECT_EQ(At(10, 10), clRed);
  // The fill ends before its right and bottom edges: (29, 19) is the last red pixel and column 30
  // is white again.
  EXPECT_EQ(At(29, 19), clRed);
  EXPECT_EQ(At(30, 19), clWhite);
  EXPECT_EQ(At(5, 25), clBlue);
  // The line to x = 35 leaves its end point out, so 34 is the last blue pixel.
  EXPECT_EQ(At(34, 25), clBlue);
  EXPECT_EQ(At(35, 25), clWhite);
  EXPECT_EQ(At(40, 5), clLime);
  Shot.save(QString::fromStdString(std::string(KIRVA_BINARY_DIR) + "/test-output/qt-xvfb-screenshot.png"));
}

}  // namespace
}  // namespace kirva
