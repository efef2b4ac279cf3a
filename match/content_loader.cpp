/*
 * Turns five JSON texts into one GameContent, or into a list of problem lines when anything in
 * them is wrong. LoadFolder reads the files and hands their texts to LoadTexts, which parses each
 * one, lets GameContentBuilder copy the records into the content through a RecordReader, and then
 * resolves references and runs the validator. References between records are first kept as names
 * and become pointers only in ResolveLinks, after every file has been read. All steps share one
 * ContentProblems and carry on after a bad field or record, so a single run lists as many problems
 * as possible. Shared keeps the outcome of one such load for the whole process.
 */
#include "match/content_loader.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "match/content_problems.h"
#include "match/content_validator.h"
#include "match/enum_names.h"
#include "platform/core/json_value.h"
#include "platform/core/log.h"

#ifndef SIEGELINE_CONTENT_DIR
// Used when the build supplies no folder of its own, so that ContentFolder compiles either way.
#define SIEGELINE_CONTENT_DIR ""
#endif

using engine::JsonValue;

namespace {

// Each text completes the sentence "expected ..., got ...", hence the articles. Integer and Real
// share one wording because the readers accept both wherever a number is wanted.
const char* JsonKind(const JsonValue& value) {
  switch (value.type()) {
    case JsonValue::Type::Null: return "null";
    case JsonValue::Type::Bool: return "a boolean";
    case JsonValue::Type::String: return "a string";
    case JsonValue::Type::Array: return "an array";
    case JsonValue::Type::Object: return "an object";
    case JsonValue::Type::Integer:
    case JsonValue::Type::Real: return "a number";
  }
  return "an unsupported value";
}

// A value as written, cut short for a message line.
std::string Shortened(const JsonValue& value) {
  std::string text = value.DumpCompact();
  // The limit counts the dots: a text of 40 characters stays whole, one of 41 becomes its first 37
  // plus "...", again 40.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// "Unit, Instant, Defender": every enumeration here is numbered densely from 0.
template <typename E>
std::string EnumChoices() {
  std::string choices;
  for (int i = 0; i < 64; ++i) {
    const std::string_view name = ToString(static_cast<E>(i));
    // ToString's "Unknown" marks the end of the enumeration: with three values, 0 to 2 are listed
    // and 3 stops the loop. A gap in the numbering would hide every later name from the message,
    // and 64 bounds the search.
    if (name == "Unknown") break;
    if (!choices.empty()) choices += ", ";
    choices += name;
  }
  return choices;
}

// An object's member names in byte order.
std::set<std::string> SortedKeys(const JsonValue& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.Members()) keys.insert(key);
  return keys;
}

// Reads the fields of one record; a field it is not asked for is an unknown field.
class RecordReader {
 public:
  // The object, the problem list and the characters behind `file` are only referred to, so they
  // must outlive the reader. The record label is copied, so the caller may go on changing its own
  // string.
  RecordReader(const JsonValue& object, ContentProblems& problems, std::string_view file, std::string record)
      : object_(object), problems_(problems), file_(file), record_(std::move(record)) {}

  const std::string& Record() const { return record_; }

  // An absent key leaves `out` as it was, so the default set in the record's type stays in force;
  // the other field readers treat absence the same way. No key is mandatory at this level.
  void Float(const char* key, float& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    if (!value->IsNumber()) return Wrong(key, "a number", *value);
    const double number = value->AsNumber();
    // Checked while still a double, because converting a value beyond float's range is undefined.
    // For example 1e39 is finite as a double but exceeds the float maximum of about 3.4e38, so it
    // is reported.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
      return Problem(key, "number out of range");
    }
    out = static_cast<float>(number);
  }

  // Whole numbers are judged by value, not by spelling: 3.0 is accepted as 3, while 3.5 is
  // reported.
  void Int(const char* key, int32_t& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    if (!value->IsNumber()) return Wrong(key, "a whole number", *value);
    const double number = value->AsNumber();
    if (number != std::floor(number)) return Problem(key, "expected a whole number, got " + Shortened(*value));
    // Both int32 limits are exact as doubles, so the comparison has no rounding edge: 2147483647
    // passes and 2147483648 is reported. The test has to come before the cast, which is undefined
    // for values that do not fit.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
      return Problem(key, "number out of range");
    }
    out = static_cast<int32_t>(number);
  }

  void Bool(const char* key, bool& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    if (value->type() != JsonValue::Type::Bool) return Wrong(key, "true or false", *value);
    out = value->AsBool();
  }

  void String(const char* key, std::string& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    if (value->type() != JsonValue::Type::String) return Wrong(key, "a string", *value);
    out = value->AsString();
  }

  void Vec3(const char* key, engine::Vec3& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    if (value->type() != JsonValue::Type::Array || value->Size() != 3) {
      return Wrong(key, "an array of 3 numbers [x, y, z]", *value);
    }
    // Collected apart from `out`, so that a bad third element does not leave a vector with two new
    // components and one old one.
    float xyz[3];
    for (size_t i = 0; i < 3; ++i) {
      const JsonValue& element = value->Items()[i];
      if (!element.IsNumber() || !std::isfinite(element.AsNumber())) {
        return Problem(key, "expected an array of 3 numbers [x, y, z]");
      }
      xyz[i] = static_cast<float>(element.AsNumber());
    }
    out = engine::Vec3(xyz[0], xyz[1], xyz[2]);
  }

  void Range(const char* key, MinMaxRange& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    const JsonValue* min = value->Find("min");
    const JsonValue* max = value->Find("max");
    // Bounds are checked as floats: a double too large for a float is out of range too.
    const auto finiteFloat = [](const JsonValue* bound) {
      return bound && bound->IsNumber() && std::isfinite(static_cast<float>(bound->AsNumber()));
    };
    // Two members, with both "min" and "max" among them, leave no room for a third. This matters
    // because ReportUnknownFields looks only at the record's own keys and would not notice a stray
    // one in here.
    if (value->type() != JsonValue::Type::Object || value->Size() != 2 || !finiteFloat(min) || !finiteFloat(max)) {
      return Problem(key, "expected { \"min\": number, \"max\": number }");
    }
    out = MinMaxRange(static_cast<float>(min->AsNumber()), static_cast<float>(max->AsNumber()));
  }

  // `enumName` serves the messages only; the accepted names come from FromString for E. On an
  // unknown name the message lists every choice, so the author of the content need not look them
  // up.
  template <typename E>
  void Enum(const char* key, const char* enumName, E& out) {
    const JsonValue* value = Take(key);
    if (!value) return;
    if (value->type() != JsonValue::Type::String) return Wrong(key, std::string("a ") + enumName + " name", *value);
    const std::string& name = value->AsString();
    if (!FromString(name, out)) {
      Problem(key, "unknown " + std::string(enumName) + " '" + name + "' (expected one of " + EnumChoices<E>() + ")");
    }
  }

  // A reference by name; null or absent means no reference.
  void Ref(const char* key, std::string& name) {
    const JsonValue* value = Take(key);
    if (!value || value->IsNull()) return;
    if (value->type() != JsonValue::Type::String) return Wrong(key, "a record name or null", *value);
    name = value->AsString();
    // The empty name is still handed back. Resolve and ResolveCard take it as "no reference", so
    // this line is the only one the field produces.
    if (name.empty()) Problem(key, "empty reference (use null for none)");
  }

  // Appends to `names` in document order, which ResolveLinks keeps. Absent and null both mean an
  // empty list.
  void RefList(const char* key, std::vector<std::string>& names) {
    const JsonValue* value = Take(key);
    if (!value || value->IsNull()) return;
    if (value->type() != JsonValue::Type::Array) return Wrong(key, "an array of record names", *value);
    for (const JsonValue& element : value->Items()) {
      if (element.type() != JsonValue::Type::String || element.AsString().empty()) {
        // Names read before the bad element stay in the list and are still resolved later. If one
        // of them dangles, no second line appears, because this field has already been reported.
        return Problem(key, "expected an array of record names");
      }
      names.push_back(element.AsString());
    }
  }

  // In name order, not document order, so that the lines do not move when a file is reformatted.
  void ReportUnknownFields() {
    for (const std::string& key : SortedKeys(object_)) {
      if (!used_.count(key)) problems_.Add(file_, record_, key, "unknown field");
    }
  }

  void Problem(std::string_view key, const std::string& reason) { problems_.Add(file_, record_, key, reason); }

 private:
  // Every field reader goes through here. The key is recorded before the lookup, so a field with a
  // wrong value is reported for its value and not also as unknown.
  const JsonValue* Take(const char* key) {
    used_.insert(key);
    return object_.Find(key);
  }

  void Wrong(const char* key, const std::string& expected, const JsonValue& got) {
    Problem(key, "expected " + expected + ", got " + JsonKind(got));
  }

  const JsonValue& object_;
  ContentProblems& problems_;
  std::string_view file_;
  std::string record_;
  // Keys asked for so far, whether or not the object holds them.
  std::set<std::string> used_;
};

// The names a record uses for other records, resolved once every file is read.
struct CardLinks {
  // Points at the card stored in the content, which ResolveLinks completes through it.
  Card* card;
  // Label of the owning record, kept because problems found while resolving must still name it.
  std::string record;
  // An empty string here means that the card has no such reference.
  std::string castleAttack, meleeAttack, rangedAttack, spellData, deathAttack, riderCard, mountCard;
  std::vector<std::string> specialMeleeAttackArray, specialRangedAttackArray;
};

// The same for a ranged attack, whose one reference is its projectile.
struct RangedLinks {
  AttackDataRanged* attack;
  std::string record;
  std::string projectileData;
};

// Parses one file and returns its record array under `topKey`, or null after reporting why.
// `extraKeys` are the other top-level keys the file may hold.
const JsonValue* OpenFile(const std::map<std::string, std::string>& files, const char* file, const char* topKey,
                          const std::set<std::string>& extraKeys, ContentProblems& problems,
                          std::optional<JsonValue>& document) {
  // The parsed tree is stored in the caller's `document` and the returned array lies inside it, so
  // the caller has to keep `document` alive for as long as it uses the records.
  auto text = files.find(file);
  if (text == files.end()) {
    problems.Add(file, "", "", "file is missing or cannot be read");
    return nullptr;
  }
  // Content is a few levels deep; a limit keeps absurd nesting from exhausting the stack in
  // the code that walks the document.
  constexpr int kMaxDepth = 32;
  JsonValue::ParseError error;
  document = JsonValue::Parse(text->second, kMaxDepth, error);
  if (!document) {
    problems.Add(file, "", "",
                 error.tooDeep ? "nested more than " + std::to_string(kMaxDepth) + " levels deep"
                               : "not valid JSON: " + error.message);
    return nullptr;
  }
  if (document->type() != JsonValue::Type::Object) {
    problems.Add(file, "", "", std::string("expected an object with \"") + topKey + "\", got " + JsonKind(*document));
    return nullptr;
  }
  // Stray top-level keys are reported without giving up, so the records are still read and their
  // own problems appear in the same run.
  for (const std::string& key : SortedKeys(*document)) {
    if (key != topKey && !extraKeys.count(key)) problems.Add(file, "", key, "unknown field");
  }
  const JsonValue* records = document->Find(topKey);
  if (!records || records->type() != JsonValue::Type::Array) {
    problems.Add(file, "", topKey, "expected an array of records");
    return nullptr;
  }
  return records;
}

// Common part of named records: the name is required and unique within its file.
template <typename T>
bool ReadName(const JsonValue& record, size_t index, const char* file, ContentProblems& problems,
              std::map<std::string, const T*, std::less<>>& byName, std::string& name) {
  // Until a valid name is known, a record is identified by its position, counted from 0: the
  // second one is "record 1".
  const std::string label = "record " + std::to_string(index);
  if (record.type() != JsonValue::Type::Object) {
    problems.Add(file, label, "", std::string("expected an object, got ") + JsonKind(record));
    return false;
  }
  const JsonValue* field = record.Find("name");
  if (!field || field->type() != JsonValue::Type::String || field->AsString().empty()) {
    problems.Add(file, label, "name", "required: a non-empty string");
    return false;
  }
  name = field->AsString();
  // `byName` holds the records accepted so far, since Register runs at the end of each one. The
  // first record with a name therefore keeps it, and a later one is reported and skipped with its
  // other fields unread.
  if (byName.count(name)) {
    problems.Add(file, name, "name", "duplicate name");
    return false;
  }
  return true;
}

// Melee and ranged attacks pass their own reader in, so the shared keys are marked as asked for
// there and do not turn up as unknown fields.
void ReadAttackBase(RecordReader& reader, AttackDataBase& attack) {
  reader.Enum("specialAttackId", "Card.SpecialAttackId", attack.specialAttackId);
  reader.Enum("attackType", "Card.AttackType", attack.attackType);
  reader.Float("attackRange", attack.attackRange);
  reader.Float("attackCooldown", attack.attackCooldown);
  reader.Float("attackWindup", attack.attackWindup);
  reader.Bool("alwaysCheckForNewTarget", attack.alwaysCheckForNewTarget);
  reader.Bool("friendlyFire", attack.friendlyFire);
}

}  // namespace

// Fills a GameContent in two phases. The record methods append records and set aside the names
// they refer to; ResolveLinks then turns those names into pointers. Cards has to run before
// Catalogue, which looks cards up by id, and ResolveLinks has to run after all the record methods,
// exactly once, since a second run would append the special attacks again.
class GameContentBuilder {
 public:
  GameContentBuilder(GameContent& content, ContentProblems& problems) : content_(content), problems_(problems) {}

  void Projectiles(const JsonValue& recordList) {
    const char* file = ContentLoader::kProjectilesFile;
    const std::vector<JsonValue>& records = recordList.Items();
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.projectilesByName_, name)) continue;
      // The address of this element is kept in the name maps and in other records, so the
      // container must not move its elements as it grows. From here on the record stays in the
      // content even if a field proves bad; the reported problem then makes the whole load fail.
      ProjectileData& data = content_.projectiles_.emplace_back();
      RecordReader reader(records[i], problems_, file, name);
      // ReadName has already fetched this value. Asking again marks "name" as used, without which
      // every record would be reported for an unknown field.
      reader.String("name", name);
      reader.Enum("projectileId", "Projectile.Id", data.projectileId);
      reader.Range("damageToUnitsRange", data.damageToUnitsRange);
      reader.Range("damageToCastleRange", data.damageToCastleRange);
      reader.Float("doubleDamageChance", data.doubleDamageChance);
      reader.Bool("isParryable", data.isParryable);
      reader.Float("damageAreaRadius", data.damageAreaRadius);
      reader.Bool("hasShadow", data.hasShadow);
      reader.ReportUnknownFields();
      // Done even when fields were bad, so that references to a flawed record still resolve and
      // the log shows the cause without a trail of missing names.
      Register(content_.projectilesByName_, name, &data);
    }
  }

  // Works like Projectiles: spells refer to nothing else, so each one is finished after this pass.
  void Spells(const JsonValue& recordList) {
    const char* file = ContentLoader::kSpellsFile;
    const std::vector<JsonValue>& records = recordList.Items();
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.spellsByName_, name)) continue;
      SpellData& data = content_.spells_.emplace_back();
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      reader.Enum("id", "Spell.Id", data.id);
      // The member has a trailing underscore because `template` is a C++ keyword; the JSON key
      // goes without it.
      reader.String("template", data.template_);
      reader.Float("castingTime", data.castingTime);
      reader.Float("cooldownTime", data.cooldownTime);
      reader.Float("spellDuration", data.spellDuration);
      reader.ReportUnknownFields();
      Register(content_.spellsByName_, name, &data);
    }
  }

  void MeleeAttacks(const JsonValue& recordList) {
    const char* file = ContentLoader::kMeleeAttacksFile;
    const std::vector<JsonValue>& records = recordList.Items();
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.meleeByName_, name)) continue;
      AttackDataMelee& data = content_.meleeAttacks_.emplace_back();
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      // Passing `data` as its base class fills the inherited fields in place; the calls after it
      // read what only a melee attack has.
      ReadAttackBase(reader, data);
      reader.Range("damageToUnitsRange", data.damageToUnitsRange);
      reader.Vec3("areaSize", data.areaSize);
      reader.Bool("areaCenterAtUnit", data.areaCenterAtUnit);
      reader.ReportUnknownFields();
      Register(content_.meleeByName_, name, &data);
    }
  }

  void RangedAttacks(const JsonValue& recordList) {
    const char* file = ContentLoader::kRangedAttacksFile;
    const std::vector<JsonValue>& records = recordList.Items();
    for (size_t i = 0; i < records.size(); ++i) {
      std::string name;
      if (!ReadName(records[i], i, file, problems_, content_.rangedByName_, name)) continue;
      AttackDataRanged& data = content_.rangedAttacks_.emplace_back();
      // Created for every attack, with or without a projectile; the empty name set here stands for
      // none until Ref fills it in.
      RangedLinks& links = rangedLinks_.emplace_back(RangedLinks{&data, name, {}});
      RecordReader reader(records[i], problems_, file, name);
      reader.String("name", name);
      ReadAttackBase(reader, data);
      // Only the name is stored now. The pointer in `data` is set by ResolveLinks, so a projectile
      // need not be known at this point.
      reader.Ref("projectileData", links.projectileData);
      reader.Int("projectileAmount", data.projectileAmount);
      reader.Vec3("shootPositionOffset", data.shootPositionOffset);
      reader.Float("projectileVelocity", data.projectileVelocity);
      reader.Float("projectileSpread", data.projectileSpread);
      reader.Bool("useLowTrajectory", data.useLowTrajectory);
      reader.Float("minAngle", data.minAngle);
      reader.Float("maxAngle", data.maxAngle);
      reader.ReportUnknownFields();
      Register(content_.rangedByName_, name, &data);
    }
  }

  // Cards are identified by their enum id and not by a free name, so they bypass ReadName and
  // Register and do the same checks on "cardId" here.
  void Cards(const JsonValue& recordList) {
    const char* file = ContentLoader::kCardsFile;
    // Ids taken so far in this file; it plays the part that the name maps play for the other
    // kinds.
    std::set<Card::CardId> seen;
    const std::vector<JsonValue>& records = recordList.Items();
    for (size_t i = 0; i < records.size(); ++i) {
      const JsonValue& record = records[i];
      const std::string label = "record " + std::to_string(i);
      if (record.type() != JsonValue::Type::Object) {
        problems_.Add(file, label, "", std::string("expected an object, got ") + JsonKind(record));
        continue;
      }
      // The id is read ahead of everything else because it supplies the label for all later
      // messages. Without a usable one the record is skipped, and its other fields are not
      // examined.
      const JsonValue* idField = record.Find("cardId");
      Card::CardId id{};
      if (!idField || idField->type() != JsonValue::Type::String) {
        problems_.Add(file, label, "cardId", "required: a Card.CardId name");
        continue;
      }
      if (!FromString(idField->AsString(), id)) {
        problems_.Add(file, label, "cardId",
                      "unknown Card.CardId '" + idField->AsString() + "' (expected one of " +
                          EnumChoices<Card::CardId>() + ")");
        continue;
      }
      const std::string name = ToString(id);
      // insert reports false when the id is already present, so the first card with an id wins and
      // later ones are dropped before anything is stored for them.
      if (!seen.insert(id).second) {
        problems_.Add(file, name, "cardId", "duplicate card id");
        continue;
      }
      Card& card = content_.cards_.emplace_back();
      card.cardId = id;
      CardLinks& links = cardLinks_.emplace_back();
      links.card = &card;
      links.record = name;
      RecordReader reader(record, problems_, file, name);
      // Parses the id a second time to mark the key as asked for; the value is the one already set
      // above.
      reader.Enum("cardId", "Card.CardId", card.cardId);
      reader.Enum("type", "Card.Type", card.type);
      reader.String("sprite", card.sprite);
      reader.Enum("rarity", "Card.Rarity", card.rarity);
      reader.Int("manaCost", card.manaCost);
      reader.Enum("unitId", "Unit.Id", card.unitId);
      reader.String("template", card.template_);
      reader.Enum("size", "Unit.Size", card.size);
      reader.Int("goldCost", card.goldCost);
      reader.Float("hitPoints", card.hitPoints);
      reader.Float("armorPoints", card.armorPoints);
      reader.Bool("showHealthBar", card.showHealthBar);
      reader.Enum("firingMode", "Player.FiringMode", card.firingMode);
      reader.Enum("cooldownMode", "Card.CooldownMode", card.cooldownMode);
      // This and the other Ref and RefList calls write to `links`, not to the card. A rider or
      // mount may be a card further down the same file, so it cannot be looked up yet.
      reader.Ref("castleAttack", links.castleAttack);
      reader.Float("castleSpawnRate", card.castleSpawnRate);
      reader.Int("squadRows", card.squadRows);
      reader.Int("squadColumns", card.squadColumns);
      reader.Float("groundSummonCooldown", card.groundSummonCooldown);
      reader.Enum("targetingMode", "Card.TargetingMode", card.targetingMode);
      reader.Float("attackHitChance", card.attackHitChance);
      reader.Float("parryHitChance", card.parryHitChance);
      reader.Float("targetCheckRange", card.targetCheckRange);
      reader.Float("castleDamage", card.castleDamage);
      reader.Float("movementSpeed", card.movementSpeed);
      reader.Bool("flying", card.flying);
      reader.Ref("meleeAttack", links.meleeAttack);
      reader.Ref("rangedAttack", links.rangedAttack);
      reader.RefList("specialMeleeAttackArray", links.specialMeleeAttackArray);
      reader.RefList("specialRangedAttackArray", links.specialRangedAttackArray);
      reader.Ref("spellData", links.spellData);
      reader.Bool("zAxisDeath", card.zAxisDeath);
      reader.Bool("dummyAnimations", card.dummyAnimations);
      reader.Bool("useDeathMesh", card.useDeathMesh);
      reader.Ref("deathAttack", links.deathAttack);
      reader.Ref("riderCard", links.riderCard);
      reader.Vec3("riderPosition", card.riderPosition);
      reader.Ref("mountCard", links.mountCard);
      reader.Int("handIndex", card.handIndex);
      reader.ReportUnknownFields();
      // Keeps the cards in file order, leaving out the skipped ones.
      content_.cardList_.push_back(&card);
      content_.names_[&card] = name;
    }
  }

  // Reads one of the top-level id lists of cards.json, keeping its order. Unlike most record
  // fields the list is mandatory: an absent key is a problem, while an empty array is accepted
  // here.
  void Catalogue(const JsonValue& document, const char* key, std::vector<const Card*>& out) {
    const char* file = ContentLoader::kCardsFile;
    const JsonValue* list = document.Find(key);
    if (!list) {
      problems_.Add(file, "", key, "required: an array of card ids");
      return;
    }
    if (list->type() != JsonValue::Type::Array) {
      problems_.Add(file, "", key, std::string("expected an array of card ids, got ") + JsonKind(*list));
      return;
    }
    for (size_t i = 0; i < list->Size(); ++i) {
      const JsonValue& entry = list->Items()[i];
      // The index makes each entry a field of its own, such as "allAttackerCards[2]".
      // ContentProblems reports a field once, so with the bare key only the first bad entry would
      // be shown.
      const std::string field = std::string(key) + "[" + std::to_string(i) + "]";
      Card::CardId id{};
      // The type test comes first because the entry is read as a string only after it has passed.
      if (entry.type() != JsonValue::Type::String || !FromString(entry.AsString(), id)) {
        problems_.Add(file, "", field, "unknown Card.CardId " + Shortened(entry));
        continue;
      }
      // An id can be a valid enum name and still have no record in the file, which is a different
      // mistake and gets its own message.
      const Card* card = content_.GetCard(id);
      if (!card) {
        problems_.Add(file, "", field, "no card '" + entry.AsString() + "' in " + file);
        continue;
      }
      out.push_back(card);
    }
  }

  // Needs no particular order among the kinds: a link is just the address of a record that already
  // exists, so a card may point at an attack or at another card whose own links are still to be
  // set.
  void ResolveLinks() {
    for (RangedLinks& links : rangedLinks_) {
      links.attack->projectileData = Resolve(content_.projectilesByName_, ContentLoader::kRangedAttacksFile,
                                             links.record, "projectileData", links.projectileData,
                                             "projectile", ContentLoader::kProjectilesFile);
    }
    const char* file = ContentLoader::kCardsFile;
    for (CardLinks& links : cardLinks_) {
      Card& card = *links.card;
      card.castleAttack = Resolve(content_.rangedByName_, file, links.record, "castleAttack", links.castleAttack,
                                  "ranged attack", ContentLoader::kRangedAttacksFile);
      card.meleeAttack = Resolve(content_.meleeByName_, file, links.record, "meleeAttack", links.meleeAttack,
                                 "melee attack", ContentLoader::kMeleeAttacksFile);
      card.rangedAttack = Resolve(content_.rangedByName_, file, links.record, "rangedAttack", links.rangedAttack,
                                  "ranged attack", ContentLoader::kRangedAttacksFile);
      card.spellData = Resolve(content_.spellsByName_, file, links.record, "spellData", links.spellData, "spell",
                               ContentLoader::kSpellsFile);
      card.deathAttack = Resolve(content_.rangedByName_, file, links.record, "deathAttack", links.deathAttack,
                                 "ranged attack", ContentLoader::kRangedAttacksFile);
      for (const std::string& name : links.specialMeleeAttackArray) {
        const AttackDataMelee* attack = Resolve(content_.meleeByName_, file, links.record, "specialMeleeAttackArray",
                                                name, "melee attack", ContentLoader::kMeleeAttacksFile);
        // Names that did not resolve are left out, so these arrays never receive a null pointer
        // from here.
        if (attack) card.specialMeleeAttackArray.push_back(attack);
      }
      for (const std::string& name : links.specialRangedAttackArray) {
        const AttackDataRanged* attack =
            Resolve(content_.rangedByName_, file, links.record, "specialRangedAttackArray", name, "ranged attack",
                    ContentLoader::kRangedAttacksFile);
        if (attack) card.specialRangedAttackArray.push_back(attack);
      }
      card.riderCard = ResolveCard(links.record, "riderCard", links.riderCard);
      card.mountCard = ResolveCard(links.record, "mountCard", links.mountCard);
    }
  }

 private:
  // ReadName has refused duplicates by now, so emplace finds the name free. The second map goes
  // the other way, from a record's address back to its name.
  template <typename T>
  void Register(std::map<std::string, const T*, std::less<>>& byName, const std::string& name, const T* record) {
    byName.emplace(name, record);
    content_.names_[record] = name;
  }

  template <typename T>
  const T* Resolve(const std::map<std::string, const T*, std::less<>>& byName, const char* file,
                   const std::string& record, const char* field, const std::string& name, const char* kind,
                   const char* targetFile) {
    // Null has two causes, no reference or a dangling one, and only the second adds a problem. As
    // any problem withholds the content, a null link in content that is handed out always means
    // that none was given.
    if (name.empty()) return nullptr;
    auto it = byName.find(name);
    if (it != byName.end()) return it->second;
    problems_.Add(file, record, field, std::string("no ") + kind + " named '" + name + "' in " + targetFile);
    return nullptr;
  }

  const Card* ResolveCard(const std::string& record, const char* field, const std::string& name) {
    if (name.empty()) return nullptr;
    Card::CardId id{};
    // A name outside the enumeration and an id without a record both end as null and share one
    // message.
    const Card* card = FromString(name, id) ? content_.GetCard(id) : nullptr;
    if (!card) problems_.Add(ContentLoader::kCardsFile, record, field, "no card '" + name + "' in cards.json");
    return card;
  }

  // Both references belong to the caller and must outlive the builder.
  GameContent& content_;
  ContentProblems& problems_;
  // Working data for ResolveLinks only; none of it ends up in the content.
  std::deque<CardLinks> cardLinks_;
  std::deque<RangedLinks> rangedLinks_;
};

namespace {

// Opened as binary, so the bytes arrive without newline translation. An empty file counts as read
// and yields an empty text, which goes to the parser and is not reported as missing.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  std::ostringstream buffer;
  buffer << stream.rdbuf();
  text = buffer.str();
  return !stream.bad();
}

}  // namespace

std::string ContentLoader::ContentFolder() {
  const char* fromEnvironment = std::getenv("SIEGELINE_CONTENT");
  // Taken as it is, without checking that the folder exists. A wrong path shows up later as one
  // "missing" line per file, and there is no quiet switch to another folder.
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  // The build's own source tree, unless the binary has been moved away from it.
  std::error_code error;
  // The first character is tested so that an empty setting is passed over. With `error` supplied,
  // is_directory returns false on failure where it would otherwise throw, and the last fallback
  // applies.
  if (*SIEGELINE_CONTENT_DIR && std::filesystem::is_directory(SIEGELINE_CONTENT_DIR, error)) {
    return SIEGELINE_CONTENT_DIR;
  }
  return "./content";
}

ContentLoadResult ContentLoader::LoadFolder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const char* file : {kCardsFile, kMeleeAttacksFile, kRangedAttacksFile, kProjectilesFile, kSpellsFile}) {
    std::string text;
    std::string path = folder;
    // Adds a separator only where one is needed: "content" and "content/" both give
    // "content/cards.json". An empty folder leaves the bare file name, relative to the working
    // directory.
    if (!path.empty() && path.back() != '/') path += '/';
    path += file;
    // An unreadable file is simply left out of the map; OpenFile reports the gap.
    if (ReadFile(path, text)) files.emplace(file, std::move(text));
  }
  return LoadTexts(files, folder);
}

// Goes through every stage whatever fails on the way. If a file cannot be opened its records are
// absent, so references to them are reported too, after the line that explains why.
ContentLoadResult ContentLoader::LoadTexts(const std::map<std::string, std::string>& files,
                                           const std::string& folder) {
  ContentProblems problems(folder);
  auto content = std::make_shared<GameContent>();
  content->folder_ = folder;
  GameContentBuilder builder(*content, problems);

  // Referenced kinds first, so that names resolve whatever order the files came in.
  std::optional<JsonValue> projectiles, spells, melee, ranged, cards;
  // The parsed documents are held by the optionals declared above until the function ends, because
  // `records` points into them.
  if (const JsonValue* records = OpenFile(files, kProjectilesFile, "projectiles", {}, problems, projectiles)) {
    builder.Projectiles(*records);
  }
  if (const JsonValue* records = OpenFile(files, kSpellsFile, "spells", {}, problems, spells)) builder.Spells(*records);
  if (const JsonValue* records = OpenFile(files, kMeleeAttacksFile, "meleeAttacks", {}, problems, melee)) {
    builder.MeleeAttacks(*records);
  }
  if (const JsonValue* records = OpenFile(files, kRangedAttacksFile, "rangedAttacks", {}, problems, ranged)) {
    builder.RangedAttacks(*records);
  }
  if (const JsonValue* records =
          OpenFile(files, kCardsFile, "cards", {"allAttackerCards", "allDefenderCards"}, problems, cards)) {
    builder.Cards(*records);
    // Takes the whole document, since the two lists sit beside the "cards" array and not inside
    // it. It must follow Cards, or every id would be reported as having no card.
    builder.Catalogue(*cards, "allAttackerCards", content->allAttackerCards_);
    builder.Catalogue(*cards, "allDefenderCards", content->allDefenderCards_);
  }
  builder.ResolveLinks();
  // Runs even when problems are already known, on content that may have null links or default
  // values. Fields reported earlier are not repeated.
  ContentValidator::Validate(*content, problems);

  ContentLoadResult result;
  // One problem is enough to withhold everything, so the result has either content or errors,
  // never both.
  if (problems.Empty()) {
    result.content = std::move(content);
  } else {
    result.errors = problems.TakeLines();
  }
  return result;
}

std::shared_ptr<const GameContent> ContentLoader::Shared() {
  // call_once makes concurrent first callers wait for a single load. `shared` is written only
  // inside it, so the return below needs no lock.
  static std::once_flag once;
  static std::shared_ptr<const GameContent> shared;
  std::call_once(once, [] {
    const std::string folder = ContentFolder();
    ContentLoadResult result = LoadFolder(folder);
    if (result.Ok()) {
      // After a failure `shared` stays null and the load is not tried again, so files corrected
      // while the process runs are not picked up.
      shared = std::move(result.content);
      return;
    }
    for (const std::string& line : result.errors) engine::Log::Error(line);
    engine::Log::Error("Content is not valid, the game cannot start");
  });
  return shared;
}
