// The templates that generate a day view's columns: linear dates and day counts, the date
// events, comparative names, and what loading keeps.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

class TemplateTest : public DaysTest {
protected:
  TKIRVADaysTemplate* Tmpl() const { return Days->Template(); }
  std::string ColDates() const {
    std::string R;
    for (int I = 0; I < Days->Cols()->Count(); ++I)
      R += FormatDateTime("yyyy-mm-dd", Col(I)->SchedDate()) + " ";
    return R;
  }
  std::string ColNames() const {
    std::string R;
    for (int I = 0; I < Days->Cols()->Count(); ++I) R += Col(I)->SchedName() + " ";
    return R;
  }
};

TEST_F(TemplateTest, ANewTemplateStartsTodayWithOneDay) {
  EXPECT_EQ(Tmpl()->ActiveTemplate(), agtNone);
  EXPECT_EQ(Tmpl()->LinearStartDate(), Day(0));
  EXPECT_EQ(Tmpl()->LinearEndDate(), Day(0));
  EXPECT_EQ(Tmpl()->CompDate(), Day(0));
  EXPECT_EQ(Tmpl()->LinearDayCount(), 1);
  EXPECT_TRUE(Tmpl()->ShortTitles());
  EXPECT_EQ(Days->Cols()->Count(), 0);
}

TEST_F(TemplateTest, LinearDatesAndDayCount) {
  const TDate March1 = EncodeDate(2000, 3, 1);
  Linear("Room", March1, 3);
  EXPECT_EQ(ColDates(), "2000-03-01 2000-03-02 2000-03-03 ");
  EXPECT_EQ(ColNames(), "Room Room Room ");
  EXPECT_EQ(Tmpl()->LinearEndDate(), EncodeDate(2000, 3, 3));
  // An end before the start becomes the start: one day, two columns gone.
  Tmpl()->SetLinearEndDate(EncodeDate(2000, 2, 28));
  EXPECT_EQ(Tmpl()->LinearEndDate(), March1);
  EXPECT_EQ(Tmpl()->LinearDayCount(), 1);
  EXPECT_EQ(ColDates(), "2000-03-01 ");
  Tmpl()->SetLinearDayCount(0);
  EXPECT_EQ(Tmpl()->LinearDayCount(), 1);
  // Growing adds days after the last one; the existing columns stay.
  Tmpl()->SetLinearDayCount(2);
  EXPECT_EQ(ColDates(), "2000-03-01 2000-03-02 ");
  EXPECT_EQ(Tmpl()->LinearEndDate(), EncodeDate(2000, 3, 2));
  Tmpl()->SetLinearName("Hall");
  EXPECT_EQ(ColNames(), "Hall Hall ");
  EXPECT_EQ(Tmpl()->ActiveTemplate(), agtLinear);
}

TEST_F(TemplateTest, DayCountsComeFromWholeDates) {
  // A start at noon: an end date on the same day is one day, six days later seven.
  struct TCase {
    int EndOffset;
    int Count;
  };
  Linear("Room", Day(0) + 0.5, 3);
  for (const TCase& C : {TCase{0, 1}, TCase{6, 7}, TCase{1, 2}}) {
    Tmpl()->SetLinearEndDate(Day(C.EndOffset));
    EXPECT_EQ(Tmpl()->LinearDayCount(), C.Count) << C.EndOffset;
    EXPECT_EQ(Days->Cols()->Count(), C.Count) << C.EndOffset;
  }
}

TEST_F(TemplateTest, StartDateEventsAndTheirHandler) {
  Linear("Room", Day(0), 2);
  std::vector<std::string> Log;
  Days->OnDateChanging = [&](TObject* Sender, TDate& NewDate) {
    EXPECT_EQ(Sender, Days.get());
    Log.push_back("changing " + FormatDateTime("yyyy-mm-dd", NewDate));
    // The handler decides the date the columns get.
    NewDate = Day(7);
  };
  Days->OnDateChanged = [&](TObject*) { Log.push_back("changed"); };
  // Another time on the same day changes nothing and fires nothing.
  Tmpl()->SetLinearStartDate(Day(0) + 0.75);
  EXPECT_TRUE(Log.empty());
  Tmpl()->SetLinearStartDate(Day(1));
  EXPECT_EQ(Log, (std::vector<std::string>{"changing 2000-01-04", "changed"}));
  EXPECT_EQ(Tmpl()->LinearStartDate(), Day(7));
  EXPECT_EQ(Tmpl()->LinearEndDate(), Day(8));
  EXPECT_EQ(ColDates(), "2000-01-10 2000-01-11 ");
  EXPECT_EQ(Tmpl()->ActiveTemplate(), agtLinear);
}

TEST_F(TemplateTest, AnInactiveGeneratorStoresDatesAndStillReportsThem) {
  Comparative({"A", "B"}, Day(0));
  int Changing = 0, Changed = 0;
  Days->OnDateChanging = [&](TObject*, TDate&) { ++Changing; };
  Days->OnDateChanged = [&](TObject*) { ++Changed; };
  Tmpl()->SetLinearStartDate(Day(3));
  EXPECT_EQ(Tmpl()->LinearStartDate(), Day(3));
  EXPECT_EQ(Changing, 1);
  EXPECT_EQ(Changed, 1);
  EXPECT_EQ(ColDates(), "2000-01-03 2000-01-03 ");
  // Its own date moves every column.
  Tmpl()->SetCompDate(Day(2));
  EXPECT_EQ(ColDates(), "2000-01-05 2000-01-05 ");
  EXPECT_EQ(Changed, 2);
}

TEST_F(TemplateTest, ChangingAGeneratedColumnByHandEndsTheTemplate) {
  Linear("Room", Day(0), 3);
  Col(1)->SetSchedDate(Day(9));
  EXPECT_EQ(Tmpl()->ActiveTemplate(), agtNone);
  EXPECT_EQ(ColDates(), "2000-01-03 2000-01-12 2000-01-05 ");
  // With no template, navigation leaves the columns alone.
  Days->NextDate();
  EXPECT_EQ(ColDates(), "2000-01-03 2000-01-12 2000-01-05 ");
}

TEST_F(TemplateTest, ComparativeNamesKeepExistingColumnsAndAppendNewOnes) {
  Comparative({"A", "B", "C"}, Day(0));
  EXPECT_EQ(ColNames(), "A B C ");
  TStringList Lines;
  Lines.Add("C");
  Lines.Add("D");
  Tmpl()->SetCompNames(&Lines);
  EXPECT_EQ(ColNames(), "C D ");
  // A new name earlier in the list still goes to the end.
  Tmpl()->CompNames()->Insert(0, "E");
  EXPECT_EQ(ColNames(), "C D E ");
  EXPECT_EQ(Tmpl()->ActiveTemplate(), agtComparative);
}

TEST_F(TemplateTest, BatchedNameEditsRegenerateOnce) {
  Comparative({"A"}, Day(0));
  int Adds = 0;
  Connect();
  Server->OnCreateSchedule = [&](TObject*, TKIRVASched*) { ++Adds; };
  Tmpl()->BeginCompNamesUpdate();
  Tmpl()->CompNames()->Add("B");
  Tmpl()->CompNames()->Add("C");
  Tmpl()->CompNames()->Delete(0);
  EXPECT_EQ(ColNames(), "A ");
  Tmpl()->EndCompNamesUpdate();
  EXPECT_EQ(ColNames(), "B C ");
  // Only the final names were ever requested.
  EXPECT_EQ(Adds, 2);
}

TEST_F(TemplateTest, AssignCopiesEverythingAndRegenerates) {
  TKIRVADays Other;
  Other.Template()->SetLinearName("Room");
  Other.Template()->SetLinearStartDate(Day(4));
  Other.Template()->SetLinearDayCount(2);
  Other.Template()->CompNames()->Add("X");
  Other.Template()->SetActiveTemplate(agtLinear);
  Other.Template()->SetShortTitles(false);
  Days->SetTemplate(Other.Template());
  EXPECT_EQ(Tmpl()->ActiveTemplate(), agtLinear);
  EXPECT_EQ(Tmpl()->LinearEndDate(), Day(5));
  EXPECT_EQ(Tmpl()->CompNames()->Count(), 1);
  EXPECT_FALSE(Tmpl()->ShortTitles());
  EXPECT_EQ(ColDates(), "2000-01-07 2000-01-08 ");
  TStringList NotATemplate;
  EXPECT_THROW(Tmpl()->Assign(&NotATemplate), EConvertError);
}

TEST_F(TemplateTest, LoadingKeepsTheStoredLinearTemplate) {
  // A stored week of past dates, read in the order the properties are stored (the day
  // count before the start date): the setters only store, Loaded works it out.
  Serve("Room", -7, 9, 0, 10, 0, "past");
  Days->BeginLoading();
  Days->SetServer(Server.get());
  Tmpl()->SetActiveTemplate(agtLinear);
  Tmpl()->SetLinearDayCount(7);
  Tmpl()->SetLinearEndDate(Day(-1));
  Tmpl()->SetLinearName("Room");
  Tmpl()->SetLinearStartDate(Day(-7));
  Days->EndLoading();
  EXPECT_EQ(Tmpl()->LinearStartDate(), Day(-7));
  EXPECT_EQ(Tmpl()->LinearDayCount(), 7);
  EXPECT_EQ(Tmpl()->LinearEndDate(), Day(-1));
  ASSERT_EQ(Days->Cols()->Count(), 7);
  EXPECT_EQ(Col(0)->SchedDate(), Day(-7));
  EXPECT_EQ(Col(6)->SchedDate(), Day(-1));
  // Loaded connected the columns.
  EXPECT_TRUE(Col(0)->Connected());
  EXPECT_EQ(Col(0)->LocateMapCol(Appt("past"), 18), 1);
  EXPECT_EQ(Days->LeftCol(), 0);
}

TEST_F(TemplateTest, LoadingAComparativeTemplate) {
  Days->BeginLoading();
  Tmpl()->SetActiveTemplate(agtComparative);
  Tmpl()->CompNames()->Add("A");
  Tmpl()->CompNames()->Add("B");
  Tmpl()->SetCompDate(Day(2));
  // While loading, nothing connects (there is no server yet either).
  Days->EndLoading();
  EXPECT_EQ(ColNames(), "A B ");
  EXPECT_EQ(ColDates(), "2000-01-05 2000-01-05 ");
  EXPECT_EQ(Days->Cols()->PrevCount(), 2);
}

}  // namespace
}  // namespace kirva::test
