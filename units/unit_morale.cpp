#include "units/unit_morale.h"

// The morale tracker is not part of the match yet: until it is, no side loses and the calls
// have nobody to tell.
void UnitMorale::AddLivingUnit(Unit& /*unit*/) {}
void UnitMorale::RemoveLivingUnit(Unit& /*unit*/) {}
void UnitMorale::UpdateMorale(int32_t /*playerIndex*/, float /*amount*/) {}
bool UnitMorale::CheckMorale(int32_t /*playerIndex*/) { return false; }
