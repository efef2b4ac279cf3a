/*
 * Builds sprites and converts their pixel rectangles to texture coordinates; both Create overloads
 * end in the longer one, which replaces a null texture and clamps the rectangle.
 */
#include "platform/render/sprite.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
  if (!texture) return Create(nullptr, {});
  // Worked out before the call because the texture is moved into it, and argument order is
  // unspecified.
  SpriteRect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  return Create(std::move(texture), whole);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, SpriteRect rect, Vec2 pivot,
                                       SpriteBorder border) {
  auto s = std::make_shared<Sprite>();
  if (!texture) {
    Log::Warning("Sprite: no texture, using plain white");
    texture = Texture::White();
    rect = {0, 0, 1, 1};
  }
  const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
  SpriteRect r;
  r.x = std::clamp(rect.x, 0.0f, w);
  r.y = std::clamp(rect.y, 0.0f, h);
  // Limited to what remains past the clamped origin: in a texture 64 wide, x 50 with width 20
  // gives width 14.
  r.width = std::clamp(rect.width, 0.0f, w - r.x);
  r.height = std::clamp(rect.height, 0.0f, h - r.y);
  if (r.x != rect.x || r.y != rect.y || r.width != rect.width || r.height != rect.height)
    Log::Warning("Sprite: rectangle clipped to its texture");
  s->texture = std::move(texture);
  s->rect = r;
  s->pivot = pivot;
  s->border = border;
  return s;
}

Vec2 Sprite::UvMin() const {
  if (!texture) return {0, 0};
  return {rect.x / texture->Width(), rect.y / texture->Height()};
}

// With x 16 and width 32 in a texture 64 wide, u runs from 0.25 to 0.75.
Vec2 Sprite::UvMax() const {
  if (!texture) return {1, 1};
  return {(rect.x + rect.width) / texture->Width(), (rect.y + rect.height) / texture->Height()};
}

}  // namespace engine
