// The desktop game. Until the game's scenes exist it opens the presentation demo.
#include "platform/window/desktop_host.h"
#include "scenes/contact_layers.h"
#include "scenes/scene_start.h"

int main(int argc, char** argv) {
  engine::HostOptions options;
  if (!engine::ParseHostOptions(argc, argv, options)) return 2;
  return engine::DesktopHost::Run(options, GameContactMatrix(),
                                  [](engine::Runtime& runtime) { return StartScenes(runtime, "DemoScene"); });
}
