// "GameScene" started straight into a match (default hands on both sides), with a fresh data
// folder so no saved profile leaks in, and the lookups the unit tests share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/card.h"
#include "match/shared_enums.h"
#include "tests/support/match_sandbox.h"
#include "tests/support/test_world.h"

class ObjectPooler;
class Player;
class Unit;
class UnitSpawner;

class UnitsWorld {
 public:
  UnitsWorld();
  ~UnitsWorld();

  // Loads the scene and runs its first frame (match setup, pools filled).
  void Start();
  void Step(int frames = 1) { world_->Step(frames); }
  void StepSeconds(float seconds) { world_->Step(static_cast<int>(seconds / TestWorld::kFrameTime + 0.5f)); }
  TestWorld& Test() { return *world_; }
  engine::World& World() { return world_->World(); }

  Player& Side(int side);
  UnitSpawner& Spawner(int side);
  ObjectPooler& Pooler();
  const Card* CardOf(Card::CardId id);
  // The pool's copies that are out on the field, in pool order.
  std::vector<Unit*> Active(UnitId id);

 private:
  MatchSandbox sandbox_;
  std::optional<TestWorld> world_;
};
