// Plain value types every layer shares: points, rectangles, sizes, small enum sets, colours
// as raw 32-bit values and the shift state of input events. Nothing here allocates or
// depends on a backend.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "Framework/KIRVAExport.h"

namespace kirva {

/// Coordinates are 32-bit, but sums and differences of two of them need 33 bits: such
/// arithmetic is done in 64 bits and brought back saturated, so that any coordinate a caller
/// passes gives a defined (if clamped) result instead of a wrapped one.
constexpr std::int32_t ClampToInt32(std::int64_t V) {
  return V < std::numeric_limits<std::int32_t>::min()   ? std::numeric_limits<std::int32_t>::min()
         : V > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : static_cast<std::int32_t>(V);
}
/// A + B, saturated to the int32 range.
constexpr std::int32_t SatAdd(std::int32_t A, std::int64_t B) { return ClampToInt32(A + B); }

/// floor((A * B + C) / D) for non-negative A, B, C and a positive D, with the product kept
/// in two 64-bit halves: what WideMulDiv does where the compiler has no 128-bit integers
/// (32-bit targets). The quotient must fit in 63 bits.
constexpr std::int64_t WideMulDivHalves(std::int64_t A, std::int64_t B, std::int64_t C,
                                        std::int64_t D) {
  const std::uint64_t UA = static_cast<std::uint64_t>(A), UB = static_cast<std::uint64_t>(B);
  const std::uint64_t AL = UA & 0xFFFFFFFFu, AH = UA >> 32, BL = UB & 0xFFFFFFFFu, BH = UB >> 32;
  const std::uint64_t LL = AL * BL, LH = AL * BH, HL = AH * BL, HH = AH * BH;
  const std::uint64_t Mid = (LL >> 32) + (LH & 0xFFFFFFFFu) + (HL & 0xFFFFFFFFu);
  std::uint64_t Lo = (LL & 0xFFFFFFFFu) | (Mid << 32);
  std::uint64_t Hi = HH + (LH >> 32) + (HL >> 32) + (Mid >> 32);
  const std::uint64_t Sum = Lo + static_cast<std::uint64_t>(C);
  if (Sum < Lo) ++Hi;
  Lo = Sum;
  const std::uint64_t UD = static_cast<std::uint64_t>(D);
  std::uint64_t Q = 0, R = 0;
  for (int Bit = 127; Bit >= 0; --Bit) {
    R = (R << 1) | ((Bit >= 64 ? Hi >> (Bit - 64) : Lo >> Bit) & 1u);
    if (R >= UD) {
      R -= UD;
      if (Bit < 64) Q |= std::uint64_t{1} << Bit;
    }
  }
  return static_cast<std::int64_t>(Q);
}

/// floor((A * B + C) / D) for non-negative A, B, C and a positive D, exact where the product
/// passes 64 bits (a span of 2^32 pixels times 2^33); the quotient must fit in 63 bits.
constexpr std::int64_t WideMulDiv(std::int64_t A, std::int64_t B, std::int64_t C,
                                  std::int64_t D) {
#ifdef __SIZEOF_INT128__
  return static_cast<std::int64_t>((static_cast<__int128>(A) * B + C) / D);
#else
  return WideMulDivHalves(A, B, C, D);
#endif
}

/// A set of enumeration members, as the component model's property sets are
/// (`csLoading in ComponentState`). Members must be small non-negative values.
template <typename E>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds enumeration members");

public:
  /// The empty set.
  constexpr TSet() = default;
  /// The set of Items.
  constexpr TSet(std::initializer_list<E> Items) {
    for (E Item : Items) Include(Item);
  }
  /// The set whose member N is in it when bit N of Bits is set.
  static constexpr TSet FromBits(std::uint64_t Bits) {
    TSet S;
    S.FBits = Bits;
    return S;
  }

  /// Whether Item is in the set.
  constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
  /// Adds Item; returns the set.
  constexpr TSet& Include(E Item) {
    FBits |= Bit(Item);
    return *this;
  }
  /// Removes Item; returns the set.
  constexpr TSet& Exclude(E Item) {
    FBits &= ~Bit(Item);
    return *this;
  }
  /// Whether the set has no member.
  constexpr bool Empty() const { return FBits == 0; }
  /// Bit N set for member N.
  constexpr std::uint64_t Bits() const { return FBits; }

  /// Union.
  constexpr TSet operator+(TSet Other) const { return FromBits(FBits | Other.FBits); }
  /// Difference: this set's members that Other lacks.
  constexpr TSet operator-(TSet Other) const { return FromBits(FBits & ~Other.FBits); }
  /// Intersection.
  constexpr TSet operator*(TSet Other) const { return FromBits(FBits & Other.FBits); }
  /// The same members.
  constexpr bool operator==(const TSet& Other) const = default;

private:
  /// Members past 63 have no bit (a shift that far would be undefined); they are never
  /// contained.
  static constexpr std::uint64_t Bit(E Item) {
    const auto N = static_cast<unsigned>(Item);
    return N < 64 ? std::uint64_t{1} << N : 0;
  }
  std::uint64_t FBits = 0;
};

/// A point in pixels; Y grows downwards.
struct KIRVA_FRAMEWORK_API TPoint {
  std::int32_t X = 0;  ///< across
  std::int32_t Y = 0;  ///< down
  /// Both coordinates equal.
  constexpr bool operator==(const TPoint&) const = default;
};

///@{
/// A point moved by an origin and back, saturated: client and screen coordinates of points
/// near the ends of the range.
constexpr TPoint SatAddPoint(const TPoint& P, const TPoint& O) {
  return {SatAdd(P.X, O.X), SatAdd(P.Y, O.Y)};
}
constexpr TPoint SatSubPoint(const TPoint& P, const TPoint& O) {
  return {SatAdd(P.X, -static_cast<std::int64_t>(O.X)),
          SatAdd(P.Y, -static_cast<std::int64_t>(O.Y))};
}
///@}

/// A size in pixels.
struct KIRVA_FRAMEWORK_API TSize {
  std::int32_t cx = 0;  ///< width
  std::int32_t cy = 0;  ///< height
  /// Both equal.
  constexpr bool operator==(const TSize&) const = default;
};

/// Right and Bottom lie just outside the rectangle.
struct KIRVA_FRAMEWORK_API TRect {
  std::int32_t Left = 0;    ///< the first column inside
  std::int32_t Top = 0;     ///< the first row inside
  std::int32_t Right = 0;   ///< the first column past the right edge
  std::int32_t Bottom = 0;  ///< the first row past the bottom edge

  ///@{
  /// Right - Left and Bottom - Top, saturated to the int range; negative for a rectangle
  /// that runs backwards.
  constexpr std::int32_t Width() const {
    return ClampToInt32(static_cast<std::int64_t>(Right) - Left);
  }
  constexpr std::int32_t Height() const {
    return ClampToInt32(static_cast<std::int64_t>(Bottom) - Top);
  }
  ///@}
  ///@{
  /// The corners (Left, Top) and (Right, Bottom).
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  ///@}
  /// All four sides equal.
  constexpr bool operator==(const TRect&) const = default;
};

/// The point (X, Y).
constexpr TPoint Point(std::int32_t X, std::int32_t Y) { return {X, Y}; }
/// The rectangle of the four sides.
constexpr TRect Rect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}
/// The rectangle at (Left, Top) of Width x Height (the far sides saturated).
constexpr TRect Bounds(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height) {
  return {Left, Top, SatAdd(Left, Width), SatAdd(Top, Height)};
}

/// The rectangle arithmetic of the desktop platform, with its rules: an empty rectangle has
/// no area; intersecting with it gives the empty rectangle (0, 0, 0, 0).
constexpr bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
/// Whether P lies inside R (Right and Bottom outside).
constexpr bool PtInRect(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
/// Grows R by DX on the left and right and DY on the top and bottom (shrinks it for
/// negative values), saturated.
constexpr void InflateRect(TRect& R, std::int32_t DX, std::int32_t DY) {
  R.Left = SatAdd(R.Left, -static_cast<std::int64_t>(DX));
  R.Top = SatAdd(R.Top, -static_cast<std::int64_t>(DY));
  R.Right = SatAdd(R.Right, DX);
  R.Bottom = SatAdd(R.Bottom, DY);
}
/// Moves R by (DX, DY), saturated.
constexpr void OffsetRect(TRect& R, std::int32_t DX, std::int32_t DY) {
  R.Left = SatAdd(R.Left, DX);
  R.Top = SatAdd(R.Top, DY);
  R.Right = SatAdd(R.Right, DX);
  R.Bottom = SatAdd(R.Bottom, DY);
}
/// Returns false (and sets Dest to the empty rectangle) when A and B do not overlap.
constexpr bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
  if (IsRectEmpty(R)) {
    Dest = TRect{};
    return false;
  }
  Dest = R;
  return true;
}
/// The corners sorted, as the platform's Rectangle and its clip rectangles take a rectangle
/// whose Left lies right of its Right or whose Top lies below its Bottom.
constexpr TRect NormalizeRect(const TRect& R) {
  return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
}
/// The pixels a block transfer covers when R is its origin (Left, Top) and signed extent
/// (Right - Left, Bottom - Top), as the platform's PatBlt, FillRect and StretchBlt take it:
/// an axis that runs backwards covers Right + 1 .. Left, its origin's pixel included.
constexpr TRect BlockRect(const TRect& R) {
  TRect B = R;
  if (R.Right < R.Left) {
    B.Left = SatAdd(R.Right, 1);
    B.Right = SatAdd(R.Left, 1);
  }
  if (R.Bottom < R.Top) {
    B.Top = SatAdd(R.Bottom, 1);
    B.Bottom = SatAdd(R.Top, 1);
  }
  return B;
}
/// The bounding rectangle; an empty operand is ignored.
constexpr bool UnionRect(TRect& Dest, const TRect& A, const TRect& B) {
  if (IsRectEmpty(A)) {
    Dest = IsRectEmpty(B) ? TRect{} : B;
  } else if (IsRectEmpty(B)) {
    Dest = A;
  } else {
    Dest = TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
  }
  return !IsRectEmpty(Dest);
}
/// A minus B, when B covers A completely along one axis; otherwise A unchanged.
constexpr bool SubtractRect(TRect& Dest, const TRect& A, const TRect& B) {
  TRect R = A;
  TRect I{};
  if (!IntersectRect(I, A, B)) {
    Dest = A;
    return !IsRectEmpty(Dest);
  }
  if (I.Left <= A.Left && I.Right >= A.Right) {
    if (I.Top <= A.Top) R.Top = std::max(R.Top, I.Bottom);
    else if (I.Bottom >= A.Bottom) R.Bottom = std::min(R.Bottom, I.Top);
  } else if (I.Top <= A.Top && I.Bottom >= A.Bottom) {
    if (I.Left <= A.Left) R.Left = std::max(R.Left, I.Right);
    else if (I.Right >= A.Right) R.Right = std::min(R.Right, I.Left);
  }
  Dest = IsRectEmpty(R) ? TRect{} : R;
  return !IsRectEmpty(Dest);
}

/// A colour: 0x00BBGGRR, or a system colour (top bit set, index in the low byte), or one of
/// the special values of Graphics.h (clNone, clDefault).
using TColor = std::int32_t;

/// Modifier keys and buttons of an input event, bits 0 to 6 in this order.
enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
/// A set of modifier keys and buttons.
using TShiftState = TSet<TShiftStateItem>;

/// A mouse button.
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

}  // namespace kirva
