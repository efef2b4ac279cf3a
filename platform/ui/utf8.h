// UTF-8 <-> UTF-32 for interface strings. Game code speaks UTF-8 (std::string); the toolkit
// measures and edits code points.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Malformed sequences become U+FFFD, one per bad byte; never throws.
std::u32string Utf8ToUtf32(std::string_view text);
// The same into `out`, which keeps its capacity (a label that changes often decodes in place).
void Utf8ToUtf32(std::string_view text, std::u32string& out);
// Code points beyond U+10FFFF and surrogates are written as U+FFFD.
std::string Utf32ToUtf8(std::u32string_view text);

}  // namespace engine
