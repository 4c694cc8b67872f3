// The store adapter's side of the calendar: series expanded into the days the server asks
// for, times between the stored kind and the display zone, and changes to occurrences.
#include <algorithm>
#include <climits>

#include "Framework/DateUtils.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {

namespace {

bool SameTimes(const TStoredAppt& A, const TStoredAppt& B) {
  return StoredStart(A) == StoredStart(B) && StoredEnd(A) == StoredEnd(B);
}

// The values the user changes on an appointment, from Shown onto Row.
void TakeValues(TStoredAppt& Row, const TStoredAppt& Shown) {
  Row.Schedules = Shown.Schedules;
  Row.Description = Shown.Description;
  Row.Color = Shown.Color;
  Row.BarColor = Shown.BarColor;
  Row.AlarmEnabled = Shown.AlarmEnabled;
  Row.AlarmAdvance = Shown.AlarmAdvance;
  Row.Data = Shown.Data;
}

TMoment LocalOf(const TSeries& S, TMoment M) { return S.Zone ? S.Zone->ToLocal(M) : M; }
TMoment StoredOf(const TSeries& S, TMoment Local) { return S.Zone ? S.Zone->ToUtc(Local) : Local; }

// Moved by a shift of wall time in the series' zone, so that 09:00 stays 09:00 across a change
// of offset.
TMoment Moved(const TSeries& S, TMoment M, TMoment LocalShift) {
  return LocalShift == 0 ? M : StoredOf(S, LocalOf(S, M) + LocalShift);
}

// The values of an RDATE or EXDATE list from Cut on (After) or before it, moved by LocalShift;
// values not in the series' own form stay as they are, with those before.
std::string DatesOf(const TSeries& S, const std::string& List, TMoment Cut, bool After,
                    TMoment LocalShift) {
  std::string Out;
  std::size_t From = 0;
  while (From < List.size()) {
    std::size_t Comma = List.find(',', From);
    if (Comma == std::string::npos) Comma = List.size();
    const std::string Value = List.substr(From, Comma - From);
    From = Comma + 1;
    // A period moves with its start: both ends alike.
    std::string StartText, EndText;
    const bool Period = SplitPeriod(Value, StartText, EndText);
    TMoment M = 0, End = 0;
    const bool Known = RecurrenceStart(S, Period ? StartText : Value, M) && (!Period || RecurrenceStart(S, EndText, End));
    if ((Known && M >= Cut) != After) continue;
    std::string Kept = Value;
    if (Known) {
      Kept = RecurrenceIDOf(S, Moved(S, M, LocalShift));
      if (Period) Kept += "/" + RecurrenceIDOf(S, Moved(S, End, LocalShift));
    }
    Out += (Out.empty() ? "" : ",") + Kept;
  }
  return Out;
}

}  // namespace

bool TStoreAdapter::SetDisplayZone(const std::string& Name) {
  const TTimeZone* Z = TTimeZone::Find(Name);
  if (!Z) return false;
  FDisplay = Z;
  return true;
}

bool TStoreAdapter::ShownRow(const std::string& ID, TStoredAppt& Row) const {
  const auto It = FRows.find(TextKey(ID));
  if (It == FRows.end()) return false;
  Row = It->second;
  return true;
}

void TStoreAdapter::Remember(const TStoredAppt& Stored, bool Generated) {
  const std::string Key = TextKey(Stored.ID);
  FRows[Key] = Stored;
  if (Generated) {
    FGenerated.insert(Key);
    std::string SeriesID, Rid;
    if (SplitOccurrenceID(Stored.ID, SeriesID, Rid)) FShownSeries.insert(TextKey(SeriesID));
  } else
    FGenerated.erase(Key);
}

void TStoreAdapter::ReportOnce(const std::string& ID, const std::string& Why) {
  if (!FReported.insert(TextKey(ID) + "\n" + Why).second) return;
  TStoreProblem P{ID, "Scheduler database \"" + FStore.Location() + "\": appointment \"" + ID +
                          "\" " + Why};
  Report(P.Message);
  FProblems.push_back(std::move(P));
}

// ---- reading --------------------------------------------------------------------------------

void TStoreAdapter::BeginSpanRead(const std::vector<std::string>& Names, TDate First,
                                  TDate Last) {
  FSpan = TSpanRead();
  FSpan.Active = true;
  FSpan.First = Trunc(First);
  FSpan.Last = Trunc(Last);
  FSpan.Names = Names;
  for (const std::string& N : Names) FSpan.Keys.insert(TextKey(N));
}

void TStoreAdapter::EndSpanRead() { FSpan = TSpanRead(); }

std::vector<TStoredAppt> TStoreAdapter::DayRows(const std::string& Name, std::int64_t Day,
                                                std::vector<TStoreProblem>& Problems) {
  const std::string Key = TextKey(Name);
  if (!FSpan.Active || Day < FSpan.First || Day > FSpan.Last || !FSpan.Keys.count(Key))
    return FStore.LoadSpan(Name, Day - 1, Day + 1, Problems);
  // Every name at once, on the first day asked for: the store reads each row once.
  if (!FSpan.Read) {
    FSpan.Rows = FStore.LoadSpans(FSpan.Names, FSpan.First - 1, FSpan.Last + 1, Problems);
    FSpan.Read = true;
  }
  const auto It = FSpan.Rows.find(Key);
  if (It == FSpan.Rows.end()) return {};
  // What the day's own read would give: the rows meeting its days, and every series (its
  // expansion keeps what falls on the day).
  std::vector<TStoredAppt> Rows;
  for (const TStoredAppt& R : It->second)
    if (R.IsSeries() || (R.StartDay <= Day + 1 && R.EndDay >= Day - 1)) Rows.push_back(R);
  return Rows;
}

std::vector<TStoredAppt> TStoreAdapter::ShownRows(const std::string& Name, TDate Date) {
  const auto Day = static_cast<std::int64_t>(Trunc(Date));
  std::vector<TStoreProblem> Problems;
  // The UTC days of a zoned row lie within a day of the wall day shown.
  std::vector<TStoredAppt> Rows = DayRows(Name, Day, Problems);
  for (TStoreProblem& P : Problems) {
    if (!FReported.insert(TextKey(P.ID)).second) continue;
    Report(P.Message);
    FProblems.push_back(std::move(P));
  }
  // A kept change is the newest there is: it takes the place of its row.
  std::vector<TStoredAppt> KeptOverrides;
  if (!FPending.empty()) {
    std::erase_if(Rows, [&](const TStoredAppt& R) { return IsPending(R.ID); });
    for (const std::string& Key : FPendingOrder) {
      const TPending& Change = FPending.at(Key);
      if (Change.Deleted) continue;
      if (Change.Appt.IsOverride()) KeptOverrides.push_back(Change.Appt);
      for (const std::string& S : Change.Appt.Schedules)
        if (SameText(S, Name)) {
          Rows.push_back(Change.Appt);
          break;
        }
    }
  }
  TMoment From = 0, To = 0;
  DisplayDay(Day, *FDisplay, From, To);
  std::vector<TStoredAppt> Shown;
  auto Keep = [&](const TStoredAppt& Stored, bool Generated) {
    TStoredAppt S = ShownIn(Stored, *FDisplay);
    if (!S.Covers(Name, Day)) return;
    Remember(Stored, Generated);
    Shown.push_back(std::move(S));
  };
  for (const TStoredAppt& Row : Rows) {
    if (!Row.IsSeries()) {
      Keep(Row, false);
      continue;
    }
    const TSeries Series = SeriesOf(Row);
    if (const std::string Why = SeriesProblem(Series); !Why.empty()) {
      ReportOnce(Row.ID, "is not shown: " + Why);
      continue;
    }
    std::vector<TStoredAppt> Overrides = FStore.LoadOverrides(Row.ID);
    for (const TStoredAppt& K : KeptOverrides)
      if (SameText(K.SeriesID, Row.ID)) Overrides.push_back(K);
    // A floating series repeats at its wall times wherever it is shown.
    const bool Floating = Series.Zone == nullptr;
    bool Truncated = false;
    for (const TStoredAppt& O : OccurrencesOf(Row, Overrides, Floating ? Day * MsPerDay : From,
                                              Floating ? (Day + 1) * MsPerDay : To, FLimits, &Truncated))
      if (!IsPending(O.ID)) Keep(O, true);
    if (Truncated)
      ReportOnce(Row.ID, "is shown only in part: its rule repeats more often than can be expanded at once");
  }
  std::stable_sort(Shown.begin(), Shown.end(), [](const TStoredAppt& A, const TStoredAppt& B) {
    return StoredStart(A) < StoredStart(B);
  });
  return Shown;
}

bool TStoreAdapter::LoadShown(const std::string& ID, TStoredAppt& Shown) {
  TStoredAppt Row;
  if (LoadStored(ID, Row)) {
    if (Row.IsSeries()) return false;  // a series shows as its occurrences, never as itself
    Remember(Row, false);
    Shown = ShownIn(Row, *FDisplay);
    return true;
  }
  std::string SeriesID, Rid;
  TStoredAppt Master;
  if (!SplitOccurrenceID(ID, SeriesID, Rid) || !LoadStored(SeriesID, Master) || !Master.IsSeries())
    return false;
  const TSeries Series = SeriesOf(Master);
  TMoment Start = 0;
  if (!SeriesProblem(Series).empty() || !RecurrenceStart(Series, Rid, Start)) return false;
  const std::vector<TStoredAppt> Overrides = FStore.LoadOverrides(SeriesID);
  // Where the rule puts it, or as far from there as an override moved the later ones.
  const TMoment Reach = OverrideReach(Master, Overrides);
  for (const TStoredAppt& O : OccurrencesOf(Master, Overrides, Start - Reach, Start + 1 + Reach, FLimits))
    if (O.RecurrenceID == Rid) {
      Remember(O, true);
      Shown = ShownIn(O, *FDisplay);
      return true;
    }
  return false;
}

// ---- writing --------------------------------------------------------------------------------

TStoredAppt TStoreAdapter::ToStore(const TKIRVAAppt& Appt) {
  // Other calendars tell a newer version of an event by these.
  const std::string Stamp = IcalDateTime(FDisplay->ToUtc(MomentOfDateTime(Now())), true);
  TStoredAppt Shown = TStoredAppt::FromAppt(Appt);
  const auto It = FRows.find(TextKey(Appt.ID()));
  if (It == FRows.end()) {
    // Made here: it lives in the zone it was made in, unless it is made of whole days,
    // which are the same days in every zone.
    Shown.TZID = Shown.AllDay ? std::string() : FDisplay->Name();
    Shown.LastModified = Stamp;
    return StoredFrom(Shown, *FDisplay);
  }
  const TStoredAppt& Prior = It->second;
  TStoredAppt Row = Prior;  // the calendar's data stays as it was
  Row.ID = Shown.ID;
  TakeValues(Row, Shown);
  if (!Row.SameContent(Prior)) Row.LastModified = Stamp;
  const bool FlagChanged = Shown.AllDay != Prior.AllDay;
  // Times not changed keep their instants, also those of an hour that comes twice.
  if (!FlagChanged && SameTimes(ShownIn(Row, *FDisplay), Shown)) return Row;
  Row.Sequence = Prior.Sequence + 1;
  Row.LastModified = Stamp;
  if (FlagChanged) {
    // Made whole days: floating, as iCalendar's dates are; made timed: in the zone its
    // times were given in.
    Row.AllDay = Shown.AllDay;
    Row.TZID = Shown.AllDay ? std::string() : FDisplay->Name();
  }
  Row.StartDay = Shown.StartDay;
  Row.StartTime = Shown.StartTime;
  Row.EndDay = Shown.EndDay;
  Row.EndTime = Shown.EndTime;
  return StoredFrom(Row, *FDisplay);
}

TStoreAdapter::TSeriesScope TStoreAdapter::ScopeFor(const TKIRVAAppt& Appt, bool Deleting) {
  const std::string Key = TextKey(Appt.ID());
  if (const auto It = FChosen.find(Key); It != FChosen.end()) return It->second.Scope;
  const TSeriesScope Scope = OnSeriesScope ? OnSeriesScope(Appt, Deleting) : ssThisOne;
  FChosen[Key] = {Scope, std::string()};
  // One gesture posts several times within one message: the choice holds until the next.
  if (!FChosenClearPosted) {
    FChosenClearPosted = true;
    PostLater([](TStoreAdapter& Self) {
      Self.FChosen.clear();
      Self.FChosenClearPosted = false;
    });
  }
  return Scope;
}

bool TStoreAdapter::WriteSeries(const TStoreBatch& Batch, const std::vector<std::string>& Names, bool Quiet) {
  for (const TStoredAppt& A : Batch.Save)
    if (const std::string Why = A.StoreProblem(); !Why.empty()) {
      Report("Scheduler database \"" + FStore.Location() + "\": " + ApptSubject(A.ID) + " cannot be written: " +
             Why + ". The change is not saved.");
      RefreshNamesLater(Names);
      return false;
    }
  // What each row was, read before the write changes it; the batch deletes, then saves.
  std::vector<TRowChange> Rows;
  if (!Quiet && OnSeriesRows) {
    auto Entry = [&](const std::string& ID) -> TRowChange& {
      for (TRowChange& R : Rows)
        if (SameText(R.ID, ID)) return R;
      Rows.push_back(TRowChange{ID, RowBefore(ID), std::nullopt});
      return Rows.back();
    };
    for (const std::string& ID : Batch.Delete) Entry(ID).After.reset();
    for (const TStoredAppt& A : Batch.Save) Entry(A.ID).After = A;
  }
  try {
    // Behind the changes kept already, which it may build on.
    if (FPendingOrder.empty() && FStore.Connected()) {
      FStore.Write(Batch);
      RefreshNamesLater(Names);
      AnnounceRows(std::move(Rows));
      if (OnStoreChanged) OnStoreChanged();
      return true;
    }
  } catch (const EStoreConflict& E) {
    Report(E.Message() + ". The series shows as it is stored now.");
    RefreshNamesLater(Names);
    return false;
  } catch (const EStoreRejected& E) {
    Report(E.Message() + ". The change is not saved.");
    RefreshNamesLater(Names);
    return false;
  } catch (const EStoreError&) {
  }
  // Kept like any refused write, row by row, to be written again.
  for (const std::string& ID : Batch.Delete) {
    TPending P;
    P.ID = ID;
    P.Deleted = true;
    Enqueue(std::move(P));
  }
  for (const TStoredAppt& A : Batch.Save) {
    TPending P;
    P.ID = A.ID;
    P.Appt = A;
    Enqueue(std::move(P));
  }
  WriteKept();
  RefreshNamesLater(Names);
  AnnounceRows(std::move(Rows));
  return true;
}

std::optional<TStoredAppt> TStoreAdapter::CurrentRow(const std::string& ID) {
  if (const auto It = FPending.find(TextKey(ID)); It != FPending.end()) {
    if (It->second.Deleted) return std::nullopt;
    return It->second.Appt;
  }
  TStoredAppt Row;
  if (FStore.LoadAppt(ID, Row)) return Row;
  return std::nullopt;
}

std::optional<TStoredAppt> TStoreAdapter::RowBefore(const std::string& ID) {
  try {
    return CurrentRow(ID);
  } catch (const EStoreError&) {
    // The write is kept, to be made later; what was shown is what it replaces.
    const std::string Key = TextKey(ID);
    const auto It = FRows.find(Key);
    if (It == FRows.end() || FGenerated.count(Key)) return std::nullopt;
    return It->second;
  }
}

void TStoreAdapter::AnnounceRows(std::vector<TRowChange> Rows) {
  std::erase_if(Rows, [](const TRowChange& R) { return !R.Before && !R.After; });
  if (!Rows.empty() && OnSeriesRows) OnSeriesRows(Rows);
}

void TStoreAdapter::RestoreRows(const std::vector<std::pair<std::string, std::optional<TStoredAppt>>>& Rows) {
  TStoreBatch Batch;
  std::vector<std::string> Names;
  for (const auto& [ID, Row] : Rows) {
    // Shown where it is now, and where it goes.
    if (const std::optional<TStoredAppt> Now = RowBefore(ID))
      Names.insert(Names.end(), Now->Schedules.begin(), Now->Schedules.end());
    if (Row) {
      Names.insert(Names.end(), Row->Schedules.begin(), Row->Schedules.end());
      Batch.Save.push_back(*Row);
    } else {
      Batch.Delete.push_back(ID);
    }
  }
  // A "this one" change waiting for the question to reach further is over: what it was is
  // no longer what is stored.
  FOriginals.clear();
  FChosen.clear();
  if (!WriteSeries(Batch, Names, true))
    throw EStoreError("Scheduler database \"" + FStore.Location() + "\": the series could not be written back");
}

void TStoreAdapter::RefreshNamesLater(const std::vector<std::string>& Names) {
  PostLater([Names](TStoreAdapter& Self) {
    if (!Self.FServer) return;
    std::vector<std::pair<std::string, TDateTime>> Keys;
    for (int I = 0; I < Self.FServer->ScheduleCount(); ++I) {
      const TKIRVASched* S = Self.FServer->GetSchedule(I);
      for (const std::string& N : Names)
        if (SameText(N, S->SchedName())) Keys.emplace_back(S->SchedName(), S->SchedDate());
    }
    // By key: a refresh may free schedules.
    for (const auto& [Name, Date] : Keys)
      if (Self.FServer)
        if (TKIRVASched* S = Self.FServer->FindSchedule(Name, Date)) Self.FServer->dbRefreshSched(S);
  });
}

bool TStoreAdapter::PostOccurrence(TKIRVAAppt& Appt) {
  const std::string Key = TextKey(Appt.ID());
  const auto Chosen = FChosen.find(Key);
  const bool Generated = FGenerated.count(Key) != 0;
  std::string SeriesID, Rid;
  if ((!Generated && (Chosen == FChosen.end() || Chosen->second.Series.empty())) ||
      !SplitOccurrenceID(Appt.ID(), SeriesID, Rid))
    return false;  // a plain appointment, or an override written as one
  const TSeriesScope Scope = ScopeFor(Appt, false);
  if (Scope == ssThisOne) {
    // From now on its own row, the override; what it was stays known, in case the user
    // makes the change reach further afterwards.
    if (Generated) FOriginals[Key] = FRows.at(Key);
    FGenerated.erase(Key);
    return false;
  }
  TChosen& Choice = FChosen[Key];
  const TStoredAppt Before = FRows.at(Key);  // the occurrence as shown until now
  ChangeSeries(Key, Before, ToStore(Appt), Scope, Choice, std::string());
  return true;
}

// Writes Before (an occurrence as it was) changed into After to the series from it on or
// to all of it; Choice carries the series it belongs to across one gesture. DropOverride:
// an override written for it already, now part of the series' change.
void TStoreAdapter::ChangeSeries(const std::string& Key, const TStoredAppt& Before, const TStoredAppt& After,
                                 TSeriesScope Scope, TChosen& Choice, const std::string& DropOverride) {
  std::string SeriesID, Rid;
  SplitOccurrenceID(Before.ID, SeriesID, Rid);
  const std::string Target = Choice.Series.empty() ? SeriesID : Choice.Series;
  TStoredAppt Master;
  std::vector<TStoredAppt> Overrides;
  try {
    if (!FStore.LoadAppt(Target, Master) || !Master.IsSeries()) {
      Report("Scheduler database \"" + FStore.Location() + "\": the series of \"" +
             After.Description + "\" is gone; the change is not saved");
      RefreshNamesLater(After.Schedules);
      return;
    }
    Overrides = FStore.LoadOverrides(Target);
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message());
    return;
  }
  FStore.Adopt(Master);
  const TSeries S = SeriesOf(Master);
  const TMoment Shift = LocalOf(S, StoredStart(After)) - LocalOf(S, StoredStart(Before));
  const TMoment Length = StoredEnd(After) - StoredStart(After);
  const int DayShift = static_cast<int>(DayOf(LocalOf(S, StoredStart(After))) - DayOf(LocalOf(S, StoredStart(Before))));
  TMoment At = 0;  // the occurrence's place in the series
  if (!RecurrenceStart(S, Before.RecurrenceID, At)) At = StoredStart(Before);
  const auto First = ExpandSeries(S, StoredStart(Master) - 1, At, FLimits);
  const bool Split = Scope == ssThisAndFollowing && Choice.Series.empty() && !First.empty() &&
                     First.front().Start < At;

  // The series from the occurrence on (all of it, unless split) with the change applied.
  TStoredAppt Changed = Master;
  TakeValues(Changed, After);
  Changed.RRule = ShiftRuleDays(Master.RRule, DayShift);
  if (Split) {
    std::string BeforeRule, AfterRule;
    if (!SplitSeriesRule(S, At, BeforeRule, AfterRule, FLimits)) return;
    Changed.ID = Master.ID + "_R" + Before.RecurrenceID;
    Changed.RRule = ShiftRuleDays(AfterRule, DayShift);
    Changed.Sequence = 0;
    Changed.LastModified.clear();
    Changed.Version = 0;
    SetStoredTimes(Changed, StoredStart(After), StoredStart(After) + Length);
    Changed.RDates = DatesOf(S, Master.RDates, At, true, Shift);
    Changed.ExDates = DatesOf(S, Master.ExDates, At, true, Shift);
    Master.RRule = BeforeRule;
    Master.RDates = DatesOf(S, Master.RDates, At, false, 0);
    Master.ExDates = DatesOf(S, Master.ExDates, At, false, 0);
  } else {
    const TMoment Start = Moved(S, StoredStart(Master), Shift);
    SetStoredTimes(Changed, Start, Start + Length);
    Changed.RDates = DatesOf(S, Master.RDates, INT64_MIN, true, Shift);
    Changed.ExDates = DatesOf(S, Master.ExDates, INT64_MIN, true, Shift);
  }
  const TSeries NewSeries = SeriesOf(Changed);
  TStoreBatch Batch;
  if (!DropOverride.empty()) Batch.Delete.push_back(DropOverride);
  if (Split) Batch.Save.push_back(Master);
  Batch.Save.push_back(Changed);
  // Overrides keep their place among the occurrences: moved along, and into the new series.
  for (const TStoredAppt& O : Overrides) {
    TMoment Orig = 0;
    if (!RecurrenceStart(S, O.RecurrenceID, Orig) || (Split && Orig < At)) continue;
    if ((!Split && Shift == 0) || SameText(O.ID, DropOverride)) continue;
    TStoredAppt Kept = O;
    Kept.SeriesID = Changed.ID;
    Kept.RecurrenceID = RecurrenceIDOf(NewSeries, Moved(S, Orig, Shift));
    Kept.ID = OccurrenceID(Changed.ID, Kept.RecurrenceID);
    Kept.Version = 0;
    Batch.Delete.push_back(O.ID);
    Batch.Save.push_back(Kept);
  }
  std::vector<std::string> Names = Master.Schedules;
  Names.insert(Names.end(), After.Schedules.begin(), After.Schedules.end());
  WriteSeries(Batch, Names);
  // The rest of the gesture changes the series it now belongs to, from where it is now.
  Choice.Series = Changed.ID;
  TStoredAppt Now = After;
  Now.SeriesID = Changed.ID;
  Now.RecurrenceID = RecurrenceIDOf(NewSeries, StoredStart(After));
  Remember(Now, true);
  (void)Key;
}

bool TStoreAdapter::DeleteOccurrence(TKIRVAAppt& Appt) {
  const std::string Key = TextKey(Appt.ID());
  const auto Row = FRows.find(Key);
  std::string SeriesID, Rid;
  if (Row == FRows.end() || !Row->second.IsOverride() || !SplitOccurrenceID(Appt.ID(), SeriesID, Rid))
    return false;
  const bool Generated = FGenerated.count(Key) != 0;
  TStoredAppt Master;
  std::vector<TStoredAppt> Overrides;
  try {
    if (!FStore.LoadAppt(SeriesID, Master) || !Master.IsSeries()) return false;  // an orphan
    Overrides = FStore.LoadOverrides(SeriesID);
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message() + "; the appointment is not deleted");
    RefreshNamesLater(Row->second.Schedules);
    return true;
  }
  FStore.Adopt(Master);
  TMoment At = 0;
  if (!RecurrenceStart(SeriesOf(Master), Rid, At)) return false;
  const TSeriesScope Scope = ScopeFor(Appt, true);
  if (Scope == ssThisOne) FOriginals[Key] = Row->second;
  FRows.erase(Key);
  FGenerated.erase(Key);
  DeleteFromSeries(Master, Overrides, Rid, Scope, Generated ? std::string() : Appt.ID());
  return true;
}

void TStoreAdapter::DeleteFromSeries(TStoredAppt Master, const std::vector<TStoredAppt>& Overrides,
                                     const std::string& Rid, TSeriesScope Scope, const std::string& Override) {
  const TSeries S = SeriesOf(Master);
  TMoment At = 0;
  if (!RecurrenceStart(S, Rid, At)) return;
  if (Scope == ssThisAndFollowing) {
    const auto First = ExpandSeries(S, StoredStart(Master) - 1, At, FLimits);
    if (First.empty() || First.front().Start >= At) Scope = ssAll;
  }
  TStoreBatch Batch;
  switch (Scope) {
    case ssThisOne:
      if (("," + Master.ExDates + ",").find("," + Rid + ",") == std::string::npos)
        Master.ExDates += (Master.ExDates.empty() ? "" : ",") + Rid;
      if (!Override.empty()) Batch.Delete.push_back(Override);
      Batch.Save.push_back(Master);
      break;
    case ssThisAndFollowing: {
      std::string BeforeRule, AfterRule;
      if (!SplitSeriesRule(S, At, BeforeRule, AfterRule, FLimits)) return;
      Master.RRule = BeforeRule;
      Master.RDates = DatesOf(S, Master.RDates, At, false, 0);
      Master.ExDates = DatesOf(S, Master.ExDates, At, false, 0);
      for (const TStoredAppt& O : Overrides) {
        TMoment Orig = 0;
        if (RecurrenceStart(S, O.RecurrenceID, Orig) && Orig >= At) Batch.Delete.push_back(O.ID);
      }
      Batch.Save.push_back(Master);
      break;
    }
    case ssAll:
      for (const TStoredAppt& O : Overrides) Batch.Delete.push_back(O.ID);
      Batch.Delete.push_back(Master.ID);
      break;
  }
  WriteSeries(Batch, Master.Schedules);
}

bool TStoreAdapter::ExtendSeriesChange(const std::string& ID, TSeriesScope Scope, bool Deleting) {
  const std::string Key = TextKey(ID);
  const auto Original = FOriginals.find(Key);
  if (Scope == ssThisOne || Original == FOriginals.end()) return false;
  const TStoredAppt Before = Original->second;
  FOriginals.erase(Original);
  std::string SeriesID, Rid;
  if (!SplitOccurrenceID(ID, SeriesID, Rid)) return false;
  if (Deleting) {
    TStoredAppt Master;
    std::vector<TStoredAppt> Overrides;
    try {
      if (!FStore.LoadAppt(SeriesID, Master) || !Master.IsSeries()) return false;
      Overrides = FStore.LoadOverrides(SeriesID);
    } catch (const EStoreError& E) {
      if (FStore.Connected()) Report(E.Message());
      return false;
    }
    FStore.Adopt(Master);
    DeleteFromSeries(Master, Overrides, Rid, Scope, std::string());
    return true;
  }
  // The override written for "this one" is what the change made of the occurrence.
  TStoredAppt After;
  try {
    if (!FStore.LoadAppt(ID, After)) {
      if (!IsPending(ID)) return false;
      After = FPending.at(Key).Appt;
    } else {
      FStore.Adopt(After);
    }
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message());
    return false;
  }
  Forget(ID);
  TChosen Choice{Scope, std::string()};
  ChangeSeries(Key, Before, After, Scope, Choice, ID);
  return true;
}

// ---- other desks ------------------------------------------------------------------------------

bool TStoreAdapter::ShowSeriesChange(const std::string& ID, const TStoreChange* Change) {
  if (!FServer) return false;
  std::vector<std::string> Held;  // occurrences shown of a series of that ID
  // Only a series this desk has shown occurrences of can have any held: the look through
  // every held appointment is for those, not for each plain row another desk writes.
  for (int I = 0; FShownSeries.count(TextKey(ID)) && I < FServer->ApptCount(); ++I) {
    std::string SeriesID, Rid;
    if (SplitOccurrenceID(FServer->GetAppt(I)->ID(), SeriesID, Rid) && SameText(SeriesID, ID))
      Held.push_back(FServer->GetAppt(I)->ID());
  }
  TStoredAppt Row;
  bool Found = false;
  try {
    Found = LoadStored(ID, Row);
  } catch (const EStoreError& E) {
    if (FStore.Connected()) Report(E.Message());
    return !Held.empty();
  }
  if (Held.empty() && !(Found && (Row.IsSeries() || Row.IsOverride()))) return false;
  std::vector<std::string> Names;
  if (Found) Names = Row.Schedules;
  if (Change && Change->PlacesKnown)
    for (const auto* P : {&Change->Before, &Change->After})
      Names.insert(Names.end(), P->Schedules.begin(), P->Schedules.end());
  for (const std::string& H : Held)
    if (TKIRVAAppt* A = FServer->FindAppt(H))
      for (int I = 0; I < A->ScheduleCount(); ++I) Names.push_back(A->GetSchedule(I));
  std::vector<std::pair<std::string, TDateTime>> Keys;
  for (int I = 0; I < FServer->ScheduleCount(); ++I) {
    const TKIRVASched* S = FServer->GetSchedule(I);
    for (const std::string& N : Names)
      if (SameText(N, S->SchedName())) {
        Keys.emplace_back(S->SchedName(), S->SchedDate());
        break;
      }
  }
  for (const auto& [Name, Date] : Keys)
    if (FServer)
      if (TKIRVASched* S = FServer->FindSchedule(Name, Date)) FServer->dbRefreshSched(S);
  return true;
}

}  // namespace kirva
