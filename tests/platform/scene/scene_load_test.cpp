/*
 * Checks how a World swaps scenes, both with an immediate load and with a background load that
 * runs one build step per frame. Scenes are registered as build steps, then loaded by name, and a
 * Journal records the order in which hooks run. The cases show that the old scene stays in use
 * until the new one is complete, that marked objects survive the swap, and that hooks wait until
 * the whole scene is built.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "recorder.h"

using namespace engine;

namespace {
// Registration order gives the build indexes: InitScene is 0 and GameScene is 1. The builders
// capture this, so the fixture must stay where it was constructed.
struct Scenes {
  Journal j;  // outlives the world, whose teardown still reports to it
  World world;
  Scenes() {
    world.Scenes().Register("InitScene", [this](World& w) { w.CreateObject("loading")->AddBehaviour<Recorder>(j, "init"); });
    // Three build steps, so a background load needs three frames to build and a fourth to
    // activate.
    world.Scenes().Register("GameScene", std::vector<SceneBuildStep>{
        [this](World& w) { w.CreateObject("menus")->AddBehaviour<Recorder>(j, "menus"); },
        [](World& w) { w.CreateObject("battlefield"); },
        [](World& w) { w.CreateObject("castles"); },
    });
  }
};
}  // namespace

namespace {
// Asks for a load from inside an update and reads the active scene's name straight after, which
// shows that a load requested during a frame is put off.
class Loader : public Behaviour {
 public:
  std::string sceneDuringFrame;
  bool load = false;
  void OnUpdate() override {
    if (!load) return;
    // Cleared before loading because the object carrying this behaviour is kept across the load
    // and would otherwise ask again on the next update.
    load = false;
    GetWorld().Scenes().LoadScene("GameScene");
    sceneDuringFrame = GetWorld().Scenes().ActiveScene()->Name();
  }
};
}  // namespace

TEST(SceneLoad, ImmediateLoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsMarkedObjects) {
  Scenes s;
  ASSERT_TRUE(s.world.Scenes().LoadScene("InitScene"));  // between frames: at once
  EXPECT_EQ(s.world.Scenes().ActiveScene()->Name(), "InitScene");
  EXPECT_EQ(s.world.Scenes().ActiveScene()->BuildIndex(), 0);
  SceneObject* keeper = s.world.CreateObject("keeper");
  auto* loader = keeper->AddBehaviour<Loader>();
  s.world.KeepAcrossLoads(keeper);
  s.world.Step(0.01f);
  // Drops the lines from creation and the first frame, so the final comparison holds just the
  // frame that loads.
  s.j.lines.clear();
  loader->load = true;
  s.world.Step(0.01f);
  EXPECT_EQ(loader->sceneDuringFrame, "InitScene");
  EXPECT_EQ(s.world.Scenes().ActiveScene()->Name(), "GameScene");
  EXPECT_EQ(s.world.FindObject("keeper"), keeper);
  EXPECT_EQ(s.world.FindObject("loading"), nullptr);
  EXPECT_NE(s.world.FindObject("castles"), nullptr);
  // The old scene finishes its update and late update before it is torn down, and the new one is
  // created after that. There is no menus.start yet, because the swap comes at the end of the
  // frame.
  EXPECT_EQ(s.j.Joined(), "init.update init.late init.disable init.destroy menus.create menus.enable");
}

TEST(SceneLoad, BackgroundLoadReportsProgressThenActivates) {
  Scenes s;
  s.world.Scenes().LoadScene("InitScene");
  // Keeping the loading object lets its recorder go on writing after activation, which shows where
  // the new scene's hooks fall among its own.
  s.world.KeepAcrossLoads(s.world.FindObject("loading"));
  s.world.CreateObject("old");
  s.world.Step(0.01f);
  s.j.lines.clear();
  auto load = s.world.Scenes().LoadSceneAsync("GameScene");
  ASSERT_TRUE(load);
  std::vector<float> progress;
  // The limit of six steps makes a load that never finishes fail the size check below instead of
  // hanging the test.
  for (int i = 0; i < 6 && !load->IsDone(); ++i) {
    s.world.Step(0.01f);
    progress.push_back(load->Progress());
    if (!load->IsDone()) {
      EXPECT_NE(s.world.FindObject("old"), nullptr);
    }
  }
  ASSERT_EQ(progress.size(), 4u);
  // Building fills the range up to 0.9, so one of three steps gives 0.9 / 3 = 0.3. The last tenth
  // comes with activation.
  EXPECT_FLOAT_EQ(progress[0], 0.3f);
  EXPECT_FLOAT_EQ(progress[1], 0.6f);
  EXPECT_FLOAT_EQ(progress[2], 0.9f);  // still "not above 0.9": a loader keeps waiting
  EXPECT_FLOAT_EQ(progress[3], 1.0f);
  EXPECT_TRUE(load->IsDone());
  EXPECT_EQ(s.world.Scenes().ActiveScene()->Name(), "GameScene");
  EXPECT_EQ(s.world.Scenes().ActiveScene()->BuildIndex(), 1);
  EXPECT_EQ(s.world.FindObject("old"), nullptr);
  EXPECT_NE(s.world.FindObject("loading"), nullptr);
  EXPECT_NE(s.world.FindObject("castles"), nullptr);
  // The staged objects stayed dormant until activation, then started that same frame.
  EXPECT_EQ(s.j.Joined(), "init.update init.late init.update init.late init.update init.late "
                          "menus.create menus.enable menus.start init.update menus.update init.late menus.late");
}

TEST(SceneLoad, ANewBackgroundLoadCancelsThePreviousOne) {
  Scenes s;
  auto first = s.world.Scenes().LoadSceneAsync("GameScene");
  s.world.Step(0.01f);
  auto second = s.world.Scenes().LoadSceneAsync("InitScene");
  EXPECT_TRUE(first->Failed());
  EXPECT_EQ(s.world.FindObject("menus"), nullptr);  // the half-built scene is gone
  s.world.RunFrames(3, 0.01f);
  EXPECT_TRUE(second->IsDone());
  EXPECT_EQ(s.world.Scenes().ActiveScene()->Name(), "InitScene");
}

TEST(SceneLoad, UnknownSceneNamesChangeNothing) {
  Scenes s;
  s.world.Scenes().LoadScene("InitScene");
  LogCapture log;
  EXPECT_FALSE(s.world.Scenes().LoadScene("Nowhere"));
  EXPECT_EQ(s.world.Scenes().LoadSceneAsync("Nowhere"), nullptr);
  // One error for each of the two refused calls, immediate and background.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Scene 'Nowhere' is not registered; nothing loaded"));
  EXPECT_EQ(s.world.Scenes().ActiveScene()->Name(), "InitScene");
}

namespace {
// Writes what its creation hook can see: its children and another object of the scene.
class Probe : public Behaviour {
 public:
  explicit Probe(Journal& j) : j_(j) {}
  void OnCreate() override {
    j_.Add(Object().Name() + ".create children=" + std::to_string(Object().ChildCount()) +
           " gate=" + (GetWorld().FindObject("gate") ? "yes" : "no"));
  }
  void OnStart() override { j_.Add(Object().Name() + ".start"); }

 private:
  Journal& j_;
};

// Two build steps; the second adds to what the first made, found by name.
void RegisterProbeScene(World& world, Journal& j) {
  // The steps hold j by reference, so the journal must still exist whenever the scene is loaded.
  world.Scenes().Register("Probe", std::vector<SceneBuildStep>{
      [&j](World& w) {
        SceneObject* castle = w.CreateObject("castle");
        castle->AddBehaviour<Probe>(j);
        w.CreateObject("wall", castle)->AddBehaviour<Probe>(j);
      },
      [&j](World& w) {
        SceneObject* castle = w.FindObject("castle");
        // A failed ASSERT returns from this lambda alone, which is allowed because the lambda
        // returns void.
        ASSERT_NE(castle, nullptr);
        w.CreateObject("gate", castle);
        w.CreateObject("tower")->AddBehaviour<Probe>(j);
      },
  });
}

// Runs the same scene through either load path in a world of its own and returns the hook lines,
// so the caller can hold both against one expected string.
std::string LoadProbe(bool background) {
  Journal j;
  World world;
  RegisterProbeScene(world, j);
  world.CreateObject("gate");  // of the old scene: never what the new scene's hooks find
  if (background) {
    auto load = world.Scenes().LoadSceneAsync("Probe");
    while (!load->IsDone()) world.Step(0.01f);
  } else {
    world.Scenes().LoadScene("Probe");
    // An immediate load leaves the start hooks to the next frame, so one step is needed before the
    // two paths can be compared.
    world.Step(0.01f);
  }
  return j.Joined();
}
}  // namespace

TEST(SceneLoad, BothLoadPathsWakeTheFinishedSceneInTheSameOrder) {
  // The castle counts two children, the wall from the first build step and the gate from the
  // second, so its creation hook must have waited for both steps.
  const std::string expected =
      "castle.create children=2 gate=yes wall.create children=0 gate=yes tower.create children=0 gate=yes "
      "castle.start wall.start tower.start";
  EXPECT_EQ(LoadProbe(false), expected);
  EXPECT_EQ(LoadProbe(true), expected);
}

TEST(SceneLoad, LookupsSeeTheActiveAndKeptObjectsNotADormantScene) {
  Journal j;
  World world;
  RegisterProbeScene(world, j);
  SceneObject* old = world.CreateObject("old");
  SceneObject* kept = world.CreateObject("kept");
  world.KeepAcrossLoads(kept);
  auto load = world.Scenes().LoadSceneAsync("Probe");
  world.Step(0.01f);  // first build step: the castle exists, dormant
  EXPECT_EQ(world.FindObject("castle"), nullptr);
  EXPECT_EQ(world.FindObject("wall"), nullptr);
  EXPECT_EQ(world.FindObject("old"), old);
  EXPECT_EQ(world.FindObject("kept"), kept);
  EXPECT_TRUE(j.lines.empty());
  // One frame for the remaining build step and one for activation.
  world.RunFrames(2, 0.01f);
  ASSERT_TRUE(load->IsDone());
  EXPECT_NE(world.FindObject("wall"), nullptr);
  EXPECT_EQ(world.FindObject("old"), nullptr);
  EXPECT_EQ(world.FindObject("kept"), kept);
}
