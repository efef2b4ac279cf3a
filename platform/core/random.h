// The game's random stream. One stream, seeded per match, identical on every compiler and
// standard library (no std distributions). Tests can script the next draws exactly.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "platform/core/vector.h"

namespace engine {

class Random {
 public:
  // The generator's whole state: equal states draw equal streams from then on.
  struct StreamState {
    uint64_t state = 0;
    uint64_t increment = 0;
    bool operator==(const StreamState&) const = default;
  };

  static void InitState(uint64_t seed);
  // Read-only, so a state hash can show where two runs' streams part.
  static StreamState CurrentState();

  // Uniform float in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform integer in [min, max), upper end excluded; returns min when max <= min.
  static int Range(int min, int max);
  // Uniform float in [0, 1], both ends included.
  static float Value() { return Range(0.0f, 1.0f); }
  // Uniform point in the solid unit sphere.
  static Vec3 InsideUnitSphere();

  // Scripted draws: while the script is not empty, each draw returns its next entry
  // as the result itself (a float draw returns it as is, an integer draw truncates it,
  // InsideUnitSphere consumes three entries as x, y, z). The stream is not advanced.
  static void Script(std::initializer_list<double> values);
  static void ClearScript();
  static size_t ScriptedLeft();

  // Raw 32-bit output of the generator (PCG32).
  static uint32_t NextUInt();

 private:
  static bool TakeScripted(double& out);
};

// Restores the stream state (and an empty script) when it goes out of scope: for tests.
class RandomStateGuard {
 public:
  RandomStateGuard();
  ~RandomStateGuard();
  RandomStateGuard(const RandomStateGuard&) = delete;
  RandomStateGuard& operator=(const RandomStateGuard&) = delete;

 private:
  uint64_t state_, inc_;
};

}  // namespace engine
