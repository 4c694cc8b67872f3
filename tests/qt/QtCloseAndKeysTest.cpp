// The same two rules of the backend contract as on the headless backend
// (tests/framework/WindowCloseAndKeysTest.cpp), with real Qt events: a key's character
// follows its KeyDown unless the framework took the key, and closing a top-level window
// is the control's to decide.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <memory>

#include "Framework/Forms.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"
#include "TestControl.h"

namespace kirva {
namespace {

using test::TTestControl;

// Two tab stops inside one framework control placed into a Qt window.
class QtKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    Window = std::make_unique<QWidget>();
    auto* Layout = new QHBoxLayout(Window.get());
    Layout->setContentsMargins(0, 0, 0, 0);
    Form = std::make_unique<TCustomControl>();
    A = new TTestControl(Form.get());
    A->SetParent(Form.get());
    A->SetTabStop(true);
    B = new TTestControl(Form.get());
    B->SetParent(Form.get());
    B->SetBounds(130, 0, 100, 80);
    B->SetTabStop(true);
    ASSERT_NE(PlaceControl(Form.get(), Layout), nullptr);
    Window->resize(240, 90);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    A->SetFocus();
    ASSERT_TRUE(A->Focused());
    A->Log.clear();
    B->Log.clear();
  }
  void TearDown() override {
    Form.reset();
    Window.reset();
    Application().ProcessMessages();
  }
  QWidget* HostOf(TWinControl* C) { return QtWindows().HostWidget(C); }
  // Key and character entries of both controls, in order of the controls.
  std::vector<std::string> Keys() const {
    std::vector<std::string> All;
    for (const TTestControl* C : {A, B})
      for (const std::string& L : C->Log)
        if (L.rfind("keydown", 0) == 0 || L.rfind("keypress", 0) == 0)
          All.push_back((C == A ? "a:" : "b:") + L);
    return All;
  }

  std::unique_ptr<QWidget> Window;
  std::unique_ptr<TCustomControl> Form;
  TTestControl* A = nullptr;
  TTestControl* B = nullptr;
};

TEST_F(QtKeysTest, TheCharacterFollowsAKeyTheHandlerTook) {
  A->OnKeyDown = [](TObject*, TKey& Key, TShiftState) { Key = 0; };
  QTest::keyClick(HostOf(A), Qt::Key_A);
  QTest::keyClick(HostOf(A), Qt::Key_Return);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a:keydown 65 0", "a:keypress 97",
                                              "a:keydown 13 0", "a:keypress 13"}));
}

TEST_F(QtKeysTest, TabMovingTheFocusTypesNothing) {
  QTest::keyClick(HostOf(A), Qt::Key_Tab);
  EXPECT_TRUE(B->Focused());
  EXPECT_EQ(Keys(), std::vector<std::string>{});  // neither the old control nor the new one
}

TEST_F(QtKeysTest, AKeyWithAltTypesNothing) {
  QTest::keyClick(HostOf(A), Qt::Key_A, Qt::AltModifier);  // Alt goes down first
  const std::string Alt = std::to_string(TShiftState{ssAlt}.Bits());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a:keydown 18 " + Alt, "a:keydown 65 " + Alt}));
}

// ---- closing ---------------------------------------------------------------------------

class TClosable : public TTestControl {
public:
  TClosable() { SetBounds(50, 60, 200, 100); }
  ~TClosable() override { ++GDestroyed; }
  static inline int GDestroyed = 0;
};

enum class THandler { None, Stay, Free, DeleteItself };

struct TCloseCase {
  const char* Name;
  THandler Handler;
  bool Visible;
  bool Destroyed;
};

class QtCloseTest : public ::testing::TestWithParam<TCloseCase> {
protected:
  void TearDown() override { Application().ProcessMessages(); }
};

TEST_P(QtCloseTest, TheControlDecidesWhatAClosedWindowBecomes) {
  const TCloseCase& C = GetParam();
  test::App();
  TClosable::GDestroyed = 0;
  auto* Control = new TClosable;
  Control->HandleNeeded();
  QPointer<QWidget> Host = QtWindows().HostWidget(Control);
  ASSERT_TRUE(Host);
  ASSERT_TRUE(Host->isWindow());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.data()));
  int Asked = 0;
  if (C.Handler != THandler::None) {
    Control->OnClose = [&, Control](TObject*, TCloseAction& Action) {
      ++Asked;
      switch (C.Handler) {
        case THandler::Stay: Action = caNone; break;
        case THandler::Free: Action = caFree; break;
        case THandler::DeleteItself: delete Control; break;
        case THandler::None: break;
      }
    };
  }
  // What the window manager's close button does.
  EXPECT_FALSE(Host->close());  // Qt never closes it on its own
  EXPECT_EQ(Asked, C.Handler == THandler::None ? 0 : 1);
  EXPECT_EQ(TClosable::GDestroyed, C.Destroyed ? 1 : 0);
  if (!C.Destroyed) {
    EXPECT_EQ(Control->Visible(), C.Visible);
    ASSERT_TRUE(Host);
    EXPECT_EQ(Host->isVisible(), C.Visible);
    EXPECT_EQ(QtWindows().HostWidget(Control), Host.data());  // the same window lives on
    delete Control;
  }
  EXPECT_EQ(TClosable::GDestroyed, 1);
  // The widget goes with the control, once.
  EXPECT_TRUE(test::WaitUntil([&] { return Host.isNull(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, QtCloseTest,
    ::testing::Values(TCloseCase{"NoHandlerHides", THandler::None, false, false},
                      TCloseCase{"NoneStaysOpen", THandler::Stay, true, false},
                      TCloseCase{"FreeDeletes", THandler::Free, false, true},
                      TCloseCase{"HandlerDeletingItIsNotFreedAgain", THandler::DeleteItself,
                                 false, true}),
    [](const ::testing::TestParamInfo<TCloseCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kirva
