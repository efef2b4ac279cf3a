/*
 * Lays a content file's placement fields over a fallback, then turns the finished PanelPlacement
 * into a new object with a RectTransform. The two steps share only that struct, so a placement can
 * also be made in code.
 */
#include "scenes/panel_placement.h"

#include <utility>

#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "scenes/scene_file.h"

using namespace engine;

PanelPlacement ReadPanelPlacement(SceneFile& file, const std::string& at, const PanelPlacement& fallback) {
  PanelPlacement p = fallback;
  // Has comes first because Vector2 reports an absent field as required. A field that is given but
  // mistyped adds a problem line and leaves out as it was.
  const auto vector = [&](const char* field, Vec2& out) {
    if (file.Has(at + "." + field)) out = file.Vector2(at + "." + field, out);
  };
  vector("anchorMin", p.anchorMin);
  vector("anchorMax", p.anchorMax);
  vector("pivot", p.pivot);
  vector("size", p.size);
  vector("position", p.position);
  if (file.Has(at + ".rotation")) p.rotation = file.Number(at + ".rotation", fallback.rotation, -360, 360);
  return p;
}

RectTransform* AddPlaceholder(World& world, SceneObject* parent, std::string name, const PanelPlacement& placement) {
  RectTransform* rt = RectTransform::Ensure(*world.CreateObject(std::move(name), parent));
  rt->SetAnchors(placement.anchorMin, placement.anchorMax);
  rt->SetPivot(placement.pivot);
  rt->SetSizeDelta(placement.size);
  rt->SetAnchoredPosition(placement.position);
  rt->SetLocalRotation(Quat::Euler({0, 0, placement.rotation}));
  return rt;
}
