// The day view's frame: a new control, its property setters and their clamps, focus, the
// selected appointment, the server's notifications and loading.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

class DaysFrameTest : public DaysTest {};

TEST_F(DaysFrameTest, FixtureGivesTheDocumentedDataArea) {
  EXPECT_EQ(Days->ClientWidth(), kClientWidth);
  EXPECT_EQ(Days->ClientHeight(), kClientHeight);
  EXPECT_TRUE(Days->VisibleScrollBars().Contains(vsbVert));
  EXPECT_FALSE(Days->VisibleScrollBars().Contains(vsbHorz));
  EXPECT_EQ(Days->GetDataWidth(), 400);
  EXPECT_EQ(Days->GetDataHeight(), 300);
}

TEST_F(DaysFrameTest, ServedAppointmentsReachAConnectedColumn) {
  Serve("Room A", 0, 9, 0, 10, 0, "a1");
  Serve("room a", 1, 9, 0, 10, 0, "a2");
  Serve("Room B", 0, 9, 0, 10, 0, "b1");
  Connect();
  TKIRVADaysCol* C = AddCol("Room A", Day(0));
  ASSERT_TRUE(C->Connected());
  EXPECT_EQ(C->Schedule()->ApptCount(), 1);
  EXPECT_EQ(C->MapLocation(1, 18), Appt("a1"));
  EXPECT_EQ(NeedAppts, 1);
}

}  // namespace
}  // namespace kirva::test
