/*
 * Reads the running match through GameManager::instance and MoraleManager::instance and boils it
 * down to tallies, a winner and a hash, without changing any of the objects it reads.
 * ReadMatchReport gathers all three; MatchStateHashNow passes one MatchStateHash through HashSide
 * for each side, then HashUnits, then adds the random stream. Every value ends up in
 * MatchStateHash::Add, so the order of calls is part of the result: moving, adding or dropping a
 * field changes the hashes, and they no longer compare with earlier ones.
 */
#include "scenes/match_report.h"

#include <cmath>
#include <cstdio>

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ull;
// A missing card, side or value must not hash like card 0 or the value 0.
constexpr uint64_t kAbsent = 0xfffffffffffffff0ull;
constexpr uint64_t kNotANumber = 0xfffffffffffffff1ull;
constexpr uint64_t kPlusInfinity = 0xfffffffffffffff2ull;
constexpr uint64_t kMinusInfinity = 0xfffffffffffffff3ull;

void AddCard(MatchStateHash& hash, const Card* card) {
  hash.Add(card ? static_cast<uint64_t>(card->cardId) : kAbsent);
}

// The length goes in first so that neighbouring lists cannot run together: {1}, {2, 3} and {1, 2},
// {3} would otherwise add the same words.
void AddFloats(MatchStateHash& hash, const std::vector<float>& values) {
  hash.Add(static_cast<uint64_t>(values.size()));
  for (float v : values) hash.AddQuantised(v);
}

void HashSide(MatchStateHash& hash, const Player* side) {
  if (!side) {
    hash.Add(kAbsent);
    return;
  }
  hash.AddQuantised(SideMorale(*side));
  hash.AddQuantised(side->health);
  hash.AddQuantised(side->rawMana);
  hash.Add(side->isDestroyed);
  hash.Add(side->isActive);
  hash.AddInteger(side->selectedFloor);
  hash.Add(side->AIControlled);
  AddFloats(hash, side->AICardActivationCooldowns);
  AddFloats(hash, side->AIShootCooldowns);
  hash.AddQuantised(side->AIShootAtCastleTimer);
  // A missing hand adds a single marker in place of four words per slot; the floors below do the
  // same.
  if (const CardUI* hand = side->cardUI) {
    for (int i = 0; i < CardUI::kSlots; ++i) {
      AddCard(hash, hand->cards[i]);
      hash.AddInteger(hand->reserves[i]);
      hash.Add(hand->unitReady[i]);
      hash.AddQuantised(hand->cardCooldowns[i]);
    }
  } else {
    hash.Add(kAbsent);
  }
  if (const FloorSelectionUI* floors = side->floorUI) {
    for (int i = 0; i < FloorSelectionUI::kFloors; ++i) {
      AddCard(hash, floors->cards[i]);
      hash.AddInteger(floors->shootersReady[i]);
      hash.AddInteger(floors->deadShooters[i]);
      hash.AddQuantised(floors->cardCooldowns[i]);
    }
  } else {
    hash.Add(kAbsent);
  }
}

}  // namespace

void MatchStateHash::Add(uint64_t word) {
  // Shifting takes the low byte first whatever the machine's byte order, and the unsigned product
  // wraps at 64 bits as the hash needs.
  for (int byte = 0; byte < 8; ++byte) {
    hash_ ^= (word >> (8 * byte)) & 0xffu;
    hash_ *= kFnvPrime;
  }
}

void MatchStateHash::AddQuantised(double value) {
  // Tested first because NaN fails both limit comparisons below and would reach llround, which has
  // no defined result for it.
  if (std::isnan(value)) return Add(kNotANumber);
  // Beyond what an int64 holds the value is as good as infinite for a match.
  constexpr double kLimit = 9.0e18;
  // Halves round away from zero: 0.0625 becomes 62.5 and then 63, while 0.0004 becomes 0.
  const double scaled = value * kGrid;
  // The limit lies a little under 2^63, about 9.22e18, so llround always gets a value that fits.
  if (scaled >= kLimit) return Add(kPlusInfinity);
  if (scaled <= -kLimit) return Add(kMinusInfinity);
  AddInteger(std::llround(scaled));
}

float SideMorale(const Player& side) {
  const MoraleManager* morale = MoraleManager::instance;
  if (!morale || side.playerIndex < 0 || side.playerIndex > 1) return 0;
  return morale->playerMorale[side.playerIndex];
}

MatchSideReport SideTallies(const Player& side) {
  MatchSideReport tallies;
  tallies.morale = SideMorale(side);
  tallies.castleHealth = side.health;
  tallies.projectilesFired = side.projectilesFired;
  // Without a spawner both unit counts stay 0.
  if (const UnitSpawner* spawner = side.unitSpawner) {
    tallies.unitsSpawned = spawner->unitsSpawned;
    tallies.unitsDied = spawner->unitsDied;
  }
  return tallies;
}

void HashUnits(MatchStateHash& hash) {
  const MoraleManager* morale = MoraleManager::instance;
  if (!morale) {
    hash.Add(kAbsent);
    return;
  }
  for (const std::vector<Unit*>* units : {&morale->p1Units, &morale->p2Units}) {
    hash.Add(static_cast<uint64_t>(units->size()));
    for (const Unit* unit : *units) {
      AddCard(hash, unit->card);
      hash.AddInteger(unit->playerIndex);
      hash.AddInteger(static_cast<int32_t>(unit->status));
      hash.AddQuantised(unit->health);
      const engine::Vec3 p = unit->Object().Position();
      hash.AddQuantised(p.x);
      hash.AddQuantised(p.y);
      hash.AddQuantised(p.z);
    }
  }
}

int64_t LiveUnitCount() {
  const MoraleManager* morale = MoraleManager::instance;
  return morale ? static_cast<int64_t>(morale->p1Units.size() + morale->p2Units.size()) : 0;
}

uint64_t MatchStateHashNow() {
  MatchStateHash hash;
  const GameManager* match = GameManager::instance;
  // With no match, each side still adds its absent marker.
  for (int side = 0; side < 2; ++side) HashSide(hash, match ? match->players[side] : nullptr);
  HashUnits(hash);
  const engine::Random::StreamState stream = engine::Random::CurrentState();
  hash.Add(stream.state);
  hash.Add(stream.increment);
  return hash.Value();
}

std::optional<int32_t> MatchWinner() {
  // Morale decides a match, and only one side can ever lose it.
  const MoraleManager* morale = MoraleManager::instance;
  if (!morale) return std::nullopt;
  // Side 0's loss is looked at first, so it would decide if both flags were set.
  if (morale->playerLost[0]) return 1;
  if (morale->playerLost[1]) return 0;
  return std::nullopt;
}

MatchReport ReadMatchReport() {
  MatchReport report;
  if (const GameManager* match = GameManager::instance) {
    for (int side = 0; side < 2; ++side)
      if (const Player* p = match->players[side]) report.sides[side] = SideTallies(*p);
  }
  report.winner = MatchWinner();
  report.stateHash = MatchStateHashNow();
  return report;
}

std::string FormatStateHash(uint64_t hash) {
  // Sixteen digits and the terminating zero; 0xab gives 00000000000000ab.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}
