#include "KRVAServer/ServerTypes.h"

#include <unordered_map>

namespace kirva {

namespace {

// Every live tracked object by address, with the serial it was given. One user-interface
// thread, so no lock.
std::unordered_map<const TKIRVATracked*, std::uint64_t>& LiveObjects() {
  static std::unordered_map<const TKIRVATracked*, std::uint64_t> Objects;
  return Objects;
}

std::uint64_t NextSerial = 1;

}  // namespace

TKIRVATracked::TKIRVATracked() : FLiveSerial(NextSerial++) { LiveObjects()[this] = FLiveSerial; }

TKIRVATracked::~TKIRVATracked() { LiveObjects().erase(this); }

std::uint64_t TKIRVATracked::NextLiveSerial() { return NextSerial; }

bool TKIRVATracked::IsLive(const TKIRVATracked* Object, std::uint64_t Serial) {
  if (!Object) return false;
  auto& Objects = LiveObjects();
  auto It = Objects.find(Object);
  return It != Objects.end() && It->second == Serial;
}

}  // namespace kirva
