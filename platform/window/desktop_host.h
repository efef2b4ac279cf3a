// The desktop host loop: opens the window (or runs headless when none can be had), plugs the
// renderer and the sound system into a world, builds the starting scene and runs frames
// until the window closes, Application::Quit() is called, or a screenshot frame is reached.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/world.h"

namespace engine {

class Renderer;
class AudioSystem;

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
  using SceneBuilder = std::function<void(World&, Renderer&, AudioSystem&)>;
  // Returns the process exit code: 0, or 1 when a requested screenshot could not be saved.
  static int Run(const HostOptions& options, const SceneBuilder& buildScene);
};

}  // namespace engine
