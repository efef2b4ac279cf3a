#include "platform/scene/time.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace engine {
namespace {
World::Clock g_fallback;  // read when no world exists, so Time never dereferences null

World::Clock& ClockNow() {
  World* w = World::Current();
  return w ? w->GetClock() : g_fallback;
}
}  // namespace

float Time::DeltaTime() { return ClockNow().deltaTime; }
float Time::UnscaledDeltaTime() { return ClockNow().unscaledDeltaTime; }
double Time::TimeSinceStart() { return ClockNow().scaledTime; }
double Time::UnscaledTimeSinceStart() { return ClockNow().unscaledTime; }
float Time::TimeScale() { return ClockNow().timeScale; }
float Time::FixedDeltaTime() { return ClockNow().fixedDeltaTime; }
float Time::MaximumDeltaTime() { return ClockNow().maximumDeltaTime; }
int Time::FixedStepsThisFrame() { return ClockNow().fixedStepsThisFrame; }
int64_t Time::FrameCount() { return ClockNow().frameCount < 0 ? 0 : ClockNow().frameCount; }
bool Time::InFixedStep() { return ClockNow().inFixedStep; }

void Time::SetTimeScale(float scale) {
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
