// A Windows program with a day view of two rooms on one day and a Print command, on the
// Win32 backend alone (no Qt). The top-level build cross-builds it with mingw-w64 when
// configured with -DKIRVA_WIN32=ON: build/win32-i686/ and build/win32-x86_64/ hold
// kirva-win32-example.exe.
//
//   kirva-win32-example [--print-to FILE] [--quit]
//
// File > Print prints the day with the day printer on the default printer; --print-to
// prints once at start into FILE (the spooler's print-to-file) and --quit ends the program
// after that, so that a script can run it.
#include "Win32/KIRVAWin32.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"

namespace {

using namespace kirva;

struct TBooking {
  const char* Room;
  int StartHour, StartMin, EndHour, EndMin;
  const char* Text;
};

// What the application's store would hold; the server asks for it one room and day at a
// time through OnNeedAppts.
const std::vector<TBooking> Bookings = {
    {"Room A", 9, 0, 10, 30, "Planning"},
    {"Room A", 13, 0, 14, 0, "Review"},
    {"Room B", 10, 0, 11, 0, "Interview"},
    {"Room B", 10, 30, 12, 0, "Workshop"},
};

constexpr UINT_PTR CmdPrint = 1;
constexpr UINT_PTR CmdExit = 2;

TKIRVADays* GDays = nullptr;

// The day as the view shows it, cut into pages by the day printer, on Device.
void PrintDay(TKIRVADays& Days, TWin32Printer* Device) {
  TPrinter Printer(Device);
  TPrinter* Previous = SetPrinter(&Printer);
  try {
    TKIRVADaysPrinter DaysPrinter;  // measures itself against the current printer
    DaysPrinter.SetServer(Days.Server());
    DaysPrinter.SetProperties(&Days);  // sizes, colours and fonts, scaled to the printer
    DaysPrinter.SetCols(Days.Cols());  // the same rooms on the same day
    DaysPrinter.SetMinRowHeight(20);   // no row under a fifth of an inch (1/100 in)
    DaysPrinter.SetTitle("Day view");
    DaysPrinter.Prepare();
    DaysPrinter.Print();
  } catch (...) {
    SetPrinter(Previous);
    throw;
  }
  SetPrinter(Previous);
}

// Prints on the default printer (into File when it is not empty); the message of what
// went wrong, or "".
std::string PrintCommand(const std::string& File) {
  auto* Device = dynamic_cast<TWin32Printer*>(Win32Printers().DefaultPrinter());
  if (!Device) return "No printer is installed.";
  Device->SetOutputFile(File);
  try {
    PrintDay(*GDays, Device);
  } catch (const std::exception& E) {
    return std::string("Printing failed: ") + E.what();
  }
  return "";
}

LRESULT CALLBACK MainProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_SIZE:
      if (HWND Child = TWin32WindowBackend::WindowOf(GDays)) MoveWindow(Child, 0, 0, LOWORD(L), HIWORD(L), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (HWND Child = TWin32WindowBackend::WindowOf(GDays)) SetFocus(Child);
      return 0;
    case WM_COMMAND:
      if (LOWORD(W) == CmdPrint) {
        const std::string Error = PrintCommand("");
        if (!Error.empty()) MessageBoxW(Wnd, WideFromUtf8(Error).c_str(), L"KIRVA day view", MB_ICONERROR);
      } else if (LOWORD(W) == CmdExit) {
        PostMessageW(Wnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_CLOSE:
      // The day view outlives this window: its windows go first.
      GDays->DestroyHandle();
      DestroyWindow(Wnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  std::string PrintTo;
  bool Quit = false;
  for (int I = 1; I < Argc; ++I) {
    if (std::strcmp(Argv[I], "--print-to") == 0 && I + 1 < Argc) PrintTo = Argv[++I];
    else if (std::strcmp(Argv[I], "--quit") == 0) Quit = true;
    else {
      std::fprintf(stderr, "usage: %s [--print-to FILE] [--quit]\n", Argv[0]);
      return 2;
    }
  }
  try {
    InstallWin32Backend();  // before the first framework control is made

    TKIRVAServer Server;
    Server.OnNeedAppts = [&Server](TObject*, TKIRVASched* Schedule) {
      const TDateTime Day = static_cast<TDateTime>(Trunc(Schedule->SchedDate()));
      int N = 0;
      for (const TBooking& B : Bookings) {
        ++N;
        if (!SameText(B.Room, Schedule->SchedName())) continue;
        TKIRVAAppt* A = Server.dbNewAppt("example-" + std::to_string(N));
        A->SetStartEnd(Day, EncodeTime(B.StartHour, B.StartMin, 0, 0), Day, EncodeTime(B.EndHour, B.EndMin, 0, 0));
        A->SetDescription(B.Text);
        A->AddSchedule(Schedule->SchedName());
      }
    };

    TKIRVADays Days;
    GDays = &Days;
    Days.SetServer(&Server);
    Days.Template()->SetCompDate(Date());
    Days.Template()->CompNames()->Add("Room A");
    Days.Template()->CompNames()->Add("Room B");
    Days.Template()->SetActiveTemplate(agtComparative);
    Days.TimeToTop(EncodeTime(8, 0, 0, 0));

    WNDCLASSW C{};
    C.lpfnWndProc = &MainProc;
    C.hInstance = GetModuleHandleW(nullptr);
    C.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    C.lpszClassName = L"KIRVAExampleWindow";
    RegisterClassW(&C);
    HMENU File = CreatePopupMenu();
    AppendMenuW(File, MF_STRING, CmdPrint, L"&Print");
    AppendMenuW(File, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(File, MF_STRING, CmdExit, L"E&xit");
    HMENU Bar = CreateMenu();
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File), L"&File");
    HWND Main = CreateWindowExW(0, L"KIRVAExampleWindow", L"KIRVA day view", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, Bar, C.hInstance, nullptr);
    PlaceControl(&Days, Main);
    RECT R;
    GetClientRect(Main, &R);
    MoveWindow(TWin32WindowBackend::WindowOf(&Days), 0, 0, R.right, R.bottom, TRUE);
    ShowWindow(Main, SW_SHOW);
    UpdateWindow(Main);

    int Code = 0;
    if (!PrintTo.empty()) {
      const std::string Error = PrintCommand(PrintTo);
      if (!Error.empty()) {
        std::fprintf(stderr, "kirva-win32-example: %s\n", Error.c_str());
        Code = 1;
      } else {
        std::printf("printed to %s\n", PrintTo.c_str());
      }
    }
    if (Quit) {
      Application().ProcessMessages();
      PostMessageW(Main, WM_CLOSE, 0, 0);
    }
    const int LoopCode = Win32Clock().Run();
    return Code != 0 ? Code : LoopCode;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "kirva-win32-example: %s\n", E.what());
    return 1;
  }
}
