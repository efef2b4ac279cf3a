// The sum of the frame phases' costs over a run, and the line the sim prints of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/world.h"

struct PhaseTotals {
  engine::FrameProfile sum;
  int64_t frames = 0;

  void Add(const engine::FrameProfile& frame);
  // "mean us per frame: total … | input … scenes … …".
  std::string MeansLine() const;
};
