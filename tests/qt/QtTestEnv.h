// The one QApplication of the Qt suite, made before the first test and with the Qt backend
// installed. Tests that need the event loop to move use WaitUntil instead of sleeping.
#pragma once

#include <functional>

class QApplication;

namespace kirva::test {

QApplication& App();
// Ends the application (an executable that started its own X server stops Qt before it).
void DestroyApp();
// External programs: true when the full run demands them (a missing one fails the test).
bool RequireExternal();
// Runs Qt's event loop until Done() holds or TimeoutMs pass; returns Done().
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 5000);

}  // namespace kirva::test
