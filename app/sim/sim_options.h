// siegeline-sim's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimOptions {
  static constexpr int64_t kMaxFrames = 1000000000;
  static constexpr double kMinFrameTime = 0.0001, kMaxFrameTime = 1;

  int64_t frames = 600;
  float frameTime = 1.0f / 60.0f;
  uint64_t seed = 1;
  bool help = false;  // print the usage and run nothing
};

// What --help prints: a synopsis, an empty line, then every option.
std::string SimUsage();

// Reads --frames N, --dt SECONDS, --seed N and --help (each also as --name=value). False with
// `error` naming the mistake.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
