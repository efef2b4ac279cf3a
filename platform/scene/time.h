// The game clock. Scaled time drives gameplay, unscaled time drives menus and loading.
// Values are read through the current World; between frames they keep the last frame's.
#pragma once

#include <cstdint>

namespace engine {

// A world's clock (World::Clock), what Time reads.
struct FrameClock {
  double scaledTime = 0, unscaledTime = 0, fixedTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.01333f;
  float maximumDeltaTime = 0.15f;
  int fixedStepsThisFrame = 0;
  int64_t frameCount = -1;
  bool inFixedStep = false;
};

namespace time_detail {
// Read when no world exists, so Time never dereferences null.
inline FrameClock fallbackClock;
// The current world's clock: the world keeps it in step with World::Current(), so the getters
// below, asked by every unit and projectile each frame, are two loads instead of a call.
inline FrameClock* currentClock = &fallbackClock;
}  // namespace time_detail

class Time {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.01333f;
  static constexpr float kDefaultMaximumDeltaTime = 0.15f;

  // Scaled seconds of this frame (inside a fixed step: the fixed step).
  static float DeltaTime() { return time_detail::currentClock->deltaTime; }
  static float UnscaledDeltaTime() { return time_detail::currentClock->unscaledDeltaTime; }
  // Scaled and unscaled seconds since the world started.
  static double TimeSinceStart() { return time_detail::currentClock->scaledTime; }
  static double UnscaledTimeSinceStart() { return time_detail::currentClock->unscaledTime; }
  static float TimeScale() { return time_detail::currentClock->timeScale; }
  // Negative or non-finite scales are refused with a warning; 0 freezes scaled time.
  static void SetTimeScale(float scale);
  static float FixedDeltaTime() { return time_detail::currentClock->fixedDeltaTime; }
  static void SetFixedDeltaTime(float seconds);
  // The longest unscaled frame time the clock counts; longer frames are cut to it.
  static float MaximumDeltaTime() { return time_detail::currentClock->maximumDeltaTime; }
  static void SetMaximumDeltaTime(float seconds);
  // Fixed steps the current (or last) frame ran.
  static int FixedStepsThisFrame() { return time_detail::currentClock->fixedStepsThisFrame; }
  // Number of the current frame, counting from 0 for the first frame a world runs.
  static int64_t FrameCount() {
    const int64_t frame = time_detail::currentClock->frameCount;
    return frame < 0 ? 0 : frame;
  }
  // True while the world runs its fixed steps.
  static bool InFixedStep() { return time_detail::currentClock->inFixedStep; }
};

}  // namespace engine
