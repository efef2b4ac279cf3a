/*
 * Every walk over text here rests on one function that judges the single sequence at a pointer and
 * returns its length or 0. Validation and repair both advance by that length, so they agree on
 * what is malformed.
 */
#include "platform/save/utf8.h"

namespace engine {

size_t Utf8::SequenceLength(const uint8_t* p, size_t n) {
  if (n == 0) return 0;
  const uint8_t c = p[0];
  if (c < 0x80) return 1;
  size_t extra;
  uint32_t cp;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // n counts the lead byte too, so this keeps p[k] inside the input.
  if (n <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return 0;  // overlong
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return extra + 1;
}

bool Utf8::IsValid(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    const size_t length = SequenceLength(p + i, n - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Utf8::Sanitized(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  if (IsValid(p, text.size())) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(p + i, text.size() - i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so E2 41 becomes U+FFFD followed by "A".
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace engine
