/*
 * Sleeps until absolute due times one period apart, so work done within a frame shortens the sleep
 * instead of stretching the frame.
 */
#include "platform/window/frame_pacer.h"

#include <thread>

namespace engine {

void FramePacer::Wait(int rate) {
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / Rate(rate)));
  const Clock::time_point now = Clock::now();
  if (!started_ || now > due_ + period) {
    due_ = now;
    started_ = true;
  }
  due_ += period;
  std::this_thread::sleep_until(due_);
}

}  // namespace engine
