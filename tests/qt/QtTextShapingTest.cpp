// Text of every script on the Qt backend, against the shaper's own output: the framework
// lays a line out (bidirectional order, runs) and the device shapes each run, so a line must
// come out as Qt draws the same string itself: Hebrew right to left, Arabic joined,
// Devanagari and combining marks composed. Each case also shows that the picture would differ
// if the order or the joining were lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "Framework/Graphics.h"
#include "Framework/Metafile.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

constexpr int W = 160, H = 30;
constexpr int X0 = 10, Y0 = 5;

TFontData TestFont() {
  TFontData F;
  F.Name = "DejaVu Sans";
  F.Height = -16;
  F.Color = clBlack;
  return F;
}

// The string as the framework draws it: DrawText on one line from (X0, Y0).
QImage Framework(const std::string& Text) {
  TBitmap B(W, H);
  TCanvas* C = B.Canvas();
  C->Font()->SetName(TestFont().Name);
  C->Font()->SetHeight(TestFont().Height);
  C->Font()->SetColor(clBlack);
  C->Brush()->SetStyle(bsClear);
  TRect R{X0, Y0, W, H};
  C->DrawText(Text, R, DT_SINGLELINE | DT_NOPREFIX);
  return dynamic_cast<TQtBitmapSurface&>(B.Surface()).Image().convertToFormat(QImage::Format_ARGB32);
}

// The string as Qt draws it on its own, from the same point and baseline.
QImage Qt(const QString& Text) {
  QImage I(W, H, QImage::Format_ARGB32);
  I.fill(Qt::white);
  TQtFonts Fonts(nullptr, true);
  QPainter P(&I);
  P.setFont(Fonts.Font(TestFont()));
  P.setPen(Qt::black);
  P.drawText(QPointF(X0, Y0 + Fonts.Metrics(TestFont()).Ascent), Text);
  P.end();
  return I;
}

int Ink(const QImage& I) {
  int N = 0;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X)
      if (qGray(I.pixel(X, Y)) < 160) ++N;
  return N;
}

// Pixels that are ink in one picture and paper in the other. The framework places runs at
// whole pixels where Qt's own line may put them between two, which changes no more than the
// shading of a glyph's edges; a glyph out of place or of another shape leaves strokes where
// the other picture has none.
int Mismatch(const QImage& A, const QImage& B) {
  int N = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X)
      if (std::abs(qGray(A.pixel(X, Y)) - qGray(B.pixel(X, Y))) > 128) ++N;
  return N;
}

class QtTextShapingTest : public ::testing::Test {
protected:
  void SetUp() override { test::App(); }
};

TEST_F(QtTextShapingTest, EachScriptComesOutAsTheShaperDrawsIt) {
  struct TCase {
    const char* Name;
    QString Text;
    QString Wrong;  // the same letters with the order or the shaping lost
  } Cases[] = {
      {"Hebrew reads right to left", QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
       QString::fromUtf8("\xE2\x80\xAD\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xE2\x80\xAC")},
      {"Arabic letters join",
       QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"),
       QString::fromUtf8("\xD8\xB3\xE2\x80\x8C\xD9\x84\xE2\x80\x8C\xD8\xA7\xE2\x80\x8C\xD9\x85")},
      {"Hebrew inside Latin keeps its place",
       QString::fromUtf8("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def"),
       QString::fromUtf8("abc \xE2\x80\xAD\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xE2\x80\xAC def")},
      {"Devanagari forms its conjunct", QString::fromUtf8("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF"),
       QString::fromUtf8("\xE0\xA4\x95\xE2\x80\x8C\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7\xE2\x80\x8C\xE0\xA4\xBF")},
      {"Latin follows a conjunct where its advance ends",
       QString::fromUtf8("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF xyz"),
       QString::fromUtf8("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF  xyz")},
      {"a combining mark sits on its letter", QString::fromUtf8("ve\xCC\x81rite\xCC\x81"),
       QString::fromUtf8("ve \xCC\x81rite \xCC\x81")},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    const QImage Ours = Framework(T.Text.toStdString());
    const QImage Reference = Qt(T.Text);
    EXPECT_GT(Ink(Reference), 20);
    EXPECT_EQ(Mismatch(Ours, Reference), 0);
    EXPECT_GT(Mismatch(Reference, Qt(T.Wrong)), 20);
  }
}

TEST_F(QtTextShapingTest, ARunIsMeasuredAsItIsDrawn) {
  TBitmap B(W, H);
  TCanvas* C = B.Canvas();
  C->Font()->SetName(TestFont().Name);
  C->Font()->SetHeight(TestFont().Height);
  // The ink Qt draws for the string stays within the width measured, and reaches its end
  // but for a glyph's side bearing (the Devanagari comes from a fallback font).
  for (const char* Text : {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                           "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF", "abc \xD7\xA9\xD7\x9C"}) {
    SCOPED_TRACE(Text);
    const QImage Reference = Qt(QString::fromUtf8(Text));
    int Left = W, Right = -1;
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X)
        if (qGray(Reference.pixel(X, Y)) < 200) {
          Left = std::min(Left, X);
          Right = std::max(Right, X);
        }
    const int Width = C->TextWidth(Text);
    EXPECT_GE(Left, X0 - 1);
    EXPECT_LE(Right, X0 + Width);
    EXPECT_GE(Right, X0 + Width - 4);
  }
  // A cluster's width sits on its first code point; the mark it holds adds nothing.
  const std::vector<int> Marks = C->GlyphAdvances("e\xCC\x81");
  ASSERT_EQ(Marks.size(), 2u);
  EXPECT_GT(Marks[0], 0);
  EXPECT_EQ(Marks[1], 0);
}

TEST_F(QtTextShapingTest, ARecordedPageReplaysItsRunsAsDrawn) {
  // What the printer framework does with a page: record against a reference device, replay
  // later on the device that prints.
  const std::string Text = "abc \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  TMetafile Page;
  {
    TMetafileCanvas C(&Page, &QtGraphics().ScreenMetrics());
    C.Font()->SetName(TestFont().Name);
    C.Font()->SetHeight(TestFont().Height);
    C.Font()->SetColor(clBlack);
    C.Brush()->SetStyle(bsClear);
    TRect R{X0, Y0, W, H};
    C.DrawText(Text, R, DT_SINGLELINE | DT_NOPREFIX);
  }
  TBitmap B(W, H);
  B.Canvas()->Draw(0, 0, &Page);
  const QImage Replayed =
      dynamic_cast<TQtBitmapSurface&>(B.Surface()).Image().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(Replayed, Framework(Text));
  EXPECT_EQ(Mismatch(Replayed, Qt(QString::fromStdString(Text))), 0);
}

}  // namespace
}  // namespace kirva
