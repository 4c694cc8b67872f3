/*
 * Checks how an appointment validates its times, links itself to schedules by name and day, and
 * reports changes to its server. The tests work on a server from the shared fixture, create
 * appointments through it and then read back state or record what its event handlers receive.
 * Handlers and counters are mostly installed after the setup calls, so that only the step under
 * test is recorded. Much of the checking turns on the Modified flag: it decides whether a post
 * request reaches the application, and posting clears it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

class ApptTest : public ServerTest {};

// The expected times come from the fixture's fixed clock, 10:15:30 on 1 January 2000, plus one
// minute for the end. Finding "X" by "x" shows that the lookup of an ID ignores case.
TEST_F(ApptTest, NewAppointmentStartsNowForOneMinuteUnmodifiedAndUnconnected) {
  TKIRVAAppt* A = Server->dbNewAppt("X");
  EXPECT_EQ(A->StartDate(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(A->EndDate(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(FormatDateTime("hh:nn:ss", A->StartTime()), "10:15:30");
  EXPECT_EQ(FormatDateTime("hh:nn:ss", A->EndTime()), "10:16:30");
  EXPECT_EQ(A->Color(), 0x20000000);
  EXPECT_EQ(A->BarColor(), 0x20000000);
  EXPECT_FALSE(A->Modified());
  EXPECT_EQ(A->ScheduleCount(), 0);
  EXPECT_EQ(A->ConnectionCount(), 0);
  EXPECT_EQ(A->Server(), Server.get());
  EXPECT_EQ(Server->FindAppt("x"), A);
}

// The minute is added to the time of day and the date is left alone: 23:59:30 becomes 00:00:30 on
// the same date, so the end lies before the start. Creation does not go through the check that
// SetStartEnd makes.
TEST_F(ApptTest, NewAppointmentJustBeforeMidnightEndsEarlierTheSameDay) {
  // The clock has to be set before dbNewAppt, which reads it for the start and end.
  HeadlessClock().SetNow(EncodeDateTime(2000, 1, 1, 23, 59, 30, 0));
  TKIRVAAppt* A = Server->dbNewAppt("");
  EXPECT_EQ(A->EndDate(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(FormatDateTime("hh:nn:ss", A->EndTime()), "00:00:30");
  EXPECT_LT(A->EndDateTime(), A->StartDateTime());
}

TEST_F(ApptTest, ConstructionWithoutServerRaises) {
  ExpectServerError([] { TKIRVAAppt A(nullptr, "X"); },
                    "Could not create Appointment object.  Server not assigned");
  ExpectServerError([] { TCustomImageMap M(nullptr); },
                    "Could not create CustomImageMap.  Appointment not assigned");
}

struct TStartEndCase {
  const char* Label;
  // Days from Day(0), which is the start day in every case.
  int EndDayOffset;
  TDateTime StartTime;
  TDateTime EndTime;
  const char* Error;     // nullptr: accepted
  const char* StoredEnd; // the end time read back when accepted
};

class ApptStartEndTest : public ApptTest, public ::testing::WithParamInterface<TStartEndCase> {};

// The appointment starts out as 08:00 to 08:30 on Day(0). An accepted case must store the adjusted
// end; a refused one must leave these first values as they were, which shows that the check comes
// before any assignment.
TEST_P(ApptStartEndTest, ValidatesAndAdjustsTheEnd) {
  const TStartEndCase& C = GetParam();
  TKIRVAAppt* A = Appt("A", 0, 8, 0, 8, 30);
  if (!C.Error) {
    A->SetStartEnd(Day(0), C.StartTime, Day(C.EndDayOffset), C.EndTime);
    EXPECT_EQ(FormatDateTime("hh:nn:ss", A->EndTime()), C.StoredEnd);
    EXPECT_EQ(A->EndDate(), Day(C.EndDayOffset));
    return;
  }
  {
    SCOPED_TRACE(C.Label);
    ExpectServerError(
        [&] { A->SetStartEnd(Day(0), C.StartTime, Day(C.EndDayOffset), C.EndTime); }, C.Error);
  }
  EXPECT_EQ(FormatDateTime("hh:nn", A->StartTime()), "08:00");
  EXPECT_EQ(FormatDateTime("hh:nn", A->EndTime()), "08:30");
  EXPECT_EQ(A->EndDate(), Day(0));
  EXPECT_EQ(A->ConnectionCount(), 0);
}

// On the start day, an end within the first second after midnight means the end of that day, so
// 0.0 and 00:00:00.999 are both stored as 23:59:59. From 00:00:01 on it is an ordinary time, here
// earlier than 09:00 and refused. 22:00 to 02:00 passes because the end day is later. The last
// case has times in good order, so it is the dates that are reported.
INSTANTIATE_TEST_SUITE_P(
    Table, ApptStartEndTest,
    ::testing::Values(
        TStartEndCase{"midnight end", 0, T(9, 0), 0.0, nullptr, "23:59:59"},
        TStartEndCase{"999 ms", 0, T(9, 0), EncodeTime(0, 0, 0, 999), nullptr, "23:59:59"},
        TStartEndCase{"one second", 0, T(9, 0), T(0, 0, 1), "Invalid start and end times", ""},
        TStartEndCase{"equal times", 0, T(10, 0), T(10, 0), "Invalid start and end times", ""},
        TStartEndCase{"over midnight", 1, T(22, 0), T(2, 0), nullptr, "02:00:00"},
        TStartEndCase{"end day first", -1, T(9, 0), T(10, 0), "Invalid start and end dates", ""}));

TEST_F(ApptTest, NonFiniteStartsAndEndsAreRefusedAndChangeNothing) {
  TKIRVAAppt* A = Appt("A", 0, 8, 0, 8, 30);
  const double Bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
  // Three bad values in each of four positions make twelve calls, with the other three arguments
  // valid each time. Positions 0 and 2 are dates, yet the message speaks of times there too. NaN
  // needs a check of its own, since every ordering comparison with it is false.
  for (int Slot = 0; Slot < 4; ++Slot)
    for (double V : Bad) {
      TDateTime Args[4] = {Day(0), T(9, 0), Day(0), T(10, 0)};
      Args[Slot] = V;
      SCOPED_TRACE(testing::Message() << "argument " << Slot << " = " << V);
      ExpectServerError([&] { A->SetStartEnd(Args[0], Args[1], Args[2], Args[3]); },
                        "Invalid start and end times");
      EXPECT_EQ(A->StartDate(), Day(0));
      EXPECT_EQ(FormatDateTime("hh:nn", A->StartTime()), "08:00");
      EXPECT_EQ(FormatDateTime("hh:nn", A->EndTime()), "08:30");
    }
}

TEST_F(ApptTest, ConnectsToTheExistingSchedulesOfItsDaysAndFollowsAMove) {
  TKIRVASched *Mon = nullptr, *Wed = nullptr, *Tue = nullptr, *Thu = nullptr;
  bool Created = false;
  // Schedules exist for days 0 and 2 but not for day 1, so an appointment over days 0 to 2 gets
  // two connections, not three: adding a name creates no schedule.
  Server->RetrieveSchedule("A", Day(0), Mon, Created);
  Server->RetrieveSchedule("A", Day(2), Wed, Created);
  TKIRVAAppt* A = Server->dbNewAppt("");
  A->SetStartEnd(Day(0), T(9, 0), Day(2), T(17, 0));
  A->AddSchedule("A");
  ASSERT_EQ(A->ConnectionCount(), 2);
  EXPECT_EQ(A->GetConnection(0), Mon);
  EXPECT_EQ(A->GetConnection(1), Wed);
  EXPECT_TRUE(Mon->HasAppt(A));

  Server->RetrieveSchedule("a", Day(1), Tue, Created);  // the new schedule connects it
  EXPECT_EQ(A->ConnectionCount(), 3);
  EXPECT_EQ(Tue->ApptByID(A->ID()), A);

  // Day 3 is outside the span of days 0 to 2, so this schedule stays unconnected until the move.
  // Afterwards the span is days 1 to 3: day 0 is dropped, days 1 and 2 stay and day 3 joins, again
  // three connections.
  Server->RetrieveSchedule("A", Day(3), Thu, Created);
  A->SetStartEnd(Day(1), T(9, 0), Day(3), T(17, 0));
  EXPECT_FALSE(Mon->HasAppt(A));
  EXPECT_TRUE(Wed->HasAppt(A));
  EXPECT_TRUE(Thu->HasAppt(A));
  EXPECT_FALSE(A->IsConnectedTo(Mon));
  EXPECT_EQ(A->ConnectionCount(), 3);
}

TEST_F(ApptTest, ScheduleNamesAreUniqueIgnoringCaseAndEmptyNamesDoNothing) {
  std::vector<std::string> Posts;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt* A) { Posts.push_back(A->ID()); };
  TKIRVAAppt* A = Server->dbNewAppt("X");
  A->AddSchedule("");
  A->RemoveSchedule("");
  EXPECT_TRUE(Posts.empty());
  EXPECT_FALSE(A->Modified());

  A->AddSchedule("A");
  A->AddSchedule("a");
  EXPECT_EQ(A->ScheduleCount(), 1);
  EXPECT_FALSE(A->Shared());
  A->AddSchedule("B");
  EXPECT_TRUE(A->Shared());
  EXPECT_EQ(A->IndexOfSchedule("b"), 1);
  // Each AddSchedule ends in a post request; the one that added nothing left the
  // appointment unmodified, so only two reached the application.
  EXPECT_EQ(Posts.size(), 2u);
  A->RemoveSchedule("A");
  // Removing the first name moves "B" down to index 0, which leaves index 1 out of range.
  EXPECT_EQ(A->GetSchedule(0), "B");
  EXPECT_THROW(A->GetSchedule(1), EListError);
}

TEST_F(ApptTest, AssignSchedulesReplacesAndClearDisconnects) {
  TKIRVASched *SA = nullptr, *SB = nullptr;
  bool Created;
  Server->RetrieveSchedule("A", Day(0), SA, Created);
  Server->RetrieveSchedule("B", Day(0), SB, Created);
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  TStringList Names;
  // The two spellings count as one name, so one schedule name remains after the assignment. "A" is
  // not in the list and loses its connection.
  Names.Add("B");
  Names.Add("b");
  A->AssignSchedules(Names);
  EXPECT_EQ(A->ScheduleCount(), 1);
  EXPECT_FALSE(SA->HasAppt(A));
  EXPECT_TRUE(SB->HasAppt(A));
  A->ClearSchedules();
  EXPECT_FALSE(SB->HasAppt(A));
  EXPECT_EQ(A->ConnectionCount(), 0);
}

TEST_F(ApptTest, SetStartEndPostsBeforeItMarksTheChange) {
  std::vector<bool> ModifiedAtPost;
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  // Installed after Appt, so that posts made while the appointment is set up are not recorded.
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt* P) { ModifiedAtPost.push_back(P->Modified()); };
  // Reconnecting asks for a post while Modified is still false, so the handler is not called; the
  // flag is set only afterwards. The caller has to post the new times itself, as the next step
  // does. Marking the change first would make every move post at once.
  A->SetStartEnd(Day(0), T(11, 0), Day(0), T(12, 0));
  EXPECT_TRUE(ModifiedAtPost.empty());  // not modified when the connections posted
  EXPECT_TRUE(A->Modified());
  // The handler still sees Modified as true; the flag is cleared after it returns.
  A->Post();
  EXPECT_EQ(ModifiedAtPost, std::vector<bool>{true});
  EXPECT_FALSE(A->Modified());
}

// Setting a value that is already there leaves the flag alone. Negative advances are raised to 0
// before the comparison, so -5 on a new appointment is no change, while -1 after 15 brings the
// value back to 0.
TEST_F(ApptTest, ValueSettersMarkModifiedOnlyOnChangeAndDoNotPost) {
  int Posts = 0;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt*) { ++Posts; };
  TKIRVAAppt* A = Server->dbNewAppt("X");
  A->SetDescription("");
  A->SetAlarmAdvance(-5);  // counts as 0, the value it has
  EXPECT_FALSE(A->Modified());
  A->SetAlarmAdvance(15);
  EXPECT_TRUE(A->Modified());
  A->SetColor(0xFF);
  A->SetBarColor(0xFF00);
  A->SetAlarmEnabled(true);
  A->SetDescription("Meeting");
  EXPECT_EQ(Posts, 0);
  A->SetAlarmAdvance(-1);
  EXPECT_EQ(A->AlarmAdvance(), 0);
}

// Schedule names are added to those the target has, so "A" keeps index 0 and "B" follows. Times,
// description, alarm, data and image map are taken over. The source's colour 0x123456 is not: the
// target keeps the default 0x20000000, and its own ID.
TEST_F(ApptTest, AssignMergesNamesAndCopiesValuesButNotIdentityOrColours) {
  TKIRVAAppt* Src = Appt("B", 1, 9, 0, 10, 30);
  Src->SetDescription("Review");
  Src->SetAlarmEnabled(true);
  Src->SetAlarmAdvance(10);
  Src->SetColor(0x123456);
  Src->SetData(42);
  Src->CustomImageMap()->Add("Urgent", 3);
  TKIRVAAppt* Dst = Appt("A", 0, 8, 0, 8, 30);
  Dst->Assign(Src);
  EXPECT_EQ(Dst->ScheduleCount(), 2);
  EXPECT_EQ(Dst->GetSchedule(0), "A");
  EXPECT_EQ(Dst->GetSchedule(1), "B");
  EXPECT_EQ(Dst->StartDateTime(), Src->StartDateTime());
  EXPECT_EQ(Dst->EndDateTime(), Src->EndDateTime());
  EXPECT_EQ(Dst->Description(), "Review");
  EXPECT_TRUE(Dst->AlarmEnabled());
  EXPECT_EQ(Dst->AlarmAdvance(), 10);
  EXPECT_EQ(Dst->Data(), 42);
  EXPECT_EQ(Dst->CustomImageMap()->FindImageIndex("urgent"), 3);
  EXPECT_EQ(Dst->Color(), 0x20000000);
  EXPECT_NE(Dst->ID(), Src->ID());
}

// The all-day flag is the appointment's own, apart from its times: Assign carries it (an
// appointment copied from a whole-day one is a whole-day one), and setting it is a change
// of value like the description.
TEST_F(ApptTest, AllDayIsAValueThatAssignCarriesAndThatMarksTheAppointmentModified) {
  TKIRVAAppt* Src = Appt("B", 1, 9, 0, 10, 30);
  EXPECT_FALSE(Src->AllDay());
  int Posts = 0;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt*) { ++Posts; };
  Src->SetAllDay(true);
  EXPECT_TRUE(Src->AllDay());
  EXPECT_TRUE(Src->Modified());
  EXPECT_EQ(Posts, 0);  // a value setter posts nothing by itself
  EXPECT_EQ(FormatDateTime("hh:nn", Src->StartTime()), "09:00");  // the times stay

  TKIRVAAppt* Dst = Appt("A", 0, 8, 0, 8, 30);
  Dst->Assign(Src);
  EXPECT_TRUE(Dst->AllDay());
  // Clearing the flag must carry over as well: Assign overwrites the target's value and does not
  // merely switch it on.
  Src->SetAllDay(false);
  Dst->Assign(Src);
  EXPECT_FALSE(Dst->AllDay());
}

TEST_F(ApptTest, DeleteDropsEverythingWithoutPosting) {
  TKIRVASched* S = nullptr;
  bool Created;
  Server->RetrieveSchedule("A", Day(0), S, Created);
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  A->SetDescription("changed");
  // With a changed description and AlwaysPost on, a post would be due if the deletion went the
  // usual way of removing names. The log must still hold the delete event alone.
  Server->SetAlwaysPost(true);
  std::vector<std::string> Log;
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt*) { Log.push_back("post"); };
  Server->OnDeleteAppt = [&](TObject*, TKIRVAAppt* D) {
    // The handler runs before the names are dropped, so the application can still see which
    // schedules the appointment belonged to: one name here, none once Delete returns.
    Log.push_back("delete with " + std::to_string(D->ScheduleCount()) + " names");
  };
  A->Delete();
  EXPECT_EQ(Log, std::vector<std::string>{"delete with 1 names"});
  EXPECT_EQ(A->ScheduleCount(), 0);
  EXPECT_EQ(A->ConnectionCount(), 0);
  EXPECT_FALSE(S->HasAppt(A));
  EXPECT_EQ(Server->FindAppt(A->ID()), A);  // registered until a flush frees it
}

// Each helper refuses a null receiver with its own message, even though the appointment itself has
// a server.
TEST_F(ApptTest, NotifyHelpersRaiseWithoutReceiver) {
  TKIRVAAppt* A = Server->dbNewAppt("X");
  ExpectServerError([&] { A->NotifyServer(nullptr, A, sncRefresh); },
                    "Server notification failed.  Server not assigned");
  ExpectServerError([&] { A->NotifySchedule(nullptr, A, sncRefresh); },
                    "Schedule notification failed.  Schedule not assigned");
}

TEST_F(ApptTest, CustomImageMapKeepsNamesUniqueAndRepaintsOnlyOnMembershipChanges) {
  TRecComponent Viewer;
  Viewer.SetServer(Server.get());
  // The viewer has to hold the schedule before the appointment is created, so that the appointment
  // connects to it and its refreshes reach the viewer. The counter is reset after that setup.
  Viewer.RetrieveSchedule("A", Day(0));
  TKIRVAAppt* A = Appt("A", 0, 9, 0, 10, 0);
  TCustomImageMap* M = A->CustomImageMap();
  Viewer.Refreshes = 0;
  M->Add("urgent", 1);
  // The name is taken when case is ignored, so nothing is added: image 1 stays instead of 7, and
  // no refresh is sent. With "Call" the count of refreshes is therefore 2.
  M->Add("Urgent", 7);
  EXPECT_EQ(M->Count(), 1);
  EXPECT_EQ(M->FindImageIndex("URGENT"), 1);
  EXPECT_EQ(M->FindImageIndex("missing"), -1);
  M->Add("Call", 3);
  EXPECT_EQ(Viewer.Refreshes, 2);
  // Reordering and changing an image send no refresh. "Call" is now at index 0 with image 4 and
  // "urgent" at index 1; Delete and Clear then bring the count to 3 and 4.
  M->Move(1, 0);
  M->SetImage(0, 4);
  EXPECT_EQ(Viewer.Refreshes, 2);
  EXPECT_EQ(M->GetImageName(0), "Call");
  EXPECT_EQ(M->GetImage(0), 4);
  EXPECT_EQ(M->FindMapIndex("urgent"), 1);
  EXPECT_THROW(M->GetImage(2), EListError);
  M->Delete(0);
  EXPECT_EQ(Viewer.Refreshes, 3);
  M->Clear();
  EXPECT_EQ(M->Count(), 0);
  EXPECT_EQ(Viewer.Refreshes, 4);
}

// Covers December, where the next month falls in another year, February in a common and in a leap
// year, and a date that is already the last of its month. The 13:00 in the third case must be
// dropped, since the result is compared with a bare date.
TEST(EndOfMonthTest, GivesTheLastDayOfTheMonth) {
  EXPECT_EQ(EndOfMonth(EncodeDate(1999, 12, 15)), EncodeDate(1999, 12, 31));
  EXPECT_EQ(EndOfMonth(EncodeDate(2001, 2, 1)), EncodeDate(2001, 2, 28));
  EXPECT_EQ(EndOfMonth(EncodeDateTime(2000, 2, 10, 13, 0, 0, 0)), EncodeDate(2000, 2, 29));
  EXPECT_EQ(EndOfMonth(EncodeDate(2000, 4, 30)), EncodeDate(2000, 4, 30));
}

}  // namespace
}  // namespace kirva::test
