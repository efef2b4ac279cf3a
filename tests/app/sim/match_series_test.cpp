// A series of matches in child processes: each child's report is the match its seed names,
// the summary adds them up, and a child that fails names its seed.
#include "app/sim/match_series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sim/match_run.h"
#include "match/content_loader.h"
#include "platform/core/json_value.h"

namespace {

// The expected list shows the rule: options that describe the whole series go, whether written
// with a space or with =, and a value in its own word goes with its option, so the 3 after
// --matches is not left behind as a stray argument. The rest keeps its order, then the child's own
// --seed and --json are added at the end.
TEST(MatchSeries, EachMatchGetsItsSeedAndTheSeriesOptionsAreLeftOut) {
  const std::vector<std::string> args = {"--match", "--matches", "3", "--jobs=2", "--seed", "9", "--json",
                                         "--side0", "computer", "--matches=4", "--mission0", "2"};
  EXPECT_EQ(SeriesMatchArgs(args, 11), (std::vector<std::string>{"--match", "--side0", "computer", "--mission0", "2",
                                                                 "--seed", "11", "--json"}));
}

// Assembles a small match report as text and parses it; no winner becomes null. The parse result
// is dereferenced unchecked, so the text must stay valid JSON.
engine::JsonValue Report(std::optional<int> winner, double seconds, int spawned0, int died1) {
  std::string error;
  const std::string text = std::string("{\"winner\": ") + (winner ? std::to_string(*winner) : "null") +
                           ", \"simulated_seconds\": " + std::to_string(seconds) + ", \"sides\": [{\"units_spawned\": " +
                           std::to_string(spawned0) + ", \"units_died\": 0}, {\"units_spawned\": 0, \"units_died\": " +
                           std::to_string(died1) + "}], \"state_hash\": \"0\"}";
  return *engine::JsonValue::Parse(text, error);
}

TEST(MatchSeries, TheSummaryCountsWinsAndTimeoutsAndAveragesTheRest) {
  // The match without a winner still counts in the averages: seconds (100 + 200 + 600) / 3 = 300,
  // spawned units 60 / 3 = 20, dead units 6 / 3 = 2.
  const engine::JsonValue summary =
      SummariseMatches({Report(0, 100, 10, 4), Report(1, 200, 20, 0), Report(std::nullopt, 600, 30, 2)}, 5);
  EXPECT_EQ(summary.Find("matches")->AsInteger(), 3);
  EXPECT_EQ(summary.Find("first_seed")->AsInteger(), 5);
  EXPECT_EQ(summary.Find("wins")->DumpCompact(), "[1,1]");
  EXPECT_EQ(summary.Find("timeouts")->AsInteger(), 1);
  EXPECT_DOUBLE_EQ(summary.Find("duration_seconds")->Find("mean")->AsNumber(), 300);
  // Sample deviation of 100, 200, 600: sqrt((200² + 100² + 300²) / 2).
  EXPECT_NEAR(summary.Find("duration_seconds")->Find("stddev")->AsNumber(), 264.575131, 1e-5);
  EXPECT_DOUBLE_EQ(summary.Find("units_spawned_mean")->Items()[0].AsNumber(), 20);
  EXPECT_DOUBLE_EQ(summary.Find("units_died_mean")->Items()[1].AsNumber(), 2);
  EXPECT_EQ(summary.Find("reports")->Size(), 3u);
}

TEST(MatchSeries, ThreeMatchesOnTwoProcessesAreTheThreeSingleRuns) {
  ContentLoader::Shared();
  SimOptions options;
  options.match = true;
  options.seed = 5;
  options.maxSeconds = 20;
  options.side0 = SimOptions::Side0::Computer;
  options.matches = 3;
  options.jobs = 2;
  // The same series as in options, spelled as a command line. Keep the two in step: the single
  // runs below are built from options alone.
  const std::vector<std::string> args = {"--match", "--side0", "computer", "--max-seconds", "20",
                                         "--seed",  "5",       "--matches", "3",             "--jobs", "2"};
  std::string error;
  const std::optional<engine::JsonValue> summary = RunMatchSeries(options, args, SIEGELINE_SIM_PATH, error);
  ASSERT_TRUE(summary) << error;
  const engine::JsonValue* reports = summary->Find("reports");
  ASSERT_TRUE(reports);
  ASSERT_EQ(reports->Size(), 3u);
  // Report i must belong to seed 5 + i, whichever of the two processes finishes first.
  for (size_t i = 0; i < 3; ++i) {
    SimOptions one = options;
    one.matches = 1;
    one.seed = 5 + i;
    const MatchRun run = RunMatch(one);
    ASSERT_TRUE(run.ok) << run.error;
    const engine::JsonValue& report = reports->Items()[i];
    EXPECT_EQ(report.Find("seed")->AsInteger(), static_cast<int64_t>(5 + i));
    EXPECT_EQ(report.Find("state_hash")->AsString(), FormatStateHash(run.report.stateHash)) << "seed " << 5 + i;
  }
  EXPECT_EQ(summary->Find("matches")->AsInteger(), 3);
}

TEST(MatchSeries, AMatchThatCannotRunNamesItsSeed) {
  SimOptions options;
  options.match = true;
  options.seed = 3;
  options.matches = 2;
  std::string error;
  // The program path does not exist, so no match can run, and the message must begin with the
  // first seed of the series, 3.
  EXPECT_FALSE(RunMatchSeries(options, {"--match"}, "/nonexistent/siegeline-sim", error));
  EXPECT_EQ(error.rfind("the match of seed 3 failed", 0), 0u) << error;
}

}  // namespace
