#include "apps/Calendar/ICalendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace kirva {

// ---- content lines --------------------------------------------------------------------------

std::string TIcalProperty::Param(const std::string& Name) const {
  for (const auto& [N, V] : Params)
    if (N == Name) return V;
  return {};
}

const TIcalProperty* TIcalComponent::Find(const std::string& Name) const {
  for (const TIcalProperty& P : Properties)
    if (P.Name == Name) return &P;
  return nullptr;
}

std::string TIcalComponent::Text() const {
  std::string Out = "BEGIN:" + Name;
  for (const TIcalProperty& P : Properties) Out += "\r\n" + P.Text;
  for (const TIcalComponent& C : Components) Out += "\r\n" + C.Text();
  return Out + "\r\nEND:" + Name;
}

namespace {

bool IsNameChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-';
}

std::string Upper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return S;
}

// Where the line is not UTF-8 text, or holds a control character; empty when it is fine.
std::string TextFault(const std::string& S) {
  for (std::size_t I = 0; I < S.size();) {
    const auto C = static_cast<unsigned char>(S[I]);
    if (C < 0x80) {
      if ((C < 0x20 && C != '\t') || C == 0x7F) return "it holds a control character";
      ++I;
      continue;
    }
    int N = 0;
    std::uint32_t Code = 0;
    if ((C & 0xE0) == 0xC0) N = 1, Code = C & 0x1F;
    else if ((C & 0xF0) == 0xE0) N = 2, Code = C & 0x0F;
    else if ((C & 0xF8) == 0xF0) N = 3, Code = C & 0x07;
    else return "it is not UTF-8 text";
    if (I + N >= S.size()) return "it is not UTF-8 text";
    for (int K = 1; K <= N; ++K) {
      const auto D = static_cast<unsigned char>(S[I + K]);
      if ((D & 0xC0) != 0x80) return "it is not UTF-8 text";
      Code = (Code << 6) | (D & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    if ((N == 1 && Code < 0x80) || (N == 2 && Code < 0x800) || (N == 3 && Code < 0x10000) ||
        (Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF)
      return "it is not UTF-8 text";
    I += N + 1;
  }
  return {};
}

TIcalProperty ParseContentLine(const std::string& Line, int LineNo) {
  TIcalProperty P;
  P.Line = LineNo;
  P.Text = Line;
  if (const std::string Fault = TextFault(Line); !Fault.empty()) throw EIcalError(LineNo, "the line cannot be read: " + Fault);
  std::size_t I = 0;
  while (I < Line.size() && IsNameChar(Line[I])) ++I;
  if (I == 0) throw EIcalError(LineNo, "expected a property name, found \"" + Line.substr(0, 40) + "\"");
  P.Name = Upper(Line.substr(0, I));
  while (I < Line.size() && Line[I] == ';') {
    const std::size_t NameStart = ++I;
    while (I < Line.size() && IsNameChar(Line[I])) ++I;
    if (I == NameStart || I >= Line.size() || Line[I] != '=')
      throw EIcalError(LineNo, "a parameter of " + P.Name + " has no name or no \"=\"");
    const std::string Name = Upper(Line.substr(NameStart, I - NameStart));
    std::string Value;
    do {
      ++I;  // past '=' or ','
      if (!Value.empty() || (I > 0 && Line[I - 1] == ',')) Value += ',';
      if (I < Line.size() && Line[I] == '"') {
        const std::size_t Close = Line.find('"', I + 1);
        if (Close == std::string::npos)
          throw EIcalError(LineNo, "the parameter " + Name + " of " + P.Name + " has no closing quote");
        Value += Line.substr(I + 1, Close - I - 1);
        I = Close + 1;
      } else {
        const std::size_t Begin = I;
        while (I < Line.size() && Line[I] != ';' && Line[I] != ':' && Line[I] != ',') {
          if (Line[I] == '"')
            throw EIcalError(LineNo, "the parameter " + Name + " of " + P.Name + " holds a stray quote");
          ++I;
        }
        Value += Line.substr(Begin, I - Begin);
      }
    } while (I < Line.size() && Line[I] == ',');
    P.Params.emplace_back(Name, Value);
  }
  if (I >= Line.size() || Line[I] != ':') throw EIcalError(LineNo, "the property " + P.Name + " has no \":\" before its value");
  P.Value = Line.substr(I + 1);
  return P;
}

}  // namespace

std::vector<TIcalComponent> ParseIcal(const std::string& Text, const TIcalLimits& L) {
  if (Text.size() > L.MaxBytes)
    throw EIcalError(1, "the file is larger than " + std::to_string(L.MaxBytes >> 20) + " MB");
  std::vector<TIcalComponent> Top;
  std::vector<TIcalComponent> Stack;
  std::size_t Components = 0;
  auto Take = [&](const std::string& Line, int LineNo) {
    TIcalProperty P = ParseContentLine(Line, LineNo);
    if (P.Name == "BEGIN") {
      const std::string Name = Upper(P.Value);
      if (Name.empty() || !std::all_of(Name.begin(), Name.end(), IsNameChar))
        throw EIcalError(LineNo, "BEGIN names no component");
      if (static_cast<int>(Stack.size()) >= L.MaxDepth)
        throw EIcalError(LineNo, "components are nested deeper than " + std::to_string(L.MaxDepth));
      if (++Components > L.MaxComponents)
        throw EIcalError(LineNo, "the file holds more than " + std::to_string(L.MaxComponents) + " components");
      if (Stack.empty() && Name != "VCALENDAR")
        throw EIcalError(LineNo, "expected BEGIN:VCALENDAR, found BEGIN:" + Name);
      TIcalComponent C;
      C.Name = Name;
      C.Line = LineNo;
      Stack.push_back(std::move(C));
    } else if (P.Name == "END") {
      const std::string Name = Upper(P.Value);
      if (Stack.empty()) throw EIcalError(LineNo, "END:" + Name + " closes nothing");
      if (Stack.back().Name != Name)
        throw EIcalError(LineNo, "END:" + Name + " does not close BEGIN:" + Stack.back().Name + " of line " +
                                     std::to_string(Stack.back().Line));
      TIcalComponent Done = std::move(Stack.back());
      Stack.pop_back();
      if (Stack.empty())
        Top.push_back(std::move(Done));
      else
        Stack.back().Components.push_back(std::move(Done));
    } else {
      if (Stack.empty()) throw EIcalError(LineNo, "the property " + P.Name + " stands outside BEGIN:VCALENDAR");
      if (Stack.back().Properties.size() >= L.MaxProperties)
        throw EIcalError(LineNo, "BEGIN:" + Stack.back().Name + " of line " + std::to_string(Stack.back().Line) +
                                     " has more than " + std::to_string(L.MaxProperties) + " properties");
      Stack.back().Properties.push_back(std::move(P));
    }
  };

  std::size_t Pos = 0;
  if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) Pos = 3;  // a byte-order mark
  int LineNo = 0;
  std::string Logical;
  int LogicalLine = 0;
  while (Pos < Text.size()) {
    std::size_t End = Text.find_first_of("\r\n", Pos);
    if (End == std::string::npos) End = Text.size();
    const std::string_view Physical(Text.data() + Pos, End - Pos);
    // Lines end in CRLF, or (as some programs write them) LF or CR alone.
    Pos = End;
    if (Pos < Text.size() && Text[Pos] == '\r') ++Pos;
    if (Pos < Text.size() && Text[Pos] == '\n' && (Pos == End || Text[Pos - 1] == '\r')) ++Pos;
    ++LineNo;
    if (!Physical.empty() && (Physical[0] == ' ' || Physical[0] == '\t')) {
      if (LogicalLine == 0) throw EIcalError(LineNo, "a folded line continues no line");
      Logical.append(Physical.substr(1));
      if (Logical.size() > L.MaxLineBytes)
        throw EIcalError(LogicalLine, "the line is longer than " + std::to_string(L.MaxLineBytes) + " bytes");
      continue;
    }
    if (LogicalLine != 0) Take(Logical, LogicalLine);
    Logical.clear();
    LogicalLine = 0;
    if (Physical.empty()) continue;  // blank lines, as some programs leave them
    Logical.assign(Physical);
    LogicalLine = LineNo;
    if (Logical.size() > L.MaxLineBytes)
      throw EIcalError(LineNo, "the line is longer than " + std::to_string(L.MaxLineBytes) + " bytes");
  }
  if (LogicalLine != 0) Take(Logical, LogicalLine);
  if (!Stack.empty())
    throw EIcalError(Stack.back().Line, "BEGIN:" + Stack.back().Name + " is never closed");
  if (Top.empty()) throw EIcalError(1, "this is not an iCalendar file: it has no BEGIN:VCALENDAR");
  return Top;
}

// ---- text values ----------------------------------------------------------------------------

std::string UnescapeText(const std::string& V) {
  std::string Out;
  for (std::size_t I = 0; I < V.size(); ++I) {
    if (V[I] == '\\' && I + 1 < V.size()) {
      const char N = V[++I];
      Out += (N == 'n' || N == 'N') ? '\n' : N;
    } else {
      Out += V[I];
    }
  }
  return Out;
}

std::string EscapeText(const std::string& T) {
  std::string Out;
  for (char C : T) {
    if (C == '\\' || C == ';' || C == ',') {
      Out += '\\';
      Out += C;
    } else if (C == '\n') {
      Out += "\\n";
    } else if (C == '\r') {
      // A line break is one: "\r\n" and "\r" as "\n".
    } else {
      Out += C;
    }
  }
  return Out;
}

std::vector<std::string> SplitTextList(const std::string& V) {
  std::vector<std::string> Out(1);
  for (std::size_t I = 0; I < V.size(); ++I) {
    if (V[I] == '\\' && I + 1 < V.size()) {
      Out.back() += V[I];
      Out.back() += V[++I];
    } else if (V[I] == ',') {
      Out.emplace_back();
    } else {
      Out.back() += V[I];
    }
  }
  for (std::string& S : Out) S = UnescapeText(S);
  return Out;
}

std::string FoldLine(const std::string& Line) {
  std::string Out;
  std::size_t Taken = 0, Width = 75;
  while (Line.size() - Taken > Width) {
    std::size_t Cut = Taken + Width;
    while (Cut > Taken && (static_cast<unsigned char>(Line[Cut]) & 0xC0) == 0x80) --Cut;  // not inside a character
    Out.append(Line, Taken, Cut - Taken);
    Out += "\r\n ";
    Taken = Cut;
    Width = 74;  // the leading space counts
  }
  Out.append(Line, Taken, std::string::npos);
  return Out + "\r\n";
}

// ---- zones ----------------------------------------------------------------------------------

namespace {

// A VTIMEZONE libical can expand at a bounded cost: yearly rules and few dates only.
bool ExpandableZone(const TIcalComponent& Z) {
  if (Z.Components.size() > 200) return false;
  for (const TIcalComponent& Part : Z.Components) {
    int Dates = 0;
    for (const TIcalProperty& P : Part.Properties) {
      if (P.Name == "RRULE" && Upper(P.Value).find("FREQ=YEARLY") == std::string::npos) return false;
      if (P.Name == "RDATE") Dates += 1 + static_cast<int>(std::count(P.Value.begin(), P.Value.end(), ','));
    }
    if (Dates > 200) return false;
  }
  return true;
}

// The system zone whose offsets agree with the file's definition in recent years.
std::string ZoneByOffsets(const std::string& TZID, const TIcalComponent& Definition) {
  if (!ExpandableZone(Definition)) return {};
  InitCalendarLibrary();
  icalcomponent* Comp = icalparser_parse_string(Definition.Text().c_str());
  icalerrno = ICAL_NO_ERROR;
  if (!Comp) return {};
  if (icalcomponent_isa(Comp) != ICAL_VTIMEZONE_COMPONENT) {
    icalcomponent_free(Comp);
    return {};
  }
  icaltimezone* Zone = icaltimezone_new();
  if (!icaltimezone_set_component(Zone, Comp)) {
    icalcomponent_free(Comp);
    icaltimezone_free(Zone, 1);
    return {};
  }
  std::vector<TMoment> Samples;
  for (int Year = 2020; Year <= 2026; ++Year)
    for (int Week = 0; Week < 53; ++Week) {
      TMoment M = 0;
      MomentFromCivil({Year, 1, 1, 12, 0, 0, 0}, M);
      Samples.push_back(M + Week * 7 * MsPerDay);
    }
  auto OffsetIn = [](icaltimezone* Z, TMoment M) {
    const TCivil C = CivilOf(M);
    icaltimetype T = icaltime_null_time();
    T.year = C.Year, T.month = C.Month, T.day = C.Day, T.hour = C.Hour;
    int Daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(Z, &T, &Daylight);
  };
  std::vector<int> Want;
  for (TMoment M : Samples) Want.push_back(OffsetIn(Zone, M));
  icaltimezone_free(Zone, 1);
  // The main zone of each region first (those Windows names stand for), then every other.
  std::vector<std::string> Candidates = MainZoneNames();
  icalarray* Builtin = icaltimezone_get_builtin_timezones();
  for (std::size_t I = 0; Builtin && I < Builtin->num_elements; ++I)
    if (const char* Raw = icaltimezone_get_location(static_cast<icaltimezone*>(icalarray_element_at(Builtin, I))))
      Candidates.push_back(Raw);  // copied: loading a zone may grow libical's list, and move it
  std::string Found;
  for (const std::string& Location : Candidates) {
    const TTimeZone* Z = TTimeZone::Find(Location);
    if (!Z) continue;
    bool Same = true;
    for (std::size_t K = 0; Same && K < Samples.size(); K += 30) Same = Z->OffsetAt(Samples[K]) == Want[K];
    for (std::size_t K = 0; Same && K < Samples.size(); ++K) Same = Z->OffsetAt(Samples[K]) == Want[K];
    if (!Same) continue;
    // Of the zones alike, the one whose city the name mentions ("(UTC+01:00) Amsterdam,
    // Berlin, ..."), else the first.
    std::string City = Location.substr(Location.rfind('/') + 1);
    std::replace(City.begin(), City.end(), '_', ' ');
    if (TZID.find(City) != std::string::npos) return Location;
    if (Found.empty()) Found = Location;
  }
  icalerrno = ICAL_NO_ERROR;
  return Found;
}

}  // namespace

std::string SystemZoneFor(const std::string& TZID, const TIcalComponent* Definition) {
  if (TTimeZone::Find(TZID)) return TZID;
  // Prefixed names, as libical and older Mozilla programs write them
  // ("/mozilla.org/20050126_1/America/New_York").
  for (std::size_t Slash = TZID.find('/'); Slash != std::string::npos; Slash = TZID.find('/', Slash + 1))
    if (TTimeZone::Find(TZID.substr(Slash + 1))) return TZID.substr(Slash + 1);
  if (std::string Z = ZoneOfWindowsName(TZID); !Z.empty() && TTimeZone::Find(Z)) return Z;
  if (!Definition) return {};
  if (const TIcalProperty* Location = Definition->Find("X-LIC-LOCATION"))
    if (TTimeZone::Find(Location->Value)) return Location->Value;
  return ZoneByOffsets(TZID, *Definition);
}

// ---- reading events -------------------------------------------------------------------------

namespace {

// The moments a file may name: a day within the calendar's years on either side, so that
// every zone's wall time of them is a date of the calendar too.
bool InCalendar(TMoment M) {
  static const TMoment First = [] {
    TMoment V = 0;
    MomentFromCivil({1, 1, 2, 0, 0, 0, 0}, V);
    return V;
  }();
  static const TMoment Last = [] {
    TMoment V = 0;
    MomentFromCivil({9999, 12, 30, 23, 59, 59, 0}, V);
    return V;
  }();
  return M >= First && M <= Last;
}

// A date or date-time value with what it is.
struct TWhen {
  TMoment Value = 0;
  bool Utc = false;
  bool IsDate = false;
  std::string Zone;  // a system zone, for a local time with TZID
  // The instant a wall time stands for, where our own files say which (UtcParam).
  TMoment Instant = INT64_MIN;
};

// A duration of RFC 5545 added to Start: days and weeks as wall days in Zone, the rest exact.
TMoment AddDuration(TMoment Start, const icaldurationtype& D, const TTimeZone* Zone, bool AllDay) {
  const TMoment Days = (static_cast<TMoment>(D.weeks) * 7 + D.days) * MsPerDay;
  const TMoment Exact = (static_cast<TMoment>(D.hours) * 3600 + D.minutes * 60 + D.seconds) * 1000;
  if (AllDay) return Start + Days;
  const TMoment AfterDays = Zone && Days ? Zone->ToUtc(Zone->ToLocal(Start) + Days) : Start + Days;
  return AfterDays + Exact;
}

bool ReadDuration(const std::string& Text, icaldurationtype& D) {
  InitCalendarLibrary();
  D = icaldurationtype_from_string(Text.c_str());
  icalerrno = ICAL_NO_ERROR;
  return !icaldurationtype_is_bad_duration(D);
}

// A wall time that occurs twice (the hour of a change back) names its first occurrence; a
// file of ours names the second by this parameter, which other programs pass over.
constexpr const char* UtcParam = "X-KIRVA-UTC";
// Marks, in an event's extra lines, the VALARM that is the appointment's own alarm: kept whole
// (its action, sound, text), written back with the appointment's advance, never twice.
constexpr const char* OwnAlarmMark = "X-KIRVA-ALARM:OWN";

class TEventReader {
public:
  TEventReader(const TIcalComponent& Calendar, const TIcalLimits& Limits) : FLimits(Limits) {
    for (const TIcalComponent& C : Calendar.Components)
      if (C.Name == "VTIMEZONE")
        if (const TIcalProperty* Id = C.Find("TZID")) FDefinitions[Id->Value] = &C;
  }

  TCalEvent Read(const TIcalComponent& E);

private:
  std::string Zone(const std::string& TZID, int Line) {
    if (auto It = FZones.find(TZID); It != FZones.end()) return It->second;
    const auto Def = FDefinitions.find(TZID);
    const std::string Z = SystemZoneFor(TZID, Def == FDefinitions.end() ? nullptr : Def->second);
    if (Z.empty())
      throw EIcalError(Line, "the time zone \"" + TZID + "\" is not in the system's zone database" +
                                 (Def == FDefinitions.end() ? " and the file does not define it"
                                                            : " and none there has the offsets the file gives it"));
    return FZones[TZID] = Z;
  }

  TWhen When(const TIcalProperty& P, const std::string& Text) {
    TWhen W;
    const std::string Type = Upper(P.Param("VALUE"));
    if (!ParseIcalMoment(Text, W.Value, W.Utc, W.IsDate))
      throw EIcalError(P.Line, P.Name + " \"" + Text.substr(0, 40) + "\" is not a " +
                                   (Type == "DATE" ? "date" : "date-time"));
    if (!InCalendar(W.Value))
      throw EIcalError(P.Line, P.Name + " \"" + Text + "\" lies outside the years 1 to 9999");
    if (Type == "DATE" && !W.IsDate) throw EIcalError(P.Line, P.Name + " \"" + Text + "\" is not a date");
    if (Type == "DATE-TIME" && W.IsDate) throw EIcalError(P.Line, P.Name + " \"" + Text + "\" is not a date-time");
    const std::string TZID = P.Param("TZID");
    if (!TZID.empty() && !W.Utc && !W.IsDate) W.Zone = Zone(TZID, P.Line);
    TMoment Exact = 0;
    bool ExactUtc = false, ExactDate = false;
    if (!W.Zone.empty() && ParseIcalMoment(P.Param(UtcParam), Exact, ExactUtc, ExactDate) && ExactUtc &&
        TTimeZone::Find(W.Zone)->ToLocal(Exact) == W.Value)
      W.Instant = Exact;
    return W;
  }
  TMoment InstantOf(const TWhen& W) const {
    return W.Instant != INT64_MIN ? W.Instant : TTimeZone::Find(W.Zone)->ToUtc(W.Value);
  }

  // A value as a moment of the event's stored kind.
  TMoment Stored(const TWhen& W, const TCalEvent& E) const {
    if (E.AllDay) return DayOf(W.Value) * MsPerDay;
    const TTimeZone* Own = E.TZID.empty() ? nullptr : TTimeZone::Find(E.TZID);
    if (W.IsDate) {
      // A date for a timed event: that day at the event's time of day.
      const TMoment Local = Own ? Own->ToLocal(E.Start) : E.Start;
      const TMoment At = W.Value + (Local - DayOf(Local) * MsPerDay);
      return Own ? Own->ToUtc(At) : At;
    }
    if (W.Utc) return W.Value;  // (a floating event has no zone to move it into)
    if (!W.Zone.empty()) return Own ? InstantOf(W) : W.Value;
    return Own ? Own->ToUtc(W.Value) : W.Value;  // local: in the event's own zone
  }

  std::string Form(TMoment M, const TCalEvent& E) const {
    if (E.AllDay) return IcalDate(DayOf(M));
    return IcalDateTime(M, !E.TZID.empty());
  }

  // RDATE and EXDATE lines, each a list of values.
  std::string DateList(const std::vector<const TIcalProperty*>& Lines, const TCalEvent& E) {
    std::string Out;
    int Count = 0;
    for (const TIcalProperty* P : Lines) {
      std::size_t From = 0;
      while (From <= P->Value.size()) {
        std::size_t Comma = P->Value.find(',', From);
        if (Comma == std::string::npos) Comma = P->Value.size();
        std::string Value = P->Value.substr(From, Comma - From);
        From = Comma + 1;
        std::string PeriodEnd;
        const bool Period = Upper(P->Param("VALUE")) == "PERIOD";
        if (Period) {
          const std::size_t Slash = Value.find('/');
          if (Slash == std::string::npos)
            throw EIcalError(P->Line, P->Name + " \"" + Value.substr(0, 40) + "\" is not a period");
          PeriodEnd = Value.substr(Slash + 1);
          Value.resize(Slash);
        }
        if (++Count > FLimits.MaxDates)
          throw EIcalError(P->Line, "the event has more than " + std::to_string(FLimits.MaxDates) + " " + P->Name + " values");
        TIcalProperty Plain = *P;
        std::erase_if(Plain.Params, [](const auto& Param) { return Param.first == "VALUE"; });
        if (Period) Plain.Params.emplace_back("VALUE", "DATE-TIME");
        const TMoment Start = Stored(When(Plain, Value), E);
        Out += (Out.empty() ? "" : ",") + Form(Start, E);
        // An occurrence of its own length, kept as its end (an exception's period says
        // nothing more than its start; a whole-day event's occurrences are whole days).
        if (!Period || P->Name != "RDATE" || E.AllDay) continue;
        TMoment End = 0;
        if (!PeriodEnd.empty() && (PeriodEnd[0] == 'P' || PeriodEnd[0] == '+')) {
          icaldurationtype D;
          if (!ReadDuration(PeriodEnd, D) || D.is_neg)
            throw EIcalError(P->Line, P->Name + " period \"" + Value + "/" + PeriodEnd.substr(0, 40) +
                                          "\" does not have a duration");
          End = AddDuration(Start, D, E.TZID.empty() ? nullptr : TTimeZone::Find(E.TZID), false);
        } else {
          End = Stored(When(Plain, PeriodEnd), E);
        }
        if (End < Start)
          throw EIcalError(P->Line, P->Name + " period \"" + Value + "/" + PeriodEnd.substr(0, 40) + "\" ends before it starts");
        Out += "/" + Form(End, E);
      }
    }
    return Out;
  }

  const TIcalLimits& FLimits;
  std::map<std::string, const TIcalComponent*> FDefinitions;
  std::map<std::string, std::string> FZones;
};

std::uint64_t Fnv(const std::string& S) {
  std::uint64_t H = 1469598103934665603ull;
  for (char C : S) H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
  return H;
}

// A component's lines without our own marks: a file never carries them, and one that does
// must not make another alarm the appointment's.
std::string WithoutOwnMarks(std::string Text) {
  const std::string Line = std::string("\r\n") + OwnAlarmMark;
  for (std::size_t At = Text.find(Line); At != std::string::npos; At = Text.find(Line, At)) {
    const std::size_t End = At + Line.size();
    if (End == Text.size() || Text.compare(End, 2, "\r\n") == 0)
      Text.erase(At, Line.size());
    else
      At = End;
  }
  return Text;
}

TCalEvent TEventReader::Read(const TIcalComponent& C) {
  TCalEvent E;
  E.Line = C.Line;
  const TIcalProperty* Start = nullptr;
  const TIcalProperty* End = nullptr;
  const TIcalProperty* Duration = nullptr;
  const TIcalProperty* Rule = nullptr;
  const TIcalProperty* Recurrence = nullptr;
  std::vector<const TIcalProperty*> RDates, ExDates;
  std::vector<std::string> Extra;
  auto Once = [&](const TIcalProperty*& Slot, const TIcalProperty& P) {
    if (Slot) throw EIcalError(P.Line, "the event has a second " + P.Name + " (the first is on line " +
                                           std::to_string(Slot->Line) + ")");
    Slot = &P;
  };
  for (const TIcalProperty& P : C.Properties) {
    if (P.Name == "UID") E.UID = UnescapeText(P.Value);
    else if (P.Name == "DTSTART") Once(Start, P);
    else if (P.Name == "DTEND") Once(End, P);
    else if (P.Name == "DURATION") Once(Duration, P);
    else if (P.Name == "RRULE") Once(Rule, P);
    else if (P.Name == "RECURRENCE-ID") Once(Recurrence, P);
    else if (P.Name == "RDATE") RDates.push_back(&P);
    else if (P.Name == "EXDATE") ExDates.push_back(&P);
    else if (P.Name == "SUMMARY") E.Summary = UnescapeText(P.Value);
    else if (P.Name == "CATEGORIES") {
      for (std::string& Name : SplitTextList(P.Value))
        if (!Name.empty()) E.Categories.push_back(std::move(Name));
    } else if (P.Name == "SEQUENCE") {
      const std::string V = P.Value;
      if (V.empty() || V.size() > 9 || !std::all_of(V.begin(), V.end(), [](char Ch) { return Ch >= '0' && Ch <= '9'; }))
        throw EIcalError(P.Line, "SEQUENCE \"" + V.substr(0, 40) + "\" is not a whole number");
      E.Sequence = std::stoi(V);
    } else if (P.Name == "LAST-MODIFIED") {
      TWhen W;
      if (!ParseIcalMoment(P.Value, W.Value, W.Utc, W.IsDate) || W.IsDate)
        throw EIcalError(P.Line, "LAST-MODIFIED \"" + P.Value.substr(0, 40) + "\" is not a date-time");
      E.LastModified = IcalDateTime(W.Value, true);
    } else if (P.Name == "DTSTAMP") {
      // Stamped anew on every export.
    } else if (P.Text == ThisAndFutureMark) {
      // Our own mark, which a file never carries: its RECURRENCE-ID says the range.
    } else {
      if (P.Name == "STATUS" && Upper(P.Value) == "CANCELLED") E.Cancelled = true;
      Extra.push_back(P.Text);
    }
  }
  if (!Start) throw EIcalError(C.Line, "the event has no DTSTART");
  if (End && Duration)
    throw EIcalError(Duration->Line, "the event has both DTEND (line " + std::to_string(End->Line) + ") and DURATION");
  if (E.UID.empty()) {
    // Older programs leave it out: a name that the same event gets again on the next import.
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%016llx", static_cast<unsigned long long>(Fnv(C.Text())));
    E.UID = std::string("import-") + Buf;
  }

  const TWhen S = When(*Start, Start->Value);
  E.AllDay = S.IsDate;
  if (!S.IsDate) E.TZID = S.Utc ? "UTC" : S.Zone;
  E.Start = S.IsDate || S.Utc || S.Zone.empty() ? S.Value : InstantOf(S);
  const TTimeZone* Own = E.TZID.empty() ? nullptr : TTimeZone::Find(E.TZID);
  if (End) {
    const TWhen W = When(*End, End->Value);
    if (W.IsDate != S.IsDate)
      throw EIcalError(End->Line, std::string("DTEND is a ") + (W.IsDate ? "date" : "date-time") + " and DTSTART a " +
                                      (S.IsDate ? "date" : "date-time"));
    E.End = Stored(W, E);
  } else if (Duration) {
    icaldurationtype D;
    if (!ReadDuration(Duration->Value, D) || D.is_neg)
      throw EIcalError(Duration->Line, "DURATION \"" + Duration->Value.substr(0, 40) + "\" is not a duration");
    E.End = AddDuration(E.Start, D, Own, E.AllDay);
  } else {
    E.End = E.Start + (E.AllDay ? MsPerDay : 0);
  }
  if (E.End < E.Start) throw EIcalError(End ? End->Line : C.Line, "the event ends before it starts");
  if (!InCalendar(E.End) || !InCalendar(E.Start))
    throw EIcalError(End ? End->Line : Duration ? Duration->Line : C.Line, "the event lies outside the years 1 to 9999");
  // The day view shows no appointment without length: one without end lasts a minute.
  if (E.End == E.Start) E.End = E.Start + (E.AllDay ? MsPerDay : MsPerMinute);

  TSeries Series;
  Series.Start = E.Start;
  Series.End = E.End;
  Series.Zone = Own;
  Series.AllDay = E.AllDay;
  if (Own && !S.Utc && !S.IsDate) Series.WallStart = S.Value;
  if (Rule) {
    E.RRule = Rule->Value;
    Series.RRule = E.RRule;
    if (!NormaliseRule(Series, E.RRule))
      throw EIcalError(Rule->Line, "RRULE \"" + Rule->Value.substr(0, 60) + "\" cannot be read");
    Series.RRule = E.RRule;
  }
  E.RDates = DateList(RDates, E);
  E.ExDates = DateList(ExDates, E);
  Series.RDates = E.RDates;
  Series.ExDates = E.ExDates;
  // A start in a spring-forward gap repeats at its wall time, which the instant stored
  // alone would not tell.
  if (!E.RRule.empty() && MoveStartOutOfGap(Series)) {
    E.Start = Series.Start;
    E.End = Series.End;
    E.RRule = Series.RRule;
    E.RDates = Series.RDates;
  }
  if (Recurrence) {
    E.RecurrenceID = Form(Stored(When(*Recurrence, Recurrence->Value), E), E);
    // THISANDPRIOR, which older files may carry, is no range of RFC 5545: such an override
    // stands for its own occurrence, as before.
    if (Upper(Recurrence->Param("RANGE")) == "THISANDFUTURE") Extra.push_back(ThisAndFutureMark);
  }

  for (const TIcalComponent& Sub : C.Components) {
    if (Sub.Name == "VALARM" && !E.AlarmEnabled) {
      const TIcalProperty* Trigger = Sub.Find("TRIGGER");
      icaldurationtype D;
      const std::string Kind = Upper(Trigger ? Trigger->Param("VALUE") : std::string());
      if (Trigger && (Kind.empty() || Kind == "DURATION") && Upper(Trigger->Param("RELATED")) != "END" &&
          ReadDuration(Trigger->Value, D) && (D.is_neg || icaldurationtype_as_int(D) == 0)) {
        const long long Seconds = (static_cast<long long>(D.weeks) * 7 + D.days) * 86400LL + D.hours * 3600LL +
                                  D.minutes * 60LL + D.seconds;
        if (Seconds <= 366LL * 86400) {
          E.AlarmEnabled = true;
          E.AlarmAdvance = static_cast<int>((Seconds + 59) / 60);
          std::string Own = WithoutOwnMarks(Sub.Text());
          Own.insert(Own.find("\r\n"), std::string("\r\n") + OwnAlarmMark);
          Extra.push_back(std::move(Own));
          continue;
        }
      }
    }
    Extra.push_back(WithoutOwnMarks(Sub.Text()));
  }
  for (std::size_t I = 0; I < Extra.size(); ++I) E.Extra += (I ? "\r\n" : "") + Extra[I];
  return E;
}

}  // namespace

TCalFile ReadCalendar(const std::string& Text, const TIcalLimits& Limits) {
  InitCalendarLibrary();
  TCalFile File;
  for (const TIcalComponent& Calendar : ParseIcal(Text, Limits)) {
    if (const TIcalProperty* V = Calendar.Find("VERSION"); V && V->Value != "2.0")
      throw EIcalError(V->Line, "VERSION " + V->Value.substr(0, 20) + " is not iCalendar 2.0" +
                                    (V->Value == "1.0" ? " (it is the older vCalendar)" : ""));
    if (const TIcalProperty* S = Calendar.Find("CALSCALE"); S && Upper(S->Value) != "GREGORIAN")
      throw EIcalError(S->Line, "the calendar scale " + S->Value.substr(0, 20) + " is not the Gregorian one");
    for (const TIcalProperty& P : Calendar.Properties)
      if (P.Name == "X-KIRVA-RESOURCE" && !P.Value.empty()) File.Resources.push_back(UnescapeText(P.Value));
    TEventReader Reader(Calendar, Limits);
    for (const TIcalComponent& C : Calendar.Components) {
      if (C.Name == "VEVENT") {
        File.Events.push_back(Reader.Read(C));
      } else if (C.Name != "VTIMEZONE") {
        auto It = std::find_if(File.Skipped.begin(), File.Skipped.end(), [&](const auto& S) { return S.first == C.Name; });
        if (It == File.Skipped.end())
          File.Skipped.emplace_back(C.Name, 1);
        else
          ++It->second;
      }
    }
  }
  return File;
}

// ---- writing --------------------------------------------------------------------------------

namespace {

// The zone's definition for the years Events use, as libical writes it.
std::string ZoneDefinition(const TTimeZone& Zone, TMoment First) {
  if (!Zone.Ical()) return {};
  icalcomponent* Comp = icaltimezone_get_component(Zone.Ical());
  if (!Comp) return {};
  icalcomponent* Copy = icalcomponent_new_clone(Comp);
  // Named as the events name it, whatever prefix libical gave its own copy.
  if (icalproperty* Id = icalcomponent_get_first_property(Copy, ICAL_TZID_PROPERTY))
    icalproperty_set_tzid(Id, Zone.Name().c_str());
  auto Utc = [](TMoment M) {
    const TCivil C = CivilOf(M);
    icaltimetype T = icaltime_null_time();
    T.year = C.Year, T.month = C.Month, T.day = C.Day;
    T.zone = icaltimezone_get_utc_timezone();
    return T;
  };
  // From a year before the first event on (and not before the zones' records begin).
  TMoment Earliest = 0;
  MomentFromCivil({1900, 1, 1, 0, 0, 0, 0}, Earliest);
  icaltimezone_truncate_vtimezone(Copy, Utc(std::max(Earliest, First - 366 * MsPerDay)), icaltime_null_time(), 0);
  char* Text = icalcomponent_as_ical_string_r(Copy);
  std::string Out = Text ? Text : "";
  icalmemory_free_buffer(Text);
  icalcomponent_free(Copy);
  icalerrno = ICAL_NO_ERROR;
  return Out;  // in CRLF lines already
}

class TWriter {
public:
  explicit TWriter(std::string& Out) : FOut(Out) {}
  void Line(const std::string& L) { FOut += FoldLine(L); }
  // A date-time property of Event (a moment of its stored kind).
  void When(const std::string& Name, TMoment M, const TCalEvent& E) { Line(Name + WhenText(M, E)); }
  static std::string WhenText(TMoment M, const TCalEvent& E) {
    if (E.AllDay) return ";VALUE=DATE:" + IcalDate(DayOf(M));
    if (E.TZID.empty()) return ":" + IcalDateTime(M, false);
    if (E.TZID == "UTC") return ":" + IcalDateTime(M, true);
    const TTimeZone* Z = TTimeZone::Find(E.TZID);
    if (!Z) return ":" + IcalDateTime(M, true);
    const TMoment Local = Z->ToLocal(M);
    return ";TZID=" + E.TZID + (Z->ToUtc(Local) == M ? "" : std::string(";") + UtcParam + "=" + IcalDateTime(M, true)) +
           ":" + IcalDateTime(Local, false);
  }

private:
  std::string& FOut;
};

// A list of stored values written in the event's own form ("20240101T080000Z" as
// ";TZID=Europe/Berlin:20240101T090000"): a line per form, those that need a parameter of
// their own in UTC.
std::vector<std::string> ListText(const std::string& List, const TCalEvent& E) {
  std::vector<std::pair<std::string, std::string>> Lines;  // head, values
  std::size_t From = 0;
  while (From < List.size()) {
    std::size_t Comma = List.find(',', From);
    if (Comma == std::string::npos) Comma = List.size();
    TMoment M = 0, End = 0;
    bool Utc = false, IsDate = false, EndUtc = false, EndDate = false;
    const std::string Value = List.substr(From, Comma - From);
    std::string StartText, EndText;
    if (SplitPeriod(Value, StartText, EndText)) {
      // A period in the form of its stored values: UTC, or the wall times of a floating event.
      if (ParseIcalMoment(StartText, M, Utc, IsDate) && ParseIcalMoment(EndText, End, EndUtc, EndDate) && !IsDate &&
          !EndDate && !E.AllDay) {
        const bool InZone = !E.TZID.empty();
        const std::string Head = ";VALUE=PERIOD";
        const std::string One = IcalDateTime(M, InZone) + "/" + IcalDateTime(End, InZone);
        auto It = std::find_if(Lines.begin(), Lines.end(), [&](const auto& L) { return L.first == Head; });
        if (It == Lines.end())
          Lines.emplace_back(Head, One);
        else
          It->second += "," + One;
      }
    } else if (ParseIcalMoment(Value, M, Utc, IsDate)) {
      std::string One = TWriter::WhenText(M, E);
      if (One.find(UtcParam) != std::string::npos) One = ":" + IcalDateTime(M, true);
      const std::size_t Colon = One.find(':');
      const std::string Head = One.substr(0, Colon), Value = One.substr(Colon + 1);
      auto It = std::find_if(Lines.begin(), Lines.end(), [&](const auto& L) { return L.first == Head; });
      if (It == Lines.end())
        Lines.emplace_back(Head, Value);
      else
        It->second += "," + Value;
    }
    From = Comma + 1;
  }
  std::vector<std::string> Out;
  for (const auto& [Head, Values] : Lines) Out.push_back(Head + ":" + Values);
  return Out;
}

// What came with an event and is not the scheduler's, as it came. Lines that are none, and
// components left open (another program changed the store), are left out rather than break
// the file.
// Each line of the kept text that reads as a content line, with its property, in order.
template <typename TTake>
void ForEachExtraLine(const std::string& Extra, TTake&& Take) {
  std::size_t From = 0;
  while (From < Extra.size()) {
    std::size_t End = Extra.find("\r\n", From);
    if (End == std::string::npos) End = Extra.size();
    const std::string Line = Extra.substr(From, End - From);
    From = End + 2;
    TIcalProperty P;
    try {
      P = ParseContentLine(Line, 0);
    } catch (const EIcalError&) {
      continue;
    }
    Take(Line, P);
  }
}

std::vector<std::string> ExtraLines(const std::string& Extra) {
  std::vector<std::string> Lines;
  std::vector<std::pair<std::string, std::size_t>> Open;  // name, index of its BEGIN
  ForEachExtraLine(Extra, [&](const std::string& Line, const TIcalProperty& P) {
    if (P.Name == "BEGIN") {
      Open.emplace_back(Upper(P.Value), Lines.size());
    } else if (P.Name == "END") {
      if (Open.empty() || Open.back().first != Upper(P.Value)) return;
      Open.pop_back();
    }
    Lines.push_back(Line);
  });
  if (!Open.empty()) Lines.resize(Open.front().second);
  return Lines;
}

}  // namespace

bool IsThisAndFuture(const std::string& Extra) {
  const std::string Mark = ThisAndFutureMark;
  for (std::size_t At = Extra.find(Mark); At != std::string::npos; At = Extra.find(Mark, At + 1)) {
    const std::size_t End = At + Mark.size();
    if ((At == 0 || Extra[At - 1] == '\n') && (End == Extra.size() || Extra[End] == '\r')) return true;
  }
  return false;
}

std::vector<TCalAlarm> AlarmsOf(const std::string& Extra) {
  std::vector<TCalAlarm> Out;
  if (Extra.find("VALARM") == std::string::npos) return Out;
  InitCalendarLibrary();
  int Depth = 0;
  bool InAlarm = false;
  ForEachExtraLine(Extra, [&](const std::string& Line, const TIcalProperty& P) {
    if (P.Name == "BEGIN") {
      ++Depth;
      if (Depth == 1 && Upper(P.Value) == "VALARM") InAlarm = true;
      return;
    }
    if (Line == OwnAlarmMark) {
      // The appointment's own alarm: told by its advance, not here.
      InAlarm = false;
      return;
    }
    if (P.Name == "END") {
      if (Depth > 0 && --Depth == 0) InAlarm = false;
      return;
    }
    if (!InAlarm || Depth != 1 || P.Name != "TRIGGER") return;
    TCalAlarm A;
    if (Upper(P.Param("VALUE")) == "DATE-TIME") {
      bool Utc = false, IsDate = false;
      if (!ParseIcalMoment(P.Value, A.At, Utc, IsDate) || !Utc || IsDate) return;
      A.Related = TCalAlarm::arAbsolute;
    } else {
      icaldurationtype D;
      if (!ReadDuration(P.Value, D)) return;
      const long long Seconds = (static_cast<long long>(D.weeks) * 7 + D.days) * 86400LL + D.hours * 3600LL +
                                D.minutes * 60LL + D.seconds;
      if (Seconds > 3660LL * 86400) return;  // ten years: no alarm anyone waits for
      A.Offset = (D.is_neg ? -Seconds : Seconds) * 1000;
      A.Related = Upper(P.Param("RELATED")) == "END" ? TCalAlarm::arEnd : TCalAlarm::arStart;
    }
    Out.push_back(A);
  });
  return Out;
}

std::string WriteCalendar(const TCalFile& File, TMoment Now) {
  InitCalendarLibrary();
  std::string Out;
  TWriter W(Out);
  W.Line("BEGIN:VCALENDAR");
  W.Line("VERSION:2.0");
  W.Line("PRODID:-//KIRVA//Scheduler//EN");
  W.Line("CALSCALE:GREGORIAN");
  for (const std::string& R : File.Resources) W.Line("X-KIRVA-RESOURCE:" + EscapeText(R));
  // A definition of every zone the events use, from the earliest event on.
  std::map<std::string, TMoment> Zones;
  for (const TCalEvent& E : File.Events)
    if (!E.TZID.empty() && E.TZID != "UTC" && TTimeZone::Find(E.TZID)) {
      auto [It, New] = Zones.emplace(E.TZID, E.Start);
      if (!New) It->second = std::min(It->second, E.Start);
    }
  for (const auto& [Name, First] : Zones) Out += ZoneDefinition(*TTimeZone::Find(Name), First);
  for (const TCalEvent& E : File.Events) {
    W.Line("BEGIN:VEVENT");
    W.Line("UID:" + EscapeText(E.UID));
    W.Line("DTSTAMP:" + (E.LastModified.empty() ? IcalDateTime(Now, true) : E.LastModified));
    W.When("DTSTART", E.Start, E);
    W.When("DTEND", E.End, E);
    const bool Future = IsThisAndFuture(E.Extra);
    for (const std::string& Rid : ListText(E.RecurrenceID, E))
      W.Line(std::string("RECURRENCE-ID") + (Future ? ";RANGE=THISANDFUTURE" : "") + Rid);
    if (!E.RRule.empty()) W.Line("RRULE:" + E.RRule);
    for (const std::string& R : ListText(E.RDates, E)) W.Line("RDATE" + R);
    for (const std::string& X : ListText(E.ExDates, E)) W.Line("EXDATE" + X);
    if (E.Sequence) W.Line("SEQUENCE:" + std::to_string(E.Sequence));
    if (!E.LastModified.empty()) W.Line("LAST-MODIFIED:" + E.LastModified);
    W.Line("SUMMARY:" + EscapeText(E.Summary));
    if (!E.Categories.empty()) {
      std::string Cats;
      for (const std::string& C : E.Categories) Cats += (Cats.empty() ? "" : ",") + EscapeText(C);
      W.Line("CATEGORIES:" + Cats);
    }
    // The appointment's alarm, read as the appointment's again: the one it came with, with its
    // advance as it is now, or one of ours before any other. Turned off, it is left out.
    const std::vector<std::string> Lines = ExtraLines(E.Extra);
    std::size_t OwnFrom = Lines.size(), OwnTo = Lines.size();  // [OwnFrom, OwnTo]
    for (std::size_t I = 0; I + 1 < Lines.size() && OwnFrom == Lines.size(); ++I)
      if (Lines[I + 1] == OwnAlarmMark) {
        OwnFrom = I;
        for (std::size_t J = I, Depth = 0; J < Lines.size(); ++J) {
          if (Lines[J].compare(0, 6, "BEGIN:") == 0) ++Depth;
          if (Lines[J].compare(0, 4, "END:") == 0 && --Depth == 0) {
            OwnTo = J;
            break;
          }
        }
      }
    const bool Own = OwnTo < Lines.size();
    if (E.AlarmEnabled && !Own) {
      W.Line("BEGIN:VALARM");
      W.Line("ACTION:DISPLAY");
      W.Line("DESCRIPTION:" + EscapeText(E.Summary.empty() ? std::string("Reminder") : E.Summary));
      W.Line("TRIGGER:-PT" + std::to_string(E.AlarmAdvance) + "M");
      W.Line("END:VALARM");
    }
    // The one it came with where it came (only alarms that are not the appointment's stand
    // before it), its trigger as the advance is now.
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      if (Lines[I] == ThisAndFutureMark) continue;
      if (!Own || I < OwnFrom || I > OwnTo) {
        W.Line(Lines[I]);
        continue;
      }
      if (!E.AlarmEnabled || Lines[I] == OwnAlarmMark) continue;
      if (Lines[I].compare(0, 7, "TRIGGER") == 0) {
        const std::vector<TCalAlarm> Was = AlarmsOf("BEGIN:VALARM\r\n" + Lines[I] + "\r\nEND:VALARM");
        if (Was.empty() || Was[0].Related != TCalAlarm::arStart || Was[0].Offset > 0 ||
            (-Was[0].Offset + 59999) / 60000 != E.AlarmAdvance) {
          W.Line("TRIGGER:-PT" + std::to_string(E.AlarmAdvance) + "M");
          continue;
        }
      }
      W.Line(Lines[I]);
    }
    W.Line("END:VEVENT");
  }
  W.Line("END:VCALENDAR");
  return Out;
}

}  // namespace kirva
