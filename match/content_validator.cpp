/*
 * Goes through the loaded content and notes each value or link that breaks a rule, as a problem
 * naming the file, the record, the field and the reason. Run judges the records kind by kind and
 * leaves the two catalogues for last. The checks only read the content and add to the shared
 * problem list, and none of them stops the run, so one pass can gather many problems. Records are
 * named by their address, which is why they travel by reference and are never copied on the way.
 */
#include "match/content_validator.h"

#include <set>
#include <string>

#include "match/content_loader.h"
#include "match/content_problems.h"
#include "match/enum_names.h"
#include "match/game_content.h"
#include "match/gvar.h"

namespace {

// std::to_string writes six decimals, so 7.25 arrives as 7.250000 and leaves as 7.25, while
// 0.0000001 arrives as 0.000000 and is shown as 0.
std::string Number(float value) {
  std::string text = std::to_string(value);
  // 1.500000 -> 1.5, 3.000000 -> 3
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The stripping of zeros halts at the point, so 10.000000 is 10. by now and loses just the
  // point; the zero of the ten stays.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

class Checker {
 public:
  Checker(const GameContent& content, ContentProblems& problems) : content_(content), problems_(problems) {}

  void Run() {
    for (const ProjectileData& data : content_.Projectiles()) Projectile(data);
    for (const SpellData& data : content_.Spells()) Spell(data);
    for (const AttackDataMelee& data : content_.MeleeAttacks()) Melee(data);
    for (const AttackDataRanged& data : content_.RangedAttacks()) Ranged(data);
    for (const Card* card : content_.Cards()) CardRecord(*card);
    Catalogues();
  }

 private:
  // The record pointer is a lookup key into the content's names and is not read through; an
  // address the content does not know gives an empty name.
  void Problem(const char* file, const void* record, std::string_view field, const std::string& reason) {
    problems_.Add(file, content_.NameOf(record), field, reason);
  }

  void Positive(const char* file, const void* record, const char* field, float value) {
    // Negating the comparison also catches NaN, for which value > 0 is false; a plain value <= 0
    // would let it pass. NotNegative and Chance use the same form.
    if (!(value > 0)) Problem(file, record, field, "must be greater than 0, got " + Number(value));
  }
  void NotNegative(const char* file, const void* record, const char* field, float value) {
    if (!(value >= 0)) Problem(file, record, field, "must not be negative, got " + Number(value));
  }
  void Chance(const char* file, const void* record, const char* field, float value) {
    if (!(value >= 0 && value <= 1)) Problem(file, record, field, "is a chance and must lie in [0, 1], got " + Number(value));
  }
  void DamageRange(const char* file, const void* record, const char* field, const MinMaxRange& range) {
    // The order is checked first and at most one problem is reported: 8 to 3 fails here, -5 to 10
    // fails below. Once min <= max and min >= 0 hold, max cannot be negative and needs no test of
    // its own. Equal ends are accepted.
    if (range.min > range.max) {
      Problem(file, record, field, "min " + Number(range.min) + " is above max " + Number(range.max));
    } else if (range.min < 0) {
      Problem(file, record, field, "damage must not be negative, got min " + Number(range.min));
    }
  }

  void Projectile(const ProjectileData& data) {
    const char* file = ContentLoader::kProjectilesFile;
    DamageRange(file, &data, "damageToUnitsRange", data.damageToUnitsRange);
    DamageRange(file, &data, "damageToCastleRange", data.damageToCastleRange);
    Chance(file, &data, "doubleDamageChance", data.doubleDamageChance);
    NotNegative(file, &data, "damageAreaRadius", data.damageAreaRadius);
    // Only the rock template has a shadow object to place.
    if (data.hasShadow && data.projectileId != ProjectileId::CastleRock) {
      Problem(file, &data, "hasShadow", "only CastleRock projectiles have a shadow");
    }
  }

  void Spell(const SpellData& data) {
    const char* file = ContentLoader::kSpellsFile;
    if (data.template_.empty()) Problem(file, &data, "template", "required: the shield's object template");
    NotNegative(file, &data, "castingTime", data.castingTime);
    Positive(file, &data, "cooldownTime", data.cooldownTime);
    Positive(file, &data, "spellDuration", data.spellDuration);
  }

  // Shared part of Melee and Ranged. It passes the address of the base part as the record, so that
  // part must start where the whole record does, or the name lookups here and in the callers would
  // not agree.
  void AttackBase(const char* file, const AttackDataBase& data) {
    Positive(file, &data, "attackRange", data.attackRange);
    Positive(file, &data, "attackCooldown", data.attackCooldown);
    NotNegative(file, &data, "attackWindup", data.attackWindup);
    // The effect of an attack lands inside its own cooldown.
    if (data.attackCooldown > 0 && data.attackWindup > data.attackCooldown) {
      Problem(file, &data, "attackWindup",
              "must not exceed attackCooldown (" + Number(data.attackCooldown) + "), got " + Number(data.attackWindup));
    }
  }

  void Melee(const AttackDataMelee& data) {
    const char* file = ContentLoader::kMeleeAttacksFile;
    AttackBase(file, data);
    if (data.attackType == Card::AttackType::ProjectileRanged) {
      Problem(file, &data, "attackType", "a melee attack must be SingleMelee or AreaMelee");
    }
    DamageRange(file, &data, "damageToUnitsRange", data.damageToUnitsRange);
    // The ride, trample and stomp search a box whatever their attack type says.
    const Card::SpecialAttackId special = data.specialAttackId;
    // A SingleMelee attack with none of these three specials may carry any areaSize, since the box
    // is not checked for it.
    const bool usesArea = data.attackType == Card::AttackType::AreaMelee ||
                          special == Card::SpecialAttackId::KnightRide ||
                          special == Card::SpecialAttackId::HorseTrample || special == Card::SpecialAttackId::GiantStomp;
    const engine::Vec3& area = data.areaSize;
    if (usesArea && !(area.x > 0 && area.y > 0 && area.z > 0)) {
      Problem(file, &data, "areaSize", "an area attack needs a box with every side greater than 0");
    }
  }

  void Ranged(const AttackDataRanged& data) {
    const char* file = ContentLoader::kRangedAttacksFile;
    AttackBase(file, data);
    if (data.attackType != Card::AttackType::ProjectileRanged) {
      Problem(file, &data, "attackType", "a ranged attack must be ProjectileRanged");
    }
    if (!data.projectileData) Problem(file, &data, "projectileData", "required: the projectile this attack fires");
    if (data.projectileAmount < 1) {
      Problem(file, &data, "projectileAmount", "must be at least 1, got " + std::to_string(data.projectileAmount));
    }
    // A velocity of 0 passes at this point because the card using the attack is not known here;
    // UnitRangedAttack is stricter for attacks that a unit card carries.
    NotNegative(file, &data, "projectileVelocity", data.projectileVelocity);
    NotNegative(file, &data, "projectileSpread", data.projectileSpread);
  }

  // Rules for a ranged attack by the role a card gives it.
  void CastleAttack(const AttackDataRanged& data) {
    const char* file = ContentLoader::kRangedAttacksFile;
    // Equal angles fail too, so 30 and 30 is reported. With the order settled, testing the lower
    // end against 0 and the upper end against 90 covers the whole span: 10 to 95 is caught by the
    // second branch.
    if (!(data.minAngle < data.maxAngle)) {
      Problem(file, &data, "minAngle",
              "must be below maxAngle, got " + Number(data.minAngle) + " and " + Number(data.maxAngle));
    } else if (data.minAngle < 0 || data.maxAngle > 90) {
      Problem(file, &data, "minAngle", "castle aim angles must lie within [0, 90] degrees");
    }
  }
  // Runs once for each unit card that links the attack, so an attack shared by two cards is
  // checked twice. The problem is filed under the attack and not under the card.
  void UnitRangedAttack(const AttackDataRanged& data) {
    Positive(ContentLoader::kRangedAttacksFile, &data, "projectileVelocity", data.projectileVelocity);
  }

  // Linear search that dereferences each entry it reaches, so the array must not hold null
  // pointers. An empty array yields false.
  static bool HasSpecial(const Card& card, Card::SpecialAttackId id) {
    for (const AttackDataMelee* attack : card.specialMeleeAttackArray) {
      if (attack->specialAttackId == id) return true;
    }
    return false;
  }

  void RequireSpecial(const Card& card, Card::SpecialAttackId id) {
    if (!HasSpecial(card, id)) {
      Problem(ContentLoader::kCardsFile, &card, "specialMeleeAttackArray",
              std::string("a ") + ToString(card.unitId) + " card needs a " + ToString(id) + " entry");
    }
  }

  void CardRecord(const Card& card) {
    const char* file = ContentLoader::kCardsFile;
    const bool isUnit = card.type == Card::Type::Unit;
    if (card.template_.empty()) Problem(file, &card, "template", "required: the object template of the card's units");
    if (card.sprite.empty()) Problem(file, &card, "sprite", "required: the card's picture");
    Positive(file, &card, "hitPoints", card.hitPoints);
    NotNegative(file, &card, "armorPoints", card.armorPoints);
    NotNegative(file, &card, "goldCost", static_cast<float>(card.goldCost));
    if (card.manaCost < 0 || card.manaCost > GVar::maxMana) {
      Problem(file, &card, "manaCost",
              "must lie in [0, " + std::to_string(GVar::maxMana) + "] (the mana cap), got " + std::to_string(card.manaCost));
    }
    Chance(file, &card, "attackHitChance", card.attackHitChance);
    Chance(file, &card, "parryHitChance", card.parryHitChance);
    NotNegative(file, &card, "targetCheckRange", card.targetCheckRange);
    NotNegative(file, &card, "castleDamage", card.castleDamage);
    NotNegative(file, &card, "movementSpeed", card.movementSpeed);
    // Every unit can be hit, and parry and dodge cooldowns come from the primary attack.
    if (!card.meleeAttack) Problem(file, &card, "meleeAttack", "required: every card needs a primary melee attack");
    if (card.deathAttack && card.deathAttack->attackType != Card::AttackType::ProjectileRanged) {
      Problem(file, &card, "deathAttack", "must be a ProjectileRanged attack");
    }

    if (isUnit) {
      if (card.squadRows < 1) Problem(file, &card, "squadRows", "must be at least 1, got " + std::to_string(card.squadRows));
      if (card.squadColumns < 1) {
        Problem(file, &card, "squadColumns", "must be at least 1, got " + std::to_string(card.squadColumns));
      }
      Positive(file, &card, "groundSummonCooldown", card.groundSummonCooldown);
      // Tightens the check above, which lets other card types have a speed of 0; a unit with a
      // negative speed is reported by both.
      Positive(file, &card, "movementSpeed", card.movementSpeed);
      if (card.rangedAttack) UnitRangedAttack(*card.rangedAttack);
    }

    if (card.type == Card::Type::Defender) {
      if (!card.castleAttack) {
        Problem(file, &card, "castleAttack", "required: a defender card needs the attack its floor fires");
      } else {
        CastleAttack(*card.castleAttack);
      }
      if (card.firingMode == PlayerFiringMode::InstantSpell && !card.spellData) {
        Problem(file, &card, "spellData", "required: an InstantSpell floor casts its card's spell");
      }
    }

    // Flying units join the side's flyers, which enemy dragons duel as dragons.
    if (card.flying && card.unitId != UnitId::Dragon) {
      Problem(file, &card, "flying", "only Dragon cards fly");
    }

    switch (card.unitId) {
      case UnitId::Archer:
        // An archer of another card type is let off; a Defender, for one, was already asked for
        // its castleAttack above.
        if (isUnit && !card.rangedAttack) Problem(file, &card, "rangedAttack", "required: archers shoot");
        break;
      case UnitId::Dragon:
        if (!card.rangedAttack) Problem(file, &card, "rangedAttack", "required: dragons duel with a ranged attack");
        if (!card.flying) Problem(file, &card, "flying", "a Dragon card must fly");
        break;
      case UnitId::Mage:
        if (!card.spellData) Problem(file, &card, "spellData", "required: mages cast a spell");
        break;
      case UnitId::Giant:
        RequireSpecial(card, Card::SpecialAttackId::GiantStomp);
        break;
      case UnitId::Knight:
        RequireSpecial(card, Card::SpecialAttackId::KnightRide);
        if (!card.mountCard) Problem(file, &card, "mountCard", "required: the knight rides a mount");
        break;
      case UnitId::Horse:
        RequireSpecial(card, Card::SpecialAttackId::HorseTrample);
        if (!card.riderCard) Problem(file, &card, "riderCard", "required: the horse carries a rider");
        break;
      default:
        break;
    }

    // Rider and mount must name each other: the spawner follows mountCard, the pools riderCard.
    if (card.mountCard) {
      // Tested first, because a card that is both its own mount and its own rider would satisfy
      // the mutual check below.
      if (card.mountCard == &card) {
        Problem(file, &card, "mountCard", "a card cannot be its own mount");
      } else if (card.mountCard->riderCard != &card) {
        // When a knight names a horse, the horse's riderCard must point back at that same knight
        // record; null or another card there is reported.
        Problem(file, &card, "mountCard",
                std::string(ToString(card.mountCard->cardId)) + " does not name this card as its riderCard");
      }
    }
    if (card.riderCard) {
      if (card.riderCard == &card) {
        Problem(file, &card, "riderCard", "a card cannot be its own rider");
      } else if (card.riderCard->mountCard != &card) {
        Problem(file, &card, "riderCard",
                std::string(ToString(card.riderCard->cardId)) + " does not name this card as its mountCard");
      }
      if (card.riderPosition == engine::Vec3()) {
        Problem(file, &card, "riderPosition", "required for a mount: the rider would sit inside it");
      }
    }
  }

  // The problems carry an empty record name because they concern the list and not one record; the
  // entry text, such as allAttackerCards[2], tells where.
  void Catalogue(const char* field, const std::vector<const Card*>& cards, Card::Type type, size_t needed) {
    const char* file = ContentLoader::kCardsFile;
    std::set<const Card*> seen;
    for (size_t i = 0; i < cards.size(); ++i) {
      const std::string entry = std::string(field) + "[" + std::to_string(i) + "]";
      if (cards[i]->type != type) {
        problems_.Add(file, "", entry, std::string(ToString(cards[i]->cardId)) + " is not a " + ToString(type) + " card");
      }
      // insert reports false for a pointer already in the set, so the first listing passes and
      // each repeat is a problem: a card listed three times gives two.
      if (!seen.insert(cards[i]).second) {
        problems_.Add(file, "", entry, std::string(ToString(cards[i]->cardId)) + " is listed twice");
      }
    }
    // Counts entries and not distinct cards, so a repeat still counts towards the minimum.
    if (cards.size() < needed) {
      problems_.Add(file, "", field,
                    "needs at least " + std::to_string(needed) + " cards for the default profile, got " +
                        std::to_string(cards.size()));
    }
  }

  void Catalogues() {
    const char* file = ContentLoader::kCardsFile;
    const auto& attackers = content_.AllAttackerCards();
    const auto& defenders = content_.AllDefenderCards();
    // The default profile takes attacker entries 3, 4, 2, 1 and defender entries 0 to 3.
    Catalogue("allAttackerCards", attackers, Card::Type::Unit, 5);
    Catalogue("allDefenderCards", defenders, Card::Type::Defender, 4);
    // Index 4 is the highest one read, so five entries are needed; a shorter list was already
    // reported by Catalogue.
    if (attackers.size() >= 5) {
      const int entries[4] = {3, 4, 2, 1};
      const int reserves[4] = {8, 4, 2, 1};
      int cost = 0;
      // Each price is multiplied by its reserve. If all four cards cost 10 gold, the hand costs 10
      // * (8 + 4 + 2 + 1) = 150. A total equal to the budget passes.
      for (int i = 0; i < 4; ++i) cost += attackers[entries[i]]->goldCost * reserves[i];
      if (cost > GVar::startGold) {
        problems_.Add(file, "", "allAttackerCards",
                      "the default hand (entries 3, 4, 2, 1 with 8, 4, 2, 1 reserves) costs " + std::to_string(cost) +
                          " gold, more than the " + Number(GVar::startGold) + " gold budget");
      }
    }
    // The computer opponent raises its shield by touching floor 3.
    if (defenders.size() >= 4 && defenders[3]->firingMode != PlayerFiringMode::InstantSpell) {
      problems_.Add(file, "", "allDefenderCards[3]",
                    std::string(ToString(defenders[3]->cardId)) +
                        " is not a spell caster; floor 3 must hold the castle mage (an InstantSpell card)");
    }
  }

  const GameContent& content_;
  ContentProblems& problems_;
};

}  // namespace

// Returns nothing: the outcome is whatever was added to problems, which the caller has to inspect.
void ContentValidator::Validate(const GameContent& content, ContentProblems& problems) {
  Checker(content, problems).Run();
}
