/*
 * Tests of the day agenda in three forms, plus the parsing of the program's command line. The
 * fixture puts appointments straight into a server without a database; a client retrieves a
 * schedule from it, and a painter turns that schedule into boxes that the tests compare with the
 * painter's own time scale. The view and the printed agenda are judged by what they draw: their
 * output goes to metafiles, whose text records are then searched. Most expectations are therefore
 * relations between positions, not fixed pixel values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Framework/Headless/HeadlessGraphics.h"
#include "Framework/Metafile.h"
#include "KRVAServer/KRVAServer.h"
#include "apps/Scheduler/AgendaPrint.h"
#include "apps/Scheduler/AgendaView.h"
#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {
namespace {

// A fixed day number keeps the layout and paging tests independent of the date on which they run.
constexpr int Day = 46000;

class TClient : public TKIRVAComponent {};

TTime At(int H, int M) { return EncodeTime(H, M, 0, 0); }

// Server is declared before Client, and FCanvas before FPainter, so destruction in reverse order
// ends each user before the object it works on.
class AgendaTest : public ::testing::Test {
protected:
  AgendaTest() { Client.SetServer(&Server); }

  // D2 may be later than D1, which is how the tests make appointments that run past midnight. The
  // server owns the result; the pointer is returned so that a test can go on to change it.
  TKIRVAAppt* Add(const std::string& ID, const std::string& Name, TDate D1, TTime T1, TDate D2,
                  TTime T2) {
    TKIRVAAppt* A = Server.dbNewAppt(ID);
    A->SetStartEnd(D1, T1, D2, T2);
    A->AddSchedule(Name);
    return A;
  }

  // Boxes by appointment ID, laid out on a metafile canvas of 800 x 600.
  std::map<std::string, TAgendaBox> Layout(const TAgendaStyle& Style, TAgendaPainter** Out = nullptr) {
    // Only schedule "A" on Day is laid out, so an appointment under another name or day gets no
    // box here.
    TAgendaColumn Column{"A", Client.RetrieveSchedule("A", Day)};
    FPainter = std::make_unique<TAgendaPainter>(FCanvas, Style);
    // Measure comes before Boxes because it fixes the grid and the hours shown, from which the
    // boxes take their positions.
    FPainter->Measure(Rect(0, 0, 800, 600), Day, {Column});
    std::map<std::string, TAgendaBox> Result;
    // Boxes are copied and keyed by ID, so the tests need not know the order in which the painter
    // returns them.
    for (const TAgendaBox& B : FPainter->Boxes(Column, 0)) Result[B.Appt->ID()] = B;
    if (Out) *Out = FPainter.get();
    return Result;
  }

  TKIRVAServer Server;
  TClient Client;
  TMetafile FPicture;
  TMetafileCanvas FCanvas{&FPicture, nullptr};
  std::unique_ptr<TAgendaPainter> FPainter;
};

// Plan and Call overlap from 10:00 to 10:30 and need two lanes. Next overlaps Call but starts
// exactly when Plan ends, so it reuses lane 0 and the group stays at two lanes instead of three.
// Lunch and After only touch at 13:00, so each keeps the full width.
TEST_F(AgendaTest, OverlappingAppointmentsShareTheColumnAndTouchingOnesDoNot) {
  Add("Plan", "A", Day, At(9, 0), Day, At(10, 30));
  Add("Call", "A", Day, At(10, 0), Day, At(11, 0));
  Add("Next", "A", Day, At(10, 30), Day, At(11, 0));  // starts as Plan ends: Plan's lane
  Add("Lunch", "A", Day, At(12, 0), Day, At(13, 0));  // alone
  Add("After", "A", Day, At(13, 0), Day, At(14, 0));  // touches Lunch only
  TAgendaPainter* P = nullptr;
  auto Boxes = Layout(TAgendaStyle{}, &P);
  // The size is checked first because operator[] on the map below would quietly add an empty box
  // for a missing ID.
  ASSERT_EQ(Boxes.size(), 5u);
  const struct {
    const char* ID;
    int Lane, Lanes;
  } Cases[] = {{"Plan", 0, 2}, {"Call", 1, 2}, {"Next", 0, 2}, {"Lunch", 0, 1}, {"After", 0, 1}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Boxes[C.ID].Lane, C.Lane) << C.ID;
    EXPECT_EQ(Boxes[C.ID].Lanes, C.Lanes) << C.ID;
  }
  // Side by side inside the column, at the rows of their times.
  EXPECT_LE(Boxes["Plan"].Rect.Right, Boxes["Call"].Rect.Left);
  EXPECT_GE(Boxes["Plan"].Rect.Left, P->ColumnLeft(0));
  EXPECT_LE(Boxes["Call"].Rect.Right, P->ColumnRight(0));
  // TimeToY takes a fraction of a day: 9.0 / 24 is 0.375, which is 09:00, and 10.5 / 24 is 10:30.
  EXPECT_EQ(Boxes["Plan"].Rect.Top, P->TimeToY(9.0 / 24));
  EXPECT_EQ(Boxes["Plan"].Rect.Bottom, P->TimeToY(10.5 / 24));
  EXPECT_EQ(Boxes["Lunch"].Rect.Width(), Boxes["After"].Rect.Width());
  // Strictly more than twice as wide, so two lanes together must take up less than a full-width
  // box.
  EXPECT_GT(Boxes["Lunch"].Rect.Width(), 2 * Boxes["Plan"].Rect.Width());
}

// The style asks for 8 to 18, but on Day the appointment Night covers 00:00 to 01:00 and Late runs
// on to midnight, so the grid must grow to 0 to 24. The parts on the neighbouring days are cut at
// the grid's edges.
TEST_F(AgendaTest, TheHoursWidenToShowTheWholeDayAndOtherDaysAreCut) {
  Add("Early", "A", Day, At(6, 30), Day, At(7, 0));
  Add("Night", "A", Day - 1, At(22, 0), Day, At(1, 0));     // from the day before
  Add("Late", "A", Day, At(19, 0), Day + 1, At(3, 0));      // into the next day
  Add("Yesterday", "A", Day - 1, At(9, 0), Day - 1, At(10, 0));
  TAgendaStyle Style;
  Style.FirstHour = 8;
  Style.LastHour = 18;
  TAgendaPainter* P = nullptr;
  auto Boxes = Layout(Style, &P);
  EXPECT_EQ(P->FirstHour(), 0);
  EXPECT_EQ(P->LastHour(), 24);
  EXPECT_EQ(Boxes.count("Yesterday"), 0u);
  EXPECT_EQ(Boxes["Night"].Rect.Top, P->Grid().Top);
  EXPECT_EQ(Boxes["Late"].Rect.Bottom, P->Grid().Bottom);
  EXPECT_EQ(Boxes["Early"].Rect.Top, P->TimeToY(6.5 / 24));
}

TEST_F(AgendaTest, TheViewFollowsItsDateAndRepaintsOnTheServersRefresh) {
  TKIRVAAppt* A = Add("One", "Room", Day, At(9, 0), Day, At(10, 0));
  TAgendaView View;
  View.SetServer(&Server);
  View.SetResources({"Room", "Van"});
  View.SetDate(Day);
  // One schedule per resource for the single day shown; the lookups below also find "Room" by its
  // lower-case name.
  EXPECT_EQ(View.ScheduleCount(), 2);
  ASSERT_NE(View.FindSchedule("room", Day), nullptr);
  EXPECT_TRUE(View.FindSchedule("room", Day)->HasAppt(A));

  // Only growth is required, as the number of refreshes a single change causes is not part of the
  // contract.
  const int Before = View.RefreshCount();
  A->SetDescription("Changed");
  EXPECT_GT(View.RefreshCount(), Before);

  View.SetDate(Day + 1);  // the old day's schedules are given back
  EXPECT_EQ(View.ScheduleCount(), 2);
  EXPECT_EQ(View.FindSchedule("Room", Day), nullptr);
  EXPECT_NE(View.FindSchedule("Room", Day + 1), nullptr);
  // Counted after the change of day, so that refreshes caused by SetDate itself do not disturb the
  // comparison.
  const int Now = View.RefreshCount();
  A->SetDescription("Again");  // shown nowhere by this view any more
  EXPECT_EQ(View.RefreshCount(), Now);
}

TEST_F(AgendaTest, TheViewDrawsTimesAndDescriptions) {
  Add("One", "Room", Day, At(9, 0), Day, At(10, 30))->SetDescription("Weekly planning");
  TAgendaView View;
  View.SetServer(&Server);
  View.SetTimeFormat("hh:nn");
  View.SetResources({"Room"});
  View.SetDate(Day);
  TMetafile Picture;
  Picture.SetSize(600, 400);
  {
    // The canvas lives in its own block so that drawing has ended before the picture's records are
    // read.
    TMetafileCanvas Canvas(&Picture, nullptr);
    View.PaintTo(Canvas, Rect(0, 0, 600, 400));
  }
  std::vector<std::string> Texts;
  for (const TMetaRecord& R : Picture.Records())
    if (R.Kind == mrText) Texts.push_back(R.Text);
  auto Has = [&](const std::string& S) {
    return std::find(Texts.begin(), Texts.end(), S) != Texts.end();
  };
  EXPECT_TRUE(Has("09:00 - 10:30"));
  EXPECT_TRUE(Has("Weekly planning"));
  EXPECT_TRUE(Has("Room"));
  // The only appointment runs from 09:00 to 10:30, so this text must come from the hour scale.
  EXPECT_TRUE(Has("08:00"));
}

std::vector<std::string> PageTexts(const TMetafile& Page) {
  std::vector<std::string> Texts;
  for (const TMetaRecord& R : Page.Records())
    if (R.Kind == mrText) Texts.push_back(R.Text);
  return Texts;
}

// Compares whole strings: a text that is drawn in several pieces or with additions does not match.
bool Contains(const std::vector<std::string>& Texts, const std::string& S) {
  return std::find(Texts.begin(), Texts.end(), S) != Texts.end();
}

TEST_F(AgendaTest, ThePrintedAgendaHasAPagePerResourceWithItsAppointments) {
  Add("One", "Room", Day, At(9, 0), Day, At(10, 0))->SetDescription("In the room");
  Add("Two", "Van", Day, At(11, 0), Day, At(12, 0))->SetDescription("On the road");
  TAgendaPrint Print(&Server);  // on the headless virtual printer
  TAgendaStyle Style;
  Style.TimeFormat = "hh:nn";
  // "Empty" has no appointments but must still get its page, with its name on it.
  Print.Prepare({"Room", "Van", "Empty"}, Day, Style);
  ASSERT_EQ(Print.PageCount(), 3);
  const auto Room = PageTexts(*Print.Printer().GetPage(0));
  const auto Van = PageTexts(*Print.Printer().GetPage(1));
  const auto Empty = PageTexts(*Print.Printer().GetPage(2));
  EXPECT_TRUE(Contains(Room, "Page 1 of 3"));
  EXPECT_TRUE(Contains(Van, "Page 2 of 3"));
  EXPECT_TRUE(Contains(Empty, "Page 3 of 3"));
  EXPECT_TRUE(Contains(Room, "In the room"));
  EXPECT_TRUE(Contains(Room, "09:00 - 10:00"));
  EXPECT_FALSE(Contains(Room, "On the road"));
  EXPECT_TRUE(Contains(Van, "On the road"));
  EXPECT_TRUE(Contains(Empty, "Empty"));
  // The expected date is built with the same formatting function, the weekday followed by the
  // short date, so the test holds under any date settings.
  const std::string Date = FormatDateTime("dddd", Day) + ", " + FormatDateTime("ddddd", Day);
  EXPECT_TRUE(Contains(Van, Date));
  EXPECT_TRUE(Contains(Van, "KIRVA Scheduler"));

  // Prepared again for another day, the document is made anew.
  Print.Prepare({"Room"}, Day + 1, Style);
  ASSERT_EQ(Print.PageCount(), 1);
  EXPECT_FALSE(Contains(PageTexts(*Print.Printer().GetPage(0)), "In the room"));
  // One schedule remains for the one resource, so the three from the first Prepare were let go.
  EXPECT_EQ(Print.Printer().ScheduleCount(), 1);
}

TEST(SchedulerOptions, ParsesTheCommandLine) {
  // Covers both spellings, a value as the next argument and a value after "=", and a leap day that
  // exists.
  const auto O = TSchedulerOptions::Parse({"--date", "2024-02-29", "--out=dir", "--db", "x.db",
                                           "--headless"});
  EXPECT_TRUE(O.HasDate);
  EXPECT_EQ(O.Date, EncodeDate(2024, 2, 29));
  EXPECT_EQ(O.OutDir, "dir");
  EXPECT_EQ(O.DatabasePath(), "x.db");
  EXPECT_TRUE(O.Headless);
  // Without --db the database path is derived from the output directory.
  EXPECT_EQ(TSchedulerOptions::Parse({"--out", "o"}).DatabasePath(), "o/kirva-scheduler.db");
  EXPECT_TRUE(TSchedulerOptions::Parse({"--help"}).Help);

  // In turn: a day that does not exist in 2023, a date without leading zeros, a word, missing or
  // empty values, an unknown option, and a value given to a switch that takes none.
  const std::vector<std::vector<std::string>> Bad = {
      {"--date", "2023-02-29"}, {"--date", "2024-2-9"}, {"--date", "tomorrow"}, {"--date"},
      {"--db"}, {"--db="}, {"--out", ""}, {"--frobnicate"}, {"--headless=yes"}};
  for (const auto& Args : Bad)
    EXPECT_THROW(TSchedulerOptions::Parse(Args), EUsageError) << Args[0];
}

}  // namespace
}  // namespace kirva
