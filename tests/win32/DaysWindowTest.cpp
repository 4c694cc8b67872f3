// The day view in a real Win32 window under Wine on an Xvfb display: the Windows program
// checks the window against the control's painting, clicks and types into it and prints
// the day through Wine's spooler to PostScript files, which Ghostscript reads back here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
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

// A day printed to a PostScript file: at least one page, and the first shows the day's prime
// time.
void ExpectPrintedDay(const std::string& File) {
  ASSERT_TRUE(fs::exists(File));
  EXPECT_GE(DeclaredPages(File), 1);
  const QImage Page = RenderFirstPage(File);
  ASSERT_FALSE(Page.isNull());
  int Inked = 0;
  for (int Y = 0; Y < Page.height(); ++Y)
    for (int X2 = 0; X2 < Page.width(); ++X2) {
      const QRgb P = Page.pixel(X2, Y);
      if (qRed(P) > 200 && qGreen(P) > 200 && qBlue(P) < 80) ++Inked;
    }
  EXPECT_GT(Inked, Page.width() * Page.height() / 20) << "the printed day shows its prime time";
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
    ExpectPrintedDay(Out);
  }
}

// The package as a Windows developer takes it: each architecture's build installed into a
// prefix of its own (DLLs and import libraries for one, static libraries for the other),
// and the example configured with one find_package against that prefix alone, cross-built
// and run under Wine from its build folder, where its DLLs were put beside it.
TEST_F(Win32DaysWindow, AProgramBuiltAgainstTheInstalledPackageRunsUnderWine) {
  std::string Display, Printer;
  if (!Start(Display, Printer)) {
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;
    return;
  }
  if (Printer.empty()) GTEST_SKIP() << "no print queue: " << Skipped;
  const auto Run = [](const std::vector<std::string>& Args, std::string& Log) {
    std::vector<std::string> All{"-c", "exec \"$0\" \"$@\" 2>&1", KIRVA_CMAKE};
    All.insert(All.end(), Args.begin(), Args.end());
    return test::RunProgram("/bin/sh", All, &Log, 300000);
  };
  for (const std::string& Arch : test::WindowsArchitectures()) {
    SCOPED_TRACE(Arch);
    const fs::path Work = test::WineOutputDir("package-" + Arch);
    fs::remove_all(Work);
    const fs::path Prefix = Work / "prefix", Build = Work / "build";
    std::string Log;
    ASSERT_EQ(Run({"--install", std::string(KIRVA_BINARY_DIR) + "/win32-" + Arch, "--prefix", Prefix.string()}, Log), 0)
        << Log;
    const bool Shared = fs::exists(Prefix / "bin/KIRVAWin32.dll");
    for (const char* Lib : {"KIRVAFramework", "KIRVAServer_R50", "KIRVADays_R50", "KIRVAWin32"}) {
      if (Shared) {
        EXPECT_TRUE(fs::exists(Prefix / "bin" / (std::string(Lib) + ".dll"))) << Lib;
        EXPECT_TRUE(fs::exists(Prefix / "lib" / ("lib" + std::string(Lib) + ".dll.a"))) << Lib;
      } else {
        EXPECT_TRUE(fs::exists(Prefix / "lib" / ("lib" + std::string(Lib) + ".a"))) << Lib;
      }
    }
    if (Shared) {
      EXPECT_TRUE(fs::exists(Prefix / "bin/libstdc++-6.dll")) << "the C++ runtime ships with the DLLs";
    }
    for (const char* F : {"include/kirva/Win32/KIRVAWin32.h", "include/kirva/KRVADays/KRVADays.h",
                          "include/kirva/Framework/KIRVAExport.h", "lib/cmake/KIRVA/KIRVAConfig.cmake",
                          "lib/cmake/KIRVA/KIRVAConfigVersion.cmake", "lib/cmake/KIRVA/KIRVAWin32Targets.cmake"})
      EXPECT_TRUE(fs::exists(Prefix / F)) << F;
    // The package names nothing of this tree.
    for (const auto& E : fs::directory_iterator(Prefix / "lib/cmake/KIRVA")) {
      const std::string Text = ReadFile(E.path().string());
      EXPECT_EQ(Text.find(KIRVA_SOURCE_DIR), std::string::npos) << E.path();
      EXPECT_EQ(Text.find(KIRVA_BINARY_DIR), std::string::npos) << E.path();
    }

    ASSERT_EQ(Run({"-S", std::string(KIRVA_SOURCE_DIR) + "/examples/win32", "-B", Build.string(), "-G", "Ninja",
                   "-DCMAKE_MAKE_PROGRAM=" KIRVA_MAKE_PROGRAM,
                   "-DCMAKE_TOOLCHAIN_FILE=" + std::string(KIRVA_SOURCE_DIR) + "/cmake/mingw-w64-" + Arch + ".cmake",
                   "-DCMAKE_PREFIX_PATH=" + Prefix.string(), "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
                   "-DCMAKE_BUILD_TYPE=Release"},
                  Log),
              0)
        << Log;
    EXPECT_NE(ReadFile((Build / "CMakeCache.txt").string()).find("KIRVA_DIR:PATH=" + (Prefix / "lib/cmake/KIRVA").string()),
              std::string::npos)
        << "the example found another KIRVA";
    ASSERT_EQ(Run({"--build", Build.string(), "-j", "2"}, Log), 0) << Log;
    const fs::path Exe = Build / "kirva-win32-example.exe";
    ASSERT_TRUE(fs::exists(Exe));
    if (Shared) {
      for (const char* Dll : {"KIRVAWin32.dll", "KIRVADays_R50.dll", "KIRVAServer_R50.dll", "KIRVAFramework.dll",
                              "libstdc++-6.dll"})
        EXPECT_TRUE(fs::exists(Build / Dll)) << Dll << " was not put beside the program";
    }

    const std::string Out = (Work / "day.ps").string();
    std::string Error;
    const int Rc = test::RunUnderWine(Exe.string(), {"--print-to", test::WinePath(Out), "--quit"}, Display, &Log, &Error);
    EXPECT_EQ(Rc, 0) << Error << Log;
    ExpectPrintedDay(Out);
  }
}

// xdotool on the test's display: the platform's input as the user gives it.
int Xdo(const std::vector<std::string>& Args, std::string* Out = nullptr) {
  return test::RunProgram(test::FindProgram("xdotool"), Args, Out, 30000);
}

// Waits up to TimeoutMs for the file to hold Text; its contents in the end.
std::string WaitForText(const std::string& File, const std::string& Text, int TimeoutMs) {
  std::string Got;
  for (int Waited = 0; Waited < TimeoutMs; Waited += 100) {
    Got = ReadFile(File);
    if (Got.find(Text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Got;
}

// The X window of the example's main window (the first one of that name), "" when none
// comes up in time.
std::string MainWindow() {
  std::string Out;
  Xdo({"search", "--sync", "--onlyvisible", "--name", "^KIRVA day view$"}, &Out);
  return Out.substr(0, Out.find('\n'));
}

class Win32PrintDialog : public Win32DaysWindow {
protected:
  // The example under Wine, in the background; false (the test failed or skipped) when
  // something it needs is missing.
  bool StartExample(const std::string& Arch, const std::string& Prefix, const std::string& Log) {
    if (test::FindProgram("xdotool").empty()) return Need("xdotool is not installed");
    Exe = test::WindowsProgram(Arch, "kirva-win32-example");
    if (Exe.empty()) {
      ADD_FAILURE() << "the example of " << Arch << " was not built";
      return false;
    }
    fs::remove(Log);
    if (!test::StartUnderWine(Example, Exe, {}, Display, Log, Prefix)) {
      ADD_FAILURE() << "the example did not start";
      return false;
    }
    Main = MainWindow();
    if (Main.empty()) {
      ADD_FAILURE() << "the example's window did not show: " << ReadFile(Log);
      return false;
    }
    return true;
  }
  // File > Exit through the keyboard, and the program ends.
  void Quit() {
    Xdo({"windowfocus", "--sync", Main});
    Xdo({"key", "alt+f"});
    Xdo({"key", "x"});
    EXPECT_TRUE(test::WaitForExit(Example, 30000)) << "File > Exit did not end the example";
  }
  void TearDown() override {
    Example.Stop();
    Win32DaysWindow::TearDown();
  }
  std::string Display, Printer, Exe, Main;
  test::TChildProcess Example;
};

// File > Print opens the platform's print dialog: the page range and the copies chosen
// there with the keyboard reach the print queue (two copies of page 1), and the status bar
// says that the job went to the spooler.
TEST_F(Win32PrintDialog, FilePrintOpensTheDialogAndPrintsTheChosenPagesAndCopies) {
  if (!Start(Display, Printer)) {
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;
    return;
  }
  if (Printer.empty()) GTEST_SKIP() << "no print queue: " << Skipped;
  const std::string Arch = test::WindowsArchitectures().back();
  const std::string Log = test::WineOutputDir("print-dialog") + "/example.log";
  if (!StartExample(Arch, "", Log)) {
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;
    return;
  }
  const fs::path Spool = fs::path(test::WineOutputDir("cups")) / "spool";
  std::set<std::string> Before;
  for (const auto& E : fs::directory_iterator(Spool)) Before.insert(E.path().filename().string());

  Xdo({"windowfocus", "--sync", Main});
  Xdo({"key", "ctrl+p"});
  std::string Dialog;
  Xdo({"search", "--sync", "--onlyvisible", "--name", "^Print$"}, &Dialog);
  ASSERT_FALSE(Dialog.empty()) << "Ctrl+P opened no print dialog: " << ReadFile(Log);
  Xdo({"windowfocus", "--sync", Dialog.substr(0, Dialog.find('\n'))});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Pages, from 1 to 1, two copies, then OK (the default button).
  for (const std::vector<std::string>& Keys : std::vector<std::vector<std::string>>{
           {"key", "alt+g"}, {"key", "Tab"}, {"type", "1"}, {"key", "Tab"}, {"type", "1"},
           {"key", "Tab"}, {"type", "2"}, {"key", "Return"}}) {
    Xdo(Keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::string Said = WaitForText(Log, "went to the spooler", 60000);
  EXPECT_NE(Said.find("The day went to the spooler: 2 pages for \"" + Printer + "\"."), std::string::npos) << Said;
  Quit();

  std::string Job;
  for (const auto& E : fs::directory_iterator(Spool)) {
    const std::string Name = E.path().filename().string();
    if (Name[0] == 'd' && !Before.count(Name)) Job = E.path().string();
  }
  ASSERT_FALSE(Job.empty()) << "no job reached the print queue";
  EXPECT_EQ(DeclaredPages(Job), 2) << "two copies of page 1";
}

// Without any printer File > Print says so, and the program goes on.
TEST_F(Win32PrintDialog, WithoutAPrinterFilePrintSaysSo) {
  Display = test::StartXvfb(X);
  if (Display.empty()) {
    if (test::RequireExternal()) FAIL() << "Xvfb is not installed or did not start";
    GTEST_SKIP() << "Xvfb is not installed or did not start";
  }
  std::string Error;
  const std::string Prefix = test::PrivatePrefix("noprinter", &Error);
  ASSERT_FALSE(Prefix.empty()) << Error;
  // A print server nobody listens at: Wine finds no printer.
  const fs::path Nowhere = fs::path(test::WineOutputDir("noprinter")) / "no-cups.sock";
  setenv("CUPS_SERVER", Nowhere.c_str(), 1);
  const std::string Log = test::WineOutputDir("noprinter") + "/example.log";
  if (!StartExample(test::WindowsArchitectures().back(), Prefix, Log)) {
    unsetenv("CUPS_SERVER");
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;
    return;
  }
  Xdo({"windowfocus", "--sync", Main});
  Xdo({"key", "ctrl+p"});
  const std::string Said = WaitForText(Log, "No printer", 30000);
  EXPECT_NE(Said.find("No printer is installed. Add a printer in the system's settings, then print again."),
            std::string::npos)
      << Said;
  // The message box over the window, dismissed, and the program still runs.
  std::string Windows;
  for (int Waited = 0; Waited < 10000 && std::count(Windows.begin(), Windows.end(), '\n') < 2; Waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Xdo({"search", "--onlyvisible", "--name", "^KIRVA day view$"}, &Windows);
  }
  EXPECT_EQ(std::count(Windows.begin(), Windows.end(), '\n'), 2) << "the main window and the message";
  Xdo({"key", "Return"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(Example.Running());
  Quit();
  unsetenv("CUPS_SERVER");
}

// The labels a run of DpiWindow reported cut at one stage ("shown", "moved"); false when
// the line is missing.
bool CutLabelsOf(const std::string& Log, const std::string& Stage, std::set<std::string>& Cut) {
  const std::regex Line("labels " + Stage + ": [0-9]+, cut:(.*)");
  std::smatch M;
  std::istringstream In(Log);
  for (std::string L; std::getline(In, L);) {
    if (!L.empty() && L.back() == '\r') L.pop_back();  // the program's text-mode output
    if (!std::regex_match(L, M, Line)) continue;
    const std::string Names = M[1];
    const std::regex Name("\"([^\"]*)\"");
    for (auto It = std::sregex_iterator(Names.begin(), Names.end(), Name); It != std::sregex_iterator(); ++It)
      Cut.insert((*It)[1]);
    return true;
  }
  return false;
}

// The day view in a program that declares itself aware of each monitor's DPI, under Wine
// set to 96, 144 and 192 DPI in a prefix of the test's own: it scales to the screen's DPI,
// and to the other DPI a synthetic WM_DPICHANGED names, and no label of its time scale is
// cut there that is not cut at 96, where the defaults were made. The program checks the
// manifest's effects and the example's resources too. The 64-bit build (the DLLs) at every
// DPI, the 32-bit one at 144.
TEST_F(Win32DaysWindow, TheDayViewScalesToTheScreensDpiAndFollowsAChange) {
  const std::string Display = test::StartXvfb(X);
  if (Display.empty()) {
    if (test::RequireExternal()) FAIL() << "Xvfb is not installed or did not start";
    GTEST_SKIP() << "Xvfb is not installed or did not start";
  }
  std::string Error;
  const std::string Prefix = test::PrivatePrefix("dpi", &Error);
  ASSERT_FALSE(Prefix.empty()) << Error;
  std::vector<std::pair<std::string, int>> Runs;
  const auto Archs = test::WindowsArchitectures();
  ASSERT_FALSE(Archs.empty());
  const std::string Main = Archs.back();  // x86_64 when both are built
  for (int Dpi : {96, 144, 192}) Runs.emplace_back(Main, Dpi);
  for (const std::string& Arch : Archs)
    if (Arch != Main) Runs.emplace_back(Arch, 144);
  std::set<std::string> At96Shown, At96Moved;
  for (const auto& [Arch, Dpi] : Runs) {
    SCOPED_TRACE(Arch + " at " + std::to_string(Dpi));
    const std::string Exe = test::WindowsProgram(Arch, "DpiWindow");
    const std::string Example = test::WindowsProgram(Arch, "kirva-win32-example");
    ASSERT_FALSE(Exe.empty() || Example.empty()) << "DpiWindow.exe or the example of " << Arch << " was not built";
    const std::string Out = test::WineOutputDir("dpi-" + Arch);
    ASSERT_TRUE(test::SetWineDpi(Prefix, Dpi));
    std::string Log;
    const int Rc = test::RunUnderWine(Exe, {test::WinePath(Out), std::to_string(Dpi), test::WinePath(Example)},
                                      Display, &Log, &Error, 120000, Prefix);
    std::printf("%s", Log.c_str());
    EXPECT_EQ(Rc, 0) << Error << Log;
    EXPECT_EQ(Log.find("FAIL"), std::string::npos) << Log;
    std::set<std::string> Shown, Moved;
    ASSERT_TRUE(CutLabelsOf(Log, "shown", Shown) && CutLabelsOf(Log, "moved", Moved)) << Log;
    if (Dpi == 96) {
      At96Shown = Shown;
      At96Moved = Shown;
      continue;
    }
    for (const std::string& L : Shown) EXPECT_TRUE(At96Shown.count(L)) << "\"" << L << "\" is cut at " << Dpi;
    for (const std::string& L : Moved)
      EXPECT_TRUE(At96Moved.count(L)) << "\"" << L << "\" is cut after the change from " << Dpi;
  }
}

}  // namespace
}  // namespace kirva
