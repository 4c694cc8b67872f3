// Appointment painting: the box and its frame, the bar and its time stamp, the picture row,
// the text, the grab handles and the clipping below the headers.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "DaysTestSupport.h"
#include "Framework/ImgList.h"

namespace kirva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Matches by plain substring and keeps drawing order, so the search text has to be one that no
// other record contains, such as a colour used by a single element.
std::vector<std::string> Containing(const std::vector<std::string>& Lines,
                                    const std::string& What) {
  std::vector<std::string> R;
  for (const std::string& L : Lines)
    if (L.find(What) != std::string::npos) R.push_back(L);
  return R;
}

// Reduces each non-empty text record to its string and the Y of its first point, for example "Meet
// @25". X is left out, so tests built on this check line breaks and rows but not horizontal
// placement.
std::vector<std::string> Texts(const TMetafile& P) {
  std::vector<std::string> R;
  for (const TMetaRecord& M : P.Records())
    if (M.Kind == mrText && !M.Text.empty()) R.push_back(M.Text + " @" + std::to_string(M.Points[0].Y));
  return R;
}

// The pixel count 256 is 16 x 16 and must change together with the side length. The expected
// picture positions rest on this size too: 16 pixels plus a gap of 2 give steps of 18.
TPixelImage Square(TColor Color) {
  TPixelImage I;
  I.Width = I.Height = 16;
  I.Pixels.assign(256, PixelFromColor(Color));
  return I;
}

// Fixture with one served appointment in one column. Tests either draw it alone through Detail,
// where coordinates start at (0, 0) and can be worked out by hand, or go through the control's own
// layout and painting.
class DaysApptPaintTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    Serve("A", 0, 9, 10, 9, 50, "a1");  // rows 18 and 19
    Connect();
    AddCol("A", Day(0));
    // With row 16 on top, row 18 begins two rows of 25 below the 30 pixels of headers, which gives
    // the top of 80 that GetApptRect is expected to return.
    Days->SetTopRow(16);
    A1 = Appt("a1");
    ASSERT_NE(A1, nullptr);
  }
  // One appointment drawn into a box of its own at (0, 0).
  std::vector<std::string> Detail(int W, int H, bool Selected = false) {
    // Clearing first lets callers index the result from zero: L[0] is the fill and L[1] the frame.
    // It also means Rec.Picture afterwards holds just the latest drawing, which Texts relies on.
    Rec.Clear();
    // The last three arguments are the column and the first and last row. Rows 18 and 19 are the
    // ones a1 covers, so the time stamp is scaled to that hour whatever height the box has.
    Days->DrawApptDetail(&Rec.Canvas, Rect(0, 0, W, H), A1, Selected, 0, 18, 19);
    return Rec.Lines();
  }
  // Custom pictures 0 and 2 and the state pictures of the server's lists.
  void WithPictures() {
    // Three custom pictures are needed although two are used, because index 2 must exist. Skipping
    // index 1 shows that pictures are picked by their mapped index and not by counting.
    for (int I = 0; I < 3; ++I) Custom.Add(Square(clRed));
    for (int I = 0; I < 5; ++I) States.Add(Square(clBlue));
    Server->SetCustomImages(&Custom);
    Server->SetStateImages(&States);
    // Each state is mapped to the picture whose index equals its enum value, so an expected "state
    // 2" can be read straight back as spShared. Five states need the five pictures added above.
    TStateImageMap* M = Server->StateImageMap();
    for (TStatePic P : {spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified})
      M->SetImage(P, static_cast<int>(P));
    A1->CustomImageMap()->Add("x", 0);
    A1->CustomImageMap()->Add("y", 2);
    A1->AddSchedule("B");         // shared
    A1->SetAlarmEnabled(true);    // and modified since the last post
    // The shared and modified pictures depend on these two states. Asserting them here makes a
    // wrong setup fail at once rather than as a confusing picture list later.
    ASSERT_TRUE(A1->Shared());
    ASSERT_TRUE(A1->Modified());
  }

  TKIRVAAppt* A1 = nullptr;
  TRecording Rec;
  TImageList Custom;
  TImageList States;
};

TEST_F(DaysApptPaintTest, TheFrameIsTheOuterRingOrRunsInsideItForWidthTwo) {
  EXPECT_EQ(Days->GetApptRect(0, A1), Rect(75, 80, 470, 130));
  std::vector<std::string> L = Detail(60, 40);
  EXPECT_EQ(L[0], "fill (0,0)-(60,40) brush 00FF00");
  // The polyline ends at 59 and 39 because those are the last pixels inside a box of 60 x 40.
  EXPECT_EQ(L[1], "polyline (0,0)-(59,0)-(59,39)-(0,39)-(0,0) pen 000000/1");
  Days->ApptAttr()->SetFrameWidth(2);
  L = Detail(60, 40);
  // For a pen of 2 the top left corner moves in to 1 while the far corner stays at (59,39), which
  // keeps both pixels of the line within the box.
  EXPECT_EQ(L[1], "polyline (1,1)-(59,1)-(59,39)-(1,39)-(1,1) pen 000000/2");
  // The bar starts inside the frame: at 2 for the wide frame.
  EXPECT_EQ(L[2], "fill (2,2)-(7,38) brush 800000");
}

// A box no wider or no taller than two pixels is drawn as one fill of the frame's colour:
// the pixels of its fill and its frame, and the tools those leave behind.
TEST_F(DaysApptPaintTest, BoxesOfOneOrTwoPixelsAreAllFrame) {
  Days->ApptAttr()->SetFrameColor(clRed);
  for (const TPoint Size : {Point(1, 30), Point(2, 30), Point(30, 1), Point(30, 2), Point(1, 1),
                            Point(2, 2), Point(3, 3)}) {
    SCOPED_TRACE(std::to_string(Size.X) + "x" + std::to_string(Size.Y));
    const TRect Box{0, 0, Size.X, Size.Y};
    TBitmap Drawn(Size.X, Size.Y), Plain(Size.X, Size.Y);
    Days->DrawApptDetail(Drawn.Canvas(), Box, A1, false, 0, 18, 19);
    TCanvas* C = Plain.Canvas();
    C->Brush()->SetColor(clLime);
    C->FillRect(Box);
    C->Pen()->SetColor(clRed);
    C->Polyline({{0, 0}, {Size.X - 1, 0}, {Size.X - 1, Size.Y - 1}, {0, Size.Y - 1}, {0, 0}});
    EXPECT_EQ(Drawn.ReadPixels().Pixels, Plain.ReadPixels().Pixels);
    EXPECT_EQ(Drawn.Canvas()->Brush()->Color(), clLime);
    EXPECT_EQ(Drawn.Canvas()->Pen()->Color(), clRed);
  }
}

TEST_F(DaysApptPaintTest, BoxesNoLargerThanTheDetailThresholdShowFillAndFrameOnly) {
  // Counts the event so that the test also shows it firing exactly once for boxes too small for
  // any detail.
  int Fired = 0;
  Days->OnDrawAppt = [&](TObject*, TCanvas*, TRect R, TKIRVAAppt* A, bool Sel) {
    ++Fired;
    EXPECT_EQ(A, A1);
    EXPECT_FALSE(Sel);
    EXPECT_EQ(R.TopLeft(), Point(0, 0));
  };
  struct TCase {
    int W, H;
    bool Detail;
  };
  // Both sides must exceed 10. 11x10 and 10x40 each fail on one side, and 11x11 is the smallest
  // box that gets more than fill and frame.
  for (const TCase& C : {TCase{10, 10, false}, TCase{11, 10, false}, TCase{10, 40, false},
                         TCase{11, 11, true}}) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    Fired = 0;
    const std::vector<std::string> L = Detail(C.W, C.H);
    EXPECT_EQ(L.size() > 2, C.Detail);
    EXPECT_EQ(Fired, 1);
  }
}

TEST_F(DaysApptPaintTest, TheBarCarriesTheTimeStampAtTheExactTimes) {
  // 09:10 to 09:50 over the rows 09:00 and 09:30: the bar (0, 0)-(5, 49) is 49 high, the
  // stamp from 49 x 600/3599 (8) to 49 x 3000/3599 (41).
  struct TCase {
    TTimeStampStyle Style;
    int BarWidth;
    std::vector<std::string> Stamp;
  };
  const std::string Silver = " C0C0C0";
  const TCase Cases[] = {
      {tssBlock, 5, {"fill (0,8)-(2,41) brush C0C0C0"}},
      {tssFullI, 5,
       {"polyline (1,8)-(4,8) pen C0C0C0/1", "polyline (1,40)-(4,40) pen C0C0C0/1",
        "polyline (2,9)-(2,40) pen C0C0C0/1"}},
      {tssHalfI, 5,
       {"polyline (0,8)-(2,8) pen C0C0C0/1", "polyline (0,41)-(2,41) pen C0C0C0/1",
        "polyline (2,9)-(2,41) pen C0C0C0/1"}},
      {tssFullI, 6,
       {"polyline (1,8)-(5,8) pen C0C0C0/1", "polyline (1,40)-(5,40) pen C0C0C0/1",
        "polyline (3,9)-(3,40) pen C0C0C0/2"}},
      {tssNone, 5, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Style) + " width " + std::to_string(C.BarWidth));
    Days->ApptBar()->SetTimeStampStyle(C.Style);
    Days->ApptBar()->SetWidth(C.BarWidth);
    TRect Bar, Stamp;
    std::string LastBefore;
    // Set anew for each case because it captures variables of the current pass. It stores what it
    // receives so that the rectangles can be compared after the drawing.
    Days->OnDrawApptBar = [&](TObject*, TCanvas* Cv, TKIRVAAppt* A, int Col, TRect B, TRect TS) {
      EXPECT_EQ(A, A1);
      EXPECT_EQ(Col, 0);
      Bar = B;
      Stamp = TS;
      // The newest record at the moment of the event shows how far the drawing has got, and so
      // proves that the event comes after the bar and its stamp.
      LastBefore = Rec.Picture.Records().back().Describe();
      EXPECT_EQ(Cv, &Rec.Canvas);
    };
    const std::vector<std::string> L = Detail(60, 50);
    const auto N = [](int V) { return std::to_string(V); };
    EXPECT_EQ(L[2], "fill (0,0)-(" + N(C.BarWidth) + ",49) brush 800000");
    // The separating line takes the bar's last pixel column, so it lies within the bar's width
    // instead of adding to it.
    EXPECT_EQ(L[3], "polyline (" + N(C.BarWidth - 1) + ",0)-(" + N(C.BarWidth - 1) +
                        ",49) pen 000000/1");
    EXPECT_EQ(Containing(L, "C0C0C0"), C.Stamp);
    EXPECT_EQ(Bar, Rect(0, 0, C.BarWidth, 49));
    // The event gets the stamp's full-width rectangle for every style, tssNone included, so a
    // handler can draw a stamp of its own.
    EXPECT_EQ(Stamp, Rect(0, 8, C.BarWidth, 41));
    // With tssNone nothing follows the separating line, so that line is the last record before the
    // event.
    EXPECT_EQ(LastBefore, C.Stamp.empty() ? L[3] : C.Stamp.back());
  }
  // Without the bar the content starts at the frame.
  Days->ApptBar()->SetVisible(false);
  EXPECT_THAT(Containing(Detail(60, 50), "800000"), IsEmpty());
}

TEST_F(DaysApptPaintTest, AnAppointmentOverThreeDaysStampsTheWholeBarOfItsMiddleDay) {
  Serve("A", 1, T(9, 0), 3, T(17, 0), "long");
  TKIRVADaysCol* Mid = AddCol("A", Day(2));
  TKIRVAAppt* Long = Appt("long");
  ASSERT_NE(Long, nullptr);
  // Starting at -1, which is no valid row, makes the test fail if the call leaves either value
  // unset.
  int S = -1, E = -1;
  // The appointment begins before and ends after this column's day, so its rows are cut to the
  // whole day: 0 to 47, the 48 half hours.
  Days->CalcStartEndRows(Long, S, E, Mid->SchedDate());
  EXPECT_EQ(S, 0);
  EXPECT_EQ(E, 47);
  EXPECT_EQ(Days->CalcTimeStampRect(Long, Rect(0, 0, 5, 1199), 1, S, E), Rect(0, 0, 5, 1199));
  // On its first day the stamp starts at 09:00 and runs to the end of the bar.
  EXPECT_EQ(Days->CalcTimeStampRect(Long, Rect(0, 0, 5, 1199), 1, 18, 47).Bottom, 1199);
}

TEST_F(DaysApptPaintTest, PicturesAreListedInOrderAndFilteredByTheThresholds) {
  WithPictures();
  TPicDrawList List;
  // This step only lays the pictures out, 18 apart from the rectangle's left edge at its top: 10,
  // 28, 46, 64, 82. Whether they fit is left to FilterPicDrawList.
  Days->CreatePicDrawList(Rect(10, 20, 200, 100), A1, List);
  // Custom pictures first, then alarm (enabled), shared and modified; never recurring.
  const auto Describe = [&](const TPicDrawList& L) {
    std::vector<std::string> R;
    for (const TDrawPicInfo& P : L)
      R.push_back((P.ImageList == &Custom ? "custom " : "state ") + std::to_string(P.ImageIndex) +
                  " at " + std::to_string(P.X) + "," + std::to_string(P.Y));
    return R;
  };
  EXPECT_THAT(Describe(List), ElementsAre("custom 0 at 10,20", "custom 2 at 28,20",
                                          "state 0 at 46,20", "state 2 at 64,20",
                                          "state 4 at 82,20"));
  struct TCase {
    const char* Name;
    TRect T;
    bool AllOrNone, WholeOnly;
    std::vector<std::string> Kept;
    int PicHeight;
  };
  // The second picture spans 28 to 44, so a right edge of 44 drops it and 45 keeps it. At the
  // bottom, 20 + 16 = 36 is dropped in the same way. In a width up to 60 the third picture would
  // end at 62, which under all-or-none removes the whole row. With parts allowed, even pictures
  // starting beyond the edge stay in the list. The height is 18 when something is kept and 0
  // otherwise.
  const TCase Cases[] = {
      {"whole pictures", Rect(10, 20, 60, 100), false, true,
       {"custom 0 at 10,20", "custom 2 at 28,20"}, 18},
      {"touching the right edge is dropped", Rect(10, 20, 44, 100), false, true,
       {"custom 0 at 10,20"}, 18},
      {"one pixel more keeps it", Rect(10, 20, 45, 100), false, true,
       {"custom 0 at 10,20", "custom 2 at 28,20"}, 18},
      {"touching the bottom is dropped", Rect(10, 20, 200, 36), false, true, {}, 0},
      {"all or none", Rect(10, 20, 60, 100), true, true, {}, 0},
      {"parts allowed", Rect(10, 20, 60, 30), false, false,
       {"custom 0 at 10,20", "custom 2 at 28,20", "state 0 at 46,20", "state 2 at 64,20",
        "state 4 at 82,20"},
       18},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Days->Thresholds()->SetPicsAllOrNone(C.AllOrNone);
    Days->Thresholds()->SetWholePicsOnly(C.WholeOnly);
    TPicDrawList L;
    Days->CreatePicDrawList(C.T, A1, L);
    // -1 is neither of the expected results, so a filter that leaves the height unset is noticed.
    int PicHeight = -1;
    Days->FilterPicDrawList(C.T, L, PicHeight);
    EXPECT_EQ(Describe(L), C.Kept);
    EXPECT_EQ(PicHeight, C.PicHeight);
  }
  // A dropped picture lets the following ones close up.
  TPicDrawList Gap{{&Custom, 0, 10, 20}, {&Custom, 1, 100, 20}, {&Custom, 2, 28, 20}};
  Days->Thresholds()->SetPicsAllOrNone(false);
  Days->Thresholds()->SetWholePicsOnly(true);
  int PicHeight = 0;
  // The middle picture would end at 116, past 60, and goes. The third still fits and stays, so one
  // failing picture does not end the row.
  Days->FilterPicDrawList(Rect(10, 20, 60, 100), Gap, PicHeight);
  EXPECT_THAT(Describe(Gap), ElementsAre("custom 0 at 10,20", "custom 2 at 28,20"));
  // Nothing to filter is no error.
  TPicDrawList None;
  Days->Thresholds()->SetPicsAllOrNone(true);
  // PicHeight comes in from the previous call, so the 0 checked below has to be written for an
  // empty list as well.
  Days->FilterPicDrawList(Rect(10, 20, 60, 100), None, PicHeight);
  EXPECT_TRUE(None.empty());
  EXPECT_EQ(PicHeight, 0);
  // Without the option, no pictures at all.
  Days->SetOptions(Days->Options() - TKIRVADaysOptions{agoShowPics});
  TPicDrawList Off;
  Days->CreatePicDrawList(Rect(10, 20, 200, 100), A1, Off);
  EXPECT_TRUE(Off.empty());
}

TEST_F(DaysApptPaintTest, WhatFitsDecidesBetweenTextAndPictures) {
  // "Ay" is 13 high and "Bi" 10 wide: text needs 13 x 1 lines and 5 x 10 pixels.
  struct TCase {
    int H, W, PicHeight;
    bool DropTextFirst, WholePicsOnly;
    TKIRVADaysOption Without;  // agoSnapMove: none taken away
    bool Text, Pics;
  };
  // Text and pictures together need more than 13 + 18 = 31, so at 31 one of them gives way, chosen
  // by DropTextFirst. Dropped text does not return: at 17 the text alone would fit, yet once it
  // has gone the 18 high pictures fail too and nothing is left, unless parts of pictures are
  // allowed. At 12 not even one line of text fits.
  const TCase Cases[] = {
      {40, 60, 18, true, true, agoSnapMove, true, true},
      {40, 49, 18, true, true, agoSnapMove, false, true},
      {31, 60, 18, true, true, agoSnapMove, false, true},
      {17, 60, 18, true, true, agoSnapMove, false, false},
      {17, 60, 18, true, false, agoSnapMove, false, true},
      {31, 60, 18, false, true, agoSnapMove, true, false},
      {12, 60, 18, false, true, agoSnapMove, false, false},
      {40, 60, 18, true, true, agoShowPics, true, false},
      {40, 60, 18, true, true, agoShowText, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.H) + "x" + std::to_string(C.W) +
                 (C.DropTextFirst ? " drop text" : " keep text"));
    Days->Thresholds()->SetDropTextFirst(C.DropTextFirst);
    Days->Thresholds()->SetWholePicsOnly(C.WholePicsOnly);
    // Built from the defaults in each pass, so an option removed for one case is back for the
    // next.
    Days->SetOptions(DefaultDaysOptions() - TKIRVADaysOptions{C.Without});
    // Both start as the opposite of what is expected, so the test passes only if the call sets
    // them.
    bool Text = !C.Text, Pics = !C.Pics;
    Days->CanDrawWhat(&Rec.Canvas, Rect(0, 0, C.W, C.H), C.PicHeight, Text, Pics);
    EXPECT_EQ(Text, C.Text);
    EXPECT_EQ(Pics, C.Pics);
  }
}

TEST_F(DaysApptPaintTest, PicturesThenTextInsideTheMarginsAndHandleRoom) {
  WithPictures();
  A1->SetDescription("Meet");
  const std::vector<std::string> L = Detail(120, 60);
  // Content (5, 0)-(120, 60) inset by 2, less 5 at the top and bottom for the handles.
  std::vector<std::string> Pics = Containing(L, "bitmap 16x16");
  ASSERT_EQ(Pics.size(), 5u);
  // The left edge is the bar's 5 plus the margin of 2. The top is the margin of 2 plus 5 of handle
  // room. The next picture follows 18 further on, at 25.
  EXPECT_EQ(Pics[0], "bitmap 16x16 into (7,7)-(23,23) blended");
  EXPECT_EQ(Pics[1], "bitmap 16x16 into (25,7)-(41,23) blended");
  // The text starts below the picture row: 7 + 18 = 25.
  EXPECT_THAT(Texts(Rec.Picture), ElementsAre("Meet @25"));
  // Without handle room the content begins 2 below the frame.
  Days->SetOptions(Days->Options() - TKIRVADaysOptions{agoMoveAppt, agoSizeAppt});
  EXPECT_EQ(Containing(Detail(120, 60), "bitmap 16x16")[0], "bitmap 16x16 into (7,2)-(23,18) blended");
}

TEST_F(DaysApptPaintTest, TheDescriptionKeepsItsLineBreaksOnlyWhenFormatted) {
  A1->SetDescription("one\r\ntwo");
  // Content (7, 7)-(118, 53): 22 characters a line, three lines.
  Detail(120, 60);
  // Without formatting the line break is removed and not replaced by a space, so the two words
  // join.
  EXPECT_THAT(Texts(Rec.Picture), ElementsAre("onetwo @7"));
  Days->SetOptions(Days->Options() + TKIRVADaysOptions{agoFormattedDesc});
  Detail(120, 60);
  EXPECT_THAT(Texts(Rec.Picture), ElementsAre("one @7", "two @20"));

  std::string Long;
  // Twenty times five characters make 100, more than the 66 that three lines of 22 can hold, so
  // the text has to be cut in both modes.
  for (int I = 0; I < 20; ++I) Long += "word ";
  A1->SetDescription(Long);
  Detail(120, 60);
  std::vector<std::string> T = Texts(Rec.Picture);
  ASSERT_EQ(T.size(), 3u);
  EXPECT_EQ(T.back().find("..."), std::string::npos);  // cut off, no ellipsis
  Days->SetOptions(Days->Options() - TKIRVADaysOptions{agoFormattedDesc});
  Detail(120, 60);
  T = Texts(Rec.Picture);
  ASSERT_EQ(T.size(), 3u);
  // The third line lies at 7 + 2 x 13 = 33. Unformatted text marks the cut there with an ellipsis.
  EXPECT_NE(T.back().find("... @33"), std::string::npos);
}

TEST_F(DaysApptPaintTest, TheSelectedAppointmentShowsTheHandlesItsOptionsAllow) {
  Days->SelApptAttr()->SetColor(clRed);
  // Both handlers append to this one list, which therefore shows the order between the two events:
  // the appointment first, then its handles.
  std::vector<std::string> Order;
  Days->OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt*, bool Sel) {
    Order.push_back(Sel ? "appt selected" : "appt");
  };
  Days->OnDrawGrabHandle = [&](TObject*, TCanvas* C, TRect R, TKIRVAAppt* A, bool Top) {
    EXPECT_EQ(A, A1);
    // The handle's rectangle must already be the newest record when its event fires, so a handler
    // can paint over it.
    EXPECT_EQ(Rec.Picture.Records().back().Kind, mrRectangle);
    EXPECT_EQ(Rec.Picture.Records().back().Rect, R);
    EXPECT_EQ(C, &Rec.Canvas);
    Order.push_back(Top ? "top" : "bottom");
  };
  const std::string TopHandle = "rectangle (2,0)-(117,6) pen 000000/1 brush 808080";
  const std::string BottomHandle = "rectangle (2,54)-(117,60) pen 000000/1 brush 808080";
  struct TCase {
    TKIRVADaysOptions Options;
    bool Selected;
    std::vector<std::string> Handles;
    std::vector<std::string> Order;
  };
  // Neither handle option is in the base, so each case adds exactly what it tests. Moving brings
  // the top handle and sizing the bottom one.
  const TKIRVADaysOptions Base = DefaultDaysOptions() - TKIRVADaysOptions{agoMoveAppt, agoSizeAppt};
  const TCase Cases[] = {
      {Base + TKIRVADaysOptions{agoMoveAppt, agoSizeAppt}, true, {TopHandle, BottomHandle},
       {"appt selected", "top", "bottom"}},
      {Base + TKIRVADaysOptions{agoMoveAppt}, true, {TopHandle}, {"appt selected", "top"}},
      {Base + TKIRVADaysOptions{agoSizeAppt}, true, {BottomHandle}, {"appt selected", "bottom"}},
      {Base, true, {}, {"appt selected"}},
      {Base + TKIRVADaysOptions{agoMoveAppt, agoSizeAppt}, false, {}, {"appt"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Handles.size());
    Days->SetOptions(C.Options);
    Order.clear();
    const std::vector<std::string> L = Detail(120, 60, C.Selected);
    // The recorded colours are in blue, green, red order, so clRed reads 0000FF.
    EXPECT_EQ(L[0], C.Selected ? "fill (0,0)-(120,60) brush 0000FF" : "fill (0,0)-(120,60) brush 00FF00");
    EXPECT_EQ(Containing(L, "rectangle"), C.Handles);
    EXPECT_EQ(Order, C.Order);
  }
}

// A box narrower than the handles' insets, or smaller than its frame, gives rectangles that
// run backwards, which the canvas would draw with their corners sorted: the handles and the
// bar are left out there (their events still fire).
// An appointment without a colour of its own takes its first schedule's, when the owner
// gives one; its own colour and the selected attribute's still come first.
TEST_F(DaysApptPaintTest, AScheduleColourFillsTheAppointmentsWithoutOneOfTheirOwn) {
  std::vector<std::string> Asked;
  Days->OnGetSchedColor = [&](TObject* Sender, const std::string& Name, TColor& Color) {
    EXPECT_EQ(Sender, Days.get());
    Asked.push_back(Name);
    if (Name == A1->GetSchedule(0)) Color = clNavy;
  };
  Days->SelApptAttr()->SetColor(clDefault);
  EXPECT_EQ(Days->GetApptDispColor(A1, false), clNavy);
  EXPECT_EQ(Days->GetApptDispColor(A1, true), clNavy);
  EXPECT_EQ(Asked, (std::vector<std::string>{A1->GetSchedule(0), A1->GetSchedule(0)}));
  EXPECT_THAT(Containing(Detail(60, 50), "fill (0,0)"), Contains(HasSubstr("brush 800000")));
  A1->SetColor(clAqua);
  EXPECT_EQ(Days->GetApptDispColor(A1, false), clAqua);
  A1->SetColor(clDefault);
  Days->OnGetSchedColor = [](TObject*, const std::string&, TColor&) {};  // leaves clDefault
  EXPECT_EQ(Days->GetApptDispColor(A1, false), clLime);
}

TEST_F(DaysApptPaintTest, ABoxTooSmallForItsHandlesOrItsBarDrawsNeither) {
  Days->SetOptions(Days->Options() + TKIRVADaysOptions{agoMoveAppt, agoSizeAppt});
  int Handles = 0;
  Days->OnDrawGrabHandle = [&](TObject*, TCanvas*, TRect, TKIRVAAppt*, bool) { ++Handles; };
  EXPECT_THAT(Containing(Detail(4, 60, true), "rectangle"), IsEmpty());
  EXPECT_EQ(Handles, 2);
  Days->ApptAttr()->SetFrameWidth(12);
  Days->Thresholds()->SetDetailHeight(1);
  Days->Thresholds()->SetDetailWidth(1);
  Days->ApptBar()->SetTimeStampStyle(tssBlock);
  int Bars = 0;
  Days->OnDrawApptBar = [&](TObject*, TCanvas*, TKIRVAAppt*, int, TRect, TRect) { ++Bars; };
  EXPECT_THAT(Containing(Detail(30, 8), "fill"), ElementsAre("fill (0,0)-(30,8) brush 00FF00"));
  EXPECT_EQ(Bars, 1);
}

TEST_F(DaysApptPaintTest, DisplayColours) {
  EXPECT_EQ(Days->GetApptDispColor(A1, false), clLime);
  EXPECT_EQ(Days->GetApptDispColor(A1, true), clLime);  // the selected attribute's own lime
  // clDefault means the colour is taken from the next source. A selected appointment uses the
  // selected attribute, then its own colour; an unselected one uses its own colour, then the
  // normal attribute.
  Days->SelApptAttr()->SetColor(clDefault);
  A1->SetColor(clAqua);
  EXPECT_EQ(Days->GetApptDispColor(A1, true), clAqua);
  Days->SelApptAttr()->SetColor(clRed);
  EXPECT_EQ(Days->GetApptDispColor(A1, true), clRed);
  EXPECT_EQ(Days->GetApptDispColor(A1, false), clAqua);
  A1->SetColor(clDefault);
  EXPECT_EQ(Days->GetApptDispColor(A1, false), clLime);
  // The bar's own colour wins over the attribute's.
  A1->SetBarColor(clPurple);
  EXPECT_EQ(Containing(Detail(60, 50), "fill (0,0)-(5,49)")[0], "fill (0,0)-(5,49) brush 800080");
}

TEST_F(DaysApptPaintTest, AnAppointmentScrolledUnderTheHeadersKeepsItsLayoutAndIsClipped) {
  Serve("E", 0, 7, 0, 10, 0, "early");  // rows 14 to 19, two above the top row
  AddCol("E", Day(0));                  // the second column: x 275 to 475
  TKIRVAAppt* Early = Appt("early");
  ASSERT_NE(Early, nullptr);
  const TRect R = Days->GetApptRect(1, Early);
  ASSERT_EQ(R, Rect(275, -20, 470, 130));
  TRect Whole, Shown;
  Days->OnDrawAppt = [&](TObject*, TCanvas* C, TRect Box, TKIRVAAppt* A, bool) {
    if (A != Early) return;
    Whole = Box;
    Shown = C->ClipRect();
  };
  HeadlessWindows().PaintNow(Days.get());
  // The handler sees the whole box at (0, 0), and what shows of it below the headers.
  EXPECT_EQ(Whole, Rect(0, 0, 195, 150));
  EXPECT_EQ(Shown, Rect(0, 50, 195, 150));
  // Drawn on the buffer itself: the box's fill reaches above the headers and is clipped
  // to what shows; no picture of the box is made.
  const TMetaRecord* Fill = nullptr;
  for (const TMetaRecord& M : BufferPicture(*Days).Records()) {
    EXPECT_FALSE(M.Kind == mrBitmap && M.Rect.Width() == 195) << M.Describe();
    if (M.Kind == mrFillRect && M.Rect == Rect(275, -20, 470, 130)) Fill = &M;
  }
  ASSERT_NE(Fill, nullptr);
  EXPECT_TRUE(Fill->State.Clipped);
  EXPECT_EQ(Fill->State.Clip, Rect(275, 30, 470, 130));
  // The headers stay on top; below them the box goes on, its text scrolled away with it.
  const TPixelImage Px = Days->PaintBuffer()->ReadPixels();
  EXPECT_EQ(ColorFromPixel(Px.At(460, 20)), ColorToRGB(clBtnFace));
  EXPECT_EQ(ColorFromPixel(Px.At(460, 40)), clLime);
  EXPECT_EQ(ColorFromPixel(Px.At(460, 129)), clBlack);  // the frame's bottom
}

// A box far larger than the view (tall rows, a wide column): what a paint holds at once
// follows the view, not the box. Drawn into a bitmap of its own, this box alone took 160 MB.
TEST_F(DaysApptPaintTest, APaintHoldsNoMoreThanTheViewWhateverTheBoxesSize) {
  Days->Cols()->Clear();
  Serve("Big", 0, 0, 0, 23, 0, "big");
  Days->SetGranularity(60);
  SetClientSize(1900, 1000);
  AddCol("Big", Day(0));
  Days->SetRowHeight(1000);
  Days->SetTopRow(3);
  const TRect R = Days->GetApptRect(0, Appt("big"));
  ASSERT_GT(static_cast<double>(R.Width()) * R.Height(), 1800.0 * 20000);
  std::size_t Largest = 0;
  {
    TAllocationProbe Probe;
    HeadlessWindows().PaintNow(Days.get());
    Largest = Probe.Largest();
  }
  const std::size_t View = std::size_t{1900} * 1000 * sizeof(TPixel);
  EXPECT_LE(Largest, View) << "a paint asked for " << Largest << " bytes at once";
  // And the part that shows is the box: its fill across the view.
  const TPixelImage Px = Days->PaintBuffer()->ReadPixels();
  EXPECT_EQ(ColorFromPixel(Px.At(R.Left + R.Width() / 2, 100)), clLime);
  EXPECT_EQ(ColorFromPixel(Px.At(R.Left + R.Width() / 2, 990)), clLime);
}

// Drawing a box on the view gives the pixels its own bitmap gave, copied in part: boxes
// whole, under the headers and cut by the view's edge, with pictures, bar and text.
TEST_F(DaysApptPaintTest, BoxesShowThePixelsOfAPictureOfTheirOwn) {
  WithPictures();
  Serve("P", 0, 6, 40, 8, 20, "early");  // above the top row: cut by the headers
  Serve("P", 0, 9, 30, 16, 0, "long");   // beyond the bottom of the view
  Serve("P", 0, 11, 0, 11, 30, "short");
  Days->Cols()->Clear();
  AddCol("P", Day(0));
  AddCol("P", Day(0));
  Appt("long")->CustomImageMap()->Add("x", 1);
  Days->SetSelAppt(Appt("short"));
  Days->SetTopRow(14);
  Days->ApptBar()->SetTimeStampStyle(tssFullI);
  HeadlessWindows().PaintNow(Days.get());
  const TPixelImage Px = Days->PaintBuffer()->ReadPixels();
  const TRect Visible{kRowHdrWidth, kColHdrHeight, kClientWidth, kClientHeight};
  int Compared = 0;
  for (int Col = 0; Col < 2; ++Col) {
    TKIRVASched* S = Days->Cols()->Items(Col)->Schedule();
    for (int I = 0; I < S->ApptCount(); ++I) {
      TKIRVAAppt* A = S->GetAppt(I);
      int SR = 0, ER = 0;
      Days->CalcStartEndRows(A, SR, ER, Day(0));
      const TRect R = Days->GetApptRect(Col, A);
      TRect V;
      if (!IntersectRect(V, R, Visible)) continue;
      TBitmap Own(R.Width(), R.Height());
      Days->DrawApptDetail(Own.Canvas(), TRect{0, 0, R.Width(), R.Height()}, A,
                           A == Days->SelAppt(), Col, SR, ER);
      const TPixelImage Box = Own.ReadPixels();
      for (int Y = V.Top; Y < V.Bottom; ++Y)
        for (int X = V.Left; X < V.Right; ++X)
          ASSERT_EQ(Px.At(X, Y), Box.At(X - R.Left, Y - R.Top))
              << A->ID() << " at " << X << "," << Y;
      ++Compared;
    }
  }
  EXPECT_GE(Compared, 6);
}

TEST_F(DaysApptPaintTest, OnlyAppointmentsOfTheVisibleRowsAreDrawnUnlessAllAreAsked) {
  // 20:00 is row 40, far below the top row 16, so this appointment lies outside the visible rows
  // while a1 in rows 18 and 19 is inside.
  Serve("L", 0, 20, 0, 21, 0, "late");
  AddCol("L", Day(0));
  std::vector<std::string> Drawn;
  Days->OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt* A, bool) {
    Drawn.push_back(A->ID());
  };
  Days->DrawAppts(&Rec.Canvas, false);
  EXPECT_THAT(Drawn, ElementsAre("a1"));
  Drawn.clear();
  // With true the visible rows no longer matter. The result follows the columns, so a1 from the
  // first comes before the late one from the second.
  Days->DrawAppts(&Rec.Canvas, true);
  EXPECT_THAT(Drawn, ElementsAre("a1", "late"));
}

}  // namespace
}  // namespace kirva::test
