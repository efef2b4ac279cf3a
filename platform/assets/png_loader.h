// Textures from PNG files. The bytes are outside input: the signature, the size of the file
// and the picture's dimensions are checked before anything is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture;

inline constexpr int kMaxPngSide = 4096;                    // pixels, either side
inline constexpr size_t kMaxPngFileBytes = 32u << 20;       // 32 MiB

// A texture of the picture (row 0 at the bottom, as textures keep it), or null with `error`
// saying why: not a PNG, too large, truncated or corrupt.
std::shared_ptr<Texture> DecodePng(const std::vector<uint8_t>& bytes, std::string& error);
// The same for a file; a file that cannot be read is an error too.
std::shared_ptr<Texture> LoadPng(const std::string& path, std::string& error);

}  // namespace engine
