// The cosmetic random stream of the effect managers. Pitch, volume, clip choice and particle
// counts draw from it, never from the match's engine::Random, so a match plays the same with
// or without a sound device, and particle collisions (timed by the particles' own streams)
// cannot shift the match's draws. SplitMix64: small, and the same on every compiler.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

class EffectsRandom {
 public:
  explicit EffectsRandom(uint64_t seed = 1) : state_(seed) {}
  void Seed(uint64_t seed) {
    state_ = seed;
    script_.clear();
  }

  // Uniform float in [min, max], both ends included.
  float Range(float min, float max);
  // Uniform integer in [min, max), upper end excluded; min when max <= min.
  int Range(int min, int max);

  // Tests: the next draws return these values as they are (integers truncated).
  void Script(std::initializer_list<double> values) { script_.insert(script_.end(), values); }

 private:
  uint64_t Next();
  uint64_t state_;
  std::deque<double> script_;
};
