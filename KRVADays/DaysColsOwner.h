#pragma once

// The column owner's part that the day view and the day printer share: how their columns
// read the owner's row rules and titles, connect through its server, and the one rule for
// holding schedules — a column letting go keeps the schedule held while another connected
// column of the owner still shows it, and a schedule the server is releasing already is
// not asked for again. TSelf is the owner itself (the day view or the day printer); it
// calls ReleasedByServer from its RelSchedNotification and KeepsSchedule from its
// ReleaseSchedule.

#include <string>

#include "Framework/SysUtils.h"
#include "KRVADays/DaysCols.h"
#include "KRVADays/DaysTypes.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

template <typename TSelf>
class KIRVA_DAYS_API TKIRVADaysColsOwnerOf : public TKIRVADaysColsOwner {
public:
  int ColsRowCount() const override { return Self().RowCount(); }
  int ColsTimeToRow(TDateTime Time) const override { return Self().TimeToRow(Time); }
  TDateTime ColsAdjustEndTime(TDateTime Time) override { return Self().AdjustEndTime(Time); }
  std::string ColsDateFormat() const override { return Self().DateFormat(); }
  TKIRVADaysGrouping ColsGrouping() const override { return Self().Grouping(); }
  int ColsMinColWidth() const override { return Self().MinColWidth(); }
  bool ColsExactTimes() const override { return Self().ExactTimes(); }
  bool ColsCanConnect() const override {
    const TSelf& S = Self();
    const TComponentState State = S.ComponentState();
    return S.Server() && !State.Contains(csLoading) && !State.Contains(csDesigning) &&
           !State.Contains(csDestroying);
  }
  bool ColsHasServer() const override { return Self().Server() != nullptr; }
  TKIRVASched* ColsRetrieveSchedule(const std::string& Name, TDateTime Date) override {
    return Self().RetrieveSchedule(Name, Date);
  }
  void ColsReleaseSchedule(const std::string& Name, TDateTime Date) override {
    TScopedValue<bool> Releasing(FColumnReleasing, true);
    Self().ReleaseSchedule(Name, Date);
  }
  void ColsUpdateTitles(TKIRVADaysCol* Col, std::string& NewGroupTitle,
                        std::string& NewTitle) override {
    TSelf& S = Self();
    if (S.OnUpdateColTitles) S.OnUpdateColTitles(&S, Col, NewGroupTitle, NewTitle);
  }
  TPersistent* ColsPersistent() override { return &Self(); }

protected:
  // The server releases Schedule: every column holding it lets go, without asking the
  // server a second time.
  void ReleasedByServer(TKIRVASched* Schedule) {
    TScopedValue<TKIRVASched*> Released(FReleasedSched, Schedule);
    TKIRVADaysCols* Cols = Self().Cols();
    if (!Cols || !Schedule) return;
    // A column connected to the schedule has its key: it let go before its name or date
    // changed.
    const TSchedKey Key = Schedule->Key();
    for (TKIRVADaysCol* Col : Cols->ColsOf(Key))
      if (Cols->HasColOf(Key, Col) && Col->Schedule() == Schedule) Col->Disconnect();
  }
  // True when a release of (Name, Date) must not reach the server: the server is releasing
  // it already, or a column lets go while another connected column still shows it (any
  // other release — a change of Server, a server going — lets go).
  bool KeepsSchedule(const std::string& Name, TDateTime Date) const {
    if (FReleasedSched && SameText(FReleasedSched->SchedName(), Name) &&
        Trunc(FReleasedSched->SchedDate()) == Trunc(Date))
      return true;
    const TSelf& S = Self();
    const TKIRVADaysCols* Cols = S.Cols();
    if (!FColumnReleasing || !Cols || (S.Server() && S.Server()->ServerDestroying()))
      return false;
    for (const TKIRVADaysCol* C : Cols->ColsOf(MakeSchedKey(Name, Date)))
      if (C->Connected()) return true;
    return false;
  }

private:
  TSelf& Self() { return static_cast<TSelf&>(*this); }
  const TSelf& Self() const { return static_cast<const TSelf&>(*this); }

  bool FColumnReleasing = false;
  TKIRVASched* FReleasedSched = nullptr;
};

}  // namespace kirva
