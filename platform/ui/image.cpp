/*
 * Turns an image's sprite, colour and fill settings into one draw list item. The setters here
 * store a value and call Changed(), so that a retained panel is made again; Populate then fits the
 * rectangle through DrawRect and fills in the item. Sizes follow from sprite pixels and the
 * sprite's pixels per unit, measured against a reference of 100.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace engine {
namespace {
constexpr float kReferencePixelsPerUnit = 100;

int OriginCount(UiFillMethod m) {
  switch (m) {
    case UiFillMethod::Horizontal:
    case UiFillMethod::Vertical: return 2;
    default: return 4;
  }
}
}  // namespace

void Image::SetFillOrigin(int origin) { fillOrigin_ = origin, Changed(); }

void Image::SetFillAmount(float amount) {
  // Clamping lets NaN through, and as NaN equals nothing, the comparison below would then take
  // every repeat for a change.
  if (!std::isfinite(amount)) {
    Log::Warning("Image: non-finite fill amount refused on '" + Object().Name() + "'", &Object());
    return;
  }
  const float clamped = std::clamp(amount, 0.0f, 1.0f);
  if (clamped == fillAmount_) return;  // a bar told its health every frame stays cached
  fillAmount_ = clamped;
  Changed();
}

const std::shared_ptr<Material>& Image::DefaultMaterial() {
  static const std::shared_ptr<Material> material = std::make_shared<Material>(ShaderKind::InterfaceImage);
  return material;
}

const std::shared_ptr<Material>& Image::GetMaterial() const { return material_ ? material_ : DefaultMaterial(); }

// Each call replaces the material, so a pointer returned by an earlier call no longer affects this
// image.
std::shared_ptr<Material> Image::CopyMaterial() {
  material_ = std::make_shared<Material>(*GetMaterial());
  Changed();
  return material_;
}

Vec2 Image::PreferredSize() const {
  if (!sprite_) return Graphic::PreferredSize();
  // A sprite 64 pixels wide at 50 pixels per unit prefers 64 * 100 / 50 = 128 units; a ratio of
  // zero or less counts as 100.
  float k = kReferencePixelsPerUnit / (sprite_->pixelsPerUnit > 0 ? sprite_->pixelsPerUnit : kReferencePixelsPerUnit);
  return {sprite_->rect.width * k, sprite_->rect.height * k};
}

void Image::SetNativeSize() {
  if (!sprite_) return;
  RectTransform* rt = GetRectTransform();
  Vec2 size = PreferredSize();
  rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, size.x);
  rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, size.y);
}

UiRect Image::DrawRect(const UiRect& rect) const {
  if (!preserveAspect_ || !sprite_ || sprite_->rect.width <= 0 || sprite_->rect.height <= 0 ||
      (type_ != ImageType::Simple && type_ != ImageType::Filled))
    return rect;
  float aspect = sprite_->rect.width / sprite_->rect.height;
  UiRect r = rect;
  // A 200x100 sprite has aspect 2: in a 300x100 rectangle the width drops to 200 and x moves by
  // 50; in a 100x100 one the height drops to 50 and y moves by 25.
  if (rect.width / std::max(rect.height, 1e-6f) > aspect) {
    r.width = rect.height * aspect;
    r.x = rect.x + (rect.width - r.width) * 0.5f;
  } else {
    r.height = rect.width / aspect;
    r.y = rect.y + (rect.height - r.height) * 0.5f;
  }
  return r;
}

UiRect Image::FilledRect() const {
  UiRect r = DrawRect(GetRectTransform()->Rect());
  if (type_ != ImageType::Filled) return r;
  // Adding 2 brings negative origins into range: -1 becomes 1, the far end, where a quarter fill
  // of a 200-unit width starts at 150.
  int origin = ((fillOrigin_ % 2) + 2) % 2;
  if (fillMethod_ == UiFillMethod::Horizontal) {
    float w = r.width * fillAmount_;
    if (origin == 1) r.x += r.width - w;
    r.width = w;
  } else if (fillMethod_ == UiFillMethod::Vertical) {
    float h = r.height * fillAmount_;
    if (origin == 1) r.y += r.height - h;
    r.height = h;
  }
  return r;
}

void Image::Populate(UiDrawList& list, const UiDrawContext& context) const {
  const UiRect& rect = context.frame.rect;
  if (rect.width <= 0 || rect.height <= 0) return;
  Color color = DrawColor();
  if (color.a <= 0) return;
  if (type_ == ImageType::Filled && fillAmount_ <= 0) return;
  UiImage item;
  item.quad = context.Quad(DrawRect(rect));
  item.color = color;
  item.sprite = sprite_;
  item.material = material_;
  switch (type_) {
    case ImageType::Simple:
    case ImageType::Tiled: item.type = UiImageType::Simple; break;
    case ImageType::Sliced:
      item.type = sprite_ && !sprite_->border.IsZero() ? UiImageType::Sliced : UiImageType::Simple;
      break;
    case ImageType::Filled: item.type = UiImageType::Filled; break;
  }
  item.fillMethod = fillMethod_;
  int count = OriginCount(fillMethod_);
  item.fillOrigin = ((fillOrigin_ % count) + count) % count;
  item.fillAmount = type_ == ImageType::Filled ? fillAmount_ : 1;
  item.fillClockwise = fillClockwise_;
  float ppu = sprite_ && sprite_->pixelsPerUnit > 0 ? sprite_->pixelsPerUnit : kReferencePixelsPerUnit;
  // At 2 screen pixels per unit, a sprite with 200 pixels per unit gets 2 * 100 / 200 = 1.
  item.borderScale = context.VerticalScale() * kReferencePixelsPerUnit / ppu;
  list.AddImage(std::move(item));
}

}  // namespace engine
