// The desktop game and the sim as a new user meets them: help, mistakes, broken content.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/json_value.h"

namespace {

// What one command line left behind. A failed start is not reported apart from the rest: it shows
// as code -1 with no output, which the tests' own checks then reject.
struct Outcome {
  // Real exit codes run from 0 to 255, so -1 matches none of them. It stays when popen fails and
  // is set again when the shell did not end by exiting.
  int code = -1;
  std::string output;  // stdout and stderr together
};

// `withStderr` false: the output is stdout alone, stderr is dropped.
Outcome RunCommand(const std::string& command, bool withStderr = true) {
  Outcome o;
  // No display and no sound device: the checks here end before a window would open.
  const std::string line =
      "env -u DISPLAY -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null " + command + (withStderr ? " 2>&1" : " 2>/dev/null");
  // The shell interprets the line. Since env comes before the command, a case may open with its
  // own NAME=value words, which env takes as further settings for the program it starts.
  std::FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return o;
  char buffer[4096];
  // Reads until fread returns 0, before pclose: closing the pipe early would lose the rest and
  // could end a command that is still writing. The buffer has no terminator, so n says how much of
  // it counts.
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.output.append(buffer, n);
  // pclose gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
  // WEXITSTATUS means something only when WIFEXITED holds.
  const int status = pclose(pipe);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// One command line and what must come of it. The name becomes part of the test's name, so it must
// be unique and made of letters and digits.
struct Case {
  const char* name;
  std::string command;
  int code;
  // Only a fragment is looked for. Because both streams share one string, it may span an error and
  // the usage text after it, as in GameUnknownOption.
  const char* expected;  // appears in the output
};

class EntryPoint : public testing::TestWithParam<Case> {};

// Neither check stops the test, so a wrong code and a missing text are both reported, each with
// the full output.
TEST_P(EntryPoint, ExitsWithItsCodeAndSaysWhy) {
  const Outcome o = RunCommand(GetParam().command);
  EXPECT_EQ(o.code, GetParam().code) << o.output;
  EXPECT_NE(o.output.find(GetParam().expected), std::string::npos) << o.output;
}

// The build must define SIEGELINE_GAME as a string. It goes into shell lines unquoted, so the path
// must contain no spaces.
const std::string kGame = SIEGELINE_GAME;

// A data folder for the game's runs here, never the user's.
std::string DataDir() {
  // The static makes the lambda run once, on the first call. An existing folder is accepted, so a
  // later run of the tests finds what an earlier one left in it.
  static const std::string dir = [] {
    const auto path = std::filesystem::temp_directory_path() / "siegeline-entry-points-saves";
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}
const std::string kSim = SIEGELINE_SIM;

// The codes follow one scheme: 0 for success, 2 for a mistaken command line, 1 for a correct one
// whose content or file cannot be used. The two huge frame counts differ in kind:
// 9223372036854775807 still fits 64 bits and fails on the range, while 99999999999999999999 does
// not fit and must get the same sort of message instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryPoint,
    testing::Values(
        Case{"GameHelp", kGame + " --help", 0, "usage: siegeline [--screenshot FILE]"},
        Case{"GameShortHelp", kGame + " -h", 0, "  --headless "},
        Case{"GameUnknownOption", kGame + " --bogus", 2,
             "siegeline: error: unknown option --bogus (see --help)\nusage: siegeline ["},
        Case{"GameFramesOutOfRange", kGame + " --frames 99999999999999999999", 2,
             "siegeline: error: --frames needs a whole number from 1 to 1000000000, not 99999999999999999999"},
        Case{"GameHeadlessScreenshot", kGame + " --headless --screenshot never.png --frames 3", 2,
             "siegeline: error: --screenshot needs a window and cannot be combined with --headless"},
        Case{"GameMissingContent", "SIEGELINE_CONTENT=/nonexistent " + kGame + " --screenshot nc.png --frames 2", 1,
             "Content is not valid, the game cannot start"},
        Case{"SimHelp", kSim + " --help", 0, "--dt SECONDS       frame time of every frame, 0.0001 to 1"},
        Case{"SimStrayWord", kSim + " extra", 2, "siegeline-sim: error: unexpected argument extra (see --help)"},
        Case{"SimHugeFrames", kSim + " --frames 9223372036854775807", 2,
             "siegeline-sim: error: --frames needs a whole number from 0 to 1000000000, not 9223372036854775807"},
        Case{"SimRuns", kSim + " --frames=3 --seed 7", 0, "frames 3, frame time 0.01667 s, seed 7"},
        Case{"GameBadStart", kGame + " --start mission:37 --headless --frames 1", 2,
             "siegeline: error: --start 'mission:37': mission number out of range"},
        Case{"GameHelpNamesTheMatches", kGame + " --help", 0, "singleplayer, multiplayer[:horizontal|:vertical|:none] or mission:N (N from 1 to 36)"},
        Case{"GameStartsAMatchHeadless", "SIEGELINE_DATA_DIR=" + DataDir() + " " + kGame +
                                             " --start mission:2 --headless --frames 30", 0,
             ""},  // the exit code says it: the match came up and ran
        Case{"SimMatchBadMission", kSim + " --match --mission 0", 2,
             "siegeline-sim: error: --mission needs a whole number from 1 to 36, not 0"},
        Case{"SimMatchOptionWithoutMatch", kSim + " --json", 2, "siegeline-sim: error: --json needs --match"},
        Case{"SimMatchMissingProfile", kSim + " --match --profile /nonexistent/p.dat", 1,
             "siegeline-sim: error: --profile /nonexistent/p.dat: no such file; the game would play the default"},
        Case{"GameUnreadableTouches", kGame + " --headless --frames 1 --touches /nonexistent/t.json", 1,
             "siegeline: error: /nonexistent/t.json: cannot be read"},
        Case{"SimMatchUnreadableTouches", kSim + " --match --touches /nonexistent/t.json", 1,
             "siegeline-sim: error: /nonexistent/t.json: cannot be read"},
        Case{"SimTouchesWithoutMatch", kSim + " --touches t.json", 2, "siegeline-sim: error: --touches needs --match"},
        Case{"SimMatchText", kSim + " --match --max-seconds 0.5 --seed 3", 0, "match singleplayer, seed 3"},
        Case{"SimMissingContent", "SIEGELINE_CONTENT=/nonexistent " + kSim + " --frames 1", 1,
             "Content is not valid, the game cannot start"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What a balance script reads: one JSON object on stdout, the same for the same command
// except the wall-clock fields.
TEST(SimMatch, PrintsOneJsonReportThatRepeats) {
  const std::string command = kSim + " --match --json --max-seconds 2 --seed 11";
  std::string first;
  for (int run = 0; run < 2; ++run) {
    // Without stderr, since a single log line mixed into the output would make the JSON
    // unparsable.
    const Outcome o = RunCommand(command, false);
    ASSERT_EQ(o.code, 0) << o.output;
    std::string error;
    std::optional<engine::JsonValue> json = engine::JsonValue::Parse(o.output, error);
    ASSERT_TRUE(json) << error << "\n" << o.output;
    ASSERT_EQ(json->type(), engine::JsonValue::Type::Object);
    for (const char* key : {"winner", "simulated_seconds", "frames", "wall_seconds", "realtime_factor",
                            "us_per_unit_second", "sides", "state_hash"})
      EXPECT_NE(json->Find(key), nullptr) << key;
    // Two seconds decide nothing, so the winner is null and, further down, both castles still have
    // their full 200.
    EXPECT_TRUE(json->Find("winner")->IsNull());
    EXPECT_NEAR(json->Find("simulated_seconds")->AsNumber(), 2, 1e-4);
    EXPECT_GT(json->Find("realtime_factor")->AsNumber(), 0);
    const engine::JsonValue* sides = json->Find("sides");
    ASSERT_EQ(sides->Size(), 2u);
    for (const engine::JsonValue& side : sides->Items()) {
      for (const char* key : {"morale", "castle_health", "units_spawned", "units_died", "projectiles_fired"})
        EXPECT_NE(side.Find(key), nullptr) << key;
      EXPECT_DOUBLE_EQ(side.Find("castle_health")->AsNumber(), 200);
    }
    // A 64-bit hash as 16 lowercase hex digits, 4 bits each. The fixed width means leading zeros
    // are kept.
    const std::string hash = json->Find("state_hash")->AsString();
    EXPECT_EQ(hash.size(), 16u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
    // These three depend on how fast the machine is. They are overwritten in both runs, so the
    // comparison below covers all the other fields, the state hash among them.
    json->Set("wall_seconds", engine::JsonValue());
    json->Set("realtime_factor", engine::JsonValue());
    json->Set("us_per_unit_second", engine::JsonValue());
    // The first run only records its report; the second is compared with it.
    if (run == 0)
      first = json->DumpCompact();
    else
      EXPECT_EQ(json->DumpCompact(), first);
  }
}

}  // namespace
