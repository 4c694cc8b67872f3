// The headless windows themselves: which control is under a point, what the input driver
// types, when paints come, and that windows go with their controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "Framework/StdCtrls.h"

using namespace kirva;

namespace {
// Writes the key events into one list in the order they arrive, so a test can check the sequence
// as well as the values. Keys and characters are logged as decimal codes: 65 is the A key, 97 the
// character a.
class TKeyLog : public TCustomControl {
public:
  std::vector<std::string> Log;

protected:
  void KeyDown(TKey& Key, TShiftState S) override {
    Log.push_back("down " + std::to_string(Key) + (S.Contains(ssShift) ? "+shift" : "") +
                  (S.Contains(ssCtrl) ? "+ctrl" : ""));
  }
  void KeyPress(char32_t& Key) override {
    Log.push_back("char " + std::to_string(static_cast<unsigned>(Key)));
  }
  void KeyUp(TKey& Key, TShiftState) override { Log.push_back("up " + std::to_string(Key)); }
};
}  // namespace

TEST(HeadlessWindowsTest, TheControlUnderAPointIsTheTopmostShownEnabledOne) {
  TCustomControl Form;
  Form.SetBounds(0, 0, 300, 200);
  auto* Low = new TCustomControl(&Form);
  Low->SetParent(&Form);
  Low->SetBounds(10, 10, 100, 100);
  auto* High = new TCustomControl(&Form);
  High->SetParent(&Form);
  High->SetBounds(50, 50, 100, 100);
  Form.HandleNeeded();
  EXPECT_EQ(FindVCLWindow(Point(20, 20)), Low);
  // Low reaches from 10 to 110 and High from 50 to 150, so (60,60) lies in both. Once High is
  // hidden the point falls through to Low.
  EXPECT_EQ(FindVCLWindow(Point(60, 60)), High);  // the later sibling lies above
  High->Hide();
  EXPECT_EQ(FindVCLWindow(Point(60, 60)), Low);
  EXPECT_EQ(FindVCLWindow(Point(250, 150)), &Form);
  EXPECT_EQ(FindVCLWindow(Point(400, 400)), nullptr);
  // A window on top of the form takes the point; a hint window does not.
  TCustomControl Popup;
  Popup.SetBounds(15, 15, 20, 20);
  Popup.HandleNeeded();
  EXPECT_EQ(FindVCLWindow(Point(20, 20)), &Popup);
  THintWindow Hint;
  // The hint covers (20,20) and was shown last, yet the popup is still found. Otherwise a hint
  // appearing under the mouse would take the control's place there.
  Hint.ActivateHint(Rect(0, 0, 50, 50), "x");
  EXPECT_EQ(FindVCLWindow(Point(20, 20)), &Popup);
}

TEST(HeadlessWindowsTest, PressKeyTypesTheCharactersTheKeysMake) {
  TKeyLog K;
  K.SetBounds(0, 0, 10, 10);
  // The driver's calls name no control, so the log needs the focus before the first key.
  K.SetFocus();
  THeadlessInput Input;
  Input.PressKey('A');
  Input.PressKey('A', {ssShift});
  // With Ctrl held a letter makes a control character: C is 67, and 67 - 64 = 3. The arrow key
  // makes no character, so only down and up are logged for it.
  Input.PressKey('C', {ssCtrl});
  Input.PressKey(VK_RETURN);
  Input.PressKey(VK_LEFT);
  EXPECT_EQ(K.Log, (std::vector<std::string>{"down 65", "char 97", "up 65", "down 65+shift",
                                             "char 65", "up 65", "down 67+ctrl", "char 3",
                                             "up 67", "down 13", "char 13", "up 13", "down 37",
                                             "up 37"}));
  K.Log.clear();
  // These modifiers stay in force for later calls, which is how KeyDown, given only a key, reports
  // Ctrl. They are cleared before typing.
  Input.SetModifiers({ssCtrl});
  Input.KeyDown(VK_HOME);
  Input.SetModifiers({});
  Input.TypeText("é");  // no key of its own: only the character
  EXPECT_EQ(K.Log, (std::vector<std::string>{"down 36+ctrl", "char 233"}));
}

TEST(HeadlessWindowsTest, PaintsWaitForTheQueueAndGoWithTheWindow) {
  int Paints = 0;
  class TCounter : public TCustomControl {
  public:
    // The counter belongs to the test and is held by reference, so it can still be read after the
    // control is deleted.
    explicit TCounter(int& N) : FN(N) {}

  protected:
    void Paint() override { ++FN; }

  private:
    int& FN;
  };
  auto* C = new TCounter(Paints);
  C->SetBounds(0, 0, 20, 20);
  C->HandleNeeded();
  // Other posted work runs before the paint, as paint messages come last.
  std::vector<std::string> Order;
  // Posted after the window was created, this still sees 0 paints.
  Application().Post([&] { Order.push_back("work " + std::to_string(Paints)); });
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Order, std::vector<std::string>{"work 0"});
  EXPECT_EQ(Paints, 1);
  // A window destroyed with paint pending is simply not painted.
  C->Invalidate();
  // The count is compared with its own earlier value, so windows that exist for other reasons do
  // not matter.
  const int Windows = HeadlessWindows().WindowCount();
  delete C;
  EXPECT_EQ(HeadlessWindows().WindowCount(), Windows - 1);
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Paints, 1);
  // Dropped posted work does not leave windows waiting for ever.
  TCounter D(Paints);
  D.SetBounds(0, 0, 20, 20);
  D.HandleNeeded();
  // The reset drops the paint queued when the window was created. Invalidate has to queue a new
  // one and not rely on the old; the total of 2 is one paint of each control.
  HeadlessClock().Reset();
  D.Invalidate();
  HeadlessClock().ProcessMessages();
  EXPECT_EQ(Paints, 2);
}

TEST(HeadlessWindowsTest, SystemMetricsAndDesktopAreSettable) {
  auto& W = HeadlessWindows();
  EXPECT_EQ(Mouse().DragThreshold(), 5);
  W.SetSystemMetric(smDragThreshold, 8);
  EXPECT_EQ(Mouse().DragThreshold(), 8);
  // A threshold set on the mouse wins over the system metric: 3 is reported while the metric is
  // still 8.
  Mouse().SetDragThreshold(3);
  EXPECT_EQ(Mouse().DragThreshold(), 3);
  Mouse().SetDragThreshold(-1);
  W.SetSystemMetric(smDragThreshold, 5);
  EXPECT_EQ(Screen().Width(), 1024);
  EXPECT_EQ(Screen().Height(), 768);
  EXPECT_EQ(Screen().PixelsPerInch(), 96);
  W.SetSystemMetric(smHScrollHeight, 17);
  // The scroll bar is created after the metric was changed and takes its height from it. The
  // metrics are shared by the tests, so 16 and the earlier 5 are put back.
  EXPECT_EQ(TScrollBar().Height(), 17);
  W.SetSystemMetric(smHScrollHeight, 16);
}

TEST(HeadlessWindowsTest, InADesignerHiddenControlsShowUnlessTheyAskNotTo) {
  TCustomControl Form;
  Form.SetBounds(0, 0, 200, 100);
  Form.SetDesigning(true);
  auto* Plain = new TCustomControl(&Form);
  Plain->SetParent(&Form);
  Plain->SetVisible(false);
  auto* Editor = new TCustomControl(&Form);
  Editor->SetParent(&Form);
  // Adding to the present style keeps its other flags; assigning the one flag alone would drop
  // them.
  Editor->SetControlStyle(Editor->ControlStyle() + TControlStyle{csNoDesignVisible});
  Editor->SetVisible(false);
  Form.HandleNeeded();
  EXPECT_TRUE(HeadlessWindows().IsWindowShowing(Plain));
  EXPECT_FALSE(HeadlessWindows().IsWindowShowing(Editor));
  // The flag only stops the designer from showing a hidden control. Once the control itself is
  // visible, it shows like any other.
  Editor->Show();
  EXPECT_TRUE(HeadlessWindows().IsWindowShowing(Editor));
}
