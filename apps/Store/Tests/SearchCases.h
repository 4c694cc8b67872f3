// What every store's search must answer, the same for SQLite and PostgreSQL: the index
// follows each kind of write (a new appointment, an edit, a deletion, a series and its
// override, a batch), and one matching rule holds (prefixes, case and accents, no stemming).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/Store/SchedulerStore.h"
#include "apps/Store/StoreSearch.h"

namespace kirva::searchtest {

inline TStoredAppt Appt(const std::string& ID, std::vector<std::string> Names, std::int64_t Day,
                        const std::string& Text) {
  TStoredAppt A;
  A.ID = ID;
  A.Schedules = std::move(Names);
  A.StartDay = Day;
  A.EndDay = Day;
  A.StartTime = 9.0 / 24;
  A.EndTime = 10.0 / 24;
  A.Description = Text;
  return A;
}

// The IDs Text finds, in the store's order.
inline std::vector<std::string> Found(TSchedulerStore& Store, const std::string& Text) {
  bool More = false;
  std::vector<TStoreProblem> Problems;
  std::vector<std::string> IDs;
  for (const TStoredAppt& A : Store.Search(Text, 0, More, Problems)) IDs.push_back(A.ID);
  EXPECT_TRUE(Problems.empty());
  EXPECT_FALSE(More);
  return IDs;
}

using TIDs = std::vector<std::string>;

// The store must be empty; afterwards it holds what the cases wrote.
inline void SearchFollowsEveryWrite(TSchedulerStore& Store) {
  constexpr std::int64_t Day = 46000;
  Store.SaveAppt(Appt("A", {"Room A"}, Day + 2, "Dentist Dr. Müller"));
  Store.SaveAppt(Appt("B", {"Room B"}, Day, "Team meeting"));
  Store.SaveAppt(Appt("C", {"Dr. Öztürk", "Room A"}, Day + 1, "Zahnarzt"));

  struct TCase {
    const char* Query;
    TIDs Want;
  };
  const TCase Rule[] = {
      {"muller", {"A"}},          // accent taken off the stored word
      {"MÜL", {"A"}},             // a prefix, in capitals with its accent
      {"dent mül", {"A"}},        // every word must match
      {"dent meeting", {}},
      {"ozt", {"C"}},             // a resource's name is searched too
      {"room", {"B", "C", "A"}},  // by date
      {"room b", {"B"}},
      {"eeting", {}},             // only beginnings of words
      {"meetings", {}},           // no stemming: longer than the word
      {"  ", {}},                 // no words: nothing
      {"dr.", {"C", "A"}},        // punctuation is no part of a word
  };
  for (const TCase& C : Rule) EXPECT_EQ(Found(Store, C.Query), C.Want) << C.Query;

  // An edit: the old words go, the new ones come; a resource added is found.
  TStoredAppt A = Appt("A", {"Room A", "Hygienist"}, Day + 2, "Checkup");
  Store.SaveAppt(A);
  EXPECT_EQ(Found(Store, "dentist"), TIDs{});
  EXPECT_EQ(Found(Store, "checkup"), TIDs{"A"});
  EXPECT_EQ(Found(Store, "hyg"), TIDs{"A"});

  Store.DeleteAppt("B");
  EXPECT_EQ(Found(Store, "meet"), TIDs{});
  EXPECT_EQ(Found(Store, "room"), (TIDs{"C", "A"}));

  // A series and a changed occurrence: both rows are found, each by its own words.
  TStoredAppt S = Appt("S", {"Gym"}, Day + 3, "Yoga class");
  S.RRule = "FREQ=WEEKLY;COUNT=10";
  Store.SaveAppt(S);
  TStoredAppt O = Appt(OccurrenceID("S", "20251217T090000"), {"Gym"}, Day + 10, "Yoga class outdoors");
  O.SeriesID = "S";
  O.RecurrenceID = "20251217T090000";
  Store.SaveAppt(O);
  EXPECT_EQ(Found(Store, "yoga"), (TIDs{"S", O.ID}));
  EXPECT_EQ(Found(Store, "outdoor"), TIDs{O.ID});

  // A batch (an import, a change of a whole series) keeps it current too.
  TStoreBatch Batch;
  Batch.Delete = {O.ID};
  S.Description = "Pilates";
  Batch.Save = {S, Appt("D", {"Van 1"}, Day + 4, "Delivery to Ærøskøbing")};
  Store.Write(Batch);
  EXPECT_EQ(Found(Store, "yoga"), TIDs{});
  EXPECT_EQ(Found(Store, "pilates"), TIDs{"S"});
  EXPECT_EQ(Found(Store, "aeroskob"), TIDs{"D"});  // letters no decomposition takes apart

  // A limit keeps the earliest and says there were more.
  bool More = false;
  std::vector<TStoreProblem> Problems;
  const auto Some = Store.Search("room", 1, More, Problems);
  ASSERT_EQ(Some.size(), 1u);
  EXPECT_EQ(Some[0].ID, "C");
  EXPECT_TRUE(More);
  Store.Search("room", 2, More, Problems);
  EXPECT_FALSE(More);
  // Moved to an earlier day, an appointment is among the earliest at once.
  A.StartDay = A.EndDay = Day - 5;
  Store.SaveAppt(A);
  const auto First = Store.Search("room", 1, More, Problems);
  ASSERT_EQ(First.size(), 1u);
  EXPECT_EQ(First[0].ID, "A");
  EXPECT_EQ(Found(Store, "checkup"), TIDs{"A"});
}

// Resources keep a colour; one not set is clDefault, and setting one for an unknown name
// adds the resource.
inline void ResourcesKeepTheirColour(TSchedulerStore& Store) {
  Store.SaveAppt(Appt("A", {"Room A"}, 46000, "x"));
  Store.SetResourceColor("room a", 0x00336699);
  Store.SetResourceColor("Room C", 0x000000FF);
  TStoreBatch Batch;
  Batch.Resources = {{"Room B", false, 0x0000FF00}};
  Store.Write(Batch);
  EXPECT_EQ(Store.Resources(), (std::vector<TStoredResource>{
                                   {"Room A", true, 0x00336699}, {"Room C", true, 0x000000FF},
                                   {"Room B", false, 0x0000FF00}}));
  Store.SetResourceColor("Room A", 0x20000000);
  EXPECT_EQ(Store.Resources()[0].Color, 0x20000000);
  EXPECT_THROW(Store.SetResourceColor("", 0), EStoreRejected);
}

}  // namespace kirva::searchtest
