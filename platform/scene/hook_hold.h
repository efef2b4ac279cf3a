// Holds back the creation hooks of everything built while it lives, so a builder can make a
// whole tree (or a whole scene) before any behaviour of it hears of it.
#pragma once

namespace engine {

class World;

// While any hold of a world lives, objects made or switched on in it get no OnCreate /
// OnEnable and queue no OnStart. When the last hold ends, the held trees wake in the order
// they were first held: parents before children, each object's behaviours in order. Trees
// of a scene still loading in the background wake when that scene activates instead.
// Holds nest; OnDisable and OnDestroy are never held.
class HookHold {
 public:
  explicit HookHold(World& world);
  ~HookHold();
  HookHold(const HookHold&) = delete;
  HookHold& operator=(const HookHold&) = delete;

 private:
  World* world_;
};

}  // namespace engine
