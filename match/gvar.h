// The game's global tuning table. Everything here is fixed at compile time except the two
// switches the debug window flips at run time (cardsRequireMana, friendlyFireEnabled).
// Floats are single precision on purpose: results must match across platforms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "match/min_max_range.h"

class GVar {
 public:
  GVar() = delete;

  // Aiming and projectiles.
  static constexpr float minimumSwipeLength = 0.025f;  // share of the longer screen side
  static constexpr float projectilePowerSensitivity = 0.1f;
  static constexpr float projectileGravity = -3.5f;  // world units / s^2
  static constexpr float criticalAttackChance = 0.05f;
  static constexpr float criticalDefenceChance = 0.05f;
  static constexpr float projectileSpecialChance = 0.2f;
  // Floor 0 holds 20 castle archers; the others 3, 2 and 1 defenders.
  static constexpr std::array<int32_t, 4> maxDefendersPerFloor = {20, 3, 2, 1};
  static constexpr float maxProjectileSpreadAmount = 3.5f;
  static constexpr float maxProjectileSpreadDistance = 22.0f;
  static constexpr float projectileNoSpreadChance = 0.05f;
  static constexpr float projectileAimAreaWidth = 4.0f;
  static constexpr float projectileAimHeightOffset = 0.5f;
  static constexpr float minProjectileVelocity = 3.0f;
  static constexpr float maxProjectileVelocity = 11.0f;
  static constexpr int32_t maxProjectileDeflectCount = 1;

  // Trebuchet firing.
  static constexpr float trebuchetVelocity = 11.0f;
  static constexpr float trebuchetFiringTime = 5.0f;  // seconds for the whole 180-degree sweep
  static constexpr float trebuchetFiringSafetyTime = 0.3f;

  // Cards, decks and gold.
  static constexpr float startGold = 1000.0f;
  static constexpr float cardCooldown = 3.0f;
  static constexpr float cardFlashDuration = 0.3f;
  static constexpr int32_t offenceDeckSize = 4;
  static constexpr int32_t defenceDeckSize = 4;

  // Battlefield and camera.
  static constexpr float laneWidth = 0.3f;  // half-range of a squad's random sideways shift
  static constexpr float additionalPlayAreaLength = 10.0f;
  static constexpr float cameraProjectileFollowSpeed = 0.07f;
  static constexpr float cameraAimFollowSpeed = 0.025f;

  // Mana and the two run-time switches.
  static constexpr float manaRechargePerSecond = 0.25f;
  static constexpr int32_t maxMana = 10;
  static inline bool cardsRequireMana = false;
  static inline bool friendlyFireEnabled = false;

  // Units and riders.
  static constexpr float unitGravity = -6.0f;
  static constexpr float unitMovementSpeedVariance = 0.02f;
  static constexpr float unitVisibleAfterDeathTime = 10.0f;
  static constexpr float chanceToThrowOnDeath = 0.2f;
  static constexpr float unitCastleDamageMultiplier = 13.0f;
  static constexpr float deathProjectileVelocity = 2.0f;
  static constexpr float chanceToHitRider = 0.5f;
  static constexpr float chanceToKnockOffRider = 0.5f;
  static constexpr float knightRideSkill = 0.75f;
  static constexpr float knightJoustSkill = 0.5f;
  static constexpr float horsePanicChance = 0.5f;
  static constexpr MinMaxRange riderKnockOffDamageRange{0.0f, 1.0f};
  static constexpr MinMaxRange dragonBreathDamageRange{1.0f, 4.0f};

  // Physics layers. A side's unit, castle-unit, castle and deflect layers are consecutive
  // (16-19 and 24-27): projectile code relies on unit and castle-unit layers being adjacent.
  static constexpr int32_t LAYER_TERRAIN = 8;
  static constexpr int32_t LAYER_PROJECTILES = 9;
  static constexpr int32_t LAYER_P1_UNITS = 16;
  static constexpr int32_t LAYER_P1_CASTLE_UNITS = 17;
  static constexpr int32_t LAYER_P1_CASTLE = 18;
  static constexpr int32_t LAYER_P1_DEFLECT = 19;
  static constexpr int32_t LAYER_P2_UNITS = 24;
  static constexpr int32_t LAYER_P2_CASTLE_UNITS = 25;
  static constexpr int32_t LAYER_P2_CASTLE = 26;
  static constexpr int32_t LAYER_P2_DEFLECT = 27;

  // Computer opponent.
  static constexpr float AIStageLengthTargetingArea = 0.95f;
  static constexpr float AIMageActivationChance = 0.8f;
  static constexpr float AIShootAtCastleTimer = 10.0f;
  static constexpr float AICooldownBetweenShots = 2.0f;
  // Cooldown of floors 0, 1 and 2 after that floor itself has fired.
  static constexpr std::array<MinMaxRange, 3> AIExtraCooldownBeforeShooting = {
      MinMaxRange{6.0f, 7.5f}, MinMaxRange{2.0f, 4.0f}, MinMaxRange{3.0f, 5.0f}};
  static constexpr float AIChanceToShootCastle = 0.1f;

  // Scenes and names.
  static constexpr std::string_view InitScene = "InitScene";
  static constexpr std::string_view GameScene = "GameScene";
  static constexpr int kOpponentNameCount = 78;
  // Display handles of simulated online opponents: 7 to 16 characters of ASCII letters,
  // digits, '-' and '_'. Those longer than 12 fail IsValidName and are shown as a fresh
  // player id instead, which is intended.
  static const std::array<std::string_view, kOpponentNameCount> opponentNames;

  // 3 to 12 characters (UTF-8 code points), no ' '. A null pointer is not a valid name.
  static bool IsValidName(std::string_view str);
  static bool IsValidName(const char* str);
  // "PlayerID" followed by five random decimal digits: always 13 characters, so it never
  // passes IsValidName.
  static std::string GetRandomPlayerID();
  // A random player id with chance 0.3, otherwise a random handle of opponentNames.
  static std::string GetRandomOpponentName();
};
