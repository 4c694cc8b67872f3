// The scheduler's window on a real X server, driven by real input: xdotool moves the pointer,
// presses the buttons and types through the X server, as a user at the front desk would.
#include "apps/Scheduler/EndToEnd/WindowFixture.h"

namespace kirva {
namespace {

TEST_F(SchedulerWindowTest, AFrontDeskDayTypedMovedSharedClosedAndReopenedThenPrinted) {
  OpenWindow();
  const TDate Day = kirva::Date();
  ASSERT_EQ(FApp->Date(), Day);

  // Select 10:00 to 11:00 in Room B and type the appointment in.
  const int RoomB = Col("Room B");
  const QPoint Ten = CellCentre(RoomB, EncodeTime(10, 0, 0, 0));
  const QPoint HalfPast = CellCentre(RoomB, EncodeTime(10, 30, 0, 0));
  {
    auto Args = At(Ten);
    Args.insert(Args.end(), {"mousedown", "1", "mousemove", std::to_string(HalfPast.x()),
                             std::to_string(HalfPast.y()), "mouseup", "1"});
    Xdo(Args);
  }
  Xdo({"type", "--delay", "40", "Dentist"});
  Click(CellCentre(Col("Room A"), EncodeTime(17, 0, 0, 0)));  // elsewhere: the text is kept
  ASSERT_TRUE(WaitUntil([&] { return FindByText("Dentist") != nullptr; }))
      << "typing into the selection made no appointment";
  TKIRVAAppt* Appt = FindByText("Dentist");
  EXPECT_EQ(Names(Appt), std::vector<std::string>{"Room B"});
  EXPECT_EQ(Appt->StartDateTime(), Day + EncodeTime(10, 0, 0, 0));
  EXPECT_EQ(Appt->EndDateTime(), Day + EncodeTime(11, 0, 0, 0));

  // Drag it to Dr. Berger; then Ctrl-drag a copy to Van 1.
  const int Berger = Col("Dr. Berger");
  const TRect R = Days().GetApptRect(RoomB, Appt);
  const QPoint Over = Screen({(R.Left + R.Right) / 2, R.Top + 2}) +
                      QPoint(ColLeft(Berger) - ColLeft(RoomB), 0);
  DragAppt(Appt, RoomB, Over, false);
  ASSERT_TRUE(WaitUntil([&] { return Names(Appt) == std::vector<std::string>{"Dr. Berger"}; }))
      << "the drag left it in " << Names(Appt).front();
  EXPECT_EQ(Appt->StartDateTime(), Day + EncodeTime(10, 0, 0, 0));

  const int Van = Col("Van 1");
  const TRect B = Days().GetApptRect(Berger, Appt);
  const QPoint OverVan = Screen({(B.Left + B.Right) / 2, B.Top + 2}) +
                         QPoint(ColLeft(Van) - ColLeft(Berger), 0);
  DragAppt(Appt, Berger, OverVan, true);
  ASSERT_TRUE(WaitUntil([&] { return Appt->ScheduleCount() == 2; }))
      << "the Ctrl-drag did not share it";
  EXPECT_EQ(Names(Appt), (std::vector<std::string>{"Dr. Berger", "Van 1"}));

  // The screenshot of the README.
  QTest::qWait(300);
  FWindow->grab().save(QString::fromStdString((FDir / "scheduler-window.png").string()));

  // Close with the keyboard (Ctrl+Q), as a user would; then start again.
  Xdo({"key", "ctrl+q"});
  ASSERT_TRUE(WaitUntil([&] { return !FWindow->isVisible(); })) << "Ctrl+Q did not close";
  EXPECT_EQ(FApp->Adapter().PendingCount(), 0);
  CloseWindow();
  OpenWindow();
  TKIRVAAppt* Again = FindByText("Dentist");
  ASSERT_NE(Again, nullptr) << "the appointment was not stored";
  EXPECT_EQ(Names(Again), (std::vector<std::string>{"Dr. Berger", "Van 1"}));
  EXPECT_EQ(Again->StartDateTime(), Day + EncodeTime(10, 0, 0, 0));
  EXPECT_EQ(Again->EndDateTime(), Day + EncodeTime(11, 0, 0, 0));
  EXPECT_TRUE(Days().Cols()->Items(Berger)->Schedule()->HasAppt(Again));
  EXPECT_TRUE(Days().Cols()->Items(Van)->Schedule()->HasAppt(Again));

  // A double click opens the details: the end moves half an hour later, the text grows.
  {
    const TRect R = Days().GetApptRect(Van, Again);
    auto Args = At(Screen({(R.Left + R.Right) / 2, R.Top + 2}));
    Args.insert(Args.end(), {"click", "--repeat", "2", "--delay", "60", "1"});
    bool Shown = false;
    WhenDialogShows(
        [](QWidget* Dialog) {
          const auto Times = Dialog->findChildren<QDateTimeEdit*>();
          ASSERT_EQ(Times.size(), 2);
          Times[1]->setDateTime(Times[1]->dateTime().addSecs(30 * 60));
          Dialog->findChild<QPlainTextEdit*>()->setPlainText("Dentist, check-up");
          Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        Shown);
    Xdo(Args);
    ASSERT_TRUE(WaitUntil([&] { return Shown; })) << "no details dialog on a double click";
    EXPECT_TRUE(WaitUntil([&] { return Again->Description() == "Dentist, check-up"; }));
    EXPECT_EQ(Again->EndDateTime(), Day + EncodeTime(11, 30, 0, 0));
    TStoredAppt Stored;
    ASSERT_TRUE(FApp->Store().LoadAppt(Again->ID(), Stored));
    EXPECT_EQ(Stored.Description, "Dentist, check-up");
    EXPECT_EQ(Stored.EndTime, EncodeTime(11, 30, 0, 0));
  }

  // Insert over a selection opens the details of a new appointment; Cancel leaves nothing.
  for (const bool Keep : {false, true}) {
    const int RoomA = Col("Room A");
    const int Before = FApp->Server().ApptCount();
    const QPoint Three = CellCentre(RoomA, EncodeTime(15, 0, 0, 0));
    const QPoint HalfPast3 = CellCentre(RoomA, EncodeTime(15, 30, 0, 0));
    auto Args = At(Three);
    Args.insert(Args.end(), {"mousedown", "1", "mousemove", std::to_string(HalfPast3.x()),
                             std::to_string(HalfPast3.y()), "mouseup", "1"});
    Xdo(Args);
    bool Shown = false;
    WhenDialogShows(
        [Keep](QWidget* Dialog) {
          Dialog->findChild<QPlainTextEdit*>()->setPlainText("Interview");
          Dialog->findChild<QDialogButtonBox*>()
              ->button(Keep ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
              ->click();
        },
        Shown);
    Xdo({"key", "Insert"});
    ASSERT_TRUE(WaitUntil([&] { return Shown; })) << "Insert opened no details";
    QTest::qWait(100);
    if (!Keep) {
      EXPECT_EQ(FApp->Server().ApptCount(), Before);
      EXPECT_EQ(FindByText("Interview"), nullptr);
      continue;
    }
    TKIRVAAppt* New = FindByText("Interview");
    ASSERT_NE(New, nullptr);
    EXPECT_EQ(Names(New), std::vector<std::string>{"Room A"});
    EXPECT_EQ(New->StartDateTime(), Day + EncodeTime(15, 0, 0, 0));
    EXPECT_EQ(New->EndDateTime(), Day + EncodeTime(16, 0, 0, 0));
    TStoredAppt Stored;
    EXPECT_TRUE(FApp->Store().LoadAppt(New->ID(), Stored));
  }

  // Delete asks first; No keeps the appointment, Yes removes it from the view and the store.
  TKIRVAAppt* Novak = FindByText("Patient: J. Novak (follow-up)");
  ASSERT_NE(Novak, nullptr);
  const std::string NovakID = Novak->ID();
  for (const auto Answer : {QMessageBox::No, QMessageBox::Yes}) {
    const TRect R = Days().GetApptRect(Berger, Novak);
    Click(Screen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}));  // selects it, opens its text
    Xdo({"key", "Escape"});                                            // leaves the text as it was
    ASSERT_EQ(Days().SelAppt(), Novak);
    bool Asked = false;
    WhenDialogShows(
        [Answer](QWidget* Box) {
          if (auto* M = qobject_cast<QMessageBox*>(Box)) M->button(Answer)->click();
        },
        Asked);
    Xdo({"key", "Delete"});
    ASSERT_TRUE(WaitUntil([&] { return Asked; })) << "Delete did not ask";
    QTest::qWait(100);
    TStoredAppt Stored;
    EXPECT_EQ(FApp->Store().LoadAppt(NovakID, Stored), Answer == QMessageBox::No);
  }
  EXPECT_EQ(FindByText("Patient: J. Novak (follow-up)"), nullptr);

  // The print preview opens and shows the pages.
  int PreviewPages = -1;
  QTimer::singleShot(800, [&] {
    if (auto* Dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
      if (auto* View = Dialog->findChild<QPrintPreviewWidget*>()) PreviewPages = View->pageCount();
      Dialog->grab().save(QString::fromStdString((FDir / "print-preview.png").string()));
      Dialog->reject();
    }
  });
  FWindow->PrintPreview();
  EXPECT_EQ(PreviewPages, FApp->Printer().GetPageCount());
  EXPECT_GT(PreviewPages, 0);

  // Export to PDF, read back with poppler.
  const std::string Pdf = (FDir / "export.pdf").string();
  ASSERT_TRUE(FWindow->ExportPdf(Pdf));
  std::string Info, Text, Images;
  ASSERT_EQ(test::RunProgram(test::FindProgram("pdfinfo"), {Pdf}, &Info), 0);
  std::smatch Pages;
  ASSERT_TRUE(std::regex_search(Info, Pages, std::regex("Pages:\\s+([0-9]+)"))) << Info;
  const int PageCount = std::stoi(Pages[1]);
  EXPECT_EQ(PageCount, FApp->Printer().GetPageCount());
  ASSERT_EQ(test::RunProgram(test::FindProgram("pdftotext"), {"-layout", Pdf, "-"}, &Text), 0);
  const std::string Last = "Page " + std::to_string(PageCount) + " of " + std::to_string(PageCount);
  for (const std::string& Expected :
       {std::string("Dr. Berger"), std::string("Van 1"), FormatDateTime("dddddd", Day), Last})
    EXPECT_NE(Text.find(Expected), std::string::npos) << Expected << " not in:\n" << Text;
  // The appointments are printed as pictures of their boxes (one per box and page).
  ASSERT_EQ(test::RunProgram(test::FindProgram("pdfimages"), {"-list", Pdf}, &Images), 0);
  EXPECT_GE(std::count(Images.begin(), Images.end(), '\n') - 2, 2) << Images;

  // Nothing went wrong on the way that the window had to tell.
  for (const std::string& M : FWindow->Shown()) ADD_FAILURE() << "the window said: " << M;
}

}  // namespace
}  // namespace kirva
