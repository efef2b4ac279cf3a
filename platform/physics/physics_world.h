// The physics system of a World: keeps every live collider in the collision space, pushes
// what moved before each fixed step and each query, and delivers trigger contacts (begin,
// then stay) to the behaviours of each collider's object and of its body root.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/collision_space.h"
#include "platform/scene/transform_watch.h"
#include "platform/scene/world.h"

#include <memory>

namespace engine {

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

class PhysicsWorld : public System {
 public:
  PhysicsWorld() = default;
  // Adds itself to `world`; colliders already live in the world join at once. (Any system
  // leaves its world when destroyed.)
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void FixedStep(World& world) override;

  // --- contact matrix, 32 x 32 layers, symmetric; default: everything touches everything
  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;

  // Solver iteration counts. Nothing here is simulated (colliders only meet as triggers and
  // queries), so they are kept for whoever sets and reads them and change nothing.
  void SetSolverIterations(int positionIterations, int velocityIterations);
  int SolverIterations() const { return solverIterations_; }
  int SolverVelocityIterations() const { return solverVelocityIterations_; }

  // --- queries (see Physics for the meaning); results in the caller's buffer
  int OverlapBox(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat rotation, uint32_t layerMask);
  int OverlapSphere(Vec3 center, float radius, std::span<Collider*> results, uint32_t layerMask);
  int BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction, std::span<RaycastHit> results, Quat rotation,
                 float maxDistance, uint32_t layerMask);
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask);

  // Pushes the colliders whose object moved, changed layer or size since the last push.
  // Only objects the scene listed as changed are looked at, so a query after a few moves
  // does not walk every collider.
  void SyncTransforms() { SyncTransforms(0xffffffffu); }
  // The same for what a query on the layers of `layerMask` can see: the changed objects on
  // those layers and every object that changed layer (either its old layer or its new one
  // may be asked for). The watch keeps the others listed, untouched, for a later query that
  // can see them, or for the step.
  void SyncTransforms(uint32_t layerMask);
  size_t ColliderCount() const { return live_.size(); }
  const ContactStepStats& LastStepStats() const { return space_.LastStepStats(); }
  CollisionSpace& Space() { return space_; }

 private:
  friend class Collider;
  void Register(Collider& c);    // the collider became active and enabled
  void Unregister(Collider& c);  // it stopped being so
  void Forget(Collider& c);      // it is being destroyed
  void ShapeChanged(Collider& c);
  void Sync(size_t index);
  Collider* ColliderOf(ShapeId id) const;
  void Deliver(ShapeId selfId, ShapeId otherId, bool begin);
  bool StillTouching(ShapeId a, ShapeId b) const;

  CollisionSpace space_;
  std::unique_ptr<TransformWatch> watch_;  // made with the first collider, in its world
  std::vector<SceneObject*> changedScratch_;
  // What was last pushed for each live collider.
  // A pure move is pushed from this record and the scene objects alone, without the collider.
  // (Aligned so that each of its 92 bytes' records lies on two cache lines, never three.)
  struct alignas(32) Pushed {
    SceneObject* object;
    ShapeId shape;
    uint32_t version;
    int layer;
    uint32_t group = 0;        // as last given to the space (every full push gives it)
    bool shapeChanged;
    bool centred = false;      // the collider's centre is the zero vector, bit for bit
    // How the last push placed the shape, for the moves that change only the position of a
    // root: the collider's object itself or its parent (see Sync). Valid when `placed`.
    bool placed = false;
    ObjectHandle top{};        // that root
    uint32_t belowTop = 0;     // the object's transform version less the root's
    Quat topRotation{};        // the root's rotation and scale, bit for bit
    Vec3 topScale{};
    Vec3 centreOffset{};       // the centre's offset from the object's origin, as its matrix sums it
    Vec3 objectOffset{};       // the object's offset from the root's origin, as the root's matrix sums it
  };
  static_assert(sizeof(Pushed) == 96);
  bool MoveOnly(Pushed& p, uint32_t version);
  void NotePlacement(Collider& c, Pushed& p, uint32_t version, Vec3 centre);
  std::vector<Collider*> live_;
  std::vector<Pushed> pushed_;  // same index as live_
  // The registered colliders of each object, by the object's handle index: a moved object
  // with a single one (nearly all) is synced without walking its behaviours.
  struct ObjectColliders {
    uint32_t soleIndex = 0;  // when `sole`: the index in live_ of the object's one collider
    int count : 31 = 0;
    bool sole : 1 = false;  // count is 1 and it is known which (soleIndex)
  };
  static_assert(sizeof(ObjectColliders) == 8);
  std::vector<ObjectColliders> byObject_;
  ObjectColliders& CollidersOf(const SceneObject& o) {
    const size_t slot = o.Handle().index;
    if (slot >= byObject_.size()) [[unlikely]] byObject_.resize(slot + 1);
    return byObject_[slot];
  }
  void SyncObject(SceneObject& o, ObjectColliders& mine);
  World* world_ = nullptr;      // the world of watch_
  std::vector<Collider*> known_;  // every collider with a shape, to detach them at the end
  int solverIterations_ = 6;
  int solverVelocityIterations_ = 1;
  std::vector<ShapeId> idScratch_;
  std::vector<SpaceSweepHit> sweepScratch_;
};

}  // namespace engine
