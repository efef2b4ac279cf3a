/*
 * Plays one headless match from start to end and turns the result into JSON or text. RunMatch
 * makes a temporary data folder, builds the world in an inner block, steps it until the match
 * scene is up, then steps on with the scripted drivers acting before each frame. A winner, the
 * time limit or a stopped clock ends the stepping, and the report is read while the world still
 * exists. Every failure returns early with run.error set and run.ok still false, so a caller has
 * to look at ok before using the report.
 */
#include "app/sim/match_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/sim/sim_data_folder.h"
#include "app/sim/sim_drivers.h"
#include "app/sim/sim_world.h"
#include "match/computer_opponent.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/permanent_data_storage.h"
#include "menus/loading_screen.h"
#include "platform/core/random.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"

namespace {

// A float frame time summed in double lands a hair past or short of a whole number of
// seconds; the last frame counts when it is this close.
constexpr double kSecondsTolerance = 1e-6;

// The scene's name alone is not enough: the loading screen must exist and have finished, so frames
// in which the scene is active but still loading count as load and not as match time.
bool MatchIsUp(engine::World& world) {
  const engine::Scene* scene = world.Scenes().ActiveScene();
  return scene && scene->Name() == GVar::GameScene && LoadingScreen::instance && !LoadingScreen::instance->IsLoading();
}

// Rounds to steps of 1/grid: with a grid of 1e3, 2.34567 becomes 2346 / 1000 = 2.346.
double Round(double value, double grid) { return std::round(value * grid) / grid; }

}  // namespace

std::string MatchName(const MatchStart& start) {
  switch (start.kind) {
    case MatchStart::Kind::Singleplayer: return "singleplayer";
    case MatchStart::Kind::Multiplayer: return "multiplayer";
    // The mission is held counted from 0 and named counted from 1, so 2 gives "mission:3".
    case MatchStart::Kind::Mission: return "mission:" + std::to_string(start.mission + 1);
  }
  return "?";
}

MatchRun RunMatch(const SimOptions& options, const std::function<void(int64_t, uint64_t)>& onHash) {
  MatchRun run;
  const auto wallStart = std::chrono::steady_clock::now();
  // Declared outside the world's block, so on every return path the world is destroyed before the
  // folder is removed.
  std::unique_ptr<SimDataFolder> data = SimDataFolder::Create(run.error);
  if (!data) return run;
  if (!options.profilePath.empty() && !data->InstallProfile(options.profilePath, run.error)) return run;
  if (options.mission0 >= 0 && !data->InstallMissionHand(options.mission0, run.error)) return run;

  // What a previous run in this process left for "the next match scene" must not leak in.
  PermanentDataStorage::Reset();
  // Seeded before the world is made, so draws during the scene load come from the seed's stream as
  // well.
  engine::Random::InitState(options.seed);
  {
    const std::unique_ptr<engine::Runtime> runtime = MakeSimWorld(GVar::InitScene, SimRenderChoice(options));
    if (!runtime) {
      run.error = "the scene flow cannot start: there is no \"InitScene\"";
      return run;
    }
    engine::World& world = runtime->GetWorld();
    if (!StartMatch(options.start)) {
      run.error = "the match " + MatchName(options.start) + " could not be started";
      return run;
    }
    auto step = [&] {
      world.Step(options.frameTime);
      run.phases.Add(world.Profile());
      ++run.frames;
      // Frames are counted from the first load frame: with hashEvery 100 the first call comes at
      // frame 100 of the run, whether or not the match is up by then.
      if (onHash && options.hashEvery > 0 && run.frames % options.hashEvery == 0) onHash(run.frames, MatchStateHashNow());
    };
    while (!MatchIsUp(world)) {
      // Checked after MatchIsUp, so a match that comes up on the very last allowed frame still
      // goes on.
      if (run.frames >= kMatchLoadFrameLimit) {
        run.error = "the match scene was not up after " + std::to_string(kMatchLoadFrameLimit) + " frames";
        return run;
      }
      step();
    }
    if (options.side0 == SimOptions::Side0::Computer) {
      Player* side0 = GameManager::instance ? GameManager::instance->players[0] : nullptr;
      if (!side0) {
        run.error = "the match has no side 0 for the computer to play";
        return run;
      }
      // The mirror of what the match setup does for side 1 against the computer.
      ComputerOpponent(*side0).ControlSide();
    }
    // The clock already holds the load's time; taking it off makes maxSeconds and the drivers'
    // time count from the moment the match is up.
    const double matchStart = engine::Time::TimeSinceStart();
    SimDrivers drivers(options.spawn, options.volleys);
    // Time stands still only if something froze it; then the run ends rather than spins.
    const double shortestFrame = std::min<double>(options.frameTime, engine::Time::MaximumDeltaTime());
    // The most frames the match can need if each one advances the clock by at least shortestFrame:
    // 600 s at 1/60 s gives 36000, plus one spare, on top of the load frames already counted.
    const int64_t frameLimit = run.frames + static_cast<int64_t>(std::ceil(options.maxSeconds / shortestFrame)) + 1;
    // With maxSeconds 0 no match frame is stepped and the report shows the match as it came up.
    while (engine::Time::TimeSinceStart() - matchStart < options.maxSeconds - kSecondsTolerance && !MatchWinner()) {
      if (run.frames >= frameLimit) {
        run.error = "the match's clock stopped at " + std::to_string(engine::Time::TimeSinceStart() - matchStart) + " s";
        return run;
      }
      drivers.BeforeFrame(engine::Time::TimeSinceStart() - matchStart);
      step();
      // Read after the step, so the units alive at the frame's end are weighted with that frame's
      // own time: 12 units over 0.5 s add 6.
      run.liveUnitSeconds += static_cast<double>(LiveUnitCount()) * engine::Time::DeltaTime();
    }
    run.simulatedSeconds = engine::Time::TimeSinceStart() - matchStart;
    run.report = ReadMatchReport();
    // The world goes here, while the temporary data folder still stands.
  }
  PermanentDataStorage::Reset();
  // Covers the folder's making, the load, the match and the world's teardown, but not the folder's
  // removal, which happens on return.
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  run.ok = true;
  return run;
}

engine::JsonValue MatchRunJson(const MatchRun& run, const SimOptions& options) {
  using engine::JsonValue;
  JsonValue json = JsonValue::Object();
  // Tests whether there is a winner, not which one: side 0 is written as 0, and no winner as an
  // empty value that SummariseMatches counts as a timeout.
  json.Set("winner", run.report.winner ? JsonValue::Integer(*run.report.winner) : JsonValue());
  json.Set("simulated_seconds", JsonValue::Real(Round(run.simulatedSeconds, 1e6)));
  json.Set("frames", JsonValue::Integer(run.frames));
  json.Set("wall_seconds", JsonValue::Real(Round(run.wallSeconds, 1e6)));
  json.Set("realtime_factor",
           JsonValue::Real(run.wallSeconds > 0 ? Round(run.simulatedSeconds / run.wallSeconds, 1e3) : 0.0));
  // The time of the whole run is spread over the units: 2 s of wall time and 12000 unit-seconds
  // give 2e6 / 12000 = 166.667. The guard keeps a match without units from dividing by zero.
  json.Set("us_per_unit_second",
           JsonValue::Real(run.liveUnitSeconds > 0 ? Round(run.wallSeconds * 1e6 / run.liveUnitSeconds, 1e3) : 0.0));
  json.Set("match", JsonValue::String(MatchName(options.start)));
  json.Set("seed", JsonValue::Integer(static_cast<int64_t>(options.seed)));
  JsonValue sides = JsonValue::Array();
  for (const MatchSideReport& side : run.report.sides) {
    JsonValue s = JsonValue::Object();
    // Rounded as the hash sees them, so equal hashes print equal numbers.
    s.Set("morale", JsonValue::Real(Round(side.morale, MatchStateHash::kGrid)));
    s.Set("castle_health", JsonValue::Real(Round(side.castleHealth, MatchStateHash::kGrid)));
    s.Set("units_spawned", JsonValue::Integer(side.unitsSpawned));
    s.Set("units_died", JsonValue::Integer(side.unitsDied));
    s.Set("projectiles_fired", JsonValue::Integer(side.projectilesFired));
    sides.Push(std::move(s));
  }
  json.Set("sides", std::move(sides));
  json.Set("state_hash", JsonValue::String(FormatStateHash(run.report.stateHash)));
  return json;
}

std::string MatchRunText(const MatchRun& run, const SimOptions& options) {
  char line[256];
  std::string text;
  // snprintf cuts a line that outgrows the buffer instead of writing past it, so a longer format
  // needs a larger buffer to be printed whole.
  std::snprintf(line, sizeof line, "match %s, seed %llu, frame time %.5f s: %lld frames, %.3f simulated s in %.3f s (%.1fx)\n",
                MatchName(options.start).c_str(), static_cast<unsigned long long>(options.seed), options.frameTime,
                static_cast<long long>(run.frames), run.simulatedSeconds, run.wallSeconds,
                run.wallSeconds > 0 ? run.simulatedSeconds / run.wallSeconds : 0.0);
  text += line;
  text += run.report.winner ? "winner: side " + std::to_string(*run.report.winner) + "\n" : "winner: none\n";
  for (size_t i = 0; i < run.report.sides.size(); ++i) {
    const MatchSideReport& s = run.report.sides[i];
    std::snprintf(line, sizeof line,
                  "side %zu: morale %.3f, castle health %.3f, units spawned %lld, died %lld, projectiles fired %lld\n", i,
                  s.morale, s.castleHealth, static_cast<long long>(s.unitsSpawned), static_cast<long long>(s.unitsDied),
                  static_cast<long long>(s.projectilesFired));
    text += line;
  }
  text += "state_hash " + FormatStateHash(run.report.stateHash) + "\n";
  text += run.phases.MeansLine() + "\n";
  return text;
}
