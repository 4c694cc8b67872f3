// The scheduler's window on a real X server, driven by real input: xdotool moves the pointer,
// presses the buttons and types through the X server, as a user at the front desk would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <regex>

#include "Framework/Printers.h"
#include "Qt/KIRVAQt.h"
#include "apps/Scheduler/SchedulerWindow.h"
#include "external/Processes.h"

namespace kirva::test {
extern std::string GXvfbDisplay;
}

namespace kirva {
namespace {

namespace fs = std::filesystem;

bool RequireExternal() { return std::getenv("KIRVA_REQUIRE_EXTERNAL") != nullptr; }

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 5000) {
  for (int Waited = 0; !Done() && Waited < TimeoutMs; Waited += 20) QTest::qWait(20);
  return Done();
}

// Answers the next modal dialog when it shows (within a few seconds): Answer gets it, and
// the flag tells whether it came.
void WhenDialogShows(const std::function<void(QWidget*)>& Answer, bool& Shown) {
  auto* Poll = new QTimer;
  auto Tries = std::make_shared<int>(0);
  QObject::connect(Poll, &QTimer::timeout, [Poll, Answer, Tries, &Shown] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (Modal || ++*Tries > 200) {
      Poll->stop();
      Poll->deleteLater();
      if (Modal) {
        Shown = true;
        Answer(Modal);
      }
    }
  });
  Poll->start(25);
}

// One xdotool run; the events it sends wait in the X server's queue until Qt reads them.
void Xdo(const std::vector<std::string>& Args) {
  std::string Output;
  ASSERT_EQ(test::RunProgram(test::FindProgram("xdotool"), Args, &Output, 20000), 0) << Output;
  QTest::qWait(60);
}

class SchedulerWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (test::GXvfbDisplay.empty() || QGuiApplication::platformName() != "xcb" ||
        test::FindProgram("xdotool").empty()) {
      if (RequireExternal()) FAIL() << "Xvfb or xdotool is not installed, or Xvfb did not start";
      GTEST_SKIP() << "no X server or no xdotool";
    }
    FDir = fs::path(KIRVA_BINARY_DIR) / "scheduler-window-test";
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    // Today, beside the sample appointments a new store starts with.
    FOptions = TSchedulerOptions::Parse({"--db", (FDir / "front-desk.db").string(), "--out",
                                         FDir.string()});
    // Pages are laid out on a PDF printer, as the program does.
    FPdf = std::make_unique<TPrinter>(
        QtPrinters().AddPdfPrinter("Window test PDF " + std::to_string(++FPrinters),
                                   (FDir / "printed.pdf").string()));
    FPrevious = SetPrinter(FPdf.get());
  }
  void TearDown() override {
    CloseWindow();
    if (FPdf) SetPrinter(FPrevious);
  }

  void OpenWindow() {
    FApp = std::make_unique<TSchedulerApp>(FOptions);
    FWindow = std::make_unique<TSchedulerWindow>(*FApp);
    FWindow->SetQuiet(true);
    FWindow->resize(1000, 700);
    FWindow->move(0, 0);
    FWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    FWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(FWindow.get());  // without a window manager it may stay inactive
    QTest::qWait(200);
    Application().ProcessMessages();
  }
  void CloseWindow() {
    FWindow.reset();
    if (FApp) FApp->ReleaseView();
    FApp.reset();
  }

  TKIRVADays& Days() { return FApp->Days(); }
  int Col(const std::string& Resource) {
    for (int I = 0; I < Days().Cols()->Count(); ++I)
      if (SameText(Days().Cols()->Items(I)->SchedName(), Resource)) return I;
    ADD_FAILURE() << "no column for " << Resource;
    return 0;
  }
  // Where a column starts on screen now (a row that is scrolled into view).
  int ColLeft(int C) { return Days().CellRect(C, Days().TimeToRow(EncodeTime(10, 0, 0, 0))).Left; }
  // The screen point of a day-view point.
  QPoint Screen(const TPoint& P) {
    const TPoint S = Days().ClientToScreen(P);
    return {S.X, S.Y};
  }
  QPoint CellCentre(int C, TTime Time) {
    const TRect R = Days().CellRect(C, Days().TimeToRow(Time));
    return Screen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  static std::vector<std::string> At(const QPoint& P) {
    return {"mousemove", std::to_string(P.x()), std::to_string(P.y())};
  }
  void Click(const QPoint& P) {
    auto Args = At(P);
    Args.insert(Args.end(), {"click", "1"});
    Xdo(Args);
  }
  // Presses on the appointment's top edge (its move handle) and lets go over To, in steps
  // the drag threshold sees; with Ctrl held from before the press when Share.
  void DragAppt(TKIRVAAppt* Appt, int FromCol, const QPoint& To, bool Share) {
    const TRect S = Days().GetApptRect(FromCol, Appt);
    const QPoint From = Screen({(S.Left + S.Right) / 2, S.Top + 2});
    if (Share) Xdo({"keydown", "ctrl"});
    auto Args = At(From);
    Args.push_back("mousedown");
    Args.push_back("1");
    Xdo(Args);
    for (int Step = 1; Step <= 8; ++Step) {
      const QPoint P = From + (To - From) * Step / 8;
      Xdo(At(P));
    }
    Xdo({"mouseup", "1"});
    if (Share) Xdo({"keyup", "ctrl"});
    QTest::qWait(200);
  }
  TKIRVAAppt* FindByText(const std::string& Text) {
    for (int I = 0; I < FApp->Server().ApptCount(); ++I)
      if (FApp->Server().GetAppt(I)->Description() == Text && FApp->Server().GetAppt(I)->ScheduleCount())
        return FApp->Server().GetAppt(I);
    return nullptr;
  }

  fs::path FDir;
  TSchedulerOptions FOptions;
  std::unique_ptr<TSchedulerApp> FApp;
  std::unique_ptr<TSchedulerWindow> FWindow;
  std::unique_ptr<TPrinter> FPdf;
  TPrinter* FPrevious = nullptr;
  static inline int FPrinters = 0;
};

std::vector<std::string> Names(const TKIRVAAppt* Appt) {
  std::vector<std::string> Result;
  for (int I = 0; I < Appt->ScheduleCount(); ++I) Result.push_back(Appt->GetSchedule(I));
  return Result;
}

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
