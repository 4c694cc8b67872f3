/*
 * Moves appointments between the store and iCalendar text, and lists them as plain agenda lines.
 * An import parses the text, groups its events by UID, turns them into rows with RowOf and
 * collects them in one batch, written at the very end; a refused event throws before that, so no
 * row of the file is written. An export goes the other way: it loads the rows, picks those asked
 * for, and turns them into events with EventOf, the counterpart of RowOf. The agenda expands each
 * series over the wanted days, converts times to the display zone and sorts the result.
 */
#include "apps/Store/IcsTransfer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "apps/Store/StoreSeries.h"

namespace kirva {

namespace {

// The scheduler's own values that iCalendar has no property for travel as these.
constexpr const char* ColorProperty = "X-KIRVA-COLOR";
constexpr const char* BarColorProperty = "X-KIRVA-BAR-COLOR";
constexpr const char* DataProperty = "X-KIRVA-DATA";
constexpr TColor DefaultColor = 0x20000000;  // clDefault

// Cuts at CRLF only. Empty text gives no lines, and a CRLF at the very end adds no empty one: both
// "A\r\nB" and "A\r\nB\r\n" give A and B.
std::vector<std::string> SplitLines(const std::string& Joined) {
  std::vector<std::string> Lines;
  std::size_t From = 0;
  while (From < Joined.size()) {
    std::size_t End = Joined.find("\r\n", From);
    if (End == std::string::npos) End = Joined.size();
    Lines.push_back(Joined.substr(From, End - From));
    From = End + 2;
  }
  return Lines;
}

// Puts CRLF between the lines and none after the last, so text can be appended only with a CRLF of
// its own, as the import does.
std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Out;
  for (std::size_t I = 0; I < Lines.size(); ++I) Out += (I ? "\r\n" : "") + Lines[I];
  return Out;
}

// Takes an optional minus and digits, nothing else: "+5", " 5" and a lone "-" fail. The limit of
// 12 characters keeps std::stoll from overflowing and throwing. Value is left alone on failure.
bool ReadInt(const std::string& Text, long long& Value) {
  if (Text.empty() || Text.size() > 12) return false;
  std::size_t I = Text[0] == '-' ? 1 : 0;
  if (I == Text.size()) return false;
  for (std::size_t K = I; K < Text.size(); ++K)
    if (Text[K] < '0' || Text[K] > '9') return false;
  Value = std::stoll(Text);
  return true;
}

// The store's spelling of a resource named without regard to case; nullptr when unknown.
const std::string* KnownName(const std::vector<std::string>& Known, const std::string& Name) {
  for (const std::string& K : Known)
    if (SameText(K, Name)) return &K;
  return nullptr;
}

// A higher sequence number decides alone. On a tie the later LastModified wins, compared as text,
// which is right for stamps of one form such as 20240513T080000Z. If either stamp is empty, or
// both are equal, the event isn't newer, so importing the same file twice changes nothing.
bool Newer(const TCalEvent& Incoming, const TStoredAppt& Stored) {
  if (Incoming.Sequence != Stored.Sequence) return Incoming.Sequence > Stored.Sequence;
  return !Incoming.LastModified.empty() && !Stored.LastModified.empty() &&
         Incoming.LastModified > Stored.LastModified;
}

// An override's RECURRENCE-ID in the form of its series' kind.
std::string RecurrenceIn(const std::string& Rid, const TCalEvent& Series) {
  // Files may name the same occurrence as a date, a wall time or a UTC time, but it has to match
  // the series' own form. Text that can't be parsed is returned as it came.
  TMoment M = 0;
  bool Utc = false, IsDate = false;
  if (!ParseIcalMoment(Rid, M, Utc, IsDate)) return Rid;
  if (Series.AllDay) return IcalDate(DayOf(M));
  const TTimeZone* Z = Series.TZID.empty() ? nullptr : TTimeZone::Find(Series.TZID);
  // A series without a zone, or with one that isn't found, keeps wall time without the UTC mark.
  if (!Z) return IcalDateTime(M, false);
  // A zoned series names its occurrences in UTC: 20240513T180000 in Europe/Berlin becomes
  // 20240513T160000Z.
  return IcalDateTime(Utc ? M : Z->ToUtc(M), true);
}

// Schedules come from the caller, because E.Categories may hold words that are no resources.
TStoredAppt RowOf(const TCalEvent& E, std::vector<std::string> Schedules) {
  TStoredAppt A;
  // An override shares its UID with the series, so its row needs an ID made from both the UID and
  // the occurrence.
  A.ID = E.RecurrenceID.empty() ? E.UID : OccurrenceID(E.UID, E.RecurrenceID);
  A.Schedules = std::move(Schedules);
  A.AllDay = E.AllDay;
  A.TZID = E.AllDay ? std::string() : E.TZID;
  SetStoredTimes(A, E.Start, E.End);
  A.Description = E.Summary;
  A.AlarmEnabled = E.AlarmEnabled;
  A.AlarmAdvance = E.AlarmAdvance;
  A.RRule = E.RRule;
  A.RDates = E.RDates;
  A.ExDates = E.ExDates;
  if (!E.RecurrenceID.empty()) {
    A.SeriesID = E.UID;
    A.RecurrenceID = E.RecurrenceID;
  }
  A.Sequence = E.Sequence;
  A.LastModified = E.LastModified;
  std::vector<std::string> Extra;
  // Takes the scheduler's own properties out of the extra lines and into their fields. A line with
  // another name, or with a value ReadInt refuses, stays in Extra and so survives a later export.
  for (const std::string& Line : SplitLines(E.Extra)) {
    long long Value = 0;
    const auto Colon = Line.find(':');
    const std::string Name = Line.substr(0, Colon);
    const std::string Text = Colon == std::string::npos ? std::string() : Line.substr(Colon + 1);
    if (Name == ColorProperty && ReadInt(Text, Value)) A.Color = static_cast<TColor>(Value);
    else if (Name == BarColorProperty && ReadInt(Text, Value)) A.BarColor = static_cast<TColor>(Value);
    else if (Name == DataProperty && ReadInt(Text, Value)) A.Data = static_cast<std::int32_t>(Value);
    else Extra.push_back(Line);
  }
  A.Extra = JoinLines(Extra);
  return A;
}

std::string Quoted(const std::vector<std::string>& Names) {
  std::string Out;
  for (std::size_t I = 0; I < Names.size(); ++I) Out += (I ? ", \"" : "\"") + Names[I] + "\"";
  return Out;
}

}  // namespace

// An override goes out under the UID of its series, with RECURRENCE-ID telling it apart.
TCalEvent EventOf(const TStoredAppt& Row) {
  TCalEvent E;
  E.UID = Row.IsOverride() ? Row.SeriesID : Row.ID;
  E.AllDay = Row.AllDay;
  E.TZID = Row.AllDay ? std::string() : Row.TZID;
  E.Start = StoredStart(Row);
  // A row that ends before it starts is written with no length, so the event never runs backwards.
  E.End = std::max(E.Start, StoredEnd(Row));
  E.Summary = Row.Description;
  E.Categories = Row.Schedules;
  E.RRule = Row.RRule;
  E.RDates = Row.RDates;
  E.ExDates = Row.ExDates;
  if (Row.IsOverride()) E.RecurrenceID = Row.RecurrenceID;
  E.Sequence = Row.Sequence;
  E.LastModified = Row.LastModified;
  E.AlarmEnabled = Row.AlarmEnabled;
  E.AlarmAdvance = Row.AlarmAdvance;
  std::vector<std::string> Extra = SplitLines(Row.Extra);
  // Values at their defaults write no line, so ordinary appointments carry none of the scheduler's
  // own properties.
  if (Row.Color != DefaultColor) Extra.push_back(std::string(ColorProperty) + ":" + std::to_string(Row.Color));
  if (Row.BarColor != DefaultColor) Extra.push_back(std::string(BarColorProperty) + ":" + std::to_string(Row.BarColor));
  if (Row.Data != 0) Extra.push_back(std::string(DataProperty) + ":" + std::to_string(Row.Data));
  E.Extra = JoinLines(Extra);
  return E;
}

// ---- import -----------------------------------------------------------------------------------

TImportResult ImportCalendar(TSchedulerStore& Store, const std::string& Text, const TImportOptions& Options) {
  // Everything up to the final Write only fills Batch, so a refusal at the last event still leaves
  // the stored rows as they were.
  TCalFile File;
  try {
    File = ReadCalendar(Text);
  } catch (const EIcalError& E) {
    throw EImportRefused(E.Message());
  }
  TImportResult Result;
  TStoreBatch Batch;
  std::vector<std::string> Known;
  for (const TStoredResource& R : Store.Resources()) Known.push_back(R.Name);
  // Adds a name to Known as well as to the batch, so that events further on can already use it. A
  // name known in other letter case isn't added again.
  auto Learn = [&](const std::string& Name) {
    if (Name.empty() || KnownName(Known, Name)) return;
    Known.push_back(Name);
    Batch.Resources.push_back({Name, true});
  };
  // The resources of the store the file came from, in their order.
  for (const std::string& Name : File.Resources) Learn(Name);
  // Comes after the file's own resources, so a new one is listed behind them. It also ensures that
  // KnownName finds Options.Resource in ResourcesOf, where the result is dereferenced without a
  // check.
  Learn(Options.Resource);

  // An event's resources: its categories that name one, else the chosen one.
  auto ResourcesOf = [&](const TCalEvent& E, const std::vector<std::string>* Fallback, std::string& Unmapped) {
    // Categories are matched without regard to case and taken in the known spelling, each name
    // once. With "Room A" known, the categories "ROOM A" and "Urgent" give the resource "Room A"
    // and the leftover line "CATEGORIES:Urgent". If none matches, the fallback is tried, then the
    // chosen resource; failing both, the import is refused.
    std::vector<std::string> Names, Others;
    for (const std::string& C : E.Categories) {
      if (const std::string* K = KnownName(Known, C)) {
        if (!KnownName(Names, *K)) Names.push_back(*K);
      } else {
        Others.push_back(C);
      }
    }
    // Callers use one string for many events, so the leftovers of the previous event must go
    // first.
    Unmapped.clear();
    if (!Others.empty()) {
      Unmapped = "CATEGORIES:";
      for (std::size_t I = 0; I < Others.size(); ++I) Unmapped += (I ? "," : "") + EscapeText(Others[I]);
    }
    if (Names.empty() && Fallback) Names = *Fallback;
    if (Names.empty() && !Options.Resource.empty()) Names = {*KnownName(Known, Options.Resource)};
    if (Names.empty())
      throw EImportRefused("line " + std::to_string(E.Line) + ": the event \"" + E.Summary + "\" names no resource" +
                           (E.Categories.empty() ? std::string() : " (its categories " + Quoted(E.Categories) + " are none)") +
                           "; choose a resource for such events (--resource)",
                           true);
    return Names;
  };
  // The last gate before the batch. The rule of a series is looked at only when the row itself has
  // no problem, and the message points to the event's line in the file.
  auto Checked = [](TStoredAppt Row, const TCalEvent& E) {
    std::string Why = Row.Problem();
    if (Why.empty() && Row.IsSeries()) Why = SeriesProblem(SeriesOf(Row));
    if (!Why.empty())
      throw EImportRefused("line " + std::to_string(E.Line) + ": the event \"" + E.Summary + "\" cannot be stored: " + Why);
    return Row;
  };

  // The events of one UID: the series (or single event) and its overrides, later ones of
  // the same RECURRENCE-ID in the file winning.
  struct TGroup {
    // These pointers lead into File.Events, which must not change while the groups are in use.
    const TCalEvent* Master = nullptr;
    std::vector<const TCalEvent*> Overrides;
  };
  // The map sorts by key; this list keeps the UIDs in the order the file first names them.
  std::vector<std::string> Order;
  std::map<std::string, TGroup> Groups;
  for (const TCalEvent& E : File.Events) {
    const std::string Key = TextKey(E.UID);
    auto [It, New] = Groups.try_emplace(Key);
    if (New) Order.push_back(Key);
    TGroup& G = It->second;
    if (E.RecurrenceID.empty()) {
      // With >= the later event wins a tie: of the sequences 2, 3 and 3, the third is kept.
      if (!G.Master || E.Sequence >= G.Master->Sequence) G.Master = &E;
    } else {
      std::erase_if(G.Overrides, [&](const TCalEvent* O) { return O->RecurrenceID == E.RecurrenceID; });
      G.Overrides.push_back(&E);
    }
  }

  for (const std::string& Key : Order) {
    const TGroup& G = Groups.at(Key);
    // A group without a series event has at least one override, so front() is valid; that override
    // then stands for the group in the comparison with the store.
    const TCalEvent& Ref = G.Master ? *G.Master : *G.Overrides.front();
    TStoredAppt Existing;
    const bool Exists = Store.LoadAppt(Ref.UID, Existing);
    if (Exists) {
      if (!Newer(Ref, Existing)) {
        // Counts the whole UID once, however many overrides came with it.
        ++Result.Unchanged;
        continue;
      }
      Store.Adopt(Existing);  // what this import builds on
      for (const TStoredAppt& O : Store.LoadOverrides(Ref.UID)) {
        Store.Adopt(O);
        // Overrides are replaced as a set: those the file has are saved again below, the others
        // disappear.
        Batch.Delete.push_back(O.ID);
      }
    }
    std::string Unmapped;
    TStoredAppt Master;
    std::vector<std::string> MasterNames;
    if (G.Master) {
      MasterNames = ResourcesOf(*G.Master, nullptr, Unmapped);
      Master = RowOf(*G.Master, MasterNames);
      // Categories that name no resource are kept as a line of their own, so an export can write
      // them out again.
      if (!Unmapped.empty()) Master.Extra += (Master.Extra.empty() ? "" : "\r\n") + Unmapped;
    }
    std::vector<TStoredAppt> Overrides;
    for (const TCalEvent* O : G.Overrides) {
      TCalEvent Own = *O;
      // Brought into the series' form first, since the text is used both for the row's ID and,
      // when cancelled, as an entry in ExDates.
      if (G.Master) Own.RecurrenceID = RecurrenceIn(O->RecurrenceID, *G.Master);
      if (O->Cancelled && G.Master) {
        // A cancelled occurrence is one the series leaves out.
        Master.ExDates += (Master.ExDates.empty() ? "" : ",") + Own.RecurrenceID;
        continue;
      }
      // An override that names no resource takes those of its series before the chosen one is
      // tried.
      TStoredAppt Row = RowOf(Own, ResourcesOf(Own, G.Master ? &MasterNames : nullptr, Unmapped));
      if (!Unmapped.empty()) Row.Extra += (Row.Extra.empty() ? "" : "\r\n") + Unmapped;
      Overrides.push_back(Checked(Row, *O));
    }
    // Only now is the series complete: the loop above may have added cancelled occurrences to
    // ExDates, and Checked has to see them.
    if (G.Master) Batch.Save.push_back(Checked(Master, *G.Master));
    for (TStoredAppt& O : Overrides) Batch.Save.push_back(std::move(O));
    ++(Exists ? Result.Updated : Result.Added);
  }
  for (const auto& [Name, Count] : File.Skipped)
    Result.Notes.push_back(std::to_string(Count) + " " + Name + (Count == 1 ? " component" : " components") +
                           " left out: the scheduler keeps events only");
  // When every event was unchanged and no resource is new, the store isn't written at all.
  if (!Batch.Empty()) Store.Write(Batch);
  return Result;
}

// ---- export -----------------------------------------------------------------------------------

std::string ExportCalendar(TSchedulerStore& Store, const TExportOptions& Options, TMoment Now, int& Count,
                           std::vector<TStoreProblem>& Problems) {
  // The zone given wins, then the system's; UTC serves when the system's name isn't found.
  const TTimeZone* Display = Options.Display ? Options.Display : TTimeZone::Find(TTimeZone::SystemZoneName());
  if (!Display) Display = &TTimeZone::Utc();
  const std::vector<TStoredAppt> Rows = Store.LoadAll(Problems);
  std::set<std::string> Masters;
  std::map<std::string, std::vector<const TStoredAppt*>> OverridesOf;
  // All series must be known before the overrides are sorted to them, hence two passes. An
  // override whose series isn't stored gets no entry and is later exported as an event of its own.
  for (const TStoredAppt& R : Rows)
    if (!R.IsOverride()) Masters.insert(TextKey(R.ID));
  for (const TStoredAppt& R : Rows)
    if (R.IsOverride() && Masters.count(TextKey(R.SeriesID))) OverridesOf[TextKey(R.SeriesID)].push_back(&R);

  const bool Dated = Options.HasFrom || Options.HasTo;
  // A missing bound becomes the first or last day the store allows, so one comparison serves
  // half-open ranges too.
  const auto FirstDay = Options.HasFrom ? static_cast<std::int64_t>(Trunc(Options.From)) : StoreFirstDay;
  const auto LastDay = Options.HasTo ? static_cast<std::int64_t>(Trunc(Options.To)) : StoreLastDay;
  TMoment From = 0, To = 0, Unused = 0;
  // Each call fills both ends of a day; only the start of the first day and the end of the last
  // are kept.
  DisplayDay(FirstDay, *Display, From, Unused);
  DisplayDay(LastDay, *Display, Unused, To);
  auto ShowsInRange = [&](const TStoredAppt& R) {
    const TStoredAppt S = ShownIn(R, *Display);
    // Any overlap counts, both ends included: for days 10 to 12, a row on days 12 to 14 is taken
    // and one on 13 to 14 is not.
    return S.StartDay <= LastDay && S.EndDay >= FirstDay;
  };
  // The resource is compared with the row's own names; for a series that means the series row, not
  // its overrides.
  auto Chosen = [&](const TStoredAppt& R) {
    if (!Options.Resource.empty() &&
        std::none_of(R.Schedules.begin(), R.Schedules.end(), [&](const std::string& N) { return SameText(N, Options.Resource); }))
      return false;
    if (!Dated) return true;
    if (!R.IsSeries()) return ShowsInRange(R);
    const auto It = OverridesOf.find(TextKey(R.ID));
    std::vector<TStoredAppt> Own;
    if (It != OverridesOf.end())
      for (const TStoredAppt* O : It->second) {
        // One override shown in the range is enough to bring the whole series, even if the rule
        // itself has no occurrence there.
        if (ShowsInRange(*O)) return true;
        Own.push_back(*O);
      }
    // Floating times belong to no zone, so their range runs between wall-clock midnights instead
    // of the display zone's instants.
    const bool Floating = ZoneOf(R) == nullptr;
    TRecurrenceLimits Limits;
    // The question is only whether there is an occurrence at all, so the expansion may stop at the
    // first.
    Limits.MaxOccurrences = 1;
    return !OccurrencesOf(R, Own, Floating ? FirstDay * MsPerDay : From, Floating ? (LastDay + 1) * MsPerDay : To, Limits)
                .empty();
  };

  TCalFile File;
  std::set<std::string> Used;
  for (const TStoredAppt& R : Rows) {
    if (R.IsOverride() && Masters.count(TextKey(R.SeriesID))) continue;  // with its series
    if (!Chosen(R)) continue;
    // A chosen series goes out whole, with its rule and all its overrides, also those outside the
    // range; the dates select events and don't trim them.
    File.Events.push_back(EventOf(R));
    if (const auto It = OverridesOf.find(TextKey(R.ID)); It != OverridesOf.end())
      for (const TStoredAppt* O : It->second) File.Events.push_back(EventOf(*O));
  }
  // Collects the resources in use. A narrowed export lists only these, a full one lists them all.
  for (const TCalEvent& E : File.Events)
    for (const std::string& C : E.Categories) Used.insert(TextKey(C));
  // The store's resources, so that a store made from the file has them in their order.
  for (const TStoredResource& R : Store.Resources())
    if ((!Dated && Options.Resource.empty()) || Used.count(TextKey(R.Name))) File.Resources.push_back(R.Name);
  // Counts events, so a series with two overrides is 3 here, while an import counts it as 1.
  Count = static_cast<int>(File.Events.size());
  return WriteCalendar(File, Now);
}

// ---- the agenda -------------------------------------------------------------------------------

namespace {

// Keeps an item on one line with its tabs as field separators. The backslash is doubled so that a
// typed "\n" can't be taken for a line break.
std::string AgendaText(const std::string& S) {
  std::string Out;
  for (std::size_t I = 0; I < S.size(); ++I) {
    const char C = S[I];
    if (C == '\\') Out += "\\\\";
    else if (C == '\t') Out += "\\t";
    else if (C == '\n') Out += "\\n";
    else if (C == '\r') {
      if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
      Out += "\\n";  // a line break, however written
    } else Out += C;
  }
  return Out;
}

// Reads M as it stands, so callers convert to the display zone beforehand.
std::string DayText(TMoment M) {
  const TCivil C = CivilOf(M);
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", C.Year, C.Month, C.Day);
  return Buf;
}

// Seconds are dropped, not rounded: 09:59:59 shows as 09:59.
std::string TimeText(TMoment M) {
  const TCivil C = CivilOf(M);
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "%02d:%02d", C.Hour, C.Minute);
  return Buf;
}

}  // namespace

std::vector<std::string> AgendaLines(TSchedulerStore& Store, TDate First, TDate Last, const TTimeZone& Display,
                                     std::vector<TStoreProblem>& Problems, const TRecurrenceLimits& Limits) {
  const auto FirstDay = static_cast<std::int64_t>(Trunc(First));
  const auto LastDay = static_cast<std::int64_t>(Trunc(Last));
  TMoment Unused = 0;
  const std::vector<TStoredAppt> Rows = Store.LoadAll(Problems);
  std::map<std::string, std::vector<TStoredAppt>> OverridesOf;
  for (const TStoredAppt& R : Rows)
    if (R.IsOverride()) OverridesOf[TextKey(R.SeriesID)].push_back(R);

  struct TItem {
    TMoment Start, End;  // wall times of the display zone
    bool AllDay;
    std::string Resource, Description;
  };
  std::vector<TItem> Items;
  // Adds one item per resource, so an appointment shared by two gives two lines. Only the start
  // day decides: one that began before FirstDay isn't listed even if it runs into the range.
  // Floating times are taken as they are.
  auto Add = [&](const TStoredAppt& Row) {
    const TTimeZone* Zone = ZoneOf(Row);
    const TMoment Start = Zone ? Display.ToLocal(StoredStart(Row)) : StoredStart(Row);
    const TMoment End = Zone ? Display.ToLocal(StoredEnd(Row)) : StoredEnd(Row);
    if (DayOf(Start) < FirstDay || DayOf(Start) > LastDay) return;
    for (const std::string& Name : Row.Schedules) Items.push_back({Start, End, Row.AllDay, Name, Row.Description});
  };
  for (const TStoredAppt& Row : Rows) {
    if (!Row.IsSeries()) {
      Add(Row);
      continue;
    }
    const TSeries S = SeriesOf(Row);
    // A series whose rule can't be used is reported and skipped, so that it doesn't cost the rest
    // of the agenda.
    if (const std::string Why = SeriesProblem(S); !Why.empty()) {
      Problems.push_back({Row.ID, "Scheduler database \"" + Store.Location() + "\": appointment \"" + Row.ID +
                                      "\" is not shown: " + Why});
      continue;
    }
    const bool Floating = S.Zone == nullptr;
    const auto Own = OverridesOf.find(TextKey(Row.ID));
    // Declared outside the conditional because the reference below may bind to it.
    const std::vector<TStoredAppt> NoOverrides;
    const std::vector<TStoredAppt>& Overrides = Own == OverridesOf.end() ? NoOverrides : Own->second;
    // A month at a time, so that a long span is not cut short by the bound on one expansion;
    // each occurrence in the month its start lies in.
    bool Truncated = false;
    for (std::int64_t Chunk = FirstDay; Chunk <= LastDay && !Truncated; Chunk += 31) {
      // Days 100 to 150 are handled as 100 to 130 and 131 to 150.
      const std::int64_t ChunkLast = std::min(LastDay, Chunk + 30);
      TMoment F = Chunk * MsPerDay, T = (ChunkLast + 1) * MsPerDay;
      if (!Floating) {
        DisplayDay(Chunk, Display, F, Unused);
        DisplayDay(ChunkLast, Display, Unused, T);
      }
      for (const TStoredAppt& O : OccurrencesOf(Row, Overrides, F, T, Limits, &Truncated)) {
        const TMoment Start = Floating ? StoredStart(O) : Display.ToLocal(StoredStart(O));
        // An occurrence that runs from day 130 into 131 can turn up in both expansions; testing
        // its start lists it once.
        if (DayOf(Start) >= Chunk && DayOf(Start) <= ChunkLast) Add(O);
      }
    }
    if (Truncated)
      Problems.push_back({Row.ID, "Scheduler database \"" + Store.Location() + "\": appointment \"" + Row.ID +
                                      "\" is listed only in part: its rule repeats more often than can be expanded at once"});
  }
  std::stable_sort(Items.begin(), Items.end(), [](const TItem& A, const TItem& B) {
    if (A.Start != B.Start) return A.Start < B.Start;
    // Names are compared without regard to case first. The exact comparison after it separates
    // "Room" from "ROOM", so the order doesn't hang on how the rows were loaded.
    if (const int C = CompareText(A.Resource, B.Resource); C != 0) return C < 0;
    if (A.Resource != B.Resource) return A.Resource < B.Resource;
    return A.Description < B.Description;
  });
  std::vector<std::string> Lines;
  for (const TItem& I : Items) Lines.push_back(AgendaLine(I.Start, I.End, I.AllDay, I.Resource, I.Description));
  return Lines;
}

std::string AgendaLine(TMoment Start, TMoment End, bool AllDay, const std::string& Resource,
                       const std::string& Description) {
  // Gives three fields parted by tabs. The first reads "2024-05-13 09:00-10:30", or "2024-05-13
  // 22:00-2024-05-14 01:00" when it ends on another day, which includes an end at exactly
  // midnight. An all-day item shows only its first day.
  std::string When = DayText(Start);
  if (AllDay) When += " all-day";
  else if (DayOf(End) == DayOf(Start)) When += " " + TimeText(Start) + "-" + TimeText(End);
  else When += " " + TimeText(Start) + "-" + DayText(End) + " " + TimeText(End);
  return When + "\t" + AgendaText(Resource) + "\t" + AgendaText(Description);
}

}  // namespace kirva
