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

/// The root of the object model: a virtual destructor and the class's name.
class KIRVA_FRAMEWORK_API TObject {
public:
  virtual ~TObject() = default;
  /// The class's own name without namespace ("TKIRVAAppt"), as used in messages.
  virtual std::string ClassName() const;
};

/// An event with nothing to tell but who fired it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// An object whose values can be copied from another (Assign), as published properties are.
class KIRVA_FRAMEWORK_API TPersistent : public TObject {
public:
  /// Copies what Source has that this class knows. The default asks Source to AssignTo
  /// this, whose default raises EConvertError "Cannot assign a <Source> to a <Dest>"
  /// ("nil" for a null Source).
  virtual void Assign(const TPersistent* Source);
  /// The object this one is published under, for names in the designer.
  virtual TPersistent* GetOwner() const { return nullptr; }

protected:
  /// Copies this object's values into Dest, for a Dest class that does not know this one;
  /// the default raises Dest's AssignError.
  virtual void AssignTo(TPersistent* Dest) const;
  /// Raises EConvertError "Cannot assign a <Source's class> to a <this class>" ("nil" for
  /// a null Source).
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

/// What a component is going through (TComponent::ComponentState): loading, being read
/// or written, being destroyed, being designed, and the like.
enum TComponentStateItem {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
  csFixups, csFreeNotification, csInline, csDesignInstance
};
/// A set of component states.
using TComponentState = TSet<TComponentStateItem>;

/// What TComponent::Notification reports: a component joined or is leaving.
enum TOperation { opInsert, opRemove };

/// A component is owned by another (which deletes it) or by nobody; any component may also
/// be deleted directly, and then leaves its owner and tells everyone who asked.
class KIRVA_FRAMEWORK_API TComponent : public TPersistent {
public:
  /// A component owned by AOwner (InsertComponent), or by nobody.
  explicit TComponent(TComponent* AOwner = nullptr);
  /// Sets csDestroying, sends Notification(this, opRemove) to every component registered by
  /// FreeNotification, deletes what it owns (last first) and leaves its owner.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  /// The component that deletes this one, nullptr for none.
  TComponent* Owner() const { return FOwner; }
  ///@{
  /// The component's name, found by the owner's FindComponent; any text, not checked.
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);
  ///@}
  ///@{
  /// A value of the application's own, not used by the framework (0 by default).
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t Value) { FTag = Value; }
  ///@}
  /// Loading, designing, destroying and the other states the component is in.
  TComponentState ComponentState() const { return FComponentState; }

  /// The number of components this one owns, in the order they joined.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;  ///< EListError outside 0..Count-1
  /// The owned component named AName (any letter case); nullptr when there is none or
  /// AName is empty.
  TComponent* FindComponent(const std::string& AName) const;
  /// This component's index among its owner's, -1 without an owner.
  int ComponentIndex() const;
  /// Takes ownership of AComponent (from its previous owner), makes it designed when this
  /// one is, and sends Notification(AComponent, opInsert); nullptr does nothing.
  void InsertComponent(TComponent* AComponent);
  /// Gives up ownership of AComponent without deleting it and sends Notification(AComponent,
  /// opRemove) unless this one is being destroyed; a component owned elsewhere is left alone.
  void RemoveComponent(TComponent* AComponent);
  /// Deletes every owned component, last first.
  void DestroyComponents();

  /// Asks AComponent to call this one's Notification(AComponent, opRemove) when it goes,
  /// whoever owns it. Mutual, as the registration is in such frameworks.
  void FreeNotification(TComponent* AComponent);
  /// Undoes FreeNotification, both ways; nullptr does nothing.
  void RemoveFreeNotification(TComponent* AComponent);

  ///@{
  /// Streaming stand-in: between BeginLoading and EndLoading this component and everything
  /// it owns carry csLoading; EndLoading calls Loaded on each, owned ones first.
  void BeginLoading();
  void EndLoading();
  ///@}
  /// Marks this component and what it owns as being edited in a designer.
  void SetDesigning(bool Value, bool SetChildren = true);
  /// Sets csDestroying here and on everything owned. Derived destructors call it first so
  /// that notifications sent while they tear down see the state.
  void Destroying();

  /// Tells the designer, when one is attached, that the form holding this component changed.
  void DesignerModified();
  ///@{
  /// What DesignerModified calls, with the topmost owner of the changed component; one for
  /// the whole process, empty by default (no designer).
  using TDesignerHook = std::function<void(TComponent* Root)>;
  static void SetDesignerHook(TDesignerHook Hook);
  ///@}

  /// The owner.
  TPersistent* GetOwner() const override { return FOwner; }

protected:
  /// AComponent joined (opInsert) or left (opRemove) this owner, or a component this one
  /// asked FreeNotification of is going. The default passes removals on to every owned
  /// component, so a component hears of the removal of a sibling it refers to; overrides
  /// drop their references to AComponent and call it.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  /// Runs once loading ends (EndLoading), after the owned components' own; the default
  /// clears csLoading, so overrides bring the component in line and then call it.
  virtual void Loaded();
  /// Sets (On) or clears one state.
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

/// What TCollection::Notify reports about an item: it joined, it is leaving, it is about
/// to be deleted.
enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

/// One item of a TCollection; deleting it takes it out of its collection.
class KIRVA_FRAMEWORK_API TCollectionItem : public TPersistent {
public:
  /// Joins Collection (when not null) at its end.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;  ///< leaves its collection

  ///@{
  /// The collection the item belongs to (nullptr: none). Setting it leaves the old one
  /// and joins the new one at its end, each announced as the collection's changes are.
  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* Value);
  ///@}
  /// The item's place in its collection, -1 outside one.
  int Index() const;
  /// Moves the item to Value (EListError outside 0..Count-1); overridable, so that an item
  /// class may refuse moves its collection's order does not allow.
  virtual void SetIndex(int Value);
  /// A number the collection gave the item when it joined, unique in that collection and
  /// never reused by it (FindItemID).
  int ID() const { return FID; }
  /// The item's name in a designer's list; the default is the class name.
  virtual std::string DisplayName() const;
  /// The default tells the collection that this item changed; items with a name of their
  /// own store it.
  virtual void SetDisplayName(const std::string& Value);
  /// The collection.
  TPersistent* GetOwner() const override;

protected:
  /// Tells the collection: Update(this), or Update(nullptr) when AllItems.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

/// An ordered list of owned items of one kind, whose Update hears of every add, remove and
/// change. Deleting the collection deletes its items without announcing each.
class KIRVA_FRAMEWORK_API TCollection : public TPersistent {
public:
  /// Makes the items Add and Insert create; it must pass the collection to the item's
  /// constructor (which joins it).
  using TItemFactory = std::function<TCollectionItem*(TCollection* Collection)>;
  /// An empty collection whose Add and Insert make items with Factory (an empty Factory
  /// makes plain TCollectionItem objects).
  explicit TCollection(TItemFactory Factory);
  /// Deletes every item, quietly.
  ~TCollection() override;

  /// The new item is announced (Notify cnAdded, then Update) after it is fully constructed.
  /// An item constructed directly on a collection is announced from its base constructor,
  /// before its derived members exist; collections whose Update reads those members are
  /// filled through Add and Insert.
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);  ///< EListError outside 0..Count
  void Delete(int Index);  ///< EListError outside 0..Count-1
  /// Deletes every item, announced as one change.
  void Clear();
  /// The number of items.
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const;  ///< EListError outside 0..Count-1
  /// The item whose ID is ID, nullptr when none is.
  TCollectionItem* FindItemID(int ID) const;

  ///@{
  /// Holds back Update while changes are made: it runs once, for everything (Item null),
  /// at every EndUpdate that leaves the count at 0; an EndUpdate without BeginUpdate does
  /// nothing. UpdateCount is the number of BeginUpdate calls not yet ended.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  ///@}

  /// Rebuilds this collection as a copy of another collection's items (each item's Assign).
  void Assign(const TPersistent* Source) override;

protected:
  /// Runs on every add, remove and change (outside BeginUpdate/EndUpdate); Item is the item
  /// whose own values changed, or null when the list itself changed (add, remove, move) or
  /// everything may have.
  virtual void Update(TCollectionItem* Item);
  /// Item joined (cnAdded), is leaving (cnExtracting) or is about to be deleted by Delete
  /// (cnDeleting); runs also inside BeginUpdate. The default does nothing.
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  /// Update(nullptr), unless BeginUpdate holds it back.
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
  /// Set while Add or Insert constructs an item: the item joins the list from its base
  /// constructor, but the collection announces it (Notify, Update) only once the whole
  /// item exists, so an Update override may use the derived item's members.
  bool FConstructing = false;
};

// ---- string lists ------------------------------------------------------------------------
/// What a sorted TStringList does with a line equal to one it holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

/// A list of text lines, each with an object pointer of the caller's (not owned unless a
/// list says so). Indexes outside 0..Count()-1 raise EListError "List index out of bounds
/// (<Index>)".
class KIRVA_FRAMEWORK_API TStrings : public TPersistent {
public:
  /// The number of lines.
  virtual int Count() const = 0;
  ///@{
  /// The line at Index, and its replacement.
  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  ///@}
  ///@{
  /// The object of the line at Index (nullptr: none), and its replacement.
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* Object) { PutObject(Index, Object); }
  ///@}

  /// Adds S (with Object, or none) and returns its index: at the end, unless the list
  /// decides otherwise (a sorted TStringList).
  virtual int Add(const std::string& S);
  /// Add, with Object as the line's object.
  virtual int AddObject(const std::string& S, TObject* Object);
  /// Adds every line of Strings with its object, as one change; a list may add itself.
  void AddStrings(const TStrings& Strings);
  /// Inserts S before the line at Index (Count() appends).
  virtual void Insert(int Index, const std::string& S) = 0;
  /// Insert, with Object as the line's object.
  void InsertObject(int Index, const std::string& S, TObject* Object);
  /// Removes the line at Index.
  virtual void Delete(int Index) = 0;
  /// Removes every line.
  virtual void Clear() = 0;
  /// Moves the line at CurIndex, with its object, so that it ends at NewIndex.
  virtual void Move(int CurIndex, int NewIndex);
  /// Swaps two lines with their objects.
  virtual void Exchange(int Index1, int Index2);
  /// Case-insensitive (SameText) unless a list says otherwise; -1 when absent.
  virtual int IndexOf(const std::string& S) const;
  /// The first line whose object is Object, -1 when none.
  int IndexOfObject(const TObject* Object) const;
  /// The first "name=value" line whose name (the text before the first '=') is Name, in
  /// the list's letter-case rule; -1 when none.
  int IndexOfName(const std::string& Name) const;
  /// The value of the first "name=value" line of Name (IndexOfName); empty when none.
  std::string Values(const std::string& Name) const;

  ///@{
  /// Lines joined with "\r\n" after every line; SetText splits on CR, LF or CR LF and
  /// replaces every line (objects dropped), as one change.
  std::string Text() const;
  void SetText(const std::string& Value);
  ///@}
  ///@{
  /// The lines separated by commas, a line quoted ("" for a quote in it) when it is empty
  /// or holds a blank, a control character, a comma or a quote. SetCommaText replaces every
  /// line with the items of Value, which are separated by commas or runs of blanks (a
  /// quoted item may hold both; a trailing comma adds one empty item), as one change.
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);
  ///@}

  ///@{
  /// Frames a run of changes: the first BeginUpdate and the EndUpdate that ends the last
  /// call SetUpdateState (a TStringList fires OnChanging and OnChange once for the run).
  /// An EndUpdate without BeginUpdate does nothing. UpdateCount is the number not yet ended.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  ///@}

  /// Replaces every line with Source's lines and objects when Source is a string list (a
  /// list assigned to itself stays as it is); any other class raises EConvertError.
  void Assign(const TPersistent* Source) override;
  /// The same lines in the same order, letter case counting; objects are not compared.
  bool Equals(const TStrings& Other) const;

protected:
  /// The line at Index, for Strings.
  virtual std::string Get(int Index) const = 0;
  /// Replaces the line at Index, keeping its object; the default deletes and inserts.
  virtual void Put(int Index, const std::string& S);
  /// The object at Index; the default has none (nullptr).
  virtual TObject* GetObject(int Index) const;
  /// Replaces the object at Index; the default ignores it.
  virtual void PutObject(int Index, TObject* Object);
  /// The first BeginUpdate (Updating true) and the last EndUpdate (false); the default does
  /// nothing.
  virtual void SetUpdateState(bool Updating);
  /// Whether IndexOf and IndexOfName compare with letter case; false here.
  virtual bool CaseSensitiveCompare() const { return false; }

private:
  int FUpdateCount = 0;
};

/// Every change is framed by OnChanging and OnChange (Sender = the list), held back between
/// BeginUpdate and EndUpdate: the first BeginUpdate fires OnChanging once, the last EndUpdate
/// OnChange once. A sorted list orders itself: Insert, SetStrings and Move raise EListError
/// "Operation not allowed on sorted list" on it and change nothing; Add puts the line where
/// it belongs, with Duplicates deciding about equal lines (dupError raises "String list does
/// not allow duplicates").
class KIRVA_FRAMEWORK_API TStringList : public TStrings {
public:
  /// An empty list: unsorted, case-insensitive, dupIgnore, not owning its objects.
  TStringList() = default;
  ~TStringList() override;  ///< deletes its objects when OwnsObjects

  int Count() const override { return static_cast<int>(FList.size()); }
  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* Object) override;
  void Insert(int Index, const std::string& S) override;
  /// Insert, with Object as the line's object; EListError on a sorted list.
  void InsertObject(int Index, const std::string& S, TObject* Object);
  /// Removes the line at Index, deleting its object when OwnsObjects.
  void Delete(int Index) override;
  void Clear() override;
  void Move(int CurIndex, int NewIndex) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const std::string& S) const override;
  /// Binary search of a sorted list; Index is where S is or would go.
  bool Find(const std::string& S, int& Index) const;
  /// Stable; a list that is already Sorted stays as it is.
  void Sort();
  /// Orders the lines by Compare (negative: the line at Index1 goes first), stable, as one
  /// change; Compare sees the indexes of the list as it stood before sorting. Does nothing
  /// on a Sorted list or one with fewer than two lines.
  void CustomSort(const std::function<int(TStringList* List, int Index1, int Index2)>& Compare);

  ///@{
  /// A sorted list keeps its lines in order (CompareStrings) itself; turning it on sorts
  /// the list. Off by default.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  ///@}
  ///@{
  /// What Add does with a line equal to one a sorted list holds: dupIgnore (the default)
  /// adds nothing and returns the held line's index, dupAccept adds it before the equal
  /// ones, dupError raises EListError. Unsorted lists accept every line.
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  ///@}
  ///@{
  /// Whether searching and sorting compare with letter case (default false); a change
  /// sorts a sorted list again.
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  ///@}
  ///@{
  /// Whether the list deletes the objects of its lines: when a line is deleted, its object
  /// replaced, the list cleared or the list deleted. Off by default.
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  ///@}

  /// Fires after each change, or once at the end of a BeginUpdate run.
  TNotifyEvent OnChange;
  /// Fires before each change, or once at the start of a BeginUpdate run.
  TNotifyEvent OnChanging;

protected:
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* Object) override;
  void SetUpdateState(bool Updating) override;
  bool CaseSensitiveCompare() const override { return FCaseSensitive; }
  /// Fires OnChange unless an update run holds it back.
  virtual void Changed();
  /// Fires OnChanging unless an update run holds it back.
  virtual void Changing();
  /// The order of two lines for sorting and searching: CompareStr or CompareText by
  /// CaseSensitive (negative, 0, positive).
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

/// "List index out of bounds (<Index>)", raised by the lists above.
[[noreturn]] KIRVA_FRAMEWORK_API void ListIndexError(int Index);

}  // namespace kirva
