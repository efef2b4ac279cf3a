/*
 * Covers how materials keep values under integer property ids, and how textures and sprites deal
 * with bad input. A property that was not set reads as a fallback, and a version number tells
 * readers when a stored value has changed. Several tests pass bad ids, sizes or rects and check
 * through a LogCapture that the problem was reported.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

using namespace engine;

TEST(Material, PropertyIdsAreStablePerNameAndDistinctAcrossNames) {
  const int cooldown = Material::PropertyToId("_Cooldown");
  // Ids of real properties are above 0, which leaves 0 free to be refused by the setters.
  EXPECT_GT(cooldown, 0);
  EXPECT_EQ(Material::PropertyToId("_Cooldown"), cooldown);
  EXPECT_EQ(Material::CooldownId(), cooldown);
  EXPECT_NE(Material::PropertyToId("_ColorOn"), cooldown);
  EXPECT_EQ(Material::PropertyName(cooldown), "_Cooldown");
  EXPECT_EQ(Material::PropertyToId(""), 0);
}

TEST(Material, UnsetPropertiesReadAsTheirFallbacks) {
  Material m(ShaderKind::InterfaceImage);
  EXPECT_EQ(m.GetFloat(Material::FlashAmountId()), 0);
  // The second argument replaces the default fallback of 0 for this one read.
  EXPECT_EQ(m.GetFloat(Material::ColorOnId(), 1), 1);
  EXPECT_EQ(m.GetColor(Material::FlashColorId()), Color::White());
  EXPECT_EQ(m.GetTextureTiling(Material::MainTexId()), Vec2(1, 1));
  EXPECT_EQ(m.GetTextureOffset(Material::MainTexId()), Vec2(0, 0));
  EXPECT_FALSE(m.HasFloat(Material::CooldownId()));
}

TEST(Material, ACopyKeepsTheSettingsButChangesAlone) {
  Material shared(ShaderKind::InterfaceImage);
  shared.SetFloat(Material::CooldownId(), 0.25f);
  shared.SetTextureTiling(Material::MainTexId(), {2, 3});
  Material copy(shared);
  EXPECT_NE(copy.Id(), shared.Id());
  EXPECT_EQ(copy.GetFloat(Material::CooldownId()), 0.25f);
  EXPECT_EQ(copy.GetTextureTiling(Material::MainTexId()), Vec2(2, 3));
  // One write adds a property and the next overwrites a copied one, so both ways of leaking back
  // into the original are checked.
  copy.SetFloat(Material::FlashAmountId(), 0.8f);
  copy.SetFloat(Material::CooldownId(), 1);
  EXPECT_EQ(shared.GetFloat(Material::CooldownId()), 0.25f);
  EXPECT_FALSE(shared.HasFloat(Material::FlashAmountId()));
}

TEST(Material, BadIdsAndNonFiniteValuesAreRefusedWithAWarning) {
  LogCapture log;
  Material m;
  // Two unknown ids, a NaN channel and an infinite float follow. Each is dropped with one warning,
  // hence 4, and the version stays put because nothing was stored.
  const uint32_t version = m.Version();
  m.SetFloat(0, 1);
  m.SetFloat(999999, 1);
  m.SetColor(Material::ColorId(), Color(NAN, 0, 0, 1));
  m.SetFloat(Material::CooldownId(), INFINITY);
  EXPECT_EQ(m.Version(), version);
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  EXPECT_EQ(m.MainColor(), Color::White());
}

TEST(Texture, PixelsRoundTripAndOutOfRangeIsHarmless) {
  LogCapture log;
  Texture t(4, 2);
  t.SetPixel(3, 1, Color::Red());
  t.SetPixel(7, 7, Color::Red());  // ignored
  EXPECT_EQ(t.GetPixel(3, 1), Color::Red());
  EXPECT_EQ(t.GetPixel(-1, 0), Color::Clear());
  // Sizes below 1 are raised to 1, so the texture still has a pixel.
  Texture bad(0, -5);
  EXPECT_EQ(bad.Width(), 1);
  EXPECT_EQ(bad.Height(), 1);
  EXPECT_TRUE(log.Contains("out of range"));
}

TEST(Sprite, RectIsClippedToItsTextureAndGivesUvs) {
  LogCapture log;
  auto tex = Texture::Create(100, 50);
  // Only 50 of the 80 units asked for lie inside the 100 wide texture. The UVs therefore run from
  // 50 / 100 = 0.5 to 100 / 100 = 1 across, and up to 25 / 50 = 0.5.
  auto s = Sprite::Create(tex, {50, 0, 80, 25});
  EXPECT_EQ(s->rect.width, 50);
  EXPECT_FLOAT_EQ(s->UvMin().x, 0.5f);
  EXPECT_FLOAT_EQ(s->UvMax().x, 1.0f);
  EXPECT_FLOAT_EQ(s->UvMax().y, 0.5f);
  auto none = Sprite::Create(nullptr);
  EXPECT_EQ(none->texture, Texture::White());
  // One warning comes from the clipped rect, the other from the null texture, which is replaced by
  // the white one.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

TEST(Material, OnlyASetterThatChangesBitsMovesTheVersion) {
  // Readers of the version (the screen builder's icon vertices, the renderer's batch keys, a
  // world-space canvas's record) remake what they derive from the values, so a write of the bits
  // a property already holds must leave it, and every other write must move it.
  Material m(ShaderKind::InterfaceImage);
  const int cooldown = Material::CooldownId();
  const int flash = Material::FlashColorId();
  struct Step {
    const char* what;
    void (*set)(Material&, int, int);
    bool moves;
  };
  // The steps share one material and run in order, so each expectation rests on what the earlier
  // ones stored. The first moves the version although an unset float also reads as 0: gaining a
  // value counts as a change. The last does not, since the main colour already is white.
  const Step steps[] = {
      {"a new float", [](Material& x, int c, int) { x.SetFloat(c, 0.0f); }, true},
      {"the same float", [](Material& x, int c, int) { x.SetFloat(c, 0.0f); }, false},
      {"-0 over 0", [](Material& x, int c, int) { x.SetFloat(c, -0.0f); }, true},
      {"-0 again", [](Material& x, int c, int) { x.SetFloat(c, -0.0f); }, false},
      {"a new colour", [](Material& x, int, int f) { x.SetColor(f, Color(1, 0, 0, 1)); }, true},
      {"the same colour", [](Material& x, int, int f) { x.SetColor(f, Color(1, 0, 0, 1)); }, false},
      {"one channel differs", [](Material& x, int, int f) { x.SetColor(f, Color(1, 0, 0, 0.5f)); }, true},
      {"the main colour as it was", [](Material& x, int, int) { x.SetMainColor(Color::White()); }, false},
  };
  for (const Step& s : steps) {
    const uint32_t before = m.Version();
    s.set(m, cooldown, flash);
    EXPECT_EQ(m.Version() != before, s.moves) << s.what;
  }
  // 0 and -0 compare equal, so only the sign bit shows that the -0 was really stored.
  EXPECT_TRUE(std::signbit(m.GetFloat(cooldown)));
  EXPECT_EQ(m.GetColor(flash), Color(1, 0, 0, 0.5f));
}
