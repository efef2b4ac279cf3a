// A castle defender: a unit that stands on its floor and never seeks, moves or strikes by
// itself; it acts only when its floor fires. Its death is counted by the side's floors.
#pragma once

#include <cstdint>

#include "units/deflect.h"
#include "units/unit.h"

class CastleUnit : public Unit {
 public:
  int32_t floorIndex = -1;

  // The field unit's machine (timers, falling, targets, movement, attacks, the corpse's
  // countdown) does not run: a defender stays where it was made, dead or alive. So the world
  // passes over it from its first frame; nothing it slept through is replayed (it wakes, and
  // sleeps again at once, when it is switched off and on or made anew).
  void OnUpdate() override { SleepUpdates(); }
  void OnUpdatesSkipped(const engine::SkippedFrames& /*deltas*/) override {}

  // Starts the idle loop at `normalizedTime`; a dead defender keeps lying where it fell.
  void PlayIdle(float normalizedTime);

  // The spell of a spell floor's defender. True when something was cast, so the floor is
  // emptied; a defender without a spell casts nothing.
  virtual bool CastSpell() { return false; }

 protected:
  void PostInitializeUnit() override;
  void PostDeathActions() override;
  bool OverrideAttackTargetUpdate() override { return true; }
  bool OverrideAttackUpdate() override { return true; }
  bool OverrideMovementUpdate() override { return true; }
};

// The castle mage on the spell floor: a touch of its ready floor raises its deflect shield
// where it stands; the floor's countdown spaces the casts.
class Castle_Mage : public CastleUnit {
 public:
  Deflect deflect;

  bool CastSpell() override;

 protected:
  void PostInstantiationActions() override;
};
