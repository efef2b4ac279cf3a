// The desktop host loop: opens the window (or runs headless when none can be had), builds
// the shared runtime (world, physics, renderer, sound, interface) for it, starts the first
// scene and runs frames until the window closes, Application::Quit() is called, or a
// screenshot frame is reached.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/runtime.h"

namespace engine {

struct HostOptions {
  std::string screenshotPath;  // non-empty: save frame `frames` to this PNG and end
  int frames = -1;             // frames to run (-1: until closed)
  int width = 1280, height = 720;
  bool headless = false;       // no window and no sound, even when a display exists
  // Frame time for runs with a frame count (screenshots): fixed, so frame N is the same
  // picture on every machine. Interactive runs use the measured time.
  float fixedFrameTime = 1.0f / 60.0f;
};

// Reads --screenshot FILE, --frames N, --size WxH and --headless; false (with an error
// line naming the argument) on anything else.
bool ParseHostOptions(int argc, char** argv, HostOptions& out);

class DesktopHost {
 public:
  // Puts the first scene in place once the runtime stands; false ends the run (exit code 1).
  using Start = std::function<bool(Runtime&)>;
  // Builds the runtime for the window (GL, OpenAL) or its absence (headless, silent) with
  // the caller's contact matrix, then runs frames. Returns the process exit code: 0, or 1
  // when the start failed or a requested screenshot could not be saved.
  static int Run(const HostOptions& options, const ContactMatrix& contacts, const Start& start);
};

}  // namespace engine
