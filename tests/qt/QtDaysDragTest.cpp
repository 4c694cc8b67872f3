// Two real day views side by side in one Qt window: an appointment picked up by its top
// handle in one and let go over the other, with Qt's own mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

const TDateTime kMonday = EncodeDate(2000, 1, 3);
TDateTime T(int H, int M) { return EncodeTime(H, M, 0, 0); }

class QtDaysDragTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    Server = std::make_unique<TKIRVAServer>();
    Window = std::make_unique<QWidget>();
    Window->setWindowTitle("QtDaysDragTest");
    auto* Layout = new QHBoxLayout(Window.get());
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(20);
    Source = MakeDays("Room A");
    Target = MakeDays("Room B");
    SourceHost = PlaceControl(Source.get(), Layout);
    TargetHost = PlaceControl(Target.get(), Layout);
    Window->resize(700, 460);
    Window->move(40, 40);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Application().ProcessMessages();
    Source->SetTopRow(16);  // 08:00
    Target->SetTopRow(16);
    Application().ProcessMessages();
  }
  void TearDown() override {
    Source.reset();
    Target.reset();
    Window.reset();
    Server.reset();
    Application().ProcessMessages();
  }

  std::unique_ptr<TKIRVADays> MakeDays(const std::string& Name) {
    auto D = std::make_unique<TKIRVADays>();
    D->SetBorderStyle(bsNone);  // client and host widget coordinates coincide
    D->SetAutoSizeCols(false);
    D->SetServer(Server.get());
    TKIRVADaysCol* C = D->Cols()->Add();
    C->SetSchedule(Name, kMonday);
    C->SetWidth(120);
    return D;
  }

  TKIRVAAppt* Appt(TDateTime Start, TDateTime End) {
    TKIRVAAppt* A = Server->dbNewAppt("");
    A->SetStartEnd(kMonday, Start, kMonday, End);
    A->AddSchedule("Room A");
    Server->dbPostAppt(A);
    return A;
  }

  bool InSchedule(const TKIRVAAppt* A, const std::string& Name) const {
    const TKIRVASched* S = Server->FindSchedule(Name, kMonday);
    if (!S) return false;
    for (int I = 0; I < S->ApptCount(); ++I)
      if (S->GetAppt(I) == A) return true;
    return false;
  }

  // Presses on the appointment's top handle in the source view, moves in steps over the
  // target's cell of Row, and releases there; all moves go to the source's widget, which
  // holds the mouse, as on the desktop.
  void Drag(TKIRVAAppt* A, int Row, Qt::KeyboardModifiers Mods) {
    const TRect R = Source->GetApptRect(0, A);
    const QPoint Press(R.Left + 10, R.Top + 2);
    QTest::mousePress(SourceHost, Qt::LeftButton, Mods, Press);
    ASSERT_TRUE(Source->Dragging());
    const int Step = QApplication::startDragDistance() + 5;
    QTest::mouseMove(SourceHost, Press + QPoint(0, Step));
    const TRect Cell = Target->VirtualCellRect(0, Row);
    const QPoint Over =
        SourceHost->mapFromGlobal(TargetHost->mapToGlobal(QPoint(Cell.Left + 20, Cell.Top + 3)));
    QTest::mouseMove(SourceHost, Over - QPoint(10, 0));
    QTest::mouseMove(SourceHost, Over);
    EXPECT_EQ(Target->State(), agsMoveAppt);
    EXPECT_EQ(Target->CurrentDragInfo(), Source->DragInfo());
    QTest::mouseRelease(SourceHost, Qt::LeftButton, Mods, Over);
    Application().ProcessMessages();
  }

  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<QWidget> Window;
  std::unique_ptr<TKIRVADays> Source;
  std::unique_ptr<TKIRVADays> Target;
  QWidget* SourceHost = nullptr;
  QWidget* TargetHost = nullptr;
};

TEST_F(QtDaysDragTest, DraggingMovesAndDraggingWithCtrlSharesIntoTheOtherView) {
  TKIRVAAppt* Moved = Appt(T(9, 0), T(10, 0));
  TKIRVAAppt* Shared = Appt(T(11, 0), T(12, 0));
  ASSERT_TRUE(InSchedule(Moved, "Room A"));

  Drag(Moved, 28, Qt::NoModifier);  // the 14:00 row
  EXPECT_FALSE(Source->Dragging());
  EXPECT_FALSE(InSchedule(Moved, "Room A"));
  EXPECT_TRUE(InSchedule(Moved, "Room B"));
  EXPECT_EQ(std::llround(Moved->StartTime() * MinsPerDay), 14 * 60);
  EXPECT_FALSE(Moved->Shared());

  Drag(Shared, 20, Qt::ControlModifier);  // the 10:00 row
  EXPECT_TRUE(InSchedule(Shared, "Room A"));
  EXPECT_TRUE(InSchedule(Shared, "Room B"));
  EXPECT_TRUE(Shared->Shared());
  EXPECT_EQ(std::llround(Shared->StartTime() * MinsPerDay), 10 * 60);

  // Both views are back to normal and neither keeps a payload.
  EXPECT_EQ(Source->State(), agsNormal);
  EXPECT_EQ(Target->State(), agsNormal);
  EXPECT_EQ(Source->DragInfo(), nullptr);
  EXPECT_EQ(Target->CurrentDragInfo(), nullptr);
  // The target lays out what it received.
  const TKIRVADaysCol* Col = Target->Cols()->Items(0);
  ASSERT_NE(Col->GetFirstAppt(), nullptr);
  EXPECT_EQ(Col->GetNextAppt(Col->GetFirstAppt()), Col->GetLastAppt());
  EXPECT_NE(Col->GetFirstAppt(), Col->GetLastAppt());
}

}  // namespace
}  // namespace kirva
