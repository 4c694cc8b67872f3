/*
 * Connects the framework to Qt: four process-wide backend parts are created on demand and handed
 * to the framework's global setters, and helpers built on them host, run and render controls.
 * Installation needs a live QApplication and happens once until it is undone. RunControl chains
 * the whole path: application, installation, placing the control in a window, event loop, then
 * rethrowing what a handler left pending. The image helpers turn controls and metafile pages into
 * PNG files and cut picture strips into image lists.
 */
#include "Qt/KIRVAQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "Framework/Backend.h"
#include "Framework/Controls.h"
#include "Framework/Forms.h"
#include "Framework/ImgList.h"
#include "Framework/Metafile.h"
#include "Framework/Printers.h"
#include "Framework/SysUtils.h"

namespace kirva {

namespace {
bool GInstalled = false;
}

// The parts live as long as the process: framework objects (bitmaps, timers, windows of
// static components) may outlive main's scope.
TQtClock& QtClock() {
  static TQtClock* Clock = new TQtClock();
  return *Clock;
}
TQtGraphicsBackend& QtGraphics() {
  static TQtGraphicsBackend* Graphics = new TQtGraphicsBackend();
  return *Graphics;
}
TQtWindowBackend& QtWindows() {
  static TQtWindowBackend* Windows = new TQtWindowBackend();
  return *Windows;
}
TQtPrinterBackend& QtPrinters() {
  static TQtPrinterBackend* Printers = new TQtPrinterBackend();
  return *Printers;
}

void InstallQtBackend() {
  if (GInstalled) return;
  // The cast also fails for a plain QCoreApplication, not just for none. Throwing before the first
  // setter leaves nothing half installed, so a later call can try again.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw Exception("The Qt backend needs a QApplication");
  SetClockBackend(&QtClock());
  SetGraphicsBackend(&QtGraphics());
  SetWindowBackend(&QtWindows());
  SetPrinterBackend(&QtPrinters());
  InstallAccessibleFactory();
  if (QStyle* S = QApplication::style()) {
    const int Wake = S->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    // A style hint of zero or less leaves the framework's own pause in place.
    if (Wake > 0) Application().SetHintPause(Wake);
  }
  GInstalled = true;
}

void UninstallQtBackend() {
  if (!GInstalled) return;
  SetClockBackend(nullptr);
  SetGraphicsBackend(nullptr);
  SetWindowBackend(nullptr);
  SetPrinterBackend(nullptr);
  GInstalled = false;
}

bool QtBackendInstalled() { return GInstalled; }

QWidget* PlaceControl(TWinControl* Control, QLayout* Layout, int Stretch) {
  if (!Control || !Layout) return nullptr;
  QWidget* Host = QtWindows().Embed(Control, Layout->parentWidget());
  if (!Host) return nullptr;
  // Only box layouts take a stretch factor; with another layout Stretch has no effect.
  if (auto* Box = qobject_cast<QBoxLayout*>(Layout))
    Box->addWidget(Host, Stretch);
  else
    Layout->addWidget(Host);
  return Host;
}

int RunControl(TWinControl* Control, const std::string& Title, int Width, int Height) {
  // QApplication keeps a reference to the count and uses the argument array for its whole life, so
  // these are static.
  static int Argc = 1;
  static char Arg0[] = "kirva";
  static char* Argv[] = {Arg0, nullptr};
  // Declared outside the block below, so that Window is destroyed while the application still
  // exists.
  std::unique_ptr<QApplication> Own;
  if (!QCoreApplication::instance()) Own = std::make_unique<QApplication>(Argc, Argv);
  InstallQtBackend();
  int Code = 0;
  {
    QWidget Window;
    Window.setWindowTitle(QString::fromStdString(Title));
    auto* Layout = new QVBoxLayout(&Window);
    Layout->setContentsMargins(0, 0, 0, 0);
    PlaceControl(Control, Layout, 1);
    Window.resize(Width, Height);
    Window.show();
    Code = QApplication::exec();
    // The control outlives the window: take its host widget back out first.
    if (QWidget* Host = QtWindows().HostWidget(Control)) {
      Host->hide();
      // A QWidget deletes its children, so a host still parented here would die with Window.
      Host->setParent(nullptr);
    }
  }
  // When this throws, the loop's exit code is not returned.
  TQtClock::RethrowPending();
  return Code;
}

bool RenderControlToPng(TWinControl* Control, const std::string& FileName) {
  if (!Control) return false;
  QWidget* W = QtWindows().HostWidget(Control);
  if (!W) return false;
  // Brings outstanding painting up to date before the grab.
  if (TQtWindow* Win = QtWindows().FindWidget(W)) QtWindows().PaintPending(*Win);
  const QPixmap Shot = W->grab();
  return !Shot.isNull() && Shot.toImage().save(QString::fromStdString(FileName), "PNG");
}

bool RenderMetafileToPng(const TMetafile& Page, const std::string& FileName, double Scale) {
  // Rounds to the nearest pixel, at least 1: width 333 at scale 0.5 gives 167.
  const int W = std::max(1, static_cast<int>(Page.Width() * Scale + 0.5));
  const int H = std::max(1, static_cast<int>(Page.Height() * Scale + 0.5));
  TBitmap Bmp(W, H);
  Bmp.Canvas()->StretchDraw(Rect(0, 0, W, H), &Page);
  const QImage Img = SurfaceImage(Bmp.Surface());
  return Img.save(QString::fromStdString(FileName), "PNG");
}

TPixelImage LoadPixelImage(const std::string& FileName) {
  QImage Img;
  if (!Img.load(QString::fromStdString(FileName)))
    throw Exception("Cannot open file \"" + FileName + "\"");
  return FromQImage(Img.convertToFormat(QImage::Format_ARGB32));
}

int AddImagesFromFile(TCustomImageList* List, const std::string& FileName) {
  if (!List) return 0;
  const TPixelImage Strip = LoadPixelImage(FileName);
  const int W = List->Width(), H = List->Height();
  // The strip must be exactly one row of whole pictures: for a 16 x 16 list, 48 x 16 yields three,
  // while 40 x 16 throws.
  if (Strip.Height != H || Strip.Width < W || Strip.Width % W != 0)
    throw Exception("Invalid image size");
  const int N = Strip.Width / W;
  List->BeginUpdate();
  try {
    for (int I = 0; I < N; ++I) {
      TPixelImage One;
      One.Width = W;
      One.Height = H;
      One.Pixels.resize(static_cast<std::size_t>(W) * H);
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
          One.Pixels[static_cast<std::size_t>(Y) * W + X] = Strip.At(I * W + X, Y);
      List->Add(One);
    }
  } catch (...) {
    // Keeps BeginUpdate and EndUpdate paired when Add throws.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
  return N;
}

}  // namespace kirva
