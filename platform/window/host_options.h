// The desktop game's command line: what to show, for how long, at which size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct HostOptions {
  static constexpr int kMaxFrames = 1000000000;
  static constexpr int kMinSide = 16, kMaxSide = 8192;

  std::string screenshotPath;  // non-empty: save frame `frames` to this PNG and end
  int frames = -1;             // frames to run (-1: until closed)
  int width = 1280, height = 720;
  bool headless = false;       // no window and no sound, even when a display exists
  bool help = false;           // print the usage and run nothing
  // --start: what the game should begin with instead of its menu; the game reads the words.
  std::string start;
  // --touches: a file of scripted touches to replay (platform/scene/touch_script.h).
  std::string touchesPath;
  // Frame time for runs with a frame count (screenshots): fixed, so frame N is the same
  // picture on every machine. Interactive runs use the measured time.
  float fixedFrameTime = 1.0f / 60.0f;
};

// What --help prints: a synopsis, an empty line, then every option. `startValues` says what
// --start takes ("singleplayer, multiplayer or …"); empty leaves --start out.
std::string HostUsage(std::string_view program, std::string_view startValues = {});

// Reads --screenshot FILE, --frames N, --size WxH, --start WHAT, --touches FILE, --headless and --help (each
// also as --name=value); the value of --start is kept as written, for the game to judge. False with `error` naming the mistake; `out` is then unspecified.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error);

}  // namespace engine
