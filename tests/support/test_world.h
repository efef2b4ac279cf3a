// The world a game test runs: the same runtime as siegeline-sim (headless, silent, the game's
// contact table) with the game's scenes and templates registered.
//
//   TestWorld t;
//   t.LoadScene("DemoScene");
//   t.Step(30);
//   EXPECT_NE(t.World().FindObject("Castle P1"), nullptr);
#pragma once

#include <string_view>

#include "platform/physics/physics_world.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"

class TestWorld {
 public:
  static constexpr float kFrameTime = 1.0f / 60.0f;

  TestWorld();
  // Another runtime (an engine test's own layer table); the game's scenes are still there.
  explicit TestWorld(const engine::RuntimeOptions& options);

  engine::Runtime& GetRuntime() { return runtime_; }
  engine::World& World() { return runtime_.GetWorld(); }
  engine::PhysicsWorld& Physics() { return runtime_.Physics(); }

  void Step(int frames = 1, float frameTime = kFrameTime);
  // Loads the scene at once (between frames); false when it is not registered.
  bool LoadScene(std::string_view name);

 private:
  engine::Runtime runtime_;
};
