// A float range whose random pick is a whole number: every damage range of the game.
#pragma once

class MinMaxRange {
 public:
  float min = 0;
  float max = 0;

  constexpr MinMaxRange() = default;
  constexpr MinMaxRange(float min_, float max_) : min(min_), max(max_) {}

  // floor of a uniform draw in [min, max + 1]: a whole number from min to max for
  // whole-number bounds, and max + 1 only when the draw lands exactly on the upper end.
  float GetRandomValue() const;

  constexpr bool operator==(const MinMaxRange&) const = default;
};
