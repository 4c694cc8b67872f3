// The scheduler in the user's language, through Qt Linguist: the window's own texts through
// tr() (context "Scheduler"), translated by the .qm files built from translations/*.ts; the
// suite's and the store's messages stay as they are raised (English, exact, as callers and
// logs rely on) and are translated only where they are shown, by their exact text (context
// "Message"), English when the table has no translation for them. Only built with Qt.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QString>
#include <QStringList>

#include <string>

namespace kirva {

// Where the .qm files are: share/kirva-scheduler/translations beside the program's bin
// folder, as installed and as built.
QString TranslationsFolder();

// Installs the scheduler's translation for the first of Languages it has one for (names as
// QLocale::uiLanguages gives them, which follows LANGUAGE, then LC_ALL, LC_MESSAGES and
// LANG), with Qt's own for its dialogs; an English one, or none known, ends the search
// with the texts as written. Returns the language installed ("de"), empty for none. What
// an earlier call installed is removed first.
QString InstallTranslations(const QStringList& Languages);
void RemoveTranslations();

// A message of the suite or the store as the user reads it: its translation when the
// message table knows its exact text, the text itself otherwise.
QString ShownMessage(const std::string& English);
// The printed pages' words, likewise (for TSchedulerApp::OnPageText).
std::string PageText(const std::string& English);
// A word the day view tells a screen reader, likewise (for its OnAccessibleText).
std::string DayViewText(const std::string& English);

}  // namespace kirva

#endif
