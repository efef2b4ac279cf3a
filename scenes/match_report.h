// What a running match looks like from outside: the winner, each side's standing, and one hash
// of everything that decides the match, so two runs can be compared frame by frame.
//
//   const MatchReport report = ReadMatchReport();
//   std::printf("%s\n", FormatStateHash(report.stateHash).c_str());
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class Player;

struct MatchSideReport {
  float morale = 0;
  float castleHealth = 0;
  int64_t unitsSpawned = 0;
  int64_t unitsDied = 0;
  int64_t projectilesFired = 0;
};

struct MatchReport {
  std::optional<int32_t> winner;  // as MatchWinner()
  std::array<MatchSideReport, 2> sides{};
  uint64_t stateHash = 0;
};

// 64-bit FNV-1a over fixed-size little-endian words, in the order they are added. Floats
// are quantised to thousandths first, so the hash names the state, not the last bit of a
// rounding that another compiler could do differently.
class MatchStateHash {
 public:
  static constexpr double kGrid = 1000;

  void Add(uint64_t word);
  void Add(bool value) { Add(uint64_t{value ? 1u : 0u}); }
  void AddInteger(int64_t value) { Add(static_cast<uint64_t>(value)); }
  // round(value * kGrid); NaN and the infinities are words of their own.
  void AddQuantised(double value);
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The side's morale as the match keeps it (0 without a morale tracker).
float SideMorale(const Player& side);
// Morale, castle health, the units the side has put on the field and lost so far, and the
// projectiles its castle's volleys have launched.
MatchSideReport SideTallies(const Player& side);
// Every live field unit's kind, side, status, health and position: side 0's list, then side
// 1's, each in the order the units came into play.
void HashUnits(MatchStateHash& hash);
// Field units alive on both sides right now (0 with no match).
int64_t LiveUnitCount();

// The side that won on morale (the other one lost it); empty while the match is undecided or
// there is no match.
std::optional<int32_t> MatchWinner();
// The current match of GameManager::instance; with none, an empty report whose hash covers
// the random stream alone.
MatchReport ReadMatchReport();
// The hash of ReadMatchReport, without the rest: per side (0, then 1) morale, castle health,
// mana, isDestroyed, isActive, the selected floor, the computer's countdowns, the hand (card,
// reserve, ready, countdown per slot) and the floors (card, ready shooters, dead shooters,
// countdown per floor); then the units; then the random stream's state.
uint64_t MatchStateHashNow();
// 16 lower-case hex digits.
std::string FormatStateHash(uint64_t hash);
