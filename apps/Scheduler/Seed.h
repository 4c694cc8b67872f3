// The sample resources and appointments a new store starts with, so that a first start
// shows a working front desk rather than an empty grid.
#pragma once

#include <vector>

#include "apps/Store/SchedulerStore.h"

namespace kirva {

std::vector<TStoredResource> SampleResources();
// Around Today: appointments today and tomorrow, some overlapping, one shared.
std::vector<TStoredAppt> SampleAppts(TDate Today);

}  // namespace kirva
