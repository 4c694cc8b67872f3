#include "apps/Scheduler/Reminders.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Framework/Forms.h"
#include "apps/Calendar/ICalendar.h"
#include "apps/Store/OpenStore.h"
#include "apps/Store/StoreSeries.h"

namespace kirva {

namespace {

namespace fs = std::filesystem;

// Starts at least this far ahead are read at each look, and as far as the largest advance
// of an appointment's alarm the store holds: the further alarms an event came with (kept in
// its extra lines, which no query reaches) are found within this week.
constexpr TMoment LeastLookAhead = 8 * MsPerDay;

std::string Escaped(const std::string& S) {
  std::string Out;
  for (char C : S) {
    if (C == '\\') Out += "\\\\";
    else if (C == '\n') Out += "\\n";
    else if (C == '\r') Out += "\\r";
    else Out += C;
  }
  return Out;
}

std::string Unescaped(const std::string& S) {
  std::string Out;
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\\' && I + 1 < S.size()) {
      const char N = S[++I];
      Out += N == 'n' ? '\n' : N == 'r' ? '\r' : N;
    } else {
      Out += S[I];
    }
  }
  return Out;
}

// The time a key names its alarm due at (INT64_MIN when it names none).
TMoment DueOfKey(const std::string& Key) {
  const auto At = Key.rfind('@');
  TMoment M = 0;
  bool Utc = false, IsDate = false;
  if (At == std::string::npos || !ParseIcalMoment(Key.substr(At + 1), M, Utc, IsDate)) return INT64_MIN;
  return M;
}

}  // namespace

TReminders::TReminders(TSchedulerStore& Store, const TTimeZone& Display, std::string StateFile)
    : FStore(Store), FDisplay(Display), FStateFile(std::move(StateFile)) {
  FLimits.MaxOccurrences = 500;
  Load();
}

TReminders::~TReminders() = default;

std::string TReminders::DefaultStateFile(const std::string& StoreLocation) {
  fs::path Base;
  if (const char* State = std::getenv("XDG_STATE_HOME"); State && fs::path(State).is_absolute())
    Base = State;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Base = fs::path(Home) / ".local" / "state";
  else
    return {};
  std::uint64_t H = 1469598103934665603ull;
  for (char C : StoreLocation) H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
  char Name[48];
  std::snprintf(Name, sizeof Name, "reminders-%016llx.txt", static_cast<unsigned long long>(H));
  return (Base / "kirva-scheduler" / Name).string();
}

std::string TReminders::StateFileFor(const TSchedulerStore& Store) {
  if (IsPostgresAddress(Store.Location())) return DefaultStateFile(Store.Location());
  return Store.Location() + ".reminders";
}

TMoment TReminders::NowUtc() const { return FDisplay.ToUtc(MomentOfDateTime(Now())); }

void TReminders::Start() {
  if (!FTimer) {
    FTimer = std::make_unique<TTimer>();
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([this](TObject*) { Check(); });
  }
  Check();
}

std::vector<TReminder> TReminders::DueBetween(TMoment From, TMoment To, TMoment& Next) {
  std::map<std::string, TReminder> Found;  // by key: a shared appointment once
  auto Add = [&](const TStoredAppt& Row, TMoment Start, TMoment Due, const std::string& KeyOf) {
    TReminder R;
    R.ApptID = Row.ID;
    R.Key = KeyOf + "@" + IcalDateTime(Due, true);
    R.Description = Row.Description;
    R.Resources = Row.Schedules;
    R.Start = Start;
    R.LocalStart = FDisplay.ToLocal(Start);
    R.Due = Due;
    R.Advance = static_cast<int>((Start - Due) / MsPerMinute);
    if (Due > To) {
      Next = std::min(Next, Due);
      return;
    }
    if (Due <= From || FDismissed.count(R.Key) || FSnoozed.count(R.Key)) return;
    Found.emplace(R.Key, std::move(R));
  };
  auto Consider = [&](const TStoredAppt& Row) {
    // A floating or whole-day appointment starts at its wall time in the zone shown.
    const bool Zoned = ZoneOf(Row) != nullptr;
    const TMoment Start = Zoned ? StoredStart(Row) : FDisplay.ToUtc(StoredStart(Row));
    const TMoment End = Zoned ? StoredEnd(Row) : FDisplay.ToUtc(StoredEnd(Row));
    if (Row.AlarmEnabled) Add(Row, Start, Start - static_cast<TMoment>(std::max(0, Row.AlarmAdvance)) * MsPerMinute, Row.ID);
    // The other alarms the event came with, each at its own time.
    for (const TCalAlarm& A : AlarmsOf(Row.Extra)) switch (A.Related) {
        case TCalAlarm::arStart: Add(Row, Start, Start + A.Offset, Row.ID); break;
        case TCalAlarm::arEnd: Add(Row, Start, End + A.Offset, Row.ID); break;
        // One instant for the whole series, not one per occurrence.
        case TCalAlarm::arAbsolute: Add(Row, Start, A.At, Row.IsOverride() ? Row.SeriesID : Row.ID); break;
      }
  };
  TMoment LookAhead = LeastLookAhead;
  LookAhead = std::max(LookAhead, static_cast<TMoment>(FStore.MaxAlarmAdvance()) * MsPerMinute + MsPerDay);
  const std::int64_t FirstDay = DayOf(From) - 1, LastDay = DayOf(To + LookAhead) + 1;
  std::set<std::string> Seen;
  for (const std::string& Name : Resources ? Resources() : std::vector<std::string>{}) {
    std::vector<TStoreProblem> Problems;
    for (const TStoredAppt& Row : FStore.LoadSpan(Name, FirstDay, LastDay, Problems)) {
      if (!Seen.insert(TextKey(Row.ID)).second) continue;
      if (!Row.IsSeries()) {
        Consider(Row);
        continue;
      }
      const TSeries S = SeriesOf(Row);
      if (!SeriesProblem(S).empty()) continue;
      // Occurrences whose alarms may come due in the window: those starting up to the
      // look-ahead after it.
      const TMoment WindowFrom = S.Zone ? From : FDisplay.ToLocal(From);
      const TMoment WindowTo = (S.Zone ? To : FDisplay.ToLocal(To)) + LookAhead;
      for (const TStoredAppt& O : OccurrencesOf(Row, FStore.LoadOverrides(Row.ID), WindowFrom, WindowTo, FLimits))
        Consider(O);
    }
  }
  std::vector<TReminder> Due;
  for (auto& [Key, R] : Found) Due.push_back(std::move(R));
  std::sort(Due.begin(), Due.end(), [](const TReminder& A, const TReminder& B) { return A.Due < B.Due; });
  return Due;
}

void TReminders::StoreChanged() {
  if (FCheckPosted || !FTimer) return;
  FCheckPosted = true;
  // Once for a whole gesture's writes, after them.
  Application().Post([this, Life = std::weak_ptr<bool>(FLife)] {
    if (Life.expired()) return;
    FCheckPosted = false;
    Check();
  });
}

void TReminders::Check() {
  const TMoment Now = NowUtc();
  // A new desk (or the clock set back) begins now: what is due this very moment included.
  if (FLast == INT64_MIN || FLast > Now) FLast = Now - 1;
  const TMoment From = std::max(FLast, Now - MissedFor);
  TMoment Next = INT64_MAX;
  std::vector<TReminder> Due;
  try {
    Due = DueBetween(From, Now, Next);
  } catch (const EStoreError&) {
    // The store is away: the next look takes this one's place, nothing is lost.
    Plan(Now, INT64_MAX);
    return;
  }
  for (const TReminder& R : Due) Fire(R);
  for (auto It = FSnoozed.begin(); It != FSnoozed.end();) {
    if (It->second.Due <= Now) {
      const TReminder R = It->second;
      It = FSnoozed.erase(It);
      Fire(R);
    } else {
      Next = std::min(Next, It->second.Due);
      ++It;
    }
  }
  FLast = Now;
  Save();
  Plan(Now, Next);
}

void TReminders::Fire(const TReminder& R) {
  std::erase_if(FActive, [&](const TReminder& A) { return A.Key == R.Key; });
  FActive.push_back(R);
  if (OnFire) OnFire(R);
  if (OnChanged) OnChanged();
}

void TReminders::Plan(TMoment Now, TMoment Next) {
  FNextLook = Next == INT64_MAX ? Now + LookEveryMs : std::min<TMoment>(Next, Now + LookEveryMs);
  if (!FTimer) return;
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<unsigned>(std::clamp<TMoment>(FNextLook - Now, 1, LookEveryMs)));
  FTimer->SetEnabled(true);
}

bool TReminders::Snooze(const std::string& KeyOf, int Minutes) {
  const std::string Key = KeyOf;  // KeyOf may be an active reminder's own, erased below
  const auto It = std::find_if(FActive.begin(), FActive.end(), [&](const TReminder& R) { return R.Key == Key; });
  if (It == FActive.end()) return false;
  TReminder R = *It;
  FActive.erase(It);
  const TMoment Now = NowUtc();
  R.Due = Now + static_cast<TMoment>(std::max(1, Minutes)) * MsPerMinute;
  FSnoozed[Key] = R;
  Save();
  Plan(Now, std::min(FNextLook, R.Due));
  if (OnChanged) OnChanged();
  return true;
}

bool TReminders::Dismiss(const std::string& KeyOf) {
  const std::string Key = KeyOf;  // KeyOf may be an active reminder's own, erased below
  const bool Was = std::erase_if(FActive, [&](const TReminder& R) { return R.Key == Key; }) > 0 ||
                   FSnoozed.erase(Key) > 0;
  FDismissed.insert(Key);
  Save();
  if (Was && OnChanged) OnChanged();
  return Was;
}

// ---- the desk's own state -------------------------------------------------------------------

void TReminders::Load() {
  if (FStateFile.empty()) return;
  std::ifstream In(FStateFile);
  std::string Line;
  while (std::getline(In, Line)) {
    const auto Space = Line.find(' ');
    if (Space == std::string::npos) continue;
    const std::string Kind = Line.substr(0, Space), Rest = Line.substr(Space + 1);
    TMoment M = 0;
    bool Utc = false, IsDate = false;
    if (Kind == "last" && ParseIcalMoment(Rest, M, Utc, IsDate) && Utc) {
      FLast = M;
    } else if (Kind == "dismissed") {
      FDismissed.insert(Unescaped(Rest));
    } else if (Kind == "snoozed") {
      // "snoozed <until> <key>\t<description>"
      const auto Second = Rest.find(' ');
      if (Second == std::string::npos || !ParseIcalMoment(Rest.substr(0, Second), M, Utc, IsDate)) continue;
      const std::string Tail = Rest.substr(Second + 1);
      const auto Tab = Tail.find('\t');
      TReminder R;
      R.Key = Unescaped(Tail.substr(0, Tab));
      R.ApptID = R.Key.substr(0, R.Key.rfind('@'));
      R.Description = Tab == std::string::npos ? std::string() : Unescaped(Tail.substr(Tab + 1));
      R.Due = M;
      FSnoozed[R.Key] = R;
    }
  }
}

void TReminders::Save() const {
  if (FStateFile.empty()) return;
  std::error_code Ec;
  fs::create_directories(fs::path(FStateFile).parent_path(), Ec);
  const std::string Temp = FStateFile + ".part";
  {
    std::ofstream Out(Temp, std::ios::trunc);
    if (FLast != INT64_MIN) Out << "last " << IcalDateTime(FLast, true) << "\n";
    // What was dismissed is kept as long as its alarm could still come up as missed.
    for (const std::string& Key : FDismissed)
      if (DueOfKey(Key) == INT64_MIN || FLast == INT64_MIN || DueOfKey(Key) > FLast - MissedFor - MsPerDay)
        Out << "dismissed " << Escaped(Key) << "\n";
    for (const auto& [Key, R] : FSnoozed)
      Out << "snoozed " << IcalDateTime(R.Due, true) << " " << Escaped(Key) << "\t" << Escaped(R.Description) << "\n";
    if (!Out) return;  // the state is a convenience: a failed write leaves the old one
  }
  fs::rename(Temp, FStateFile, Ec);
}

}  // namespace kirva
