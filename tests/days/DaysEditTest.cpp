// The day view's in-place editor (where it opens, what it shows, when the text goes back)
// and quick entry (typing over selected cells creates an appointment).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DaysTestSupport.h"
#include "Framework/ImgList.h"
#include "KRVADays/DaysEdit.h"

namespace kirva {
namespace {

using test::Day;
using test::kMonday;
using test::T;

// The message of the exception Action raises ("no error" when none).
template <typename TAction>
std::string ErrorOf(TAction&& Action) {
  // Only exceptions derived from std::exception are caught; anything else leaves the helper and
  // fails the test. The message is copied into the returned string, so it outlives the exception
  // object.
  try {
    Action();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "no error";
}

// The shared day view (a data area of 400 x 300 pixels at (75, 30), rows of 25), a second
// control to move the focus to, and the user's keys.
class DaysEditTest : public test::DaysTest {
protected:
  void SetUp() override {
    // The base fixture comes first because Other is parented to its Form.
    DaysTest::SetUp();
    Other = std::make_unique<TCustomControl>();
    Other->SetParent(Form.get());
    Other->SetBounds(600, 0, 50, 50);
  }
  void TearDown() override {
    // Torn down in the reverse order of SetUp: the second control goes before the base fixture
    // cleans up the form it sits on.
    Other.reset();
    DaysTest::TearDown();
  }

  TInPlaceApptEditor* Editor() const { return Days->Editor(); }
  // X is a column index and Y a row index. From may lie after To, and the cell at To belongs to
  // the selection: rows 18 to 19 in half hours mean 9:00 to 10:00.
  void Select(TPoint From, TPoint To) {
    Days->SetSelStart(From);
    Days->SetSelEnd(To);
  }
  // The appointments the server holds that the table did not serve.
  std::vector<TKIRVAAppt*> NewAppts() const {
    // An appointment counts as new when its ID matches none in Served, ignoring case. The pointers
    // are borrowed from the server and dangle once a test deletes the appointment. The result
    // keeps the server's order.
    std::vector<TKIRVAAppt*> R;
    for (int I = 0; I < Server->ApptCount(); ++I) {
      TKIRVAAppt* A = Server->GetAppt(I);
      bool IsServed = false;
      for (const test::TServedAppt& S : Served) IsServed = IsServed || SameText(S.ID, A->ID());
      if (!IsServed) R.push_back(A);
    }
    return R;
  }
  // Returns the schedule names in the order the appointment holds them, so comparisons against a
  // vector check the order too.
  static std::vector<std::string> Names(const TKIRVAAppt* A) {
    std::vector<std::string> R;
    for (int I = 0; I < A->ScheduleCount(); ++I) R.push_back(A->GetSchedule(I));
    return R;
  }
  // One column of Ann on Monday with the 9:00 to 10:00 appointment "nine" in view.
  void OneColumnWithNine(const std::string& Description = "Nine o'clock") {
    // The table is filled before Connect. The description is set on the appointment afterwards,
    // because this Serve call passes only the schedule, the times and the ID.
    Serve("Ann", 0, 9, 0, 10, 0, "nine");
    Linear("Ann", kMonday, 1);
    Connect();
    Appt("nine")->SetDescription(Description);
    Days->SetTopRow(16);  // 8:00 at the top: 9:00 is the band y 80 to 130
  }

  std::unique_ptr<TCustomControl> Other;
  THeadlessInput Input;
};

// ---- where and how the editor opens ----------------------------------------------------

TEST_F(DaysEditTest, EditorLiesOverTheTextAreaOfTheAppointmentsBox) {
  OneColumnWithNine();
  TKIRVAAppt* A = Appt("nine");
  ASSERT_NE(A, nullptr);
  // The box (75, 80)-(470, 130): inside a frame of width 1, right of the 5-pixel bar,
  // inside 2-pixel margins and the 6-pixel grab handles (less their overlap with the frame).
  Days->EditAppt(0, A);
  ASSERT_TRUE(Days->Editing());
  EXPECT_EQ(Editor()->BoundsRect(), (TRect{82, 87, 468, 123}));
  EXPECT_EQ(Editor()->BorderStyle(), bsNone);
  EXPECT_EQ(Editor()->Appt(), A);
  EXPECT_TRUE(Editor()->Focused());
  // The caret starts before the text with nothing selected, which is why later tests see typed
  // characters in front of the old description, as in "abcNine".
  EXPECT_EQ(Editor()->SelStart(), 0);
  EXPECT_EQ(Editor()->SelLength(), 0);
  Days->FinishEditAppt();

  const struct {
    const char* Name;
    int FrameWidth;
    bool Bar;
    bool Handles;
    int TopRow;
    TRect Expected;
  } Cases[] = {
      // A frame of 3 is 2 on each side inside the box; no bar, no room for handles.
      {"frame 3, plain", 3, false, false, 16, TRect{79, 84, 466, 126}},
      {"frame 4, bar", 4, true, true, 16, TRect{86, 91, 464, 119}},
      // 9:00 half above the view: the editor starts at the data area's top.
      {"clipped by the headers", 1, true, true, 19, TRect{82, 30, 468, 48}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Days->SelApptAttr()->SetFrameWidth(C.FrameWidth);
    Days->ApptBar()->SetVisible(C.Bar);
    // Options start from the defaults on each pass, so a case without handles does not take them
    // away from the next one.
    TKIRVADaysOptions O = DefaultDaysOptions();
    if (!C.Handles) O = O - TKIRVADaysOptions{agoMoveAppt, agoSizeAppt};
    Days->SetOptions(O);
    // With row 19 (9:30) at the top, the box runs from y 5 to 55. Its text area would be 12 to 48,
    // and cutting it off at the data area's top, 30, leaves 30 to 48.
    Days->SetTopRow(C.TopRow);
    Days->EditAppt(0, A);
    ASSERT_TRUE(Days->Editing());
    EXPECT_EQ(Editor()->BoundsRect(), C.Expected);
    // Each edit is closed before the next case changes the frame, bar or options, so every
    // rectangle comes from a fresh opening.
    Days->FinishEditAppt();
  }
}

TEST_F(DaysEditTest, EditorStartsBelowThePictureRow) {
  OneColumnWithNine();
  TCustomImageList States;
  States.SetSize(16, 16);
  Server->SetStateImages(&States);
  // The picture row needs both an image list and a state mapped to one of its images; here the
  // mapped index is 0.
  Server->StateImageMap()->SetAlarmDisabled(0);
  Days->EditAppt(0, Appt("nine"));
  // The picture is 16 high, the row 18: the text area (82, 87)-(468, 123) starts at 105.
  EXPECT_EQ(Editor()->BoundsRect(), (TRect{82, 105, 468, 123}));
  Days->FinishEditAppt();
  // Without pictures shown there is no picture row.
  Days->SetOptions(DefaultDaysOptions() - TKIRVADaysOptions{agoShowPics});
  Days->EditAppt(0, Appt("nine"));
  EXPECT_EQ(Editor()->BoundsRect(), (TRect{82, 87, 468, 123}));
  Days->FinishEditAppt();
  // States is a local while the server belongs to the fixture, so the server must drop its pointer
  // before the list is destroyed.
  Server->SetStateImages(nullptr);
}

TEST_F(DaysEditTest, EditorTakesTheSelectedAppointmentsColourFontAndText) {
  OneColumnWithNine("Call Bob\r\nabout the\nroof");
  TKIRVAAppt* A = Appt("nine");
  Days->SelApptAttr()->Font()->SetSize(14);
  Days->SelApptAttr()->SetColor(0x00FFFF);
  Days->EditAppt(0, A);
  EXPECT_EQ(Editor()->Color(), static_cast<TColor>(0x00FFFF));
  // The font comes from the selected-appointment attributes, although this test never selects the
  // appointment itself.
  EXPECT_EQ(Editor()->Font()->Size(), 14);
  // Unformatted descriptions lose their line breaks.
  EXPECT_EQ(Editor()->Text(), "Call Bobabout theroof");
  Days->FinishEditAppt();
  // Breaks are removed with nothing put in their place, and finishing writes the joined text back
  // even though nobody typed.
  EXPECT_EQ(A->Description(), "Call Bobabout theroof");

  A->SetDescription("Two\r\nlines");
  // With formatted descriptions on, the same round trip keeps the line break.
  Days->SetOptions(DefaultDaysOptions() + TKIRVADaysOptions{agoFormattedDesc});
  // Without a selected colour: the appointment's own, else the appointment colour.
  Days->SelApptAttr()->SetColor(clDefault);
  A->SetColor(0x0080FF);
  Days->EditAppt(0, A);
  EXPECT_EQ(Editor()->Text(), "Two\r\nlines");
  EXPECT_EQ(Editor()->Color(), static_cast<TColor>(0x0080FF));
  Days->FinishEditAppt();
  EXPECT_EQ(A->Description(), "Two\r\nlines");
  // clDefault stands for "no colour of its own" at both earlier levels, so the lookup now falls
  // through to ApptAttr.
  A->SetColor(clDefault);
  Days->ApptAttr()->SetColor(0xC0C0C0);
  Days->EditAppt(0, A);
  EXPECT_EQ(Editor()->Color(), static_cast<TColor>(0xC0C0C0));
  Days->FinishEditAppt();
}

// A bad column index raises an error, while every other obstacle tried here makes EditAppt return
// quietly with no editor open.
TEST_F(DaysEditTest, EditApptOpensOnlyWhereItCan) {
  OneColumnWithNine();
  AddCol("Bob", kMonday);  // shows nothing of Ann's
  TKIRVAAppt* A = Appt("nine");
  EXPECT_EQ(ErrorOf([&] { Days->EditAppt(2, A); }), "Column index out of bounds");
  EXPECT_EQ(ErrorOf([&] { Days->EditAppt(-1, A); }), "Column index out of bounds");
  // A column that does not show it, no appointment, editing off, text not shown.
  EXPECT_EQ(ErrorOf([&] { Days->EditAppt(1, A); }), "no error");
  EXPECT_FALSE(Days->Editing());
  Days->EditAppt(0, nullptr);
  EXPECT_FALSE(Days->Editing());
  for (TKIRVADaysOption Off : {agoEditing, agoShowText}) {
    Days->SetOptions(DefaultDaysOptions() - TKIRVADaysOptions{Off});
    Days->EditAppt(0, A);
    EXPECT_FALSE(Days->Editing());
  }
  // The loop's last pass left agoShowText off, and that alone is enough for CanEdit to say no.
  EXPECT_FALSE(Days->CanEdit());
}

TEST_F(DaysEditTest, TooSmallABoxAsksOnFailEditor) {
  OneColumnWithNine();
  TKIRVAAppt* A = Appt("nine");
  // The text area is 36 pixels high; three lines of 13 do not fit.
  Days->Thresholds()->SetEditHeight(3);
  std::vector<TRect> Planned;
  // The handler is called with Fail already true and the planned bounds filled in. Leaving Fail
  // alone, as this one does, means that no editor opens.
  Days->OnFailEditor = [&](TObject* Sender, int Col, TKIRVAAppt* Ap, TRect& Bounds, bool& Fail) {
    EXPECT_EQ(Sender, Days.get());
    EXPECT_EQ(Col, 0);
    EXPECT_EQ(Ap, A);
    EXPECT_TRUE(Fail);
    Planned.push_back(Bounds);
  };
  Days->EditAppt(0, A);
  EXPECT_FALSE(Days->Editing());
  ASSERT_EQ(Planned.size(), 1u);
  EXPECT_EQ(Planned[0], (TRect{82, 87, 468, 123}));

  // Clearing Fail opens the editor at the handler's bounds: 87 + 50 gives the bottom of 137. An
  // editor placed this way has a border, unlike one that fits inside the box.
  Days->OnFailEditor = [&](TObject*, int, TKIRVAAppt*, TRect& Bounds, bool& Fail) {
    Bounds.Bottom = Bounds.Top + 50;
    Fail = false;
  };
  Days->EditAppt(0, A);
  ASSERT_TRUE(Days->Editing());
  EXPECT_EQ(Editor()->BoundsRect(), (TRect{82, 87, 468, 137}));
  EXPECT_EQ(Editor()->BorderStyle(), bsSingle);
  Days->FinishEditAppt();
  // Too narrow: ten half "Bi" widths of 5 are 50 pixels.
  Days->Thresholds()->SetEditHeight(1);
  Days->Thresholds()->SetEditWidth(78);  // 390 > 386
  // With no handler to clear Fail, a box that is too small simply stays closed.
  Days->OnFailEditor = nullptr;
  Days->EditAppt(0, A);
  EXPECT_FALSE(Days->Editing());
  // 77 * 5 = 385 fits into the 386 pixels between 82 and 468, so one step less in the threshold is
  // enough.
  Days->Thresholds()->SetEditWidth(77);
  Days->EditAppt(0, A);
  EXPECT_TRUE(Days->Editing());
  EXPECT_EQ(Editor()->BorderStyle(), bsNone);
}

// ---- closing ---------------------------------------------------------------------------

TEST_F(DaysEditTest, EscapeDiscardsTheTyping) {
  OneColumnWithNine("Nine");
  Days->EditAppt(0, Appt("nine"));
  Input.TypeText("abc");
  EXPECT_EQ(Editor()->Text(), "abcNine");
  EXPECT_EQ(Input.KeyDown(VK_ESCAPE), 0);
  EXPECT_FALSE(Days->Editing());
  EXPECT_EQ(Appt("nine")->Description(), "Nine");
  EXPECT_TRUE(Days->Focused());
  // The cancel mark must not outlast the edit it belongs to, or the next edit's text would be
  // thrown away as well.
  EXPECT_FALSE(Editor()->Cancelled());
  // The next edit is written back as usual.
  Days->EditAppt(0, Appt("nine"));
  Input.TypeText("x");
  // Moving the focus away ends the edit and writes the text back.
  Other->SetFocus();
  EXPECT_EQ(Appt("nine")->Description(), "xNine");
}

// Each way of ending an edit is run on the same appointment after typing "Dr " in front of "Nine".
// The resize case comes last because the client height is not put back afterwards.
TEST_F(DaysEditTest, TheTextGoesBackWhenTheEditEnds) {
  const struct {
    const char* Name;
    std::function<void()> End;
    bool FocusStaysOnOther;
  } Cases[] = {
      {"focus to another control", [this] { Other->SetFocus(); }, true},
      {"selection change", [this] { Days->SetSelAppt(nullptr); }, false},
      {"scroll bar", [this] { Input.ClickScroll(Days->VertScrollBar(), scLineDown); }, false},
      {"wheel", [this] { Input.Wheel(Days.get(), -1); }, false},
      {"double click", [this] { Days->DblClick(); }, false},
      {"resize", [this] { Days->SetClientHeight(280); }, false},
  };
  OneColumnWithNine("Nine");
  TKIRVAAppt* A = Appt("nine");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Earlier cases change the description, the selection, the scroll position and the focus.
    // These are set up again so that each case starts alike; EditAppt takes the focus back from
    // Other.
    A->SetDescription("Nine");
    Days->SetSelAppt(A);
    Days->SetTopRow(16);
    Days->EditAppt(0, A);
    ASSERT_TRUE(Days->Editing());
    Input.TypeText("Dr ");
    C.End();
    EXPECT_FALSE(Days->Editing());
    EXPECT_EQ(A->Description(), "Dr Nine");
    // The editor hands the focus back only when it has nowhere else to go.
    if (C.FocusStaysOnOther) {
      EXPECT_TRUE(Other->Focused());
    } else {
      EXPECT_TRUE(Days->Focused());
    }
  }
}

// EditAppt on an open editor first finishes the running edit and then loads the text anew. For
// another appointment this saves the old typing; for the same one the reloaded text already
// contains it.
TEST_F(DaysEditTest, OpeningOverAnOpenEditKeepsItsTyping) {
  Serve("Ann", 0, 9, 0, 10, 0, "nine");
  Serve("Ann", 0, 11, 0, 12, 0, "eleven");
  Linear("Ann", kMonday, 1);
  Connect();
  Appt("nine")->SetDescription("Nine");
  Appt("eleven")->SetDescription("Eleven");
  Days->SetTopRow(16);
  Days->EditAppt(0, Appt("nine"));
  Input.TypeText("x");
  Days->EditAppt(0, Appt("eleven"));
  EXPECT_EQ(Appt("nine")->Description(), "xNine");
  EXPECT_EQ(Editor()->Appt(), Appt("eleven"));
  EXPECT_EQ(Editor()->Text(), "Eleven");
  // The same appointment again: what was typed is what the editor shows.
  Input.TypeText("y");
  Days->EditAppt(0, Appt("eleven"));
  EXPECT_EQ(Editor()->Text(), "yEleven");
}

TEST_F(DaysEditTest, DestroyingTheEditedAppointmentClosesTheEditor) {
  Serve("Ann", 0, 10, 0, 11, 0, "ten");
  OneColumnWithNine();
  Days->SetSelAppt(Appt("nine"));
  Days->EditAppt(0, Appt("nine"));
  Input.TypeText("gone");
  delete Appt("nine");
  EXPECT_FALSE(Days->Editing());
  EXPECT_EQ(Days->SelAppt(), nullptr);
  EXPECT_TRUE(Days->Focused());

  // A program may edit an appointment that is not the selected one; its end closes the
  // editor all the same, which then holds nothing to write back to.
  Days->EditAppt(0, Appt("ten"));
  ASSERT_TRUE(Days->Editing());
  Input.TypeText("gone too");
  delete Appt("ten");
  EXPECT_FALSE(Days->Editing());
  EXPECT_EQ(Editor()->Appt(), nullptr);
  Days->FinishEditAppt();
  EXPECT_TRUE(Days->Focused());
}

// ---- quick entry -----------------------------------------------------------------------

class DaysQuickEntryTest : public DaysEditTest {
protected:
  void SetUp() override {
    DaysEditTest::SetUp();
    Days->SetOptions(DefaultDaysOptions() + TKIRVADaysOptions{agoQuickEntry});
    // Counts how often the view reports a quick entry, so that tests can check for exactly one
    // report or none.
    Days->OnQuickEntry = [this](TObject*) { ++QuickEntries; };
  }
  // Types Key into the view as the user would.
  void Type(char32_t Key) {
    // Keys go to the focused control. Without this, an editor or the second control that still has
    // the focus would receive the character.
    Days->SetFocus();
    Input.KeyPress(Key);
  }
  int QuickEntries = 0;
};

TEST_F(DaysQuickEntryTest, TypingOverSelectedCellsCreatesAnAppointmentAndOpensTheEditor) {
  Linear("Ann", kMonday, 2);
  Connect();
  Days->SetTopRow(16);
  Select(TPoint{1, 18}, TPoint{1, 21});  // Tuesday 9:00 to 10:30
  Type(U'w');
  const auto Created = NewAppts();
  ASSERT_EQ(Created.size(), 1u);
  TKIRVAAppt* A = Created[0];
  // The start is the top of the first row, 18 * 30 minutes = 9:00. The end is the bottom of the
  // last row, 22 * 30 minutes = 11:00, and column 1 makes it Tuesday.
  EXPECT_EQ(A->StartDateTime(), Day(1) + T(9, 0));
  EXPECT_EQ(A->EndDateTime(), Day(1) + T(11, 0));
  EXPECT_EQ(Names(A), (std::vector<std::string>{"Ann"}));
  EXPECT_FALSE(A->Persistent());
  EXPECT_EQ(Days->SelAppt(), A);
  ASSERT_TRUE(Days->Editing());
  EXPECT_EQ(Editor()->Appt(), A);
  EXPECT_EQ(Editor()->Text(), "w");
  // The caret stands behind the first character, so that the user can type on: "w" and then "ork"
  // give "work".
  EXPECT_EQ(Editor()->SelStart(), 1);
  EXPECT_EQ(QuickEntries, 1);
  EXPECT_EQ(A->Description(), "");  // until the editor writes it back
  Input.TypeText("ork");
  Other->SetFocus();
  EXPECT_EQ(A->Description(), "work");
  // The new appointment can also be found by its ID in the schedule of the selected day, not just
  // in the server's list.
  EXPECT_EQ(Server->FindSchedule("Ann", Day(1))->ApptByID(A->ID()), A);
}

// Start is the first row's top and End the last row's bottom. Over midnight, row 44 gives 22:00 on
// Monday and row 2 ends at 3 * 30 minutes, 1:30 on Tuesday. A selection made backwards gives the
// same span. The day's last row ends at 23:59:59, so the end stays on the same date.
TEST_F(DaysQuickEntryTest, TheTimesFollowTheSelection) {
  const struct {
    const char* Name;
    int Granularity;
    TPoint From, To;
    TDateTime Start, End;
  } Cases[] = {
      {"linear over midnight", 30, TPoint{0, 44}, TPoint{1, 2}, Day(0) + T(22, 0), Day(1) + T(1, 30)},
      {"backwards", 30, TPoint{1, 2}, TPoint{0, 44}, Day(0) + T(22, 0), Day(1) + T(1, 30)},
      {"the last row", 30, TPoint{0, 46}, TPoint{0, 47}, Day(0) + T(23, 0), Day(0) + T(23, 59, 59)},
      {"the last row in hours", 60, TPoint{1, 23}, TPoint{1, 23}, Day(1) + T(23, 0), Day(1) + T(23, 59, 59)},
      {"one cell of five minutes", 5, TPoint{0, 0}, TPoint{0, 0}, Day(0) + T(0, 0), Day(0) + T(0, 5)},
  };
  Linear("Ann", kMonday, 2);
  Connect();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Row numbers depend on the granularity, so it is set before the cells are selected.
    Days->SetGranularity(C.Granularity);
    Select(C.From, C.To);
    Type(U'q');
    const auto Created = NewAppts();
    ASSERT_EQ(Created.size(), 1u);
    EXPECT_EQ(Created[0]->StartDateTime(), C.Start);
    // Times are fractions of a day, so the end is compared with a tolerance; 1e-9 days is less
    // than a tenth of a millisecond.
    EXPECT_NEAR(Created[0]->EndDateTime(), C.End, 1e-9);
    EXPECT_EQ(Names(Created[0]), (std::vector<std::string>{"Ann"}));
    // Clearing the selection ends the edit while the appointment still exists. Deleting it then
    // lets the next pass find exactly one new appointment.
    Days->SetSelAppt(nullptr);
    delete Created[0];
  }
}

// Three columns selected side by side give one appointment on three schedules, not three
// appointments. D lies outside the selection and is left out.
TEST_F(DaysQuickEntryTest, ComparativeSelectionMakesOneSharedAppointment) {
  Comparative({"A", "B", "C", "D"}, kMonday);
  Connect();
  Days->SetTopRow(16);
  Select(TPoint{0, 18}, TPoint{2, 19});
  Type(U'm');
  const auto Created = NewAppts();
  ASSERT_EQ(Created.size(), 1u);
  TKIRVAAppt* A = Created[0];
  EXPECT_EQ(Names(A), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(A->Shared());
  EXPECT_EQ(A->ConnectionCount(), 3);
  EXPECT_EQ(A->StartDateTime(), Day(0) + T(9, 0));
  EXPECT_EQ(A->EndDateTime(), Day(0) + T(10, 0));
  EXPECT_EQ(Editor()->Text(), "m");
}

TEST_F(DaysQuickEntryTest, NothingIsCreatedWithoutASelectionOfEmptyCells) {
  Serve("Ann", 0, 9, 0, 10, 0, "nine");
  AddCol("Ann", Day(0));
  AddCol("Bob", Day(1));
  Connect();
  // QuickEntries is never reset between the calls, so a single unwanted report would also fail
  // each check that follows.
  const auto NothingFor = [&](const char* Why, char32_t Key) {
    SCOPED_TRACE(Why);
    Type(Key);
    EXPECT_TRUE(NewAppts().empty());
    EXPECT_FALSE(Days->Editing());
    EXPECT_EQ(QuickEntries, 0);
  };
  NothingFor("no selection", U'a');
  Select(TPoint{0, 4}, TPoint{0, 6});
  // The selection is an ordinary run of empty cells, which leaves the key itself as the reason for
  // refusing.
  NothingFor("a control character", U'\r');
  NothingFor("another control character", 27);
  Days->SetSelAppt(Appt("nine"));
  NothingFor("an appointment selected", U'a');
  Days->SetSelAppt(nullptr);
  for (TKIRVADaysOption Off : {agoQuickEntry, agoEditing, agoShowText}) {
    // The set operators work from left to right: quick entry is added first and Off removed
    // afterwards, so the pass for agoQuickEntry really does turn it off.
    Days->SetOptions(DefaultDaysOptions() + TKIRVADaysOptions{agoQuickEntry} -
                     TKIRVADaysOptions{Off});
    NothingFor("an option off", U'a');
  }
  // All options are back on, so the remaining cases fail for their own reasons.
  Days->SetOptions(DefaultDaysOptions() + TKIRVADaysOptions{agoQuickEntry});
  // Ann on Monday to Bob on Tuesday: accepted as an extension, but no cell is selected.
  Select(TPoint{0, 4}, TPoint{1, 6});
  // A valid selection is not enough for quick entry: these hand-added columns differ in both name
  // and day, and the range between them holds no selected cell.
  ASSERT_TRUE(Days->ValidSelection());
  NothingFor("a selection of nothing", U'a');
  // The application declines.
  Select(TPoint{0, 4}, TPoint{0, 6});
  Days->OnCreateQuickEntry = [](TObject*, std::string&, TDate&, TTime&, TDate&, TTime&,
                                bool& Confirm) { Confirm = false; };
  NothingFor("declined", U'a');
  // No server to create it on.
  Days->OnCreateQuickEntry = nullptr;
  // This comes last because the view has no server afterwards. The declining handler was removed
  // first, so that only the missing server can stop the entry.
  Days->SetServer(nullptr);
  NothingFor("no server", U'a');
}

TEST_F(DaysQuickEntryTest, OnCreateQuickEntryMayChangeEverything) {
  Linear("Ann", kMonday, 2);
  Connect();
  Days->SetTopRow(16);
  Select(TPoint{0, 18}, TPoint{0, 19});
  // The handler sees the proposed values, with dates and times apart and the ID empty, and may
  // overwrite them by reference. Moving the end to Tuesday 12:00 turns the one-hour proposal into
  // a 27-hour appointment.
  Days->OnCreateQuickEntry = [&](TObject* Sender, std::string& ID, TDate& SD, TTime& ST,
                                 TDate& ED, TTime& ET, bool& Confirm) {
    EXPECT_EQ(Sender, Days.get());
    EXPECT_TRUE(Confirm);
    EXPECT_EQ(ID, "");
    EXPECT_EQ(SD, Day(0));
    EXPECT_EQ(ST, T(9, 0));
    EXPECT_EQ(ED, Day(0));
    EXPECT_EQ(ET, T(10, 0));
    ID = "mine";
    ET = T(12, 0);
    ED = Day(1);
  };
  Type(U'z');
  TKIRVAAppt* A = Appt("mine");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->EndDateTime(), Day(1) + T(12, 0));
  EXPECT_EQ(Editor()->Text(), "z");
}

// The handler's values are checked before anything is kept. The error comes out of the key press,
// and the appointment count, the selection and the editor are as if nothing had been typed. IDs
// are compared without regard to case, so "TAKEN" collides with "taken".
TEST_F(DaysQuickEntryTest, RefusedValuesLeaveNothingBehind) {
  Serve("Ann", 0, 9, 0, 10, 0, "taken");
  Linear("Ann", kMonday, 1);
  Connect();
  // The served appointment is already counted here, so the check is against this number and not
  // against zero.
  const int Before = Server->ApptCount();
  const struct {
    const char* Name;
    TCreateQuickEntryEvent Handler;
    const char* Error;
  } Cases[] = {
      {"an ID in use",
       [](TObject*, std::string& ID, TDate&, TTime&, TDate&, TTime&, bool&) { ID = "TAKEN"; },
       "Could not create new appointment. Appointment with given ID already exists"},
      {"the end before the start",
       [](TObject*, std::string&, TDate& SD, TTime&, TDate& ED, TTime&, bool&) { ED = SD - 1; },
       "Invalid start and end dates"},
      {"an empty span",
       [](TObject*, std::string&, TDate&, TTime& ST, TDate&, TTime& ET, bool&) { ET = ST; },
       "Invalid start and end times"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Rows 30 and 31 are 15:00 to 16:00, well away from the served appointment. The selection is
    // made anew for each case.
    Select(TPoint{0, 30}, TPoint{0, 31});
    Days->OnCreateQuickEntry = C.Handler;
    EXPECT_EQ(ErrorOf([&] { Type(U'a'); }), C.Error);
    EXPECT_EQ(Server->ApptCount(), Before);
    EXPECT_EQ(Days->SelAppt(), nullptr);
    EXPECT_FALSE(Days->Editing());
  }
}

TEST_F(DaysQuickEntryTest, TheTypedCharacterIsKeptWhenNoEditorCanOpen) {
  Linear("Ann", kMonday, 1);
  Connect();
  Days->SetTopRow(16);
  // Ten lines of 13 pixels need 130, far more than a single row of 25 offers, so the editor cannot
  // open by itself.
  Days->Thresholds()->SetEditHeight(10);
  Select(TPoint{0, 18}, TPoint{0, 18});
  Type(U'ä');
  auto Created = NewAppts();
  ASSERT_EQ(Created.size(), 1u);
  EXPECT_EQ(Days->SelAppt(), Created[0]);
  EXPECT_FALSE(Days->Editing());
  // With no editor to hold it, the character goes straight into the description, and the quick
  // entry is still reported.
  EXPECT_EQ(Created[0]->Description(), "ä");
  EXPECT_EQ(QuickEntries, 1);

  // A handler that enlarges the editor opens it with the character.
  Days->SetSelAppt(nullptr);
  Days->OnFailEditor = [](TObject*, int, TKIRVAAppt*, TRect& Bounds, bool& Fail) {
    // 200 pixels exceed the 130 that the threshold asks for.
    Bounds.Bottom = Bounds.Top + 200;
    Fail = false;
  };
  Select(TPoint{0, 22}, TPoint{0, 22});
  Type(U'b');
  Created = NewAppts();
  // The first appointment still exists, so there are two now; the test expects the server to list
  // the newer one last.
  ASSERT_EQ(Created.size(), 2u);
  ASSERT_TRUE(Days->Editing());
  EXPECT_EQ(Editor()->Appt(), Created[1]);
  EXPECT_EQ(Editor()->Text(), "b");
  EXPECT_EQ(Editor()->SelStart(), 1);
  EXPECT_EQ(Editor()->BorderStyle(), bsSingle);
  // Once an editor is open the character lives only there, and the description stays empty until
  // the edit ends.
  EXPECT_EQ(Created[1]->Description(), "");
}

TEST_F(DaysQuickEntryTest, OnlyTheAppointmentJustCreatedIsEdited) {
  Serve("Ann", 0, 14, 0, 15, 0, "other");
  Linear("Ann", kMonday, 1);
  Connect();
  Appt("other")->SetDescription("Other");
  Days->SetTopRow(16);
  // A handler that keeps another appointment selected.
  Days->OnSelectingAppt = [this](TObject*, TKIRVAAppt*& A) {
    // Only a real appointment is replaced. A null passes through, so clearing the selection still
    // works.
    if (A) A = Appt("other");
  };
  Select(TPoint{0, 18}, TPoint{0, 19});
  Type(U'k');
  const auto Created = NewAppts();
  ASSERT_EQ(Created.size(), 1u);
  // Selection and editing part ways here: the view selects what the handler chose, while the
  // editor opens on the new appointment. Otherwise the typed "k" would end up in the description
  // of "other".
  EXPECT_EQ(Days->SelAppt(), Appt("other"));
  ASSERT_TRUE(Days->Editing());
  EXPECT_EQ(Editor()->Appt(), Created[0]);
  Days->FinishEditAppt();
  EXPECT_EQ(Created[0]->Description(), "k");
  EXPECT_EQ(Appt("other")->Description(), "Other");
}

}  // namespace
}  // namespace kirva
