/*
 * Pins down how the collections and string lists of Framework/Classes.h behave, mostly by
 * comparing an exact, ordered record of notifications with the calls that caused them. TTestColl
 * writes its log from the Update and Notify overrides, while TChangeLog hooks OnChanging and
 * OnChange; both note the contents at that moment, so an event sent too early or too late shows up
 * as well as a missing one. Many tests build a list, clear the log, perform one operation and
 * compare. Small subclasses add special behaviour, such as an item whose constructor throws or one
 * that will not move.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Framework/Classes.h"

using namespace kirva;
using ::testing::ElementsAre;

namespace {

// ---- collections ----------------------------------------------------------------------------

class TTestColl;

class TTestItem : public TCollectionItem {
public:
  explicit TTestItem(TCollection* Collection) : TCollectionItem(Collection) {}
  int Value() const { return FValue; }
  // Setting the value an item already has logs nothing. A real change goes through Changed(false),
  // which reaches TTestColl::Update with this item instead of null.
  void SetValue(int V) {
    if (V == FValue) return;
    FValue = V;
    Changed(false);
  }
  // Writes the field directly rather than through SetValue, so copying an item raises no update of
  // its own. A source of another class is left to the base class.
  void Assign(const TPersistent* Source) override {
    if (auto* Other = dynamic_cast<const TTestItem*>(Source)) {
      FValue = Other->FValue;
      return;
    }
    TCollectionItem::Assign(Source);
  }

private:
  int FValue = 7;  // what Update must already see while the item is being added
};

// Logs every Update and Notify with what the collection looked like at that moment.
class TTestColl : public TCollection {
public:
  explicit TTestColl(TItemFactory Factory = [](TCollection* C) { return new TTestItem(C); })
      : TCollection(std::move(Factory)) {}
  std::vector<std::string> Log;
  // The cast is unchecked, so a factory passed to this class has to build TTestItem or a
  // descendant of it.
  TTestItem* Item(int I) const { return static_cast<TTestItem*>(Items(I)); }

protected:
  // A null Item means the collection as a whole changed, and then the values are logged in index
  // order: items holding 1 and 7 give "update all 1 7", an empty collection just "update all".
  // Reading the values needs fully constructed items.
  void Update(TCollectionItem* Item) override {
    std::string S = "update ";
    if (Item) {
      S += "item " + std::to_string(Item->ID());
    } else {
      S += "all";
      for (int I = 0; I < Count(); ++I) S += " " + std::to_string(this->Item(I)->Value());
    }
    Log.push_back(S);
  }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // Indexed by the numeric value of the action, so the names must stay in the order of the
    // enumeration.
    static const char* Names[] = {"added", "extracting", "deleting"};
    Log.push_back(std::string(Names[Action]) + " " + std::to_string(Item->ID()));
  }
};

TEST(CollectionTest, AddAnnouncesTheWholeItemOnceItExists) {
  TTestColl C;
  auto* A = static_cast<TTestItem*>(C.Add());
  A->SetValue(1);
  C.Add();
  EXPECT_EQ(C.Count(), 2);
  EXPECT_EQ(A->Collection(), &C);
  EXPECT_EQ(A->GetOwner(), &C);
  EXPECT_EQ(A->DisplayName(), "TTestItem");
  // The 7 in the first update shows that Update ran after the TTestItem constructor had set its
  // field. SetValue(1) then reports item 0 alone, and the second Add lists both values, 1 and the
  // fresh 7.
  EXPECT_THAT(C.Log, ElementsAre("added 0", "update all 7", "update item 0", "added 1",
                                 "update all 1 7"));
  C.Log.clear();
  C.Items(1)->SetDisplayName("second");
  EXPECT_THAT(C.Log, ElementsAre("update item 1")) << "an item without a name just changed";
}

// Throws once the TTestItem part is complete, so the base destructors run during unwinding and the
// collection has to cope with an item that disappears before it was announced.
struct TFailingItem : TTestItem {
  explicit TFailingItem(TCollection* C) : TTestItem(C) { throw std::runtime_error("no room"); }
};

TEST(CollectionTest, AnItemWhoseConstructionFailsLeavesNoTrace) {
  bool Fail = false;
  // Fail is captured by reference, so the same collection can be switched between working and
  // failing items.
  TTestColl C([&](TCollection* Coll) -> TCollectionItem* {
    if (Fail) return new TFailingItem(Coll);
    return new TTestItem(Coll);
  });
  C.Add();
  C.Log.clear();
  Fail = true;
  EXPECT_THROW(C.Add(), std::runtime_error);
  EXPECT_THROW(C.Insert(0), std::runtime_error);
  EXPECT_EQ(C.Count(), 1);
  EXPECT_TRUE(C.Log.empty()) << "never announced, so never removed either";
  Fail = false;
  EXPECT_EQ(C.Add()->Index(), 1) << "the collection still takes items";
  // The two failed attempts used up the IDs 1 and 2, which is why this item gets 3 although it is
  // only the second in the list.
  EXPECT_THAT(C.Log, ElementsAre("added 3", "update all 7 7"));
}

TEST(CollectionTest, IdsCountUpAndAreNeverReused) {
  TTestColl C;
  for (int I = 0; I < 3; ++I) C.Add();
  // Removes the item with ID 1. The next one gets 3, not the freed 1, and IDs and indexes drift
  // apart: ID 2 now sits at index 1 and ID 3 at index 2.
  C.Delete(1);
  auto* D = C.Add();
  EXPECT_EQ(C.Item(0)->ID(), 0);
  EXPECT_EQ(C.Item(1)->ID(), 2);
  EXPECT_EQ(D->ID(), 3);
  EXPECT_EQ(C.FindItemID(2), C.Item(1));
  EXPECT_EQ(C.FindItemID(1), nullptr);
  EXPECT_EQ(D->Index(), 2);
}

TEST(CollectionTest, InsertPlacesTheItemAndUpdatesOnce) {
  TTestColl C;
  C.Add();
  static_cast<TTestItem*>(C.Add())->SetValue(2);
  C.Log.clear();
  auto* X = static_cast<TTestItem*>(C.Insert(0));
  EXPECT_EQ(X->Index(), 0);
  // The single update already sees the new 7 in front of the old 7 and 2. An update sent before
  // the item reached its place would have logged 7 2 7.
  EXPECT_THAT(C.Log, ElementsAre("added 2", "update all 7 7 2"));
  // An index equal to Count is still valid and appends, here 3 with three items.
  C.Insert(3);
  EXPECT_EQ(C.Count(), 4);
  C.Log.clear();
  try {
    C.Insert(6);
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (6)");
  }
  EXPECT_THROW(C.Insert(-1), EListError);
  EXPECT_EQ(C.Count(), 4) << "nothing was created";
  EXPECT_TRUE(C.Log.empty());
}

TEST(CollectionTest, RemovalsUpdateAndTellTheirKind) {
  TTestColl C;
  for (int I = 0; I < 3; ++I) static_cast<TTestItem*>(C.Add())->SetValue(I);
  C.Log.clear();
  C.Delete(1);
  // Delete announces two steps for one removal, while the plain delete below logs the extraction
  // only. Update comes last in both cases and sees the list already closed up.
  EXPECT_THAT(C.Log, ElementsAre("deleting 1", "extracting 1", "update all 0 2"));
  C.Log.clear();
  delete C.Items(0);  // an item deleted directly leaves its collection
  EXPECT_THAT(C.Log, ElementsAre("extracting 0", "update all 2"));
  EXPECT_EQ(C.Count(), 1);
  C.Log.clear();
  try {
    C.Delete(5);
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (5)");
  }
  // Two of the three items are gone, so index 1 is the first one past the end.
  EXPECT_THROW(C.Items(1), EListError);
  EXPECT_TRUE(C.Log.empty());
}

TEST(CollectionTest, SetIndexMovesAndUpdates) {
  TTestColl C;
  for (int I = 0; I < 3; ++I) static_cast<TTestItem*>(C.Add())->SetValue(I + 1);
  C.Log.clear();
  C.Item(0)->SetIndex(2);
  // The argument is the final position, so moving the first of 1 2 3 to index 2 gives 2 3 1.
  EXPECT_THAT(C.Log, ElementsAre("update all 2 3 1"));
  C.Log.clear();
  C.Item(1)->SetIndex(1);
  EXPECT_TRUE(C.Log.empty()) << "no move, no update";
  // Unlike Insert, a move does not accept Count as its target, because the number of items stays
  // the same.
  EXPECT_THROW(C.Item(1)->SetIndex(3), EListError);
  EXPECT_THROW(C.Item(1)->SetIndex(-1), EListError);
  EXPECT_EQ(C.Item(1)->Value(), 3);
}

struct TPinnedItem : TTestItem {
  using TTestItem::TTestItem;
  void SetIndex(int) override {}  // stays where it is
};

TEST(CollectionTest, AnItemClassMayRefuseMoves) {
  TTestColl C([](TCollection* Coll) { return new TPinnedItem(Coll); });
  C.Add();
  C.Add();
  C.Log.clear();
  TCollectionItem* First = C.Items(0);
  // Called through the base type, so the refusal depends on virtual dispatch to
  // TPinnedItem::SetIndex.
  First->SetIndex(1);
  EXPECT_EQ(C.Items(0), First);
  EXPECT_TRUE(C.Log.empty());
}

TEST(CollectionTest, UpdatesWaitForTheOutermostEndUpdate) {
  TTestColl C;
  C.BeginUpdate();
  C.BeginUpdate();
  static_cast<TTestItem*>(C.Add())->SetValue(1);
  C.Add();
  C.Item(1)->SetIndex(0);
  C.EndUpdate();
  // BeginUpdate holds back Update but not Notify: both additions are logged at once, and the inner
  // EndUpdate releases nothing yet.
  EXPECT_THAT(C.Log, ElementsAre("added 0", "added 1"));
  C.EndUpdate();
  // Two additions, a changed value and a move end in one update of the whole collection. The 7
  // comes first because the second item was moved to index 0.
  EXPECT_THAT(C.Log, ElementsAre("added 0", "added 1", "update all 7 1"));
  EXPECT_EQ(C.UpdateCount(), 0);
  C.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(C.UpdateCount(), 0);
}

TEST(CollectionTest, ClearUpdatesOnceAndAssignCopiesItems) {
  TTestColl Source, C;
  for (int I = 0; I < 3; ++I) static_cast<TTestItem*>(Source.Add())->SetValue(10 + I);
  C.Add();
  C.Add();
  C.Log.clear();
  C.Clear();
  EXPECT_EQ(C.Log.back(), "update all");
  // Clearing also logs notifications for the items, so only entries that begin with "update" are
  // counted; rfind with position 0 matches at the start of the string alone.
  EXPECT_EQ(std::count_if(C.Log.begin(), C.Log.end(),
                          [](const std::string& S) { return S.rfind("update", 0) == 0; }),
            1);
  C.Log.clear();
  C.Clear();
  EXPECT_TRUE(C.Log.empty()) << "clearing an empty collection changes nothing";

  C.Add();
  C.Log.clear();
  // The target holds one item of its own, so Assign has to remove it and add three, yet the
  // removal, the additions and the copied values must show as a single update.
  C.Assign(&Source);
  EXPECT_EQ(C.Count(), 3);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(C.Item(I)->Value(), 10 + I);
  EXPECT_EQ(C.Log.back(), "update all 10 11 12");
  EXPECT_EQ(std::count_if(C.Log.begin(), C.Log.end(),
                          [](const std::string& S) { return S.rfind("update", 0) == 0; }),
            1);
  TStringList L;
  try {
    C.Assign(&L);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    // The message carries the plain class names of both objects, without the unnamed namespace
    // TTestColl lives in.
    EXPECT_EQ(E.Message(), "Cannot assign a TStringList to a TTestColl");
  }
}

struct TCounted : TTestItem {
  using TTestItem::TTestItem;
  ~TCounted() override { ++Destroyed; }
  // Static, so the count can still be read after the items and their collection are gone.
  static inline int Destroyed = 0;
};

TEST(CollectionTest, ItemsMoveBetweenCollectionsAndDieWithTheirs) {
  // On the heap, because the test ends this collection while B and the moved item live on.
  auto* A = new TTestColl;
  TTestColl B;
  B.Add();
  auto* X = A->Add();
  A->Add();
  A->Log.clear();
  X->SetCollection(&B);
  EXPECT_EQ(A->Count(), 1);
  EXPECT_EQ(B.Count(), 2);
  // B had already given ID 0 to its own item, so X changes from 0 to 1.
  EXPECT_EQ(X->ID(), 1) << "a new ID in the new collection";
  // A reports the departure under the old ID 0, and its update shows only the item left behind.
  EXPECT_THAT(A->Log, ElementsAre("extracting 0", "update all 7"));
  // Constructed directly, so announced from the base constructor: held in an update so
  // that Update does not read the half-built items.
  A->BeginUpdate();
  new TCounted(A);
  new TCounted(A);
  A->Log.clear();
  delete A;  // quietly frees its items
  // A still held three items, of which the two TCounted ones are counted. X belongs to B by now
  // and is not freed with A.
  EXPECT_EQ(TCounted::Destroyed, 2);
  // Without a collection the item has index -1 and no owner, so the test deletes it itself.
  X->SetCollection(nullptr);
  EXPECT_EQ(X->Index(), -1);
  EXPECT_EQ(B.Count(), 1);
  delete X;
}

// ---- string lists ---------------------------------------------------------------------------

// Records OnChanging/OnChange with the list's text at that moment.
struct TChangeLog {
  std::vector<std::string> Events;
  // The handlers keep the address of this log, so it must be hooked where it will stay: a copy
  // made afterwards would receive no events.
  void Hook(TStringList& L) {
    L.OnChanging = [this, &L](TObject* Sender) {
      EXPECT_EQ(Sender, &L);
      Events.push_back("changing " + Joined(L));
    };
    L.OnChange = [this, &L](TObject* Sender) {
      EXPECT_EQ(Sender, &L);
      Events.push_back("change " + Joined(L));
    };
  }
  // A comma goes before every line but the first. One empty line therefore looks like an empty
  // list, "[]", whereas two give "[,]"; check Count where that difference matters.
  static std::string Joined(const TStrings& L) {
    std::string S;
    for (int I = 0; I < L.Count(); ++I) S += (I ? "," : "") + L.Strings(I);
    return "[" + S + "]";
  }
};

std::string Joined(const TStrings& L) { return TChangeLog::Joined(L); }

TEST(StringListTest, SearchIgnoresLetterCaseUnlessAskedNot) {
  TStringList L;
  L.Add("Lager");
  L.Add("Raum Ä");
  EXPECT_EQ(L.IndexOf("RAUM ä"), 1);
  EXPECT_EQ(L.IndexOf("lager"), 0);
  // The whole line has to match; the beginning of "Raum Ä" is not enough.
  EXPECT_EQ(L.IndexOf("Raum"), -1);
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf("RAUM ä"), -1);
  EXPECT_EQ(L.IndexOf("Raum Ä"), 1);
}

TEST(StringListTest, SortedListsFindByBinarySearch) {
  TStringList L;
  L.SetSorted(true);
  for (const char* S : {"delta", "Alpha", "charlie", "Écho", "bravo", "Zulu", "éclair"}) L.Add(S);
  // Letters compare as capitals and non-ASCII ones come after Z, so Zulu stands before Écho. Écho
  // precedes éclair because H comes before L once case is ignored.
  EXPECT_EQ(Joined(L), "[Alpha,bravo,charlie,delta,Zulu,Écho,éclair]");
  struct Case {
    const char* S;
    bool Found;
    int Index;
  } Cases[] = {{"alpha", true, 0},  {"CHARLIE", true, 2}, {"ÉCHO", true, 5},
               {"aardvark", false, 0}, {"c", false, 2}, {"zz", false, 5},
               {"ž", false, 7},     {"DELTA", true, 3}};
  // On a miss, Find still sets Index, to the place where the line would be inserted: "c" gives 2,
  // just before charlie, "zz" gives 5, between Zulu and Écho, and "ž" gives 7, the end of the
  // list. IndexOf turns the same miss into -1.
  for (const Case& C : Cases) {
    int Index = -1;
    EXPECT_EQ(L.Find(C.S, Index), C.Found) << C.S;
    EXPECT_EQ(Index, C.Index) << C.S;
    EXPECT_EQ(L.IndexOf(C.S), C.Found ? C.Index : -1) << C.S;
  }
}

TEST(StringListTest, DuplicatesOfASortedList) {
  TStringList L;
  L.SetSorted(true);
  L.Add("b");
  L.Add("a");
  TChangeLog Log;
  Log.Hook(L);
  EXPECT_EQ(L.Add("B"), 1) << "dupIgnore: the index of the line already there";
  EXPECT_EQ(L.Count(), 2);
  EXPECT_TRUE(Log.Events.empty());

  L.SetDuplicates(dupError);
  try {
    L.Add("A");
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "String list does not allow duplicates");
  }
  EXPECT_EQ(L.Count(), 2);
  EXPECT_TRUE(Log.Events.empty()) << "a refused line changes nothing";

  L.SetDuplicates(dupAccept);
  TObject Marker;
  // The accepted duplicate lands in front of the equal line, at index 0, and brings its object
  // along.
  EXPECT_EQ(L.AddObject("A", &Marker), 0);
  EXPECT_EQ(Joined(L), "[A,a,b]");
  int Index;
  EXPECT_TRUE(L.Find("a", Index));
  EXPECT_EQ(Index, 0) << "the first of the equal lines";
  EXPECT_EQ(L.Objects(0), &Marker);

  // Unsorted lists take every line.
  TStringList U;
  U.SetDuplicates(dupError);
  U.Add("x");
  EXPECT_NO_THROW(U.Add("x"));
  EXPECT_EQ(U.Count(), 2);
}

TEST(StringListTest, PositionalChangesAreRefusedOnASortedList) {
  TStringList L;
  L.Add("b");
  L.Add("a");
  L.SetSorted(true);
  EXPECT_EQ(Joined(L), "[a,b]");
  TChangeLog Log;
  Log.Hook(L);
  // Each operation names a position, which a sorted list decides for itself. All of them must fail
  // with the same message and before any event is raised.
  for (auto Op : std::vector<std::function<void()>>{[&] { L.Insert(0, "c"); },
                                                    [&] { L.SetStrings(0, "z"); },
                                                    [&] { L.Move(0, 1); },
                                                    [&] { L.InsertObject(0, "c", nullptr); }}) {
    try {
      Op();
      // Not FAIL, which would return from the test and leave the remaining operations untried.
      ADD_FAILURE() << "no exception";
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message(), "Operation not allowed on sorted list");
    }
  }
  EXPECT_EQ(Joined(L), "[a,b]") << "nothing lost";
  EXPECT_TRUE(Log.Events.empty());
  // Turning sorting off keeps the present order and allows positions again, so "c" stays at the
  // front.
  L.SetSorted(false);
  L.Insert(0, "c");
  EXPECT_EQ(Joined(L), "[c,a,b]");
}

TEST(StringListTest, EveryChangeIsFramedByChangingAndChange) {
  TStringList L;
  TChangeLog Log;
  Log.Hook(L);
  TObject O1, O2;
  L.Add("a");
  L.AddObject("b", &O1);
  L.Insert(1, "x");
  L.SetStrings(0, "A");
  L.SetObjects(0, &O2);
  L.Exchange(0, 2);
  L.Delete(1);
  L.Clear();
  L.Clear();  // nothing to clear: no events
  // Eight changes give eight pairs, and AddObject counts as one change although it stores a line
  // and an object. The fifth pair has the same text on both sides because SetObjects replaces only
  // the object.
  EXPECT_THAT(Log.Events,
              ElementsAre("changing []", "change [a]", "changing [a]", "change [a,b]",
                          "changing [a,b]", "change [a,x,b]", "changing [a,x,b]",
                          "change [A,x,b]", "changing [A,x,b]", "change [A,x,b]",
                          "changing [A,x,b]", "change [b,x,A]", "changing [b,x,A]",
                          "change [b,A]", "changing [b,A]", "change []"));
}

TEST(StringListTest, BeginUpdateHoldsTheEventsUntilTheEnd) {
  TStringList L;
  TChangeLog Log;
  Log.Hook(L);
  L.BeginUpdate();
  L.Add("a");
  L.BeginUpdate();
  L.Add("b");
  L.EndUpdate();
  L.Add("c");
  // OnChanging comes once, with the text from before the first addition, and the inner EndUpdate
  // does not yet raise OnChange.
  EXPECT_THAT(Log.Events, ElementsAre("changing []"));
  L.EndUpdate();
  EXPECT_THAT(Log.Events, ElementsAre("changing []", "change [a,b,c]"));
  L.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(Log.Events.size(), 2u);
  EXPECT_EQ(L.UpdateCount(), 0);
}

// A list that reports moves, the way a list of names that columns follow does.
class TMoveList : public TStringList {
public:
  std::function<void(int, int)> OnMove;
  // The callback runs after the base class has moved the line, so it sees the new order, and a
  // move that throws is not reported.
  void Move(int CurIndex, int NewIndex) override {
    TStringList::Move(CurIndex, NewIndex);
    if (OnMove) OnMove(CurIndex, NewIndex);
  }
};

TEST(StringListTest, MoveTakesTheObjectAlongInOneChange) {
  TMoveList L;
  TObject O;
  L.Add("a");
  L.AddObject("b", &O);
  L.Add("c");
  L.Add("d");
  TChangeLog Log;
  Log.Hook(L);
  std::vector<std::pair<int, int>> Moves;
  L.OnMove = [&](int A, int B) { Moves.emplace_back(A, B); };
  // Moving through a TStrings reference checks that the override is reached from the base type as
  // well.
  TStrings& AsStrings = L;
  AsStrings.Move(1, 3);
  // The target is the final index: "b" leaves position 1, "c" and "d" close up, and "b" ends at 3.
  EXPECT_EQ(Joined(L), "[a,c,d,b]");
  EXPECT_EQ(L.Objects(3), &O);
  L.Move(3, 0);
  EXPECT_EQ(Joined(L), "[b,a,c,d]");
  EXPECT_THAT(Moves, ElementsAre(std::make_pair(1, 3), std::make_pair(3, 0)));
  EXPECT_THAT(Log.Events, ElementsAre("changing [a,b,c,d]", "change [a,c,d,b]",
                                      "changing [a,c,d,b]", "change [b,a,c,d]"));
  Log.Events.clear();
  EXPECT_THROW(L.Move(0, 4), EListError);
  EXPECT_THROW(L.Move(-1, 0), EListError);
  // A move onto its own place changes nothing and so raises no events.
  L.Move(2, 2);
  EXPECT_TRUE(Log.Events.empty());
  EXPECT_EQ(Joined(L), "[b,a,c,d]");
}

// A minimal list of another kind: Assign takes lines and objects from any TStrings.
class TVectorStrings : public TStrings {
public:
  int Count() const override { return static_cast<int>(FLines.size()); }
  // Both vectors are changed together so that one index always finds a line and its object. A new
  // line starts with a null object until PutObject sets one.
  void Insert(int Index, const std::string& S) override {
    FLines.insert(FLines.begin() + Index, S);
    FObjects.insert(FObjects.begin() + Index, nullptr);
  }
  void Delete(int Index) override {
    FLines.erase(FLines.begin() + Index);
    FObjects.erase(FObjects.begin() + Index);
  }
  void Clear() override {
    FLines.clear();
    FObjects.clear();
  }

protected:
  // A negative index becomes a huge size_t, so at() throws for it just as for one past the end.
  std::string Get(int Index) const override { return FLines.at(static_cast<size_t>(Index)); }
  TObject* GetObject(int Index) const override { return FObjects.at(static_cast<size_t>(Index)); }
  void PutObject(int Index, TObject* Object) override {
    FObjects.at(static_cast<size_t>(Index)) = Object;
  }

private:
  std::vector<std::string> FLines;
  // Borrowed pointers: Delete and Clear drop them without freeing the objects.
  std::vector<TObject*> FObjects;
};

TEST(StringListTest, AssignCopiesFromAnyStringsInOneChange) {
  TVectorStrings V;
  TObject O;
  V.Add("one");
  V.AddObject("two", &O);
  V.Add("one");
  TStringList L;
  L.Add("old");
  TChangeLog Log;
  Log.Hook(L);
  L.Assign(&V);
  EXPECT_EQ(Joined(L), "[one,two,one]");
  EXPECT_EQ(L.Objects(1), &O);
  EXPECT_THAT(Log.Events, ElementsAre("changing [old]", "change [one,two,one]"));
  EXPECT_TRUE(L.Equals(V));

  // The other way, and into a sorted list, which orders and filters as it adds.
  V.Assign(&L);
  EXPECT_EQ(Joined(V), "[one,two,one]");
  TStringList S;
  S.SetSorted(true);
  S.Assign(&L);
  // The second "one" is dropped as a duplicate, since a sorted list ignores duplicates by default.
  EXPECT_EQ(Joined(S), "[one,two]");
  EXPECT_FALSE(S.Equals(L));

  // The list grows while it is its own source, so the copying has to stop after the three lines it
  // began with; a loop up to the current Count would never end.
  L.AddStrings(L);
  EXPECT_EQ(L.Count(), 6) << "adding a list to itself doubles it";
}

TEST(StringListTest, TextJoinsWithCrLfAndSplitsOnAnyLineBreak) {
  TStringList L;
  L.Add("a");
  L.Add("");
  L.Add("b");
  EXPECT_EQ(L.Text(), "a\r\n\r\nb\r\n");
  // CR LF counts as one break, a lone CR or LF as one each. A break at the end closes the last
  // line instead of opening another, so two CR LF pairs give two empty lines, not three.
  struct Case {
    const char* Text;
    const char* Lines;
  } Cases[] = {{"a\nb\r\nc\rd", "[a,b,c,d]"}, {"x\r\n", "[x]"},     {"", "[]"},
               {"\r\n\r\n", "[,]"},           {"a\n\nb", "[a,,b]"}, {"a\r\rb\n", "[a,,b]"}};
  for (const Case& C : Cases) {
    L.SetText(C.Text);
    EXPECT_EQ(Joined(L), C.Lines) << C.Text;
  }
  L.SetText("one\r\ntwo");
  // Text ends each line with a break, the last one too, so it can be longer than what was set.
  EXPECT_EQ(L.Text(), "one\r\ntwo\r\n");
}

TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
  TStringList L;
  for (const char* S : {"a", "b c", "", "say \"hi\"", "x,y", "Ä"}) L.Add(S);
  // Blanks, commas, quotes and empty lines call for quoting, and a quote inside is doubled.
  // Non-ASCII letters alone do not.
  EXPECT_EQ(L.CommaText(), "a,\"b c\",\"\",\"say \"\"hi\"\"\",\"x,y\",Ä");
  TStringList Back;
  Back.SetCommaText(L.CommaText());
  EXPECT_TRUE(Back.Equals(L)) << Joined(Back);
  // Reading is more lenient than writing: a blank separates too, and a comma followed by a blank
  // counts as one separator. Two commas in a row, or one at the end, stand for an empty line.
  Back.SetCommaText("one two, three,,four,");
  EXPECT_EQ(Joined(Back), "[one,two,three,,four,]");
  Back.SetCommaText("");
  EXPECT_EQ(Back.Count(), 0);
}

TEST(StringListTest, NamesValuesAndObjects) {
  TStringList L;
  L.Add("Room=Raum Ä");
  L.Add("plain");
  L.Add("Size=12=3");
  EXPECT_EQ(L.IndexOfName("ROOM"), 0);
  EXPECT_EQ(L.Values("room"), "Raum Ä");
  // Only the first equals sign separates name and value, so the value may contain more of them.
  EXPECT_EQ(L.Values("size"), "12=3");
  EXPECT_EQ(L.Values("plain"), "");
  EXPECT_EQ(L.IndexOfName("plain"), -1);
  TObject O;
  L.SetObjects(1, &O);
  EXPECT_EQ(L.IndexOfObject(&O), 1);
  EXPECT_EQ(L.IndexOfObject(nullptr), 0);
  try {
    L.Strings(3);
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (3)");
  }
  EXPECT_THROW(L.Objects(-1), EListError);
  EXPECT_THROW(L.Delete(3), EListError);
  // Insert accepts 0 up to Count, so 4 fails with three lines while 3, below, appends.
  EXPECT_THROW(L.Insert(4, "x"), EListError);
  EXPECT_NO_THROW(L.Insert(3, "end"));
}

TEST(StringListTest, SortingAndItsComparison) {
  TStringList L;
  for (const char* S : {"b", "B", "a", "C", "A"}) L.Add(S);
  L.Sort();
  EXPECT_EQ(Joined(L), "[a,A,b,B,C]") << "equal lines keep their order";
  L.SetSorted(true);
  L.SetCaseSensitive(true);
  // Changing the comparison must reorder a sorted list at once, or binary search would run on
  // lines in the wrong order. Capitals now precede small letters.
  EXPECT_EQ(Joined(L), "[A,B,C,a,b]") << "sorted again under the new comparison";
  int Index;
  EXPECT_FALSE(L.Find("c", Index));
  EXPECT_EQ(Index, 5);

  TStringList N;
  for (const char* S : {"10", "9", "100"}) N.Add(S);
  // The callback receives two indexes into the list, not the texts. Comparing as numbers puts 9
  // first, where comparing as text would put it last.
  N.CustomSort([](TStringList* List, int A, int B) {
    return StrToInt(List->Strings(A)) - StrToInt(List->Strings(B));
  });
  EXPECT_EQ(Joined(N), "[9,10,100]");
}

struct TCountedObject : TObject {
  // The counter belongs to the caller and has to outlive the object, whose destructor increments
  // it.
  explicit TCountedObject(int* Counter) : FCounter(Counter) {}
  ~TCountedObject() override { ++*FCounter; }
  int* FCounter;
};

TEST(StringListTest, AListThatOwnsItsObjectsFreesThem) {
  int Freed = 0;
  {
    TStringList L;
    L.SetOwnsObjects(true);
    for (int I = 0; I < 4; ++I) L.AddObject(std::to_string(I), new TCountedObject(&Freed));
    L.Delete(0);
    EXPECT_EQ(Freed, 1);
    L.SetObjects(0, new TCountedObject(&Freed));
    EXPECT_EQ(Freed, 2) << "the replaced object";
    // Three objects remain after the deletion, the replacement included, so the count rises from 2
    // to 5.
    L.Clear();
    EXPECT_EQ(Freed, 5);
    // Left in the list on purpose: the end of the block destroys the list, which must free this
    // sixth object.
    L.AddObject("x", new TCountedObject(&Freed));
  }
  EXPECT_EQ(Freed, 6);
  TStringList Plain;
  // Lives on the stack, so a list that does not own its objects must leave it alone.
  TCountedObject Kept(&Freed);
  Plain.AddObject("k", &Kept);
  Plain.Clear();
  EXPECT_EQ(Freed, 6);
}

}  // namespace
