#include "Qt/KIRVAQt.h"

#include <QCoreApplication>

#include "Framework/Backend.h"
#include "Framework/SysUtils.h"

namespace kirva {

namespace {
bool GInstalled = false;
}

TQtGraphicsBackend& QtGraphics() {
  static TQtGraphicsBackend* Graphics = new TQtGraphicsBackend();  // bitmaps may outlive main
  return *Graphics;
}

TQtClock& QtClock() {
  static TQtClock* Clock = new TQtClock();  // lives as long as the process: timers outlive tests
  return *Clock;
}

void InstallQtBackend() {
  if (GInstalled) return;
  if (!QCoreApplication::instance())
    throw Exception("The Qt backend needs a QApplication");
  SetClockBackend(&QtClock());
  SetGraphicsBackend(&QtGraphics());
  GInstalled = true;
}

void UninstallQtBackend() {
  if (!GInstalled) return;
  SetClockBackend(nullptr);
  SetGraphicsBackend(nullptr);
  GInstalled = false;
}

bool QtBackendInstalled() { return GInstalled; }

}  // namespace kirva
