// The game's authored content: every card, attack, projectile and spell record, loaded once
// from content/ and immutable afterwards. Records point at each other directly; the
// pointers stay valid as long as the GameContent lives (hold it by shared_ptr).
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "match/attack_data_melee.h"
#include "match/attack_data_ranged.h"
#include "match/card.h"
#include "match/projectile_data.h"
#include "match/spell_data.h"

class GameContent {
 public:
  // Null when no card of that id was loaded.
  const Card* GetCard(Card::CardId id) const;
  // Every card in file order, the horse included (it is in neither catalogue).
  const std::vector<const Card*>& Cards() const { return cardList_; }

  // The two catalogues; their order matters (the default profile takes entries by index).
  const std::vector<const Card*>& AllAttackerCards() const { return allAttackerCards_; }
  const std::vector<const Card*>& AllDefenderCards() const { return allDefenderCards_; }

  // Records by the name they carry in their file; null when unknown.
  const AttackDataMelee* FindMeleeAttack(std::string_view name) const;
  const AttackDataRanged* FindRangedAttack(std::string_view name) const;
  const ProjectileData* FindProjectile(std::string_view name) const;
  const SpellData* FindSpell(std::string_view name) const;

  // Every record of a kind, in file order.
  const std::deque<AttackDataMelee>& MeleeAttacks() const { return meleeAttacks_; }
  const std::deque<AttackDataRanged>& RangedAttacks() const { return rangedAttacks_; }
  const std::deque<ProjectileData>& Projectiles() const { return projectiles_; }
  const std::deque<SpellData>& Spells() const { return spells_; }

  // The file name of a record (cards by their CardId name); "" for a record not owned here.
  std::string_view NameOf(const void* record) const;

  // Folder the content was read from, for messages.
  const std::string& Folder() const { return folder_; }

 private:
  friend class ContentLoader;
  friend class GameContentBuilder;  // content_loader.cpp fills the tables

  std::string folder_;
  // Deques: records never move once added, so the pointers between them stay valid.
  std::deque<Card> cards_;
  std::deque<AttackDataMelee> meleeAttacks_;
  std::deque<AttackDataRanged> rangedAttacks_;
  std::deque<ProjectileData> projectiles_;
  std::deque<SpellData> spells_;

  std::vector<const Card*> cardList_;
  std::vector<const Card*> allAttackerCards_;
  std::vector<const Card*> allDefenderCards_;
  std::map<std::string, const AttackDataMelee*, std::less<>> meleeByName_;
  std::map<std::string, const AttackDataRanged*, std::less<>> rangedByName_;
  std::map<std::string, const ProjectileData*, std::less<>> projectilesByName_;
  std::map<std::string, const SpellData*, std::less<>> spellsByName_;
  std::unordered_map<const void*, std::string> names_;
};
