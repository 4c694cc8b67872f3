// GDI as the judge of the framework's pixel rules: the table of primitives drawn through
// the Win32 backend under Wine, through the headless rasteriser and through the Qt backend
// must come out pixel for pixel the same.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <map>
#include <sstream>

#include "PrimitiveTable.h"
#include "Qt/KIRVAQt.h"
#include "WineSupport.h"

namespace kirva {
namespace {

using test::TDrawnCase;

QGuiApplication& GuiApp() {
  static int Argc = 1;
  static char Arg0[] = "win32_tests";
  static char* Argv[] = {Arg0, nullptr};
  static QGuiApplication* App = new QGuiApplication(Argc, Argv);
  return *App;
}

std::vector<TDrawnCase> DrawnByQt() {
  GuiApp();
  SetGraphicsBackend(&QtGraphics());
  std::vector<TDrawnCase> R = test::DrawPrimitiveTable();
  SetGraphicsBackend(nullptr);
  return R;
}

// The pixels where two pictures of one case differ (colour only: GDI keeps no alpha).
std::vector<TPoint> Differences(const TPixelImage& A, const TPixelImage& B) {
  std::vector<TPoint> R;
  if (A.Width != B.Width || A.Height != B.Height) return {{-1, -1}};
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X)
      if ((A.At(X, Y) & 0xFFFFFF) != (B.At(X, Y) & 0xFFFFFF)) R.push_back({X, Y});
  return R;
}

std::string Describe(const std::string& Name, const std::vector<TPoint>& Diff, const TPixelImage& A,
                     const TPixelImage& B) {
  std::ostringstream S;
  S << Name << ": " << Diff.size() << " pixels differ";
  for (std::size_t I = 0; I < Diff.size() && I < 6; ++I) {
    const TPoint P = Diff[I];
    if (P.X < 0) break;
    S << std::hex << " (" << std::dec << P.X << "," << P.Y << std::hex << " " << (A.At(P.X, P.Y) & 0xFFFFFF)
      << " vs " << (B.At(P.X, P.Y) & 0xFFFFFF) << ")";
  }
  return S.str();
}

// Every case of Theirs against Ours; the names of the disagreeing cases.
int CompareTables(const char* Judge, const std::vector<TDrawnCase>& Theirs, const char* Backend,
                  const std::vector<TDrawnCase>& Ours) {
  EXPECT_EQ(Theirs.size(), Ours.size());
  int Agree = 0;
  for (std::size_t I = 0; I < std::min(Theirs.size(), Ours.size()); ++I) {
    EXPECT_EQ(Theirs[I].Name, Ours[I].Name);
    const auto D = Differences(Theirs[I].Image, Ours[I].Image);
    if (D.empty()) ++Agree;
    else ADD_FAILURE() << Judge << " and " << Backend << " differ in "
                       << Describe(Theirs[I].Name, D, Theirs[I].Image, Ours[I].Image);
  }
  return Agree;
}

TEST(PixelJudge, GdiUnderWineTheHeadlessRasteriserAndQtDrawTheTableAlike) {
  const std::vector<TDrawnCase> Headless = test::DrawPrimitiveTable();
  const std::vector<TDrawnCase> Qt = DrawnByQt();
  ASSERT_GT(Headless.size(), 300u);
  // Beside GDI's pictures, for a look at what differs.
  test::WriteDrawnCases(test::WineOutputDir("pixels") + "/headless.bin", Headless);
  test::WriteDrawnCases(test::WineOutputDir("pixels") + "/qt.bin", Qt);
  CompareTables("headless", Headless, "Qt", Qt);

  const auto Archs = test::WindowsArchitectures();
  ASSERT_FALSE(Archs.empty());
  for (const std::string& Arch : Archs) {
    SCOPED_TRACE(Arch);
    const std::string Exe = test::WindowsProgram(Arch, "PixelTable");
    ASSERT_FALSE(Exe.empty()) << "PixelTable.exe of " << Arch << " was not built";
    const std::string Out = test::WineOutputDir("pixels") + "/gdi-" + Arch + ".bin";
    std::string Log, Error;
    const int Rc = test::RunUnderWine(Exe, {Out}, "", &Log, &Error);
    ASSERT_EQ(Rc, 0) << Error << Log;
    const std::vector<TDrawnCase> Gdi = test::ReadDrawnCases(Out);
    ASSERT_EQ(Gdi.size(), Headless.size()) << Log;
    const int WithHeadless = CompareTables("GDI", Gdi, "headless", Headless);
    const int WithQt = CompareTables("GDI", Gdi, "Qt", Qt);
    std::printf("%s: GDI and headless agree on %d of %zu cases, GDI and Qt on %d\n", Arch.c_str(),
                WithHeadless, Gdi.size(), WithQt);
  }
}

}  // namespace
}  // namespace kirva
