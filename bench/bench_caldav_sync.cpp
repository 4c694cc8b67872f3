// A resource's CalDAV sync against Radicale on the loopback: the first sync of a
// 2,000-event calendar into an empty store (FirstSync), and a sync after one event changed on
// the server (OneChangeThere) or in the store (OneChangeHere). The baseline (PlainFetch) is
// the least a client does to read the calendar once: one PROPFIND of the members' ETags and
// calendar-multiget reports of all of them, parsed as iCalendar, nothing stored. Reported
// beside the time: the requests each sync sent and the events it moved.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "apps/CalDav/CalDavSync.h"
#include "apps/CalDav/Tests/TestServers.h"
#include "apps/Calendar/ICalendar.h"
#include "apps/Store/SqliteStore.h"

namespace {

using namespace kirva;
using namespace kirva::davtest;

constexpr int Events = 2000;
// Each sync gets this fixed value in place of a clock reading.
constexpr std::int64_t Now = 1767225600000;

std::string EventText(const std::string& Uid, const std::string& Summary, int I) {
  char Buf[96];
  std::snprintf(Buf, sizeof Buf, "DTSTART:202602%02dT%02d0000Z\r\nDTEND:202602%02dT%02d3000Z\r\n", 1 + I % 28, 8 + I % 10,
                1 + I % 28, 8 + I % 10);
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:" + Uid +
         "\r\nDTSTAMP:20260101T000000Z\r\n" + Buf + "SUMMARY:" + Summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

struct TSetup {
  std::unique_ptr<TRadicale> Server;
  std::string Calendar;
  THttpSettings Settings{TRadicale::User, TRadicale::Password, {}};
};

// Builds the server and its calendar on the first call and hands the same ones to later
// benchmarks, so what one changes there the next one finds. Null means State is already marked as
// skipped, and the caller has to return before its loop.
TSetup* Shared(benchmark::State& State) {
  static std::unique_ptr<TSetup> S;
  if (S) return S.get();
  if (!HasModule("radicale")) {
    State.SkipWithError("Radicale is missing (Debian: radicale)");
    return nullptr;
  }
  S = std::make_unique<TSetup>();
  S->Server = std::make_unique<TRadicale>();
  S->Calendar = S->Server->Base() + "desk/bench/";
  THttpSession Http(S->Settings);
  THttpRequest Make;
  Make.Method = "MKCALENDAR";
  Make.Url = S->Calendar;
  Http.Send(Make);
  // The events go straight into Radicale's storage folder, which mirrors the calendar's URL,
  // sparing 2,000 PUT requests. The MKCALENDAR above comes first, so that the server has made the
  // collection they belong to.
  const std::string Folder = S->Server->Folder().Dir() + "/collections/collection-root/desk/bench/";
  for (int I = 0; I < Events; ++I) {
    const std::string Uid = "bench-" + std::to_string(I);
    WriteFile(Folder + Uid + ".ics", EventText(Uid, "Bench " + std::to_string(I), I));
    S->Server->Folder().Own(Folder + Uid + ".ics");
  }
  return S.get();
}

// Removes any database left under Name, so the store starts empty but for its link. No store of
// the same Name may still be open. The link carries only the user; the password comes with the
// session's settings.
std::unique_ptr<TSqliteStore> FreshStore(const TSetup& S, const std::string& Name) {
  const std::string Path = S.Server->Folder().Dir() + "/" + Name + ".db";
  std::filesystem::remove(Path);
  auto Store = std::make_unique<TSqliteStore>(Path);
  TCalDavLink L;
  L.Resource = "Room 1";
  L.Url = S.Calendar;
  L.User = TRadicale::User;
  Store->SetCalDavLink(L);
  return Store;
}

void Report(benchmark::State& State, const TCalDavSyncResult& R) {
  if (!R.Ok()) State.SkipWithError(R.Error.c_str());
  State.counters["requests"] = R.Requests;
  State.counters["events_moved"] = R.Received + R.Sent;
}

void BM_FirstSync(benchmark::State& State) {
  TSetup* S = Shared(State);
  if (!S) return;
  TCalDavSyncResult R;
  for (auto _ : State) {
    State.PauseTiming();
    // A store filled by the round before would leave nothing to fetch, so each round starts from
    // an empty one.
    auto Store = FreshStore(*S, "first");
    THttpSession Http(S->Settings);
    State.ResumeTiming();
    R = SyncCalDavLink(*Store, Store->CalDavLinks().at(0), Http, Now);
    if (Store->ApptCount() != Events) State.SkipWithError("not every event arrived");
  }
  Report(State, R);
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainFetch(benchmark::State& State) {
  TSetup* S = Shared(State);
  if (!S) return;
  int Requests = 0;
  std::size_t Read = 0;
  for (auto _ : State) {
    THttpSession Http(S->Settings);
    THttpRequest Q;
    Q.Method = "PROPFIND";
    Q.Url = S->Calendar;
    Q.Depth = "1";
    Q.ContentType = "application/xml";
    Q.Body = EtagPropfind();
    std::vector<std::string> Paths;
    // Responses is a data member, so the loop keeps the parsed temporary alive; a getter returning
    // a reference would leave it dangling before C++23.
    for (const TDavResponse& D : ParseMultistatus(Http.Send(Q).Body).Responses)
      if (!D.IsCollection) Paths.push_back(D.Href);
    Read = 0;
    // Batches of 100, the last cut short by std::min: 2,000 paths make 20 reports, 21 requests
    // with the PROPFIND.
    for (std::size_t From = 0; From < Paths.size(); From += 100) {
      Q.Method = "REPORT";
      Q.Body = MultigetReport({Paths.begin() + From, Paths.begin() + std::min(Paths.size(), From + 100)});
      for (const TDavResponse& D : ParseMultistatus(Http.Send(Q).Body).Responses)
        Read += ReadCalendar(D.CalendarData).Events.size();
    }
    Requests = Http.Requests();
  }
  if (Read != Events) State.SkipWithError("not every event was read");
  State.counters["requests"] = Requests;
  State.counters["events_moved"] = static_cast<double>(Read);
}
BENCHMARK(BM_PlainFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

void OneChange(benchmark::State& State, bool There) {
  TSetup* S = Shared(State);
  if (!S) return;
  auto Store = FreshStore(*S, There ? "there" : "here");
  {
    // Brings the store level with the server before timing, so that later rounds have only their
    // own change to move.
    THttpSession Http(S->Settings);
    SyncCalDavLink(*Store, Store->CalDavLinks().at(0), Http, Now);
  }
  TCalDavSyncResult R;
  int Round = 0;
  for (auto _ : State) {
    State.PauseTiming();
    THttpSession Http(S->Settings);
    // The number grows each round, so the text written always differs from the round before.
    const std::string Summary = "Changed " + std::to_string(++Round);
    if (There) {
      THttpRequest Q;
      Q.Method = "PUT";
      Q.Url = S->Calendar + "bench-7.ics";
      Q.ContentType = "text/calendar";
      Q.Body = EventText("bench-7", Summary, 7);
      Http.Send(Q);
    } else {
      TStoredAppt A;
      Store->LoadAppt("bench-8", A);
      A.Description = Summary;
      Store->SaveAppt(A);
    }
    THttpSession Syncing(S->Settings);
    State.ResumeTiming();
    R = SyncCalDavLink(*Store, Store->CalDavLinks().at(0), Syncing, Now);
    // Exactly one event may move: 0 means the change was missed, 2 or more that others went with
    // it.
    if (R.Received + R.Sent != 1) State.SkipWithError("the change did not travel alone");
  }
  Report(State, R);
}

void BM_OneChangeThere(benchmark::State& State) { OneChange(State, true); }
void BM_OneChangeHere(benchmark::State& State) { OneChange(State, false); }
// A fixed count also keeps the library from calling the function again to find one, which would
// repeat the full first sync.
BENCHMARK(BM_OneChangeThere)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneChangeHere)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
