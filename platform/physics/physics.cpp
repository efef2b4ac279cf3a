/*
 * Forwards each static call to the PhysicsWorld system of the current world, looked up afresh
 * every time, so no pointer outlives a change of world. Without that system, queries return a
 * neutral result and setters do nothing. Argument checks and the push of moved colliders happen in
 * PhysicsWorld.
 */
#include "platform/physics/physics.h"

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

// The flag is shared by all callers: after the first miss, a different query or another world
// without physics logs nothing. Callers must still test for null.
PhysicsWorld* Require(const char* query) {
  PhysicsWorld* p = Physics::Current();
  if (!p) {
    // Once: a world without physics asks every frame, and one line says it all.
    static bool told = false;
    if (!told) Log::Warning(std::string(query) + " found nothing: the current world has no PhysicsWorld");
    told = true;
  }
  return p;
}

}  // namespace

PhysicsWorld* Physics::Current() {
  World* w = World::Current();
  return w ? w->FindSystem<PhysicsWorld>() : nullptr;
}

int Physics::OverlapBox(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat rotation,
                        uint32_t layerMask) {
  PhysicsWorld* p = Require("OverlapBox");
  return p ? p->OverlapBox(center, halfExtents, results, rotation, layerMask) : 0;
}

int Physics::OverlapSphere(Vec3 center, float radius, std::span<Collider*> results, uint32_t layerMask) {
  PhysicsWorld* p = Require("OverlapSphere");
  return p ? p->OverlapSphere(center, radius, results, layerMask) : 0;
}

int Physics::BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction, std::span<RaycastHit> results, Quat rotation,
                        float maxDistance, uint32_t layerMask) {
  PhysicsWorld* p = Require("BoxCastAll");
  // An infinite maxDistance passes through unchanged; PhysicsWorld cuts it to 1e6 before sweeping.
  return p ? p->BoxCastAll(center, halfExtents, direction, results, rotation, maxDistance, layerMask) : 0;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
  PhysicsWorld* p = Require("Raycast");
  // PhysicsWorld::Raycast clears the hit too, but is not reached when p is null.
  hit = RaycastHit{};
  return p && p->Raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask);
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  if (PhysicsWorld* p = Require("SetLayerCollision")) p->SetLayerCollision(a, b, collide);
}

bool Physics::GetLayerCollision(int a, int b) {
  PhysicsWorld* p = Require("GetLayerCollision");
  // True matches the matrix's default, where every layer touches every layer.
  return p ? p->GetLayerCollision(a, b) : true;
}

void Physics::SetSolverIterations(int positionIterations, int velocityIterations) {
  // Both counts are taken or neither: 0 and 4 changes nothing.
  if (PhysicsWorld* p = Require("SetSolverIterations")) p->SetSolverIterations(positionIterations, velocityIterations);
}

void Physics::SyncTransforms() {
  // Current, not Require: with nothing to push, this stays silent and leaves the single warning
  // unspent.
  if (PhysicsWorld* p = Current()) p->SyncTransforms();
}

}  // namespace engine
