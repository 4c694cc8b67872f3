#pragma once

// The day-view package: the sparse matrix, the appointment map, columns and templates, the
// appearance attributes, the day-view control and the day printer, the month view and the
// month printer.

#include "KRVADays/ApptMap.h"
#include "KRVADays/Days.h"
#include "KRVADays/DaysAccess.h"
#include "KRVADays/DaysAttr.h"
#include "KRVADays/DaysCols.h"
#include "KRVADays/DaysEdit.h"
#include "KRVADays/DaysGrid.h"
#include "KRVADays/DaysPrinter.h"
#include "KRVADays/DaysScroll.h"
#include "KRVADays/DaysTmpl.h"
#include "KRVADays/DaysTypes.h"
#include "KRVADays/Month.h"
#include "KRVADays/MonthGrid.h"
#include "KRVADays/MonthPrinter.h"
#include "KRVADays/SprsMtrx/SprsMtrx.h"
