/*
 * Tests the server that registers appointments and schedules, hands schedules to clients and
 * raises the events through which a store loads, posts and refreshes data. The first part checks
 * IDs and lookups, then the containers and live references beneath them, compared with standard
 * containers under random changes. The later fixtures follow a schedule from a client's request
 * through loading, editing, refreshing and release to destruction. Handlers installed on the
 * server play the store and record what they see, so the tests can check both the order of events
 * and the state at the moment an event fires. The last part covers the image map and image lists,
 * whose changes repaint the clients.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

class ServerRegistryTest : public ServerTest {};

TEST_F(ServerRegistryTest, ScheduleIDIsTheNameFollowedByTheDayNumber) {
  // Day numbers count from 1899-12-30 as day 0, so 2000-01-01 is 36526 and 1899-12-29 is -1. The
  // name and the number are joined without a separator.
  EXPECT_EQ(TKIRVAServer::GetScheduleID("Room 1", EncodeDate(2000, 1, 1)), "Room 136526");
  EXPECT_EQ(TKIRVAServer::GetScheduleID("R", EncodeDate(1899, 12, 29)), "R-1");
}

TEST_F(ServerRegistryTest, NamesThatRunIntoTheDayNumberStayTwoSchedules) {
  // Both read R136526 as text; the server tells them apart.
  TKIRVASched *A = nullptr, *B = nullptr;
  bool CreatedA = false, CreatedB = false;
  Server->RetrieveSchedule("R1", 36526, A, CreatedA);
  Server->RetrieveSchedule("R13", 6526, B, CreatedB);
  EXPECT_TRUE(CreatedA);
  EXPECT_TRUE(CreatedB);
  EXPECT_NE(A, B);
  // Lookup ignores the case of the name and the time of day: 36526.75 is cut to day 36526.
  EXPECT_EQ(Server->FindSchedule("r1", 36526.75), A);
  EXPECT_EQ(Server->FindSchedule("R13", 6526), B);
  EXPECT_EQ(Server->ScheduleCount(), 2);

  TRecComponent C;
  C.SetServer(Server.get());
  // The client's own list must tell the two apart as well. If it compared the joined text,
  // releasing R13 could let go of R1 instead.
  EXPECT_EQ(C.RetrieveSchedule("R1", 36526), A);
  EXPECT_EQ(C.RetrieveSchedule("R13", 6526), B);
  EXPECT_EQ(C.ScheduleCount(), 2);
  C.ReleaseSchedule("R13", 6526);
  EXPECT_EQ(C.FindSchedule("R1", 36526), A);
  EXPECT_EQ(B->ConComponentCount(), 0);
  EXPECT_EQ(A->ConComponentCount(), 1);
}

TEST_F(ServerRegistryTest, GeneratedIDsAreDateTimeAndFiveLettersFromAToY) {
  // The fixed clock makes the prefix exactly "36526.5", seven characters, which with the five
  // letters gives the length of 12 checked below.
  HeadlessClock().SetNow(36526.5);
  std::set<char> Letters;
  for (int I = 0; I < 400; ++I) {
    std::string ID = TKIRVAServer::GenerateApptID();
    ASSERT_EQ(ID.size(), 12u);
    EXPECT_EQ(ID.substr(0, 7), "36526.5");
    for (char C : ID.substr(7)) {
      EXPECT_GE(C, 'A');
      EXPECT_LE(C, 'Y');
      Letters.insert(C);
    }
  }
  // The 400 IDs draw 2000 letters from 25, so a letter missing by chance is practically ruled out.
  EXPECT_EQ(Letters.size(), 25u);
}

TEST_F(ServerRegistryTest, AGeneratedIDNeverRepeatsARegisteredOne) {
  SetRandSeed(1234);
  std::string First = TKIRVAServer::GenerateApptID();
  TKIRVAAppt* Taken = Server->dbNewAppt(First);
  SetRandSeed(1234);  // the next draw would repeat First
  // An empty ID asks the server to generate one. With the seed set back, the generator repeats
  // First, so the server has to notice the registered ID and draw again.
  TKIRVAAppt* Fresh = Server->dbNewAppt("");
  EXPECT_NE(Fresh->ID(), First);
  EXPECT_EQ(Server->FindAppt(First), Taken);
  EXPECT_EQ(Server->FindAppt(Fresh->ID()), Fresh);
}

TEST_F(ServerRegistryTest, RequestApptFindsIgnoringCaseAndDbNewApptRefusesDuplicates) {
  TKIRVAAppt* A = Server->dbNewAppt("abc");
  TKIRVAAppt* Found = nullptr;
  // Starts as true so that the check below proves RequestAppt resets it for an appointment it
  // finds.
  bool Created = true;
  Server->RequestAppt("ABC", Found, Created);
  EXPECT_EQ(Found, A);
  EXPECT_FALSE(Created);
  ExpectServerError([&] { Server->dbNewAppt("Abc"); },
                    "Could not create new appointment. Appointment with given ID already exists");
  EXPECT_EQ(Server->ApptCount(), 1);
  Server->RequestAppt("", Found, Created);
  EXPECT_TRUE(Created);
  EXPECT_EQ(Server->GetAppt(1), Found);
  EXPECT_THROW(Server->GetAppt(2), EListError);
}

TEST_F(ServerRegistryTest, RegistryKeepsCreationOrderThroughRemovals) {
  std::vector<TKIRVAAppt*> All;
  for (int I = 0; I < 300; ++I) All.push_back(Server->dbNewAppt("id" + std::to_string(I)));
  // Deleting an appointment takes it out of the server's registry, so the positions of those
  // behind it move down without a call to the server.
  for (int I = 0; I < 300; I += 3) delete All[I];
  ASSERT_EQ(Server->ApptCount(), 200);
  int N = 0;
  for (int I = 0; I < 300; ++I) {
    if (I % 3 == 0) continue;
    // N counts the survivors: with 0, 3, 6 and so on gone, position 0 holds All[1], position 1
    // All[2] and position 2 All[4].
    ASSERT_EQ(Server->GetAppt(N), All[I]) << I;
    ++N;
  }
  EXPECT_EQ(Server->FindAppt("id3"), nullptr);
  EXPECT_EQ(Server->FindAppt("ID4"), All[4]);
  // Enough removals that the registry squeezes out its holes: the order stays.
  for (int I = 1; I < 300; I += 3) delete All[I];
  ASSERT_EQ(Server->ApptCount(), 100);
  for (int I = 0; I < 100; ++I) ASSERT_EQ(Server->GetAppt(I), All[3 * I + 2]) << I;
  All.push_back(Server->dbNewAppt("last"));
  EXPECT_EQ(Server->GetAppt(100), All.back());
}

// An entry of a list that keeps its place in the entry itself.
struct TSlotted {
  std::size_t& RegistrySlot() const { return Slot; }
  // Mutable because the const accessor hands out a writable reference. The start value wraps to
  // the largest size_t, which is no real position.
  mutable std::size_t Slot = static_cast<std::size_t>(-1);
};

// The ordered registry behind the server's lists, against a plain vector: random appends
// and removals, some while a walk holds the slots in place; positions kept beside the list
// or in the entries.
template <typename T, bool InObject>
void SlotListAgreesWithAVector() {
  std::mt19937 Rng(3);
  std::vector<T> Pool(2000);
  detail::TSlotList<T, InObject> List;
  std::vector<T*> Ref;
  // Declared after List so that, when an ASSERT returns early, an open walk is destroyed before
  // the list it was made on.
  std::unique_ptr<typename detail::TSlotList<T, InObject>::TWalk> Walk;
  for (int Step = 0; Step < 6000; ++Step) {
    T* P = &Pool[Rng() % Pool.size()];
    // Two steps out of three add, so the list grows despite the removals. Adding an entry that is
    // already listed must change nothing, which is why Ref takes it just once.
    if (Rng() % 3 != 0) {
      if (std::find(Ref.begin(), Ref.end(), P) == Ref.end()) Ref.push_back(P);
      List.Add(P);
    } else if (!Ref.empty()) {
      T* Gone = Ref[Rng() % Ref.size()];
      Ref.erase(std::find(Ref.begin(), Ref.end(), Gone));
      EXPECT_TRUE(List.Remove(Gone));
      EXPECT_FALSE(List.Remove(Gone));
      EXPECT_FALSE(List.Contains(Gone));
    }
    // Toggles a walk: opened at step 0, closed at 500, opened again at 1000. Removals thus happen
    // both while slots are held in place and while the list is free to close its holes.
    if (Step % 500 == 0)
      Walk.reset(Walk ? nullptr : new typename detail::TSlotList<T, InObject>::TWalk(List));
    ASSERT_EQ(List.Count(), Ref.size());
    // The full comparison costs a pass over the list, so it runs at intervals; the count is
    // checked at each step.
    if (Step % 97 == 0) {
      for (std::size_t I = 0; I < Ref.size(); ++I) {
        ASSERT_EQ(List.At(I), Ref[I]) << Step;
        ASSERT_EQ(List.IndexOf(Ref[I]), static_cast<std::ptrdiff_t>(I));
        ASSERT_TRUE(List.Contains(Ref[I]));
      }
      // A walk in order gives the live entries only.
      std::vector<T*> Walked(List.begin(), List.end());
      ASSERT_EQ(Walked, Ref) << Step;
      ASSERT_EQ(List.First(), Ref.empty() ? nullptr : Ref.front());
    }
  }
  // A position past the end gives null here, whereas the server's GetAppt raises EListError.
  EXPECT_EQ(List.At(Ref.size()), nullptr);
  EXPECT_EQ(List.empty(), Ref.empty());
}

TEST(SlotListTest, KeepsOrderAndPositionsThroughRandomChanges) {
  // An int has no room for its position, so the list has to keep it beside the entries; TSlotted
  // carries it in itself.
  SlotListAgreesWithAVector<int, false>();
  SlotListAgreesWithAVector<TSlotted, true>();
}

// The unordered sets of the server's day index, against a multiset of the same members,
// small and large (the large ones keep their members' positions).
TEST(PtrBagTest, AddsAndRemovesAnyMemberOnce) {
  std::mt19937 Rng(11);
  for (int Size : {8, 40, 3000}) {
    std::vector<int> Pool(static_cast<std::size_t>(Size));
    detail::TPtrBag<int> Bag;
    std::set<int*> Ref;
    // The number of steps grows with the pool, so that members of the large bag are also added and
    // removed repeatedly.
    for (int Step = 0; Step < 20 * Size; ++Step) {
      int* P = &Pool[Rng() % Pool.size()];
      if (Rng() % 2 == 0) {
        Bag.Add(P);
        // Ref is a set, so adding a member twice must count once in the bag too. Remove then
        // reports whether the member was there.
        Ref.insert(P);
      } else {
        EXPECT_EQ(Bag.Remove(P), Ref.erase(P) == 1);
      }
      ASSERT_EQ(Bag.size(), Ref.size());
    }
    // The bag promises no order, so the members are compared as sets. The size check above catches
    // a duplicate, which this conversion would hide.
    EXPECT_EQ(std::set<int*>(Bag.begin(), Bag.end()), Ref) << Size;
  }
}

// An object of the key table: its key is fixed while it is listed.
struct TKeyed {
  std::string Key;
};
// Handed to the table as a template argument. It returns a reference into the object, so Pool is
// declared before Table and outlives it.
const std::string& KeyedKey(const TKeyed* K) { return K->Key; }

// The flat table of the server's IDs against a map: adding, finding, replacing and
// removing at random, long enough for removed slots to pile up and the table to be rebuilt.
TEST(KeyTableTest, AgreesWithAMapThroughRandomChanges) {
  std::mt19937 Rng(17);
  std::vector<TKeyed> Pool(3000);
  // Two objects share each key: Pool[0] and Pool[1500] are both "id0". Add can therefore meet a
  // key held by another object, and Replace has a real substitute to put in.
  for (std::size_t I = 0; I < Pool.size(); ++I) Pool[I].Key = "id" + std::to_string(I % 1500);
  detail::TKeyTable<TKeyed, &KeyedKey> Table;
  std::map<std::string, TKeyed*> Ref;
  for (int Step = 0; Step < 40000; ++Step) {
    TKeyed* K = &Pool[Rng() % Pool.size()];
    switch (Rng() % 4) {
      case 0:
      case 1: {
        // emplace leaves an existing entry alone and reports false; Add has to do the same and
        // keep the first object of a key.
        const bool Added = Ref.emplace(K->Key, K).second;
        ASSERT_EQ(Table.Add(K), Added) << Step;
        break;
      }
      case 2:
        // Removal goes by key, so it may take out the other object that shares K's key.
        ASSERT_EQ(Table.Remove(K->Key), Ref.erase(K->Key) == 1) << Step;
        break;
      case 3:
        // Another object of the same key takes the place of the listed one.
        if (auto It = Ref.find(K->Key); It != Ref.end()) {
          It->second = K;
          Table.Replace(K);
        }
        break;
    }
    ASSERT_EQ(Table.size(), Ref.size());
    // Keys end at id1499, so probes from id1500 to id1599 look for something that was never added.
    const std::string Probe = "id" + std::to_string(Rng() % 1600);
    const auto It = Ref.find(Probe);
    ASSERT_EQ(Table.Find(Probe), It == Ref.end() ? nullptr : It->second) << Step;
  }
}

// A ref taken on an object tells once it is gone, also when the next object takes its
// place (its address or its slot of the liveness table).
TEST(LiveRefTest, AFreedObjectStaysDeadWhenItsPlaceIsTakenAgain) {
  TKIRVAServer Server;
  // Later rounds create objects where those of earlier rounds were freed, which gives addresses
  // and slots a chance to be reused.
  for (int Round = 0; Round < 3; ++Round) {
    std::vector<TLiveRef<TKIRVAAppt>> Refs;
    for (int I = 0; I < 50; ++I) Refs.emplace_back(Server.dbNewAppt(""));
    std::vector<TKIRVAAppt*> Kept;
    for (int I = 0; I < 50; ++I) {
      if (I % 2 == 0) {
        delete Refs[static_cast<std::size_t>(I)].Get();
      } else {
        Kept.push_back(Refs[static_cast<std::size_t>(I)].Get());
      }
    }
    // Read before the creation because the next tracked object takes this serial. It is needed
    // again below, when Fresh can no longer be asked for it.
    const std::uint64_t Next = TKIRVATracked::NextLiveSerial();
    TKIRVAAppt* Fresh = Server.dbNewAppt("");
    EXPECT_EQ(Fresh->LiveSerial(), Next);
    // The refs with even indexes lost their objects above and must stay false, even if Fresh now
    // sits in one of those places.
    for (int I = 0; I < 50; ++I)
      EXPECT_EQ(static_cast<bool>(Refs[static_cast<std::size_t>(I)]), I % 2 == 1) << I;
    EXPECT_TRUE(TLiveRef<TKIRVAAppt>(Fresh));
    for (TKIRVAAppt* A : Kept) delete A;
    delete Fresh;
    // Fresh is already freed here, so the answer has to come from the address and the serial
    // without reading the object.
    EXPECT_FALSE(TKIRVATracked::IsLive(Fresh, Next));
  }
}

TEST_F(ServerRegistryTest, VersionIsOneTwoZero) {
  // Release starts at 9 so that the expected 0 proves it was written.
  std::uint16_t Major = 0, Minor = 0, Release = 9;
  TKIRVAServer::Ver(Major, Minor, Release);
  EXPECT_EQ(Major, 1);
  EXPECT_EQ(Minor, 2);
  EXPECT_EQ(Release, 0);
  EXPECT_EQ(TKIRVAServer::VerStr(), "1.2.0");
}

// ---- requesting and releasing ------------------------------------------------------------

class ServerScheduleTest : public ServerTest {};

TEST_F(ServerScheduleTest, NeedApptsFiresOnceAfterTheFirstClientIsAttached) {
  TRecComponent C1, C2;
  C1.SetServer(Server.get());
  C2.SetServer(Server.get());
  int Needs = 0;
  // The event comes in the middle of the request: the server is loading, the client is already
  // attached, and the client's own lookup finds the schedule. A handler can therefore use the
  // client while it loads.
  Server->OnNeedAppts = [&](TObject* Sender, TKIRVASched* S) {
    ++Needs;
    EXPECT_EQ(Sender, Server.get());
    EXPECT_TRUE(Server->Loading());
    EXPECT_EQ(S->ConComponentCount(), 1);
    EXPECT_EQ(C1.FindSchedule("A", Day(0)), S);
  };
  TKIRVASched* S1 = C1.RetrieveSchedule("A", Day(0));
  // A different case still names the same schedule. It exists by now, so the second client is
  // attached without another load.
  TKIRVASched* S2 = C2.RetrieveSchedule("a", Day(0));
  EXPECT_EQ(S1, S2);
  EXPECT_EQ(Needs, 1);
  EXPECT_FALSE(Server->Loading());
  EXPECT_EQ(S1->ConComponentCount(), 2);
}

TEST_F(ServerScheduleTest, RetrievedScheduleNeverGetsNeedAppts) {
  int Needs = 0;
  Server->OnNeedAppts = [&](TObject*, TKIRVASched*) { ++Needs; };
  TKIRVASched* S = nullptr;
  bool Created = false;
  // Retrieving through the server creates the schedule without loading it. The client then finds
  // it existing, so its request raises no event either.
  Server->RetrieveSchedule("A", Day(0), S, Created);
  TRecComponent C;
  C.SetServer(Server.get());
  EXPECT_EQ(C.RetrieveSchedule("A", Day(0)), S);
  EXPECT_EQ(Needs, 0);
}

TEST_F(ServerScheduleTest, RequestWithNullClientCreatesAndLoadsButNeverIdles) {
  int Needs = 0;
  Server->OnNeedAppts = [&](TObject*, TKIRVASched*) { ++Needs; };
  bool Created = false;
  TKIRVASched* S = Server->RequestSchedule(static_cast<TKIRVAComponent*>(nullptr), "A", Day(0), Created);
  EXPECT_TRUE(Created);
  EXPECT_EQ(Needs, 1);
  EXPECT_FALSE(S->Idle());
  // A schedule becomes idle when a client lets it go, and none was attached here. It therefore
  // survives the flush even with caching set to ctNone.
  Server->Cache()->SetCacheType(ctNone);
  Server->Flush(true);
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), S);
}

TEST_F(ServerScheduleTest, OneReleaseUndoesAnyNumberOfRequests) {
  TRecComponent C;
  C.SetServer(Server.get());
  TKIRVASched* S = Server->RequestSchedule(&C, "A", Day(0));
  Server->RequestSchedule(&C, "A", Day(0));
  // A client counts once however often it requests the schedule, so the single release below
  // detaches it and leaves the schedule idle.
  EXPECT_EQ(S->ConComponentCount(), 1);
  EXPECT_EQ(C.ScheduleCount(), 1);
  Server->ReleaseSchedule(&C, "A", Day(0));
  EXPECT_EQ(S->ConComponentCount(), 0);
  EXPECT_EQ(C.ScheduleCount(), 0);
  EXPECT_TRUE(S->Idle());
  // Releasing what was never requested, or for nobody, does nothing.
  Server->ReleaseSchedule(&C, "B", Day(0));
  Server->ReleaseSchedule(static_cast<TKIRVAComponent*>(nullptr), "A", Day(0));
  EXPECT_EQ(Server->ScheduleCount(), 1);
}

TEST_F(ServerScheduleTest, NewScheduleConnectsItsAppointmentsInRegistryOrder) {
  TKIRVAAppt* Long = Server->dbNewAppt("long");
  Long->SetStartEnd(Day(-200), T(9, 0), Day(200), T(10, 0));  // kept per name, not per day
  Long->AddSchedule("A");
  TKIRVAAppt* Other = Appt("B", 0, 9, 0, 10, 0);
  TKIRVAAppt* First = Appt("A", 0, 11, 0, 12, 0);
  TKIRVAAppt* Shared = Appt("B", 0, 8, 0, 9, 0);
  Shared->AddSchedule("a");
  TKIRVAAppt* Tomorrow = Appt("A", 1, 9, 0, 10, 0);
  TKIRVASched* S = nullptr;
  bool Created;
  Server->RetrieveSchedule("A", Day(0), S, Created);
  // The order is that of creation, not of time: First at 11:00 comes before Shared at 8:00. Shared
  // belongs through its second name, which matches regardless of case, while Other fails on the
  // name and Tomorrow on the day.
  ASSERT_EQ(S->ApptCount(), 3);
  EXPECT_EQ(S->GetAppt(0), Long);
  EXPECT_EQ(S->GetAppt(1), First);
  EXPECT_EQ(S->GetAppt(2), Shared);
  EXPECT_FALSE(S->HasAppt(Other));
  EXPECT_FALSE(S->HasAppt(Tomorrow));
  // Moving an appointment moves it in the index too.
  First->SetStartEnd(Day(5), T(9, 0), Day(5), T(10, 0));
  TKIRVASched* Later = nullptr;
  Server->RetrieveSchedule("A", Day(5), Later, Created);
  EXPECT_TRUE(Later->HasAppt(First));
  EXPECT_TRUE(Later->HasAppt(Long));
  EXPECT_FALSE(S->HasAppt(First));
}

// ---- quiet phases and persistence --------------------------------------------------------

class ServerPersistenceTest : public ServerTest {
protected:
  // Viewer is connected to the server but holds no schedule until a test retrieves one. Posts are
  // collected in Log, so an empty Log means that nothing was posted.
  void SetUp() override {
    ServerTest::SetUp();
    Viewer = std::make_unique<TRecComponent>();
    Viewer->SetServer(Server.get());
    Server->OnPostAppt = [this](TObject*, TKIRVAAppt* A) { Log.push_back("post " + A->ID()); };
  }
  void TearDown() override {
    Viewer.reset();
    ServerTest::TearDown();
  }
  std::unique_ptr<TRecComponent> Viewer;
  std::vector<std::string> Log;
};

TEST_F(ServerPersistenceTest, LoadingIsQuietAndEndsInOneRefresh) {
  // Plays the store: it creates and fills the appointment while the server loads. These changes
  // must neither post nor mark the appointment modified, and the viewer sees one refresh at the
  // end instead of one per change.
  Server->OnNeedAppts = [this](TObject*, TKIRVASched* S) {
    TKIRVAAppt* A = Server->dbNewAppt("L1");
    A->SetStartEnd(S->SchedDate(), T(9, 0), S->SchedDate(), T(10, 0));
    A->AddSchedule(S->SchedName());
    A->SetDescription("loaded");
    A->CustomImageMap()->Add("pic", 1);
    EXPECT_TRUE(S->HasAppt(A));
  };
  TKIRVASched* S = Viewer->RetrieveSchedule("A", Day(0));
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Viewer->Refreshes, 1);
  TKIRVAAppt* A = Server->FindAppt("L1");
  ASSERT_NE(A, nullptr);
  EXPECT_FALSE(A->Modified());
  EXPECT_EQ(S->ApptCount(), 1);
}

TEST_F(ServerPersistenceTest, ANestedLoadDoesNotEndTheOuterOne) {
  TRecComponent Other;
  Other.SetServer(Server.get());
  Server->OnNeedAppts = [&](TObject*, TKIRVASched* S) {
    // Asking for B inside the load of A runs this handler a second time, and the name check stops
    // it from going deeper. When B's load ends, the server must still count as loading, or the
    // lines below would mark A's appointment modified.
    if (S->SchedName() == "A") Other.RetrieveSchedule("B", S->SchedDate());
    TKIRVAAppt* A = Server->dbNewAppt("");
    A->SetStartEnd(S->SchedDate(), T(9, 0), S->SchedDate(), T(10, 0));
    A->AddSchedule(S->SchedName());
    A->SetDescription("loaded after the nested load");
  };
  Viewer->RetrieveSchedule("A", Day(0));
  EXPECT_TRUE(Log.empty());
  for (int I = 0; I < Server->ApptCount(); ++I) EXPECT_FALSE(Server->GetAppt(I)->Modified());
  EXPECT_EQ(Server->ApptCount(), 2);
}

TEST_F(ServerPersistenceTest, LoadingFlagIsClearedAndRefreshIssuedWhenTheHandlerRaises) {
  Server->OnNeedAppts = [](TObject*, TKIRVASched*) { throw Exception("store offline"); };
  // The exception passes through to the caller, but the loading state has to be undone on the way.
  // A flag left set would keep the server quiet from then on.
  EXPECT_THROW(Viewer->RetrieveSchedule("A", Day(0)), Exception);
  EXPECT_FALSE(Server->Loading());
  EXPECT_EQ(Viewer->Refreshes, 1);
}

TEST_F(ServerPersistenceTest, PostFiresForModifiedOrAlways) {
  TKIRVAAppt* A = Server->dbNewAppt("P");
  Server->dbPostAppt(A);
  EXPECT_TRUE(Log.empty());
  Server->SetAlwaysPost(true);
  Server->dbPostAppt(A);
  EXPECT_EQ(Log, std::vector<std::string>{"post P"});
  Server->SetAlwaysPost(false);
  A->SetDescription("x");
  bool ModifiedInHandler = false;
  // The flag must still be set while the handler runs and is cleared after it returns, so a
  // handler can tell a real change from a post forced by AlwaysPost.
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt* P) { ModifiedInHandler = P->Modified(); };
  A->Post();
  EXPECT_TRUE(ModifiedInHandler);
  EXPECT_FALSE(A->Modified());
}

TEST_F(ServerPersistenceTest, PostApptsWalksTheRegistry) {
  TKIRVAAppt* A = Server->dbNewAppt("1");
  TKIRVAAppt* B = Server->dbNewAppt("2");
  Server->dbNewAppt("3");
  // Marked in reverse, so the expected order can come from the registry alone. The third
  // appointment is unmodified and is skipped.
  B->SetModified();
  A->SetModified();
  Server->PostAppts();
  EXPECT_EQ(Log, (std::vector<std::string>{"post 1", "post 2"}));
}

TEST_F(ServerPersistenceTest, RefreshClearsModifiedBeforeTheHandlerAndKeepsItQuiet) {
  Viewer->RetrieveSchedule("A", Day(0));
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  A->SetDescription("dirty");
  Viewer->Refreshes = 0;
  Log.clear();
  // Values written during a refresh come from the store, so they must not count as edits. Two
  // setters run here, yet the viewer is refreshed once and nothing is posted.
  Server->OnRefreshAppt = [&](TObject*, TKIRVAAppt* R) {
    EXPECT_FALSE(R->Modified());
    EXPECT_TRUE(Server->Refreshing());
    R->SetDescription("from store");
    R->SetStartEnd(Day(0), T(13, 0), Day(0), T(14, 0));
  };
  A->Refresh();
  EXPECT_FALSE(A->Modified());
  EXPECT_EQ(A->Description(), "from store");
  EXPECT_EQ(Viewer->Refreshes, 1);
  EXPECT_TRUE(Log.empty());
}

TEST_F(ServerPersistenceTest, RefreshOperationsClearModifiedAndRefreshTheirClients) {
  TKIRVASched* S = Viewer->RetrieveSchedule("A", Day(0));
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  TKIRVAAppt* Orphan = Server->dbNewAppt("orphan");
  A->SetModified();
  Orphan->SetModified();
  std::vector<std::string> Events;
  Server->OnRefreshSched = [&](TObject*, TKIRVASched* R) {
    // Notes A's flag at the moment of the event; "clean" proves that it was cleared before the
    // handler ran.
    Events.push_back("sched " + R->SchedName() + (A->Modified() ? " dirty" : " clean"));
  };
  Server->OnRefreshAll = [&](TObject*) { Events.push_back("all"); };
  Server->OnRefreshAppt = [&](TObject*, TKIRVAAppt* R) { Events.push_back("appt " + R->ID()); };
  Viewer->Refreshes = 0;
  S->Refresh();
  EXPECT_EQ(Viewer->Refreshes, 1);
  // An orphan is an appointment connected to no schedule. A belongs to schedule A, so the pass
  // reports Orphan alone.
  Server->dbRefreshOrphans();
  EXPECT_FALSE(Orphan->Modified());
  Orphan->SetModified();
  // Refreshing everything raises a single event for the whole store, while RefreshAppts below goes
  // through the registry and raises one per appointment.
  Server->dbRefreshAll();
  EXPECT_FALSE(Orphan->Modified());
  EXPECT_EQ(Events, (std::vector<std::string>{"sched A clean", "appt orphan", "all"}));
  Events.clear();
  Server->RefreshAppts();
  EXPECT_EQ(Events, (std::vector<std::string>{"appt " + A->ID(), "appt orphan"}));
}

TEST_F(ServerPersistenceTest, RefreshApptsSkipsWhatAHandlerFreed) {
  TKIRVAAppt* A = Server->dbNewAppt("1");
  Server->dbNewAppt("2");
  Server->dbNewAppt("3");
  std::vector<std::string> Seen;
  Server->OnRefreshAppt = [&](TObject*, TKIRVAAppt* R) {
    Seen.push_back(R->ID());
    // Frees the next entry while the server is walking the list. The walk has to check that an
    // appointment still lives before it refreshes it, or it would touch freed memory.
    if (R == A) delete Server->FindAppt("2");
  };
  Server->RefreshAppts();
  EXPECT_EQ(Seen, (std::vector<std::string>{"1", "3"}));
}

TEST_F(ServerPersistenceTest, RefreshConnectionsTriggers) {
  TRecControl Control;
  Control.SetServer(Server.get());
  TKIRVAAppt* Loose = Server->dbNewAppt("loose");
  Viewer->Refreshes = 0;
  // The trigger decides who is refreshed: an appointment reaches the clients of its schedules, a
  // client just itself, and null the whole set of clients. Another kind of object raises an error.
  Server->RefreshConnections(Loose);  // connected to nothing
  EXPECT_EQ(Viewer->Refreshes, 0);
  Server->RefreshConnections(Viewer.get());
  EXPECT_EQ(Viewer->Refreshes, 1);
  Server->RefreshConnections(&Control);
  EXPECT_EQ(Control.Refreshes, 1);
  Server->RefreshConnections(nullptr);
  EXPECT_EQ(Viewer->Refreshes, 2);
  EXPECT_EQ(Control.Refreshes, 2);
  TStringList NotATrigger;
  ExpectServerError([&] { Server->RefreshConnections(&NotATrigger); },
                    "Invalid Trigger for RefreshControls");
}

TEST_F(ServerPersistenceTest, FanOutReachesControlsBeforeComponentsInListOrder) {
  std::vector<std::string> Order;
  TRecComponent Comp2;
  TRecControl Ctl1, Ctl2;
  Viewer->SetName("comp1");
  Comp2.SetName("comp2");
  Ctl1.SetName("ctl1");
  Ctl2.SetName("ctl2");
  // The components are connected before the controls, so finding the controls first in the log
  // cannot be a result of connection order.
  for (TRecComponent* C : {Viewer.get(), &Comp2}) {
    C->Log = &Order;
    C->SetServer(Server.get());
    C->RetrieveSchedule("A", Day(0));
  }
  for (TRecControl* C : {&Ctl1, &Ctl2}) {
    C->Log = &Order;
    C->SetServer(Server.get());
    C->RetrieveSchedule("A", Day(0));
  }
  Order.clear();
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0, "X");
  Order.clear();
  A->SetDescription("changed");
  EXPECT_EQ(Order, (std::vector<std::string>{"refresh ctl1", "refresh ctl2", "refresh comp1",
                                             "refresh comp2"}));
  Order.clear();
  delete A;
  // Just the first four entries are compared, because further notifications may follow once the
  // clients have been told.
  ASSERT_GE(Order.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(Order.begin(), Order.begin() + 4),
            (std::vector<std::string>{"destroy appt at ctl1 X", "destroy appt at ctl2 X",
                                      "destroy appt at comp1 X", "destroy appt at comp2 X"}));
}

TEST_F(ServerPersistenceTest, EventOrderOfCreationAndDestruction) {
  std::vector<std::string> Events;
  Server->OnCreateAppt = [&](TObject*, TKIRVAAppt* A) {
    // The events see different states: a new appointment is already registered, while a new
    // schedule cannot be found yet. On destruction both are still in place, the appointment with
    // its connection and the schedule in the lookup.
    Events.push_back("create appt, registered " + std::to_string(Server->FindAppt(A->ID()) == A));
  };
  Server->OnDestroyAppt = [&](TObject*, TKIRVAAppt* A) {
    Events.push_back("destroy appt, connected " + std::to_string(A->ConnectionCount()));
  };
  Server->OnCreateSchedule = [&](TObject*, TKIRVASched* S) {
    Events.push_back("create sched, found " +
                     std::to_string(Server->FindSchedule(S->SchedName(), S->SchedDate()) != nullptr));
  };
  Server->OnDestroySchedule = [&](TObject*, TKIRVASched* S) {
    Events.push_back("destroy sched, found " +
                     std::to_string(Server->FindSchedule(S->SchedName(), S->SchedDate()) == S));
  };
  TKIRVASched* S = nullptr;
  bool Created;
  Server->RetrieveSchedule("A", Day(0), S, Created);
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  delete A;
  delete S;
  EXPECT_EQ(Events, (std::vector<std::string>{"create sched, found 0", "create appt, registered 1",
                                              "destroy appt, connected 1", "destroy sched, found 1"}));
  EXPECT_EQ(Server->ScheduleCount(), 0);
  EXPECT_EQ(Server->ApptCount(), 0);
}

TEST_F(ServerPersistenceTest, DestroyingTheServerDisconnectsClientsThenFreesEverything) {
  TRecControl Control;
  Control.SetServer(Server.get());
  Control.RetrieveSchedule("A", Day(0));
  Viewer->RetrieveSchedule("B", Day(0));
  Appt("A", 0, 9, 0, 10, 0);
  Appt("B", 0, 9, 0, 10, 0);
  Server->dbNewAppt("loose");
  std::vector<std::string> Events;
  Server->OnDestroySchedule = [&](TObject*, TKIRVASched* S) {
    Events.push_back("sched " + S->SchedName() + " clients " +
                     std::to_string(S->ConControlCount() + S->ConComponentCount()) + " control server " +
                     std::to_string(Control.Server() != nullptr));
  };
  Server->OnDestroyAppt = [&](TObject*, TKIRVAAppt* A) {
    Events.push_back("appt connected " + std::to_string(A->ConnectionCount()));
  };
  // The clients are detached first, so the schedule events see no clients and a control without a
  // server. The schedules go next, which leaves the three appointments with no connections when
  // their turn comes.
  Server.reset();
  EXPECT_EQ(Control.Server(), nullptr);
  EXPECT_EQ(Viewer->Server(), nullptr);
  EXPECT_EQ(Control.ScheduleCount(), 0);
  EXPECT_EQ(Viewer->ScheduleCount(), 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"sched A clients 0 control server 0",
                                              "sched B clients 0 control server 0",
                                              "appt connected 0", "appt connected 0",
                                              "appt connected 0"}));
}

// The server frees its appointments one after another: a handler of one's destruction finds
// it and those not yet freed, never one freed before it (the sanitizer build would read freed
// memory).
TEST_F(ServerPersistenceTest, WhileTheServerGoesOnlyLiveAppointmentsAreFound) {
  for (const char* ID : {"x", "y", "z"}) Appt("A", 0, 9, 0, 10, 0, ID);
  std::vector<std::string> Found;
  Server->OnDestroyAppt = [&](TObject* Sender, TKIRVAAppt* A) {
    // Takes the server from Sender because the fixture's Server is being reset and may already be
    // empty.
    auto* S = static_cast<TKIRVAServer*>(Sender);
    std::string Line = A->ID() + ":";
    for (const char* ID : {"x", "y", "z"})
      if (S->FindAppt(ID)) Line += ID;
    Found.push_back(Line);
  };
  Server.reset();
  EXPECT_EQ(Found, (std::vector<std::string>{"x:xyz", "y:yz", "z:z"}));
}

// ---- state pictures ----------------------------------------------------------------------

class ServerPicturesTest : public ServerPersistenceTest {};

TEST_F(ServerPicturesTest, StateImageMapStartsEmptyAndClampsAndRepaints) {
  TStateImageMap* M = Server->StateImageMap();
  for (int P = spAlarmEnabled; P <= spModified; ++P) EXPECT_EQ(M->GetImage(TStatePic(P)), -1);
  Viewer->Refreshes = 0;
  // Values below -1 are raised to -1, which means no image. That is what the map already holds, so
  // no repaint follows.
  M->SetShared(-7);
  EXPECT_EQ(M->Shared(), -1);
  EXPECT_EQ(Viewer->Refreshes, 0);  // unchanged
  M->SetModified(4);
  EXPECT_EQ(Viewer->Refreshes, 1);
  M->BeginUpdate();
  M->SetAlarmEnabled(0);
  M->SetAlarmDisabled(1);
  M->BeginUpdate();
  M->SetShared(2);
  M->SetRecurring(3);
  M->SetModified(5);
  EXPECT_EQ(Viewer->Refreshes, 1);
  // The updates do not nest by count: the first EndUpdate issues one repaint for the five changes,
  // although BeginUpdate was called twice, and the second adds none.
  M->EndUpdate();
  EXPECT_EQ(Viewer->Refreshes, 2);
  M->EndUpdate();
  EXPECT_EQ(Viewer->Refreshes, 2);
  M->Clear();
  EXPECT_EQ(M->Recurring(), -1);
  EXPECT_EQ(Viewer->Refreshes, 3);
}

TEST_F(ServerPicturesTest, StateImageMapIsQuietWhileLoadingOrDesigning) {
  Viewer->Refreshes = 0;
  // The value is stored but repaints nobody while the server loads or is being designed. Ending
  // the load adds no refresh of its own here.
  Server->BeginLoading();
  Server->StateImageMap()->SetShared(2);
  Server->EndLoading();
  Server->SetDesigning(true);
  Server->StateImageMap()->SetShared(3);
  Server->SetDesigning(false);
  EXPECT_EQ(Viewer->Refreshes, 0);
  EXPECT_EQ(Server->StateImageMap()->Shared(), 3);
}

TEST_F(ServerPicturesTest, StateImageMapAssignCopiesOrRefuses) {
  // This map has no server behind it, so its setters have no clients to repaint. Assigning copies
  // the values, and a source of another type raises EConvertError.
  TStateImageMap Other(nullptr);
  Other.SetAlarmEnabled(6);
  Other.SetModified(2);
  Server->SetStateImageMap(&Other);
  EXPECT_EQ(Server->StateImageMap()->AlarmEnabled(), 6);
  EXPECT_EQ(Server->StateImageMap()->Modified(), 2);
  TStringList Wrong;
  EXPECT_THROW(Server->StateImageMap()->Assign(&Wrong), EConvertError);
}

TEST_F(ServerPicturesTest, ImageListsRepaintOnChangeAndAreForgottenWhenFreed) {
  auto States = std::make_unique<TImageList>();
  auto Custom = std::make_unique<TImageList>();
  Viewer->Refreshes = 0;
  Server->SetStateImages(States.get());
  Server->SetCustomImages(Custom.get());
  EXPECT_EQ(Viewer->Refreshes, 0);
  States->SetSize(8, 8);  // a change of the list
  // Allows for more than one notification from a single resize, so the count is read again before
  // the next check.
  EXPECT_GE(Viewer->Refreshes, 1);
  int Before = Viewer->Refreshes;
  Custom.reset();
  EXPECT_EQ(Server->CustomImages(), nullptr);
  EXPECT_EQ(Viewer->Refreshes, Before + 1);
  EXPECT_EQ(Server->StateImages(), States.get());
  Server.reset();
  // The list outlives the server here, so the server has to remove its links from it; a link left
  // behind would point to a freed object.
  EXPECT_EQ(States->LinkCount(), 0);
}

TEST_F(ServerPicturesTest, OneListServingBothRolesIsForgottenInBoth) {
  auto Both = std::make_unique<TImageList>();
  Server->SetStateImages(Both.get());
  Server->SetCustomImages(Both.get());
  // One freed list has to clear both roles. Stopping after the first match would leave the other
  // pointer dangling.
  Both.reset();
  EXPECT_EQ(Server->StateImages(), nullptr);
  EXPECT_EQ(Server->CustomImages(), nullptr);
}

}  // namespace
}  // namespace kirva::test
