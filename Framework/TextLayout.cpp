/*
 * Finds where a line may break, where text may be cut and in which order a line's runs show, all
 * in code point positions. With KIRVA_UNICODE_LAYOUT defined, TTextBoundaries converts the text to
 * UTF-16 for ICU and maps positions both ways, opening its iterators on the first query that needs
 * them; otherwise plain space and code point rules take over. TBidiParagraph analyses the whole
 * paragraph once in its constructor, and its run methods then slice that result, with empty levels
 * standing for one left-to-right run. Boundary queries also step a shared counter.
 */
#include "Framework/TextLayout.h"

#include <algorithm>
#include <string>

#ifdef KIRVA_UNICODE_LAYOUT
#include <fribidi.h>
#include <unicode/ubrk.h>
#endif

namespace kirva {

TTextLayoutCounters& TextLayoutCounters() {
  static TTextLayoutCounters Counters;
  return Counters;
}

bool UnicodeLayoutAvailable() {
#ifdef KIRVA_UNICODE_LAYOUT
  return true;
#else
  return false;
#endif
}

// Stops at the first hit. The ranges take whole blocks, so a digit or mark inside them counts too;
// for TBidiParagraph that costs at most an analysis that finds nothing to reorder.
bool HasRightToLeft(std::u32string_view Text) {
  for (char32_t C : Text) {
    if (C < 0x0590) continue;
    // Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic and their extensions; the
    // presentation forms; the historic right-to-left blocks of the supplementary planes.
    if ((C <= 0x08FF) || (C >= 0xFB1D && C <= 0xFDFF) || (C >= 0xFE70 && C <= 0xFEFF) ||
        (C >= 0x10800 && C <= 0x10FFF) || (C >= 0x1E800 && C <= 0x1EFFF))
      return true;
    // RLM, RLE, RLO, RLI.
    if (C == 0x200F || C == 0x202B || C == 0x202E || C == 0x2067) return true;
  }
  return false;
}

// The test is a plain threshold: "e" followed by U+0301 gives true, the single code point U+00E9
// gives false, and so does empty text.
bool NeedsShaping(std::u32string_view Text) {
  return std::any_of(Text.begin(), Text.end(), [](char32_t C) { return C >= 0x0300; });
}

// ---- boundaries --------------------------------------------------------------------------
#ifdef KIRVA_UNICODE_LAYOUT
namespace {

struct TBreakIteratorDeleter {
  void operator()(UBreakIterator* It) const { ubrk_close(It); }
};
using TBreakIterator = std::unique_ptr<UBreakIterator, TBreakIteratorDeleter>;

// Opening an iterator loads and compiles its rules; a clone of one opened once costs little.
UBreakIterator* Prototype(UBreakIteratorType Type) {
  // One prototype of each kind per thread, so threads never share an iterator. The thread keeps
  // ownership: callers clone the result and must not close it. After a failed open the slot stays
  // empty and the next call tries again.
  thread_local TBreakIterator Line, Character;
  TBreakIterator& P = Type == UBRK_LINE ? Line : Character;
  if (!P) {
    UErrorCode Status = U_ZERO_ERROR;
    P.reset(ubrk_open(Type, "", nullptr, 0, &Status));
    if (U_FAILURE(Status)) P.reset();
  }
  return P.get();
}

}  // namespace

struct TTextBoundaries::TImpl {
  // The iterators read this buffer in place, so it must not change once one is open. Declared
  // before them, it is also destroyed after them.
  std::u16string Units;
  // The UTF-16 offset of every code point (and of the end), when the text leaves the basic
  // plane; empty when offsets are code point positions.
  std::vector<std::uint32_t> Offsets;
  TBreakIterator Line, Character;
  // Shared by both kinds of iterator: after one failure no further one is opened, though one
  // already open stays in use.
  bool Failed = false;

  std::size_t ToUnits(std::size_t Pos) const { return Offsets.empty() ? Pos : Offsets[Pos]; }
  // Inverse of ToUnits. For "a", U+1F600, "b" the offsets are 0, 1, 3, 4, so unit 3 maps back to
  // code point 2. A unit inside a surrogate pair, such as 2, rounds up to the next code point.
  std::size_t FromUnits(std::size_t Unit) const {
    if (Offsets.empty()) return Unit;
    return static_cast<std::size_t>(std::lower_bound(Offsets.begin(), Offsets.end(), Unit) -
                                    Offsets.begin());
  }
  // Clones the prototype on first use and points the clone at Units. Null means failure, and each
  // caller then applies its own fallback.
  UBreakIterator* Iterator(UBreakIteratorType Type) {
    TBreakIterator& It = Type == UBRK_LINE ? Line : Character;
    if (!It && !Failed) {
      UErrorCode Status = U_ZERO_ERROR;
      UBreakIterator* P = Prototype(Type);
      if (P) It.reset(ubrk_clone(P, &Status));
      if (It && U_SUCCESS(Status))
        ubrk_setText(It.get(), reinterpret_cast<const UChar*>(Units.data()),
                     static_cast<std::int32_t>(Units.size()), &Status);
      if (!It || U_FAILURE(Status)) {
        It.reset();
        Failed = true;
      }
    }
    return It.get();
  }
};

TTextBoundaries::TTextBoundaries(std::u32string_view Text)
    : FImpl(std::make_unique<TImpl>()), FSize(Text.size()) {
  const bool Supplementary =
      std::any_of(Text.begin(), Text.end(), [](char32_t C) { return C > 0xFFFF; });
  FImpl->Units.reserve(Text.size());
  if (Supplementary) FImpl->Offsets.reserve(Text.size() + 1);
  for (char32_t C : Text) {
    if (Supplementary) FImpl->Offsets.push_back(static_cast<std::uint32_t>(FImpl->Units.size()));
    if (C > 0xFFFF) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose high bits give 0xD83D and low
      // ten bits 0xDE00.
      C -= 0x10000;
      FImpl->Units.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
      FImpl->Units.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
    } else {
      FImpl->Units.push_back(static_cast<char16_t>(C));
    }
  }
  if (Supplementary) FImpl->Offsets.push_back(static_cast<std::uint32_t>(FImpl->Units.size()));
  // ICU indexes with 32-bit offsets.
  if (FImpl->Units.size() > 0x7FFFFFFF) FImpl->Failed = true;
}

// Defined here because destroying FImpl needs the complete TImpl, which the header only declares.
TTextBoundaries::~TTextBoundaries() = default;

std::size_t TTextBoundaries::NextLineBreak(std::size_t Pos, bool* Hard) {
  ++TextLayoutCounters().BreakSteps;
  if (Hard) *Hard = false;
  if (Pos >= FSize) return FSize;
  UBreakIterator* It = FImpl->Iterator(UBRK_LINE);
  // Without an iterator the rest of the text counts as one unbreakable piece.
  if (!It) return FSize;
  const std::int32_t Next = ubrk_following(It, static_cast<std::int32_t>(FImpl->ToUnits(Pos)));
  if (Next == UBRK_DONE) return FSize;
  if (Hard) {
    // The status belongs to the boundary just found, so it must be read before the iterator moves
    // again.
    const std::int32_t Status = ubrk_getRuleStatus(It);
    *Hard = Status >= UBRK_LINE_HARD && Status < UBRK_LINE_HARD_LIMIT;
  }
  return std::min(FImpl->FromUnits(static_cast<std::size_t>(Next)), FSize);
}

std::size_t TTextBoundaries::NextGrapheme(std::size_t Pos) {
  ++TextLayoutCounters().BreakSteps;
  if (Pos >= FSize) return FSize;
  UBreakIterator* It = FImpl->Iterator(UBRK_CHARACTER);
  if (!It) return Pos + 1;
  const std::int32_t Next = ubrk_following(It, static_cast<std::int32_t>(FImpl->ToUnits(Pos)));
  if (Next == UBRK_DONE) return FSize;
  // The lower bound makes a caller's loop advance on every call; Pos < FSize here, so the bounds
  // cannot cross.
  return std::clamp(FImpl->FromUnits(static_cast<std::size_t>(Next)), Pos + 1, FSize);
}

#else  // no ICU: after runs of spaces, between code points

namespace {
bool IsBreakSpace(char32_t C) { return C == U' ' || C == U'\t'; }
}  // namespace

struct TTextBoundaries::TImpl {
  std::u32string Text;
};

TTextBoundaries::TTextBoundaries(std::u32string_view Text)
    : FImpl(std::make_unique<TImpl>()), FSize(Text.size()) {
  FImpl->Text.assign(Text);
}

TTextBoundaries::~TTextBoundaries() = default;

// Skips a word, then the spaces after it, so the spaces stay with the line they end: "ab  cd"
// breaks at 4, then at 6. Hard is never set to true, since line separators get no special
// treatment here.
std::size_t TTextBoundaries::NextLineBreak(std::size_t Pos, bool* Hard) {
  ++TextLayoutCounters().BreakSteps;
  if (Hard) *Hard = false;
  const std::u32string& T = FImpl->Text;
  while (Pos < T.size() && !IsBreakSpace(T[Pos])) ++Pos;
  while (Pos < T.size() && IsBreakSpace(T[Pos])) ++Pos;
  return Pos;
}

std::size_t TTextBoundaries::NextGrapheme(std::size_t Pos) {
  ++TextLayoutCounters().BreakSteps;
  return std::min(Pos + 1, FSize);
}

#endif

// ---- bidirectional order -----------------------------------------------------------------
TBidiParagraph::TBidiParagraph(std::u32string_view Text) : FText(Text) {
#ifdef KIRVA_UNICODE_LAYOUT
  // FriBidi indexes with an int.
  if (!HasRightToLeft(Text) || Text.size() > 0x7FFFFFFF) return;
  const auto Len = static_cast<FriBidiStrIndex>(Text.size());
  const auto* Chars = reinterpret_cast<const FriBidiChar*>(Text.data());
  std::vector<FriBidiCharType> Types(Text.size());
  std::vector<FriBidiBracketType> Brackets(Text.size());
  fribidi_get_bidi_types(Chars, Len, Types.data());
  fribidi_get_bracket_types(Chars, Len, Types.data(), Brackets.data());
  // Neutral on input, so FriBidi picks the direction from the text and writes it back into Base.
  FriBidiParType Base = FRIBIDI_PAR_ON;
  std::vector<FriBidiLevel> Levels(Text.size());
  if (fribidi_get_par_embedding_levels_ex(Types.data(), Brackets.data(), Len, &Base,
                                          Levels.data()) == 0)
    return;
  // Reached only on success; after a failure FLevels stays empty and the paragraph is treated as
  // left to right.
  FRightToLeft = FRIBIDI_IS_RTL(Base);
  FLevels.assign(Levels.begin(), Levels.end());
  FTypes.assign(Types.begin(), Types.end());
#endif
}

TBidiParagraph::~TBidiParagraph() = default;

std::vector<TTextRun> TBidiParagraph::LogicalRuns(std::size_t Start, std::size_t End) const {
  std::vector<TTextRun> Runs;
  End = std::min(End, FText.size());
  if (Start >= End) return Runs;
  if (FLevels.empty()) {
    Runs.push_back({Start, End, false});
    return Runs;
  }
  std::size_t From = Start;
  for (std::size_t I = Start + 1; I <= End; ++I) {
    // Testing I == End first avoids reading a level past the paragraph's end. A run ends at every
    // change of level, even between two levels of the same direction.
    if (I == End || FLevels[I] != FLevels[From]) {
      Runs.push_back({From, I, (FLevels[From] & 1) != 0});
      From = I;
    }
  }
  return Runs;
}

std::vector<TTextRun> TBidiParagraph::VisualRuns(std::size_t Start, std::size_t End) const {
  std::vector<TTextRun> Runs;
  End = std::min(End, FText.size());
  if (Start >= End) return Runs;
  if (FLevels.empty()) {
    Runs.push_back({Start, End, false});
    return Runs;
  }
#ifdef KIRVA_UNICODE_LAYOUT
  const std::size_t N = End - Start;
  // The line's own copy: the line rules reset its trailing spaces to the paragraph's level.
  std::vector<FriBidiCharType> Types(FTypes.begin() + static_cast<std::ptrdiff_t>(Start),
                                     FTypes.begin() + static_cast<std::ptrdiff_t>(End));
  std::vector<FriBidiLevel> Levels(FLevels.begin() + static_cast<std::ptrdiff_t>(Start),
                                   FLevels.begin() + static_cast<std::ptrdiff_t>(End));
  std::vector<FriBidiStrIndex> Map(N);
  // Starts as the identity; FriBidi permutes it so that Map[visual position] is the logical
  // position within the line.
  for (std::size_t I = 0; I < N; ++I) Map[I] = static_cast<FriBidiStrIndex>(I);
  // No flags: marks stay after their bases in logical order, each run is handed to the
  // shaper as it stands, and the shaper mirrors.
  if (fribidi_reorder_line(0, Types.data(), static_cast<FriBidiStrIndex>(N), 0,
                           FRightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR, Levels.data(),
                           nullptr, Map.data()) == 0) {
    // If reordering fails, the line still shows, as one run in the paragraph's direction.
    Runs.push_back({Start, End, FRightToLeft});
    return Runs;
  }
  std::size_t I = 0;
  // Joins neighbours on screen that are also neighbours in the text, rising for left to right and
  // falling for right to left. Levels 0 0 1 1 1 give the map 0 1 4 3 2, hence runs [0, 2) and [2,
  // 5), the second right to left. When Last is 0, Last - 1 wraps to a value no position equals,
  // which ends the run.
  while (I < N) {
    const auto First = static_cast<std::size_t>(Map[I]);
    const bool Rtl = (Levels[First] & 1) != 0;
    std::size_t Last = First;
    std::size_t J = I + 1;
    while (J < N) {
      const auto L = static_cast<std::size_t>(Map[J]);
      if (((Levels[L] & 1) != 0) != Rtl || L != (Rtl ? Last - 1 : Last + 1)) break;
      Last = L;
      ++J;
    }
    const std::size_t Lo = std::min(First, Last), Hi = std::max(First, Last);
    Runs.push_back({Start + Lo, Start + Hi + 1, Rtl});
    I = J;
  }
#endif
  return Runs;
}

}  // namespace kirva
