/*
 * Pins down what AssetLibrary answers for assets that are present, missing, built late or broken.
 * Get falls back to a shared placeholder and reports the problem, while Find returns null for a
 * missing name without a warning. Factories put off the building until a lookup needs the asset.
 * The tests read the log through LogCapture, because the number of lines and their wording are
 * part of the expected behaviour.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/assets/asset_library.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/curve.h"
#include "platform/core/log.h"
#include "platform/render/animation_clip.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

// The colour that the texture, material and gradient placeholders are checked against.
constexpr Color kMagenta{1, 0, 1, 1};

// Kind and name together form the key, so a texture and a sprite can share "Card_Grunt" without
// touching each other, and removing one leaves the other.
TEST(AssetLibrary, RegisteredAssetsAreFoundByKindAndName) {
  LogCapture log;
  AssetLibrary assets;
  auto texture = Texture::Create(4, 4, Color::Red());
  auto sprite = Sprite::Create(texture);
  assets.Add("Card_Grunt", texture);
  assets.Add("Card_Grunt", sprite);  // another kind: not a duplicate
  assets.Add("Grunt", Mesh::Box());

  // Shared pointers compare by address: the library must hand back the registered object itself,
  // not an equal copy.
  EXPECT_EQ(assets.Get<Texture>("Card_Grunt"), texture);
  EXPECT_EQ(assets.Get<Sprite>("Card_Grunt"), sprite);
  EXPECT_EQ(assets.Find<Texture>("Card_Grunt"), texture);
  EXPECT_TRUE(assets.Has<Mesh>("Grunt"));
  EXPECT_FALSE(assets.Has<Mesh>("Card_Grunt"));
  EXPECT_EQ(assets.Names<Texture>(), std::vector<std::string>{"Card_Grunt"});
  EXPECT_TRUE(log.Lines().empty());

  EXPECT_TRUE(assets.Remove<Texture>("Card_Grunt"));
  // A second removal finds nothing and says so through its result.
  EXPECT_FALSE(assets.Remove<Texture>("Card_Grunt"));
  EXPECT_EQ(assets.Find<Texture>("Card_Grunt"), nullptr);
  EXPECT_EQ(assets.Get<Sprite>("Card_Grunt"), sprite);  // the sprite still holds its texture
}

TEST(AssetLibrary, AMissingNameAnswersWithThePlaceholderAndOneWarning) {
  LogCapture log;
  AssetLibrary assets;
  std::shared_ptr<Sprite> first;
  // Stands for game code that looks up the same missing name each frame. All 100 lookups must give
  // one shared placeholder and only one warning, or the log would flood.
  for (int frame = 0; frame < 100; ++frame) {
    auto s = assets.Get<Sprite>("Card_Unknown");
    ASSERT_NE(s, nullptr);
    if (!first) first = s;
    EXPECT_EQ(s, first);
  }
  EXPECT_EQ(first, assets.Placeholder<Sprite>());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Asset library: no sprite 'Card_Unknown'; using a placeholder"));

  // Every missing name and kind is reported once; Find asks quietly.
  assets.Get<Sprite>("Card_Other");
  assets.Get<AudioClip>("Card_Unknown");
  EXPECT_EQ(assets.Find<Mesh>("Nothing"), nullptr);
  // The three are the sprite 'Card_Unknown', the sprite 'Card_Other' and the sound clip
  // 'Card_Unknown'. The same name under another kind counts as a new miss.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Asset library: no sound clip 'Card_Unknown'; using a placeholder"));

  // A name registered after it was missed is found from then on.
  auto late = Sprite::Create(Texture::Create(2, 2));
  assets.Add("Card_Unknown", late);
  EXPECT_EQ(assets.Get<Sprite>("Card_Unknown"), late);
}

TEST(AssetLibrary, EveryKindHasAVisiblePlaceholder) {
  LogCapture log;
  AssetLibrary assets;

  auto texture = assets.Get<Texture>("a");
  ASSERT_EQ(texture->Width(), 8);
  ASSERT_EQ(texture->Height(), 8);
  // Diagonal corners match and neighbouring corners differ, which a flat fill in one colour would
  // not pass.
  EXPECT_EQ(texture->GetPixel(0, 0), kMagenta);
  EXPECT_EQ(texture->GetPixel(7, 0), Color::Black());
  EXPECT_EQ(texture->GetPixel(7, 7), kMagenta);
  // Point filtering keeps the edges between the two colours hard when the picture is enlarged.
  EXPECT_EQ(texture->Filter(), TextureFilter::Point);

  auto sprite = assets.Get<Sprite>("a");
  EXPECT_EQ(sprite->texture, texture);
  EXPECT_EQ(sprite->rect.width, 8);
  EXPECT_EQ(sprite->rect.height, 8);
  // With a width of 8 pixels this holds only at 8 pixels per unit.
  EXPECT_EQ(sprite->rect.width / sprite->pixelsPerUnit, 1);  // one world unit across

  auto mesh = assets.Get<Mesh>("a");
  // A cube of side 1 around the origin: 6 faces of 2 triangles each.
  EXPECT_EQ(mesh->TriangleCount(), 12);
  EXPECT_EQ(mesh->BoundsMin(), Vec3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(mesh->BoundsMax(), Vec3(0.5f, 0.5f, 0.5f));

  auto material = assets.Get<Material>("a");
  EXPECT_EQ(material->MainColor(), kMagenta);
  EXPECT_FALSE(material->IsTransparent());

  auto clip = assets.Get<AnimationClip>("a");
  // The clip has a duration but no tracks, so playing it takes time and moves nothing.
  EXPECT_GT(clip->length, 0);
  EXPECT_TRUE(clip->tracks.empty());
  EXPECT_TRUE(assets.Get<AnimatorController>("a")->States().empty());

  auto curve = assets.Get<Curve>("a");
  EXPECT_EQ(curve->Evaluate(0), 0);
  EXPECT_EQ(curve->Evaluate(0.7f), 0);
  EXPECT_EQ(assets.Get<Gradient>("a")->Evaluate(0.5f), kMagenta);

  auto sound = assets.Get<AudioClip>("a");
  EXPECT_GT(sound->Length(), 0.02f);
  EXPECT_LT(sound->Length(), 0.5f);
  int16_t loudest = 0;
  // Only positive peaks count here, since the search starts from 0.
  for (int16_t s : sound->Samples()) loudest = std::max<int16_t>(loudest, s);
  EXPECT_GT(loudest, 1000);  // a beep, not silence

  // One warning for each kind looked up above. A kind added to the library needs its own lookup in
  // this test, or the count no longer matches.
  EXPECT_EQ(log.Count(LogLevel::Warning), kAssetTypeCount);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(AssetLibrary, AFactoryRunsOnFirstLookupOnly) {
  LogCapture log;
  AssetLibrary assets;
  int built = 0;
  assets.AddFactory<Mesh>("Rock", [&] {
    ++built;
    return Mesh::Sphere(0.3f);
  });
  // Has must answer yes for an asset that is not built yet, and must not run the factory to find
  // out.
  EXPECT_TRUE(assets.Has<Mesh>("Rock"));
  EXPECT_EQ(built, 0);
  auto rock = assets.Get<Mesh>("Rock");
  EXPECT_EQ(assets.Get<Mesh>("Rock"), rock);
  EXPECT_EQ(assets.Find<Mesh>("Rock"), rock);
  // Three lookups have been made by now, two with Get and one with Find, and they share a single
  // build.
  EXPECT_EQ(built, 1);
  EXPECT_NE(rock, assets.Placeholder<Mesh>());

  // A factory may build from other assets of the library.
  assets.Add("Stone", std::make_shared<Material>(ShaderKind::Lit, Color::White()));
  assets.AddFactory<Material>("StoneRed", [&] {
    // The material is copied before it is coloured; setting the colour on the shared "Stone"
    // itself would turn it red for its other users too. The nested Get also shows that a lookup
    // may run inside a factory.
    auto m = std::make_shared<Material>(*assets.Get<Material>("Stone"));
    m->SetMainColor(Color::Red());
    return m;
  });
  EXPECT_EQ(assets.Get<Material>("StoneRed")->MainColor(), Color::Red());
  EXPECT_TRUE(log.Lines().empty());
}

// Covers three ways for a factory to fail: returning null, throwing, and asking for its own asset.
TEST(AssetLibrary, AFailingFactoryIsReportedOnceAndAnswersAsMissing) {
  LogCapture log;
  AssetLibrary assets;
  int calls = 0;
  assets.AddFactory<AudioClip>("Silence", [&]() -> std::shared_ptr<AudioClip> {
    ++calls;
    return nullptr;
  });
  // The return type is spelled out because a lambda that only throws would otherwise return void
  // and could not serve as a builder.
  assets.AddFactory<Curve>("Broken", []() -> std::shared_ptr<Curve> { throw std::runtime_error("no keys"); });
  assets.AddFactory<Texture>("Loop", [&] { return assets.Get<Texture>("Loop"); });

  // A failure is remembered. "Silence" is looked up six times over the three rounds, yet its
  // builder runs once. Find keeps answering null, so a caller can still tell the failure from a
  // real asset.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(assets.Get<AudioClip>("Silence"), assets.Placeholder<AudioClip>());
    EXPECT_EQ(assets.Find<AudioClip>("Silence"), nullptr);
    EXPECT_EQ(assets.Get<Curve>("Broken"), assets.Placeholder<Curve>());
  }
  EXPECT_EQ(calls, 1);
  // Asking for itself while being built meets the placeholder, which it then becomes.
  EXPECT_EQ(assets.Get<Texture>("Loop"), assets.Placeholder<Texture>());
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Asset library: sound clip 'Silence': its builder made nothing; using a placeholder"));
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Asset library: curve 'Broken': its builder failed: no keys; using a placeholder"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Asset library: texture 'Loop' needs itself to be built"));
  // One error for each broken factory. A failed build must not be reported a second time as a
  // missing name, hence no warnings.
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(AssetLibrary, RegisteringANameAgainWarnsAndTheNewerWins) {
  LogCapture log;
  AssetLibrary assets;
  auto older = std::make_shared<Gradient>(Gradient::Solid(Color::Red()));
  auto newer = std::make_shared<Gradient>(Gradient::Solid(Color::Blue()));
  assets.Add("laneBaseGradient", older);
  // Taken before the replacement, to show that whoever already holds the older asset keeps it;
  // only later lookups see the newer one.
  auto held = assets.Get<Gradient>("laneBaseGradient");
  assets.Add("laneBaseGradient", newer);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Asset library: gradient 'laneBaseGradient' was added twice; the newer replaces it"));
  EXPECT_EQ(assets.Get<Gradient>("laneBaseGradient"), newer);
  EXPECT_EQ(held, older);

  // A factory replacing a built asset is used on the next lookup.
  assets.AddFactory<Gradient>("laneBaseGradient", [] { return std::make_shared<Gradient>(Gradient::Solid(Color::Green())); });
  EXPECT_EQ(assets.Get<Gradient>("laneBaseGradient")->Evaluate(0), Color::Green());
}

TEST(AssetLibrary, NamelessOrEmptyRegistrationsAreRefused) {
  LogCapture log;
  AssetLibrary assets;
  assets.Add("Grunt", std::shared_ptr<Mesh>());
  assets.Add("", Mesh::Box());
  // A null builder is refused like a null asset and gives the third warning counted below. No
  // factory is left behind, so Has stays false for "Grunt".
  assets.AddFactory<Mesh>("Grunt", nullptr);
  EXPECT_FALSE(assets.Has<Mesh>("Grunt"));
  EXPECT_FALSE(assets.Has<Mesh>(""));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Asset library: mesh 'Grunt' was added without an asset; ignored"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Asset library: mesh '' was added without a name; ignored"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

TEST(AssetLibrary, JoinsItsWorldAndLeavesItWhenDestroyed) {
  World world;
  world.MakeCurrent();
  EXPECT_EQ(AssetLibrary::Current(), nullptr);
  {
    // The block ends the library's life before the world's, so the world can be asked about it
    // afterwards.
    AssetLibrary assets(world, "content");
    EXPECT_EQ(world.FindSystem<AssetLibrary>(), &assets);
    EXPECT_EQ(AssetLibrary::Current(), &assets);
    EXPECT_EQ(assets.ContentFolder(), "content");
    world.Step(0.016f);  // takes part in no phase, and does no harm there
  }
  // If the registration stayed behind, the world would be left with a pointer to a destroyed
  // library.
  EXPECT_EQ(world.FindSystem<AssetLibrary>(), nullptr);
}

}  // namespace
