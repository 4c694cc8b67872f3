/*
 * Runs one calendar-server command per call on the scheduler's store and turns the result into
 * text and an exit code. RunCalDavCommand picks a helper by which options are set. Adding a link
 * checks the address, asks the server for its calendars and stores the link when exactly one is
 * found; syncing reads the stored links back and runs them one after another. Both take their
 * connection settings, password included, from SettingsOf. Without KIRVA_WITH_CALDAV a stub stands
 * in for all this.
 */
#include "apps/Scheduler/CalDavCommands.h"

#include <ostream>

#include "apps/Store/OpenStore.h"

#ifdef KIRVA_WITH_CALDAV
#include "apps/CalDav/CalDavSync.h"
#include "apps/CalDav/Credentials.h"
#endif

namespace kirva {

#ifdef KIRVA_WITH_CALDAV
namespace {

THttpSettings SettingsOf(const std::string& Url, const std::string& User, const std::string& CaFile) {
  THttpSettings S;
  S.User = User;
  S.CaFile = CaFile;
  std::string Source;
  // The password is looked up on each call because Add does not put it into the link it stores.
  // Source is an output the call needs; it is dropped here.
  S.Password = CalDavPassword(Url, User, Source);
  return S;
}

int Add(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err) {
  if (const std::string Why = UrlProblem(O.CalDavUrl); !Why.empty()) {
    Err << "kirva-scheduler: the address \"" << O.CalDavUrl << "\" cannot be used: " << Why << "\n";
    return 1;
  }
  auto Store = OpenSchedulerStore(O.DatabasePath());
  THttpSession Http(SettingsOf(O.CalDavUrl, O.CalDavUser, O.CalDavCaFile));
  std::vector<TCalendarInfo> Found;
  try {
    Found = DiscoverCalendars(Http, O.CalDavUrl);
  } catch (const ECalDavError& E) {
    Err << "kirva-scheduler: " << E.Message() << "; " << O.CalDavAdd << " is not linked\n";
    return 1;
  }
  // An address can lead to no calendar, one or several. With three found nothing is stored, and
  // the three are listed so that the command can be repeated with one of them.
  if (Found.size() != 1) {
    Err << "kirva-scheduler: " << (Found.empty() ? "no calendar of events was found at " : "several calendars are at ")
        << O.CalDavUrl << (Found.empty() ? "" : "; give the one to link:") << "\n";
    for (const TCalendarInfo& C : Found) Err << "  " << C.Url << (C.Name.empty() ? "" : "  (" + C.Name + ")") << "\n";
    return 1;
  }
  TCalDavLink Link;
  Link.Resource = O.CalDavAdd;
  // A stored name that SameText matches replaces the typed one, so the link carries the store's
  // spelling; with no match the typed name stays.
  for (const TStoredResource& R : Store->Resources())
    if (SameText(R.Name, O.CalDavAdd)) Link.Resource = R.Name;
  Link.Url = Found.front().Url;
  Link.User = O.CalDavUser;
  Link.CaFile = O.CalDavCaFile;
  Store->SetCalDavLink(Link);
  Out << Link.Resource << " is linked to " << Link.Url << "; --sync copies it both ways\n";
  return 0;
}

int List(const TSchedulerOptions& O, std::ostream& Out) {
  TStoreOpenOptions Open;
  Open.ReadOnly = true;
  auto Store = OpenSchedulerStore(O.DatabasePath(), Open);
  for (const TCalDavLink& L : Store->CalDavLinks()) {
    Out << L.Resource << "\t" << L.Url << "\t" << (L.User.empty() ? "-" : L.User) << "\t"
        << (L.LastSync.empty() ? "never synced" : "synced " + L.LastSync);
    if (const auto Q = Store->CalDavQueue(L.Resource).size()) Out << "\t" << Q << (Q == 1 ? " change waiting" : " changes waiting");
    if (const auto K = Store->CalDavConflicts(L.Resource).size()) Out << "\t" << K << (K == 1 ? " conflict" : " conflicts");
    if (!L.LastError.empty()) Out << "\tlast sync failed: " << L.LastError;
    Out << "\n";
  }
  return 0;
}

int Remove(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err) {
  auto Store = OpenSchedulerStore(O.DatabasePath());
  if (!Store->RemoveCalDavLink(O.CalDavRemove)) {
    Err << "kirva-scheduler: " << O.CalDavRemove << " is not linked to a calendar server\n";
    return 1;
  }
  Out << O.CalDavRemove << " is no longer linked; its appointments stay\n";
  return 0;
}

int Sync(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err, std::int64_t NowMs) {
  auto Store = OpenSchedulerStore(O.DatabasePath());
  // A failed link is counted and the loop goes on: if the second of three fails, the third is
  // still tried and the exit code is 1. A link skipped because another desk has it does not count
  // as failed.
  int Failed = 0;
  for (const TCalDavLink& L : Store->CalDavLinks()) {
    THttpSession Http(SettingsOf(L.Url, L.User, L.CaFile));
    const TCalDavSyncResult R = SyncCalDavLink(*Store, L, Http, NowMs);
    for (const std::string& N : R.Notes) Err << "kirva-scheduler: note: " << L.Resource << ": " << N << "\n";
    if (R.Skipped) {
      Out << L.Resource << ": another desk is syncing it now\n";
      continue;
    }
    if (!R.Ok()) {
      ++Failed;
      Err << "kirva-scheduler: " << L.Resource << " (" << L.Url << ") was not synced: " << R.Error << "\n";
      continue;
    }
    Out << L.Resource << ": " << R.Sent << " sent, " << R.Removed << " deleted there, " << R.Received << " received, "
        << R.Gone << " deleted here";
    if (R.Conflicts) Out << ", " << R.Conflicts << (R.Conflicts == 1 ? " conflict kept" : " conflicts kept");
    Out << " (" << R.Requests << " requests)\n";
  }
  return Failed ? 1 : 0;
}

}  // namespace

// The first option that applies wins: with both CalDavAdd and CalDavRemove set, only the adding
// runs. Sync is the fallback when none of the others is set.
int RunCalDavCommand(const TSchedulerOptions& O, std::ostream& Out, std::ostream& Err, std::int64_t NowMs) {
  if (!O.CalDavAdd.empty()) return Add(O, Out, Err);
  if (O.CalDavList) return List(O, Out);
  if (!O.CalDavRemove.empty()) return Remove(O, Out, Err);
  return Sync(O, Out, Err, NowMs);
}
#else
int RunCalDavCommand(const TSchedulerOptions&, std::ostream&, std::ostream& Err, std::int64_t) {
  Err << "kirva-scheduler: this build has no CalDAV sync (it needs libcurl4-openssl-dev and libxml2-dev)\n";
  return 1;
}
#endif

}  // namespace kirva
