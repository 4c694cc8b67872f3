/*
 * Checks the object model that the rest of the framework builds on: assignment between persistent
 * objects, class names, and the ownership, notification, loading and design states of components.
 * The component tests mostly use probes that append a line to a shared log when they are
 * destroyed, notified or loaded. A test builds a small ownership tree, empties the log, performs
 * the one action under test and compares the lines in exact order. The log has to outlive its
 * probes, because each of them writes to it from its destructor.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework/Classes.h"

using namespace kirva;
using ::testing::ElementsAre;

namespace {

// ---- persistent objects ---------------------------------------------------------------------

class TPoint3 : public TPersistent {
public:
  int X = 0;
};

class TLabelled : public TPersistent {
public:
  std::string Text;
  // Knows how to copy itself onto a TPoint3: the other direction of Assign.
  void AssignTo(TPersistent* Dest) const override {
    // The cast decides at run time whether the target is supported. Only the length is carried
    // over, so a Text of "four" sets X to 4.
    if (auto* P = dynamic_cast<TPoint3*>(Dest)) {
      P->X = static_cast<int>(Text.size());
      return;
    }
    // Any other target goes to the base version, which raises the conversion error; without this
    // call a failed assignment would pass silently.
    TPersistent::AssignTo(Dest);
  }
};

class TUnrelated : public TPersistent {};

TEST(PersistentTest, AssignBetweenUnrelatedClassesNamesBothClasses) {
  TPoint3 P;
  TUnrelated U;
  try {
    // The message names the source first and the target second, while the call is made on the
    // target.
    P.Assign(&U);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Cannot assign a TUnrelated to a TPoint3");
  }
  try {
    // A null source is reported like a wrong class, with "nil" in place of the class name.
    U.Assign(nullptr);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a nil to a TUnrelated");
  }
  TStringList L;
  TComponent C;
  try {
    L.Assign(&C);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TComponent to a TStringList");
  }
}

TEST(PersistentTest, ASourceThatKnowsTheTargetAssignsItself) {
  TPoint3 P;
  TLabelled L;
  L.Text = "four";
  // Assign is called on the target, yet TPoint3 knows nothing of TLabelled: the work is handed to
  // the source's AssignTo.
  P.Assign(&L);
  EXPECT_EQ(P.X, 4);
  // ...but only in the direction it knows.
  EXPECT_THROW(L.Assign(&P), EConvertError);
  // EXPECT_THROW checks only the type, so the call is repeated to read the message. This block
  // would pass if nothing were thrown; the check above rules that out.
  try {
    L.Assign(&P);
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TPoint3 to a TLabelled");
  }
}

template <typename T>
class TBox : public TPersistent {};

TEST(PersistentTest, ClassNameIsTheBareClassName) {
  TBox<TPoint3> Box;
  // Only the outer class loses its namespace; the template argument keeps its qualification.
  EXPECT_EQ(Box.ClassName(), "TBox<(anonymous namespace)::TPoint3>");
  TPoint3 P;
  TComponent C;
  TStringList L;
  EXPECT_EQ(P.ClassName(), "TPoint3");
  EXPECT_EQ(C.ClassName(), "TComponent");
  EXPECT_EQ(L.ClassName(), "TStringList");
  TObject* O = &L;
  EXPECT_EQ(O->ClassName(), "TStringList") << "the dynamic class";
}

// ---- components -----------------------------------------------------------------------------

struct TLog {
  std::vector<std::string> Lines;
  void Add(std::string S) { Lines.push_back(std::move(S)); }
};

// A component that writes what happens to it into a shared log.
class TProbe : public TComponent {
public:
  TProbe(TComponent* AOwner, std::string Id, TLog* Log)
      : TComponent(AOwner), FId(std::move(Id)), FLog(Log) {}
  ~TProbe() override {
    // Marks the probe and what it owns before anything is torn down, so listeners can see
    // csDestroying. The line is logged before the base destructor frees the owned components,
    // which is why an owner's line precedes theirs. By then this class's Notification override is
    // no longer reached, so a dying probe logs nothing about its own children.
    Destroying();
    FLog->Add("destroy " + FId);
  }
  const std::string& Id() const { return FId; }
  TComponent* Ref = nullptr;  // a reference the probe drops when it hears of a removal
  bool SawLoadingInLoaded = false;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    std::string Other = AComponent ? AComponent->Name() : "?";
    std::string State = AComponent && AComponent->ComponentState().Contains(csDestroying)
                            ? " (destroying)"
                            : "";
    FLog->Add(FId + (Operation == opInsert ? " hears insert " : " hears remove ") + Other +
              State);
    // Only the removal of the very object referred to clears the pointer; an insert or another
    // component leaves it alone.
    if (Operation == opRemove && AComponent == Ref) Ref = nullptr;
  }
  void Loaded() override {
    // Sampled before the base call, so it shows the state on entry whatever the base does to it.
    SawLoadingInLoaded = ComponentState().Contains(csLoading);
    TComponent::Loaded();
    FLog->Add("loaded " + FId);
  }

private:
  std::string FId;
  TLog* FLog;
};

// The name is set only after construction, so anything the owner hears during construction cannot
// carry it yet. Tests therefore clear the log after the setup. With a null Owner the caller must
// delete the result.
TProbe* MakeProbe(TComponent* Owner, const std::string& Id, TLog& Log) {
  auto* P = new TProbe(Owner, Id, &Log);
  P->SetName(Id);
  return P;
}

TEST(ComponentTest, TheOwnerDeletesWhatItOwnsLastFirst) {
  TLog Log;
  auto* Owner = MakeProbe(nullptr, "form", Log);
  auto* A = MakeProbe(Owner, "a", Log);
  auto* B = MakeProbe(Owner, "b", Log);
  auto* A1 = MakeProbe(A, "a1", Log);
  EXPECT_EQ(Owner->ComponentCount(), 2);
  EXPECT_EQ(Owner->Components(0), A);
  EXPECT_EQ(Owner->Components(1), B);
  EXPECT_EQ(A1->Owner(), A);
  EXPECT_EQ(B->ComponentIndex(), 1);
  // A component without an owner has no place in a list and answers -1.
  EXPECT_EQ(Owner->ComponentIndex(), -1);
  Log.Lines.clear();
  delete Owner;
  // The form logs first, then its list is emptied from the end: b, then a, and a's own child after
  // a. Siblings are not told of each other here, unlike when a single component is deleted.
  EXPECT_THAT(Log.Lines, ElementsAre("destroy form", "destroy b", "destroy a", "destroy a1"));
}

TEST(ComponentTest, ComponentsOutsideTheListRaise) {
  TComponent Owner;
  new TComponent(&Owner);
  try {
    Owner.Components(1);
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(Owner.Components(-1), EListError);
}

TEST(ComponentTest, DeletingAnOwnedComponentRemovesItAndTellsTheOwnerAndSiblings) {
  TLog Log;
  auto* Owner = MakeProbe(nullptr, "form", Log);
  auto* A = MakeProbe(Owner, "a", Log);
  auto* B = MakeProbe(Owner, "b", Log);
  // No FreeNotification is needed for this reference, because both have the same owner.
  B->Ref = A;
  Log.Lines.clear();
  delete A;
  EXPECT_EQ(Owner->ComponentCount(), 1);
  EXPECT_EQ(Owner->Components(0), B);
  EXPECT_EQ(B->Ref, nullptr) << "a sibling hears of the removal through the owner";
  // The sibling hears before the owner does, and the dying component's name and state can still be
  // read at that point.
  EXPECT_THAT(Log.Lines, ElementsAre("destroy a", "b hears remove a (destroying)",
                                     "form hears remove a (destroying)"));
  delete Owner;
}

TEST(ComponentTest, FindComponentIgnoresLetterCase) {
  TLog Log;
  TComponent Owner;
  MakeProbe(&Owner, "Raum Ä", Log);
  auto* B = MakeProbe(&Owner, "Lager", Log);
  // Case folding has to cover letters beyond ASCII, here Ä against ä.
  EXPECT_EQ(Owner.FindComponent("RAUM ä")->Name(), "Raum Ä");
  EXPECT_EQ(Owner.FindComponent("lAGER"), B);
  // The whole name must match; a leading part is not enough.
  EXPECT_EQ(Owner.FindComponent("Raum"), nullptr);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);
}

TEST(ComponentTest, InsertingIntoAnotherOwnerLeavesTheFirst) {
  TLog Log;
  auto* First = MakeProbe(nullptr, "first", Log);
  auto* Second = MakeProbe(nullptr, "second", Log);
  auto* C = MakeProbe(First, "c", Log);
  Log.Lines.clear();
  Second->InsertComponent(C);
  EXPECT_EQ(C->Owner(), Second);
  EXPECT_EQ(First->ComponentCount(), 0);
  EXPECT_EQ(Second->ComponentCount(), 1);
  // The old owner is told before the new one, and without "(destroying)", since the component only
  // moves.
  EXPECT_THAT(Log.Lines, ElementsAre("first hears remove c", "second hears insert c"));
  delete First;
  EXPECT_EQ(Second->ComponentCount(), 1) << "the first owner no longer deletes it";
  Log.Lines.clear();
  delete Second;
  EXPECT_THAT(Log.Lines, ElementsAre("destroy second", "destroy c"));
}

TEST(ComponentTest, FreeNotificationWorksBothWaysAndCanBeWithdrawn) {
  TLog Log;
  auto* A = MakeProbe(nullptr, "a", Log);
  auto* B = MakeProbe(nullptr, "b", Log);
  auto* C = MakeProbe(nullptr, "c", Log);
  A->Ref = B;
  // The two have no common owner, so A must ask to be told before it can rely on Ref being
  // cleared.
  A->FreeNotification(B);
  EXPECT_TRUE(A->ComponentState().Contains(csFreeNotification));
  A->FreeNotification(B);  // twice is once
  Log.Lines.clear();
  delete B;
  EXPECT_EQ(A->Ref, nullptr);
  EXPECT_THAT(Log.Lines, ElementsAre("destroy b", "a hears remove b (destroying)"));

  // The other direction: the one that asked goes first.
  C->FreeNotification(A);
  Log.Lines.clear();
  delete C;
  EXPECT_THAT(Log.Lines, ElementsAre("destroy c", "a hears remove c (destroying)"));

  auto* D = MakeProbe(nullptr, "d", Log);
  A->FreeNotification(D);
  // Withdrawn again, so deleting d leaves only its own line in the log.
  A->RemoveFreeNotification(D);
  Log.Lines.clear();
  delete D;
  EXPECT_THAT(Log.Lines, ElementsAre("destroy d"));
  Log.Lines.clear();
  delete A;
  EXPECT_THAT(Log.Lines, ElementsAre("destroy a")) << "no stale registration remains";
}

// An owner going away frees its components; one of them is watched by a component outside
// the owner, which hears of it while the whole owner is marked as destroying.
TEST(ComponentTest, NotificationsDuringAnOwnersDestruction) {
  TLog Log;
  auto* Form = MakeProbe(nullptr, "form", Log);
  auto* Grid = MakeProbe(Form, "grid", Log);
  auto* Outside = MakeProbe(nullptr, "outside", Log);
  Outside->Ref = Grid;
  // Outside is not owned by the form and hears of the grid only through this registration.
  Outside->FreeNotification(Grid);
  auto* Spare = MakeProbe(nullptr, "spare", Log);
  Spare->FreeNotification(Grid);
  Log.Lines.clear();
  delete Form;
  EXPECT_EQ(Outside->Ref, nullptr);
  // The latest registration is served first: spare registered after outside and is told before it.
  EXPECT_THAT(Log.Lines, ElementsAre("destroy form", "destroy grid",
                                     "spare hears remove grid (destroying)",
                                     "outside hears remove grid (destroying)"));
  delete Spare;
  delete Outside;
}

TEST(ComponentTest, AHandlerMayDeleteOtherWatchersWhileANotificationRuns) {
  TLog Log;
  auto* Watched = MakeProbe(nullptr, "watched", Log);
  auto* W1 = MakeProbe(nullptr, "w1", Log);
  auto* W2 = MakeProbe(nullptr, "w2", Log);
  W1->FreeNotification(Watched);
  W2->FreeNotification(Watched);
  // The killer hears first (the latest registration) and deletes w1, which is still waiting
  // to hear: the dying component must not call the deleted watcher.
  class TKiller : public TComponent {
  public:
    TComponent* Victim = nullptr;
    TComponent* Watched = nullptr;

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
      TComponent::Notification(AComponent, Operation);
      if (Operation == opRemove && AComponent == Watched && Victim) {
        TComponent* V = Victim;
        // Cleared before the delete, so that no later notification can delete the same object
        // twice.
        Victim = nullptr;
        delete V;
      }
    }
  };
  auto* Killer = new TKiller;
  Killer->Watched = Watched;
  Killer->Victim = W1;
  Killer->FreeNotification(Watched);
  Log.Lines.clear();
  delete Watched;
  // The registrations were w1, w2, killer, so the killer hears first, w1 dies unheard, and w2
  // still gets its turn.
  EXPECT_THAT(Log.Lines, ElementsAre("destroy watched", "destroy w1",
                                     "w2 hears remove watched (destroying)"));
  delete Killer;
  delete W2;
}

TEST(ComponentTest, LoadingEndsWithLoadedOnEveryComponentOwnedOnesFirst) {
  TLog Log;
  auto* Form = MakeProbe(nullptr, "form", Log);
  auto* A = MakeProbe(Form, "a", Log);
  auto* A1 = MakeProbe(A, "a1", Log);
  auto* B = MakeProbe(Form, "b", Log);
  Form->BeginLoading();
  for (TComponent* C : std::vector<TComponent*>{Form, A, A1, B}) {
    EXPECT_TRUE(C->ComponentState().Contains(csLoading));
    EXPECT_TRUE(C->ComponentState().Contains(csReading));
  }
  Log.Lines.clear();
  Form->EndLoading();
  // Each component comes after those it owns, and siblings keep their list order: a1 before a,
  // then b, and form last.
  EXPECT_THAT(Log.Lines, ElementsAre("loaded a1", "loaded a", "loaded b", "loaded form"));
  for (TProbe* C : {Form, A, A1, B}) {
    EXPECT_TRUE(C->SawLoadingInLoaded) << C->Id() << ": Loaded runs while still loading";
    EXPECT_FALSE(C->ComponentState().Contains(csLoading)) << C->Id();
    EXPECT_FALSE(C->ComponentState().Contains(csReading)) << C->Id();
  }
  delete Form;
}

TEST(ComponentTest, DesigningSpreadsToOwnedAndNewComponentsAndReachesTheDesignerHook) {
  TLog Log;
  auto* Form = MakeProbe(nullptr, "form", Log);
  auto* A = MakeProbe(Form, "a", Log);
  std::vector<TComponent*> Modified;
  // The hook is static, shared by all components, and captures a local vector by reference, so it
  // has to be reset before the test ends.
  TComponent::SetDesignerHook([&](TComponent* Root) { Modified.push_back(Root); });
  A->DesignerModified();
  EXPECT_TRUE(Modified.empty()) << "nothing to tell outside a designer";
  Form->SetDesigning(true);
  EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
  auto* B = MakeProbe(A, "b", Log);
  EXPECT_TRUE(B->ComponentState().Contains(csDesigning)) << "joins a designed owner";
  B->DesignerModified();
  // The hook receives the top of the ownership chain, b to a to form, not the component that was
  // modified.
  EXPECT_THAT(Modified, ElementsAre(Form));
  // With false as the second argument the change stays on the form, and its components keep
  // csDesigning.
  Form->SetDesigning(false, false);
  EXPECT_FALSE(Form->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
  TComponent::SetDesignerHook(nullptr);
  delete Form;
}

TEST(ComponentTest, DestroyingMarksTheWholeTree) {
  TComponent Form;
  auto* A = new TComponent(&Form);
  auto* A1 = new TComponent(A);
  EXPECT_FALSE(A1->ComponentState().Contains(csDestroying));
  // This only sets the state and frees nothing, so the whole tree can still be used; the children
  // go when Form leaves scope.
  Form.Destroying();
  EXPECT_TRUE(Form.ComponentState().Contains(csDestroying));
  EXPECT_TRUE(A->ComponentState().Contains(csDestroying));
  EXPECT_TRUE(A1->ComponentState().Contains(csDestroying));
  Form.SetTag(7);
  EXPECT_EQ(Form.Tag(), 7);
}

}  // namespace
