// The browser host: the page's canvas with WebGL2 through the GL backend, touches, mouse and
// keys from the page's events, the page's visibility, sound unlocked by the first gesture, the
// save folder in the browser's store, and the frame driven by the browser's animation frame.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/runtime.h"

namespace engine {

class WebHost {
 public:
  // Puts the first scene in place once the runtime stands; false stops the page's game.
  using Start = std::function<bool(Runtime&)>;
  // What the page's status shows of the game after each frame (`Module.siegelineStatus.game`):
  // a JSON object, or empty for none. Read-only, for the page's tests and tools.
  using Report = std::function<std::string()>;
  // Opens the save store, then builds the runtime on the canvas "#canvas" with the caller's
  // contact matrix and runs one frame per animation frame. Returns at once: the browser's
  // event loop drives everything after it. Without WebGL2 the page shows its message instead.
  // A page that sets `Module.siegelineHoldAtFrame = N` stops stepping once frame N is done
  // until it raises or deletes the number, so a script's touches can land in the frame they
  // name; the frame after a hold counts 1/60 s, as after a hidden page.
  static void Run(const ContactMatrix& contacts, Start start, Report report = {});
};

}  // namespace engine
