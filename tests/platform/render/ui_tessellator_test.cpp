/*
 * Interface images and text are turned into geometry and checked as numbers, without a renderer or
 * a window. Images go through a tessellator that appends triangles and batches to two vectors,
 * which the tests measure by area, extent and vertex fields. Text goes through LayoutText with
 * approximate metrics, so most layout checks do not depend on an installed font. The remaining
 * tests cover how storage is reused between layouts and between draw lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/text_metrics.h"
#include "platform/render/ui_tessellator.h"

using namespace engine;

namespace {

// Corners run from the bottom-left up, across and down, the order the quads expect.
UiQuad Box(float x, float y, float w, float h) { return {{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}}}; }

// Area covered by a list of triangles, in screen pixels.
float Area(const std::vector<InterfaceVertex>& v) {
  float a = 0;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    Vec2 p = v[i].position, q = v[i + 1].position, r = v[i + 2].position;
    // Half the cross product of two edges is a triangle's area. The absolute value makes the
    // winding irrelevant, and overlapping triangles count twice, so an overlap shows up as too
    // large a sum.
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
  }
  return a;
}

// The tessellator keeps writing into the two vectors, so they are declared, and thus constructed,
// before it. Do not copy a Tess: the copy's tessellator would still be tied to the original's
// vectors.
struct Tess {
  std::vector<InterfaceVertex> vertices;
  std::vector<InterfaceBatch> batches;
  UiTessellator t{nullptr, vertices, batches};
};

}  // namespace

TEST(UiTessellator, FillAmountCoversThatShareForEveryFillMethod) {
  struct Case {
    UiFillMethod method;
    int origin;
    float amount;
  };
  const Case cases[] = {
      {UiFillMethod::Horizontal, 0, 0.5f}, {UiFillMethod::Horizontal, 1, 0.3f}, {UiFillMethod::Vertical, 0, 0.75f},
      {UiFillMethod::Radial90, 0, 0.5f},   {UiFillMethod::Radial90, 2, 0.2f},   {UiFillMethod::Radial180, 1, 0.6f},
      {UiFillMethod::Radial360, 0, 0.25f}, {UiFillMethod::Radial360, 2, 0.9f},  {UiFillMethod::Radial360, 3, 1.0f},
  };
  for (const Case& c : cases) {
    for (bool clockwise : {true, false}) {
      // A fresh one for each case, since AddImage appends and earlier areas would add up.
      Tess t;
      UiImage img;
      img.quad = Box(100, 50, 200, 100);
      img.type = UiImageType::Filled;
      img.fillMethod = c.method;
      img.fillOrigin = c.origin;
      img.fillAmount = c.amount;
      img.fillClockwise = clockwise;
      t.t.AddImage(img);
      SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " origin " << c.origin << " cw " << clockwise);
      // Radial fills are by angle, so the covered area equals the share only where the
      // sweep is symmetric; test the angle-independent cases exactly and the rest loosely.
      const float full = 200 * 100;
      if (c.method == UiFillMethod::Horizontal || c.method == UiFillMethod::Vertical || c.amount == 1 ||
          c.amount == 0.5f || (c.method == UiFillMethod::Radial360 && c.amount == 0.25f))
        EXPECT_NEAR(Area(t.vertices) / full, c.amount, 1e-3f);
      else
        EXPECT_NEAR(Area(t.vertices) / full, c.amount, 0.2f);
      // Whatever the shape of the sweep, the cut must stay inside the rectangle, which spans x
      // from 100 to 300.
      for (const auto& v : t.vertices) {
        EXPECT_GE(v.position.x, 100 - 1e-3f);
        EXPECT_LE(v.position.x, 300 + 1e-3f);
      }
    }
  }
}

TEST(UiTessellator, HorizontalHalfFillShowsTheLeftHalfOfThePicture) {
  Tess t;
  UiImage img;
  img.quad = Box(0, 0, 100, 40);
  img.type = UiImageType::Filled;
  img.fillAmount = 0.5f;
  auto tex = Texture::Create(8, 8);
  img.sprite = Sprite::Create(tex);
  t.t.AddImage(img);
  float maxX = 0, maxU = 0;
  // The fill has to cut the picture, not squeeze it: half of 100 pixels ends at x = 50, and the
  // texture coordinate there is 0.5 and not 1.
  for (const auto& v : t.vertices) maxX = std::max(maxX, v.position.x), maxU = std::max(maxU, v.uv.x);
  EXPECT_FLOAT_EQ(maxX, 50);
  EXPECT_FLOAT_EQ(maxU, 0.5f);

  Tess empty;
  img.fillAmount = 0;
  // Nothing to show means no triangles at all, not ones without area.
  empty.t.AddImage(img);
  EXPECT_TRUE(empty.vertices.empty());
}

TEST(UiTessellator, SlicedImagesKeepTheirCornersAndShrinkBordersThatDoNotFit) {
  auto tex = Texture::Create(30, 30);
  UiImage img;
  // Borders of 10 on a 30 by 30 sprite leave a middle of 10, so the image splits into three by
  // three patches.
  img.sprite = Sprite::Create(tex, {0, 0, 30, 30}, {0.5f, 0.5f}, {10, 10, 10, 10});
  img.type = UiImageType::Sliced;
  img.quad = Box(0, 0, 300, 100);
  Tess t;
  t.t.AddImage(img);
  ASSERT_EQ(t.vertices.size(), 9u * 6u);
  EXPECT_NEAR(Area(t.vertices), 300 * 100, 1e-2f);
  // The bottom-left corner patch stays 10 × 10 pixels.
  float cornerMaxX = 0;
  // The first six vertices are the bottom-left patch.
  for (int i = 0; i < 6; ++i) cornerMaxX = std::max(cornerMaxX, t.vertices[i].position.x);
  EXPECT_FLOAT_EQ(cornerMaxX, 10);

  Tess small;
  // Two borders of 10 do not fit into a width of 10. They have to shrink, and the area of exactly
  // 100 shows that the patches then neither overlap nor stick out.
  img.quad = Box(0, 0, 10, 10);
  small.t.AddImage(img);
  for (const auto& v : small.vertices) EXPECT_LE(v.position.x, 10 + 1e-4f);
  EXPECT_NEAR(Area(small.vertices), 100, 1e-3f);
}

TEST(UiTessellator, IconPropertiesOfTheMaterialReachEveryVertex) {
  auto mat = std::make_shared<Material>(ShaderKind::InterfaceImage);
  mat->SetFloat(Material::CooldownId(), 0.4f);
  mat->SetFloat(Material::ColorOnId(), 0);
  mat->SetColor(Material::FlashColorId(), Color::Red());
  mat->SetFloat(Material::FlashAmountId(), 0.7f);
  UiImage img;
  img.quad = Box(0, 0, 10, 10);
  img.material = mat;
  Tess t;
  t.t.AddImage(img);
  ASSERT_FALSE(t.vertices.empty());
  for (const auto& v : t.vertices) {
    EXPECT_FLOAT_EQ(v.cooldown, 0.4f);
    EXPECT_FLOAT_EQ(v.colorOn, 0);
    EXPECT_EQ(v.flashColor, Color::Red());
    EXPECT_FLOAT_EQ(v.flashAmount, 0.7f);
  }
  UiImage plain;
  plain.quad = Box(0, 0, 10, 10);
  Tess p;
  p.t.AddImage(plain);
  // A negative cooldown marks the sweep as absent, which zero could not do, being a value a
  // material may set.
  EXPECT_LT(p.vertices[0].cooldown, 0);  // no sweep without the property
  EXPECT_EQ(p.vertices[0].colorOn, 1);
}

TEST(UiTessellator, CanvasesDrawBySortOrderAndSharedTexturesShareABatch) {
  UiDrawList list;
  list.BeginCanvas(5);
  UiImage top;
  top.quad = Box(0, 0, 10, 10);
  top.color = Color::Red();
  list.AddImage(top);
  // The canvas with order -1 is recorded after the one with order 5 but must be drawn first, so
  // Build has to sort. That puts blue at the front of the vertices and red at the back.
  list.BeginCanvas(-1);
  UiImage bottom = top;
  bottom.color = Color::Blue();
  list.AddImage(bottom);
  list.AddImage(bottom);
  Tess t;
  t.t.Build(list);
  ASSERT_EQ(t.vertices.size(), 18u);
  EXPECT_EQ(t.vertices.front().color, Color::Blue());
  EXPECT_EQ(t.vertices.back().color, Color::Red());
  // Colour travels with the vertices, so a change of colour does not split the batch.
  EXPECT_EQ(t.batches.size(), 1u);

  UiDrawList clipped;
  // The other image was copied before this clip was set and stays unclipped. A batch carries a
  // single clip, so the two images need two batches.
  top.clip = {true, {0, 0}, {5, 5}};
  clipped.AddImage(top);
  clipped.AddImage(bottom);
  Tess c;
  c.t.Build(clipped);
  EXPECT_EQ(c.batches.size(), 2u);
  EXPECT_TRUE(c.batches[0].clip);
}

TEST(LayoutText, AlignsWrapsAndHonoursRunSizes) {
  ApproximateTextMetrics m;
  UiText text;
  text.quad = Box(0, 0, 100, 50);
  text.fontSize = 20;
  text.runs = {{U"0:59", 20, Color::White()}};
  text.alignment = UiTextAnchor::MiddleCenter;
  std::vector<LaidOutGlyph> g;
  LayoutText(text, m, g);
  ASSERT_EQ(g.size(), 4u);
  const float width = m.MeasureWidth(U"0:59", 20);
  EXPECT_NEAR(g[0].x, (100 - width) / 2, 1e-3f);
  const float ascent = m.Ascent(20), descent = m.Descent(20);
  // The line's height is ascent plus descent. Centred in 50, its top is at half of 50 plus that
  // height, and the baseline lies one ascent below the top.
  EXPECT_NEAR(g[0].y, (50 + ascent + descent) / 2 - ascent, 1e-3f);

  // Upper-left with a word that does not fit: wraps at the space.
  text.alignment = UiTextAnchor::UpperLeft;
  text.runs = {{U"aaaa bbbb", 20, Color::White()}};
  // The width takes seven characters, so the second word would be cut after two letters. It must
  // move to the next line whole.
  text.quad = Box(0, 0, m.MeasureWidth(U"aaaa bb", 20), 200);
  // The glyph list is reused between calls: LayoutText replaces its contents, so the sizes below
  // count the latest text alone.
  LayoutText(text, m, g);
  ASSERT_EQ(g.size(), 8u);  // the breaking space is dropped
  EXPECT_EQ(g[4].character, U'b');
  EXPECT_FLOAT_EQ(g[4].x, 0);
  // Y grows upward, so the second line has the smaller y.
  EXPECT_LT(g[4].y, g[0].y);

  // A smaller run keeps its own size on the same line.
  text.runs = {{U"12", 20, Color::White()}, {U"x", 10, Color::Red()}};
  text.quad = Box(0, 0, 500, 100);
  LayoutText(text, m, g);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[2].fontSize, 10);
  EXPECT_EQ(g[2].color, Color::Red());
  // Runs of different sizes share a baseline, and the small one starts where the two larger
  // characters end.
  EXPECT_FLOAT_EQ(g[2].y, g[0].y);
  EXPECT_NEAR(g[2].x, m.MeasureWidth(U"12", 20), 1e-4f);

  // Truncate drops lines below the rectangle, Overflow keeps them.
  text.runs = {{U"a\nb\nc\nd", 20, Color::White()}};
  text.quad = Box(0, 0, 500, 50);
  LayoutText(text, m, g);
  // A height of 50 has room for two lines at size 20 but not for a third.
  EXPECT_EQ(g.size(), 2u);
  text.verticalOverflow = UiVerticalOverflow::Overflow;
  LayoutText(text, m, g);
  EXPECT_EQ(g.size(), 4u);
}

TEST(TextMetrics, CaretLandsInTheNearestGapAndTheAtlasAgreesWithTheApproximation) {
  ApproximateTextMetrics m;
  const float w1 = m.MeasureWidth(U"a", 20);
  EXPECT_EQ(m.CaretIndexAt(U"abc", 20, -5), 0u);
  // The caret goes to the nearer side of a character: at 0.4 of its width before it, at 0.6 after
  // it. Positions outside the text end at 0 or at its length.
  EXPECT_EQ(m.CaretIndexAt(U"abc", 20, w1 * 0.4f), 0u);
  EXPECT_EQ(m.CaretIndexAt(U"abc", 20, w1 * 0.6f), 1u);
  EXPECT_EQ(m.CaretIndexAt(U"abc", 20, 1000), 3u);

  auto atlas = GlyphAtlas::Load(GlyphAtlas::kDefaultFontPath);
  if (!atlas) GTEST_SKIP() << "DejaVu Sans is not installed";
  for (std::u32string s : {U"0:59", U"Siegeline", U"Grunt x3"})
    EXPECT_NEAR(atlas->MeasureWidth(s, 32) / m.MeasureWidth(s, 32), 1.0f, 0.15f);
  EXPECT_NEAR(atlas->LineHeight(20), m.LineHeight(20), 1.0f);
  EXPECT_TRUE(atlas->Has(U'é'));
  // A character the font does not cover takes the advance of the question mark.
  EXPECT_EQ(atlas->Find(U'\u4e00').advance, atlas->Find(U'?').advance);
}

TEST(GlyphAtlas, AMissingOrBrokenFontIsALogLineNotACrash) {
  LogCapture log;
  EXPECT_EQ(GlyphAtlas::Load("/nonexistent/font.ttf"), nullptr);
  EXPECT_TRUE(log.Contains("Font not found: /nonexistent/font.ttf"));
  // A hundred bytes of the same value are no font. Both this and empty data must give null.
  EXPECT_EQ(GlyphAtlas::FromMemory(std::vector<uint8_t>(100, 7)), nullptr);
  EXPECT_EQ(GlyphAtlas::FromMemory({}), nullptr);
}

TEST(LayoutText, AKeptScratchLaysOutEachTextAsAFreshOneWould) {
  ApproximateTextMetrics m;
  TextLayoutScratch scratch;
  UiText text;
  text.quad = Box(0, 0, m.MeasureWidth(U"aaaa bb", 20), 200);
  text.fontSize = 20;
  // Wrapping, breaks, several sizes, then short texts after long ones: nothing of an earlier
  // layout may linger in the scratch.
  const std::vector<std::vector<UiTextRun>> texts = {
      {{U"aaaa bbbb cc dddddddddddd e", 20, Color::White()}},
      {{U"1\n22\n", 20, Color::White()}, {U"x y", 10, Color::Red()}},
      {{U"0:59", 20, Color::White()}},
      {},
      {{U"aaaa bbbb", 30, Color::White()}},
  };
  for (const auto& runs : texts) {
    text.runs = runs;
    std::vector<LaidOutGlyph> fresh, kept;
    LayoutText(text, m, fresh);
    LayoutText(text, m, kept, scratch);
    // An assert, because the loop indexes both lists by the size of one.
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].character, fresh[i].character);
      // Compared exactly, without a tolerance: the scratch may save allocations but must not
      // change a single position.
      EXPECT_EQ(kept[i].x, fresh[i].x);
      EXPECT_EQ(kept[i].y, fresh[i].y);
    }
  }
}

TEST(UiDrawList, ATextSlotKeptAcrossAClearComesBackAtItsDefaultsButForItsRuns) {
  UiDrawList list;
  UiText& first = list.NextText();
  first.runs = {{U"a long label text", 12, Color::Red()}, {U"second", 8, Color::Blue()}};
  first.alignment = UiTextAnchor::LowerRight;
  first.lineSpacing = 2;
  first.clip.enabled = true;
  list.Clear();
  EXPECT_TRUE(list.Texts().empty());
  // Clear empties the visible list but keeps the slots, and this call hands the first one out
  // again.
  UiText& again = list.NextText();
  EXPECT_EQ(again.alignment, UiTextAnchor::UpperLeft);
  EXPECT_EQ(again.lineSpacing, 1);
  EXPECT_FALSE(again.clip.enabled);
  // Whoever takes a slot must therefore set its runs, or the earlier text would be drawn again.
  ASSERT_EQ(again.runs.size(), 2u) << "the old runs stay, for their storage";
  list.AddText(UiText{});
  ASSERT_EQ(list.Texts().size(), 2u);
  // AddText copies the whole text over, so its empty runs replace whatever was in the slot.
  EXPECT_TRUE(list.Texts()[1].runs.empty());
  EXPECT_EQ(list.Items()[1].index, 1u);
}
