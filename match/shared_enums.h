// Enumerations shared across the game whose owning classes live in other folders.
// C++ cannot add a nested type to a class from outside, so each is declared here with its
// class's name as a prefix, and the owning class re-exports it (`using Size = UnitSize;`),
// so that `Unit::Size::Large` reads as everywhere else. Numeric values are stored in save
// files and compared in code: never renumber them.
#pragma once

#include <cstdint>

// Unit::Id — also the index of the unit pool a card's units come from.
enum class UnitId : int32_t { Grunt = 0, Archer = 1, Giant = 2, Knight = 3, Dragon = 4, Ogre = 5, Horse = 6, Mage = 7 };
inline constexpr int kUnitIdCount = 8;

// Unit::Size — body size; a rider uses its mount's size.
enum class UnitSize : int32_t { Small = 0, Medium = 1, Large = 2, VeryLarge = 3 };

// Unit::Status — the unit machine's state.
enum class UnitStatus : int32_t { Moving = 0, Attacking = 1, Dead = 2, Fleeing = 3, Casting = 4 };

// Unit::TargetPriority — which of a unit's two attacks a target is for.
enum class UnitTargetPriority : int32_t { Primary = 0, Secondary = 1 };

// Projectile::Id — the kind of projectile and the index of its pool.
enum class ProjectileId : int32_t {
  CastleArrow = 0,
  CastleBolt = 1,
  CastleRock = 2,
  ArcherArrow = 3,
  DragonFireball = 4,
  Sword = 5,
  Dagger = 6,
};
inline constexpr int kProjectileIdCount = 7;

// Spell::Id
enum class SpellId : int32_t { Deflect = 0 };

// Player::FiringMode — how a castle floor is fired when selected.
enum class PlayerFiringMode : int32_t { Slingshot = 0, Trebuchet = 1, InstantSpell = 2 };

// GameManager::GameMode
enum class GameManagerGameMode : int32_t { Unset = 0, Singleplayer = 1, Local = 2, Online = 3 };

// SplitScreenController::SplitMode
enum class SplitScreenControllerSplitMode : int32_t { Unset = 0, None = 1, Horizontal = 2, Vertical = 3 };
