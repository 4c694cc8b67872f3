// The calendar in the window, on a real X server: a series imported through File > Import
// shows at once, and dragging one of its occurrences asks, after the drop, whether the
// change is for this one, the following ones or all of them; Ctrl+Z takes the whole change
// back, whatever it reached, and Ctrl+Shift+Z makes it again.
#include "apps/Scheduler/EndToEnd/WindowFixture.h"

namespace kirva {
namespace {

class CalendarWindow : public SchedulerWindowTest {
protected:
  // A daily series at 10:00 (floating: at 10:00 in any zone) from the day shown, in Room B.
  std::string SeriesFile() {
    const std::string Path = (FDir / "series.ics").string();
    std::ofstream(Path, std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:standup@test\r\nDTSTART:"
        << FormatDateTime("yyyymmdd", FApp->Date()) << "T100000\r\nDURATION:PT30M\r\n"
        << "RRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Standup\r\nCATEGORIES:Room B\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return Path;
  }
  static void Press(QWidget* Dialog, const QString& Text) {
    for (QAbstractButton* B : Dialog->findChildren<QAbstractButton*>())
      if (B->text() == Text) {
        B->click();
        return;
      }
    ADD_FAILURE() << "no button " << Text.toStdString();
  }
  // The appointment with that text on the day shown.
  TKIRVAAppt* Today(const std::string& Text) {
    for (int I = 0; I < FApp->Server().ApptCount(); ++I) {
      TKIRVAAppt* A = FApp->Server().GetAppt(I);
      if (A->Description() == Text && A->ScheduleCount() && Trunc(A->StartDate()) == Trunc(FApp->Date())) return A;
    }
    return nullptr;
  }
};

TEST_F(CalendarWindow, ADraggedOccurrenceAsksAfterTheDropAndMovesTheWholeSeries) {
  OpenWindow();
  ASSERT_TRUE(FWindow->ImportCalendar(SeriesFile())) << (FWindow->Shown().empty() ? "" : FWindow->Shown().back());
  TKIRVAAppt* Standup = FindByText("Standup");
  ASSERT_NE(Standup, nullptr) << "the import does not show";
  bool Asked = false;
  QString Question;
  WhenDialogShows(
      [&](QWidget* Dialog) {
        if (auto* Box = qobject_cast<QMessageBox*>(Dialog)) Question = Box->text();
        Press(Dialog, "&All");
      },
      Asked);
  DragAppt(Standup, Col("Room B"), CellCentre(Col("Room B"), EncodeTime(12, 0, 0, 0)), false);
  ASSERT_TRUE(WaitUntil([&] { return Asked; })) << "no question after the drop";
  EXPECT_TRUE(Question.contains("repeats")) << Question.toStdString();
  TStoredAppt Series;
  ASSERT_TRUE(WaitUntil([&] {
    return FApp->Store().LoadAppt("standup@test", Series) && Series.StartTime == EncodeTime(12, 0, 0, 0);
  })) << "the series did not move";
  EXPECT_TRUE(FApp->Store().LoadOverrides("standup@test").empty());
  // The next day's occurrence moved with it.
  FWindow->Step(1);
  ASSERT_TRUE(WaitUntil([&] {
    TKIRVAAppt* Next = FindByText("Standup");
    return Next && Next->StartTime() == EncodeTime(12, 0, 0, 0);
  }));
}

// Every row of the store, versions aside.
std::vector<TStoredAppt> AllRows(TSchedulerStore& Store) {
  std::vector<TStoreProblem> Problems;
  std::vector<TStoredAppt> Rows = Store.LoadAll(Problems);
  for (TStoredAppt& R : Rows) R.Version = 0;
  std::sort(Rows.begin(), Rows.end(), [](const TStoredAppt& A, const TStoredAppt& B) { return A.ID < B.ID; });
  return Rows;
}

std::string Rows(const std::vector<TStoredAppt>& All) {
  std::string Out;
  for (const TStoredAppt& A : All)
    Out += A.ID + " " + FormatDateTime("yyyy-mm-dd hh:nn", A.StartDateTime()) + " " + A.RRule + " ex " + A.ExDates +
           " seq " + std::to_string(A.Sequence) + " mod " + A.LastModified + "\n";
  return Out;
}

TEST_F(CalendarWindow, UndoTakesBackADragOfASeriesWhateverItReachedAndRedoMakesItAgain) {
  for (const char* Answer : {"&This one", "This and &following", "&All"}) {
    SCOPED_TRACE(Answer);
    fs::remove(DbFile());
    OpenWindow();
    ASSERT_TRUE(FWindow->ImportCalendar(SeriesFile()));
    // The second occurrence, so that "this and following" splits the series.
    FWindow->Step(1);
    TKIRVAAppt* Standup = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (Standup = Today("Standup")) != nullptr; }));
    const std::vector<TStoredAppt> Before = AllRows(FApp->Store());
    bool Asked = false;
    WhenDialogShows([&](QWidget* Dialog) { Press(Dialog, Answer); }, Asked);
    DragAppt(Standup, Col("Room B"), CellCentre(Col("Room B"), EncodeTime(12, 0, 0, 0)), false);
    ASSERT_TRUE(WaitUntil([&] { return Asked; }));
    const bool ThisOne = std::string(Answer) == "&This one";
    ASSERT_TRUE(WaitUntil([&] {
      return AllRows(FApp->Store()) != Before && FApp->Store().LoadOverrides("standup@test").empty() != ThisOne;
    })) << Rows(AllRows(FApp->Store()));
    const std::vector<TStoredAppt> After = AllRows(FApp->Store());
    Key("ctrl+z");
    ASSERT_TRUE(WaitUntil([&] { return AllRows(FApp->Store()) == Before; }))
        << "not undone: " << (FWindow->Shown().empty() ? StatusText().toStdString() : FWindow->Shown().back()) << "\n"
        << Rows(AllRows(FApp->Store())) << "wanted\n"
        << Rows(Before);
    EXPECT_TRUE(FApp->Store().LoadOverrides("standup@test").empty());
    // Said as the user made it: one change of one appointment, whatever rows it wrote.
    EXPECT_EQ(StatusText().toStdString(), "Undone: Change \"Standup\"");
    ASSERT_TRUE(WaitUntil([&] {
      TKIRVAAppt* Shown = Today("Standup");
      return Shown && Shown->StartTime() == EncodeTime(10, 0, 0, 0);
    })) << "the view does not show the undone series";
    Key("ctrl+shift+z");
    ASSERT_TRUE(WaitUntil([&] { return AllRows(FApp->Store()) == After; })) << "not redone";
    ASSERT_TRUE(WaitUntil([&] {
      TKIRVAAppt* Shown = Today("Standup");
      return Shown && Shown->StartTime() == EncodeTime(12, 0, 0, 0);
    }));
    CloseWindow();
  }
}

}  // namespace
}  // namespace kirva
