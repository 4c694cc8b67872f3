// The day view's frame: a new control, its property setters and their clamps, focus, the
// selected appointment, the server's notifications and loading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

// Checks the day view from outside: a setter or notification is called, then the getters, the
// event log or the painted picture show what it did. The tests build on the fixture of DaysTest,
// which owns the form, the view and the server. Served appointments are declared first, Connect()
// then attaches the server, and columns ask for their appointments once they can connect. Rows
// stand for times of day, so at the default 30 minutes row 18 is 9:00 and a day has 48 rows.
// Setters differ in how they treat bad values: some clamp, others raise an EKIRVADaysError and
// leave the old value in place.
class DaysFrameTest : public DaysTest {};

// Later tests count on these sizes. 48 rows of 25 pixels make 1200, far more than the 300 shown,
// so the vertical bar is there and takes its width from the client area.
TEST_F(DaysFrameTest, FixtureGivesTheDocumentedDataArea) {
  EXPECT_EQ(Days->ClientWidth(), kClientWidth);
  EXPECT_EQ(Days->ClientHeight(), kClientHeight);
  EXPECT_TRUE(Days->VisibleScrollBars().Contains(vsbVert));
  EXPECT_FALSE(Days->VisibleScrollBars().Contains(vsbHorz));
  EXPECT_EQ(Days->GetDataWidth(), 400);
  EXPECT_EQ(Days->GetDataHeight(), 300);
}

// Three appointments are served, but the column holds one: "a2" matches the name in another case
// yet lies on the next day, and "b1" belongs to another room. Row 18 is 18 * 30 minutes, which is
// 9:00. One column leads to one request for appointments.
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


// Every text the time scale draws, as wide as its advances, and the clip it is drawn in:
// the labels that do not fit.
std::vector<std::string> CutLabels(TKIRVADays& Days) {
  // Paint first, since the records read below come from the picture this leaves in the buffer.
  HeadlessWindows().PaintNow(&Days);
  const TMetafile& Picture = BufferPicture(Days);
  const int RowHdrWidth = Days.RowHdrWidth();
  std::vector<std::string> Cut;
  int Labels = 0;
  for (const TMetaRecord& R : Picture.Records()) {
    // A clip that starts at or beyond the row header's width belongs to the column headers or the
    // data area, so only the time scale's texts go on to be measured.
    if (R.Kind != mrText || R.Text.empty() || !R.HasTextClip || R.TextClip.Left >= RowHdrWidth) continue;
    long long W = 0;
    for (int A : R.Dx) W += A;
    ++Labels;
    if (R.Points[0].X < R.TextClip.Left || R.Points[0].X + W > R.TextClip.Right) Cut.push_back(R.Text);
  }
  // Without this an empty or unpainted picture would return no cut labels and pass for a good fit.
  EXPECT_GT(Labels, 10);
  return Cut;
}

// Shown at 144 and then 192 pixels per inch, the day view's sizes and fonts scale, and the
// time scale's labels fit as they do at 96.
TEST_F(DaysFrameTest, AtAnotherResolutionSizesAndFontsScaleAndTheTimeScaleStillFits) {
  ASSERT_FALSE(Form->HandleAllocated());
  Comparative({"A", "B"}, Day(0));
  EXPECT_THAT(CutLabels(*Days), ::testing::IsEmpty());
  // The measuring above painted the form at 96. Its handle has to go so that HandleNeeded below
  // creates a new one at 144.
  Form->DestroyHandle();
  struct TResolution {
    explicit TResolution(int Value) { HeadlessWindows().SetPixelsPerInch(Value); }
    // The resolution is set on HeadlessWindows(), not on this form, so the destructor puts 96 back
    // even when a failed ASSERT leaves the test early.
    ~TResolution() { HeadlessWindows().SetPixelsPerInch(96); }
  } At144(144);
  SetClientSize(900, 600);
  Form->HandleNeeded();
  EXPECT_EQ(Days->CurrentPPI(), 144);
  // Sizes are multiplied by 144 / 96 and halves round away from zero: 75 gives 112.5 and becomes
  // 113, 25 gives 37.5 and becomes 38, 5 gives 7.5 and becomes 8.
  EXPECT_EQ(Days->RowHdrWidth(), 113);
  EXPECT_EQ(Days->ColHdrHeight(), 45);
  EXPECT_EQ(Days->RowHeight(), 38);
  EXPECT_EQ(Days->MinRowHeight(), 18);
  EXPECT_EQ(Days->MinColWidth(), 8);
  EXPECT_EQ(Days->DefColWidth(), 150);
  EXPECT_EQ(Days->GroupHdrHeight(), 38);
  EXPECT_EQ(Days->ApptBuffer(), 8);
  EXPECT_EQ(Days->Font()->Height(), -17);
  EXPECT_EQ(Days->HdrAttr()->Font()->Height(), -17);
  EXPECT_TRUE(Days->HdrAttr()->ParentFont()) << "an attribute following the control's font still does";
  EXPECT_EQ(Days->FancyRowHdrAttr()->MinorFont()->Height(), -17);
  EXPECT_EQ(Days->FancyRowHdrAttr()->MajorFont()->Height(), -32);
  EXPECT_EQ(Days->ApptAttr()->FrameWidth(), 2);
  EXPECT_EQ(Days->ApptBar()->Width(), 8);
  EXPECT_EQ(Days->SelCellAttr()->FrameWidth(), 3);
  EXPECT_EQ(Days->GrabHandles()->Height(), 9);
  EXPECT_EQ(Days->Thresholds()->DetailHeight(), 15);
  EXPECT_EQ(Days->Thresholds()->TextWidth(), 10) << "a count of characters is no size";
  EXPECT_THAT(CutLabels(*Days), ::testing::IsEmpty());

  // This time the change reaches a form whose handle exists. Scaling starts from the rounded
  // values at 144, not from the ones at 96: 113 * 192 / 144 is 150.7 and becomes 151, where
  // doubling 75 would give 150. Likewise 38 becomes 51, not 50.
  HeadlessWindows().ChangePixelsPerInch(Form.get(), 192);
  EXPECT_EQ(Days->CurrentPPI(), 192);
  EXPECT_EQ(Days->RowHdrWidth(), 151);
  EXPECT_EQ(Days->RowHeight(), 51);
  EXPECT_EQ(Days->Font()->Height(), -23);
  EXPECT_EQ(Days->HdrAttr()->Font()->Height(), -23);
  EXPECT_EQ(Days->FancyRowHdrAttr()->MajorFont()->Height(), -43);
  EXPECT_THAT(CutLabels(*Days), ::testing::IsEmpty());
}

// A bare control without form, server or columns, so that nothing the fixture sets can hide a
// changed default.
TEST_F(DaysFrameTest, ANewControlsValues) {
  TKIRVADays D;
  EXPECT_EQ(D.Width(), 400);
  EXPECT_EQ(D.Height(), 300);
  EXPECT_EQ(D.BorderStyle(), bsSingle);
  EXPECT_TRUE(D.AutoSizeCols());
  EXPECT_EQ(D.Granularity(), 30);
  EXPECT_EQ(D.ColHdrHeight(), 30);
  EXPECT_EQ(D.RowHdrWidth(), 75);
  EXPECT_EQ(D.RowHeight(), 25);
  EXPECT_EQ(D.DefColWidth(), 100);
  EXPECT_EQ(D.MinColWidth(), 5);
  EXPECT_EQ(D.MinRowHeight(), 12);
  // Compares the whole default set at once. Adding or dropping a default option changes the
  // number, and so does reordering the option values.
  EXPECT_EQ(D.Options().Bits(), 24175u);
  EXPECT_TRUE(D.Options().Contains(agoEditing));
  EXPECT_FALSE(D.Options().Contains(agoMoveCols));
  EXPECT_EQ(D.Grouping(), grNone);
  EXPECT_EQ(D.GroupHdrHeight(), 25);
  EXPECT_EQ(D.ApptBuffer(), 5);
  EXPECT_EQ(D.ColTitleStyle(), ctsSingleEllipsis);
  EXPECT_EQ(D.GridLineColor(), static_cast<TColor>(0xC0C0C0));
  EXPECT_EQ(D.RowHdrType(), rhFancy);
  // With no columns there is no leftmost one, and -1 says so. The row has no such state, as the
  // day's rows exist without columns.
  EXPECT_EQ(D.LeftCol(), -1);
  EXPECT_EQ(D.TopRow(), 0);
  EXPECT_EQ(D.DateFormat(), "ddddd");
  EXPECT_EQ(D.TimeFormat(), "t");
  EXPECT_EQ(D.Color(), static_cast<TColor>(0x80000005));
  EXPECT_FALSE(D.TabStop());
  EXPECT_EQ(D.StoredFocusedRow(), -1);
  EXPECT_EQ(D.StoredFocusedCol(), -1);
  EXPECT_EQ(D.SelAppt(), nullptr);
  EXPECT_EQ(D.State(), agsNormal);
  EXPECT_EQ(D.SelAnchor(), (TPoint{-1, -1}));
  // The selected headers are red and bold.
  EXPECT_EQ(D.SelHdrAttr()->Font()->Color(), static_cast<TColor>(0x0000FF));
  EXPECT_TRUE(D.SelHdrAttr()->Font()->Style().Contains(fsBold));
  EXPECT_FALSE(D.SelHdrAttr()->ParentFont());
  EXPECT_TRUE(D.HdrAttr()->ParentFont());
  EXPECT_EQ(D.SelFancyRowHdrAttr()->TickColor(), static_cast<TColor>(0x0000FF));
  EXPECT_FALSE(D.VertScrollBar()->Visible() && D.HorzScrollBar()->Visible());
  EXPECT_EQ(TKIRVADays::VerStr(), "1.2.0");
}

TEST_F(DaysFrameTest, WindowStyleFollowsTheBorder) {
  TCreateParams P;
  Days->CreateParams(P);
  // The newer look: a client edge instead of the plain border.
  EXPECT_TRUE(P.Style & 0x02000000u);
  EXPECT_TRUE(P.ExStyle & 0x00000200u);
  EXPECT_FALSE(P.Style & 0x00800000u);
  Days->SetCtl3D(false);
  // Each round starts from fresh parameters, so a bit left by the call before cannot satisfy or
  // spoil the checks.
  P = TCreateParams{};
  Days->CreateParams(P);
  EXPECT_TRUE(P.Style & 0x00800000u);
  Days->SetBorderStyle(bsNone);
  P = TCreateParams{};
  Days->CreateParams(P);
  EXPECT_FALSE(P.Style & 0x00800000u);
  EXPECT_FALSE(P.ExStyle & 0x00000200u);
  EXPECT_TRUE(P.Style & 0x02000000u);
}

// A value that does not divide 60 goes down to the next divisor: 7 becomes 6, 45 becomes 30, 25
// becomes 20. Values below 1 become 1 and values above 60 become 60. Rows then fill the day
// exactly, for example 1440 / 6 = 240.
TEST_F(DaysFrameTest, GranularityBecomesADivisorOfSixty) {
  struct TCase {
    int Value, Stored;
  };
  for (const TCase& C : {TCase{7, 6}, TCase{45, 30}, TCase{0, 1}, TCase{90, 60}, TCase{-5, 1},
                         TCase{25, 20}, TCase{15, 15}}) {
    Days->SetGranularity(C.Value);
    EXPECT_EQ(Days->Granularity(), C.Stored) << C.Value;
    EXPECT_EQ(Days->RowCount(), 24 * 60 / C.Stored);
  }
}

TEST_F(DaysFrameTest, GranularityEventsAndTheRowHeightCap) {
  std::vector<int> Changing;
  int Changed = 0;
  Days->OnGranularityChanging = [&](TObject*, int& G) {
    Changing.push_back(G);
    if (G == 2) G = 1;  // the handler decides
  };
  Days->OnGranularityChanged = [&](TObject*) { ++Changed; };
  // Setting the value it already has still asks the changing handler, but reports no change
  // afterwards.
  Days->SetGranularity(30);
  EXPECT_EQ(Changing, (std::vector<int>{30}));
  EXPECT_EQ(Changed, 0);
  // 1440 rows: the day in pixels stays below 32768, so rows are at most 22 high; the cap
  // is stored as it is, the row-height setter's own clamps do not apply.
  Days->SetGranularity(2);
  // The handler turned 2 into 1, giving 1440 rows. At 22 pixels they make 31680, while 23 would
  // make 33120 and pass the limit, so the height drops from 25 to 22.
  EXPECT_EQ(Days->Granularity(), 1);
  EXPECT_EQ(Days->RowHeight(), 22);
  EXPECT_EQ(Changed, 1);
  Days->SetRowHeight(25);
  EXPECT_EQ(Days->RowHeight(), 22);
  Days->OnGranularityChanging = [](TObject*, int&) { throw EKIRVADaysError("no"); };
  // The changing event comes before anything is stored, so an exception from its handler leaves
  // the old granularity.
  EXPECT_THROW(Days->SetGranularity(30), EKIRVADaysError);
  EXPECT_EQ(Days->Granularity(), 1);
}

TEST_F(DaysFrameTest, AGranularityChangeKeepsTheTimesAtTheTopAndInFocus) {
  Days->SetTopRow(18);  // 09:00
  Days->SetFocusedRow(21);  // 10:30
  Days->SetSelStart(TPoint{0, 21});
  Days->SetGranularity(15);
  // Row indexes are converted through minutes: 18 * 30 = 540 and 540 / 15 = 36, and 21 * 30 = 630
  // gives 42. Going to 60, 42 * 15 = 630 is divided as integers and gives 10.
  EXPECT_EQ(Days->TopRow(), 36);
  EXPECT_EQ(Days->FocusedRow(), 42);
  EXPECT_FALSE(Days->ValidSelection());
  // Coarser: 10:30 falls in the 10:00 row of an hour.
  Days->SetGranularity(60);
  EXPECT_EQ(Days->TopRow(), 9);
  EXPECT_EQ(Days->FocusedRow(), 10);
  // An hour's granularity leaves 24 rows, so 23 is the last index the setter accepts.
  EXPECT_NO_THROW(Days->SetFocusedRow(23));
}

// The upper limit is the data area's height of 300, so one row can fill it, and the lower limit is
// MinRowHeight. That minimum has a floor of 5 itself, and raising it above the current height
// lifts the rows with it, here from 40 to 50.
TEST_F(DaysFrameTest, RowHeightClamps) {
  struct TCase {
    int Value, Stored;
  };
  for (const TCase& C : {TCase{1000, 300}, TCase{3, 12}, TCase{40, 40}}) {
    Days->SetRowHeight(C.Value);
    EXPECT_EQ(Days->RowHeight(), C.Stored) << C.Value;
  }
  Days->SetMinRowHeight(2);
  EXPECT_EQ(Days->MinRowHeight(), 5);
  Days->SetMinRowHeight(50);
  EXPECT_EQ(Days->RowHeight(), 50);
  // A control too low for one row: rows follow the data height down.
  Days->SetMinRowHeight(5);
  SetClientSize(kClientWidth, kColHdrHeight + 30);
  EXPECT_EQ(Days->RowHeight(), 30);
}

TEST_F(DaysFrameTest, HeaderSizesAreClampedToTheClientArea) {
  Days->SetColHdrHeight(0);
  EXPECT_EQ(Days->ColHdrHeight(), 1);
  Days->SetColHdrHeight(5000);
  // The column header may take the full client height, but the row header stops short of the
  // vertical scroll bar.
  EXPECT_EQ(Days->ColHdrHeight(), kClientHeight);
  Days->SetRowHdrWidth(-1);
  EXPECT_EQ(Days->RowHdrWidth(), 1);
  Days->SetRowHdrWidth(5000);
  EXPECT_EQ(Days->RowHdrWidth(), kClientWidth - kScrollBarSize);
  Days->SetApptBuffer(-3);
  EXPECT_EQ(Days->ApptBuffer(), 0);
}

TEST_F(DaysFrameTest, TopRowAndLeftColChecks) {
  // Too large a row is clamped to the last one, 47 of 48, while a negative one raises and changes
  // nothing. The left column is never clamped: an index outside the columns raises, and -1 is
  // accepted only while there are none.
  Days->SetTopRow(100);
  EXPECT_EQ(Days->TopRow(), 47);
  ExpectDaysError([&] { Days->SetTopRow(-1); }, "Row index out of bounds");
  EXPECT_EQ(Days->TopRow(), 47);
  // No columns: only -1.
  ExpectDaysError([&] { Days->SetLeftCol(0); }, "Column index out of bounds");
  EXPECT_EQ(DaysErrorOf([&] { Days->SetLeftCol(-1); }), "no error");
  AddCol("A", Day(0));
  AddCol("B", Day(0));
  ExpectDaysError([&] { Days->SetLeftCol(2); }, "Column index out of bounds");
  ExpectDaysError([&] { Days->SetLeftCol(-1); }, "Column index out of bounds");
  Days->SetLeftCol(1);
  EXPECT_EQ(Days->LeftCol(), 1);
}

TEST_F(DaysFrameTest, TheFocusIsReadOnlyWhileTheControlHasIt) {
  for (const char* N : {"A", "B", "C"}) AddCol(N, Day(0));
  int ColChanges = 0, RowChanges = 0;
  Days->OnFocusedColChanged = [&](TObject*) { ++ColChanges; };
  Days->OnFocusedRowChanged = [&](TObject*) { ++RowChanges; };
  Days->SetFocusedCol(2);
  EXPECT_TRUE(Days->Focused());
  EXPECT_EQ(Days->FocusedCol(), 2);
  // Gaining the focus announces both (the cell reads again), then the column changes.
  EXPECT_EQ(ColChanges, 2);
  Days->SetFocusedRow(30);
  // One call for gaining the focus in SetFocusedCol, one for this change of row.
  EXPECT_EQ(RowChanges, 2);
  // Scrolled into view.
  EXPECT_LE(Days->TopRow(), 30);
  EXPECT_GE(Days->TopRow() + Days->FullVisibleRows() - 1, 30);
  TCustomControl Other;
  Other.SetParent(Form.get());
  Other.SetFocus();
  // The getters answer -1 without the focus, but the cell stays stored, so it reads as 2 and 30
  // again once the focus returns.
  EXPECT_EQ(Days->FocusedCol(), -1);
  EXPECT_EQ(Days->FocusedRow(), -1);
  EXPECT_EQ(Days->GetFocusedSchedule(), nullptr);
  Days->SetFocus();
  EXPECT_EQ(Days->FocusedCol(), 2);
  EXPECT_EQ(Days->FocusedRow(), 30);
  ExpectDaysError([&] { Days->SetFocusedCol(3); }, "Column index out of bounds");
  ExpectDaysError([&] { Days->SetFocusedCol(-2); }, "Column index out of bounds");
  ExpectDaysError([&] { Days->SetFocusedRow(48); }, "Row index out of bounds");
  ExpectDaysError([&] { Days->SetFocusedRow(-2); }, "Row index out of bounds");
  // -1 is accepted as "no row", so the lower bound of the check is -1 and not 0.
  EXPECT_EQ(DaysErrorOf([&] { Days->SetFocusedRow(-1); }), "no error");
}

TEST_F(DaysFrameTest, SelectingAnAppointmentAndItsEvents) {
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Serve("Room", 0, 11, 0, 12, 0, "b");
  Connect();
  TKIRVADaysCol* C = AddCol("Room", Day(0));
  Days->SetFocusedCol(0);
  EXPECT_EQ(Days->GetFocusedSchedule(), C->Schedule());
  std::vector<std::string> Log;
  const auto Id = [](TKIRVAAppt* A) { return A ? A->ID() : std::string("nil"); };
  Days->OnSelectingAppt = [&](TObject*, TKIRVAAppt*& A) { Log.push_back("selecting " + Id(A)); };
  Days->OnSelectAppt = [&](TObject*, TKIRVAAppt* Old, TKIRVAAppt* New) {
    Log.push_back("select " + Id(Old) + " " + Id(New));
  };
  Days->OnSelectedAppt = [&](TObject*) { Log.push_back("selected"); };
  Days->SetSelAppt(Appt("a"));
  EXPECT_EQ(Days->SelAppt(), Appt("a"));
  // The order matters to handlers: OnSelectingAppt runs first and may replace the appointment
  // through its reference, OnSelectAppt then gets the old and the new one, and OnSelectedAppt
  // closes the change.
  EXPECT_EQ(Log, (std::vector<std::string>{"selecting a", "select nil a", "selected"}));
  // A handler that keeps the current selection cancels the change silently.
  Log.clear();
  Days->OnSelectingAppt = [&](TObject*, TKIRVAAppt*& A) { A = Days->SelAppt(); };
  Days->SetSelAppt(Appt("b"));
  EXPECT_EQ(Days->SelAppt(), Appt("a"));
  EXPECT_TRUE(Log.empty());
}

TEST_F(DaysFrameTest, ADestroyedAppointmentIsNeverLeftSelected) {
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Connect();
  AddCol("Room", Day(0));
  Days->SetSelAppt(Appt("a"));
  std::vector<std::string> Log;
  // Even a handler that vetoes every change cannot keep it.
  Days->OnSelectingAppt = [&](TObject*, TKIRVAAppt*& A) {
    Log.push_back("selecting");
    A = Days->SelAppt();
  };
  Days->OnSelectAppt = [&](TObject*, TKIRVAAppt* Old, TKIRVAAppt* New) {
    Log.push_back(std::string("select ") + (Old ? Old->ID() : "nil") + " " +
                  (New ? New->ID() : "nil"));
  };
  Days->OnSelectedAppt = [&](TObject*) { Log.push_back("selected"); };
  delete Appt("a");
  EXPECT_EQ(Days->SelAppt(), nullptr);
  // OnSelectingAppt is skipped here, as its answer could bring the dying appointment back. The
  // OnSelectAppt handler still reads the old one's ID, so the notice has to come while the object
  // can be used.
  EXPECT_EQ(Log, (std::vector<std::string>{"select a nil", "selected"}));
  // Another appointment's going leaves the selection alone.
  TKIRVAAppt* B = Server->dbNewAppt("b");
  B->SetStartEnd(Day(0), T(9, 0), Day(0), T(9, 30));
  Log.clear();
  delete B;
  EXPECT_TRUE(Log.empty());
}

TEST_F(DaysFrameTest, ServerRefreshesRebuildTheMaps) {
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Connect();
  TKIRVADaysCol* C = AddCol("Room", Day(0));
  TKIRVADaysCol* D = AddCol("Hall", Day(0));
  // A stale map (as after a change the column has not heard of), then each refresh.
  C->Map()->Clear();
  TCNRequestRefresh Other;
  Other.Schedule = D->Schedule();
  Days->CNRequestRefresh(Other);
  // -2 means the appointment is not in the map. A refresh for another column's schedule leaves
  // this one as stale as it was.
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 18), -2);
  TCNRequestRefresh Mine;
  Mine.Schedule = C->Schedule();
  Days->CNRequestRefresh(Mine);
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 18), 1);
  C->Map()->Clear();
  TCNRequestRefresh All;
  // A request whose Schedule is left unset concerns every column, so this one is rebuilt too.
  Days->CNRequestRefresh(All);
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 18), 1);
  C->Map()->Clear();
  Days->RefreshControl();
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 18), 1);
}

TEST_F(DaysFrameTest, WhileLoadingSettersOnlyStore) {
  Serve("Room", 0, 9, 0, 10, 0, "a");
  Days->BeginLoading();
  Days->SetServer(Server.get());
  TKIRVADaysCol* C = AddCol("Room", Day(0));
  Days->SetGranularity(15);
  Days->SetTopRow(36);
  EXPECT_FALSE(C->Connected());
  // The server is set and a column added, yet nothing may be requested before loading ends.
  EXPECT_EQ(NeedAppts, 0);
  Days->EndLoading();
  EXPECT_TRUE(C->Connected());
  // EndLoading does the postponed work: the column connects and builds its map with the stored
  // granularity, so 9:00 is row 36 (540 / 15), and the scroll bar takes up the stored top row.
  EXPECT_EQ(C->LocateMapCol(Appt("a"), 36), 1);
  EXPECT_EQ(Days->LeftCol(), 0);
  EXPECT_EQ(Days->VertScrollBar()->Position(), 36);
  EXPECT_EQ(Days->Cols()->PrevCount(), 1);
}

}  // namespace
}  // namespace kirva::test
