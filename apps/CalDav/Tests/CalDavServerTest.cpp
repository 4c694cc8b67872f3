// The sync against real servers: Radicale for the calendar, a Digest server of the tests'
// own, python3-caldav as the outside client, openssl for a test CA.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include <sys/stat.h>

#include "apps/CalDav/CalDavSync.h"
#include "apps/CalDav/Tests/TestServers.h"
#include "apps/Store/IcsTransfer.h"
#include "apps/Store/SqliteStore.h"
#include "apps/Store/StoreSeries.h"

using namespace kirva;
using namespace kirva::davtest;

namespace {

constexpr std::int64_t TestNow = 1767225600000;  // 2026-01-01 00:00 UTC
const char* const Room = "Room 1";

TCalDavLink LinkOf(const std::string& Resource, const std::string& Url, const std::string& User) {
  TCalDavLink L;
  L.Resource = Resource;
  L.Url = Url;
  L.User = User;
  return L;
}

#define NEED(Module)                                                                 \
  do {                                                                               \
    if (!HasModule(Module)) {                                                        \
      if (RequireExternal()) FAIL() << "python3 module " Module " is missing";       \
      GTEST_SKIP() << "python3 module " Module " is missing (Debian: python3-" Module ")"; \
    }                                                                                \
  } while (0)

// A wall-clock appointment of Room on 2026-02-Day at Hour, in UTC.
TStoredAppt Appt(const std::string& ID, int Day, int Hour, const std::string& What) {
  TStoredAppt A;
  A.ID = ID;
  A.Schedules = {Room};
  A.TZID = "UTC";
  const TMoment Start = (25569 + 20485 + Day - 1) * MsPerDay + Hour * 3600000LL;  // 2026-02-Day
  SetStoredTimes(A, Start, Start + 3600000);
  A.Description = What;
  return A;
}

std::string EventText(const std::string& Uid, const std::string& Summary, int Day, int Hour,
                      const std::string& Extra = "") {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "202602%02dT%02d0000Z", Day, Hour);
  std::string Start = Buf;
  std::snprintf(Buf, sizeof Buf, "202602%02dT%02d3000Z", Day, Hour);
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//outside//EN\r\nBEGIN:VEVENT\r\nUID:" + Uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + Start + "\r\nDTEND:" + Buf + "\r\nSUMMARY:" + EscapeText(Summary) + "\r\n" +
         Extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

class CalDavSync : public ::testing::Test {
protected:
  void SetUp() override {
    NEED("radicale");
    Server = std::make_unique<TRadicale>();
    Calendar = Server->Base() + "desk/room1/";
    THttpRequest Make;
    Make.Method = "MKCALENDAR";
    Make.Url = Calendar;
    ASSERT_EQ(Http().Send(Make).Status, 201);
    Dir = Server->Folder().Dir() + "/desk-store";
    std::filesystem::create_directories(Dir);
    Store = std::make_unique<TSqliteStore>(Dir + "/scheduler.db");
    TCalDavLink L;
    L.Resource = Room;
    L.Url = Calendar;
    L.User = TRadicale::User;
    Store->SetCalDavLink(L);
  }

  THttpSession& Http() {
    if (!Session) Session = std::make_unique<THttpSession>(THttpSettings{TRadicale::User, TRadicale::Password, {}});
    return *Session;
  }

  TCalDavSyncResult Sync(const std::function<void(const std::string&)>& Progress = {}) {
    THttpSession S({TRadicale::User, TRadicale::Password, {}});
    return SyncCalDavLink(*Store, Store->CalDavLinks().at(0), S, TestNow, Progress);
  }

  // The server's events: UID -> whole text.
  std::map<std::string, std::string> OnServer() {
    THttpRequest Q;
    Q.Method = "PROPFIND";
    Q.Url = Calendar;
    Q.Depth = "1";
    Q.ContentType = "application/xml";
    Q.Body = EtagPropfind();
    std::vector<std::string> Paths;
    for (const TDavResponse& D : ParseMultistatus(Http().Send(Q).Body).Responses)
      if (!D.IsCollection) Paths.push_back(D.Href);
    std::map<std::string, std::string> Out;
    if (Paths.empty()) return Out;
    Q.Method = "REPORT";
    Q.Body = MultigetReport(Paths);
    for (const TDavResponse& D : ParseMultistatus(Http().Send(Q).Body).Responses)
      if (!D.CalendarData.empty()) Out[ReadCalendar(D.CalendarData).Events.at(0).UID] = D.CalendarData;
    return Out;
  }

  long Put(const std::string& Name, const std::string& Text) {
    THttpRequest Q;
    Q.Method = "PUT";
    Q.Url = Calendar + Name;
    Q.ContentType = "text/calendar";
    Q.Body = Text;
    return Http().Send(Q).Status;
  }

  long Delete(const std::string& Name) {
    THttpRequest Q;
    Q.Method = "DELETE";
    Q.Url = Calendar + Name;
    return Http().Send(Q).Status;
  }

  std::map<std::string, TStoredAppt> Rows() {
    std::vector<TStoreProblem> P;
    std::map<std::string, TStoredAppt> Out;
    for (TStoredAppt& A : Store->LoadAll(P)) Out[A.ID] = A;
    return Out;
  }

  std::unique_ptr<TRadicale> Server;
  std::unique_ptr<THttpSession> Session;
  std::string Calendar, Dir;
  std::unique_ptr<TSqliteStore> Store;
};

std::string Summary(const std::string& Text) { return ReadCalendar(Text).Events.at(0).Summary; }

}  // namespace

TEST_F(CalDavSync, FirstSyncTakesInAWholeCalendarAndTheNextSendsNothing) {
  // 2,000 events, written into Radicale's folder as its storage keeps them.
  const std::string Folder = Server->Folder().Dir() + "/collections/collection-root/desk/room1/";
  for (int I = 0; I < 2000; ++I) {
    const std::string Uid = "bulk-" + std::to_string(I);
    WriteFile(Folder + Uid + ".ics", EventText(Uid, "Bulk " + std::to_string(I), 1 + I % 28, 8 + I % 10));
    Server->Folder().Own(Folder + Uid + ".ics");
  }
  const TCalDavSyncResult First = Sync();
  ASSERT_TRUE(First.Ok()) << First.Error;
  EXPECT_EQ(First.Received, 2000);
  EXPECT_EQ(First.Sent, 0);
  EXPECT_EQ(Store->ApptCount(), 2000);
  TStoredAppt A;
  ASSERT_TRUE(Store->LoadAppt("bulk-1999", A));
  EXPECT_EQ(A.Description, "Bulk 1999");
  EXPECT_EQ(A.Schedules, std::vector<std::string>{Room});
  EXPECT_EQ(Store->CalDavItems(Room).size(), 2000u);

  const TCalDavSyncResult Again = Sync();
  ASSERT_TRUE(Again.Ok()) << Again.Error;
  EXPECT_EQ(Again.Sent + Again.Received + Again.Removed + Again.Gone, 0);
  EXPECT_LE(Again.Requests, 2);  // the collection, then one sync report
}

TEST_F(CalDavSync, ChangesGoBothWays) {
  // Here: a new one, and a series with a moved occurrence.
  TStoredAppt Series = Appt("weekly", 2, 9, "Weekly review");
  Series.RRule = "FREQ=WEEKLY;COUNT=4";
  TStoredAppt Moved = Appt(OccurrenceID("weekly", "20260209T090000Z"), 10, 14, "Weekly review (moved)");
  Moved.SeriesID = "weekly";
  Moved.RecurrenceID = "20260209T090000Z";
  Store->Write({{}, {}, {Appt("mine", 3, 10, "Made here"), Series, Moved}});
  ASSERT_TRUE(Put("theirs.ics", EventText("theirs", "Made there", 4, 11)) / 100 == 2);
  TCalDavSyncResult R = Sync();
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Sent, 2);
  EXPECT_EQ(R.Received, 1);
  auto There = OnServer();
  ASSERT_EQ(There.size(), 3u);
  ASSERT_TRUE(There.count("weekly"));
  const TCalFile Weekly = ReadCalendar(There["weekly"]);
  ASSERT_EQ(Weekly.Events.size(), 2u);
  EXPECT_EQ(Weekly.Events[0].RRule, "FREQ=WEEKLY;COUNT=4");
  EXPECT_EQ(Weekly.Events[1].Summary, "Weekly review (moved)");
  EXPECT_EQ(Rows().at("theirs").Description, "Made there");
  EXPECT_EQ(Rows().at("theirs").Schedules, std::vector<std::string>{Room});

  // Here: edit one, move one, delete one; there: edit one, delete one.
  TStoredAppt Edited = Rows().at("mine");
  Edited.Description = "Made here, edited";
  TStoredAppt MovedAgain = Rows().at(OccurrenceID("weekly", "20260209T090000Z"));
  SetStoredTimes(MovedAgain, StoredStart(MovedAgain) + 3600000, StoredEnd(MovedAgain) + 3600000);
  Store->Write({{}, {}, {Edited, MovedAgain}});
  ASSERT_EQ(Put("theirs.ics", EventText("theirs", "Made there, edited", 5, 12)) / 100, 2);
  R = Sync();
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Sent, 2);
  EXPECT_EQ(R.Received, 1);
  for (auto& N : R.Notes) ADD_FAILURE() << N;
  There = OnServer();
  EXPECT_EQ(Summary(There["mine"]), "Made here, edited");
  EXPECT_NE(There["weekly"].find("DTSTART:20260210T150000Z"), std::string::npos) << There["weekly"];
  EXPECT_EQ(Rows().at("theirs").Description, "Made there, edited");
  EXPECT_EQ(StoredStart(Rows().at("theirs")), (25569 + 20485 + 4) * MsPerDay + 12 * 3600000LL);

  Store->DeleteAppt("mine");
  ASSERT_EQ(Delete("theirs.ics") / 100, 2);
  R = Sync();
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Removed, 1);
  EXPECT_EQ(R.Gone, 1);
  There = OnServer();
  EXPECT_EQ(There.count("mine"), 0u);
  EXPECT_EQ(Rows().count("theirs"), 0u);
  EXPECT_EQ(There.size(), 1u);
  EXPECT_TRUE(Store->CalDavQueue(Room).empty());
}

TEST_F(CalDavSync, AnAppointmentOfTwoLinkedResourcesIsAnEventInEachWithItsOwnUid) {
  THttpRequest Make;
  Make.Method = "MKCALENDAR";
  Make.Url = Server->Base() + "desk/room2/";
  ASSERT_EQ(Http().Send(Make).Status, 201);
  Store->SetCalDavLink(LinkOf("Room 2", Make.Url, TRadicale::User));
  TStoredAppt Shared = Appt("shared", 6, 9, "Both rooms");
  Shared.Schedules = {Room, "Room 2"};
  Store->SaveAppt(Shared);
  for (const TCalDavLink& L : Store->CalDavLinks()) {
    THttpSession S({TRadicale::User, TRadicale::Password, {}});
    const TCalDavSyncResult R = SyncCalDavLink(*Store, L, S, TestNow);
    ASSERT_TRUE(R.Ok()) << R.Error;
    EXPECT_EQ(R.Sent, 1);
  }
  const std::string Uid1 = Store->CalDavItems(Room).at(0).Uid, Uid2 = Store->CalDavItems("Room 2").at(0).Uid;
  EXPECT_NE(Uid1, Uid2);
  // Deleted in one collection, it stays in the other resource.
  ASSERT_EQ(Delete(Uid1 + ".ics") / 100, 2);
  ASSERT_TRUE(Sync().Ok());
  EXPECT_EQ(Rows().at("shared").Schedules, std::vector<std::string>{"Room 2"});
}

TEST_F(CalDavSync, AnOutsideEditMeanwhileIsKeptAndTheLocalOneBecomesAConflict) {
  NEED("caldav");
  Store->SaveAppt(Appt("meeting", 7, 9, "Planning"));
  ASSERT_TRUE(Sync().Ok());
  // python3-caldav, another program of the same user, changes the event.
  const std::string Script =
      "import caldav,sys\n"
      "c=caldav.DAVClient(url=sys.argv[1],username='desk',password='desk-secret')\n"
      "e=c.calendar(url=sys.argv[2]).event_by_uid('meeting')\n"
      "e.vobject_instance.vevent.summary.value='Planning (moved by the manager)'\n"
      "e.save()\n";
  WriteFile(Dir + "/edit.py", Script);
  const std::string Cmd = std::string(Python()) + " " + Dir + "/edit.py " + Server->Base() + " " + Calendar;
  ASSERT_EQ(std::system(Cmd.c_str()), 0);
  TStoredAppt Mine = Rows().at("meeting");
  Mine.Description = "Planning (my change)";
  Store->SaveAppt(Mine);

  const TCalDavSyncResult R = Sync();
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Conflicts, 1);
  EXPECT_EQ(Summary(OnServer().at("meeting")), "Planning (moved by the manager)");
  EXPECT_EQ(Rows().at("meeting").Description, "Planning (moved by the manager)");
  const auto Conflicts = Store->CalDavConflicts("");
  ASSERT_EQ(Conflicts.size(), 1u);
  EXPECT_EQ(Summary(Conflicts[0].Mine), "Planning (my change)");
  EXPECT_NE(Conflicts[0].Message.find("kept as a conflict"), std::string::npos);
  // Nothing is sent again over the outside edit.
  const TCalDavSyncResult Next = Sync();
  ASSERT_TRUE(Next.Ok()) << Next.Error;
  EXPECT_EQ(Next.Sent, 0);
  EXPECT_EQ(Summary(OnServer().at("meeting")), "Planning (moved by the manager)");

  // The user chooses their version after all: it goes over the server's, which it now
  // builds on.
  EXPECT_TRUE(ReapplyCalDavConflict(*Store, Room, "meeting"));
  EXPECT_FALSE(ReapplyCalDavConflict(*Store, Room, "meeting"));
  EXPECT_TRUE(Store->CalDavConflicts("").empty());
  EXPECT_EQ(Rows().at("meeting").Description, "Planning (my change)");
  const TCalDavSyncResult Chosen = Sync();
  ASSERT_TRUE(Chosen.Ok()) << Chosen.Error;
  EXPECT_EQ(Chosen.Sent, 1);
  EXPECT_EQ(Chosen.Conflicts, 0);
  EXPECT_EQ(Summary(OnServer().at("meeting")), "Planning (my change)");
}

TEST_F(CalDavSync, ADeletionMeetingAnOutsideEditIsKeptAndCanBeDismissed) {
  Store->SaveAppt(Appt("call", 7, 11, "Call"));
  ASSERT_TRUE(Sync().Ok());
  ASSERT_EQ(Put("call.ics", EventText("call", "Call (changed there)", 7, 12)) / 100, 2);
  Store->DeleteAppt("call");
  const TCalDavSyncResult R = Sync();
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Conflicts, 1);
  EXPECT_EQ(Summary(OnServer().at("call")), "Call (changed there)");
  EXPECT_EQ(Rows().at("call").Description, "Call (changed there)");  // the server's, back
  ASSERT_EQ(Store->CalDavConflicts(Room).size(), 1u);
  EXPECT_TRUE(Store->CalDavConflicts(Room)[0].Deleted);
  EXPECT_TRUE(DismissCalDavConflict(*Store, Room, "call"));
  EXPECT_TRUE(Store->CalDavConflicts(Room).empty());
  const TCalDavSyncResult Next = Sync();
  ASSERT_TRUE(Next.Ok()) << Next.Error;
  EXPECT_EQ(Next.Sent + Next.Removed, 0);
}

TEST_F(CalDavSync, AServerStoppedMidSyncLosesNothing) {
  TStoreBatch Many;
  for (int I = 0; I < 120; ++I) Many.Save.push_back(Appt("local-" + std::to_string(I), 1 + I % 28, 8, "Local " + std::to_string(I)));
  Store->Write(Many);
  for (int I = 0; I < 150; ++I)
    ASSERT_EQ(Put("remote-" + std::to_string(I) + ".ics", EventText("remote-" + std::to_string(I), "Remote", 2, 9)) / 100, 2);
  // Stopped while sending.
  TCalDavSyncResult R = Sync([&](const std::string& Step) {
    if (Step.rfind("Sending 50 ", 0) == 0) Server->Stop();
  });
  EXPECT_FALSE(R.Ok());
  EXPECT_NE(R.Error.find("cannot reach"), std::string::npos) << R.Error;
  EXPECT_EQ(Store->CalDavQueue(Room).size(), 70u);
  EXPECT_EQ(Store->CalDavLinks().at(0).Failures, 1);
  EXPECT_EQ(Store->CalDavLinks().at(0).RetryAtMs, TestNow + 2000);
  EXPECT_EQ(Store->ApptCount(), 120);
  Server->Start();
  // Stopped while receiving.
  R = Sync([&](const std::string& Step) {
    if (Step.rfind("Received 100 ", 0) == 0) Server->Stop();
  });
  EXPECT_FALSE(R.Ok());
  EXPECT_TRUE(Store->CalDavQueue(Room).empty());
  EXPECT_EQ(Store->CalDavLinks().at(0).Failures, 2);
  Server->Start();
  R = Sync();
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(Store->ApptCount(), 270);
  const auto There = OnServer();
  EXPECT_EQ(There.size(), 270u);
  EXPECT_EQ(Store->CalDavLinks().at(0).Failures, 0);
  EXPECT_EQ(Store->CalDavItems(Room).size(), 270u);
}

TEST_F(CalDavSync, RefusalsSayWhatWentWrongAndChangeNothing) {
  Store->SaveAppt(Appt("kept", 8, 9, "Kept"));
  ASSERT_TRUE(Sync().Ok());
  TStoredAppt Edited = Rows().at("kept");
  Edited.Description = "Kept, edited";
  Store->SaveAppt(Edited);
  const auto Before = Rows();
  const auto ItemsBefore = Store->CalDavItems(Room);
  const auto ServerBefore = OnServer();

  THttpSession Wrong({TRadicale::User, "not-the-password", {}});
  TCalDavSyncResult R = SyncCalDavLink(*Store, Store->CalDavLinks().at(0), Wrong, TestNow);
  EXPECT_NE(R.Error.find("refused the user name or password (401 Unauthorized)"), std::string::npos) << R.Error;
  EXPECT_EQ(Store->CalDavLinks().at(0).LastError, R.Error);

  TCalDavLink Missing = Store->CalDavLinks().at(0);
  Missing.Url = Server->Base() + "desk/nothing-here/";
  THttpSession S({TRadicale::User, TRadicale::Password, {}});
  R = SyncCalDavLink(*Store, Missing, S, TestNow);
  EXPECT_NE(R.Error.find("desk/nothing-here/ does not exist on the server (404 Not Found)"), std::string::npos) << R.Error;

  EXPECT_EQ(Rows(), Before);
  EXPECT_EQ(Store->CalDavItems(Room), ItemsBefore);
  EXPECT_EQ(OnServer(), ServerBefore);
}

namespace {

class TTestServer {
public:
  explicit TTestServer(const std::string& Mode) {
    Port = FreePort();
    Log = F.Dir() + "/requests.log";
    WriteFile(Log, "");
    F.Own(Log);
    P.Start(F, {Python(), std::string(KIRVA_CALDAV_TEST_DIR) + "/dav_test_server.py", std::to_string(Port), "desk",
                "digest-secret", Mode, Log},
            Port, F.Dir() + "/server.log");
  }
  std::string Calendar() const { return "http://127.0.0.1:" + std::to_string(Port) + "/cal/"; }
  TServerFolder F;
  TServerProcess P;
  int Port = 0;
  std::string Log;
};

}  // namespace

TEST(CalDavDigest, SyncsWithAServerThatTakesDigestOnlyByItsETags) {
  TServerFolder Tmp;
  TTestServer Server("digest");
  TSqliteStore Store(Tmp.Dir() + "/s.db");
  Store.SetCalDavLink(LinkOf(Room, Server.Calendar(), "desk"));
  // Its name escaped on the way out ("%40"), listed back as the server keeps it.
  Store.SaveAppt(Appt("here@desk", 3, 9, "Over Digest"));
  THttpSession Http({"desk", "digest-secret", {}});
  TCalDavSyncResult R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Http, TestNow);
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Sent, 1);
  const std::string Log = ReadFile(Server.Log);
  EXPECT_NE(Log.find("PUT /cal/here@desk.ics Digest"), std::string::npos) << Log;
  EXPECT_EQ(Log.find("Basic"), std::string::npos) << Log;
  // Nothing changed: the ctag says so, and nothing is listed or fetched.
  R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Http, TestNow);
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Sent + R.Received, 0);
  EXPECT_EQ(R.Requests, 2);  // its own writes changed the ctag: the ETags are compared once
  EXPECT_EQ(R.Gone, 0);
  EXPECT_EQ(Store.ApptCount(), 1);
  R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Http, TestNow);
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Requests, 1);

  THttpSession Wrong({"desk", "wrong", {}});
  R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Wrong, TestNow);
  EXPECT_NE(R.Error.find("401"), std::string::npos) << R.Error;
}

TEST(CalDavDigest, MembersAReplyNamesOutsideTheCalendarAreLeftOutAndNamed) {
  TServerFolder Tmp;
  TTestServer Server("foreign");
  TSqliteStore Store(Tmp.Dir() + "/s.db");
  Store.SetCalDavLink(LinkOf(Room, Server.Calendar(), "desk"));
  Store.SaveAppt(Appt("here", 3, 9, "Ours"));
  THttpSession Http({"desk", "digest-secret", {}});
  const TCalDavSyncResult R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Http, TestNow);
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Received, 0);
  ASSERT_EQ(R.Notes.size(), 3u);
  for (const std::string& N : R.Notes) EXPECT_NE(N.find("which is not in " + Server.Calendar()), std::string::npos) << N;
  EXPECT_EQ(Store.ApptCount(), 1);
  const std::string Log = ReadFile(Server.Log);
  EXPECT_EQ(Log.find("secret"), std::string::npos) << Log;
  EXPECT_EQ(Log.find("other"), std::string::npos) << Log;
}

TEST(CalDavDigest, AMalformedMultistatusIsRefusedWithTheReasonAndChangesNothing) {
  TServerFolder Tmp;
  TTestServer Server("malformed");
  TSqliteStore Store(Tmp.Dir() + "/s.db");
  Store.SetCalDavLink(LinkOf(Room, Server.Calendar(), "desk"));
  Store.SaveAppt(Appt("here", 3, 9, "Stays"));
  std::vector<TStoreProblem> P;
  const auto Before = Store.LoadAll(P);
  THttpSession Http({"desk", "digest-secret", {}});
  const TCalDavSyncResult R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Http, TestNow);
  EXPECT_NE(R.Error.find("the server's reply is not a WebDAV multistatus: line"), std::string::npos) << R.Error;
  EXPECT_EQ(Store.LoadAll(P), Before);
  EXPECT_EQ(Store.CalDavLinks().at(0).SyncToken, "");
  EXPECT_EQ(Store.CalDavLinks().at(0).CTag, "");
}

namespace {

struct TRun {
  int Code = -1;
  std::string Out, Err;
};

// The program with Args (each single-quoted), HOME and the password variable as given.
TRun Program(const std::string& Home, const std::string& Password, const std::vector<std::string>& Args) {
  std::string Cmd = "env -u KIRVA_CALDAV_PASSWORD -u DBUS_SESSION_BUS_ADDRESS HOME='" + Home + "'";
  if (!Password.empty()) Cmd += " KIRVA_CALDAV_PASSWORD='" + Password + "'";
  Cmd += std::string(" '") + KIRVA_SCHEDULER_PROGRAM + "'";
  for (const std::string& A : Args) Cmd += " '" + A + "'";
  Cmd += " >'" + Home + "/out.txt' 2>'" + Home + "/err.txt'";
  const int Status = std::system(Cmd.c_str());
  TRun R;
  R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  R.Out = ReadFile(Home + "/out.txt");
  R.Err = ReadFile(Home + "/err.txt");
  return R;
}

}  // namespace

TEST_F(CalDavSync, TheCommandLineLinksListsSyncsAndUnlinks) {
  const std::string Home = Dir + "/home";
  std::filesystem::create_directories(Home);
  const std::string Db = Home + "/cli.db";
  ASSERT_EQ(Put("there.ics", EventText("there", "From the server", 9, 9)) / 100, 2);

  // From the server's base URL, discovery finds the one calendar.
  TRun R = Program(Home, TRadicale::Password, {"--db", Db, "--caldav-add", "Front desk", Server->Base(), "--user", "desk"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Out.find("Front desk is linked to " + Calendar), std::string::npos) << R.Out;
  R = Program(Home, "", {"--db", Db, "--caldav-list"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "Front desk\t" + Calendar + "\tdesk\tnever synced\n");

  R = Program(Home, TRadicale::Password, {"--db", Db, "--sync"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Out.find("Front desk: 0 sent, 0 deleted there, 1 received"), std::string::npos) << R.Out;

  // The password from ~/.netrc, when the variable is not set.
  WriteFile(Home + "/.netrc", "machine 127.0.0.1 login desk password desk-secret\n");
  chmod((Home + "/.netrc").c_str(), 0600);
  R = Program(Home, "", {"--db", Db, "--sync"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  std::filesystem::remove(Home + "/.netrc");

  R = Program(Home, "wrong", {"--db", Db, "--sync"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("Front desk (" + Calendar + ") was not synced: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("401 Unauthorized"), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("wrong"), std::string::npos) << "the password is shown: " << R.Err;
  R = Program(Home, "", {"--db", Db, "--caldav-list"});
  EXPECT_NE(R.Out.find("last sync failed: "), std::string::npos) << R.Out;

  R = Program(Home, "", {"--db", Db, "--caldav-add", "X", Server->Base(), "--password", "secret"});
  EXPECT_EQ(R.Code, 2);
  EXPECT_NE(R.Err.find("never given on the command line"), std::string::npos) << R.Err;
  R = Program(Home, TRadicale::Password, {"--db", Db, "--caldav-add", "X", Server->Base() + "nobody-here/", "--user", "desk"});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("X is not linked"), std::string::npos) << R.Err;

  R = Program(Home, "", {"--db", Db, "--caldav-remove", "front desk"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  R = Program(Home, "", {"--db", Db, "--caldav-list"});
  EXPECT_EQ(R.Out, "");
  R = Program(Home, "", {"--db", Db, "--agenda", "2026-02-09", "2026-02-09", "--tz", "UTC"});
  EXPECT_EQ(R.Out, "2026-02-09 09:00-09:30\tFront desk\tFrom the server\n");  // the copy stays
}

TEST(CalDavTls, TrustsAPrivateServerThroughTheCaFileOnly) {
  if (!HasModule("radicale") || access("/usr/bin/openssl", X_OK) != 0) {
    if (RequireExternal()) FAIL() << "radicale or openssl is missing";
    GTEST_SKIP() << "radicale or openssl is missing";
  }
  TServerFolder Keys;
  const std::string D = Keys.Dir();
  const std::string Cmd =
      "cd '" + D + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
      "-subj '/CN=Kirva test CA' >/dev/null 2>&1 && openssl req -newkey rsa:2048 -nodes -keyout server.key "
      "-out server.csr -subj '/CN=localhost' >/dev/null 2>&1 && printf 'subjectAltName=DNS:localhost\\n' > san.ext && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile san.ext >/dev/null 2>&1 && chmod 644 server.key server.pem";
  ASSERT_EQ(std::system(Cmd.c_str()), 0);
  TRadicale Server(D + "/server.pem", D + "/server.key");
  const std::string Calendar = Server.Base() + "desk/tls/";
  THttpSession Admin({TRadicale::User, TRadicale::Password, D + "/ca.pem"});
  THttpRequest Make;
  Make.Method = "MKCALENDAR";
  Make.Url = Calendar;
  ASSERT_EQ(Admin.Send(Make).Status, 201);

  TSqliteStore Store(D + "/s.db");
  TCalDavLink L;
  L.Resource = Room;
  L.Url = Calendar;
  L.User = TRadicale::User;
  Store.SetCalDavLink(L);
  Store.SaveAppt(Appt("secure", 2, 9, "Over TLS"));
  THttpSession Untrusting({TRadicale::User, TRadicale::Password, {}});
  TCalDavSyncResult R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Untrusting, TestNow);
  EXPECT_NE(R.Error.find("cannot reach https://localhost:"), std::string::npos) << R.Error;
  EXPECT_NE(R.Error.find("certificate"), std::string::npos) << R.Error;
  THttpSession Trusting({TRadicale::User, TRadicale::Password, D + "/ca.pem"});
  R = SyncCalDavLink(Store, Store.CalDavLinks().at(0), Trusting, TestNow);
  ASSERT_TRUE(R.Ok()) << R.Error;
  EXPECT_EQ(R.Sent, 1);
}
