// The front desk without a mouse: an appointment selected, moved, shared, its end changed
// and its details opened with the keys alone, each step said in the status bar and kept in
// the store as a drag would keep it; F6 goes from pane to pane.
#include <QDockWidget>
#include <QListWidget>
#include <QToolBar>
#include <QUndoStack>

#include <cmath>

#include "apps/Scheduler/EndToEnd/WindowFixture.h"

namespace kirva {
namespace {

TTime Hm(int H, int M = 0) { return EncodeTime(H, M, 0, 0); }
// A stored time of day in whole minutes: what a move computed is exact to the millisecond.
long long Minutes(TTime T) { return std::llround(T * 24 * 60); }

class KeyboardOnly : public SchedulerWindowTest {
protected:
  void OpenAndListen() {
    OpenWindow();
    QObject::connect(FWindow->statusBar(), &QStatusBar::messageChanged,
                     [this](const QString& M) { if (!M.isEmpty()) Said.push_back(M.toStdString()); });
  }
  // Focuses a free cell of Dr. Berger below Novak, and selects Novak with Alt+Up: the last
  // appointment of the column.
  TKIRVAAppt* SelectNovak() {
    TKIRVAAppt* Novak = FindByText("Patient: J. Novak (follow-up)");
    EXPECT_NE(Novak, nullptr);
    Days().TimeToTop(Hm(12));
    Click(CellCentre(Col("Dr. Berger"), Hm(18)));
    Key("alt+Up");
    EXPECT_TRUE(WaitUntil([&] { return Days().SelAppt() == Novak; })) << "Alt+Up did not select it";
    return Novak;
  }
  bool SaidSomething(const std::string& Part) {
    return std::any_of(Said.begin(), Said.end(),
                       [&](const std::string& S) { return S.find(Part) != std::string::npos; });
  }
  std::optional<TStoredAppt> StoredByID(const std::string& ID) {
    TStoredAppt S;
    if (!FApp->Store().LoadAppt(ID, S)) return std::nullopt;
    return S;
  }
  std::vector<std::string> Said;
};

TEST_F(KeyboardOnly, AnAppointmentIsMovedToAnotherResourceAndBackWithUndo) {
  OpenAndListen();
  TKIRVAAppt* Novak = SelectNovak();
  ASSERT_NE(Novak, nullptr);
  const std::string ID = Novak->ID();
  Key("ctrl+m");
  ASSERT_TRUE(WaitUntil([&] { return Days().KeyGesture() == agsMoveAppt; })) << "Ctrl+M started nothing";
  EXPECT_TRUE(SaidSomething("Moving \"Patient: J. Novak (follow-up)\"")) << StatusText().toStdString();
  Key("Right");
  Key("Right");
  Key("Down");
  ASSERT_TRUE(WaitUntil([&] { return SaidSomething("Room B"); })) << StatusText().toStdString();
  EXPECT_TRUE(SaidSomething(FormatDateTime("t", Hm(16)) + " - " + FormatDateTime("t", Hm(17)) + ", Room B"))
      << StatusText().toStdString();
  // Nothing is changed before the drop.
  EXPECT_EQ(StoredByID(ID)->Schedules, std::vector<std::string>{"Dr. Berger"});
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] {
    auto S = StoredByID(ID);
    return S && S->Schedules == std::vector<std::string>{"Room B"};
  })) << StatusText().toStdString();
  EXPECT_EQ(Minutes(StoredByID(ID)->StartTime), 16 * 60);
  EXPECT_EQ(Minutes(StoredByID(ID)->EndTime), 17 * 60);
  EXPECT_EQ(Days().KeyGesture(), agsNormal);
  EXPECT_EQ(Days().SelAppt(), FApp->Server().FindAppt(ID)) << "the moved appointment is no longer selected";
  // One step, as a drag is.
  EXPECT_TRUE(FWindow->UndoStack()->canUndo());
  Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] {
    auto S = StoredByID(ID);
    return S && S->Schedules == std::vector<std::string>{"Dr. Berger"} && Minutes(S->StartTime) == 15 * 60 + 30;
  })) << "the move by keys was not undone";
}

TEST_F(KeyboardOnly, TheEndIsChangedAShareMadeAndACancelLeavesNothing) {
  OpenAndListen();
  TKIRVAAppt* Novak = SelectNovak();
  ASSERT_NE(Novak, nullptr);
  const std::string ID = Novak->ID();
  Key("ctrl+r");
  Key("Down");
  Key("Down");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return Minutes(StoredByID(ID)->EndTime) == 17 * 60 + 30; }))
      << "the end was not stored: " << StatusText().toStdString();
  EXPECT_EQ(Minutes(StoredByID(ID)->StartTime), 15 * 60 + 30);

  // Escape: said, and nothing changes.
  Key("ctrl+m");
  Key("Left");
  Key("Escape");
  ASSERT_TRUE(WaitUntil([&] { return SaidSomething("Cancelled"); }));
  EXPECT_EQ(StoredByID(ID)->Schedules, std::vector<std::string>{"Dr. Berger"});

  // Ctrl+Return leaves it in its resource and adds the one it stands on.
  Key("ctrl+m");
  Key("Right");
  Key("ctrl+Return");
  EXPECT_TRUE(WaitUntil([&] {
    return StoredByID(ID)->Schedules == std::vector<std::string>{"Dr. Berger", "Van 1"};
  })) << "not shared: " << StatusText().toStdString();
}

TEST_F(KeyboardOnly, DetailsOpenWithTheKeysAndF6GoesRoundThePanes) {
  OpenAndListen();
  TKIRVAAppt* Novak = SelectNovak();
  ASSERT_NE(Novak, nullptr);
  bool Shown = false;
  std::string Text;
  WhenDialogShows(
      [&](QWidget* Dialog) {
        Text = Dialog->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
        static_cast<QDialog*>(Dialog)->reject();
      },
      Shown);
  Key("ctrl+d");
  ASSERT_TRUE(WaitUntil([&] { return Shown; })) << "Ctrl+D opened no details";
  EXPECT_EQ(Text, "Patient: J. Novak (follow-up)");
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == FWindow->DaysWidget(); }));

  // Forward: the resources, the tool bar, the day view; Shift+F6 back the same way.
  QWidget* Resources = FWindow->ResourceList();
  QToolBar* Bar = FWindow->findChild<QToolBar*>("navigation");
  ASSERT_NE(Bar, nullptr);
  const auto In = [](QWidget* Pane) {
    QWidget* F = QApplication::focusWidget();
    return F && (F == Pane || Pane->isAncestorOf(F));
  };
  Key("F6");
  EXPECT_TRUE(WaitUntil([&] { return In(Resources); }, 1000)) << "F6 did not reach the resources";
  Key("F6");
  EXPECT_TRUE(WaitUntil([&] { return In(Bar); }, 1000)) << "F6 did not reach the tool bar";
  Key("F6");
  EXPECT_TRUE(WaitUntil([&] { return In(FWindow->DaysWidget()); }, 1000)) << "F6 did not come back";
  Key("shift+F6");
  EXPECT_TRUE(WaitUntil([&] { return In(Bar); }, 1000)) << "Shift+F6 did not go back";
  // A gesture the focus leaves is over.
  Key("shift+F6");
  Key("F6");
  Key("F6");
  ASSERT_TRUE(WaitUntil([&] { return In(FWindow->DaysWidget()); }, 1000));
  Key("ctrl+m");
  ASSERT_TRUE(WaitUntil([&] { return Days().KeyGesture() == agsMoveAppt; }));
  Key("F6");
  EXPECT_TRUE(WaitUntil([&] { return Days().KeyGesture() == agsNormal; }, 1000));
}

}  // namespace
}  // namespace kirva
