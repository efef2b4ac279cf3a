#include "app/sim/sim_options.h"

#include <limits>

#include "platform/core/command_line.h"

std::string SimUsage() {
  return "usage: siegeline-sim [--frames N] [--dt SECONDS] [--seed N] [--help]\n"
         "\n"
         "  --frames N     frames to run, 0 to " + std::to_string(SimOptions::kMaxFrames) + " (default 600)\n"
         "  --dt SECONDS   frame time of every frame, 0.0001 to 1 (default 1/60)\n"
         "  --seed N       seed of the match's random stream, 0 to " +
         std::to_string(std::numeric_limits<int64_t>::max()) + " (default 1)\n"
         "  --help, -h     print this and end\n"
         "Runs headless and prints a report of the frame phases. Reads the game's content from\n"
         "$SIEGELINE_CONTENT (default: the source tree's content/ folder) and refuses to run when\n"
         "it is not valid.\n";
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
  engine::CommandLine line(args);
  while (line.Next()) {
    if (line.Is("--help")) {
      if (line.Flag()) out.help = true;
    } else if (line.Is("--frames")) {
      if (auto v = line.WholeNumber(0, SimOptions::kMaxFrames)) out.frames = *v;
    } else if (line.Is("--dt")) {
      if (auto v = line.Decimal(SimOptions::kMinFrameTime, SimOptions::kMaxFrameTime)) out.frameTime = static_cast<float>(*v);
    } else if (line.Is("--seed")) {
      if (auto v = line.WholeNumber(0, std::numeric_limits<int64_t>::max())) out.seed = static_cast<uint64_t>(*v);
    } else {
      line.Unknown();
    }
  }
  error = line.Error();
  return !line.Failed();
}
