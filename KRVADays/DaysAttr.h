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

enum TTimeStampStyle { tssNone, tssFullI, tssHalfI, tssBlock };
enum TSelCellStyle { scsSolid, scsFrame, scsCombo };
enum TGrabStyle { gs3D, gsFlat };

// ---- common parts -------------------------------------------------------------------------
// What every attribute has: the control it belongs to (nil for the day printer's), which it
// repaints on a change.
class KIRVA_DAYS_API TKIRVADaysAttr : public TPersistent {
public:
  explicit TKIRVADaysAttr(TCustomControl* Days) : FDays(Days) {}

  TCustomControl* Days() const { return FDays; }
  TPersistent* GetOwner() const override { return FDays; }

protected:
  TCustomControl* FDays;
};

// The font of the header and appointment attributes, which follows the owner's font while
// ParentFont. TAttr is the attribute itself: its own Change, FontChange and
// ParentFontChanged run (virtual in one of them, plain in the other).
template <typename TAttr>
class KIRVA_DAYS_API TKIRVADaysFontAttr : public TKIRVADaysAttr {
public:
  // Owned, never replaced. Changing it directly ends ParentFont.
  TFont* Font() const { return FFont.get(); }
  // Copies Value; ParentFont becomes whether Value is the owner's own font.
  void SetFont(const TFont* Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

protected:
  explicit TKIRVADaysFontAttr(TCustomControl* Days);
  ~TKIRVADaysFontAttr() override;
  TKIRVADaysFontAttr(const TKIRVADaysFontAttr&) = delete;
  TKIRVADaysFontAttr& operator=(const TKIRVADaysFontAttr&) = delete;

  void AttachFont();
  // A direct change of the font: ParentFont ends, then the attribute's Change.
  void FontChanged();
  // The font at another resolution (ChangeScale): the same size in points, or the owner's
  // font again while ParentFont (the owner's has been scaled first).
  void ScaleFont(int PixelsPerInch);
  // The owner's font changed: followed while ParentFont, without a repaint of its own.
  void FollowParentFont();

  std::unique_ptr<TFont> FFont;
  bool FParentFont = false;

private:
  TAttr& Self() { return static_cast<TAttr&>(*this); }
};

// ---- headers ------------------------------------------------------------------------------
// Column, row and group headers and their selected forms.
class KIRVA_DAYS_API TKIRVADaysHdrAttr : public TKIRVADaysFontAttr<TKIRVADaysHdrAttr> {
public:
  explicit TKIRVADaysHdrAttr(TCustomControl* Days);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool Frame3D() const { return FFrame3D; }
  void SetFrame3D(bool Value);

  // Copies everything from another header attribute; anything else raises EConvertError.
  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: the font follows.
  void ChangeScale(int M, int D);

  void Change();
  void FontChange(TObject* Sender);
  // The owner's font changed: followed while ParentFont, without a repaint of its own.
  void ParentFontChanged();

private:
  TColor FColor = clBtnFace;
  bool FFrame3D = true;
};

// ---- fancy row header -----------------------------------------------------------------------
// The time scale: minor (minutes) and major (hours) fonts. These fonts are copied from the
// owner once, at creation, and do not follow its later changes.
class KIRVA_DAYS_API TKIRVADaysFancyRowHdrAttr : public TKIRVADaysAttr {
public:
  explicit TKIRVADaysFancyRowHdrAttr(TCustomControl* Days);
  ~TKIRVADaysFancyRowHdrAttr() override;
  TKIRVADaysFancyRowHdrAttr(const TKIRVADaysFancyRowHdrAttr&) = delete;
  TKIRVADaysFancyRowHdrAttr& operator=(const TKIRVADaysFancyRowHdrAttr&) = delete;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool Hr2400() const { return FHr2400; }
  void SetHr2400(bool Value);
  TFont* MinorFont() const { return FMinorFont.get(); }
  void SetMinorFont(const TFont* Value);
  TFont* MajorFont() const { return FMajorFont.get(); }
  void SetMajorFont(const TFont* Value);
  TColor TickColor() const { return FTickColor; }
  void SetTickColor(TColor Value);

  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: both fonts follow.
  void ChangeScale(int M, int D);

  virtual void Change();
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
// Normal and selected appointments.
class KIRVA_DAYS_API TKIRVADaysApptAttr : public TKIRVADaysFontAttr<TKIRVADaysApptAttr> {
public:
  explicit TKIRVADaysApptAttr(TCustomControl* Days);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value);
  int FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int Value);

  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: the font and the frame follow.
  void ChangeScale(int M, int D);

  virtual void Change();
  virtual void FontChange(TObject* Sender);
  virtual void ParentFontChanged();

private:
  TColor FColor = clLime;
  TColor FFrameColor = clBlack;
  int FFrameWidth = 1;
};

extern template class TKIRVADaysFontAttr<TKIRVADaysHdrAttr>;
extern template class TKIRVADaysFontAttr<TKIRVADaysApptAttr>;

// ---- appointment bar ----------------------------------------------------------------------
// The bar along the side of each appointment, with the time stamp drawn in it.
class KIRVA_DAYS_API TKIRVADaysApptBar : public TKIRVADaysAttr {
public:
  explicit TKIRVADaysApptBar(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);   // below 0 becomes 0
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TTimeStampStyle TimeStampStyle() const { return FTimeStampStyle; }
  void SetTimeStampStyle(TTimeStampStyle Value);
  TColor TimeStampColor() const { return FTimeStampColor; }
  void SetTimeStampColor(TColor Value);

  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: the width follows.
  void ChangeScale(int M, int D);
  virtual void Change();

private:
  TColor FColor = clNavy;
  int FWidth = 5;
  bool FVisible = true;
  TTimeStampStyle FTimeStampStyle = tssFullI;
  TColor FTimeStampColor = clSilver;
};

// ---- selected cells -----------------------------------------------------------------------
class KIRVA_DAYS_API TSelCellAttr : public TKIRVADaysAttr {
public:
  explicit TSelCellAttr(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int Value);
  TSelCellStyle Style() const { return FStyle; }
  void SetStyle(TSelCellStyle Value);

  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: the frame follows.
  void ChangeScale(int M, int D);
  virtual void Change();

private:
  TColor FColor = clBlue;
  int FFrameWidth = 2;
  TSelCellStyle FStyle = scsCombo;
};

// ---- grab handles -------------------------------------------------------------------------
// The handles on the selected appointment that resize it.
class KIRVA_DAYS_API TKIRVADaysGrabHandles : public TKIRVADaysAttr {
public:
  explicit TKIRVADaysGrabHandles(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  int Height() const { return FHeight; }
  void SetHeight(int Value);   // below 1 becomes 1
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // Not stored with the form. The raised look has a fixed height: switching to it resets
  // Height to 6.
  TGrabStyle Style() const { return FStyle; }
  void SetStyle(TGrabStyle Value);

  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: the height follows.
  void ChangeScale(int M, int D);
  virtual void Change();

private:
  int FHeight = 6;
  TColor FColor = clGray;
  TGrabStyle FStyle = gsFlat;
};

// ---- prime time ---------------------------------------------------------------------------
// The band of working hours drawn in its own colour. While its owner is in use the start
// must stay before the end; while the owner loads, and always without an owner, the times
// are taken in any order so that they can be stored and read back one by one.
class KIRVA_DAYS_API TKIRVADaysPrimeTime : public TKIRVADaysAttr {
public:
  explicit TKIRVADaysPrimeTime(TCustomControl* Days);
  ~TKIRVADaysPrimeTime() override;
  TKIRVADaysPrimeTime(const TKIRVADaysPrimeTime&) = delete;
  TKIRVADaysPrimeTime& operator=(const TKIRVADaysPrimeTime&) = delete;

  TTime StartTime() const { return FStartTime; }
  // EKIRVADaysError "Invalid PrimeTime StartTime" when not before EndTime (see above).
  void SetStartTime(TTime Value);
  TTime EndTime() const { return FEndTime; }
  // EKIRVADaysError "Invalid PrimeTime EndTime" when not after StartTime (see above).
  void SetEndTime(TTime Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);

  // 16 x 16 pixels, all of Color: what prime-time cells are filled with.
  const TBitmap* FillPic() const { return FFillPic.get(); }
  void UpdateFillPic();

  // Copies both times (unchecked) and the colour.
  void Assign(const TPersistent* Source) override;

  // Repaints the owner unless it is loading.
  void Change();

private:
  bool CheckOrder() const;

  std::unique_ptr<TBitmap> FFillPic;
  TTime FStartTime;
  TTime FEndTime;
  TColor FColor = clYellow;
};

// ---- thresholds ---------------------------------------------------------------------------
// Sizes in pixels below which parts of an appointment are left out when it is drawn, or
// its text is not edited in place.
class KIRVA_DAYS_API TKIRVADaysThresholds : public TKIRVADaysAttr {
public:
  explicit TKIRVADaysThresholds(TCustomControl* Days) : TKIRVADaysAttr(Days) {}

  int DetailHeight() const { return FDetailHeight; }
  void SetDetailHeight(int Value);   // 0 or less becomes 1
  int DetailWidth() const { return FDetailWidth; }
  void SetDetailWidth(int Value);    // 0 or less becomes 1
  // The edit limits change nothing that is drawn, so they do not repaint.
  int EditHeight() const { return FEditHeight; }
  void SetEditHeight(int Value);     // below 0 becomes 0
  int EditWidth() const { return FEditWidth; }
  void SetEditWidth(int Value);      // below 0 becomes 0
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value);     // below 0 becomes 0
  int TextWidth() const { return FTextWidth; }
  void SetTextWidth(int Value);      // below 0 becomes 0
  bool DropTextFirst() const { return FDropTextFirst; }
  void SetDropTextFirst(bool Value);
  bool PicsAllOrNone() const { return FPicsAllOrNone; }
  void SetPicsAllOrNone(bool Value);
  bool WholePicsOnly() const { return FWholePicsOnly; }
  void SetWholePicsOnly(bool Value);

  // Copies everything but DetailHeight and DetailWidth, which the receiver keeps.
  void Assign(const TPersistent* Source) override;
  // Its owner is shown at M pixels per inch instead of D: the sizes in pixels follow
  // (TextHeight and TextWidth count lines and characters, and stay).
  void ChangeScale(int M, int D);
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
