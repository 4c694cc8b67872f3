// The Win32 backend of the framework: GDI and USER32, cross-built with mingw-w64 for 32-
// and 64-bit Windows as a DLL or a static library (Win32/cross, driven by the top-level
// build with -DKIRVA_WIN32=ON; installed, find_package(KIRVA COMPONENTS Win32) gives
// KIRVA::Win32).
//
// Implements:
//   [x] clock: Now from the local time, TickCount from GetTickCount, timers by SetTimer and
//       posted work on a message-only window, ProcessMessages = the thread's queue plus the
//       posted work; an exception escaping a handler goes to Application().OnException, or
//       ends the running loop and is rethrown to its caller; watched sockets polled every
//       10 ms with WSAPoll (WSAAsyncSelect would make them non-blocking); a window's
//       keyboard accelerators (SetAccelerators)
//   [x] graphics: canvases on GDI device contexts (pens by CreatePen with the platform's
//       own cosmetic styles, solid brushes, the sixteen raster operations by SetROP2,
//       clipping by a clip region, ALTERNATE polygon fills), fonts through
//       CreateFontIndirectW at the resolution of the DC drawn on, text placed by
//       ExtTextOutW at the framework's advances (DrawTextW is not used: the framework lays
//       text out itself), runs of complex scripts shaped by ExtTextOutW itself (right to
//       left with ETO_RTLREADING) and measured by GetTextExtentExPointW, TBitmap surfaces on 32-bit top-down DIB sections, copies by
//       StretchBlt (COLORONCOLOR), blended and disabled pictures by AlphaBlend, system
//       colours from GetSysColor
//   [x] windows: an HWND per framework window, the frame (border, client edge) the
//       platform's own; a window procedure delivering paint (BeginPaint, the update
//       rectangle), mouse buttons and double clicks (CS_DBLCLKS as the control asks),
//       moves, enter and leave (TrackMouseEvent), the wheel (to the control under the
//       pointer), keys and typed characters (surrogate pairs joined), focus, capture and its
//       loss, cursors (WM_SETCURSOR asks the control), close requests of top-level windows;
//       direct drawing outside a paint on the window's DC; TScrollBar on the SCROLLBAR
//       control (32-bit thumb positions), TMemo on a multi-line EDIT control subclassed so
//       the framework sees its keys first, THintWindow as a tool window that never takes
//       the activation (a pop-up of our own class, painted by the framework, as the
//       contract wants, rather than the common controls' tool-tip)
//   [x] printers: the spooler's printers (EnumPrintersW, GetDefaultPrinterW) as printer
//       DCs, with the settings a print dialog leaves in a DEVMODE (SetDevMode); jobs
//       through StartDocW / StartPage / EndPage / EndDoc, to the port or to a file;
//       metafile pages replayed at the printer's resolution by the printing framework, saved
//       .emf pages printed with PlayEnhMetaFile
//   [x] placing a framework control into an application's window, running it in a window
//       of its own in one call
//   [x] each monitor's DPI: a window reports its monitor's (GetDpiForWindow) and controls
//       scale their sizes and fonts to it when it is made and on WM_DPICHANGED (top-level
//       windows of ours, HandleDpiChanged for an application's own); a program declares
//       the awareness in its manifest (examples/win32)
// Does not (yet):
//   [ ] a 32-bit DIB's fourth byte: GDI's drawing leaves it 0, so a surface that was drawn
//       on reads back opaque whatever alpha was written into it before
//   [ ] input methods beyond the characters WM_CHAR delivers; the wheel over a memo and
//       the memo's own context menu stay the EDIT control's
//   [ ] the text layout's Unicode rules: there are no Windows builds of ICU and FriBidi
//       to link, so the framework breaks lines after spaces only and hands each line to
//       ExtTextOutW as one run, which orders (bidi) and shapes it by the platform's rules
//   [ ] a window's style bits after creation (a border switched on later is not shown)
//   [ ] system metrics at a window's own DPI: the scroll bars' width is the system DPI's
//       (GetSystemMetrics), also on a monitor of another DPI
// GDI under Wine is the pixel judge of the other backends (tests/win32): one-pixel lines,
// styles and raster operations, rectangles, polygons, clipping, offsets, copies and
// stretches agree pixel for pixel, rectangles and clips given backwards and mirrored copies
// included. Not judged: text (fonts differ), pens wider than a pixel
// (GDI fills the stroke's outline with elliptic ends; the framework's rasterisers stamp
// discs along the stepped line, so ends and diagonals differ by a pixel), and a stretched
// copy onto a single column, where Wine shows the last source column but one.
#pragma once

#include <string>

#include "Win32/Win32Clock.h"
#include "Win32/Win32Graphics.h"
#include "Win32/Win32Printers.h"
#include "Win32/Win32Windows.h"

namespace kirva {

/// Installs the Win32 backend's parts into the framework. Calling it again does nothing.
KIRVA_WIN32_API void InstallWin32Backend();
/// Puts the headless backend back (no window, bitmap or timer of this backend may be left).
KIRVA_WIN32_API void UninstallWin32Backend();
/// Whether the Win32 backend is installed.
KIRVA_WIN32_API bool Win32BackendInstalled();

///@{
/// The parts, made on first use.
KIRVA_WIN32_API TWin32Clock& Win32Clock();
KIRVA_WIN32_API TWin32GraphicsBackend& Win32Graphics();
KIRVA_WIN32_API TWin32WindowBackend& Win32Windows();
KIRVA_WIN32_API TWin32PrinterBackend& Win32Printers();
///@}

/// Places a framework control that has no parent into Parent, a window of the application
/// (which then decides its bounds with MoveWindow / SetWindowPos), and shows it. Returns the
/// control's window.
KIRVA_WIN32_API HWND PlaceControl(TWinControl* Control, HWND Parent);
/// Shows Control alone in a frame window of Width x Height with Title and runs the message
/// loop until the window is closed; installs the backend when that has not happened.
/// Returns the loop's exit code; an exception that escaped a handler is rethrown here.
KIRVA_WIN32_API int RunControl(TWinControl* Control, const std::string& Title, int Width, int Height);
/// What an application's top-level window does with WM_DPICHANGED when framework controls
/// are placed in it (PlaceControl): it takes the rectangle the platform suggests, and the
/// controls scale to the new DPI (LOWORD of W). Returns 0, the message's result.
KIRVA_WIN32_API LRESULT HandleDpiChanged(HWND TopLevel, WPARAM W, LPARAM L);
/// A frame window of Width x Height holding Control, for programs that run the loop
/// themselves (Win32Clock().Run()): closing it ends the loop. The control's window is
/// taken back out before the frame goes.
KIRVA_WIN32_API HWND CreateControlFrame(TWinControl* Control, const std::string& Title, int Width, int Height);

}  // namespace kirva
