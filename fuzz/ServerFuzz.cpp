// The schedule server driven by two clients (a control and a component) and by the
// application, against a model of what it must hold after every step:
//  - every appointment under its ID (IDs compare without regard to case, a taken ID is
//    refused), with the times and names it was given; times it refuses (not finite, ending
//    before they start) raise the documented message and change nothing;
//  - every schedule under its (name, day), names folded as the suite folds them ("Raum Ä" and
//    "RAUM ä" are one); held by exactly the clients that requested it and did not release it,
//    idle exactly when it was held once and is held no more;
//  - every schedule lists exactly the appointments that name it and cover its day, and every
//    appointment is connected to exactly those schedules;
//  - a full flush frees exactly the idle, non-persistent schedules and then the unconnected,
//    non-persistent appointments; the automatic flushes free nothing else;
//  - the conflict and free/used queries answer what the appointments' parts on the
//    schedule's day give (a day covered whole is busy all day).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "KRVAServer/KRVAServer.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

constexpr std::int64_t kDayMs = 86400000;
const TDateTime kMonday = EncodeDate(2000, 1, 3);
const std::int64_t kFirstDay = static_cast<std::int64_t>(kMonday);

// Names as callers spell them, with the class each folds into.
struct TName {
  const char* Text;
  int Class;
};
const TName kNames[] = {{"Room", 0}, {"ROOM", 0}, {"room", 0}, {"Raum Ä", 1},
                        {"RAUM ä", 1}, {"B", 2},  {"b", 2}};
constexpr int kNameCount = sizeof(kNames) / sizeof(kNames[0]);
// IDs likewise: "a1" and "A1" are one ID.
const char* const kIDs[] = {"a1", "A1", "a2", "b7", "B7", "x"};

struct TModelAppt {
  TKIRVAAppt* Object = nullptr;
  std::string ID;
  std::int64_t StartDay = 0, StartMs = 0, EndDay = 0, EndMs = 0;
  std::vector<std::string> Names;  // as given, first spelling kept
  bool Persistent = false;
};

struct TModelSched {
  TKIRVASched* Object = nullptr;
  int Class = 0;
  std::int64_t Day = 0;
  bool Held[2] = {false, false};  // by the control, by the component
  bool EverHeld = false;
  std::uint32_t IdleSince = 0;
  bool Persistent = false;
  bool HeldNow() const { return Held[0] || Held[1]; }
  bool Idle() const { return EverHeld && !HeldNow(); }
};

int ClassOf(const std::string& Name) {
  for (const TName& N : kNames)
    if (Name == N.Text) return N.Class;
  return -1;
}

std::int64_t MsOf(TDateTime Time) { return std::llround((Time - std::floor(Time)) * kDayMs); }

class TServerFuzz {
public:
  explicit TServerFuzz(TFuzzInput& In) : FIn(In) {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(kMonday + 8.0 / 24);
    HeadlessClock().SetTickCount(1000);
    FServer = std::make_unique<TKIRVAServer>();
    FServer->Cache()->SetCacheType(ctNone);
    FServer->Cache()->SetTimedDelay(500);
    FControl = std::make_unique<TKIRVAControl>();
    FComponent = std::make_unique<TKIRVAComponent>();
    FControl->SetServer(FServer.get());
    FComponent->SetServer(FServer.get());
    FServer->OnDestroySchedule = [this](TObject*, TKIRVASched* S) { ScheduleGoes(S); };
    FServer->OnDestroyAppt = [this](TObject*, TKIRVAAppt* A) { ApptGoes(A); };
    // The application's store: some schedules come with an appointment of their own day.
    FServer->OnNeedAppts = [this](TObject*, TKIRVASched* S) {
      if (FIn.Byte() % 3 != 0) return;
      const std::string ID = "n" + std::to_string(FLoaded++);
      TKIRVAAppt* A = FServer->dbNewAppt(ID);
      TModelAppt& M = Added(A, ID);
      const std::int64_t Day = static_cast<std::int64_t>(S->SchedDate());
      A->SetStartEnd(S->SchedDate(), 9.0 / 24, S->SchedDate(), 10.0 / 24);
      M.StartDay = M.EndDay = Day;
      M.StartMs = 9 * 3600000;
      M.EndMs = 10 * 3600000;
      A->AddSchedule(S->SchedName());
      M.Names.push_back(S->SchedName());
    };
  }

  ~TServerFuzz() {
    FServer->OnDestroySchedule = nullptr;
    FServer->OnDestroyAppt = nullptr;
    FServer->OnNeedAppts = nullptr;
    FControl.reset();
    FComponent.reset();
    FServer.reset();
    HeadlessClock().Reset();
  }

  void Step() {
    switch (FIn.Byte() % 16) {
      case 0: case 1: NewAppt(); break;
      case 2: case 3: SetTimes(); break;
      case 4: Names(); break;
      case 5: case 6: Request(); break;
      case 7: Release(); break;
      case 8: DeleteOrFree(); break;
      case 9: FullFlush(); break;
      case 10: Persistence(); break;
      case 11: Reconnect(); break;
      case 12: Automatic(); break;
      case 13: ServerSchedule(); break;
      default: Queries(); break;
    }
    Check();
  }

private:
  // ---- picking ---------------------------------------------------------------------------
  TModelAppt* SomeAppt() { return FAppts.empty() ? nullptr : &FAppts[FIn.Byte() % FAppts.size()]; }
  TModelSched* SomeSched() {
    return FScheds.empty() ? nullptr : &FScheds[FIn.Byte() % FScheds.size()];
  }
  TModelAppt* Find(const TKIRVAAppt* A) {
    for (TModelAppt& M : FAppts)
      if (M.Object == A) return &M;
    return nullptr;
  }
  TModelSched* Find(const TKIRVASched* S) {
    for (TModelSched& M : FScheds)
      if (M.Object == S) return &M;
    return nullptr;
  }
  const TName& SomeName() { return kNames[FIn.Byte() % kNameCount]; }
  std::int64_t SomeDay() { return kFirstDay + FIn.Byte() % 6; }
  // Mostly whole minutes, sometimes the edges of the day and of a second.
  std::int64_t SomeMs() {
    switch (FIn.Byte() % 8) {
      case 0: return 0;
      case 1: return kDayMs - 1000;
      case 2: return (FIn.Take<std::uint32_t>() % kDayMs);
      case 3: return 500;
      default: return static_cast<std::int64_t>(FIn.Take<std::uint16_t>() % 1440) * 60000;
    }
  }
  static TDateTime Time(std::int64_t Ms) { return static_cast<double>(Ms) / kDayMs; }

  TModelAppt& Added(TKIRVAAppt* A, const std::string& ID) {
    FUZZ_CHECK(!Find(A));
    TModelAppt& M = FAppts.emplace_back();
    M.Object = A;
    M.ID = ID.empty() ? A->ID() : ID;
    const TDateTime Now = Application().Now();
    M.StartDay = M.EndDay = static_cast<std::int64_t>(std::floor(Now));
    M.StartMs = MsOf(Now);
    M.EndMs = M.StartMs + 60000;
    return M;
  }

  bool IDTaken(const std::string& ID) const {
    for (const TModelAppt& M : FAppts)
      if (CompareText(M.ID, ID) == 0) return true;
    return false;
  }

  // ---- the steps ---------------------------------------------------------------------------
  void NewAppt() {
    if (FAppts.size() >= 24) return;
    const std::string ID = FIn.Bool() ? std::string(kIDs[FIn.Byte() % 6]) : std::string();
    const bool Taken = !ID.empty() && IDTaken(ID);
    try {
      TKIRVAAppt* A = FServer->dbNewAppt(ID);
      FUZZ_CHECK(!Taken);
      Added(A, ID);
      FUZZ_CHECK(ID.empty() || A->ID() == ID);
    } catch (const EKIRVAServerError& E) {
      FUZZ_CHECK(Taken);
      FUZZ_CHECK(E.Message() ==
                 "Could not create new appointment. Appointment with given ID already exists");
    }
  }

  void SetTimes() {
    TModelAppt* M = SomeAppt();
    if (!M) return;
    std::int64_t SD = SomeDay(), ED = FIn.Bool() ? SD + FIn.Byte() % 4 : SomeDay();
    std::int64_t SMs = SomeMs(), EMs = SomeMs();
    TDateTime StartDate = static_cast<double>(SD) + (FIn.Bool() ? 0.25 : 0.0);
    TDateTime EndDate = static_cast<double>(ED);
    TDateTime StartTime = Time(SMs), EndTime = Time(EMs);
    bool Finite = true;
    switch (FIn.Byte() % 16) {
      case 0: StartTime = std::numeric_limits<double>::quiet_NaN(); Finite = false; break;
      case 1: EndDate = std::numeric_limits<double>::infinity(); Finite = false; break;
      default: break;
    }
    // The rules: finite values; an end at midnight is the last second of its date; the end
    // not before the start's date, and on one date after the start.
    const char* Refusal = nullptr;
    if (!Finite) {
      Refusal = "Invalid start and end times";
    } else {
      if (EMs < 1000) EMs = kDayMs - 1000;
      if (ED < SD) Refusal = "Invalid start and end dates";
      else if (ED == SD && SMs >= EMs) Refusal = "Invalid start and end times";
    }
    TKIRVAAppt* A = M->Object;
    try {
      A->SetStartEnd(StartDate, StartTime, EndDate, EndTime);
      FUZZ_CHECK(!Refusal);
      M = Find(A);  // the model may have moved meanwhile
      FUZZ_CHECK(M);
      M->StartDay = SD;
      M->StartMs = SMs;
      M->EndDay = ED;
      M->EndMs = EMs;
    } catch (const EKIRVAServerError& E) {
      FUZZ_CHECK(Refusal && E.Message() == Refusal);
    }
  }

  void Names() {
    TModelAppt* M = SomeAppt();
    if (!M) return;
    const TName& N = SomeName();
    auto Same = [&](const std::string& S) { return ClassOf(S) == N.Class; };
    TKIRVAAppt* A = M->Object;
    const int What = FIn.Byte() % 4;
    if (What == 0) A->ClearSchedules();
    else if (What == 1) A->RemoveSchedule(N.Text);
    else A->AddSchedule(N.Text);
    M = Find(A);
    FUZZ_CHECK(M);
    if (What == 0) M->Names.clear();
    else if (What == 1) M->Names.erase(std::remove_if(M->Names.begin(), M->Names.end(), Same), M->Names.end());
    else if (std::none_of(M->Names.begin(), M->Names.end(), Same)) M->Names.push_back(N.Text);
  }

  TModelSched& SchedFor(TKIRVASched* S, int Class, std::int64_t Day) {
    TModelSched& M = FScheds.emplace_back();
    M.Object = S;
    M.Class = Class;
    M.Day = Day;
    return M;
  }
  TModelSched* ModelOf(int Class, std::int64_t Day) {
    for (TModelSched& M : FScheds)
      if (M.Class == Class && M.Day == Day) return &M;
    return nullptr;
  }

  void Request() {
    const int Who = FIn.Byte() % 2;
    const TName& N = SomeName();
    const std::int64_t Day = SomeDay();
    const TDateTime Date = static_cast<double>(Day) + (FIn.Bool() ? 0.75 : 0.0);
    const bool Connected = Who == 0 ? FControl->Server() : FComponent->Server();
    const TModelSched* Existing = ModelOf(N.Class, Day);
    const bool AlreadyHeld = Existing && Existing->Held[Who];
    TKIRVASched* Before = Existing ? Existing->Object : nullptr;
    TKIRVASched* S = nullptr;
    try {
      S = Who == 0 ? FControl->RetrieveSchedule(N.Text, Date)
                   : FComponent->RetrieveSchedule(N.Text, Date);
    } catch (const EKIRVAServerError& E) {
      FUZZ_CHECK(!Connected && !AlreadyHeld);
      FUZZ_CHECK(E.Message() == "Could not retrieve schedule.  Server not assigned");
      return;
    }
    FUZZ_CHECK(S);
    FUZZ_CHECK(Connected || AlreadyHeld);
    // An existing schedule is handed out again; only a new one can be made.
    FUZZ_CHECK(!Before || S == Before);
    FUZZ_CHECK(ClassOf(S->SchedName()) == N.Class);
    FUZZ_CHECK(static_cast<std::int64_t>(S->SchedDate()) == Day);
    TModelSched* Known = Find(S);
    TModelSched& M = Known ? *Known : SchedFor(S, N.Class, Day);
    M.Held[Who] = true;
    M.EverHeld = true;
  }

  void Release() {
    const TModelSched* Picked = SomeSched();
    if (!Picked) return;
    const int Who = FIn.Byte() % 2;
    // Any spelling of a name releases the schedule of its class.
    const TName& N = SomeName();
    const std::int64_t Day = Picked->Day;
    TModelSched* Target = ModelOf(N.Class, Day);
    const bool Holds = Target && Target->Held[Who];
    const bool Connected = Who == 0 ? FControl->Server() : FComponent->Server();
    try {
      if (Who == 0) FControl->ReleaseSchedule(N.Text, static_cast<double>(Day) + 0.5);
      else FComponent->ReleaseSchedule(N.Text, static_cast<double>(Day) + 0.5);
    } catch (const EKIRVAServerError& E) {
      FUZZ_CHECK(!Connected && Holds);
      FUZZ_CHECK(E.Message() == "Could not release schedule.  Server not assigned");
      return;
    }
    // Releasing never flushes by itself, so the target is still there.
    if (Holds) {
      Target = ModelOf(N.Class, Day);
      FUZZ_CHECK(Target);
      LetGo(*Target, Who);
    }
  }

  void LetGo(TModelSched& M, int Who) {
    M.Held[Who] = false;
    if (!M.HeldNow()) M.IdleSince = Application().GetTickCount();
  }

  void DeleteOrFree() {
    if (FIn.Bool()) {
      if (TModelAppt* M = SomeAppt()) {
        if (FIn.Bool()) {
          // Deleted through the application: it loses its names and waits for a flush.
          TKIRVAAppt* A = M->Object;
          FServer->dbDeleteAppt(A);
          if (TModelAppt* Still = Find(A)) Still->Names.clear();
        } else {
          TKIRVAAppt* A = M->Object;
          delete A;
          FUZZ_CHECK(!Find(A));
        }
      }
    } else if (TModelSched* M = SomeSched()) {
      // Freed by the application: its clients let go of it first.
      TKIRVASched* S = M->Object;
      FFreeing = S;
      delete S;
      FFreeing = nullptr;
      FUZZ_CHECK(!Find(S));
    }
  }

  void FullFlush() {
    std::set<TKIRVASched*> WillGo;
    for (const TModelSched& M : FScheds)
      if (M.Idle() && !M.Persistent) WillGo.insert(M.Object);
    FFreedScheds.clear();
    FFull = true;
    FServer->Flush(true);
    FFull = false;
    FUZZ_CHECK(FFreedScheds == WillGo);
    FFreedScheds.clear();
    // After the schedules: every appointment connected to nothing and not persistent.
    for (const TModelAppt& M : FAppts) FUZZ_CHECK(M.Persistent || Connections(M) > 0);
  }

  void Persistence() {
    if (FIn.Bool()) {
      if (TModelAppt* M = SomeAppt()) {
        M->Persistent = !M->Persistent;
        M->Object->SetPersistent(M->Persistent);
      }
    } else if (TModelSched* M = SomeSched()) {
      M->Persistent = !M->Persistent;
      M->Object->SetPersistent(M->Persistent);
    }
  }

  void Reconnect() {
    // A client that leaves its server lets go of everything it holds.
    const int Who = FIn.Byte() % 2;
    const bool Connected = Who == 0 ? FControl->Server() : FComponent->Server();
    if (Connected)
      for (TModelSched& M : FScheds)
        if (M.Held[Who]) LetGo(M, Who);
    if (Who == 0) FControl->SetServer(Connected ? nullptr : FServer.get());
    else FComponent->SetServer(Connected ? nullptr : FServer.get());
  }

  void Automatic() {
    switch (FIn.Byte() % 4) {
      case 0:
        FServer->Cache()->SetCacheType(static_cast<TKIRVAServerCacheType>(FIn.Byte() % 3));
        break;
      case 1:
        FServer->Cache()->SetBufferCount(FIn.Byte() % 4);
        break;
      case 2:
        HeadlessClock().Advance(100 + FIn.Byte() * 4);
        break;
      default:
        FServer->Flush(false);
        break;
    }
    FFreedScheds.clear();
  }

  void ServerSchedule() {
    // Made by the server for the application, with no client: never idle, so no automatic
    // or full flush frees it.
    const TName& N = SomeName();
    const std::int64_t Day = SomeDay();
    TKIRVASched* S = nullptr;
    bool Created = false;
    FServer->RetrieveSchedule(N.Text, static_cast<double>(Day), S, Created);
    FUZZ_CHECK(S && ClassOf(S->SchedName()) == N.Class);
    FUZZ_CHECK(Created == !ModelOf(N.Class, Day));
    if (!Find(S)) SchedFor(S, N.Class, Day);
  }

  // ---- what the server frees -----------------------------------------------------------------
  void ScheduleGoes(TKIRVASched* S) {
    TModelSched* Found = Find(S);
    FUZZ_CHECK(Found);
    const TModelSched& M = *Found;
    if (S != FFreeing) {
      // A flush frees only idle schedules; the full flush spares persistent ones, the timed
      // one those idle for less than its delay.
      FUZZ_CHECK(M.Idle());
      if (FFull) FUZZ_CHECK(!M.Persistent);
      if (!FFull && FServer->Cache()->CacheType() == ctTimed)
        FUZZ_CHECK(Application().GetTickCount() - M.IdleSince >=
                   static_cast<std::uint32_t>(FServer->Cache()->TimedDelay()));
      FFreedScheds.insert(S);
    }
    FScheds.erase(FScheds.begin() + (Found - FScheds.data()));
  }

  void ApptGoes(TKIRVAAppt* A) {
    TModelAppt* Found = Find(A);
    FUZZ_CHECK(Found);
    if (FServer->Flushing()) {
      // Only appointments connected to nothing and not persistent are flushed.
      FUZZ_CHECK(!Found->Persistent);
      FUZZ_CHECK(Connections(*Found) == 0);
    }
    FAppts.erase(FAppts.begin() + (Found - FAppts.data()));
  }

  // ---- the model's answers ---------------------------------------------------------------------
  static bool Belongs(const TModelAppt& A, const TModelSched& S) {
    if (S.Day < A.StartDay || S.Day > A.EndDay) return false;
    return std::any_of(A.Names.begin(), A.Names.end(),
                       [&](const std::string& N) { return ClassOf(N) == S.Class; });
  }
  int Connections(const TModelAppt& A) const {
    int N = 0;
    for (const TModelSched& S : FScheds) N += Belongs(A, S);
    return N;
  }

  struct TSpan {
    bool Any = false;
    std::int64_t S = 0, E = 0;
  };
  // The part of A on Day.
  static TSpan SpanOn(const TModelAppt& A, std::int64_t Day) {
    TSpan R;
    if (Day < A.StartDay || Day > A.EndDay) return R;
    R.S = A.StartDay < Day ? 0 : A.StartMs;
    R.E = A.EndDay > Day ? kDayMs : A.EndMs;
    R.Any = R.E > R.S;
    return R;
  }
  // The overlap rule: an end counts one second early.
  static bool Overlap(const TSpan& A, std::int64_t S, std::int64_t E) {
    return A.Any && A.E - 1000 >= S && E - 1000 >= A.S;
  }

  void Queries() {
    TModelSched* MS = SomeSched();
    if (!MS) return;
    TKIRVASched* S = MS->Object;
    // The schedule's own order, the model's membership.
    std::vector<const TModelAppt*> List;
    for (int I = 0; I < S->ApptCount(); ++I) {
      const TModelAppt* A = Find(S->GetAppt(I));
      FUZZ_CHECK(A);
      List.push_back(A);
    }
    const std::int64_t QS = SomeMs(), QE = FIn.Bool() ? SomeMs() : std::min(QS + 3600000, kDayMs - 1000);
    TDynApptArray Expected;
    for (const TModelAppt* A : List)
      if (Overlap(SpanOn(*A, MS->Day), QS, QE)) Expected.push_back(A->Object);
    FUZZ_CHECK(S->EnumConflicts(Time(QS), Time(QE)) == Expected);
    FUZZ_CHECK(S->TimeIsFree(Time(QS), Time(QE)) == Expected.empty());
    // Against one appointment, clipped to the day as well.
    if (TModelAppt* Q = SomeAppt()) {
      const TSpan Own = SpanOn(*Q, MS->Day);
      TDynApptArray With;
      for (const TModelAppt* A : List)
        if (A != Q && Own.Any && Overlap(SpanOn(*A, MS->Day), Own.S, Own.E)) With.push_back(A->Object);
      FUZZ_CHECK(S->EnumConflicts(Q->Object) == With);
      FUZZ_CHECK(S->ApptHasConflicts(Q->Object) == !With.empty());
    }
    // Free and used minutes: a minute is used when an appointment's part holds any of its
    // seconds before its (one second early) end.
    bool Used[1440] = {};
    for (const TModelAppt* A : List) {
      const TSpan P = SpanOn(*A, MS->Day);
      if (!P.Any || P.E - 1000 < 0) continue;
      for (std::int64_t M = P.S / 60000; M <= (P.E - 1000) / 60000 && M < 1440; ++M) Used[M] = true;
    }
    for (bool Free : {true, false}) {
      std::vector<std::pair<std::int64_t, std::int64_t>> Want;
      if (List.empty()) {
        if (Free) Want.push_back({0, kDayMs - 1000});
      } else {
        for (int M = 0; M < 1440;) {
          if (Used[M] == Free) {
            ++M;
            continue;
          }
          int End = M;
          while (End < 1440 && Used[End] != Free) ++End;
          Want.push_back({M * 60000LL, std::min(End, 1439) * 60000LL});
          M = End;
        }
      }
      const TDynTimeRangeArray Got = Free ? S->GetFreeTime() : S->GetUsedTime();
      FUZZ_CHECK(Got.size() == Want.size());
      for (std::size_t I = 0; I < Got.size(); ++I) {
        FUZZ_CHECK(MsOf(Got[I].StartTime) == Want[I].first);
        FUZZ_CHECK(std::llround(Got[I].EndTime * kDayMs) == Want[I].second);
      }
    }
  }

  // ---- agreement -----------------------------------------------------------------------------
  void Check() {
    FUZZ_CHECK(FServer->ApptCount() == static_cast<int>(FAppts.size()));
    FUZZ_CHECK(FServer->ScheduleCount() == static_cast<int>(FScheds.size()));
    for (const TModelAppt& M : FAppts) {
      TKIRVAAppt* P = M.Object;
      FUZZ_CHECK(FServer->FindAppt(M.ID) == P);
      FUZZ_CHECK(CompareText(P->ID(), M.ID) == 0);
      FUZZ_CHECK(static_cast<std::int64_t>(P->StartDate()) == M.StartDay);
      FUZZ_CHECK(static_cast<std::int64_t>(P->EndDate()) == M.EndDay);
      FUZZ_CHECK(MsOf(P->StartTime()) == M.StartMs);
      FUZZ_CHECK(MsOf(P->EndTime()) == M.EndMs % kDayMs);
      FUZZ_CHECK(P->ScheduleCount() == static_cast<int>(M.Names.size()));
      for (int I = 0; I < P->ScheduleCount(); ++I) FUZZ_CHECK(P->GetSchedule(I) == M.Names[I]);
      FUZZ_CHECK(P->ConnectionCount() == Connections(M));
      FUZZ_CHECK(P->Persistent() == M.Persistent);
    }
    int Held[2] = {0, 0};
    for (const TModelSched& M : FScheds) {
      TKIRVASched* P = M.Object;
      for (const TName& N : kNames)
        if (N.Class == M.Class) FUZZ_CHECK(FServer->FindSchedule(N.Text, static_cast<double>(M.Day) + 0.1) == P);
      FUZZ_CHECK(P->ConControlCount() == (M.Held[0] ? 1 : 0));
      FUZZ_CHECK(P->ConComponentCount() == (M.Held[1] ? 1 : 0));
      FUZZ_CHECK(P->Idle() == M.Idle());
      if (M.Idle()) FUZZ_CHECK(P->IdleSince() == M.IdleSince);
      for (int Who = 0; Who < 2; ++Who) {
        const TKIRVASched* Found = Who == 0 ? FControl->FindSchedule(P->SchedName(), P->SchedDate())
                                            : FComponent->FindSchedule(P->SchedName(), P->SchedDate());
        FUZZ_CHECK((Found == P) == M.Held[Who]);
        Held[Who] += M.Held[Who];
      }
      int Members = 0;
      for (const TModelAppt& A : FAppts) {
        const bool In = Belongs(A, M);
        Members += In;
        FUZZ_CHECK(P->HasAppt(A.Object) == In);
        FUZZ_CHECK(A.Object->IsConnectedTo(P) == In);
      }
      FUZZ_CHECK(P->ApptCount() == Members);
    }
    FUZZ_CHECK(FControl->ScheduleCount() == Held[0]);
    FUZZ_CHECK(FComponent->ScheduleCount() == Held[1]);
  }

  TFuzzInput& FIn;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TKIRVAControl> FControl;
  std::unique_ptr<TKIRVAComponent> FComponent;
  // In the order they came, so that an input replays the same run.
  std::vector<TModelAppt> FAppts;
  std::vector<TModelSched> FScheds;
  std::set<TKIRVASched*> FFreedScheds;
  TKIRVASched* FFreeing = nullptr;
  bool FFull = false;
  int FLoaded = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  TServerFuzz Fuzz(In);
  for (int Step = 0; Step < 200 && !In.Empty(); ++Step) Fuzz.Step();
  return 0;
}
