/*
 * Holds the sim's command line: the help text, the reading of arguments into SimOptions and the
 * choice of renderer. ParseSimOptions works in two steps: a loop reads each option and checks its
 * own range, then the rules between options are checked once all are known, so the order in which
 * they are given does not matter. Errors gather in the CommandLine object, which decides the
 * result at the end.
 */
#include "app/sim/sim_options.h"

#include <limits>

#include "platform/core/command_line.h"
#include "profiles/campaign_ai_loadouts.h"

// Most upper limits are put in from the constants ParseSimOptions checks against, so the two
// cannot drift apart. The --dt range and the defaults are typed into the text, so a change to them
// has to be made here as well.
std::string SimUsage() {
  const std::string frames = std::to_string(SimOptions::kMaxFrames);
  return "usage: siegeline-sim [--frames N] [--dt SECONDS] [--seed N] [--draw] [--help]\n"
         "       siegeline-sim --match [--mission N] [--profile FILE] [--max-seconds S]\n"
         "                     [--spawn] [--volleys] [--dt SECONDS] [--seed N] [--json]\n"
         "                     [--hash-every N] [--side0 none|computer] [--mission0 N]\n"
         "                     [--matches K [--jobs J]] [--touches FILE] [--draw]\n"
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
         "  --spawn            every side the computer does not play plays its hand in slot\n"
         "                     order, each card as soon as it is ready, while reserves last\n"
         "  --volleys          every side the computer does not play fires each loaded archer,\n"
         "                     ballista and trebuchet floor at the enemy squad nearest its castle\n"
         "  --hash-every N     print the state hash to stderr every N frames, 1 to " + frames + "\n"
         "  --side0 WHO        who plays side 0: none (default; the scripted drivers, if any)\n"
         "                     or computer (the computer opponent, mirrored; side 1 is the\n"
         "                     computer in every match against it)\n"
         "  --mission0 N       side 0's hand is mission N's computer hand, 1 to " +
         std::to_string(CampaignAILoadouts::kMissionCount) + " (not with --profile)\n"
         "  --matches K        K matches with seeds seed to seed+K-1, 1 to " +
         std::to_string(SimOptions::kMaxMatches) + " (default 1); more than\n"
         "                     one prints a JSON summary: wins per side, timeouts, mean and standard\n"
         "                     deviation of the duration, mean units spawned and died per side,\n"
         "                     and every match's report in seed order (not with --hash-every)\n"
         "  --jobs J           processes running matches at once, 1 to " + std::to_string(SimOptions::kMaxJobs) +
         " (default 1)\n"
         "  --touches FILE     replay the scripted touches of FILE (a JSON list of events; an\n"
         "                     unreadable file ends the run with exit code 1)\n"
         "  --draw             prepare every frame's views as a headless game does (culling,\n"
         "                     batching, the world's interface), to measure that work; without\n"
         "                     it nothing is drawn or prepared. The match is the same either way\n"
         "  --help, -h         print this and end\n"
         "Runs headless and silent, as fast as the CPU allows. Without --match it steps the\n"
         "bare frame loop and prints what each phase cost. Reads the game's content from\n"
         "$SIEGELINE_CONTENT (default: the source tree's content/ folder) and refuses to run\n"
         "when it is not valid. A match keeps its saves in a fresh temporary folder that is\n"
         "removed at the end, never the player's. Exit code 0 when the run completed, 1 for\n"
         "bad content, a bad --profile file or a match that did not come up, 2 for a mistake\n"
         "on the command line.\n";
}

// Drawing only picks between a headless renderer and none; neither choice opens a window.
engine::RenderChoice SimRenderChoice(const SimOptions& options) {
  return options.draw ? engine::RenderChoice::Headless : engine::RenderChoice::None;
}

// Fields whose option is absent or refused keep the value they came in with, so the caller's
// SimOptions supplies the defaults. On false, out may be partly filled and should not be used.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
  engine::CommandLine line(args);
  // The first option given that only a match, or only the empty world, reads.
  std::string matchOnly, worldOnly;
  while (line.Next()) {
    const std::string name = line.Name();
    if (line.Is("--help")) {
      if (line.Flag()) out.help = true;
    } else if (line.Is("--frames")) {
      // 0 is allowed and runs no frame.
      if (auto v = line.WholeNumber(0, SimOptions::kMaxFrames)) out.frames = *v;
      // Only the first such option is kept, as one name is enough for the message after the loop.
      // --dt, --seed and --draw set neither string because both modes take them.
      if (worldOnly.empty()) worldOnly = name;
    } else if (line.Is("--dt")) {
      // The lower limit is above zero, which RunMatch relies on when it divides the match's length
      // by the frame time.
      if (auto v = line.Decimal(SimOptions::kMinFrameTime, SimOptions::kMaxFrameTime)) out.frameTime = static_cast<float>(*v);
    } else if (line.Is("--seed")) {
      // Capped at the signed maximum although the field is unsigned, so the seed fits the signed
      // integer that the JSON report writes.
      if (auto v = line.WholeNumber(0, std::numeric_limits<int64_t>::max())) out.seed = static_cast<uint64_t>(*v);
    } else if (line.Is("--match")) {
      if (line.Flag()) out.match = true;
    } else if (line.Is("--json")) {
      if (line.Flag()) out.json = true;
      // Noted even though --match may still follow; "--json --match" is as good as "--match
      // --json".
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
      // Only the path is stored here; the file is opened and checked by InstallProfile when the
      // match is set up.
      if (auto v = line.Text("a save file")) out.profilePath = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--max-seconds")) {
      // 0 is allowed: the match is loaded and then reported without a match frame.
      if (auto v = line.Decimal(0, SimOptions::kMaxMatchSeconds)) out.maxSeconds = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--hash-every")) {
      // Starts at 1, as 0 or less means no hashes to RunMatch.
      if (auto v = line.WholeNumber(1, SimOptions::kMaxFrames)) out.hashEvery = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--side0")) {
      if (auto v = line.Text("none or computer")) {
        // The words are matched exactly, so "Computer" with a capital is refused.
        if (*v == "none")
          out.side0 = SimOptions::Side0::None;
        else if (*v == "computer")
          out.side0 = SimOptions::Side0::Computer;
        else
          line.Fail("--side0: \"" + *v + "\" is not one of none, computer");
      }
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--mission0")) {
      // Stored counted from 0: "--mission0 3" becomes 2. The range starts at 1, so a given mission
      // is never negative, and a negative value can stand for "not given" in the check below and
      // in RunMatch.
      if (auto v = line.WholeNumber(1, CampaignAILoadouts::kMissionCount)) out.mission0 = static_cast<int32_t>(*v - 1);
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--matches")) {
      // 1 is accepted and means a plain single match, not a series.
      if (auto v = line.WholeNumber(1, SimOptions::kMaxMatches)) out.matches = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--jobs")) {
      if (auto v = line.WholeNumber(1, SimOptions::kMaxJobs)) out.jobs = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else if (line.Is("--draw")) {
      if (line.Flag()) out.draw = true;
    } else if (line.Is("--touches")) {
      if (auto v = line.Text("a file name")) out.touchesPath = *v;
      if (matchOnly.empty()) matchOnly = name;
    } else {
      line.Unknown();
    }
  }
  // Names the first match-only option given: "--spawn --json" without --match fails with "--spawn
  // needs --match". This check runs with --help too.
  if (!out.match && !matchOnly.empty()) line.Fail(matchOnly + " needs --match");
  // A match ends by its winner or its simulated time, so a frame count would have no effect on it.
  if (out.match && !worldOnly.empty()) line.Fail(worldOnly + " cannot be combined with --match (a match runs to --max-seconds)");
  // Both would be written to the same profile file in the data folder, and the second would
  // silently replace the first.
  if (out.mission0 >= 0 && !out.profilePath.empty()) line.Fail("--mission0 and --profile both name side 0's hand: give one");
  // Several processes' hash lines on one stderr would not say which match they belong to.
  if (out.matches > 1 && out.hashEvery > 0) line.Fail("--hash-every cannot be combined with --matches");
  // Read after the checks above, so that their failures are reported in the same way as those of
  // single options.
  error = line.Error();
  return !line.Failed();
}
