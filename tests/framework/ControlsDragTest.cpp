// The framework's drag and drop between controls: the threshold, start and end hooks in
// pairs, enter / move / leave on each target, the drop, refusal, Escape, the cursor, and
// controls that go away in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Framework/Controls.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"

using namespace kirva;

namespace {

std::vector<std::string>* GLog = nullptr;

std::string StateName(TDragState S) {
  return S == dsDragEnter ? "enter" : S == dsDragLeave ? "leave" : "move";
}

std::string NameOf(const TObject* O) {
  if (!O) return "nil";
  if (auto* C = dynamic_cast<const TComponent*>(O)) return C->Name();
  return "object";
}

// A control that starts a drag on a left press and logs every drag hook.
class TDragBox : public TCustomControl {
public:
  explicit TDragBox(TComponent* AOwner, const std::string& AName) : TCustomControl(AOwner) {
    SetName(AName);
  }
  bool StartOnPress = false;
  bool Immediate = false;
  bool Accepts = true;
  bool Target = false;  // answers DragOver

protected:
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    TCustomControl::MouseDown(B, S, X, Y);
    GLog->push_back(Name() + " down");
    if (StartOnPress && B == mbLeft) BeginDrag(Immediate);
  }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    GLog->push_back(Name() + " up");
    TCustomControl::MouseUp(B, S, X, Y);
  }
  void Click() override { GLog->push_back(Name() + " click"); }
  void DoStartDrag(TDragObject*& Obj) override {
    TCustomControl::DoStartDrag(Obj);
    GLog->push_back(Name() + " startdrag");
  }
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override {
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    if (!Target) return;
    Accept = Accepts;
    GLog->push_back(Name() + " over " + StateName(State) + " " + NameOf(Source) + " " +
                    std::to_string(X) + "," + std::to_string(Y));
  }
  void DragDrop(TObject* Source, int X, int Y) override {
    GLog->push_back(Name() + " drop " + NameOf(Source) + " " + std::to_string(X) + "," +
                    std::to_string(Y));
    TCustomControl::DragDrop(Source, X, Y);
  }
  void DoEndDrag(TObject* T, int X, int Y) override {
    GLog->push_back(Name() + " enddrag " + NameOf(T) + " " + std::to_string(X) + "," +
                    std::to_string(Y));
    TCustomControl::DoEndDrag(T, X, Y);
  }
};

class ControlsDragTest : public ::testing::Test {
protected:
  ControlsDragTest() {
    GLog = &Log;
    Form.SetBounds(100, 100, 400, 200);
    A = new TDragBox(&Form, "A");
    A->SetParent(&Form);
    A->SetBounds(0, 0, 100, 100);
    A->StartOnPress = true;
    B = new TDragBox(&Form, "B");
    B->SetParent(&Form);
    B->SetBounds(200, 0, 100, 100);
    B->Target = true;
    Form.HandleNeeded();
    HeadlessClock().ProcessMessages();
  }
  ~ControlsDragTest() override { GLog = nullptr; }

  std::vector<std::string> Log;
  TDragBox Form{nullptr, "Form"};
  TDragBox* A;
  TDragBox* B;
  THeadlessInput Input;
};

}  // namespace

TEST_F(ControlsDragTest, DropOnAnAcceptingTargetAfterTheThresholdWithEnterMoveLeave) {
  Input.MouseDown(A, 10, 10);
  EXPECT_TRUE(A->Dragging());
  Input.MouseMove(A, 13, 12);  // below the 5-pixel threshold: nothing yet
  EXPECT_EQ(Input.Cursor(), crDefault);
  Input.MouseMove(B, 20, 30);
  EXPECT_EQ(Input.Cursor(), crDrag);
  Input.MouseMove(B, 25, 30);
  Input.MouseUp(B, 25, 30);
  EXPECT_FALSE(A->Dragging());
  // The press being handled ends (its release, no click) before the drag starts; the
  // target sees the source control and points in its own client coordinates; the leave
  // at the drop asks once more whether it accepts.
  EXPECT_EQ(Log, (std::vector<std::string>{
                     "A down", "A up", "A startdrag", "B over enter A 20,30",
                     "B over move A 20,30", "B over move A 25,30", "B over leave A 25,30",
                     "B drop A 25,30", "A enddrag B 25,30"}));
  EXPECT_EQ(Input.Cursor(), crDefault);
  EXPECT_EQ(HeadlessWindows().CaptureControl(), nullptr);
}

// The threshold is measured exactly for screen points at the ends of the range, and a drag
// that goes there finds no target.
TEST_F(ControlsDragTest, APointerAtTheEndsOfTheRangePassesTheThresholdAndFindsNoTarget) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  Input.MouseDown(A, 10, 10);
  Input.MouseMoveAt(Point(Min, Min));
  EXPECT_EQ(Input.Cursor(), crNoDrop);
  Input.MouseMoveAt(Point(Max, Max));
  Input.MouseUpAt(Point(Max, Max));
  EXPECT_FALSE(A->Dragging());
  EXPECT_EQ(Log, (std::vector<std::string>{"A down", "A up", "A startdrag", "A enddrag nil 0,0"}));
}

TEST_F(ControlsDragTest, LeavingATargetTellsItAndARefusingTargetGetsNoDrop) {
  B->Accepts = false;
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(B, 5, 5);
  EXPECT_EQ(Input.Cursor(), crNoDrop);
  Input.MouseMove(A, 50, 50);  // back over the source, which takes no drops
  EXPECT_EQ(Input.Cursor(), crNoDrop);
  Input.MouseMove(B, 6, 6);
  Input.MouseUp(B, 6, 6);
  EXPECT_EQ(Log, (std::vector<std::string>{
                     "A down", "A up", "A startdrag", "B over enter A 5,5", "B over move A 5,5",
                     "B over leave A 5,5", "B over enter A 6,6", "B over move A 6,6",
                     "B over leave A 6,6", "A enddrag nil 0,0"}));
}

TEST_F(ControlsDragTest, EscapeCancelsAndAReleaseBeforeTheThresholdEndsWithoutAnyTarget) {
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(B, 5, 5);
  Log.clear();
  Input.PressKey(VK_ESCAPE);
  EXPECT_FALSE(A->Dragging());
  EXPECT_EQ(Log, (std::vector<std::string>{"B over leave A 5,5", "A enddrag nil 0,0"}));
  // The release that follows is an ordinary one again, for the control under the pointer.
  Log.clear();
  Input.MouseUp(B, 5, 5);
  EXPECT_EQ(Log, std::vector<std::string>{"B up"});
  Log.clear();

  Input.MouseDown(A, 10, 10);
  Input.MouseMove(A, 12, 12);
  Input.MouseUp(A, 12, 12);
  EXPECT_EQ(Log, (std::vector<std::string>{"A down", "A up", "A startdrag", "A enddrag nil 0,0"}));
}

TEST_F(ControlsDragTest, AnImmediateDragStartsAtOnceAndEndDragDropsOrCancelsFromCode) {
  A->Immediate = true;
  Input.MouseDown(A, 10, 10);
  EXPECT_EQ(Input.Cursor(), crNoDrop);  // over the source itself
  Input.MouseMove(B, 1, 2);
  Log.clear();
  A->EndDrag(true);
  EXPECT_EQ(Log, (std::vector<std::string>{"B over leave A 1,2", "B drop A 1,2", "A enddrag B 1,2"}));
  Log.clear();
  A->EndDrag(true);  // nothing runs
  EXPECT_TRUE(Log.empty());
}

TEST_F(ControlsDragTest, ADragObjectOfTheApplicationIsTheSourceTargetsSeeAndItHearsTheEnd) {
  class TPayload : public TDragObject {
  public:
    int Ends = 0;
    TObject* Where = nullptr;
    void Finished(TObject* Target, int, int, bool) override {
      ++Ends;
      Where = Target;
    }
  } Payload;
  TObject* Seen = nullptr;
  A->OnStartDrag = [&](TObject*, TDragObject*& Obj) { Obj = &Payload; };
  B->OnDragDrop = [&](TObject*, TObject* Source, int, int) { Seen = Source; };
  Input.MouseDown(A, 10, 10);
  EXPECT_EQ(CurrentDragObject(), &Payload);
  Input.MouseMove(B, 5, 5);
  EXPECT_EQ(Payload.DragTarget(), B);
  EXPECT_EQ(Payload.DragTargetPos(), Point(5, 5));
  Input.MouseUp(B, 5, 5);
  EXPECT_EQ(Seen, &Payload);
  EXPECT_EQ(Payload.Ends, 1);
  EXPECT_EQ(Payload.Where, B);
  // The control's own end hook belongs to the framework's object, not to this one.
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "A enddrag B 5,5"), 0);
}

TEST_F(ControlsDragTest, ControlsThatGoAwayDuringTheDragLeaveItConsistent) {
  // The target deleted by its drop handler: the source hears of no target.
  B->OnDragDrop = [&](TObject*, TObject*, int, int) {
    TDragBox* Victim = B;
    B = nullptr;
    delete Victim;  // nothing of the handler is touched after this
  };
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(A, 250, 10);
  Input.MouseUpAt(Form.ClientToScreen(Point(250, 10)));
  EXPECT_EQ(Log.back(), "A enddrag nil 0,0");

  // The source deleted while it drags: nothing more is heard, and input works again.
  auto* C = new TDragBox(&Form, "C");
  C->SetParent(&Form);
  C->SetBounds(0, 120, 50, 50);
  C->Target = true;
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(C, 5, 5);
  delete A;
  A = nullptr;
  EXPECT_EQ(DragControl(), nullptr);
  Log.clear();
  Input.MouseUp(C, 5, 5);
  Input.Click(C, 6, 6);
  EXPECT_EQ(Log, (std::vector<std::string>{"C up", "C down", "C click", "C up"}));
}

TEST_F(ControlsDragTest, AFailingDropHandlerStillEndsTheDragAtTheSource) {
  B->OnDragDrop = [](TObject*, TObject*, int, int) { throw Exception("store is offline"); };
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(B, 5, 5);
  EXPECT_THROW(Input.MouseUp(B, 5, 5), Exception);
  EXPECT_EQ(Log.back(), "A enddrag B 5,5");
  EXPECT_FALSE(A->Dragging());
  EXPECT_EQ(CurrentDragObject(), nullptr);
  // The next drag works as usual.
  B->OnDragDrop = nullptr;
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(B, 7, 7);
  Input.MouseUp(B, 7, 7);
  EXPECT_EQ(Log.back(), "A enddrag B 7,7");
}

TEST_F(ControlsDragTest, AutomaticDragModeStartsOnAPressWithoutMouseDown) {
  A->StartOnPress = false;
  A->SetDragMode(dmAutomatic);
  Input.MouseDown(A, 10, 10);
  Input.MouseMove(B, 5, 5);
  Input.MouseUp(B, 5, 5);
  EXPECT_EQ(Log.front(), "A startdrag");
  EXPECT_EQ(Log.back(), "A enddrag B 5,5");
}
