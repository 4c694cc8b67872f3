// Undo and redo of changes to a series, on any store: every way of changing one occurrence
// (moved, resized, edited, deleted) for this one, this and the following ones or all of
// them, chosen at once or asked after the gesture, is one step, and undoing it leaves the
// store's rows exactly as they were (redoing, as the change left them).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Scheduler/ChangeHistory.h"
#include "apps/Store/StoreAdapter.h"
#include "apps/Store/StoreSeries.h"

namespace kirva::seriesundo {

class TView : public TKIRVAComponent {};

inline TMoment At(const char* Text) {
  TCivil C;
  std::sscanf(Text, "%d-%d-%d %d:%d", &C.Year, &C.Month, &C.Day, &C.Hour, &C.Minute);
  TMoment M = 0;
  EXPECT_TRUE(MomentFromCivil(C, M)) << Text;
  return M;
}

// Weekly yoga in Berlin from Monday 6 May 2024, 18:00, four times; the third one has an
// override of its own (half an hour later, its own text), which a change of the series
// must carry along and an undo must bring back.
inline std::vector<TStoredAppt> YogaRows() {
  TStoredAppt S;
  S.ID = "Yoga";
  S.Schedules = {"Room"};
  S.Description = "Yoga";
  S.TZID = "Europe/Berlin";
  S.RRule = "FREQ=WEEKLY;COUNT=4";
  S.Sequence = 2;
  S.LastModified = "20240401T080000Z";
  S.Extra = "X-KEPT:yes";
  const TTimeZone& Berlin = *TTimeZone::Find("Europe/Berlin");
  const TMoment Start = Berlin.ToUtc(At("2024-05-06 18:00"));
  SetStoredTimes(S, Start, Start + 60 * MsPerMinute);
  TStoredAppt O = S;
  O.RRule.clear();
  O.SeriesID = "Yoga";
  O.RecurrenceID = "20240520T160000Z";
  O.ID = OccurrenceID("Yoga", O.RecurrenceID);
  O.Description = "Yoga, own";
  O.Extra.clear();
  const TMoment Own = Berlin.ToUtc(At("2024-05-20 18:30"));
  SetStoredTimes(O, Own, Own + 60 * MsPerMinute);
  return {S, O};
}

// Every row of the store, by ID, versions aside (a store's own count of writes).
inline std::vector<TStoredAppt> Rows(TSchedulerStore& Store) {
  std::vector<TStoreProblem> Problems;
  std::vector<TStoredAppt> All = Store.LoadAll(Problems);
  for (TStoredAppt& A : All) A.Version = 0;
  std::sort(All.begin(), All.end(), [](const TStoredAppt& A, const TStoredAppt& B) { return A.ID < B.ID; });
  return All;
}

inline std::string Describe(const std::vector<TStoredAppt>& Rows) {
  std::string Out;
  for (const TStoredAppt& A : Rows)
    Out += A.ID + " [" + A.Description + "] " + FormatDateTime("yyyy-mm-dd hh:nn", A.StartDateTime()) + " rule " +
           A.RRule + " ex " + A.ExDates + "\n";
  return Out;
}

enum TGesture { gMove, gResize, gEdit, gDelete };

struct TCase {
  TGesture Gesture;
  TStoreAdapter::TSeriesScope Scope;
  bool AskedAfter;  // as the window asks: "this one" first, the answer once the gesture is over
};

inline std::string Named(const TCase& C) {
  static const char* Gestures[] = {"move", "resize", "edit", "delete"};
  static const char* Scopes[] = {"this one", "this and following", "all"};
  return std::string(Gestures[C.Gesture]) + ", " + Scopes[C.Scope] + (C.AskedAfter ? ", asked after" : "");
}

inline std::vector<TCase> AllCases() {
  std::vector<TCase> Cases;
  for (TGesture G : {gMove, gResize, gEdit, gDelete})
    for (auto S : {TStoreAdapter::ssThisOne, TStoreAdapter::ssThisAndFollowing, TStoreAdapter::ssAll})
      for (bool After : {false, true})
        if (!(After && S == TStoreAdapter::ssThisOne)) Cases.push_back({G, S, After});
  return Cases;
}

// One desk on Store: a server, the adapter, a view and the history, as the window has them.
struct TDesk {
  explicit TDesk(TSchedulerStore& Store) : Adapter(Store) {
    EXPECT_TRUE(Adapter.SetDisplayZone("Europe/Berlin"));
    Adapter.AttachServer(&Server);
    Adapter.OnError = [this](const std::string& M) { Errors.push_back(M); };
    View.SetServer(&Server);
    History = std::make_unique<TChangeHistory>(Server, Adapter);
    History->OnStep = [this](const TChangeHistory::TStep& S) { Steps.push_back(S); };
  }
  ~TDesk() {
    History.reset();
    View.SetServer(nullptr);
    Adapter.DetachServer();
  }
  // What the room shows in the four weeks, as "MM-DD HH:MM-HH:MM text".
  std::vector<std::string> Shown() {
    std::vector<std::string> Out;
    for (int D = 0; D < 28; ++D) {
      TKIRVASched* S = View.RetrieveSchedule("Room", EncodeDate(2024, 5, 6) + D);
      for (int I = 0; I < S->ApptCount(); ++I) {
        const TKIRVAAppt* A = S->GetAppt(I);
        Out.push_back(FormatDateTime("mm-dd hh:nn", A->StartDateTime()) + "-" + FormatDateTime("hh:nn", A->EndTime()) +
                      " " + A->Description());
      }
    }
    return Out;
  }
  TKIRVAAppt* Second() {
    TKIRVASched* S = View.RetrieveSchedule("Room", EncodeDate(2024, 5, 13));
    return S->ApptCount() == 1 ? S->GetAppt(0) : nullptr;
  }

  TKIRVAServer Server;
  TStoreAdapter Adapter;
  TView View;
  std::unique_ptr<TChangeHistory> History;
  std::vector<TChangeHistory::TStep> Steps;
  std::vector<std::string> Errors;
};

// Runs Case on a store holding YogaRows (Reset makes it so), through Settle (which lets
// the event loop run until what was posted is done).
inline void RunCase(TSchedulerStore& Store, const TCase& Case, const std::function<void()>& Reset,
                    const std::function<void()>& Settle) {
  SCOPED_TRACE(Named(Case));
  Reset();
  const std::vector<TStoredAppt> Before = Rows(Store);
  TDesk Desk(Store);
  const std::vector<std::string> ShownBefore = Desk.Shown();
  std::string Asked;
  Desk.Adapter.OnSeriesScope = [&](const TKIRVAAppt& Occurrence, bool) {
    Asked = Occurrence.ID();
    if (!Case.AskedAfter) return Case.Scope;
    Desk.History->HoldForAnswer(true);
    return TStoreAdapter::ssThisOne;
  };
  TKIRVAAppt* A = Desk.Second();
  ASSERT_NE(A, nullptr);
  const TDate Mon = EncodeDate(2024, 5, 13);
  switch (Case.Gesture) {
    case gMove:  // a drop moves, then posts more than once
      A->SetStartEnd(Mon + 1, EncodeTime(19, 0, 0, 0), Mon + 1, EncodeTime(20, 0, 0, 0));
      Desk.Server.dbPostAppt(A);
      Desk.Server.dbPostAppt(A);
      break;
    case gResize:
      A->SetStartEnd(Mon, EncodeTime(18, 0, 0, 0), Mon, EncodeTime(19, 30, 0, 0));
      Desk.Server.dbPostAppt(A);
      break;
    case gEdit:
      A->SetDescription("Yoga, changed");
      Desk.Server.dbPostAppt(A);
      break;
    case gDelete:
      Desk.Server.dbDeleteAppt(A);
      break;
  }
  ASSERT_FALSE(Asked.empty());
  Settle();
  if (Case.AskedAfter) {
    ASSERT_TRUE(Desk.Adapter.ExtendSeriesChange(Asked, Case.Scope, Case.Gesture == gDelete));
    Desk.History->HoldForAnswer(false);
    Settle();
  }
  ASSERT_EQ(Desk.Steps.size(), 1u) << "one gesture, one step";
  const std::vector<TStoredAppt> After = Rows(Store);
  ASSERT_NE(After, Before) << "nothing was written";
  const std::vector<std::string> ShownAfter = Desk.Shown();
  ASSERT_NE(ShownAfter, ShownBefore);

  const TChangeHistory::TStep Step = Desk.Steps[0];
  EXPECT_EQ(Desk.History->Check(Step, true), "");
  Desk.History->Apply(Step, true);
  Settle();
  EXPECT_EQ(Rows(Store), Before) << "undone:\n" << Describe(Rows(Store)) << "wanted:\n" << Describe(Before);
  EXPECT_EQ(Desk.Shown(), ShownBefore);
  EXPECT_EQ(Desk.History->Check(Step, false), "");

  Desk.History->Apply(Step, false);
  Settle();
  EXPECT_EQ(Rows(Store), After) << "redone:\n" << Describe(Rows(Store)) << "wanted:\n" << Describe(After);
  EXPECT_EQ(Desk.Shown(), ShownAfter);

  // And back again: a step undoes as often as it is redone.
  Desk.History->Apply(Step, true);
  Settle();
  EXPECT_EQ(Rows(Store), Before);
  EXPECT_EQ(Desk.Steps.size(), 1u) << "undoing and redoing are no steps of their own";
  EXPECT_TRUE(Desk.Errors.empty()) << Desk.Errors.front();
}

// A change made since the step, to the series' rows, refuses its undo with what differs.
inline void RunChangedSince(TSchedulerStore& Store, const std::function<void()>& Reset,
                            const std::function<void()>& Settle) {
  Reset();
  TDesk Desk(Store);
  Desk.Adapter.OnSeriesScope = [](const TKIRVAAppt&, bool) { return TStoreAdapter::ssAll; };
  TKIRVAAppt* A = Desk.Second();
  ASSERT_NE(A, nullptr);
  A->SetDescription("Yoga, changed");
  Desk.Server.dbPostAppt(A);
  Settle();
  ASSERT_EQ(Desk.Steps.size(), 1u);
  TStoredAppt Series;
  ASSERT_TRUE(Store.LoadAppt("Yoga", Series));
  Series.Description = "Yoga, elsewhere";
  Store.SaveAppt(Series);
  const std::string Why = Desk.History->Check(Desk.Steps[0], true);
  EXPECT_NE(Why.find("description"), std::string::npos) << Why;
}

}  // namespace kirva::seriesundo
