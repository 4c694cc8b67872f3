// The Qt 6 backend of the framework, and how a Qt application uses it.
//
// Implements:
//   [x] clock: Now from QDateTime (local time), TickCount from the monotonic clock, timers
//       on QTimer, posted work on Qt's event queue, ProcessMessages = processEvents plus
//       the posted queue; exceptions escaping a handler called from Qt go to
//       Application().OnException, or end the running loop and are rethrown to its caller
//   [x] graphics: QPainter canvases with the platform's pixel rules (no antialiasing of
//       shapes, exclusive line ends, exact Rectangle borders, the cosmetic dash patterns,
//       all sixteen pen modes on raster surfaces), fonts through QFont/QFontMetrics at the
//       resolution of the device drawn on, system colours from the application palette,
//       TBitmap surfaces on QImage, copied, blended and disabled bitmaps; runs of text a
//       shaper could change (the framework's layout hands them over in their bidirectional
//       order) drawn and measured shaped by QTextLayout (joining, marks, conjuncts, font
//       fallback); plain text placed glyph by glyph at the framework's advances
//   [x] windows: a host QWidget per framework window, painted from a buffer image that
//       direct (inverted) drawing also goes into; on a screen with a device pixel ratio
//       above 1 the buffer holds the device pixels (fills cover them exactly, one-pixel
//       pens stay one device pixel thick, text and wide pens are rendered at the device's
//       resolution; the framework's coordinates and metrics do not change), and it is made
//       again when the window moves to a screen of another ratio; mouse (buttons, double
//       clicks, capture), wheel, keys mapped to virtual key codes and typed characters (each
//       character follows its KeyDown also when a handler took the key, except after Tab
//       navigation; Alt with a key types nothing, in an edit box too), focus in/out,
//       enter/leave, resize, cursors, client/screen mapping, the control under a screen
//       point (the framework's drag and drop), capture lost when the window is hidden or
//       its top-level window deactivated; TScrollBar on QScrollBar (the handler's
//       corrected position is what the bar shows; the wheel goes to the framework), TMemo
//       on a QPlainTextEdit without or with a single border (CR LF line ends, MaxLength),
//       THintWindow as a tool-tip window that never takes the focus; a top-level window the
//       user closes (window manager's button or key) is not closed by Qt: the control's
//       OnClose decides (stay, hide, free)
//   [x] printers: every CUPS queue Qt lists, plus PDF-file printers an application adds;
//       capabilities from the QPrinter (resolution, paper, printable area); a queue's job
//       is spooled as PDF and handed to CUPS at EndDoc, so Abort sends nothing; bitmaps
//       stay lossless in PDF output
//   [x] screen readers: a control that describes itself (TWinControl::Accessible) is a
//       QAccessibleInterface on its host widget, with table, cell and action interfaces for
//       its children, and its announcements become Qt's accessibility events (AT-SPI on
//       Linux); a widget's accessibleName / accessibleDescription, when the application
//       sets them, come before the control's own
//   [x] placing a top-level framework control into a Qt layout, running it in a window in
//       one call, rendering a control or a metafile page to PNG, image lists from PNGs
// Does not (yet):
//   [ ] raster pen modes (XOR, NOT-XOR …) on printers: PDF has none, they draw as copies
//   [ ] no kerning or ligatures in plain text (below U+0300), which is placed glyph by glyph
//       as the framework measured it; a shaped run lands on whole pixels, where Qt's own
//       line could put it between two
//   [ ] input methods (composed characters arrive only as the key events Qt delivers)
//   [ ] the wheel over a memo scrolls the editor natively
//   [ ] at a fractional device pixel ratio (1.25, 1.5) the device pixels of neighbouring
//       pixels differ in number; bitmaps (TBitmap) keep one pixel per framework pixel
//   [ ] print options of a queue (copies, duplex, tray) stay at the queue's defaults
#pragma once

#include <string>

#include "Framework/KIRVAExport.h"
#include "Qt/QtAccessible.h"
#include "Qt/QtClock.h"
#include "Qt/QtGraphics.h"
#include "Qt/QtPrinters.h"
#include "Qt/QtWindows.h"

class QLayout;
class QWidget;

namespace kirva {

class TWinControl;
class TMetafile;
class TCustomImageList;

/// Installs the Qt backend's parts into the framework; a QApplication must exist. Also
/// takes the application's hint pause from Qt's style. Calling it again does nothing.
KIRVA_QT_API void InstallQtBackend();
/// Puts the headless backend back (no window, bitmap or timer of the Qt backend may be left).
KIRVA_QT_API void UninstallQtBackend();
/// Whether the Qt backend is installed.
KIRVA_QT_API bool QtBackendInstalled();

///@{
/// The parts, made on first use.
KIRVA_QT_API TQtClock& QtClock();
KIRVA_QT_API TQtGraphicsBackend& QtGraphics();
KIRVA_QT_API TQtWindowBackend& QtWindows();
KIRVA_QT_API TQtPrinterBackend& QtPrinters();
///@}

/// Places a framework control that has no parent into Layout (whose widget becomes the
/// host's parent) and shows it; Qt's layout then decides its bounds, and the control hears
/// of every change (Resize). Returns the host widget.
KIRVA_QT_API QWidget* PlaceControl(TWinControl* Control, QLayout* Layout, int Stretch = 0);
/// Shows Control alone in a window of Width x Height with Title and runs Qt's event loop
/// until the window is closed; makes the QApplication and installs the backend when that
/// has not happened. Returns the loop's exit code; an exception that escaped a handler is
/// rethrown here.
KIRVA_QT_API int RunControl(TWinControl* Control, const std::string& Title, int Width, int Height);

/// Renders the control's window (children included) as it is now to a PNG file.
/// False when the control has no window or the file cannot be written.
KIRVA_QT_API bool RenderControlToPng(TWinControl* Control, const std::string& FileName);
/// Renders a metafile page at Scale times its size onto white, to a PNG file.
KIRVA_QT_API bool RenderMetafileToPng(const TMetafile& Page, const std::string& FileName,
                                      double Scale = 1.0);

/// A picture file (PNG and whatever Qt reads) as pixels; EFOpenError-like Exception
/// "Cannot open file \"<Name>\"" when it cannot be read.
KIRVA_QT_API TPixelImage LoadPixelImage(const std::string& FileName);
/// Adds the pictures of a strip (pictures of the list's size side by side) to List;
/// returns how many were added.
KIRVA_QT_API int AddImagesFromFile(TCustomImageList* List, const std::string& FileName);

}  // namespace kirva
