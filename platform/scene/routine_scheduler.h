// Keeps every running routine with its owner and resumes each when its wait is over.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/routine.h"

namespace engine {

class Behaviour;
class World;

class RoutineScheduler {
 public:
  // `world`: whose objects' destruction marks hold their routines back (none: never held).
  explicit RoutineScheduler(const World* world = nullptr) : world_(world) {}
  ~RoutineScheduler();

  RoutineHandle Start(Behaviour* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Behaviour* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return running_; }

  // Resumes routines waiting on frames and seconds (the routine phase of a frame).
  void ResumeTimed(int64_t frame, double scaledTime, double unscaledTime);
  // Resumes routines waiting for the end of the frame.
  void ResumeEndOfFrame();
  void Clear();

 private:
  struct Entry {
    Behaviour* owner = nullptr;
    Routine::Handle root;     // the started routine
    Routine::Handle current;  // the innermost routine being awaited (root when none)
    uint32_t generation = 1;
    bool active = false;
    bool resuming = false;     // inside Resume(): frames are freed afterwards
    bool stopRequested = false;
    // The innermost routine's wait, copied from its promise when it suspends (nothing else
    // changes it until it is resumed), so the routine phase reads no coroutine frame of a
    // routine that is not due.
    WaitKind wait = WaitKind::None;
    int64_t startFrame = 0;
    double waitUntil = 0;
    int64_t waitFrame = 0;
  };
  // Runs the entry's innermost routine until its next wait; false when it has finished.
  void Resume(uint32_t index);
  void Free(uint32_t index);
  bool OwnerMarked(const Entry& e) const;
  static bool Ready(const Entry& e, int64_t frame, double scaled, double unscaled);

  const World* world_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  size_t running_ = 0;
  // Running entries whose wait is the end of the frame: without any, that pass has nothing to
  // resume (only a resume makes a new one) and does not look at the entries.
  size_t endOfFrameWaits_ = 0;
};

}  // namespace engine
