// siegeline-save: shows a profile or campaign save file as JSON and writes one from JSON
// with the game's own writer, for players and maintainers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class SaveTool {
 public:
  // `args` excludes the program name. Returns the exit code: 0 done, 1 the file or the input
  // was rejected (nothing written), 2 wrong usage.
  static int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
};
