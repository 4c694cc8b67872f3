// Reads typed values off a fuzzer's input, the way every harness here takes it apart: fixed
// fields first, the rest as text. Reading past the end gives zeros, so any input is usable.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kirva::fuzz {

class TFuzzInput {
public:
  TFuzzInput(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

  bool Empty() const { return FPos >= FSize; }
  std::size_t Left() const { return FPos < FSize ? FSize - FPos : 0; }

  template <typename T>
  T Take() {
    T V{};
    std::uint8_t Bytes[sizeof(T)] = {};
    for (std::size_t I = 0; I < sizeof(T) && FPos < FSize; ++I) Bytes[I] = FData[FPos++];
    std::memcpy(&V, Bytes, sizeof(T));
    return V;
  }
  std::uint8_t Byte() { return Take<std::uint8_t>(); }
  bool Bool() { return Byte() & 1; }
  // Small values most of the time, the ends of the range sometimes: where faults live.
  std::int32_t Coord() {
    switch (Byte() % 8) {
      case 0: return Take<std::int32_t>();
      case 1: return INT32_MIN + (Byte() % 4);
      case 2: return INT32_MAX - (Byte() % 4);
      case 3: return (Byte() % 2 ? 1 : -1) * (1 << (Byte() % 31));
      default: return static_cast<std::int8_t>(Byte());
    }
  }
  std::string Text(std::size_t Max) {
    const std::size_t N = std::min<std::size_t>(Take<std::uint16_t>(), std::min(Max, Left()));
    std::string S(reinterpret_cast<const char*>(FData + FPos), N);
    FPos += N;
    return S;
  }
  std::string Rest(std::size_t Max) {
    const std::size_t N = std::min(Max, Left());
    std::string S(reinterpret_cast<const char*>(FData + FPos), N);
    FPos += N;
    return S;
  }

private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

// A model disagreed: print why and abort, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "model mismatch: %s\n", What);
  std::abort();
}
#define FUZZ_CHECK(Cond) ((Cond) ? void(0) : ::kirva::fuzz::Fail(#Cond " at " __FILE__))

}  // namespace kirva::fuzz
