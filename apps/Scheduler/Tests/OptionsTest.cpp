/*
 * Feeds argument lists to TSchedulerOptions::Parse and checks the fields it fills, or that it
 * throws EUsageError for a list it must refuse. The remaining tests call two free functions,
 * WeekStart and WriteReplacing. The tests share no state and can run in any order; the last one
 * works in a temporary directory named by the process id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "apps/Scheduler/SchedulerApp.h"

namespace kirva {
namespace {

TEST(SchedulerOptions, ParsesTheCommandLine) {
  // A value may follow its option as the next argument or be joined by "=": --date and --out use
  // one form each.
  const auto O = TSchedulerOptions::Parse({"--date", "2024-02-29", "--out=dir", "--db", "x.db",
                                           "--headless", "--read-only"});
  EXPECT_TRUE(O.HasDate);
  EXPECT_EQ(O.Date, EncodeDate(2024, 2, 29));
  EXPECT_EQ(O.OutDir, "dir");
  EXPECT_EQ(O.DatabasePath(), "x.db");
  EXPECT_TRUE(O.Headless);
  EXPECT_TRUE(O.ReadOnly);
  EXPECT_TRUE(TSchedulerOptions::Parse({"--help"}).Help);
  EXPECT_TRUE(TSchedulerOptions::Parse({"--version"}).Version);
  EXPECT_FALSE(TSchedulerOptions::Parse({"--help"}).Version);

  // 2023 has no 29 February, and "2024-2-9" lacks the padding zeros. A missing value and an empty
  // one are both refused, and so is a value given to a plain switch.
  const std::vector<std::vector<std::string>> Bad = {
      {"--date", "2023-02-29"}, {"--date", "2024-2-9"}, {"--date", "tomorrow"}, {"--date"},
      {"--db"}, {"--db="}, {"--out", ""}, {"--frobnicate"}, {"--headless=yes"}, {"--read-only=1"},
      {"--version=2"}};
  for (const auto& Args : Bad)
    EXPECT_THROW(TSchedulerOptions::Parse(Args), EUsageError) << Args[0];
}

TEST(SchedulerOptions, ParsesTheCalendarsOptions) {
  auto O = TSchedulerOptions::Parse({"--db", "x.db", "--agenda", "2024-03-29", "2024-04-01", "--tz", "UTC"});
  EXPECT_TRUE(O.Agenda);
  EXPECT_EQ(O.AgendaFrom, EncodeDate(2024, 3, 29));
  EXPECT_EQ(O.AgendaTo, EncodeDate(2024, 4, 1));
  EXPECT_EQ(O.TimeZone, "UTC");
  EXPECT_TRUE(O.CalendarCommand());
  O = TSchedulerOptions::Parse({"--export", "out.ics", "--from", "2024-01-01", "--to=2024-01-31",
                                "--resource", "Room A", "--tz=America/New_York"});
  EXPECT_EQ(O.ExportFile, "out.ics");
  EXPECT_TRUE(O.HasFrom && O.HasTo);
  EXPECT_EQ(O.To, EncodeDate(2024, 1, 31));
  EXPECT_EQ(O.Resource, "Room A");
  O = TSchedulerOptions::Parse({"--import", "in.ics"});
  EXPECT_EQ(O.ImportFile, "in.ics");
  // A zone alone is only a setting, so it does not count as a calendar command.
  EXPECT_FALSE(TSchedulerOptions::Parse({"--tz", "Asia/Tokyo"}).CalendarCommand());

  // Besides bad values, these are bad combinations: two commands at once, a range that ends before
  // it starts, or --from and --resource without a command to apply to.
  const std::vector<std::vector<std::string>> Bad = {
      {"--tz", "Mars/Olympus"}, {"--tz", "../etc/passwd"}, {"--tz"},
      {"--agenda"}, {"--agenda", "2024-01-01"}, {"--agenda", "2024-01-02", "2024-01-01"},
      {"--agenda", "2024-01-01", "someday"}, {"--agenda=2024-01-01", "2024-01-02"},
      {"--import", "a.ics", "--export", "b.ics"}, {"--import", "a.ics", "--agenda", "2024-01-01", "2024-01-01"},
      {"--from", "2024-01-01"}, {"--export", "b.ics", "--from", "2024-02-01", "--to", "2024-01-01"},
      {"--resource", "Room"}, {"--import", ""}, {"--import", "a.ics", "--resource", ""}};
  for (const auto& Args : Bad)
    EXPECT_THROW(TSchedulerOptions::Parse(Args), EUsageError) << Args[0] << " " << Args.size();
}

TEST(SchedulerFiles, WeeksStartOnMonday) {
  // 2026-03-09 is a Monday.
  for (int Offset = 0; Offset < 7; ++Offset)
    EXPECT_EQ(WeekStart(EncodeDate(2026, 3, 9) + Offset), EncodeDate(2026, 3, 9)) << Offset;
  // A Sunday belongs to the week before it: 8 March goes back six days to the 2nd.
  EXPECT_EQ(WeekStart(EncodeDate(2026, 3, 8)), EncodeDate(2026, 3, 2));
}

TEST(SchedulerFiles, AFileIsReplacedOnlyWhenWrittenWhole) {
  const auto Dir = std::filesystem::temp_directory_path() / ("kirva-files-" + std::to_string(getpid()));
  std::filesystem::remove_all(Dir);
  const std::string Name = (Dir / "out" / "a.txt").string();
  // Nothing has created "out" yet, so WriteReplacing has to make the directory itself.
  WriteReplacing(Name, [](const std::string& Temp) { std::ofstream(Temp) << "first"; });
  // A writer that fails halfway, or writes nothing, leaves the earlier file and no litter.
  EXPECT_THROW(WriteReplacing(Name,
                              [](const std::string& Temp) {
                                std::ofstream(Temp) << "half";
                                throw Exception("disk gone");
                              }),
               Exception);
  // The braces matter: with parentheses the statement would declare a variable called Temp and
  // create no empty file.
  EXPECT_THROW(WriteReplacing(Name, [](const std::string& Temp) { std::ofstream{Temp}; }), Exception);
  std::ifstream In(Name);
  std::string Text;
  In >> Text;
  EXPECT_EQ(Text, "first");
  // One entry means only a.txt is left; a leftover temporary beside it would make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir / "out"), {}), 1);
  std::filesystem::remove_all(Dir);
}

}  // namespace
}  // namespace kirva
