// DrawText's layout, read from the recorded text calls. The headless default font
// (Height -11) has a line height of 13 and advances every character by 5.
#include <gtest/gtest.h>

#include "Framework/Graphics.h"
#include "Framework/Metafile.h"

using namespace kirva;

namespace {

// One drawn line of text and the point it was drawn at. The defaulted comparison lets whole
// vectors of lines be compared in a single expectation.
struct TDrawn {
  std::string Text;
  TPoint At;
  bool operator==(const TDrawn&) const = default;
};

// GoogleTest prints values through this operator, so a failed comparison shows text and position
// instead of raw bytes.
std::ostream& operator<<(std::ostream& O, const TDrawn& D) {
  return O << "\"" << D.Text << "\"@(" << D.At.X << "," << D.At.Y << ")";
}

// Everything one DrawText call produced: its return value, the rectangle after the call, the
// string it handed back and the recorded output. Lines holds just the text records, while Records
// keeps all kinds, so fills such as the prefix underline are visible there alone.
struct TRun {
  int Height = 0;
  TRect R;
  std::string Modified;
  std::vector<TDrawn> Lines;
  std::vector<TMetaRecord> Records;
};

// Draws into a fresh metafile and reads the layout back from its records, so no pixels are
// involved. R is a copy that DrawText may change; the caller compares Out.R with its own
// rectangle. Unless Opaque is set, the brush is cleared so that text carries no background.
TRun Layout(const std::string& Text, TRect R, unsigned Format, bool Opaque = false) {
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  if (!Opaque) C.Brush()->SetStyle(bsClear);
  TRun Out;
  Out.Height = C.DrawText(Text, R, Format, &Out.Modified);
  Out.R = R;
  for (const auto& Rec : M.Records()) {
    Out.Records.push_back(Rec);
    if (Rec.Kind == mrText) Out.Lines.push_back({Rec.Text, Rec.Points[0]});
  }
  return Out;
}

}  // namespace

// With 5 pixels a character, "abc" is 15 wide. In a width of 100 it is centred at (100 - 15) / 2 =
// 42, rounded down, and right-aligned at 100 - 15 = 85. A width of 40 holds 8 characters, so "aaa
// bbb" (35) fits and "aaa bbb ccc" (55) wraps. An ellipsis counts as three characters: a width of
// 30 leaves room for "abc" and the dots.
TEST(GraphicsDrawText, LayoutTable) {
  struct TCase {
    const char* Name;
    std::string Text;
    TRect R;
    unsigned Format;
    // The expected return value, measured from the top of the rectangle to the bottom of the text.
    // Centring in a height of 20 moves the line down (20 - 13) / 2 = 3, so the result is 3 + 13 =
    // 16.
    int Height;
    std::vector<TDrawn> Lines;
  } Cases[] = {
      {"left top", "abc", {0, 0, 100, 20}, DT_SINGLELINE, 13, {{"abc", {0, 0}}}},
      {"centred", "abc", {0, 0, 100, 20}, DT_SINGLELINE | DT_CENTER, 13, {{"abc", {42, 0}}}},
      {"right", "abc", {10, 0, 100, 20}, DT_SINGLELINE | DT_RIGHT, 13, {{"abc", {85, 0}}}},
      {"vertical centre returns the offset to the bottom", "abc", {0, 10, 100, 30},
       DT_SINGLELINE | DT_VCENTER, 16, {{"abc", {0, 13}}}},
      {"bottom", "abc", {0, 0, 100, 20}, DT_SINGLELINE | DT_BOTTOM, 20, {{"abc", {0, 7}}}},
      {"vertical centre needs a single line", "abc", {0, 0, 100, 20}, DT_VCENTER, 13,
       {{"abc", {0, 0}}}},
      {"line breaks without word break", "ab\r\ncd\nef\rg", {0, 0, 100, 100}, 0, 52,
       {{"ab", {0, 0}}, {"cd", {0, 13}}, {"ef", {0, 26}}, {"g", {0, 39}}}},
      {"single line keeps line breaks as characters", "ab\ncd", {0, 0, 100, 20},
       DT_SINGLELINE, 13, {{"ab\ncd", {0, 0}}}},
      {"word break", "aaa bbb ccc", {0, 0, 40, 100}, DT_WORDBREAK, 26,
       {{"aaa bbb", {0, 0}}, {"ccc", {0, 13}}}},
      {"word break drops the spaces at a wrap", "aaa    bbb", {0, 0, 20, 100}, DT_WORDBREAK, 26,
       {{"aaa", {0, 0}}, {"bbb", {0, 13}}}},
      {"word break centres each line", "aaa bbb ccc", {0, 0, 40, 100}, DT_WORDBREAK | DT_CENTER,
       26, {{"aaa bbb", {2, 0}}, {"ccc", {12, 13}}}},
      {"a long word is not broken", "abcdefghij xy", {0, 0, 20, 100}, DT_WORDBREAK, 26,
       {{"abcdefghij", {0, 0}}, {"xy", {0, 13}}}},
      {"edit control breaks a long word", "abcdefghij", {0, 0, 20, 100},
       DT_WORDBREAK | DT_EDITCONTROL, 39, {{"abcd", {0, 0}}, {"efgh", {0, 13}}, {"ij", {0, 26}}}},
      {"edit control shows no partial last line", "aaa bbb ccc", {0, 0, 20, 30},
       DT_WORDBREAK | DT_EDITCONTROL, 26, {{"aaa", {0, 0}}, {"bbb", {0, 13}}}},
      {"edit control shows the first line however low", "aaa bbb", {0, 0, 20, 5},
       DT_WORDBREAK | DT_EDITCONTROL, 13, {{"aaa", {0, 0}}}},
      {"end ellipsis on one line", "abcdefghij", {0, 0, 30, 20}, DT_SINGLELINE | DT_END_ELLIPSIS,
       13, {{"abc...", {0, 0}}}},
      {"end ellipsis leaves text that fits", "abcdef", {0, 0, 30, 20},
       DT_SINGLELINE | DT_END_ELLIPSIS, 13, {{"abcdef", {0, 0}}}},
      {"end ellipsis where lines are cut", "aaa bbb ccc ddd eee", {0, 0, 40, 26},
       DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, 26,
       {{"aaa bbb", {0, 0}}, {"ccc d...", {0, 13}}}},
      {"end ellipsis narrower than the dots", "abcdef", {0, 0, 10, 20},
       DT_SINGLELINE | DT_END_ELLIPSIS, 13, {{"...", {0, 0}}}},
      {"prefix taken out", "&File &&Edit", {0, 0, 100, 20}, DT_SINGLELINE, 13,
       {{"File &Edit", {0, 0}}}},
      {"no prefix", "&File", {0, 0, 100, 20}, DT_SINGLELINE | DT_NOPREFIX, 13,
       {{"&File", {0, 0}}}},
      {"empty text draws nothing", "", {0, 0, 100, 20}, DT_SINGLELINE, 13, {}},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    const TRun R = Layout(T.Text, T.R, T.Format);
    EXPECT_EQ(R.Height, T.Height);
    EXPECT_EQ(R.Lines, T.Lines);
    EXPECT_EQ(R.R, T.R);  // drawing leaves the rectangle alone
  }
}

// Measuring keeps the left and top edges and moves the right and bottom ones to fit the text:
// "abcd" from (5, 5) ends at 5 + 20 = 25 and 5 + 13 = 18. Empty text has no width but still the
// height of a line. The edit control case counts three lines, 39 pixels, though the rectangle is
// only 10 high.
TEST(GraphicsDrawText, CalcRectMeasuresWithoutDrawing) {
  struct TCase {
    const char* Name;
    std::string Text;
    TRect R;
    unsigned Format;
    TRect Expected;
  } Cases[] = {
      {"single line", "abcd", {5, 5, 100, 100}, DT_SINGLELINE, {5, 5, 25, 18}},
      {"word break keeps the lines, narrows to the widest", "aaa bbb ccc", {0, 0, 40, 10},
       DT_WORDBREAK, {0, 0, 35, 26}},
      {"a word wider than the rectangle widens it", "abcdefghij", {0, 0, 20, 10}, DT_WORDBREAK,
       {0, 0, 50, 13}},
      {"edit control counts every line", "aaa bbb ccc", {0, 0, 20, 10},
       DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, {0, 0, 15, 39}},
      {"empty text is one empty line", "", {3, 4, 50, 50}, DT_WORDBREAK, {3, 4, 3, 17}},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    // The flag is added here, so the table lists just the layout flags being measured.
    const TRun R = Layout(T.Text, T.R, T.Format | DT_CALCRECT);
    EXPECT_EQ(R.R, T.Expected);
    EXPECT_EQ(R.Height, T.Expected.Height());
    EXPECT_TRUE(R.Records.empty());
  }
}

TEST(GraphicsDrawText, ModifyStringReturnsTheTextAsDrawn) {
  TRun R = Layout("abcdefghij", {0, 0, 30, 20}, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(R.Modified, "abc...");
  // A height of 26 shows two lines, and 40 pixels hold the 8 characters of "ccc d...". The
  // returned string keeps the text before the shortened line, including the space dropped at the
  // wrap.
  R = Layout("aaa bbb ccc ddd eee", {0, 0, 40, 26},
          DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(R.Modified, "aaa bbb ccc d...");
  // Without the flag, or without shortening, the text comes back unchanged.
  R = Layout("abcdefghij", {0, 0, 30, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(R.Modified, "abcdefghij");
  R = Layout("abc", {0, 0, 30, 20}, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(R.Modified, "abc");
}

// The text is 15 by 13 pixels and the rectangle 10 by 6, so it overflows both ways. The clip must
// be the rectangle itself, not the text's extent.
TEST(GraphicsDrawText, ClipsToTheRectangleUnlessNoClip) {
  TRun R = Layout("abc", {2, 3, 12, 9}, DT_SINGLELINE);
  ASSERT_EQ(R.Records.size(), 1u);
  EXPECT_TRUE(R.Records[0].HasTextClip);
  EXPECT_EQ(R.Records[0].TextClip, Rect(2, 3, 12, 9));
  R = Layout("abc", {2, 3, 12, 9}, DT_SINGLELINE | DT_NOCLIP);
  ASSERT_EQ(R.Records.size(), 1u);
  EXPECT_FALSE(R.Records[0].HasTextClip);
}

// The fill follows the centred text, not the rectangle: 35 pixels from x = 2 end at 37, and 15
// from x = 12 end at 27. The margins on both sides stay unpainted.
TEST(GraphicsDrawText, ASolidBrushFillsEachLineCellOnly) {
  TRun R = Layout("aaa bbb ccc", {0, 0, 40, 100}, DT_WORDBREAK | DT_CENTER, true);
  ASSERT_EQ(R.Records.size(), 2u);
  EXPECT_TRUE(R.Records[0].HasOpaque);
  EXPECT_EQ(R.Records[0].Opaque, Rect(2, 0, 37, 13));
  EXPECT_EQ(R.Records[1].Opaque, Rect(12, 13, 27, 26));
}

// The marker takes up no width: "a" covers 10 to 15, so the line under "b" runs from 15 to 20. It
// is recorded as a separate fill after the text.
TEST(GraphicsDrawText, PrefixUnderlinesTheMarkedCharacter) {
  TRun R = Layout("a&bc", {10, 0, 100, 20}, DT_SINGLELINE);
  ASSERT_EQ(R.Records.size(), 2u);
  EXPECT_EQ(R.Records[0].Text, "abc");
  EXPECT_EQ(R.Records[1].Kind, mrFillRect);
  EXPECT_EQ(R.Records[1].Rect, Rect(15, 11, 20, 12));  // under "b", one row below the baseline
  // The underline is a filled rectangle, so it has to take its colour from the font, not from the
  // brush the caller set.
  EXPECT_EQ(R.Records[1].State.Brush.Color, R.Records[0].State.Font.Color);
  // A doubled marker is a literal character and gets no underline, hence the single record. A
  // marker at the very end has nothing to mark and is dropped.
  R = Layout("a&&b", {0, 0, 100, 20}, DT_SINGLELINE);
  EXPECT_EQ(R.Records.size(), 1u);
  R = Layout("ab&", {0, 0, 100, 20}, DT_SINGLELINE);
  EXPECT_EQ(R.Lines, (std::vector<TDrawn>{{"ab", {0, 0}}}));
}

TEST(GraphicsDrawText, WrapsByCodePointsNotBytes) {
  // "äöüß" is 4 characters of 2 bytes each: 20 pixels, a line of its own in 20 pixels.
  TRun R = Layout("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F x", {0, 0, 20, 100}, DT_WORDBREAK);
  // Measured by bytes, the word would be 40 pixels wide instead of 20.
  EXPECT_EQ(R.Lines, (std::vector<TDrawn>{{"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", {0, 0}}, {"x", {0, 13}}}));
  // Ten pixels hold two characters, which is four bytes; a split by bytes could cut a character in
  // half.
  R = Layout("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", {0, 0, 10, 100}, DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_EQ(R.Lines, (std::vector<TDrawn>{{"\xC3\xA4\xC3\xB6", {0, 0}}, {"\xC3\xBC\xC3\x9F", {0, 13}}}));
}

TEST(GraphicsDrawText, AnyTextInAnyRectangleEndsAndStaysInsideItsLines) {
  // Narrow, empty and inverted rectangles, spaces, breaks, prefixes and multi-byte text
  // under every combination of the layout flags: the layout ends, every drawn line lies
  // on the line grid, and measuring agrees with drawing on the number of lines.
  const char* Pieces[] = {"a", " ", "  ", "\r\n", "\n", "&", "&&", "\xC3\xA4", "word", "x\r"};
  const unsigned Flags[] = {DT_WORDBREAK, DT_EDITCONTROL, DT_END_ELLIPSIS, DT_SINGLELINE,
                            DT_NOPREFIX, DT_CENTER, DT_RIGHT};
  // The fixed seed makes each run produce the same cases, so a failure can be repeated. Adding or
  // reordering calls to Next changes all the cases after it.
  std::uint32_t Seed = 12345;
  auto Next = [&Seed] {
    // The unsigned product wraps around by design. The value returned comes from the upper bits,
    // as the low bits of such a generator repeat after short periods.
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 16) & 0x7FFF;
  };
  for (int Round = 0; Round < 400; ++Round) {
    std::string Text;
    const int N = static_cast<int>(Next() % 12);
    // N can be 0, so empty text is among the cases.
    for (int I = 0; I < N; ++I) Text += Pieces[Next() % std::size(Pieces)];
    unsigned Format = 0;
    for (unsigned F : Flags)
      if (Next() % 2) Format |= F;
    // Widths run from -5 to 44 and heights from -5 to 54, which brings in the empty and inverted
    // rectangles.
    const int W = static_cast<int>(Next() % 50) - 5, H = static_cast<int>(Next() % 60) - 5;
    const TRect R{3, 4, 3 + W, 4 + H};
    SCOPED_TRACE(testing::Message() << "text \"" << Text << "\" format " << Format << " size "
                                    << W << "x" << H);
    const TRun D = Layout(Text, R, Format);
    // The grid starts at the rectangle's top, 4, in steps of the line height. This holds because
    // Flags has no vertical alignment; centring or bottom alignment would shift the lines off it.
    for (const auto& L : D.Lines) EXPECT_EQ((L.At.Y - 4) % 13, 0);
    const TRun M = Layout(Text, R, Format | DT_CALCRECT);
    // With DT_EDITCONTROL, drawing leaves out lines that do not fit in the height while measuring
    // counts them, so the two heights may differ. Then only the weaker check below applies.
    if (!(Format & DT_EDITCONTROL)) {
      EXPECT_EQ(M.Height, D.Height);
    }
    EXPECT_GE(M.Height, D.Height);
  }
}
