/*
 * Builds a sorted list of appointments from the schedules a server holds for some resources over a
 * run of days. Show swaps the set of held schedules and then calls Rebuild; a refresh of the
 * server reaches Rebuild through RefreshComponent. Rebuild refills FItems from the schedules it
 * finds and calls OnChanged last, when the list is complete.
 */
#include "apps/Scheduler/Agenda.h"

#include <algorithm>
#include <set>

namespace kirva {

TAgendaSource::~TAgendaSource() {
  OnChanged = nullptr;
  SetServer(nullptr);  // releases the schedules while this is still a component
}

void TAgendaSource::Show(const std::vector<std::string>& Resources, TDate First, int Days) {
  Days = std::max(1, Days);
  // The new ones first, so that a schedule shown before and after is not loaded again.
  const std::vector<std::string> OldResources = FResources;
  const TDate OldFirst = FFirst;
  const int OldDays = FDays;
  FResources = Resources;
  FFirst = Trunc(First);
  FDays = Days;
  if (Server())
    for (const std::string& Name : FResources)
      for (int D = 0; D < FDays; ++D) RetrieveSchedule(Name, FFirst + D);
  if (Server())
    for (const std::string& Name : OldResources)
      for (int D = 0; D < OldDays; ++D) {
        const TDate Day = OldFirst + D;
        // With the same resources, going from the 10th to 23rd to the 11th to 24th releases only
        // the 10th.
        const bool Kept = Day >= FFirst && Day < FFirst + FDays &&
                          std::any_of(FResources.begin(), FResources.end(),
                                      [&](const std::string& N) { return SameText(N, Name); });
        if (!Kept) ReleaseSchedule(Name, Day);
      }
  Rebuild();
}

void TAgendaSource::RefreshComponent() { Rebuild(); }

void TAgendaSource::Rebuild() {
  FItems.clear();
  for (int D = 0; D < FDays; ++D) {
    const TDate Day = FFirst + D;
    std::set<TKIRVAAppt*> Seen;
    std::vector<TItem> OfDay;
    for (const std::string& Name : FResources) {
      TKIRVASched* Sched = FindSchedule(Name, Day);
      if (!Sched) continue;
      for (int I = 0; I < Sched->ApptCount(); ++I) {
        TKIRVAAppt* A = Sched->GetAppt(I);
        // On its first day, and on the agenda's first day when it began before.
        if (Trunc(A->StartDate()) != Day && !(D == 0 && Trunc(A->StartDate()) < Day)) continue;
        // A shared appointment turns up in the schedule of each of its resources; only the first
        // find makes an item, which then collects all the resources.
        if (!Seen.insert(A).second) continue;
        TItem Item{Day, A, {}};
        for (int S = 0; S < A->ScheduleCount(); ++S)
          if (std::any_of(FResources.begin(), FResources.end(),
                          [&](const std::string& N) { return SameText(N, A->GetSchedule(S)); }))
            Item.Resources.push_back(A->GetSchedule(S));
        OfDay.push_back(std::move(Item));
      }
    }
    // Appointments equal in start and description keep the order in which the resources' schedules
    // gave them.
    std::stable_sort(OfDay.begin(), OfDay.end(), [](const TItem& L, const TItem& R) {
      if (L.Appt->StartDateTime() != R.Appt->StartDateTime()) return L.Appt->StartDateTime() < R.Appt->StartDateTime();
      return L.Appt->Description() < R.Appt->Description();
    });
    // Days are handled in rising order, so appending keeps the whole list sorted.
    FItems.insert(FItems.end(), OfDay.begin(), OfDay.end());
  }
  if (OnChanged) OnChanged();
}

}  // namespace kirva
