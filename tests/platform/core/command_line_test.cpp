// Numbers and option shapes the command lines of siegeline and siegeline-sim accept and refuse.
#include "platform/core/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace engine {
namespace {

// The largest int64_t is itself a legal upper bound, so the cases at and just past it test
// overflow rather than the range check.
constexpr int64_t kBig = std::numeric_limits<int64_t>::max();

// An optional leading minus and then digits alone make a number. Leading zeros are allowed and
// stay decimal, so "007" is 7. A plus sign, spaces, a fraction, an exponent or a hex prefix refuse
// the whole text instead of yielding the digits read so far.
TEST(ParseWholeNumber, DecimalDigitsInRangeOnly) {
  struct Case {
    const char* text;
    int64_t min, max;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"0", 0, 10, 0},
      {"10", 0, 10, 10},
      {"007", 0, 10, 7},
      {"-3", -5, 5, -3},
      {"11", 0, 10, std::nullopt},
      {"-3", 0, 10, std::nullopt},
      {"9223372036854775807", 0, kBig, kBig},
      {"9223372036854775808", 0, kBig, std::nullopt},   // one past the largest: no wrap to negative
      {"99999999999999999999", 0, kBig, std::nullopt},
      {"1.5", 0, 10, std::nullopt},
      {"1e3", 0, 10000, std::nullopt},
      {"0x10", 0, 100, std::nullopt},
      {"inf", 0, kBig, std::nullopt},
      {"+5", 0, 10, std::nullopt},
      {" 5", 0, 10, std::nullopt},
      {"5 ", 0, 10, std::nullopt},
      {"", 0, 10, std::nullopt},
      {"-", -5, 5, std::nullopt},
      {"--5", -10, 10, std::nullopt},
  };
  // Comparing optionals keeps a refusal apart from a parsed 0. The quotes in the message make the
  // empty and the space-padded texts visible.
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
}

// Unlike whole numbers, decimals may carry an exponent or start with the point. Infinity, NaN, hex
// floats, a plus sign and trailing characters are still refused.
TEST(ParseDecimal, FiniteDecimalsInRangeOnly) {
  struct Case {
    const char* text;
    std::optional<double> expected;  // in [0.0001, 1]
  };
  const Case cases[] = {
      {"0.5", 0.5}, {"1", 1.0}, {".25", 0.25}, {"1e-3", 0.001}, {"2.5E-2", 0.025},
      {"1e-300", std::nullopt},  // representable, but outside the range
      {"1e-400", std::nullopt},  // not even representable
      {"1.5", std::nullopt},     {"-0.5", std::nullopt},  {"0", std::nullopt},
      {"inf", std::nullopt},     {"nan", std::nullopt},   {"0x0.1p0", std::nullopt},
      {"+0.5", std::nullopt},    {"0.5s", std::nullopt},  {"", std::nullopt},
      {"1e", std::nullopt},      {"0.5.1", std::nullopt},
  };
  // The comparison is exact, so the parser must round a text to the same double as the compiler
  // does the literal.
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, 0.0001, 1), c.expected) << '"' << c.text << '"';
}

// Reads a line the way the programs do: --count (0..100), --rate (0.5..2), --name, --quiet.
std::string Read(std::vector<std::string> args, int64_t* count = nullptr, std::string* name = nullptr) {
  CommandLine line(std::move(args));
  while (line.Next()) {
    if (line.Is("--count")) {
      // The target is written only when a value was accepted, so a caller's initial value survives
      // a mistake. It may be null when only the error text matters.
      if (auto v = line.WholeNumber(0, 100); v && count) *count = *v;
    } else if (line.Is("--rate")) {
      // The value is dropped on purpose: a refusal still reaches the caller through Error().
      line.Decimal(0.5, 2);
    } else if (line.Is("--name")) {
      // The argument is the wording that follows "needs" in the message, as in "--name needs a
      // name".
      if (auto v = line.Text("a name"); v && name) *name = *v;
    } else if (line.Is("--quiet")) {
      line.Flag();
    } else {
      line.Unknown();
    }
  }
  // An empty string means that the whole line was accepted.
  return line.Error();
}

TEST(CommandLine, ValuesComeSeparateOrAfterAnEqualsSign) {
  int64_t count = -1;
  std::string name;
  // Only the first equals sign separates the option from its value, so "--name=a=b" gives "a=b".
  EXPECT_EQ(Read({"--count", "7", "--name=a=b", "--quiet"}, &count, &name), "");
  EXPECT_EQ(count, 7);
  EXPECT_EQ(name, "a=b");
  EXPECT_EQ(Read({"--count=12"}, &count), "");
  EXPECT_EQ(count, 12);
  // The short -h is already spelled --help when it is reported. Read has no branch for it, so it
  // ends in Unknown().
  EXPECT_EQ(Read({"-h"}), "unknown option --help (see --help)");
}

TEST(CommandLine, EachMistakeIsNamedWithWhatWasExpected) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A value that is absent or empty gives the bare "needs" message, while one that was read and
  // refused is quoted after "not". "--quiet" after "--count" counts as an absent value, but "-3"
  // is taken as a value and fails the range. Two dashes and a name make an unknown option,
  // reported without its "=3"; "-x" and a bare "--" are unexpected arguments.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus (see --help)"},
      {{"--bogus", "3"}, "unknown option --bogus (see --help)"},
      {{"--bogus=3"}, "unknown option --bogus (see --help)"},
      {{"extra"}, "unexpected argument extra (see --help)"},
      {{"--count", "3", "extra"}, "unexpected argument extra (see --help)"},
      {{"-x"}, "unexpected argument -x (see --help)"},
      {{"--"}, "unexpected argument -- (see --help)"},
      {{"--count"}, "--count needs a whole number from 0 to 100"},
      {{"--count", "--quiet"}, "--count needs a whole number from 0 to 100"},
      {{"--count", "-3"}, "--count needs a whole number from 0 to 100, not -3"},
      {{"--count="}, "--count needs a whole number from 0 to 100"},
      {{"--name", ""}, "--name needs a name"},
      {{"--count", "1.5"}, "--count needs a whole number from 0 to 100, not 1.5"},
      {{"--count", "101"}, "--count needs a whole number from 0 to 100, not 101"},
      {{"--rate", "inf"}, "--rate needs a number from 0.5 to 2, not inf"},
      {{"--rate", "3"}, "--rate needs a number from 0.5 to 2, not 3"},
      {{"--name"}, "--name needs a name"},
      {{"--name="}, "--name needs a name"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      // The first mistake is the one reported.
      {{"--count", "x", "--bogus"}, "--count needs a whole number from 0 to 100, not x"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Joins the arguments so that a failure shows the command line that caused it.
    for (const std::string& a : c.args) shown += a + ' ';
    EXPECT_EQ(Read(c.args), c.error) << shown;
  }
}

}  // namespace
}  // namespace engine
