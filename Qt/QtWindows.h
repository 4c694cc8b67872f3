// The windows half of the Qt backend: a host QWidget per framework window. Custom and hint
// windows paint into a buffer image with the framework's Paint (so that direct, inverted
// drawing between paints works as on the platform: it goes into the same picture), native
// kinds are a QScrollBar and a QPlainTextEdit. Input is mapped to the framework's virtual
// keys, shift states and client coordinates and handed to TWindowDispatch.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <unordered_map>

#include "Framework/BackendWindows.h"
#include "Framework/Controls.h"
#include "Framework/KIRVAExport.h"
#include "Qt/QtGraphics.h"

class QScrollBar;
class QPlainTextEdit;

namespace kirva {

class TQtWindowBackend;

/// The state of one framework window.
struct KIRVA_QT_API TQtWindow {
  TWindowHandle Handle = 0;  ///< the framework's handle of the window
  TWinControl* Control = nullptr;  ///< the control the window belongs to
  TWindowKind Kind = wkCustom;  ///< which widget hosts it
  QPointer<QWidget> Widget;  ///< the host widget (null once Qt deleted it)
  TWindowHandle Parent = 0;  ///< the parent window; 0 for a top-level one
  std::uint32_t Style = 0;  ///< WS_ (and ES_ / SBS_) bits it was made with
  std::uint32_t ExStyle = 0;  ///< WS_EX_ bits
  std::uint32_t ClassStyle = 0;  ///< CS_ bits
  int Frame = 0;  ///< the frame width on every side (WindowFrameWidth)
  bool Embedded = false;  ///< a top-level window placed into a Qt application's widget
  /// Custom and hint windows: the picture of the client area and the device drawing on it.
  /// The picture has Scale device pixels per pixel of the client area's Client size.
  QImage Buffer;
  QSize Client;  ///< the client area's size in framework pixels
  double Scale = 1.0;  ///< device pixels of Buffer per framework pixel
  std::unique_ptr<TQtImageDevice> Device;  ///< draws on Buffer
  QRect Dirty;  ///< client coordinates
  bool Painting = false;  ///< a paint of the window runs
  TCursor Cursor = crDefault;  ///< the cursor set for the window
  TCursor ShownCursor = crDefault;  ///< the cursor the widget shows now
  TScrollInfo ScrollInfo;  ///< a scroll bar's range as the framework last set it
  bool Syncing = false;  ///< the framework is setting a native widget's text or range
  std::uint64_t ZOrder = 0;  ///< stacking of top-level windows: higher is above
};

/// The windows backend of Qt: one host widget per framework window (see the file's
/// comment). Installed by InstallQtBackend; needs a QApplication.
class KIRVA_QT_API TQtWindowBackend : public TWindowBackend {
public:
  /// No window yet.
  TQtWindowBackend();
  ~TQtWindowBackend() override;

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
  TWindowHandle GetFocus() override { return FFocus; }
  void SetCapture(TWindowHandle Handle) override;
  TWindowHandle GetCapture() override { return FCapture; }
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
  /// 96: Qt maps the framework's pixels onto each screen's device pixels itself.
  int WindowPixelsPerInch(TWindowHandle) override { return 96; }
  /// Qt's accessibility events for what the control announced (QtAccessible.h).
  void AccessibilityEvent(TWindowHandle Handle, const TAccessibleEvent& Event) override;

  // ---- for the Qt side
  ///@{
  /// The window of a handle, or of a host widget; nullptr when there is none.
  TQtWindow* Find(TWindowHandle Handle) const;
  TQtWindow* FindWidget(const QWidget* Widget) const;
  ///@}
  /// The host widget of a control's window (creating the window), or nullptr.
  QWidget* HostWidget(TWinControl* Control);
  /// Places a top-level control's window into Parent (a Qt widget of the application);
  /// from then on Qt's layout decides its bounds and the control hears of them.
  QWidget* Embed(TWinControl* Control, QWidget* Parent);

  /// Called by the host widgets: paints the window's dirty area into its buffer.
  void PaintPending(TQtWindow& W);
  /// Qt moved the focus to Handle's window (0: to none of ours); the framework hears of it.
  void ReportFocus(TWindowHandle Handle);
  /// Where the mouse was last seen, in global coordinates (for CursorPos).
  void NoteMouse(const QPoint& Global) { FLastMouse = Global; FHaveMouse = true; }
  /// Qt resized or moved W's widget: the buffer follows, and a top-level or embedded
  /// window's control hears of its new bounds.
  void GeometryChanged(TQtWindow& W);
  /// Shows the cursor W's control wants at ClientPos.
  void UpdateCursor(TQtWindow& W, const TPoint& ClientPos);
  /// The QFont a framework font becomes on the screen.
  const QFont& QtFontOf(const TFontData& Data) const { return FFonts.Font(Data); }

private:
  TWinControl* Deepest(TQtWindow& W, const QPoint& Global);
  void ApplyNativeStyle(TQtWindow& W);
  void ResizeBuffer(TQtWindow& W);
  std::map<TWindowHandle, std::unique_ptr<TQtWindow>> FWindows;
  std::unordered_map<const QWidget*, TWindowHandle> FByWidget;
  TWindowHandle FNextHandle = 1;
  TWindowHandle FFocus = 0;
  TWindowHandle FCapture = 0;
  QObject* FCaptureWatch = nullptr;  ///< ends the capture when a modal window blocks its window
  std::uint64_t FNextZ = 1;
  /// The control whose window is being made for a Qt widget (Embed), and that widget.
  TWinControl* FEmbedControl = nullptr;
  QWidget* FEmbedParent = nullptr;
  QPoint FLastMouse;
  bool FHaveMouse = false;
  mutable TQtFonts FFonts;
  friend class TQtHostWidget;
};

/// Qt key to the framework's virtual key (0 when it has none).
KIRVA_QT_API TKey VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Modifiers);
/// Qt's modifiers and buttons as a shift state.
KIRVA_QT_API TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
/// The Qt cursor shape of a framework cursor.
KIRVA_QT_API Qt::CursorShape QtCursorShape(TCursor Cursor);

}  // namespace kirva
