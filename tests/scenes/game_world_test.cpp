// The game's world as the sim, the desktop host and the tests build it: the same services,
// the game's layer table, and the scenes registered.
#include <gtest/gtest.h>

#include <array>

#include "app/sim/sim_world.h"
#include "match/gvar.h"
#include "platform/assets/asset_library.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/event_system.h"
#include "platform/window/desktop_host.h"
#include "scenes/contact_layers.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

struct HitLog : Behaviour {
  std::vector<std::string> begins;
  void OnContactBegin(Collider& other) override { begins.push_back(other.Object().Name()); }
};

// A unit as the game builds it: the collider on a child, the behaviour on the body root.
SceneObject* Unit(World& world, const char* name, int layer, Vec3 at) {
  SceneObject* root = world.CreateObject(name);
  root->SetPosition(at);
  root->SetBody(true);
  SceneObject* body = world.CreateObject("Collider", root);
  body->SetLayer(layer);
  body->AddBehaviour<CapsuleCollider>(0.3f, 1.2f);
  return root;
}

SceneObject* Arrow(World& world, Vec3 at) {
  SceneObject* arrow = world.CreateObject("Arrow");
  arrow->SetLayer(GVar::LAYER_PROJECTILES);
  arrow->SetPosition(at);
  arrow->AddBehaviour<SphereCollider>(0.1f)->SetTrigger(true);
  return arrow;
}

// What a runtime's world is made of, to compare two entry points' worlds.
struct Makeup {
  bool physics, renderer, audio, interface, assets;
  RenderChoice render;
  bool drawsFrames;
  ContactMatrix contacts = ContactMatrix::Nothing();
  bool operator==(const Makeup&) const = default;
};
Makeup MakeupOf(Runtime& runtime) {
  World& w = runtime.GetWorld();
  Makeup m{w.FindSystem<PhysicsWorld>() != nullptr, w.FindSystem<Renderer>() != nullptr,
           w.FindSystem<AudioSystem>() != nullptr, w.FindSystem<EventSystem>() != nullptr,
           w.FindSystem<AssetLibrary>() != nullptr, runtime.Options().render, runtime.GetRenderer().DrawsFrames()};
  for (int a = 0; a < ContactMatrix::kLayers; ++a)
    for (int b = 0; b < ContactMatrix::kLayers; ++b) m.contacts.Set(a, b, runtime.Physics().GetLayerCollision(a, b));
  return m;
}

}  // namespace

TEST(GameWorldTest, AProjectileTriggerReachesTheUnitOnItsBodyRoot) {
  TestWorld t;
  SceneObject* unit = Unit(t.World(), "Grunt", GVar::LAYER_P1_UNITS, {0, 0, 0});
  auto* log = unit->AddBehaviour<HitLog>();
  // A castle wall of the unit's own side, overlapping it: the table keeps them apart.
  SceneObject* wall = t.World().CreateObject("Castle P1");
  wall->SetLayer(GVar::LAYER_P1_CASTLE);
  wall->AddBehaviour<BoxCollider>(Vec3{4, 4, 4})->SetTrigger(true);
  Arrow(t.World(), {0.2f, 0.5f, 0});

  t.Step();
  EXPECT_EQ(log->begins, std::vector<std::string>{"Arrow"});
}

TEST(GameWorldTest, QueriesUseTheGameMasks) {
  TestWorld t;
  SceneObject* p1 = Unit(t.World(), "P1 Grunt", GVar::LAYER_P1_UNITS, {-2, 0, 0});
  SceneObject* p2 = Unit(t.World(), "P2 Grunt", GVar::LAYER_P2_UNITS, {2, 0, 0});
  SceneObject* castle = t.World().CreateObject("Castle P2");
  castle->SetLayer(GVar::LAYER_P2_CASTLE);
  castle->SetPosition({9, 2, 0});
  castle->AddBehaviour<BoxCollider>(Vec3{2, 4, 6});

  std::array<Collider*, 8> found{};
  const uint32_t p2Units = LayerBit(GVar::LAYER_P2_UNITS);
  ASSERT_EQ(Physics::OverlapBox({0, 0.5f, 0}, {5, 1, 1}, found, Quat::Identity(), p2Units), 1);
  EXPECT_EQ(found[0]->Object().Parent(), p2);
  ASSERT_EQ(Physics::OverlapSphere({-2, 0.5f, 0}, 0.5f, found, LayerBit(GVar::LAYER_P1_UNITS)), 1);
  EXPECT_EQ(found[0]->Object().Parent(), p1);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 2, 0}, {1, 0, 0}, hit, 20, LayerBit(GVar::LAYER_P2_CASTLE)));
  EXPECT_EQ(&hit.collider->Object(), castle);
  EXPECT_NEAR(hit.distance, 8, 1e-4f);
}

TEST(GameWorldTest, TheDemoSceneBuildsFromItsContentWithoutAProblem) {
  LogCapture log;
  TestWorld t;
  ASSERT_TRUE(t.LoadScene("DemoScene"));
  t.Step(3);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  for (const char* name : {"Main Camera", "Castle P1", "Castle P2", "DemoGrunt", "Interface", "Fireball"})
    EXPECT_NE(t.World().FindObject(name), nullptr) << name;
  EXPECT_GT(t.GetRuntime().GetRenderer().Stats().meshInstances, 6);
}

TEST(GameWorldTest, TheSimTheHostAndTheTestsRunTheSameWorld) {
  TestWorld t;
  const Makeup tests = MakeupOf(t.GetRuntime());
  EXPECT_TRUE(tests.physics && tests.renderer && tests.audio && tests.interface);
  EXPECT_EQ(tests.contacts, GameContactMatrix());

  EXPECT_EQ(tests.render, RenderChoice::Headless);
  EXPECT_TRUE(tests.drawsFrames);

  // The sim's world is the tests' except that nobody watches it: it prepares no frames.
  const auto sim = MakeSimWorld("");
  ASSERT_NE(sim, nullptr);
  Makeup simMakeup = MakeupOf(*sim);
  EXPECT_EQ(simMakeup.render, RenderChoice::None);
  EXPECT_FALSE(simMakeup.drawsFrames);
  simMakeup.render = tests.render;
  simMakeup.drawsFrames = tests.drawsFrames;
  EXPECT_EQ(simMakeup, tests);
  EXPECT_TRUE(sim->GetWorld().Scenes().IsRegistered("DemoScene"));
  // Asked to draw (siegeline-sim --draw), it is the tests' world exactly.
  const auto drawingSim = MakeSimWorld("", RenderChoice::Headless);
  ASSERT_NE(drawingSim, nullptr);
  EXPECT_EQ(MakeupOf(*drawingSim), tests);

  HostOptions options;
  options.headless = true;
  options.frames = 1;
  Makeup host{};
  bool registered = false;
  EXPECT_EQ(DesktopHost::Run(options, GameContactMatrix(),
                             [&](Runtime& runtime) {
                               host = MakeupOf(runtime);
                               registered = runtime.GetWorld().Scenes().IsRegistered("DemoScene");
                               return true;
                             }),
            0);
  EXPECT_EQ(host, tests);
  EXPECT_FALSE(registered);  // the host registers what its start asks for; the game asks StartScenes
}

TEST(GameWorldTest, TheSimRefusesASceneThatDoesNotExist) {
  LogCapture log;
  EXPECT_EQ(MakeSimWorld("NoSuchScene"), nullptr);
  EXPECT_GE(log.Count(LogLevel::Error), 1);
}
