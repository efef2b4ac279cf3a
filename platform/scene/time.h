// The game clock. Scaled time drives gameplay, unscaled time drives menus and loading.
// Values are read through the current World; between frames they keep the last frame's.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.01333f;
  static constexpr float kDefaultMaximumDeltaTime = 0.15f;

  // Scaled seconds of this frame (inside a fixed step: the fixed step).
  static float DeltaTime();
  static float UnscaledDeltaTime();
  // Scaled and unscaled seconds since the world started.
  static double TimeSinceStart();
  static double UnscaledTimeSinceStart();
  static float TimeScale();
  // Negative or non-finite scales are refused with a warning; 0 freezes scaled time.
  static void SetTimeScale(float scale);
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  // The longest unscaled frame time the clock counts; longer frames are cut to it.
  static float MaximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  // Fixed steps the current (or last) frame ran.
  static int FixedStepsThisFrame();
  // Number of the current frame, counting from 0 for the first frame a world runs.
  static int64_t FrameCount();
  // True while the world runs its fixed steps.
  static bool InFixedStep();
};

}  // namespace engine
