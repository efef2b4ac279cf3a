/*
 * Turns PNG data into a texture with four bytes per pixel. LoadPng reads a whole file into memory
 * and hands it to DecodePng, which checks it, lets stb_image decode it and copies the rows into
 * the texture. Both return null and set the error on failure, and leave the error as it was on
 * success.
 */
#include "platform/assets/png_loader.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/render/texture.h"

namespace engine {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::string TooLarge() { return "file larger than " + std::to_string(kMaxPngFileBytes >> 20) + " MiB"; }

}  // namespace

std::shared_ptr<Texture> DecodePng(const std::vector<uint8_t>& bytes, std::string& error) {
  // The length is tested first so that memcmp never reads past a short buffer. stb_image also
  // understands other formats; the signature keeps them out.
  if (bytes.size() < sizeof kPngSignature || std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
    error = "not a PNG file";
    return nullptr;
  }
  // Repeated here for callers that pass bytes directly. The limit also guarantees that the length
  // fits the int stb takes.
  if (bytes.size() > kMaxPngFileBytes) {
    error = TooLarge();
    return nullptr;
  }
  // Debian's stb is a prebuilt library, so its STBI_MAX_DIMENSIONS cannot be lowered: read
  // the header first and refuse a large picture before its pixels are allocated.
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) {
    error = std::string("corrupt PNG header (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  if (w < 1 || h < 1 || w > kMaxPngSide || h > kMaxPngSide) {
    error = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels exceeds " +
            std::to_string(kMaxPngSide) + " x " + std::to_string(kMaxPngSide);
    return nullptr;
  }
  // The final 4 requests RGBA whatever the file holds; channels only receives the file's own
  // count. The buffer belongs to stb and is freed after the copy.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("corrupt PNG (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto texture = Texture::Create(w, h);
  // stb gives rows from the top down; textures keep row 0 at the bottom.
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  uint8_t* out = texture->MutablePixels();
  // With h = 3, texture row 0 is copied from stb's row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels + static_cast<size_t>(h - 1 - y) * rowBytes, rowBytes, out + static_cast<size_t>(y) * rowBytes);
  texture->MarkChanged();
  stbi_image_free(pixels);
  return texture;
}

std::shared_ptr<Texture> LoadPng(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "file not found or unreadable";
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  // tellg reports failure as -1, which the unsigned cast below would turn into a huge size and so
  // into the wrong message.
  if (size < 0) {
    error = "file unreadable";
    return nullptr;
  }
  if (static_cast<uint64_t>(size) > kMaxPngFileBytes) {
    error = TooLarge();
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  // An empty file passes this read of zero bytes and is then refused by DecodePng for its missing
  // signature.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "file unreadable";
    return nullptr;
  }
  return DecodePng(bytes, error);
}

}  // namespace engine
