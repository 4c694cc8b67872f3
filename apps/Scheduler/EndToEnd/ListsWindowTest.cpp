// The window's search and agenda on a real X server: Ctrl+F finds what no loaded day holds
// and shows it; the agenda lists the coming days, is edited in place with the keys and
// prints; a resource's colour reaches the day view and the store.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Scheduler/AgendaView.h"
#include "apps/Scheduler/EndToEnd/WindowFixture.h"
#include "apps/Scheduler/SearchPanel.h"
#include "apps/Store/SqliteStore.h"

namespace kirva {
namespace {

class ListsWindow : public SchedulerWindowTest {
protected:
  static TStoredAppt Appt(const std::string& ID, const std::string& Resource, TDate Day, int Hour,
                          const std::string& Text) {
    TStoredAppt A;
    A.ID = ID;
    A.Schedules = {Resource};
    A.StartDay = A.EndDay = static_cast<std::int64_t>(Day);
    A.StartTime = EncodeTime(Hour, 0, 0, 0);
    A.EndTime = EncodeTime(Hour, 30, 0, 0);
    A.Description = Text;
    return A;
  }
  // The store the window opens: Room B hidden; nothing seeded.
  void MakeStore(const std::vector<TStoredAppt>& Appts) {
    TSqliteStore Store(DbFile());
    Store.SetResourceShown("Room A", true);
    Store.SetResourceShown("Room B", false);
    for (const TStoredAppt& A : Appts) Store.SaveAppt(A);
  }
  void FocusWindow() {
    Click(Screen({Days().Width() / 2, Days().Height() - 20}));
    QTest::qWait(100);
  }
  // The agenda's item rows: "day|description" each.
  std::vector<std::string> AgendaRows() {
    TAgendaModel& M = FWindow->Agenda()->Model();
    std::vector<std::string> Rows;
    for (int D = 0; D < M.rowCount(); ++D) {
      const QModelIndex Day = M.index(D, 0);
      for (int I = 0; I < M.rowCount(Day); ++I)
        Rows.push_back(std::to_string(D) + "|" +
                       M.data(M.index(I, TAgendaModel::colDescription, Day), Qt::DisplayRole).toString().toStdString());
    }
    return Rows;
  }
  QModelIndex AgendaItem(const std::string& Text, int Column) {
    TAgendaModel& M = FWindow->Agenda()->Model();
    for (int D = 0; D < M.rowCount(); ++D) {
      const QModelIndex Day = M.index(D, 0);
      for (int I = 0; I < M.rowCount(Day); ++I)
        if (M.data(M.index(I, TAgendaModel::colDescription, Day), Qt::EditRole).toString().toStdString() == Text)
          return M.index(I, Column, Day);
    }
    return {};
  }
};

TEST_F(ListsWindow, CtrlFFindsAcrossTheStoreAndShowsTheChosenMatchSelected) {
  const TDate Today = Date();
  TStoredAppt Physio = Appt("physio", "Room A", Today - 20, 14, "Physio group");
  Physio.RRule = "FREQ=WEEKLY";
  MakeStore({Appt("far", "Room B", Today + 60, 10, "Röntgen Kontrolle"), Physio,
             Appt("lunch", "Room A", Today, 12, "Team lunch")});
  OpenWindow();
  FocusWindow();
  Key("ctrl+f");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->Search()->Field()->hasFocus(); })) << "Ctrl+F left the keys elsewhere";
  Type("RONTG");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->Search()->List()->count() == 1; }));
  EXPECT_TRUE(FWindow->Search()->List()->item(0)->text().contains("Room B"));
  Key("Return");
  // Its day, its resource shown again (in the list too), the appointment selected.
  ASSERT_TRUE(WaitUntil([&] { return Days().SelAppt() && Days().SelAppt()->Description() == "Röntgen Kontrolle"; }));
  EXPECT_EQ(FApp->Date(), Today + 60);
  EXPECT_EQ(Days().Cols()->Items(Col("Room B"))->SchedName(), "Room B");
  EXPECT_EQ(FWindow->ResourceList()->findItems("Room B", Qt::MatchExactly)[0]->checkState(), Qt::Checked);
  TStoredResource B;
  for (const TStoredResource& R : TSqliteStore(DbFile()).Resources())
    if (R.Name == "Room B") B = R;
  EXPECT_TRUE(B.Shown) << "showing the resource again was not kept";

  // A series once, at its next occurrence from today; choosing it selects that occurrence.
  Key("ctrl+f");
  Type("physio");
  ASSERT_TRUE(WaitUntil([&] {
    return FWindow->Search()->List()->count() == 1 && FWindow->Search()->Result().Hits.size() == 1 &&
           FWindow->Search()->Result().Hits[0].Row.ID == "physio";
  }));
  const TSearchHit Hit = FWindow->Search()->Result().Hits[0];
  EXPECT_TRUE(Hit.Series);
  const std::int64_t Next = DayOf(Hit.Start);
  EXPECT_GE(Next, static_cast<std::int64_t>(Today));
  EXPECT_LT(Next, static_cast<std::int64_t>(Today) + 7);
  EXPECT_EQ((Next - static_cast<std::int64_t>(Today - 20)) % 7, 0);
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return Days().SelAppt() && Days().SelAppt()->Description() == "Physio group"; }));
  EXPECT_EQ(static_cast<std::int64_t>(Trunc(Days().SelAppt()->StartDate())), Next);
  EXPECT_EQ(Days().SelAppt()->ID(), Hit.Occurrence.ID);

  // Down in the field walks the list; Return chooses the one it is at.
  Key("ctrl+f");
  Type("room a");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->Search()->List()->count() == 2; }));  // the series once
  Key("Down");
  EXPECT_EQ(FWindow->Search()->List()->currentRow(), 1);
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return Days().SelAppt() && Days().SelAppt()->Description() == FWindow->Search()->Result().Hits[1].Occurrence.Description; }));

  // From the month view, a match is shown in the day view, selected there.
  FWindow->SetMonthView(true);
  ASSERT_TRUE(FWindow->ShowingMonth());
  Key("ctrl+f");
  Type("RONTG");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->Search()->List()->count() == 1; }));
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return !FWindow->ShowingMonth(); })) << "the match was not shown in the day view";
  ASSERT_TRUE(WaitUntil([&] { return Days().SelAppt() && Days().SelAppt()->Description() == "Röntgen Kontrolle"; }));

  // A text without matches says so.
  Key("ctrl+f");
  Type("nobody here");
  ASSERT_TRUE(WaitUntil([&] { return FWindow->Search()->findChild<QLabel*>("search-count")->text() == "No appointment matches."; }));
  EXPECT_EQ(FWindow->Search()->List()->count(), 0);
}

TEST_F(ListsWindow, TheAgendaListsTheComingDaysIsEditedInPlaceAndPrints) {
  const TDate Today = Date();
  TStoredAppt Standup = Appt("standup", "Room A", Today, 8, "Standup");
  Standup.RRule = "FREQ=DAILY;COUNT=3";
  MakeStore({Standup, Appt("check", "Room A", Today + 1, 9, "Checkup"),
             Appt("hidden", "Room B", Today + 1, 11, "Hidden resource's"),
             Appt("later", "Room A", Today + 20, 9, "Far ahead")});
  OpenWindow();
  FocusWindow();
  Key("ctrl+g");
  ASSERT_TRUE(WaitUntil([&] { return AgendaRows().size() == 4; })) << AgendaRows().size();
  EXPECT_EQ(AgendaRows(), (std::vector<std::string>{"0|Standup", "1|Standup", "1|Checkup", "2|Standup"}));
  FWindow->Agenda()->SetDays(30);
  ASSERT_TRUE(WaitUntil([&] { return AgendaRows().size() == 5; }));

  // The description, typed in place.
  QTreeView* Tree = FWindow->Agenda()->Tree();
  Tree->setFocus();
  Tree->setCurrentIndex(AgendaItem("Checkup", TAgendaModel::colDescription));
  Key("F2");
  Key("ctrl+a");
  Type("Checkup, bring X-ray");
  Key("Return");
  TStoredAppt Stored;
  ASSERT_TRUE(WaitUntil([&] {
    return TSqliteStore(DbFile()).LoadAppt("check", Stored) && Stored.Description == "Checkup, bring X-ray";
  })) << "the typed description was not saved";
  // A new start moves it, keeping its length, as the list's time editor sets it.
  ASSERT_TRUE(WaitUntil([&] { return AgendaItem("Checkup, bring X-ray", TAgendaModel::colStart).isValid(); }));
  // The item typed into stays the current one when the list is read again.
  EXPECT_EQ(FWindow->Agenda()->Model().ApptID(Tree->currentIndex()), "check");
  Tree->setCurrentIndex(AgendaItem("Checkup, bring X-ray", TAgendaModel::colStart));
  Key("F2");
  Type("1015");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] {
    return TSqliteStore(DbFile()).LoadAppt("check", Stored) && Stored.StartTime == EncodeTime(10, 15, 0, 0);
  })) << "the typed start was not saved: " << Stored.StartTime * 24;
  EXPECT_EQ(Stored.EndTime, EncodeTime(10, 45, 0, 0));
  // The day view, which shows tomorrow after a step, has it too.
  FWindow->Step(1);
  ASSERT_TRUE(WaitUntil([&] { return FindByText("Checkup, bring X-ray") != nullptr; }));
  EXPECT_EQ(FindByText("Checkup, bring X-ray")->StartTime(), EncodeTime(10, 15, 0, 0));
  // An end before the start is refused and said.
  TAgendaModel& M = FWindow->Agenda()->Model();
  ASSERT_TRUE(WaitUntil([&] {
    return M.data(AgendaItem("Checkup, bring X-ray", TAgendaModel::colStart), Qt::EditRole).toTime() == QTime(10, 15);
  }));
  EXPECT_FALSE(M.setData(AgendaItem("Checkup, bring X-ray", TAgendaModel::colEnd), QTime(9, 0), Qt::EditRole));
  EXPECT_TRUE(StatusText().contains("end must come after the start")) << StatusText().toStdString();

  // An occurrence of the series asks which ones the change is for.
  bool Asked = false;
  WhenDialogShows([](QWidget* Dialog) {
    for (QAbstractButton* B : Dialog->findChildren<QAbstractButton*>())
      if (B->text() == "&This one") B->click();
  }, Asked);
  EXPECT_TRUE(M.setData(M.index(0, TAgendaModel::colDescription, M.index(1, 0)), "Standup (short)", Qt::EditRole));
  ASSERT_TRUE(WaitUntil([&] { return Asked; }));
  ASSERT_TRUE(WaitUntil([&] { return AgendaRows().size() == 5 && AgendaRows()[1] == "1|Standup (short)"; }));
  EXPECT_EQ(AgendaRows()[0], "0|Standup");
  EXPECT_EQ(FApp->Store().LoadOverrides("standup").size(), 1u);

  // Printed: the list's text on the page.
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string Pdf = (FDir / "agenda.pdf").string();
  Printer.setOutputFileName(QString::fromStdString(Pdf));
  FWindow->Agenda()->PrintTo(Printer);
  ASSERT_TRUE(fs::exists(Pdf));
  const std::string PdfToText = test::FindProgram("pdftotext");
  if (PdfToText.empty()) {
    if (RequireExternal()) FAIL() << "pdftotext (poppler-utils) is not installed";
    return;
  }
  std::string Output;
  ASSERT_EQ(test::RunProgram(PdfToText, {Pdf, "-"}, &Output, 20000), 0) << Output;
  EXPECT_NE(Output.find("Checkup, bring X-ray"), std::string::npos) << Output;
  EXPECT_NE(Output.find("Standup (short)"), std::string::npos) << Output;
  EXPECT_EQ(Output.find("Hidden resource"), std::string::npos) << Output;
}

TEST_F(ListsWindow, AResourcesColourShowsInTheDayViewAndIsKept) {
  const TDate Today = Date();
  TStoredAppt Own = Appt("own", "Room A", Today, 11, "Own colour");
  Own.Color = RGB(0, 128, 0);
  MakeStore({Appt("plain", "Room A", Today, 9, "No colour"), Own});
  OpenWindow();
  ASSERT_TRUE(WaitUntil([&] { return FindByText("No colour") && FindByText("Own colour"); }));
  const TColor Before = Days().GetApptDispColor(FindByText("No colour"), false);
  FWindow->SetResourceColor("Room A", RGB(200, 40, 40));
  EXPECT_EQ(Days().GetApptDispColor(FindByText("No colour"), false), RGB(200, 40, 40));
  EXPECT_EQ(Days().GetApptDispColor(FindByText("Own colour"), false), RGB(0, 128, 0));
  EXPECT_FALSE(FWindow->ResourceList()->findItems("Room A", Qt::MatchExactly)[0]->icon().isNull());
  // The box on the screen has it.
  QTest::qWait(200);
  const TRect Box = Days().GetApptRect(Col("Room A"), FindByText("No colour"));
  const QImage Shot = FWindow->DaysWidget()->grab().toImage();
  EXPECT_EQ(Shot.pixelColor((Box.Left + Box.Right) / 2 + 10, Box.Bottom - 4), QColor(200, 40, 40));
  CloseWindow();
  EXPECT_EQ(TSqliteStore(DbFile()).Resources()[0].Color, RGB(200, 40, 40));
  OpenWindow();
  ASSERT_TRUE(WaitUntil([&] { return FindByText("No colour") != nullptr; }));
  EXPECT_EQ(Days().GetApptDispColor(FindByText("No colour"), false), RGB(200, 40, 40));
  FWindow->SetResourceColor("Room A", clDefault);
  EXPECT_EQ(Days().GetApptDispColor(FindByText("No colour"), false), Before);
  EXPECT_TRUE(FWindow->ResourceList()->findItems("Room A", Qt::MatchExactly)[0]->icon().isNull());
}

}  // namespace
}  // namespace kirva
