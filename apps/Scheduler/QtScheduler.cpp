// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/QtScheduler.h"

#include <QApplication>
#include <QMessageBox>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "Framework/Printers.h"
#include "Qt/KIRVAQt.h"
#include "apps/Scheduler/Headless.h"
#ifdef KIRVA_SCHEDULER_WITH_DBUS
#include "apps/Scheduler/DesktopNotifier.h"
#endif
#include "apps/Scheduler/LocaleFormats.h"
#include "apps/Scheduler/SchedulerWindow.h"
#include "apps/Scheduler/Translations.h"

namespace kirva {

int RunSchedulerQt(int Argc, char** Argv, const TSchedulerOptions& Options, bool Headless) {
  // Without a display Qt renders offscreen; a platform the user chose is left alone.
  if (Headless && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication Qt(Argc, Argv);
  QApplication::setApplicationName("KIRVA Scheduler");
  // Where QSettings keeps the view between runs (~/.config/KIRVA/KIRVA Scheduler.conf).
  QApplication::setOrganizationName("KIRVA");
  InstallQtBackend();
  // The user's language, as the locale names it (LANGUAGE first, then LANG and the rest).
  InstallTranslations(QLocale().uiLanguages());

  // The pages are recorded at the resolution of the printer they are laid out on: a PDF
  // printer, current from the start, unless the user prints elsewhere.
  const std::string PdfFile =
      (std::filesystem::temp_directory_path() / ("kirva-scheduler-" + std::to_string(getpid()) + ".pdf"))
          .string();
  TQtPrinterDevice* PdfDevice = QtPrinters().AddPdfPrinter("KIRVA Scheduler PDF", PdfFile);
  TPrinter Pdf(PdfDevice);
  TPrinter* Previous = SetPrinter(&Pdf);

  int Code = 0;
  try {
    std::unique_ptr<TSchedulerApp> App;
    try {
      App = std::make_unique<TSchedulerApp>(Options);
    } catch (const std::exception& E) {
      // A database that cannot be used is said in a dialog when there is a window.
      if (!Headless)
        QMessageBox::critical(nullptr, QCoreApplication::translate("Scheduler", "KIRVA Scheduler"),
                              ShownMessage(E.what()));
      throw;
    }
    // Dates and times on screen and paper as the user's locale writes them, and the pages'
    // words in the user's language.
    App->ApplyLocale(LocaleChoiceOf(QLocale()));
    App->OnPageText = PageText;
    if (Headless) {
      THeadlessExtras Extras;
      Extras.SavePng = [](TWinControl* Control, const std::string& FileName) {
        return RenderControlToPng(Control, FileName);
      };
      Extras.PrintPdf = [PdfDevice](TSchedulerApp& A, const std::string& FileName) {
        PdfDevice->SetPdfFile(FileName);
        A.Printer().Print();
      };
#ifdef KIRVA_SCHEDULER_WITH_DBUS
      Extras.Notify = [](const TReminder& R) { return TDesktopNotifier::NotifyNow(QDBusConnection::sessionBus(), R); };
#endif
      Code = RenderToFiles(*App, Extras, std::cout, std::cerr);
    } else {
      {
        TSchedulerWindow Window(*App);
        Window.show();
        Code = QApplication::exec();
      }
      TQtClock::RethrowPending();
    }
    App->ReleaseView();
  } catch (...) {
    SetPrinter(Previous);
    throw;
  }
  SetPrinter(Previous);
  return Code;
}

}  // namespace kirva

#endif
