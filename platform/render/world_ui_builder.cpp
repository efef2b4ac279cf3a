/*
 * Splits world-space interface drawing into work done once per frame and work done per camera.
 * Prepare refreshes the triangles cached for each placed panel when its items version has moved,
 * then records a span with a bounding radius. BuildView filters those spans, sorts them and copies
 * the cached vertices into world space. It reads what Prepare left behind, so Prepare must come
 * first, and one Prepare can serve many views.
 */
#include "platform/render/world_ui_builder.h"

#include <algorithm>
#include <cmath>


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

void WorldUiBuilder::Forget() {
  // The list hands out versions from 1, so 0 matches none of them and forces a rebuild.
  for (Cached& c : cache_) c.itemsVersion = 0;
}

void WorldUiBuilder::Prepare(const WorldUiDrawList& list, const GlyphAtlas* atlas) {
  spans_.clear();
  rebuilt_ = 0;
  // Grows but never shrinks; an entry left from before the list's Clear cannot match, as the
  // list's version counter runs on.
  if (cache_.size() < list.SlotCount()) cache_.resize(list.SlotCount());
  for (const WorldUiDrawList::Placed& placed : list.Panels()) {
    const WorldUiPanel& p = placed.panel;
    const WorldUiDrawList::Slot& slot = list.SlotAt(placed.slot);
    Cached& c = cache_[placed.slot];
    if (c.itemsVersion != slot.itemsVersion) {
      c.itemsVersion = slot.itemsVersion;
      tessellator_.Rebuild(atlas, slot.items, c.vertices, c.batches);
      c.min = c.max = {};
      if (!c.vertices.empty()) c.min = c.max = c.vertices.front().position;
      for (const InterfaceVertex& v : c.vertices) {
        c.min = {std::min(c.min.x, v.position.x), std::min(c.min.y, v.position.y)};
        c.max = {std::max(c.max.x, v.position.x), std::max(c.max.y, v.position.y)};
      }
      ++rebuilt_;
    }
    // A layer outside 0-31 would make the mask shift in BuildView undefined, and a NaN depth would
    // break the sort's ordering.
    if (!Finite(p.position) || !Finite(p.axisX) || !Finite(p.axisY) || !std::isfinite(p.scale.x) ||
        !std::isfinite(p.scale.y) || p.layer < 0 || p.layer > 31)
      continue;
    // A corner of the vertices' bounds is at least as far out as any vertex; facing the
    // camera, the axes are orthonormal, so any camera gives the same radius.
    const CameraFrame unit{{}, Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    Vec3 ax, ay;
    PanelAxes(p, unit, ax, ay);
    float r2 = 0;
    // Measured from the panel's origin, not the middle of its bounds: x 0 to 30 and y 0 to 40 at
    // scale 0.01 give 0.3 and 0.4, so r2 is 0.25 and the radius 0.5.
    for (float x : {c.min.x, c.max.x})
      for (float y : {c.min.y, c.max.y}) r2 = std::max(r2, (ax * x + ay * y).SqrLength());
    spans_.push_back({p, placed.slot, std::sqrt(r2)});
  }
}

void WorldUiBuilder::BuildView(const CameraFrame& camera, const Frustum& frustum, uint32_t mask) {
  vertices_.clear();
  batches_.clear();
  visible_.clear();
  drawn_ = culled_ = 0;
  for (uint32_t i = 0; i < spans_.size(); ++i) {
    const Span& s = spans_[i];
    // Empty or masked-out panels are left out of the culled count.
    if (cache_[s.slot].vertices.empty() || !((mask >> s.panel.layer) & 1u)) continue;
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
    const Cached& c = cache_[s.slot];
    for (const InterfaceBatch& flat : c.batches) {
      if (flat.vertexCount == 0) continue;
      // Only the last batch may grow: textures A, A, B, A make three batches, because moving the
      // final A into the first would draw it beneath B.
      if (batches_.empty() || batches_.back().texture != flat.texture) {
        InterfaceBatch out;
        out.texture = flat.texture;
        out.firstVertex = static_cast<uint32_t>(vertices_.size());
        batches_.push_back(out);
      }
      const size_t at = vertices_.size();
      vertices_.resize(at + flat.vertexCount);
      // Taken after the resize, which may move the storage.
      WorldInterfaceVertex* out = vertices_.data() + at;
      const InterfaceVertex* in = c.vertices.data() + flat.firstVertex;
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
