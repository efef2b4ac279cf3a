// A match of the test's own, kept away from the player's saves and from the tests before it:
// a data folder of its own (removed afterwards) and fresh statics, with "GameScene" set to
// start a match at once. Declare it before the world it guards, so the world goes first.
#pragma once

#include <filesystem>
#include <string_view>

#include "tests/support/env_guard.h"

class MatchSandbox {
 public:
  // The folder is <temp>/siegeline_<label>_<process id>, made empty.
  explicit MatchSandbox(std::string_view label);
  ~MatchSandbox();
  MatchSandbox(const MatchSandbox&) = delete;
  MatchSandbox& operator=(const MatchSandbox&) = delete;

  const std::filesystem::path& DataFolder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  EnvGuard dataDir_;
};
