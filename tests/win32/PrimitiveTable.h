// The table of primitives every backend must draw alike, pixel for pixel: each case paints
// through a TCanvas onto a fresh white bitmap of the graphics backend in force. Built into
// the Windows program that draws it through GDI and into the native test that draws it
// through the headless rasteriser and Qt; no text (fonts differ between platforms) and no
// pens wider than a pixel (GDI fills their outline as a polygon with elliptic ends, which
// the framework's rasterisers do not follow pixel for pixel).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Framework/Graphics.h"

namespace kirva::test {

struct TPrimitiveCase {
  std::string Name;
  int Width;
  int Height;
  std::function<void(TBitmap& Target)> Draw;
};

std::vector<TPrimitiveCase> PrimitiveTable();

// One drawn case as the Windows program writes it and the test reads it back.
struct TDrawnCase {
  std::string Name;
  TPixelImage Image;
};
// Frames one after another: name length, name, width, height (32-bit little-endian) and
// the pixels (0xAARRGGBB, rows top-down).
bool WriteDrawnCases(const std::string& FileName, const std::vector<TDrawnCase>& Cases);
std::vector<TDrawnCase> ReadDrawnCases(const std::string& FileName);
// Every case of the table drawn with the graphics backend in force.
std::vector<TDrawnCase> DrawPrimitiveTable();

}  // namespace kirva::test
