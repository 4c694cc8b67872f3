/*
 * Tests the application without a screen, from its command-line options down to the stored file.
 * Each test has a temporary folder with its own database, and closing one application before
 * opening another on the same file plays the part of a restart. Checks compare the day view's
 * columns, the store's contents or the raw bytes on disk. The last two tests connect a change
 * history to the application's server and store, collect the steps it reports, and apply them
 * backwards and forwards. There, ProcessMessages marks the end of a gesture: changes made before
 * it belong to one step.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Framework/Forms.h"
#include "apps/Scheduler/ChangeHistory.h"
#include "apps/Scheduler/SchedulerApp.h"
#include "apps/Store/SqliteStore.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is on disk, which the comparison of whole databases needs. A
// file that cannot be opened gives an empty string.
std::string Bytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The application on the headless backend, on a store of its own.
class SchedulerAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process ID and the test name keep tests running side by side out of each other's
    // folders; the removal below clears what an earlier run with the same ID may have left.
    FDir = fs::temp_directory_path() / ("kirva-app-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  // Extra options follow the standard ones. Calling it again within a test opens the same
  // database, so a test that means a restart must let go of the first application before.
  std::unique_ptr<TSchedulerApp> Open(std::vector<std::string> Extra = {}) {
    std::vector<std::string> Args{"--db", Db().string(), "--out", (FDir / "out").string()};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    return std::make_unique<TSchedulerApp>(TSchedulerOptions::Parse(Args));
  }
  fs::path Db() const { return FDir / "store.db"; }
  // One name per column from left to right, so a week gives the same name seven times.
  static std::vector<std::string> ColumnNames(TSchedulerApp& App) {
    std::vector<std::string> Names;
    for (int I = 0; I < App.Days().Cols()->Count(); ++I)
      Names.push_back(App.Days().Cols()->Items(I)->SchedName());
    return Names;
  }
  fs::path FDir;
};

TEST_F(SchedulerAppTest, ANewStoreIsSeededAndShowsItsResourcesSideBySideToday) {
  auto App = Open();
  EXPECT_TRUE(App->SeededNow());
  EXPECT_EQ(App->Date(), kirva::Date());
  EXPECT_FALSE(App->ShowingWeek());
  EXPECT_EQ(ColumnNames(*App), App->ShownResources());
  ASSERT_GE(App->ShownResources().size(), 2u);
  // Added up over all columns, since a single resource may have nothing today; a column without a
  // schedule is passed over.
  int Shown = 0;
  for (int I = 0; I < App->Days().Cols()->Count(); ++I)
    if (TKIRVASched* S = App->Days().Cols()->Items(I)->Schedule()) Shown += S->ApptCount();
  EXPECT_GT(Shown, 0);
  EXPECT_TRUE(App->Days().Options().Contains(agoQuickEntry));
  EXPECT_TRUE(App->Days().Options().Contains(agoMoveAppt));

  // Closed first, so that the second start finds a finished store that was already seeded.
  App.reset();
  EXPECT_FALSE(Open()->SeededNow());  // once per store
}

TEST_F(SchedulerAppTest, HiddenResourcesStayHiddenAcrossStarts) {
  {
    auto App = Open();
    // Written in lower case on purpose: the resource must be found without regard to case, while
    // the lists keep the spelling "Dr. Berger".
    App->SetResourceShown("dr. berger", false);
    const auto Shown = App->ShownResources();
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), "Dr. Berger"), 0);
    EXPECT_EQ(ColumnNames(*App), App->ShownResources());
  }
  // A second start on the same file, so the hidden state can only have come from the store.
  auto App = Open();
  EXPECT_EQ(ColumnNames(*App), App->ShownResources());
  for (const std::string& Name : ColumnNames(*App)) EXPECT_NE(Name, "Dr. Berger");
}

TEST_F(SchedulerAppTest, AWeekIsOneResourceFromMondayToSunday) {
  // A fixed date makes the limits known: the week of Thursday 12 March 2026 runs from Monday the
  // 9th to Sunday the 15th.
  auto App = Open({"--date", "2026-03-12"});  // a Thursday
  App->ShowWeek("Van 1", App->Date());
  TDate First = 0, Last = 0;
  App->ShownRange(First, Last);
  EXPECT_EQ(First, EncodeDate(2026, 3, 9));
  EXPECT_EQ(Last, EncodeDate(2026, 3, 15));
  ASSERT_EQ(App->Days().Cols()->Count(), 7);
  for (const std::string& Name : ColumnNames(*App)) EXPECT_EQ(Name, "Van 1");
  // The 18th is a Wednesday, so the range must now begin on Monday the 16th. Only ShowDay, further
  // down, goes back to the resources side by side.
  App->GotoDate(EncodeDate(2026, 3, 18));  // the week stays a week
  App->ShownRange(First, Last);
  EXPECT_EQ(First, EncodeDate(2026, 3, 16));
  App->ShowDay(EncodeDate(2026, 3, 18));
  EXPECT_EQ(ColumnNames(*App), App->ShownResources());
}

TEST_F(SchedulerAppTest, AReadOnlyStoreGivesAViewThatOffersNoChangesAndWritesNothing) {
  // The returned application is destroyed at the end of this statement, so the bytes read next are
  // those of a closed database.
  Open();  // made and seeded
  const std::string Before = Bytes(Db());
  auto App = Open({"--read-only"});
  EXPECT_TRUE(App->Store().ReadOnly());
  for (auto O : {agoQuickEntry, agoMoveAppt, agoSizeAppt, agoEditing})
    EXPECT_FALSE(App->Days().Options().Contains(O)) << int(O);
  App->SetResourceShown("Van 1", false);  // the view follows, the file does not
  for (const std::string& Name : ColumnNames(*App)) EXPECT_NE(Name, "Van 1");
  // Having nothing it may write must still count as success.
  EXPECT_TRUE(App->SaveAll());
  // Closed before the comparison, so that anything written on the way out would show up too.
  App.reset();
  EXPECT_EQ(Bytes(Db()), Before);
}

TEST_F(SchedulerAppTest, ChangesOnlyMarkedModifiedAreWrittenBySaveAll) {
  std::string ID;
  {
    auto App = Open();
    TKIRVASched* S = App->Days().Cols()->Items(0)->Schedule();
    ASSERT_NE(S, nullptr);
    ASSERT_GT(S->ApptCount(), 0);
    TKIRVAAppt* A = S->GetAppt(0);
    ID = A->ID();
    // Nothing is posted by hand: setting the description must be enough for SaveAll to find the
    // appointment.
    A->SetDescription("Changed at the desk");
    EXPECT_TRUE(App->SaveAll());
  }
  // Opened separately after the application is gone, so the text is read from the file and not
  // from an appointment in memory.
  TSqliteStore Store(Db().string());
  TStoredAppt Stored;
  ASSERT_TRUE(Store.LoadAppt(ID, Stored));
  EXPECT_EQ(Stored.Description, "Changed at the desk");
}

TEST_F(SchedulerAppTest, SavedPagesRemoveThePagesOfAnEarlierLongerDocument) {
  auto App = Open();
  App->ShowWeek(App->ShownResources().front(), App->Date());
  const int Pages = App->PreparePages("Week");
  ASSERT_GT(Pages, 0);
  const fs::path Out = FDir / "pages";
  fs::create_directories(Out);
  // Only the first has the form of a saved page, the base name with a number and ".emf", and it
  // must go as long as the week takes fewer than 40 pages. The others each differ in one part, the
  // number, the extension or the base name, and must stay.
  for (const char* Name : {"week_40.emf", "week_notes.emf", "week_2.txt", "other_3.emf"})
    std::ofstream(Out / Name) << "earlier";
  const auto Written = App->SavePages((Out / "week").string());
  ASSERT_EQ(static_cast<int>(Written.size()), Pages);
  for (const std::string& Name : Written) {
    EXPECT_GT(fs::file_size(Name), 0u) << Name;
    // An enhanced metafile: " EMF" in the header record.
    EXPECT_EQ(Bytes(Name).substr(40, 4), " EMF") << Name;
  }
  EXPECT_FALSE(fs::exists(Out / "week_40.emf"));
  for (const char* Kept : {"week_notes.emf", "week_2.txt", "other_3.emf"})
    EXPECT_TRUE(fs::exists(Out / Kept)) << Kept;
}

// The history's steps: one per gesture, each undone and redone through the server into
// the store; a step over a change made outside it is refused with what changed.
// The view shows whole days in its band, and making an appointment all day (a drop on the
// band, the details' check box) is one step that undoes to the timed appointment it was.
TEST_F(SchedulerAppTest, MakingAnAppointmentAllDayIsAStepThatUndoes) {
  auto App = Open();
  EXPECT_TRUE(App->Days().AllDayBand());
  TChangeHistory History(App->Server(), App->Store());
  std::vector<TChangeHistory::TStep> Steps;
  History.OnStep = [&](const TChangeHistory::TStep& S) { Steps.push_back(S); };
  const TDate Day = App->Date();
  TKIRVAAppt* A = App->Server().dbNewAppt("");
  const std::string ID = A->ID();
  A->SetStartEnd(Day, EncodeTime(18, 0, 0, 0), Day, EncodeTime(19, 0, 0, 0));
  A->AddSchedule(App->ShownResources().front());
  Application().ProcessMessages();
  // The flag and the new times are set before messages are processed again, so they form one step.
  // With the making of the appointment before it, that gives two.
  A->SetAllDay(true);
  A->SetStartEnd(Day, 0, Day, EncodeTime(23, 59, 59, 0));
  Application().ProcessMessages();
  ASSERT_EQ(Steps.size(), 2u);
  TStoredAppt S;
  ASSERT_TRUE(App->Store().LoadAppt(ID, S));
  EXPECT_TRUE(S.AllDay);
  // True undoes a step and false redoes it. Steps[1] is the change to all day, so undoing it must
  // bring back 18:00 and leave the appointment in place.
  History.Apply(Steps[1], true);
  ASSERT_TRUE(App->Store().LoadAppt(ID, S));
  EXPECT_FALSE(S.AllDay);
  EXPECT_EQ(S.StartTime, EncodeTime(18, 0, 0, 0));
  // Looked up again by ID, so the check covers what the server holds now whether or not A is still
  // the same object.
  EXPECT_FALSE(App->Server().FindAppt(ID)->AllDay());
  History.Apply(Steps[1], false);
  ASSERT_TRUE(App->Store().LoadAppt(ID, S));
  EXPECT_TRUE(S.AllDay);
  EXPECT_TRUE(App->Server().FindAppt(ID)->AllDay());
}

TEST_F(SchedulerAppTest, HistoryStepsUndoRedoAndMeetLaterChanges) {
  auto App = Open();
  TChangeHistory History(App->Server(), App->Store());
  std::vector<TChangeHistory::TStep> Steps;
  History.OnStep = [&](const TChangeHistory::TStep& S) { Steps.push_back(S); };
  // Reads the store at each call, so it shows what was written and not what the server remembers;
  // no value means that the ID is not stored.
  auto Stored = [&](const std::string& ID) {
    TStoredAppt S;
    return App->Store().LoadAppt(ID, S) ? std::optional<TStoredAppt>(S) : std::nullopt;
  };
  const TDate Day = App->Date();
  const std::string Room = App->ShownResources().front();
  // A new appointment, then a move to another resource: two gestures, two steps.
  TKIRVAAppt* A = App->Server().dbNewAppt("");
  const std::string ID = A->ID();
  A->SetStartEnd(Day, EncodeTime(18, 0, 0, 0), Day, EncodeTime(19, 0, 0, 0));
  A->SetDescription("Evening");
  A->AddSchedule(Room);
  Application().ProcessMessages();
  ASSERT_EQ(Steps.size(), 1u);
  // An empty Before marks a step that made the appointment; undoing it means removal.
  EXPECT_FALSE(Steps[0].front().Before.has_value());
  const std::string Other = App->ShownResources().back();
  A->RemoveSchedule(Room);
  A->AddSchedule(Other);  // two writes, one gesture
  Application().ProcessMessages();
  ASSERT_EQ(Steps.size(), 2u);
  // Both writes concern one appointment, so the step has a single entry from the first state to
  // the last, without the moment in between when it had no resource.
  ASSERT_EQ(Steps[1].size(), 1u);
  EXPECT_EQ(Steps[1].front().Before->Schedules, std::vector<std::string>{Room});
  EXPECT_EQ(Steps[1].front().After->Schedules, std::vector<std::string>{Other});

  // An empty answer means that nothing stands in the way of the undo.
  EXPECT_EQ(History.Check(Steps[1], true), "");
  History.Apply(Steps[1], true);
  EXPECT_EQ(Stored(ID)->Schedules, std::vector<std::string>{Room});
  History.Apply(Steps[1], false);
  EXPECT_EQ(Stored(ID)->Schedules, std::vector<std::string>{Other});
  // Gives a step wrongly recorded by Apply the chance to arrive before the count is checked.
  Application().ProcessMessages();
  EXPECT_EQ(Steps.size(), 2u) << "undoing and redoing are no steps of their own";

  // Changed since, not through the history: the undo is refused and says what differs.
  App->Server().FindAppt(ID)->SetDescription("Evening, moved");
  // The step left the description as "Evening", but it now reads "Evening, moved", so the answer
  // must name that field.
  const std::string Why = History.Check(Steps[1], true);
  EXPECT_NE(Why.find("description"), std::string::npos) << Why;

  // Undoing the making removes it from the store; redoing makes it again with its ID.
  App->Server().FindAppt(ID)->SetDescription("Evening");
  // Undone newest first: the move goes back to the first resource, which is the state that
  // Steps[0] left behind.
  History.Apply(Steps[1], true);
  History.Apply(Steps[0], true);
  EXPECT_FALSE(Stored(ID).has_value());
  History.Apply(Steps[0], false);
  ASSERT_TRUE(Stored(ID).has_value());
  EXPECT_EQ(Stored(ID)->Description, "Evening");

  // A held step gathers everything until released; a forgotten appointment is left out.
  History.Hold(true);
  TKIRVAAppt* B = App->Server().dbNewAppt("");
  B->SetStartEnd(Day, EncodeTime(20, 0, 0, 0), Day, EncodeTime(21, 0, 0, 0));
  B->AddSchedule(Room);
  // Without the hold this would end the gesture and deliver a third step.
  Application().ProcessMessages();
  EXPECT_EQ(Steps.size(), 2u);
  // The forgotten appointment was the only one in the held step, so the release has nothing to
  // report and the count stays at two.
  History.Forget(B->ID());
  History.Hold(false);
  EXPECT_EQ(Steps.size(), 2u);
}

}  // namespace
}  // namespace kirva
