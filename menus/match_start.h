// Starting a match without the main menu: what the menu's match buttons do, as functions
// for the desktop game's `--start` option and `siegeline-sim --match`, called once the
// game has been started in "InitScene" (before or after its first frame).
//
//   MatchStartParse parsed = ParseMatchStart("mission:5");   // the campaign's 5th mission
//   if (!parsed.start) { print(parsed.error); exit(2); }
//   StartMatch(*parsed.start);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "match/shared_enums.h"

struct MatchStart {
  enum class Kind { Singleplayer, Multiplayer, Mission };
  Kind kind = Kind::Singleplayer;
  // Kind::Mission: the mission's index, 0-based as the campaign stores it.
  int32_t mission = -1;
  // Multiplayer only: how the two players share the screen; Unset keeps the scene's layout.
  SplitScreenControllerSplitMode split = SplitScreenControllerSplitMode::Unset;
};

struct MatchStartParse {
  std::optional<MatchStart> start;
  std::string error;  // when start is empty: one line naming the bad value
};

// "singleplayer" (against the computer, outside the campaign), "multiplayer" (two players on
// one screen, in the scene's layout; "multiplayer:horizontal" one view above the other,
// "multiplayer:vertical" side by side, "multiplayer:none" one shared view) or "mission:N":
// campaign mission N counted from 1 as the mission buttons show it (1 to 36), stored 0-based.
// Exact lower-case words, no spaces.
MatchStartParse ParseMatchStart(std::string_view text);

// The main menu's RestartGame: reloads "GameScene" to start a match. async true goes
// through the loading screen with time frozen until the match is up (without a loading
// screen "InitScene" is loaded instead, which brings up the main menu: the match does not
// start); async false reloads at once with time running. Refused while a load runs.
// True when a reload into a match started.
bool RestartGame(bool async);

// Sets the game mode and mission for the next match scene as the menu's buttons do, then
// RestartGame(true). Nothing is changed while a load runs. True when the match load started.
bool StartMatch(const MatchStart& start);
