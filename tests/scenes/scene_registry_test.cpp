// Scenes and templates from many files: a defined build order, and mistakes left out with a
// line instead of depending on which file the linker saw first.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "scenes/scene_registry.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::World;

namespace {

using Trace = std::vector<std::string>;

// Makes a build step that records its name and creates an object of that name. The trace is
// captured by reference, so it must outlive every load that runs the step; the name is copied, so
// a temporary will do.
SceneRegistry::Build Note(Trace& trace, std::string what) {
  return [&trace, what](World& world) {
    trace.push_back(what);
    world.CreateObject(what);
  };
}

}  // namespace

// Contributions sort by number, then by name, and scenes by their own number. "Hud" is contributed
// before its scene is even declared, which must be no mistake.
TEST(SceneRegistryTest, ScenesAndContributionsFollowTheirKeysNotRegistrationOrder) {
  Trace trace;
  SceneRegistry r;
  r.Contribute("GameScene", 300, "Hud", Note(trace, "Hud"));
  r.DeclareScene("GameScene", 10);
  r.Contribute("GameScene", 100, "Terrain", Note(trace, "Terrain"));
  r.Contribute("GameScene", 200, "Pools", Note(trace, "Pools"));
  r.Contribute("GameScene", 200, "Castles", Note(trace, "Castles"));  // same key: by name
  r.DeclareScene("InitScene", 0);
  r.Contribute("InitScene", 0, "LoadingScreen", Note(trace, "LoadingScreen"));

  // Keys 0 and 10 put InitScene first although it was declared last.
  EXPECT_EQ(r.SceneNames(), (std::vector<std::string>{"InitScene", "GameScene"}));
  World world;
  world.MakeCurrent();
  r.Install(world);
  ASSERT_TRUE(world.Scenes().LoadScene("GameScene"));
  // LoadScene has run every step by the time it returns. Castles and Pools share key 200, so the
  // alphabet decides between them.
  EXPECT_EQ(trace, (Trace{"Terrain", "Castles", "Pools", "Hud"}));
  // The build index is the scene's place in the sorted list, not its key: GameScene's 10 becomes
  // 1.
  EXPECT_EQ(world.Scenes().ActiveScene()->BuildIndex(), 1);
  ASSERT_TRUE(world.Scenes().LoadScene("InitScene"));
  EXPECT_EQ(world.Scenes().ActiveScene()->BuildIndex(), 0);
}

// Spreads the build over frames: each Step runs the next contribution in key order, so two
// contributions take two steps.
TEST(SceneRegistryTest, BackgroundLoadBuildsOneContributionPerFrame) {
  Trace trace;
  SceneRegistry r;
  r.DeclareScene("GameScene", 0);
  r.Contribute("GameScene", 1, "A", Note(trace, "A"));
  r.Contribute("GameScene", 2, "B", Note(trace, "B"));
  World world;
  world.MakeCurrent();
  r.Install(world);
  auto load = world.Scenes().LoadSceneAsync("GameScene");
  ASSERT_NE(load, nullptr);
  world.Step(1.0f / 60);
  EXPECT_EQ(trace, Trace{"A"});
  world.Step(1.0f / 60);
  EXPECT_EQ(trace, (Trace{"A", "B"}));
}

// Of duplicates, none is kept, rather than the first or the last, so the result cannot hang on
// registration order. The sound entries beside them must still work.
TEST(SceneRegistryTest, MistakesAreNamedAndLeftOut) {
  Trace trace;
  SceneRegistry r;
  r.DeclareScene("GameScene", 0);
  r.DeclareScene("Twice", 1);
  r.DeclareScene("Twice", 2);
  r.Contribute("GameScene", 1, "Hud", Note(trace, "Hud first"));
  r.Contribute("GameScene", 2, "Hud", Note(trace, "Hud second"));
  r.Contribute("Nowhere", 1, "Lost", Note(trace, "Lost"));
  // This one is well formed and fails only when it runs. The exception must cost no more than its
  // own contribution: the load still succeeds and "After" is built.
  r.Contribute("GameScene", 3, "Broken", [](World&) { throw std::runtime_error("no castle"); });
  r.Contribute("GameScene", 4, "After", Note(trace, "After"));
  r.AddTemplate("Grunt", [](engine::SceneObject&) {});
  r.AddTemplate("Grunt", [](engine::SceneObject&) {});
  r.AddTemplate("Archer", [](engine::SceneObject&) {});

  // Opened before Install and kept through LoadScene, so it holds the lines from both.
  LogCapture log;
  World world;
  world.MakeCurrent();
  r.Install(world);
  ASSERT_TRUE(world.Scenes().LoadScene("GameScene"));
  // Both Huds are missing, as are Lost, whose scene was never declared, and Broken, which threw
  // before noting anything.
  EXPECT_EQ(trace, Trace{"After"});
  EXPECT_FALSE(world.Scenes().IsRegistered("Twice"));
  EXPECT_TRUE(world.Templates().Has("Archer"));
  // Two registrations of "Grunt" leave no such template, while "Archer", registered once, is
  // there.
  EXPECT_FALSE(world.Templates().Has("Grunt"));
  for (const char* line : {"Scene 'Twice' is declared 2 times; left out",
                           "Object template 'Grunt' is registered 2 times; left out",
                           "Scene 'GameScene' has more than one contribution named 'Hud'; left out",
                           "Scene contribution 'Lost' is for scene 'Nowhere', which is not declared; left out",
                           "Scene 'GameScene': 'Broken' failed: no castle"}) {
    // Each mistake needs a line of its own at error level, naming what was left out or failed.
    EXPECT_TRUE(log.Has(LogLevel::Error, line)) << line;
  }
}

// The scenes library is linked whole: every file's static registration survives the link.
TEST(SceneRegistryTest, TheGameRegistryHoldsEveryFilesRegistrations) {
  // Nothing is registered in this test; whatever it finds was put there before the test began.
  const SceneRegistry& game = SceneRegistry::Game();
  const auto scenes = game.SceneNames();
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), "DemoScene"), scenes.end());
  std::vector<std::string> names;
  for (const auto* c : game.ContributionsOf("DemoScene")) names.push_back(c->name);
  // Compared whole and in order, so a contribution added to DemoScene must be added here too. The
  // scene and template names are only looked up, which leaves others free to join.
  EXPECT_EQ(names, (std::vector<std::string>{"DemoBattlefield", "DemoInterface"}));
  const auto templates = game.TemplateNames();
  EXPECT_NE(std::find(templates.begin(), templates.end(), "DemoGrunt"), templates.end());
}
