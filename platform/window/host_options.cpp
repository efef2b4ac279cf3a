/*
 * Turns the command line into HostOptions and builds the text that --help prints. ParseHostOptions
 * walks the arguments through CommandLine, which also holds the error; single options are handled
 * in the loop, while the rules that join two options wait until it ends, so the order of the
 * arguments does not matter to them. The usage text is written separately, so a new option has to
 * be added in both functions.
 */
#include "platform/window/host_options.h"

#include "platform/core/command_line.h"

namespace engine {

std::string HostUsage(std::string_view program, std::string_view startValues) {
  const std::string p(program);
  const bool start = !startValues.empty();
  // Two synopsis lines, so each stays within a terminal's 80 columns.
  const std::string synopsis = std::string(start ? " [--start MATCH]" : "") + "\n" + std::string(8 + p.size(), ' ') +
                               "[--touches FILE] [--headless] [--help]\n";
  // The second synopsis line is indented by 8 + p.size(): the seven characters of "usage: ", the
  // name and one space put its first bracket under the one above. The size range and default are
  // spelled out in the text, so they must follow kMinSide, kMaxSide and the defaults in
  // HostOptions.
  return "usage: " + p + " [--screenshot FILE] [--frames N] [--size WxH]" + synopsis +
         "\n"
         "  --screenshot FILE  draw offscreen, save the last frame to FILE (a PNG) and end\n"
         "                     (frame 1 unless --frames says otherwise; needs a display)\n"
         "  --frames N         frames to run, 1 to " + std::to_string(HostOptions::kMaxFrames) +
         ", 1/60 s each (default: until closed)\n"
         "  --size WxH         window size in points, each side 16 to 8192 (default 1280x720)\n"
         + (start ? "  --start MATCH      skip the menu and begin MATCH at once:\n"
                    "                     " + std::string(startValues) + "\n"
                  : std::string()) +
         "  --touches FILE     replay the scripted touches of FILE (a JSON list of events)\n"
         "  --headless         no window and no sound, even when a display exists\n"
         "  --help, -h         print this and end\n"
         "Escape or closing the window quits. Reads the game's content from $SIEGELINE_CONTENT\n"
         "(default: the source tree's content/ folder) and refuses to start when it is not valid.\n";
}

bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error) {
  CommandLine line(args);
  bool framesGiven = false;
  while (line.Next()) {
    if (line.Is("--help")) {
      if (line.Flag()) out.help = true;
    } else if (line.Is("--headless")) {
      if (line.Flag()) out.headless = true;
    } else if (line.Is("--screenshot")) {
      if (auto v = line.Text("a file name")) out.screenshotPath = *v;
    } else if (line.Is("--start")) {
      if (auto v = line.Text("a match to start")) out.start = *v;
    } else if (line.Is("--touches")) {
      if (auto v = line.Text("a file name")) out.touchesPath = *v;
    } else if (line.Is("--frames")) {
      if (auto v = line.WholeNumber(1, HostOptions::kMaxFrames)) {
        out.frames = static_cast<int>(*v);
        framesGiven = true;
      }
    } else if (line.Is("--size")) {
      const std::string what = "WIDTHxHEIGHT, each from " + std::to_string(HostOptions::kMinSide) + " to " +
                               std::to_string(HostOptions::kMaxSide);
      if (auto v = line.Text(what)) {
        const size_t x = v->find('x');
        const auto w = ParseWholeNumber(std::string_view(*v).substr(0, x), HostOptions::kMinSide, HostOptions::kMaxSide);
        // For "1280x720" x is 4, which gives 1280 and 720. Without an 'x' the position is npos and
        // h has to stay empty: npos + 1 wraps to 0, so "640" would otherwise be read twice and
        // pass as 640 by 640.
        const auto h = x == std::string::npos ? std::nullopt
                                              : ParseWholeNumber(std::string_view(*v).substr(x + 1),
                                                                 HostOptions::kMinSide, HostOptions::kMaxSide);
        if (w && h) {
          out.width = static_cast<int>(*w);
          out.height = static_cast<int>(*h);
        } else {
          line.Fail("--size needs " + what + ", not " + *v);
        }
      }
    } else {
      line.Unknown();
    }
  }
  // The headless renderer keeps no pixels, so the combination could only fail after start-up.
  if (!line.Failed() && out.headless && !out.screenshotPath.empty())
    line.Fail("--screenshot needs a window and cannot be combined with --headless");
  if (line.Failed()) {
    error = line.Error();
    return false;
  }
  // With frames left at -1 the run would last until the window is closed, so a screenshot alone
  // stops after frame 1. framesGiven keeps an explicit count, whichever of the two options came
  // first.
  if (!out.screenshotPath.empty() && !framesGiven) out.frames = 1;
  return true;
}

}  // namespace engine
