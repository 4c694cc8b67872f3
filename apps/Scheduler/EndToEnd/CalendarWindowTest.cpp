// The calendar in the window, on a real X server: a series imported through File > Import
// shows at once, and dragging one of its occurrences asks, after the drop, whether the
// change is for this one, the following ones or all of them.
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

}  // namespace
}  // namespace kirva
