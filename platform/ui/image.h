// An interface picture: a sprite (or a plain colour) over the element's rectangle, simple,
// 9-sliced or filled by a share. Icons that animate shader properties ("_Cooldown",
// "_ColorOn", "_FlashColor", "_FlashAmount") get a material copy of their own:
//
//   auto own = image->CopyMaterial();   // this image draws with `own` from now on
//   own->SetFloat(Material::CooldownId(), 0.4f);
#pragma once

#include <memory>

#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"

namespace engine {

enum class ImageType { Simple, Sliced, Tiled, Filled };  // Tiled draws as Simple

class Image : public Graphic {
 public:
  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  // Sprites are taken as they are: change a sprite's fields before handing it out, never after.
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite), Changed(); }
  ImageType Type() const { return type_; }
  void SetType(ImageType type) { type_ = type, Changed(); }
  UiFillMethod FillMethod() const { return fillMethod_; }
  void SetFillMethod(UiFillMethod method) { fillMethod_ = method, Changed(); }
  // See UiFillOrigin; values outside the method's range are taken modulo its count.
  int FillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin);
  float FillAmount() const { return fillAmount_; }
  // Clamped to 0..1; a non-finite amount is refused with a warning.
  void SetFillAmount(float amount);
  bool FillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool clockwise) { fillClockwise_ = clockwise, Changed(); }
  // Keeps the sprite's proportions inside the rectangle (Simple and Filled).
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on) { preserveAspect_ = on, Changed(); }

  // The material the image draws with: its own, or the shared default interface material
  // (which every image without its own uses: copy it before changing it).
  const std::shared_ptr<Material>& GetMaterial() const;
  void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material), Changed(); }
  bool HasOwnMaterial() const { return material_ != nullptr; }
  // Gives the image a new copy of its current material and returns it.
  std::shared_ptr<Material> CopyMaterial();
  static const std::shared_ptr<Material>& DefaultMaterial();

  // Sizes the rectangle to the sprite's pixels.
  void SetNativeSize();
  // The part of the rectangle a horizontal or vertical fill shows (own units); the whole
  // rectangle for other types and methods.
  UiRect FilledRect() const;

  Vec2 PreferredSize() const override;
  const Material* OwnMaterial() const override { return material_.get(); }
  void Populate(UiDrawList& list, const UiDrawContext& context) const override;

 private:
  UiRect DrawRect(const UiRect& rect) const;

  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Material> material_;
  ImageType type_ = ImageType::Simple;
  UiFillMethod fillMethod_ = UiFillMethod::Radial360;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

}  // namespace engine
