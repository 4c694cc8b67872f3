// What the Windows test programs share: their report lines ("ok: …" / "FAIL: …", the exit
// code counting the failures), letting the window system catch up, and screenshots.
#pragma once

#include <cstdio>
#include <string>

#include "Win32/KIRVAWin32.h"

namespace kirva::test {

inline int GFailures = 0;

inline void Check(bool Ok, const std::string& What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAIL", What.c_str());
  std::fflush(stdout);
  if (!Ok) ++GFailures;
}

// Lets the window system and the message loop catch up: the X server maps and exposes
// windows on its own time.
inline void Settle(int Turns = 10) {
  for (int I = 0; I < Turns; ++I) {
    Application().ProcessMessages();
    Sleep(30);
  }
  Application().ProcessMessages();
}

// The screen's pixels under a window's client area.
inline TPixelImage Screenshot(HWND Wnd) {
  RECT R;
  GetClientRect(Wnd, &R);
  POINT Origin{0, 0};
  ClientToScreen(Wnd, &Origin);
  TWin32DibSurface Shot(R.right, R.bottom);
  HDC Screen = GetDC(nullptr);
  BitBlt(Shot.DC(), 0, 0, R.right, R.bottom, Screen, Origin.x, Origin.y, SRCCOPY);
  ReleaseDC(nullptr, Screen);
  TPixelImage Img = Shot.ReadPixels();
  for (TPixel& P : Img.Pixels) P |= 0xFF000000u;
  return Img;
}

inline bool SaveBmp(const std::string& FileName, const TPixelImage& Img) {
  FILE* F = std::fopen(FileName.c_str(), "wb");
  if (!F) return false;
  const std::uint32_t Size = 54 + 4u * Img.Width * Img.Height;
  auto U16 = [&](std::uint16_t V) { std::fwrite(&V, 2, 1, F); };
  auto U32 = [&](std::uint32_t V) { std::fwrite(&V, 4, 1, F); };
  U16(0x4D42), U32(Size), U32(0), U32(54);
  U32(40), U32(static_cast<std::uint32_t>(Img.Width)), U32(static_cast<std::uint32_t>(-Img.Height));
  U16(1), U16(32), U32(0), U32(Size - 54), U32(2835), U32(2835), U32(0), U32(0);
  std::fwrite(Img.Pixels.data(), 4, Img.Pixels.size(), F);
  return std::fclose(F) == 0;
}

}  // namespace kirva::test
