// The fancy time ruler: minor labels and ticks per row, hour labels per band, for 12- and
// 24-hour clocks at several granularities, with the top row on and off an hour.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct TMajor {
  std::string Text;
  int Index;
  TRect Rect;
  bool Selected;
  bool operator==(const TMajor&) const = default;
};

class DaysRulerTest : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    AddCol("A", Day(0));
    Days->OnDrawMinorRowHdr = [this](TObject*, TCanvas*, TRect R, int Row, bool Sel) {
      MinorRows.push_back(Row);
      MinorRects.push_back(R);
      if (Sel) SelectedRows.push_back(Row);
    };
    Days->OnDrawMajorRowHdr = [this](TObject*, TCanvas* C, TRect R, int Index, bool Sel) {
      // The label is the last thing drawn before its event.
      const auto& Rs = static_cast<THeadlessSurface*>(C->Surface())->Picture().Records();
      Majors.push_back({Rs.back().Text, Index, R, Sel});
    };
  }

  // Paints, then reads the labels: minor ones in the minor font, in row order.
  void Paint() {
    MinorRows.clear();
    MinorRects.clear();
    SelectedRows.clear();
    Majors.clear();
    HeadlessWindows().PaintNow(Days.get());
    Minors.clear();
    for (const TMetaRecord& R : BufferPicture(*Days).Records())
      if (R.Kind == mrText && R.Points[0].X < kRowHdrWidth &&
          R.State.Font.Height == Days->FancyRowHdrAttr()->MinorFont()->Height())
        Minors.push_back(R.Text);
  }

  std::vector<std::string> MajorTexts() const {
    std::vector<std::string> T;
    for (const TMajor& M : Majors) T.push_back(M.Text);
    return T;
  }

  // The tick at the bottom of a row's header: how far it reaches left of the right edge.
  int TickLength(int Row) const {
    const TRect R = MinorRects[Row - MinorRows.front()];
    for (const TMetaRecord& M : BufferPicture(*Days).Records())
      if (M.Kind == mrPolyline && M.Points.size() == 2 &&
          M.Points[0] == Point(R.Right - 1, R.Bottom - 1) && M.Points[1].Y == R.Bottom - 1)
        return R.Right - 1 - M.Points[1].X;
    return -1;
  }

  std::vector<int> MinorRows;
  std::vector<TRect> MinorRects;
  std::vector<int> SelectedRows;
  std::vector<TMajor> Majors;
  std::vector<std::string> Minors;
};

TEST_F(DaysRulerTest, LabelsByClockGranularityAndTopRow) {
  // Twelve full rows show. The row that starts the hour of the last full row carries the
  // whole time; the first hour label and those of 0 and 12 o'clock carry a or p.
  struct TCase {
    const char* Name;
    bool Hr2400;
    int Granularity;
    TDateTime Top;
    std::vector<std::string> Minors;
    std::vector<std::string> Majors;
  };
  const TCase Cases[] = {
      {"12 h, 30 min, on the hour", false, 30, T(8, 0),
       {":00", ":30", ":00", ":30", ":00", ":30", ":00", ":30", ":00", ":30", "1:00p", ":30"},
       {"8a", "9", "10", "11", "12p", "1"}},
      {"12 h, 30 min, off the hour", false, 30, T(8, 30),
       {"8:30a", ":00", ":30", ":00", ":30", ":00", ":30", ":00", ":30", ":00", ":30", "2:00p"},
       {"9a", "10", "11", "12p", "1"}},
      {"24 h, 30 min", true, 30, T(8, 0),
       {":00", ":30", ":00", ":30", ":00", ":30", ":00", ":30", ":00", ":30", "13:00", ":30"},
       {"8", "9", "10", "11", "12", "13"}},
      {"12 h, 15 min", false, 15, T(8, 0),
       {":00", ":15", ":30", ":45", ":00", ":15", ":30", ":45", "10:00a", ":15", ":30", ":45"},
       {"8a", "9", "10"}},
      {"12 h, 15 min, off the hour", false, 15, T(11, 45),
       {"11:45a", ":00", ":15", ":30", ":45", ":00", ":15", ":30", ":45", "2:00p", ":15", ":30"},
       {"12p", "1", "2"}},
      {"12 h, 60 min", false, 60, T(8, 0),
       {"8:00a", "9:00a", "10:00a", "11:00a", "12:00p", "1:00p", "2:00p", "3:00p", "4:00p",
        "5:00p", "6:00p", "7:00p"},
       {}},
      {"24 h, 60 min", true, 60, T(8, 0),
       {"8:00", "9:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00", "16:00", "17:00",
        "18:00", "19:00"},
       {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Days->FancyRowHdrAttr()->SetHr2400(C.Hr2400);
    Days->SetGranularity(C.Granularity);
    Days->TimeToTop(C.Top);
    ASSERT_EQ(Days->FullVisibleRows(), 12);
    Paint();
    EXPECT_THAT(Minors, ElementsAreArray(C.Minors));
    EXPECT_THAT(MajorTexts(), ElementsAreArray(C.Majors));
  }
}

TEST_F(DaysRulerTest, TicksSpanTheHeaderWhereAnHourEnds) {
  const int Minor = Days->GetMinorTickLength();
  EXPECT_EQ(Minor, 30);  // "22:22a": six characters of 5 pixels
  EXPECT_EQ(Days->GetMajorTickLength(), kRowHdrWidth);
  Days->SetGranularity(15);
  Days->TimeToTop(T(8, 0));
  Paint();
  for (int Row = 32; Row <= 43; ++Row) {
    SCOPED_TRACE(Row);
    EXPECT_EQ(TickLength(Row), Row % 4 == 3 ? kRowHdrWidth : Minor);
  }
  Days->SetGranularity(60);
  Paint();
  for (int Row = 8; Row <= 19; ++Row) EXPECT_EQ(TickLength(Row), kRowHdrWidth) << Row;
}

TEST_F(DaysRulerTest, HourLabelsSpanTheirVisibleRowsLeftOfTheMinorArea) {
  Days->TimeToTop(T(8, 30));
  Paint();
  // 09:00 (rows 18, 19) up to 13:00 (rows 26, 27), closed at row 28, the bottom row.
  ASSERT_EQ(Majors.size(), 5u);
  EXPECT_EQ(Majors.front(), (TMajor{"9a", 19, Rect(0, 55, 45, 104), false}));
  EXPECT_EQ(Majors.back(), (TMajor{"1", 27, Rect(0, 255, 45, 304), false}));
  // The label's font is the major one, centred in its rectangle.
  for (const TMetaRecord& R : BufferPicture(*Days).Records())
    if (R.Kind == mrText && R.Text == "9a") {
      EXPECT_EQ(R.State.Font.Height, Days->FancyRowHdrAttr()->MajorFont()->Height());
      EXPECT_EQ(R.State.Brush.Style, bsClear);
    }

  // A band that runs below the window ends at the client's bottom.
  Days->SetGranularity(15);
  Days->TimeToTop(T(8, 0));
  SetClientSize(kClientWidth, kClientHeight - 13);
  ASSERT_EQ(Days->BottomRow(), 43);
  Paint();
  ASSERT_FALSE(Majors.empty());
  EXPECT_EQ(Majors.back(), (TMajor{"10", 42, Rect(0, 230, 45, kClientHeight - 13), false}));
}

TEST_F(DaysRulerTest, SelectedRowsAndHourBandsTakeTheSelectedAttributes) {
  Days->TimeToTop(T(8, 0));
  Days->SetSelStart(Point(0, 18));
  Days->SetSelEnd(Point(0, 18));
  Paint();
  EXPECT_THAT(SelectedRows, ElementsAre(18));
  // The 9 o'clock band (rows 18 and 19) holds the selection: its label, drawn when row 20
  // closes it, is selected and in the selected major font.
  ASSERT_GE(Majors.size(), 2u);
  EXPECT_EQ(Majors[0], (TMajor{"8a", 17, Rect(0, 30, 45, 79), false}));
  EXPECT_EQ(Majors[1], (TMajor{"9", 19, Rect(0, 80, 45, 129), true}));
  bool Red = false, RedTick = false;
  for (const TMetaRecord& R : BufferPicture(*Days).Records()) {
    if (R.Kind == mrText && R.Text == "9") Red = R.State.Font.Color == clRed;
    if (R.Kind == mrPolyline && R.Points[0] == Point(74, 80)) RedTick = R.State.Pen.Color == clRed;
  }
  EXPECT_TRUE(Red);
  EXPECT_TRUE(RedTick);
}

TEST_F(DaysRulerTest, WithNoFullyShownRowTheTopRowStandsForTheLastOne) {
  // 8 pixels of data under the headers: one 12-pixel row shows, none of it fully.
  Days->TimeToTop(T(9, 0));
  SetClientSize(kClientWidth, kColHdrHeight + 8);
  ASSERT_EQ(Days->FullVisibleRows(), 0);
  ASSERT_EQ(Days->TopRow(), 18);
  EXPECT_EQ(Days->GetMinorLabel(18), "9:00a");
  Paint();
  EXPECT_THAT(Minors, ElementsAre("9:00a"));
}

}  // namespace
}  // namespace kirva::test
