// Reads content/ (cards.json, melee_attacks.json, ranged_attacks.json, projectiles.json,
// spells.json), resolves the names records use for each other and validates the result.
// Invalid content is never half-loaded: the result then holds no content and one line per
// problem, "<file>: <record>: <field>: <reason>".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "match/game_content.h"

struct ContentLoadResult {
  std::shared_ptr<const GameContent> content;  // null when errors is not empty
  std::vector<std::string> errors;

  bool Ok() const { return content != nullptr; }
};

class ContentLoader {
 public:
  static constexpr const char* kCardsFile = "cards.json";
  static constexpr const char* kMeleeAttacksFile = "melee_attacks.json";
  static constexpr const char* kRangedAttacksFile = "ranged_attacks.json";
  static constexpr const char* kProjectilesFile = "projectiles.json";
  static constexpr const char* kSpellsFile = "spells.json";

  // $SIEGELINE_CONTENT if set and not empty, else the source tree's content/ folder as
  // configured at build time if it exists, else "./content".
  static std::string ContentFolder();

  static ContentLoadResult LoadFolder(const std::string& folder);
  // The same from file texts keyed by file name (the five names above); a missing key is a
  // missing file. `folder` only prefixes the file names in messages.
  static ContentLoadResult LoadTexts(const std::map<std::string, std::string>& files, const std::string& folder);

  // The content of ContentFolder(), loaded on the first call and shared from then on.
  // When it is invalid every problem is logged at error level, followed by
  // "Content is not valid, the game cannot start", and the result is null (on every call).
  static std::shared_ptr<const GameContent> Shared();
};
