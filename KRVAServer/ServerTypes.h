// What every unit of the server package shares: its exception, the notification codes, the
// event types, the (name, day) key under which schedules are found, and the liveness
// tracking that lets a loop notice that an application handler freed an object under it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "Framework/Classes.h"
#include "Framework/DateUtils.h"
#include "Framework/KIRVAExport.h"
#include "Framework/SysUtils.h"

namespace kirva {

class TKIRVAServer;
class TKIRVAAppt;
class TKIRVASched;
class TKIRVAControl;
class TKIRVAComponent;

/// Every failure of the schedule server, its appointments and schedules and its clients.
class KIRVA_SERVER_API EKIRVAServerError : public Exception {
public:
  /// An error with Message as its text.
  using Exception::Exception;
};

/// The codes of the notification protocol, passed to the receivers' Notify(Sender, Code).
enum TKIRVAServNotifyCode : std::uint8_t {
  sncDestroyAppt,      ///< an appointment is being destroyed: the server drops it and tells every client
  sncDestroySchedule,  ///< a schedule is being destroyed: the server drops it and tells every client
  sncLoadAppt,         ///< a new appointment joins the server's registry
  sncSchedLoadAppt,    ///< kept for compatibility; nobody sends or reacts to it
  sncSchedUnloadAppt,  ///< kept for compatibility; nobody sends or reacts to it
  sncPostAppt,         ///< the server posted the appointment: it is no longer modified
  sncDeleteAppt,       ///< the server deleted the appointment: it drops its schedules, unposted
  sncRequestSchedule,  ///< a client took a schedule: the schedule and the client list each other
  sncReleaseSchedule,  ///< a client gave a schedule back: both drop each other
  sncConnectComponent,     ///< a component connected to the server (its Server set)
  sncDisconnectComponent,  ///< a component left the server
  sncConnectControl,       ///< a control connected to the server
  sncDisconnectControl,    ///< a control left the server
  sncConnectAppt,      ///< an appointment and a schedule of its name and day connect
  sncDisconnectAppt,   ///< an appointment and a schedule disconnect
  sncRefresh           ///< to a client: show the schedules again; to an appointment: reloaded, not modified
};

/// An event about one schedule.
using TSchedEvent = std::function<void(TObject* Sender, TKIRVASched* Schedule)>;
/// An event about one appointment.
using TApptEvent = std::function<void(TObject* Sender, TKIRVAAppt* Appt)>;
/// An event whose handler may replace the appointment (the day view's OnSelectingAppt).
using TVarApptEvent = std::function<void(TObject* Sender, TKIRVAAppt*& Appt)>;
/// The cache asks whether FlushObj (an idle schedule or appointment) may be freed; FlushIt
/// starts true.
using TFlushEvent = std::function<void(TObject* Sender, TObject* FlushObj, bool& FlushIt)>;

/// The identity of a schedule: its case-folded name and its whole day. The text key of
/// GetScheduleID runs the two together ("R1" + 36526 and "R13" + 6526 both read R136526), so
/// look-ups never use it.
struct KIRVA_SERVER_API TSchedKey {
  std::string Name;  ///< TextKey of the schedule name
  std::int64_t Day = 0;  ///< the date's whole day (Trunc)
  /// The same name and day.
  bool operator==(const TSchedKey&) const = default;
};

/// The hash of a TSchedKey, for unordered containers.
struct KIRVA_SERVER_API TSchedKeyHash {
  /// Combines the hashes of the name and the day.
  std::size_t operator()(const TSchedKey& K) const noexcept {
    std::size_t H = std::hash<std::string>()(K.Name);
    return H ^ (std::hash<std::int64_t>()(K.Day) + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2));
  }
};

/// The key of the schedule of Name (any letter case) on Date's day.
inline TSchedKey MakeSchedKey(const std::string& Name, TDateTime Date) {
  return TSchedKey{TextKey(Name), Trunc(Date)};
}

/// Application handlers may free appointments, schedules and clients while the server is in
/// the middle of a loop over them. Every such object carries a serial number that is never
/// reused; a TLiveRef taken before a handler runs tells afterwards whether its object is
/// still there, even when a new object happens to reuse the address.
class KIRVA_SERVER_API TKIRVATracked {
public:
  /// The object's serial number, unique for the process's lifetime.
  std::uint64_t LiveSerial() const { return FLiveSerial; }
  /// Whether Object still exists as the object that had Serial; never touches a dead one.
  static bool IsLive(const TKIRVATracked* Object, std::uint64_t Serial);
  /// The serial the next tracked object will get: taken before a constructor that fires
  /// events, it tells afterwards whether a handler freed the new object.
  static std::uint64_t NextLiveSerial();
  /// The object's place in the one registry that lists it (the server's appointments or
  /// schedules), kept there by that registry (detail::TSlotList with InObject).
  std::size_t& RegistrySlot() const { return FRegistrySlot; }

protected:
  TKIRVATracked();
  ~TKIRVATracked();
  TKIRVATracked(const TKIRVATracked&) = delete;
  TKIRVATracked& operator=(const TKIRVATracked&) = delete;

private:
  std::uint64_t FLiveSerial;
  mutable std::size_t FRegistrySlot = static_cast<std::size_t>(-1);
};

/// A reference to a tracked object that tells whether the object still exists.
template <typename T>
class TLiveRef {
public:
  /// A ref to nothing.
  TLiveRef() = default;
  /// Taken while Object is alive. Implicit on purpose: a ref is taken where a pointer is.
  TLiveRef(T* Object)
      : FObject(Object),
        FTracked(Object),
        FSerial(Object ? FTracked->LiveSerial() : 0) {}
  /// The object, or null once it has been destroyed. Never touches a dead object.
  T* Get() const { return FObject && TKIRVATracked::IsLive(FTracked, FSerial) ? FObject : nullptr; }
  /// Whether the object still exists.
  explicit operator bool() const { return Get() != nullptr; }
  /// The address the ref was taken for, for identity comparisons only.
  T* Raw() const { return FObject; }

private:
  T* FObject = nullptr;
  const TKIRVATracked* FTracked = nullptr;
  std::uint64_t FSerial = 0;
};

/// Sets a flag for the duration of a scope and puts its previous value back on the way
/// out, also when an exception passes, so that a nested phase does not end the outer one.
/// When the flag belongs to an object a handler may have freed meanwhile, OwnerAlive tells
/// whether it is still safe to write.
class KIRVA_SERVER_API TFlagGuard {
public:
  /// Sets Flag; the destructor puts its old value back when OwnerAlive is empty or says
  /// the owner is alive.
  explicit TFlagGuard(bool& Flag, std::function<bool()> OwnerAlive = {})
      : FFlag(Flag), FOld(Flag), FAlive(std::move(OwnerAlive)) {
    FFlag = true;
  }
  ~TFlagGuard() {
    if (!FAlive || FAlive()) FFlag = FOld;
  }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
  bool FOld;
  std::function<bool()> FAlive;
};

namespace detail {

/// An ordered registry that keeps its order of insertion, finds an object's position in
/// constant time and reads the n-th entry in logarithmic time. Removed entries leave a hole
/// in place, so a walk over the slots stays valid whatever a handler removes meanwhile; the
/// holes are squeezed out once they outnumber the entries and nobody is walking.
///
/// InObject: the objects belong to this one list only and keep their slot themselves
/// (TKIRVATracked::RegistrySlot), which spares a table of positions; otherwise the list
/// keeps one once it has more than a few slots (a schedule's handful of appointments is
/// searched faster than hashed, and a table for each would be thousands of them).
template <typename T, bool InObject = false>
class TSlotList {
public:
  /// The number of live entries.
  std::size_t Count() const { return FSlots.size() - FDead; }
  /// The number of slots, holes included.
  std::size_t SlotCount() const { return FSlots.size(); }
  /// Slot I: its entry, or null for a hole or past the end.
  T* Slot(std::size_t I) const { return I < FSlots.size() ? FSlots[I] : nullptr; }
  /// Whether Object is listed.
  bool Contains(const T* Object) const { return PosOf(Object) != kNone; }

  /// Appends Object; null or an object listed already is ignored.
  void Add(T* Object) {
    if (!Object || Contains(Object)) return;
    SetPos(Object, FSlots.size());
    FSlots.push_back(Object);
    if constexpr (!InObject) {
      if (!FHashed && FSlots.size() > kSearchedUpTo) {
        FHashed = true;
        for (std::size_t I = 0; I < FSlots.size(); ++I)
          if (FSlots[I]) FPos[FSlots[I]] = I;
      }
    }
    FTree.push_back(0);
    std::size_t I = FTree.size();  // 1-based Fenwick index of the new slot
    // A Fenwick node covers (I - lowbit(I), I]: one plus the nodes below it.
    std::int64_t Sum = 1;
    for (std::size_t J = I - 1, Stop = I - (I & (~I + 1)); J > Stop; J -= J & (~J + 1))
      Sum += FTree[J - 1];
    FTree[I - 1] = Sum;
  }

  /// Leaves a hole where Object was; false when it was not listed.
  bool Remove(const T* Object) {
    const std::size_t Slot = PosOf(Object);
    if (Slot == kNone) return false;
    DropPos(Object);
    FSlots[Slot] = nullptr;
    ++FDead;
    for (std::size_t I = Slot + 1; I <= FTree.size(); I += I & (~I + 1)) --FTree[I - 1];
    MaybeCompact();
    return true;
  }

  /// The Index-th live entry, or null.
  T* At(std::size_t Index) const {
    if (Index >= Count()) return nullptr;
    if (FDead == 0) return FSlots[Index];
    // Descend the Fenwick tree to the slot holding the (Index + 1)-th entry.
    std::size_t Pos = 0;
    std::int64_t Rest = static_cast<std::int64_t>(Index) + 1;
    std::size_t Step = 1;
    while (Step * 2 <= FTree.size()) Step *= 2;
    for (; Step; Step /= 2) {
      if (Pos + Step <= FTree.size() && FTree[Pos + Step - 1] < Rest) {
        Pos += Step;
        Rest -= FTree[Pos - 1];
      }
    }
    return FSlots[Pos];
  }

  /// The first live entry, or null.
  T* First() {
    while (FHead < FSlots.size() && !FSlots[FHead]) ++FHead;
    return FHead < FSlots.size() ? FSlots[FHead] : nullptr;
  }

  /// The live index of Object, or -1.
  std::ptrdiff_t IndexOf(const T* Object) const {
    const std::size_t Slot = PosOf(Object);
    if (Slot == kNone) return -1;
    std::int64_t Sum = 0;
    for (std::size_t I = Slot + 1; I; I -= I & (~I + 1)) Sum += FTree[I - 1];
    return static_cast<std::ptrdiff_t>(Sum - 1);
  }

  /// Whether there is no live entry.
  bool empty() const { return Count() == 0; }

  /// The live entries in order, holes skipped. Nothing may be removed while one is in use
  /// unless a TWalk holds the slots in place.
  class const_iterator {
  public:
    ///@{
    /// The standard iterator types: a forward iterator over T*.
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;
    ///@}
    /// At slot I, or the first live slot after it.
    const_iterator(const std::vector<T*>& Slots, std::size_t I) : FSlots(&Slots), FI(I) {
      Skip();
    }
    /// The entry.
    T* operator*() const { return (*FSlots)[FI]; }
    /// To the next live entry.
    const_iterator& operator++() {
      ++FI;
      Skip();
      return *this;
    }
    ///@{
    /// The same slot.
    bool operator==(const const_iterator& Other) const { return FI == Other.FI; }
    bool operator!=(const const_iterator& Other) const { return FI != Other.FI; }
    ///@}

  private:
    void Skip() {
      while (FI < FSlots->size() && !(*FSlots)[FI]) ++FI;
    }
    const std::vector<T*>* FSlots;
    std::size_t FI;
  };
  ///@{
  /// The live entries, in order.
  const_iterator begin() const { return const_iterator(FSlots, FHead); }
  const_iterator end() const { return const_iterator(FSlots, FSlots.size()); }
  ///@}

  /// A copy of the live entries, in order, for a walk during which anything may change.
  std::vector<T*> Snapshot() const {
    std::vector<T*> Out;
    Out.reserve(Count());
    for (T* P : FSlots)
      if (P) Out.push_back(P);
    return Out;
  }

  /// Holds the slots in place while it lives.
  class TWalk {
  public:
    /// Holds L's slots until the walk ends.
    explicit TWalk(TSlotList& L) : FList(L) { ++FList.FWalkers; }
    ~TWalk() {
      --FList.FWalkers;
      FList.MaybeCompact();
    }
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

  private:
    TSlotList& FList;
  };

private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kSearchedUpTo = 16;

  std::size_t PosOf(const T* Object) const {
    if (!Object) return kNone;
    if constexpr (InObject) {
      const std::size_t I = Object->RegistrySlot();
      return I < FSlots.size() && FSlots[I] == Object ? I : kNone;
    } else if (!FHashed) {
      for (std::size_t I = 0; I < FSlots.size(); ++I)
        if (FSlots[I] == Object) return I;
      return kNone;
    } else {
      auto It = FPos.find(Object);
      return It == FPos.end() ? kNone : It->second;
    }
  }
  void SetPos(const T* Object, std::size_t I) {
    if constexpr (InObject) {
      Object->RegistrySlot() = I;
    } else if (FHashed) {
      FPos[Object] = I;
    }
  }
  void DropPos(const T* Object) {
    if constexpr (InObject) {
      Object->RegistrySlot() = kNone;
    } else if (FHashed) {
      FPos.erase(Object);
    }
  }

  void MaybeCompact() {
    if (FWalkers > 0 || FDead < 64 || FDead * 2 < FSlots.size()) return;
    std::vector<T*> Live;
    Live.reserve(Count());
    for (T* P : FSlots)
      if (P) Live.push_back(P);
    FSlots = std::move(Live);
    FDead = 0;
    FHead = 0;
    FTree.assign(FSlots.size(), 0);
    for (std::size_t I = 1; I <= FTree.size(); ++I) {
      FTree[I - 1] += 1;
      std::size_t Parent = I + (I & (~I + 1));
      if (Parent <= FTree.size()) FTree[Parent - 1] += FTree[I - 1];
    }
    for (std::size_t I = 0; I < FSlots.size(); ++I) SetPos(FSlots[I], I);
  }

  std::vector<T*> FSlots;
  std::vector<std::int64_t> FTree;  ///< Fenwick sums of live slots
  std::unordered_map<const T*, std::size_t> FPos;  ///< once FHashed (never InObject)
  bool FHashed = false;
  std::size_t FDead = 0;
  std::size_t FHead = 0;
  int FWalkers = 0;
};

/// An unordered collection of pointers that adds and removes any member in constant time:
/// a plain list while it is small, with the members' positions kept beside it once it is
/// not, so that letting go of every member of a busy day is not quadratic.
template <typename T>
class TPtrBag {
public:
  /// The number of members.
  std::size_t size() const { return FItems.size(); }
  /// Whether there is no member.
  bool empty() const { return FItems.empty(); }
  ///@{
  /// The members, in no particular order; Add and Remove invalidate the iterators.
  typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return FItems.end(); }
  ///@}

  /// Adds Object unless it is a member already.
  void Add(T* Object) {
    if (!FPos.empty() || FItems.size() >= kIndexFrom) {
      if (FPos.empty())
        for (std::size_t I = 0; I < FItems.size(); ++I) FPos.emplace(FItems[I], I);
      if (!FPos.emplace(Object, FItems.size()).second) return;
    } else if (std::find(FItems.begin(), FItems.end(), Object) != FItems.end()) {
      return;
    }
    FItems.push_back(Object);
  }

  /// Removes Object (the last member takes its place); false when it was no member.
  bool Remove(const T* Object) {
    std::size_t I = 0;
    if (!FPos.empty()) {
      auto It = FPos.find(Object);
      if (It == FPos.end()) return false;
      I = It->second;
      FPos.erase(It);
    } else {
      auto It = std::find(FItems.begin(), FItems.end(), Object);
      if (It == FItems.end()) return false;
      I = static_cast<std::size_t>(It - FItems.begin());
    }
    if (I + 1 != FItems.size()) {
      FItems[I] = FItems.back();
      if (!FPos.empty()) FPos[FItems[I]] = I;
    }
    FItems.pop_back();
    return true;
  }

private:
  static constexpr std::size_t kIndexFrom = 16;
  std::vector<T*> FItems;
  std::unordered_map<const T*, std::size_t> FPos;
};

/// Objects by a text key, in one flat table of (hash, object) slots probed in turn: finding
/// one reads one slot and the object's own key, where a table of nodes reads a bucket and a
/// node allocated anywhere. A server of a hundred thousand appointments finds one by its ID
/// for every one it makes and lets go of. KeyOf gives an object's key (it must stay the
/// same while the object is listed). One object per key.
template <typename T, const std::string& (*KeyOf)(const T*)>
class TKeyTable {
public:
  /// The number of objects listed.
  std::size_t size() const { return FUsed; }

  /// The object listed under Key, or null.
  T* Find(const std::string& Key) const {
    if (FUsed == 0) return nullptr;
    const std::uint64_t H = Hash(Key);
    for (std::size_t I = H & FMask;; I = (I + 1) & FMask) {
      const TSlot& S = FSlots[I];
      if (!S.Object) return nullptr;
      if (S.Object != Gone() && S.Hash == H && KeyOf(S.Object) == Key) return S.Object;
    }
  }

  /// False (and nothing changed) when Key is listed already.
  bool Add(T* Object) {
    const std::string& Key = KeyOf(Object);
    if (Find(Key)) return false;
    if ((FUsed + FGone + 1) * 2 > FSlots.size()) Rehash(FUsed + 1);
    const std::uint64_t H = Hash(Key);
    std::size_t I = H & FMask;
    while (FSlots[I].Object && FSlots[I].Object != Gone()) I = (I + 1) & FMask;
    if (FSlots[I].Object == Gone()) --FGone;
    FSlots[I] = {H, Object};
    ++FUsed;
    return true;
  }

  /// Puts Object in the place of the one listed under its key.
  void Replace(T* Object) {
    if (TSlot* S = SlotOf(KeyOf(Object))) S->Object = Object;
  }

  /// Takes the object under Key off the table; false when none is listed.
  bool Remove(const std::string& Key) {
    TSlot* S = SlotOf(Key);
    if (!S) return false;
    S->Object = Gone();
    --FUsed;
    ++FGone;
    if (FUsed == 0) {
      FSlots.clear();
      FMask = 0;
      FGone = 0;
    }
    return true;
  }

private:
  struct TSlot {
    std::uint64_t Hash = 0;
    T* Object = nullptr;  ///< null: never used; Gone(): removed
  };
  static T* Gone() { return reinterpret_cast<T*>(alignof(T)); }
  static std::uint64_t Hash(const std::string& Key) { return std::hash<std::string>()(Key); }

  TSlot* SlotOf(const std::string& Key) {
    if (FUsed == 0) return nullptr;
    const std::uint64_t H = Hash(Key);
    for (std::size_t I = H & FMask;; I = (I + 1) & FMask) {
      TSlot& S = FSlots[I];
      if (!S.Object) return nullptr;
      if (S.Object != Gone() && S.Hash == H && KeyOf(S.Object) == Key) return &S;
    }
  }

  /// A table of at least twice Needed slots, a power of two, without removed ones.
  void Rehash(std::size_t Needed) {
    std::size_t Cap = 16;
    while (Cap < Needed * 2) Cap *= 2;
    std::vector<TSlot> Old = std::move(FSlots);
    FSlots.assign(Cap, TSlot{});
    FMask = Cap - 1;
    FGone = 0;
    for (const TSlot& S : Old) {
      if (!S.Object || S.Object == Gone()) continue;
      std::size_t I = S.Hash & FMask;
      while (FSlots[I].Object) I = (I + 1) & FMask;
      FSlots[I] = S;
    }
  }

  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
  std::size_t FUsed = 0;
  std::size_t FGone = 0;
};

}  // namespace detail

}  // namespace kirva
