// The desktop game and the sim as a new user meets them: help, mistakes, broken content.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int code = -1;
  std::string output;  // stdout and stderr together
};

Outcome RunCommand(const std::string& command) {
  Outcome o;
  // No display and no sound device: the checks here end before a window would open.
  const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null " + command + " 2>&1";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return o;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.output.append(buffer, n);
  const int status = pclose(pipe);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

struct Case {
  const char* name;
  std::string command;
  int code;
  const char* expected;  // appears in the output
};

class EntryPoint : public testing::TestWithParam<Case> {};

TEST_P(EntryPoint, ExitsWithItsCodeAndSaysWhy) {
  const Outcome o = RunCommand(GetParam().command);
  EXPECT_EQ(o.code, GetParam().code) << o.output;
  EXPECT_NE(o.output.find(GetParam().expected), std::string::npos) << o.output;
}

const std::string kGame = SIEGELINE_GAME;
const std::string kSim = SIEGELINE_SIM;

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
        Case{"SimHelp", kSim + " --help", 0, "--dt SECONDS   frame time of every frame, 0.0001 to 1"},
        Case{"SimStrayWord", kSim + " extra", 2, "siegeline-sim: error: unexpected argument extra (see --help)"},
        Case{"SimHugeFrames", kSim + " --frames 9223372036854775807", 2,
             "siegeline-sim: error: --frames needs a whole number from 0 to 1000000000, not 9223372036854775807"},
        Case{"SimRuns", kSim + " --frames=3 --seed 7", 0, "frames 3, frame time 0.01667 s, seed 7"},
        Case{"SimMissingContent", "SIEGELINE_CONTENT=/nonexistent " + kSim + " --frames 1", 1,
             "Content is not valid, the game cannot start"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
