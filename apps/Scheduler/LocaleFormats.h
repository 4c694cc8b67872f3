// The user's locale as Qt knows it (its own data, whatever locales the C library has),
// turned into the suite's date and time formats.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <QLocale>
#include <QString>

#include <string>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {

// Qt's date/time pattern ("dd.MM.yyyy", "h:mm AP") in the suite's pattern language
// ("dd/mm/yyyy" with DateSep '.', "h:nn AMPM"); Separator is the one the result writes as
// '/' (dates) or ':' (times), 0 for none.
std::string PatternFromQt(const QString& Qt, char Placeholder, char& Separator);
TLocaleChoice LocaleChoiceOf(const QLocale& Locale);

}  // namespace kirva

#endif
