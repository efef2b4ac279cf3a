/*
 * Runs a series of matches as child processes of the sim and boils their JSON reports down to one
 * summary. RunMatchSeries gives each child the parent's own arguments with the series options
 * taken out and its own seed put in, then reads each child's standard output as a report. The
 * first failed match in seed order ends the series with an error and no summary. SummariseMatches
 * needs only the reports, so it also works on ones collected elsewhere.
 */
#include "app/sim/match_series.h"

#include <array>
#include <cmath>
#include <string_view>

#include "platform/core/child_process.h"

namespace {

// Options that name the series rather than one of its matches, and whether they take a value.
struct SeriesOption {
  std::string_view name;
  bool takesValue;
};
// --seed and --json are listed because SeriesMatchArgs adds its own. --matches must go, or each
// child would start a series itself.
constexpr std::array<SeriesOption, 4> kSeriesOptions{
    {{"--matches", true}, {"--jobs", true}, {"--seed", true}, {"--json", false}}};

double Round(double value) { return std::round(value * 1e6) / 1e6; }

// Skips trailing newlines, then takes what follows the newline before: "a\nb\n" gives "b". Text
// that is empty or only newlines gives "".
std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Points into the report, so the result is good only while that report lives. Null when the list
// or the side is absent, which Number then reads as 0.
const engine::JsonValue* Side(const engine::JsonValue& report, size_t side) {
  const engine::JsonValue* sides = report.Find("sides");
  return sides && side < sides->Items().size() ? &sides->Items()[side] : nullptr;
}

double Number(const engine::JsonValue* object, std::string_view key) {
  const engine::JsonValue* value = object ? object->Find(key) : nullptr;
  return value ? value->AsNumber() : 0;
}

}  // namespace

std::vector<std::string> SeriesMatchArgs(const std::vector<std::string>& args, uint64_t seed) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < args.size(); ++i) {
    bool dropped = false;
    for (const SeriesOption& option : kSeriesOptions) {
      if (args[i] == option.name) {
        // Steps over the value in the "--seed 5" form. If the value is missing at the end of the
        // list, the index passes the end and the loop stops.
        if (option.takesValue) ++i;
        dropped = true;
        break;
      }
      // Catches the "--seed=5" form, where the value sits in the same argument. Asking for '='
      // right after the name keeps a longer option that merely begins the same way; "--match" is
      // shorter than "--matches" and so is kept too.
      if (option.takesValue && args[i].size() > option.name.size() && args[i].starts_with(option.name) &&
          args[i][option.name.size()] == '=') {
        dropped = true;
        break;
      }
    }
    if (!dropped) kept.push_back(args[i]);
  }
  kept.insert(kept.end(), {"--seed", std::to_string(seed), "--json"});
  return kept;
}

std::optional<engine::JsonValue> RunMatchSeries(const SimOptions& options, const std::vector<std::string>& args,
                                                const std::string& sim, std::string& error) {
  if (sim.empty()) {
    error = "the sim cannot find its own executable to run the matches";
    return std::nullopt;
  }
  std::vector<engine::ChildCommand> commands;
  for (int64_t i = 0; i < options.matches; ++i)
    commands.push_back({sim, SeriesMatchArgs(args, options.seed + static_cast<uint64_t>(i))});
  const std::vector<engine::ChildResult> results = engine::RunChildren(commands, static_cast<int>(options.jobs));
  std::vector<engine::JsonValue> reports;
  for (size_t i = 0; i < results.size(); ++i) {
    // The seed is worked out from the result's position, so results have to stand in the order of
    // the commands: with a first seed of 10, result 2 is the match of seed 12.
    const std::string seed = std::to_string(options.seed + i);
    const engine::ChildResult& r = results[i];
    if (r.exitCode != 0) {
      const std::string why = LastLine(r.errors);
      error = "the match of seed " + seed + " failed (exit code " + std::to_string(r.exitCode) + ")" +
              (why.empty() ? "" : ": " + why);
      return std::nullopt;
    }
    std::string parseError;
    std::optional<engine::JsonValue> report = engine::JsonValue::Parse(r.output, parseError);
    // Valid JSON is not enough; state_hash marks it as a match report. When only that key is
    // missing, parseError is empty and the message ends without a reason.
    if (!report || !report->Find("state_hash")) {
      error = "the match of seed " + seed + " printed no report" + (parseError.empty() ? "" : ": " + parseError);
      return std::nullopt;
    }
    reports.push_back(std::move(*report));
  }
  return SummariseMatches(reports, options.seed);
}

engine::JsonValue SummariseMatches(const std::vector<engine::JsonValue>& reports, uint64_t firstSeed) {
  using engine::JsonValue;
  std::array<int64_t, 2> wins{};
  int64_t timeouts = 0;
  std::array<double, 2> spawned{}, died{};
  double sum = 0;
  for (const JsonValue& report : reports) {
    const JsonValue* winner = report.Find("winner");
    // A winner that is missing, not a number or neither 0 nor 1 counts as a timeout, so wins and
    // timeouts together always add up to the number of reports.
    if (winner && winner->IsNumber() && (winner->AsInteger() == 0 || winner->AsInteger() == 1))
      ++wins[static_cast<size_t>(winner->AsInteger())];
    else
      ++timeouts;
    sum += Number(&report, "simulated_seconds");
    for (size_t s = 0; s < 2; ++s) {
      spawned[s] += Number(Side(report, s), "units_spawned");
      died[s] += Number(Side(report, s), "units_died");
    }
  }
  const double n = static_cast<double>(reports.size());
  const double mean = n > 0 ? sum / n : 0;
  double squares = 0;
  // A second pass, since the mean must be known first. Durations 100, 110 and 120 have mean 110
  // and squares 200, and 200 / 2 gives a deviation of 10; a single report gives 0.
  for (const JsonValue& report : reports) squares += std::pow(Number(&report, "simulated_seconds") - mean, 2);
  const double deviation = n > 1 ? std::sqrt(squares / (n - 1)) : 0;

  // Turns totals per side into means per match: 7 and 9 over two matches become [3.5, 4.5], and no
  // reports give zeros.
  const auto pair = [&](const std::array<double, 2>& totals) {
    JsonValue a = JsonValue::Array();
    for (double total : totals) a.Push(JsonValue::Real(n > 0 ? Round(total / n) : 0.0));
    return a;
  };
  JsonValue json = JsonValue::Object();
  json.Set("matches", JsonValue::Integer(static_cast<int64_t>(reports.size())));
  json.Set("first_seed", JsonValue::Integer(static_cast<int64_t>(firstSeed)));
  JsonValue winsJson = JsonValue::Array();
  for (int64_t w : wins) winsJson.Push(JsonValue::Integer(w));
  json.Set("wins", std::move(winsJson));
  json.Set("timeouts", JsonValue::Integer(timeouts));
  JsonValue duration = JsonValue::Object();
  duration.Set("mean", JsonValue::Real(Round(mean)));
  duration.Set("stddev", JsonValue::Real(Round(deviation)));
  json.Set("duration_seconds", std::move(duration));
  json.Set("units_spawned_mean", pair(spawned));
  json.Set("units_died_mean", pair(died));
  json.Set("reports", JsonValue::Array(reports));
  return json;
}
