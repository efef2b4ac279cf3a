// siegeline-sim's command line: numbers in their stated ranges and nothing else.
#include "app/sim/sim_options.h"

#include <gtest/gtest.h>

namespace {

// The values sit on the edges of their ranges: 0 frames and a step of 0.0001 are the lowest
// accepted, and the seed is the largest signed 64-bit number. Both spellings, a separate word and
// =, are used in one command.
TEST(SimOptions, ValuesInRangeAreRead) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimOptions({"--frames", "0", "--dt=0.0001", "--seed", "9223372036854775807"}, o, error)) << error;
  EXPECT_EQ(o.frames, 0);
  EXPECT_FLOAT_EQ(o.frameTime, 0.0001f);
  EXPECT_EQ(o.seed, 9223372036854775807ull);
  EXPECT_FALSE(o.match);
  // An empty command line is valid and leaves the defaults standing.
  SimOptions defaults;
  ASSERT_TRUE(ParseSimOptions({}, defaults, error));
  EXPECT_EQ(defaults.frames, 600);
  EXPECT_EQ(defaults.seed, 1u);
  SimOptions help;
  ASSERT_TRUE(ParseSimOptions({"--help"}, help, error));
  EXPECT_TRUE(help.help);
}

// Drawing does not depend on --match: the flag is accepted with a match and with a plain run of
// frames. SimRenderChoice turns it into the headless renderer, and its absence into none at all.
TEST(SimOptions, DrawIsOffUnlessAskedForWithOrWithoutAMatch) {
  std::string error;
  SimOptions defaults;
  ASSERT_TRUE(ParseSimOptions({"--match"}, defaults, error)) << error;
  EXPECT_FALSE(defaults.draw);
  EXPECT_EQ(SimRenderChoice(defaults), engine::RenderChoice::None);
  SimOptions match;
  ASSERT_TRUE(ParseSimOptions({"--match", "--draw"}, match, error)) << error;
  EXPECT_TRUE(match.draw);
  EXPECT_EQ(SimRenderChoice(match), engine::RenderChoice::Headless);
  SimOptions world;
  ASSERT_TRUE(ParseSimOptions({"--draw", "--frames", "5"}, world, error)) << error;
  EXPECT_TRUE(world.draw);
  // The option is a bare flag, so even a value that reads like consent is refused.
  SimOptions refused;
  EXPECT_FALSE(ParseSimOptions({"--draw=yes"}, refused, error));
  EXPECT_NE(SimUsage().find("--draw"), std::string::npos);
}

// One command carries the match options together with --seed and --dt, which a match shares with a
// plain run; --frames is the one that a match refuses.
TEST(SimOptions, AMatchReadsItsOwnOptions) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimOptions({"--match", "--mission", "36", "--profile=p.dat", "--max-seconds", "30.5", "--json",
                               "--hash-every", "60", "--seed", "4", "--dt", "0.01", "--spawn", "--volleys"},
                              o, error))
      << error;
  EXPECT_TRUE(o.match);
  EXPECT_EQ(o.start.kind, MatchStart::Kind::Mission);
  EXPECT_EQ(o.start.mission, 35) << "counted from 1 on the command line, stored from 0";
  EXPECT_EQ(o.profilePath, "p.dat");
  EXPECT_DOUBLE_EQ(o.maxSeconds, 30.5);
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.hashEvery, 60);
  EXPECT_EQ(o.seed, 4u);
  EXPECT_TRUE(o.spawn);
  EXPECT_TRUE(o.volleys);

  SimOptions defaults;
  ASSERT_TRUE(ParseSimOptions({"--match"}, defaults, error)) << error;
  EXPECT_EQ(defaults.start.kind, MatchStart::Kind::Singleplayer) << "the default hand, outside the campaign";
  EXPECT_DOUBLE_EQ(defaults.maxSeconds, 600);
  EXPECT_FALSE(defaults.json);
  EXPECT_EQ(defaults.hashEvery, 0);
  EXPECT_TRUE(defaults.profilePath.empty());
  EXPECT_FALSE(defaults.spawn || defaults.volleys) << "without them nobody plays";
  // Both values are the lowest allowed: a limit of 0 seconds is accepted, and mission 1 becomes
  // index 0.
  SimOptions zero;
  ASSERT_TRUE(ParseSimOptions({"--match", "--max-seconds", "0", "--mission", "1"}, zero, error)) << error;
  EXPECT_EQ(zero.start.mission, 0);
}

// One command line that must be refused. The name becomes part of the test's name, so it has to be
// unique within its suite and made of letters and digits.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;  // the message starts with it
  bool combination = false;  // the values were fine, their combination is not
};

// The two suites instantiated below share this fixture, each under its own prefix.
class SimOptionsRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SimOptionsRefused, NamesTheMistakeAndTakesNothingHalfway) {
  SimOptions o;
  std::string error;
  EXPECT_FALSE(ParseSimOptions(GetParam().args, o, error));
  // rfind with position 0 matches only at the start of the message, so a case may give just the
  // beginning and leave out the refused value that follows.
  EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
  // In a combination each value is valid by itself and may already be stored when the clash is
  // found: --frames 3 --match can leave frames at 3. The checks for untouched defaults therefore
  // apply only to refused values.
  if (GetParam().combination) return;
  EXPECT_EQ(o.frames, 600) << "a refused value is not half taken";
  EXPECT_DOUBLE_EQ(o.maxSeconds, 600);
  EXPECT_EQ(o.start.kind, MatchStart::Kind::Singleplayer);
}

// These beginnings stop after "not ", just before the refused value, so one text serves every bad
// value of an option. A changed range has to be changed here too, and in the range list of the
// usage test.
const char* kFrames = "--frames needs a whole number from 0 to 1000000000, not ";
const char* kSeed = "--seed needs a whole number from 0 to 9223372036854775807, not ";
const char* kDt = "--dt needs a number from 0.0001 to 1, not ";
// The range is the one the user types, counted from 1; the stored index runs from 0 to 35.
const char* kMission = "--mission needs a whole number from 1 to 36, not ";
const char* kSeconds = "--max-seconds needs a number from 0 to 86400, not ";
const char* kHashEvery = "--hash-every needs a whole number from 1 to 1000000000, not ";

// The number cases cover different ways to go wrong. Twenty nines do not fit in 64 bits, while
// 9223372036854775807 fits but is far above 1000000000, so it would be caught only by a range
// check made before narrowing to a smaller type. 1e30, inf and 0x10 are forms that a lenient
// number parser accepts. nan compares false with both bounds, so a test for "below or above" would
// let it through. FramesWithMatch puts --match last: the clash must be found whatever the order.
// FramesWithoutValue has no value to quote, so its text ends before "not".
INSTANTIATE_TEST_SUITE_P(
    Cases, SimOptionsRefused,
    testing::Values(RefusedCase{"HugeFrames", {"--frames", "99999999999999999999"}, kFrames},
                    RefusedCase{"ExponentFrames", {"--frames", "1e30"}, kFrames},
                    RefusedCase{"InfiniteFrames", {"--frames", "inf"}, kFrames},
                    RefusedCase{"Int64Frames", {"--frames", "9223372036854775807"}, kFrames},
                    RefusedCase{"FractionFrames", {"--frames", "1.5"}, kFrames},
                    RefusedCase{"HexFrames", {"--frames", "0x10"}, kFrames},
                    RefusedCase{"NegativeFrames", {"--frames", "-3"}, kFrames},
                    RefusedCase{"HugeSeed", {"--seed", "99999999999999999999999"}, kSeed},
                    RefusedCase{"NegativeSeed", {"--seed", "-1"}, kSeed},
                    RefusedCase{"TinyDt", {"--dt", "1e-300"}, kDt},
                    RefusedCase{"ZeroDt", {"--dt", "0"}, kDt},
                    RefusedCase{"NanDt", {"--dt", "nan"}, kDt},
                    RefusedCase{"LongDt", {"--dt", "2"}, kDt},
                    RefusedCase{"MissionZero", {"--match", "--mission", "0"}, kMission},
                    RefusedCase{"MissionPastTheLast", {"--match", "--mission", "37"}, kMission},
                    RefusedCase{"MissionWord", {"--match", "--mission", "mission:3"}, kMission},
                    RefusedCase{"NegativeSeconds", {"--match", "--max-seconds", "-1"}, kSeconds},
                    RefusedCase{"NanSeconds", {"--match", "--max-seconds", "nan"}, kSeconds},
                    RefusedCase{"TooManySeconds", {"--match", "--max-seconds", "1e7"}, kSeconds},
                    RefusedCase{"HashEveryZero", {"--match", "--hash-every", "0"}, kHashEvery},
                    RefusedCase{"ProfileWithoutFile", {"--match", "--profile"}, "--profile needs a save file"},
                    RefusedCase{"JsonWithValue", {"--match", "--json=yes"}, "--json takes no value"},
                    RefusedCase{"MatchWithValue", {"--match=1"}, "--match takes no value"},
                    RefusedCase{"JsonWithoutMatch", {"--json"}, "--json needs --match", true},
                    RefusedCase{"SpawnWithoutMatch", {"--spawn"}, "--spawn needs --match", true},
                    RefusedCase{"VolleysWithValue", {"--match", "--volleys=2"}, "--volleys takes no value"},
                    RefusedCase{"MissionWithoutMatch", {"--mission", "3"}, "--mission needs --match", true},
                    RefusedCase{"SecondsWithoutMatch", {"--max-seconds", "3"}, "--max-seconds needs --match", true},
                    RefusedCase{"FramesWithMatch", {"--frames", "3", "--match"}, "--frames cannot be combined with --match", true},
                    RefusedCase{"Unknown", {"--bogus"}, "unknown option --bogus (see --help)"},
                    RefusedCase{"StrayWord", {"extra"}, "unexpected argument extra (see --help)"},
                    RefusedCase{"FramesWithoutValue", {"--frames"}, "--frames needs a whole number from 0 to 1000000000"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Who plays side 0, and a series of matches.
INSTANTIATE_TEST_SUITE_P(
    SidesAndSeries, SimOptionsRefused,
    testing::Values(RefusedCase{"Side0Word", {"--match", "--side0", "robot"}, "--side0: \"robot\" is not one of none, computer"},
                    RefusedCase{"Side0WithoutValue", {"--match", "--side0"}, "--side0 needs none or computer"},
                    RefusedCase{"Side0WithoutMatch", {"--side0", "computer"}, "--side0 needs --match", true},
                    RefusedCase{"Mission0Zero", {"--match", "--mission0", "0"}, "--mission0 needs a whole number from 1 to 36, not "},
                    RefusedCase{"Mission0PastTheLast", {"--match", "--mission0=37"}, "--mission0 needs a whole number from 1 to 36, not "},
                    RefusedCase{"Mission0AndProfile", {"--match", "--mission0", "2", "--profile", "p.dat"},
                                "--mission0 and --profile both name side 0's hand", true},
                    RefusedCase{"NoMatches", {"--match", "--matches", "0"}, "--matches needs a whole number from 1 to 100000, not "},
                    RefusedCase{"FractionMatches", {"--match", "--matches", "2.5"}, "--matches needs a whole number from 1 to 100000, not "},
                    RefusedCase{"NoJobs", {"--match", "--matches", "4", "--jobs", "0"}, "--jobs needs a whole number from 1 to 64, not "},
                    RefusedCase{"TooManyJobs", {"--match", "--jobs=65"}, "--jobs needs a whole number from 1 to 64, not "},
                    RefusedCase{"MatchesWithoutMatch", {"--matches", "3"}, "--matches needs --match", true},
                    RefusedCase{"MatchesWithHashEvery", {"--match", "--matches", "3", "--hash-every", "5"},
                                "--hash-every cannot be combined with --matches", true}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Values from inside the ranges and the upper edge of --mission0, again in both spellings.
TEST(SimOptions, SidesAndSeriesAreRead) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimOptions({"--match", "--side0=computer", "--mission0", "36", "--matches", "20", "--jobs", "4"}, o, error))
      << error;
  EXPECT_EQ(o.side0, SimOptions::Side0::Computer);
  EXPECT_EQ(o.mission0, 35) << "counted from 1 on the command line, stored from 0";
  EXPECT_EQ(o.matches, 20);
  EXPECT_EQ(o.jobs, 4);
  SimOptions defaults;
  // --side0 none is given outright, so this checks that the word is read; the other fields below
  // show their defaults.
  ASSERT_TRUE(ParseSimOptions({"--match", "--side0", "none"}, defaults, error)) << error;
  EXPECT_EQ(defaults.side0, SimOptions::Side0::None);
  // -1 marks that no mission was given. 0 could not do so, since it is the stored form of mission
  // 1.
  EXPECT_EQ(defaults.mission0, -1) << "side 0 plays its profile's hand";
  EXPECT_EQ(defaults.matches, 1);
  EXPECT_EQ(defaults.jobs, 1);
}

TEST(SimOptions, UsageStatesEveryRange) {
  const std::string usage = SimUsage();
  // The ranges are searched as plain text, so the usage has to word them exactly like this, with
  // the same digits and "to" between them.
  for (const char* range : {"0 to 1000000000", "0.0001 to 1", "0 to 9223372036854775807", "1 to 36", "0 to 86400"})
    EXPECT_NE(usage.find(range), std::string::npos) << range;
  // The first blank line ends the synopsis and starts the explanations. If the usage had none,
  // body would be npos and the search from there would fail for each option.
  const size_t body = usage.find("\n\n");
  // The placeholder belongs to the searched text: the space and N keep --mission N from being
  // found inside --mission0 N.
  for (const char* option : {"--match", "--mission N", "--profile FILE", "--max-seconds S", "--json", "--hash-every N",
                             "--mission0 N", "--matches K", "--jobs J"}) {
    // A missing option gives npos, the largest size_t, which is never below body, so absence fails
    // here as well as a first mention that comes too late.
    EXPECT_LT(usage.find(option), body) << option << " is in the synopsis";
    EXPECT_NE(usage.find(option, body), std::string::npos) << option << " is explained";
  }
}

}  // namespace
