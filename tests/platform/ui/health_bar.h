// A unit's floating health bar as the game builds it: a world-space canvas (the holder)
// carrying a dark back image, whose child is the horizontally filled fill image; and a
// camera to look at it.
#pragma once

#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace engine::testing {

struct HealthBar {
  SceneObject* holder;
  Image* back;
  Image* fill;
};

constexpr Color kBarBack{0.1f, 0.1f, 0.1f, 1};

// `size` in canvas units; `unitsPerWorld` of them make one world unit.
inline HealthBar MakeHealthBar(World& world, SceneObject* parent, Vec3 localPosition, Vec2 size = {100, 12},
                               float unitsPerWorld = 100) {
  SceneObject* holder = world.CreateObject("HealthBarHolder", parent);
  auto* canvas = holder->AddBehaviour<Canvas>();
  canvas->SetRenderMode(CanvasRenderMode::WorldSpace);
  holder->SetLocalPosition(localPosition);
  holder->SetLocalScale(Vec3::One() * (1 / unitsPerWorld));
  canvas->GetRectTransform()->SetSizeDelta(size);

  auto element = [&](SceneObject* under, const char* name) {
    SceneObject* o = world.CreateObject(name, under);
    RectTransform* rt = RectTransform::Ensure(*o);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    auto* image = o->AddBehaviour<Image>();
    image->SetRaycastTarget(false);
    return image;
  };
  Image* back = element(holder, "Back");
  back->SetColor(kBarBack);
  Image* fill = element(&back->Object(), "Fill");
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillOrigin(0);
  return {holder, back, fill};
}

inline Camera* MakeCamera(World& world, Vec3 position, Vec3 euler, ViewportRect rect = {}) {
  SceneObject* o = world.CreateObject("Camera");
  o->SetPosition(position);
  o->SetRotation(Quat::Euler(euler));
  Camera* c = o->AddBehaviour<Camera>();
  c->SetRect(rect);
  return c;
}

}  // namespace engine::testing
