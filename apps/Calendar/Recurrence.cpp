#include "apps/Calendar/Recurrence.h"

#include <libical/ical.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>

namespace kirva {

namespace {

// The last moment libical's times reach.
const TMoment LastMoment = [] {
  TMoment M = 0;
  MomentFromCivil({9999, 12, 31, 23, 59, 59, 0}, M);
  return M;
}();

icaltimetype IcalLocal(TMoment M, bool IsDate) {
  const TCivil C = CivilOf(std::min(M, LastMoment));
  icaltimetype T = icaltime_null_time();
  T.year = C.Year;
  T.month = C.Month;
  T.day = C.Day;
  if (!IsDate) {
    T.hour = C.Hour;
    T.minute = C.Minute;
    T.second = C.Second;
  }
  T.is_date = IsDate ? 1 : 0;
  return T;
}

bool MomentOfIcal(const icaltimetype& T, TMoment& M) {
  TCivil C{T.year, T.month, T.day, 0, 0, 0, 0};
  if (!T.is_date) {
    C.Hour = T.hour;
    C.Minute = T.minute;
    C.Second = T.second;
  }
  return MomentFromCivil(C, M);
}

std::int64_t UnitMs(icalrecurrencetype_frequency F) {
  switch (F) {
    case ICAL_SECONDLY_RECURRENCE: return 1000;
    case ICAL_MINUTELY_RECURRENCE: return MsPerMinute;
    case ICAL_HOURLY_RECURRENCE: return MsPerHour;
    case ICAL_DAILY_RECURRENCE: return MsPerDay;
    case ICAL_WEEKLY_RECURRENCE: return 7 * MsPerDay;
    case ICAL_MONTHLY_RECURRENCE: return 31 * MsPerDay;
    default: return 366 * MsPerDay;
  }
}

TMoment SaturatingAdd(TMoment A, TMoment B) {
  if (B > 0 && A > INT64_MAX - B) return INT64_MAX;
  return A + B;
}

TMoment ToLocal(const TSeries& S, TMoment M) { return S.Zone ? S.Zone->ToLocal(M) : M; }
// The wall time the series repeats.
TMoment WallStartOf(const TSeries& S) { return S.WallStart != INT64_MIN ? S.WallStart : ToLocal(S, S.Start); }
TMoment ToStored(const TSeries& S, TMoment Local) { return S.Zone ? S.Zone->ToUtc(Local) : Local; }

bool ParseRule(const std::string& Text, icalrecurrencetype& R) {
  InitCalendarLibrary();
  if (Text.empty() || Text.size() > 4096) return false;
  R = icalrecurrencetype_from_string(Text.c_str());
  icalerrno = ICAL_NO_ERROR;
  return R.freq != ICAL_NO_RECURRENCE && R.interval > 0;
}

// One RDATE or EXDATE value as a moment of the series' kind.
bool DateValue(const TSeries& S, const std::string& Text, TMoment& Out) {
  TMoment M = 0;
  bool Utc = false, IsDate = false;
  if (!ParseIcalMoment(Text, M, Utc, IsDate)) return false;
  if (S.AllDay) {
    Out = DayOf(Utc && S.Zone ? S.Zone->ToLocal(M) : M) * MsPerDay;
  } else if (IsDate) {
    // A date for a timed series: that day at the series' time of day.
    const TMoment Local = ToLocal(S, S.Start);
    Out = ToStored(S, M + (Local - DayOf(Local) * MsPerDay));
  } else if (Utc) {
    Out = M;  // a floating series has no zone to move a UTC time into
  } else {
    Out = ToStored(S, M);
  }
  return true;
}

// One value of a list: a start, and the end of a period (INT64_MIN: none, the series' own
// length).
struct TDateValue {
  TMoment Start = 0;
  TMoment End = INT64_MIN;
};

// The values of a comma-separated list, at most Max of them; false when one cannot be read
// (a period that ends before it starts is one).
bool DateList(const TSeries& S, const std::string& Text, int Max, std::vector<TDateValue>& Out) {
  bool Ok = true;
  std::size_t From = 0;
  while (From < Text.size() && static_cast<int>(Out.size()) < Max) {
    std::size_t Comma = Text.find(',', From);
    if (Comma == std::string::npos) Comma = Text.size();
    const std::string Value = Text.substr(From, Comma - From);
    From = Comma + 1;
    TDateValue V;
    std::string StartText, EndText;
    if (SplitPeriod(Value, StartText, EndText)) {
      if (!DateValue(S, StartText, V.Start) || !DateValue(S, EndText, V.End) || V.End < V.Start) {
        Ok = false;
        continue;
      }
      // A whole-day series has whole-day occurrences: a period says nothing more there.
      if (S.AllDay) V.End = INT64_MIN;
    } else if (!DateValue(S, Value, V.Start)) {
      Ok = false;
      continue;
    }
    Out.push_back(V);
  }
  return Ok;
}

bool DateList(const TSeries& S, const std::string& Text, int Max, std::vector<TMoment>& Out) {
  std::vector<TDateValue> Values;
  const bool Ok = DateList(S, Text, Max, Values);
  for (const TDateValue& V : Values) Out.push_back(V.Start);
  return Ok;
}

// The rule's UNTIL as a wall time of the series (INT64_MAX: none).
TMoment UntilLocal(const TSeries& S, const icalrecurrencetype& R) {
  if (icaltime_is_null_time(R.until)) return INT64_MAX;
  TMoment M = 0;
  if (!MomentOfIcal(R.until, M)) return INT64_MAX;
  if (R.until.is_date || S.AllDay) return DayOf(M) * MsPerDay + MsPerDay - 1;  // the whole day
  if (icaltime_is_utc(R.until)) return S.Zone ? S.Zone->ToLocal(M) : M;
  return M;
}

std::string RuleText(icalrecurrencetype& R) {
  char* Text = icalrecurrencetype_as_string_r(&R);
  std::string Out = Text ? Text : "";
  icalmemory_free_buffer(Text);
  icalerrno = ICAL_NO_ERROR;
  return Out;
}

enum class TWalk { Done, Stopped, Truncated };

// Follows the rule from the series' start (or, for a rule without COUNT, from LocalFrom) up
// to LocalTo, giving each occurrence's wall time to Visit until it returns false.
TWalk WalkRule(const TSeries& S, icalrecurrencetype R, TMoment LocalFrom, TMoment LocalTo,
               const TRecurrenceLimits& Limits, const std::function<bool(TMoment Local)>& Visit) {
  const TMoment LocalStart = WallStartOf(S);
  const TMoment From = R.count == 0 ? std::max(LocalStart, LocalFrom) : LocalStart;
  const TMoment Until = UntilLocal(S, R);
  // Where the rule would take libical past this, libical may search on without finding any
  // occurrence (BYMONTHDAY=30 in February, every second): the search ends there.
  const TMoment Horizon =
      SaturatingAdd(From, UnitMs(R.freq) * static_cast<std::int64_t>(R.interval) * Limits.MaxSteps);
  const TMoment End = std::min({Until, LocalTo, Horizon, LastMoment});
  const bool CutShort = Horizon < std::min({Until, LocalTo, LastMoment});
  if (End < From) return CutShort ? TWalk::Truncated : TWalk::Done;
  R.until = IcalLocal(End, S.AllDay);
  icalrecur_iterator* It = icalrecur_iterator_new(R, IcalLocal(LocalStart, S.AllDay));
  icalerrno = ICAL_NO_ERROR;
  if (!It) return TWalk::Done;
  if (R.count == 0 && From > LocalStart) icalrecur_iterator_set_start(It, IcalLocal(From, S.AllDay));
  TWalk Result = CutShort ? TWalk::Truncated : TWalk::Done;
  for (std::int64_t Step = 0;; ++Step) {
    if (Step >= Limits.MaxSteps) {
      Result = TWalk::Truncated;
      break;
    }
    const icaltimetype T = icalrecur_iterator_next(It);
    if (icaltime_is_null_time(T)) {
      if (R.count > 0 && Step >= R.count) Result = TWalk::Done;  // all of them, within reach
      break;
    }
    TMoment Local = 0;
    if (!MomentOfIcal(T, Local)) continue;
    if (Local > LocalTo) break;
    if (!Visit(Local)) {
      Result = TWalk::Stopped;
      break;
    }
  }
  icalrecur_iterator_free(It);
  icalerrno = ICAL_NO_ERROR;
  return Result;
}

}  // namespace

bool SplitPeriod(const std::string& Value, std::string& Start, std::string& End) {
  const std::size_t Slash = Value.find('/');
  if (Slash == std::string::npos) return false;
  Start = Value.substr(0, Slash);
  End = Value.substr(Slash + 1);
  return true;
}

std::string SeriesProblem(const TSeries& S) {
  if (S.End < S.Start) return "it ends before it starts";
  icalrecurrencetype R;
  if (!S.RRule.empty()) {
    if (!ParseRule(S.RRule, R)) return "its RRULE \"" + S.RRule + "\" cannot be read";
    icalrecur_iterator* It = icalrecur_iterator_new(R, IcalLocal(WallStartOf(S), S.AllDay));
    icalerrno = ICAL_NO_ERROR;
    if (!It) return "its RRULE \"" + S.RRule + "\" cannot be followed";
    icalrecur_iterator_free(It);
  }
  std::vector<TDateValue> Periods;
  std::vector<TMoment> Dates;
  TRecurrenceLimits Limits;
  if (!DateList(S, S.RDates, Limits.MaxDates, Periods)) return "one of its RDATE values cannot be read";
  Dates.clear();
  if (!DateList(S, S.ExDates, Limits.MaxDates, Dates)) return "one of its EXDATE values cannot be read";
  return {};
}

std::string RecurrenceIDOf(const TSeries& S, TMoment Start) {
  if (S.AllDay) return IcalDate(DayOf(Start));
  return IcalDateTime(Start, S.Zone != nullptr);
}

bool RecurrenceStart(const TSeries& S, const std::string& RecurrenceID, TMoment& Start) {
  TMoment M = 0;
  bool Utc = false, IsDate = false;
  if (!ParseIcalMoment(RecurrenceID, M, Utc, IsDate)) return false;
  if (IsDate != S.AllDay || (!IsDate && Utc != (S.Zone != nullptr))) return false;
  Start = M;
  return true;
}

std::vector<TOccurrence> ExpandSeries(const TSeries& S, TMoment From, TMoment To,
                                      const TRecurrenceLimits& Limits, bool* Truncated) {
  if (Truncated) *Truncated = false;
  std::vector<TOccurrence> Out;
  if (To <= From || S.End < S.Start) return Out;
  const TMoment Duration = S.End - S.Start;
  std::vector<TMoment> Excluded;
  DateList(S, S.ExDates, Limits.MaxDates, Excluded);
  const std::set<TMoment> ExcludedSet(Excluded.begin(), Excluded.end());
  std::map<TMoment, TMoment> Starts;  // start, end
  bool Cut = false;
  // An RDATE period has its own end (Own), which stands for that occurrence.
  auto Consider = [&](TMoment Start, TMoment Own = INT64_MIN) {
    const TMoment End = Own != INT64_MIN ? Own : SaturatingAdd(Start, Duration);
    const bool Meets = End > Start ? Start < To && End > From : Start >= From && Start < To;
    if (!Meets || ExcludedSet.count(Start)) return true;
    if (Own != INT64_MIN || !Starts.count(Start)) Starts[Start] = End;
    if (static_cast<int>(Starts.size()) >= Limits.MaxOccurrences) {
      Cut = true;
      return false;
    }
    return true;
  };
  icalrecurrencetype R;
  if (!S.RRule.empty()) {
    if (ParseRule(S.RRule, R)) {
      // The window in wall times, widened by the most a change of offset moves a wall time
      // from its instant, and by the length of an occurrence that may reach into it.
      constexpr TMoment Shift = 3 * MsPerHour;
      const TMoment LocalFrom = ToLocal(S, From - Duration) - Shift;
      const TMoment LocalTo = SaturatingAdd(ToLocal(S, std::min(To, LastMoment)), Shift);
      const TWalk W = WalkRule(S, R, LocalFrom, LocalTo, Limits,
                               [&](TMoment Local) { return Consider(ToStored(S, Local)); });
      Cut = Cut || W == TWalk::Truncated;
    }
  } else {
    Consider(S.Start);  // RDATEs add to the start
  }
  std::vector<TDateValue> Added;
  DateList(S, S.RDates, Limits.MaxDates, Added);
  for (const TDateValue& V : Added)
    if (!Consider(V.Start, V.End)) break;
  for (const auto& [Start, End] : Starts) {
    if (static_cast<int>(Out.size()) >= Limits.MaxOccurrences) break;
    Out.push_back({Start, End, RecurrenceIDOf(S, Start)});
  }
  if (Truncated) *Truncated = Cut;
  return Out;
}

TMoment SeriesEnd(const TSeries& S, const TRecurrenceLimits& Limits) {
  const TMoment Duration = std::max<TMoment>(0, S.End - S.Start);
  TMoment Last = S.End;
  std::vector<TDateValue> Added;
  DateList(S, S.RDates, Limits.MaxDates, Added);
  for (const TDateValue& V : Added) Last = std::max(Last, V.End != INT64_MIN ? V.End : SaturatingAdd(V.Start, Duration));
  icalrecurrencetype R;
  if (S.RRule.empty() || !ParseRule(S.RRule, R)) return Last;
  if (const TMoment Until = UntilLocal(S, R); Until != INT64_MAX) {
    // The instant of a wall time lies within a day of it.
    return std::max(Last, SaturatingAdd(Until, Duration + MsPerDay));
  }
  if (R.count == 0) return INT64_MAX;
  TMoment LastLocal = WallStartOf(S);
  const TWalk W = WalkRule(S, R, LastLocal, LastMoment, Limits, [&](TMoment Local) {
    LastLocal = std::max(LastLocal, Local);
    return true;
  });
  if (W == TWalk::Truncated) return INT64_MAX;
  return std::max(Last, SaturatingAdd(ToStored(S, LastLocal), Duration));
}

bool SplitSeriesRule(const TSeries& S, TMoment At, std::string& Before, std::string& After,
                     const TRecurrenceLimits& Limits) {
  icalrecurrencetype R;
  if (!ParseRule(S.RRule, R)) return false;
  const TMoment LocalAt = ToLocal(S, At);
  int Count = 0;
  WalkRule(S, R, WallStartOf(S), LocalAt, Limits, [&](TMoment Local) {
    if (Local >= LocalAt) return false;
    ++Count;
    return true;
  });
  icalrecurrencetype B = R, A = R;
  if (R.count > 0) {
    B.count = Count;
    A.count = R.count - Count;
  } else if (S.AllDay) {
    B.until = IcalLocal((DayOf(At) - 1) * MsPerDay, true);
  } else {
    B.until = IcalLocal(At - 1000, false);
    if (S.Zone) B.until.zone = icaltimezone_get_utc_timezone();
  }
  Before = RuleText(B);
  After = (R.count > 0 && A.count <= 0) ? std::string() : RuleText(A);
  return true;
}

bool NormaliseRule(const TSeries& S, std::string& Rule) {
  icalrecurrencetype R;
  if (!ParseRule(Rule, R)) return false;
  icalrecur_iterator* It = icalrecur_iterator_new(R, IcalLocal(WallStartOf(S), S.AllDay));
  icalerrno = ICAL_NO_ERROR;
  if (!It) return false;
  icalrecur_iterator_free(It);
  if (!icaltime_is_null_time(R.until)) {
    TMoment M = 0;
    if (!MomentOfIcal(R.until, M)) return false;
    const bool Utc = icaltime_is_utc(R.until);
    TMoment Until = M;  // a wall time of the series, or (Utc) an instant
    if (R.until.is_date && !S.AllDay) Until = DayOf(M) * MsPerDay + MsPerDay - 1000;  // the whole day
    if (S.AllDay) {
      R.until = IcalLocal(DayOf(M) * MsPerDay, true);
    } else if (S.Zone) {
      R.until = IcalLocal(Utc && !R.until.is_date ? Until : S.Zone->ToUtc(Until), false);
      R.until.zone = icaltimezone_get_utc_timezone();
    } else {
      R.until = IcalLocal(Until, false);
    }
  }
  Rule = RuleText(R);
  return true;
}

bool MoveStartOutOfGap(TSeries& S, const TRecurrenceLimits& Limits) {
  if (!S.Zone || S.AllDay || S.WallStart == INT64_MIN) return false;
  auto Exists = [&](TMoment Local) { return S.Zone->ToLocal(S.Zone->ToUtc(Local)) == Local; };
  icalrecurrencetype R;
  if (Exists(S.WallStart) || !ParseRule(S.RRule, R)) return false;
  std::vector<TMoment> Gapped;
  TMoment Found = INT64_MIN;
  WalkRule(S, R, S.WallStart, LastMoment, Limits, [&](TMoment Local) {
    if (Exists(Local)) {
      Found = Local;
      return false;
    }
    Gapped.push_back(S.Zone->ToUtc(Local));
    return Gapped.size() < 64;
  });
  if (Found == INT64_MIN) return false;
  if (R.count > 0) {
    R.count -= static_cast<int>(Gapped.size());
    S.RRule = RuleText(R);
  }
  const TMoment Length = S.End - S.Start;
  for (TMoment M : Gapped) S.RDates += (S.RDates.empty() ? "" : ",") + IcalDateTime(M, true);
  S.Start = S.Zone->ToUtc(Found);
  S.End = S.Start + Length;
  S.WallStart = INT64_MIN;
  return true;
}

std::string ShiftRuleDays(const std::string& Rule, int Days) {
  icalrecurrencetype R;
  const int Shift = ((Days % 7) + 7) % 7;
  if (Shift == 0 || !ParseRule(Rule, R)) return Rule;
  for (int I = 0; I < ICAL_BY_DAY_SIZE && R.by_day[I] != ICAL_RECURRENCE_ARRAY_MAX; ++I) {
    const int Weekday = icalrecurrencetype_day_day_of_week(R.by_day[I]);  // 1 = Sunday
    const int Position = icalrecurrencetype_day_position(R.by_day[I]);
    const int Moved = (Weekday - 1 + Shift) % 7 + 1;
    // libical's encoding: the weekday plus eight times the position (negative: from the end).
    R.by_day[I] = static_cast<short>(Position >= 0 ? Moved + 8 * Position : -(Moved + 8 * -Position));
  }
  return RuleText(R);
}

}  // namespace kirva
