// The month view in the window, on a real X server: Ctrl+4 shows the chosen day's month with
// its appointments, an appointment dragged to another day moves there at its times (with
// Ctrl a copy does), Page Down goes to the next month, and Return opens the day in the day
// view; everything read back from the store.
#include <QAction>

#include "Framework/Metafile.h"

#include "apps/Scheduler/EndToEnd/WindowFixture.h"
#include "apps/Scheduler/MonthPane.h"

namespace kirva {
namespace {

class MonthWindow : public SchedulerWindowTest {
protected:
  TKIRVAMonth& Month() { return FWindow->MonthPane()->Month(); }
  QPoint MonthScreen(const TPoint& P) {
    const TPoint S = Month().ClientToScreen(P);
    return {S.X, S.Y};
  }
  // The middle of the line of the appointment with Text on Day, when the day lists it.
  std::optional<QPoint> EntryCentre(TDate Day, const std::string& Text) {
    const TMonthGridLayout L = Month().Layout();
    const int Cell = L.CellOf(Day);
    if (Cell < 0) return std::nullopt;
    const auto& Entries = Month().CellEntries(Cell);
    for (int I = 0; I < L.ShownEntries(Cell, static_cast<int>(Entries.size())); ++I)
      if (Entries[static_cast<std::size_t>(I)].Appt->Description() == Text) {
        const TRect R = L.EntryRect(Cell, I);
        return MonthScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
      }
    return std::nullopt;
  }
  QPoint DayCentre(TDate Day) {
    const TRect R = Month().Layout().CellRect(Month().Layout().CellOf(Day));
    return MonthScreen({(R.Left + R.Right) / 2, R.Bottom - 6});
  }
  void DragTo(const QPoint& From, const QPoint& To, bool Copy) {
    if (Copy) Xdo({"keydown", "ctrl"});
    auto Args = At(From);
    Args.insert(Args.end(), {"mousedown", "1"});
    Xdo(Args);
    for (int Step = 1; Step <= 8; ++Step) Xdo(At(From + (To - From) * Step / 8));
    Xdo({"mouseup", "1"});
    if (Copy) Xdo({"keyup", "ctrl"});
    QTest::qWait(200);
  }
  // Every stored appointment with Text, read from the store.
  std::vector<TStoredAppt> StoredAll(const std::string& Text, TDate From, TDate To) {
    std::vector<TStoredAppt> Found;
    for (const TStoredResource& R : FApp->Store().Resources())
      for (TDate D = From; D <= To; D += 1) {
        std::vector<TStoreProblem> Problems;
        for (const TStoredAppt& A : FApp->Store().LoadAppts(R.Name, D, Problems))
          if (A.Description == Text && A.StartDay == static_cast<std::int64_t>(D) &&
              std::none_of(Found.begin(), Found.end(), [&](const TStoredAppt& F) { return F.ID == A.ID; }))
            Found.push_back(A);
      }
    return Found;
  }
};

TEST_F(MonthWindow, TheMonthShowsTheDaysAndAnAppointmentDraggedToAnotherDayMovesOrCopies) {
  OpenWindow();
  const TDate Today = FApp->ChosenDate();
  const std::string Resource = FApp->ShownResources().front();
  TKIRVAAppt* A = nullptr;
  bool Created = false;
  FApp->Server().RequestAppt("", A, Created);
  A->SetStartEnd(Today, EncodeTime(7, 10, 0, 0), Today, EncodeTime(7, 40, 0, 0));
  A->SetDescription("Month check");
  A->AddSchedule(Resource);
  ASSERT_EQ(StoredAll("Month check", Today, Today).size(), 1u);

  Key("ctrl+4");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->ShowingMonth() && FWindow->MonthPane()->Host()->isVisible(); }));
  EXPECT_FALSE(FWindow->DaysWidget()->isVisible());
  EXPECT_EQ(Month().Date(), Today);
  ASSERT_TRUE(WaitUntil([&] { return EntryCentre(Today, "Month check").has_value(); }))
      << "the new appointment is not listed on its day";
  EXPECT_TRUE(WaitUntil([&] { return Month().LastPaint().EntriesDrawn > 0; }));
  // An entry without a colour of its own takes its resource's.
  FWindow->SetResourceColor(Resource, RGB(20, 140, 60));
  const int Cell = Month().Layout().CellOf(Today);
  ASSERT_TRUE(WaitUntil([&] {
    for (const TMonthEntry& E : Month().CellEntries(Cell))
      if (E.Appt == A) return E.Color == RGB(20, 140, 60);
    return false;
  })) << "the resource's colour does not show";

  // With Ctrl, a copy on the next day; the first stays.
  DragTo(*EntryCentre(Today, "Month check"), DayCentre(Today + 1), true);
  ASSERT_TRUE(WaitUntil([&] { return StoredAll("Month check", Today + 1, Today + 1).size() == 1; }))
      << "no copy stored on the next day";
  const TStoredAppt Copy = StoredAll("Month check", Today + 1, Today + 1).front();
  EXPECT_EQ(Copy.StartTime, EncodeTime(7, 10, 0, 0));
  EXPECT_EQ(Copy.EndTime, EncodeTime(7, 40, 0, 0));
  EXPECT_EQ(Copy.Schedules, std::vector<std::string>{Resource});
  EXPECT_EQ(StoredAll("Month check", Today, Today).size(), 1u);

  // Without, the first moves two days on, at its times.
  const std::string ID = A->ID();
  DragTo(*EntryCentre(Today, "Month check"), DayCentre(Today + 2), false);
  TStoredAppt Moved;
  ASSERT_TRUE(WaitUntil([&] {
    return FApp->Store().LoadAppt(ID, Moved) && Moved.StartDay == static_cast<std::int64_t>(Today) + 2;
  })) << "the move did not reach the store";
  EXPECT_EQ(Moved.StartTime, EncodeTime(7, 10, 0, 0));
  EXPECT_EQ(Moved.EndTime, EncodeTime(7, 40, 0, 0));
  EXPECT_TRUE(StoredAll("Month check", Today, Today).empty());
  EXPECT_EQ(Month().Date(), Today + 2);
  EXPECT_EQ(FApp->ChosenDate(), Today + 2);

  // Page Down: the next month; Page Up back; Return opens the day in the day view.
  Key("Next");
  ASSERT_TRUE(WaitUntil([&] { return FApp->ChosenDate() != Today + 2; }));
  int Y1 = 0, M1 = 0, D1 = 0, Y2 = 0, M2 = 0, D2 = 0;
  DecodeDate(Today + 2, Y1, M1, D1);
  DecodeDate(Month().Date(), Y2, M2, D2);
  EXPECT_EQ((Y2 * 12 + M2) - (Y1 * 12 + M1), 1);
  Key("Prior");
  ASSERT_TRUE(WaitUntil([&] { return Month().Date() <= Today + 2; }));
  Key("Left");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return !FWindow->ShowingMonth() && FWindow->DaysWidget()->isVisible(); }))
      << "Return did not open the day";
  const TDate Opened = FApp->ChosenDate();
  EXPECT_EQ(Opened, Month().Date());
  TDate First = 0, Last = 0;
  FApp->ShownRange(First, Last);
  EXPECT_LE(First, Opened);
  EXPECT_GE(Last, Opened);

  // A double click on a day opens it too.
  Key("ctrl+4");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->ShowingMonth(); }));
  QTest::qWait(150);
  const QPoint P = DayCentre(Today + 3);
  auto Args = At(P);
  Args.insert(Args.end(), {"click", "--repeat", "2", "--delay", "80", "1"});
  Xdo(Args);
  ASSERT_TRUE(WaitUntil([&] { return !FWindow->ShowingMonth(); })) << "no day opened";
  EXPECT_EQ(FApp->ChosenDate(), Today + 3);
}

TEST_F(MonthWindow, InTheMonthViewPrintingAndExportingGiveTheMonthOnOnePage) {
  OpenWindow();
  const TDate Today = FApp->ChosenDate();
  TKIRVAAppt* A = nullptr;
  bool Created = false;
  FApp->Server().RequestAppt("", A, Created);
  A->SetStartEnd(Today, EncodeTime(6, 5, 0, 0), Today, EncodeTime(6, 35, 0, 0));
  A->SetDescription("Printed");
  A->AddSchedule(FApp->ShownResources().front());
  Key("ctrl+4");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->ShowingMonth(); }));

  const std::string Pdf = (FDir / "month.pdf").string();
  ASSERT_TRUE(FWindow->ExportPdf(Pdf)) << (FWindow->Shown().empty() ? "" : FWindow->Shown().back());
  ASSERT_TRUE(fs::exists(Pdf));
  EXPECT_GT(fs::file_size(Pdf), 1000u);
  const TKIRVAMonthPrinter* P = FWindow->MonthPane()->Printer();
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->GetPageCount(), 1);
  int Y = 0, M = 0, D = 0;
  DecodeDate(Today, Y, M, D);
  bool Title = false, Entry = false;
  for (const TMetaRecord& R : P->GetPage(0)->Records()) {
    if (R.Kind != mrText) continue;
    Title = Title || R.Text == FormatSettings().LongMonthNames[M - 1] + " " + std::to_string(Y);
    Entry = Entry || R.Text.find("Printed") != std::string::npos;
  }
  EXPECT_TRUE(Title);
  EXPECT_TRUE(Entry);

  // The EMF pages are the month's too; back in the day view, the day's pages again.
  ASSERT_TRUE(FWindow->ExportEmf((FDir / "month").string()));
  EXPECT_TRUE(fs::exists(FDir / "month_1.emf"));
  EXPECT_FALSE(fs::exists(FDir / "month_2.emf"));
  FWindow->SetMonthView(false);
  ASSERT_TRUE(FWindow->ExportPdf((FDir / "day.pdf").string()));
  EXPECT_GT(FApp->Printer().GetPageCount(), 0);
}

}  // namespace
}  // namespace kirva
