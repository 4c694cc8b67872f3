// A Qt window with a day view of two rooms on one day and a button that prints the day
// with the day printer to a PDF file.
//
//   kirva-dayview [--headless] [--out DIR]
//
// With --headless (or without a display) the window is rendered to DIR/dayview.png, the
// print button is pressed once (DIR/dayview.pdf, DIR/dayview_1.emf) and the program exits.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/Printers.h"
#include "Framework/SysUtils.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "Qt/KIRVAQt.h"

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

void LoadAppointments(TKIRVAServer& Server, TKIRVASched* Schedule) {
  const TDateTime Day = static_cast<TDateTime>(Trunc(Schedule->SchedDate()));
  int N = 0;
  for (const TBooking& B : Bookings) {
    ++N;
    if (!SameText(B.Room, Schedule->SchedName())) continue;
    TKIRVAAppt* A = Server.dbNewAppt("example-" + std::to_string(N));
    A->SetStartEnd(Day, EncodeTime(B.StartHour, B.StartMin, 0, 0), Day,
                   EncodeTime(B.EndHour, B.EndMin, 0, 0));
    A->SetDescription(B.Text);
    A->AddSchedule(Schedule->SchedName());
  }
}

// The day as the view shows it, cut into pages by the day printer: printed, and each page
// saved as Stem_N.emf.
void PrintDay(TKIRVADays& Days, TQtPrinterDevice* Pdf, const std::string& Stem) {
  TPrinter PdfPrinter(Pdf);
  TPrinter* Previous = SetPrinter(&PdfPrinter);
  try {
    TKIRVADaysPrinter Printer;  // measures itself against the current printer
    Printer.SetServer(Days.Server());
    Printer.SetProperties(&Days);  // sizes, colours and fonts, scaled to the printer
    Printer.SetCols(Days.Cols());  // the same rooms on the same day
    Printer.SetMinRowHeight(20);   // no row under a fifth of an inch (the measure: 1/100 in)
    Printer.SetTitle("Day view");
    Printer.Prepare();
    Printer.SaveDocToFiles(Stem);
    Printer.Print();
  } catch (...) {
    SetPrinter(Previous);
    throw;
  }
  SetPrinter(Previous);
}

}  // namespace

int main(int argc, char** argv) {
  bool Headless = false;
  std::string Out = ".";
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--headless") == 0) {
      Headless = true;
    } else if (std::strcmp(argv[I], "--out") == 0 && I + 1 < argc) {
      Out = argv[++I];
    } else {
      std::fprintf(stderr, "usage: %s [--headless] [--out DIR]\n", argv[0]);
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    Headless = true;
  if (Headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  try {
    QApplication App(argc, argv);
    InstallQtBackend();  // before the first framework control is made

    TKIRVAServer Server;
    Server.OnNeedAppts = [&Server](TObject*, TKIRVASched* Schedule) {
      LoadAppointments(Server, Schedule);
    };

    TKIRVADays Days;
    Days.SetServer(&Server);
    Days.Template()->SetCompDate(Date());
    Days.Template()->CompNames()->Add("Room A");
    Days.Template()->CompNames()->Add("Room B");
    Days.Template()->SetActiveTemplate(agtComparative);
    Days.TimeToTop(EncodeTime(8, 0, 0, 0));

    QWidget Window;
    Window.setWindowTitle("KIRVA day view");
    auto* Layout = new QVBoxLayout(&Window);
    auto* Bar = new QHBoxLayout;
    auto* Print = new QPushButton("Print");
    auto* Status = new QLabel;
    Bar->addWidget(Print);
    Bar->addWidget(Status, 1);
    Layout->addLayout(Bar);
    PlaceControl(&Days, Layout, 1);

    const std::string Stem = Out + "/dayview";
    // A CUPS queue would do as well: every queue Qt lists is a printer of the framework.
    TQtPrinterDevice* Pdf = QtPrinters().AddPdfPrinter("Day view PDF", Stem + ".pdf");
    bool Printed = false;
    QObject::connect(Print, &QPushButton::clicked, [&] {
      Printed = false;
      try {
        PrintDay(Days, Pdf, Stem);
        Printed = true;
        Status->setText(QString::fromStdString("Printed to " + Stem + ".pdf"));
      } catch (const std::exception& E) {
        Status->setText(QString::fromStdString(std::string("Printing failed: ") + E.what()));
        std::fprintf(stderr, "kirva-dayview: printing failed: %s\n", E.what());
      }
    });

    Window.resize(640, 480);
    Window.show();
    if (!Headless) return QApplication::exec();

    Application().ProcessMessages();
    App.processEvents();
    Print->click();
    if (!Printed) return 1;
    const QImage Shot = Window.grab().toImage();
    if (!Shot.save(QString::fromStdString(Stem + ".png"), "PNG")) {
      std::fprintf(stderr, "cannot write %s.png\n", Stem.c_str());
      return 1;
    }
    std::printf("%s.png %s.pdf %s_1.emf\n", Stem.c_str(), Stem.c_str(), Stem.c_str());
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "kirva-dayview: %s\n", E.what());
    return 1;
  }
}
