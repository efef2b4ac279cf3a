// Campaign progress: missions are won in sequence, so one number says which is next.
#pragma once

#include <cstdint>

struct CampaignProfile {
  // Missions won so far; mission index `missionsCompleted` (from 0) is the next to play.
  int32_t missionsCompleted = 0;

  bool operator==(const CampaignProfile&) const = default;
};
