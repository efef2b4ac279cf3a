#include "platform/render/world_ui_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/render/ui_tessellator.h"

namespace engine {
namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Canvas units to world units: along the camera's axes, or the object's own.
void PanelAxes(const WorldUiPanel& p, const CameraFrame& camera, Vec3& ax, Vec3& ay) {
  if (p.faceCamera) {
    ax = camera.right * p.scale.x;
    ay = camera.up * p.scale.y;
  } else {
    ax = p.axisX;
    ay = p.axisY;
  }
}

}  // namespace

void WorldUiBuilder::Prepare(const WorldUiDrawList& list, const GlyphAtlas* atlas) {
  flatVertices_.clear();
  flatBatches_.clear();
  spans_.clear();
  UiTessellator tess(atlas, flatVertices_, flatBatches_);
  const auto& panels = list.Panels();
  const size_t count = std::min(panels.size(), list.Items().Canvases().size());
  for (size_t i = 0; i < count; ++i) {
    const WorldUiPanel& p = panels[i];
    const auto first = static_cast<uint32_t>(flatBatches_.size());
    tess.BuildCanvas(list.Items(), i);
    const auto batchCount = static_cast<uint32_t>(flatBatches_.size()) - first;
    if (!Finite(p.position) || !Finite(p.axisX) || !Finite(p.axisY) || !std::isfinite(p.scale.x) ||
        !std::isfinite(p.scale.y) || p.layer < 0 || p.layer > 31)
      continue;
    // The farthest vertex bounds the panel; facing the camera, its axes are orthonormal.
    const CameraFrame unit{{}, Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    Vec3 ax, ay;
    PanelAxes(p, unit, ax, ay);
    float r2 = 0;
    for (uint32_t b = first; b < first + batchCount; ++b)
      for (uint32_t v = flatBatches_[b].firstVertex; v < flatBatches_[b].firstVertex + flatBatches_[b].vertexCount; ++v) {
        const Vec2 q = flatVertices_[v].position;
        r2 = std::max(r2, (ax * q.x + ay * q.y).SqrLength());
      }
    spans_.push_back({p, first, batchCount, std::sqrt(r2)});
  }
}

void WorldUiBuilder::BuildView(const CameraFrame& camera, const Frustum& frustum, uint32_t mask) {
  vertices_.clear();
  batches_.clear();
  visible_.clear();
  drawn_ = culled_ = 0;
  for (uint32_t i = 0; i < spans_.size(); ++i) {
    const Span& s = spans_[i];
    if (s.batchCount == 0 || !((mask >> s.panel.layer) & 1u)) continue;
    if (!frustum.SphereVisible(s.panel.position, s.radius)) {
      ++culled_;
      continue;
    }
    visible_.push_back({s.panel.sortOrder, Vec3::Dot(s.panel.position - camera.position, camera.forward), i});
  }
  // Blended without depth writes, so the far panels go first; ties keep the canvases' order.
  std::sort(visible_.begin(), visible_.end(), [](const Visible& a, const Visible& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.span < b.span;
  });
  for (const Visible& v : visible_) {
    const Span& s = spans_[v.span];
    Vec3 ax, ay;
    PanelAxes(s.panel, camera, ax, ay);
    const Vec3 origin = s.panel.position;
    for (uint32_t b = s.firstBatch; b < s.firstBatch + s.batchCount; ++b) {
      const InterfaceBatch& flat = flatBatches_[b];
      if (flat.vertexCount == 0) continue;
      if (batches_.empty() || batches_.back().texture != flat.texture) {
        InterfaceBatch out;
        out.texture = flat.texture;
        out.firstVertex = static_cast<uint32_t>(vertices_.size());
        batches_.push_back(out);
      }
      const size_t at = vertices_.size();
      vertices_.resize(at + flat.vertexCount);
      WorldInterfaceVertex* out = vertices_.data() + at;
      const InterfaceVertex* in = flatVertices_.data() + flat.firstVertex;
      for (uint32_t k = 0; k < flat.vertexCount; ++k, ++out, ++in) {
        out->position = origin + ax * in->position.x + ay * in->position.y;
        out->uv = in->uv;
        out->local = in->local;
        out->color = in->color;
        out->flashColor = in->flashColor;
        out->cooldown = in->cooldown;
        out->colorOn = in->colorOn;
        out->flashAmount = in->flashAmount;
      }
      batches_.back().vertexCount += flat.vertexCount;
    }
    ++drawn_;
  }
}

}  // namespace engine
