// The in-place editor and quick entry.

#include "KRVADays/DaysEdit.h"

#include <algorithm>

#include "Framework/BackendGraphics.h"
#include "KRVADays/Days.h"
#include "KRVAServer/Appt.h"
#include "KRVAServer/Sched.h"
#include "KRVAServer/Server.h"

namespace kirva {

// ---- the editor ------------------------------------------------------------------------

TInPlaceApptEditor::TInPlaceApptEditor(TKIRVADays* Days) : TMemo(Days), FDays(Days) {
  SetControlStyle(ControlStyle() + TControlStyle{csNoDesignVisible});
  SetVisible(false);
  SetBorderStyle(bsNone);
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetParent(Days);
}

void TInPlaceApptEditor::Abandon() {
  FAppt = nullptr;
  SetVisible(false);
}

void TInPlaceApptEditor::KeyDown(TKey& Key, TShiftState Shift) {
  TMemo::KeyDown(Key, Shift);
  if (Key != VK_ESCAPE) return;
  FCancelled = true;
  Key = 0;
  // Hiding the focused editor moves the focus away, and so runs DoExit.
  SetVisible(false);
}

void TInPlaceApptEditor::DoExit() {
  // Still shown: the user took the focus elsewhere (another control, a widget that is not
  // ours, another application), and it stays there. Hidden: Escape or the view closed the
  // editor, and the focus goes back to the view when nothing else took it.
  const bool Closed = !Visible();
  TryFinally(
      [&] {
        TMemo::DoExit();
        if (!FCancelled) FDays->FinishEditAppt();
      },
      [&] {
        FCancelled = false;
        if (Closed && !Screen().ActiveControl() && FDays->CanFocus()) FDays->SetFocus();
      });
}

// ---- editing ---------------------------------------------------------------------------

bool TKIRVADays::Editing() const { return FEditor && FEditor->Visible(); }

void TKIRVADays::EditAppt(int Col, TKIRVAAppt* Appt) {
  EnsureCol(Col);
  TKIRVADaysCol* C = FCols->Items(Col);
  if (!C->Connected() || !Appt || !FOptions.Contains(agoEditing) || !CanEdit()) return;
  // A column that does not show the appointment (the focus moved on since it was
  // selected) has no box to edit in.
  int StartRow = 0, EndRow = 0;
  CalcStartEndRows(Appt, StartRow, EndRow, C->SchedDate());
  if (C->LocateMapCol(Appt, StartRow) < 1) return;
  // An edit already open keeps its typing.
  if (Editing()) FinishEditAppt();

  TRect R = GetApptRect(Col, Appt);
  const int Inset = 2 * (FSelApptAttr->FrameWidth() / 2);
  InflateRect(R, -Inset, -Inset);
  if (FApptBar->Visible()) R.Left += FApptBar->Width();
  AdjustForMargins(R);
  // The editor starts below the pictures the box would show.
  {
    TPicDrawList Pics;
    int PicHeight = 0;
    CreatePicDrawList(R, Appt, Pics);
    FilterPicDrawList(R, Pics, PicHeight);
    bool CanText = false, CanPics = false;
    CanDrawWhat(Canvas(), R, PicHeight, CanText, CanPics);
    if (CanPics && !Pics.empty()) R.Top += PicHeight;
  }

  TRect E;
  if (!IntersectRect(E, R, GetDataAreaRect())) E = EmptyRect();
  TCanvas* Cv = Canvas();
  bool Fail = Cv->TextHeight("Ay") * FThresholds->EditHeight() > E.Height() ||
              (Cv->TextWidth("Bi") / 2) * FThresholds->EditWidth() > E.Width();
  if (Fail) {
    if (OnFailEditor) OnFailEditor(this, Col, Appt, E, Fail);
    if (Fail) return;
    FEditor->SetBorderStyle(bsSingle);
  } else {
    FEditor->SetBorderStyle(bsNone);
  }

  FEditor->SetAppt(Appt);
  FEditor->SetCancelled(false);
  FEditor->SetColor(GetApptDispColor(Appt, true));
  FEditor->SetFont(FSelApptAttr->Font());
  FEditor->SetBounds(E.Left, E.Top, E.Width(), E.Height());
  FEditor->SetText(FOptions.Contains(agoFormattedDesc) ? Appt->Description()
                                                       : StripCRLF(Appt->Description()));
  Update();
  FEditor->SetVisible(true);
  if (FEditor->CanFocus()) FEditor->SetFocus();
  FEditor->SetSelLength(0);
  FEditor->SetSelStart(0);
}

void TKIRVADays::FinishEditAppt() {
  if (!Editing()) return;
  // Written while the editor is still open: should a handler of the change fail, the
  // typing is still there.
  if (TKIRVAAppt* Appt = FEditor->Appt()) Appt->SetDescription(FEditor->Text());
  FEditor->SetVisible(false);
}

// ---- quick entry -----------------------------------------------------------------------

void TKIRVADays::QuickEntry(char32_t Key) {
  if (Key < 32 || !ValidSelection() || FSelAppt || !FOptions.Contains(agoQuickEntry) ||
      !FOptions.Contains(agoEditing) || !CanEdit() || !Server())
    return;
  // Schedules of different names on different days: no cell is selected.
  if (SelInfo().Kind == TSelKind::None) return;
  const TPoint S = GetSelStart(), E = GetSelEnd();
  TDate StartDate = static_cast<TDate>(Trunc(FCols->Items(S.X)->SchedDate()));
  TDate EndDate = static_cast<TDate>(Trunc(FCols->Items(E.X)->SchedDate()));
  TTime StartTime = RowToTime(S.Y);
  // The end of the last selected row; the last row of the day ends a second before
  // midnight, so that the appointment stays on its day.
  const int EndMinutes = (E.Y + 1) * FGranularity;
  TTime EndTime = EndMinutes >= 24 * 60 ? EncodeTime(23, 59, 59, 0)
                                        : EncodeTime(EndMinutes / 60, EndMinutes % 60, 0, 0);
  std::string ApptID;
  bool Confirm = true;
  if (OnCreateQuickEntry)
    OnCreateQuickEntry(this, ApptID, StartDate, StartTime, EndDate, EndTime, Confirm);
  if (!Confirm) return;

  TKIRVAAppt* A = Server()->dbNewAppt(ApptID);
  // Persistent while it belongs to no schedule, so that no flush takes it meanwhile.
  A->SetPersistent(true);
  try {
    A->SetStartEnd(StartDate, StartTime, EndDate, EndTime);
  } catch (...) {
    // Times the appointment refuses leave nothing behind.
    delete A;
    throw;
  }
  TryFinally(
      [&] {
        for (int C = std::min(S.X, E.X); C <= std::max(S.X, E.X); ++C)
          if (ColIsSelected(C)) A->AddSchedule(FCols->Items(C)->SchedName());
      },
      [&] { A->SetPersistent(false); });

  SetSelAppt(A);
  // The appointment just made is the one edited, whatever a selection handler chose.
  EditAppt(S.X, A);
  const std::string Typed = EncodeUtf8(std::u32string(1, Key));
  if (Editing() && FEditor->Appt() == A) {
    FEditor->SetText(Typed);
    FEditor->SetSelStart(1);
  } else {
    // No editor could open over it: the typed character is its description.
    A->SetDescription(Typed);
  }
  if (OnQuickEntry) OnQuickEntry(this);
}

}  // namespace kirva
