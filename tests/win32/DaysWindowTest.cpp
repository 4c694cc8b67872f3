// The day view in a real Win32 window under Wine on an Xvfb display: the Windows program
// checks the window against the control's painting, clicks and types into it and prints
// the day through Wine's spooler to PostScript files, which Ghostscript reads back here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <QImage>

#include "Processes.h"
#include "WineSupport.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The pages a PostScript file of the platform's driver declares at its end.
int DeclaredPages(const std::string& File) {
  const std::string Text = ReadFile(File);
  const std::regex Declared("%%Pages: ([0-9]+)");
  int Pages = -1;
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Declared);
       It != std::sregex_iterator(); ++It)
    Pages = std::stoi((*It)[1]);
  return Pages;
}

// The first page of a PostScript file as Ghostscript draws it at 40 dpi (null on failure).
QImage RenderFirstPage(const std::string& File) {
  const std::string Png = File + ".png";
  fs::remove(Png);
  test::RunProgram(test::FindProgram("gs"), {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r40",
                                             "-dFirstPage=1", "-dLastPage=1", "-o", Png, File},
                   nullptr, 120000);
  return QImage(QString::fromStdString(Png)).convertToFormat(QImage::Format_RGB32);
}

class Win32DaysWindow : public ::testing::Test {
protected:
  void TearDown() override {
    Cups.Stop();
    X.Stop();
  }
  // What is missing where the run may skip: a failure where it demands the programs.
  bool Need(const std::string& What) {
    if (test::RequireExternal()) ADD_FAILURE() << What;
    else Skipped = What;
    return false;
  }
  // The X server and the print queue; false (with the test failed or Skipped set) when
  // there is no X server.
  bool Start(std::string& Display, std::string& Printer) {
    Display = test::StartXvfb(X);
    if (Display.empty()) return Need("Xvfb is not installed or did not start");
    if (test::FindProgram("gs").empty()) return Need("Ghostscript (gs) is not installed");
    const std::string CupsDir = test::WineOutputDir("cups");
    Printer = "KIRVA-WIN32";
    if (const std::string Why = test::StartCupsQueue(Cups, CupsDir, Printer); !Why.empty()) {
      // Without a queue Wine has no printer: the window is still tested.
      Need(Why);
      Printer.clear();
    } else {
      setenv("CUPS_SERVER", (CupsDir + "/cups.sock").c_str(), 1);
    }
    return true;
  }
  test::TChildProcess X, Cups;
  std::string Skipped;
};

TEST_F(Win32DaysWindow, ShowsClicksTypesAndPrintsThroughWinesSpooler) {
  std::string Display, Printer;
  if (!Start(Display, Printer)) {
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;
    return;
  }
  for (const std::string& Arch : test::WindowsArchitectures()) {
    SCOPED_TRACE(Arch);
    const std::string Exe = test::WindowsProgram(Arch, "DaysWindow");
    ASSERT_FALSE(Exe.empty()) << "DaysWindow.exe of " << Arch << " was not built";
    const std::string Out = test::WineOutputDir("days-" + Arch);
    for (const auto& E : fs::directory_iterator(Out)) fs::remove(E.path());
    std::vector<std::string> Args{test::WinePath(Out)};
    if (!Printer.empty()) Args.push_back(Printer);
    std::string Log, Error;
    const int Rc = test::RunUnderWine(Exe, Args, Display, &Log, &Error, 240000);
    std::printf("%s", Log.c_str());
    EXPECT_EQ(Rc, 0) << Error << Log;
    EXPECT_EQ(Log.find("FAIL"), std::string::npos) << Log;
    EXPECT_NE(Log.find("ok: the new appointment holds the typed text"), std::string::npos) << Log;

    const QImage Shot(QString::fromStdString(Out + "/screenshot.bmp"));
    EXPECT_EQ(Shot.width(), 628) << "the screenshot of the window's client area";
    if (Printer.empty()) continue;
    // Both jobs: the pages the printing framework replayed on the printer DC, and the saved
    // .emf pages played by the platform; the two must look alike, and not blank.
    const std::string Direct = Out + "/dayview.ps", Played = Out + "/emfpages.ps";
    ASSERT_TRUE(fs::exists(Direct) && fs::exists(Played)) << Log;
    EXPECT_EQ(ReadFile(Direct).rfind("%!PS-Adobe", 0), 0u);
    EXPECT_GE(DeclaredPages(Direct), 1);
    EXPECT_EQ(DeclaredPages(Played), DeclaredPages(Direct));
    const QImage A = RenderFirstPage(Direct), B = RenderFirstPage(Played);
    ASSERT_FALSE(A.isNull() || B.isNull()) << "Ghostscript could not read the printed files";
    ASSERT_EQ(A.size(), B.size());
    int Same = 0, Inked = 0;
    for (int Y = 0; Y < A.height(); ++Y)
      for (int X2 = 0; X2 < A.width(); ++X2) {
        const QRgb P = A.pixel(X2, Y);
        if (P == B.pixel(X2, Y)) ++Same;
        if (qRed(P) > 200 && qGreen(P) > 200 && qBlue(P) < 80) ++Inked;  // the yellow of prime time
      }
    const int All = A.width() * A.height();
    EXPECT_GT(Inked, All / 20) << "the printed day shows its prime time";
    EXPECT_GE(Same, All - All / 50) << "the .emf pages played by the platform look like the direct print";
  }
}

TEST_F(Win32DaysWindow, TheExampleProgramRunsAndPrintsItsDay) {
  std::string Display, Printer;
  if (!Start(Display, Printer)) {
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;
    return;
  }
  if (Printer.empty()) GTEST_SKIP() << "no print queue: " << Skipped;
  for (const std::string& Arch : test::WindowsArchitectures()) {
    SCOPED_TRACE(Arch);
    const std::string Exe = test::WindowsProgram(Arch, "kirva-win32-example");
    ASSERT_FALSE(Exe.empty()) << "the example of " << Arch << " was not built";
    const std::string Out = test::WineOutputDir("example-" + Arch) + "/day.ps";
    fs::remove(Out);
    std::string Log, Error;
    const int Rc = test::RunUnderWine(Exe, {"--print-to", test::WinePath(Out), "--quit"}, Display, &Log, &Error);
    EXPECT_EQ(Rc, 0) << Error << Log;
    ASSERT_TRUE(fs::exists(Out)) << Log;
    EXPECT_GE(DeclaredPages(Out), 1);
    const QImage Page = RenderFirstPage(Out);
    ASSERT_FALSE(Page.isNull());
    int Inked = 0;
    for (int Y = 0; Y < Page.height(); ++Y)
      for (int X2 = 0; X2 < Page.width(); ++X2) {
        const QRgb P = Page.pixel(X2, Y);
        if (qRed(P) > 200 && qGreen(P) > 200 && qBlue(P) < 80) ++Inked;
      }
    EXPECT_GT(Inked, Page.width() * Page.height() / 20) << "the printed day shows its prime time";
  }
}

}  // namespace
}  // namespace kirva
