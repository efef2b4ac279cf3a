/*
 * Both constructors end in the one that starts the game's scenes on a finished runtime; stepping
 * and loading then forward to that runtime's world.
 */
#include "tests/support/test_world.h"

#include "platform/scene/scene_manager.h"
#include "scenes/scene_start.h"

TestWorld::TestWorld() : TestWorld(HeadlessGameOptions()) {}

TestWorld::TestWorld(const engine::RuntimeOptions& options) : runtime_(options) { StartScenes(runtime_, ""); }

void TestWorld::Step(int frames, float frameTime) {
  for (int i = 0; i < frames; ++i) World().Step(frameTime);
}

bool TestWorld::LoadScene(std::string_view name) { return World().Scenes().LoadScene(name); }
