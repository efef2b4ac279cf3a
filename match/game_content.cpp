/*
 * Looks up loaded records by card id, by name or by address, and answers an unknown key with null
 * or an empty name.
 */
#include "match/game_content.h"

namespace {

template <typename T>
const T* Find(const std::map<std::string, const T*, std::less<>>& byName, std::string_view name) {
  // The map's std::less<> compares the string_view directly, so no std::string is built for the
  // search.
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

}  // namespace

const Card* GameContent::GetCard(Card::CardId id) const {
  for (const Card* card : cardList_) {
    if (card->cardId == id) return card;
  }
  return nullptr;
}

const AttackDataMelee* GameContent::FindMeleeAttack(std::string_view name) const { return Find(meleeByName_, name); }
const AttackDataRanged* GameContent::FindRangedAttack(std::string_view name) const { return Find(rangedByName_, name); }
const ProjectileData* GameContent::FindProjectile(std::string_view name) const { return Find(projectilesByName_, name); }
const SpellData* GameContent::FindSpell(std::string_view name) const { return Find(spellsByName_, name); }

std::string_view GameContent::NameOf(const void* record) const {
  auto it = names_.find(record);
  // The view points into names_, so it is valid only while this GameContent lives.
  return it == names_.end() ? std::string_view() : std::string_view(it->second);
}
