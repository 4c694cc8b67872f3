// The day view's grid painting: the paint buffer, the order of a paint, the corners, the
// header bands, the grid row headers and the data cells, read from the recorded drawing.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "DaysTestSupport.h"

namespace kirva::test {
namespace {

using ::testing::ElementsAre;

const std::string kFace = "C8D0D4";      // the headless button face
const std::string kShadow = "808080";    // button shadow
const std::string kHighlight = "FFFFFF"; // button highlight

bool Contains(const std::vector<std::string>& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

std::vector<const TMetaRecord*> OfKind(const TMetafile& P, TMetaRecordKind Kind) {
  std::vector<const TMetaRecord*> R;
  for (const TMetaRecord& M : P.Records())
    if (M.Kind == Kind) R.push_back(&M);
  return R;
}

// The last thing drawn on a canvas (a bitmap's or a recording's).
const TMetaRecord* LastRecord(TCanvas* Canvas) {
  if (auto* S = dynamic_cast<THeadlessSurface*>(Canvas->Surface())) {
    const auto& Rs = S->Picture().Records();
    return Rs.empty() ? nullptr : &Rs.back();
  }
  return nullptr;
}

// A view that a test can paint with a clip of its own choosing, as the platform does when
// part of a window is uncovered.
class TPaintDays : public TTestDays {
public:
  using TTestDays::TTestDays;
  using TKIRVADays::PaintWindow;
};

class DaysPaintTest : public DaysTest {
protected:
  const TMetafile& PaintView() {
    HeadlessWindows().PaintNow(Days.get());
    return BufferPicture(*Days);
  }
  // Two columns of 300 pixels in a 400-pixel data area: both scroll bars show.
  void WideColumns() {
    Days->SetAutoSizeCols(false);
    AddCol("A", Day(0))->SetWidth(300);
    AddCol("B", Day(0))->SetWidth(300);
  }
  TRecording Rec;
};

// ---- the buffer and the order of a paint ---------------------------------------------------

TEST_F(DaysPaintTest, PaintDrawsEveryElementInOrderAndEachEventFollowsItsElement) {
  Serve("A", 0, 9, 0, 10, 0, "a1");
  Connect();
  Days->SetGrouping(grDate);
  WideColumns();
  Days->SetTopRow(16);
  ASSERT_TRUE(Days->VisibleScrollBars().Contains(vsbVert));
  ASSERT_TRUE(Days->VisibleScrollBars().Contains(vsbHorz));

  std::vector<std::string> Order;
  std::vector<TPoint> Cells;
  std::vector<std::string> NotAfter;
  TCanvas* BufferCanvas = Days->PaintBuffer()->Canvas();
  const auto Note = [&](const std::string& What, TCanvas* C, TRect R) {
    if (Order.empty() || Order.back() != What) Order.push_back(What);
    // The element was drawn before its event: its last primitive lies in its rectangle
    // (recorded where the canvas's origin puts it).
    R = C->ToDevice(R);
    const TMetaRecord* Last = LastRecord(C);
    TRect I;
    const bool Inside = Last && (Last->Points.empty() ? IntersectRect(I, Last->Rect, R)
                                                      : PtInRect(R, Last->Points[0]));
    if (!Inside) NotAfter.push_back(What);
  };
  Days->OnDrawCorner = [&](TObject* S, TCanvas* C, TRect R, TKIRVADaysCorner K) {
    EXPECT_EQ(S, Days.get());
    EXPECT_EQ(C, BufferCanvas);
    Note("corner " + std::to_string(K), C, R);
  };
  Days->OnDrawGroupHdr = [&](TObject*, TCanvas* C, TRect R, int, bool) { Note("group", C, R); };
  Days->OnDrawColHdr = [&](TObject*, TCanvas* C, TRect R, int, bool) { Note("col", C, R); };
  Days->OnDrawMinorRowHdr = [&](TObject*, TCanvas* C, TRect R, int, bool) {
    Note("ruler", C, R);
  };
  Days->OnDrawMajorRowHdr = [&](TObject*, TCanvas* C, TRect R, int, bool) {
    Note("ruler", C, R);
  };
  Days->OnDrawDataCell = [&](TObject*, TCanvas* C, TRect R, int Col, int Row) {
    Note("cell", C, R);
    Cells.push_back(TPoint{Col, Row});
    // A handler paints over the default picture.
    if (Col == 1 && Row == 17) {
      C->Brush()->SetColor(clRed);
      C->FillRect(R);
    }
  };
  Days->OnDrawAppt = [&](TObject*, TCanvas* C, TRect R, TKIRVAAppt* A, bool) {
    // The buffer itself, its origin at the box and its clip on what shows of it: the box
    // is at (0, 0) as on a picture of its own.
    EXPECT_EQ(C, BufferCanvas);
    EXPECT_EQ(R.TopLeft(), Point(0, 0));
    EXPECT_EQ(C->ViewportOrg(), Days->GetApptRect(0, A).TopLeft());
    EXPECT_TRUE(C->HasClip());
    Note("appt", C, R);
  };
  PaintView();

  EXPECT_THAT(Order, ElementsAre("corner 0", "group", "col", "corner 1", "ruler", "cell",
                                 "appt", "corner 2", "corner 3"));
  EXPECT_TRUE(NotAfter.empty()) << NotAfter.front();
  // Rows outside, columns inside.
  // Under the group band and above the horizontal bar: 11 rows from 16.
  ASSERT_EQ(Cells.size(), 22u);
  EXPECT_EQ(Cells[0], Point(0, 16));
  EXPECT_EQ(Cells[1], Point(1, 16));
  EXPECT_EQ(Cells[2], Point(0, 17));
  EXPECT_EQ(Cells.back(), Point(1, 26));
  // The buffer reaches the screen in one copy, with the handler's paint in it.
  const TMetafile* Screen = HeadlessWindows().LastPaint(Days.get());
  ASSERT_EQ(Screen->RecordCount(), 1);
  EXPECT_EQ(Screen->Record(0).Describe(), "bitmap 491x330 into (0,0)-(491,330) within (0,0)-(491,330)");
  const TRect Cell = Days->CellRect(1, 17);
  EXPECT_EQ(HeadlessWindows().ScreenPixel(Days.get(), Cell.Left + 10, Cell.Top + 10), clRed);
}

TEST_F(DaysPaintTest, AnUncoveredPartIsCopiedFromTheBufferWithoutDrawing) {
  AddCol("A", Day(0));
  PaintView();
  const std::vector<std::string> Before = Lines(BufferPicture(*Days));
  int Drawn = 0;
  Days->OnDrawDataCell = [&](TObject*, TCanvas*, TRect, int, int) { ++Drawn; };
  // From the bottom grid line of row 2 (y 104) down.
  Days->InvalidateRect(Rect(100, 104, 150, 140));
  Days->Update();
  EXPECT_EQ(Drawn, 0);
  const TMetafile* Screen = HeadlessWindows().LastPaint(Days.get());
  ASSERT_EQ(Screen->RecordCount(), 1);
  EXPECT_EQ(Screen->Record(0).Rect, Rect(100, 104, 150, 140));
  // Exactly that part of the buffer.
  const TPixelImage& Part = Screen->Record(0).Image;
  EXPECT_EQ(Part.Width, 50);
  EXPECT_EQ(Part.Height, 36);
  EXPECT_EQ(Part.At(0, 0), PixelFromColor(clSilver));
  EXPECT_EQ(Part.At(0, 1), PixelFromColor(clWhite));
  EXPECT_EQ(Lines(BufferPicture(*Days)), Before);
  // The whole area redraws.
  Days->Repaint();
  EXPECT_GT(Drawn, 0);
}

TEST_F(DaysPaintTest, ABufferOfAnotherSizeIsRedrawnEvenForAPartialPaint) {
  Days.reset();
  TPaintDays View;
  TPaintDays* D = &View;
  D->SetParent(Form.get());
  D->SetClientWidth(kClientWidth);
  D->SetClientHeight(kClientHeight);
  D->Cols()->Add()->SetSchedule("A", Day(0));
  HeadlessWindows().PaintNow(D);
  ASSERT_EQ(D->PaintBuffer()->Width(), kClientWidth);
  int Headers = 0;
  D->OnDrawColHdr = [&](TObject*, TCanvas*, TRect, int, bool) { ++Headers; };
  // Grown by 100 pixels; the platform asks for the new strip only.
  D->SetClientWidth(kClientWidth + 100);
  const TRect Strip{kClientWidth, 0, kClientWidth + 100, kClientHeight};
  D->PaintWindow(WindowBackend().ScreenDevice(D->Handle()), Strip);
  EXPECT_EQ(Headers, 1);
  EXPECT_EQ(D->PaintBuffer()->Width(), kClientWidth + 100);
  // The strip holds the widened column's header, not the white of a grown bitmap.
  const auto& Pixels = static_cast<const THeadlessSurface&>(D->PaintBuffer()->Surface());
  EXPECT_EQ(Pixels.Pixel(kClientWidth + 50, 10), ColorToRGB(clBtnFace));
  D->SetParent(nullptr);
}

TEST_F(DaysPaintTest, ADisabledViewShowsItsPictureGreyedAlsoWhenPartlyUncovered) {
  AddCol("A", Day(0));
  PaintView();
  const TColor Header = HeadlessWindows().ScreenPixel(Days.get(), 200, 10);
  Days->SetEnabled(false);
  PaintView();
  const TMetafile* Screen = HeadlessWindows().LastPaint(Days.get());
  ASSERT_EQ(Screen->RecordCount(), 1);
  EXPECT_EQ(Screen->Record(0).Mode, bdmDisabled);
  const TColor Grey = HeadlessWindows().ScreenPixel(Days.get(), 200, 10);
  EXPECT_NE(Grey, Header);
  EXPECT_EQ(GetRValue(Grey), GetGValue(Grey));
  EXPECT_EQ(GetGValue(Grey), GetBValue(Grey));

  // A part uncovered while disabled keeps the disabled look.
  Days->InvalidateRect(Rect(150, 0, 250, 30));
  Days->Update();
  EXPECT_EQ(HeadlessWindows().LastPaint(Days.get())->Record(0).Mode, bdmDisabled);
  EXPECT_EQ(HeadlessWindows().ScreenPixel(Days.get(), 200, 10), Grey);

  Days->SetEnabled(true);
  PaintView();
  EXPECT_EQ(HeadlessWindows().LastPaint(Days.get())->Record(0).Mode, bdmCopy);
  EXPECT_EQ(HeadlessWindows().ScreenPixel(Days.get(), 200, 10), Header);
}

TEST_F(DaysPaintTest, AtDesignTimeTheGridIsPaintedButNoAppointment) {
  Serve("A", 0, 9, 0, 10, 0, "a1");
  Connect();
  AddCol("A", Day(0));
  Days->SetTopRow(16);
  int Appts = 0, Cells = 0;
  Days->OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt*, bool) { ++Appts; };
  Days->OnDrawDataCell = [&](TObject*, TCanvas*, TRect, int, int) { ++Cells; };
  PaintView();
  EXPECT_EQ(Appts, 1);
  Days->SetDesigning(true);
  Appts = Cells = 0;
  PaintView();
  EXPECT_EQ(Appts, 0);
  EXPECT_EQ(Cells, 12);
}

TEST_F(DaysPaintTest, AnAppointmentThatCoversNoRowIsSkipped) {
  // Ends at 09:00:00.5 after starting at 09:00: read a second early, its end falls in the
  // row before its start, so the map places it nowhere.
  Serve("A", 0, T(9, 0), 0, T(9, 0, 0, 500), "blip");
  Serve("A", 0, 9, 0, 10, 0, "a1");
  Connect();
  AddCol("A", Day(0));
  Days->SetTopRow(16);
  int Appts = 0;
  Days->OnDrawAppt = [&](TObject*, TCanvas*, TRect, TKIRVAAppt* A, bool) {
    EXPECT_EQ(A->ID(), "a1");
    ++Appts;
  };
  EXPECT_NO_THROW(PaintView());
  EXPECT_EQ(Appts, 1);
}

// ---- corners ---------------------------------------------------------------------------------

TEST_F(DaysPaintTest, CornersWithAndWithoutThreeDFrames) {
  WideColumns();
  // 491 x 330 with both bars of 16: the top-right corner sits above the vertical bar, and
  // the last column runs under it.
  struct TCase {
    TKIRVADaysCorner Corner;
    bool Frame3D;
    TRowHdrType RowHdr;
    std::vector<std::string> Expected;
  };
  const std::string Tick = "000000", Grid = "C0C0C0", Gray = "808080";
  const TCase Cases[] = {
      {agcTopLeft, true, rhFancy,
       {"fill (0,0)-(75,30) brush " + kFace, "polyline (74,0)-(74,30) pen " + kShadow + "/1",
        "polyline (0,29)-(75,29) pen " + kShadow + "/1",
        "polyline (0,0)-(75,0) pen " + kHighlight + "/1",
        "polyline (0,0)-(0,30) pen " + kHighlight + "/1"}},
      {agcTopLeft, false, rhFancy,
       {"fill (0,0)-(75,30) brush " + kFace, "polyline (74,0)-(74,29) pen " + Tick + "/1",
        "polyline (0,29)-(75,29) pen " + Tick + "/1"}},
      {agcTopLeft, false, rhGrid,
       {"fill (0,0)-(75,30) brush " + kFace, "polyline (74,0)-(74,30) pen " + Grid + "/1",
        "polyline (0,29)-(75,29) pen " + Grid + "/1"}},
      {agcTopRight, false, rhFancy,
       {"fill (475,0)-(491,30) brush " + kFace, "polyline (475,29)-(491,29) pen " + Gray + "/1",
        "polyline (475,0)-(475,29) pen " + Gray + "/1"}},
      {agcTopRight, true, rhFancy,
       {"fill (475,0)-(491,30) brush " + kFace, "polyline (490,0)-(490,30) pen " + kShadow + "/1",
        "polyline (475,29)-(491,29) pen " + kShadow + "/1",
        "polyline (475,0)-(491,0) pen " + kHighlight + "/1",
        "polyline (475,0)-(475,30) pen " + kHighlight + "/1"}},
      {agcBottomLeft, false, rhFancy,
       {"fill (0,314)-(75,330) brush " + kFace, "polyline (74,314)-(74,330) pen " + Gray + "/1",
        "polyline (0,314)-(74,314) pen " + Gray + "/1"}},
      {agcBottomRight, false, rhFancy, {"fill (474,313)-(491,330) brush " + kFace}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Corner) + (C.Frame3D ? " 3-D" : " flat"));
    Days->HdrAttr()->SetFrame3D(C.Frame3D);
    Days->SetRowHdrType(C.RowHdr);
    TRect Fired;
    Days->OnDrawCorner = [&](TObject*, TCanvas*, TRect R, TKIRVADaysCorner K) {
      EXPECT_EQ(K, C.Corner);
      Fired = R;
    };
    Rec.Clear();
    Days->DrawCorner(&Rec.Canvas, C.Corner);
    EXPECT_EQ(Rec.Lines(), C.Expected);
    EXPECT_EQ(Rec.Picture.Record(0).Rect, Fired);
  }
}

TEST_F(DaysPaintTest, TheTopRightCornerHasNoBarLineWhenTheColumnsEndBeforeTheBar) {
  AddCol("A", Day(0));  // sized to the data area: it ends where the bar begins
  Days->HdrAttr()->SetFrame3D(false);
  Days->DrawCorner(&Rec.Canvas, agcTopRight);
  EXPECT_THAT(Rec.Lines(), ElementsAre("fill (475,0)-(491,30) brush " + kFace,
                                       "polyline (475,29)-(491,29) pen 808080/1"));
}

// ---- header bands ----------------------------------------------------------------------------

TEST_F(DaysPaintTest, WithoutColumnsTheHeaderBandIsEmptyWithItsGreyBottomLine) {
  int Headers = 0;
  Days->OnDrawColHdr = [&](TObject*, TCanvas*, TRect, int, bool) { ++Headers; };
  const std::vector<std::string> L = Lines(PaintView());
  // After the background and the top-left corner's five records.
  ASSERT_GE(L.size(), 8u);
  EXPECT_EQ(L[6], "fill (75,0)-(475,30) brush " + kFace);
  EXPECT_EQ(L[7], "polyline (75,29)-(475,29) pen 808080/1");
  EXPECT_EQ(Headers, 0);
  EXPECT_TRUE(OfKind(BufferPicture(*Days), mrText).size() > 0);  // the ruler still shows
}

TEST_F(DaysPaintTest, ColumnTitlesByStyle) {
  // Headers of 100 (or 103, 104) pixels: the text rectangle is 4 narrower and 26 high;
  // every character is 5 pixels wide and a line 13 high.
  struct TCase {
    const char* Name;
    TColTitleStyle Style;
    int Width;
    int HdrHeight;
    std::string Title;
    std::vector<std::string> Drawn;  // the texts drawn, in order
    std::vector<int> Tops;
  };
  const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const TCase Cases[] = {
      {"clipped", ctsSingleClip, 100, 30, Alphabet, {Alphabet}, {8}},
      {"ellipsis", ctsSingleEllipsis, 100, 30, Alphabet, {"ABCDEFGHIJKLMNOP..."}, {8}},
      {"one line centred", ctsMultiClip, 100, 30, "Short", {"Short"}, {9}},
      {"two lines centred", ctsMultiEllipsis, 100, 50, "Alpha Beta Gamma Delta Epsilon",
       {"Alpha Beta Gamma", "Delta Epsilon"}, {12, 25}},
      {"hidden: a pixel too wide", ctsHide, 103, 30, std::string(20, 'x'), {}, {}},
      {"shown: fits exactly", ctsHide, 104, 30, std::string(20, 'x'), {std::string(20, 'x')},
       {8}},
  };
  Days->SetAutoSizeCols(false);
  TKIRVADaysCol* C = AddCol("A", Day(0));
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    Days->SetColTitleStyle(K.Style);
    Days->SetColHdrHeight(K.HdrHeight);
    C->SetWidth(K.Width);
    C->SetTitle(K.Title);
    Rec.Clear();
    Days->DrawColGroupHdr(&Rec.Canvas, 0, false);
    std::vector<std::string> Texts;
    std::vector<int> Tops;
    for (const TMetaRecord* T : OfKind(Rec.Picture, mrText)) {
      if (T->Text.empty()) continue;
      Texts.push_back(T->Text);
      Tops.push_back(T->Points[0].Y);
      EXPECT_EQ(T->TextClip.Left, 77);
      EXPECT_EQ(T->TextClip.Right, 75 + K.Width - 2);
      EXPECT_EQ(T->TextClip.Bottom, K.HdrHeight - 2);
    }
    EXPECT_EQ(Texts, K.Drawn);
    EXPECT_EQ(Tops, K.Tops);
    // Filled, written, framed: the frame's four edges close the element.
    EXPECT_EQ(Rec.Picture.Record(0).Describe(),
              "fill (75,0)-(" + std::to_string(75 + K.Width) + "," + std::to_string(K.HdrHeight) +
                  ") brush " + kFace);
    EXPECT_EQ(Rec.Lines().back(),
              "polyline (75,0)-(75," + std::to_string(K.HdrHeight) + ") pen " + kHighlight + "/1");
  }
}

TEST_F(DaysPaintTest, GroupHeadersSpanTheirWholeGroupAndFollowTheSelection) {
  Days->SetAutoSizeCols(false);
  Days->SetGrouping(grDate);
  AddCol("A", Day(0))->SetWidth(200);
  AddCol("B", Day(0))->SetWidth(200);
  AddCol("C", Day(1))->SetWidth(200);
  Days->SetLeftCol(1);
  ASSERT_EQ(Col(0)->GroupTitle(), Col(1)->GroupTitle());
  ASSERT_NE(Col(1)->GroupTitle(), Col(2)->GroupTitle());
  std::vector<std::pair<int, TRect>> Groups;
  std::vector<std::pair<int, bool>> Cols;
  Days->OnDrawGroupHdr = [&](TObject*, TCanvas*, TRect R, int Index, bool Sel) {
    Groups.push_back({Index, R});
    EXPECT_EQ(Sel, Index == 1);
  };
  Days->OnDrawColHdr = [&](TObject*, TCanvas*, TRect, int Index, bool Sel) {
    Cols.push_back({Index, Sel});
  };
  Days->SetSelStart(Point(0, 18));
  Days->SetSelEnd(Point(0, 19));
  const TMetafile& P = PaintView();
  // The group of columns 0 and 1 starts left of the view and is drawn whole, at column 1.
  ASSERT_EQ(Groups.size(), 2u);
  EXPECT_EQ(Groups[0], std::make_pair(1, Rect(-125, 0, 275, 25)));
  EXPECT_EQ(Groups[1], std::make_pair(2, Rect(275, 0, 475, 25)));
  EXPECT_EQ(Cols, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
  // Its title is centred on the whole group, in the selected group's font.
  bool Found = false;
  for (const TMetaRecord* T : OfKind(P, mrText)) {
    if (T->Text != Col(1)->GroupTitle() || T->TextClip != Rect(-123, 2, 273, 23)) continue;
    Found = true;
    EXPECT_EQ(T->Points[0].X, -123 + (396 - T->TextWidth()) / 2);
    EXPECT_EQ(T->State.Font.Color, clRed);
    EXPECT_TRUE(T->State.Font.Style.Contains(fsBold));
  }
  EXPECT_TRUE(Found);
}

TEST_F(DaysPaintTest, TheSelectedAndTheFocusedColumnHeader) {
  AddCol("A", Day(0));
  AddCol("B", Day(0));
  Days->SetSelStart(Point(1, 18));
  Days->SetSelEnd(Point(1, 18));
  Days->SetFocusedCol(1);
  ASSERT_EQ(Days->FocusedCol(), 1);
  for (int Col : {0, 1}) {
    SCOPED_TRACE(Col);
    Rec.Clear();
    Days->DrawColGroupHdr(&Rec.Canvas, Col, false);
    const std::vector<const TMetaRecord*> Texts = OfKind(Rec.Picture, mrText);
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0]->State.Font.Color, Col == 1 ? clRed : ColorToRGB(clWindowText));
    const TRect R = Days->CellRect(Col, -1);
    const bool Focus = Contains(Rec.Lines(), "pixel (" + std::to_string(R.Left + 2) + "," +
                                                 std::to_string(R.Top + 2) + ") 000000");
    EXPECT_EQ(Focus, Col == 1);
  }
}

TEST_F(DaysPaintTest, TheTallestTitleCountsColumnsOutsideTheViewAtTheirWidth) {
  EXPECT_EQ(Days->GetTallestColTitle(&Rec.Canvas), 0);
  Days->SetAutoSizeCols(false);
  for (int I = 0; I < 6; ++I) AddCol("A", Day(I))->SetWidth(100);
  Col(0)->SetTitle("aaaa bbbb cccc dddd eeee");  // two lines of 13 in 96 pixels
  Col(5)->SetTitle("short");
  Days->SetLeftCol(5);
  ASSERT_TRUE(IsRectEmpty(Days->CellRect(0, -1)));
  EXPECT_EQ(Days->GetTallestColTitle(&Rec.Canvas), 26);
}

// ---- grid row headers --------------------------------------------------------------------------

TEST_F(DaysPaintTest, GridRowHeadersShowTheTimeCentredAndTheSelectionAndFocus) {
  AddCol("A", Day(0));
  Days->SetRowHdrType(rhGrid);
  Days->SetTopRow(16);
  Days->SetSelStart(Point(0, 18));
  Days->SetSelEnd(Point(0, 18));
  std::vector<std::pair<int, bool>> Fired;
  Days->OnDrawRowHdr = [&](TObject*, TCanvas*, TRect R, int Row, bool Sel) {
    EXPECT_EQ(R, Days->CellRect(-1, Row));
    // After the header's frame, whose left edge closes it.
    EXPECT_EQ(Rec.Picture.Records().back().Points[0], R.TopLeft());
    Fired.push_back({Row, Sel});
  };
  for (int Row : {17, 18}) {
    SCOPED_TRACE(Row);
    Rec.Clear();
    Days->DrawRowHdr(&Rec.Canvas, Row);
    const std::string Text = FormatDateTime("t", Days->RowToTime(Row));
    const int Top = 30 + (Row - 16) * 25;
    const std::vector<std::string> L = Rec.Lines();
    ASSERT_EQ(L.size(), 6u);
    EXPECT_EQ(L[0], "fill (0," + std::to_string(Top) + ")-(75," + std::to_string(Top + 25) +
                        ") brush " + kFace);
    const TMetaRecord& T = Rec.Picture.Record(1);
    EXPECT_EQ(T.Text, Text);
    EXPECT_EQ(T.Points[0], Point(75 / 2 - T.TextWidth() / 2, Top + 12 - 6));
    EXPECT_EQ(T.State.Font.Color, Row == 18 ? clRed : ColorToRGB(clWindowText));
  }
  EXPECT_EQ(Fired, (std::vector<std::pair<int, bool>>{{17, false}, {18, true}}));
  // The focused row's header carries the dotted rectangle inside it.
  Days->SetFocusedRow(17);
  Rec.Clear();
  Days->DrawRowHdr(&Rec.Canvas, 17);
  EXPECT_TRUE(Contains(Rec.Lines(), "pixel (2,57) 000000"));
}

// ---- data cells ----------------------------------------------------------------------------------

TEST_F(DaysPaintTest, PrimeTimeCellsGetTheFillPictureAndEveryCellItsGridLines) {
  AddCol("A", Day(0));
  Days->SetTopRow(14);
  // 08:00 to 17:00: rows 16 to 33, the end read a second early.
  for (int Row : {15, 16, 25, 33, 34}) {
    SCOPED_TRACE(Row);
    if (Row > Days->BottomRow()) Days->SetTopRow(Row - 5);
    Rec.Clear();
    Days->DrawDataCell(&Rec.Canvas, 0, Row);
    const TRect R = Days->CellRect(0, Row);
    const bool Prime = Row >= 16 && Row <= 33;
    const std::vector<std::string> L = Rec.Lines();
    ASSERT_EQ(L.size(), Prime ? 3u : 2u);
    if (Prime) {
      EXPECT_EQ(Rec.Picture.Record(0).Kind, mrBitmap);
      EXPECT_EQ(Rec.Picture.Record(0).Rect, R);
      EXPECT_EQ(Rec.Picture.Record(0).Image.At(0, 0), PixelFromColor(clYellow));
    }
    const auto N = [](int V) { return std::to_string(V); };
    EXPECT_EQ(L[L.size() - 2], "polyline (" + N(R.Left) + "," + N(R.Bottom - 1) + ")-(" +
                                   N(R.Right) + "," + N(R.Bottom - 1) + ") pen C0C0C0/1");
    EXPECT_EQ(L.back(), "polyline (" + N(R.Right - 1) + "," + N(R.Top) + ")-(" +
                            N(R.Right - 1) + "," + N(R.Bottom) + ") pen C0C0C0/1");
  }
}

// A selection and focus of a test's choosing, for the painter on its own.
class TStubState : public TDaysPaintState {
public:
  TPoint Start{-1, -1}, End{-1, -1}, Anchor{-1, -1};
  bool Linear = false;
  int FCol = -1, FRow = -1;
  // Linear: from Start to End through the days between; otherwise the rectangle.
  bool CellIsSelected(int Col, int Row) const override {
    if (Linear) {
      if (Col < Start.X || Col > End.X) return false;
      if (Col == Start.X && Row < Start.Y) return false;
      if (Col == End.X && Row > End.Y) return false;
      return true;
    }
    return Col >= Start.X && Col <= End.X && Row >= Start.Y && Row <= End.Y;
  }
  bool ColIsSelected(int Col) const override { return Col >= Start.X && Col <= End.X; }
  bool RowIsSelected(int Row) const override { return Row >= Start.Y && Row <= End.Y; }
  bool GroupHdrIsSelected(int) const override { return false; }
  TPoint SelStart() const override { return Start; }
  TPoint SelEnd() const override { return End; }
  TPoint SelAnchor() const override { return Anchor; }
  bool SelLinear() const override { return Linear; }
  int FocusedCol() const override { return FCol; }
  int FocusedRow() const override { return FRow; }
};

TEST_F(DaysPaintTest, SelectedCellsByStyleWithBlockAndLinearBorders) {
  AddCol("A", Day(0));
  AddCol("B", Day(1));
  Days->SetTopRow(16);
  Days->PrimeTime()->SetColor(clWindow);
  // Columns of 200: cell (c, r) spans x 75 + 200c .. +200, y 30 + 25(r - 16) .. +25.
  const TDaysGridLayout Layout = Days->GridLayout();
  TStubState State;
  TDaysPaintSettings S;
  S.HdrAttr = Days->HdrAttr();
  S.SelCellAttr = Days->SelCellAttr();
  S.State = &State;
  const TDaysGridPainter P(Layout, S);
  const auto Marks = [&](int Col, int Row) {
    Rec.Clear();
    P.DrawDataCell(&Rec.Canvas, Col, Row);
    std::vector<std::string> L;
    for (const std::string& Line : Rec.Lines())
      if (Line.find("FF0000") != std::string::npos) L.push_back(Line);
    return L;
  };
  const std::string Pen2 = " pen FF0000/2";
  // A block of 2 x 3 framed with width 2: one outline, no inner lines. Cell (0, 18) is
  // (75, 80)-(275, 105); inset by 1 it is (76, 81)-(274, 104).
  Days->SelCellAttr()->SetStyle(scsFrame);
  State.Start = Point(0, 18);
  State.End = Point(1, 20);
  EXPECT_THAT(Marks(0, 18), ElementsAre("polyline (76,81)-(76,103)" + Pen2,
                                        "polyline (76,81)-(273,81)" + Pen2));
  EXPECT_THAT(Marks(0, 19), ElementsAre("polyline (76,106)-(76,128)" + Pen2));
  EXPECT_THAT(Marks(1, 19), ElementsAre("polyline (473,106)-(473,128)" + Pen2));
  EXPECT_THAT(Marks(1, 20), ElementsAre("polyline (473,131)-(473,153)" + Pen2,
                                        "polyline (276,153)-(473,153)" + Pen2));
  EXPECT_TRUE(Marks(0, 21).empty());

  // Linear over two days: sides on every cell, the top only at the start, the bottom only
  // at the end.
  State.Linear = true;
  State.Start = Point(0, 26);
  State.End = Point(1, 17);
  EXPECT_THAT(Marks(0, 26), ElementsAre("polyline (76,281)-(76,303)" + Pen2,
                                        "polyline (76,281)-(273,281)" + Pen2,
                                        "polyline (273,281)-(273,303)" + Pen2));
  EXPECT_THAT(Marks(0, 27), ElementsAre("polyline (76,306)-(76,328)" + Pen2,
                                        "polyline (273,306)-(273,328)" + Pen2));
  EXPECT_THAT(Marks(1, 17), ElementsAre("polyline (276,56)-(276,78)" + Pen2,
                                        "polyline (473,56)-(473,78)" + Pen2,
                                        "polyline (276,78)-(473,78)" + Pen2));
  State.Linear = false;

  // An odd width draws one pixel further in at the right and bottom.
  Days->SelCellAttr()->SetFrameWidth(1);
  State.Start = State.End = Point(0, 18);
  EXPECT_THAT(Marks(0, 18), ElementsAre("polyline (75,80)-(75,103) pen FF0000/1",
                                        "polyline (75,80)-(273,80) pen FF0000/1",
                                        "polyline (273,80)-(273,103) pen FF0000/1",
                                        "polyline (75,103)-(273,103) pen FF0000/1"));
  Days->SelCellAttr()->SetFrameWidth(2);

  // Combo: the anchor framed all round, every other selected cell filled.
  Days->SelCellAttr()->SetStyle(scsCombo);
  State.Start = Point(0, 18);
  State.End = Point(0, 19);
  State.Anchor = Point(0, 19);
  EXPECT_THAT(Marks(0, 19), ElementsAre("polyline (76,106)-(76,128)" + Pen2,
                                        "polyline (76,106)-(273,106)" + Pen2,
                                        "polyline (273,106)-(273,128)" + Pen2,
                                        "polyline (76,128)-(273,128)" + Pen2));
  EXPECT_THAT(Marks(0, 18), ElementsAre("fill (75,80)-(275,105) brush FF0000"));

  Days->SelCellAttr()->SetStyle(scsSolid);
  EXPECT_THAT(Marks(0, 19), ElementsAre("fill (75,105)-(275,130) brush FF0000"));
}

TEST_F(DaysPaintTest, TheViewsOwnSelectionReachesTheCells) {
  AddCol("A", Day(0));
  Days->SetTopRow(16);
  Days->SetSelStart(Point(0, 18));  // the anchor
  Days->SetSelEnd(Point(0, 19));
  const std::vector<std::string> L = Lines(PaintView());
  EXPECT_TRUE(Contains(L, "polyline (76,81)-(76,103) pen FF0000/2"));      // framed anchor
  EXPECT_TRUE(Contains(L, "fill (75,105)-(475,130) brush FF0000"));        // the other cell
}

TEST_F(DaysPaintTest, TheFocusRectangleIsDrawnOnlyWhileTheViewHasTheFocus) {
  AddCol("A", Day(0));
  Days->SetTopRow(16);
  Days->SetFocusedCol(0);
  Days->SetFocusedRow(18);
  ASSERT_TRUE(Days->Focused());
  // The cell (75, 80)-(475, 105), inset by one and one more at the right and bottom; the
  // column header inset by two; the row header's minor area inset by two.
  const std::vector<std::string> Marks = {"pixel (76,81) 000000", "pixel (77,2) 000000",
                                          "pixel (47,82) 000000"};
  std::vector<std::string> L = Lines(PaintView());
  for (const std::string& M : Marks) EXPECT_TRUE(Contains(L, M)) << M;
  Form->SetFocus();
  ASSERT_FALSE(Days->Focused());
  L = Lines(PaintView());
  for (const std::string& M : Marks) EXPECT_FALSE(Contains(L, M)) << M;
  EXPECT_TRUE(OfKind(BufferPicture(*Days), mrPixel).empty());
}

TEST_F(DaysPaintTest, TheFocusRectangleIsOnePhaseOfDotsAllAround) {
  TKIRVADays::ManualFocusRect(&Rec.Canvas, Rect(0, 0, 4, 3));
  // Top 0..3 on, off, on, off; right 1..2 on, off; bottom 2..0 on, off, on; left 1 off.
  EXPECT_THAT(Rec.Lines(), ElementsAre("pixel (0,0) 000000", "pixel (2,0) 000000",
                                       "pixel (3,1) 000000", "pixel (2,2) 000000",
                                       "pixel (0,2) 000000"));
}

TEST_F(DaysPaintTest, FramesFlatAndThreeD) {
  Days->DrawFrame(&Rec.Canvas, Rect(10, 20, 30, 40), false);
  EXPECT_THAT(Rec.Lines(), ElementsAre("polyline (29,20)-(29,40) pen C0C0C0/1",
                                       "polyline (10,39)-(30,39) pen C0C0C0/1"));
  Rec.Clear();
  Days->DrawFrame(&Rec.Canvas, Rect(10, 20, 30, 40), true);
  EXPECT_THAT(Rec.Lines(), ElementsAre("polyline (29,20)-(29,40) pen 808080/1",
                                       "polyline (10,39)-(30,39) pen 808080/1",
                                       "polyline (10,20)-(30,20) pen FFFFFF/1",
                                       "polyline (10,20)-(10,40) pen FFFFFF/1"));
}

}  // namespace
}  // namespace kirva::test
