// Whole-day appointments in the window, on a real X server: an imported all-day event shows
// as a bar above the hours, dragged into the hours it becomes a timed appointment, dragged
// back it is all day again, and the details' "All day" check box does the same; the store
// keeps the flag each time.
#include "apps/Scheduler/EndToEnd/WindowFixture.h"

#include <QCheckBox>

namespace kirva {
namespace {

class AllDayBandWindow : public SchedulerWindowTest {
protected:
  // An all-day event on the day shown, in Room B.
  std::string HolidayFile() {
    const std::string Path = (FDir / "holiday.ics").string();
    std::ofstream(Path, std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:fair@test\r\n"
        << "DTSTART;VALUE=DATE:" << FormatDateTime("yyyymmdd", FApp->Date()) << "\r\n"
        << "DTEND;VALUE=DATE:" << FormatDateTime("yyyymmdd", FApp->Date() + 1) << "\r\n"
        << "SUMMARY:Trade fair\r\nCATEGORIES:Room B\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return Path;
  }
  // The middle of a bar, on the screen.
  QPoint BarCentre(int C, const TKIRVAAppt* Appt) {
    const TRect R = Days().GetBandBarRect(C, Appt);
    return Screen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  // Presses at From and lets go at To in steps the drag threshold sees.
  void DragFromTo(const QPoint& From, const QPoint& To) {
    auto Args = At(From);
    Args.push_back("mousedown");
    Args.push_back("1");
    Xdo(Args);
    for (int Step = 1; Step <= 8; ++Step) Xdo(At(From + (To - From) * Step / 8));
    Xdo({"mouseup", "1"});
    QTest::qWait(200);
  }
  std::optional<TStoredAppt> StoredByID(const std::string& ID) {
    TStoredAppt A;
    if (!FApp->Store().LoadAppt(ID, A)) return std::nullopt;
    return A;
  }
};

TEST_F(AllDayBandWindow, AWholeDayEventIsABarThatDragsIntoTheHoursAndBack) {
  OpenWindow();
  ASSERT_TRUE(Days().AllDayBand());
  ASSERT_TRUE(FWindow->ImportCalendar(HolidayFile()));
  TKIRVAAppt* Fair = FindByText("Trade fair");
  ASSERT_NE(Fair, nullptr) << "the import does not show";
  EXPECT_TRUE(Fair->AllDay());
  const int B = Col("Room B");
  ASSERT_TRUE(WaitUntil([&] { return !IsRectEmpty(Days().GetBandBarRect(B, Fair)); }))
      << "no bar in the band";
  FWindow->grab().save(QString::fromStdString((FDir / "all-day-band.png").string()));

  // Into the hours: 14:00, one row long, no longer all day.
  DragFromTo(BarCentre(B, Fair), CellCentre(B, EncodeTime(14, 0, 0, 0)));
  ASSERT_TRUE(WaitUntil([&] {
    const auto Row = StoredByID("fair@test");
    return Row && !Row->AllDay && Row->StartTime == EncodeTime(14, 0, 0, 0);
  })) << "the drop into the hours was not stored";
  Fair = FindByText("Trade fair");
  ASSERT_NE(Fair, nullptr);
  EXPECT_FALSE(Fair->AllDay());
  EXPECT_EQ(StoredByID("fair@test")->EndTime, EncodeTime(14, 30, 0, 0));
  EXPECT_TRUE(IsRectEmpty(Days().GetBandBarRect(B, Fair)));
  FWindow->grab().save(QString::fromStdString((FDir / "all-day-in-the-hours.png").string()));

  // And back into the band, by its move handle: all day again, in Room A.
  const int A = Col("Room A");
  const TDaysGridLayout L = Days().GridLayout();
  const TRect Band = Days().BandGeometry(L).ColRect(A);
  DragAppt(Fair, B, Screen({(Band.Left + Band.Right) / 2, Band.Bottom - 4}), false);
  ASSERT_TRUE(WaitUntil([&] {
    const auto Row = StoredByID("fair@test");
    return Row && Row->AllDay && Row->Schedules == std::vector<std::string>{"Room A"};
  })) << "the drop into the band was not stored";
  Fair = FindByText("Trade fair");
  ASSERT_NE(Fair, nullptr);
  EXPECT_TRUE(Fair->AllDay());
  EXPECT_FALSE(IsRectEmpty(Days().GetBandBarRect(A, Fair)));
}

TEST_F(AllDayBandWindow, TheDetailsAllDayCheckBoxMakesATimedAppointmentWholeDays) {
  OpenWindow();
  const int B = Col("Room B");
  SelectCells(B, EncodeTime(10, 0, 0, 0), EncodeTime(10, 0, 0, 0));
  Type("Inventory");
  Key("Return");
  TKIRVAAppt* Made = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (Made = FindByText("Inventory")) != nullptr; }));
  Days().SetSelAppt(Made);
  bool Shown = false;
  WhenDialogShows(
      [&](QWidget* Dialog) {
        QCheckBox* Box = nullptr;
        for (QCheckBox* C : Dialog->findChildren<QCheckBox*>())
          if (C->text() == "All day") Box = C;
        if (!Box) {
          ADD_FAILURE() << "no All day check box";
          qobject_cast<QDialog*>(Dialog)->reject();
          return;
        }
        EXPECT_FALSE(Box->isChecked());
        Box->click();
        Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      Shown);
  Key("ctrl+d");
  ASSERT_TRUE(WaitUntil([&] { return Shown; })) << "no details dialog";
  ASSERT_TRUE(WaitUntil([&] {
    const auto Row = Stored("Inventory");
    return Row && Row->AllDay;
  })) << "the store did not get the flag";
  const auto Row = Stored("Inventory");
  EXPECT_EQ(Row->StartTime, 0);
  EXPECT_TRUE(Row->TZID.empty());
  Made = FindByText("Inventory");
  ASSERT_NE(Made, nullptr);
  EXPECT_FALSE(IsRectEmpty(Days().GetBandBarRect(B, Made)));
}

}  // namespace
}  // namespace kirva
