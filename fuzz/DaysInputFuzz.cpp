// A real day view on a form, played by a random user and a random program: presses, moves,
// drags and releases anywhere (the ends of the coordinate range too), clicks and double
// clicks, the wheel, the view's keys with any modifiers, typing (quick entry and the
// in-place editor), the focus moving away and back, the clock running (hints, the cache's
// flushes, paints), and the setters a program calls (granularity, sizes, rows and columns
// shown, focus, selection, options, templates and dates, the server). The application
// behind it loads appointments of one to three days, deletes the selected one on Delete and
// posts what the cache is about to free. After every step:
//  - the focus, the top row, the left column and the selection lie in the grid;
//  - every appointment keeps finite times, its start before its end;
//  - the selected and edited appointments are alive, and every shown column holds its
//    schedule through this view;
//  - nothing is destroyed while the view shows it or while it holds a change not posted.
// Any error other than the suite's own (kirva::Exception) fails the run.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "KRVADays/DaysEdit.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

const TDateTime kMonday = EncodeDate(2000, 1, 3);
const char* const kNames[] = {"Ann", "Bob", "ann", "Cy"};

const TKey kKeys[] = {VK_LEFT,  VK_RIGHT, VK_UP,     VK_DOWN,   VK_PRIOR, VK_NEXT, VK_HOME,
                      VK_END,   VK_TAB,   VK_RETURN, VK_ESCAPE, VK_INSERT, VK_DELETE, VK_F2,
                      VK_F5,    VK_F12,   VK_SPACE,  VK_BACK,   'A',      '7'};

class TDaysInputFuzz {
public:
  explicit TDaysInputFuzz(TFuzzInput& In) : FIn(In) {
    HeadlessClock().Reset();
    HeadlessClock().SetNow(kMonday + 8.0 / 24);
    FSeed = In.Byte();
    FServer = std::make_unique<TKIRVAServer>();
    FServer->Cache()->SetTimedDelay(2000);
    FServer->OnNeedAppts = [this](TObject*, TKIRVASched* S) { Load(S); };
    // What a store would do before the cache frees a changed appointment: write it.
    FServer->OnFlush = [this](TObject*, TObject* Obj, bool&) {
      if (auto* A = dynamic_cast<TKIRVAAppt*>(Obj); A && A->Modified()) FServer->dbPostAppt(A);
    };
    FServer->OnDestroyAppt = [this](TObject*, TKIRVAAppt* A) { Destroyed(A); };

    FForm = std::make_unique<TCustomControl>();
    FForm->SetBounds(0, 0, 1000, 700);
    FOther = new TCustomControl(FForm.get());
    FOther->SetParent(FForm.get());
    FOther->SetBounds(900, 0, 90, 40);
    FOther->SetTabStop(true);
    FDays = std::make_unique<TKIRVADays>();
    FDays->SetParent(FForm.get());
    FDays->SetBounds(0, 0, 100 + In.Byte() / 2, 80 + In.Byte() / 2);
    FDays->SetTabStop(true);
    TKIRVADaysOptions Options = DefaultDaysOptions();
    for (TKIRVADaysOption O : {agoQuickEntry, agoEditing, agoShowText, agoMoveAppt, agoSizeAppt,
                               agoSizeCols, agoSizeRows, agoMoveCols, agoShowApptHints})
      if (In.Bool()) Options.Include(O);
    FDays->SetOptions(Options);
    FDays->OnDeleteAppt = [this](TObject*) {
      if (TKIRVAAppt* A = FDays->SelAppt()) FServer->dbDeleteAppt(A);
    };
    FDays->SetServer(FServer.get());
    Template();
    FForm->HandleNeeded();
  }

  ~TDaysInputFuzz() {
    FTearingDown = true;
    FDays.reset();
    FForm.reset();
    FServer.reset();
    HeadlessClock().Reset();
  }

  void Step() {
    try {
      Act();
    } catch (const kirva::Exception&) {
      // The suite's documented refusals (a row or column out of bounds, times an
      // appointment refuses): the state must be whole all the same.
    }
    // Paints are the slow part of a step: now and then, as a busy queue would.
    if (FIn.Byte() % 8 == 0) HeadlessClock().ProcessMessages();
    Check();
  }

  // What the queue still holds (refreshes, paints) runs before the view goes.
  void Settle() {
    HeadlessClock().ProcessMessages();
    Check();
  }

private:
  // ---- the application's store ---------------------------------------------------------
  // Up to three appointments per schedule, some over two or three days, the same ones
  // whichever of their days is asked first.
  void Load(TKIRVASched* S) {
    const std::int64_t Day = static_cast<std::int64_t>(S->SchedDate());
    for (std::int64_t First = Day - 2; First <= Day; ++First) {
      const unsigned H = static_cast<unsigned>(FSeed * 131 + (First - static_cast<std::int64_t>(kMonday)) * 17 +
                                               static_cast<unsigned char>(TextKey(S->SchedName())[0]));
      for (unsigned K = 0; K < H % 3; ++K) {
        const int Days = (H >> (K + 2)) % 3;
        if (First + Days < Day) continue;
        const std::string ID = TextKey(S->SchedName()) + "-" + std::to_string(First) + "-" + std::to_string(K);
        TKIRVAAppt* A = FServer->FindAppt(ID);
        if (!A) {
          A = FServer->dbNewAppt(ID);
          const int Start = static_cast<int>((H * 7 + K * 211) % 1380), Length = 15 + static_cast<int>((H + K * 97) % 300);
          const int End = Days > 0 ? (Start + Length) % 1380 + 30 : std::min(Start + Length, 1439);
          A->SetStartEnd(static_cast<double>(First), Start / 1440.0, static_cast<double>(First + Days),
                         End / 1440.0);
          A->SetDescription(ID);
        }
        A->AddSchedule(S->SchedName());
      }
    }
  }

  // ---- the user and the program ------------------------------------------------------------
  int X() {
    return FIn.Byte() % 8 == 0 ? FIn.Coord()
                               : static_cast<int>(FIn.Take<std::uint16_t>() % (FDays->ClientWidth() + 40)) - 20;
  }
  int Y() {
    return FIn.Byte() % 8 == 0 ? FIn.Coord()
                               : static_cast<int>(FIn.Take<std::uint16_t>() % (FDays->ClientHeight() + 40)) - 20;
  }
  TShiftState Shift() {
    const std::uint8_t B = FIn.Byte();
    TShiftState S;
    if (B & 1) S.Include(ssShift);
    if (B & 2) S.Include(ssCtrl);
    if (B & 4) S.Include(ssAlt);
    return S;
  }
  TKIRVAAppt* SomeAppt() {
    const int N = FServer->ApptCount();
    return N ? FServer->GetAppt(FIn.Byte() % N) : nullptr;
  }
  // Sizes a screen has: the painting of extreme sizes is the geometry fuzzer's and the
  // drawing tests' concern, and would only slow this one down.
  int Extent() { return FIn.Byte() % 8 == 0 ? FIn.Take<std::uint16_t>() % 1200 : FIn.Byte() % 120; }

  void Act() {
    switch (FIn.Byte() % 14) {
      case 0: {
        const TMouseButton B = FIn.Byte() % 4 == 0 ? mbRight : mbLeft;
        const TShiftState S = Shift();
        FInput.MouseDown(FDays.get(), X(), Y(), B, S);
        for (int I = FIn.Byte() % 4; I > 0; --I) FInput.MouseMove(FDays.get(), X(), Y(), S);
        if (FIn.Byte() % 4) FInput.MouseUp(FDays.get(), X(), Y(), B, S);
        break;
      }
      case 1:
        FInput.DragMouse(FDays.get(), X(), Y(), X(), Y(), 1 + FIn.Byte() % 6, Shift());
        break;
      case 2:
        if (FIn.Bool()) FInput.Click(FDays.get(), X(), Y(), FIn.Bool() ? mbLeft : mbRight, Shift());
        else FInput.DblClick(FDays.get(), X(), Y(), Shift());
        break;
      case 3:
        FInput.MouseMove(FDays.get(), X(), Y(), Shift());
        break;
      case 4:
        FInput.Wheel(FDays.get(), static_cast<int>(FIn.Byte() % 7) - 3, Shift());
        break;
      case 5: case 6:
        FInput.PressKey(kKeys[FIn.Byte() % (sizeof(kKeys) / sizeof(kKeys[0]))], Shift());
        break;
      case 7: {
        std::string Text = FIn.Text(12);
        for (char& C : Text)
          if (static_cast<unsigned char>(C) < 32) C = static_cast<char>('a' + C % 26);
        FInput.TypeText(Text);
        break;
      }
      case 8: Property(); break;
      case 9: Template(); break;
      case 10:
        switch (FIn.Byte() % 3) {
          case 0: FInput.Focus(FDays.get()); break;
          case 1: FInput.Focus(FOther); break;
          default: FInput.Click(FOther, 5, 5); break;
        }
        break;
      case 11:
        HeadlessClock().Advance(50 + FIn.Byte() * 20);
        break;
      case 12: Appointments(); break;
      default:
        // The view leaves its server and comes back: every column lets go and connects again.
        FDays->SetServer(nullptr);
        Check();
        FDays->SetServer(FServer.get());
        break;
    }
  }

  void Property() {
    switch (FIn.Byte() % 14) {
      case 0: FDays->SetGranularity(FIn.Byte() % 61); break;
      case 1: FDays->SetRowHeight(Extent()); break;
      case 2: FDays->SetColHdrHeight(Extent()); break;
      case 3: FDays->SetRowHdrWidth(Extent()); break;
      case 4: FDays->SetGroupHdrHeight(Extent()); break;
      case 5: FDays->SetGrouping(static_cast<TKIRVADaysGrouping>(FIn.Byte() % 3)); break;
      case 6: FDays->SetTopRow(FIn.Bool() ? FIn.Coord() : FIn.Byte()); break;
      case 7: FDays->SetLeftCol(FIn.Bool() ? FIn.Coord() : FIn.Byte() % 8 - 1); break;
      case 8: FDays->SetFocusedRow(FIn.Bool() ? FIn.Coord() : FIn.Byte() - 1); break;
      case 9: FDays->SetFocusedCol(FIn.Bool() ? FIn.Coord() : FIn.Byte() % 8 - 1); break;
      case 10: FDays->SetSelStart(TPoint{FIn.Byte() % 8 - 1, FIn.Byte() - 1}); break;
      case 11: FDays->SetSelEnd(TPoint{FIn.Byte() % 8 - 1, FIn.Byte() - 1}); break;
      case 12: FDays->SetBounds(0, 0, Extent() % 600, Extent() % 500); break;
      default: {
        TKIRVADaysOptions O = FDays->Options();
        const auto Which = static_cast<TKIRVADaysOption>(FIn.Byte() % 18);
        if (O.Contains(Which)) O.Exclude(Which);
        else O.Include(Which);
        FDays->SetOptions(O);
        break;
      }
    }
  }

  void Template() {
    TKIRVADaysTemplate* T = FDays->Template();
    switch (FIn.Byte() % 5) {
      case 0:
        T->SetLinearName(kNames[FIn.Byte() % 4]);
        T->SetLinearStartDate(kMonday + FIn.Byte() % 5);
        T->SetLinearDayCount(FIn.Byte() % 6);
        T->SetActiveTemplate(agtLinear);
        break;
      case 1: {
        T->SetCompDate(kMonday + FIn.Byte() % 5);
        T->BeginCompNamesUpdate();
        T->CompNames()->Clear();
        for (int I = FIn.Byte() % 5; I > 0; --I) T->CompNames()->Add(kNames[FIn.Byte() % 4]);
        T->EndCompNamesUpdate();
        T->SetActiveTemplate(agtComparative);
        break;
      }
      case 2:
        if (FDays->Cols()->Count() < 8) {
          FDays->Cols()->Add()->SetSchedule(kNames[FIn.Byte() % 4], kMonday + FIn.Byte() % 5);
        }
        break;
      case 3:
        if (FDays->Cols()->Count() > 0) FDays->Cols()->Delete(FIn.Byte() % FDays->Cols()->Count());
        break;
      default:
        switch (FIn.Byte() % 4) {
          case 0: FDays->NextDate(); break;
          case 1: FDays->PrevDate(); break;
          case 2: FDays->ScrollDays(static_cast<int>(FIn.Byte() % 15) - 7); break;
          default: FDays->GotoDate(kMonday + FIn.Byte() % 9); break;
        }
        break;
    }
  }

  void Appointments() {
    switch (FIn.Byte() % 4) {
      case 0: FDays->SetSelAppt(FIn.Bool() ? SomeAppt() : nullptr); break;
      case 1:
        if (FDays->Cols()->Count() > 0)
          FDays->EditAppt(FIn.Byte() % FDays->Cols()->Count(), FDays->SelAppt() ? FDays->SelAppt() : SomeAppt());
        break;
      case 2: FDays->FinishEditAppt(); break;
      default:
        switch (FIn.Byte() % 4) {
          case 0: FDays->SelNextAppt(); break;
          case 1: FDays->SelPrevAppt(); break;
          case 2: FDays->SelFirstApptNextCol(); break;
          default: FDays->SelLastAppt(); break;
        }
        break;
    }
  }

  // ---- the checks ----------------------------------------------------------------------------
  bool Registered(const TKIRVAAppt* A) const {
    for (int I = 0; I < FServer->ApptCount(); ++I)
      if (FServer->GetAppt(I) == A) return true;
    return false;
  }

  bool Shown(const TKIRVAAppt* A) const {
    const TKIRVADaysCols* Cols = FDays->Cols();
    for (int C = 0; C < Cols->Count(); ++C) {
      const TKIRVADaysCol* Col = Cols->Items(C);
      if (Col->Connected() && Col->Schedule()->HasAppt(A)) return true;
    }
    return false;
  }

  void Destroyed(TKIRVAAppt* A) {
    if (FTearingDown) return;
    // The view lets go of a selected or edited appointment when it hears of its end, which
    // comes after this event; what it must never lose is one a column shows.
    FUZZ_CHECK(!Shown(A));
    // A flush asks the application first, and this one posts what is changed.
    if (FServer->Flushing()) FUZZ_CHECK(!A->Modified());
  }

  void Check() {
    const int Rows = FDays->RowCount(), Cols = FDays->Cols()->Count();
    FUZZ_CHECK(Rows >= 24 && Rows <= 1440);
    FUZZ_CHECK(FDays->TopRow() >= 0 && FDays->TopRow() < Rows);
    if (Cols == 0) FUZZ_CHECK(FDays->LeftCol() == -1);
    else FUZZ_CHECK(FDays->LeftCol() >= 0 && FDays->LeftCol() < Cols);
    FUZZ_CHECK(FDays->StoredFocusedRow() >= -1 && FDays->StoredFocusedRow() < Rows);
    FUZZ_CHECK(FDays->StoredFocusedCol() >= -1 && FDays->StoredFocusedCol() < Cols);
    for (const TPoint& P : {FDays->SelAnchor(), FDays->SelExtent()}) {
      const bool None = P.X == -1 && P.Y == -1;
      // A selection is kept by schedule, so one left over from removed columns may point
      // past them; it then selects nothing.
      FUZZ_CHECK(None || (P.X >= 0 && P.Y >= 0 && P.Y < Rows));
    }
    for (const TPoint& P : FDays->EnumSelCells())
      FUZZ_CHECK(P.X >= 0 && P.X < Cols && P.Y >= 0 && P.Y < Rows);
    for (int I = 0; I < FServer->ApptCount(); ++I) {
      const TKIRVAAppt* A = FServer->GetAppt(I);
      const TDateTime S = A->StartDateTime(), E = A->EndDateTime();
      FUZZ_CHECK(std::isfinite(S) && std::isfinite(E));
      FUZZ_CHECK(S < E);
    }
    if (TKIRVAAppt* A = FDays->SelAppt()) FUZZ_CHECK(Registered(A));
    if (FDays->Editing() && FDays->Editor()->Appt()) FUZZ_CHECK(Registered(FDays->Editor()->Appt()));
    for (int C = 0; C < Cols; ++C) {
      const TKIRVADaysCol* Col = FDays->Cols()->Items(C);
      if (!Col->Connected()) continue;
      TKIRVASched* S = Col->Schedule();
      FUZZ_CHECK(FServer->FindSchedule(S->SchedName(), S->SchedDate()) == S);
      FUZZ_CHECK(FDays->FindSchedule(S->SchedName(), S->SchedDate()) == S);
    }
  }

  TFuzzInput& FIn;
  std::uint8_t FSeed = 0;
  std::unique_ptr<TKIRVAServer> FServer;
  std::unique_ptr<TCustomControl> FForm;
  TCustomControl* FOther = nullptr;  // owned by the form
  std::unique_ptr<TKIRVADays> FDays;
  THeadlessInput FInput;
  bool FTearingDown = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  TDaysInputFuzz Fuzz(In);
  for (int Step = 0; Step < 80 && !In.Empty(); ++Step) Fuzz.Step();
  Fuzz.Settle();
  return 0;
}
