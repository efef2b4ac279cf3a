/*
 * Turns a stored save into the record the game plays with, plus a finding for each thing it had to
 * replace. Both judgements start from a copy of the stored record and change that copy, so the
 * caller's record stays as it was. A profile first passes a shape check, and failing it ends the
 * judgement at once with the whole default profile. After that the two loadouts and the reserves
 * are repaired slot by slot, while campaign progress is simply brought into range.
 */
#include "profiles/profile_check.h"

#include <algorithm>

#include "match/enum_names.h"
#include "match/game_content.h"

namespace {

using Kind = ProfileFinding::Kind;

// An id whose name comes back as "Unknown" is shown by its number, so an unnamed 200 reads "id
// 200, which names no card".
std::string CardText(Card::CardId id) {
  const std::string name = ToString(id);
  return name == "Unknown" ? "id " + std::to_string(static_cast<int>(id)) + ", which names no card," : name;
}

bool InCatalogue(const std::vector<const Card*>& catalogue, Card::CardId id) {
  return std::any_of(catalogue.begin(), catalogue.end(), [id](const Card* card) { return card->cardId == id; });
}

// Repairs the loadout in place. `defaults` is read at the loadout's own index, so it must be at
// least as long as the loadout; good slots keep their card and their position.
void CheckLoadout(const char* field, const char* kind, std::vector<Card::CardId>& loadout,
                  const std::vector<Card::CardId>& defaults, const std::vector<const Card*>& catalogue,
                  std::vector<ProfileFinding>& findings) {
  for (size_t i = 0; i < loadout.size(); ++i) {
    if (InCatalogue(catalogue, loadout[i])) continue;
    findings.push_back({Kind::WrongCardId, std::string(field) + "[" + std::to_string(i) + "]: " + CardText(loadout[i]) +
                                               " is not one of the " + kind + " cards; the game logs \"" +
                                               ProfileCheck::kWrongCardIdLine + "\" and uses the default " +
                                               ToString(defaults[i]) + " there"});
    // Comes after the finding, whose text still needs the stored id.
    loadout[i] = defaults[i];
  }
}

}  // namespace

SaveJudgement<Profile> ProfileCheck::Judge(const Profile& stored, const GameContent& content) {
  const Profile defaults = Profile::CreateDefaultProfile(content);
  SaveJudgement<Profile> judgement{stored, {}};
  if (!stored.IsValid()) {
    std::string arrays;
    const auto count = [&arrays](const char* field, size_t size) {
      // Arrays of the right size are left out of the text, so sizes 3, 4 and 5 give
      // "attackerLoadout has 3, attackerAmounts has 5".
      if (size == Profile::kLoadoutSize) return;
      arrays += (arrays.empty() ? "" : ", ") + std::string(field) + " has " + std::to_string(size);
    };
    count("attackerLoadout", stored.attackerLoadout.size());
    count("defenderLoadout", stored.defenderLoadout.size());
    count("attackerAmounts", stored.attackerAmounts.size());
    judgement.findings.push_back({Kind::NotAccepted, arrays + " entries, not 4; the game logs \"" + kNotValidLine +
                                                         "\" and uses the whole default profile"});
    judgement.used = defaults;
    return judgement;
  }
  Profile& used = judgement.used;
  CheckLoadout("attackerLoadout", "hand's unit", used.attackerLoadout, defaults.attackerLoadout,
               content.AllAttackerCards(), judgement.findings);
  CheckLoadout("defenderLoadout", "castle's defender", used.defenderLoadout, defaults.defenderLoadout,
               content.AllDefenderCards(), judgement.findings);
  for (size_t i = 0; i < used.attackerAmounts.size(); ++i) {
    const int32_t amount = used.attackerAmounts[i];
    // Both limits are allowed values: 0 and 99 pass without a finding, while -5 becomes 0 and 120
    // becomes 99.
    const int32_t clamped = std::clamp(amount, kMinReserve, kMaxReserve);
    if (clamped == amount) continue;
    judgement.findings.push_back({Kind::ReserveClamped, "attackerAmounts[" + std::to_string(i) + "]: " +
                                                            std::to_string(amount) + " is outside 0 to 99; the game uses " +
                                                            std::to_string(clamped)});
    used.attackerAmounts[i] = clamped;
  }
  return judgement;
}

SaveJudgement<CampaignProfile> ProfileCheck::Judge(const CampaignProfile& stored) {
  SaveJudgement<CampaignProfile> judgement{stored, {}};
  const int32_t missions = stored.missionsCompleted;
  if (missions < 0) {
    judgement.used.missionsCompleted = 0;
    judgement.findings.push_back(
        {Kind::MissionsClamped, "missionsCompleted " + std::to_string(missions) + " is below 0; the game reads it as 0"});
  } else if (missions > kCampaignMissions) {
    // A stored 40 is played as 36; 36 itself is in range and gives no finding.
    judgement.used.missionsCompleted = kCampaignMissions;
    judgement.findings.push_back({Kind::MissionsClamped, "missionsCompleted " + std::to_string(missions) +
                                                             " is more than the " + std::to_string(kCampaignMissions) +
                                                             " missions; the game reads it as " +
                                                             std::to_string(kCampaignMissions) + " (every mission won)"});
  }
  return judgement;
}
