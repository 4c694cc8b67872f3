// The agenda's data: the coming appointments of some resources, day by day, from a first
// day for a number of days. It is a client of the schedule server like any view: it holds the
// schedules of those resources and days (the store adapter loads them, series expanded),
// lists the appointments the server holds for them, and hears of every change through the
// server's refresh. Qt-free; the window's list (AgendaView.h) shows it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "KRVAServer/KRVAServer.h"

namespace kirva {

class TAgendaSource : public TKIRVAComponent {
public:
  struct TItem {
    TDate Day = 0;              // the day it is listed on
    TKIRVAAppt* Appt = nullptr;  // valid until the next change (Changed)
    std::vector<std::string> Resources;  // those of the agenda's it belongs to, in its order
  };

  TAgendaSource() = default;
  ~TAgendaSource() override;

  // Holds the schedules of Resources from First for Days days (at least 1) and releases
  // those it held before; Items follows.
  void Show(const std::vector<std::string>& Resources, TDate First, int Days);
  TDate First() const { return FFirst; }
  int Days() const { return FDays; }
  const std::vector<std::string>& Resources() const { return FResources; }

  // Day by day; each appointment once a day (a shared one with all its resources here),
  // on the day it starts, and on the first day when it began earlier; by start, then by
  // description. Rebuilt on every change of the schedules.
  const std::vector<TItem>& Items() const { return FItems; }
  // Called after Items changed (a refresh of the server, Show).
  std::function<void()> OnChanged;

protected:
  void RefreshComponent() override;

private:
  void Rebuild();

  std::vector<std::string> FResources;
  TDate FFirst = 0;
  int FDays = 0;
  std::vector<TItem> FItems;
};

}  // namespace kirva
