#pragma once

// The appearance attributes of the day view: small persistent objects published as
// properties of the day-view control and of the day printer (header colours and fonts, the
// fancy row header, appointment colours and frames, the appointment bar, the selected-cell
// marking, the grab handles, the prime-time band and the drawing thresholds).
//
// Each one is created with the control that shows it as its owner, or with no owner (the
// day printer's). Any windowed control that paints itself can own one: an attribute needs
// of it only its font, its Invalidate and whether it is loading. A change asks the owner to
// repaint; without an owner nothing happens.

#include <memory>

#include "Framework/Classes.h"
#include "Framework/Controls.h"
#include "Framework/DateUtils.h"
#include "Framework/Graphics.h"
#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"
#include "KRVADays/DaysTypes.h"

namespace kirva {

/// How the time stamp in an appointment's bar marks the appointment's own times: not at
/// all, an I with strokes across both ends, half of it, or a block.
enum TTimeStampStyle { tssNone, tssFullI, tssHalfI, tssBlock };
/// How selected cells are marked: filled, framed, or both.
enum TSelCellStyle { scsSolid, scsFrame, scsCombo };
/// The look of the grab handles: raised or flat.
enum TGrabStyle { gs3D, gsFlat };

// ---- common parts -------------------------------------------------------------------------
/// What every attribute has: the control it belongs to (nil for the day printer's), which it
/// repaints on a change.
class KIRVA_DAYS_API TKIRVADaysAttr : public TPersistent {
public:
  /// An attribute of Days (not owned; nullptr for the day printer's).
  explicit TKIRVADaysAttr(TCustomControl* Days) : FDays(Days) {}

  /// The control the attribute belongs to (nullptr: none).
  TCustomControl* Days() const { return FDays; }
  /// The control.
  TPersistent* GetOwner() const override { return FDays; }

protected:
  /// The control the attribute belongs to (nullptr: none).
  TCustomControl* FDays;
};

/// The font of the header and appointment attributes, which follows the owner's font while
/// ParentFont. TAttr is the attribute itself: its own Change, FontChange and
/// ParentFontChanged run (virtual in one of them, plain in the other).
template <typename TAttr>
class KIRVA_DAYS_API TKIRVADaysFontAttr : public TKIRVADaysAttr {
public:
  /// Owned, never replaced. Changing it directly ends ParentFont.
  TFont* Font() const { return FFont.get(); }
  /// Copies Value; ParentFont becomes whether Value is the owner's own font.
  void SetFont(const TFont* Value);
  /// Whether the font follows the owner's (true at creation with an owner).
  bool ParentFont() const { return FParentFont; }
  /// Turning it on copies the owner's font now.
  void SetParentFont(bool Value);

protected:
  /// With an owner, the owner's font and ParentFont true; without, the font's defaults.
  explicit TKIRVADaysFontAttr(TCustomControl* Days);
  ~TKIRVADaysFontAttr() override;
  TKIRVADaysFontAttr(const TKIRVADaysFontAttr&) = delete;
  TKIRVADaysFontAttr& operator=(const TKIRVADaysFontAttr&) = delete;

  /// Installs the font's change handler (FontChange).
  void AttachFont();
  /// A direct change of the font: ParentFont ends, then the attribute's Change.
  void FontChanged();
  /// The font at another resolution (ChangeScale): the same size in points, or the owner's
  /// font again while ParentFont (the owner's has been scaled first).
  void ScaleFont(int PixelsPerInch);
  /// The owner's font changed: followed while ParentFont, without a repaint of its own.
  void FollowParentFont();

  std::unique_ptr<TFont> FFont;  ///< the font, owned
  bool FParentFont = false;  ///< ParentFont

private:
  TAttr& Self() { return static_cast<TAttr&>(*this); }
};

// ---- headers ------------------------------------------------------------------------------
/// Column, row and group headers and their selected forms.
class KIRVA_DAYS_API TKIRVADaysHdrAttr : public TKIRVADaysFontAttr<TKIRVADaysHdrAttr> {
public:
  /// The button face colour, a 3-D frame, the owner's font.
  explicit TKIRVADaysHdrAttr(TCustomControl* Days);

  ///@{
  /// The header's background (clBtnFace by default).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// Whether the header is framed raised (true by default) or flat.
  bool Frame3D() const { return FFrame3D; }
  void SetFrame3D(bool Value);
  ///@}

  /// Copies everything from another header attribute; anything else raises EConvertError.
  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: the font follows.
  void ChangeScale(int M, int D);

  /// A value changed: repaints the owner.
  void Change();
  /// The font was changed directly: ParentFont ends, then Change.
  void FontChange(TObject* Sender);
  /// The owner's font changed: followed while ParentFont, without a repaint of its own.
  void ParentFontChanged();

private:
  TColor FColor = clBtnFace;
  bool FFrame3D = true;
};

// ---- fancy row header -----------------------------------------------------------------------
/// The time scale: minor (minutes) and major (hours) fonts. These fonts are copied from the
/// owner once, at creation, and do not follow its later changes.
class KIRVA_DAYS_API TKIRVADaysFancyRowHdrAttr : public TKIRVADaysAttr {
public:
  /// Both fonts the owner's (without an owner, the font defaults), the major one at twice
  /// the size; the button face colour, black ticks, 12-hour labels.
  explicit TKIRVADaysFancyRowHdrAttr(TCustomControl* Days);
  ~TKIRVADaysFancyRowHdrAttr() override;
  TKIRVADaysFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr&) = delete;
  TKIRVADaysFancyRowHdrAttr& operator=(const TKIRVADaysFancyRowHdrAttr&) = delete;

  ///@{
  /// The ruler's background (clBtnFace by default).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// Hour labels 0 to 23 (true) instead of 12a, 1 … 12p (false, the default).
  bool Hr2400() const { return FHr2400; }
  void SetHr2400(bool Value);
  ///@}
  ///@{
  /// The font of the minute labels, owned and never replaced: setting copies.
  TFont* MinorFont() const { return FMinorFont.get(); }
  void SetMinorFont(const TFont* Value);
  ///@}
  ///@{
  /// The font of the hour labels, owned and never replaced: setting copies.
  TFont* MajorFont() const { return FMajorFont.get(); }
  void SetMajorFont(const TFont* Value);
  ///@}
  ///@{
  /// The colour of the ticks (clBlack by default).
  TColor TickColor() const { return FTickColor; }
  void SetTickColor(TColor Value);
  ///@}

  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: both fonts follow.
  void ChangeScale(int M, int D);

  /// A value changed: repaints the owner.
  virtual void Change();
  /// A font was changed directly: Change.
  virtual void FontChange(TObject* Sender);

private:
  void AttachFonts();

  std::unique_ptr<TFont> FMinorFont;
  std::unique_ptr<TFont> FMajorFont;
  TColor FColor = clBtnFace;
  TColor FTickColor = clBlack;
  bool FHr2400 = false;
};

// ---- appointments -------------------------------------------------------------------------
/// Normal and selected appointments.
class KIRVA_DAYS_API TKIRVADaysApptAttr : public TKIRVADaysFontAttr<TKIRVADaysApptAttr> {
public:
  /// Lime boxes with a black one-pixel frame, the owner's font.
  explicit TKIRVADaysApptAttr(TCustomControl* Days);

  ///@{
  /// The box colour of appointments without one of their own (clLime at creation).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The frame's colour (clBlack by default).
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value);
  ///@}
  ///@{
  /// The frame's width in pixels (1 by default; not clamped).
  int FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int Value);
  ///@}

  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: the font and the frame follow.
  void ChangeScale(int M, int D);

  /// A value changed: repaints the owner.
  virtual void Change();
  /// The font was changed directly: ParentFont ends, then Change.
  virtual void FontChange(TObject* Sender);
  /// The owner's font changed: followed while ParentFont, without a repaint of its own.
  virtual void ParentFontChanged();

private:
  TColor FColor = clLime;
  TColor FFrameColor = clBlack;
  int FFrameWidth = 1;
};

extern template class TKIRVADaysFontAttr<TKIRVADaysHdrAttr>;
extern template class TKIRVADaysFontAttr<TKIRVADaysApptAttr>;

// ---- appointment bar ----------------------------------------------------------------------
/// The bar along the side of each appointment, with the time stamp drawn in it.
class KIRVA_DAYS_API TKIRVADaysApptBar : public TKIRVADaysAttr {
public:
  /// A visible navy bar 5 pixels wide with a silver tssFullI time stamp.
  explicit TKIRVADaysApptBar(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  ///@{
  /// The bar's colour for appointments without a bar colour of their own (clNavy by
  /// default).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The bar's width in pixels (5 by default).
  int Width() const { return FWidth; }
  void SetWidth(int Value);   ///< below 0 becomes 0
  ///@}
  ///@{
  /// Whether the bar is drawn (true by default).
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  ///@}
  ///@{
  /// How the time stamp is drawn (tssFullI by default).
  TTimeStampStyle TimeStampStyle() const { return FTimeStampStyle; }
  void SetTimeStampStyle(TTimeStampStyle Value);
  ///@}
  ///@{
  /// The time stamp's colour (clSilver by default).
  TColor TimeStampColor() const { return FTimeStampColor; }
  void SetTimeStampColor(TColor Value);
  ///@}

  /// Copies all five values from another bar; anything else raises EConvertError.
  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: the width follows.
  void ChangeScale(int M, int D);
  /// A value changed: repaints the owner.
  virtual void Change();

private:
  TColor FColor = clNavy;
  int FWidth = 5;
  bool FVisible = true;
  TTimeStampStyle FTimeStampStyle = tssFullI;
  TColor FTimeStampColor = clSilver;
};

// ---- selected cells -----------------------------------------------------------------------
/// How selected cells are marked.
class KIRVA_DAYS_API TSelCellAttr : public TKIRVADaysAttr {
public:
  /// Blue, a frame of 2 pixels, scsCombo.
  explicit TSelCellAttr(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  ///@{
  /// The marking's colour (clBlue by default).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// The frame's width in pixels (2 by default).
  int FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int Value);
  ///@}
  ///@{
  /// Filled, framed or both (scsCombo by default).
  TSelCellStyle Style() const { return FStyle; }
  void SetStyle(TSelCellStyle Value);
  ///@}

  /// Copies all three values from another one; anything else raises EConvertError.
  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: the frame follows.
  void ChangeScale(int M, int D);
  /// A value changed: repaints the owner.
  virtual void Change();

private:
  TColor FColor = clBlue;
  int FFrameWidth = 2;
  TSelCellStyle FStyle = scsCombo;
};

// ---- grab handles -------------------------------------------------------------------------
/// The handles on the selected appointment that resize it.
class KIRVA_DAYS_API TKIRVADaysGrabHandles : public TKIRVADaysAttr {
public:
  /// Grey flat handles 6 pixels high.
  explicit TKIRVADaysGrabHandles(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  ///@{
  /// The handles' height in pixels (6 by default).
  int Height() const { return FHeight; }
  void SetHeight(int Value);   ///< below 1 becomes 1
  ///@}
  ///@{
  /// The handles' colour (clGray by default).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}
  ///@{
  /// Not stored with the form. The raised look has a fixed height: switching to it resets
  /// Height to 6.
  TGrabStyle Style() const { return FStyle; }
  void SetStyle(TGrabStyle Value);
  ///@}

  /// Copies height, colour and style from other handles; anything else raises
  /// EConvertError.
  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: the height follows.
  void ChangeScale(int M, int D);
  /// A value changed: repaints the owner.
  virtual void Change();

private:
  int FHeight = 6;
  TColor FColor = clGray;
  TGrabStyle FStyle = gsFlat;
};

// ---- prime time ---------------------------------------------------------------------------
/// The band of working hours drawn in its own colour. While its owner is in use the start
/// must stay before the end; while the owner loads, and always without an owner, the times
/// are taken in any order so that they can be stored and read back one by one.
class KIRVA_DAYS_API TKIRVADaysPrimeTime : public TKIRVADaysAttr {
public:
  /// 08:00 to 17:00 in yellow.
  explicit TKIRVADaysPrimeTime(TCustomControl* Days);
  ~TKIRVADaysPrimeTime() override;
  TKIRVADaysPrimeTime(const TKIRVADaysPrimeTime&) = delete;
  TKIRVADaysPrimeTime& operator=(const TKIRVADaysPrimeTime&) = delete;

  ///@{
  /// Where the band starts (08:00 at creation).
  TTime StartTime() const { return FStartTime; }
  /// EKIRVADaysError "Invalid PrimeTime StartTime" when not before EndTime (see above).
  void SetStartTime(TTime Value);
  ///@}
  ///@{
  /// Where the band ends (17:00 at creation).
  TTime EndTime() const { return FEndTime; }
  /// EKIRVADaysError "Invalid PrimeTime EndTime" when not after StartTime (see above).
  void SetEndTime(TTime Value);
  ///@}
  ///@{
  /// The band's colour (clYellow at creation); a change redraws the fill picture.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  ///@}

  /// 16 x 16 pixels, all of Color: what prime-time cells are filled with.
  const TBitmap* FillPic() const { return FFillPic.get(); }
  /// Fills the fill picture with Color again.
  void UpdateFillPic();

  /// Copies both times (unchecked) and the colour.
  void Assign(const TPersistent* Source) override;

  /// Repaints the owner unless it is loading.
  void Change();

private:
  bool CheckOrder() const;

  std::unique_ptr<TBitmap> FFillPic;
  TTime FStartTime;
  TTime FEndTime;
  TColor FColor = clYellow;
};

// ---- thresholds ---------------------------------------------------------------------------
/// Sizes below which parts of an appointment are left out when it is drawn, or its text is
/// not edited in place.
class KIRVA_DAYS_API TKIRVADaysThresholds : public TKIRVADaysAttr {
public:
  /// The defaults listed with each value.
  explicit TKIRVADaysThresholds(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  ///@{
  /// A box shows its detail (bar, pictures, text) only when higher and wider than these,
  /// in pixels (10 and 10 by default); a smaller one is its fill and frame alone.
  int DetailHeight() const { return FDetailHeight; }
  void SetDetailHeight(int Value);   ///< 0 or less becomes 1
  int DetailWidth() const { return FDetailWidth; }
  void SetDetailWidth(int Value);    ///< 0 or less becomes 1
  ///@}
  ///@{
  /// The in-place editor opens only where it has room for EditHeight lines and EditWidth
  /// characters (1 and 10 by default; a character counts half the width of "Bi").
  /// The edit limits change nothing that is drawn, so they do not repaint.
  int EditHeight() const { return FEditHeight; }
  void SetEditHeight(int Value);     ///< below 0 becomes 0
  int EditWidth() const { return FEditWidth; }
  void SetEditWidth(int Value);      ///< below 0 becomes 0
  ///@}
  ///@{
  /// A box shows its text only with room for TextHeight lines and TextWidth characters
  /// (1 and 10 by default, counted as for the edit limits).
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value);     ///< below 0 becomes 0
  int TextWidth() const { return FTextWidth; }
  void SetTextWidth(int Value);      ///< below 0 becomes 0
  ///@}
  ///@{
  /// With room for only one of the two, whether the text goes and the pictures stay (true,
  /// the default) or the other way round.
  bool DropTextFirst() const { return FDropTextFirst; }
  void SetDropTextFirst(bool Value);
  ///@}
  ///@{
  /// Whether a box shows all its pictures or none (false by default).
  bool PicsAllOrNone() const { return FPicsAllOrNone; }
  void SetPicsAllOrNone(bool Value);
  ///@}
  ///@{
  /// Whether a picture that does not fit whole is left out (true by default).
  bool WholePicsOnly() const { return FWholePicsOnly; }
  void SetWholePicsOnly(bool Value);
  ///@}

  /// Copies everything but DetailHeight and DetailWidth, which the receiver keeps.
  void Assign(const TPersistent* Source) override;
  /// Its owner is shown at M pixels per inch instead of D: the sizes in pixels follow
  /// (TextHeight and TextWidth count lines and characters, and stay).
  void ChangeScale(int M, int D);
  /// A value changed: repaints the owner.
  virtual void Change();

private:
  int FDetailHeight = 10;
  int FDetailWidth = 10;
  int FEditHeight = 1;
  int FEditWidth = 10;
  int FTextHeight = 1;
  int FTextWidth = 10;
  bool FDropTextFirst = true;
  bool FPicsAllOrNone = false;
  bool FWholePicsOnly = true;
};

}  // namespace kirva
