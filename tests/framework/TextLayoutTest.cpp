// The text layout for every script, read from the recorded text calls: the bidirectional
// order of runs, line breaks and cuts by the Unicode rules, and a layout whose work stays
// bounded by what shows. The headless default font (Height -11) has a line height of 13 and
// advances every code point by 5.
#include <gtest/gtest.h>

#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "Framework/TextLayout.h"

using namespace kirva;

namespace {

// Hebrew alef, bet, gimel and Arabic seen, ain, reh as UTF-8.
const std::string Alef = "\xD7\x90", Bet = "\xD7\x91", Gimel = "\xD7\x92";
const std::string Hebrew = Alef + Bet + Gimel;
const std::string Arabic = "\xD8\xB3\xD8\xB9\xD8\xB1";
const std::string Acute = "\xCC\x81";  // U+0301, combining

struct TDrawn {
  std::string Text;
  TPoint At;
  bool Rtl = false;
  bool operator==(const TDrawn&) const = default;
};

std::ostream& operator<<(std::ostream& O, const TDrawn& D) {
  return O << (D.Rtl ? "rtl " : "") << "\"" << D.Text << "\"@(" << D.At.X << "," << D.At.Y
           << ")";
}

std::vector<TDrawn> Texts(const TMetafile& M) {
  std::vector<TDrawn> Out;
  for (const auto& Rec : M.Records())
    if (Rec.Kind == mrText) Out.push_back({Rec.Text, Rec.Points[0], Rec.RightToLeft});
  return Out;
}

std::vector<TDrawn> Layout(const std::string& Text, TRect R, unsigned Format) {
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetStyle(bsClear);
  C.DrawText(Text, R, Format);
  return Texts(M);
}

std::u32string U32(const std::string& S) { return DecodeUtf8(S); }

}  // namespace

TEST(TextLayout, RunsShowInTheirBidirectionalOrder) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<TTextRun> Visual;
  } Cases[] = {
      {"Latin only is one run", "abc def", {{0, 7, false}}},
      {"Hebrew inside Latin keeps its place, reversed", "abc " + Hebrew + " def",
       {{0, 4, false}, {4, 7, true}, {7, 11, false}}},
      {"a Hebrew paragraph puts Latin on the left", Hebrew + " abc",
       {{4, 7, false}, {0, 4, true}}},
      {"numbers in Arabic read left to right", Arabic + " 123", {{4, 7, false}, {0, 4, true}}},
      {"a right-to-left mark turns a neutral paragraph", "\xE2\x80\x8F" "12 34",
       {{4, 6, false}, {3, 4, true}, {1, 3, false}, {0, 1, true}}},
  };
  ASSERT_TRUE(UnicodeLayoutAvailable());
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    const std::u32string Text = U32(T.Text);
    const TBidiParagraph P(Text);
    EXPECT_EQ(P.VisualRuns(0, Text.size()), T.Visual);
  }
}

TEST(TextLayout, ALineIsDrawnRunByRunLeftToRight) {
  // "abc " 20 pixels, the Hebrew word 15, " def" 20; the Hebrew run goes to the device in
  // logical order, marked right to left, where the device reverses or shapes it.
  EXPECT_EQ(Layout("abc " + Hebrew + " def", {0, 0, 200, 20}, DT_SINGLELINE),
            (std::vector<TDrawn>{{"abc ", {0, 0}, false},
                                 {Hebrew, {20, 0}, true},
                                 {" def", {35, 0}, false}}));
  // Aligned to the right as one line of 35 pixels.
  EXPECT_EQ(Layout(Hebrew + " abc", {0, 0, 100, 20}, DT_SINGLELINE | DT_RIGHT),
            (std::vector<TDrawn>{{"abc", {65, 0}, false}, {Hebrew + " ", {80, 0}, true}}));
  // Each wrapped line is ordered on its own.
  EXPECT_EQ(Layout(Hebrew + " " + Hebrew + " abc", {0, 0, 40, 100}, DT_WORDBREAK),
            (std::vector<TDrawn>{{Hebrew + " " + Hebrew, {0, 0}, true}, {"abc", {0, 13}, false}}));
}

TEST(TextLayout, TheCanvasOrdersTextOutAndTextRectAndMeasuresAsItDraws) {
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetStyle(bsClear);
  C.TextOut(10, 5, "ab " + Hebrew);
  C.TextRect(TRect{0, 20, 100, 40}, 0, 20, Hebrew + "12");
  EXPECT_EQ(Texts(M), (std::vector<TDrawn>{{"ab ", {10, 5}, false},
                                           {Hebrew, {25, 5}, true},
                                           {"12", {0, 20}, false},
                                           {Hebrew, {10, 20}, true}}));
  EXPECT_EQ(C.PenPos(), TPoint(40, 5));
  EXPECT_EQ(C.TextWidth("ab " + Hebrew), 30);
  // Plain text still goes out as plain text, placed by the device.
  M.Clear();
  C.TextOut(0, 0, "plain");
  ASSERT_EQ(M.RecordCount(), 1);
  EXPECT_FALSE(M.Record(0).Run);
}

TEST(TextLayout, APrefixUnderlinesItsCharacterWhereTheRunPutIt) {
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetStyle(bsClear);
  TRect R{10, 0, 200, 20};
  // Alef is the first of its run: drawn right to left, it is the rightmost glyph.
  C.DrawText("x &" + Hebrew, R, DT_SINGLELINE);
  ASSERT_EQ(M.RecordCount(), 3);
  EXPECT_EQ(M.Record(2).Kind, mrFillRect);
  EXPECT_EQ(M.Record(2).Rect, Rect(30, 11, 35, 12));
}

TEST(TextLayout, LinesBreakWhereTheUnicodeRulesAllow) {
  struct TCase {
    const char* Name;
    std::string Text;
    int Width;
    unsigned Format;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"after a hyphen", "well-known", 30, DT_WORDBREAK, {"well-", "known"}},
      {"between ideographs, without spaces",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7", 10, DT_WORDBREAK,
       {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E\xE3\x81\xA7"}},
      {"a mark stays with its letter when a long word is cut",
       "e" + Acute + "e" + Acute + "e" + Acute, 15, DT_WORDBREAK | DT_EDITCONTROL,
       {"e" + Acute, "e" + Acute, "e" + Acute}},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    std::vector<std::string> Lines;
    for (const auto& D : Layout(T.Text, {0, 0, T.Width, 200}, T.Format)) {
      if (!Lines.empty() && D.At.Y == 13 * static_cast<int>(Lines.size() - 1)) Lines.back() += D.Text;
      else Lines.push_back(D.Text);
    }
    EXPECT_EQ(Lines, T.Lines);
  }
}

TEST(TextLayout, AnEllipsisNeverSeparatesAMarkFromItsLetter) {
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetStyle(bsClear);
  // Room for three code points and the dots: "b" and "a" with its mark.
  const std::string Text = "ba" + Acute + "cdefg";
  TRect R{0, 0, 30, 20};
  std::string Out;
  C.DrawText(Text, R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, &Out);
  EXPECT_EQ(Out, "ba" + Acute + "...");
  // Room for two: the mark would lose its letter, so the letter goes too.
  R = {0, 0, 25, 20};
  C.DrawText(Text, R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, &Out);
  EXPECT_EQ(Out, "b...");
}

TEST(TextLayout, AOneWordDescriptionLaysOutOnlyTheLinesThatShow) {
  // 200 000 characters without a break in edit-control mode, as the day view draws a
  // description, in a box of three lines: the layout breaks the four lines it needs (the
  // fourth tells that the ellipsis belongs on the third) and steps once per character of
  // them, not once per line of the whole word.
  const std::string Word(200000, 'w');
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetStyle(bsClear);
  TRect R{0, 0, 50, 40};
  TTextLayoutCounters& Work = TextLayoutCounters();
  Work.Reset();
  C.DrawText(Word, R, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
  EXPECT_EQ(Work.LinesBroken, 4);
  EXPECT_LE(Work.BreakSteps, 4 * 11 + 4 + 10);
  EXPECT_EQ(Work.LinesDrawn, 3);
  EXPECT_EQ(Texts(M).back().Text, "wwwwwww...");

  // Measuring needs every line, and still steps once per character.
  Work.Reset();
  TRect Calc = R;
  EXPECT_EQ(C.DrawText(Word, Calc, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT), 20000 * 13);
  EXPECT_EQ(Work.LinesBroken, 20000);
  EXPECT_LE(Work.BreakSteps, 200000 + 2 * 20000);
}

TEST(TextLayout, LinesBelowTheClipAreNotRecorded) {
  // 100 000 short words, three to a line, in a box of a line and a half: every line counts
  // for the height, the two that reach into the box are drawn.
  std::string Text;
  for (int I = 0; I < 100000; ++I) Text += "ab ";
  TMetafile M;
  TMetafileCanvas C(&M, nullptr);
  C.Brush()->SetStyle(bsClear);
  TRect R{0, 0, 50, 20};
  EXPECT_EQ(C.DrawText(Text, R, DT_WORDBREAK), 33334 * 13);
  EXPECT_EQ(Texts(M), (std::vector<TDrawn>{{"ab ab ab", {0, 0}, false}, {"ab ab ab", {0, 13}, false}}));

  // Without clipping to the rectangle, the canvas's clip decides; lines above it are left
  // out too.
  M.Clear();
  C.SetClipRect(TRect{0, 30, 100, 40});
  C.DrawText(Text, R, DT_WORDBREAK | DT_NOCLIP);
  EXPECT_EQ(Texts(M), (std::vector<TDrawn>{{"ab ab ab", {0, 26}, false}, {"ab ab ab", {0, 39}, false}}));

  // With neither, every line is drawn.
  M.Clear();
  C.ResetClip();
  R = {0, 0, 50, 20};
  C.DrawText("ab ab ab ab ab ab ab ab ab", R, DT_WORDBREAK | DT_NOCLIP);
  EXPECT_EQ(Texts(M).size(), 3u);
}
