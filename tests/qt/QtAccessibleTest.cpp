// The day view through Qt's accessibility: the interfaces a screen reader gets (a table with
// cells, headers and items with actions), where the focus is, and the children made again
// when the view scrolls. (Qt's offscreen platform has no accessibility bridge, so the events
// themselves are heard by the AT-SPI test, tests/qt/external/atspi_scheduler.py.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QVBoxLayout>
#include <QWidget>

#include "Framework/Forms.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

class QtAccessibleTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    Server.OnNeedAppts = [this](TObject*, TKIRVASched* S) {
      if (S->SchedName() != "Room A") return;
      TKIRVAAppt* A = Server.dbNewAppt("x");
      A->SetStartEnd(Date(), EncodeTime(9, 0, 0, 0), Date(), EncodeTime(10, 0, 0, 0));
      A->SetDescription("Checkup");
      A->AddSchedule("Room A");
    };
    auto* Layout = new QVBoxLayout(&Window);
    Layout->setContentsMargins(0, 0, 0, 0);
    Days.SetServer(&Server);
    Days.Cols()->Add()->SetSchedule("Room A", Date());
    Days.Cols()->Add()->SetSchedule("Room B", Date());
    Host = PlaceControl(&Days, Layout);
    Window.resize(500, 340);
    Window.show();
    ASSERT_TRUE(test::WaitUntil([&] { return Days.ClientHeight() > 300; }));
    Days.SetTopRow(Days.TimeToRow(EncodeTime(8, 0, 0, 0)));
  }

  QAccessibleInterface* View() { return QAccessible::queryAccessibleInterface(Host); }

  TKIRVAServer Server;
  QWidget Window;
  TKIRVADays Days;
  QWidget* Host = nullptr;
};

TEST_F(QtAccessibleTest, TheViewIsATableWithNamedCellsHeadersAndItems) {
  QAccessibleInterface* V = View();
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->role(), QAccessible::Table);
  EXPECT_EQ(V->text(QAccessible::Name), "Day view");
  QAccessibleTableInterface* T = V->tableInterface();
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->columnCount(), 2);
  EXPECT_EQ(T->rowCount(), Days.VisibleRows());
  const QString Nine = QString::fromStdString(FormatDateTime(Days.TimeFormat(), EncodeTime(9, 0, 0, 0)));
  QAccessibleInterface* Cell = T->cellAt(2, 0);
  ASSERT_NE(Cell, nullptr);
  EXPECT_EQ(Cell->role(), QAccessible::Cell);
  EXPECT_TRUE(Cell->text(QAccessible::Name).startsWith(Nine + ", "));
  EXPECT_EQ(Cell->text(QAccessible::Description), "Checkup");
  EXPECT_EQ(V->indexOfChild(Cell), 2 * 2 + 0);
  EXPECT_EQ(Cell->parent(), V);
  ASSERT_NE(Cell->tableCellInterface(), nullptr);
  EXPECT_EQ(Cell->tableCellInterface()->rowIndex(), 2);
  ASSERT_EQ(Cell->tableCellInterface()->rowHeaderCells().size(), 1);
  EXPECT_EQ(Cell->tableCellInterface()->rowHeaderCells()[0]->text(QAccessible::Name), Nine);
  EXPECT_EQ(T->rowDescription(2), Nine);
  // The cell lies where the view draws it, on the screen.
  const TRect R = Days.CellRect(0, Days.TimeToRow(EncodeTime(9, 0, 0, 0)));
  const TPoint S = Days.ClientToScreen(R.TopLeft());
  EXPECT_EQ(Cell->rect(), QRect(S.X, S.Y, R.Width(), R.Height()));

  // The appointment, with its actions.
  QAccessibleInterface* Item = nullptr;
  for (int I = 0; I < V->childCount(); ++I)
    if (V->child(I)->role() == QAccessible::Button) Item = V->child(I);
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->text(QAccessible::Name), "Checkup");
  EXPECT_TRUE(Item->text(QAccessible::Description).startsWith(Nine));
  ASSERT_NE(Item->actionInterface(), nullptr);
  EXPECT_EQ(Item->actionInterface()->actionNames(),
            (QStringList{"open details", "edit", "move by keyboard"}));
  bool Opened = false;
  Days.OnDblClick = [&](TObject*) { Opened = Days.SelAppt() && Days.SelAppt()->ID() == "x"; };
  Item->actionInterface()->doAction("open details");
  EXPECT_TRUE(test::WaitUntil([&] { return Opened; }));
  // What the application names the widget comes first.
  Host->setAccessibleName("Appointments");
  EXPECT_EQ(V->text(QAccessible::Name), "Appointments");
}

TEST_F(QtAccessibleTest, TheFocusIsOnTheFocusedCellAndScrollingMakesTheChildrenAgain) {
  ASSERT_NE(View(), nullptr);  // a reader asked: from now on the view announces
  Days.SetFocus();
  Days.SetFocusedCol(1);
  Days.SetFocusedRow(Days.TimeToRow(EncodeTime(8, 30, 0, 0)));
  Application().ProcessMessages();
  const QString EightThirty =
      QString::fromStdString(FormatDateTime(Days.TimeFormat(), EncodeTime(8, 30, 0, 0)) + ", " +
                             Days.Cols()->Items(1)->Title());
  ASSERT_NE(View()->focusChild(), nullptr);
  EXPECT_EQ(View()->focusChild()->text(QAccessible::Name), EightThirty);
  EXPECT_TRUE(View()->focusChild()->state().focused);

  QAccessibleInterface* Before = View()->tableInterface()->cellAt(0, 0);
  const QAccessible::Id Id = QAccessible::uniqueId(Before);
  Days.SetTopRow(Days.TopRow() + 2);
  Application().ProcessMessages();
  EXPECT_EQ(QAccessible::accessibleInterface(Id), nullptr);  // the old cell is gone
  EXPECT_EQ(View()->tableInterface()->cellAt(0, 0)->text(QAccessible::Name).left(5),
            QString::fromStdString(FormatDateTime(Days.TimeFormat(), EncodeTime(9, 0, 0, 0))).left(5));
}

}  // namespace
}  // namespace kirva
