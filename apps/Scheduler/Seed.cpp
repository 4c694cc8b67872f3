/*
 * Builds demonstration data in memory from fixed tables: a list of resources and a list of
 * appointments placed relative to a given day. Nothing is stored here, the caller gets plain
 * records. Appointments and resources are tied together by name text alone, so a name used in the
 * sample table has to be spelled as in SampleResources.
 */
#include "apps/Scheduler/Seed.h"

#include "Framework/Graphics.h"
#include "KRVAServer/KRVAServer.h"

namespace kirva {

std::vector<TStoredResource> SampleResources() {
  return {{"Room A", true}, {"Dr. Berger", true}, {"Van 1", true}, {"Room B", true}};
}

std::vector<TStoredAppt> SampleAppts(TDate Today) {
  struct TSample {
    std::vector<std::string> Names;
    int DayOffset;
    int StartHour, StartMin, EndHour, EndMin;
    const char* Description;
    TColor Color;
    TColor BarColor;
    bool Alarm;
  };
  const TSample Samples[] = {
      {{"Room A"}, 0, 9, 0, 10, 30, "Weekly planning with the whole team", RGB(255, 243, 196),
       clDefault, true},
      {{"Room A"}, 0, 10, 0, 11, 0, "Supplier call (overlaps the planning)", RGB(214, 234, 255),
       clNavy, false},
      {{"Room A", "Dr. Berger"}, 0, 13, 0, 14, 0,
       "Quarterly review: budget, staffing, the new booking system and what the customers "
       "said about it in the last survey",
       RGB(220, 245, 220), clGreen, true},
      {{"Dr. Berger"}, 0, 8, 30, 9, 15, "Patient: M. Keller", clDefault, clDefault, false},
      {{"Dr. Berger"}, 0, 15, 30, 16, 30, "Patient: J. Novak (follow-up)", RGB(255, 228, 225),
       clMaroon, false},
      {{"Van 1"}, 0, 11, 0, 15, 0, "Deliveries north route", RGB(240, 230, 255), clPurple, false},
      {{"Room A"}, 1, 9, 30, 12, 0, "Workshop: scheduling basics", RGB(255, 243, 196), clDefault,
       false},
      {{"Dr. Berger"}, 1, 10, 0, 10, 30, "Patient: A. Schmidt", clDefault, clDefault, true},
      {{"Van 1"}, 1, 8, 0, 9, 0, "Vehicle inspection", RGB(235, 235, 235), clGray, false},
      {{"Room B"}, 2, 14, 0, 15, 30, "Interview: front desk assistant", clDefault, clDefault,
       false},
  };
  std::vector<TStoredAppt> Result;
  // Dropping the time of day makes the offsets count whole days: a Today of 45000.75 gives 45000,
  // and an offset of 1 lands on 45001.
  const auto Day = static_cast<std::int64_t>(Trunc(Today));
  for (const TSample& S : Samples) {
    TStoredAppt A;
    A.ID = TKIRVAServer::GenerateApptID();
    A.Schedules = S.Names;
    // Start and end share one day, so a sample row cannot run past midnight; its end time must be
    // later than its start time.
    A.StartDay = A.EndDay = Day + S.DayOffset;
    A.StartTime = EncodeTime(S.StartHour, S.StartMin, 0, 0);
    A.EndTime = EncodeTime(S.EndHour, S.EndMin, 0, 0);
    A.Description = S.Description;
    A.Color = S.Color;
    A.BarColor = S.BarColor;
    A.AlarmEnabled = S.Alarm;
    A.AlarmAdvance = S.Alarm ? 15 : 0;
    Result.push_back(std::move(A));
  }
  return Result;
}

}  // namespace kirva
