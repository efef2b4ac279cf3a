// siegeline-sim: the game's frame loop with no window and no sound, as fast as the CPU
// allows, with a fixed seed and frame time. `--match` plays one match through the game's own
// scene flow and reports it; without it the bare frame loop is timed.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/match_run.h"
#include "app/sim/match_series.h"
#include "app/sim/phase_totals.h"
#include "app/sim/sim_options.h"
#include "app/sim/sim_world.h"
#include "match/content_loader.h"
#include "platform/core/child_process.h"
#include "platform/core/command_line.h"
#include "platform/core/random.h"
#include "platform/scene/touch_script.h"
#include "platform/scene/world.h"
#include "scenes/scene_start.h"

namespace {

// Seeds the generator before the world is made, so random draws during the set-up are repeatable
// too. Each step gets the same frame time however long it really took.
int RunEmptyWorld(const SimOptions& options) {
  engine::Random::InitState(options.seed);
  const std::unique_ptr<engine::Runtime> runtime = MakeSimWorld("", SimRenderChoice(options));
  if (!runtime) return 1;
  engine::World& world = runtime->GetWorld();
  std::puts("no match is set up (see --match): stepping an empty world, so the report times the bare frame loop");
  PhaseTotals phases;
  for (int64_t f = 0; f < options.frames; ++f) {
    world.Step(options.frameTime);
    // Read after every step, so the means cover each frame of the run.
    phases.Add(world.Profile());
  }
  // The casts make the arguments match %lld and %llu whatever types the platform uses for the
  // 64-bit integers.
  std::printf("frames %lld, frame time %.5f s, seed %llu, objects %zu\n", static_cast<long long>(options.frames),
              options.frameTime, static_cast<unsigned long long>(options.seed), world.ObjectCount());
  std::puts(phases.MeansLine().c_str());
  return 0;
}

// State hashes and errors go to stderr and the report to stdout, so a redirected JSON report stays
// parseable.
int RunOneMatch(const SimOptions& options) {
  const MatchRun run = RunMatch(options, [](int64_t frame, uint64_t hash) {
    std::fprintf(stderr, "frame %lld state_hash %s\n", static_cast<long long>(frame), FormatStateHash(hash).c_str());
  });
  if (!run.ok) {
    std::fprintf(stderr, "siegeline-sim: error: %s\n", run.error.c_str());
    return 1;
  }
  if (options.json)
    std::puts(MatchRunJson(run, options).Dump().c_str());
  else
    std::fputs(MatchRunText(run, options).c_str(), stdout);
  return 0;
}

// Passes on the original arguments and this program's own path along with the parsed options. The
// summary is JSON whether or not `json` is set.
int RunSeries(const SimOptions& options, const std::vector<std::string>& args) {
  std::string error;
  const std::optional<engine::JsonValue> summary = RunMatchSeries(options, args, engine::ThisExecutable(), error);
  if (!summary) {
    std::fprintf(stderr, "siegeline-sim: error: %s\n", error.c_str());
    return 1;
  }
  std::puts(summary->Dump().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!ParseSimOptions(args, options, error)) {
    engine::PrintCommandLineError("siegeline-sim", error, SimUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  // Invalid content is refused here, with every problem on the log, not later mid-match.
  if (!ContentLoader::Shared()) return 1;
  // Comes before the touch script is loaded, so in a series this process queues no touches itself.
  // Without `match` the number of matches is ignored and the empty world runs.
  if (options.match && options.matches > 1) return RunSeries(options, args);
  if (!options.touchesPath.empty()) {
    const std::optional<engine::TouchScript> touches = engine::TouchScript::Load(options.touchesPath, error);
    if (!touches) {
      std::fprintf(stderr, "siegeline-sim: error: %s\n", error.c_str());
      return 1;
    }
    // No runtime exists yet to ask for a screen size, so the script is queued with the frame size
    // from the headless options.
    const engine::RuntimeOptions frame = HeadlessGameOptions();
    touches->Queue(frame.width, frame.height);
  }
  return options.match ? RunOneMatch(options) : RunEmptyWorld(options);
}
