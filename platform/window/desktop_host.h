// The desktop host loop: opens the window (or runs headless when none can be had), builds
// the shared runtime (world, physics, renderer, sound, interface) for it, starts the first
// scene and runs frames until the window closes, Application::Quit() is called, or a
// screenshot frame is reached.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/runtime.h"
#include "platform/window/host_options.h"

namespace engine {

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
