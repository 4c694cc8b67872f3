// Finding appointments by their words: the one matching rule every store keeps, and the
// list a search shows.
//
// A store indexes the words of each appointment (its description and its resources' names)
// as SearchWords makes them, and a query's words as the same function makes them: letters
// and digits, case folded, accents and other marks taken off ("Müller" and "MULLER" are
// "muller"), no stemming. A query matches an appointment when each of its words begins one
// of the appointment's words. Folding in one place, here, is what keeps the SQLite and the
// PostgreSQL index answering alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "apps/Calendar/CalendarTime.h"
#include "apps/Store/SchedulerStore.h"

namespace kirva {

// The words of Text, folded, each once, in their first order, joined by single spaces.
std::string SearchWords(const std::string& Text);
// The words a store indexes for an appointment: its description and its resources.
std::string ApptSearchWords(const TStoredAppt& Appt);
// The words of a query, folded as SearchWords folds them (a word twice stays once).
std::vector<std::string> SearchQueryWords(const std::string& Text);
// True when every word of Query begins a word of Words (both as SearchWords makes them):
// the rule the stores' indexes keep, stated once for the tests and the stores' own checks.
bool SearchMatches(const std::vector<std::string>& Query, const std::string& Words);

// The rows of Rows (by start) whose words match Text, at most Limit (0: all), More set when
// more matched: how a store without its index (a layout read as it is) searches.
std::vector<TStoredAppt> ScanForWords(std::vector<TStoredAppt> Rows, const std::string& Text,
                                      std::size_t Limit, bool& More);
// Text's words as an FTS5 query: each a quoted prefix, all of them needed.
std::string Fts5Query(const std::vector<std::string>& Words);
// Text's words as a PostgreSQL tsquery text: each a prefix, all of them needed.
std::string TsQuery(const std::vector<std::string>& Words);

// One match as a search lists it: the appointment's occurrence that it is shown by (a
// plain appointment's own times; a series' next occurrence from today, or its last one
// when it has ended), with times in the display zone.
struct TSearchHit {
  TStoredAppt Row;          // the stored row (a series' master, an override, a plain one)
  TStoredAppt Occurrence;   // the occurrence shown, as stored (named by its occurrence's ID)
  TMoment Start = 0, End = 0;  // its times: wall times of the display zone
  bool Series = false;      // the row repeats: listed once
};

struct TSearchResult {
  std::vector<TSearchHit> Hits;  // by the shown start, then the ID
  bool More = false;             // more rows matched than the limit let through
};

// The matches of Text in Store, at most Limit rows (0: all), listed by date. Today is the
// display zone's day the next occurrence of a series is looked for from.
TSearchResult SearchAppointments(TSchedulerStore& Store, const std::string& Text,
                                 std::size_t Limit, TDate Today, const TTimeZone& Display,
                                 std::vector<TStoreProblem>& Problems);

// One line of a hit per resource, in the agenda's line format.
std::vector<std::string> SearchLines(const TSearchHit& Hit);

}  // namespace kirva
