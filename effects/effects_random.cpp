#include "effects/effects_random.h"

uint64_t EffectsRandom::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float EffectsRandom::Range(float min, float max) {
  if (!script_.empty()) {
    double v = script_.front();
    script_.pop_front();
    return static_cast<float>(v);
  }
  // 24 bits over 2^24 - 1 steps, so both ends can come up.
  const double t = static_cast<double>(Next() >> 40) / 16777215.0;
  return static_cast<float>(min + (static_cast<double>(max) - min) * t);
}

int EffectsRandom::Range(int min, int max) {
  if (!script_.empty()) {
    double v = script_.front();
    script_.pop_front();
    return static_cast<int>(v);
  }
  if (max <= min) return min;
  // The bias of a plain modulo over 64 bits is far below anything audible or visible.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>(Next() % span));
}
