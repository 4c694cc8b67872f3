// The Qt tests that need outside programs. An X server is started first when Xvfb is
// installed, so the application talks to a real X display (the screenshot test); else the
// offscreen platform serves and that test is skipped. The private CUPS daemon's socket is
// fixed before anything of Qt asks CUPS for printers, so Qt only ever sees that daemon.
#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <string>

#include "Processes.h"
#include "QtTestEnv.h"

namespace kirva::test {
std::string GXvfbDisplay;
std::string GCupsDir;
}  // namespace kirva::test

int main(int argc, char** argv) {
  using namespace kirva::test;
  bool Listing = false;
  for (int I = 1; I < argc; ++I)
    if (std::string(argv[I]).rfind("--gtest_list_tests", 0) == 0) Listing = true;
  ::testing::InitGoogleTest(&argc, argv);
  TChildProcess Xvfb;
  if (!Listing) {
    GXvfbDisplay = StartXvfb(Xvfb);
    if (!GXvfbDisplay.empty()) {
      setenv("DISPLAY", GXvfbDisplay.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    GCupsDir = QDir::tempPath().toStdString() + "/kirva-cups-" + std::to_string(getpid());
    setenv("CUPS_SERVER", (GCupsDir + "/cups.sock").c_str(), 1);
  }
  const int Result = RUN_ALL_TESTS();
  // Qt lets go of the display before the server goes.
  DestroyApp();
  Xvfb.Stop();
  return Result;
}
