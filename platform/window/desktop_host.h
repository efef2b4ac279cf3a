// The desktop host loop: opens the window (or runs headless when none can be had), plugs the
// renderer and the sound system into a world, builds the starting scene and runs frames
// until the window closes, Application::Quit() is called, or a screenshot frame is reached.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/world.h"
#include "platform/window/host_options.h"

namespace engine {

class Renderer;
class AudioSystem;

class DesktopHost {
 public:
  using SceneBuilder = std::function<void(World&, Renderer&, AudioSystem&)>;
  // Returns the process exit code: 0, or 1 when a requested screenshot could not be saved.
  static int Run(const HostOptions& options, const SceneBuilder& buildScene);
};

}  // namespace engine
