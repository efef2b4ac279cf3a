/*
 * Stores RGBA pixels as four bytes each in one row-by-row buffer, turning float colours into bytes
 * on the way in and back into floats on the way out. Whole fills go through FillRect, and both it
 * and SetPixel keep their writes inside the texture. Changes are announced by raising version_,
 * while the id stays fixed for the texture's life.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr int kMaxSize = 8192;

int ClampSize(int v, const char* what) {
  if (v >= 1 && v <= kMaxSize) return v;
  int c = std::clamp(v, 1, kMaxSize);
  Log::Warning(std::string("Texture: ") + what + " " + std::to_string(v) + " out of range, using " + std::to_string(c));
  return c;
}

uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  // Rounding to nearest lets a byte read by GetPixel and written back by SetPixel keep its value;
  // 0.5 becomes 127.5 and is stored as 128.
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

uint64_t NextTextureId() {
  static uint64_t next = 1;
  return next++;
}

}  // namespace

Texture::Texture(int width, int height, Color fill)
    : width_(ClampSize(width, "width")), height_(ClampSize(height, "height")), id_(NextTextureId()) {
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  Fill(fill);
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
  return std::make_shared<Texture>(width, height, fill);
}

const std::shared_ptr<Texture>& Texture::White() {
  static const std::shared_ptr<Texture> white = Create(1, 1, Color::White());
  return white;
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
  ++version_;
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::Fill(Color c) { FillRect(0, 0, width_, height_, c); }

void Texture::FillRect(int x, int y, int w, int h, Color c) {
  // With x = -2 and w = 5 this leaves columns 0 to 2.
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  const uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) std::copy(px, px + 4, &pixels_[(static_cast<size_t>(yy) * width_ + xx) * 4]);
  // Raised once per call, even when clipping left nothing to write.
  ++version_;
}

}  // namespace engine
