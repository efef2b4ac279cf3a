/*
 * Turns enabling, disabling and layer contacts into effects that subclasses supply. Each enabling
 * restarts the arming wait, during which contacts are dropped; then a projectile's own layers may
 * be muted. The mute list holds both timed entries from LayerCooldown and own-side entries, which
 * stay until the next enabling clears it.
 */
#include "effects/contact_effect_unit.h"

#include <algorithm>

#include "match/gvar.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"

void ContactEffectUnit::OnStart() {
  // Keeps the order of triggerLayers, since a position here is the index passed to
  // FireTriggerEffect.
  layers.clear();
  for (ParticleManager::Layer l : triggerLayers) layers.push_back(ParticleManager::GetLayer(l));
}

void ContactEffectUnit::OnEnable() {
  coolDownlayers.clear();
  FireEnableEffect();
  // A behaviour switched off and on keeps its routines: the older arming must not end this one early.
  StopRoutine(arming_);
  arming_ = StartRoutine(Arming());
}

void ContactEffectUnit::OnDisable() { FireDisableEffect(); }

engine::Routine ContactEffectUnit::Arming() {
  onCD = true;
  co_await engine::WaitSeconds{kArmingTime};
  onCD = false;
  // The side is read only after the wait, which gives the projectile time to receive it.
  if (!GVar::friendlyFireEnabled && projectilePlayerIndex) ApplyOwnSideFilter(projectilePlayerIndex());
}

void ContactEffectUnit::ApplyOwnSideFilter(int32_t side) {
  const int32_t own[2][3] = {
      {GVar::LAYER_P1_CASTLE, GVar::LAYER_P1_CASTLE_UNITS, GVar::LAYER_P1_UNITS},
      {GVar::LAYER_P2_CASTLE, GVar::LAYER_P2_CASTLE_UNITS, GVar::LAYER_P2_UNITS},
  };
  // Any other side mutes nothing and must not index the table. For side 0, a unit listening to
  // both sides' units loses only LAYER_P1_UNITS.
  if (side != 0 && side != 1) return;
  for (int32_t layer : layers)
    if (std::find(std::begin(own[side]), std::end(own[side]), layer) != std::end(own[side]))
      coolDownlayers.push_back(layer);
}

void ContactEffectUnit::OnContactBegin(engine::Collider& other) {
  if (onCD || !Object().ActiveInHierarchy()) return;
  const int32_t otherLayer = other.Object().Layer();
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i] != otherLayer) continue;
    if (std::find(coolDownlayers.begin(), coolDownlayers.end(), otherLayer) != coolDownlayers.end()) continue;
    StartRoutine(LayerCooldown(otherLayer));
    FireTriggerEffect(i, other);
  }
}

engine::Routine ContactEffectUnit::LayerCooldown(int32_t layer) {
  coolDownlayers.push_back(layer);
  co_await engine::WaitSeconds{layerCooldown_};
  if (auto it = std::find(coolDownlayers.begin(), coolDownlayers.end(), layer); it != coolDownlayers.end())
    coolDownlayers.erase(it);
}
