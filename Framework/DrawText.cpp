// DrawText laid out once, on the canvas's own advances, so that every backend breaks and
// shortens text identically for the same metrics. Lines break where the Unicode rules allow
// (TextLayout.h), a long word in edit-control mode between characters; each line's runs go
// to the device in their visual order.
//
// The cost is bounded by what can show: every boundary is looked for once, widths come
// from prefix sums, edit-control layouts stop once their last visible line is known, and
// lines outside the clip are laid out but not drawn.
#include <algorithm>
#include <climits>
#include <memory>

#include "Framework/Graphics.h"
#include "Framework/TextLayout.h"

namespace kirva {

namespace {

constexpr char32_t Ellipsis[] = U"...";

bool IsBreakSpace(char32_t C) { return C == U' ' || C == U'\t'; }

struct TParagraph {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::unique_ptr<TBidiParagraph> Bidi;  // only for text a shaper draws
};

struct TLineRange {
  std::size_t Start = 0;  // [Start, End) of the display text
  std::size_t End = 0;
  std::size_t Para = 0;
};

long long Sum(const std::vector<int>& V) {
  long long W = 0;
  for (int A : V) W += A;
  return W;
}

}  // namespace

std::vector<int> TCanvas::LayoutAdvances(std::u32string_view Text,
                                         const TBidiParagraph* Bidi) const {
  std::vector<int> Adv;
  Adv.reserve(Text.size());
  const TFontData Font = FFont->Data();
  if (!NeedsShaping(Text)) {
    Metrics().GlyphAdvances(Font, EncodeUtf8(Text), Adv);
  } else {
    std::unique_ptr<TBidiParagraph> Own;
    if (!Bidi) {
      Own = std::make_unique<TBidiParagraph>(Text);
      Bidi = Own.get();
    }
    for (const TTextRun& Run : Bidi->LogicalRuns(0, Text.size()))
      Metrics().RunAdvances(Font, EncodeUtf8(Text.substr(Run.Start, Run.End - Run.Start)),
                            Run.RightToLeft, Adv);
  }
  // A device that answers for fewer code points leaves the rest without width.
  Adv.resize(Text.size(), 0);
  return Adv;
}

void TCanvas::DrawRuns(const TPoint& P, std::u32string_view Line, const int* Adv,
                       const std::vector<TTextRun>& Runs, bool Shaped, const TRect* TextClip,
                       const TRect* Opaque, const TDeviceState& S) {
  auto& D = RequireDevice();
  long long X = P.X;
  bool First = true;
  for (const TTextRun& Run : Runs) {
    const std::string Utf8 = EncodeUtf8(Line.substr(Run.Start, Run.End - Run.Start));
    const TRect* Fill = First ? Opaque : nullptr;
    First = false;
    if (!Shaped) {
      // Text no shaper changes goes out as it always did: the device places it.
      D.TextOut({ClampToInt32(X), P.Y}, Utf8, {}, TextClip, Fill, S);
      X += Sum(std::vector<int>(Adv + Run.Start, Adv + Run.End));
      continue;
    }
    const std::vector<int> Dx(Adv + Run.Start, Adv + Run.End);
    D.TextRun({ClampToInt32(X), P.Y}, Utf8, Run.RightToLeft, Dx, TextClip, Fill, S);
    X += Sum(Dx);
  }
  if (First && Opaque) D.TextOut(P, "", {}, TextClip, Opaque, S);
}

void TCanvas::DrawTextLine(const TRect& Bounds, bool Clip, int X, int Y, std::u32string_view Line,
                           const int* Adv, const std::vector<TTextRun>& Runs, bool Shaped,
                           const std::vector<int>& Underlined) {
  const TDeviceState S = State();
  const TRect DB = ToDevice(Bounds);
  const TPoint P = ToDevice(TPoint{X, Y});
  const TTextMetrics TM = GetTextMetrics();
  long long W = 0;
  for (std::size_t I = 0; I < Line.size(); ++I) W += Adv[I];
  const TRect Cell{P.X, P.Y, SatAdd(P.X, W), SatAdd(P.Y, TM.Height)};
  const bool Opaque = FBrush->Style() != bsClear;
  if (!Line.empty() || Opaque)
    DrawRuns(P, Line, Adv, Runs, Shaped, Clip ? &DB : nullptr,
             Opaque && !Line.empty() ? &Cell : nullptr, S);
  if (Underlined.empty()) return;
  // The prefix underline: one row under the baseline, as wide as the glyph, where the
  // glyph's run put it.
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
    if (Pos < 0 || static_cast<std::size_t>(Pos) >= Line.size()) continue;
    const auto Idx = static_cast<std::size_t>(Pos);
    long long RunX = P.X, X0 = P.X;
    for (const TTextRun& Run : Runs) {
      long long RunW = 0;
      for (std::size_t I = Run.Start; I < Run.End; ++I) RunW += Adv[I];
      if (Idx >= Run.Start && Idx < Run.End) {
        long long Before = 0;
        for (std::size_t I = Run.Start; I < Idx; ++I) Before += Adv[I];
        X0 = Run.RightToLeft ? RunX + RunW - Before - Adv[Idx] : RunX + Before;
        break;
      }
      RunX += RunW;
    }
    const long long Y0 = static_cast<long long>(P.Y) + TM.Ascent;
    RequireDevice().FillRect({ClampToInt32(X0), ClampToInt32(Y0), ClampToInt32(X0 + Adv[Idx]),
                              ClampToInt32(Y0 + 1)},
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
  TTextLayoutCounters& Work = TextLayoutCounters();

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

  // Paragraphs: the text between line breaks (all of it on a single line).
  std::vector<TParagraph> Paras;
  if (Single) {
    Paras.push_back({0, Disp.size(), nullptr});
  } else {
    std::size_t Start = 0;
    for (std::size_t I = 0; I <= Disp.size(); ++I) {
      if (I == Disp.size()) {
        Paras.push_back({Start, I, nullptr});
        break;
      }
      if (Disp[I] == U'\r' || Disp[I] == U'\n') {
        Paras.push_back({Start, I, nullptr});
        if (Disp[I] == U'\r' && I + 1 < Disp.size() && Disp[I + 1] == U'\n') ++I;
        Start = I + 1;
      }
    }
  }

  // Advances as drawn; a shaper measures each paragraph run by run.
  const bool Shaped = NeedsShaping(Disp);
  std::vector<int> Adv;
  if (!Shaped) {
    Adv = LayoutAdvances(Disp, nullptr);
  } else {
    Adv.assign(Disp.size(), 0);
    for (TParagraph& P : Paras) {
      const std::u32string_view PT = std::u32string_view(Disp).substr(P.Start, P.End - P.Start);
      P.Bidi = std::make_unique<TBidiParagraph>(PT);
      const std::vector<int> PA = LayoutAdvances(PT, P.Bidi.get());
      std::copy(PA.begin(), PA.end(), Adv.begin() + static_cast<std::ptrdiff_t>(P.Start));
    }
  }
  // Widths of any range from prefix sums, in 64 bits like every sum of advances and of line
  // heights here: a huge font times a long text must not wrap into a small or negative size.
  std::vector<long long> Prefix(Disp.size() + 1, 0);
  for (std::size_t I = 0; I < Disp.size(); ++I) Prefix[I + 1] = Prefix[I] + Adv[I];
  auto Width = [&Prefix](std::size_t From, std::size_t To) { return Prefix[To] - Prefix[From]; };
  const int LineHeight = GetTextMetrics().Height;
  const int MaxWidth = std::max(R.Width(), 0);

  // The edit control shows no partly visible last line (but always the first one);
  // otherwise every line is drawn and the rectangle clips. Knowing whether a line follows
  // the last one shown is all the layout needs beyond it.
  std::size_t Fit = SIZE_MAX;
  if (!Single && !CalcRect && EditControl && LineHeight > 0)
    Fit = static_cast<std::size_t>(std::max(R.Height() / LineHeight, 1));
  const std::size_t LineLimit = Fit == SIZE_MAX ? SIZE_MAX : Fit + 1;

  TTextBoundaries Bounds(Disp);
  std::vector<TLineRange> Lines;
  auto TrimEnd = [&Disp](std::size_t From, std::size_t To) {
    while (To > From && IsBreakSpace(Disp[To - 1])) --To;
    return To;
  };
  auto AddParagraph = [&](std::size_t ParaIndex) {
    const std::size_t Start = Paras[ParaIndex].Start, End = Paras[ParaIndex].End;
    if (!WordBreak) {
      Lines.push_back({Start, End, ParaIndex});
      return;
    }
    std::size_t Pos = Start;
    bool FirstLine = true;
    // The first break after any position before KnownBreak is KnownBreak: a long word is
    // searched through once, not once per line it fills.
    std::size_t KnownFrom = SIZE_MAX, KnownBreak = 0;
    bool KnownHard = false;
    auto NextBreak = [&](std::size_t From, bool& Hard) {
      if (From < KnownFrom || From >= KnownBreak) {
        KnownFrom = From;
        KnownBreak = Bounds.NextLineBreak(From, &KnownHard);
      }
      Hard = KnownHard;
      return KnownBreak;
    };
    do {
      // A wrap swallows the spaces at the break.
      if (!FirstLine) {
        while (Pos < End && IsBreakSpace(Disp[Pos])) ++Pos;
        if (Pos >= End) break;
      }
      FirstLine = false;
      std::size_t LineEnd = Pos, I = Pos;
      while (I < End) {
        bool Hard = false;
        const std::size_t Next = std::min(NextBreak(I, Hard), End);
        // A line's trailing spaces take no room.
        if (Width(Pos, TrimEnd(I, Next)) <= MaxWidth) {
          LineEnd = I = Next;
          if (Hard) break;
          continue;
        }
        if (TrimEnd(Pos, LineEnd) > Pos) break;  // wrap before this piece
        // The line's first word (with any spaces before it) is wider than the line.
        if (EditControl) {
          std::size_t K = Pos;
          for (;;) {
            const std::size_t G = std::min(Bounds.NextGrapheme(K), Next);
            if (K > Pos && Width(Pos, G) > MaxWidth) break;
            K = G;
            if (K >= Next) break;
          }
          LineEnd = K;
        } else {
          LineEnd = Next;
        }
        break;
      }
      if (LineEnd == Pos) LineEnd = End;  // nothing fits and nothing breaks: take the rest
      Lines.push_back({Pos, TrimEnd(Pos, LineEnd), ParaIndex});
      ++Work.LinesBroken;
      Pos = LineEnd;
    } while (Pos < End && Lines.size() < LineLimit);
  };
  for (std::size_t P = 0; P < Paras.size() && Lines.size() < LineLimit; ++P) AddParagraph(P);
  if (Lines.empty()) Lines.push_back({0, 0, 0});

  const std::size_t Shown = std::min(Lines.size(), Fit);

  // The end ellipsis goes where the text is cut: on the last line shown when lines are
  // left out, or on the text's last line when it is too wide. Measuring never shortens.
  std::size_t EllipsisLine = Lines.size();
  if (EndEllipsis && !CalcRect) {
    const std::size_t Last = Shown - 1;
    const TLineRange& L = Lines[Last];
    if (Shown < Lines.size() || (Last + 1 == Lines.size() && Width(L.Start, L.End) > MaxWidth))
      EllipsisLine = Last;
  }
  std::u32string EllipsisText;  // the shortened line: its kept characters and the dots
  std::size_t EllipsisKept = 0;
  if (EllipsisLine < Lines.size()) {
    const TLineRange& L = Lines[EllipsisLine];
    const long long EllipsisWidth = TextWidth("...");
    std::size_t K = L.Start;
    while (K < L.End) {
      const std::size_t G = std::min(Bounds.NextGrapheme(K), L.End);
      if (Width(L.Start, G) + EllipsisWidth > MaxWidth) break;
      K = G;
    }
    EllipsisKept = K - L.Start;
    EllipsisText = Disp.substr(L.Start, EllipsisKept) + Ellipsis;
  }

  if (Modified) {
    if (EllipsisLine < Lines.size() && (Format & DT_MODIFYSTRING))
      *Modified = EncodeUtf8(Disp.substr(0, Lines[EllipsisLine].Start) + EllipsisText);
    else
      *Modified = Text;
  }

  const int BlockHeight = ClampToInt32(
      static_cast<long long>(CalcRect ? Lines.size() : Shown) * LineHeight);
  if (CalcRect) {
    long long Widest = 0;
    for (const auto& L : Lines) Widest = std::max(Widest, Width(L.Start, L.End));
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
  // Only the lines that reach into the clip (the rectangle, unless DT_NOCLIP, and the
  // canvas's clip) are drawn.
  long long VisTop = LLONG_MIN, VisBottom = LLONG_MAX;
  if (Clip) {
    VisTop = R.Top;
    VisBottom = R.Bottom;
  }
  if (HasClip()) {
    const TRect C = ClipRect();
    VisTop = std::max<long long>(VisTop, C.Top);
    VisBottom = std::min<long long>(VisBottom, C.Bottom);
  }
  const long long Step = std::max(LineHeight, 0);
  std::size_t FirstShown = 0;
  if (Step > 0 && VisTop > Y) FirstShown = static_cast<std::size_t>(std::min<long long>(
                                  (VisTop - Y) / Step, static_cast<long long>(Shown)));
  for (std::size_t I = FirstShown; I < Shown; ++I) {
    const long long LineY = Y + static_cast<long long>(I) * Step;
    if (LineY >= VisBottom) break;
    if (LineY + std::max(Step, 1LL) <= VisTop) continue;
    const TLineRange& L = Lines[I];
    std::u32string_view LineText = std::u32string_view(Disp).substr(L.Start, L.End - L.Start);
    const int* LineAdv = Adv.data() + L.Start;
    std::vector<int> OwnAdv;
    std::vector<TTextRun> Runs;
    std::vector<int> Underlined;
    if (I == EllipsisLine) {
      // The shortened line is laid out afresh: the dots join whatever run ends it.
      LineText = EllipsisText;
      OwnAdv = LayoutAdvances(EllipsisText, nullptr);
      LineAdv = OwnAdv.data();
      if (Shaped) Runs = TBidiParagraph(EllipsisText).VisualRuns(0, EllipsisText.size());
      else Runs.push_back({0, EllipsisText.size(), false});
      for (std::size_t K = 0; K < EllipsisKept; ++K)
        if (Under[L.Start + K]) Underlined.push_back(static_cast<int>(K));
    } else {
      if (Shaped) {
        const TParagraph& P = Paras[L.Para];
        for (TTextRun Run : P.Bidi->VisualRuns(L.Start - P.Start, L.End - P.Start)) {
          Run.Start -= L.Start - P.Start;
          Run.End -= L.Start - P.Start;
          Runs.push_back(Run);
        }
      } else {
        Runs.push_back({0, LineText.size(), false});
      }
      for (std::size_t K = L.Start; K < L.End; ++K)
        if (Under[K]) Underlined.push_back(static_cast<int>(K - L.Start));
    }
    long long W = 0;
    for (std::size_t K = 0; K < LineText.size(); ++K) W += LineAdv[K];
    long long X = R.Left;
    if (Format & DT_CENTER) X = R.Left + (static_cast<long long>(R.Right) - R.Left - W) / 2;
    else if (Format & DT_RIGHT) X = R.Right - W;
    DrawTextLine(R, Clip, ClampToInt32(X), ClampToInt32(LineY), LineText, LineAdv, Runs, Shaped,
                 Underlined);
    ++Work.LinesDrawn;
  }
  if (Single && (Format & (DT_VCENTER | DT_BOTTOM))) return ClampToInt32(Y - R.Top + LineHeight);
  return BlockHeight;
}

}  // namespace kirva
