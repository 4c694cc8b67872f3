// The day view painted by Qt on a real X server: a week with overlapping appointments and
// state pictures, rendered to PNG and grabbed from the screen, checked at chosen pixels.
// Both images stay in the test's output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "PdfUtil.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva::test {
// Empty means there is no X server to paint on, and the test below then skips or fails.
extern std::string GXvfbDisplay;
}

namespace kirva {
namespace {

// A solid 16 by 16 picture; the 256 pixels assigned must stay equal to Width times Height.
TPixelImage Square(TColor Color) {
  TPixelImage I;
  I.Width = I.Height = 16;
  I.Pixels.assign(256, PixelFromColor(Color));
  return I;
}

TEST(XvfbDaysPaint, AWeekWithOverlappingAppointmentsAndStatePictures) {
  test::App();
  // A display name alone is not enough: Qt must also be running on its xcb platform, or the screen
  // grab would not come from that server.
  if (test::GXvfbDisplay.empty() || QGuiApplication::platformName() != "xcb") {
    if (test::RequireExternal()) FAIL() << "Xvfb is not installed or did not start";
    GTEST_SKIP() << "no X server (Xvfb missing)";
  }
  const TDateTime Monday = EncodeDate(2025, 6, 2);
  TKIRVAServer Server;
  TImageList States;
  States.Add(Square(clRed));   // 0: alarm on
  States.Add(Square(clBlue));  // 1: shared
  Server.SetStateImages(&States);
  TStateImageMap* Map = Server.StateImageMap();
  // Clearing these entries first leaves just the alarm and shared states pointing at an image in
  // States.
  for (TStatePic P : {spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified})
    Map->SetImage(P, -1);
  Map->SetImage(spAlarmEnabled, 0);
  Map->SetImage(spShared, 1);
  // Fills one schedule on one date per call, so Add filters by day and yields null when the
  // appointment belongs to another date.
  Server.OnNeedAppts = [&](TObject*, TKIRVASched* S) {
    const auto Add = [&](const char* ID, int Day, int H1, int M1, int H2, int M2) {
      // The cast gives both returns the same type, which the lambda's deduced return type
      // requires.
      if (Trunc(S->SchedDate()) != Trunc(Monday + Day)) return static_cast<TKIRVAAppt*>(nullptr);
      // Looking the ID up first lets a repeated request reuse the appointment instead of creating
      // a second one with the same ID.
      TKIRVAAppt* A = Server.FindAppt(ID);
      if (!A) {
        A = Server.dbNewAppt(ID);
        A->SetStartEnd(Monday + Day, EncodeTime(H1, M1, 0, 0), Monday + Day,
                       EncodeTime(H2, M2, 0, 0));
        A->SetDescription(ID);
      }
      A->AddSchedule(S->SchedName());
      return A;
    };
    if (S->SchedName() != "Room") return;
    if (TKIRVAAppt* A = Add("A", 0, 9, 0, 10, 0)) A->SetAlarmEnabled(true);
    Add("B", 0, 9, 30, 11, 0);
    // The second schedule makes C shared, which the blue probe at (185, 40) relies on.
    if (TKIRVAAppt* C = Add("C", 1, 8, 0, 9, 0)) C->AddSchedule("Other");
  };

  QWidget Window;
  auto* Layout = new QHBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  TKIRVADays Days;
  Days.SetBorderStyle(bsNone);
  Days.SetAutoSizeCols(false);  // the columns keep DefColWidth, whatever the bar's width
  TKIRVADaysTemplate* T = Days.Template();
  T->SetLinearName("Room");
  T->SetLinearStartDate(Monday);
  T->SetLinearDayCount(7);
  T->SetActiveTemplate(agtLinear);
  Days.SetServer(&Server);
  QWidget* Host = PlaceControl(&Days, Layout);
  // Seven columns of 100 beside the row header and the vertical bar; twelve rows.
  Window.setGeometry(40, 40, 75 + 700 + 16, 30 + 300);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  // The layout sizes the control through events, so wait for the full 75 + 700 + 16 = 791 pixels
  // before measuring anything.
  ASSERT_TRUE(test::WaitUntil([&] { return Days.ClientWidth() == 791; }));
  // Rows are half hours, so row 16 is 08:00. With a 30 pixel header and 25 pixel rows, 09:00
  // starts at y = 30 + 2 * 25 = 80.
  Days.SetTopRow(16);  // 08:00
  Days.Repaint();
  // Gives the repaint time to reach the X server, since the grab below reads what is really on the
  // screen.
  QTest::qWait(200);
  Application().ProcessMessages();
  ASSERT_EQ(Days.Cols()->Count(), 7);
  for (int I = 0; I < 7; ++I) ASSERT_EQ(Days.Cols()->Items(I)->Width(), 100);

  const std::string Dir = test::TestDir("xvfb-days-paint");
  const std::string Rendered = Dir + "/week.png";
  ASSERT_TRUE(RenderControlToPng(&Days, Rendered));
  const TPixelImage Img = LoadPixelImage(Rendered);
  QScreen* Screen = Window.screen();
  ASSERT_NE(Screen, nullptr);
  // Window id 0 grabs from the whole screen, so the control's corner has to be given in global
  // coordinates.
  const QPoint Origin = Host->mapToGlobal(QPoint(0, 0));
  const QImage Shot = Screen->grabWindow(0, Origin.x(), Origin.y(), Host->width(), Host->height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  Shot.save(QString::fromStdString(Dir + "/screen.png"));
  // Equal widths show that neither image is scaled, so one set of probe coordinates fits both.
  ASSERT_EQ(Img.Width, 791);
  ASSERT_EQ(Shot.width(), 791);

  // X and Y count from the control's top left corner. The grid line probe at y = 104 is the last
  // pixel line of the third row: 30 + 3 * 25 - 1.
  struct TProbe {
    const char* What;
    int X, Y;
    TColor Expected;
  };
  // Monday: A 09:00-10:00 in the first of two lanes (75, 80)-(120, 130), B 09:30-11:00 in
  // the second (125, 105)-(170, 180); Tuesday: C 08:00-09:00 alone, (175, 30)-(270, 80).
  const TProbe Probes[] = {
      {"column header", 125, 3, ColorToRGB(clBtnFace)},
      {"A's bar", 76, 100, clNavy},
      {"A's time stamp stem", 77, 100, clSilver},
      {"A's bar edge", 79, 100, clBlack},
      {"A's alarm picture", 85, 90, clRed},
      {"A's fill", 115, 126, clLime},
      {"A's frame", 119, 126, clBlack},
      {"prime time between the lanes", 122, 110, clYellow},
      {"B's fill", 165, 176, clLime},
      {"B's frame", 169, 150, clBlack},
      {"C's shared picture", 185, 40, clBlue},
      {"C's fill", 265, 76, clLime},
      {"empty prime-time cell", 320, 100, clYellow},
      {"grid line", 320, 104, clSilver},
      {"the hour's full tick", 10, 79, clBlack},
  };
  // Non-fatal checks let every probe report, and the trace names the one that differs.
  for (const TProbe& P : Probes) {
    SCOPED_TRACE(P.What);
    EXPECT_EQ(ColorFromPixel(Img.At(P.X, P.Y)), P.Expected);
    EXPECT_EQ(ColorFromPixel(Shot.pixel(P.X, P.Y)), P.Expected);
  }
}

}  // namespace
}  // namespace kirva
