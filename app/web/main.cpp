// The game in a browser page: the same scenes as the desktop, started by the page's host.
// The page passes `?start=singleplayer` (or multiplayer, mission:N) on as the desktop's --start.
#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "match/content_loader.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "menus/match_start.h"
#include "platform/core/log.h"
#include "platform/web/web_host.h"
#include "profiles/file_io.h"
#include "scenes/contact_layers.h"
#include "scenes/match_report.h"
#include "scenes/scene_start.h"

// What the page's tests ask of the save files: the campaign progress through the game's own
// save and load, so a test can see a save reach the browser's store and outlive a reload.
extern "C" {
EMSCRIPTEN_KEEPALIVE int siegeline_save_campaign(int missionsCompleted) {
  FileIO::InitializePaths();  // the match sets them; a page still at the menu has not yet
  return FileIO::SaveCampaignProfile(missionsCompleted) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int siegeline_load_campaign() {
  FileIO::InitializePaths();
  return FileIO::LoadCampaignProfile();
}
}

namespace {

// The running match's tallies per side, for the page's status: what a scripted test of the
// page can check without reading pixels.
std::string MatchStatusJson() {
  const GameManager* match = GameManager::instance;
  if (!match) return "{}";
  std::string json = "{\"sides\":[";
  for (int side = 0; side < 2; ++side) {
    MatchSideReport tallies;
    if (const Player* p = match->players[side]) tallies = SideTallies(*p);
    if (side) json += ",";
    json += "{\"unitsSpawned\":" + std::to_string(tallies.unitsSpawned) +
            ",\"unitsDied\":" + std::to_string(tallies.unitsDied) +
            ",\"projectilesFired\":" + std::to_string(tallies.projectilesFired) + "}";
  }
  return json + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<MatchStart> start;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "--start") continue;
    MatchStartParse parsed = ParseMatchStart(argv[i + 1]);
    if (parsed.start) start = parsed.start;
    else engine::Log::Warning("Page: " + parsed.error + "; starting at the menu");
  }
  // The content is packed into the page's files at /content.
  setenv("SIEGELINE_CONTENT", "/content", 0);
  if (!ContentLoader::Shared()) return 1;
  engine::WebHost::Run(GameContactMatrix(), [start](engine::Runtime& runtime) {
    if (!StartScenes(runtime, GVar::InitScene)) return false;
    return !start || StartMatch(*start);
  }, MatchStatusJson);
  return 0;
}
