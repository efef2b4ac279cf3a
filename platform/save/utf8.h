// Strict UTF-8, as NRBF strings must be: no overlong forms, no surrogates, nothing above
// U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Utf8 {
 public:
  static bool IsValid(const uint8_t* data, size_t size);
  static bool IsValid(std::string_view text) {
    return IsValid(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  // Length of the valid sequence starting at data[0], or 0 if there is none.
  static size_t SequenceLength(const uint8_t* data, size_t size);
  // `text` with every invalid byte replaced by U+FFFD, as .NET's encoder would store it.
  static std::string Sanitized(std::string_view text);
};

}  // namespace engine
