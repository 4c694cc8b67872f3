// A day view with appointments in a real Win32 window: the program shows it, takes a
// screenshot of the screen and checks it against the control's own painting, clicks and
// types into it with window messages (the selection moves, quick entry creates an
// appointment), and prints the day through the spooler to a file, once as the printing
// framework replays its pages and once as saved .emf pages played by PlayEnhMetaFile.
//
//   DaysWindow OUTDIR [PRINTER]
//
// OUTDIR is a Windows path; it receives screenshot.bmp, dayview_N.emf, dayview.ps and
// emfpages.ps. Every check prints "ok: ..." or "FAIL: ..."; the exit code is the number of
// failures.
#include "Win32/KIRVAWin32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "ProgramSupport.h"

namespace {

using namespace kirva;
using test::Check;
using test::SaveBmp;
using test::Screenshot;
using test::Settle;

struct TBooking {
  const char* Room;
  int StartHour, StartMin, EndHour, EndMin;
  const char* Text;
};

const std::vector<TBooking> Bookings = {
    {"Room A", 9, 0, 10, 30, "Planning"},
    {"Room A", 13, 0, 14, 0, "Review"},
    {"Room B", 10, 0, 11, 0, "Interview"},
    {"Room B", 10, 30, 12, 0, "Workshop"},
};

POINT CellCentre(const TKIRVADays& Days, int Col, int Row) {
  const TRect R = Days.CellRect(Col, Row);
  return POINT{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

void Click(HWND Wnd, POINT P) {
  PostMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.x, P.y));
  PostMessageW(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(P.x, P.y));
  Settle(3);
}

// A key as the keyboard sends it: down (the loop's TranslateMessage makes its character)
// and up, to the window with the focus.
void Key(WPARAM VirtualKey) {
  HWND Focus = GetFocus();
  PostMessageW(Focus, WM_KEYDOWN, VirtualKey, 1);
  PostMessageW(Focus, WM_KEYUP, VirtualKey, static_cast<LPARAM>(0xC0000001u));
  Settle(2);
}

void Type(const std::wstring& Text) {
  for (wchar_t C : Text) {
    PostMessageW(GetFocus(), WM_CHAR, C, 1);
    Settle(1);
  }
}


// The message loop's timers and posted work, and where a handler's exception goes.
void CheckClock() {
  std::string Order;
  ClockBackend().Post([&] { Order += 'a'; });
  ClockBackend().Post([&] {
    Order += 'b';
    ClockBackend().Post([&] { Order += 'c'; });  // posted while the queue runs
  });
  Application().ProcessMessages();
  Check(Order == "abc", "posted work runs in posting order, work posted meanwhile too (" + Order + ")");

  int Ticks = 0;
  TClockBackend::TTimerId Id = 0;
  Id = ClockBackend().StartTimer(15, [&] {
    if (++Ticks == 3) ClockBackend().StopTimer(Id);  // a timer may stop itself
  });
  const std::uint32_t Start = ClockBackend().TickCount();
  while (ClockBackend().TickCount() - Start < 400) {
    Application().ProcessMessages();
    Sleep(5);
  }
  Check(Ticks == 3, "a SetTimer timer ticked on the loop until it stopped itself (" + std::to_string(Ticks) + ")");

  std::string Caught;
  Application().OnException = [&](TObject*, const std::exception& E) { Caught = E.what(); };
  ClockBackend().Post([] { throw Exception("boom"); });
  Application().ProcessMessages();
  Check(Caught == "boom", "an exception from posted work goes to Application().OnException");
  Application().OnException = nullptr;
  ClockBackend().Post([] { throw Exception("again"); });
  std::string Rethrown;
  try {
    Application().ProcessMessages();
  } catch (const std::exception& E) {
    Rethrown = E.what();
  }
  Check(Rethrown == "again", "without a handler it reaches the caller of ProcessMessages");
  // The quit message the failure asked for belongs to no loop here.
  MSG M;
  while (PeekMessageW(&M, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  const TDateTime Now = ClockBackend().Now();
  Check(std::fabs(Now - kirva::Now()) < 1.0 / 86400 * 5 && Trunc(Now) == Trunc(Date()),
        "Now is the local time");
}

void PrintDay(TKIRVADays& Days, const std::string& PrinterName, const std::string& Out) {
  TWin32Printer* Device = Win32Printers().PrinterByName(PrinterName);
  Check(Device->DC() != nullptr, "the printer \"" + PrinterName + "\" opens as a printer DC");
  if (!Device->DC()) return;
  const TDeviceCaps Caps = Device->Caps();
  Check(Caps.LogPixelsX > 96 && Caps.HorzRes > 1000,
        "the printer DC has a printer's resolution (" + std::to_string(Caps.LogPixelsX) + " dpi, " +
            std::to_string(Caps.HorzRes) + " x " + std::to_string(Caps.VertRes) + ")");
  Device->SetOutputFile(Out + "\\dayview.ps");
  TPrinter Printer(Device);
  TPrinter* Previous = SetPrinter(&Printer);
  int Pages = 0;
  try {
    TKIRVADaysPrinter DaysPrinter;
    DaysPrinter.SetServer(Days.Server());
    DaysPrinter.SetProperties(&Days);
    DaysPrinter.SetCols(Days.Cols());
    DaysPrinter.SetMinRowHeight(20);
    DaysPrinter.SetTitle("Day view");
    DaysPrinter.Prepare();
    Pages = DaysPrinter.GetPageCount();
    DaysPrinter.SaveDocToFiles(Out + "\\dayview");
    DaysPrinter.Print();
    Check(Pages >= 1, "the day printer made " + std::to_string(Pages) + " page(s) and printed them");
  } catch (const std::exception& E) {
    Check(false, std::string("printing the day: ") + E.what());
  }
  SetPrinter(Previous);
  // The saved pages once more, played by the platform's own metafile player.
  std::vector<std::string> Files;
  for (int I = 1; I <= Pages; ++I) Files.push_back(Out + "\\dayview_" + std::to_string(I) + ".emf");
  try {
    Device->SetOutputFile(Out + "\\emfpages.ps");
    Device->PrintEmfFiles("Day view pages", Files);
    Check(true, "the saved .emf pages print with PlayEnhMetaFile");
  } catch (const std::exception& E) {
    Check(false, std::string("printing the .emf pages: ") + E.what());
  }
  try {
    Device->PrintEmfFiles("Nothing", {Out + "\\no-such-page.emf"});
    Check(false, "a missing .emf page is refused");
  } catch (const std::exception& E) {
    Check(std::string(E.what()).find("no-such-page.emf") != std::string::npos,
          std::string("a missing .emf page is refused before the job starts: ") + E.what());
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 2) {
    std::fprintf(stderr, "usage: DaysWindow OUTDIR [PRINTER]\n");
    return 100;
  }
  const std::string Out = Argv[1];
  const std::string PrinterName = Argc > 2 ? Argv[2] : "";
  try {
    InstallWin32Backend();
    CheckClock();
    TKIRVAServer Server;
    Server.OnNeedAppts = [&Server](TObject*, TKIRVASched* Schedule) {
      const TDateTime Day = static_cast<TDateTime>(Trunc(Schedule->SchedDate()));
      int N = 0;
      for (const TBooking& B : Bookings) {
        ++N;
        if (!SameText(B.Room, Schedule->SchedName())) continue;
        TKIRVAAppt* A = Server.dbNewAppt("booking-" + std::to_string(N));
        A->SetStartEnd(Day, EncodeTime(B.StartHour, B.StartMin, 0, 0), Day, EncodeTime(B.EndHour, B.EndMin, 0, 0));
        A->SetDescription(B.Text);
        A->AddSchedule(Schedule->SchedName());
      }
    };
    int Posted = 0;
    Server.OnPostAppt = [&Posted](TObject*, TKIRVAAppt*) { ++Posted; };

    TKIRVADays Days;
    Days.SetServer(&Server);
    Days.SetOptions(Days.Options() + TKIRVADaysOptions{agoQuickEntry});
    const TDateTime Today = static_cast<TDateTime>(Trunc(Date()));
    Days.Template()->SetCompDate(Today);
    Days.Template()->CompNames()->Add("Room A");
    Days.Template()->CompNames()->Add("Room B");
    Days.Template()->SetActiveTemplate(agtComparative);
    Days.TimeToTop(EncodeTime(8, 0, 0, 0));

    HWND Frame = CreateControlFrame(&Days, "KIRVA day view", 640, 480);
    HWND Wnd = TWin32WindowBackend::WindowOf(&Days);
    Check(Wnd != nullptr && GetParent(Wnd) == Frame, "the day view is a child window of the frame");
    SetForegroundWindow(Frame);
    Settle(20);
    RECT Client;
    GetClientRect(Wnd, &Client);
    Check(Client.right == Days.ClientWidth() && Client.bottom == Days.ClientHeight(),
          "the control's client size is the window's (" + std::to_string(Client.right) + " x " +
              std::to_string(Client.bottom) + ")");

    // What the screen shows is what the control paints.
    const TPixelImage Shot = Screenshot(Wnd);
    SaveBmp(Out + "\\screenshot.bmp", Shot);
    TWin32DibSurface Painted(Client.right, Client.bottom);
    TWindowDispatch::Paint(&Days, Painted.Device(), TRect{0, 0, Client.right, Client.bottom});
    const TPixelImage Own = Painted.ReadPixels();
    SaveBmp(Out + "\\painted.bmp", Own);
    // The native children (the scroll bar) paint themselves, not through the control.
    std::vector<RECT> Children;
    for (HWND Child = GetWindow(Wnd, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(Child)) continue;
      RECT R;
      GetWindowRect(Child, &R);
      MapWindowPoints(nullptr, Wnd, reinterpret_cast<POINT*>(&R), 2);
      Children.push_back(R);
    }
    int Differ = 0;
    for (int Y = 0; Y < Own.Height && Y < Shot.Height; ++Y)
      for (int X = 0; X < Own.Width && X < Shot.Width; ++X) {
        bool Covered = false;
        for (const RECT& R : Children) Covered = Covered || (X >= R.left && X < R.right && Y >= R.top && Y < R.bottom);
        if (!Covered && (Own.At(X, Y) & 0xFFFFFF) != (Shot.At(X, Y) & 0xFFFFFF)) ++Differ;
      }
    Check(Children.size() == 1, "the vertical scroll bar is a native child window");
    Check(Shot.Width == Own.Width && Shot.Height == Own.Height && Differ == 0,
          "the screenshot is the control's own painting, pixel for pixel, its children aside (" + std::to_string(Differ) +
              " pixels differ)");
    int Colours = 0;
    {
      std::vector<TPixel> Seen;
      for (TPixel P : Shot.Pixels)
        if (Seen.size() < 64 && std::find(Seen.begin(), Seen.end(), P) == Seen.end()) Seen.push_back(P);
      Colours = static_cast<int>(Seen.size());
    }
    Check(Colours >= 4, "the screenshot shows a grid, not a blank window (" + std::to_string(Colours) + " colours)");

    // A click selects the cell under the pointer and takes the focus.
    const int Row = Days.TopRow() + 6;
    Click(Wnd, CellCentre(Days, 0, Row));
    Check(GetFocus() == Wnd, "the click gave the day view the focus");
    Check(Days.GetSelStart() == (TPoint{0, Row}) && Days.GetSelEnd() == (TPoint{0, Row}),
          "the click selected the cell under the pointer (row " + std::to_string(Days.GetSelStart().Y) + ")");
    Key(VK_DOWN);
    Check(Days.GetSelStart() == (TPoint{0, Row + 1}), "the down key moved the selection a row down");
    Key(VK_RIGHT);
    Check(Days.GetSelStart() == (TPoint{1, Row + 1}), "the right key moved the selection to the next column");
    Key(VK_LEFT);

    // Quick entry: typing over the selected cell makes an appointment and opens the editor.
    const int Before = Server.ApptCount();
    // A drag down the column selects two hours, room enough for the editor.
    {
      const POINT From = CellCentre(Days, 0, Row + 1), To = CellCentre(Days, 0, Row + 4);
      PostMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(From.x, From.y));
      PostMessageW(Wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(From.x, (From.y + To.y) / 2));
      PostMessageW(Wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(To.x, To.y));
      PostMessageW(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(To.x, To.y));
      Settle(3);
    }
    Check(Days.GetSelStart() == (TPoint{0, Row + 1}) && Days.GetSelEnd() == (TPoint{0, Row + 4}),
          "a drag with the button down selected rows " + std::to_string(Days.GetSelStart().Y) + " to " +
              std::to_string(Days.GetSelEnd().Y));
    Type(L"L");
    Check(Days.Editing(), "typing over the selection opened the in-place editor");
    Check(Server.ApptCount() == Before + 1, "quick entry created an appointment");
    HWND Edit = GetFocus();
    wchar_t Class[32] = L"";
    GetClassNameW(Edit, Class, 32);
    Check(std::wstring(Class) == L"Edit" || std::wstring(Class) == L"EDIT",
          "the editor is the platform's edit control and has the focus");
    Type(L"unch");
    Check(Days.Editor()->Text() == "Lunch",
          "the characters typed into the edit control reached the editor (\"" + Days.Editor()->Text() + "\")");
    // A click back into the grid (a free cell: a click on an appointment would edit that
    // one) takes the focus from the editor, which writes its text.
    Click(Wnd, CellCentre(Days, 1, Row + 6));
    Check(!Days.Editing(), "a click into the grid closed the editor");
    Check(GetFocus() == Wnd, "the focus went back to the day view");
    TKIRVAAppt* Made = nullptr;
    for (int I = 0; I < Server.ApptCount(); ++I)
      if (Server.GetAppt(I)->Description() == "Lunch") Made = Server.GetAppt(I);
    Check(Made != nullptr, "the new appointment holds the typed text \"Lunch\"");
    if (Made) {
      // Within a millisecond: 32-bit code may keep the sum in wider registers.
      Check(std::fabs(Made->StartDateTime() - (Today + Days.RowToTime(Row + 1))) < 1.0 / 86400000 &&
                Made->ScheduleCount() == 1 &&
                Made->GetSchedule(0) == "Room A",
            "the new appointment starts at the selected cell's time in Room A");
    }
    // The native scroll bar's down arrow, clicked, scrolls the grid a row; the wheel too.
    {
      HWND Bar = GetWindow(Wnd, GW_CHILD);
      RECT BR;
      GetClientRect(Bar, &BR);
      const int Top = Days.TopRow();
      const LPARAM Arrow = MAKELPARAM(BR.right / 2, BR.bottom - 4);
      PostMessageW(Bar, WM_LBUTTONDOWN, MK_LBUTTON, Arrow);
      PostMessageW(Bar, WM_LBUTTONUP, 0, Arrow);
      Settle(3);
      Check(Days.TopRow() == Top + 1, "a click on the scroll bar's down arrow scrolled a row (top row " +
                                          std::to_string(Top) + " to " + std::to_string(Days.TopRow()) + ")");
      SCROLLINFO SI{};
      SI.cbSize = sizeof SI;
      SI.fMask = SIF_POS;
      GetScrollInfo(Bar, SB_CTL, &SI);
      Check(SI.nPos == Days.TopRow(), "the scroll bar shows the new position");
      POINT Over = CellCentre(Days, 0, Days.TopRow() + 2);
      ClientToScreen(Wnd, &Over);
      const int Before = Days.TopRow();
      PostMessageW(Wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(Over.x, Over.y));
      Settle(3);
      Check(Days.TopRow() > Before, "a wheel notch towards the user scrolled the grid down");
    }
    // Resting the pointer on an appointment shows its hint: a pop-up that takes neither the
    // activation nor the focus.
    {
      Days.SetOptions(Days.Options() + TKIRVADaysOptions{agoShowApptHints});
      TKIRVAAppt* Planning = nullptr;
      for (int I = 0; I < Server.ApptCount(); ++I)
        if (Server.GetAppt(I)->Description() == "Planning") Planning = Server.GetAppt(I);
      Days.TimeToTop(EncodeTime(8, 0, 0, 0));
      Settle(2);
      const TRect R = Planning ? Days.GetApptRect(0, Planning) : TRect{};
      POINT P{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
      POINT Screen = P;
      ClientToScreen(Wnd, &Screen);
      SetCursorPos(Screen.x, Screen.y);
      PostMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(P.x, P.y));
      HWND Hint = nullptr;
      for (int I = 0; I < 100 && !Hint; ++I) {
        Settle(1);
        HWND H = TWin32WindowBackend::WindowOf(Days.HintWindow());
        if (H && IsWindowVisible(H)) Hint = H;
      }
      Check(Hint != nullptr, "the appointment's hint window appeared");
      if (Hint) {
        const LONG_PTR Ex = GetWindowLongPtrW(Hint, GWL_EXSTYLE);
        Check((Ex & WS_EX_NOACTIVATE) && (Ex & WS_EX_TOPMOST) && GetParent(Hint) == nullptr,
              "the hint is a top-most pop-up that is never activated");
        Check(GetFocus() == Wnd, "the day view kept the focus while the hint shows");
      }
    }
    Settle(5);
    SaveBmp(Out + "\\after.bmp", Screenshot(Wnd));

    if (!PrinterName.empty()) PrintDay(Days, PrinterName, Out);
    PostMessageW(Frame, WM_CLOSE, 0, 0);
    Settle(3);
    Check(!IsWindow(Frame) && !Days.HandleAllocated(), "closing the frame let go of the control's windows");
  } catch (const std::exception& E) {
    Check(false, std::string("exception: ") + E.what());
  }
  return test::GFailures;
}
