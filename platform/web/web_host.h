// The browser host: the page's canvas with WebGL2 through the GL backend, touches, mouse and
// keys from the page's events, the page's visibility, sound unlocked by the first gesture, the
// save folder in the browser's store, and the frame driven by the browser's animation frame.
#pragma once

#include <functional>

#include "platform/runtime/runtime.h"

namespace engine {

class WebHost {
 public:
  // Puts the first scene in place once the runtime stands; false stops the page's game.
  using Start = std::function<bool(Runtime&)>;
  // Opens the save store, then builds the runtime on the canvas "#canvas" with the caller's
  // contact matrix and runs one frame per animation frame. Returns at once: the browser's
  // event loop drives everything after it. Without WebGL2 the page shows its message instead.
  static void Run(const ContactMatrix& contacts, Start start);
};

}  // namespace engine
