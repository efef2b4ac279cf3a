/*
 * At start, fetches the ground materials of the first two children, then, for the vertical split
 * only, stretches every child in x and the ground texture's tiling by the same factor.
 */
#include "effects/terrain_scaler.h"

#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/render_component.h"
#include "platform/scene/scene_object.h"

void TerrainScaler::OnStart() {
  // Own copies first, whatever the layout: the ground's materials are not shared with others.
  engine::Material* materials[2] = {nullptr, nullptr};
  for (int i : {1, 0}) {
    engine::SceneObject* child = i < Object().ChildCount() ? Object().GetChild(i) : nullptr;
    auto* renderer = child ? child->GetBehaviour<engine::RenderComponent>() : nullptr;
    if (renderer) materials[i] = &renderer->GetMaterial();
  }
  if (Object().ChildCount() < 2) engine::Log::Warning("TerrainScaler: expects the ground on children 0 and 1", &Object());

  // Calling an empty std::function throws, so an unbound splitMode is tested first.
  const auto mode = splitMode ? splitMode() : SplitScreenControllerSplitMode::None;
  if (mode != SplitScreenControllerSplitMode::Vertical) return;

  // An added length of 37 gives (37 + 74) / 74 = 1.5.
  const float factor = (GVar::additionalPlayAreaLength + kTerrainLength) / kTerrainLength;
  const int mainTex = engine::Material::MainTexId();
  for (engine::Material* m : materials) {
    if (!m) continue;
    // Tiling grows with the scale: 4 repeats at factor 1.5 become 6, so each repeat keeps its
    // width on the ground.
    engine::Vec2 tiling = m->GetTextureTiling(mainTex);
    m->SetTextureTiling(mainTex, {tiling.x * factor, tiling.y});
  }
  for (engine::SceneObject* child : Object().Children()) {
    engine::Vec3 s = child->LocalScale();
    child->SetLocalScale({s.x * factor, s.y, s.z});
  }
}
