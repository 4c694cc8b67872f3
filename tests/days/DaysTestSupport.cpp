// The allocation probe of DaysTestSupport.h: the program's own operator new, which notes
// the largest request while a probe is alive.
#include <cstdlib>
#include <new>

#include "DaysTestSupport.h"

namespace {
// Number of probes alive. While it is zero, Allocate leaves GLargest alone, so the last maximum
// can still be read.
int GProbes = 0;
std::size_t GLargest = 0;

void* Allocate(std::size_t Size) {
  // Noted before malloc runs, so a request that then fails counts as well.
  if (GProbes > 0 && Size > GLargest) GLargest = Size;
  // malloc(0) may return null, which would look like exhausted memory; asking for one byte gives a
  // zero-size new its own pointer.
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept {
  return operator new(Size, Tag);
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

namespace kirva::test {

TAllocationProbe::TAllocationProbe() {
  // Only the outermost probe resets the maximum. A nested one shares it, so its Largest also
  // covers requests made earlier under the outer probe.
  if (GProbes++ == 0) GLargest = 0;
}
TAllocationProbe::~TAllocationProbe() { --GProbes; }
std::size_t TAllocationProbe::Largest() const { return GLargest; }

}  // namespace kirva::test
