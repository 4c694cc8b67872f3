// iCalendar files read and written: faults named by their line, the shapes Google Calendar,
// Outlook and Thunderbird write, zones found in the system's database, and a file written
// and read again giving the same events.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "apps/Calendar/ICalendar.h"
#include "apps/Calendar/Tests/CalendarTestSupport.h"

namespace kirva {
namespace {

using caltest::At;
using caltest::Text;

// Binary mode hands the parser the file's own CRLF ends and octets. A missing file only records a
// failure and yields an empty string, which ReadCalendar then rejects for having no
// BEGIN:VCALENDAR.
std::string ReadFile(const std::string& Name) {
  std::ifstream In(std::string(KIRVA_CALENDAR_TEST_FILES) + "/" + Name, std::ios::binary);
  EXPECT_TRUE(In) << Name;
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A calendar around the given lines of one event (its BEGIN:VEVENT on line 3).
std::string Event(const std::string& Lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:u1\r\n" + Lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(ICalendarTest, AFileThatCannotBeReadNamesTheLineAndTheReason) {
  TIcalLimits Small;
  Small.MaxDepth = 3;
  Small.MaxLineBytes = 200;
  Small.MaxDates = 3;
  const struct {
    std::string Text;
    int Line;
    const char* Reason;
  } Cases[] = {
      {"hello\r\n", 1, "the property HELLO has no \":\" before its value"},
      {"@home\r\n", 1, "expected a property name"},
      {"", 1, "it has no BEGIN:VCALENDAR"},
      {"BEGIN:VEVENT\r\nEND:VEVENT\r\n", 1, "expected BEGIN:VCALENDAR, found BEGIN:VEVENT"},
      {"SUMMARY:x\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 1, "stands outside BEGIN:VCALENDAR"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VCALENDAR\r\n", 3, "END:VCALENDAR does not close BEGIN:VEVENT of line 2"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\n", 2, "BEGIN:VEVENT is never closed"},
      {" folded\r\nBEGIN:VCALENDAR\r\n", 1, "a folded line continues no line"},
      {"BEGIN:VCALENDAR\r\nSUMMARY;X-A=\"open:x\r\nEND:VCALENDAR\r\n", 2, "has no closing quote"},
      {"BEGIN:VCALENDAR\r\nSUMMARY;=x:y\r\nEND:VCALENDAR\r\n", 2, "has no name or no \"=\""},
      {"BEGIN:VCALENDAR\r\nSUMMARY no colon\r\nEND:VCALENDAR\r\n", 2, "has no \":\" before its value"},
      {"BEGIN:VCALENDAR\r\nSUMMARY:a\x01" "b\r\nEND:VCALENDAR\r\n", 2, "holds a control character"},
      {"BEGIN:VCALENDAR\r\nSUMMARY:caf\xC3\r\nEND:VCALENDAR\r\n", 2, "is not UTF-8 text"},
      {"BEGIN:VCALENDAR\r\nSUMMARY:\xC0\xAF\r\nEND:VCALENDAR\r\n", 2, "is not UTF-8 text"},
      {"BEGIN:VCALENDAR\r\nBEGIN:A\r\nBEGIN:B\r\nBEGIN:C\r\n", 4, "nested deeper than 3"},
      {"BEGIN:VCALENDAR\r\nX-LONG:" + std::string(150, 'x') + "\r\n " + std::string(100, 'y') + "\r\nEND:VCALENDAR\r\n",
       2, "longer than 200 bytes"},
      {"BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n", 2, "is not iCalendar 2.0 (it is the older vCalendar)"},
      {Event("SUMMARY:no start\r\n"), 3, "the event has no DTSTART"},
      {Event("DTSTART:20241301T090000Z\r\n"), 5, "DTSTART \"20241301T090000Z\" is not a date-time"},
      {Event("DTSTART;VALUE=DATE:20240101T090000\r\n"), 5, "is not a date"},
      {Event("DTSTART:20240101T090000Z\r\nDTSTART:20240102T090000Z\r\n"), 6, "a second DTSTART (the first is on line 5)"},
      {Event("DTSTART:20240101T090000Z\r\nDTEND:20240101T080000Z\r\n"), 6, "ends before it starts"},
      {Event("DTSTART:20240101T090000Z\r\nDTEND:20240101T100000Z\r\nDURATION:PT1H\r\n"), 7, "both DTEND (line 6) and DURATION"},
      {Event("DTSTART:20240101T090000Z\r\nDURATION:soon\r\n"), 6, "DURATION \"soon\" is not a duration"},
      {Event("DTSTART;VALUE=DATE:20240101\r\nDTEND:20240102T100000Z\r\n"), 6, "DTEND is a date-time and DTSTART a date"},
      {Event("DTSTART;TZID=Mars/Olympus:20240101T090000\r\n"), 5,
       "the time zone \"Mars/Olympus\" is not in the system's zone database and the file does not define it"},
      {Event("DTSTART:20240101T090000Z\r\nRRULE:FREQ=FORTNIGHTLY\r\n"), 6, "RRULE \"FREQ=FORTNIGHTLY\" cannot be read"},
      {Event("DTSTART:20240101T090000Z\r\nSEQUENCE:two\r\n"), 6, "SEQUENCE \"two\" is not a whole number"},
      {Event("DTSTART:20240101T090000Z\r\nLAST-MODIFIED:yesterday\r\n"), 6, "LAST-MODIFIED \"yesterday\" is not a date-time"},
      {Event("DTSTART:20240101T090000Z\r\nEXDATE:20240102T090000Z,20240103T090000Z\r\n"
             "EXDATE:20240104T090000Z,20240105T090000Z\r\n"),
       7, "more than 3 EXDATE values"},
      {Event("DTSTART:20240101T090000Z\r\nRDATE:20240102T090000Z,someday\r\n"), 6, "RDATE \"someday\" is not a date-time"},
  };
  for (const auto& C : Cases) {
    try {
      ReadCalendar(C.Text, Small);
      // Reached only when ReadCalendar returns, which means that a faulty text was accepted. The
      // loop goes on, so one run reports every case that fails.
      ADD_FAILURE() << "read: " << C.Text;
    } catch (const EIcalError& E) {
      EXPECT_EQ(E.Line(), C.Line) << E.Message();
      // The reason is searched for a fragment, because some reasons also quote the name or value
      // from the file.
      EXPECT_NE(E.Reason().find(C.Reason), std::string::npos) << E.Message();
      // rfind with position 0 can match only at the very start, so this asks that the message
      // begin with "line N: ".
      EXPECT_EQ(E.Message().rfind("line " + std::to_string(C.Line) + ": ", 0), 0u) << E.Message();
    }
  }
}

TEST(ICalendarTest, LinesUnfoldAndFoldWithoutBreakingACharacter) {
  // LF alone and CR alone end lines too; a blank line is passed over.
  const auto Cals = ParseIcal("BEGIN:VCALENDAR\nX-A;P=\"a;b:c\",d:va\r\n lue\r\rX-B:\xC3\r\n \xA4\r\nEND:VCALENDAR");
  ASSERT_EQ(Cals.size(), 1u);
  // Two properties, not three or four: neither the folded pieces nor the blank line may count as
  // properties of their own.
  ASSERT_EQ(Cals[0].Properties.size(), 2u);
  // Inside quotes, ";" and ":" are plain characters and do not end the parameter. The quotes are
  // dropped and the two values of P come back joined by a comma.
  EXPECT_EQ(Cals[0].Properties[0].Param("P"), "a;b:c,d");
  EXPECT_EQ(Cals[0].Properties[0].Value, "value");
  EXPECT_EQ(Cals[0].Properties[1].Value, "\xC3\xA4");  // a character folded in two is whole again
  // Lines are counted as they stand in the file, before unfolding: X-A is on 2, its continuation
  // on 3, the blank line is 4, so X-B begins on 5.
  EXPECT_EQ(Cals[0].Properties[1].Line, 5);

  std::string Long = "SUMMARY:";
  // The line comes to 8 + 60 * 3 = 188 octets and needs folding more than once. The width does not
  // fall on a character's end: 22 characters after "SUMMARY:" make 74 octets and a 23rd would make
  // 77, so the fold has to come before the 75th octet.
  for (int I = 0; I < 60; ++I) Long += "\xE2\x82\xAC";  // three octets each
  const std::string Folded = FoldLine(Long);
  std::size_t From = 0;
  std::string Back;
  // Walks the folded text piece by piece, counting on FoldLine to end each piece, the last
  // included, with CRLF.
  while (From < Folded.size()) {
    const std::size_t End = Folded.find("\r\n", From);
    const std::string Part = Folded.substr(From, End - From);
    EXPECT_LE(Part.size(), 75u);
    // In UTF-8 an octet of the form 10xxxxxx continues a character. A piece whose first octet
    // after the fold's space has that form (0x82 & 0xC0 is 0x80) would begin inside a character;
    // 0xE2 gives 0xC0 and passes.
    EXPECT_NE(static_cast<unsigned char>(Part[Part[0] == ' ' ? 1 : 0]) & 0xC0, 0x80u) << "a character was cut";
    // Only continuation pieces carry the space that marks a fold, so the first is taken whole and
    // the others lose one octet.
    Back += From == 0 ? Part : Part.substr(1);
    From = End + 2;
  }
  EXPECT_EQ(Back, Long);

  EXPECT_EQ(EscapeText("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
  // Reading accepts both \n and \N as a line break, while EscapeText above writes the small
  // letter.
  EXPECT_EQ(UnescapeText("a\\,b\\;c\\\\d\\ne\\Nf"), "a,b;c\\d\ne\nf");
  // The list is split at bare commas only, so "Room\, B" stays one entry. The empty entry between
  // two commas is kept, and escapes are resolved in each entry.
  EXPECT_EQ(SplitTextList("Room A,Room\\, B,,x\\\\"), (std::vector<std::string>{"Room A", "Room, B", "", "x\\"}));
}

// A changed or cancelled occurrence shares its series' UID, so the recurrence id is needed to tell
// them apart; left out, it selects the event that has none. The pointer leads into F.Events and
// holds only while that vector stays unchanged. Returns nullptr when nothing matches.
const TCalEvent* Find(const TCalFile& F, const std::string& UID, const std::string& Rid = "") {
  for (const TCalEvent& E : F.Events)
    if (E.UID == UID && E.RecurrenceID == Rid) return &E;
  return nullptr;
}

TEST(ICalendarTest, GoogleCalendarsExportReads) {
  const TCalFile F = ReadCalendar(ReadFile("google.ics"));
  ASSERT_EQ(F.Events.size(), 5u);
  const TCalEvent* Series = Find(F, "3c1f0a2b7d9e4f6a8b0c1d2e3f4a5b6c@google.com");
  ASSERT_NE(Series, nullptr);
  EXPECT_EQ(Series->TZID, "Europe/Berlin");
  EXPECT_EQ(Text(Series->Start), "2024-03-04 08:00");  // UTC
  EXPECT_EQ(Series->End - Series->Start, 30 * MsPerMinute);
  // Compared as text, so the order of the parts matters as well. UNTIL is one second before 09:00
  // in Berlin on 29 April (07:00 UTC in summer time), which leaves that Monday out.
  EXPECT_EQ(Series->RRule, "FREQ=WEEKLY;UNTIL=20240429T065959Z;BYDAY=MO");  // as libical writes it
  // The same 09:00 wall time as the start, but 07:00 in UTC rather than 08:00, because Berlin's
  // clocks went forward on 31 March.
  EXPECT_EQ(Series->ExDates, "20240401T070000Z");
  EXPECT_EQ(Series->Sequence, 2);
  EXPECT_EQ(Series->LastModified, "20240225T080000Z");
  EXPECT_TRUE(Series->AlarmEnabled);
  EXPECT_EQ(Series->AlarmAdvance, 10);
  EXPECT_EQ(Series->Categories, std::vector<std::string>{"Room A"});
  // What the scheduler does not use is kept as it came.
  EXPECT_NE(Series->Extra.find("DESCRIPTION:Weekly check of the rooms.\\nBring the list\\, and the keys."),
            std::string::npos);
  EXPECT_NE(Series->Extra.find("LOCATION:Room A"), std::string::npos);
  EXPECT_EQ(Series->Extra.find("DTSTAMP"), std::string::npos);
  // The appointment's alarm is kept whole (its text), marked as the appointment's, and
  // written back once, with the appointment's advance.
  EXPECT_NE(Series->Extra.find("BEGIN:VALARM\r\nX-KIRVA-ALARM:OWN\r\nACTION:DISPLAY\r\nDESCRIPTION:This is an event reminder"),
            std::string::npos)
      << Series->Extra;
  // AlarmsOf leaves out the alarm marked as the appointment's own, and this event has no other.
  EXPECT_TRUE(AlarmsOf(Series->Extra).empty());
  // The changes are made to a copy, since Series points into F.Events and is used again below.
  TCalFile Changed = F;
  for (TCalEvent& E : Changed.Events) E.AlarmAdvance = 25;
  const std::string Written = WriteCalendar(Changed, At("2024-06-01 12:00"));
  // The advance now comes from AlarmAdvance and not from the file's 10 minutes. Searching for both
  // lines together shows that the new trigger belongs to the alarm whose text was kept.
  const std::size_t Own = Written.find("DESCRIPTION:This is an event reminder\r\nTRIGGER:-PT25M\r\n");
  EXPECT_NE(Own, std::string::npos) << Written;
  EXPECT_EQ(Written.find("DESCRIPTION:This is an event reminder", Own + 1), std::string::npos);
  // The mark serves only inside Extra and must not reach a written file.
  EXPECT_EQ(Written.find("X-KIRVA-ALARM"), std::string::npos);
  // AlarmAdvance stays at 25, so the flag alone decides whether the alarm is written.
  for (TCalEvent& E : Changed.Events) E.AlarmEnabled = false;
  EXPECT_EQ(WriteCalendar(Changed, At("2024-06-01 12:00")).find("BEGIN:VALARM"), std::string::npos)
      << "an alarm turned off is not written";

  // An exception is found by the start the series had given it, 08:00 UTC, and not by its new
  // start at 10:00.
  const TCalEvent* Late = Find(F, Series->UID, "20240318T080000Z");
  ASSERT_NE(Late, nullptr);
  EXPECT_EQ(Text(Late->Start), "2024-03-18 10:00");
  EXPECT_EQ(Late->Summary, "Room check (late)");
  const TCalEvent* Cancelled = Find(F, Series->UID, "20240325T080000Z");
  ASSERT_NE(Cancelled, nullptr);
  // A cancelled occurrence stays in the list as an event with a flag, so that it can still be
  // matched to its place in the series.
  EXPECT_TRUE(Cancelled->Cancelled);

  const TCalEvent* Easter = Find(F, "0f9e8d7c6b5a@google.com");
  ASSERT_NE(Easter, nullptr);
  EXPECT_TRUE(Easter->AllDay);
  EXPECT_EQ(Easter->TZID, "");
  EXPECT_EQ(Text(Easter->Start), "2024-03-29 00:00");
  // The end of an all-day event is exclusive: midnight on 2 April makes 1 April the last of its
  // four days.
  EXPECT_EQ(Text(Easter->End), "2024-04-02 00:00");
  EXPECT_EQ(Easter->Categories, (std::vector<std::string>{"Room A", "Room B"}));

  const TCalEvent* Talk = Find(F, "7a6b5c4d3e2f1a0b@google.com");
  ASSERT_NE(Talk, nullptr);
  // A start given in UTC names its zone, whereas the all-day event above has an empty TZID.
  EXPECT_EQ(Talk->TZID, "UTC");
  EXPECT_NE(Talk->Extra.find("ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;CN=Dr. Berger;"
                             "X-NUM-GUESTS=0:mailto:berger@example.com"),
            std::string::npos);
  EXPECT_TRUE(Talk->Categories.empty());
}

TEST(ICalendarTest, OutlooksZonesAreFoundInTheSystemsDatabase) {
  const TCalFile F = ReadCalendar(ReadFile("outlook.ics"));
  ASSERT_EQ(F.Events.size(), 2u);
  const TCalEvent& Review = F.Events[0];
  EXPECT_EQ(Review.UID,
            "040000008200E00074C5B7101A82E00800000000D0A1B2C3D4E5F601000000000000000010000000A1B2C3D4E5F60718293A4B5C6D7E8F");
  EXPECT_EQ(Review.TZID, "Europe/Berlin");  // "W. Europe Standard Time"
  // 14:00 in Berlin, which is two hours ahead of UTC in April.
  EXPECT_EQ(Text(Review.Start), "2024-04-05 12:00");
  EXPECT_EQ(Review.Summary, "Quartalsbesprechung");
  EXPECT_EQ(Review.RRule, "FREQ=MONTHLY;COUNT=4;INTERVAL=3;BYDAY=1FR");
  EXPECT_EQ(Review.AlarmAdvance, 15);
  EXPECT_NE(Review.Extra.find("X-ALT-DESC;FMTTYPE=text/html:<html><body><p>Quarterly review of the bookings.</p>"),
            std::string::npos);
  // A zone of Outlook's own making: the zone of the database with the same offsets.
  const TCalEvent& Call = F.Events[1];
  EXPECT_EQ(Call.TZID, "America/New_York");
  EXPECT_EQ(Text(Call.Start), "2024-03-11 14:00");
  // The moments sample winter time, daylight time and the day before New York's clocks go back on
  // 3 November 2024. By that last date Europe has already changed, so a zone with European change
  // days would differ there.
  for (TMoment M : {At("2024-01-15 12:00"), At("2024-07-15 12:00"), At("2024-11-02 12:00")})
    EXPECT_EQ(TTimeZone::Find(Call.TZID)->OffsetAt(M), TTimeZone::Find("America/New_York")->OffsetAt(M)) << Call.TZID;
}

TEST(ICalendarTest, ThunderbirdsFilesReadWithTheirPrefixedZones) {
  const TCalFile F = ReadCalendar(ReadFile("thunderbird.ics"));
  ASSERT_EQ(F.Events.size(), 3u);
  EXPECT_EQ(F.Events[0].TZID, "America/New_York");
  EXPECT_EQ(F.Events[0].ExDates, "20240115T140000Z");
  EXPECT_EQ(F.Events[0].AlarmAdvance, 5);
  EXPECT_EQ(F.Events[1].RecurrenceID, "20240117T140000Z");
  EXPECT_EQ(F.Events[1].Sequence, 1);
  EXPECT_EQ(F.Events[2].TZID, "Europe/Berlin");  // "/mozilla.org/20050126_1/Europe/Berlin"
  EXPECT_EQ(Text(F.Events[2].Start), "2023-12-15 17:00");
  EXPECT_EQ(F.Events[2].Categories, (std::vector<std::string>{"Room A", "Room B", "Catering"}));
  // A component that is not an event does not make the file unreadable: the events are read and
  // its name is reported in Skipped.
  ASSERT_EQ(F.Skipped.size(), 1u);
  EXPECT_EQ(F.Skipped[0], std::make_pair(std::string("VTODO"), 1));
}

TEST(ICalendarTest, AWrittenFileReadsBackAsTheSameEvents) {
  for (const char* Name : {"google.ics", "outlook.ics", "thunderbird.ics"}) {
    TCalFile F = ReadCalendar(ReadFile(Name));
    // The comma inside "Room, B" has to be escaped on writing and restored on reading; otherwise
    // the list would come back with three entries.
    F.Resources = {"Room A", "Room, B"};
    const std::string Written = WriteCalendar(F, At("2024-06-01 12:00"));
    const TCalFile Back = ReadCalendar(Written);
    EXPECT_EQ(Back.Resources, F.Resources) << Name;
    // Fatal, because the loop below uses one index for both vectors. Comparing by position also
    // checks that the events keep their order.
    ASSERT_EQ(Back.Events.size(), F.Events.size()) << Name;
    for (std::size_t I = 0; I < F.Events.size(); ++I) {
      const TCalEvent& A = F.Events[I];
      const TCalEvent& B = Back.Events[I];
      EXPECT_EQ(B.UID, A.UID);
      EXPECT_EQ(B.TZID, A.TZID) << Name << " " << A.UID;
      EXPECT_EQ(B.AllDay, A.AllDay);
      EXPECT_EQ(B.Start, A.Start) << Name << " " << A.UID;
      EXPECT_EQ(B.End, A.End);
      EXPECT_EQ(B.Summary, A.Summary);
      EXPECT_EQ(B.Categories, A.Categories);
      EXPECT_EQ(B.RRule, A.RRule);
      EXPECT_EQ(B.RDates, A.RDates);
      EXPECT_EQ(B.ExDates, A.ExDates);
      EXPECT_EQ(B.RecurrenceID, A.RecurrenceID);
      EXPECT_EQ(B.Sequence, A.Sequence);
      EXPECT_EQ(B.LastModified, A.LastModified);
      EXPECT_EQ(B.AlarmEnabled, A.AlarmEnabled);
      EXPECT_EQ(B.AlarmAdvance, A.AlarmAdvance);
      // Extra holds the lines kept as they came and the alarms. Exact equality therefore also asks
      // that reading put back the own-alarm mark that writing removed.
      EXPECT_EQ(B.Extra, A.Extra) << Name << " " << A.UID;
    }
    // Every line within 75 octets, every zone the events use defined once.
    std::size_t From = 0;
    while (From < Written.size()) {
      const std::size_t End = Written.find("\r\n", From);
      // Stops the test if the last line lacks its CRLF, since the next step is computed from End.
      // The length checked below leaves out the CRLF itself.
      ASSERT_NE(End, std::string::npos);
      EXPECT_LE(End - From, 75u);
      From = End + 2;
    }
    // UTC times and all-day dates need no zone definition.
    for (const TCalEvent& E : F.Events)
      if (!E.TZID.empty() && E.TZID != "UTC") {
        EXPECT_NE(Written.find("BEGIN:VTIMEZONE\r\nTZID:" + E.TZID + "\r\n"), std::string::npos) << E.TZID;
      }
  }
}

TEST(ICalendarTest, AStartInASpringGapRepeatsAtItsWallTime) {
  // Sundays at 02:30 in Berlin from the day the clocks go forward: that one is at 03:30,
  // the others at 02:30.
  const TCalFile F = ReadCalendar(Event("DTSTART;TZID=Europe/Berlin:20240331T023000\r\n"
                                        "DURATION:PT30M\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"));
  ASSERT_EQ(F.Events.size(), 1u);
  // The series receives the start only as an instant: 02:30 does not exist that day, so it is
  // taken at the offset before the change, 01:30 UTC, which Berlin's clocks show as 03:30. The
  // later Sundays must still fall at 02:30, so the rule and dates the reader produced are passed
  // on together with the zone.
  TSeries S;
  S.Start = F.Events[0].Start;
  S.End = F.Events[0].End;
  S.Zone = TTimeZone::Find("Europe/Berlin");
  S.RRule = F.Events[0].RRule;
  S.RDates = F.Events[0].RDates;
  std::vector<std::string> Local;
  for (const TOccurrence& O : ExpandSeries(S, At("2024-01-01 00:00"), At("2025-01-01 00:00")))
    Local.push_back(Text(S.Zone->ToLocal(O.Start)));
  EXPECT_EQ(Local, (std::vector<std::string>{"2024-03-31 03:30", "2024-04-07 02:30", "2024-04-14 02:30"}));
}

}  // namespace
}  // namespace kirva

namespace kirva {
namespace {

// An RDATE period is an occurrence of its own length: read with its end (given as an end or
// a duration, in the event's zone or in UTC), expanded with it, written back as a period.
TEST(ICalendarTest, AnRdatePeriodKeepsItsOwnLengthThroughReadingExpandingAndWriting) {
  // The added dates cover a period given by its length, one given by its end, one in UTC, and a
  // plain date-time with no length of its own.
  const std::string File = Event(
      "DTSTART;TZID=Europe/Berlin:20240506T090000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
      "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20240508T140000/PT2H30M,20240509T080000/20240509T081500\r\n"
      "RDATE;VALUE=PERIOD:20240510T100000Z/20240510T120000Z\r\n"
      "RDATE:20240511T100000Z\r\nSUMMARY:Clinic\r\n");
  const TCalFile F = ReadCalendar(File);
  ASSERT_EQ(F.Events.size(), 1u);
  const TCalEvent& E = F.Events[0];
  // Every form is stored in UTC, and each period as start/end. Berlin is at UTC+2 in May, so 14:00
  // with PT2H30M becomes 12:00 to 14:30. The plain date-time is stored without an end.
  EXPECT_EQ(E.RDates,
            "20240508T120000Z/20240508T143000Z,20240509T060000Z/20240509T061500Z,20240510T100000Z/20240510T120000Z,"
            "20240511T100000Z");
  TSeries S;
  S.Start = E.Start;
  S.End = E.End;
  S.Zone = TTimeZone::Find(E.TZID);
  S.RRule = E.RRule;
  S.RDates = E.RDates;
  EXPECT_EQ(SeriesProblem(S), "");
  std::vector<std::string> Got;
  for (const TOccurrence& O : ExpandSeries(S, At("2024-05-01 00:00"), At("2024-06-01 00:00")))
    Got.push_back(Text(O.Start) + "-" + Text(O.End) + " " + O.RecurrenceID);
  // The plain date of 11 May takes the event's own hour, while the periods keep theirs. Added
  // dates are sorted in among the rule's two Mondays, and each recurrence id is made from the
  // start alone, without the period's end.
  EXPECT_EQ(Got, (std::vector<std::string>{
                     "2024-05-06 07:00-2024-05-06 08:00 20240506T070000Z",
                     "2024-05-08 12:00-2024-05-08 14:30 20240508T120000Z",
                     "2024-05-09 06:00-2024-05-09 06:15 20240509T060000Z",
                     "2024-05-10 10:00-2024-05-10 12:00 20240510T100000Z",
                     "2024-05-11 10:00-2024-05-11 11:00 20240511T100000Z",
                     "2024-05-13 07:00-2024-05-13 08:00 20240513T070000Z",
                 }));
  // A long period reaches the series' end; one that meets the window from before is in it.
  EXPECT_EQ(Text(SeriesEnd(S)), "2024-05-13 08:00");
  // The period of 8 May runs from 12:00 to 14:30 and so overlaps this window. With the event's one
  // hour it would have ended at 13:00 and the window would be empty.
  EXPECT_EQ(ExpandSeries(S, At("2024-05-08 14:00"), At("2024-05-08 15:00")).size(), 1u);

  const std::string Written = WriteCalendar(F, At("2024-06-01 12:00"));
  // The comma at the end of the text searched for shows that the periods share one property.
  EXPECT_NE(Written.find("RDATE;VALUE=PERIOD:20240508T120000Z/20240508T143000Z,"), std::string::npos) << Written;
  const TCalFile Back = ReadCalendar(Written);
  ASSERT_EQ(Back.Events.size(), 1u);
  EXPECT_EQ(Back.Events[0].RDates, E.RDates);

  // A period must be one, and must not end before it starts.
  for (const char* Bad : {"RDATE;VALUE=PERIOD:20240508T120000Z\r\n", "RDATE;VALUE=PERIOD:20240508T120000Z/20240508T110000Z\r\n",
                          "RDATE;VALUE=PERIOD:20240508T120000Z/-PT1H\r\n", "RDATE;VALUE=PERIOD:20240508/20240509\r\n"}) {
    // In turn: a start with no end, an end an hour before the start, a negative length, and dates
    // where date-times are needed.
    const std::string Text_ = Event(std::string("DTSTART:20240506T090000Z\r\n") + Bad);
    EXPECT_THROW(ReadCalendar(Text_), EIcalError) << Bad;
  }
}

}  // namespace
}  // namespace kirva

namespace kirva {
namespace {

// Every alarm of an event is kept in its place, the appointment's own being the first that
// is relative to the start; marks of the scheduler's own that a file carries count for nothing.
TEST(ICalendarTest, EveryAlarmIsKeptInItsPlaceAndTheSchedulersMarksCannotBeForged) {
  const std::string File = Event(
      "DTSTART:20240610T100000Z\r\nDTEND:20240610T110000Z\r\nSUMMARY:Visit\r\nX-KIRVA-RANGE:THISANDFUTURE\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Over\r\nTRIGGER;RELATED=END:PT0S\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nX-KIRVA-ALARM:OWN\r\nACTION:DISPLAY\r\nDESCRIPTION:Day before\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n");
  const TCalFile F = ReadCalendar(File);
  ASSERT_EQ(F.Events.size(), 1u);
  const TCalEvent& E = F.Events[0];
  // The first alarm is relative to the end and cannot be the appointment's own. The second, ten
  // minutes before the start, is chosen even though the third carries the mark.
  EXPECT_TRUE(E.AlarmEnabled);
  EXPECT_EQ(E.AlarmAdvance, 10);
  EXPECT_FALSE(IsThisAndFuture(E.Extra));
  // The audio alarm is absent here because it is the appointment's own. The other two keep their
  // order, and the day-before alarm counts as an ordinary one despite its mark.
  EXPECT_EQ(AlarmsOf(E.Extra), (std::vector<TCalAlarm>{{TCalAlarm::arEnd, 0, 0}, {TCalAlarm::arStart, -MsPerDay, 0}}));
  const std::string Written = WriteCalendar(F, At("2024-06-01 12:00"));
  EXPECT_EQ(Written.find("X-KIRVA"), std::string::npos) << Written;
  EXPECT_EQ(Written.find("RANGE="), std::string::npos);
  EXPECT_LT(Written.find("RELATED=END"), Written.find("ACTION:AUDIO")) << "the alarms' order";
  const TCalFile Back = ReadCalendar(Written);
  ASSERT_EQ(Back.Events.size(), 1u);
  // Reading the written file must choose the same own alarm again. That rests on the alarms'
  // order, since the file carries no mark to go by.
  EXPECT_EQ(Back.Events[0].Extra, E.Extra);
  EXPECT_EQ(Back.Events[0].AlarmAdvance, 10);
}

}  // namespace
}  // namespace kirva
