// A world in the shape of a match, for allocation counts: pooled units of 7 objects with a
// few behaviours, routines on every kind of wait, and input arriving every frame.
#pragma once

#include "platform/scene/input.h"
#include "platform/scene/routine.h"
#include "platform/scene/world.h"

namespace busy_world {

class Mover : public engine::Behaviour {
 public:
  void OnUpdate() override { Object().Translate({0.01f, 0, 0}); }
};

class Health : public engine::Behaviour {
 public:
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
  int enables = 0, disables = 0;
};

class Pose : public engine::Behaviour {
 public:
  void OnLateUpdate() override { Object().SetLocalRotation(engine::Quat::Euler(0, ++angle, 0)); }
  float angle = 0;
};

class Waiter : public engine::Behaviour {
 public:
  engine::Routine Frames() {
    for (;;) co_await engine::WaitFrame{};
  }
  engine::Routine Seconds(float s) {
    for (;;) co_await engine::WaitSeconds{s};
  }
  engine::Routine Unscaled(float s) {
    for (;;) co_await engine::WaitSecondsUnscaled{s};
  }
  engine::Routine EndOfFrame() {
    for (;;) co_await engine::WaitEndOfFrame{};
  }
};

// Root, body with head and weapon, rider, health bar with its fill: 7 objects.
inline engine::SceneObject* MakeUnit(engine::World& world) {
  engine::SceneObject* root = world.CreateObject("Unit");
  root->AddBehaviour<Mover>();
  root->AddBehaviour<Health>();
  engine::SceneObject* body = world.CreateObject("Body", root);
  body->AddBehaviour<Pose>();
  world.CreateObject("Head", body);
  world.CreateObject("Weapon", body)->AddBehaviour<Health>();
  world.CreateObject("Rider", root);
  engine::SceneObject* bar = world.CreateObject("HealthBar", root);
  world.CreateObject("Fill", bar);
  return root;
}

struct World {
  engine::World world;
  std::vector<engine::SceneObject*> units;

  explicit World(int unitCount) {
    engine::Input::Reset();
    for (int i = 0; i < unitCount; ++i) units.push_back(MakeUnit(world));
    auto* waiter = world.CreateObject("Waiter")->AddBehaviour<Waiter>();
    for (int i = 0; i < 10; ++i) {
      waiter->StartRoutine(waiter->Frames());
      waiter->StartRoutine(waiter->Seconds(0.05f * static_cast<float>(i + 1)));
      waiter->StartRoutine(waiter->EndOfFrame());
    }
  }
  ~World() { engine::Input::Reset(); }

  // One frame with a finger dragging, the mouse moving, a key and a second finger tapping.
  void Frame() {
    const int64_t f = world.GetClock().frameCount + 1;
    const float x = static_cast<float>(f % 500);
    if (f == 0) engine::Input::TouchDown(1, {x, 100});
    engine::Input::TouchMove(1, {x, 100});
    engine::Input::Queue({engine::InputEvent::Type::MouseMove, -1, 0, {x, 50}, 0});
    if (f % 4 == 0) engine::Input::TouchDown(2, {x, 300});
    if (f % 4 == 2) engine::Input::TouchUp(2, {x, 300});
    engine::Input::Queue({f % 2 ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp, -1,
                          static_cast<int>(engine::Key::Space), {}, 0});
    world.Step(0.016f);
  }
};

}  // namespace busy_world
