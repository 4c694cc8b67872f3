// The page layout and the printer's measures, conversions, margins and body geometry.
#include "KRVAServer/PageLayout.h"

#include <cstdint>
#include <limits>

#include "KRVAServer/KRVAPrinter.h"
#include "Framework/Controls.h"
#include "Framework/Printers.h"

namespace kirva {

namespace {

// Every value is read from the current printer at the moment of the call, so a change of
// printer between two documents is seen.
namespace printerdevice {
int Caps(int Index) { return Printer()->GetDeviceCaps(Index); }
int LogPixelsX() { return Caps(LOGPIXELSX); }
int LogPixelsY() { return Caps(LOGPIXELSY); }
int PhysicalWidth() { return Caps(PHYSICALWIDTH); }
int PhysicalHeight() { return Caps(PHYSICALHEIGHT); }
int PhysicalOffsetX() { return Caps(PHYSICALOFFSETX); }
int PhysicalOffsetY() { return Caps(PHYSICALOFFSETY); }
int PageWidth() { return Caps(HORZRES); }
int PageHeight() { return Caps(VERTRES); }
int ScreenPixelsPerInch() { return Screen().PixelsPerInch(); }
}  // namespace printerdevice

// Rounds N / D (D > 0) to the nearest integer, ties to even, exactly. The conversions are
// ratios of integers, so integer arithmetic gives the true nearest value where floating
// point would land a hair off a tie (2.54 has no exact binary form).
std::int64_t DivRoundHalfEven(std::int64_t N, std::int64_t D) {
  std::int64_t Q = N / D;
  std::int64_t R = N % D;
  // C++ division truncates toward zero, so a negative remainder is moved up by D to make Q the
  // floor. For -250 / 100, Q = -2 and R = -50 become -3 and 50; that is a tie on an odd Q, so the
  // result is -2.
  if (R < 0) {
    R += D;
    Q -= 1;
  }
  if (2 * R > D || (2 * R == D && (Q & 1) != 0)) ++Q;
  return Q;
}

// Saturates at the limits of int, so an oversized result does not wrap to the opposite sign.
int ClampToInt(std::int64_t Value) {
  if (Value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (Value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(Value);
}

bool IsHorizontalSide(int Index) { return Index == mgLeft || Index == mgRight; }

// The resolution serves as a divisor when converting from pixels, so zero or a negative value
// raises here, before any division.
int ResolutionOf(bool Horizontal) {
  const int Dpi = Horizontal ? printerdevice::LogPixelsX() : printerdevice::LogPixelsY();
  if (Dpi <= 0) throw EKIRVAPrinterError("The printer reports no resolution");
  return Dpi;
}

int ScreenResolution() {
  const int Ppi = printerdevice::ScreenPixelsPerInch();
  if (Ppi <= 0) throw EKIRVAPrinterError("The screen reports no resolution");
  return Ppi;
}

}  // namespace

// ---- TKIRVAPrinterPageLayout ---------------------------------------------------------------

TKIRVAPrinterPageLayout::TKIRVAPrinterPageLayout(TKIRVAPrinter* aKIRVAPrinter)
    : FPrinter(aKIRVAPrinter) {
  // The other methods use FPrinter without testing it, so null has to be refused here.
  if (aKIRVAPrinter == nullptr)
    throw EKIRVAPrinterError(
        "Could not create TKIRVAPrinterPageLayout because aKIRVAPrinter must be assigned");
}

int TKIRVAPrinterPageLayout::MarginSlot(int Index) {
  if (Index < mgLeft || Index > mgBottom)
    throw EKIRVAPrinterError("Invalid margin index (" + IntToStr(Index) + ")");
  return Index - 1;
}

void TKIRVAPrinterPageLayout::Change() {}

void TKIRVAPrinterPageLayout::SetPropertyCheck() { FPrinter->SetPropertyCheck(); }

int TKIRVAPrinterPageLayout::GetMargin(int Index) const { return FMargins[MarginSlot(Index)]; }

// The margin is measured from the paper edge, the offset from the edge of the printable area. At
// 600 dpi with a band of 100 pixels, a margin of 25 hundredths of an inch is 150 pixels, which
// gives an offset of 50.
void TKIRVAPrinterPageLayout::SetMargin(int Index, int Value) {
  const int Slot = MarginSlot(Index);
  // Runs before the equality test, so even setting the present value raises while the printer
  // refuses changes.
  SetPropertyCheck();
  if (Value == FMargins[Slot]) return;
  const bool Horizontal = IsHorizontalSide(Index);
  const TRect Band = FPrinter->GetUnprintable();
  const int Bands[4] = {Band.Left, Band.Top, Band.Right, Band.Bottom};
  const int U = Bands[Slot];
  const int Offset =
      FPrinter->ConvertMeasure(Value, FPrinter->Measure(), pmPixels, Horizontal) - U;
  if (Offset >= 0) {
    FPrinter->SetMarginOffset(Index, Offset);
    FMargins[Slot] = Value;
    Change();
    return;
  }
  // Inside the band the printer cannot reach: the margin is raised to the band.
  FPrinter->SetMarginOffset(Index, 0);
  // With the same band of 100 pixels, a margin of 10 is only 60 pixels and the offset would be
  // -40. The stored margin becomes 100 * 100 / 600 = 16.67, rounded to 17.
  FMargins[Slot] = FPrinter->ConvertMeasure(U, pmPixels, FPrinter->Measure(), Horizontal);
  FPrinter->UpdateDesigner();
  // Fired after the offset and the margin are corrected, so a handler that reads the layout sees
  // the raised value.
  FPrinter->MarginError();
  Change();
}

// Negative heights count as 0. The new height is stored before it is tested, because GetBodyHeight
// reads it from this layout; if less than one pixel of body would remain, the old height is put
// back and the call raises.
void TKIRVAPrinterPageLayout::SetHeaderHeight(int Value) {
  SetPropertyCheck();
  if (Value < 0) Value = 0;
  if (Value == FHeaderHeight) return;
  const int Old = FHeaderHeight;
  FHeaderHeight = Value;
  if (FPrinter->GetBodyHeight() < 1) {
    FHeaderHeight = Old;
    throw EKIRVAPrinterError("Invalid Header Height (" + IntToStr(Value) + ")");
  }
  Change();
}

// Works like SetHeaderHeight: the body height is computed with the footer already in place, and a
// footer that leaves no body is undone before the exception.
void TKIRVAPrinterPageLayout::SetFooterHeight(int Value) {
  SetPropertyCheck();
  if (Value < 0) Value = 0;
  if (Value == FFooterHeight) return;
  const int Old = FFooterHeight;
  FFooterHeight = Value;
  if (FPrinter->GetBodyHeight() < 1) {
    FFooterHeight = Old;
    throw EKIRVAPrinterError("Invalid Footer Height (" + IntToStr(Value) + ")");
  }
  Change();
}

void TKIRVAPrinterPageLayout::Assign(const TPersistent* Source) {
  const auto* Other = dynamic_cast<const TKIRVAPrinterPageLayout*>(Source);
  // Both a null source and an object of another class end up here and are left to the base class.
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  const TPrinterMeasure S = Other->FPrinter->Measure();
  const TPrinterMeasure D = FPrinter->Measure();
  auto Conv = [&](int Value, bool Horizontal) {
    return FPrinter->ConvertMeasure(Value, S, D, Horizontal);
  };
  // The margins go first, so the body check in the two height setters works with the margins just
  // copied. Each setter also applies its property check, which stops the copy at the first margin
  // while changes are refused.
  SetMarginLeft(Conv(Other->MarginLeft(), true));
  SetMarginTop(Conv(Other->MarginTop(), false));
  SetMarginRight(Conv(Other->MarginRight(), true));
  SetMarginBottom(Conv(Other->MarginBottom(), false));
  SetHeaderHeight(Conv(Other->HeaderHeight(), false));
  SetFooterHeight(Conv(Other->FooterHeight(), false));
}

// ---- TKIRVAPrinter: measures and geometry ------------------------------------------------

int TKIRVAPrinter::ConvertMeasure(int Value, TPrinterMeasure FromMeasure,
                                  TPrinterMeasure ToMeasure, bool Horizontal) const {
  // Equal units need no resolution and lose nothing to rounding. The switch relies on this exit:
  // in each case ToMeasure is one of the other two units.
  if (FromMeasure == ToMeasure) return Value;
  const std::int64_t V = Value;
  std::int64_t N = 0;
  std::int64_t D = 1;
  // Each case builds one fraction N / D in 64 bits, so the product cannot overflow and rounding
  // happens once. At 600 dpi, 150 pixels give 15000 / 600 = 25 hundredths of an inch, or 38100 /
  // 600 = 63.5 tenths of a millimetre, a tie that rounds to the even 64.
  switch (FromMeasure) {
    case pmPixels:
      D = ResolutionOf(Horizontal);
      N = ToMeasure == pmInches ? V * 100 : V * 254;  // Value / dpi × 100 (× 2.54)
      break;
    case pmInches:
      if (ToMeasure == pmPixels) {
        N = V * ResolutionOf(Horizontal);  // Value / 100 × dpi
        D = 100;
      } else {
        N = V * 254;  // Value × 2.54
        D = 100;
      }
      break;
    case pmMM:
      if (ToMeasure == pmPixels) {
        N = V * ResolutionOf(Horizontal);  // Value / 2.54 / 100 × dpi
        D = 254;
      } else {
        N = V * 100;  // Value / 2.54
        D = 254;
      }
      break;
  }
  return ClampToInt(DivRoundHalfEven(N, D));
}

// Both truncate toward zero, unlike ConvertMeasure; computed exactly so that a whole
// number of pixels is not lost to a ratio such as 96 / 600 having no exact binary form.
int TKIRVAPrinter::ScreenToPrinter(int Value, bool Horizontal) const {
  // Multiplying before dividing keeps the fraction until the end: with 600 dpi and a 96 ppi
  // screen, 10 becomes 6000 / 96 = 62.5, cut to 62.
  return ClampToInt(static_cast<std::int64_t>(ResolutionOf(Horizontal)) * Value /
                    ScreenResolution());
}

int TKIRVAPrinter::PrinterToScreen(int Value, bool Horizontal) const {
  return ClampToInt(static_cast<std::int64_t>(ScreenResolution()) * Value /
                    ResolutionOf(Horizontal));
}

// The four fields are band widths, not corners. The device gives only the left and top offsets, so
// the other two are what remains: 5100 physical - 4900 printable - 120 left = 80 on the right.
TRect TKIRVAPrinter::GetUnprintable() const {
  const int OffsetX = printerdevice::PhysicalOffsetX();
  const int OffsetY = printerdevice::PhysicalOffsetY();
  return TRect{OffsetX, OffsetY,
               printerdevice::PhysicalWidth() - printerdevice::PageWidth() - OffsetX,
               printerdevice::PhysicalHeight() - printerdevice::PageHeight() - OffsetY};
}

// Writes the stored margins directly, so no property check, margin error or Change runs. The
// offsets are 0 because each margin lies exactly on the edge of the printable area.
void TKIRVAPrinter::InitializeMargins() {
  const TRect Band = GetUnprintable();
  const int Bands[4] = {Band.Left, Band.Top, Band.Right, Band.Bottom};
  for (int Index = mgLeft; Index <= mgBottom; ++Index) {
    SetMarginOffset(Index, 0);
    FPageLayout->FMargins[Index - 1] =
        ConvertMeasure(Bands[Index - 1], pmPixels, FMeasure, IsHorizontalSide(Index));
  }
}

int TKIRVAPrinter::OffsetSlot(int Index) {
  if (Index < mgLeft || Index > mgBottom)
    throw EKIRVAPrinterError("Invalid margin index (" + IntToStr(Index) + ")");
  return Index - 1;
}

int TKIRVAPrinter::GetMarginOffset(int Index) const { return FMarginOffsets[OffsetSlot(Index)]; }

// Offsets are kept in printer pixels and never negative, so the body cannot start outside the
// printable area.
void TKIRVAPrinter::SetMarginOffset(int Index, int Value) {
  FMarginOffsets[OffsetSlot(Index)] = Value < 0 ? 0 : Value;
}

int TKIRVAPrinter::GetBodyLeft() const { return FMarginOffsets[0]; }

// Margins and heights may be any size, so the body's edges are summed in 64 bits and
// clamped: a body with no room left is negative, never wrapped round to a large one.
int TKIRVAPrinter::GetBodyTop() const {
  const std::int64_t Header =
      ConvertMeasure(FPageLayout->HeaderHeight(), FMeasure, pmPixels, false);
  return ClampToInt(Header + FMarginOffsets[1] + 1);
}

int TKIRVAPrinter::GetBodyWidth() const {
  return ClampToInt(std::int64_t{printerdevice::PhysicalWidth()} -
                    ConvertMeasure(FPageLayout->MarginLeft(), FMeasure, pmPixels, true) -
                    ConvertMeasure(FPageLayout->MarginRight(), FMeasure, pmPixels, true));
}

int TKIRVAPrinter::GetBodyHeight() const {
  return ClampToInt(std::int64_t{printerdevice::PhysicalHeight()} -
                    ConvertMeasure(FPageLayout->MarginTop(), FMeasure, pmPixels, false) -
                    ConvertMeasure(FPageLayout->MarginBottom(), FMeasure, pmPixels, false) -
                    ConvertMeasure(FPageLayout->HeaderHeight(), FMeasure, pmPixels, false) -
                    ConvertMeasure(FPageLayout->FooterHeight(), FMeasure, pmPixels, false));
}

void TKIRVAPrinter::SetMeasure(TPrinterMeasure Value) {
  // Restores rather than clears, so that a descendant's SetMeasure may hold the flag
  // around its own conversions and this one.
  struct TFlag {
    bool& F;
    bool Old;
    explicit TFlag(bool& Flag) : F(Flag), Old(Flag) { F = true; }
    ~TFlag() { F = Old; }
  } Guard(FMeasureChanging);
  if (Value == FMeasure) return;
  TKIRVAPrinterPageLayout& L = *FPageLayout;
  // Convert everything first so that a failure leaves the old values and unit together.
  const int Header = ConvertMeasure(L.FHeaderHeight, FMeasure, Value, false);
  const int Footer = ConvertMeasure(L.FFooterHeight, FMeasure, Value, false);
  const int Left = ConvertMeasure(L.FMargins[0], FMeasure, Value, true);
  const int Right = ConvertMeasure(L.FMargins[2], FMeasure, Value, true);
  const int Top = ConvertMeasure(L.FMargins[1], FMeasure, Value, false);
  const int Bottom = ConvertMeasure(L.FMargins[3], FMeasure, Value, false);
  // The fields are written directly, so no setter compares a converted margin with the band or
  // runs Change. The margin offsets are in pixels and need no conversion. Rounding can make a
  // round trip inexact: at 600 dpi, 10 pixels become 2 hundredths of an inch, which convert back
  // to 12 pixels.
  L.FHeaderHeight = Header;
  L.FFooterHeight = Footer;
  L.FMargins[0] = Left;
  L.FMargins[2] = Right;
  L.FMargins[1] = Top;
  L.FMargins[3] = Bottom;
  // Changed last, because the conversions above take FMeasure as the unit of the old values.
  FMeasure = Value;
}

// Copies the values into the owned layout; the layout passed in is not kept.
void TKIRVAPrinter::SetPageLayout(const TKIRVAPrinterPageLayout* Value) {
  FPageLayout->Assign(Value);
}

void TKIRVAPrinter::MarginError() {
  // Calling an empty std::function throws, so the handler is tested first.
  if (OnMarginError) OnMarginError(this);
}

}  // namespace kirva
