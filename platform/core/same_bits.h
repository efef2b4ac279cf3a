// Equality bit for bit, for values whose bits are all they hold (vectors, quaternions,
// floats): -0 differs from 0, and a NaN equals the same NaN. A cached answer kept beside the
// exact inputs it came from is valid exactly when they compare equal this way.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {

template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>, "SameBits compares the object representation");
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A float's bits and a float from its bits, as std::bit_cast gives them (the WebAssembly
// build's standard library has no std::bit_cast).
inline uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}
inline float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace engine
