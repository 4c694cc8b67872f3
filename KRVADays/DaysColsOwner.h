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

/// The column owner's shared part (see the file's comment), answered from TSelf's own
/// properties and server.
template <typename TSelf>
class KIRVA_DAYS_API TKIRVADaysColsOwnerOf : public TKIRVADaysColsOwner {
public:
  /// The owner's RowCount.
  int ColsRowCount() const override { return Self().RowCount(); }
  /// The owner's TimeToRow.
  int ColsTimeToRow(TDateTime Time) const override { return Self().TimeToRow(Time); }
  /// The owner's AdjustEndTime.
  TDateTime ColsAdjustEndTime(TDateTime Time) override { return Self().AdjustEndTime(Time); }
  /// The owner's DateFormat.
  std::string ColsDateFormat() const override { return Self().DateFormat(); }
  /// The owner's Grouping.
  TKIRVADaysGrouping ColsGrouping() const override { return Self().Grouping(); }
  /// The owner's MinColWidth.
  int ColsMinColWidth() const override { return Self().MinColWidth(); }
  /// The owner's ExactTimes.
  bool ColsExactTimes() const override { return Self().ExactTimes(); }
  /// A server, and the owner neither loading, designed nor being destroyed.
  bool ColsCanConnect() const override {
    const TSelf& S = Self();
    const TComponentState State = S.ComponentState();
    return S.Server() && !State.Contains(csLoading) && !State.Contains(csDesigning) &&
           !State.Contains(csDestroying);
  }
  /// Whether the owner has a server.
  bool ColsHasServer() const override { return Self().Server() != nullptr; }
  /// The owner's RetrieveSchedule.
  TKIRVASched* ColsRetrieveSchedule(const std::string& Name, TDateTime Date) override {
    return Self().RetrieveSchedule(Name, Date);
  }
  /// The owner's ReleaseSchedule, for a column letting go (which KeepsSchedule weighs).
  void ColsReleaseSchedule(const std::string& Name, TDateTime Date) override {
    TScopedValue<bool> Releasing(FColumnReleasing, true);
    Self().ReleaseSchedule(Name, Date);
  }
  /// Fires the owner's OnUpdateColTitles, when assigned.
  void ColsUpdateTitles(TKIRVADaysCol* Col, std::string& NewGroupTitle,
                        std::string& NewTitle) override {
    TSelf& S = Self();
    if (S.OnUpdateColTitles) S.OnUpdateColTitles(&S, Col, NewGroupTitle, NewTitle);
  }
  /// The owner.
  TPersistent* ColsPersistent() override { return &Self(); }
  /// The owner's ApptInBand.
  bool ColsApptInBand(const TKIRVAAppt* Appt) const override { return Self().ApptInBand(Appt); }

protected:
  /// The server releases Schedule: every column holding it lets go, without asking the
  /// server a second time.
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
  /// True when a release of (Name, Date) must not reach the server: the server is releasing
  /// it already, or a column lets go while another connected column still shows it (any
  /// other release — a change of Server, a server going — lets go).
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
