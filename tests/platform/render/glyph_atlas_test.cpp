/*
 * Compares a glyph atlas with a one-call stb bake of the same font, which serves as the reference.
 * The metrics of both character ranges are compared first, and only then is the texture fetched
 * and its pixels compared. Without the default font the test is skipped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/render/glyph_atlas.h"

using namespace engine;

namespace {

// The atlas as stb's one-call packer bakes it: 1024 × 512 glyph pixels, padding 2, the
// printable ASCII and Latin-1 ranges at 48 px, then the white band of 4 rows.
struct EagerBake {
  std::vector<uint8_t> bitmap = std::vector<uint8_t>(1024 * 512);
  stbtt_packedchar ascii[95] = {}, latin[96] = {};
};

// Both ranges share one packing context, so where the second lands depends on the space the first
// took. Swapping the calls would move glyphs.
EagerBake BakeEagerly(const std::vector<uint8_t>& ttf) {
  EagerBake bake;
  stbtt_pack_context pc;
  EXPECT_TRUE(stbtt_PackBegin(&pc, bake.bitmap.data(), 1024, 512, 0, 2, nullptr));
  EXPECT_TRUE(stbtt_PackFontRange(&pc, ttf.data(), 0, STBTT_POINT_SIZE(48), 32, 95, bake.ascii));
  EXPECT_TRUE(stbtt_PackFontRange(&pc, ttf.data(), 0, STBTT_POINT_SIZE(48), 160, 96, bake.latin));
  stbtt_PackEnd(&pc);
  return bake;
}

TEST(GlyphAtlas, PackingWithoutPixelsGivesTheMetricsAndLaterThePixelsOfAnEagerBake) {
  std::ifstream in(GlyphAtlas::kDefaultFontPath, std::ios::binary);
  if (!in) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::vector<uint8_t> ttf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const EagerBake eager = BakeEagerly(ttf);
  auto atlas = GlyphAtlas::FromMemory(ttf);
  ASSERT_NE(atlas, nullptr);

  // Text is laid out from the metrics alone, before anything asks for the texture.
  const float W = 1024, H = 516;
  // An ASSERT in here leaves only the lambda, so the loops go on to the next character. The trace
  // names the code point that failed.
  const auto expectSame = [&](const stbtt_packedchar& p, char32_t c) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    ASSERT_TRUE(atlas->Has(c));
    const GlyphAtlas::Glyph& g = atlas->Find(c);
    EXPECT_EQ(g.advance, p.xadvance);
    EXPECT_EQ(g.offset.x, p.xoff);
    EXPECT_EQ(g.offset.y, -p.yoff2);
    EXPECT_EQ(g.size.x, p.xoff2 - p.xoff);
    EXPECT_EQ(g.size.y, p.yoff2 - p.yoff);
    EXPECT_EQ(g.uvMin.x, p.x0 / W);
    // Bitmap rows run down and texture rows run up, so the bottom edge y1 gives uvMin. The divisor
    // includes the band: y0 = 0 gives 512 / 516, the band's lower edge.
    EXPECT_EQ(g.uvMin.y, (512 - p.y1) / H);
    EXPECT_EQ(g.uvMax.x, p.x1 / W);
    EXPECT_EQ(g.uvMax.y, (512 - p.y0) / H);
  };
  for (int i = 0; i < 95; ++i) expectSame(eager.ascii[i], static_cast<char32_t>(32 + i));
  for (int i = 0; i < 96; ++i) expectSame(eager.latin[i], static_cast<char32_t>(160 + i));

  const auto& texture = atlas->AtlasTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->Width(), 1024);
  ASSERT_EQ(texture->Height(), 516);
  EXPECT_EQ(&atlas->AtlasTexture(), &texture);  // rasterised once
  const std::vector<uint8_t>& px = texture->Pixels();
  size_t differing = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 1024; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(511 - y) * 1024 + x) * 4];
      if (p[0] != 255 || p[1] != 255 || p[2] != 255 || p[3] != eager.bitmap[static_cast<size_t>(y) * 1024 + x])
        ++differing;
    }
  EXPECT_EQ(differing, 0u);
  // The white band for plain quads.
  EXPECT_EQ(px[(static_cast<size_t>(514) * 1024 + 4) * 4 + 3], 255);
  // Texel 8 is already clear, so the opaque part of the band does not span the row.
  EXPECT_EQ(px[(static_cast<size_t>(514) * 1024 + 8) * 4 + 3], 0);
}

}  // namespace
