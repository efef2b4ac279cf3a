// The desktop game: starts in "InitScene", whose loading screen brings up the match scene;
// `--start` skips the menu and begins that match at once.
#include <cstdio>
#include <optional>

#include "match/content_loader.h"
#include "match/gvar.h"
#include "menus/match_start.h"
#include "platform/core/command_line.h"
#include "platform/scene/input.h"
#include "platform/scene/touch_script.h"
#include "platform/window/desktop_host.h"
#include "profiles/campaign_ai_loadouts.h"
#include "scenes/contact_layers.h"
#include "scenes/scene_start.h"

int main(int argc, char** argv) {
  const std::string usage = engine::HostUsage(
      "siegeline", "singleplayer, multiplayer[:horizontal|:vertical|:none] or mission:N (N from 1 to " +
                       std::to_string(CampaignAILoadouts::kMissionCount) + ")");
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
  std::optional<MatchStart> start;
  if (!options.start.empty()) {
    MatchStartParse parsed = ParseMatchStart(options.start);
    if (!parsed.start) {
      engine::PrintCommandLineError("siegeline", parsed.error, usage);
      return 2;
    }
    start = parsed.start;
  }
  std::optional<engine::TouchScript> touches;
  if (!options.touchesPath.empty()) {
    touches = engine::TouchScript::Load(options.touchesPath, error);
    if (!touches) {
      std::fprintf(stderr, "siegeline: error: %s\n", error.c_str());
      return 1;
    }
  }
  // Broken content is refused before a window opens, with every problem on the log.
  if (!ContentLoader::Shared()) return 1;
  return engine::DesktopHost::Run(options, GameContactMatrix(), [start, &touches](engine::Runtime& runtime) {
    if (!StartScenes(runtime, GVar::InitScene)) return false;
    // The screen is known now: the window's, or the frame size without one.
    if (touches) touches->Queue(engine::Input::ScreenWidth(), engine::Input::ScreenHeight());
    // Asked for before the loading screen's first frame, the match is the one load it runs.
    return !start || StartMatch(*start);
  });
}
