// The flows a front desk repeats all day, each driven through the real window with the
// pointer and the keys, and read back from the store and the screen.
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include <sqlite3.h>

#include "apps/Scheduler/EndToEnd/WindowFixture.h"
#include "apps/Scheduler/LocaleFormats.h"

namespace kirva {
namespace {

TTime Hm(int H, int M = 0) { return EncodeTime(H, M, 0, 0); }

class FrontDeskFlows : public SchedulerWindowTest {
protected:
  int StoredCount() { return FApp->Store().ApptCount(); }
  // Any appointment (held by the server) whose text starts with Prefix.
  TKIRVAAppt* StartingWith(const std::string& Prefix) {
    for (int I = 0; I < FApp->Server().ApptCount(); ++I) {
      TKIRVAAppt* A = FApp->Server().GetAppt(I);
      if (A->ScheduleCount() && A->Description().rfind(Prefix, 0) == 0) return A;
    }
    return nullptr;
  }
  QString Label() { return FWindow->findChildren<QLabel*>().isEmpty() ? QString() : FWindow->StoreStatus(); }
  QPoint ApptTop(int C, TKIRVAAppt* A) {
    const TRect R = Days().GetApptRect(C, A);
    return Screen({(R.Left + R.Right) / 2, R.Top + 2});
  }
};

// One cell, at every granularity: each typed letter reaches the appointment's text.
TEST_F(FrontDeskFlows, TypingIntoOneCellKeepsEveryLetter) {
  OpenWindow();
  for (const int Minutes : {15, 30, 60}) {
    SCOPED_TRACE(Minutes);
    FWindow->SetGranularity(Minutes);
    Days().TimeToTop(Hm(9));
    const std::string Text = "Medium" + std::to_string(Minutes);
    const int RoomB = Col("Room B");
    Click(CellCentre(RoomB, Hm(10)));
    Type(Text);
    Click(CellCentre(Col("Van 1"), Hm(18)));  // elsewhere: the text is kept
    ASSERT_TRUE(WaitUntil([&] { return Stored(Text).has_value(); }))
        << "stored instead: " << (StartingWith("M") ? StartingWith("M")->Description() : "nothing");
    EXPECT_EQ(Stored(Text)->Schedules, std::vector<std::string>{"Room B"});
    EXPECT_EQ(Stored(Text)->StartTime, Hm(10));
    FApp->Server().dbDeleteAppt(FindByText(Text));  // the cell is free for the next round
  }
}

// Escape on a new appointment's text and Cancel in its details leave nothing anywhere.
TEST_F(FrontDeskFlows, CancellingANewAppointmentLeavesNothing) {
  OpenWindow();
  const int Before = StoredCount();
  const int RoomB = Col("Room B");
  Click(CellCentre(RoomB, Hm(11)));
  Type("Zap");
  Key("Escape");
  QTest::qWait(300);
  EXPECT_EQ(StartingWith("Z"), nullptr) << "Escape left the new appointment";
  EXPECT_EQ(StoredCount(), Before);

  SelectCells(RoomB, Hm(11), Hm(11, 30));
  bool Shown = false;
  WhenDialogShows(
      [](QWidget* Dialog) {
        Dialog->findChild<QPlainTextEdit*>()->setPlainText("Never");
        Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
      },
      Shown);
  Key("Insert");
  ASSERT_TRUE(WaitUntil([&] { return Shown; }));
  QTest::qWait(200);
  EXPECT_EQ(StoredCount(), Before) << "Insert and Cancel stored an appointment";
  EXPECT_FALSE(FWindow->UndoStack()->canUndo()) << "a cancelled appointment is no step";
}

// Delete on an empty cell makes nothing (no DEL character typed into a new appointment).
TEST_F(FrontDeskFlows, DeleteOnAnEmptyCellMakesNothing) {
  OpenWindow();
  const int Before = StoredCount();
  Click(CellCentre(Col("Room B"), Hm(12)));
  Key("Delete");
  QTest::qWait(300);
  EXPECT_EQ(StoredCount(), Before);
  EXPECT_EQ(StartingWith("\x7f"), nullptr);
  EXPECT_FALSE(Days().Editing());
}

// The details opened by a double click take clicks; the click after them is not lost.
TEST_F(FrontDeskFlows, DetailsFromADoubleClickTakeTheMouse) {
  OpenWindow();
  TKIRVAAppt* Keller = FindByText("Patient: M. Keller");
  ASSERT_NE(Keller, nullptr);
  const int Berger = Col("Dr. Berger");
  Days().TimeToTop(Hm(8));
  auto Args = At(ApptTop(Berger, Keller));
  Args.insert(Args.end(), {"click", "--repeat", "2", "--delay", "60", "1"});
  bool Shown = false, Clicked = false;
  WhenDialogShows(
      [&](QWidget* Dialog) {
        QAbstractButton* Cancel = Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
        // Only if the click did not come through: the test must not hang on the dialog.
        QTimer::singleShot(3000, Dialog, [Dialog] { static_cast<QDialog*>(Dialog)->reject(); });
        QObject::connect(Cancel, &QAbstractButton::clicked, [&] { Clicked = true; });
        QTest::qWait(200);
        Click(Cancel->mapToGlobal(Cancel->rect().center()));
      },
      Shown);
  Xdo(Args);
  ASSERT_TRUE(WaitUntil([&] { return Shown; })) << "no details dialog on a double click";
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
  EXPECT_TRUE(Clicked) << "the dialog ignored the mouse";
  const int RoomB = Col("Room B");
  Click(CellCentre(RoomB, Hm(14)));
  EXPECT_EQ(Days().GetSelStart(), (TPoint{RoomB, Days().TimeToRow(Hm(14))}))
      << "the first click after the dialog was lost";
}

// Return ends the typing, Shift+Return breaks the line; the break is kept and drawn.
TEST_F(FrontDeskFlows, ReturnEndsTheTextShiftReturnBreaksIt) {
  OpenWindow();
  const int RoomB = Col("Room B");
  SelectCells(RoomB, Hm(13), Hm(14, 30));
  Type("Line one");
  Key("shift+Return");
  Type("Line two");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return !Days().Editing(); })) << "Return did not end the typing";
  ASSERT_TRUE(WaitUntil([&] { return StartingWith("Line one") != nullptr; }));
  TKIRVAAppt* Appt = StartingWith("Line one");
  EXPECT_EQ(Appt->Description(), "Line one\r\nLine two");
  ASSERT_TRUE(WaitUntil([&] { return Stored("Line one\r\nLine two").has_value(); }));
  // Drawn as two lines: two bands of text pixels in the box, with a gap between them.
  QTest::qWait(200);
  const TRect R = Days().GetApptRect(RoomB, Appt);
  const QImage Shot = FWindow->DaysWidget()->grab().toImage();
  int Bands = 0;
  bool InText = false;
  for (int Y = R.Top + 2; Y < R.Bottom - 2; ++Y) {
    bool Dark = false;
    for (int X = R.Left + 8; X < R.Right - 4 && !Dark; ++X) Dark = qGray(Shot.pixel(X, Y)) < 90;
    if (Dark && !InText) ++Bands;
    InText = Dark;
  }
  EXPECT_GE(Bands, 2) << "the two lines were drawn run together";
}

// Hiding a resource and showing it again keeps the columns in the list's order.
TEST_F(FrontDeskFlows, ColumnsFollowTheResourceList) {
  OpenWindow();
  QListWidget* List = FWindow->ResourceList();
  for (int Round = 0; Round < 2; ++Round) {
    QListWidgetItem* Berger = List->findItems("Dr. Berger", Qt::MatchExactly).front();
    Click(List->viewport()->mapToGlobal(List->visualItemRect(Berger).center()));
    Key("space");
    QTest::qWait(150);
  }
  std::vector<std::string> Shown;
  for (int I = 0; I < Days().Cols()->Count(); ++I) Shown.push_back(Days().Cols()->Items(I)->SchedName());
  EXPECT_EQ(Shown, (std::vector<std::string>{"Room A", "Dr. Berger", "Van 1", "Room B"}));
}

// The day the user chose stays chosen across the layouts.
TEST_F(FrontDeskFlows, TheChosenDayStaysAcrossLayouts) {
  FOptions.Date = EncodeDate(2027, 1, 6);  // a Wednesday
  FOptions.HasDate = true;
  OpenWindow();
  Click(CellCentre(Col("Room B"), Hm(12)));
  Key("ctrl+2");
  ASSERT_TRUE(WaitUntil([&] { return FApp->ShowingWeek(); }));
  Key("ctrl+1");
  ASSERT_TRUE(WaitUntil([&] { return !FApp->ShowingWeek(); }));
  EXPECT_EQ(FApp->Date(), EncodeDate(2027, 1, 6));
  Key("ctrl+2");
  Key("ctrl+t");
  Key("ctrl+1");
  ASSERT_TRUE(WaitUntil([&] { return !FApp->ShowingWeek(); }));
  EXPECT_EQ(FApp->Date(), kirva::Date());
}

// A locked store: said in the status bar (no dialog while typing), written by itself once
// the lock is gone, and said so.
TEST_F(FrontDeskFlows, ALockedStoreIsRetriedUntilWritten) {
  OpenWindow();
  sqlite3* Other = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile().c_str(), &Other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(Other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Another program writing: it holds the write lock, readers still read.
  ASSERT_EQ(sqlite3_exec(Other, "CREATE TABLE other_program(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  Click(CellCentre(Col("Room B"), Hm(16)));
  Type("Locked out");
  Click(CellCentre(Col("Van 1"), Hm(18)));
  ASSERT_TRUE(WaitUntil([&] { return FApp->Adapter().PendingCount() == 1; }, 15000));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a dialog took the keyboard";
  EXPECT_TRUE(Label().contains("1 unsaved")) << Label().toStdString();
  EXPECT_FALSE(StatusText().contains("Everything is saved")) << StatusText().toStdString();
  sqlite3_exec(Other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(Other);
  ASSERT_TRUE(WaitUntil([&] { return FApp->Adapter().PendingCount() == 0; }, 20000))
      << "nothing was written after the lock went";
  // The text typed meanwhile follows the kept change it waited behind.
  EXPECT_TRUE(WaitUntil([&] { return Stored("Locked out").has_value(); }));
  EXPECT_TRUE(WaitUntil([&] { return StatusText().contains("Everything is saved"); })) << StatusText().toStdString();
  EXPECT_FALSE(Label().contains("unsaved"));
}

// Tab, Shift+Tab and Ctrl+Tab leave the day view and come back to it.
TEST_F(FrontDeskFlows, TabGoesRoundThePanes) {
  OpenWindow();
  int Hour = 11;
  for (const std::string Chord : {"Tab", "shift+Tab", "ctrl+Tab"}) {
    SCOPED_TRACE(Chord);
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // two clicks, not a double click
    Click(CellCentre(Col("Room B"), Hm(Hour++)));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == FWindow->DaysWidget(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    Key(Chord);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != FWindow->DaysWidget(); }, 1000))
        << "the key stayed in the day view";
  }
  bool Back = false;
  for (int I = 0; I < 12 && !Back; ++I) {
    Key("Tab");
    Back = QApplication::focusWidget() == FWindow->DaysWidget();
  }
  EXPECT_TRUE(Back) << "Tab never came back to the day view";
}

// Headers, ruler, status bar, the first day of the week and print follow the locale.
// Boxes and row headers show minutes: a locale whose short time carries seconds (the C
// locale's "HH:mm:ss") must not put them in every box.
TEST(LocaleFormats, ShortTimesShowNoSeconds) {
  const struct {
    QLocale Locale;
    const char* Want;  // 13:05:30 in the short time format
  } Cases[] = {
      {QLocale::c(), "13:05"},
      {QLocale(QLocale::German, QLocale::Germany), "13:05"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1:05 PM"},
      {QLocale(QLocale::Finnish, QLocale::Finland), "13.05"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Locale.name().toStdString());
    const TFormatSettings F = LocaleChoiceOf(C.Locale).Formats;
    EXPECT_EQ(FormatDateTime(F.ShortTimeFormat, EncodeTime(13, 5, 30, 0), F), C.Want) << F.ShortTimeFormat;
  }
}

TEST_F(FrontDeskFlows, DatesAndTimesFollowTheLocale) {
  struct TCase {
    QLocale Locale;
    std::string Weekday;     // of Wednesday 6 January 2027, as the headers write it
    bool Hours24;
    TDate WeekStart;         // the week of that Wednesday
  };
  const TCase Cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "Mittwoch", true, EncodeDate(2027, 1, 4)},
      {QLocale(QLocale::English, QLocale::UnitedStates), "Wednesday", false, EncodeDate(2027, 1, 3)},
  };
  FOptions.Date = EncodeDate(2027, 1, 6);
  FOptions.HasDate = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Weekday);
    QLocale::setDefault(C.Locale);
    QSettings().clear();
    OpenWindow();
    EXPECT_NE(Days().Cols()->Items(0)->GroupTitle().find(C.Weekday), std::string::npos)
        << Days().Cols()->Items(0)->GroupTitle();
    EXPECT_EQ(Days().FancyRowHdrAttr()->Hr2400(), C.Hours24);
    EXPECT_EQ(FormatDateTime("t", Hm(13)) == "13:00", C.Hours24) << FormatDateTime("t", Hm(13));
    EXPECT_TRUE(Label().contains(QString::fromStdString(C.Weekday))) << Label().toStdString();
    const std::string Pdf = (FDir / "locale.pdf").string();
    ASSERT_TRUE(FWindow->ExportPdf(Pdf));
    std::string Text;
    ASSERT_EQ(test::RunProgram(test::FindProgram("pdftotext"), {"-layout", Pdf, "-"}, &Text), 0);
    EXPECT_NE(Text.find(C.Weekday), std::string::npos) << Text;
    Key("ctrl+2");
    ASSERT_TRUE(WaitUntil([&] { return FApp->ShowingWeek(); }));
    EXPECT_EQ(FApp->Date(), C.WeekStart);
    CloseWindow();
  }
}

// The week shows each day's weekday and date, the resource once; side by side, the resource.
TEST_F(FrontDeskFlows, HeadersNameTheDayAcrossAWeekAndTheResourceSideBySide) {
  OpenWindow();
  for (int I = 0; I < Days().Cols()->Count(); ++I)
    EXPECT_EQ(Days().Cols()->Items(I)->Title(), Days().Cols()->Items(I)->SchedName());
  Key("ctrl+2");
  ASSERT_TRUE(WaitUntil([&] { return FApp->ShowingWeek(); }));
  for (const int Width : {1000, 640}) {
    FWindow->resize(Width, 700);
    QTest::qWait(300);
    for (int I = 0; I < Days().Cols()->Count(); ++I) {
      const TKIRVADaysCol* Column = Days().Cols()->Items(I);
      const std::string Day = FormatSettings().ShortDayNames[DayOfWeek(Column->SchedDate()) - 1];
      EXPECT_NE(Column->Title().find(Day), std::string::npos) << Column->Title();
      EXPECT_EQ(Column->Title().find(Column->SchedName()), std::string::npos) << Column->Title();
      EXPECT_EQ(Column->GroupTitle(), Column->SchedName());
      TCanvas* Canvas = Days().Canvas();
      Canvas->SetFont(Days().HdrAttr()->Font());
      if (Column->Title().size() > Day.size() + 3) {  // longer than the shortest form: it fits
        EXPECT_LE(Canvas->TextWidth(Column->Title()), Column->Width()) << Column->Title() << " cut at " << Width;
      }
    }
  }
}

// Every step can be undone and redone, in the store too.
TEST_F(FrontDeskFlows, UndoAndRedoEveryStep) {
  OpenWindow();
  TKIRVAAppt* Novak = FindByText("Patient: J. Novak (follow-up)");
  ASSERT_NE(Novak, nullptr);
  const std::string ID = Novak->ID();
  const int Berger = Col("Dr. Berger"), RoomB = Col("Room B");
  Days().TimeToTop(Hm(10));
  auto StoredNames = [&] {
    TStoredAppt S;
    return FApp->Store().LoadAppt(ID, S) ? S.Schedules : std::vector<std::string>{};
  };
  DragAppt(Novak, Berger, ApptTop(Berger, Novak) + QPoint(ColLeft(RoomB) - ColLeft(Berger), 0), false);
  ASSERT_TRUE(WaitUntil([&] { return StoredNames() == std::vector<std::string>{"Room B"}; }));
  Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return StoredNames() == std::vector<std::string>{"Dr. Berger"}; }))
      << "the move across resources was not undone";
  Key("ctrl+shift+z");
  EXPECT_TRUE(WaitUntil([&] { return StoredNames() == std::vector<std::string>{"Room B"}; }))
      << "the move was not redone";

  // A new appointment, typed: undone, it is gone; redone, back.
  Click(CellCentre(Col("Van 1"), Hm(17)));
  Type("Undo me");
  Click(CellCentre(RoomB, Hm(19)));
  ASSERT_TRUE(WaitUntil([&] { return Stored("Undo me").has_value(); }));
  Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return !Stored("Undo me").has_value(); })) << "the typing was not undone";
  Key("ctrl+shift+z");
  EXPECT_TRUE(WaitUntil([&] { return Stored("Undo me").has_value(); }));

  // A deletion (after its question): undone, it is back with its resource.
  TKIRVAAppt* Moved = FApp->Server().FindAppt(ID);
  Click(ApptTop(RoomB, Moved) + QPoint(0, 8));
  Key("Escape");
  bool Asked = false;
  WhenDialogShows([](QWidget* Box) { qobject_cast<QMessageBox*>(Box)->button(QMessageBox::Yes)->click(); },
                  Asked);
  Key("Delete");
  ASSERT_TRUE(WaitUntil([&] { return Asked && StoredNames().empty(); }));
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == FWindow->DaysWidget(); }))
      << "the question took the focus away from the view";
  Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return StoredNames() == std::vector<std::string>{"Room B"}; }))
      << "the deletion was not undone: " << StatusText().toStdString() << " / undo: "
      << FWindow->UndoStack()->undoText().toStdString() << " / " << FWindow->UndoStack()->count();
}

// Dropping onto another appointment of the resource warns and marks both; undo takes it back.
TEST_F(FrontDeskFlows, DoubleBookingIsWarnedAndCanBeUndone) {
  OpenWindow();
  TKIRVAAppt* Novak = FindByText("Patient: J. Novak (follow-up)");   // Dr. Berger 15:30
  TKIRVAAppt* Deliveries = FindByText("Deliveries north route");     // Van 1 11:00-15:00
  ASSERT_TRUE(Novak && Deliveries);
  const int Berger = Col("Dr. Berger"), Van = Col("Van 1");
  Days().TimeToTop(Hm(10));
  const QPoint Target = Screen({(Days().CellRect(Van, Days().TimeToRow(Hm(13))).Left +
                                 Days().CellRect(Van, Days().TimeToRow(Hm(13))).Right) / 2,
                                Days().CellRect(Van, Days().TimeToRow(Hm(13))).Top + 2});
  DragAppt(Novak, Berger, Target, false);
  ASSERT_TRUE(WaitUntil([&] { return Names(Novak) == std::vector<std::string>{"Van 1"}; }));
  EXPECT_TRUE(WaitUntil([&] { return StatusText().contains("Double booking"); })) << StatusText().toStdString();
  const auto& Marked = FWindow->DoubleBooked();
  EXPECT_NE(std::find(Marked.begin(), Marked.end(), Novak->ID()), Marked.end());
  EXPECT_NE(std::find(Marked.begin(), Marked.end(), Deliveries->ID()), Marked.end());
  Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return Names(Novak) == std::vector<std::string>{"Dr. Berger"}; }));
  EXPECT_TRUE(FWindow->DoubleBooked().empty());
}

// A resource whose rule forbids overlaps (set from the list's menu, kept in the store)
// takes no double booking: the drop is taken back and said.
TEST_F(FrontDeskFlows, AResourceThatTakesNoOverlapsRefusesADoubleBooking) {
  OpenWindow();
  QListWidget* List = FWindow->ResourceList();
  QListWidgetItem* VanItem = List->findItems("Van 1", Qt::MatchExactly).front();
  const QPoint OnVan = List->viewport()->mapToGlobal(List->visualItemRect(VanItem).center());
  // The menu runs its own loop: it is answered with the keys from a timer once it shows.
  bool Answered = false;
  auto* Poll = new QTimer;
  QObject::connect(Poll, &QTimer::timeout, [Poll, &Answered] {
    auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!Menu) return;
    Poll->stop();
    Poll->deleteLater();
    QTimer::singleShot(3000, Menu, [Menu] { Menu->close(); });  // keys that never came
    Xdo({"key", "Down"});
    Xdo({"key", "Return"});
    Answered = true;
  });
  Poll->start(25);
  Xdo({"mousemove", std::to_string(OnVan.x()), std::to_string(OnVan.y()), "click", "3"});
  ASSERT_TRUE(WaitUntil([&] { return Answered; })) << "no menu on the resource";
  ASSERT_TRUE(WaitUntil([&] { return FApp->Store().ForbidsOverlaps("Van 1"); }))
      << "the rule was not kept in the store";
  TKIRVAAppt* Novak = FindByText("Patient: J. Novak (follow-up)");
  ASSERT_NE(Novak, nullptr);
  const int Berger = Col("Dr. Berger"), Van = Col("Van 1");
  Days().TimeToTop(Hm(10));
  const TRect Cell = Days().CellRect(Van, Days().TimeToRow(Hm(13)));
  DragAppt(Novak, Berger, Screen({(Cell.Left + Cell.Right) / 2, Cell.Top + 2}), false);
  EXPECT_TRUE(WaitUntil([&] { return StatusText().contains("takes no overlapping"); })) << StatusText().toStdString();
  EXPECT_EQ(Names(Novak), std::vector<std::string>{"Dr. Berger"});
  TStoredAppt Stored;
  ASSERT_TRUE(FApp->Store().LoadAppt(Novak->ID(), Stored));
  EXPECT_EQ(Stored.Schedules, std::vector<std::string>{"Dr. Berger"});
  EXPECT_EQ(Stored.StartTime, Hm(15, 30));
  EXPECT_FALSE(FWindow->UndoStack()->canUndo()) << "a refused change is no step";
}

// The layout, minutes per row and the window's size come back in the next run.
TEST_F(FrontDeskFlows, TheViewIsRememberedBetweenRuns) {
  OpenWindow();
  Key("ctrl+2");
  ASSERT_TRUE(WaitUntil([&] { return FApp->ShowingWeek(); }));
  FWindow->SetGranularity(15);
  FWindow->resize(900, 650);
  QTest::qWait(200);
  Key("ctrl+q");
  ASSERT_TRUE(WaitUntil([&] { return !FWindow->isVisible(); }));
  CloseWindow();
  OpenWindow(false);
  EXPECT_TRUE(FApp->ShowingWeek());
  EXPECT_EQ(Days().Granularity(), 15);
  EXPECT_EQ(FWindow->size(), QSize(900, 650));
}

// Every action is in a menu with its key; F1 lists the keys; Ctrl+T goes to today.
TEST_F(FrontDeskFlows, EveryActionHasAMenuEntryWithItsKey) {
  OpenWindow();
  std::vector<std::pair<std::string, std::string>> Entries;
  std::function<void(QMenu*)> Walk = [&](QMenu* Menu) {
    for (QAction* A : Menu->actions()) {
      if (A->menu()) Walk(A->menu());
      std::string Text = A->text().toStdString();
      std::string Keys = A->shortcut().toString().toStdString();
      if (const auto Tab = Text.find('\t'); Tab != std::string::npos) {
        Keys = Text.substr(Tab + 1);
        Text.resize(Tab);
      }
      std::erase(Text, '&');
      Entries.emplace_back(Text, Keys);
    }
  };
  for (QAction* Top : FWindow->menuBar()->actions()) Walk(Top->menu());
  const std::pair<std::string, std::string> Expected[] = {
      {"New appointment...", "Ins"}, {"Delete", "Del"},         {"Cancel typing", "Esc"},
      {"Today", "Ctrl+T"},           {"Previous", "Ctrl+Left"}, {"Next", "Ctrl+Right"},
      {"Undo", "Ctrl+Z"},            {"Redo", "Ctrl+Shift+Z"},  {"Resources side by side", "Ctrl+1"},
      {"One resource across a week", "Ctrl+2"}, {"Keys", "F1"}, {"About KIRVA Scheduler", ""},
      {"Save now", "Ctrl+S"},        {"Print...", "Ctrl+P"},    {"Quit", "Ctrl+Q"}};
  for (const auto& E : Expected)
    EXPECT_NE(std::find(Entries.begin(), Entries.end(), E), Entries.end()) << E.first << " " << E.second;

  bool Shown = false;
  std::string Keys;
  WhenDialogShows(
      [&](QWidget* Box) {
        Keys = qobject_cast<QMessageBox*>(Box)->text().toStdString();
        qobject_cast<QMessageBox*>(Box)->reject();
      },
      Shown);
  Key("F1");
  ASSERT_TRUE(WaitUntil([&] { return Shown; })) << "F1 showed no key list";
  EXPECT_NE(Keys.find("Ctrl+Z"), std::string::npos);
  Key("ctrl+Right");  // the view's own key: the next day
  Click(CellCentre(Col("Room B"), Hm(12)));
  Key("ctrl+Right");
  ASSERT_TRUE(WaitUntil([&] { return FApp->Date() != kirva::Date(); }));
  Key("ctrl+t");
  EXPECT_TRUE(WaitUntil([&] { return FApp->Date() == kirva::Date(); }));
}

// An empty file the user named gets the tables and no sample appointments.
TEST_F(FrontDeskFlows, AnEmptyFileGetsNoSamples) {
  { std::ofstream(DbFile()).flush(); }
  ASSERT_EQ(fs::file_size(DbFile()), 0u);
  OpenWindow();
  EXPECT_EQ(StoredCount(), 0);
  EXPECT_TRUE(FApp->Store().Resources().empty());
  EXPECT_FALSE(FApp->SeededNow());
  EXPECT_GT(fs::file_size(DbFile()), 0u) << "the tables were not made";
}

// Printed pages name the store, not the folder it is in.
TEST_F(FrontDeskFlows, PrintedPagesNameTheStoreNotItsPath) {
  OpenWindow();
  const std::string Pdf = (FDir / "pages.pdf").string();
  ASSERT_TRUE(FWindow->ExportPdf(Pdf));
  std::string Text;
  ASSERT_EQ(test::RunProgram(test::FindProgram("pdftotext"), {"-layout", Pdf, "-"}, &Text), 0);
  EXPECT_NE(Text.find("front-desk.db (SQLite)"), std::string::npos) << Text;
  EXPECT_EQ(Text.find(FDir.string()), std::string::npos) << Text;
}

}  // namespace
}  // namespace kirva
