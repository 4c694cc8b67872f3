// A screen with two device pixels per pixel (QT_SCALE_FACTOR=2, set before Qt starts):
// windows are painted at device pixels, so fills cover exactly their device pixels,
// one-pixel lines stay one device pixel thick, and text is rendered at the device's
// resolution rather than enlarged.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

#include "Framework/Forms.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"
#include "TestControl.h"

namespace kirva {
namespace {

// Before the test environment makes the QApplication.
[[maybe_unused]] const bool GScaled = qputenv("QT_SCALE_FACTOR", "2");

class TTextControl : public TCustomControl {
protected:
  void Paint() override {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(ClientRect());
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetHeight(-24);
    C->Font()->SetColor(clBlack);
    C->TextOut(10, 10, "Ag");
  }
};

class QtHighDpiTest : public ::testing::Test {
protected:
  // Places Control alone into a window of Width x Height pixels and shows it.
  QWidget* Show(TWinControl* Control, int Width, int Height) {
    test::App();
    Window = std::make_unique<QWidget>();
    auto* Layout = new QHBoxLayout(Window.get());
    Layout->setContentsMargins(0, 0, 0, 0);
    QWidget* Host = PlaceControl(Control, Layout);
    Window->resize(Width, Height);
    Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Application().ProcessMessages();
    return Host;
  }
  void TearDown() override {
    Window.reset();
    Application().ProcessMessages();
  }
  // The host's picture in device pixels, as the screen shows it.
  static QImage Shot(QWidget* Host) {
    QtWindows().UpdateWindow(QtWindows().FindWidget(Host)->Handle);
    return Host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static TColor At(const QImage& I, int X, int Y) { return ColorFromPixel(I.pixel(X, Y)); }

  std::unique_ptr<QWidget> Window;
};

TEST_F(QtHighDpiTest, FillsCoverTheirDevicePixelsAndOnePixelLinesStayOneDevicePixel) {
  test::TTestControl Ctl;
  QWidget* Host = Show(&Ctl, 120, 80);
  ASSERT_NE(Host, nullptr);
  ASSERT_EQ(Host->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 did not apply";
  ASSERT_EQ(Ctl.ClientWidth(), 120);  // the framework still counts its own pixels
  const QImage I = Shot(Host);
  ASSERT_EQ(I.width(), 240);
  ASSERT_EQ(I.height(), 160);

  // The rectangle's border: one device pixel on the outer edge, the brush inside it.
  for (int X = 0; X < 240; X += 7) {
    EXPECT_EQ(At(I, X, 0), clBlack) << X;
    EXPECT_EQ(At(I, X, 159), clBlack) << X;
  }
  for (int Y = 0; Y < 160; Y += 7) {
    EXPECT_EQ(At(I, 0, Y), clBlack) << Y;
    EXPECT_EQ(At(I, 239, Y), clBlack) << Y;
  }
  EXPECT_EQ(At(I, 5, 1), clWhite);
  EXPECT_EQ(At(I, 5, 158), clWhite);
  EXPECT_EQ(At(I, 1, 5), clWhite);
  EXPECT_EQ(At(I, 238, 5), clWhite);

  // FillRect (10, 10)-(30, 20): device pixels 20..59 by 20..39, exactly.
  EXPECT_EQ(At(I, 20, 20), clRed);
  EXPECT_EQ(At(I, 59, 39), clRed);
  EXPECT_EQ(At(I, 19, 25), clWhite);
  EXPECT_EQ(At(I, 60, 25), clWhite);
  EXPECT_EQ(At(I, 30, 19), clWhite);
  EXPECT_EQ(At(I, 30, 40), clWhite);

  // LineTo from (5, 25) to (35, 25): device row 50 from 10 to 69, and only that row.
  for (int X = 10; X < 70; ++X) {
    ASSERT_EQ(At(I, X, 50), clBlue) << X;
    ASSERT_EQ(At(I, X, 51), clWhite) << X;
    ASSERT_EQ(At(I, X, 49), clWhite) << X;
  }
  EXPECT_EQ(At(I, 9, 50), clWhite);
  EXPECT_EQ(At(I, 70, 50), clWhite);

  // A set pixel is its whole block.
  for (int X = 80; X < 82; ++X)
    for (int Y = 10; Y < 12; ++Y) EXPECT_EQ(At(I, X, Y), clLime) << X << "," << Y;
}

TEST_F(QtHighDpiTest, TextIsRenderedAtTheDeviceResolution) {
  TTextControl Ctl;
  QWidget* Host = Show(&Ctl, 120, 60);
  ASSERT_EQ(Host->devicePixelRatioF(), 2.0);
  const QImage I = Shot(Host);
  // The ink lies where the framework put the text: from (10, 10) on, in device pixels.
  int Left = I.width(), Top = I.height(), Ink = 0;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X)
      if (At(I, X, Y) != clWhite) {
        Left = std::min(Left, X);
        Top = std::min(Top, Y);
        ++Ink;
      }
  ASSERT_GT(Ink, 0);
  EXPECT_GE(Left, 20);
  EXPECT_GE(Top, 20);
  EXPECT_LT(Left, 40);
  // An enlarged picture would repeat every pixel in a 2 x 2 block; text drawn at the
  // device's resolution has edges inside the blocks.
  int Split = 0;
  for (int Y = 0; Y + 1 < I.height(); Y += 2)
    for (int X = 0; X + 1 < I.width(); X += 2) {
      const QRgb P = I.pixel(X, Y);
      if (I.pixel(X + 1, Y) != P || I.pixel(X, Y + 1) != P || I.pixel(X + 1, Y + 1) != P) ++Split;
    }
  EXPECT_GT(Split, 10);
}

TEST_F(QtHighDpiTest, ADottedFrameLeavesNoDevicePixelOfItsRectangleUnpainted) {
  test::TTestControl Ctl;
  QWidget* Host = Show(&Ctl, 120, 80);
  ASSERT_EQ(Host->devicePixelRatioF(), 2.0);
  Shot(Host);
  TCanvas* C = Ctl.Canvas();
  C->Pen()->SetStyle(psDot);
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clYellow);
  C->Rectangle(50, 30, 90, 60);  // over the white of the picture
  const QImage I = Shot(Host);
  for (int Y = 61; Y < 119; ++Y)
    for (int X = 101; X < 179; ++X) ASSERT_NE(At(I, X, Y), clWhite) << X << "," << Y;
  EXPECT_EQ(At(I, 140, 90), clYellow);
  C->Pen()->SetStyle(psSolid);
}

TEST_F(QtHighDpiTest, InvertedDrawingTwiceGivesThePictureBack) {
  test::TTestControl Ctl;
  QWidget* Host = Show(&Ctl, 120, 80);
  ASSERT_EQ(Host->devicePixelRatioF(), 2.0);
  const QImage Before = Shot(Host);
  TCanvas* C = Ctl.Canvas();
  C->Pen()->SetMode(pmNotXor);
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetStyle(bsClear);
  C->Rectangle(5, 5, 60, 40);
  C->MoveTo(3, 70);
  C->LineTo(100, 12);  // a slanted line crosses device pixels the straight ones do not
  const QImage Drawn = Shot(Host);
  EXPECT_NE(Drawn, Before);
  C->Rectangle(5, 5, 60, 40);
  C->MoveTo(3, 70);
  C->LineTo(100, 12);
  EXPECT_EQ(Shot(Host), Before);
  C->Pen()->SetMode(pmCopy);
}

// Drawn straight onto the window (direct drawing between paints): a copy given backwards is
// mirrored at device pixels too, over the pixels the platform's copy covers.
TEST_F(QtHighDpiTest, AMirroredCopyCoversItsPixelsAtTheDeviceResolution) {
  test::TTestControl Ctl;
  QWidget* Host = Show(&Ctl, 120, 80);
  ASSERT_EQ(Host->devicePixelRatioF(), 2.0);
  Shot(Host);
  TBitmap Src(3, 1);
  Src.Canvas()->SetPixels(0, 0, clRed);
  Src.Canvas()->SetPixels(1, 0, clLime);
  Src.Canvas()->SetPixels(2, 0, clBlue);
  Ctl.Canvas()->StretchDraw(Rect(63, 70, 60, 71), &Src);  // columns 61 .. 63, from 63 back
  const QImage I = Shot(Host);
  EXPECT_EQ(At(I, 121, 140), clWhite);
  EXPECT_EQ(At(I, 122, 140), clBlue);
  EXPECT_EQ(At(I, 123, 141), clBlue);
  EXPECT_EQ(At(I, 124, 140), clLime);
  EXPECT_EQ(At(I, 127, 141), clRed);
  EXPECT_EQ(At(I, 128, 140), clWhite);
}

}  // namespace
}  // namespace kirva
