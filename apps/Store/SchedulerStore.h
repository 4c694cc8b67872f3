// What the scheduler keeps of its appointments and resources, and the interface every store
// behind it implements (an embedded SQLite file; others beside it). The suite keeps no store
// of its own: TStoreAdapter (StoreAdapter.h) answers the server's persistence events from a
// TSchedulerStore, so the application never speaks to a database directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Framework/DateUtils.h"
#include "Framework/SysUtils.h"
#include "Framework/Types.h"

namespace kirva {

class TKIRVAAppt;

// A failure of the store. The message names the store (its file), what was tried (open,
// read, write, connect), the appointment or resource and the reason, on one line; Reason()
// is the reason alone, the same for every write that fails for one cause (a lock, a
// revoked right), so that a caller says it once until it changes.
class EStoreError : public Exception {
public:
  explicit EStoreError(const std::string& Message, std::string Reason = {})
      : Exception(Message), FReason(std::move(Reason)) {}
  const std::string& Reason() const { return FReason.empty() ? Message() : FReason; }

private:
  std::string FReason;
};

// A change the store can never take as it is (text that is not UTF-8, a resource name or
// description over the limits below, a value the database refuses): writing it again would
// fail the same way, so it is refused at once and holds back no other change.
class EStoreRejected : public EStoreError {
public:
  using EStoreError::EStoreError;
};

// What every store takes, the same in each: text in UTF-8 without NUL characters, IDs and
// resource names of 1 to 255 characters, descriptions up to 1 MB.
constexpr std::size_t StoreMaxNameChars = 255;
constexpr std::size_t StoreMaxDescriptionBytes = 1024 * 1024;
// Empty when Text is UTF-8 without NUL characters; otherwise why not ("it is not UTF-8").
std::string StoreTextProblem(const std::string& Text);
// Empty when Name can be stored as an ID or a resource name; otherwise why not.
std::string StoreNameProblem(const std::string& Name);
// "appointment "ID"" and "resource "Name"" for messages, shortened, or said without the
// text when it is not UTF-8.
std::string ApptSubject(const std::string& ID);
std::string ResourceSubject(const std::string& Name);
// The first Chars characters of UTF-8 Text, with an ellipsis when it was longer: names in
// messages stay on a readable line.
std::string Shortened(const std::string& Text, std::size_t Chars = 40);

// The days of the calendar the date functions know: 1 January 1 to 31 December 9999.
constexpr std::int64_t StoreFirstDay = -693593;
constexpr std::int64_t StoreLastDay = 2958465;

// One appointment as stored. Start and end are kept as whole day and time of day, so a
// stored appointment comes back with exactly the same times: the local wall time of a
// floating appointment (no TZID: shown at that time in any display zone, as every
// appointment of a layout before 3), or the UTC instant of one that lives in a zone.
//
// The calendar's data rides along: a series (RRULE, RDATE, EXDATE) is one row whose times
// are its first occurrence's; a changed occurrence is a row of its own, an override, named
// by its series and its RECURRENCE-ID (OccurrenceID below).
struct TStoredAppt {
  std::string ID;
  std::vector<std::string> Schedules;  // in the appointment's order
  std::int64_t StartDay = 0;
  TTime StartTime = 0;
  std::int64_t EndDay = 0;
  TTime EndTime = 0;
  std::string Description;
  TColor Color = 0x20000000;     // clDefault
  TColor BarColor = 0x20000000;  // clDefault
  bool AlarmEnabled = false;
  int AlarmAdvance = 0;
  std::int32_t Data = 0;
  // The row's version in a store that several desks write (0: none known, or a store that
  // keeps none); it follows the row and is not part of what the user changed.
  std::int64_t Version = 0;

  // The zone of the appointment: a name of the system's zone database ("Europe/Berlin",
  // "UTC"); the times above are then UTC. Empty: floating.
  std::string TZID;
  // A whole-day appointment (iCalendar VALUE=DATE): floating, from StartDay to EndDay.
  bool AllDay = false;
  // The series: the RRULE value ("FREQ=WEEKLY;COUNT=6"), and the RDATE and EXDATE values as
  // comma-separated iCalendar texts, UTC ("19970902T130000Z") for an appointment in a zone,
  // local ("19970902T090000") when floating, dates ("19970902") when all-day. Empty: none.
  std::string RRule;
  std::string RDates;
  std::string ExDates;
  // An override: the ID of its series and the RECURRENCE-ID of the occurrence it replaces,
  // in the form of RDates. Empty: not an override.
  std::string SeriesID;
  std::string RecurrenceID;
  // iCalendar's SEQUENCE and LAST-MODIFIED (UTC, "20240101T120000Z"; empty: unknown).
  int Sequence = 0;
  std::string LastModified;
  // What the scheduler does not use of an imported event (unknown properties, alarms it
  // does not show, categories that name no resource), as iCalendar content lines joined by
  // "\r\n", written back on export.
  std::string Extra;

  bool IsSeries() const { return !RRule.empty() || !RDates.empty(); }
  bool IsOverride() const { return !SeriesID.empty(); }

  TDateTime StartDateTime() const { return static_cast<double>(StartDay) + StartTime; }
  TDateTime EndDateTime() const { return static_cast<double>(EndDay) + EndTime; }
  // On day Day (whole days, both ends included) and named for Name (without regard to case).
  bool Covers(const std::string& Name, std::int64_t Day) const;

  // Empty when the appointment can be shown; otherwise why not ("it ends before it
  // starts"), so that one bad row is skipped and named instead of stopping a whole load.
  std::string Problem() const;
  // Empty when a store can take the appointment (Problem() aside); otherwise why not
  // ("its description is longer than 1 MB"), for an EStoreRejected.
  std::string StoreProblem() const;

  static TStoredAppt FromAppt(const TKIRVAAppt& Appt);
  // Copies values, times and schedule names into Appt (SetStartEnd, AssignSchedules).
  void ApplyTo(TKIRVAAppt& Appt) const;

  bool operator==(const TStoredAppt&) const = default;
  // The user's fields alike (the version, SEQUENCE and LAST-MODIFIED aside: they follow a
  // change and are not one).
  bool SameContent(const TStoredAppt& Other) const;
  // The names of the fields in which Other differs ("description", "start"...), in words.
  std::vector<std::string> ChangedFields(const TStoredAppt& Other) const;
};

// The ID of one occurrence of series SeriesID: the ID of its override row, and of the
// appointment that shows the occurrence. RecurrenceID as in TStoredAppt.
std::string OccurrenceID(const std::string& SeriesID, const std::string& RecurrenceID);
// Splits an occurrence's ID; false (both empty) when ID does not have that form.
bool SplitOccurrenceID(const std::string& ID, std::string& SeriesID, std::string& RecurrenceID);

// The last stored day (of StartDay's kind) that any occurrence of Appt may reach: EndDay
// for an appointment that does not repeat, StoreLastDay for a series without an end; the
// stores keep it beside the row, so that a day's load finds every series that may show.
// (StoreSeries.cpp: it follows the series' rule.)
std::int64_t StoredSpanEnd(const TStoredAppt& Appt);

// A write that found the row changed (or deleted) by another desk since this desk last read
// or wrote it. The message names the appointment and what differs; nothing was written.
class EStoreConflict : public EStoreError {
public:
  EStoreConflict(const std::string& Message, const std::string& ID, bool Gone,
                 TStoredAppt Stored)
      : EStoreError(Message), FID(ID), FGone(Gone), FStored(std::move(Stored)) {}
  const std::string& ID() const { return FID; }
  // True when the row is no longer there.
  bool Gone() const { return FGone; }
  // The row as it is stored now (when not gone).
  const TStoredAppt& Stored() const { return FStored; }

private:
  std::string FID;
  bool FGone;
  TStoredAppt FStored;
};

// What another desk changed, as announced by the store: the appointment, and where it was
// before and is after the change (schedule names and days), so that a desk can tell whether
// it shows any of it without reading the row.
struct TStoreChange {
  enum TKind { ckSaved, ckDeleted };
  struct TPlace {
    std::vector<std::string> Schedules;
    std::int64_t StartDay = 0;
    std::int64_t EndDay = -1;  // before StartDay: nowhere
    bool Covers(const std::string& Name, std::int64_t Day) const;
  };
  TKind Kind = ckSaved;
  std::string ID;
  TPlace Before, After;
  // The announcement could not carry the places (too many names): the row must be read.
  bool PlacesKnown = true;
};

// The store_meta key under which a resource's "no overlaps" rule is kept.
std::string OverlapRuleKey(const std::string& Resource);

// A resource (a schedule name) the application lists, in its place, shown as a column or
// hidden. Resources keep their place also while no appointment uses them.
struct TStoredResource {
  std::string Name;
  bool Shown = true;
  // The colour its appointments and column are shown in (clDefault: the view's own).
  TColor Color = 0x20000000;
  bool operator==(const TStoredResource&) const = default;
};

// A row the store holds but cannot serve; the rest of the load goes on without it.
struct TStoreProblem {
  std::string ID;
  std::string Message;  // whole, with the store's name: for the user
};

// A change of several rows made at once (an import, a change to a whole series): all of it,
// or nothing when the store refuses any part.
struct TStoreBatch {
  std::vector<TStoredResource> Resources;  // join the resources at the end, unless known
  std::vector<std::string> Delete;         // IDs; one that is not there is no error
  std::vector<TStoredAppt> Save;           // each inserted or replaced, as SaveAppt does
  bool Empty() const { return Resources.empty() && Delete.empty() && Save.empty(); }
};

// ---- links to calendar servers ------------------------------------------------------------
// A resource kept as a two-way copy of one calendar collection of a CalDAV server. The
// store keeps the link, what was last synced of each event, the changes waiting to be sent
// and the conflicts; the password never (see apps/CalDav).
struct TCalDavLink {
  std::string Resource;  // as the store spells it
  std::string Url;       // the collection, absolute, ending in "/"
  std::string User;      // empty: none (the password then from ~/.netrc alone)
  std::string CaFile;    // certificates to trust besides the system's (empty: none)
  std::string SyncToken; // the collection's sync-token after the last pull (empty: none)
  std::string CTag;      // its getctag (servers without sync-collection)
  std::string LastSync;  // UTC, "20240101T120000Z", of the last sync that went through
  std::string LastError; // the last sync's failure, in words; empty when it went through
  int Failures = 0;      // syncs failed in a row: the wait before the next grows with it
  std::int64_t RetryAtMs = 0;  // Unix time in ms before which no sync is tried again
  bool operator==(const TCalDavLink&) const = default;
};

// One event of a linked collection: its UID there (each collection its own, so that an
// appointment shared by two linked resources is an event in each), the appointment it is,
// and what was last synced of it.
struct TCalDavItem {
  std::string Resource;
  std::string Uid;
  std::string ApptID;  // the series' (or single appointment's) ID
  std::string Href;    // absolute URL of the event on the server
  std::string ETag;    // empty: not known (fetched again)
  std::string Hash;    // of the event as last synced; empty: never synced
  bool operator==(const TCalDavItem&) const = default;
};

// A change of the local copy that waits to be sent, kept until the server has it.
struct TCalDavQueued {
  std::string Resource;
  std::string Uid;
  bool Delete = false;  // else the event is put
  std::string Href;
  std::string IfMatch;  // the ETag it builds on; empty: a new event (If-None-Match: *)
  bool operator==(const TCalDavQueued&) const = default;
};

// A local change the server refused because the event was changed there meanwhile: the
// server's version is in the store, the user's is kept here until applied again or
// dismissed.
struct TCalDavConflict {
  std::string Resource;
  std::string Uid;
  std::string ApptID;
  bool Deleted = false;  // the user had deleted it
  std::string Mine;      // the user's version as an iCalendar object (when not deleted)
  std::string Message;
  bool operator==(const TCalDavConflict&) const = default;
};

// One step of a sync, written in one transaction with the appointments it changes.
struct TCalDavWrite {
  TStoreBatch Appts;
  std::vector<TCalDavLink> Links;  // the state of these links (by resource)
  std::vector<TCalDavItem> SaveItems;
  std::vector<std::pair<std::string, std::string>> DropItems;   // resource, UID
  std::vector<TCalDavQueued> Enqueue;
  std::vector<std::pair<std::string, std::string>> Dequeue;     // resource, UID
  std::vector<TCalDavConflict> AddConflicts;
  std::vector<std::pair<std::string, std::string>> DropConflicts;  // resource, UID
};

// The store of one application. Reads never write: a store opened on a file the user may
// not change serves everything and refuses only the writes (ReadOnly).
class TSchedulerStore {
public:
  virtual ~TSchedulerStore() = default;

  // The store as the user knows it (a file name), for messages and the title bar.
  virtual std::string Location() const = 0;
  // True when writes are refused; ReadOnlyReason says why ("the file is read-only").
  virtual bool ReadOnly() const = 0;
  virtual std::string ReadOnlyReason() const = 0;
  // True when opening made the store (it was not there): the application seeds it then.
  virtual bool Created() const = 0;

  // The appointments of schedule Name that cover day Date (from their start day to their
  // end day, both included), ordered by start. Rows that cannot be shown are not returned
  // but added to Problems.
  virtual std::vector<TStoredAppt> LoadAppts(const std::string& Name, TDate Date,
                                             std::vector<TStoreProblem>& Problems) = 0;
  // The rows of schedule Name that may show on a day from FirstDay to LastDay (stored
  // days, of StartDay's kind): those whose days meet them, and the series that begin by then
  // and reach them (StoredSpanEnd). Overrides come by their own days.
  virtual std::vector<TStoredAppt> LoadSpan(const std::string& Name, std::int64_t FirstDay,
                                            std::int64_t LastDay,
                                            std::vector<TStoreProblem>& Problems) = 0;
  // LoadSpan of each of Names (by TextKey of the name), in one read where the store can: a
  // month of several resources reads each stored row once.
  virtual std::map<std::string, std::vector<TStoredAppt>> LoadSpans(
      const std::vector<std::string>& Names, std::int64_t FirstDay, std::int64_t LastDay,
      std::vector<TStoreProblem>& Problems) {
    std::map<std::string, std::vector<TStoredAppt>> Rows;
    for (const std::string& N : Names) Rows[TextKey(N)] = LoadSpan(N, FirstDay, LastDay, Problems);
    return Rows;
  }
  // The overrides of a series, wherever they lie.
  virtual std::vector<TStoredAppt> LoadOverrides(const std::string& SeriesID) = 0;
  // Every row, by start.
  virtual std::vector<TStoredAppt> LoadAll(std::vector<TStoreProblem>& Problems) = 0;
  // False (Appt untouched) when no appointment has that ID.
  virtual bool LoadAppt(const std::string& ID, TStoredAppt& Appt) = 0;
  // The appointments with these IDs that exist, in any order: a store with a server reads
  // them in one go.
  virtual std::vector<TStoredAppt> LoadApptsByID(const std::vector<std::string>& IDs) {
    std::vector<TStoredAppt> Found;
    for (const std::string& ID : IDs)
      if (TStoredAppt A; LoadAppt(ID, A)) Found.push_back(std::move(A));
    return Found;
  }
  // Inserts the appointment or replaces the stored one with the same ID, names included, in
  // one transaction; its new resource names join the resources at the end.
  virtual void SaveAppt(const TStoredAppt& Appt) = 0;
  // Nothing when no appointment has that ID.
  virtual void DeleteAppt(const std::string& ID) = 0;
  // The whole batch in one transaction.
  virtual void Write(const TStoreBatch& Batch) = 0;
  virtual int ApptCount() = 0;
  // The largest advance, in minutes, of an appointment's alarm that is on (0: none): how far
  // ahead reminders must look for the alarms that come due next. One query, not a read of
  // every row.
  virtual int MaxAlarmAdvance() = 0;

  virtual std::vector<TStoredResource> Resources() = 0;
  // Shows or hides a known resource; adds an unknown one at the end.
  virtual void SetResourceShown(const std::string& Name, bool Shown) = 0;
  // Sets a resource's colour (clDefault: none); adds an unknown one at the end.
  virtual void SetResourceColor(const std::string& Name, TColor Color) = 0;

  // The rows whose words match Text by the rule of StoreSearch.h (each word of Text begins
  // a word of the description or of a resource's name), across the whole store, by start;
  // at most Limit of them (0: all), More set when there were more. Series and overrides
  // come as stored rows. Nothing for a text without words.
  virtual std::vector<TStoredAppt> Search(const std::string& Text, std::size_t Limit, bool& More,
                                          std::vector<TStoreProblem>& Problems) = 0;

  // Writes Resources and Appts in one transaction unless the store has been seeded before
  // (even when the seed was deleted since). True when the seed was written now.
  virtual bool Seed(const std::vector<TStoredResource>& Resources,
                    const std::vector<TStoredAppt>& Appts) = 0;
  virtual bool Seeded() = 0;

  // Resources that take no overlapping appointments (a front desk's rule for a room, say),
  // kept in the store so that every desk on it keeps the rule. A store that cannot keep the
  // rule forbids nothing and refuses to set it.
  virtual bool ForbidsOverlaps(const std::string& Resource) { (void)Resource; return false; }
  virtual void SetForbidsOverlaps(const std::string& Resource, bool Forbid);

  // ---- links to calendar servers ----------------------------------------------------------
  // A store that keeps none lists none and refuses to link (EStoreError).
  virtual std::vector<TCalDavLink> CalDavLinks() { return {}; }
  // Links a resource (its URL, user and CA file; the rest of Link is ignored), or changes
  // the link; a link to another URL starts again from nothing (its items go).
  virtual void SetCalDavLink(const TCalDavLink& Link);
  // Ends a resource's link with what was kept of it; the appointments stay. False when the
  // resource had none.
  virtual bool RemoveCalDavLink(const std::string& Resource) { (void)Resource; return false; }
  virtual std::vector<TCalDavItem> CalDavItems(const std::string& Resource) { (void)Resource; return {}; }
  virtual std::vector<TCalDavQueued> CalDavQueue(const std::string& Resource) { (void)Resource; return {}; }
  // Every resource's when Resource is empty.
  virtual std::vector<TCalDavConflict> CalDavConflicts(const std::string& Resource) { (void)Resource; return {}; }
  virtual void WriteCalDav(const TCalDavWrite& Write);
  // Several desks on one store: the desk that takes a resource's lease syncs it, until
  // NowMs + ForMs (Unix ms) or EndCalDavLease; the others see the result through the store.
  // False while another desk holds it. A store of one desk always grants it.
  virtual bool TakeCalDavLease(const std::string& Resource, std::int64_t NowMs, std::int64_t ForMs) {
    (void)Resource, (void)NowMs, (void)ForMs;
    return true;
  }
  virtual void EndCalDavLease(const std::string& Resource) { (void)Resource; }

  // ---- stores that several desks share ----------------------------------------------------
  // A desk shows Appt as stored (with its Version): later writes of it are checked against
  // that version, so that a change made elsewhere meanwhile is not overwritten.
  virtual void Adopt(const TStoredAppt& Appt) { (void)Appt; }
  // The desk shows that the appointment is gone: a later save makes it anew.
  virtual void AdoptGone(const std::string& ID) { (void)ID; }
  // The descriptor that becomes readable when another desk changed something (-1: none, or
  // while the store is not connected); TakeChanges then returns what arrived.
  virtual int ChangeSocket() const { return -1; }
  virtual std::vector<TStoreChange> TakeChanges() { return {}; }
  // Changes that came in with the answer to one of this desk's own statements: the socket
  // will not announce them again.
  virtual bool ChangesWaiting() const { return false; }
  // False once the connection to a server is lost (a failed statement or the socket said
  // so), and while the server has not answered a statement in time (Waiting); Reconnect
  // takes one step without waiting long (takes in a late answer, or tries to connect) and
  // is true when the store is back.
  virtual bool Connected() const { return true; }
  virtual bool Reconnect() { return true; }
  // True while the connection stands but the server has not answered in time: it may
  // only be slow, so this is said later than a lost connection.
  virtual bool Waiting() const { return false; }
  // Why the store is not connected now, one line (the last attempt's reason); empty when
  // it is, or when nothing was tried yet.
  virtual std::string ConnectionProblem() const { return {}; }
};

}  // namespace kirva
