// The Qt 6 backend of the framework, and how a Qt application uses it.
//
// Implements:
//   [x] clock: Now from QDateTime (local time), TickCount from the monotonic clock,
//       timers on QTimer, posted work on Qt's event queue, ProcessMessages on
//       QCoreApplication::processEvents plus the posted queue
//   [x] exceptions escaping a handler called from Qt go to Application().OnException, or
//       end the running loop and are rethrown from ProcessMessages / RunControl
// Does not (yet):
//   [ ] everything else of the platform; until it is installed, the headless parts stay
//       in force
#pragma once

#include <string>

#include "Qt/QtClock.h"
#include "Qt/QtGraphics.h"

namespace kirva {

// Installs the Qt backend's parts into the framework. A QApplication (or at least a
// QCoreApplication for the clock alone) must exist first; calling it again does nothing.
void InstallQtBackend();
// Puts the headless backend back (tests do this between suites).
void UninstallQtBackend();
bool QtBackendInstalled();

// The parts, made on first use.
TQtClock& QtClock();
TQtGraphicsBackend& QtGraphics();

}  // namespace kirva
