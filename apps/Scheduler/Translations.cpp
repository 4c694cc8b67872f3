// Only built with the Qt backend.
#ifdef KIRVA_SCHEDULER_WITH_QT

#include "apps/Scheduler/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <iterator>
#include <memory>

namespace kirva {

namespace {

// The messages of the suite and of the store a user of the scheduler may be shown, by their
// exact text: the keys of the "Message" context of the translations.
constexpr const char* KnownMessages[] = {
    QT_TRANSLATE_NOOP("Message", "Invalid start and end dates"),
    QT_TRANSLATE_NOOP("Message", "Invalid start and end times"),
    QT_TRANSLATE_NOOP("Message", "Invalid argument to date encode"),
    QT_TRANSLATE_NOOP("Message", "Invalid argument to time encode"),
    QT_TRANSLATE_NOOP("Message", "Column index out of bounds"),
    QT_TRANSLATE_NOOP("Message", "Row index out of bounds"),
    QT_TRANSLATE_NOOP("Message", "Corrupt appointment map"),
    QT_TRANSLATE_NOOP("Message", "Map col not found for appointment"),
    QT_TRANSLATE_NOOP("Message", "Invalid PrimeTime StartTime"),
    QT_TRANSLATE_NOOP("Message", "Invalid PrimeTime EndTime"),
    QT_TRANSLATE_NOOP("Message", "Could not create Appointment object.  Server not assigned"),
    QT_TRANSLATE_NOOP("Message", "Could not retrieve schedule.  Server not assigned"),
    QT_TRANSLATE_NOOP("Message", "Could not release schedule.  Server not assigned"),
    QT_TRANSLATE_NOOP("Message", "Could not add a page because no document is being created"),
    QT_TRANSLATE_NOOP("Message", "Could not create a document because a document already exists"),
    QT_TRANSLATE_NOOP("Message", "Could not finish document because no document has been created"),
    QT_TRANSLATE_NOOP("Message", "Could not lay out the pages because Granularity is not set"),
    QT_TRANSLATE_NOOP("Message", "Could not lay out the pages because MinRowHeight is not set"),
    QT_TRANSLATE_NOOP("Message", "Could not retrieve page count because document does not exist"),
    QT_TRANSLATE_NOOP("Message", "Could not copy the properties because no day view was given"),
    QT_TRANSLATE_NOOP("Message", "Document must be Finished to save to file"),
    QT_TRANSLATE_NOOP("Message", "No page info exists.  Document must be prepared"),
    QT_TRANSLATE_NOOP("Message", "Only a finished document can be printed"),
    QT_TRANSLATE_NOOP("Message", "Printer is not currently printing"),
    QT_TRANSLATE_NOOP("Message", "Printing in progress"),
    QT_TRANSLATE_NOOP("Message", "The printer reports no resolution"),
    QT_TRANSLATE_NOOP("Message", "The screen reports no resolution"),
    QT_TRANSLATE_NOOP("Message", "There are no pages to print"),
    QT_TRANSLATE_NOOP("Message", "There is no data to print"),
    QT_TRANSLATE_NOOP("Message", "This property cannot be changed if a document exists"),
    QT_TRANSLATE_NOOP("Message", "Invalid image size"),
    QT_TRANSLATE_NOOP("Message", "Scheduler database: no file name given"),
};

// The words the day view tells a screen reader (its OnAccessibleText), in the "DayView"
// context.
constexpr const char* DayViewWords[] = {
    QT_TRANSLATE_NOOP("DayView", "Day view"),
    QT_TRANSLATE_NOOP("DayView", "free"),
    QT_TRANSLATE_NOOP("DayView", "alarm"),
    QT_TRANSLATE_NOOP("DayView", "shared"),
    QT_TRANSLATE_NOOP("DayView", "Appointment"),
    QT_TRANSLATE_NOOP("DayView", "Moving"),
    QT_TRANSLATE_NOOP("DayView", "Resizing"),
    QT_TRANSLATE_NOOP("DayView", "Arrow keys move it, Enter drops, Escape cancels"),
};

// The printed pages' own words (TSchedulerApp::OnPageText), in the "Scheduler" context.
constexpr const char* PageWordsKnown[] = {
    QT_TRANSLATE_NOOP("Scheduler", "Printed %1 from %2"),
    QT_TRANSLATE_NOOP("Scheduler", "Page %1 of %2"),
};

QString Lookup(const char* Context, const std::string& English, const char* const* First,
               const char* const* Last) {
  if (std::none_of(First, Last, [&](const char* Known) { return English == Known; }))
    return QString::fromStdString(English);
  return QCoreApplication::translate(Context, English.c_str());
}

struct TInstalled {
  std::unique_ptr<QTranslator> Own, Qt;
};
TInstalled& Installed() {
  static TInstalled I;
  return I;
}

}  // namespace

QString TranslationsFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         "/../share/kirva-scheduler/translations");
}

void RemoveTranslations() {
  TInstalled& I = Installed();
  for (auto* T : {&I.Own, &I.Qt})
    if (*T) {
      QCoreApplication::removeTranslator(T->get());
      T->reset();
    }
}

QString InstallTranslations(const QStringList& Languages) {
  RemoveTranslations();
  const QString Folder = TranslationsFolder();
  for (const QString& Language : Languages) {
    // "de-DE" is tried as de_DE, then de; the texts are written in English.
    QString Name = Language;
    Name.replace('-', '_');
    if (Name.startsWith("en", Qt::CaseInsensitive) || Name == "C" || Name == "POSIX") return {};
    // A region's name falls back to its language's file (QTranslator drops "_DE").
    for (const QString& Each : {Name}) {
      auto Own = std::make_unique<QTranslator>();
      if (!Own->load("kirva-scheduler_" + Each, Folder)) continue;
      TInstalled& I = Installed();
      QCoreApplication::installTranslator(Own.get());
      I.Own = std::move(Own);
      // Qt's own dialogs and buttons (OK, Cancel, the file dialog), where Debian's
      // qt6-translations-l10n has them.
      auto Qt = std::make_unique<QTranslator>();
      if (Qt->load("qtbase_" + Each, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(Qt.get());
        I.Qt = std::move(Qt);
      }
      // Named by the file found: a region's name may have led to the language's file.
      return I.Own->language();
    }
  }
  return {};
}

QString ShownMessage(const std::string& English) {
  return Lookup("Message", English, std::begin(KnownMessages), std::end(KnownMessages));
}

std::string PageText(const std::string& English) {
  return Lookup("Scheduler", English, std::begin(PageWordsKnown), std::end(PageWordsKnown)).toStdString();
}

std::string DayViewText(const std::string& English) {
  return Lookup("DayView", English, std::begin(DayViewWords), std::end(DayViewWords)).toStdString();
}

}  // namespace kirva

#endif
