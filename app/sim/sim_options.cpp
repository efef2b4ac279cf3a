#include "app/sim/sim_options.h"

#include <limits>

#include "platform/core/command_line.h"
#include "profiles/campaign_ai_loadouts.h"

std::string SimUsage() {
  const std::string frames = std::to_string(SimOptions::kMaxFrames);
  return "usage: siegeline-sim [--frames N] [--dt SECONDS] [--seed N] [--help]\n"
         "       siegeline-sim --match [--mission N] [--profile FILE] [--max-seconds S]\n"
         "                     [--spawn] [--volleys] [--dt SECONDS] [--seed N] [--json]\n"
         "                     [--hash-every N]\n"
         "                     [--touches FILE]\n"
         "\n"
         "  --frames N         frames to run, 0 to " + frames + " (default 600; not with --match)\n"
         "  --dt SECONDS       frame time of every frame, 0.0001 to 1 (default 1/60)\n"
         "  --seed N           seed of the match's random stream, 0 to " +
         std::to_string(std::numeric_limits<int64_t>::max()) + " (default 1)\n"
         "  --match            run the game's scenes into a match and report it at the end\n"
         "  --mission N        side 1 plays mission N's hand, 1 to " +
         std::to_string(CampaignAILoadouts::kMissionCount) + " (default: the default hand)\n"
         "  --profile FILE     side 0's save file, only read (default: the default profile)\n"
         "  --max-seconds S    simulated seconds the match may last, 0 to " +
         std::to_string(static_cast<int64_t>(SimOptions::kMaxMatchSeconds)) + " (default 600)\n"
         "  --json             print the report as one JSON object\n"
         "  --spawn            both sides play their hands in slot order, one squad every 3 s\n"
         "                     while reserves last\n"
         "  --volleys          both sides fire each loaded archer, ballista and trebuchet floor\n"
         "                     at the enemy squad nearest to their castle\n"
         "  --hash-every N     print the state hash to stderr every N frames, 1 to " + frames + "\n"
         "  --touches FILE     replay the scripted touches of FILE (a JSON list of events; an\n"
         "                     unreadable file ends the run with exit code 1)\n"
         "  --help, -h         print this and end\n"
         "Runs headless and silent, as fast as the CPU allows. Without --match it steps the\n"
         "bare frame loop and prints what each phase cost. Reads the game's content from\n"
         "$SIEGELINE_CONTENT (default: the source tree's content/ folder) and refuses to run\n"
         "when it is not valid. A match keeps its saves in a fresh temporary folder that is\n"
         "removed at the end, never the player's. Exit code 0 when the run completed, 1 for\n"
         "bad content, a bad --profile file or a match that did not come up, 2 for a mistake\n"
         "on the command line.\n";
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
  engine::CommandLine line(args);
  // The first option given that only a match, or only the empty world, reads.
  std::string matchOnly, worldOnly;
  while (line.Next()) {
    const std::string name = line.Name();
    if (line.Is("--help")) {
      if (line.Flag()) out.help = true;
    } else if (line.Is("--frames")) {
      if (auto v = line.WholeNumber(0, SimOptions::kMaxFrames)) out.frames = *v;
      if (worldOnly.empty()) worldOnly = name;
    } else if (line.Is("--dt")) {
      if (auto v = line.Decimal(SimOptions::kMinFrameTime, SimOptions::kMaxFrameTime)) out.frameTime = static_cast<float>(*v);
    } else if (line.Is("--seed")) {
      if (auto v = line.WholeNumber(0, std::numeric_limits<int64_t>::max())) out.seed = static_cast<uint64_t>(*v);
    } else if (line.Is("--match")) {
      if (line.Flag()) out.match = true;
    } else if (line.Is("--json")) {
      if (line.Flag()) out.json = true;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--spawn")) {
      if (line.Flag()) out.spawn = true;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--volleys")) {
      if (line.Flag()) out.volleys = true;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--mission")) {
      // Counted as --start mission:N counts, so both name a mission by the same number.
      if (auto v = line.WholeNumber(1, CampaignAILoadouts::kMissionCount))
        out.start = *ParseMatchStart("mission:" + std::to_string(*v)).start;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--profile")) {
      if (auto v = line.Text("a save file")) out.profilePath = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--max-seconds")) {
      if (auto v = line.Decimal(0, SimOptions::kMaxMatchSeconds)) out.maxSeconds = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--hash-every")) {
      if (auto v = line.WholeNumber(1, SimOptions::kMaxFrames)) out.hashEvery = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--touches")) {
      if (auto v = line.Text("a file name")) out.touchesPath = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else {
      line.Unknown();
    }
  }
  if (!out.match && !matchOnly.empty()) line.Fail(matchOnly + " needs --match");
  if (out.match && !worldOnly.empty()) line.Fail(worldOnly + " cannot be combined with --match (a match runs to --max-seconds)");
  error = line.Error();
  return !line.Failed();
}
