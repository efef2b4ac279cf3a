// siegeline-sim's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menus/match_start.h"
#include "platform/runtime/runtime.h"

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

  // Who plays side 0: the scripted drivers or nobody (None), or the computer, mirrored.
  enum class Side0 { None, Computer };
  Side0 side0 = Side0::None;
  // Side 0's hand is this campaign mission's computer hand (0-based, as the campaign stores
  // it); -1: side 0 plays its profile's hand.
  int32_t mission0 = -1;
  // A series of matches, seeds seed to seed + matches - 1, on `jobs` processes at once.
  static constexpr int64_t kMaxMatches = 100000;
  static constexpr int64_t kMaxJobs = 64;
  int64_t matches = 1;
  int64_t jobs = 1;
  // Scripted touches replayed through the game's input (platform/scene/touch_script.h).
  std::string touchesPath;
  // Prepare every frame's views as a headless game would (culling, batching, the world's
  // interface) instead of drawing nothing; the match is the same either way.
  bool draw = false;
};

// The render choice of the sim's world for these options.
engine::RenderChoice SimRenderChoice(const SimOptions& options);

// What --help prints: a synopsis, an empty line, then every option.
std::string SimUsage();

// Reads --frames N, --dt SECONDS, --seed N, --help, and for --match also --mission N,
// --profile FILE, --max-seconds S, --json, --spawn, --volleys, --hash-every N, --side0 WHO,
// --mission0 N, --matches K, --jobs J and --touches FILE, and --draw with or without --match
// (each also as --name=value).
// False with `error` naming the mistake; a refused value is not stored, but `out` is
// otherwise unspecified then.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
