// The game's rules for what it plays with when a save holds something odd: a well-formed file
// may carry any card id, any reserve and any mission count, and none of them may break a match.
// The match setup, the campaign and the save tool all judge a save here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/campaign_profile.h"
#include "profiles/profile.h"

class GameContent;

struct ProfileFinding {
  enum class Kind {
    NotAccepted,      // an array without 4 entries: the whole default profile is used
    WrongCardId,      // a slot's id is not in its catalogue: the default profile's card there
    ReserveClamped,   // a reserve outside 0-99
    MissionsClamped,  // campaign progress below 0 or beyond the last mission
  };
  Kind kind;
  // One line saying what is stored and what the game uses instead, lower case first.
  std::string text;
};

template <typename Record>
struct SaveJudgement {
  Record used;  // what the game plays with
  std::vector<ProfileFinding> findings;

  bool Valid() const { return findings.empty(); }
};

class ProfileCheck {
 public:
  static constexpr int32_t kMinReserve = 0;
  static constexpr int32_t kMaxReserve = 99;  // the hand's number texts stop there
  static constexpr int32_t kCampaignMissions = 36;
  // The game's log lines for the first two kinds of finding.
  static constexpr const char* kNotValidLine = "Loaded profile is not valid";
  static constexpr const char* kWrongCardIdLine = "Wrong CardId in profile";

  // Any defender card may man any floor, and a card may appear on several floors or in several
  // hand slots: the floors and the hand work with any card of their kind.
  static SaveJudgement<Profile> Judge(const Profile& stored, const GameContent& content);
  // Progress beyond the last mission reads as every mission won.
  static SaveJudgement<CampaignProfile> Judge(const CampaignProfile& stored);
};
