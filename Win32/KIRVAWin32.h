// The Win32 backend of the framework: GDI and USER32, cross-built with mingw-w64 for 32-
// and 64-bit Windows (Win32/cross, driven by the top-level build with -DKIRVA_WIN32=ON).
//
// Implements:
//   [x] graphics: canvases on GDI device contexts (pens by CreatePen with the platform's
//       own cosmetic styles, solid brushes, the sixteen raster operations by SetROP2,
//       clipping by a clip region, ALTERNATE polygon fills), fonts through
//       CreateFontIndirectW at the resolution of the DC drawn on, text placed by
//       ExtTextOutW at the framework's advances (DrawTextW is not used: the framework lays
//       text out itself), TBitmap surfaces on 32-bit top-down DIB sections, copies by
//       StretchBlt (COLORONCOLOR), blended and disabled pictures by AlphaBlend, system
//       colours from GetSysColor
// Does not (yet):
//   [ ] clock, windows and printers: the headless ones stay in force
//   [ ] a 32-bit DIB's fourth byte: GDI's drawing leaves it 0, so a surface that was drawn
//       on reads back opaque whatever alpha was written into it before
#pragma once

#include "Win32/Win32Graphics.h"

namespace kirva {

// The parts, made on first use.
TWin32GraphicsBackend& Win32Graphics();

}  // namespace kirva
