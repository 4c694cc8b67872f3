// The question a change to one occurrence of a repeating appointment asks, as calendars ask
// it: this one, this and the following ones, or all of them. Only built with Qt.
#pragma once

#ifdef KIRVA_SCHEDULER_WITH_QT

#include <string>

#include "apps/Store/StoreAdapter.h"

class QWidget;

namespace kirva {

class TChangeHistory;

// Modal over Parent; closed without an answer, it is "this one" (what a single change is).
TStoreAdapter::TSeriesScope AskSeriesScope(QWidget* Parent, const std::string& Description, bool Deleting);

// Answers the adapter's question for the window: the change is written as "this one" at
// once, and the question is asked when the gesture is over (a dialog's own event loop must
// not run in the middle of a drop); another answer then makes it reach further. History
// (when given) keeps the change and the answer's change one step.
void InstallSeriesQuestion(QWidget* Window, TStoreAdapter& Adapter, TChangeHistory* History = nullptr);

}  // namespace kirva

#endif
