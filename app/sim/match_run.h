// One headless match, as `siegeline-sim --match` runs it: the game's own scene flow from
// "InitScene" into "GameScene" with the match begun at once, a fixed frame time and seed,
// stepped as fast as the CPU allows until a side loses its morale or the simulated time is up.
//
//   SimOptions options;  // options.match, seed, maxSeconds, …
//   const MatchRun run = RunMatch(options);
//   if (run.ok) std::puts(MatchRunJson(run, options).Dump().c_str());
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/sim/phase_totals.h"
#include "app/sim/sim_options.h"
#include "platform/core/json_value.h"
#include "scenes/match_report.h"

struct MatchRun {
  bool ok = false;
  std::string error;  // when !ok: one line saying why there is no report
  MatchReport report;
  // Every frame stepped, the load's included.
  int64_t frames = 0;
  // Scaled seconds from the frame the match came up to the end.
  double simulatedSeconds = 0;
  double wallSeconds = 0;
  // Live field units summed over the match's frames, each weighted by its scaled seconds.
  double liveUnitSeconds = 0;
  PhaseTotals phases;
};

// More frames than any load of the match takes; a load still running then is a fault.
inline constexpr int kMatchLoadFrameLimit = 1000;

// Content must already be loaded (ContentLoader::Shared). Seeds the game's random stream,
// runs in a fresh temporary data folder (removed at the end) with options.profilePath copied
// in as side 0's profile. `onHash(frame, hash)` is called every options.hashEvery frames.
MatchRun RunMatch(const SimOptions& options, const std::function<void(int64_t, uint64_t)>& onHash = {});

// The report: winner, simulated_seconds, frames, wall_seconds, realtime_factor,
// us_per_unit_second (wall µs of the whole run per live-unit-second; 0 without units), the
// match and seed, per side morale, castle_health, units_spawned, units_died, projectiles_fired, and
// state_hash as 16 hex digits. Only the three wall fields differ between runs of one command.
engine::JsonValue MatchRunJson(const MatchRun& run, const SimOptions& options);
// The same for a reader, a few lines.
std::string MatchRunText(const MatchRun& run, const SimOptions& options);
// "singleplayer" or "mission:N", as --start would name it.
std::string MatchName(const MatchStart& start);
