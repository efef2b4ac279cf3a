// Physics queries of the current world (World::Current()), as the game asks them: overlap
// box and sphere, box sweep and ray cast, filtered by layer masks (bit n = layer n), with
// results in the caller's buffer. Touching counts as overlapping. With no PhysicsWorld in
// the current world every query finds nothing (and says so once in the log).
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace engine {

constexpr uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

class Physics {
 public:
  static constexpr uint32_t kAllLayers = 0xffffffffu;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Colliders touching the box (centre, half extents, rotation); returns how many were
  // written, at most results.size(). Results come in the order the colliders were made.
  static int OverlapBox(Vec3 center, Vec3 halfExtents, std::span<Collider*> results,
                        Quat rotation = Quat::Identity(), uint32_t layerMask = kAllLayers);
  static int OverlapSphere(Vec3 center, float radius, std::span<Collider*> results, uint32_t layerMask = kAllLayers);
  // Every collider the box meets moving `maxDistance` along `direction`, each once, nearest
  // first, with hit point and distance; colliders touching it at the start come first with
  // distance 0.
  static int BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction, std::span<RaycastHit> results,
                        Quat rotation = Quat::Identity(), float maxDistance = kInfinity,
                        uint32_t layerMask = kAllLayers);
  // The nearest collider on the ray within `maxDistance`.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      uint32_t layerMask = kAllLayers);
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity, uint32_t layerMask = kAllLayers);

  // Contact matrix of the current world's physics.
  static void SetLayerCollision(int a, int b, bool collide);
  static bool GetLayerCollision(int a, int b);
  static void SetSolverIterations(int positionIterations, int velocityIterations);
  // Pushes moved colliders now (queries do it themselves).
  static void SyncTransforms();

  // The current world's physics system, or nullptr.
  static PhysicsWorld* Current();
};

}  // namespace engine
