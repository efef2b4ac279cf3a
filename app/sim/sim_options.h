// siegeline-sim's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menus/match_start.h"

struct SimOptions {
  static constexpr int64_t kMaxFrames = 1000000000;
  static constexpr double kMinFrameTime = 0.0001, kMaxFrameTime = 1;
  // Simulated seconds: a day of match, far past any real one.
  static constexpr double kMaxMatchSeconds = 86400;

  int64_t frames = 600;
  float frameTime = 1.0f / 60.0f;
  uint64_t seed = 1;
  bool help = false;  // print the usage and run nothing

  // --match: the game's own scene flow into a match instead of an empty world.
  bool match = false;
  // Without --mission: the computer plays the default hand outside the campaign.
  MatchStart start;
  double maxSeconds = 600;
  bool json = false;
  // Side 0's save file; empty: the default profile.
  std::string profilePath;
  // Scripted play: each side plays its hand (--spawn) and fires its loaded floors at the
  // nearest enemy squad (--volleys).
  bool spawn = false;
  bool volleys = false;
  // Print the state hash every N frames (0: never).
  int64_t hashEvery = 0;
  // Scripted touches replayed through the game's input (platform/scene/touch_script.h).
  std::string touchesPath;
};

// What --help prints: a synopsis, an empty line, then every option.
std::string SimUsage();

// Reads --frames N, --dt SECONDS, --seed N, --help, and for --match also --mission N,
// --profile FILE, --max-seconds S, --json, --spawn, --volleys, --hash-every N and --touches FILE (each also as --name=value).
// False with `error` naming the mistake; a refused value is not stored, but `out` is
// otherwise unspecified then.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
