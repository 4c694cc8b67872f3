// Page layout, units of measure and body geometry, against the headless virtual printer
// with capabilities each test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "KRVAServer/KRVAPrinter.h"
#include "KRVAServer/PageLayout.h"
#include "Framework/Controls.h"
#include "Framework/Headless/HeadlessPrinter.h"
#include "Framework/Printers.h"
#include "PrinterTestUtil.h"

namespace kirva {
namespace {

// A4 at 600 dpi with a band of 100 pixels left and top, 60 right and 80 bottom.
TDeviceCaps A4Caps(int DpiX = 600, int DpiY = 600) {
  TDeviceCaps C;
  C.LogPixelsX = DpiX;
  C.LogPixelsY = DpiY;
  // The sheet size stays fixed in pixels whatever resolution is passed, so A4Caps(600, 300)
  // changes how lengths convert but not the sheet, its band or its printable area.
  C.PhysicalWidth = 4961;
  C.PhysicalHeight = 7016;
  C.PhysicalOffsetX = 100;
  C.PhysicalOffsetY = 100;
  // The right and bottom bands have no field of their own. They are what remains of the sheet
  // after the offset and the printable size: 4961 - 100 - 4801 = 60 across and 7016 - 100 - 6836 =
  // 80 down.
  C.HorzRes = 4961 - 100 - 60;
  C.VertRes = 7016 - 100 - 80;
  return C;
}

class PageLayoutTest : public ::testing::Test {
protected:
  // Runs before the test body, so a printer built there already sees these capabilities. The
  // destructor of PrinterCaps puts the previous printer and the default capabilities back after
  // each test.
  void SetUp() override { PrinterCaps.Use(A4Caps()); }
  TTestPrinterCaps PrinterCaps;
};

// Runs Call and returns the text of the printer error it raises. Any other exception type passes
// through and fails the test, and a call that raises nothing yields a placeholder that matches no
// expected message.
template <typename F>
std::string MessageOf(F&& Call) {
  try {
    Call();
  } catch (const EKIRVAPrinterError& E) {
    return E.Message();
  }
  return "(no EKIRVAPrinterError)";
}

// ---- conversions -------------------------------------------------------------------------

struct TConversionCase {
  // The units follow from the cases below: pmInches counts hundredths of an inch (100 is 600
  // pixels at 600 dpi) and pmMM counts tenths of a millimetre (254 is one inch).
  int Value;
  TPrinterMeasure From;
  TPrinterMeasure To;
  // Picks the resolution across (true) or down (false). It matters only when one side of the
  // conversion is in pixels.
  bool Horizontal;
  int Expected;
  const char* Why;
};

// The ties come in pairs because one alone proves little: 12.5 to 12 also fits rounding halves
// down, and 37.5 to 38 also fits rounding halves up. Together, and with their negatives, they
// leave ties to even.
TEST_F(PageLayoutTest, ConvertMeasureRoundsToNearestWithTiesToEven) {
  // 600 dpi across, 300 dpi down, so every case also shows which axis was used.
  PrinterCaps.Use(A4Caps(600, 300));
  TKIRVAPrinter P;
  const TConversionCase Cases[] = {
      {100, pmInches, pmPixels, true, 600, "one inch across"},
      {100, pmInches, pmPixels, false, 300, "one inch down"},
      {150, pmPixels, pmInches, true, 25, "quarter inch across"},
      {150, pmPixels, pmInches, false, 50, "half inch down"},
      {254, pmMM, pmInches, true, 100, "an inch of millimetres"},
      {254, pmMM, pmInches, false, 100, "the axis does not matter"},
      {1, pmInches, pmMM, true, 3, "2.54 rounds up"},
      {254, pmMM, pmPixels, true, 600, "an inch of millimetres in pixels"},
      {254, pmMM, pmPixels, false, 300, "down"},
      {600, pmPixels, pmMM, true, 254, "pixels to millimetres"},
      {1, pmPixels, pmMM, true, 0, "0.42 rounds down"},
      {75, pmPixels, pmInches, true, 12, "12.5 ties to even: down"},
      {225, pmPixels, pmInches, true, 38, "37.5 ties to even: up"},
      {-75, pmPixels, pmInches, true, -12, "-12.5 ties to even"},
      {-225, pmPixels, pmInches, true, -38, "-37.5 ties to even"},
      {25, pmInches, pmMM, true, 64, "63.5 ties to even: up"},
      {75, pmInches, pmMM, true, 190, "190.5 ties to even: down"},
      {127, pmMM, pmInches, true, 50, "exactly half an inch"},
      {3, pmMM, pmInches, true, 1, "1.18 rounds down"},
      {1, pmInches, pmPixels, false, 3, "three pixels down"},
      {-7, pmMM, pmMM, true, -7, "same unit: unchanged"},
      {-7, pmPixels, pmPixels, false, -7, "same unit: unchanged"},
      {123456, pmInches, pmInches, true, 123456, "same unit: unchanged"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(P.ConvertMeasure(C.Value, C.From, C.To, C.Horizontal), C.Expected) << C.Why;
}

TEST_F(PageLayoutTest, TiesToEvenInPixelsFollowTheResolution) {
  // 602 dpi: a quarter inch is 150.5 pixels, three quarters 451.5.
  PrinterCaps.Use(A4Caps(602, 602));
  TKIRVAPrinter P;
  // Rounding halves up would give 151 here, and truncation would give 451 on the next line, so the
  // two results together rule out both.
  EXPECT_EQ(P.ConvertMeasure(25, pmInches, pmPixels, true), 150);
  EXPECT_EQ(P.ConvertMeasure(75, pmInches, pmPixels, true), 452);
}

TEST_F(PageLayoutTest, SameUnitIsReturnedWithoutAskingTheResolution) {
  // The printer is built while the resolution is still 600 dpi, because a new one works out its
  // margins in hundredths of an inch from a band given in pixels.
  TKIRVAPrinter P;
  TDeviceCaps NoResolution = A4Caps();
  NoResolution.LogPixelsX = 0;
  NoResolution.LogPixelsY = 0;
  PrinterCaps.Use(NoResolution);
  EXPECT_EQ(P.ConvertMeasure(42, pmPixels, pmPixels, true), 42);
  // A printer without a resolution cannot convert; that is an error, not a division by 0.
  EXPECT_EQ(MessageOf([&] { P.ConvertMeasure(42, pmPixels, pmInches, true); }),
            "The printer reports no resolution");
}

TEST_F(PageLayoutTest, ScreenConversionsTruncateTowardZero) {
  PrinterCaps.Use(A4Caps(600, 300));
  TKIRVAPrinter P;
  // An ASSERT, because the numbers below all rest on 96: 18 screen pixels become 18 * 600 / 96 =
  // 112.5 across and 18 * 300 / 96 = 56.25 down.
  ASSERT_EQ(Screen().PixelsPerInch(), 96);
  EXPECT_EQ(P.ScreenToPrinter(18, true), 112);    // 112.5
  EXPECT_EQ(P.ScreenToPrinter(-18, true), -112);  // toward zero, not down
  EXPECT_EQ(P.ScreenToPrinter(18, false), 56);    // 56.25
  EXPECT_EQ(P.ScreenToPrinter(16, true), 100);
  // Truncation makes precision matter here: a scale factor rounded slightly low would turn 96 into
  // 95.
  EXPECT_EQ(P.PrinterToScreen(600, true), 96);    // exact, not 95.99…
  EXPECT_EQ(P.PrinterToScreen(100, true), 16);
  EXPECT_EQ(P.PrinterToScreen(7, true), 1);       // 1.12
  EXPECT_EQ(P.PrinterToScreen(-7, true), -1);
  EXPECT_EQ(P.PrinterToScreen(300, false), 96);
  EXPECT_EQ(P.PrinterToScreen(299, false), 95);   // 95.68 truncates
}

// ---- unprintable band and margins --------------------------------------------------------

TEST_F(PageLayoutTest, UnprintableBandComesFromTheDeviceCapabilities) {
  TKIRVAPrinter P;
  EXPECT_EQ(P.GetUnprintable(), Rect(100, 100, 60, 80));
}

TEST_F(PageLayoutTest, NewPrinterHasMarginsAtTheBandAndNoOffsets) {
  TKIRVAPrinter P;
  const TKIRVAPrinterPageLayout* L = P.PageLayout();
  EXPECT_EQ(P.Measure(), pmInches);
  // 100 px = 16.67, 60 px = 10, 80 px = 13.33 hundredths of an inch.
  EXPECT_EQ(L->MarginLeft(), 17);
  EXPECT_EQ(L->MarginTop(), 17);
  EXPECT_EQ(L->MarginRight(), 10);
  EXPECT_EQ(L->MarginBottom(), 13);
  // The offsets are 0 although the rounded margins miss the band: 17 hundredths is 102 pixels
  // against 100, and 13 is 78 against 80. A margin resting at the band must therefore not get its
  // offset by converting the rounded value back.
  for (int I = mgLeft; I <= mgBottom; ++I) EXPECT_EQ(P.GetMarginOffset(I), 0) << I;
  EXPECT_EQ(L->HeaderHeight(), 0);
  EXPECT_EQ(L->FooterHeight(), 0);
  // Body positions count from the corner of the printable area, not of the sheet, so a left margin
  // at the band gives 0. The top is header plus offset plus one pixel, hence 1 when both are zero.
  EXPECT_EQ(P.GetBodyLeft(), 0);
  EXPECT_EQ(P.GetBodyTop(), 1);
}

TEST_F(PageLayoutTest, MarginBeyondTheBandSetsTheOffsetFromThePrintableArea) {
  TKIRVAPrinter P;
  int Errors = 0;
  P.OnMarginError = [&](TObject*) { ++Errors; };
  P.PageLayout()->SetMarginLeft(50);  // 300 px: 200 beyond the band
  P.PageLayout()->SetMarginTop(100);  // 600 px: 500 beyond
  EXPECT_EQ(P.PageLayout()->MarginLeft(), 50);
  EXPECT_EQ(P.GetMarginOffset(mgLeft), 200);
  EXPECT_EQ(P.GetMarginOffset(mgTop), 500);
  EXPECT_EQ(P.GetBodyLeft(), 200);
  EXPECT_EQ(P.GetBodyTop(), 501);
  EXPECT_EQ(Errors, 0);
}

TEST_F(PageLayoutTest, MarginInsideTheBandIsRaisedToItAndReportedOnce) {
  TKIRVAPrinter P;
  P.PageLayout()->SetMarginLeft(50);
  int Errors = 0;
  P.OnMarginError = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &P);
    ++Errors;
  };
  P.PageLayout()->SetMarginLeft(5);  // 30 px, inside the 100-px band
  EXPECT_EQ(P.PageLayout()->MarginLeft(), 17);
  EXPECT_EQ(P.GetMarginOffset(mgLeft), 0);
  EXPECT_EQ(Errors, 1);
  P.PageLayout()->SetMarginLeft(17);  // the value it already has: nothing at all
  EXPECT_EQ(Errors, 1);

  P.SetMeasure(pmMM);
  // The 60-pixel band is 25.4 tenths of a millimetre, rounded to 25, while the margin of 1 set
  // next is about 2 pixels and so lies well inside it.
  const int BandMM = P.ConvertMeasure(60, pmPixels, pmMM, true);
  P.PageLayout()->SetMarginRight(1);
  EXPECT_EQ(P.PageLayout()->MarginRight(), BandMM);
  EXPECT_EQ(P.GetMarginOffset(mgRight), 0);
  // Just one more error, from SetMarginRight. The change of measure reports nothing, although it
  // leaves the right margin at 25 tenths, which is 59.06 pixels and a little short of the band.
  EXPECT_EQ(Errors, 2);
}

TEST_F(PageLayoutTest, RaisedMarginMarksTheDesignedFormModified) {
  TComponent Form;
  auto* P = new TKIRVAPrinter(&Form);
  Form.SetDesigning(true);
  std::vector<TComponent*> Modified;
  TComponent::SetDesignerHook([&](TComponent* Root) { Modified.push_back(Root); });
  // The designer hook is static and its lambda refers to the local Modified, so it must be cleared
  // even if the test is left by an exception. Unhook is declared after Modified and is therefore
  // destroyed before it.
  struct TUnhook {
    ~TUnhook() { TComponent::SetDesignerHook(nullptr); }
  } Unhook;
  P->PageLayout()->SetMarginLeft(50);  // an ordinary change: the designer hears nothing
  EXPECT_TRUE(Modified.empty());
  P->PageLayout()->SetMarginLeft(1);  // raised to the band: the form shows another value
  // The hook receives the form that owns the printer, not the printer itself, and hears of the
  // raised margin once.
  EXPECT_EQ(Modified, (std::vector<TComponent*>{&Form}));
}

// The same range check guards the layout's setter and getter and the printer's offsets, and the
// message carries the rejected index.
TEST_F(PageLayoutTest, MarginIndexOutsideOneToFourIsRejected) {
  TKIRVAPrinter P;
  EXPECT_EQ(MessageOf([&] { P.PageLayout()->SetMargin(5, 10); }), "Invalid margin index (5)");
  EXPECT_EQ(MessageOf([&] { (void)P.PageLayout()->GetMargin(0); }), "Invalid margin index (0)");
  EXPECT_EQ(MessageOf([&] { (void)P.GetMarginOffset(0); }), "Invalid margin index (0)");
  EXPECT_EQ(P.PageLayout()->GetMargin(mgRight), P.PageLayout()->MarginRight());
}

// Counts Change calls, through a printer that makes its own layout class.
class TCountingLayout : public TKIRVAPrinterPageLayout {
public:
  using TKIRVAPrinterPageLayout::TKIRVAPrinterPageLayout;
  void Change() override { ++Changes; }
  int Changes = 0;
};

class TCountingPrinter : public TKIRVAPrinter {
public:
  // A virtual call made while the base class is being constructed cannot reach the override of
  // CreateLayout below, so the layout has to be made again once this class's own constructor runs.
  TCountingPrinter() { RecreateLayout(); }
  // The cast holds because the constructor has replaced the layout with one from CreateLayout; the
  // test confirms the type with a dynamic_cast first.
  TCountingLayout* Layout() const { return static_cast<TCountingLayout*>(PageLayout()); }

protected:
  std::unique_ptr<TKIRVAPrinterPageLayout> CreateLayout() override {
    return std::make_unique<TCountingLayout>(this);
  }
};

TEST_F(PageLayoutTest, ChangeRunsAfterEverySuccessfulChangeOnly) {
  TCountingPrinter P;
  ASSERT_NE(dynamic_cast<TCountingLayout*>(P.PageLayout()), nullptr);
  EXPECT_EQ(P.PageLayout()->MarginLeft(), 17);  // margins initialised on the new layout
  TCountingLayout* L = P.Layout();
  L->SetMarginLeft(50);
  L->SetMarginLeft(50);
  L->SetMarginTop(1);  // raised to the band: still a change
  L->SetHeaderHeight(20);
  L->SetHeaderHeight(20);
  L->SetFooterHeight(-3);  // 0, as it is
  // The three are the left margin, the raised top margin and the header. The top margin counts
  // although it ends at the 17 it had before. The repeated values do not count, nor does the
  // footer, where -3 becomes the 0 already stored.
  EXPECT_EQ(L->Changes, 3);
  // 100000 hundredths would be 600000 pixels on a sheet 7016 high. The setter raises before it
  // reaches Change, so the count stays at 3.
  EXPECT_THROW(L->SetFooterHeight(100000), EKIRVAPrinterError);
  EXPECT_EQ(L->Changes, 3);
}

// ---- header and footer -------------------------------------------------------------------

TEST_F(PageLayoutTest, NegativeHeightsBecomeZero) {
  TKIRVAPrinter P;
  // Starts from 40 so that the 0 below is visibly the result of the negative value and not the
  // initial height.
  P.PageLayout()->SetHeaderHeight(40);
  P.PageLayout()->SetHeaderHeight(-5);
  EXPECT_EQ(P.PageLayout()->HeaderHeight(), 0);
  P.PageLayout()->SetFooterHeight(40);
  P.PageLayout()->SetFooterHeight(-1);
  EXPECT_EQ(P.PageLayout()->FooterHeight(), 0);
}

TEST_F(PageLayoutTest, HeaderOrFooterLeavingNoBodyFailsAndKeepsTheOldHeight) {
  TKIRVAPrinter P;
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  L->SetHeaderHeight(100);
  L->SetFooterHeight(50);
  // The sheet is 7016 px high; margins 17 and 13 hundredths (102 + 78 px), header 600,
  // footer 300: the body has 5936 px left, i.e. 989.33 hundredths of an inch.
  EXPECT_EQ(P.GetBodyHeight(), 7016 - 102 - 78 - 600 - 300);
  // 1100 hundredths is 6600 pixels: 7016 - 180 for the margins - 6600 - 300 for the footer leaves
  // -64. The footer of 1040 below is a closer case: 7016 - 180 - 600 - 6240 = -4.
  EXPECT_EQ(MessageOf([&] { L->SetHeaderHeight(1100); }), "Invalid Header Height (1100)");
  EXPECT_EQ(L->HeaderHeight(), 100);
  EXPECT_EQ(MessageOf([&] { L->SetFooterHeight(1040); }), "Invalid Footer Height (1040)");
  EXPECT_EQ(L->FooterHeight(), 50);
  // The last height that leaves one pixel of body is accepted: 5936 - 1 = 5935 px more.
  P.SetMeasure(pmPixels);
  L->SetFooterHeight(300 + 5935);
  EXPECT_EQ(P.GetBodyHeight(), 1);
  // One pixel more of header would leave a body of exactly 0, which is refused as well: the body
  // must keep at least one pixel.
  EXPECT_EQ(MessageOf([&] { L->SetHeaderHeight(601); }), "Invalid Header Height (601)");
}

TEST_F(PageLayoutTest, BodyGeometryFollowsMarginsHeaderAndFooter) {
  TKIRVAPrinter P;
  // In pixels the values set below are exact, so no rounding blurs the sums.
  P.SetMeasure(pmPixels);
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  L->SetMarginLeft(300);
  L->SetMarginRight(200);
  L->SetMarginTop(400);
  L->SetMarginBottom(250);
  L->SetHeaderHeight(120);
  L->SetFooterHeight(90);
  EXPECT_EQ(P.GetBodyLeft(), 200);           // 300 - the 100-px band
  EXPECT_EQ(P.GetBodyTop(), 120 + 300 + 1);  // header + offset + 1
  // Width is the whole sheet less the whole margins. Counting from the printable area agrees: 4801
  // - 200 - 140, the two offsets, is also 4461.
  EXPECT_EQ(P.GetBodyWidth(), 4961 - 300 - 200);
  EXPECT_EQ(P.GetBodyHeight(), 7016 - 400 - 250 - 120 - 90);
  EXPECT_EQ(P.GetMarginOffset(mgRight), 140);
  EXPECT_EQ(P.GetMarginOffset(mgBottom), 170);
}

// Margins of any size are stored; a body they leave no room for is negative, clamped at the
// end of the range instead of wrapping round to a large one.
TEST_F(PageLayoutTest, MarginsOfAnySizeLeaveANegativeBody) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  TKIRVAPrinter P;
  P.SetMeasure(pmPixels);
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  L->SetMarginLeft(Max);
  L->SetMarginRight(Max);
  EXPECT_EQ(L->MarginRight(), Max);
  // 4961 less twice Max is about -4.29 billion, below what an int holds, so the result stops at
  // Min. With a right margin of 200 the width fits again and is exact.
  EXPECT_EQ(P.GetBodyWidth(), Min);
  L->SetMarginRight(200);
  EXPECT_EQ(P.GetBodyWidth(), 4961 - std::int64_t{Max} - 200);
  L->SetMarginTop(Max - 1);
  L->SetMarginBottom(Max - 1);
  EXPECT_EQ(P.GetBodyHeight(), Min);
  // In hundredths of an inch the margins convert to more pixels than an int holds.
  P.SetMeasure(pmInches);
  // Max / 2 is 1073741823 hundredths, or 6442450938 pixels, and the conversion stops at Max. The
  // right margin went from 200 pixels to 33 hundredths, which is 198 pixels, so the expected width
  // converts it instead of using 200.
  L->SetMarginLeft(Max / 2);
  EXPECT_EQ(P.GetBodyWidth(),
            4961 - std::int64_t{Max} - P.ConvertMeasure(L->MarginRight(), pmInches, pmPixels, true));
}

TEST_F(PageLayoutTest, DeviceValuesAreReadAtEachCall) {
  TKIRVAPrinter P;
  const int Before = P.GetBodyWidth();
  TDeviceCaps Letter = A4Caps();
  Letter.PhysicalWidth = 5100;
  // HorzRes grows with the sheet, which keeps the right band at 5100 - 100 - 4940 = 60. The
  // margins stay as they were, so the body gains the full 139 pixels.
  Letter.HorzRes = 5100 - 160;
  PrinterCaps.Use(Letter);
  EXPECT_EQ(P.GetBodyWidth(), Before + 5100 - 4961);
}

// ---- measure -----------------------------------------------------------------------------

TEST_F(PageLayoutTest, MeasureRoundTripThroughPixelsIsExact) {
  TKIRVAPrinter P;
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  L->SetMarginLeft(50);
  L->SetMarginTop(75);
  L->SetMarginRight(25);
  L->SetMarginBottom(100);
  L->SetHeaderHeight(33);
  L->SetFooterHeight(12);
  // Offsets are in pixels whatever the measure, so they must come out of both conversions
  // unchanged.
  const int Offsets[] = {P.GetMarginOffset(1), P.GetMarginOffset(2), P.GetMarginOffset(3),
                         P.GetMarginOffset(4)};
  P.SetMeasure(pmPixels);
  EXPECT_EQ(P.Measure(), pmPixels);
  EXPECT_EQ(L->MarginLeft(), 300);
  EXPECT_EQ(L->MarginTop(), 450);
  EXPECT_EQ(L->HeaderHeight(), 198);
  P.SetMeasure(pmInches);
  EXPECT_EQ(L->MarginLeft(), 50);
  EXPECT_EQ(L->MarginTop(), 75);
  EXPECT_EQ(L->MarginRight(), 25);
  EXPECT_EQ(L->MarginBottom(), 100);
  EXPECT_EQ(L->HeaderHeight(), 33);
  EXPECT_EQ(L->FooterHeight(), 12);
  for (int I = 0; I < 4; ++I) EXPECT_EQ(P.GetMarginOffset(I + 1), Offsets[I]);
}

TEST_F(PageLayoutTest, MeasureRoundTripThroughMillimetresMayMoveOneStep) {
  TKIRVAPrinter P;
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  L->SetHeaderHeight(1);   // 2.54 -> 3 -> 1.18 -> 1
  L->SetFooterHeight(3);   // 7.62 -> 8 -> 3.15 -> 3
  L->SetMarginLeft(53);    // 134.62 -> 135 -> 53.15 -> 53
  P.SetMeasure(pmMM);
  EXPECT_EQ(L->HeaderHeight(), 3);
  EXPECT_EQ(L->FooterHeight(), 8);
  EXPECT_EQ(L->MarginLeft(), 135);
  // This way back is stable: rounding to tenths of a millimetre shifts a length by at most half a
  // tenth, about 0.2 of a hundredth of an inch, too little to reach another hundredth.
  P.SetMeasure(pmInches);
  EXPECT_EQ(L->HeaderHeight(), 1);
  EXPECT_EQ(L->MarginLeft(), 53);
  // From millimetres, a step of an inch-hundredth is coarser: 7 -> 3 -> 8.
  P.SetMeasure(pmMM);
  // 7 tenths is 2.76 hundredths, rounded to 3, and 3 is 7.62 tenths, rounded to 8. Both 7 and 8
  // share the hundredth 3, so the original cannot be recovered.
  P.PageLayout()->SetFooterHeight(7);
  P.SetMeasure(pmInches);
  P.SetMeasure(pmMM);
  EXPECT_EQ(L->FooterHeight(), 8);
}

TEST_F(PageLayoutTest, SettingTheSameMeasureChangesNothing) {
  TKIRVAPrinter P;
  P.PageLayout()->SetMarginLeft(53);
  P.SetMeasure(pmInches);
  EXPECT_EQ(P.PageLayout()->MarginLeft(), 53);
  EXPECT_EQ(P.Measure(), pmInches);
}

// ---- assignment --------------------------------------------------------------------------

TEST_F(PageLayoutTest, AssignConvertsFromTheSourcePrintersMeasure) {
  TKIRVAPrinter Source;
  Source.SetMeasure(pmMM);
  TKIRVAPrinterPageLayout* S = Source.PageLayout();
  S->SetMarginLeft(254);    // 1 inch
  S->SetMarginTop(127);     // half an inch
  S->SetMarginRight(508);   // 2 inches
  S->SetMarginBottom(100);  // 39.37 hundredths
  S->SetHeaderHeight(50);   // 19.69
  S->SetFooterHeight(25);   // 9.84

  TKIRVAPrinter Target;
  int Errors = 0;
  Target.OnMarginError = [&](TObject*) { ++Errors; };
  Target.SetPageLayout(S);
  const TKIRVAPrinterPageLayout* T = Target.PageLayout();
  EXPECT_EQ(T->MarginLeft(), 100);
  EXPECT_EQ(T->MarginTop(), 50);
  EXPECT_EQ(T->MarginRight(), 200);
  EXPECT_EQ(T->MarginBottom(), 39);
  EXPECT_EQ(T->HeaderHeight(), 20);
  EXPECT_EQ(T->FooterHeight(), 10);
  // 100 hundredths is 600 pixels, less the 100-pixel band. The offset is worked out for the
  // target, not copied from the source.
  EXPECT_EQ(Target.GetMarginOffset(mgLeft), 500);
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(S->MarginLeft(), 254);  // the source keeps its own values
}

TEST_F(PageLayoutTest, AssignedMarginInsideTheTargetsBandFiresItsMarginError) {
  TKIRVAPrinter Source;
  Source.SetMeasure(pmMM);
  Source.PageLayout()->SetMarginLeft(60);  // 141.7 px: outside today's 100-px band

  TDeviceCaps WideBand = A4Caps();
  WideBand.PhysicalOffsetX = 200;  // another printer, with a wider band
  // Narrowed along with the wider left band so that the right band stays 60 and the left margin
  // alone is put to the test.
  WideBand.HorzRes = 4961 - 200 - 60;
  PrinterCaps.Use(WideBand);
  TKIRVAPrinter Target;
  int SourceErrors = 0;
  int TargetErrors = 0;
  Source.OnMarginError = [&](TObject*) { ++SourceErrors; };
  Target.OnMarginError = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Target);
    ++TargetErrors;
  };
  Target.PageLayout()->Assign(Source.PageLayout());
  // The left margin arrives as 24 hundredths, 144 pixels, inside the 200-pixel band. The other
  // margins convert to the values the target already has and report nothing, even the bottom one,
  // whose 13 hundredths is 78 pixels against a band of 80.
  EXPECT_EQ(TargetErrors, 1);
  EXPECT_EQ(SourceErrors, 0);
  EXPECT_EQ(Target.PageLayout()->MarginLeft(), 33);  // the 200-px band, 33.33 hundredths
  EXPECT_EQ(Target.GetMarginOffset(mgLeft), 0);
}

TEST_F(PageLayoutTest, AssigningALayoutToItselfChangesNothing) {
  TKIRVAPrinter P;
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  L->SetMarginLeft(50);
  L->SetHeaderHeight(30);
  int Errors = 0;
  P.OnMarginError = [&](TObject*) { ++Errors; };
  // Goes through the same setters as any assignment, but in one measure and with equal values, so
  // nothing changes and no margin error is raised.
  P.SetPageLayout(L);
  EXPECT_EQ(L->MarginLeft(), 50);
  EXPECT_EQ(L->HeaderHeight(), 30);
  EXPECT_EQ(P.GetMarginOffset(mgLeft), 200);
  EXPECT_EQ(Errors, 0);
}

TEST_F(PageLayoutTest, AssignFromAnotherClassIsAConversionError) {
  TKIRVAPrinter P;
  TPersistent Other;
  // Checked with EXPECT_THROW because MessageOf catches only the printer's own error class. A null
  // source raises the same conversion error as a foreign class.
  EXPECT_THROW(P.PageLayout()->Assign(&Other), EConvertError);
  EXPECT_THROW(P.PageLayout()->Assign(nullptr), EConvertError);
}

// ---- checks ------------------------------------------------------------------------------

TEST_F(PageLayoutTest, LayoutNeedsAPrinter) {
  EXPECT_EQ(MessageOf([] { TKIRVAPrinterPageLayout L(nullptr); }),
            "Could not create TKIRVAPrinterPageLayout because aKIRVAPrinter must be assigned");
}

TEST_F(PageLayoutTest, LayoutSettersRefuseWhileADocumentExistsButMeasureMayChange) {
  TKIRVAPrinter P;
  P.PageLayout()->SetMarginLeft(50);
  P.CreateDoc();
  const std::string Refused = "This property cannot be changed if a document exists";
  TKIRVAPrinterPageLayout* L = P.PageLayout();
  EXPECT_EQ(MessageOf([&] { L->SetMarginLeft(60); }), Refused);
  // Setting the value it already has is refused too, so the document check must come before the
  // test for an unchanged value.
  EXPECT_EQ(MessageOf([&] { L->SetMarginBottom(L->MarginBottom()); }), Refused);
  EXPECT_EQ(MessageOf([&] { L->SetHeaderHeight(10); }), Refused);
  EXPECT_EQ(MessageOf([&] { L->SetFooterHeight(10); }), Refused);
  EXPECT_EQ(MessageOf([&] { P.SetPageLayout(L); }), Refused);  // itself, through the setters
  TKIRVAPrinter Other;
  EXPECT_EQ(MessageOf([&] { P.SetPageLayout(Other.PageLayout()); }), Refused);
  EXPECT_EQ(L->MarginLeft(), 50);

  P.SetMeasure(pmPixels);  // allowed: the lengths are converted, not changed
  EXPECT_EQ(L->MarginLeft(), 300);
  P.SetTitle("Week 12");
  EXPECT_EQ(P.Title(), "Week 12");
  P.FreeDoc();
  // Freeing the document lifts the refusal. The measure is still pixels, so 400 means 400 pixels.
  L->SetMarginLeft(400);
  EXPECT_EQ(L->MarginLeft(), 400);
}

// A descendant converting lengths of its own, as the day printer does: it holds the
// measure-changing flag around its setters and the base conversion.
class TSizedPrinter : public TKIRVAPrinter {
public:
  int ColWidth() const { return FColWidth; }
  void SetColWidth(int Value) {
    // Raises if a document exists, unless FMeasureChanging is set; that exception lets SetMeasure
    // below use this setter while a document is there.
    SetPropertyCheck();
    FColWidth = Value;
  }
  void SetMeasure(TPrinterMeasure Value) override {
    // Clears the flag on any way out, exceptions included. Left set, it would let the setters
    // change lengths while a document exists.
    struct TFlag {
      bool& F;
      ~TFlag() { F = false; }
    } Flag{FMeasureChanging};
    FMeasureChanging = true;
    // Must come before the base call, because Measure() still returns the old unit here: 100
    // hundredths become 600 pixels. Afterwards old and new would be the same and the width would
    // stay 100.
    SetColWidth(ConvertMeasure(FColWidth, Measure(), Value, true));
    TKIRVAPrinter::SetMeasure(Value);
    // Had the base call cleared the flag instead of restoring it, this setter would raise as soon
    // as a document exists.
    SetColWidth(FColWidth);  // the base conversion left the flag as it found it
  }

private:
  int FColWidth = 100;
};

TEST_F(PageLayoutTest, DescendantConvertsItsOwnLengthsWhileADocumentExists) {
  TSizedPrinter P;
  P.PageLayout()->SetMarginLeft(50);
  P.CreateDoc();
  P.SetMeasure(pmPixels);
  EXPECT_EQ(P.ColWidth(), 600);
  EXPECT_EQ(P.PageLayout()->MarginLeft(), 300);
  // Once SetMeasure has returned the flag is off again, so an ordinary change is refused as
  // before.
  EXPECT_EQ(MessageOf([&] { P.SetColWidth(5); }),
            "This property cannot be changed if a document exists");
}

}  // namespace
}  // namespace kirva
