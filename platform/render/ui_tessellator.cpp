/*
 * Turns a UiDrawList into screen-space triangles, appended to one shared vertex list and cut into
 * batches of equal texture and clip. Canvases are taken in sort order and their items in list
 * order; each image or text first calls BatchFor and then emits, because Emit counts every vertex
 * on the last batch. Shapes are worked out in a unit square over the item's quad and mapped to the
 * screen at the very end, so rotation and scale need no special cases. Text is first laid out in
 * unrotated pixels by LayoutText, which needs only font metrics and no atlas.
 */
#include "platform/render/ui_tessellator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/glyph_atlas.h"
#include "platform/render/text_metrics.h"

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Image space (u, v) to screen: the quad is a parallelogram from corner 0.
Vec2 ToScreen(const UiQuad& q, Vec2 l) {
  // Corner 2 is never read: (1, 1) lands at corner 1 + corner 3 - corner 0.
  return q.corners[0] + (q.corners[3] - q.corners[0]) * l.x + (q.corners[1] - q.corners[0]) * l.y;
}

// Where a ray from `c` at `angle` leaves the unit square.
Vec2 SquareExit(Vec2 c, float angle) {
  Vec2 d{std::cos(angle), std::sin(angle)};
  float t = 1e9f;
  // The nearest wall in the ray's direction wins: from (0.5, 0.5) at angle 0, t is 0.5 and the
  // exit is (1, 0.5). The 1e-6 threshold matters when the centre lies on a wall. At 90 degrees
  // from (0, 0) the cosine may come out as a tiny negative number, and without the threshold that
  // would give t = 0 and collapse the triangle.
  if (d.x > 1e-6f) t = std::min(t, (1 - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
  if (d.y > 1e-6f) t = std::min(t, (1 - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
  return {c.x + d.x * t, c.y + d.y * t};
}

bool SameClip(const InterfaceBatch& b, const UiClip& c) {
  if (!c.enabled) return !b.clip;
  // Must round exactly as BatchFor does, or equal clips would never share a batch. The box grows
  // outwards to whole pixels: 10.4 to 20.2 starts at 10 and is ceil(10.2) = 11 wide.
  return b.clip && b.clipX == static_cast<int>(std::floor(c.min.x)) && b.clipY == static_cast<int>(std::floor(c.min.y)) &&
         b.clipWidth == static_cast<int>(std::ceil(c.max.x - std::floor(c.min.x))) &&
         b.clipHeight == static_cast<int>(std::ceil(c.max.y - std::floor(c.min.y)));
}

}  // namespace

void LayoutText(const UiText& text, const TextMetrics& metrics, std::vector<LaidOutGlyph>& out) {
  // The scratch lives for this call only; AddText passes its own layout_ instead, so its buffers
  // are reused from text to text.
  TextLayoutScratch scratch;
  LayoutText(text, metrics, out, scratch);
}

void LayoutText(const UiText& text, const TextMetrics& metrics, std::vector<LaidOutGlyph>& out,
                TextLayoutScratch& scratch) {
  out.clear();
  const Vec2 ex = text.quad.corners[3] - text.quad.corners[0], ey = text.quad.corners[1] - text.quad.corners[0];
  const float width = ex.Length(), height = ey.Length();
  const bool wrap = text.horizontalOverflow == UiHorizontalOverflow::Wrap && width > 0;

  using G = TextLayoutScratch::Glyph;
  using Line = TextLayoutScratch::Line;
  std::vector<G>& glyphs = scratch.glyphs;
  std::vector<Line>& lines = scratch.lines;
  glyphs.clear();
  lines.clear();
  // There is at least one line from here on, which lines.back() below relies on.
  lines.push_back({});
  // The last line runs to the end of the glyphs.
  auto end = [&](size_t i) { return i + 1 < lines.size() ? lines[i + 1].first : glyphs.size(); };
  auto widthOf = [&](size_t i) {
    float w = 0;
    for (size_t k = lines[i].first; k < end(i); ++k) w += glyphs[k].advance;
    return w;
  };
  for (const UiTextRun& run : text.runs) {
    const float size = run.fontSize > 0 && std::isfinite(run.fontSize) ? run.fontSize : text.fontSize;
    for (char32_t c : run.text) {
      if (c == U'\r') continue;
      if (c == U'\n') {
        lines.back().width = widthOf(lines.size() - 1);
        lines.push_back({glyphs.size()});
        continue;
      }
      G g{c, size, metrics.Advance(c, size), run.color};
      const size_t current = lines.size() - 1;
      // A line must already hold a glyph before it can break, so a character wider than the
      // rectangle still gets placed. Spaces never cause a break and may hang past the edge; the
      // 0.01 absorbs rounding in the summed advances.
      if (wrap && glyphs.size() > lines[current].first && c != U' ' && lines[current].width + g.advance > width + 0.01f) {
        // Break at the last space of the line (which goes), else before this character.
        size_t next = glyphs.size();
        // With "ab cd", advances of 1 and a width of 4, the d does not fit: the space at index 2
        // is erased, c moves down to index 2 and starts the new line, and the widths become 2 and
        // 1 before d is added.
        for (size_t k = glyphs.size(); k > lines[current].first; --k)
          if (glyphs[k - 1].c == U' ') {
            glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(k - 1));
            next = k - 1;
            break;
          }
        // The new line goes in before the widths are measured, because end() takes a line's end
        // from the start of the next one.
        lines.push_back({next});
        lines[current].width = widthOf(current);
        lines.back().width = widthOf(current + 1);
      }
      glyphs.push_back(g);
      lines.back().width += g.advance;
    }
  }

  // Line heights from the largest size on each line.
  float total = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line without glyphs takes the text's own size, so blank lines keep their height.
    float s = text.fontSize;
    if (end(i) > lines[i].first) {
      s = 0;
      for (size_t k = lines[i].first; k < end(i); ++k) s = std::max(s, glyphs[k].size);
    }
    lines[i].ascent = metrics.Ascent(s);
    lines[i].descent = metrics.Descent(s);
    lines[i].advanceY = metrics.LineHeight(s) * text.lineSpacing;
    // The last line counts only its ascent and descent, as no line follows it. Two lines with
    // ascent 12, descent 4 and an advance of 20 make 20 + 16 = 36.
    total += i + 1 < lines.size() ? lines[i].advanceY : lines[i].ascent + lines[i].descent;
  }
  const int a = static_cast<int>(text.alignment);
  // Relies on the order of UiTextAnchor: MiddleRight is 5, giving column 2 and row 1.
  const int column = a % 3, row = a / 3;  // row 0 upper, 1 middle, 2 lower
  // The top of the block, measured up from the rectangle's bottom. With height 100 and total 36,
  // middle gives 68, so the text spans 68 down to 32; lower starts at 36 and ends at 0.
  float top = row == 0 ? height : (row == 1 ? (height + total) * 0.5f : total);
  float y = top;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float baseline = y - lines[i].ascent;
    // The first line is kept even if it does not fit, and a later one may overshoot the bottom by
    // half a pixel.
    if (i > 0 && text.verticalOverflow == UiVerticalOverflow::Truncate && baseline - lines[i].descent < -0.5f) break;
    const float lw = lines[i].width;
    float x = column == 0 ? 0 : (column == 1 ? (width - lw) * 0.5f : width - lw);
    for (size_t k = lines[i].first; k < end(i); ++k) {
      const G& g = glyphs[k];
      out.push_back({g.c, x, baseline, g.size, g.color});
      x += g.advance;
    }
    y -= lines[i].advanceY;
  }
}

std::vector<InterfaceVertex>& UiTessellator::BatchFor(const Texture* texture, const UiClip& clip) {
  // Only the last batch may be extended. Joining an earlier one with the same texture would draw
  // this item beneath those added in between.
  if (breakBatch_ || batches_->empty() || batches_->back().texture != texture || !SameClip(batches_->back(), clip)) {
    breakBatch_ = false;
    InterfaceBatch b;
    b.texture = texture;
    b.firstVertex = static_cast<uint32_t>(vertices_->size());
    if (clip.enabled) {
      b.clip = true;
      b.clipX = static_cast<int>(std::floor(clip.min.x));
      b.clipY = static_cast<int>(std::floor(clip.min.y));
      b.clipWidth = static_cast<int>(std::ceil(clip.max.x - std::floor(clip.min.x)));
      b.clipHeight = static_cast<int>(std::ceil(clip.max.y - std::floor(clip.min.y)));
    }
    batches_->push_back(b);
  }
  return *vertices_;
}

void UiTessellator::Emit(const UiQuad& q, Vec2 local, Vec2 uv, Color c, const IconState& icon) {
  InterfaceVertex v;
  v.position = ToScreen(q, local);
  v.uv = uv;
  v.local = local;
  v.color = c;
  v.flashColor = icon.flash;
  v.cooldown = icon.cooldown;
  v.colorOn = icon.colorOn;
  v.flashAmount = icon.flashAmount;
  vertices_->push_back(v);
  // Needs a batch to exist, hence BatchFor before any triangle.
  ++batches_->back().vertexCount;
}

void UiTessellator::Tri(const UiQuad& q, const Vec2 l[3], const Vec2 uv[3], Color c, const IconState& icon) {
  for (int i = 0; i < 3; ++i) Emit(q, l[i], uv[i], c, icon);
}

void UiTessellator::Rect(const UiQuad& q, Vec2 l0, Vec2 l1, Vec2 uv0, Vec2 uv1, Color c, const IconState& icon) {
  // Drops empty cells, such as the left column of a sliced sprite whose left border is 0.
  if (l1.x <= l0.x || l1.y <= l0.y) return;
  const Vec2 a[3] = {l0, {l1.x, l0.y}, l1}, ua[3] = {uv0, {uv1.x, uv0.y}, uv1};
  const Vec2 b[3] = {l0, l1, {l0.x, l1.y}}, ub[3] = {uv0, uv1, {uv0.x, uv1.y}};
  Tri(q, a, ua, c, icon);
  Tri(q, b, ub, c, icon);
}

void UiTessellator::Build(const UiDrawList& list) {
  // Canvases by sort order; equal orders keep their order.
  std::vector<size_t> order(list.Canvases().size());
  // Indices are sorted rather than canvases, since the list is const and AddItems looks canvases
  // up by index.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return list.Canvases()[a].sortOrder < list.Canvases()[b].sortOrder; });
  for (size_t ci : order) AddItems(list, ci);
}

void UiTessellator::BuildCanvas(const UiDrawList& list, size_t canvasIndex) {
  if (canvasIndex >= list.Canvases().size()) return;
  // Forces a fresh batch, so the canvas shares none with vertices already in the list and its
  // triangles can be kept separately.
  breakBatch_ = true;
  AddItems(list, canvasIndex);
  // A canvas that never reached BatchFor leaves the flag set, and it would then split an unrelated
  // batch later.
  breakBatch_ = false;
}

void UiTessellator::AddItems(const UiDrawList& list, size_t canvasIndex) {
  const auto& canvas = list.Canvases()[canvasIndex];
  for (uint32_t k = 0; k < canvas.itemCount; ++k) {
    const auto& item = list.Items()[canvas.firstItem + k];
    if (item.kind == UiDrawList::ItemKind::Text) {
      AddText(list.Texts()[item.index]);
      continue;
    }
    const UiImage& image = list.Images()[item.index];
    const auto first = static_cast<uint32_t>(vertices_->size());
    AddImage(image);
    // Records the vertices this image produced, a count that may be 0, along with the material's
    // version; the range is in the form Repaint takes.
    if (materials_ && image.material)
      materials_->push_back({item.index, first, static_cast<uint32_t>(vertices_->size()) - first, image.material->Version()});
  }
}

UiTessellator::IconState UiTessellator::IconOf(const UiImage& img, Color& color) {
  // A cooldown of -1 marks an image without one, as distinct from a material's own 0 to 1.
  IconState icon{Color::White(), -1, 1, 0};
  color = img.color;
  if (const Material* m = img.material.get()) {
    if (m->HasFloat(Material::CooldownId())) icon.cooldown = std::clamp(m->GetFloat(Material::CooldownId()), 0.0f, 1.0f);
    icon.colorOn = m->GetFloat(Material::ColorOnId(), 1);
    icon.flash = m->GetColor(Material::FlashColorId(), Color::White());
    icon.flashAmount = std::clamp(m->GetFloat(Material::FlashAmountId(), 0), 0.0f, 1.0f);
    color = color * m->MainColor();
  }
  return icon;
}

void UiTessellator::Repaint(const UiImage& img, InterfaceVertex* vertices, size_t count) {
  Color color;
  // Uses the same IconOf as AddImage, so the result matches a rebuild. Positions, uv and local
  // coordinates stay as they were, so this suits only changes of colour or material values, not of
  // quad, sprite or fill.
  const IconState icon = IconOf(img, color);
  for (size_t i = 0; i < count; ++i) {
    InterfaceVertex& v = vertices[i];
    v.color = color;
    v.flashColor = icon.flash;
    v.cooldown = icon.cooldown;
    v.colorOn = icon.colorOn;
    v.flashAmount = icon.flashAmount;
  }
}

void UiTessellator::AddImage(const UiImage& img) {
  Color color;
  const IconState icon = IconOf(img, color);
  const Sprite* sprite = img.sprite.get();
  const Texture* texture;
  Vec2 uvMin, uvMax;
  if (sprite && sprite->texture) {
    texture = sprite->texture.get();
    uvMin = sprite->UvMin();
    uvMax = sprite->UvMax();
  } else if (atlas_) {
    // Plain quads sample the atlas's white corner so they batch with text.
    texture = atlas_->AtlasTexture().get();
    // With both ends equal, every interpolated uv hits the same white spot.
    uvMin = uvMax = atlas_->WhiteUv();
  } else {
    texture = nullptr;
    uvMin = {0, 0};
    uvMax = {1, 1};
  }
  BatchFor(texture, img.clip);
  const UiQuad& q = img.quad;

  if (img.type == UiImageType::Sliced && sprite && !sprite->border.IsZero() && sprite->texture) {
    const float w = (q.corners[3] - q.corners[0]).Length(), h = (q.corners[1] - q.corners[0]).Length();
    if (w <= 0 || h <= 0) return;
    const SpriteBorder& b = sprite->border;
    // Borders are scaled for the screen only; the uv cuts below use the unscaled sprite pixels.
    // Two borders of 15 on an image 20 wide are each multiplied by 20 / 30 and become 10.
    float bl = b.left * img.borderScale, br = b.right * img.borderScale;
    float bb = b.bottom * img.borderScale, bt = b.top * img.borderScale;
    // Borders wider than the image shrink together so the corners still meet.
    if (bl + br > w) { float s = w / (bl + br); bl *= s; br *= s; }
    if (bb + bt > h) { float s = h / (bb + bt); bb *= s; bt *= s; }
    const float tw = static_cast<float>(sprite->texture->Width()), th = static_cast<float>(sprite->texture->Height());
    const float lx[4] = {0, bl / w, 1 - br / w, 1}, ly[4] = {0, bb / h, 1 - bt / h, 1};
    const float ux[4] = {uvMin.x, (sprite->rect.x + b.left) / tw, (sprite->rect.x + sprite->rect.width - b.right) / tw, uvMax.x};
    const float uy[4] = {uvMin.y, (sprite->rect.y + b.bottom) / th, (sprite->rect.y + sprite->rect.height - b.top) / th, uvMax.y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) Rect(q, {lx[i], ly[j]}, {lx[i + 1], ly[j + 1]}, {ux[i], uy[j]}, {ux[i + 1], uy[j + 1]}, color, icon);
    return;
  }

  // Sliced images without a border or texture also end up here and are simply stretched.
  if (img.type != UiImageType::Filled) {
    Rect(q, {0, 0}, {1, 1}, uvMin, uvMax, color, icon);
    return;
  }
  const float amount = std::clamp(std::isfinite(img.fillAmount) ? img.fillAmount : 0.0f, 0.0f, 1.0f);
  if (amount <= 0) return;
  auto uvAt = [&](Vec2 l) { return Lerp(uvMin, uvMax, l); };
  switch (img.fillMethod) {
    case UiFillMethod::Horizontal:
      // The uv is cut by the same share as the quad, so the sprite is uncovered rather than
      // squeezed: 0.25 from the right shows its last quarter, from 0.75 to 1.
      if (img.fillOrigin == 1) Rect(q, {1 - amount, 0}, {1, 1}, uvAt({1 - amount, 0}), uvMax, color, icon);
      else Rect(q, {0, 0}, {amount, 1}, uvMin, uvAt({amount, 1}), color, icon);
      return;
    case UiFillMethod::Vertical:
      if (img.fillOrigin == 1) Rect(q, {0, 1 - amount}, {1, 1}, uvAt({0, 1 - amount}), uvMax, color, icon);
      else Rect(q, {0, 0}, {1, amount}, uvMin, uvAt({1, amount}), color, icon);
      return;
    default:
      break;
  }
  // Radial fills: a fan from the centre of turning, split at the square's corners.
  Vec2 centre;
  float start, range;
  // Angles grow counter-clockwise with y up, so clockwise runs negative.
  float dir = img.fillClockwise ? -1.0f : 1.0f;
  // Brings any origin into 0 to 3, negative ones too: -1 becomes 3.
  const int origin = ((img.fillOrigin % 4) + 4) % 4;
  if (img.fillMethod == UiFillMethod::Radial360) {
    static constexpr float starts[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    centre = {0.5f, 0.5f};
    start = starts[origin];
    range = 360;
  } else {
    const bool r90 = img.fillMethod == UiFillMethod::Radial90;
    static constexpr Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr float corner90[4] = {0, -90, 180, 90};     // lower bound of each quadrant
    static constexpr Vec2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    static constexpr float edge180[4] = {0, -90, 180, 90};
    centre = r90 ? corners[origin] : edges[origin];
    range = r90 ? 90.0f : 180.0f;
    const float lo = r90 ? corner90[origin] : edge180[origin];
    // A clockwise fill starts at the upper end of its range. Radial90 about the bottom-left covers
    // 0 to 90 degrees, so half of it clockwise runs from 90 down to 45.
    start = img.fillClockwise ? lo + range : lo;
  }
  const float sweep = amount * range;
  // Degrees turned from start, whichever the direction.
  std::vector<float> angles{0};
  for (int i = 0; i < 4; ++i) {
    static constexpr Vec2 sq[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Vec2 d = sq[i] - centre;
    // A corner that is itself the centre has no direction.
    if (d.SqrLength() < 1e-8f) continue;
    float a = std::atan2(d.y, d.x) * 180 / kPi;
    // Adding 720 keeps the fmod argument positive. For a clockwise Radial360 from the bottom,
    // start is -90 and the bottom-left corner lies at -135, which gives 45. An amount of 0.25
    // sweeps 90, so the fan is cut at 0, 45 and 90 into two triangles; one triangle alone would
    // cut straight across that corner.
    float rel = std::fmod((a - start) * dir + 720.0f, 360.0f);
    // The margins leave out corners that coincide with either end and would only add slivers.
    if (rel > 1e-4f && rel < sweep - 1e-4f) angles.push_back(rel);
  }
  angles.push_back(sweep);
  std::sort(angles.begin(), angles.end());
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    float a0 = (start + dir * angles[i]) * kPi / 180, a1 = (start + dir * angles[i + 1]) * kPi / 180;
    Vec2 p0 = SquareExit(centre, a0), p1 = SquareExit(centre, a1);
    // The winding follows dir, so clockwise and counter-clockwise fills face opposite ways.
    const Vec2 l[3] = {centre, p0, p1};
    const Vec2 uv[3] = {uvAt(centre), uvAt(p0), uvAt(p1)};
    Tri(q, l, uv, color, icon);
  }
}

void UiTessellator::AddText(const UiText& text) {
  if (!atlas_ || text.runs.empty()) return;
  LayoutText(text, *atlas_, glyphs_, layout_);
  if (glyphs_.empty()) return;
  const Vec2 ex = text.quad.corners[3] - text.quad.corners[0], ey = text.quad.corners[1] - text.quad.corners[0];
  const float w = ex.Length(), h = ey.Length();
  if (w <= 0 || h <= 0) return;
  BatchFor(atlas_->AtlasTexture().get(), text.clip);
  const IconState plain{Color::White(), -1, 1, 0};
  for (const LaidOutGlyph& g : glyphs_) {
    // Spaces have already done their part by moving the next glyph along.
    if (g.character == U' ') continue;
    const GlyphAtlas::Glyph& glyph = atlas_->Find(g.character);
    if (glyph.size.x <= 0 || glyph.size.y <= 0) continue;
    // Glyph sizes and offsets are in pixels at the bake size; text at half that size gets s = 0.5.
    const float s = g.fontSize / atlas_->BakeSize();
    float x0 = g.x + glyph.offset.x * s, y0 = g.y + glyph.offset.y * s;
    float x1 = x0 + glyph.size.x * s, y1 = y0 + glyph.size.y * s;
    // Dividing by the quad's side lengths, the same ones LayoutText measured, turns pixels into
    // unit coordinates, so the text turns with the quad. Overflowing glyphs simply fall outside 0
    // to 1.
    Rect(text.quad, {x0 / w, y0 / h}, {x1 / w, y1 / h}, glyph.uvMin, glyph.uvMax, g.color, plain);
  }
}

}  // namespace engine
