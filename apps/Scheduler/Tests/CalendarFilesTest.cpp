// The window's import and export of iCalendar files, on the headless backend: an import
// the view shows at once with the resources it brings, a refusal that asks for a resource,
// and an export of the days shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/Scheduler/CalendarFiles.h"

namespace kirva {
namespace {

namespace fs = std::filesystem;

class CalendarFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / ("kirva-calfiles-" + std::to_string(getpid()) + "-" + Info->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::unique_ptr<TSchedulerApp> Open(const std::string& Date) {
    return std::make_unique<TSchedulerApp>(TSchedulerOptions::Parse(
        {"--db", (FDir / "store.db").string(), "--date", Date, "--tz", "Europe/Berlin"}));
  }
  std::string File(const std::string& Name, const std::string& Text) {
    const std::string Path = (FDir / Name).string();
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
  }
  static std::vector<std::string> Shown(TSchedulerApp& App, const std::string& Resource) {
    std::vector<std::string> Out;
    for (int I = 0; I < App.Days().Cols()->Count(); ++I) {
      TKIRVASched* S = App.Days().Cols()->Items(I)->Schedule();
      if (!S || !SameText(S->SchedName(), Resource)) continue;
      for (int K = 0; K < S->ApptCount(); ++K)
        Out.push_back(FormatDateTime("hh:nn", S->GetAppt(K)->StartTime()) + " " + S->GetAppt(K)->Description());
    }
    return Out;
  }
  fs::path FDir;
};

const char* const Weekly =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-KIRVA-RESOURCE:Garden\r\nBEGIN:VEVENT\r\nUID:w@test\r\n"
    "DTSTART;TZID=America/New_York:20240304T090000\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY\r\n"
    "SUMMARY:Call New York\r\nCATEGORIES:Garden\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:n@test\r\n"
    "DTSTART:20240311T080000Z\r\nDURATION:PT1H\r\nSUMMARY:No room\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST_F(CalendarFilesTest, AnImportShowsAtOnceAndAsksForAResourceWhenEventsNameNone) {
  auto App = Open("2024-03-11");
  const std::string Ics = File("weekly.ics", Weekly);
  TCalendarFileResult R = ImportCalendarFile(*App, Ics);
  EXPECT_FALSE(R.Ok);
  EXPECT_TRUE(R.NeedsResource);
  EXPECT_NE(R.Message.find("\"No room\" names no resource"), std::string::npos) << R.Message;
  int Heard = 0;  // what follows the store (the reminders) hears of the import
  App->Adapter().OnStoreChanged = [&] { ++Heard; };
  R = ImportCalendarFile(*App, Ics, App->Resources().front().Name);
  App->Adapter().OnStoreChanged = nullptr;
  ASSERT_TRUE(R.Ok) << R.Message;
  EXPECT_GE(Heard, 1);
  EXPECT_NE(R.Message.find("2 added"), std::string::npos) << R.Message;
  // The resource the file brings is there and shown, with the series at 09:00 New York,
  // 14:00 in Berlin that week (America changed its clocks on the 10th, Europe not yet).
  ASSERT_FALSE(App->Resources().empty());
  EXPECT_EQ(App->Resources().back().Name, "Garden");
  EXPECT_EQ(Shown(*App, "Garden"), std::vector<std::string>{"14:00 Call New York"});
  EXPECT_EQ(Shown(*App, App->Resources().front().Name).size() >= 1u, true);

  // A file that cannot be read changes nothing and says where.
  R = ImportCalendarFile(*App, File("broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n"));
  EXPECT_FALSE(R.Ok);
  EXPECT_FALSE(R.NeedsResource);
  EXPECT_NE(R.Message.find("line 2: BEGIN:VEVENT is never closed"), std::string::npos) << R.Message;
}

TEST_F(CalendarFilesTest, AnExportTakesTheStoreOrTheDaysShown) {
  auto App = Open("2024-03-11");
  ASSERT_TRUE(ImportCalendarFile(*App, File("weekly.ics", Weekly), App->Resources().front().Name).Ok);
  const std::string All = (FDir / "all.ics").string(), Day = (FDir / "day.ics").string();
  const TCalendarFileResult A = ExportCalendarFile(*App, All, false);
  ASSERT_TRUE(A.Ok) << A.Message;
  App->GotoDate(EncodeDate(2024, 3, 12));  // the series shows on Mondays only
  const TCalendarFileResult D = ExportCalendarFile(*App, Day, true);
  ASSERT_TRUE(D.Ok) << D.Message;
  auto Read = [](const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  };
  EXPECT_NE(Read(All).find("SUMMARY:Call New York"), std::string::npos);
  EXPECT_NE(Read(All).find("BEGIN:VTIMEZONE\r\nTZID:America/New_York"), std::string::npos);
  EXPECT_EQ(Read(Day).find("SUMMARY:Call New York"), std::string::npos);
}

}  // namespace
}  // namespace kirva
