/*
 * Decides whether an appointment can be kept and how two copies of it differ, and carries
 * appointments between the stored form and the live TKIRVAAppt. Nothing here touches a database.
 * Checks return an empty string for "fine" and otherwise a clause that fits into a longer message:
 * StoreProblem builds on StoreNameProblem, which builds on StoreTextProblem, while Problem judges
 * days and times separately. ChangedFields is the one definition of a difference, and SameContent
 * rests on it.
 */
#include "apps/Store/SchedulerStore.h"

#include <cmath>

#include "Framework/Classes.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva {

namespace {

// 1.0 is refused because it would be midnight of the next day; isfinite keeps out NaN and
// infinities.
bool IsTimeOfDay(TTime T) { return std::isfinite(T) && T >= 0 && T < 1; }

std::string Moment(std::int64_t Day, TTime Time) {
  return FormatDateTime("yyyy-mm-dd hh:nn", static_cast<double>(Day) + Time);
}

}  // namespace

// Counts characters by the bytes that start one (continuation bytes are 10xxxxxx), so the cut
// falls between UTF-8 characters. With Chars = 3, "abc" comes back whole and "abcd" becomes
// "abc…".
std::string Shortened(const std::string& Text, std::size_t Chars) {
  std::size_t Seen = 0;
  for (std::size_t I = 0; I < Text.size(); ++I)
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80 && Seen++ == Chars)
      return Text.substr(0, I) + "…";
  return Text;
}

// An ID that is not valid text is described instead of quoted, so the message itself stays valid
// UTF-8.
std::string ApptSubject(const std::string& ID) {
  return StoreTextProblem(ID).empty() ? "appointment \"" + Shortened(ID) + "\""
                                      : std::string("an appointment whose ID is not UTF-8");
}

std::string ResourceSubject(const std::string& Name) {
  return StoreTextProblem(Name).empty() ? "resource \"" + Shortened(Name) + "\""
                                        : std::string("a resource whose name is not UTF-8");
}

// Both end days count in full; the times are not looked at.
bool TStoredAppt::Covers(const std::string& Name, std::int64_t Day) const {
  if (Day < StartDay || Day > EndDay) return false;
  for (const std::string& S : Schedules)
    if (SameText(S, Name)) return true;
  return false;
}

bool TStoreChange::TPlace::Covers(const std::string& Name, std::int64_t Day) const {
  if (Day < StartDay || Day > EndDay) return false;
  for (const std::string& S : Schedules)
    if (SameText(S, Name)) return true;
  return false;
}

bool TStoredAppt::SameContent(const TStoredAppt& Other) const { return ChangedFields(Other).empty(); }

// The ID is not compared. The result holds words for a message, so a day and its time share one
// label, as do RRule and RDates.
std::vector<std::string> TStoredAppt::ChangedFields(const TStoredAppt& Other) const {
  std::vector<std::string> Fields;
  // Order counts: the same names in another sequence are a change. The size comparison must come
  // first, as it keeps Other.Schedules[I] in range.
  bool SameNames = Schedules.size() == Other.Schedules.size();
  for (std::size_t I = 0; SameNames && I < Schedules.size(); ++I)
    SameNames = SameText(Schedules[I], Other.Schedules[I]);
  if (!SameNames) Fields.push_back("schedules");
  if (StartDay != Other.StartDay || StartTime != Other.StartTime) Fields.push_back("start");
  if (EndDay != Other.EndDay || EndTime != Other.EndTime) Fields.push_back("end");
  if (Description != Other.Description) Fields.push_back("description");
  if (Color != Other.Color) Fields.push_back("colour");
  if (BarColor != Other.BarColor) Fields.push_back("bar colour");
  if (AlarmEnabled != Other.AlarmEnabled) Fields.push_back("alarm");
  if (AlarmAdvance != Other.AlarmAdvance) Fields.push_back("alarm advance");
  if (Data != Other.Data) Fields.push_back("data");
  if (TZID != Other.TZID) Fields.push_back("time zone");
  if (AllDay != Other.AllDay) Fields.push_back("all-day");
  if (RRule != Other.RRule || RDates != Other.RDates) Fields.push_back("repetition");
  if (ExDates != Other.ExDates) Fields.push_back("exceptions");
  if (SeriesID != Other.SeriesID || RecurrenceID != Other.RecurrenceID) Fields.push_back("series");
  if (Extra != Other.Extra) Fields.push_back("calendar data");
  return Fields;
}

namespace {

// The forms a RECURRENCE-ID takes in an occurrence's ID: a UTC date-time, a floating one, a
// date.
bool IsRecurrenceText(const std::string& S) {
  // Reads without checking bounds, so the length of S must be settled before each call.
  auto Digits = [&](std::size_t From, std::size_t Count) {
    for (std::size_t I = From; I < From + Count; ++I)
      if (S[I] < '0' || S[I] > '9') return false;
    return true;
  };
  if (S.size() == 8) return Digits(0, 8);
  if (S.size() != 15 && S.size() != 16) return false;
  // Only the shape is tested, not the calendar: 20240131T090000Z passes, and so would month 99.
  return Digits(0, 8) && S[8] == 'T' && Digits(9, 6) && (S.size() == 15 || S[15] == 'Z');
}

}  // namespace

std::string OccurrenceID(const std::string& SeriesID, const std::string& RecurrenceID) {
  return SeriesID + "#" + RecurrenceID;
}

// Both outputs are cleared before ID is read, so ID must not be the same string as either of them.
// On false they stay empty.
bool SplitOccurrenceID(const std::string& ID, std::string& SeriesID, std::string& RecurrenceID) {
  SeriesID.clear();
  RecurrenceID.clear();
  // The last "#" separates, since a series ID may contain one itself: "a#b#20240131" gives "a#b"
  // and "20240131".
  const auto Hash = ID.rfind('#');
  if (Hash == std::string::npos || Hash == 0 || !IsRecurrenceText(ID.substr(Hash + 1))) return false;
  SeriesID = ID.substr(0, Hash);
  RecurrenceID = ID.substr(Hash + 1);
  return true;
}

std::string TStoredAppt::Problem() const {
  if (ID.empty()) return "it has no ID";
  if (StartDay < StoreFirstDay || StartDay > StoreLastDay || EndDay < StoreFirstDay ||
      EndDay > StoreLastDay)
    return "its dates lie outside the calendar";
  if (!IsTimeOfDay(StartTime) || !IsTimeOfDay(EndTime)) return "its times are not times of day";
  // The appointment's own rule: an end within the first second of a day is that day's end.
  const TTime End = EndTime <= EncodeTime(0, 0, 0, 999) ? EncodeTime(23, 59, 59, 0) : EndTime;
  // An end of 00:00 on the start day is compared as 23:59:59, so 22:00 to 00:00 passes. Equal
  // times such as 09:00 to 09:00 are refused. The message shows the end as stored, not the
  // adjusted one.
  if (EndDay < StartDay || (EndDay == StartDay && StartTime >= End))
    return "it ends before it starts (" + Moment(StartDay, StartTime) + " to " +
           Moment(EndDay, EndTime) + ")";
  return {};
}

std::string StoreTextProblem(const std::string& Text) {
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* End = P + Text.size();
  while (P < End) {
    const unsigned char C = *P;
    // NUL is valid UTF-8, but PostgreSQL text cannot hold it.
    if (C == 0) return "it holds a NUL character";
    if (C < 0x80) {
      ++P;
      continue;
    }
    // The shortest form only, no surrogates, nothing past U+10FFFF.
    int Length = 0;
    std::uint32_t Code = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards lies past U+10FFFF; 80 to BF are
    // continuation bytes with no start.
    if (C >= 0xC2 && C <= 0xDF) Length = 2, Code = C & 0x1F;
    else if (C >= 0xE0 && C <= 0xEF) Length = 3, Code = C & 0x0F;
    else if (C >= 0xF0 && C <= 0xF4) Length = 4, Code = C & 0x07;
    else return "it is not UTF-8";
    // Must precede the loop, which reads up to P[Length - 1].
    if (End - P < Length) return "it is not UTF-8";
    for (int I = 1; I < Length; ++I) {
      if ((P[I] & 0xC0) != 0x80) return "it is not UTF-8";
      // Each continuation byte adds six bits: E2 82 AC gives 2, then 130, then 8364 (U+20AC).
      Code = Code << 6 | (P[I] & 0x3F);
    }
    // Two-byte forms need no test here, as a lead of C2 already means at least U+0080.
    if ((Length == 3 && (Code < 0x800 || (Code >= 0xD800 && Code <= 0xDFFF))) ||
        (Length == 4 && (Code < 0x10000 || Code > 0x10FFFF)))
      return "it is not UTF-8";
    P += Length;
  }
  return {};
}

std::string StoreNameProblem(const std::string& Name) {
  if (Name.empty()) return "it is empty";
  if (std::string Why = StoreTextProblem(Name); !Why.empty()) return Why;
  std::size_t Chars = 0;
  // Counting start bytes gives characters only because the text has just been found valid. The
  // limit is therefore in characters, unlike the description's, which is in bytes.
  for (unsigned char C : Name) Chars += (C & 0xC0) != 0x80;
  if (Chars > StoreMaxNameChars)
    return "it is longer than " + std::to_string(StoreMaxNameChars) + " characters";
  return {};
}

std::string TStoredAppt::StoreProblem() const {
  if (std::string Why = StoreNameProblem(ID); !Why.empty()) return "its ID cannot be stored: " + Why;
  for (const std::string& Name : Schedules)
    if (std::string Why = StoreNameProblem(Name); !Why.empty())
      return "the name of its " + ResourceSubject(Name) + " cannot be stored: " + Why;
  if (std::string Why = StoreTextProblem(Description); !Why.empty())
    return "its description cannot be stored: " + Why;
  if (Description.size() > StoreMaxDescriptionBytes) return "its description is longer than 1 MB";
  return {};
}

// The time zone, repetition, series and Extra fields keep their defaults, so a caller that needs
// them must fill them in afterwards.
TStoredAppt TStoredAppt::FromAppt(const TKIRVAAppt& Appt) {
  TStoredAppt A;
  A.ID = Appt.ID();
  for (int I = 0; I < Appt.ScheduleCount(); ++I) A.Schedules.push_back(Appt.GetSchedule(I));
  A.StartDay = Trunc(Appt.StartDate());
  A.StartTime = Appt.StartTime();
  A.EndDay = Trunc(Appt.EndDate());
  A.EndTime = Appt.EndTime();
  A.Description = Appt.Description();
  A.Color = Appt.Color();
  A.BarColor = Appt.BarColor();
  A.AlarmEnabled = Appt.AlarmEnabled();
  A.AlarmAdvance = Appt.AlarmAdvance();
  A.Data = Appt.Data();
  A.AllDay = Appt.AllDay();
  return A;
}

// Leaves the ID alone and passes on none of the time zone, repetition or series fields.
void TStoredAppt::ApplyTo(TKIRVAAppt& Appt) const {
  // Times first: they are the one part that can be refused, and then nothing has changed.
  Appt.SetStartEnd(static_cast<double>(StartDay), StartTime, static_cast<double>(EndDay), EndTime);
  Appt.SetDescription(Description);
  Appt.SetColor(Color);
  Appt.SetBarColor(BarColor);
  Appt.SetAlarmEnabled(AlarmEnabled);
  Appt.SetAlarmAdvance(AlarmAdvance);
  Appt.SetData(Data);
  Appt.SetAllDay(AllDay);
  TStringList Names;
  for (const std::string& Name : Schedules) Names.Add(Name);
  Appt.AssignSchedules(Names);
}

// Going through TextKey lets spellings with the same key share one rule.
std::string OverlapRuleKey(const std::string& Resource) { return "no-overlaps:" + TextKey(Resource); }

// The fallback for stores that do not override it: it throws, so a caller cannot take the rule as
// kept.
void TSchedulerStore::SetForbidsOverlaps(const std::string& Resource, bool) {
  throw EStoreError(Location() + ": the rule for " + Resource + " cannot be kept in this store");
}

}  // namespace kirva
