// Turns an interface draw list into triangles: simple, 9-sliced and filled images (with
// the icon properties of their material), and laid-out text from the glyph atlas.
// Consecutive items that share a texture and clip become one batch.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/render_backend.h"
#include "platform/render/ui_draw_list.h"

namespace engine {

class GlyphAtlas;
class TextMetrics;

// One placed glyph of a laid-out text, in the text rectangle's own pixels (origin at its
// bottom-left corner, x along its bottom edge, y along its left edge).
struct LaidOutGlyph {
  char32_t character;
  float x, y;        // pen position on the baseline
  float fontSize;
  Color color;
};

// What LayoutText works in, kept by a caller that lays out often so that its storage is reused.
struct TextLayoutScratch {
  struct Glyph {
    char32_t c;
    float size, advance;
    Color color;
  };
  struct Line {
    size_t first = 0;  // into glyphs; a line ends where the next begins
    float width = 0;
    float ascent = 0, descent = 0, advanceY = 0;
  };
  std::vector<Glyph> glyphs;
  std::vector<Line> lines;
};

// Places the runs of `text` in its rectangle: wrapping, alignment, truncation. Shared by the
// renderer and by tests; `metrics` decides the advances.
void LayoutText(const UiText& text, const TextMetrics& metrics, std::vector<LaidOutGlyph>& out);
void LayoutText(const UiText& text, const TextMetrics& metrics, std::vector<LaidOutGlyph>& out,
                TextLayoutScratch& scratch);

// The vertices one image with a material of its own was turned into, and the material
// version they show: a material whose version moved on is repainted in place (Repaint).
struct UiMaterialSpan {
  uint32_t image;  // into the list's Images()
  uint32_t firstVertex, vertexCount;
  uint32_t version;
};

class UiTessellator {
 public:
  UiTessellator(const GlyphAtlas* atlas, std::vector<InterfaceVertex>& vertices, std::vector<InterfaceBatch>& batches)
      : atlas_(atlas), vertices_(&vertices), batches_(&batches) {}
  // Writes to other buffers from now on (one tessellator serves many panels; its scratch stays).
  void Retarget(const GlyphAtlas* atlas, std::vector<InterfaceVertex>& vertices, std::vector<InterfaceBatch>& batches) {
    atlas_ = atlas, vertices_ = &vertices, batches_ = &batches;
  }
  void Build(const UiDrawList& list);
  // The items of one canvas range of `list`, starting a batch of their own (so the range's
  // batches can be told from those before it).
  void BuildCanvas(const UiDrawList& list, size_t canvasIndex);
  // Replaces the contents of `vertices` and `batches` with the first canvas of `list` (a
  // kept panel or canvas made again), and writes there from now on.
  void Rebuild(const GlyphAtlas* atlas, const UiDrawList& list, std::vector<InterfaceVertex>& vertices,
               std::vector<InterfaceBatch>& batches) {
    vertices.clear();
    batches.clear();
    Retarget(atlas, vertices, batches);
    BuildCanvas(list, 0);
  }
  void AddImage(const UiImage& image);
  void AddText(const UiText& text);
  // From now on, images with a material note their vertices in `out` (nullptr: stop).
  void RecordMaterials(std::vector<UiMaterialSpan>* out) { materials_ = out; }
  // Writes what `image`'s material gives its vertices (colour, cooldown, flash) over the
  // `count` vertices it was tessellated into, which keep their shape: the material's
  // properties never change which texture or how many vertices an image takes.
  static void Repaint(const UiImage& image, InterfaceVertex* vertices, size_t count);

 private:
  struct IconState {
    Color flash;
    float cooldown, colorOn, flashAmount;
  };
  static IconState IconOf(const UiImage& image, Color& color);
  void AddItems(const UiDrawList& list, size_t canvasIndex);
  std::vector<InterfaceVertex>& BatchFor(const Texture* texture, const UiClip& clip);
  void Emit(const UiQuad& q, Vec2 local, Vec2 uv, Color c, const IconState& icon);
  // A triangle in image space (u, v in 0..1) with its texture coordinates.
  void Tri(const UiQuad& q, const Vec2 l[3], const Vec2 uv[3], Color c, const IconState& icon);
  void Rect(const UiQuad& q, Vec2 l0, Vec2 l1, Vec2 uv0, Vec2 uv1, Color c, const IconState& icon);

  const GlyphAtlas* atlas_;
  std::vector<InterfaceVertex>* vertices_;
  std::vector<InterfaceBatch>* batches_;
  std::vector<LaidOutGlyph> glyphs_;
  TextLayoutScratch layout_;
  bool breakBatch_ = false;
  std::vector<UiMaterialSpan>* materials_ = nullptr;
};

}  // namespace engine
