// The deflect spell of both mage kinds: the caster's one shield (made once, moved and shown at
// every cast), its three particle effects' side colours, and the cast's timed routine. A shown
// shield sits on its side's deflect layer, where enemy projectiles bounce off it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/curve.h"
#include "platform/scene/routine.h"

namespace engine {
class SceneObject;
}
struct SpellData;
class Unit;

class Deflect {
 public:
  static constexpr int kEffectCount = 3;

  engine::SceneObject* deflectTransform = nullptr;
  // The colour over lifetime of the shield's effects on child 0, 0 → 0 and 0 → 0 → 0.
  std::array<engine::Gradient*, kEffectCount> colorModules{};
  std::array<engine::Gradient, kEffectCount> p1Colors;
  std::array<engine::Gradient, kEffectCount> p2Colors;

  // Once per caster object: the shield from the spell's template, hidden at the origin.
  void Build(const Unit& caster);
  bool Ready() const { return deflectTransform != nullptr; }

  // The cast after the caster's animation: side colours now, the shield at the caster's spot
  // once `castingTime` has passed. A field mage that dies meanwhile raises none
  // (`casterMustLive`); the castle mage raises it where it stood.
  engine::Routine SpellEffects(const Unit& caster, float castingTime, bool casterMustLive);

  // Side 1's colours: each key (r, g, b, a) becomes (b, r, g, a); times and alpha keys stay.
  static engine::Gradient Recoloured(const engine::Gradient& gradient);

 private:
  void Tint(int32_t side);
  void Raise(const Unit& caster);
};
