// Application handlers that free objects and call back into the server from inside every
// event, driven by a seeded random sequence; after each step the protocol's invariants
// must hold. Run under the sanitizer build, any touch of freed memory fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

// Drives a server and its clients through random operations, while the event handlers may start
// further operations of their own, nested at most two deep. The seeded test alternates Step and
// Check, so an invariant broken by one step is reported with that step's trace. Objects whose
// destruction has begun are kept in lists that the random pickers consult, and live references
// tell whether an object survived a call. The fixture tests after it script single reentrant
// situations, where a handler frees, requests or renames something the server is still working on.
class ProtocolFuzz {
public:
  // The generator's seed and the fixed clock make a run repeatable. The handlers capture this, so
  // they must not fire once the object is gone; the destructor clears them for that reason.
  explicit ProtocolFuzz(unsigned Seed) : FRng(Seed) {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(EncodeDateTime(2000, 1, 1, 8, 0, 0, 0));
    FServer = std::make_unique<TKIRVAServer>();
    FServer->Cache()->SetTimedDelay(500);
    for (int I = 0; I < 3; ++I) {
      FControls.push_back(std::make_unique<TRecControl>());
      FControls.back()->SetServer(FServer.get());
      FControls.back()->OnRefresh = [this] { InHook("refresh control"); };
    }
    for (int I = 0; I < 2; ++I) {
      FComponents.push_back(std::make_unique<TRecComponent>());
      FComponents.back()->SetServer(FServer.get());
      FComponents.back()->OnRefresh = [this] { InHook("refresh component"); };
    }
    auto& S = *FServer;
    S.OnNeedAppts = [this](TObject*, TKIRVASched* Sc) {
      if (Chance(50)) {
        // Each call below may run handlers that free the schedule or the appointment. Both are
        // therefore held by live references, the schedule's taken before dbNewAppt, and tested
        // again before each use.
        TLiveRef<TKIRVASched> Sched(Sc);
        TLiveRef<TKIRVAAppt> A(FServer->dbNewAppt(""));
        if (A && Sched) A.Get()->SetStartEnd(Sc->SchedDate(), T(9, 0), Sc->SchedDate(), T(10, 0));
        if (A && Sched) A.Get()->AddSchedule(Sc->SchedName());
      }
      MaybeNested("need appts");
    };
    S.OnPostAppt = [this](TObject*, TKIRVAAppt*) { MaybeNested("post"); };
    S.OnDeleteAppt = [this](TObject*, TKIRVAAppt*) { MaybeNested("delete"); };
    S.OnRefreshAppt = [this](TObject*, TKIRVAAppt*) { MaybeNested("refresh appt"); };
    S.OnRefreshSched = [this](TObject*, TKIRVASched*) { MaybeNested("refresh sched"); };
    S.OnRefreshAll = [this](TObject*) { MaybeNested("refresh all"); };
    S.OnCreateAppt = [this](TObject*, TKIRVAAppt*) { MaybeNested("create appt"); };
    S.OnCreateSchedule = [this](TObject*, TKIRVASched*) { MaybeNested("create sched"); };
    S.OnDestroyAppt = [this](TObject*, TKIRVAAppt* A) {
      // Recorded before the nested operation runs, so that SomeAppt can't pick this appointment
      // and delete it a second time.
      FDying.emplace_back(A);
      MaybeNested("destroy appt");
    };
    S.OnDestroySchedule = [this](TObject*, TKIRVASched* Sc) {
      FDyingScheds.emplace_back(Sc);
      MaybeNested("destroy sched");
    };
    S.OnFlush = [this](TObject*, TObject*, bool& FlushIt) {
      // One flush request in five is refused, so objects also survive a flush.
      if (Chance(20)) FlushIt = false;
      MaybeNested("flush");
    };
  }

  // Handlers are cleared first because unique_ptr::reset nulls FServer before the server's
  // destructor runs, and a handler firing then would go through a null pointer. The clients are
  // destroyed after the server, so its destruction happens with clients still attached.
  ~ProtocolFuzz() {
    TKIRVAServer& S = *FServer;
    S.OnNeedAppts = nullptr;
    S.OnPostAppt = S.OnDeleteAppt = S.OnRefreshAppt = S.OnCreateAppt = S.OnDestroyAppt = nullptr;
    S.OnRefreshSched = S.OnCreateSchedule = S.OnDestroySchedule = nullptr;
    S.OnRefreshAll = nullptr;
    S.OnFlush = nullptr;
    for (auto& C : FControls) C->OnRefresh = nullptr;
    for (auto& C : FComponents) C->OnRefresh = nullptr;
    FServer.reset();
    FControls.clear();
    FComponents.clear();
    HeadlessClock().Reset();
  }

  // The trace is emptied here, so a failure shows only the step that caused it. Entries for
  // objects that are gone are dropped before the next operation, which also keeps the lists from
  // growing through the run.
  void Step() {
    FTrace.str("");
    auto Stale = [](const auto& R) { return !R; };
    FDying.erase(std::remove_if(FDying.begin(), FDying.end(), Stale), FDying.end());
    FDyingScheds.erase(std::remove_if(FDyingScheds.begin(), FDyingScheds.end(), Stale),
                       FDyingScheds.end());
    Act(0);
  }

  // Every invariant of the protocol; the text names the first one broken.
  std::string Check() {
    TKIRVAServer& S = *FServer;
    // Sampled between steps, so a rise that is undone within one step isn't counted.
    FPeak = std::max(FPeak, S.ApptCount() + S.ScheduleCount());
    // No operation is running between steps, so a flag still set here was left behind by a call
    // that didn't finish its phase properly.
    if (S.Loading() || S.Refreshing() || S.Flushing()) return "a phase flag stayed set";
    for (int I = 0; I < S.ScheduleCount(); ++I) {
      TKIRVASched* Sc = S.GetSchedule(I);
      // Comparing the object itself also catches a second schedule listed under the same name and
      // day.
      if (S.FindSchedule(Sc->SchedName(), Sc->SchedDate()) != Sc) return "schedule not under its key";
      bool Held = Sc->ConControlCount() + Sc->ConComponentCount() > 0;
      if (Held && Sc->Idle()) return "held schedule marked idle";
      // Links are checked from both ends: here from the schedule to its clients, and in the last
      // two loops from the clients back to the schedule.
      for (int C = 0; C < Sc->ConControlCount(); ++C) {
        TKIRVAControl* Ctl = Sc->GetConControl(C);
        if (Ctl->FindSchedule(Sc->SchedName(), Sc->SchedDate()) != Sc) return "control does not hold its schedule";
        if (Ctl->Server() != &S) return "schedule held by a control of no server";
      }
      for (int C = 0; C < Sc->ConComponentCount(); ++C) {
        TKIRVAComponent* Cmp = Sc->GetConComponent(C);
        if (Cmp->FindSchedule(Sc->SchedName(), Sc->SchedDate()) != Sc) return "component does not hold its schedule";
      }
      for (int A = 0; A < Sc->ApptCount(); ++A) {
        TKIRVAAppt* Ap = Sc->GetAppt(A);
        if (!Ap->IsConnectedTo(Sc)) return "schedule lists an appointment not connected to it";
      }
    }
    for (int I = 0; I < S.ApptCount(); ++I) {
      TKIRVAAppt* A = S.GetAppt(I);
      if (!S.FindAppt(A->ID())) return "appointment not found by its ID";
      for (int C = 0; C < A->ConnectionCount(); ++C) {
        TKIRVASched* Sc = A->GetConnection(C);
        if (S.FindSchedule(Sc->SchedName(), Sc->SchedDate()) != Sc) return "connection to an unregistered schedule";
        if (!Sc->HasAppt(A)) return "connection not mutual";
        if (A->IndexOfSchedule(Sc->SchedName()) < 0) return "connected to a schedule it does not name";
        if (Sc->SchedDate() < A->StartDate() || Sc->SchedDate() > A->EndDate()) return "connected outside its days";
      }
      // The converse of the loop above: each registered schedule that the appointment names, on
      // each of its days, must be connected. Names A and B over days 1 to 3 give six lookups; a
      // key with no registered schedule is allowed.
      for (int N = 0; N < A->ScheduleCount(); ++N)
        for (TDateTime D = A->StartDate(); D <= A->EndDate(); D += 1)
          if (TKIRVASched* Sc = S.FindSchedule(A->GetSchedule(N), D); Sc && !A->IsConnectedTo(Sc))
            return "belongs to a schedule but is not connected";
    }
    for (auto& C : FControls) {
      if (C->Server() && !ListedControl(C.get())) return "control not listed by its server";
      for (int I = 0; I < C->ScheduleCount(); ++I) {
        TKIRVASched* Sc = C->GetSchedule(I);
        bool Listed = false;
        for (int J = 0; J < Sc->ConControlCount(); ++J) Listed |= Sc->GetConControl(J) == C.get();
        if (!Listed) return "control holds a schedule that does not list it";
        if (S.FindSchedule(Sc->SchedName(), Sc->SchedDate()) != Sc) return "control holds an unregistered schedule";
      }
    }
    for (auto& C : FComponents) {
      for (int I = 0; I < C->ScheduleCount(); ++I) {
        TKIRVASched* Sc = C->GetSchedule(I);
        bool Listed = false;
        for (int J = 0; J < Sc->ConComponentCount(); ++J) Listed |= Sc->GetConComponent(J) == C.get();
        if (!Listed) return "component holds a schedule that does not list it";
      }
    }
    return "";
  }

  std::string Trace() const { return FTrace.str(); }
  // How often a handler freed an object from inside an event, and the most objects alive.
  int NestedFrees() const { return FNestedFrees; }
  int Peak() const { return FPeak; }

private:
  // Draws 0 to 99, so Chance(35) holds for 0 to 34. The standard fixes the output of mt19937 but
  // not the distribution's algorithm, so a failing seed may take another course with a different
  // standard library.
  bool Chance(int Percent) { return std::uniform_int_distribution<int>(0, 99)(FRng) < Percent; }
  // N must be at least 1, as the distribution needs a range that isn't empty.
  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRng); }
  // Three names and the four days used for retrieval make only 12 schedule keys, so operations
  // often meet on the same schedule.
  std::string Name() { return std::string(1, static_cast<char>('A' + Pick(3))); }

  bool ListedControl(TKIRVAControl* C) const {
    for (int I = 0; I < FServer->ConControlCount(); ++I)
      if (FServer->GetConControl(I) == C) return true;
    return false;
  }

  // Compares through live references because a new object can be given the address of a freed one,
  // and a plain stored pointer would still match it.
  template <typename T>
  static bool IsDying(const std::vector<TLiveRef<T>>& Dying, const T* P) {
    for (const auto& R : Dying)
      if (R.Get() == P) return true;
    return false;
  }

  // A random appointment or schedule, one of N read through Get, that is not already being
  // destroyed.
  template <typename T, typename TGet>
  T* SomeLive(int N, TGet Get, const std::vector<TLiveRef<T>>& Dying) {
    // Testing N first keeps Pick away from an empty range. After four picks of dying objects the
    // result is null even if a live one exists, and callers then do nothing.
    for (int Try = 0; N > 0 && Try < 4; ++Try) {
      T* P = Get(Pick(N));
      if (!IsDying(Dying, P)) return P;
    }
    return nullptr;
  }
  TKIRVAAppt* SomeAppt() {
    return SomeLive(FServer->ApptCount(), [this](int I) { return FServer->GetAppt(I); }, FDying);
  }
  TKIRVASched* SomeSched() {
    return SomeLive(FServer->ScheduleCount(), [this](int I) { return FServer->GetSchedule(I); },
                    FDyingScheds);
  }

  void MaybeNested(const char* Where) {
    // The depth limit ends the recursion: events raised by an operation at depth 2 start nothing
    // more. Below the limit, about one event in three acts.
    if (FDepth >= 2 || !Chance(35)) return;
    // Clients come and go from inside server events too, but not from under their own
    // hooks (the test's clients would touch themselves after the hook).
    if (FInClientHook == 0 && Chance(10)) {
      FTrace << " [in " << Where << ": replace client]";
      ReplaceClient();
      return;
    }
    FTrace << " [in " << Where << ":";
    ++FDepth;
    Act(FDepth);
    --FDepth;
    FTrace << "]";
  }

  // Depth 0 draws from 20 operations and nested calls from the first 16, which leave the clock,
  // the cache settings and the set of clients alone. Operations 0 and 1 create, so creation has a
  // 30% + 70% * 2/20 = 37% chance at the top, against 2/16 = 12.5% when nested.
  void Act(int Depth) {
    TKIRVAServer& S = *FServer;
    // At the top the population grows more often than it shrinks, so that there is
    // something to free.
    int Op = Depth == 0 && Chance(30) ? 0 : Pick(Depth == 0 ? 20 : 16);
    FTrace << " op" << Op;
    switch (Op) {
      case 0: case 1: {
        TLiveRef<TKIRVAAppt> A(S.dbNewAppt(""));
        int D = Pick(4), Len = Pick(3);
        // The start is 15:00 at the latest, so the 17:30 end comes after it even when Len is 0.
        // With D = 3 and Len = 2 the appointment runs from Day(3) to Day(5), past the days that
        // schedules are retrieved for.
        if (A) A.Get()->SetStartEnd(Day(D), T(8 + Pick(8), 0), Day(D + Len), T(17, 30));
        if (A) A.Get()->AddSchedule(Name());
        break;
      }
      case 2:
        if (TKIRVAAppt* A = SomeAppt()) {
          // Only frees made from inside an event are counted; the test requires more than five of
          // them per seed.
          if (Depth > 0) ++FNestedFrees;
          delete A;
        }
        break;
      case 3:
        if (TKIRVASched* Sc = SomeSched()) {
          if (Depth > 0) ++FNestedFrees;
          delete Sc;
        }
        break;
      case 4:
        if (TKIRVAAppt* A = SomeAppt()) {
          int D = Pick(4);
          A->SetStartEnd(Day(D), T(9, 0), Day(D + Pick(2)), T(11, 0));
        }
        break;
      case 5:
        if (TKIRVAAppt* A = SomeAppt()) A->AddSchedule(Name());
        break;
      case 6:
        if (TKIRVAAppt* A = SomeAppt()) A->RemoveSchedule(Name());
        break;
      case 7:
        // A live reference is needed here because a handler may free the appointment during
        // SetDescription, before Post. The cases with a single call don't use their pointer
        // afterwards.
        if (TLiveRef<TKIRVAAppt> A = SomeAppt()) {
          A.Get()->SetDescription("d" + std::to_string(Pick(1000)));
          if (A && Chance(50)) A.Get()->Post();
        }
        break;
      case 8:
        if (TKIRVAAppt* A = SomeAppt()) A->Delete();
        break;
      case 9:
        if (TKIRVAAppt* A = SomeAppt()) A->Refresh();
        break;
      case 10: {
        auto& C = FControls[Pick(static_cast<int>(FControls.size()))];
        // Operation 18 may have detached this control, hence the test. C refers to the slot in the
        // vector, whose size is fixed after construction, so it stays valid even if a handler
        // replaces the control during the call.
        if (C->Server()) C->RetrieveSchedule(Name(), Day(Pick(4)));
        break;
      }
      case 11: {
        auto& C = FComponents[Pick(static_cast<int>(FComponents.size()))];
        if (C->Server()) {
          if (Chance(50)) C->RetrieveSchedule(Name(), Day(Pick(4)));
          else C->ReleaseSchedule(Name(), Day(Pick(4)));
        }
        break;
      }
      case 12: {
        auto& C = FControls[Pick(static_cast<int>(FControls.size()))];
        if (C->Server()) C->ReleaseSchedule(Name(), Day(Pick(4)));
        break;
      }
      case 13:
        S.Flush(Chance(50));
        break;
      case 14:
        if (TKIRVASched* Sc = SomeSched()) Sc->Refresh();
        break;
      case 15:
        switch (Pick(5)) {
          case 0: S.dbRefreshAll(); break;
          case 1: S.RefreshAppts(); break;
          case 2: S.dbRefreshOrphans(); break;
          case 3: S.PostAppts(); break;
          default: if (TKIRVASched* Sc = SomeSched()) Sc->PostAppts(); break;
        }
        break;
      // Only at the top: clients come and go, the clock and the cache move.
      case 16:
        HeadlessClock().Advance(static_cast<std::uint32_t>(100 + Pick(900)));
        break;
      case 17:
        S.Cache()->SetCacheType(static_cast<TKIRVAServerCacheType>(Pick(3)));
        S.Cache()->SetBufferCount(Pick(4));
        break;
      case 18: {
        auto& C = FControls[Pick(static_cast<int>(FControls.size()))];
        // Toggles the attachment, so a control also lives through periods without a server.
        C->SetServer(C->Server() ? nullptr : FServer.get());
        break;
      }
      default:
        ReplaceClient();
        break;
    }
  }

  // A counter and not a flag, because a nested operation may refresh another client inside this
  // hook. While it is above zero, MaybeNested replaces no client.
  void InHook(const char* Where) {
    ++FInClientHook;
    MaybeNested(Where);
    --FInClientHook;
  }

  // The assignment destroys the old client, and handlers run by that may replace the same slot
  // again; C then refers to the newest client. OnRefresh is set last, so attaching the new client
  // doesn't run this hook.
  void ReplaceClient() {
    if (Chance(50)) {
      auto& C = FControls[Pick(static_cast<int>(FControls.size()))];
      C = std::make_unique<TRecControl>();
      C->SetServer(FServer.get());
      C->OnRefresh = [this] { InHook("refresh control"); };
    } else {
      auto& C = FComponents[Pick(static_cast<int>(FComponents.size()))];
      C = std::make_unique<TRecComponent>();
      C->SetServer(FServer.get());
      C->OnRefresh = [this] { InHook("refresh component"); };
    }
  }

  std::mt19937 FRng;
  int FInClientHook = 0;
  std::unique_ptr<TKIRVAServer> FServer;
  std::vector<std::unique_ptr<TRecControl>> FControls;
  std::vector<std::unique_ptr<TRecComponent>> FComponents;
  std::vector<TLiveRef<TKIRVAAppt>> FDying;
  std::vector<TLiveRef<TKIRVASched>> FDyingScheds;
  int FDepth = 0;
  int FNestedFrees = 0;
  int FPeak = 0;
  std::ostringstream FTrace;
};

class ProtocolFuzzTest : public ::testing::TestWithParam<unsigned> {};

// ASSERT_EQ ends the run at the first broken invariant, since later steps would work on a state
// that is already inconsistent.
TEST_P(ProtocolFuzzTest, InvariantsHoldAfterEveryStep) {
  ProtocolFuzz Fuzz(GetParam());
  for (int Step = 0; Step < 800; ++Step) {
    Fuzz.Step();
    std::string Broken = Fuzz.Check();
    ASSERT_EQ(Broken, "") << "seed " << GetParam() << " step " << Step << ":" << Fuzz.Trace();
  }
  // The run must have exercised what it is for.
  EXPECT_GT(Fuzz.NestedFrees(), 5);
  EXPECT_GT(Fuzz.Peak(), 10);

}

// Range excludes its end, so the seeds are 1 to 60, or 48,000 top-level steps in all.
INSTANTIATE_TEST_SUITE_P(Seeds, ProtocolFuzzTest, ::testing::Range(1u, 61u));

// The handful of handler-frees-the-object cases the sequence above reaches only by chance.
class ProtocolReentranceTest : public ServerTest {};

// Each handler deletes the object whose own member function is still running, so AddSchedule,
// Delete and Refresh have to return without touching it again. The test checks counts because the
// pointers dangle by then.
TEST_F(ProtocolReentranceTest, HandlerFreesTheAppointmentBeingPostedDeletedOrRefreshed) {
  Server->OnPostAppt = [](TObject*, TKIRVAAppt* A) { delete A; };
  TKIRVAAppt* A = Server->dbNewAppt("");
  A->AddSchedule("A");  // posts from inside AddSchedule
  EXPECT_EQ(Server->ApptCount(), 0);
  Server->OnDeleteAppt = [](TObject*, TKIRVAAppt* D) { delete D; };
  Server->dbNewAppt("")->Delete();
  Server->OnRefreshAppt = [](TObject*, TKIRVAAppt* R) { delete R; };
  Server->dbNewAppt("")->Refresh();
  EXPECT_EQ(Server->ApptCount(), 0);
}

// A schedule freed while it is being loaded or created must come back as null, not as a dangling
// pointer, and the component must not keep it. Clearing OnNeedAppts in between leaves the second
// half to the create event alone.
TEST_F(ProtocolReentranceTest, HandlerFreesTheScheduleBeingLoadedOrCreated) {
  TRecComponent C;
  C.SetServer(Server.get());
  Server->OnNeedAppts = [](TObject*, TKIRVASched* S) { delete S; };
  EXPECT_EQ(C.RetrieveSchedule("A", Day(0)), nullptr);
  EXPECT_EQ(C.ScheduleCount(), 0);
  Server->OnNeedAppts = nullptr;
  Server->OnCreateSchedule = [](TObject*, TKIRVASched* S) { delete S; };
  EXPECT_EQ(C.RetrieveSchedule("B", Day(0)), nullptr);
  EXPECT_EQ(Server->ScheduleCount(), 0);
}

TEST_F(ProtocolReentranceTest, CreateScheduleHandlerRequestingTheSameKeyLeavesOneSchedule) {
  TRecComponent C;
  C.SetServer(Server.get());
  bool Inner = false;
  Server->OnCreateSchedule = [&](TObject*, TKIRVASched* S) {
    if (Inner) return;
    // Set before the nested request, which may raise this event again.
    Inner = true;
    TKIRVASched* Other = nullptr;
    bool Created;
    Server->RetrieveSchedule(S->SchedName(), S->SchedDate(), Other, Created);
  };
  TKIRVASched* S = C.RetrieveSchedule("A", Day(0));
  EXPECT_EQ(Server->ScheduleCount(), 1);
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), S);
  EXPECT_EQ(S->ConComponentCount(), 1);
}

TEST_F(ProtocolReentranceTest, FlushHandlerFreesOtherObjects) {
  TRecComponent C;
  C.SetServer(Server.get());
  Server->Cache()->SetCacheType(ctNone);
  for (const char* N : {"A", "B", "C"}) {
    C.RetrieveSchedule(N, Day(0));
    Appt(N, 0, 9, 0, 10, 0);
  }
  // Releasing the schedules leaves them without a holder, so the flush can consider them.
  C.ReleaseSchedules();
  // Handling A removes C's schedule, the last appointment and A itself while Flush is still at
  // work, so Flush can't rely on pointers or indexes it took before the event. If C is already
  // gone, FindSchedule gives null and the delete does nothing.
  Server->OnFlush = [&](TObject*, TObject* Obj, bool&) {
    if (auto* S = dynamic_cast<TKIRVASched*>(Obj); S && S->SchedName() == "A") {
      delete Server->FindSchedule("C", Day(0));
      delete Server->GetAppt(Server->ApptCount() - 1);
      delete S;
    }
  };
  Server->Flush(true);
  EXPECT_EQ(Server->ScheduleCount(), 0);
  EXPECT_EQ(Server->ApptCount(), 0);
}

TEST_F(ProtocolReentranceTest, ScheduleMadeOutsideTheRegistryLeavesItsNamesakeAlone) {
  TRecComponent C;
  C.SetServer(Server.get());
  TKIRVASched* Registered = C.RetrieveSchedule("A", Day(0));
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  // This second object has the same name and day as the registered one but isn't the one
  // FindSchedule returns. Its destruction must undo only its own links, so matching by key alone
  // isn't enough: the registry entry, the component's hold and the appointment's other connection
  // all have to remain.
  auto Direct = std::make_unique<TKIRVASched>(Server.get(), "A", Day(0));
  Direct->CheckConnections();
  ASSERT_TRUE(Direct->HasAppt(A));
  EXPECT_TRUE(A->IsConnectedTo(Direct.get()));  // mutual, so neither outlives the other
  Direct->Notify(&C, sncRequestSchedule);
  Direct.reset();
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), Registered);
  EXPECT_EQ(Registered->ConComponentCount(), 1);
  EXPECT_EQ(C.FindSchedule("A", Day(0)), Registered);
  EXPECT_EQ(A->ConnectionCount(), 1);
}

TEST_F(ProtocolReentranceTest, NameRemovedWhileConnectingDoesNotSkipTheNextName) {
  TRecControl Control;
  Control.SetServer(Server.get());
  Control.RetrieveSchedule("B", Day(0));
  TKIRVASched* C0 = Control.RetrieveSchedule("C", Day(0));
  TKIRVASched* C1 = Control.RetrieveSchedule("C", Day(1));
  TKIRVAAppt* A = Server->dbNewAppt("");
  // No schedule is held for Day(10), so adding the names connects nothing yet and leaves all the
  // connecting to the later move.
  A->SetStartEnd(Day(10), T(9, 0), Day(10), T(10, 0));
  A->AddSchedule("B");
  A->AddSchedule("C");
  // Connecting to B refreshes the control, which removes B while the names are being walked. C
  // then slips from index 1 to 0, and a loop that simply stepped on to index 1 would miss it. The
  // test on the index keeps a later refresh from removing B twice.
  Control.OnRefresh = [&] {
    if (A->IndexOfSchedule("B") >= 0) A->RemoveSchedule("B");
  };
  A->SetStartEnd(Day(0), T(9, 0), Day(1), T(10, 0));
  EXPECT_EQ(A->ScheduleCount(), 1);
  EXPECT_TRUE(A->IsConnectedTo(C0));
  EXPECT_TRUE(A->IsConnectedTo(C1));
  EXPECT_EQ(A->ConnectionCount(), 2);
}

TEST_F(ProtocolReentranceTest, DestroyHandlerRequestingTheSameKeyGetsANewSchedule) {
  TRecComponent Holder, Other;
  Holder.SetServer(Server.get());
  Other.SetServer(Server.get());
  TKIRVASched* Old = Holder.RetrieveSchedule("A", Day(0));
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  TKIRVASched* New = nullptr;
  // The request arrives while Old is being destroyed and must not be answered with Old. The rest
  // of that destruction must then leave New in the registry, and the appointment connected to New
  // alone.
  Server->OnDestroySchedule = [&](TObject*, TKIRVASched* S) {
    if (S == Old) New = Other.RetrieveSchedule("A", Day(0));
  };
  delete Old;
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), New);
  EXPECT_EQ(Server->ScheduleCount(), 1);
  EXPECT_EQ(Other.FindSchedule("A", Day(0)), New);
  EXPECT_EQ(New->ConComponentCount(), 1);
  EXPECT_EQ(Holder.ScheduleCount(), 0);
  EXPECT_TRUE(New->HasAppt(A));
  EXPECT_EQ(A->ConnectionCount(), 1);
}

TEST_F(ProtocolReentranceTest, RefreshHookFreesTheScheduleItIsRefreshedFor) {
  Server->Cache()->SetCacheType(ctNone);  // keep the appointment it leaves unconnected
  TRecControl Ctl1, Ctl2;
  Ctl1.SetServer(Server.get());
  Ctl2.SetServer(Server.get());
  TKIRVASched* S = Ctl1.RetrieveSchedule("A", Day(0));
  Ctl2.RetrieveSchedule("A", Day(0));
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  // Both controls hold S, so the refresh of the first one frees the schedule while the second
  // still has to be dealt with. Looking S up in the registry first makes sure that it is deleted
  // only once.
  Ctl1.OnRefresh = [&] {
    if (Server->FindSchedule("A", Day(0)) == S) delete S;
  };
  A->SetDescription("x");
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), nullptr);
  EXPECT_EQ(Ctl2.ScheduleCount(), 0);
  EXPECT_EQ(A->ConnectionCount(), 0);
}

}  // namespace
}  // namespace kirva::test
