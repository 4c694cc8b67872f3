// The day view in the platform's palette (SystemColors): one paint's copies of the
// attributes with the palette's colours, every text on them made legible.

#include "KRVADays/DaysPaintContext.h"

namespace kirva {

namespace {

// A band's fill and the text on it.
template <typename TAttr>
const TAttr* Recoloured(std::unique_ptr<TAttr>& Copy, const TAttr* From, TColor Back, TColor Text) {
  Copy = std::make_unique<TAttr>(nullptr);
  Copy->Assign(From);
  Copy->SetColor(Back);
  Copy->Font()->SetColor(LegibleColor(Text, Back));
  return Copy.get();
}

// The time ruler: the minor labels on Back (a selected row's minor area is filled), the hour
// labels and ticks on the ruler's own face (a selected hour keeps the face and shows Mark).
const TKIRVADaysFancyRowHdrAttr* RecolouredRuler(std::unique_ptr<TKIRVADaysFancyRowHdrAttr>& Copy,
                                                 const TKIRVADaysFancyRowHdrAttr* From,
                                                 TColor Back, TColor Text, TColor Mark) {
  Copy = std::make_unique<TKIRVADaysFancyRowHdrAttr>(nullptr);
  Copy->Assign(From);
  Copy->SetColor(Back);
  Copy->SetTickColor(LegibleColor(Mark, clBtnFace, 3.0));
  Copy->MinorFont()->SetColor(LegibleColor(Text, Back));
  Copy->MajorFont()->SetColor(LegibleColor(Mark, clBtnFace));
  return Copy.get();
}

}  // namespace

void TKIRVADays::TPaintContext::UseSystemColors() {
  TDaysPaintSettings& S = Settings;
  TPalette& P = FPalette;
  S.Color = clWindow;
  S.GridLineColor = clBtnShadow;
  S.HdrAttr = Recoloured(P.Hdr, S.HdrAttr, clBtnFace, clBtnText);
  S.GroupHdrAttr = Recoloured(P.GroupHdr, S.GroupHdrAttr, clBtnFace, clBtnText);
  S.SelHdrAttr = Recoloured(P.SelHdr, S.SelHdrAttr, clHighlight, clHighlightText);
  S.SelGroupHdrAttr = Recoloured(P.SelGroupHdr, S.SelGroupHdrAttr, clHighlight, clHighlightText);
  S.FancyRowHdrAttr = RecolouredRuler(P.Fancy, S.FancyRowHdrAttr, clBtnFace, clBtnText, clBtnText);
  S.SelFancyRowHdrAttr = RecolouredRuler(P.SelFancy, S.SelFancyRowHdrAttr, clHighlight,
                                         clHighlightText, clHighlight);
  P.SelCell = std::make_unique<TSelCellAttr>(nullptr);
  P.SelCell->Assign(S.SelCellAttr);
  P.SelCell->SetColor(clHighlight);
  S.SelCellAttr = P.SelCell.get();
  // Working hours a shade of the highlight on the window, light or dark alike.
  P.PrimeTime = std::make_unique<TKIRVADaysPrimeTime>(nullptr);
  P.PrimeTime->Assign(S.PrimeTime);
  P.PrimeTime->SetColor(BlendColors(clWindow, clHighlight, 0.12));
  S.PrimeTime = P.PrimeTime.get();
  S.FocusColor = LegibleColor(clWindowText, clBtnFace, 3.0);
  S.LegibleText = true;
}

}  // namespace kirva
