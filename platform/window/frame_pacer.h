// Holds the frame loop to a rate when nothing else does: no window, or a window whose
// swap does not wait for the display. Without it the loop spins a core at full speed.
#pragma once

#include <chrono>

namespace engine {

class FramePacer {
 public:
  static constexpr int kDefaultRate = 60;

  // The rate to hold for a target frame rate: the target when above 0, else 60.
  static int Rate(int targetFrameRate) { return targetFrameRate > 0 ? targetFrameRate : kDefaultRate; }

  // Sleeps until the next frame is due at `rate` frames per second. A loop that fell more
  // than a frame behind starts the schedule afresh instead of rushing to catch up.
  void Wait(int rate);

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point due_{};
  bool started_ = false;
};

}  // namespace engine
