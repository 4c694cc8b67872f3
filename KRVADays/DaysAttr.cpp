#include "KRVADays/DaysAttr.h"

#include <utility>

namespace kirva {

namespace {

void Repaint(TCustomControl* Days) {
  if (Days) Days->Invalidate();
}

bool IsLoading(const TCustomControl* Days) {
  return Days && Days->ComponentState().Contains(csLoading);
}

// Silences a font's change handler for a copy that is not the user's change, and puts it
// back afterwards, also when the copy raises.
class TFontHandlerPause {
public:
  explicit TFontHandlerPause(TFont* Font) : FFont(Font), FSaved(std::move(Font->OnChange)) {
    FFont->OnChange = nullptr;
  }
  ~TFontHandlerPause() { FFont->OnChange = std::move(FSaved); }
  TFontHandlerPause(const TFontHandlerPause&) = delete;
  TFontHandlerPause& operator=(const TFontHandlerPause&) = delete;

private:
  TFont* FFont;
  TNotifyEvent FSaved;
};

// Runs Body, then Finally; Finally also runs when Body raises.
template <typename TBody, typename TFinally>
void TryFinally(TBody Body, TFinally Finally) {
  try {
    Body();
  } catch (...) {
    Finally();
    throw;
  }
  Finally();
}

}  // namespace

// ---- TKIRVADaysHdrAttr --------------------------------------------------------------------

TKIRVADaysHdrAttr::TKIRVADaysHdrAttr(TCustomControl* Days)
    : FDays(Days), FFont(std::make_unique<TFont>()) {
  if (FDays) {
    FFont->Assign(FDays->Font());
    FParentFont = true;
  }
  AttachFont();
}

TKIRVADaysHdrAttr::~TKIRVADaysHdrAttr() { FFont->OnChange = nullptr; }

void TKIRVADaysHdrAttr::AttachFont() {
  FFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
}

void TKIRVADaysHdrAttr::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKIRVADaysHdrAttr::SetFont(const TFont* Value) {
  if (Value == FFont.get()) return;
  FFont->Assign(Value);
  AttachFont();
  if (FDays) FParentFont = Value == FDays->Font();
  Change();
}

void TKIRVADaysHdrAttr::SetParentFont(bool Value) {
  // Copying the owner's font counts as a font change (and so repaints); the flag is set
  // after it, so the copy's change does not turn it off again.
  if (Value && FDays) FFont->Assign(FDays->Font());
  FParentFont = Value;
}

void TKIRVADaysHdrAttr::SetFrame3D(bool Value) {
  if (Value == FFrame3D) return;
  FFrame3D = Value;
  Change();
}

void TKIRVADaysHdrAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysHdrAttr*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  TryFinally(
      [&] {
        FParentFont = false;
        SetFrame3D(Src->FFrame3D);
        FColor = Src->FColor;
        FFont->Assign(Src->FFont.get());
        AttachFont();
        SetParentFont(Src->FParentFont);
      },
      [&] { Change(); });
}

void TKIRVADaysHdrAttr::Change() { Repaint(FDays); }

void TKIRVADaysHdrAttr::FontChange(TObject*) {
  FParentFont = false;
  Change();
}

void TKIRVADaysHdrAttr::ParentFontChanged() {
  if (!FParentFont || !FDays) return;
  TFontHandlerPause Pause(FFont.get());
  FFont->Assign(FDays->Font());
}

// ---- TKIRVADaysFancyRowHdrAttr ------------------------------------------------------------

TKIRVADaysFancyRowHdrAttr::TKIRVADaysFancyRowHdrAttr(TCustomControl* Days)
    : FDays(Days), FMinorFont(std::make_unique<TFont>()), FMajorFont(std::make_unique<TFont>()) {
  if (FDays) {
    FMinorFont->Assign(FDays->Font());
    FMajorFont->Assign(FDays->Font());
  }
  FMajorFont->SetSize(FMajorFont->Size() * 2);
  AttachFonts();
}

TKIRVADaysFancyRowHdrAttr::~TKIRVADaysFancyRowHdrAttr() {
  FMinorFont->OnChange = nullptr;
  FMajorFont->OnChange = nullptr;
}

void TKIRVADaysFancyRowHdrAttr::AttachFonts() {
  FMinorFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
  FMajorFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
}

void TKIRVADaysFancyRowHdrAttr::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKIRVADaysFancyRowHdrAttr::SetHr2400(bool Value) {
  if (Value == FHr2400) return;
  FHr2400 = Value;
  Change();
}

void TKIRVADaysFancyRowHdrAttr::SetMinorFont(const TFont* Value) {
  if (Value != FMinorFont.get()) FMinorFont->Assign(Value);
}

void TKIRVADaysFancyRowHdrAttr::SetMajorFont(const TFont* Value) {
  if (Value != FMajorFont.get()) FMajorFont->Assign(Value);
}

void TKIRVADaysFancyRowHdrAttr::SetTickColor(TColor Value) {
  if (Value == FTickColor) return;
  FTickColor = Value;
  Change();
}

void TKIRVADaysFancyRowHdrAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysFancyRowHdrAttr*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FTickColor = Src->FTickColor;
  {
    TFontHandlerPause PauseMinor(FMinorFont.get());
    TFontHandlerPause PauseMajor(FMajorFont.get());
    FMinorFont->Assign(Src->FMinorFont.get());
    FMajorFont->Assign(Src->FMajorFont.get());
  }
  FHr2400 = Src->FHr2400;
  FColor = Src->FColor;
  Change();
}

void TKIRVADaysFancyRowHdrAttr::Change() { Repaint(FDays); }

void TKIRVADaysFancyRowHdrAttr::FontChange(TObject*) { Change(); }

// ---- TKIRVADaysApptAttr -------------------------------------------------------------------

TKIRVADaysApptAttr::TKIRVADaysApptAttr(TCustomControl* Days)
    : FDays(Days), FFont(std::make_unique<TFont>()) {
  if (FDays) {
    FFont->Assign(FDays->Font());
    FParentFont = true;
  }
  AttachFont();
}

TKIRVADaysApptAttr::~TKIRVADaysApptAttr() { FFont->OnChange = nullptr; }

void TKIRVADaysApptAttr::AttachFont() {
  FFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
}

void TKIRVADaysApptAttr::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKIRVADaysApptAttr::SetFont(const TFont* Value) {
  if (Value == FFont.get()) return;
  FFont->Assign(Value);
  AttachFont();
  if (FDays) FParentFont = Value == FDays->Font();
  Change();
}

void TKIRVADaysApptAttr::SetParentFont(bool Value) {
  if (Value && FDays) FFont->Assign(FDays->Font());
  FParentFont = Value;
}

void TKIRVADaysApptAttr::SetFrameColor(TColor Value) {
  if (Value == FFrameColor) return;
  FFrameColor = Value;
  Change();
}

void TKIRVADaysApptAttr::SetFrameWidth(int Value) {
  if (Value == FFrameWidth) return;
  FFrameWidth = Value;
  Change();
}

void TKIRVADaysApptAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysApptAttr*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  TryFinally(
      [&] {
        FParentFont = false;
        FFrameWidth = Src->FFrameWidth;
        FFrameColor = Src->FFrameColor;
        FColor = Src->FColor;
        FFont->Assign(Src->FFont.get());
        SetParentFont(Src->FParentFont);
      },
      [&] { Change(); });
}

void TKIRVADaysApptAttr::Change() { Repaint(FDays); }

void TKIRVADaysApptAttr::FontChange(TObject*) {
  FParentFont = false;
  Change();
}

void TKIRVADaysApptAttr::ParentFontChanged() {
  if (!FParentFont || !FDays) return;
  TFontHandlerPause Pause(FFont.get());
  FFont->Assign(FDays->Font());
}

// ---- TKIRVADaysApptBar --------------------------------------------------------------------

void TKIRVADaysApptBar::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKIRVADaysApptBar::SetWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FWidth) return;
  FWidth = Value;
  Change();
}

void TKIRVADaysApptBar::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Change();
}

void TKIRVADaysApptBar::SetTimeStampStyle(TTimeStampStyle Value) {
  if (Value == FTimeStampStyle) return;
  FTimeStampStyle = Value;
  Change();
}

void TKIRVADaysApptBar::SetTimeStampColor(TColor Value) {
  if (Value == FTimeStampColor) return;
  FTimeStampColor = Value;
  Change();
}

void TKIRVADaysApptBar::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysApptBar*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FColor = Src->FColor;
  FWidth = Src->FWidth;
  FVisible = Src->FVisible;
  FTimeStampStyle = Src->FTimeStampStyle;
  FTimeStampColor = Src->FTimeStampColor;
  Change();
}

void TKIRVADaysApptBar::Change() { Repaint(FDays); }

// ---- TSelCellAttr -------------------------------------------------------------------------

void TSelCellAttr::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TSelCellAttr::SetFrameWidth(int Value) {
  if (Value == FFrameWidth) return;
  FFrameWidth = Value;
  Change();
}

void TSelCellAttr::SetStyle(TSelCellStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Change();
}

void TSelCellAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TSelCellAttr*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FColor = Src->FColor;
  FFrameWidth = Src->FFrameWidth;
  FStyle = Src->FStyle;
  Change();
}

void TSelCellAttr::Change() { Repaint(FDays); }

// ---- TKIRVADaysGrabHandles ----------------------------------------------------------------

void TKIRVADaysGrabHandles::SetHeight(int Value) {
  if (Value < 1) Value = 1;
  if (Value == FHeight) return;
  FHeight = Value;
  Change();
}

void TKIRVADaysGrabHandles::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKIRVADaysGrabHandles::SetStyle(TGrabStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  if (FStyle == gs3D) FHeight = 6;
  Change();
}

void TKIRVADaysGrabHandles::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysGrabHandles*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FHeight = Src->FHeight;
  FColor = Src->FColor;
  FStyle = Src->FStyle;
  Change();
}

void TKIRVADaysGrabHandles::Change() { Repaint(FDays); }

// ---- TKIRVADaysPrimeTime ------------------------------------------------------------------

TKIRVADaysPrimeTime::TKIRVADaysPrimeTime(TCustomControl* Days)
    : FDays(Days),
      FFillPic(std::make_unique<TBitmap>()),
      FStartTime(EncodeTime(8, 0, 0, 0)),
      FEndTime(EncodeTime(17, 0, 0, 0)) {
  UpdateFillPic();
}

TKIRVADaysPrimeTime::~TKIRVADaysPrimeTime() = default;

bool TKIRVADaysPrimeTime::CheckOrder() const { return FDays && !IsLoading(FDays); }

void TKIRVADaysPrimeTime::SetStartTime(TTime Value) {
  if (CheckOrder() && Value >= FEndTime)
    throw EKIRVADaysError("Invalid PrimeTime StartTime");
  FStartTime = Value;
  Change();
}

void TKIRVADaysPrimeTime::SetEndTime(TTime Value) {
  if (CheckOrder() && Value <= FStartTime) throw EKIRVADaysError("Invalid PrimeTime EndTime");
  FEndTime = Value;
  Change();
}

void TKIRVADaysPrimeTime::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  UpdateFillPic();
  Change();
}

void TKIRVADaysPrimeTime::UpdateFillPic() {
  FFillPic->SetSize(16, 16);
  TCanvas* Canvas = FFillPic->Canvas();
  Canvas->Brush()->SetColor(FColor);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->FillRect(Rect(0, 0, 16, 16));
}

void TKIRVADaysPrimeTime::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysPrimeTime*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FStartTime = Src->FStartTime;
  FEndTime = Src->FEndTime;
  FColor = Src->FColor;
  UpdateFillPic();
  Change();
}

void TKIRVADaysPrimeTime::Change() {
  if (!IsLoading(FDays)) Repaint(FDays);
}

// ---- TKIRVADaysThresholds -----------------------------------------------------------------

void TKIRVADaysThresholds::SetDetailHeight(int Value) {
  if (Value <= 0) Value = 1;
  if (Value == FDetailHeight) return;
  FDetailHeight = Value;
  Change();
}

void TKIRVADaysThresholds::SetDetailWidth(int Value) {
  if (Value <= 0) Value = 1;
  if (Value == FDetailWidth) return;
  FDetailWidth = Value;
  Change();
}

void TKIRVADaysThresholds::SetEditHeight(int Value) {
  if (Value < 0) Value = 0;
  FEditHeight = Value;
}

void TKIRVADaysThresholds::SetEditWidth(int Value) {
  if (Value < 0) Value = 0;
  FEditWidth = Value;
}

void TKIRVADaysThresholds::SetTextHeight(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FTextHeight) return;
  FTextHeight = Value;
  Change();
}

void TKIRVADaysThresholds::SetTextWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FTextWidth) return;
  FTextWidth = Value;
  Change();
}

void TKIRVADaysThresholds::SetDropTextFirst(bool Value) {
  if (Value == FDropTextFirst) return;
  FDropTextFirst = Value;
  Change();
}

void TKIRVADaysThresholds::SetPicsAllOrNone(bool Value) {
  if (Value == FPicsAllOrNone) return;
  FPicsAllOrNone = Value;
  Change();
}

void TKIRVADaysThresholds::SetWholePicsOnly(bool Value) {
  if (Value == FWholePicsOnly) return;
  FWholePicsOnly = Value;
  Change();
}

void TKIRVADaysThresholds::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysThresholds*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FTextWidth = Src->FTextWidth;
  FTextHeight = Src->FTextHeight;
  FEditHeight = Src->FEditHeight;
  FEditWidth = Src->FEditWidth;
  FDropTextFirst = Src->FDropTextFirst;
  FPicsAllOrNone = Src->FPicsAllOrNone;
  FWholePicsOnly = Src->FWholePicsOnly;
  Change();
}

void TKIRVADaysThresholds::Change() { Repaint(FDays); }

}  // namespace kirva
