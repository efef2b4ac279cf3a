/*
 * Forwards enable, disable and contact effects to the registered particle manager, and does
 * nothing when there is none.
 */
#include "effects/particle_unit.h"

#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"

void ParticleUnit::AtObject(ParticleManager::Particle particle) {
  if (ParticleManager* particles = ParticleManager::Registered())
    particles->PlayParticle(particle, Object().Position(), Object().Position());
}

void ParticleUnit::FireTriggerEffect(size_t index, engine::Collider& other) {
  // A contact index past the end of triggerParticles has no effect assigned and fires nothing.
  if (index >= triggerParticles.size()) return;
  if (ParticleManager* particles = ParticleManager::Registered())
    particles->PlayParticle(triggerParticles[index], Object().Position(), other.Object().Position());
}
