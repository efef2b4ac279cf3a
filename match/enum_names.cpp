/*
 * Turns enumeration values into names and names back into values, with one table for each
 * enumeration. A name's position in its table is its value, so both directions work from the same
 * data. A macro creates the ToString and FromString overloads, which only pass their table on to
 * two shared templates.
 */
#include "match/enum_names.h"

#include <array>
#include <cstddef>

namespace {

// Every enumeration here is numbered densely from 0, so a name table indexed by value
// describes it completely.
template <typename E, size_t N>
const char* NameOf(E value, const std::array<const char*, N>& names) {
  // Widened to a signed type so that a negative value is seen as negative and can be refused
  // before it is used as an index. With the 12 card names, 11 gives Card_Mage and 12 gives
  // Unknown.
  const auto index = static_cast<long long>(value);
  if (index < 0 || index >= static_cast<long long>(N)) return "Unknown";
  return names[static_cast<size_t>(index)];
}

// Scans the table and turns the matching index into the value: in kRarities, Epic sits at index 2
// and becomes the value 2.
template <typename E, size_t N>
bool ValueOf(std::string_view name, const std::array<const char*, N>& names, E& out) {
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// The order of the names must follow the enumeration's numbering. Two swapped entries would still
// compile and would exchange the names of two values in both directions.
constexpr std::array<const char*, 12> kCardIds = {
    "Card_Grunt",  "Card_Archer",   "Card_Giant",      "Card_Knight",      "Card_Dragon", "Card_Ogre",
    "Card_Horse",  "Card_C_Archer", "Card_C_Ballista", "Card_C_Trebuchet", "Card_C_Mage", "Card_Mage"};
constexpr std::array<const char*, 3> kTypes = {"Unit", "Instant", "Defender"};
constexpr std::array<const char*, 5> kSpecialAttackIds = {"None", "KnightLance", "HorseTrample", "KnightRide",
                                                          "GiantStomp"};
constexpr std::array<const char*, 3> kAttackTypes = {"SingleMelee", "AreaMelee", "ProjectileRanged"};
constexpr std::array<const char*, 4> kTargetingModes = {"AllUnits", "CastleOnly", "IgnoreSmallerUnits", "Special"};
constexpr std::array<const char*, 5> kRarities = {"Common", "Rare", "Epic", "Mythic", "Legendary"};
constexpr std::array<const char*, 2> kCooldownModes = {"Half", "Normal"};
constexpr std::array<const char*, 8> kUnitIds = {"Grunt", "Archer", "Giant", "Knight",
                                                 "Dragon", "Ogre", "Horse", "Mage"};
constexpr std::array<const char*, 4> kUnitSizes = {"Small", "Medium", "Large", "VeryLarge"};
constexpr std::array<const char*, 5> kUnitStatuses = {"Moving", "Attacking", "Dead", "Fleeing", "Casting"};
constexpr std::array<const char*, 2> kTargetPriorities = {"Primary", "Secondary"};
constexpr std::array<const char*, 7> kProjectileIds = {"CastleArrow",    "CastleBolt", "CastleRock", "ArcherArrow",
                                                       "DragonFireball", "Sword",      "Dagger"};
constexpr std::array<const char*, 1> kSpellIds = {"Deflect"};
constexpr std::array<const char*, 3> kFiringModes = {"Slingshot", "Trebuchet", "InstantSpell"};
constexpr std::array<const char*, 4> kGameModes = {"Unset", "Singleplayer", "Local", "Online"};
constexpr std::array<const char*, 4> kSplitModes = {"Unset", "None", "Horizontal", "Vertical"};

// These compare declared array lengths, not the strings written. With the length kept, a string
// left out would still pass and leave a null pointer at the end, which ValueOf would then compare
// as a name.
static_assert(kCardIds.size() == Card::kCardIdCount);
static_assert(kUnitIds.size() == kUnitIdCount);
static_assert(kProjectileIds.size() == kProjectileIdCount);

}  // namespace

#define SIEGELINE_ENUM_NAMES(Enum, table)                                                         \
  const char* ToString(Enum value) { return NameOf(value, table); }                             \
  bool FromString(std::string_view name, Enum& out) { return ValueOf(name, table, out); }

// The argument type picks the table, so the same word may stand in several: None is 0 for
// Card::SpecialAttackId and 1 for SplitScreenControllerSplitMode.
SIEGELINE_ENUM_NAMES(Card::CardId, kCardIds)
SIEGELINE_ENUM_NAMES(Card::Type, kTypes)
SIEGELINE_ENUM_NAMES(Card::SpecialAttackId, kSpecialAttackIds)
SIEGELINE_ENUM_NAMES(Card::AttackType, kAttackTypes)
SIEGELINE_ENUM_NAMES(Card::TargetingMode, kTargetingModes)
SIEGELINE_ENUM_NAMES(Card::Rarity, kRarities)
SIEGELINE_ENUM_NAMES(Card::CooldownMode, kCooldownModes)
SIEGELINE_ENUM_NAMES(UnitId, kUnitIds)
SIEGELINE_ENUM_NAMES(UnitSize, kUnitSizes)
SIEGELINE_ENUM_NAMES(UnitStatus, kUnitStatuses)
SIEGELINE_ENUM_NAMES(UnitTargetPriority, kTargetPriorities)
SIEGELINE_ENUM_NAMES(ProjectileId, kProjectileIds)
SIEGELINE_ENUM_NAMES(SpellId, kSpellIds)
SIEGELINE_ENUM_NAMES(PlayerFiringMode, kFiringModes)
SIEGELINE_ENUM_NAMES(GameManagerGameMode, kGameModes)
SIEGELINE_ENUM_NAMES(SplitScreenControllerSplitMode, kSplitModes)

#undef SIEGELINE_ENUM_NAMES
