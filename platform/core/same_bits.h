// Equality bit for bit, for values whose bits are all they hold (vectors, quaternions,
// floats): -0 differs from 0, and a NaN equals the same NaN. A cached answer kept beside the
// exact inputs it came from is valid exactly when they compare equal this way.
#pragma once

#include <cstring>
#include <type_traits>

namespace engine {

template <class T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>, "SameBits compares the object representation");
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace engine
