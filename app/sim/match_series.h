// A series of headless matches, one process per match: seeds seed to seed + matches - 1 of
// the same command, `jobs` at a time, summed up in one JSON object for balance work.
//
//   std::string error;
//   auto summary = RunMatchSeries(options, args, engine::ThisExecutable(), error);
//   if (summary) std::puts(summary->Dump().c_str());
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/sim/sim_options.h"
#include "platform/core/json_value.h"

// The command line of the one match of `seed`: `args` (as parsed into options) without
// --matches, --jobs, --seed and --json, then --seed and --json.
std::vector<std::string> SeriesMatchArgs(const std::vector<std::string>& args, uint64_t seed);

// Runs every match of the series with `sim` (the siegeline-sim executable) and sums their
// reports: matches, first_seed, wins per side, timeouts (no winner when the time was up),
// duration_seconds mean and sample standard deviation, units_spawned_mean and
// units_died_mean per side, and reports, every match's report in seed order. Empty, with
// `error` naming the seed, when a match did not run or printed no report.
std::optional<engine::JsonValue> RunMatchSeries(const SimOptions& options, const std::vector<std::string>& args,
                                                const std::string& sim, std::string& error);

// The summary of reports already collected, in seed order (what RunMatchSeries prints).
engine::JsonValue SummariseMatches(const std::vector<engine::JsonValue>& reports, uint64_t firstSeed);
