/*
 * Drives a hint window through its states on a virtual clock and checks when it shows, what it
 * says and where it sits. ApptHint and CellHint share one timer, which first measures the short
 * pause before showing and then the longer pause before hiding; Waiting tells the two phases
 * apart. StartEndHint bypasses that timer and shows inside the call. Before a hint appears, the
 * event handler may alter its text and rectangle, and the fixture records what the handler was
 * given. Pauses and colour come from the attached settings, which can defer to the application's
 * values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Framework/Graphics.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "KRVAServer/Hint.h"
#include "ServerTestSupport.h"

namespace kirva::test {
namespace {

// A hint window whose needed rectangle can be fixed, so that placement rules can be
// checked with round numbers.
class TTestHint : public TKIRVAHint {
public:
  using TKIRVAHint::TKIRVAHint;
  // Records the width the hint asks to wrap at, then returns the fixed rectangle if there is one
  // and the real measurement otherwise.
  TRect CalcHintRect(int MaxWidth, const std::string& AHint) override {
    LastMaxWidth = MaxWidth;
    return Needed ? *Needed : TKIRVAHint::CalcHintRect(MaxWidth, AHint);
  }
  std::optional<TRect> Needed;
  int LastMaxWidth = 0;
};

// Counts Change calls, so a test can tell a stored new value from one that was ignored.
class TCountingProps : public TKIRVAHintProps {
public:
  using TKIRVAHintProps::TKIRVAHintProps;
  void Change() override { ++Changes; }
  int Changes = 0;
};

// One event as the hint raised it: the copy is taken before OnShow gets a chance to alter the text
// or rectangle.
struct TShown {
  TKIRVAHintType Type;
  TRect Rect;
  std::string Text;
};

class HintTest : public ServerTest {
protected:
  // The format settings and the application's hint values are shared by the whole process, so they
  // are saved here before being replaced and put back in TearDown.
  void SetUp() override {
    ServerTest::SetUp();
    SavedSettings = FormatSettings();
    FormatSettings().ShortTimeFormat = "h:nn";
    FormatSettings().ShortDateFormat = "dd.mm.yyyy";
    SavedColor = Application().HintColor();
    SavedPause = Application().HintPause();
    SavedHidePause = Application().HintHidePause();
    // These two values apply as long as Props keeps its default of -1: show after 400 ms, hide
    // 2000 ms later.
    Application().SetHintPause(400);
    Application().SetHintHidePause(2000);

    Days = std::make_unique<TRecControl>();
    Days->SetBounds(10, 20, 400, 300);
    Hint = std::make_unique<TTestHint>(Days.get());
    Props = std::make_unique<TKIRVAHintProps>(Days.get());
    Hint->SetHintProps(Props.get());
    Hint->OnShowKIRVAHint = [this](TObject* Sender, TKIRVAHintType Type, TRect& R,
                                   std::string& Text) {
      EXPECT_EQ(Sender, Hint.get());
      Shows.push_back({Type, R, Text});
      if (OnShow) OnShow(R, Text);
    };

    // A stays within one day, while B runs past midnight from 11:00 to 2:00 the next day. The pair
    // therefore covers hint texts without and with dates.
    A = Server->dbNewAppt("A");
    A->SetStartEnd(Day(0), T(9, 0), Day(0), T(10, 30));
    A->SetDescription("Dentist");
    B = Server->dbNewAppt("B");
    B->SetStartEnd(Day(0), T(11, 0), Day(1), T(2, 0));
    B->SetDescription("Night shift");
  }
  void TearDown() override {
    // The hint goes first because it was given Props and was constructed on Days; both must still
    // exist while it is destroyed.
    Hint.reset();
    Props.reset();
    Days.reset();
    Application().SetHintColor(SavedColor);
    Application().SetHintPause(SavedPause);
    Application().SetHintHidePause(SavedHidePause);
    SetFormatSettings(SavedSettings);
    ServerTest::TearDown();
  }

  bool Showing() const { return HeadlessWindows().IsWindowShowing(Hint.get()); }
  std::string ShownText() const {
    const std::string* S = HeadlessWindows().WindowText(Hint.get());
    // A hint without a window text yields an empty string, so a failed text comparison does not
    // turn into a null dereference.
    return S ? *S : std::string();
  }
  bool TimerRunning() const { return Hint->Timer()->Enabled(); }
  // Moves the virtual clock, which fires the timers that fall due; no real time passes.
  void Rest(std::uint32_t Ms) { HeadlessClock().Advance(Ms); }

  TFormatSettings SavedSettings;
  TColor SavedColor = 0;
  int SavedPause = 0, SavedHidePause = 0;
  std::unique_ptr<TRecControl> Days;
  std::unique_ptr<TTestHint> Hint;
  std::unique_ptr<TKIRVAHintProps> Props;
  // Plain pointers to appointments created through the server; the fixture does not delete them.
  TKIRVAAppt* A = nullptr;
  TKIRVAAppt* B = nullptr;
  std::vector<TShown> Shows;
  std::function<void(TRect&, std::string&)> OnShow;
};

// ---- settings ------------------------------------------------------------------------------

TEST_F(HintTest, SettingsDefaultsClampingAndChanges) {
  TCountingProps P(Days.get());
  EXPECT_EQ(P.HintColor(), clDefault);
  EXPECT_EQ(P.HintHidePause(), -1);
  EXPECT_EQ(P.HintPause(), -1);
  EXPECT_EQ(P.Control(), Days.get());

  P.SetHintPause(-5);
  P.SetHintHidePause(-7);
  EXPECT_EQ(P.HintPause(), -1);
  EXPECT_EQ(P.HintHidePause(), -1);
  EXPECT_EQ(P.Changes, 0) << "clamped to the value already stored";

  // 0 is stored as a pause in its own right; only values below -1 are clamped.
  P.SetHintPause(250);
  P.SetHintHidePause(0);
  P.SetHintColor(clRed);
  EXPECT_EQ(P.Changes, 3);
  P.SetHintPause(250);
  P.SetHintColor(clRed);
  EXPECT_EQ(P.Changes, 3);

  TCountingProps Q(nullptr);
  // Copies all three settings but reports one change, where the separate setters above reported
  // three.
  Q.Assign(&P);
  EXPECT_EQ(Q.HintColor(), clRed);
  EXPECT_EQ(Q.HintHidePause(), 0);
  EXPECT_EQ(Q.HintPause(), 250);
  EXPECT_EQ(Q.Changes, 1);

  TFont F;
  try {
    Props->Assign(&F);
    FAIL() << "assigned from a font";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Cannot assign a TFont to a TKIRVAHintProps");
  }
}

TEST_F(HintTest, ANewHintWindowIsIdle) {
  TKIRVAHint H(Days.get());
  EXPECT_TRUE(H.Waiting());
  EXPECT_FALSE(H.Timer()->Enabled());
  EXPECT_EQ(H.Timer()->Interval(), 1000u);
  EXPECT_EQ(H.Pause(), 3000);
  EXPECT_EQ(H.ShortPause(), 1000);
  EXPECT_EQ(H.HintAppt(), nullptr);
  // -100 in both fields means that no cell is remembered; an appointment hint puts LastCol back to
  // it.
  EXPECT_EQ(H.LastCol(), -100);
  EXPECT_EQ(H.LastRow(), -100);
  EXPECT_FALSE(H.IsVisible());
  EXPECT_EQ(H.Owner(), Days.get());
}

TEST_F(HintTest, SettingsAreReadBeforeEveryHint) {
  // -1 and clDefault: the application's values.
  Hint->ApptHint(A, 0, 0, true, true, false);
  // The short pause is already taken over when the hint is armed, before anything is visible.
  EXPECT_EQ(Hint->ShortPause(), 400);
  Rest(400);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->Pause(), 2000);
  EXPECT_EQ(Hint->Color(), Application().HintColor());

  // The control's own values, taken at the next hint.
  Props->SetHintColor(clYellow);
  Props->SetHintPause(150);
  Props->SetHintHidePause(700);
  // Hides the window but leaves the hint out of its waiting state, unlike a hint that times out.
  // That is why B needs no short pause.
  Hint->ReleaseHandle();
  Hint->ApptHint(B, 0, 0, true, true, false);   // shows at once: a hint was shown
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->Color(), clYellow);
  EXPECT_EQ(Hint->Pause(), 700);
  Rest(699);
  EXPECT_TRUE(Showing());
  Rest(1);
  EXPECT_FALSE(Showing());
  // Hiding also resets the timer interval to the short pause, now the control's 150, ready for the
  // next wait.
  EXPECT_EQ(Hint->Timer()->Interval(), 150u);
}

TEST_F(HintTest, WithoutSettingsThePausesStayAsSet) {
  TKIRVAHint H(Days.get());
  // H never gets a settings object, so nothing overwrites these pauses: it shows at 50 ms and
  // hides at 130.
  H.SetShortPause(50);
  H.SetPause(80);
  H.ApptHint(A, 0, 0, true, true, false);
  Rest(50);
  EXPECT_TRUE(H.IsVisible());
  Rest(80);
  EXPECT_FALSE(H.IsVisible());
}

TEST_F(HintTest, APauseOfZeroShowsAtTheNextTick) {
  Props->SetHintPause(0);
  Hint->ApptHint(A, 0, 0, true, true, false);
  // Even with no pause the hint goes through the timer and is not shown inside the call.
  EXPECT_FALSE(Showing());
  Rest(1);
  EXPECT_TRUE(Showing());
}

// ---- the states ----------------------------------------------------------------------------

TEST_F(HintTest, RestingOnAnAppointmentShowsAfterTheShortPauseAndHidesAfterThePause) {
  Hint->ApptHint(A, 5, 6, true, true, false);
  EXPECT_TRUE(Hint->Waiting());
  EXPECT_TRUE(TimerRunning());
  EXPECT_EQ(Hint->HintAppt(), A);
  Rest(399);
  EXPECT_FALSE(Showing());
  Rest(1);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(ShownText(), "9:00 - 10:30\r\nDentist");
  EXPECT_FALSE(Hint->Waiting());
  EXPECT_TRUE(TimerRunning());
  ASSERT_EQ(Shows.size(), 1u);
  EXPECT_EQ(Shows[0].Type, shtAppt);

  Rest(1999);
  EXPECT_TRUE(Showing());
  Rest(1);
  EXPECT_FALSE(Showing());
  // Idle again: waiting, stopped, set for the short pause.
  EXPECT_TRUE(Hint->Waiting());
  EXPECT_FALSE(TimerRunning());
  EXPECT_EQ(Hint->Timer()->Interval(), 400u);
  // With the timer stopped, resting longer on the same appointment brings nothing back.
  Rest(10000);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(Shows.size(), 1u);
}

TEST_F(HintTest, AnotherAppointmentReplacesAShownHintAtOnce) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(400);
  ASSERT_TRUE(Showing());
  // 500 ms of A's pause are left. B must not inherit them, so it is still up 1999 ms after its own
  // call.
  Rest(1500);
  Hint->ApptHint(B, 0, 0, true, true, false);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(ShownText(), "03.01.2000 11:00 - 04.01.2000 2:00\r\nNight shift");
  // Its own full pause starts now.
  Rest(1999);
  EXPECT_TRUE(Showing());
  Rest(1);
  EXPECT_FALSE(Showing());
}

TEST_F(HintTest, TheSameAppointmentAgainChangesNothing) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(300);
  Hint->ApptHint(A, 50, 50, true, true, false);   // pending: the wait goes on
  // 300 + 100 reaches the original 400 ms. Had the second call restarted the wait, nothing would
  // show yet.
  Rest(100);
  ASSERT_TRUE(Showing());
  Rest(1500);
  Hint->ApptHint(A, 50, 50, true, true, false);   // shown: the pause goes on
  // Likewise 1500 + 500 is the full hide pause, counted from when the hint appeared and not from
  // the repeated call.
  Rest(500);
  EXPECT_FALSE(Showing());
  // Even after it hid: the mouse must leave the appointment first.
  Hint->ApptHint(A, 50, 50, true, true, false);
  Rest(5000);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(Shows.size(), 1u);
}

TEST_F(HintTest, AfterTheControlHidesAShownHintTheNextOneShowsAtOnce) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(400);
  Hint->ReleaseHandle();
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(Hint->Waiting());
  EXPECT_FALSE(TimerRunning());
  Hint->ApptHint(B, 0, 0, true, true, false);
  EXPECT_TRUE(Showing());
}

TEST_F(HintTest, ANullAppointmentHidesTheHint) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(400);
  ASSERT_TRUE(Showing());
  Hint->ApptHint(nullptr, 0, 0, true, true, false);
  EXPECT_FALSE(Showing());
  // A null appointment resets the state completely, in contrast to ReleaseHandle: waiting again
  // and timer stopped.
  EXPECT_TRUE(Hint->Waiting());
  EXPECT_FALSE(TimerRunning());
  // Back on an appointment: the short pause again.
  Hint->ApptHint(A, 0, 0, true, true, false);
  EXPECT_FALSE(Showing());
  Rest(400);
  EXPECT_TRUE(Showing());
}

TEST_F(HintTest, AFreedAppointmentIsNeverTakenForTheHintedOne) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(400);
  ASSERT_TRUE(Showing());
  delete A;
  A = nullptr;
  // The hint must forget the freed pointer. A later appointment could be allocated at the same
  // address and would then pass for the one already hinted.
  EXPECT_EQ(Hint->HintAppt(), nullptr);
  // Leaving it still hides its hint.
  Hint->ApptHint(nullptr, 0, 0, true, true, false);
  EXPECT_FALSE(Showing());
}

TEST_F(HintTest, AppointmentHintSitsAtTheClientPointWithTheNeededSize) {
  Hint->ApptHint(A, 30, 40, true, true, false);
  Rest(400);
  ASSERT_TRUE(Showing());
  const TPoint P = Days->ClientToScreen(Point(30, 40));
  // The qualified call skips the override, so LastMaxWidth checked below is still the one the hint
  // itself passed.
  const TRect Needed = Hint->TKIRVAHint::CalcHintRect(400, "9:00 - 10:30\r\nDentist");
  EXPECT_EQ(Hint->LastMaxWidth, 400) << "wrapped at the control's width";
  EXPECT_EQ(Hint->BoundsRect(), Bounds(P.X, P.Y, Needed.Width(), Needed.Height()));
  EXPECT_EQ(Shows[0].Rect, Hint->BoundsRect());
}

TEST_F(HintTest, WithoutAControlTheHintUsesScreenPointsTheDesktopWidthAndTheLocaleFormats) {
  TTestHint H(nullptr);
  H.SetShortPause(10);
  H.ApptHint(B, 30, 40, true, true, false);
  // There is no control width to wrap at, so the desktop's width takes its place.
  EXPECT_EQ(H.LastMaxWidth, HeadlessWindows().DesktopRect().Width());
  EXPECT_EQ(H.HintRect().TopLeft(), Point(30, 40));
  // "ddddd" and "t": the locale's short date and short time.
  EXPECT_EQ(H.HintText(), "03.01.2000 11:00 - 04.01.2000 2:00\r\nNight shift");
  Rest(10);
  EXPECT_TRUE(H.IsVisible());

  H.Needed = Rect(0, 0, 50, 16);
  H.CellHint(0, 0, "Room", Rect(100, 40, 200, 60));
  // The same numbers as for a control whose client area starts at the screen origin: without a
  // control, cell coordinates are taken as screen coordinates.
  EXPECT_EQ(H.HintRect(), Rect(124, 41, 173, 56));
}

// ---- text ----------------------------------------------------------------------------------

struct TTextCase {
  // Input and expected text of one formatting case; the label names it when a check fails.
  const char* Label;
  TDateTime StartDate, EndDate, StartTime, EndTime;
  const char* Text;
  bool ShowTimes, ShowText;
  const char* Expected;
};

TEST_F(HintTest, HintTextRules) {
  // Dates appear only when start and end fall on different days. The last case gives the two dates
  // different time fractions on one day, and they must still compare as the same day. A line break
  // separates times from text only when both are present.
  const TDateTime Eve = EncodeDate(1999, 12, 24), Xmas = EncodeDate(1999, 12, 25);
  const TTextCase Cases[] = {
      {"one day", Eve, Eve, T(9, 0), T(10, 30), "Dentist", true, true,
       "9:00 - 10:30\r\nDentist"},
      {"several days", Eve, Xmas, T(21, 0), T(2, 0), "", true, false,
       "24.12.1999 21:00 - 25.12.1999 2:00"},
      {"times only", Eve, Eve, T(9, 0), T(10, 30), "Dentist", true, false, "9:00 - 10:30"},
      {"text only", Eve, Xmas, T(9, 0), T(10, 30), "Dentist", false, true, "Dentist"},
      {"nothing", Eve, Eve, T(9, 0), T(10, 30), "Dentist", false, false, ""},
      {"same day, other times", Eve + 0.25, Eve + 0.75, T(6, 0), T(18, 0), "", true, false,
       "6:00 - 18:00"},
  };
  for (const TTextCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    Hint->SetHintText(C.StartDate, C.EndDate, C.StartTime, C.EndTime, C.Text, C.ShowTimes,
                      C.ShowText);
    EXPECT_EQ(Hint->HintText(), C.Expected);
  }
}

TEST_F(HintTest, TimesUseTheControlsFormats) {
  // The control's formats take precedence over the locale formats set in SetUp, so 2:00 becomes
  // 02:00.
  Days->SetTimeFormat("hh:nn");
  Days->SetDateFormat("yyyy-mm-dd");
  Hint->SetHintText(EncodeDate(1999, 12, 24), EncodeDate(1999, 12, 25), T(21, 0), T(2, 0), "",
                    true, false);
  EXPECT_EQ(Hint->HintText(), "1999-12-24 21:00 - 1999-12-25 02:00");
}

TEST_F(HintTest, LineBreaksOfTheDescriptionAreKeptOrRemoved) {
  A->SetDescription("A\r\nB");
  Hint->ApptHint(A, 0, 0, false, true, false);
  EXPECT_EQ(Hint->HintText(), "AB");
  // Without leaving the appointment first, the next call would be ignored as a repeat and the old
  // text would stay.
  Hint->ApptHint(nullptr, 0, 0, false, true, false);
  Hint->ApptHint(A, 0, 0, false, true, true);
  EXPECT_EQ(Hint->HintText(), "A\r\nB");
  // Single carriage returns and line feeds are dropped too, at the ends as well as inside. The
  // break between times and description is not part of the description and survives.
  A->SetDescription("\nA\rB\r");
  Hint->ApptHint(nullptr, 0, 0, false, true, false);
  Hint->ApptHint(A, 0, 0, true, true, false);
  EXPECT_EQ(Hint->HintText(), "9:00 - 10:30\r\nAB");
}

// ---- the event -----------------------------------------------------------------------------

TEST_F(HintTest, TheEventCanChangeOrSuppressAHint) {
  // Both arguments are references, so what the handler leaves in them is what the window uses.
  OnShow = [](TRect& R, std::string& Text) {
    Text = "[" + Text + "]";
    R = Rect(5, 5, 105, 25);
  };
  Hint->ApptHint(A, 0, 0, false, true, false);
  Rest(400);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(ShownText(), "[Dentist]");
  EXPECT_EQ(Hint->BoundsRect(), Rect(5, 5, 105, 25));

  // An emptied text or rectangle shows nothing, and nothing is armed to hide.
  for (bool EmptyText : {true, false}) {
    SCOPED_TRACE(EmptyText ? "empty text" : "empty rectangle");
    Hint->ApptHint(nullptr, 0, 0, true, true, false);
    Hint->ReleaseHandle();
    Hint->PrepTimer(false);   // as after a shown hint: the next one shows at once
    // EmptyText is captured by value because OnShow is a fixture member and outlives this loop. A
    // rectangle with no width, 10 to 10, counts as empty despite its height.
    OnShow = [EmptyText](TRect& R, std::string& Text) {
      if (EmptyText)
        Text.clear();
      else
        R = Rect(10, 10, 10, 30);
    };
    Hint->ApptHint(B, 0, 0, true, true, false);
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(TimerRunning());
    Rest(5000);
    EXPECT_FALSE(Showing());
  }
}

// ---- cell hints ----------------------------------------------------------------------------

TEST_F(HintTest, CellHintIsCentredOverTheCell) {
  // The control's client area at the screen origin.
  const TPoint O = Days->ClientToScreen(Point(0, 0));
  // O is where the client area starts on screen with the current bounds; subtracting it moves that
  // point to (0, 0), so cell and screen coordinates coincide.
  Days->SetBounds(10 - O.X, 20 - O.Y, 400, 300);
  ASSERT_EQ(Days->ClientToScreen(Point(0, 0)), Point(0, 0));
  Hint->Needed = Rect(0, 0, 50, 16);
  Hint->CellHint(0, 1, "Room 1", Rect(100, 40, 200, 60));
  // Across: (100 - 50) / 2 = 25 from the cell's left edge, less 1, gives 124. Down: (20 - 16) / 2
  // = 2, less 1, gives 41. The hint's width and height are each one less than needed, 49 and 15.
  EXPECT_EQ(Hint->HintRect(), Rect(124, 41, 173, 56));
  EXPECT_EQ(Hint->LastRow(), 0);
  EXPECT_EQ(Hint->LastCol(), 1);
  EXPECT_EQ(Hint->HintAppt(), nullptr);
  Rest(400);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(ShownText(), "Room 1");
  ASSERT_EQ(Shows.size(), 1u);
  EXPECT_EQ(Shows[0].Type, shtCell);
  EXPECT_EQ(Shows[0].Rect, Rect(124, 41, 173, 56));

  // Elsewhere on the screen: the cell is converted from client coordinates; a hint wider
  // than the cell hangs over both sides.
  Days->SetBounds(10 - O.X + 300, 20 - O.Y + 200, 400, 300);
  Hint->Needed = Rect(0, 0, 81, 21);
  Hint->CellHint(0, 2, "A long title", Rect(0, 0, 41, 21));
  // (41 - 81) / 2 = -20, less 1, gives -21: the hint starts left of the cell, whose own corner is
  // now at (300, 200).
  EXPECT_EQ(Hint->HintRect(), Rect(300 - 21, 200 - 1, 300 - 21 + 80, 200 - 1 + 20));
}

TEST_F(HintTest, TheSameCellIsArmedAgainOnlyOnceItsHintHid) {
  const TRect Cell = Rect(100, 40, 200, 60);
  Hint->CellHint(-1, 2, "Room 2", Cell);
  Rest(300);
  Hint->CellHint(-1, 2, "Room 2", Cell);   // timer running: nothing
  Rest(100);
  ASSERT_TRUE(Showing());
  Rest(1000);
  Hint->CellHint(-1, 2, "Room 2", Cell);   // shown, timer running: nothing
  Rest(1000);
  EXPECT_FALSE(Showing());
  ASSERT_EQ(Shows.size(), 1u);

  // Hidden and idle: the same cell arms a new hint.
  Hint->CellHint(-1, 2, "Room 2", Cell);
  // Unlike an appointment, a cell need not be left before it can hint again.
  EXPECT_TRUE(TimerRunning());
  Rest(400);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Shows.size(), 2u);

  // Another cell while shown: at once.
  Hint->CellHint(-1, 3, "Room 3", Cell);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(ShownText(), "Room 3");
}

TEST_F(HintTest, AnEmptyCellTextHidesTheHint) {
  Hint->CellHint(-1, 2, "Room 2", Rect(100, 40, 200, 60));
  Rest(400);
  ASSERT_TRUE(Showing());
  Hint->CellHint(3, 2, "", Rect(100, 40, 200, 60));
  // Row 3 has no text, so the call acts like leaving the cells altogether, even though the column
  // is the same.
  EXPECT_FALSE(Showing());
  EXPECT_TRUE(Hint->Waiting());
  EXPECT_FALSE(TimerRunning());
}

TEST_F(HintTest, ACellHintEndsAnAppointmentHint) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(400);
  Hint->CellHint(-1, 0, "Room 0", Rect(100, 40, 200, 60));
  EXPECT_EQ(ShownText(), "Room 0");
  // Forgetting A here is what keeps the next ApptHint from being ignored as a repeat.
  EXPECT_EQ(Hint->HintAppt(), nullptr);
  // So the appointment hints again.
  Hint->ApptHint(A, 0, 0, true, true, false);
  EXPECT_EQ(ShownText(), "9:00 - 10:30\r\nDentist");
  EXPECT_EQ(Hint->LastCol(), -100);
}

// ---- start/end hints -----------------------------------------------------------------------

TEST_F(HintTest, StartEndHintShowsAtOnceAndStaysUntilReleased) {
  Hint->StartEndHint(Day(0), Day(0), T(9, 0), T(9, 30), 12, 14, true);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(ShownText(), "9:00 - 9:30");
  // No hide timer is armed, which is why the hint outlasts the 2000 ms pause many times over
  // below.
  EXPECT_FALSE(TimerRunning());
  ASSERT_EQ(Shows.size(), 1u);
  EXPECT_EQ(Shows[0].Type, shtStartEnd);
  const TPoint P = Days->ClientToScreen(Point(12, 14));
  EXPECT_EQ(Hint->BoundsRect().TopLeft(), P);
  Rest(60000);
  EXPECT_TRUE(Showing());

  // While shown it only moves (and takes the new size); the text stays, the event is quiet.
  Hint->StartEndHint(Day(0), Day(1), T(9, 0), T(10, 0), 40, 50, true);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Hint->BoundsRect(), Hint->HintRect());
  EXPECT_EQ(Hint->BoundsRect().TopLeft(), Days->ClientToScreen(Point(40, 50)));
  EXPECT_EQ(ShownText(), "9:00 - 9:30");
  EXPECT_EQ(Shows.size(), 1u);

  // New text is taken only when the window is not up, so the caller has to hide the hint before
  // showing another range.
  Hint->ReleaseHandle();
  EXPECT_FALSE(Showing());
  Hint->StartEndHint(Day(0), Day(1), T(9, 0), T(10, 0), 40, 50, true);
  EXPECT_EQ(ShownText(), "03.01.2000 9:00 - 04.01.2000 10:00");
}

TEST_F(HintTest, StartEndHintLeavesThePendingStateAlone) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Rest(100);
  Hint->StartEndHint(Day(0), Day(0), T(9, 0), T(9, 30), 0, 0, true);
  EXPECT_TRUE(Showing());
  EXPECT_TRUE(Hint->Waiting());
  // The appointment's short pause keeps running underneath; the immediate hint neither cancels it
  // nor changes the phase.
  EXPECT_TRUE(TimerRunning());
}

TEST_F(HintTest, TheWindowDoesNotSaveThePixelsBeneath) {
  Hint->StartEndHint(Day(0), Day(0), T(9, 0), T(9, 30), 0, 0, true);
  const TCreateParams* P = HeadlessWindows().WindowParams(Hint.get());
  ASSERT_NE(P, nullptr);
  // With CS_SAVEBITS Windows would keep a bitmap of the covered screen area and restore it when
  // the hint goes away.
  EXPECT_EQ(P->WindowClassStyle & CS_SAVEBITS, 0u);
  EXPECT_EQ(P->Kind, wkHint);
}

}  // namespace
}  // namespace kirva::test
