/*
 * Turns a start option into a match and launches it. ParseMatchStart only reads the text and
 * yields either a MatchStart or an error message. StartMatch writes the choice to
 * PermanentDataStorage, where it outlasts the scene change, and then calls RestartGame to load the
 * game scene. RestartGame alone replays with whatever settings are already stored.
 */
#include "menus/match_start.h"

#include <charconv>

#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "menus/loading_screen.h"
#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "profiles/campaign_ai_loadouts.h"

namespace {

constexpr std::string_view kMissionPrefix = "mission:";
constexpr std::string_view kMultiplayerPrefix = "multiplayer:";

// Builds the failed result: no match, and a message with the text, the reason and the accepted
// forms. The upper mission number comes from kMissionCount, so it follows the campaign's size.
MatchStartParse Refuse(std::string_view text, const std::string& why) {
  return {std::nullopt, "--start '" + std::string(text) + "': " + why +
                            " (expected singleplayer, multiplayer, multiplayer:horizontal, multiplayer:vertical, "
                            "multiplayer:none or mission:N with N from 1 to " +
                            std::to_string(CampaignAILoadouts::kMissionCount) + ")"};
}

}  // namespace

MatchStartParse ParseMatchStart(std::string_view text) {
  if (text == "singleplayer") return {MatchStart{MatchStart::Kind::Singleplayer, -1}, {}};
  if (text == "multiplayer") return {MatchStart{MatchStart::Kind::Multiplayer, -1}, {}};
  if (text.starts_with(kMultiplayerPrefix)) {
    using Split = SplitScreenControllerSplitMode;
    // The layout must match exactly, in lower case; "multiplayer:" leaves an empty layout and is
    // refused.
    const std::string_view layout = text.substr(kMultiplayerPrefix.size());
    Split split = Split::Unset;
    if (layout == "horizontal") split = Split::Horizontal;
    else if (layout == "vertical") split = Split::Vertical;
    else if (layout == "none") split = Split::None;
    else return Refuse(text, "unknown screen layout");
    return {MatchStart{MatchStart::Kind::Multiplayer, -1, split}, {}};
  }
  if (!text.starts_with(kMissionPrefix)) return Refuse(text, "unknown kind of match");
  const std::string_view digits = text.substr(kMissionPrefix.size());
  // Must come before the digits.front() check below, which needs at least one character.
  if (digits.empty()) return Refuse(text, "no mission number");
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars takes a leading '-', which a mission number never has.
  if (error == std::errc::result_out_of_range) return Refuse(text, "mission number out of range");
  // Parsing has to consume everything: "mission:3x" stops at the x and is refused.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-')
    return Refuse(text, "mission number is not a whole number");
  if (number < 1 || number > CampaignAILoadouts::kMissionCount) return Refuse(text, "mission number out of range");
  // Missions count from 1 in the text but from 0 in the code: "mission:3" gives index 2.
  return {MatchStart{MatchStart::Kind::Mission, number - 1}, {}};
}

bool RestartGame(bool async) {
  if (LoadingScreen::RefusesSceneChange(GVar::GameScene)) return false;
  // Set before the load, because the loading screen reads it when the scene is up and then sets
  // the time scale to 1 instead of 0.
  PermanentDataStorage::beginGameImmediately = true;
  if (async) {
    // Holds game time still during the background load; the loading routine sets the clock again
    // at its end.
    engine::Time::SetTimeScale(0);
    return LoadingScreen::GoTo(GVar::GameScene);
  }
  // The direct load bypasses the loading routine, so the clock has to be set running here.
  engine::Time::SetTimeScale(1);
  engine::World* world = engine::World::Current();
  return world && world->Scenes().LoadScene(GVar::GameScene);
}

bool StartMatch(const MatchStart& start) {
  // Checked here as well as in RestartGame, so that a refused request leaves the stored settings
  // of the match being loaded untouched.
  if (LoadingScreen::RefusesSceneChange(GVar::GameScene)) return false;
  switch (start.kind) {
    case MatchStart::Kind::Singleplayer:
      PermanentDataStorage::currentMission = -1;
      PermanentDataStorage::overrideGameMode = GameManagerGameMode::Singleplayer;
      break;
    case MatchStart::Kind::Multiplayer:
      // As the menu's local versus button: the mission stays as it was, a Local match reads none.
      PermanentDataStorage::overrideGameMode = GameManagerGameMode::Local;
      PermanentDataStorage::overrideSplitMode = start.split;
      break;
    case MatchStart::Kind::Mission:
      // A MatchStart need not come from the parser, so the index is checked again, before anything
      // is stored.
      if (start.mission < 0 || start.mission >= CampaignAILoadouts::kMissionCount) {
        engine::Log::Error("StartMatch: there is no campaign mission index " + std::to_string(start.mission));
        return false;
      }
      PermanentDataStorage::currentMission = start.mission;
      PermanentDataStorage::overrideGameMode = GameManagerGameMode::Singleplayer;
      break;
  }
  return RestartGame(true);
}
