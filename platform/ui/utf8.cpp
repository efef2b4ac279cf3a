/*
 * Converts between UTF-8 and UTF-32, putting U+FFFD in place of whatever is malformed, so
 * conversion never fails.
 */
#include "platform/ui/utf8.h"

namespace engine {

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  Utf8ToUtf32(text, out);
  return out;
}

void Utf8ToUtf32(std::string_view text, std::u32string& out) {
  out.clear();
  // Each code point uses at least one byte, so this is enough for the whole output.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t cp;
    // The lead byte gives the length and top bits, and each following byte adds six: E2 82 AC goes
    // 0x2, 0x82, 0x20AC.
    if (b < 0x80) { extra = 0; cp = b; }
    else if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
    else { out.push_back(U'\uFFFD'); ++i; continue; }
    // Also keeps the loop below inside the text. Only one byte is skipped, so E2 82 at the end
    // gives two U+FFFD.
    if (i + static_cast<size_t>(extra) >= text.size()) {  // cut off at the end
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80. Advancing one byte lets decoding
    // resume at the next valid character: C3 41 gives U+FFFD, then 'A'.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  // Exact for ASCII; other text needs more and the string grows.
  out.reserve(text.size());
  for (char32_t cp : text) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace engine
