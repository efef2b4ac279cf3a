// The desktop game's command line.
#include "platform/window/host_options.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(HostOptions, EveryOptionIsRead) {
  HostOptions o;
  std::string error;
  // Mixes both ways of giving a value: as the next argument (--size 800x450) and joined with an
  // equals sign (--frames=12).
  ASSERT_TRUE(ParseHostOptions({"--screenshot", "out.png", "--frames=12", "--size", "800x450"}, o, error)) << error;
  EXPECT_EQ(o.screenshotPath, "out.png");
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 450);
  EXPECT_FALSE(o.headless);

  HostOptions shot;  // a screenshot alone is of the first frame
  ASSERT_TRUE(ParseHostOptions({"--screenshot", "a.png"}, shot, error));
  EXPECT_EQ(shot.frames, 1);

  HostOptions help;
  // Asking for help parses successfully, so it comes back as a flag for the caller to act on and
  // not through error.
  ASSERT_TRUE(ParseHostOptions({"-h"}, help, error));
  EXPECT_TRUE(help.help);
  HostOptions headless;
  ASSERT_TRUE(ParseHostOptions({"--headless"}, headless, error));
  EXPECT_TRUE(headless.headless);
  // -1 means no --frames was given. It lies outside the accepted 1 to 1000000000, so it cannot be
  // mistaken for a requested count.
  EXPECT_EQ(headless.frames, -1);
  EXPECT_TRUE(headless.start.empty());
  EXPECT_TRUE(headless.touchesPath.empty());
  HostOptions touches;
  ASSERT_TRUE(ParseHostOptions({"--touches=drag.json", "--frames", "5"}, touches, error)) << error;
  EXPECT_EQ(touches.touchesPath, "drag.json");
}

// The host keeps --start's words as written: which words name a match is the game's to say.
TEST(HostOptions, StartIsKeptForTheGameToJudge) {
  for (const char* value : {"singleplayer", "mission:40", "anything"}) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(ParseHostOptions({"--start", value, "--frames", "3"}, o, error)) << error;
    EXPECT_EQ(o.start, value);
    HostOptions joined;
    ASSERT_TRUE(ParseHostOptions({std::string("--start=") + value}, joined, error)) << error;
    EXPECT_EQ(joined.start, value);
  }
  HostOptions o;
  std::string error;
  EXPECT_FALSE(ParseHostOptions({"--start"}, o, error));
  EXPECT_EQ(error, "--start needs a match to start");
  // --headless must not be swallowed as the match name, or a forgotten value would silently cost
  // the next option.
  EXPECT_FALSE(ParseHostOptions({"--start", "--headless"}, o, error)) << "an option is not a value";
}

// Error texts are compared whole, and those for bad numbers and sizes end with the value exactly
// as typed.
TEST(HostOptions, MistakesAreRefusedWhileReading) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The rows sit on the edges of the rules: 0 is one below the smallest frame count and 8193 one
  // above the largest side. The twenty-digit count does not fit in 64 bits, so it must be refused
  // and not wrapped. 0x10 and 8e2 are spellings that C number parsing can accept, but here plain
  // digits are required. In the last row each option is fine alone and the combination is what
  // fails.
  const Case cases[] = {
      {{"--frames", "0"}, "--frames needs a whole number from 1 to 1000000000, not 0"},
      {{"--frames", "1.5"}, "--frames needs a whole number from 1 to 1000000000, not 1.5"},
      {{"--frames", "0x10"}, "--frames needs a whole number from 1 to 1000000000, not 0x10"},
      {{"--frames", "99999999999999999999"}, "--frames needs a whole number from 1 to 1000000000, not 99999999999999999999"},
      {{"--screenshot"}, "--screenshot needs a file name"},
      {{"--size", "800"}, "--size needs WIDTHxHEIGHT, each from 16 to 8192, not 800"},
      {{"--size", "800x8193"}, "--size needs WIDTHxHEIGHT, each from 16 to 8192, not 800x8193"},
      {{"--size", "8e2x450"}, "--size needs WIDTHxHEIGHT, each from 16 to 8192, not 8e2x450"},
      {{"--size", "800x450x2"}, "--size needs WIDTHxHEIGHT, each from 16 to 8192, not 800x450x2"},
      {{"--fullscreen"}, "unknown option --fullscreen (see --help)"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--headless", "--screenshot", "x.png", "--frames", "3"},
       "--screenshot needs a window and cannot be combined with --headless"},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(ParseHostOptions(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(HostOptions, UsageListsEveryOptionAfterItsSynopsis) {
  const std::string usage = HostUsage("siegeline");
  // With a start position of 0, rfind can match only at the very beginning, so this tests for a
  // prefix.
  EXPECT_EQ(usage.rfind("usage: siegeline [", 0), 0u);
  // The first blank line divides the synopsis from the explanations; the searches below use it to
  // tell the two apart.
  const size_t body = usage.find("\n\n");
  ASSERT_NE(body, std::string::npos);
  for (const char* option : {"--screenshot FILE", "--frames N", "--size WxH", "--touches FILE", "--headless", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Searching from the blank line onwards means a mention in the synopsis alone does not pass.
    EXPECT_NE(usage.find(option, body), std::string::npos) << option << " is explained";
  }
  EXPECT_EQ(usage.find("--start"), std::string::npos) << "a program without matches lists no --start";
  const std::string game = HostUsage("siegeline", "singleplayer or mission:N");
  const size_t gameBody = game.find("\n\n");
  // A missing [--start MATCH] gives npos, which is never below gameBody, so absence fails here as
  // well as a wrong position.
  EXPECT_LT(game.find("[--start MATCH]"), gameBody);
  EXPECT_NE(game.find("singleplayer or mission:N", gameBody), std::string::npos);
  size_t lineStart = 0;
  for (size_t end; (end = game.find('\n', lineStart)) < gameBody; lineStart = end + 1)
    EXPECT_LE(end - lineStart, 80u) << "the synopsis fits a terminal: " << game.substr(lineStart, end - lineStart);
}

}  // namespace
}  // namespace engine
