#include "KRVAServer/ServerTypes.h"

#include <cstdint>
#include <vector>

namespace kirva {

namespace {

// Every tracked object holds a slot of this table while it lives. A serial is the slot's
// number in its low 32 bits and, above, how many objects the slot has held (from 1), so
// it is never given twice, and whether an object lives is one look at its slot: no table
// of addresses to search, which would cost a look-up in a table as large as the data for
// every appointment made, freed or held on to across a handler. One user-interface
// thread, so no lock.
struct TLiveSlots {
  static constexpr std::uint64_t Dead = std::uint64_t(1) << 63;
  std::vector<std::uint64_t> Serials;  // the serial of the slot's object, with Dead once gone
  std::vector<std::uint32_t> Free;     // slots of objects gone, the last freed on top

  std::uint64_t Next() const {
    if (Free.empty()) return (std::uint64_t(1) << 32) | Serials.size();
    const std::uint32_t Slot = Free.back();
    const std::uint64_t Held = (Serials[Slot] & ~Dead) >> 32;
    return ((Held + 1) << 32) | Slot;
  }
};

TLiveSlots& LiveSlots() {
  // Never freed: a tracked object may outlive every other static at exit.
  static TLiveSlots* Slots = new TLiveSlots;
  return *Slots;
}

}  // namespace

TKIRVATracked::TKIRVATracked() : FLiveSerial(LiveSlots().Next()) {
  TLiveSlots& S = LiveSlots();
  const auto Slot = static_cast<std::uint32_t>(FLiveSerial);
  if (Slot == S.Serials.size()) {
    S.Serials.push_back(FLiveSerial);
  } else {
    S.Free.pop_back();
    S.Serials[Slot] = FLiveSerial;
  }
}

TKIRVATracked::~TKIRVATracked() {
  TLiveSlots& S = LiveSlots();
  const auto Slot = static_cast<std::uint32_t>(FLiveSerial);
  S.Serials[Slot] |= TLiveSlots::Dead;
  S.Free.push_back(Slot);
}

std::uint64_t TKIRVATracked::NextLiveSerial() { return LiveSlots().Next(); }

bool TKIRVATracked::IsLive(const TKIRVATracked* Object, std::uint64_t Serial) {
  if (!Object) return false;
  const TLiveSlots& S = LiveSlots();
  const auto Slot = static_cast<std::uint32_t>(Serial);
  return Slot < S.Serials.size() && S.Serials[Slot] == Serial;
}

}  // namespace kirva
