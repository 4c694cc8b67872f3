// Collections and string lists.
#include <algorithm>
#include <iterator>
#include <numeric>

#include "Framework/Classes.h"

namespace kirva {

namespace {

// Sets a flag for a scope and puts back what it was, also when an exception passes (an
// item's constructor may itself add items).
class TFlagGuard {
public:
  // FSaved takes the old value before the body sets the flag. With two guards nested on one flag,
  // the inner one puts back true and only the outer one puts back false.
  explicit TFlagGuard(bool& Flag) : FFlag(Flag), FSaved(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = FSaved; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
  bool FSaved;
};

// Pairs BeginUpdate with EndUpdate for a scope, also when an exception leaves it. Guards may nest,
// since both kinds of list used here count their updates.
template <typename TList>
class TUpdateGuard {
public:
  explicit TUpdateGuard(TList& List) : FList(List) { FList.BeginUpdate(); }
  ~TUpdateGuard() { FList.EndUpdate(); }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
  TList& FList;
};

[[noreturn]] void SortedListError() {
  throw EListError("Operation not allowed on sorted list");
}

}  // namespace

// ---- TCollectionItem ---------------------------------------------------------------------
TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// FCollection is not written here: RemoveItem clears it and InsertItem sets it. Leaving comes
// before joining, so an item is never in two collections, and the destructor leaves through the
// same path with nullptr.
void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& L = FCollection->FItems;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

// Value is the position the item has afterwards. Since several items may shift, the change is
// announced for the whole collection rather than for this item.
void TCollectionItem::SetIndex(int Value) {
  if (!FCollection) return;
  int Cur = Index();
  if (Cur == Value) return;
  if (Value < 0 || Value >= FCollection->Count()) ListIndexError(Value);
  FCollection->MoveItem(this, Value);
  Changed(true);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

// Passing nullptr to Update means the whole collection changed, otherwise only this item did. A
// change of one item inside BeginUpdate/EndUpdate is dropped here and covered by the
// Update(nullptr) of the last EndUpdate.
void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0)
    FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection -------------------------------------------------------------------------
TCollection::TCollection(TItemFactory Factory) : FFactory(std::move(Factory)) {}

// Each delete runs the item's destructor, which takes it out of FItems through RemoveItem, and
// that is what ends the loop. The raised count keeps Update from being called.
TCollection::~TCollection() {
  // Quietly: a collection going away tells nobody about each item it frees.
  FUpdateCount = 1;
  while (!FItems.empty()) delete FItems.back();
}

// The new item joins at the end and is then moved to its place. Inserting at 1 into three items:
// the constructor puts it at 3, Count becomes 4, and since 1 is not 3 it is moved. Index may equal
// Count, which appends.
TCollectionItem* TCollection::CreateItem(int Index) {
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  TCollectionItem* Item;
  {
    // While the flag is set InsertItem announces nothing, because the item's derived constructors
    // have not run yet. The inner scope drops the flag before the announcements below.
    TFlagGuard Constructing(FConstructing);
    Item = FFactory ? FFactory(this) : new TCollectionItem(this);
  }
  if (!Item) return nullptr;
  if (Item->FCollection != this) {
    // A factory that made the item without the collection: it joins now, announced at once.
    Item->SetCollection(this);
    // SetIndex rather than MoveItem: the item was already announced at the end of the list, so its
    // move needs an announcement of its own.
    if (Index != Count() - 1) Item->SetIndex(Index);
    return Item;
  }
  if (Index != Count() - 1) MoveItem(Item, Index);
  Notify(Item, cnAdded);
  Changed();
  return Item;
}

TCollectionItem* TCollection::Add() { return CreateItem(Count()); }

TCollectionItem* TCollection::Insert(int Index) { return CreateItem(Index); }

// cnDeleting is sent while the item is still whole. The delete then leads to RemoveItem, which
// sends cnExtracting from the base destructor, when the derived part of the item is already gone.
// An index outside raises in Items.
void TCollection::Delete(int Index) {
  TCollectionItem* Item = Items(Index);
  Notify(Item, cnDeleting);
  delete Item;
}

// Items get cnExtracting but no cnDeleting, and one Update(nullptr) follows when the guard ends.
// An empty collection announces nothing.
void TCollection::Clear() {
  if (FItems.empty()) return;
  TUpdateGuard<TCollection> Guard(*this);
  while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

// IDs come from a counter that InsertItem only raises, so unlike an index an ID stays the same
// when items move or others are deleted.
TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* Item : FItems)
    if (Item->FID == ID) return Item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

// Changed does nothing until the count is back at zero. The Update then comes whether or not
// anything changed in between, and an unmatched call is ignored.
void TCollection::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  Changed();
}

// New items are made by this collection's own factory and filled by their Assign, so they get new
// IDs. Assigning to itself must stop early, or Clear would empty the source.
void TCollection::Assign(const TPersistent* Source) {
  if (auto* Other = dynamic_cast<const TCollection*>(Source)) {
    if (Other == this) return;
    TUpdateGuard<TCollection> Guard(*this);
    Clear();
    for (TCollectionItem* Item : Other->FItems) Add()->Assign(Item);
    return;
  }
  TPersistent::Assign(Source);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

// The item is linked and numbered before Notify, so a handler finds it in the collection. One that
// comes from another collection gets a new ID here.
void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
  if (FConstructing) return;  // announced by CreateItem once the item is whole
  Notify(Item, cnAdded);
  Changed();
}

// Notify comes before the erase, so a handler can still ask the item for its Index, and Changed
// comes after it. A reverse iterator's base() lies one past its element, hence the std::next: for
// b in {a, b, c}, It.base() is c and std::next(It).base() is b.
void TCollection::RemoveItem(TCollectionItem* Item) {
  // An item whose construction failed was never announced, so it leaves without a word.
  const bool Quiet = FConstructing && Item == FItems.back() && Item->FID == FNextID - 1;
  if (!Quiet) Notify(Item, cnExtracting);
  // From the back: clearing frees the items last first, which then costs nothing to find.
  if (auto It = std::find(FItems.rbegin(), FItems.rend(), Item); It != FItems.rend())
    FItems.erase(std::next(It).base());
  Item->FCollection = nullptr;
  if (!Quiet) Changed();
}

// Announces nothing and does not check NewIndex; both are up to the callers. NewIndex counts after
// the removal: moving a to 2 in {a, b, c, d} gives {b, c, a, d}.
void TCollection::MoveItem(TCollectionItem* Item, int NewIndex) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) return;
  FItems.erase(It);
  FItems.insert(FItems.begin() + NewIndex, Item);
}

// ---- TStrings ----------------------------------------------------------------------------
int TStrings::Add(const std::string& S) {
  int Index = Count();
  Insert(Index, S);
  return Index;
}

int TStrings::AddObject(const std::string& S, TObject* Object) {
  int Index = Add(S);
  PutObject(Index, Object);
  return Index;
}

void TStrings::AddStrings(const TStrings& Strings) {
  TUpdateGuard<TStrings> Guard(*this);
  // Count read once: adding a list to itself doubles it instead of running forever.
  const int N = Strings.Count();
  for (int I = 0; I < N; ++I) AddObject(Strings.Get(I), Strings.GetObject(I));
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* Object) {
  Insert(Index, S);
  PutObject(Index, Object);
}

// The text and object are copied out before Delete drops them, and NewIndex counts in the list
// without the line. A list whose Delete frees objects cannot work this way, so TStringList has its
// own Move.
void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  TUpdateGuard<TStrings> Guard(*this);
  std::string S = Get(CurIndex);
  TObject* Object = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, S, Object);
}

// Both lines are read before either is written, as the first Put overwrites a value the second
// still needs.
void TStrings::Exchange(int Index1, int Index2) {
  TUpdateGuard<TStrings> Guard(*this);
  std::string S1 = Get(Index1), S2 = Get(Index2);
  TObject* O1 = GetObject(Index1);
  TObject* O2 = GetObject(Index2);
  Put(Index1, S2);
  PutObject(Index1, O2);
  Put(Index2, S1);
  PutObject(Index2, O1);
}

int TStrings::IndexOf(const std::string& S) const {
  const bool Exact = CaseSensitiveCompare();
  const int N = Count();
  if (Exact) {
    for (int I = 0; I < N; ++I)
      if (Get(I) == S) return I;
    return -1;
  }
  const std::string Key = TextKey(S);
  for (int I = 0; I < N; ++I)
    if (TextKey(Get(I)) == Key) return I;
  return -1;
}

int TStrings::IndexOfObject(const TObject* Object) const {
  const int N = Count();
  for (int I = 0; I < N; ++I)
    if (GetObject(I) == Object) return I;
  return -1;
}

// The name is what stands before the first '=', and lines without one are skipped. Key only views
// S, so S has to be a local that outlives the comparison.
int TStrings::IndexOfName(const std::string& Name) const {
  const bool Exact = CaseSensitiveCompare();
  const int N = Count();
  for (int I = 0; I < N; ++I) {
    std::string S = Get(I);
    auto Eq = S.find('=');
    if (Eq == std::string::npos) continue;
    std::string_view Key(S.data(), Eq);
    if (Exact ? Key == Name : SameText(Key, Name)) return I;
  }
  return -1;
}

// The value starts after the first '=': "a=b=c" gives "b=c" for "a". A missing name and an empty
// value both give an empty string.
std::string TStrings::Values(const std::string& Name) const {
  int I = IndexOfName(Name);
  if (I < 0) return {};
  std::string S = Get(I);
  return S.substr(S.find('=') + 1);
}

// The last line gets its line break too, so one empty line gives "\r\n" while an empty list gives
// an empty string.
std::string TStrings::Text() const {
  std::string R;
  const int N = Count();
  for (int I = 0; I < N; ++I) {
    R += Get(I);
    R += "\r\n";
  }
  return R;
}

// A break at the very end adds no empty line: "a\r\nb\n" gives a and b, while "a\n\nb" gives a, an
// empty line and b.
void TStrings::SetText(const std::string& Value) {
  TUpdateGuard<TStrings> Guard(*this);
  Clear();
  size_t I = 0;
  while (I < Value.size()) {
    size_t End = Value.find_first_of("\r\n", I);
    if (End == std::string::npos) {
      Add(Value.substr(I));
      break;
    }
    Add(Value.substr(I, End - I));
    I = End + 1;
    // CR followed by LF is one break; either of them alone is one as well.
    if (Value[End] == '\r' && I < Value.size() && Value[I] == '\n') ++I;
  }
}

// The lines a b, an empty one and x"y give "a b","","x""y". An empty line is quoted so that a list
// holding just one differs from an empty list.
std::string TStrings::CommaText() const {
  std::string R;
  const int N = Count();
  for (int I = 0; I < N; ++I) {
    if (I > 0) R += ',';
    std::string S = Get(I);
    bool Quote = S.empty();
    for (char C : S)
      if (static_cast<unsigned char>(C) <= ' ' || C == ',' || C == '"') Quote = true;
    if (!Quote) {
      R += S;
      continue;
    }
    R += '"';
    for (char C : S) {
      if (C == '"') R += '"';
      R += C;
    }
    R += '"';
  }
  return R;
}

// Items are separated by commas or by runs of blanks; a double-quoted item may contain
// either, with "" standing for one quote.
void TStrings::SetCommaText(const std::string& Value) {
  // For example a, "b ""c""" d, gives four items: a, then b "c", then d, and an empty one for the
  // trailing comma. An unclosed quote runs to the end of the text.
  TUpdateGuard<TStrings> Guard(*this);
  Clear();
  size_t I = 0;
  const size_t N = Value.size();
  auto Blank = [&](size_t K) { return static_cast<unsigned char>(Value[K]) <= ' '; };
  while (I < N && Blank(I)) ++I;
  while (I < N) {
    std::string Item;
    if (Value[I] == '"') {
      ++I;
      while (I < N) {
        if (Value[I] == '"') {
          if (I + 1 < N && Value[I + 1] == '"') {
            Item += '"';
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        Item += Value[I++];
      }
    } else {
      while (I < N && !Blank(I) && Value[I] != ',') Item += Value[I++];
    }
    // An unquoted item can be empty only when it starts at a comma, as blanks were skipped before.
    // That comma is consumed just below, so the loop always advances, and "a,,b" keeps its empty
    // middle item.
    Add(Item);
    while (I < N && Blank(I)) ++I;
    if (I < N && Value[I] == ',') {
      ++I;
      while (I < N && Blank(I)) ++I;
      // A trailing comma stands for one more, empty, item.
      if (I >= N) Add(std::string());
    }
  }
}

// SetUpdateState runs while the count is still zero, because TStringList::Changing stays silent at
// any other count. EndUpdate lowers the count first for the same reason.
void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* Source) {
  if (auto* Other = dynamic_cast<const TStrings*>(Source)) {
    if (Other == this) return;
    TUpdateGuard<TStrings> Guard(*this);
    Clear();
    AddStrings(*Other);
    return;
  }
  TPersistent::Assign(Source);
}

// Compares the text exactly, whatever the list's case setting, and ignores the objects.
bool TStrings::Equals(const TStrings& Other) const {
  const int N = Count();
  if (N != Other.Count()) return false;
  for (int I = 0; I < N; ++I)
    if (Get(I) != Other.Get(I)) return false;
  return true;
}

// Replacing is a delete and an insert, so the object is fetched first and handed back with the new
// text.
void TStrings::Put(int Index, const std::string& S) {
  TObject* Object = GetObject(Index);
  TUpdateGuard<TStrings> Guard(*this);
  Delete(Index);
  InsertObject(Index, S, Object);
}

// Defaults for a list that keeps no objects and announces nothing: objects given to it are
// dropped.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}
void TStrings::SetUpdateState(bool) {}

// ---- TStringList -------------------------------------------------------------------------
TStringList::~TStringList() {
  // The handlers go first so that nobody hears from a list being destroyed. The objects are freed
  // from a local vector, when FList is already empty.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects) {
    std::vector<TItem> Items;
    Items.swap(FList);
    for (TItem& Item : Items) delete Item.Object;
  }
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

// Sorting and Find both go through this comparison; the binary search works only while the two
// agree.
int TStringList::CompareStrings(const std::string& A, const std::string& B) const {
  return FCaseSensitive ? CompareStr(A, B) : CompareText(A, B);
}

// Inside an update this is silent: SetUpdateState calls it once at the outermost BeginUpdate, and
// Changed once at the matching EndUpdate.
void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) Changing();
  else Changed();
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

// In an unsorted list Find is not called, so Index stays at the end and duplicates are not looked
// at. In a sorted one Find sets Index even when it finds nothing: adding b to {a, c} gives 1. With
// dupIgnore the existing line's index is returned and Object is not stored.
int TStringList::AddObject(const std::string& S, TObject* Object) {
  int Index = Count();
  if (FSorted && Find(S, Index)) {
    switch (FDuplicates) {
      case dupIgnore: return Index;
      case dupError: throw EListError("String list does not allow duplicates");
      case dupAccept: break;
    }
  }
  InsertItem(Index, S, Object);
  return Index;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* Object) {
  if (FSorted) SortedListError();
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  InsertItem(Index, S, Object);
}

// Checks neither the index nor the sorting, which lets AddObject insert into a sorted list where
// InsertObject refuses.
void TStringList::InsertItem(int Index, const std::string& S, TObject* Object) {
  Changing();
  FList.insert(FList.begin() + Index, TItem{S, Object});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  // The object is remembered before the erase and freed after it, so the list never holds a
  // pointer to a freed object.
  TObject* Object = FList[static_cast<size_t>(Index)].Object;
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) delete Object;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<TItem> Items;
  Items.swap(FList);
  if (FOwnsObjects)
    for (TItem& Item : Items) delete Item.Object;
  Changed();
}

// One change for the whole move. A sorted list decides its own order, so moving a line in
// it is refused before anything changes.
void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // NewIndex is the line's final position, so it must be an existing index, not Count.
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (FSorted) SortedListError();
  Changing();
  TItem Item = std::move(FList[static_cast<size_t>(CurIndex)]);
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, std::move(Item));
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  if (Index1 == Index2) return;
  Changing();
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

int TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

// The first position whose line is not before S; with duplicates accepted that is the
// first of the equal lines.
bool TStringList::Find(const std::string& S, int& Index) const {
  // Lines before L are less than S, and lines from H on are not. For d in {a, c, e}: M = 1 moves L
  // to 2, M = 2 moves H to 2, so Index is 2 and the result false.
  int L = 0, H = Count();
  while (L < H) {
    int M = L + (H - L) / 2;
    if (CompareStrings(FList[static_cast<size_t>(M)].S, S) < 0) L = M + 1;
    else H = M;
  }
  Index = L;
  return L < Count() && CompareStrings(FList[static_cast<size_t>(L)].S, S) == 0;
}

void TStringList::Sort() {
  CustomSort([](TStringList* List, int A, int B) {
    return List->CompareStrings(List->FList[static_cast<size_t>(A)].S,
                                List->FList[static_cast<size_t>(B)].S);
  });
}

// Compare sees the list as it stood before sorting (indexes of the unsorted lines), and
// equal lines keep their order.
void TStringList::CustomSort(
    const std::function<int(TStringList* List, int Index1, int Index2)>& Compare) {
  // A sorted list is left as it is, without an error. SetSorted and SetCaseSensitive therefore
  // call Sort while FSorted is false.
  if (FSorted || Count() < 2) return;
  std::vector<int> Order(FList.size());
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(),
                   [&](int A, int B) { return Compare(this, A, B) < 0; });
  Changing();
  std::vector<TItem> Sorted;
  Sorted.reserve(FList.size());
  for (int I : Order) Sorted.push_back(std::move(FList[static_cast<size_t>(I)]));
  FList.swap(Sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sorting comes before the flag is set, since CustomSort does nothing on a sorted list.
  // Switching off leaves the lines in their order.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  if (FSorted) {
    // The order depends on the comparison: sort again under the new one.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

std::string TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].S;
}

// Replaces the text in place, so the object stays with the line. A sorted list refuses, as the new
// text might belong elsewhere.
void TStringList::Put(int Index, const std::string& S) {
  if (FSorted) SortedListError();
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].Object;
}

// Allowed in a sorted list too, because the order depends on the text alone. The slot gets the new
// object before the old one is freed, and putting the same object again frees nothing.
void TStringList::PutObject(int Index, TObject* Object) {
  CheckIndex(Index);
  Changing();
  TObject*& Slot = FList[static_cast<size_t>(Index)].Object;
  TObject* Old = Slot;
  Slot = Object;
  // A list that owns its objects frees the one it no longer holds.
  if (FOwnsObjects && Old != Object) delete Old;
  Changed();
}

}  // namespace kirva
