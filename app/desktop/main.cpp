// The desktop game. Until the game's scenes exist it opens the presentation demo.
#include "app/desktop/demo_scene.h"
#include "platform/window/desktop_host.h"

int main(int argc, char** argv) {
  engine::HostOptions options;
  if (!engine::ParseHostOptions(argc, argv, options)) return 2;
  return engine::DesktopHost::Run(options, BuildDemoScene);
}
