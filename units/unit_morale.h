// Where the unit machine meets the morale tracker (MoraleManager): the side's list of living
// field units, its morale pool and whether it has lost. Every call of the units into morale
// goes through here.
#pragma once

#include <cstdint>

class Unit;

class UnitMorale {
 public:
  UnitMorale() = delete;

  // A spawned unit joins its side's list (p1Units for side 0, p2Units for side 1).
  static void AddLivingUnit(Unit& unit);
  // A dying unit leaves it.
  static void RemoveLivingUnit(Unit& unit);
  // Lowers the side's morale by `amount` (a dead unit's spawn hit points).
  static void UpdateMorale(int32_t playerIndex, float amount);
  // True once the side has lost the match: its units flee.
  static bool CheckMorale(int32_t playerIndex);
};
