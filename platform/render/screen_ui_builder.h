// Draws the screen-space canvases from a retained list: a canvas is turned into triangles
// only when the list gives it new items, and kept until then. A canvas whose images' own
// materials changed (an icon's cooldown sweep, a flash) keeps its triangles too: only the
// colours and icon values of those images' vertices are written again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/render_backend.h"
#include "platform/render/ui_tessellator.h"
#include "platform/render/world_ui_draw_list.h"

namespace engine {

class GlyphAtlas;

class ScreenUiBuilder {
 public:
  ScreenUiBuilder() : tessellator_(nullptr, scratchVertices_, scratchBatches_) {}

  // This frame's canvases of `list` (in the order they were placed, back to front) as one
  // vertex stream; adjacent batches of the same texture and clip are merged.
  void Build(const WorldUiDrawList& list, const GlyphAtlas* atlas);
  // Tessellates every canvas again at the next Build (the glyph atlas changed).
  void Forget();
  // Lets go of every kept canvas (a new scene: its canvases are all new).
  void Clear();

  const std::vector<InterfaceVertex>& Vertices() const { return vertices_; }
  const std::vector<InterfaceBatch>& Batches() const { return batches_; }
  // Canvases tessellated, and canvases repainted for their materials, by the last Build.
  int RebuiltCanvases() const { return rebuilt_; }
  int RepaintedCanvases() const { return repainted_; }

 private:
  struct Cached {
    uint64_t itemsVersion = 0;
    std::vector<InterfaceVertex> vertices;
    std::vector<InterfaceBatch> batches;
    std::vector<UiMaterialSpan> materials;
  };

  std::vector<InterfaceVertex> scratchVertices_;
  std::vector<InterfaceBatch> scratchBatches_;
  UiTessellator tessellator_;
  std::vector<Cached> cache_;  // by slot of the list
  // Last frame's canvases in order, and where their vertices start in vertices_: when the
  // same items come in the same order, the stream is kept and only repainted.
  struct Placed {
    uint32_t slot;
    uint64_t itemsVersion;
    uint32_t base;
  };
  std::vector<Placed> order_;
  bool Unchanged(const WorldUiDrawList& list) const;
  void Concatenate(const WorldUiDrawList& list);
  void Drop();  // this frame's stream
  std::vector<InterfaceVertex> vertices_;
  std::vector<InterfaceBatch> batches_;
  int rebuilt_ = 0, repainted_ = 0;
};

}  // namespace engine
