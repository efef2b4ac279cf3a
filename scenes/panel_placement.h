// Where a layout puts an interface panel, read from a content file: a placeholder rectangle
// whose placement the split screen copies onto the panel it stands for.
#pragma once

#include <string>

#include "platform/core/vector.h"

namespace engine {
class RectTransform;
class SceneObject;
class World;
}  // namespace engine
class SceneFile;

struct PanelPlacement {
  engine::Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f};
  engine::Vec2 size{0, 0}, position{0, 0};
  // Degrees about the axis out of the screen: 180 turns a panel to the player across it.
  float rotation = 0;
};

// The placement at `at` (each field optional; what is missing keeps the fallback's).
PanelPlacement ReadPanelPlacement(SceneFile& file, const std::string& at, const PanelPlacement& fallback);
// A placeholder named `name` under `parent`, placed as `placement` says.
engine::RectTransform* AddPlaceholder(engine::World& world, engine::SceneObject* parent, std::string name,
                                      const PanelPlacement& placement);
