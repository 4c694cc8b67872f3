// The day view at the screen's DPI and after a change of it, in a program that declares
// itself aware of each monitor's DPI in the example's manifest: the program checks what the
// manifest asks for (the awareness, UTF-8 as the code page, the common controls of version
// 6), shows a day view, checks that it scaled to the window's DPI and that no label of its
// time scale is cut, then sends its frame the WM_DPICHANGED of a move to a monitor of
// another DPI and checks it all again. It also reads the example program's resources: its
// version, its icon and its manifest.
//
//   DpiWindow OUTDIR DPI EXAMPLE
//
// DPI is the resolution the run was set up with; EXAMPLE the example's .exe (Windows
// paths). Every check prints "ok: ..." or "FAIL: ..."; the exit code counts the failures.
#include "Win32/KIRVAWin32.h"

#include <shellapi.h>
#include <winver.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/Metafile.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "ProgramSupport.h"

namespace {

using namespace kirva;
using test::Check;
using test::Settle;

std::string Num(long long V) { return std::to_string(V); }

// What the manifest asks of the platform, as the running process has it.
void CheckProcess() {
  using TGetContext = HANDLE(WINAPI*)();
  using TGetAwareness = int(WINAPI*)(HANDLE);
  HMODULE User = GetModuleHandleW(L"user32.dll");
  const auto GetContext = reinterpret_cast<TGetContext>(
      reinterpret_cast<void*>(GetProcAddress(User, "GetThreadDpiAwarenessContext")));
  const auto GetAwareness = reinterpret_cast<TGetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(User, "GetAwarenessFromDpiAwarenessContext")));
  const int Awareness = GetContext && GetAwareness ? GetAwareness(GetContext()) : -1;
  Check(Awareness == 2, "the process is aware of each monitor's DPI (awareness " + Num(Awareness) + ")");
  Check(GetACP() == CP_UTF8, "the active code page is UTF-8 (" + Num(GetACP()) + ")");
  // Version 6 is the side-by-side assembly the manifest names; version 5 the system's own.
  std::string Path;
  if (HMODULE Controls = LoadLibraryW(L"comctl32.dll")) {
    wchar_t Name[MAX_PATH] = L"";
    GetModuleFileNameW(Controls, Name, MAX_PATH);
    Path = Utf8FromWide(Name);
  }
  std::string Lower;
  for (char C : Path) Lower += static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  Check(Lower.find("winsxs") != std::string::npos && Lower.find("common-controls") != std::string::npos &&
            Lower.find("_6.") != std::string::npos,
        "the common controls are the side-by-side ones of version 6 (" + Path + ")");
}

// The example's resources, read from its file.
void CheckExample(const std::wstring& Exe) {
  DWORD Handle = 0;
  const DWORD Size = GetFileVersionInfoSizeW(Exe.c_str(), &Handle);
  std::vector<BYTE> Info(Size ? Size : 1);
  std::string Version, Product;
  VS_FIXEDFILEINFO* Fixed = nullptr;
  if (Size && GetFileVersionInfoW(Exe.c_str(), 0, Size, Info.data())) {
    wchar_t* Text = nullptr;
    UINT Len = 0;
    if (VerQueryValueW(Info.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&Text), &Len))
      Version = Utf8FromWide(Text);
    if (VerQueryValueW(Info.data(), L"\\StringFileInfo\\040904B0\\ProductName", reinterpret_cast<void**>(&Text), &Len))
      Product = Utf8FromWide(Text);
    VerQueryValueW(Info.data(), L"\\", reinterpret_cast<void**>(&Fixed), &Len);
  }
  Check(Version == "1.2.0" && Product == "KIRVA day view",
        "the example carries its version information (\"" + Product + "\" " + Version + ")");
  Check(Fixed && Fixed->dwFileVersionMS == MAKELONG(2, 1) && Fixed->dwFileVersionLS == 0,
        "its file version is 1.2.0.0 as numbers too");
  const UINT Icons = ExtractIconExW(Exe.c_str(), -1, nullptr, nullptr, 0);
  Check(Icons >= 1, "the example has an icon (" + Num(Icons) + ")");
  std::string Manifest;
  if (HMODULE Module = LoadLibraryExW(Exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
    if (HRSRC R = FindResourceW(Module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
      if (HGLOBAL G = LoadResource(Module, R))
        Manifest.assign(static_cast<const char*>(LockResource(G)), SizeofResource(Module, R));
    FreeLibrary(Module);
  }
  Check(Manifest.find("<dpiAwareness") != std::string::npos && Manifest.find("PerMonitorV2") != std::string::npos &&
            Manifest.find(">UTF-8<") != std::string::npos &&
            Manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos,
        "the example's manifest asks for the awareness, UTF-8 and the common controls");
}

// The labels of the time scale the day view draws that do not fit their clip, recorded
// with the window's own font metrics.
std::vector<std::string> CutLabels(TKIRVADays& Days, int& Labels) {
  TMetafile Picture;
  Picture.SetSize(Days.ClientWidth(), Days.ClientHeight());
  {
    TMetafileCanvas Canvas(&Picture, &Win32Windows().ScreenDevice(Days.Handle()));
    Canvas.Font()->SetPixelsPerInch(Days.CurrentPPI());
    Days.DrawFancyRowHdrs(&Canvas);
  }
  std::vector<std::string> Cut;
  Labels = 0;
  for (const TMetaRecord& R : Picture.Records()) {
    if (R.Kind != mrText || R.Text.empty() || !R.HasTextClip) continue;
    ++Labels;
    long long W = 0;
    for (int A : R.Dx) W += A;
    const TTextMetrics M = Win32Windows().ScreenDevice(Days.Handle()).TextMetrics(R.State.Font);
    if (R.Points[0].X < R.TextClip.Left || R.Points[0].X + W > R.TextClip.Right || M.Height > R.TextClip.Height())
      Cut.push_back(R.Text);
  }
  return Cut;
}

// The day view at Dpi with the sizes it should have there; the labels of its time scale
// that do not fit are reported ("labels <Stage>: <count>, cut: …") for the test to compare
// with those at 96 DPI, where the defaults were made.
void CheckScaled(TKIRVADays& Days, int Dpi, const std::string& Stage, int RowHdrWidth, int ColHdrHeight,
                 int MajorHeight) {
  Check(Win32Windows().WindowPixelsPerInch(Days.Handle()) == Dpi && Days.CurrentPPI() == Dpi,
        Stage + ": the day view is at " + Num(Dpi) + " DPI (window " +
            Num(Win32Windows().WindowPixelsPerInch(Days.Handle())) + ", control " + Num(Days.CurrentPPI()) + ")");
  Check(Days.RowHdrWidth() == RowHdrWidth && Days.ColHdrHeight() == ColHdrHeight,
        Stage + ": its headers scaled (time scale " + Num(Days.RowHdrWidth()) + ", column headers " +
            Num(Days.ColHdrHeight()) + ")");
  const TFont* Major = Days.FancyRowHdrAttr()->MajorFont();
  Check(Major->PixelsPerInch() == Dpi && Major->Height() == MajorHeight,
        Stage + ": the hours' font is at the window's DPI (" + Num(Major->Height()) + " pixels)");
  int Labels = 0;
  const std::vector<std::string> Cut = CutLabels(Days, Labels);
  std::string Names;
  for (const std::string& C : Cut) Names += " \"" + C + "\"";
  Check(Labels > 4, Stage + ": the time scale drew " + Num(Labels) + " labels");
  std::printf("labels %s: %d, cut:%s\n", Stage.c_str(), Labels, Names.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 4) {
    std::fprintf(stderr, "usage: DpiWindow OUTDIR DPI EXAMPLE\n");
    return 100;
  }
  const std::string Out = Argv[1];
  const int Dpi = std::atoi(Argv[2]);
  try {
    CheckProcess();
    CheckExample(WideFromUtf8(Argv[3]));
    InstallWin32Backend();
    TKIRVAServer Server;
    TKIRVADays Days;
    Days.SetServer(&Server);
    Days.Template()->SetCompDate(Date());
    Days.Template()->CompNames()->Add("Room A");
    Days.Template()->CompNames()->Add("Room B");
    Days.Template()->SetActiveTemplate(agtComparative);
    // Small enough to fit the screen at twice the DPI as well.
    HWND Frame = CreateControlFrame(&Days, "KIRVA day view", kirva::MulDiv(400, Dpi, 96), kirva::MulDiv(300, Dpi, 96));
    Days.TimeToTop(EncodeTime(8, 0, 0, 0));
    Settle(10);
    // Fonts are made at the screen's DPI, the sizes scaled from 96.
    CheckScaled(Days, Dpi, "shown", kirva::MulDiv(75, Dpi, 96), kirva::MulDiv(30, Dpi, 96), -kirva::MulDiv(16, Dpi, 72));
    const int RowHdrWidth = Days.RowHdrWidth(), ColHdrHeight = Days.ColHdrHeight();
    const int MajorHeight = Days.FancyRowHdrAttr()->MajorFont()->Height();
    test::SaveBmp(Out + "\\dpi-" + Num(Dpi) + ".bmp", test::Screenshot(TWin32WindowBackend::WindowOf(&Days)));

    // Moved to a monitor of another DPI: the platform suggests the frame's new place.
    const int To = Dpi == 192 ? 96 : 192;
    RECT R;
    GetWindowRect(Frame, &R);
    RECT Suggested{R.left, R.top, R.left + kirva::MulDiv(R.right - R.left, To, Dpi), R.top + kirva::MulDiv(R.bottom - R.top, To, Dpi)};
    SendMessageW(Frame, WM_DPICHANGED, MAKEWPARAM(To, To), reinterpret_cast<LPARAM>(&Suggested));
    Settle(5);
    GetWindowRect(Frame, &R);
    Check(R.right - R.left == Suggested.right - Suggested.left && R.bottom - R.top == Suggested.bottom - Suggested.top,
          "the frame took the size the platform suggested (" + Num(R.right - R.left) + " x " + Num(R.bottom - R.top) + ")");
    CheckScaled(Days, To, "moved", kirva::MulDiv(RowHdrWidth, To, Dpi), kirva::MulDiv(ColHdrHeight, To, Dpi),
                kirva::MulDiv(MajorHeight, To, Dpi));
    RECT Client;
    GetClientRect(TWin32WindowBackend::WindowOf(&Days), &Client);
    Check(Client.right == Days.ClientWidth(), "the day view still fills the frame");
    test::SaveBmp(Out + "\\dpi-" + Num(Dpi) + "-to-" + Num(To) + ".bmp",
                  test::Screenshot(TWin32WindowBackend::WindowOf(&Days)));
    PostMessageW(Frame, WM_CLOSE, 0, 0);
    Settle(3);
  } catch (const std::exception& E) {
    Check(false, std::string("exception: ") + E.what());
  }
  return test::GFailures;
}
