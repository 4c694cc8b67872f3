// The all-day band: which appointments it takes from the rows, the bars' columns and lanes,
// the band's height and the rows below it, the "+N" marker where it is full, the hit test,
// and drags between the band and the rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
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
std::int64_t Ms(TDateTime V) { return std::llround(V * MSecsPerDay); }
#define EXPECT_TIME(A, B) EXPECT_EQ(Ms(A), Ms(B))

// Five days of Room A side by side, 75 pixels each, rows from 08:00 in view.
class DaysBandTest : public ::testing::Test {
protected:
  void SetUp() override {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(EncodeDateTime(2000, 1, 1, 10, 15, 30, 0));
    Server = std::make_unique<TKIRVAServer>();
    Form = std::make_unique<TCustomControl>();
    Form->SetBounds(0, 0, 900, 500);
    Days = new TKIRVADays(Form.get());
    Days->SetParent(Form.get());
    Days->SetBorderStyle(bsNone);
    Days->SetBounds(0, 0, 480, 480);
    Days->SetAutoSizeCols(false);
    Days->SetServer(Server.get());
    for (int D = 0; D < 5; ++D) {
      TKIRVADaysCol* C = Days->Cols()->Add();
      C->SetSchedule("Room A", Day(D));
      C->SetWidth(75);
    }
    Days->SetTopRow(16);
    Form->HandleNeeded();
    Application().ProcessMessages();
  }
  void TearDown() override {
    Form.reset();
    Server.reset();
    HeadlessClock().Reset();
  }

  TKIRVAAppt* Appt(const std::string& ID, int From, TDateTime Start, int To, TDateTime End,
                   bool AllDay = false) {
    TKIRVAAppt* A = Server->dbNewAppt(ID);
    A->SetStartEnd(Day(From), Start, Day(To), End);
    A->SetAllDay(AllDay);
    A->SetDescription(ID);
    A->AddSchedule("Room A");
    Server->dbPostAppt(A);
    Server->RefreshConnections(A);
    return A;
  }

  const TDaysBandBar* Bar(const TKIRVAAppt* A, int Col) const { return Days->Band().BarAt(A, Col); }
  bool InRows(const TKIRVAAppt* A, int Col) const {
    for (TKIRVAAppt* X : Days->Cols()->Items(Col)->Map()->ApptsOnRows(0, Days->RowCount() - 1))
      if (X == A) return true;
    return false;
  }
  TPoint BarPoint(int Col, const TKIRVAAppt* A) const {
    const TRect R = Days->GetBandBarRect(Col, A);
    return {R.Left + 5, R.Top + 5};
  }
  TPoint Cell(int Col, int Row) const {
    const TRect R = Days->VirtualCellRect(Col, Row);
    return {R.Left + 20, R.Top + 3};
  }
  TPoint BandCell(int Col) const {
    const TDaysGridLayout L = Days->GridLayout();
    const TRect R = Days->BandGeometry(L).ColRect(Col);
    return {R.Left + 20, R.Bottom - 3};
  }
  // The outlines still on the screen: inverted drawing removes a figure drawn twice.
  std::vector<std::vector<TPoint>> Showing() const {
    std::vector<std::vector<TPoint>> Shown;
    const TMetafile* M = HeadlessWindows().ScreenDrawing(Days);
    if (!M) return Shown;
    const auto Same = [](const std::vector<TPoint>& A, const std::vector<TPoint>& B) {
      if (A.size() != B.size()) return false;
      for (std::size_t I = 0; I < A.size(); ++I)
        if (A[I].X != B[I].X || A[I].Y != B[I].Y) return false;
      return true;
    };
    for (const TMetaRecord& R : M->Records()) {
      if (R.Kind != mrPolyline) continue;
      auto It = std::find_if(Shown.begin(), Shown.end(), [&](const auto& F) { return Same(F, R.Points); });
      if (It != Shown.end()) {
        Shown.erase(It);
      } else {
        Shown.push_back(R.Points);
      }
    }
    return Shown;
  }
  // Presses at From (which selects what is there and picks it up), moves past the
  // threshold and lets go at To.
  void Drag(TPoint From, TPoint To) {
    Input.MouseDown(Days, From.X, From.Y);
    Input.MouseMove(Days, From.X, From.Y + 8);
    Input.MouseMove(Days, To.X, To.Y);
    Input.MouseUp(Days, To.X, To.Y);
  }

  std::unique_ptr<TKIRVAServer> Server;
  std::unique_ptr<TCustomControl> Form;
  TKIRVADays* Days = nullptr;
  THeadlessInput Input;
};

TEST(DaysBandRule, WholeDayOrADayLongBelongsInTheBandANightShiftDoesNot) {
  HeadlessClock().Reset();
  TKIRVAServer Server;
  struct TCase {
    const char* What;
    int ToDay;
    TDateTime Start, End;
    bool AllDay, InBand;
  } Cases[] = {
      {"flagged, with times of an hour", 0, T(9, 0), T(10, 0), true, true},
      {"00:00 to midnight: 24 hours", 0, T(0, 0), T(0, 0), false, true},
      {"09:00 to 09:00 the next day", 1, T(9, 0), T(9, 0), false, true},
      {"a night shift 22:00 to 02:00", 1, T(22, 0), T(2, 0), false, false},
      {"00:00 to 23:58", 0, T(0, 0), T(23, 58), false, false},
      {"09:00 to 08:59 the next day", 1, T(9, 0), T(8, 59), false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TKIRVAAppt* A = Server.dbNewAppt("");
    A->SetStartEnd(Day(0), C.Start, Day(C.ToDay), C.End);
    A->SetAllDay(C.AllDay);
    EXPECT_EQ(ShowsInDayBand(A), C.InBand);
  }
  EXPECT_FALSE(ShowsInDayBand(nullptr));
}

TEST_F(DaysBandTest, WithoutTheOptionEveryAppointmentStaysInTheRows) {
  TKIRVAAppt* Holiday = Appt("holiday", 1, T(0, 0), 1, T(0, 0), true);
  TKIRVAAppt* Trip = Appt("trip", 0, T(10, 0), 2, T(10, 0));
  EXPECT_FALSE(Days->AllDayBand());
  EXPECT_EQ(Days->CalcBandHeight(), 0);
  EXPECT_TRUE(InRows(Holiday, 1));
  EXPECT_TRUE(InRows(Trip, 0) && InRows(Trip, 1) && InRows(Trip, 2));
  EXPECT_EQ(Days->VirtualCellRect(0, 16).Top, Days->ColHdrHeight());
}

TEST_F(DaysBandTest, BarsSpanTheDaysTheyCoverOnLanesAndTheRowsBeginBelowTheBand) {
  TKIRVAAppt* Trip = Appt("trip", 0, T(10, 0), 2, T(10, 0));       // Mon 10:00 - Wed 10:00
  TKIRVAAppt* Holiday = Appt("holiday", 1, T(0, 0), 1, T(0, 0), true);
  TKIRVAAppt* Late = Appt("late", 3, T(0, 0), 4, T(23, 59, 59), true);
  TKIRVAAppt* Night = Appt("night", 0, T(22, 0), 1, T(2, 0));
  Days->SetAllDayBand(true);

  struct TExpected {
    const TKIRVAAppt* Appt;
    int StartCol, EndCol, Lane;
  } Expected[] = {{Trip, 0, 2, 0}, {Holiday, 1, 1, 1}, {Late, 3, 4, 0}};
  for (const TExpected& E : Expected) {
    SCOPED_TRACE(E.Appt->ID());
    const TDaysBandBar* B = Bar(E.Appt, E.StartCol);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->StartCol, E.StartCol);
    EXPECT_EQ(B->EndCol, E.EndCol);
    EXPECT_EQ(B->Lane, E.Lane);
    for (int Col = E.StartCol; Col <= E.EndCol; ++Col) EXPECT_FALSE(InRows(E.Appt, Col));
  }
  EXPECT_EQ(Days->Band().Bars().size(), 3u);
  // The night shift stays in the rows of both of its days.
  EXPECT_EQ(Bar(Night, 0), nullptr);
  EXPECT_TRUE(InRows(Night, 0));
  EXPECT_TRUE(InRows(Night, 1));

  // Two lanes of 20-pixel bars, a pixel above and below each, and the closing pixels.
  EXPECT_EQ(Days->Band().LanesNeeded(), 2);
  EXPECT_EQ(Days->CalcBandHeight(), 2 * 22 + 2);
  EXPECT_EQ(Days->VirtualCellRect(0, 16).Top, Days->ColHdrHeight() + 46);
  // The trip's bar runs from Monday's left edge to Wednesday's right edge, less the buffer.
  const TRect R = Days->GetBandBarRect(1, Trip);
  EXPECT_EQ(R.Left, Days->VirtualCellRect(0, -1).Left + 1);
  EXPECT_EQ(R.Right, Days->VirtualCellRect(2, -1).Right - Days->ApptBuffer());
  EXPECT_EQ(R.Top, Days->ColHdrHeight() + 1);
  EXPECT_EQ(R.Height(), 20);

  // The band shrinks back when the holiday goes, and the rows follow.
  Server->dbDeleteAppt(Holiday);
  delete Holiday;
  EXPECT_EQ(Days->CalcBandHeight(), 22 + 2);
  EXPECT_EQ(Days->VirtualCellRect(0, 16).Top, Days->ColHdrHeight() + 24);
  // The vertical bar follows once the refreshes are over.
  Application().ProcessMessages();
  ASSERT_TRUE(Days->VisibleScrollBars().Contains(vsbVert));
  EXPECT_EQ(Days->VertScrollBar()->Top(), Days->ColHdrHeight() + 24);
  // Without the option the rows take everything back.
  Days->SetAllDayBand(false);
  EXPECT_TRUE(InRows(Trip, 1));
}

TEST_F(DaysBandTest, AFullBandShowsAMarkerCountingEachHiddenAppointmentOncePerDay) {
  Days->SetAllDayBand(true);
  Days->SetBandMaxLanes(2);
  // Monday: five whole-day appointments, one of them running on to Tuesday.
  std::vector<TKIRVAAppt*> All;
  All.push_back(Appt("long", 0, T(0, 0), 1, T(23, 59, 59), true));
  for (int I = 0; I < 4; ++I) All.push_back(Appt("a" + std::to_string(I), 0, T(0, 0), 0, T(0, 0), true));
  All.push_back(Appt("tue", 1, T(0, 0), 1, T(0, 0), true));
  const TDaysBand& B = Days->Band();
  EXPECT_TRUE(B.Overflow());
  EXPECT_EQ(B.BarLanes(), 1);
  EXPECT_EQ(B.ShownLanes(), 2);
  EXPECT_EQ(Days->CalcBandHeight(), 2 * 22 + 2);
  // Every appointment of a day is drawn or counted, exactly once.
  for (int Col = 0; Col < 2; ++Col) {
    SCOPED_TRACE(Col);
    const TKIRVASched* S = Days->Cols()->Items(Col)->Schedule();
    int Drawn = 0;
    for (const TDaysBandBar& Bar : B.Bars())
      if (B.Drawn(Bar) && Bar.StartCol <= Col && Col <= Bar.EndCol) ++Drawn;
    EXPECT_EQ(Drawn + B.HiddenCount(Col), S->ApptCount());
    EXPECT_EQ(static_cast<int>(B.Hidden(Col).size()), B.HiddenCount(Col));
  }
  EXPECT_EQ(B.HiddenCount(0), 4);  // the long one is drawn on the top lane
  EXPECT_EQ(B.HiddenCount(1), 1);  // Tuesday's own one
  EXPECT_EQ(B.HiddenCount(2), 0);

  Days->Repaint();
  const std::vector<std::string> Lines = test::Lines(test::BufferPicture(*Days));
  const auto Drawn = [&](const std::string& Text) {
    for (const std::string& L : Lines)
      if (L.find("\"" + Text + "\"") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(Drawn("+4"));
  EXPECT_TRUE(Drawn("+1"));
  EXPECT_TRUE(Drawn("long"));
  EXPECT_FALSE(Drawn("a0"));
}

TEST_F(DaysBandTest, AClickOnTheMarkerOpensTheBandAndItsHeaderClosesIt) {
  Days->SetAllDayBand(true);
  Days->SetBandMaxLanes(2);
  for (int I = 0; I < 5; ++I) Appt("a" + std::to_string(I), 0, T(0, 0), 0, T(0, 0), true);
  ASSERT_EQ(Days->Band().HiddenCount(0), 4);
  const TDaysGridLayout L = Days->GridLayout();
  const TRect Marker = Days->BandGeometry(L).LaneCell(0, Days->Band().BarLanes());
  Input.MouseDown(Days, Marker.Left + 5, Marker.Top + 5);
  Input.MouseUp(Days, Marker.Left + 5, Marker.Top + 5);
  EXPECT_TRUE(Days->BandExpanded());
  EXPECT_FALSE(Days->Band().Overflow());
  EXPECT_EQ(Days->Band().HiddenCount(0), 0);
  EXPECT_EQ(Days->CalcBandHeight(), 5 * 22 + 2);
  // Every bar now has a place to be clicked at.
  for (const TDaysBandBar& B : Days->Band().Bars()) EXPECT_FALSE(IsRectEmpty(Days->GetBandBarRect(0, B.Appt)));
  const TPoint Hdr{10, Days->ColHdrHeight() + 5};
  Input.MouseDown(Days, Hdr.X, Hdr.Y);
  Input.MouseUp(Days, Hdr.X, Hdr.Y);
  EXPECT_FALSE(Days->BandExpanded());
  EXPECT_EQ(Days->Band().HiddenCount(0), 4);
}

// The keys walk a day's band before its rows, and a bar the full band hides opens it when
// the keys reach it: nothing selected stays out of sight.
TEST_F(DaysBandTest, TheKeysReachEveryBarHiddenOnesToo) {
  Days->SetAllDayBand(true);
  Days->SetBandMaxLanes(2);
  TKIRVAAppt* Early = Appt("early", 0, T(0, 0), 0, T(0, 0), true);
  TKIRVAAppt* Hidden = Appt("hidden", 0, T(0, 0), 0, T(0, 0), true);
  TKIRVAAppt* Third = Appt("third", 0, T(0, 0), 0, T(0, 0), true);
  TKIRVAAppt* Visit = Appt("visit", 0, T(9, 0), 0, T(10, 0));
  const int TopRow = Days->TopRow();
  std::vector<TKIRVAAppt*> Walked;
  Days->SelFirstAppt();
  for (int I = 0; I < 4 && Days->SelAppt(); ++I) {
    Walked.push_back(Days->SelAppt());
    if (Days->SelAppt() != Visit) {
      EXPECT_EQ(Days->TopRow(), TopRow) << "a bar scrolled the rows";
    }
    Days->SelNextAppt();
  }
  EXPECT_EQ(Walked, (std::vector<TKIRVAAppt*>{Early, Hidden, Third, Visit}));
  EXPECT_TRUE(Days->BandExpanded());  // opened when a hidden one was reached
  EXPECT_FALSE(IsRectEmpty(Days->GetBandBarRect(0, Hidden)));
}

TEST_F(DaysBandTest, TheHitTestFindsBarsInTheBandAndRowsBelowIt) {
  TKIRVAAppt* Trip = Appt("trip", 0, T(10, 0), 2, T(10, 0));
  Days->SetAllDayBand(true);
  TKIRVADaysCoord C;
  const TPoint P = BarPoint(2, Trip);
  EXPECT_FALSE(Days->PtToCell(P.X + 150, P.Y, C));
  EXPECT_EQ(C.Row, BandRow);
  EXPECT_EQ(C.Col, 2);
  EXPECT_EQ(C.Appt, Trip);
  EXPECT_EQ(C.Sched, Days->Cols()->Items(2)->Schedule());
  // Under the bar's lane, in the empty part of the band: no appointment.
  Days->PtToCell(BandCell(3).X, BandCell(3).Y, C);
  EXPECT_EQ(C.Row, BandRow);
  EXPECT_EQ(C.Appt, nullptr);
  // The column header above and the first row below.
  Days->PtToCell(P.X, Days->ColHdrHeight() - 1, C);
  EXPECT_EQ(C.Row, -1);
  Days->PtToCell(P.X, Days->CalcGroupColHdrsHeight(), C);
  EXPECT_EQ(C.Row, 16);
  EXPECT_TRUE(C.Valid);
}

TEST_F(DaysBandTest, DraggingFromTheRowsToTheBandMakesItAllDayOnThatDay) {
  Days->SetAllDayBand(true);
  TKIRVAAppt* A = Appt("visit", 0, T(9, 0), 0, T(10, 0));
  std::vector<std::string> Drops;
  Days->OnDropAppt = [&](TKIRVAAppt*, const std::string&, TDate SD, TTime ST, TDate ED,
                         TTime ET, bool, bool&) {
    Drops.push_back(FormatDateTime("dd hh:nn:ss", SD + ST) + " " + FormatDateTime("dd hh:nn:ss", ED + ET));
  };
  const TRect Box = Days->GetApptRect(0, A);
  // Over the band, the outline is the band's part of the day it would cover.
  HeadlessWindows().ClearScreenDrawing(Days);
  const TPoint From{Box.Left + 10, Box.Top + 2}, To = BandCell(2);
  Input.MouseDown(Days, From.X, From.Y);
  Input.MouseMove(Days, From.X, From.Y + 8);
  Input.MouseMove(Days, To.X, To.Y);
  const TDaysGridLayout L = Days->GridLayout();
  const TRect Band = Days->BandGeometry(L).ColRect(2);
  EXPECT_EQ(Showing(), (std::vector<std::vector<TPoint>>{
                           {{Band.Left, Band.Top}, {Band.Right - 2, Band.Top},
                            {Band.Right - 2, Band.Bottom - 2}, {Band.Left, Band.Bottom - 2},
                            {Band.Left, Band.Top}}}));
  Input.MouseUp(Days, To.X, To.Y);
  EXPECT_TRUE(Showing().empty());
  EXPECT_EQ(Drops, std::vector<std::string>{"05 00:00:00 05 23:59:59"});
  EXPECT_TRUE(A->AllDay());
  EXPECT_TIME(A->StartDateTime(), Day(2));
  EXPECT_TIME(A->EndDateTime(), Day(2) + T(23, 59, 59));
  ASSERT_NE(Bar(A, 2), nullptr);
  EXPECT_FALSE(InRows(A, 0));
  EXPECT_EQ(Server->FindSchedule("Room A", Day(0))->HasAppt(A), false);
  EXPECT_EQ(Days->State(), agsNormal);
}

TEST_F(DaysBandTest, DraggingABarIntoTheRowsMakesItTimedFromTheDropRow) {
  Days->SetAllDayBand(true);
  struct TCase {
    const char* What;
    int From, To;
    TDateTime Start, End;
    bool AllDay;
    TDateTime NewEnd;  // on Wednesday, from 12:00
  } Cases[] = {
      {"a whole day: one row", 1, 1, T(0, 0), T(23, 59, 59), true, T(12, 30)},
      {"flagged with an hour of its own: that hour", 1, 1, T(9, 0), T(10, 0), true, T(13, 0)},
      {"two days of times: one row", 0, 1, T(10, 0), T(10, 0), false, T(12, 30)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TKIRVAAppt* A = Appt("x", C.From, C.Start, C.To, C.End, C.AllDay);
    ASSERT_NE(Bar(A, C.From), nullptr);
    const TPoint P = BarPoint(C.From, A);
    Input.MouseDown(Days, P.X, P.Y);
    ASSERT_NE(Days->DragInfo(), nullptr);
    EXPECT_TRUE(Days->DragInfo()->AllDay);  // the payload says where it came from
    Input.MouseMove(Days, P.X, P.Y + 8);
    const TPoint To = Cell(2, 24);  // Wednesday 12:00
    Input.MouseMove(Days, To.X, To.Y);
    Input.MouseUp(Days, To.X, To.Y);
    EXPECT_FALSE(A->AllDay());
    EXPECT_TIME(A->StartDateTime(), Day(2) + T(12, 0));
    EXPECT_TIME(A->EndDateTime(), Day(2) + C.NewEnd);
    EXPECT_EQ(Bar(A, 2), nullptr);
    EXPECT_TRUE(InRows(A, 2));
    Server->dbDeleteAppt(A);
    delete A;
  }
}

TEST_F(DaysBandTest, ABarMovedAlongTheBandKeepsItsDays) {
  Days->SetAllDayBand(true);
  TKIRVAAppt* A = Appt("leave", 0, T(0, 0), 1, T(23, 59, 59), true);
  Drag(BarPoint(0, A), BandCell(2));
  EXPECT_TRUE(A->AllDay());
  EXPECT_TIME(A->StartDateTime(), Day(2));
  EXPECT_TIME(A->EndDateTime(), Day(3) + T(23, 59, 59));
  const TDaysBandBar* B = Bar(A, 3);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->StartCol, 2);
  EXPECT_EQ(B->EndCol, 3);
  EXPECT_EQ(Bar(A, 0), nullptr);
}

TEST_F(DaysBandTest, TheBandTakesNoDropWhenTheViewHasNone) {
  TKIRVAAppt* A = Appt("visit", 0, T(9, 0), 0, T(10, 0));
  Days->SetAllDayBand(true);
  const TPoint Band = BandCell(1);
  Days->SetAllDayBand(false);
  const TRect Box = Days->GetApptRect(0, A);
  // Without the band, that point is in the column header: nothing lands there.
  Drag({Box.Left + 10, Box.Top + 2}, {Band.X, Days->ColHdrHeight() - 3});
  EXPECT_FALSE(A->AllDay());
  EXPECT_TIME(A->StartDateTime(), Day(0) + T(9, 0));
}

}  // namespace
}  // namespace kirva
