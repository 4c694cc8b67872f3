// The page layout of a printer component: four margins and the heights of the page header
// and footer, kept in the printer's unit of measure, and the units themselves.
//
// The lengths are stored in the owning printer's Measure and turned into printer pixels on
// demand, against whatever printer is current at the moment of the call, so a layout made
// on one printer keeps its physical meaning on another.
#pragma once

#include <string>

#include "Framework/Classes.h"
#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"

namespace kirva {

class TKIRVAPrinter;

/// Every failure of the printing framework.
class KIRVA_SERVER_API EKIRVAPrinterError : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// The unit of one step of a layout length.
enum TPrinterMeasure {
  pmPixels,  ///< one printer pixel (device unit)
  pmInches,  ///< one hundredth of an inch
  pmMM       ///< one tenth of a millimetre
};

///@{
/// Margin indices of GetMargin / SetMargin and of the printer's margin offsets.
inline constexpr int mgLeft = 1;
inline constexpr int mgTop = 2;
inline constexpr int mgRight = 3;
inline constexpr int mgBottom = 4;
///@}

/// A printer component's page layout: four margins from the sheet's edges and the heights
/// of the header and footer, in the printer's Measure. Every setter raises
/// EKIRVAPrinterError while the printer holds a document (SetPropertyCheck).
class KIRVA_SERVER_API TKIRVAPrinterPageLayout : public TPersistent {
public:
  /// Raises EKIRVAPrinterError when aKIRVAPrinter is null. The margins start at 0; the
  /// printer sets them to its unprintable border right after creating the layout.
  explicit TKIRVAPrinterPageLayout(TKIRVAPrinter* aKIRVAPrinter);
  ~TKIRVAPrinterPageLayout() override = default;
  TKIRVAPrinterPageLayout(const TKIRVAPrinterPageLayout&) = delete;
  TKIRVAPrinterPageLayout& operator=(const TKIRVAPrinterPageLayout&) = delete;

  /// Copies margins and heights from another layout, converted from its printer's measure
  /// to this one's, each through its setter (so the checks and the margin error apply).
  void Assign(const TPersistent* Source) override;
  /// Runs after every successful change of a layout value; nothing here, descendants hook it.
  virtual void Change();

  /// The printer the layout belongs to.
  TKIRVAPrinter* KIRVAPrinter() const { return FPrinter; }

  ///@{
  /// The heights of the page footer and header (0 by default; a negative value becomes 0).
  /// A height that leaves the body less than one pixel raises EKIRVAPrinterError "Invalid
  /// Footer Height (<Value>)" / "Invalid Header Height (<Value>)" and changes nothing.
  int FooterHeight() const { return FFooterHeight; }
  void SetFooterHeight(int Value);
  int HeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(int Value);
  ///@}

  ///@{
  /// Index 1 = left, 2 = top, 3 = right, 4 = bottom (mgLeft … mgBottom). Another index
  /// raises EKIRVAPrinterError.
  /// A margin is measured from the sheet's edge; one inside the band the printer cannot
  /// reach is raised to that band, and the printer's OnMarginError fires.
  int GetMargin(int Index) const;
  void SetMargin(int Index, int Value);
  ///@}

  ///@{
  /// One margin each, as GetMargin and SetMargin.
  int MarginLeft() const { return FMargins[0]; }
  void SetMarginLeft(int Value) { SetMargin(mgLeft, Value); }
  int MarginTop() const { return FMargins[1]; }
  void SetMarginTop(int Value) { SetMargin(mgTop, Value); }
  int MarginRight() const { return FMargins[2]; }
  void SetMarginRight(int Value) { SetMargin(mgRight, Value); }
  int MarginBottom() const { return FMargins[3]; }
  void SetMarginBottom(int Value) { SetMargin(mgBottom, Value); }
  ///@}

  /// The printer's property check: raises while the printer holds a document.
  void SetPropertyCheck();

private:
  friend class TKIRVAPrinter;  ///< converts the stored values in place when its measure changes
  static int MarginSlot(int Index);

  int FFooterHeight = 0;
  int FHeaderHeight = 0;
  int FMargins[4] = {0, 0, 0, 0};
  TKIRVAPrinter* FPrinter;
};

}  // namespace kirva
