// What the interface toolkit hands the renderer for its world-space canvases: one panel per
// canvas, whose items are laid out in the canvas's own units (origin at the canvas object's
// position, x right, y up). The renderer turns each panel once per frame into triangles and
// then, for every camera whose culling mask has the panel's layer, places it in the world:
// along the camera's right and up axes (facing the camera) or along the object's own axes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/vector.h"
#include "platform/render/ui_draw_list.h"

namespace engine {

struct WorldUiPanel {
  Vec3 position;             // world position of the canvas's origin
  Vec2 scale{1, 1};          // world units per canvas unit along x and y, when facing the camera
  Vec3 axisX{1, 0, 0};       // world vector of one canvas unit along x / y, when not facing it
  Vec3 axisY{0, 1, 0};
  bool faceCamera = true;
  int layer = 0;             // the canvas object's layer, matched against culling masks
  int sortOrder = 0;         // lower draws first; equal orders draw far to near
};

class WorldUiDrawList {
 public:
  void Clear() {
    items_.Clear();
    panels_.clear();
  }
  // Starts a panel; items added after it belong to it.
  void BeginPanel(const WorldUiPanel& panel) {
    panels_.push_back(panel);
    items_.BeginCanvas(panel.sortOrder);
  }
  void AddImage(UiImage image) { items_.AddImage(std::move(image)); }
  void AddText(UiText text) { items_.AddText(std::move(text)); }

  // Panel i owns the items of canvas range i.
  const std::vector<WorldUiPanel>& Panels() const { return panels_; }
  const UiDrawList& Items() const { return items_; }
  // For item builders that write to a UiDrawList; call BeginPanel first.
  UiDrawList& MutableItems() { return items_; }
  bool Empty() const { return panels_.empty(); }

 private:
  UiDrawList items_;
  std::vector<WorldUiPanel> panels_;
};

}  // namespace engine
