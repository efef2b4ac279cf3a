/*
 * Checks new clock settings and writes them to the clock that currentClock points at; a refused
 * value logs a warning and leaves the old one in place.
 */
#include "platform/scene/time.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace engine {
namespace {
FrameClock& ClockNow() { return *time_detail::currentClock; }
}  // namespace

void Time::SetTimeScale(float scale) {
  // NaN compares false with everything, so the sign test alone would let it through. Zero passes
  // here, unlike in the two setters below.
  if (!std::isfinite(scale) || scale < 0) {
    Log::Warning("Time scale " + std::to_string(scale) + " refused; it stays " + std::to_string(TimeScale()));
    return;
  }
  ClockNow().timeScale = scale;
}

void Time::SetFixedDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) {
    Log::Warning("Fixed time step " + std::to_string(seconds) + " refused");
    return;
  }
  ClockNow().fixedDeltaTime = seconds;
}

void Time::SetMaximumDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) {
    Log::Warning("Maximum frame time " + std::to_string(seconds) + " refused");
    return;
  }
  ClockNow().maximumDeltaTime = seconds;
}

}  // namespace engine
