// A sprite drawn in the object's local xy plane, sized by the sprite's pixels per unit
// and placed by its pivot.
#pragma once

#include <memory>

#include "platform/render/render_component.h"
#include "platform/render/sprite.h"

namespace engine {

class SpriteRenderer : public RenderComponent {
 public:
  const std::shared_ptr<const Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool FlipX() const { return flipX_; }
  bool FlipY() const { return flipY_; }
  void SetFlipX(bool on) { flipX_ = on; }
  void SetFlipY(bool on) { flipY_ = on; }
  ShaderKind DefaultShader() const override { return ShaderKind::Sprite; }

  void AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) override;

 private:
  std::shared_ptr<const Sprite> sprite_;
  Color color_ = Color::White();
  bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
