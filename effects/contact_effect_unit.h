// What SoundUnit and ParticleUnit share: an effect when the object is enabled and disabled,
// and one per contact layer, each layer muted for a while after it fired and every contact
// muted for the first 0.25 s after enabling. A projectile's own side makes no contact
// effects unless friendly fire is on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "effects/particle_manager.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Collider;
}

class ContactEffectUnit : public engine::Behaviour {
 public:
  static constexpr float kArmingTime = 0.25f;

  // Entry i names the contact layer of trigger effect i.
  std::vector<ParticleManager::Layer> triggerLayers;
  // The layer numbers of triggerLayers, resolved at the first frame.
  std::vector<int32_t> layers;
  std::vector<int32_t> coolDownlayers;
  bool onCD = false;
  // The side of the Projectile on this object, set by the projectile template; empty on
  // objects that carry none.
  std::function<int32_t()> projectilePlayerIndex;

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnContactBegin(engine::Collider& other) override;

 protected:
  explicit ContactEffectUnit(float layerCooldown) : layerCooldown_(layerCooldown) {}
  virtual void FireEnableEffect() = 0;
  virtual void FireDisableEffect() = 0;
  virtual void FireTriggerEffect(size_t index, engine::Collider& other) = 0;

 private:
  engine::Routine Arming();
  engine::Routine LayerCooldown(int32_t layer);
  void ApplyOwnSideFilter(int32_t side);

  float layerCooldown_;
  engine::RoutineHandle arming_;
};
