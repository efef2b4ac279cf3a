// The desktop game. Until the game's scenes exist it opens the presentation demo.
#include <cstdio>

#include "match/content_loader.h"
#include "platform/core/command_line.h"
#include "platform/window/desktop_host.h"
#include "scenes/contact_layers.h"
#include "scenes/scene_start.h"

int main(int argc, char** argv) {
  const std::string usage = engine::HostUsage("siegeline");
  engine::HostOptions options;
  std::string error;
  if (!engine::ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    engine::PrintCommandLineError("siegeline", error, usage);
    return 2;
  }
  if (options.help) {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  // Broken content is refused before a window opens, with every problem on the log.
  if (!ContentLoader::Shared()) return 1;
  return engine::DesktopHost::Run(options, GameContactMatrix(),
                                  [](engine::Runtime& runtime) { return StartScenes(runtime, "DemoScene"); });
}
