// Glyphs of one font baked into a texture with stb_truetype, and the metrics that go with
// them. The texture is white with coverage in alpha, plus a white corner for plain quads,
// so text and untextured interface quads share one texture and one draw. Loading packs the
// glyphs and takes their metrics; they are rasterised when the texture is first asked for,
// so a program that lays out text but never draws it (the headless match) never pays for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/vector.h"
#include "platform/render/text_metrics.h"
#include "platform/render/texture.h"

namespace engine {

class GlyphAtlas : public TextMetrics {
 public:
  struct Glyph {
    Vec2 uvMin, uvMax;  // in the atlas texture
    Vec2 offset;        // bottom-left of the quad from the pen on the baseline, pixels at bake size
    Vec2 size;          // quad size, pixels at bake size
    float advance = 0;  // pixels at bake size
  };

  static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Null (and an error line naming the file) when the file cannot be read or is no font.
  static std::unique_ptr<GlyphAtlas> Load(const std::string& fontPath, float bakePixelHeight = 48);
  static std::unique_ptr<GlyphAtlas> FromMemory(std::vector<uint8_t> ttf, float bakePixelHeight = 48);

  // Rasterises the glyphs on the first call.
  const std::shared_ptr<Texture>& AtlasTexture() const;
  // The glyph of `c`; characters the atlas lacks map to '?'.
  const Glyph& Find(char32_t c) const;
  bool Has(char32_t c) const { return glyphs_.count(c) != 0; }
  float BakeSize() const { return bakeSize_; }
  Vec2 WhiteUv() const { return whiteUv_; }

  float Advance(char32_t c, float fontSize) const override;
  float LineHeight(float fontSize) const override { return lineGap_ * fontSize / bakeSize_; }
  float Ascent(float fontSize) const override { return ascent_ * fontSize / bakeSize_; }
  float Descent(float fontSize) const override { return descent_ * fontSize / bakeSize_; }

 private:
  // Where one packed glyph is drawn in the bitmap (top-down rows, padding excluded).
  struct Placement {
    int glyph;
    int x, y, width, height;
  };
  GlyphAtlas() = default;
  void Rasterise() const;
  mutable std::shared_ptr<Texture> texture_;
  mutable std::vector<uint8_t> ttf_;  // the font, kept until rasterised
  int fontOffset_ = 0;
  float scale_ = 1;  // font units to bake pixels
  std::vector<Placement> placements_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  Glyph missing_;
  float bakeSize_ = 48;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  Vec2 whiteUv_;
};

}  // namespace engine
