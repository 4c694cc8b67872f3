// The rules of the framework's text layout for every script: where a line may break (the
// Unicode line breaking algorithm, by ICU), where text may be cut without splitting a
// character from its marks (grapheme clusters, by ICU), and in which order the runs of a line
// show (the Unicode bidirectional algorithm, by FriBidi). DrawText and the canvas's text
// calls apply them alike on every backend; each run then goes to the device whole, in
// logical order with its direction, and the device shapes it (TCanvasDevice::TextRun).
//
// Where the build has neither library (the mingw-w64 cross-builds: Debian packages neither
// for Windows), lines break after spaces and tabs only, cuts fall between code points and a
// line is one left-to-right run, which the Win32 backend's ExtTextOutW orders and shapes
// itself. UnicodeLayoutAvailable() tells which rules are in force.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Framework/KIRVAExport.h"

namespace kirva {

/// Code points [Start, End) of a paragraph, in logical order, of one direction.
struct KIRVA_FRAMEWORK_API TTextRun {
  /// The run's first code point.
  std::size_t Start = 0;
  /// One past its last.
  std::size_t End = 0;
  /// Read from the right.
  bool RightToLeft = false;
  /// The same code points in the same direction.
  bool operator==(const TTextRun&) const = default;
};

/// Whether the Unicode rules (ICU and FriBidi) are in force, or the fallback of a build
/// without them.
KIRVA_FRAMEWORK_API bool UnicodeLayoutAvailable();

/// Whether Text holds anything that orders right to left: letters of the right-to-left
/// scripts, or a right-to-left mark, embedding, override or isolate. Without it every line
/// is one left-to-right run and no bidirectional analysis is needed.
KIRVA_FRAMEWORK_API bool HasRightToLeft(std::u32string_view Text);
/// Whether a shaper may draw Text otherwise than glyph by glyph: anything from U+0300 on
/// (combining marks, the joining and the Indic scripts, …). Text before that is drawn and
/// measured one code point at a time, as it always was.
KIRVA_FRAMEWORK_API bool NeedsShaping(std::u32string_view Text);

/// The boundaries of one text, found on demand from a position onwards, so that a layout
/// that stops early pays only for what it looked at.
class KIRVA_FRAMEWORK_API TTextBoundaries {
public:
  /// Over Text, which must outlive the object only for this call (it is copied as needed).
  explicit TTextBoundaries(std::u32string_view Text);
  ~TTextBoundaries();
  TTextBoundaries(const TTextBoundaries&) = delete;
  TTextBoundaries& operator=(const TTextBoundaries&) = delete;

  /// The first line-break opportunity after Pos (at most the text's size); Hard tells
  /// whether the line must end there (after a line or paragraph separator).
  std::size_t NextLineBreak(std::size_t Pos, bool* Hard = nullptr);
  /// The end of the grapheme cluster (a character with its marks) that starts at Pos.
  std::size_t NextGrapheme(std::size_t Pos);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::size_t FSize;
};

/// One paragraph's embedding levels, by the bidirectional algorithm with the direction of its
/// first strong character (left to right when it has none). Text must outlive the object.
class KIRVA_FRAMEWORK_API TBidiParagraph {
public:
  /// Analyses Text (nothing to do when it has nothing right to left).
  explicit TBidiParagraph(std::u32string_view Text);
  ~TBidiParagraph();
  TBidiParagraph(const TBidiParagraph&) = delete;
  TBidiParagraph& operator=(const TBidiParagraph&) = delete;

  /// The paragraph's own direction.
  bool RightToLeft() const { return FRightToLeft; }
  /// The runs of code points [Start, End) in logical order, each of one direction: what a
  /// shaper measures.
  std::vector<TTextRun> LogicalRuns(std::size_t Start, std::size_t End) const;
  /// The runs of the line [Start, End) in visual order, left to right (positions are the
  /// paragraph's).
  std::vector<TTextRun> VisualRuns(std::size_t Start, std::size_t End) const;

private:
  std::u32string_view FText;
  std::vector<std::int8_t> FLevels;   // one per code point; empty: all left to right
  std::vector<std::uint32_t> FTypes;  // the characters' bidi types, for the line rules
  bool FRightToLeft = false;
};

/// What the text layout did since the counters were last reset: how much it looked at, for
/// tests and benchmarks that check the layout's cost by its work rather than its time.
struct KIRVA_FRAMEWORK_API TTextLayoutCounters {
  long long LinesBroken = 0;   ///< lines the word break made (drawn or not)
  long long BreakSteps = 0;    ///< boundaries the line breaking stepped over
  long long LinesDrawn = 0;    ///< lines handed to the device
  /// Back to zero.
  void Reset() { *this = TTextLayoutCounters{}; }
};
/// The process's counters (the user-interface thread's layouts).
KIRVA_FRAMEWORK_API TTextLayoutCounters& TextLayoutCounters();

}  // namespace kirva
