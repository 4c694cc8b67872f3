/*
 * Keeps a resource of the scheduler store and a CalDAV collection in step, lists a server's
 * calendars and carries out the user's answer to a conflict. SyncCalDavLink takes a lease and runs
 * one TSync, which checks the collection, loads the stored state, sends local changes and then
 * fetches the server's. Local changes show as a different hash of the event text, remote ones as a
 * different ETag. Results gather in a write batch that Flush hands to the store in portions, so
 * work done before a failure is kept. Where both sides changed, the server's version is taken in
 * and the user's is kept as a conflict.
 */
#include "apps/CalDav/CalDavSync.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "apps/Calendar/ICalendar.h"
#include "apps/Store/IcsTransfer.h"
#include "apps/Store/StoreAdapter.h"

namespace kirva {

namespace {

// Unix time in ms as the calendar's moments count (ms from day 0 of TDateTime).
TMoment MomentOfUnixMs(std::int64_t Ms) { return 25569 * MsPerDay + Ms; }

std::string UtcStamp(std::int64_t Ms) { return IcalDateTime(MomentOfUnixMs(Ms), true); }

// FNV-1a, 64 bits: the same text gives the same hash in every build, as the stored hashes
// need.
std::string HashOf(const std::string& Text) {
  std::uint64_t H = 1469598103934665603ull;
  // Read as unsigned char, so bytes from 0x80 up give the same hash whether or not the platform's
  // char is signed.
  for (const unsigned char C : Text) {
    H ^= C;
    H *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminating zero. The zero padding keeps the length fixed, which
  // the callers that cut off the first 8 digits count on.
  char Buf[17];
  std::snprintf(Buf, sizeof Buf, "%016llx", static_cast<unsigned long long>(H));
  return Buf;
}

// The file name of an event on the server: the UID where it is plain, else its hex, so
// that no UID can name a path of its own.
std::string FileNameOf(const std::string& Uid) {
  // Used for events that were not synced before; known ones keep the Href stored with their item.
  // The leading dot is ruled out so that names such as ".." cannot arise.
  bool Plain = !Uid.empty() && Uid.size() <= 128 && Uid[0] != '.';
  for (const char C : Uid)
    Plain = Plain && ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' ||
                      C == '_' || C == '.' || C == '@');
  if (Plain) {
    std::string Out;
    // Of the characters let through above, only "@" is escaped: "a@b" becomes "a%40b.ics".
    for (const char C : Uid) Out += C == '@' ? std::string("%40") : std::string(1, C);
    return Out + ".ics";
  }
  // Two hashes, 32 hex digits in all. The UID cannot be read back from such a name, so the pairing
  // of UID and Href lives in the stored item alone.
  return "kirva-" + HashOf(Uid) + HashOf(Uid + "\x01") + ".ics";
}

std::string StatusText(long Status) {
  switch (Status) {
    case 400: return "400 Bad Request";
    case 401: return "401 Unauthorized";
    case 403: return "403 Forbidden";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 409: return "409 Conflict";
    case 412: return "412 Precondition Failed";
    case 415: return "415 Unsupported Media Type";
    case 500: return "500 Internal Server Error";
    case 502: return "502 Bad Gateway";
    case 503: return "503 Service Unavailable";
    case 507: return "507 Insufficient Storage";
    default: return std::to_string(Status);
  }
}

// Builds the exception and leaves the throwing to the caller. A 401 gets its own text because the
// user can act on it; a 404 names the whole address and the rest just the origin and the request.
ECalDavError Refusal(const THttpResponse& R, const std::string& Url, const std::string& What) {
  if (R.Status == 401)
    return ECalDavError(OriginOf(Url) + " refused the user name or password (" + StatusText(R.Status) +
                            "); give the password in KIRVA_CALDAV_PASSWORD, ~/.netrc or the secret service",
                        401);
  if (R.Status == 404) return ECalDavError(Url + " does not exist on the server (" + StatusText(404) + ")", 404);
  return ECalDavError(OriginOf(Url) + " answered " + StatusText(R.Status) + " to " + What, static_cast<int>(R.Status));
}

bool Success(long Status) { return Status >= 200 && Status < 300; }

// Rows.front() is read without a check in many places, so an entry must not be left in the map
// without rows.
struct TLocal {
  std::vector<TStoredAppt> Rows;  // the series (or single appointment) first
  std::string Hash;               // of its event under its UID; empty until known
};

// One run for one link. The maps and the write batch are not reset by Run, so a second run needs a
// new object. The store and the session are held by reference and must outlive it.
class TSync {
public:
  TSync(TSchedulerStore& Store, const TCalDavLink& Link, THttpSession& Http, std::int64_t NowMs,
        const std::function<void(const std::string&)>& Progress)
      : S(Store), L(Link), H(Http), Now(NowMs), Say(Progress), Coll(AsCollection(Link.Url)) {
    // In the spelling the members' hrefs are compared in.
    if (const std::string Same = ResolveHref(Coll, Coll); !Same.empty()) Coll = Same;
  }

  // The order matters. Collection reads the server's tokens before anything is sent, so a change
  // made later in the run is at worst listed again next time. LoadState must precede Push, which
  // compares against it, and Push precedes Pull so that Pull meets the new ETags in Items and does
  // not fetch our own writes again.
  TCalDavSyncResult Run() {
    const int Before = H.Requests();
    try {
      Collection();
      LoadState();
      Push();
      Pull();
      L.LastSync = UtcStamp(Now);
      L.LastError.clear();
      L.Failures = 0;
      L.RetryAtMs = 0;
      // Single events the server refused do not make the run a failure: the count of failures is
      // back at 0 and the tokens advance, but the first refusal is reported. Three refusals read
      // as the first one's text and " (and 2 more)".
      if (!Refused.empty()) {
        R.Error = Refused.front() + (Refused.size() > 1 ? " (and " + std::to_string(Refused.size() - 1) + " more)" : "");
        L.LastError = R.Error;
      }
      // From here on Flush adds the link itself to the batch. Set any earlier, it would store the
      // link before Pull had finished.
      Final = true;
      Flush(true);
    } catch (const Exception& E) {
      R.Error = E.Message();
      Fail();
    }
    R.Requests = H.Requests() - Before;
    return R;
  }

private:
  // ---- the collection -----------------------------------------------------------------
  THttpResponse Dav(const std::string& Method, const std::string& Url, const std::string& Depth,
                    const std::string& Body) {
    THttpRequest Q;
    Q.Method = Method;
    Q.Url = Url;
    Q.Depth = Depth;
    Q.ContentType = "application/xml; charset=utf-8";
    Q.Body = Body;
    return H.Send(Q);
  }

  void Collection() {
    if (const std::string Why = UrlProblem(Coll); !Why.empty())
      throw ECalDavError("the calendar's address \"" + Coll + "\" cannot be used: " + Why);
    // Depth 0 asks about the collection alone, without its members.
    const THttpResponse A = Dav("PROPFIND", Coll, "0", CollectionPropfind());
    if (A.Status != 207) throw Refusal(A, Coll, "PROPFIND " + Coll);
    const TMultistatus M = ParseMultistatus(A.Body);
    const TDavResponse* Self = nullptr;
    // A lone response is accepted whatever its href, since servers may spell the collection's
    // address differently from the link.
    for (const TDavResponse& D : M.Responses)
      if (AsCollection(ResolveHref(Coll, D.Href)) == Coll || M.Responses.size() == 1) Self = &D;
    if (!Self) throw ECalDavError("the server's reply for " + Coll + " does not name the calendar");
    if (!Self->IsCalendar) throw ECalDavError(Coll + " is not a calendar collection");
    CTag = Self->CTag;
    Token = Self->SyncToken;
    OffersSync = Self->OffersSyncCollection;
  }

  // ---- what was synced, what is here ----------------------------------------------------
  void LoadState() {
    for (TCalDavItem& I : S.CalDavItems(L.Resource)) {
      UidOfAppt[TextKey(I.ApptID)] = I.Uid;
      UidOfHref[I.Href] = I.Uid;
      Items[I.Uid] = std::move(I);
    }
    // UIDs in use by the other links, which UidFor avoids when it names a new event.
    for (const TCalDavLink& Other : S.CalDavLinks())
      if (!SameText(Other.Resource, L.Resource))
        for (const TCalDavItem& I : S.CalDavItems(Other.Resource)) OtherUids.insert(I.Uid);
    std::vector<TStoreProblem> Problems;
    std::map<std::string, std::vector<TStoredAppt>> Overrides;
    for (TStoredAppt& A : S.LoadAll(Problems)) {
      if (std::none_of(A.Schedules.begin(), A.Schedules.end(), [&](const std::string& N) { return SameText(N, L.Resource); }))
        continue;
      // Overrides are set aside, as one may be loaded before its series. The series row is put at
      // the front, where TLocal expects it.
      if (A.IsOverride()) Overrides[TextKey(A.SeriesID)].push_back(std::move(A));
      else Local[TextKey(A.ID)].Rows.insert(Local[TextKey(A.ID)].Rows.begin(), std::move(A));
    }
    for (auto& [Key, Os] : Overrides) {
      auto It = Local.find(Key);
      if (It == Local.end()) continue;  // an override of a series on another resource
      // A fixed order of the overrides makes the event text, and so its hash, independent of the
      // order the store returns rows in. Without it unchanged events could look changed.
      std::sort(Os.begin(), Os.end(), [](const TStoredAppt& A, const TStoredAppt& B) { return A.RecurrenceID < B.RecurrenceID; });
      for (TStoredAppt& O : Os) It->second.Rows.push_back(std::move(O));
    }
  }

  // An appointment that was synced before keeps its UID. A new one uses its own ID, and if this or
  // another link has that UID already, the ID with "-" and 8 hex digits. N goes into the hash, so
  // each further try gives another suffix.
  std::string UidFor(const std::string& ApptKey, const std::string& ID) {
    if (const auto It = UidOfAppt.find(ApptKey); It != UidOfAppt.end()) return It->second;
    // Each collection its own UID for an appointment shared by two linked resources.
    std::string Uid = ID;
    for (int N = 0; Items.count(Uid) || OtherUids.count(Uid); ++N)
      Uid = ID + "-" + HashOf(TextKey(L.Resource) + std::to_string(N)).substr(0, 8);
    return Uid;
  }

  // ---- sending ---------------------------------------------------------------------------
  struct TOp {
    // For a deletion ApptKey is empty, as there is no local appointment left. An empty Q.IfMatch
    // on a PUT means that the event is new to the server.
    TCalDavQueued Q;
    std::string ApptKey;
  };

  void Push() {
    // The operations are collected first and sent afterwards, because sending changes Items, and
    // after a conflict Local too, which the loops below walk through.
    std::vector<TOp> Ops;
    for (auto& [Key, Here] : Local) {
      const std::string Uid = UidFor(Key, Here.Rows.front().ID);
      // The text is made with time 0 instead of the current time, so that the hash depends on the
      // event and not on when the sync runs. Stored hashes are compared with this one: a change to
      // how the text is written makes synced events look changed and sends them again.
      Here.Hash = HashOf(CalDavEventText(Here.Rows, Uid, 0));
      const auto It = Items.find(Uid);
      if (It == Items.end()) {
        Ops.push_back({{L.Resource, Uid, false, ResolveHref(Coll, FileNameOf(Uid)), ""}, Key});
      } else if (It->second.Hash != Here.Hash && !It->second.ETag.empty()) {
        Ops.push_back({{L.Resource, Uid, false, It->second.Href, It->second.ETag}, Key});
      }
    }
    // A synced item whose appointment is no longer on this resource was deleted or moved here, so
    // it is to be deleted on the server.
    for (const auto& [Uid, Item] : Items)
      if (!Local.count(TextKey(Item.ApptID))) Ops.push_back({{L.Resource, Uid, true, Item.Href, Item.ETag}, {}});
    // The queue is the list of what waits to be sent, kept until the server has it.
    std::set<std::string> Waiting;
    for (const TOp& O : Ops) {
      W.Enqueue.push_back(O.Q);
      Waiting.insert(O.Q.Uid);
    }
    // Entries queued by an earlier run that no longer match a change, such as an edit that was
    // undone, are taken off the queue.
    for (const TCalDavQueued& Q : S.CalDavQueue(L.Resource))
      if (!Waiting.count(Q.Uid)) W.Dequeue.emplace_back(L.Resource, Q.Uid);
    // Stores the queue before the first request, so that the pending changes are on record if the
    // run breaks off.
    Flush(true);
    int Done = 0;
    for (const TOp& O : Ops) {
      if (O.Q.Delete) SendDelete(O);
      else SendPut(O);
      if (++Done % 25 == 0 && Say) Say("Sending " + std::to_string(Done) + " of " + std::to_string(Ops.size()) + " changes");
      Flush(false);
    }
    Flush(true);
  }

  // Sends one event. Success records the new item and takes it off the queue; a plain refusal
  // leaves it queued, and the next run finds the difference again. Only refusals that would hit
  // the other events as well end the run.
  void SendPut(const TOp& O) {
    TLocal& Here = Local.at(O.ApptKey);
    THttpRequest Q;
    Q.Method = "PUT";
    Q.Url = O.Q.Href;
    Q.ContentType = "text/calendar; charset=utf-8";
    Q.Body = CalDavEventText(Here.Rows, O.Q.Uid, Now);
    // A new event may only be created, not overwrite one that is already at that address; a known
    // one may only replace the version with the ETag last seen. Either way a mismatch comes back
    // as 412 and goes to Conflict.
    if (O.Q.IfMatch.empty()) Q.IfNoneMatchAny = true;
    else Q.IfMatch = O.Q.IfMatch;
    const THttpResponse A = H.Send(Q);
    if (A.Status == 412) return Conflict(O);
    // A 404 for a new event means that the place to put it is missing, not the event, so further
    // attempts are pointless.
    if (A.Status == 401 || (A.Status == 404 && O.Q.IfMatch.empty())) throw Refusal(A, Coll, "PUT " + O.Q.Href);
    if (!Success(A.Status)) {
      Refused.push_back(OriginOf(Coll) + " refused \"" + Shortened(Here.Rows.front().Description) + "\" (" +
                        StatusText(A.Status) + ")");
      return;
    }
    std::string ETag = A.ETag;
    // Servers may leave the ETag out of the reply to a PUT. If asking for it yields none either,
    // the item is stored with an empty ETag, and Pull fetches the event whenever it is listed.
    if (ETag.empty()) ETag = EtagOf(O.Q.Href);
    // The hash stored is the one made with time 0 in Push, not one of the body just sent, which
    // carries the current time and would not match in the next run.
    TCalDavItem I{L.Resource, O.Q.Uid, Here.Rows.front().ID, O.Q.Href, ETag, Here.Hash};
    Remember(I);
    W.Dequeue.emplace_back(L.Resource, O.Q.Uid);
    ++R.Sent;
  }

  void SendDelete(const TOp& O) {
    THttpRequest Q;
    Q.Method = "DELETE";
    Q.Url = O.Q.Href;
    Q.IfMatch = O.Q.IfMatch;
    const THttpResponse A = H.Send(Q);
    if (A.Status == 412) return Conflict(O);
    if (A.Status == 401) throw Refusal(A, Coll, "DELETE " + O.Q.Href);
    // A 404 counts as done: the event is gone, which is what was wanted.
    if (!Success(A.Status) && A.Status != 404) {
      Refused.push_back(OriginOf(Coll) + " refused to delete " + O.Q.Href + " (" + StatusText(A.Status) + ")");
      return;
    }
    Forget(O.Q.Uid);
    W.Dequeue.emplace_back(L.Resource, O.Q.Uid);
    ++R.Removed;
  }

  std::string EtagOf(const std::string& Href) {
    const THttpResponse A = Dav("PROPFIND", Href, "0", EtagPropfind());
    if (A.Status != 207) return {};
    const TMultistatus M = ParseMultistatus(A.Body);
    return M.Responses.empty() ? std::string() : M.Responses.front().ETag;
  }

  // The server's version was changed meanwhile: it is taken in, the user's kept.
  void Conflict(const TOp& O) {
    const auto Here = O.ApptKey.empty() ? Local.end() : Local.find(O.ApptKey);
    // The user's text, hash and title are copied before the server's version is taken in, since
    // Take replaces the rows in Local and they could not be recovered afterwards.
    const std::string Mine = Here == Local.end() ? std::string() : CalDavEventText(Here->second.Rows, O.Q.Uid, Now);
    const std::string MyHash = Here == Local.end() ? std::string() : Here->second.Hash;
    const std::string Name = Here == Local.end() ? O.Q.Uid : Shortened(Here->second.Rows.front().Description);
    // The change leaves the queue, as it will not be sent again by itself; the conflict recorded
    // below takes its place.
    W.Dequeue.emplace_back(L.Resource, O.Q.Uid);
    const std::vector<std::string> Paths{PathOf(O.Q.Href)};
    const THttpResponse A = Dav("REPORT", Coll, "1", MultigetReport(Paths));
    if (A.Status != 207) throw Refusal(A, Coll, "REPORT " + Coll);
    const TMultistatus M = ParseMultistatus(A.Body);
    const TDavResponse* Theirs = nullptr;
    for (const TDavResponse& D : M.Responses)
      if (Success(D.Status) && !D.CalendarData.empty()) Theirs = &D;
    const std::string ApptID = Here == Local.end() ? Items.at(O.Q.Uid).ApptID : Here->second.Rows.front().ID;
    if (Theirs) {
      // Take is told not to check for local changes, because the conflict is recorded here and
      // would otherwise be recorded twice. For a deletion that met a changed event, this puts the
      // appointment back into the store.
      const std::string TheirHash = Take(O.Q.Href, Theirs->ETag, Theirs->CalendarData, false);
      // Happens when a PUT arrived but its reply was lost: the retry gets 412 although both texts
      // agree. An empty hash means that Take could not use the data, and it must not pass as equal
      // to the empty MyHash of a deletion.
      if (!TheirHash.empty() && TheirHash == MyHash) return;  // the same as ours: our earlier write landed
    } else if (Here != Local.end()) {
      Gone(O.Q.Href, false);
    }
    TCalDavConflict K{L.Resource, O.Q.Uid, ApptID, Here == Local.end(), Mine,
                      "\"" + Name + "\" was " + (Theirs ? "changed" : "deleted") + " on " + OriginOf(Coll) +
                          " meanwhile; your " + (Here == Local.end() ? "deletion" : "version") +
                          " is kept as a conflict"};
    W.AddConflicts.push_back(K);
    ++R.Conflicts;
  }

  // ---- receiving -------------------------------------------------------------------------
  // Takes in one event of the server; returns the hash it is synced with (empty: refused).
  std::string Take(const std::string& Href, const std::string& ETag, const std::string& Data, bool CheckLocal) {
    // Data that cannot be read, holds no event or cannot become rows adds a note and changes
    // nothing else, so that one bad event does not stop the rest.
    std::vector<TCalEvent> Events;
    try {
      Events = ReadCalendar(Data).Events;
    } catch (const EIcalError& E) {
      R.Notes.push_back(Href + ": " + E.Message());
      return {};
    }
    if (Events.empty()) {
      R.Notes.push_back(Href + ": it holds no event");
      return {};
    }
    const std::string Uid = Events.front().UID;
    // Looked up by UID first and then by address, which finds an event whose UID was changed on
    // the server. An event found neither way gets a new appointment ID.
    const TCalDavItem* Item = nullptr;
    if (const auto It = Items.find(Uid); It != Items.end()) Item = &It->second;
    else if (const auto It2 = UidOfHref.find(Href); It2 != UidOfHref.end()) Item = &Items.at(It2->second);
    const std::string ApptID = Item ? Item->ApptID : NewApptID(Uid);
    const std::string Key = TextKey(ApptID);
    std::vector<std::string> Names{L.Resource};
    TStoredAppt Existing;
    const auto Here = Local.find(Key);
    if (Here != Local.end()) Existing = Here->second.Rows.front();
    else if (!S.LoadAppt(ApptID, Existing)) Existing = {};
    if (!Existing.ID.empty()) {
      // An appointment that exists keeps its other resources; this one is added if it is absent.
      Names = Existing.Schedules;
      if (std::none_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, L.Resource); }))
        Names.push_back(L.Resource);
    }
    std::vector<TStoredAppt> Rows;
    try {
      Rows = RowsOfEvent(Events, Names, ApptID);
    } catch (const EImportRefused& E) {
      R.Notes.push_back(Href + ": " + E.Message());
      return {};
    }
    const std::string NewHash = HashOf(CalDavEventText(Rows, Uid, 0));
    // A conflict needs three different versions. With A synced last, B here and C on the server, B
    // is kept as a conflict and C taken in; if the server has B as well, or nothing changed here,
    // there is none. After a successful Push the local hash equals the item's, so this concerns
    // changes that were not sent or were refused.
    if (CheckLocal && Item && Here != Local.end() && !Here->second.Hash.empty() && Here->second.Hash != Item->Hash &&
        Here->second.Hash != NewHash) {
      W.AddConflicts.push_back({L.Resource, Uid, ApptID, false, CalDavEventText(Here->second.Rows, Uid, Now),
                                "\"" + Shortened(Here->second.Rows.front().Description) + "\" was changed on " +
                                    OriginOf(Coll) + " meanwhile; your version is kept as a conflict"});
      ++R.Conflicts;
    }
    // Overrides are replaced as a whole: those in the store are deleted, so that one missing from
    // the server's version does not linger.
    if (!Existing.ID.empty())
      for (const TStoredAppt& O : S.LoadOverrides(ApptID)) W.Appts.Delete.push_back(O.ID);
    for (const TStoredAppt& Row : Rows) W.Appts.Save.push_back(Row);
    // Must come before Remember. Both use the same appointment ID and possibly the same Href, and
    // Forget would erase the entries Remember had just made.
    if (Item && Item->Uid != Uid) Forget(Item->Uid);
    Remember({L.Resource, Uid, ApptID, Href, ETag, NewHash});
    Local[Key] = {Rows, NewHash};
    ++R.Received;
    return NewHash;
  }

  std::string NewApptID(const std::string& Uid) {
    std::string ID = Uid;
    TStoredAppt Unused;
    // LoadAppt finds IDs used by appointments outside this resource, and Planned those given out
    // in this run whose rows may still wait in the batch. Without either, two appointments could
    // end up under one ID.
    for (int N = 0; Local.count(TextKey(ID)) || Planned.count(TextKey(ID)) || S.LoadAppt(ID, Unused); ++N)
      ID = Uid + "-" + HashOf(TextKey(L.Resource) + std::to_string(N)).substr(0, 8);
    Planned.insert(TextKey(ID));
    return ID;
  }

  // The server no longer has the event at Href: the appointment leaves the resource.
  void Gone(const std::string& Href, bool CheckLocal) {
    // An address without an item is ignored, so an event reported as removed twice is handled
    // once.
    const auto U = UidOfHref.find(Href);
    if (U == UidOfHref.end()) return;
    // A copy, since Forget at the end erases the item from the map while its fields are still in
    // use.
    const TCalDavItem Item = Items.at(U->second);
    const std::string Key = TextKey(Item.ApptID);
    if (const auto Here = Local.find(Key); Here != Local.end()) {
      if (CheckLocal && Here->second.Hash != Item.Hash && !Here->second.Hash.empty()) {
        W.AddConflicts.push_back({L.Resource, Item.Uid, Item.ApptID, false, CalDavEventText(Here->second.Rows, Item.Uid, Now),
                                  "\"" + Shortened(Here->second.Rows.front().Description) + "\" was deleted on " +
                                      OriginOf(Coll) + " meanwhile; your version is kept as a conflict"});
        ++R.Conflicts;
      }
      for (TStoredAppt Row : Here->second.Rows) {
        // The appointment loses this resource only. One on two resources is saved with the other
        // left; one on this alone is deleted.
        std::erase_if(Row.Schedules, [&](const std::string& N) { return SameText(N, L.Resource); });
        if (Row.Schedules.empty()) W.Appts.Delete.push_back(Row.ID);
        else W.Appts.Save.push_back(Row);
      }
      Local.erase(Here);
      ++R.Gone;
    }
    Forget(Item.Uid);
  }

  void Pull() {
    std::vector<std::pair<std::string, std::string>> Changed;  // href, ETag
    std::vector<std::string> Removed;
    std::string NewToken = Token;
    bool Listed = false;
    if (OffersSync) {
      // With an empty stored token the server is asked for all members, otherwise for what changed
      // since the token was issued.
      std::string From = L.SyncToken;
      for (int Round = 0; Round < 100; ++Round) {
        const THttpResponse A = Dav("REPORT", Coll, "0", SyncCollectionReport(From));
        // Only a request that carried a token is repeated. If the one without a token is refused
        // too, it falls through to the exception below instead of going round again.
        if ((A.Status == 403 || A.Status == 409 || A.Status == 400) && !From.empty()) {
          From.clear();  // the token is no longer valid: everything again
          Changed.clear();
          Removed.clear();
          continue;
        }
        if (A.Status != 207) throw Refusal(A, Coll, "REPORT " + Coll);
        const TMultistatus M = ParseMultistatus(A.Body);
        bool More = false;
        for (const TDavResponse& D : M.Responses) {
          const std::string Url = Member(D.Href);
          if (Url.empty()) {
            // A 507 for the collection itself means that the reply was cut short and the rest has
            // to be asked for with the token it carries.
            if (D.Status == 507) More = true;
            continue;
          }
          if (D.Status == 404) Removed.push_back(Url);
          else if (Success(D.Status)) Changed.emplace_back(Url, D.ETag);
        }
        NewToken = M.SyncToken;
        // A reply to an earlier token names just what changed. Taken for a full listing, it would
        // make unchanged events look gone.
        Listed = From.empty();
        // A missing token, or the one just sent, gives no way to move on, and asking again would
        // repeat the same reply.
        if (!More || M.SyncToken.empty() || M.SyncToken == From) break;
        From = M.SyncToken;
      }
    } else if (L.CTag.empty() || CTag.empty() || L.CTag != CTag) {
      const THttpResponse A = Dav("PROPFIND", Coll, "1", EtagPropfind());
      if (A.Status != 207) throw Refusal(A, Coll, "PROPFIND " + Coll);
      for (const TDavResponse& D : ParseMultistatus(A.Body).Responses) {
        const std::string Url = Member(D.Href);
        if (!Url.empty() && Success(D.Status) && !D.IsCollection) Changed.emplace_back(Url, D.ETag);
      }
      Listed = true;
    }
    if (Listed) {
      // A full listing: what was synced and is not listed is gone.
      std::set<std::string> Seen;
      for (const auto& [Url, ETag] : Changed) Seen.insert(Url);
      for (const auto& [Uid, Item] : Items)
        if (!Seen.count(Item.Href)) Removed.push_back(Item.Href);
    }
    std::vector<std::string> Fetch;
    for (const auto& [Url, ETag] : Changed) {
      const auto U = UidOfHref.find(Url);
      // The ETag matches the one on record, as it does for the events Push has just sent. An empty
      // ETag proves nothing, so that event is fetched.
      if (U != UidOfHref.end() && !ETag.empty() && Items.at(U->second).ETag == ETag) continue;  // ours
      Fetch.push_back(Url);
    }
    for (const std::string& Url : Removed) Gone(Url, true);
    // Writes the removals first, so that the lookups Take makes in the store no longer meet
    // appointments that were to be deleted.
    Flush(true);
    // Limits the size of one request and its reply: 250 events take three requests, of 100, 100
    // and 50.
    constexpr std::size_t Chunk = 100;
    for (std::size_t From = 0; From < Fetch.size(); From += Chunk) {
      std::vector<std::string> Paths;
      for (std::size_t I = From; I < std::min(Fetch.size(), From + Chunk); ++I) Paths.push_back(PathOf(Fetch[I]));
      const THttpResponse A = Dav("REPORT", Coll, "1", MultigetReport(Paths));
      if (A.Status != 207) throw Refusal(A, Coll, "REPORT " + Coll);
      const TMultistatus M = ParseMultistatus(A.Body);
      for (const TDavResponse& D : M.Responses) {
        const std::string Url = Member(D.Href);
        if (Url.empty()) continue;
        if (D.Status == 404) Gone(Url, true);
        else if (Success(D.Status) && !D.CalendarData.empty()) Take(Url, D.ETag, D.CalendarData, true);
      }
      // Each portion is stored when it is complete. If a later one fails, the next run finds
      // matching ETags for these and fetches only the rest.
      Flush(true);
      if (Say) Say("Received " + std::to_string(std::min(Fetch.size(), From + Chunk)) + " of " +
                   std::to_string(Fetch.size()) + " events");
    }
    // Set once all is fetched. An exception on the way leaves the old token in place, so that the
    // next run asks for the same changes again.
    L.SyncToken = NewToken;
    L.CTag = CTag;
  }

  // Href of a reply as a member of the collection; empty for the collection itself and for
  // one that leaves it (noted).
  std::string Member(const std::string& Href) {
    // The prefix test below works because Coll was put through ResolveHref as well. An address
    // outside the collection must not get through, as the result is used to fetch, store and
    // remove events.
    const std::string Url = ResolveHref(Coll, Href);
    if (Url.empty() || Url.rfind(Coll, 0) != 0) {
      R.Notes.push_back("the server named \"" + Shortened(Href, 80) + "\", which is not in " + Coll + ": left out");
      return {};
    }
    if (Url.size() == Coll.size() || AsCollection(Url) == Coll) return {};
    return Url;
  }

  // ---- the store -------------------------------------------------------------------------
  void Remember(const TCalDavItem& I) {
    Items[I.Uid] = I;
    UidOfAppt[TextKey(I.ApptID)] = I.Uid;
    UidOfHref[I.Href] = I.Uid;
    // A UID must not be both dropped and saved in one batch. Forget does the reverse.
    std::erase_if(W.DropItems, [&](const auto& D) { return D.second == I.Uid; });
    W.SaveItems.push_back(I);
  }

  void Forget(const std::string& Uid) {
    const auto It = Items.find(Uid);
    if (It == Items.end()) return;
    UidOfAppt.erase(TextKey(It->second.ApptID));
    UidOfHref.erase(It->second.Href);
    std::erase_if(W.SaveItems, [&](const TCalDavItem& I) { return I.Uid == Uid; });
    W.DropItems.emplace_back(L.Resource, Uid);
    // Has to stay last: Take passes the UID held inside this very item, so Uid no longer refers to
    // anything after the erase.
    Items.erase(It);
  }

  // Writes what was done so far (every 50 changes, or now when Now).
  void Flush(bool Force) {
    // Additions to the queue and conflicts are not counted towards the 50, but they are written
    // with the next batch and do count as something to write.
    const std::size_t Size = W.Appts.Save.size() + W.Appts.Delete.size() + W.SaveItems.size() + W.DropItems.size() +
                             W.Dequeue.size();
    if (!Force && Size < 50) return;
    if (Final) W.Links.push_back(L);
    if (Size == 0 && W.Enqueue.empty() && W.AddConflicts.empty() && W.Links.empty()) return;
    S.WriteCalDav(W);
    W = {};
  }

  void Fail() {
    L.LastError = R.Error;
    L.Failures = std::max(0, L.Failures) + 1;
    L.RetryAtMs = Now + SyncRetryDelayMs(L.Failures);
    // The batch is written together with the failure. A second error, such as a store that cannot
    // be written, is added to the message and does not leave Run.
    try {
      // What was received and sent before the failure stays; the token does not move.
      TCalDavLink Kept = Original();
      Kept.LastError = L.LastError;
      Kept.Failures = L.Failures;
      Kept.RetryAtMs = L.RetryAtMs;
      W.Links.push_back(Kept);
      S.WriteCalDav(W);
    } catch (const Exception& E) {
      R.Error += "; " + E.Message();
    }
    W = {};
  }

  TCalDavLink Original() {
    for (const TCalDavLink& K : S.CalDavLinks())
      if (SameText(K.Resource, L.Resource)) return K;
    return L;
  }

  TSchedulerStore& S;
  TCalDavLink L;
  THttpSession& H;
  std::int64_t Now;
  std::function<void(const std::string&)> Say;
  std::string Coll;
  std::string CTag, Token;
  bool OffersSync = false;
  bool Final = false;
  TCalDavSyncResult R;
  TCalDavWrite W;
  std::map<std::string, TCalDavItem> Items;   // by UID
  std::map<std::string, std::string> UidOfAppt, UidOfHref;
  std::set<std::string> OtherUids, Planned;
  std::map<std::string, TLocal> Local;        // by the appointment's ID key
  std::vector<std::string> Refused;
};

}  // namespace

unsigned SyncRetryDelayMs(int Failures) {
  // Doubles with each failure in a row: up to one failure gives the first delay, two give twice
  // that, three four times, and so on up to the last delay. The loop stops at the limit, so a
  // large count cannot overflow D.
  unsigned D = TStoreAdapter::FirstRetryDelayMs;
  for (int I = 1; I < Failures && D < TStoreAdapter::LastRetryDelayMs; ++I) D *= 2;
  return std::min(D, TStoreAdapter::LastRetryDelayMs);
}

TCalDavSyncResult SyncCalDavLink(TSchedulerStore& Store, const TCalDavLink& Link, THttpSession& Http, std::int64_t NowMs,
                                 const std::function<void(const std::string&)>& Progress) {
  TCalDavSyncResult R;
  try {
    // The lease keeps two syncs of one resource from running at once. If another holds it, this is
    // reported as skipped and not as an error.
    if (!Store.TakeCalDavLease(Link.Resource, NowMs, SyncLeaseMs)) {
      R.Skipped = true;
      return R;
    }
  } catch (const Exception& E) {
    R.Error = E.Message();
    return R;
  }
  TSync Sync(Store, Link, Http, NowMs, Progress);
  R = Sync.Run();
  try {
    Store.EndCalDavLease(Link.Resource);
  } catch (const Exception&) {
    // It runs out on its own.
  }
  return R;
}

namespace {
bool FindConflict(TSchedulerStore& Store, const std::string& Resource, const std::string& Uid, TCalDavConflict& Found) {
  for (TCalDavConflict& K : Store.CalDavConflicts(Resource))
    if (K.Uid == Uid) {
      Found = std::move(K);
      return true;
    }
  return false;
}
}  // namespace

// Makes the user's version the current one in the store and drops the conflict in the same write.
// Nothing is sent from here: the next sync finds that the store differs from what was synced last
// and sends the change. Returns false when there is no such conflict.
bool ReapplyCalDavConflict(TSchedulerStore& Store, const std::string& Resource, const std::string& Uid) {
  TCalDavConflict K;
  if (!FindConflict(Store, Resource, Uid, K)) return false;
  TCalDavWrite W;
  W.DropConflicts.emplace_back(K.Resource, K.Uid);
  TStoredAppt Now;
  const bool Exists = Store.LoadAppt(K.ApptID, Now);
  std::vector<std::string> Names{K.Resource};
  if (Exists) {
    Names = Now.Schedules;
    if (std::none_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, K.Resource); }))
      Names.push_back(K.Resource);
    for (const TStoredAppt& O : Store.LoadOverrides(K.ApptID)) W.Appts.Delete.push_back(O.ID);
  }
  if (K.Deleted) {
    // The user's deletion: the appointment leaves the resource (and goes when it has no other).
    if (Exists) {
      std::erase_if(Now.Schedules, [&](const std::string& N) { return SameText(N, K.Resource); });
      if (Now.Schedules.empty()) W.Appts.Delete.push_back(Now.ID);
      else W.Appts.Save.push_back(Now);
    }
  } else {
    std::vector<TCalEvent> Events;
    try {
      Events = ReadCalendar(K.Mine).Events;
      W.Appts.Save = RowsOfEvent(Events, Names, K.ApptID);
    } catch (const Exception& E) {
      // Thrown before anything is written, so the conflict and the kept text remain.
      throw ECalDavError("the kept version of \"" + K.Uid + "\" cannot be read: " + E.Message());
    }
    if (Exists && !W.Appts.Save.empty()) W.Appts.Save.front().Version = Now.Version;
  }
  Store.WriteCalDav(W);
  return true;
}

// Drops the user's kept version for good; the store already holds the server's, so no appointment
// is touched.
bool DismissCalDavConflict(TSchedulerStore& Store, const std::string& Resource, const std::string& Uid) {
  TCalDavConflict K;
  if (!FindConflict(Store, Resource, Uid, K)) return false;
  TCalDavWrite W;
  W.DropConflicts.emplace_back(K.Resource, K.Uid);
  Store.WriteCalDav(W);
  return true;
}

// Serves both for sending and for hashing, so the two agree on what counts as a change. The rows
// share one UID, by which iCalendar ties the overrides to their series. With the categories
// cleared, adding the appointment to another resource does not alter the hash.
std::string CalDavEventText(const std::vector<TStoredAppt>& Rows, const std::string& Uid, std::int64_t NowMs) {
  TCalFile File;
  for (const TStoredAppt& Row : Rows) {
    TCalEvent E = EventOf(Row);
    E.UID = Uid;
    E.Categories.clear();  // the collection is the resource
    File.Events.push_back(std::move(E));
  }
  return WriteCalendar(File, MomentOfUnixMs(NowMs));
}

// Goes from the address to the user's principal, from there to the calendar home and then to the
// calendars in it. An address that is itself a calendar is returned as the only one. Any reply
// other than 207 ends the search with an exception.
std::vector<TCalendarInfo> DiscoverCalendars(THttpSession& Http, const std::string& Url) {
  if (const std::string Why = UrlProblem(Url); !Why.empty())
    throw ECalDavError("the address \"" + Url + "\" cannot be used: " + Why);
  auto Propfind = [&](const std::string& At, const std::string& Depth, const std::string& Body) {
    THttpRequest Q;
    Q.Method = "PROPFIND";
    Q.Url = At;
    Q.Depth = Depth;
    Q.ContentType = "application/xml; charset=utf-8";
    Q.Body = Body;
    const THttpResponse A = Http.Send(Q);
    if (A.Status != 207) throw Refusal(A, At, "PROPFIND " + At);
    return ParseMultistatus(A.Body);
  };
  const std::string Base = AsCollection(Url);
  for (const TDavResponse& D : Propfind(Base, "0", CollectionPropfind()).Responses)
    if (D.IsCalendar) return {{Base, D.DisplayName}};
  std::string Principal;
  for (const TDavResponse& D : Propfind(Base, "0", PrincipalPropfind()).Responses)
    if (!D.PrincipalHref.empty()) Principal = ResolveHref(Base, D.PrincipalHref);
  // A server that names no principal may still give the calendar home at the address itself.
  if (Principal.empty()) Principal = Base;
  std::string Home;
  for (const TDavResponse& D : Propfind(Principal, "0", HomeSetPropfind()).Responses)
    if (!D.HomeSetHref.empty()) Home = ResolveHref(Principal, D.HomeSetHref);
  if (Home.empty()) throw ECalDavError(OriginOf(Url) + " names no calendar home for this user");
  std::vector<TCalendarInfo> Found;
  for (const TDavResponse& D : Propfind(AsCollection(Home), "1", CalendarsPropfind()).Responses) {
    // A calendar that declares its component types and has no events among them, such as a pure
    // task list, is left out. One that declares none is kept.
    if (!D.IsCalendar || (D.HasComponentSet && !D.HoldsEvents)) continue;
    const std::string At = ResolveHref(AsCollection(Home), D.Href);
    if (At.empty()) continue;  // outside the server's origin
    Found.push_back({AsCollection(At), D.DisplayName});
  }
  return Found;
}

}  // namespace kirva
