/*
 * Stores the look settings and tells the owning control to redraw when one changes. Simple setters
 * go through Store, which skips an unchanged value and otherwise ends in the attribute's Change,
 * and from there in Repaint. Fonts report through their OnChange handler instead, so code that
 * copies a font must decide whether that copy may count as a user's change; this matters most for
 * the ParentFont flag, which the handler clears. Assign takes over another attribute's values and
 * finishes with Change, while ChangeScale recomputes sizes for a new resolution.
 */
#include "KRVADays/DaysAttr.h"

#include <utility>

namespace kirva {

namespace {

// A null owner is accepted here, so the Change methods can pass FDays on without a test of their
// own.
void Repaint(TCustomControl* Days) {
  if (Days) Days->Invalidate();
}

// A null control counts as not loading. A caller for whom "no owner" must mean something else has
// to test for it first, as CheckOrder does.
bool IsLoading(const TCustomControl* Days) {
  return Days && Days->ComponentState().Contains(csLoading);
}

// Silences a font's change handler for a copy that is not the user's change, and puts it
// back afterwards, also when the copy raises.
class TFontHandlerPause {
public:
  // The font must outlive the pause, which keeps only a pointer to it. A handler installed during
  // the pause is lost, because the destructor overwrites it with the saved one.
  explicit TFontHandlerPause(TFont* Font) : FFont(Font), FSaved(std::move(Font->OnChange)) {
    // Moving the handler out does not guarantee that the source is left empty, so it is cleared
    // explicitly.
    FFont->OnChange = nullptr;
  }
  ~TFontHandlerPause() { FFont->OnChange = std::move(FSaved); }
  TFontHandlerPause(const TFontHandlerPause&) = delete;
  TFontHandlerPause& operator=(const TFontHandlerPause&) = delete;

private:
  TFont* FFont;
  TNotifyEvent FSaved;
};

// A setter's common rule: the current value does nothing, a new one is stored and the
// attribute's Change runs.
template <typename TAttr, typename T>
void Store(TAttr& Attr, T& Field, T Value) {
  // Setters that clamp do so before this comparison. An out-of-range value that clamps to the
  // current one therefore causes no repaint: a bar of width 0 given -3 stays at 0 and Change does
  // not run.
  if (Value == Field) return;
  Field = Value;
  Attr.Change();
}

}  // namespace

// ---- TKIRVADaysFontAttr -------------------------------------------------------------------

template <typename TAttr>
TKIRVADaysFontAttr<TAttr>::TKIRVADaysFontAttr(TCustomControl* Days)
    : TKIRVADaysAttr(Days), FFont(std::make_unique<TFont>()) {
  // Without an owner there is no font to follow, so the new font keeps its defaults and
  // FParentFont stays false.
  if (FDays) {
    FFont->Assign(FDays->Font());
    FParentFont = true;
  }
  // Attached only after the copy above. The handler calls into TAttr, whose own part is not yet
  // constructed at this point, and it would also clear the FParentFont just set.
  AttachFont();
}

template <typename TAttr>
TKIRVADaysFontAttr<TAttr>::~TKIRVADaysFontAttr() {
  // The handler captures this and casts it to TAttr, which is already destroyed when this
  // destructor runs, so it is removed before the font goes.
  FFont->OnChange = nullptr;
}

template <typename TAttr>
void TKIRVADaysFontAttr<TAttr>::AttachFont() {
  // Goes through Self, so a FontChange that is virtual in TAttr reaches an override and a plain
  // one is called directly. The captured pointer ties the handler to this one object.
  FFont->OnChange = [this](TObject* Sender) { Self().FontChange(Sender); };
}

template <typename TAttr>
void TKIRVADaysFontAttr<TAttr>::SetFont(const TFont* Value) {
  if (Value == FFont.get()) return;
  FFont->Assign(Value);
  AttachFont();
  // Compares addresses, not looks: an equal font in another object leaves ParentFont false. It has
  // to follow the copy, whose change notification ends in FontChanged and clears the flag.
  if (FDays) FParentFont = Value == FDays->Font();
  Self().Change();
}

template <typename TAttr>
void TKIRVADaysFontAttr<TAttr>::SetParentFont(bool Value) {
  // Copying the owner's font counts as a font change (and so repaints); the flag is set
  // after it, so the copy's change does not turn it off again.
  if (Value && FDays) FFont->Assign(FDays->Font());
  FParentFont = Value;
}

// Reached from the font's OnChange by way of the attribute's FontChange. Code that copies the
// owner's font must either silence the handler or set FParentFont again afterwards.
template <typename TAttr>
void TKIRVADaysFontAttr<TAttr>::FontChanged() {
  FParentFont = false;
  Self().Change();
}

template <typename TAttr>
void TKIRVADaysFontAttr<TAttr>::FollowParentFont() {
  // Both tests are needed, since SetParentFont(true) sets the flag even when there is no owner to
  // copy from.
  if (!FParentFont || !FDays) return;
  // With the handler active, this copy would run FontChanged and end the very ParentFont state it
  // serves.
  TFontHandlerPause Pause(FFont.get());
  FFont->Assign(FDays->Font());
}

template <typename TAttr>
void TKIRVADaysFontAttr<TAttr>::ScaleFont(int PixelsPerInch) {
  if (FParentFont && FDays) {
    FFont->SetPixelsPerInch(PixelsPerInch);
    FollowParentFont();
    // FollowParentFont copies silently, so the repaint has to be requested here.
    Self().Change();
  } else {
    FFont->ScaleToPixelsPerInch(PixelsPerInch);
  }
}

// The template's members are defined in this source file, so other units can link only against the
// instantiations made here. A further attribute type needs its own line here and a matching extern
// declaration in the header.
template class TKIRVADaysFontAttr<TKIRVADaysHdrAttr>;
template class TKIRVADaysFontAttr<TKIRVADaysApptAttr>;

// ---- TKIRVADaysHdrAttr --------------------------------------------------------------------

TKIRVADaysHdrAttr::TKIRVADaysHdrAttr(TCustomControl* Days) : TKIRVADaysFontAttr(Days) {}

void TKIRVADaysHdrAttr::SetColor(TColor Value) { Store(*this, FColor, Value); }

void TKIRVADaysHdrAttr::SetFrame3D(bool Value) { Store(*this, FFrame3D, Value); }

void TKIRVADaysHdrAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysHdrAttr*>(Source);
  // A null source and one of another class both give a null cast. They go to the base class before
  // any field here has been touched.
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Read before ParentFont is reset: the source may be this attribute itself.
  const bool SrcParentFont = Src->FParentFont;
  // Change also runs when the font copy raises, because some values have already been replaced by
  // then and the display must match them.
  TryFinally(
      [&] {
        FParentFont = false;
        SetFrame3D(Src->FFrame3D);
        FColor = Src->FColor;
        FFont->Assign(Src->FFont.get());
        AttachFont();
        // Comes last because it can replace the font just copied: if the source follows its
        // parent, this attribute takes the font of its own owner, not the source's. Otherwise the
        // copied font stays.
        SetParentFont(SrcParentFont);
      },
      [&] { Change(); });
}

void TKIRVADaysHdrAttr::ChangeScale(int M, int) { ScaleFont(M); }

void TKIRVADaysHdrAttr::Change() { Repaint(FDays); }

void TKIRVADaysHdrAttr::FontChange(TObject*) { FontChanged(); }

void TKIRVADaysHdrAttr::ParentFontChanged() { FollowParentFont(); }

// ---- TKIRVADaysFancyRowHdrAttr ------------------------------------------------------------

TKIRVADaysFancyRowHdrAttr::TKIRVADaysFancyRowHdrAttr(TCustomControl* Days)
    : TKIRVADaysAttr(Days),
      FMinorFont(std::make_unique<TFont>()),
      FMajorFont(std::make_unique<TFont>()) {
  if (FDays) {
    FMinorFont->Assign(FDays->Font());
    FMajorFont->Assign(FDays->Font());
  }
  // Doubles whatever size was copied, or the default size without an owner: 8 becomes 16. The
  // handlers are attached afterwards, so building the fonts triggers no Change.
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

void TKIRVADaysFancyRowHdrAttr::SetColor(TColor Value) { Store(*this, FColor, Value); }

void TKIRVADaysFancyRowHdrAttr::SetHr2400(bool Value) { Store(*this, FHr2400, Value); }

// Makes no Change call of its own: the repaint comes from the font's handler, which calls
// FontChange.
void TKIRVADaysFancyRowHdrAttr::SetMinorFont(const TFont* Value) {
  if (Value != FMinorFont.get()) FMinorFont->Assign(Value);
}

void TKIRVADaysFancyRowHdrAttr::SetMajorFont(const TFont* Value) {
  if (Value != FMajorFont.get()) FMajorFont->Assign(Value);
}

void TKIRVADaysFancyRowHdrAttr::SetTickColor(TColor Value) { Store(*this, FTickColor, Value); }

void TKIRVADaysFancyRowHdrAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysFancyRowHdrAttr*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  FTickColor = Src->FTickColor;
  {
    // Both handlers are silenced so that the two copies do not each ask for a repaint. The inner
    // block ends the pauses before the single Change below.
    TFontHandlerPause PauseMinor(FMinorFont.get());
    TFontHandlerPause PauseMajor(FMajorFont.get());
    FMinorFont->Assign(Src->FMinorFont.get());
    FMajorFont->Assign(Src->FMajorFont.get());
  }
  FHr2400 = Src->FHr2400;
  FColor = Src->FColor;
  Change();
}

void TKIRVADaysFancyRowHdrAttr::ChangeScale(int M, int) {
  FMinorFont->ScaleToPixelsPerInch(M);
  FMajorFont->ScaleToPixelsPerInch(M);
}

void TKIRVADaysFancyRowHdrAttr::Change() { Repaint(FDays); }

// Unlike the header and appointment attributes, this one has no ParentFont flag to clear, so a
// font change only repaints.
void TKIRVADaysFancyRowHdrAttr::FontChange(TObject*) { Change(); }

// ---- TKIRVADaysApptAttr -------------------------------------------------------------------

TKIRVADaysApptAttr::TKIRVADaysApptAttr(TCustomControl* Days) : TKIRVADaysFontAttr(Days) {}

void TKIRVADaysApptAttr::SetColor(TColor Value) { Store(*this, FColor, Value); }

void TKIRVADaysApptAttr::SetFrameColor(TColor Value) { Store(*this, FFrameColor, Value); }

void TKIRVADaysApptAttr::SetFrameWidth(int Value) { Store(*this, FFrameWidth, Value); }

void TKIRVADaysApptAttr::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysApptAttr*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Read before ParentFont is reset: the source may be this attribute itself.
  const bool SrcParentFont = Src->FParentFont;
  TryFinally(
      [&] {
        FParentFont = false;
        FFrameWidth = Src->FFrameWidth;
        FFrameColor = Src->FFrameColor;
        FColor = Src->FColor;
        FFont->Assign(Src->FFont.get());
        // Must follow the font copy: when the source follows its parent, the owner's font replaces
        // the copied one here and the flag is set again.
        SetParentFont(SrcParentFont);
      },
      [&] { Change(); });
}

void TKIRVADaysApptAttr::ChangeScale(int M, int D) {
  ScaleFont(M);
  // The frame scales by M / D, so a width of 1 going from 96 to 192 becomes 2. The font needs only
  // the target resolution M.
  SetFrameWidth(MulDiv(FFrameWidth, M, D));
}

void TKIRVADaysApptAttr::Change() { Repaint(FDays); }

void TKIRVADaysApptAttr::FontChange(TObject*) { FontChanged(); }

void TKIRVADaysApptAttr::ParentFontChanged() { FollowParentFont(); }

// ---- TKIRVADaysApptBar --------------------------------------------------------------------

void TKIRVADaysApptBar::SetColor(TColor Value) { Store(*this, FColor, Value); }

void TKIRVADaysApptBar::SetWidth(int Value) {
  if (Value < 0) Value = 0;
  Store(*this, FWidth, Value);
}

void TKIRVADaysApptBar::SetVisible(bool Value) { Store(*this, FVisible, Value); }

void TKIRVADaysApptBar::SetTimeStampStyle(TTimeStampStyle Value) {
  Store(*this, FTimeStampStyle, Value);
}

void TKIRVADaysApptBar::SetTimeStampColor(TColor Value) { Store(*this, FTimeStampColor, Value); }

void TKIRVADaysApptBar::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysApptBar*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Written directly so that five values cost one repaint. No clamping is needed, since the
  // source's width has already passed through SetWidth or is the default.
  FColor = Src->FColor;
  FWidth = Src->FWidth;
  FVisible = Src->FVisible;
  FTimeStampStyle = Src->FTimeStampStyle;
  FTimeStampColor = Src->FTimeStampColor;
  Change();
}

void TKIRVADaysApptBar::ChangeScale(int M, int D) { SetWidth(MulDiv(FWidth, M, D)); }

void TKIRVADaysApptBar::Change() { Repaint(FDays); }

// ---- TSelCellAttr -------------------------------------------------------------------------

void TSelCellAttr::SetColor(TColor Value) { Store(*this, FColor, Value); }

void TSelCellAttr::SetFrameWidth(int Value) { Store(*this, FFrameWidth, Value); }

void TSelCellAttr::SetStyle(TSelCellStyle Value) { Store(*this, FStyle, Value); }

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

// A width of 2 going from 96 to 144 becomes 3. If the result equals the current width, Store skips
// the repaint.
void TSelCellAttr::ChangeScale(int M, int D) { SetFrameWidth(MulDiv(FFrameWidth, M, D)); }

void TSelCellAttr::Change() { Repaint(FDays); }

// ---- TKIRVADaysGrabHandles ----------------------------------------------------------------

void TKIRVADaysGrabHandles::SetHeight(int Value) {
  if (Value < 1) Value = 1;
  Store(*this, FHeight, Value);
}

void TKIRVADaysGrabHandles::SetColor(TColor Value) { Store(*this, FColor, Value); }

void TKIRVADaysGrabHandles::SetStyle(TGrabStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  // Set in the field rather than through SetHeight, so that style and height share one Change.
  // Setting gs3D when it is already current returns above and leaves the height alone.
  if (FStyle == gs3D) FHeight = 6;
  Change();
}

void TKIRVADaysGrabHandles::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVADaysGrabHandles*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Copies the height as it is, without the reset to 6 that SetStyle makes, so a gs3D source with
  // height 9 gives 9 here.
  FHeight = Src->FHeight;
  FColor = Src->FColor;
  FStyle = Src->FStyle;
  Change();
}

void TKIRVADaysGrabHandles::ChangeScale(int M, int D) { SetHeight(MulDiv(FHeight, M, D)); }

void TKIRVADaysGrabHandles::Change() { Repaint(FDays); }

// ---- TKIRVADaysPrimeTime ------------------------------------------------------------------

TKIRVADaysPrimeTime::TKIRVADaysPrimeTime(TCustomControl* Days)
    : TKIRVADaysAttr(Days),
      FFillPic(std::make_unique<TBitmap>()),
      FStartTime(EncodeTime(8, 0, 0, 0)),
      FEndTime(EncodeTime(17, 0, 0, 0)) {
  // FColor already has its initial value here, so the picture is filled before anyone can ask for
  // it.
  UpdateFillPic();
}

TKIRVADaysPrimeTime::~TKIRVADaysPrimeTime() = default;

// The owner test comes first because IsLoading is false for a null control, which would otherwise
// turn the check on for an attribute without an owner.
bool TKIRVADaysPrimeTime::CheckOrder() const { return FDays && !IsLoading(FDays); }

void TKIRVADaysPrimeTime::SetStartTime(TTime Value) {
  // The check is against the current end, so the order of the two setters matters. Moving 08:00 to
  // 17:00 on to 18:00 to 20:00 must set the end first, as 18:00 is refused while the end is 17:00.
  // A refused value leaves the old one in place.
  if (CheckOrder() && Value >= FEndTime)
    throw EKIRVADaysError("Invalid PrimeTime StartTime");
  FStartTime = Value;
  Change();
}

void TKIRVADaysPrimeTime::SetEndTime(TTime Value) {
  // The mirror case: moving 08:00 to 17:00 back to 05:00 to 07:00 must set the start first,
  // because 07:00 is not after 08:00.
  if (CheckOrder() && Value <= FStartTime) throw EKIRVADaysError("Invalid PrimeTime EndTime");
  FEndTime = Value;
  Change();
}

void TKIRVADaysPrimeTime::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // Store is not used here because the picture depends on the colour and has to be refilled before
  // the repaint is requested.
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
  // Bypasses the setters, whose checks against the receiver's old times could refuse a valid pair
  // halfway through.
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
  // At least 1, unlike the text and edit limits, which may be 0.
  if (Value <= 0) Value = 1;
  Store(*this, FDetailHeight, Value);
}

void TKIRVADaysThresholds::SetDetailWidth(int Value) {
  if (Value <= 0) Value = 1;
  Store(*this, FDetailWidth, Value);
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
  Store(*this, FTextHeight, Value);
}

void TKIRVADaysThresholds::SetTextWidth(int Value) {
  if (Value < 0) Value = 0;
  Store(*this, FTextWidth, Value);
}

void TKIRVADaysThresholds::SetDropTextFirst(bool Value) { Store(*this, FDropTextFirst, Value); }

void TKIRVADaysThresholds::SetPicsAllOrNone(bool Value) { Store(*this, FPicsAllOrNone, Value); }

void TKIRVADaysThresholds::SetWholePicsOnly(bool Value) { Store(*this, FWholePicsOnly, Value); }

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

void TKIRVADaysThresholds::ChangeScale(int M, int D) {
  // The detail limits are pixel sizes: 10 going from 96 to 144 becomes 15. Each of the two setters
  // asks for its own repaint if its value changes.
  SetDetailHeight(MulDiv(FDetailHeight, M, D));
  SetDetailWidth(MulDiv(FDetailWidth, M, D));
  SetEditHeight(MulDiv(FEditHeight, M, D));
  SetEditWidth(MulDiv(FEditWidth, M, D));
}

void TKIRVADaysThresholds::Change() { Repaint(FDays); }

}  // namespace kirva
