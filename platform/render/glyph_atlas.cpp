/*
 * Turns a TrueType font into metrics and a texture of its Latin glyphs, in two stages. Loading
 * packs the glyph boxes and computes all metrics without drawing a pixel. The pixels are drawn
 * when the texture is first asked for, at the places recorded while packing, and the font data is
 * then freed. Text layout can therefore run without the texture ever being made.
 */
#include "platform/render/glyph_atlas.h"

#include <fstream>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/core/log.h"

namespace engine {
namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kPackHeight = 512;
constexpr int kWhiteRows = 4;  // a white band above the glyphs for plain quads
constexpr int kPadding = 2;    // empty pixels between glyphs (no oversampling: one sample a pixel)

struct Range {
  int first, count;
};
// First code point and count: 32 to 126, and 160 to 255. The control codes between them are left
// out.
constexpr Range kRanges[] = {{32, 95}, {160, 96}};

}  // namespace

std::unique_ptr<GlyphAtlas> GlyphAtlas::Load(const std::string& path, float bakePixelHeight) {
  // Opened at the end so that tellg gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    Log::Error("Font not found: " + path);
    return nullptr;
  }
  // In one read: byte by byte through a stream iterator, the 750 KB of DejaVu Sans took
  // milliseconds of every start.
  const std::streamoff size = in.tellg();
  std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (size < 0 || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
    Log::Error("Font could not be read: " + path);
    return nullptr;
  }
  auto atlas = FromMemory(std::move(data), bakePixelHeight);
  if (!atlas) Log::Error("Font could not be read: " + path);
  return atlas;
}

std::unique_ptr<GlyphAtlas> GlyphAtlas::FromMemory(std::vector<uint8_t> ttf, float bake) {
  // Written as a negated range so that a NaN height is refused as well.
  if (ttf.size() < 12 || !(bake >= 4 && bake <= 256)) return nullptr;
  const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
  stbtt_fontinfo info;
  if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) return nullptr;

  // Packed as stbtt_PackFontRange packs (gather, pack, one range after the other), with no
  // bitmap: the metrics below are those its rendering pass would write.
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, nullptr, kAtlasWidth, kPackHeight, 0, kPadding, nullptr)) return nullptr;
  std::unique_ptr<GlyphAtlas> atlas(new GlyphAtlas());
  // The bake size is the em size, not the ascent-to-descent height. STBTT_POINT_SIZE below asks
  // for the same scale, so boxes and metrics agree.
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, bake);
  bool ok = true;
  std::vector<stbtt_packedchar> packed[2];
  for (int r = 0; r < 2; ++r) {
    packed[r].resize(static_cast<size_t>(kRanges[r].count));
    stbtt_pack_range range{};
    range.font_size = STBTT_POINT_SIZE(bake);
    range.first_unicode_codepoint_in_range = kRanges[r].first;
    range.num_chars = kRanges[r].count;
    range.chardata_for_range = packed[r].data();
    std::vector<stbrp_rect> rects(static_cast<size_t>(kRanges[r].count));
    const int n = stbtt_PackFontRangesGatherRects(&pc, &info, &range, 1, rects.data());
    stbtt_PackFontRangesPackRects(&pc, rects.data(), n);
    int missingGlyph = -1;
    for (int j = 0; j < kRanges[r].count; ++j) {
      stbrp_rect& rect = rects[static_cast<size_t>(j)];
      stbtt_packedchar& bc = packed[r][static_cast<size_t>(j)];
      // A blank glyph such as the space still has a rect here, because the padding counts in it.
      // Its own size comes out as 0 and its advance is kept.
      if (rect.was_packed && rect.w != 0 && rect.h != 0) {
        const int glyph = stbtt_FindGlyphIndex(&info, kRanges[r].first + j);
        // The padding lies on the left and top of each rect: one at x = 10 with w = 14 holds a
        // glyph at x = 12 with w = 12.
        const int x = rect.x + kPadding, y = rect.y + kPadding, w = rect.w - kPadding, h = rect.h - kPadding;
        int advance, lsb, x0, y0, x1, y1;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
        stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
        atlas->placements_.push_back({glyph, x, y, w, h});
        bc.x0 = static_cast<unsigned short>(x);
        bc.y0 = static_cast<unsigned short>(y);
        bc.x1 = static_cast<unsigned short>(x + w);
        bc.y1 = static_cast<unsigned short>(y + h);
        bc.xadvance = scale * advance;
        bc.xoff = static_cast<float>(x0);
        bc.yoff = static_cast<float>(y0);
        bc.xoff2 = static_cast<float>(x0 + w);
        bc.yoff2 = static_cast<float>(y0 + h);
        if (glyph == 0) missingGlyph = j;
      } else if (rect.was_packed && rect.w == 0 && rect.h == 0 && missingGlyph >= 0) {
        // stb_truetype packs the font's missing-glyph box once per range and gives later absent
        // characters an empty rect, so they share the metrics of the first.
        bc = packed[r][static_cast<size_t>(missingGlyph)];
      } else {
        ok = false;
      }
    }
  }
  stbtt_PackEnd(&pc);
  if (!ok) Log::Warning("Font atlas: some glyphs did not fit and will be missing");

  atlas->bakeSize_ = bake;
  const int height = kPackHeight + kWhiteRows;
  // The centre of the white block that Rasterise fills, 8 pixels wide and 4 high: x = 4 of 1024, y
  // = 514 of 516. Sampling there stays clear of its edges.
  atlas->whiteUv_ = {4.0f / kAtlasWidth, (kPackHeight + kWhiteRows * 0.5f) / height};

  const float W = kAtlasWidth, H = static_cast<float>(height);
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < kRanges[r].count; ++i) {
      const stbtt_packedchar& p = packed[r][static_cast<size_t>(i)];
      if (p.xadvance == 0 && p.x1 == p.x0) continue;  // not in the font or not packed
      Glyph g;
      // Packing counts rows from the top, the texture from the bottom, so v is flipped: a glyph in
      // rows 2 to 26 spans v from 486/516 to 510/516.
      g.uvMin = {p.x0 / W, (kPackHeight - p.y1) / H};
      g.uvMax = {p.x1 / W, (kPackHeight - p.y0) / H};
      // From the pen on the baseline to the lower left corner, y up. With yoff = -20 and yoff2 = 4
      // the bottom lies at -4 and the height is 24.
      g.offset = {p.xoff, -p.yoff2};
      g.size = {p.xoff2 - p.xoff, p.yoff2 - p.yoff};
      g.advance = p.xadvance;
      atlas->glyphs_[static_cast<char32_t>(kRanges[r].first + i)] = g;
    }
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  atlas->ascent_ = ascent * scale;
  // The font gives descent as a negative number; it is stored as a positive depth.
  atlas->descent_ = -descent * scale;
  atlas->lineGap_ = (ascent - descent + gap) * scale;
  auto q = atlas->glyphs_.find(U'?');
  // Characters outside the atlas appear as a question mark, or as a gap of half an em if the font
  // lacks one.
  if (q != atlas->glyphs_.end()) atlas->missing_ = q->second;
  else atlas->missing_.advance = bake * 0.5f;
  atlas->fontOffset_ = offset;
  atlas->scale_ = scale;
  atlas->ttf_ = std::move(ttf);
  return atlas;
}

const std::shared_ptr<Texture>& GlyphAtlas::AtlasTexture() const {
  if (!texture_) Rasterise();
  return texture_;
}

// Runs once, guarded by the texture_ check in AtlasTexture, since it gives up the font data at the
// end.
void GlyphAtlas::Rasterise() const {
  stbtt_fontinfo info;
  stbtt_InitFont(&info, ttf_.data(), fontOffset_);
  std::vector<uint8_t> bitmap(static_cast<size_t>(kAtlasWidth) * kPackHeight);
  for (const Placement& p : placements_)
    stbtt_MakeGlyphBitmapSubpixel(&info, bitmap.data() + p.x + static_cast<size_t>(p.y) * kAtlasWidth, p.width,
                                  p.height, kAtlasWidth, scale_, scale_, 0, 0, p.glyph);

  const int height = kPackHeight + kWhiteRows;
  // White everywhere with alpha 0, and only alpha is filled in, so filtering at glyph edges does
  // not blend in a dark colour.
  texture_ = Texture::Create(kAtlasWidth, height, Color{1, 1, 1, 0});
  uint8_t* px = texture_->MutablePixels();
  // Bitmap rows run top-down, texture rows bottom-up.
  for (int y = 0; y < kPackHeight; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) px[((static_cast<size_t>(kPackHeight - 1 - y) * kAtlasWidth) + x) * 4 + 3] =
        bitmap[static_cast<size_t>(y) * kAtlasWidth + x];
  for (int y = kPackHeight; y < height; ++y)
    for (int x = 0; x < 8; ++x) px[(static_cast<size_t>(y) * kAtlasWidth + x) * 4 + 3] = 255;
  texture_->MarkChanged();
  // Swapping with an empty vector returns the memory, which clear() would keep.
  std::vector<uint8_t>().swap(ttf_);
}

const GlyphAtlas::Glyph& GlyphAtlas::Find(char32_t c) const {
  auto it = glyphs_.find(c);
  return it != glyphs_.end() ? it->second : missing_;
}

float GlyphAtlas::Advance(char32_t c, float fontSize) const {
  if (c == U'\n' || c == U'\r') return 0;
  // Metrics scale linearly from the bake size: an advance of 16 baked at 32 becomes 32 at font
  // size 64.
  return Find(c).advance * fontSize / bakeSize_;
}

}  // namespace engine
