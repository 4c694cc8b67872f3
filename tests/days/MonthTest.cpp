// The month view and its printer: the grid's layout, what each day lists and in which
// order, the schedules the view holds, hit tests, keys, mouse, drag to move or copy, the
// refresh when appointments change, painting and the printed months.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

// January 2000 from a Monday: the grid starts on Monday 27 December 1999, a week before
// kMonday, so Day(Offset) is in cell Offset + 7.
constexpr int kCellOfMonday = 7;

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the contents.
std::vector<std::string> EntryIDs(const std::vector<TMonthEntry>& Entries) {
  std::vector<std::string> IDs;
  for (const TMonthEntry& E : Entries) IDs.push_back(E.Appt->ID());
  return IDs;
}

// The texts in the order they were drawn, so a position in the result also tells what was painted
// before what. A null picture gives an empty list, and tests that index into the result assert
// first that it is not empty.
std::vector<std::string> Texts(const TMetafile* Picture) {
  std::vector<std::string> R;
  if (!Picture) return R;
  for (const TMetaRecord& M : Picture->Records())
    if (M.Kind == mrText) R.push_back(M.Text);
  return R;
}

// Matches a whole drawn text, not a part of one: "e0" is not found where "08:00 e0" was drawn.
bool HasText(const std::vector<std::string>& Texts, const std::string& Text) {
  return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

TPoint Centre(const TRect& R) { return Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// A month view that counts its repaint requests. Tests compare the counter before and after a
// change, since one change may ask for more than one repaint.
class TTestMonth : public TKIRVAMonth {
public:
  using TKIRVAMonth::TKIRVAMonth;
  void Invalidate() override {
    ++Invalidates;
    TKIRVAMonth::Invalidate();
  }
  int Invalidates = 0;
};

// A month view on the form and server of DaysTest. A test fills the table with Serve, then calls
// Show, which connects the view and so makes the server hand out the appointments; Appt finds them
// from then on. Posted and PostedStart record what the server posts.
class MonthTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    // The day view of the base fixture sits on the same form. It stays hidden here, and the test
    // that drags between the two views shows it again.
    Days->SetVisible(false);
    Month = std::make_unique<TTestMonth>();
    Month->SetParent(Form.get());
    // 700 pixels make seven columns of exactly 100.
    Month->SetClientWidth(700);
    Month->SetClientHeight(500);
    // Set explicitly because the tests compare whole texts such as "09:00 morning".
    Month->SetTimeFormat("hh:nn");
    Month->SetDate(kMonday);
    // The start is noted at the moment of the post, so a test can tell whether an appointment was
    // posted before it had reached its new day.
    Server->OnPostAppt = [this](TObject*, TKIRVAAppt* A) {
      Posted.push_back(A->ID());
      PostedStart.push_back(A->StartDateTime());
    };
  }
  void TearDown() override {
    // The view goes before the form that is its parent and the server it is connected to, both of
    // which the base fixture frees.
    Month.reset();
    DaysTest::TearDown();
  }

  // The resources are set while no server is connected, so connecting asks for the schedules of
  // all of them, in the order given. Rows must be in the table by then: OnNeedAppts reads it when
  // a schedule is requested.
  void Show(const std::vector<std::string>& Resources) {
    Month->SetResources(Resources);
    Month->SetServer(Server.get());
  }

  // Holds only while the grid shows January 2000 with Monday first. After a change of month or of
  // the first weekday the same offset lies in another cell.
  int CellOf(int Offset) const { return Offset + kCellOfMonday; }
  // Line counts from 0 in the order of DayEntries. The rectangle comes from the layout alone, so
  // it exists whether or not an entry stands on that line.
  TRect EntryRect(int Offset, int Line) const {
    return Month->Layout().EntryRect(CellOf(Offset), Line);
  }

  std::unique_ptr<TTestMonth> Month;
  std::vector<std::string> Posted;
  std::vector<TDateTime> PostedStart;
  THeadlessInput Input;
};

// ---- the grid's layout ------------------------------------------------------------------

TEST(MonthGridTest, TheGridStartsOnTheFirstWeekdayOnOrBeforeTheFirstOfTheMonth) {
  // The step back is 0 to 6 days. With 1 January 2000 a Saturday, Monday first goes back 5 days to
  // 27 December, Sunday first 6 days to the 26th, and Saturday first none.
  struct TCase {
    int Year, Month, FirstDay;  // FirstDay: 1 Monday ... 7 Sunday
    int StartYear, StartMonth, StartDay;
  } const Cases[] = {
      {2000, 1, 1, 1999, 12, 27},  // 1 January 2000 was a Saturday
      {2000, 1, 7, 1999, 12, 26},
      {2000, 1, 6, 2000, 1, 1},    // the first is the first weekday: no week before it
      {2027, 2, 1, 2027, 2, 1},    // February 2027 starts on a Monday
      {2027, 2, 7, 2027, 1, 31},
      {2024, 3, 1, 2024, 2, 26},   // through a leap day
      {1899, 12, 1, 1899, 11, 27},  // before the epoch, where day numbers are negative
      {2000, 1, 0, 1999, 12, 27},  // out of range: Monday
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Year) + "-" + std::to_string(C.Month) + " from " +
                 std::to_string(C.FirstDay));
    // The 17th is passed, not the 1st, so the function has to find the start of the month itself.
    EXPECT_EQ(MonthGridStart(EncodeDate(C.Year, C.Month, 17), C.FirstDay),
              EncodeDate(C.StartYear, C.StartMonth, C.StartDay));
  }
  EXPECT_EQ(IsoDayOfWeek(EncodeDate(2000, 1, 3)), 1);
  // 30 December 1899 is day 0, so this Sunday is day -6. The remainder of a negative number is
  // negative in C++, so a plain modulo would not give a weekday from 1 to 7 here.
  EXPECT_EQ(IsoDayOfWeek(EncodeDate(1899, 12, 24)), 7);
}

// The three leftover pixels across make columns 0 to 2 101 wide, and the four down make rows 0 to
// 3 81 high. Cell 3 therefore starts at 10 + 3 * 101 = 313 and is 100 wide, and the last row
// starts at 25 + 4 * 81 + 80 = 429.
TEST(MonthGridTest, CellsTileTheBoundsAndLeftoverPixelsGoToTheFirstColumnsAndRows) {
  // 703 = 7 * 100 + 3, 20 + 6 * 80 + 4 = 504.
  const TMonthGridLayout L(Rect(10, 5, 713, 509), EncodeDate(2000, 1, 1), 20, 15, 15);
  EXPECT_EQ(L.WeekdayRect(), Rect(10, 5, 713, 25));
  EXPECT_EQ(L.CellRect(0), Rect(10, 25, 111, 106));
  EXPECT_EQ(L.CellRect(3), Rect(313, 25, 413, 106));
  EXPECT_EQ(L.CellRect(41), Rect(613, 429, 713, 509));
  // Each cell must end where its right and lower neighbours begin, so that no pixel lies between
  // two cells or in both. The last column and the last row have no such neighbour and are left
  // out.
  for (int Cell = 0; Cell < MonthGridDays; ++Cell) {
    const TRect R = L.CellRect(Cell);
    if (Cell % 7 != 6) {
      EXPECT_EQ(R.Right, L.CellRect(Cell + 1).Left) << Cell;
    }
    if (Cell < 35) {
      EXPECT_EQ(R.Bottom, L.CellRect(Cell + 7).Top) << Cell;
    }
    EXPECT_EQ(L.CellOf(L.CellDate(Cell)), Cell);
    EXPECT_EQ(L.WeekdayCellRect(Cell % 7).Left, R.Left);
  }
  // The days just before and just after the grid give -1 rather than the nearest cell.
  EXPECT_EQ(L.CellOf(EncodeDate(1999, 12, 31)), -1);
  EXPECT_EQ(L.CellOf(EncodeDate(2000, 1, 1) + 42), -1);
  // A time of day does not push a date into the next cell: late on the last day is still cell 41.
  EXPECT_EQ(L.CellOf(EncodeDate(2000, 1, 1) + 41.99), 41);
  EXPECT_TRUE(IsRectEmpty(L.CellRect(42)));
  EXPECT_TRUE(IsRectEmpty(L.CellRect(-1)));
}

// With more entries than lines, the link takes the last line and hides one entry more than the
// plain excess. Five entries on four lines show three and hide two, not one.
TEST(MonthGridTest, EntriesThatDoNotFitLeaveTheirLastLineToTheMoreLink) {
  // Cells 81 high: 81 - 15 (title) - 2 = 64 leaves room for 4 lines of 15.
  const TMonthGridLayout L(Rect(0, 0, 700, 506), EncodeDate(2000, 1, 1), 20, 15, 15);
  ASSERT_EQ(L.LineCapacity(0), 4);
  struct TCase {
    int Count, Shown, Hidden;
  } const Cases[] = {{0, 0, 0}, {1, 1, 0}, {4, 4, 0}, {5, 3, 2}, {40, 3, 37}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Count);
    EXPECT_EQ(L.ShownEntries(0, C.Count), C.Shown);
    EXPECT_EQ(L.HiddenEntries(0, C.Count), C.Hidden);
    EXPECT_EQ(IsRectEmpty(L.MoreRect(0, C.Count)), C.Hidden == 0);
  }
  // The first line starts one pixel below the title, at 20 + 15 + 1 = 36, and keeps two pixels
  // free on either side of the 100-pixel cell.
  EXPECT_EQ(L.EntryRect(0, 0), Rect(2, 36, 98, 51));
  EXPECT_EQ(L.MoreRect(0, 5), L.EntryRect(0, 3));
  EXPECT_EQ(MonthMoreText(37), "+37 more");

  // A cell too low for one line shows neither entries nor a link it could not hold.
  const TMonthGridLayout Tiny(Rect(0, 0, 70, 80), EncodeDate(2000, 1, 1), 20, 15, 15);
  // The rows are (80 - 20) / 6 = 10 pixels high, less than the title alone. The room left is
  // negative, and the capacity must come out as 0.
  EXPECT_EQ(Tiny.LineCapacity(0), 0);
  EXPECT_EQ(Tiny.ShownEntries(0, 3), 0);
  EXPECT_TRUE(IsRectEmpty(Tiny.MoreRect(0, 3)));
}

// The edges matter here: x = 700 is already outside a grid 700 wide, while (699, 505) still
// belongs to cell 41. Free space and the title of a cell both count as the day, with no entry.
TEST(MonthGridTest, HitTestsNameTheBandDaysEntriesAndTheMoreLink) {
  const TMonthGridLayout L(Rect(0, 0, 700, 506), EncodeDate(2000, 1, 1), 20, 15, 15);
  // The layout knows no appointments, so the hit test asks for the number of entries in a cell.
  // Six in cell 8 give three entries and the link; one in cell 9 leaves its lower lines free.
  const auto Counts = [](int Cell) { return Cell == 8 ? 6 : (Cell == 9 ? 1 : 0); };
  struct TCase {
    const char* Name;
    TPoint P;
    TMonthHitKind Kind;
    int Cell, Entry;
  } const Cases[] = {
      {"outside", Point(700, 10), mhNone, -1, -1},
      {"weekday band", Point(350, 10), mhWeekdays, -1, -1},
      {"title of the first cell", Point(5, 25), mhDay, 0, -1},
      {"first entry", Centre(L.EntryRect(8, 0)), mhEntry, 8, 0},
      {"third entry", Centre(L.EntryRect(8, 2)), mhEntry, 8, 2},
      {"the more link", Centre(L.MoreRect(8, 6)), mhMore, 8, -1},
      {"below the only entry", Centre(L.EntryRect(9, 2)), mhDay, 9, -1},
      {"last pixel of the grid", Point(699, 505), mhDay, 41, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TMonthHit H = L.HitTest(C.P, Counts);
    EXPECT_EQ(H.Kind, C.Kind);
    EXPECT_EQ(H.Cell, C.Cell);
    EXPECT_EQ(H.Entry, C.Entry);
    // Outside the cells there is no day, so the date is compared only where a cell is expected.
    if (C.Cell >= 0) {
      EXPECT_EQ(H.Date, L.CellDate(C.Cell));
    }
  }
}

// ---- what a day lists ---------------------------------------------------------------------

TEST_F(MonthTest, AppointmentsCoveringADayOrMoreAreAllDay) {
  // The limit is 24 hours, not the crossing of midnight: 09:00 to 09:00 the next day is all-day,
  // while one minute less, or 22:00 to 06:00, is not.
  struct TCase {
    int StartDay;
    TDateTime Start;
    int EndDay;
    TDateTime End;
    bool AllDay;
  } const Cases[] = {
      {0, T(0, 0), 0, T(0, 0), true},     // one whole day: 00:00 to 00:00 ends at 23:59:59
      {0, T(9, 0), 1, T(9, 0), true},     // 24 hours across midnight
      {0, T(9, 0), 3, T(9, 0), true},     // several days
      {0, T(0, 0), 0, T(23, 59), false},  // a minute short
      {0, T(9, 0), 1, T(8, 59), false},
      {0, T(9, 0), 0, T(10, 0), false},
      {0, T(22, 0), 1, T(6, 0), false},   // overnight
  };
  int N = 0;
  for (const TCase& C : Cases) {
    TKIRVAAppt* A = Server->dbNewAppt("a" + std::to_string(N++));
    A->SetStartEnd(Day(C.StartDay), C.Start, Day(C.EndDay), C.End);
    // N has already been increased, so a failure prints the position of the case counted from 1,
    // while its ID counts from 0.
    EXPECT_EQ(IsAllDayAppt(A), C.AllDay) << N;
  }
  EXPECT_FALSE(IsAllDayAppt(nullptr));
  // Marked all-day, a short one is all-day too.
  TKIRVAAppt* Marked = Server->dbNewAppt("marked");
  Marked->SetStartEnd(Day(0), T(9, 0), Day(0), T(10, 0));
  Marked->SetAllDay(true);
  EXPECT_TRUE(IsAllDayAppt(Marked));
}

// The table is deliberately out of order. "shared" stands in it under both names, but the server
// creates one appointment and adds the second schedule to it, so the day must list it once.
TEST_F(MonthTest, ADayListsAllDayEntriesFirstThenByTimeAndASharedOneOnce) {
  Serve("Ann", 0, 14, 0, 15, 0, "afternoon");
  Serve("Ann", 0, 9, 0, 10, 0, "morning");
  Serve("Bob", 0, 9, 0, 9, 30, "bob early");
  Serve("Ann", 0, T(0, 0), 0, T(0, 0), "holiday");
  Serve("Ann", -1, T(22, 0), 0, T(2, 0), "night");  // from the day before
  Serve("Ann", -2, T(20, 0), -1, T(23, 0), "evening");
  Serve("Ann", 0, 11, 0, 12, 0, "shared");
  Serve("Bob", 0, 11, 0, 12, 0, "shared");
  Serve("Carl", 0, 8, 0, 9, 0, "not shown");
  Show({"Ann", "Bob"});
  // "night" precedes the 09:00 entries because it began the evening before. Of the two that start
  // at 09:00, Bob's comes first although Ann is the first resource, so the list is not simply put
  // together resource by resource.
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(0))),
            (std::vector<std::string>{"holiday", "night", "bob early", "morning", "shared",
                                      "afternoon"}));
  // "evening" runs 27 hours, from 20:00 to 23:00 the next day, and so counts as all-day; "night"
  // starts on this day at 22:00.
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(-1))), (std::vector<std::string>{"evening", "night"}));
  const auto E = Month->DayEntries(Day(0));
  EXPECT_TRUE(E[0].AllDay);
  EXPECT_TRUE(E[1].Continued);
  // A start time is shown only where it says something about the day: neither the all-day entry
  // nor the one continued from the day before has one.
  EXPECT_EQ(MonthEntryText(E[0], "hh:nn", FormatSettings()), "holiday");
  EXPECT_EQ(MonthEntryText(E[1], "hh:nn", FormatSettings()), "night");
  EXPECT_EQ(MonthEntryText(E[3], "hh:nn", FormatSettings()), "09:00 morning");
  EXPECT_TRUE(Month->DayEntries(Day(60)).empty());  // not in the grid
}

TEST_F(MonthTest, EntryColoursAreTheAppointmentsElseTheResourcesElseNone) {
  Serve("Ann", 0, 9, 0, 10, 0, "own");
  Serve("Ann", 0, 10, 0, 11, 0, "ann's");
  Serve("Bob", 0, 11, 0, 12, 0, "bob's");
  Serve("Bob", 0, 12, 0, 13, 0, "shared");
  Serve("Ann", 0, 12, 0, 13, 0, "shared");
  // Set in other letters than the resource, to check that the name is matched without regard to
  // case.
  Month->SetScheduleColor("ann", clGreen);
  std::vector<std::string> Asked;
  // The handler changes the colour for Bob alone. Ann's entries must keep the colour set with
  // SetScheduleColor although the handler is asked about her too.
  Month->OnScheduleColor = [&](TObject*, const std::string& Name, TColor& C) {
    Asked.push_back(Name);
    if (SameText(Name, "Bob")) C = clPurple;
  };
  Show({"Ann", "Bob"});
  // The appointment exists only after Show has made the server hand it out, so its colour cannot
  // be set earlier.
  Appt("own")->SetColor(clRed);
  Month->RefreshControl();
  const auto E = Month->DayEntries(Day(0));
  ASSERT_EQ(EntryIDs(E), (std::vector<std::string>{"own", "ann's", "bob's", "shared"}));
  EXPECT_EQ(E[0].Color, clRed);
  EXPECT_EQ(E[1].Color, clGreen);
  EXPECT_EQ(E[2].Color, clPurple);
  // A shared appointment takes its first resource's colour.
  ASSERT_EQ(Appt("shared")->GetSchedule(0), "Ann");
  EXPECT_EQ(E[3].Color, clGreen);
  // Asked for "ann's" and "shared". The entry with a colour of its own needs no resource colour,
  // so it does not raise the event.
  EXPECT_EQ(std::count(Asked.begin(), Asked.end(), "Ann"), 2);
  Month->SetScheduleColor("Ann", clDefault);
  Month->OnScheduleColor = nullptr;
  // With the colour taken back and no handler, nothing is left to colour the entry and it reports
  // clDefault.
  EXPECT_EQ(Month->DayEntries(Day(0))[1].Color, clDefault);
}

// ---- the schedules held -------------------------------------------------------------------

TEST_F(MonthTest, TheViewHoldsTheShownResourcesOnTheGridsDaysAndLetsGoOfOthers) {
  Serve("Ann", 0, 9, 0, 10, 0, "a");
  Show({"Ann", "Bob", "ann"});  // a name twice in other letters counts once
  EXPECT_EQ(Month->Resources(), (std::vector<std::string>{"Ann", "Bob"}));
  // One schedule is held for each resource and day: 2 * 42 = 84.
  EXPECT_EQ(Month->ScheduleCount(), 2 * MonthGridDays);
  EXPECT_EQ(NeedAppts, 2 * MonthGridDays);
  EXPECT_EQ(Month->FirstShownDay(), Day(-7));
  // Day(-7) to Day(34), 27 December to 6 February, is 42 days with both ends counted.
  EXPECT_EQ(Month->LastShownDay(), Day(34));

  // Another day of the same grid asks for nothing new.
  Month->SetDate(Day(20));
  EXPECT_EQ(NeedAppts, 2 * MonthGridDays);

  // February 2000's grid starts on Monday 31 January: the week it shares with January's
  // grid stays held, the 35 other days are asked for.
  Month->SetDate(EncodeDate(2000, 2, 10));
  EXPECT_EQ(Month->FirstShownDay(), EncodeDate(2000, 1, 31));
  EXPECT_EQ(Month->ScheduleCount(), 2 * MonthGridDays);
  // The total so far: 84 requests for January's grid and 2 * 35 = 70 for the new days. Asking
  // again for the shared week would make it 168 instead of 154.
  EXPECT_EQ(NeedAppts, 2 * (MonthGridDays + 35));
  // The count alone would not show that the right days were dropped, so every schedule held must
  // lie within the new grid.
  for (int I = 0; I < Month->ScheduleCount(); ++I) {
    const TDate D = Month->GetSchedule(I)->SchedDate();
    EXPECT_GE(D, Month->FirstShownDay());
    EXPECT_LE(D, Month->LastShownDay());
  }
  const TKIRVASched* Old = Server->FindSchedule("Ann", Day(-7));
  ASSERT_NE(Old, nullptr);
  // The server still knows the schedule of a day that has left the grid, but no control is
  // connected to it any more.
  EXPECT_EQ(Old->ConControlCount(), 0);

  Month->SetResources({"Bob"});
  EXPECT_EQ(Month->ScheduleCount(), MonthGridDays);
  Month->SetFirstDayOfWeek(7);
  // 1 February 2000 is a Tuesday, so with Sunday first the grid moves back one day, from the 31st
  // to the 30th.
  EXPECT_EQ(Month->FirstShownDay(), EncodeDate(2000, 1, 30));
  EXPECT_EQ(Month->ScheduleCount(), MonthGridDays);
  // The setter raises an error for a value out of range, unlike MonthGridStart, which takes one as
  // Monday.
  ExpectDaysError([&] { Month->SetFirstDayOfWeek(8); }, "First day of the week must be 1 to 7");

  Month->SetServer(nullptr);
  EXPECT_EQ(Month->ScheduleCount(), 0);
  EXPECT_TRUE(Month->DayEntries(EncodeDate(2000, 2, 10)).empty());
}

TEST_F(MonthTest, ChangesOfTheServersAppointmentsShowAtOnce) {
  Serve("Ann", 0, 9, 0, 10, 0, "a");
  Serve("Ann", 0, 11, 0, 12, 0, "b");
  Show({"Ann"});
  ASSERT_EQ(Month->DayEntries(Day(0)).size(), 2u);

  // Moved by another view or the program: the days follow the server's refresh.
  const int Before = Month->Invalidates;
  Appt("a")->SetStartEnd(Day(2), T(9, 0), Day(2), T(10, 0));
  // Checked only for an increase: how many repaints one change asks for is not part of the rule.
  EXPECT_GT(Month->Invalidates, Before);
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(0))), std::vector<std::string>{"b"});
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(2))), std::vector<std::string>{"a"});

  // A new appointment of a shown resource.
  TKIRVAAppt* N = Server->dbNewAppt("new");
  N->SetStartEnd(Day(2), T(8, 0), Day(2), T(8, 30));
  // From here on the appointment belongs to a shown resource, and the view must pick it up without
  // being told. Its times are set first, so it arrives on the right day.
  N->AddSchedule("Ann");
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(2))), (std::vector<std::string>{"new", "a"}));

  // A new text reorders nothing but is what the next paint draws.
  N->SetDescription("renamed");
  HeadlessWindows().PaintNow(Month.get());
  EXPECT_TRUE(HasText(Texts(HeadlessWindows().LastPaint(Month.get())), "08:00 renamed"));

  // Freed: gone from the days and no longer selected.
  Month->SetSelAppt(Appt("b"));
  // Destroyed directly, not through the server. The view held it both as an entry and as its
  // selection, and must drop both pointers.
  delete Appt("b");
  EXPECT_EQ(Month->SelAppt(), nullptr);
  EXPECT_TRUE(Month->DayEntries(Day(0)).empty());

  // Deleted through the server: it leaves its schedules.
  Server->dbDeleteAppt(Appt("a"));
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(2))), std::vector<std::string>{"new"});
}

TEST_F(MonthTest, AServerFreedFirstLeavesAnEmptyViewThatStillPaints) {
  Serve("Ann", 0, 9, 0, 10, 0, "a");
  Show({"Ann"});
  Month->SetSelAppt(Appt("a"));
  // The view outlives its server here, the reverse of the order in TearDown. It must give up its
  // schedules, its entries and its selection, since all of them point into the server.
  Server.reset();
  EXPECT_EQ(Month->Server(), nullptr);
  EXPECT_EQ(Month->ScheduleCount(), 0);
  EXPECT_EQ(Month->SelAppt(), nullptr);
  EXPECT_TRUE(Month->DayEntries(Day(0)).empty());
  HeadlessWindows().PaintNow(Month.get());
  EXPECT_EQ(Month->LastPaint().EntriesDrawn, 0);
  // Day(40) is 12 February, outside January's grid, so the view has to build a new grid with no
  // server to ask.
  Month->SetDate(Day(40));  // another month asks no server
  EXPECT_EQ(Month->ScheduleCount(), 0);
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(MonthTest, KeysMoveTheSelectedDayAndEnterOpensIt) {
  Show({"Ann"});
  // Input.KeyDown names no control, so the keys need the view to have the focus.
  Month->SetFocus();
  // A step by month or year keeps the day number where it can and otherwise takes the last day of
  // the month: 31 January goes to 29 February, and 29 February 2000 one year on to 28 February
  // 2001.
  struct TCase {
    TKey Key;
    TShiftState Shift;
    TDate From, To;
  } const Cases[] = {
      {VK_RIGHT, {}, EncodeDate(2000, 1, 5), EncodeDate(2000, 1, 6)},
      {VK_LEFT, {}, EncodeDate(2000, 1, 1), EncodeDate(1999, 12, 31)},
      {VK_DOWN, {}, EncodeDate(2000, 1, 28), EncodeDate(2000, 2, 4)},
      {VK_UP, {}, EncodeDate(2000, 1, 5), EncodeDate(1999, 12, 29)},
      {VK_NEXT, {}, EncodeDate(2000, 1, 31), EncodeDate(2000, 2, 29)},  // leap year
      {VK_NEXT, {}, EncodeDate(2000, 12, 15), EncodeDate(2001, 1, 15)},
      {VK_PRIOR, {}, EncodeDate(2000, 3, 31), EncodeDate(2000, 2, 29)},
      {VK_NEXT, TShiftState{ssCtrl}, EncodeDate(2000, 2, 29), EncodeDate(2001, 2, 28)},
      {VK_HOME, {}, EncodeDate(2000, 1, 6), EncodeDate(2000, 1, 3)},  // the week's Monday
      {VK_END, {}, EncodeDate(2000, 1, 6), EncodeDate(2000, 1, 9)},
      {VK_HOME, TShiftState{ssCtrl}, EncodeDate(2000, 1, 20), EncodeDate(2000, 1, 1)},
      {VK_END, TShiftState{ssCtrl}, EncodeDate(2000, 2, 3), EncodeDate(2000, 2, 29)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd", C.From) + " key " + std::to_string(C.Key));
    Month->SetDate(C.From);
    // The result is the key that is left over: 0 means the view used it, while the 'A' at the end
    // comes back unchanged.
    EXPECT_EQ(Input.KeyDown(C.Key, C.Shift), 0);
    EXPECT_EQ(Month->Date(), C.To);
    // The grid shows the new day's month, and holds its schedules.
    EXPECT_NE(Month->Layout().CellOf(C.To), -1);
    // Several cases end in a month other than the one they start in, so the schedules must follow
    // the date, not just the picture.
    EXPECT_NE(Month->FindSchedule("Ann", C.To), nullptr);
  }
  // With Sunday first, Home goes back to Sunday.
  Month->SetFirstDayOfWeek(7);
  Month->SetDate(EncodeDate(2000, 1, 6));
  Input.KeyDown(VK_HOME);
  EXPECT_EQ(Month->Date(), EncodeDate(2000, 1, 2));

  std::vector<TDate> Opened;
  Month->OnOpenDay = [&](TObject*, TDate D) { Opened.push_back(D); };
  int Changes = 0;
  Month->OnDateChanged = [&](TObject*) { ++Changes; };
  Input.PressKey(VK_RETURN);
  EXPECT_EQ(Opened, std::vector<TDate>{EncodeDate(2000, 1, 2)});
  // Enter opens the selected day without selecting it anew, so it raises no date change. The arrow
  // key after it raises exactly one.
  EXPECT_EQ(Changes, 0);
  Input.KeyDown(VK_RIGHT);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Input.KeyDown('A'), 'A');  // not the view's
}

// ---- mouse --------------------------------------------------------------------------------

TEST_F(MonthTest, ClicksSelectDaysAndEntriesDoubleClicksAndTheMoreLinkOpenTheDay) {
  for (int I = 0; I < 6; ++I) Serve("Ann", 1, 8 + I, 0, 8 + I, 30, "e" + std::to_string(I));
  Show({"Ann"});
  std::vector<TDate> Opened, More;
  Month->OnOpenDay = [&](TObject*, TDate D) { Opened.push_back(D); };

  const TRect Cell3 = Month->Layout().CellRect(CellOf(3));
  // Five pixels in from the corner is the title of the cell, which selects the day but no
  // appointment.
  Input.Click(Month.get(), Cell3.Left + 5, Cell3.Top + 5);
  EXPECT_EQ(Month->Date(), Day(3));
  EXPECT_TRUE(Month->Focused());
  EXPECT_TRUE(Opened.empty());

  const TPoint Second = Centre(EntryRect(1, 1));
  Input.Click(Month.get(), Second.X, Second.Y);
  // A click on an entry selects its day as well as the appointment.
  EXPECT_EQ(Month->Date(), Day(1));
  ASSERT_NE(Month->SelAppt(), nullptr);
  EXPECT_EQ(Month->SelAppt()->ID(), "e1");
  // A click on free space lets the appointment go.
  Input.Click(Month.get(), Cell3.Left + 5, Cell3.Top + 5);
  EXPECT_EQ(Month->SelAppt(), nullptr);

  Input.DblClick(Month.get(), Cell3.Left + 5, Cell3.Bottom - 5);
  EXPECT_EQ(Opened, std::vector<TDate>{Day(3)});

  // Six entries in room for four: three and "+3 more", which opens the day unless the
  // program takes the click itself.
  const TRect MoreLink = Month->Layout().MoreRect(CellOf(1), 6);
  ASSERT_FALSE(IsRectEmpty(MoreLink));
  Input.Click(Month.get(), Centre(MoreLink).X, Centre(MoreLink).Y);
  EXPECT_EQ(Opened, (std::vector<TDate>{Day(3), Day(1)}));
  Month->OnMoreClick = [&](TObject*, TDate D) { More.push_back(D); };
  Input.Click(Month.get(), Centre(MoreLink).X, Centre(MoreLink).Y);
  EXPECT_EQ(More, std::vector<TDate>{Day(1)});
  // A handler for OnMoreClick replaces the opening of the day, so the list of opened days has not
  // grown.
  EXPECT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Month->HitTest(Centre(MoreLink).X, Centre(MoreLink).Y).Kind, mhMore);
}

// ---- drag ---------------------------------------------------------------------------------

TEST_F(MonthTest, DraggingAnEntryMovesItToTheDayAtTheSameTimesAndCtrlCopiesIt) {
  Serve("Ann", 0, T(9, 15), 0, T(10, 45), "visit");
  Serve("Bob", 0, T(9, 15), 0, T(10, 45), "visit");
  Serve("Ann", 0, T(22, 0), 1, T(1, 0), "night");
  Show({"Ann", "Bob"});
  // The colour, the alarm and the all-day mark matter later, when the copy must have taken them
  // over. The mark also keeps "visit" on the first line of its day, where the drags pick it up.
  Appt("visit")->SetColor(clTeal);
  Appt("visit")->SetAlarmEnabled(true);
  Appt("visit")->SetAllDay(true);
  // Whatever was posted while the appointment was being set up must not count as part of the drag.
  Posted.clear();

  // To Thursday, three days on: same times of day, same resources, posted once.
  TPoint From = Centre(EntryRect(0, 0));
  TPoint To = Centre(Month->Layout().CellRect(CellOf(3)));
  ASSERT_EQ(Month->HitTest(From.X, From.Y).Kind, mhEntry);
  Input.DragMouse(Month.get(), From.X, From.Y, To.X, To.Y);
  TKIRVAAppt* A = Appt("visit");
  EXPECT_EQ(A->StartDate(), Day(3));
  EXPECT_EQ(A->EndDate(), Day(3));
  EXPECT_EQ(A->StartTime(), T(9, 15));
  EXPECT_EQ(A->EndTime(), T(10, 45));
  EXPECT_EQ(A->ScheduleCount(), 2);
  ASSERT_FALSE(Posted.empty());
  for (const std::string& ID : Posted) EXPECT_EQ(ID, "visit");
  // The last post must carry the new day, or a store would keep the old one although the view
  // shows the move.
  EXPECT_EQ(PostedStart.back(), Day(3) + T(9, 15));
  EXPECT_FALSE(A->Modified());
  EXPECT_EQ(Month->Date(), Day(3));
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(3))), std::vector<std::string>{"visit"});
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(0))), std::vector<std::string>{"night"});

  // An overnight one keeps its span across midnight.
  From = Centre(EntryRect(0, 0));
  To = Centre(Month->Layout().CellRect(CellOf(-2)));
  Input.DragMouse(Month.get(), From.X, From.Y, To.X, To.Y);
  EXPECT_EQ(Appt("night")->StartDateTime(), Day(-2) + T(22, 0));
  EXPECT_EQ(Appt("night")->EndDateTime(), Day(-1) + T(1, 0));

  // With Ctrl: a new appointment of the same resources on the new day, the first as it was.
  Posted.clear();
  PostedStart.clear();
  const int Count = Server->ApptCount();
  std::vector<std::string> Copies;
  Month->OnApptCopied = [&](TObject*, TKIRVAAppt* Source, TKIRVAAppt* Copy) {
    Copies.push_back(Source->ID() + ">" + Copy->ID());
  };
  From = Centre(EntryRect(3, 0));
  To = Centre(Month->Layout().CellRect(CellOf(10)));
  Input.DragMouse(Month.get(), From.X, From.Y, To.X, To.Y, 4, TShiftState{ssCtrl});
  EXPECT_EQ(Server->ApptCount(), Count + 1);
  // A still points to the appointment moved before. A copy must leave its day alone.
  EXPECT_EQ(A->StartDate(), Day(3));
  const auto Copied = Month->DayEntries(Day(10));
  ASSERT_EQ(Copied.size(), 1u);
  TKIRVAAppt* C = Copied[0].Appt;
  EXPECT_NE(C, A);
  EXPECT_EQ(C->StartDateTime(), Day(10) + T(9, 15));
  EXPECT_EQ(C->EndDateTime(), Day(10) + T(10, 45));
  EXPECT_EQ(C->Description(), "visit");
  EXPECT_EQ(C->Color(), clTeal);
  EXPECT_TRUE(C->AlarmEnabled());
  EXPECT_TRUE(C->AllDay());
  ASSERT_EQ(C->ScheduleCount(), 2);
  EXPECT_EQ(C->GetSchedule(0), "Ann");
  EXPECT_EQ(C->GetSchedule(1), "Bob");
  // After a copy the new appointment is selected, not the one that was dragged.
  EXPECT_EQ(Month->SelAppt(), C);
  EXPECT_EQ(Copies, std::vector<std::string>{"visit>" + C->ID()});
  // Posted by the resources it was given, every time already on its new day.
  EXPECT_FALSE(Posted.empty());
  for (const std::string& ID : Posted) EXPECT_EQ(ID, C->ID());
  for (TDateTime S : PostedStart) EXPECT_EQ(S, Day(10) + T(9, 15));
  EXPECT_FALSE(C->Modified());
}

TEST_F(MonthTest, ARefusedDropOrAFailingPostLeavesTheAppointmentWhereItWas) {
  Serve("Ann", 0, 9, 0, 10, 0, "a");
  Show({"Ann"});
  std::vector<std::string> Asked;
  // The handler receives the proposed new times, before anything has been moved or copied, and
  // refuses by clearing Confirm.
  Month->OnDropAppt = [&](TObject*, TKIRVAAppt* A, TDateTime S, TDateTime E, bool Copy,
                          bool& Confirm) {
    Asked.push_back(A->ID() + " " + FormatDateTime("dd hh:nn", S) + "-" +
                    FormatDateTime("dd hh:nn", E) + (Copy ? " copy" : " move"));
    Confirm = false;
  };
  TKIRVAAppt* A = Appt("a");
  EXPECT_FALSE(Month->MoveApptToDay(A, Day(4), false));
  EXPECT_FALSE(Month->MoveApptToDay(A, Day(5), true));
  // Day(4) is 7 January and Day(5) the 8th; the times of day are those of the original. Both
  // refused calls return false and leave neither a moved nor an added appointment.
  EXPECT_EQ(Asked, (std::vector<std::string>{"a 07 09:00-07 10:00 move", "a 08 09:00-08 10:00 copy"}));
  EXPECT_EQ(A->StartDate(), Day(0));
  EXPECT_EQ(Server->ApptCount(), 1);

  Month->OnDropAppt = nullptr;
  EXPECT_FALSE(Month->MoveApptToDay(A, Day(0), false));  // already there
  // This takes the place of the fixture's handler and makes every post fail from here on. The
  // error must reach the caller, and by then the appointment must be back on its old day.
  Server->OnPostAppt = [](TObject*, TKIRVAAppt*) { throw Exception("disk full"); };
  EXPECT_THROW(Month->MoveApptToDay(A, Day(4), false), Exception);
  EXPECT_EQ(A->StartDateTime(), Day(0) + T(9, 0));
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(0))), std::vector<std::string>{"a"});
  EXPECT_TRUE(Month->DayEntries(Day(4)).empty());
  // A copy the store refused is in no schedule: nothing shows it, the next flush frees it.
  EXPECT_THROW(Month->MoveApptToDay(A, Day(4), true), Exception);
  EXPECT_TRUE(Month->DayEntries(Day(4)).empty());
  // Whether the failed copy is still in the server's list is left open. What counts is that no
  // appointment other than A is connected to a schedule.
  for (int I = 0; I < Server->ApptCount(); ++I)
    if (Server->GetAppt(I) != A) {
      EXPECT_EQ(Server->GetAppt(I)->ConnectionCount(), 0);
    }
}

TEST_F(MonthTest, AnEntryDraggedIntoADayViewLandsInItsColumn) {
  Serve("Ann", 0, 9, 0, 10, 0, "a");
  // Wide enough for both views side by side: the month view takes 700 pixels, and the day view
  // starts at 720.
  Form->SetBounds(0, 0, 1400, 700);
  Days->SetVisible(true);
  Month->SetBounds(0, 0, 700, 500);
  Days->SetLeft(720);
  Comparative({"Ann"}, Day(2));
  Connect();
  Show({"Ann"});
  const TPoint From = Centre(EntryRect(0, 0));
  // Scrolls to the start of the day, so that the row of 02:00 is in view for the drop.
  Days->SetTopRow(0);
  const TRect Cell = Days->VirtualCellRect(0, Days->TimeToRow(T(2, 0)));
  // The button goes down in one view and up in the other, so the steps are sent singly, each with
  // coordinates of the control it goes to.
  Input.MouseDown(Month.get(), From.X, From.Y);
  Input.MouseMove(Month.get(), From.X, From.Y + 8);  // past the threshold
  Input.MouseMove(Days.get(), Cell.Left + 20, Cell.Top + 3);
  Input.MouseUp(Days.get(), Cell.Left + 20, Cell.Top + 3);
  TKIRVAAppt* A = Appt("a");
  // The day comes from the column the entry was dropped in. The new start time is not checked
  // here.
  EXPECT_EQ(A->StartDate(), Day(2));
  EXPECT_EQ(EntryIDs(Month->DayEntries(Day(2))), std::vector<std::string>{"a"});
}

// ---- painting -----------------------------------------------------------------------------

TEST_F(MonthTest, APaintDrawsTheWeekdaysTitlesEntriesAndMoreLinks) {
  // ShortDayNames starts with Sunday whatever the first day of the grid, so "Mon" as the first
  // text painted shows that the names are shifted to match the columns.
  FormatSettings().ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int I = 0; I < 6; ++I) Serve("Ann", 1, 8 + I, 0, 8 + I, 30, "e" + std::to_string(I));
  Serve("Ann", 2, T(0, 0), 2, T(0, 0), "off");
  Serve("Ann", 2, 9, 0, 10, 0, "late");
  Show({"Ann"});
  Appt("off")->SetColor(clGreen);
  const TMetafile* P = HeadlessWindows().PaintNow(Month.get());
  const auto Text = Texts(P);
  // The first column is Monday, and 1 January names its month.
  ASSERT_FALSE(Text.empty());
  EXPECT_EQ(Text[0], "Mon");
  EXPECT_TRUE(HasText(Text, "Jan 1"));
  EXPECT_TRUE(HasText(Text, "31"));
  EXPECT_TRUE(HasText(Text, "08:00 e0"));
  EXPECT_TRUE(HasText(Text, "10:00 e2"));
  // Of the six entries the fourth, at 11:00, is the first that the link hides.
  EXPECT_FALSE(HasText(Text, "11:00 e3"));
  EXPECT_TRUE(HasText(Text, "+3 more"));
  // The all-day entry before the timed one, as a bar in its colour.
  const auto Off = std::find(Text.begin(), Text.end(), "off");
  const auto Late = std::find(Text.begin(), Text.end(), "09:00 late");
  ASSERT_NE(Off, Text.end());
  ASSERT_NE(Late, Text.end());
  EXPECT_LT(Off - Text.begin(), Late - Text.begin());
  const TRect Bar = EntryRect(2, 0);
  bool BarFilled = false;
  // The fill must cover exactly the rectangle that the layout gives for the first line, so
  // painting and hit tests agree on where the entry is.
  for (const TMetaRecord& R : P->Records())
    if (R.Kind == mrFillRect && R.Rect == Bar && R.State.Brush.Color == clGreen) BarFilled = true;
  EXPECT_TRUE(BarFilled);
  EXPECT_EQ(Month->LastPaint().CellsDrawn, MonthGridDays);
  // Three of the six entries on Day(1) and both on Day(2); what the link stands for does not count
  // as drawn.
  EXPECT_EQ(Month->LastPaint().EntriesDrawn, 3 + 2);
  EXPECT_EQ(Month->LastPaint().MoreDrawn, 1);
}

// ---- printing -----------------------------------------------------------------------------

class MonthPrinterTest : public DaysPrinterTest {};

TEST_F(MonthPrinterTest, EveryMonthIsAPageOfItsGridAndTheSchedulesGoAfterwards) {
  Serve("Ann", 0, 9, 0, 10, 0, "january");
  Serve("Ann", 35, 9, 0, 10, 0, "february");  // 7 February
  Serve("Bob", 35, 11, 0, 12, 0, "bob");
  TKIRVAMonthPrinter P;
  P.Font()->SetSize(6);  // "09:00 february" fits a seventh of the sheet
  EXPECT_EQ(PrinterErrorOf([&] { P.Prepare(); }),
            "Could not prepare the month pages.  Server not assigned");
  P.SetServer(Server.get());
  P.SetResources({"Ann", "Bob"});
  P.SetStartDate(EncodeDate(2000, 1, 20));
  P.SetEndDate(EncodeDate(2000, 3, 2));
  P.SetTimeFormat("hh:nn");
  // Counts the calendar months touched, not full months: 20 January to 2 March takes in January,
  // February and March.
  EXPECT_EQ(P.MonthCount(), 3);
  P.Prepare();
  ASSERT_EQ(P.GetPageCount(), 3);
  // PageMonth counts pages from 1, GetPage from 0, so PageMonth(2) and GetPage(1) speak of the
  // same page.
  EXPECT_EQ(P.PageMonth(2), EncodeDate(2000, 2, 1));
  const auto Jan = Texts(P.GetPage(0));
  const auto Feb = Texts(P.GetPage(1));
  EXPECT_TRUE(HasText(Jan, "January 2000"));
  EXPECT_TRUE(HasText(Jan, "09:00 january"));
  // January's grid ends on 6 February.
  EXPECT_FALSE(HasText(Jan, "09:00 february"));
  EXPECT_TRUE(HasText(Feb, "February 2000"));
  EXPECT_TRUE(HasText(Feb, "09:00 february"));
  EXPECT_TRUE(HasText(Feb, "11:00 bob"));
  EXPECT_FALSE(HasText(Feb, "09:00 january"));
  // No appointment is drawn twice: February's grid starts on 31 January and March's on 28
  // February, so each of the three falls on one page only.
  EXPECT_EQ(P.DrawnEntryCount(), 3);
  // The pages are finished pictures, so the printer need not hold the schedules any longer. The
  // server must agree that no component is connected.
  EXPECT_EQ(P.ScheduleCount(), 0);
  EXPECT_EQ(Server->FindSchedule("Ann", Day(0))->ConComponentCount(), 0);

  // An end before the start prints the start's month.
  P.FreeDoc();
  P.SetEndDate(EncodeDate(1999, 1, 1));
  EXPECT_EQ(P.MonthCount(), 1);
  ExpectDaysError([&] { P.SetFirstDayOfWeek(0); }, "First day of the week must be 1 to 7");
}

TEST_F(MonthPrinterTest, APrinterTakesTheViewsSettingsAndDrawsAtItsOwnResolution) {
  Serve("Ann", 0, 9, 0, 10, 0, "a");
  // This view has neither a parent nor a server; it serves only as a source of settings. The
  // printer therefore gets its server separately.
  auto M = std::make_unique<TKIRVAMonth>();
  M->SetFirstDayOfWeek(7);
  M->SetResources({"Ann"});
  M->SetScheduleColor("Ann", clMaroon);
  M->SetTimeFormat("hh:nn");
  TKIRVAMonthPrinter P;
  P.SetServer(Server.get());
  P.SetProperties(M.get());
  EXPECT_EQ(P.FirstDayOfWeek(), 7);
  EXPECT_EQ(P.Resources(), std::vector<std::string>{"Ann"});
  EXPECT_EQ(P.ScheduleColor("ann"), clMaroon);
  P.SetStartDate(kMonday);
  P.SetEndDate(kMonday);
  P.Prepare();
  ASSERT_EQ(P.GetPageCount(), 1);
  const TMetafile* Page = P.GetPage(0);
  // Points into the records of the page, which the printer owns, so it is valid only while the
  // prepared pages exist.
  const TMetaRecord* Sunday = nullptr;
  bool MaroonMark = false;
  for (const TMetaRecord& R : Page->Records()) {
    if (R.Kind == mrText && R.Text == "Sun" && !Sunday) Sunday = &R;
    // The timed entry has no colour of its own, so a maroon fill on the page can only come from
    // the resource colour taken over from the view.
    if (R.Kind == mrFillRect && R.State.Brush.Color == clMaroon) MaroonMark = true;
  }
  ASSERT_NE(Sunday, nullptr);
  EXPECT_TRUE(MaroonMark);
  // The first weekday stands in the first of seven columns across a 3000-pixel body.
  EXPECT_LT(Sunday->Points[0].X, 3000 / 7);
  // The font is the page's: 8 points at 600 dpi, not the screen's 11 pixels.
  EXPECT_EQ(Sunday->State.Font.Height, -67);
}

}  // namespace
}  // namespace kirva::test
