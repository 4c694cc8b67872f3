// The object model: persistent objects with Assign, components with owners, names, states
// and removal notification, collections whose owner hears of every change, and string
// lists with an object per entry.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"
#include "Framework/Types.h"

namespace kirva {

class KIRVA_FRAMEWORK_API TObject {
public:
  virtual ~TObject() = default;
  // The class's own name without namespace ("TKIRVAAppt"), as used in messages.
  virtual std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class KIRVA_FRAMEWORK_API TPersistent : public TObject {
public:
  // Copies what Source has that this class knows. The default asks Source to AssignTo
  // this, whose default raises EConvertError "Cannot assign a <Source> to a <Dest>"
  // ("nil" for a null Source).
  virtual void Assign(const TPersistent* Source);
  // The object this one is published under, for names in the designer.
  virtual TPersistent* GetOwner() const { return nullptr; }

protected:
  virtual void AssignTo(TPersistent* Dest) const;
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum TComponentStateItem {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
  csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

// A component is owned by another (which deletes it) or by nobody; any component may also
// be deleted directly, and then leaves its owner and tells everyone who asked.
class KIRVA_FRAMEWORK_API TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t Value) { FTag = Value; }
  TComponentState ComponentState() const { return FComponentState; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;  // EListError outside 0..Count-1
  TComponent* FindComponent(const std::string& AName) const;
  int ComponentIndex() const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  // Asks AComponent to call this one's Notification(AComponent, opRemove) when it goes,
  // whoever owns it. Mutual, as the registration is in such frameworks.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Streaming stand-in: between BeginLoading and EndLoading this component and everything
  // it owns carry csLoading; EndLoading calls Loaded on each, owned ones first.
  void BeginLoading();
  void EndLoading();
  // Marks this component and what it owns as being edited in a designer.
  void SetDesigning(bool Value, bool SetChildren = true);
  // Sets csDestroying here and on everything owned. Derived destructors call it first so
  // that notifications sent while they tear down see the state.
  void Destroying();

  // Tells the designer, when one is attached, that the form holding this component changed.
  void DesignerModified();
  using TDesignerHook = std::function<void(TComponent* Root)>;
  static void SetDesignerHook(TDesignerHook Hook);

  TPersistent* GetOwner() const override { return FOwner; }

protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void Loaded();
  void SetComponentStateItem(TComponentStateItem Item, bool On);

private:
  void RemoveNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::intptr_t FTag = 0;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

// ---- collections -------------------------------------------------------------------------
class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class KIRVA_FRAMEWORK_API TCollectionItem : public TPersistent {
public:
  // Joins Collection (when not null) at its end.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;  // leaves its collection

  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* Value);
  int Index() const;
  // Moves the item to Value (EListError outside 0..Count-1); overridable, so that an item
  // class may refuse moves its collection's order does not allow.
  virtual void SetIndex(int Value);
  int ID() const { return FID; }
  virtual std::string DisplayName() const;
  // The default tells the collection that this item changed; items with a name of their
  // own store it.
  virtual void SetDisplayName(const std::string& Value);
  TPersistent* GetOwner() const override;

protected:
  // Tells the collection: Update(this), or Update(nullptr) when AllItems.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class KIRVA_FRAMEWORK_API TCollection : public TPersistent {
public:
  // Makes the items Add and Insert create; it must pass the collection to the item's
  // constructor (which joins it).
  using TItemFactory = std::function<TCollectionItem*(TCollection* Collection)>;
  explicit TCollection(TItemFactory Factory);
  ~TCollection() override;

  // The new item is announced (Notify cnAdded, then Update) after it is fully constructed.
  // An item constructed directly on a collection is announced from its base constructor,
  // before its derived members exist; collections whose Update reads those members are
  // filled through Add and Insert.
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);  // EListError outside 0..Count
  void Delete(int Index);  // EListError outside 0..Count-1
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const;  // EListError outside 0..Count-1
  TCollectionItem* FindItemID(int ID) const;

  // Update runs once, for everything, when the outermost EndUpdate ends.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Rebuilds this collection as a copy of another collection's items (each item's Assign).
  void Assign(const TPersistent* Source) override;

protected:
  // Runs on every add, remove and change (outside BeginUpdate/EndUpdate); Item is the item
  // whose own values changed, or null when the list itself changed (add, remove, move) or
  // everything may have.
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void MoveItem(TCollectionItem* Item, int NewIndex);

  TCollectionItem* CreateItem(int Index);

  TItemFactory FFactory;
  std::vector<TCollectionItem*> FItems;
  int FNextID = 0;
  int FUpdateCount = 0;
  // Set while Add or Insert constructs an item: the item joins the list from its base
  // constructor, but the collection announces it (Notify, Update) only once the whole
  // item exists, so an Update override may use the derived item's members.
  bool FConstructing = false;
};

// ---- string lists ------------------------------------------------------------------------
enum TDuplicates { dupIgnore, dupAccept, dupError };

class KIRVA_FRAMEWORK_API TStrings : public TPersistent {
public:
  virtual int Count() const = 0;
  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* Object) { PutObject(Index, Object); }

  virtual int Add(const std::string& S);
  virtual int AddObject(const std::string& S, TObject* Object);
  void AddStrings(const TStrings& Strings);
  virtual void Insert(int Index, const std::string& S) = 0;
  void InsertObject(int Index, const std::string& S, TObject* Object);
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual void Move(int CurIndex, int NewIndex);
  virtual void Exchange(int Index1, int Index2);
  // Case-insensitive (SameText) unless a list says otherwise; -1 when absent.
  virtual int IndexOf(const std::string& S) const;
  int IndexOfObject(const TObject* Object) const;
  int IndexOfName(const std::string& Name) const;
  std::string Values(const std::string& Name) const;

  // Lines joined with "\r\n" after every line; SetText splits on CR, LF or CR LF.
  std::string Text() const;
  void SetText(const std::string& Value);
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  void Assign(const TPersistent* Source) override;
  bool Equals(const TStrings& Other) const;

protected:
  virtual std::string Get(int Index) const = 0;
  virtual void Put(int Index, const std::string& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* Object);
  virtual void SetUpdateState(bool Updating);
  virtual bool CaseSensitiveCompare() const { return false; }

private:
  int FUpdateCount = 0;
};

// Every change is framed by OnChanging and OnChange (Sender = the list), held back between
// BeginUpdate and EndUpdate: the first BeginUpdate fires OnChanging once, the last EndUpdate
// OnChange once. A sorted list orders itself: Insert, SetStrings and Move raise EListError
// "Operation not allowed on sorted list" on it and change nothing; Add puts the line where
// it belongs, with Duplicates deciding about equal lines (dupError raises "String list does
// not allow duplicates").
class KIRVA_FRAMEWORK_API TStringList : public TStrings {
public:
  TStringList() = default;
  ~TStringList() override;  // deletes its objects when OwnsObjects

  int Count() const override { return static_cast<int>(FList.size()); }
  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* Object) override;
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, TObject* Object);
  void Delete(int Index) override;
  void Clear() override;
  void Move(int CurIndex, int NewIndex) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const std::string& S) const override;
  // Binary search of a sorted list; Index is where S is or would go.
  bool Find(const std::string& S, int& Index) const;
  // Stable; a list that is already Sorted stays as it is.
  void Sort();
  void CustomSort(const std::function<int(TStringList* List, int Index1, int Index2)>& Compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* Object) override;
  void SetUpdateState(bool Updating) override;
  bool CaseSensitiveCompare() const override { return FCaseSensitive; }
  virtual void Changed();
  virtual void Changing();
  int CompareStrings(const std::string& A, const std::string& B) const;

private:
  struct TItem {
    std::string S;
    TObject* Object = nullptr;
  };
  void CheckIndex(int Index) const;
  void InsertItem(int Index, const std::string& S, TObject* Object);

  std::vector<TItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
};

// "List index out of bounds (<Index>)", raised by the lists above.
[[noreturn]] KIRVA_FRAMEWORK_API void ListIndexError(int Index);

}  // namespace kirva
