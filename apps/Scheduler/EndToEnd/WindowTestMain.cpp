// The scheduler's window tests: an X server is started before Qt, so the window, its
// dialogs and xdotool's input all go through a real X display.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "Qt/KIRVAQt.h"
#include "external/Processes.h"

namespace kirva::test {
std::string GXvfbDisplay;
}

int main(int argc, char** argv) {
  using namespace kirva::test;
  bool Listing = false;
  for (int I = 1; I < argc; ++I)
    if (std::string(argv[I]).rfind("--gtest_list_tests", 0) == 0) Listing = true;
  ::testing::InitGoogleTest(&argc, argv);
  if (Listing) return RUN_ALL_TESTS();
  TChildProcess Xvfb;
  GXvfbDisplay = StartXvfb(Xvfb);
  setenv("QT_QPA_PLATFORM", GXvfbDisplay.empty() ? "offscreen" : "xcb", 1);
  if (!GXvfbDisplay.empty()) setenv("DISPLAY", GXvfbDisplay.c_str(), 1);
  int Result = 0;
  {
    QApplication App(argc, argv);
    kirva::InstallQtBackend();
    Result = RUN_ALL_TESTS();
    kirva::UninstallQtBackend();
  }
  Xvfb.Stop();
  return Result;
}
