#include "units/breath_damage_collider.h"

#include "match/gvar.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "units/unit.h"

void BreathDamageCollider::OnUpdate() {
  if (damageActive) {
    damageActive = false;
    damageIntervalTimer = damageInterval;
  }
  damageIntervalTimer -= engine::Time::DeltaTime();
  if (damageIntervalTimer < 0) damageActive = true;
}

void BreathDamageCollider::OnContactStay(engine::Collider& other) {
  if (!damageActive) return;
  // Once per collider: a body with several colliders in the flames burns several times.
  if (Unit* unit = Unit::On(*other.Object().Root()))
    unit->TakeDamage(GVar::dragonBreathDamageRange.GetRandomValue(), true, false);
}
