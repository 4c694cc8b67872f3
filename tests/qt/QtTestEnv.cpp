#include "QtTestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Qt/KIRVAQt.h"

namespace kirva::test {

namespace {
int GArgc = 1;
char GArg0[] = "qt_tests";
char* GArgv[] = {GArg0, nullptr};
QApplication* GApp = nullptr;

class TQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App();
  }
  void TearDown() override {
    UninstallQtBackend();
  }
};

// Registered before main runs, so the gtest_main of the suite picks it up.
[[maybe_unused]] auto* GEnv = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// The offscreen platform announces every window feature it lacks (grabbing the mouse,
// raising, size hints); those lines would bury the tests' own output.
QtMessageHandler GPrevious = nullptr;
void QuietPlatform(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type == QtWarningMsg && Message.startsWith("This plugin does not support")) return;
  if (GPrevious) GPrevious(Type, Context, Message);
}

}  // namespace

QApplication& App() {
  if (!GApp) {
    GPrevious = qInstallMessageHandler(QuietPlatform);
    GApp = new QApplication(GArgc, GArgv);
    InstallQtBackend();
  }
  return *GApp;
}

void DestroyApp() {
  UninstallQtBackend();
  delete GApp;
  GApp = nullptr;
}

bool RequireExternal() { return qEnvironmentVariable("KIRVA_REQUIRE_EXTERNAL") == "1"; }

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
  return QTest::qWaitFor(Done, TimeoutMs);
}

}  // namespace kirva::test

// Fontconfig keeps allocations for the life of the process (Qt never calls FcFini), and so
// does the D-Bus library the X11 platform loads; the leak checker of the sanitizer build
// would report them against every Qt test.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
