// <windows.h> for the backend's own files, after the framework's headers: the platform's
// macros (TextOut for TextOutW, CreateWindow for CreateWindowW …) would otherwise rename
// the framework's members of the same names. The backend calls the wide functions by
// their full names.
#pragma once

#include "Framework/Backend.h"
#include "Framework/BackendGraphics.h"
#include "Framework/BackendPrinters.h"
#include "Framework/BackendWindows.h"
#include "Framework/Controls.h"
#include "Framework/Forms.h"
#include "Framework/Graphics.h"
#include "Framework/Printers.h"
#include "Framework/StdCtrls.h"

// The platform's min and max macros would break the standard library's of every header
// included after this one, in the backend and in the programs that use it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before <windows.h>, which would bring the older winsock.h
#include <windows.h>

// Newer than the API level the backend is built for; sent by the platforms that have them.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

#undef CreateWindow
#undef DrawText
#undef GetObject
#undef GetPrinter
#undef SetPrinter
#undef SetWindowText
#undef TextOut
