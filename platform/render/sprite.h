// A picture cut from a texture: pixel rectangle, pivot, and a border for 9-slicing.
// Shared by std::shared_ptr between the images and sprite renderers that show it.
#pragma once

#include <memory>

#include "platform/core/vector.h"
#include "platform/render/texture.h"

namespace engine {

// Pixel rectangle in a texture, origin bottom-left.
struct SpriteRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// Border widths in texture pixels for 9-slicing: the corners keep their size, the edges
// stretch along one axis and the centre along both.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

struct Sprite {
  std::shared_ptr<Texture> texture;
  SpriteRect rect;
  Vec2 pivot{0.5f, 0.5f};     // normalised within rect; world sprites are placed by it
  SpriteBorder border;
  float pixelsPerUnit = 100;  // world sprites: texture pixels per world unit

  // A sprite over the whole texture (rect clipped to the texture; a null texture makes a
  // sprite of the shared white pixel, with a warning).
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, SpriteRect rect, Vec2 pivot = {0.5f, 0.5f},
                                        SpriteBorder border = {});

  // Texture coordinates (0..1) of the rect's corners.
  Vec2 UvMin() const;
  Vec2 UvMax() const;
};

}  // namespace engine
