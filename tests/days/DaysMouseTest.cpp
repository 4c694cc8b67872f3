// The day view's mouse: what a press would drag and the cursor it shows, the control's own
// drags with their inverted feedback and veto events, and appointments dragged and dropped
// within a view and between views of one server.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "KRVADays/Days.h"
#include "KRVAServer/KRVAServer.h"
#include "DaysTestSupport.h"

namespace kirva {
namespace {

using test::Day;
using test::T;
// Date-times compared to the millisecond, the resolution the suite computes in.
std::int64_t Ms(TDateTime V) { return std::llround(V * MSecsPerDay); }
// Two times that differ by less than half a millisecond can still compare equal, which absorbs the
// floating-point error of adding a day and a time of day as fractions. A failure prints whole
// milliseconds, not dates.
#define EXPECT_TIME(A, B) EXPECT_EQ(Ms(A), Ms(B))

// The figures still showing on the screen: inverted drawing removes a figure drawn twice,
// so what was drawn an odd number of times is what the user sees.
struct TFigure {
  std::vector<TPoint> Points;
  TPenData Pen;
  bool operator==(const TFigure& O) const {
    // The pen takes part in the comparison, so the same points drawn with another mode or width
    // count as a different figure and do not cancel the first.
    return Pen == O.Pen && Points.size() == O.Points.size() &&
           std::equal(Points.begin(), Points.end(), O.Points.begin(),
                      [](TPoint A, TPoint B) { return A.X == B.X && A.Y == B.Y; });
  }
};

// Replays the recorded polylines in drawing order and toggles each one: a figure equal to one
// already showing removes it, otherwise it is added. An outline drawn at row 20, drawn there again
// and then drawn at row 22 leaves just the one at row 22. The result keeps drawing order, which
// the multi-day tests rely on when they index Monday's segment before Tuesday's.
std::vector<TFigure> Showing(const TMetafile* M) {
  std::vector<TFigure> Shown;
  // A control with no recorded drawing counts as showing nothing, so callers need no null check.
  if (!M) return Shown;
  for (const TMetaRecord& R : M->Records()) {
    if (R.Kind != mrPolyline) continue;
    TFigure F{R.Points, R.State.Pen};
    auto It = std::find(Shown.begin(), Shown.end(), F);
    if (It != Shown.end()) {
      Shown.erase(It);
    } else {
      Shown.push_back(F);
    }
  }
  return Shown;
}

// The outline expected for a block of cells: a closed path of five points, the last repeating the
// first. The right and bottom sides lie 2 pixels inside the rectangle, so a rectangle from x = 100
// to 175 gives sides at 100 and 173. The order of the points matters, since figures are compared
// point by point.
std::vector<TPoint> Box(const TRect& R) {
  return {{R.Left, R.Top}, {R.Right - 2, R.Top}, {R.Right - 2, R.Bottom - 2},
          {R.Left, R.Bottom - 2}, {R.Left, R.Top}};
}

// The arguments of one OnDropAppt call, with the separate date and time arguments added into
// single date-times.
struct TDrop {
  TKIRVAAppt* Appt;
  std::string SchedName;
  TDateTime Start, End;
  bool Share;
};

class DaysMouseTest : public ::testing::Test {
protected:
  void SetUp() override {
    HeadlessClock().Reset();
    // A fixed clock keeps anything that depends on the current time the same on every run.
    HeadlessClock().SetNow(EncodeDateTime(2000, 1, 1, 10, 15, 30, 0));
    // The hint tests compare literal text such as "03.01.2000 23:30", so the formats are pinned
    // here and the saved settings go back in TearDown; otherwise later tests in the same process
    // would inherit them.
    SavedSettings = FormatSettings();
    FormatSettings().ShortTimeFormat = "h:nn";
    FormatSettings().ShortDateFormat = "dd.mm.yyyy";
    Server = std::make_unique<TKIRVAServer>();
    Form = std::make_unique<TCustomControl>();
    // Both views are 400 pixels wide, at x = 0 and x = 450, so they stand side by side on the form
    // without overlapping and a drag can pass from one to the other.
    Form->SetBounds(0, 0, 900, 450);
    // Columns: Room A on Monday, Tuesday and Wednesday, Room B on Monday; the second view
    // shows Room B on Monday and Tuesday.
    Days = MakeDays(0, {{"Room A", 0}, {"Room A", 1}, {"Room A", 2}, {"Room B", 0}});
    Other = MakeDays(450, {{"Room B", 0}, {"Room B", 1}});
    // The window handles are created only after both views are on the form, and the messages this
    // queues are handled before a test sends its first mouse input.
    Form->HandleNeeded();
    Application().ProcessMessages();
  }
  // The form goes first because it owns the views, and these are connected to the server;
  // destroying the server first would leave them pointing at a dead object.
  void TearDown() override {
    Form.reset();
    Server.reset();
    SetFormatSettings(SavedSettings);
    HeadlessClock().Reset();
  }

  // Builds a view owned by the form, so tests need not delete it. Cols pairs a schedule name with
  // a day offset from Day(0), the Monday 03.01.2000, and On replaces the fixture's server when it
  // is given.
  TKIRVADays* MakeDays(int Left, const std::vector<std::pair<std::string, int>>& Cols,
                       TKIRVAServer* On = nullptr) {
    auto* D = new TKIRVADays(Form.get());
    D->SetParent(Form.get());
    D->SetBorderStyle(bsNone);
    D->SetBounds(Left, 0, 400, 430);
    // With automatic sizing off the columns keep the 75 pixels set below, which the pixel
    // positions and expected sizes in the tests are worked out from.
    D->SetAutoSizeCols(false);
    D->SetServer(On ? On : Server.get());
    for (const auto& [Name, Offset] : Cols) {
      TKIRVADaysCol* C = D->Cols()->Add();
      C->SetSchedule(Name, Day(Offset));
      C->SetWidth(75);
      C->SetTitle(Name);
    }
    // Rows are half hours, so row 16 is 16 * 30 minutes = 08:00. The 430 pixels of height less a
    // 30 pixel header leave room for 16 rows of 25 pixels.
    D->SetTopRow(16);  // 08:00; rows 16 to 31 are in view
    return D;
  }

  // An appointment made as a loader makes it: not modified, nothing posted.
  TKIRVAAppt* Appt(const std::string& Name, int Offset, TDateTime Start, TDateTime End,
                   int EndOffset = -1) {
    TKIRVAAppt* A = Server->dbNewAppt("");
    // A negative EndOffset, the default, means the appointment ends on the day it starts.
    A->SetStartEnd(Day(Offset), Start, Day(EndOffset < 0 ? Offset : EndOffset), End);
    A->AddSchedule(Name);
    Server->dbPostAppt(A);
    Server->RefreshConnections(A);
    return A;
  }

  // A point inside a data cell, DX / DY pixels from its top-left corner.
  static TPoint Cell(TKIRVADays* D, int Col, int Row, int DX = 10, int DY = 10) {
    // The virtual rectangle is also usable for rows scrolled out of view, which the expected
    // outlines need when they begin at row 0 of the next day.
    const TRect R = D->VirtualCellRect(Col, Row);
    return {R.Left + DX, R.Top + DY};
  }
  // The middle of an appointment's top grab handle in a column.
  static TPoint TopHandle(TKIRVADays* D, int Col, TKIRVAAppt* A) {
    // Takes the rectangle afresh at each call, because scrolling, resizing or moving the
    // appointment shifts the handle. A point taken before such a change must not be reused after
    // it.
    const TRect R = D->GetApptRect(Col, A);
    return {R.Left + 10, R.Top + 2};
  }
  static TPoint BottomHandle(TKIRVADays* D, int Col, TKIRVAAppt* A) {
    const TRect R = D->GetApptRect(Col, A);
    return {R.Left + 10, R.Bottom - 2};
  }

  void Press(TKIRVADays* D, TPoint P) { Input.MouseDown(D, P.X, P.Y); }
  void Move(TKIRVADays* D, TPoint P) { Input.MouseMove(D, P.X, P.Y); }
  void Release(TKIRVADays* D, TPoint P) { Input.MouseUp(D, P.X, P.Y); }

  // Picks the appointment up by its top handle in Days' column Col and lets it go over
  // the cell (ToCol, ToRow) of To; Mods are held from the press on.
  void DragAppt(TKIRVAAppt* A, int Col, TKIRVADays* To, int ToCol, int ToRow,
                TShiftState Mods = {}) {
    // The modifiers are set before the press because the view takes them from there, as the test
    // that holds Shift only for the press shows.
    Input.SetModifiers(Mods);
    const TPoint P = TopHandle(Days, Col, A);
    Press(Days, P);
    // The first move is small and stays in the source view: 8 pixels are enough to turn the press
    // into a drag, while 3 are not. Only then does the pointer travel to the target.
    Move(Days, {P.X, P.Y + 8});  // past the threshold
    Move(To, Cell(To, ToCol, ToRow, 20, 3));
    Release(To, Cell(To, ToCol, ToRow, 20, 3));
    // Input lives as long as the fixture, so held keys would otherwise carry over into the next
    // drag of a table-driven test.
    Input.SetModifiers({});
  }

  std::vector<std::string> Names(const TKIRVAAppt* A) const {
    std::vector<std::string> N;
    for (int I = 0; I < A->ScheduleCount(); ++I) N.push_back(A->GetSchedule(I));
    return N;
  }
  // A schedule the server does not know for that day counts as not containing the appointment, so
  // the negative checks also hold where no such schedule was ever created. Membership is by object
  // identity, not by equal times or names.
  bool InSchedule(const TKIRVAAppt* A, const std::string& Name, int Offset) const {
    const TKIRVASched* S = Server->FindSchedule(Name, Day(Offset));
    if (!S) return false;
    for (int I = 0; I < S->ApptCount(); ++I)
      if (S->GetAppt(I) == A) return true;
    return false;
  }
  // Must be installed on the view that receives the drop, since that is the view whose event
  // fires. The handler captures the fixture, and it copies the arguments because the test looks at
  // them after the drop has finished.
  void RecordDrops(TKIRVADays* D) {
    D->OnDropAppt = [this](TKIRVAAppt* A, const std::string& Name, TDate SD, TTime ST,
                           TDate ED, TTime ET, bool Share, bool& Confirm) {
      Drops.push_back({A, Name, SD + ST, ED + ET, Share});
      Confirm = ConfirmDrops;
    };
  }

  static THeadlessWindows& Screen() { return HeadlessWindows(); }
  // Tests clear the screen drawing before a drag so that this counts only the figures of that
  // drag. An empty result after the release shows that each outline was drawn a second time in
  // exactly the same place.
  std::vector<TFigure> ShowingOn(TKIRVADays* D) { return Showing(Screen().ScreenDrawing(D)); }

  TFormatSettings SavedSettings;
  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TCustomControl> Form;
  TKIRVADays* Days = nullptr;
  TKIRVADays* Other = nullptr;
  THeadlessInput Input;
  std::vector<TDrop> Drops;
  bool ConfirmDrops = true;
};

// ---- what a press would drag ---------------------------------------------------------------

TEST_F(DaysMouseTest, ZonesGiveTheirDragKindAndCursor) {
  // 9:00 to 10:00 covers rows 18 and 19, so the block is about 50 pixels tall. That leaves a body
  // between the two handles, which is probed 20 pixels below the top.
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  Days->SetSelAppt(A);
  const TRect Hdr = Days->CellRect(1, -1);
  const TRect RowHdr = Days->CellRect(-1, 18);
  const TRect ApptR = Days->GetApptRect(0, A);
  struct TCase {
    const char* Where;
    TPoint P;
    TKIRVADaysState State;
    // Neighbouring points pin the edges of the zones: 4 pixels from a header's right edge still
    // sizes the column, 5 pixels does not. The last point, x = 380, lies beyond the row header and
    // four columns of 75 pixels each, which end at 375.
    TCursor Cursor;
  } Cases[] = {
      {"right 4 pixels of a column header", {Hdr.Right - 4, Hdr.Top + 5}, agsSizeCol, crHSplit},
      {"5 pixels left of the header edge", {Hdr.Right - 5, Hdr.Top + 5}, agsNormal, crDefault},
      {"bottom of a row header", {20, RowHdr.Bottom - 2}, agsSizeRow, crVSplit},
      {"bottom of the column header band", {Hdr.Left + 10, Hdr.Bottom - 3}, agsSizeColHdr,
       crVSplit},
      {"bottom of the corner", {10, Hdr.Bottom - 3}, agsSizeColHdr, crVSplit},
      {"right of the row header", {72, RowHdr.Top + 5}, agsSizeRowHdr, crHSplit},
      {"top handle of the selected appointment", {ApptR.Left + 10, ApptR.Top + 5},
       agsMoveAppt, crDrag},
      {"bottom handle of the selected appointment", {ApptR.Left + 10, ApptR.Bottom - 5},
       agsSizeAppt, crSizeNS},
      {"body of the selected appointment", {ApptR.Left + 10, ApptR.Top + 20}, agsNormal,
       crDefault},
      {"a plain data cell", Cell(Days, 1, 20), agsNormal, crDefault},
      {"right of the last column", {380, 200}, agsNormal, crDefault},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Where);
    TKIRVADaysCoord Coord;
    Days->PtToCell(C.P.X, C.P.Y, Coord);
    EXPECT_EQ(Days->CanDragWhat(Coord), C.State);
    // No button is down here; the cursor has to follow from the hover alone and agree with what
    // CanDragWhat said for the same point.
    Move(Days, C.P);
    EXPECT_EQ(Input.Cursor(), C.Cursor);
    EXPECT_EQ(Days->HitTestPoint().X, C.P.X);
  }

  // An appointment that is not selected has no handles.
  Days->SetSelAppt(nullptr);
  TKIRVADaysCoord Coord;
  Days->PtToCell(ApptR.Left + 10, ApptR.Top + 2, Coord);
  // CanDragWhat only answers for the current selection. A press on this spot can still begin a
  // drag, because the press selects the appointment first.
  EXPECT_EQ(Days->CanDragWhat(Coord), agsNormal);
}

// The two header points are hit-tested once and then asked about under changing options, so a
// different answer can only come from the option, the design mode or the template.
TEST_F(DaysMouseTest, OptionsDesignTimeAndTemplatesDecideWhatMayBeDragged) {
  const TRect Hdr = Days->CellRect(1, -1);
  TKIRVADaysCoord Edge, Middle;
  Days->PtToCell(Hdr.Right - 2, Hdr.Top + 5, Edge);
  Days->PtToCell(Hdr.Left + 20, Hdr.Top + 5, Middle);
  TKIRVADaysOptions Opts = Days->Options();
  Opts.Exclude(agoSizeCols);
  Days->SetOptions(Opts);
  EXPECT_EQ(Days->CanDragWhat(Edge), agsNormal);
  EXPECT_EQ(Days->CanDragWhat(Middle), agsNormal);  // moving columns is off by default
  Opts.Include(agoMoveCols);
  Days->SetOptions(Opts);
  EXPECT_EQ(Days->CanDragWhat(Middle), agsMoveCol);

  // In the designer the headers can be sized and columns moved whatever the options say;
  // the designer asks through its hit test.
  Days->SetOptions(TKIRVADaysOptions{});
  Days->SetDesigning(true);
  EXPECT_EQ(Days->CanDragWhat(Edge), agsSizeCol);
  EXPECT_EQ(Days->CanDragWhat(Middle), agsMoveCol);
  Days->SetDesigning(false);

  // A linear template keeps its days in order.
  Days->Template()->SetLinearName("Room A");
  Days->Template()->SetLinearStartDate(Day(0));
  Days->Template()->SetLinearDayCount(3);
  Days->Template()->SetActiveTemplate(agtLinear);
  // Moving columns is switched on explicitly, which leaves the linear template as the only reason
  // for the refusal below.
  Days->SetOptions(DefaultDaysOptions() + TKIRVADaysOptions{agoMoveCols});
  // The template replaces the columns, so the header position is taken again and the assertion
  // checks that the point still falls on column 1. Without it, agsNormal could just mean that the
  // point hit nothing.
  const TRect LinearHdr = Days->CellRect(1, -1);
  Days->PtToCell(LinearHdr.Left + 20, LinearHdr.Top + 5, Middle);
  ASSERT_EQ(Middle.Col, 1);
  EXPECT_EQ(Days->CanDragWhat(Middle), agsNormal);
}

// Opens the protected designer hit test to the test; it adds no behaviour.
class TDesignView : public TKIRVADays {
public:
  using TKIRVADays::TKIRVADays;
  int HitTest(int X, int Y) { return DesignHitTest(X, Y); }
};

TEST_F(DaysMouseTest, DesignerHitTestWantsTheMouseOnlyWhereSomethingCanBeDragged) {
  auto* D = new TDesignView(Form.get());
  D->SetParent(Form.get());
  D->SetBounds(0, 0, 300, 300);
  D->SetAutoSizeCols(false);
  D->Cols()->Add()->SetWidth(80);
  D->SetOptions(TKIRVADaysOptions{});
  D->SetDesigning(true);
  // The column is 80 pixels wide, so 78 lies 2 pixels inside its right edge, in the sizing zone. A
  // result of -1 says the control wants the mouse for itself, 0 leaves it to the designer.
  EXPECT_EQ(D->HitTest(D->RowHdrWidth() + 78, 10), -1);  // a column's right edge
  EXPECT_EQ(D->HitTest(D->RowHdrWidth() + 20, 10), 0);   // one column only: no move
  EXPECT_EQ(D->HitTest(D->RowHdrWidth() + 20, 100), 0);  // a data cell
}

// ---- the control's own drags ---------------------------------------------------------------

TEST_F(DaysMouseTest, SizingDragsDrawInvertedLinesAndEndInTheirEvents) {
  struct TCase {
    const char* What;
    TKIRVADaysState State;
    TPoint From;
    TPoint To;
    // A pointer to the event member lets one loop attach its handler to a different event for each
    // case.
    TDragRowColEvent TKIRVADays::*Event;
    int Index;
    int NewInfo;
    bool Vertical;  // the line is vertical (sizing widths)
  };
  const TRect Hdr = Days->CellRect(1, -1);
  const TRect RowHdr = Days->CellRect(-1, 18);
  // The new size is the old one plus the pointer's travel, not the pointer's distance from an
  // edge. Column 1 goes from Right - 2 to Right - 22, so 75 - 20 = 55; the header band goes from
  // 28 to 40, so 30 + 12 = 42; the row header goes from 73 to 60, so 75 - 13 = 62. Sizes that
  // belong to no single row or column report index 0.
  const TCase Cases[] = {
      {"column 1 narrower", agsSizeCol, {Hdr.Right - 2, 10}, {Hdr.Right - 22, 200},
       &TKIRVADays::OnSizeCol, 1, 55, true},
      {"column 1 wider", agsSizeCol, {Hdr.Right - 2, 10}, {Hdr.Right + 10, 10},
       &TKIRVADays::OnSizeCol, 1, 87, true},
      {"rows", agsSizeRow, {20, RowHdr.Bottom - 2}, {20, RowHdr.Bottom + 8},
       &TKIRVADays::OnSizeRow, 0, 35, false},
      {"column header band", agsSizeColHdr, {Hdr.Left + 10, 28}, {Hdr.Left + 10, 40},
       &TKIRVADays::OnSizeColHdr, 0, 42, false},
      {"row header", agsSizeRowHdr, {73, 100}, {60, 100}, &TKIRVADays::OnSizeRowHdr, 0, 62,
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<std::pair<int, int>> Fired;
    (Days->*C.Event) = [&](TObject* Sender, int Index, int& NewInfo, bool& Confirm) {
      EXPECT_EQ(Sender, Days);
      EXPECT_TRUE(Confirm);
      Fired.emplace_back(Index, NewInfo);
    };
    const int ColWidth = Days->Cols()->Items(1)->Width();
    const int RowHeight = Days->RowHeight(), HdrHeight = Days->ColHdrHeight(),
              HdrWidth = Days->RowHdrWidth();
    Screen().ClearScreenDrawing(Days);
    Press(Days, C.From);
    EXPECT_EQ(Days->State(), C.State);
    Move(Days, C.To);
    // One dotted XOR line through the pointer across the whole client area.
    const auto Shown = ShowingOn(Days);
    ASSERT_EQ(Shown.size(), 1u);
    const std::vector<TPoint> Line =
        C.Vertical ? std::vector<TPoint>{{C.To.X, 0}, {C.To.X, Days->ClientHeight()}}
                   : std::vector<TPoint>{{0, C.To.Y}, {Days->ClientWidth(), C.To.Y}};
    // Borrowing the drawn figure's own pen makes this compare the points alone; the pen's mode,
    // style, width and colour are checked one by one below, which gives clearer failures.
    EXPECT_TRUE((Shown[0] == TFigure{Line, Shown[0].Pen})) << C.What;
    EXPECT_EQ(Shown[0].Pen.Mode, pmXor);
    EXPECT_EQ(Shown[0].Pen.Style, psDot);
    EXPECT_EQ(Shown[0].Pen.Width, 1);
    EXPECT_EQ(Shown[0].Pen.Color, clBlack);
    Release(Days, C.To);
    // The release draws the line once more in the same place, which takes it off the screen.
    EXPECT_TRUE(ShowingOn(Days).empty());
    EXPECT_EQ(Days->State(), agsNormal);
    ASSERT_EQ(Fired.size(), 1u);
    EXPECT_EQ(Fired[0], std::make_pair(C.Index, C.NewInfo));
    // Checks that the confirmed size reached the matching property, then puts the old size back
    // for the next case. The default branch serves the row header, the one state not named.
    switch (C.State) {
      case agsSizeCol:
        EXPECT_EQ(Days->Cols()->Items(1)->Width(), C.NewInfo);
        Days->Cols()->Items(1)->SetWidth(ColWidth);
        break;
      case agsSizeRow:
        EXPECT_EQ(Days->RowHeight(), C.NewInfo);
        Days->SetRowHeight(RowHeight);
        break;
      case agsSizeColHdr:
        EXPECT_EQ(Days->ColHdrHeight(), C.NewInfo);
        Days->SetColHdrHeight(HdrHeight);
        break;
      default:
        EXPECT_EQ(Days->RowHdrWidth(), C.NewInfo);
        Days->SetRowHdrWidth(HdrWidth);
        break;
    }
    (Days->*C.Event) = nullptr;
  }
  // The canvas gets its pen back after every figure.
  EXPECT_EQ(Days->Canvas()->Pen()->Mode(), pmCopy);
  EXPECT_EQ(Days->Canvas()->Pen()->Style(), psSolid);
}

// A sizing drag released at the ends of the coordinate range hands its event the new size
// saturated, and the setter clamps it as it clamps any value.
TEST_F(DaysMouseTest, SizingDragsToTheEndsOfTheRangeGiveSaturatedSizes) {
  // Take the column, pressed at x = P: the exact new width is Min - P + 75. P lies to the right of
  // the row header and so is greater than 75, which puts the sum below Min. The event must then
  // receive Min itself and not a value wrapped round to a large positive width.
  constexpr int Min = std::numeric_limits<int>::min();
  const TRect Hdr = Days->CellRect(1, -1);
  const TRect RowHdr = Days->CellRect(-1, 18);
  struct TCase {
    const char* What;
    TPoint From, To;
    TDragRowColEvent TKIRVADays::*Event;
    int NewInfo;
  };
  // Released at the least coordinate, the travel exceeds what an int holds.
  const TCase Cases[] = {
      {"column", {Hdr.Right - 2, 10}, {Min, 10}, &TKIRVADays::OnSizeCol, Min},
      {"rows", {20, RowHdr.Bottom - 2}, {20, Min}, &TKIRVADays::OnSizeRow, Min},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<int> Fired;
    (Days->*C.Event) = [&](TObject*, int, int& NewInfo, bool&) { Fired.push_back(NewInfo); };
    Press(Days, C.From);
    Move(Days, C.To);
    // The pointer's position at the release gives the size, so the move and the release use the
    // same extreme point.
    Release(Days, C.To);
    EXPECT_EQ(Days->State(), agsNormal);
    EXPECT_EQ(Fired, std::vector<int>{C.NewInfo});
    (Days->*C.Event) = nullptr;
  }
  // Each setter took the saturated value as it takes any other.
  EXPECT_EQ(Days->RowHeight(), Days->MinRowHeight());
  // The clamping is left to the setter: the event saw Min, while the column ends up at its least
  // permitted width.
  EXPECT_EQ(Days->Cols()->Items(1)->Width(), Days->MinColWidth());
}

TEST_F(DaysMouseTest, SizeEventsMayChangeOrVetoTheNewSize) {
  const TRect Hdr = Days->CellRect(0, -1);
  // NewInfo is passed by reference and read back after the handler. The drag alone would give 75 +
  // 32 = 107, so a width of 40 can only come from the handler.
  Days->OnSizeCol = [](TObject*, int, int& NewInfo, bool&) { NewInfo = 40; };
  Input.DragMouse(Days, Hdr.Right - 2, 10, Hdr.Right + 30, 10);
  EXPECT_EQ(Days->Cols()->Items(0)->Width(), 40);

  Days->OnSizeCol = [](TObject*, int, int&, bool& Confirm) { Confirm = false; };
  Screen().ClearScreenDrawing(Days);
  // Column 0 is now 40 pixels wide, so its right edge has moved and the old rectangle would put
  // the press outside the sizing zone.
  const TRect Hdr2 = Days->CellRect(0, -1);
  Input.DragMouse(Days, Hdr2.Right - 2, 10, Hdr2.Right + 30, 10);
  // A veto keeps the width and still has to finish the drag: the line is gone and the state is
  // back to normal.
  EXPECT_EQ(Days->Cols()->Items(0)->Width(), 40);
  EXPECT_TRUE(ShowingOn(Days).empty());
  EXPECT_EQ(Days->State(), agsNormal);

  // A handler that raises still ends the drag.
  Days->OnSizeRow = [](TObject*, int, int&, bool&) { throw Exception("refused"); };
  const TRect RowHdr = Days->CellRect(-1, 18);
  // The steps are spelled out instead of using DragMouse so that the exception is expected from
  // the release alone, where the event fires.
  Press(Days, {20, RowHdr.Bottom - 2});
  Move(Days, {20, RowHdr.Bottom + 5});
  EXPECT_THROW(Release(Days, {20, RowHdr.Bottom + 5}), Exception);
  EXPECT_EQ(Days->State(), agsNormal);
  EXPECT_TRUE(ShowingOn(Days).empty());
  // The drag asked for 25 + 7 = 32. As the handler raised before the size was applied, the row
  // height is unchanged.
  EXPECT_EQ(Days->RowHeight(), 25);
}

TEST_F(DaysMouseTest, MovingAColumnRightMarksItsRightEdgeAndEndsInOnMoveCol) {
  Days->SetOptions(Days->Options() + TKIRVADaysOptions{agoMoveCols});
  std::vector<std::pair<int, int>> Fired;
  Days->OnMoveCol = [&](TObject*, int Index, int& NewInfo, bool&) {
    Fired.emplace_back(Index, NewInfo);
  };
  const TRect From = Days->CellRect(1, -1);
  const TRect Over = Days->CellRect(3, -1);
  Screen().ClearScreenDrawing(Days);
  Press(Days, {From.Left + 20, 10});
  EXPECT_EQ(Days->State(), agsMoveCol);
  // The marker first stands at the moved column's left edge.
  auto Shown = ShowingOn(Days);
  ASSERT_EQ(Shown.size(), 1u);
  // Until the pointer reaches another header, the marker shows the column's present place.
  EXPECT_EQ(Shown[0].Points[0].X, From.Left);
  Move(Days, {Over.Left + 20, 12});
  Shown = ShowingOn(Days);
  ASSERT_EQ(Shown.size(), 1u);
  // When a column moves right the marker stands at the right edge of the column under the pointer,
  // since the moved column will end up after it.
  EXPECT_TRUE((Shown[0] == TFigure{{{Over.Right, 0}, {Over.Right, Days->ClientHeight()}},
                                   Shown[0].Pen}));
  EXPECT_EQ(Shown[0].Pen.Mode, pmNotXor);
  EXPECT_EQ(Shown[0].Pen.Style, psSolid);
  EXPECT_EQ(Shown[0].Pen.Width, 3);
  // Over a data row the marker stays where it was.
  Move(Days, Cell(Days, 2, 20));
  EXPECT_EQ(ShowingOn(Days)[0].Points[0].X, Over.Right);
  // The button is released over a data row, yet the move still goes to column 3, the last header
  // the pointer was over.
  Release(Days, Cell(Days, 2, 20));
  EXPECT_TRUE(ShowingOn(Days).empty());
  // The pair is the old index and the new one.
  EXPECT_EQ(Fired, (std::vector<std::pair<int, int>>{{1, 3}}));
  // The columns were Room A on days 0, 1 and 2, then Room B. Taking out index 1 and putting it in
  // at index 3 gives Room A day 0, Room A day 2, Room B day 0, Room A day 1.
  EXPECT_EQ(Days->Cols()->Items(3)->SchedDate(), Day(1));
  EXPECT_EQ(Days->Cols()->Items(1)->SchedDate(), Day(2));

  // Vetoed, the columns stay.
  Days->OnMoveCol = [](TObject*, int, int&, bool& Confirm) { Confirm = false; };
  // The earlier rectangles still fit because the columns are equally wide and changing their order
  // shifts no edge.
  Input.DragMouse(Days, From.Left + 20, 10, Over.Left + 20, 10);
  EXPECT_EQ(Days->Cols()->Items(3)->SchedDate(), Day(1));
}

// ---- sizing an appointment -----------------------------------------------------------------

TEST_F(DaysMouseTest, SizingAnAppointmentSnapsOrKeepsTheEndsOffsetIntoItsRow) {
  for (bool Snap : {false, true}) {
    SCOPED_TRACE(Snap ? "snapping" : "not snapping");
    TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 10));
    TKIRVADaysOptions Opts = DefaultDaysOptions();
    if (Snap) Opts.Include(agoSnapSize);
    Days->SetOptions(Opts);
    std::vector<TDateTime> Fired;
    Days->OnSizeAppt = [&](TObject* Sender, TKIRVAAppt* Sized, TDateTime& NewEnd, bool&) {
      EXPECT_EQ(Sender, Days);
      EXPECT_EQ(Sized, A);
      Fired.push_back(NewEnd);
    };
    Days->SetSelAppt(A);
    Screen().ClearScreenDrawing(Days);
    Press(Days, BottomHandle(Days, 0, A));
    EXPECT_EQ(Days->State(), agsSizeAppt);
    Move(Days, Cell(Days, 0, 22));  // the 11:00 row
    // One outline from the start row to the row under the pointer, NOT-XOR.
    const auto Shown = ShowingOn(Days);
    ASSERT_EQ(Shown.size(), 1u);
    // The expected box joins the top of row 18, where the appointment starts, to the bottom of row
    // 22, under the pointer.
    TRect R = Days->VirtualCellRect(0, 18);
    R.Bottom = Days->VirtualCellRect(0, 22).Bottom;
    EXPECT_TRUE((Shown[0] == TFigure{Box(R), Shown[0].Pen}));
    EXPECT_EQ(Shown[0].Pen.Mode, pmNotXor);
    EXPECT_EQ(Days->HintWindow()->HintType(), shtStartEnd);
    EXPECT_EQ(Days->HintWindow()->HintText(), Snap ? "9:00 - 11:30" : "9:00 - 11:10");
    Release(Days, Cell(Days, 0, 22));
    EXPECT_TRUE(ShowingOn(Days).empty());
    EXPECT_FALSE(Days->HintWindow()->IsVisible());
    ASSERT_EQ(Fired.size(), 1u);
    const TDateTime Expected = Day(0) + (Snap ? T(11, 30) : T(11, 10));
    EXPECT_TIME(Fired[0], Expected);
    EXPECT_TIME(A->EndDateTime(), Expected);
    EXPECT_TIME(A->StartDateTime(), Day(0) + T(9, 0));
    // The selection is dropped before the appointment is deleted, and the next round selects a new
    // one of its own.
    Days->SetSelAppt(nullptr);
    Server->dbDeleteAppt(A);
  }
}

TEST_F(DaysMouseTest, SizingIntoTheNextDayExtendsOverMidnightAndStaysInItsSchedule) {
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  Days->SetSelAppt(A);
  Screen().ClearScreenDrawing(Days);
  Press(Days, BottomHandle(Days, 0, A));
  // A pixel the new outline crosses, as it is before the outline comes.
  const TPoint Crossed{Days->VirtualCellRect(0, 25).Right - 2,
                       Days->VirtualCellRect(0, 25).Top + 5};
  // The sampled pixel lies on the right side of Monday's coming outline, 2 pixels inside the
  // column. Inverting it flips its 24 colour bits, hence the mask in the checks below.
  const TColor Before = Screen().ScreenPixel(Days, Crossed.X, Crossed.Y);
  Move(Days, Cell(Days, 1, 20));  // Tuesday 10:00
  EXPECT_EQ(Screen().ScreenPixel(Days, Crossed.X, Crossed.Y), ~Before & 0xFFFFFF)
      << "drawn inverted on the screen";
  // One outline segment per day: Monday to its last row, Tuesday from row 0.
  auto Shown = ShowingOn(Days);
  ASSERT_EQ(Shown.size(), 2u);
  TRect Mon = Days->VirtualCellRect(0, 18);
  // Monday runs from row 18 to the last of 48 rows, which is 30 rows; Tuesday runs from row 0 to
  // row 20 inclusive, which is 21. Both boxes reach beyond the visible rows, as the view starts at
  // row 16.
  Mon.Bottom = Mon.Top + 30 * Days->RowHeight();
  TRect Tue = Days->VirtualCellRect(1, 0);
  Tue.Bottom = Tue.Top + 21 * Days->RowHeight();
  EXPECT_TRUE((Shown[0] == TFigure{Box(Mon), Shown[0].Pen}));
  EXPECT_TRUE((Shown[1] == TFigure{Box(Tue), Shown[1].Pen}));
  // Room B's column is not A's schedule: the outline stays where it was.
  Move(Days, Cell(Days, 3, 24));
  EXPECT_EQ(ShowingOn(Days).size(), 2u);
  // The drag remembers the last column it could accept, and this is what the release over Room B
  // then uses.
  EXPECT_EQ(Days->DragCoord().Col, 1);
  EXPECT_EQ(Screen().ScreenPixel(Days, Crossed.X, Crossed.Y), ~Before & 0xFFFFFF);
  Release(Days, Cell(Days, 3, 24));
  EXPECT_TRUE(ShowingOn(Days).empty());
  // The old end 10:00 counts as 30 minutes into the 9:30 row, so on Tuesday's 10:00 row the new
  // end is 10:30.
  EXPECT_TIME(A->EndDateTime(), Day(1) + T(10, 30));
  EXPECT_TRUE(InSchedule(A, "Room A", 1));
  EXPECT_FALSE(InSchedule(A, "Room B", 0));
}

// Midnight would belong to the next day, so an end that falls on it is pulled back one second. The
// appointment then stays on Monday and does not enter Tuesday's schedule.
TEST_F(DaysMouseTest, SizingToTheLastRowEndsAtTheLastSecondOfTheDay) {
  TKIRVAAppt* A = Appt("Room A", 0, T(22, 0), T(23, 0));
  // Row 47, the 23:30 row, has to be on the screen before the mouse can reach it.
  Days->SetTopRow(40);
  Days->SetSelAppt(A);
  TDateTime Fired = 0;
  Days->OnSizeAppt = [&](TObject*, TKIRVAAppt*, TDateTime& NewEnd, bool&) { Fired = NewEnd; };
  Input.DragMouse(Days, BottomHandle(Days, 0, A).X, BottomHandle(Days, 0, A).Y,
                  Cell(Days, 0, 47).X, Cell(Days, 0, 47).Y);
  // 23:00 lies 30 minutes into its row: the last row's start plus 30 minutes is midnight,
  // the end of Monday, not of Tuesday.
  EXPECT_TIME(Fired, Day(0) + T(23, 59, 59));
  EXPECT_TIME(A->EndDateTime(), Day(0) + T(23, 59, 59));
  EXPECT_FALSE(InSchedule(A, "Room A", 1));
}

// The end 9:40 lies 10 minutes into the 9:30 row. The first drag is turned down by the handler,
// the second by the server; both must leave the old end in place and no outline on the screen.
TEST_F(DaysMouseTest, AVetoedOrRefusedSizingLeavesTheAppointment) {
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 20), T(9, 40));
  Days->SetSelAppt(A);
  Days->OnSizeAppt = [](TObject*, TKIRVAAppt*, TDateTime&, bool& Confirm) { Confirm = false; };
  Input.DragMouse(Days, BottomHandle(Days, 0, A).X, BottomHandle(Days, 0, A).Y,
                  Cell(Days, 0, 22).X, Cell(Days, 0, 22).Y);
  EXPECT_TIME(A->EndDateTime(), Day(0) + T(9, 40));
  EXPECT_TRUE(ShowingOn(Days).empty());

  // Without snapping onto the start row the end would lie before the start.
  Days->OnSizeAppt = nullptr;
  const TPoint From = BottomHandle(Days, 0, A);
  Press(Days, From);
  // On the 9:00 row the 10 minute offset gives an end of 9:10, which is before the start 9:20.
  // Nothing stops the drag while it moves; the refusal comes as an exception at the release.
  Move(Days, Cell(Days, 0, 18));
  EXPECT_THROW(Release(Days, Cell(Days, 0, 18)), EKIRVAServerError);
  EXPECT_EQ(Days->State(), agsNormal);
  EXPECT_TIME(A->EndDateTime(), Day(0) + T(9, 40));
  EXPECT_TRUE(ShowingOn(Days).empty());
}

// ---- dragging and dropping appointments ----------------------------------------------------

TEST_F(DaysMouseTest, APressOnTheTopHandleStartsADragOnlyPastTheThreshold) {
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  std::vector<TKIRVAAppt*> Selected;
  Days->OnSelectAppt = [&](TObject*, TKIRVAAppt*, TKIRVAAppt* New) { Selected.push_back(New); };
  const TPoint P = TopHandle(Days, 0, A);
  Screen().ClearScreenDrawing(Days);
  Press(Days, P);
  EXPECT_EQ(Days->SelAppt(), A);
  EXPECT_TRUE(Days->Dragging());
  ASSERT_NE(Days->DragInfo(), nullptr);
  EXPECT_EQ(Days->DragInfo()->Appt, A);
  // The payload carries the schedule of the column that was pressed, which tells a later drop
  // which schedule the appointment is leaving.
  EXPECT_EQ(Days->DragInfo()->Schedule, Days->Cols()->Items(0)->Schedule());
  EXPECT_EQ(Days->State(), agsNormal);
  Move(Days, {P.X, P.Y + 3});  // under the threshold
  EXPECT_EQ(Days->State(), agsNormal);
  EXPECT_TRUE(ShowingOn(Days).empty());
  Move(Days, {P.X, P.Y + 30});
  EXPECT_EQ(Days->State(), agsMoveAppt);
  EXPECT_EQ(ShowingOn(Days).size(), 1u);
  Release(Days, {P.X, P.Y + 30});
  EXPECT_EQ(Days->State(), agsNormal);
  EXPECT_EQ(Days->DragInfo(), nullptr);
  EXPECT_TRUE(ShowingOn(Days).empty());
  // The selection event fires once, for the press; neither the drag nor the drop selects the
  // appointment again.
  EXPECT_EQ(Selected, std::vector<TKIRVAAppt*>{A});
}

// Without Ctrl the target schedule replaces the source. With Ctrl the appointment is shared, but
// only between different schedules on the same day; on another day it moves despite Ctrl. The
// appointment has one start and one end for all its schedules, so it could not stay on the old day
// as well.
TEST_F(DaysMouseTest, TheDropTableRowByRow) {
  struct TCase {
    const char* What;
    bool ToOther;  // the second view
    int Col;
    TShiftState Mods;
    std::vector<std::string> Names;
    int Day;
    std::vector<std::pair<std::string, int>> In, NotIn;
  } Cases[] = {
      {"own schedule, same day: moves in time", false, 0, {}, {"Room A"}, 0, {{"Room A", 0}},
       {}},
      {"own schedule, same day with Ctrl", false, 0, {ssCtrl}, {"Room A"}, 0,
       {{"Room A", 0}}, {}},
      {"own schedule, another day: leaves the old day", false, 2, {}, {"Room A"}, 2,
       {{"Room A", 2}}, {{"Room A", 0}}},
      {"own schedule, another day with Ctrl", false, 2, {ssCtrl}, {"Room A"}, 2,
       {{"Room A", 2}}, {{"Room A", 0}}},
      {"another schedule, same day: moved", false, 3, {}, {"Room B"}, 0, {{"Room B", 0}},
       {{"Room A", 0}}},
      {"another schedule, same day with Ctrl: shared", false, 3, {ssCtrl},
       {"Room A", "Room B"}, 0, {{"Room A", 0}, {"Room B", 0}}, {}},
      {"another schedule in another view, another day", true, 1, {}, {"Room B"}, 1,
       {{"Room B", 1}}, {{"Room A", 0}}},
      {"another schedule, another day with Ctrl: moved", true, 1, {ssCtrl}, {"Room B"}, 1,
       {{"Room B", 1}}, {{"Room A", 0}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Drops.clear();
    TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
    TKIRVADays* To = C.ToOther ? Other : Days;
    // The recorder goes on the target view, which is the source view itself in the cases within
    // one view.
    RecordDrops(To);
    DragAppt(A, 0, To, C.Col, 24, C.Mods);  // the 12:00 row
    ASSERT_EQ(Drops.size(), 1u);
    EXPECT_EQ(Drops[0].Appt, A);
    EXPECT_EQ(Drops[0].SchedName, To->Cols()->Items(C.Col)->SchedName());
    // Row 24 is 12:00, and the hour's length is kept: 9:00 to 10:00 becomes 12:00 to 13:00 on the
    // target column's day.
    EXPECT_TIME(Drops[0].Start, Day(C.Day) + T(12, 0));
    EXPECT_TIME(Drops[0].End, Day(C.Day) + T(13, 0));
    // The event reports the Ctrl key as pressed, even in the rows where the drop ends up as a
    // plain move.
    EXPECT_EQ(Drops[0].Share, C.Mods.Contains(ssCtrl));
    EXPECT_EQ(Names(A), C.Names);
    EXPECT_EQ(A->Shared(), C.Names.size() > 1);
    EXPECT_TIME(A->StartDateTime(), Day(C.Day) + T(12, 0));
    EXPECT_TIME(A->EndDateTime(), Day(C.Day) + T(13, 0));
    for (const auto& [Name, Offset] : C.In) EXPECT_TRUE(InSchedule(A, Name, Offset)) << Name;
    for (const auto& [Name, Offset] : C.NotIn)
      EXPECT_FALSE(InSchedule(A, Name, Offset)) << Name;
    EXPECT_EQ(Days->State(), agsNormal);
    // Both views are checked after each drop, as an outline or state could be left behind on
    // either side.
    EXPECT_EQ(Other->State(), agsNormal);
    EXPECT_TRUE(ShowingOn(Days).empty());
    EXPECT_TRUE(ShowingOn(Other).empty());
    Server->dbDeleteAppt(A);
    delete A;
    To->OnDropAppt = nullptr;
  }
}

// The start 9:10 lies 10 minutes into its row and the length is 40 minutes. On the 14:00 row this
// gives 14:10 to 14:50, or 14:00 to 14:40 with snapping. Column 2 is Wednesday: Shift ignores its
// date and Alt ignores the row, so with both held the drop leaves the times as they were.
TEST_F(DaysMouseTest, SnappingAndModifierKeysDecideTheNewTimes) {
  struct TCase {
    const char* What;
    bool Snap;
    TShiftState Mods;
    int Col;
    TDateTime Start, End;
  } Cases[] = {
      {"keeps the start's offset into its row", false, {}, 0, Day(0) + T(14, 10),
       Day(0) + T(14, 50)},
      {"snaps to the row", true, {}, 0, Day(0) + T(14, 0), Day(0) + T(14, 40)},
      {"Shift keeps the dates", false, {ssShift}, 2, Day(0) + T(14, 10), Day(0) + T(14, 50)},
      {"Alt keeps the times", false, {ssAlt}, 2, Day(2) + T(9, 10), Day(2) + T(9, 50)},
      {"Shift and Alt keep both", true, {ssShift, ssAlt}, 2, Day(0) + T(9, 10),
       Day(0) + T(9, 50)},
  };
  RecordDrops(Days);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Drops.clear();
    // Starting from the defaults in each round keeps agoSnapMove from one case out of the next.
    TKIRVADaysOptions Opts = DefaultDaysOptions();
    if (C.Snap) Opts.Include(agoSnapMove);
    Days->SetOptions(Opts);
    TKIRVAAppt* A = Appt("Room A", 0, T(9, 10), T(9, 50));
    DragAppt(A, 0, Days, C.Col, 28, C.Mods);  // the 14:00 row
    ASSERT_EQ(Drops.size(), 1u);
    EXPECT_TIME(Drops[0].Start, C.Start);
    EXPECT_TIME(Drops[0].End, C.End);
    EXPECT_TIME(A->StartDateTime(), C.Start);
    EXPECT_TIME(A->EndDateTime(), C.End);
    // The difference of the whole-day parts turns the expected start back into a day offset:
    // Wednesday 9:10 gives 2, and the cases that keep the date give 0.
    EXPECT_TRUE(InSchedule(A, "Room A", static_cast<int>(Trunc(C.Start) - Trunc(Day(0)))));
    Server->dbDeleteAppt(A);
    delete A;
  }
}

TEST_F(DaysMouseTest, AMultiDayOutlineShowsOneSegmentPerDayAndAMidnightEndStaysOnItsDay) {
  TKIRVAAppt* A = Appt("Room A", 0, T(21, 0), T(22, 0));
  Days->SetTopRow(40);
  Screen().ClearScreenDrawing(Days);
  const TPoint P = TopHandle(Days, 0, A);
  Press(Days, P);
  Move(Days, {P.X, P.Y + 8});
  // The 23:30 row: 23:30 to 00:30 reaches into Tuesday.
  Move(Days, Cell(Days, 0, 47, 20, 3));
  auto Shown = ShowingOn(Days);
  ASSERT_EQ(Shown.size(), 2u);
  // The hour from 23:30 to 0:30 fills one row on each day, so each expected box is a single cell.
  // Tuesday's row 0 is scrolled out of view but its segment is drawn all the same.
  TRect Mon = Days->VirtualCellRect(0, 47);
  TRect Tue = Days->VirtualCellRect(1, 0);
  EXPECT_TRUE((Shown[0] == TFigure{Box(Mon), Shown[0].Pen}));
  EXPECT_TRUE((Shown[1] == TFigure{Box(Tue), Shown[1].Pen}));
  // The dates appear because start and end fall on different days; within one day the hint shows
  // times only.
  EXPECT_EQ(Days->HintWindow()->HintText(), "03.01.2000 23:30 - 04.01.2000 0:30");
  // The 23:00 row: the end falls on midnight, which is the end of Monday.
  Move(Days, Cell(Days, 0, 46, 20, 3));
  Shown = ShowingOn(Days);
  ASSERT_EQ(Shown.size(), 1u);
  Mon = Days->VirtualCellRect(0, 46);
  // 23:00 to midnight covers rows 46 and 47, hence one more row of height and no segment on
  // Tuesday.
  Mon.Bottom += Days->RowHeight();
  EXPECT_TRUE((Shown[0] == TFigure{Box(Mon), Shown[0].Pen}));
  RecordDrops(Days);
  Release(Days, Cell(Days, 0, 46, 20, 3));
  ASSERT_EQ(Drops.size(), 1u);
  // The midnight end reaches the event already pulled back to 23:59:59, so a handler sees the
  // value that will be stored.
  EXPECT_TIME(Drops[0].End, Day(0) + T(23, 59, 59));
  EXPECT_TIME(A->StartDateTime(), Day(0) + T(23, 0));
  EXPECT_TIME(A->EndDateTime(), Day(0) + T(23, 59, 59));
  EXPECT_FALSE(InSchedule(A, "Room A", 1));
  EXPECT_TRUE(ShowingOn(Days).empty());
}

// DragInfo is the payload a view owns as the source, CurrentDragInfo the one it is working with,
// which may belong to another view. The target must let go of a borrowed payload when the pointer
// leaves, since the source destroys it at the end of the drag.
TEST_F(DaysMouseTest, ADragPassingOverASecondViewLeavesItNormalAndClean) {
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  Screen().ClearScreenDrawing(Other);
  const TPoint P = TopHandle(Days, 0, A);
  Press(Days, P);
  Move(Days, {P.X, P.Y + 8});
  Move(Other, Cell(Other, 0, 20));
  // Over the second view: it borrows the source's payload and outlines the drop in Room B.
  EXPECT_EQ(Other->State(), agsMoveAppt);
  EXPECT_EQ(Other->CurrentDragInfo(), Days->DragInfo());
  EXPECT_EQ(Other->DragInfo(), nullptr);
  auto Shown = ShowingOn(Other);
  ASSERT_EQ(Shown.size(), 1u);
  TRect R = Other->VirtualCellRect(0, 20);
  // The appointment lasts an hour, so the box that starts at row 20 is two rows tall.
  R.Bottom += Other->RowHeight();
  EXPECT_TRUE((Shown[0] == TFigure{Box(R), Shown[0].Pen}));
  Move(Other, Cell(Other, 1, 22));
  // Moving within the second view first removes the old outline; if it did not, two figures would
  // show here.
  EXPECT_EQ(ShowingOn(Other).size(), 1u);
  // Back to the source, dropped there.
  Move(Days, Cell(Days, 0, 22, 20, 3));
  // Leaving without a drop removes the outline and the borrowed payload at once, before the drag
  // itself is over.
  EXPECT_EQ(Other->State(), agsNormal);
  EXPECT_EQ(Other->CurrentDragInfo(), nullptr);
  EXPECT_TRUE(ShowingOn(Other).empty());
  EXPECT_EQ(Days->State(), agsMoveAppt);
  Release(Days, Cell(Days, 0, 22, 20, 3));
  EXPECT_TIME(A->StartDateTime(), Day(0) + T(11, 0));
  EXPECT_EQ(Names(A), std::vector<std::string>{"Room A"});
  EXPECT_EQ(Other->State(), agsNormal);
}

TEST_F(DaysMouseTest, AViewThatTookADropHoldsNoPayloadAfterwards) {
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  TDragInfo* SeenAtDrop = nullptr;
  // The payload has to be gone by the time this event runs, so a handler that looks at the view
  // finds no drag in progress.
  Other->OnDragDrop = [&](TObject*, TObject*, int, int) {
    SeenAtDrop = Other->CurrentDragInfo();
  };
  DragAppt(A, 0, Other, 0, 24);
  EXPECT_EQ(SeenAtDrop, nullptr);
  EXPECT_EQ(Other->CurrentDragInfo(), nullptr);
  // A drop made while the pointer is still over the view (a program calling DropAppt)
  // lets go of the borrowed payload too.
  Other->SetSelAppt(nullptr);
  {
    const TPoint P = TopHandle(Other, 0, A);
    Press(Other, P);
    Move(Other, {P.X, P.Y + 8});
    Move(Days, Cell(Days, 3, 22, 20, 3));
    // Checks that the payload really is borrowed at this moment; otherwise the null check after
    // DropAppt would prove nothing.
    ASSERT_EQ(Days->CurrentDragInfo(), Other->DragInfo());
    // The drop is made by a direct call, without releasing the button, so the source's drag is
    // still running afterwards. The cell is Room B on Monday at 11:00.
    Days->DropAppt(Other->DragInfo(), Cell(Days, 3, 22, 20, 3).X, Cell(Days, 3, 22, 20, 3).Y);
    EXPECT_EQ(Days->CurrentDragInfo(), nullptr);
    EXPECT_EQ(Days->State(), agsNormal);
    // A release here would drop a second time. Escape cancels instead, and the start must stay at
    // the 11:00 set by DropAppt.
    Input.KeyDown(VK_ESCAPE);  // the drag itself ends without another drop
    EXPECT_EQ(Other->DragInfo(), nullptr);
    EXPECT_TIME(A->StartDateTime(), Day(0) + T(11, 0));
  }
  // The drop puts the appointment back at 12:00 in the same schedule, this time picked up from the
  // first view's Room B column.
  DragAppt(A, 3, Other, 0, 24);
  EXPECT_TRUE(InSchedule(A, "Room B", 0));
  EXPECT_EQ(Days->DragInfo(), nullptr);
  EXPECT_TRUE(InSchedule(A, "Room B", 0));
  // A second drag from the other side works with its own payload.
  Other->SetSelAppt(nullptr);
  const TPoint P = TopHandle(Other, 0, A);
  Press(Other, P);
  Move(Other, {P.X, P.Y + 8});
  Move(Days, Cell(Days, 0, 20, 20, 3));
  EXPECT_EQ(Days->CurrentDragInfo(), Other->DragInfo());
  Release(Days, Cell(Days, 0, 20, 20, 3));
  EXPECT_EQ(Days->CurrentDragInfo(), nullptr);
  EXPECT_TRUE(InSchedule(A, "Room A", 0));
  EXPECT_FALSE(InSchedule(A, "Room B", 0));
}

TEST_F(DaysMouseTest, DropsThatCannotLandDrawNothingAndChangeNothing) {
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  RecordDrops(Days);
  RecordDrops(Other);

  // A column without a schedule.
  TKIRVADaysCol* Loose = Other->Cols()->Add();
  // Only a name is given and no date, so the column has no schedule to connect to. The assertion
  // makes sure of that before the test relies on it.
  Loose->SetSchedName("Room C");
  Loose->SetWidth(75);
  ASSERT_FALSE(Loose->Connected());
  Screen().ClearScreenDrawing(Other);
  DragAppt(A, 0, Other, 2, 24);
  // This asks for more than ShowingOn does: no polyline may have been drawn at all, whereas a
  // figure drawn and then removed would also leave nothing showing.
  EXPECT_TRUE(Screen().ScreenDrawing(Other)->Empty() ||
              std::none_of(Screen().ScreenDrawing(Other)->Records().begin(),
                           Screen().ScreenDrawing(Other)->Records().end(),
                           [](const TMetaRecord& R) { return R.Kind == mrPolyline; }));
  EXPECT_TRUE(Drops.empty());
  EXPECT_EQ(Other->State(), agsNormal);

  // A drag that carries no appointment, and one that carries no source schedule: the
  // view that starts them has no appointment selected / no focused column.
  Days->SetSelAppt(nullptr);
  Input.Focus(Other);
  for (bool WithAppt : {false, true}) {
    SCOPED_TRACE(WithAppt ? "no schedule" : "no appointment");
    Days->SetSelAppt(WithAppt ? A : nullptr);
    Input.MouseMoveAt(Input.ScreenPoint(Days, 300, 300));
    // The drag is started by the program and at once, without a press on a handle, so the payload
    // is filled from the view's selection and focused column instead of from the mouse.
    Days->BeginDrag(true);
    ASSERT_NE(Days->DragInfo(), nullptr);
    EXPECT_EQ(Days->DragInfo()->Appt, WithAppt ? A : nullptr);
    EXPECT_EQ(Days->DragInfo()->Schedule, nullptr);
    // The appointment drawn or selected in one round must not count in the next, so the record is
    // cleared before the pointer enters the target.
    Screen().ClearScreenDrawing(Other);
    Move(Other, Cell(Other, 0, 24));
    EXPECT_TRUE(ShowingOn(Other).empty());
    Release(Other, Cell(Other, 0, 24));
    EXPECT_TRUE(Drops.empty());
    EXPECT_EQ(Names(A), std::vector<std::string>{"Room A"});
    EXPECT_TIME(A->StartDateTime(), Day(0) + T(9, 0));
    EXPECT_EQ(Other->State(), agsNormal);
  }

  // A view of another server neither shows the drop nor takes it.
  TKIRVAServer Foreign;
  TKIRVADays* Far = MakeDays(450, {{"Room B", 0}}, &Foreign);
  Far->SetTop(440);
  Far->SetHeight(200);
  Far->SetTopRow(18);
  // The third view covers y = 440 to 640, below the other two. The form was 450 pixels high and
  // has to grow, or the mouse could not reach the view.
  Form->SetHeight(700);
  RecordDrops(Far);
  Days->SetSelAppt(nullptr);
  Screen().ClearScreenDrawing(Far);
  const TPoint P = TopHandle(Days, 0, A);
  Press(Days, P);
  Move(Days, {P.X, P.Y + 8});
  Move(Far, Cell(Far, 0, 20));
  // The refusal shows while the drag is still hovering, not only at the release.
  EXPECT_EQ(Input.Cursor(), crNoDrop);
  EXPECT_TRUE(ShowingOn(Far).empty());
  Release(Far, Cell(Far, 0, 20));
  EXPECT_TRUE(Drops.empty());
  EXPECT_EQ(Names(A), std::vector<std::string>{"Room A"});
  EXPECT_EQ(Far->State(), agsNormal);
  delete Far;
}

TEST_F(DaysMouseTest, ADropTheAppointmentWouldRefuseLeavesItInItsSchedule) {
  // Shift keeps the dates: 23:30 to 00:30 on one date ends before it starts.
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  RecordDrops(Days);
  int Posts = 0;
  // A drop that first took the appointment out of its schedule and then put it back would leave
  // the same end result. Counting the posts shows that the times were checked before anything was
  // touched.
  Server->OnPostAppt = [&](TObject*, TKIRVAAppt*) { ++Posts; };
  const TPoint P = TopHandle(Days, 0, A);
  Input.SetModifiers({ssShift});
  Press(Days, P);
  // Shift is let go right after the press, yet it still governs the drop. Without it the drop
  // would run from 23:30 to 0:30 of the next day and be accepted.
  Input.SetModifiers({});
  Move(Days, {P.X, P.Y + 8});
  // Scrolling while the drag is under way brings row 47 under the pointer's reach; the target cell
  // is looked up only afterwards.
  Days->SetTopRow(40);
  Move(Days, Cell(Days, 3, 47, 20, 3));
  // Written out as a try block because the text of the error is checked as well as its type.
  try {
    Release(Days, Cell(Days, 3, 47, 20, 3));
    ADD_FAILURE() << "no error";
  } catch (const EKIRVAServerError& E) {
    EXPECT_STREQ(E.what(), "Invalid start and end times");
  }
  // OnDropAppt comes before the check of the times, so the handler sees even a drop that is then
  // refused.
  ASSERT_EQ(Drops.size(), 1u);
  EXPECT_EQ(Posts, 0) << "the appointment never left its schedule";
  EXPECT_EQ(Names(A), std::vector<std::string>{"Room A"});
  EXPECT_TRUE(InSchedule(A, "Room A", 0));
  EXPECT_FALSE(InSchedule(A, "Room B", 0));
  EXPECT_TIME(A->StartDateTime(), Day(0) + T(9, 0));
  EXPECT_EQ(Days->State(), agsNormal);
  EXPECT_EQ(Days->DragInfo(), nullptr);
  // Nothing is left for a flush to take.
  Server->Flush(true);
  // The appointment must still be found after the flush, which shows that the refused drop did not
  // leave it marked as free to discard.
  EXPECT_EQ(Server->FindAppt(A->ID()), A);
}

// Covers two points of failure. OnDropAppt raises before anything has changed; OnPostAppt raises
// in the middle of the move, when the earlier names, times and schedules have to be restored.
TEST_F(DaysMouseTest, ADropWhoseHandlerRaisesLeavesBothSchedulesAsTheyWere) {
  for (const char* Which : {"OnDropAppt", "OnPostAppt"}) {
    SCOPED_TRACE(Which);
    TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
    int Posts = 0;
    if (std::string(Which) == "OnDropAppt") {
      Other->OnDropAppt = [](TKIRVAAppt*, const std::string&, TDate, TTime, TDate, TTime, bool,
                             bool&) { throw Exception("store is down"); };
    } else {
      // The first post of the move fails; the ones putting it back go through.
      Server->OnPostAppt = [&](TObject*, TKIRVAAppt*) {
        // The counter lets just the first post fail. If later ones failed too, the steps that put
        // the appointment back would be hit as well and the test would check something else.
        if (Posts++ == 0) throw Exception("store is down");
      };
    }
    EXPECT_THROW(DragAppt(A, 0, Other, 1, 24), Exception);
    // The handler refers to the counter of this round, and deleting the appointment below must not
    // run into it.
    Server->OnPostAppt = nullptr;
    Other->OnDropAppt = nullptr;
    EXPECT_EQ(Names(A), std::vector<std::string>{"Room A"});
    EXPECT_TRUE(InSchedule(A, "Room A", 0));
    EXPECT_FALSE(InSchedule(A, "Room B", 1));
    EXPECT_TIME(A->StartDateTime(), Day(0) + T(9, 0));
    EXPECT_TIME(A->EndDateTime(), Day(0) + T(10, 0));
    EXPECT_EQ(Days->State(), agsNormal);
    EXPECT_EQ(Other->State(), agsNormal);
    EXPECT_EQ(Other->CurrentDragInfo(), nullptr);
    EXPECT_TRUE(ShowingOn(Other).empty());
    Server->dbDeleteAppt(A);
    delete A;
  }
}

// ---- selection and hints -------------------------------------------------------------------

TEST_F(DaysMouseTest, PressingAndDraggingOverCellsSelectsThemWithAStartEndHint) {
  Press(Days, Cell(Days, 1, 18));
  EXPECT_EQ(Days->FocusedCol(), 1);
  EXPECT_EQ(Days->FocusedRow(), 18);
  EXPECT_EQ(Days->SelAnchor().X, 1);
  EXPECT_EQ(Days->SelAnchor().Y, 18);
  Move(Days, Cell(Days, 2, 21));
  EXPECT_EQ(Days->SelExtent().X, 2);
  EXPECT_EQ(Days->SelExtent().Y, 21);
  TKIRVAHint* Hint = Days->HintWindow();
  EXPECT_TRUE(Hint->IsVisible());
  EXPECT_EQ(Hint->HintType(), shtStartEnd);
  // The selection runs from Tuesday's row 18 at 9:00 to Wednesday's row 21, which covers 10:30 to
  // 11:00. The end is shown as the last minute inside that row, 10:59.
  EXPECT_EQ(Hint->HintText(), "04.01.2000 9:00 - 05.01.2000 10:59");
  Release(Days, Cell(Days, 2, 21));
  EXPECT_FALSE(Hint->IsVisible());

  // A press on a row header selects in the focused column, one on a column header in the
  // focused row.
  Press(Days, {20, Days->CellRect(-1, 25).Top + 5});
  Release(Days, {20, Days->CellRect(-1, 25).Top + 5});
  // The earlier drag left the focus in column 2, so the row header supplies row 25 and the column
  // stays. The header press that follows does the reverse: it supplies column 0 and keeps row 25.
  EXPECT_EQ(Days->SelAnchor().X, 2);
  EXPECT_EQ(Days->SelAnchor().Y, 25);
  Press(Days, {Days->CellRect(0, -1).Left + 10, 10});
  Release(Days, {Days->CellRect(0, -1).Left + 10, 10});
  EXPECT_EQ(Days->SelAnchor().X, 0);
  EXPECT_EQ(Days->SelAnchor().Y, 25);
}

// The hint learns its subject as soon as the pointer moves but becomes visible only after the
// pause. The headless clock is advanced by hand, so the test does not really wait.
TEST_F(DaysMouseTest, HoveringShowsAppointmentAndColumnHeaderHints) {
  Application().SetHintPause(100);
  TKIRVAAppt* A = Appt("Room A", 0, T(9, 0), T(10, 0));
  A->SetDescription("Dentist");
  Input.Focus(Days);
  TKIRVAHint* Hint = Days->HintWindow();
  Move(Days, Cell(Days, 0, 19));
  EXPECT_EQ(Hint->HintAppt(), A);
  // 2000 milliseconds is well past the pause of 100 set above.
  HeadlessClock().Advance(2000);
  EXPECT_TRUE(Hint->IsVisible());
  EXPECT_EQ(Hint->HintText(), "9:00 - 10:00\r\nDentist");
  // Below the appointment's visible part, two pixels in.
  const TRect R = Days->GetApptRect(0, A);
  EXPECT_EQ(Hint->HintRect().Left, Days->ClientToScreen({R.Left + 2, 0}).X);
  EXPECT_EQ(Hint->HintRect().Top, Days->ClientToScreen({0, R.Bottom + 2}).Y);

  // Column titles show only with their option.
  Move(Days, {Days->CellRect(1, -1).Left + 10, 10});
  EXPECT_EQ(Hint->HintType(), shtCell);
  // Over a header without the option the hint is still told which cell it is on, but it gets no
  // text to show.
  EXPECT_EQ(Hint->HintText(), "");
  Days->SetOptions(Days->Options() + TKIRVADaysOptions{agoShowColHdrHints});
  // Another column is used here, so the pointer enters a new cell and the hint is worked out again
  // under the changed option.
  Move(Days, {Days->CellRect(2, -1).Left + 10, 10});
  EXPECT_EQ(Hint->HintText(), "Room A");
  EXPECT_EQ(Hint->LastCol(), 2);
  // Row -1 stands for the column header, the same index that CellRect takes.
  EXPECT_EQ(Hint->LastRow(), -1);
}

}  // namespace
}  // namespace kirva
