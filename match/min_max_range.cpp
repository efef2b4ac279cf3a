/*
 * Rolls whole numbers: {1, 4} draws between 1 and 5 and floors, so 1, 2, 3 and 4 are equally
 * likely.
 */
#include "match/min_max_range.h"

#include <cmath>

#include "platform/core/random.h"

float MinMaxRange::GetRandomValue() const {
  return std::floor(engine::Random::Range(min, max + 1.0f));
}
