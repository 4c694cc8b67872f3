/*
 * Checks how a control gets into and out of Qt: run in a window of its own, placed into a layout,
 * rendered to a PNG, and supplied with pictures and hint settings that Qt provides. The fixture
 * brings up the application before each test body, because widgets cannot exist without one. Pixel
 * checks rely on the figures TTestControl paints, and files go into a directory named for the
 * test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "PdfUtil.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"
#include "TestControl.h"

namespace kirva {
namespace {

class QtEmbeddingTest : public ::testing::Test {
protected:
  void SetUp() override { test::App(); }
};

TEST_F(QtEmbeddingTest, RunControlShowsItInAWindowUntilTheWindowCloses) {
  test::TTestControl Ctl;
  QSize Seen;
  int PaintsSeen = 0;
  // The timer is queued before RunControl blocks and fires inside its event loop. Closing the
  // window is what lets the call return, so the size and paint count are copied out first.
  QTimer::singleShot(100, [&] {
    PaintsSeen = Ctl.Paints;
    if (QWidget* Host = QtWindows().HostWidget(&Ctl)) {
      Seen = Host->size();
      Host->window()->close();
    }
  });
  EXPECT_EQ(RunControl(&Ctl, "Run", 260, 140), 0);
  EXPECT_EQ(Seen, QSize(260, 140));
  EXPECT_EQ(Ctl.Width(), 260);
  EXPECT_GT(PaintsSeen, 0);
  // The control outlives the window it ran in.
  ASSERT_TRUE(Ctl.HandleAllocated());
  EXPECT_EQ(QtWindows().HostWidget(&Ctl)->parentWidget(), nullptr);
}

TEST_F(QtEmbeddingTest, AControlWithAParentCannotBePlacedIntoALayout) {
  test::TTestControl Parent, Child;
  Child.SetParent(&Parent);
  QWidget W;
  auto* L = new QVBoxLayout(&W);
  EXPECT_THROW(PlaceControl(&Child, L), Exception);
  // A null control gives a null widget instead of an exception.
  EXPECT_EQ(PlaceControl(nullptr, L), nullptr);
}

TEST_F(QtEmbeddingTest, ControlRendersToPng) {
  QWidget W;
  auto* L = new QVBoxLayout(&W);
  // Without this the layout's default margins would make the control, and so the PNG, smaller than
  // the 100 by 50 window.
  L->setContentsMargins(0, 0, 0, 0);
  test::TTestControl Ctl;
  PlaceControl(&Ctl, L);
  W.resize(100, 50);
  W.show();
  Application().ProcessMessages();
  const std::string Png = test::TestDir("render-control") + "/control.png";
  ASSERT_TRUE(RenderControlToPng(&Ctl, Png));
  QImage Img(QString::fromStdString(Png));
  ASSERT_EQ(Img.size(), QSize(100, 50));
  EXPECT_EQ(ColorFromPixel(Img.pixel(0, 0)), clBlack);
  EXPECT_EQ(ColorFromPixel(Img.pixel(15, 15)), clRed);
  EXPECT_FALSE(RenderControlToPng(nullptr, Png));
}

TEST_F(QtEmbeddingTest, ImageListsTakeStripsFromPictureFiles) {
  const std::string Dir = test::TestDir("imagelist");
  QImage Strip(32, 16, QImage::Format_ARGB32);
  Strip.fill(Qt::transparent);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 8; ++X) {
      Strip.setPixel(X, Y, qRgba(255, 0, 0, 255));       // first: left half red
      Strip.setPixel(16 + X, Y, qRgba(0, 0, 255, 128));  // second: half-transparent blue
    }
  ASSERT_TRUE(Strip.save(QString::fromStdString(Dir + "/strip.png")));
  TImageList List;
  // The strip is 32 pixels wide and the list cuts it into 16-pixel images, hence two.
  EXPECT_EQ(AddImagesFromFile(&List, Dir + "/strip.png"), 2);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Image(0).At(0, 0), PixelFromColor(clRed));
  EXPECT_EQ(List.Image(1).At(0, 0) >> 24, 128u);

  TBitmap Bmp(40, 20);
  List.Draw(Bmp.Canvas(), 0, 0, 0);
  List.Draw(Bmp.Canvas(), 20, 0, 1);
  EXPECT_EQ(Bmp.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(Bmp.Canvas()->Pixels(10, 1), clWhite);  // transparent part
  // Column 21 is column 1 of the second image, which was drawn at 20.
  const TColor Blend = Bmp.Canvas()->Pixels(21, 1);
  EXPECT_NEAR(GetBValue(Blend), 255, 1);
  EXPECT_NEAR(GetRValue(Blend), 127, 2);  // half blue over white
  List.Draw(Bmp.Canvas(), 0, 0, 0, false);  // disabled: grey
  const TColor Grey = Bmp.Canvas()->Pixels(1, 1);
  EXPECT_EQ(GetRValue(Grey), GetGValue(Grey));

  TImageList Wide;
  Wide.SetSize(24, 16);
  // A 32-pixel strip cannot be divided into 24-pixel images.
  EXPECT_THROW(AddImagesFromFile(&Wide, Dir + "/strip.png"), Exception);
  EXPECT_THROW(AddImagesFromFile(&List, Dir + "/missing.png"), Exception);
  // Neither failed call left anything behind in a list that already held images.
  EXPECT_EQ(List.Count(), 2);
}

TEST_F(QtEmbeddingTest, HintSettingsComeFromQtsStyle) {
  const int Wake = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
  // A style may report no delay, and then there is nothing to compare.
  if (Wake > 0) {
    EXPECT_EQ(Application().HintPause(), Wake);
  }
  EXPECT_EQ(ColorToRGB(Application().HintColor()),
            ColorFromQt(QApplication::palette().color(QPalette::ToolTipBase)));
}

}  // namespace
}  // namespace kirva
