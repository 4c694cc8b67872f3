// The windows half of the Win32 backend: every framework window is an HWND. Custom
// controls and hints are windows of our own classes whose window procedure turns paint,
// mouse, wheel, keys, focus, capture and cursor messages into TWindowDispatch calls; scroll
// bars are the platform's SCROLLBAR control and memos its EDIT control (subclassed, so
// that the framework sees their keys first).
#pragma once

#include "Win32/Win32Api.h"
#include "Win32/Win32Graphics.h"

#include <map>
#include <memory>
#include <string>

namespace kirva {

/// The windows backend of Win32: an HWND per framework window (see the file's comment).
/// Installed by InstallWin32Backend.
class KIRVA_WIN32_API TWin32WindowBackend : public TWindowBackend {
public:
  TWin32WindowBackend();
  ~TWin32WindowBackend() override;

  TWindowHandle CreateWindow(TWinControl* Control, const TCreateParams& Params) override;
  void DestroyWindow(TWindowHandle Handle) override;
  void SetWindowBounds(TWindowHandle Handle, const TRect& Bounds) override;
  void ShowWindow(TWindowHandle Handle, bool Visible) override;
  void EnableWindow(TWindowHandle Handle, bool Enabled) override;
  void BringToFront(TWindowHandle Handle) override;
  void WindowStyleChanged(TWindowHandle Handle) override;
  void InvalidateRect(TWindowHandle Handle, const TRect& ClientRect) override;
  void UpdateWindow(TWindowHandle Handle) override;
  TCanvasDevice& ScreenDevice(TWindowHandle Handle) override;
  void SetFocus(TWindowHandle Handle) override;
  TWindowHandle GetFocus() override;
  void SetCapture(TWindowHandle Handle) override;
  TWindowHandle GetCapture() override;
  void SetCursor(TWindowHandle Handle, TCursor Cursor) override;
  TPoint CursorPos() override;
  TPoint ClientToScreen(TWindowHandle Handle, const TPoint& P) override;
  TPoint ScreenToClient(TWindowHandle Handle, const TPoint& P) override;
  TWinControl* ControlAtPos(const TPoint& ScreenPos) override;
  void SetWindowText(TWindowHandle Handle, const std::string& Text) override;
  void SetEditSelection(TWindowHandle Handle, int Start, int Length) override;
  bool NativeEditing(TWindowHandle Handle) override;
  void SetScrollInfo(TWindowHandle Handle, const TScrollInfo& Info) override;
  int SystemMetric(TSystemMetric Metric) override;
  TRect DesktopRect() override;
  /// The DPI of the window's monitor (GetDpiForWindow; the DC's where that is missing), or
  /// the one the last WM_DPICHANGED named.
  int WindowPixelsPerInch(TWindowHandle Handle) override;

  /// Window now shows at Dpi: a window of ours and its children, or every framework control
  /// placed into Window (an application's own window), scale to it.
  void DpiChanged(HWND Window, int Dpi);

  /// The HWND of a control's window (nullptr when it has none).
  static HWND WindowOf(const TWinControl* Control);
  /// The control a window of ours belongs to.
  TWinControl* ControlOf(HWND Wnd) const;
  /// Makes Control's window (a control without a parent) a child of Parent, a window of the
  /// application's, and shows it; the control hears of the bounds the parent gives it.
  HWND Embed(TWinControl* Control, HWND Parent);

private:
  struct TWindow;
  static LRESULT CALLBACK CustomProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  static LRESULT CALLBACK EditProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  LRESULT Handle(TWindow& Win, UINT Msg, WPARAM W, LPARAM L, bool& Done);
  LRESULT HandleEdit(TWindow& Win, UINT Msg, WPARAM W, LPARAM L);
  bool ParentNotification(TWindow& Win, UINT Msg, WPARAM W, LPARAM L, LRESULT& Result);
  TWindow* Find(HWND Wnd) const;
  const wchar_t* ClassFor(std::uint32_t ClassStyle, bool Hint);
  void ReportEdit(TWindow& Win);
  void ReportBounds(TWindow& Win);
  /// Dpi for Root and every window of ours inside it, then the scaling of Root's control.
  void ApplyDpi(HWND Root, int Dpi);

  std::map<HWND, std::unique_ptr<TWindow>> FWindows;
  std::map<std::uint32_t, std::wstring> FClasses;
  TWinControl* FEmbedControl = nullptr;
  HWND FEmbedParent = nullptr;
  bool FReleasingCapture = false;
  char16_t FHighSurrogate = 0;
};

}  // namespace kirva
