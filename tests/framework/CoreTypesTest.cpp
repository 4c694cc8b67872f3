/*
 * Checks the basic value types: enumeration sets, rectangles and the wide multiply-and-divide
 * helpers. Sets are compared by members and by raw bits. The rectangle functions write their
 * result through the first argument, so one variable is reused and each step checks both the
 * returned flag and what was left in it. The last test runs two implementations of the same
 * division over one table, so they must agree with the expected value and with each other.
 */
#include <gtest/gtest.h>

#include "Framework/Types.h"

using namespace kirva;

namespace {

// The value 40 needs a set wider than 32 bits; a 32-bit mask would have no room for it.
enum TFruit { frApple, frPear, frPlum, frFig = 40 };

TEST(TypesTest, SetsHoldEnumerationMembers) {
  TSet<TFruit> S{frApple, frFig};
  EXPECT_TRUE(S.Contains(frApple));
  EXPECT_TRUE(S.Contains(frFig));
  EXPECT_FALSE(S.Contains(frPear));
  S.Include(frPear).Exclude(frApple);
  EXPECT_EQ(S, (TSet<TFruit>{frPear, frFig}));
  // S holds pear and fig from here on. The operators return new sets, so each line starts from the
  // same S.
  EXPECT_EQ(S + TSet<TFruit>{frPlum}, (TSet<TFruit>{frPear, frPlum, frFig}));
  EXPECT_EQ(S - TSet<TFruit>{frFig}, TSet<TFruit>{frPear});
  EXPECT_EQ(S * (TSet<TFruit>{frFig, frApple}), TSet<TFruit>{frFig});
  EXPECT_TRUE(TSet<TFruit>{}.Empty());
  EXPECT_EQ((TShiftState{ssShift, ssDouble}).Bits(), 0x41u) << "shift state bits 0 to 6";
  EXPECT_EQ(TShiftState::FromBits(0x41), (TShiftState{ssShift, ssDouble}));
}

TEST(TypesTest, RectangleArithmeticFollowsThePlatformRules) {
  const TRect A = Rect(0, 0, 100, 50);
  EXPECT_EQ(A.Width(), 100);
  EXPECT_EQ(A.Height(), 50);
  // Bounds takes a width and a height, not corners: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_EQ(Bounds(10, 20, 30, 40), Rect(10, 20, 40, 60));
  EXPECT_TRUE(PtInRect(A, Point(0, 0)));
  EXPECT_FALSE(PtInRect(A, Point(100, 10))) << "Right lies outside";
  EXPECT_FALSE(PtInRect(A, Point(10, 50))) << "Bottom lies outside";
  EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 5, 10)));
  EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 4, 10)));

  TRect R;
  EXPECT_TRUE(IntersectRect(R, A, Rect(50, 25, 200, 200)));
  EXPECT_EQ(R, Rect(50, 25, 100, 50));
  // Filled with other values first, so the zeros expected below must come from the failing call.
  R = Rect(1, 2, 3, 4);
  EXPECT_FALSE(IntersectRect(R, A, Rect(100, 0, 200, 50))) << "touching is not overlapping";
  EXPECT_EQ(R, TRect{});

  EXPECT_TRUE(UnionRect(R, A, Rect(150, 60, 160, 70)));
  EXPECT_EQ(R, Rect(0, 0, 160, 70));
  // Counting the empty operand would stretch the result to (0, 0, 6, 6).
  EXPECT_TRUE(UnionRect(R, Rect(0, 0, 0, 0), Rect(5, 5, 6, 6)));
  EXPECT_EQ(R, Rect(5, 5, 6, 6)) << "an empty operand is ignored";
  EXPECT_FALSE(UnionRect(R, TRect{}, TRect{}));

  struct Case {
    TRect B;
    TRect Expected;
  } Cases[] = {
      {Rect(-5, -5, 105, 20), Rect(0, 20, 100, 50)},  // covers the top band
      {Rect(-5, 30, 105, 60), Rect(0, 0, 100, 30)},   // the bottom band
      {Rect(-5, -5, 40, 55), Rect(40, 0, 100, 50)},   // the left band
      {Rect(60, -5, 105, 55), Rect(0, 0, 60, 50)},    // the right band
      {Rect(10, 10, 20, 20), A},                      // a hole: no rectangle, A stays
      {Rect(-5, 10, 105, 20), A},                     // a band through the middle
      {Rect(200, 200, 300, 300), A},                  // no overlap
  };
  for (const Case& C : Cases) {
    // The result is true even when nothing is cut off, because a non-empty rectangle remains.
    EXPECT_TRUE(SubtractRect(R, A, C.B));
    EXPECT_EQ(R, C.Expected) << C.B.Left << "," << C.B.Top << "," << C.B.Right << ","
                             << C.B.Bottom;
  }
  EXPECT_FALSE(SubtractRect(R, A, Rect(-1, -1, 101, 51)));
  EXPECT_EQ(R, TRect{});

  R = A;
  // A negative amount shrinks: top 0 + 3 = 3, bottom 50 - 3 = 47.
  InflateRect(R, 2, -3);
  EXPECT_EQ(R, Rect(-2, 3, 102, 47));
  OffsetRect(R, 2, -3);
  EXPECT_EQ(R, Rect(0, 0, 104, 44));
  EXPECT_EQ(R.TopLeft(), Point(0, 0));
  EXPECT_EQ(R.BottomRight(), Point(104, 44));
}

}  // namespace

namespace kirva {
namespace {

// Both functions compute (A * B + C) / D, rounded down here: (7 * 6 + 5) / 4 = 47 / 4 gives 11.
// Several products, such as 2^40 * 2^40, do not fit in 64 bits although the quotient does.
TEST(TypesTest, WideProductsDivideExactlyWithAndWithoutHundredAndTwentyEightBits) {
  // The halves are what 32-bit targets use; both must agree with the exact quotient.
  struct TCase {
    std::int64_t A, B, C, D, Want;
  };
  const std::int64_t Big = 4294967295LL;  // a span of 2^32 - 1 pixels
  const TCase Cases[] = {
      {0, 0, 0, 1, 0},
      {7, 6, 5, 4, 11},
      {2 * Big, Big, Big - 1, 2 * Big, Big},                    // a full-span stepper skip
      {2 * Big, 3, Big, 2 * Big, 3},
      {INT64_MAX / 3, 3, 0, 3, INT64_MAX / 3},                  // the product near 2^63
      {1LL << 40, 1LL << 40, (1LL << 62), 1LL << 30, (1LL << 50) + (1LL << 32)},
      {Big, Big, 0, Big, Big},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(WideMulDivHalves(C.A, C.B, C.C, C.D), C.Want) << C.A << " " << C.B;
    EXPECT_EQ(WideMulDiv(C.A, C.B, C.C, C.D), C.Want) << C.A << " " << C.B;
  }
}

}  // namespace
}  // namespace kirva
