// Draws the table of primitives through GDI (the Win32 backend's DIB sections) and writes
// the pictures to the file named on the command line.
#include <cstdio>

#include "Win32/KIRVAWin32.h"
#include "PrimitiveTable.h"

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: PixelTable OUTPUT\n");
    return 2;
  }
  kirva::SetGraphicsBackend(&kirva::Win32Graphics());
  const auto Cases = kirva::test::DrawPrimitiveTable();
  if (!kirva::test::WriteDrawnCases(Argv[1], Cases)) {
    std::fprintf(stderr, "cannot write %s\n", Argv[1]);
    return 1;
  }
  std::printf("%zu cases drawn through GDI\n", Cases.size());
  return 0;
}
