// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/QtScheduler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "Framework/Printers.h"
#include "Qt/KIRVAQt.h"
#include "apps/Scheduler/Headless.h"

namespace kirva {

namespace {

int RunWindow(TSchedulerApp& App, const std::string& PdfFile) {
  int Code = 0;
  {
    QWidget Window;
    Window.setWindowTitle("KIRVA Scheduler");
    auto* Layout = new QVBoxLayout(&Window);
    auto* Bar = new QHBoxLayout();
    Layout->addLayout(Bar);
    auto* Previous = new QPushButton("< Previous day", &Window);
    auto* Today = new QPushButton("Today", &Window);
    auto* Next = new QPushButton("Next day >", &Window);
    auto* Print = new QPushButton("Print to PDF", &Window);
    auto* Status = new QLabel(&Window);
    Bar->addWidget(Previous);
    Bar->addWidget(Today);
    Bar->addWidget(Next);
    Bar->addStretch(1);
    Bar->addWidget(Print);
    PlaceControl(App.View().Control(), Layout, 1);
    Layout->addWidget(Status);

    auto ShowDay = [&App, Status](TDate Day) {
      App.View().SetDate(Day);
      Status->setText(QString::fromStdString(
          FormatDateTime("dddd, ", Day) + FormatDateTime("ddddd", Day) + " - " +
          IntToStr(static_cast<std::int64_t>(App.Resources().size())) + " resources, store " +
          App.Store().Location()));
    };
    QObject::connect(Previous, &QPushButton::clicked, [&App, ShowDay] { ShowDay(App.View().Date() - 1); });
    QObject::connect(Next, &QPushButton::clicked, [&App, ShowDay] { ShowDay(App.View().Date() + 1); });
    QObject::connect(Today, &QPushButton::clicked, [ShowDay] { ShowDay(kirva::Date()); });
    QObject::connect(Print, &QPushButton::clicked, [&App, Status, PdfFile] {
      try {
        const int Pages = App.PreparePages();
        App.SavePages(App.OutFile("agenda"));
        App.PrintPages("KIRVA Scheduler agenda");
        Status->setText(QString::fromStdString("Printed " + IntToStr(Pages) + " pages to " + PdfFile));
      } catch (const std::exception& E) {
        Status->setText(QString::fromStdString(std::string("Printing failed: ") + E.what()));
      }
    });
    ShowDay(App.View().Date());

    Window.resize(1000, 720);
    Window.show();
    Code = QApplication::exec();
    // The view outlives the window: take its host widget back out first.
    if (QWidget* Host = QtWindows().HostWidget(App.View().Control())) {
      Host->hide();
      Host->setParent(nullptr);
    }
  }
  TQtClock::RethrowPending();
  return Code;
}

}  // namespace

int RunSchedulerQt(int Argc, char** Argv, const TSchedulerOptions& Options, bool Headless) {
  // Without a display Qt renders offscreen; a platform the user chose is left alone.
  if (Headless && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication Qt(Argc, Argv);
  InstallQtBackend();

  // The printed agenda goes to a PDF file; its pages are recorded at that printer's
  // resolution, so it is the current printer before the document is made.
  std::error_code Ec;
  std::filesystem::create_directories(Options.OutDir, Ec);
  const std::string PdfFile = (std::filesystem::path(Options.OutDir) / "agenda.pdf").string();
  TPrinter Pdf(QtPrinters().AddPdfPrinter("KIRVA Scheduler PDF", PdfFile));
  TPrinter* Previous = SetPrinter(&Pdf);

  int Code = 0;
  try {
    TSchedulerApp App(Options);
    if (Headless) {
      THeadlessExtras Extras;
      Extras.SavePng = [](TWinControl* Control, const std::string& FileName) {
        return RenderControlToPng(Control, FileName);
      };
      Extras.PdfFile = PdfFile;
      Code = RenderToFiles(App, Extras, std::cout);
    } else {
      Code = RunWindow(App, PdfFile);
    }
    App.ReleaseView();
  } catch (...) {
    SetPrinter(Previous);
    throw;
  }
  SetPrinter(Previous);
  return Code;
}

}  // namespace kirva

#endif
