// The scheduler's window on a real X server, driven by real input: xdotool moves the pointer,
// presses the buttons and types through the X server, as a user at the front desk would.
#pragma once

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
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "Framework/Printers.h"
#include "Qt/KIRVAQt.h"
#include "apps/Scheduler/SchedulerWindow.h"
#include "external/Processes.h"

namespace kirva::test {
extern std::string GXvfbDisplay;
}

namespace kirva {

namespace fs = std::filesystem;

inline bool RequireExternal() { return std::getenv("KIRVA_REQUIRE_EXTERNAL") != nullptr; }

inline bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 5000) {
  for (int Waited = 0; !Done() && Waited < TimeoutMs; Waited += 20) QTest::qWait(20);
  return Done();
}

// Answers the next modal dialog when it shows (within a few seconds): Answer gets it, and
// the flag tells whether it came.
inline void WhenDialogShows(const std::function<void(QWidget*)>& Answer, bool& Shown) {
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
inline void Xdo(const std::vector<std::string>& Args) {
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
    FDir = fs::path(KIRVA_BINARY_DIR) / "scheduler-window-test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    // The view the window remembers is this test's own.
    QCoreApplication::setOrganizationName("KIRVA window test");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((FDir / "settings").string()));
    QLocale::setDefault(QLocale::c());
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

  // Sized and placed for the test, unless the window is to keep what it remembered.
  void OpenWindow(bool Place = true) {
    FApp = std::make_unique<TSchedulerApp>(FOptions);
    FWindow = std::make_unique<TSchedulerWindow>(*FApp);
    FWindow->SetQuiet(true);
    if (Place) {
      FWindow->resize(1000, 700);
      FWindow->move(0, 0);
    }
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
  std::string DbFile() const { return (FDir / "front-desk.db").string(); }
  // Presses on the cell of From and lets go on the cell of To (one column).
  void SelectCells(int C, TTime From, TTime To) {
    const QPoint A = CellCentre(C, From), B = CellCentre(C, To);
    auto Args = At(A);
    Args.insert(Args.end(), {"mousedown", "1", "mousemove", std::to_string(B.x()),
                             std::to_string(B.y()), "mouseup", "1"});
    Xdo(Args);
  }
  void Type(const std::string& Text) { Xdo({"type", "--delay", "40", Text}); }
  void Key(const std::string& Keys) { Xdo({"key", Keys}); }
  // The stored appointment with that text (read from the store, not the server).
  std::optional<TStoredAppt> Stored(const std::string& Text) {
    for (const TStoredResource& R : FApp->Store().Resources())
      for (TDate D = FApp->Date() - 7; D <= FApp->Date() + 14; D += 1) {
        std::vector<TStoreProblem> Problems;
        for (const TStoredAppt& A : FApp->Store().LoadAppts(R.Name, D, Problems))
          if (A.Description == Text) return A;
      }
    return std::nullopt;
  }
  QString StatusText() { return FWindow->statusBar()->currentMessage(); }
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

inline std::vector<std::string> Names(const TKIRVAAppt* Appt) {
  std::vector<std::string> Result;
  for (int I = 0; I < Appt->ScheduleCount(); ++I) Result.push_back(Appt->GetSchedule(I));
  return Result;
}

}  // namespace kirva
