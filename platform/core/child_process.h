// Running copies of a program side by side and collecting what each printed: the sim's
// series of matches, one process per match.
//
//   std::vector<ChildCommand> commands = {{ThisExecutable(), {"--match", "--seed", "1"}}};
//   for (const ChildResult& r : RunChildren(commands, 4)) use(r.exitCode, r.output);
#pragma once

#include <string>
#include <vector>

namespace engine {

struct ChildCommand {
  std::string program;  // a path; not looked up on PATH
  std::vector<std::string> args;
};

struct ChildResult {
  // The child's exit code; -1 when it could not be started or was killed by a signal.
  int exitCode = -1;
  std::string output;  // everything it wrote to stdout
  std::string errors;  // everything it wrote to stderr, or why it could not be started
};

// Runs every command, at most `jobs` at a time, in the order given; each child inherits the
// environment. Results come back in the commands' order, whatever order the children end in.
std::vector<ChildResult> RunChildren(const std::vector<ChildCommand>& commands, int jobs);

// The running program's own executable (empty when the system does not say).
std::string ThisExecutable();

}  // namespace engine
