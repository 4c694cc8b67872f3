/*
 * Implements the ownership tree and the run-time class names of the framework's objects. An owner
 * holds its components in a list and each component points back to its owner; inserting, removing
 * and destroying keep the two in step. Notification carries removals down the tree, while
 * free-notification links join components regardless of owner and are held on both sides. Loading,
 * designing and destroying states spread from an owner to what it owns. Assignment between
 * persistent objects is a double dispatch that ends in an exception when neither side handles it.
 */
#include "Framework/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace kirva {

std::string TObject::ClassName() const {
  const char* Mangled = typeid(*this).name();
  int Status = 0;
  // The demangler allocates its result with malloc, hence free below, which also accepts the null
  // of a failure; the mangled name then stands in.
  char* Demangled = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
  std::string Name = Status == 0 && Demangled ? Demangled : Mangled;
  std::free(Demangled);
  // The last scope outside template arguments: "kirva::TList<kirva::TItem>" is "TList<...>".
  size_t Start = 0;
  int Depth = 0;
  // For "kirva::TList<kirva::TItem>" the "::" at 5 sets Start to 7, the inner one is skipped at
  // depth 1, and "TList<kirva::TItem>" is returned. Writing I + 1 < size keeps an empty name from
  // wrapping around.
  for (size_t I = 0; I + 1 < Name.size(); ++I) {
    if (Name[I] == '<') ++Depth;
    else if (Name[I] == '>') --Depth;
    else if (Depth == 0 && Name[I] == ':' && Name[I + 1] == ':') Start = I + 2;
  }
  return Name.substr(Start);
}

// ---- TPersistent -------------------------------------------------------------------------
void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

// Reached when the source has no override of its own; the error is raised on Dest so that the
// message names both classes.
void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string SourceName = Source ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

// ---- TComponent --------------------------------------------------------------------------
namespace {
// A function-local static is constructed on first use, so the hook can be set during static
// initialisation of other units.
TComponent::TDesignerHook& DesignerHook() {
  static TComponent::TDesignerHook Hook;
  return Hook;
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Marks the whole subtree first, so that RemoveComponent sends no notifications from owners that
  // are themselves going away.
  Destroying();
  // Tell everyone who asked; each may remove further entries while it hears of it.
  while (!FFreeNotifies.empty()) {
    TComponent* Other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // The link is cut on both sides before Other is told, so Other keeps no entry for this object.
    auto& Theirs = Other->FFreeNotifies;
    Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
    Other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& Value) { FName = Value; }

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& L = FOwner->FComponents;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // A component has one owner at a time; the old one drops it and announces opRemove before the
  // new one takes it.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent),
                    FComponents.end());
  AComponent->FOwner = nullptr;
  if (!FComponentState.Contains(csDestroying)) Notification(AComponent, opRemove);
}

void TComponent::DestroyComponents() {
  // Last first, as an owner frees what it owns; each destructor leaves the list itself.
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    FComponents.pop_back();
    // With the owner cleared, the destructor skips RemoveComponent, so this owner sends no
    // opRemove for C.
    C->FOwner = nullptr;
    delete C;
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  auto Add = [](std::vector<TComponent*>& L, TComponent* C) {
    if (std::find(L.begin(), L.end(), C) == L.end()) L.push_back(C);
  };
  // Recorded on both sides, without duplicates, so whichever is destroyed first informs the other.
  Add(FFreeNotifies, AComponent);
  Add(AComponent->FFreeNotifies, this);
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                      FFreeNotifies.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // An owner passes removals on to what it owns, so a component hears of the removal of a
  // sibling it refers to.
  if (Operation != opRemove || !AComponent) return;
  for (size_t I = FComponents.size(); I-- > 0;) {
    if (I >= FComponents.size()) continue;
    TComponent* C = FComponents[I];
    if (C != AComponent) C->Notification(AComponent, opRemove);
  }
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  FComponentState.Include(csReading);
  for (TComponent* C : FComponents) C->BeginLoading();
}

void TComponent::EndLoading() {
  // Iterates over a copy because Loaded handlers may change the list; a component no longer owned
  // is passed over without being dereferenced.
  std::vector<TComponent*> Owned = FComponents;
  for (TComponent* C : Owned)
    if (std::find(FComponents.begin(), FComponents.end(), C) != FComponents.end())
      C->EndLoading();
  FComponentState.Exclude(csReading);
  // Owned components finish first, so Loaded here can rely on theirs having run.
  Loaded();
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentStateItem(csDesigning, Value);
  if (SetChildren)
    for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::Destroying() {
  // The early return makes repeated calls harmless: an owned component's destructor calls this
  // again after its owner already marked it.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::SetComponentStateItem(TComponentStateItem Item, bool On) {
  if (On) FComponentState.Include(Item);
  else FComponentState.Exclude(Item);
}

void TComponent::DesignerModified() {
  if (!FComponentState.Contains(csDesigning)) return;
  TComponent* Root = this;
  while (Root->FOwner) Root = Root->FOwner;
  // The hook receives the outermost owner, not the component that changed; without a hook nothing
  // happens.
  if (auto& Hook = DesignerHook()) Hook(Root);
}

void TComponent::SetDesignerHook(TDesignerHook Hook) { DesignerHook() = std::move(Hook); }

void ListIndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace kirva
