// iCalendar files through the store: RFC 5545's rules imported and listed by the agenda in
// their zone and in UTC, the files of other calendars, export and import again, the UID and
// SEQUENCE rules, and a refused file that leaves the store as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/Calendar/Tests/CalendarTestSupport.h"
#include "apps/Store/IcsTransfer.h"
#include "apps/Store/SqliteStore.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;
using caltest::At;

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::string Sample(const std::string& Name) { return ReadFile(std::string(KIRVA_CALENDAR_TEST_FILES) + "/" + Name); }

std::string Calendar(const std::string& Events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + Events + "END:VCALENDAR\r\n";
}

// A series of occurrences Minutes long (exactly: also across a change of offset).
std::string SeriesEvent(const std::string& UID, const char* Zone, const char* LocalStart, int Minutes,
                        const std::string& Rule, const std::string& Summary, const std::string& Room = "Room A") {
  return "BEGIN:VEVENT\r\nUID:" + UID + "\r\nDTSTART;TZID=" + Zone + ":" + IcalDateTime(At(LocalStart), false) +
         "\r\nDURATION:PT" + std::to_string(Minutes) + "M\r\nRRULE:" + Rule + "\r\nSUMMARY:" + Summary +
         "\r\nCATEGORIES:" + Room + "\r\nEND:VEVENT\r\n";
}

class IcsTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-ics-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    FStore = std::make_unique<TSqliteStore>(DbPath());
    FStore->SetResourceShown("Room A", true);
    FStore->SetResourceShown("Room B", true);
  }
  void TearDown() override {
    FStore.reset();
    fs::remove_all(FDir);
  }
  std::string DbPath() const { return (FDir / "test.db").string(); }
  std::vector<std::string> Agenda(const char* First, const char* Last, const char* Zone) {
    std::vector<TStoreProblem> Problems;
    auto Lines = AgendaLines(*FStore, DateTimeOf(At(std::string(First) + " 00:00")),
                             DateTimeOf(At(std::string(Last) + " 00:00")), *TTimeZone::Find(Zone), Problems);
    for (const TStoreProblem& P : Problems) ADD_FAILURE() << P.Message;
    return Lines;
  }

  fs::path FDir;
  std::unique_ptr<TSqliteStore> FStore;
};

// The rules of the shared examples (with zones, a spring gap and an autumn repeat) imported,
// and the agenda's lines in the series' zone and in UTC those an independent expander gave.
TEST_F(IcsTransferTest, TheSharedExamplesListInTheirZoneAndInUtc) {
  int N = 0;
  for (const caltest::TExample& E : caltest::SharedExamples()) {
    ++N;
    const std::string Summary = "Example " + std::to_string(N);
    FStore.reset();
    fs::remove(DbPath());
    FStore = std::make_unique<TSqliteStore>(DbPath());
    const TImportResult R = ImportCalendar(*FStore, Calendar(SeriesEvent("ex" + std::to_string(N), E.Zone, E.Start, 60, E.Rule, Summary)),
                                           {"Room A"});
    EXPECT_EQ(R.Added, 1);
    for (const bool InUtc : {false, true}) {
      const std::vector<std::string>& Times = InUtc ? E.Utc : E.Local;
      std::vector<std::string> Want;
      const caltest::TLibcZone Zone(InUtc ? "UTC" : E.Zone);
      for (std::size_t I = 0; I < Times.size(); ++I) {
        // An hour on: in the zone's wall time, which a change of offset may move.
        const TMoment End = At(E.Utc[I]) + MsPerHour;
        Want.push_back(Times[I] + "-" + caltest::Text(End + Zone.Offset(End) * 1000LL).substr(11) + "\tRoom A\t" + Summary);
      }
      EXPECT_EQ(Agenda("1990-01-01", "2030-12-31", InUtc ? "UTC" : E.Zone), Want) << E.Rule << (InUtc ? " in UTC" : "");
      // The days asked for, both included, and no other.
      const std::string First = Times.front().substr(0, 10), Second = Times[1].substr(0, 10);
      EXPECT_EQ(Agenda(First.c_str(), Second.c_str(), InUtc ? "UTC" : E.Zone),
                std::vector<std::string>(Want.begin(), Want.begin() + 2))
          << E.Rule;
    }
  }
}

// A table of rules in the manner of RFC 5545's examples, against the tests' own expansion
// (not libical's), over the first five years of each.
TEST_F(IcsTransferTest, OwnRulesListAsAnIndependentExpansionGivesThem) {
  std::string Events;
  int N = 0;
  for (const caltest::TOwnRule& R : caltest::OwnRules()) {
    ++N;
    Events += SeriesEvent("own" + std::to_string(N), R.Zone, R.Start, 30, R.Rule, "Rule " + std::to_string(N));
  }
  ImportCalendar(*FStore, Calendar(Events));
  N = 0;
  for (const caltest::TOwnRule& R : caltest::OwnRules()) {
    const std::string Summary = "Rule " + std::to_string(++N);
    const std::string First = std::string(R.Start).substr(0, 10);
    const std::string Last = caltest::Text(At(R.Start) + 5 * 365 * MsPerDay).substr(0, 10);
    const auto Walk = caltest::WalkRule(R, At(Last + " 23:59"));
    for (const bool InUtc : {false, true}) {
      std::vector<std::string> Want;
      const auto Times = InUtc ? caltest::UtcOf(R.Zone, Walk) : Walk;
      const caltest::TLibcZone Zone(R.Zone);
      for (std::size_t I = 0; I < Times.size(); ++I) {
        // A wall time in a gap shows at the instant it resolves to.
        const TMoment Start = InUtc ? At(Times[I]) : TTimeZone::Find(R.Zone)->ToLocal(Zone.ToUtc(At(Times[I])));
        const TMoment End = InUtc ? Start + 30 * MsPerMinute
                                  : TTimeZone::Find(R.Zone)->ToLocal(Zone.ToUtc(At(Times[I])) + 30 * MsPerMinute);
        const std::string StartDay = caltest::Text(Start).substr(0, 10);
        if (StartDay < First || StartDay > Last) continue;
        const std::string EndText = caltest::Text(End).substr(0, 10) == caltest::Text(Start).substr(0, 10)
                                        ? caltest::Text(End).substr(11)
                                        : caltest::Text(End);
        Want.push_back(caltest::Text(Start) + "-" + EndText + "\tRoom A\t" + Summary);
      }
      std::vector<std::string> Got;
      for (const std::string& L : Agenda(First.c_str(), Last.c_str(), InUtc ? "UTC" : R.Zone))
        if (L.size() > Summary.size() && L.compare(L.size() - Summary.size() - 1, std::string::npos, "\t" + Summary) == 0)
          Got.push_back(L);
      EXPECT_EQ(Got, Want) << R.Zone << " " << R.Start << " " << R.Rule << (InUtc ? " in UTC" : "");
    }
  }
}

TEST_F(IcsTransferTest, TheAgendaWritesEachLineExactly) {
  const std::string Events =
      // Shared by two resources: a line for each; on one day, with a text to escape.
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T093000Z\r\n"
      "SUMMARY:Tab\there\\nand a back\\\\slash\r\nCATEGORIES:Room B,Room A\r\nEND:VEVENT\r\n"
      // Over midnight.
      "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240610T220000Z\r\nDTEND:20240611T013000Z\r\nSUMMARY:Night\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n"
      // All day, two days: listed on the day it starts.
      "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20240610\r\nDTEND;VALUE=DATE:20240612\r\nSUMMARY:Fair\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n"
      // The same start as a: after it by resource, then by text.
      "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\nSUMMARY:Also\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n"
      // Before the span, and after it.
      "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20240609T230000Z\r\nDTEND:20240610T010000Z\r\nSUMMARY:Early\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20240612T000000Z\r\nDTEND:20240612T010000Z\r\nSUMMARY:Late\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n";
  ImportCalendar(*FStore, Calendar(Events));
  EXPECT_EQ(Agenda("2024-06-10", "2024-06-11", "UTC"),
            (std::vector<std::string>{
                "2024-06-10 all-day\tRoom A\tFair",
                "2024-06-10 09:00-10:00\tRoom A\tAlso",
                "2024-06-10 09:00-09:30\tRoom A\tTab\\there\\nand a back\\\\slash",
                "2024-06-10 09:00-09:30\tRoom B\tTab\\there\\nand a back\\\\slash",
                "2024-06-10 22:00-2024-06-11 01:30\tRoom A\tNight",
            }));
  // The same instants in Tokyo: the night's start is the next day there.
  EXPECT_EQ(Agenda("2024-06-11", "2024-06-11", "Asia/Tokyo"),
            (std::vector<std::string>{"2024-06-11 07:00-10:30\tRoom A\tNight"}));
}

TEST_F(IcsTransferTest, FilesOfOtherCalendarsImport) {
  const TImportResult G = ImportCalendar(*FStore, Sample("google.ics"), {"Room B"});
  EXPECT_EQ(G.Added, 3);  // the series (with its override and a cancelled one), Easter, the talk
  const TImportResult O = ImportCalendar(*FStore, Sample("outlook.ics"));
  EXPECT_EQ(O.Added, 2);
  const TImportResult T = ImportCalendar(*FStore, Sample("thunderbird.ics"));
  EXPECT_EQ(T.Added, 2);
  ASSERT_EQ(T.Notes.size(), 1u);
  EXPECT_EQ(T.Notes[0], "1 VTODO component left out: the scheduler keeps events only");
  // The room check moved on the 18th and cancelled on the 25th; New York's standup at 09:00
  // there is at 14:00 in Berlin on weekdays, and so is the call from Outlook's own zone.
  EXPECT_EQ(Agenda("2024-03-18", "2024-03-25", "Europe/Berlin"),
            (std::vector<std::string>{"2024-03-18 11:00-11:30\tRoom A\tRoom check (late)",
                                      "2024-03-18 14:00-14:15\tRoom A\tStandup",
                                      "2024-03-19 14:00-14:15\tRoom A\tStandup",
                                      "2024-03-20 14:00-14:15\tRoom A\tStandup",
                                      "2024-03-21 14:00-14:15\tRoom A\tStandup",
                                      "2024-03-22 14:00-14:15\tRoom A\tStandup",
                                      "2024-03-25 14:00-14:15\tRoom A\tStandup"}));
  EXPECT_EQ(Agenda("2024-03-11", "2024-03-11", "Europe/Berlin"),
            (std::vector<std::string>{"2024-03-11 09:00-09:30\tRoom A\tRoom check",
                                      "2024-03-11 14:00-14:15\tRoom A\tStandup",
                                      "2024-03-11 15:00-15:30\tRoom B\tCall with the New York office"}));
  EXPECT_EQ(Agenda("2024-03-29", "2024-03-29", "Europe/Berlin"),
            (std::vector<std::string>{"2024-03-29 all-day\tRoom A\tClosed for Easter",
                                      "2024-03-29 all-day\tRoom B\tClosed for Easter",
                                      "2024-03-29 14:00-14:15\tRoom A\tStandup"}));
  EXPECT_EQ(Agenda("2024-01-15", "2024-01-17", "America/New_York"),
            (std::vector<std::string>{"2024-01-16 09:00-09:15\tRoom A\tStandup",
                                      "2024-01-17 10:00-10:15\tRoom A\tStandup (moved)"}));
  // A category that names no resource stays with the event.
  TStoredAppt Party;
  ASSERT_TRUE(FStore->LoadAppt("a1b2c3d4-0000-4000-8000-000000000001", Party));
  EXPECT_EQ(Party.Schedules, (std::vector<std::string>{"Room A", "Room B"}));
  EXPECT_NE(Party.Extra.find("CATEGORIES:Catering"), std::string::npos);
  TStoredAppt Talk;
  ASSERT_TRUE(FStore->LoadAppt("7a6b5c4d3e2f1a0b@google.com", Talk));
  EXPECT_EQ(Talk.Schedules, std::vector<std::string>{"Room B"});  // no category: the one chosen
}

TEST_F(IcsTransferTest, ExportedAndImportedIntoAnEmptyStoreTheEventsExportAlike) {
  ImportCalendar(*FStore, Sample("google.ics"), {"Room B"});
  ImportCalendar(*FStore, Sample("outlook.ics"));
  ImportCalendar(*FStore, Sample("thunderbird.ics"));
  TStoredAppt Colored;
  ASSERT_TRUE(FStore->LoadAppt("0f9e8d7c6b5a@google.com", Colored));
  Colored.Color = 0x00336699;
  Colored.Data = 7;
  FStore->SaveAppt(Colored);
  int Count = 0;
  std::vector<TStoreProblem> Problems;
  TExportOptions Options;
  const std::string First = ExportCalendar(*FStore, Options, At("2024-06-01 12:00"), Count, Problems);
  EXPECT_EQ(Count, 9);  // 7 UIDs, two with an override
  TSqliteStore Empty((FDir / "empty.db").string());
  const TImportResult R = ImportCalendar(Empty, First);
  EXPECT_EQ(R.Added, 7);
  EXPECT_EQ(Empty.Resources(), FStore->Resources());
  const std::string Second = ExportCalendar(Empty, Options, At("2025-01-01 00:00"), Count, Problems);
  auto Unstamped = [](std::string S) {
    for (std::size_t At = S.find("DTSTAMP:"); At != std::string::npos; At = S.find("DTSTAMP:", At))
      S.erase(At, S.find("\r\n", At) + 2 - At);
    return S;
  };
  EXPECT_EQ(Unstamped(Second), Unstamped(First));
  EXPECT_TRUE(Problems.empty());
  TStoredAppt Back;
  ASSERT_TRUE(Empty.LoadAppt("0f9e8d7c6b5a@google.com", Back));
  EXPECT_EQ(Back.Color, 0x00336699);
  EXPECT_EQ(Back.Data, 7);

  // Only what shows on the days asked for, a series whole; only one resource.
  Options.HasFrom = Options.HasTo = true;
  Options.From = DateTimeOf(At("2024-03-05 00:00"));
  Options.To = DateTimeOf(At("2024-03-05 00:00"));
  Options.Display = TTimeZone::Find("Europe/Berlin");
  const std::string Day = ExportCalendar(*FStore, Options, At("2024-06-01 12:00"), Count, Problems);
  EXPECT_EQ(Count, 3);  // the talk, and the standup with its override
  EXPECT_NE(Day.find("SUMMARY:Consultation"), std::string::npos);
  EXPECT_NE(Day.find("SUMMARY:Standup (moved)"), std::string::npos);
  Options.HasFrom = Options.HasTo = false;
  Options.Resource = "room b";
  ExportCalendar(*FStore, Options, At("2024-06-01 12:00"), Count, Problems);
  EXPECT_EQ(Count, 5);  // Easter, the talk, the review, the call and the party
}

TEST_F(IcsTransferTest, TheSameUidUpdatesOnlyWhenItsSequenceOrModificationIsNewer) {
  auto Version = [](int Sequence, const char* Modified, const char* Summary, const std::string& More = "") {
    return Calendar("BEGIN:VEVENT\r\nUID:same@example.com\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\n"
                    "SEQUENCE:" + std::to_string(Sequence) + "\r\nLAST-MODIFIED:" + Modified + "\r\nSUMMARY:" + Summary +
                    "\r\nCATEGORIES:Room A\r\n" + More + "END:VEVENT\r\n");
  };
  auto Summary = [&] {
    TStoredAppt A;
    EXPECT_TRUE(FStore->LoadAppt("same@example.com", A));
    return A.Description;
  };
  EXPECT_EQ(ImportCalendar(*FStore, Version(1, "20240601T000000Z", "First")).Added, 1);
  const struct {
    int Sequence;
    const char* Modified;
    const char* Summary;
    bool Updates;
  } Cases[] = {
      {1, "20240601T000000Z", "Same again", false},
      {0, "20240701T000000Z", "Older sequence", false},
      {1, "20240501T000000Z", "Older change", false},
      {1, "20240602T000000Z", "Newer change", true},
      {2, "20240101T000000Z", "Newer sequence", true},
  };
  std::string Now = "First";
  for (const auto& C : Cases) {
    const TImportResult R = ImportCalendar(*FStore, Version(C.Sequence, C.Modified, C.Summary));
    EXPECT_EQ(R.Updated, C.Updates ? 1 : 0) << C.Summary;
    EXPECT_EQ(R.Unchanged, C.Updates ? 0 : 1) << C.Summary;
    if (C.Updates) Now = C.Summary;
    EXPECT_EQ(Summary(), Now);
  }
  // A newer version of a series replaces its overrides too.
  ImportCalendar(*FStore, Calendar("BEGIN:VEVENT\r\nUID:s\r\nDTSTART:20240610T090000Z\r\nDURATION:PT1H\r\n"
                                   "RRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Daily\r\nCATEGORIES:Room A\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20240611T090000Z\r\nDTSTART:20240611T120000Z\r\n"
                                   "DURATION:PT1H\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n"));
  EXPECT_EQ(FStore->LoadOverrides("s").size(), 1u);
  EXPECT_EQ(FStore->LoadOverrides("s")[0].Schedules, std::vector<std::string>{"Room A"});  // the series'
  ImportCalendar(*FStore, Calendar("BEGIN:VEVENT\r\nUID:s\r\nSEQUENCE:1\r\nDTSTART:20240610T090000Z\r\n"
                                   "DURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Daily\r\nCATEGORIES:Room A\r\n"
                                   "END:VEVENT\r\n"));
  EXPECT_TRUE(FStore->LoadOverrides("s").empty());
  EXPECT_EQ(Agenda("2024-06-11", "2024-06-11", "UTC"), std::vector<std::string>{"2024-06-11 09:00-10:00\tRoom A\tDaily"});
}

// One transaction: a file with a fault anywhere, or an event without a resource, changes
// nothing, down to the bytes of the store's file.
TEST_F(IcsTransferTest, ARefusedFileLeavesTheStoreByteIdentical) {
  ImportCalendar(*FStore, Sample("thunderbird.ics"));
  const std::string Good = "BEGIN:VEVENT\r\nUID:good\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\n"
                           "SUMMARY:Fine\r\nCATEGORIES:Room A\r\nEND:VEVENT\r\n";
  const struct {
    std::string Text;
    TImportOptions Options;
    const char* Message;
  } Cases[] = {
      {Calendar(Good + "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:20240610T090000Z\r\nDTEND:2024\r\nEND:VEVENT\r\n"), {},
       "line 14: DTEND \"2024\" is not a date-time"},
      {Calendar(Good + "BEGIN:VEVENT\r\nUID:lost\r\nDTSTART:20240610T090000Z\r\nSUMMARY:Where?\r\n"
                       "CATEGORIES:Garden\r\nEND:VEVENT\r\n"),
       {}, "line 11: the event \"Where?\" names no resource (its categories \"Garden\" are none)"},
      {Calendar(Good) + "BEGIN:VCALENDAR\r\n", {}, "line 12: BEGIN:VCALENDAR is never closed"},
      {Calendar(Good + "BEGIN:VEVENT\r\nUID:rule\r\nDTSTART:20240610T090000Z\r\nRRULE:FREQ=DAILY;BYDAY=XX\r\n"
                       "END:VEVENT\r\n"),
       {"Room A"}, "line 14: RRULE \"FREQ=DAILY;BYDAY=XX\" cannot be read"},
  };
  FStore.reset();
  const std::string Before = ReadFile(DbPath());
  FStore = std::make_unique<TSqliteStore>(DbPath());
  for (const auto& C : Cases) {
    try {
      ImportCalendar(*FStore, C.Text, C.Options);
      ADD_FAILURE() << "imported: " << C.Message;
    } catch (const EImportRefused& E) {
      EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
    }
  }
  FStore.reset();
  EXPECT_EQ(ReadFile(DbPath()), Before);
}

// An override with RANGE=THISANDFUTURE changes its occurrence and every later one: moved as
// far (in the series' wall time, across the change to summer time), as long, with its text;
// an override of a later occurrence keeps its own. Export writes the range back.
TEST_F(IcsTransferTest, AnOverrideOfThisAndTheFollowingOccurrencesAppliesToEveryLaterOne) {
  const std::string Events =
      SeriesEvent("clinic", "Europe/Berlin", "2024-03-18 09:00", 60, "FREQ=WEEKLY;COUNT=5", "Clinic") +
      "BEGIN:VEVENT\r\nUID:clinic\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240325T090000\r\n"
      "DTSTART;TZID=Europe/Berlin:20240326T103000\r\nDURATION:PT90M\r\nSUMMARY:Clinic (moved)\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:clinic\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240408T090000\r\n"
      "DTSTART;TZID=Europe/Berlin:20240408T150000\r\nDURATION:PT30M\r\nSUMMARY:Own\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n";
  ImportCalendar(*FStore, Calendar(Events));
  const std::vector<std::string> Berlin = {
      "2024-03-18 09:00-10:00\tRoom A\tClinic",
      "2024-03-26 10:30-12:00\tRoom A\tClinic (moved)",
      "2024-04-02 10:30-12:00\tRoom A\tClinic (moved)",
      "2024-04-08 15:00-15:30\tRoom A\tOwn",
      "2024-04-16 10:30-12:00\tRoom A\tClinic (moved)",
  };
  EXPECT_EQ(Agenda("2024-03-01", "2024-04-30", "Europe/Berlin"), Berlin);
  EXPECT_EQ(Agenda("2024-03-01", "2024-04-30", "UTC"), (std::vector<std::string>{
                                                           "2024-03-18 08:00-09:00\tRoom A\tClinic",
                                                           "2024-03-26 09:30-11:00\tRoom A\tClinic (moved)",
                                                           "2024-04-02 08:30-10:00\tRoom A\tClinic (moved)",
                                                           "2024-04-08 13:00-13:30\tRoom A\tOwn",
                                                           "2024-04-16 08:30-10:00\tRoom A\tClinic (moved)",
                                                       }));
  // A day that only a moved occurrence reaches finds it.
  EXPECT_EQ(Agenda("2024-04-16", "2024-04-16", "Europe/Berlin"), std::vector<std::string>{Berlin.back()});
  EXPECT_TRUE(Agenda("2024-04-15", "2024-04-15", "Europe/Berlin").empty());

  TExportOptions Options;
  int Count = 0;
  std::vector<TStoreProblem> Problems;
  const std::string File = ExportCalendar(*FStore, Options, At("2024-06-01 12:00"), Count, Problems);
  EXPECT_NE(File.find("RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240325T090000\r\n"), std::string::npos)
      << File;
  EXPECT_EQ(File.find("X-KIRVA-RANGE"), std::string::npos);
  FStore.reset();
  fs::remove(DbPath());
  FStore = std::make_unique<TSqliteStore>(DbPath());
  ImportCalendar(*FStore, File);
  EXPECT_EQ(Agenda("2024-03-01", "2024-04-30", "Europe/Berlin"), Berlin);

  // THISANDPRIOR (no range of RFC 5545 any more) is an override of its own occurrence only:
  // the earlier ones stay. (The file is the event anew: its other overrides are gone.)
  const std::string Prior = Calendar(
      "BEGIN:VEVENT\r\nUID:clinic\r\nRECURRENCE-ID;RANGE=THISANDPRIOR;TZID=Europe/Berlin:20240401T090000\r\n"
      "DTSTART;TZID=Europe/Berlin:20240402T070000\r\nDURATION:PT30M\r\nSEQUENCE:1\r\nSUMMARY:Early\r\n"
      "CATEGORIES:Room A\r\nEND:VEVENT\r\n");
  ImportCalendar(*FStore, Prior);
  EXPECT_EQ(Agenda("2024-03-01", "2024-04-30", "Europe/Berlin"), (std::vector<std::string>{
                                                                     "2024-03-18 09:00-10:00\tRoom A\tClinic",
                                                                     "2024-03-25 09:00-10:00\tRoom A\tClinic",
                                                                     "2024-04-02 07:00-07:30\tRoom A\tEarly",
                                                                     "2024-04-08 09:00-10:00\tRoom A\tClinic",
                                                                     "2024-04-15 09:00-10:00\tRoom A\tClinic",
                                                                 }));
}

}  // namespace
}  // namespace kirva
