// A resource of the scheduler as a two-way copy of one CalDAV calendar collection.
//
// One sync first sends the local changes, then takes in the server's. Local changes are
// found by comparing each appointment's event with what was last synced of it; they are
// kept in the store's queue until the server has them, so that a sync cut short (a server
// gone, the program closed) sends them the next time. Writes name the ETag they build on
// (If-Match) or that the event is new (If-None-Match: *): an event changed on the server
// meanwhile refuses the write (412), and then the server's version is taken in and the
// user's kept as a conflict. The server's changes come by sync-collection where the server
// offers it, else by comparing the members' ETags when the collection's ctag changed; each
// batch of them is written with the items' new ETags in one transaction, and the
// collection's token only once all are in.
//
// Every href of a reply is resolved against the collection and refused when it leaves it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/CalDav/DavHttp.h"
#include "apps/Calendar/CalendarTime.h"
#include "apps/Store/SchedulerStore.h"

namespace kirva {

struct TCalDavSyncResult {
  int Sent = 0;        // events put on the server
  int Removed = 0;     // events deleted on the server
  int Received = 0;    // events taken in from the server
  int Gone = 0;        // appointments (or resources of them) the server's deletions removed here
  int Conflicts = 0;   // kept during this sync
  int Requests = 0;
  std::vector<std::string> Notes;  // events of the server that could not be taken in, in words
  std::string Error;   // empty: the sync went through
  // Another desk on the same store holds the resource's lease and syncs it: nothing was done.
  bool Skipped = false;
  bool Ok() const { return Error.empty(); }
};

// The wait after Failures failed syncs in a row: that of the store adapter's kept writes
// (2 s, doubled each time, up to a minute).
unsigned SyncRetryDelayMs(int Failures);

// How long a desk holds a resource's lease while it syncs (ended when the sync ends).
constexpr std::int64_t SyncLeaseMs = 10 * 60 * 1000;

// Runs one sync of Link (as the store holds it), under the resource's lease. Never throws for the server's faults: they
// are the result's Error, and the link's LastError and backoff in the store; NowMs is Unix
// time in ms. Progress, when set, gets a short text now and then ("12 of 2000 events").
TCalDavSyncResult SyncCalDavLink(TSchedulerStore& Store, const TCalDavLink& Link, THttpSession& Http,
                                 std::int64_t NowMs,
                                 const std::function<void(const std::string&)>& Progress = {});

// A kept conflict settled by the user. Reapply writes the user's version (or deletion) over
// the one in the store, and the next sync sends it over the server's, which it now builds
// on; Dismiss keeps the server's. Both end the conflict; false when it is no longer there.
// EStoreError (nothing changed) when the store refuses, ECalDavError when the kept version
// can no longer be read.
bool ReapplyCalDavConflict(TSchedulerStore& Store, const std::string& Resource, const std::string& Uid);
bool DismissCalDavConflict(TSchedulerStore& Store, const std::string& Resource, const std::string& Uid);

// A calendar of a server's account, as discovery finds it.
struct TCalendarInfo {
  std::string Url;
  std::string Name;
};
// From a server's base URL (or a collection's): current-user-principal, calendar-home-set,
// then the calendars holding events. A URL that is a calendar itself is the only one.
// ECalDavError when the server refuses or answers what cannot be used.
std::vector<TCalendarInfo> DiscoverCalendars(THttpSession& Http, const std::string& Url);

// The event text of the appointment Rows (a series first, then its overrides) under Uid, as
// the sync sends it; NowMs stamps it.
std::string CalDavEventText(const std::vector<TStoredAppt>& Rows, const std::string& Uid, std::int64_t NowMs);

}  // namespace kirva
