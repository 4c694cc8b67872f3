// The hint window of the day view: appointment hints (times and description of the
// appointment under the mouse), start/end hints (the times a drag or selection would give)
// and cell hints (a free text centred over a grid cell), and the settings object the day
// view publishes for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/Forms.h"
#include "Framework/KIRVAExport.h"
#include "Framework/StdCtrls.h"
#include "Framework/Types.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Clients.h"

namespace kirva {

/// What a hint shows: an appointment, the times of a span being dragged or selected, or
/// a cell's text.
enum TKIRVAHintType : std::uint8_t { shtAppt, shtStartEnd, shtCell };

/// Fired before every hint shows; HintRect is in screen coordinates. Emptying the text or
/// the rectangle suppresses the hint.
using TShowKIRVAHintEvent = std::function<void(TObject* Sender, TKIRVAHintType HintType,
                                               TRect& HintRect, std::string& HintText)>;

/// Colour and pauses of a control's hints; clDefault and -1 stand for the application's
/// settings. Read by the hint window each time it shows a hint.
class KIRVA_SERVER_API TKIRVAHintProps : public TPersistent {
public:
  /// The settings of Control's hints (not owned), all standing for the application's.
  explicit TKIRVAHintProps(TKIRVAControl* Control) : FControl(Control) {}

  /// The control the settings belong to.
  TKIRVAControl* Control() const { return FControl; }
  /// The control.
  TPersistent* GetOwner() const override { return FControl; }

  ///@{
  /// The hint window's colour (clDefault: the application's HintColor).
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor Value);
  ///@}
  ///@{
  /// How long a shown hint stays (ms; -1: the application's); below -1 becomes -1.
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value);
  ///@}
  ///@{
  /// How long the mouse must rest before a hint shows (ms; -1: the application's); below
  /// -1 becomes -1.
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value);
  ///@}

  void Assign(const TPersistent* Source) override;
  /// Called on every change; nothing here, for descendants to react.
  virtual void Change() {}

private:
  TColor FHintColor = clDefault;
  int FHintHidePause = -1;
  int FHintPause = -1;
  TKIRVAControl* FControl;
};

/// One timer and two pauses decide when a hint shows and hides:
///
///   idle       waiting, timer stopped, hidden      (start; after the timer hid a hint)
///   pending    waiting, timer at the short pause   (a new hint while none was shown)
///   shown      not waiting, timer at the pause     (the pending timer fired; or a new hint
///                                                   while one was shown: at once)
///   hidden     not waiting, timer stopped          (ReleaseHandle while shown: the next
///                                                   hint shows at once)
///
/// A start/end hint shows without arming the timer and stays until ReleaseHandle.
class KIRVA_SERVER_API TKIRVAHint : public THintWindow {
public:
  /// The hint window of Control, which owns it; idle, with a pause of 3000 ms and a short
  /// pause of 1000 ms.
  explicit TKIRVAHint(TKIRVAControl* Control);
  ~TKIRVAHint() override;

  /// The control whose hints the window shows.
  TKIRVAControl* Control() const { return FControl; }

  /// The hint of Appt with its top-left corner at the control's client point (X, Y); the
  /// appointment already hinted changes nothing, a null one hides the hint.
  virtual void ApptHint(TKIRVAAppt* Appt, int X, int Y, bool ShowTimes, bool ShowText,
                        bool KeepLineBreaks);
  /// The times of a span at the client point (X, Y); moves a shown window instead of
  /// replacing it. The last parameter is accepted for the day view's calls and not used.
  void StartEndHint(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                    TDateTime EndTime, int X, int Y, bool Unused = false);
  /// Text centred over CellRect (client coordinates); the cell already hinted changes
  /// nothing while its timer runs, an empty text hides the hint.
  void CellHint(int Row, int Col, const std::string& Text, const TRect& CellRect);
  /// Text with its top-left corner at the client point (X, Y), for the mark (Row, Col) of
  /// the control: the mark already hinted changes nothing while its hint is up or waits,
  /// an empty text hides the hint. Placed beside the pointer rather than over it, the
  /// window never takes the pointer from the control.
  void TextHint(int Row, int Col, const std::string& Text, int X, int Y);

  /// Builds the text of the next hint: the times in the control's formats (with the dates
  /// when the span covers several days), then Text on a line of its own.
  void SetHintText(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                   TDateTime EndTime, const std::string& Text, bool ShowTimes, bool ShowText);
  /// Shows the next hint (after OnShowKIRVAHint); through the plain window activation,
  /// which leaves the timer alone, when UseBaseActivation.
  void DoHint(bool UseBaseActivation);
  /// Shows the hint and arms the timer that hides it after the pause.
  void ActivateHint(const TRect& Rect, const std::string& Text) override;
  /// Hides the window and stops the timer.
  void ReleaseHandle() override;

  /// Hides, stops the timer and sets it up for waiting (short pause) or showing (pause).
  void PrepTimer(bool Waiting);
  /// The timer fired: a waiting hint shows; a shown one hides and the window waits again.
  virtual void TimerOnTimer(TObject* Sender);
  ///@{
  /// How long a shown hint stays (ms, 3000 by default; PropertyCheck takes it from the
  /// settings' hide pause); 0: as soon as the clock moves.
  int Pause() const { return FPause; }
  void SetPause(int Value);
  ///@}
  ///@{
  /// How long the mouse rests before a new hint shows (ms, 1000 by default; PropertyCheck
  /// takes it from the settings' pause).
  int ShortPause() const { return FShortPause; }
  void SetShortPause(int Value);
  ///@}
  /// Takes colour and pauses from HintProps (when set), or from the application where they
  /// say clDefault or -1.
  virtual void PropertyCheck();

  ///@{
  /// Not owned; set by the owning control after construction.
  TKIRVAHintProps* HintProps() const { return FHintProps; }
  void SetHintProps(TKIRVAHintProps* Value) { FHintProps = Value; }
  ///@}

  /// Fires before every hint shows (see TShowKIRVAHintEvent).
  TShowKIRVAHintEvent OnShowKIRVAHint;

  ///@{
  /// The state, for the owning control and for tests: the timer (owned by the window),
  /// whether it waits to show a hint, what the last hint was, its appointment (nullptr
  /// when none or gone), its rectangle (screen coordinates) and text, and the cell of the
  /// last cell hint (-100 before the first).
  TTimer* Timer() const { return FTimer; }
  bool Waiting() const { return FWaiting; }
  TKIRVAHintType HintType() const { return FHintType; }
  TKIRVAAppt* HintAppt() const { return FHintAppt.Get(); }
  const TRect& HintRect() const { return FHintRect; }
  const std::string& HintText() const { return FHintText; }
  int LastCol() const { return FLastCol; }
  int LastRow() const { return FLastRow; }
  ///@}

protected:
  /// As THintWindow's, without CS_SAVEBITS: the grid under a moving hint repaints.
  void CreateParams(TCreateParams& Params) override;

private:
  /// The rectangle Text needs at the control's width, with its top-left at Origin.
  TRect NeededRect(const std::string& Text, TPoint Origin);
  TPoint ToScreen(TPoint P) const;
  /// Shows at once when a hint was shown last, else after the short pause.
  void ShowOrWait(bool ShowNow);

  TTimer* FTimer = nullptr;
  int FPause = 3000;
  int FShortPause = 1000;
  TKIRVAHintProps* FHintProps = nullptr;
  TKIRVAControl* FControl;
  /// Compared with, never followed: the appointment may be gone by the next call.
  TLiveRef<TKIRVAAppt> FHintAppt;
  bool FWaiting = true;
  TRect FHintRect;
  std::string FHintText;
  int FLastCol = -100;
  int FLastRow = -100;
  TKIRVAHintType FHintType = shtAppt;
};

}  // namespace kirva
