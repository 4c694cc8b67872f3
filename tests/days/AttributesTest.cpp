/*
 * Checks the attribute objects of the day view against a small control that counts its repaint
 * requests. Nearly all tests follow one pattern: build attributes on that control or on a null
 * owner, change them, then compare the stored values and the counter. The counter runs on through
 * a test until it is set back to 0, so an expected number can include earlier steps. Fonts travel
 * two ways: a change in the control's font reaches the attributes through registered callbacks,
 * and a direct change to an attribute's font ends that following. The control is created before
 * its attributes and so outlives them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "KRVADays/DaysAttr.h"

namespace kirva {
namespace {

// A plain custom control standing in for the day view: it counts repaint requests and, as
// the day view does, passes its own font changes on to the attributes that follow it.
class TTestDays : public TCustomControl {
public:
  TTestDays() {
    Font()->SetName("Arial");
    Font()->SetSize(10);
    // The two font changes above can already have asked for repaints, so counting starts here.
    Repaints = 0;
  }
  void Invalidate() override {
    ++Repaints;
    TCustomControl::Invalidate();
  }
  int Repaints = 0;
  // Run on every font change of the control, after the base class has handled it. A callback must
  // not outlive the attribute it refers to.
  std::vector<std::function<void()>> FollowFont;

protected:
  void FontChanged() override {
    TCustomControl::FontChanged();
    for (auto& F : FollowFont) F();
  }
};

// A TTime is a fraction of a day, so Hours(9) is 9/24 = 0.375.
TTime Hours(int H) { return EncodeTime(H, 0, 0, 0); }

// Returns the conversion message, or "no error" when Assign goes through, so one string comparison
// covers both outcomes. Exceptions of other types pass through and fail the test.
std::string ConvertErrorOf(TPersistent& Dest, const TPersistent* Source) {
  try {
    Dest.Assign(Source);
  } catch (const EConvertError& E) {
    return E.Message();
  }
  return "no error";
}

// ---- defaults ------------------------------------------------------------------------------

TEST(Attributes, DefaultsWithAndWithoutOwner) {
  TTestDays Days;
  // The casts give both list elements one type; a TTestDays pointer beside a bare nullptr would
  // not let the loop deduce its list.
  for (TCustomControl* Owner : {static_cast<TCustomControl*>(&Days),
                                static_cast<TCustomControl*>(nullptr)}) {
    SCOPED_TRACE(Owner ? "owned" : "ownerless");
    TKIRVADaysHdrAttr Hdr(Owner);
    EXPECT_EQ(Hdr.Color(), static_cast<TColor>(0x8000000F));
    EXPECT_TRUE(Hdr.Frame3D());
    // Following needs a control to follow, so the flag starts on with an owner and off without
    // one.
    EXPECT_EQ(Hdr.ParentFont(), Owner != nullptr);

    TKIRVADaysFancyRowHdrAttr Fancy(Owner);
    EXPECT_EQ(Fancy.Color(), clBtnFace);
    EXPECT_EQ(Fancy.TickColor(), clBlack);
    EXPECT_FALSE(Fancy.Hr2400());
    EXPECT_EQ(Fancy.MajorFont()->Size(), 2 * Fancy.MinorFont()->Size());

    TKIRVADaysApptAttr Appt(Owner);
    EXPECT_EQ(Appt.Color(), 0x00FF00);
    EXPECT_EQ(Appt.FrameColor(), clBlack);
    EXPECT_EQ(Appt.FrameWidth(), 1);
    EXPECT_EQ(Appt.ParentFont(), Owner != nullptr);

    TKIRVADaysApptBar Bar(Owner);
    // TColor keeps blue in the high byte and red in the low one: 0x800000 is dark blue, and the
    // 0x00FFFF of the prime time below is yellow.
    EXPECT_EQ(Bar.Color(), 0x800000);
    EXPECT_EQ(Bar.Width(), 5);
    EXPECT_TRUE(Bar.Visible());
    EXPECT_EQ(Bar.TimeStampStyle(), tssFullI);
    EXPECT_EQ(Bar.TimeStampColor(), 0xC0C0C0);

    TSelCellAttr Sel(Owner);
    EXPECT_EQ(Sel.Color(), 0xFF0000);
    EXPECT_EQ(Sel.FrameWidth(), 2);
    EXPECT_EQ(Sel.Style(), scsCombo);

    TKIRVADaysGrabHandles Grab(Owner);
    EXPECT_EQ(Grab.Height(), 6);
    EXPECT_EQ(Grab.Color(), 0x808080);
    EXPECT_EQ(Grab.Style(), gsFlat);

    TKIRVADaysPrimeTime Prime(Owner);
    EXPECT_DOUBLE_EQ(Prime.StartTime(), 8.0 / 24);
    EXPECT_DOUBLE_EQ(Prime.EndTime(), 17.0 / 24);
    EXPECT_EQ(Prime.Color(), 0x00FFFF);

    TKIRVADaysThresholds T(Owner);
    EXPECT_EQ(T.DetailHeight(), 10);
    EXPECT_EQ(T.DetailWidth(), 10);
    EXPECT_EQ(T.EditHeight(), 1);
    EXPECT_EQ(T.EditWidth(), 10);
    EXPECT_EQ(T.TextHeight(), 1);
    EXPECT_EQ(T.TextWidth(), 10);
    EXPECT_TRUE(T.DropTextFirst());
    EXPECT_FALSE(T.PicsAllOrNone());
    EXPECT_TRUE(T.WholePicsOnly());
  }
  EXPECT_EQ(Days.Repaints, 0) << "creating attributes repaints nothing";
}

TEST(Attributes, FontsComeFromTheOwnerOrTheFontDefaults) {
  TTestDays Days;
  // A default-constructed font is the yardstick for attributes that have no owner to copy from.
  const TFont Plain;
  TKIRVADaysHdrAttr Owned(&Days), Ownerless(nullptr);
  EXPECT_TRUE(Owned.Font()->Equals(*Days.Font()));
  EXPECT_TRUE(Ownerless.Font()->Equals(Plain));

  TKIRVADaysFancyRowHdrAttr Fancy(&Days);
  EXPECT_TRUE(Fancy.MinorFont()->Equals(*Days.Font()));
  EXPECT_EQ(Fancy.MajorFont()->Name(), "Arial");
  // Twice the 10 points that the control's constructor set.
  EXPECT_EQ(Fancy.MajorFont()->Size(), 20);
  TKIRVADaysFancyRowHdrAttr FancyOwnerless(nullptr);
  EXPECT_EQ(FancyOwnerless.MinorFont()->Name(), Plain.Name());
  EXPECT_EQ(FancyOwnerless.MajorFont()->Size(), 2 * Plain.Size());
}

// ---- setters: clamping and repaint ---------------------------------------------------------

struct TAllAttrs {
  // One object of each attribute class on the same owner, so a repaint caused by any of them lands
  // in the same counter. With a null owner the set serves as a source for Assign that disturbs no
  // counter.
  explicit TAllAttrs(TCustomControl* Owner)
      : Hdr(Owner), Fancy(Owner), Appt(Owner), Bar(Owner), Sel(Owner), Grab(Owner),
        Prime(Owner), Thr(Owner) {}
  TKIRVADaysHdrAttr Hdr;
  TKIRVADaysFancyRowHdrAttr Fancy;
  TKIRVADaysApptAttr Appt;
  TKIRVADaysApptBar Bar;
  TSelCellAttr Sel;
  TKIRVADaysGrabHandles Grab;
  TKIRVADaysPrimeTime Prime;
  TKIRVADaysThresholds Thr;
};

// One property write on an owned attribute set: the value read back and whether the owner
// was asked to repaint.
struct TSetterCase {
  const char* Name;
  std::function<void(TAllAttrs&)> Set;
  // Reads back as int so that flags, enums, colours and sizes all fit one table.
  std::function<int(const TAllAttrs&)> Read;
  // The value after clamping, which can differ from the one written: a bar width of -3 reads back
  // as 0.
  int Expected;
  bool Repaints;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const TSetterCase& C, std::ostream* Os) { *Os << C.Name; }

class AttributeSetters : public ::testing::TestWithParam<TSetterCase> {};

// Runs the same write twice. The first must store the expected value and repaint once or not at
// all, as the case says; the second must find nothing to change, also when the written value is
// clamped again.
TEST_P(AttributeSetters, StoreClampAndRepaint) {
  const TSetterCase& C = GetParam();
  TTestDays Days;
  TAllAttrs A(&Days);
  C.Set(A);
  EXPECT_EQ(C.Read(A), C.Expected);
  EXPECT_EQ(Days.Repaints, C.Repaints ? 1 : 0);
  // The same value again changes nothing.
  Days.Repaints = 0;
  C.Set(A);
  EXPECT_EQ(C.Read(A), C.Expected);
  EXPECT_EQ(Days.Repaints, 0);
}

// Both expressions must refer to the attribute set as A, the parameter name of the two lambdas.
// The lambdas capture nothing, so a case can use only A and constants.
#define CASE(Name, SetExpr, ReadExpr, Expected, Repaints)                               \
  TSetterCase {                                                                         \
    Name, [](TAllAttrs& A) { SetExpr; },                                                \
        [](const TAllAttrs& A) { return static_cast<int>(ReadExpr); }, Expected, Repaints \
  }

// A new case should write a value whose stored result differs from the default, or the first write
// has no repaint to show. The lower limits differ: 0 for the bar width and the edit and text
// thresholds, 1 for the grab height and the detail sizes, none for the appointment frame width.
// The edit thresholds change without a repaint. Case names become test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, AttributeSetters,
    ::testing::Values(
        CASE("HdrColor", A.Hdr.SetColor(clRed), A.Hdr.Color(), clRed, true),
        CASE("HdrFrame3D", A.Hdr.SetFrame3D(false), A.Hdr.Frame3D(), 0, true),
        CASE("FancyColor", A.Fancy.SetColor(clRed), A.Fancy.Color(), clRed, true),
        CASE("FancyHr2400", A.Fancy.SetHr2400(true), A.Fancy.Hr2400(), 1, true),
        CASE("FancyTick", A.Fancy.SetTickColor(clRed), A.Fancy.TickColor(), clRed,
             true),
        CASE("ApptColor", A.Appt.SetColor(clRed), A.Appt.Color(), clRed, true),
        CASE("ApptFrameColor", A.Appt.SetFrameColor(clRed), A.Appt.FrameColor(),
             clRed, true),
        CASE("ApptFrameWidthNotClamped", A.Appt.SetFrameWidth(-4),
             A.Appt.FrameWidth(), -4, true),
        CASE("BarColor", A.Bar.SetColor(clRed), A.Bar.Color(), clRed, true),
        CASE("BarWidthNegative", A.Bar.SetWidth(-3), A.Bar.Width(), 0, true),
        CASE("BarVisible", A.Bar.SetVisible(false), A.Bar.Visible(), 0, true),
        CASE("BarStampStyle", A.Bar.SetTimeStampStyle(tssBlock),
             A.Bar.TimeStampStyle(), tssBlock, true),
        CASE("BarStampColor", A.Bar.SetTimeStampColor(clRed),
             A.Bar.TimeStampColor(), clRed, true),
        CASE("SelColor", A.Sel.SetColor(clRed), A.Sel.Color(), clRed, true),
        CASE("SelFrameWidth", A.Sel.SetFrameWidth(0), A.Sel.FrameWidth(), 0, true),
        CASE("SelStyle", A.Sel.SetStyle(scsFrame), A.Sel.Style(), scsFrame, true),
        CASE("GrabHeightZero", A.Grab.SetHeight(0), A.Grab.Height(), 1, true),
        CASE("GrabHeight", A.Grab.SetHeight(9), A.Grab.Height(), 9, true),
        CASE("GrabColor", A.Grab.SetColor(clRed), A.Grab.Color(), clRed, true),
        CASE("PrimeColor", A.Prime.SetColor(clRed), A.Prime.Color(), clRed, true),
        CASE("DetailHeightZero", A.Thr.SetDetailHeight(0), A.Thr.DetailHeight(), 1,
             true),
        CASE("DetailWidthNegative", A.Thr.SetDetailWidth(-5), A.Thr.DetailWidth(),
             1, true),
        CASE("EditHeightQuiet", A.Thr.SetEditHeight(-1), A.Thr.EditHeight(), 0,
             false),
        CASE("EditWidthQuiet", A.Thr.SetEditWidth(30), A.Thr.EditWidth(), 30,
             false),
        CASE("TextHeightNegative", A.Thr.SetTextHeight(-2), A.Thr.TextHeight(), 0,
             true),
        CASE("TextWidth", A.Thr.SetTextWidth(25), A.Thr.TextWidth(), 25, true),
        CASE("DropTextFirst", A.Thr.SetDropTextFirst(false),
             A.Thr.DropTextFirst(), 0, true),
        CASE("PicsAllOrNone", A.Thr.SetPicsAllOrNone(true), A.Thr.PicsAllOrNone(),
             1, true),
        CASE("WholePicsOnly", A.Thr.SetWholePicsOnly(false),
             A.Thr.WholePicsOnly(), 0, true)),
    [](const auto& Info) { return std::string(Info.param.Name); });

#undef CASE

// The setter has to clamp before it compares. Comparing first would see -7 against the stored 0,
// take it for a change and repaint for nothing.
TEST(Attributes, ClampedValueEqualToTheStoredOneRepaintsNothing) {
  TTestDays Days;
  TKIRVADaysApptBar Bar(&Days);
  Bar.SetWidth(0);
  Days.Repaints = 0;
  Bar.SetWidth(-7);
  EXPECT_EQ(Bar.Width(), 0);
  EXPECT_EQ(Days.Repaints, 0);
}

TEST(Attributes, OwnerlessAttributesTakeEveryValue) {
  // The day printer's attributes have nobody to repaint; their values still change and
  // clamp as the control's do.
  TAllAttrs A(nullptr);
  A.Bar.SetWidth(-3);
  A.Grab.SetHeight(0);
  A.Thr.SetDetailHeight(-1);
  A.Hdr.SetColor(clRed);
  A.Hdr.Font()->SetColor(clRed);
  A.Appt.SetFont(A.Hdr.Font());
  A.Fancy.MajorFont()->SetSize(30);
  EXPECT_EQ(A.Bar.Width(), 0);
  EXPECT_EQ(A.Grab.Height(), 1);
  EXPECT_EQ(A.Thr.DetailHeight(), 1);
  EXPECT_EQ(A.Hdr.Color(), clRed);
  EXPECT_EQ(A.Appt.Font()->Color(), clRed);
  // Without an owner no font can count as the owner's, so SetFont leaves the flag off.
  EXPECT_FALSE(A.Appt.ParentFont());
  EXPECT_EQ(A.Fancy.MajorFont()->Size(), 30);
}

TEST(Attributes, FancyRowHeaderFontChangesRepaint) {
  TTestDays Days;
  TKIRVADaysFancyRowHdrAttr Fancy(&Days);
  // Nothing is called on the attribute itself; the repaint comes from the change handler on its
  // font.
  Fancy.MinorFont()->SetColor(clRed);
  EXPECT_EQ(Days.Repaints, 1);
  TFont Other;
  Other.SetName("Courier New");
  Fancy.SetMajorFont(&Other);
  EXPECT_EQ(Fancy.MajorFont()->Name(), "Courier New");
  EXPECT_NE(Fancy.MajorFont(), &Other) << "the font is copied, not taken";
  EXPECT_EQ(Days.Repaints, 2);
  // Handing the attribute its own font object is no change, so the counter stays at 2.
  Fancy.SetMinorFont(Fancy.MinorFont());
  EXPECT_EQ(Days.Repaints, 2);

  // These fonts were copied once and do not follow the control.
  Days.Font()->SetName("Tahoma");
  EXPECT_EQ(Fancy.MinorFont()->Name(), "Arial");
}

// ---- ParentFont ----------------------------------------------------------------------------

template <typename TAttr>
class ParentFontTest : public ::testing::Test {
protected:
  // Registers the callback by which the attribute learns of the control's font changes. Without it
  // the attribute would keep the font it copied when it was built.
  ParentFontTest() : Attr(&Days) {
    Days.FollowFont.push_back([this] { Attr.ParentFontChanged(); });
  }
  // Declared before Attr because members are built in this order and Attr's constructor takes its
  // font from the control.
  TTestDays Days;
  TAttr Attr;
};

using TFontAttrs = ::testing::Types<TKIRVADaysHdrAttr, TKIRVADaysApptAttr>;
// Each TYPED_TEST below runs once per listed class. A class added here needs a constructor taking
// the owner, and Font, SetFont, ParentFont, SetParentFont, ParentFontChanged and Assign.
TYPED_TEST_SUITE(ParentFontTest, TFontAttrs);

TYPED_TEST(ParentFontTest, FollowsTheOwnersFontWithoutRepaintingItself) {
  // The fixture is a dependent base class, so its members can only be reached through this; the
  // local references keep the rest of the body short.
  auto& Days = this->Days;
  auto& Attr = this->Attr;
  Days.Font()->SetName("Tahoma");
  Days.Font()->SetStyle({fsBold});
  Days.Repaints = 0;
  Days.Font()->SetSize(14);
  // Copying the control's font must not count as a direct change, which would switch the flag off
  // after the first update.
  EXPECT_TRUE(Attr.ParentFont());
  EXPECT_TRUE(Attr.Font()->Equals(*Days.Font()));
  EXPECT_EQ(Days.Repaints, 1) << "only the control's own repaint";
}

TYPED_TEST(ParentFontTest, ADirectFontChangeEndsFollowing) {
  auto& Days = this->Days;
  auto& Attr = this->Attr;
  Attr.Font()->SetColor(clRed);
  EXPECT_FALSE(Attr.ParentFont());
  EXPECT_EQ(Days.Repaints, 1);
  Days.Font()->SetName("Tahoma");
  // Still the name copied at construction: the callback runs, but an attribute with ParentFont off
  // ignores it.
  EXPECT_EQ(Attr.Font()->Name(), "Arial");
  EXPECT_EQ(Attr.Font()->Color(), clRed);
}

TYPED_TEST(ParentFontTest, SetFontFollowsOnlyForTheOwnersOwnFont) {
  auto& Days = this->Days;
  auto& Attr = this->Attr;
  TFont Other;
  Other.SetName("Courier New");
  // SetFont tells the owner's font by its address, not by its contents. Any other font is copied
  // and turns following off, even one with equal values.
  Attr.SetFont(&Other);
  EXPECT_FALSE(Attr.ParentFont());
  EXPECT_EQ(Attr.Font()->Name(), "Courier New");
  // At least one repaint is asked for, without fixing how many a font copy causes.
  EXPECT_GE(Days.Repaints, 1);

  // An equal font that is not the owner's object does not make it follow.
  TFont Copy;
  Copy.Assign(Days.Font());
  Attr.SetFont(&Copy);
  EXPECT_FALSE(Attr.ParentFont());

  // The control's own font object switches following back on, so the Tahoma set next arrives
  // through the callback.
  Attr.SetFont(Days.Font());
  EXPECT_TRUE(Attr.ParentFont());
  Days.Font()->SetName("Tahoma");
  EXPECT_EQ(Attr.Font()->Name(), "Tahoma");

  // Its own font object changes nothing.
  Days.Repaints = 0;
  Attr.SetFont(Attr.Font());
  EXPECT_TRUE(Attr.ParentFont());
  EXPECT_EQ(Days.Repaints, 0);

  // After SetFont the font still reports direct changes.
  Attr.Font()->SetSize(20);
  // This holds only if SetFont leaves the change handler attached; with the handler gone the size
  // would change and the flag would stay on.
  EXPECT_FALSE(Attr.ParentFont());
}

TYPED_TEST(ParentFontTest, TurningParentFontOnTakesTheOwnersFontAgain) {
  auto& Days = this->Days;
  auto& Attr = this->Attr;
  Attr.Font()->SetName("Courier New");
  ASSERT_FALSE(Attr.ParentFont());
  // The control's font is taken at once, not at its next change: Courier New is Arial again before
  // the control's font is touched.
  Attr.SetParentFont(true);
  EXPECT_TRUE(Attr.ParentFont());
  EXPECT_EQ(Attr.Font()->Name(), "Arial");
  Days.Font()->SetName("Tahoma");
  EXPECT_EQ(Attr.Font()->Name(), "Tahoma");

  // Turning it off keeps the font as it is.
  Attr.SetParentFont(false);
  Days.Font()->SetName("Verdana");
  EXPECT_EQ(Attr.Font()->Name(), "Tahoma");
}

TEST(Attributes, OwnerlessParentFontHasNothingToFollow) {
  TKIRVADaysHdrAttr Hdr(nullptr);
  const TFont Plain;
  // The flag is stored although there is no control. Neither this call nor ParentFontChanged may
  // reach through the null owner, and the font stays at its defaults.
  Hdr.SetParentFont(true);
  EXPECT_TRUE(Hdr.ParentFont());
  EXPECT_TRUE(Hdr.Font()->Equals(Plain));
  Hdr.ParentFontChanged();
  EXPECT_TRUE(Hdr.Font()->Equals(Plain));
}

// ---- Assign --------------------------------------------------------------------------------

TEST(Attributes, HeaderAssignCopiesValuesAndTheParentFontFlag) {
  TTestDays Days, Other;
  Other.Font()->SetName("Courier New");
  // The two controls have different fonts, Courier New for the source and Arial for the receiver,
  // so the font name after Assign tells whose font was taken.
  TKIRVADaysHdrAttr Src(&Other), Dest(&Days);
  Src.SetColor(clRed);
  Src.SetFrame3D(false);

  // A source that follows its control: the receiver follows its own control.
  Dest.Assign(&Src);
  EXPECT_EQ(Dest.Color(), clRed);
  EXPECT_FALSE(Dest.Frame3D());
  EXPECT_TRUE(Dest.ParentFont());
  // Only the flag crosses over here; the font comes from the receiver's own control, not from the
  // source's Courier New.
  EXPECT_EQ(Dest.Font()->Name(), "Arial");
  EXPECT_GE(Days.Repaints, 1);

  // A source with a font of its own: the receiver takes that font and stops following.
  Src.Font()->SetName("Verdana");
  Dest.Assign(&Src);
  EXPECT_FALSE(Dest.ParentFont());
  EXPECT_EQ(Dest.Font()->Name(), "Verdana");
  Days.Repaints = 0;
  Dest.Font()->SetColor(clBlue);   // the handler is back after the copy
  EXPECT_EQ(Days.Repaints, 1);

  // The day printer's copy has no control: it keeps the source's font.
  TKIRVADaysHdrAttr Printer(nullptr);
  TKIRVADaysHdrAttr Following(&Other);
  // The source follows its control, but the receiver has none to ask, so the font values
  // themselves must be copied.
  Printer.Assign(&Following);
  EXPECT_EQ(Printer.Font()->Name(), "Courier New");
}

TEST(Attributes, ApptAssignCopiesValuesAndFont) {
  TTestDays Days;
  // The source has no owner and so does not follow; Assign therefore carries over its font and
  // turns off the flag that the receiver starts with.
  TKIRVADaysApptAttr Src(nullptr), Dest(&Days);
  Src.SetColor(clRed);
  Src.SetFrameColor(clBlue);
  Src.SetFrameWidth(3);
  Src.Font()->SetName("Verdana");
  Dest.Assign(&Src);
  EXPECT_EQ(Dest.Color(), clRed);
  EXPECT_EQ(Dest.FrameColor(), clBlue);
  EXPECT_EQ(Dest.FrameWidth(), 3);
  EXPECT_EQ(Dest.Font()->Name(), "Verdana");
  EXPECT_FALSE(Dest.ParentFont());
  EXPECT_GE(Days.Repaints, 1);
}

// Writing a control's attribute property with its own attribute object must not turn
// ParentFont off on the way.
TYPED_TEST(ParentFontTest, AssignFromItselfKeepsFollowingTheOwner) {
  auto& Days = this->Days;
  auto& Attr = this->Attr;
  // Source and receiver are the same object, so the flag has to survive the font copy. A copy
  // reported as a direct font change would clear it and cut the attribute off from its control.
  Attr.Assign(&Attr);
  EXPECT_TRUE(Attr.ParentFont());
  EXPECT_GE(Days.Repaints, 1);
  Days.Font()->SetName("Tahoma");
  EXPECT_EQ(Attr.Font()->Name(), "Tahoma");

  Attr.Font()->SetName("Verdana");
  Attr.Assign(&Attr);
  // The other state survives as well: an attribute with a font of its own does not slip back to
  // following.
  EXPECT_FALSE(Attr.ParentFont());
  EXPECT_EQ(Attr.Font()->Name(), "Verdana");
}

TEST(Attributes, FancyAssignCopiesFontsAndRepaintsOnce) {
  TTestDays Days;
  TKIRVADaysFancyRowHdrAttr Src(nullptr), Dest(&Days);
  Src.SetColor(clRed);
  Src.SetTickColor(clBlue);
  Src.SetHr2400(true);
  Src.MinorFont()->SetName("Verdana");
  Src.MajorFont()->SetSize(24);
  Dest.Assign(&Src);
  EXPECT_EQ(Dest.Color(), clRed);
  EXPECT_EQ(Dest.TickColor(), clBlue);
  EXPECT_TRUE(Dest.Hr2400());
  EXPECT_TRUE(Dest.MinorFont()->Equals(*Src.MinorFont()));
  EXPECT_TRUE(Dest.MajorFont()->Equals(*Src.MajorFont()));
  // Three values and two fonts change, yet one repaint is expected. The font handlers must be
  // silent during the copy, or each font would add its own.
  EXPECT_EQ(Days.Repaints, 1);
  Dest.MajorFont()->SetSize(30);   // the handlers are back
  EXPECT_EQ(Days.Repaints, 2);
}

TEST(Attributes, PlainAttributesCopyEverythingAndRepaintOnce) {
  TTestDays Days;
  TAllAttrs Src(nullptr), Dest(&Days);
  Src.Bar.SetColor(clRed);
  Src.Bar.SetWidth(8);
  Src.Bar.SetVisible(false);
  Src.Bar.SetTimeStampStyle(tssHalfI);
  Src.Bar.SetTimeStampColor(clBlue);
  Src.Sel.SetColor(clRed);
  Src.Sel.SetFrameWidth(4);
  Src.Sel.SetStyle(scsSolid);
  Src.Grab.SetHeight(9);
  Src.Grab.SetColor(clRed);
  Src.Grab.SetStyle(gs3D);

  // The counter is not reset between the three blocks, so the totals 1, 2 and 3 mean one repaint
  // per Assign, however many values differ.
  Dest.Bar.Assign(&Src.Bar);
  EXPECT_EQ(Days.Repaints, 1);
  EXPECT_EQ(Dest.Bar.Color(), clRed);
  EXPECT_EQ(Dest.Bar.Width(), 8);
  EXPECT_FALSE(Dest.Bar.Visible());
  EXPECT_EQ(Dest.Bar.TimeStampStyle(), tssHalfI);
  EXPECT_EQ(Dest.Bar.TimeStampColor(), clBlue);

  Dest.Sel.Assign(&Src.Sel);
  EXPECT_EQ(Days.Repaints, 2);
  EXPECT_EQ(Dest.Sel.Color(), clRed);
  EXPECT_EQ(Dest.Sel.FrameWidth(), 4);
  EXPECT_EQ(Dest.Sel.Style(), scsSolid);

  Dest.Grab.Assign(&Src.Grab);
  EXPECT_EQ(Days.Repaints, 3);
  EXPECT_EQ(Dest.Grab.Height(), 6);   // switching Src to gs3D reset its height
  EXPECT_EQ(Dest.Grab.Color(), clRed);
  EXPECT_EQ(Dest.Grab.Style(), gs3D);
}

TEST(Attributes, ThresholdsAssignKeepsTheDetailSizes) {
  TTestDays Days;
  TKIRVADaysThresholds Src(nullptr), Dest(&Days);
  // These two sizes differ from the default of 10, so the test can tell that Assign leaves the
  // receiver's detail sizes alone while it copies the other seven values.
  Src.SetDetailHeight(40);
  Src.SetDetailWidth(50);
  Src.SetEditHeight(2);
  Src.SetEditWidth(3);
  Src.SetTextHeight(4);
  Src.SetTextWidth(5);
  Src.SetDropTextFirst(false);
  Src.SetPicsAllOrNone(true);
  Src.SetWholePicsOnly(false);
  Dest.Assign(&Src);
  EXPECT_EQ(Dest.DetailHeight(), 10);
  EXPECT_EQ(Dest.DetailWidth(), 10);
  EXPECT_EQ(Dest.EditHeight(), 2);
  EXPECT_EQ(Dest.EditWidth(), 3);
  EXPECT_EQ(Dest.TextHeight(), 4);
  EXPECT_EQ(Dest.TextWidth(), 5);
  EXPECT_FALSE(Dest.DropTextFirst());
  EXPECT_TRUE(Dest.PicsAllOrNone());
  EXPECT_FALSE(Dest.WholePicsOnly());
  // The whole copy repaints once, although the single setters differ in whether they repaint.
  EXPECT_EQ(Days.Repaints, 1);
}

TEST(Attributes, AssignFromAnotherClassIsAConversionError) {
  TTestDays Days;
  TAllAttrs A(&Days);
  // The message names the source's class first and the receiver's second, with "nil" in place of a
  // class for a null source. The classes must match; being another attribute class is not enough.
  EXPECT_EQ(ConvertErrorOf(A.Hdr, &A.Bar), "Cannot assign a TKIRVADaysApptBar to a TKIRVADaysHdrAttr");
  EXPECT_EQ(ConvertErrorOf(A.Hdr, &A.Fancy),
            "Cannot assign a TKIRVADaysFancyRowHdrAttr to a TKIRVADaysHdrAttr");
  EXPECT_EQ(ConvertErrorOf(A.Appt, &A.Hdr), "Cannot assign a TKIRVADaysHdrAttr to a TKIRVADaysApptAttr");
  EXPECT_EQ(ConvertErrorOf(A.Fancy, A.Hdr.Font()), "Cannot assign a TFont to a TKIRVADaysFancyRowHdrAttr");
  EXPECT_EQ(ConvertErrorOf(A.Bar, &A.Sel), "Cannot assign a TSelCellAttr to a TKIRVADaysApptBar");
  EXPECT_EQ(ConvertErrorOf(A.Sel, &A.Grab), "Cannot assign a TKIRVADaysGrabHandles to a TSelCellAttr");
  EXPECT_EQ(ConvertErrorOf(A.Grab, &A.Prime),
            "Cannot assign a TKIRVADaysPrimeTime to a TKIRVADaysGrabHandles");
  EXPECT_EQ(ConvertErrorOf(A.Prime, &A.Thr),
            "Cannot assign a TKIRVADaysThresholds to a TKIRVADaysPrimeTime");
  EXPECT_EQ(ConvertErrorOf(A.Thr, nullptr), "Cannot assign a nil to a TKIRVADaysThresholds");
  // A refused Assign leaves no trace: no repaint, and the header below keeps its default colour.
  EXPECT_EQ(Days.Repaints, 0);
  EXPECT_EQ(A.Hdr.Color(), clBtnFace);
}

// ---- grab handles --------------------------------------------------------------------------

TEST(Attributes, RaisedGrabHandlesResetTheHeight) {
  TTestDays Days;
  TKIRVADaysGrabHandles Grab(&Days);
  Grab.SetHeight(12);
  Days.Repaints = 0;
  // Going raised sets the height from 12 back to 6 and changes the style within a single repaint.
  Grab.SetStyle(gs3D);
  EXPECT_EQ(Grab.Style(), gs3D);
  EXPECT_EQ(Grab.Height(), 6);
  EXPECT_EQ(Days.Repaints, 1);

  // A raised handle may be resized afterwards; going flat keeps the height.
  Grab.SetHeight(12);
  Grab.SetStyle(gsFlat);
  EXPECT_EQ(Grab.Height(), 12);
  // One from the switch to raised, one from the new height and one from going flat.
  EXPECT_EQ(Days.Repaints, 3);
}

// ---- prime time ----------------------------------------------------------------------------

std::string PrimeTimeErrorOf(const std::function<void()>& Op) {
  try {
    Op();
  } catch (const EKIRVADaysError& E) {
    return E.Message();
  }
  return "no error";
}

TEST(Attributes, PrimeTimeKeepsStartBeforeEnd) {
  TTestDays Days;
  TKIRVADaysPrimeTime Prime(&Days);
  // Equal times are refused too: the end is 17:00, so a start of 17:00 fails just as 18:00 does.
  // The same holds for an end at the start time of 8:00.
  EXPECT_EQ(PrimeTimeErrorOf([&] { Prime.SetStartTime(Hours(17)); }),
            "Invalid PrimeTime StartTime");
  EXPECT_EQ(PrimeTimeErrorOf([&] { Prime.SetStartTime(Hours(18)); }),
            "Invalid PrimeTime StartTime");
  EXPECT_EQ(PrimeTimeErrorOf([&] { Prime.SetEndTime(Hours(8)); }), "Invalid PrimeTime EndTime");
  EXPECT_EQ(PrimeTimeErrorOf([&] { Prime.SetEndTime(Hours(7)); }), "Invalid PrimeTime EndTime");
  // The refused writes must leave both times as they were, so the check has to come before the
  // store.
  EXPECT_DOUBLE_EQ(Prime.StartTime(), Hours(8));
  EXPECT_DOUBLE_EQ(Prime.EndTime(), Hours(17));
  EXPECT_EQ(Days.Repaints, 0);

  // Each write is checked against the other time as it stands: 9:00 lies before the old end of
  // 17:00, then 18:00 lies after the new start of 9:00.
  Prime.SetStartTime(Hours(9));
  Prime.SetEndTime(Hours(18));
  EXPECT_DOUBLE_EQ(Prime.StartTime(), Hours(9));
  EXPECT_DOUBLE_EQ(Prime.EndTime(), Hours(18));
  EXPECT_EQ(Days.Repaints, 2);
  // An unchanged time is stored again and repaints.
  Prime.SetEndTime(Hours(18));
  EXPECT_EQ(Days.Repaints, 3);
}

TEST(Attributes, PrimeTimeTakesAnyOrderWhileTheOwnerLoads) {
  for (bool StartFirst : {true, false}) {
    SCOPED_TRACE(StartFirst ? "start first" : "end first");
    TTestDays Days;
    TKIRVADaysPrimeTime Prime(&Days);
    // While the control loads, its properties arrive one by one, so a valid pair can look wrong
    // halfway. The start of 18:00 meets the default end of 17:00 and would be refused without this
    // call.
    Days.BeginLoading();
    if (StartFirst) {
      Prime.SetStartTime(Hours(18));   // after the current end: fine while loading
      Prime.SetEndTime(Hours(20));
    } else {
      Prime.SetEndTime(Hours(20));
      Prime.SetStartTime(Hours(18));
    }
    Prime.SetColor(clRed);
    // Covers the colour as well as both times.
    EXPECT_EQ(Days.Repaints, 0) << "no repaint while loading";
    Days.EndLoading();
    EXPECT_DOUBLE_EQ(Prime.StartTime(), Hours(18));
    EXPECT_DOUBLE_EQ(Prime.EndTime(), Hours(20));
    EXPECT_EQ(Prime.Color(), clRed);
    // Once loaded the order counts again.
    EXPECT_THROW(Prime.SetEndTime(Hours(18)), EKIRVADaysError);
  }
}

TEST(Attributes, OwnerlessPrimeTimeTakesAnyOrder) {
  TKIRVADaysPrimeTime Prime(nullptr);
  // Without an owner the order is not checked even outside loading, so a start of 20:00 and an end
  // of 6:00 are both kept.
  Prime.SetStartTime(Hours(20));
  Prime.SetEndTime(Hours(6));
  EXPECT_DOUBLE_EQ(Prime.StartTime(), Hours(20));
  EXPECT_DOUBLE_EQ(Prime.EndTime(), Hours(6));
}

TEST(Attributes, PrimeTimeAssignSkipsTheOrderCheck) {
  TTestDays Days;
  TKIRVADaysPrimeTime Src(nullptr), Dest(&Days);
  // An ownerless source can hold a start after its end. Assign copies the pair as it is, although
  // the receiver has an owner that is not loading and its setters would refuse it.
  Src.SetStartTime(Hours(20));
  Src.SetEndTime(Hours(6));
  Src.SetColor(clRed);
  Dest.Assign(&Src);
  EXPECT_DOUBLE_EQ(Dest.StartTime(), Hours(20));
  EXPECT_DOUBLE_EQ(Dest.EndTime(), Hours(6));
  EXPECT_EQ(Dest.Color(), clRed);
  EXPECT_EQ(Days.Repaints, 1);
  // The last pixel of the 16 by 16 picture shows that Assign also refilled it, not just the stored
  // colour.
  EXPECT_EQ(ColorFromPixel(Dest.FillPic()->ReadPixels().At(15, 15)), clRed);
}

void ExpectFilledWith(const TBitmap* Pic, TColor Color) {
  // A failed ASSERT leaves only this helper, not the calling test. It also requires the helper to
  // return void.
  ASSERT_NE(Pic, nullptr);
  const TPixelImage Image = Pic->ReadPixels();
  ASSERT_EQ(Image.Width, 16);
  ASSERT_EQ(Image.Height, 16);
  // System colours such as clBtnFace are references rather than RGB values, so they must be
  // resolved before they can match a pixel.
  const TColor RGB = ColorToRGB(Color);
  // Mismatches are counted and reported once; a check per pixel could print 256 failures.
  int Off = 0;
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X)
      if (ColorFromPixel(Image.At(X, Y)) != RGB) ++Off;
  EXPECT_EQ(Off, 0) << "pixels not of colour " << std::hex << RGB;
}

TEST(Attributes, PrimeTimeFillPictureIsOfItsColour) {
  TTestDays Days;
  TKIRVADaysPrimeTime Prime(&Days);
  ExpectFilledWith(Prime.FillPic(), clYellow);
  Prime.SetColor(clBlue);
  // The picture is fetched again after each colour change, so it may be refilled in place or
  // replaced by a new one.
  ExpectFilledWith(Prime.FillPic(), clBlue);
  Prime.SetColor(clBtnFace);
  ExpectFilledWith(Prime.FillPic(), clBtnFace);
  TKIRVADaysPrimeTime Ownerless(nullptr);
  ExpectFilledWith(Ownerless.FillPic(), clYellow);
}

}  // namespace
}  // namespace kirva
