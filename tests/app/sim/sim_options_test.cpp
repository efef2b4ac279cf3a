// siegeline-sim's command line: numbers in their stated ranges and nothing else.
#include "app/sim/sim_options.h"

#include <gtest/gtest.h>

namespace {

TEST(SimOptions, ValuesInRangeAreRead) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimOptions({"--frames", "0", "--dt=0.0001", "--seed", "9223372036854775807"}, o, error)) << error;
  EXPECT_EQ(o.frames, 0);
  EXPECT_FLOAT_EQ(o.frameTime, 0.0001f);
  EXPECT_EQ(o.seed, 9223372036854775807ull);
  SimOptions defaults;
  ASSERT_TRUE(ParseSimOptions({}, defaults, error));
  EXPECT_EQ(defaults.frames, 600);
  EXPECT_EQ(defaults.seed, 1u);
  SimOptions help;
  ASSERT_TRUE(ParseSimOptions({"--help"}, help, error));
  EXPECT_TRUE(help.help);
}

TEST(SimOptions, NumbersOutsideTheirRangeOrFormAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const char* frames = "--frames needs a whole number from 0 to 1000000000, not ";
  const char* seed = "--seed needs a whole number from 0 to 9223372036854775807, not ";
  const char* dt = "--dt needs a number from 0.0001 to 1, not ";
  const Case cases[] = {
      {{"--frames", "99999999999999999999"}, frames},
      {{"--frames", "1e30"}, frames},
      {{"--frames", "inf"}, frames},
      {{"--frames", "9223372036854775807"}, frames},
      {{"--frames", "1.5"}, frames},
      {{"--frames", "0x10"}, frames},
      {{"--frames", "-3"}, frames},
      {{"--seed", "99999999999999999999999"}, seed},
      {{"--seed", "-1"}, seed},
      {{"--dt", "1e-300"}, dt},
      {{"--dt", "0"}, dt},
      {{"--dt", "nan"}, dt},
      {{"--dt", "2"}, dt},
      {{"--bogus"}, "unknown option --bogus (see --help)"},
      {{"extra"}, "unexpected argument extra (see --help)"},
      {{"--frames"}, "--frames needs a whole number from 0 to 1000000000"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(ParseSimOptions(c.args, o, error)) << c.args[0];
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(o.frames, 600) << "a refused value is not half taken";
  }
}

TEST(SimOptions, UsageStatesEveryRange) {
  const std::string usage = SimUsage();
  for (const char* range : {"0 to 1000000000", "0.0001 to 1", "0 to 9223372036854775807"})
    EXPECT_NE(usage.find(range), std::string::npos) << range;
}

}  // namespace
