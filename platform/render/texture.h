// RGBA8 pixels made in code (procedural art, the glyph atlas). Shared by std::shared_ptr;
// a backend uploads a texture when first drawn and again whenever its Version() grows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"

namespace engine {

enum class TextureFilter : uint8_t { Point, Bilinear };
enum class TextureWrap : uint8_t { Clamp, Repeat };

class Texture {
 public:
  // Sizes below 1 (or above 8192) are raised to 1 (lowered to 8192) with a warning.
  Texture(int width, int height, Color fill = Color::Clear());
  static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::Clear());
  // One opaque white pixel, shared: what untextured drawing samples.
  static const std::shared_ptr<Texture>& White();

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Row 0 is the bottom row (as on screen and in GL). Outside the texture: ignored / clear.
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  void Fill(Color c);
  // Fills the rectangle [x, x + w) × [y, y + h), clipped to the texture.
  void FillRect(int x, int y, int w, int h, Color c);

  // 4 bytes per pixel, rows bottom to top. After writing through MutablePixels call MarkChanged.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  uint8_t* MutablePixels() { return pixels_.data(); }
  void MarkChanged() { ++version_; }

  TextureFilter Filter() const { return filter_; }
  void SetFilter(TextureFilter f) { filter_ = f; ++version_; }
  TextureWrap Wrap() const { return wrap_; }
  void SetWrap(TextureWrap w) { wrap_ = w; ++version_; }

  uint64_t Id() const { return id_; }
  uint32_t Version() const { return version_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  TextureFilter filter_ = TextureFilter::Bilinear;
  TextureWrap wrap_ = TextureWrap::Clamp;
  uint64_t id_;
  uint32_t version_ = 1;
};

}  // namespace engine
