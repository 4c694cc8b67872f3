// The Windows example's NSIS installer, as a user runs it: installed silently under Wine
// in a prefix of the test's own, its files, Start menu entry and registry entries checked,
// the program started from where it was installed, then removed by its uninstaller; after
// the restart that deletes the uninstaller's own temporary copy, the prefix holds the files
// and registry keys it held before, and nothing of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "Processes.h"
#include "WineSupport.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// What a prefix holds: its files under drive_c, and the keys of its registry (without the
// times Wine stamps them with); taken with the prefix's server stopped, so that the
// registry is written out.
struct TSnapshot {
  std::set<std::string> Files;
  std::set<std::string> Keys;
  std::string Registry;
};

// The prefix's server ends, and writes the registry out: at once, or once every program
// running in it has ended (Finish).
void StopServer(const std::string& Prefix, bool Finish = false) {
  setenv("WINEPREFIX", Prefix.c_str(), 1);
  if (!Finish) test::RunProgram(KIRVA_WINESERVER, {"-k"}, nullptr, 60000);
  test::RunProgram(KIRVA_WINESERVER, {"-w"}, nullptr, 120000);
}

TSnapshot Snapshot(const std::string& Prefix) {
  StopServer(Prefix);
  TSnapshot S;
  const fs::path Drive = fs::path(Prefix) / "drive_c";
  for (auto It = fs::recursive_directory_iterator(Drive); It != fs::recursive_directory_iterator(); ++It) {
    if (It->is_symlink()) It.disable_recursion_pending();
    S.Files.insert(fs::relative(It->path(), Drive).string());
  }
  for (const char* Reg : {"system.reg", "user.reg", "userdef.reg"}) {
    const std::string Text = ReadText(fs::path(Prefix) / Reg);
    S.Registry += Text;
    std::istringstream In(Text);
    for (std::string L; std::getline(In, L);) {
      if (L.empty() || L[0] != '[') continue;
      // The printers Wine mirrors from the host's print queues whenever a program loads the
      // spooler: the host's business, not the program's.
      if (L.rfind("[System\\\\CurrentControlSet\\\\Control\\\\Print\\\\", 0) == 0) continue;
      S.Keys.insert(std::string(Reg) + ":" + L.substr(0, L.find(']') + 1));
    }
  }
  return S;
}

std::vector<std::string> Added(const std::set<std::string>& Before, const std::set<std::string>& After) {
  std::vector<std::string> R;
  std::set_difference(After.begin(), After.end(), Before.begin(), Before.end(), std::back_inserter(R));
  return R;
}

std::string Join(const std::vector<std::string>& V) {
  std::string R;
  for (const std::string& S : V) R += "\n  " + S;
  return R;
}

TEST(Win32Installer, InstallsSilentlyRunsFromItsPlaceAndUninstallsWithoutATrace) {
  test::TChildProcess X;
  const std::string Display = test::StartXvfb(X);
  if (Display.empty()) {
    if (test::RequireExternal()) FAIL() << "Xvfb is not installed or did not start";
    GTEST_SKIP() << "Xvfb is not installed or did not start";
  }
  for (const std::string& Arch : test::WindowsArchitectures()) {
    SCOPED_TRACE(Arch);
    std::string Setup;
    for (const auto& E : fs::directory_iterator(fs::path(KIRVA_BINARY_DIR) / ("win32-" + Arch)))
      if (std::regex_match(E.path().filename().string(), std::regex("kirva-dayview-.*-setup\\.exe")))
        Setup = E.path().string();
    if (Setup.empty()) {
      if (test::RequireExternal() || !test::FindProgram("makensis").empty()) FAIL() << "no installer was made";
      GTEST_SKIP() << "makensis (nsis) is not installed: no installer was made";
    }
    std::string Error;
    const std::string Prefix = test::PrivatePrefix("installer-" + Arch, &Error);
    ASSERT_FALSE(Prefix.empty()) << Error;
    const TSnapshot Before = Snapshot(Prefix);

    std::string Log;
    ASSERT_EQ(test::RunUnderWine(Setup, {"/S"}, "", &Log, &Error, 120000, Prefix), 0) << Error << Log;
    StopServer(Prefix);
    // A 64-bit program goes where 64-bit programs go, a 32-bit one into their own views.
    const bool Win64 = Arch == "x86_64";
    const std::string Folder = Win64 ? "Program Files/KIRVA Day View" : "Program Files (x86)/KIRVA Day View";
    const fs::path Installed = fs::path(Prefix) / "drive_c" / Folder;
    std::vector<std::string> Expected{"kirva-win32-example.exe", "Uninstall.exe", "LICENSE.txt"};
    if (Win64) Expected.insert(Expected.end(), {"KIRVAWin32.dll", "KIRVADays_R50.dll", "KIRVAServer_R50.dll",
                                               "KIRVAFramework.dll", "libstdc++-6.dll"});
    for (const std::string& F : Expected) EXPECT_TRUE(fs::exists(Installed / F)) << F << " was not installed";
    EXPECT_TRUE(fs::exists(fs::path(Prefix) /
                           "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KIRVA/KIRVA Day View.lnk"))
        << "no Start menu entry";
    const std::string Registry = ReadText(fs::path(Prefix) / "system.reg");
    const std::string Uninstall = std::string(Win64 ? "" : "Wow6432Node\\\\") +
                                  "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\KIRVADayView]";
    const std::size_t Entry = Registry.find("[Software\\\\" + Uninstall);
    ASSERT_NE(Entry, std::string::npos) << "no entry in the list of installed programs";
    const std::string Values = Registry.substr(Entry, Registry.find("\n\n", Entry) - Entry);
    EXPECT_NE(Values.find("\"DisplayName\"=\"KIRVA Day View\""), std::string::npos) << Values;
    EXPECT_NE(Values.find("\"DisplayVersion\"=\"1.2.0\""), std::string::npos) << Values;
    EXPECT_NE(Values.find("Uninstall.exe\\\" /S\""), std::string::npos) << Values;

    // Started from where it was installed: it finds its DLLs there.
    const std::string Program = std::string("C:\\") + (Win64 ? "Program Files" : "Program Files (x86)") +
                                "\\KIRVA Day View\\kirva-win32-example.exe";
    EXPECT_EQ(test::RunUnderWine(Program, {"--quit"}, Display, &Log, &Error, 120000, Prefix), 0) << Error << Log;
    EXPECT_NE(Log.find("Ready."), std::string::npos) << Log;

    // The uninstaller hands over to a copy of itself and returns at once: everything of the
    // prefix ends before the restart.
    const std::string Uninstaller = Program.substr(0, Program.rfind('\\')) + "\\Uninstall.exe";
    EXPECT_EQ(test::RunUnderWine(Uninstaller, {"/S"}, "", &Log, &Error, 120000, Prefix), 0) << Error << Log;
    StopServer(Prefix, true);
    EXPECT_FALSE(fs::exists(Installed)) << "the program's folder is still there";
    EXPECT_EQ(test::RunUnderWine("wineboot", {"-r"}, "", &Log, &Error, 120000, Prefix), 0) << Error << Log;
    const TSnapshot After = Snapshot(Prefix);

    EXPECT_EQ(After.Files, Before.Files) << "left behind:" << Join(Added(Before.Files, After.Files))
                                         << "\ntaken away:" << Join(Added(After.Files, Before.Files));
    EXPECT_EQ(After.Keys, Before.Keys) << "registry keys left behind:" << Join(Added(Before.Keys, After.Keys))
                                       << "\ntaken away:" << Join(Added(After.Keys, Before.Keys));
    for (const char* Trace : {"KIRVA Day View", "KIRVADayView", "Software\\\\KIRVA", "PendingFileRenameOperations"})
      EXPECT_EQ(After.Registry.find(Trace) == std::string::npos, Before.Registry.find(Trace) == std::string::npos)
          << "the registry still holds " << Trace;
  }
}

}  // namespace
}  // namespace kirva
