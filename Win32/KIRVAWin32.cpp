/*
 * Holds one instance of each backend part, registers or removes them as a set, and hosts a single
 * control in a frame window. RunControl goes through CreateControlFrame, which installs the
 * backend, makes the window and places the control, and then runs the clock's loop. The TFrame
 * travels in the window's user data: FrameProc reads it there and frees it with the window, which
 * also posts the quit message that ends the loop.
 */
#include "Win32/KIRVAWin32.h"

namespace kirva {

namespace {

bool GInstalled = false;

struct TFrame {
  TWinControl* Control;
};

LRESULT CALLBACK FrameProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  // Null for messages sent while CreateWindowExW still runs, since the user data is set only
  // afterwards; hence the tests of F.
  auto* F = reinterpret_cast<TFrame*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  switch (Msg) {
    case WM_SIZE:
      if (F && F->Control)
        if (HWND Child = TWin32WindowBackend::WindowOf(F->Control))
          MoveWindow(Child, 0, 0, LOWORD(L), HIWORD(L), TRUE);
      return 0;
    case WM_DPICHANGED: return HandleDpiChanged(Wnd, W, L);
    case WM_SETFOCUS:
      if (F && F->Control)
        if (HWND Child = TWin32WindowBackend::WindowOf(F->Control)) ::SetFocus(Child);
      return 0;
    case WM_CLOSE:
      // The control outlives the frame: its windows go first, by the framework's hand.
      if (F && F->Control) {
        TWinControl* C = F->Control;
        // Cleared first, so a size or focus message arriving during the teardown finds no control
        // to forward to.
        F->Control = nullptr;
        TWin32Clock::Guarded([C] { C->DestroyHandle(); });
      }
      ::DestroyWindow(Wnd);
      return 0;
    // The last message a window gets, so no later one can read the freed TFrame.
    case WM_NCDESTROY:
      delete F;
      SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

}  // namespace

TWin32Clock& Win32Clock() {
  static TWin32Clock Instance;
  return Instance;
}

TWin32GraphicsBackend& Win32Graphics() {
  static TWin32GraphicsBackend Instance;
  return Instance;
}

TWin32WindowBackend& Win32Windows() {
  static TWin32WindowBackend Instance;
  return Instance;
}

TWin32PrinterBackend& Win32Printers() {
  static TWin32PrinterBackend Instance;
  return Instance;
}

void InstallWin32Backend() {
  if (GInstalled) return;
  SetClockBackend(&Win32Clock());
  SetGraphicsBackend(&Win32Graphics());
  SetWindowBackend(&Win32Windows());
  SetPrinterBackend(&Win32Printers());
  GInstalled = true;
}

void UninstallWin32Backend() {
  if (!GInstalled) return;
  SetPrinterBackend(nullptr);
  SetWindowBackend(nullptr);
  SetGraphicsBackend(nullptr);
  SetClockBackend(nullptr);
  GInstalled = false;
}

bool Win32BackendInstalled() { return GInstalled; }

HWND PlaceControl(TWinControl* Control, HWND Parent) { return Win32Windows().Embed(Control, Parent); }

LRESULT HandleDpiChanged(HWND TopLevel, WPARAM W, LPARAM L) {
  // Resizing comes first, so the window's WM_SIZE is handled before the controls scale. On a 150%
  // monitor the low word of W is 144.
  if (const RECT* R = reinterpret_cast<const RECT*>(L))
    SetWindowPos(TopLevel, nullptr, R->left, R->top, R->right - R->left, R->bottom - R->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  Win32Windows().DpiChanged(TopLevel, LOWORD(W));
  return 0;
}

HWND CreateControlFrame(TWinControl* Control, const std::string& Title, int Width, int Height) {
  InstallWin32Backend();
  static bool Registered = false;
  if (!Registered) {
    WNDCLASSW C{};
    C.lpfnWndProc = &FrameProc;
    C.hInstance = GetModuleHandleW(nullptr);
    C.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    C.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    C.lpszClassName = L"KIRVAFrame";
    RegisterClassW(&C);
    Registered = true;
  }
  HWND Frame = CreateWindowExW(0, L"KIRVAFrame", WideFromUtf8(Title).c_str(), WS_OVERLAPPEDWINDOW,
                               CW_USEDEFAULT, CW_USEDEFAULT, Width, Height, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!Frame) throw Exception("Error creating window");
  SetWindowLongPtrW(Frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TFrame{Control}));
  PlaceControl(Control, Frame);
  // Any earlier WM_SIZE found no child window to fit, so it is fitted here. Width and Height are
  // the outer size; the client area is smaller by the title bar and borders.
  RECT R;
  GetClientRect(Frame, &R);
  if (HWND Child = TWin32WindowBackend::WindowOf(Control)) MoveWindow(Child, 0, 0, R.right, R.bottom, TRUE);
  ::ShowWindow(Frame, SW_SHOW);
  ::UpdateWindow(Frame);
  return Frame;
}

int RunControl(TWinControl* Control, const std::string& Title, int Width, int Height) {
  CreateControlFrame(Control, Title, Width, Height);
  return Win32Clock().Run();
}

}  // namespace kirva
