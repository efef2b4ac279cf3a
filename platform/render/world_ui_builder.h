// Draws world-space canvases for each camera. The panels are turned into triangles once per
// frame, in canvas units; for every camera the visible ones (culling mask, frustum) are
// placed in the world facing it, sorted far to near, and merged into as few batches as
// their textures allow — a field of plain-colour health bars is one draw per camera.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/frustum.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_component.h"
#include "platform/render/world_ui_draw_list.h"

namespace engine {

class GlyphAtlas;

class WorldUiBuilder {
 public:
  // Tessellates the panels of `list` (text needs `atlas`; without one it is skipped).
  void Prepare(const WorldUiDrawList& list, const GlyphAtlas* atlas);
  // The geometry of the prepared panels as `camera` sees them; kept until the next call.
  void BuildView(const CameraFrame& camera, const Frustum& frustum, uint32_t cullingMask);

  const std::vector<WorldInterfaceVertex>& Vertices() const { return vertices_; }
  const std::vector<InterfaceBatch>& Batches() const { return batches_; }
  int PreparedPanels() const { return static_cast<int>(spans_.size()); }
  int DrawnPanels() const { return drawn_; }
  int CulledPanels() const { return culled_; }

 private:
  struct Span {
    WorldUiPanel panel;
    uint32_t firstBatch, batchCount;
    float radius;  // world units around the panel's position that hold all of it
  };
  struct Visible {
    int sortOrder;
    float depth;
    uint32_t span;
  };

  std::vector<InterfaceVertex> flatVertices_;
  std::vector<InterfaceBatch> flatBatches_;
  std::vector<Span> spans_;
  std::vector<Visible> visible_;
  std::vector<WorldInterfaceVertex> vertices_;
  std::vector<InterfaceBatch> batches_;
  int drawn_ = 0, culled_ = 0;
};

}  // namespace engine
