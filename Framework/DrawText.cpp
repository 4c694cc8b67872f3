// DrawText laid out once, on the canvas's own advances, so that the headless and the Qt
// backends break lines and shorten text identically for the same metrics.
#include <algorithm>

#include "Framework/Graphics.h"

namespace kirva {

namespace {

struct TLine {
  std::u32string Text;
  std::vector<int> Underlined;  // positions in Text drawn with a prefix underline
  long long Width = 0;
};

constexpr char32_t Ellipsis[] = U"...";

struct TLayout {
  const std::vector<int>* Adv = nullptr;  // advances of the display text

  // 64 bits, like every sum of advances and of line heights here: a huge font times a long
  // text must not wrap around into a small or negative size.
  long long Width(std::size_t From, std::size_t To) const {
    long long W = 0;
    for (std::size_t I = From; I < To; ++I) W += (*Adv)[I];
    return W;
  }
};

bool IsBreakSpace(char32_t C) { return C == U' ' || C == U'\t'; }

}  // namespace

void TCanvas::DrawTextLine(const TRect& Bounds, bool Clip, int X, int Y,
                           const std::u32string& Line, const std::vector<int>& Underlined) {
  auto& D = RequireDevice();
  const TDeviceState S = State();
  const std::string Utf8 = EncodeUtf8(Line);
  const TRect DB = ToDevice(Bounds);
  const TPoint P = ToDevice(TPoint{X, Y});
  const TTextMetrics TM = GetTextMetrics();
  const std::vector<int> Adv = GlyphAdvances(Utf8);
  long long W = 0;
  for (int A : Adv) W += A;
  const TRect Cell{P.X, P.Y, SatAdd(P.X, W), SatAdd(P.Y, TM.Height)};
  const bool Opaque = FBrush->Style() != bsClear;
  if (!Line.empty() || Opaque) {
    D.TextOut(P, Utf8, {}, Clip ? &DB : nullptr, Opaque && !Line.empty() ? &Cell : nullptr, S);
  }
  if (Underlined.empty()) return;
  // The prefix underline: one row under the baseline, as wide as the glyph.
  TDeviceState US = S;
  US.Brush.Color = S.Font.Color;
  US.Brush.Style = bsSolid;
  if (Clip) {
    if (US.Clipped) IntersectRect(US.Clip, US.Clip, DB);
    else {
      US.Clipped = true;
      US.Clip = DB;
    }
  }
  for (int Pos : Underlined) {
    if (Pos < 0 || static_cast<std::size_t>(Pos) >= Adv.size()) continue;
    long long X0 = P.X;
    for (int I = 0; I < Pos; ++I) X0 += Adv[I];
    const long long Y0 = static_cast<long long>(P.Y) + TM.Ascent;
    D.FillRect({ClampToInt32(X0), ClampToInt32(Y0), ClampToInt32(X0 + Adv[Pos]), ClampToInt32(Y0 + 1)},
               US);
  }
}

int TCanvas::DrawText(const std::string& Text, TRect& R, unsigned Format,
                      std::string* Modified) {
  const bool Single = (Format & DT_SINGLELINE) != 0;
  const bool WordBreak = !Single && (Format & DT_WORDBREAK) != 0;
  const bool EditControl = (Format & DT_EDITCONTROL) != 0;
  const bool EndEllipsis = (Format & DT_END_ELLIPSIS) != 0;
  const bool CalcRect = (Format & DT_CALCRECT) != 0;
  const bool NoPrefix = (Format & DT_NOPREFIX) != 0;

  // Display text: prefixes taken out, their characters remembered for the underline.
  const std::u32string Source = DecodeUtf8(Text);
  std::u32string Disp;
  std::vector<bool> Under;
  Disp.reserve(Source.size());
  for (std::size_t I = 0; I < Source.size(); ++I) {
    if (!NoPrefix && Source[I] == U'&') {
      if (I + 1 >= Source.size()) break;  // a lone trailing prefix shows nothing
      ++I;
      const bool Escaped = Source[I] == U'&';
      Disp.push_back(Source[I]);
      Under.push_back(!Escaped && (Format & DT_HIDEPREFIX) == 0);
      continue;
    }
    Disp.push_back(Source[I]);
    Under.push_back(false);
  }

  const std::vector<int> Adv = GlyphAdvances(EncodeUtf8(Disp));
  TLayout L;
  L.Adv = &Adv;
  const int LineHeight = GetTextMetrics().Height;
  const int MaxWidth = std::max(R.Width(), 0);

  // Break into lines: [Start, End) ranges of Disp.
  struct TRange {
    std::size_t Start, End;
  };
  std::vector<TRange> Ranges;
  auto AddParagraph = [&](std::size_t Start, std::size_t End) {
    if (!WordBreak) {
      Ranges.push_back({Start, End});
      return;
    }
    std::size_t Pos = Start;
    bool FirstLine = true;
    do {
      // A wrap swallows the spaces at the break.
      if (!FirstLine) {
        while (Pos < End && IsBreakSpace(Disp[Pos])) ++Pos;
        if (Pos >= End) break;
      }
      FirstLine = false;
      std::size_t I = Pos, LineEnd = Pos;
      long long W = 0;
      while (I < End) {
        std::size_t WordEnd = I;
        while (WordEnd < End && IsBreakSpace(Disp[WordEnd])) ++WordEnd;
        while (WordEnd < End && !IsBreakSpace(Disp[WordEnd])) ++WordEnd;
        const long long WW = L.Width(I, WordEnd);
        if (W + WW <= MaxWidth) {
          W += WW;
          LineEnd = I = WordEnd;
          continue;
        }
        if (LineEnd > Pos) break;  // wrap before this word
        // The first word alone is wider than the line.
        if (EditControl) {
          std::size_t K = I;
          long long KW = 0;
          while (K < WordEnd && (K == I || KW + Adv[K] <= MaxWidth)) KW += Adv[K++];
          LineEnd = K;
        } else {
          LineEnd = WordEnd;
        }
        break;
      }
      std::size_t Trim = LineEnd;
      while (Trim > Pos && IsBreakSpace(Disp[Trim - 1])) --Trim;
      Ranges.push_back({Pos, Trim});
      Pos = LineEnd;
    } while (Pos < End);
  };
  if (Single) {
    Ranges.push_back({0, Disp.size()});
  } else {
    std::size_t Start = 0;
    for (std::size_t I = 0; I <= Disp.size(); ++I) {
      if (I == Disp.size()) {
        AddParagraph(Start, I);
        break;
      }
      if (Disp[I] == U'\r' || Disp[I] == U'\n') {
        AddParagraph(Start, I);
        if (Disp[I] == U'\r' && I + 1 < Disp.size() && Disp[I + 1] == U'\n') ++I;
        Start = I + 1;
      }
    }
  }
  if (Ranges.empty()) Ranges.push_back({0, 0});

  const int EllipsisWidth = TextWidth("...");
  std::vector<TLine> Lines;
  for (const auto& Rg : Ranges) {
    TLine Ln;
    Ln.Text = Disp.substr(Rg.Start, Rg.End - Rg.Start);
    for (std::size_t I = Rg.Start; I < Rg.End; ++I)
      if (Under[I]) Ln.Underlined.push_back(static_cast<int>(I - Rg.Start));
    Ln.Width = L.Width(Rg.Start, Rg.End);
    Lines.push_back(std::move(Ln));
  }

  // How many lines show: the edit control shows no partly visible last line (but always
  // the first one); otherwise every line is drawn and the rectangle clips.
  std::size_t Shown = Lines.size();
  if (!Single && !CalcRect && EditControl && LineHeight > 0) {
    const auto Fit = static_cast<std::size_t>(std::max(R.Height() / LineHeight, 1));
    Shown = std::min(Shown, Fit);
  }

  // The end ellipsis goes where the text is cut: on the last line shown when lines are
  // left out, or on the text's last line when it is too wide. Measuring never shortens.
  std::size_t EllipsisLine = Lines.size();
  if (EndEllipsis && !CalcRect) {
    const std::size_t Last = Shown - 1;
    if (Shown < Lines.size() || (Last + 1 == Lines.size() && Lines[Last].Width > MaxWidth))
      EllipsisLine = Last;
  }
  if (EllipsisLine < Lines.size()) {
    TLine& Ln = Lines[EllipsisLine];
    const std::size_t Start = Ranges[EllipsisLine].Start;
    std::size_t K = 0;
    long long W = 0;
    while (K < Ln.Text.size() && W + Adv[Start + K] + EllipsisWidth <= MaxWidth)
      W += Adv[Start + K++];
    Ln.Text = Ln.Text.substr(0, K) + Ellipsis;
    std::erase_if(Ln.Underlined, [K](int P) { return P >= static_cast<int>(K); });
    Ln.Width = W + EllipsisWidth;
  }

  if (Modified) {
    if (EllipsisLine < Lines.size() && (Format & DT_MODIFYSTRING)) {
      std::u32string Out = Disp.substr(0, Ranges[EllipsisLine].Start);
      Out += Lines[EllipsisLine].Text;
      *Modified = EncodeUtf8(Out);
    } else {
      *Modified = Text;
    }
  }

  const int BlockHeight = ClampToInt32(
      static_cast<long long>(CalcRect ? Lines.size() : Shown) * LineHeight);
  if (CalcRect) {
    long long Widest = 0;
    for (const auto& Ln : Lines) Widest = std::max(Widest, Ln.Width);
    R.Right = SatAdd(R.Left, Widest);
    R.Bottom = SatAdd(R.Top, BlockHeight);
    return BlockHeight;
  }

  long long Y = R.Top;
  if (Single && (Format & DT_VCENTER))
    Y = R.Top + (static_cast<long long>(R.Bottom) - R.Top - LineHeight) / 2;
  else if (Single && (Format & DT_BOTTOM)) Y = static_cast<long long>(R.Bottom) - LineHeight;
  const bool Clip = (Format & DT_NOCLIP) == 0;
  RequireDevice();
  for (std::size_t I = 0; I < Shown; ++I) {
    const TLine& Ln = Lines[I];
    long long X = R.Left;
    if (Format & DT_CENTER) X = R.Left + (static_cast<long long>(R.Right) - R.Left - Ln.Width) / 2;
    else if (Format & DT_RIGHT) X = R.Right - Ln.Width;
    DrawTextLine(R, Clip, ClampToInt32(X),
                 ClampToInt32(Y + static_cast<long long>(I) * LineHeight), Ln.Text, Ln.Underlined);
  }
  if (Single && (Format & (DT_VCENTER | DT_BOTTOM))) return ClampToInt32(Y - R.Top + LineHeight);
  return BlockHeight;
}

}  // namespace kirva
