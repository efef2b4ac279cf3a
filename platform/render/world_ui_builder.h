// Draws world-space canvases for each camera. A panel is turned into triangles (in canvas
// units) only when the list gives it new items, and kept until then; for every camera the
// visible panels (culling mask, frustum) are placed in the world facing it, sorted far to
// near, and merged into as few batches as their textures allow — a field of plain-colour
// health bars is one draw per camera.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/frustum.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_component.h"
#include "platform/render/ui_tessellator.h"
#include "platform/render/world_ui_draw_list.h"

namespace engine {

class GlyphAtlas;

class WorldUiBuilder {
 public:
  WorldUiBuilder() : tessellator_(nullptr, scratchVertices_, scratchBatches_) {}

  // Takes this frame's panels of `list`, tessellating those whose items are new (text needs
  // `atlas`; without one it is skipped).
  void Prepare(const WorldUiDrawList& list, const GlyphAtlas* atlas);
  // The geometry of the prepared panels as `camera` sees them; kept until the next call.
  void BuildView(const CameraFrame& camera, const Frustum& frustum, uint32_t cullingMask);
  // Tessellates every panel again at the next Prepare (the glyph atlas changed).
  void Forget();

  const std::vector<WorldInterfaceVertex>& Vertices() const { return vertices_; }
  const std::vector<InterfaceBatch>& Batches() const { return batches_; }
  int PreparedPanels() const { return static_cast<int>(spans_.size()); }
  // Panels tessellated by the last Prepare.
  int RebuiltPanels() const { return rebuilt_; }
  int DrawnPanels() const { return drawn_; }
  int CulledPanels() const { return culled_; }

 private:
  // A panel's triangles in canvas units, for the list slot of the same index.
  struct Cached {
    uint64_t itemsVersion = 0;
    std::vector<InterfaceVertex> vertices;
    std::vector<InterfaceBatch> batches;
    Vec2 min, max;  // bounds of the vertices
  };
  struct Span {
    WorldUiPanel panel;
    uint32_t slot;
    float radius;  // world units around the panel's position that hold all of it
  };
  struct Visible {
    int sortOrder;
    float depth;
    uint32_t span;
  };

  std::vector<InterfaceVertex> scratchVertices_;
  std::vector<InterfaceBatch> scratchBatches_;
  UiTessellator tessellator_;
  std::vector<Cached> cache_;
  std::vector<Span> spans_;
  std::vector<Visible> visible_;
  std::vector<WorldInterfaceVertex> vertices_;
  std::vector<InterfaceBatch> batches_;
  int rebuilt_ = 0, drawn_ = 0, culled_ = 0;
};

}  // namespace engine
