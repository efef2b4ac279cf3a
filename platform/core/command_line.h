// Reads a program's options one at a time: "--name value" and "--name=value", whole numbers
// and decimals within a stated range. The first mistake is kept as a message that names the
// option and, for numbers, the range; the program prints it its own way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Decimal digits with an optional leading '-', nothing else (no spaces, '+', hex or
// exponent), within [min, max].
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min, int64_t max);
// A finite decimal ("0.5", "1e-3", "-2") within [min, max]; no hex, "inf" or "nan".
std::optional<double> ParseDecimal(std::string_view text, double min, double max);

class CommandLine {
 public:
  // `args` without the program's own name.
  explicit CommandLine(std::vector<std::string> args);
  CommandLine(int argc, char** argv);

  // Moves to the next option; false at the end or on a word that is not an option (then
  // Failed()). Its name has the dashes ("--frames"); "-h" is read as "--help".
  bool Next();
  const std::string& Name() const { return name_; }
  bool Is(std::string_view name) const { return name_ == name; }

  // The current option takes no value: refuses "--headless=yes".
  bool Flag();
  // The current option's value, from "=value" or the next word. `what` says what it should be
  // ("a file name") in the message when it is missing.
  std::optional<std::string> Text(std::string_view what);
  std::optional<int64_t> WholeNumber(int64_t min, int64_t max);
  std::optional<double> Decimal(double min, double max);

  // Records that the current option is not one the program knows.
  void Unknown();
  // Records a mistake the program found itself (two options that cannot go together).
  void Fail(std::string message);
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  std::optional<std::string> Value(std::string_view what);

  std::vector<std::string> args_;
  size_t next_ = 0;
  std::string name_;
  std::optional<std::string> inlineValue_;
  std::string error_;
};

// Writes "<program>: error: <message>" and then the lines of `usage` up to its first empty
// line (the synopsis), to stderr.
void PrintCommandLineError(std::string_view program, std::string_view message, std::string_view usage);

}  // namespace engine
