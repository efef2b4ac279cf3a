// One card of the game: a unit card that spawns a squad or a defender card that mans a
// castle floor. Cards are immutable data assets loaded from content/cards.json and shared
// by reference; profiles store only the CardId.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/shared_enums.h"
#include "platform/core/vector.h"

struct AttackDataMelee;
struct AttackDataRanged;
struct SpellData;

struct Card {
  // Stored in profiles and loadouts by number: never renumber.
  enum class CardId : uint8_t {
    Card_Grunt = 0,
    Card_Archer = 1,
    Card_Giant = 2,
    Card_Knight = 3,
    Card_Dragon = 4,
    Card_Ogre = 5,
    Card_Horse = 6,
    Card_C_Archer = 7,
    Card_C_Ballista = 8,
    Card_C_Trebuchet = 9,
    Card_C_Mage = 10,
    Card_Mage = 11,
  };
  static constexpr int kCardIdCount = 12;

  // Code only ever asks whether a card is a Unit card.
  enum class Type : int32_t { Unit = 0, Instant = 1, Defender = 2 };
  enum class SpecialAttackId : int32_t { None = 0, KnightLance = 1, HorseTrample = 2, KnightRide = 3, GiantStomp = 4 };
  enum class AttackType : int32_t { SingleMelee = 0, AreaMelee = 1, ProjectileRanged = 2 };
  enum class TargetingMode : int32_t { AllUnits = 0, CastleOnly = 1, IgnoreSmallerUnits = 2, Special = 3 };
  enum class Rarity : int32_t { Common = 0, Rare = 1, Epic = 2, Mythic = 3, Legendary = 4 };
  enum class CooldownMode : int32_t { Half = 0, Normal = 1 };

  CardId cardId = CardId::Card_Grunt;
  Type type = Type::Unit;
  // Name of the card picture; resolved by the interface when the card art exists.
  std::string sprite;
  Rarity rarity = Rarity::Common;
  int32_t manaCost = 0;
  UnitId unitId = UnitId::Grunt;
  // Name of the object template copied to make live units or defenders ("template" is a
  // C++ keyword, hence the underscore).
  std::string template_;
  UnitSize size = UnitSize::Small;
  int32_t goldCost = 0;
  float hitPoints = 0;
  float armorPoints = 0;
  bool showHealthBar = false;
  PlayerFiringMode firingMode = PlayerFiringMode::Slingshot;
  CooldownMode cooldownMode = CooldownMode::Normal;
  const AttackDataRanged* castleAttack = nullptr;
  float castleSpawnRate = 0;
  int32_t squadRows = 0;
  int32_t squadColumns = 0;
  float groundSummonCooldown = 0;
  TargetingMode targetingMode = TargetingMode::AllUnits;
  float attackHitChance = 0;
  float parryHitChance = 0;
  float targetCheckRange = 0;
  float castleDamage = 0;
  float movementSpeed = 0;
  bool flying = false;
  const AttackDataMelee* meleeAttack = nullptr;
  const AttackDataRanged* rangedAttack = nullptr;
  std::vector<const AttackDataMelee*> specialMeleeAttackArray;
  std::vector<const AttackDataRanged*> specialRangedAttackArray;
  const SpellData* spellData = nullptr;
  bool zAxisDeath = true;
  bool dummyAnimations = false;
  bool useDeathMesh = false;
  const AttackDataRanged* deathAttack = nullptr;
  const Card* riderCard = nullptr;
  engine::Vec3 riderPosition;
  const Card* mountCard = nullptr;
  int32_t handIndex = -1;
};
