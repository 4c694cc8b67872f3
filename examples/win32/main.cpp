// A Windows program with a day view of two rooms on one day, on the Win32 backend alone (no
// Qt): File > Print opens the platform's print dialog (printer, copies, pages) and prints
// the day with the day printer there, and the status bar says when the job went to the
// spooler. Built with examples/win32/CMakeLists.txt against the installed suite, or by
// Win32/cross (build/win32-i686/ and build/win32-x86_64/ hold kirva-win32-example.exe).
//
//   kirva-win32-example [--print-to FILE] [--quit]
//
// --print-to prints once at start, on the default printer, into FILE (the spooler's print
// to file), and --quit ends the program after that, so that a script can run it.
#include "Win32/KIRVAWin32.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"

namespace {

using namespace kirva;

const wchar_t* const Title = L"KIRVA day view";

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
HWND GStatus = nullptr;

// What the print dialog chose: the pages (1-based, inclusive ranges; empty for all) and
// how many copies, collated or not.
struct TPrintChoice {
  std::vector<std::pair<int, int>> Ranges;
  int Copies = 1;
  bool Collate = true;
};

void SetStatus(const std::string& Text) {
  if (GStatus) SendMessageW(GStatus, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(WideFromUtf8(Text).c_str()));
  // And for whoever started the program from a console or a script.
  std::printf("%s\n", Text.c_str());
  std::fflush(stdout);
}

// The day as the view shows it, cut into pages by the day printer, on Device: the chosen
// pages, as many times as asked. Returns the number of sheets printed.
int PrintDay(TKIRVADays& Days, TWin32Printer* Device, const TPrintChoice& Choice) {
  TPrinter Printer(Device);
  TPrinter* Previous = SetPrinter(&Printer);
  int Sheets = 0;
  try {
    TKIRVADaysPrinter DaysPrinter;  // measures itself against the current printer
    DaysPrinter.SetServer(Days.Server());
    DaysPrinter.SetProperties(&Days);  // sizes, colours and fonts, scaled to the printer
    DaysPrinter.SetCols(Days.Cols());  // the same rooms on the same day
    DaysPrinter.SetMinRowHeight(20);   // no row under a fifth of an inch (1/100 in)
    DaysPrinter.SetTitle("Day view");
    DaysPrinter.Prepare();
    const int Count = DaysPrinter.GetPageCount();
    std::vector<int> Pages;
    if (Choice.Ranges.empty()) {
      for (int P = 1; P <= Count; ++P) Pages.push_back(P);
    } else {
      for (const auto& [From, To] : Choice.Ranges)
        for (int P = std::max(From, 1); P <= std::min(To, Count); ++P) Pages.push_back(P);
    }
    if (Pages.empty()) throw Exception("The day has " + std::to_string(Count) + " page(s); none of those chosen");
    // Collated: the whole set once per copy; otherwise each page as many times in a row.
    std::vector<int> Sequence;
    for (int C = 0; C < (Choice.Collate ? Choice.Copies : 1); ++C)
      for (int P : Pages)
        for (int K = 0; K < (Choice.Collate ? 1 : Choice.Copies); ++K) Sequence.push_back(P);
    Printer.SetTitle("Day view");
    Printer.BeginDoc();
    try {
      for (std::size_t I = 0; I < Sequence.size() && !Printer.Aborted(); ++I) {
        if (I > 0) Printer.NewPage();
        Printer.Canvas()->Draw(0, 0, DaysPrinter.GetPage(Sequence[I] - 1));
        ++Sheets;
      }
    } catch (...) {
      if (Printer.Printing()) Printer.Abort();
      throw;
    }
    if (!Printer.Aborted()) Printer.EndDoc();
  } catch (...) {
    SetPrinter(Previous);
    throw;
  }
  SetPrinter(Previous);
  return Sheets;
}

std::string Sent(int Sheets, const std::string& Where) {
  return "The day went to the spooler: " + std::to_string(Sheets) + (Sheets == 1 ? " page" : " pages") + " for " +
         Where + ".";
}

// --print-to: the default printer, into File. The message of what went wrong, or "".
std::string PrintToFile(const std::string& File) {
  auto* Device = dynamic_cast<TWin32Printer*>(Win32Printers().DefaultPrinter());
  if (!Device) return "No printer is installed.";
  Device->SetOutputFile(File);
  try {
    SetStatus(Sent(PrintDay(*GDays, Device, TPrintChoice{}), File));
  } catch (const std::exception& E) {
    return std::string("Printing failed: ") + E.what();
  }
  return "";
}

void ShowError(HWND Owner, const std::string& Text) {
  std::fprintf(stderr, "kirva-win32-example: %s\n", Text.c_str());
  std::fflush(stderr);
  MessageBoxW(Owner, WideFromUtf8(Text).c_str(), Title, MB_ICONERROR | MB_OK);
}

// File > Print: the platform's print dialog, then the chosen printer with the settings the
// dialog leaves in its DEVMODE.
void PrintWithDialog(HWND Owner) {
  const std::string NoPrinter = "No printer is installed. Add a printer in the system's settings, then print again.";
  if (Win32Printers().Printers().empty()) {
    ShowError(Owner, NoPrinter);
    return;
  }
  PRINTPAGERANGE Ranges[16];
  PRINTDLGEXW P{};
  P.lStructSize = sizeof P;
  P.hwndOwner = Owner;
  // The copies are printed here, so that they come out whatever the driver can do.
  // Without a default printer the dialog says nothing of its own; this program does.
  P.Flags = PD_NOSELECTION | PD_NOCURRENTPAGE | PD_HIDEPRINTTOFILE | PD_COLLATE | PD_NOWARNING;
  P.lpPageRanges = Ranges;
  P.nMaxPageRanges = 16;
  // How many pages the day takes is known once the printer is: any page may be asked for.
  P.nMinPage = 1;
  P.nMaxPage = 999;
  P.nCopies = 1;
  P.nStartPage = START_PAGE_GENERAL;
  const HRESULT Result = PrintDlgExW(&P);
  struct TFree {
    PRINTDLGEXW& P;
    ~TFree() {
      if (P.hDevMode) GlobalFree(P.hDevMode);
      if (P.hDevNames) GlobalFree(P.hDevNames);
    }
  } Free{P};
  if (FAILED(Result)) {
    const DWORD Why = CommDlgExtendedError();
    ShowError(Owner, Why == PDERR_NODEFAULTPRN || Why == PDERR_NODEVICES
                         ? NoPrinter
                         : "The print dialog could not be opened (error " + std::to_string(Why) + ").");
    return;
  }
  if (P.dwResultAction != PD_RESULT_PRINT) return;  // cancelled, or only applied
  std::string Name;
  if (const auto* Names = static_cast<const DEVNAMES*>(GlobalLock(P.hDevNames))) {
    Name = Utf8FromWide(reinterpret_cast<const wchar_t*>(Names) + Names->wDeviceOffset);
    GlobalUnlock(P.hDevNames);
  }
  TWin32Printer* Device = Win32Printers().PrinterByName(Name);
  if (!Device) {
    ShowError(Owner, "The printer \"" + Name + "\" cannot be opened.");
    return;
  }
  if (const auto* Mode = static_cast<const DEVMODEW*>(GlobalLock(P.hDevMode))) {
    Device->SetDevMode(Mode);
    GlobalUnlock(P.hDevMode);
  }
  Device->SetOutputFile("");
  TPrintChoice Choice;
  if (P.Flags & PD_PAGENUMS)
    for (DWORD I = 0; I < P.nPageRanges; ++I)
      Choice.Ranges.emplace_back(static_cast<int>(Ranges[I].nFromPage), static_cast<int>(Ranges[I].nToPage));
  Choice.Copies = std::max<int>(1, P.nCopies);
  Choice.Collate = (P.Flags & PD_COLLATE) != 0;
  SetStatus("Printing on \"" + Name + "\"…");
  try {
    SetStatus(Sent(PrintDay(*GDays, Device, Choice), "\"" + Name + "\""));
  } catch (const std::exception& E) {
    SetStatus("Nothing was printed.");
    ShowError(Owner, std::string("Printing failed: ") + E.what());
  }
}

// The day view above the status bar.
void Layout(HWND Main) {
  RECT R;
  GetClientRect(Main, &R);
  int StatusHeight = 0;
  if (GStatus) {
    SendMessageW(GStatus, WM_SIZE, 0, 0);
    RECT S;
    GetWindowRect(GStatus, &S);
    StatusHeight = S.bottom - S.top;
  }
  if (HWND Child = TWin32WindowBackend::WindowOf(GDays))
    MoveWindow(Child, 0, 0, R.right, std::max(0L, R.bottom - StatusHeight), TRUE);
}

LRESULT CALLBACK MainProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_SIZE: Layout(Wnd); return 0;
    case WM_SETFOCUS:
      if (HWND Child = TWin32WindowBackend::WindowOf(GDays)) SetFocus(Child);
      return 0;
    case WM_DPICHANGED: return HandleDpiChanged(Wnd, W, L);
    case WM_COMMAND:
      if (LOWORD(W) == CmdPrint) {
        TWin32Clock::Guarded([Wnd] { PrintWithDialog(Wnd); });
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
    INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&Controls);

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

    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW C{};
    C.cbSize = sizeof C;
    C.lpfnWndProc = &MainProc;
    C.hInstance = Instance;
    C.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    C.hIcon = LoadIconW(Instance, MAKEINTRESOURCEW(1));
    C.hIconSm = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
    C.lpszClassName = L"KIRVAExampleWindow";
    RegisterClassExW(&C);
    HMENU File = CreatePopupMenu();
    AppendMenuW(File, MF_STRING, CmdPrint, L"&Print...\tCtrl+P");
    AppendMenuW(File, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(File, MF_STRING, CmdExit, L"E&xit");
    HMENU Bar = CreateMenu();
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File), L"&File");
    HWND Main = CreateWindowExW(0, L"KIRVAExampleWindow", Title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                640, 480, nullptr, Bar, Instance, nullptr);
    GStatus = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, Main,
                              nullptr, Instance, nullptr);
    ACCEL Keys[] = {{FVIRTKEY | FCONTROL, 'P', static_cast<WORD>(CmdPrint)}};
    HACCEL Accelerators = CreateAcceleratorTableW(Keys, 1);
    Win32Clock().SetAccelerators(Main, Accelerators);
    PlaceControl(&Days, Main);
    Layout(Main);
    ShowWindow(Main, SW_SHOW);
    UpdateWindow(Main);
    SetStatus("Ready.");

    int Code = 0;
    if (!PrintTo.empty()) {
      const std::string Error = PrintToFile(PrintTo);
      if (!Error.empty()) {
        std::fprintf(stderr, "kirva-win32-example: %s\n", Error.c_str());
        Code = 1;
      }
    }
    if (Quit) {
      Application().ProcessMessages();
      PostMessageW(Main, WM_CLOSE, 0, 0);
    }
    const int LoopCode = Win32Clock().Run();
    Win32Clock().SetAccelerators(nullptr, nullptr);
    DestroyAcceleratorTable(Accelerators);
    return Code != 0 ? Code : LoopCode;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "kirva-win32-example: %s\n", E.what());
    return 1;
  }
}
