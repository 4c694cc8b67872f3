/*
 * Checks when the server's cache frees schedules and appointments that are no longer in use. A
 * client component holds a schedule and lets it go, which makes it idle; a timer tick, a new
 * schedule, a changed setting or an explicit Flush may then free it, depending on the cache type.
 * The fixture's OnFlush handler logs each object it is asked about, so the tests can compare both
 * what goes and in which order. Time moves only through HeadlessClock, which makes idle times
 * exact.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

class CacheTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    Client = std::make_unique<TRecComponent>();
    Client->SetServer(Server.get());
    // The log records what was offered for freeing, so a vetoed object appears in it too. FlushIt
    // is a reference: setting it to false keeps the object.
    Server->OnFlush = [this](TObject* Sender, TObject* Obj, bool& FlushIt) {
      EXPECT_EQ(Sender, Server.get());
      if (auto* S = dynamic_cast<TKIRVASched*>(Obj)) Flushed.push_back("sched " + S->SchedName());
      if (auto* A = dynamic_cast<TKIRVAAppt*>(Obj)) Flushed.push_back("appt " + A->ID());
      if (Veto) FlushIt = false;
    };
  }
  void TearDown() override {
    // The client lets go of its server before the base fixture's own teardown runs.
    Client.reset();
    ServerTest::TearDown();
  }
  // A schedule the client held and let go at the current tick.
  TKIRVASched* Idle(const std::string& Name, int Offset = 0) {
    TKIRVASched* S = Client->RetrieveSchedule(Name, Day(Offset));
    Client->ReleaseSchedule(Name, Day(Offset));
    return S;
  }
  std::unique_ptr<TRecComponent> Client;
  std::vector<std::string> Flushed;
  bool Veto = false;
};

TEST_F(CacheTest, DefaultsAndTimerRunsOnlyWhenTimed) {
  TKIRVAServerCache* C = Server->Cache();
  EXPECT_EQ(C->CacheType(), ctTimed);
  EXPECT_EQ(C->TimedDelay(), 30000);
  EXPECT_EQ(C->BufferCount(), 7);
  EXPECT_TRUE(C->Timer()->Running());
  EXPECT_EQ(C->Timer()->Interval(), 30000u);
  C->SetCacheType(ctBuffer);
  EXPECT_FALSE(C->Timer()->Running());
  C->SetTimedDelay(5000);  // the interval follows, the timer stays stopped
  EXPECT_EQ(C->Timer()->Interval(), 5000u);
  EXPECT_FALSE(C->Timer()->Running());
  C->SetTimedDelay(-3);
  C->SetBufferCount(-3);
  EXPECT_EQ(C->TimedDelay(), 0);
  EXPECT_EQ(C->BufferCount(), 0);
  C->SetCacheType(ctTimed);
  EXPECT_FALSE(C->Timer()->Running());  // a delay of 0 stops it
}

// Freeing happens only on a tick, so the wait depends on where in the interval a schedule became
// idle. A is let go at 10 s: the tick at 30 s finds it idle for 20 s, too short, and the tick at
// 60 s for 50 s. "only" goes with A, its one schedule, while "both" is kept by B, which the client
// still holds.
TEST_F(CacheTest, TimedFlushFreesBetweenOneAndTwoDelaysAfterIdle) {
  TKIRVAAppt* Only = Appt("A", 0, 9, 0, 10, 0, "only");
  Client->RetrieveSchedule("B", Day(0));
  TKIRVAAppt* Both = Appt("A", 0, 11, 0, 12, 0, "both");
  Both->AddSchedule("B");
  HeadlessClock().Advance(10000);  // the timer's first tick comes at 30 s
  Idle("A");
  (void)Only;
  HeadlessClock().Advance(20000);  // tick at 30 s: idle for 20 s only
  EXPECT_TRUE(Flushed.empty());
  EXPECT_NE(Server->FindSchedule("A", Day(0)), nullptr);
  HeadlessClock().Advance(30000);  // tick at 60 s: idle for 50 s
  EXPECT_EQ(Flushed, (std::vector<std::string>{"sched A", "appt only"}));
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), nullptr);
  EXPECT_EQ(Server->FindAppt("only"), nullptr);
  EXPECT_EQ(Server->FindAppt("both"), Both);
}

// The schedule is fetched from Server directly, so no client ever lets it go and it never becomes
// idle. Neither four timer intervals nor a buffer of zero with a new schedule made touches it.
TEST_F(CacheTest, ScheduleNobodyEverHeldIsNeverFreedAutomatically) {
  TKIRVASched* S = nullptr;
  bool Created;
  Server->RetrieveSchedule("A", Day(0), S, Created);
  HeadlessClock().Advance(120000);
  Server->Cache()->SetCacheType(ctBuffer);
  Server->Cache()->SetBufferCount(0);
  Client->RetrieveSchedule("B", Day(0));
  EXPECT_TRUE(Flushed.empty());
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), S);
}

TEST_F(CacheTest, DelayChangeWhileBufferedDoesNotFlush) {
  Server->Cache()->SetCacheType(ctBuffer);
  Server->Cache()->SetBufferCount(0);
  Idle("A");  // not freed yet: nothing new was created since it became idle
  EXPECT_TRUE(Flushed.empty());
  Server->Cache()->SetTimedDelay(10);
  EXPECT_TRUE(Flushed.empty());
  // The count already stands at 0, so it goes to 1 and back to make a real change, which does
  // flush, unlike the new delay above.
  Server->Cache()->SetBufferCount(1);
  Server->Cache()->SetBufferCount(0);
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched A"});
}

TEST_F(CacheTest, TimedFlushSurvivesTheTickCounterWrap) {
  Server->Cache()->SetTimedDelay(1000);
  // From here the 32-bit counter reaches zero after 256 ms and ends at 744, a smaller number than
  // at the start. Unsigned subtraction still gives 1000, the full delay, where a plain comparison
  // of the two values would not.
  HeadlessClock().SetTickCount(0xFFFFFF00u);
  Idle("A");
  HeadlessClock().Advance(1000);  // the counter wraps past zero on the way
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched A"});
}

// A veto holds for one flush only: the next one asks about the same objects again. Schedules are
// offered before appointments.
TEST_F(CacheTest, FlushVetoKeepsTheObjectUntilTheNextFlush) {
  Server->Cache()->SetCacheType(ctNone);
  Idle("A");
  Server->dbNewAppt("loose");
  Veto = true;
  Server->Flush(true);
  EXPECT_EQ(Flushed, (std::vector<std::string>{"sched A", "appt loose"}));
  EXPECT_NE(Server->FindSchedule("A", Day(0)), nullptr);
  EXPECT_NE(Server->FindAppt("loose"), nullptr);
  Veto = false;
  Flushed.clear();
  Server->Flush(true);
  EXPECT_EQ(Flushed, (std::vector<std::string>{"sched A", "appt loose"}));
  EXPECT_EQ(Server->ScheduleCount(), 0);
  EXPECT_EQ(Server->ApptCount(), 0);
}

TEST_F(CacheTest, BufferFreesTheLongestIdleWhenANewScheduleIsMade) {
  Server->Cache()->SetCacheType(ctBuffer);
  Server->Cache()->SetBufferCount(2);
  Idle("A");
  HeadlessClock().Advance(10);
  Idle("B");
  HeadlessClock().Advance(10);
  Idle("C");
  EXPECT_TRUE(Flushed.empty());  // releasing alone never flushes
  // Three schedules are idle and two may stay, so A, idle for 20 ms and the longest, is freed. D
  // is held by the client and does not count, or B would have to go as well.
  Client->RetrieveSchedule("D", Day(0));
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched A"});
  EXPECT_EQ(Server->FindSchedule("B", Day(0))->SchedName(), "B");
}

// With equal idle times the order of registration decides: B was made after A and is freed first.
TEST_F(CacheTest, BufferTiesGoLaterRegisteredFirst) {
  Server->Cache()->SetCacheType(ctBuffer);
  Server->Cache()->SetBufferCount(1);
  Client->RetrieveSchedule("A", Day(0));
  Client->RetrieveSchedule("B", Day(0));
  Client->ReleaseSchedules();  // both idle at the same tick
  Client->RetrieveSchedule("C", Day(0));
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched B"});
}

TEST_F(CacheTest, BufferOfZeroFreesEveryIdleScheduleEvenWhenPersistent) {
  Server->Cache()->SetCacheType(ctBuffer);
  // Persistence does not protect against the automatic flush, only against the full one. A goes
  // first because it has been idle 10 ms longer.
  Idle("A")->SetPersistent(true);
  HeadlessClock().Advance(10);
  Idle("B");
  Server->Cache()->SetBufferCount(0);  // a setting change flushes too
  EXPECT_EQ(Flushed, (std::vector<std::string>{"sched A", "sched B"}));
}

// The destruction of any schedule runs the automatic flush, also of one the application
// made itself, outside the registry.
TEST_F(CacheTest, DestroyingAnUnregisteredScheduleFlushesToo) {
  Server->Cache()->SetCacheType(ctBuffer);
  Server->Cache()->SetBufferCount(0);
  Idle("A");
  EXPECT_TRUE(Flushed.empty());
  delete new TKIRVASched(Server.get(), "Loose", Day(0));
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched A"});
  EXPECT_EQ(Server->FindSchedule("A", Day(0)), nullptr);
}

// With this cache type the passing of time frees nothing. The full flush then takes the idle B and
// the deleted appointment, while A and "kept" stay because they are persistent; "kept" has no
// schedule that could hold it.
TEST_F(CacheTest, NoneFreesNothingUntilTheFullFlushWhichSparesPersistentOnes) {
  Server->Cache()->SetCacheType(ctNone);
  Idle("A")->SetPersistent(true);
  Idle("B");
  TKIRVAAppt* Kept = Server->dbNewAppt("kept");
  Kept->SetPersistent(true);
  TKIRVAAppt* Gone = Appt("C", 0, 9, 0, 10, 0, "gone");
  Gone->Delete();
  HeadlessClock().Advance(120000);
  EXPECT_TRUE(Flushed.empty());
  Server->Flush(true);
  EXPECT_EQ(Flushed, (std::vector<std::string>{"sched B", "appt gone"}));
  EXPECT_NE(Server->FindSchedule("A", Day(0)), nullptr);
  EXPECT_EQ(Server->FindAppt("kept"), Kept);
}

TEST_F(CacheTest, PersistentIdleScheduleIsFreedByTheTimedFlush) {
  Server->Cache()->SetTimedDelay(100);
  Idle("A")->SetPersistent(true);
  HeadlessClock().Advance(200);
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched A"});
}

// The post comes before the destruction, so the handler can still read the new text and the edit
// is not lost. "clean" was never changed and is destroyed without a post.
TEST_F(CacheTest, FlushPostsAnUnpostedChangeBeforeFreeing) {
  std::vector<std::string> Events;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt* A) {
    Events.push_back("post " + A->ID() + " " + A->Description());
  };
  Server->OnDestroyAppt = [&](TObject*, TKIRVAAppt* A) { Events.push_back("destroy " + A->ID()); };
  Server->Cache()->SetCacheType(ctNone);
  TKIRVAAppt* A = Server->dbNewAppt("edited");
  A->SetDescription("new text");
  Server->dbNewAppt("clean");
  Server->Flush(true);
  EXPECT_EQ(Events,
            (std::vector<std::string>{"post edited new text", "destroy edited", "destroy clean"}));
}

TEST_F(CacheTest, FlushDoesNotPostAnAppointmentHandedOverAsDeleted) {
  int Posts = 0;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt*) { ++Posts; };
  Server->Cache()->SetCacheType(ctNone);
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0, "del");
  A->SetDescription("changed");
  // Posts made while the appointment was built and changed are not the subject here; from now on
  // there must be none, although the new description was left waiting.
  Posts = 0;
  A->Delete();
  Server->Flush(true);
  EXPECT_EQ(Posts, 0);
  EXPECT_EQ(Server->FindAppt("del"), nullptr);
}

TEST_F(CacheTest, AssigningSettingsRestartsTheTimerAndRefusesOtherClasses) {
  Server->Cache()->SetCacheType(ctBuffer);
  // A cache without a server serves as a plain set of values. It has the default type, so
  // assigning it also switches the server's cache from buffered back to timed.
  TKIRVAServerCache Settings(nullptr);
  Settings.SetTimedDelay(1500);
  Server->SetCache(&Settings);
  EXPECT_EQ(Server->Cache()->CacheType(), ctTimed);
  EXPECT_TRUE(Server->Cache()->Timer()->Running());
  EXPECT_EQ(Server->Cache()->Timer()->Interval(), 1500u);
  Idle("A");
  HeadlessClock().Advance(3000);
  EXPECT_EQ(Flushed, std::vector<std::string>{"sched A"});
  // A string list is no cache, so Assign refuses it and the delay of 1500 stays.
  TStringList Wrong;
  EXPECT_THROW(Server->Cache()->Assign(&Wrong), EConvertError);
  EXPECT_EQ(Server->Cache()->TimedDelay(), 1500);
}

TEST_F(CacheTest, FlushIsNotReentered) {
  Server->Cache()->SetCacheType(ctNone);
  Idle("A");
  Idle("B");
  int Inner = 0;
  // Replaces the fixture's handler. It runs once for each of the two idle schedules; the nested
  // Flush returns without calling it again, which keeps Inner at 2.
  Server->OnFlush = [&](TObject*, TObject*, bool&) {
    EXPECT_TRUE(Server->Flushing());
    Server->Flush(true);  // does nothing while a flush runs
    ++Inner;
  };
  Server->Flush(true);
  EXPECT_EQ(Inner, 2);
  EXPECT_FALSE(Server->Flushing());
  EXPECT_EQ(Server->ScheduleCount(), 0);
}

TEST_F(CacheTest, ExceptionFromOnFlushPropagatesAndClearsTheFlag) {
  Server->Cache()->SetCacheType(ctNone);
  Idle("A");
  Server->OnFlush = [](TObject*, TObject*, bool&) { throw Exception("no"); };
  EXPECT_THROW(Server->Flush(true), Exception);
  // If the flag stayed set after the exception, each later flush would take itself for a nested
  // one and do nothing.
  EXPECT_FALSE(Server->Flushing());
}

}  // namespace
}  // namespace kirva::test
