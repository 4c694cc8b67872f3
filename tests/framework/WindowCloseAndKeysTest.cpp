// Two rules of the backend contract, on the headless backend (tests/qt checks the same on
// Qt): a key's character follows its KeyDown unless the framework itself took the key, and
// a user's request to close a top-level window is the control's to decide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework/Forms.h"
#include "Framework/Headless/HeadlessClock.h"
#include "Framework/Headless/HeadlessWindows.h"
#include "Framework/StdCtrls.h"

using namespace kirva;

namespace {

// The log entry is written before the inherited method runs, so it records the code the key
// arrived with, even if a handler sets Key to 0 afterwards. The name prefix tells the two probes
// apart in a joined log.
class TKeyProbe : public TCustomControl {
public:
  TKeyProbe(TComponent* AOwner, std::string Name) : TCustomControl(AOwner), FName(std::move(Name)) {
    SetTabStop(true);
  }
  std::vector<std::string> Log;
  // WantTabs returns this. While it is false, Tab moves the focus instead of reaching the control
  // as a key.
  bool Tabs = false;

protected:
  void KeyDown(TKey& Key, TShiftState Shift) override {
    Log.push_back(FName + "down " + std::to_string(Key));
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(char32_t& Key) override {
    Log.push_back(FName + "char " + std::to_string(static_cast<unsigned>(Key)));
    TCustomControl::KeyPress(Key);
  }
  bool WantTabs() const override { return Tabs; }

private:
  std::string FName;
};

class WindowKeysTest : public ::testing::Test {
protected:
  WindowKeysTest() {
    Form.SetBounds(0, 0, 300, 100);
    A = new TKeyProbe(&Form, "a:");
    A->SetParent(&Form);
    A->SetBounds(0, 0, 100, 100);
    B = new TKeyProbe(&Form, "b:");
    B->SetParent(&Form);
    B->SetBounds(150, 0, 100, 100);
    Form.HandleNeeded();
    // The tests start with the focus on A, so the first key pressed is A's to take or to navigate
    // from.
    A->SetFocus();
  }
  // TearDown runs before the fixture is destroyed, so messages still queued are handled while the
  // form and both probes exist.
  void TearDown() override { HeadlessClock().ProcessMessages(); }
  // Every control's log, in order of the controls.
  std::vector<std::string> Logs() const {
    // A's entries come first, then B's, whatever the order in time. An empty result therefore
    // means that neither control saw a key or a character.
    std::vector<std::string> All = A->Log;
    All.insert(All.end(), B->Log.begin(), B->Log.end());
    return All;
  }

  TCustomControl Form;
  TKeyProbe* A;
  TKeyProbe* B;
  THeadlessInput Input;
};

TEST_F(WindowKeysTest, TheCharacterFollowsAKeyTheHandlerTook) {
  // Setting Key to 0 takes the key, yet the character must still follow. Without Shift, 'A'
  // arrives as key 65 and types 97, a lower-case a; Return is 13 both times.
  A->OnKeyDown = [](TObject*, TKey& Key, TShiftState) { Key = 0; };
  Input.PressKey('A');
  Input.PressKey(VK_RETURN);
  EXPECT_EQ(Logs(), (std::vector<std::string>{"a:down 65", "a:char 97", "a:down 13", "a:char 13"}));
}

TEST_F(WindowKeysTest, TabMovingTheFocusTypesNothingButATakenTabOfAControlThatWantsTabsDoes) {
  // A does not want tabs, so the framework takes the key for navigation and not even a KeyDown is
  // logged.
  Input.PressKey(VK_TAB);
  EXPECT_TRUE(B->Focused());
  EXPECT_EQ(Logs(), std::vector<std::string>{});  // neither the old control nor the new one
  B->Log.clear();
  // Now Tab is an ordinary key for B: it is logged as key 9, the handler takes it, the focus stays
  // and character 9 still follows.
  B->Tabs = true;
  B->OnKeyDown = [](TObject*, TKey& Key, TShiftState) { Key = 0; };
  Input.PressKey(VK_TAB);
  EXPECT_TRUE(B->Focused());
  EXPECT_EQ(Logs(), (std::vector<std::string>{"b:down 9", "b:char 9"}));
  // The character dropped after navigation is only that key's.
  B->Log.clear();
  B->Tabs = false;
  Input.PressKey(VK_TAB, {ssShift});
  EXPECT_TRUE(A->Focused());
  // If the drop that belongs to Shift+Tab were still pending, it would swallow this character and
  // the log would be empty. Typed text logs only the character, 33 for the exclamation mark.
  Input.TypeText("!");
  EXPECT_EQ(Logs(), (std::vector<std::string>{"a:char 33"}));
}

TEST_F(WindowKeysTest, AKeyWithAltTypesNothing) {
  // The key itself still arrives as 65; only the character 97 is left out.
  Input.PressKey('A', {ssAlt});
  EXPECT_EQ(Logs(), std::vector<std::string>{"a:down 65"});
}

// ---- closing ---------------------------------------------------------------------------

// A top-level window that counts its destructions.
class TClosable : public TCustomControl {
public:
  TClosable() { SetBounds(10, 10, 200, 100); }
  ~TClosable() override { ++GDestroyed; }
  // The count is static so that it can be read after the window is gone. All cases share it, so
  // the test sets it to 0 before creating its window.
  static inline int GDestroyed = 0;
};

// None means that no OnClose is installed at all. The others say what the installed handler does,
// and DeleteItself deletes the window while its own handler is running.
enum class THandler { None, Stay, Hide, Free, DeleteItself };

struct TCloseCase {
  const char* Name;
  THandler Handler;
  // Compared only when the control survives, so the value in a row with Destroyed set is not read.
  bool Visible;    // after the request
  bool Destroyed;  // the control was deleted (exactly once)
};

class WindowCloseTest : public ::testing::TestWithParam<TCloseCase> {
protected:
  void TearDown() override { HeadlessClock().ProcessMessages(); }
};

TEST_P(WindowCloseTest, TheControlDecidesWhatAClosedWindowBecomes) {
  const TCloseCase& C = GetParam();
  TClosable::GDestroyed = 0;
  auto* Window = new TClosable;
  auto* Child = new TCustomControl(Window);
  Child->SetParent(Window);
  // The window has to exist before the request, because a control without one is not asked.
  Window->HandleNeeded();
  ASSERT_TRUE(Window->Visible());
  int Asked = 0;
  if (C.Handler != THandler::None) {
    Window->OnClose = [&, Window](TObject* Sender, TCloseAction& Action) {
      ++Asked;
      EXPECT_EQ(Sender, Window);
      // The action arrives preset to caHide, which matches what happens to a window that has no
      // handler.
      EXPECT_EQ(Action, caHide);
      switch (C.Handler) {
        case THandler::Stay: Action = caNone; break;
        case THandler::Hide: Action = caHide; break;
        case THandler::Free: Action = caFree; break;
        // The window that holds this handler is gone after the delete, so the handler reads
        // neither Window nor a captured variable from here on.
        case THandler::DeleteItself: delete Window; break;
        case THandler::None: break;
      }
    };
  }
  THeadlessInput Input;
  Input.CloseWindow(Child);  // a child's request is its window's
  EXPECT_EQ(Asked, C.Handler == THandler::None ? 0 : 1);
  // For DeleteItself the count must be 1 already here, and not 2: the framework has to notice that
  // the window went away during the handler.
  EXPECT_EQ(TClosable::GDestroyed, C.Destroyed ? 1 : 0);
  if (!C.Destroyed) {
    EXPECT_EQ(Window->Visible(), C.Visible);
    EXPECT_TRUE(Window->HandleAllocated());  // hidden, not destroyed
    // The survivors are deleted by the test, so all cases end with exactly one destruction.
    delete Window;
  }
  EXPECT_EQ(TClosable::GDestroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, WindowCloseTest,
    ::testing::Values(TCloseCase{"NoHandlerHides", THandler::None, false, false},
                      TCloseCase{"NoneStaysOpen", THandler::Stay, true, false},
                      TCloseCase{"HideHides", THandler::Hide, false, false},
                      TCloseCase{"FreeDeletes", THandler::Free, false, true},
                      TCloseCase{"HandlerDeletingItIsNotFreedAgain", THandler::DeleteItself,
                                 false, true}),
    [](const ::testing::TestParamInfo<TCloseCase>& I) { return std::string(I.param.Name); });

TEST(WindowCloseRequest, AControlWithoutWindowIsNotAsked) {
  // HandleNeeded is not called here, so the control has no window: the request must neither run
  // OnClose nor hide it. A null control is accepted too.
  TCustomControl Control;
  int Asked = 0;
  Control.OnClose = [&](TObject*, TCloseAction&) { ++Asked; };
  TWindowDispatch::CloseRequested(&Control);
  TWindowDispatch::CloseRequested(nullptr);
  EXPECT_EQ(Asked, 0);
  EXPECT_TRUE(Control.Visible());
}

}  // namespace

namespace {

// The memo types what KeyPress leaves, also after a KeyDown handler took the key.
TEST(WindowKeysMemo, AKeyTakenInKeyDownStillTypesWhatKeyPressLeaves) {
  TMemo Memo;
  Memo.SetBounds(0, 0, 100, 50);
  Memo.SetFocus();
  Memo.OnKeyDown = [](TObject*, TKey& Key, TShiftState) {
    if (Key == VK_RETURN) Key = 0;
  };
  THeadlessInput Input;
  Input.TypeText("ab");
  // The KeyDown handler zeroes Return, but its character still reaches KeyPress and is typed as a
  // CR LF pair.
  Input.PressKey(VK_RETURN);
  EXPECT_EQ(Memo.Text(), "ab\r\n");
  // Zeroing the character in KeyPress is what keeps the line break out, so the second Return
  // leaves the text as it was.
  Memo.OnKeyPress = [](TObject*, char32_t& Key) {
    if (Key == U'\r') Key = 0;
  };
  Input.PressKey(VK_RETURN);
  EXPECT_EQ(Memo.Text(), "ab\r\n");
}

}  // namespace
