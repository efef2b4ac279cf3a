/*
 * Walks a list of words with a cursor. Next reads one option name and any value joined to it by an
 * equals sign; the caller then asks for the kind of value it expects, which uses the joined part
 * or consumes the following word. Mistakes end up in a single error string, and once that is set
 * Next returns false, so a caller's loop ends by itself.
 */
#include "platform/core/command_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

// Gives range limits in messages a short form: 0.5 prints as "0.5", where std::to_string would
// print "0.500000".
std::string FormatDecimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min, int64_t max) {
  // The sign is split off just for the digit check. The whole text is parsed below, so the lowest
  // int64_t, whose positive counterpart does not fit, can still be read.
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  // Catches a lone "-" as well as empty text.
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  int64_t value = 0;
  // from_chars reports overflow instead of wrapping, so "99999999999999999999" is out of range.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<double> ParseDecimal(std::string_view text, double min, double max) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;  // keeps out "inf", "nan" and "0x10"
  }
  // strtod would accept a leading plus. One inside the exponent, as in "1e+3", is fine.
  if (text.front() == '+') return std::nullopt;
  // Not from_chars: the browser build's libc++ has no floating-point one. strtod reads the
  // characters let through above the same way, and the program never changes its locale.
  const std::string copy(text);
  char* end = nullptr;
  // strtod reports overflow through errno but does not reset it on success, so an older ERANGE
  // would otherwise be taken for this call's.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // The end check refuses text that is a number only in part, such as "1.2.3", and ERANGE refuses
  // "1e999".
  if (errno == ERANGE || end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

CommandLine::CommandLine(std::vector<std::string> args) : args_(std::move(args)) {}

CommandLine::CommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
}

bool CommandLine::Next() {
  // Cleared first, so that no name or value of the previous option remains after a false return.
  name_.clear();
  inlineValue_.reset();
  if (Failed() || next_ >= args_.size()) return false;
  const std::string& word = args_[next_++];
  if (word == "-h") {
    name_ = "--help";
    return true;
  }
  // Something must follow the dashes, so a bare "--" is refused, as is a word with a single dash
  // other than "-h".
  if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
    Fail("unexpected argument " + word + " (see --help)");
    return false;
  }
  const size_t equals = word.find('=');
  // Only the first equals sign splits: "--name=a=b" gives the name "--name" and the value "a=b".
  name_ = word.substr(0, equals);
  if (equals != std::string::npos) inlineValue_ = word.substr(equals + 1);
  return true;
}

bool CommandLine::Flag() {
  if (!inlineValue_) return true;
  Fail(name_ + " takes no value");
  return false;
}

std::optional<std::string> CommandLine::Value(std::string_view what) {
  // "--name=" holds an empty joined value, which is refused below and does not fall through to the
  // next word. A next word with a single dash is accepted, so "--offset -3" can pass a negative
  // number.
  if (inlineValue_ && !inlineValue_->empty()) return inlineValue_;
  // A following option is not taken as this one's value: "--screenshot --frames 3" is a
  // forgotten file name, not a file called "--frames".
  if (!inlineValue_ && next_ < args_.size() && !args_[next_].empty() && args_[next_].compare(0, 2, "--") != 0)
    return args_[next_++];
  Fail(name_ + " needs " + std::string(what));
  return std::nullopt;
}

std::optional<std::string> CommandLine::Text(std::string_view what) { return Value(what); }

std::optional<int64_t> CommandLine::WholeNumber(int64_t min, int64_t max) {
  const std::string what = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  const std::optional<std::string> text = Value(what);
  // Value has already recorded the mistake here; the message below is for a value that is present
  // but unusable.
  if (!text) return std::nullopt;
  std::optional<int64_t> v = ParseWholeNumber(*text, min, max);
  if (!v) Fail(name_ + " needs " + what + ", not " + *text);
  return v;
}

std::optional<double> CommandLine::Decimal(double min, double max) {
  const std::string what = "a number from " + FormatDecimal(min) + " to " + FormatDecimal(max);
  const std::optional<std::string> text = Value(what);
  if (!text) return std::nullopt;
  std::optional<double> v = ParseDecimal(*text, min, max);
  if (!v) Fail(name_ + " needs " + what + ", not " + *text);
  return v;
}

void CommandLine::Unknown() { Fail("unknown option " + name_ + " (see --help)"); }

void CommandLine::Fail(std::string message) {
  // Later mistakes are dropped, so a follow-on error cannot hide its cause.
  if (error_.empty()) error_ = std::move(message);
}

void PrintCommandLineError(std::string_view program, std::string_view message, std::string_view usage) {
  // A string_view need not end in a zero byte, so its length is passed as the precision.
  std::fprintf(stderr, "%.*s: error: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(message.size()), message.data());
  const size_t end = usage.find("\n\n");
  // Without an empty line, find returns npos and substr takes the whole text.
  const std::string_view synopsis = usage.substr(0, end);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(synopsis.size()), synopsis.data());
}

}  // namespace engine
