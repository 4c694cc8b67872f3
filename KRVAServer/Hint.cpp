/*
 * Decides what the hint window says, where it goes and when it appears or leaves. A request fills
 * in the type, text and screen rectangle, then passes through ShowOrWait, which calls DoHint at
 * once or starts the short pause, at whose end TimerOnTimer calls it; start/end hints skip that
 * wait. DoHint refreshes the settings, lets the event handler alter the hint and activates the
 * window. One timer serves both pauses, and FWaiting tells which of them it is set up for.
 */
#include "KRVAServer/Hint.h"

#include <algorithm>

namespace kirva {

// ---- TKIRVAHintProps ----------------------------------------------------------------------

void TKIRVAHintProps::SetHintColor(TColor Value) {
  if (Value == FHintColor) return;
  FHintColor = Value;
  Change();
}

void TKIRVAHintProps::SetHintHidePause(int Value) {
  // Clamped before the comparison, so that -5 on a setting already at -1 counts as no change and
  // Change is not called.
  if (Value < -1) Value = -1;
  if (Value == FHintHidePause) return;
  FHintHidePause = Value;
  Change();
}

void TKIRVAHintProps::SetHintPause(int Value) {
  if (Value < -1) Value = -1;
  if (Value == FHintPause) return;
  FHintPause = Value;
  Change();
}

void TKIRVAHintProps::Assign(const TPersistent* Source) {
  const auto* Src = dynamic_cast<const TKIRVAHintProps*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // The fields are copied directly rather than through the setters, so Change runs once for the
  // whole set. FControl stays: the settings keep their own control.
  FHintColor = Src->FHintColor;
  FHintHidePause = Src->FHintHidePause;
  FHintPause = Src->FHintPause;
  Change();
}

// ---- TKIRVAHint ---------------------------------------------------------------------------

TKIRVAHint::TKIRVAHint(TKIRVAControl* Control) : THintWindow(Control), FControl(Control) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TObject* Sender) { TimerOnTimer(Sender); });
  // Must follow the creation of the timer, which PrepTimer reaches through ReleaseHandle.
  PrepTimer(true);
}

TKIRVAHint::~TKIRVAHint() {
  // The timer's callback holds this, so the timer goes first, while the object is still whole.
  FTimer->SetEnabled(false);
  delete FTimer;
  FTimer = nullptr;
}

void TKIRVAHint::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // The pixels beneath change while the hint shows (the grid repaints under a moving
  // start/end hint), so they are not worth saving.
  Params.WindowClassStyle &= ~CS_SAVEBITS;
}

TPoint TKIRVAHint::ToScreen(TPoint P) const {
  return FControl ? FControl->ClientToScreen(P) : P;
}

TRect TKIRVAHint::NeededRect(const std::string& Text, TPoint Origin) {
  TRect R = CalcHintRect(FControl ? FControl->Width() : Screen().DesktopRect().Width(), Text);
  // Shifts by the difference, so the size is kept: (0, 0, 80, 16) with its origin at (300, 200)
  // becomes (300, 200, 380, 216).
  OffsetRect(R, Origin.X - R.Left, Origin.Y - R.Top);
  return R;
}

void TKIRVAHint::SetPause(int Value) { FPause = Value; }

void TKIRVAHint::SetShortPause(int Value) { FShortPause = Value; }

void TKIRVAHint::PrepTimer(bool Waiting) {
  ReleaseHandle();
  FWaiting = Waiting;
  // A timer of 0 ms never fires: a pause of 0 means as soon as possible.
  FTimer->SetInterval(static_cast<unsigned>(std::max(1, Waiting ? FShortPause : FPause)));
}

void TKIRVAHint::ReleaseHandle() {
  // FWaiting is left as it was; ShowOrWait's callers rely on that to tell whether a hint was up
  // just before.
  FTimer->SetEnabled(false);
  THintWindow::ReleaseHandle();
}

void TKIRVAHint::ActivateHint(const TRect& Rect, const std::string& Text) {
  // Sets the interval to the hide pause and clears FWaiting, so the next tick hides the hint
  // instead of showing it.
  PrepTimer(false);
  THintWindow::ActivateHint(Rect, Text);
  FTimer->SetEnabled(false);
  FTimer->SetEnabled(true);
}

void TKIRVAHint::TimerOnTimer(TObject*) {
  FTimer->SetEnabled(false);
  if (FWaiting) {
    // ActivateHint starts the timer again for the hide pause. If the hint is suppressed, the timer
    // stays stopped and FWaiting stays true.
    DoHint(false);
  } else {
    ReleaseHandle();
    PrepTimer(true);
  }
}

void TKIRVAHint::PropertyCheck() {
  // Without settings, the current colour and pauses stay in force.
  if (!FHintProps) return;
  const TApplication& App = Application();
  SetColor(FHintProps->HintColor() == clDefault ? App.HintColor() : FHintProps->HintColor());
  SetPause(FHintProps->HintHidePause() == -1 ? App.HintHidePause()
                                             : FHintProps->HintHidePause());
  SetShortPause(FHintProps->HintPause() == -1 ? App.HintPause() : FHintProps->HintPause());
}

void TKIRVAHint::DoHint(bool UseBaseActivation) {
  PropertyCheck();
  if (OnShowKIRVAHint) {
    // A copy: the handler may replace the event while it runs.
    TShowKIRVAHintEvent Handler = OnShowKIRVAHint;
    Handler(this, FHintType, FHintRect, FHintText);
  }
  // The handler received both by reference, so this tests what it left behind.
  if (IsRectEmpty(FHintRect) || FHintText.empty()) return;
  if (UseBaseActivation)
    THintWindow::ActivateHint(FHintRect, FHintText);
  else
    ActivateHint(FHintRect, FHintText);
}

void TKIRVAHint::SetHintText(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                             TDateTime EndTime, const std::string& Text, bool ShowTimes,
                             bool ShowText) {
  std::string S;
  if (ShowTimes) {
    const std::string DF = FControl ? FControl->DateFormat() : "ddddd";
    const std::string TF = FControl ? FControl->TimeFormat() : "t";
    // Compares whole days: 23:00 to 01:00 the next day counts as several days and gives "date time
    // - date time", while a span within one day gives "time - time".
    const bool MultiDay = Trunc(StartDate) != Trunc(EndDate);
    if (MultiDay) S = FormatDateTime(DF, StartDate) + " ";
    S += FormatDateTime(TF, StartTime) + " - ";
    if (MultiDay) S += FormatDateTime(DF, EndDate) + " ";
    S += FormatDateTime(TF, EndTime);
  }
  if (ShowText) {
    if (!S.empty()) S += "\r\n";
    S += Text;
  }
  FHintText = S;
}

void TKIRVAHint::ShowOrWait(bool ShowNow) {
  if (ShowNow) {
    DoHint(false);
    return;
  }
  // The wait itself is the short pause, so the settings are read before it starts, not
  // only when the hint shows.
  PropertyCheck();
  PrepTimer(true);
  FTimer->SetEnabled(true);
}

void TKIRVAHint::ApptHint(TKIRVAAppt* Appt, int X, int Y, bool ShowTimes, bool ShowText,
                          bool KeepLineBreaks) {
  // The hinted appointment may have been freed since; then it is not the one asked for,
  // even at the same address, and a null request still hides its hint.
  const bool Same = Appt ? FHintAppt.Get() == Appt : FHintAppt.Raw() == nullptr;
  if (Same) return;
  FHintType = shtAppt;
  const bool ShowNow = !FWaiting;
  // Forgets the last cell, so that going back to it is not taken for a repeat.
  FLastCol = -100;
  FLastRow = -100;
  FHintAppt = Appt;
  if (!Appt) {
    ReleaseHandle();
    PrepTimer(true);
    return;
  }
  std::string T = Appt->Description();
  if (!KeepLineBreaks) std::erase_if(T, [](char C) { return C == '\r' || C == '\n'; });
  SetHintText(Appt->StartDate(), Appt->EndDate(), Appt->StartTime(), Appt->EndTime(), T,
              ShowTimes, ShowText);
  FHintRect = NeededRect(FHintText, ToScreen({X, Y}));
  ShowOrWait(ShowNow);
}

void TKIRVAHint::CellHint(int Row, int Col, const std::string& Text, const TRect& CellRect) {
  // Once the timer has stopped, the same cell may be hinted again.
  if (Row == FLastRow && Col == FLastCol && FTimer->Enabled()) return;
  FHintType = shtCell;
  FHintAppt = nullptr;
  ReleaseHandle();
  FLastCol = Col;
  FLastRow = Row;
  const bool ShowNow = !FWaiting;
  FHintText = Text;
  if (Text.empty()) {
    ReleaseHandle();
    PrepTimer(true);
    return;
  }
  const TPoint TL = ToScreen(CellRect.TopLeft());
  const TPoint BR = ToScreen(CellRect.BottomRight());
  const TRect H = CalcHintRect(FControl ? FControl->Width() : Screen().DesktopRect().Width(),
                               FHintText);
  const int Cw = BR.X - TL.X - 1;
  const int Ch = BR.Y - TL.Y - 1;
  const int Hw = H.Right - H.Left - 1;
  const int Hh = H.Bottom - H.Top - 1;
  // Half the spare room goes on each side. A cell from x = 100 to 200 and a text 61 wide give Cw =
  // 99 and Hw = 60, so Left = 100 + 19 - 1 = 118 and Right = 178. A text wider than the cell makes
  // the difference negative and sticks out on both sides.
  FHintRect.Left = TL.X + (Cw - Hw) / 2 - 1;
  FHintRect.Top = TL.Y + (Ch - Hh) / 2 - 1;
  FHintRect.Right = FHintRect.Left + Hw;
  FHintRect.Bottom = FHintRect.Top + Hh;
  ShowOrWait(ShowNow);
}

void TKIRVAHint::TextHint(int Row, int Col, const std::string& Text, int X, int Y) {
  // The type is checked too, because a start/end hint leaves the last row and column in place. The
  // text is not compared: a new text for the same mark waits until the hint is gone.
  if (Row == FLastRow && Col == FLastCol && FHintType == shtCell && !Text.empty() &&
      (FTimer->Enabled() || IsVisible()))
    return;
  FHintType = shtCell;
  FHintAppt = nullptr;
  ReleaseHandle();
  FLastCol = Col;
  FLastRow = Row;
  const bool ShowNow = !FWaiting;
  FHintText = Text;
  if (Text.empty()) {
    PrepTimer(true);
    return;
  }
  FHintRect = NeededRect(FHintText, ToScreen({X, Y}));
  ShowOrWait(ShowNow);
}

void TKIRVAHint::StartEndHint(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                              TDateTime EndTime, int X, int Y, bool) {
  FHintType = shtStartEnd;
  SetHintText(StartDate, EndDate, StartTime, EndTime, std::string(), true, false);
  FHintRect = NeededRect(FHintText, ToScreen({X, Y}));
  // A visible window is only moved and resized, so OnShowKIRVAHint fires when the hint first
  // appears, not on each move.
  if (IsVisible())
    SetBounds(FHintRect.Left, FHintRect.Top, FHintRect.Width(), FHintRect.Height());
  else
    DoHint(true);
}

}  // namespace kirva
