/*
 * Emits a sprite as one quad in world space, into the bucket for the sprite shader and the drawn
 * texture.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/scene/scene_object.h"

namespace engine {

void SpriteRenderer::AppendGeometry(WorldGeometryBuilder& out, const CameraFrame&) {
  if (!sprite_) return;
  const Sprite& s = *sprite_;
  const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100;
  const float w = s.rect.width / ppu, h = s.rect.height / ppu;
  // Puts the pivot at the object's origin: 200 pixels at 100 per unit with pivot 0.5 spans -1 to
  // 1.
  const float x0 = -s.pivot.x * w, y0 = -s.pivot.y * h;
  Vec2 uv0 = s.UvMin(), uv1 = s.UvMax();
  // Flipping swaps texture coordinates only, so the corners keep their places and winding.
  if (flipX_) std::swap(uv0.x, uv1.x);
  if (flipY_) std::swap(uv0.y, uv1.y);
  const Color c = color_ * MaterialColor();
  const Texture* tex = DrawTexture(s.texture.get());
  SceneObject& o = Object();
  WorldVertex a{o.TransformPoint({x0, y0, 0}), {uv0.x, uv0.y}, c};
  WorldVertex b{o.TransformPoint({x0 + w, y0, 0}), {uv1.x, uv0.y}, c};
  WorldVertex cc{o.TransformPoint({x0 + w, y0 + h, 0}), {uv1.x, uv1.y}, c};
  WorldVertex d{o.TransformPoint({x0, y0 + h, 0}), {uv0.x, uv1.y}, c};
  WorldGeometryBuilder::AddQuad(out.Bucket(ShaderKind::Sprite, tex), a, b, cc, d);
}

}  // namespace engine
