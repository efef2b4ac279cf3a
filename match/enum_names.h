// Names of the shared enumerations exactly as written in code and in content/ files,
// both ways. ToString of a value outside the enumeration returns "Unknown"; FromString
// leaves `out` untouched and returns false for a name it does not know (case-sensitive).
#pragma once

#include <string_view>

#include "match/card.h"
#include "match/shared_enums.h"

const char* ToString(Card::CardId value);
const char* ToString(Card::Type value);
const char* ToString(Card::SpecialAttackId value);
const char* ToString(Card::AttackType value);
const char* ToString(Card::TargetingMode value);
const char* ToString(Card::Rarity value);
const char* ToString(Card::CooldownMode value);
const char* ToString(UnitId value);
const char* ToString(UnitSize value);
const char* ToString(UnitStatus value);
const char* ToString(UnitTargetPriority value);
const char* ToString(ProjectileId value);
const char* ToString(SpellId value);
const char* ToString(PlayerFiringMode value);
const char* ToString(GameManagerGameMode value);
const char* ToString(SplitScreenControllerSplitMode value);

bool FromString(std::string_view name, Card::CardId& out);
bool FromString(std::string_view name, Card::Type& out);
bool FromString(std::string_view name, Card::SpecialAttackId& out);
bool FromString(std::string_view name, Card::AttackType& out);
bool FromString(std::string_view name, Card::TargetingMode& out);
bool FromString(std::string_view name, Card::Rarity& out);
bool FromString(std::string_view name, Card::CooldownMode& out);
bool FromString(std::string_view name, UnitId& out);
bool FromString(std::string_view name, UnitSize& out);
bool FromString(std::string_view name, UnitStatus& out);
bool FromString(std::string_view name, UnitTargetPriority& out);
bool FromString(std::string_view name, ProjectileId& out);
bool FromString(std::string_view name, SpellId& out);
bool FromString(std::string_view name, PlayerFiringMode& out);
bool FromString(std::string_view name, GameManagerGameMode& out);
bool FromString(std::string_view name, SplitScreenControllerSplitMode& out);
