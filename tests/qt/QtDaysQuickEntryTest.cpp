// Quick entry in a real Qt window: real keys select cells of the day view, a typed letter
// creates an appointment, and the real edit box shows it and keeps the edit when the focus
// goes to another widget.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include "Framework/Forms.h"
#include "KRVADays/DaysEdit.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

TEST(QtDaysQuickEntry, TypingIntoASelectedRangeOpensTheRealEditorWithTheLetter) {
  test::App();
  const TDate Monday = EncodeDate(2000, 1, 3);
  TKIRVAServer Server;
  QWidget Window;
  auto* Layout = new QHBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  TKIRVADays Days;
  Days.SetOptions(Days.Options() + TKIRVADaysOptions{agoQuickEntry});
  Days.Template()->SetLinearName("Ann");
  Days.Template()->SetLinearStartDate(Monday);
  Days.Template()->SetActiveTemplate(agtLinear);
  Days.SetServer(&Server);
  QWidget* Host = PlaceControl(&Days, Layout, 1);
  auto* Other = new QLineEdit(&Window);
  Layout->addWidget(Other);
  Window.resize(560, 360);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  ASSERT_TRUE(test::WaitUntil([&] { return Days.ClientHeight() > 300; }));

  // 9:00 in view and focused; Down and Shift+Down select the rows of 9:30 and 10:00.
  Days.SetTopRow(16);
  Days.SetFocusedCol(0);
  Days.SetFocusedRow(18);
  ASSERT_TRUE(test::WaitUntil([&] { return Host->hasFocus(); }));
  QTest::keyClick(Host, Qt::Key_Down);
  QTest::keyClick(Host, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(Days.GetSelStart(), (TPoint{0, 19}));
  ASSERT_EQ(Days.GetSelEnd(), (TPoint{0, 20}));

  QTest::keyClicks(Host, "P");
  ASSERT_EQ(Server.ApptCount(), 1);
  TKIRVAAppt* A = Server.GetAppt(0);
  EXPECT_EQ(A->StartDateTime(), Monday + EncodeTime(9, 30, 0, 0));
  EXPECT_EQ(A->EndDateTime(), Monday + EncodeTime(10, 30, 0, 0));
  EXPECT_EQ(Days.SelAppt(), A);
  ASSERT_TRUE(Days.Editing());

  // The real edit box holds the letter, the caret after it, and has the focus.
  auto* Edit = qobject_cast<QPlainTextEdit*>(QtWindows().HostWidget(Days.Editor()));
  ASSERT_NE(Edit, nullptr);
  EXPECT_TRUE(Edit->isVisible());
  EXPECT_EQ(Edit->toPlainText(), "P");
  EXPECT_EQ(Edit->textCursor().position(), 1);
  EXPECT_FALSE(Edit->textCursor().hasSelection());
  ASSERT_TRUE(test::WaitUntil([&] { return Edit->hasFocus(); }));
  // It lies over the appointment's box, below the column headers.
  const QRect G = Edit->geometry();
  const TRect Box = Days.GetApptRect(0, A);
  EXPECT_GE(G.left() - Days.FrameWidth(), Box.Left);
  EXPECT_LE(G.right() - Days.FrameWidth(), Box.Right);
  EXPECT_GE(G.top() - Days.FrameWidth(), Box.Top);
  EXPECT_LE(G.bottom() - Days.FrameWidth(), Box.Bottom);

  QTest::keyClicks(Edit, "lan");
  EXPECT_EQ(Days.Editor()->Text(), "Plan");
  EXPECT_EQ(A->Description(), "");

  // The focus goes to a widget that is not the suite's: the text is written back, the
  // editor closes, and the focus stays where the user put it.
  Other->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(test::WaitUntil([&] { return !Days.Editing(); }));
  EXPECT_EQ(A->Description(), "Plan");
  Application().ProcessMessages();
  EXPECT_TRUE(Other->hasFocus());
  EXPECT_FALSE(Host->hasFocus());
  EXPECT_FALSE(Edit->isVisible());

  // Escape in the real edit box discards, and the view has the focus again.
  Days.EditAppt(0, A);
  ASSERT_TRUE(test::WaitUntil([&] { return Edit->hasFocus(); }));
  QTest::keyClicks(Edit, "ned");
  EXPECT_EQ(Days.Editor()->Text(), "nedPlan");
  QTest::keyClick(Edit, Qt::Key_Escape);
  EXPECT_FALSE(Days.Editing());
  EXPECT_EQ(A->Description(), "Plan");
  EXPECT_TRUE(test::WaitUntil([&] { return Host->hasFocus(); }));

  Days.SetServer(nullptr);
}

}  // namespace
}  // namespace kirva
